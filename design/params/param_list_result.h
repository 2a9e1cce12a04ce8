// The result item of the parameter list (type 107, "Ergebnis") and its view
// TErgebnisOld (module DLLDatenstruktur). The plate library writes the plate
// thickness, the decisive thickness check and the centroids of the tension
// forces; the design library of the run writes the utilisations (percent), the
// intermediate values and the verification objects below the children
// "Zuglast" (201), "Querlast" (202) and "Interaktion" (700).
#pragma once

#include <cstdint>

#include "design/params/common_types.h"
#include "design/params/param_list.h"

namespace velta::design {

namespace DLLDatenstruktur {

class TErgebnisOld : public TItemView {
 public:
  using TItemView::TItemView;
  ~TErgebnisOld();

  // Appends item 107 with its children 201, 202 and 700 (in this order, each
  // with ID = type id), binds them and runs Clear. Creates nothing without a
  // list. Returns 0.
  int32_t CreateErgebnis();
  // Binds item 107 and its three children (nil where missing). Returns 0.
  int32_t LoadErgebnisFromUniList(TUniversalList* list);

  using TItemView::GetBoolean;
  using TItemView::GetDouble;
  using TItemView::GetInteger;
  using TItemView::SetBoolean;
  using TItemView::SetDouble;
  using TItemView::SetInteger;

#define VELTA_ERG_ACCESSOR(name, id, cleared)   \
  double name() const { return GetDouble(id); } \
  void Set##name(double v) { SetDouble(id, v); }
  VELTA_ERGEBNIS_DOUBLES(VELTA_ERG_ACCESSOR)
#undef VELTA_ERG_ACCESSOR

  // Required plate thickness, mm.
  int32_t MaxH() const { return GetInteger(ErgebnisId::MaxH); }
  void SetMaxH(int32_t v) { SetInteger(ErgebnisId::MaxH, v); }
  bool NachweisPryoutEinzelduebel() const { return GetBoolean(ErgebnisId::NachweisPryoutEinzelduebel); }
  void SetNachweisPryoutEinzelduebel(bool v) { SetBoolean(ErgebnisId::NachweisPryoutEinzelduebel, v); }
  // Centroid of the anchors (not written by a run).
  TDuebelPoint2D SchwerpunktD() const;
  void SetSchwerpunktD(const TDuebelPoint2D& p);
  // Which check decided the plate thickness (0 none, 1 to 3); 0 when missing.
  uint8_t Massgebend() const;
  void SetMassgebend(uint8_t v);
  // Design library after the plate library: 3 ETAG 001 Annex C, 8 TR 029,
  // anything else none; 0 when missing.
  uint8_t VerfahrenInx() const;
  void SetVerfahrenInx(uint8_t v);

  // Centroid of the anchor tension forces / of the tensioned anchors of
  // combination i (0 to 6; other i write nothing and read (0, 0)).
  void SetSchwerpunktZugkraft(int32_t i, const TDuebelPoint2D& p);
  void SetSchwerpunktZugduebel(int32_t i, const TDuebelPoint2D& p);
  TDuebelPoint2D GetSchwerpunktZugkraft(int32_t i) const;
  TDuebelPoint2D GetSchwerpunktZugduebel(int32_t i) const;

  // Writes 0 into every value of the item except Nrks_erg, Nrkp_erg,
  // Vrks_erg and Mrks_erg, False into NachweisPryoutEinzelduebel and (0, 0)
  // into every centroid point.
  void Clear();

  // The verification objects: writable views from a writable result item,
  // readers from a const one.
  CommonTypes::TZuglast Zuglast() { return CommonTypes::TZuglast(FZuglast); }
  CommonTypes::TZuglastLesen Zuglast() const { return CommonTypes::TZuglastLesen(FZuglast); }
  CommonTypes::TQuerlast Querlast() { return CommonTypes::TQuerlast(FQuerlast); }
  CommonTypes::TQuerlastLesen Querlast() const { return CommonTypes::TQuerlastLesen(FQuerlast); }
  CommonTypes::TInteraktion Interaktion_() { return CommonTypes::TInteraktion(FInteraktion); }
  CommonTypes::TInteraktionLesen Interaktion_() const { return CommonTypes::TInteraktionLesen(FInteraktion); }

 private:
  TUniversalObject* FZuglast = nullptr;
  TUniversalObject* FQuerlast = nullptr;
  TUniversalObject* FInteraktion = nullptr;
};

}  // namespace DLLDatenstruktur

// Creates the seven items of a fresh parameter list in their order (geometry,
// loads, material, profile, anchors, program settings, result) with their
// defaults, then sets the design method index to 3 (ETAG 001 Annex C), as the
// main program does when it starts.
void CreateParameterListItems(TUniversalList& list);

}  // namespace velta::design
