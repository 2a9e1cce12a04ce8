#include "probe.h"

namespace probe {
double Value() { return kCount; }
}  // namespace probe
