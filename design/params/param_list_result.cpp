/*
 * Writes and reads the values of a design result as short properties of one list item, and builds
 * a fresh parameter list. The view holds three child pointers beside the item itself;
 * CreateErgebnis and LoadErgebnisFromUniList both set them, so one of the two has to run before
 * the verification views of the children have a node to work on. Clear goes through the same
 * setters as any caller and therefore needs the bound item too.
 */
#include "design/params/param_list_result.h"

#include "design/params/param_list_store.h"

namespace velta::design {

using namespace detail;

namespace DLLDatenstruktur {

namespace {

// x and y ids of the two centroid series per combination 0..6.
struct PointIds {
  int32_t x;
  int32_t y;
};
// From combination 3 on, x and y are no longer neighbours: y is x + 4, so combination 4 uses 721
// and 725. No single formula covers all seven combinations, hence the tables.
constexpr PointIds kZugkraftIds[7] = {{603, 604}, {500, 501}, {502, 503}, {720, 724},
                                      {721, 725}, {722, 726}, {723, 727}};
constexpr PointIds kZugduebelIds[7] = {{605, 606}, {504, 505}, {506, 507}, {728, 732},
                                       {729, 733}, {730, 734}, {731, 735}};

TUniversalObject* ChildByID(TUniversalList* children, int32_t id) {
  return children != nullptr ? children->SearchObjectByID(id, 0, true) : nullptr;
}

}  // namespace

// Drops the pointers and deletes nothing: the view does not own the children.
TErgebnisOld::~TErgebnisOld() { FZuglast = FQuerlast = FInteraktion = nullptr; }

int32_t TErgebnisOld::CreateErgebnis() {
  if (!CreateItem(TypID_Ergebnis, u"Ergebnis")) return 0;
  TUniversalList* children = FUniObject->PrepareChildList();
  FZuglast = children->NewItem(TypID_Zuglast, 0, TypID_Zuglast, u"Zuglast");
  FQuerlast = children->NewItem(TypID_Querlast, 0, TypID_Querlast, u"Querlast");
  FInteraktion = children->NewItem(TypID_Interaktion, 0, TypID_Interaktion, u"Interaktion");
  Clear();
  return 0;
}

int32_t TErgebnisOld::LoadErgebnisFromUniList(TUniversalList* list) {
  // Reset before binding, so that a failed bind leaves no pointers into a previously loaded list.
  FZuglast = FQuerlast = FInteraktion = nullptr;
  if (!BindItem(list, TypID_Ergebnis)) return 0;
  TUniversalList* children = FUniObject->PrepareChildList();
  FZuglast = ChildByID(children, TypID_Zuglast);
  FQuerlast = ChildByID(children, TypID_Querlast);
  FInteraktion = ChildByID(children, TypID_Interaktion);
  return 0;
}

TDuebelPoint2D TErgebnisOld::SchwerpunktD() const {
  return {GetDouble(ErgebnisId::SchwerpunktD_x), GetDouble(ErgebnisId::SchwerpunktD_y)};
}
void TErgebnisOld::SetSchwerpunktD(const TDuebelPoint2D& p) {
  SetDouble(ErgebnisId::SchwerpunktD_x, p.x);
  SetDouble(ErgebnisId::SchwerpunktD_y, p.y);
}

uint8_t TErgebnisOld::Massgebend() const { return ReadByte(FUniObject, ErgebnisId::Massgebend); }
void TErgebnisOld::SetMassgebend(uint8_t v) { WriteByte(FUniObject, ErgebnisId::Massgebend, v); }
uint8_t TErgebnisOld::VerfahrenInx() const { return ReadByte(FUniObject, ErgebnisId::VerfahrenInx); }
void TErgebnisOld::SetVerfahrenInx(uint8_t v) { WriteByte(FUniObject, ErgebnisId::VerfahrenInx, v); }

void TErgebnisOld::SetSchwerpunktZugkraft(int32_t i, const TDuebelPoint2D& p) {
  // The index goes straight into a table of seven, so it is checked before any access.
  if (i < 0 || i > 6) return;
  SetDouble(kZugkraftIds[i].x, p.x);
  SetDouble(kZugkraftIds[i].y, p.y);
}
void TErgebnisOld::SetSchwerpunktZugduebel(int32_t i, const TDuebelPoint2D& p) {
  if (i < 0 || i > 6) return;
  SetDouble(kZugduebelIds[i].x, p.x);
  SetDouble(kZugduebelIds[i].y, p.y);
}
TDuebelPoint2D TErgebnisOld::GetSchwerpunktZugkraft(int32_t i) const {
  if (i < 0 || i > 6) return {};
  return {GetDouble(kZugkraftIds[i].x), GetDouble(kZugkraftIds[i].y)};
}
TDuebelPoint2D TErgebnisOld::GetSchwerpunktZugduebel(int32_t i) const {
  if (i < 0 || i > 6) return {};
  return {GetDouble(kZugduebelIds[i].x), GetDouble(kZugduebelIds[i].y)};
}

void TErgebnisOld::Clear() {
// The flag in each row of the list, not this method, decides whether the value is reset.
#define VELTA_ERG_CLEAR(name, id, cleared) \
  if (cleared) SetDouble(id, 0.0);
  VELTA_ERGEBNIS_DOUBLES(VELTA_ERG_CLEAR)
#undef VELTA_ERG_CLEAR
  SetMaxH(0);
  SetMassgebend(0);
  SetVerfahrenInx(0);
  SetNachweisPryoutEinzelduebel(false);
  SetSchwerpunktD({});
  for (int32_t i = 0; i < 7; ++i) {
    SetSchwerpunktZugkraft(i, {});
    SetSchwerpunktZugduebel(i, {});
  }
}

}  // namespace DLLDatenstruktur

void CreateParameterListItems(TUniversalList& list) {
  using namespace DLLDatenstruktur;
  // Kept as a named view because CreateDuebelList takes the geometry, which must exist by then.
  TGeometrie geometrie(&list);
  geometrie.CreateGeometrie();
  TBelastung(&list).CreateBelastung();
  TMaterial(&list).CreateMaterial();
  TAnschlussprofil(&list).CreateAnschlussprofil();
  TDuebelList(&list).CreateDuebelList(geometrie);
  TProgrammeinstellungen(&list).CreateProgrammeinstellungen();
  TErgebnisOld ergebnis(&list);
  ergebnis.CreateErgebnis();
  // Has to follow CreateErgebnis, whose Clear sets this index to 0.
  ergebnis.SetVerfahrenInx(kVerfahrenEtagAnnexC);
}

}  // namespace velta::design
