#include "objectstore/numberlist.h"

#include <gtest/gtest.h>

#include "objectstore/tests/store_test_util.h"
#include "platform/files.h"
#include "platform/testing/temp_dir.h"

namespace velta::store {
namespace {

using testing::Hex;
using testing::MessageCapture;

TEST(NumberLists, IntegerRecordBytes) {
  TIntegerList l;
  l.NewItem(7);
  l.NewItem(-1);
  ByteWriter w;
  l.SaveTo_MemoryStream(w);
  EXPECT_EQ(Hex(w.Buffer()), "15 02 00 00 00 07 00 00 00 FF FF FF FF");
}

TEST(NumberLists, SortedInsertKeepsEqualEntriesInArrivalOrderAndDuplicatesRule) {
  TIntegerDoubleList l;
  l.SetSorted(true);
  l.NewItem({5, 1.0});
  l.NewItem({3, 2.0});
  l.NewItem({5, 3.0});
  l.NewItem({4, 4.0});
  std::vector<double> dbl;
  for (const auto& p : l.Items()) dbl.push_back(p.DblValue);
  EXPECT_EQ(dbl, (std::vector<double>{2.0, 4.0, 1.0, 3.0}));
  TIntegerList u;
  u.NewItem(1);
  u.NewItem(1);
  u.NewItem(2);
  u.SetDuplicates(false);
  EXPECT_EQ(u.Items(), (std::vector<int32_t>{1, 2}));
  EXPECT_LT(u.NewItem(2), 0);
}

TEST(NumberLists, TableRecordRoundTripKeepsFlags) {
  TIntegerList2D t(3);
  t.NewRow();
  t.SetValue(0, 2, 9);
  ByteWriter w;
  t.SaveTo_MemoryStream(w);
  ByteReader r(w.Buffer());
  ASSERT_EQ(r.U8(), kTagIntegerList2D);
  TIntegerList2D back;
  back.ReadBody(r);
  EXPECT_EQ(back.ColCount(), 3);
  EXPECT_EQ(back.GetValue(0, 2), 9);
  EXPECT_TRUE(back.Duplicates());
}

TEST(NumberLists, FilesAndFailedLoadsKeepTheList) {
  velta::testing::TempDir dir;
  const std::string file = (dir / "ids.lst").string();
  TIntegerList l;
  l.NewItem(7);
  l.NewItem(-1);
  ASSERT_TRUE(l.SaveTo_File(file));
  TIntegerList back;
  ASSERT_TRUE(back.LoadFrom_File(file));
  EXPECT_TRUE(back.CompareList(l));

  MessageCapture msgs;
  TDoubleList wrong;
  wrong.NewItem(1.5);
  EXPECT_FALSE(wrong.LoadFrom_File(file));
  EXPECT_EQ(msgs.Last(), "Diese Datei ist keine gültige Doublelist!");
  EXPECT_EQ(wrong.Count(), 1);
  // A record cut short: the load fails (it used to answer True with an empty list).
  platform::WriteFileAtomic(file, std::vector<uint8_t>{1, 0, 21, 5, 0, 0, 0, 1, 0});
  TIntegerList cut;
  cut.NewItem(3);
  EXPECT_FALSE(cut.LoadFrom_File(file));
  EXPECT_EQ(cut.Items(), (std::vector<int32_t>{3}));
  EXPECT_NE(msgs.Last().find("Beim Laden des Memory-Streams der IntegerListe ist ein Fehler aufgetreten."),
            std::string::npos);
  EXPECT_FALSE(cut.LoadFrom_File((dir / "fehlt").string()));
  EXPECT_FALSE(TIntegerList().SaveTo_File(""));
}

}  // namespace
}  // namespace velta::store
