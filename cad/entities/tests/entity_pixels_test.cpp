// Entities drawn into the headless context and probed pixel by pixel. The
// view maps one drawing unit to one pixel, origin at the bottom left; the
// pixel (column x, row r from the top) covers x .. x+1, 95-r .. 96-r.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "cad/core/ortho_view.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/headless/headless_context.h"

namespace velta::cad {
namespace entity_pixels_test {

using headless::Rgba;
using headless::RgbaOf;

// The context, the view and the frame bounds in Draw all take this size, which keeps one unit on
// one pixel. A change moves the rows probed below: y = 50.5 falls in row 45 because 95 - 45 = 50.
constexpr int kW = 128, kH = 96;
const Rgba kWhite{255, 255, 255, 255};
// The indices 1, 3 and 5 are the ones the tests hand to Unlit, so the expected colour and the
// drawn one come from the same palette entry.
const Rgba kRed = RgbaOf(ACADColorTable()[1]);
const Rgba kGreen = RgbaOf(ACADColorTable()[3]);
const Rgba kBlue = RgbaOf(ACADColorTable()[5]);

class EntityPixels : public testing::EntityFixture {
 protected:
  void SetUp() override {
    EntityFixture::SetUp();
    ctx_ = std::make_unique<headless::HeadlessContext>(kW, kH);
    // A fatal failure in SetUp keeps the test body from running. Without it, checks for undrawn
    // pixels could pass for the wrong reason.
    ASSERT_NE(glGetString(GL_VERSION), nullptr) << "no OpenGL context: nothing would be drawn";
    doc.SetCurrentView(&view_);
    doc.Fang().FangStyle = TCADFang_Style::fsRed_and_Bold;
  }
  // view_ is a member of this class and is destroyed before the base fixture's members, so the
  // document has to drop its pointer here.
  void TearDown() override { doc.SetCurrentView(nullptr); }

  // An unlit entity shows its palette colour exactly.
  template <typename T>
  T* Unlit(T* e, int16_t colour) {
    e->SetColIndex(colour);
    // Draw turns lighting on for the frame, so the entity itself has to switch it off, or the
    // exact colour comparisons would not hold.
    e->EnableLightning(false);
    return e;
  }
  // Each call starts a new white frame, so two draws in one test never add up. The returned image
  // is a separate read-back and can be compared after later frames.
  headless::RgbaImage Draw(TSelectDrawStyle style = TSelectDrawStyle::sdLayer, TRenderMode mode = TRenderMode::rmAll) {
    ctx_->BeginFrame(0x00FFFFFF, 0, kW, 0, kH);
    ctx_->Api().Enable(gl::Cap::Lighting);
    TRenderContextInfo rci{&ctx_->Api()};
    list->Render_Primitives(rci, style, {}, mode);
    return ctx_->ReadPixels();
  }
  // Rows of column x that hold colour c.
  static int RowsAt(const headless::RgbaImage& img, int x, Rgba c) {
    // The match is exact. For a horizontal line the count equals its width in pixels.
    int n = 0;
    for (int y = 0; y < kH; ++y) n += img.At(x, y) == c ? 1 : 0;
    return n;
  }

  headless::OrthoView view_{kW, kH, 0, kW, 0, kH};
  std::unique_ptr<headless::HeadlessContext> ctx_;
};

TEST_F(EntityPixels, LineInItsColourAndWidth) {
  // The half in y = 50.5 puts the line on the centre of row 45. At y = 50 it would lie on the
  // border of rows 45 and 46, and the width checks would depend on rounding.
  Unlit(Line({10, 50.5, 0}, {110, 50.5, 0}), 1);
  headless::RgbaImage img = Draw();
  EXPECT_EQ(img.At(60, 45), kRed);
  EXPECT_EQ(RowsAt(img, 60, kRed), 1);
  EXPECT_EQ(img.At(5, 45), kWhite);
  EXPECT_EQ(img.At(115, 45), kWhite);
  list->GetEntity(0)->SetLineWidth(3);
  img = Draw();
  EXPECT_EQ(RowsAt(img, 60, kRed), 3);
  EXPECT_EQ(img.At(60, 44), kRed);
  EXPECT_EQ(img.At(60, 46), kRed);
}

TEST_F(EntityPixels, PickHighlightDrawsSelectedEntitiesInTheSelectionColourOneWider) {
  Unlit(Line({10, 50.5, 0}, {110, 50.5, 0}), 5);
  headless::RgbaImage img = Draw(TSelectDrawStyle::sdLayer);
  EXPECT_EQ(img.At(60, 45), kBlue);
  EXPECT_EQ(RowsAt(img, 60, kBlue), 1);
  img = Draw(TSelectDrawStyle::sdSelected);
  EXPECT_EQ(img.At(60, 45), kRed);  // SelectionColor 1
  EXPECT_EQ(RowsAt(img, 60, kRed), 2);
  // The additions stack: 1 row in the layer style, 2 in the selected style, 3 once the entity is
  // chosen as well.
  list->GetEntity(0)->SetChoosed(true);
  img = Draw(TSelectDrawStyle::sdSelected);
  EXPECT_EQ(RowsAt(img, 60, kRed), 3);
}

TEST_F(EntityPixels, PointRayAndCircleOutline) {
  Unlit(list->AddPoint(1, 0, geo::ZAxis3D, 0, 0, {20.5, 80.5, 0}), 3);
  TRay_* ray = Unlit(list->AddRay(1, 1, 0, geo::ZAxis3D, 0, {100.5, 10, 0}, {0, 5, 0}), 5);
  // The ray starts at y = 10 and ends at y = 40. Its direction vector (0, 5, 0) gives only the
  // direction; multiplied by its length, the ray would reach y = 160 and colour row 50.
  ray->Length = 30;
  Unlit(Circle({64, 48, 0}, 20), 1);
  const headless::RgbaImage img = Draw();
  EXPECT_EQ(img.At(20, 15), kGreen);
  EXPECT_EQ(img.CountColor(kGreen), 1);            // one pixel
  EXPECT_EQ(img.At(100, 70), kBlue);               // y = 25
  EXPECT_EQ(img.At(100, 50), kWhite);              // y = 45, beyond the length
  // x = 84 is the border of columns 83 and 84, so the outline may fall on either side; hence the
  // margin of one pixel.
  EXPECT_TRUE(img.HasColorNear(84, 48, 1, kRed));  // the rightmost point of the circle
  EXPECT_TRUE(img.HasColorNear(64, 28, 1, kRed));  // the top
  EXPECT_EQ(img.At(64, 48), kWhite);               // outline only
}

TEST_F(EntityPixels, FilledCircleAndRing) {
  TCircle_* disk = Unlit(Circle({32, 48, 0}, 12), 3);
  disk->SetZQFlag(1);
  TCircle_* ring = Unlit(Circle({96, 48, 0}, 12), 5);
  // The ring takes its inner radius from the angle field: 6 inside, 12 outside, an area of about
  // 339 pixels against 452 for the disk. The margin of 25 covers the jagged edge.
  ring->SetAngle(6);
  ring->SetZQFlag(3);
  const headless::RgbaImage img = Draw();
  EXPECT_EQ(img.At(32, 47), kGreen);
  EXPECT_NEAR(static_cast<double>(img.CountColor(kGreen)), 3.14159 * 144, 25.0);
  EXPECT_EQ(img.At(96, 47), kWhite);  // the hole
  EXPECT_EQ(img.At(105, 47), kBlue);
  EXPECT_NEAR(static_cast<double>(img.CountColor(kBlue)), 3.14159 * (144 - 36), 25.0);
}

TEST_F(EntityPixels, HiddenLayersAndInvisibleEntitiesAreNotDrawn) {
  TLine_* l = Unlit(Line({10, 50.5, 0}, {110, 50.5, 0}), 1);
  l->SetVisibility(false);
  EXPECT_EQ(Draw().CountColor(kRed), 0);
  // Made visible again, so that the next check depends on the layer alone.
  l->SetVisibility(true);
  doc.Layers().GetLayer(0)->Visible = false;
  EXPECT_EQ(Draw().CountColor(kRed), 0);
}

TEST_F(EntityPixels, TransparentEntitiesWaitForTheSecondPass) {
  TGLLibMaterial* glass = doc.MaterialLibrary()->Add(u"Glas");
  glass->BlendingMode = TBlendingMode::bmTransparency;
  for (TGLKRMFaceProperties* f : {&glass->Front, &glass->Back}) {
    // Lighting stays on for this disk. Emission supplies the blue without any light, and the
    // diffuse alpha of 0.5 becomes the alpha of the lit colour.
    f->Emission().Initialize({0, 0, 1, 1});
    f->Ambient().Initialize({0, 0, 0, 1});
    f->Specular().Initialize({0, 0, 0, 1});
    f->Diffuse().Initialize({0, 0, 0, 0.5f});
  }
  TCircle_* glassy = Circle({40, 48, 0}, 10);
  glassy->SetZQFlag(1);
  glassy->SetColIndex(5);  // its own colour: the material
  glassy->SetPrivateBrush(u"Glas");
  TCircle_* solid = Unlit(Circle({90, 48, 0}, 10), 1);
  solid->SetZQFlag(1);
  ASSERT_TRUE(TCAD_EntityList::IsTransparent(*glassy));
  // Each pass is drawn into its own cleared frame, so a disk that showed up in both passes, or in
  // neither, would be noticed.
  headless::RgbaImage img = Draw(TSelectDrawStyle::sdLayer, TRenderMode::rmSolidOnly);
  EXPECT_EQ(img.At(40, 47), kWhite);
  EXPECT_EQ(img.At(90, 47), kRed);
  img = Draw(TSelectDrawStyle::sdLayer, TRenderMode::rmTransparentOnly);
  EXPECT_EQ(img.At(90, 47), kWhite);
  // The disk is drawn for both orientations: two layers of half blue over
  // white leave a quarter of the white.
  const Rgba mixed = img.At(40, 47);
  // 255 * 0.5 * 0.5 = 63.75 for red and green. Blue stays at 255 because both the disk and the
  // background have it in full.
  EXPECT_NEAR(mixed.r, 64, 2);
  EXPECT_NEAR(mixed.g, 64, 2);
  EXPECT_EQ(mixed.b, 255);
}

TEST_F(EntityPixels, EntityPathMatchesAPlainDrawing) {
  Unlit(Line({10.5, 10.5, 0}, {100.5, 70.5, 0}), 1);
  Unlit(Line({100.5, 70.5, 0}, {10.5, 70.5, 0}), 1);
  const headless::RgbaImage actual = Draw();
  ctx_->BeginFrame(0x00FFFFFF, 0, kW, 0, kH);
  gl::RenderApi& api = ctx_->Api();
  // Draw left lighting enabled, and the reference lines need their plain colour. Each pair of
  // vertices is one separate line, so the shared corner (100.5, 70.5) appears twice.
  api.Disable(gl::Cap::Lighting);
  api.Color({1, 0, 0, 1});
  api.Begin(gl::Primitive::Lines);
  for (const geo::TPoint3D& p : {geo::TPoint3D{10.5, 10.5, 0}, {100.5, 70.5, 0}, {100.5, 70.5, 0}, {10.5, 70.5, 0}}) {
    api.Vertex(p);
  }
  api.End();
  const headless::RgbaImage expected = ctx_->ReadPixels();
  const std::string message = headless::CompareWithPictures(actual, expected, 0, "EntityPathMatchesAPlainDrawing");
  EXPECT_TRUE(message.empty()) << message;
}

}  // namespace entity_pixels_test
}  // namespace velta::cad
