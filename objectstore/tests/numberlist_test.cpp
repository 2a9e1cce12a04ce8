/*
 * Checks the integer, double, pair and table lists: their binary records, files, ordering,
 * duplicate rules and change events. Records are written to memory or to a temporary directory and
 * read back into a second list for comparison. Failed loads and refused rows are checked through
 * captured messages as well as return values, and a list must keep its old entries when a load
 * fails.
 */
#include "objectstore/numberlist.h"

#include <gtest/gtest.h>

#include "objectstore/tests/store_test_util.h"
#include "platform/files.h"
#include "platform/testing/temp_dir.h"

namespace velta::store {
namespace numberlist_test {

using testing::Hex;
using testing::MessageCapture;

TEST(NumberLists, IntegerRecordBytes) {
  TIntegerList l;
  l.NewItem(7);
  l.NewItem(-1);
  platform::ByteWriter w;
  l.SaveTo_MemoryStream(w);
  // One tag byte, the count 2 as four bytes with the lowest first, then four bytes per entry; -1
  // is stored as FF FF FF FF.
  EXPECT_EQ(Hex(w.Buffer()), "15 02 00 00 00 07 00 00 00 FF FF FF FF");
}

TEST(NumberLists, SortedInsertKeepsEqualEntriesInArrivalOrderAndDuplicatesRule) {
  TIntegerDoubleList l;
  l.SetSorted(true);
  l.NewItem({5, 1.0});
  l.NewItem({3, 2.0});
  l.NewItem({5, 3.0});
  l.NewItem({4, 4.0});
  // The doubles reveal the order among equal integers: the two entries with 5 carry 1.0 and 3.0
  // and must stay in that order.
  std::vector<double> dbl;
  for (const auto& p : l.Items()) dbl.push_back(p.DblValue);
  EXPECT_EQ(dbl, (std::vector<double>{2.0, 4.0, 1.0, 3.0}));
  TIntegerList u;
  u.NewItem(1);
  u.NewItem(1);
  u.NewItem(2);
  // Turning duplicates off also removes those already stored, so 1, 1, 2 becomes 1, 2; later
  // inserts of a present value are refused.
  u.SetDuplicates(false);
  EXPECT_EQ(u.Items(), (std::vector<int32_t>{1, 2}));
  EXPECT_FALSE(u.NewItem(2));
}

TEST(NumberLists, TableRecordRoundTripKeepsFlags) {
  TIntegerList2D t(3);
  t.NewRow();
  t.SetValue(0, 2, 9);
  platform::ByteWriter w;
  t.SaveTo_MemoryStream(w);
  platform::ByteReader r(w.Buffer());
  // The tag must be consumed first, because ReadBody starts right after it. The column count then
  // comes from the record, as the new table is given none.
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
  // Holds one entry beforehand, to show that a file of the wrong list kind leaves it in place.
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

TEST(NumberLists, SortedInsertAndReplaceRules) {
  TIntegerList l;
  for (int v : {7, 1, 5}) l.NewItem(v);
  // Switching sorting on orders the existing entries at once, giving 1, 5, 7; the next 5 then goes
  // in beside its equal.
  l.SetSorted(true);
  l.NewItem(5);
  EXPECT_EQ(l.Items(), (std::vector<int32_t>{1, 5, 5, 7}));
  TIntegerList d;
  for (int v : {3, 1, 3, 2, 1}) d.NewItem(v);
  // The first occurrence of each value survives in its place, so an unsorted list keeps its order.
  d.SetDuplicates(false);
  EXPECT_EQ(d.Items(), (std::vector<int32_t>{3, 1, 2}));
  TIntegerList r;
  for (int v : {4, 1, 4}) r.NewItem(v);
  // Replacing a value by itself changes nothing and answers false, although 4 is present. A real
  // replacement affects every occurrence.
  EXPECT_FALSE(r.SearchAndReplace(4, 4));
  EXPECT_TRUE(r.SearchAndReplace(4, 9));
  EXPECT_EQ(r.Items(), (std::vector<int32_t>{9, 1, 9}));
  EXPECT_EQ(r.Remove(42), -1);
  TIntegerList two;
  two.NewItem(2);
  two.NewItem(1);
  two.Sort();
  EXPECT_EQ(two.Items(), (std::vector<int32_t>{1, 2}));
}

TEST(NumberLists, IntegerListEvents) {
  TIntegerList l;
  int changes = 0;
  std::vector<int32_t> added;
  l.OnChange = [&](TIntegerList*) { ++changes; };
  l.OnNewItem = [&](TIntegerList*, int32_t i) { added.push_back(i); };
  // Runs before the removal, while the entry can still be read by its index; setting allow to
  // false keeps it.
  l.OnDeleting = [&](TIntegerList* list, int32_t i, bool& allow) { allow = (*list)[i] != 99; };
  l.NewItem(1);
  l.NewItem(99);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(added, (std::vector<int32_t>{0, 1}));
  EXPECT_FALSE(l.Delete(1));  // the handler keeps 99
  EXPECT_EQ(l.Count(), 2);
  l.Clear();  // the answer is ignored
  EXPECT_EQ(l.Count(), 0);
  TIntegerList src;
  for (int v : {4, 5, 6}) src.NewItem(v);
  // The handlers hold references to these counters, so they are reset to count the Assign alone.
  changes = 0;
  added.clear();
  l.Assign(src);
  EXPECT_EQ(changes, 0);  // silent while loading
  EXPECT_EQ(added.size(), 3u);
  EXPECT_EQ(l.ListStatus(), TNumberListStatus::lsReady);
}

TEST(NumberLists, PairsAndTables) {
  TIntegerDoubleList p;
  p.SetDuplicates(false);
  p.NewItem({7, 2.5});
  // Only the integer counts as the key: the pair is refused although its double differs.
  // EditDblValue finds its pair by the same integer.
  EXPECT_FALSE(p.NewItem({7, 1.5}));
  EXPECT_TRUE(p.EditDblValue(7, 3.5));
  EXPECT_EQ(p[0].DblValue, 3.5);
  TIntegerList2D t(3);
  MessageCapture msgs;
  TIntegerList short_row;
  short_row.NewItem(1);
  short_row.NewItem(2);
  EXPECT_EQ(t.NewItem(short_row), nullptr);
  EXPECT_EQ(msgs.Last(), "Das gegebene Listenelement hat nicht die richtige Länge! ( 3 Spalten sind erforderlich)");
  // The refused row has already left a message, so the check compares counts instead of expecting
  // none.
  const size_t before = msgs.messages.size();
  EXPECT_EQ(t.IndexOf_AllColValuesInOneRow(short_row), -1);  // empty table: no message
  EXPECT_EQ(msgs.messages.size(), before);
  TDoubleList2D dt(2);
  dt.NewRow();
  dt.NewRow()->SetItem(0, 2.0);
  // The arguments are the value and then the column: 2 stands in column 0 of the second row, index
  // 1. The first row still holds its initial zeros.
  EXPECT_EQ(dt.IndexOfNumber(2, 0), 1);
  dt.DoSortAllItems(0);
  EXPECT_EQ(dt.GetValue(0, 0), 0.0);
  // Puts the rows out of order, 5 before 2, so that the following Sort has to move one.
  dt.SetValue(0, 0, 5.0);
  dt.Sort();
  EXPECT_EQ(dt.GetValue(0, 0), 2.0);
}

}  // namespace numberlist_test
}  // namespace velta::store
