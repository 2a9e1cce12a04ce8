/*
 * Checks colour packing, quadrics, tessellation and list handles without an OpenGL context.
 * Quadrics draw into a RecordingApi, and the tests read its batches back, comparing positions,
 * normals and vertex order with values worked out by hand. Tessellations are judged by their total
 * area, because the way GLU divides a polygon is not part of the contract.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cad/gl/colors.h"
#include "cad/gl/quadric.h"
#include "cad/gl/tessellator.h"
#include "cad/gl/tests/recording_api.h"
#include "geometry/utilities.h"

namespace velta::cad {
namespace gl_layer_test {
namespace {

using gl::Color4f;

TEST(Colors, PackedFormHasRedInTheLowByteAndRoundsHalfToEven) {
  struct Case {
    Color4f c;
    gl::WinColor packed;
  } cases[] = {
      {{1, 0, 0, 1}, 0x000000FF},
      {{0, 1, 0, 1}, 0x0000FF00},
      {{0, 0, 1, 0.5f}, 0x00FF0000},          // alpha dropped
      {{0.5f, 0.5f, 0.5f, 1}, 0x00808080},    // 127.5 rounds to 128
      {{2.0f, -1.0f, 0.25f, 1}, 0x004000FF},  // clamped; 63.75 -> 64
  };
  for (const auto& c : cases) EXPECT_EQ(gl::ColorToWin(c.c), c.packed) << c.c.r;
  // The packed form holds no alpha, so it is passed separately; red comes from the low byte, 0x99.
  const Color4f back = gl::WinToColor(0x00336699, 0.25f);
  EXPECT_FLOAT_EQ(back.r, 0x99 / 255.0f);
  EXPECT_FLOAT_EQ(back.g, 0x66 / 255.0f);
  EXPECT_FLOAT_EQ(back.b, 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(back.a, 0.25f);
  for (gl::WinColor c : {0x00000000u, 0x00FFFFFFu, 0x00123456u, 0x00FEDCBAu}) {
    EXPECT_EQ(gl::ColorToWin(gl::WinToColor(c)), c);
  }
}

TEST(Colors, SystemColoursResolveToFixedValues) {
  EXPECT_TRUE(gl::IsSystemColor(gl::SystemColorValue(gl::SystemColor::Window)));
  EXPECT_EQ(gl::ResolveSystemColor(gl::SystemColorValue(gl::SystemColor::Window)), 0x00FFFFFFu);
  EXPECT_EQ(gl::ResolveSystemColor(gl::SystemColorValue(gl::SystemColor::WindowText)), 0u);
  // The unpacking has to resolve the system colour first, so packing again gives the fixed grey
  // and not the system value.
  EXPECT_EQ(gl::ColorToWin(gl::WinToColor(gl::SystemColorValue(gl::SystemColor::BtnFace))), 0x00F0F0F0u);
  EXPECT_EQ(gl::ResolveSystemColor(0x00ABCDEF), 0x00ABCDEFu);
}

// Twice the signed area of the triangle seen from +Z, positive when a, b, c run counter-clockwise:
// (0,0), (1,0), (0,1) gives 1.
double SignedAreaXY(const geo::TPoint3D& a, const geo::TPoint3D& b, const geo::TPoint3D& c) {
  return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

TEST(Quadric, CylinderPointsLieAtRSinACosAAndFaceOutwards) {
  testing::RecordingApi api;
  gl::Quadric q;
  q.texture_coords = true;
  q.Cylinder(api, 2.0, 2.0, 3.0, 4, 1);
  ASSERT_EQ(api.batches.size(), 1u);
  const auto& v = api.batches[0].vertices;
  // Four slices have five edges, at 0, 90, 180, 270 and 360 degrees, with two vertices each, so
  // index 2 opens the 90-degree edge.
  ASSERT_EQ(v.size(), 10u);  // (slices + 1) x 2
  // Slice 1 is at 90 degrees: (r sin a, r cos a) = (2, 0).
  EXPECT_NEAR(v[2].p.x, 2.0, 1e-12);
  EXPECT_NEAR(v[2].p.y, 0.0, 1e-12);
  EXPECT_EQ(v[0].p.z, 0.0);  // outside: low vertex first
  EXPECT_EQ(v[1].p.z, 3.0);
  EXPECT_NEAR(v[2].n.x, 1.0, 1e-12);  // outward normal
  EXPECT_DOUBLE_EQ(v[2].s, 0.75);     // 1 - i / slices
  EXPECT_DOUBLE_EQ(v[3].t, 1.0);
  // A computed sine of 2 pi is not quite 0, so a closing edge calculated afresh would leave a
  // hairline gap at the seam.
  EXPECT_EQ(v[8].p, v[0].p);  // last slice repeats the first exactly

  testing::RecordingApi inside;
  q.orientation = gl::QuadricOrientation::Inside;
  q.Cylinder(inside, 2.0, 2.0, 3.0, 4, 1);
  // Turned inside, the strip starts with the high vertex and the normal at 90 degrees points to
  // -X.
  EXPECT_EQ(inside.batches[0].vertices[0].p.z, 3.0);
  EXPECT_NEAR(inside.batches[0].vertices[2].n.x, -1.0, 1e-12);
}

TEST(Quadric, DiskFanIsCounterClockwiseSeenFromItsNormal) {
  for (auto orientation : {gl::QuadricOrientation::Outside, gl::QuadricOrientation::Inside}) {
    testing::RecordingApi api;
    gl::Quadric q;
    q.orientation = orientation;
    q.Disk(api, 0, 1, 16, 1);
    ASSERT_EQ(api.batches.size(), 1u);
    const auto& b = api.batches[0];
    EXPECT_EQ(b.primitive, gl::Primitive::TriangleFan);
    EXPECT_EQ(b.vertices[0].p, geo::TPoint3D{});
    const double area = SignedAreaXY(b.vertices[0].p, b.vertices[1].p, b.vertices[2].p);
    const double nz = b.vertices[1].n.z;
    // Area and normal must have the same sign, both positive or both negative, so one check serves
    // both orientations.
    EXPECT_GT(area * nz, 0) << "winding must agree with the normal";
  }
  testing::RecordingApi ring;
  gl::Quadric q;
  q.Disk(ring, 1, 2, 8, 2);
  ASSERT_EQ(ring.batches.size(), 2u);  // two loops, no fan
  EXPECT_EQ(ring.batches[0].primitive, gl::Primitive::QuadStrip);
  // The second strip touches the inner radius, so the loops are laid from the outer edge inwards.
  EXPECT_NEAR(geo::VectorLength(ring.batches[1].vertices[1].p), 1.0, 1e-12);
}

TEST(Quadric, PartialDiskWithNegativeSweepCoversTheSameQuarter) {
  testing::RecordingApi a, b;
  gl::Quadric q;
  q.PartialDisk(a, 0, 1, 4, 1, 0, -90);
  q.PartialDisk(b, 0, 1, 4, 1, -90, 90);
  ASSERT_EQ(a.batches[0].vertices.size(), b.batches[0].vertices.size());
  for (size_t i = 0; i < a.batches[0].vertices.size(); ++i) {
    // Vertices are compared index by index, so a negative sweep must also produce the same order,
    // not just cover the same area.
    EXPECT_NEAR(a.batches[0].vertices[i].p.x, b.batches[0].vertices[i].p.x, 1e-12);
  }
}

TEST(Quadric, SphereStripsFaceOutwards) {
  testing::RecordingApi api;
  gl::Quadric q;
  q.Sphere(api, 2.0, 8, 4);
  ASSERT_EQ(api.batches.size(), 4u);
  for (const auto& b : api.batches) {
    for (const auto& v : b.vertices) {
      EXPECT_NEAR(geo::VectorLength(v.p), 2.0, 1e-12);
      // A unit normal along the radius gives 2 x 1 = 2; an inward one would give -2.
      EXPECT_NEAR(geo::DotProduct(v.p, v.n), 2.0, 1e-12);
    }
  }
  // First quad of the equator band: its normal (from the winding) points out.
  const auto& v = api.batches[1].vertices;
  // The first three vertices of a quad strip turn the same way as its first quad, so their cross
  // product shows which side is the front.
  const geo::TPoint3D n = geo::CrossProduct(geo::VectorSubtract(v[1].p, v[0].p), geo::VectorSubtract(v[2].p, v[0].p));
  EXPECT_GT(geo::DotProduct(n, v[0].p), 0);
}

double TriangleArea(const gl::Triangles& t) {
  double a = 0;
  for (size_t i = 0; i < t.points.size(); i += 3) {
    // Absolute values keep triangles of opposite winding from cancelling out; overlapping ones
    // would count twice.
    a += std::fabs(SignedAreaXY(t.points[i], t.points[i + 1], t.points[i + 2])) / 2;
  }
  return a;
}

TEST(Tessellator, SquareWithHoleGivesTrianglesOfTheRingArea) {
  const std::vector<geo::TPoint3D> outer = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  const std::vector<geo::TPoint3D> hole = {{3, 3, 0}, {3, 7, 0}, {7, 7, 0}, {7, 3, 0}};
  const gl::Triangles t = gl::Tessellate({outer, hole}, gl::WindingRule::Odd);
  // A polygon with 8 corners and one hole needs 8 + 2 - 2 = 8 triangles; GLU may add more, so this
  // is a lower bound.
  EXPECT_GE(t.Count(), 8u);
  EXPECT_NEAR(TriangleArea(t), 100 - 16, 1e-9);
  // A self-crossing bow tie needs a new vertex at the crossing.
  const gl::Triangles bow = gl::Tessellate({{{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}}, gl::WindingRule::Odd);
  // The crossing at (1, 1) leaves two triangles of base 2 and height 1, area 1 each. They wind in
  // opposite directions, but both windings are odd, so both are filled.
  EXPECT_NEAR(TriangleArea(bow), 2.0, 1e-9);
}

TEST(Tessellator, NonFiniteCoordinateIsRefused) {
  EXPECT_THROW(gl::Tessellate({{{0, 0, 0}, {1, 0, 0}, {NAN, 1, 0}}}, gl::WindingRule::Odd), gl::TessellationError);
}

TEST(ListHandle, NameBelongsToOneContextAndIsForgottenWithIt) {
  gl::ListHandle h;
  {
    testing::RecordingApi a;
    EXPECT_EQ(h.AllocateHandle(a), 1u);
    EXPECT_EQ(h.AllocateHandle(a), 1u);  // held already
    EXPECT_EQ(a.LiveListHandles(), 1u);
    testing::RecordingApi b;
    // A different starting name distinguishes a name taken in b from one kept from a.
    b.next_list = 7;
    EXPECT_EQ(h.AllocateHandle(b), 7u);  // released in a, taken in b
    // The handle leaves a's set at once, although its name still waits there for deletion.
    EXPECT_EQ(a.LiveListHandles(), 0u);
    EXPECT_EQ(h.Context(), &b);
  }
  // The handle outlives both contexts; b's destructor has cleared it.
  EXPECT_EQ(h.Handle(), 0u);
  EXPECT_EQ(h.Context(), nullptr);
}

}  // namespace
}  // namespace gl_layer_test
}  // namespace velta::cad
