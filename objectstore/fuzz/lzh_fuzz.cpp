// LZH streams come from "!HZL" containers inside project and catalogue files.
// First byte even: the rest is packed and must unpack to itself. First byte
// odd: the next three bytes are the declared unpacked size (little-endian) and
// the rest is a packed stream; unpacking either fails with LzhError or yields
// exactly the declared size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "objectstore/lzh.h"
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::store;
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    const std::span<const uint8_t> plain(data + 1, size - 1);
    const std::vector<uint8_t> packed = LzhCompress(plain);
    const std::vector<uint8_t> back = LzhDecompress(packed, plain.size());
    if (!std::equal(back.begin(), back.end(), plain.begin(), plain.end())) std::abort();
    return 0;
  }
  if (size < 4) return 0;
  const size_t declared = data[1] | (size_t{data[2]} << 8) | (size_t{data[3]} << 16);
  try {
    const std::vector<uint8_t> out = LzhDecompress(std::span<const uint8_t>(data + 4, size - 4), declared);
    if (out.size() != declared) std::abort();
  } catch (const LzhError&) {
  }
  return 0;
}
