/*
 * Value() gives 2, since Scale(1) converts 1 to 1.0; a visible Scale(int) would match better.
 */
#include "probe.h"

namespace probe {
namespace {
int Scale(double x) { return static_cast<int>(2 * x); }
}  // namespace
double Value() { return Scale(1); }
}  // namespace probe
