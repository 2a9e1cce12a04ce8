#include "probe.h"

namespace probe {
double Value() { return Pick(1); }
}  // namespace probe
