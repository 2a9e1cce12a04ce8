// The bonded-anchor verifications and the embedment-depth search, checked
// against values computed by hand from the TR 029 equations.
#include "calc/tr029/tr029_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "calc/frame/calc_error.h"
#include "calc/frame/result_ids.h"
#include "calc/tr029/tr029_calc.h"
#include "calc/tr029/tr029_ids.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/universal_list.h"

namespace velta::calc {
namespace tr029_design_test {
namespace {

namespace R = ids;
constexpr double kResultTol = 1e-6;
constexpr int32_t kNoEdge = 10000;

AnchorData Anchor(double x, double y, double n) {
  AnchorData a;
  a.pos = {x, y};
  a.f[0].n = n;
  return a;
}

// A bonded anchor M12 (d = 12, d0 = 14) with a typical bond-strength table,
// depths 70 to 300, in C25/30 (f_ck,cube = 30), 20 °C, dry hole.
Tr029Input BaseInput() {
  Tr029Input in;
  Tr029Product& p = in.p;
  p.nrks = 40;
  p.gammaMs = 1.5;
  p.gammaMp = 1.8;
  p.gammaMpWasser = 2.1;
  p.gammaMc = 1.8;
  p.gammaMcWasser = 2.1;
  p.gammaMsp = 1.8;
  p.gammaMspWasser = 2.1;
  p.durchmesser = 12;
  p.bohrernenndurchmesser = 14;
  p.tauRk[0] = {7.0, 6.0, 10.0, 9.0};  // 40/24
  p.tauRk[1] = {5.5, 5.0, 8.5, 7.5};   // 60/43
  p.tauRk[2] = {0, 0, 0, 0};           // 72/43
  p.tauRk[3] = {4.5, 4.0, 7.0, 6.5};   // 80/50
  p.tauRk[4] = {3.5, 3.0, 5.5, 5.0};   // 120/72
  p.splitting = {u"MAX(1.5*HEF; 12*D)", u"MIN(2.5*HEF; H-20)", u"2*CCRSP"};
  p.vrks = 20;
  p.gammaMsq = 1.25;
  p.mrks0 = 60;
  p.gammaMsqm = 1.25;
  p.alphaM = 2;
  p.e1 = 0;
  p.k = 2;
  p.gammaMcpq = 1.5;
  p.gammaMcq2 = 1.5;
  p.hef = 70;
  p.hefmax = 300;
  in.m.fckCube = 30;
  in.m.psiBeton = 1.0;
  in.hef = in.hefmax = 100;
  return in;
}

// One anchor far from every edge in a 300 mm member, 20 kN tension.
Tr029Input SingleAnchor() {
  Tr029Input in = BaseInput();
  in.g.typ = 1;
  in.g.singleAnchor = true;
  in.g.anchors = {Anchor(0, 0, 20000)};
  in.g.c = {kNoEdge, kNoEdge, kNoEdge, kNoEdge};
  in.g.dicke = 300;
  in.nsdh = 20000;
  return in;
}

// Four anchors 150 x 150 (code 6), 80 mm from the left edge, 250 mm member,
// cracked concrete; 10 kN tension and 2.5 kN shear towards the edge per anchor.
Tr029Input GroupOfFour() {
  Tr029Input in = BaseInput();
  in.p.nrks = 80;
  in.m.gerissen = true;
  in.g.typ = 6;
  in.g.anchors = {Anchor(0, 150, 10000), Anchor(150, 150, 10000), Anchor(0, 0, 10000), Anchor(150, 0, 10000)};
  for (AnchorData& a : in.g.anchors) {
    a.f[0].v = 2500;
    a.f[0].vy = -2500;
  }
  in.g.spacings = {150, 0, 0, 150, 0, 0};
  in.g.spacingValid = {true, false, false, true, false, false};
  in.g.b1 = in.g.d1 = 150;
  in.g.c = {80, kNoEdge, kNoEdge, kNoEdge};
  in.g.dicke = 250;
  in.l.qy[0] = -10000;
  in.nsdh = 10000;
  in.vsdh = 2500;
  return in;
}

struct DesignRun {
  DesignResults out;
  Tr029Outcome outcome;
  double E(ResultId id) const { return out.ergebnis.Get(id); }
};

DesignRun Design(const Tr029Input& in) {
  DesignRun r;
  Tr029Design d(in, r.out);
  r.outcome = d.Berechnung();
  return r;
}

TEST(Tr029Design, SingleAnchorFarFromEdges) {
  const DesignRun r = Design(SingleAnchor());
  // Steel: 20 kN against 40 / 1.5: 75 %.
  EXPECT_NEAR(r.E(R::MaxAuslastung_Stahlversagen), 75.0, kResultTol);
  // Combined pull-out: tau_Rk,ucr = 10, s_cr,Np = min(20 * 12 * sqrt(10/7.5), 300) = 277.128;
  // N0_Rk,p = pi/1000 * 12 * 100 * 10 = 37.6991 kN; A0 = 768 cm², A = (2 * 13856)² on
  // the grid = 767.954944 cm²; all psi = 1: N_Rk,p = 37.6969 kN; 20 / (37.6969/1.8) = 95.4986 %.
  EXPECT_NEAR(r.E(R::TauRk), 10.0, kResultTol);
  EXPECT_NEAR(r.E(R::Nrkp0), 37.69911184307752, kResultTol);
  EXPECT_NEAR(r.E(R::Apn0), 768.0, kResultTol);
  EXPECT_NEAR(r.E(R::Apn), 767.954944, kResultTol);
  EXPECT_NEAR(r.E(R::Psisnp), 1.0, kResultTol);
  EXPECT_NEAR(r.E(R::Psignp0), 1.0, kResultTol);
  EXPECT_NEAR(r.E(R::Psignp), 1.0, kResultTol);
  EXPECT_NEAR(r.E(R::Psiecnp), 1.0, kResultTol);
  EXPECT_NEAR(r.E(R::Psirenp), 1.0, kResultTol);
  EXPECT_NEAR(r.E(R::Nrkp_erg), 37.69690016184939, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_Herausziehen), 95.49856843781889, kResultTol);
  const ValueSet& h = r.out.herausziehenUndBetonausbruch;
  EXPECT_NEAR(h.Get(R::hub::hef), 100.0, kResultTol);
  EXPECT_NEAR(h.Get(R::hub::NSd), 20000.0, kResultTol);  // in N
  EXPECT_NEAR(h.Get(R::hub::NRdp), 37.69690016184939 / 1.8, kResultTol);
  // Cone: N0_Rk,c = 10.1 * 0.001 * sqrt(30) * 100^1.5 = 55.32 kN, A = A0 = 900 cm²;
  // 20 / (55.32 / 1.8) = 65.0759 %.
  EXPECT_NEAR(r.E(R::Nrkc0), 55.319978308021774, kResultTol);
  EXPECT_NEAR(r.E(R::Acn), 900.0, kResultTol);
  EXPECT_NEAR(r.E(R::Acn0), 900.0, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_Betonausbruch), 65.07594742635638, kResultTol);
  // Splitting: c_cr,sp = max(150, 144) = 150; 1.2 * 150 < 10000 and 300 >= 2 * 130:
  // not relevant.
  EXPECT_FALSE(r.out.spalten.GetBool(R::IsRelevant));
  EXPECT_EQ(r.E(R::MaxAuslastung_Spalten), 0.0);
  // No shear: steel 0, no lever arm (e1 = 0), pry-out 0, edge check omitted.
  EXPECT_EQ(r.E(R::MaxAuslastung_StahlversagenQ), 0.0);
  EXPECT_FALSE(r.out.stahlMitHebelarm.GetBool(R::IsRelevant));
  EXPECT_EQ(r.E(R::MaxAuslastung_BetonausbruchQ), 0.0);
  EXPECT_EQ(r.E(R::MaxAuslastung_BetonkantenbruchQ), 0.0);
  // Interaction: tension only, beta_N = 95.4986.
  EXPECT_NEAR(r.E(R::Interaktion), 95.49856843781889, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung), 95.49856843781889, kResultTol);
  EXPECT_EQ(r.outcome.hef, 100);
  EXPECT_EQ(r.outcome.runs, 1);
}

TEST(Tr029Design, GroupOfFourNearOneEdge) {
  const DesignRun r = Design(GroupOfFour());
  // Combined pull-out, cracked: tau_Rk,cr = 7, tau_Rk,ucr = 10, s_cr,Np = 277.128,
  // c_cr,Np = 138.564; one near edge (80 mm), no reduction.
  EXPECT_NEAR(r.E(R::TauRk), 7.0, kResultTol);
  EXPECT_NEAR(r.E(R::Nrkp0), 26.389378290154262, kResultTol);  // pi/1000 * 12 * 100 * 7
  // A_p,N: x from -80 to 150 + 138.56, y from -138.56 to 288.56 on the grid:
  // 36856 * 42712 * 1e-6 cm².
  EXPECT_NEAR(r.E(R::Apn), 1574.193472, kResultTol);
  EXPECT_NEAR(r.E(R::Apn0), 768.0, kResultTol);
  EXPECT_NEAR(r.E(R::Psisnp), 0.8732050807568877, kResultTol);  // 0.7 + 0.3 * 80 / 138.564
  // psi0_g,Np = 2 - (12 * 7 / (2.3 * sqrt(3000)))^1.5 = 1.455515; s = 150:
  // psi_g,Np = 1.455515 - sqrt(150 / 277.128) * 0.455515 = 1.120389.
  EXPECT_NEAR(r.E(R::Psignp0), 1.4555146061615645, kResultTol);
  EXPECT_NEAR(r.E(R::Psignp), 1.1203889851373816, kResultTol);
  EXPECT_NEAR(r.E(R::Psiecnp), 1.0, kResultTol);
  EXPECT_NEAR(r.E(R::Nrkp_erg), 52.91893925723709, kResultTol);
  EXPECT_NEAR(r.E(R::Nsdg), 40000.0, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_Herausziehen), 136.05714893492205, kResultTol);
  // Cone, cracked: N0 = 7.2 * 0.001 * sqrt(30) * 1000 = 39.436 kN; A_c,N = 380 * 450 =
  // 1710 cm²; psi_s,N = 0.7 + 0.3 * 80/150 = 0.86; N_Rk,c = 64.4385; 40 / (64.44/1.8).
  EXPECT_NEAR(r.E(R::Nrkc0), 39.43602414037196, kResultTol);
  EXPECT_NEAR(r.E(R::Acn), 1710.0, kResultTol);
  EXPECT_NEAR(r.E(R::Psisn), 0.86, kResultTol);
  EXPECT_NEAR(r.E(R::Nrkc), 64.43846344536779, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_Betonausbruch), 111.73450785499104, kResultTol);
  // Splitting: 100 + 5 * 80^0.75 = 233.7 <= 250: c_cr,sp = min(250, 230) = 230,
  // s_cr,sp = 460; relevant (276 > 80); h_min = 130; A = 460 * 610 = 2806 cm²,
  // A0 = 2116 cm²; psi_s = 0.7 + 0.3 * 80/230; psi_h = min((250/130)^(2/3), (200/130)^(2/3)).
  EXPECT_TRUE(r.out.spalten.GetBool(R::IsRelevant));
  EXPECT_NEAR(r.E(R::Acnsp), 2806.0, kResultTol);
  EXPECT_NEAR(r.E(R::Acn0sp), 2116.0, kResultTol);
  EXPECT_NEAR(r.E(R::Psisnsp), 0.8043478260869564, kResultTol);
  EXPECT_NEAR(r.E(R::Psihsp), 1.332675546678312, kResultTol);
  EXPECT_NEAR(r.E(R::Nrksp), 56.057464221602814, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_Spalten), 128.4396306535989, kResultTol);
  // Steel shear: 2.5 kN against 20 / 1.25: 15.625 %.
  EXPECT_NEAR(r.E(R::MaxAuslastung_StahlversagenQ), 15.625, kResultTol);
  // Pry-out: the bond resistance is the smaller (52.92 < 64.44); no torsion;
  // V_Rk,cp = 2 * 52.919 = 105.838 kN; 10 kN against 105.838 / 1.5: 14.1726 %.
  EXPECT_FALSE(r.out.ergebnis.GetBool(R::NachweisPryoutEinzelduebel));
  EXPECT_NEAR(r.E(R::Vrkcp), 105.83787851447418, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_BetonausbruchQ), 14.172619680721045, kResultTol);
  EXPECT_NEAR(r.out.pryoutG.Get(R::pryout::NRkc0), 52.91893925723709, kResultTol);
  EXPECT_NEAR(r.out.pryoutD.Get(R::pryout::VRkcp), 105.83787851447418, kResultTol);
  EXPECT_EQ(r.out.pryoutD.Get(R::pryout::BetaV), 0.0);
  EXPECT_FALSE(r.out.pryoutD.GetBool(R::IsRelevant));
  EXPECT_EQ(r.E(R::MaxAuslastung_BetonausbruchQDuebel), 0.0);
  // Edge failure at the left edge, c = 80, k1 = 1.7, l_f = h_ef = 100, d_nom = 12:
  // alpha = 0.1 * (100/80)^0.5, beta = 0.1 * (12/80)^0.2, V0 = 12054.57 N,
  // A0 = 288 cm², A = (120 + 150 + 120) * 120 = 468 cm², psi = 1: V_Rk,c = 19588.68 N;
  // 10 kN against 19588.68 / 1.5: 76.5748 %.
  const R::EdgeResultIds& left = R::kEdgeIds[0];
  EXPECT_NEAR(r.E(left.vrkc0), 12054.570641189097, kResultTol);
  EXPECT_NEAR(r.E(left.acv0), 288.0, kResultTol);
  EXPECT_NEAR(r.E(left.acv), 468.0, kResultTol);
  EXPECT_NEAR(r.E(left.vrkc), 19588.677291932283, kResultTol);
  EXPECT_NEAR(r.E(left.vsdg), 10000.0, kResultTol);
  const ValueSet& k = r.out.betonkantenbruch;
  using EV = R::kante::EdgeValue;
  EXPECT_NEAR(k.Get(R::kante::Of(0, EV::Alpha)), 0.1118033988749895, 1e-12);
  EXPECT_NEAR(k.Get(R::kante::Of(0, EV::Beta)), 0.06842554289186317, 1e-12);
  EXPECT_NEAR(k.Get(R::kante::Of(0, EV::c1)), 80.0, kResultTol);
  EXPECT_TRUE(k.GetBool(R::kante::kIsRelevant[0]));
  EXPECT_FALSE(k.GetBool(R::kante::kIsRelevant[1]));
  EXPECT_NEAR(r.E(R::MaxAuslastung_BetonkantenbruchQ), 76.57484870700199, kResultTol);
  // Interaction: beta_N = 136.057 (pull-out), beta_V = 76.575 (edge), exponent 1.5:
  // b1 = 225.710, b2 = (136.057 + 76.575) / 1.2 = 177.193.
  EXPECT_NEAR(r.out.interaktion.Get(R::interaktion::Beta), 225.71026767976895, kResultTol);
  EXPECT_NEAR(r.out.interaktion.Get(R::interaktion::Beta2), 177.19333136827004, kResultTol);
  EXPECT_EQ(r.out.interaktion.Get(R::interaktion::Alpha), 1.5);
  EXPECT_NEAR(r.E(R::MaxAuslastung), 177.19333136827004, kResultTol);
}

TEST(Tr029Design, ThreeNearEdgesReduceTheDepthAndTheCriticalSpacing) {
  // Two anchors 100 apart (code 2) in a narrow member: left 60, right 70,
  // bottom 80, no top edge; h_ef = 150, 10 kN tension each, uncracked.
  Tr029Input in = BaseInput();
  in.g.typ = 2;
  in.g.anchors = {Anchor(0, 0, 10000), Anchor(100, 0, 10000)};
  in.g.spacings = {100, 0, 0, 0, 0, 0};
  in.g.spacingValid = {true, false, false, false, false, false};
  in.g.b1 = 100;
  in.g.c = {60, 70, 80, kNoEdge};
  in.g.dicke = 200;
  in.nsdh = 10000;
  in.hef = in.hefmax = 150;
  const DesignRun r = Design(in);
  // Pull-out: s_cr,Np = 277.128, c_cr,Np = 138.564; three edges within it, the
  // farthest at 80: h_ef' = max(80/138.564 * 150, 100/277.128 * 150) = 86.6025,
  // s_cr,Np' = 80/138.564 * 277.128 = 160, c' = 80; A = 230 * 160 = 368 cm²,
  // A0 = 256 cm²; psi_s = 0.7 + 0.3 * 60/80 = 0.925; N0 = pi/1000 * 12 * 86.6025 * 10;
  // psi0_g = sqrt 2 - (sqrt 2 - 1) (120 / (3.2 sqrt 4500))^1.5 = 1.241088,
  // psi_g = 1.241088 - sqrt(100/160) * 0.241088 = 1.050491.
  const ValueSet& h = r.out.herausziehenUndBetonausbruch;
  EXPECT_NEAR(h.Get(R::hub::hef), 86.60254037844388, kResultTol);
  EXPECT_NEAR(r.E(R::Apn0), 256.0, kResultTol);
  EXPECT_NEAR(r.E(R::Apn), 368.0, kResultTol);
  EXPECT_NEAR(r.E(R::Nrkp0), 32.64838855621592, kResultTol);
  EXPECT_NEAR(r.E(R::Psisnp), 0.925, kResultTol);
  EXPECT_NEAR(r.E(R::Psignp0), 1.241087747356374, kResultTol);
  EXPECT_NEAR(r.E(R::Psignp), 1.050491147955029, kResultTol);
  EXPECT_NEAR(r.E(R::Nrkp_erg), 45.604083656998796, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_Herausziehen), 78.9402990108653, kResultTol);
  // Cone: c_cr,N = 225: h_ef' = max(80/225 * 150, 100/450 * 150) = 53.333,
  // s_cr,N' = 160; N0 = 10.1e-3 * sqrt 30 * 53.333^1.5 = 21.5467 kN;
  // N_Rk,c = 21.5467 * 368/256 * 0.925 = 28.6503 kN; 20 / (28.6503/1.8) = 125.653 %.
  EXPECT_NEAR(r.out.betonausbruch.Get(R::beton::hef), 53.333333333333336, kResultTol);
  EXPECT_NEAR(r.E(R::Nrkc0), 21.546666666666667, kResultTol);
  EXPECT_NEAR(r.E(R::Acn0), 256.0, kResultTol);
  EXPECT_NEAR(r.E(R::Nrkc), 28.650333333333332, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_Betonausbruch), 125.65298833056045, kResultTol);
}

TEST(Tr029Design, FloodedHoleUsesFloodedBondAndFactors) {
  Tr029Input in = SingleAnchor();
  in.m.flooded = true;
  in.l.shortTimeTemperature = 50;  // 60/43
  in.l.longTimeTemperature = 35;
  const DesignRun r = Design(in);
  // tau_Rk,ucr flooded at 60/43 = 7.5: s_cr,Np = min(240 * 1, 300) = 240, A = A0 = 576;
  // N_Rk,p = pi/1000 * 12 * 100 * 7.5 = 28.2743 kN; gamma_Mp flooded 2.1: 148.5446 %.
  EXPECT_NEAR(r.E(R::TauRk), 7.5, kResultTol);
  EXPECT_NEAR(r.E(R::Apn), 576.0, kResultTol);
  EXPECT_NEAR(r.E(R::Nrkp_erg), 28.274333882308138, kResultTol);
  EXPECT_NEAR(r.out.herausziehenUndBetonausbruch.Get(R::hub::GammaMp), 2.1, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_Herausziehen), 148.54461355243566, kResultTol);
  // The cone uses gamma_Mc flooded: 20 / (55.32 / 2.1) = 75.9219 %.
  EXPECT_NEAR(r.out.betonausbruch.Get(R::beton::GammaMc), 2.1, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_Betonausbruch), 75.92193866408243, kResultTol);
}

TEST(Tr029Design, HighTemperatureRangeFallsThroughToTheNextRangeWithValues) {
  Tr029Input in = SingleAnchor();
  in.m.gerissen = true;
  in.l.shortTimeTemperature = 70;  // 72/43 first, empty: 80/50
  in.l.longTimeTemperature = 40;
  const DesignRun r = Design(in);
  // tau_Rk,cr = 4.5, tau_Rk,ucr = 7.0: s_cr,Np = 240 * sqrt(7/7.5) = 231.862, A on the
  // grid (2 * 11593)² = 537.590596 cm², A0 = 537.6 cm²; N0 = pi/1000 * 12 * 100 * 4.5.
  EXPECT_NEAR(r.E(R::TauRk), 4.5, kResultTol);
  EXPECT_NEAR(r.E(R::Apn), 537.590596, kResultTol);
  EXPECT_NEAR(r.E(R::Apn0), 537.6, kResultTol);
  EXPECT_NEAR(r.E(R::Nrkp0), 16.964600329384883, kResultTol);
  EXPECT_NEAR(r.E(R::Nrkp_erg), 16.964303575103823, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_Herausziehen), 212.21030289054866, kResultTol);
  // Cracked cone: k1 = 7.2: 20 / (39.436 / 1.8) = 91.2871 %.
  EXPECT_NEAR(r.E(R::MaxAuslastung_Betonausbruch), 91.28709291752769, kResultTol);
}

TEST(Tr029Design, BondStrengthOfZeroIsACalculationError) {
  Tr029Input in = SingleAnchor();
  in.l.shortTimeTemperature = 130;  // no range covers it
  EXPECT_THROW(Design(in), ECatalogueDataError);
  in = SingleAnchor();
  for (BondStrengthRow& row : in.p.tauRk) row.crackedDry = 0;  // no cracked values
  in.m.gerissen = true;
  try {
    Design(in);
    FAIL() << "no error";
  } catch (const ECatalogueDataError& e) {
    EXPECT_NE(std::string(e.what()).find("tau_Rk,cr"), std::string::npos) << e.what();
  }
}

TEST(Tr029Design, UnparsableSplittingFormulaIsACalculationError) {
  Tr029Input in = SingleAnchor();
  in.p.splitting.ccrspH1 = u"1.5*HEF)";
  try {
    Design(in);
    FAIL() << "no error";
  } catch (const ECatalogueDataError& e) {
    EXPECT_NE(std::string(e.what()).find("Ccrsp_TR029_h1"), std::string::npos) << e.what();
  }
}

TEST(Tr029Design, NonFiniteValueIsAnErrorNeverAUtilisation) {
  // A NaN would compare false against 100 and end the search as if the
  // design held.
  Tr029Input in = SingleAnchor();
  in.hefmax = 300;  // search
  in.m.fckCube = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(Design(in), ECalculationError);
  in = SingleAnchor();
  in.hefmax = 300;
  in.m.psiBeton = std::numeric_limits<double>::infinity();
  EXPECT_THROW(Design(in), ECalculationError);
}

TEST(Tr029Design, ZeroBondResistanceUnderTensionIsAnError) {
  // psi_c = 0 makes N_Rk,p = 0: a utilisation of 0 would pass the anchor.
  Tr029Input in = SingleAnchor();
  in.m.psiBeton = 0;
  EXPECT_THROW(Design(in), ECalculationError);
}

TEST(Tr029Design, MissingSteelResistanceUnderLoadIsAnError) {
  Tr029Input in = GroupOfFour();
  in.p.nrks = 0;
  EXPECT_THROW(Design(in), ECatalogueDataError);
  in = GroupOfFour();
  in.p.vrks = 0;
  EXPECT_THROW(Design(in), ECatalogueDataError);
  in = SingleAnchor();  // no shear: a missing shear resistance does not matter
  in.p.vrks = 0;
  EXPECT_NO_THROW(Design(in));
}

TEST(Tr029Design, MissingPartialFactorIsAnErrorNamingIt) {
  // A partial factor of 0 would make every utilisation of its check 0.
  struct Case {
    double Tr029Product::*factor;
    bool flooded;
    const char* name;
  };
  const Case cases[] = {
      {&Tr029Product::gammaMp, false, "gamma_Mp"},
      {&Tr029Product::gammaMpWasser, true, "gamma_Mp (flooded drill hole)"},
      {&Tr029Product::gammaMc, false, "gamma_Mc"},
      {&Tr029Product::gammaMcq2, false, "gamma_Mc (concrete edge)"},
      {&Tr029Product::gammaMsq, false, "gamma_Ms (shear)"},
  };
  for (const Case& c : cases) {
    Tr029Input in = GroupOfFour();
    in.m.flooded = c.flooded;
    in.p.*c.factor = 0;
    try {
      Design(in);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ECatalogueDataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
  }
}

// Splitting of one anchor 100 mm from the left edge, 20 kN, h = 300, h_ef = 100:
// 100 + 5 * 100^0.75 = 258.1 <= 300: c_cr,sp = min(2.5 * 100, 300 - 20) = 250,
// s_cr,sp = 500; relevant (1.2 * 250 > 100); h_min = max(100 + 30, 100) = 130.
// A_c,sp = (100 + 250) * 500 = 1750 cm², A0 = 2500 cm², psi_s = 0.7 + 0.3 *
// 100/250 = 0.82, psi_h = min(max((300/130)^(2/3), 1), (200/130)^(2/3))
// = min(1.746299, 1.332676) = 1.332676; N0 = k1 * 0.001 * sqrt(30) * 100^1.5:
//   cracked   k1 = 7.2:  N0 = 39.436024, N_Rk,sp = 30.166814 kN, 20 / (30.1668/1.8) = 119.336434 %;
//   uncracked k1 = 10.1: N0 = 55.319978, N_Rk,sp = 42.317336 kN, 85.071517 %.
TEST(Tr029Design, SplittingResistanceFollowsTheConcrete) {
  struct Case {
    bool gerissen;
    double k1, n0, nrksp, u;
  };
  for (const Case& t : {Case{true, 7.2, 39.43602414037196, 30.166813967271267, 119.33643386755163},
                        Case{false, 10.1, 55.319978308021774, 42.31733625964441, 85.07151721251206}}) {
    SCOPED_TRACE(t.gerissen ? "cracked" : "uncracked");
    Tr029Input in = SingleAnchor();
    in.m.gerissen = t.gerissen;
    in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
    const DesignRun r = Design(in);
    ASSERT_TRUE(r.out.spalten.GetBool(R::IsRelevant));
    EXPECT_EQ(r.out.spalten.Get(R::spalten::k1), t.k1);
    EXPECT_NEAR(r.E(R::Nrkc0sp), t.n0, kResultTol);
    EXPECT_NEAR(r.E(R::Acnsp), 1750.0, kResultTol);
    EXPECT_NEAR(r.E(R::Acn0sp), 2500.0, kResultTol);
    EXPECT_NEAR(r.E(R::Psisnsp), 0.82, kResultTol);
    EXPECT_NEAR(r.E(R::Psihsp), 1.332675546678312, kResultTol);
    EXPECT_NEAR(r.E(R::Nrksp), t.nrksp, kResultTol);
    EXPECT_NEAR(r.E(R::MaxAuslastung_Spalten), t.u, kResultTol);
    EXPECT_NEAR(r.out.spalten.Get(R::spalten::NSdg), 20.0, kResultTol);  // 20000 N in kN
  }
}

// Splitting is verified when an edge of the member lies closer than
// 1.2 c_cr,sp or the member is thinner than 2 h_min, each compared strictly.
// c_cr,sp = 150 (formulas of constants): 1.2 * 150 = 180; h_min = 130: 2 * 130 = 260.
TEST(Tr029Design, SplittingIsVerifiedNearAnEdgeOrInAThinMember) {
  struct Case {
    int edge;  // the edge at distance c, -1: none
    int32_t c, dicke;
    bool relevant;
  };
  const Case cases[] = {
      {-1, 0, 300, false},                                                                  // no edge, thick member
      {0, 179, 300, true},  {1, 179, 300, true}, {2, 179, 300, true}, {3, 179, 300, true},  // each edge
      {1, 180, 300, false},                                                                 // at 1.2 c_cr,sp
      {1, 190, 300, false},                                                                 // beyond it
      {-1, 0, 259, true},                                                                   // below 2 h_min
      {-1, 0, 260, false},                                                                  // at 2 h_min
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << t.edge << " at " << t.c << ", h = " << t.dicke);
    Tr029Input in = SingleAnchor();
    in.p.splitting = {u"150", u"150", u"2*CCRSP"};
    in.g.dicke = t.dicke;
    if (t.edge >= 0) in.g.c[static_cast<size_t>(t.edge)] = t.c;
    const DesignRun r = Design(in);
    EXPECT_EQ(r.out.spalten.GetBool(R::IsRelevant), t.relevant);
    EXPECT_EQ(r.E(R::MaxAuslastung_Spalten) > 0, t.relevant);
  }
}

// Without loads every check gives 0 % and so does the whole design.
TEST(Tr029Design, UnloadedDesignIsZero) {
  Tr029Input in = SingleAnchor();
  in.g.anchors[0].f[0].n = 0;
  in.nsdh = 0;
  const DesignRun r = Design(in);
  EXPECT_EQ(r.E(R::MaxAuslastung_Herausziehen), 0.0);
  EXPECT_EQ(r.E(R::MaxAuslastung_Betonausbruch), 0.0);
  EXPECT_EQ(r.E(R::Interaktion), 0.0);
  EXPECT_EQ(r.E(R::MaxAuslastung), 0.0);
}

TEST(Tr029Design, LeverArmCheck) {
  Tr029Input in = GroupOfFour();
  // Without a free length the check is not relevant: 0 % and no V_Rk,s or
  // M_Rk,s; the check without lever arm shows V_Sd = 2500 N = 2.5 kN.
  DesignRun none = Design(in);
  EXPECT_EQ(none.E(R::MaxAuslastung_StahlversagenQH), 0.0);
  EXPECT_EQ(none.E(R::Vrksh), 0.0);
  EXPECT_EQ(none.E(R::Mrks_erg), 0.0);
  EXPECT_FALSE(none.out.stahlMitHebelarm.GetBool(R::IsRelevant));
  EXPECT_NEAR(none.out.stahlOhneHebelarm.Get(R::ohne::VSdh), 2.5, kResultTol);
  in.p.e1 = 20;
  // Steel tension 18.75 %: M_Rk,s = (1 - 0.1875) * 60 = 48.75 N·m; l = 20 + 6 = 26 mm;
  // V_Rk,s = 2 * 48.75 / 26 = 3.75 kN; 2.5 kN against 3.75 / 1.25: 83.333 %.
  DesignRun r = Design(in);
  EXPECT_NEAR(r.E(R::Mrks_erg), 48.75, kResultTol);
  EXPECT_NEAR(r.E(R::Vrksh), 3.75, kResultTol);
  EXPECT_NEAR(r.out.stahlMitHebelarm.Get(R::mit::l), 20.0, kResultTol);  // the free length
  EXPECT_NEAR(r.E(R::MaxAuslastung_StahlversagenQH), 83.33333333333333, kResultTol);
  EXPECT_NEAR(r.out.stahlMitHebelarm.Get(R::mit::VSd), 2.5, kResultTol);  // 2500 N in kN
  EXPECT_TRUE(r.out.stahlMitHebelarm.GetBool(R::IsRelevant));
  in.p.klemmung = true;  // l = e1 = 20: V_Rk,s = 4.875 kN
  r = Design(in);
  EXPECT_NEAR(r.E(R::Vrksh), 4.875, kResultTol);
}

// A pry-out resistance V_Rk,cp of at most 1e-6 kN is none: a shear above
// 1e-6 N on it is an error, a smaller one 0 %. Above 1e-6 kN it is a
// resistance, however small. Group of four: N = N_p = 52.918939 kN, so
// k = 1.05e-6 / N gives V_Rk,cp = 1.05e-6 kN and 10 kN shear
// 10000 * 0.1 / (1.05e-6 / 1.5) = 1.4285714e9 %.
TEST(Tr029Design, PryOutResistanceNearZero) {
  struct Case {
    double k, qy;
    bool error;
    double u;
  };
  const Case cases[] = {
      {1.05e-6 / 52.91893925723709, -10000, false, 1.4285714285714286e9},
      {0, -1.05e-6, true, 0},
      {0, -1e-6, false, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "k " << t.k << ", V " << t.qy);
    Tr029Input in = GroupOfFour();
    in.p.k = t.k;
    in.l.qy[0] = t.qy;
    if (t.error) {
      EXPECT_THROW(Design(in), ECalculationError);
      continue;
    }
    const DesignRun r = Design(in);
    EXPECT_NEAR(r.E(R::MaxAuslastung_BetonausbruchQ), t.u, t.u * 1e-9);
  }
}

TEST(Tr029Design, PryOutWithTorsionUsesTheIsolatedAnchor) {
  Tr029Input in = GroupOfFour();
  // Torsion shares on every anchor.
  for (AnchorData& a : in.g.anchors) {
    a.f[0].ty = 100;
    a.f[0].vy = -2600;
  }
  const DesignRun r = Design(in);
  EXPECT_TRUE(r.out.ergebnis.GetBool(R::NachweisPryoutEinzelduebel));
  // N = N_p = 52.919 kN (bond) scaled to one anchor: * A0 / A = 768 / 1574.193472;
  // V = V_Sd^h = 2.5 kN; V_Rk,cp = 2 * 25.817 kN.
  const double nScaled = 52.91893925723709 * 768.0 / 1574.193472;
  EXPECT_NEAR(r.E(R::NrkcPryout), nScaled, kResultTol);
  EXPECT_NEAR(r.E(R::Vsdg_Pryout), 2500.0, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_BetonausbruchQ), 2500 * 0.1 / (2 * nScaled / 1.5), kResultTol);
}

TEST(Tr029Design, ReducedEdgeDistanceOfASingleAnchorInANarrowThinMember) {
  // Left edge 100, bottom 130, top 120, member 100 thick, shear to the left.
  Tr029Input in = SingleAnchor();
  in.g.c = {100, kNoEdge, 130, 120};
  in.g.dicke = 100;
  in.g.anchors[0].f[0] = {0, 1000, -1000, 0, 0, 0};
  in.nsdh = 0;
  in.vsdh = 1000;
  in.l.qy[0] = -1000;
  in.p.hef = 60;
  in.hef = in.hefmax = 60;
  in.p.splitting = {u"1.5*HEF", u"1.5*HEF", u"2*CCRSP"};
  const DesignRun r = Design(in);
  // A single anchor has no spacing: c' = r(max(130/1.5, 100/1.5, 0)) = r(86.67) = 87,
  // not max(..., 3 h_ef / 3 = 60) nor anything above the real 100.
  using EV = R::kante::EdgeValue;
  EXPECT_NEAR(r.out.betonkantenbruch.Get(R::kante::Of(0, EV::c1)), 87.0, kResultTol);
  EXPECT_NEAR(r.E(R::kEdgeIds[0].acv0), 4.5 * 87 * 87 * 0.01, kResultTol);
}

TEST(Tr029Design, ReducedEdgeDistanceNeverExceedsTheRealOne) {
  // Two anchors 320 apart along y, left edge 100, sides 120, member 140 thick,
  // h_ef = 110: c' = r(max(120/1.5, 140/1.5, MaxAchsAbstand(330)/3 = 106.67)) = 107
  // would exceed the real edge distance: c' = 100.
  Tr029Input in = SingleAnchor();
  in.g.typ = 3;
  in.g.singleAnchor = false;
  in.g.anchors = {Anchor(0, 320, 0), Anchor(0, 0, 0)};
  for (AnchorData& a : in.g.anchors) a.f[0] = {0, 1000, -1000, 0, 0, 0};
  in.g.spacings = {0, 0, 0, 320, 0, 0};
  in.g.spacingValid = {false, false, false, true, false, false};
  in.g.d1 = 320;
  in.g.c = {100, kNoEdge, 120, 120};
  in.g.dicke = 140;
  in.nsdh = 0;
  in.vsdh = 1000;
  in.l.qy[0] = -2000;
  in.hef = in.hefmax = 110;  // 140 - 30 permits 110
  in.p.splitting = {u"1.5*HEF", u"1.5*HEF", u"2*CCRSP"};
  using EV = R::kante::EdgeValue;
  DesignRun r = Design(in);
  EXPECT_NEAR(r.out.betonkantenbruch.Get(R::kante::Of(0, EV::c1)), 100.0, kResultTol);
  // A member thick enough is no narrow member: c' = c as well.
  in.g.dicke = 400;
  r = Design(in);
  EXPECT_NEAR(r.out.betonkantenbruch.Get(R::kante::Of(0, EV::c1)), 100.0, kResultTol);
  // Sides of 140: max(93.3, 93.3, 106.67) with a spacing term below c once h_ef = 95:
  // MaxAchsAbstand(285) = 285 (no spacing below it) / 3 = 95: c' = 95.
  in.g.dicke = 140;
  in.g.c = {100, kNoEdge, 140, 140};
  in.hef = in.hefmax = 95;
  r = Design(in);
  EXPECT_NEAR(r.out.betonkantenbruch.Get(R::kante::Of(0, EV::c1)), 95.0, kResultTol);
}

// ------------------------------------------------------------ depth search

// A single anchor, 40 kN tension, member 500 mm: the combined pull-out
// governs: N_Rk,p = pi/1000 * 12 * h_ef * 10 * 767.954944/768 for h_ef >= 93
// (s_cr,Np = 277.128 < 3 h_ef), so 40 kN * 1.8 needs h_ef >= 190.996: 191.
Tr029Input SearchInput(double load) {
  Tr029Input in = SingleAnchor();
  in.g.anchors[0].f[0].n = load;
  in.nsdh = load;
  in.p.nrks = 300;
  in.g.dicke = 500;
  in.hef = 70;
  in.hefmax = 300;
  return in;
}

TEST(Tr029Search, FixedDepthDesignsOnce) {
  Tr029Input in = SearchInput(40000);
  in.hef = in.hefmax = 150;
  const DesignRun r = Design(in);
  EXPECT_TRUE(r.outcome.fixed);
  EXPECT_EQ(r.outcome.runs, 1);
  EXPECT_EQ(r.outcome.hef, 150);
  EXPECT_EQ(r.outcome.hefmax, 150);
  EXPECT_GT(r.E(R::MaxAuslastung), 100.0);  // no step although it fails
}

TEST(Tr029Search, EndsAtTheFirstDepthThatHolds) {
  const double nrdp190 = std::numbers::pi / 1000 * 12 * 190 * 10 * 767.954944 / 768 / 1.8;
  const double nrdp191 = std::numbers::pi / 1000 * 12 * 191 * 10 * 767.954944 / 768 / 1.8;
  ASSERT_GT(40.0 / nrdp190 * 100, 100.0);
  ASSERT_LE(40.0 / nrdp191 * 100, 100.0);
  const DesignRun r = Design(SearchInput(40000));
  EXPECT_FALSE(r.outcome.fixed);
  EXPECT_EQ(r.outcome.hef, 191);
  EXPECT_EQ(r.outcome.runs, 191 - 70 + 1);
  EXPECT_EQ(r.outcome.hefmax, 300);  // min(300, 500 - 30)
  EXPECT_NEAR(r.E(R::MaxAuslastung), 40.0 / nrdp191 * 100, kResultTol);
  EXPECT_NEAR(r.out.herausziehenUndBetonausbruch.Get(R::hub::hef), 191.0, kResultTol);
}

TEST(Tr029Search, NeverHoldingEndsAtTheLargestDepthAboveOneHundred) {
  const DesignRun r = Design(SearchInput(100000));
  EXPECT_EQ(r.outcome.hef, 300);
  EXPECT_EQ(r.outcome.hefmax, 300);
  EXPECT_EQ(r.outcome.runs, 300 - 70 + 1);
  const double nrdp300 = std::numbers::pi / 1000 * 12 * 300 * 10 * 767.954944 / 768 / 1.8;
  EXPECT_NEAR(r.E(R::MaxAuslastung_Herausziehen), 100.0 / nrdp300 * 100, kResultTol);
  EXPECT_GT(r.E(R::MaxAuslastung), 100.0);
  // The values left belong to the reported depth.
  EXPECT_NEAR(r.out.betonausbruch.Get(R::beton::hef), 300.0, kResultTol);
}

TEST(Tr029Search, ExactlyOneHundredPercentEndsTheSearch) {
  // Steel alone at 100 %: 20 kN against 30 / 1.5.
  Tr029Input in = SearchInput(20000);
  in.p.nrks = 30;
  in.p.hef = 200;
  const DesignRun r = Design(in);
  ASSERT_EQ(r.E(R::MaxAuslastung), 100.0);
  EXPECT_EQ(r.outcome.runs, 1);
  EXPECT_EQ(r.outcome.hef, 200);
}

TEST(Tr029Search, ReportedDepthIsTheDepthOfTheLastRun) {
  // The anchor's smallest depth (100) exceeds what a 120 mm member permits
  // (120 - 30 = 90): the checks run once at 100, and 100 is reported, not 90.
  Tr029Input in = SearchInput(100000);
  in.p.hef = 100;
  in.g.dicke = 120;
  in.p.splitting = {u"1.5*HEF", u"1.5*HEF", u"2*CCRSP"};
  DesignRun r = Design(in);
  EXPECT_EQ(r.outcome.runs, 1);
  EXPECT_EQ(r.outcome.hefmax, 90);
  EXPECT_EQ(r.outcome.hef, 100);
  EXPECT_NEAR(r.out.betonausbruch.Get(R::beton::hef), 100.0, kResultTol);
  EXPECT_GT(r.E(R::MaxAuslastung), 100.0);
  // The same when the design holds at once.
  in = SearchInput(1000);
  in.p.hef = 100;
  in.g.dicke = 120;
  in.p.splitting = {u"1.5*HEF", u"1.5*HEF", u"2*CCRSP"};
  r = Design(in);
  EXPECT_EQ(r.outcome.hef, 100);
  EXPECT_LE(r.E(R::MaxAuslastung), 100.0);
}

TEST(Tr029Search, FixedDepthKeepsToTheLimitsOfTheSearch) {
  // Member thickness: 120 - 30 = 90 < 100.
  Tr029Input in = SearchInput(1000);
  in.g.dicke = 120;
  in.hef = in.hefmax = 100;
  EXPECT_THROW(Design(in), ECalculationError);
  in.hef = in.hefmax = 90;
  in.p.hef = 60;
  in.p.splitting = {u"1.5*HEF", u"1.5*HEF", u"2*CCRSP"};
  EXPECT_NO_THROW(Design(in));
  // The anchor's own range.
  in = SearchInput(1000);
  in.hef = in.hefmax = 60;  // below the anchor's 70
  EXPECT_THROW(Design(in), ECalculationError);
  in.hef = in.hefmax = 301;  // above its 300
  EXPECT_THROW(Design(in), ECalculationError);
  // The edge limit of a group of three in shear: 450 / 10 = 45 < 60.
  in = SearchInput(1000);
  in.g.typ = 4;
  in.g.singleAnchor = false;
  in.g.anchors = {Anchor(0, 0, 500), Anchor(100, 0, 500), Anchor(200, 0, 0)};
  for (AnchorData& a : in.g.anchors) a.f[0].v = 100, a.f[0].vy = -100;
  in.g.c = {450, kNoEdge, kNoEdge, kNoEdge};
  in.l.qy[0] = -300;
  in.p.hef = 40;
  in.hef = in.hefmax = 60;
  try {
    Design(in);
    FAIL() << "no error";
  } catch (const ECalculationError& e) {
    EXPECT_NE(std::string(e.what()).find("45 mm"), std::string::npos) << e.what();
  }
}

TEST(Tr029Search, SearchLimitedByTheEdgesOfAGroupInShear) {
  Tr029Input in = SearchInput(100000);
  in.g.typ = 4;
  in.g.singleAnchor = false;
  in.g.anchors = {Anchor(0, 0, 50000), Anchor(100, 0, 50000), Anchor(200, 0, 0)};
  for (AnchorData& a : in.g.anchors) a.f[0].v = 100, a.f[0].vy = -100;
  in.g.spacings = {100, 0, 0, 0, 0, 0};
  in.g.spacingValid = {true, false, false, false, false, false};
  in.g.c = {900, kNoEdge, kNoEdge, kNoEdge};
  in.l.qy[0] = -300;
  in.p.hef = 60;
  const DesignRun r = Design(in);
  EXPECT_EQ(r.outcome.hefmax, 90);
  EXPECT_EQ(r.outcome.hef, 90);
  EXPECT_EQ(r.outcome.runs, 31);
}

// The edge limit of the largest depth applies to a group of three, six or
// eight when an applied shear Qy or Qz or a torsion Mx of any combination is
// not 0; shear shares of the anchors alone (from no applied load) do not set
// it. Group of three, 90 mm from the left edge: limit 90 / 10 = 9 mm, else
// min(300, 500 - 30) = 300.
TEST(Tr029Search, EdgeLimitOfTheDepthNeedsAnAppliedShearOrTorsion) {
  struct Case {
    int combination;
    double qy, qz, mx;
    int32_t hefmax;
  };
  const Case cases[] = {
      {0, -300, 0, 0, 9}, {1, 0, 300, 0, 9}, {2, 0, 0, 1e5, 9}, {2, 1, 0, 0, 9}, {0, 0, 0, 0, 300},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "combination " << t.combination << ": " << t.qy << ", " << t.qz << ", " << t.mx);
    Tr029Input in = SearchInput(1000);
    in.g.typ = 4;
    in.g.singleAnchor = false;
    in.g.anchors = {Anchor(0, 0, 500), Anchor(100, 0, 500), Anchor(200, 0, 0)};
    for (AnchorData& a : in.g.anchors) a.f[0].v = 100, a.f[0].vy = -100;
    in.g.c = {90, kNoEdge, kNoEdge, kNoEdge};
    const size_t i = static_cast<size_t>(t.combination);
    in.l.qy[i] = t.qy;
    in.l.qz[i] = t.qz;
    in.l.mx[i] = t.mx;
    in.p.hef = 5;
    const DesignRun r = Design(in);
    EXPECT_EQ(r.outcome.hefmax, t.hefmax);
  }
}

// The checks run only at a positive depth: 1 mm designs, 0 mm is an error.
TEST(Tr029Search, DepthMustBePositive) {
  Tr029Input in = SearchInput(10);
  in.p.hef = 1;
  in.hef = in.hefmax = 1;
  in.p.splitting = {u"1.5*HEF", u"1.5*HEF", u"2*CCRSP"};
  const DesignRun r = Design(in);
  EXPECT_EQ(r.outcome.hef, 1);
  in.p.hef = 0;
  in.hef = in.hefmax = 0;
  try {
    Design(in);
    FAIL() << "no error";
  } catch (const ECalculationError& e) {
    EXPECT_NE(std::string(e.what()).find("h_ef = 0 mm is not positive"), std::string::npos) << e.what();
  }
}

TEST(Tr029Search, DecisiveCombinationIsTheFirstWithTheLargestUtilisation) {
  // Characteristic loads: combination 1 carries twice the tension of 0, 2 none.
  Tr029Input in = SingleAnchor();
  in.g.anchors[0].f[0].n = 10000;
  in.g.anchors[0].f[1].n = 20000;
  const DesignRun r = Design(in);
  // The values left belong to combination 1 (20 kN), as for the single
  // anchor above.
  EXPECT_NEAR(r.E(R::Nsdg), 20000.0, kResultTol);
  EXPECT_NEAR(r.E(R::MaxAuslastung_Herausziehen), 95.49856843781889, kResultTol);
  EXPECT_NEAR(r.out.betonausbruch.Get(R::beton::NSdg), 20.0, kResultTol);
}

// A depth outside any physical range (above 10 m) or a member thicker than
// 100 m (the limits both methods share) is an error naming the value: the
// search would take 1 mm steps up to it (10^6 mm ran 11 s, 2^31 - 1 for
// hours), and h_ef + 30 overflowed on the way.
TEST(Tr029Search, DepthsAndThicknessOutsideAnyPhysicalRangeAreErrorsNamingTheValue) {
  struct Case {
    const char* what;
    void (*set)(Tr029Input&);
    const char* named;
  };
  const Case cases[] = {
      {"anchor's largest depth 10^6 mm",
       [](Tr029Input& in) {
         in.p.hefmax = 1000000;
         in.g.dicke = 2000000;
       },
       "1000000"},
      {"largest depth of the search 2^31 - 1", [](Tr029Input& in) { in.hefmax = 2147483647; }, "2147483647"},
      {"start depth 2^31 - 1 (fixed)", [](Tr029Input& in) { in.hef = in.hefmax = 2147483647; }, "2147483647"},
      {"member thickness 100001 mm", [](Tr029Input& in) { in.g.dicke = 100001; }, "100001"},
      {"anchor's smallest depth -2^31", [](Tr029Input& in) { in.p.hef = -2147483647 - 1; }, "-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tr029Input in = SearchInput(100000);
    c.set(in);
    try {
      Design(in);
      FAIL() << "no error";
    } catch (const ECalculationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("physical range"), std::string::npos) << e.what();
    }
  }
  // 10 m, 15 m (the member ETAG 001 Annex C designs too) and 100 m are
  // (thick) members: the search ends where it did.
  for (int32_t dicke : {10000, 15000, 100000}) {
    Tr029Input in = SearchInput(40000);
    in.g.dicke = dicke;
    EXPECT_EQ(Design(in).outcome.hef, 191) << dicke;
  }
  // The minimum member thickness of a depth near the integer limit does not
  // overflow.
  EXPECT_EQ(MindestBauteildicke(12, 14, 2147483647), 2147483647);
}

// The splitting formulas prepared once give the parser's values and errors.
TEST(Tr029Design, PreparedSplittingFormulasGiveTheParsersValues) {
  const SplittingFormulas f{u"MAX(1.5*HEF; 12*D)", u"MIN(2.5*HEF; H-20)", u"2*CCRSP"};
  const SplittingEvaluator prepared(f);
  for (double hef : {50.0, 96.0, 123.0, 200.0}) {
    for (double h : {100.0, 250.0, 600.0}) {
      SCOPED_TRACE(std::to_string(hef) + " " + std::to_string(h));
      const SplittingDistances a = SpaltKennwerteTR029(f, hef, 12, h, 80);
      const SplittingDistances b = prepared.Evaluate(hef, 12, h, 80);
      EXPECT_EQ(a.ccrsp, b.ccrsp);
      EXPECT_EQ(a.scrsp, b.scrsp);
      // By hand: h_ef + 5 * 80^0.75 = h_ef + 133.7 > h picks the first formula.
      const bool first = hef + 5 * std::pow(80.0, 0.75) > h;
      const double c = first ? std::max(1.5 * hef, 144.0) : std::min(2.5 * hef, h - 20);
      EXPECT_NEAR(b.ccrsp, c, 1e-9);
      EXPECT_NEAR(b.scrsp, 2 * c, 1e-9);
    }
  }
  const SplittingFormulas bad{u"1/(HEF-HEF)", u"1", u"2*CCRSP"};
  EXPECT_THROW(SplittingEvaluator(bad).Evaluate(100, 12, 50, 80), ECatalogueDataError);
}

}  // namespace
}  // namespace tr029_design_test
}  // namespace velta::calc

namespace velta::calc {
namespace tr029_range_test {

using namespace design::DLLDatenstruktur;

// The TR 029 chain refuses a parameter list whose geometry or material lies
// outside its physical range before it reads anything else, naming the value.
TEST(Tr029List, GeometryOrMaterialOutsideItsPhysicalRangeIsRefused) {
  struct Case {
    const char* named;
    void (*set)(TGeometrie&, TMaterial&);
  };
  const Case cases[] = {
      {"plate thickness = -10 mm", [](TGeometrie& g, TMaterial&) { g.Seth(-10); }},
      {"plate thickness = 0 mm", [](TGeometrie& g, TMaterial&) { g.Seth(0); }},
      {"plate width = -300 mm", [](TGeometrie& g, TMaterial&) { g.Setb(-300); }},
      {"member thickness = -250 mm", [](TGeometrie& g, TMaterial&) { g.SetDicke(-250); }},
      {"embedment depth hef = -70 mm", [](TGeometrie& g, TMaterial&) { g.Sethef(-70); }},
      {"yield strength fyk = -355 N/mm2", [](TGeometrie&, TMaterial& m) { m.Setfyk(-355); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    store::TUniversalList list(nullptr);
    design::CreateParameterListItems(list);
    TGeometrie g(&list);
    g.LoadGeometrieFromUniList(&list);
    TMaterial m(&list);
    m.LoadMaterialFromUniList(&list);
    c.set(g, m);
    const std::vector<uint8_t> in = list.SaveTo_OleVariant(false, u"", 0);
    try {
      Calctr029Bemessen(in.data(), in.size());
      ADD_FAILURE() << "designed";
    } catch (const ECalculationError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string(c.named) + " lies outside its physical range"),
                std::string::npos)
          << e.what();
    }
  }
}

}  // namespace tr029_range_test
}  // namespace velta::calc
