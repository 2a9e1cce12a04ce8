/*
 * Checks the generators for arcs, circles, ellipses, bulge polylines, fitted splines and rough
 * edges against points that can be worked out by hand. Most tests pass an output list to a
 * generator, then compare its size, its ends and a few inner points. The spline tests close the
 * loop: control points computed from fit points go into TNurbs, and the evaluated curve must
 * return to the fit points. Random edges are tested by range and step size, and with fixed seeds
 * for repeatability.
 */
#include "geometry/curves.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/tests/test_support.h"

#include "geometry/nurbs.h"
#include "geometry/utilities.h"

namespace velta::geo {
namespace curves_test {

// The point count is the sweep's share of a full turn times 36, rounded, and at least 4. A quarter
// gives 9; a sweep of 0.01 would round to 0 and so gives 4. An end angle below the start is taken
// one turn further on, so 3 pi / 2 to pi / 2 sweeps pi and gives 18.
TEST(ArcPoints, CountsAndEndsTable) {
  struct Case {
    double s, e;
    size_t count;
    TPoint3D first, last;
  } cases[] = {
      {0, Pi / 2, 9, {1, 0, 0}, {0, 1, 0}},  // nearest(0.25 * 36)
      {1, 1, 4, {std::cos(1), std::sin(1), 0}, {std::cos(1), std::sin(1), 0}},
      {3 * Pi / 2, Pi / 2, 18, {0, -1, 0}, {0, 1, 0}},  // through 0, sweep pi
      {0.5, 0.5 + 2 * Pi, 36, {std::cos(0.5), std::sin(0.5), 0}, {std::cos(0.5), std::sin(0.5), 0}},
      {2 * Pi + 0.1, 2 * Pi + 0.1 + Pi, 18, {std::cos(0.1), std::sin(0.1), 0}, {-std::cos(0.1), -std::sin(0.1), 0}},
      {0, 0.01, 4, {1, 0, 0}, {std::cos(0.01), std::sin(0.01), 0}},  // at least 4 points
  };
  for (const auto& c : cases) {
    TPointList p;
    ArcPoints(36, p, 1, c.s, c.e);
    ASSERT_EQ(p.size(), c.count) << c.s << " " << c.e;
    ExpectNear(p.front(), c.first);
    ExpectNear(p.back(), c.last);
  }
  TPointList p;
  ArcPoints(36, p, 1, 3 * Pi / 2, Pi / 2);
  // Both ends are among the 18 points, so there are 17 steps and point 9 lies 9 / 17 of the half
  // turn past the start.
  EXPECT_NEAR(p[9].x, std::cos(3 * Pi / 2 + 9 * Pi / 17), 1e-12);  // runs counter-clockwise through 0
  ArcPointsAt({1, 2, 3}, 36, p, 2, 0, Pi / 2);
  ExpectNear(p.front(), {3, 2, 3});
  ExpectNear(p.back(), {1, 4, 3});
}

TEST(CirclePoints, RadiusTimesTheSharedUnitCircle) {
  for (uint8_t n : {uint8_t{1}, uint8_t{3}, uint8_t{32}, uint8_t{255}}) {
    const TPointList& unit = UnitCirclePoints(n);
    // The same address twice shows that the unit circle is stored once per count and handed out by
    // reference.
    EXPECT_EQ(&unit, &UnitCirclePoints(n));
    ASSERT_EQ(unit.size(), n + 1u);
    TPointList p;
    CirclePoints(n, p, 2.5);
    // A size_t counter is needed here: with n = 255 a uint8_t could never exceed n and the loop
    // would not end.
    for (size_t i = 0; i <= n; ++i) {
      const double a = i * 2 * Pi / n;
      // Exact comparison is intended: the radius must scale the very same cosine and sine values.
      EXPECT_EQ(unit[i].x, std::cos(a));
      EXPECT_EQ(unit[i].y, std::sin(a));
      EXPECT_EQ(p[i].x, 2.5 * std::cos(a));
      EXPECT_EQ(p[i].y, 2.5 * std::sin(a));
    }
  }
}

TEST(CirclePoints, FirstPointRepeated) {
  TPointList p;
  CirclePoints(4, p, 1);
  ASSERT_EQ(p.size(), 5u);
  const TPoint3D expect[] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
  for (int i = 0; i < 5; ++i) ExpectNear(p[i], expect[i]);
  // This variant takes a diameter, so 4 gives radius 2.
  CirclePointsDiameter(4, p, 4);
  ExpectNear(p[1], {0, 2, 0});
  CirclePointsAt({1, 1, 1}, 4, p, 1);
  ExpectNear(p[2], {0, 1, 1});
}

TEST(EllipseArcPoints, Table) {
  TPointList p;
  EllipseArcPoints({2, 0, 0}, p, 0.5, 0, 2 * Pi);
  // A full ellipse has 32 steps and repeats its first point, so indices 8, 16 and 32 are a
  // quarter, a half and a full turn.
  ASSERT_EQ(p.size(), 33u);
  ExpectNear(p[0], {2, 0, 0});
  ExpectNear(p[8], {0, 1, 0});
  ExpectNear(p[16], {-2, 0, 0});
  ExpectNear(p[32], {2, 0, 0});
  // a major axis along +Y: s = 0 on the axis, s = pi/2 at minus the minor radius on X
  EllipseArcPoints({0, 2, 0}, p, 0.5, 0, Pi / 2);
  ASSERT_EQ(p.size(), 8u);  // nearest(0.25 * 32)
  ExpectNear(p.front(), {0, 2, 0});
  ExpectNear(p.back(), {-1, 0, 0});
  // the points take the axis' z, and its length counts z as well
  EllipseArcPoints({0, 3, 4}, p, 0.5, 0, Pi / 2);
  // The axis length is sqrt(9 + 16) = 5, laid out along +Y in the plane, and the minor radius is 5
  // * 0.5 = 2.5.
  ExpectNear(p.front(), {0, 5, 4});
  ExpectNear(p.back(), {-2.5, 0, 4});
  // end below start: 4 points, clockwise
  EllipseArcPoints({2, 0, 0}, p, 0.5, Pi / 2, 0);
  ASSERT_EQ(p.size(), 4u);
  ExpectNear(p.front(), {0, 1, 0});
  ExpectNear(p.back(), {2, 0, 0});
  // A positive x shows that the arc takes the short way through the first quadrant instead of
  // going round the far side.
  EXPECT_GT(p[1].x, 0);
  EllipseArcPointsAt({1, 1, 0}, {2, 0, 0}, p, 0.5, 0, 2 * Pi);
  ExpectNear(p[8], {1, 2, 0});
}

TEST(Bulges, CentreAndRadiusTable) {
  // The bulge is the tangent of a quarter of the included angle: 90 / 4 = 22.5 degrees, or pi / 8.
  // A positive bulge below 1 puts the centre to the left of the chord, a negative one to the
  // right; at 1 or -1 it is the chord's midpoint.
  const double q = std::tan(Pi / 8);  // a quarter circle
  struct Case {
    TPoint3D p1, p2;
    double bulge;
    TPoint3D center;
    double radius;
  } cases[] = {
      {{0, 0, 0}, {2, 0, 0}, 1, {1, 0, 0}, 1},  {{0, 0, 0}, {2, 0, 0}, -1, {1, 0, 0}, 1},
      {{2, 0, 0}, {0, 0, 0}, 1, {1, 0, 0}, 1},  {{0, 0, 0}, {1, 1, 0}, q, {0, 1, 0}, 1},
      {{0, 0, 0}, {1, 1, 0}, -q, {1, 0, 0}, 1}, {{0, 0, 4}, {0, 2, 4}, 1, {0, 1, 4}, 1},
  };
  for (const auto& c : cases) {
    TPoint3D center{};
    double r = 0;
    BulgeArcCenter(c.p1, c.p2, c.bulge, center, r);
    ExpectNear(center, c.center, 1e-12);
    EXPECT_NEAR(r, c.radius, 1e-12);
  }
  // A bulge of 0 has no centre, so both outputs must keep the values set here.
  TPoint3D untouched{7, 7, 7};
  double r = 9;
  BulgeArcCenter({0, 0, 0}, {2, 0, 0}, 0, untouched, r);
  EXPECT_EQ(untouched, (TPoint3D{7, 7, 7}));
  EXPECT_EQ(r, 9);
  EXPECT_NEAR(CircumRadius({0, 0, 0}, {2, 0, 0}, {1, 1, 0}), 1, 1e-12);
  EXPECT_EQ(CircumRadius({0, 0, 0}, {2, 0, 0}, {3, 0, 0}), 0);  // the angle at C is zero
}

TEST(Bulges, ArcAngles) {
  double s = 0, e = 0;
  // The end point lies at angle 0, which is below the start at pi, so a full turn is added and the
  // end angle exceeds the start.
  ArcAnglesFromPoints({1, 0, 0}, {0, 0, 0}, {2, 0, 0}, s, e);
  EXPECT_NEAR(s, Pi, 1e-12);
  EXPECT_NEAR(e, 2 * Pi, 1e-12);
  ArcAnglesFromPoints({0, 0, 0}, {0, -1, 0}, {0, 1, 0}, s, e);
  EXPECT_NEAR(s, 3 * Pi / 2, 1e-12);
  EXPECT_NEAR(e, 5 * Pi / 2, 1e-12);
}

TEST(Bulges, PolylineToPoints) {
  for (double b : {1.0, -1.0}) {
    TVertexList l;
    l.AddPoint({0, 0, 0}, b);
    l.AddPoint({2, 0, 0}, 0);
    TPointList p;
    BulgeVertexListToPoints(l, 0, 36, p);
    // The first vertex, then nearest(0.5 * 36) = 18 points for the half circle.
    ASSERT_EQ(p.size(), 1u + 18);
    ExpectNear(p[0], {0, 0, 0});
    ExpectNear(p[1], {0, 0, 0}, 1e-12);  // every arc starts with a second copy
    ExpectNear(p.back(), {2, 0, 0}, 1e-12);
    double extreme = 0;
    for (const TPoint3D& q : p) extreme = b > 0 ? std::min(extreme, q.y) : std::max(extreme, q.y);
    // With an even number of points none falls on the apex; the nearest is half a step of pi / 17
    // away, which costs about 0.004 and stays within 0.02.
    EXPECT_NEAR(extreme, b > 0 ? -1 : 1, 0.02);                                   // through (1, -1) or (1, 1)
    for (size_t i = 1; i < p.size(); ++i) EXPECT_GE(p[i].x, p[i - 1].x - 1e-12);  // from P0 to P1
  }
  TVertexList closed;
  closed.AddPoint({0, 0, 0}, 0);
  closed.AddPoint({1, 0, 0}, 0);
  closed.AddPoint({1, 1, 0}, 0);
  TPointList p;
  // The second argument closes the polyline when it is 1, which repeats the first vertex at the
  // end.
  BulgeVertexListToPoints(closed, 1, 36, p);
  EXPECT_EQ(p, (TPointList{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}));
  BulgeVertexListToPoints(closed, 0, 36, p);
  EXPECT_EQ(p.size(), 3u);
  TVertexList one;
  one.AddPoint({3, 3, 3}, 0);
  BulgeVertexListToPoints(one, 0, 36, p);
  EXPECT_EQ(p, (TPointList{{3, 3, 3}}));
  BulgeVertexListToPoints(one, 1, 36, p);
  EXPECT_EQ(p, (TPointList{{3, 3, 3}, {3, 3, 3}}));
  TVertexList empty;
  // The list is filled beforehand so that its emptiness afterwards proves that it is cleared
  // before the exception is raised.
  p = {{1, 1, 1}};
  EXPECT_THROW(BulgeVertexListToPoints(empty, 0, 36, p), std::out_of_range);
  EXPECT_TRUE(p.empty());
}

TEST(FitPoints, ThreePointsUniform) {
  TPointList4D d(5, TPoint4D{0, 0, 0, 1});
  TPointList4D r;
  FitPointsToControlPoints(d, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 0, 0, 0, 1, 2, 2, 2, 2}, {}, {}, r);
  EXPECT_EQ(r[1], (TPoint4D{0, 0, 0, 1}));
  // At the middle knot the three inner control points weigh 1/4, 1/2 and 1/4, so y = 2 is needed
  // to reach 1: 0 / 4 + 2 / 2 + 0 / 4.
  EXPECT_EQ(r[2], (TPoint4D{1, 2, 0, 1}));
  EXPECT_EQ(r[3], (TPoint4D{2, 0, 0, 1}));
  // The solved points are written back into the input list too.
  EXPECT_EQ(d[2], r[2]);
}

// The control points make a clamped cubic B-spline that passes through every
// fit point at its knot.
TEST(FitPoints, InterpolationTable) {
  struct Case {
    TPointList fit;
    TDoubleArray knots;
  } cases[] = {
      {{{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 0, 2}}, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}},
      {{{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 0, 2}, {6, 1, 0}}, {0, 0, 0, 0, 1, 3, 4, 6, 6, 6, 6}},
      {{{0, 0, 0}, {2, 1, 0}, {3, -1, 0}}, {0, 0, 0, 0, 2, 3, 3, 3, 3}},
  };
  for (const auto& c : cases) {
    const size_t n = c.fit.size() - 1;
    // n + 1 fit points need n + 3 control points. The first and last are set here to the end fit
    // points, where a clamped curve starts and ends.
    TPointList4D d(n + 3, TPoint4D{0, 0, 0, 1});
    d[0] = {c.fit[0].x, c.fit[0].y, c.fit[0].z, 1};
    d[n + 2] = {c.fit[n].x, c.fit[n].y, c.fit[n].z, 1};
    TPointList4D r;
    FitPointsToControlPoints(d, c.fit, c.knots, {}, {}, r);
    TNurbs nurbs;
    nurbs.ControlPoints().GetFromPointList(r);
    nurbs.Knots().GetFromDoubleArray(c.knots);
    // The first three knots only repeat the start, so fit point j belongs to knot j + 3.
    for (size_t j = 0; j < n; ++j) ExpectNear(nurbs.PointAt(c.knots[j + 3]), c.fit[j], 1e-12);
    // PointAt yields the origin at the last knot itself, so the end is sampled just before it,
    // with a wider tolerance.
    ExpectNear(nurbs.PointAt(c.knots.back() - 1e-12), c.fit[n], 1e-9);
  }
}

TEST(FitPoints, EndTangents) {
  TPointList4D d(4, TPoint4D{0, 0, 0, 1});
  TPointList4D r;
  FitPointsToControlPoints(d, {{0, 0, 0}, {3, 0, 0}}, {0, 0, 0, 0, 3, 3, 3, 3}, {3, 3, 0}, {0, -3, 0}, r);
  EXPECT_EQ(r[1], (TPoint4D{3, 3, 0, 1}));   // F0 + (3 / 3) T0
  EXPECT_EQ(r[2], (TPoint4D{3, -3, 0, 1}));  // F1 + (3 / 3) T1: note the plus sign
  // One segment needs four control points; two are too few.
  TPointList4D short_d(2);
  EXPECT_THROW(FitPointsToControlPoints(short_d, {{0, 0, 0}, {3, 0, 0}}, {0, 0, 0, 0, 3, 3, 3, 3}, {}, {}, r),
               std::out_of_range);
}

TEST(NurbsCurvePoints, LeaderCurveRunsFromFirstToLastControlPoint) {
  TPoint3DList out;
  const TPointList4D ctrl{{0, 0, 0, 1}, {1, 2, 0, 1}, {3, 2, 0, 1}, {4, 0, 0, 1}};
  NurbsCurvePoints({}, ctrl, {0, 0, 0, 0, 1, 1, 1, 1}, out, 0.001, 3);
  ExpectNear(out.First(), {0, 0, 0});
  // The curve's speed at its end is 3 * |(1, -2)|, about 6.7, so stopping 0.001 short of the last
  // knot leaves a gap of about 0.007.
  ExpectNear(out.Last(), {4, 0, 0}, 0.02);
  EXPECT_GT(out.Count(), 10);
}

TEST(RoughEdge, KindsTable) {
  // The direction has length 2, yet the offsets stay within the amplitude 4, so only its direction
  // counts.
  const TPoint3D a{0, 0, 0}, b{10, 0, 0}, dir{0, 2, 0};
  for (uint8_t kind : {0, 1, 2, 3}) {
    SeededRandomSource rnd(42);
    TPointList p;
    RoughEdgePoints(a, b, dir, 4, 9, kind, p, rnd);
    ASSERT_EQ(p.size(), 11u);
    EXPECT_EQ(p.front(), a);
    EXPECT_EQ(p.back(), b);
    for (int k = 1; k <= 9; ++k) {
      EXPECT_NEAR(p[k].x, k, 1e-12);
      const double y = p[k].y;
      switch (kind) {
        // Offsets are 0 to 99 hundredths of the amplitude, so the largest is 3.96. Kind 2 spreads
        // the same hundred steps over twice the amplitude from -4, up to -4 + 99 * 0.08 = 3.92.
        case 0: EXPECT_TRUE(y >= 0 && y <= 3.96) << y; break;
        case 1: EXPECT_TRUE(y <= 0 && y >= -3.96) << y; break;
        case 2: EXPECT_TRUE(y >= -4 && y <= 3.92) << y; break;
        default: EXPECT_EQ(y, 0);
      }
      // steps of 1/100 of the amplitude (twice the amplitude for kind 2)
      const double units = y / (kind == 2 ? 0.08 : 0.04);
      EXPECT_NEAR(units, std::nearbyint(units), 1e-9);
    }
  }
  // Equal seeds must give equal edges.
  SeededRandomSource r1(5), r2(5);
  TPointList p1, p2;
  RoughEdgePoints(a, b, dir, 4, 20, 2, p1, r1);
  RoughEdgePoints(a, b, dir, 4, 20, 2, p2, r2);
  EXPECT_EQ(p1, p2);
  // A negative count of inner points leaves just the two ends.
  RoughEdgePoints(a, b, dir, 4, -5, 0, p1);
  EXPECT_EQ(p1, (TPointList{a, b}));
}

}  // namespace curves_test
}  // namespace velta::geo
