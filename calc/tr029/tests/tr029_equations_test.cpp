// Bond strengths, the pull-out factors, the splitting formulas of the
// catalogue and the largest permitted embedment depth, checked against
// values computed by hand.
#include "calc/tr029/tr029_equations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calc/frame/calc_error.h"

namespace velta::calc {
namespace tr029_equations_test {
namespace {

constexpr double kTol = 1e-9;
constexpr int32_t kNone = 10000;

// A product with values for 40/24, 60/43, 80/50 and 120/72 but none for 72/43.
BondStrengthTable SampleTable() {
  BondStrengthTable t{};
  t[0] = {7.0, 6.0, 10.0, 9.0};  // 40/24: cracked dry, cracked flooded, uncracked dry, flooded
  t[1] = {5.5, 5.0, 8.5, 7.5};   // 60/43
  t[2] = {0, 0, 0, 0};           // 72/43: no values
  t[3] = {4.5, 4.0, 7.0, 6.5};   // 80/50
  t[4] = {3.5, 3.0, 5.5, 5.0};   // 120/72
  return t;
}

TEST(Tr029BondStrength, RangeAndConditionChooseTheColumn) {
  const BondStrengthTable t = SampleTable();
  struct Case {
    int32_t shortTerm, longTerm;
    bool cracked, flooded;
    double expected;
  };
  const Case cases[] = {
      {20, 20, false, false, 10.0}, {20, 20, true, false, 7.0},
      {20, 20, true, true, 6.0},    {20, 20, false, true, 9.0},
      {40, 24, true, false, 7.0},                                // both limits included
      {50, 35, false, false, 8.5},                               // 40/24 does not qualify, 60/43 does
      {41, 20, true, true, 5.0},    {20, 25, true, false, 5.5},  // one temperature too high
      {70, 40, true, false, 4.5},                                // 72/43 qualifies first but is empty: 80/50
      {70, 40, false, true, 6.5},   {100, 60, true, false, 3.5},
      {130, 20, false, false, 0.0},  // no range covers 130 °C
      {20, 80, false, false, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(GetTauRk(t, c.shortTerm, c.longTerm, c.cracked, c.flooded), c.expected)
        << c.shortTerm << "/" << c.longTerm << " cracked " << c.cracked << " flooded " << c.flooded;
  }
}

// Each range covers its limits and nothing above either of them: with a value
// in every row, one degree above a row's short-term or long-term limit takes
// the next row that covers the temperatures.
TEST(Tr029BondStrength, EachRangeEndsAtItsLimits) {
  BondStrengthTable t{};
  for (size_t r = 0; r < t.size(); ++r) t[r] = {1.0 + r, 0, 0, 0};  // cracked, dry: 1 .. 5
  struct Case {
    int32_t shortTerm, longTerm;
    double expected;
  };
  const Case cases[] = {
      {40, 24, 1},  {41, 24, 2},  {40, 25, 2},   // 40/24
      {60, 43, 2},  {61, 43, 3},  {60, 44, 4},   // 60/43 (72/43 covers 61/43, 80/50 covers 60/44)
      {72, 43, 3},  {73, 43, 4},  {72, 44, 4},   // 72/43
      {80, 50, 4},  {81, 50, 5},  {80, 51, 5},   // 80/50
      {120, 72, 5}, {121, 72, 0}, {120, 73, 0},  // 120/72: nothing above it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetTauRk(t, c.shortTerm, c.longTerm, true, false), c.expected) << c.shortTerm << "/" << c.longTerm;
  }
}

TEST(Tr029BondStrength, ZeroBondStrengthIsAnErrorNamingTheValue) {
  BondStrengthTable t = SampleTable();
  try {
    RequireTauRk(t, 130, 20, true, true);
    FAIL() << "no error";
  } catch (const ECatalogueDataError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("tau_Rk,cr"), std::string::npos) << m;
    EXPECT_NE(m.find("flooded"), std::string::npos) << m;
    EXPECT_NE(m.find("130"), std::string::npos) << m;
  }
  // A product that has no flooded values at all.
  for (auto& row : t) row.uncrackedFlooded = 0;
  EXPECT_THROW(RequireTauRk(t, 20, 20, false, true), ECatalogueDataError);
  EXPECT_DOUBLE_EQ(RequireTauRk(t, 20, 20, false, false), 10.0);
  // Any bond strength above 0 is a value, also one below 1 N/mm².
  t[0].uncrackedDry = 0.8;
  EXPECT_DOUBLE_EQ(GetTauRk(t, 20, 20, false, false), 0.8);
  EXPECT_DOUBLE_EQ(RequireTauRk(t, 20, 20, false, false), 0.8);
}

TEST(Tr029Equations, PullOutValues) {
  // s_cr,Np = 20 * 12 * sqrt(15 / 7.5) = 339.411 unless 3 h_ef is smaller.
  EXPECT_NEAR(ScrNp(12, 15, 200), 339.41125496954282, kTol);
  EXPECT_NEAR(ScrNp(12, 15, 100), 300.0, kTol);
  // N0_Rk,p = pi / 1000 * 12 * 100 * 10 * 1 = 37.699 kN.
  EXPECT_NEAR(NRkp0(12, 100, 10, 1.0), 37.69911184307752, kTol);
  // Four anchors, cracked: 2 - (12 * 7 / (2.3 * sqrt(100 * 30)))^1.5 = 1.45551.
  EXPECT_NEAR(PsiGNp0(4, 12, 7, 1.0, true, 100, 30), 1.4555146061615645, kTol);
  // Uncracked uses k = 3.2: 2 - (84 / (3.2 * 54.7723))^1.5 = 1.66793.
  EXPECT_NEAR(PsiGNp0(4, 12, 7, 1.0, false, 100, 30), 2.0 - std::pow(84.0 / (3.2 * std::sqrt(3000.0)), 1.5), kTol);
  // A single anchor: 1; a bond so strong that the formula drops below 1: 1.
  EXPECT_DOUBLE_EQ(PsiGNp0(1, 12, 7, 1.0, true, 100, 30), 1.0);
  EXPECT_DOUBLE_EQ(PsiGNp0(4, 30, 20, 1.0, true, 60, 20), 1.0);
  // psi_g,Np = 1.45551 - sqrt(150 / 277.128) * 0.45551 = 1.12039.
  EXPECT_NEAR(PsiGNp(1.4555146061615645, 150, 277.12812921102034), 1.1203889851373816, kTol);
  EXPECT_DOUBLE_EQ(PsiGNp(1.4, 400, 300), 1.0);  // spacing beyond s_cr: at least 1
}

TEST(Tr029Equations, MeanSpacing) {
  GroupData g;
  g.spacings = {150, 0, 0, 0, 0, 0};
  g.spacingValid = {true, false, false, false, false, false};
  EXPECT_DOUBLE_EQ(MittlererAchsabstand(g), 150.0);  // s_b = 150, s_d = 0
  g.spacings = {150, 250, 0, 100, 0, 0};
  g.spacingValid = {true, true, false, true, false, false};
  EXPECT_DOUBLE_EQ(MittlererAchsabstand(g), (200.0 + 100.0) / 2.0);
  g.spacingValid = {};
  EXPECT_DOUBLE_EQ(MittlererAchsabstand(g), 0.0);  // single anchor
}

TEST(Tr029Equations, MinimumThicknessAndPsiH) {
  EXPECT_EQ(MindestBauteildicke(16, 18, 60), 100);
  EXPECT_EQ(MindestBauteildicke(16, 18, 100), 130);
  EXPECT_EQ(MindestBauteildicke(24, 28, 200), 256);
  EXPECT_EQ(MindestBauteildicke(24, 28.5, 200), 257);
  // d = 20 mm is the first diameter of the drill-hole rule.
  EXPECT_EQ(MindestBauteildicke(19.9, 24, 100), 130);
  EXPECT_EQ(MindestBauteildicke(20, 24, 100), 148);
  EXPECT_EQ(MindestBauteildicke(21, 24, 100), 148);
  // h_ef + 2 d0 as an integer only while it fits: -2147483647 .. 2147483646.
  struct Extreme {
    double d0;
    bool fits;
  };
  for (const Extreme& e : {Extreme{1073741823, true}, Extreme{1073741823.5, false}, Extreme{1.1e9, false},
                           Extreme{-1073741823.5, true}, Extreme{-1073741824, false}, Extreme{-1.1e9, false}}) {
    if (e.fits) {
      EXPECT_EQ(MindestBauteildicke(24, e.d0, 0), static_cast<int32_t>(2 * e.d0)) << e.d0;
    } else {
      EXPECT_THROW(MindestBauteildicke(24, e.d0, 0), ECalculationError) << e.d0;
    }
  }
  // (250 / 130)^(2/3) = 1.54643, capped by (200 / 130)^(2/3) = 1.33268.
  EXPECT_NEAR(PsiHspTr029(250, 130, 100), 1.332675546678312, kTol);
  // Below the cap (300 / 130)^(2/3) = 1.74630: (200 / 130)^(2/3) = 1.33268.
  EXPECT_NEAR(PsiHspTr029(200, 130, 150), 1.332675546678312, kTol);
  // Thin member: (120 / 130)^(2/3) < 1 becomes 1, below the cap.
  EXPECT_DOUBLE_EQ(PsiHspTr029(120, 130, 100), 1.0);
  // The cap comes last: 2 h_ef below h_min makes the factor fall below 1.
  EXPECT_NEAR(PsiHspTr029(300, 130, 60), std::pow(120.0 / 130.0, 2.0 / 3.0), kTol);
}

TEST(Tr029Splitting, CatalogueFormulasWithMinAndMax) {
  SplittingFormulas f{u"MAX(1.5*HEF; 12*D)", u"MIN(2.5*HEF; H-20)", u"2*CCRSP"};
  // h_ef + 5 c^0.75 = 100 + 5 * 80^0.75 = 233.7 <= 250: the second formula.
  SplittingDistances s = SpaltKennwerteTR029(f, 100, 12, 250, 80);
  EXPECT_DOUBLE_EQ(s.ccrsp, 230.0);
  EXPECT_DOUBLE_EQ(s.scrsp, 460.0);
  // 233.7 > 200: the first formula, max(150, 144).
  s = SpaltKennwerteTR029(f, 100, 12, 200, 80);
  EXPECT_DOUBLE_EQ(s.ccrsp, 150.0);
  EXPECT_DOUBLE_EQ(s.scrsp, 300.0);
  // Values that are not whole numbers pass the MIN/MAX lists with 15
  // significant digits: 101 > 100 chooses the first formula.
  f = {u"MAX(1.1*HEF; D/3)", u"0", u"MIN(2*CCRSP; H/3)"};
  s = SpaltKennwerteTR029(f, 101, 12, 100, 0);
  EXPECT_NEAR(s.ccrsp, 111.1, 1e-12);
  EXPECT_NEAR(s.scrsp, 100.0 / 3.0, 1e-12);
  // Lower-case names are upper-cased by the evaluator.
  f = {u"2*hef+d", u"", u"ccrsp*2"};
  s = SpaltKennwerteTR029(f, 100, 12, 100, 50);
  EXPECT_DOUBLE_EQ(s.ccrsp, 212.0);
  EXPECT_DOUBLE_EQ(s.scrsp, 424.0);
  // The first formula only when h_ef + 5 c^0.75 exceeds h: with c = 16,
  // 100 + 5 * 16^0.75 = 140.
  f = {u"1", u"2", u"CCRSP"};
  EXPECT_DOUBLE_EQ(SpaltKennwerteTR029(f, 100, 12, 139, 16).ccrsp, 1.0);
  EXPECT_DOUBLE_EQ(SpaltKennwerteTR029(f, 100, 12, 140, 16).ccrsp, 2.0);
}

TEST(Tr029Splitting, FormulasOfTheSampleCatalogue) {
  const SplittingFormulas f{u"MIN(2.26*HEF; MAX(HEF; 4.6*HEF - 1.8*H))", u"1.0*HEF", u"2*CCRSP"};
  struct Case {
    double hef, h, cMin, ccrsp;
  };
  const Case cases[] = {
      // 100 + 5 * 80^0.75 = 233.7 > 200: min(226, max(100, 460 - 360)) = 100.
      {100, 200, 80, 100},
      // > 150: min(226, max(100, 460 - 270)) = 190.
      {100, 150, 80, 190},
      // > 120: min(226, max(100, 460 - 216)) = 226.
      {100, 120, 80, 226},
      // 233.7 <= 300: the second formula, 1.0 * 100.
      {100, 300, 80, 100},
      // No edge (c = 10000): 60 + 5 * 1000 > 400: min(135.6, max(60, 276 - 720)) = 60.
      {60, 400, 10000, 60},
  };
  for (const Case& c : cases) {
    const SplittingDistances s = SpaltKennwerteTR029(f, c.hef, 12, c.h, c.cMin);
    EXPECT_NEAR(s.ccrsp, c.ccrsp, 1e-12) << c.hef << " " << c.h << " " << c.cMin;
    EXPECT_NEAR(s.scrsp, 2 * c.ccrsp, 1e-12) << c.hef << " " << c.h << " " << c.cMin;
  }
}

TEST(Tr029Splitting, FormulaThatDoesNotEvaluateIsAnErrorNamingIt) {
  struct Case {
    SplittingFormulas f;
    const char* name;
  };
  const Case cases[] = {
      {{u"1.5*HEF+", u"2*HEF", u"2*CCRSP"}, "Ccrsp_TR029_h1"},
      {{u"1.5*HEF", u"", u"2*CCRSP"}, "Ccrsp_TR029_h2"},  // empty: nothing to evaluate
      {{u"1.5*HEF", u"2*HEF", u"2*CCRSP/0"}, "Scrsp_TR029_h"},
      {{u"1.5*HEF", u"2*HEF", u"2*XYZ"}, "Scrsp_TR029_h"},   // unknown variable
      {{u"CCRSP", u"2*HEF", u"2*CCRSP"}, "Ccrsp_TR029_h1"},  // c_cr,sp is what it defines
  };
  for (const Case& c : cases) {
    const double h = std::string(c.name) == "Ccrsp_TR029_h2" ? 1000 : 100;
    try {
      SpaltKennwerteTR029(c.f, 100, 12, h, 50);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ECatalogueDataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
  }
}

GroupData ThreeAnchors() {
  // Three anchors in a row (geometry code 4), 100 mm apart.
  GroupData g;
  g.typ = 4;
  for (double x : {0.0, 100.0, 200.0}) {
    AnchorData a;
    a.pos = {x, 0};
    g.anchors.push_back(a);
  }
  g.c = {450, kNone, kNone, kNone};
  g.dicke = 400;
  return g;
}

TEST(Tr029DepthLimit, MemberThicknessAndDrillHole) {
  GroupData g;
  DepthLimitInput in;
  in.productHefMax = 160;
  in.d = 16;
  in.dicke = 150;
  EXPECT_EQ(MaxVerankerungstiefe(in, g), 120);  // h - 30
  in.d = 24;
  in.d0 = 28;
  in.dicke = 250;
  in.productHefMax = 300;
  EXPECT_EQ(MaxVerankerungstiefe(in, g), 194);  // Floor(250 - 56)
  in.d0 = 28.5;
  EXPECT_EQ(MaxVerankerungstiefe(in, g), 193);  // Floor(193.0)
  in.productHefMax = 180;
  EXPECT_EQ(MaxVerankerungstiefe(in, g), 180);
  // d = 20 mm is the first diameter of the drill-hole rule: 250 - 2 * 22 = 206,
  // not 250 - 30 = 220.
  in.productHefMax = 300;
  in.d0 = 22;
  for (const double d : {19.9, 20.0, 21.0}) {
    in.d = d;
    EXPECT_EQ(MaxVerankerungstiefe(in, g), d < 20 ? 220 : 206) << d;
  }
  // h - 30 below the integer range stays at its lower end.
  in.d = 16;
  in.dicke = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(MaxVerankerungstiefe(in, g), std::numeric_limits<int32_t>::min());
}

TEST(Tr029DepthLimit, EdgeLimitsForGroupsInShear) {
  GroupData g = ThreeAnchors();
  // Shear towards the left edge in combination 1 only.
  for (AnchorData& a : g.anchors) a.f[1] = {0, 1000, -1000, 0, 0, 0};
  DepthLimitInput in;
  in.productHefMax = 200;
  in.d = 12;
  in.dicke = 400;
  in.annexC = true;
  in.shearOrTorsionLoad = true;
  EXPECT_EQ(MaxVerankerungstiefe(in, g), 45);  // Floor(450 / 10)
  in.annexC = false;
  EXPECT_EQ(MaxVerankerungstiefe(in, g), 200);
  in.annexC = true;
  in.shearOrTorsionLoad = false;  // tension only: no edge limit
  EXPECT_EQ(MaxVerankerungstiefe(in, g), 200);
  in.shearOrTorsionLoad = true;
  g.typ = 6;  // a group of four is not limited
  EXPECT_EQ(MaxVerankerungstiefe(in, g), 200);
  g.typ = 4;
  g.c[0] = 455;
  EXPECT_EQ(MaxVerankerungstiefe(in, g), 45);  // Floor(45.5)
}

// What sets the largest depth, with its value, and the words a refusal of a
// fixed depth gives it: the anchor's largest depth, the member thickness
// (both rules) or an edge distance loaded in shear; where two give the same
// depth the one named first.
TEST(Tr029DepthLimit, TheLimitNamesWhatSetsIt) {
  using Cause = DepthLimit::Cause;
  struct Werte {
    int32_t product, dicke;
    double d, d0;
    int32_t c;  // the loaded edge's distance; 0: no edge limit
  };
  struct Case {
    const char* name;
    Werte in;
    DepthLimit expected;
    const char* text;
  };
  const Case cases[] = {
      {"the product below h - 30",
       {160, 200, 16, 18, 0},
       {160, Cause::Product, 160},
       "the anchor's largest embedment depth is 160 mm"},
      {"the product equal to h - 30",
       {160, 190, 16, 18, 0},
       {160, Cause::Product, 160},
       "the anchor's largest embedment depth is 160 mm"},
      {"h - 30 below the product",
       {161, 190, 16, 18, 0},
       {160, Cause::MemberThickness, 190},
       "the member thickness h = 190 mm allows at most 160 mm (h - 30 mm)"},
      {"h - 2 d0 below the product",
       {300, 250, 24, 28, 0},
       {194, Cause::MemberThickness, 250},
       "the member thickness h = 250 mm allows at most 194 mm (h - 2 d0, d0 = 28 mm)"},
      {"h - 2 d0 with a fraction",
       {300, 250, 24, 28.5, 0},
       {193, Cause::MemberThickness, 250},
       "the member thickness h = 250 mm allows at most 193 mm (h - 2 d0, d0 = 28.5 mm)"},
      {"h - 2 d0 from d = 20 mm on",
       {300, 250, 20, 22, 0},
       {206, Cause::MemberThickness, 250},
       "the member thickness h = 250 mm allows at most 206 mm (h - 2 d0, d0 = 22 mm)"},
      {"h - 30 up to d = 19.9 mm",
       {300, 250, 19.9, 22, 0},
       {220, Cause::MemberThickness, 250},
       "the member thickness h = 250 mm allows at most 220 mm (h - 30 mm)"},
      {"the edge below both",
       {200, 400, 12, 14, 450},
       {45, Cause::EdgeDistance, 450},
       "the edge distance c = 450 mm of the anchors loaded in shear towards it allows at most 45 mm (c / 10)"},
      {"an empty range: 11 mm at an edge of 110 mm",
       {110, 400, 12, 14, 110},
       {11, Cause::EdgeDistance, 110},
       "the edge distance c = 110 mm of the anchors loaded in shear towards it allows at most 11 mm (c / 10)"},
      {"the edge equal to h - 30",
       {500, 480, 12, 14, 4509},
       {450, Cause::MemberThickness, 480},
       "the member thickness h = 480 mm allows at most 450 mm (h - 30 mm)"},
      {"the edge equal to the product",
       {450, 600, 12, 14, 4500},
       {450, Cause::Product, 450},
       "the anchor's largest embedment depth is 450 mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GroupData g = ThreeAnchors();
    for (AnchorData& a : g.anchors) a.f[1] = {0, 1000, -1000, 0, 0, 0};
    g.c[0] = c.in.c;
    DepthLimitInput in;
    in.productHefMax = c.in.product;
    in.dicke = c.in.dicke;
    in.d = c.in.d;
    in.d0 = c.in.d0;
    in.annexC = true;
    in.shearOrTorsionLoad = c.in.c != 0;
    const DepthLimit l = DepthLimitOf(in, g);
    EXPECT_EQ(l.value, c.expected.value);
    EXPECT_EQ(l.cause, c.expected.cause);
    EXPECT_EQ(l.causeValue, c.expected.causeValue);
    EXPECT_EQ(MaxVerankerungstiefe(in, g), c.expected.value);
    EXPECT_EQ(DepthLimitText(l, in), c.text);
  }
}

}  // namespace
}  // namespace tr029_equations_test
}  // namespace velta::calc
