/*
 * Checks property lists, object lists, save lists and the table value through their public
 * methods, with small lists built in memory. The tests share no fixture; each builds its objects,
 * calls one operation or a short chain, and compares the resulting ids, status and order. In the
 * save list tests a local object is copied into a save list, a hand-made list plays the server's
 * answer, and the results are expected back on the local object. Where messages matter, a
 * MessageCapture is created first so that texts can be compared.
 */
#include <gtest/gtest.h>

#include "objectstore/save_list.h"
#include "objectstore/tests/store_test_util.h"
#include "objectstore/universal_list.h"

namespace velta::store {
namespace behaviour_test {
namespace {

using testing::MessageCapture;
using testing::Utf8;

// ---- named property lists ---------------------------------------------------------------

TEST(PropertyList, IdsNamesAndSearches) {
  TPropertyList l;
  l.NewItem(-1, u"Länge", pkDouble);
  l.NewItem(-2, u"Breite", pkDouble);
  // A start of 5 begins at -1; -1 and -2 are taken, so -3 is the first free id. The start -10 is
  // free and comes back unchanged.
  EXPECT_EQ(l.FindNextFreeID(5), -3);
  EXPECT_EQ(l.FindNextFreeID(-10), -10);
  l.NewItem(1, u"Breite", pkText);
  // Two items already share the name, yet numbering starts at 1. Once Breite1 exists as well, the
  // next answer is Breite2.
  EXPECT_EQ(l.FindName_AlsEindeutig(u"Breite"), u"Breite1");
  l.NewItem(2, u"Breite1", pkText);
  EXPECT_EQ(l.FindName_AlsEindeutig(u"Breite"), u"Breite2");
  // Upper and lower case are ignored, and of the two items named Breite the first, at index 1, is
  // returned.
  EXPECT_EQ(l.IndexOfName(u"BREITE"), 1);
  EXPECT_EQ(l.IndexOfName(u"LÄNGE"), -1);  // only a..z fold
  // The same spelling that IndexOfName misses is found here, so the two searches fold umlauts
  // differently and are not interchangeable.
  EXPECT_NE(l.SearchPropertyByName(u"LÄNGE"), nullptr);
  bool ok = true;
  // A new number has no value: the result is 0.0, and only ok tells this apart from a stored zero.
  EXPECT_EQ(TPr_Cardinal(1, u"", nullptr).GetValueAsDouble(ok), 0.0);
  EXPECT_FALSE(ok);
}

TEST(PropertyList, ErrorProperties) {
  TPropertyList l;
  l.NewItem(5, u"x", pkText);
  // Ordinary items stand before and between the errors, so the later counts show that errors are
  // picked out by kind and not by position.
  TPr_Error* e1 = l.NewError(1, 2, u"s", 3, 4, u"einfach", u"erweitert");
  ASSERT_NE(e1, nullptr);
  EXPECT_EQ(e1->ID(), 999);
  EXPECT_EQ(e1->Name(), u"Fehler");
  l.NewItem(6, u"y", pkText);
  TPr_Error* e2 = l.NewError(2, 0, u"", 3, 5, u"zwei", u"");
  // The pair 3, 5 was given to the second error and 3, 4 to the first, so the lookup has to use
  // both numbers.
  EXPECT_EQ(l.GetError(3, 5), e2);
  EXPECT_EQ(l.GetFirstError(), e1);
  EXPECT_EQ(l.CountOfAllErrorProps(), 2);
  TPropertyList errors;
  l.Move_AllErrors_ToErrorList(&errors);
  ASSERT_EQ(errors.Count(), 2);
  EXPECT_EQ(errors.At(0), e2);  // from the last item to the first
  // The two text items x and y stay behind in their list.
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(errors.Delete_AllErrors(), 2);
}

TEST(PropertyList, SortsByNameAndOrder) {
  TPropertyList l;
  l.NewItem(1, u"B", pkText);
  l.NewItem(2, u"A", pkText);
  l.AlphaSort_ByPropertyNames(true);
  EXPECT_EQ(l.At(0)->Name(), u"A");
  l.AlphaSort_ByPropertyNames(false);
  EXPECT_EQ(l.At(0)->Name(), u"B");
  // After the descending sort B is first and gets 5, A gets 2. Sorting by order must therefore
  // bring A, with 2, to the front again.
  l.At(0)->SetPropSortOrder(5);
  l.At(1)->SetPropSortOrder(2);
  l.SortOrderSort();
  EXPECT_EQ(l.At(0)->PropSortOrder(), 2);
}

TEST(PropertyList, ConditionSortMovesConditionsForwardAndStopsOnCycles) {
  TPropertyList l;
  // The first item depends on -7, which stands last. The condition has to move ahead of it, giving
  // -7, 1 as the first two ids.
  l.NewItem(1, u"abhängig", pkText)->SetSourceConditionPropID(-7);
  l.NewItem(2, u"x", pkText);
  l.NewItem(-7, u"Bedingung", pkCondition);
  l.ConditionSort();
  EXPECT_EQ(l.At(0)->ID(), -7);
  EXPECT_EQ(l.At(1)->ID(), 1);
  TPropertyList cyc;
  // Each of the two conditions names the other, so no order satisfies both. The test is that the
  // call ends and keeps both items.
  cyc.NewItem(-1, u"a", pkCondition)->SetSourceConditionPropID(-2);
  cyc.NewItem(-2, u"b", pkCondition)->SetSourceConditionPropID(-1);
  cyc.ConditionSort();  // returns
  EXPECT_EQ(cyc.Count(), 2);
}

TEST(PropertyList, ViewConditionsFollowChainsAndStopOnCycles) {
  TPropertyList l;
  TPropertyObject* shown = l.NewItem(1, u"Wert", pkText);
  auto* c1 = static_cast<TPr_Condition*>(l.NewItem(2, u"c1", pkCondition));
  auto* c2 = static_cast<TPr_Condition*>(l.NewItem(3, u"c2", pkCondition));
  // Builds the chain property 1, condition 2, condition 3. The first condition is true and the
  // second false, so hiding property 1 shows that the chain is followed beyond its first link.
  shown->SetSourceConditionPropID(2);
  c1->SetValue_Condition(true);
  c1->SetSourceConditionPropID(3);
  c2->SetValue_Condition(false);
  EXPECT_FALSE(l.IsPropertyToView_ByCondition(0, false));
  EXPECT_TRUE(l.IsPropertyToView_ByCondition(0, true));
  c2->SetValue_Condition(true);
  // Both conditions are now true and point at each other. The walk has to stop by itself, and with
  // no false condition met the property is shown.
  c2->SetSourceConditionPropID(2);  // c1 -> c2 -> c1
  EXPECT_TRUE(l.IsPropertyToView_ByCondition(0, false));

  // The short-property form: values of the conditions in the object.
  TPropertyList_Short values;
  // From here on the truth values come from the short conditions in this list, while the links
  // between conditions are still read from the definitions in l.
  static_cast<TPr_Condition_Short*>(values.NewItem(c1, pkCondition))->SetValue_Condition(true);
  static_cast<TPr_Condition_Short*>(values.NewItem(c2, pkCondition))->SetValue_Condition(true);
  EXPECT_TRUE(values.IsShortPropertyToView_ByCondition(1, &l));  // cycle: ends, shown
  static_cast<TPr_Condition_Short*>(values.At(1))->SetValue_Condition(false);
  EXPECT_FALSE(values.IsShortPropertyToView_ByCondition(1, &l));
  // The value is set back to true right after, so the remaining false answer can only come from
  // this status bit.
  values.At(1)->SetPropStatus(1 << 1);
  static_cast<TPr_Condition_Short*>(values.At(1))->SetValue_Condition(true);
  EXPECT_FALSE(values.IsShortPropertyToView_ByCondition(1, &l));
}

TEST(PropertyList, LinkReplacementsAndGraphicLinks) {
  TPropertyList_Short l;
  // The link occupies index 0, which is why the first graphic link below is found at index 1.
  auto* link = static_cast<TPr_Link_Short*>(l.NewItem(nullptr, pkLink));
  link->SetLinkTyp(2);
  link->SetDocumentID(10);
  link->SetValue_Link(u"Titel");
  link->ResetStatus();
  // Replaces document 10 by 0 on a link of type 2. The status was reset before, so the check after
  // it shows that this call leaves the link unmarked.
  EXPECT_TRUE(l.FindAndReplace_LinkDocumentID(2, 10, 0, 0, 0, false, false));
  EXPECT_EQ(link->Value_Link(), u"");  // type above 1 and new document 0: caption cleared
  EXPECT_FALSE(link->Status_Changed());
  // The document id is 0 by now, so a second search for 10 finds nothing and answers false.
  EXPECT_FALSE(l.FindAndReplace_LinkDocumentID(2, 10, 11, 0, 0, true, false));
  // Priorities 3, 1, 3, 2 hold a duplicate on purpose: the two links with 3 must keep their list
  // order, so the one at index 1 comes third in the sorted result.
  for (uint8_t prio : {3, 1, 3, 2}) {
    auto* g = static_cast<TPr_GraphicLink_Short*>(l.NewItem(nullptr, pkGraphicLink));
    g->SetPriority(prio);
    g->SetGraphicTyp(prio);
  }
  std::vector<TPr_GraphicLink_Short*> sorted;
  EXPECT_EQ(l.GetSortedCADConstructionList(&sorted), 4);
  std::vector<int> prios;
  for (auto* g : sorted) prios.push_back(g->Priority());
  EXPECT_EQ(prios, (std::vector<int>{1, 2, 3, 3}));
  EXPECT_EQ(sorted[2], l.At(1));
  // A missing target list gives -1, which differs from the count 0 of a list without graphic
  // links.
  EXPECT_EQ(l.GetSortedCADConstructionList(nullptr), -1);
  // Type 0 counts all four links, type 3 the two created with it.
  EXPECT_EQ(l.CADConstructionCount(0), 4);
  EXPECT_EQ(l.CADConstructionCount(3), 2);
}

TEST(PropertyList, ShortListHelpers) {
  TPropertyList_Short empty, other;
  // Two empty lists do not count as equal.
  EXPECT_FALSE(empty.CompareListValues(&other));
  int calls = 0;
  TPropertyList_Short two;
  two.NewItem(nullptr, pkText);
  two.NewItem(nullptr, pkText);
  // The comma expression counts the call and then answers false. Two items must be settled with
  // exactly one comparison.
  two.CustomSort([&](TPropertyObject_Short*, TPropertyObject_Short*, int) { return ++calls, false; }, 0);
  EXPECT_EQ(calls, 1);
  auto* card = two.NewItem(nullptr, pkCardinal);
  card->SetID(9);
  double v = -1;
  // The property with id 9 exists but has no value, so there is no maximum to report.
  EXPECT_FALSE(two.CalcMaxValue(9, v));
  TPr_Double_Short d(nullptr, nullptr);
  EXPECT_EQ(d.GetPropSourceValue(1, 1), 0);
  d.ResetStatus();
  // Writing 0 where no source value exists must neither create storage nor mark the property
  // changed. The status is reset first so that the second check means something.
  d.SetPropSourceValue(1, 1, 2, 0);
  EXPECT_EQ(d.PropSourceValues(), nullptr);
  EXPECT_FALSE(d.Status_Changed());
  // The source id is readable as value 1 of the same source, so both methods reach the same
  // storage.
  d.SetPropSourceID(1, 44);
  EXPECT_EQ(d.GetPropSourceValue(1, 1), 44);
}

TEST(PropertyList, ReferenzUpdateAsksBeforeDeleting) {
  TUniversalObject typ(1, 0, 10, 0, 0, u"Typ");
  TPropertyList* defs = typ.PreparePropertyList();
  defs->NewItem(5, u"Länge", pkDouble);
  TUniversalObject obj(2, 0, 10, 0, 0, u"Objekt");
  TPropertyList_Short* values = obj.PreparePropertyListShort();
  // The value 5 has a definition in the type, the value 6 has none. Only the latter may lead to a
  // question.
  values->NewItem(nullptr, pkDouble)->SetID(5);
  values->NewItem(nullptr, pkText)->SetID(5 + 1);
  {
    // Answers the question with yes, so the value without a definition is deleted and the matching
    // one is linked.
    MessageCapture yes(kResultYes);
    values->ReferenzUpdate(defs);
    EXPECT_EQ(values->At(0)->SourceProperty(), defs->At(0));
    ASSERT_EQ(values->Count(), 1);
    EXPECT_EQ(yes.Last(),
              "Ein gespeicherter Eigenschaftswert (Typ: pkText / PropID: 6 des Objektes >Objekt< kann keiner "
              "Eigenschaftsdefinition des Objekttypes >Typ< mehr zugeordnet werden. Soll dieser Wert gelöscht "
              "werden?\r\nHinweis: Sie sollten schnellstmöglich Ihre lokalen Daten verwerfen und neu vom Server "
              "laden!");
  }
  values->NewItem(nullptr, pkLongInt)->SetID(5);  // second value with the id, another kind: the first wins
  // With messages switched off no question can be asked, so the values without a definition stay:
  // 5 twice and 77 make three.
  UniSettingsGuard quiet;
  UniSettings().UniValueMessages = false;
  values->NewItem(nullptr, pkText)->SetID(77);
  values->ReferenzUpdate(defs);
  EXPECT_EQ(values->Count(), 3);  // nothing deleted without messages
}

// ---- object lists ------------------------------------------------------------------------------

TEST(ObjectList, DeletedLastIteration) {
  TUniversalList l;
  l.NewItem(1, 0, 0, u"A");
  l.NewItem(2, 0, 0, u"B")->SetStatus_Deleted(true);
  l.NewItem(3, 0, 0, u"C");
  // B is deleted but stands in the middle. It is delivered after C, not left out.
  l.InitializeSearchNext(stAll, orDeletedLast);
  std::u16string order;
  while (TUniversalObject* o = l.GetNextObject()) order += o->Name();
  EXPECT_EQ(order, u"ACB");
}

TEST(ObjectList, SkipChildObjects) {
  TUniversalList l;
  TUniversalObject* a = l.NewItem(1, 0, 0, u"A");
  a->PrepareChildList()->NewItem(2, 0, 0, u"a1");
  l.NewItem(3, 0, 0, u"B");
  l.InitializeSearchNext(stAll, orNormal);
  EXPECT_EQ(l.GetNextObject()->Name(), u"A");
  // Called while A is the current object, so its child a1 is passed over and the walk goes on with
  // B.
  l.SkipChildObjects();
  EXPECT_EQ(l.GetNextObject()->Name(), u"B");
  EXPECT_EQ(l.GetNextObject(), nullptr);
}

TEST(ObjectList, FindAndReplaceParentIdAnswersWhetherAnythingChanged) {
  TUniversalList l;
  TUniversalObject* a = l.NewItem(1, 0, 0, u"a");
  a->SetParentID(5);
  TUniversalObject* b = l.NewItem(2, 0, 0, u"b");
  b->PrepareChildList()->NewItem(3, 0, 0, u"b1");  // a child list with no match, searched last
  // The change happens in a, and the child list searched afterwards has no match. The answer from
  // there must not replace the true found earlier.
  EXPECT_TRUE(l.FindAndReplace_ParentID(5, 0, 6, 0, false, false));
  EXPECT_EQ(a->ParentID(), 6);
  // After the first call no object has parent 5 any more.
  EXPECT_FALSE(l.FindAndReplace_ParentID(5, 0, 6, 0, false, false));
}

TEST(ObjectList, ReplacementsOfIdentifiers) {
  TUniversalList l;
  TUniversalObject* a = l.NewItem(-2, 0, 7, u"a");
  // Without this reset the check for an unmarked object after the id replacement would prove
  // nothing.
  a->ResetStatus(false);
  EXPECT_TRUE(l.FindAndReplace_ObjectID(-2, 517, 0, 0, false));
  EXPECT_EQ(a->ID(), 517);
  EXPECT_FALSE(a->Status_Changed());
  // The object does have type 7, but old and new type are equal, so nothing changes and the answer
  // is false.
  EXPECT_FALSE(l.FindAndReplace_TypID(7, 7, true));
  EXPECT_TRUE(l.FindAndReplace_TypID(7, 8, true));
  EXPECT_TRUE(a->Status_Changed());
  SetShortProp_Double(a, 1.0, 10);
  // The replacement applies to objects of type 8, the type a received just before. The value is
  // then found under id 11.
  EXPECT_TRUE(l.FindAndReplace_ShortPropID(8, 10, 11, false, true));
  double d;
  EXPECT_NE(GetShortProp_Double(a, 11, d), nullptr);
}

TEST(ObjectList, MergeWithOtherListWarnsForMissingIds) {
  MessageCapture msgs;
  TUniversalList target;
  TUniversalList other;
  // One object lacks its id and one its type id; each must be refused with its own warning, while
  // the third is taken over.
  other.NewItem(0, 0, 5, u"ohne ID");
  other.NewItem(7, 0, 0, u"ohne Typ");
  TUniversalObject* ok = other.NewItem(8, 0, 5, u"gut");
  SetShortProp_Double(ok, 3.0, 1);
  target.Update_WithOtherList(&other, false, false, false, false);
  ASSERT_EQ(msgs.messages.size(), 2u);
  EXPECT_EQ(Utf8(msgs.messages[0].text),
            "Objekt >ohne ID< wird nicht übernommen, da ID=0! (Keine eindeutige Zuordnung möglich)");
  EXPECT_EQ(Utf8(msgs.messages[1].text),
            "Objekt >ohne Typ< wird nicht übernommen, da TypID=0! (Keine eindeutige Zuordnung möglich)");
  ASSERT_EQ(target.Count(), 1);
  EXPECT_FALSE(target.At(0)->Status_Changed());
  // The same two objects are refused again, but without messages the number captured stays at two.
  UniSettings().UniValueMessages = false;
  target.Update_WithOtherList(&other, false, false, false, false);
  EXPECT_EQ(msgs.messages.size(), 2u);
}

TEST(ObjectList, AssignCountsLevels) {
  TUniversalList src;
  // Builds a chain of three objects, each the only child of the one before, so the object count
  // equals the number of levels copied.
  src.NewItem(1, 0, 0, u"a")->PrepareChildList()->NewItem(2, 0, 0, u"b")->PrepareChildList()->NewItem(3, 0, 0, u"c");
  TUniversalList one;
  // The fourth argument limits the depth: 1 copies a, 2 copies a and b, and 0 sets no limit.
  one.Assign(&src, false, true, 1, false);
  EXPECT_EQ(one.CountOfAllObjects(), 1);
  TUniversalList two;
  two.Assign(&src, false, true, 2, false);
  EXPECT_EQ(two.CountOfAllObjects(), 2);
  TUniversalList all;
  all.Assign(&src, false, true, 0, false);
  EXPECT_EQ(all.CountOfAllObjects(), 3);
  EXPECT_EQ(all.MaxLevel(), 3);
}

TEST(ObjectList, AddAsNewItemsGivesFreshIdentities) {
  TUniversalList target;
  target.NewItem(-2, 0, 0, u"Name");
  TUniversalList src;
  TUniversalObject* s = src.NewItem(100, 0, 9, u"Name");
  // The source value is reset, so the new mark found on the copy must come from the adding itself.
  SetShortProp_Double(s, 1.5, 3)->ResetStatus();
  std::vector<std::u16string> labels;
  target.AddAsNewItems(
      &src, true, false, true, false, true, true, [&](const std::u16string& t) { labels.push_back(t); }, nullptr,
      nullptr);
  ASSERT_EQ(target.Count(), 2);
  TUniversalObject* c = target.At(1);
  // The id -2 is in use in the target, so the copy gets -3 in place of 100. The name is in use as
  // well and is made unique.
  EXPECT_EQ(c->ID(), -3);
  EXPECT_EQ(c->Name(), u"Name1");
  EXPECT_TRUE(c->ShortProps()->At(0)->Status_New());
  // The progress text is built from the source name, before numbering, and appears once for the
  // one object added.
  EXPECT_EQ(labels, std::vector<std::u16string>{u"Bearbeite: Name"});
}

TEST(ObjectList, StatusCountsAndChangeCollection) {
  TUniversalList l;
  TUniversalObject* a = l.NewItem(-1, 0, 0, u"neu");
  TUniversalObject* b = l.NewItem(5, 0, 0, u"gelöscht");
  b->SetStatus_Deleted(true);
  b->PrepareChildList()->NewItem(6, 0, 0, u"darunter");
  TUniversalObject* c = l.NewItem(7, 0, 0, u"unverändert");
  // The object is reset and then gets a new short property, so only the property is new and not
  // the object.
  c->ResetStatus(false);
  SetShortProp_Double(c, 1.0, 1);
  a->ResetStatus(false);
  auto counts = l.CountOfAllObjectStatus(false);
  // The child below the deleted object is included in the four. It is not deleted itself and is
  // counted apart, as a child of a deleted object.
  EXPECT_EQ(counts.all_objects, 4);
  EXPECT_EQ(counts.status_new, 1);
  EXPECT_EQ(counts.only_deleted_child, 1);
  EXPECT_EQ(counts.only_status_deleted, 1);
  TUniversalSaveList changes;
  // Asks for new short properties only, so the deleted object does not appear and the result holds
  // just the object 7.
  EXPECT_TRUE(l.GetList_With_Changes(changes, stProperty_ShortNew, 0));
  ASSERT_EQ(changes.Count(), 1);
  EXPECT_EQ(changes.At(0)->ID(), 7);
  // The collected item is a copy that remembers its original, so results of saving can be led back
  // to it.
  EXPECT_EQ(static_cast<TUniversalSaveObject*>(changes.At(0))->SourceObject(), c);
  EXPECT_EQ(changes.At(0)->ShortProps()->Count(), 1);
}

TEST(ObjectList, SecurityAndChangeTests) {
  TUniversalObject o(1);
  // With bit 0 alone the child counts for akAll but not for akRead. Setting the value to 0b10
  // makes it readable.
  o.PrepareChildList()->NewItem(2, 0, 0, u"")->SetSecurityValue(0b1);
  EXPECT_TRUE(o.HasObjectChilds(akAll));
  EXPECT_FALSE(o.HasObjectChilds(akRead));
  o.ChildList()->At(0)->SetSecurityValue(0b10);
  EXPECT_TRUE(o.HasObjectChilds(akRead));
  TUniversalObject n(-4);
  // A negative id is enough to count as a new object, and the positive id 1 is not. stAll accepts
  // an object without asking for changes.
  EXPECT_TRUE(n.HasObjectChanges(stObjectNew, false, false));
  EXPECT_FALSE(o.HasObjectChanges(stObjectNew, false, false));
  EXPECT_TRUE(o.HasObjectChanges(stAll, false, false));
}

TEST(ObjectList, NewerDataMerge) {
  TUniversalObject local(1, 0, 5, 0, 0, u"lokal");
  local.SetUpdateNr(1);
  TUniversalObject server(1, 0, 5, 0, 0, u"Server");
  // The higher update number lets the server object win. Its name is taken over, but the local
  // object is not marked changed, since it now agrees with the server.
  server.SetUpdateNr(2);
  bool changed = false, security = false;
  local.Assign_OnlyNewerData(&server, true, false, false, true, false, false, changed, false, security);
  EXPECT_TRUE(changed);
  EXPECT_EQ(local.Name(), u"Server");
  EXPECT_FALSE(local.Status_Changed());
  TUniversalObject same(1, 0, 5, 0, 0, u"x");
  // The number equals that of the object merged before, so this is no newer data. The name x is
  // ignored, and just the differing security value is taken and reported.
  same.SetUpdateNr(2);
  same.SetSecurityValue(9);
  local.Assign_OnlyNewerData(&same, true, false, false, true, false, false, changed, false, security);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(security);
  EXPECT_EQ(local.SecurityValue(), 9);
  EXPECT_EQ(local.Name(), u"Server");
}

TEST(ObjectList, SearchesAcrossLevels) {
  TUniversalList l;
  TUniversalObject* a = l.NewItem(1, 0, 10, u"A");
  TUniversalObject* a1 = a->PrepareChildList()->NewItem(2, 0, 20, u"gleich");
  // The parent id is set to a value that does not fit a, so the search for parent 1 below shows
  // the missing test on deeper levels.
  a1->SetParentID(99);
  EXPECT_EQ(l.SearchObjectByNameAndParentID(u"gleich", 1), a1);  // the parent is not tested below
  SetShortProp_Double(a1, 1.0, 5);
  EXPECT_EQ(l.SearchShortPropertyByID(20, 5, false, false), a1->ShortProps()->At(0));
  EXPECT_EQ(l.SearchShortPropertyByID(30, 5, false, false), nullptr);  // the type still counts below
  TIntegerList types;
  l.GetAllTypID(&types, false);
  // Types are listed in the order of the walk, parent before child.
  EXPECT_EQ(types.Items(), (std::vector<int32_t>{10, 20}));
  std::vector<TUniversalObject*> parents;
  // The object itself is not part of the result, only the objects above it.
  EXPECT_TRUE(l.GetParentOfParent_ObjectList(a1, parents, true));
  EXPECT_EQ(parents, std::vector<TUniversalObject*>{a});
}

TEST(ObjectList, NameSearchCopiesHits) {
  TUniversalList l;
  l.NewItem(1, 0, 0, u"Dübel M12");
  l.NewItem(2, 0, 0, u"Anker");
  // The search object carries the pattern as its name. It is written in lower case with a trailing
  // star, and must match Dübel M12 but not Anker.
  TUniversalObject so(0, 0, 0, 0, 0, u"dübel*");
  so.SetObjectStatusBit(3, true);
  so.SetObjectStatusBit(5, true);
  TUniversalList results;
  int32_t count = 0;
  EXPECT_TRUE(l.SearchNameEx(so, results, count, 4, 0));
  EXPECT_EQ(count, 1);
  // The index passed to the search is found again on the copied hit.
  EXPECT_EQ(results.At(0)->SelectedIndex(), 4);
}

// ---- save bookkeeping ------------------------------------------------------------------------

TEST(SaveList, AppliesAServerAnswerAndRemapsIdentifiers) {
  TUniversalList local;
  TUniversalObject* o = local.NewItem(-2, 0, 5, u"neu");
  TUniversalObject* child = o->PrepareChildList()->NewItem(-3, 0, 6, u"Kind");
  // The child refers to its parent by the provisional id, so this reference has to follow when the
  // parent gets its final id.
  child->SetParentID(-2);
  TUniversalSaveList save;
  save.SaveNewValues = true;
  // The save list holds a copy tied to the local object, which is how the server's answer reaches
  // o later on.
  save.CopySaveItem(o, false, false);

  TUniversalList answer;
  TUniversalObject* a = answer.NewItem(517, 0, 5, u"neu");
  a->SetServerInfo(siPrivateNew);
  // A result of 0 means no conflicts. The new id 517 is written to the local object and the pair
  // -2, 517 is recorded.
  EXPECT_EQ(save.Update_SavedListFromServer(&answer, false, true, false), 0);
  EXPECT_EQ(o->ID(), 517);
  EXPECT_EQ(child->ParentID(), 517);
  ASSERT_EQ(save.SavedNewObjects.size(), 1u);
  EXPECT_EQ(save.SavedNewObjects[0].OldID, -2);
  EXPECT_EQ(save.SavedNewObjects[0].NewID, 517);

  // This list was never part of the save. Its object with id -2 is converted to 517 from the
  // record alone.
  TUniversalList elsewhere;
  elsewhere.NewItem(-2, 0, 1, u"Verweis");
  save.Update_SavedObjectIDDefinition(&elsewhere);
  EXPECT_EQ(elsewhere.At(0)->ID(), 517);
}

// The records of a save list held writable are copied, assigned, moved and
// appended one by one with the items they name; the copies stay when the list forgets its records.
TEST(SaveList, CopiesOfAWritableListsRecordsNameTheSameItems) {
  TUniversalList local;
  TUniversalObject* first = local.NewItem(517, 0, 40, u"erstes");
  TUniversalObject* second = local.NewItem(518, 0, 41, u"zweites");
  TUniversalSaveList save;
  // Each record takes the old id and old type id from the arguments, and the new ones from the
  // object: -2 becomes 517 and type -3 becomes 40.
  save.AddNewSavedObject(-2, 0, -3, first);
  save.AddNewSavedObject(-4, 0, -5, second);

  LinkRecords<RcSavedNewObjectMemory> copied = save.SavedNewObjects;
  LinkRecords<RcSavedNewObjectMemory> assigned;
  // Put in first so that the assignment has something to replace; if it stayed, the size check
  // below would find three records.
  assigned.push_back({-9, 0, 9, 0, -9, 9, nullptr});
  assigned = save.SavedNewObjects;
  LinkRecords<RcSavedNewObjectMemory> source = save.SavedNewObjects;
  LinkRecords<RcSavedNewObjectMemory> moved = std::move(source);
  LinkRecords<RcSavedNewObjectMemory> pushed;
  for (RcSavedNewObjectMemory& r : save.SavedNewObjects) pushed.push_back(r);
  // Empties the original before anything is compared, so the copies have to stand on their own.
  save.ClearMemory();
  ASSERT_TRUE(save.SavedNewObjects.empty());

  for (LinkRecords<RcSavedNewObjectMemory>* records : {&copied, &assigned, &moved, &pushed}) {
    ASSERT_EQ(records->size(), 2u);
    // Takes a copy of the second record through at(), while the first is read in place through the
    // index operator.
    RcSavedNewObjectMemory one = records->at(1);
    EXPECT_EQ((*records)[0].OldID, -2);
    EXPECT_EQ((*records)[0].NewID, 517);
    EXPECT_EQ((*records)[0].NewTypID, 40);
    EXPECT_EQ((*records)[0].Referenz.get(), first);
    EXPECT_EQ(one.OldTypID, -5);
    EXPECT_EQ(one.Referenz.get(), second);
  }
}

TEST(SaveList, LengthMismatchAndDeletedAnswers) {
  MessageCapture msgs;
  TUniversalList local;
  TUniversalObject* o = local.NewItem(4, 0, 5, u"weg");
  TUniversalSaveList save;
  save.CopySaveItem(o, false, false);
  // Two answers for one saved object cannot be matched by position, so a message is given and the
  // object is left for the next answer.
  TUniversalList longer;
  longer.NewItem(4, 0, 5, u"");
  longer.NewItem(5, 0, 5, u"");
  EXPECT_EQ(save.Update_SavedListFromServer(&longer, false, false, false), 0);
  EXPECT_NE(msgs.Last().find("hat nicht die gleiche Länge"), std::string::npos);
  TUniversalList deleted;
  deleted.NewItem(4, 0, 5, u"")->SetServerInfo(siPrivateDeleted);
  // Direct deletion is off, so the confirmed object stays in its list and is only marked as
  // deleted.
  save.Update_SavedListFromServer(&deleted, false, false, false);
  EXPECT_EQ(local.Count(), 1);
  EXPECT_EQ(o->ServerInfo(), siDeletedSuccess);
  int conflicts = 0;
  save.OnUOErrorCheck = [&](TUniversalSaveList*, TUniversalObject*, const TUniversalObject*) { ++conflicts; };
  // A refusal is a conflict: the handler is called once and the return value counts one.
  deleted.At(0)->SetServerInfo(siAccessDenied);
  EXPECT_EQ(save.Update_SavedListFromServer(&deleted, true, false, false), 1);
  EXPECT_EQ(conflicts, 1);
}

// ---- table row sort failures ------------------------------------------------------------------

TEST(Table, FailuresInsideTheMultiColumnSortAreReported) {
  MessageCapture msgs;
  TPr_Table def(1, u"T", nullptr);
  auto* col = static_cast<TPr_Choose*>(def.HeaderRow().NewItem(10, u"Wahl", pkChoose));
  col->SetChooseObjectID(3);
  // Pads the sort indexes to the one column, without which the access by index on the next line
  // would have no element.
  def.UpdateColWidthMemory();
  def.ColSortIndexes()[0] = 1;
  TPr_Table_Short t(&def, nullptr);
  // Two rows are needed, since RowSortByTypDefinition returns true for fewer without comparing
  // anything.
  t.NewRow_WithDefaultValues();
  t.NewRow_WithDefaultValues();
  // The exception leaves the comparer in the middle of the sort. It has to end there as a reported
  // message and a false result, not reach the caller.
  const bool ok = t.RowSortByTypDefinition(
      [](int32_t, int32_t, int32_t, bool) -> int { throw std::runtime_error("Vergleich fehlgeschlagen"); });
  EXPECT_FALSE(ok);
  EXPECT_NE(msgs.Last().find("Vergleich fehlgeschlagen"), std::string::npos);
}

}  // namespace
}  // namespace behaviour_test
}  // namespace velta::store

namespace velta::store {
namespace behaviour_test {
namespace {

TEST(SaveList, CleanUpBeforeSending) {
  TUniversalSaveList save;
  TUniversalObject* typ = save.NewItem(1, 0, -5, u"neuer Typ");
  // The type id of this object is fine, but its parent is the one with the negative type, so it
  // goes along and is counted as a child.
  save.NewItem(2, 0, 3, u"Kind des neuen Typs")->SetParentID(1);
  save.NewItem(3, 0, 3, u"bleibt");
  int32_t children = 0;
  (void)typ;
  EXPECT_EQ(save.RemoveObjects_WithNegativeTypID(children), 1);
  EXPECT_EQ(children, 1);
  ASSERT_EQ(save.Count(), 1);
  TUniversalObject* o = save.At(0);
  // The two links fail for different reasons: the first has a negative id of its own, the second a
  // valid id but a negative construction. Each call must remove exactly its own.
  o->PreparePropertyList()->NewItem(-1, u"", pkGraphicLink);
  auto* g = static_cast<TPr_GraphicLink*>(o->Props()->NewItem(5, u"", pkGraphicLink));
  g->SetConstructionID(-8);
  EXPECT_EQ(save.RemoveGraphicLinks_WithNegativeLinkID(), 1);
  EXPECT_EQ(save.RemoveGraphicLinks_WithNegativeConstructionID(), 1);
  EXPECT_EQ(o->Props()->Count(), 0);
  // The parent has no final id yet, so the object cannot be sent and the list ends up empty.
  o->SetParentID(-4);
  EXPECT_TRUE(save.RemoveOneLevelObjects_WithNegativeParentID());
  EXPECT_EQ(save.Count(), 0);
}

TEST(SaveList, RemapsIntoPageListsAndPropertySources) {
  TUniversalSaveList save;
  // A record written by hand: object -2 became 517 and type -3 became 40. The calls below each use
  // one of the two pairs.
  save.SavedNewObjects.push_back({-2, 0, 517, 0, -3, 40, nullptr});
  TIntegerList2D pages(2);
  // Column 1 holds a type id, so it follows the type pair and becomes 40.
  pages.NewRow()->SetItem(1, -3);
  save.Update_SavedTypIDDefinitionForLastPropertyPages(&pages);
  EXPECT_EQ(pages.GetValue(0, 1), 40);
  TIntegerDoubleList parted;
  parted.NewItem({-2, 0.5});
  save.Update_SavedIDDefinitionForPartedPropertyPages(&parted);
  EXPECT_EQ(parted[0].IntValue, 517);
  TUniversalList list;
  TPropertyObject* p = list.NewItem(1, 0, 0, u"")->PreparePropertyList()->NewItem(1, u"p", pkText);
  // The source id names an object, so here the object pair applies and gives 517.
  p->SetPropSourceID(1, -2);
  EXPECT_TRUE(save.Update_SavedPropSourceIDDefinition(&list, 1));
  EXPECT_EQ(p->GetPropSourceID(1), 517);
}

// A short table with rows of the given ids, each row a text cell (id 1) and a double cell (id 2).
TPr_Table_Short* AddShortTable(TUniversalObject* o, int32_t id, std::initializer_list<int32_t> row_ids) {
  auto* t = static_cast<TPr_Table_Short*>(o->PreparePropertyListShort()->NewItem(nullptr, pkTable));
  t->SetID(id);
  for (int32_t rid : row_ids) {
    // No automatic id is wanted, because the tests compare rows by the ids given in the list.
    TRowPropertyList_Short* row = t->NewRow(false);
    row->SetRowID(rid);
    row->NewItem(nullptr, pkText)->SetID(1);
    row->NewItem(nullptr, pkDouble)->SetID(2);
  }
  return t;
}

TEST(SaveList, AnswersReachColumnDefinitionsRowsAndCells) {
  TUniversalList local;
  TUniversalObject* o = local.NewItem(3, 0, 5, u"Typ");
  auto* table = static_cast<TPr_Table*>(o->PreparePropertyList()->NewItem(-7, u"Tabelle", pkTable));
  table->HeaderRow().NewItem(-8, u"neu", pkText);
  table->HeaderRow().NewItem(9, u"alt", pkDouble);
  table->HeaderRow().NewItem(10, u"weg", pkDouble);
  TPr_Table_Short* values = AddShortTable(o, 20, {-4, 5});

  TUniversalSaveList save;
  // The three switches ask for records of new values, columns and rows, which are compared further
  // down.
  save.SaveNewValues = save.SaveNewTableCols = save.SaveNewTableRows = true;
  TUniversalSaveObject* so = save.CopySaveItem(o, true, false);
  ASSERT_NE(so, nullptr);
  // Ties the copied properties to the local ones, so that the answer can be carried through to the
  // originals.
  so->Props()->At(0)->SetSourceProperty(table);
  so->ShortProps()->At(0)->SetSourceProperty(values);

  // The server stores the table as 70 and its new column as 80, refuses column
  // 9, deletes column 10; the row -4 is stored through its first cell, row 5
  // loses its first cell and has a newer second cell on the server.
  TUniversalList answer;
  TUniversalObject* a = answer.NewItem(3, 0, 5, u"Typ");
  a->SetServerInfo(siPrivateChanged);
  auto* at = static_cast<TPr_Table*>(a->PreparePropertyList()->NewItem(70, u"Tabelle", pkTable));
  at->SetPropServerInfo(siPrivateNew);
  at->HeaderRow().NewItem(80, u"neu", pkText)->SetPropServerInfo(siPrivateNew);
  at->HeaderRow().NewItem(9, u"alt", pkDouble)->SetPropServerInfo(siError);
  at->HeaderRow().NewItem(10, u"weg", pkDouble)->SetPropServerInfo(siPrivateDeleted);
  TPr_Table_Short* av = AddShortTable(a, 20, {12, 5});
  av->SetPropServerInfo(siPrivateChanged);
  av->Row(0)->SetPropServerInfo(siPrivateChanged);
  av->Row(0)->At(0)->SetPropServerInfo(siPrivateNew);
  av->Row(1)->SetPropServerInfo(siPrivateChanged);
  av->Row(1)->At(0)->SetPropServerInfo(siPrivateDeleted);
  av->Row(1)->At(1)->SetPropServerInfo(siNewerObjectExists);

  std::vector<std::tuple<TPropertySource, TCustomPropertyObject*, TRowPropertyList_Short*, int32_t>> events;
  // One recorder serves both handlers. It notes the kind of source, the table, the row and the id,
  // so one comparison covers events of columns and cells.
  auto record = [&](TUniversalSaveList*, TCustomPropertyObject* before, const TCustomPropertyObject*,
                    TPropertySource src, TCustomPropertyObject* tab,
                    TRowPropertyList_Short* row) { events.emplace_back(src, tab, row, before->ID()); };
  save.OnPropErrorCheck = record;
  save.OnPropNewObjectExistsCheck = record;

  // The two conflicts are the refused column 9 and the newer cell in row 5. Deletions and new ids
  // are not conflicts.
  EXPECT_EQ(save.Update_SavedListFromServer(&answer, true, false, false), 2);
  EXPECT_EQ(table->ID(), 70);
  // Direct deletion is on, so column 10 is gone, while the refused column 9 stays.
  ASSERT_EQ(table->ColCount(), 2);
  EXPECT_EQ(table->HeaderRow().At(0)->ID(), 80);
  EXPECT_EQ(table->HeaderRow().At(1)->ID(), 9);
  ASSERT_EQ(save.SavedNewTableCols.size(), 1u);
  // The column record already names the table by its new id 70, so the table's id is settled
  // before its columns are recorded.
  EXPECT_EQ(save.SavedNewTableCols[0].TablePropID, 70);
  EXPECT_EQ(save.SavedNewTableCols[0].OldColID, -8);
  EXPECT_EQ(save.SavedNewTableCols[0].NewColID, 80);
  ASSERT_EQ(save.SavedNewProps.size(), 1u);
  EXPECT_EQ(save.SavedNewProps[0].OldPropID, -7);

  // The row with the negative id takes the server's id through its new first cell.
  EXPECT_EQ(values->Row(0)->RowID(), 12);
  ASSERT_EQ(save.SavedNewTableRows.size(), 1u);
  EXPECT_EQ(save.SavedNewTableRows[0].OldRowID, -4);
  EXPECT_EQ(save.SavedNewTableRows[0].NewRowID, 12);
  EXPECT_EQ(values->Row(0)->At(0)->PropServerInfo(), siNone);
  // Row 5 lost its deleted cell.
  ASSERT_EQ(values->Row(1)->Count(), 1);
  // Cell 1 was deleted, so cell 2 moved up to index 0.
  EXPECT_EQ(values->Row(1)->At(0)->ID(), 2);

  using E = decltype(events)::value_type;
  // A column event has no row, hence the nullptr; the cell event names the row it happened in.
  EXPECT_EQ(events,
            (std::vector<E>{{psTableProperty, table, nullptr, 9}, {psTableShortProperty, values, values->Row(1), 2}}));

  // Without direct deletion a deleted column stays, marked.
  TPropertyObject* kept = table->HeaderRow().NewItem(11, u"bleibt", pkText);
  so->Props()->At(0)->SetSourceProperty(table);
  at->HeaderRow().Clear();
  at->HeaderRow().NewItem(80, u"neu", pkText)->SetPropServerInfo(siPrivateChanged);
  at->HeaderRow().NewItem(9, u"alt", pkDouble)->SetPropServerInfo(siPrivateChanged);
  at->HeaderRow().NewItem(11, u"bleibt", pkText)->SetPropServerInfo(siPrivateDeleted);
  auto* sc = static_cast<TPr_Table*>(so->Props()->At(0));
  // The columns of the copy are rebuilt to agree with those of the answer in number and order: 80,
  // 9, 11.
  sc->HeaderRow().Clear();
  sc->HeaderRow().NewItem(80, u"neu", pkText);
  sc->HeaderRow().NewItem(9, u"alt", pkDouble);
  sc->HeaderRow().NewItem(11, u"bleibt", pkText);
  at->SetPropServerInfo(siPrivateChanged);
  EXPECT_EQ(save.Update_SavedListFromServer(&answer, false, false, false), 1);  // the newer cell again
  EXPECT_EQ(table->ColCount(), 3);
  // Still in the header, which is why three columns are counted, but marked as deleted on the
  // server.
  EXPECT_EQ(kept->PropServerInfo(), siDeletedSuccess);
}

TEST(SaveList, CleansChooseRowsAndSourceValuesAndRelinksTables) {
  TUniversalSaveList save;
  TUniversalObject* o = save.NewItem(1, 0, 5, u"");
  auto* named = static_cast<TPr_Choose*>(o->PreparePropertyList()->NewItem(1, u"Wahl", pkChoose));
  named->DefaultValueIDList().NewItem(-3);
  o->Props()->NewItem(2, u"gut", pkChoose);
  auto* table = static_cast<TPr_Table*>(o->Props()->NewItem(3, u"T", pkTable));
  static_cast<TPr_Choose*>(table->HeaderRow().NewItem(31, u"c", pkChoose))->DefaultValueIDList().NewItem(-1);
  table->HeaderRow().NewItem(32, u"d", pkChoose);
  auto* sc = static_cast<TPr_Choose_Short*>(o->PreparePropertyListShort()->NewItem(nullptr, pkChoose));
  sc->ValueIDList().NewItem(4);
  // One negative id among valid ones is enough for the property to be removed.
  sc->ValueIDList().NewItem(-5);
  auto* st = static_cast<TPr_Table_Short*>(o->ShortProps()->NewItem(nullptr, pkTable));
  static_cast<TPr_Choose_Short*>(st->NewRow(true)->NewItem(nullptr, pkChoose))->ValueIDList().NewItem(-6);
  static_cast<TPr_Choose_Short*>(st->NewRow(true)->NewItem(nullptr, pkChoose))->ValueIDList().NewItem(6);

  // The four are the named property 1, column 31, the short property with -5 and the row holding
  // -6. From a table only the affected column or row goes, and the table itself stays.
  EXPECT_EQ(save.RemoveProperties_WithNegativeChooseRows(), 4);
  ASSERT_EQ(o->Props()->Count(), 2);
  EXPECT_EQ(o->Props()->At(0)->ID(), 2);
  ASSERT_EQ(table->ColCount(), 1);
  EXPECT_EQ(table->HeaderRow().At(0)->ID(), 32);
  ASSERT_EQ(o->ShortProps()->Count(), 1);
  ASSERT_EQ(st->RowCount(), 1);
  // A second run finds nothing, so one pass has removed them all.
  EXPECT_EQ(save.RemoveProperties_WithNegativeChooseRows(), 0);

  // Source values naming unstored objects go; others and other definitions stay.
  TPropertyObject* p = o->Props()->At(0);
  p->SetPropSourceID(1, -9);
  p->SetPropSourceID(2, 9);
  // The same negative id as under source 1, but it must survive: the cleaning touches sources 1
  // and 2 only.
  p->SetPropSourceID(3, -9);
  TPropertyObject* col = table->HeaderRow().At(0);
  col->SetPropSourceID(2, -1);
  // Under sources 1 and 2 a negative id becomes 0, while the positive 9 is kept. The columns of a
  // table are cleaned in the same way.
  save.PreparePropSourceIDs();
  EXPECT_EQ(p->GetPropSourceID(1), 0);
  EXPECT_EQ(p->GetPropSourceID(2), 9);
  EXPECT_EQ(p->GetPropSourceID(3), -9);
  EXPECT_EQ(col->GetPropSourceID(2), 0);

  // A saved type with a named table re-links the short tables of its objects.
  TUniversalList types;
  TUniversalObject* typ = types.NewItem(5, 0, 5, u"Typ");
  auto* def = static_cast<TPr_Table*>(typ->PreparePropertyList()->NewItem(3, u"T", pkTable));
  def->HeaderRow().NewItem(41, u"a", pkDouble);
  def->HeaderRow().NewItem(42, u"b", pkText);
  TUniversalSaveList type_save;
  type_save.CopySaveItem(typ, false, false);
  TUniversalList objects;
  TUniversalObject* obj = objects.NewItem(8, 0, 5, u"");
  TUniversalObject* other = objects.NewItem(9, 0, 6, u"");
  TPr_Table_Short* values = AddShortTable(obj, 3, {1});
  // The cells stand in the reverse order of the columns, text 42 before double 41. Linking has to
  // reorder them to 41, 42 and not just set the source.
  values->Row(0)->At(0)->SetID(42);
  values->Row(0)->At(1)->SetID(41);
  TPr_Table_Short* untouched = AddShortTable(other, 3, {1});
  // Goes by the type of the objects: the one of type 5 is linked to the saved definition, the one
  // of type 6 stays unlinked although its table has the same id.
  type_save.TableReferenzUpdate_AfterTypSave(&objects);
  EXPECT_EQ(values->SourceProperty(), def);
  ASSERT_EQ(values->Row(0)->Count(), 2);
  EXPECT_EQ(values->Row(0)->At(0)->ID(), 41);
  EXPECT_EQ(values->Row(0)->At(0)->SourceProperty(), def->HeaderRow().At(0));
  EXPECT_EQ(untouched->SourceProperty(), nullptr);
}

}  // namespace
}  // namespace behaviour_test
}  // namespace velta::store
