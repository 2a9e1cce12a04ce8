// Values of a fixed width (the integer, real, money and Boolean kinds) are
// read and written as single records. These tests hold the record reader and
// writer against the general per-property frame: the same lists, the same
// bytes, the same refusals, also on damaged images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "objectstore/kinds.h"
#include "objectstore/universal_list.h"

namespace velta::store {
namespace fixed_scalar_test {
namespace {

// Switches the record reader and writer for the scope.
class Records {
 public:
  explicit Records(bool on) : saved_(detail::FixedScalarRecords()) { detail::FixedScalarRecords() = on; }
  ~Records() { detail::FixedScalarRecords() = saved_; }

 private:
  bool saved_;
};

double Bits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// Every scalar kind with unusual common fields, NaN payloads, signed zeros,
// source values on some values, text and dates between them, in items and
// child items.
std::unique_ptr<TUniversalList> MixedList() {
  auto list = std::make_unique<TUniversalList>();
  TUniversalObject* a = list->NewItem(1, 0, 102, u"Geometrie");
  SetShortProp_Double(a, 2.5, 1);
  SetShortProp_Double(a, Bits(0x7FF4000000000123ull), 2);  // a signalling NaN with a payload
  SetShortProp_Double(a, -0.0, 3);
  SetShortProp_Double(a, std::numeric_limits<double>::denorm_min(), 4);
  SetShortProp_LongInt(a, -2147483647, 5);
  SetShortProp_Byte(a, 255, 6);
  SetShortProp_SmallInt(a, -32768, 7);
  SetShortProp_Single(a, -1.5f, 8);
  SetShortProp_Boolean(a, true, 9);
  SetShortProp_Boolean(a, false, 10);
  SetShortProp_Text(a, u"Größe", 11);
  TPropertyList_Short* props = a->ShortProps();
  props->NewItem(nullptr, pkMoney);
  props->NewItem(nullptr, pkCardinal);
  props->NewItem(nullptr, pkDate);
  props->NewItem(nullptr, pkChar20);
  for (int32_t i = 0; i < props->Count(); ++i) {
    TPropertyObject_Short* p = props->At(i);
    if (p->ID() == 0) p->SetID(100 + i);
    p->SetStatusDef(static_cast<uint8_t>(0x40 + i));
    p->SetPropServerInfo(static_cast<TServerInfo>(i % 22));
    p->SetLastUpdate(45000.25 + i);
    p->SetUpdateNr(static_cast<int16_t>(-i));
    p->SetPropStatus(0x12345678 + i);
    if (i % 4 == 1) p->SetPropSourceID(3, 77 + i);  // source values follow the common fields
  }
  TUniversalObject* b = list->NewItem(2, 0, 105, u"DuebelList");
  for (int32_t k = 1; k <= 3; ++k) {
    TUniversalObject* child = b->PrepareChildList()->NewItem(k, 0, 106, u"Duebel");
    for (int32_t id = 0; id < 20; ++id) SetShortProp_Double(child, k * 1000.0 + id / 7.0, 550 + id);
    SetShortProp_LongInt(child, k, 700);
  }
  return list;
}

// The list's image read with the records on and off and written both ways:
// four images, all equal to `expected` (or all refused with the same code).
void ExpectSameBothWays(const std::vector<uint8_t>& image, const std::vector<uint8_t>* expected,
                        const std::string& what) {
  SCOPED_TRACE(what);
  int codes[2];
  std::vector<uint8_t> written[2][2];
  for (int read = 0; read < 2; ++read) {
    TUniversalList list;
    {
      Records r(read == 1);
      try {
        codes[read] = list.LoadFrom_OleVariant(image, u"");
      } catch (const EUniListError&) {
        codes[read] = -1000;
      }
    }
    for (int write = 0; write < 2; ++write) {
      Records r(write == 1);
      written[read][write] = list.SaveTo_OleVariant(false, u"", 0);
    }
  }
  EXPECT_EQ(codes[0], codes[1]);
  for (int read = 0; read < 2; ++read) {
    for (int write = 0; write < 2; ++write) {
      EXPECT_EQ(written[read][write], written[0][0]) << "read " << read << ", write " << write;
    }
  }
  if (expected != nullptr) {
    EXPECT_EQ(written[1][1], *expected);
  }
}

TEST(FixedScalarRecords, SameImagesAsTheGeneralFrameInEveryStoredVersion) {
  auto list = MixedList();
  for (int16_t version : {15, 16, 17}) {
    std::vector<uint8_t> general;
    {
      Records r(false);
      general = list->SaveTo_OleVariant(false, u"", version);
    }
    Records r(true);
    const std::vector<uint8_t> records = list->SaveTo_OleVariant(false, u"", version);
    EXPECT_EQ(records, general) << "version " << version;
    // Version 17 images load back to themselves; older ones are written as 17.
    ExpectSameBothWays(general, version == 17 ? &general : nullptr, "version " + std::to_string(version));
  }
}

TEST(FixedScalarRecords, ReadValuesAndFieldsAsTheGeneralFrameReadsThem) {
  auto list = MixedList();
  const std::vector<uint8_t> image = list->SaveTo_OleVariant(false, u"", 0);
  TUniversalList back;
  ASSERT_EQ(back.LoadFrom_OleVariant(image, u""), kLoadOk);
  const TPropertyList_Short* want = list->At(0)->ShortProps();
  const TPropertyList_Short* got = back.At(0)->ShortProps();
  ASSERT_EQ(got->Count(), want->Count());
  for (int32_t i = 0; i < want->Count(); ++i) {
    SCOPED_TRACE(i);
    const TPropertyObject_Short* w = want->At(i);
    const TPropertyObject_Short* g = got->At(i);
    EXPECT_EQ(g->PropertyKind(), w->PropertyKind());
    EXPECT_EQ(g->ID(), w->ID());
    EXPECT_EQ(g->StatusDef(), w->StatusDef());
    EXPECT_EQ(g->PropServerInfo(), w->PropServerInfo());
    EXPECT_EQ(g->LastUpdate(), w->LastUpdate());
    EXPECT_EQ(g->UpdateNr(), w->UpdateNr());
    EXPECT_EQ(g->PropStatus(), w->PropStatus());
    EXPECT_EQ(g->ParentObject(), back.At(0));
    EXPECT_EQ(g->GetListIndex(), i);
    uint8_t wv[8] = {}, gv[8] = {};
    EXPECT_EQ(g->FixedValueBytes(gv), w->FixedValueBytes(wv));
    EXPECT_EQ(std::memcmp(gv, wv, sizeof wv), 0);
  }
  // Found by id through the list's index like any other item.
  double nan_back;
  ASSERT_NE(GetShortProp_Double(back.At(0), 2, nan_back), nullptr);
  uint64_t bits;
  std::memcpy(&bits, &nan_back, sizeof bits);
  EXPECT_EQ(bits, 0x7FF4000000000123ull);
}

// Copies of a list (as the backend copies the parameter list for a candidate
// design) and of a property list with its statuses reset: the same as the
// copies by class and Assign.
TEST(FixedScalarRecords, CopiesEqualTheCopiesByClassAndAssign) {
  auto list = MixedList();
  std::vector<uint8_t> images[2];
  for (int records = 0; records < 2; ++records) {
    Records r(records == 1);
    TUniversalList copy;
    copy.Assign(list.get(), false, true, 0, false);
    TUniversalObject* item = copy.NewItem(9, 0, 120, u"Neu");
    item->PreparePropertyListShort()->Assign(*list->At(0)->ShortProps(), true);
    images[records] = copy.SaveTo_OleVariant(false, u"", 0);
    const TPropertyList_Short* copied = copy.At(0)->ShortProps();
    for (int32_t i = 0; i < copied->Count(); ++i) {
      EXPECT_EQ(copied->At(i)->ParentObject(), copy.At(0));
      EXPECT_EQ(copied->At(i)->SourceProperty(), nullptr);
    }
    // Values of the copies found by id.
    double d;
    EXPECT_NE(GetShortProp_Double(copy.At(0), 1, d), nullptr);
    EXPECT_EQ(d, 2.5);
  }
  EXPECT_EQ(images[1], images[0]);
}

// Damaged images: every single-byte change and every cut of an image, read
// both ways, gives the same lists (or the same refusal).
TEST(FixedScalarRecords, DamagedImagesGiveTheSameListsBothWays) {
  auto list = std::make_unique<TUniversalList>();
  TUniversalObject* a = list->NewItem(1, 0, 101, u"Belastung");
  SetShortProp_Double(a, 20000.0, 0);
  SetShortProp_Boolean(a, true, 20);
  SetShortProp_LongInt(a, 250, 114);
  SetShortProp_Single(a, 0.5f, 8);
  a->ShortProps()->At(1)->SetPropSourceID(1, 9);
  const std::vector<uint8_t> image = list->SaveTo_OleVariant(false, u"", 0);
  // A server info above the last one reads as none; a Boolean byte of 7 as true.
  for (size_t at = 0; at < image.size(); ++at) {
    for (uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{7}, uint8_t{0xFF}}) {
      std::vector<uint8_t> damaged = image;
      if (damaged[at] == value) continue;
      damaged[at] = value;
      ExpectSameBothWays(damaged, nullptr, "byte " + std::to_string(at) + " = " + std::to_string(value));
    }
  }
  for (size_t cut = 0; cut < image.size(); cut += 3) {
    const std::vector<uint8_t> shorter(image.begin(), image.begin() + static_cast<ptrdiff_t>(cut));
    ExpectSameBothWays(shorter, nullptr, "cut at " + std::to_string(cut));
  }
}

}  // namespace
}  // namespace fixed_scalar_test
}  // namespace velta::store
