// Test module: reports success without handing anything back.
#include "platform/velta_abi.h"

VELTA_EXPORT int32_t Bemessen(const uint8_t* /*in*/, size_t /*in_size*/, VeltaByteSink /*sink*/, void* /*sink_ctx*/,
                              char* /*err*/, size_t /*err_cap*/) {
  return 0;
}
