/*
 * Converts a report archive to a little-endian byte image and back. The image is a 12-byte header,
 * a payload of fonts, pictures and pages with their items, and a CRC-32 at the end. WriteArchive
 * checks the parts, encodes them through Writer, then fills in the payload size and appends the
 * checksum. ReadArchive verifies header, size and checksum before Reader decodes the payload in
 * the same order. Both directions share the check functions, and broken rules are reported as
 * ArchiveError.
 */
#include "report/format/archive.h"

#include <array>
#include <cstring>
#include <string>

namespace velta::report {
namespace {

constexpr char kMagic[4] = {'V', 'R', 'P', 'A'};
constexpr size_t kHeaderSize = 12;  // magic, version, reserved, payload size
constexpr size_t kTrailerSize = 4;  // CRC-32

// These codes are stored as the first byte of an item, so changing one makes existing archives
// unreadable.
enum ItemCode : uint8_t { kText = 1, kPicture = 2, kLine = 3, kShape = 4 };

// Smallest encoded size of each record, used to check counts before allocating.
constexpr size_t kMinFont = 2;
// Width, height and data size, 4 bytes each.
constexpr size_t kMinPicture = 12;
// Width, height and item count, 4 bytes each.
constexpr size_t kMinPage = 12;
// Code 1, x 4, baseline 4, font 2, size 2, style 1, colour 4 and text length 2 make 20. The others
// need 21, 25 and 30 bytes. If an encoding gets shorter, this must follow, or valid counts would
// be refused.
constexpr size_t kMinItem = 20;  // a text item without characters is the smallest

// The common reflected CRC-32, one table lookup per byte. The table is built on the first call.
// Empty input gives 0, and the ASCII digits 123456789 give 0xCBF43926.
uint32_t Crc32(std::span<const uint8_t> bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Positions may be negative, sizes may not; both share the same upper limit.
bool LengthOk(int32_t v) { return v >= -kArchiveMaxLength && v <= kArchiveMaxLength; }
bool SizeOk(int32_t v) { return v >= 0 && v <= kArchiveMaxLength; }

// Checks shared by the writer and the reader, so that nothing is written that
// would not read back.
void CheckItem(const Archive& a, const PageItem& item) {
  struct Check {
    const Archive& a;
    void operator()(const TextItem& t) const {
      // Indexes are checked against the tables of the archive, so fonts and pictures must be
      // filled in before items are checked. With 3 fonts, 0 to 2 are valid.
      if (t.font >= a.fonts.size()) throw ArchiveError("text item refers to a missing font");
      if (!LengthOk(t.x) || !LengthOk(t.baseline)) throw ArchiveError("text position out of range");
      if (t.size == 0) throw ArchiveError("text size is zero");
      if (t.style & ~kTextStyleMask) throw ArchiveError("unknown text style");
      // The length is stored in 16 bits and counts UTF-16 units, so a surrogate pair counts as
      // two.
      if (t.text.size() > 0xFFFF) throw ArchiveError("text item too long");
    }
    void operator()(const PictureItem& p) const {
      if (p.picture >= a.pictures.size()) throw ArchiveError("picture item refers to a missing picture");
      if (!LengthOk(p.x) || !LengthOk(p.y) || !SizeOk(p.width) || !SizeOk(p.height))
        throw ArchiveError("picture rectangle out of range");
    }
    void operator()(const LineItem& l) const {
      if (!LengthOk(l.x1) || !LengthOk(l.y1) || !LengthOk(l.x2) || !LengthOk(l.y2) || !SizeOk(l.penWidth))
        throw ArchiveError("line out of range");
    }
    void operator()(const ShapeItem& s) const {
      // ReadItem casts a raw byte to ShapeKind, so this test is what turns away unknown values
      // when reading.
      if (s.kind != ShapeKind::Rectangle && s.kind != ShapeKind::RoundRect && s.kind != ShapeKind::Ellipse)
        throw ArchiveError("unknown shape kind");
      // A shape accepts a pen width of -1, which a line does not.
      if (!LengthOk(s.x) || !LengthOk(s.y) || !SizeOk(s.width) || !SizeOk(s.height) || s.penWidth < -1 ||
          s.penWidth > kArchiveMaxLength)
        throw ArchiveError("shape out of range");
    }
  };
  std::visit(Check{a}, item);
}

void CheckTables(const Archive& a) {
  // Text items store the font index in 16 bits.
  if (a.fonts.size() > 0xFFFF) throw ArchiveError("too many fonts");
  for (const auto& f : a.fonts)
    if (f.size() > 0xFFFF) throw ArchiveError("font name too long");
  for (const auto& p : a.pictures) {
    if (!SizeOk(p.width) || !SizeOk(p.height)) throw ArchiveError("picture size out of range");
    if (p.data.size() > 0xFFFFFFFFu) throw ArchiveError("picture too large");
  }
}

void CheckPage(const ArchivePage& page) {
  // Unlike a picture, a page may not have a zero width or height.
  if (page.width <= 0 || page.height <= 0 || page.width > kArchiveMaxLength || page.height > kArchiveMaxLength)
    throw ArchiveError("page size out of range");
}

class Writer {
 public:
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Text(const std::u16string& s) {
    // The cast loses nothing because CheckTables and CheckItem limit the length to 0xFFFF
    // beforehand. The text AB becomes 02 00 41 00 42 00.
    U16(static_cast<uint16_t>(s.size()));
    for (char16_t c : s) U16(static_cast<uint16_t>(c));
  }
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  std::vector<uint8_t> out_;
};

// Reads forward through bytes it does not own, so they must outlive it. Need runs before the
// position moves, which keeps pos_ within the input and remaining() from wrapping.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> in) : in_(in) {}
  size_t remaining() const { return in_.size() - pos_; }
  void Need(size_t n) const {
    if (remaining() < n) throw ArchiveError("archive is truncated");
  }
  uint8_t U8() {
    Need(1);
    return in_[pos_++];
  }
  uint16_t U16() {
    Need(2);
    const uint16_t v = static_cast<uint16_t>(in_[pos_] | (in_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    Need(4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  std::u16string Text() {
    const uint16_t n = U16();
    // The whole text is checked for before the string is allocated.
    Need(size_t{n} * 2);
    std::u16string s(n, u'\0');
    for (auto& c : s) c = static_cast<char16_t>(U16());
    return s;
  }
  // A count of records of at least min_size bytes each.
  uint32_t Count(size_t min_size) {
    const uint32_t n = U32();
    // Stops a damaged count from causing a huge reserve. With 100 bytes left and a minimum of 20,
    // a count of 5 passes and 6 throws.
    if (min_size != 0 && n > remaining() / min_size) throw ArchiveError("archive count exceeds its data");
    return n;
  }
  std::vector<uint8_t> Bytes(uint32_t n) {
    Need(n);
    std::vector<uint8_t> v(in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                           in_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return v;
  }

 private:
  std::span<const uint8_t> in_;
  size_t pos_ = 0;
};

// The order of fields here is the file format and must match ReadItem.
void WriteItem(Writer& w, const PageItem& item) {
  struct Put {
    Writer& w;
    void operator()(const TextItem& t) const {
      w.U8(kText);
      w.I32(t.x);
      w.I32(t.baseline);
      w.U16(t.font);
      w.U16(t.size);
      w.U8(t.style);
      w.U32(t.colour);
      w.Text(t.text);
    }
    void operator()(const PictureItem& p) const {
      w.U8(kPicture);
      w.U32(p.picture);
      w.I32(p.x);
      w.I32(p.y);
      w.I32(p.width);
      w.I32(p.height);
    }
    void operator()(const LineItem& l) const {
      w.U8(kLine);
      w.I32(l.x1);
      w.I32(l.y1);
      w.I32(l.x2);
      w.I32(l.y2);
      w.I32(l.penWidth);
      w.U32(l.colour);
    }
    void operator()(const ShapeItem& s) const {
      w.U8(kShape);
      w.U8(static_cast<uint8_t>(s.kind));
      w.I32(s.x);
      w.I32(s.y);
      w.I32(s.width);
      w.I32(s.height);
      w.I32(s.penWidth);
      w.U32(s.penColour);
      w.U32(s.brushColour);
    }
  };
  std::visit(Put{w}, item);
}

// Decodes one item without judging its values; the caller passes the result to CheckItem.
PageItem ReadItem(Reader& r) {
  switch (r.U8()) {
    case kText: {
      TextItem t;
      t.x = r.I32();
      t.baseline = r.I32();
      t.font = r.U16();
      t.size = r.U16();
      t.style = r.U8();
      t.colour = r.U32();
      t.text = r.Text();
      return t;
    }
    case kPicture: {
      PictureItem p;
      p.picture = r.U32();
      p.x = r.I32();
      p.y = r.I32();
      p.width = r.I32();
      p.height = r.I32();
      return p;
    }
    case kLine: {
      LineItem l;
      l.x1 = r.I32();
      l.y1 = r.I32();
      l.x2 = r.I32();
      l.y2 = r.I32();
      l.penWidth = r.I32();
      l.colour = r.U32();
      return l;
    }
    case kShape: {
      ShapeItem s;
      s.kind = static_cast<ShapeKind>(r.U8());
      s.x = r.I32();
      s.y = r.I32();
      s.width = r.I32();
      s.height = r.I32();
      s.penWidth = r.I32();
      s.penColour = r.U32();
      s.brushColour = r.U32();
      return s;
    }
    // Items carry no length of their own, so an unknown one cannot be skipped.
    default: throw ArchiveError("archive holds an unknown item");
  }
}

}  // namespace

std::vector<uint8_t> WriteArchive(const Archive& archive) {
  // Runs before anything is encoded, because Writer::Text would otherwise cut an overlong length
  // to 16 bits.
  CheckTables(archive);
  if (archive.pictures.size() > 0xFFFFFFFFu || archive.pages.size() > 0xFFFFFFFFu)
    throw ArchiveError("archive too large");
  Writer w;
  for (char c : kMagic) w.U8(static_cast<uint8_t>(c));
  w.U16(kArchiveVersion);
  // Reserved; ReadArchive refuses any value but 0.
  w.U16(0);
  w.U32(0);  // payload size, filled in below
  w.U32(static_cast<uint32_t>(archive.fonts.size()));
  for (const auto& f : archive.fonts) w.Text(f);
  w.U32(static_cast<uint32_t>(archive.pictures.size()));
  for (const auto& p : archive.pictures) {
    w.I32(p.width);
    w.I32(p.height);
    w.U32(static_cast<uint32_t>(p.data.size()));
    w.bytes().insert(w.bytes().end(), p.data.begin(), p.data.end());
  }
  w.U32(static_cast<uint32_t>(archive.pages.size()));
  for (const auto& page : archive.pages) {
    CheckPage(page);
    if (page.items.size() > 0xFFFFFFFFu) throw ArchiveError("page has too many items");
    w.I32(page.width);
    w.I32(page.height);
    w.U32(static_cast<uint32_t>(page.items.size()));
    for (const auto& item : page.items) {
      CheckItem(archive, item);
      WriteItem(w, item);
    }
  }
  auto& out = w.bytes();
  const size_t payload = out.size() - kHeaderSize;
  // Leaves room for the trailer, so that payload and checksum together still fit in 32 bits.
  if (payload > 0xFFFFFFFFu - kTrailerSize) throw ArchiveError("archive too large");
  // Overwrites the placeholder at bytes 8 to 11, low byte first: a payload of 300 is stored as 2C
  // 01 00 00.
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(payload >> (8 * i));
  // The checksum covers the header too, so it is computed after the size is filled in and before
  // the trailer is appended.
  const uint32_t crc = Crc32(out);
  w.U32(crc);
  // out is a reference to the vector inside the writer, so without the move the whole image would
  // be copied.
  return std::move(out);
}

Archive ReadArchive(std::span<const uint8_t> bytes) {
  // Also keeps the subtractions from the size below from wrapping.
  if (bytes.size() < kHeaderSize + kTrailerSize) throw ArchiveError("archive is truncated");
  if (std::memcmp(bytes.data(), kMagic, 4) != 0) throw ArchiveError("not a report archive");
  Reader head(bytes.subspan(4, kHeaderSize - 4));
  const uint16_t version = head.U16();
  // Tested before the checksum, so an archive of another version is reported as such.
  if (version != kArchiveVersion)
    throw ArchiveError("report archive version " + std::to_string(version) + " is not supported");
  if (head.U16() != 0) throw ArchiveError("report archive header is damaged");
  const uint32_t payload = head.U32();
  // The size must match exactly, so added bytes are refused as well as missing ones. A 40-byte
  // archive must state a payload of 24.
  if (payload != bytes.size() - kHeaderSize - kTrailerSize) throw ArchiveError("archive is truncated");
  Reader trailer(bytes.subspan(bytes.size() - kTrailerSize));
  if (trailer.U32() != Crc32(bytes.first(bytes.size() - kTrailerSize)))
    throw ArchiveError("report archive checksum does not match");

  // The trailer is left out of this span, so a wrong length inside the payload cannot consume the
  // checksum as data.
  Reader r(bytes.subspan(kHeaderSize, payload));
  Archive a;
  const uint32_t fonts = r.Count(kMinFont);
  if (fonts > 0xFFFF) throw ArchiveError("too many fonts");
  a.fonts.reserve(fonts);
  for (uint32_t i = 0; i < fonts; ++i) a.fonts.push_back(r.Text());
  const uint32_t pictures = r.Count(kMinPicture);
  a.pictures.reserve(pictures);
  for (uint32_t i = 0; i < pictures; ++i) {
    ArchivePicture p;
    p.width = r.I32();
    p.height = r.I32();
    p.data = r.Bytes(r.U32());
    a.pictures.push_back(std::move(p));
  }
  // Must come before the pages, whose items are checked against these tables.
  CheckTables(a);
  const uint32_t pages = r.Count(kMinPage);
  a.pages.reserve(pages);
  for (uint32_t i = 0; i < pages; ++i) {
    ArchivePage page;
    page.width = r.I32();
    page.height = r.I32();
    CheckPage(page);
    const uint32_t items = r.Count(kMinItem);
    page.items.reserve(items);
    for (uint32_t k = 0; k < items; ++k) {
      page.items.push_back(ReadItem(r));
      // Checked after being added; if it throws, the partly built archive is discarded.
      CheckItem(a, page.items.back());
    }
    a.pages.push_back(std::move(page));
  }
  // The records must use up the payload exactly.
  if (r.remaining() != 0) throw ArchiveError("report archive has trailing bytes");
  return a;
}

// Copies the texts in item order, empty ones included, and passes over other kinds of item.
std::vector<std::u16string> PageTexts(const ArchivePage& page) {
  std::vector<std::u16string> texts;
  for (const auto& item : page.items)
    if (const auto* t = std::get_if<TextItem>(&item)) texts.push_back(t->text);
  return texts;
}

}  // namespace velta::report
