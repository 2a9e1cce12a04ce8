// Compiles: a header in a header-only sub-folder of a linked library.
#include "tests/structure/probe_library/detail/probe_part.h"

int velta_probe_header_only_folder() { return velta::structure_probe::ProbePart(); }
