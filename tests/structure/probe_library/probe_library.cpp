// Compiles: the library's own header in its header-only sub-folder is linked.
#include "tests/structure/probe_library/probe_library.h"

#include "tests/structure/probe_library/detail/probe_part.h"

namespace velta::structure_probe {

int ProbeLibrary() { return ProbePart() + 1; }

}  // namespace velta::structure_probe
