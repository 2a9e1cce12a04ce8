// A multi-line text drawn with real glyphs (a fixed font file) into the
// headless context: the letters cover their stems and leave their counters
// free. The view maps one drawing unit to one pixel, origin bottom left.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "cad/core/ortho_view.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/entities/text.h"
#include "cad/fonts/glyph_outlines.h"
#include "cad/headless/headless_context.h"

namespace velta::cad {
namespace text_pixels_test {

constexpr int kW = 128, kH = 96;

class TextPixels : public testing::EntityFixture {
 protected:
  void SetUp() override {
    EntityFixture::SetUp();
    cache_.SetFixedFontFile(VELTA_TEST_FONT);
    doc.FontManager().SetOutlineSource(&cache_);
    ctx_ = std::make_unique<headless::HeadlessContext>(kW, kH);
    ASSERT_NE(glGetString(GL_VERSION), nullptr) << "no OpenGL context: nothing would be drawn";
    doc.SetCurrentView(&view_);
    doc.Fang().FangStyle = TCADFang_Style::fsRed_and_Bold;
  }
  void TearDown() override { doc.SetCurrentView(nullptr); }
  headless::RgbaImage Draw() {
    ctx_->BeginFrame(0x00FFFFFF, 0, kW, 0, kH);
    ctx_->Api().FlushPendingDeletes();  // as the renderer does at every frame
    ctx_->Api().Enable(gl::Cap::Lighting);
    TRenderContextInfo rci{&ctx_->Api()};
    list->Render_Primitives(rci, TSelectDrawStyle::sdLayer, {}, TRenderMode::rmAll);
    headless::RgbaImage img = ctx_->ReadPixels();
    return img;
  }
  GlyphCache cache_;
  headless::OrthoView view_{kW, kH, 0, kW, 0, kH};
  std::unique_ptr<headless::HeadlessContext> ctx_;
};

TEST_F(TextPixels, MultiLineTextIsDrawnWithRealGlyphs) {
  // "HI", 40 high, its top at y = 70 (left, baseline attachment: the first
  // line hangs below the insertion point by its ascent).
  TMText_* m =
      list->AddMText(1, 1, 0, geo::ZAxis3D, 0, 0, {10, 70, 0}, {10, 70, 0}, u"HI", u"", 40, 1, 0, 0, 1, 0, 0, 0, 2);
  m->SetColIndex(1);
  m->EnableLightning(false);
  const headless::RgbaImage img = Draw();
  const headless::Rgba red = headless::RgbaOf(ACADColorTable()[1]);
  const headless::Rgba white{255, 255, 255, 255};
  auto at = [&](int x, int y) { return img.At(x, kH - 1 - y); };
  // The left stem of "H" (0.08 .. 0.17 em from the pen).
  EXPECT_EQ(at(15, 65), red);
  EXPECT_EQ(at(15, 45), red);
  // Between the stems above the bar, left of the text, above it.
  EXPECT_EQ(at(24, 65), white);
  EXPECT_EQ(at(5, 55), white);
  EXPECT_EQ(at(15, 75), white);
  // The box measured from the same glyphs frames the drawn letters.
  m->ForceRebuildExtents();
  EXPECT_NEAR(m->ExtentPoints()[0].y, 70, 0.5);
  EXPECT_LT(m->ExtentPoints()[2].x, 60);
  EXPECT_GT(m->ExtentPoints()[2].x, 40);
}

// A single-line text with depth, seen head on, covers what the flat text
// covers, also after the font manager made every glyph list anew.
TEST_F(TextPixels, AnExtrudedTextSeenHeadOnCoversWhatTheFlatOneCovers) {
  TText_* t = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {10, 30, 0}, {0, 0, 0}, u"HI", u"", 40, 0, 0, 0, 0, 0);
  t->SetColIndex(1);
  t->EnableLightning(false);
  const headless::RgbaImage flat = Draw();
  EXPECT_GT(flat.CountColor(headless::RgbaOf(ACADColorTable()[1])), 200);
  t->SetTextExtrusion(5);
  EXPECT_EQ(Draw().MaxDifference(flat), 0);
  GlyphCache again;
  again.SetFixedFontFile(VELTA_TEST_FONT);
  doc.FontManager().SetOutlineSource(&again);
  EXPECT_EQ(Draw().MaxDifference(flat), 0);
  EXPECT_EQ(Draw().MaxDifference(flat), 0);
  doc.FontManager().SetOutlineSource(&cache_);
}

TEST(GlyphDeviation, AQuarterPixelAsThePowerOfTwoNearestInBetween) {
  const struct {
    double pixels_per_em, deviation;
  } cases[] = {
      {0, 1.0 / 512}, {-3, 1.0 / 512}, {std::nan(""), 1.0 / 512}, {1e9, 1.0 / 512},  // unknown or huge: finest
      {1, 1.0 / 16},  {4, 1.0 / 16},                                                 // tiny: coarsest
      {10, 1.0 / 32}, {12, 1.0 / 64},  {80, 1.0 / 256},           {200, 1.0 / 512},
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphDeviationForScreen(c.pixels_per_em), c.deviation) << c.pixels_per_em;
}

TEST_F(TextPixels, GlyphsAreFlattenedForTheirSizeOnScreenAndSharedBetweenTextsOfThatSize) {
  TMText_* small1 =
      list->AddMText(1, 1, 0, geo::ZAxis3D, 0, 0, {5, 90, 0}, {5, 90, 0}, u"O", u"", 10, 1, 0, 0, 1, 0, 0, 0, 2);
  TMText_* small2 =
      list->AddMText(1, 1, 0, geo::ZAxis3D, 0, 0, {25, 90, 0}, {25, 90, 0}, u"O", u"", 10, 1, 0, 0, 1, 0, 0, 0, 2);
  TMText_* large =
      list->AddMText(1, 1, 0, geo::ZAxis3D, 0, 0, {5, 70, 0}, {5, 70, 0}, u"O", u"", 60, 1, 0, 0, 1, 0, 0, 0, 2);
  auto entry = [](TMText_* m) { return m->DecodedText().GetLine(0)->GetItem(0)->TextFontEntry(); };
  // One drawing unit is one pixel: the small texts are 10 pixels high.
  Draw();
  ASSERT_NE(entry(small1), nullptr);
  EXPECT_EQ(entry(small1)->allowedDeviation, 1.0f / 32);
  EXPECT_EQ(entry(large)->allowedDeviation, 1.0f / 256);
  EXPECT_EQ(entry(small1), entry(small2));
  const size_t glyphs = cache_.Size();

  // Twice as large on screen: finer glyphs, the texts' lists made again.
  ctx_->BeginFrame(0x00FFFFFF, 0, kW / 2.0, 0, kH / 2.0);
  TRenderContextInfo rci{&ctx_->Api()};
  doc.FontManager().Clear();
  list->Render_Primitives(rci, TSelectDrawStyle::sdLayer, {}, TRenderMode::rmAll);
  EXPECT_EQ(entry(small1)->allowedDeviation, 1.0f / 64);
  EXPECT_EQ(entry(small1), entry(small2));
  EXPECT_GT(cache_.Size(), glyphs);
  // Back at the first size the glyphs made before serve again.
  const size_t both = cache_.Size();
  Draw();
  EXPECT_EQ(entry(small1)->allowedDeviation, 1.0f / 32);
  EXPECT_EQ(cache_.Size(), both);
}

}  // namespace text_pixels_test
}  // namespace velta::cad
