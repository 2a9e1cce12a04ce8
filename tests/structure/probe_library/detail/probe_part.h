// A header in a sub-folder of the probe library that holds headers only.
#pragma once

namespace velta::structure_probe {

inline int ProbePart() { return 2; }

}  // namespace velta::structure_probe
