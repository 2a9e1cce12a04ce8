// Entity-pair intersections as tables of shapes and expected points, and
// the intersection snap of an arc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cad/entities/arc.h"
#include "cad/entities/entity_intersections.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/tests/entity_fixture.h"

namespace velta::cad {
namespace {

using testing::EntityFixture;
constexpr double kPi = geo::Pi;

std::vector<geo::TPoint3D> Sorted(const geo::TPoint3DList& l) {
  std::vector<geo::TPoint3D> v;
  for (int32_t i = 0; i < l.Count(); ++i) v.push_back(l[i]);
  std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  return v;
}

void ExpectPoints(const geo::TPoint3DList& got, std::vector<geo::TPoint3D> want) {
  const auto g = Sorted(got);
  ASSERT_EQ(g.size(), want.size());
  std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  for (size_t i = 0; i < g.size(); ++i) {
    EXPECT_NEAR(g[i].x, want[i].x, 1e-6) << i;
    EXPECT_NEAR(g[i].y, want[i].y, 1e-6) << i;
    EXPECT_NEAR(g[i].z, want[i].z, 1e-6) << i;
  }
}

class Intersections : public EntityFixture {
 protected:
  TLWPolyline_* Poly(const geo::TPointList& pts, int16_t flag70, const geo::TBulgelist* bulges = nullptr) {
    TEntityArgs a;
    a.ParentEntityList = list.get();
    a.EntityKind = ekLWPolyline;
    auto p = std::make_unique<TLWPolyline_>(a, pts, bulges, 0, 0, flag70);
    TLWPolyline_* r = p.get();
    list->AddEntity(std::move(p));
    return r;
  }
};

TEST_F(Intersections, LineWithCurves) {
  struct Case {
    const char* name;
    geo::TPoint3D a, b;
    int curve;  // 0 circle, 1 arc 0..pi, 2 ellipse (10, 5)
    std::vector<geo::TPoint3D> want;
  } cases[] = {
      {"through the circle", {-20, 0, 0}, {20, 0, 0}, 0, {{-10, 0, 0}, {10, 0, 0}}},
      {"segment ends inside", {0, 0, 0}, {20, 0, 0}, 0, {{10, 0, 0}}},
      {"misses", {-20, 15, 0}, {20, 15, 0}, 0, {}},
      {"upper half only", {0, -20, 0}, {0, 20, 0}, 1, {{0, 10, 0}}},
      {"ellipse major axis", {-20, 0, 0}, {20, 0, 0}, 2, {{-10, 0, 0}, {10, 0, 0}}},
      {"ellipse minor axis", {0, -20, 0}, {0, 20, 0}, 2, {{0, -5, 0}, {0, 5, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLine_* l = Line(c.a, c.b);
    geo::TPoint3DList pts;
    if (c.curve == 0) {
      IntersectLineCircle(*l, *Circle({0, 0, 0}, 10), pts, true);
    } else if (c.curve == 1) {
      IntersectLineArc(*l, *list->AddArc(1, 1.0, 0, geo::ZAxis3D, 0, 0, kPi, {0, 0, 0}, 10), pts, true);
    } else {
      IntersectLineEllipse(*l, *list->AddEllipse(1, 1.0, 0, geo::ZAxis3D, 0, 0, 2 * kPi, {0, 0, 0}, {10, 0, 0}, 0.5),
                           pts, true);
    }
    ExpectPoints(pts, c.want);
  }
}

TEST_F(Intersections, RotatedEllipseAndDegenerateRatio) {
  // Major axis along +Y (length 10), minor 5 along -X.
  TEllipse_* e = list->AddEllipse(1, 1.0, 0, geo::ZAxis3D, 0, 0, 2 * kPi, {1, 1, 0}, {0, 10, 0}, 0.5);
  geo::TPoint3DList pts;
  IntersectLineEllipse(*Line({-20, 1, 0}, {20, 1, 0}), *e, pts, true);
  ExpectPoints(pts, {{-4, 1, 0}, {6, 1, 0}});
  TEllipse_* flat = list->AddEllipse(1, 1.0, 0, geo::ZAxis3D, 0, 0, 2 * kPi, {0, 0, 0}, {10, 0, 0}, 0);
  geo::TPoint3DList none;
  EXPECT_FALSE(IntersectLineEllipse(*Line({0, -20, 0}, {0, 20, 0}), *flat, none, true));
}

TEST_F(Intersections, CirclesAndArcs) {
  TCircle_* a = Circle({0, 0, 0}, 5);
  TCircle_* b = Circle({8, 0, 0}, 5);
  geo::TPoint3DList pts;
  IntersectCircleCircle(*a, *b, pts);
  ExpectPoints(pts, {{4, -3, 0}, {4, 3, 0}});
  TArc_* upper = list->AddArc(1, 1.0, 0, geo::ZAxis3D, 0, 0, kPi, {8, 0, 0}, 5);
  geo::TPoint3DList one;
  IntersectCircleArc(*a, *upper, one);
  ExpectPoints(one, {{4, 3, 0}});
}

TEST_F(Intersections, LineWithPolylines) {
  TLWPolyline_* open = Poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, 0);
  TLWPolyline_* closed = Poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, 1);
  geo::TPoint3DList p1, p2;
  TLine_* l = Line({5, 5, 0}, {-5, 5, 0});
  IntersectLineLWPolyline(*l, *open, p1, true);
  IntersectLineLWPolyline(*l, *closed, p2, true);
  EXPECT_EQ(p1.Count(), 0);  // the open polyline has no closing edge
  ExpectPoints(p2, {{0, 5, 0}});
  // Through the shared vertex (10, 0): once for each segment.
  geo::TPoint3DList p3;
  IntersectLineLWPolyline(*Line({5, -5, 0}, {15, 5, 0}), *open, p3, true);
  EXPECT_EQ(p3.Count(), 2);
  // A half-circle bulge from (0, 0) to (10, 0) below the chord.
  const geo::TBulgelist bulges{1.0, 0};
  TLWPolyline_* bulged = Poly({{0, 0, 0}, {10, 0, 0}}, 0, &bulges);
  geo::TPoint3DList p4;
  IntersectLineLWPolyline(*Line({5, -10, 0}, {5, 10, 0}), *bulged, p4, true);
  ExpectPoints(p4, {{5, -5, 0}});
}

TEST_F(Intersections, LinePointListTakesTheClosingEdgeAndNoDuplicates) {
  const geo::TPointList square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  geo::TPoint3DList pts;
  pts.Add({99, 99, 99});  // cleared first
  IntersectLinePointList({-5, 5, 0}, {15, 5, 0}, square, false, pts);
  ExpectPoints(pts, {{0, 5, 0}, {10, 5, 0}});
  // Through the corner (0, 0): two edges meet there, one point is kept.
  IntersectLinePointList({-5, -5, 0}, {15, 15, 0}, square, false, pts);
  ExpectPoints(pts, {{0, 0, 0}, {10, 10, 0}});
}

TEST_F(Intersections, ArcSnapsToTheCrossingWithALine) {
  doc.Globals().OSMode = osIntersection;
  TArc_* arc = list->AddArc(1, 1.0, 0, geo::ZAxis3D, 0, 0, kPi, {0, 0, 0}, 10);
  TLine_* l = Line({0, -20, 0}, {0, 20, 0});
  TEllipse_* skipped = list->AddEllipse(1, 1.0, 0, geo::ZAxis3D, 0, 0, 2 * kPi, {0, 0, 0}, {9, 0, 0}, 0.5);
  TFangContextInfo fci;
  fci.Fangrectwidth = 20;
  fci.map_fn = [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(-w.y * 10))};
  };
  TFangResult r;
  r.EList = {arc, skipped, l};
  EXPECT_TRUE(arc->IsIntersection({1, -99}, 0, fci, r));
  EXPECT_EQ(r.Entity, arc);
  EXPECT_EQ(r.OsModeFlag, osIntersection);
  EXPECT_NEAR(r.closest_vertex.x, 0, 1e-9);
  EXPECT_NEAR(r.closest_vertex.y, 10, 1e-9);
}

}  // namespace
}  // namespace velta::cad
