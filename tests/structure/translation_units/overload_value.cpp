// Scale(1) calls the Scale(double) of probes.h: 2.
#include "tests/structure/translation_units/probes.h"

namespace velta::tu_probe::overload {

int Scale(double x) { return static_cast<int>(2 * x); }

double Value() { return Scale(1); }

}  // namespace velta::tu_probe::overload
