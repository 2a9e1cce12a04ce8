// Whole containers from the update server: unpacking any bytes must end with
// a result, never write more than the header's size, and succeed only when the
// output matches the header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/testing/fuzz_target.h"
#include "update/service/zlib_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::update;
  std::vector<uint8_t> out;
  TZPackedFileInfo info;
  const TZlibResult r = UnpackContainerBytes({data, size}, out, &info);
  if (r == zrOK) {
    if (out.size() != static_cast<size_t>(info.Size)) std::abort();
    if (StreamCRC(out) != static_cast<uint32_t>(info.CRC)) std::abort();
  } else if (!out.empty()) {
    std::abort();
  }
  return 0;
}
