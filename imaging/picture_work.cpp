#include "imaging/picture_work.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace velta::imaging {

namespace {

// The weights of the count (units; see the header and bench/imaging).
constexpr uint64_t kJpegBlock = 8;                    // a block visited by a scan
constexpr uint64_t kJpegCoefficient = 2;              // a coefficient of its band
constexpr uint64_t kJpegRow = 200;                    // a row of blocks read (a step of the library)
constexpr uint64_t kJpegMarker = 60;                  // a marker met, a restart in the coded data too
constexpr uint64_t kJpegSample = 2;                   // a sample transformed back
constexpr uint64_t kJpegPixel = 16;                   // a pixel turned into colour
constexpr uint64_t kJpegRestart = 800;                // a restart of the decoder (each restart interval)
constexpr uint64_t kJpegArithmeticCoefficient = 400;  // a coefficient of an arithmetic-coded band
constexpr uint64_t kJpegSequentialByte = 12;          // a byte of a sequential picture's coded data
constexpr uint64_t kJpegProgressiveByte = 64;         // a byte of a progressive one's
constexpr uint64_t kPngRowByte = 12;                  // a byte of the rows
constexpr uint64_t kPngInterlacedRowByte = 25;
constexpr uint64_t kPngRow = 200;  // a row of the picture (libpng's and Qt's steps)
constexpr uint64_t kPngInterlacedRow = 350;
constexpr uint64_t kPngChunk = 400;               // a chunk read (its header and checksum)
constexpr uint64_t kPngPixel = 16;                // a pixel made (turned into Qt's format)
constexpr uint64_t kPngDataByte = 8;              // a byte of the compressed rows, inflated
constexpr uint64_t kPngInflatedByte = 1;          // a byte inflated from text or a profile
constexpr uint64_t kPngInflateLimit = 8'000'000;  // libpng's limit on what it inflates from one chunk
constexpr uint64_t kPngInflateRatio = 1032;       // deflate's largest expansion
constexpr uint64_t kGifScreenPixel = 6;           // a pixel of the screen filled
constexpr uint64_t kGifFramePixel = 24;           // a pixel of the first frame decoded
constexpr uint64_t kGifDataByte = 32;             // a byte of its coded data
constexpr uint64_t kGifClear = 1200;              // a clear code: giflib resets its table of 4,096 codes
// Clear codes past any budget: the walk over the codes stops there.
constexpr uint64_t kGifClearsCounted = 20'000'000'000 / kGifClear;
constexpr uint64_t kBmpPixel = 12;
constexpr uint64_t kBmpRow = 100;
constexpr uint64_t kBmpRunByte = 28;  // a byte of a run-length coded BMP (Qt reads them one at a time)

// Sums that cannot wrap: a count past any budget stays past it.
uint64_t Add(uint64_t a, uint64_t b) { return a > std::numeric_limits<uint64_t>::max() - b ? UINT64_MAX : a + b; }
uint64_t Mul(uint64_t a, uint64_t b) {
  return b != 0 && a > std::numeric_limits<uint64_t>::max() / b ? UINT64_MAX : a * b;
}

class Bytes {
 public:
  explicit Bytes(QByteArrayView b)
      : b_(reinterpret_cast<const uint8_t*>(b.data())), n_(static_cast<size_t>(b.size())) {}
  size_t size() const { return n_; }
  bool Has(size_t at, size_t count) const { return at <= n_ && n_ - at >= count; }
  uint8_t U8(size_t at) const { return b_[at]; }
  uint32_t Be16(size_t at) const { return uint32_t{b_[at]} << 8 | b_[at + 1]; }
  uint32_t Be32(size_t at) const { return Be16(at) << 16 | Be16(at + 2); }
  uint32_t Le16(size_t at) const { return uint32_t{b_[at + 1]} << 8 | b_[at]; }
  uint32_t Le32(size_t at) const { return Le16(at + 2) << 16 | Le16(at); }
  const uint8_t* At(size_t at) const { return b_ + at; }
  // A JPEG's byte as the JPEG library reads it: past the end, the end
  // marker over and over (its source of bytes in memory supplies one each
  // time it runs out), so that a header cut short at the end is read whole.
  uint8_t JpegU8(size_t at) const { return at < n_ ? b_[at] : ((at - n_) & 1) != 0 ? 0xD9 : 0xFF; }
  uint32_t JpegBe16(size_t at) const { return uint32_t{JpegU8(at)} << 8 | JpegU8(at + 1); }

 private:
  const uint8_t* b_;
  size_t n_;
};

// --- JPEG ---------------------------------------------------------------------------------

struct JpegComponent {
  int id = 0;
  int h = 1, v = 1;
};

// The frame: the blocks of each component, padded to whole units of the
// largest sampling as the library holds them.
struct JpegFrame {
  bool seen = false;
  bool progressive = false;
  bool arithmetic = false;
  uint32_t width = 0, height = 0;
  std::array<JpegComponent, 256> components{};
  int count = 0;
  int hmax = 1, vmax = 1;

  uint64_t Blocks(const JpegComponent& c) const { return JpegComponentBlocks(width, height, c.h, c.v, hmax, vmax); }
  uint64_t Rows(const JpegComponent& c) const { return JpegComponentRows(height, c.v, vmax); }
  const JpegComponent* Find(int id) const {
    for (int k = 0; k < count; ++k) {
      if (components[static_cast<size_t>(k)].id == id) return &components[static_cast<size_t>(k)];
    }
    return nullptr;
  }
};

// A frame header (SOF) at `at` (its length field) of `length`; false where
// the JPEG library refuses it.
bool ReadJpegFrame(const Bytes& b, size_t at, uint32_t length, bool progressive, bool arithmetic, JpegFrame& frame) {
  if (frame.seen || length < 8) return false;
  const int n = b.JpegU8(at + 7);
  if (length != 8u + 3u * static_cast<unsigned>(n) || n < 1) return false;
  frame.seen = true;
  frame.progressive = progressive;
  frame.arithmetic = arithmetic;
  frame.height = b.JpegBe16(at + 3);
  frame.width = b.JpegBe16(at + 5);
  if (frame.width == 0 || frame.height == 0 || b.JpegU8(at + 2) != 8) return false;
  frame.count = n;
  for (int k = 0; k < n; ++k) {
    const size_t c = at + 8 + static_cast<size_t>(k) * 3;
    JpegComponent& component = frame.components[static_cast<size_t>(k)];
    component.id = b.JpegU8(c);
    component.h = b.JpegU8(c + 1) >> 4;
    component.v = b.JpegU8(c + 1) & 15;
    if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4) return false;
    frame.hmax = std::max(frame.hmax, component.h);
    frame.vmax = std::max(frame.vmax, component.v);
  }
  return true;
}

// A scan header (SOS) at `at`: its work, or 0 where the JPEG library
// refuses it (no frame before it, a wrong length, a component the frame has
// not, a band no progression has).
uint64_t ReadJpegScan(const Bytes& b, size_t at, uint32_t length, const JpegFrame& frame, uint32_t restartInterval) {
  if (!frame.seen || length < 3) return 0;
  const int n = b.JpegU8(at + 2);
  if (n < 1 || n > 4 || length != 6u + 2u * static_cast<unsigned>(n)) return 0;
  uint64_t blocks = 0, rows = 0;
  const JpegComponent* single = nullptr;
  for (int k = 0; k < n; ++k) {
    const JpegComponent* c = frame.Find(b.JpegU8(at + 3 + static_cast<size_t>(k) * 2));
    if (c == nullptr) return 0;
    blocks += frame.Blocks(*c);
    rows += frame.Rows(*c);
    single = c;
  }
  const uint64_t units = n == 1 ? JpegScanUnits(frame.width, frame.height, single->h, single->v, frame.hmax, frame.vmax)
                                : JpegScanUnits(frame.width, frame.height, 0, 0, frame.hmax, frame.vmax);
  const size_t band = at + 3 + static_cast<size_t>(n) * 2;
  const int ss = b.JpegU8(band), se = b.JpegU8(band + 1), ah = b.JpegU8(band + 2) >> 4, al = b.JpegU8(band + 2) & 15;
  if (frame.progressive) {
    // As the library checks a progressive scan before decoding it.
    const bool dc = ss == 0;
    if ((dc && se != 0) || (!dc && (se < ss || se > 63 || n != 1)) || (ah != 0 && al != ah - 1) || al > 13) return 0;
  }
  return JpegScanWork({blocks, rows, units, restartInterval, frame.progressive, frame.arithmetic, ss, se});
}

TPictureWork CountJpeg(const Bytes& b) {
  TPictureWork w;
  w.format = "jpeg";
  JpegFrame frame;
  uint64_t scans = 0;
  uint64_t coded = 0;  // bytes of the scans' coded data
  uint64_t markers = 0;
  uint32_t restartInterval = 0;
  size_t data = SIZE_MAX;  // where the coded data of the last scan begins
  size_t at = 2;           // past the start marker
  const size_t n = b.size();
  const auto endData = [&](size_t end) {
    if (data != SIZE_MAX && end > data) coded += end - data;
    data = SIZE_MAX;
  };
  while (at < n) {
    // The next marker, as the library finds it between segments and in a
    // scan's coded data alike: 0xFF before 0x00 is a data byte, a restart
    // marker belongs to the data, repeated 0xFF is fill.
    const void* ff = std::memchr(b.At(at), 0xFF, n - at);
    if (ff == nullptr) break;
    at = static_cast<size_t>(static_cast<const uint8_t*>(ff) - b.At(0));
    const size_t marker = at;
    while (at < n && b.U8(at) == 0xFF) ++at;
    if (at >= n) break;
    const uint8_t m = b.U8(at++);
    if (m != 0x00) ++markers;
    if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
    // A marker the library does not know (below the frames' 0xC0) in the
    // coded data of a scan with restarts: where the decoder next looks for
    // a restart marker, the library passes over it to the next marker and
    // reads on (it ends the picture there only when the scan has no
    // restart left); counted as the data it reads on in.
    if (data != SIZE_MAX && restartInterval > 0 && m < 0xC0) continue;
    endData(marker);
    // The end, or a second start the library refuses.
    if (m == 0xD9 || m == 0xD8) break;
    const uint32_t length = b.JpegBe16(at);
    const bool skipped = (m >= 0xE0 && m <= 0xEF) || m == 0xFE || m == 0xDC;
    if (skipped) {
      // An application segment, a comment or a line count: the library
      // skips what its length gives beyond the length itself, nothing for
      // a length of 0 or 1, and reads on.
      at += std::max<uint32_t>(length, 2);
      continue;
    }
    if (length < 2) break;
    if (m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA) {
      if (!ReadJpegFrame(b, at, length, m == 0xC2 || m == 0xCA, m == 0xC9 || m == 0xCA, frame)) break;
    } else if (m == 0xDD) {
      // The restart interval, in units, for the scans after it.
      if (length != 4) break;
      restartInterval = b.JpegBe16(at + 2);
    } else if (m == 0xDA) {
      const uint64_t scan = ReadJpegScan(b, at, length, frame, restartInterval);
      if (scan == 0) break;
      ++scans;
      w.scanWork = Add(w.scanWork, scan);
      data = at + length;
    } else if (m != 0xC4 && m != 0xDB && m != 0xCC) {
      // Any other marker (an unsupported frame, a reserved one) ends the
      // picture in the library.
      break;
    }
    at += length;
  }
  endData(n);
  if (!frame.seen) return w;
  w.readable = true;
  w.size = QSize(static_cast<int>(frame.width), static_cast<int>(frame.height));
  w.bitsPerPixel = frame.count == 1 ? 8 : 32;
  w.scans = static_cast<int>(std::min<uint64_t>(scans, INT32_MAX));
  uint64_t samples = 0;
  for (int k = 0; k < frame.count; ++k) samples += frame.Blocks(frame.components[static_cast<size_t>(k)]) * 64;
  const uint64_t pixels = uint64_t{frame.width} * frame.height;
  const uint64_t codedWork = Mul(coded, frame.progressive ? kJpegProgressiveByte : kJpegSequentialByte);
  w.work = Add(Add(Add(w.scanWork, codedWork), Mul(markers, kJpegMarker)),
               Add(Mul(samples, kJpegSample), Mul(pixels, kJpegPixel)));
  return w;
}

// --- PNG ----------------------------------------------------------------------------------

TPictureWork CountPng(const Bytes& b) {
  TPictureWork w;
  w.format = "png";
  size_t at = 8;
  uint64_t inflated = 0;
  uint64_t compressed = 0;
  bool header = false;
  uint64_t rowBytes = 0;
  uint32_t height = 0;
  bool interlaced = false;
  int frames = 0;
  uint64_t chunks = 0;
  bool cut = false;
  while (b.Has(at, 8)) {
    const uint32_t length = b.Be32(at);
    const char* type = reinterpret_cast<const char*>(b.At(at + 4));
    // libpng takes the memory a chunk's length declares before it reads
    // the chunk: a chunk longer than what is left of the file is no chunk
    // (libpng would refuse the picture once it found the bytes missing).
    if (length > 0x7FFFFFFFu || !b.Has(at + 8, uint64_t{length} + 4)) {
      cut = true;
      break;
    }
    const size_t data = at + 8;
    ++chunks;
    if (!header) {
      // The header comes first, or libpng refuses the picture.
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) break;
      const uint32_t width = b.Be32(data);
      height = b.Be32(data + 4);
      const int depth = b.U8(data + 8), colour = b.U8(data + 9);
      interlaced = b.U8(data + 12) == 1;
      static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
      if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || colour > 6 ||
          kChannels[colour] == 0 || (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)) {
        break;
      }
      header = true;
      w.size = QSize(static_cast<int>(width), static_cast<int>(height));
      w.bitsPerPixel = depth == 16 && colour != 0 ? 64 : 32;
      rowBytes = (uint64_t{width} * static_cast<unsigned>(kChannels[colour]) * static_cast<unsigned>(depth) + 7) / 8;
      frames = 1;
    } else if (std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0 ||
               std::memcmp(type, "iCCP", 4) == 0) {
      inflated = Add(inflated, std::min(kPngInflateLimit, Mul(length, kPngInflateRatio)));
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      compressed += length;
    } else if (std::memcmp(type, "fcTL", 4) == 0) {
      ++frames;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    at = data + length + 4;
  }
  if (!header || cut) return w;
  w.readable = true;
  w.passes = interlaced ? 7 : 1;
  // An animated PNG's default frame has a frame control of its own.
  w.frames = std::max(1, frames - (frames > 1 ? 1 : 0));
  const uint64_t rows = Mul(height, rowBytes + 1);
  const uint64_t pixels = uint64_t(w.size.width()) * static_cast<uint64_t>(w.size.height());
  w.work = Add(Add(Add(Mul(rows, interlaced ? kPngInterlacedRowByte : kPngRowByte),
                       Mul(height, interlaced ? kPngInterlacedRow : kPngRow)),
                   Mul(compressed, kPngDataByte)),
               Add(Add(Mul(pixels, kPngPixel), Mul(inflated, kPngInflatedByte)), Mul(chunks, kPngChunk)));
  return w;
}

// --- GIF ----------------------------------------------------------------------------------

// Past the sub-blocks starting at `at`; 0 when they run past the end.
size_t PastSubBlocks(const Bytes& b, size_t at) {
  while (b.Has(at, 1)) {
    const uint8_t size = b.U8(at);
    at += 1 + size;
    if (size == 0) return at <= b.size() ? at : 0;
  }
  return 0;
}

// The clear codes of a frame's coded data (its codes' first size at `at`,
// then its sub-blocks, ending before `end`), read as giflib reads them: each
// code as wide as the library's table has grown by then (from one bit more
// than the first size to 12), up to the end code. Codes after the frame is
// full are counted too (the library passes over them unread), so that the
// count needs no decoding. Stops at `most`.
uint64_t GifClears(const Bytes& b, size_t at, size_t end, uint64_t most) {
  const unsigned first = b.U8(at);
  // The library refuses a first size above 8.
  if (first > 8) return 0;
  const uint32_t clear = 1u << first, eoi = clear + 1;
  const auto reset = [&](uint32_t& running, unsigned& width, uint32_t& limit) {
    running = eoi + 1;
    width = first + 1;
    limit = 1u << width;
  };
  uint32_t running = 0, limit = 0;
  unsigned width = 0;
  reset(running, width, limit);
  uint64_t clears = 0, held = 0;
  unsigned bits = 0;
  for (size_t block = at + 1; block < end && b.U8(block) != 0; block += 1 + b.U8(block)) {
    const size_t stop = std::min(end, block + 1 + b.U8(block));
    for (size_t k = block + 1; k < stop; ++k) {
      held |= uint64_t{b.U8(k)} << bits;
      bits += 8;
      while (bits >= width) {
        const uint32_t code = static_cast<uint32_t>(held & ((uint64_t{1} << width) - 1));
        held >>= width;
        bits -= width;
        if (running < 4097 && ++running > limit && width < 12) {
          limit <<= 1;
          ++width;
        }
        if (code == eoi) return clears;
        if (code == clear) {
          if (++clears >= most) return clears;
          reset(running, width, limit);
        }
      }
    }
  }
  return clears;
}

TPictureWork CountGif(const Bytes& b) {
  TPictureWork w;
  w.format = "gif";
  if (!b.Has(0, 13)) return w;
  const uint32_t screenWidth = b.Le16(6), screenHeight = b.Le16(8);
  const uint8_t flags = b.U8(10);
  size_t at = 13 + ((flags & 0x80) != 0 ? 3u << ((flags & 7) + 1) : 0u);
  uint64_t width = screenWidth, height = screenHeight, first = 0, coded = 0;
  while (b.Has(at, 1)) {
    const uint8_t introducer = b.U8(at);
    if (introducer == 0x3B) break;
    if (introducer == 0x21) {
      if (!b.Has(at, 2)) break;
      at = PastSubBlocks(b, at + 2);
      if (at == 0) break;
      continue;
    }
    if (introducer != 0x2C || !b.Has(at, 11)) break;
    const uint32_t left = b.Le16(at + 1), top = b.Le16(at + 3), fw = b.Le16(at + 5), fh = b.Le16(at + 7);
    const uint8_t image = b.U8(at + 9);
    if (w.frames == 0) {
      // The first frame is decoded onto the screen, or onto its own reach
      // where the screen declares no size.
      first = uint64_t{fw} * fh;
      if (width == 0) width = uint64_t{left} + fw;
      if (height == 0) height = uint64_t{top} + fh;
      w.passes = (image & 0x40) != 0 ? 4 : 1;
    }
    ++w.frames;
    at += 10 + ((image & 0x80) != 0 ? 3u << ((image & 7) + 1) : 0u);
    // The size of the codes, then the coded data.
    const size_t codes = at;
    if (!b.Has(codes, 1)) break;
    at = PastSubBlocks(b, codes + 1);
    if (at == 0) break;
    if (w.frames == 1) {
      coded = at - codes;
      w.clears = GifClears(b, codes, at, kGifClearsCounted);
    }
    // Only the first frame is read: the others are neither decoded nor
    // read, and count as the file's bytes.
  }
  if (w.frames == 0 || width == 0 || height == 0) return w;
  w.readable = true;
  w.size = QSize(static_cast<int>(width), static_cast<int>(height));
  w.bitsPerPixel = 32;
  w.work = Add(Add(Mul(width * height, kGifScreenPixel), Mul(first, kGifFramePixel)),
               Add(Mul(coded, kGifDataByte), Mul(w.clears, kGifClear)));
  return w;
}

// --- BMP ----------------------------------------------------------------------------------

TPictureWork CountBmp(const Bytes& b) {
  TPictureWork w;
  w.format = "bmp";
  if (!b.Has(0, 18)) return w;
  const uint32_t header = b.Le32(14);
  int64_t width = 0, height = 0;
  int bits = 0;
  bool runs = false;
  // Qt reads the fields of 32 bits from the headers it knows, else those of
  // 16 bits of the oldest one.
  if (header == 40 || header == 64 || header == 108 || header == 124) {
    if (!b.Has(0, 34)) return w;
    width = static_cast<int32_t>(b.Le32(18));
    height = static_cast<int32_t>(b.Le32(22));
    bits = static_cast<int>(b.Le16(28));
    // RLE8 or RLE4: its codes are read a byte at a time.
    runs = b.Le32(30) == 1 || b.Le32(30) == 2;
  } else {
    if (!b.Has(0, 26)) return w;
    width = static_cast<int16_t>(b.Le16(18));
    height = static_cast<int16_t>(b.Le16(20));
    bits = static_cast<int>(b.Le16(24));
  }
  // Stored top down when its height is negative.
  height = height < 0 ? -height : height;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return w;
  w.readable = true;
  w.size = QSize(static_cast<int>(width), static_cast<int>(height));
  w.bitsPerPixel = bits > 8 ? 32 : 8;
  w.bitsStored = bits;
  w.work = Add(Add(Mul(static_cast<uint64_t>(width) * static_cast<uint64_t>(height), kBmpPixel),
                   Mul(static_cast<uint64_t>(height), kBmpRow)),
               runs ? Mul(b.size(), kBmpRunByte) : 0);
  return w;
}

}  // namespace

QByteArray PictureFormat(QByteArrayView b) {
  auto starts = [&](const char* magic, qsizetype n) {
    return b.size() >= n && std::memcmp(b.data(), magic, static_cast<size_t>(n)) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return "png";
  if (starts("\xff\xd8\xff", 3)) return "jpeg";
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
  if (starts("BM", 2)) return "bmp";
  return {};
}

uint64_t JpegComponentBlocks(uint32_t width, uint32_t height, int h, int v, int hmax, int vmax) {
  const uint64_t unitWidth = 8u * static_cast<unsigned>(std::max(hmax, 1));
  const uint64_t unitHeight = 8u * static_cast<unsigned>(std::max(vmax, 1));
  const uint64_t across = (uint64_t{width} + unitWidth - 1) / unitWidth;
  const uint64_t down = (uint64_t{height} + unitHeight - 1) / unitHeight;
  return across * static_cast<unsigned>(std::max(h, 0)) * down * static_cast<unsigned>(std::max(v, 0));
}

uint64_t JpegComponentRows(uint32_t height, int v, int vmax) {
  const uint64_t unitHeight = 8u * static_cast<unsigned>(std::max(vmax, 1));
  return (uint64_t{height} + unitHeight - 1) / unitHeight * static_cast<unsigned>(std::max(v, 0));
}

uint64_t JpegScanUnits(uint32_t width, uint32_t height, int h, int v, int hmax, int vmax) {
  const uint64_t wide = 8u * static_cast<unsigned>(std::max(hmax, 1)),
                 high = 8u * static_cast<unsigned>(std::max(vmax, 1));
  if (h <= 0 || v <= 0) return ((uint64_t{width} + wide - 1) / wide) * ((uint64_t{height} + high - 1) / high);
  return ((uint64_t{width} * static_cast<unsigned>(h) + wide - 1) / wide) *
         ((uint64_t{height} * static_cast<unsigned>(v) + high - 1) / high);
}

uint64_t JpegScanWork(const TJpegScan& scan) {
  const uint64_t band = scan.progressive ? static_cast<uint64_t>(std::clamp(scan.se - scan.ss + 1, 1, 64)) : 64;
  const uint64_t perCoefficient = scan.arithmetic ? kJpegArithmeticCoefficient : kJpegCoefficient;
  const uint64_t restarts = scan.restartInterval > 0 && scan.units > 0 ? (scan.units - 1) / scan.restartInterval : 0;
  return Add(Add(Mul(scan.blocks, kJpegBlock + band * perCoefficient), Mul(scan.rows, kJpegRow)),
             Mul(restarts, kJpegRestart));
}

TPictureWork CountPictureWork(QByteArrayView bytes) {
  const QByteArray format = PictureFormat(bytes);
  const Bytes b(bytes);
  TPictureWork w;
  if (format == "jpeg") {
    w = CountJpeg(b);
  } else if (format == "png") {
    w = CountPng(b);
  } else if (format == "gif") {
    w = CountGif(b);
  } else if (format == "bmp") {
    w = CountBmp(b);
  }
  w.format = format;
  w.work = Add(w.work, Mul(static_cast<uint64_t>(bytes.size()), kWorkPerFileByte));
  return w;
}

}  // namespace velta::imaging
