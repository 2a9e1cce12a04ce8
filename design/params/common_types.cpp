/*
 * Reads and writes verification results as short properties of a node, and finds or creates the
 * child nodes that hold them. A getter on a writable view goes through NamedChild and
 * GetChildObject, so merely asking for a verification can add a node or rename one. The const
 * getters go through FindChildObject and hand back an unbound view when nothing is found. The
 * template bodies live here, so other translation units link against the explicit instantiations
 * below.
 */
#include "design/params/common_types.h"

#include "design/params/param_list_store.h"

namespace velta::design::CommonTypes {

using namespace detail;

template <typename Node>
double TNachweisOf<Node>::GetDouble(int32_t id) const {
  // FNode belongs to a base class that depends on Node, so it is found only through this->.
  return ReadDouble(this->FNode, id);
}
template <typename Node>
void TNachweisOf<Node>::SetDouble(int32_t id, double v) requires(!std::is_const_v<Node>) {
  WriteDouble(this->FNode, id, v);
}
template <typename Node>
bool TNachweisOf<Node>::GetBoolean(int32_t id) const {
  return ReadBoolean(this->FNode, id);
}
template <typename Node>
void TNachweisOf<Node>::SetBoolean(int32_t id, bool v) requires(!std::is_const_v<Node>) {
  WriteBoolean(this->FNode, id, v);
}

template <typename Node>
TUniversalObject* TBelastungOf<Node>::GetChildObject(int32_t typ) requires(!std::is_const_v<Node>) {
  if (this->FNode == nullptr) return nullptr;
  TUniversalList* children = this->FNode->PrepareChildList();
  // Searching first makes repeated calls return the same child instead of appending a second one.
  if (TUniversalObject* found = children->SearchObjectByTypID(typ, true)) return found;
  // A new verification object takes the next free (negative) id of the tree.
  return children->NewItem(nullptr, typ, std::u16string());
}

template <typename Node>
const TUniversalObject* TBelastungOf<Node>::FindChildObject(int32_t typ) const {
  const TUniversalObject* node = this->FNode;
  if (node == nullptr || node->ChildList() == nullptr) return nullptr;
  return node->ChildList()->SearchObjectByTypID(typ, true);
}

// Names a found child as well as a new one, because GetChildObject creates its children without a
// name.
template <typename Node>
TUniversalObject* TBelastungOf<Node>::NamedChild(int32_t typ, const char16_t* name) requires(!std::is_const_v<Node>) {
  TUniversalObject* child = GetChildObject(typ);
  if (child != nullptr) child->SetName(name);
  return child;
}

// The const getter is instantiated for the reader class right here; the writable getter is covered
// by the whole-class instantiations further down.
#define VELTA_NW_GETTER(Owner, Getter, View, typ, name)             \
  template <typename Node>                                          \
  View Owner##Of<Node>::Getter() requires(!std::is_const_v<Node>) { \
    return View(this->NamedChild(typ, name));                       \
  }                                                                 \
  template <typename Node>                                          \
  View##Lesen Owner##Of<Node>::Getter() const {                     \
    return View##Lesen(this->FindChildObject(typ));                 \
  }                                                                 \
  template View##Lesen Owner##Of<const TUniversalObject>::Getter() const;

// Type ids repeat between the two parents: 1001 is TStahlversagen under TZuglast but
// TStahlversagenMitHebelarm under TQuerlast, so the owner decides which view fits a child.
VELTA_NW_GETTER(TZuglast, GetStahlversagen, TStahlversagen, TypID_Stahlversagen, u"Stahlversagen")
VELTA_NW_GETTER(TZuglast, GetHerausziehen, THerausziehen, TypID_Herausziehen, u"Herausziehen")
VELTA_NW_GETTER(TZuglast, GetBetonausbruch, TBetonausbruch, TypID_Betonausbruch, u"Betonausbruch")
VELTA_NW_GETTER(TZuglast, GetSpalten, TSpalten, TypID_Spalten, u"Spalten")
VELTA_NW_GETTER(TZuglast, GetHerausziehenUndBetonausbruch, THerausziehenUndBetonausbruch,
                TypID_HerausziehenUndBetonausbruch, u"HerausziehenUndBetonausbruch")
VELTA_NW_GETTER(TQuerlast, GetStahlversageMitHebelarm, TStahlversagenMitHebelarm, TypID_StahlversagenMitHebelarm,
                u"StahlversagenMitHebelarm")
VELTA_NW_GETTER(TQuerlast, GetStahlversageOhneHebelarm, TStahlversagenOhneHebelarm, TypID_StahlversagenOhneHebelarm,
                u"StahlversagenOhneHebelarm")
VELTA_NW_GETTER(TQuerlast, GetBetonkantenbruch, TBetonkantenbruch, TypID_Betonkantenbruch, u"Betonkantenbruch")
VELTA_NW_GETTER(TQuerlast, GetPryoutD, TPryoutD, TypID_PryoutD, u"Pryout Einzeldübel")
VELTA_NW_GETTER(TQuerlast, GetPryoutG, TPryoutG, TypID_PryoutG, u"Pryout Dübelgruppe")

#undef VELTA_NW_GETTER

// The writable views whole; of the readers the members they have (each
// named: some compilers instantiate a whole class's members without looking
// at their constraints).
template class TNachweisOf<TUniversalObject>;
template class TBelastungOf<TUniversalObject>;
// Has to stay below the getter definitions: an explicit class instantiation covers the members
// defined up to that point, and a later one would be missing at link time.
template class TZuglastOf<TUniversalObject>;
template class TQuerlastOf<TUniversalObject>;
template double TNachweisOf<const TUniversalObject>::GetDouble(int32_t) const;
template bool TNachweisOf<const TUniversalObject>::GetBoolean(int32_t) const;
template const TUniversalObject* TBelastungOf<const TUniversalObject>::FindChildObject(int32_t) const;

}  // namespace velta::design::CommonTypes
