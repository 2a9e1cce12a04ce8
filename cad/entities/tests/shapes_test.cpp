// The general polyline (walls, caps, spline frames, picking, XML), the 3D
// face and the solid (triangles, normals, negative thickness) and the two
// meshes (grids, densities, faces with four or bad indices).
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "cad/entities/arrow.h"
#include "cad/entities/face.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/mesh.h"
#include "cad/entities/polyline.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/gl/tests/recording_api.h"

namespace velta::cad {
namespace shapes_test {
namespace {

using Rec = testing::RecordingApi;

// Shapes are added to the fixture's list, drawn into a recorder that stands in for OpenGL, and
// judged by the batches it holds: their primitive, order, vertices and normals. Picking tests need
// no drawing; they give the entity a function that maps drawing points to screen pixels. XML tests
// save a shape and load it into an empty one. The position of a batch matters in many checks, so a
// change in drawing order fails them even when the picture is the same.
class ShapesTest : public testing::EntityFixture {
 protected:
  void SetUp() override {
    EntityFixture::SetUp();
    // Filled faces are the default here; the face test sets 0 to get the outline instead.
    doc.Globals().Fillmode = 1;
  }
  // Batches of an earlier draw are dropped first, so indices and counts below refer to the latest
  // draw alone.
  void Draw(TCAD_Entity& e) {
    gl.batches.clear();
    TRenderContextInfo rci{&gl};
    e.Render(rci, {});
  }
  size_t Count(gl::Primitive p) const {
    return std::count_if(gl.batches.begin(), gl.batches.end(), [&](const Rec::Batch& b) { return b.primitive == p; });
  }
  static geo::TVertexList Vertices(std::initializer_list<geo::TPoint3D> pts) {
    geo::TVertexList v;
    for (const auto& p : pts) v.NewItem()->FP = p;
    return v;
  }
  // A unit square, counter-clockwise seen from +Z, with start width 0.25 and end width 0.75. Bit 1
  // of flag70 closes it; pass 0 for an open one. The list owns the result.
  TPolyline_* Square(double thickness, uint8_t flag70 = 1) {
    geo::TVertexList v = Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    return list->AddPolyLine(1, 1, 0, geo::ZAxis3D, {0, 0, 0}, thickness, &v, 0.25, 0.75, flag70);
  }
  Rec gl;
};

// One unit is ten pixels and screen y runs downwards, so (1, 1) lands on (10, -10). A matrix, when
// given, is applied before the scaling.
geo::coord_convert ShapesTenPixelsPerUnit() {
  return [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(-w.y * 10))};
  };
}

TEST_F(ShapesTest, ClosedPolylineWithThicknessWallsAndCaps) {
  TPolyline_* p = Square(2);
  // With these three bits set the walls and caps are drawn; with 0, further down, lines take their
  // place.
  p->SetZQFlag(1 | 2 | 4);
  Draw(*p);
  // Four walls, then the same walls backwards.
  ASSERT_EQ(Count(gl::Primitive::Quads), 8u);
  // The order of batches is walls 0 to 3, the reversed walls 4 to 7, the bottom cap 8 and 9, the
  // top cap 10 and 11.
  const Rec::Batch& first = gl.batches[0];
  ASSERT_EQ(first.vertices.size(), 4u);
  EXPECT_TRUE(geo::PointsEqual(first.vertices[0].n, {0, 1, 0}, 1e-12));  // +Z x (p1 - p0)
  // A wall goes up at its first corner and down at its second, hence z = 0, 2, 2, 0.
  const double zs[4] = {0, 2, 2, 0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(first.vertices[static_cast<size_t>(k)].p.z, zs[k]);
  EXPECT_TRUE(geo::PointsEqual(gl.batches[4].vertices[0].p, {0, 0, 0}, 1e-12));  // closing wall reversed first
  // The first pass has normals into the square, the reversed pass out of it: the wall at x = 0
  // faces -X.
  EXPECT_TRUE(geo::PointsEqual(gl.batches[4].vertices[0].n, {-1, 0, 0}, 1e-12));
  // Bottom and top, each facing both ways: two triangles per pass.
  ASSERT_EQ(Count(gl::Primitive::Triangles), 4u);
  // A cap with four corners is two triangles, so 6 vertices.
  EXPECT_EQ(gl.batches[8].vertices.size(), 6u);
  EXPECT_EQ(gl.batches[8].vertices[0].p.z, 0);
  EXPECT_EQ(gl.batches[10].vertices[0].p.z, 2);
  // Without walls: vertical lines, and outlines at the bottom and top.
  p->SetZQFlag(0);
  Draw(*p);
  ASSERT_EQ(Count(gl::Primitive::Lines), 1u);
  // One vertical line at each of the four corners, two ends each.
  EXPECT_EQ(gl.batches[0].vertices.size(), 8u);
  ASSERT_EQ(Count(gl::Primitive::LineStrip), 2u);
  EXPECT_EQ(gl.batches[1].vertices.size(), 5u);  // back to the first point
}

TEST_F(ShapesTest, OpenPolylineWithThicknessHasNoCapOutlines) {
  TPolyline_* p = Square(2, 0);
  Draw(*p);
  EXPECT_EQ(Count(gl::Primitive::Lines), 1u);
  EXPECT_EQ(Count(gl::Primitive::LineStrip), 0u);
  p->SetThickness(0);
  Draw(*p);
  ASSERT_EQ(gl.batches.size(), 1u);
  // Flat and open, the outline is one strip of the four corners; the first is not repeated as it
  // is for a closed one.
  EXPECT_EQ(gl.batches[0].vertices.size(), 4u);
}

TEST_F(ShapesTest, SplineFitVerticesKeepOnlyTheEndsOfTheFrame) {
  geo::TVertexList v = Vertices({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {0.5, 0.5, 0}, {1.5, 0.5, 0}});
  for (int i = 0; i < 3; ++i) v.Items(i)->FFlag70 = 16;  // frame control points
  TPolyline_* p = list->AddPolyLine(1, 1, 0, geo::ZAxis3D, {0, 0, 0}, 0, &v, 0, 0, 4);
  EXPECT_EQ(p->SplineFramePoints().size(), 3u);
  // Of the five vertices the three marked 16 make up the frame. The drawn points are (0, 0), (0.5,
  // 0.5) and (1.5, 0.5).
  ASSERT_EQ(p->VirtualPoints().size(), 3u);  // the first frame point and the two fit points
  EXPECT_TRUE(geo::PointsEqual(p->VirtualPoints()[0], {0, 0, 0}, 1e-12));
  // With SPLFrame on, the frame is drawn as a batch of its own ahead of the curve.
  doc.Globals().SPLFrame = 1;
  Draw(*p);
  ASSERT_GE(gl.batches.size(), 2u);
  EXPECT_EQ(gl.batches[0].vertices.size(), 3u);  // the frame
  // Without bit 4 the marks on the vertices no longer matter, and all five are drawn points again.
  p->SetFlag70(0);
  EXPECT_EQ(p->VirtualPoints().size(), 5u);
}

TEST_F(ShapesTest, TwoPointPolylineIsPickableAndSnaps) {
  geo::TVertexList v = Vertices({{0, 0, 0}, {10, 0, 0}});
  TPolyline_* p = list->AddPolyLine(1, 1, 0, geo::ZAxis3D, {0, 0, 0}, 0, &v, 0, 0, 0);
  TFangContextInfo fci;
  fci.map_fn = ShapesTenPixelsPerUnit();
  fci.Fangrectwidth = 6;
  // The segment runs from 0 to 100 pixels. The rectangle lies around its middle and holds neither
  // end, so the hit must come from the edge itself.
  EXPECT_TRUE(p->IsTouchRect3D(fci, {47, -3}, {53, 3}));
  doc.Globals().OSMode = osMidPoint;
  TFangResult r;
  // The midpoint is at pixel (50, 0), one pixel away in x and y and so within the pick box of
  // width 6.
  p->ClosestVertex({51, 1}, fci, r);
  EXPECT_EQ(r.Entity, p);
  EXPECT_TRUE(geo::PointsEqual(r.closest_vertex, {5, 0, 0}, 1e-12));
  EXPECT_FALSE(p->Is_Point_Inside_Object3D({50, 0}, fci));  // open
  TPolyline_* closed = Square(0);
  // The closed square covers pixels 0 to 10 across and 0 to -10 down; (5, -5) is its centre.
  EXPECT_TRUE(closed->Is_Point_Inside_Object3D({5, -5}, fci));
}

TEST_F(ShapesTest, PolylineXmlKeepsFractionalWidthsAndVertices) {
  TPolyline_* p = Square(0.5);
  pugi::xml_document x;
  ASSERT_TRUE(p->SaveToXML(x, u"poly"));
  // The target starts with no vertices, zero widths and flag 0, so the values checked below can
  // only come from the XML.
  auto back = std::make_unique<TPolyline_>(TEntityArgs{}, geo::Origin3D, nullptr, 0, 0, 0);
  ASSERT_TRUE(back->LoadFromXML(x.first_child()));
  EXPECT_EQ(back->StartWidth(), 0.25);
  EXPECT_EQ(back->EndWidth(), 0.75);
  EXPECT_EQ(back->Flag70(), 1);
  EXPECT_EQ(back->VirtualPoints().size(), 4u);
}

TEST_F(ShapesTest, MovingAPolylineMovesItsVerticesInWorldCoordinates) {
  TPolyline_* p = Square(0);
  p->Move_({1, 2, 3});
  // Corner (1, 1, 0) plus the move (1, 2, 3) gives (2, 3, 3).
  EXPECT_TRUE(geo::PointsEqual(p->VirtualPoints()[2], {2, 3, 3}, 1e-12));
  p->AddPoint({5, 5, 0});
  // The drawn points follow AddPoint at once: 4 + 1.
  EXPECT_EQ(p->VirtualPoints().size(), 5u);
}

TEST_F(ShapesTest, FaceWithRepeatedCornerIsATriangle) {
  // The fourth corner repeats the first, which leaves three distinct corners.
  T3DFace_* f = list->Add3DFace(1, 1, geo::ZAxis3D, 0, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}, 0);
  // The face has both low bits set without any call to SetZQFlag.
  EXPECT_EQ(f->ZQFlag() & 3, 3);
  Draw(*f);
  ASSERT_EQ(Count(gl::Primitive::Triangles), 2u);  // front and back
  EXPECT_EQ(gl.batches[0].vertices.size(), 3u);
  EXPECT_TRUE(geo::PointsEqual(gl.batches[0].vertices[0].n, {0, 0, 1}, 1e-12));
  EXPECT_TRUE(geo::PointsEqual(gl.batches[1].vertices[0].n, {0, 0, -1}, 1e-12));
  doc.Globals().Fillmode = 0;
  Draw(*f);
  ASSERT_EQ(gl.batches.size(), 1u);
  EXPECT_EQ(gl.batches[0].primitive, gl::Primitive::LineLoop);
  // No closing midpoint for a triangle: only three midpoints are offered.
  doc.Globals().OSMode = osMidPoint;
  TFangContextInfo fci;
  fci.map_fn = ShapesTenPixelsPerUnit();
  fci.Fangrectwidth = 6;
  TFangResult r;
  f->ClosestVertex({0, -10}, fci, r);  // near the midpoint of P3-P4, which is the closing edge's too
  EXPECT_EQ(r.Entity, f);
  // P3 (0, 2) and P4 (0, 0) have their midpoint at (0, 1), which is pixel (0, -10), right under
  // the cursor.
  EXPECT_TRUE(geo::PointsEqual(r.closest_vertex, {0, 1, 0}, 1e-12));
}

TEST_F(ShapesTest, SolidFacesPointAwayWithEitherSignOfThickness) {
  for (double t : {2.0, -2.0}) {
    SCOPED_TRACE(t);
    TSolid_* s = list->AddSolid(1, 1, 0, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, geo::ZAxis3D, t);
    Draw(*s);
    // With t = -2 the body hangs below its base: the bottom is at -2 and the top at 0. The normals
    // must still point outwards.
    const double low = std::min(0.0, t), high = std::max(0.0, t);
    // These pointers refer into gl.batches and hold only until the next Draw clears it.
    std::vector<const Rec::Batch*> quads;
    for (const auto& b : gl.batches) {
      if (b.primitive == gl::Primitive::TriangleStrip) quads.push_back(&b);
    }
    // Four walls, then the bottom and the top.
    ASSERT_EQ(quads.size(), 6u);
    const Rec::Batch& bottom = *quads[4];
    const Rec::Batch& top = *quads[5];
    EXPECT_EQ(bottom.vertices[0].p.z, low);
    EXPECT_NEAR(bottom.vertices[0].n.z, -1, 1e-12);
    EXPECT_EQ(top.vertices[0].p.z, high);
    EXPECT_NEAR(top.vertices[0].n.z, 1, 1e-12);
    s->CalcExtents();
    EXPECT_EQ(s->MinExtent().z, low);
    EXPECT_EQ(s->MaxExtent().z, high);
  }
}

TEST_F(ShapesTest, SolidIsTouchedByItsRaisedEdges) {
  TSolid_* s = list->AddSolid(1, 1, 0, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, geo::ZAxis3D, 2);
  TFangContextInfo fci;
  // Seen from the side: x to the right, z up.
  fci.map_fn = [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(-w.z * 10))};
  };
  // The top edge is drawn at y = -20 from x = 0 to 10; the rectangle sits on its middle, away from
  // both corners.
  EXPECT_TRUE(s->IsTouchRect3D(fci, {3, -22}, {7, -18}));  // the top edge at z = 2
  EXPECT_TRUE(s->IsTouchRect3D(fci, {-2, -12}, {2, -8}));  // a vertical edge
  // The middle of the side wall is not a hit: touching goes by edges, not by the area between
  // them.
  EXPECT_FALSE(s->IsTouchRect3D(fci, {3, -12}, {7, -8}));
}

TEST_F(ShapesTest, PolygonMeshGridAndDensities) {
  geo::TVertexList v;
  for (int r = 0; r < 3; ++r) {
    // Vertices are stored row by row, with x as the column and y as the row.
    for (int c = 0; c < 3; ++c) v.NewItem()->FP = {static_cast<double>(c), static_cast<double>(r), 0};
  }
  TPolygon_mesh_* m = list->AddPolygon_mesh(1, 1, 0, geo::ZAxis3D, {0, 0, 0}, &v, 0, 3, 3, 0, 0, 0);
  Draw(*m);
  EXPECT_EQ(Count(gl::Primitive::LineStrip), 6u);  // three rows, three columns
  m->SetZQFlag(1);
  Draw(*m);
  ASSERT_EQ(Count(gl::Primitive::TriangleStrip), 2u);
  // Three rows give two strips, and each strip has one pair of vertices per column: 3 x 2 = 6.
  EXPECT_EQ(gl.batches[0].vertices.size(), 6u);
  EXPECT_TRUE(geo::PointsEqual(gl.batches[0].vertices[0].n, {0, 0, -1}, 1e-12));
  m->SetFlag70(1 | 32);  // closed both ways: one more strip, each with its first pair again
  Draw(*m);
  ASSERT_EQ(Count(gl::Primitive::TriangleStrip), 3u);
  // The repeated first pair makes 4 pairs, so 8 vertices.
  EXPECT_EQ(gl.batches[0].vertices.size(), 8u);
  m->Flag75 = 6;  // smoothed: the densities 2 x 2 are drawn
  m->Flag73 = 2;
  m->Flag74 = 2;
  Draw(*m);
  // The mesh is still closed both ways, so 2 rows give 2 strips, as 3 rows gave 3 before.
  EXPECT_EQ(Count(gl::Primitive::TriangleStrip), 2u);
  m->Flag75 = 0;
  // A grid with no rows draws nothing.
  m->Flag71 = 0;
  Draw(*m);
  EXPECT_TRUE(gl.batches.empty());
  // More grid than points: the missing vertices are left out, nothing fails.
  m->Flag71 = 5;
  m->SetZQFlag(0);
  EXPECT_NO_THROW(Draw(*m));
}

TEST_F(ShapesTest, PolyfaceMeshDrawsTheFirstThreeIndicesOfEachFace) {
  // The first four vertices are points; the last three carry no position and serve as face
  // records.
  geo::TVertexList v = Vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {}, {}, {}});
  // The four flags hold point numbers counted from 1; 0 means no fourth corner.
  auto face = [&](int i, int a, int b, int c, int d) {
    geo::TZQVertex* f = v.Items(i);
    f->FFlag71 = a;
    f->FFlag72 = b;
    f->FFlag73 = c;
    f->FFlag74 = d;
  };
  face(4, 1, 2, 3, 4);
  face(5, 1, -3, 4, 0);  // an invisible edge mark counts by its magnitude
  face(6, 1, 2, 9, 0);   // no point 9: skipped
  TPolyface_mesh_* m = list->AddPolyFace_mesh(1, 1, 0, geo::ZAxis3D, &v, 0, 0, 0, 4, 3);
  EXPECT_EQ(m->VirtualPoints().size(), 4u);
  // The face with the bad index stays in the list and is only left out when drawing: 3 faces, 2
  // batches.
  ASSERT_EQ(m->FaceList().size(), 3u);
  Draw(*m);
  ASSERT_EQ(Count(gl::Primitive::Triangles), 2u);
  EXPECT_EQ(gl.batches[0].vertices.size(), 3u);
  EXPECT_TRUE(geo::PointsEqual(gl.batches[0].vertices[0].n, {0, 0, 1}, 1e-12));
  TFangContextInfo fci;
  fci.map_fn = ShapesTenPixelsPerUnit();
  // Only point (0, 0) lies within this rectangle.
  EXPECT_TRUE(m->IsInsideRect3D(fci, {-1, -1}, {1, 1}));  // one point inside is enough
  EXPECT_FALSE(m->IsInsideRect3D(fci, {20, 20}, {30, 30}));
  // Pixel (7, -3) is the point (0.7, 0.3), inside the first face with corners (0, 0), (1, 0) and
  // (1, 1).
  EXPECT_TRUE(m->Is_Point_Inside_Object3D({7, -3}, fci));
  m->Move_({1, 0, 0});
  EXPECT_TRUE(geo::PointsEqual(m->VirtualPoints()[0], {1, 0, 0}, 1e-12));
  pugi::xml_document x;
  ASSERT_TRUE(m->SaveToXML(x, u"mesh"));
  auto back = std::make_unique<TPolyface_mesh_>(TEntityArgs{}, nullptr, 0, 0, 0, 0, 0);
  ASSERT_TRUE(back->LoadFromXML(x.first_child()));
  EXPECT_EQ(back->PointCount(), 4);
  // The face that is not drawn is still saved and read back.
  EXPECT_EQ(back->FaceList().size(), 3u);
}

// NewItem makes an entity from its kind alone, without geometry; the Add calls after the loop
// check the kinds that take their values as arguments.
TEST_F(ShapesTest, FactoryMakesEveryNewKind) {
  for (uint8_t k : {ekText, ekAttrib, ekAttdef, ekMText, ekPolyline, ek3DFace, ekSolid, ekPolyfaceMesh, ekPolygonMesh,
                    ekLWPolyline, ekArrow, ekRoundArrow}) {
    SCOPED_TRACE(static_cast<int>(k));
    TCAD_Entity* e = list->NewItem(k);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->EntityKind(), k);
  }
  TArrow_* a = list->AddArrow(1, 1, 0, geo::ZAxis3D, 12, 1, 2, 3, 10, {0, 0, 0});
  ASSERT_NE(a, nullptr);
  TRoundArrow_* r = list->AddRoundArrow(1, 1, 0, geo::ZAxis3D, 48, -45, 225, 24, 1.75, 4.6, 16, {0, 0, 0});
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Nodes().size(), 36u);
  TLWPolyline_* lw = list->AddLWPolyLine(1, 1, 0, geo::ZAxis3D, 0, {{0, 0, 0}, {1, 0, 0}}, nullptr, 0, 0, 0);
  ASSERT_NE(lw, nullptr);
  EXPECT_EQ(lw->VirtualPoints().size(), 2u);
}

}  // namespace
}  // namespace shapes_test
}  // namespace velta::cad
