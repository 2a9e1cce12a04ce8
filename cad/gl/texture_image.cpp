/*
 * Turns Windows bitmap bytes into the bottom-up RGBA pictures used as textures, and turns such
 * pictures back into bitmap files. ReadBitmap works through header, colour masks, colour table and
 * pixel range in that order, since each step fixes the offset where the next begins, and only then
 * converts the rows. The TextureImage constructor checks side lengths and byte count again, so
 * pictures made by the program obey the same limits. WriteBitmap relies on those limits for its
 * 32-bit sizes.
 */
#include "cad/gl/texture_image.h"

#include <atomic>
#include <bit>

namespace velta::cad::gl {

namespace {

// Counts up atomically, so pictures made on different threads get different serials. The first is
// 1, and a serial is used up even when the constructor then throws.
std::atomic<uint64_t> g_next_serial{1};

// Reads little-endian whatever the machine's byte order. There is no bounds check here: the caller
// must have made sure that four bytes exist at this offset.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
int32_t I32(std::span<const uint8_t> b, size_t at) { return static_cast<int32_t>(U32(b, at)); }

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One colour channel of a bit-field pixel, scaled to 0..255.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  // A missing mask counts as fully opaque. This also keeps a zero away from the shift and the
  // division below.
  if (mask == 0) return 255;
  const int shift = std::countr_zero(mask);
  const uint32_t max = mask >> shift;
  const uint32_t v = (pixel & mask) >> shift;
  // Adding half of max rounds to the nearest value. With mask 0x7C00 and a field of 16, max is 31
  // and (4080 + 15) / 31 gives 132. The product is 64 bits wide because a long mask times 255
  // would overflow 32 bits.
  return static_cast<uint8_t>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
}

}  // namespace

TextureImage::TextureImage(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)), serial_(g_next_serial.fetch_add(1)) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    throw PictureError("a texture picture must be 1 to " + std::to_string(kMaxSide) + " pixels wide and high, not " +
                       std::to_string(width) + " x " + std::to_string(height));
  }
  // The sides are known to be at most 4096 here, so the product stays within 64 MiB and cannot
  // overflow.
  if (rgba_.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    throw PictureError("the texture picture's bytes do not match its size");
  }
}

std::shared_ptr<const TextureImage> ReadBitmap(std::span<const uint8_t> bytes, const std::string& name) {
  auto fail = [&](const std::string& why) -> PictureError {
    return PictureError("\"" + name + "\" is not a bitmap that can be read: " + why);
  };
  // A file begins with its 14-byte file header; an embedded bitmap with the
  // information header itself.
  size_t info = 0;
  uint64_t pixels_at = 0;
  const bool file = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
  if (file) {
    if (bytes.size() < 14) throw fail("the file header is cut off");
    pixels_at = U32(bytes, 10);
    info = 14;
  }
  if (bytes.size() < info + 40) throw fail("the information header is cut off");
  // The header states its own length; 40 bytes is the shortest one accepted. Comparing with the
  // bytes left after info avoids an addition that could wrap.
  const uint32_t header_size = U32(bytes, info);
  if (header_size < 40 || header_size > bytes.size() - info) throw fail("unknown information header");
  const int32_t width = I32(bytes, info + 4);
  const int32_t raw_height = I32(bytes, info + 8);
  const uint16_t planes = U16(bytes, info + 12);
  const uint16_t bits = U16(bytes, info + 14);
  const uint32_t compression = U32(bytes, info + 16);
  const uint32_t colours_used = U32(bytes, info + 32);
  if (planes != 1) throw fail("more than one plane");
  // INT32_MIN has no positive counterpart in 32 bits, so it must be refused before the sign is
  // turned below.
  if (raw_height == INT32_MIN) throw fail("bad height");
  const bool top_down = raw_height < 0;
  const int32_t height = top_down ? -raw_height : raw_height;
  if (width < 1 || height < 1 || width > TextureImage::kMaxSide || height > TextureImage::kMaxSide) {
    throw fail("size " + std::to_string(width) + " x " + std::to_string(height) + " outside 1 to " +
               std::to_string(TextureImage::kMaxSide) + " pixels");
  }
  constexpr uint32_t kRgb = 0, kBitFields = 3;
  if (bits != 8 && bits != 24 && bits != 32) throw fail(std::to_string(bits) + " bits per pixel");
  if (compression != kRgb && !(compression == kBitFields && bits == 32)) throw fail("compressed pixels");

  size_t after_header = info + header_size;
  uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  if (compression == kBitFields) {
    // The masks follow a 40-byte header and are part of the longer ones.
    const size_t at = header_size == 40 ? after_header : info + 40;
    if (bytes.size() < at + 12) throw fail("the colour masks are cut off");
    for (int i = 0; i < 3; ++i) masks[i] = U32(bytes, at + 4 * static_cast<size_t>(i));
    // Headers of 56 bytes or more also carry an alpha mask. Otherwise masks[3] stays 0 and Channel
    // makes every pixel opaque.
    if (header_size >= 56 && bytes.size() >= at + 16) masks[3] = U32(bytes, at + 12);
    if (header_size == 40) after_header += 12;
    // Each colour has a mask of one run of bits, and no bit belongs to two
    // channels (the alpha mask may be empty).
    uint32_t taken = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t m = masks[i];
      if (m == 0) {
        if (i < 3) throw fail("a colour mask is empty");
        continue;
      }
      // Shifted down, a single run has the form 2^n - 1, so adding 1 shares no bit with it: 0x1F &
      // 0x20 is 0. A mask with a gap such as 5 gives 5 & 6 = 4 and is refused.
      const uint32_t run = m >> std::countr_zero(m);
      if ((run & (run + 1)) != 0) throw fail("a colour mask is not one run of bits");
      if ((taken & m) != 0) throw fail("the colour masks overlap");
      taken |= m;
    }
  }
  std::vector<uint8_t> palette;  // RGB triples
  if (bits == 8) {
    // A count of 0 stands for the full table of 256 entries.
    const uint32_t count = colours_used == 0 ? 256 : colours_used;
    if (count > 256) throw fail("more than 256 colours in the colour table");
    if (bytes.size() - after_header < static_cast<size_t>(count) * 4) throw fail("the colour table is cut off");
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = after_header + 4 * static_cast<size_t>(i);
      // Table entries are stored as blue, green, red and a fourth byte that is dropped.
      palette.insert(palette.end(), {bytes[at + 2], bytes[at + 1], bytes[at]});
    }
    after_header += static_cast<size_t>(count) * 4;
    // Padding to 256 entries keeps the lookup below in range for each possible index byte, without
    // a check per pixel.
    palette.resize(256 * 3, 0);  // indices beyond the table are black
  }
  // An embedded bitmap has no file header to give a pixel offset, so its pixels follow directly
  // after the masks or colour table.
  if (!file) pixels_at = after_header;
  if (pixels_at < after_header) throw fail("the pixels begin inside the header");
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes.
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  // The offset is tested first so that the subtraction cannot wrap. After this check the loops
  // below may read each row without looking at the size again.
  if (pixels_at > bytes.size() || stride * static_cast<uint64_t>(height) > bytes.size() - pixels_at) {
    throw fail("the pixels are cut off");
  }

  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int32_t row = 0; row < height; ++row) {
    // Our row 0 is the bottom one.
    const int32_t y = top_down ? height - 1 - row : row;
    const uint8_t* src = bytes.data() + pixels_at + stride * static_cast<uint64_t>(row);
    uint8_t* dst = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int32_t x = 0; x < width; ++x, dst += 4) {
      switch (bits) {
        case 8: {
          const uint8_t* c = palette.data() + static_cast<size_t>(src[x]) * 3;
          dst[0] = c[0];
          dst[1] = c[1];
          dst[2] = c[2];
          dst[3] = 255;
          break;
        }
        case 24:
          dst[0] = src[3 * x + 2];
          dst[1] = src[3 * x + 1];
          dst[2] = src[3 * x];
          dst[3] = 255;
          break;
        default: {
          const uint32_t p = static_cast<uint32_t>(src[4 * x]) | static_cast<uint32_t>(src[4 * x + 1]) << 8 |
                             static_cast<uint32_t>(src[4 * x + 2]) << 16 | static_cast<uint32_t>(src[4 * x + 3]) << 24;
          dst[0] = Channel(p, masks[0]);
          dst[1] = Channel(p, masks[1]);
          dst[2] = Channel(p, masks[2]);
          // The fourth byte of an uncompressed pixel is unused (often 0).
          dst[3] = compression == kBitFields ? Channel(p, masks[3]) : 255;
          break;
        }
      }
    }
  }
  return std::make_shared<const TextureImage>(width, height, std::move(rgba));
}

std::vector<uint8_t> WriteBitmap(const TextureImage& image) {
  // Each row is rounded up to a multiple of 4 bytes: width 2 needs 6 bytes and gets 8. At 4096 x
  // 4096 the pixels take about 50 million bytes, so 32 bits suffice.
  const uint32_t stride = (static_cast<uint32_t>(image.Width()) * 3 + 3) / 4 * 4;
  const uint32_t pixel_bytes = stride * static_cast<uint32_t>(image.Height());
  std::vector<uint8_t> out;
  out.reserve(54 + pixel_bytes);
  out.push_back('B');
  out.push_back('M');
  // The pixels start at byte 54, after the 14-byte file header and the 40-byte information header.
  Put32(out, 54 + pixel_bytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.Width()));
  // A positive height marks the rows as bottom-up, which is the order Pixel counts in, so they are
  // written without flipping.
  Put32(out, static_cast<uint32_t>(image.Height()));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, pixel_bytes);
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const uint8_t* p = image.Pixel(x, y);
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
    // Fills the row up to stride with 0 to 3 zero bytes.
    out.resize(out.size() + (stride - static_cast<uint32_t>(image.Width()) * 3), 0);
  }
  return out;
}

}  // namespace velta::cad::gl
