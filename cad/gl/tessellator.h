// Polygons with holes cut into triangles by the GLU tessellator. Every GLU
// callback is ours, so no OpenGL call is made and no context is needed: the
// result is a plain triangle list that the caller draws through the
// drawing interface.
#pragma once

#include <stdexcept>
#include <vector>

#include "geometry/types.h"

namespace velta::cad::gl {

enum class WindingRule { Odd, NonZero, Positive, Negative, AbsGeqTwo };

class TessellationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Triangles {
  // Three points per triangle.
  std::vector<geo::TPoint3D> points;
  size_t Count() const { return points.size() / 3; }
};

// Contours are closed implicitly (the last point need not repeat the first).
// normal: the plane normal, or (0, 0, 0) to let GLU find it. Raises
// TessellationError for a GLU error (for example a crossing that needs a
// new vertex is fine, an unknown vertex is not) or a non-finite coordinate.
Triangles Tessellate(const std::vector<std::vector<geo::TPoint3D>>& contours, WindingRule rule,
                     const geo::TPoint3D& normal = {0, 0, 0});

}  // namespace velta::cad::gl
