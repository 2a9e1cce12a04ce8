// Glyph outlines of TrueType/OpenType fonts for the drawn texts: fonts are
// found by family through fontconfig ("Arial" is drawn with Liberation Sans,
// "Times New Roman" with Liberation Serif, anything else with DejaVu Sans),
// glyph outlines come from FreeType, are flattened with the outline
// deviation and cut into triangles; all lengths are in em units (the em
// height is 1).
//
// A font file that cannot be read gives no glyphs; a character without a
// glyph gives the font's missing-glyph box. Neither raises: a text then
// draws what it can.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cad/core/formatted_text.h"
#include "cad/core/glyph_geometry.h"
#include "cad/gl/render_api.h"
#include "geometry/types.h"

namespace velta::cad {

// The font file for a family name and styles (bold, italic); empty when
// fontconfig finds none.
std::string ResolveFontFile(const std::u16string& family, TGLTextStyles styles);

// One opened font file.
class OutlineFont {
 public:
  // Opens the file; Valid() tells whether it could be read.
  explicit OutlineFont(const std::string& file);
  ~OutlineFont();
  OutlineFont(const OutlineFont&) = delete;
  OutlineFont& operator=(const OutlineFont&) = delete;

  bool Valid() const { return face_ != nullptr; }
  const std::string& File() const { return file_; }
  // The glyph of a code point, flattened so that no chord leaves its curve
  // by more than deviation (em units; 0 takes 1/512 em). Without a valid
  // font an empty missing glyph.
  GlyphGeometry Glyph(char32_t code_point, double deviation) const;

 private:
  std::string file_;
  void* library_ = nullptr;
  void* face_ = nullptr;
};

// The glyphs made so far, shared by every text: keyed by font file, styles,
// extrusion, deviation and code point, so a text that is prepared again
// every frame finds its glyphs instead of making them again.
class GlyphCache : public TGlyphOutlineSource {
 public:
  std::shared_ptr<const GlyphGeometry> Get(const std::u16string& family, TGLTextStyles styles, double extrusion,
                                           double deviation, char32_t code_point);
  std::shared_ptr<const GlyphGeometry> Outline(const std::u16string& family, TGLTextStyles styles, double deviation,
                                               char32_t code_point) override {
    return Get(family, styles, 0, deviation, code_point);
  }
  size_t Size() const { return glyphs_.size(); }
  size_t Misses() const { return misses_; }
  void Clear();
  // Opens (once) the font of a family; null never, an unreadable file gives
  // an invalid font.
  OutlineFont& Font(const std::u16string& family, TGLTextStyles styles);
  // Uses a fixed file for every family (tests, pictures that must not depend
  // on the installed fonts).
  void SetFixedFontFile(const std::string& file) { fixed_file_ = file; }

 private:
  using Key = std::tuple<std::string, TGLTextStyles, double, double, char32_t>;
  std::string fixed_file_;
  std::map<std::pair<std::u16string, TGLTextStyles>, std::string> files_;
  std::map<std::string, std::unique_ptr<OutlineFont>> fonts_;
  std::map<Key, std::shared_ptr<const GlyphGeometry>> glyphs_;
  size_t misses_ = 0;
};

// Glyph metrics for the text measurement, from the cached glyphs.
class OutlineMetricsSource : public TGlyphMetricsSource {
 public:
  explicit OutlineMetricsSource(GlyphCache& cache) : cache_(cache) {}
  bool GlyphMetrics(const std::u16string& font_name, TGLTextStyles styles, char32_t ch, TGlyphMetrics& m) override;

 private:
  GlyphCache& cache_;
};

// The glyph cache of the process, shared by every document.
GlyphCache& SharedGlyphCache();

// Draws a text on the baseline from the origin along +X with the em height
// `height`, glyph by glyph from the cache (filled faces, normal +Z);
// returns the advance. Missing glyphs draw their box, an unreadable font
// draws nothing.
double DrawGlyphText(gl::RenderApi& api, GlyphCache& cache, const std::u16string& family, TGLTextStyles styles,
                     const std::u16string& text, double height, double deviation = 0);

}  // namespace velta::cad
