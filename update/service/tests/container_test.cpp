/*
 * Checks the packed-file container, a 352-byte header followed by a zlib stream, and the checksum
 * that guards both the packed and the unpacked bytes. Containers are made by the pack tool or the
 * Pack helper, read into memory, altered there where a case calls for it, and written back for a
 * TZlibHandler to unpack. The handler takes its Input, Output and, if wanted, ExpectedName before
 * UnCompress, which returns a result code and reports the path it wrote. Each container test works
 * in its own temporary folder, so the tests share no files and can run in any order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <random>
#include <sstream>

#include "platform/date_time.h"
#include "update/service/stream_crc.h"
#include "update/service/tests/service_env.h"
#include "update/service/zlib_container.h"

namespace velta::update {
namespace container_test {
namespace {

namespace fs = std::filesystem;
using testing::PatchHeader;
using testing::ReadBytes;
using testing::RunPackTool;
using testing::WriteBytes;
using testing::WriteText;

// The span borrows the characters without copying them, so the text must outlive its use. String
// literals do.
std::span<const uint8_t> S(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(StreamCRC, VectorsAndTheStreamForms) {
  EXPECT_EQ(StreamCRC(S("")), 0x7FFFFFFFu);
  EXPECT_EQ(StreamCRC(S("abc")), 0x6DAE637Du);
  EXPECT_EQ(StreamCRC(S("123456789")), 0x232B1781u);
  // Eight bytes at a time equals one at a time, for every length and offset.
  std::mt19937 rng(7);
  // The fixed seed gives the same bytes on every run, so a failure can be repeated. The lengths
  // lie around the block of eight: 7 never fills one, 9 leaves one byte over, 63 is seven blocks
  // and 7 bytes. Offsets 1 and 3 start the data off alignment.
  std::vector<uint8_t> data(1000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  for (size_t off : {0u, 1u, 3u}) {
    for (size_t len : {0u, 1u, 7u, 8u, 9u, 63u, 500u}) {
      uint32_t slow = kCRCStart;
      for (size_t i = off; i < off + len; ++i) {
        // The plain form of the checksum, with no table: the low byte of the register is mixed
        // with the data byte, shifted out bit by bit, lowest first, and the result is folded into
        // the other bits moved down by eight.
        uint32_t c = (slow ^ data[i]) & 0xFF;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kCRCPoly : c >> 1;
        slow = c ^ (slow >> 8);
      }
      EXPECT_EQ(UpdateStreamCRC(kCRCStart, {data.data() + off, len}), slow);
      // The register is 31 bits wide: the top bit stays clear at every length, so a checksum also
      // fits a signed 32-bit header field without turning negative.
      EXPECT_EQ(slow & 0x80000000u, 0u);
    }
  }
  TCalcStreamCRC c;
  std::istringstream s("xyzabc");
  EXPECT_FALSE(c.Calculate());  // no stream
  c.SetBinStream(&s);
  // Starts behind "xyz", so only "abc" is summed and the result must equal the vector above.
  s.seekg(3);
  ASSERT_TRUE(c.Calculate());
  EXPECT_EQ(c.CRC(), 0x6DAE637Du);
  EXPECT_EQ(s.tellg(), 3);     // position restored
  ASSERT_TRUE(c.Calculate());  // continues from the previous register
  EXPECT_EQ(c.CRC(), UpdateStreamCRC(0x6DAE637Du, S("abc")));
  c.Reset();
  // The stream still stands at 3 here, so a sum over all six bytes shows that this form goes back
  // to the start by itself. Reset is needed first, or the register of the two earlier runs would
  // carry on.
  ASSERT_TRUE(c.CalculateFromBeginning());
  EXPECT_EQ(c.CRC(), StreamCRC(S("xyzabc")));
}

// Pins the header byte by byte at fixed offsets, so a change to a field's size, order or padding
// fails here even if packing and unpacking still agree with each other.
TEST(Container, ByteLayoutOfAPackedFile) {
  velta::testing::TempDir tmp;
  const fs::path src = tmp / "abc.txt";
  WriteText(src, "abc");
  const std::time_t mtime = 1700000000;
  // Access and modification time are both set to a known value, because the header stores the
  // file's date and the test must be able to predict it.
  const struct timeval tv[2] = {{mtime, 0}, {mtime, 0}};
  ASSERT_EQ(::utimes(src.c_str(), tv), 0);
  const velta::testing::ChildEnd packed = RunPackTool({"pack", src.string(), (tmp / "abc_txt.zlf").string()});
  ASSERT_TRUE(packed.ExitedWith(0)) << packed;
  const std::vector<uint8_t> c = ReadBytes(tmp / "abc_txt.zlf");
  // Stops the test before the fixed offsets read past the end and before size() - 352, which is
  // unsigned, could wrap.
  ASSERT_GT(c.size(), 352u);
  auto i32 = [&](size_t o) {
    // Puts the number together lowest byte first. The last byte is made unsigned before its shift,
    // since as an int a value of 0x80 or more would run into the sign bit.
    return static_cast<int32_t>(c[o] | (c[o + 1] << 8) | (c[o + 2] << 16) | (static_cast<uint32_t>(c[o + 3]) << 24));
  };
  // Texts are stored as a length byte followed by the characters in a field of fixed size. The
  // ident has 11 characters in room for 12, so byte 12 is padding and the version starts at 13.
  EXPECT_EQ(c[0], 11);
  EXPECT_EQ(std::string(c.begin() + 1, c.begin() + 12), "KRMZLIBFILE");
  EXPECT_EQ(c[12], 0);
  EXPECT_EQ(i32(13), 1);
  EXPECT_EQ(c[17], 7);
  EXPECT_EQ(std::string(c.begin() + 18, c.begin() + 25), "abc.txt");
  // The name field runs from 17 to 272: one length byte and room for 255 characters. "abc.txt"
  // ends at 24, and the unused rest must be zero.
  for (size_t o = 25; o < 273; ++o) ASSERT_EQ(c[o], 0) << o;
  EXPECT_EQ(i32(273), 3);
  EXPECT_EQ(static_cast<uint32_t>(i32(277)), platform::DosDateTimeFromUnix(mtime));
  EXPECT_EQ(i32(281), 0x20);
  EXPECT_EQ(i32(285), 0);
  EXPECT_EQ(static_cast<uint32_t>(i32(289)), 0x6DAE637Du);
  EXPECT_EQ(i32(293), static_cast<int32_t>(c.size() - 352));
  EXPECT_EQ(static_cast<uint32_t>(i32(297)), StreamCRC({c.data() + 352, c.size() - 352}));
  for (size_t o = 301; o < 352; ++o) ASSERT_EQ(c[o], 0) << o;  // no version record, reserved
  // The rest is a plain zlib stream.
  uint8_t out[16];
  // Goes in as the room in the buffer and comes back as the number of bytes unpacked.
  uLongf out_len = sizeof out;
  ASSERT_EQ(uncompress(out, &out_len, c.data() + 352, c.size() - 352), Z_OK);
  EXPECT_EQ(std::string(out, out + out_len), "abc");
}

struct UnpackCase {
  const char* name;
  // Alters a fresh copy of the good container in place before it is written to disk.
  std::function<void(std::vector<uint8_t>&)> damage;
  TZlibResult expected;
};

TEST(Container, UnpackTableLeavesTheOldFileUntouchedOnEveryFailure) {
  velta::testing::TempDir tmp;
  std::string content;
  // Gives 48890 bytes, long enough that the packed stream reaches past the offsets damaged below
  // and that a header size of 100 is exceeded.
  for (int i = 0; i < 5000; ++i) content += "line " + std::to_string(i) + "\n";
  WriteText(tmp / "src" / "data.bin", content);
  const std::vector<uint8_t> good = ReadBytes(testing::Pack(tmp / "src" / "data.bin"));

  const std::vector<UnpackCase> cases = {
      {"intact", [](auto&) {}, zrOK},
      {"ident in lower case with a trailing blank",
       [](auto& c) { PatchHeader(c, [](auto& h) { h.ID = "krmzlibfile "; }); }, zrOK},
      {"foreign ident", [](auto& c) { PatchHeader(c, [](auto& h) { h.ID = "PKZIP"; }); }, zrIdentFailed},
      {"version 2", [](auto& c) { PatchHeader(c, [](auto& h) { h.Version = 2; }); }, zrVersionFailed},
      {"one byte short", [](auto& c) { c.pop_back(); }, zrCheckInputFailed},
      {"shorter than a header", [](auto& c) { c.resize(351); }, zrCheckInputFailed},
      {"empty file", [](auto& c) { c.clear(); }, zrCheckInputFailed},
      {"one packed byte flipped", [](auto& c) { c[400] ^= 0x10; }, zrCheckInputFailed},
      {"negative packed size", [](auto& c) { PatchHeader(c, [](auto& h) { h.PackedSize = -1; }); }, zrCheckInputFailed},
      {"output larger than the header says (stops at the size)",
       [](auto& c) { PatchHeader(c, [](auto& h) { h.Size = 100; }); }, zrCheckOutputFailed},
      {"output shorter than the header says", [](auto& c) { PatchHeader(c, [](auto& h) { h.Size += 1; }); },
       zrCheckOutputFailed},
      {"wrong checksum of the output", [](auto& c) { PatchHeader(c, [](auto& h) { h.CRC ^= 1; }); },
       zrCheckOutputFailed},
      {"damaged deflate data under a matching packed checksum",
       [](auto& c) {
         // The stream starts at 352, so its two-byte zlib header stays intact and the damage falls
         // in the deflate data behind it.
         for (size_t i = 360; i < 380; ++i) c[i] = 0xFF;
         // The edit is empty on purpose: the call is made to bring the packed checksum in line
         // with the changed bytes. Otherwise the case would end in zrCheckInputFailed, like the
         // flipped byte, and never reach the inflater.
         PatchHeader(c, [](auto&) {});
       },
       zrUnCompressionFailed},
      {"stream cut short under a matching packed checksum",
       [](auto& c) {
         c.resize(c.size() - 40);
         // The size is taken after the cut, so the stored packed size matches what is left and
         // only the missing end of the stream can be noticed.
         PatchHeader(c, [&](auto& h) { h.PackedSize = static_cast<int32_t>(c.size() - 352); });
       },
       zrUnCompressionFailed},
  };
  for (const UnpackCase& t : cases) {
    std::vector<uint8_t> c = good;
    t.damage(c);
    WriteBytes(tmp / "in.zlf", c);
    const fs::path target = tmp / "out" / "data.bin";
    // Written anew for each case, since a successful one replaces it.
    WriteText(target, "old content");
    TZlibHandler z;
    z.Input = tmp / "in.zlf";
    z.Output = target;
    fs::path written;
    EXPECT_EQ(z.UnCompress(written), t.expected) << t.name;
    // The handler must be back at rest after failures as well as after success.
    EXPECT_EQ(z.Mode(), zmNone);
    const std::vector<uint8_t> now = ReadBytes(target);
    if (t.expected == zrOK) {
      EXPECT_EQ(written, target) << t.name;
      EXPECT_EQ(std::string(now.begin(), now.end()), content) << t.name;
    } else {
      EXPECT_EQ(std::string(now.begin(), now.end()), "old content") << t.name;
    }
    // No temporary file is left behind.
    size_t files = 0;
    // Adds 1 for each regular file. Only the target itself may be there, whatever the result was.
    for (const auto& e : fs::directory_iterator(tmp / "out")) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << t.name;
    // The in-memory form agrees.
    std::vector<uint8_t> out;
    EXPECT_EQ(UnpackContainerBytes(c, out), t.expected) << t.name;
  }
}

TEST(Container, TargetNamesFromTheHeaderAndHostileNames) {
  velta::testing::TempDir tmp;
  WriteText(tmp / "src" / "Veltaplan", "program");
  const std::vector<uint8_t> good = ReadBytes(testing::Pack(tmp / "src" / "Veltaplan"));
  struct Case {
    const char* name;
    const char* stored;  // nullptr: as packed
    const char* output;  // relative to tmp; ending with "/" for a folder
    // An empty name accepts whatever name is stored. Otherwise the stored name must match, or
    // nothing is unpacked.
    const char16_t* expected_name;
    TZlibResult result;
    const char* written;  // relative to tmp
  };
  // None of the output folders exists beforehand. The last folder of a path is made when needed,
  // as with "a/", but not its parent too, so "i/j/" fails.
  const Case cases[] = {
      {"folder: the stored name", nullptr, "a/", u"", zrOK, "a/Veltaplan"},
      {"full path: the stored name is ignored", "other", "b/renamed", u"", zrOK, "b/renamed"},
      {"stored path reduced to its base name", "../../x/evil", "c/", u"", zrOK, "c/evil"},
      {"stored Windows path reduced", "C:\\Windows\\win.ini", "d/", u"", zrOK, "d/win.ini"},
      {"stored \"..\"", "..", "e/", u"", zrCheckInputFailed, nullptr},
      {"stored name empty after reduction", "dir/", "f/", u"", zrOutputFailed, nullptr},
      {"stored name not the expected one", "Veltasvc", "g/", u"Veltaplan", zrCheckInputFailed, nullptr},
      {"expected name matches", nullptr, "h/", u"Veltaplan", zrOK, "h/Veltaplan"},
      {"missing parent of the folder", nullptr, "i/j/", u"", zrOutputFailed, nullptr},
  };
  for (const Case& t : cases) {
    std::vector<uint8_t> c = good;
    if (t.stored != nullptr) {
      PatchHeader(c, [&](auto& h) { h.FileName = t.stored; });
    }
    WriteBytes(tmp / "in.zlf", c);
    TZlibHandler z;
    z.Input = tmp / "in.zlf";
    z.Output = (tmp / t.output);
    z.ExpectedName = t.expected_name;
    fs::path written;
    EXPECT_EQ(z.UnCompress(written), t.result) << t.name;
    if (t.written != nullptr) {
      EXPECT_EQ(written, tmp / t.written) << t.name;
      EXPECT_TRUE(fs::is_regular_file(tmp / t.written)) << t.name;
    }
  }
  EXPECT_FALSE(fs::exists(tmp / "x"));
  // Where "../../x/evil" would land if it were joined to the folder "c/" as stored.
  EXPECT_FALSE(fs::exists(tmp.path().parent_path() / "x" / "evil"));
}

TEST(Container, ReadOnlyTargetsLinksFoldersAndEmptyFiles) {
  velta::testing::TempDir tmp;
  // A read-only source keeps its attribute through the container.
  WriteText(tmp / "src" / "ro.txt", "new");
  fs::permissions(tmp / "src" / "ro.txt", fs::perms(0444));
  const fs::path c = testing::Pack(tmp / "src" / "ro.txt", tmp / "ro.zlf");
  WriteText(tmp / "out" / "ro.txt", "old");
  fs::permissions(tmp / "out" / "ro.txt", fs::perms(0444));
  TZlibHandler z;
  z.Input = c;
  z.Output = tmp / "out" / "ro.txt";
  fs::path written;
  ASSERT_EQ(z.UnCompress(written), zrOK);
  EXPECT_EQ(ReadBytes(written), std::vector<uint8_t>({'n', 'e', 'w'}));
  struct stat st {};
  ASSERT_EQ(::stat(written.c_str(), &st), 0);
  // The mask drops the file type bits, leaving only the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  // A link at the target is replaced; what it pointed to stays.
  WriteText(tmp / "victim.txt", "keep");
  fs::create_symlink(tmp / "victim.txt", tmp / "out" / "link.txt");
  // The handler is used again with the same Input. Output is a full path, so the stored name
  // "ro.txt" plays no part.
  z.Output = tmp / "out" / "link.txt";
  ASSERT_EQ(z.UnCompress(written), zrOK);
  // is_symlink looks at the entry itself and does not follow it. Had the data been written through
  // the link, victim.txt would now hold "new".
  EXPECT_FALSE(fs::is_symlink(tmp / "out" / "link.txt"));
  EXPECT_EQ(ReadBytes(tmp / "victim.txt"), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));

  // A folder where the file belongs is never replaced.
  fs::create_directories(tmp / "out" / "folder" / "inside");
  // With no slash at the end the path names the file itself, so the container is not unpacked into
  // the folder standing there.
  z.Output = tmp / "out" / "folder";
  EXPECT_EQ(z.UnCompress(written), zrOutputFailed);
  EXPECT_TRUE(fs::is_directory(tmp / "out" / "folder" / "inside"));

  // An empty file: size 0, checksum 0x7FFFFFFF, a valid empty stream.
  WriteText(tmp / "src" / "empty", "");
  const fs::path e = testing::Pack(tmp / "src" / "empty");
  z.Input = e;
  // Needs only the input: Output still names the folder refused above.
  ASSERT_TRUE(z.ReadInputFileInfo());
  EXPECT_EQ(z.FileInfo().Size, 0);
  EXPECT_EQ(static_cast<uint32_t>(z.FileInfo().CRC), 0x7FFFFFFFu);
  z.Output = tmp / "out" / "empty";
  ASSERT_EQ(z.UnCompress(written), zrOK);
  EXPECT_EQ(fs::file_size(written), 0u);

  // A missing input.
  z.Input = tmp / "missing.zlf";
  EXPECT_EQ(z.UnCompress(written), zrInputFailed);
  EXPECT_EQ(ZlibResultText(zrCheckOutputFailed), "Output Check Error");
}

TEST(Container, PackToolRoundTripsFiles) {
  velta::testing::TempDir tmp;
  std::vector<uint8_t> data(300000);
  std::mt19937 rng(3);
  // Only the values 0 to 6 occur, so the data can be packed well yet has no simple pattern.
  for (auto& b : data) b = static_cast<uint8_t>(rng() % 7);
  WriteBytes(tmp / "src" / "Veltaprint.so", data);
  for (const char* level : {"0", "1", "6", "9"}) {
    const fs::path c = tmp / (std::string("p") + level + ".zlf");
    const velta::testing::ChildEnd packed =
        RunPackTool({"pack", (tmp / "src" / "Veltaprint.so").string(), c.string(), level});
    ASSERT_TRUE(packed.ExitedWith(0)) << packed;
    const velta::testing::ChildEnd shown = RunPackTool({"show", c.string()});
    EXPECT_TRUE(shown.ExitedWith(0)) << shown;
    fs::create_directories(tmp / level);
    // The slash at the end makes this a folder, so the file gets its name from the header.
    const velta::testing::ChildEnd unpacked = RunPackTool({"unpack", c.string(), (tmp / level).string() + "/"});
    ASSERT_TRUE(unpacked.ExitedWith(0)) << unpacked;
    EXPECT_EQ(ReadBytes(tmp / level / "Veltaprint.so"), data) << level;
  }
  // The exit code tells the two kinds of failure apart: 1 when a known command could not do its
  // work, 2 when the command itself is unknown.
  const velta::testing::ChildEnd missing = RunPackTool({"pack", (tmp / "missing").string(), (tmp / "m.zlf").string()});
  EXPECT_TRUE(missing.ExitedWith(1)) << missing;
  const velta::testing::ChildEnd unknown = RunPackTool({"frobnicate", "x"});
  EXPECT_TRUE(unknown.ExitedWith(2)) << unknown;
}

}  // namespace
}  // namespace container_test
}  // namespace velta::update
