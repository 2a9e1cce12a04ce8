// The dimension-style table saved through the object store and loaded into
// another table; damaged and truncated blobs.
#include <gtest/gtest.h>

#include "cad/document/cad_document.h"
#include "objectstore/universal_list.h"

namespace velta::cad {
namespace {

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

}  // namespace
}  // namespace velta::cad
