#include <cmath>

#include <gtest/gtest.h>

#include "cad/entities/lwpolyline.h"
#include "cad/entities/polyline.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/gl/tests/recording_api.h"

namespace velta::cad {
namespace lwpolyline_test {
namespace {

using testing::EntityFixture;

std::unique_ptr<TLWPolyline_> Poly(TCAD_EntityList* list, const geo::TPointList& pts, const geo::TBulgelist* bulges,
                                   int16_t flag70, double thickness = 0) {
  TEntityArgs a;
  a.ParentEntityList = list;
  a.EntityKind = ekLWPolyline;
  a.Thickness = thickness;
  return std::make_unique<TLWPolyline_>(a, pts, bulges, 0, 0, flag70);
}

const geo::TPointList kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

geo::coord_convert LwTenPixelsPerUnit() {
  return [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(-w.y * 10))};
  };
}

// An oblique view in which the height shows: x to the right, y and z both
// upwards (10 pixels per unit).
geo::coord_convert ObliqueTenPixelsPerUnit() {
  return [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)),
                            static_cast<int32_t>(std::lround(-(w.y + w.z) * 10))};
  };
}

std::unique_ptr<TPolyline_> GeneralPoly(TCAD_EntityList* list, const geo::TPointList& pts, double thickness) {
  TEntityArgs a;
  a.ParentEntityList = list;
  a.Thickness = thickness;
  geo::TVertexList vertices;
  for (const geo::TPoint3D& p : pts) {
    auto v = std::make_unique<geo::TZQVertex>();
    v->FP = p;
    vertices.Insert(vertices.Count(), std::move(v));
  }
  return std::make_unique<TPolyline_>(a, geo::Origin3D, &vertices, 0, 0, 1);
}

TEST_F(EntityFixture, LightweightOutlineFollowsItsBulges) {
  auto straight = Poly(list.get(), {{0, 0, 0}, {10, 0, 0}}, nullptr, 0);
  EXPECT_EQ(straight->VirtualPoints().size(), 2u);
  EXPECT_FALSE(straight->hasBulges());
  // A bulge of 1 is a half circle, counter-clockwise from the first to the
  // second vertex: it passes below the chord, through (5, -5).
  const geo::TBulgelist bulges = {1, 0};
  auto arc = Poly(list.get(), {{0, 0, 0}, {10, 0, 0}}, &bulges, 0);
  ASSERT_GT(arc->VirtualPoints().size(), 3u);
  EXPECT_TRUE(arc->hasBulges());
  double ymin = 1;
  for (const geo::TPoint3D& p : arc->VirtualPoints()) {
    EXPECT_NEAR(geo::Distance3D(p, {5, 0, 0}), 5, 1e-9);
    ymin = std::min(ymin, p.y);
  }
  EXPECT_NEAR(ymin, -5, 0.05);  // the chord points come close to the bottom
  EXPECT_EQ(arc->VirtualPoints().front(), (geo::TPoint3D{0, 0, 0}));
  EXPECT_NEAR(arc->VirtualPoints().back().x, 10, 1e-9);
  // Only the low byte of the segment count is used: 288 tessellates like 32.
  const size_t at32 = arc->VirtualPoints().size();
  arc->SetSegments(288);
  EXPECT_EQ(arc->VirtualPoints().size(), at32);
  arc->SetSegments(64);
  EXPECT_GT(arc->VirtualPoints().size(), at32);
}

TEST_F(EntityFixture, OpenTwoPointPolylineCanBePickedAndSnapped) {
  auto p = Poly(list.get(), {{0, 0, 0}, {10, 0, 0}}, nullptr, 0);
  TFangContextInfo fci;
  fci.Fangrectwidth = 4;
  fci.map_fn = LwTenPixelsPerUnit();
  EXPECT_TRUE(p->IsTouchRect3D(fci, {48, -2}, {52, 2}));
  EXPECT_FALSE(p->IsTouchRect3D(fci, {48, 10}, {52, 20}));
  doc.Globals().OSMode = osEndPoint | osMidPoint;
  TFangResult r;
  p->ClosestVertex({51, 1}, fci, r);
  ASSERT_EQ(r.EList.size(), 1u);
  EXPECT_EQ(r.Entity, p.get());
  EXPECT_EQ(r.OsModeFlag, osMidPoint);
  EXPECT_EQ(r.closest_vertex, (geo::TPoint3D{5, 0, 0}));
  // A single vertex is no segment.
  auto one = Poly(list.get(), {{0, 0, 0}}, nullptr, 0);
  EXPECT_FALSE(one->IsTouchRect3D(fci, {-2, -2}, {2, 2}));
}

TEST_F(EntityFixture, ClosedPolylineWithBulgedLastVertexHasNoClosingMidpoint) {
  const geo::TBulgelist bulges = {0, 0, 0, 0.5};
  auto p = Poly(list.get(), kSquare, &bulges, 1);
  TFangContextInfo fci;
  fci.Fangrectwidth = 4;
  fci.map_fn = LwTenPixelsPerUnit();
  doc.Globals().OSMode = osMidPoint;
  // The closing arc passes (-2.5, 5): touched there, but its chord's
  // midpoint (0, 5) is no candidate; the nearest is a straight side's.
  TFangResult r;
  p->ClosestVertex({-25, -50}, fci, r);
  ASSERT_EQ(r.EList.size(), 1u);
  EXPECT_EQ(r.Entity, p.get());
  EXPECT_EQ(r.closest_vertex, (geo::TPoint3D{5, 0, 0}));
  auto straight = Poly(list.get(), kSquare, nullptr, 1);
  TFangResult r2;
  straight->ClosestVertex({0, -50}, fci, r2);
  EXPECT_EQ(r2.closest_vertex, (geo::TPoint3D{0, 5, 0}));
  // Inside the closed outline, outside an open one.
  EXPECT_TRUE(p->Is_Point_Inside_Object3D({50, -50}, fci));
  auto open = Poly(list.get(), kSquare, nullptr, 0);
  EXPECT_FALSE(open->Is_Point_Inside_Object3D({50, -50}, fci));
}

TEST_F(EntityFixture, ThickPolylineWallsAndCaps) {
  doc.Globals().Fillmode = 1;
  struct Case {
    int16_t flag70;
    int32_t zqflag;
    double thickness;
    size_t strips, line_strips, lines, triangles;
  } cases[] = {
      {1, 4, 2, 8, 2, 0, 0},  // closed with walls: 4 walls, both faces; bottom and top outlines
      {1, 7, 2, 8, 0, 0, 4},  // with both caps: filled bottom and top, each twice
      {1, 0, 2, 0, 2, 1, 0},  // no walls: vertical lines and both outlines
      {0, 0, 2, 0, 0, 1, 0},  // open: only the vertical lines, no bottom or top
      {0, 4, 2, 6, 0, 0, 0},  // open with walls: three walls, both faces
      {1, 1, 0, 0, 0, 0, 2},  // flat with a cap: filled up and down
      {1, 0, 0, 0, 1, 0, 0},  // flat without caps: the outline
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flag70 " << c.flag70 << " zq " << c.zqflag << " T " << c.thickness);
    auto p = Poly(list.get(), kSquare, nullptr, c.flag70, c.thickness);
    p->SetZQFlag(c.zqflag);
    testing::RecordingApi api;
    TRenderContextInfo rci{&api};
    p->BuildList(rci, {});
    size_t strips = 0, line_strips = 0, lines = 0, triangles = 0;
    for (const auto& b : api.batches) {
      strips += b.primitive == gl::Primitive::TriangleStrip;
      line_strips += b.primitive == gl::Primitive::LineStrip;
      lines += b.primitive == gl::Primitive::Lines;
      triangles += b.primitive == gl::Primitive::Triangles;
    }
    EXPECT_EQ(strips, c.strips);
    EXPECT_EQ(line_strips, c.line_strips);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(triangles, c.triangles);
    for (const auto& b : api.batches) {
      if (b.primitive == gl::Primitive::LineStrip && c.flag70 == 1) {
        // The closed outline returns to its first point.
        ASSERT_EQ(b.vertices.size(), 5u);
        EXPECT_EQ(b.vertices.front().p, b.vertices.back().p);
      }
      if (b.primitive == gl::Primitive::Triangles) {
        EXPECT_EQ(b.vertices.size(), 6u);
      }
      if (b.primitive == gl::Primitive::TriangleStrip) {
        EXPECT_EQ(b.vertices.size(), 4u);
      }
    }
  }
}

TEST_F(EntityFixture, LightweightPolylineEditsExtentsAndXml) {
  auto p = Poly(list.get(), kSquare, nullptr, 1, 3);
  p->SetFlag38(2);
  p->CalcExtents();
  EXPECT_EQ(p->MinExtent(), (geo::TPoint3D{0, 0, 2}));
  EXPECT_EQ(p->MaxExtent(), (geo::TPoint3D{10, 10, 5}));
  // Insert and add leave the outline stale until the caller notifies.
  p->InsertPoint(1, {5, -5, 0}, 0);
  p->AddPoint({-5, 5, 0}, 0);
  EXPECT_EQ(p->VirtualPoints().size(), 5u);  // closed: the first point again
  p->NotifyChange(nullptr);
  EXPECT_EQ(p->VirtualPoints().size(), 7u);
  EXPECT_THROW(p->InsertPoint(9, {0, 0, 0}, 0), std::out_of_range);
  EXPECT_THROW(p->DeletePoint(6), std::out_of_range);
  EXPECT_EQ(p->VertexList().Count(), 6);
  p->DeletePoint(1);
  EXPECT_EQ(p->VertexList().Count(), 5);
  EXPECT_EQ(p->VertexList().Items(1)->FP, (geo::TPoint3D{10, 0, 0}));

  p->SetFlag43(0.25);
  p->SetSegments(48);
  pugi::xml_document x;
  ASSERT_TRUE(p->SaveToXML(x.append_child("list"), u"e"));
  auto q = Poly(list.get(), {}, nullptr, 0);
  ASSERT_TRUE(q->LoadFromXML(x.child("list").child("entity")));
  EXPECT_EQ(q->Flag70(), 1);
  EXPECT_EQ(q->Flag38(), 2);
  EXPECT_EQ(q->Flag43(), 0.25);
  EXPECT_EQ(q->Segments(), 48);
  EXPECT_EQ(q->VertexList().Count(), 5);
  EXPECT_EQ(q->VirtualPoints().size(), p->VirtualPoints().size());

  // Moving in world coordinates shifts the vertices and the elevation.
  q->Move_({1, 2, 3});
  EXPECT_EQ(q->VertexList().Items(0)->FP, (geo::TPoint3D{1, 2, 0}));
  EXPECT_EQ(q->Flag38(), 5);
}

// Both polylines pick an extruded outline alike: its top edges and the
// vertical edges, the inside of its top face and of its walls. (The general
// polyline used to miss the top edges and to see only its base face.)
TEST_F(EntityFixture, ThickOutlinesArePickedAtTheirTopAndInsideTheirWalls) {
  const geo::TPointList square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  std::vector<std::unique_ptr<TCAD_Entity>> kinds;
  kinds.push_back(Poly(list.get(), square, nullptr, 1, 5));
  kinds.push_back(GeneralPoly(list.get(), square, 5));
  TFangContextInfo fci;
  fci.Fangrectwidth = 4;
  fci.map_fn = ObliqueTenPixelsPerUnit();
  for (const auto& e : kinds) {
    SCOPED_TRACE(e->ClassName());
    // The front side's top edge runs at screen y -50 (base at 0); the back
    // side's base at -100, its top at -150.
    EXPECT_TRUE(e->IsTouchRect3D(fci, {48, -52}, {52, -48}));
    EXPECT_TRUE(e->IsTouchRect3D(fci, {-2, -30}, {2, -20}));  // the vertical edge at (0, 0)
    EXPECT_TRUE(e->IsTouchRect3D(fci, {48, -152}, {52, -148}));
    EXPECT_FALSE(e->IsTouchRect3D(fci, {48, -30}, {52, -20}));  // inside the front wall, no edge
    // Inside: the base face (y 0 .. -100), the top face (-50 .. -150), and
    // nothing beyond both.
    EXPECT_TRUE(e->Is_Point_Inside_Object3D({50, -20}, fci));
    EXPECT_TRUE(e->Is_Point_Inside_Object3D({50, -140}, fci));
    EXPECT_FALSE(e->Is_Point_Inside_Object3D({50, -160}, fci));
    EXPECT_TRUE(e->IsInsideRect3D(fci, {-5, 5}, {105, -105}));
  }
}

}  // namespace
}  // namespace lwpolyline_test
}  // namespace velta::cad
