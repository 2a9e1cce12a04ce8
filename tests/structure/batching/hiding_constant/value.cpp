#include "probe.h"

namespace probe::geo {
double Scaled() { return kTol; }
}  // namespace probe::geo
namespace probe {
double Value() { return geo::Scaled(); }
}  // namespace probe
