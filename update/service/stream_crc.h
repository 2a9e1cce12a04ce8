// The checksum of the update system: a table-driven reflected 32-bit CRC with
// the polynomial 0x7DB88320, the start value 0x7FFFFFFF and no final
// inversion. The checksum of no bytes is 0x7FFFFFFF, that of "abc"
// 0x6DAE637D; the top bit is never set.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <span>

namespace velta::update {

inline constexpr uint32_t kCRCPoly = 0x7DB88320u;
inline constexpr uint32_t kCRCStart = 0x7FFFFFFFu;

// Continues a checksum over bytes (default polynomial).
uint32_t UpdateStreamCRC(uint32_t crc, std::span<const uint8_t> data);
inline uint32_t StreamCRC(std::span<const uint8_t> data) { return UpdateStreamCRC(kCRCStart, data); }

class TCalcStreamCRC {
 public:
  TCalcStreamCRC();

  uint32_t CRC() const { return fCRC; }
  uint32_t CRCPoly() const { return fCRCPoly; }
  // A new polynomial rebuilds the table.
  void SetCRCPoly(uint32_t poly);
  std::istream* BinStream() const { return fBinStream; }
  // Another stream resets the register.
  void SetBinStream(std::istream* stream);
  void Reset() { fCRC = kCRCStart; }

  // Feeds bytes to the register.
  void Update(std::span<const uint8_t> data);
  // Feeds what the descriptor reads up to its end; false when a read fails.
  bool UpdateFromDescriptor(int fd);
  // From the stream's position (or from its start) to its end; the position
  // is restored. The register is not reset first. False without a stream or
  // when reading fails.
  bool Calculate();
  bool CalculateFromBeginning();

  std::function<void(int percent)> OnProgress;

 private:
  void BuildTable();
  bool Run(bool from_beginning);

  std::array<std::array<uint32_t, 256>, 8> fCRCTable{};
  uint32_t fCRCPoly = kCRCPoly;
  uint32_t fCRC = kCRCStart;
  std::istream* fBinStream = nullptr;
};

}  // namespace velta::update
