#include "objectstore/lzh.h"

namespace velta::store {

std::vector<uint8_t> LzhCompress(std::span<const uint8_t> data) {
  if (!data.empty()) throw LzhError("LZH: packing is not available yet");
  return {};
}

std::vector<uint8_t> LzhDecompress(std::span<const uint8_t> packed, size_t original_size) {
  (void)packed;
  if (original_size != 0) throw LzhError("LZH: unpacking is not available yet");
  return {};
}

}  // namespace velta::store
