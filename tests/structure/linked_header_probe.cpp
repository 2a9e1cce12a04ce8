// Compiles: the platform layer is linked.
#include "platform/files.h"
