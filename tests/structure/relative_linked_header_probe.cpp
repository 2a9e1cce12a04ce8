// Compiles: the platform layer is linked, whichever path reaches its header.
#include "../../platform/files.h"
