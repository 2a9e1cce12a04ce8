// A constant of an inner namespace that hides the outer one.
#include "probe.h"

namespace probe::geo {
namespace {
constexpr double kTol = 0.5;
}  // namespace
double First() { return kTol; }
}  // namespace probe::geo
