// Scale(int) has external linkage and is declared only here: a file after
// this one in the same translation unit would call it for Scale(1) instead
// of the Scale(double) that probes.h declares.
#include "tests/structure/translation_units/probes.h"

namespace velta::tu_probe::overload {

int Scale(int x);
int Scale(int x) { return 10 * x; }

int First() { return Scale(1); }

}  // namespace velta::tu_probe::overload
