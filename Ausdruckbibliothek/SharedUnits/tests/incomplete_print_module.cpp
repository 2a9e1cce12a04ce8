// A report library that lacks GetModuleList: the client must refuse it.
#include "Ausdruckbibliothek/library/veltaprint_abi.h"
#include "platform/velta_abi.h"

VELTA_EXPORT int32_t SetOptions(VeltaStream**) { return 0; }
VELTA_EXPORT int32_t AssignStaticValues(VeltaStream**) { return 0; }
VELTA_EXPORT int32_t CreatePipelines(VeltaStream**) { return 0; }
VELTA_EXPORT int32_t GetReport(VeltaStream**) { return 0; }
VELTA_EXPORT int32_t GetPictureDimensions(const char16_t*, const char16_t*, int32_t*, int32_t*) { return 0; }
VELTA_EXPORT int32_t CreateConstFile(const char16_t*, const char16_t*) { return 0; }
