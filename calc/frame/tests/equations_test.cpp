// The equations against values computed by hand.
#include "calc/frame/equations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calc/frame/calc_error.h"

namespace velta::calc {
namespace equations_test {

TEST(Equations, ConeBasicResistance) {
  // k1 = 7.2 cracked, f_ck,cube = 25 -> sqrt = 5, h_ef = 100 -> 100^1.5 = 1000:
  // 7.2 * 0.001 * 5 * 1000 = 36 kN.
  EXPECT_DOUBLE_EQ(NRkc0(7.2, 25.0, 100.0), 36.0);
  // Uncracked 10.1, f_ck,cube = 30 (sqrt 5.477226), h_ef = 80 (80^1.5 = 715.541753):
  // 10.1 * 0.001 * 5.477226 * 715.541753 = 39.583754 kN.
  EXPECT_NEAR(NRkc0(10.1, 30.0, 80.0), 39.583754, 1e-5);
}

TEST(Equations, TensionFactors) {
  EXPECT_DOUBLE_EQ(PsiSN(100, 150), 0.9);             // 0.7 + 0.3 * 100/150
  EXPECT_DOUBLE_EQ(PsiSN(300, 150), 1.0);             // capped
  EXPECT_NEAR(PsiEcN(0, 60, 300), 1.0 / 1.4, 1e-15);  // 1/(1 + 120/300)
  EXPECT_NEAR(PsiEcN(-30, 60, 300), 1.0 / 1.2 / 1.4, 1e-15);
  EXPECT_DOUBLE_EQ(PsiReN(true, 60), 0.8);  // 0.5 + 60/200
  EXPECT_DOUBLE_EQ(PsiReN(true, 150), 1.0);
  EXPECT_DOUBLE_EQ(PsiReN(false, 60), 1.0);
  EXPECT_DOUBLE_EQ(PsiHsp(200, 200), 1.0);           // h = h_min
  EXPECT_DOUBLE_EQ(PsiHsp(1600, 200), 1.5);          // 8^(2/3) = 4, capped
  EXPECT_NEAR(PsiHsp(100, 200), 0.629960525, 1e-9);  // 0.5^(2/3)
}

TEST(Equations, Utilisation) {
  // 10 kN design force against 50 kN / 1.5: 10000 * 0.1 / 33.333 = 30 %.
  EXPECT_NEAR(Utilisation(10000, 50, 1.5), 30.0, 1e-12);
  EXPECT_NEAR(Utilisation(-10000, 50, 1.5), 30.0, 1e-12);
}

TEST(Equations, EdgeFactors) {
  // c1 = 100, l_f = 100, d_nom = 12: alpha = 0.1, beta = 0.1 * 0.12^0.2 = 0.0654389.
  EXPECT_DOUBLE_EQ(EdgeAlpha(100, 100), 0.1);
  EXPECT_NEAR(EdgeBeta(12, 100), 0.06543894, 1e-8);
  // V0 = 1.7 * 12^0.1 * 100^beta * 5 * 1000 = 1.7 * 1.2820889 * 1.3516924 * 5000 = 14730.41 N.
  EXPECT_NEAR(VRkc0(1.7, 12, 100, 25, 100, 0.1, EdgeBeta(12, 100)), 14730.41, 0.01);
  EXPECT_NEAR(PsiSV(120, 100), 0.94, 1e-15);  // 0.7 + 0.3 * 120/150
  EXPECT_DOUBLE_EQ(PsiHV(100, 400), 1.0);
  EXPECT_NEAR(PsiHV(100, 100), std::sqrt(1.5), 1e-15);
  EXPECT_NEAR(PsiAlphaV(0), 1.0, 1e-15);
  EXPECT_NEAR(PsiAlphaV(90), 2.5, 1e-12);  // parallel to the edge
  // 60 degrees: 1/sqrt(0.25 + (0.866025/2.5)^2) = 1/sqrt(0.37) = 1.6439899.
  EXPECT_NEAR(PsiAlphaV(60), 1.6439899, 1e-7);
}

TEST(Equations, EdgeReinforcementFactor) {
  struct Case {
    bool gerissen, engmaschig, gerade;
    double psi;
  };
  const Case cases[] = {
      {false, false, false, 1.0}, {false, true, true, 1.0},  // uncracked: never
      {true, false, false, 1.0},  {true, true, false, 1.4},  // close-meshed
      {true, false, true, 1.2},   {true, true, true, 1.4},   // close-meshed comes first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PsireV(c.gerissen, c.engmaschig, c.gerade), c.psi) << c.gerissen << c.engmaschig << c.gerade;
  }
}

TEST(Equations, Interaction) {
  struct Case {
    double bn, bv;
    bool steel;
    double value, beta, beta2, alpha;
  };
  const Case cases[] = {
      // Concrete governs tension: exponent 1.5, the exponent formula wins.
      {60, 50, false, 81.831, 81.831, 91.667, 1.5},
      // Steel in both directions: exponent 2, (0.81 + 0.64) * 100.
      {90, 80, true, 145.0, 145.0, 0.0, 2.0},
      // 70/70 not both steel: 117.13 against 116.67, the linear formula wins.
      {70, 70, false, 116.667, 117.132, 116.667, 1.5},
      // Pure tension, pure shear: the larger one, no formula.
      {55, 0, false, 55.0, 55.0, 0.0, 0.0},
      {0, 40, false, 40.0, 40.0, 0.0, 0.0},
      // Any utilisation above 0 in both directions takes the formulas:
      // (0.005^1.5 + 0.5^1.5) * 100 = 35.39069 against max(50.5/1.2, 0.5, 50) = 50.
      {0.5, 50, false, 35.390694, 35.390694, 50.0, 1.5},
      {50, 0.5, false, 35.390694, 35.390694, 50.0, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bn);
    const InteractionResult r = Interaction(c.bn, c.bv, c.steel);
    EXPECT_NEAR(r.value, c.value, 1e-3);
    EXPECT_NEAR(r.beta, c.beta, 1e-3);
    EXPECT_NEAR(r.beta2, c.beta2, 1e-3);
    if (c.bn > 0 && c.bv > 0) {
      EXPECT_TRUE(r.both);
      EXPECT_EQ(r.alpha, c.alpha);
      EXPECT_EQ(r.steelGoverns, c.steel);
    } else {
      EXPECT_FALSE(r.both);
    }
  }
}

TEST(ValueGuards, ZeroToleranceAndPhysicalLengthBounds) {
  // A value counts as zero within 1e-12 inclusive, on both sides; just beyond
  // it does not.
  for (double v : {0.0, 1e-12, -1e-12, 0.99e-12}) EXPECT_TRUE(IsZero(v)) << v;
  for (double v : {1.05e-12, -1.05e-12, 2e-12}) EXPECT_FALSE(IsZero(v)) << v;
  // A length is refused only when its magnitude exceeds the bound: both
  // bounds themselves are lengths.
  EXPECT_EQ(CheckPhysicalLength(100000, "h", 100000), 100000);
  EXPECT_EQ(CheckPhysicalLength(-100000, "h", 100000), -100000);
  EXPECT_THROW(CheckPhysicalLength(100001, "h", 100000), ECalculationError);
  EXPECT_THROW(CheckPhysicalLength(-100001, "h", 100000), ECalculationError);
}

}  // namespace equations_test
}  // namespace velta::calc
