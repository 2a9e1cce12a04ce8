/*
 * Tests the version record reader on ELF images built in memory and on real files. MakeElf lays
 * out a valid image and keeps the offsets of its fields in Image; the tests read it whole, cut it
 * short, or overwrite a field through those offsets and then expect no version. Both ELF classes
 * go through the same cases, as their field widths and offsets differ.
 */
#include "platform/version_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"

using velta::platform::FileVersion;
using velta::platform::ParseFileVersion;
using velta::platform::ReadFileVersion;

namespace version_record_test {
namespace {

// Writes the low n bytes of v, lowest first: 0x1234 with n = 2 gives 34 12. Higher bytes are
// dropped, so one 64-bit value serves both word sizes. The vector does not grow; the range must
// already exist.
void Put(std::vector<uint8_t>& b, size_t at, uint64_t v, size_t n) {
  for (size_t i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A minimal little-endian ELF image: the file header, the section-name table,
// the version record and three section headers (null, names, record).
struct Image {
  std::vector<uint8_t> bytes;
  size_t shoff = 0, entsize = 0;
  size_t name_field = 0, offset_field = 0, size_field = 0;  // within a section header
  // Width of an offset or size field: 8 bytes in ELF64, 4 in ELF32.
  size_t word = 0;
  size_t rec_at = 0;
  size_t shoff_at = 0, shnum_at = 0, shstrndx_at = 0;
  size_t Entry(size_t i) const { return shoff + i * entsize; }
};

// For ELF64 the names start at 64, the record at 64 + 26 = 90 and the section headers at 90 + 16 =
// 106, 298 bytes in all; for ELF32 these are 52, 78, 94 and 214.
Image MakeElf(bool is64, FileVersion v) {
  Image im;
  const size_t hdr = is64 ? 64 : 52;
  im.entsize = is64 ? 64 : 40;
  im.word = is64 ? 8 : 4;
  im.name_field = 0;
  im.offset_field = is64 ? 24 : 16;
  im.size_field = is64 ? 32 : 20;
  im.shoff_at = is64 ? 0x28 : 0x20;
  im.shnum_at = is64 ? 0x3C : 0x30;
  im.shstrndx_at = is64 ? 0x3E : 0x32;
  // The length is explicit because the text starts with a zero byte. ".shstrtab" begins at offset
  // 1 and ".velta_version" at 11, the name values put into the section headers below.
  const std::string names("\0.shstrtab\0.velta_version\0", 26);
  const size_t names_at = hdr, rec_at = names_at + names.size();
  im.rec_at = rec_at;
  im.shoff = rec_at + 16;
  im.bytes.assign(im.shoff + 3 * im.entsize, 0);
  auto& b = im.bytes;
  b[0] = 0x7f, b[1] = 'E', b[2] = 'L', b[3] = 'F', b[4] = is64 ? 2 : 1, b[5] = 1, b[6] = 1;
  Put(b, im.shoff_at, im.shoff, im.word);
  Put(b, is64 ? 0x3A : 0x2E, im.entsize, 2);
  Put(b, im.shnum_at, 3, 2);
  Put(b, im.shstrndx_at, 1, 2);
  std::memcpy(&b[names_at], names.data(), names.size());
  std::memcpy(&b[rec_at], "VELTAVER", 8);
  Put(b, rec_at + 8, v.major, 2);
  Put(b, rec_at + 10, v.minor, 2);
  Put(b, rec_at + 12, v.release, 2);
  Put(b, rec_at + 14, v.build, 2);
  // section 1: the name table
  Put(b, im.Entry(1) + 0, 1, 4);
  // Type 3 is a string table; type 1, used for the record, is a section whose bytes are in the
  // file.
  Put(b, im.Entry(1) + 4, 3, 4);
  Put(b, im.Entry(1) + im.offset_field, names_at, im.word);
  Put(b, im.Entry(1) + im.size_field, names.size(), im.word);
  // section 2: the record
  Put(b, im.Entry(2) + 0, 11, 4);
  Put(b, im.Entry(2) + 4, 1, 4);
  Put(b, im.Entry(2) + im.offset_field, rec_at, im.word);
  Put(b, im.Entry(2) + im.size_field, 16, im.word);
  return im;
}

TEST(VersionRecord, ReadsRecordOfElf64AndElf32) {
  const FileVersion v{2, 1, 0, 37};
  for (bool is64 : {true, false}) {
    const Image im = MakeElf(is64, v);
    EXPECT_EQ(ParseFileVersion(im.bytes), v) << (is64 ? "ELF64" : "ELF32");
  }
}

// The record's own section header comes last in the image, so even a cut of one byte damages
// something the reader needs.
TEST(VersionRecord, EveryTruncationIsRejected) {
  for (bool is64 : {true, false}) {
    const Image im = MakeElf(is64, {1, 2, 3, 4});
    for (size_t n = 0; n < im.bytes.size(); ++n) {
      // An exact-size copy, so that a read past the end is caught by the sanitizer.
      const std::vector<uint8_t> cut(im.bytes.begin(), im.bytes.begin() + n);
      EXPECT_FALSE(ParseFileVersion(cut).has_value()) << n;
    }
  }
}

TEST(VersionRecord, DamagedHeadersAreRejected) {
  struct Case {
    const char* what;
    void (*damage)(Image&);
  };
  // Each case spoils a fresh image just past a limit: index 3 where three sections allow 0 to 2,
  // size 15 for a record of 16, or an offset 8 bytes before the end. In the wrapping cases offset
  // plus size overflows the field's width, so a plain sum would look small and in range.
  const Case cases[] = {
      {"not ELF", [](Image& im) { im.bytes[1] = 'X'; }},
      {"big-endian", [](Image& im) { im.bytes[5] = 2; }},
      {"unknown class", [](Image& im) { im.bytes[4] = 3; }},
      {"table beyond the end", [](Image& im) { Put(im.bytes, im.shoff_at, im.bytes.size(), im.word); }},
      {"table offset wraps", [](Image& im) { Put(im.bytes, im.shoff_at, ~uint64_t{0}, im.word); }},
      {"too many sections", [](Image& im) { Put(im.bytes, im.shnum_at, 0xfff0, 2); }},
      {"name table index out of range", [](Image& im) { Put(im.bytes, im.shstrndx_at, 3, 2); }},
      {"name table beyond the end",
       [](Image& im) { Put(im.bytes, im.Entry(1) + im.offset_field, im.bytes.size() - 4, im.word); }},
      {"name table size huge",
       [](Image& im) { Put(im.bytes, im.Entry(1) + im.size_field, ~uint64_t{0} >> 1, im.word); }},
      {"record name out of range", [](Image& im) { Put(im.bytes, im.Entry(2), 5000, 4); }},
      {"record beyond the end",
       [](Image& im) { Put(im.bytes, im.Entry(2) + im.offset_field, im.bytes.size() - 8, im.word); }},
      {"record offset wraps",
       [](Image& im) { Put(im.bytes, im.Entry(2) + im.offset_field, ~uint64_t{0} - 4, im.word); }},
      {"record too short", [](Image& im) { Put(im.bytes, im.Entry(2) + im.size_field, 15, im.word); }},
      {"record without bytes (NOBITS)", [](Image& im) { Put(im.bytes, im.Entry(2) + 4, 8, 4); }},
      {"bad magic", [](Image& im) { im.bytes[im.rec_at] = 'X'; }},
  };
  for (bool is64 : {true, false}) {
    for (const Case& c : cases) {
      Image im = MakeElf(is64, {1, 2, 3, 4});
      c.damage(im);
      EXPECT_FALSE(ParseFileVersion(im.bytes).has_value()) << c.what << (is64 ? " (64)" : " (32)");
    }
  }
}

TEST(VersionRecord, ReadsBuiltModuleAndRefusesOtherFiles) {
  const auto v = ReadFileVersion(VELTA_TEST_MODULE_A);
  ASSERT_TRUE(v.has_value());
  const std::string text = std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->release);
  // rfind from position 0 finds the text only at the start, so this is a prefix test; the build
  // number is not compared.
  EXPECT_EQ(std::string(VELTA_PROJECT_VERSION_TEXT).rfind(text, 0), 0u) << text;

  velta::testing::TempDir dir;
  std::ofstream(dir / "plain.txt") << "no ELF here";
  EXPECT_FALSE(ReadFileVersion(dir / "plain.txt").has_value());
  EXPECT_FALSE(ReadFileVersion(dir / "missing.so").has_value());
  EXPECT_FALSE(ReadFileVersion(dir.path()).has_value());
  // A test program carries no record.
  EXPECT_FALSE(ReadFileVersion("/proc/self/exe").has_value());
}

}  // namespace
}  // namespace version_record_test
