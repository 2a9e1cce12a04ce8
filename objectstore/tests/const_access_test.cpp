// Const holds through the store: a const object, list or property gives out
// only const objects, lists and properties, so that nothing reachable from a
// const tree can change it; the same calls on writable ones give writable
// ones. The types are checked when this file compiles; the test shows that
// both give the same items.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "objectstore/const_link.h"
#include "objectstore/save_list.h"
#include "objectstore/structured.h"
#include "objectstore/universal_list.h"

namespace velta::store {
namespace const_access_test {

// Whether what a call answers (a pointer or a reference) lets its target be changed.
template <typename T>
constexpr bool kWritable = !std::is_const_v<std::remove_pointer_t<std::remove_reference_t<T>>>;

// The call on a const C answers a const item; on a writable C a writable one.
#define VELTA_CONST_ROUTE(C, call)                                           \
  static_assert(!kWritable<decltype(std::declval<const C&>().call)>, #call); \
  static_assert(kWritable<decltype(std::declval<C&>().call)>, #call)
// The call answers a const item on any C: what a value or a copy was made
// from, which a copy carries along whether its original was held const or not.
#define VELTA_CONST_ALWAYS(C, call)                                          \
  static_assert(!kWritable<decltype(std::declval<const C&>().call)>, #call); \
  static_assert(!kWritable<decltype(std::declval<C&>().call)>, #call)

using Compare = TUOCompareProc;
const TIntegerList kIds;

// The object.
VELTA_CONST_ROUTE(TUniversalObject, ParentList());
VELTA_CONST_ROUTE(TUniversalObject, ChildList());
VELTA_CONST_ROUTE(TUniversalObject, Props());
VELTA_CONST_ROUTE(TUniversalObject, ShortProps());
VELTA_CONST_ROUTE(TUniversalObject, Refs());
VELTA_CONST_ROUTE(TUniversalObject, SearchPropertyByName(u""));
VELTA_CONST_ROUTE(TUniversalObject, SearchPropertyByID(0));
VELTA_CONST_ROUTE(TUniversalObject, SearchShortPropertyByID(0));
VELTA_CONST_ROUTE(TUniversalObject, SearchFirstCADConstruction());
VELTA_CONST_ROUTE(TUniversalObject, SearchConstruction(0, 0));
VELTA_CONST_ROUTE(TUniversalObject, SearchShortConstruction(0, 0));
VELTA_CONST_ROUTE(TUniversalObject, SearchConstructionByList(kIds, 0));
VELTA_CONST_ROUTE(TUniversalObject, GetError(0, 0));
VELTA_CONST_ROUTE(TUniversalObject, GetPrevObject_WithGraphicLink());
VELTA_CONST_ROUTE(TUniversalObject, GetFirstChild());
VELTA_CONST_ROUTE(TUniversalObject, GetLastChild());
VELTA_CONST_ROUTE(TUniversalObject, GetNextSibling());
VELTA_CONST_ROUTE(TUniversalObject, GetPrevSibling());
VELTA_CONST_ROUTE(TUniversalObject, GetFirstSibling());
VELTA_CONST_ROUTE(TUniversalObject, GetLastSibling());
VELTA_CONST_ROUTE(TUniversalObject, GetNextSiblingEx());
VELTA_CONST_ROUTE(TUniversalObject, GetNext());
VELTA_CONST_ROUTE(TUniversalObject, GetPrev());
VELTA_CONST_ROUTE(TUniversalObject, GetNext(stAll));
VELTA_CONST_ROUTE(TUniversalObject, GetPrev(stAll));
VELTA_CONST_ROUTE(TUniversalObject, GetNextSibling(stAll));
VELTA_CONST_ROUTE(TUniversalObject, GetPrevSibling(stAll));
VELTA_CONST_ROUTE(TUniversalObject, GetNext(Compare(), nullptr));
VELTA_CONST_ROUTE(TUniversalObject, GetPrev(Compare(), nullptr));
VELTA_CONST_ROUTE(TUniversalObject, GetParentObject());
VELTA_CONST_ROUTE(TUniversalSaveObject, SourceObject());

// The short-property API by id.
template <typename Node>
using Found = decltype(FindShortProp(std::declval<Node*>(), 0));
template <typename Node, typename Value>
using Read = decltype(GetShortProp_Double(std::declval<Node*>(), 0, std::declval<Value&>()));
static_assert(!kWritable<Found<const TUniversalObject>> && kWritable<Found<TUniversalObject>>);
static_assert(!kWritable<Read<const TUniversalObject, double>> && kWritable<Read<TUniversalObject, double>>);
static_assert(!kWritable<decltype(GetShortProp_Text(std::declval<const TUniversalObject*>(), 0,
                                                    std::declval<std::u16string&>()))>);
static_assert(
    !kWritable<decltype(GetShortProp_Boolean(std::declval<const TUniversalObject*>(), 0, std::declval<bool&>()))>);

// The object list.
VELTA_CONST_ROUTE(TUniversalList, ParentObject());
VELTA_CONST_ROUTE(TUniversalList, GetItem(0));
VELTA_CONST_ROUTE(TUniversalList, At(0));
VELTA_CONST_ROUTE(TUniversalList, operator[](0));
VELTA_CONST_ROUTE(TUniversalList, LastItem());
VELTA_CONST_ROUTE(TUniversalList, TopList());
VELTA_CONST_ROUTE(TUniversalList, TopItem());
VELTA_CONST_ROUTE(TUniversalList, SearchObject(0, 0, 0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectByID(0, 0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectByParentID(0, 0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectByParent(0, 0, 0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectByTypID(0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectBySecurityValue(0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectBySortOrder(0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectByZuordnungNr(0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectByImageIndex(0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectBySelectedIndex(0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectByData(nullptr));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectByName(u""));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectByNameAndParentID(u"", 0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectByNameAndSelectedIndex(u"", 0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectIf(nullptr, false));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectByConstruction(0, 0));
VELTA_CONST_ROUTE(TUniversalList, SearchObjectByRef(nullptr));
VELTA_CONST_ROUTE(TUniversalList, SearchPropertyByName(u""));
VELTA_CONST_ROUTE(TUniversalList, SearchPropertyByID(0, 0));
VELTA_CONST_ROUTE(TUniversalList, SearchShortPropertyByID(0, 0, false, false));
// The parent objects of an object come out as const as the object.
template <typename List, typename Object, typename Parents>
concept GivesParents = requires(List& l, Object* o, Parents& parents) {
  l.GetParentOfParent_ObjectList(o, parents, true);
};
static_assert(GivesParents<const TUniversalList, const TUniversalObject, std::vector<const TUniversalObject*>>);
static_assert(!GivesParents<const TUniversalList, const TUniversalObject, std::vector<TUniversalObject*>>);
static_assert(!GivesParents<TUniversalList, const TUniversalObject, std::vector<TUniversalObject*>>);
static_assert(GivesParents<TUniversalList, TUniversalObject, std::vector<TUniversalObject*>>);

// The short property list and its items.
VELTA_CONST_ROUTE(TPropertyList_Short, ParentObject());
VELTA_CONST_ALWAYS(TPropertyList_Short, SourcePropertyList());
VELTA_CONST_ROUTE(TPropertyList_Short, GetItem(0));
VELTA_CONST_ROUTE(TPropertyList_Short, At(0));
VELTA_CONST_ROUTE(TPropertyList_Short, SearchProperty(0));
VELTA_CONST_ROUTE(TPropertyList_Short, SearchConstruction(0, 0));
VELTA_CONST_ROUTE(TPropertyList_Short, SearchConstructionByList(kIds, 0));
VELTA_CONST_ROUTE(TPropertyList_Short, GetFirstGraphicLink(0));
VELTA_CONST_ROUTE(TCustomPropertyObject, ParentObject());
VELTA_CONST_ALWAYS(TCustomPropertyObject, SourceProperty());
VELTA_CONST_ROUTE(TPropertyObject_Short, ParentObject());
template <typename List, typename Links>
concept SortsGraphicLinksInto = requires(List& l, Links* links) {
  l.GetSortedCADConstructionList(links);
};
static_assert(SortsGraphicLinksInto<const TPropertyList_Short, std::vector<const TPr_GraphicLink_Short*>>);
static_assert(!SortsGraphicLinksInto<const TPropertyList_Short, std::vector<TPr_GraphicLink_Short*>>);
static_assert(SortsGraphicLinksInto<TPropertyList_Short, std::vector<TPr_GraphicLink_Short*>>);

// The named property list.
VELTA_CONST_ROUTE(TPropertyList, ParentObject());
VELTA_CONST_ROUTE(TPropertyList, GetItem(0));
VELTA_CONST_ROUTE(TPropertyList, At(0));
VELTA_CONST_ROUTE(TPropertyList, SearchProperty(0));
VELTA_CONST_ROUTE(TPropertyList, SearchPropertyByName(u""));
VELTA_CONST_ROUTE(TPropertyList, GetError(0, 0));
VELTA_CONST_ROUTE(TPropertyList, GetFirstError());
VELTA_CONST_ROUTE(TPropertyList, FindFirstCADConstruction());
VELTA_CONST_ROUTE(TPropertyList, FindFirstUnAssignedCADConstruction(nullptr));
VELTA_CONST_ROUTE(TPropertyList, SearchConstruction(0, 0));
VELTA_CONST_ROUTE(TPropertyList, SearchConstructionByList(kIds, 0));
VELTA_CONST_ROUTE(TPropertyList, SearchPropertyByChooseID(0));
VELTA_CONST_ROUTE(TPr_Table, HeaderRow());
// The column property of a table comes out as const as the list.
template <typename List, typename Column>
concept FindsTableAndColumn = requires(List& l, Column*& column) {
  l.SearchPropertyTableByChooseID(0, column);
};
static_assert(FindsTableAndColumn<const TPropertyList, const TPropertyObject>);
static_assert(!FindsTableAndColumn<const TPropertyList, TPropertyObject>);
static_assert(FindsTableAndColumn<TPropertyList, TPropertyObject>);

// The kinds that hold further items.
VELTA_CONST_ALWAYS(TPr_Choose_Short, SourceValueRef());
VELTA_CONST_ALWAYS(TPr_Choose, ChooseObjectRef());
VELTA_CONST_ROUTE(TPr_MultiList_Short, Value_UniList());
VELTA_CONST_ROUTE(TPr_MultiList_Short, Value_IntegerList());
VELTA_CONST_ROUTE(TPr_MultiList_Short, Value_IntegerList2D());
VELTA_CONST_ROUTE(TPr_MultiList_Short, Value_DoubleList());
VELTA_CONST_ROUTE(TPr_MultiList_Short, Value_DoubleList2D());
VELTA_CONST_ROUTE(TPr_MultiList_Short, Value_IntegerDoubleList());
VELTA_CONST_ROUTE(TPr_MultiList, Value_UniList());
VELTA_CONST_ROUTE(TPr_Table_Short, GetRow(0));
VELTA_CONST_ROUTE(TPr_Table_Short, Row(0));
VELTA_CONST_ROUTE(TPr_Table_Short, SearchRowByRowID(0));
VELTA_CONST_ROUTE(TRowPropertyList_Short, OwnerTableShort());
VELTA_CONST_ROUTE(TRowPropertyList_Short, ParentObject());
VELTA_CONST_ROUTE(TIntegerList2D, GetRow(0));
VELTA_CONST_ROUTE(TDoubleList2D, GetRow(0));

// The records of a save list name the local items const when the list is.
VELTA_CONST_ROUTE(RcSavedNewObjectMemory, Referenz.get());
VELTA_CONST_ROUTE(RcSavedNewPropMemory, PropReferenz.get());
VELTA_CONST_ROUTE(RcSavedNewTableRowMemory, RowReferenz.get());
VELTA_CONST_ROUTE(RcSavedNewTableColMemory, ColReferenz.get());
VELTA_CONST_ROUTE(RcDeletedObjectMemory, Referenz.get());

// The holders of the store's parts and back-links: const holds through them,
// and a holder held const neither converts to a writable pointer nor gives
// its part away.
VELTA_CONST_ROUTE(ConstLink<TUniversalObject>, get());
VELTA_CONST_ROUTE(ConstLink<TUniversalObject>, operator->());
VELTA_CONST_ROUTE(ConstOwner<TUniversalList>, get());
VELTA_CONST_ROUTE(ConstOwner<TUniversalList>, operator->());
VELTA_CONST_ROUTE(ConstOwner<TUniversalList>, operator*());
static_assert(!std::is_convertible_v<const ConstLink<TUniversalObject>&, TUniversalObject*>);
static_assert(std::is_convertible_v<ConstLink<TUniversalObject>&, TUniversalObject*>);
static_assert(!std::is_convertible_v<const ConstOwner<TUniversalList>&&, std::unique_ptr<TUniversalList>>);
static_assert(std::is_convertible_v<ConstOwner<TUniversalList>&&, std::unique_ptr<TUniversalList>>);

// A back-link, a record that holds one and an array of such records are
// copied, moved and assigned only from a writable source: a copy of one held
// const would name its target writable.
template <typename H>
concept CopiedFromWritableOnly =
    std::is_constructible_v<H, H&> && std::is_constructible_v<H, H&&> && std::is_assignable_v<H&, H&> &&
    std::is_assignable_v<H&, H&&> && !std::is_constructible_v<H, const H&> &&
    !std::is_constructible_v<H, const H&&> && !std::is_assignable_v<H&, const H&> &&
    !std::is_assignable_v<H&, const H&&>;
template <typename R>
concept RecordCopiedFromWritableOnly = CopiedFromWritableOnly<R> && CopiedFromWritableOnly<LinkRecords<R>>;
static_assert(CopiedFromWritableOnly<ConstLink<TUniversalObject>>);
static_assert(CopiedFromWritableOnly<ConstLink<TCustomPropertyObject>>);
static_assert(RecordCopiedFromWritableOnly<RcSavedNewObjectMemory>);
static_assert(RecordCopiedFromWritableOnly<RcSavedNewPropMemory>);
static_assert(RecordCopiedFromWritableOnly<RcSavedNewTableRowMemory>);
static_assert(RecordCopiedFromWritableOnly<RcSavedNewTableColMemory>);
static_assert(RecordCopiedFromWritableOnly<RcDeletedObjectMemory>);
static_assert(RecordCopiedFromWritableOnly<RcDeletedPropMemory>);
static_assert(RecordCopiedFromWritableOnly<RcDeletedTableRowMemory>);

#undef VELTA_CONST_ROUTE
#undef VELTA_CONST_ALWAYS

// A copy names its original's object or list only when it is made from a
// property or an object held writable.
template <typename P>
concept CopiesWithItsObject = requires(P& p) {
  p.DuplicateProperty(true);
};
template <typename P>
concept CopiesIntoWithItsObject = requires(P& p, TPropertyList_Short& shorts) {
  p.DuplicateProperty(shorts, true);
};
template <typename P>
concept CopiesIntoNamedWithItsObject = requires(P& p, TPropertyList& named) {
  p.DuplicateProperty(named, true);
};
template <typename O>
concept CopiesWithItsList = requires(O& o) {
  o.DuplicateObject(true, false, false);
};
static_assert(CopiesWithItsObject<TPropertyObject_Short> && !CopiesWithItsObject<const TPropertyObject_Short>);
static_assert(CopiesIntoWithItsObject<TPropertyObject_Short> && !CopiesIntoWithItsObject<const TPropertyObject_Short>);
static_assert(CopiesWithItsObject<TPropertyObject> && !CopiesWithItsObject<const TPropertyObject>);
static_assert(CopiesIntoNamedWithItsObject<TPropertyObject> && !CopiesIntoNamedWithItsObject<const TPropertyObject>);
static_assert(CopiesWithItsList<TUniversalObject> && !CopiesWithItsList<const TUniversalObject>);

// A const tree and its writable self lead to the same items.
TEST(ConstAccess, ConstAndWritableRoutesReachTheSameItems) {
  TUniversalList list;
  TUniversalObject* parent = list.NewItem(1, 0, 10, u"Eltern");
  TUniversalObject* child = parent->PrepareChildList()->NewItem(2, 0, 11, u"Kind");
  SetShortProp_Double(child, 200, 105);
  auto* table = static_cast<TPr_Table_Short*>(child->PreparePropertyListShort()->NewItem(nullptr, pkTable));
  table->SetID(7);
  TRowPropertyList_Short* row = table->NewRow(true);

  const TUniversalList& seen = list;
  const TUniversalObject* c = seen.At(0)->ChildList()->At(0);
  EXPECT_EQ(c, child);
  EXPECT_EQ(c->SearchShortPropertyByID(105)->ParentObject(), child);
  EXPECT_EQ(c->GetParentObject(), parent);
  EXPECT_EQ(c->ParentList()->ParentObject(), parent);
  EXPECT_EQ(seen.SearchObjectByID(2, 0), child);
  const auto* t = static_cast<const TPr_Table_Short*>(c->SearchShortPropertyByID(7));
  EXPECT_EQ(t->Row(0), row);
  EXPECT_EQ(t->Row(0)->OwnerTableShort(), table);
  double v = 0;
  EXPECT_EQ(GetShortProp_Double(c, 105, v), child->SearchShortPropertyByID(105));
  EXPECT_EQ(v, 200);
  std::vector<const TUniversalObject*> parents;
  EXPECT_TRUE(seen.GetParentOfParent_ObjectList(c, parents, true));
  EXPECT_EQ(parents, std::vector<const TUniversalObject*>{parent});
}

namespace {
// A type object with a length definition and a choice definition whose
// choice object is the type object itself; a value object with a length value
// linked to its definition.
std::unique_ptr<TUniversalList> TreeWithDefinitions() {
  auto list = std::make_unique<TUniversalList>();
  TUniversalObject* typ = list->NewItem(1, 0, 10, u"Typ");
  TPropertyList* defs = typ->PreparePropertyList();
  TPropertyObject* laenge = defs->NewItem(5, u"Länge", pkDouble);
  auto* wahl = static_cast<TPr_Choose*>(defs->NewItem(6, u"Wahl", pkChoose));
  wahl->SetChooseObjectID(1);
  wahl->UpdateObjectRef(list.get());
  SetShortProp_Double(list->NewItem(2, 0, 10, u"Objekt"), 2.5, 5)->SetSourceProperty(laenge);
  return list;
}
}  // namespace

// Copies made from a const tree: equal to their originals, naming what the
// originals were made from (const), and no object or list of the tree; the
// tree stays as it was.
TEST(ConstAccess, CopiesOfAConstTreeNameTheirOriginalsConst) {
  const std::unique_ptr<TUniversalList> tree = TreeWithDefinitions();
  const std::vector<uint8_t> before = tree->SaveTo_OleVariant(false, u"", 0);
  const TUniversalList& seen = *tree;
  const TUniversalObject* typ = seen.At(0);
  const TUniversalObject* objekt = seen.At(1);
  const TPropertyObject_Short* wert = objekt->ShortProps()->At(0);
  const TPropertyObject* laenge = typ->Props()->At(0);

  const std::unique_ptr<TPropertyObject_Short> wert_kopie = wert->DuplicateProperty();
  EXPECT_EQ(wert_kopie->ParentObject(), nullptr);
  EXPECT_EQ(wert_kopie->SourceProperty(), laenge);
  EXPECT_EQ(wert_kopie->CompareValue(wert), 0);
  TPropertyList_Short shorts(nullptr);
  ASSERT_NE(wert->DuplicateProperty(shorts), nullptr);
  EXPECT_EQ(shorts.At(0)->ParentObject(), nullptr);
  EXPECT_EQ(laenge->DuplicateProperty()->ParentObject(), nullptr);
  EXPECT_EQ(laenge->DuplicateProperty()->Name(), u"Länge");
  const std::unique_ptr<TUniversalObject> objekt_kopie = objekt->DuplicateObject(true, false);
  EXPECT_EQ(objekt_kopie->ParentList(), nullptr);
  EXPECT_EQ(objekt_kopie->Name(), u"Objekt");
  ASSERT_NE(objekt_kopie->ShortProps(), nullptr);
  EXPECT_EQ(objekt_kopie->ShortProps()->At(0)->SourceProperty(), laenge);

  TPropertyList_Short changed_values;
  objekt->ShortProps()->GetListWithChanges(changed_values, stAllChanging);
  ASSERT_EQ(changed_values.Count(), 1);
  EXPECT_EQ(changed_values.At(0)->SourceProperty(), wert);
  TPropertyList changed_defs;
  typ->Props()->GetListWithChanges(changed_defs, stAllChanging);
  ASSERT_EQ(changed_defs.Count(), 2);
  EXPECT_EQ(changed_defs.At(0)->SourceProperty(), laenge);
  TPr_Choose wahl_kopie(0, u"", nullptr);
  wahl_kopie.Assign(*typ->Props()->At(1));
  EXPECT_EQ(wahl_kopie.ChooseObjectRef(), typ);
  EXPECT_TRUE(tree->SaveTo_OleVariant(false, u"", 0) == before);

  // Held writable, the same copies name the object and the list; the list
  // that holds an original gives it out writable.
  TUniversalObject* w = tree->At(1);
  EXPECT_EQ(w->ShortProps()->At(0)->DuplicateProperty(true)->ParentObject(), w);
  EXPECT_EQ(w->DuplicateObject(true, false, false)->ParentList(), tree.get());
  EXPECT_EQ(w->ShortProps()->Writable(changed_values.At(0)->SourceProperty()), w->ShortProps()->At(0));
  EXPECT_EQ(tree->At(0)->Props()->Writable(changed_defs.At(1)->SourceProperty()), tree->At(0)->Props()->At(1));
  EXPECT_EQ(w->ShortProps()->Writable(laenge), nullptr);
  EXPECT_EQ(w->ShortProps()->Writable(nullptr), nullptr);
}

}  // namespace const_access_test
}  // namespace velta::store
