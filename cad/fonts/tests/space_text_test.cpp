// The stand-alone 3D text: on glyphs of round size (advance 0.5 em, "g"
// from -0.2 to 0.5 em, the others from 0 to 1 em) for its measures and
// box, and on a real font drawn headless for where its pixels land.
#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "cad/fonts/glyph_outlines.h"
#include "cad/fonts/space_text.h"
#include "cad/fonts/tests/fake_glyphs.h"
#include "cad/gl/tests/recording_api.h"
#include "cad/headless/headless_context.h"
#include "geometry/utilities.h"

namespace velta::cad {
namespace space_text_test {
namespace {

using geo::TPoint3D;

// A failure is reported at the lines in here, not at the caller, so the label has to tell which
// point was wrong.
void ExpectPoint(const TPoint3D& got, const TPoint3D& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6) << what;
  EXPECT_NEAR(got.z, want.z, 1e-6) << what;
}

// Runs the texts on the fake glyphs and a recorder. The font manager is shared by the texts of the
// whole process, so each test swaps its outline source and puts it back afterwards.
class SpaceTextTest : public ::testing::Test {
 protected:
  void SetUp() override { TGLSpaceText::SharedFontManager().SetOutlineSource(&glyphs); }
  // The manager outlives this fixture; without this step it would keep a pointer to the destroyed
  // glyphs and later tests would use it.
  void TearDown() override { TGLSpaceText::SharedFontManager().SetOutlineSource(&SharedGlyphCache()); }
  // A text takes its font entry while it is rendered, so tests that look at the entry or expect
  // FontChanged to be false have to draw first.
  void Draw(TGLSpaceText& t) {
    TRenderContextInfo rci{&gl};
    t.Render(rci, {});
  }
  TGLTextAdjust Adjust(TGLTextHorzAdjust h, TGLTextVertAdjust v) {
    TGLTextAdjust a;
    a.SetHorz(h);
    a.SetVert(v);
    return a;
  }
  testing::FakeGlyphs glyphs;
  testing::RecordingApi gl;
};

TEST_F(SpaceTextTest, LinesGlyphsAndMeasures) {
  TGLSpaceText t;
  EXPECT_EQ(t.Adjust().Vert(), TGLTextVertAdjust::vaBaseLine);
  EXPECT_TRUE(t.FontChanged());
  t.SetText(u"AB\r\ng");
  ASSERT_EQ(t.Lines().size(), 2u);
  // Reading the text back ends every line with a break, the last one too, although it was set
  // without one.
  EXPECT_EQ(t.Text(), u"AB\r\ng\r\n");
  Draw(t);
  ASSERT_NE(t.FontEntry(), nullptr);
  EXPECT_FALSE(t.FontChanged());
  EXPECT_EQ(t.FontEntry()->glyphMetricsDict.size(), 3u);  // A, B and g once each
  // The first case expects the measures of all lines together: three advances of 0.5 make 1.5, the
  // highest top is 1 and the lowest bottom -0.2. The "x" is not in the text, so the entry has no
  // glyph for it and its measures are 0.
  struct Case {
    std::u16string str;
    double width, height, under;
  } cases[] = {{u"", 1.5, 1, -0.2}, {u"AB", 1, 1, 0}, {u"g", 0.5, 0.5, -0.2}, {u"x", 0, 0, 0}};
  for (const Case& c : cases) {
    double w, h, u;
    t.TextMetrics(c.str, w, h, u);
    EXPECT_NEAR(w, c.width, 1e-6);
    EXPECT_NEAR(h, c.height, 1e-6);
    EXPECT_NEAR(u, c.under, 1e-6);
  }
  // The box holds half sizes: 1.5 / 2 across and (1 + 0.2) / 2 upwards.
  ExpectPoint(t.AxisAlignedDimensionsUnscaled(), {0.75, 0.6, 0}, "box");
  t.SetTextHeight(2);
  // Entries differ by extrusion, so this asks for a new one, yet the measures are right before the
  // next drawing. The height 2 doubles width and height but not the depth, whose half stays 0.25.
  t.SetExtrusion(0.5f);
  EXPECT_TRUE(t.FontChanged());
  ExpectPoint(t.AxisAlignedDimensionsUnscaled(), {1.5, 1.2, 0.25}, "scaled box");
  // The centres are in em across and upwards; the height 2 does not enter them. From the left on
  // the baseline, x is 1.5 / 2 and y is (1 - 0.2) / 2 = 0.4; hung from the top, y is -1.2 / 2. The
  // extrusion goes towards -Z, so z is minus half of 0.5.
  struct Centre {
    TGLTextHorzAdjust h;
    TGLTextVertAdjust v;
    TPoint3D want;
  } centres[] = {
      {TGLTextHorzAdjust::haLeft, TGLTextVertAdjust::vaBaseLine, {0.75, 0.4, -0.25}},
      {TGLTextHorzAdjust::haCenter, TGLTextVertAdjust::vaTop, {0, -0.6, -0.25}},
      {TGLTextHorzAdjust::haRight, TGLTextVertAdjust::vaBottom, {-0.75, 0.6, -0.25}},
      {TGLTextHorzAdjust::haCenter, TGLTextVertAdjust::vaCenter, {0, 0, -0.25}},
  };
  for (const Centre& c : centres) {
    t.SetAdjust(Adjust(c.h, c.v));
    ExpectPoint(t.BarycenterAbsolutePosition(), c.want, "centre");
  }
  // The last case of the loop left the text centred on its origin, so only the translation and the
  // half depth remain.
  t.AbsoluteMatrix = geo::TranslationMatrix({10, 20, 0});
  ExpectPoint(t.BarycenterAbsolutePosition(), {10, 20, -0.25}, "placed centre");
  t.SetAdjust(Adjust(TGLTextHorzAdjust::haAligned, TGLTextVertAdjust::vaTop));
  EXPECT_THROW(t.BarycenterAbsolutePosition(), std::logic_error);
}

TEST_F(SpaceTextTest, SettersAndSharedEntries) {
  TGLSpaceText t;
  // The refused value leaves the extrusion as it was, whereas a negative deviation below is taken
  // as 0 without an exception.
  EXPECT_THROW(t.SetExtrusion(-1), std::invalid_argument);
  EXPECT_EQ(t.Extrusion(), 0);
  t.SetAllowedDeviation(-2);
  EXPECT_EQ(t.AllowedDeviation(), 0);
  t.SetText(u"AB");
  Draw(t);
  EXPECT_FALSE(t.FontChanged());
  t.SetFont({u"Times New Roman", 0});
  EXPECT_TRUE(t.FontChanged());
  t.SetFont({u"Arial", 0});
  // Drawing takes an entry for Arial again, which the second text can then share.
  Draw(t);
  {
    TGLSpaceText other;
    other.SetFont({u"ARIAL", 0});
    // The same characters in another order, under a name in another case, lead to the same entry.
    other.SetText(u"BA");
    Draw(other);
    EXPECT_EQ(other.FontEntry(), t.FontEntry());
    EXPECT_EQ(t.FontEntry()->RefCount, 2);
  }
  EXPECT_EQ(t.FontEntry()->RefCount, 1);  // the other one gave its reference back
  // A copy takes the settings and a fresh entry of its own at its first drawing.
  TGLSpaceText copy;
  // The entry is not copied along: each holder has to be counted in RefCount, and the copy takes
  // its own reference when it is drawn.
  copy.Assign(t);
  EXPECT_EQ(copy.Text(), u"AB");
  EXPECT_EQ(copy.Font().Name, u"Arial");
  EXPECT_TRUE(copy.FontChanged());
  EXPECT_EQ(copy.FontEntry(), nullptr);
}

// Dark pixels' box of a picture: left, top, right, bottom (inclusive).
struct Box {
  // The limits start inside out, so the first dark pixel sets all four. A picture without dark
  // pixels keeps these values and fails the position checks.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
// Red alone is enough for black text on white; an edge pixel counts once it is more than about
// half dark. One size serves both directions, so the picture must be square.
Box DarkBox(const headless::RgbaImage& img, int size) {
  Box b;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (img.At(x, y).r >= 128) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

TEST(SpaceTextPixels, HeightAndAlignmentOnTheScreen) {
  GlyphCache cache;
  cache.SetFixedFontFile(VELTA_TEST_FONT);
  // The shared manager outlives this local cache, so the last line of the test has to put the
  // usual source back. An ASSERT that returned early would skip it.
  TGLSpaceText::SharedFontManager().SetOutlineSource(&cache);
  const GlyphGeometry h = OutlineFont(VELTA_TEST_FONT).Glyph(U'H', 0);
  double left = 1, right = 0;
  for (const auto& p : h.Contours[0]) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
  }
  // 10 pixels per unit, the origin at pixel (80, 80); the text 5 units high.
  const int size = 160;
  // The text height is that of the "H", not of the em. With an OriginY of 0.69, 5 units make about
  // 72.5 pixels per em and an "H" 50 pixels high.
  const double s = 5 / h.OriginY * 10;  // pixels per em
  headless::HeadlessContext ctx(size, size);
  struct Case {
    TGLTextHorzAdjust horz;
    TGLTextVertAdjust vert;
    // Across, the text is aligned by its advance and not by its ink, so centring shifts by half
    // the advance. Downwards, the 50 pixels end at row 80 on the baseline, lie around it when
    // centred and start there when hung from the top.
    double left_px, right_px, top_px, bottom_px;
  } cases[] = {
      {TGLTextHorzAdjust::haLeft, TGLTextVertAdjust::vaBaseLine, 80 + left * s, 80 + right * s, 30, 80},
      {TGLTextHorzAdjust::haCenter, TGLTextVertAdjust::vaCenter, 80 + (left - h.Advance / 2) * s,
       80 + (right - h.Advance / 2) * s, 55, 105},
      {TGLTextHorzAdjust::haRight, TGLTextVertAdjust::vaTop, 80 + (left - h.Advance) * s, 80 + (right - h.Advance) * s,
       80, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.horz));
    ctx.BeginFrame(0x00FFFFFF, -8, 8, -8, 8);
    gl::RenderApi& api = ctx.Api();
    api.Disable(gl::Cap::Lighting);
    api.Color({0, 0, 0, 1});
    TGLSpaceText t;
    t.SetText(u"H");
    t.SetTextHeight(5);
    TGLTextAdjust a;
    a.SetHorz(c.horz);
    a.SetVert(c.vert);
    t.SetAdjust(a);
    TRenderContextInfo rci{&api};
    t.Render(rci, {});
    const Box b = DarkBox(ctx.ReadPixels(), size);
    EXPECT_NEAR(b.left, c.left_px, 1.5);
    // The box names the last dark pixel itself; adding 1 gives its far edge, which is what the
    // expected positions describe.
    EXPECT_NEAR(b.right + 1, c.right_px, 1.5);
    EXPECT_NEAR(b.top, c.top_px, 1.5);
    EXPECT_NEAR(b.bottom + 1, c.bottom_px, 1.5);
  }
  TGLSpaceText::SharedFontManager().SetOutlineSource(&SharedGlyphCache());
}

}  // namespace
}  // namespace space_text_test
}  // namespace velta::cad
