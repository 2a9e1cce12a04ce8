/*
 * Computes the numeric building blocks of a bonded-anchor check: bond strength lookup, spacing and
 * group factors, splitting distances and limits on embedment depth and member thickness. Almost
 * everything is a free function without shared state; SplittingEvaluator alone keeps data, namely
 * formulas compiled once so that a depth search can evaluate them repeatedly. Catalogue values
 * that are missing or cannot be evaluated raise ECatalogueDataError, while thickness or depth
 * arithmetic that leaves the usable number range raises ECalculationError. DepthLimitOf records
 * which constraint won along with the depth, and DepthLimitText turns that record into a message.
 */
#include "calc/tr029/tr029_equations.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "calc/frame/calc_error.h"
#include "calc/plate/aputils.h"
#include "objectstore/parser.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velta::calc {

namespace {

double Column(const BondStrengthRow& r, bool cracked, bool flooded) {
  if (cracked) return flooded ? r.crackedFlooded : r.crackedDry;
  return flooded ? r.uncrackedFlooded : r.uncrackedDry;
}

std::string TemperatureText(int32_t shortTerm, int32_t longTerm) {
  return std::to_string(shortTerm) + " °C short-term / " + std::to_string(longTerm) + " °C long-term";
}

}  // namespace

// A covering range whose entry is 0 is passed over, so a hotter range can supply the value. For
// 50/40 °C the 40/24 row fails, 60/43 is read first, and 72/43 follows if that entry is 0.
double GetTauRk(const BondStrengthTable& table, int32_t shortTerm, int32_t longTerm, bool cracked, bool flooded) {
  for (size_t r = 0; r < kTemperatureRanges.size(); ++r) {
    if (shortTerm > kTemperatureRanges[r].shortTerm || longTerm > kTemperatureRanges[r].longTerm) {
      continue;
    }
    const double v = Column(table[r], cracked, flooded);
    if (v > 0) return v;
  }
  return 0.0;
}

double RequireTauRk(const BondStrengthTable& table, int32_t shortTerm, int32_t longTerm, bool cracked, bool flooded) {
  const double v = GetTauRk(table, shortTerm, longTerm, cracked, flooded);
  if (!(v > 0) || !std::isfinite(v)) {
    throw ECatalogueDataError(std::string("catalogue data error: the bond strength tau_Rk,") +
                              (cracked ? "cr" : "ucr") + " of the anchor for " + (cracked ? "cracked" : "uncracked") +
                              " concrete and a " + (flooded ? "flooded" : "dry") +
                              " drill hole is 0 for the member temperatures " + TemperatureText(shortTerm, longTerm) +
                              "; the anchor cannot be designed for them");
  }
  return v;
}

double ScrNp(double d, double tauRkUcr, double hef) {
  return std::min(20.0 * d * std::pow(tauRkUcr / 7.5, 0.5), 3.0 * hef);
}

double NRkp0(double d, double hef, double tauRk, double psiC) {
  return std::numbers::pi / 1000.0 * d * hef * tauRk * psiC;
}

// Four anchors give sqrt(n) = 2, so the factor falls from 2 towards 1 as the ratio inside the
// power rises to 1; beyond that the lower bound holds it at 1.
double PsiGNp0(int32_t anchors, double d, double tauRk, double psiC, bool cracked, double hef, double fckCube) {
  const double k = cracked ? 2.3 : 3.2;
  const double rn = std::sqrt(static_cast<double>(anchors));
  const double v = rn - (rn - 1.0) * std::pow(d * tauRk * psiC / (k * std::sqrt(hef * fckCube)), 1.5);
  return std::max(v, 1.0);
}

// Falls from psi_g,Np^0 at s = 0 to 1 at s = s_cr,Np, and the bound keeps wider spacings at 1.
// With 1.5, s = 50 and s_cr,Np = 200 the result is 1.5 - 0.5 * 0.5 = 1.25.
double PsiGNp(double psiGNp0, double s, double scrNp) {
  return std::max(psiGNp0 - std::pow(s / scrNp, 0.5) * (psiGNp0 - 1.0), 1.0);
}

// Each direction is averaged first, so both weigh the same however many spacings they hold: b
// spacings of 100 and 100 with one d spacing of 200 give 150, not 133.
double MittlererAchsabstand(const GroupData& g) {
  auto mean = [&g](int first) {
    double sum = 0;
    int n = 0;
    for (int k = first; k < first + 3; ++k) {
      if (g.spacingValid[k]) {
        sum += g.spacings[k];
        ++n;
      }
    }
    return n == 0 ? 0.0 : sum / n;
  };
  const double sb = mean(kB1);
  const double sd = mean(kD1);
  if (!IsZero(sb) && !IsZero(sd)) return (sb + sd) / 2.0;
  return std::max(sb, sd);
}

int32_t MindestBauteildicke(double d, double d0, int32_t hef) {
  // The sum is formed in 64 bits so that a depth near the int32 maximum cannot overflow before the
  // clamp.
  if (d < 20.0) return static_cast<int32_t>(std::clamp<int64_t>(int64_t{hef} + 30, 100, kMaxInt));
  const double v = std::ceil(hef + 2.0 * d0);
  // Written as a negated range test so that NaN is rejected too; converting such a value to
  // int32_t would be undefined.
  if (!(v > -2147483648.0 && v < 2147483647.0)) {
    throw ECalculationError("calculation error: the minimum member thickness h_min is out of range");
  }
  return static_cast<int32_t>(v);
}

double PsiHspTr029(double h, double hMin, double hef) {
  double v = std::pow(h / hMin, 2.0 / 3.0);
  // The order matters: the cap comes last and may push the factor below 1. For h_ef = 40 and h_min
  // = 100 it is 0.8^(2/3), about 0.86, whatever h is.
  v = std::max(v, 1.0);
  return std::min(v, std::pow(2.0 * hef / hMin, 2.0 / 3.0));
}

namespace {

[[noreturn]] void FormulaError(const std::u16string& formula, const char* name, const char* what) {
  throw ECatalogueDataError(std::string("catalogue data error: the formula ") + name + " (" + what +
                            ") of the anchor, \"" + platform::Utf16ToUtf8(formula) + "\", cannot be evaluated");
}

double Wert(const store::TCompiledFormula& f, std::span<const double> values, const std::u16string& formula,
            const char* name, const char* what) {
  const store::TCompiledFormula::Result r = f.Evaluate(values);
  const double v = static_cast<double>(r.value);
  if (r.failed || !std::isfinite(v)) FormulaError(formula, name, what);
  return v;
}

// The variables of the formulas: c_cr,sp knows h_ef, d and h; s_cr,sp also
// c_cr,sp.
constexpr std::u16string_view kNames[] = {u"HEF", u"D", u"H"};
constexpr std::u16string_view kNamesWithCcrsp[] = {u"HEF", u"D", u"H", u"CCRSP"};

}  // namespace

// Keeps a pointer to f for the formula text in error messages, so f must outlive the evaluator.
SplittingEvaluator::SplittingEvaluator(const SplittingFormulas& f)
    : formulas_(&f), ccrspH1_(f.ccrspH1, kNames), ccrspH2_(f.ccrspH2, kNames), scrsp_(f.scrsp, kNamesWithCcrsp) {}

SplittingDistances SplittingEvaluator::Evaluate(double hef, double d, double h, double cMinMember) const {
  const SplittingFormulas& f = *formulas_;
  // With c_min = 100 the added term is about 158, so h_ef = 80 selects the first formula for h =
  // 200 and the second for h = 250.
  const bool first = hef + 5.0 * std::pow(cMinMember, 0.75) > h;
  SplittingDistances out;
  // Values are matched to variables by position, so this order must stay that of kNames.
  const double values[] = {hef, d, h};
  out.ccrsp = first ? Wert(ccrspH1_, values, f.ccrspH1, "Ccrsp_TR029_h1", "c_cr,sp")
                    : Wert(ccrspH2_, values, f.ccrspH2, "Ccrsp_TR029_h2", "c_cr,sp");
  const double withCcrsp[] = {hef, d, h, out.ccrsp};
  out.scrsp = Wert(scrsp_, withCcrsp, f.scrsp, "Scrsp_TR029_h", "s_cr,sp");
  return out;
}

// Compiles all three formulas on each call; loops should hold a SplittingEvaluator instead.
SplittingDistances SpaltKennwerteTR029(const SplittingFormulas& f, double hef, double d, double h, double cMinMember) {
  return SplittingEvaluator(f).Evaluate(hef, d, h, cMinMember);
}

DepthLimit DepthLimitOf(const DepthLimitInput& in, const GroupData& g) {
  using Cause = DepthLimit::Cause;
  int64_t m = in.productHefMax;
  DepthLimit r{in.productHefMax, Cause::Product, in.productHefMax};
  // A limit below the ones before it sets the depth.
  const auto begrenze = [&](int64_t v, Cause cause, int32_t wert) {
    // The strict comparison leaves the earlier cause in place on a tie. With a product depth of
    // 160, h = 200 and d = 12, the 170 from the thickness changes nothing, but an edge distance of
    // 110 then lowers the limit to 11.
    if (v < m) {
      m = v;
      r.cause = cause;
      r.causeValue = wert;
    }
  };
  if (in.d < 20.0) {
    begrenze(int64_t{in.dicke} - 30, Cause::MemberThickness, in.dicke);
  } else {
    const double t = std::floor(in.dicke - 2.0 * in.d0);
    if (!std::isfinite(t)) {
      throw ECalculationError("calculation error: the drill hole diameter d0 is not a finite number");
    }
    begrenze(static_cast<int64_t>(std::max(t, -2147483648.0)), Cause::MemberThickness, in.dicke);
  }
  if (in.annexC && in.shearOrTorsionLoad &&
      (TAPUtils::IsDreierGruppe(g.typ) || TAPUtils::IsSechserGruppe(g.typ) || TAPUtils::IsAchterGruppe(g.typ))) {
    for (int i = 0; i < kMaxCombinations; ++i) {
      for (int k = 0; k < 4; ++k) {
        const int32_t c = RandabstandV(g, i, k);
        // kMaxInt means there is no distance to consider, so it sets no limit.
        if (c == kMaxInt) continue;
        begrenze(static_cast<int64_t>(std::floor(c / 10.0)), Cause::EdgeDistance, c);
      }
    }
  }
  // m starts as an int32_t and only decreases, so just the lower end needs guarding. The limit may
  // be negative: h = 20 with d = 12 gives -10.
  r.value = static_cast<int32_t>(std::max<int64_t>(m, -2147483648LL));
  return r;
}

int32_t MaxVerankerungstiefe(const DepthLimitInput& in, const GroupData& g) { return DepthLimitOf(in, g).value; }

// Expects the same input that produced the limit, because d and d0 are read again to name the
// thickness rule applied.
std::string DepthLimitText(const DepthLimit& limit, const DepthLimitInput& in) {
  const std::string hoechstens = " allows at most " + std::to_string(limit.value) + " mm";
  switch (limit.cause) {
    case DepthLimit::Cause::Product:
      return "the anchor's largest embedment depth is " + std::to_string(limit.value) + " mm";
    case DepthLimit::Cause::MemberThickness:
      return "the member thickness h = " + std::to_string(limit.causeValue) + " mm" + hoechstens +
             (in.d < 20.0 ? " (h - 30 mm)" : " (h - 2 d0, d0 = " + platform::FormatGeneralNumber(in.d0) + " mm)");
    case DepthLimit::Cause::EdgeDistance:
      return "the edge distance c = " + std::to_string(limit.causeValue) +
             " mm of the anchors loaded in shear towards it" + hoechstens + " (c / 10)";
  }
  return {};
}

}  // namespace velta::calc
