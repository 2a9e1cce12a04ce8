// Arcs, ellipses, splines and construction lines: tessellation, closing,
// snap points and drawing ends.
#include <gtest/gtest.h>

#include <cmath>

#include "cad/entities/arc.h"
#include "cad/entities/spline.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/entities/xline.h"

namespace velta::cad {
namespace curve_entities_test {
namespace {

using testing::EntityFixture;
constexpr double kPi = geo::Pi;

geo::coord_convert TenPixelsPerUnit() {
  return [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(-w.y * 10))};
  };
}

void ExpectNear(const geo::TPoint3D& a, const geo::TPoint3D& b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class Curves : public EntityFixture {
 protected:
  TArc_* Arc(double s, double e, double r = 10, double thickness = 0) {
    return list->AddArc(1, 1.0, 0, geo::ZAxis3D, thickness, s, e, {0, 0, 0}, r);
  }
};

TEST_F(Curves, ArcPointCountsFollowTheSweep) {
  struct Case {
    double s, e;
    int count;
  } cases[] = {
      {0, kPi / 2, 8},             // round(0.25 * 32)
      {0, 0.1, 4},                 // the minimum
      {3 * kPi / 2, kPi / 2, 16},  // counter-clockwise through 0: half a turn
  };
  for (const auto& c : cases) {
    TArc_* a = Arc(c.s, c.e);
    SCOPED_TRACE(c.s);
    ASSERT_EQ(a->VirtualPoints().Count(), c.count);
    ExpectNear(a->VirtualPoints().First(), {10 * std::cos(c.s), 10 * std::sin(c.s), 0});
    ExpectNear(a->VirtualPoints().Last(), {10 * std::cos(c.e), 10 * std::sin(c.e), 0});
  }
}

TEST_F(Curves, ArcInAHatchListRunsClockwiseUnlessBit7) {
  TCAD_EntityList hatch_list(&doc, TEntityListType::eltHatchlist);
  TArc_* a = hatch_list.AddArc(1, 1.0, 0, geo::ZAxis3D, 0, 0, kPi / 2, {0, 0, 0}, 10);
  a->NotifyChange(a);
  ExpectNear(a->VirtualPoints().First(), {0, -10, 0});  // 3 pi / 2
  ExpectNear(a->VirtualPoints().Last(), {10, 0, 0});    // 2 pi
  a->SetZQFlag(128);
  ExpectNear(a->VirtualPoints().First(), {10, 0, 0});
  ExpectNear(a->VirtualPoints().Last(), {0, 10, 0});
}

TEST_F(Curves, ArcClosedWhenNormalisedAnglesMeet) {
  EXPECT_TRUE(Arc(0, 2 * kPi)->IsClosed());
  EXPECT_TRUE(Arc(-kPi / 2, 3 * kPi / 2)->IsClosed());
  EXPECT_FALSE(Arc(0, kPi)->IsClosed());
}

// The midpoint of the sweep, in radians, also when the arc runs over 0.
TEST_F(Curves, ArcMidpointSnapIsTheMiddleOfTheSweep) {
  doc.Globals().OSMode = osMidPoint;
  TFangContextInfo fci;
  fci.Fangrectwidth = 255;
  fci.map_fn = TenPixelsPerUnit();
  struct Case {
    double s, e;
    geo::TPoint3D mid;
  } cases[] = {
      {0, kPi / 2, {10 * std::cos(kPi / 4), 10 * std::sin(kPi / 4), 0}},
      {3 * kPi / 2, kPi / 2, {10, 0, 0}},  // wraps: the middle is at angle 0
      {kPi, 3 * kPi / 2, {10 * std::cos(5 * kPi / 4), 10 * std::sin(5 * kPi / 4), 0}},
  };
  for (const auto& c : cases) {
    TArc_* a = Arc(c.s, c.e);
    TFangResult r;
    const geo::ScreenPoint near{static_cast<int32_t>(std::lround(c.mid.x * 10)),
                                static_cast<int32_t>(std::lround(-c.mid.y * 10))};
    a->ClosestVertex(near, fci, r);
    SCOPED_TRACE(c.s);
    ASSERT_EQ(r.Entity, a);
    EXPECT_EQ(r.OsModeFlag, osMidPoint);
    ExpectNear(r.closest_vertex, c.mid);
  }
}

TEST_F(Curves, ArcQuadrantsInsideTheRangeOnly) {
  doc.Globals().OSMode = osQuadrant;
  TFangContextInfo fci;
  fci.Fangrectwidth = 255;
  fci.map_fn = TenPixelsPerUnit();
  TArc_* a = Arc(3 * kPi / 2, kPi / 2);
  // Near (0, 10): the end at pi/2 is excluded, so the best is (10, 0).
  TFangResult r;
  a->ClosestVertex({0, -100}, fci, r);
  ASSERT_EQ(r.Entity, a);
  ExpectNear(r.closest_vertex, {10, 0, 0});
}

TEST_F(Curves, ThickArcOffersRaisedEndPoints) {
  doc.Globals().OSMode = osEndPoint;
  TFangContextInfo fci;
  fci.Fangrectwidth = 255;
  fci.map_fn = [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(-w.z * 10))};
  };
  TArc_* a = Arc(0, kPi / 2, 10, 5);
  TFangResult r;
  a->ClosestVertex({100, -50}, fci, r);
  ASSERT_EQ(r.Entity, a);
  ExpectNear(r.closest_vertex, {10, 0, 5});
}

TEST_F(Curves, EllipsePointsAndSnaps) {
  TEllipse_* full = list->AddEllipse(1, 1.0, 0, geo::ZAxis3D, 0, 0, 2 * kPi, {0, 0, 0}, {10, 0, 0}, 0.5);
  EXPECT_EQ(full->VirtualPoints().Count(), 33);
  ExpectNear(full->VirtualPoints()[8], {0, 5, 0});  // pi/2: end of the minor axis
  TEllipse_* back = list->AddEllipse(1, 1.0, 0, geo::ZAxis3D, 0, 3 * kPi / 2, kPi / 2, {0, 0, 0}, {10, 0, 0}, 0.5);
  // The sweep runs backwards (clockwise) from 3 pi / 2 to pi / 2, through
  // pi, not through 0. A sweep of -pi asks for -pi / (2 pi) * 32 = -16
  // samples, so it takes the least count, 4, at steps of -pi / 3: the points
  // (10 cos t, 5 sin t) at t = 3 pi / 2, 7 pi / 6, 5 pi / 6 and pi / 2.
  ASSERT_EQ(back->VirtualPoints().Count(), 4);
  const double c30 = 10 * std::sqrt(3.0) / 2;  // 10 |cos(7 pi / 6)| = 8.660
  const geo::TPoint3D expected[] = {{0, -5, 0}, {-c30, -2.5, 0}, {-c30, 2.5, 0}, {0, 5, 0}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    ExpectNear(back->VirtualPoints()[k], expected[k]);
  }

  // The midpoint snap lies on the ellipse, halfway through the parameters.
  doc.Globals().OSMode = osMidPoint;
  TFangContextInfo fci;
  fci.Fangrectwidth = 255;
  fci.map_fn = TenPixelsPerUnit();
  TEllipse_* quarter = list->AddEllipse(1, 1.0, 0, geo::ZAxis3D, 0, 0, kPi / 2, {0, 0, 0}, {10, 0, 0}, 0.5);
  TFangResult r;
  quarter->ClosestVertex({71, -35}, fci, r);
  ASSERT_EQ(r.Entity, quarter);
  ExpectNear(r.closest_vertex, {10 * std::cos(kPi / 4), 5 * std::sin(kPi / 4), 0});
}

TEST_F(Curves, SplineFromFitPointsAndOnItsControlPoints) {
  TEntityArgs a;
  a.ParentEntityList = list.get();
  a.EntityKind = ekSpline;
  auto s = std::make_unique<TSpline_>(a, geo::Origin3D, geo::Origin3D, 3, 0);
  s->SetFitPoints({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  const geo::TPointList& pts = s->SplinePoints();
  ASSERT_GE(pts.size(), 2u);
  ExpectNear(pts.front(), {0, 0, 0}, 1e-6);
  ExpectNear(pts.back(), {20, 0, 0}, 1e-6);
  for (const auto& p : pts) EXPECT_NEAR(p.y, 0, 1e-6);  // collinear fit points give a straight curve
  // Fit points after the construction: F0, F0 shifted towards F0 (stays),
  // F1 shifted 1e-5 towards F0, F2 shifted towards F1, F2.
  const geo::TPointList& f = s->FitPoints();
  ASSERT_EQ(f.size(), 4u);
  ExpectNear(f[1], {10 - 1e-5, 0, 0}, 1e-12);
  ExpectNear(f[2], {20 - 1e-5, 0, 0}, 1e-12);
  ExpectNear(f[3], {20, 0, 0});
  const geo::TDoubleArray& k = s->KnotValue();
  ASSERT_GE(k.size(), 8u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(k[static_cast<size_t>(i)], 0);
  EXPECT_EQ(k[k.size() - 1], k[k.size() - 4]);

  // A clamped cubic on four control points is a Bezier curve:
  // y(t) = 3 (1-t)^2 t * 8 + 3 (1-t) t^2 * 8 = 24 t (1 - t), largest at
  // t = 1/2 with y = 6 and x = (0 + 0 + 3 * 8 + 8) / 8 = 4.
  auto b = std::make_unique<TSpline_>(a, geo::Origin3D, geo::Origin3D, 3, 0);
  b->SetControlPoints({{0, 0, 0, 1}, {0, 8, 0, 1}, {8, 8, 0, 1}, {8, 0, 0, 1}});
  b->SetKnotValue({0, 0, 0, 0, 1, 1, 1, 1});
  const geo::TPointList& bp = b->SplinePoints();
  ASSERT_GE(bp.size(), 3u);
  ExpectNear(bp.front(), {0, 0, 0}, 1e-9);
  double ymax = 0;
  for (const auto& p : bp) {
    // Every point satisfies the curve: x(t) = 24 t^2 (1 - t) + 8 t^3 for the
    // t with y = 24 t (1 - t); check the symmetric bound instead.
    EXPECT_LE(p.y, 6 + 1e-9);
    EXPECT_GE(p.y, -1e-9);
    ymax = std::max(ymax, p.y);
  }
  EXPECT_NEAR(ymax, 6, 0.05);
}

TEST_F(Curves, SplineGuardsTooFewPoints) {
  TEntityArgs a;
  a.ParentEntityList = list.get();
  a.EntityKind = ekSpline;
  TSpline_ s(a, {1, 0, 0}, {1, 0, 0}, 3, 0);
  // Fit points without room for the control points: nothing is written.
  s.hardSetFitPoints({{0, 0, 0}, {5, 5, 0}, {10, 0, 0}, {15, 5, 0}});
  s.hardSetControlPoints({{0, 0, 0, 1}, {1, 1, 0, 1}});
  s.hardSetKnotValue({0, 0, 0, 0});
  EXPECT_FALSE(s.calcDeBoor());
  EXPECT_EQ(s.ControlPoints().size(), 2u);
  // One control point and one spline point: the end snap offers the curve's
  // ends and reads nothing beyond the lists.
  s.SetControlPoints({{0, 0, 0, 1}});
  s.SetSplinePoints({{3, 0, 0}, {4, 0, 0}});
  doc.Globals().OSMode = osEndPoint | osMidPoint;
  TFangContextInfo fci;
  fci.Fangrectwidth = 255;
  fci.map_fn = TenPixelsPerUnit();
  TFangResult r;
  s.ClosestVertex({30, 0}, fci, r);  // recomputes: one control point gives no curve
  EXPECT_EQ(r.Entity, nullptr);
  EXPECT_TRUE(s.SplinePoints().empty());
  // Bad knots or degree: an empty curve, no exception.
  s.SetControlPoints({{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 1}});
  s.SetKnotValue({0, 1});
  EXPECT_NO_THROW(s.SplinePoints());
}

TEST_F(Curves, SplineFlagChangeMarksDirtyHardSetDoesNot) {
  TEntityArgs a;
  a.ParentEntityList = list.get();
  a.EntityKind = ekSpline;
  TSpline_ s(a, geo::Origin3D, geo::Origin3D, 3, 0);
  s.SplinePoints();
  EXPECT_FALSE(s.PointsDirty());
  s.hardSetControlPoints({{0, 0, 0, 1}});
  EXPECT_FALSE(s.PointsDirty());
  s.SetDegree(2);
  EXPECT_TRUE(s.PointsDirty());
  s.SplinePoints();
  s.Move_({1, 2, 0});
  EXPECT_TRUE(s.PointsDirty());
  EXPECT_EQ(s.ControlPoints()[0].x, 1);
}

TEST_F(Curves, ConstructionLineDrawsCentredOnItsBase) {
  TXLine_* x = list->AddXLine(1, 1.0, 0, geo::ZAxis3D, 0, {5, 5, 0}, {2, 0, 0});
  EXPECT_EQ(x->P2(), (geo::TPoint3D{1, 0, 0}));
  x->Length = 100;
  x->CalculateEnds();
  EXPECT_EQ(x->CalculatedP1(), (geo::TPoint3D{-45, 5, 0}));
  EXPECT_EQ(x->CalculatedP2(), (geo::TPoint3D{55, 5, 0}));
  x->Move_({10, 0, 0});
  EXPECT_EQ(x->P1(), (geo::TPoint3D{5, 5, 0}));
  TXLine_* zero = list->AddXLine(1, 1.0, 0, geo::ZAxis3D, 0, {0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(zero->P2(), geo::XAxis3D);
  TFangContextInfo fci;
  fci.map_fn = TenPixelsPerUnit();
  EXPECT_FALSE(x->IsTouchRect3D(fci, {-1000, -1000}, {1000, 1000}));
}

TEST_F(Curves, FactoryMakesTheNewKinds) {
  for (uint8_t kind : {ekArc, ekEllipse, ekHatch, ekSpline, ekInsert, ekViewport, ekLeader, ekPlane}) {
    TCAD_Entity* e = list->NewItem(kind);
    ASSERT_NE(e, nullptr) << int(kind);
    EXPECT_EQ(e->EntityKind(), kind);
  }
  EXPECT_EQ(list->NewItem(ekXLine), nullptr);  // only through AddXLine
}

}  // namespace
}  // namespace curve_entities_test
}  // namespace velta::cad
