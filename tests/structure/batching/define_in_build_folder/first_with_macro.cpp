// The same file after an edit: it defines a macro.
#include "probe.h"

#define kCount 7
namespace probe {
int First() { return kCount; }
}  // namespace probe
