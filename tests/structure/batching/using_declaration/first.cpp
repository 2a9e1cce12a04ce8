// A using-declaration at namespace scope.
#include "probe.h"

namespace probe {
using alt::Pick;
int First() { return Pick(0); }
}  // namespace probe
