#include "probe.h"

namespace probe {
int First() { return 1; }
}  // namespace probe
