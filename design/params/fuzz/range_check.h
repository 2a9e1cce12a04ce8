// For the fuzz targets: whether a value lies inside a range of the ranges
// table (design/params/physical_ranges.h), decided here from the range's
// fields and not by the code the libraries and the catalogue loader check
// with, so that a fault in that code shows instead of agreeing with itself.
#pragma once

#include <algorithm>

#include "design/params/physical_ranges.h"

namespace velta::design::fuzz {

inline bool InsideRange(double v, const TBereich& b) {
  if (v != v || v - v != 0) return false;  // NaN, or infinite
  if (!b.werte.empty()) return std::find(b.werte.begin(), b.werte.end(), v) != b.werte.end();
  if (b.nullErlaubt && v == 0) return true;
  return (b.minErlaubt ? v >= b.min : v > b.min) && v <= b.max;
}

}  // namespace velta::design::fuzz
