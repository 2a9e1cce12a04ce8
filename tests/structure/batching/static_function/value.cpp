/*
 * Value() gives 32 by converting 1 to long; a visible Width(int) would match exactly and give 64.
 */
#include "probe.h"

namespace probe {
static int Width(long) { return 32; }
double Value() { return Width(1); }
}  // namespace probe
