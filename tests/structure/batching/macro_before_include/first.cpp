#include "probe.h"

namespace probe {
int First() { return static_cast<int>(Factor()); }
}  // namespace probe
