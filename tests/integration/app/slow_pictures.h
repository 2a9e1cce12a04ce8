// Pictures that keep a decoder busy, made at test time (tests that use them
// link the JPEG library):
// - a GIF whose LZW codes make ever longer strings until the table is full
//   and then name the longest string (some 4,000 pixels) again and again, far
//   past the end of its frame, up to the size asked for: 20 kB keep Qt's
//   reader busy a quarter of a second, 30 MB many seconds;
// - an arithmetic-coded JPEG of noise at quality 100, every component
//   sampled fully: 4,500 x 4,500 pixels take 61 MB.
#pragma once

// The JPEG library's header needs FILE declared before it.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace velta::app::testing {

inline QByteArray SlowGif(int width, int height, qsizetype bytes) {
  QByteArray g("GIF89a");
  const auto u16 = [&](int v) {
    g.append(static_cast<char>(v & 0xFF));
    g.append(static_cast<char>((v >> 8) & 0xFF));
  };
  // The screen with a global table of 4 colours, one frame covering it.
  u16(width);
  u16(height);
  g.append(static_cast<char>(0x81));
  g.append('\0');
  g.append('\0');
  const unsigned char palette[12] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255};
  g.append(reinterpret_cast<const char*>(palette), 12);
  g.append(static_cast<char>(0x2C));
  u16(0);
  u16(0);
  u16(width);
  u16(height);
  g.append('\0');
  g.append(static_cast<char>(2));  // codes of 3 bits at first
  QByteArray codes;
  uint32_t acc = 0;
  int bits = 0;
  const auto put = [&](int code, int size) {
    acc |= static_cast<uint32_t>(code) << bits;
    bits += size;
    while (bits >= 8) {
      codes.append(static_cast<char>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  };
  constexpr int kClear = 4, kEnd = 5;
  put(kClear, 3);
  put(0, 3);
  // Each code names the string being made: the last string and its first
  // pixel again, one longer each time.
  int next = 6, size = 3;
  while (next < 4096) {
    put(next, size);
    ++next;
    if (next == (1 << size) && size < 12) ++size;
  }
  while (codes.size() < bytes) put(4095, 12);
  put(kEnd, 12);
  if (bits > 0) codes.append(static_cast<char>(acc & 0xFF));
  for (qsizetype i = 0; i < codes.size(); i += 255) {
    const qsizetype n = std::min<qsizetype>(255, codes.size() - i);
    g.append(static_cast<char>(n));
    g.append(codes.constData() + i, n);
  }
  g.append('\0');
  g.append(static_cast<char>(0x3B));
  return g;
}

inline QByteArray ArithmeticJpeg(int width, int height) {
  std::mt19937 noise(7);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  c.arith_code = TRUE;
  for (int k = 0; k < 3; ++k) {
    c.comp_info[k].h_samp_factor = 1;
    c.comp_info[k].v_samp_factor = 1;
  }
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    for (auto& v : row) v = static_cast<uint8_t>(noise());
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  QByteArray out(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  std::free(buffer);
  return out;
}

}  // namespace velta::app::testing
