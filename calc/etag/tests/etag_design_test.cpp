// The ETAG verifications against values computed by hand from the
// published equations. Units: forces N, catalogue resistances kN, lengths mm.
#include "calc/etag/etag_design.h"
#include "calc/etag/tests/sample_design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace velta::calc {
namespace etag_design_test {

namespace R = ids;
constexpr int32_t kNoEdge = 10000;  // no edge on that side
constexpr double kTol = 1e-6;

struct Anchor {
  double x, y, n = 0, vy = 0, vz = 0, ty = 0, tz = 0;
};

class EtagDesignTest : public ::testing::Test {
 protected:
  EtagDesignTest() {
    in.p = SampleProduct();
    in.m.fckCube = 25;
    in.m.psiBeton = 1.0;
    in.m.gerissen = true;
    in.l.bemessungswerte = true;
    in.g.typ = 1;
    in.g.dicke = 400;
    in.g.c = {kNoEdge, kNoEdge, kNoEdge, kNoEdge};
  }

  // Anchors with the forces of combination 0; scale[i] gives combination i.
  void SetAnchors(std::initializer_list<Anchor> anchors, std::array<double, 3> scale = {1, 0, 0}) {
    in.g.anchors.clear();
    for (const Anchor& a : anchors) {
      AnchorData d;
      d.pos = {a.x, a.y};
      for (int i = 0; i < 3; ++i) {
        const double f = scale[i];
        const double vy = (a.vy + a.ty) * f, vz = (a.vz + a.tz) * f;
        d.f[i] = {a.n * f, std::sqrt(vy * vy + vz * vz), a.vy * f, a.vz * f, a.ty * f, a.tz * f};
      }
      in.g.anchors.push_back(d);
    }
    in.g.singleAnchor = in.g.anchors.size() == 1;
    in.l.qy = {};
    in.l.qz = {};
    for (const Anchor& a : anchors) {
      for (int i = 0; i < 3; ++i) {
        in.l.qy[i] += a.vy * scale[i];
        in.l.qz[i] += a.vz * scale[i];
      }
    }
  }

  void Run() {
    out = DesignResults();
    EtagDesign d(in, out);
    d.Berechnung();
  }

  double E(ResultId id) const {
    auto v = out.ergebnis.Find(id);
    EXPECT_TRUE(v.has_value()) << id.name << " not written";
    return v.value_or(-1);
  }
  static double V(const ValueSet& s, ResultId id) {
    auto v = s.Find(id);
    EXPECT_TRUE(v.has_value()) << id.name << " not written";
    return v.value_or(-1);
  }
  double Edge(int k, R::kante::EdgeValue v) const { return V(out.betonkantenbruch, R::kante::Of(k, v)); }

  EtagInput in;
  DesignResults out;
};

// V0_Rk,c for c1 = 100, d_nom = 12, h_ef = 100, f_ck,cube = 25, cracked:
// alpha = 0.1 (100/100)^0.5 = 0.1, beta = 0.1 (12/100)^0.2 = 0.065438939,
// V0 = 1.7 * 12^0.1 * 100^beta * 25^0.5 * 100^1.5 = 1.7 * 1.2820889 * 1.3516924 * 5 * 1000.
constexpr double kV0c100 = 14730.413165;

TEST_F(EtagDesignTest, SingleAnchorFarFromEdges) {
  SetAnchors({{0, 0, 10000, 5000}});
  Run();
  // Steel: 10000 * 0.1 / (50 / 1.5) = 30 %.
  EXPECT_NEAR(E(R::Nsdh), 10000, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Stahlversagen), 30.0, kTol);
  EXPECT_NEAR(V(out.stahlversagen, R::stahl::NRdsh), 50 / 1.5, kTol);
  EXPECT_NEAR(V(out.stahlversagen, R::stahl::NSdh), 10.0, kTol);
  EXPECT_TRUE(out.stahlversagen.GetBool(R::IsRelevant));
  // Pull-out: 1000 / (1.0 * 20 / 1.5) = 75 %.
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 75.0, kTol);
  EXPECT_NEAR(V(out.herausziehen, R::herausziehen::NRdph), 20 / 1.5, kTol);
  EXPECT_NEAR(V(out.herausziehen, R::herausziehen::NSdh), 10.0, kTol);  // kN
  // Cone: N0_Rk,c = 7.2 * 0.001 * 5 * 1000 = 36 kN, A_c,N = A0_c,N = 900 cm²,
  // all psi = 1: N_Rk,c = 36 kN, 1000 / (36 / 1.5) = 41.667 %.
  EXPECT_NEAR(E(R::Nrkc0), 36.0, kTol);
  EXPECT_NEAR(E(R::Acn0), 900.0, kTol);
  EXPECT_NEAR(E(R::Acn), 900.0, kTol);
  EXPECT_NEAR(E(R::Psisn), 1.0, kTol);
  EXPECT_NEAR(E(R::Psiecn), 1.0, kTol);
  EXPECT_NEAR(E(R::Psiren), 1.0, kTol);
  EXPECT_NEAR(E(R::Nrkc), 36.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Betonausbruch), 41.666667, kTol);
  EXPECT_NEAR(V(out.betonausbruch, R::beton::k1), 7.2, kTol);
  EXPECT_NEAR(V(out.betonausbruch, R::beton::hef), 100, kTol);
  EXPECT_FALSE(out.betonausbruch.FindBool(R::IsRelevant).has_value());  // left as the list holds it
  // Splitting: no edge within 1.2 c_cr,sp = 240 and h = 400 > 2 h_ef: not relevant.
  EXPECT_EQ(E(R::MaxAuslastung_Spalten), 0.0);
  EXPECT_FALSE(out.spalten.GetBool(R::IsRelevant));
  // Steel shear: 500 / (30 / 1.25) = 20.833 %.
  EXPECT_NEAR(E(R::MaxAuslastung_StahlversagenQ), 20.833333, kTol);
  EXPECT_EQ(E(R::MaxAuslastung_StahlversagenQH), 0.0);  // e1 = 0
  EXPECT_FALSE(out.stahlMitHebelarm.GetBool(R::IsRelevant));
  // Pry-out: N_Rk,c = 36, V_Rk,cp = 2 * 36 = 72, 500 / (72 / 1.5) = 10.417 %.
  EXPECT_NEAR(E(R::Vrkcp), 72.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQ), 10.416667, kTol);
  EXPECT_NEAR(V(out.pryoutG, R::pryout::VSd), 5.0, kTol);
  // Single-anchor pry-out: no torsion, not relevant.
  EXPECT_EQ(E(R::MaxAuslastung_BetonausbruchQDuebel), 0.0);
  EXPECT_FALSE(out.pryoutD.GetBool(R::IsRelevant));
  // Edge failure omitted: no edge at all.
  EXPECT_EQ(E(R::MaxAuslastung_BetonkantenbruchQ), 0.0);
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[k]));
  // Interaction: beta_N = 75 (pull-out), beta_V = 20.833: alpha 1.5,
  // (0.75^1.5 + 0.20833^1.5) * 100 = 74.461, linear (0.95833 * 100 / 1.2) = 79.861.
  EXPECT_NEAR(E(R::Betan), 75.0, kTol);
  EXPECT_NEAR(E(R::Betav), 20.833333, kTol);
  EXPECT_NEAR(E(R::Interaktion), 74.460977, kTol);
  EXPECT_NEAR(V(out.interaktion, R::interaktion::Beta2), 79.861111, kTol);
  EXPECT_EQ(V(out.interaktion, R::interaktion::Alpha), 1.5);
  EXPECT_FALSE(out.interaktion.GetBool(R::interaktion::StahlversagenMassgebend));
  EXPECT_NEAR(E(R::MaxAuslastung), 75.0, kTol);
}

TEST_F(EtagDesignTest, SingleAnchorNearOneEdge) {
  in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
  SetAnchors({{0, 0, 10000, -5000}});
  Run();
  // Cone: square 300 cut 50 mm at the left edge: A_c,N = 250 * 300 = 750 cm²,
  // psi_s,N = 0.7 + 0.3 * 100/150 = 0.9: N_Rk,c = 36 * 750/900 * 0.9 = 27 kN,
  // 1000 / (27 / 1.5) = 55.556 %.
  EXPECT_NEAR(E(R::Acn), 750.0, kTol);
  EXPECT_NEAR(E(R::Psisn), 0.9, kTol);
  EXPECT_NEAR(E(R::Nrkc), 27.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Betonausbruch), 55.555556, kTol);
  // Splitting (100 <= 1.2 * 200): s = 400, c = 200, h_min = 200,
  // psi_h,sp = min(1.5, 2^(2/3)) = 1.5, A = 300 * 400 = 1200 cm², A0 = 1600 cm²,
  // psi_s = 0.7 + 0.3 * 100/200 = 0.85: N_Rk,sp = 36 * 0.75 * 0.85 * 1.5 = 34.425 kN,
  // 1000 / (34.425 / 1.5) = 43.573 %.
  EXPECT_TRUE(out.spalten.GetBool(R::IsRelevant));
  EXPECT_NEAR(E(R::Acnsp), 1200.0, kTol);
  EXPECT_NEAR(E(R::Acn0sp), 1600.0, kTol);
  EXPECT_NEAR(E(R::Psisnsp), 0.85, kTol);
  EXPECT_NEAR(E(R::Psihsp), 1.5, kTol);
  EXPECT_NEAR(E(R::Nrksp), 34.425, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Spalten), 43.572985, kTol);
  EXPECT_NEAR(V(out.spalten, R::spalten::NRkspg), 34.425, kTol);
  // Edge failure, left edge: c1 = 100, alpha_V = 0, A_c,V = 300 * 150 = 450 cm²
  // = A0_c,V, every psi 1: V_Rk,c = V0 = 14730.41 N,
  // u = 5000 * 100 / (14730.41 / 1.5) = 50.915 %.
  EXPECT_TRUE(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[kEdgeLeft]));
  EXPECT_FALSE(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[kEdgeRight]));
  EXPECT_NEAR(E(R::kEdgeIds[0].vrkc0), kV0c100, 1e-5);
  EXPECT_NEAR(E(R::kEdgeIds[0].acv), 450.0, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[0].acv0), 450.0, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[0].psiav), 1.0, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[0].vsdg), 5000.0, kTol);
  EXPECT_NEAR(Edge(0, R::kante::c1), 100, kTol);
  EXPECT_NEAR(Edge(0, R::kante::Alpha), 0.1, kTol);
  EXPECT_NEAR(Edge(0, R::kante::Beta), 0.065438939, 1e-9);
  EXPECT_NEAR(Edge(0, R::kante::VRkc), kV0c100 / 1000, 1e-8);
  EXPECT_NEAR(Edge(0, R::kante::VRdc), kV0c100 / 1500, 1e-8);
  EXPECT_NEAR(Edge(0, R::kante::BetaV), 50.915069, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonkantenbruchQ), 50.915069, kTol);
  // Pry-out: A = 750 cm², psi_s = 0.9: N_Rk,c = 27, V_Rk,cp = 54, 500 / 36 = 13.889 %.
  EXPECT_NEAR(E(R::NrkcPryout), 27.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQ), 13.888889, kTol);
  // Interaction: beta_N = 75 (pull-out), beta_V = 50.915: exponent formula
  // (0.75^1.5 + 0.50915^1.5) * 100 = 101.282 (linear: 104.93).
  EXPECT_NEAR(E(R::Interaktion), 101.282249, 1e-5);
  EXPECT_NEAR(E(R::MaxAuslastung), 101.282249, 1e-5);
}

TEST_F(EtagDesignTest, SingleAnchorNearACorner) {
  in.g.c = {100, kNoEdge, 120, kNoEdge};
  SetAnchors({{0, 0, 10000, -5000}});
  Run();
  // Cone: 250 * 270 = 675 cm², psi_s = 0.9: 36 * 0.75 * 0.9 = 24.3 kN, 61.728 %.
  EXPECT_NEAR(E(R::Acn), 675.0, kTol);
  EXPECT_NEAR(E(R::Nrkc), 24.3, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Betonausbruch), 61.728395, kTol);
  // Left edge: c1 = 100, side distances 120 (bottom) and none: A_c,V =
  // (150 + 120) * 150 = 405 cm², psi_s,V = 0.7 + 0.3 * 120/150 = 0.94,
  // V_Rk,c = 14730.41 * 405/450 * 0.94 = 12461.93 N, u = 60.183 %.
  EXPECT_NEAR(E(R::kEdgeIds[0].acv), 405.0, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[0].psisv), 0.94, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[0].vrkc), 12461.929538, 1e-5);
  EXPECT_NEAR(Edge(0, R::kante::BetaV), 60.183296, kTol);
  // Bottom edge (loaded parallel, alpha_V = 90): c1 = 120,
  // alpha = 0.1 (100/120)^0.5 = 0.091287, beta = 0.1 (12/120)^0.2 = 0.063096,
  // V0 = 1.7 * 12^alpha * 100^beta * 5 * 120^1.5 = 18745.52 N,
  // A_c,V = (180 + 100) * 180 = 504 cm², A0 = 4.5 * 120² = 648 cm²,
  // psi_s = 0.7 + 0.3 * 100/180 = 0.866667, psi_alpha = 2.5:
  // V_Rk,c = 18745.52 * 504/648 * 0.866667 * 2.5 = 31589.68 N, u = 23.742 %.
  EXPECT_TRUE(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[kEdgeBottom]));
  EXPECT_NEAR(Edge(2, R::kante::Alpha), 0.091287093, 1e-9);
  EXPECT_NEAR(Edge(2, R::kante::Beta), 0.063095734, 1e-9);
  EXPECT_NEAR(E(R::kEdgeIds[2].vrkc0), 18745.523890, 1e-5);
  EXPECT_NEAR(E(R::kEdgeIds[2].acv), 504.0, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[2].acv0), 648.0, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[2].psisv), 0.866667, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[2].psiav), 2.5, 1e-12);
  EXPECT_NEAR(E(R::kEdgeIds[2].vrkc), 31589.679148, 1e-5);
  EXPECT_NEAR(Edge(2, R::kante::BetaV), 23.741932, kTol);
  // The combination's value is the worse edge.
  EXPECT_NEAR(E(R::MaxAuslastung_BetonkantenbruchQ), 60.183296, kTol);
}

TEST_F(EtagDesignTest, SingleAnchorInAThinMember) {
  in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
  in.g.dicke = 100;
  in.p.scrspMind = 300;
  in.p.ccrspMind = 150;
  SetAnchors({{0, 0, 10000, -5000}});
  Run();
  // Pull-out in a member thinner than h_min = 200: N_Rk,p = 16 kN, 93.75 %.
  EXPECT_NEAR(E(R::Nrkp_erg), 16.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 93.75, kTol);
  // Splitting with the thin-member values: s = 300, c = 150, h_min = 80,
  // psi_h,sp = (100/80)^(2/3) = 1.160397, A = 750, A0 = 900, psi_s = 0.9:
  // N_Rk,sp = 36 * 750/900 * 0.9 * 1.160397 = 31.330725 kN, 47.876 %.
  EXPECT_NEAR(E(R::Psihsp), 1.160397, kTol);
  EXPECT_NEAR(E(R::Nrksp), 31.330725, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Spalten), 47.876326, kTol);
  // Edge: depth limited to h = 100: A_c,V = 300 * 100 = 300 cm²,
  // psi_h,V = (150/100)^0.5 = 1.224745: V_Rk,c = 14730.41 * 300/450 * 1.224745
  // = 12027.33 N, u = 62.358 %.
  EXPECT_NEAR(E(R::kEdgeIds[0].acv), 300.0, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[0].psihv), 1.224745, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[0].vrkc), 12027.331985, 1e-5);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonkantenbruchQ), 62.357969, kTol);
}

TEST_F(EtagDesignTest, GroupOfFourWithEccentricLoadAndMoment) {
  // 2x2 group, spacing 200, left edge at 100 mm; the moment puts 8 kN on the
  // top row and 2 kN on the bottom row; 1 kN shear per anchor towards the
  // left edge. Characteristic loads: three combinations, the first decisive.
  in.l.bemessungswerte = false;
  in.g.typ = 6;  // 2 x 2
  in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
  in.g.spacings = {200, 0, 0, 200, 0, 0};
  in.g.spacingValid = {true, false, false, true, false, false};
  in.l.mx = {1.2e6, 0.6e6, 0.3e6};
  SetAnchors({{0, 200, 8000, -1000}, {200, 200, 8000, -1000}, {0, 0, 2000, -1000}, {200, 0, 2000, -1000}},
             {1.0, 0.5, 0.25});
  Run();
  // Largest anchor forces over all combinations.
  EXPECT_NEAR(E(R::Nsdh), 8000, kTol);
  EXPECT_NEAR(E(R::Vsdh), 1000, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Stahlversagen), 24.0, kTol);  // 800 / 33.33
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 60.0, kTol);   // 800 / 13.33
  // Cone: union of squares 500 x 500 cut to 450 x 500 = 2250 cm², psi_s = 0.9,
  // centroid of the forces (100, 160), of the anchors (100, 100): e_y = 60,
  // psi_ec = 1 / (1 + 120/300) = 0.714286:
  // N_Rk,c = 36 * 2250/900 * 0.9 * 0.714286 = 57.857143 kN, N_Sd = 20 kN: 51.852 %.
  EXPECT_NEAR(E(R::Nsdg), 20000, kTol);
  EXPECT_NEAR(E(R::Acn), 2250.0, kTol);
  EXPECT_NEAR(E(R::Psiecn), 1 / 1.4, kTol);
  EXPECT_NEAR(E(R::Nrkc), 57.857143, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Betonausbruch), 51.851852, kTol);
  // The centroids of every combination are stored.
  Point2 zk, zd;
  GetSchwerpunktZugkraft(out, 0, zk);
  GetSchwerpunktZugduebel(out, 0, zd);
  EXPECT_EQ(zk, (Point2{100, 160}));
  EXPECT_EQ(zd, (Point2{100, 100}));
  EXPECT_TRUE(out.schwerpunktZugkraft[1].has_value());
  EXPECT_TRUE(out.schwerpunktZugduebel[2].has_value());
  // Splitting: squares of 400: 500 x 600 = 3000 cm², psi_s = 0.85,
  // psi_ec = 1/(1 + 120/400) = 0.769231, psi_h = 1.5:
  // N_Rk,sp = 36 * 3000/1600 * 0.85 * 0.769231 * 1.5 = 66.201923 kN, 45.316 %.
  EXPECT_NEAR(E(R::Nrksp), 66.201923, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Spalten), 45.315904, kTol);
  // Pry-out of the group: V_Sd = 4 kN, A = 2250, psi_s = 0.9:
  // N_Rk,c = 36 * 2.5 * 0.9 = 81, V_Rk,cp = 162 kN: 400 / 108 = 3.704 %.
  EXPECT_NEAR(E(R::Vsdg), 4000, kTol);
  EXPECT_NEAR(E(R::NrkcPryout), 81.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQ), 3.703704, kTol);
  // Edge: code 6 adds min(200, 3 * 100) for the left edge:
  // A_c,V = (150 + 200 + 150) * 150 = 750 cm², V_Rk,c = 14730.41 * 750/450
  // = 24550.69 N, V = 4000 N: 24.439 %.
  EXPECT_NEAR(E(R::kEdgeIds[0].acv), 750.0, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[0].psiecv), 1.0, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[0].vrkc), 24550.688609, 1e-5);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonkantenbruchQ), 24.439233, kTol);
  // Interaction: 60 and 24.439: (0.6^1.5 + 0.24439^1.5) * 100 = 58.558.
  EXPECT_NEAR(E(R::Interaktion), 58.557592, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung), 60.0, kTol);
}

TEST_F(EtagDesignTest, NarrowMemberReducesTheEmbedmentDepth) {
  // Two anchors 100 apart, edges left 100, right 120, bottom 80: three edges
  // within c_cr,N = 150. h_ef' = max(120/150 * 100, 100/300 * 100) = 80,
  // s = 240, c = 120, N0 = 7.2 * 0.001 * 5 * 80^1.5 = 25.759503 kN.
  in.g.typ = 2;
  in.g.c = {100, 120, 80, kNoEdge};
  in.g.spacings = {100, 0, 0, 0, 0, 0};
  in.g.spacingValid = {true, false, false, false, false, false};
  SetAnchors({{0, 0, 5000}, {100, 0, 5000}});
  Run();
  EXPECT_NEAR(V(out.betonausbruch, R::beton::hef), 80.0, kTol);
  EXPECT_NEAR(E(R::Nrkc0), 25.759503, kTol);
  // A = 320 x 200 = 640 cm², A0 = 240² = 576 cm², c_min = 80: psi_s = 0.9;
  // N_Rk,c = 25.759503 * 640/576 * 0.9 = 25.759503, 1000 / (25.7595/1.5) = 58.231 %.
  EXPECT_NEAR(E(R::Acn0), 576.0, kTol);
  EXPECT_NEAR(E(R::Acn), 640.0, kTol);
  EXPECT_NEAR(E(R::Psisn), 0.9, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Betonausbruch), 58.230937, kTol);
}

TEST_F(EtagDesignTest, NarrowThinMemberReducesTheEdgeDistance) {
  // Left edge 100, side distances 120 and 130, h = 100, largest spacing 150:
  // c' = r(max(130/1.5, 100/1.5, 150/3)) = r(86.67) = 87.
  in.g.typ = 2;
  in.g.dicke = 100;
  in.g.c = {100, kNoEdge, 120, 130};
  in.g.spacings = {150, 0, 0, 0, 0, 0};
  in.g.spacingValid = {true, false, false, false, false, false};
  SetAnchors({{0, 0, 0, -2000}, {150, 0, 0, -2000}});
  Run();
  EXPECT_NEAR(Edge(kEdgeLeft, R::kante::c1), 87.0, 0);
}

TEST_F(EtagDesignTest, ReducedEdgeDistanceNeverExceedsTheRealOne) {
  // A single anchor has no spacing: c' = r(max(130/1.5, 100/1.5, 0)) = 87,
  // even though s_cr,N / 3 = 150 would exceed the real 100 mm.
  in.p.scrn = 450;
  in.g.dicke = 100;
  in.g.c = {100, kNoEdge, 120, 130};
  SetAnchors({{0, 0, 0, -2000}});
  Run();
  EXPECT_NEAR(Edge(kEdgeLeft, R::kante::c1), 87.0, 0);
  // A group whose spacings all reach s_cr,N: the spacing term is s_cr,N/3 =
  // 150, capped at the real edge distance 100.
  in.g.typ = 2;
  in.g.spacings = {500, 0, 0, 0, 0, 0};
  in.g.spacingValid = {true, false, false, false, false, false};
  SetAnchors({{0, 0, 0, -2000}, {500, 0, 0, -2000}});
  Run();
  EXPECT_NEAR(Edge(kEdgeLeft, R::kante::c1), 100.0, 0);
}

TEST_F(EtagDesignTest, ASideEdgeBoundsTheEdgeFailureEvenWhenNoShearPointsAtIt) {
  // One anchor 60 mm from the left edge and 100 mm from the bottom edge,
  // h = 400, shear 2 kN pointing right: the left edge is not loaded, but it
  // still cuts the failure cone of the bottom edge.
  // Bottom edge: c' = 100 (the right side is open, so not a narrow member);
  // alpha = 0.1 * (100/100)^0.5 = 0.1, beta = 0.1 * (12/100)^0.2 = 0.0654389;
  // V0 = 1.7 * 12^0.1 * 100^0.0654389 * sqrt(25) * 100^1.5
  //    = 1.7 * 1.282089 * 1.351692 * 5 * 1000 = 14730.41 N;
  // A0 = 4.5 * 100^2 = 450 cm^2; A = (60 + 150) * min(150, 400) = 315 cm^2;
  // psi_s = 0.7 + 0.3 * 60 / 150 = 0.82; psi_h = 1; psi_alpha = 2.5 (parallel);
  // V_Rk,c = 14730.41 * 315/450 * 0.82 * 2.5 = 21138.14 N;
  // u = 2000 * 100 / (21138.14 / 1.5) = 14.1924 %.
  in.g.c = {60, kNoEdge, 100, kNoEdge};
  SetAnchors({{0, 0, 0, 2000}});
  Run();
  const ValueSet& o = out.betonkantenbruch;
  EXPECT_FALSE(o.GetBool(R::kante::kIsRelevant[kEdgeLeft]));
  ASSERT_TRUE(o.GetBool(R::kante::kIsRelevant[kEdgeBottom]));
  EXPECT_NEAR(Edge(kEdgeBottom, R::kante::c1), 100.0, 0);
  EXPECT_NEAR(Edge(kEdgeBottom, R::kante::VRkc0), 14.730413, 1e-6);
  EXPECT_NEAR(Edge(kEdgeBottom, R::kante::AcV0), 450.0, kTol);
  EXPECT_NEAR(Edge(kEdgeBottom, R::kante::AcV), 315.0, kTol);
  EXPECT_NEAR(Edge(kEdgeBottom, R::kante::PsisV), 0.82, kTol);
  EXPECT_NEAR(Edge(kEdgeBottom, R::kante::PsiaV), 2.5, kTol);
  EXPECT_NEAR(Edge(kEdgeBottom, R::kante::VRkc), 21.138143, 1e-6);
  EXPECT_NEAR(Edge(kEdgeBottom, R::kante::BetaV), 14.192354, 1e-6);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonkantenbruchQ), 14.192354, 1e-6);

  // Both sides within 1.5 c in a thin member: the unloaded left edge also
  // takes part in the narrow-member reduction. Sides 60 and 90, h = 120:
  // c' = r(max(90/1.5, 120/1.5, 0)) = 80 instead of 100.
  in.g.c = {60, 90, 100, kNoEdge};
  in.g.dicke = 120;
  Run();
  EXPECT_NEAR(Edge(kEdgeBottom, R::kante::c1), 80.0, 0);
}

TEST_F(EtagDesignTest, ShearWithLeverArm) {
  // e1 = 20, not clamped, 0.5 d below the surface: l = 20 + 0.5 * 12 = 26 mm.
  // Steel tension 30 %: M_Rk,s = (1 - 0.30) * 60 = 42 N·m,
  // V_Rk,s = 2 * 42 / 26 = 3.230769 kN, 500 / (3.230769/1.25) = 193.452 %.
  in.p.e1 = 20;
  SetAnchors({{0, 0, 10000, 5000}});
  Run();
  EXPECT_NEAR(E(R::Mrks_erg), 42.0, kTol);
  EXPECT_NEAR(E(R::Vrksh), 3.230769, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_StahlversagenQH), 193.452381, kTol);
  const ValueSet& o = out.stahlMitHebelarm;
  EXPECT_TRUE(o.GetBool(R::IsRelevant));
  EXPECT_EQ(V(o, R::mit::l), 20.0);  // the free length, as the field holds it
  EXPECT_EQ(V(o, R::mit::MRks0), 60.0);
  EXPECT_NEAR(V(o, R::mit::NSd), 10.0, kTol);
  EXPECT_NEAR(V(o, R::mit::NRds), 50 / 1.5, kTol);
  EXPECT_NEAR(V(o, R::mit::VRds), 3.230769 / 1.25, kTol);
  // Steel shear governs, steel tension does not (pull-out 75 %): alpha 1.5.
  EXPECT_EQ(V(out.interaktion, R::interaktion::Alpha), 1.5);
  EXPECT_NEAR(E(R::MaxAuslastung), E(R::Interaktion), 0);

  // Clamped: l = e1 = 20: V_Rk,s = 2 * 42 / 20 = 4.2 kN.
  in.p.klemmung = true;
  Run();
  EXPECT_NEAR(E(R::Vrksh), 4.2, kTol);
  // Steel tension fully used: M_Rk,s drops to its floor 0.1 N·m.
  in.p.klemmung = false;
  SetAnchors({{0, 0, 100000.0 / 3.0, 5000}});
  Run();
  EXPECT_NEAR(E(R::MaxAuslastung_Stahlversagen), 100.0, 1e-9);
  EXPECT_EQ(E(R::Mrks_erg), 0.1);
  EXPECT_NEAR(E(R::Vrksh), 2 * 0.1 / 26, 1e-12);
}

TEST_F(EtagDesignTest, SteelGovernsBothDirections) {
  // Only steel resists: no pull-out value, a strong concrete. Steel tension
  // 30 %, steel shear 20.833 %: exponent 2: (0.09 + 0.043403) * 100 = 13.340 %.
  in.p.nrkp = 0;
  in.m.fckCube = 400;
  SetAnchors({{0, 0, 10000, 5000}});
  Run();
  EXPECT_FALSE(out.herausziehen.GetBool(R::IsRelevant));
  EXPECT_EQ(V(out.interaktion, R::interaktion::Alpha), 2.0);
  EXPECT_TRUE(out.interaktion.GetBool(R::interaktion::StahlversagenMassgebend));
  EXPECT_NEAR(E(R::Interaktion), (0.09 + 0.20833333333 * 0.20833333333) * 100, 1e-6);
}

TEST_F(EtagDesignTest, FireResistance60Minutes) {
  in.m.feuer = 60;
  in.p.nrksfi60 = 10;
  in.p.vrksfi60 = 8;
  in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
  SetAnchors({{0, 0, 10000, -5000}});
  Run();
  // Steel: N_Rk,s,fi = 10 kN, gamma 1.0: 100 %.
  EXPECT_EQ(V(out.stahlversagen, R::stahl::GammaMs), 1.0);
  EXPECT_NEAR(E(R::MaxAuslastung_Stahlversagen), 100.0, kTol);
  // Pull-out: no fire value: 20 * 0.25 = 5 kN: 1000 / 5 = 200 %.
  EXPECT_NEAR(E(R::Nrkp_erg), 5.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 200.0, kTol);
  // Cone: N0 = 36 * min(1, 100/200) = 18 kN, s = 400, c = 200: A = 300 * 400 =
  // 1200 cm², psi_s = 0.85: N_Rk,c = 18 * 0.75 * 0.85 = 11.475 kN, 87.146 %.
  EXPECT_NEAR(E(R::Nrkc0), 18.0, kTol);
  EXPECT_NEAR(E(R::Acn0), 1600.0, kTol);
  EXPECT_NEAR(E(R::Nrkc), 11.475, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Betonausbruch), 87.145969, kTol);
  // Splitting never runs with fire.
  EXPECT_FALSE(out.spalten.GetBool(R::IsRelevant));
  // Steel shear: 500 / 8 = 62.5 %.
  EXPECT_NEAR(E(R::MaxAuslastung_StahlversagenQ), 62.5, kTol);
  // Edge: a quarter of V0, gamma 1.0: 5000 * 100 / 3682.60 = 135.774 %.
  EXPECT_NEAR(E(R::kEdgeIds[0].vrkc0), kV0c100 * 0.25, 1e-5);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonkantenbruchQ), 135.773517, 1e-5);
  EXPECT_EQ(V(out.betonkantenbruch, R::kante::GammaMc), 1.0);
  // Pry-out uses the cone's N0 = 18 kN with s_cr,N: 18 * 750/900 * 0.9 = 13.5,
  // V_Rk,cp = 27 kN, 500 / 27 = 18.519 %.
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQ), 18.518519, kTol);

  // 120 minutes without a catalogue value: N0 = 36 * 0.5 * 0.8 = 14.4 kN.
  in.m.feuer = 120;
  in.p.nrksfi120 = 10;
  in.p.vrksfi120 = 8;
  Run();
  EXPECT_NEAR(E(R::Nrkc0), 14.4, kTol);
  EXPECT_NEAR(E(R::kEdgeIds[0].vrkc0), kV0c100 * 0.2, 1e-5);
  // A catalogue fire value replaces N0.
  in.p.nrkc0fi120 = 9.5;
  Run();
  EXPECT_NEAR(E(R::Nrkc0), 9.5, kTol);
  // 30 and 90 minutes as 60: N0 = 36 * 0.5 = 18 kN with s = 4 h_ef = 400.
  in.p.nrksfi30 = in.p.nrksfi90 = 10;
  in.p.vrksfi30 = in.p.vrksfi90 = 8;
  for (int32_t t : {30, 90}) {
    SCOPED_TRACE(t);
    in.m.feuer = t;
    Run();
    EXPECT_NEAR(E(R::Nrkc0), 18.0, kTol);
    EXPECT_NEAR(E(R::Acn0), 1600.0, kTol);
    EXPECT_NEAR(E(R::kEdgeIds[0].vrkc0), kV0c100 * 0.25, 1e-5);  // a quarter up to 90 minutes
  }
  // Each duration takes its own catalogue value.
  in.p.nrksfi60 = 10;
  in.p.vrksfi60 = 8;
  in.p.nrkc0fi30 = 7.5;
  in.p.nrkc0fi60 = 8.5;
  in.p.nrkc0fi90 = 9.0;
  for (auto [t, n0] : {std::pair{30, 7.5}, std::pair{60, 8.5}, std::pair{90, 9.0}, std::pair{120, 9.5}}) {
    SCOPED_TRACE(t);
    in.m.feuer = t;
    Run();
    EXPECT_NEAR(E(R::Nrkc0), n0, kTol);
  }
  // From h_ef = 200 on the fire factor min(1, h_ef/200) is 1: h_ef = 250,
  // N0 = 7.2 * 0.001 * 5 * 250^1.5 = 7.2 * 0.001 * 5 * 3952.847 = 142.302 kN.
  in.p.nrkc0fi60 = 0;
  in.p.hef = 250;
  in.m.feuer = 60;
  Run();
  EXPECT_NEAR(E(R::Nrkc0), 7.2 * 0.001 * 5 * std::pow(250.0, 1.5), kTol);
  EXPECT_NEAR(E(R::Nrkc0), 142.302495, 1e-5);
}

TEST_F(EtagDesignTest, FireDurationOutsideTheCatalogueStepsIsAnError) {
  SetAnchors({{0, 0, 10000, 5000}});
  for (int t : {45, 150, -30, 1}) {
    in.m.feuer = t;
    SCOPED_TRACE(t);
    try {
      Run();
      FAIL() << "no error";
    } catch (const ECalculationError& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(t) + " minutes"), std::string::npos);
    }
  }
}

TEST_F(EtagDesignTest, ZeroSteelResistanceWithActionIsACatalogueError) {
  SetAnchors({{0, 0, 10000, 5000}});
  in.p.nrks = 0;
  EXPECT_THROW(Run(), ECatalogueDataError);
  in.p.nrks = 50;
  in.p.vrks = 0;
  EXPECT_THROW(Run(), ECatalogueDataError);
  in.p.vrks = 30;
  in.p.e1 = 20;
  in.p.mrks0 = 0;
  EXPECT_THROW(Run(), ECatalogueDataError);
  // Without an action the zero resistance is not decisive.
  SetAnchors({{0, 0, 0, 0}});
  in.p.nrks = 0;
  in.p.vrks = 0;
  EXPECT_NO_THROW(Run());
  EXPECT_EQ(E(R::MaxAuslastung_Stahlversagen), 0.0);
  // A zero pull-out resistance keeps its rule: not decisive.
  SetAnchors({{0, 0, 10000, 0}});
  in.p.nrks = 50;
  in.p.nrkp = 0;
  Run();
  EXPECT_FALSE(out.herausziehen.GetBool(R::IsRelevant));
  EXPECT_EQ(E(R::MaxAuslastung_Herausziehen), 0.0);
}

TEST_F(EtagDesignTest, ZeroPartialFactorIsACatalogueErrorNamingIt) {
  // Every check of the single anchor near one edge runs; a partial factor of
  // 0 would make its resistance infinite.
  in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
  in.p.e1 = 20;
  SetAnchors({{0, 0, 10000, -5000, 0, 0, -100}});
  Run();  // all factors present: no error
  double EtagProduct::*factors[] = {&EtagProduct::gammaMs,  &EtagProduct::gammaMc,   &EtagProduct::gammaMsp,
                                    &EtagProduct::gammaMsq, &EtagProduct::gammaMsqm, &EtagProduct::gammaMcpq,
                                    &EtagProduct::gammaMcq2};
  const char* names[] = {"GammaMs", "GammaMc", "GammaMsp", "Gammamsq", "Gammamsqm", "Gammamcpq", "Gammamcq2"};
  for (size_t n = 0; n < std::size(factors); ++n) {
    SCOPED_TRACE(names[n]);
    const EtagProduct saved = in.p;
    in.p.*factors[n] = 0;
    try {
      Run();
      ADD_FAILURE() << "no error";
    } catch (const ECatalogueDataError& e) {
      EXPECT_NE(std::string(e.what()).find(names[n]), std::string::npos) << e.what();
    }
    // With fire every factor is 1.0 and the catalogue's is not used.
    in.m.feuer = 30;
    in.p.nrksfi30 = 10;
    in.p.vrksfi30 = 8;
    in.p.mrks0fi30 = 20;
    EXPECT_NO_THROW(Run());
    in.m.feuer = 0;
    in.p = saved;
  }
  // An edge check that examines no edge does not need its factor.
  in.p.gammaMcq2 = 0;
  in.g.c = {kNoEdge, kNoEdge, kNoEdge, kNoEdge};
  EXPECT_NO_THROW(Run());
}

TEST_F(EtagDesignTest, NonFiniteValueIsACalculationErrorNamingIt) {
  in.m.fckCube = -25;  // square root of a negative value
  SetAnchors({{0, 0, 10000, 5000}});
  try {
    Run();
    FAIL() << "no error";
  } catch (const ECalculationError& e) {
    EXPECT_NE(std::string(e.what()).find("N0_Rk,c"), std::string::npos) << e.what();
  }
}

TEST_F(EtagDesignTest, HighLoadValueSetOfPullOut) {
  // 15 kN: 1500 / 13.33 = 112.5 % with N_Rk,p = 20; the product has the
  // high-load value 30 kN: the option is set and 1500 / 20 = 75 %.
  in.p.nrkpMaxN = 30;
  SetAnchors({{0, 0, 15000, 0}});
  Run();
  EXPECT_EQ(out.optionMaxTragfaehigkeit, std::optional<bool>(true));
  EXPECT_NEAR(E(R::Nrkp_erg), 30.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 75.0, kTol);
  // Below 100 % the option is cleared again.
  in.l.optionMaxTragfaehigkeit = true;
  SetAnchors({{0, 0, 10000, 0}});
  Run();
  EXPECT_EQ(out.optionMaxTragfaehigkeit, std::optional<bool>(false));
  EXPECT_NEAR(E(R::Nrkp_erg), 20.0, kTol);
  // A high-load value of 1 kN is a value: 1500 / (1 / 1.5) = 2250 %.
  in.l.optionMaxTragfaehigkeit = false;
  in.p.nrkpMaxN = 1;
  SetAnchors({{0, 0, 15000, 0}});
  Run();
  EXPECT_NEAR(E(R::Nrkp_erg), 1.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 2250.0, kTol);
  // Without any high-load value the option stays off: 112.5 %.
  in.p.nrkpMaxN = 0;
  Run();
  EXPECT_EQ(out.optionMaxTragfaehigkeit, std::optional<bool>(false));
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 112.5, kTol);
  // Only a high-load splitting set (s_cr,sp of 1 mm counts): the option is
  // set and keeps N_Rk,p = 20 kN, 112.5 %.
  in.p.scrspMaxN = 1;
  Run();
  EXPECT_EQ(out.optionMaxTragfaehigkeit, std::optional<bool>(true));
  EXPECT_NEAR(E(R::Nrkp_erg), 20.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 112.5, kTol);
  // The option is tried only above 100 %: gamma_Mp = 2, 10 kN against 20 kN
  // is 1000 / 10 = 100 % exactly (no option); 10.05 kN is 100.5 %, and with
  // the high-load value 30 kN 1005 / 15 = 67 %.
  in.p.scrspMaxN = 0;
  in.p.nrkpMaxN = 30;
  in.p.gammaMp = 2;
  SetAnchors({{0, 0, 10000, 0}});
  Run();
  EXPECT_EQ(out.optionMaxTragfaehigkeit, std::optional<bool>(false));
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 100.0, kTol);
  SetAnchors({{0, 0, 10050, 0}});
  Run();
  EXPECT_EQ(out.optionMaxTragfaehigkeit, std::optional<bool>(true));
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 67.0, kTol);
}

// N_Rk,p up to 1e-5 kN is no pull-out resistance: the check is left out.
// Above it, 1.05e-5 kN: 10 kN gives 1000 / (1.05e-5 / 1.5) = 1.4285714e8 %.
TEST_F(EtagDesignTest, PullOutLeftOutUpTo1e5) {
  SetAnchors({{0, 0, 10000, 0}});
  in.p.nrkp = 1e-5;
  Run();
  EXPECT_FALSE(out.herausziehen.GetBool(R::IsRelevant));
  EXPECT_EQ(E(R::MaxAuslastung_Herausziehen), 0.0);
  in.p.nrkp = 1.05e-5;
  Run();
  EXPECT_TRUE(out.herausziehen.GetBool(R::IsRelevant));
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 1000 * 1.5 / 1.05e-5, 1e-3);
}

// A member exactly as thick as h_min takes N_Rk,p (20 kN), a thinner one
// N_Rk,p for h_min,2 (16 kN): 10 kN gives 1000 / (20 / 1.5) = 75 % and
// 1000 / (16 / 1.5) = 93.75 %.
TEST_F(EtagDesignTest, PullOutOfAMemberAtTheMinimumThickness) {
  SetAnchors({{0, 0, 10000, 0}});
  in.g.dicke = 200;
  Run();
  EXPECT_NEAR(E(R::Nrkp_erg), 20.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 75.0, kTol);
  in.g.dicke = 199;
  Run();
  EXPECT_NEAR(E(R::Nrkp_erg), 16.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 93.75, kTol);
}

TEST_F(EtagDesignTest, SplittingVariantSearchesTheOptionAndFillsItsObject) {
  // Variant with its own N0_Rk,sp: 40 kN standard, 50 kN with s = 360, c = 180.
  in.p.spaltenFAZ = true;
  in.p.nrksp0 = 40;
  in.p.nrksp0MaxN = 50;
  in.p.scrspMaxN = 360;
  in.p.ccrspMaxN = 180;
  in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
  SetAnchors({{0, 0, 10000, 0}});
  Run();
  // Standard set: 40 * 1200/1600 * 0.85 * 1.5 = 38.25 kN, 39.216 %.
  // High-load set: A = 280 * 360 = 1008, A0 = 1296, psi_s = 0.7 + 0.3 * 100/180,
  // psi_h = 1: 50 * 0.777778 * 0.866667 = 33.7037 kN, 44.505 %. The smaller one,
  // the standard set, is decisive and runs last.
  EXPECT_NEAR(E(R::MaxAuslastung_Spalten), 39.215686, kTol);
  EXPECT_EQ(out.optionMaxTragfaehigkeit, std::optional<bool>(false));
  const ValueSet& o = out.spalten;
  EXPECT_TRUE(o.GetBool(R::IsRelevant));
  EXPECT_NEAR(V(o, R::spalten::NRksp0), 40.0, kTol);
  EXPECT_NEAR(V(o, R::spalten::Psihsp), 1.5, kTol);
  EXPECT_NEAR(V(o, R::spalten::NRkspg), 38.25, kTol);
  EXPECT_NEAR(V(o, R::spalten::NRdspg), 25.5, kTol);
  EXPECT_NEAR(V(o, R::spalten::BetaN), 39.215686, kTol);

  // Pull-out value variant: N0 = N_Rk,p = 20: 20 * 0.75 * 0.85 = 12.75 kN, 117.647 %.
  in.p.spaltenFAZ = false;
  in.p.spaltenVI = true;
  Run();
  EXPECT_NEAR(E(R::Nrksp), 12.75, kTol);
  EXPECT_NEAR(V(out.spalten, R::spalten::NRkspg), 12.75, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Spalten), 117.647059, kTol);
}

TEST_F(EtagDesignTest, AlternativeConeTakesTheLowerOfTwoResistances) {
  in.p.alternativBetonausbruch = true;
  in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
  SetAnchors({{0, 0, 10000, 0}});
  Run();
  // Pull-out based: N0 = N_Rk,p = 20 kN, A = 750, A0 = 900, psi_s = 0.9:
  // N1 = 20 * 750/900 * 0.9 = 15 kN. Cone based: N0' = 0.011625 * 100^1.5 * 5
  // = 58.125 kN, same area and psi: N2 = 58.125 * 0.75 = 43.59375 kN. N1 is lower:
  // 1000 / (15 / 1.5) = 100 %.
  EXPECT_NEAR(E(R::Nrkc0), 20.0, kTol);
  EXPECT_NEAR(E(R::Nrkc), 15.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Betonausbruch), 100.0, kTol);
  EXPECT_NEAR(V(out.betonausbruch, R::beton::NRkcg), 15.0, kTol);
  EXPECT_FALSE(out.betonausbruch.Find(R::beton::k1).has_value());  // not written by this routine
  EXPECT_FALSE(out.betonausbruch.Find(R::beton::hef).has_value());
  // N_Rk,p = 60 kN: N1 = 45 kN, now the cone value 43.59375 kN is lower: 34.409 %.
  in.p.nrkp = 60;
  Run();
  EXPECT_NEAR(E(R::Nrkc0), 58.125, kTol);
  EXPECT_NEAR(E(R::Nrkc), 43.59375, kTol);
  EXPECT_NEAR(E(R::Psisn), 0.9, kTol);  // with c = 1.5 h_ef
  EXPECT_NEAR(E(R::MaxAuslastung_Betonausbruch), 34.408602, kTol);
}

// The alternative cone in a narrow member: two anchors 100 mm apart (b1 =
// 100), 10 kN each, edges at 100 mm left, right and below: three near edges
// (<= c_cr,N = 150). h_ef' = max(100/150, 100/300) * 100 = 66.667, s = 200,
// c = 100; N0 = N_Rk,p * h_ef'/h_ef = 13.333 kN; A = 300 * 200 = 600 cm²,
// A0 = 400 cm², psi_s = 0.7 + 0.3 * 100/100 = 1: N1 = 13.333 * 1.5 = 20 kN.
// Cone: 58.125 * 750/900 * 0.9 = 43.59375 kN. N1 is lower: 2000 / (20 / 1.5)
// = 150 %. With two near edges (no edge below) the member is not narrow:
// A = 300 * 300 = 900 cm² = A0, psi_s = 0.9: N1 = 18 kN, 166.667 %.
TEST_F(EtagDesignTest, AlternativeConeInANarrowMember) {
  in.p.alternativBetonausbruch = true;
  in.g.typ = 2;
  in.g.spacings = {100, 0, 0, 0, 0, 0};
  in.g.spacingValid = {true, false, false, false, false, false};
  in.g.c = {100, 100, 100, kNoEdge};
  SetAnchors({{0, 0, 10000, 0}, {100, 0, 10000, 0}});
  Run();
  EXPECT_NEAR(E(R::Nrkc0), 20.0 * 2 / 3, kTol);
  EXPECT_NEAR(E(R::Acn), 600.0, kTol);
  EXPECT_NEAR(E(R::Acn0), 400.0, kTol);
  EXPECT_NEAR(E(R::Nrkc), 20.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Betonausbruch), 150.0, kTol);
  in.g.c = {100, 100, kNoEdge, kNoEdge};
  Run();
  EXPECT_NEAR(E(R::Nrkc0), 20.0, kTol);
  EXPECT_NEAR(E(R::Acn), 900.0, kTol);
  EXPECT_NEAR(E(R::Nrkc), 18.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Betonausbruch), 2000 / 12.0, kTol);
}

// A member exactly h_min = 200 thick takes the splitting values of the thick
// member (s = 400, c = 200, h_min = 200), not those of the thin one (500,
// 250): A = 300 * 400 = 1200, A0 = 1600, psi_s = 0.85, psi_h = 1:
// N_Rk,sp = 36 * 0.75 * 0.85 = 22.95 kN, 1000 / (22.95 / 1.5) = 65.359 %.
TEST_F(EtagDesignTest, SplittingAtTheMinimumThickness) {
  in.p.scrspMind = 500;
  in.p.ccrspMind = 250;
  in.g.dicke = 200;
  in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
  SetAnchors({{0, 0, 10000, 0}});
  Run();
  EXPECT_NEAR(E(R::Acn0sp), 1600.0, kTol);
  EXPECT_NEAR(E(R::Psihsp), 1.0, kTol);
  EXPECT_NEAR(E(R::Nrksp), 22.95, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Spalten), 65.359477, kTol);
}

// A high-load splitting set of 1 mm is a set. 15 kN pull-out (112.5 %) turns
// the option on. Thick member, edge at 100 mm: c_cr,sp = 1 puts the edge
// beyond 1.2 c_cr,sp, so splitting is not relevant (with c_cr,sp = 200 it
// would be). Thin member (150 < h_min): s_cr,sp = 1 gives A0 = 0.01 cm².
TEST_F(EtagDesignTest, HighLoadSplittingSetOfOneMillimetre) {
  in.p.scrspMaxN = 1;
  in.p.ccrspMaxN = 1;
  in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
  SetAnchors({{0, 0, 15000, 0}});
  Run();
  EXPECT_EQ(out.optionMaxTragfaehigkeit, std::optional<bool>(true));
  EXPECT_FALSE(out.spalten.GetBool(R::IsRelevant));
  in.p.scrspMindMaxN = 1;
  in.p.ccrspMindMaxN = 1;
  in.g.dicke = 150;
  Run();
  EXPECT_TRUE(out.spalten.GetBool(R::IsRelevant));
  EXPECT_NEAR(E(R::Acn0sp), 0.01, 1e-12);
}

// Pry-out of a narrow group: two anchors 100 mm apart (b1 = 100), 5 kN
// shear each towards the bottom, edges at 100 mm left, right and below:
// three edges closer than c_cr,N = 150. h_ef' = max(100/150, 100/300) * 100
// = 66.667, s = 200, c = 100: A = 300 * 200 = 600 cm², A0 = 400 cm², psi_s =
// 1; N_Rk,c = 36 * 1.5 = 54 kN, V_Rk,cp = 2 * 54 = 108 kN: 1000 / (108 / 1.5)
// = 13.889 %. Without the bottom edge (two edges) the group is not narrow:
// s = 300, A = A0 = 900, psi_s = 0.7 + 0.3 * 100/150 = 0.9: N_Rk,c = 32.4 kN,
// V_Rk,cp = 64.8 kN, 23.148 %.
TEST_F(EtagDesignTest, PryoutOfANarrowGroup) {
  in.g.typ = 2;
  in.g.spacings = {100, 0, 0, 0, 0, 0};
  in.g.spacingValid = {true, false, false, false, false, false};
  in.g.c = {100, 100, 100, kNoEdge};
  SetAnchors({{0, 0, 0, 0, -5000}, {100, 0, 0, 0, -5000}});
  Run();
  EXPECT_NEAR(E(R::Acn0Pryout), 400.0, kTol);
  EXPECT_NEAR(E(R::AcnPryout), 600.0, kTol);
  EXPECT_NEAR(E(R::NrkcPryout), 54.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQ), 1000 / (108 / 1.5), kTol);
  in.g.c = {100, 100, kNoEdge, kNoEdge};
  Run();
  EXPECT_NEAR(E(R::AcnPryout), 900.0, kTol);
  EXPECT_NEAR(E(R::NrkcPryout), 32.4, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQ), 1000 / (64.8 / 1.5), kTol);
}

// A pry-out resistance up to 1e-6 kN is none: single anchor far from edges,
// N_Rk,c = 36 kN (to the last bit as the library computes it), k chosen so
// that V_Rk,cp = 1e-6 kN exactly: 0 %; k = 1.05e-6/36: the group's 2.5 kN
// give 250 * 1.5 / 1.05e-6 = 3.5714e8 %, the anchor's 5 kN 7.142857e8 %.
TEST_F(EtagDesignTest, PryoutResistanceNearZero) {
  // 2.5 kN applied shear (the group's V) and 2.5 kN torsion share: the anchor
  // carries 5 kN, checked as a single anchor as well.
  SetAnchors({{0, 0, 0, 2500, 0, 2500}});
  Run();
  const double nrkc = E(R::NrkcPryout);
  EXPECT_NEAR(nrkc, 36.0, 1e-9);
  double k = 1e-6 / nrkc;
  while (k * nrkc > 1e-6) k = std::nextafter(k, 0.0);
  while (k * nrkc < 1e-6) k = std::nextafter(k, 1.0);
  ASSERT_EQ(k * nrkc, 1e-6);
  in.p.k = k;
  Run();
  EXPECT_EQ(E(R::Vrkcp), 1e-6);
  EXPECT_EQ(E(R::MaxAuslastung_BetonausbruchQ), 0.0);
  EXPECT_EQ(E(R::MaxAuslastung_BetonausbruchQDuebel), 0.0);
  in.p.k = 1.05e-6 / 36;
  Run();
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQ), 250 * 1.5 / 1.05e-6, 1e-2);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQDuebel), 500 * 1.5 / 1.05e-6, 1e-2);
}

// Single-anchor pry-out under torsion. A torsion share of 1 N on a lone
// anchor far from edges: A = A0 = 900 cm², N_Rk,c = 36 kN, V_Rk,cp = 72 kN:
// 1 * 0.1 / (72 / 1.5) = 0.0020833 %, a utilisation however small.
TEST_F(EtagDesignTest, SingleAnchorPryoutUnderTorsion) {
  SetAnchors({{0, 0, 0, 0, 0, 1}});
  Run();
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQDuebel), 0.15 / 72, 1e-12);
  EXPECT_EQ(V(out.pryoutD, R::pryout::PsiecN), 1.0);
  // A lone anchor at (500, 300) with 1 kN torsion share, one edge at 120 mm
  // and the others at 200 mm, each side in turn: the square loses 30 mm,
  // A = 270 * 300 = 810 cm², c_min = 120, psi_s = 0.7 + 0.3 * 120/150 = 0.94:
  // N_Rk,c = 36 * 0.9 * 0.94 = 30.456 kN, V_Rk,cp = 60.912 kN,
  // 100 / (60.912 / 1.5) = 2.46257 %.
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    in.g.c = {200, 200, 200, 200};
    in.g.c[static_cast<size_t>(k)] = 120;
    SetAnchors({{500, 300, 0, 0, 0, 1000}});
    Run();
    EXPECT_NEAR(E(R::AcnPryoutDuebel), 810.0, kTol);
    EXPECT_NEAR(E(R::PsisnPryoutDuebel), 0.94, kTol);
    EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQDuebel), 150 / 60.912, kTol);
  }
  // Two anchors 100 mm apart with torsion shares of 1 kN and 0.5 kN, edges
  // at 100 mm left and right (two edges: not narrow, s = 300, c = 150): the
  // left anchor's square 250 wide at the edge less the strip 50..150 towards
  // its neighbour: 150 * 300 = 450 cm², psi_s = 0.9: N_Rk,c = 36 * 0.5 * 0.9
  // = 16.2 kN, V_Rk,cp = 32.4 kN: 100 / (32.4 / 1.5) = 4.6296 % (the right
  // anchor half of it).
  in.g.typ = 2;
  in.g.spacings = {100, 0, 0, 0, 0, 0};
  in.g.spacingValid = {true, false, false, false, false, false};
  in.g.c = {100, 100, kNoEdge, kNoEdge};
  SetAnchors({{0, 0, 0, 0, 0, 1000}, {100, 0, 0, 0, 0, -500}});
  Run();
  EXPECT_NEAR(E(R::AcnPryoutDuebel), 450.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQDuebel), 150 / 32.4, kTol);
  // With an edge below as well the group is narrow (three edges closer than
  // 150): h_ef' = 66.667, s = 200, c = 100; the left anchor's square
  // -100..100 less the strip 50..100: 150 * 200 = 300 cm², A0 = 400, psi_s =
  // 1: N_Rk,c = 27 kN, V_Rk,cp = 54 kN, 100 / 36 = 2.7778 %.
  in.g.c = {100, 100, 100, kNoEdge};
  Run();
  EXPECT_NEAR(E(R::AcnPryoutDuebel), 300.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQDuebel), 150 / 54.0, kTol);
}

// Without a pry-out resistance (k = 0) no combination gives a single-anchor
// utilisation; the relevance then follows combination 0, which here has no
// torsion (only combination 1 has).
TEST_F(EtagDesignTest, SingleAnchorPryoutRelevanceWithoutAUtilisation) {
  in.l.bemessungswerte = false;
  in.p.k = 0;
  SetAnchors({{0, 0, 0, 0, 0, 1000}}, {0.0, 1.0, 0.0});
  Run();
  EXPECT_FALSE(out.pryoutD.GetBool(R::IsRelevant));
  EXPECT_EQ(E(R::MaxAuslastung_BetonausbruchQDuebel), 0.0);
  EXPECT_FALSE(out.ergebnis.Find(R::AcnPryoutDuebel).has_value());  // no anchor's values kept
}

TEST_F(EtagDesignTest, SplittingVariantWithTheConeValueAndAHighLoadSetInUse) {
  in.p.nrksp0 = 40;
  in.p.nrksp0MaxN = 50;
  in.p.scrspMaxN = 360;
  in.p.ccrspMaxN = 180;
  in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
  // The cone-value variant: with the high-load set N0 = 36 kN and psi_h = 1:
  // 36 * 1008/1296 * 0.866667 = 24.2667 kN, 61.813 %, against 39.216 % with the
  // standard set, which is decisive.
  in.p.spaltenVIZ = true;
  SetAnchors({{0, 0, 10000, 0}});
  Run();
  EXPECT_NEAR(E(R::MaxAuslastung_Spalten), 39.215686, kTol);
  EXPECT_EQ(out.optionMaxTragfaehigkeit, std::optional<bool>(false));
  // The pull-out check switched to the high-load set (15 kN, N_Rk,p,maxN 30):
  // every run keeps it: N0 = 50 kN, s = 360, c = 180, psi_h = 1:
  // 33.7037 kN, 1500 / (33.7037 / 1.5) = 66.758 %.
  in.p.spaltenVIZ = false;
  in.p.spaltenFAZ = true;
  in.p.nrkpMaxN = 30;
  SetAnchors({{0, 0, 15000, 0}});
  Run();
  EXPECT_EQ(out.optionMaxTragfaehigkeit, std::optional<bool>(true));
  EXPECT_NEAR(E(R::Nrkc0sp), 50.0, kTol);
  EXPECT_NEAR(E(R::Psihsp), 1.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Spalten), 66.758242, kTol);
}

TEST_F(EtagDesignTest, SplittingRelevance) {
  SetAnchors({{0, 0, 10000, 0}});
  // An edge exactly at 1.2 c_cr,sp = 240: relevant.
  in.g.c = {240, kNoEdge, kNoEdge, kNoEdge};
  Run();
  EXPECT_TRUE(out.spalten.GetBool(R::IsRelevant));
  in.g.c = {241, kNoEdge, kNoEdge, kNoEdge};
  Run();
  EXPECT_FALSE(out.spalten.GetBool(R::IsRelevant));
  // A member thicker than 2 h_ef = 200: not relevant.
  in.g.dicke = 210;
  Run();
  EXPECT_FALSE(out.spalten.GetBool(R::IsRelevant));
  // A member of at most 2 h_ef: relevant.
  in.g.dicke = 200;
  Run();
  EXPECT_TRUE(out.spalten.GetBool(R::IsRelevant));
  // Cracked concrete with crack-limiting reinforcement: never.
  in.m.bewehrungRBO3 = true;
  Run();
  EXPECT_FALSE(out.spalten.GetBool(R::IsRelevant));
  EXPECT_EQ(E(R::MaxAuslastung_Spalten), 0.0);
  // An edge distance of 9999 is an edge, 10000 none: with c_cr,sp = 9000
  // (1.2 c_cr,sp = 10800) the first makes splitting relevant.
  in.m.bewehrungRBO3 = false;
  in.g.dicke = 400;
  in.p.scrsp = 18000;
  in.p.ccrsp = 9000;
  in.g.c = {9999, kNoEdge, kNoEdge, kNoEdge};
  Run();
  EXPECT_TRUE(out.spalten.GetBool(R::IsRelevant));
  in.g.c = {kNoEdge, kNoEdge, kNoEdge, kNoEdge};
  Run();
  EXPECT_FALSE(out.spalten.GetBool(R::IsRelevant));
}

// The variant with its own N0_Rk,sp (40 kN, 50 kN for the high-load set,
// psi_h,sp = 1 with it; 30 kN below h_min), edge at 100 mm: A/A0 = 0.75,
// psi_s = 0.85. Three combinations of 10, 5 and 2.5 kN: the first is
// decisive, standard set 40 * 0.6375 * 1.5 = 38.25 kN (39.216 %) below the
// high-load set 50 * 0.6375 = 31.875 kN (47.059 %).
TEST_F(EtagDesignTest, SplittingVariantOverCombinationsAndAtTheMinimumThickness) {
  in.l.bemessungswerte = false;
  in.p.spaltenFAZ = true;
  in.p.nrksp0 = 40;
  in.p.nrksp0MaxN = 50;
  in.p.nrksp0Mind = 30;
  in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
  SetAnchors({{0, 0, 10000, 0}}, {1.0, 0.5, 0.25});
  Run();
  EXPECT_NEAR(E(R::MaxAuslastung_Spalten), 1000 / (38.25 / 1.5), kTol);
  EXPECT_NEAR(V(out.spalten, R::spalten::NSdg), 10.0, kTol);
  // Small loads, 100, 200 and 50 N: the second combination decides at
  // 20 / 25.5 = 0.784 %.
  SetAnchors({{0, 0, 100, 0}}, {1.0, 2.0, 0.5});
  Run();
  EXPECT_NEAR(E(R::MaxAuslastung_Spalten), 20 / 25.5, kTol);
  SetAnchors({{0, 0, 10000, 0}}, {1.0, 0.5, 0.25});
  // At h = h_min = 200 psi_h,sp = 1 for both sets: 25.5 kN (58.824 %) and
  // 31.875 kN (47.059 %), the high-load set is used.
  in.g.dicke = 200;
  Run();
  EXPECT_NEAR(V(out.spalten, R::spalten::NRksp0), 50.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Spalten), 1000 / (31.875 / 1.5), kTol);
  // The variant with the cone value for the high-load set, uncracked: N0 =
  // 10.1 * 0.001 * 5 * 1000 = 50.5 kN with psi_h,sp = 1: 50.5 * 0.6375 =
  // 32.194 kN, 46.593 %, below the standard set's 58.824 %: it is used.
  in.p.spaltenFAZ = false;
  in.p.spaltenVIZ = true;
  in.m.gerissen = false;
  Run();
  EXPECT_NEAR(V(out.spalten, R::spalten::Psihsp), 1.0, kTol);
  EXPECT_NEAR(V(out.spalten, R::spalten::NRksp0), 50.5, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Spalten), 1000 / (50.5 * 0.6375 / 1.5), kTol);
  // Design values: only combination 0 counts, here without tension: 0 %,
  // whatever the other combinations hold.
  in.l.bemessungswerte = true;
  SetAnchors({{0, 0, 10000, 0}}, {0.0, 1.0, 1.0});
  Run();
  EXPECT_EQ(E(R::MaxAuslastung_Spalten), 0.0);
}

TEST_F(EtagDesignTest, SingleAnchorPryoutFollowsTheDecisiveCombination) {
  // Two anchors in a row, 100 apart, far from edges. Combinations 0 and 1 carry
  // torsion, combination 2 none.
  in.l.bemessungswerte = false;
  SetAnchors({{0, 0, 0, 0, 0, 0, 1000}, {100, 0, 0, 0, 0, 0, -1000}}, {1.0, 0.5, 0.0});
  // Combination 2: shear without torsion.
  for (AnchorData& a : in.g.anchors) a.f[2] = {0, 100, 100, 0, 0, 0};
  Run();
  // Each anchor's area 200 x 300 = 600 cm², psi_s = 1:
  // N_Rk,c = 36 * 600/900 = 24, V_Rk,cp = 48 kN, 1000 * 0.1 / 32 = 3.125 %.
  EXPECT_TRUE(out.pryoutD.GetBool(R::IsRelevant));
  EXPECT_NEAR(E(R::AcnPryoutDuebel), 600.0, kTol);
  EXPECT_NEAR(E(R::VrkcpDuebel), 48.0, kTol);
  EXPECT_NEAR(E(R::VsdhPryoutDuebel), 1000.0, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQDuebel), 3.125, kTol);
  EXPECT_NEAR(V(out.pryoutD, R::pryout::VSd), 1.0, kTol);
  EXPECT_NEAR(V(out.pryoutD, R::pryout::AcN0), 900.0, kTol);
}

TEST_F(EtagDesignTest, EqualUtilisationsKeepTheEarlierCombination) {
  // Combination 1 loads the left edge, combination 2 the right edge, both at
  // 100 mm with the same shear: the earlier one is decisive.
  in.l.bemessungswerte = false;
  in.g.c = {100, 100, kNoEdge, kNoEdge};
  SetAnchors({{0, 0, 0, -5000}}, {0.0, 1.0, 0.0});
  in.g.anchors[0].f[2] = {0, 5000, 5000, 0, 0, 0};
  in.l.qy[2] = 5000;
  Run();
  EXPECT_TRUE(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[kEdgeLeft]));
  EXPECT_FALSE(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[kEdgeRight]));
  EXPECT_NEAR(E(R::MaxAuslastung_BetonkantenbruchQ), 50.915069, kTol);
  // The right edge keeps the reset values of the decisive combination, and
  // the values an earlier combination left.
  EXPECT_EQ(E(R::kEdgeIds[1].vsdg), 0.0);
  EXPECT_EQ(Edge(1, R::kante::BetaV), 0.0);
  EXPECT_NEAR(E(R::kEdgeIds[1].vrkc), kV0c100, 1e-5);
}

TEST_F(EtagDesignTest, AnEarlierCombinationLeavesNoEdgeRelevant) {
  // Combination 1 loads the left edge with 5 kN, combination 2 the right edge
  // with 6 kN (decisive): 6000 * 100 / (14730.41 / 1.5) = 61.098 %. The left
  // edge is reset by the decisive combination: not relevant, no shear.
  in.l.bemessungswerte = false;
  in.g.c = {100, 100, kNoEdge, kNoEdge};
  SetAnchors({{0, 0, 0, -5000}}, {0.0, 1.0, 0.0});
  in.g.anchors[0].f[2] = {0, 6000, 6000, 0, 0, 0};
  in.l.qy[2] = 6000;
  Run();
  EXPECT_NEAR(E(R::MaxAuslastung_BetonkantenbruchQ), 6000 * 100 / (kV0c100 / 1.5), 1e-5);
  EXPECT_NEAR(E(R::MaxAuslastung_BetonkantenbruchQ), 61.098083, 1e-5);
  EXPECT_FALSE(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[kEdgeLeft]));
  EXPECT_TRUE(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[kEdgeRight]));
  EXPECT_EQ(E(R::kEdgeIds[0].vsdg), 0.0);
  EXPECT_EQ(Edge(0, R::kante::BetaV), 0.0);
  EXPECT_NEAR(E(R::kEdgeIds[1].vsdg), 6000, kTol);
  EXPECT_NEAR(Edge(1, R::kante::VSd), 6.0, kTol);  // kN
}

// The side terms of A_c,V come from the anchors that load the examined edge,
// not from those that load the side edge. Two anchors 300 mm apart, edges
// at 100 mm, one pushing towards the examined edge, the other away from it;
// c1 = 100, f = 1.5 c1 = 150, the spacing term min(300, 3 c1) = 300, depth
// min(150, 400) = 150. The anchor that loads the edge stands 100 from one side
// edge and 100 + 300 = 400 from the other: width min(150, 100) + 300 +
// min(150, 400) = 550, A_c,V = 550 * 150 = 825 cm² (from the side edges'
// own loaders it would be 100 + 300 + 100 = 500, 750 cm²).
TEST_F(EtagDesignTest, SideTermsOfTheEdgeAreaFromTheEdgesOwnAnchors) {
  struct Case {
    const char* what;
    int32_t typ;
    int edge;
    std::array<int32_t, 4> c;
    Anchor first, last;
  };
  const Case cases[] = {
      {"bottom, the right anchor pushes",
       2,
       kEdgeBottom,
       {100, 100, 100, kNoEdge},
       {0, 0, 0, 0, 5000},
       {300, 0, 0, 0, -5000}},
      {"bottom, the left anchor pushes",
       2,
       kEdgeBottom,
       {100, 100, 100, kNoEdge},
       {0, 0, 0, 0, -5000},
       {300, 0, 0, 0, 5000}},
      {"right, the upper anchor pushes",
       3,
       kEdgeRight,
       {kNoEdge, 100, 100, 100},
       {0, 300, 0, 5000, 0},
       {0, 0, 0, -5000, 0}},
      {"right, the lower anchor pushes",
       3,
       kEdgeRight,
       {kNoEdge, 100, 100, 100},
       {0, 300, 0, -5000, 0},
       {0, 0, 0, 5000, 0}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    in.g.typ = t.typ;
    in.g.c = t.c;
    SetAnchors({t.first, t.last});
    in.l.qz[0] = 1000;  // an applied shear, so that the edge check runs
    Run();
    EXPECT_NEAR(E(R::kEdgeIds[t.edge].acv), 825.0, kTol);
  }
}

// The edge check runs when the applied shear or the torsion moment exceeds
// 1e-6; at 1e-6 it is left out although the anchors carry shear. One anchor,
// 5 kN towards the left edge at 100 mm: 50.915 % when it runs.
TEST_F(EtagDesignTest, EdgeCheckNeedsAnAppliedShearOrMomentAbove1e6) {
  in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
  struct Case {
    double qy, mx, u;
  };
  for (const Case& t : {Case{1e-6, 0, 0}, Case{1.05e-6, 0, 50.915069}, Case{0, 1e-6, 0}, Case{0, 1.05e-6, 50.915069}}) {
    SCOPED_TRACE(testing::Message() << t.qy << " " << t.mx);
    SetAnchors({{0, 0, 0, -5000}});
    in.l.qy[0] = t.qy;
    in.l.mx[0] = t.mx;
    Run();
    EXPECT_NEAR(E(R::MaxAuslastung_BetonkantenbruchQ), t.u, 1e-5);
  }
}

// More than four anchors are checked at any distance: without shear, and
// with shear but no edge, the check gives 0 %. An edge distance of 1 mm is
// an edge distance (no error).
TEST_F(EtagDesignTest, EdgeCheckOfLargeGroupsAndTheSmallestEdgeDistance) {
  in.g.typ = 0;
  SetAnchors({{0, 100, 1000}, {100, 100, 1000}, {200, 100, 1000}, {0, 0, 1000}, {100, 0, 1000}, {200, 0, 1000}});
  Run();
  EXPECT_EQ(E(R::MaxAuslastung_BetonkantenbruchQ), 0.0);
  SetAnchors({{0, 100, 0, 1000},
              {100, 100, 0, 1000},
              {200, 100, 0, 1000},
              {0, 0, 0, 1000},
              {100, 0, 0, 1000},
              {200, 0, 0, 1000}});
  Run();
  EXPECT_EQ(E(R::MaxAuslastung_BetonkantenbruchQ), 0.0);
  in.g.typ = 1;
  in.g.c = {1, kNoEdge, kNoEdge, kNoEdge};
  SetAnchors({{0, 0, 0, -5000}});
  EXPECT_NO_THROW(Run());
  EXPECT_EQ(Edge(0, R::kante::c1), 1.0);
  EXPECT_GT(E(R::MaxAuslastung_BetonkantenbruchQ), 100.0);
}

TEST_F(EtagDesignTest, DesignValuesUseOneCombination) {
  // Forces in combinations 1 and 2 are ignored with design values.
  SetAnchors({{0, 0, 10000, 5000}}, {1.0, 3.0, 3.0});
  Run();
  EXPECT_NEAR(E(R::Nsdh), 10000, kTol);
  EXPECT_NEAR(E(R::MaxAuslastung_Stahlversagen), 30.0, kTol);
  Point2 p{-1, -1};
  GetSchwerpunktZugkraft(out, 1, p);
  EXPECT_EQ(p, (Point2{0, 0}));  // combination 1 never ran
  // A torsion share of 1 kN, three times that in the ignored combinations:
  // single-anchor pry-out 100 / (72 / 1.5) = 2.0833 %.
  SetAnchors({{0, 0, 0, 0, 0, 1000}}, {1.0, 3.0, 3.0});
  Run();
  EXPECT_NEAR(E(R::MaxAuslastung_BetonausbruchQDuebel), 150 / 72.0, kTol);
}

TEST_F(EtagDesignTest, EdgeCheckOmittedFarFromEdgesOrWithoutShear) {
  // 800 mm from every edge with h_ef = 70 and d = 12: 800 > 700 and > 720.
  in.p.hef = 70;
  in.g.c = {800, 800, 800, 800};
  SetAnchors({{0, 0, 0, 5000}});
  Run();
  EXPECT_EQ(E(R::MaxAuslastung_BetonkantenbruchQ), 0.0);
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[k]));
  // Only the right edge exists and is loaded: only its flag is set.
  in.g.c = {kNoEdge, 100, kNoEdge, kNoEdge};
  Run();
  EXPECT_TRUE(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[kEdgeRight]));
  EXPECT_FALSE(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[kEdgeLeft]));
  EXPECT_FALSE(out.ergebnis.Find(R::kEdgeIds[0].vrkc).has_value());
  // No shear and no torsion: omitted.
  SetAnchors({{0, 0, 1000, 0}});
  Run();
  EXPECT_EQ(E(R::MaxAuslastung_BetonkantenbruchQ), 0.0);
}

// The edge check is left out only when the edge lies beyond both 10 h_ef and
// 60 d (d = 12: 720 mm), each compared strictly: at either bound it runs.
// One anchor, 5 kN towards the right edge at c, h = 400, l_f = 100,
// d_nom = 12, cracked (k1 = 1.7), no side edges:
//   A0_c,V = 4.5 c² * 0.01, A_c,V = (1.5 c + 1.5 c) * min(1.5 c, 400) * 0.01,
//   psi_h,V = (1.5 c / 400)^0.5, every other psi 1.
// c = 720, h_ef = 70: alpha = 0.1 (100/720)^0.5 = 0.0372678,
//   beta = 0.1 (12/720)^0.2 = 0.0440930; V0 = 1.7 * 12^alpha * 70^beta * 5 *
//   720^1.5 = 1.7 * 1.0970305 * 1.2060239 * 5 * 19319.40 = 217266.27 N;
//   A = 2160 * 400 = 8640 cm², A0 = 23328 cm², psi_h = 2.7^0.5 = 1.6431677:
//   V_Rk,c = 217266.27 * 8640/23328 * 1.6431677 = 132224.04 N, u = 5.672191 %.
// c = 1000, h_ef = 100: alpha = 0.0316228, beta = 0.0412892; V0 = 1.7 *
//   1.0817495 * 1.2094234 * 5 * 31622.78 = 351660.83 N; A = 3000 * 400 =
//   12000 cm², A0 = 45000 cm², psi_h = 3.75^0.5 = 1.9364917:
//   V_Rk,c = 181596.87 N, u = 4.130027 %.
TEST_F(EtagDesignTest, EdgeCheckIsLeftOutOnlyBeyondBothDistanceBounds) {
  struct Case {
    int32_t hef, c;
    double u;  // 0: left out
  };
  const Case cases[] = {
      {70, 720, 5.672191},    // 60 d = 720 binds: at the bound it runs
      {70, 721, 0.0},         // beyond 700 and 720
      {100, 1000, 4.130027},  // 10 h_ef = 1000 binds
      {100, 1001, 0.0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "h_ef " << t.hef << ", c " << t.c);
    in.p.hef = t.hef;
    in.g.c = {kNoEdge, t.c, kNoEdge, kNoEdge};
    SetAnchors({{0, 0, 0, 5000}});
    Run();
    EXPECT_NEAR(E(R::MaxAuslastung_BetonkantenbruchQ), t.u, 1e-6);
    EXPECT_EQ(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[kEdgeRight]), t.u > 0);
  }
  // More than four anchors: never left out, however far the edge.
  in.p.hef = 70;
  in.g.c = {kNoEdge, 5000, kNoEdge, kNoEdge};
  SetAnchors({{0, 400, 0, 1000}, {0, 300, 0, 1000}, {0, 200, 0, 1000}, {0, 100, 0, 1000}});
  Run();
  EXPECT_EQ(E(R::MaxAuslastung_BetonkantenbruchQ), 0.0);  // four: left out
  SetAnchors({{0, 400, 0, 1000}, {0, 300, 0, 1000}, {0, 200, 0, 1000}, {0, 100, 0, 1000}, {0, 0, 0, 1000}});
  Run();
  EXPECT_GT(E(R::MaxAuslastung_BetonkantenbruchQ), 0.0);
  EXPECT_TRUE(out.betonkantenbruch.GetBool(R::kante::kIsRelevant[kEdgeRight]));
}

// k1 of the edge resistance: 1.7 in cracked, 2.4 in uncracked concrete.
// One anchor 100 mm from the left edge, 5 kN towards it: alpha = 0.1,
// beta = 0.1 (12/100)^0.2 = 0.0654389, V0 = k1 * 12^0.1 * 100^beta * 5 * 1000
// = k1 * 1.2820889 * 1.3516924 * 5000, A_c,V = A0_c,V and every psi 1
// (psi_re,V = 1 without edge reinforcement):
//   cracked:   V0 = 14730.413165 N, u = 5000 * 100 / (V0 / 1.5) = 50.915069 %;
//   uncracked: V0 = 20795.877410 N, u = 36.064840 %.
TEST_F(EtagDesignTest, EdgeFailureFactorFollowsTheConcrete) {
  struct Case {
    bool gerissen;
    double k1, v0, u;
  };
  for (const Case& t : {Case{true, 1.7, 14730.413165, 50.915069}, Case{false, 2.4, 20795.877410, 36.064840}}) {
    SCOPED_TRACE(t.gerissen ? "cracked" : "uncracked");
    in.m.gerissen = t.gerissen;
    in.g.c = {100, kNoEdge, kNoEdge, kNoEdge};
    SetAnchors({{0, 0, 0, -5000}});
    Run();
    EXPECT_EQ(V(out.betonkantenbruch, R::kante::k1), t.k1);
    EXPECT_NEAR(E(R::kEdgeIds[kEdgeLeft].vrkc0), t.v0, 1e-5);
    EXPECT_NEAR(E(R::kEdgeIds[kEdgeLeft].vrkc), t.v0, 1e-5);
    EXPECT_NEAR(E(R::MaxAuslastung_BetonkantenbruchQ), t.u, 1e-6);
  }
}

// Steel governs both directions also when the steel check with lever arm
// gives the largest shear utilisation. Steel tension 10 kN against 50 / 1.5:
// 30 %; no pull-out value; concrete strong enough to stay below (f_ck,cube
// 400). Shear 1 kN, e1 = 20, not clamped: l = 20 + 0.5 * 12 = 26 mm,
// M_Rk,s = (1 - 0.30) * 60 = 42 N·m, V_Rk,s = 2 * 42 / 26 = 3.2307692 kN:
// 1000 * 0.1 / (3.2307692 / 1.25) = 38.690476 %; without lever arm
// 100 / (30 / 1.25) = 4.166667 %. Exponent 2: (0.3² + 0.38690476²) * 100
// = 23.969529 % (with 1.5 it would be min(40.4978, 57.2421) = 40.497799 %).
TEST_F(EtagDesignTest, SteelGovernsBothDirectionsWithTheLeverArmCheck) {
  in.p.nrkp = 0;
  in.p.e1 = 20;
  in.m.fckCube = 400;
  SetAnchors({{0, 0, 10000, 1000}});
  Run();
  EXPECT_NEAR(E(R::Betan), 30.0, 1e-9);
  EXPECT_NEAR(E(R::MaxAuslastung_StahlversagenQ), 4.166667, 1e-6);
  EXPECT_NEAR(E(R::Betav), 38.690476, 1e-6);
  EXPECT_TRUE(out.interaktion.GetBool(R::interaktion::StahlversagenMassgebend));
  EXPECT_EQ(V(out.interaktion, R::interaktion::Alpha), 2.0);
  EXPECT_NEAR(E(R::Interaktion), 23.969529, 1e-6);
  EXPECT_NEAR(V(out.interaktion, R::interaktion::Beta2), 0.0, 0);
}

// The fire values of steel and pull-out by duration: a catalogue fire value
// of N_Rk,p stands as it is; without one the value of the temperature range
// is reduced, by 0.25 up to 90 minutes and by 0.2 at 120 minutes. N_Rk,p = 20
// kN, 10 kN tension, every gamma 1.0 with fire: u = 1000 / N_Rk,p,fi.
TEST_F(EtagDesignTest, FireValuesOfSteelAndPullOutByDuration) {
  struct Case {
    int32_t feuer;
    double nrkpfi;  // the catalogue's fire value, 0: none
    double nrks, nrkp;
  };
  const Case cases[] = {
      {30, 0, 11, 20 * 0.25}, {60, 0, 12, 20 * 0.25}, {90, 0, 13, 20 * 0.25}, {120, 0, 14, 20 * 0.2},
      {30, 3.5, 11, 3.5},     {60, 3.6, 12, 3.6},     {90, 3.7, 13, 3.7},     {120, 3.8, 14, 3.8},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << t.feuer << " min, fire value " << t.nrkpfi);
    in.p = SampleProduct();
    in.p.nrksfi30 = 11;
    in.p.nrksfi60 = 12;
    in.p.nrksfi90 = 13;
    in.p.nrksfi120 = 14;
    in.p.vrksfi30 = in.p.vrksfi60 = in.p.vrksfi90 = in.p.vrksfi120 = 8;
    double EtagProduct::*fire[] = {&EtagProduct::nrkpfi30, &EtagProduct::nrkpfi60, &EtagProduct::nrkpfi90,
                                   &EtagProduct::nrkpfi120};
    in.p.*fire[t.feuer / 30 - 1] = t.nrkpfi;
    in.m.feuer = t.feuer;
    SetAnchors({{0, 0, 10000, 0}});
    Run();
    EXPECT_EQ(E(R::Nrks_erg), t.nrks);
    EXPECT_NEAR(E(R::MaxAuslastung_Stahlversagen), 1000 / t.nrks, 1e-9);
    EXPECT_NEAR(E(R::Nrkp_erg), t.nrkp, 1e-12);
    EXPECT_NEAR(E(R::MaxAuslastung_Herausziehen), 1000 / t.nrkp, 1e-9);
  }
}

}  // namespace etag_design_test
}  // namespace velta::calc
