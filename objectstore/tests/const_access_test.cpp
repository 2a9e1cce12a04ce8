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
VELTA_CONST_ROUTE(TPropertyList_Short, SourcePropertyList());
VELTA_CONST_ROUTE(TPropertyList_Short, GetItem(0));
VELTA_CONST_ROUTE(TPropertyList_Short, At(0));
VELTA_CONST_ROUTE(TPropertyList_Short, SearchProperty(0));
VELTA_CONST_ROUTE(TPropertyList_Short, SearchConstruction(0, 0));
VELTA_CONST_ROUTE(TPropertyList_Short, SearchConstructionByList(kIds, 0));
VELTA_CONST_ROUTE(TPropertyList_Short, GetFirstGraphicLink(0));
VELTA_CONST_ROUTE(TCustomPropertyObject, ParentObject());
VELTA_CONST_ROUTE(TCustomPropertyObject, SourceProperty());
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
VELTA_CONST_ROUTE(TPr_Choose_Short, SourceValueRef());
VELTA_CONST_ROUTE(TPr_Choose, ChooseObjectRef());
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

#undef VELTA_CONST_ROUTE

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
  list->NewItem(2, 0, 10, u"Objekt")->PreparePropertyListShort()->NewItem(laenge, pkDouble);
  return list;
}

// Copies that const functions make from a const tree lead back into it only
// as readable as the tree is: whatever is done with a copy, the tree stays.
TEST(ConstAccess, CopiesOfAConstTreeLeadBackToNothingWritable) {
  struct Route {
    const char* name;
    std::function<void(const TUniversalList&)> change;
  };
  const Route routes[] = {
      {"the object of a copy of a value",
       [](const TUniversalList& seen) {
         seen.At(1)->ShortProps()->At(0)->DuplicateProperty(true)->ParentObject()->SetName(u"x");
       }},
      {"the object of a copy of a definition",
       [](const TUniversalList& seen) {
         seen.At(0)->Props()->At(0)->DuplicateProperty(true)->ParentObject()->SetName(u"x");
       }},
      {"the list of a copy of an object",
       [](const TUniversalList& seen) {
         seen.At(1)->DuplicateObject(true, false, false)->ParentList()->At(0)->SetName(u"x");
       }},
      {"the definition of a copy of a value",
       [](const TUniversalList& seen) {
         TPropertyList_Short mine;
         static_cast<TPropertyObject*>(mine.CopyItem(seen.At(1)->ShortProps()->At(0))->SourceProperty())->SetName(u"x");
       }},
      {"the value a copy of a changed value was made from",
       [](const TUniversalList& seen) {
         TPropertyList_Short mine;
         seen.At(1)->ShortProps()->GetListWithChanges(mine, stAllChanging);
         static_cast<TPr_Double_Short*>(mine.At(0)->SourceProperty())->SetValue(123);
       }},
      {"the definition a copy of a changed definition was made from",
       [](const TUniversalList& seen) {
         TPropertyList mine;
         seen.At(0)->Props()->GetListWithChanges(mine, stAllChanging);
         static_cast<TPropertyObject*>(mine.At(0)->SourceProperty())->SetName(u"x");
       }},
      {"the choice object of a copy of a choice definition",
       [](const TUniversalList& seen) {
         TPr_Choose copy(0, u"", nullptr);
         copy.Assign(*seen.At(0)->Props()->At(1));
         copy.ChooseObjectRef()->SetName(u"x");
       }},
  };
  for (const Route& r : routes) {
    const std::unique_ptr<TUniversalList> tree = TreeWithDefinitions();
    ASSERT_EQ(static_cast<const TPr_Choose*>(tree->At(0)->Props()->At(1))->ChooseObjectRef(), tree->At(0));
    const std::vector<uint8_t> before = tree->SaveTo_OleVariant(false, u"", 0);
    r.change(*tree);
    EXPECT_TRUE(tree->SaveTo_OleVariant(false, u"", 0) == before) << r.name << " changed the tree";
  }
}

}  // namespace const_access_test
}  // namespace velta::store
