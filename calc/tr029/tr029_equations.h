// Equations of the bonded-anchor design on plain values (mm, N/mm², kN for
// catalogue resistances, N for design forces): bond strength by temperature
// range and hole condition, the combined pull-out and concrete cone factors,
// the splitting values of the catalogue's formula strings, the minimum
// member thickness and the largest permitted embedment depth.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "calc/frame/group_geometry.h"
#include "objectstore/parser.h"

namespace velta::calc {

// Bond strengths tau_Rk (N/mm²) of one temperature range; 0 where the
// product has no value.
struct BondStrengthRow {
  double crackedDry = 0, crackedFlooded = 0, uncrackedDry = 0, uncrackedFlooded = 0;
};

// The temperature ranges (short-term / long-term member temperature, °C) in
// the order in which they are tried.
struct TemperatureRange {
  int32_t shortTerm;
  int32_t longTerm;
};
inline constexpr std::array<TemperatureRange, 5> kTemperatureRanges{
    {{40, 24}, {60, 43}, {72, 43}, {80, 50}, {120, 72}}};

using BondStrengthTable = std::array<BondStrengthRow, kTemperatureRanges.size()>;

// The bond strength of the first range that covers both temperatures and
// has a value above 0 for the concrete and hole condition; 0 when none has.
double GetTauRk(const BondStrengthTable& table, int32_t shortTerm, int32_t longTerm, bool cracked, bool flooded);
// The same, but a bond strength of 0 raises ECatalogueDataError naming the
// temperatures and the condition.
double RequireTauRk(const BondStrengthTable& table, int32_t shortTerm, int32_t longTerm, bool cracked, bool flooded);

// s_cr,Np = min(20 d (tau_Rk,ucr / 7.5)^0.5, 3 h_ef).
double ScrNp(double d, double tauRkUcr, double hef);
// N_Rk,p^0 = pi / 1000 * d * h_ef * tau_Rk * psi_c (kN).
double NRkp0(double d, double hef, double tauRk, double psiC);
// psi_g,Np^0 = sqrt(n) - (sqrt(n) - 1) (d tau_Rk psi_c / (k sqrt(h_ef f_ck,cube)))^1.5,
// at least 1, with k = 2.3 in cracked and 3.2 in uncracked concrete.
double PsiGNp0(int32_t anchors, double d, double tauRk, double psiC, bool cracked, double hef, double fckCube);
// psi_g,Np = psi_g,Np^0 - (s / s_cr,Np)^0.5 (psi_g,Np^0 - 1), at least 1.
double PsiGNp(double psiGNp0, double s, double scrNp);

// Mean spacing of the group: the mean of the existing b spacings and of the
// existing d spacings, averaged when both are non-zero, else the larger;
// 0 for a single anchor.
double MittlererAchsabstand(const GroupData& g);

// Minimum member thickness: max(h_ef + 30, 100) for d < 20 mm, else
// Ceil(h_ef + 2 d0).
int32_t MindestBauteildicke(double d, double d0, int32_t hef);
// psi_h,sp = (h / h_min)^(2/3), at least 1, then at most (2 h_ef / h_min)^(2/3).
double PsiHspTr029(double h, double hMin, double hef);

// The splitting formulas of the catalogue: c_cr,sp for the two
// member-thickness cases and s_cr,sp (which may use CCRSP), in the
// variables HEF, D, H and CCRSP.
struct SplittingFormulas {
  std::u16string ccrspH1;
  std::u16string ccrspH2;
  std::u16string scrsp;
};
struct SplittingDistances {
  double ccrsp = 0;
  double scrsp = 0;
};
// Evaluates the formulas for the depth h_ef, the anchor diameter d, the
// member thickness h and the smallest edge distance of the member: the first
// formula of c_cr,sp when h_ef + 5 c_min^0.75 > h, else the second. A formula
// that does not parse or cannot be evaluated raises ECatalogueDataError that
// names it.
SplittingDistances SpaltKennwerteTR029(const SplittingFormulas& f, double hef, double d, double h, double cMinMember);

// The splitting formulas prepared once per design run, evaluated at every
// step of the depth search with the same results and errors as
// SpaltKennwerteTR029.
class SplittingEvaluator {
 public:
  explicit SplittingEvaluator(const SplittingFormulas& f);
  SplittingDistances Evaluate(double hef, double d, double h, double cMinMember) const;

 private:
  const SplittingFormulas* formulas_;
  store::TCompiledFormula ccrspH1_, ccrspH2_, scrsp_;
};

// What limits the largest permitted embedment depth.
struct DepthLimitInput {
  int32_t productHefMax = 0;  // the anchor's largest depth
  double d = 0;               // anchor diameter
  double d0 = 0;              // drill hole diameter
  int32_t dicke = 0;          // member thickness
  bool annexC = true;         // edge limits switched on
  // Whether any of Qy, Qz, Mx of combinations 0..2 is non-zero.
  bool shearOrTorsionLoad = false;
};
// The largest permitted embedment depth and what sets it: the anchor's
// largest depth, the member thickness h (h - 30 for d < 20 mm, else
// Floor(h - 2 d0)) or the edge distance c of the anchors that load an edge
// in shear (a tenth of it; with the edge limits on, for groups of three, six
// or eight anchors loaded in shear). Where two give the same depth the one
// named first sets it.
struct DepthLimit {
  enum class Cause : uint8_t { Product, MemberThickness, EdgeDistance };
  int32_t value = 0;
  Cause cause = Cause::Product;
  int32_t causeValue = 0;  // the anchor's depth, h or c (mm)
};
DepthLimit DepthLimitOf(const DepthLimitInput& in, const GroupData& g);
// The depth of DepthLimitOf.
int32_t MaxVerankerungstiefe(const DepthLimitInput& in, const GroupData& g);
// What the limit allows, for a message: "the member thickness h = 200 mm
// allows at most 170 mm (h - 30 mm)", "the edge distance c = 110 mm ...
// allows at most 11 mm (c / 10)", "the anchor's largest embedment depth is
// 160 mm".
std::string DepthLimitText(const DepthLimit& limit, const DepthLimitInput& in);

}  // namespace velta::calc
