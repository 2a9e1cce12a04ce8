// Const holds through the object store: from a const design snapshot, or a
// const object, list or property of the store, no route gives out a writable
// object, list or property. Each route (VELTA_ROUTE 1 to 10) must fail to
// compile; route 0 takes the same routes from writable ones and compiles, so
// that the probe itself is sound.
#include <type_traits>

#include "design/model/design_snapshot.h"
#include "design/model/eingabe.h"
#include "objectstore/structured.h"
#include "objectstore/universal_object.h"

namespace {

using namespace velta;

// A property seen as one of its kinds, as const as it was.
template <typename Kind, typename P>
auto* As(P* p) {
  return static_cast<std::conditional_t<std::is_const_v<P>, const Kind, Kind>*>(p);
}

[[maybe_unused]] int Probe(const design::DesignSnapshot& snapshot, store::TUniversalObject* writable_node,
                           store::TUniversalList* writable_list) {
#if VELTA_ROUTE == 0
  store::TUniversalObject* n = writable_node;
  store::TUniversalList* l = writable_list;
  (void)snapshot;
#else
  const store::TUniversalObject* n = snapshot.Eingabe().UniObject();
  const store::TUniversalList* l = writable_list;
  (void)writable_node;
#endif
  (void)n;
  (void)l;
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 1
  {  // the object of a short property, as a record view: member thickness 123
    design::TEingabe w(n->SearchShortPropertyByID(105)->ParentObject());
    w.Seth(123);
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 2
  {  // the items of the short property list
    store::TPropertyObject_Short* w = n->ShortProps()->At(0);
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 3
  {  // the items of an object list
    store::TUniversalObject* w = l->At(0);
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 4
  {  // the named properties
    store::TPropertyObject* w = n->Props()->SearchPropertyByName(u"Name");
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 5
  {  // the parent of a list item
    store::TUniversalObject* w = n->GetParentObject();
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 6
  {  // the list that holds the object
    store::TUniversalList* w = n->ParentList();
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 7
  {  // the rows of a table value
    store::TRowPropertyList_Short* w = As<store::TPr_Table_Short>(n->SearchShortPropertyByID(1))->Row(0);
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 8
  {  // the object list of a multi-list value
    store::TUniversalList* w = As<store::TPr_MultiList_Short>(n->SearchShortPropertyByID(2))->Value_UniList();
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0 || VELTA_ROUTE == 9
  {  // the short-property API by id
    double v = 0;
    store::TPr_Double_Short* w = store::GetShortProp_Double(n, 105, v);
    (void)w;
  }
#endif
#if VELTA_ROUTE == 0
  {  // the input record of a writable project list has setters
    design::TProjektListe projekt;
    projekt.Eingabe().Seth(123);
  }
#elif VELTA_ROUTE == 10
  {  // the input record of the snapshot has none
    snapshot.Eingabe().Seth(123);
  }
#endif
  return 0;
}

}  // namespace
