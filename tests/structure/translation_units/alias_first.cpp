// Real is int in this namespace: a file after this one in the same
// translation unit would take it instead of the enclosing namespace's Real.
#include "tests/structure/translation_units/probes.h"

namespace velta::tu_probe::alias {

using Real = int;

double First() {
  Real whole = 2;
  return whole;
}

}  // namespace velta::tu_probe::alias
