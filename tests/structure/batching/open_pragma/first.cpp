// A #pragma pack that the file leaves open.
#include "probe.h"

#pragma pack(push, 1)
namespace probe {
struct Packed {
  char c;
  double d;
};
int First() { return sizeof(Packed); }
}  // namespace probe
