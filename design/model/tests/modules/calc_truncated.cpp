// Test module: returns the first half of the parameter list (a valid header,
// a broken body).
#include "platform/velta_abi.h"

VELTA_EXPORT int32_t Bemessen(const uint8_t* in, size_t in_size, VeltaByteSink sink, void* sink_ctx, char* /*err*/,
                              size_t /*err_cap*/) {
  sink(sink_ctx, in, in_size / 2);
  return 0;
}
