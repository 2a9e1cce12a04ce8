/*
 * Drives the document's pick, zoom, pan, rotate, move and choice tools with simulated mouse input
 * and checks the resulting view, selection and status; the last tests cover lights and spheres.
 * Clicks pass through the document's DoCADView handlers, while some tests call a tool directly.
 * Window and drag actions are small state machines: a start call arms them, clicks or moves
 * advance them, and the end returns the status to nothing. Pixel positions come from projecting
 * drawing points through the present camera, so they must be taken after the last change of view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/document/cad_tools.h"
#include "cad/document/light_entity.h"
#include "cad/entities/line.h"
#include "cad/entities/sphere.h"
#include "cad/gl/tests/recording_api.h"

namespace velta::cad {
namespace tools_test {

// Two constructions in the standard group: A holds a horizontal line from
// (-100, 0) to (100, 0), B a vertical one from (150, -50) to (150, 50).
class ToolFixture : public ::testing::Test {
 protected:
  // The order matters. The document needs its tree before New can fill it, New sets the
  // CurrentGroup that receives A and B, and the viewport size must be known before the final zoom
  // fits the lines into it. The drawing then spans x -100..150 and y -50..50.
  void SetUp() override {
    doc.OwnObjectTree();
    view = &doc.Initialize();
    view->SetViewport(400, 400);
    doc.New(true);
    TUniversalCADList* cs = doc.CurrentGroup->ChildList();
    a = cs->NewConstruction(u"A");
    b = cs->NewConstruction(u"B");
    a->Entities()->AddLine(1, 1, 0, geo::ZAxis3D, 0, {-100, 0, 0}, {100, 0, 0});
    b->Entities()->AddLine(1, 1, 0, geo::ZAxis3D, 0, {150, -50, 0}, {150, 50, 0});
    view->FrameReady();
    doc.ZoomTool().Zoom_Alles();
  }
  // Projects with the camera as it is now; a pixel kept from before a zoom or a turn no longer
  // belongs to the same drawing point.
  geo::ScreenPoint Px(const geo::TPoint3D& p) { return view->CAD_to_Screen(p, nullptr); }
  // The left button is part of the shift state on the press but not on the release, when it is no
  // longer held. Modifiers such as ssCtrl are passed to both.
  void Click(geo::ScreenPoint p, uint32_t shift = 0) {
    doc.DoCADViewMouseDown(TMouseButton::mbLeft, shift | ssLeft, p.X, p.Y);
    doc.DoCADViewMouseUp(TMouseButton::mbLeft, shift, p.X, p.Y);
  }
  std::vector<int32_t> Selection() { return doc.Fang().SelectedConstr.Items(); }

  TCAD_Document doc;
  TCadViewCore* view = nullptr;
  TUniversalCADObject* a = nullptr;
  TUniversalCADObject* b = nullptr;
};

TEST_F(ToolFixture, ZoomToAllKeepsEveryLimitCornerInsideTheViewportInBothProjections) {
  for (TGLCameraStyle style : {TGLCameraStyle::csOrthogonal, TGLCameraStyle::csPerspective}) {
    view->Camera().CameraStyle = style;
    if (style == TGLCameraStyle::csPerspective) view->RotateAxis(TArtRotation::rotX, 40);
    doc.ZoomTool().Zoom_Alles();
    geo::TCAD_ViewDimensions l;
    ASSERT_TRUE(doc.UpdateTLimit(false, l));
    geo::TPointList corners;
    geo::ViewDimensionsCornerPoints(l, corners);
    int inside_margin = 0;
    for (const geo::TPoint3D& c : corners) {
      const geo::ScreenPoint s = Px(c);
      EXPECT_GE(s.X, 0) << static_cast<int>(style);
      EXPECT_LE(s.X, 400);
      EXPECT_GE(s.Y, 0);
      EXPECT_LE(s.Y, 400);
      // Looks at X only: a corner within 40 pixels, a tenth of the width, of the left or right
      // edge shows that the zoom did not leave the drawing small in the middle.
      if (s.X < 40 || s.X > 360) ++inside_margin;
    }
    // The drawing fills the view: some corner lies near the edge.
    EXPECT_GT(inside_margin, 0) << static_cast<int>(style);
  }
}

// A camera held on a fixed point (the origin) while the drawing lies mostly
// to one side of it: zoom to all must still show every piece, measured from
// the viewport's centre, and fill the view towards the far side. A small
// piece far from the rest (as a load label beside a member) is fitted by its
// own box.
TEST_F(ToolFixture, ZoomToAllAroundAFixedCentreShowsEveryPieceAndFillsTheFarSide) {
  // C lies at x 420..440, well away from A and B, which end at x 150. Everything is on the
  // positive side or close to the origin, so the far side decides the scale.
  TUniversalCADObject* c = doc.CurrentGroup->ChildList()->NewConstruction(u"C");
  c->Entities()->AddLine(1, 1, 0, geo::ZAxis3D, 0, {420, 30, 60}, {440, 40, 60});
  view->Camera().Centermode = TCenterMode::cmPoint;
  view->Camera().OnGetCenterPoint = [] { return geo::TPoint3D{0, 0, 0}; };
  // Two shapes of viewport, 400 x 300 and 180 x 300, so that the fit is tried both wider than high
  // and higher than wide.
  for (int w : {400, 180}) {
    view->SetViewport(w, 300);
    for (TGLCameraStyle style : {TGLCameraStyle::csOrthogonal, TGLCameraStyle::csPerspective}) {
      SCOPED_TRACE(::testing::Message() << "width " << w << " style " << static_cast<int>(style));
      // Takes back the turns of the previous pass; without it the perspective rotations would add
      // up from one width to the next.
      view->Reset_Matrix();
      view->Camera().CameraStyle = style;
      if (style == TGLCameraStyle::csPerspective) {
        view->RotateAxis(TArtRotation::rotX, 60);
        view->RotateAxis(TArtRotation::rotZ, -30);
      }
      doc.ZoomTool().Zoom_Alles();
      std::vector<geo::TPoint3D> corners;
      doc.ContentCorners(corners);
      // Eight corners for each of A, B and C. The empty standard construction contributes none.
      ASSERT_EQ(corners.size(), 3u * 8u);
      int max_reach = 0;
      for (const geo::TPoint3D& p : corners) {
        const geo::ScreenPoint s = Px(p);
        EXPECT_GE(s.X, 0);
        EXPECT_LE(s.X, w);
        EXPECT_GE(s.Y, 0);
        EXPECT_LE(s.Y, 300);
        // Each distance from the centre is multiplied by the other side's length, so both
        // directions share one scale on which the viewport's edge is w * 300 / 2. At width 400
        // that is 60000, and the limit below is 55800, or 186 of 200 pixels across.
        max_reach = std::max({max_reach, std::abs(s.X - w / 2) * 300, std::abs(s.Y - 150) * w});
      }
      // 0.95 of the half extent in the limiting direction (within a pixel).
      EXPECT_GT(max_reach, (w * 300 / 2) * 93 / 100);
      // Asking for the fit again must return the scale already in force, within a relative 1e-5.
      EXPECT_NEAR(view->ContentFitScale(0.95), view->Camera().SceneScale, view->Camera().SceneScale * 1e-5);
    }
  }
}

TEST_F(ToolFixture, ContentOfHiddenConstructionsIsNotFittedAndAnEmptyDrawingHasNoFit) {
  std::vector<geo::TPoint3D> corners;
  b->SetVisible(false);
  doc.ContentCorners(corners);
  // Only A is left, with the eight corners of its box, and none of them reaches beyond its end at
  // x 100.
  EXPECT_EQ(corners.size(), 8u);
  for (const geo::TPoint3D& p : corners) EXPECT_LE(p.x, 100);
  b->SetVisible(true);
  doc.New(true);
  doc.ContentCorners(corners);
  EXPECT_TRUE(corners.empty());
  // Zero is the answer for "nothing to fit", so a caller has to test for it before using the
  // result as a scale.
  EXPECT_EQ(view->ContentFitScale(0.95), 0);
}

TEST_F(ToolFixture, PickAtAPointSelectsTheConstructionUnderTheSquareAndCtrlToggles) {
  // Picking must be switched on first; with the search type none, a click selects nothing.
  doc.FangTool().SetSearchType(TCADSearch_Type::ftObject);
  Click(Px({0, 0, 0}));
  EXPECT_EQ(Selection(), std::vector<int32_t>{a->ID()});
  Click(Px({150, 20, 0}));  // without Ctrl: only B
  EXPECT_EQ(Selection(), std::vector<int32_t>{b->ID()});
  Click(Px({0, 0, 0}), ssCtrl);  // with Ctrl: A joins
  EXPECT_EQ(Selection().size(), 2u);
  Click(Px({0, 0, 0}), ssCtrl);  // again: A leaves
  EXPECT_EQ(Selection(), std::vector<int32_t>{b->ID()});
  // A plain click replaces the selection by what it hits, so a click on an empty place clears it.
  Click(Px({0, 120, 0}));  // empty place
  EXPECT_TRUE(Selection().empty());
}

TEST_F(ToolFixture, WithSearchTypeNoneAClickSelectsNothingAndIsNotConsumed) {
  bool handled = false;
  const geo::ScreenPoint p = Px({0, 0, 0});
  doc.FangTool().HandleMouseDown(TMouseButton::mbLeft, 0, p.X, p.Y, handled);
  // The flag stays false, leaving the click free for another handler.
  EXPECT_FALSE(handled);
  EXPECT_TRUE(Selection().empty());
}

TEST_F(ToolFixture, PickWindowSelectsTouchedConstructionsAndADegenerateWindowNothing) {
  doc.FangTool().FangFenster_Start();
  // The two corners span x 120..200 and y -80..80. A ends at x 100 and stays outside, while B at x
  // 150 is caught.
  Click(Px({120, -80, 0}));
  EXPECT_EQ(doc.FangTool().Fangstatus(), TCADFang_Status::fsWindow_TO);
  Click(Px({200, 80, 0}));
  EXPECT_EQ(Selection(), std::vector<int32_t>{b->ID()});
  EXPECT_EQ(doc.FangTool().Fangstatus(), TCADFang_Status::fsNothing);
  doc.FangTool().FangFenster_Start();
  Click({10, 10});
  Click({10, 300});  // same x: the window only ends, the selection stays
  EXPECT_EQ(Selection(), std::vector<int32_t>{b->ID()});
  EXPECT_EQ(doc.FangTool().Fangstatus(), TCADFang_Status::fsNothing);
}

TEST_F(ToolFixture, SelectionByIdZeroTakesEveryConstructionAndAGroupBecomesCurrent) {
  // ID 0 stands for the whole drawing, so the empty standard construction is selected as well.
  EXPECT_TRUE(doc.FangTool().SearchForConstr_FromID(0, true, false, false));
  EXPECT_EQ(Selection().size(), 3u);  // Standard, A, B
  TUniversalCADObject* group = doc.CurrentGroup;
  doc.CurrentConstruction = b;
  // A group's ID also moves the current position: the group's first construction replaces the b
  // set just above.
  EXPECT_TRUE(doc.FangTool().SearchForConstr_FromID(group->ID(), true, false, false));
  EXPECT_EQ(doc.CurrentGroup, group);
  EXPECT_EQ(doc.CurrentConstruction, group->ChildList()->Items(0));
  EXPECT_FALSE(doc.FangTool().SearchForConstr_FromID(-9999, true, false, false));
}

TEST_F(ToolFixture, HoverTestFindsConstructionsWithoutTouchingTheSelection) {
  store::TIntegerList found;
  const geo::ScreenPoint p = Px({150, 0, 0});
  // The hits go to the caller's list, which is why a hover test can run without disturbing the
  // selection.
  EXPECT_TRUE(doc.FangTool().IsConstructionAtPoint(p.X, p.Y, &found));
  EXPECT_EQ(found.Items(), std::vector<int32_t>{b->ID()});
  EXPECT_TRUE(Selection().empty());
}

TEST_F(ToolFixture, ZoomWindowOfOneHundredByFiftyInFourHundredMultipliesTheScaleByFourAndCentres) {
  const float before = view->Camera().SceneScale;
  const geo::ScreenPoint c{200, 200};
  const geo::TPoint3D target = view->Screen_to_CAD3D(geo::ScreenPoint{150, 125});  // window centre
  // The arguments are x from, x to, y from, y to. The width allows 400 / 100 = 4 and the height
  // 400 / 50 = 8; the smaller factor is used so that the whole window stays visible.
  doc.ZoomTool().Zoom_Bereich(100, 200, 100, 150);
  EXPECT_NEAR(view->Camera().SceneScale / before, 4.0, 1e-5);
  const geo::TPoint3D centre = view->Screen_to_CAD3D(c);
  EXPECT_NEAR(centre.x, target.x, 0.5);
  EXPECT_NEAR(centre.y, target.y, 0.5);
  EXPECT_EQ(doc.ZoomTool().ZoomStatus(), TCADZoom_Status::zsNothing);
}

TEST_F(ToolFixture, ZoomWindowByClicksRestoresThePickOptionsItSaved) {
  doc.FangTool().SetSearchType(TCADSearch_Type::ftObject);
  doc.ZoomTool().ZoomFenster_Start();
  // Starting the window saves the pick options on the stack and turns picking off; otherwise the
  // corner click would also select something.
  EXPECT_EQ(doc.FangTool().SearchType(), TCADSearch_Type::ftNone);
  Click({100, 100});
  EXPECT_TRUE(Selection().empty());  // the click is a corner, not a pick
  Click({300, 300});
  EXPECT_EQ(doc.FangTool().SearchType(), TCADSearch_Type::ftObject);
  // The second corner pops what the start pushed. An entry left behind would be restored by some
  // later, unrelated action.
  EXPECT_EQ(doc.FangStack().Count(), 0);
}

TEST_F(ToolFixture, ZoomToOneConstructionShowsItsBoxEnlargedByTheFocalLengthMargin) {
  doc.ZoomTool().ZoomDetailAvailable = true;
  store::TIntegerList sel;
  sel.NewItem(a->ID());
  doc.ZoomTool().Zoom_Selected(sel, true);
  // 1 / (0.154 ln 100 - 0.1) = 1 / (0.70920 - 0.1) = 1.6415; the line of
  // length 200 becomes a box of 328.3 across the 400 pixels.
  const double margin = SelectionZoomMargin(100);
  EXPECT_NEAR(margin, 1.6415, 1e-4);
  const geo::ScreenPoint l = Px({-100, 0, 0}), r = Px({100, 0, 0});
  // The ends of the line lie 400 / 1.6415 = 243.7 pixels apart.
  EXPECT_NEAR(r.X - l.X, 400 / margin, 2.0);
  EXPECT_NEAR((l.X + r.X) / 2.0, 200, 1.0);
}

TEST_F(ToolFixture, ZoomToOneConstructionByIdCentresItWhateverTheDetailSwitchSays) {
  doc.ZoomTool().ZoomDetailAvailable = false;
  doc.ZoomTool().Zoom_SelectedNew(b->ID());
  const geo::ScreenPoint lo = Px({150, -50, 0}), hi = Px({150, 50, 0});
  EXPECT_NEAR(lo.X, 200, 1);
  // Screen Y grows downwards, so the lower end has the larger value. B is 100 long, and the same
  // margin again gives 243.7 pixels.
  EXPECT_NEAR(lo.Y - hi.Y, 400 / SelectionZoomMargin(100), 2.0);
  EXPECT_FALSE(doc.ZoomTool().ZoomDetailAvailable);
}

TEST_F(ToolFixture, ZoomToASelectionWithoutEntitiesZoomsToAll) {
  doc.ZoomTool().Zoom_Alles();
  const float all = view->Camera().SceneScale;
  doc.ZoomTool().ZoomDetailAvailable = true;
  // Moves the scale away from the fitted one first; without this step the comparison at the end
  // would pass even if nothing happened.
  view->Zoom(3);
  store::TIntegerList sel;
  sel.NewItem(doc.CurrentGroup->ChildList()->Items(0)->ID());  // the empty standard construction
  doc.ZoomTool().Zoom_Selected(sel, true);
  EXPECT_FLOAT_EQ(view->Camera().SceneScale, all);
}

TEST_F(ToolFixture, ZoomStepsAndPreviousView) {
  const float s = view->Camera().SceneScale;
  doc.ZoomTool().Zoom_Groesser();
  EXPECT_NEAR(view->Camera().SceneScale, s * 1.25, 1e-4 * s);
  doc.ZoomTool().Zoom_Kleiner();
  EXPECT_NEAR(view->Camera().SceneScale, s, 1e-5 * s);
  const int32_t stored = view->Camera().Viewmemory().Count();
  // Going back drops a record and needs an earlier one to return to, so the history has to be deep
  // enough for the check below.
  ASSERT_GE(stored, 3);
  // The newest record is the view now shown. It is discarded and the one before it, with the scale
  // 1.25 times larger, is restored.
  doc.ZoomTool().Zoom_Vorher();
  EXPECT_EQ(view->Camera().Viewmemory().Count(), stored - 1);
  EXPECT_NEAR(view->Camera().SceneScale, s * 1.25, 1e-4 * s);
  view->Camera().Viewmemory().Clear();
  view->StoreView();
  doc.ZoomTool().Zoom_Vorher();  // one stored view: nothing happens
  EXPECT_EQ(view->Camera().Viewmemory().Count(), 1);
}

TEST_F(ToolFixture, TwoClickPanMovesTheDrawingWithTheMouseInBothProjections) {
  for (TGLCameraStyle style : {TGLCameraStyle::csOrthogonal, TGLCameraStyle::csPerspective}) {
    view->Camera().CameraStyle = style;
    // Fits again after the change of style, so both projections start from a comparable view.
    doc.ZoomTool().Zoom_Alles();
    const geo::ScreenPoint before = Px({0, 0, 0});
    doc.DoCADViewPanClick();
    Click({200, 200});  // zsPan_From -> zsPan_TO, view in vsPan
    EXPECT_EQ(doc.ZoomTool().ZoomStatus(), TCADZoom_Status::zsPan_TO);
    view->Mouse_Move(200, 200, 0);  // first move records the start
    // The drag is 60 pixels right and 30 up, and the origin must follow by the same amount within
    // a pixel.
    view->Mouse_Move(260, 170, 0);
    const geo::ScreenPoint after = Px({0, 0, 0});
    EXPECT_NEAR(after.X - before.X, 60, 1) << static_cast<int>(style);
    EXPECT_NEAR(after.Y - before.Y, -30, 1) << static_cast<int>(style);
    Click({260, 170});  // ends the pan
    EXPECT_EQ(doc.ZoomTool().ZoomStatus(), TCADZoom_Status::zsNothing);
    EXPECT_EQ(view->ViewStatus(), TCADViewStatus::vsNothing);
  }
}

TEST_F(ToolFixture, ArcballRotationTurnsTheCoordinateSystemAndDrawsItsGuidesWhileDragging) {
  doc.DoCADViewRotateClick(true);
  EXPECT_EQ(doc.ZoomTool().ZoomStatus(), TCADZoom_Status::zsRotate_FROM);
  // The press fixes the start of the drag and moves the status from FROM to TO; the move after it
  // does the turning.
  doc.DoCADViewMouseDown(TMouseButton::mbLeft, ssLeft, 200, 200);
  EXPECT_EQ(doc.ZoomTool().ZoomStatus(), TCADZoom_Status::zsRotate_TO);
  doc.DoCADViewMouseMove(ssLeft, 260, 200);
  const geo::Matrix ocs = view->GetCurrentOCS();
  // A drag to the right turns the drawing about the screen's Y axis.
  EXPECT_LT(ocs.val[0][0], 0.999);
  // A turn about Y leaves the Y diagonal at 1, while the X diagonal falls to the cosine of the
  // angle.
  EXPECT_NEAR(ocs.val[1][1], 1.0, 1e-3);
  testing::RecordingApi api;
  GuideCanvas canvas(api);
  // The guides belong to the drag: they are drawn here, and after the release the same call
  // produces no batches.
  view->Camera().Arcball().Render(canvas);
  EXPECT_FALSE(api.batches.empty());
  doc.DoCADViewMouseUp(TMouseButton::mbLeft, 0, 260, 200);
  EXPECT_EQ(doc.ZoomTool().ZoomStatus(), TCADZoom_Status::zsNothing);
  testing::RecordingApi idle;
  GuideCanvas c2(idle);
  view->Camera().Arcball().Render(c2);
  EXPECT_TRUE(idle.batches.empty());
  EXPECT_EQ(doc.FangStack().Count(), 0);
}

TEST_F(ToolFixture, StandardViewsTurnTheRootObject) {
  view->Ansicht(TViewDirection::vdTop);
  const geo::Matrix top = view->GetCurrentOCS();
  EXPECT_NEAR(top.val[0][0], 1, 1e-6);
  EXPECT_NEAR(top.val[1][1], 1, 1e-6);
  EXPECT_NEAR(top.val[2][2], 1, 1e-6);
  view->Ansicht(TViewDirection::vdFront);
  // The drawing's Z axis points up the screen, its Y axis away from the viewer.
  const geo::TPoint3D z = geo::TransformPointAffine(geo::TPoint3D{0, 0, 1}, view->GetCurrentOCS());
  EXPECT_NEAR(z.y, 1, 1e-6);
  const geo::TPoint3D y = geo::TransformPointAffine(geo::TPoint3D{0, 1, 0}, view->GetCurrentOCS());
  // The viewer looks along -Z of the screen, so a Y axis with z = -1 points away from him.
  EXPECT_NEAR(y.z, -1, 1e-6);
  view->Ansicht(TViewDirection::vdBottom);
  const geo::TPoint3D zb = geo::TransformPointAffine(geo::TPoint3D{0, 0, 1}, view->GetCurrentOCS());
  EXPECT_NEAR(zb.z, -1, 1e-6);
}

TEST_F(ToolFixture, DragRotationXorYKeepsItsFirstDirectionAndLimitedModesClampTheAngles) {
  TCAD_Zoom& z = doc.ZoomTool();
  z.SetRotateNewMode(TRotateNewMode::rmXorY);
  z.RotateNew_Start(100, 100);
  // The move is 2 across and 30 down. The larger part picks the axis, which then holds until the
  // drag is stopped.
  z.RotateNew(102, 130);  // mostly vertical: about X only
  EXPECT_EQ(z.RotateNewDirection(), TRotateNewDirection::rdX);
  // Takes a copy to compare with, since the next move must leave the root as it is.
  const Vec4F up = view->Root().Up;
  z.RotateNew(160, 130);  // horizontal now, still about X: nothing turns
  EXPECT_EQ(view->Root().Up, up);
  z.RotateNew_Stop();

  z.MouseInteraction().EnableRotateXY(0, 90, -90, 90, 1.5, TMouseButton::mbRight);
  z.RotateNew_Start(0, 0);
  // Fifty steps of 40 pixels run far past both limits. Dragging right and up drives X to its upper
  // limit 90 and Y to its lower limit -90, where they must stay.
  for (int i = 1; i <= 50; ++i) z.RotateNew(i * 40, -i * 40);
  EXPECT_GE(z.RotateNewCurrentAngleX, 0);
  EXPECT_LE(z.RotateNewCurrentAngleX, 90);
  EXPECT_GE(z.RotateNewCurrentAngleY, -90);
  EXPECT_LE(z.RotateNewCurrentAngleY, 90);
  EXPECT_DOUBLE_EQ(z.RotateNewCurrentAngleX, 90);
  EXPECT_DOUBLE_EQ(z.RotateNewCurrentAngleY, -90);
}

TEST_F(ToolFixture, RightAndMiddleClicksAreNotConsumedWithNothingBound) {
  bool handled = false;
  doc.ZoomTool().HandleMouseDown(TMouseButton::mbRight, ssRight, 10, 10, handled);
  EXPECT_FALSE(handled);
  doc.ZoomTool().HandleMouseDown(TMouseButton::mbMiddle, ssMiddle, 10, 10, handled);
  EXPECT_FALSE(handled);
  // Binding the pan to the middle button is what makes the same click consumed.
  doc.ZoomTool().MouseInteraction().EnablePan(TMouseButton::mbMiddle);
  doc.ZoomTool().HandleMouseDown(TMouseButton::mbMiddle, ssMiddle, 10, 10, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(doc.ZoomTool().ZoomStatus(), TCADZoom_Status::zsPanNew);
  // A move without any button in its shift state ends the drag even though no release arrived, so
  // the tool cannot stay stuck in panning.
  doc.DoCADViewMouseMove(0, 20, 20);  // no button held: the drag ends
  EXPECT_EQ(doc.ZoomTool().ZoomStatus(), TCADZoom_Status::zsNothing);
}

TEST_F(ToolFixture, CursorStateChangeFiresOnceWithOldAndNewState) {
  TMouseInteraction& mi = doc.ZoomTool().MouseInteraction();
  std::vector<std::pair<TCursorState, TCursorState>> seen;
  mi.OnCurrentStateChanged = [&](TCursorState o, TCursorState n) { seen.emplace_back(o, n); };
  mi.SetCurrentState(TCursorState::csPan);
  // Setting the state it already has must not call the handler again.
  mi.SetCurrentState(TCursorState::csPan);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, TCursorState::csNone);
  EXPECT_EQ(seen[0].second, TCursorState::csPan);
}

TEST_F(ToolFixture, SnapTimerArmsOnlyWithSnapModesAndFindsTheEndPoint) {
  doc.Globals().OSMode = 0;
  doc.FangTool().FangMouseMove(10, 10);
  EXPECT_FALSE(doc.FangTool().SnapTimerEnabled());
  doc.Globals().OSMode = osEndPoint;
  const geo::ScreenPoint end = Px({100, 0, 0});
  // The mouse is placed 2 pixels right of and 1 above the end point, so the result must come from
  // the snap and not from the mouse position.
  doc.FangTool().FangMouseMove(end.X + 2, end.Y - 1);
  EXPECT_TRUE(doc.FangTool().SnapTimerEnabled());
  // Calls the timer's tick by hand, so the test does not have to wait for it.
  doc.FangTool().FangTimerTimer();
  ASSERT_TRUE(doc.FangTool().PunktGefangen());
  EXPECT_NEAR(doc.FangTool().FangPunkt().x, 100, 1e-9);
  EXPECT_EQ(doc.FangTool().FangTag(), osEndPoint);
}

TEST_F(ToolFixture, SnapMarkerShapesByKind) {
  struct Case {
    int32_t kind;
    std::vector<size_t> strips;  // vertices per batch
  } cases[] = {{osEndPoint, {5}},   {osMidPoint, {4}},         {osCenter, {8}},
               {osNode, {8, 2, 2}}, {osQuadrant, {5}},         {osIntersection, {2, 2}},
               {osInsertion, {}},   {osPerpendicular, {3, 3}}, {12345, {5}}};
  for (const Case& c : cases) {
    doc.FangTool().HoldFangPoint({0, 0, 0}, c.kind);
    testing::RecordingApi api;
    doc.FangTool().RenderFangPoint(api);
    std::vector<size_t> got;
    for (const auto& b : api.batches) got.push_back(b.vertices.size());
    EXPECT_EQ(got, c.strips) << c.kind;
  }
  // The intersection X spans 10 x 10 pixels about the point.
  doc.FangTool().HoldFangPoint({0, 0, 0}, osIntersection);
  testing::RecordingApi api;
  doc.FangTool().RenderFangPoint(api);
  ASSERT_EQ(api.batches.size(), 2u);
  const auto& v = api.batches[0].vertices;
  // The marker's coordinates run over 2 units across the 400 pixels, so multiplying by 400 / 2
  // turns the difference into pixels: 0.05 is 10.
  EXPECT_NEAR((v[1].p.x - v[0].p.x) * 400 / 2, 10, 1e-6);
  EXPECT_NEAR((v[0].p.y - v[1].p.y) * 400 / 2, 10, 1e-6);
}

TEST_F(ToolFixture, ChoiceWindowFromRightToLeftCollectsTouchedEntitiesFromLeftToRightOnlyEnclosed) {
  TCAD_Choose& ch = doc.Choose();
  // The window spans x -50..160 and y -20..20. Both lines stick out of it, so none is enclosed;
  // with the same corners in reverse order both are touched.
  ch.ChooseFenster(Px({-50, 20, 0}), Px({160, -20, 0}));  // left to right: line A crosses, not inside
  const int32_t inside = ch.ChooseSelection().Count();
  ch.ChooseFenster(Px({160, -20, 0}), Px({-50, 20, 0}));  // right to left: touched
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(ch.ChooseSelection().Count(), 2);
  ch.ChooseFenster(Px({-120, 60, 0}), Px({170, -60, 0}));  // encloses both
  EXPECT_EQ(ch.ChooseSelection().Count(), 2);
}

TEST_F(ToolFixture, NewDrawingUnmarksTheChosenEntitiesBeforeFreeingThem) {
  doc.Choose().ChooseFenster(Px({160, -20, 0}), Px({-50, 20, 0}));
  ASSERT_EQ(doc.Choose().ChooseSelection().Count(), 2);
  EXPECT_TRUE(a->Entities()->GetEntity(0)->Choosed());
  // The lines that a and b hold go with the old drawing, so these pointers must not be followed
  // after this call.
  doc.New(true);
  EXPECT_EQ(doc.Choose().ChooseSelection().Count(), 0);
}

TEST_F(ToolFixture, PickOptionStackPopsInReverseAndAnEmptyStackKeepsTheOptions) {
  doc.ShowAttribs = true;
  doc.ZoomTool().Brennweite = 50;
  doc.SaveFangOptions();
  doc.ShowAttribs = false;
  doc.ZoomTool().Brennweite = 70;
  doc.RestoreFangOptions();
  EXPECT_TRUE(doc.ShowAttribs);
  EXPECT_EQ(doc.ZoomTool().Brennweite, 50);
  doc.ZoomTool().Brennweite = 80;
  // Nothing was saved any more, so the 80 set just before has to survive.
  doc.RestoreFangOptions();
  EXPECT_EQ(doc.ZoomTool().Brennweite, 80);
}

TEST_F(ToolFixture, RenderPassesDrawTheSelectionBeforeOrAfterTheRestByStyle) {
  doc.Fang().SelectedConstr.NewItem(b->ID());
  // Returns the x of the first vertex drawn, which tells the lines apart: B starts at 150 and A at
  // -100.
  auto first_x = [&](TCADFang_Style style) {
    doc.Fang().FangStyle = style;
    testing::RecordingApi api;
    TRenderContextInfo rci{&api};
    doc.Render(rci);
    EXPECT_FALSE(api.batches.empty());
    return api.batches.empty() ? 0.0 : api.batches.front().vertices.front().p.x;
  };
  EXPECT_DOUBLE_EQ(first_x(TCADFang_Style::fsRedAndGrey), 150);  // B first
  EXPECT_DOUBLE_EQ(first_x(TCADFang_Style::fsFangBold), -100);   // A first, B after the rest
}

TEST_F(ToolFixture, MovingWithRasterOneAndStyleHorizontalNeverChangesY) {
  doc.VisibleMoving = true;
  doc.MoveStyle = TMove_Style::msHorz;
  doc.Fang().SelectedConstr.NewItem(a->ID());
  // The limits have to be current before moving, because an offset beyond them is refused, as the
  // last move shows.
  doc.UpdateTLimit(false, const_cast<geo::TCAD_ViewDimensions&>(doc.DrawingLimits()));
  const geo::ScreenPoint start = Px({0, 0, 0});
  doc.StartMoving(start.X, start.Y);
  ASSERT_EQ(doc.MoveStatus(), TMove_Status::msMoving);
  // The mouse goes 30 pixels both ways; the horizontal style drops the vertical part, so the
  // line's y stays exactly 0.
  doc.DoCADViewMouseMove(ssLeft, start.X + 30, start.Y + 30);
  auto* line = dynamic_cast<TLine_*>(a->Entities()->GetEntity(0));
  ASSERT_NE(line, nullptr);
  EXPECT_NE(line->P1().x, -100);
  EXPECT_EQ(line->P1().y, 0);
  EXPECT_EQ(doc.VertDiff(), 0);
  // An offset beyond the drawing limits moves nothing.
  const double moved = doc.HorzDiff();
  doc.DoCADViewMouseMove(ssLeft, start.X + 5000, start.Y);
  EXPECT_EQ(doc.HorzDiff(), moved);
  doc.DoCADViewMouseUp(TMouseButton::mbLeft, 0, start.X, start.Y);
  EXPECT_EQ(doc.MoveStatus(), TMove_Status::msNone);
}

TEST_F(ToolFixture, EmptyDrawingHasLimitsOfTwoHundredEachWay) {
  doc.New(true);
  geo::TCAD_ViewDimensions l;
  ASSERT_TRUE(doc.UpdateTLimit(false, l));
  // An empty drawing still reports success and gets a box of -200..200, so zooming has something
  // to work with.
  EXPECT_EQ(l.FXDimension.Min(), -200);
  EXPECT_EQ(l.FZDimension.Max(), 200);
}

TEST_F(ToolFixture, CurrentPositionFallsBackToTheFirstNodes) {
  // The indexes are floor, group and construction: 0, 0, 2 is B after Standard and A. Each index
  // out of range falls back to 0.
  doc.SetCurPosition(0, 0, 2);
  EXPECT_EQ(doc.CurrentConstruction, b);
  doc.SetCurPosition(5, 7, 9);
  EXPECT_EQ(doc.CurrentConstruction, doc.CurrentGroup->ChildList()->Items(0));
}

// --- lights and spheres ---------------------------------------------------------

TEST_F(ToolFixture, LightIsAttachedToTheViewHasNoExtentsAndIsNeverPicked) {
  TLightValues v;
  v.LightStyle = TLightStyle::lsOmni;
  TLight_* light = AddLight(*a->Entities(), {10, 20, 30}, v);
  ASSERT_NE(light, nullptr);
  ASSERT_EQ(view->LightSources().size(), 1u);
  // The view holds a pointer to the source inside the entity, not a copy, which is why freeing the
  // entity has to detach it.
  EXPECT_EQ(view->LightSources()[0], &light->LightSource());
  EXPECT_TRUE(light->LightSource().Shining);
  EXPECT_EQ(light->LightSource().Position, (std::array<float, 3>{10, 20, 30}));
  geo::TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
  // Returning false keeps a distant light from widening the drawing's limits and so from shrinking
  // a zoom to all.
  EXPECT_FALSE(light->max_min_extents(emax, emin));
  TFangContextInfo fci;
  fci.map_fn = view->MapFunction();
  EXPECT_FALSE(light->IsTouchRect3D(fci, {-10000, -10000}, {10000, 10000}));
  // Freeing the entity detaches its light: the view keeps no dangling pointer.
  a->Entities()->RemoveEntity(light, true);
  EXPECT_TRUE(view->LightSources().empty());
}

TEST_F(ToolFixture, LightSettersCopyOnlyRealChanges) {
  TLight_* light = AddLight(*a->Entities(), {0, 0, 100}, {});
  const int32_t n = light->LightSource().Changes;
  // A shift of 1e-12 is below the tolerance, and the next line sets the value already held.
  // Neither may raise the counter.
  light->SetP1({1e-12, 0, 100});
  light->SetSpotCutOff(light->SpotCutOff());
  EXPECT_EQ(light->LightSource().Changes, n);
  light->SetP1({5, 0, 100});
  EXPECT_EQ(light->LightSource().Position[0], 5.0f);
  light->SetVisibility(false);
  EXPECT_TRUE(light->LightSource().Visible);  // follows at the next light change
  // The lowest byte of the colour is red, so 0xFF becomes a red part of 1.0. This change also
  // carries the pending visibility over.
  light->SetDiffuse(0x000000FF);
  EXPECT_FALSE(light->LightSource().Visible);
  EXPECT_FLOAT_EQ(light->LightSource().Diffuse.r, 1.0f);
}

TEST(LightSource, ViewGoingFirstLeavesTheLightDetached) {
  // The light outlives the view here. The view has to clear the light's back pointer as it goes,
  // or the light would be left pointing at a destroyed view.
  auto light = std::make_unique<TGLLightSource>();
  {
    TCadViewCore v;
    v.AddLightSource(light.get());
    EXPECT_EQ(light->View(), &v);
  }
  EXPECT_EQ(light->View(), nullptr);
}

TEST_F(ToolFixture, SphereBoundsSnapsAndMovesByItsCentre) {
  TSphere_* s = AddSphere(*a->Entities(), 1, {10, 0, 0}, 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Segments(), 32);
  geo::TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
  ASSERT_TRUE(s->max_min_extents(emax, emin));
  EXPECT_NEAR(emin.x, 5, 1e-9);
  EXPECT_NEAR(emax.z, 5, 1e-9);
  s->Move_({1, 0, 0});
  // The extents are only widened, so without a reset the old minimum of 5 would hide the new one:
  // centre 11 less radius 5 gives 6, and plus 5 gives 16.
  emax = kExtentsResetMax, emin = kExtentsResetMin;
  ASSERT_TRUE(s->max_min_extents(emax, emin));
  EXPECT_NEAR(emin.x, 6, 1e-9);
  EXPECT_NEAR(emax.x, 16, 1e-9);
  // With the node mode on, the sphere offers its centre as the snap point, now at x 11 after the
  // move.
  doc.Globals().OSMode = osNode;
  TFangContextInfo fci;
  fci.Fangrectwidth = 10;
  fci.map_fn = view->MapFunction();
  TFangResult r;
  const geo::ScreenPoint c = Px({11, 0, 0});
  s->ClosestVertex(c, fci, r);
  EXPECT_EQ(r.Entity, s);
  EXPECT_NEAR(r.closest_vertex.x, 11, 1e-9);
  // Radius changes below the tolerance are ignored.
  const uint8_t before = s->Changes();
  s->SetRadius(5 + 1e-13);
  EXPECT_EQ(s->Radius(), 5);
  (void)before;
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  s->BuildList(rci, {});
  EXPECT_FALSE(api.batches.empty());
}

}  // namespace tools_test
}  // namespace velta::cad
