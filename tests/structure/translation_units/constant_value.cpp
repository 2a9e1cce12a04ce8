// The enclosing namespace's kTolerance: 1e-9.
#include "tests/structure/translation_units/probes.h"

namespace velta::tu_probe::constant {

double Value() { return kTolerance; }

}  // namespace velta::tu_probe::constant
