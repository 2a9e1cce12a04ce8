/*
 * Keeps a picture as one byte vector, rows from the top, four bytes per pixel, and offers probes,
 * comparisons and PNG conversion on it. At and Set compute a byte offset from the width and height
 * alone, so the vector must stay width * height * 4 bytes long. The colour searches and Difference
 * read through At and compare with Near, while MaxDifference and SavePng walk the bytes directly.
 * SavePng builds the whole file in memory before anything is written; LoadPng gathers the chunks,
 * inflates them and undoes the row filters one row at a time.
 */
#include "cad/headless/rgba_image.h"

#include "platform/files.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velta::cad::headless {

Rgba RgbaOf(gl::WinColor c) { return {gl::RedOf(c), gl::GreenOf(c), gl::BlueOf(c), 255}; }

std::string ToString(const Rgba& c) {
  // The longest text, "(255, 255, 255, 255)", takes 20 characters and the terminator.
  char buf[48];
  std::snprintf(buf, sizeof buf, "(%u, %u, %u, %u)", c.r, c.g, c.b, c.a);
  return buf;
}

RgbaImage::RgbaImage(int width, int height, Rgba fill) : width_(width), height_(height) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative picture size");
  // Each factor is widened before multiplying, so the product is not formed in int.
  pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = fill.r;
    pixels_[i + 1] = fill.g;
    pixels_[i + 2] = fill.b;
    pixels_[i + 3] = fill.a;
  }
}

Rgba RgbaImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the picture");
  // In a picture 5 wide, pixel (4, 2) starts at byte (2 * 5 + 4) * 4 = 56.
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
}

void RgbaImage::Set(int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the picture");
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  pixels_[i] = c.r;
  pixels_[i + 1] = c.g;
  pixels_[i + 2] = c.b;
  pixels_[i + 3] = c.a;
}

namespace {
// Alpha is left out; a caller that cares about it compares it separately, as Difference does. The
// bytes are promoted to int, so a difference may be negative before abs. With tol 2, 10 matches 12
// but not 13.
bool Near(Rgba a, Rgba b, int tol) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
}  // namespace

int64_t RgbaImage::CountColor(Rgba c, int tol) const {
  int64_t n = 0;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) n += Near(At(x, y), c, tol) ? 1 : 0;
  }
  return n;
}

bool RgbaImage::HasColorNear(int x, int y, int r, Rgba c, int tol) const {
  // The square is clipped to the picture, so (x, y) may lie near or beyond an edge without At
  // throwing. A negative r gives an empty range and the answer false.
  for (int yy = std::max(0, y - r); yy <= std::min(height_ - 1, y + r); ++yy) {
    for (int xx = std::max(0, x - r); xx <= std::min(width_ - 1, x + r); ++xx) {
      if (Near(At(xx, yy), c, tol)) return true;
    }
  }
  return false;
}

int RgbaImage::MaxDifference(const RgbaImage& other) const {
  // 256 is one more than two bytes can differ by, so no tolerance up to 255 accepts pictures of
  // different size.
  if (width_ != other.width_ || height_ != other.height_) return 256;
  int d = 0;
  for (size_t i = 0; i < pixels_.size(); ++i) d = std::max(d, std::abs(pixels_[i] - other.pixels_[i]));
  return d;
}

RgbaImage RgbaImage::Difference(const RgbaImage& other, int tol) const {
  RgbaImage out(width_, height_, {0, 0, 0, 255});
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      // The size tests come first because At throws outside a picture. The result has this
      // picture's size: pixels the other one lacks turn red, and whatever the other has beyond
      // this size does not show.
      const bool same = x < other.width_ && y < other.height_ && Near(At(x, y), other.At(x, y), tol) &&
                        std::abs(At(x, y).a - other.At(x, y).a) <= tol;
      if (!same) out.Set(x, y, {255, 0, 0, 255});
    }
  }
  return out;
}

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  // Highest byte first, as PNG stores its numbers: 0x01020304 becomes 01 02 03 04.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length is written: the checksum covers the type and the data but not the
  // length. For IEND, which has no data, it covers just the four letters.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutU32(out, static_cast<uint32_t>(crc));
}

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t GetU32(const std::vector<uint8_t>& in, size_t pos) {
  if (pos + 4 > in.size()) throw std::runtime_error("PNG file ends early");
  // The bytes are widened to uint32_t before shifting; as a plain int, a first byte of 0x80 or
  // more would not fit after the shift by 24.
  return (uint32_t{in[pos]} << 24) | (uint32_t{in[pos + 1]} << 16) | (uint32_t{in[pos + 2]} << 8) | in[pos + 3];
}

}  // namespace

void RgbaImage::SavePng(const std::filesystem::path& file) const {
  std::vector<uint8_t> raw;
  // One extra byte per row for its filter number: a 5 x 3 picture gives 60 + 3 = 63 bytes.
  raw.reserve(pixels_.size() + static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    raw.push_back(0);  // filter: none
    const auto row = pixels_.begin() + static_cast<ptrdiff_t>(y) * width_ * 4;
    raw.insert(raw.end(), row, row + width_ * 4);
  }
  // Goes into compress2 as the room available and comes back as the length used, hence the resize
  // below.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    throw std::runtime_error("PNG compression failed");
  }
  packed.resize(packed_size);

  std::vector<uint8_t> out(kSignature.begin(), kSignature.end());
  std::vector<uint8_t> header;
  PutU32(header, static_cast<uint32_t>(width_));
  PutU32(header, static_cast<uint32_t>(height_));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bit, RGBA, deflate, no filter set, no interlace
  // Two sizes of four bytes and five single bytes make the 13 that LoadPng demands. IHDR has to
  // come first and IEND last.
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});

  // A temporary of its own beside the file, checked to the close and
  // renamed over it: an old picture stays whole when this one fails.
  platform::PlaceFile(out, file);
}

RgbaImage RgbaImage::LoadPng(const std::filesystem::path& file) {
  std::ifstream f(file, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + file.string());
  std::vector<uint8_t> in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (in.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), in.begin())) {
    throw std::runtime_error(file.string() + " is not a PNG file");
  }
  size_t pos = 8;
  uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<uint8_t> idat;
  for (;;) {
    // A file cut off before IEND ends in an exception here or in the next check, so the loop needs
    // no end test of its own.
    const uint32_t len = GetU32(in, pos);
    // The 12 bytes are length, type and checksum, four each. Testing len alone first keeps the sum
    // small, and the second test makes the reads of type and data below stay inside the file.
    if (len > in.size() || pos + 12 + len > in.size()) throw std::runtime_error("PNG chunk larger than the file");
    const std::string type(reinterpret_cast<const char*>(&in[pos + 4]), 4);
    const uint8_t* data = &in[pos + 8];
    if (type == "IHDR") {
      if (len != 13) throw std::runtime_error("bad PNG header");
      width = GetU32(in, pos + 8);
      height = GetU32(in, pos + 12);
      // Byte 8 is the bit depth, 9 the colour type (6 is RGBA, 2 is RGB) and 12 the interlace
      // method.
      if (data[8] != 8 || data[12] != 0 || (data[9] != 6 && data[9] != 2)) {
        throw std::runtime_error("unsupported PNG format in " + file.string());
      }
      channels = data[9] == 6 ? 4 : 3;
      // At the limit the unpacked data is (16384 * 4 + 1) * 16384 = 1073758208 bytes, which still
      // fits 32 bits.
      if (width == 0 || height == 0 || width > 16384 || height > 16384) throw std::runtime_error("bad PNG size");
    } else if (type == "IDAT") {
      // One compressed stream may be split over several IDAT chunks, so they are joined before
      // inflating. Other chunk types are skipped.
      idat.insert(idat.end(), data, data + len);
    } else if (type == "IEND") {
      break;
    }
    pos += 12 + len;
  }
  // channels stays 0 until a header was accepted, so it also tells whether there was one.
  if (channels == 0) throw std::runtime_error("PNG without header");
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
  uLongf raw_size = static_cast<uLongf>((stride + 1) * height);
  std::vector<uint8_t> raw(raw_size);
  // A stream that inflates to fewer bytes than the header promises is refused too, through the
  // length uncompress reports back.
  if (uncompress(raw.data(), &raw_size, idat.data(), static_cast<uLong>(idat.size())) != Z_OK ||
      raw_size != raw.size()) {
    throw std::runtime_error("damaged PNG data in " + file.string());
  }
  RgbaImage img(static_cast<int>(width), static_cast<int>(height));
  std::vector<uint8_t> prev(stride, 0), cur(stride);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* src = &raw[y * (stride + 1) + 1];
    for (size_t i = 0; i < stride; ++i) {
      // a is the same channel of the pixel to the left, b the byte above, c the one above left,
      // all already unfiltered. Neighbours outside the picture count as 0, which is why prev
      // starts as zeros.
      const int a = i >= static_cast<size_t>(channels) ? cur[i - static_cast<size_t>(channels)] : 0;
      const int b = prev[i];
      const int c = i >= static_cast<size_t>(channels) ? prev[i - static_cast<size_t>(channels)] : 0;
      int pred = 0;
      switch (filter) {
        case 0: pred = 0; break;
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          // Takes the neighbour nearest to a + b - c; ties go to a, then b. For a = 10, b = 20, c
          // = 15, p is 15 and the distances are 5, 5 and 0, so c is taken.
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default: throw std::runtime_error("bad PNG filter in " + file.string());
      }
      // The sum wraps modulo 256 as the filters require: 250 + 10 gives 4.
      cur[i] = static_cast<uint8_t>(src[i] + pred);
    }
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = &cur[x * static_cast<size_t>(channels)];
      img.Set(static_cast<int>(x), static_cast<int>(y), {p[0], p[1], p[2], channels == 4 ? p[3] : uint8_t{255}});
    }
    // The finished row becomes the one above. The old bytes left in cur do no harm, since a reads
    // positions already rewritten in the current row.
    std::swap(prev, cur);
  }
  return img;
}

}  // namespace velta::cad::headless
