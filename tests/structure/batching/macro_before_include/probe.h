#pragma once
// What the header declares depends on a macro set before it is included.
namespace probe {
#ifdef PROBE_WIDE
inline double Factor() { return 5; }
#else
inline double Factor() { return 1; }
#endif
double Value();
}  // namespace probe
