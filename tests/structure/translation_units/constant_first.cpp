// A constant of this namespace, written with parentheses: a file after this
// one in the same translation unit would read it instead of the enclosing
// namespace's kTolerance.
#include "tests/structure/translation_units/probes.h"

namespace velta::tu_probe::constant {

const double kTolerance(0.5);

double First() { return kTolerance; }

}  // namespace velta::tu_probe::constant
