// zlib streams (RFC 1950: header, deflate data, Adler-32 check) in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace velta::design {

class ZlibError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Packs the bytes at the default compression level.
std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> data);

// Unpacks one complete zlib stream. Throws ZlibError when the bytes are not a
// zlib stream, are damaged, end early, carry bytes after the stream's end, or
// unpack to more than max_output bytes (checked while unpacking, so a small
// input cannot make it allocate more).
std::vector<uint8_t> ZlibInflate(std::span<const uint8_t> data, size_t max_output);

}  // namespace velta::design
