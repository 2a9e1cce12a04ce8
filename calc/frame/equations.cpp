/*
 * Evaluates the closed formulas of the verifications from their arguments alone, without shared
 * state. Divisors and radicands are used as given, so callers must rule out zero and negative
 * values beforehand.
 */
#include "calc/frame/equations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velta::calc {

double Utilisation(double sN, double rkKN, double gamma) { return std::fabs(sN) * 0.1 / (rkKN / gamma); }

double NRkc0(double k1, double fckCube, double hef) { return k1 * 0.001 * std::sqrt(fckCube) * std::pow(hef, 1.5); }

double PsiSN(double cMin, double cCr) { return std::min(1.0, 0.7 + 0.3 * cMin / cCr); }

double PsiEcN(double ex, double ey, double s) {
  return std::min(1.0, 1.0 / (1.0 + 2.0 * std::fabs(ex) / s)) * std::min(1.0, 1.0 / (1.0 + 2.0 * std::fabs(ey) / s));
}

double PsiReN(bool dicht, double hef) { return dicht ? std::min(1.0, 0.5 + hef / 200.0) : 1.0; }

double PsiHsp(double dicke, double hMin) { return std::min(1.5, std::pow(dicke / hMin, 2.0 / 3.0)); }

double EdgeAlpha(double lf, double c1) { return 0.1 * std::pow(lf / c1, 0.5); }

double EdgeBeta(double dnom, double c1) { return 0.1 * std::pow(dnom / c1, 0.2); }

double VRkc0(double k1, double dnom, double hef, double fckCube, double c1, double alpha, double beta) {
  return k1 * std::pow(dnom, alpha) * std::pow(hef, beta) * std::sqrt(fckCube) * std::pow(c1, 1.5);
}

// The order decides: close-meshed reinforcement wins when both kinds are present, and uncracked
// concrete gets 1.0 regardless of reinforcement.
double PsireV(bool gerissen, bool engmaschigeBewehrung, bool geradeBewehrung) {
  if (!gerissen) return 1.0;
  if (engmaschigeBewehrung) return 1.4;
  if (geradeBewehrung) return 1.2;
  return 1.0;
}

double PsiSV(double c2, double c1) { return std::min(1.0, 0.7 + 0.3 * c2 / (1.5 * c1)); }

double PsiHV(double c1, double dicke) { return std::max(1.0, std::pow(1.5 * c1 / dicke, 0.5)); }

// At 0 degrees the result is 1; at 90 degrees sn is 0.4 and the factor reaches 2.5.
double PsiAlphaV(double alphaDeg) {
  const double a = alphaDeg * std::numbers::pi / 180.0;
  const double cs = std::cos(a), sn = std::sin(a) / 2.5;
  return std::max(1.0, std::sqrt(1.0 / (cs * cs + sn * sn)));
}

InteractionResult Interaction(double betaN, double betaV, bool steelGoverns) {
  InteractionResult r;
  if (betaN > 0 && betaV > 0) {
    r.both = true;
    const double n = betaN / 100.0, v = betaV / 100.0;
    if (steelGoverns) {
      r.alpha = 2.0;
      r.value = (n * n + v * v) * 100.0;
      r.beta = r.value;
      r.beta2 = 0;
      r.steelGoverns = true;
    } else {
      r.alpha = 1.5;
      r.beta = (std::pow(n, 1.5) + std::pow(v, 1.5)) * 100.0;
      // Including betaN and betaV keeps the linear form from dropping below the larger single
      // utilisation. The smaller form then counts: 90 and 90 give beta 170.8 and beta2 150, so
      // value is 150.
      r.beta2 = std::max({(n + v) * 100.0 / 1.2, betaN, betaV});
      r.value = r.beta2 < r.beta ? r.beta2 : r.beta;
      r.steelGoverns = false;
    }
  } else {
    r.value = std::max(betaN, betaV);
    r.beta = r.value;
    r.beta2 = 0;
  }
  return r;
}

}  // namespace velta::calc
