// Rounding and guarded conversions of doubles to integers.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace velta::platform {

// Raised when a NaN, an infinity or a value outside the target type is
// converted to an integer.
class ConversionError : public std::range_error {
 public:
  using std::range_error::range_error;
};

// Nearest integer value, halves to the even neighbour (the default rounding
// mode; nothing in Velta changes it).
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

namespace detail {
template <typename T>
T CheckedFromDouble(double v, const char* what) {
  // The bounds are exact in double for 32-bit; for 64-bit the upper bound is
  // 2^63, which is itself out of range.
  constexpr double lo = sizeof(T) == 8 ? -9223372036854775808.0 : -2147483648.0;
  constexpr double hi = sizeof(T) == 8 ? 9223372036854775808.0 : 2147483648.0;
  if (!(v >= lo && v < hi)) {
    // "%g" form: a value of 1e300 is named in 7 characters, not 301 digits.
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.17g", v);
    throw ConversionError(std::string(what) + ": value " + shown + " cannot be converted to an integer");
  }
  return static_cast<T>(v);
}
}  // namespace detail

// Round half to even, then convert; throws ConversionError when the value is
// not finite or does not fit.
inline int32_t RoundToInt32(double v, const char* what = "RoundToInt32") {
  return detail::CheckedFromDouble<int32_t>(RoundHalfEven(v), what);
}
inline int64_t RoundToInt64(double v, const char* what = "RoundToInt64") {
  return detail::CheckedFromDouble<int64_t>(RoundHalfEven(v), what);
}

// Truncate toward zero, then convert; throws like the rounding helpers.
inline int32_t TruncToInt32(double v, const char* what = "TruncToInt32") {
  return detail::CheckedFromDouble<int32_t>(std::trunc(v), what);
}
inline int64_t TruncToInt64(double v, const char* what = "TruncToInt64") {
  return detail::CheckedFromDouble<int64_t>(std::trunc(v), what);
}

}  // namespace velta::platform
