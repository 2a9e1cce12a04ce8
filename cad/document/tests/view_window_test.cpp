/*
 * Drives TCadViewCore directly and checks its lock, zoom, pan, repaint requests, stop event and
 * screen-to-plane picking. Each test builds its own view and watches it through callbacks or
 * camera state. The stop event is reached through free functions and outlives a single view, so
 * its test resets it before and after.
 */
#include <gtest/gtest.h>

#include <thread>

#include "cad/core/cad_view.h"

namespace velta::cad {
namespace view_window_test {

TEST(ViewLock, TryLockFailsAtOnceWhileAnotherThreadHoldsTheLockAndSucceedsAfterUnLock) {
  TCadViewCore view;
  view.Lock();
  // Starts as true, so the later EXPECT_FALSE can only pass if TryLock really returned false.
  bool other = true;
  std::thread t([&] { other = view.TryLock(); });
  t.join();
  EXPECT_FALSE(other);
  view.UnLock();
  std::thread t2([&] {
    other = view.TryLock();
    if (other) view.UnLock();
  });
  t2.join();
  EXPECT_TRUE(other);
}

TEST(ViewZoom, ZoomBeforeTheViewIsInitialisedChangesNothingAndStoresNoView) {
  TCadViewCore view;
  view.SetInitialized(false);
  const float s = view.Camera().SceneScale;
  view.Zoom(2);
  EXPECT_EQ(view.Camera().SceneScale, s);
  EXPECT_EQ(view.Camera().Viewmemory().Count(), 0);
}

TEST(ViewPan, FirstMoveInPanStatusOnlyRecordsAndSettingTheStatusAgainClearsIt) {
  TCadViewCore view;
  view.SetViewport(200, 200);
  int moves = 0;
  view.OnMouseMove = [&](int32_t, int32_t, uint32_t) { ++moves; };
  view.SetViewStatus(TCADViewStatus::vsPan);
  const Vec4F pos = view.Camera().Position;
  view.Mouse_Move(50, 50, 0);
  EXPECT_TRUE(view.PanActive);
  EXPECT_EQ(view.Camera().Position, pos);
  // The camera moves by the step from the recorded point, here 10 pixels in X.
  view.Mouse_Move(60, 50, 0);
  EXPECT_NE(view.Camera().Position, pos);
  // Panning consumes the moves: OnMouseMove is first called once the status is back to vsNothing.
  EXPECT_EQ(moves, 0);
  view.SetViewStatus(TCADViewStatus::vsPan);
  EXPECT_FALSE(view.PanActive);
  view.SetViewStatus(TCADViewStatus::vsNothing);
  view.Mouse_Move(70, 50, 0);
  EXPECT_EQ(moves, 1);
}

TEST(ViewPaint, OnlyTheOutermostEndUpdateAsksForAFrame) {
  TCadViewCore view;
  int frames = 0;
  view.OnInvalidate = [&] { ++frames; };
  view.BeginUpdate();
  view.BeginUpdate();
  // A change inside the nested brackets that would need a repaint.
  view.Zoom(2);
  view.EndUpdate();
  EXPECT_EQ(frames, 0);
  view.EndUpdate();
  EXPECT_EQ(frames, 1);
}

TEST(ViewStop, StopMessageSetsTheEventAndASecondKeepsItSet) {
  ResetStopDrawing();
  TCadViewCore view;
  EXPECT_FALSE(StopDrawingRequested());
  view.HandleStopDrawingMessage();
  view.HandleStopDrawingMessage();
  EXPECT_TRUE(StopDrawingRequested());
  ResetStopDrawing();
  EXPECT_EQ(kLibraryMessages[1], std::string("ZQ_ABORTFANG"));
}

TEST(ViewScreenRay, PlaneHitOfTheCentrePixelLiesUnderTheCameraInPerspective) {
  TCadViewCore view;
  view.SetViewport(300, 200);
  view.Camera().CameraStyle = TGLCameraStyle::csPerspective;
  view.Camera().Position = {12, -7, 500, 1};
  geo::TPoint3D hit;
  // Pixel (150, 100) is the middle of the 300 x 200 viewport, so the ray drops from (12, -7, 500)
  // straight onto the plane z = 0.
  ASSERT_TRUE(view.Screen_to_CAD3D(geo::ScreenPoint{150, 100}, {0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.x, 12, 1e-6);
  EXPECT_NEAR(hit.y, -7, 1e-6);
  EXPECT_NEAR(hit.z, 0, 1e-6);
  // A ray parallel to the plane has no hit.
  EXPECT_FALSE(view.Screen_to_CAD3D(geo::ScreenPoint{150, 100}, {0, 0, 0}, {1, 0, 0}, hit));
}

}  // namespace view_window_test
}  // namespace velta::cad
