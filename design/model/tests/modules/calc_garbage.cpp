// Test module: returns bytes that are no parameter list.
#include "platform/velta_abi.h"

VELTA_EXPORT int32_t Bemessen(const uint8_t* /*in*/, size_t /*in_size*/, VeltaByteSink sink, void* sink_ctx,
                              char* /*err*/, size_t /*err_cap*/) {
  static const uint8_t kGarbage[] = "this is not a parameter list at all, just some bytes";
  sink(sink_ctx, kGarbage, sizeof(kGarbage));
  return 0;
}
