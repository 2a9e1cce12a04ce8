// Test module: a library without the entry point Bemessen.
#include "platform/velta_abi.h"

// Its only export, of another name.
VELTA_EXPORT int32_t Berechnen(void);
VELTA_EXPORT int32_t Berechnen(void) { return 0; }
