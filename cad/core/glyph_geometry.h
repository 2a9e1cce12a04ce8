// The outline of one glyph as the drawn texts use it, and the interface
// through which the font manager obtains outlines (the FreeType glyph cache
// in the system, anything else in tests). Lengths are in em units.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cad/core/formatted_text.h"
#include "geometry/types.h"

namespace velta::cad {

// One glyph: triangles of its face in the plane z = 0 (three points each),
// its flattened contours and its metrics.
struct GlyphGeometry {
  double Advance = 0;
  double OriginY = 0;    // top of the black box above the baseline
  double BlackBoxY = 0;  // height of the black box
  bool Missing = false;  // drawn with the font's missing-glyph box
  std::vector<geo::TPoint3D> Triangles;
  std::vector<std::vector<geo::TPoint3D>> Contours;
};

class TGlyphOutlineSource {
 public:
  virtual ~TGlyphOutlineSource() = default;
  // Never null; a glyph that cannot be had comes back empty and Missing.
  virtual std::shared_ptr<const GlyphGeometry> Outline(const std::u16string& family, TGLTextStyles styles,
                                                       double deviation, char32_t code_point) = 0;
};

}  // namespace velta::cad
