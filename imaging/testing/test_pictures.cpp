/*
 * Builds PNG, GIF and BMP files in memory, field by field, from a QImage or from bare sizes. The
 * PNG builders convert the picture to 8-bit channels, lay out its rows with PngRows, compress them
 * with Deflated and wrap them in PngChunk. The GIF builders write headers and codes themselves.
 * The BMP builders take their start from BmpHeaders and must append the masks, the palette and the
 * pixels in that order.
 */
#include "imaging/testing/test_pictures.h"

#include <zlib.h>

#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "imaging/testing/picture_bytes.h"

namespace velta::imaging::testing {

namespace {

// `size` goes in as the room in `out` and comes back from compress2 as the bytes really written,
// so the buffer is cut to it afterwards.
QByteArray Deflated(const QByteArray& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
                static_cast<uLong>(raw.size()), 1) != Z_OK) {
    throw std::runtime_error("zlib failed");
  }
  out.resize(static_cast<qsizetype>(size));
  return out;
}

QByteArray Ihdr(const QImage& image, int colourType, bool interlaced) {
  QByteArray ihdr;
  Be32(ihdr, static_cast<uint32_t>(image.width()));
  Be32(ihdr, static_cast<uint32_t>(image.height()));
  ihdr += static_cast<char>(8);
  ihdr += static_cast<char>(colourType);
  ihdr += '\0';  // deflate
  ihdr += '\0';  // adaptive filters
  ihdr += static_cast<char>(interlaced ? 1 : 0);
  return PngChunk("IHDR", ihdr);
}

// The picture's rows as a PNG stores them before compression: each row of
// each pass behind its filter byte (0, none).
QByteArray PngRows(const QImage& pixels, int channels, bool interlaced) {
  struct Pass {
    int x0, y0, dx, dy;
  };
  static const Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static const Pass kWhole[] = {{0, 0, 1, 1}};
  QByteArray raw;
  for (const Pass& p : interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWhole)) {
    // A PNG leaves out a pass without pixels; without this check its rows would still get filter
    // bytes. A 3 x 3 picture skips the pass from column 4 here and the one from row 4 in the loop
    // below.
    if (p.x0 >= pixels.width()) continue;
    for (int y = p.y0; y < pixels.height(); y += p.dy) {
      raw += '\0';
      const uchar* line = pixels.constScanLine(y);
      // Copied pixel by pixel, as the passes step over columns and QImage pads its lines to 4
      // bytes.
      for (int x = p.x0; x < pixels.width(); x += p.dx) {
        raw.append(reinterpret_cast<const char*>(line + static_cast<size_t>(x) * static_cast<size_t>(channels)),
                   channels);
      }
    }
  }
  return raw;
}

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

}  // namespace

// Writes the 14-byte file header and the first 40 bytes of the info header; a caller giving more
// `infoBytes` appends the rest. The pixel offset counts all that precedes the pixels: 40 bytes of
// info and 256 colours give 14 + 40 + 1024 = 1078. A negative height keeps its bit pattern through
// the cast and means rows stored top down.
QByteArray BmpHeaders(uint32_t infoBytes, int width, int height, int bits, uint32_t compression, uint32_t pixelBytes,
                      uint32_t colours, uint32_t maskBytes) {
  const uint32_t offset = 14 + infoBytes + maskBytes + colours * 4;
  QByteArray out("BM");
  Le32(out, offset + pixelBytes);
  Le32(out, 0);
  Le32(out, offset);
  Le32(out, infoBytes);
  Le32(out, static_cast<uint32_t>(width));
  Le32(out, static_cast<uint32_t>(height));
  Le16(out, 1);
  Le16(out, static_cast<uint32_t>(bits));
  Le32(out, compression);
  Le32(out, pixelBytes);
  Le32(out, 2835);
  Le32(out, 2835);
  Le32(out, colours);
  Le32(out, 0);
  return out;
}

// The length counts the data alone, while the CRC covers type and data, hence the separate `body`.
QByteArray PngChunk(const char* type, const QByteArray& data) {
  QByteArray out;
  Be32(out, static_cast<uint32_t>(data.size()));
  QByteArray body(type, 4);
  body += data;
  out += body;
  Be32(out, static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))));
  return out;
}

QByteArray HandPng(const QImage& image, bool interlaced, const std::vector<QByteArray>& chunks) {
  const bool alpha = image.hasAlphaChannel();
  // Both formats hold their bytes in R, G, B(, A) order on any machine, alpha not multiplied in,
  // as a PNG wants them.
  const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  QByteArray out = kPngSignature + Ihdr(pixels, alpha ? 6 : 2, interlaced);
  for (const QByteArray& c : chunks) out += c;
  out += PngChunk("IDAT", Deflated(PngRows(pixels, alpha ? 4 : 3, interlaced)));
  out += PngChunk("IEND", {});
  return out;
}

QByteArray PngCompressedText(qsizetype inflated) {
  // The keyword, its ending zero and compression method 0; the length is given because the string
  // holds zeros.
  return PngChunk("zTXt", QByteArray("Comment\0\0", 9) + Deflated(QByteArray(inflated, 'a')));
}

QByteArray AnimatedPng(const QImage& image, int frames) {
  const QImage pixels = image.convertToFormat(QImage::Format_RGB888);
  const QByteArray data = Deflated(PngRows(pixels, 3, false));
  uint32_t sequence = 0;
  // Frame controls and frame data share one running sequence number, so calls must follow the
  // order in the file. With 2 frames: 0 before IDAT, then 1 (fcTL), 2 (fdAT), 3 and 4.
  auto control = [&] {
    QByteArray fctl;
    Be32(fctl, sequence++);
    Be32(fctl, static_cast<uint32_t>(pixels.width()));
    Be32(fctl, static_cast<uint32_t>(pixels.height()));
    Be32(fctl, 0);
    Be32(fctl, 0);
    fctl += QByteArray("\0\x01\0\x0a\0\0", 6);  // a delay of 1/10 s, no disposal, source blending
    return PngChunk("fcTL", fctl);
  };
  QByteArray actl;
  // One more than `frames`, because the control before IDAT makes the default picture a frame too.
  Be32(actl, static_cast<uint32_t>(frames) + 1);
  Be32(actl, 0);
  QByteArray out = kPngSignature + Ihdr(pixels, 2, false) + PngChunk("acTL", actl) + control();
  out += PngChunk("IDAT", data);
  for (int k = 0; k < frames; ++k) {
    out += control();
    QByteArray fdat;
    Be32(fdat, sequence++);
    out += PngChunk("fdAT", fdat + data);
  }
  out += PngChunk("IEND", {});
  return out;
}

QByteArray Gif(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  QByteArray out("GIF89a");
  Le16(out, static_cast<uint32_t>(image.width()));
  Le16(out, static_cast<uint32_t>(image.height()));
  out += static_cast<char>(0xF7);  // a global colour table of 256
  out += '\0';
  out += '\0';
  for (int k = 0; k < 256; ++k) {
    const QRgb c = k < image.colorCount() ? image.color(k) : 0;
    out += static_cast<char>(qRed(c));
    out += static_cast<char>(qGreen(c));
    out += static_cast<char>(qBlue(c));
  }
  out += ',';
  Le16(out, 0);
  Le16(out, 0);
  Le16(out, static_cast<uint32_t>(image.width()));
  Le16(out, static_cast<uint32_t>(image.height()));
  out += '\0';
  out += static_cast<char>(8);  // the codes' first size
  QByteArray data;
  uint32_t bits = 0;
  int count = 0;
  // Packs codes from the lowest bit up, with at most 7 bits waiting between calls. The first clear
  // code, 256, writes a byte 0 and leaves a 1 as the lowest bit of the next byte.
  auto code = [&](int c) {
    bits |= static_cast<uint32_t>(c) << count;
    count += 9;
    while (count >= 8) {
      data += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  int run = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // After a clear a decoder adds a string for each code but the first, from 258 on. 254 pixels
      // add 253, up to 510, so the codes never grow to 10 bits. `run` starts at 0, so a clear
      // comes first.
      if (run % 254 == 0) code(256);
      code(image.constScanLine(y)[x]);
      ++run;
    }
  }
  code(257);
  if (count > 0) data += static_cast<char>(bits & 0xFF);
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    out += static_cast<char>(block.size());
    out += block;
  }
  out += '\0';
  out += ';';
  return out;
}

QByteArray GifOfEmptyFrames(int width, int height, int frames) {
  QByteArray out("GIF89a");
  Le16(out, static_cast<uint32_t>(width));
  Le16(out, static_cast<uint32_t>(height));
  out += static_cast<char>(0xF1);  // a global colour table of 4
  out += '\0';
  out += '\0';
  out += QByteArray("\0\0\0\xff\xff\xff\xff\0\0\0\0\xff", 12);
  for (int k = 0; k < frames; ++k) {
    out += ',';
    Le16(out, 0);
    Le16(out, 0);
    if (k == 0) {
      // The first frame, the one decoded: one pixel of colour 1, on the
      // screen filled with the background colour. Codes of 3 bits: clear
      // (4), 1, end (5).
      Le16(out, 1);
      Le16(out, 1);
      out += '\0';
      out += QByteArray("\x02\x02\x4c\x01\0", 5);
      continue;
    }
    // Each later frame takes 14 bytes, 10 of descriptor and 4 of data, whatever size it declares.
    Le16(out, static_cast<uint32_t>(width));
    Le16(out, static_cast<uint32_t>(height));
    out += '\0';
    // Codes of 3 bits: clear (4), end (5).
    out += QByteArray("\x02\x01\x2c\0", 4);
  }
  out += ';';
  return out;
}

QByteArray Rle8Bmp(int width, int height, bool deltas) {
  QByteArray data;
  for (int y = 0; y < height; ++y) {
    int x = 0;
    int colour = y;
    while (x < width) {
      if (deltas && x > 0) {
        // A jump goes no further than the last column, where the `break` ends the row. For 600
        // pixels: a run of 32, then jumps of 255, 255 and 57 to column 599.
        const int jump = std::min(255, width - 1 - x);
        if (jump <= 0) break;
        data += QByteArray("\0\x02", 2);
        data += static_cast<char>(jump);
        data += '\0';
        x += jump;
        continue;
      }
      // Never 0, since a count of 0 starts an escape. 70 pixels become runs of 32, 32 and 6.
      const int run = std::min(32, width - x);
      data += static_cast<char>(run);
      data += static_cast<char>(colour++ & 0xFF);
      x += run;
    }
    data += QByteArray("\0\0", 2);  // end of the row
  }
  data += QByteArray("\0\x01", 2);  // end of the picture
  QByteArray out = BmpHeaders(40, width, height, 8, 1 /* RLE8 */, static_cast<uint32_t>(data.size()), 256);
  for (int k = 0; k < 256; ++k) {
    out += static_cast<char>(k);
    out += static_cast<char>(255 - k);
    out += static_cast<char>((k * 7) & 0xFF);
    out += '\0';
  }
  return out + data;
}

QByteArray AlphaBmp(const QImage& image) {
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  const uint32_t rowBytes = static_cast<uint32_t>(pixels.width()) * 4;
  const uint32_t size = rowBytes * static_cast<uint32_t>(pixels.height());
  // The 108 bytes already include the masks, so none are counted on top. BmpHeaders writes 40 of
  // them; the five fields and 48 zeros below are the other 68.
  QByteArray out = BmpHeaders(108, pixels.width(), pixels.height(), 32, 3 /* bit fields */, size, 0);
  Le32(out, 0x00ff0000);  // red, green, blue and alpha masks
  Le32(out, 0x0000ff00);
  Le32(out, 0x000000ff);
  Le32(out, 0xff000000);
  Le32(out, 0x73524742);             // sRGB
  out += QByteArray(36 + 12, '\0');  // end points and gamma, unused
  // The height is positive, so the bottom row comes first.
  for (int y = pixels.height() - 1; y >= 0; --y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      out += static_cast<char>(qBlue(line[x]));
      out += static_cast<char>(qGreen(line[x]));
      out += static_cast<char>(qRed(line[x]));
      out += static_cast<char>(qAlpha(line[x]));
    }
  }
  return out;
}

QByteArray TopDownBmp(const QImage& image, int bits) {
  if (bits != 8 && bits != 24 && bits != 32) throw std::invalid_argument("8, 24 or 32 bits");
  const QImage pixels = image.convertToFormat(bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  const int rowBytes = (pixels.width() * bits / 8 + 3) / 4 * 4;
  const uint32_t palette = bits == 8 ? 256 * 4 : 0;
  const uint32_t size = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(pixels.height());
  QByteArray out = BmpHeaders(40, pixels.width(), -pixels.height(), bits, 0 /* not compressed */, size, palette / 4);
  for (uint32_t k = 0; k < palette / 4; ++k) {
    const char grey = static_cast<char>(k);
    out += grey;
    out += grey;
    out += grey;
    out += '\0';
  }
  // One buffer serves all rows; only pixel bytes are overwritten, so the padding stays zero.
  QByteArray row(rowBytes, '\0');
  for (int y = 0; y < pixels.height(); ++y) {
    const uchar* line = pixels.constScanLine(y);
    if (bits == 8) {
      std::copy(line, line + pixels.width(), row.begin());
    } else {
      for (int x = 0; x < pixels.width(); ++x) {
        const QRgb c = reinterpret_cast<const QRgb*>(line)[x];
        const int at = x * bits / 8;
        row[at] = static_cast<char>(qBlue(c));
        row[at + 1] = static_cast<char>(qGreen(c));
        row[at + 2] = static_cast<char>(qRed(c));
        if (bits == 32) row[at + 3] = '\0';
      }
    }
    out += row;
  }
  return out;
}

QImage Noise(int width, int height, unsigned seed) {
  QImage noise(width, height, QImage::Format_RGB32);
  uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // The low 8 bits are left out of the colour because they repeat after at most 256 steps, the
      // lowest merely alternating.
      state = state * 1664525u + 1013904223u;
      line[x] = 0xFF000000u | (state >> 8);
    }
  }
  return noise;
}

}  // namespace velta::imaging::testing
