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
// The same form with the digits the value needs to read back as itself (up to
// 17): a value just beyond a bound ("100000.00000000001") never reads as the
// bound.
std::string FormatGeneralNumberExact(double value);
std::string FormatGeneralNumber(long double value);

}  // namespace velta::platform
