// Test module: hands the parameter list back unchanged.
#include "platform/velta_abi.h"

VELTA_EXPORT int32_t Bemessen(const uint8_t* in, size_t in_size, VeltaByteSink sink, void* sink_ctx, char* /*err*/,
                              size_t /*err_cap*/) {
  sink(sink_ctx, in, in_size);
  return 0;
}
