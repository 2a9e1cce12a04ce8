// A macro set before an include: the header must be read after it, which a
// batch where an earlier file has read the header already would not do.
#define PROBE_WIDE
#include "probe.h"

namespace probe {
double Value() { return Factor(); }
}  // namespace probe
