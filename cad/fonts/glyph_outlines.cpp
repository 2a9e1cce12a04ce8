/*
 * Turns characters into flattened, triangulated glyphs in em units and keeps them for reuse. A
 * cache request goes from family and styles to a font file, from the file to an opened font and
 * from the font to the glyph, with each result remembered in its own map. The font walks the
 * FreeType outline through callbacks that collect contours in font units, which are then scaled
 * and tessellated. Measuring and drawing read the same cache, and with the default deviation they
 * share the same glyph objects.
 */
#include "cad/fonts/glyph_outlines.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "cad/gl/tessellator.h"
#include "geometry/utilities.h"

namespace velta::cad {

namespace {

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // U+00E9 becomes the bytes C3 A9: the upper bits give 0xC0 | 3, the lower six give 0x80 |
      // 0x29.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Lower(std::string s) {
  // The parameter is unsigned char because tolower is undefined for negative values, which UTF-8
  // bytes above 0x7F would be where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Collects the flattened contours of an outline in font units.
struct Flattener {
  // Must be above 0, since Steps divides by it.
  double tolerance;  // font units
  std::vector<std::vector<geo::TPoint3D>> contours;
  // The pen position. FreeType passes only control points and the end point of a segment, so its
  // start has to be remembered here.
  geo::TPoint3D last{};

  void MoveTo(double x, double y) {
    contours.emplace_back();
    last = {x, y, 0};
    contours.back().push_back(last);
  }
  void LineTo(double x, double y) {
    last = {x, y, 0};
    if (!contours.empty()) contours.back().push_back(last);
  }
  int Steps(double bend) const {
    // A curve whose control points stray by bend from the chord keeps within
    // the tolerance with about sqrt(bend / tolerance) chords.
    const int n = static_cast<int>(std::ceil(std::sqrt(std::max(bend, 0.0) / tolerance)));
    // At least one chord, so that a straight curve still reaches its end point. Bend 8 with
    // tolerance 2 gives sqrt(4) = 2 chords; beyond a bend of 4096 times the tolerance the cap of
    // 64 decides.
    return std::clamp(n, 1, 64);
  }
  void ConicTo(const geo::TPoint3D& c, const geo::TPoint3D& p) {
    // A copy is needed because each LineTo below moves last, while the formula needs the fixed
    // start point.
    const geo::TPoint3D p0 = last;
    // A quadratic curve strays most at t = 0.5, by half the distance from the control point to the
    // middle of the chord.
    const double bend = geo::Distance3D(c, geo::MidPoint(p0, p)) / 2;
    const int n = Steps(bend);
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1 - t;
      LineTo(u * u * p0.x + 2 * u * t * c.x + t * t * p.x, u * u * p0.y + 2 * u * t * c.y + t * t * p.y);
    }
  }
  void CubicTo(const geo::TPoint3D& c1, const geo::TPoint3D& c2, const geo::TPoint3D& p) {
    const geo::TPoint3D p0 = last;
    // With both control points at distance d on one side the curve bulges by 0.75 d, so the larger
    // distance times 0.75 is an upper bound.
    const double bend = std::max(geo::PointLineDistance(c1, p0, p), geo::PointLineDistance(c2, p0, p)) * 0.75;
    const int n = Steps(bend);
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1 - t;
      LineTo(u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p.x,
             u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p.y);
    }
  }
};

geo::TPoint3D P(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y), 0}; }

}  // namespace

std::string ResolveFontFile(const std::u16string& family, TGLTextStyles styles) {
  const std::string name = Lower(Utf8(family));
  std::string fc_family = "DejaVu Sans";
  if (name == "arial") fc_family = "Liberation Sans";
  if (name == "times new roman") fc_family = "Liberation Serif";
  if (!FcInit()) return {};
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(fc_family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (styles & tsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (styles & tsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Glyph can use outlines only. The match is the closest font rather than an exact one, so
  // OutlineFont still tests for a scalable face.
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // Fontconfig expects both substitutions on the pattern before FcFontMatch; without them the
  // match may be wrong.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  if (match != nullptr) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
      // path points into match, so the name is copied before the pattern is destroyed.
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

// Every failure returns with face_ still null, which is what Valid() reports. The library is
// stored before the face is opened, so the destructor frees it even when there is no face.
OutlineFont::OutlineFont(const std::string& file) : file_(file) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return;
  library_ = lib;
  FT_Face face = nullptr;
  if (file.empty() || FT_New_Face(lib, file.c_str(), 0, &face) != 0) return;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return;
  }
  face_ = face;
}

OutlineFont::~OutlineFont() {
  // The face goes first: closing the library also destroys its faces, and the handle would then be
  // stale.
  if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

GlyphGeometry OutlineFont::Glyph(char32_t code_point, double deviation) const {
  GlyphGeometry g;
  if (face_ == nullptr) {
    g.Missing = true;
    return g;
  }
  FT_Face face = static_cast<FT_Face>(face_);
  FT_UInt index = FT_Get_Char_Index(face, code_point);
  if (index == 0) g.Missing = true;  // glyph 0 is the font's missing-glyph box
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    g.Missing = true;
    return g;
  }
  // FT_LOAD_NO_SCALE leaves coordinates and metrics in font units, so dividing by this gives em
  // units: an advance of 1024 in a 2048-unit font becomes 0.5.
  const double em = face->units_per_EM;
  g.Advance = face->glyph->metrics.horiAdvance / em;
  g.OriginY = face->glyph->metrics.horiBearingY / em;
  g.BlackBoxY = face->glyph->metrics.height / em;
  Flattener f;
  // With 2048 units per em and deviation 0 the tolerance is 2048 / 512 = 4 font units.
  f.tolerance = (deviation > 0 ? deviation : 1.0 / 512) * em;
  // The zeroed shift and delta fields leave coordinates unchanged. A callback that returned
  // nonzero would stop the walk.
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* u) {
    static_cast<Flattener*>(u)->MoveTo(to->x, to->y);
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* u) {
    static_cast<Flattener*>(u)->LineTo(to->x, to->y);
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* u) {
    static_cast<Flattener*>(u)->ConicTo(P(c), P(to));
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    static_cast<Flattener*>(u)->CubicTo(P(c1), P(c2), P(to));
    return 0;
  };
  // On failure the glyph keeps the metrics set above, so the text still advances by the right
  // width without a shape.
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &f) != 0) return g;
  for (auto& c : f.contours) {
    // The outline closes itself: the last point repeats the first.
    if (c.size() > 1 && geo::PointsEqual(c.front(), c.back(), 1e-9)) c.pop_back();
    // Fewer than three points enclose no area.
    if (c.size() < 3) continue;
    for (auto& p : c) p = geo::VectorScale(p, 1.0 / em);
    g.Contours.push_back(std::move(c));
  }
  if (!g.Contours.empty()) {
    try {
      // Under the nonzero rule a hole stays open because its contour runs against the outer one
      // and the windings cancel to 0.
      g.Triangles = gl::Tessellate(g.Contours, gl::WindingRule::NonZero, geo::ZAxis3D).points;
    } catch (const gl::TessellationError&) {
      g.Triangles.clear();  // the contours still show the glyph
    }
  }
  return g;
}

// A fixed file bypasses the family lookup. A family without a file resolves to an empty name,
// which is remembered too, so all such families share one invalid font and the search is not
// repeated.
OutlineFont& GlyphCache::Font(const std::u16string& family, TGLTextStyles styles) {
  const TGLTextStyles key_styles = static_cast<TGLTextStyles>(styles & (tsBold | tsItalic));
  std::string file = fixed_file_;
  if (file.empty()) {
    auto it = files_.find({family, key_styles});
    if (it == files_.end())
      it = files_.emplace(std::make_pair(family, key_styles), ResolveFontFile(family, key_styles)).first;
    file = it->second;
  }
  auto& font = fonts_[file];
  if (!font) font = std::make_unique<OutlineFont>(file);
  return *font;
}

std::shared_ptr<const GlyphGeometry> GlyphCache::Get(const std::u16string& family, TGLTextStyles styles,
                                                     double extrusion, double deviation, char32_t code_point) {
  OutlineFont& font = Font(family, styles);
  // The key holds the file, not the family, so families that resolve to the same file share
  // glyphs. Other style bits than bold and italic are masked off and cannot cause duplicates.
  const Key key{font.File(), static_cast<TGLTextStyles>(styles & (tsBold | tsItalic)), extrusion, deviation,
                code_point};
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  ++misses_;
  auto g = std::make_shared<const GlyphGeometry>(font.Glyph(code_point, deviation));
  glyphs_.emplace(key, g);
  return g;
}

GlyphCache& SharedGlyphCache() {
  static GlyphCache cache;
  return cache;
}

// Glyphs already handed out live on through their shared pointers, but references returned by Font
// become invalid. The fixed file and the miss count are kept.
void GlyphCache::Clear() {
  glyphs_.clear();
  fonts_.clear();
  files_.clear();
}

bool OutlineMetricsSource::GlyphMetrics(const std::u16string& font_name, TGLTextStyles styles, char32_t ch,
                                        TGlyphMetrics& m) {
  auto g = cache_.Get(font_name, styles, 0, 0, ch);
  if (!cache_.Font(font_name, styles).Valid()) return false;
  // Metrics are reported for an em of 50: an advance of 0.5 em becomes 25.
  m.CellIncX = g->Advance * 50;
  m.OriginY = g->OriginY * 50;
  m.BlackBoxY = g->BlackBoxY * 50;
  return true;
}

double DrawGlyphText(gl::RenderApi& api, GlyphCache& cache, const std::u16string& family, TGLTextStyles styles,
                     const std::u16string& text, double height, double deviation) {
  double x = 0;
  for (char16_t ch : text) {
    auto g = cache.Get(family, styles, 0, deviation, ch);
    if (!g->Triangles.empty()) {
      api.Begin(gl::Primitive::Triangles);
      api.Normal(0, 0, 1);
      for (const geo::TPoint3D& p : g->Triangles) api.Vertex(x + p.x * height, p.y * height, 0);
      api.End();
    }
    // The pen also moves for glyphs without triangles, such as a blank. Height 10 and advance 0.5
    // move it by 5.
    x += g->Advance * height;
  }
  return x;
}

}  // namespace velta::cad
