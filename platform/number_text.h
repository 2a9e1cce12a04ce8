// The general number format of stored and shown numbers: at most 15
// significant digits without trailing zeros; plain notation when the value has
// at most 15 integer digits and a magnitude of at least 0.00001 (or is zero),
// otherwise a mantissa, "E" and the exponent without leading zeros, its sign
// only when negative ("1E-6", "1.5E20"); "NAN", "INF", "-INF" for the special
// values. The decimal separator is "."; callers that show numbers replace it.
// Nothing here depends on the C locale.
#pragma once

#include <string>

namespace velta::platform {

std::string FormatGeneralNumber(double value);
std::string FormatGeneralNumber(long double value);

}  // namespace velta::platform
