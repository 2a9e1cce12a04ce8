// A static function of the same name as value.cpp's, for another type.
#include "probe.h"

namespace probe {
static int Width(int) { return 64; }
int First() { return Width(0); }
}  // namespace probe
