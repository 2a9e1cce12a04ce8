// Glyph outlines with round numbers for the font and text tests: every
// glyph is a box 0.4 wide with the advance 0.5; "g" reaches from -0.2 to
// 0.5, every other character from 0 to 1 (em units). Like the glyph cache,
// it hands out one outline per character, whatever font is asked for.
#pragma once

#include <map>
#include <memory>

#include "cad/core/glyph_geometry.h"

namespace velta::cad::testing {

class FakeGlyphs : public TGlyphOutlineSource {
 public:
  std::shared_ptr<const GlyphGeometry> Outline(const std::u16string&, TGLTextStyles, double, char32_t ch) override {
    ++calls;
    std::shared_ptr<const GlyphGeometry>& made = made_[ch];
    if (!made) made = Make(ch);
    return made;
  }
  int calls = 0;

 private:
  static std::shared_ptr<const GlyphGeometry> Make(char32_t ch) {
    auto g = std::make_shared<GlyphGeometry>();
    g->Advance = 0.5;
    const double top = ch == U'g' ? 0.5 : 1.0, bottom = ch == U'g' ? -0.2 : 0.0;
    g->OriginY = top;
    g->BlackBoxY = top - bottom;
    if (ch == U' ') {
      g->OriginY = g->BlackBoxY = 0;
      return g;
    }
    g->Contours = {{{0, bottom, 0}, {0.4, bottom, 0}, {0.4, top, 0}, {0, top, 0}}};
    g->Triangles = {{0, bottom, 0}, {0.4, bottom, 0}, {0.4, top, 0}, {0, bottom, 0}, {0.4, top, 0}, {0, top, 0}};
    return g;
  }
  std::map<char32_t, std::shared_ptr<const GlyphGeometry>> made_;
};

}  // namespace velta::cad::testing
