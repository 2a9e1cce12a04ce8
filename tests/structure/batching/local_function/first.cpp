// A file-local helper of the same name as value.cpp's, for another type.
#include "probe.h"

namespace probe {
namespace {
int Scale(int x) { return 10 * x; }
}  // namespace
int First() { return Scale(1); }
}  // namespace probe
