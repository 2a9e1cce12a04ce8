// The byte writers the test pictures share: numbers in little- and
// big-endian order and a BMP's headers.
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstdint>

namespace velta::imaging::testing {

inline void Le16(QByteArray& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Le32(QByteArray& out, uint32_t v) {
  Le16(out, v & 0xFFFF);
  Le16(out, v >> 16);
}
inline void Be32(QByteArray& out, uint32_t v) {
  const uint32_t be = qToBigEndian(v);
  out.append(reinterpret_cast<const char*>(&be), 4);
}

// A BMP's file header and its info header of `infoBytes` (40, or 108 for
// one with colour masks, which the caller writes on), its pixels starting
// after `maskBytes` of masks and the palette of `colours` entries of 4
// bytes that the caller writes after it; a negative height is a picture
// stored top down.
QByteArray BmpHeaders(uint32_t infoBytes, int width, int height, int bits, uint32_t compression, uint32_t pixelBytes,
                      uint32_t colours, uint32_t maskBytes = 0);

}  // namespace velta::imaging::testing
