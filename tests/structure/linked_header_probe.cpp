// Compiles: the platform layer is linked.
#include "platform/files.h"

int velta_probe_linked_header() { return 0; }
