// Compiles: a header in a header-only sub-folder of a linked library.
#include "tests/structure/probe_library/detail/probe_part.h"

namespace {

[[maybe_unused]] int UsesThePart() { return velta::structure_probe::ProbePart(); }

}  // namespace
