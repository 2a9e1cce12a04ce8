/*
 * Value() depends on the packing in force here: 16 where double is 8-byte aligned, 9 under
 * pack(1).
 */
#include "probe.h"

namespace probe {
struct Plain {
  char c;
  double d;
};
double Value() { return sizeof(Plain); }
}  // namespace probe
