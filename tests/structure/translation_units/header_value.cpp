// What pick.h computes: 2.
#include "tests/structure/translation_units/pick.h"
#include "tests/structure/translation_units/probes.h"

namespace velta::tu_probe::header {

double Value() { return Picked(); }

}  // namespace velta::tu_probe::header
