// The dimension-style table saved through the object store and loaded into
// another table; damaged and truncated blobs.
#include <gtest/gtest.h>

#include "cad/document/cad_document.h"
#include "objectstore/structured.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"

namespace velta::cad {
namespace dimstyle_store_test {

class DimStyleStore : public ::testing::Test {
 protected:
  void SetUp() override {
    a.New(true);
    b.New(true);
  }
  std::vector<uint8_t> Saved() {
    platform::ByteWriter w;
    a.DimStyles().SaveTo_MemoryStream(w);
    return w.Buffer();
  }
  TCAD_Document a, b;
};

TEST_F(DimStyleStore, SaveSizeOfTheDefaultTable) {
  ASSERT_EQ(a.DimStyles().Count(), 1);
  // A new drawing's standard style: 258 plus the characters of the handle
  // it drew from the handle seed.
  const std::u16string& handle = a.DimStyles().GetItem(0)->DimStyle_Handle();
  ASSERT_FALSE(handle.empty());
  EXPECT_EQ(a.DimStyles().GetSavesize(), 258 + static_cast<int32_t>(handle.size()));
  a.DimStyles().GetItem(0)->SetDimStyle_Handle(u"1A");
  // 2 + 232 + 8 ("Standard") + 2 (handle) + 4 * 2 ("00" blocks) + 8 ("STANDARD")
  EXPECT_EQ(a.DimStyles().GetSavesize(), 260);
}

TEST_F(DimStyleStore, LoadedTableHasTheSameNamesHandlesAndVariables) {
  TCAD_DimStyle* iso = a.DimStyles().NewDimStyleEx(u"ISO-25");
  iso->SetDIMASZ(3.5);
  iso->SetDIMTXSTY(u"Romans");
  iso->SetDIMFIT(2);  // no default: kept because every id is read
  iso->SetDIMLUNIT(4);
  iso->SetDIMUNIT(6);
  a.DimStyles().NewDimStyleEx(u"Second")->SetDIMDEC(5);
  std::vector<uint8_t> bytes = Saved();
  platform::ByteReader r(bytes);
  b.DimStyles().LoadFrom_MemoryStream(r);
  EXPECT_TRUE(r.AtEnd());
  ASSERT_EQ(b.DimStyles().Count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    const TCAD_DimStyle* x = a.DimStyles().GetItem(i);
    const TCAD_DimStyle* y = b.DimStyles().GetItem(i);
    EXPECT_EQ(x->DimStyle_Name(), y->DimStyle_Name());
    EXPECT_EQ(x->DimStyle_Handle(), y->DimStyle_Handle());
#define VELTA_DIM_CMP(name, kind, def, id) EXPECT_EQ(x->name(), y->name()) << #name;
    VELTA_DIMSTYLE_FIELDS(VELTA_DIM_CMP)
#undef VELTA_DIM_CMP
  }
  EXPECT_EQ(b.DimStyles().GetItem(1)->DIMFIT(), 2);
  EXPECT_EQ(b.CurrentDimStyle, b.DimStyles().GetItem(0));
}

TEST_F(DimStyleStore, RepeatedNamesAreDropped) {
  a.DimStyles().NewDimStyleEx(u"Mine");
  // A second style that differs only in case, placed behind the table's
  // back through a load of a hand-made list.
  store::TUniversalList list;
  a.DimStyles().SaveTo_UniList(list);
  TCAD_DimStyle twin(u"MINE", nullptr);
  twin.SaveTo_UniObject(*list.NewItem(0, 0, 0, u""));
  b.DimStyles().LoadFrom_UniList(list);
  EXPECT_EQ(b.DimStyles().Count(), 2);
}

TEST_F(DimStyleStore, DamagedOrTruncatedBlobsNeverCrash) {
  a.DimStyles().NewDimStyleEx(u"ISO-25");
  const std::vector<uint8_t> good = Saved();
  // Every cut of the stream, and every byte flipped in the image's first
  // part: the load ends quietly and the table holds styles afterwards.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    platform::ByteReader r(part);
    TCAD_Document d;
    d.New(true);
    d.DimStyles().LoadFrom_MemoryStream(r);
    EXPECT_GE(d.DimStyles().Count(), 1) << cut;
    EXPECT_NE(d.CurrentDimStyle, nullptr);
  }
  for (size_t i = 4; i < good.size(); i += 5) {
    std::vector<uint8_t> bad = good;
    bad[i] ^= 0xA5;
    platform::ByteReader r(bad);
    TCAD_Document d;
    d.New(true);
    d.DimStyles().LoadFrom_MemoryStream(r);
    EXPECT_GE(d.DimStyles().Count(), 1) << i;
  }
  // A blob size beyond the stream.
  const std::vector<uint8_t> huge{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  platform::ByteReader r(huge);
  b.DimStyles().LoadFrom_MemoryStream(r);
  ASSERT_EQ(b.DimStyles().Count(), 1);
  EXPECT_EQ(b.DimStyles().GetItem(0)->DimStyle_Name(), u"Standard");
}

// The table's own object in the store: record values, priority (byte 1)
// and the styles as a blob field in stream property 16.
class DimStyleObject : public DimStyleStore {
 protected:
  store::TUniversalObject* Object(bool with_styles) {
    store::TUniversalObject* o = objects.NewItem(-10, 0, 0, u"DimStyles");
    o->SetLastUpdate(45000.5);
    o->SetUpdateNr(3);
    o->SetSecurityValue(77);
    o->SetSortOrder(2);
    o->SetStatus_Deleted(true);
    store::SetShortProp_Byte(o, 4, 1);
    if (with_styles) {
      const std::vector<uint8_t> bytes = Saved();
      auto* p = static_cast<store::TPr_Stream_Short*>(o->PreparePropertyListShort()->NewItem(nullptr, store::pkStream));
      p->SetID(16);
      p->SetValue_Stream(&bytes);
    }
    return o;
  }
  void ExpectSameStyles() {
    ASSERT_EQ(b.DimStyles().Count(), a.DimStyles().Count());
    for (int32_t i = 0; i < a.DimStyles().Count(); ++i) {
      const TCAD_DimStyle* x = a.DimStyles().GetItem(i);
      const TCAD_DimStyle* y = b.DimStyles().GetItem(i);
      EXPECT_EQ(x->DimStyle_Name(), y->DimStyle_Name());
      EXPECT_EQ(x->DimStyle_Handle(), y->DimStyle_Handle());
#define VELTA_DIM_CMP(name, kind, def, id) EXPECT_EQ(x->name(), y->name()) << #name;
      VELTA_DIMSTYLE_FIELDS(VELTA_DIM_CMP)
#undef VELTA_DIM_CMP
    }
  }
  store::TUniversalList objects;
};

TEST_F(DimStyleObject, NewFromTheTablesObject) {
  TCAD_DimStyle* iso = a.DimStyles().NewDimStyleEx(u"ISO-25");
  iso->SetDIMASZ(3.5);
  iso->SetDIMTXSTY(u"Romans");
  a.DimStyles().NewDimStyleEx(u"Second")->SetDIMDEC(5);
  b.DimStyles().NewDimStyleEx(u"Old");
  TCAD_DimStyleList& t = b.DimStyles();
  t.NewFromUniList(*Object(true));
  ExpectSameStyles();
  EXPECT_EQ(t.GetDimStyle(u"Old"), nullptr);
  EXPECT_EQ(t.UniObjectID, -10);
  EXPECT_EQ(t.LastUpdate, 45000.5);
  EXPECT_EQ(t.UpdateNr, 3);
  EXPECT_EQ(t.SecurityValue, 77);
  EXPECT_EQ(t.SortOrder, 2);
  EXPECT_EQ(t.Priority, 4);
  EXPECT_TRUE(t.Status_Deleted());
  EXPECT_TRUE(t.Status_Changed());  // deleting marks the object changed
  EXPECT_FALSE(t.Changed());
  // Without the stream property only the standard style is left.
  b.DimStyles().NewDimStyleEx(u"Old");
  t.NewFromUniList(*Object(false));
  ASSERT_EQ(t.Count(), 1);
  EXPECT_EQ(t.GetItem(0)->DimStyle_Name(), u"Standard");
  EXPECT_EQ(t.Priority, 4);
}

TEST_F(DimStyleObject, UpdateReadsTheStylesOnlyWithoutServerInformation) {
  a.DimStyles().NewDimStyleEx(u"ISO-25")->SetDIMASZ(3.5);
  struct Case {
    store::TServerInfo info;
    bool loaded;
  } cases[] = {{store::siNone, true}, {static_cast<store::TServerInfo>(1), false}};
  for (const Case& c : cases) {
    TCAD_Document d;
    d.New(true);
    d.DimStyles().NewDimStyleEx(u"Old");
    store::TUniversalObject* o = Object(true);
    o->SetServerInfo(c.info);
    d.DimStyles().UpdateWithUniList(*o);
    EXPECT_EQ(d.DimStyles().GetDimStyle(u"Old") == nullptr, c.loaded);
    EXPECT_EQ(d.DimStyles().GetDimStyle(u"ISO-25") != nullptr, c.loaded);
    EXPECT_EQ(d.DimStyles().Priority, c.loaded ? 4 : 0);
    EXPECT_EQ(d.DimStyles().SortOrder, 2);
    EXPECT_FALSE(d.DimStyles().Status_Deleted());
    // Both bits are cleared first; loading styles marks the table changed
    // again, and only the Changed flag is lowered at the end.
    EXPECT_EQ(d.DimStyles().Status_Changed(), c.loaded) << static_cast<int>(c.info);
    EXPECT_FALSE(d.DimStyles().Changed());
  }
}

}  // namespace dimstyle_store_test
}  // namespace velta::cad
