// Errors of the design libraries and the value guards every verification
// uses. A non-finite value must never reach a result: a NaN compares false
// and would pass as "verified".
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "calc/plate/finite_value.h"

namespace velta::calc {

// A value of the design run cannot be computed (a division by a zero
// resistance or distance, a root of a negative value, an input outside the
// range the design method knows).
class ECalculationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The catalogue values of the chosen anchor do not allow the verification
// (for example a steel resistance of 0 while the anchor is loaded).
class ECatalogueDataError : public ECalculationError {
 public:
  using ECalculationError::ECalculationError;
};

// Tolerance below which a value counts as zero.
inline constexpr double kZeroTolerance = 1e-12;

inline bool IsZero(double v) { return std::fabs(v) <= kZeroTolerance; }

// Returns v, or raises ECalculationError naming the value when it is NaN or
// infinite.
inline double CheckFinite(double v, std::string_view name) { return FiniteValue<ECalculationError>(v, name); }

// Returns v, or raises ECalculationError naming the value when its magnitude
// exceeds max (mm): an embedment depth above 10 m or a member thicker than
// 100 m is no fastening (design/params/physical_ranges.h), and the arithmetic
// on it must not overflow.
inline int32_t CheckPhysicalLength(int32_t v, std::string_view name, double max) {
  if (v > max || v < -max) {
    throw ECalculationError("calculation error: the value " + std::string(name) + " = " + std::to_string(v) +
                            " mm lies outside any physical range (at most " +
                            std::to_string(static_cast<int64_t>(max)) + " mm)");
  }
  return v;
}

}  // namespace velta::calc
