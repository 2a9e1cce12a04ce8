/*
 * Checks that archives survive writing and reading unchanged and that damaged ones are refused.
 * Most tests start from Sample, which uses all four kinds of item, and work on its bytes. Plain
 * damage is caught by size or checksum, so the test of the finer checks calls Reseal after each
 * change to make both agree again. That test addresses bytes by offset and therefore depends on
 * the exact content of Sample.
 */
#include "report/format/archive.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velta::report {
namespace archive_test {
namespace {

// CRC-32 worked out bit by bit with the reflected polynomial, independent of the archive's own
// code. An empty range gives 0.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

// Sets payload size and checksum again after a test changed the bytes, so
// that the reader's own checks are what refuses them.
void Reseal(std::vector<uint8_t>& b) {
  // 16 is the 12 byte header plus the 4 byte checksum; a shorter buffer would make the subtraction
  // wrap.
  const uint32_t payload = static_cast<uint32_t>(b.size() - 16);
  std::memcpy(&b[8], &payload, 4);
  // Comes after the payload size is stored, because the checksum covers the header too.
  const uint32_t crc = Crc32(b.data(), b.size() - 4);
  std::memcpy(&b[b.size() - 4], &crc, 4);
}

// Changing the fonts, the picture's length or the first item shifts the offsets in
// RefusesDamageThatKeepsTheChecksum.
Archive Sample() {
  Archive a;
  a.fonts = {u"Liberation Sans", u"Liberation Serif"};
  a.pictures.push_back({20000, 10000, {0x89, 'P', 'N', 'G', 1, 2, 3}});
  ArchivePage p1{210000, 297000, {}};
  p1.items.push_back(TextItem{15000, 20000, 0, 800, kTextBold, 0xFF000000, u"Seite 1/2"});
  p1.items.push_back(
      TextItem{15000, 25000, 1, 1300, kTextItalic | kTextUnderline, 0xFF112233, u"\u03b2 = 1.5 mm\u00b2"});
  p1.items.push_back(PictureItem{0, 15000, 30000, 20000, 10000});
  p1.items.push_back(LineItem{15000, 45000, 195000, 45000, 265, 0xFF000000});
  p1.items.push_back(ShapeItem{ShapeKind::Rectangle, 15000, 50000, 180000, 8000, -1, 0xFF000000, 0xFFC0C0C0});
  ArchivePage p2{210000, 297000, {}};
  p2.items.push_back(PictureItem{0, 100000, 30000, 40000, 20000});  // the same picture again
  p2.items.push_back(TextItem{15000, 20000, 0, 800, 0, 0xFF000000, u"Seite 2/2"});
  a.pages = {p1, p2};
  return a;
}

TEST(ReportArchive, WriteReadWriteIsByteIdentical) {
  const Archive a = Sample();
  const auto bytes = WriteArchive(a);
  const Archive back = ReadArchive(bytes);
  EXPECT_EQ(back, a);
  EXPECT_EQ(WriteArchive(back), bytes);
  ASSERT_EQ(back.pages.size(), 2u);
  // The page starts with a picture, which PageTexts leaves out.
  EXPECT_EQ(PageTexts(back.pages[1]), std::vector<std::u16string>{u"Seite 2/2"});
  EXPECT_EQ(back.pictures.size(), 1u);
}

TEST(ReportArchive, EmptyArchiveRoundTrips) {
  const auto bytes = WriteArchive(Archive{});
  EXPECT_EQ(ReadArchive(bytes), Archive{});
}

TEST(ReportArchive, EveryTruncationIsRefused) {
  const auto bytes = WriteArchive(Sample());
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(ReadArchive(cut), ArchiveError) << "length " << n;
  }
}

TEST(ReportArchive, EveryAlteredByteIsRefused) {
  const auto bytes = WriteArchive(Sample());
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto bad = bytes;
    // Flips a single bit, a change that a CRC-32 detects wherever it falls, the stored checksum
    // included.
    bad[i] ^= 0x40;
    EXPECT_THROW(ReadArchive(bad), ArchiveError) << "byte " << i;
  }
}

TEST(ReportArchive, RefusesDamageThatKeepsTheChecksum) {
  const auto good = WriteArchive(Sample());
  // Offsets in the sample: header 12; fonts: count 4, "Liberation Sans" 2+30,
  // "Liberation Serif" 2+32; pictures: count 4, 12 + 7 bytes; pages count 4;
  // first page 12 bytes, then its first item.
  const size_t fonts = 12;
  const size_t pictures = fonts + 4 + 32 + 34;
  const size_t pages = pictures + 4 + 12 + 7;
  // With this sample: pictures at 82, pages at 105, first item at 121.
  const size_t first_item = pages + 4 + 12;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Within the text item the font follows the code and two i32 values, 1 + 4 + 4 = 9, and the
  // style follows font and size, 9 + 4 = 13. The huge counts set the top byte of a little-endian
  // u32, so 2 fonts become 0x7F000002. The trailing byte goes in before the checksum and thus
  // counts as payload.
  const std::vector<Case> cases = {
      {"unknown version", [](auto& b) { b[4] = 2; }},
      {"unknown item", [&](auto& b) { b[first_item] = 9; }},
      {"font out of range", [&](auto& b) { b[first_item + 9] = 7; }},
      {"unknown style bits", [&](auto& b) { b[first_item + 13] = 0x80; }},
      {"huge font count", [&](auto& b) { b[fonts + 3] = 0x7F; }},
      {"huge picture size", [&](auto& b) { b[pictures + 4 + 11] = 0x7F; }},
      {"huge page count", [&](auto& b) { b[pages + 3] = 0x7F; }},
      {"trailing bytes", [](auto& b) { b.insert(b.end() - 4, 0); }},
      {"page of zero width", [&](auto& b) { std::memset(&b[pages + 4], 0, 4); }},
  };
  for (const auto& c : cases) {
    auto bad = good;
    c.damage(bad);
    Reseal(bad);
    EXPECT_THROW(ReadArchive(bad), ArchiveError) << c.what;
  }
  // The untouched archive passes through the same resealing.
  auto same = good;
  // Shows that Reseal alone does not cause a refusal; otherwise the cases above could pass for the
  // wrong reason.
  Reseal(same);
  EXPECT_NO_THROW(ReadArchive(same));
}

TEST(ReportArchive, WriterRefusesWhatTheReaderWouldRefuse) {
  Archive a = Sample();
  // The sample holds one picture, so 0 is the only valid index.
  a.pages[0].items.push_back(PictureItem{5, 0, 0, 1, 1});
  EXPECT_THROW(WriteArchive(a), ArchiveError);
  Archive b = Sample();
  // One micrometre beyond the limit.
  b.pages[0].items.push_back(TextItem{kArchiveMaxLength + 1, 0, 0, 800, 0, 0, u"x"});
  EXPECT_THROW(WriteArchive(b), ArchiveError);
}

}  // namespace
}  // namespace archive_test
}  // namespace velta::report
