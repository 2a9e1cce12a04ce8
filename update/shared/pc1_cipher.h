// The PC1 stream cipher (128-bit key) with which the proxy texts of
// "ProxySettings.json" are enciphered. Each byte is enciphered with a key
// stream that depends on the key and on every plain byte before it; a new
// cipher object starts from the key again.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velta::update {

class TPC1Cipher {
 public:
  // The key's first 16 bytes; a shorter key is padded with zero bytes.
  explicit TPC1Cipher(std::string_view key);
  ~TPC1Cipher();
  TPC1Cipher(const TPC1Cipher&) = delete;
  TPC1Cipher& operator=(const TPC1Cipher&) = delete;

  uint8_t Encipher(uint8_t plain);
  uint8_t Decipher(uint8_t cipher);

 private:
  uint16_t KeyStream();
  void Code();

  std::array<uint8_t, 16> cle_{};
  std::array<uint16_t, 8> x1a0_{};
  uint16_t x1a2_ = 0, si_ = 0, res_ = 0, inter_ = 0, i_ = 0;
};

}  // namespace velta::update
