// The finished report: a compact list of pages, each a list of drawing items
// (text runs, pictures, lines, rectangles and ellipses). The layout produces
// it, the painter draws it onto a screen image, a printer or a PDF, and it can
// be written to a byte stream and read back.
//
// Lengths are integer micrometres from the top left corner of the paper; text
// sizes are hundredths of a point; colours are 0xAARRGGBB. A text item holds
// one line that the layout has already broken and placed: x is where the line
// starts, baseline the vertical position of its baseline.
//
// Byte format (little-endian), version 1:
//   "VRPA", u16 version, u16 0, u32 payload size, payload, u32 CRC-32 of all
//   bytes before it.
//   payload: u32 font count, fonts (u16 length, UTF-16 code units);
//            u32 picture count, pictures (i32 width, i32 height, u32 size, bytes);
//            u32 page count, pages (i32 width, i32 height, u32 item count, items).
//   items:   u8 code, then by code
//            1 text    i32 x, i32 baseline, u16 font, u16 size, u8 style, u32 colour,
//                      u16 length, UTF-16 code units
//            2 picture u32 picture, i32 x, i32 y, i32 width, i32 height
//            3 line    i32 x1, i32 y1, i32 x2, i32 y2, i32 pen width, u32 colour
//            4 shape   u8 kind, i32 x, i32 y, i32 width, i32 height, i32 pen width,
//                      u32 pen colour, u32 brush colour
// A picture is stored once however often pages show it (the bytes of an
// encoded image, PNG or JPEG, with its natural size in micrometres).
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace velta::report {

class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr uint16_t kArchiveVersion = 1;
// Every coordinate and size stays within ten metres.
inline constexpr int32_t kArchiveMaxLength = 10'000'000;

enum TextStyle : uint8_t {
  kTextBold = 1,
  kTextItalic = 2,
  kTextUnderline = 4,
  kTextStrikeOut = 8,
};
inline constexpr uint8_t kTextStyleMask = 15;

enum class ShapeKind : uint8_t { Rectangle = 1, RoundRect = 2, Ellipse = 3 };

struct TextItem {
  int32_t x = 0;
  int32_t baseline = 0;
  uint16_t font = 0;     // index into Archive::fonts
  uint16_t size = 1000;  // hundredths of a point
  uint8_t style = 0;     // TextStyle bits
  uint32_t colour = 0xFF000000;
  std::u16string text;
  bool operator==(const TextItem&) const = default;
};

struct PictureItem {
  uint32_t picture = 0;  // index into Archive::pictures
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PictureItem&) const = default;
};

struct LineItem {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t penWidth = 0;  // 0 draws the thinnest line the device has
  uint32_t colour = 0xFF000000;
  bool operator==(const LineItem&) const = default;
};

struct ShapeItem {
  ShapeKind kind = ShapeKind::Rectangle;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t penWidth = 0;  // negative: no outline
  uint32_t penColour = 0xFF000000;
  uint32_t brushColour = 0;  // alpha 0: not filled
  bool operator==(const ShapeItem&) const = default;
};

using PageItem = std::variant<TextItem, PictureItem, LineItem, ShapeItem>;

struct ArchivePage {
  int32_t width = 0, height = 0;
  std::vector<PageItem> items;
  bool operator==(const ArchivePage&) const = default;
};

struct ArchivePicture {
  int32_t width = 0, height = 0;  // natural size
  std::vector<uint8_t> data;      // encoded image
  bool operator==(const ArchivePicture&) const = default;
};

struct Archive {
  std::vector<std::u16string> fonts;
  std::vector<ArchivePicture> pictures;
  std::vector<ArchivePage> pages;
  bool operator==(const Archive&) const = default;
};

// Writes the archive; ArchiveError when it holds something the reader would
// refuse (a reference out of range, a length out of range, a text too long).
std::vector<uint8_t> WriteArchive(const Archive& archive);

// Reads an archive from outside input. Every count and length is checked
// against what remains before anything is allocated; an unknown version,
// an unknown item, a reference out of range, a wrong checksum, truncated or
// trailing bytes fail the whole archive with ArchiveError.
Archive ReadArchive(std::span<const uint8_t> bytes);

// The texts of one page in item order (for tests and searches).
std::vector<std::u16string> PageTexts(const ArchivePage& page);

}  // namespace velta::report
