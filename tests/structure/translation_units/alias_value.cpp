// The enclosing namespace's Real, double: 0.5.
#include "tests/structure/translation_units/probes.h"

namespace velta::tu_probe::alias {

double Value() {
  const Real half = 0.5;
  return half;
}

}  // namespace velta::tu_probe::alias
