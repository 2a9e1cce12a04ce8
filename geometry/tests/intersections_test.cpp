/*
 * Checks where lines, circles, arcs and planes in space meet, largely with tables of input and
 * expected points. Functions that fill a point list append their hits and return whether they
 * found one, so lists are cleared between calls or seeded with a foreign point that has to
 * survive. Circle and arc centres are given in the object coordinates of their normal, results in
 * world coordinates. The arc cases reuse circle pairs with known hits and so show which points the
 * arc limits keep. The last tests cover block placement and single-precision conversions.
 */
#include "geometry/intersections.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/tests/test_support.h"

#include "geometry/gl_convert.h"
#include "geometry/utilities.h"

namespace velta::geo {
namespace intersections_test {
namespace {

// The order of the points counts here, and entries that were in the list beforehand are compared
// too.
void ExpectPoints(const TPoint3DList& l, const std::vector<TPoint3D>& expect, double tol = 1e-9) {
  ASSERT_EQ(l.Count(), static_cast<int32_t>(expect.size()));
  for (size_t i = 0; i < expect.size(); ++i) ExpectNear(l[static_cast<int32_t>(i)], expect[i], tol);
}

TEST(LineLine, Table) {
  struct Case {
    // Two points on each line. With segments set the hit must lie between both pairs, end points
    // included; otherwise the lines run on without limit.
    TPoint3D p1, p2, q1, q2;
    bool segments;
    bool ok;
    TPoint3D point;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0.5, -1, 0}, {0.5, 1, 0}, false, true, {0.5, 0, 0}},
      {{0, 0, 0}, {1, 0, 0}, {0.5, -1, 0.2}, {0.5, 1, 0.2}, false, true, {0.5, 0, 0}},  // skew by 0.2
      {{0, 0, 0}, {1, 0, 0}, {0.5, -1, 0.3}, {0.5, 1, 0.3}, false, false, {}},          // skew by 0.3
      {{0, 0, 0}, {4, 0, 0}, {1, 0, 0}, {6, 0, 0}, false, true, {1, 0, 0}},             // collinear: foot of Q1
      {{0, 0, 0}, {4, 0, 0}, {1, 0.1, 0}, {6, 0.1, 0}, false, false, {}},               // parallel, 0.1 apart
      {{0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, true, false, {}},                   // meet in the extension
      {{0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, false, true, {3, 0, 0}},
      {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}, true, true, {1, 1, 0}},  // shared end point
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {2, 0, 0}, false, false, {}},       // degenerate segment
  };
  for (const auto& c : cases) {
    TPoint3D p{-9, -9, -9};
    EXPECT_EQ(LineLineIntersection(c.p1, c.p2, c.q1, c.q2, 1e-10, c.segments, p), c.ok) << c.q1.x << " " << c.q1.z;
    if (c.ok) ExpectNear(p, c.point, 1e-9);
  }
  // parameters are written even when the lines miss each other
  double s = -1, t = -1;
  TPoint3D p{7, 7, 7};
  // The lines are 1 apart in z. The nearest places are halfway along both pairs, so s and t become
  // 0.5, while p keeps its 7s because there is no hit.
  EXPECT_FALSE(LineLineIntersectionParams({0, 0, 0}, {1, 0, 0}, {0.5, -1, 1}, {0.5, 1, 1}, 1e-10, false, s, t, p));
  EXPECT_NEAR(s, 0.5, 1e-12);
  EXPECT_NEAR(t, 0.5, 1e-12);
  EXPECT_EQ(p, (TPoint3D{7, 7, 7}));
}

TEST(LineZPlane, Cases) {
  TPoint3D x;
  // The second argument is a direction, not an end point: from z = 0 it reaches z = 2, so z = 5 is
  // met only when the line may be extended.
  EXPECT_TRUE(LineZPlaneIntersection({1, 2, 0}, {0, 0, 2}, false, 5, x));
  ExpectNear(x, {1, 2, 5}, 1e-9);
  EXPECT_FALSE(LineZPlaneIntersection({1, 2, 0}, {0, 0, 2}, true, 5, x));  // t is a length along the unit direction
  EXPECT_FALSE(LineZPlaneIntersection({0, 0, 0}, {1, 0, 0}, false, 5, x));
}

TEST(LineCircle, Table) {
  struct Case {
    // p is the start and d the whole way to the end: from 0, d = 0.5 ends inside the unit circle,
    // while d = 2 leaves it once, at x = 1. Of two hits the one further along d comes first.
    TPoint3D p, d;
    TPoint3D center, normal;
    double radius;
    bool segments;
    std::vector<TPoint3D> expect;
  } cases[] = {
      {{-2, 0, 0}, {4, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1, false, {{1, 0, 0}, {-1, 0, 0}}},
      {{-2, 1, 0}, {4, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1, false, {{0, 1, 0}, {0, 1, 0}}},  // tangent: twice
      {{0, 0, 0}, {0.5, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1, true, {}},
      {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1, true, {{1, 0, 0}}},
      {{-2, 2, 0}, {4, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1, false, {}},
      {{0, 1, -3}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, 1, false, {{0, 1, 0}}},  // perpendicular through the circle
      {{0, 0.5, -3}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, 1, false, {}},
      // a circle in the plane x = 2 (normal +X): its OCS centre is (0, 0, 2)
      {{2, -5, 0}, {0, 10, 0}, {0, 0, 2}, {1, 0, 0}, 1, false, {{2, 1, 0}, {2, -1, 0}}},
  };
  for (const auto& c : cases) {
    TPoint3DList l;
    const bool ok = LineCircleIntersection(c.p, c.d, c.center, c.normal, c.radius, c.segments, l);
    EXPECT_EQ(ok, !c.expect.empty());
    ExpectPoints(l, c.expect, 1e-5);
  }
}

TEST(LineArc, SideTestTable) {
  struct Case {
    // The line y = 0 meets the unit circle at angle 0 and at Pi. An arc that begins at 0 includes
    // that point; one from Pi/4 to Pi/3 contains neither.
    double s, e;
    std::vector<TPoint3D> expect;
  } cases[] = {
      {0, Pi / 2, {{1, 0, 0}}},
      {Pi / 2, 3 * Pi / 2, {{-1, 0, 0}}},
      {0, 3 * Pi / 2, {{1, 0, 0}, {-1, 0, 0}}},
      {Pi / 4, Pi / 3, {}},
  };
  for (const auto& c : cases) {
    TPoint3DList l;
    const bool ok = LineArcIntersection({-2, 0, 0}, {4, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1, c.s, c.e, false, l);
    EXPECT_EQ(ok, !c.expect.empty()) << c.s;
    ExpectPoints(l, c.expect);
  }
}

TEST(LineArc, PointsAlreadyInTheListStay) {
  TPoint3DList l;
  l.Add({5, 5, 5});  // not on the arc, but the caller's
  // Both circle hits are off this arc. They must not stay in the list, nor take the earlier entry
  // with them.
  EXPECT_FALSE(LineArcIntersection({-2, 0, 0}, {4, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1, Pi / 4, Pi / 3, false, l));
  ExpectPoints(l, {{5, 5, 5}});
  EXPECT_TRUE(LineArcIntersection({-2, 0, 0}, {4, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1, 0, Pi / 2, false, l));
  ExpectPoints(l, {{5, 5, 5}, {1, 0, 0}});
  TPoint3DList c;
  c.Add({5, 5, 5});
  EXPECT_FALSE(IntersectCircleArc({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 1, 1, 0, Pi / 2, c));
  EXPECT_EQ(c.Count(), 1);
}

TEST(LineBulgeArc, ChordSide) {
  // the lower half circle of the bulge (0,0)-(2,0) with bulge +1, the upper one with -1
  for (bool positive : {true, false}) {
    TPoint3DList l;
    // The line x = 1 crosses the full circle at y = -1 and y = 1; the sign of the bulge together
    // with the chord decides which one stays.
    const bool ok = LineBulgeArcIntersection({1, -5, 0}, {0, 10, 0}, {1, 0, 0}, {0, 0, 1}, 1, positive, {0, 0, 0},
                                             {2, 0, 0}, false, l);
    EXPECT_TRUE(ok);
    ExpectPoints(l, {{1, positive ? -1.0 : 1.0, 0}});
  }
}

TEST(PlanePlane, LineOnBothPlanes) {
  TPoint3D dir, pt;
  EXPECT_FALSE(PlanePlaneIntersection({0, 0, 1}, {0, 0, 1}, {0, 0, 2}, {0, 0, 1}, dir, pt));
  // The plane origins are in object coordinates: (0,0,3) under the normal +X is the world point
  // (3,0,0), hence x = 3. The expected direction is +Z cross +X = +Y.
  ASSERT_TRUE(PlanePlaneIntersection({0, 0, 2}, {0, 0, 1}, {0, 0, 3}, {1, 0, 0}, dir, pt));
  ExpectNear(pt, {3, 0, 2}, 1e-9);  // z = 2 and x = 3
  ExpectNear(dir, {0, 1, 0}, 1e-9);
}

TEST(CircleCircle, Table) {
  struct Case {
    // Centres 1 apart with radii 1 meet at x = 0.5, at a height of root(1 - 0.25) = root(0.75).
    // Equal circles share all their points but yield none.
    TPoint3D ca, na, cb, nb;
    double ra, rb;
    std::vector<TPoint3D> expect;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {2, 0, 0}, {0, 0, 1}, 1, 1, {{1, 0, 0}}},  // touching
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 1, 1, {{0.5, -std::sqrt(0.75), 0}, {0.5, std::sqrt(0.75), 0}}},
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 5, 1, {}},           // inside
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, 1, 1, {}},           // equal
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 2, 1, {{2, 0, 0}}},  // inner touch
      {{0, 0, 0}, {0, 0, 1}, {5, 0, 0}, {0, 0, 1}, 1, 1, {}},           // apart
      // opposite normals: B's OCS centre (-1, 0, 0) under (0,0,-1) is the world point (1, 0, 0)
      {{0, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, 1, 1, {{0.5, -std::sqrt(0.75), 0}, {0.5, std::sqrt(0.75), 0}}},
      // crossing planes: the unit circle in z = 0 and the unit circle in x = 0 (normal +X, OCS centre (0,0,0))
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, 1, 1, {{0, -1, 0}, {0, 1, 0}}},
  };
  for (const auto& c : cases) {
    TPoint3DList l;
    const bool ok = IntersectCircleCircle(c.ca, c.na, c.cb, c.nb, c.ra, c.rb, l);
    EXPECT_EQ(ok, !c.expect.empty()) << c.cb.x << " r " << c.ra;
    ASSERT_EQ(l.Count(), static_cast<int32_t>(c.expect.size())) << c.cb.x << " r " << c.ra;
    // crossing planes may list the points in either order
    for (const TPoint3D& e : c.expect) {
      bool found = false;
      for (int32_t i = 0; i < l.Count(); ++i) found = found || PointsEqual(l[i], e, 1e-5);
      EXPECT_TRUE(found) << e.x << "," << e.y;
    }
  }
  TPoint3DList l;
  // The search above ignores order, so the order for coplanar circles is tested on its own.
  IntersectCircleCircle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 1, 1, l);
  EXPECT_LT(l[0].y, 0);  // coplanar order: + normal first
}

TEST(CircleArc, RestrictedToTheArc) {
  TPoint3DList l;
  // unit circles about 0 and (1,0): points (0.5, -0.866) and (0.5, 0.866); the arc about (1,0) from 0 to pi
  // keeps the upper one (at 120 degrees), the arc from 0 to pi/2 neither
  EXPECT_TRUE(IntersectCircleArc({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 1, 1, 0, Pi, l));
  ExpectPoints(l, {{0.5, std::sqrt(0.75), 0}});
  l.Clear();
  EXPECT_FALSE(IntersectCircleArc({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 1, 1, 0, Pi / 2, l));
  l.Clear();
  // the bulge (0,0)-(2,0) with bulge -1 is the upper half of the circle about (1,0); with +1 the lower half
  const double h = std::sqrt(0.75);
  // Circles about (1,1) and (1,0) meet halfway, at y = 0.5 and x = 1 -+ root(0.75). Both points
  // lie above the chord, so the upper half keeps both and the lower half none.
  EXPECT_TRUE(
      CircleBulgeArcIntersection({1, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 1, 1, false, {0, 0, 0}, {2, 0, 0}, l));
  ExpectPoints(l, {{1 - h, 0.5, 0}, {1 + h, 0.5, 0}});
  l.Clear();
  EXPECT_FALSE(
      CircleBulgeArcIntersection({1, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 1, 1, true, {0, 0, 0}, {2, 0, 0}, l));
}

TEST(ArcArc, OnlyPointsOnBothArcs) {
  // circle points (0.5, -0.866) first, (0.5, 0.866) second
  struct Case {
    // Start and end on A, then on B. Seen from A the points lie at 300 and 60 degrees, from B at
    // 240 and 120. B's range of 90 to 270 keeps both in each row, so A's range decides.
    double sa, ea, sb, eb;
    std::vector<TPoint3D> expect;
  } cases[] = {
      {0, 2 * Pi - 0.01, Pi / 2, 3 * Pi / 2, {{0.5, -std::sqrt(0.75), 0}, {0.5, std::sqrt(0.75), 0}}},
      {0, Pi, Pi / 2, 3 * Pi / 2, {{0.5, std::sqrt(0.75), 0}}},  // only the second point on both
      {Pi, 2 * Pi - 0.01, Pi / 2, 3 * Pi / 2, {{0.5, -std::sqrt(0.75), 0}}},
      {0, Pi / 6, Pi / 2, 3 * Pi / 2, {}},
  };
  for (const auto& c : cases) {
    TPoint3DList l;
    l.Add({9, 9, 9});
    const bool ok = ArcArcIntersection({0, 0, 0}, {0, 0, 1}, 1, c.sa, c.ea, {1, 0, 0}, {0, 0, 1}, 1, c.sb, c.eb, l);
    EXPECT_EQ(ok, !c.expect.empty());
    if (c.expect.size() == 2) {
      ASSERT_EQ(l.Count(), 3);  // both appended; the caller's point stays
      EXPECT_EQ(l[0], (TPoint3D{9, 9, 9}));
      ExpectNear(l[1], c.expect[0], 1e-9);
      ExpectNear(l[2], c.expect[1], 1e-9);
    } else if (c.expect.size() == 1) {
      ASSERT_EQ(l.Count(), 2);  // appended
      ExpectNear(l[1], c.expect[0], 1e-9);
    } else {
      EXPECT_EQ(l.Count(), 1);
    }
  }
  TPoint3DList l;
  EXPECT_TRUE(
      ArcBulgeArcIntersection({0, 0, 0}, {0, 0, 1}, 1, 0, Pi, {1, 0, 0}, {0, 0, 1}, 1, false, {0, 0, 0}, {2, 0, 0}, l));
  ExpectPoints(l, {{0.5, std::sqrt(0.75), 0}});
  l.Clear();
  // The first chord runs from right to left, so a positive bulge, counterclockwise from start to
  // end, is the upper half here. The second runs left to right with a negative bulge and is also
  // the upper half.
  EXPECT_TRUE(BulgeArcBulgeArcIntersection({0, 0, 0}, {0, 0, 1}, 1, true, {1, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1},
                                           1, false, {0, 0, 0}, {2, 0, 0}, l));
  ExpectPoints(l, {{0.5, std::sqrt(0.75), 0}});
}

TEST(EntityWrappers, BlockPlacement) {
  LineEntityData a{{0, 0, 0}, {1, 0, 0}, {}};
  LineEntityData b{{0.5, -1, 0}, {0.5, 1, 0}, {}};
  TPoint3D p;
  EXPECT_TRUE(IntersectLineLine(a, b, p, true));
  ExpectNear(p, {0.5, 0, 0}, 1e-9);
  // Shifted by 10, b stands at x = 10.5, beyond the end of a at 1: no hit between the end points,
  // but one on the extended lines.
  b.placement = {true, TranslationMatrix({10, 0, 0})};
  EXPECT_FALSE(IntersectLineLine(a, b, p, true));
  EXPECT_TRUE(IntersectLineLine(a, b, p, false));
  ExpectNear(p, {10.5, 0, 0}, 1e-9);

  CircleEntityData c;
  c.Fp1 = {0, 0, 0};
  c.FRadius = 1;
  c.placement = {true, TranslationMatrix({5, 0, 0})};
  LineEntityData l{{0, 0, 0}, {10, 0, 0}, {}};
  TPoint3DList pts;
  EXPECT_TRUE(IntersectLineCircle(l, c, pts, true));
  ExpectPoints(pts, {{6, 0, 0}, {4, 0, 0}}, 1e-5);

  ArcEntityData arc;
  arc.Fp1 = {5, 0, 0};
  arc.FRadius = 1;
  // The left half of a circle about (5,0,0), with the centre set directly instead of by placement;
  // it keeps x = 4 and drops x = 6.
  arc.FAngle = Pi / 2;
  arc.FEndAngle = 3 * Pi / 2;
  pts.Clear();
  EXPECT_TRUE(IntersectLineArc(l, arc, pts, true));
  ExpectPoints(pts, {{4, 0, 0}}, 1e-9);

  ArcEntityData arc2 = arc;
  arc2.Fp1 = {4, 0, 0};
  arc2.FAngle = 0;
  arc2.FEndAngle = Pi;
  pts.Clear();
  // Circles about 5 and 4 meet at x = 4.5, above and below the axis. Both points are on the left
  // half of the first, but only the upper one is on the second.
  EXPECT_TRUE(IntersectArcArc(arc, arc2, pts));
  ExpectPoints(pts, {{4.5, std::sqrt(0.75), 0}});
}

TEST(GlConversions, SinglePrecisionInverse) {
  TPoint3D r, w;
  const TPoint3D e = VectorNormalize({1, 2, 3});
  OcsToWcs(e, {1.5, -2, 3}, w);
  // Takes the point back from world coordinates; this way is in single precision, hence the wide
  // tolerance.
  WcsToOcsGL(e, w, r);
  ExpectNear(r, {1.5, -2, 3}, 1e-5);
  Matrix inv, axis;
  OcsMatricesGL({0, 0, 0}, {1, 2, 3}, r, inv, axis);
  EXPECT_EQ(inv, UnitMatrix);  // zero determinant: identity
  ExpectNear(r, {1, 2, 3}, 0);
  for (auto& row : inv.val)
    for (double v : row) EXPECT_EQ(v, static_cast<double>(static_cast<float>(v)));
  // 1.25, 2 and 3 are exact in single precision, so the round trip can be compared exactly. 0.1 is
  // not, which tells the double matrix from the float one; the shift sits in the fourth row.
  const Matrix m = TranslationMatrix({1.25, 2, 3});
  EXPECT_EQ(GLMatrixToMatrix(MatrixToGLMatrix(m)), m);
  EXPECT_EQ(MatrixToDoubleGLMatrix(TranslationMatrix({0.1, 0, 0})).m[3][0], 0.1);
  EXPECT_EQ(MatrixToGLMatrix(TranslationMatrix({0.1, 0, 0})).m[3][0], 0.1f);
  EXPECT_EQ(VectorToPoint3D(Point3DToAffineVector({0.5, 1, 2})), (TPoint3D{0.5, 1, 2}));
}

}  // namespace
}  // namespace intersections_test
}  // namespace velta::geo
