#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "cad/entities/arrow.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/gl/tests/recording_api.h"

namespace velta::cad {
namespace arrow_test {
namespace {

using testing::EntityFixture;

// The curved arrow of the design view's moment symbols.
std::unique_ptr<TRoundArrow_> DesignViewArrow(TCAD_EntityList* list, double start = -45, double end = 225) {
  TEntityArgs a;
  a.ParentEntityList = list;
  a.EntityKind = ekRoundArrow;
  auto r = std::make_unique<TRoundArrow_>(a, 48, start, end, 24, 1.75, 4.6, 16, geo::TPoint3D{0, 0, 0});
  r->NotifyChange(r.get());
  return r;
}

void ExpectNear(const geo::TPoint3D& a, const geo::TPoint3D& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5);
  EXPECT_NEAR(a.y, b.y, 1e-5);
  EXPECT_NEAR(a.z, b.z, 1e-5);
}

geo::coord_convert TenPixelsPerUnit() {
  return [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(-w.y * 10))};
  };
}

TEST_F(EntityFixture, RoundArrowNodeCountsBySweep) {
  struct Case {
    double start, end;
    int segments;
    size_t nodes;
  } cases[] = {
      {-45, 225, 48, 36},  // 0.75 of the full circle
      {0, 90, 48, 12},     // quarter arc
      {300, 60, 48, 16},   // end below start sweeps through 360: 120 degrees
      {0, 3, 48, 0},       // 0.4 nodes: nothing
      {0, 7.5, 48, 0},     // exactly one node: nothing (no step between nodes)
      {0, 11.25, 48, 2},   // 1.5 rounds to 2
      {0, 18.75, 48, 2},   // 2.5 rounds to even
  };
  for (const Case& c : cases) {
    auto r = DesignViewArrow(list.get(), c.start, c.end);
    r->SetSegments(c.segments);
    SCOPED_TRACE(::testing::Message() << c.start << " .. " << c.end);
    ASSERT_EQ(r->Nodes().size(), c.nodes);
    if (c.nodes == 0) continue;
    const double s = c.start * geo::Pi / 180, e = c.end * geo::Pi / 180;
    EXPECT_NEAR(r->Nodes().front().x, 24 * std::cos(s), 1e-9);
    EXPECT_NEAR(r->Nodes().front().y, 24 * std::sin(s), 1e-9);
    EXPECT_NEAR(r->Nodes().back().x, 24 * std::cos(e), 1e-9);
    EXPECT_NEAR(r->Nodes().back().y, 24 * std::sin(e), 1e-9);
  }
}

TEST_F(EntityFixture, RoundArrowRingsHaveTheShaftRadiusAndUnitNormals) {
  auto r = DesignViewArrow(list.get());
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  r->BuildList(rci, {});
  // Start cap, 35 tube sections of 48 quads front and back, shaft end, tip
  // base twice, tip.
  ASSERT_EQ(api.batches.size(), 1u + 35u * 2u * 48u + 1u + 2u + 1u);
  const auto& cap = api.batches.front();
  ASSERT_EQ(cap.primitive, gl::Primitive::TriangleFan);
  ASSERT_EQ(cap.vertices.size(), 1u + 49u);
  const geo::TPoint3D centre = r->Nodes().front();
  for (size_t k = 1; k < cap.vertices.size(); ++k) {
    // A radius of 1.75, not 1.75 * 1.75.
    EXPECT_NEAR(geo::Distance3D(cap.vertices[k].p, centre), 1.75, 1e-5);
  }
  for (size_t b = 1; b + 4 < api.batches.size(); ++b) {
    const auto& strip = api.batches[b];
    ASSERT_EQ(strip.vertices.size(), 4u);
    EXPECT_NEAR(geo::VectorLength(strip.vertices[0].n), 1.0, 1e-5);
  }
  // The tip base ring has the tip radius, the apex lies LengthSpitze along
  // the tangent at the end angle.
  const auto& tip = api.batches.back();
  const geo::TPoint3D last = r->Nodes().back();
  EXPECT_NEAR(geo::Distance3D(tip.vertices[1].p, last), 4.6, 1e-5);
  const double t = (225 + 90) * geo::Pi / 180;
  EXPECT_NEAR(tip.vertices[0].p.x, last.x + 16 * std::cos(t), 1e-4);
  EXPECT_NEAR(tip.vertices[0].p.y, last.y + 16 * std::sin(t), 1e-4);
}

TEST_F(EntityFixture, RoundArrowWithoutShaftDrawsNothing) {
  for (double end : {3.0, 7.5}) {
    auto r = DesignViewArrow(list.get(), 0, end);
    testing::RecordingApi api;
    TRenderContextInfo rci{&api};
    r->BuildList(rci, {});
    EXPECT_TRUE(api.batches.empty());
  }
}

TEST_F(EntityFixture, StraightArrowDrawsShaftTipAndDisks) {
  TEntityArgs a;
  a.ParentEntityList = list.get();
  TArrow_ arrow(a, 8, 10, 1, 2, 4, {0, 0, 0});
  EXPECT_EQ(arrow.Thickness(), 1.0);
  EXPECT_EQ(arrow.StacksCount(), 8);
  EXPECT_EQ(arrow.Loops(), 8);
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  arrow.BuildList(rci, {});
  ASSERT_FALSE(api.batches.empty());
  double zmax = -1, rmax = 0;
  for (const auto& b : api.batches) {
    for (const auto& v : b.vertices) {
      rmax = std::max(rmax, std::hypot(v.p.x, v.p.y));
      zmax = std::max(zmax, v.p.z);
    }
  }
  // Vertices of the tip are drawn after a translation by the shaft length,
  // which the recorder does not apply: the cone reaches 4, the shaft 10.
  EXPECT_NEAR(zmax, 10, 1e-9);
  EXPECT_NEAR(rmax, 2, 1e-9);
  EXPECT_EQ(std::count(api.calls.begin(), api.calls.end(), "Translate"), 1);
}

TEST_F(EntityFixture, ArrowExtentsAndPicking) {
  TEntityArgs a;
  a.ParentEntityList = list.get();
  TArrow_ arrow(a, 8, 10, 1, 2, 4, {5, 0, 0});
  arrow.CalcExtents();
  ExpectNear(arrow.MinExtent(), geo::TPoint3D{3, -2, 0});
  ExpectNear(arrow.MaxExtent(), geo::TPoint3D{7, 2, 14});

  auto r = DesignViewArrow(list.get());
  r->CalcExtents();
  ExpectNear(r->MinExtent(), geo::TPoint3D{-28.6, -28.6, -4.6});
  ExpectNear(r->MaxExtent(), geo::TPoint3D{28.6, 28.6, 4.6});

  TFangContextInfo fci;
  fci.Fangrectwidth = 4;
  fci.map_fn = TenPixelsPerUnit();
  // The tube passes through (0, 24) at 90 degrees; the centre is empty.
  EXPECT_TRUE(r->IsTouchRect3D(fci, {-2, -242}, {2, -238}));
  EXPECT_FALSE(r->IsTouchRect3D(fci, {-2, -2}, {2, 2}));
  EXPECT_FALSE(r->Is_Point_Inside_Object3D({0, 0}, fci));
  TFangResult res;
  r->ClosestVertex({0, 0}, fci, res);
  EXPECT_TRUE(res.EList.empty());
  r->ClosestVertex({0, -240}, fci, res);
  ASSERT_EQ(res.EList.size(), 1u);
  EXPECT_EQ(res.Entity, nullptr);  // no snap points
  // The whole arrow inside a large window, strictly.
  EXPECT_TRUE(r->IsInsideRect3D(fci, {-300, -300}, {300, 300}));
  EXPECT_FALSE(r->IsInsideRect3D(fci, {-286, -286}, {286, 286}));
}

TEST_F(EntityFixture, ArrowsComeFromTheFactoryAndCopy) {
  ASSERT_TRUE(TCAD_EntityList::KindRegistered(ekArrow));
  ASSERT_TRUE(TCAD_EntityList::KindRegistered(ekRoundArrow));
  auto r = DesignViewArrow(list.get());
  TCAD_Entity* copy = list->NewItem(ekRoundArrow);
  ASSERT_NE(copy, nullptr);
  copy->AssignEntity(*r);
  auto* rc = dynamic_cast<TRoundArrow_*>(copy);
  ASSERT_NE(rc, nullptr);
  EXPECT_EQ(rc->Radius(), 24);
  EXPECT_EQ(rc->Nodes().size(), 36u);
}

}  // namespace
}  // namespace arrow_test
}  // namespace velta::cad
