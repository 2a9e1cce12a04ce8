// The one guard of the calculation libraries against values that are not
// numbers: every value read from the parameter list and every value a
// library hands back goes through it. A NaN compares false everywhere and
// would switch a check off or pass as "verified".
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace velta::calc {

template <typename Error>
[[noreturn, gnu::noinline, gnu::cold]] void ThrowNotFinite(std::string_view name) {
  throw Error("calculation error: the value " + std::string(name) + " is not a finite number");
}

// Returns v, or throws Error naming the value when v is NaN or infinite.
template <typename Error>
inline double FiniteValue(double v, std::string_view name) {
  if (!std::isfinite(v)) [[unlikely]]
    ThrowNotFinite<Error>(name);
  return v;
}

}  // namespace velta::calc
