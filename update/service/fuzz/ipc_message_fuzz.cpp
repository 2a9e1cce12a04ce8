// Datagrams arrive from other processes: decoding any bytes must be safe,
// and a decoded message must encode to exactly the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/testing/fuzz_target.h"
#include "update/service/ipc_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::update;
  const auto m = BytesToIPCMessage({data, size});
  if (!m) return 0;
  const auto again = IPCMessageToBytes(*m);
  if (again.size() != size || (size != 0 && std::memcmp(again.data(), data, size) != 0)) std::abort();
  return 0;
}
