/*
 * Checks how the view maps drawing points to pixels and how its zoom, pan and history commands
 * move the camera. The fixture supplies a fixed box through the UpdateLimit callback, so no
 * document is needed. FrameReady has to come first, because the mapping gives (0, 0) until then.
 * After each command the tests project known points and compare pixels, with a small tolerance for
 * rounding to whole pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cad/core/cad_view.h"

namespace velta::cad {
namespace view_test {

// A view over a fixed box of limits (the orientation is applied for the
// transformed form).
class ViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    view.SetViewport(400, 300);
    // The box is read at the time of the call. For the transformed form the eight corners are
    // turned first and the extremes taken afterwards, as turning just the two end points would
    // miss the others.
    view.UpdateLimit = [this](geo::TCAD_ViewDimensions& l, bool transformed) {
      geo::TCubePoints c;
      c.Initialize(lo, hi);
      if (transformed) c.Transform(view.GetCurrentOCS());
      l.Init(c.MaxX(), c.MaxY(), c.MaxZ(), c.MinX(), c.MinY(), c.MinZ());
      return true;
    };
  }
  void ExpectAllCornersInside() {
    geo::TCubePoints c;
    c.Initialize(lo, hi);
    for (int i = 0; i < 8; ++i) {
      const geo::ScreenPoint s = view.CAD_to_Screen(c.GetCorner(i), nullptr);
      EXPECT_GE(s.X, 0) << i;
      EXPECT_LE(s.X, view.ViewerWidth()) << i;
      EXPECT_GE(s.Y, 0) << i;
      EXPECT_LE(s.Y, view.ViewerHeight()) << i;
    }
  }
  TCadViewCore view;
  geo::TPoint3D lo{-20, 10, 0}, hi{180, 90, 40};
};

TEST_F(ViewFixture, ScreenMappingIsZeroBeforeTheFirstFrameAndForAnEmptyViewport) {
  EXPECT_EQ(view.CAD_to_Screen({5, 5, 0}, nullptr), (geo::ScreenPoint{0, 0}));
  view.FrameReady();
  // A height of 0 gives (0, 0) even after the first frame.
  view.SetViewport(400, 0);
  EXPECT_EQ(view.CAD_to_Screen({5, 5, 0}, nullptr), (geo::ScreenPoint{0, 0}));
  view.SetViewport(400, 300);
  view.Camera().Position = {5, 5, 1000, 1};
  // The camera stands over the point, so it lands in the middle of the viewport: 400 / 2 and 300 /
  // 2.
  EXPECT_EQ(view.CAD_to_Screen({5, 5, 0}, nullptr), (geo::ScreenPoint{200, 150}));
}

TEST_F(ViewFixture, ZoomToAllKeepsEveryCornerInsideInBothProjections) {
  view.FrameReady();
  view.Zoom_Alles();
  // The middle of the box: (-20 + 180) / 2 = 80 and (10 + 90) / 2 = 50.
  EXPECT_FLOAT_EQ(view.Camera().Position[0], 80);
  EXPECT_FLOAT_EQ(view.Camera().Position[1], 50);
  ExpectAllCornersInside();
  // Turned drawing, perspective camera.
  view.Camera().CameraStyle = TGLCameraStyle::csPerspective;
  // The turn is made by a simulated drag, and Update has to come before EndDrag to take in the
  // mouse position.
  view.Camera().Arcball().BeginDrag();
  view.Camera().Arcball().MouseMove(260, 120);
  view.Camera().Arcball().Update();
  view.Camera().Arcball().EndDrag();
  view.Zoom_Alles();
  EXPECT_FLOAT_EQ(view.Camera().FocalLength, 100);
  ExpectAllCornersInside();
}

TEST_F(ViewFixture, ZoomStepsPreviousAndPan) {
  view.FrameReady();
  view.Zoom_Alles();
  const float s = view.Camera().SceneScale;
  view.Zoom_Groesser();
  view.Zoom_Kleiner();
  EXPECT_NEAR(view.Camera().SceneScale, s, s * 1e-6);
  // Each of the three zoom commands stores a view, so the history holds 3.
  EXPECT_EQ(view.Camera().Viewmemory().Count(), 3);
  view.Zoom_Vorher();  // back to the state before Zoom_Kleiner
  // One step in multiplies the scale by 1.25 and one step out undoes it, so going back once gives
  // s x 1.25.
  EXPECT_NEAR(view.Camera().SceneScale, s * 1.25F, s * 1e-6);
  EXPECT_EQ(view.Camera().Viewmemory().Count(), 2);
  while (view.Camera().Viewmemory().Count() > 1) view.Zoom_Vorher();
  view.Zoom_Vorher();  // one stored view: nothing happens
  EXPECT_EQ(view.Camera().Viewmemory().Count(), 1);

  // Dragging by 40 pixels to the right moves the drawing point under the
  // start pixel along with the mouse.
  const geo::TPoint3D p{80, 50, 0};
  const geo::ScreenPoint before = view.CAD_to_Screen(p, nullptr);
  // Pan measures from this start pixel, so it must be set before the call.
  view.AktPanStartpunkt = before;
  view.Pan(before.X + 40, before.Y);
  const geo::ScreenPoint after = view.CAD_to_Screen(p, nullptr);
  EXPECT_NEAR(after.X, before.X + 40, 1);
  EXPECT_NEAR(after.Y, before.Y, 1);
}

TEST_F(ViewFixture, ZoomToABoxFitsTheBox) {
  view.FrameReady();
  view.Zoom_Selected({0, 0, 0}, {10, 10, 0});
  const geo::ScreenPoint a = view.CAD_to_Screen({0, 0, 0}, nullptr);
  const geo::ScreenPoint b = view.CAD_to_Screen({10, 10, 0}, nullptr);
  // A 10 by 10 box allows 400 / 10 = 40 pixels per unit across but only 300 / 10 = 30 upward, so
  // it becomes 300 pixels high.
  EXPECT_NEAR(std::abs(b.Y - a.Y), 300, 2);  // the height is the tighter side
  EXPECT_NEAR((a.X + b.X) / 2, 200, 1);
}

TEST(SelectionZoomMarginTest, DefaultAndClampedFocalLengths) {
  // 0.154 ln 100 - 0.1 = 0.6092 -> 1.6415
  EXPECT_NEAR(SelectionZoomMargin(100), 1.0 / (0.154 * std::log(100.0) - 0.1), 1e-12);
  EXPECT_NEAR(SelectionZoomMargin(100), 1.6415, 1e-3);
  // Below the clamp the factor stays that of 2.5: 0.154 ln 2.5 - 0.1 = 0.04111 -> 24.33
  for (double b : {2.5, 1.9, 1.0, 0.0, -5.0, std::nan("")}) {
    const double s = SelectionZoomMargin(b);
    EXPECT_TRUE(std::isfinite(s)) << b;
    EXPECT_GT(s, 0) << b;
    EXPECT_NEAR(s, 24.33, 0.01) << b;
  }
}

}  // namespace view_test
}  // namespace velta::cad
