// Test module: a library without the entry point Bemessen.
#include "platform/velta_abi.h"

VELTA_EXPORT int32_t Berechnen(void) { return 0; }
