// Small drawing types of the CAD library: how an entity list colours its
// entities, what a tree render draws, the two render passes, and the line
// families of a hatch pattern.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"

namespace velta::cad {

enum class TSelectDrawStyle : uint8_t { sdLayer, sdSelected, sdNotSelected, sdNone };
enum class TDrawItem : uint8_t { diAll = 1, diShellFang = 2, diLinked = 4 };
// Set of TDrawItem as bit mask.
using TDrawItems = uint8_t;
inline constexpr TDrawItems DrawItemBit(TDrawItem i) { return static_cast<TDrawItems>(i); }
struct TDrawOptions {
  TSelectDrawStyle SelectDrawStyle = TSelectDrawStyle::sdLayer;
  TDrawItems DrawItems = 0;
};
// Opaque entities are drawn first, transparent ones in a second pass.
enum class TRenderMode : uint8_t { rmAll, rmSolidOnly, rmTransparentOnly };

// One line family of a hatch pattern.
struct THatchpatterndata {
  double PatternLineAngle = 0;
  geo::TPoint2D PatternLineBasePoint;
  geo::TPoint2D PatternLineOffset;
  int32_t NumberOfDashLengthItems = 0;
  std::vector<double> DashLength;
};

}  // namespace velta::cad
