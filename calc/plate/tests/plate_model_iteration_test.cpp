// The iteration of the two-axis plate model pass by pass: where it starts,
// how the axis moves from pass to pass, when it stops and what it reports,
// against the same steps worked out from the model's equations (cm, kN, kNm).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/plate/ap2achsig.h"
#include "calc/plate/tests/square_plate.h"

namespace velta::calc {
namespace plate_model_iteration_test {
namespace {

using namespace square_plate;

const double kSqrt2 = std::sqrt(2.0);

// The anchors of SquarePlateFourAnchors: 0 (-10, 10), 1 (10, 10), 2 (-10, -10), 3 (10, -10).
const double kAnchorX[4] = {-10, 10, -10, 10};
const double kAnchorY[4] = {10, 10, -10, -10};

// A square plate under a normal force N and bending, with the compression
// side in the direction (nx, ny): along an axis of symmetry (uniaxial) or
// along a diagonal. By symmetry every pass keeps the axis normal to that
// direction, so a pass is a step of one coordinate v (distance from the
// centre towards the compression side):
//   the zone beyond v = t;
//   Uniaxial: zone 30 x h, h = 15 - t, area 30 h, centroid (15 + t) / 2,
//             own second moment 30 h³ / 12.
//   Diagonal: right triangle at the corner v0 = 15 sqrt 2, h = v0 - t,
//             area h², centroid v0 - 2h/3, own second moment h⁴ / 18.
//   AII = Az + 4a, s = (Az c + a sum v_i) / AII,
//   I = Ic + Az (c - s)² + a sum (v_i - s)² + 4 own,
//   the moment about the axis through s: M' = M + 0.01 N s (M the applied one);
//   stress (tension positive) N / AII - 100 M' (v - s) / I, so
//   F_i = max(0, a (N / AII - 100 M' (v_i - s) / I)), and the next axis is
//   its zero line t' = s + 0.01 N I / (AII M') (with N = 0 the centroid s).
// The iteration starts 1 cm (uniaxial) or (1, 1) cm (diagonal) from the
// centroid of the anchors alone (the origin) towards the compression side,
// i.e. at t0 = 1 or sqrt 2, with the forces before the call (0) as the
// previous ones, and stops at the first pass (with N != 0 not before the
// third) whose largest force change is below 0.001 kN. Four checks of the
// direction then move the axis on.
struct Step {
  double t = 0;  // axis of this pass
  double s = 0, area = 0, inertia = 0;
  double next = 0;  // axis of the next pass
  double f[4] = {};
};

struct HandIteration {
  std::vector<Step> steps;  // passes 1, 2, ...
  double delta = 0;         // largest force change in the last pass
  Step settled;             // the axis after the four checks of its direction
};

Step ZoneStep(double t, bool diagonal, double nx, double ny, double m, double n) {
  Step st;
  st.t = t;
  double az, c, ic;
  if (diagonal) {
    const double h = 15 * kSqrt2 - t;
    az = h * h;
    c = 15 * kSqrt2 - 2 * h / 3;
    ic = h * h * h * h / 18;
  } else {
    const double h = 15 - t;
    az = 30 * h;
    c = (15 + t) / 2;
    ic = 30 * h * h * h / 12;
  }
  double v[4], sv = 0;
  for (int i = 0; i < 4; ++i) {
    v[i] = kAnchorX[i] * nx + kAnchorY[i] * ny;
    sv += v[i];
  }
  st.area = az;
  const double a2 = az + 4 * kA;
  st.s = (az * c + kA * sv) / a2;
  st.inertia = ic + az * (c - st.s) * (c - st.s) + 4 * kOwn;
  for (int i = 0; i < 4; ++i) st.inertia += kA * (v[i] - st.s) * (v[i] - st.s);
  const double m2 = m + 0.01 * n * st.s;
  st.next = st.s + 0.01 * n * st.inertia / (a2 * m2);
  for (int i = 0; i < 4; ++i) st.f[i] = std::max(0.0, kA * (n / a2 - 100 * m2 * (v[i] - st.s) / st.inertia));
  return st;
}

HandIteration IterateByHand(double t0, bool diagonal, double nx, double ny, double m, double n = 0) {
  HandIteration r;
  double prev[4] = {0, 0, 0, 0};
  double t = ZoneStep(t0, diagonal, nx, ny, m, n).next;  // the first pass takes the start zone's zero line
  for (int pass = 1; pass <= 50; ++pass) {
    const Step st = ZoneStep(t, diagonal, nx, ny, m, n);
    r.delta = 0;
    for (int i = 0; i < 4; ++i) r.delta = std::max(r.delta, std::fabs(st.f[i] - prev[i]));
    r.steps.push_back(st);
    if ((n == 0 || pass > 2) && r.delta < 0.001) break;
    std::copy(st.f, st.f + 4, prev);
    t = st.next;
  }
  // After the last pass the direction is checked four times, each time with
  // the axis moved to the zero line of the zone before (the forces stay).
  r.settled = r.steps.back();
  for (int k = 0; k < 4; ++k) r.settled = ZoneStep(r.settled.next, diagonal, nx, ny, m, n);
  return r;
}

struct BendingCase {
  const char* name;
  double my, mz;
  double winkel;  // the axis direction: the compression side lies to its left
  double nx, ny;  // unit normal towards the compression side
};

TEST(TAPIteration, BendingFollowsTheHandIterationFromTheStartAxis) {
  const double r = 1 / kSqrt2;
  const BendingCase cases[] = {
      {"My > 0: compression at the bottom", 20, 0, 180, 0, -1},
      {"My < 0: compression at the top", -20, 0, 0, 0, 1},
      {"Mz > 0: compression on the right", 0, 20, 270, 1, 0},
      {"Mz < 0: compression on the left", 0, -20, 90, -1, 0},
      {"My > 0, Mz > 0: compression at (15, -15)", 10, 10, 225, r, -r},
      {"My > 0, Mz < 0: compression at (-15, -15)", 10, -10, 135, -r, -r},
      {"My < 0, Mz > 0: compression at (15, 15)", -10, 10, 315, r, r},
      {"My < 0, Mz < 0: compression at (-15, 15)", -10, -10, 45, -r, r},
      {"moments below 1 kNm: My = Mz = 0.5", 0.5, 0.5, 225, r, -r},
  };
  // The first steps of the uniaxial case by hand: t0 = 1, zone 30 x 14,
  // Az = 420, c = 8, s(1) = 420 * 8 / (420 + 4a) = 7.439105 (pass 1 axis);
  // the passes then put the axis at 9.845082, 10.311127, 10.330031 cm; the
  // fourth pass changes the forces by 6.57e-5 kN and ends the iteration,
  // 3e-5 cm short of the fixed point 10.330063.
  {
    const HandIteration u = IterateByHand(1, false, 0, -1, 20);
    ASSERT_EQ(u.steps.size(), 4u);
    EXPECT_NEAR(u.steps[0].t, 7.439105, 1e-6);
    EXPECT_NEAR(u.steps[1].t, 9.845082, 1e-6);
    EXPECT_NEAR(u.steps[2].t, 10.311127, 1e-6);
    EXPECT_NEAR(u.steps[3].t, 10.330031, 1e-6);
    EXPECT_NEAR(u.delta, 6.5703e-5, 1e-8);
    EXPECT_NEAR(u.steps[3].f[0], 42.549433, 1e-6);
  }
  // With a tension of 5 kN and My = -20 kNm the passes end at the fixed point
  // yn = 10.438427 cm (0.941294 and 43.880898 kN, worked out beside the
  // plate model's other tests) to within 1e-5 kN.
  {
    const HandIteration u = IterateByHand(1, false, 0, 1, 20, 5);
    EXPECT_NEAR(u.steps.back().f[0], 0.941294, 1e-5);
    EXPECT_NEAR(u.steps.back().f[2], 43.880898, 1e-5);
  }
  for (double n : {0.0, 5.0}) {
    for (const BendingCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", N = " << n);
      const bool diagonal = c.my != 0 && c.mz != 0;
      const double m = diagonal ? std::fabs(c.my) * kSqrt2 : std::fabs(c.my + c.mz);
      const HandIteration hand = IterateByHand(diagonal ? kSqrt2 : 1, diagonal, c.nx, c.ny, m, n);
      ASSERT_GE(hand.steps.size(), 3u);
      const Step& last = hand.steps.back();

      TAP ap;
      SquarePlateFourAnchors(ap);
      ap.SetN(n);
      ap.SetMy(c.my);
      ap.SetMz(c.mz);
      ASSERT_EQ(ap.iterate(TZustand::Zustand2), 0);
      EXPECT_NEAR(ap.Winkel(), c.winkel, 1e-9);
      EXPECT_NEAR(ap.LetzteAenderung(), hand.delta, 1e-10);
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(ap.Duebelreclist[i].Kraft, last.f[i], 1e-9) << i;
      // The axis after the checks and its compression zone.
      EXPECT_NEAR(ap.P2d().x * c.nx + ap.P2d().y * c.ny, hand.settled.t, 1e-9);
      EXPECT_NEAR(ap.InFlaeche(), hand.settled.area, 1e-7);
      const double fsum = last.f[0] + last.f[1] + last.f[2] + last.f[3];
      EXPECT_NEAR(ap.GetresD(), fsum - n, 1e-9);
    }
  }
}

// A normal force too small to matter (1e-12 .. 1e-9 kN) must leave the forces
// of bending alone. Its intercept offsets y0, z0 (about 1e-14 cm) put the axis
// through the centroid of the cracked section; the start point of a pass once
// took the midpoint of two stand-ins for the intercepts, which do not lie on
// the axis, and gave 30.54 kN instead of 32.01 kN for the corner anchor.
TEST(TAPIteration, NegligibleNormalForceGivesTheForcesOfBendingAlone) {
  const double r = 1 / kSqrt2;
  const HandIteration hand = IterateByHand(kSqrt2, true, r, -r, 10 * kSqrt2);
  const Step& last = hand.steps.back();
  EXPECT_NEAR(last.f[0], 32.006174, 1e-6);
  for (double n : {1.05e-12, 1e-11, -1e-11, 1e-10, 1e-9}) {
    SCOPED_TRACE(n);
    TAP ap;
    SquarePlateFourAnchors(ap);
    ap.SetN(n);
    ap.SetMy(10);
    ap.SetMz(10);
    ASSERT_EQ(ap.iterate(TZustand::Zustand2), 0);
    EXPECT_NEAR(ap.Winkel(), 225, 1e-9);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ap.Duebelreclist[i].Kraft, last.f[i], 1e-6) << i;
    EXPECT_NEAR(ap.P2d().x, -ap.P2d().y, 1e-9);
  }
}

// A second moment far below the first must leave the axis where the first
// puts it. N = 5 kN, My = -20 kNm: the axis settles at yn = 10.438427 cm
// (worked out beside the plate model's other tests); the zone 30 x (15 - yn)
// has the area 136.847191 cm² and its centroid at y = (15 + yn) / 2 = 12.719213.
// With Mz = 1e-9 .. 1e-5 kNm the offset of the axis along x is 1e8 .. 1e4
// times that along y; the axis point was the midpoint of the two crossings
// with the global axes, far out, while the direction, within 1e-8 of the
// x axis, was taken as that axis: the axis ended at y = 3.54 or 4.46 cm.
// The direction of such an axis flips between just below 360 and 0 degrees
// from pass to pass: the same direction, so the passes settle.
TEST(TAPIteration, TinySecondMomentLeavesTheAxisInPlace) {
  const double yn = 10.438427;
  for (double mz : {0.0, 1e-9, -1e-9, 1e-7, 1e-6, -1e-6, 1e-5}) {
    SCOPED_TRACE(mz);
    TAP ap;
    SquarePlateFourAnchors(ap);
    ap.SetN(5);
    ap.SetMy(-20);
    ap.SetMz(mz);
    ASSERT_EQ(ap.iterate(TZustand::Zustand2), 0);
    EXPECT_NEAR(ap.P2d().y, yn, 1e-5);
    EXPECT_NEAR(ap.InFlaeche(), 30 * (15 - yn), 1e-4);
    EXPECT_NEAR(ap.InSchwerpunkt().y, (15 + yn) / 2, 1e-5);
    EXPECT_NEAR(ap.InSchwerpunkt().x, 0, 1e-5);
    EXPECT_NEAR(ap.Duebelreclist[0].Kraft, 0.941294, 1e-5);
    EXPECT_NEAR(ap.Duebelreclist[3].Kraft, 43.880898, 1e-5);
  }
}

// Without anchors no pass can settle a force: the largest change keeps its
// start value of 1 kN, and only the widened tolerance ends the iteration:
// with N = 0 it passes 1 kN after pass 20, so pass 21 is the last; with
// N != 0 it passes 1 kN after pass 25, so pass 26 is the last.
//   A square standing on its corner, (0, -15), (15, 0), (0, 15), (-15, 0),
//   under My = 10 kNm (N = 0 or a tension of 20 kN, which no zone can
//   balance): the zone below the axis y = ya is the triangle at the bottom
//   corner, h = ya + 15, area h², centroid Sy = ya - h/3, IyII = h⁴/18,
//   MyII = My - 0.01 N Sy; the next axis is the zero line
//   ya' = Sy - 0.01 N IyII / (AII MyII) (with N = 0 the centroid: h' = 2h/3).
//   The start axis lies 1 cm below the centroid of the plate, ya = -1; the
//   passes and the four checks of the direction after them move it 25 (N = 0)
//   or 30 times. With N = 0: h = 14 (2/3)^25 = 5.54430e-4 cm, area 3.07392e-7 cm².
TEST(TAPIteration, WithoutAnchorsTheWidenedToleranceEndsThePasses) {
  EXPECT_NEAR(std::pow(14 * std::pow(2.0 / 3.0, 25), 2), 3.07392e-7, 1e-12);
  const double my = 10;
  // N = 1.05e-12 kN (just above the 1e-12 kN below which N counts as 0)
  // takes the passes of a normal force.
  for (double n : {0.0, 20.0, 1.05e-12}) {
    SCOPED_TRACE(n);
    double ya = -1;
    for (int k = 0; k < (n == 0 ? 25 : 30); ++k) {
      const double h = ya + 15, area = h * h, sy = ya - h / 3, iy = h * h * h * h / 18;
      ya = sy - 0.01 * n * iy / (area * (my - 0.01 * n * sy));
    }
    const double h = ya + 15;
    TAP ap;
    AddContour(ap, {{0, -15}, {15, 0}, {0, 15}, {-15, 0}});
    ap.SetN(n);
    ap.SetMy(my);
    EXPECT_EQ(ap.iterate(TZustand::Zustand2), 0);
    EXPECT_EQ(ap.LetzteAenderung(), 1.0);
    EXPECT_EQ(ap.Winkel(), 180);
    // One move more or less would give 0.44 or 2.25 times this area.
    EXPECT_NEAR(ap.InFlaeche(), h * h, 1e-3 * h * h);
    EXPECT_NEAR(ap.P2d().y, ya, 1e-8);
  }
}

// The compression zone keeps the contour points that lie less than 0.1 cm on
// the tension side of the axis, and the tension zone those less than 0.1 cm
// on the compression side. Triangle (0, -10), (10, yv), (0, 10) split at the
// axis y = 0 (direction 0, compression at y > 0):
//   yv < 0: the edge to (0, 10) crosses at x1 = 100 / (10 - yv); the zone is
//           the triangle (0, 0), (x1, 0), (0, 10) of area 500 / (10 - yv), and
//           with the corner as well it gains x1 * |yv| / 2;
//   yv > 0: the edge from (0, -10) crosses at x1 = 100 / (10 + yv); the zone
//           has the area 100 - 500 / (10 + yv).
TEST(TAPIteration, PointsNearTheAxisBelongToBothZonesWithinATenthOfACentimetre) {
  struct Case {
    double yv;
    bool in_zone, in_tension_zone;
  };
  const Case cases[] = {
      {-0.105, false, true}, {-0.1, false, true}, {-0.05, true, true},
      {0.05, true, true},    {0.1, true, false},  {0.105, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yv);
    TAP ap;
    AddContour(ap, {{0, -10}, {10, c.yv}, {0, 10}});
    ap.SetWinkel(0);
    ap.SetP2d({0, 0, 0});
    ap.CalcPoints();
    double area;
    if (c.yv < 0) {
      const double x1 = 100 / (10 - c.yv);
      area = 500 / (10 - c.yv) + (c.in_zone ? x1 * -c.yv / 2 : 0);
    } else {
      area = 100 - 500 / (10 + c.yv);
    }
    EXPECT_NEAR(ap.InFlaeche(), area, 1e-9);
    auto holds = [&](const std::vector<geo::TPoint3D>& pts) {
      return std::any_of(pts.begin(), pts.end(), [&](const geo::TPoint3D& p) { return p.x == 10 && p.y == c.yv; });
    };
    std::vector<geo::TPoint3D> zone;
    for (int32_t i = 0; i < ap.InPointsCount(); ++i) zone.push_back(ap.InPoints(i));
    EXPECT_EQ(holds(zone), c.in_zone);
    EXPECT_EQ(holds(ap.OutPointList()), c.in_tension_zone);
  }
}

// Crossings next to a contour point just on the compression side of the axis
// are still found. Contour (0, 10), (0, e), (15, -0.2), (30, e), (30, 10) with
// e = 5e-7 cm, axis y = 0: the edges to and from (15, -0.2) cross at
// xc = 15 e / (0.2 + e) from either end; the zone is the rectangle 30 x 10
// less the two slivers e * xc / 2 (each 1.9e-11 cm²). A lost crossing would
// cut a sliver of e * 15 / 2 = 3.75e-6 cm² instead.
TEST(TAPIteration, CrossingNextToAContourPointOnTheAxisIsKept) {
  const double e = 5e-7;
  TAP ap;
  AddContour(ap, {{0, 10}, {0, e}, {15, -0.2}, {30, e}, {30, 10}});
  ap.SetWinkel(0);
  ap.SetP2d({0, 0, 0});
  ap.CalcPoints();
  const double xc = 15 * e / (0.2 + e);
  EXPECT_NEAR(ap.InFlaeche(), 300 - e * xc, 1e-10);
  // The six contour points but (15, -0.2), the two crossings, and the first again.
  EXPECT_EQ(ap.InPointsCount(), 8);
}

// A contour given without repeating its first point is closed by the split:
// the open triangle (-10, -10), (10, -10), (0, 10) is cut by y = 0 at (5, 0)
// and, on the closing edge, at (-5, 0); the zone is the triangle of area 50
// with its centroid at y = 10/3.
TEST(TAPIteration, OpenContourIsSplitOnItsClosingEdgeToo) {
  TAP ap;
  ap.AddPoint(-10, -10);
  ap.AddPoint(10, -10);
  ap.AddPoint(0, 10);
  ap.SetWinkel(0);
  ap.SetP2d({0, 0, 0});
  ap.CalcPoints();
  EXPECT_NEAR(ap.InFlaeche(), 50, 1e-9);
  EXPECT_NEAR(ap.InSchwerpunkt().x, 0, 1e-9);
  EXPECT_NEAR(ap.InSchwerpunkt().y, 10.0 / 3, 1e-9);
}

// Anchors one centimetre from the centroid in x and in y (the divisors of
// the stress terms are then exactly 1). Uncracked 30 x 30 plate with anchors
// at (+-1, +-1): A = 900 + 4a = 931.667255, S = (0, 0),
// Iy = Iz = 67500 + 4a = 67531.667255 cm⁴, Iyz = 0;
// F = a (N / A + 100 My y / Iy - 100 Mz x / Iz). With N = 40, My = 2, Mz = 3:
//   (-1, 1): a (0.0429338 + 0.0029616 + 0.0044424) = 0.398514 kN, and so on.
// Without any load (N = -0) every anchor reads +0, never -0.
TEST(TAPIteration, ElasticForcesOfAnchorsOneCentimetreFromTheCentroid) {
  auto plate = [](TAP& ap) {
    AddRectangle(ap, 30, 30);
    ap.AddDuebel(-1, 1, kD);
    ap.AddDuebel(1, 1, kD);
    ap.AddDuebel(-1, -1, kD);
    ap.AddDuebel(1, -1, kD);
  };
  const double area = 900 + 4 * kA, inertia = 67500 + 4 * kA;
  TAP ap;
  plate(ap);
  ap.SetN(40);
  ap.SetMy(2);
  ap.SetMz(3);
  EXPECT_EQ(ap.iterate(TZustand::Zustand1), 0);
  const double x[4] = {-1, 1, -1, 1}, y[4] = {1, 1, -1, -1};
  EXPECT_NEAR(kA * (40 / area + 200 / inertia + 300 / inertia), 0.398514, 1e-6);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(ap.Duebelreclist[i].Kraft, kA * (40 / area + 200 * y[i] / inertia - 300 * x[i] / inertia), 1e-12) << i;
  }

  TAP unloaded;
  plate(unloaded);
  unloaded.SetN(-0.0);
  EXPECT_EQ(unloaded.iterate(TZustand::Zustand1), 0);
  for (const TDuebelrec& d : unloaded.Duebelreclist) {
    EXPECT_EQ(d.Kraft, 0);
    EXPECT_FALSE(std::signbit(d.Kraft));
  }
}

// The rule that ends the passes, taken step by step through the model's own
// pass (direction, axis point, split, forces), so that the forces and the
// change of the pass at which the rule ends can be compared with iterate:
//   start axis 1 cm from SII (the anchors alone) towards the compression side
//   given by the signs of MyII and MzII; pass k puts the axis at w0II and at
//   SII (N = 0) or StartPoint, splits and takes the forces; the change is the
//   largest change of an anchor force from the pass before (from the forces
//   before the call in pass 1). The passes end at the first pass whose change
//   is below the tolerance of that pass (with N != 0 not before pass 3), and
//   after pass 50 with -1. The tolerance is 0.001 kN up to pass 10, then
//     N != 0: 0.01 (passes 11-15), 0.1 (16-20), 1 (21-25), 10 (26-30),
//             100 (31-35), 1000 (36-50);
//     N = 0:  0.1 (11-15), 1 (16-20), 10 (21-25), 100 (26-50).
//   Then the direction is checked four times (w0II, StartPoint, split); a
//   turn of more than 2 degrees with a change left over gives -1.
struct RuleEnd {
  int pass = 0;
  int32_t result = 0;
  double delta = 0;
  double turn = 0;  // the largest turn of the direction at the checks
  std::vector<double> forces;
};

double Tolerance(int pass, bool n_zero) {
  static const std::pair<int, double> kWithN[] = {{35, 1000}, {30, 100}, {25, 10}, {20, 1.0}, {15, 0.1}, {10, 0.01}};
  static const std::pair<int, double> kWithoutN[] = {{25, 100}, {20, 10}, {15, 1.0}, {10, 0.1}};
  if (n_zero) {
    for (auto [after, tol] : kWithoutN) {
      if (pass > after) return tol;
    }
  } else {
    for (auto [after, tol] : kWithN) {
      if (pass > after) return tol;
    }
  }
  return 0.001;
}

RuleEnd ByTheRule(TAP m) {
  // A normal force or moment of at most 1e-12 (kN, kNm) counts as none.
  auto sign = [](double v) { return std::fabs(v) <= 1e-12 ? 0 : (v > 0 ? 1 : -1); };
  const bool n_zero = sign(m.N()) == 0;
  const geo::TPoint3D s = m.SII();
  const int sy = sign(m.MyII()), sz = sign(m.MzII());
  // The compression side (dx, dy) and the direction that has it on its left.
  const double dx = sz, dy = -sy;
  m.SetWinkel(std::fmod(std::atan2(-dx, dy) * 180 / kPi + 360, 360));
  m.SetP2d({s.x + dx, s.y + dy, 0});
  m.CalcPoints();
  RuleEnd r;
  for (int pass = 1;; ++pass) {
    std::vector<double> kept;
    for (const TDuebelrec& d : m.Duebelreclist) kept.push_back(d.Kraft);
    m.SetWinkel(m.w0II());
    m.SetP2d(n_zero ? m.SII() : m.StartPoint(TZustand::Zustand2));
    m.CalcPoints();
    m.CalcDuebelkraefte(TZustand::Zustand2);
    r.delta = 0;
    for (size_t k = 0; k < kept.size(); ++k) {
      r.delta = std::max(r.delta, std::fabs(m.Duebelreclist[k].Kraft - kept[k]));
    }
    r.pass = pass;
    if (pass > 50) {
      r.result = -1;
      break;
    }
    if ((n_zero || pass > 2) && r.delta < Tolerance(pass, n_zero)) break;
  }
  for (const TDuebelrec& d : m.Duebelreclist) r.forces.push_back(d.Kraft);
  for (int k = 0; k < 4 && r.result == 0; ++k) {
    const double before = m.Winkel();
    m.SetWinkel(m.w0II());
    m.SetP2d(m.StartPoint(TZustand::Zustand2));
    m.CalcPoints();
    double turn = std::fmod(std::fabs(m.Winkel() - before), 360.0);
    turn = std::min(turn, 360 - turn);
    r.turn = std::max(r.turn, turn);
    if (turn > 2 && r.delta != 0) r.result = -1;
  }
  return r;
}

// Two plates on which the passes never settle: the compression side flips
// at every pass and the largest change tends to a fixed value D. The axis
// does not depend on the size of the loads, only on their ratios, so scaling
// N, My and Mz by f scales every force and change by f: the change then
// falls into the band of each tolerance, and just above each tolerance.
//   A: 11.8868 x 17.2885 cm, one anchor at (-1.008, 1.805), N = -35.6417 kN
//      at the uncracked centroid S = a (-1.008, 1.805) / (205.504942 + a) =
//      (-0.037391, 0.066956) cm (a = 7.916813 cm²), Mz = 3.0528 kNm. Changes of passes 2, 3, 4: 2.40, 10.99, 13.38 kN,
//      9-10: 2.857, 11-12: 2.8219, 13-14: 2.8146, 15-16: 2.8130, from
//      pass 21 on D = 2.81263 kN.
//   B: 11.6771 x 14.8492 cm, anchors at (-1.116, -4.218), (3.180, -6.554),
//      (-0.453, 6.708), N = 0, My = -0.7019, Mz = -3.1781 kNm. Changes of
//      passes 1 .. 10 from 27.5 down to 9.661, pass 11: 9.6576, 12: 9.6574,
//      from pass 16 on D = 9.65667 kN.
// The direction turns by about 180 degrees at every check, so every run ends
// with -1.
TEST(TAPIteration, TheWidenedToleranceEndsUnsettledPassesInItsBands) {
  struct Case {
    char plate;
    double f;
    int end_pass;  // by the rule above, from the changes f * (...)
  };
  const Case cases[] = {
      {'A', 5e-5, 3},     // 11.0 f = 5.5e-4 < 0.001 at pass 3 (pass 2 does not count)
      {'A', 0.002, 11},   // passes 3-10 above 0.0057 >= 0.001; pass 11: 0.00564 < 0.01
      {'A', 0.0037, 16},  // passes 11-15: 0.01041 .. 0.01044, just above 0.01
      {'A', 0.037, 21},   // passes 16-20: 0.10407, just above 0.1
      {'A', 0.37, 26},    // passes 21-25: 1.0407, just above 1
      {'A', 3.7, 31},     // passes 26-30: 10.407, just above 10
      {'A', 35.7, 36},    // passes 31-35: 100.41, just above 100
      {'A', 355.7, 51},   // passes 36-50: 1000.45, just above 1000
      {'B', 0.005, 11},   // passes 1-10 above 0.048 >= 0.001; pass 11: 0.0483 < 0.1
      {'B', 0.0107, 16},  // passes 11-15: 0.10333 .. 0.10334, just above 0.1
      {'B', 0.05, 16},    // passes 11-15: 0.483 >= 0.1; pass 16: 0.483 < 1
      {'B', 1.07, 26},    // passes 21-25: 10.333, just above 10
      {'B', 10.4, 51},    // passes 26-50: 100.43, just above 100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.plate << " x " << c.f);
    TAP ap;
    const double b = c.plate == 'A' ? 11.8868 : 11.6771, d = c.plate == 'A' ? 17.2885 : 14.8492;
    AddRectangle(ap, b, d);
    if (c.plate == 'A') {
      ap.AddDuebel(-1.008, 1.805, kD);
      ap.SetAusmitte({0, -0.373914, 0.669559});
      ap.SetN(-35.6417 * c.f);
      ap.SetMz(3.0528 * c.f);
    } else {
      ap.AddDuebel(-1.116, -4.218, kD);
      ap.AddDuebel(3.180, -6.554, kD);
      ap.AddDuebel(-0.453, 6.708, kD);
      ap.SetMy(-0.7019 * c.f);
      ap.SetMz(-3.1781 * c.f);
    }
    const RuleEnd rule = ByTheRule(ap);
    EXPECT_EQ(rule.pass, c.end_pass);
    EXPECT_EQ(rule.result, -1);
    EXPECT_EQ(ap.iterate(TZustand::Zustand2), -1);
    EXPECT_NEAR(ap.LetzteAenderung(), rule.delta, 1e-12 * c.f);
    for (size_t k = 0; k < rule.forces.size(); ++k) {
      EXPECT_NEAR(ap.Duebelreclist[k].Kraft, rule.forces[k], 1e-12 * c.f) << k;
    }
  }
}

// A moment just above 1e-12 kNm counts for the start axis: My = 20 kNm with
// Mz = 1.05e-12 starts on the diagonal (1, -1) like any Mz > 0, not 1 cm
// below the centroid as with Mz = 0; the passes from the two starts end with
// different last changes (the forces agree to 1e-9 kN).
TEST(TAPIteration, MomentJustAboveTheZeroBoundCountsForTheStartAxis) {
  for (auto [my, mz] : {std::pair{20.0, 1.05e-12}, std::pair{1.05e-12, 20.0}}) {
    SCOPED_TRACE(testing::Message() << my << " " << mz);
    TAP ap, without;
    SquarePlateFourAnchors(ap);
    SquarePlateFourAnchors(without);
    ap.SetMy(my);
    ap.SetMz(mz);
    without.SetMy(my > 1 ? my : 0);
    without.SetMz(mz > 1 ? mz : 0);
    const RuleEnd rule = ByTheRule(ap), rule_without = ByTheRule(without);
    EXPECT_GT(std::fabs(rule.delta - rule_without.delta), 1e-6);
    EXPECT_EQ(ap.iterate(TZustand::Zustand2), rule.result);
    EXPECT_NEAR(ap.LetzteAenderung(), rule.delta, 1e-12);
    for (size_t k = 0; k < rule.forces.size(); ++k) EXPECT_NEAR(ap.Duebelreclist[k].Kraft, rule.forces[k], 1e-12) << k;
  }
}

// Forces that settle while the direction still turns are not a result: a
// 20.329 x 13.313 cm plate with one anchor at (10.1, 2.4) near its edge under
// My = -1, Mz = 0.9 kNm ends after pass 2 (change 0.0006 kN < 0.001), but
// the first check turns the axis by 2.88 degrees (more than 2): -1.
TEST(TAPIteration, DirectionThatStillTurnsAfterThePassesIsNotSettled) {
  TAP ap;
  const double b = 20.329, d = 13.313;
  AddRectangle(ap, b, d);
  ap.AddDuebel(10.1, 2.4, kD);
  ap.SetMy(-1);
  ap.SetMz(0.9);
  const RuleEnd rule = ByTheRule(ap);
  EXPECT_EQ(rule.pass, 2);
  EXPECT_LT(rule.delta, 0.001);
  EXPECT_GT(rule.delta, 0);
  EXPECT_GT(rule.turn, 2.5);
  EXPECT_LT(rule.turn, 3);
  EXPECT_EQ(rule.result, -1);
  EXPECT_EQ(ap.iterate(TZustand::Zustand2), -1);
  EXPECT_NEAR(ap.Duebelreclist[0].Kraft, rule.forces[0], 1e-12);
}

}  // namespace
}  // namespace plate_model_iteration_test
}  // namespace velta::calc
