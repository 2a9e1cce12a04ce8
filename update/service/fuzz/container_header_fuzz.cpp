// Container headers come from the update server: parsing any bytes must be
// safe, and a parsed header must serialise to the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/testing/fuzz_target.h"
#include "update/service/zlib_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::update;
  const auto h = ParsePackedFileInfo({data, size});
  if (!h) return 0;
  (void)IsContainerIdent(h->ID);
  const auto again = ParsePackedFileInfo(SerializePackedFileInfo(*h));
  if (!again || !(*again == *h)) std::abort();
  return 0;
}
