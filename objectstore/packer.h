// The store's stream packer: a container with a four-byte identifier, the
// unpacked size and the packed data, by the fast block method LZRW1/KH
// ("WRZL") or the LZH coder ("!HZL").
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "objectstore/settings.h"

namespace velta::store {

inline constexpr uint32_t PackerId_LZRW1KH = 0x4C5A5257;  // "WRZL"
inline constexpr uint32_t PackerId_LZH = 0x4C5A4821;      // "!HZL"
inline constexpr size_t kLzrwChunk = 32768;

class ELzrw1Exception : public std::runtime_error {
 public:
  explicit ELzrw1Exception(const std::u16string& msg);
  const std::u16string& Message() const { return msg_; }

 private:
  std::u16string msg_;
};

// LZRW1-KH on one chunk of at most 32768 bytes.
class TLZR {
 public:
  // Packs source into dest (room for source.size() + 32 bytes); answers the block length.
  uint16_t Compression(std::span<const uint8_t> source, uint8_t* dest);
  // Expands one block into dest (room for dest_capacity bytes); answers the
  // bytes produced. A damaged block raises ELzrw1Exception; nothing is ever
  // written past dest_capacity or read before the start of the output.
  static size_t Decompression(std::span<const uint8_t> block, uint8_t* dest, size_t dest_capacity);

 private:
  std::array<uint16_t, 4096> hash_{};
};

class Tlzrw1 {
 public:
  TCompressMode CompressMode = TCompressMode::Good;
  int Threshold = 40;
  // Decompress refuses a container that declares more unpacked bytes than
  // this, before anything is allocated (file readers set their cap).
  size_t MaxUnpackedSize = 0xFFFFFFFFu;

  // Packs input into a container with the method of CompressMode (Auto asks Advise).
  std::vector<uint8_t> Compress(std::span<const uint8_t> input);
  // Unpacks a container by its identifier, whatever the mode. A bad
  // identifier, a damaged payload, a size mismatch, a declared size above
  // MaxUnpackedSize or above what the packed bytes can produce raises
  // ELzrw1Exception.
  std::vector<uint8_t> Decompress(std::span<const uint8_t> container);
  // Fast for large inputs whose samples shrink below Threshold percent, else
  // Good (and the mode becomes Good for inputs below three chunks).
  TCompressMode Advise(std::span<const uint8_t> input);

 private:
  TLZR lzr_;
};

// True when the data starts with one of the two identifiers.
bool IsPackedContainer(std::span<const uint8_t> data);

}  // namespace velta::store
