#include "design/params/common_types.h"

#include "design/params/param_list_store.h"

namespace velta::design::CommonTypes {

using namespace detail;

double TNachweis::GetDouble(int32_t id) const { return ReadDouble(FNode, id); }
void TNachweis::SetDouble(int32_t id, double v) { WriteDouble(FNode, id, v); }
bool TNachweis::GetBoolean(int32_t id) const { return ReadBoolean(FNode, id); }
void TNachweis::SetBoolean(int32_t id, bool v) { WriteBoolean(FNode, id, v); }

TUniversalObject* TBelastung::GetChildObject(int32_t typ) const {
  if (FNode == nullptr) return nullptr;
  TUniversalList* children = FNode->PrepareChildList();
  if (TUniversalObject* found = children->SearchObjectByTypID(typ, true)) return found;
  // A new verification object takes the next free (negative) id of the tree.
  return children->NewItem(nullptr, typ, std::u16string());
}

TUniversalObject* TBelastung::NamedChild(int32_t typ, const char16_t* name) const {
  TUniversalObject* child = GetChildObject(typ);
  if (child != nullptr) child->SetName(name);
  return child;
}

TStahlversagen TZuglast::GetStahlversagen() const {
  return TStahlversagen(NamedChild(TypID_Stahlversagen, u"Stahlversagen"));
}
THerausziehen TZuglast::GetHerausziehen() const {
  return THerausziehen(NamedChild(TypID_Herausziehen, u"Herausziehen"));
}
TBetonausbruch TZuglast::GetBetonausbruch() const {
  return TBetonausbruch(NamedChild(TypID_Betonausbruch, u"Betonausbruch"));
}
TSpalten TZuglast::GetSpalten() const { return TSpalten(NamedChild(TypID_Spalten, u"Spalten")); }
THerausziehenUndBetonausbruch TZuglast::GetHerausziehenUndBetonausbruch() const {
  return THerausziehenUndBetonausbruch(NamedChild(TypID_HerausziehenUndBetonausbruch, u"HerausziehenUndBetonausbruch"));
}

TStahlversagenMitHebelarm TQuerlast::GetStahlversageMitHebelarm() const {
  return TStahlversagenMitHebelarm(NamedChild(TypID_StahlversagenMitHebelarm, u"StahlversagenMitHebelarm"));
}
TStahlversagenOhneHebelarm TQuerlast::GetStahlversageOhneHebelarm() const {
  return TStahlversagenOhneHebelarm(NamedChild(TypID_StahlversagenOhneHebelarm, u"StahlversagenOhneHebelarm"));
}
TBetonkantenbruch TQuerlast::GetBetonkantenbruch() const {
  return TBetonkantenbruch(NamedChild(TypID_Betonkantenbruch, u"Betonkantenbruch"));
}
TPryoutD TQuerlast::GetPryoutD() const { return TPryoutD(NamedChild(TypID_PryoutD, u"Pryout Einzeldübel")); }
TPryoutG TQuerlast::GetPryoutG() const { return TPryoutG(NamedChild(TypID_PryoutG, u"Pryout Dübelgruppe")); }

}  // namespace velta::design::CommonTypes
