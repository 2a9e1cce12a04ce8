// Property ids of the result item and of the verification objects that the
// design libraries write.
#pragma once

#include <array>

#include "calc/frame/result_values.h"
#include "design/params/common_types.h"
#include "design/params/param_list.h"

namespace velta::calc::ids {

// Turns one name into both the C++ constant and the text used in error messages, with the id taken
// from the class of the verification object. VELTA_OBJ(TSpalten, hef) becomes
// hef{design::CommonTypes::TSpalten::id_hef, "hef"}, so a name the class does not have fails to
// compile. Several objects share names such as hef or BetaN, so the uses for each object stand in
// a namespace of their own.
#define VELTA_OBJ(cls, name) \
  inline constexpr ResultId name { design::CommonTypes::cls::id_##name, #name }
// The same for the result item, whose ids come from design::ErgebnisId and carry no id_ prefix.
#define VELTA_ERG(name) \
  inline constexpr ResultId name { design::ErgebnisId::name, #name }

// Result item (values by id).
VELTA_ERG(Interaktion);
VELTA_ERG(Vrksh);
// StahlversagenZug reads this load with Get, so a load that was not set before counts as 0 without
// an error.
VELTA_ERG(Nsdh);
// Set by ZugStart and read back by the concrete cone and splitting checks, so ZugStart has to run
// before them.
VELTA_ERG(Nsdg);
VELTA_ERG(Vsdh);
VELTA_ERG(Vsdg);
// The numbers 1 to 4 follow the edge order left, right, bottom, top, one above the edge index.
// BetonkantenbruchKombination sets all four to 0 first and then fills the edges it verifies.
VELTA_ERG(Vsdg_Betonkantenbruch1);
VELTA_ERG(Vsdg_Betonkantenbruch2);
VELTA_ERG(Vsdg_Betonkantenbruch3);
VELTA_ERG(Vsdg_Betonkantenbruch4);
// In percent: StahlversagenMitHebelarm multiplies it by 0.01 to reduce the bending resistance, so
// a value of 40 leaves 60 % of it.
VELTA_ERG(MaxAuslastung_Stahlversagen);
VELTA_ERG(MaxAuslastung_Herausziehen);
VELTA_ERG(MaxAuslastung_Betonausbruch);
VELTA_ERG(Nrkc);
VELTA_ERG(Nrkc0);
VELTA_ERG(Acn0);
VELTA_ERG(Acn);
VELTA_ERG(Psisn);
VELTA_ERG(Psiren);
VELTA_ERG(Psiecn);
VELTA_ERG(Nrksp);
VELTA_ERG(Nrkc0sp);
VELTA_ERG(Acnsp);
VELTA_ERG(Acn0sp);
VELTA_ERG(MaxAuslastung_Spalten);
VELTA_ERG(Psisnsp);
VELTA_ERG(Psirensp);
VELTA_ERG(Psiecnsp);
VELTA_ERG(Psihsp);
VELTA_ERG(MaxAuslastung_StahlversagenQ);
VELTA_ERG(MaxAuslastung_StahlversagenQH);
VELTA_ERG(MaxAuslastung_BetonausbruchQDuebel);
VELTA_ERG(AcnPryoutDuebel);
VELTA_ERG(VsdhPryoutDuebel);
VELTA_ERG(PsisnPryoutDuebel);
VELTA_ERG(NrkcPryoutDuebel);
VELTA_ERG(VrkcpDuebel);
VELTA_ERG(Vrkcp);
VELTA_ERG(NrkcPryout);
VELTA_ERG(AcnPryout);
VELTA_ERG(MaxAuslastung_BetonausbruchQ);
// BetonkantenbruchKombination returns its worst edge but does not store it here.
// InteraktionSchreiben reads this id, so the value has to be stored between the two calls.
VELTA_ERG(MaxAuslastung_BetonkantenbruchQ);
VELTA_ERG(Acn0Pryout);
VELTA_ERG(Betan);
VELTA_ERG(Betav);
VELTA_ERG(Nrks_erg);
VELTA_ERG(Nrkp_erg);
VELTA_ERG(Vrks_erg);
VELTA_ERG(Mrks_erg);
VELTA_ERG(PsisnPryout);
// One id for all edges, unlike the factors in kEdgeIds, so each verified edge overwrites it.
VELTA_ERG(Psirev);
// The lever arm l of steel failure with lever arm (mm) and the M0_Rk,s it
// started from (N·m; the fire value with fire), for the report.
VELTA_ERG(Hebelarm);
// The value the design calculated with; the verification object gets the listed one under
// mit::MRks0 instead.
VELTA_ERG(Mrks0_Bemessung);
VELTA_ERG(MaxAuslastung);

// Edge values of the result item: V_Rk,c, V_Rk,c^0, A_c,V, A_c,V^0, psi_s,V,
// psi_h,V, psi_alpha,V, psi_ec,V and the shear towards the edge; left, right,
// bottom, top.
struct EdgeResultIds {
  // The table below fills these members by position. They all have the same type, so the compiler
  // does not notice a swapped pair; change the order here and in the rows together.
  ResultId vrkc, vrkc0, acv, acv0, psisv, psihv, psiav, psiecv, vsdg;
};
// Indexed by edge number 0 to 3, the same index that kante::kEdgeNames, kante::kIsRelevant and
// kante::Of take.
inline constexpr std::array<EdgeResultIds, 4> kEdgeIds{{
    {{design::ErgebnisId::Vrkc1, "Vrkc1"},
     {design::ErgebnisId::Vrkc01, "Vrkc01"},
     {design::ErgebnisId::Acv1, "Acv1"},
     {design::ErgebnisId::Acv01, "Acv01"},
     {design::ErgebnisId::Psisv1, "Psisv1"},
     {design::ErgebnisId::Psihv1, "Psihv1"},
     {design::ErgebnisId::Psiav1, "Psiav1"},
     {design::ErgebnisId::Psiecv1, "Psiecv1"},
     Vsdg_Betonkantenbruch1},
    {{design::ErgebnisId::Vrkc2, "Vrkc2"},
     {design::ErgebnisId::Vrkc02, "Vrkc02"},
     {design::ErgebnisId::Acv2, "Acv2"},
     {design::ErgebnisId::Acv02, "Acv02"},
     {design::ErgebnisId::Psisv2, "Psisv2"},
     {design::ErgebnisId::Psihv2, "Psihv2"},
     {design::ErgebnisId::Psiav2, "Psiav2"},
     {design::ErgebnisId::Psiecv2, "Psiecv2"},
     Vsdg_Betonkantenbruch2},
    {{design::ErgebnisId::Vrkc3, "Vrkc3"},
     {design::ErgebnisId::Vrkc03, "Vrkc03"},
     {design::ErgebnisId::Acv3, "Acv3"},
     {design::ErgebnisId::Acv03, "Acv03"},
     {design::ErgebnisId::Psisv3, "Psisv3"},
     {design::ErgebnisId::Psihv3, "Psihv3"},
     {design::ErgebnisId::Psiav3, "Psiav3"},
     {design::ErgebnisId::Psiecv3, "Psiecv3"},
     Vsdg_Betonkantenbruch3},
    {{design::ErgebnisId::Vrkc4, "Vrkc4"},
     {design::ErgebnisId::Vrkc04, "Vrkc04"},
     {design::ErgebnisId::Acv4, "Acv4"},
     {design::ErgebnisId::Acv04, "Acv04"},
     {design::ErgebnisId::Psisv4, "Psisv4"},
     {design::ErgebnisId::Psihv4, "Psihv4"},
     {design::ErgebnisId::Psiav4, "Psiav4"},
     {design::ErgebnisId::Psiecv4, "Psiecv4"},
     Vsdg_Betonkantenbruch4},
}};

// Every verification object.
inline constexpr ResultId IsRelevant{design::CommonTypes::kIsRelevantId, "IsRelevant"};

namespace stahl {  // steel failure, tension
VELTA_OBJ(TStahlversagen, NRksh);
VELTA_OBJ(TStahlversagen, GammaMs);
VELTA_OBJ(TStahlversagen, NRdsh);
VELTA_OBJ(TStahlversagen, NSdh);
VELTA_OBJ(TStahlversagen, BetaN);
}  // namespace stahl

namespace herausziehen {
VELTA_OBJ(THerausziehen, NRkph);
VELTA_OBJ(THerausziehen, Psic);
VELTA_OBJ(THerausziehen, GammaMp);
VELTA_OBJ(THerausziehen, NRdph);
VELTA_OBJ(THerausziehen, NSdh);
VELTA_OBJ(THerausziehen, BetaN);
}  // namespace herausziehen

namespace beton {  // concrete cone
// BetonausbruchSchreiben does not set k1, hef and fckcube of this object, whereas SpaltenSchreiben
// sets its own three.
VELTA_OBJ(TBetonausbruch, k1);
VELTA_OBJ(TBetonausbruch, hef);
VELTA_OBJ(TBetonausbruch, fckcube);
VELTA_OBJ(TBetonausbruch, NRkc0);
VELTA_OBJ(TBetonausbruch, AcN);
VELTA_OBJ(TBetonausbruch, AcN0);
VELTA_OBJ(TBetonausbruch, PsisN);
VELTA_OBJ(TBetonausbruch, PsireN);
VELTA_OBJ(TBetonausbruch, PsiecN);
VELTA_OBJ(TBetonausbruch, NRkcg);
VELTA_OBJ(TBetonausbruch, GammaMc);
VELTA_OBJ(TBetonausbruch, NSdg);
VELTA_OBJ(TBetonausbruch, BetaN);
VELTA_OBJ(TBetonausbruch, NRdcg);
}  // namespace beton

namespace spalten {
VELTA_OBJ(TSpalten, k1);
VELTA_OBJ(TSpalten, hef);
VELTA_OBJ(TSpalten, fckcube);
VELTA_OBJ(TSpalten, NRksp0);
VELTA_OBJ(TSpalten, Acsp);
VELTA_OBJ(TSpalten, Acsp0);
VELTA_OBJ(TSpalten, Psissp);
VELTA_OBJ(TSpalten, Psiresp);
VELTA_OBJ(TSpalten, Psiecsp);
VELTA_OBJ(TSpalten, NRkspg);
VELTA_OBJ(TSpalten, GammaMsp);
VELTA_OBJ(TSpalten, NSdg);
VELTA_OBJ(TSpalten, BetaN);
VELTA_OBJ(TSpalten, NRdspg);
VELTA_OBJ(TSpalten, Psihsp);
}  // namespace spalten

namespace ohne {  // steel shear without lever arm
VELTA_OBJ(TStahlversagenOhneHebelarm, VRks);
VELTA_OBJ(TStahlversagenOhneHebelarm, GammaMs);
VELTA_OBJ(TStahlversagenOhneHebelarm, VRds);
VELTA_OBJ(TStahlversagenOhneHebelarm, VSdh);
VELTA_OBJ(TStahlversagenOhneHebelarm, BetaV);
}  // namespace ohne

namespace mit {  // steel shear with lever arm
VELTA_OBJ(TStahlversagenMitHebelarm, MRks0);
// NSd and NRds are copied from the steel tension object, so they are 0 when that check has not run
// before.
VELTA_OBJ(TStahlversagenMitHebelarm, NSd);
VELTA_OBJ(TStahlversagenMitHebelarm, NRds);
VELTA_OBJ(TStahlversagenMitHebelarm, MRks);
VELTA_OBJ(TStahlversagenMitHebelarm, alphaM);
VELTA_OBJ(TStahlversagenMitHebelarm, l);
VELTA_OBJ(TStahlversagenMitHebelarm, VRks);
VELTA_OBJ(TStahlversagenMitHebelarm, VRds);
VELTA_OBJ(TStahlversagenMitHebelarm, VSd);
VELTA_OBJ(TStahlversagenMitHebelarm, BetaV);
VELTA_OBJ(TStahlversagenMitHebelarm, GammaMs);
}  // namespace mit

namespace pryout {
VELTA_OBJ(TPryout, AcN);
VELTA_OBJ(TPryout, AcN0);
VELTA_OBJ(TPryout, PsisN);
VELTA_OBJ(TPryout, PsireN);
VELTA_OBJ(TPryout, PsiecN);
VELTA_OBJ(TPryout, NRkc);
VELTA_OBJ(TPryout, VRkcp);
VELTA_OBJ(TPryout, k);
VELTA_OBJ(TPryout, GammaMcp);
VELTA_OBJ(TPryout, VRdcp);
VELTA_OBJ(TPryout, BetaV);
VELTA_OBJ(TPryout, NRkc0);
// VSdg of the group and VSdh of the single anchor share one id.
inline constexpr ResultId VSd{design::CommonTypes::TPryoutG::id_VSdg, "VSd"};
}  // namespace pryout

namespace kante {  // concrete edge failure
// The values down to PsireV exist once for the whole check; those that differ by edge get their id
// from Of.
VELTA_OBJ(TBetonkantenbruch, k1);
VELTA_OBJ(TBetonkantenbruch, dnom);
VELTA_OBJ(TBetonkantenbruch, hef);
VELTA_OBJ(TBetonkantenbruch, fckcube);
VELTA_OBJ(TBetonkantenbruch, GammaMc);
VELTA_OBJ(TBetonkantenbruch, PsireV);
// Per edge: the edge's base (left, right, bottom, top) plus these.
enum EdgeValue : int32_t {
  // Each number is both the offset from the edge's base id and the column in kEdgeValueNames, so a
  // new or moved value needs the same change in both places. Counting starts at 1, which leaves
  // column 0 of the names empty.
  c1 = 1,
  VRkc0 = 2,
  AcV = 3,
  AcV0 = 4,
  PsisV = 5,
  PsihV = 6,
  PsiaV = 7,
  PsiecV = 8,
  VRkc = 9,
  VRdc = 10,
  VSd = 11,
  BetaV = 12,
  Alpha = 13,
  Beta = 14
};
// Used in the texts of errors, in the edge order of the ids.
inline constexpr const char* kEdgeNames[4] = {"links", "rechts", "unten", "oben"};
using K = design::CommonTypes::TBetonkantenbruch;
inline constexpr std::array<ResultId, 4> kIsRelevant{{{K::id_IsRelevant_links, "IsRelevant_links"},
                                                      {K::id_IsRelevant_rechts, "IsRelevant_rechts"},
                                                      {K::id_IsRelevant_unten, "IsRelevant_unten"},
                                                      {K::id_IsRelevant_oben, "IsRelevant_oben"}}};
// Spelled out in full because ResultId keeps only a pointer to its name, so the text has to
// outlive every ResultId; a name put together at run time would not. 15 columns are the 14 values
// and the empty column 0.
inline constexpr std::array<std::array<const char*, 15>, 4> kEdgeValueNames{{
    {"", "c1_links", "VRkc0_links", "AcV_links", "AcV0_links", "PsisV_links", "PsihV_links", "PsiaV_links",
     "PsiecV_links", "VRkc_links", "VRdc_links", "VSd_links", "BetaV_links", "Alpha_links", "Beta_links"},
    {"", "c1_rechts", "VRkc0_rechts", "AcV_rechts", "AcV0_rechts", "PsisV_rechts", "PsihV_rechts", "PsiaV_rechts",
     "PsiecV_rechts", "VRkc_rechts", "VRdc_rechts", "VSd_rechts", "BetaV_rechts", "Alpha_rechts", "Beta_rechts"},
    {"", "c1_unten", "VRkc0_unten", "AcV_unten", "AcV0_unten", "PsisV_unten", "PsihV_unten", "PsiaV_unten",
     "PsiecV_unten", "VRkc_unten", "VRdc_unten", "VSd_unten", "BetaV_unten", "Alpha_unten", "Beta_unten"},
    {"", "c1_oben", "VRkc0_oben", "AcV_oben", "AcV0_oben", "PsisV_oben", "PsihV_oben", "PsiaV_oben", "PsiecV_oben",
     "VRkc_oben", "VRdc_oben", "VSd_oben", "BetaV_oben", "Alpha_oben", "Beta_oben"},
}};
// Computes the id from the distance between the first two bases, so the bases for bottom and top
// must follow at the same step. Of(2, AcV) gives kBase_links + 2 * step + 3 with the name
// "AcV_unten". The edge must be 0 to 3; it is not checked here.
inline constexpr ResultId Of(int edge, EdgeValue v) {
  return ResultId{K::kBase_links + (K::kBase_rechts - K::kBase_links) * edge + static_cast<int32_t>(v),
                  kEdgeValueNames[edge][v]};
}
}  // namespace kante

namespace interaktion {
VELTA_OBJ(TInteraktion, MaxBetaN);
VELTA_OBJ(TInteraktion, MaxBetaV);
// InteraktionSchreiben sets Alpha and StahlversagenMassgebend only when the interaction reports
// both, so a reader must expect them to be unset.
VELTA_OBJ(TInteraktion, Alpha);
VELTA_OBJ(TInteraktion, Beta);
VELTA_OBJ(TInteraktion, Beta2);
VELTA_OBJ(TInteraktion, StahlversagenMassgebend);
}  // namespace interaktion

#undef VELTA_ERG
#undef VELTA_OBJ

}  // namespace velta::calc::ids
