#include "update/shared/pc1_cipher.h"

namespace velta::update {

TPC1Cipher::TPC1Cipher(std::string_view key) {
  for (size_t i = 0; i < cle_.size() && i < key.size(); ++i) cle_[i] = static_cast<uint8_t>(key[i]);
}

TPC1Cipher::~TPC1Cipher() {
  volatile uint8_t* k = cle_.data();
  for (size_t i = 0; i < cle_.size(); ++i) k[i] = 0;
  volatile uint16_t* x = x1a0_.data();
  for (size_t i = 0; i < x1a0_.size(); ++i) x[i] = 0;
}

void TPC1Cipher::Code() {
  uint16_t dx = static_cast<uint16_t>(x1a2_ + i_);
  uint16_t ax = x1a0_[i_];
  uint16_t cx = 0x015a;
  const uint16_t bx = 0x4e35;
  uint16_t tmp = ax;
  ax = si_;
  si_ = tmp;
  tmp = ax;
  ax = dx;
  dx = tmp;
  if (ax != 0) ax = static_cast<uint16_t>(ax * bx);
  tmp = ax;
  ax = cx;
  cx = tmp;
  if (ax != 0) {
    ax = static_cast<uint16_t>(ax * si_);
    cx = static_cast<uint16_t>(ax + cx);
  }
  tmp = ax;
  ax = si_;
  si_ = tmp;
  ax = static_cast<uint16_t>(ax * bx);
  dx = static_cast<uint16_t>(cx + dx);
  ax = static_cast<uint16_t>(ax + 1);
  x1a2_ = dx;
  x1a0_[i_] = ax;
  res_ = static_cast<uint16_t>(ax ^ dx);
  i_ = static_cast<uint16_t>(i_ + 1);
}

uint16_t TPC1Cipher::KeyStream() {
  i_ = 0;
  x1a0_[0] = static_cast<uint16_t>(cle_[0] * 256 + cle_[1]);
  Code();
  inter_ = res_;
  for (size_t k = 1; k < 8; ++k) {
    x1a0_[k] = static_cast<uint16_t>(x1a0_[k - 1] ^ (cle_[2 * k] * 256 + cle_[2 * k + 1]));
    Code();
    inter_ = static_cast<uint16_t>(inter_ ^ res_);
  }
  i_ = 0;
  return inter_;
}

uint8_t TPC1Cipher::Encipher(uint8_t plain) {
  const uint16_t k = KeyStream();
  const uint8_t mask = static_cast<uint8_t>((k >> 8) ^ (k & 0xFF));
  for (uint8_t& c : cle_) c ^= plain;
  return static_cast<uint8_t>(plain ^ mask);
}

uint8_t TPC1Cipher::Decipher(uint8_t cipher) {
  const uint16_t k = KeyStream();
  const uint8_t mask = static_cast<uint8_t>((k >> 8) ^ (k & 0xFF));
  const uint8_t plain = static_cast<uint8_t>(cipher ^ mask);
  for (uint8_t& c : cle_) c ^= plain;
  return plain;
}

}  // namespace velta::update
