// Property ids of the result item and of the verification objects that the
// design libraries write.
#pragma once

#include "calc/etag/result_values.h"

namespace velta::calc::ids {

// The stringised name keeps the text of an id identical to its constant, so renaming a constant
// also changes the stored name. The macro is undefined again at the end of the header.
#define VELTA_RID(name, value) inline constexpr ResultId name{value, #name}

// Result item (values by id).
VELTA_RID(Interaktion, 203);
VELTA_RID(Vrksh, 424);
// Berechnung stores this before the tension checks, and the pull-out check reads it back.
VELTA_RID(Nsdh, 973);
VELTA_RID(Nsdg, 974);
VELTA_RID(Vsdh, 975);
// The group pry-out check writes this for each combination and reads it back for the utilisation.
VELTA_RID(Vsdg, 976);
VELTA_RID(Vsdg_Betonkantenbruch1, 977);
VELTA_RID(Vsdg_Betonkantenbruch2, 978);
VELTA_RID(Vsdg_Betonkantenbruch3, 979);
// The number for the top edge does not continue the run of the other three, so it cannot be
// computed from the edge index.
VELTA_RID(Vsdg_Betonkantenbruch4, 982);
VELTA_RID(MaxAuslastung_Stahlversagen, 607);
VELTA_RID(MaxAuslastung_Herausziehen, 608);
VELTA_RID(MaxAuslastung_Betonausbruch, 610);
VELTA_RID(Nrkc, 611);
// This entry and Psiren are inputs as well as results: both pry-out checks read them back after
// the cone check.
VELTA_RID(Nrkc0, 612);
VELTA_RID(Acn0, 613);
VELTA_RID(Acn, 614);
VELTA_RID(Psisn, 615);
VELTA_RID(Psiren, 616);
VELTA_RID(Psiecn, 617);
VELTA_RID(Nrksp, 627);
VELTA_RID(Nrkc0sp, 628);
VELTA_RID(Acnsp, 629);
VELTA_RID(Acn0sp, 630);
VELTA_RID(MaxAuslastung_Spalten, 631);
VELTA_RID(Psisnsp, 632);
VELTA_RID(Psirensp, 633);
VELTA_RID(Psiecnsp, 634);
VELTA_RID(Psihsp, 636);
VELTA_RID(MaxAuslastung_StahlversagenQ, 640);
VELTA_RID(MaxAuslastung_StahlversagenQH, 641);
// Written first for each new worst anchor inside a combination, and finally for the decisive
// combination.
VELTA_RID(MaxAuslastung_BetonausbruchQDuebel, 644);
VELTA_RID(AcnPryoutDuebel, 645);
VELTA_RID(VsdhPryoutDuebel, 646);
VELTA_RID(PsisnPryoutDuebel, 647);
VELTA_RID(NrkcPryoutDuebel, 648);
VELTA_RID(VrkcpDuebel, 649);
VELTA_RID(Vrkcp, 650);
VELTA_RID(NrkcPryout, 651);
VELTA_RID(AcnPryout, 652);
VELTA_RID(MaxAuslastung_BetonausbruchQ, 653);
VELTA_RID(MaxAuslastung_BetonkantenbruchQ, 663);
// Lies apart from the other group pry-out ids around 650, so that block must not be treated as a
// complete range.
VELTA_RID(Acn0Pryout, 688);
VELTA_RID(Betan, 701);
VELTA_RID(Betav, 702);
VELTA_RID(Nrks_erg, 850);
// Stored before pull-out decides whether it is relevant, so it is present even when that check is
// skipped.
VELTA_RID(Nrkp_erg, 851);
VELTA_RID(Vrks_erg, 852);
VELTA_RID(Mrks_erg, 853);
VELTA_RID(PsisnPryout, 856);
VELTA_RID(Psirev, 863);
// Set to zero at the start of a run, before any check reports its utilisation.
VELTA_RID(MaxAuslastung, 920);

// Edge values of the result item: V_Rk,c, V_Rk,c^0, A_c,V, A_c,V^0, psi_s,V,
// psi_h,V, psi_alpha,V, psi_ec,V; left from 654, right 664, bottom 672, top 680.
struct EdgeResultIds {
  // The table below fills these members by position, so their order must not change without
  // changing the table.
  ResultId vrkc, vrkc0, acv, acv0, psisv, psihv, psiav, psiecv, vsdg;
};
// Indexed by edge: 0 left, 1 right, 2 bottom, 3 top. The blocks start 10, 8 and 8 apart, which is
// why they are listed and not calculated.
inline constexpr EdgeResultIds kEdgeIds[4] = {
    {{654, "Vrkc1"}, {655, "Vrkc01"}, {656, "Acv1"}, {657, "Acv01"}, {658, "Psisv1"},
     {659, "Psihv1"}, {660, "Psiav1"}, {661, "Psiecv1"}, Vsdg_Betonkantenbruch1},
    {{664, "Vrkc2"}, {665, "Vrkc02"}, {666, "Acv2"}, {667, "Acv02"}, {668, "Psisv2"},
     {669, "Psihv2"}, {670, "Psiav2"}, {671, "Psiecv2"}, Vsdg_Betonkantenbruch2},
    {{672, "Vrkc3"}, {673, "Vrkc03"}, {674, "Acv3"}, {675, "Acv03"}, {676, "Psisv3"},
     {677, "Psihv3"}, {678, "Psiav3"}, {679, "Psiecv3"}, Vsdg_Betonkantenbruch3},
    {{680, "Vrkc4"}, {681, "Vrkc04"}, {682, "Acv4"}, {683, "Acv04"}, {684, "Psisv4"},
     {685, "Psihv4"}, {686, "Psiav4"}, {687, "Psiecv4"}, Vsdg_Betonkantenbruch4},
};

// Centroids stored per combination j: tension-weighted (x, y) and of the
// tensioned anchors (x, y). Index j = 0..6.
struct CentroidIds {
  // Plain numbers without names, unlike the ResultId constants.
  int32_t zugkraftX, zugkraftY, zugduebelX, zugduebelY;
};
// The first three combinations have irregular ids and are listed one by one; the later ones follow
// a formula.
inline constexpr CentroidIds CentroidIdsOf(int j) {
  switch (j) {
    case 0: return {603, 604, 605, 606};
    case 1: return {500, 501, 504, 505};
    case 2: return {502, 503, 506, 507};
    // For j = 3 this gives 720, 724, 728 and 732, and for j = 6 it gives 723, 727, 731 and 735. An
    // index of 7 would give 724 and collide with zugkraftY of j = 3, so 6 is the upper limit.
    default: return {717 + j, 721 + j, 725 + j, 729 + j};
  }
}

// Every verification object.
VELTA_RID(IsRelevant, 2000);

// Type ids of the verification objects below the tension and shear items.
inline constexpr int32_t kTypStahlversagen = 1001;
inline constexpr int32_t kTypHerausziehen = 1002;
inline constexpr int32_t kTypBetonausbruch = 1003;
inline constexpr int32_t kTypSpalten = 1004;
// The shear types reuse the numbers of the tension types, so a type id is unique only together
// with the item it belongs to.
inline constexpr int32_t kTypStahlversagenMitHebelarm = 1001;
inline constexpr int32_t kTypStahlversagenOhneHebelarm = 1002;
inline constexpr int32_t kTypBetonkantenbruch = 1003;
inline constexpr int32_t kTypPryoutD = 1004;
inline constexpr int32_t kTypPryoutG = 1005;

namespace stahl {  // steel failure, tension
// Each verification object numbers its values from 1001 again. An id therefore has a meaning only
// within its own object, and the namespaces keep equal names such as BetaN apart.
VELTA_RID(NRksh, 1001);
VELTA_RID(GammaMs, 1002);
VELTA_RID(NRdsh, 1003);
VELTA_RID(NSdh, 1004);
VELTA_RID(BetaN, 1005);
}  // namespace stahl

namespace herausziehen {
VELTA_RID(NRkph, 1001);
VELTA_RID(Psic, 1002);
VELTA_RID(GammaMp, 1003);
// The design resistance, Psic times NRkph divided by GammaMp.
VELTA_RID(NRdph, 1004);
// Held in kN, whereas Nsdh of the result item is in N.
VELTA_RID(NSdh, 1005);
VELTA_RID(BetaN, 1006);
}  // namespace herausziehen

namespace beton {  // concrete cone
VELTA_RID(k1, 1001);
VELTA_RID(hef, 1002);
VELTA_RID(fckcube, 1003);
VELTA_RID(NRkc0, 1004);
VELTA_RID(AcN, 1005);
VELTA_RID(AcN0, 1006);
VELTA_RID(PsisN, 1007);
VELTA_RID(PsireN, 1008);
VELTA_RID(PsiecN, 1009);
VELTA_RID(NRkcg, 1010);
VELTA_RID(GammaMc, 1011);
VELTA_RID(NSdg, 1012);
VELTA_RID(BetaN, 1013);
// The design resistance follows after the utilisation, so the numbers do not mirror the order of
// the calculation.
VELTA_RID(NRdcg, 1014);
}  // namespace beton

namespace spalten {
// The numbers up to 1014 match the concrete cone object position by position; only Psihsp is
// additional.
VELTA_RID(k1, 1001);
VELTA_RID(hef, 1002);
VELTA_RID(fckcube, 1003);
VELTA_RID(NRksp0, 1004);
VELTA_RID(Acsp, 1005);
VELTA_RID(Acsp0, 1006);
VELTA_RID(Psissp, 1007);
VELTA_RID(Psiresp, 1008);
VELTA_RID(Psiecsp, 1009);
VELTA_RID(NRkspg, 1010);
VELTA_RID(GammaMsp, 1011);
VELTA_RID(NSdg, 1012);
VELTA_RID(BetaN, 1013);
VELTA_RID(NRdspg, 1014);
VELTA_RID(Psihsp, 1015);
}  // namespace spalten

namespace ohne {  // steel shear without lever arm
VELTA_RID(VRks, 1001);
VELTA_RID(GammaMs, 1002);
VELTA_RID(VRds, 1003);
VELTA_RID(VSdh, 1004);
VELTA_RID(BetaV, 1005);
}  // namespace ohne

namespace mit {  // steel shear with lever arm
VELTA_RID(MRks0, 1001);
VELTA_RID(NSd, 1002);
VELTA_RID(NRds, 1003);
VELTA_RID(MRks, 1004);
VELTA_RID(alphaM, 1005);
VELTA_RID(l, 1006);
VELTA_RID(VRks, 1007);
VELTA_RID(VRds, 1008);
VELTA_RID(VSd, 1009);
VELTA_RID(BetaV, 1010);
VELTA_RID(GammaMs, 1011);
}  // namespace mit

namespace pryout {
// One set of ids serves both the group object and the single-anchor object, which differ in their
// type id.
VELTA_RID(AcN, 1001);
VELTA_RID(AcN0, 1002);
VELTA_RID(PsisN, 1003);
VELTA_RID(PsireN, 1004);
VELTA_RID(PsiecN, 1005);
VELTA_RID(NRkc, 1006);
VELTA_RID(VRkcp, 1007);
VELTA_RID(k, 1008);
VELTA_RID(GammaMcp, 1009);
VELTA_RID(VRdcp, 1010);
VELTA_RID(BetaV, 1011);
VELTA_RID(NRkc0, 1012);
VELTA_RID(VSd, 2001);  // VSdg of the group, VSdh of the single anchor
}  // namespace pryout

namespace kante {  // concrete edge failure
VELTA_RID(k1, 1001);
VELTA_RID(dnom, 1002);
VELTA_RID(hef, 1003);
VELTA_RID(fckcube, 1004);
VELTA_RID(GammaMc, 1005);
VELTA_RID(PsireV, 1006);
// Per edge: base 2000 left, 3000 right, 4000 bottom, 5000 top, plus these.
enum EdgeValue : int32_t {
  // The offsets start at 1, so the name table needs an empty entry at index 0.
  c1 = 1, VRkc0 = 2, AcV = 3, AcV0 = 4, PsisV = 5, PsihV = 6, PsiaV = 7, PsiecV = 8,
  VRkc = 9, VRdc = 10, VSd = 11, BetaV = 12, Alpha = 13, Beta = 14
};
inline constexpr const char* kEdgeNames[4] = {"links", "rechts", "unten", "oben"};
// These ids lie above the per-edge ranges, the highest of which ends at 5014 for the top edge.
inline constexpr ResultId kIsRelevant[4] = {{10001, "IsRelevant_links"},
                                            {10002, "IsRelevant_rechts"},
                                            {10003, "IsRelevant_unten"},
                                            {10004, "IsRelevant_oben"}};
// Indexed by edge and then by EdgeValue. A new offset needs a name in all four rows and a larger
// second dimension.
inline constexpr const char* kEdgeValueNames[4][15] = {
    {"", "c1_links", "VRkc0_links", "AcV_links", "AcV0_links", "PsisV_links", "PsihV_links", "PsiaV_links", "PsiecV_links", "VRkc_links", "VRdc_links", "VSd_links", "BetaV_links", "Alpha_links", "Beta_links"},
    {"", "c1_rechts", "VRkc0_rechts", "AcV_rechts", "AcV0_rechts", "PsisV_rechts", "PsihV_rechts", "PsiaV_rechts", "PsiecV_rechts", "VRkc_rechts", "VRdc_rechts", "VSd_rechts", "BetaV_rechts", "Alpha_rechts", "Beta_rechts"},
    {"", "c1_unten", "VRkc0_unten", "AcV_unten", "AcV0_unten", "PsisV_unten", "PsihV_unten", "PsiaV_unten", "PsiecV_unten", "VRkc_unten", "VRdc_unten", "VSd_unten", "BetaV_unten", "Alpha_unten", "Beta_unten"},
    {"", "c1_oben", "VRkc0_oben", "AcV_oben", "AcV0_oben", "PsisV_oben", "PsihV_oben", "PsiaV_oben", "PsiecV_oben", "VRkc_oben", "VRdc_oben", "VSd_oben", "BetaV_oben", "Alpha_oben", "Beta_oben"},
};
// Edge 2 with VRdc gives 2000 + 2000 + 10 = 4010 and the name VRdc_unten. The edge must be 0 to 3,
// because it also indexes the name table.
inline constexpr ResultId Of(int edge, EdgeValue v) {
  return ResultId{2000 + 1000 * edge + static_cast<int32_t>(v), kEdgeValueNames[edge][v]};
}
}  // namespace kante

namespace interaktion {
VELTA_RID(MaxBetaN, 1001);
VELTA_RID(MaxBetaV, 1002);
VELTA_RID(Alpha, 1003);
VELTA_RID(Beta, 1004);
VELTA_RID(Beta2, 1005);
VELTA_RID(StahlversagenMassgebend, 1006);
}  // namespace interaktion

#undef VELTA_RID

}  // namespace velta::calc::ids
