/*
 * Checks the arcball from mouse position to rotation matrix, and its drawing and storage. The
 * tests build a ball with given radii, replay a drag and compare the sphere vectors, the matrices
 * or the rotated points with values worked out by hand. Most drags go through one helper that ends
 * the drag; the drawing test leaves its drag open, because nothing is drawn otherwise.
 */
#include "geometry/arcball.h"

#include <cmath>

#include <gtest/gtest.h>

#include "objectstore/universal_object.h"

namespace velta::geo {
namespace arcball_test {
namespace {

TArcball Ball(float xr, float yr) {
  TArcball b;
  b.SetXRadius(xr);
  b.SetYRadius(yr);
  return b;
}

// The first move must come before BeginDrag, since the drag starts from the last mouse position.
// EndDrag closes it, so callers see the finished rotation.
void Drag(TArcball& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  b.MouseMove(x0, y0);
  b.BeginDrag();
  b.MouseMove(x1, y1);
  b.EndDrag();
}

// A tolerance of 0 demands equal elements; the callers use it where a matrix must be kept, copied
// or reset rather than recomputed.
void ExpectMatrixNear(const GLMatrixF& a, const GLMatrixF& b, float tol) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << r << "," << c;
}

TEST(Arcball, MouseVectorAndSpherePoints) {
  TArcball b = Ball(100, 50);
  // The radii are also the centre in pixels: x maps to x / 100 - 1 and y to 1 - y / 50, so (100,
  // 50) gives (0, 0) and (400, 100) further down gives (3, -1).
  b.MouseMove(100, 50);
  EXPECT_EQ(b.vNow().ImagPart, (AffineVectorF{0, 0, 0}));
  b.BeginDrag();
  b.Update();
  EXPECT_EQ(b.vFrom().ImagPart, (AffineVectorF{0, 0, 1}));
  // beyond the rim: (3, -1) scaled onto the unit circle with z = 0
  b.MouseMove(400, 100);
  EXPECT_NEAR(b.vTo().ImagPart[0], 3 / std::sqrt(10.0f), 1e-6);
  EXPECT_NEAR(b.vTo().ImagPart[1], -1 / std::sqrt(10.0f), 1e-6);
  EXPECT_EQ(b.vTo().ImagPart[2], 0);
}

// Dragging from the centre half way to the right edge: the sphere point moves
// from (0, 0, 1) to (0.5, 0, sqrt 0.75), 30 degrees about +Y; the matrix of
// the conjugate quaternion turns row vectors by 60 degrees: (0, 0, 1000)
// becomes (-866, 0, 500) and (1000, 0, 0) becomes (500, 0, 866).
TEST(Arcball, RotationDirectionTable) {
  struct Case {
    int32_t x1, y1;
    Point3DInt in, out;
  } cases[] = {
      {150, 100, {0, 0, 1000}, {-866, 0, 500}},
      {150, 100, {1000, 0, 0}, {500, 0, 866}},
      {150, 100, {0, 1000, 0}, {0, 1000, 0}},
      {100, 50, {0, 0, 1000}, {0, -866, 500}},  // upwards, about -X: mirrors the drag to the right
  };
  for (const auto& c : cases) {
    TArcball b = Ball(100, 100);
    Drag(b, 100, 100, c.x1, c.y1);
    Point3DInt p = c.in;
    b.PointRotateArcball(p);
    EXPECT_EQ(p, c.out) << c.x1 << "," << c.y1;
  }
}

TEST(Arcball, DragWithoutMovementChangesNothing) {
  TArcball b = Ball(100, 100);
  Drag(b, 30, 70, 30, 70);
  ExpectMatrixNear(b.Matrix(), IdentityGLMatrix, 0);
  EXPECT_FALSE(b.Dragging());
}

// The second drag is multiplied on the right of the first, so with row vectors the older rotation
// acts first. After EndDrag the down matrix equals the current one, ready as the base of the next
// drag.
TEST(Arcball, DragsAccumulate) {
  TArcball b = Ball(100, 100);
  Drag(b, 100, 100, 150, 100);
  const GLMatrixF first = b.Matrix();
  TArcball second_only = Ball(100, 100);
  Drag(second_only, 100, 100, 100, 60);
  Drag(b, 100, 100, 100, 60);
  ExpectMatrixNear(b.Matrix(), GLMatrixMultiply(first, second_only.Matrix()), 1e-6f);
  ExpectMatrixNear(b.DownMatrix(), b.Matrix(), 0);
}

TEST(Arcball, RadiusChangeResets) {
  TArcball b = Ball(100, 100);
  Drag(b, 100, 100, 150, 100);
  const GLMatrixF turned = b.Matrix();
  // Setting the radius it already has keeps the rotation; a changed value resets both matrices and
  // the quaternion.
  b.SetXRadius(100);
  ExpectMatrixNear(b.Matrix(), turned, 0);
  b.SetYRadius(120);
  ExpectMatrixNear(b.Matrix(), IdentityGLMatrix, 0);
  ExpectMatrixNear(b.DownMatrix(), IdentityGLMatrix, 0);
  EXPECT_EQ(b.qNow(), (TQuaternion{{0, 0, 0}, 1}));
}

// Counts all callbacks together and keeps the last arguments of each kind, so the order of the
// calls is not recorded.
struct RecordingCanvas : ArcballCanvas {
  int calls = 0;
  Style style{};
  std::vector<AffineVectorF> loop, points, strip;
  void BeginOverlay(const Style& s) override { ++calls, style = s; }
  void LineLoop(const std::vector<AffineVectorF>& p) override { ++calls, loop = p; }
  void Points(const std::vector<AffineVectorF>& p) override { ++calls, points = p; }
  void LineStrip(const std::vector<AffineVectorF>& p) override { ++calls, strip = p; }
  void EndOverlay() override { ++calls; }
};

TEST(Arcball, RenderOnlyWhileDragging) {
  TArcball b = Ball(100, 100);
  RecordingCanvas idle;
  b.Render(idle);
  EXPECT_EQ(idle.calls, 0);
  b.MouseMove(100, 100);
  b.BeginDrag();
  b.MouseMove(150, 100);
  RecordingCanvas c;
  b.Render(c);
  // One call each for begin, loop, points, strip and end.
  EXPECT_EQ(c.calls, 5);
  EXPECT_EQ(c.style.line_width, 3);
  EXPECT_EQ(c.style.point_size, 10);
  EXPECT_EQ(c.style.color[2], 1.0f);
  ASSERT_EQ(c.loop.size(), 64u);
  // The circle has 64 points, so index 16 is a quarter turn and lies at the top, y = 1.
  EXPECT_NEAR(c.loop[16][1], 1, 1e-6);
  ASSERT_EQ(c.points.size(), 2u);
  ASSERT_EQ(c.strip.size(), 17u);
  EXPECT_EQ(c.strip.front(), b.vFrom().ImagPart);
  EXPECT_EQ(c.strip.back(), b.vTo().ImagPart);
  // the inner points follow the great circle from vFrom to vTo and reach it
  // after 16 steps of 1/16 of the angle
  for (const auto& p : c.strip) EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1, 1e-4);
  // The drag spans 30 degrees, so step 15 of 16 lies at 28.125 degrees and x is about 0.4714.
  EXPECT_NEAR(c.strip[15][0], std::sin(Pi / 6 * 15 / 16), 1e-4);
}

TEST(Arcball, SaveAndLoadThroughShortProperties) {
  TArcball b = Ball(100, 100);
  Drag(b, 100, 100, 150, 100);
  Drag(b, 100, 100, 120, 40);
  store::TUniversalObject node;
  b.SaveToUniObject(&node);
  b.SaveToUniObject(nullptr);
  float v = -1;
  // The key is 1024 plus 4 times the column plus the row, here 1032; reading an off-diagonal
  // element tells this layout from its transpose.
  ASSERT_NE(store::GetShortProp_Single(&node, 1024 + 4 * 2 + 0, v), nullptr);  // row 0, column 2
  EXPECT_EQ(v, b.DownMatrix().m[0][2]);
  ASSERT_NE(store::GetShortProp_Single(&node, 1003, v), nullptr);  // vDown w
  EXPECT_EQ(v, 1);

  TArcball r = Ball(100, 100);
  r.LoadFromUniobject(&node);
  ExpectMatrixNear(r.DownMatrix(), b.DownMatrix(), 0);
  ExpectMatrixNear(r.Matrix(), b.Matrix(), 0);
  EXPECT_FALSE(r.Dragging());

  store::TUniversalObject empty;
  TArcball z = Ball(100, 100);
  // A node that holds none of the properties yields a value-initialized matrix.
  z.LoadFromUniobject(&empty);
  ExpectMatrixNear(z.DownMatrix(), GLMatrixF{}, 0);
  TArcball keep = Ball(100, 100);
  keep.LoadFromUniobject(nullptr);  // recomputes from its own state
  ExpectMatrixNear(keep.Matrix(), IdentityGLMatrix, 0);
}

}  // namespace
}  // namespace arcball_test
}  // namespace velta::geo
