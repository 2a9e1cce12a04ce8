#include "geometry/nurbs.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/tests/test_support.h"

#include "geometry/utilities.h"

namespace velta::geo {
namespace nurbs_test {
namespace {

TPoint3D Lin(std::initializer_list<std::pair<double, TPoint3D>> terms) {
  TPoint3D s{};
  for (const auto& [f, p] : terms) s = VectorAdd(s, VectorScale(p, f));
  return s;
}

const TPointList kP{{0, 0, 0}, {1, 3, 0}, {4, 5, 1}, {7, 1, 2}, {9, 4, 0}};

TNurbs Clamped() {
  TNurbs n;
  n.SetOrdnung(4);
  n.ControlPoints().GetFromPointList(kP, TDoubleArray(5, 1.0));
  n.Knots().GetFromDoubleArray({0, 0, 0, 0, 1, 2, 2, 2, 2});
  return n;
}

// The basis values come from the Cox-de Boor recursion worked by hand for
// the knots 0 0 0 0 1 2 2 2 2:
//   x = 0.5: N0 = 0.5^3 = 0.125, N1 = 0.59375, N2 = 0.25, N3 = 0.5^3/4 = 0.03125
//   x = 1:   N1 = 0.25, N2 = 0.5, N3 = 0.25
TEST(Nurbs, EvaluationTable) {
  const TNurbs n = Clamped();
  struct Case {
    double x;
    TPoint3D expect;
  } cases[] = {
      {0.5, Lin({{0.125, kP[0]}, {0.59375, kP[1]}, {0.25, kP[2]}, {0.03125, kP[3]}})},
      {1.0, Lin({{0.25, kP[1]}, {0.5, kP[2]}, {0.25, kP[3]}})},
      {0.0, kP[0]},
      {2.0, {0, 0, 0}},  // no basis function at the last knot: the origin
  };
  for (const auto& c : cases) ExpectNear(n.PointAt(c.x), c.expect);
}

TEST(Nurbs, WeightsAndZeroWeightSum) {
  TNurbs n;
  n.SetOrdnung(2);
  n.ControlPoints().GetFromPointList(TPointList4D{{2, 0, 0, 1}, {0, 4, 0, 3}});
  n.Knots().GetFromDoubleArray({0, 0, 1, 1});
  // x = 0.5: f0 = 0.5, f1 = 1.5 -> (1 + 0, 0 + 6) / 2
  ExpectNear(n.PointAt(0.5), {0.5, 3, 0});
  n.ControlPoints().GetFromPointList(TPointList4D{{2, 0, 0, 1}, {0, 4, 0, -1}});
  // the weights cancel: the unnormalised sum 0.5 P0 - 0.5 P1
  ExpectNear(n.PointAt(0.5), {1, -2, 0});
  EXPECT_THROW(n.ControlPoints().GetFromPointList(TPointList{{0, 0, 0}, {1, 1, 1}}, TDoubleArray{1}),
               std::invalid_argument);
}

TEST(Nurbs, InputsThatDoNotFitAreErrors) {
  TNurbs n = Clamped();
  n.Knots().GetFromDoubleArray({0, 0, 0, 0, 1, 2, 2, 2});  // one knot short
  EXPECT_THROW(n.PointAt(0.5), std::out_of_range);
  TNurbs bad = Clamped();
  bad.SetOrdnung(0);
  EXPECT_THROW(bad.PointAt(0.5), std::invalid_argument);
  TPoint3DList out;
  TNurbs few = Clamped();
  few.ControlPoints().GetFromPointList(TPointList4D{{0, 0, 0, 1}, {1, 1, 1, 1}});
  // three fit points need control points 1 .. 3
  EXPECT_THROW(few.NurbSpline2(0.001, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, out), std::out_of_range);
}

TEST(Nurbs, DirectCurveEndsBeforeTheLastKnot) {
  const TNurbs n = Clamped();
  const TPointList pts = n.NurbSpline(0.001);
  ASSERT_GE(pts.size(), 3u);
  ExpectNear(pts.front(), kP[0]);
  ExpectNear(pts.back(), n.PointAt(2 - 0.001));
  TNurbs empty;
  EXPECT_TRUE(empty.NurbSpline(0.001).empty());
  TPoint3DList out;
  out.Add({5, 5, 5});
  empty.NurbSpline2(0.5, {{1, 1, 1}}, out);
  EXPECT_EQ(out.Count(), 1);
}

TEST(Nurbs, FewerThanTwoFitPointsUseTheDirectCurveAtFixedTolerance) {
  const TNurbs n = Clamped();
  TPoint3DList out;
  n.NurbSpline2(100, {}, out);  // the argument is not used
  const TPointList direct = n.NurbSpline(0.001);
  ASSERT_EQ(out.Count(), static_cast<int32_t>(direct.size()));
  ExpectNear(out.Last(), direct.back());
}

TEST(Nurbs, RefinementIsBoundedForZeroTolerance) {
  const TNurbs n = Clamped();
  // 1e-12 both ends the curve just before the last knot and asks for a
  // precision that rounding noise alone keeps out of reach
  const TPointList pts = n.NurbSpline(1e-12);
  EXPECT_LE(pts.size(), (size_t{1} << TNurbs::kMaxCurveDepth) + 1);
  EXPECT_GT(pts.size(), 1000u);
  TNurbs big = Clamped();
  TPointList huge_pts = kP;
  for (auto& p : huge_pts) p = VectorScale(p, 1e300);
  big.ControlPoints().GetFromPointList(huge_pts, TDoubleArray(5, 1.0));
  TPoint3DList out;
  big.NurbSpline2(0, {{0, 0, 0}, {1e308, 1e308, 0}, {-1e308, 1e308, 0}}, out);
  EXPECT_LE(out.Count(), 2 * ((1 << TNurbs::kMaxSegmentDepth) + 1) + 1);
}

TEST(Nurbs, BezierSegmentsOfFitPoints) {
  TNurbs n;
  n.ControlPoints().GetFromPointList(TPointList4D{{9, 9, 9, 1}, {0, 0, 0, 1}, {3, 0, 0, 1}, {9, 9, 9, 1}});
  n.Knots().GetFromDoubleArray({0, 0, 0, 0, 1, 1, 1, 1});
  // two fit points: one segment with B1 = D0, B2 = D1, here on the chord
  TPoint3DList out;
  n.NurbSpline2(0.001, {{0, 0, 0}, {3, 0, 0}}, out);
  ASSERT_EQ(out.Count(), 2);
  ExpectNear(out[0], {0, 0, 0});
  ExpectNear(out[1], {3, 0, 0});
  // a degenerate control polygon adds only its start point
  TNurbs dot;
  dot.ControlPoints().GetFromPointList(TPointList4D{{0, 0, 0, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}});
  dot.Knots().GetFromDoubleArray({0, 0, 0, 0, 1, 1, 1, 1});
  out.Clear();
  dot.NurbSpline2(0.001, {{1, 1, 0}, {1, 1, 0}}, out);
  EXPECT_EQ(out.Count(), 2);  // start point, then the last segment's end
  // a bent segment is refined: every point lies on the cubic
  TNurbs bent;
  bent.ControlPoints().GetFromPointList(TPointList4D{{0, 0, 0, 1}, {0, 2, 0, 1}, {3, 2, 0, 1}});
  bent.Knots().GetFromDoubleArray({0, 0, 0, 0, 1, 1, 1, 1});
  out.Clear();
  bent.NurbSpline2(0.01, {{0, 0, 0}, {3, 0, 0}}, out);
  EXPECT_GT(out.Count(), 4);
  for (int32_t i = 0; i < out.Count(); ++i) EXPECT_GE(out[i].y, 0);
}

// With a clamped uniform knot vector the Bezier conversion of the fit-point
// curve and the direct evaluation describe the same cubic.
TEST(Nurbs, BezierConversionMatchesDirectEvaluation) {
  TNurbs n;
  const TPointList ctrl{{0, 0, 0}, {1, 4, 0}, {4, 5, 2}, {6, 0, 1}, {9, 3, 0}, {10, 0, 0}};
  n.ControlPoints().GetFromPointList(ctrl, TDoubleArray(6, 1.0));
  n.Knots().GetFromDoubleArray({0, 0, 0, 0, 1, 2, 3, 3, 3, 3});
  const TPointList fit{n.PointAt(0), n.PointAt(1), n.PointAt(2), ctrl.back()};
  TPoint3DList out;
  n.NurbSpline2(1e-5, fit, out);
  std::vector<TPoint3D> dense;
  for (int i = 0; i <= 30000; ++i) dense.push_back(n.PointAt(std::min(i / 10000.0, 3 - 1e-12)));
  for (int32_t i = 0; i < out.Count(); ++i) {
    double best = 1e9;
    for (const TPoint3D& d : dense) best = std::min(best, Distance3D(d, out[i]));
    EXPECT_LT(best, 1e-3) << i;
  }
}

}  // namespace
}  // namespace nurbs_test
}  // namespace velta::geo
