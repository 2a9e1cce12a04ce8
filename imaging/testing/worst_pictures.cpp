/*
 * Builds GIF, JPEG, PNG and BMP files whose coded data gives a decoder much to do: long LZW
 * strings, repeated clear codes, many progressive scans, random filtered rows, one-pixel runs. The
 * GIF functions fill a GifPlan and pass it to MakeGif, which orders the rows and runs them through
 * an LzwCoder. MakeJpeg hands coefficients straight to the JPEG library. The BMP functions share
 * BmpHeadersAndPalette and append their pixels to it. Random data comes from a generator with
 * fixed seeds, so it is the same on each run.
 */
#include "imaging/testing/worst_pictures.h"

#include <cstdio>

#include <jpeglib.h>
#include <zlib.h>

#include <QtEndian>
#include <algorithm>
#include <stdexcept>

#include "imaging/testing/picture_bytes.h"

namespace velta::imaging::testing {

namespace {

// The same numbers on every machine.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  // Takes the top byte, as the low bits of such a generator repeat after few steps.
  uint8_t Byte() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<uint8_t>(state_ >> 24);
  }

 private:
  uint32_t state_;
};

// A GIF's LZW coder as encoders write it: codes one bit wider than the
// first size, growing as the table grows (to 12 bits), a clear code first
// and, when asked, whenever the table is full.
class LzwCoder {
 public:
  // `table_` maps a string's code and the next pixel (code * 256 + pixel) to the longer string's
  // code, or -1. With a first size of 2, pixels are 0 to 3, clear is 4, end is 5, new strings
  // start at 6 and codes at 3 bits.
  explicit LzwCoder(int first) : first_(first), clear_(1u << first), eoi_(clear_ + 1) {
    table_.assign(size_t{4096} * 256, -1);
    length_.assign(4096, 1);
    Reset();
  }
  void Clear() {
    // Written before the reset, because a decoder still reads the clear code at the old width.
    Put(clear_);
    Reset();
  }
  // The pixels, coded in ever longer strings.
  void Code(const std::vector<uint8_t>& pixels, bool clearWhenFull) {
    int32_t prefix = -1;
    for (const uint8_t p : pixels) {
      // Such a value would be read as the clear code, the end code or a string.
      if (p >= clear_) throw std::invalid_argument("a pixel past the codes' first size");
      if (prefix < 0) {
        prefix = p;
        continue;
      }
      // Extends the current string while the table knows it; otherwise writes its code and adds
      // the longer string. With a first size of 2, six pixels of 1 come out as codes 1, 6 and 7,
      // standing for 1, 2 and 3 pixels.
      const int32_t known = table_[static_cast<size_t>(prefix) * 256 + p];
      if (known >= 0) {
        prefix = known;
        continue;
      }
      Put(static_cast<uint32_t>(prefix));
      // Full once 4094 has been given out. Without a clear, coding goes on with the strings known
      // so far. After a clear, `p` still stands for itself and can start the next string.
      if (running_ >= 4095) {
        if (clearWhenFull) Clear();
      } else {
        table_[static_cast<size_t>(prefix) * 256 + p] = static_cast<int32_t>(running_);
        used_.push_back(static_cast<size_t>(prefix) * 256 + p);
        length_[running_] = length_[static_cast<size_t>(prefix)] + 1;
        if (length_[running_] > length_[longest_]) longest_ = running_;
        ++running_;
      }
      prefix = p;
    }
    if (prefix >= 0) Put(static_cast<uint32_t>(prefix));
  }
  // Adds no strings, so it must follow Code without a Clear between, which would set `longest_`
  // back to pixel 0.
  void PutLongest(int times) {
    for (int k = 0; k < times; ++k) Put(longest_);
  }
  // The end code, and the codes in sub-blocks behind their first size.
  QByteArray Finish() {
    Put(eoi_);
    if (bits_ > 0) data_ += static_cast<char>(held_ & 0xFF);
    QByteArray out(1, static_cast<char>(first_));
    for (qsizetype at = 0; at < data_.size(); at += 255) {
      const QByteArray block = data_.mid(at, 255);
      out += static_cast<char>(block.size());
      out += block;
    }
    out += '\0';
    return out;
  }

 private:
  // Leaves the waiting bits and the data alone, since the stream runs on across a clear. Only the
  // keys in use are put back to -1: sweeping all 1,048,576 entries would make thousands of clears
  // slow.
  void Reset() {
    running_ = eoi_ + 1;
    width_ = first_ + 1;
    limit_ = 1u << width_;
    for (const size_t key : used_) table_[key] = -1;
    used_.clear();
    longest_ = 0;
  }
  void Put(uint32_t code) {
    held_ |= uint64_t{code} << bits_;
    bits_ += width_;
    while (bits_ >= 8) {
      data_ += static_cast<char>(held_ & 0xFF);
      held_ >>= 8;
      bits_ -= 8;
    }
    // Checked after writing, because a decoder learns each string one code later than the coder.
    // With a first size of 2, string 7 is added after the second code, the third is still 3 bits
    // wide and the fourth is the first of 4.
    if (running_ >= limit_ && code <= 4095 && width_ < 12) limit_ = 1u << ++width_;
  }

  int first_;
  uint32_t clear_, eoi_;
  uint32_t running_ = 0, limit_ = 0, longest_ = 0;
  int width_ = 0;
  uint64_t held_ = 0;
  int bits_ = 0;
  QByteArray data_;
  std::vector<int32_t> table_;
  std::vector<uint32_t> length_;
  std::vector<size_t> used_;
};

std::vector<QRgb> Palette(int colours) {
  std::vector<QRgb> p;
  for (int k = 0; k < colours; ++k) p.push_back(qRgb(k * 37 & 255, 255 - k, k * 11 & 255));
  return p;
}

}  // namespace

QByteArray MakeGif(const GifPlan& s) {
  QByteArray out("GIF89a");
  Le16(out, static_cast<uint32_t>(s.screenWidth));
  Le16(out, static_cast<uint32_t>(s.screenHeight));
  // The table holds 2 << bits colours, the first power of two that fits the palette: 5 colours
  // give bits = 2 and a table of 8, the last three black. The field has three bits, so 256 colours
  // are the most.
  int bits = 0;
  while ((2 << bits) < static_cast<int>(s.palette.size())) ++bits;
  out += static_cast<char>(s.palette.empty() ? 0 : 0x80 | bits);
  out += static_cast<char>(s.background);
  out += '\0';
  for (int k = 0; !s.palette.empty() && k < (2 << bits); ++k) {
    const QRgb c = k < static_cast<int>(s.palette.size()) ? s.palette[static_cast<size_t>(k)] : 0;
    out += static_cast<char>(qRed(c));
    out += static_cast<char>(qGreen(c));
    out += static_cast<char>(qBlue(c));
  }
  if (s.transparent >= 0) {
    out += QByteArray("\x21\xF9\x04\x01\0\0", 6);
    out += static_cast<char>(s.transparent);
    out += '\0';
  }
  out += ',';
  Le16(out, static_cast<uint32_t>(s.left));
  Le16(out, static_cast<uint32_t>(s.top));
  Le16(out, static_cast<uint32_t>(s.width));
  Le16(out, static_cast<uint32_t>(s.height));
  out += static_cast<char>(s.interlaced ? 0x40 : 0);
  // The rows in the order they are stored.
  std::vector<uint8_t> stored;
  stored.reserve(s.indices.size());
  // `indices` must hold width * height values, or this copies past its end.
  const auto row = [&](int y) {
    const auto at = s.indices.begin() + static_cast<std::ptrdiff_t>(y) * s.width;
    stored.insert(stored.end(), at, at + s.width);
  };
  if (s.interlaced) {
    // For 10 rows the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = kStart[pass]; y < s.height; y += kStep[pass]) row(y);
    }
  } else {
    stored = s.indices;
  }
  LzwCoder coder(s.firstCodeSize);
  coder.Clear();
  for (int k = 0; k < s.clearsBefore; ++k) coder.Clear();
  coder.Code(stored, s.clearWhenFull);
  coder.PutLongest(s.longestAfter);
  out += coder.Finish();
  // These frames declare the first one's size but hold only a clear and an end code.
  for (int k = 0; k < s.framesAfter; ++k) {
    out += ',';
    Le16(out, 0);
    Le16(out, 0);
    Le16(out, static_cast<uint32_t>(s.width));
    Le16(out, static_cast<uint32_t>(s.height));
    out += '\0';
    out += QByteArray("\x02\x01\x2c\0", 4);
  }
  out += ';';
  return out;
}

QByteArray GifOfLongStrings(int width, int height, int after) {
  GifPlan s;
  s.screenWidth = s.width = width;
  s.screenHeight = s.height = height;
  s.palette = Palette(4);
  s.indices.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 1);
  s.firstCodeSize = 2;
  s.clearWhenFull = false;
  s.longestAfter = after;
  return MakeGif(s);
}

// Each clear takes firstCodeSize + 1 bits: at a first size of 2, 8,000 clears are 3,000 bytes. The
// pixels are reduced to the codes' range, as Code throws on larger ones.
QByteArray GifOfClears(int width, int height, int clears, int firstCodeSize) {
  GifPlan s;
  s.screenWidth = s.width = width;
  s.screenHeight = s.height = height;
  s.palette = Palette(std::max(2, 1 << firstCodeSize));
  Random random(7);
  s.indices.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint8_t& p : s.indices) p = static_cast<uint8_t>(random.Byte() % (1u << firstCodeSize));
  s.firstCodeSize = firstCodeSize;
  s.clearsBefore = clears;
  return MakeGif(s);
}

// Pixels take values up to 255, so this relies on GifPlan's default first code size being 8; Code
// would throw with a smaller one.
QByteArray GifOfNoise(int width, int height, bool interlaced, int transparent) {
  GifPlan s;
  s.screenWidth = s.width = width;
  s.screenHeight = s.height = height;
  s.interlaced = interlaced;
  s.transparent = transparent;
  s.palette = Palette(256);
  Random random(11);
  s.indices.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (uint8_t& p : s.indices) p = random.Byte();
  return MakeGif(s);
}

QByteArray MakeJpeg(const JpegPlan& s) {
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  // The standard handler ends the process on a library error, so no failure returns here.
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(s.width);
  c.image_height = static_cast<JDIMENSION>(s.height);
  c.input_components = s.components;
  c.in_color_space = s.components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, c.in_color_space);
  // The defaults sample the first of three components 2 x 2, which would need more blocks than the
  // arrays below hold. It has to come after the defaults are set.
  for (int k = 0; k < s.components; ++k) c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
  c.arith_code = s.arithmetic ? TRUE : FALSE;
  c.restart_interval = static_cast<unsigned>(s.restartInterval);
  // 32 scans of one bit (the library writes bits 10 down to 0 at most):
  // one component's DC coefficients from bit 10 down, then its AC
  // coefficients in two bands, from bit 10 and from bit 9; three components'
  // DC coefficients interleaved from bit 3, then each one's AC coefficients
  // from bit 8, one bit a scan.
  std::vector<jpeg_scan_info> script;
  if (s.progressive) {
    auto scan = [&](std::initializer_list<int> comps, int ss, int se, int ah, int al) {
      jpeg_scan_info i{};
      i.comps_in_scan = static_cast<int>(comps.size());
      int n = 0;
      for (const int k : comps) i.component_index[n++] = k;
      i.Ss = ss;
      i.Se = se;
      i.Ah = ah;
      i.Al = al;
      script.push_back(i);
    };
    // The first scan carries everything down to bit `top`, each later one adds the next lower bit.
    // One component gives 11 + 11 + 10 = 32 scans, three give 4 + 3 * 9 = 31.
    const auto bits = [&](std::initializer_list<int> comps, int ss, int se, int top) {
      scan(comps, ss, se, 0, top);
      for (int al = top - 1; al >= 0; --al) scan(comps, ss, se, al + 1, al);
    };
    if (s.components == 1) {
      bits({0}, 0, 0, 10);
      bits({0}, 1, 1, 10);
      bits({0}, 2, 63, 9);
    } else {
      bits({0, 1, 2}, 0, 0, 3);
      for (int k = 0; k < 3; ++k) bits({k}, 1, 63, 8);
    }
    // The library keeps this pointer, so `script` must live unchanged until the compression is
    // finished.
    c.scan_info = script.data();
    c.num_scans = static_cast<int>(script.size());
  }
  std::vector<jvirt_barray_ptr> arrays(static_cast<size_t>(s.components));
  const JDIMENSION across = static_cast<JDIMENSION>((s.width + 7) / 8),
                   down = static_cast<JDIMENSION>((s.height + 7) / 8);
  for (auto& a : arrays) {
    a = (*c.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, TRUE, across, down, 1);
  }
  // This call allocates the arrays requested above, so they can only be filled after it;
  // jpeg_finish_compress then codes them.
  jpeg_write_coefficients(&c, arrays.data());
  for (int k = 0; k < s.components; ++k) {
    for (JDIMENSION y = 0; y < down; ++y) {
      JBLOCKARRAY rows =
          (*c.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&c), arrays[static_cast<size_t>(k)], y, 1, TRUE);
      for (JDIMENSION x = 0; x < across; ++x) {
        for (int i = 0; i < DCTSIZE2; ++i) {
          // Signs alternate between neighbouring coefficients, blocks and components. With a
          // magnitude other than 0 there are no zeros to skip, and the DC value swings by twice
          // the magnitude from block to block.
          const bool minus = ((x + y + static_cast<unsigned>(i) + static_cast<unsigned>(k)) & 1) != 0;
          rows[0][x][i] = static_cast<JCOEF>(minus ? -s.magnitude : s.magnitude);
        }
      }
    }
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The library allocated the buffer and sets its final address and size on finishing, so it is
  // copied only now and then freed.
  QByteArray out(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
  std::free(buffer);
  return out;
}

// Random bytes are valid behind any filter from 0 to 4, because undoing a filter wraps at 256.
// `channels` must be 1 to 4, as it picks the colour type.
QByteArray PngOfRandomRows(int width, int height, int channels, int filter, bool interlaced, bool sixteen) {
  static const int kColourType[5] = {0, 0, 4, 2, 6};
  const int depth = sixteen ? 16 : 8;
  const size_t bytesPerPixel = static_cast<size_t>(channels) * (sixteen ? 2 : 1);
  Random random(3);
  QByteArray raw;
  struct Pass {
    int x0, y0, dx, dy;
  };
  static const Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static const Pass kWhole[] = {{0, 0, 1, 1}};
  for (const Pass& p : interlaced ? std::vector<Pass>(std::begin(kAdam7), std::end(kAdam7))
                                  : std::vector<Pass>(std::begin(kWhole), std::end(kWhole))) {
    // Rounded up: at a width of 10, the pass from column 4 in steps of 8 has (10 - 4 + 7) / 8 = 1
    // pixel a row.
    const int across = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
    if (across == 0) continue;
    for (int y = p.y0; y < height; y += p.dy) {
      raw += static_cast<char>(filter);
      for (size_t k = 0; k < static_cast<size_t>(across) * bytesPerPixel; ++k) raw += static_cast<char>(random.Byte());
    }
  }
  uLongf packed = compressBound(static_cast<uLong>(raw.size()));
  QByteArray z(static_cast<qsizetype>(packed), Qt::Uninitialized);
  // Level 0 stores the bytes as they are; noise would not shrink anyway.
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &packed, reinterpret_cast<const Bytef*>(raw.constData()),
                static_cast<uLong>(raw.size()), 0) != Z_OK) {
    throw std::runtime_error("zlib failed");
  }
  z.resize(static_cast<qsizetype>(packed));
  const auto chunk = [](const char* type, const QByteArray& data) {
    QByteArray out;
    Be32(out, static_cast<uint32_t>(data.size()));
    QByteArray body(type, 4);
    body += data;
    out += body;
    Be32(out, static_cast<uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))));
    return out;
  };
  QByteArray ihdr;
  Be32(ihdr, static_cast<uint32_t>(width));
  Be32(ihdr, static_cast<uint32_t>(height));
  ihdr += static_cast<char>(depth);
  ihdr += static_cast<char>(kColourType[channels]);
  ihdr += '\0';
  ihdr += '\0';
  ihdr += static_cast<char>(interlaced ? 1 : 0);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", {});
}

namespace {

// The masks stand between the 40-byte header and the palette, and their size goes into the pixel
// offset.
QByteArray BmpHeadersAndPalette(int width, int height, int bits, uint32_t compression, uint32_t pixelBytes,
                                uint32_t colours, const QByteArray& masks) {
  QByteArray out =
      BmpHeaders(40, width, height, bits, compression, pixelBytes, colours, static_cast<uint32_t>(masks.size()));
  out += masks;
  for (uint32_t k = 0; k < colours; ++k) {
    out += static_cast<char>(k * 7);
    out += static_cast<char>(255 - k);
    out += static_cast<char>(k * 13);
    out += '\0';
  }
  return out;
}

}  // namespace

QByteArray BmpOfNoise(int width, int height, int bits, bool bitFields, bool topDown) {
  // Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, stored in 16 bytes.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * static_cast<uint32_t>(bits) + 31) / 32 * 4;
  const uint32_t size = rowBytes * static_cast<uint32_t>(height);
  QByteArray masks;
  if (bitFields) {
    // 5-6-5, and 10 bits a colour: neither of them the plain layout.
    if (bits == 16) {
      Le32(masks, 0xF800);
      Le32(masks, 0x07E0);
      Le32(masks, 0x001F);
    } else {
      Le32(masks, 0x3FF00000);
      Le32(masks, 0x000FFC00);
      Le32(masks, 0x000003FF);
    }
  }
  // A full palette, so that every random index has a colour.
  const uint32_t colours = bits <= 8 ? 1u << bits : 0;
  QByteArray out =
      BmpHeadersAndPalette(width, topDown ? -height : height, bits, bitFields ? 3 : 0, size, colours, masks);
  Random random(5);
  const qsizetype at = out.size();
  out.resize(at + static_cast<qsizetype>(size));
  for (qsizetype k = at; k < out.size(); ++k) out[k] = static_cast<char>(random.Byte());
  return out;
}

QByteArray BmpOfOnePixelRuns(int width, int height, int bits) {
  if (bits != 4 && bits != 8) throw std::invalid_argument("RLE4 or RLE8");
  QByteArray data;
  // Two bytes a pixel, two a row and two at the end: 1000 x 1000 pixels take 2,002,002 bytes.
  data.reserve(static_cast<qsizetype>(width) * height * 2 + height * 2 + 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      data += '\x01';
      // In RLE4 the byte holds two indices and a run of one pixel uses the high one: at x + y =
      // 0x25 that is colour 2.
      data += static_cast<char>((x + y) & (bits == 4 ? 0x77 : 0xFF));
    }
    data += QByteArray("\0\0", 2);
  }
  data += QByteArray("\0\x01", 2);
  return BmpHeadersAndPalette(width, height, bits, bits == 8 ? 1 : 2, static_cast<uint32_t>(data.size()), 1u << bits,
                              {}) +
         data;
}

}  // namespace velta::imaging::testing
