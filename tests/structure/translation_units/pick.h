// Read only by header_value.cpp: Picked() calls Pick(double), 2.
#pragma once

namespace velta::tu_probe::header {

inline int Pick(double x) { return static_cast<int>(2 * x); }
inline int Picked() { return Pick(1); }

}  // namespace velta::tu_probe::header
