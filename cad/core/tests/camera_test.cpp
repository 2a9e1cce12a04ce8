/*
 * Checks the camera's numbers without a window: placement from drawing limits, the memory of saved
 * views, and the projection matrices. The projection tests multiply projection and view matrix and
 * look at where chosen points land, 1 or -1 being the edge of the view volume.
 */
#include <gtest/gtest.h>

#include "cad/core/cad_camera.h"

namespace velta::cad {
namespace camera_test {
namespace {

// Takes low and high per axis, while Init wants the whole upper corner before the lower one.
geo::TCAD_ViewDimensions Limits(double x0, double x1, double y0, double y1, double z0, double z1) {
  geo::TCAD_ViewDimensions d;
  d.Init(x1, y1, z1, x0, y0, z0);
  return d;
}

TEST(CadCamera, ResetAndCentreWithLimits) {
  TCADCamera c;
  c.Initialize();
  c.Position[0] = 3;
  c.ReSetCameraWithLimits(Limits(0, 1, 0, 1, 0, 50), false);
  // The camera stands 1000 above the top of the limits: 50 + 1000.
  EXPECT_FLOAT_EQ(c.Position[2], 1050);
  EXPECT_FLOAT_EQ(c.DepthOfView, 1150);
  EXPECT_FLOAT_EQ(c.Position[0], 3);
  // Zeroed so that the next check sees a newly computed depth, not the value left from the first
  // reset.
  c.DepthOfView = 0;
  c.ReSetCameraWithLimits(Limits(0, 1, 0, 1, 0, 50), true);
  EXPECT_FLOAT_EQ(c.DepthOfView, 1150);  // (1050 - 50) + 150
  EXPECT_FLOAT_EQ(c.Position[2], 1050);

  c.CenterCameraWithLimits(Limits(0, 200, -100, 100, 0, 10));
  // The middle of the limits: (0 + 200) / 2 = 100 and (-100 + 100) / 2 = 0.
  EXPECT_FLOAT_EQ(c.Position[0], 100);
  EXPECT_FLOAT_EQ(c.Position[1], 0);
  c.Centermode = TCenterMode::cmPoint;
  c.OnGetCenterPoint = [] { return geo::TPoint3D{5, 7, 9}; };
  c.CenterCameraWithLimits(Limits(0, 200, -100, 100, 0, 10));
  EXPECT_FLOAT_EQ(c.Position[0], 5);
  EXPECT_FLOAT_EQ(c.Position[1], 7);
  // The height still follows the limits, 10 + 1000; the 9 of the centre point does not show up in
  // it.
  EXPECT_FLOAT_EQ(c.Position[2], 1010);

  geo::TCubePoints cp;
  cp.Initialize({-4, -2, 0}, {4, 6, 1});
  c.Centermode = TCenterMode::cmMiddleExtents;
  c.CenterCameraWithCubePoints(cp);
  // The middle of the cube: (-4 + 4) / 2 = 0 and (-2 + 6) / 2 = 2.
  EXPECT_FLOAT_EQ(c.Position[0], 0);
  EXPECT_FLOAT_EQ(c.Position[1], 2);
}

TEST(CadCamera, ViewMemoryKeepsAHundredAndRestores) {
  TCADCamera c;
  c.Initialize();
  TRootOrientation root;
  // Saves focal lengths 1 to 101, one more than the memory holds, so the oldest drops out and 2
  // moves to the front.
  for (int i = 0; i < 101; ++i) {
    c.FocalLength = static_cast<float>(i + 1);
    c.AddViewMemoryItem(root);
  }
  EXPECT_EQ(c.Viewmemory().Count(), 100);
  EXPECT_FLOAT_EQ(c.Viewmemory().List.front()->Focallength, 2);  // the first is gone

  c.Up = {0.1F, 0.9F, 0.3F, 0};
  root.Up = {0, 0, 1, 0};
  c.AddViewMemoryItem(root);
  // Both up vectors are changed after saving, so the checks below pass only if the restore brings
  // back the camera's and the root's.
  c.Up = {0, 1, 0, 0};
  root.Up = {0, 1, 0, 0};
  auto item = c.Viewmemory().Pop();
  ASSERT_NE(item, nullptr);
  c.RestoreViewMemoryItem(*item, root);
  EXPECT_EQ(c.Up, (Vec4F{0.1F, 0.9F, 0.3F, 0}));
  EXPECT_EQ(root.Up, (Vec4F{0, 0, 1, 0}));
  c.Viewmemory().Clear();
  EXPECT_EQ(c.Viewmemory().Pop(), nullptr);
}

TEST(CadCamera, OrthogonalExtentAcrossTheLargerSide) {
  TCADCamera c;
  c.Initialize();
  c.FocalLength = 2;
  c.SceneScale = 0.5;  // extent 100 / (2 x 0.5) = 100 across the larger side
  const GLMatrix16 mvp = MultiplyGL(c.ProjectionMatrix(400, 200), c.ViewMatrix());
  auto right = TransformGL(mvp, {50, 0, 0});
  // The height is half the width, so it shows 50 units and the upper edge is at 25.
  auto top = TransformGL(mvp, {0, 25, 0});
  EXPECT_NEAR(right[0], 1.0, 1e-9);
  EXPECT_NEAR(top[1], 1.0, 1e-9);
  // Portrait: the larger side is the height.
  const GLMatrix16 p2 = MultiplyGL(c.ProjectionMatrix(200, 400), c.ViewMatrix());
  EXPECT_NEAR(TransformGL(p2, {0, 50, 0})[1], 1.0, 1e-9);
  EXPECT_NEAR(TransformGL(p2, {25, 0, 0})[0], 1.0, 1e-9);
}

TEST(CadCamera, PerspectiveFrustumIsSymmetricWithNearAtFocalLength) {
  TCADCamera c;
  c.Initialize();
  c.CameraStyle = TGLCameraStyle::csPerspective;
  c.FocalLength = 50;
  EXPECT_DOUBLE_EQ(c.NearPlane(), 50);
  const GLMatrix16 p = c.ProjectionMatrix(300, 300);
  EXPECT_EQ(p[8], 0);  // no off-centre terms
  EXPECT_EQ(p[9], 0);
  EXPECT_DOUBLE_EQ(p[0], p[5]);
  // A point on the near plane at half the extent maps to the edge.
  const GLMatrix16 mvp = MultiplyGL(p, c.ViewMatrix());
  // The camera is at Z 1000 and the near plane 50 in front of it, at Z 950. With an extent of 2
  // there, X = 1 is the right edge, and a depth of -1 marks the near plane.
  auto edge = TransformGL(mvp, {1, 0, 1000 - 50});  // extent at near 100/50 = 2
  EXPECT_NEAR(edge[0], 1.0, 1e-9);
  EXPECT_NEAR(edge[2], -1.0, 1e-9);
}

TEST(CadCamera, ZeroViewportSizeGivesAFiniteProjection) {
  TCADCamera c;
  c.Initialize();
  // Covers both sizes zero and each one alone, where a plain division for the aspect ratio would
  // give infinity or NaN.
  for (auto [w, h] : {std::pair{0, 0}, std::pair{100, 0}, std::pair{0, 100}}) {
    const GLMatrix16 p = c.ProjectionMatrix(w, h);
    for (double v : p) EXPECT_TRUE(std::isfinite(v));
  }
}

}  // namespace
}  // namespace camera_test
}  // namespace velta::cad
