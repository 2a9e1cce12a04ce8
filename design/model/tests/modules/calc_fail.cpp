// Test module: reports a failure with a message.
#include <cstring>

#include "platform/velta_abi.h"

VELTA_EXPORT int32_t Bemessen(const uint8_t* /*in*/, size_t /*in_size*/, VeltaByteSink /*sink*/, void* /*sink_ctx*/,
                              char* err, size_t err_cap) {
  static const char kMessage[] = "Lastkombination 2: Plattenmodell konvergiert nicht (Dübel 3)";
  if (err_cap > 0) {
    const size_t len = sizeof(kMessage) - 1;
    const size_t n = len < err_cap ? len : err_cap - 1;
    std::memcpy(err, kMessage, n);
    err[n] = '\0';
  }
  return 2;
}
