// The parameter list: the object list that carries the input of one design run
// from the main program into the calculation libraries and their results back
// (module DLLDatenstruktur). The typed views below hold the list and their item
// (neither owned) and read and write the item's values as short properties by
// id, so the ids, kinds and defaults here are the wire format between the main
// program and the libraries.
//
// Units in the list: lengths and coordinates in mm, anchor forces and loads in
// N, moments in Nmm, stresses and strengths in N/mm², temperatures in °C, fire
// duration in minutes. The catalogue (product) values of the anchor list are
// the exception: characteristic resistances are in kN and bending resistances
// in N·m, as the design libraries compute with them.
//
// Coordinates: origin at the centre of the anchor plate, x along the plate
// width b, y along the plate depth d. In the structural naming the plate's x is
// y and its y is z, the anchor axis is x: Qy acts along plate x, Qz along plate
// y, Mx is the torsion about the anchor axis; the load point (ey, ez) is the
// plate point (x, y).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velta::store {
class TUniversalList;
class TUniversalObject;
}  // namespace velta::store

namespace velta::design {

using store::TUniversalList;
using store::TUniversalObject;

// ---- plain types ------------------------------------------------------------

struct TDuebelPoint2D {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const TDuebelPoint2D&, const TDuebelPoint2D&) = default;
};

struct TDoubleRect {
  double Left = 0.0;
  double Top = 0.0;
  double Right = 0.0;
  double Bottom = 0.0;
  friend bool operator==(const TDoubleRect&, const TDoubleRect&) = default;
};

// An integer plane point (the rounded anchor centroid).
struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Item type ids of the parameter list (each item's ID equals its type id).
inline constexpr int32_t TypID_Belastung = 101;
inline constexpr int32_t TypID_Geometrie = 102;
inline constexpr int32_t TypID_Material = 103;
inline constexpr int32_t TypID_Anschlussprofil = 104;
inline constexpr int32_t TypID_DuebelList = 105;
inline constexpr int32_t TypID_Duebel = 106;
inline constexpr int32_t TypID_Ergebnis = 107;
inline constexpr int32_t TypID_Programmeinstellungen = 110;
inline constexpr int32_t TypID_Zuglast = 201;
inline constexpr int32_t TypID_Querlast = 202;
inline constexpr int32_t TypID_Interaktion = 700;

// ---- slotted holes ------------------------------------------------------------

// One member per anchor and slot direction: ll<n>h = anchor n slotted along x,
// ll<n>v = slotted along y.
enum TLangLochOld : uint8_t {
  ll1h,
  ll1v,
  ll2h,
  ll2v,
  ll3h,
  ll3v,
  ll4h,
  ll4v,
  ll5h,
  ll5v,
  ll6h,
  ll6v,
  ll7h,
  ll7v,
  ll8h,
  ll8v,
  ll9h,
  ll9v,
  ll10h,
  ll10v,
  ll11h,
  ll11v,
  ll12h,
  ll12v
};

// The set of slotted holes in its own bit order: member k is bit k, so anchor
// n's h member is bit 2(n-1) and its v member bit 2(n-1)+1.
struct TLangLoecher {
  uint32_t bits = 0;

  bool Contains(TLangLochOld m) const { return (bits >> (static_cast<unsigned>(m) & 31u)) & 1u; }
  TLangLoecher& Include(TLangLochOld m) {
    bits |= 1u << (static_cast<unsigned>(m) & 31u);
    return *this;
  }
  TLangLoecher& Exclude(TLangLochOld m) {
    bits &= ~(1u << (static_cast<unsigned>(m) & 31u));
    return *this;
  }
  bool Empty() const { return bits == 0; }
  friend bool operator==(const TLangLoecher&, const TLangLoecher&) = default;
};

// The stored integer of a slotted-hole set and back. The stored bits are not
// the member positions: anchors 1 to 6 keep their h flags in bits 0-5 and their
// v flags in bits 6-11; anchor 7 uses bits 12 (h) and 13 (v), anchor 8 bits 14
// and 15. Anchors 9 to 12 are not stored: they are dropped on the way in and
// never come back.
int32_t LangLoecherToStored(TLangLoecher set);
TLangLoecher LangLoecherFromStored(int32_t stored);

// ---- geometry type code and anchor patterns -----------------------------------

// Plate outline and anchor pattern of the project input.
enum TAnkerplattenForm : uint8_t { afRechteck, afRaute, afSechseckKante, afSechseckEcke, afAchteck, afEllipse };
enum TDuebelGruppe : uint8_t { dg_1, dg_2h, dg_2v, dg_3h, dg_3v, dg_4, dg_6h, dg_6v, dg_8, dg_12 };

// The geometry type code (TGeometrie::Typ) for a plate form and an anchor
// group; 1 for a value outside the enumerations.
int32_t GeometrieTypCode(int32_t form, int32_t gruppe);

// The pattern family of a geometry type code.
enum class TDuebelFamilie : uint8_t {
  None,             // no anchors
  Single,           // 1, 10, 20, ..., 70 and 100 (at the plate centre)
  PairX,            // two along x
  PairY,            // two along y
  RowX3,            // row of three along x
  ColumnY3,         // column of three along y
  TriangleTop,      // triangle, apex at the top
  TriangleBottom,   // triangle, apex at the bottom
  Four,             // 2 x 2
  SixTwoColumns,    // six, two columns of three
  SixThreeColumns,  // six, three columns of two
  Eight,            // ring of a 3 x 3 grid
  Twelve,           // ring of a 4 x 4 grid
};
TDuebelFamilie DuebelFamilie(int32_t typ);
// Number of anchors of a family (0 for None).
int32_t DuebelAnzahl(TDuebelFamilie f);

// ---- value lists ----------------------------------------------------------------
// X(kind, name, id, default, written at creation); kinds: I Integer (LongInt),
// D Double, B Boolean, S text.

#define VELTA_BELASTUNG_VALUES(X)       \
  X(D, Ng, 0, 0.0, true)                \
  X(D, Nq, 1, 0.0, true)                \
  X(D, Qyg, 2, 0.0, true)               \
  X(D, Qyq, 3, 0.0, true)               \
  X(D, Qzg, 4, 0.0, true)               \
  X(D, Qzq, 5, 0.0, true)               \
  X(D, Mxg, 6, 0.0, true)               \
  X(D, Mxq, 7, 0.0, true)               \
  X(D, Myg, 8, 0.0, true)               \
  X(D, Myq, 9, 0.0, true)               \
  X(D, Mzg, 10, 0.0, true)              \
  X(D, Mzq, 11, 0.0, true)              \
  X(D, gammag, 12, 1.35, true)          \
  X(D, gammaq, 13, 1.5, true)           \
  X(D, N, 14, 0.0, true)                \
  X(D, Qy, 15, 0.0, true)               \
  X(D, Qz, 16, 0.0, true)               \
  X(D, Mx, 17, 0.0, true)               \
  X(D, My, 18, 0.0, true)               \
  X(D, Mz, 19, 0.0, true)               \
  X(B, Bemessungswerte, 20, true, true) \
  X(B, LastAufGruppe, 21, true, true)   \
  X(B, Option_MaxTragfaehigkeit, 22, false, true)

// h (107), LanglochValue (115) and the two temperatures of the load item have
// their own accessors with fallbacks and are not in these lists.
#define VELTA_GEOMETRIE_VALUES(X) \
  X(I, ey, 100, 0, true)          \
  X(I, ez, 101, 0, true)          \
  X(I, Typ, 102, 1, true)         \
  X(I, b, 103, 300, true)         \
  X(I, d, 104, 300, true)         \
  X(I, b1, 105, 0, true)          \
  X(I, b2, 152, 200, true)        \
  X(I, b3, 154, 200, true)        \
  X(I, b4, 156, 0, true)          \
  X(I, b5, 158, 0, false)         \
  X(I, d1, 106, 0, true)          \
  X(I, d2, 153, 150, true)        \
  X(I, d3, 155, 150, true)        \
  X(I, d4, 157, 0, true)          \
  X(I, d5, 159, 0, false)         \
  X(I, c1, 110, 300, true)        \
  X(I, c2, 111, 300, true)        \
  X(I, c3, 112, 300, true)        \
  X(I, c4, 113, 300, true)        \
  X(I, Dicke, 114, 260, true)     \
  X(I, hef, 402, 0, true)         \
  X(I, hefmax, 632, 0, false)

#define VELTA_MATERIAL_VALUES(X)               \
  X(I, Eb, 200, 28800, true)                   \
  X(I, Es, 201, 210000, true)                  \
  X(I, fyk, 202, 355, true)                    \
  X(B, MitBemessungAP, 204, false, true)       \
  X(D, fck_cube, 206, 25.0, true)              \
  X(B, Gerissen, 207, true, true)              \
  X(B, OhneBewehrung, 208, true, true)         \
  X(B, GeradeBewehrung, 209, false, true)      \
  X(B, EngmaschigeBewehrung, 210, false, true) \
  X(B, Dicht, 212, false, true)                \
  X(S, Baustoffguete, 215, u"C20/25", true)    \
  X(D, PsiBeton, 216, 1.0, true)               \
  X(I, Feuer, 220, 0, true)                    \
  X(B, FloodedBoreHole, 228, false, true)

#define VELTA_ANSCHLUSSPROFIL_VALUES(X) \
  X(D, hp, 300, 80.0, true)             \
  X(D, bp, 301, 42.0, true)             \
  X(B, Einbaurichtung, 302, true, true)

// The anchor product of the run, copied from the catalogue. Characteristic
// resistances (N_Rk, V_Rk, also the fire values) are in kN, bending
// resistances (M_Rk) in N·m, lengths in mm, bond strengths in N/mm².
#define VELTA_DUEBELLIST_VALUES(X)                \
  X(D, Durchmesser, 401, 8.0, true)               \
  X(I, hef, 402, 0, true)                         \
  X(D, Einspannstelle, 403, 0.0, true)            \
  X(I, e1, 404, 0, true)                          \
  X(D, alphaM, 406, 1.0, true)                    \
  X(B, Klemmung, 408, false, true)                \
  X(B, DurchgangslochOk, 409, false, true)        \
  X(D, Scrn, 410, 0.0, true)                      \
  X(D, Ccrn, 411, 0.0, true)                      \
  X(D, Nrks, 413, 0.0, true)                      \
  X(D, GammaMs, 414, 0.0, true)                   \
  X(D, Nrkp, 415, 0.0, true)                      \
  X(D, GammaMp, 416, 0.0, true)                   \
  X(D, GammaMc, 417, 0.0, true)                   \
  X(D, Scrsp, 418, 0.0, true)                     \
  X(D, Ccrsp, 419, 0.0, true)                     \
  X(D, GammaMsp, 420, 0.0, true)                  \
  X(D, Vrks, 421, 0.0, true)                      \
  X(D, Gammamsq, 422, 0.0, true)                  \
  X(D, Mrks0, 423, 0.0, true)                     \
  X(D, Gammamsqm, 425, 0.0, false)                \
  X(D, k, 450, 0.0, true)                         \
  X(D, Gammamcpq, 451, 0.0, true)                 \
  X(D, dnom, 452, 0.0, true)                      \
  X(I, lf, 453, 0, true)                          \
  X(D, Gammamcq2, 456, 0.0, true)                 \
  X(I, hnom, 457, 0, true)                        \
  X(D, mind, 507, 0.0, true)                      \
  X(D, mind2, 518, 0.0, false)                    \
  X(D, PsiC20_25, 529, 0.0, true)                 \
  X(D, PsiC25_30, 530, 0.0, true)                 \
  X(D, PsiC30_37, 531, 0.0, true)                 \
  X(D, PsiC35_45, 532, 0.0, true)                 \
  X(D, PsiC40_50, 533, 0.0, true)                 \
  X(D, PsiC45_55, 534, 0.0, true)                 \
  X(D, PsiC50_60, 535, 0.0, true)                 \
  X(B, SpaltenNachW_VI, 561, false, true)         \
  X(B, SpaltenNachW_FAZ, 562, false, true)        \
  X(B, SpaltenNachW_VIZ, 563, false, true)        \
  X(D, Nrkp_72_120, 583, 0.0, true)               \
  X(D, Nrkp_maxN, 588, 0.0, true)                 \
  X(D, scrsp_maxN, 589, 0.0, true)                \
  X(D, ccrsp_maxN, 590, 0.0, true)                \
  X(D, Nrkp_mind, 591, 0.0, false)                \
  X(D, Nrkp_72_120_mind, 592, 0.0, true)          \
  X(D, scrsp_mind, 593, 0.0, false)               \
  X(D, ccrsp_mind, 594, 0.0, false)               \
  X(D, scrsp_mind_maxN, 595, 0.0, true)           \
  X(D, ccrsp_mind_maxN, 596, 0.0, true)           \
  X(D, Nrksfi30, 601, 0.0, true)                  \
  X(D, Nrkpfi30, 602, 0.0, true)                  \
  X(D, Nrkc0fi30, 603, 0.0, true)                 \
  X(D, Vrksfi30, 604, 0.0, true)                  \
  X(D, Mrks0fi30, 605, 0.0, true)                 \
  X(D, Nrksfi60, 606, 0.0, true)                  \
  X(D, Nrkpfi60, 607, 0.0, true)                  \
  X(D, Nrkc0fi60, 608, 0.0, true)                 \
  X(D, Vrksfi60, 609, 0.0, true)                  \
  X(D, Mrks0fi60, 610, 0.0, true)                 \
  X(D, Nrksfi90, 611, 0.0, true)                  \
  X(D, Nrkpfi90, 612, 0.0, true)                  \
  X(D, Nrkc0fi90, 613, 0.0, true)                 \
  X(D, Vrksfi90, 614, 0.0, true)                  \
  X(D, Mrks0fi90, 615, 0.0, true)                 \
  X(D, Nrksfi120, 616, 0.0, true)                 \
  X(D, Nrkpfi120, 617, 0.0, true)                 \
  X(D, Nrkc0fi120, 618, 0.0, true)                \
  X(D, Vrksfi120, 619, 0.0, true)                 \
  X(D, Mrks0fi120, 620, 0.0, true)                \
  X(D, Bohrernenndurchmesser, 622, 0.0, false)    \
  X(D, Nrksp0, 623, 0.0, false)                   \
  X(D, Nrksp0_maxN, 624, 0.0, false)              \
  X(D, Nrksp0_mind, 625, 0.0, false)              \
  X(D, Nrkp_mind_maxN, 626, 0.0, true)            \
  X(B, AlternativBetonausbruch, 630, false, true) \
  X(S, mind_TR029, 631, u"", true)                \
  X(I, hefmax, 632, 0, false)                     \
  X(D, TauRk_40_24_Trocken_cr, 633, 0.0, true)    \
  X(D, TauRk_40_24_Wasser_cr, 634, 0.0, true)     \
  X(D, TauRk_60_43_Trocken_cr, 635, 0.0, true)    \
  X(D, TauRk_60_43_Wasser_cr, 636, 0.0, true)     \
  X(D, TauRk_72_43_Trocken_cr, 637, 0.0, true)    \
  X(D, TauRk_72_43_Wasser_cr, 638, 0.0, true)     \
  X(D, GammaMc_Wasser, 639, 0.0, true)            \
  X(D, GammaMp_Wasser, 640, 0.0, true)            \
  X(D, GammaMsp_Wasser, 641, 0.0, true)           \
  X(S, Ccrsp_TR029_h1, 642, u"", true)            \
  X(S, Ccrsp_TR029_h2, 643, u"", true)            \
  X(S, Scrsp_TR029_h, 644, u"", true)             \
  X(D, TauRk_80_50_Trocken_cr, 645, 0.0, true)    \
  X(D, TauRk_80_50_Wasser_cr, 646, 0.0, true)     \
  X(D, TauRk_40_24_Trocken_ucr, 647, 0.0, true)   \
  X(D, TauRk_40_24_Wasser_ucr, 648, 0.0, true)    \
  X(D, TauRk_60_43_Trocken_ucr, 649, 0.0, true)   \
  X(D, TauRk_60_43_Wasser_ucr, 650, 0.0, true)    \
  X(D, TauRk_72_43_Trocken_ucr, 651, 0.0, true)   \
  X(D, TauRk_72_43_Wasser_ucr, 652, 0.0, true)    \
  X(D, TauRk_80_50_Trocken_ucr, 653, 0.0, true)   \
  X(D, TauRk_80_50_Wasser_ucr, 654, 0.0, true)    \
  X(D, TauRk_120_72_Trocken_cr, 655, 0.0, true)   \
  X(D, TauRk_120_72_Wasser_cr, 656, 0.0, true)    \
  X(D, TauRk_120_72_Trocken_ucr, 657, 0.0, true)  \
  X(D, TauRk_120_72_Wasser_ucr, 658, 0.0, true)

// Double values of the result item: X(name, id, cleared by Clear). Utilisations
// are in percent; the units of the other values are those in which the
// writing design library computes them.
#define VELTA_ERGEBNIS_DOUBLES(X)                  \
  X(Interaktion, 203, true)                        \
  X(Vrksh, 424, true)                              \
  X(MaxAuslastung_Stahlversagen, 607, true)        \
  X(MaxAuslastung_Herausziehen, 608, true)         \
  X(MaxAuslastung_Betonausbruch, 610, true)        \
  X(Nrkc, 611, true)                               \
  X(Nrkc0, 612, true)                              \
  X(Acn0, 613, true)                               \
  X(Acn, 614, true)                                \
  X(Psisn, 615, true)                              \
  X(Psiren, 616, true)                             \
  X(Psiecn, 617, true)                             \
  X(Psiucrn, 618, true)                            \
  X(Nrksp, 627, true)                              \
  X(Nrkc0sp, 628, true)                            \
  X(Acnsp, 629, true)                              \
  X(Acn0sp, 630, true)                             \
  X(MaxAuslastung_Spalten, 631, true)              \
  X(Psisnsp, 632, true)                            \
  X(Psirensp, 633, true)                           \
  X(Psiecnsp, 634, true)                           \
  X(Psihsp, 636, true)                             \
  X(MaxAuslastung_StahlversagenQ, 640, true)       \
  X(MaxAuslastung_StahlversagenQH, 641, true)      \
  X(MaxAuslastung_BetonausbruchQDuebel, 644, true) \
  X(AcnPryoutDuebel, 645, true)                    \
  X(VsdhPryoutDuebel, 646, true)                   \
  X(PsisnPryoutDuebel, 647, true)                  \
  X(NrkcPryoutDuebel, 648, true)                   \
  X(VrkcpDuebel, 649, true)                        \
  X(Vrkcp, 650, true)                              \
  X(NrkcPryout, 651, true)                         \
  X(AcnPryout, 652, true)                          \
  X(MaxAuslastung_BetonausbruchQ, 653, true)       \
  X(Vrkc1, 654, true)                              \
  X(Vrkc01, 655, true)                             \
  X(Acv1, 656, true)                               \
  X(Acv01, 657, true)                              \
  X(Psisv1, 658, true)                             \
  X(Psihv1, 659, true)                             \
  X(Psiav1, 660, true)                             \
  X(Psiecv1, 661, true)                            \
  X(Psiucrv, 662, true)                            \
  X(MaxAuslastung_BetonkantenbruchQ, 663, true)    \
  X(Vrkc2, 664, true)                              \
  X(Vrkc02, 665, true)                             \
  X(Acv2, 666, true)                               \
  X(Acv02, 667, true)                              \
  X(Psisv2, 668, true)                             \
  X(Psihv2, 669, true)                             \
  X(Psiav2, 670, true)                             \
  X(Psiecv2, 671, true)                            \
  X(Vrkc3, 672, true)                              \
  X(Vrkc03, 673, true)                             \
  X(Acv3, 674, true)                               \
  X(Acv03, 675, true)                              \
  X(Psisv3, 676, true)                             \
  X(Psihv3, 677, true)                             \
  X(Psiav3, 678, true)                             \
  X(Psiecv3, 679, true)                            \
  X(Vrkc4, 680, true)                              \
  X(Vrkc04, 681, true)                             \
  X(Acv4, 682, true)                               \
  X(Acv04, 683, true)                              \
  X(Psisv4, 684, true)                             \
  X(Psihv4, 685, true)                             \
  X(Psiav4, 686, true)                             \
  X(Psiecv4, 687, true)                            \
  X(Acn0Pryout, 688, true)                         \
  X(Betan, 701, true)                              \
  X(Betav, 702, true)                              \
  X(GammaFN, 718, true)                            \
  X(GammaFV, 719, true)                            \
  X(Nrkch, 800, true)                              \
  X(NrkchS, 801, true)                             \
  X(Vrkcph, 802, true)                             \
  X(Vrkch, 803, true)                              \
  X(Vrkch2, 804, true)                             \
  X(Vrkch3, 805, true)                             \
  X(Vrkch4, 806, true)                             \
  X(Nrks_erg, 850, false)                          \
  X(Nrkp_erg, 851, false)                          \
  X(Vrks_erg, 852, false)                          \
  X(Mrks_erg, 853, false)                          \
  X(Psignp, 854, true)                             \
  X(Psignp0, 855, true)                            \
  X(PsisnPryout, 856, true)                        \
  X(Psiecnp, 857, true)                            \
  X(Psirenp, 858, true)                            \
  X(ApnPryout, 859, true)                          \
  X(NrkpPryout, 860, true)                         \
  X(Vsdg_Pryout, 862, true)                        \
  X(Psirev, 863, true)                             \
  X(TauRk, 864, true)                              \
  X(NrkcPryoutKegel, 865, true)                    \
  X(Hebelarm, 866, true)                           \
  X(Mrks0_Bemessung, 867, true)                    \
  X(MaxAuslastung, 920, true)                      \
  X(Nsdh, 973, true)                               \
  X(Nsdg, 974, true)                               \
  X(Vsdh, 975, true)                               \
  X(Vsdg, 976, true)                               \
  X(Vsdg_Betonkantenbruch1, 977, true)             \
  X(Vsdg_Betonkantenbruch2, 978, true)             \
  X(Vsdg_Betonkantenbruch3, 979, true)             \
  X(Vsdg_Betonkantenbruch4, 982, true)             \
  X(Frd, 984, true)                                \
  X(Frd0, 985, true)                               \
  X(Nrkp0, 986, true)                              \
  X(Apn0, 987, true)                               \
  X(Apn, 988, true)                                \
  X(Psisnp, 989, true)

// Id constants per item, e.g. GeometrieId::b1 == 105.
#define VELTA_PL_ID_CONST(kind, name, id, def, written) inline constexpr int32_t name = id;
#define VELTA_PL_ERG_ID_CONST(name, id, cleared) inline constexpr int32_t name = id;
namespace BelastungId {
VELTA_BELASTUNG_VALUES(VELTA_PL_ID_CONST)
inline constexpr int32_t ShortTimeTemperature = 23;
inline constexpr int32_t LongTimeTemperature = 24;
}  // namespace BelastungId
namespace GeometrieId {
VELTA_GEOMETRIE_VALUES(VELTA_PL_ID_CONST)
inline constexpr int32_t h = 107;
inline constexpr int32_t LanglochValue = 115;
}  // namespace GeometrieId
namespace MaterialId {
VELTA_MATERIAL_VALUES(VELTA_PL_ID_CONST)
inline constexpr int32_t BewehrungRBO3vorh = 250;
}  // namespace MaterialId
namespace AnschlussprofilId {
VELTA_ANSCHLUSSPROFIL_VALUES(VELTA_PL_ID_CONST)
}  // namespace AnschlussprofilId
namespace DuebelListId {
VELTA_DUEBELLIST_VALUES(VELTA_PL_ID_CONST)
}  // namespace DuebelListId
namespace DuebelId {
// Per-anchor values; those of load combination i lie at the base id + 10·i.
inline constexpr int32_t DPoint_x = 550;
inline constexpr int32_t DPoint_y = 551;
inline constexpr int32_t Kraft = 552;
inline constexpr int32_t QuerKraft = 553;
inline constexpr int32_t Moment = 554;
inline constexpr int32_t QuerKraft_y = 556;
inline constexpr int32_t QuerKraft_z = 557;
inline constexpr int32_t Torsion_y = 558;
inline constexpr int32_t Torsion_z = 559;
inline constexpr int32_t Moment_Vz = 560;
inline constexpr int32_t Moment_Vy = 561;
}  // namespace DuebelId
namespace ErgebnisId {
VELTA_ERGEBNIS_DOUBLES(VELTA_PL_ERG_ID_CONST)
inline constexpr int32_t SchwerpunktD_x = 601;
inline constexpr int32_t SchwerpunktD_y = 602;
inline constexpr int32_t MaxH = 609;
inline constexpr int32_t NachweisPryoutEinzelduebel = 861;
inline constexpr int32_t Massgebend = 972;
inline constexpr int32_t VerfahrenInx = 999;
}  // namespace ErgebnisId
namespace ProgrammeinstellungenId {
inline constexpr int32_t AnnexC = 1022;
}  // namespace ProgrammeinstellungenId
#undef VELTA_PL_ID_CONST
#undef VELTA_PL_ERG_ID_CONST

// Design method index of the result item (VerfahrenInx).
inline constexpr uint8_t kVerfahrenEtagAnnexC = 3;
inline constexpr uint8_t kVerfahrenTR029 = 8;

// Named accessors generated from the value lists.
#define VELTA_PL_TYPE_I int32_t
#define VELTA_PL_TYPE_D double
#define VELTA_PL_TYPE_B bool
#define VELTA_PL_TYPE_S std::u16string
#define VELTA_PL_GET_I GetInteger
#define VELTA_PL_GET_D GetDouble
#define VELTA_PL_GET_B GetBoolean
#define VELTA_PL_GET_S GetString
#define VELTA_PL_SET_I SetInteger
#define VELTA_PL_SET_D SetDouble
#define VELTA_PL_SET_B SetBoolean
#define VELTA_PL_SET_S SetString
#define VELTA_PL_ACCESSOR(kind, name, id, def, written)                 \
  VELTA_PL_TYPE_##kind name() const { return VELTA_PL_GET_##kind(id); } \
  void Set##name(const VELTA_PL_TYPE_##kind& v) { VELTA_PL_SET_##kind(id, v); }

// Edge and shear direction of the shear-carrying-anchor rules
// (shear_anchors.h): the concrete edges in the order of the edge distances c1
// (left, x minimum), c2 (right), c3 (bottom, y minimum), c4 (top), and any
// edge; shear along y (plate x), along z (plate y), or no direction.
enum TRand : uint8_t { rac1, rac2, rac3, rac4, raany };
enum TDir : uint8_t { ydir, zdir, alldir };

namespace DLLDatenstruktur {

// Common part of the item views: the list and the bound item.
class TItemView {
 public:
  explicit TItemView(TUniversalList* list) : FUniList(list) {}
  ~TItemView() { FUniObject = nullptr; }
  TItemView(const TItemView&) = delete;
  TItemView& operator=(const TItemView&) = delete;

  TUniversalList* UniList() const { return FUniList; }
  TUniversalObject* UniObject() const { return FUniObject; }
  bool IsBound() const { return FUniObject != nullptr; }

 protected:
  // Appends the item (ID = type id = typ, ID2 = 0) with its short-property
  // list and binds it; False without a list.
  bool CreateItem(int32_t typ, const char16_t* name);
  // Binds the first object of the list's tree with ID = typ, ID2 = 0; False
  // (and unbound) when the list is nil or holds no such object.
  bool BindItem(TUniversalList* list, int32_t typ);

  // Values of the item by id; each view makes public those of its kinds.
  int32_t GetInteger(int32_t id) const;
  void SetInteger(int32_t id, int32_t v);
  double GetDouble(int32_t id) const;
  void SetDouble(int32_t id, double v);
  bool GetBoolean(int32_t id) const;
  void SetBoolean(int32_t id, bool v);
  std::u16string GetString(int32_t id) const;
  void SetString(int32_t id, const std::u16string& v);

  TUniversalList* FUniList = nullptr;
  TUniversalObject* FUniObject = nullptr;
};

// Item 102: plate and anchor-group geometry (whole mm unless noted).
class TGeometrie : public TItemView {
 public:
  using TItemView::TItemView;
  bool CreateGeometrie();
  bool LoadGeometrieFromUniList(TUniversalList* list);

  using TItemView::GetInteger;
  using TItemView::SetInteger;

  VELTA_GEOMETRIE_VALUES(VELTA_PL_ACCESSOR)
  // Plate thickness, mm; 1.0 when missing (a stored value that is not a
  // number reads as it is stored).
  double h() const;
  void Seth(double v);
  TLangLoecher LanglochValue() const;
  void SetLanglochValue(TLangLoecher v);
};

// Item 101: loads (forces in N, moments in Nmm).
class TBelastung : public TItemView {
 public:
  using TItemView::TItemView;
  bool CreateBelastung();
  bool LoadBelastungFromUniList(TUniversalList* list);

  using TItemView::GetBoolean;
  using TItemView::GetDouble;
  using TItemView::GetInteger;
  using TItemView::SetBoolean;
  using TItemView::SetDouble;
  using TItemView::SetInteger;

  VELTA_BELASTUNG_VALUES(VELTA_PL_ACCESSOR)
  // Temperatures of the base material, °C; 20 when missing.
  int32_t ShortTimeTemperature() const;
  void SetShortTimeTemperature(int32_t v);
  int32_t LongTimeTemperature() const;
  void SetLongTimeTemperature(int32_t v);

  // The load of combination i (0, 1, 2): with design values combination 0 is
  // the design value and 1 and 2 are 0; otherwise gammag·G + gammaq·Q,
  // 1.0·G + gammaq·Q and gammag·G. Any other i gives 0.
  double GetN_Kombination(int32_t i) const;
  double GetQy_Kombination(int32_t i) const;
  double GetQz_Kombination(int32_t i) const;
  double GetMx_Kombination(int32_t i) const;
  double GetMy_Kombination(int32_t i) const;
  double GetMz_Kombination(int32_t i) const;
  // One combination with design values, three otherwise.
  int32_t AnzahlKombinationen() const;

 private:
  double Kombination(int32_t i, int32_t id_g, int32_t id_q, int32_t id_d) const;
};

// Item 103: concrete and plate steel (not the anchor-steel enumeration of
// CommonTypes).
class TMaterial : public TItemView {
 public:
  using TItemView::TItemView;
  bool CreateMaterial();
  bool LoadMaterialFromUniList(TUniversalList* list);

  using TItemView::GetBoolean;
  using TItemView::GetDouble;
  using TItemView::GetInteger;
  using TItemView::GetString;
  using TItemView::SetBoolean;
  using TItemView::SetDouble;
  using TItemView::SetInteger;
  using TItemView::SetString;

  VELTA_MATERIAL_VALUES(VELTA_PL_ACCESSOR)
  // Reinforcement present; True when missing.
  bool BewehrungRBO3vorh() const;
  void SetBewehrungRBO3vorh(bool v);
};

// Item 104: the steel profile welded onto the plate.
class TAnschlussprofil : public TItemView {
 public:
  using TItemView::TItemView;
  bool CreateAnschlussprofil();
  bool LoadAnschlussprofilFromUniList(TUniversalList* list);

  using TItemView::GetBoolean;
  using TItemView::GetDouble;
  using TItemView::SetBoolean;
  using TItemView::SetDouble;

  VELTA_ANSCHLUSSPROFIL_VALUES(VELTA_PL_ACCESSOR)

  // The profile outline centred on the load point (ey, ez): bp along x and hp
  // along y when Einbaurichtung, the two swapped otherwise.
  TDoubleRect SetBorderRect(double ey, double ez) const;
};

// One anchor: child item (type 106) of the anchor list, ID = anchor number.
// The values of load combination i (0, 1, 2) lie at the base id + 10·i; a
// setter with another i writes nothing, a getter with another i gives 0.
class TPrivateDuebel {
 public:
  TPrivateDuebel(TUniversalList* list, TUniversalObject* item) : FUniList(list), FUniObject(item) {}
  ~TPrivateDuebel() { FUniObject = nullptr; }
  TPrivateDuebel(const TPrivateDuebel&) = delete;
  TPrivateDuebel& operator=(const TPrivateDuebel&) = delete;

  TUniversalObject* UniObject() const { return FUniObject; }
  // The anchor number (the item's ID).
  int32_t ObjectID() const;

  // Position in plate coordinates, mm; 0 where missing.
  TDuebelPoint2D DPoint() const;
  void SetDPoint(const TDuebelPoint2D& p);

  // Tension force, N.
  void SetKraft(int32_t i, double v);
  double GetKraft(int32_t i) const;
  // Resultant shear force, N.
  void SetQuerKraft(int32_t i, double v);
  double GetQuerKraft(int32_t i) const;
  // Resultant bending moment from shear with lever arm, Nmm (no reader).
  void SetMoment(int32_t i, double v);
  // Direct shear shares along y and z, N.
  void SetQuerKraft_y(int32_t i, double v);
  double GetQuerKraft_y(int32_t i) const;
  void SetQuerKraft_z(int32_t i, double v);
  double GetQuerKraft_z(int32_t i) const;
  // Shear shares from torsion along y and z, N.
  void SetTorsion_y(int32_t i, double v);
  double GetTorsion_y(int32_t i) const;
  void SetTorsion_z(int32_t i, double v);
  double GetTorsion_z(int32_t i) const;
  // Bending moments from the z and the y shear, Nmm.
  void SetMoment_Vz(int32_t i, double v);
  double GetMoment_Vz(int32_t i) const;
  void SetMoment_Vy(int32_t i, double v);
  double GetMoment_Vy(int32_t i) const;

  // Writes 0 into all 27 per-combination values.
  void Clear();
  // The largest tension (shear) force of the three combinations, at least 0.
  double MaxKraft() const;
  double MaxQuerKraft() const;

 private:
  void SetKombi(int32_t base, int32_t i, double v);
  double GetKombi(int32_t base, int32_t i) const;

  TUniversalList* FUniList = nullptr;
  TUniversalObject* FUniObject = nullptr;
};

// Item 105: the anchor product of the run and its anchors.
class TDuebelList : public TItemView {
 public:
  using TItemView::TItemView;
  ~TDuebelList();

  // Creates the item with its defaults and the anchors of the layout of the
  // given geometry; creates nothing without a list. Returns 0.
  int32_t CreateDuebelList(const TGeometrie& geometrie);
  bool LoadDuebelListFromUniList(TUniversalList* list);

  using TItemView::GetBoolean;
  using TItemView::GetDouble;
  using TItemView::GetInteger;
  using TItemView::GetString;
  using TItemView::SetBoolean;
  using TItemView::SetDouble;
  using TItemView::SetInteger;
  using TItemView::SetString;

  VELTA_DUEBELLIST_VALUES(VELTA_PL_ACCESSOR)

  // Number of anchor child items.
  int32_t Count() const;
  int32_t GetCount() const { return Count(); }
  // Anchor i, 0-based in child order; i must lie in 0..Count-1.
  TPrivateDuebel& GetItem(int32_t i) const;
  // Clear of every anchor.
  void Clear_Belastung();
  // Appends one anchor at the point (ID = new count, name "Duebel<ID>").
  TPrivateDuebel& NewItem(const TDuebelPoint2D& p);
  // Appends the anchors of the geometry's pattern (anchor layout).
  void PrepareDuebel(const TGeometrie& geometrie);
  // Drops all anchors and builds them anew from the geometry.
  void NewChildList(const TGeometrie& geometrie);
  // Centroid of the anchor positions, each coordinate rounded half to even;
  // (0, 0) without anchors or when a position cannot be read.
  TPoint GetSchwerpunkt() const;
  // Sum of the tension forces of combination i over all anchors, N.
  double SummeKraft(int32_t i) const;

  // Shear-carrying anchors (shear_anchors.cpp).
  bool IsDuebelValid(int32_t i, const TGeometrie& geometrie, TRand rand, TDir dir, const TPrivateDuebel& duebel,
                     const TBelastung& belastung) const;
  int32_t AnzahlQuerkraftDuebel_y(int32_t i, const TGeometrie& geometrie, const TBelastung& belastung) const;
  int32_t AnzahlQuerkraftDuebel_z(int32_t i, const TGeometrie& geometrie, const TBelastung& belastung) const;

 private:
  void FreeItems();
  TUniversalObject* CreatePrivateDuebel(int32_t id);

  std::vector<std::unique_ptr<TPrivateDuebel>> FItems;
};

// Item 110: program settings; read by the TR 029 library only.
class TProgrammeinstellungen : public TItemView {
 public:
  using TItemView::TItemView;
  bool CreateProgrammeinstellungen();
  bool LoadProgrammeinstellungenFromUniList(TUniversalList* list);
  // True when missing or not a Boolean.
  bool AnnexC() const;
  void SetAnnexC(bool v);
};

// Copies the concrete values of the class text Baustoffguete into fck_cube
// (N/mm²), PsiBeton (the product's increasing factor, at least 1.0) and Eb
// (N/mm²); any other text changes nothing.
void SetBetonkennwerte(TMaterial& material, const TDuebelList& duebel);

}  // namespace DLLDatenstruktur

#undef VELTA_PL_ACCESSOR
#undef VELTA_PL_TYPE_I
#undef VELTA_PL_TYPE_D
#undef VELTA_PL_TYPE_B
#undef VELTA_PL_TYPE_S
#undef VELTA_PL_GET_I
#undef VELTA_PL_GET_D
#undef VELTA_PL_GET_B
#undef VELTA_PL_GET_S
#undef VELTA_PL_SET_I
#undef VELTA_PL_SET_D
#undef VELTA_PL_SET_B
#undef VELTA_PL_SET_S

}  // namespace velta::design
