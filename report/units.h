// Lengths of the report engine are integer micrometres; text sizes are
// hundredths of a point. Conversions from millimetres and points round half
// to even and refuse values that are not finite or out of range.
#pragma once

#include <cstdint>

#include "platform/numeric.h"

namespace velta::report {

inline constexpr int32_t kMicrometresPerMm = 1000;
inline constexpr double kMicrometresPerPoint = 25400.0 / 72.0;

inline int32_t MmToUm(double mm) { return velta::platform::RoundToInt32(mm * 1000.0, "length in mm"); }
inline double UmToMm(int32_t um) { return um / 1000.0; }
// Hundredths of a point to micrometres.
inline double CentiPtToUm(int32_t centi_pt) { return centi_pt / 100.0 * kMicrometresPerPoint; }

// A length in micrometres as device pixels at the given resolution, rounded
// to the nearest pixel (for picture sizes handed to other code).
inline int32_t UmToPixels(int32_t um, double dots_per_inch) {
  return velta::platform::RoundToInt32(um / 25400.0 * dots_per_inch, "length in pixels");
}

}  // namespace velta::report
