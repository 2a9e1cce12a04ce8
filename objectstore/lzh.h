// LZH coder: the tighter of the packer's two methods. The payload of a "!HZL"
// container is one LZH bit stream of the whole input: LZSS over a 4096-byte
// ring buffer (pre-filled with spaces) with a binary search tree for the
// longest match, characters and match lengths coded with an adaptive Huffman
// code, match positions with a static prefix code for the upper 6 bits and 6
// plain low bits. The stream is bit for bit the classic LZHUF stream (without
// that program's own 4-byte size header): the container carries the unpacked
// size and hands it to the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace velta::store {

// Raised by the decoder for a damaged stream (a position that reaches before
// the data produced so far, a match that runs past the declared size, a stream
// that ends before the declared size is produced, a declared size that the
// stream cannot possibly hold).
class LzhError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Stream parameters.
inline constexpr int kLzhRingSize = 4096;      // N
inline constexpr int kLzhLookAhead = 60;       // F: the longest match
inline constexpr int kLzhThreshold = 2;        // matches of 3 or more bytes are coded as matches
inline constexpr int kLzhCharCount = 256 - kLzhThreshold + kLzhLookAhead;  // 314 symbols
inline constexpr uint8_t kLzhFillByte = 0x20;  // the ring buffer starts filled with spaces

// Every symbol takes at least one bit, a match symbol (at most 60 bytes) at
// least ten: one packed byte never yields more than 48 unpacked bytes.
inline constexpr size_t kLzhMaxExpansion = 48;

// Packs all of `data` into one bit stream. An empty input gives an empty
// stream.
std::vector<uint8_t> LzhCompress(std::span<const uint8_t> data);

// Unpacks exactly `original_size` bytes from `packed`. Throws LzhError on
// damaged input; never writes past `original_size` and never reserves more
// than the packed data can hold. Unused trailing bytes are ignored.
std::vector<uint8_t> LzhDecompress(std::span<const uint8_t> packed, size_t original_size);

}  // namespace velta::store
