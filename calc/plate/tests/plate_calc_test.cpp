// Anchor forces and plate thickness of one load combination, checked against
// values computed by hand (mm, N, Nmm).
#include "calc/plate/plate_calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace velta::calc {
namespace plate_calc_test {
namespace {

// 300 x 300 mm plate, four anchors M12 at (+-100, +-100) (code 6), no edges.
PlateRunInput FourAnchors() {
  PlateRunInput in;
  in.Typ = 6;
  in.b = in.d = 300;
  in.Durchmesser = 12;
  in.alphaM = 1;
  in.Anker = {{-100, 100}, {100, 100}, {-100, -100}, {100, -100}};
  return in;
}

// A plate of the geometry code typ, b x d mm, with anchors M12 at the given
// places and no edges.
PlateRunInput PlateWith(int32_t typ, double b, double d, std::vector<geo::TPoint2D> anker) {
  PlateRunInput in;
  in.Typ = typ;
  in.b = b;
  in.d = d;
  in.Durchmesser = 12;
  in.Anker = std::move(anker);
  return in;
}

ShearSharing AllTakeShear(size_t n) {
  ShearSharing s;
  s.valid_y.assign(n, true);
  s.valid_z.assign(n, true);
  s.count_y = s.count_z = static_cast<int32_t>(n);
  return s;
}

// The message of the EPlateCalcError that the combination raises (every
// anchor takes shear), or "no error".
std::string ErrorOf(const PlateRunInput& in, const CombinationLoads& loads) {
  CombinationResult r;
  try {
    BerechneDuebelkraefte(in, loads, AllTakeShear(in.Anker.size()), r);
  } catch (const EPlateCalcError& e) {
    return e.what();
  }
  return "no error";
}

// The direct shares qy, qz and the torsion shares ty, tz of one anchor, and
// their resultant.
void ExpectShear(const AnchorForces& a, double qy, double qz, double ty, double tz) {
  EXPECT_DOUBLE_EQ(a.QuerKraft_y, qy);
  EXPECT_DOUBLE_EQ(a.QuerKraft_z, qz);
  EXPECT_NEAR(a.Torsion_y, ty, 1e-9);
  EXPECT_NEAR(a.Torsion_z, tz, 1e-9);
  EXPECT_NEAR(a.QuerKraft, std::hypot(qy + ty, qz + tz), 1e-9);
}

TEST(PlateCalc, ShearWithTorsionAndLeverArm) {
  // Qy = 10000 N, Qz = 4000 N at the load point (50, 30), Mx = 2e6 Nmm.
  // Direct shares: 10000 / 4 = 2500 and 4000 / 4 = 1000.
  // C = (0, 0); T = Mx + Qy (C.y - ez) + Qz (ey - C.x) = 2e6 - 3e5 + 2e5 = 1.9e6 Nmm;
  // IP = 4 * (100² + 100²) = 80000 mm²; T / IP = 23.75 N/mm.
  // Anchor (x, y): Torsion_y = -y * 23.75, Torsion_z = x * 23.75 (+-2375 N).
  // Lever arm: e1 = 10 + 0.5 * 12 = 16 mm, alphaM = 2: Moment_V = V * 8.
  PlateRunInput in = FourAnchors();
  in.ey = 50;
  in.ez = 30;
  in.e1 = 10;
  in.Einspannstelle = 0.5;
  in.alphaM = 2;
  CombinationLoads loads;
  loads.Qy = 10000;
  loads.Qz = 4000;
  loads.Mx = 2e6;
  CombinationResult r;
  BerechneDuebelkraefte(in, loads, AllTakeShear(4), r);
  ASSERT_EQ(r.anker.size(), 4u);
  EXPECT_DOUBLE_EQ(Hebelarm(in), 16);
  const double ty[] = {-2375, -2375, 2375, 2375};
  const double tz[] = {-2375, 2375, -2375, 2375};
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const AnchorForces& a = r.anker[k];
    ExpectShear(a, 2500, 1000, ty[k], tz[k]);
    const double vy = 2500 + ty[k], vz = 1000 + tz[k];
    EXPECT_NEAR(a.Moment_Vy, vy * 8, 1e-9);
    EXPECT_NEAR(a.Moment_Vz, vz * 8, 1e-9);
    EXPECT_NEAR(a.Moment, std::hypot(vy, vz) * 8, 1e-9);
    EXPECT_EQ(a.Kraft, 0);
  }
  // Anchor 4 (100, -100) carries the most: (4875, 3375) -> 5929.2706 N.
  EXPECT_NEAR(r.anker[3].QuerKraft, 5929.270613, 1e-6);
}

TEST(PlateCalc, ShearSharingRules) {
  CombinationLoads loads;
  loads.Qy = 8000;
  {
    SCOPED_TRACE("only the front anchors take the shear");
    PlateRunInput in = FourAnchors();
    ShearSharing s = AllTakeShear(4);
    s.valid_y = {false, true, false, true};
    s.count_y = 2;
    CombinationResult r;
    BerechneDuebelkraefte(in, loads, s, r);
    EXPECT_EQ(r.anker[0].QuerKraft_y, 0);
    EXPECT_EQ(r.anker[1].QuerKraft_y, 4000);
    EXPECT_EQ(r.anker[3].QuerKraft_y, 4000);
  }
  {
    SCOPED_TRACE("shear not on the group: every anchor the whole load, no torsion");
    PlateRunInput in = FourAnchors();
    in.LastAufGruppe = false;
    in.ey = 100;
    loads.Qz = 3000;
    CombinationResult r;
    BerechneDuebelkraefte(in, loads, AllTakeShear(4), r);
    for (const AnchorForces& a : r.anker) {
      EXPECT_EQ(a.QuerKraft_y, 8000);
      EXPECT_EQ(a.QuerKraft_z, 3000);
      EXPECT_EQ(a.Torsion_y, 0);
      EXPECT_EQ(a.Torsion_z, 0);
      EXPECT_EQ(a.QuerKraft, 8544.003745317531);
    }
    loads.Qz = 0;
  }
  {
    SCOPED_TRACE("a single anchor never takes torsion; e1 = 0 gives no moment");
    PlateRunInput in;
    in.Typ = 1;
    in.Durchmesser = 12;
    in.Einspannstelle = 0.5;
    in.Anker = {{0, 0}};
    in.ey = 70;
    in.e1 = 0;
    CombinationLoads l2;
    l2.Qz = 5000;
    l2.Mx = 1e6;
    CombinationResult r;
    BerechneDuebelkraefte(in, l2, AllTakeShear(1), r);
    EXPECT_EQ(r.anker[0].QuerKraft_z, 5000);
    EXPECT_EQ(r.anker[0].Torsion_y, 0);
    EXPECT_EQ(r.anker[0].Torsion_z, 0);
    EXPECT_EQ(r.anker[0].Moment, 0);
  }
}

TEST(PlateCalc, LeverArm) {
  PlateRunInput in;
  in.Durchmesser = 16;
  in.Einspannstelle = 0.5;
  struct Case {
    int32_t e1;
    bool klemmung;
    double l;
  };
  // e1 = 1 mm is a stand-off all the same: 1 + 0.5 * 16 = 9.
  for (const Case& c :
       {Case{0, false, 0}, Case{-5, false, 0}, Case{20, true, 20}, Case{20, false, 28}, Case{1, false, 9}}) {
    in.e1 = c.e1;
    in.Klemmung = c.klemmung;
    EXPECT_EQ(Hebelarm(in), c.l) << c.e1 << " " << c.klemmung;
  }
}

TEST(PlateCalc, TensionAtTheCentroidIsShared) {
  PlateRunInput in = FourAnchors();
  CombinationLoads loads;
  loads.N = 20000;
  CombinationResult r;
  BerechneDuebelkraefte(in, loads, AllTakeShear(4), r);
  for (const AnchorForces& a : r.anker) EXPECT_EQ(a.Kraft, 5000);
  EXPECT_EQ(r.DRes, 0);
  loads.N = -20000;
  BerechneDuebelkraefte(in, loads, AllTakeShear(4), r);
  for (const AnchorForces& a : r.anker) EXPECT_EQ(a.Kraft, 0);
}

TEST(PlateCalc, EccentricTensionThroughThePlateModel) {
  // N = 40000 N at ez = 50 mm on the plate of the model test in cm: the model
  // gives 14.998568 kN at the top and 5.001432 kN at the bottom anchors, with
  // no compression zone.
  PlateRunInput in = FourAnchors();
  in.ez = 50;
  CombinationLoads loads;
  loads.N = 40000;
  CombinationResult r;
  BerechneDuebelkraefte(in, loads, AllTakeShear(4), r);
  EXPECT_NEAR(r.anker[0].Kraft, 14998.568, 1e-3);
  EXPECT_NEAR(r.anker[1].Kraft, 14998.568, 1e-3);
  EXPECT_NEAR(r.anker[2].Kraft, 5001.432, 1e-3);
  EXPECT_NEAR(r.anker[3].Kraft, 5001.432, 1e-3);
  EXPECT_EQ(r.DRes, 0);
  const geo::TPoint2D z =
      SchwerpunktZugkraft(in.Anker, {r.anker[0].Kraft, r.anker[1].Kraft, r.anker[2].Kraft, r.anker[3].Kraft});
  // (2 * 14998.568 * 100 - 2 * 5001.432 * 100) / 40000 = 49.98568 mm.
  EXPECT_NEAR(z.y, 49.98568, 1e-4);
  EXPECT_NEAR(z.x, 0, 1e-9);
}

TEST(PlateCalc, BendingGivesACompressionResultant) {
  // My = 20 kNm = 2e7 Nmm: 42549.43 N at the top, 690.80 N at the bottom,
  // compression 86480.5 N with its centroid at y = -12.665 cm.
  // Mz = 20 kNm on the square pattern is the same turned by 90 degrees:
  // 42549.43 N in the anchors at x = -100, 690.80 N at x = +100, the centroid
  // of the compression at x = +12.665 cm.
  struct Case {
    double my, mz;
    double kraft[4];
    double dx, dy;
  };
  const Case cases[] = {
      {2e7, 0, {42549.43, 42549.43, 690.80, 690.80}, 0, -12.665},
      {0, 2e7, {42549.43, 690.80, 42549.43, 690.80}, 12.665, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "My " << c.my << " Mz " << c.mz);
    PlateRunInput in = FourAnchors();
    CombinationLoads loads;
    loads.My = c.my;
    loads.Mz = c.mz;
    CombinationResult r;
    BerechneDuebelkraefte(in, loads, AllTakeShear(4), r);
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(r.anker[k].Kraft, c.kraft[k], 5) << k;
    EXPECT_NEAR(r.DRes, -86480.5, 20);
    EXPECT_NEAR(r.Druckschwerpunkt.x, c.dx, 1e-3);
    EXPECT_NEAR(r.Druckschwerpunkt.y, c.dy, 1e-3);
  }
}

TEST(PlateCalc, ContoursOfThePlateForms) {
  PlateRunInput in = FourAnchors();
  in.b = 300;
  in.d = 200;
  struct Case {
    int32_t code;
    size_t points;
    geo::TPoint3D first;
    double max_x;
  };
  const double r6 = 300 / std::sqrt(3.0) / 10;  // hexagon corner radius, cm
  const Case cases[] = {
      {6, 4, {-15, 10, 0}, 15},                                   // rectangle (left, top) first
      {33, 33, {0, 10, 0}, 15},                                   // ellipse from the top
      {43, 5, {15, 0, 0}, 15},                                    // rhombus, corners on the axes
      {53, 9, {15, 15 * std::tan(22.5 * geo::Pi / 180), 0}, 15},  // octagon, sides at +-B/2
      {63, 7, {15, r6 / 2, 0}, 15},  // hexagon turned by 30: corner at the top, sides at +-B/2
      {73, 7, {15, 0, 0}, 15},       // hexagon with corners on the x axis
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    in.Typ = c.code;
    double ey = 0, ez = 0;
    const geo::TPointList pts = AnkerplattenKontur(in, ey, ez);
    ASSERT_EQ(pts.size(), c.points);
    EXPECT_NEAR(pts[0].x, c.first.x, 1e-9);
    EXPECT_NEAR(pts[0].y, c.first.y, 1e-9);
    double mx = -1e9;
    for (const geo::TPoint3D& p : pts) mx = std::max(mx, p.x);
    EXPECT_NEAR(mx, c.max_x, 1e-9);
    EXPECT_EQ(ey, 0);
    EXPECT_EQ(ez, 0);
  }
  in.Typ = 20;
  double ey = 0, ez = 0;
  EXPECT_THROW(AnkerplattenKontur(in, ey, ez), EPlateCalcError);
}

TEST(PlateCalc, RectangleIsClippedAtConcreteEdges) {
  // Anchors from -100 to 100; c1 = 20 -> left = max((-100 - 20) / 10, -15) = -12;
  // c4 = 30 -> top = min((100 + 30) / 10, 10) = 10 (plate edge); the load
  // point moves by -5 * (left + right) = -15 mm and -5 * (bottom + top) = 0.
  PlateRunInput in = FourAnchors();
  in.b = 300;
  in.d = 200;
  in.c1 = 20;
  in.c4 = 30;
  double ey = 40, ez = 7;
  const geo::TPointList pts = AnkerplattenKontur(in, ey, ez);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_EQ(pts[0], (geo::TPoint3D{-12, 10, 0}));
  EXPECT_EQ(pts[2], (geo::TPoint3D{15, -10, 0}));
  EXPECT_EQ(ey, 25);
  EXPECT_EQ(ez, 7);
}

TEST(PlateCalc, NonFiniteResultsAreErrors) {
  // Two anchors on the same spot: the polar moment is 0 and the torsion share
  // would be a division by zero.
  PlateRunInput in;
  in.Typ = 2;
  in.Durchmesser = 12;
  in.Anker = {{0, 0}, {0, 0}};
  CombinationLoads loads;
  loads.Mx = 1e6;
  CombinationResult r;
  EXPECT_THROW(BerechneDuebelkraefte(in, loads, AllTakeShear(2), r), EPlateCalcError);
  // alphaM = 0 with a lever arm.
  PlateRunInput in2 = FourAnchors();
  in2.alphaM = 0;
  in2.e1 = 10;
  CombinationLoads l2;
  l2.Qy = 1000;
  EXPECT_THROW(BerechneDuebelkraefte(in2, l2, AllTakeShear(4), r), EPlateCalcError);
}

TEST(PlateCalc, UnsettledPlateModelGoesOnToTheEquilibrium) {
  // Two anchors placed off every pattern, N = 27 kN at the plate's centre
  // with Mz = 1 kNm: the neutral axis keeps turning and the passes do not
  // settle; their last forces (19777.68 and 12262.90 N, still changing by
  // 3592.25 N) leave 8426.61 N of N unbalanced. The combination must not
  // hand them on: the iteration goes on to the equilibrium, 28654.054 and
  // 12330.246 N with a compression of 13984.301 N on a zone of 50.90 cm² (the
  // tests' own solver; see plate_equilibrium_test.cpp):
  // 28654.054 + 12330.246 - 13984.301 = 27000.
  PlateRunInput in = FourAnchors();
  in.Typ = 2;
  in.Anker = {{3, -10}, {74, -44}};
  CombinationLoads loads;
  loads.N = 27000;
  loads.Mz = 1e6;
  CombinationResult r;
  BerechneDuebelkraefte(in, loads, AllTakeShear(2), r);
  EXPECT_NEAR(r.anker[0].Kraft, 28654.054, 1e-3);
  EXPECT_NEAR(r.anker[1].Kraft, 12330.246, 1e-3);
  EXPECT_NEAR(r.DRes, -13984.301, 1e-3);
  EXPECT_NEAR(r.anker[0].Kraft + r.anker[1].Kraft + r.DRes, 27000, 1e-6);
}

// A combination whose loads no state can balance is refused with the reason
// (the library's entry adds the combination): a rhombus of 20 mm (corners
// (+-1, 0), (0, +-1) cm, 2 cm²) with its one anchor M12 at (100, 0) mm,
// outside it, under a compression of 10 kN at 50 mm right of the plate's
// centre, 40 mm beyond its corner. The compression left over, D = K + 10 kN
// with the anchor's tension K, balances the moment about the origin at
// D xD = 10 K + 50 kNcm (and the anchor's own bending): xD >= 5 cm, outside
// the plate.
TEST(PlateCalc, LoadsThatNoStateBalancesAreRefused) {
  PlateRunInput in = PlateWith(40, 20, 20, {{100, 0}});
  in.SchwerpunktGerundet = {100, 0};
  in.ey = 50;
  CombinationLoads loads;
  loads.N = -10000;
  const std::string e = ErrorOf(in, loads);
  EXPECT_NE(e.find("the plate model found no state in equilibrium with the loads"), std::string::npos) << e;
}

// The same compression of 10 kN at the plate's centre acts on the plate and
// is carried by it (it used to be taken at the uncracked centroid,
// S.x = 10 a / (2 + a) = 7.983 cm, beyond the corner, and refused). The plate
// (∫ x² = 1/3 cm⁴) and the anchor (a = 7.916813 cm², own 0.2268 cm⁴) are
// pressed wholly, sigma = c0 + c1 x:
//   N:  c0 (2 + a) + c1 10 a = -10
//   Mz: c0 10 a + c1 (1/3 + 100 a + own) = 0
//   det = (2 + a) (1/3 + 100 a + own) - 100 a² = 1588.917435,
//   c0 = -10 (1/3 + 100 a + own) / det = -4.986046, c1 = 100 a / det = 0.498252;
//   sigma(-1) = -5.484298 and sigma(1) = -4.487794 kN/cm², sigma(10) = -0.003525:
// the anchor carries no tension, the compression is the whole 10 kN, and the
// pressed zone is the whole rhombus with its centroid at the centre.
TEST(PlateCalc, CompressionAtThePlatesCentreIsCarriedByThePlate) {
  PlateRunInput in = PlateWith(40, 20, 20, {{100, 0}});
  in.SchwerpunktGerundet = {100, 0};
  CombinationLoads loads;
  loads.N = -10000;
  CombinationResult r;
  BerechneDuebelkraefte(in, loads, AllTakeShear(1), r);
  EXPECT_EQ(r.anker[0].Kraft, 0);
  EXPECT_NEAR(r.DRes, -10000, 1e-6);
  EXPECT_NEAR(r.Druckschwerpunkt.x, 0, 1e-9);
  EXPECT_NEAR(r.Druckschwerpunkt.y, 0, 1e-9);
}

TEST(PlateCalc, NonFiniteInputIsAnError) {
  // A normal force that is not a number at the anchor centroid would
  // otherwise give every anchor 0 (NaN > 0 is false).
  PlateRunInput in = FourAnchors();
  CombinationLoads loads;
  loads.N = std::nan("");
  CombinationResult r;
  EXPECT_THROW(BerechneDuebelkraefte(in, loads, AllTakeShear(4), r), EPlateCalcError);
  loads.N = 1000;
  in.Anker[2].y = std::numeric_limits<double>::infinity();
  EXPECT_THROW(BerechneDuebelkraefte(in, loads, AllTakeShear(4), r), EPlateCalcError);
}

TEST(PlateCalc, TensionCentroids) {
  const std::vector<geo::TPoint2D> anker{{-100, 100}, {100, 100}, {0, -100}};
  EXPECT_EQ(SchwerpunktZugkraft(anker, {0, 0, 0}), (geo::TPoint2D{}));
  EXPECT_EQ(SchwerpunktZugkraft(anker, {1000, 3000, 0}), (geo::TPoint2D{50, 100}));
  EXPECT_EQ(SchwerpunktZugduebel(anker, {1000, 3000, 0}), (geo::TPoint2D{0, 100}));
  EXPECT_EQ(SchwerpunktZugduebel(anker, {0, -1, 0}), (geo::TPoint2D{}));
}

// 300 x 300 plate, profile 42 x 80 on the centre (Left -21, Top 40, Right 21,
// Bottom -40), S235-like fyk = 355, anchors M12 at (+-100, +-100).
ThicknessInput ThicknessPlate() {
  ThicknessInput in;
  in.b = in.d = 300;
  in.fyk = 355;
  in.Durchmesser = 12;
  in.Left = -21;
  in.Top = 40;
  in.Right = 21;
  in.Bottom = -40;
  in.Anker = {{-100, 100}, {100, 100}, {-100, -100}, {100, -100}};
  return in;
}

TEST(PlateThickness, ChecksByHand) {
  // Compression: T = (0, -126.65) mm, D = -20000 N. Nearest outline point is
  // the midpoint (0, -40): m = 86.65 (the tension centroid (0, 100) is
  // farther); the lever points along +y (90 degrees) so w = b = 300.
  //   check 1: h = sqrt(6 * 20000 * 86.65 / (355 * 300 / 1.1)) = 10.3633 -> 11
  //   check 2: I = 0.08665² * (20000 / 1.35) * 0.0318 = 3.537207,
  //            h = 10 * (12 * 3.537207 / 30)^0.333333 = 11.2264 -> 12
  // Anchor (-100, 100), F = 15000 N: nearest is the corner (-21, 40),
  // m = 99.201814; fan of +-30 degrees stays in the plate: w = 2 m tan 30 = 114.548389.
  //   check 1: h = sqrt(6 * 15000 * m / (355 * w / 1.1)) = 15.5406 -> 16
  //   check 2: I = 15000 / 1.35 * 0.0318 * (m / 1000)² = 3.477153, h = 15.3865
  // Group of the two top anchors, centroid (0, 100) outside the profile:
  // closest pair corner (-21, 40) / anchor (-100, 100), m = 99.201814, lever
  // at 142.7836 degrees; the fan meets the line through the anchor inside the
  // plate at n = 32 (61.988174 mm) and n = 39 (80.332045 mm): w = 142.320219.
  // With N = 30000 N: f = N / 1.35 = 22222.22
  //   check 1: h = sqrt(f * 6 * m / (355 * w / 1.1)) = 16.9699 -> 17
  //   check 2: I = f * 0.0318 * (m / 1000)² = 6.954307, h = 18.0325 -> 19
  // Shear: 5000 * 1.1 / (355 * 12) = 1.29 -> 2 (below).
  struct Case {
    const char* name;
    bool compression, anchors, group;
    int32_t max_h;
    uint8_t massgebend;
  };
  const Case cases[] = {
      {"nothing", false, false, false, 4, 0},
      {"compression only", true, false, false, 12, 2},
      {"anchors only", false, true, false, 16, 1},
      {"compression and anchors", true, true, false, 16, 1},
      {"all, the group governs", true, true, true, 19, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ThicknessInput in = ThicknessPlate();
    ThicknessCombination comb;
    comb.Kraft = c.anchors ? std::vector<double>{15000, 15000, 0, 0} : std::vector<double>(4, 0);
    if (c.compression) {
      comb.Druckschwerpunkt = {0, -12.665, 0};
      comb.DRes = -20000;
    }
    comb.N = c.group ? 30000 : 0;
    int32_t max_h = 4;
    uint8_t massgebend = 0;
    if (c.group && !c.anchors) comb.Kraft = {15000, 15000, 0, 0};
    BerechneAnkerplattendicke(in, comb, 5000, max_h, massgebend);
    EXPECT_EQ(max_h, c.max_h);
    EXPECT_EQ(massgebend, c.massgebend);
  }
}

TEST(PlateThickness, ShearBearingAndFallBacks) {
  // Shear 200000 N: h = 200000 * 1.1 / (355 * 12) = 51.64 -> 52, check 3.
  ThicknessInput in = ThicknessPlate();
  ThicknessCombination comb;
  comb.Kraft.assign(4, 0);
  int32_t max_h = 4;
  uint8_t massgebend = 0;
  BerechneAnkerplattendicke(in, comb, 200000, max_h, massgebend);
  EXPECT_EQ(max_h, 52);
  EXPECT_EQ(massgebend, 3);

  // An anchor on the profile outline has no lever width: both checks fall
  // back to 4 mm and raise nothing.
  in.Anker = {{21, 40}};
  comb.Kraft = {50000};
  max_h = 4;
  massgebend = 0;
  BerechneAnkerplattendicke(in, comb, 0, max_h, massgebend);
  EXPECT_EQ(max_h, 4);
  EXPECT_EQ(massgebend, 0);
}

TEST(PlateThickness, CompressiveGroupForceIsAnError) {
  // A tensioned anchor group outside the profile under an overall compressive
  // normal force: the group check takes the square root of a negative value.
  const ThicknessInput in = ThicknessPlate();
  ThicknessCombination comb;
  comb.Kraft = {15000, 15000, 0, 0};
  comb.N = -10000;
  int32_t max_h = 4;
  uint8_t massgebend = 0;
  EXPECT_THROW(BerechneAnkerplattendicke(in, comb, 0, max_h, massgebend), EPlateCalcError);
}

TEST(PlateCalc, TorsionAboutAnOffsetCentroid) {
  // Anchors (0, 0), (300, 0), (0, 150): C = (300 / 3, 150 / 3) = (100, 50).
  // IP = (100² + 50²) + (200² + 50²) + (100² + 100²) = 12500 + 42500 + 20000 = 75000 mm².
  // Qy = 6000 N, Qz = 1500 N at the load point (40, 20), Mx = 1.5e6 Nmm:
  // T = 1.5e6 + 6000 * (50 - 20) + 1500 * (40 - 100) = 1.5e6 + 180000 - 90000 = 1.59e6 Nmm,
  // T / IP = 21.2 N/mm. Torsion_y = -(y - 50) * 21.2, Torsion_z = (x - 100) * 21.2.
  // Direct shares 6000 / 3 = 2000 and 1500 / 3 = 500.
  PlateRunInput in = PlateWith(3, 400, 300, {{0, 0}, {300, 0}, {0, 150}});
  in.ey = 40;
  in.ez = 20;
  EXPECT_EQ(Duebelschwerpunkt(in.Anker), (geo::TPoint2D{100, 50}));
  EXPECT_DOUBLE_EQ(PolaresMoment(in.Anker), 75000);
  CombinationResult r;
  BerechneDuebelkraefte(in, {.Qy = 6000, .Qz = 1500, .Mx = 1.5e6}, AllTakeShear(3), r);
  ASSERT_EQ(r.anker.size(), 3u);
  const double ty[] = {1060, 1060, -2120};
  const double tz[] = {-2120, 4240, -2120};
  // Resultants: hypot(3060, -1620), hypot(3060, 4740), hypot(-120, -1620).
  const double q[] = {3462.369131, 5641.914569, 1624.438364};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const AnchorForces& a = r.anker[k];
    ExpectShear(a, 2000, 500, ty[k], tz[k]);
    EXPECT_NEAR(a.QuerKraft, q[k], 1e-6);
    EXPECT_EQ(a.Moment, 0);
  }
}

TEST(PlateCalc, ZeroShearAndAnchorsWithoutAShare) {
  // Qy = 0 gives no share at all; Qz = 4000 N is shared by the anchors 1 and
  // 3 only (4000 / 2 = 2000 each, 0 for the others). On the symmetric
  // pattern with the load at the centroid there is no torsion.
  PlateRunInput in = FourAnchors();
  ShearSharing s = AllTakeShear(4);
  s.valid_z = {true, false, true, false};
  s.count_z = 2;
  CombinationLoads loads;
  loads.Qz = 4000;
  CombinationResult r;
  BerechneDuebelkraefte(in, loads, s, r);
  const double qz[] = {2000, 0, 2000, 0};
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(r.anker[k].QuerKraft_y, 0);
    EXPECT_EQ(r.anker[k].QuerKraft_z, qz[k]);
    EXPECT_EQ(r.anker[k].QuerKraft, qz[k]);
  }
}

TEST(PlateCalc, ContourOfEveryGeometryCode) {
  // Each plate form has the codes lo .. hi of its family and the two codes of
  // its 100 series; every other code has no contour. 300 x 200 mm plate:
  // B = 30 cm, D = 20 cm. First points: rectangle (left, top) = (-15, 10);
  // ellipse from the top (0, 10); rhombus (15, 0); octagon
  // (15, 15 tan 22.5) = (15, 6.213203); hexagon turned by 30 degrees
  // (15, 30 / sqrt(3) / 2) = (15, 8.660254); hexagon (15, 0).
  PlateRunInput in = FourAnchors();
  in.b = 300;
  in.d = 200;
  struct Form {
    std::vector<int32_t> codes;
    size_t points;
    double x, y;
  };
  const Form forms[] = {
      {{1, 19, 110, 111}, 4, -15, 10},
      {{30, 39, 130, 131}, 33, 0, 10},
      {{40, 49, 140, 141}, 5, 15, 0},
      {{50, 59, 150, 151}, 9, 15, 15 * std::tan(22.5 * geo::Pi / 180)},
      {{60, 69, 160, 161}, 7, 15, 15 / std::sqrt(3.0)},
      {{70, 79, 170, 171}, 7, 15, 0},
  };
  for (const Form& f : forms) {
    for (int32_t code : f.codes) {
      SCOPED_TRACE(code);
      in.Typ = code;
      double ey = 0, ez = 0;
      const geo::TPointList pts = AnkerplattenKontur(in, ey, ez);
      ASSERT_EQ(pts.size(), f.points);
      EXPECT_NEAR(pts[0].x, f.x, 1e-9);
      EXPECT_NEAR(pts[0].y, f.y, 1e-9);
    }
  }
  for (int32_t code : {0, 20, 29, 80, 99, 109, 112, 129, 132, 139, 142, 149, 152, 159, 162, 169, 172}) {
    SCOPED_TRACE(code);
    in.Typ = code;
    double ey = 0, ez = 0;
    EXPECT_THROW(AnkerplattenKontur(in, ey, ez), EPlateCalcError);
  }
}

TEST(PlateCalc, RectangleClippedOnEverySide) {
  // Anchors from x = -100 to 100 and y = -50 to 50, load point (40, 7).
  struct Case {
    const char* name;
    double b, d;
    int32_t c1, c2, c3, c4;
    double left, right, bottom, top;
  };
  const Case cases[] = {
      // left = max((-100 - 20) / 10, -15) = -12, right = min((100 + 30) / 10, 15) = 13,
      // bottom = max((-50 - 10) / 10, -10) = -6, top = min((50 + 40) / 10, 10) = 9.
      {"every edge clips", 300, 200, 20, 30, 10, 40, -12, 13, -6, 9},
      // left = max(-62, -15), right = min(60, 15), bottom = max(-55, -10), top = min(55, 10).
      {"the plate ends first", 300, 200, 500, 500, 500, 500, -15, 15, -10, 10},
      // No edges: a 30 m plate keeps its own sides at +-1500 cm (an edge 10 m
      // from the anchors would clip them at 1010 cm).
      {"no edge however wide the plate", 30000, 30000, 10000, 10000, 10000, 10000, -1500, 1500, -1500, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlateRunInput in = FourAnchors();
    in.Anker = {{-100, 50}, {100, 50}, {-100, -50}, {100, -50}};
    in.b = c.b;
    in.d = c.d;
    in.c1 = c.c1;
    in.c2 = c.c2;
    in.c3 = c.c3;
    in.c4 = c.c4;
    double ey = 40, ez = 7;
    const geo::TPointList pts = AnkerplattenKontur(in, ey, ez);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[0], (geo::TPoint3D{c.left, c.top, 0}));
    EXPECT_EQ(pts[1], (geo::TPoint3D{c.left, c.bottom, 0}));
    EXPECT_EQ(pts[2], (geo::TPoint3D{c.right, c.bottom, 0}));
    EXPECT_EQ(pts[3], (geo::TPoint3D{c.right, c.top, 0}));
    // The load point moves to the centre of the clipped rectangle:
    // ey - 5 (left + right), ez - 5 (bottom + top); first case 40 - 5 = 35, 7 - 15 = -8.
    EXPECT_EQ(ey, 40 - 5 * (c.left + c.right));
    EXPECT_EQ(ez, 7 - 5 * (c.bottom + c.top));
  }
}

TEST(PlateCalc, SmallNormalForcesAtTheCentroid) {
  PlateRunInput in = FourAnchors();
  CombinationLoads loads;
  CombinationResult r;
  // 1 N of tension is shared: 0.25 N each.
  loads.N = 1;
  BerechneDuebelkraefte(in, loads, AllTakeShear(4), r);
  for (const AnchorForces& a : r.anker) EXPECT_EQ(a.Kraft, 0.25);
  // A normal force of -0 is no tension: 0, never printed as -0.
  loads.N = -0.0;
  BerechneDuebelkraefte(in, loads, AllTakeShear(4), r);
  for (const AnchorForces& a : r.anker) {
    EXPECT_EQ(a.Kraft, 0);
    EXPECT_FALSE(std::signbit(a.Kraft));
  }
}

TEST(PlateCalc, MomentsUpTo1e12AreNoMoments) {
  // Two anchors at x = -50 and 51 mm; their centroid (0.5, 0) rounds to the
  // load point (0, 0), so N = 30000 N is shared: 15000 N each, as long as
  // |My| and |Mz| stay within 1e-12 Nmm.
  const PlateRunInput in = PlateWith(2, 300, 200, {{-50, 0}, {51, 0}});
  // Above 1e-12 the plate model takes the combination, with N at the load
  // point (0, 0). The two anchors alone carry: a = pi / 4 * 1.2² * 7 =
  // 7.916813 cm², SII.x = 0.05 cm, IzII = a (5² + 5.1²) + 2 * 7 * 1.2⁴ / 64
  // - 2 a * 0.05² = 404.250672 cm⁴, N's lever about SII -0.05 cm, so
  // F1 = N / 2 + N (0 - SII.x) (-5 - 0.05) a / IzII = 15000 + 148.348207 N.
  const double model = 15148.348207;
  struct Case {
    double my, mz;
    double f1;
  };
  const Case cases[] = {
      {1e-12, 0, 15000}, {0, 1e-12, 15000}, {-1e-12, -1e-12, 15000}, {1.05e-12, 0, model}, {0, 1.05e-12, model},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.my << " " << c.mz);
    CombinationLoads loads;
    loads.N = 30000;
    loads.My = c.my;
    loads.Mz = c.mz;
    CombinationResult r;
    BerechneDuebelkraefte(in, loads, AllTakeShear(2), r);
    EXPECT_NEAR(r.anker[0].Kraft, c.f1, 1e-5);
    EXPECT_NEAR(r.anker[1].Kraft, 30000 - c.f1, 1e-5);
    // No compression: the resultant is 0, not -0.
    EXPECT_EQ(r.DRes, 0);
    EXPECT_FALSE(std::signbit(r.DRes));
  }
}

TEST(PlateCalc, TensionCentroidBounds) {
  const std::vector<geo::TPoint2D> anker{{-100, 100}, {200, 100}, {0, -100}};
  // A sum of forces within 1e-8 N of 0 has no centroid; just beyond it has one.
  EXPECT_EQ(SchwerpunktZugkraft(anker, {1e-8, 0, 0}), (geo::TPoint2D{}));
  EXPECT_EQ(SchwerpunktZugkraft(anker, {-1e-8, 0, 0}), (geo::TPoint2D{}));
  const geo::TPoint2D z = SchwerpunktZugkraft(anker, {1.05e-8, 0, 0});
  EXPECT_DOUBLE_EQ(z.x, -100);
  EXPECT_DOUBLE_EQ(z.y, 100);
  // Every anchor with a force above 0 counts, however small:
  // ((-100 + 200) / 2, (100 + 100) / 2) = (50, 100).
  EXPECT_EQ(SchwerpunktZugduebel(anker, {0.5, 2000, 0}), (geo::TPoint2D{50, 100}));
  EXPECT_EQ(SchwerpunktZugduebel(anker, {0, 2000, 1e-3}), (geo::TPoint2D{100, 0}));
}

TEST(PlateCalc, PassesEndingOnTheirWidenedToleranceGoOnToTheEquilibrium) {
  // Two anchors at (-26, 18) and (61, -40), N at the plate centre (their
  // centroid (17.5, -11) rounds to (18, -11)). The neutral axis wanders for
  // many passes and the model ends on its widened tolerance with the forces
  // still moving (by 9.76 N for N = 2400 N). That state, 1641.70 and 798.36 N
  // with a compression of 40.06 N on a strip at the right edge, balances N
  // with its forces, but the stress it comes from leaves 6.46 N of N
  // unbalanced. The iteration goes on to the equilibrium: 1641.246 and
  // 799.581 N, compression 40.826 N (the tests' own solver). The axis does
  // not depend on the size of N, so every force grows in proportion to N:
  // N = 2560 N (where the last change of the passes, 10.41 N, used to refuse
  // the combination) gives the same times 2560 / 2400.
  PlateRunInput in = PlateWith(2, 300, 300, {{-26, 18}, {61, -40}});
  in.SchwerpunktGerundet = {18, -11};
  for (double n : {2400.0, 2560.0}) {
    SCOPED_TRACE(n);
    CombinationLoads loads;
    loads.N = n;
    CombinationResult r;
    BerechneDuebelkraefte(in, loads, AllTakeShear(2), r);
    const double f = n / 2400;
    EXPECT_NEAR(r.anker[0].Kraft, 1641.246 * f, 1e-3);
    EXPECT_NEAR(r.anker[1].Kraft, 799.581 * f, 1e-3);
    EXPECT_NEAR(r.DRes, -40.826 * f, 1e-3);
    EXPECT_NEAR(r.anker[0].Kraft + r.anker[1].Kraft + r.DRes, n, 1e-6);
  }
}

TEST(PlateCalc, FanOnALineThatEntersThePlateLate) {
  // The group check of a plate 300 x 300 with the profile 42 x 80 on the
  // centre. The anchor (-140, -140) carries 1000 N, so the group's centroid
  // lies outside the profile; the closest pair of an outline point and an
  // anchor is the corner (21, 40) and the anchor (169, 85), which lies beyond
  // the plate edge x = 150 (the library takes it as given):
  //   m = hypot(148, 45) = 154.690013 mm, lever at atan(45 / 148) = 16.912 degrees.
  // The line through that anchor normal to the lever never enters the plate
  // on one side; on the other it lies in the plate from 65.3136 mm (x = 150)
  // to 67.9382 mm (y = 150) from the anchor. The fan line at 24 degrees meets
  // it at m tan 24 = 68.872 (outside), the one at 23 degrees at
  // m tan 23 = 65.662015, inside the plate at (149.899, 147.822); on the other
  // side only the 1 degree line is left: m tan 1 = 2.700124.
  //   w = 65.662015 + 2.700124 = 68.362139 mm.
  // N = 20000 N: f = 20000 / 1.35 = 14814.81 N
  //   check 1: h = sqrt(6 f m / (355 w / 1.1)) = 24.9649 -> 25
  //   check 2: I = f * 0.0318 * (m / 1000)² = 11.273218, h = 10 (12 I / (w / 10))^0.333333 = 27.0481 -> 28
  // (the anchor (-140, -140) itself needs 8 mm).
  ThicknessInput in = ThicknessPlate();
  in.Anker = {{-140, -140}, {169, 85}};
  ThicknessCombination comb;
  comb.Kraft = {1000, 0};
  comb.N = 20000;
  int32_t max_h = 4;
  uint8_t massgebend = 0;
  BerechneAnkerplattendicke(in, comb, 0, max_h, massgebend);
  EXPECT_EQ(max_h, 28);
  EXPECT_EQ(massgebend, 2);
}

}  // namespace
}  // namespace plate_calc_test
}  // namespace velta::calc
