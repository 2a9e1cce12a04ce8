// Equations of the anchor verifications on plain values (mm, N/mm², kN for
// catalogue resistances, N for design forces).
#pragma once

namespace velta::calc {

// Utilisation in percent of a design force S (N) against a characteristic
// resistance Rk (kN) with the partial factor gamma: |S| * 0.1 / (Rk / gamma).
double Utilisation(double sN, double rkKN, double gamma);

// N_Rk,c^0 = k1 * 0.001 * sqrt(f_ck,cube) * h_ef^1.5 (kN).
double NRkc0(double k1, double fckCube, double hef);
// psi_s,N = min(1, 0.7 + 0.3 * c / c_cr); also psi_s,sp.
double PsiSN(double cMin, double cCr);
// psi_ec,N = min(1, 1/(1 + 2|e_x|/s)) * min(1, 1/(1 + 2|e_y|/s)).
double PsiEcN(double ex, double ey, double s);
// psi_re,N = min(1, 0.5 + h_ef/200) with dense reinforcement, else 1.
double PsiReN(bool dicht, double hef);
// psi_h,sp = min(1.5, (h / h_min)^(2/3)).
double PsiHsp(double dicke, double hMin);

// psi_re,V: 1.4 with close-meshed edge reinforcement, 1.2 with a straight
// edge bar, both in cracked concrete only; else 1.0.
double PsireV(bool gerissen, bool engmaschigeBewehrung, bool geradeBewehrung);

// Concrete edge failure: exponents alpha = 0.1 (l_f/c1)^0.5 and
// beta = 0.1 (d_nom/c1)^0.2, V_Rk,c^0 = k1 d_nom^alpha h_ef^beta
// sqrt(f_ck,cube) c1^1.5 (N).
double EdgeAlpha(double lf, double c1);
double EdgeBeta(double dnom, double c1);
double VRkc0(double k1, double dnom, double hef, double fckCube, double c1, double alpha, double beta);
// psi_s,V = min(1, 0.7 + 0.3 c2 / (1.5 c1)).
double PsiSV(double c2, double c1);
// psi_h,V = max(1, (1.5 c1 / h)^0.5).
double PsiHV(double c1, double dicke);
// psi_alpha,V = max(1, sqrt(1 / (cos² a + (sin a / 2.5)²))), a in degrees.
double PsiAlphaV(double alphaDeg);

// Interaction of the largest tension and shear utilisations (percent).
struct InteractionResult {
  double value = 0;   // the interaction utilisation (percent)
  double beta = 0;    // exponent formula
  double beta2 = 0;   // linear formula, 0 when not used
  double alpha = 0;   // exponent 1.5 or 2.0; 0 when only one direction acts
  bool both = false;  // both directions act (alpha and steelGoverns are valid)
  bool steelGoverns = false;
};
InteractionResult Interaction(double betaN, double betaV, bool steelGoverns);

}  // namespace velta::calc
