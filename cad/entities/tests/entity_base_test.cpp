/*
 * Drives single entities made through the fixture's list and compares the result with values
 * worked out by hand. Setters change an entity, and the tests then read its derived state: matrix,
 * palette entry, extents, outline points or change callbacks. Drawing goes through BuildList or
 * the wall helpers into a recording API, whose batches are compared vertex by vertex or by count.
 * Picking goes through a context whose map function turns drawing units into pixels, so the
 * expected hits follow from that scale. Document settings such as the current view, point mode and
 * pick style are shared state that many cases set before they call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cad/entities/tests/entity_fixture.h"
#include "cad/gl/tests/recording_api.h"
#include "geometry/curves.h"
#include "geometry/utilities.h"

namespace velta::cad {
namespace entity_base_test {
namespace {

using testing::EntityFixture;

// The axes of an object coordinate system are the rows of the matrix, so a row is compared with a
// vector; the fourth column is left out.
void ExpectRow(const geo::Matrix& m, int row, const geo::TPoint3D& v) {
  EXPECT_NEAR(m.val[row][0], v.x, 1e-12) << "row " << row;
  EXPECT_NEAR(m.val[row][1], v.y, 1e-12) << "row " << row;
  EXPECT_NEAR(m.val[row][2], v.z, 1e-12) << "row " << row;
}

// Divides by the length, so the vector must not be zero.
geo::TPoint3D Unit(const geo::TPoint3D& v) { return geo::VectorScale(v, 1.0 / geo::VectorLength(v)); }

TEST_F(EntityFixture, ObjectCoordinateSystemsByTheArbitraryAxisRule) {
  struct Case {
    geo::TPoint3D normal, x_axis;
  };
  // Normalised beforehand because the expected X axis needs its components: (0, 1, 0) x (nx, 0,
  // nz) = (nz, 0, -nx). With x = 0.01 the normal lies below 1/64 = 0.015625, with 0.02 above it,
  // so the two cases sit on either side of the switch.
  const geo::TPoint3D n1 = Unit({0.01, 0, 1});
  const Case cases[] = {
      {{0, 0, 1}, {1, 0, 0}},    {{1e-11, 0, 1}, {1, 0, 0}},              // within 1e-10 of +Z: identity
      {{0, 0, -1}, {-1, 0, 0}},  {{0.01, 0, 1}, Unit({n1.z, 0, -n1.x})},  // |Nx| < 1/64: X from (0, 1, 0) x N
      {{0.02, 0, 1}, {0, 1, 0}},                                          // otherwise from (0, 0, 1) x N
      {{1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    TCircle_* e = Circle({0, 0, 0}, 1);
    e->SetExtrusion(c.normal);
    const geo::Matrix& m = e->GetOCS_WCS();
    const geo::TPoint3D n = Unit(c.normal);
    ExpectRow(m, 0, c.x_axis);
    ExpectRow(m, 1, Unit(geo::CrossProduct(n, c.x_axis)));
    // The snapped normal has to give an exact Z axis: the 1e-11 left in x would exceed the 1e-12
    // that ExpectRow allows.
    ExpectRow(m, 2, geo::PointsEqual(c.normal, geo::ZAxis3D, 1e-10) ? geo::ZAxis3D : n);
    EXPECT_EQ(m.val[3][3], 1);
  }
  // A line keeps its extrusion but does not turn its coordinates by it. The same normal (0, 0, -1)
  // gave the circle above an X axis of (-1, 0, 0).
  TLine_* line = Line({0, 0, 0}, {1, 0, 0});
  line->SetExtrusion({0, 0, -1});
  EXPECT_EQ(line->GetOCS_WCS(), geo::UnitMatrix);
  EXPECT_EQ(line->Extrusion(), (geo::TPoint3D{0, 0, -1}));
}

TEST_F(EntityFixture, LineTypeScaleZeroOnlyAtCreationBecomesOne) {
  // The second argument is the line type scale. Creation replaces 0 by 1, while the setter below
  // stores 0 as given.
  TLine_* l = list->AddLine(1, 0.0, 0, geo::ZAxis3D, 0, {0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(l->LineTypeScale(), 1.0);
  l->SetLineTypeScale(0);
  EXPECT_EQ(l->LineTypeScale(), 0.0);
}

TEST_F(EntityFixture, ColourIndexHoldsItsPaletteEntry) {
  doc.CurrentColIndex = 0;
  TLine_* l = Line({0, 0, 0}, {1, 0, 0});
  // The line has index 0 from the document but holds no palette entry until SetColIndex is called.
  // Each later call moves the reference: entry 5 goes from 1 back to 0 when entry 0 is taken.
  EXPECT_EQ(l->EntityGLColor(), nullptr);
  TKRMCADColors& p = doc.ColorLibrary();
  l->SetColIndex(5);
  EXPECT_EQ(l->EntityGLColor(), p.Item(5));
  EXPECT_EQ(p.Item(5)->RefCount(), 1);
  l->SetColIndex(0);
  EXPECT_EQ(p.Item(5)->RefCount(), 0);
  EXPECT_EQ(p.Item(0)->RefCount(), 1);
}

TEST_F(EntityFixture, EntitiesOfADocumentWithoutViewReleaseTheirPaletteEntries) {
  ASSERT_EQ(doc.CurrentView(), nullptr);
  TKRMCADColors& p = doc.ColorLibrary();
  const int32_t own = p.AddColor(0x00112233, true);
  const int32_t count = p.Count();
  TLine_* l = Line({0, 0, 0}, {1, 0, 0});
  l->SetColIndex(static_cast<int16_t>(own));
  EXPECT_EQ(p.Item(own)->RefCount(), 1);
  // Destroys the line, so l must not be used after this; the line gives back its palette reference
  // on the way out, with no view set.
  list->Clear();
  // The entry made for this colour goes with its last holder.
  EXPECT_EQ(p.Count(), count - 1);
  TLine_* m = Line({0, 0, 0}, {1, 0, 0});
  m->SetColIndex(3);
  list->Clear();
  // A standard entry outlives its last holder: index 3 can still be read and merely counts 0,
  // unlike the added colour above.
  EXPECT_EQ(p.Item(3)->RefCount(), 0);
}

TEST_F(EntityFixture, ExtentsOfThickLineAndHiddenLayers) {
  TLine_* l = Line({0, 0, 0}, {1, 0, 0}, 2);
  // The box starts inside out, so the first point replaces both corners. Thickness 2 raises the
  // wall along +Z, which gives a top of z = 2. The maximum comes first in the argument list.
  geo::TPoint3D emax{-1e300, -1e300, -1e300}, emin{1e300, 1e300, 1e300};
  ASSERT_TRUE(l->max_min_extents(emax, emin));
  EXPECT_EQ(emin, (geo::TPoint3D{0, 0, 0}));
  EXPECT_EQ(emax, (geo::TPoint3D{1, 0, 2}));
  // A negative thickness extends the box downwards, so it is the minimum that moves, to z = -3.
  TLine_* neg = Line({0, 0, 0}, {1, 0, 0}, -3);
  geo::TPoint3D nmax = kExtentsResetMax, nmin = kExtentsResetMin;
  neg->max_min_extents(nmax, nmin);
  EXPECT_EQ(nmin.z, -3);
  doc.Layers().GetLayer(0)->Visible = false;
  // A hidden entity returns false and leaves the box as it was; the odd start value 7 would show
  // any write.
  geo::TPoint3D hmax{7, 7, 7}, hmin{7, 7, 7};
  EXPECT_FALSE(l->max_min_extents(hmax, hmin));
  EXPECT_EQ(hmax, (geo::TPoint3D{7, 7, 7}));
  doc.Layers().GetLayer(0)->Visible = true;
  l->SetLayerID(42);  // no such layer: hidden
  EXPECT_FALSE(l->max_min_extents(hmax, hmin));
}

TEST_F(EntityFixture, RectangleTestAcceptsCornersInAnyOrderAndBorders) {
  // Centre 5 and radius 1 span exactly 4 to 6, so the first rectangle touches the circle on four
  // sides and still counts as containing it. Moving the left side to 4.5 cuts it.
  TCircle_* c = Circle({5, 5, 0}, 1);
  bool a = false, b = false;
  c->TestEntityInRect({4, 4, 0}, {6, 6, 0}, true, a, b);
  EXPECT_TRUE(a && b);
  EXPECT_TRUE(c->IsInsideRect({6, 6, 0}, {4, 4, 0}, true));
  EXPECT_TRUE(c->IsInsideRect({6, 4, -1}, {4, 6, 1}, false));
  EXPECT_FALSE(c->IsInsideRect({4.5, 4, 0}, {6, 6, 0}, true));
}

TEST_F(EntityFixture, SettersNotifyOnlyOnChange) {
  TLine_* l = Line({0, 0, 0}, {1, 0, 0});
  int changes = 0;
  l->OnDataChange = [&](CadObject*) { ++changes; };
  l->SetLayerID(l->LayerID());
  // A shift of 1e-11 falls within the tolerance for equal points, so the setter treats it as no
  // change.
  l->SetP1({1e-11, 0, 0});
  EXPECT_EQ(changes, 0);
  l->SetChoosed(true);
  l->SetChoosed(true);
  // The two calls together give a count of 2, and choosing the line also leaves 0x200 in ZQFlag.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(l->ZQFlag(), 0x200);
  l->SetP2({2, 0, 0});
  EXPECT_EQ(changes, 3);
  int list_changes = 0;
  list->OnChange = [&](CadObject*) { ++list_changes; };
  l->SetVisibility(false);
  EXPECT_GE(list_changes, 1);  // the change reaches the list's owner
}

TEST_F(EntityFixture, LineStripOutlinesTheRaisedWall) {
  TLine_* l = Line({0, 0, 0}, {1, 0, 0}, 2);
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  l->BuildList(rci, {});
  ASSERT_EQ(api.batches.size(), 1u);
  EXPECT_EQ(api.batches[0].primitive, gl::Primitive::LineStrip);
  // The strip runs along the base, up at P2, back along the top and down to P1. The start point is
  // repeated because a line strip does not close itself.
  const std::vector<geo::TPoint3D> expected = {{0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {0, 0, 2}, {0, 0, 0}};
  ASSERT_EQ(api.batches[0].vertices.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(api.batches[0].vertices[i].p, expected[i]) << i;
  EXPECT_EQ(api.depth, 0);
}

TEST_F(EntityFixture, RayNormalisesItsDirectionAndDrawsItsLength) {
  TRay_* r = list->AddRay(1, 1, 0, geo::ZAxis3D, 5, {1, 2, 0}, {0, 3, 0});
  // For a ray P2 is a direction, not a point: (0, 3, 0) is stored as (0, 1, 0). The drawn end is
  // P1 + Length x direction, here (1, 2, 0) + 10 x (0, 1, 0) = (1, 12, 0).
  EXPECT_EQ(r->P2(), (geo::TPoint3D{0, 1, 0}));
  EXPECT_EQ(r->Thickness(), 5);
  r->Length = 10;
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  r->BuildList(rci, {});
  EXPECT_EQ(r->CalculatedP2(), (geo::TPoint3D{1, 12, 0}));
  EXPECT_EQ(api.batches[0].vertices[1].p, (geo::TPoint3D{1, 12, 0}));
  TFangContextInfo fci;
  EXPECT_FALSE(r->IsTouchRect3D(fci, {0, 0}, {100, 100}));
  // A zero direction stays zero instead of becoming non-finite.
  TRay_* z = list->AddRay(1, 1, 0, geo::ZAxis3D, 0, {0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(z->P2(), (geo::TPoint3D{0, 0, 0}));
}

TEST_F(EntityFixture, CircleSegmentsStayInTheByteRange) {
  TCircle_* c = Circle({0, 0, 0}, 2);
  // 32 segments need 33 points, since the last one repeats the first.
  EXPECT_EQ(c->VirtualPoints().Count(), 33);
  EXPECT_TRUE(geo::PointsEqual(c->VirtualPoints()[32], c->VirtualPoints()[0], 1e-12));
  int changes = 0;
  c->OnDataChange = [&](CadObject*) { ++changes; };
  c->SetSegments(32);
  EXPECT_EQ(changes, 0);
  c->SetSegments(64);
  EXPECT_EQ(c->VirtualPoints().Count(), 65);
  // 256 does not fit a byte: it would become 0 points per circle.
  for (int32_t bad : {256, 0, -3, 1000}) {
    // Values outside the range fall back to 32 and are not clamped: 1000 gives 32, not 255. The 64
    // set before shows that the old value is not kept either.
    c->SetSegments(bad);
    EXPECT_EQ(c->Segments(), 32) << bad;
    EXPECT_EQ(c->VirtualPoints().Count(), 33) << bad;
  }
  c->SetSegments(255);
  EXPECT_EQ(c->Segments(), 255);
}

TEST_F(EntityFixture, CircleOutlineFollowsEveryChangeAndIsDrawnAsSegmentsInWorldCoordinates) {
  TCircle_* c = Circle({10, 20, 0}, 5);
  // The outline points are relative to the centre, so the first is (radius, 0, 0) and not (15, 20,
  // 0).
  EXPECT_EQ(c->VirtualPoints()[0], (geo::TPoint3D{5, 0, 0}));
  EXPECT_EQ(c->VirtualPointsTop().Count(), 0);
  c->SetRadius(2);
  EXPECT_EQ(c->VirtualPoints()[0], (geo::TPoint3D{2, 0, 0}));
  // Point 8 of 32 is a quarter turn. Exact equality holds because the outline is the unit circle
  // table times the radius.
  EXPECT_EQ(c->VirtualPoints()[8].y, 2 * geo::UnitCirclePoints(32)[8].y);
  c->SetThickness(3);
  ASSERT_EQ(c->VirtualPointsTop().Count(), 33);
  EXPECT_EQ(c->VirtualPointsTop()[0], (geo::TPoint3D{5, 0, 3}));  // the top radius is its own
  c->SetThickness(0);
  EXPECT_EQ(c->VirtualPointsTop().Count(), 0);

  // A flat outline: 32 separate segments, closed exactly, placed by the
  // circle's matrix, with no matrix pushed.
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  c->BuildList(rci, {});
  ASSERT_EQ(api.batches.size(), 1u);
  EXPECT_EQ(api.batches[0].primitive, gl::Primitive::Lines);
  const auto& v = api.batches[0].vertices;
  // Two vertices for each of the 32 segments. The first is centre plus radius, 10 + 2 = 12, and
  // every segment has to start exactly where the previous one ended.
  ASSERT_EQ(v.size(), 64u);
  EXPECT_EQ(v[0].p, (geo::TPoint3D{12, 20, 0}));
  EXPECT_EQ(v[63].p, v[0].p);
  for (size_t i = 1; i + 1 < v.size(); i += 2) EXPECT_EQ(v[i].p, v[i + 1].p) << i;
  EXPECT_NEAR(v[16].p.x, 10, 1e-12);  // a quarter turn on
  EXPECT_NEAR(v[16].p.y, 22, 1e-12);
  EXPECT_TRUE(api.matrices.empty());
  EXPECT_EQ(api.depth, 0);
}

TEST_F(EntityFixture, ZeroLengthWallSegmentsAreSkipped) {
  TLine_* l = Line({0, 0, 0}, {1, 0, 0}, 2);
  // Equal end points have no direction; the normal is zero instead of a division by a zero length,
  // and both draw calls below emit no batch.
  const geo::TPoint3D n = l->SegmentNormal({1, 1, 0}, {1, 1, 0});
  EXPECT_EQ(n, (geo::TPoint3D{0, 0, 0}));
  testing::RecordingApi api;
  l->DrawStackedThickSegment(api, {1, 1, 0}, {1, 1, 0}, false);
  l->DrawThickSegment(api, {1, 1, 0}, {1, 1, 0}, true);
  EXPECT_TRUE(api.batches.empty());
  // Thickness 2 in two stacks gives levels 1 unit high and 1 + 2 x 2 + 1 = 6 vertices.
  l->Stacks = 2;
  l->DrawStackedThickSegment(api, {0, 0, 0}, {2, 0, 0}, false);
  ASSERT_EQ(api.batches.size(), 1u);
  for (const auto& v : api.batches[0].vertices) {
    EXPECT_TRUE(std::isfinite(v.n.x) && std::isfinite(v.n.y));
    EXPECT_EQ(v.n, (geo::TPoint3D{0, -1, 0}));
  }
  EXPECT_EQ(api.batches[0].vertices.size(), 6u);  // P1, then 2 per level, then the top of P2
  EXPECT_EQ(api.batches[0].vertices.back().p, (geo::TPoint3D{2, 0, 2}));
}

// For the raised wall (1, 0, 0) x (0, 0, 2) = (0, -2, 0), which faces -Y. With thickness -2 the
// product is (0, 2, 0), so the sign has to be turned back for both walls to be lit alike.
TEST_F(EntityFixture, NegativeThicknessMirrorsTheWallAndTurnsItsNormal) {
  TLine_* up = Line({0, 0, 0}, {1, 0, 0}, 2);
  TLine_* down = Line({0, 0, 0}, {1, 0, 0}, -2);
  testing::RecordingApi a, b;
  up->DrawThickSegment(a, {0, 0, 0}, {1, 0, 0}, false);
  down->DrawThickSegment(b, {0, 0, 0}, {1, 0, 0}, false);
  // The edge normal (P2 - P1) x (P1' - P1) of the lowered wall points the
  // other way; reversed, both walls face -Y.
  EXPECT_EQ(a.batches[0].vertices[0].n, (geo::TPoint3D{0, -1, 0}));
  EXPECT_EQ(b.batches[0].vertices[0].n, (geo::TPoint3D{0, -1, 0}));
  // The lowered wall is drawn from its lower edge upwards: vertex 0 is P1 moved by the thickness,
  // vertex 2 is P1 itself.
  EXPECT_EQ(b.batches[0].vertices[0].p, (geo::TPoint3D{0, 0, -2}));
  EXPECT_EQ(b.batches[0].vertices[2].p, (geo::TPoint3D{0, 0, 0}));
}

// Shows 2 pixels per drawing unit along X and nothing along Y, so a pixel scale measured along Y
// alone would be zero.
class FlatView : public CadViewPort {
 public:
  geo::ScreenPoint CAD_to_Screen(const geo::TPoint3D& p, const geo::Matrix*) const override {
    // Looking along Y: the XY plane's Y axis projects to nothing.
    return {static_cast<int32_t>(p.x * 2), 0};
  }
  int ViewerWidth() const override { return 400; }
  int ViewerHeight() const override { return 300; }
};

TEST_F(EntityFixture, PointSizeFallsBackToTheAxisThatShows) {
  FlatView view;
  doc.SetCurrentView(&view);
  TPoint_* p = list->AddPoint(1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0});
  doc.Globals().PDSize = 0;
  // 5 % of the width: 0.05 x 100 / 200 x 400 = 10 drawing units.
  EXPECT_DOUBLE_EQ(p->SymbolScale(), 10.0);
  // A negative size is a percentage of the view width: 10 % of 400 pixels is 40 pixels, at 2
  // pixels per unit 20 units. A positive size is taken directly as drawing units.
  doc.Globals().PDSize = -10;
  EXPECT_DOUBLE_EQ(p->SymbolScale(), 20.0);
  doc.Globals().PDSize = 2;
  EXPECT_DOUBLE_EQ(p->SymbolScale(), 2.0);
  // The view is local and dies before the fixture's document, which would otherwise keep a
  // dangling pointer while it is torn down.
  doc.SetCurrentView(nullptr);
}

TEST_F(EntityFixture, PointSymbolsByDisplayMode) {
  TPoint_* p = list->AddPoint(1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0});
  doc.Globals().PDSize = 2;
  struct Case {
    int16_t mode;
    size_t batches, vertices;
  } cases[] = {{0, 1, 1}, {1, 0, 0}, {34, 2, 8 + 65}, {99, 3, 8 + 5 + 65}, {4, 1, 2}};
  for (const Case& c : cases) {
    // The point reads the mode from the document when it is drawn, so one entity serves for every
    // case.
    doc.Globals().PDMode = c.mode;
    testing::RecordingApi api;
    TRenderContextInfo rci{&api};
    p->BuildList(rci, {});
    size_t n = 0;
    for (const auto& b : api.batches) n += b.vertices.size();
    EXPECT_EQ(api.batches.size(), c.batches) << c.mode;
    EXPECT_EQ(n, c.vertices) << c.mode;
  }
}

TEST_F(EntityFixture, LineWidthGrowsWithSelection) {
  // The line's own width is 1, so the widths below come from the pick style.
  TLine_* l = Line({0, 0, 0}, {1, 0, 0});
  l->SetChoosed(true);
  list->SetDrawStyle(TSelectDrawStyle::sdSelected);
  struct Case {
    TCADFang_Style style;
    uint8_t width;
  } cases[] = {{TCADFang_Style::fsRed_and_Bold, 3},
               {TCADFang_Style::fsBlinking, 2},
               {TCADFang_Style::fsFangBold, 3},
               {TCADFang_Style::fsRedAndGrey, 2}};
  for (const Case& c : cases) {
    doc.Fang().FangStyle = c.style;
    EXPECT_EQ(list->GetEntityLineWidth(*l, false), c.width);
  }
}

TEST_F(EntityFixture, DrawColourByPickStyleAndListStyle) {
  doc.CurrentColIndex = 0;
  TLine_* l = Line({0, 0, 0}, {1, 0, 0});
  bool lit = true;
  doc.Fang().FangStyle = TCADFang_Style::fsRedAndGrey;
  list->SetDrawStyle(TSelectDrawStyle::sdLayer);
  EXPECT_EQ(l->GetDrawColorIndex(lit), 7);
  EXPECT_TRUE(lit);
  list->SetDrawStyle(TSelectDrawStyle::sdSelected);
  // The selected list style overrides the line's colour with index 1 and also clears the lighting
  // flag, which the layer style left alone.
  EXPECT_EQ(l->GetDrawColorIndex(lit), 1);
  EXPECT_FALSE(lit);
  // Index 256 means by layer, so the result is the 3 set on layer 0 below. With its own index 5
  // the line gives -2 instead.
  l->SetColIndex(256);
  doc.Layers().GetLayer(0)->ColIndex = 3;
  doc.Fang().FangStyle = TCADFang_Style::fsFangBold;
  EXPECT_EQ(l->GetDrawColorIndex(lit), 3);
  l->SetColIndex(5);
  EXPECT_EQ(l->GetDrawColorIndex(lit), -2);
  // A list blend colour of intensity 255 gives the blend colour itself.
  list->BlendColor = 0x00ABCDEF;
  list->BlendIntensity = 255;
  // Blending returns an index into the colour library, which is why the colour is looked up there.
  // Intensity 0 switches blending off although the blend colour is still set.
  const int32_t blended = l->GetDrawColorIndex(lit);
  EXPECT_EQ(doc.ColorLibrary().Item(blended)->AsWinColor(), 0x00ABCDEFu);
  list->BlendIntensity = 0;
  EXPECT_EQ(l->GetDrawColorIndex(lit), -2);
}

TEST_F(EntityFixture, HitTestsOfLinesAndSnapPoints) {
  TLine_* l = Line({0, 0, 0}, {10, 0, 0});
  TFangContextInfo fci;
  fci.Fangrectwidth = 4;
  // 10 pixels per unit with Y pointing down, so the line covers x = 0 to 100 at y = 0 on the
  // screen.
  fci.map_fn = [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(-w.y * 10))};
  };
  EXPECT_TRUE(l->IsTouchRect3D(fci, {50, -5}, {60, 5}));
  EXPECT_FALSE(l->IsTouchRect3D(fci, {50, 5}, {60, 15}));
  // The line ends at x = 100, exactly on the rectangle's border, and counts as inside; a left side
  // at 1 leaves out its start at 0.
  EXPECT_TRUE(l->IsInsideRect3D(fci, {-1, -1}, {100, 1}));
  EXPECT_FALSE(l->IsInsideRect3D(fci, {1, -1}, {100, 1}));
  TFangResult r;
  doc.Globals().OSMode = 0;
  l->ClosestVertex({99, 1}, fci, r);
  EXPECT_EQ(r.Entity, nullptr);
  ASSERT_EQ(r.EList.size(), 1u);  // touched, but no snap mode
  doc.Globals().OSMode = osEndPoint | osMidPoint;
  // A fresh result, so nothing found by the first search can influence this one.
  TFangResult r2;
  l->ClosestVertex({99, 1}, fci, r2);
  EXPECT_EQ(r2.Entity, l);
  EXPECT_EQ(r2.OsModeFlag, osEndPoint);
  EXPECT_EQ(r2.closest_vertex, (geo::TPoint3D{10, 0, 0}));
  // The end point maps to (100, 0), one pixel away from the cursor in x and one in y. The distance
  // comes out as 2, not as the straight length 1.41.
  EXPECT_DOUBLE_EQ(r2.Distance, 2.0);
}

TEST_F(EntityFixture, CircleSnapsOfAThickCircle) {
  TCircle_* c = Circle({0, 0, 0}, 2, 3);
  c->SetTopRadius(1);
  TFangContextInfo fci;
  // The catch width is wide enough to reach the whole figure, so the nearest snap point decides.
  fci.Fangrectwidth = 200;
  fci.map_fn = [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(w.z * 10))};
  };
  doc.Globals().OSMode = osQuadrant;
  TFangResult r;
  // Seen along Y, the top quadrant (1, 0, 3) maps to (10, 30), one pixel from the cursor, while
  // the bottom one (2, 0, 0) maps to (20, 0).
  c->ClosestVertex({10, 31}, fci, r);
  EXPECT_EQ(r.closest_vertex, (geo::TPoint3D{1, 0, 3}));    // a top quadrant
  // Half way up, at z = 1.5, the radius is 1.5 and the wall covers x = -15 to 15 pixels; -5 lies
  // within, 50 does not.
  EXPECT_TRUE(c->Is_Point_Inside_Object3D({-5, 15}, fci));  // on a wall quad
  EXPECT_FALSE(c->Is_Point_Inside_Object3D({50, 15}, fci));
}

}  // namespace
}  // namespace entity_base_test
}  // namespace velta::cad
