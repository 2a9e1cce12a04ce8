// Packed containers from files: unpacking any bytes either yields exactly the
// declared size or raises; packing any bytes unpacks to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "objectstore/packer.h"
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::store;
  const std::span<const uint8_t> in(data, size);
  Tlzrw1 packer;
  try {
    const std::vector<uint8_t> out = packer.Decompress(in);
    uint32_t declared = 0;
    std::memcpy(&declared, data + 4, 4);
    if (out.size() != declared) std::abort();
  } catch (const ELzrw1Exception&) {
  }
  // One raw block into a chunk-sized buffer.
  static uint8_t chunk[32768];
  try {
    if (TLZR::Decompression(in.first(std::min<size_t>(size, 32769)), chunk, sizeof chunk) > sizeof chunk) std::abort();
  } catch (const ELzrw1Exception&) {
  }
  packer.CompressMode = TCompressMode::Fast;
  if (packer.Decompress(packer.Compress(in)) != std::vector<uint8_t>(in.begin(), in.end())) std::abort();
  return 0;
}
