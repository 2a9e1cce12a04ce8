// Viewports drawn into the headless context: the model shows through the
// viewport only, at the viewport's scale, and a viewport inside the tree it
// shows does not draw the tree again. One drawing unit is one pixel.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "cad/core/ortho_view.h"
#include "cad/document/cad_object_tree.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/entities/viewport.h"
#include "cad/headless/headless_context.h"

namespace velta::cad {
namespace viewport_test {

using headless::Rgba;
using headless::RgbaOf;

constexpr int kW = 128, kH = 96;
const Rgba kWhite{255, 255, 255, 255};
const Rgba kRed = RgbaOf(ACADColorTable()[1]);
const Rgba kBlue = RgbaOf(ACADColorTable()[5]);

class Viewports : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.SetObjectTree(&tree);
    doc.New(true);
    ctx_ = std::make_unique<headless::HeadlessContext>(kW, kH);
    ASSERT_NE(glGetString(GL_VERSION), nullptr) << "no OpenGL context: nothing would be drawn";
    doc.SetCurrentView(&view_);
    paper = std::make_unique<TCAD_EntityList>(&doc, TEntityListType::eltStandard);
    // The model: a red line along y = 0.5 across the whole picture.
    TLine_* l = Model()->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, {-200, 0.5, 0}, {200, 0.5, 0});
    l->SetColIndex(1);
    l->EnableLightning(false);
  }
  void TearDown() override {
    doc.SetCurrentView(nullptr);
    doc.SetObjectTree(nullptr);
  }
  TCAD_EntityList* Model() { return tree.Items(0)->ChildList()->Items(0)->ChildList()->Items(0)->Entities(); }
  TViewport_* NewViewport(TCAD_EntityList* into) {
    TEntityArgs a;
    a.ParentEntityList = into;
    a.EntityKind = ekViewport;
    a.ColIndex = 5;
    auto v = std::make_unique<TViewport_>(a, u"VP");
    TViewport_* p = v.get();
    p->Center = {64, 48, 0};
    p->Width = 40;
    p->Height = 40;
    p->ViewHeight = 40;
    p->EnableLightning(false);
    p->NotifyChange(p);
    into->AddEntity(std::move(v));
    return p;
  }
  headless::RgbaImage DrawPaper() {
    ctx_->BeginFrame(0x00FFFFFF, 0, kW, 0, kH);
    ctx_->Api().Enable(gl::Cap::Lighting);
    TRenderContextInfo rci{&ctx_->Api()};
    paper->Render_Primitives(rci, TSelectDrawStyle::sdLayer, {}, TRenderMode::rmAll);
    return ctx_->ReadPixels();
  }
  // Row of the picture (from the top) that shows drawing y.
  static int Row(double y) { return kH - 1 - static_cast<int>(y); }

  TCAD_Document doc;
  TUniversalCADList tree{nullptr, &doc};
  std::unique_ptr<TCAD_EntityList> paper;
  headless::OrthoView view_{kW, kH, 0, kW, 0, kH};
  std::unique_ptr<headless::HeadlessContext> ctx_;
};

TEST_F(Viewports, PaperSpaceViewportShowsTheModelInsideOnly) {
  NewViewport(paper.get());
  const headless::RgbaImage img = DrawPaper();
  // The model's origin lies at the viewport centre (64, 48): the line runs
  // along y = 48.5 between the frame's sides x = 44 and 84.
  EXPECT_EQ(img.At(64, Row(48.5)), kRed);
  EXPECT_EQ(img.At(50, Row(48.5)), kRed);
  EXPECT_EQ(img.At(20, Row(48.5)), kWhite);              // clipped left of the viewport
  EXPECT_EQ(img.At(110, Row(48.5)), kWhite);             // and right of it
  EXPECT_TRUE(img.HasColorNear(64, Row(68), 1, kBlue));  // the top of the frame
  EXPECT_TRUE(img.HasColorNear(44, Row(48), 1, kBlue));  // its left side
}

TEST_F(Viewports, ScaleFollowsHeightOverViewHeight) {
  TViewport_* v = NewViewport(paper.get());
  v->ViewHeight = 20;  // twice the size
  Model()->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, {5, -100, 0}, {5, 100, 0})->SetColIndex(1);
  Model()->GetEntity(1)->EnableLightning(false);
  const headless::RgbaImage img = DrawPaper();
  // x = 5 in the model is drawn at 64 + 2 * 5 = 74.
  EXPECT_TRUE(img.HasColorNear(74, Row(40), 1, kRed));
  EXPECT_EQ(img.At(69, Row(40)), kWhite);
}

TEST_F(Viewports, OverallViewportAndClipsThatAreNoOutline) {
  TViewport_* v = NewViewport(paper.get());
  v->ID = 1;  // the paper space's overall viewport: nothing at all
  EXPECT_EQ(DrawPaper().CountColor(kRed) + DrawPaper().CountColor(kBlue), 0);
  v->ID = 2;
  // A clip boundary that is a line: no model content and no frame.
  TLine_* clip = Model()->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, {0, 0, 0}, {1, 0, 0});
  clip->SetVisibility(false);
  v->Clipboundobjecthandle = clip->Entityhandle();
  ASSERT_EQ(v->ClipEntity(true), clip);
  const headless::RgbaImage img = DrawPaper();
  EXPECT_EQ(img.CountColor(kRed), 0);
  EXPECT_EQ(img.CountColor(kBlue), 0);
  // A circle as clip: the model shows inside the circle only.
  TCircle_* round = Model()->AddCircle(1, 1.0, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, 10);
  round->SetVisibility(false);
  v->Clipboundobjecthandle = round->Entityhandle();
  const headless::RgbaImage img2 = DrawPaper();
  EXPECT_EQ(img2.At(64, Row(48.5)), kRed);
  EXPECT_EQ(img2.At(80, Row(48.5)), kWhite);
}

// The viewport sits inside the tree it shows: drawing the tree draws the
// viewport, which draws the tree once more, where it does not draw again.
TEST_F(Viewports, ViewportInsideItsOwnTreeDoesNotRecurse) {
  NewViewport(Model());
  NewViewport(Model())->Center = {30, 30, 0};  // two viewports showing each other
  ctx_->BeginFrame(0x00FFFFFF, 0, kW, 0, kH);
  ctx_->Api().Enable(gl::Cap::Lighting);
  TRenderContextInfo rci{&ctx_->Api()};
  doc.Render(rci);
  const headless::RgbaImage img = ctx_->ReadPixels();
  EXPECT_GT(img.CountColor(kRed), 0);
  EXPECT_GT(img.CountColor(kBlue), 0);
}

}  // namespace viewport_test
}  // namespace velta::cad
