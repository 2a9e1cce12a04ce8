// Pick(int) is file-local, but pick.h, read after it in the same translation
// unit, would call it for Pick(1) instead of its own Pick(double).
#include "tests/structure/translation_units/probes.h"

namespace velta::tu_probe::header {
namespace {

int Pick(int x) { return x; }

}  // namespace

int First() { return Pick(1); }

}  // namespace velta::tu_probe::header
