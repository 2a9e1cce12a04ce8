// Entity-pair intersections as tables of shapes and expected points, and
// the intersection snap of an arc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "cad/entities/arc.h"
#include "cad/entities/block_list.h"
#include "cad/entities/entity_intersections.h"
#include "cad/entities/face.h"
#include "cad/entities/insert.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/polyline.h"
#include "cad/entities/tests/entity_fixture.h"

namespace velta::cad {
namespace intersections_test {
namespace {

using testing::EntityFixture;
constexpr double kIntersectionPi = geo::Pi;

// Orders by x, then y, so that a result can be compared whatever order the routine found it in.
// Duplicates are kept.
std::vector<geo::TPoint3D> Sorted(const geo::TPoint3DList& l) {
  std::vector<geo::TPoint3D> v;
  for (int32_t i = 0; i < l.Count(); ++i) v.push_back(l[i]);
  std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  return v;
}

// Compares as multisets: a point reported twice fails the count. The size assertion leaves this
// function before the loop could index past the shorter list, but the calling test goes on.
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
  // flag70 is 0 for an open polyline and 1 for a closed one. The list becomes the owner, so the
  // raw pointer is taken before the move empties p.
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

// The final argument true counts hits on the drawn segment only: from (0, 0) to (20, 0) the circle
// is met at x = 10, while x = -10 would need the line extended backwards. The arc in turn drops
// (0, -10), which lies at 270 degrees, outside 0 to 180.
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
    // Adds the case name to any failure in this round, since the cases share the same check lines.
    SCOPED_TRACE(c.name);
    TLine_* l = Line(c.a, c.b);
    geo::TPoint3DList pts;
    if (c.curve == 0) {
      IntersectLineCircle(*l, *Circle({0, 0, 0}, 10), pts, true);
    } else if (c.curve == 1) {
      IntersectLineArc(*l, *list->AddArc(1, 1.0, 0, geo::ZAxis3D, 0, 0, kIntersectionPi, {0, 0, 0}, 10), pts, true);
    } else {
      IntersectLineEllipse(
          *l, *list->AddEllipse(1, 1.0, 0, geo::ZAxis3D, 0, 0, 2 * kIntersectionPi, {0, 0, 0}, {10, 0, 0}, 0.5), pts,
          true);
    }
    ExpectPoints(pts, c.want);
  }
}

TEST_F(Intersections, RotatedEllipseAndDegenerateRatio) {
  // Major axis along +Y (length 10), minor 5 along -X.
  TEllipse_* e = list->AddEllipse(1, 1.0, 0, geo::ZAxis3D, 0, 0, 2 * kIntersectionPi, {1, 1, 0}, {0, 10, 0}, 0.5);
  // The major axis vector is relative to the centre (1, 1). The line y = 1 therefore runs along
  // the minor axis, 10 * 0.5 = 5 to either side: x = 1 - 5 = -4 and x = 1 + 5 = 6.
  geo::TPoint3DList pts;
  IntersectLineEllipse(*Line({-20, 1, 0}, {20, 1, 0}), *e, pts, true);
  ExpectPoints(pts, {{-4, 1, 0}, {6, 1, 0}});
  // With ratio 0 the ellipse has no extent across its major axis. The line passes through its
  // centre, yet the routine has to report no hit.
  TEllipse_* flat = list->AddEllipse(1, 1.0, 0, geo::ZAxis3D, 0, 0, 2 * kIntersectionPi, {0, 0, 0}, {10, 0, 0}, 0);
  geo::TPoint3DList none;
  EXPECT_FALSE(IntersectLineEllipse(*Line({0, -20, 0}, {0, 20, 0}), *flat, none, true));
}

TEST_F(Intersections, CirclesAndArcs) {
  TCircle_* a = Circle({0, 0, 0}, 5);
  TCircle_* b = Circle({8, 0, 0}, 5);
  geo::TPoint3DList pts;
  // The centres are 8 apart, so the crossings lie at x = 4 and y = +-sqrt(25 - 16) = +-3.
  IntersectCircleCircle(*a, *b, pts);
  ExpectPoints(pts, {{4, -3, 0}, {4, 3, 0}});
  // Seen from (8, 0), the point (4, 3) is at about 143 degrees and is on the arc; (4, -3) is at
  // about 217 degrees and is not.
  TArc_* upper = list->AddArc(1, 1.0, 0, geo::ZAxis3D, 0, 0, kIntersectionPi, {8, 0, 0}, 5);
  geo::TPoint3DList one;
  IntersectCircleArc(*a, *upper, one);
  ExpectPoints(one, {{4, 3, 0}});
}

TEST_F(Intersections, LineWithPolylines) {
  TLWPolyline_* open = Poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, 0);
  TLWPolyline_* closed = Poly({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, 1);
  geo::TPoint3DList p1, p2;
  // The line stops at x = 5 and so never reaches the edge x = 10. Only the edge from (0, 10) back
  // to (0, 0) is in its way, and that one exists only in the closed polyline.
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
  // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180 degrees, and a positive
  // value runs counter-clockwise. From (0, 0) to (10, 0) that gives centre (5, 0), radius 5 and
  // the lowest point (5, -5). The second bulge belongs to the last vertex, which starts no segment
  // in an open polyline.
  TLWPolyline_* bulged = Poly({{0, 0, 0}, {10, 0, 0}}, 0, &bulges);
  geo::TPoint3DList p4;
  IntersectLineLWPolyline(*Line({5, -10, 0}, {5, 10, 0}), *bulged, p4, true);
  ExpectPoints(p4, {{5, -5, 0}});
}

TEST_F(Intersections, LinePointListTakesTheClosingEdgeAndNoDuplicates) {
  const geo::TPointList square{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  geo::TPoint3DList pts;
  pts.Add({99, 99, 99});  // cleared first
  // The square's last point does not repeat the first, so the hit at x = 0 can come only from the
  // edge that closes the loop.
  IntersectLinePointList({-5, 5, 0}, {15, 5, 0}, square, false, pts);
  ExpectPoints(pts, {{0, 5, 0}, {10, 5, 0}});
  // Through the corner (0, 0): two edges meet there, one point is kept.
  IntersectLinePointList({-5, -5, 0}, {15, 15, 0}, square, false, pts);
  ExpectPoints(pts, {{0, 0, 0}, {10, 10, 0}});
}

TEST_F(Intersections, ArcSnapsToTheCrossingWithALine) {
  doc.Globals().OSMode = osIntersection;
  TArc_* arc = list->AddArc(1, 1.0, 0, geo::ZAxis3D, 0, 0, kIntersectionPi, {0, 0, 0}, 10);
  TLine_* l = Line({0, -20, 0}, {0, 20, 0});
  TEllipse_* skipped = list->AddEllipse(1, 1.0, 0, geo::ZAxis3D, 0, 0, 2 * kIntersectionPi, {0, 0, 0}, {9, 0, 0}, 0.5);
  TFangContextInfo fci;
  fci.Fangrectwidth = 20;
  // Ten pixels to a unit, with y pointing down on the screen. The crossing (0, 10) maps to (0,
  // -100), so the click at (1, -99) is one pixel off in each direction.
  fci.map_fn = [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(-w.y * 10))};
  };
  TFangResult r;
  // The arc is in its own candidate list, which must not disturb the search. The ellipse reaches
  // at most 9 from the shared centre and so lies inside the arc's radius of 10.
  r.EList = {arc, skipped, l};
  EXPECT_TRUE(arc->IsIntersection({1, -99}, 0, fci, r));
  EXPECT_EQ(r.Entity, arc);
  EXPECT_EQ(r.OsModeFlag, osIntersection);
  // The snap returns the computed crossing, not the clicked place, which would be (0.1, 9.9) in
  // drawing units.
  EXPECT_NEAR(r.closest_vertex.x, 0, 1e-9);
  EXPECT_NEAR(r.closest_vertex.y, 10, 1e-9);
}

// The general polyline and the 3D face with every partner the pair table
// names; points from hand geometry (circle x^2 + y^2 = r^2, ellipse
// (x/10)^2 + (y/5)^2 = 1).
class ShapePairs : public Intersections {
 protected:
  // Each pair is a vertex and the bulge of the segment that starts there, so the last bulge
  // matters only when the polyline is closed.
  TPolyline_* Polyline(std::initializer_list<std::pair<geo::TPoint3D, double>> vertices, uint8_t flag70) {
    geo::TVertexList v;
    for (const auto& [p, bulge] : vertices) v.AddPoint(p, bulge);
    TEntityArgs a;
    a.ParentEntityList = list.get();
    a.EntityKind = ekPolyline;
    auto e = std::make_unique<TPolyline_>(a, geo::Origin3D, &v, 0, 0, flag70);
    TPolyline_* r = e.get();
    list->AddEntity(std::move(e));
    return r;
  }
  // Starts at the origin and runs counter-clockwise, which makes the left edge x = 0 the closing
  // one. With flag 0 that edge is absent, and the expected points below depend on it.
  TPolyline_* Square10(uint8_t flag70) {
    return Polyline({{{0, 0, 0}, 0}, {{10, 0, 0}, 0}, {{10, 10, 0}, 0}, {{0, 10, 0}, 0}}, flag70);
  }
  // A face needs no closing flag: the edge from p4 back to p1 belongs to it, as the hits on x = 0
  // below show.
  T3DFace_* Face(const geo::TPoint3D& p1, const geo::TPoint3D& p2, const geo::TPoint3D& p3, const geo::TPoint3D& p4) {
    return list->Add3DFace(1, 1, geo::ZAxis3D, 0, p1, p2, p3, p4, 0);
  }
  T3DFace_* FaceSquare10() { return Face({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}); }
  TEllipse_* Ellipse10x5() {
    return list->AddEllipse(1, 1.0, 0, geo::ZAxis3D, 0, 0, 2 * kIntersectionPi, {0, 0, 0}, {10, 0, 0}, 0.5);
  }
};

TEST_F(ShapePairs, PolylinesAndFacesWithTheirPartners) {
  // The lambdas build their shapes when the case runs, not when the table is set up. An empty want
  // also means that the routine has to return false.
  struct Case {
    const char* name;
    std::function<bool(geo::TPoint3DList&)> run;
    std::vector<geo::TPoint3D> want;
  } cases[] = {
      {"line with the closing segment of a closed polyline",
       [&](auto& p) {
         return IntersectLinePolyline(*Line({5, 5, 0}, {-5, 5, 0}), *Square10(1), p, true);
       },
       {{0, 5, 0}}},
      {"line with an open polyline: no closing segment",
       [&](auto& p) {
         return IntersectLinePolyline(*Line({5, 5, 0}, {-5, 5, 0}), *Square10(0), p, true);
       },
       {}},
      {"line with a bulge (half circle below (0,0)-(10,0), centre (5,0), r 5)",
       [&](auto& p) {
         return IntersectLinePolyline(*Line({5, -10, 0}, {5, 10, 0}), *Polyline({{{0, 0, 0}, 1}, {{10, 0, 0}, 0}}, 0),
                                      p, true);
       },
       {{5, -5, 0}}},
      {"line through a face",
       [&](auto& p) {
         return IntersectLine3DFace(*Line({-5, 5, 0}, {15, 5, 0}), *FaceSquare10(), p, true);
       },
       {{0, 5, 0}, {10, 5, 0}}},
      {"short line inside a face, as segments: none",
       [&](auto& p) {
         return IntersectLine3DFace(*Line({2, 5, 0}, {3, 5, 0}), *FaceSquare10(), p, true);
       },
       {}},
      {"short line inside a face, as infinite lines",
       [&](auto& p) {
         // Same shapes as in the case before, but with false the line is extended both ways. y = 5
         // then meets the edges x = 0 and x = 10 and runs parallel to the other two.
         return IntersectLine3DFace(*Line({2, 5, 0}, {3, 5, 0}), *FaceSquare10(), p, false);
       },
       {{0, 5, 0}, {10, 5, 0}}},
      {"circle r 5 with the polyline (-10,0)-(10,0)-(10,10)",
       [&](auto& p) {
         // Both hits lie on the first segment. The second one, at x = 10, is twice the radius away
         // from the centre.
         return IntersectCirclePolyline(*Circle({0, 0, 0}, 5),
                                        *Polyline({{{-10, 0, 0}, 0}, {{10, 0, 0}, 0}, {{10, 10, 0}, 0}}, 0), p);
       },
       {{-5, 0, 0}, {5, 0, 0}}},
      {"circle r 5 about the face's corner",
       [&](auto& p) {
         // The circle also passes through (-5, 0) and (0, -5), but these lie on the extensions of
         // the face's edges, not on the edges.
         return IntersectCircle3DFace(*Circle({0, 0, 0}, 5), *FaceSquare10(), p);
       },
       {{5, 0, 0}, {0, 5, 0}}},
      {"arc pi/4..pi with the face: (5,0) lies outside the arc",
       [&](auto& p) {
         return IntersectArc3DFace(
             *list->AddArc(1, 1.0, 0, geo::ZAxis3D, 0, kIntersectionPi / 4, kIntersectionPi, {0, 0, 0}, 5),
             *FaceSquare10(), p);
       },
       {{0, 5, 0}}},
      {"arc pi/4..pi with y = 3: x = -4 (143 degrees) only, not x = 4 (37 degrees)",
       [&](auto& p) {
         return IntersectArcPolyline(
             *list->AddArc(1, 1.0, 0, geo::ZAxis3D, 0, kIntersectionPi / 4, kIntersectionPi, {0, 0, 0}, 5),
             *Polyline({{{-10, 3, 0}, 0}, {{10, 3, 0}, 0}}, 0), p);
       },
       {{-4, 3, 0}}},
      {"overlapping faces",
       [&](auto& p) {
         // The right edge x = 10 of the first face meets the bottom edge y = 5 of the second, and
         // the top edge y = 10 meets its left edge x = 5.
         return Intersect3DFace3DFace(*FaceSquare10(), *Face({5, 5, 0}, {15, 5, 0}, {15, 15, 0}, {5, 15, 0}), p);
       },
       {{10, 5, 0}, {5, 10, 0}}},
      {"face with a lightweight polyline",
       [&](auto& p) {
         return Intersect3DFaceLWPolyline(*FaceSquare10(), *Poly({{-5, 5, 0}, {15, 5, 0}}, 0), p);
       },
       {{0, 5, 0}, {10, 5, 0}}},
      {"face with a polyline",
       [&](auto& p) {
         return Intersect3DFacePolyline(*FaceSquare10(), *Polyline({{{5, -5, 0}, 0}, {{5, 15, 0}, 0}}, 0), p);
       },
       {{5, 0, 0}, {5, 10, 0}}},
      {"face with a bulge of a polyline (centre (5,0), r 5, below)",
       [&](auto& p) {
         // On y = -3 the half circle gives (x - 5)^2 = 25 - 9 = 16, so x = 1 and x = 9; on y = -2
         // it gives 25 - 4 = 21. The face's short sides at x = -10 and x = 20 are out of its
         // reach.
         return Intersect3DFacePolyline(*Face({-10, -3, 0}, {20, -3, 0}, {20, -2, 0}, {-10, -2, 0}),
                                        *Polyline({{{0, 0, 0}, 1}, {{10, 0, 0}, 0}}, 0), p);
       },
       {{1, -3, 0}, {9, -3, 0}, {5 - std::sqrt(21.0), -2, 0}, {5 + std::sqrt(21.0), -2, 0}}},
      {"polyline with polyline, straight and bulge",
       [&](auto& p) {
         // The vertical line would meet a full circle at (5, 5) too; the bulge covers only the
         // lower half, so one point is left.
         return IntersectPolylinePolyline(*Polyline({{{0, 0, 0}, 1}, {{10, 0, 0}, 0}}, 0),
                                          *Polyline({{{5, -10, 0}, 0}, {{5, 10, 0}, 0}}, 0), p);
       },
       {{5, -5, 0}}},
      {"polyline with polyline, both closed squares",
       [&](auto& p) {
         // The point (5, 10) lies on the second square's closing edge, from (5, 15) back to (5,
         // 5), and would be lost if only the first polyline were closed.
         return IntersectPolylinePolyline(
             *Square10(1), *Polyline({{{5, 5, 0}, 0}, {{15, 5, 0}, 0}, {{15, 15, 0}, 0}, {{5, 15, 0}, 0}}, 1), p);
       },
       {{10, 5, 0}, {5, 10, 0}}},
      {"ellipse with a polyline: the chord, the bulge not applied",
       [&](auto& p) {
         // A bulge of 1 over this chord would be a half circle of radius 20, which stays clear of
         // the ellipse. The two hits at x = -10 and x = 10 can therefore come only from the
         // straight chord.
         return IntersectEllipsePolyline(*Ellipse10x5(), *Polyline({{{-20, 0, 0}, 1}, {{20, 0, 0}, 0}}, 0), p);
       },
       {{-10, 0, 0}, {10, 0, 0}}},
      {"ellipse with a face edge x = 0",
       [&](auto& p) {
         return IntersectEllipse3DFace(*Ellipse10x5(), *Face({0, -20, 0}, {20, -20, 0}, {20, 20, 0}, {0, 20, 0}), p);
       },
       {{0, -5, 0}, {0, 5, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    geo::TPoint3DList pts;
    // With a fresh list the return value and the presence of points have to agree.
    EXPECT_EQ(c.run(pts), !c.want.empty());
    ExpectPoints(pts, c.want);
  }
}

TEST_F(ShapePairs, WalkOrderSharedVerticesAndKeptPoints) {
  // The closing segment comes last: (10,5) before (0,5).
  geo::TPoint3DList pts;
  IntersectLinePolyline(*Line({-5, 5, 0}, {15, 5, 0}), *Square10(1), pts, true);
  // Checked by index, because ExpectPoints sorts and would hide the order. The order follows the
  // polyline's segments, not the direction of the line, which meets x = 0 first.
  ASSERT_EQ(pts.Count(), 2);
  EXPECT_NEAR(pts[0].x, 10, 1e-9);
  EXPECT_NEAR(pts[1].x, 0, 1e-9);
  // Through the shared vertex (10, 0): once per segment.
  geo::TPoint3DList twice;
  // No duplicates are removed here, unlike in IntersectLinePointList, so a caller that counts
  // crossings has to expect a shared vertex twice.
  IntersectLinePolyline(*Line({5, -5, 0}, {15, 5, 0}), *Square10(0), twice, true);
  ExpectPoints(twice, {{10, 0, 0}, {10, 0, 0}});
  // Points already in the list stay; the face routine answers for itself.
  geo::TPoint3DList kept;
  // Neither call below finds a crossing, so this point alone decides what they return: the face
  // routine still says false, while the circle routine says true because the list is not empty. A
  // caller that wants to know about this one call has to pass an empty list to the latter.
  kept.Add({99, 99, 0});
  EXPECT_FALSE(IntersectLine3DFace(*Line({20, 20, 0}, {30, 20, 0}), *FaceSquare10(), kept, true));
  EXPECT_TRUE(IntersectCirclePolyline(*Circle({50, 50, 0}, 1), *Square10(1), kept));
  EXPECT_EQ(kept.Count(), 1);
  // A closed polyline without vertices has no segment.
  geo::TPoint3DList none;
  // The closed flag must not lead to a closing segment when there is no first or last vertex to
  // join.
  EXPECT_FALSE(IntersectLinePolyline(*Line({-5, 5, 0}, {15, 5, 0}), *Polyline({}, 1), none, true));
}

TEST_F(ShapePairs, SnappingEntitiesFindTheirCrossings) {
  doc.Globals().OSMode = osIntersection;
  TFangContextInfo fci;
  fci.Fangrectwidth = 20;
  fci.map_fn = [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(-w.y * 10))};
  };
  // A block with a vertical line, inserted at (40, 0).
  TCAD_Block* block = doc.Blockliste()->NewItem();
  block->SetBlockName(u"B");
  // In block coordinates the line stands at x = 0. The insert shifts it to x = 40, where it
  // crosses through_insert at (40, 0).
  block->EntityList().AddLine(1, 1.0, 0, geo::ZAxis3D, 0, {0, -5, 0}, {0, 5, 0});
  TEntityArgs ia;
  ia.ParentEntityList = list.get();
  ia.EntityKind = ekInsert;
  auto ins_owned =
      std::make_unique<TInsert_>(ia, geo::TPoint3D{40, 0, 0}, geo::TPoint3D{1, 1, 1}, 0, 0, 0, 0, 1, 1, u"B");
  TInsert_* insert = ins_owned.get();
  list->AddEntity(std::move(ins_owned));

  // The field at is compared only when found is true, so the misses leave it at zero.
  struct Case {
    const char* name;
    TCAD_Entity* snapper;
    std::vector<TCAD_Entity*> candidates;
    geo::TPoint3D near;  // where the click is
    bool found;
    geo::TPoint3D at;
  };
  // These shapes are shared by the cases, which differ in who snaps, which candidates it gets and
  // where the click is.
  TCircle_* circle = Circle({0, 0, 0}, 5);
  TLine_* horizontal = Line({-20, 0, 0}, {20, 0, 0});
  TEllipse_* ellipse = Ellipse10x5();
  T3DFace_* face = FaceSquare10();
  TPolyline_* pl = Polyline({{{5, -5, 0}, 0}, {{5, 15, 0}, 0}}, 0);
  TLWPolyline_* lw = Poly({{-5, 5, 0}, {15, 5, 0}}, 0);
  TLine_* through_insert = Line({30, 0, 0}, {50, 0, 0});
  const Case cases[] = {
      {"circle: the line it crosses, the ellipse skipped",
       circle,
       {horizontal, ellipse},
       {5.1, 0.1, 0},
       true,
       {5, 0, 0}},
      {"circle: an ellipse alone gives nothing", circle, {ellipse}, {10, 0, 0}, false, {}},
      {"line with a face", horizontal, {face}, {10.1, 0.1, 0}, true, {10, 0, 0}},
      {"line with a polyline", horizontal, {pl}, {5, 0.1, 0}, true, {5, 0, 0}},
      {"face with a lightweight polyline", face, {lw}, {0.1, 5, 0}, true, {0, 5, 0}},
      {"polyline with a face", pl, {face}, {5, 10.1, 0}, true, {5, 10, 0}},
      {"lightweight polyline with a polyline: no pair in its row", lw, {pl}, {5.1, 5, 0}, false, {}},
      {"lightweight polyline with a face", lw, {face}, {10.1, 5, 0}, true, {10, 5, 0}},
      {"line with the line of an inserted block", through_insert, {insert}, {40.1, 0, 0}, true, {40, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new result for each case, so that a hit from an earlier one cannot pass for a hit here.
    TFangResult r;
    r.EList = c.candidates;
    // The click goes through the same mapping as the entities: (5.1, 0.1) becomes (51, -1), one
    // pixel from the crossing at (50, 0) in each direction.
    const geo::ScreenPoint click = fci.map_fn(c.near, nullptr);
    EXPECT_EQ(c.snapper->IsIntersection(click, 0, fci, r), c.found);
    if (!c.found) continue;
    EXPECT_EQ(r.Entity, c.snapper);
    EXPECT_EQ(r.OsModeFlag, osIntersection);
    EXPECT_NEAR(r.closest_vertex.x, c.at.x, 1e-9);
    EXPECT_NEAR(r.closest_vertex.y, c.at.y, 1e-9);
  }
  // The search through the insert has to leave the block's matrix at unit. The block's entities
  // belong to the block, not to one insert, so a leftover shift of 40 would carry over to later
  // uses.
  EXPECT_EQ(block->EntityList().parentMatrix, geo::UnitMatrix);
  // The entity the caller excludes is no candidate of a line.
  TFangContextInfo excluding = fci;
  // Set on a copy, because fci is used again for the ray. The table above shows that this line and
  // face do snap at (10, 0), so the miss comes from the exclusion.
  excluding.ExcludeEntity = face;
  TFangResult r;
  r.EList = {face};
  EXPECT_FALSE(horizontal->IsIntersection(fci.map_fn({10, 0, 0}, nullptr), 0, excluding, r));
  // A ray has no crossings.
  auto* ray = list->AddRay(1, 1.0, 0, geo::ZAxis3D, 0, {-20, 5, 0}, {1, 0, 0});
  if (ray != nullptr) {
    // The ray runs along y = 5 through the face's edge at (0, 5), and the click is exactly there,
    // so neither distance nor geometry explains the miss.
    TFangResult rr;
    rr.EList = {face};
    EXPECT_FALSE(ray->IsIntersection(fci.map_fn({0, 5, 0}, nullptr), 0, fci, rr));
  }
}

}  // namespace
}  // namespace intersections_test
}  // namespace velta::cad
