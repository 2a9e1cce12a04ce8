/*
 * Exercises an in-memory tree of objects that carry a name, status bits, a list of short
 * properties looked up by numeric id, and an optional child list of further objects. The tests
 * build small trees through NewItem and the Prepare calls, which create a missing list on demand,
 * and read them back through getters, searches and navigation. A refused list operation answers
 * false or nullptr, in several cases with a German message that MessageCapture picks up; under
 * UniExceptionModeGuard such refusals throw instead. Each test builds its own objects, so the
 * tests do not depend on their order.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "objectstore/tests/store_test_util.h"
#include "objectstore/universal_list.h"

namespace velta::store {
namespace object_test {

using testing::MessageCapture;

TEST(ShortPropApi, SetCreatesAndGetReads) {
  TUniversalObject obj;
  EXPECT_EQ(obj.ShortProps(), nullptr);
  // Starting at -1 makes the 0.0 below meaningful: the getter overwrites its output even when it
  // finds nothing, so a caller cannot keep a default of its own in that variable.
  double d = -1;
  EXPECT_EQ(GetShortProp_Double(&obj, 7, d), nullptr);
  EXPECT_EQ(d, 0.0);
  EXPECT_EQ(obj.ShortProps(), nullptr);  // a getter never creates the list

  TPr_Double_Short* p = SetShortProp_Double(&obj, 2.5, 7);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(obj.ShortProps(), nullptr);
  EXPECT_EQ(obj.ShortProps()->Count(), 1);
  EXPECT_EQ(p->PropertyKind(), pkDouble);
  EXPECT_TRUE(p->Status_New());
  EXPECT_TRUE(p->Status_Changed());
  EXPECT_EQ(GetShortProp_Double(&obj, 7, d), p);
  EXPECT_EQ(d, 2.5);
}

TEST(ShortPropApi, AnotherKindUnderTheSameIdIsLeftAlone) {
  TUniversalObject obj;
  SetShortProp_LongInt(&obj, 5, 7);
  // Id 7 already belongs to a LongInt, so the Double setter answers nullptr; it neither converts
  // the entry nor adds a second one, and the stored 5 survives.
  EXPECT_EQ(SetShortProp_Double(&obj, 1.0, 7), nullptr);
  EXPECT_EQ(obj.ShortProps()->Count(), 1);
  double d = 9;
  int32_t l = 0;
  EXPECT_EQ(GetShortProp_Double(&obj, 7, d), nullptr);
  EXPECT_EQ(d, 0.0);
  EXPECT_NE(GetShortProp_LongInt(&obj, 7, l), nullptr);
  EXPECT_EQ(l, 5);
}

TEST(ShortPropApi, TextGetterAcceptsFixedWidthAndLinks) {
  TUniversalObject obj;
  // The items are made on the list itself because each needs a particular kind: the text getter
  // has to read pkChar20 and pkLink too, while the Double getter has to refuse pkMoney even though
  // id 3 exists.
  auto* list = obj.PreparePropertyListShort();
  auto* c20 = static_cast<TPr_CharN_Short*>(list->NewItem(nullptr, pkChar20));
  c20->SetID(1);
  c20->SetValue_CharN(u"zwanzig");
  auto* link = static_cast<TPr_Link_Short*>(list->NewItem(nullptr, pkLink));
  link->SetID(2);
  link->SetValue_Link(u"Datei.pdf");
  auto* money = list->NewItem(nullptr, pkMoney);
  money->SetID(3);
  std::u16string t;
  EXPECT_NE(GetShortProp_Text(&obj, 1, t), nullptr);
  EXPECT_EQ(t, u"zwanzig");
  EXPECT_NE(GetShortProp_Text(&obj, 2, t), nullptr);
  EXPECT_EQ(t, u"Datei.pdf");
  double d;
  EXPECT_EQ(GetShortProp_Double(&obj, 3, d), nullptr);
}

TEST(ShortPropApi, DuplicateIdsSeeTheFirstOnly) {
  TUniversalObject obj;
  auto* list = obj.PreparePropertyListShort();
  // NewItem with SetID does not look for an existing id, so id 5 ends up in the list twice. Getter
  // and setter both stop at the first match, which is why the 2.0 at index 1 outlives the later
  // write of 3.0.
  for (double v : {1.0, 2.0}) {
    auto* p = static_cast<TPr_Double_Short*>(list->NewItem(nullptr, pkDouble));
    p->SetID(5);
    p->SetValue(v);
  }
  double d;
  GetShortProp_Double(&obj, 5, d);
  EXPECT_EQ(d, 1.0);
  SetShortProp_Double(&obj, 3.0, 5);
  EXPECT_EQ(static_cast<TPr_Double_Short*>(list->At(1))->Value(), 2.0);
}

TEST(ShortPropList, FactoryRefusalsAndIndexChecks) {
  MessageCapture msgs;
  TPropertyList_Short list;
  EXPECT_EQ(list.NewItem(nullptr, pkError), nullptr);
  EXPECT_EQ(msgs.Last(),
            "Die angeforderte Eigenschaftsart wird nicht unterstützt.\r\nBeim Erzeugen eines Eigenschaftswertes vom "
            "Typ pkError ist ein Fehler aufgetreten.");
  EXPECT_EQ(list.NewItem(nullptr, pkTableFormel), nullptr);
  EXPECT_EQ(list.Count(), 0);
  list.NewItem(nullptr, pkText);
  EXPECT_TRUE(list.Insert(CreateShortProperty(pkText, nullptr, nullptr), list.Count()));
  // The list holds two items by now. Position Count() is still accepted and appends, but Count() +
  // 1 = 3 is refused, and the message names 2 as the highest position.
  EXPECT_FALSE(list.Insert(CreateShortProperty(pkText, nullptr, nullptr), list.Count() + 1));
  EXPECT_EQ(msgs.Last(),
            "Der angegebene Index liegt außerhalb der Grenzwerte.  -  Index: 3, Maximal möglicher Wert: 2");
  // With the guard in place the refusals seen above as nullptr or false arrive as exceptions, with
  // a separate type for a bad index.
  UniExceptionModeGuard raise;
  EXPECT_THROW(list.NewItem(nullptr, pkError), EUniListError);
  EXPECT_THROW(list.GetItem(9), EUniListIndexError);
}

TEST(Object, StatusBitsFollowTheWrites) {
  TUniversalObject obj;
  EXPECT_TRUE(obj.Status_Changed());
  obj.ResetStatus(false);
  // Writing the sort order a fresh object already has does not count as a change, whereas SetName
  // marks the object as changed even when the name stays the same.
  obj.SetSortOrder(0);
  EXPECT_FALSE(obj.Status_Changed());
  obj.SetName(obj.Name());
  EXPECT_TRUE(obj.Status_Changed());
  obj.SetStatus_Deleted(true);
  obj.SetStatus_Deleted(false);
  EXPECT_TRUE(obj.Status_Changed());
  obj.SetStatus_Archiv(true);
  obj.SetChildsExists(true);
  // The reset drops the changed mark but keeps the archive mark and the note that children exist.
  obj.ResetStatus(false);
  EXPECT_TRUE(obj.Status_Archiv());
  EXPECT_TRUE(obj.ChildsExists());
  EXPECT_FALSE(obj.Status_Changed());
  EXPECT_EQ(obj.LastUpdate(), 36526.0);
}

TEST(Object, AssignCopiesAndReplacesReferences) {
  TUniversalObject src(5, 1, 9, 0, 0, u"Quelle");
  SetShortProp_Double(&src, 4.0, 1);
  src.PrepareChildList()->NewItem(6, 0, 9, u"Kind");
  TUniversalObject dst;
  // Gives dst a reference list first, so that the nullptr after Assign proves a replacement and
  // not just an untouched default.
  dst.PrepareRefList(src.ShortProps());
  ASSERT_NE(dst.Refs(), nullptr);
  dst.Assign(src, false, false, 0);
  EXPECT_EQ(dst.Name(), u"Quelle");
  EXPECT_EQ(dst.Refs(), nullptr);  // the source has no references
  EXPECT_EQ(dst.ShortProps(), nullptr);
  // The first Assign, with both flags false, took the name but no properties. With both flags true
  // the properties and the child list come along as well.
  dst.Assign(src, true, true, 0);
  double d;
  GetShortProp_Double(&dst, 1, d);
  EXPECT_EQ(d, 4.0);
  ASSERT_NE(dst.ChildList(), nullptr);
  EXPECT_EQ(dst.ChildList()->At(0)->Name(), u"Kind");
}

TEST(Object, DeleteRemovesFromTheListAndFreeObjectsRefuse) {
  TUniversalList list;
  TUniversalObject* a = list.NewItem(1, 0, 0, u"a");
  list.NewItem(2, 0, 0, u"b");
  EXPECT_TRUE(a->Delete());
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.At(0)->ID(), 2);
  // An object that stands in no list has nothing to be removed from, so Delete answers false.
  TUniversalObject free_object;
  EXPECT_FALSE(free_object.Delete());
}

TEST(Object, Navigation) {
  TUniversalList list;
  TUniversalObject* a = list.NewItem(1, 0, 0, u"a");
  TUniversalObject* a1 = a->PrepareChildList()->NewItem(2, 0, 0, u"a1");
  TUniversalObject* a2 = a->ChildList()->NewItem(3, 0, 0, u"a2");
  TUniversalObject* b = list.NewItem(4, 0, 0, u"b");
  // GetNext walks depth first, parent before children: a, a1, a2, b. GetPrev runs the same path
  // backwards, so the step back from b lands on a2, the last child of a, and not on a itself.
  EXPECT_EQ(a->GetNext(), a1);
  EXPECT_EQ(a1->GetNext(), a2);
  EXPECT_EQ(a2->GetNext(), b);
  EXPECT_EQ(b->GetNext(), nullptr);
  EXPECT_EQ(b->GetPrev(), a2);
  EXPECT_EQ(a1->GetPrev(), a);
  EXPECT_EQ(a->GetPrev(), nullptr);
  // a2 is the last child, so the search for a sibling climbs to the parent and answers the one
  // after it.
  EXPECT_EQ(a2->GetNextSiblingEx(), b);
  EXPECT_EQ(a1->GetListIndex(), 0);
  EXPECT_TRUE(a2->IsObjectOneChild(a));
}

TEST(List, FindNextFreeIDRunsDownwardsAndWrapsTheHighPart) {
  TUniversalList list;
  int32_t id;
  uint8_t id2;
  list.FindNextFreeID(id, id2);
  EXPECT_EQ(id, -2);
  EXPECT_EQ(id2, 0);
  list.NewItem(100, 0, 0, u"");
  list.NewItem(-5, 0, 0, u"");
  // The next id is one below the lowest in use: -5 leads to -6, and the positive 100 has no
  // influence. An empty list starts at -2.
  list.FindNextFreeID(id, id2);
  EXPECT_EQ(id, -6);
  // This id lies two above the smallest int32_t. Instead of going lower, the search starts again
  // at -1 and raises the high part from 3 to 4.
  list.NewItem(-2147483646, 3, 0, u"");
  list.FindNextFreeID(id, id2);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(id2, 4);
  TUniversalList wrap;
  wrap.NewItem(-2147483646, 255, 0, u"");
  wrap.FindNextFreeID(id, id2);
  EXPECT_EQ(id2, 0);  // the byte-wide high part wraps
  EXPECT_EQ(TUniversalList().FindNextFreeTypID(), -2);
  EXPECT_EQ(TUniversalList().MaxLevel(), 1);
}

TEST(List, InsertDeleteExchangeKeepCachedPositions) {
  MessageCapture msgs;
  TUniversalList list;
  for (int i = 0; i < 4; ++i) list.NewItem(i, 0, 0, u"");
  EXPECT_TRUE(list.Insert(list.Count(), std::make_unique<TUniversalObject>(9)));
  EXPECT_FALSE(list.Insert(list.Count() + 1, std::make_unique<TUniversalObject>(10)));
  EXPECT_EQ(list.Count(), 5);
  EXPECT_TRUE(list.Exchange(0, 3));
  // Objects remember their position, so Exchange has to update both partners. The ids now read 3,
  // 1, 2, 0, 9, and each object must still know its own index.
  for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.At(i)->InternListIndex(), i);
  // Removing index 1 moves the three objects behind it forward by one, so their remembered
  // positions must be renumbered.
  EXPECT_TRUE(list.Delete(1));
  for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.IndexOfObject(list.At(i)), i);
}

TEST(List, DeleteIfRemovesInOnePassAndKeepsOrderAndPositions) {
  TUniversalList list;
  for (int i = 0; i < 10; ++i) list.NewItem(i, 0, 0, u"");
  std::vector<int32_t> asked;
  // The predicate is true for what goes. Of 0 to 9 only 1, 4 and 7 leave remainder 1 and stay, so
  // 7 objects are removed and the survivors have the ids 1 + 3 * i.
  EXPECT_EQ(list.DeleteIf([&](int32_t i) {
    asked.push_back(i);
    return i % 3 != 1;
  }),
            7);
  EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));  // indices before removing
  ASSERT_EQ(list.Count(), 3);
  for (int32_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.At(i)->ID(), 1 + 3 * i);
    EXPECT_EQ(list.At(i)->InternListIndex(), i);
    EXPECT_EQ(list.IndexOfObject(list.At(i)), i);
  }
  // A drop that fails leaves the list as it was.
  EXPECT_THROW(list.DeleteIf([](int32_t i) -> bool {
    // Indices 0 and 1 have already been marked for removal when the predicate throws at 2, yet all
    // three objects must still be there afterwards.
    if (i == 2) throw std::runtime_error("no");
    return true;
  }),
               std::runtime_error);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.DeleteIf([](int32_t) { return false; }), 0);
  EXPECT_EQ(list.Count(), 3);
}

TEST(List, SearchesAndNames) {
  TUniversalList list;
  TUniversalObject* a = list.NewItem(1, 0, 10, u"ABC");
  a->PrepareChildList()->NewItem(2, 0, 20, u"Äpfel");
  EXPECT_EQ(list.IndexOfName(u"abc"), 0);
  EXPECT_EQ(list.SearchObjectByTypID(20)->ID(), 2);
  // With the second argument true the search stays out of the child lists, so the child with type
  // id 20 is not found.
  EXPECT_EQ(list.SearchObjectByTypID(20, true), nullptr);
  // The lower-case spelling finds the child stored as "Äpfel", so the folding of case covers
  // umlauts; with the last argument false the same call finds nothing.
  EXPECT_EQ(list.SearchObjectByName(u"äpfel", false, true)->ID(), 2);
  EXPECT_EQ(list.SearchObjectByName(u"äpfel", false, false), nullptr);
  EXPECT_EQ(list.FindName_AlsEindeutig(u"ABC", false, false, false), u"ABC1");
  list.NewItem(3, 0, 0, u"ABC1");
  EXPECT_EQ(list.FindName_AlsEindeutig(u"ABC", false, false, false), u"ABC2");
  // No object is named X, but the last argument true asks for a number regardless, giving X1
  // instead of the bare name.
  EXPECT_EQ(list.FindName_AlsEindeutig(u"X", false, false, true), u"X1");
}

TEST(List, AlphaSortTreatsEqualNamesAsTheRulesSay) {
  TUniversalList list;
  list.NewItem(1, 0, 0, u"gleich");
  list.NewItem(2, 0, 0, u"gleich");
  list.AlphaSort(true, true);
  EXPECT_EQ(list.At(0)->ID(), 1);
  // Equal names keep their order when the first argument is true and change places when it is
  // false, so callers cannot rely on a stable order in both directions.
  list.AlphaSort(false, true);
  EXPECT_EQ(list.At(0)->ID(), 2);
}

}  // namespace object_test
}  // namespace velta::store
