/*
 * Checks the path from a font file to pixels: single glyphs read from the file, the cache that
 * keeps them, the measuring of text on top of the cache, and a glyph drawn on a headless context.
 * All tests but one name the font file themselves, so that expected sizes can be written as font
 * units over 2048. The family test instead asks fontconfig and so depends on the fonts installed
 * on the machine. Each test makes its own fonts and caches, so none relies on the order in which
 * they run.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "cad/core/formatted_text.h"
#include "cad/fonts/glyph_outlines.h"
#include "cad/headless/headless_context.h"

namespace velta::cad {
namespace glyph_outlines_test {

// Liberation Sans has the advance widths of Arial: 2048 units per em.
TEST(GlyphOutlines, MetricsOfTheFontFile) {
  OutlineFont font(VELTA_TEST_FONT);
  ASSERT_TRUE(font.Valid());
  struct Case {
    char32_t ch;
    int advance_units;
    size_t contours;
  } cases[] = {{U'H', 1479, 1}, {U'i', 455, 2}, {U'o', 1139, 2}, {U'B', 1366, 3}, {U' ', 569, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.ch));
    const GlyphGeometry g = font.Glyph(c.ch, 0);
    EXPECT_FALSE(g.Missing);
    // Advances are in em, so 2048 brings them back to font units: the "H" is 1479 / 2048, about
    // 0.722 em.
    EXPECT_NEAR(g.Advance * 2048, c.advance_units, 1e-9);
    // A hole counts as a contour of its own: "B" has its outer edge and two holes, "i" its stem
    // and its dot. The space has an advance but neither contours nor triangles.
    EXPECT_EQ(g.Contours.size(), c.contours);
    EXPECT_EQ(g.Triangles.empty(), c.contours == 0);
  }
  // "H" stands on the baseline; its two stems and the bar are straight:
  // every outline point lies in the black box, which the triangles fill.
  const GlyphGeometry h = font.Glyph(U'H', 0);
  EXPECT_NEAR(h.OriginY, h.BlackBoxY, 1e-9);
  EXPECT_GT(h.OriginY, 0.6);
  EXPECT_LT(h.OriginY, 0.8);
  double area = 0;
  // Every three points form one triangle. The absolute value makes the sum independent of the
  // winding; triangles that overlapped or left a gap would move it away from the outline's area.
  for (size_t i = 0; i < h.Triangles.size(); i += 3) {
    const geo::TPoint3D& a = h.Triangles[i];
    const geo::TPoint3D& b = h.Triangles[i + 1];
    const geo::TPoint3D& c = h.Triangles[i + 2];
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  double outline = 0;  // shoelace area of the single contour
  const auto& c = h.Contours[0];
  // The modulus joins the last point to the first, since the closing edge is not stored as a
  // repeated point. The sum is twice the signed area, hence the halving and the absolute value in
  // the comparison.
  for (size_t i = 0; i < c.size(); ++i) {
    const auto& p = c[i];
    const auto& q = c[(i + 1) % c.size()];
    outline += p.x * q.y - q.x * p.y;
  }
  EXPECT_NEAR(area, std::fabs(outline) / 2, 1e-9);
}

TEST(GlyphOutlines, DeviationControlsTheFlattening) {
  OutlineFont font(VELTA_TEST_FONT);
  // The "o" is made of curves, so its number of points follows the deviation; the straight "H"
  // could not show this.
  const size_t coarse = font.Glyph(U'o', 0.05).Contours[0].size();
  const size_t fine = font.Glyph(U'o', 0.0005).Contours[0].size();
  EXPECT_GT(fine, coarse);
}

TEST(GlyphOutlines, MissingGlyphsAndUnreadableFontsDoNotFail) {
  OutlineFont font(VELTA_TEST_FONT);
  // A private-use code point has no glyph: the font's missing-glyph box.
  const GlyphGeometry box = font.Glyph(0xE000, 0);
  EXPECT_TRUE(box.Missing);
  EXPECT_FALSE(box.Contours.empty());
  EXPECT_GT(box.Advance, 0);

  const std::string junk = ::testing::TempDir() + "not_a_font.ttf";
  // The temporary stream closes at the end of this statement, so the text is on disk before a font
  // tries to read it.
  std::ofstream(junk) << "this is no font";
  for (const std::string& file : {junk, std::string("/nonexistent/font.ttf"), std::string()}) {
    OutlineFont bad(file);
    EXPECT_FALSE(bad.Valid());
    const GlyphGeometry g = bad.Glyph(U'A', 0);
    EXPECT_TRUE(g.Missing);
    EXPECT_TRUE(g.Triangles.empty());
  }
  GlyphCache cache;
  cache.SetFixedFontFile(junk);
  OutlineMetricsSource metrics(cache);
  TGLTextAdjust adjust;
  // The corners start at the origin, so the check below holds only if three unreadable glyphs add
  // no size.
  geo::TPoint3D mx{0, 0, 0}, mn{0, 0, 0};
  CalcACTextExtents(mx, mn, &adjust, metrics, u"abc", 1, TGLTextLineSpaceType::lstExact, TGLTextLineSpaceStyle::lssOne,
                    1, 0, 5);
  EXPECT_EQ(mx, (geo::TPoint3D{0, 0, 0}));
}

TEST(GlyphOutlines, CacheMakesEachGlyphOnce) {
  GlyphCache cache;
  cache.SetFixedFontFile(VELTA_TEST_FONT);
  for (int frame = 0; frame < 3; ++frame) {
    // Three frames ask for 15 glyphs, but "l" comes twice in the word and the later frames repeat
    // the first, which leaves 4 misses.
    for (char16_t ch : std::u16string(u"Hello")) cache.Get(u"Arial", 0, 0, 0, ch);
  }
  EXPECT_EQ(cache.Size(), 4u);  // H e l o
  EXPECT_EQ(cache.Misses(), 4u);
  // Extrusion and deviation are part of the key, so the "H" already held serves neither request: 4
  // + 2 = 6 misses.
  cache.Get(u"Arial", 0, 0.5, 0, U'H');   // another extrusion
  cache.Get(u"Arial", 0, 0, 0.01, U'H');  // another deviation
  EXPECT_EQ(cache.Misses(), 6u);
}

TEST(GlyphOutlines, MeasuredTextMatchesTheGlyphs) {
  GlyphCache cache;
  cache.SetFixedFontFile(VELTA_TEST_FONT);
  OutlineMetricsSource metrics(cache);
  TGLTextAdjust adjust;
  adjust.SetVert(TGLTextVertAdjust::vaBaseLine);
  // The box starts inside out: a maximum that the call left untouched would fail both checks
  // below.
  geo::TPoint3D mx{-1e30, -1e30, -1e30}, mn{1e30, 1e30, 1e30};
  // At the height 10 the em is 10: "HH" is 2 * 1479 / 2048 * 10 wide and as
  // high as the H.
  CalcACTextExtents(mx, mn, &adjust, metrics, u"HH", 1, TGLTextLineSpaceType::lstExact, TGLTextLineSpaceStyle::lssOne,
                    1, 0, 10);
  OutlineFont font(VELTA_TEST_FONT);
  // Both advances count in full, including the blank to the right of the last "H": about 14.44.
  EXPECT_NEAR(mx.x, 2 * 1479.0 / 2048 * 10, 1e-4);
  EXPECT_NEAR(mx.y, font.Glyph(U'H', 0).OriginY * 10, 1e-4);
}

TEST(GlyphOutlines, FamiliesResolveThroughFontconfig) {
  struct Case {
    std::u16string family;
    TGLTextStyles styles;
    std::string file;
  } cases[] = {
      {u"Arial", 0, "LiberationSans-Regular"},
      {u"arial", tsBold, "LiberationSans-Bold"},
      {u"Times New Roman", tsItalic, "LiberationSerif-Italic"},
      {u"Courier", 0, "DejaVuSans"},
  };
  for (const Case& c : cases) {
    // The comparison looks for a part of the path, so the directory and the extension may differ
    // between machines. The lower-case "arial" shows that the case of a family name does not
    // matter.
    const std::string file = ResolveFontFile(c.family, c.styles);
    EXPECT_NE(file.find(c.file), std::string::npos) << file;
  }
}

// A rendered "H" on the headless context: its stems are coloured, the
// space between them above and below the bar is not.
TEST(GlyphOutlines, RenderedTextShowsTheGlyph) {
  headless::HeadlessContext ctx(100, 100);
  ASSERT_FALSE(ctx.Version().empty());
  // 100 units over 100 pixels make one unit one pixel, so em values times 100 are pixel positions
  // below.
  ctx.BeginFrame(0x00FFFFFF, 0, 100, 0, 100);
  gl::RenderApi& api = ctx.Api();
  // With lighting on, the shade would depend on normals and lights, and the exact comparison with
  // black could fail.
  api.Disable(gl::Cap::Lighting);
  api.Color({0, 0, 0, 1});
  GlyphCache cache;
  cache.SetFixedFontFile(VELTA_TEST_FONT);
  const double advance = DrawGlyphText(api, cache, u"Arial", 0, u"H", 100);
  EXPECT_NEAR(advance, 1479.0 / 2048 * 100, 1e-9);
  const headless::RgbaImage img = ctx.ReadPixels();
  const headless::Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255};
  const GlyphGeometry h = OutlineFont(VELTA_TEST_FONT).Glyph(U'H', 0);
  // The limits start swapped, so that the outline's points, which lie between 0 and 1 em, replace
  // both.
  double left = 1, right = 0;
  for (const auto& p : h.Contours[0]) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
  }
  // Image rows count from the top while y grows upwards, hence the subtraction. With an OriginY of
  // 0.69 the row is 100 - 55 = 45.
  const int row = 100 - static_cast<int>(h.OriginY * 100 * 0.8);  // high above the bar
  // Three pixels inside the outer edge avoid a partly covered border pixel and still lie within
  // the stem.
  EXPECT_EQ(img.At(static_cast<int>(left * 100) + 3, row), black);
  EXPECT_EQ(img.At(static_cast<int>(right * 100) - 3, row), black);
  EXPECT_EQ(img.At(static_cast<int>((left + right) * 50), row), white);
  EXPECT_EQ(img.At(static_cast<int>((left + right) * 50), 100 - 3), white);  // just above the baseline
  EXPECT_EQ(img.At(static_cast<int>((left + right) * 50), 100 - static_cast<int>(h.OriginY * 50)), black);  // bar
  // The advance ends near pixel 72, so this point is to the right of the whole glyph.
  EXPECT_EQ(img.At(95, 50), white);
}

}  // namespace glyph_outlines_test
}  // namespace velta::cad
