/*
 * Checks the packer's container format byte by byte and its behaviour on damaged input. A
 * container begins with a four-byte identifier and the unpacked size; in the fast format, blocks
 * follow, each with a two-byte length and covering up to 32768 bytes of output. Data goes through
 * Pack and Unpack and must come back unchanged, while handmade containers must raise
 * ELzrw1Exception. CompressMode selects the format for writing, but reading follows the
 * identifier, so any packer object can open either format.
 */
#include "objectstore/packer.h"

#include <gtest/gtest.h>

#include <random>

#include "objectstore/tests/store_test_util.h"
#include "objectstore/universal_list.h"

namespace velta::store {
namespace packer_test {
namespace {

using testing::Hex;

// Sets the fast mode explicitly, because the tests that look at single bytes depend on its block
// layout.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& in) {
  Tlzrw1 p;
  p.CompressMode = TCompressMode::Fast;
  return p.Compress(in);
}

std::vector<uint8_t> Unpack(const std::vector<uint8_t>& in) {
  Tlzrw1 p;
  return p.Decompress(in);
}

// The standard fixes the output of mt19937 for a given seed, so a failure with these bytes can be
// repeated on every platform.
std::vector<uint8_t> RandomPackerInput(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Text-like data with repetitions, as an image holds.
std::vector<uint8_t> ImageLike(size_t n) {
  std::vector<uint8_t> v;
  v.reserve(n);
  uint32_t i = 0;
  while (v.size() < n) {
    const std::string s = "Eigenschaft " + std::to_string(i % 97) + " Wert=" + std::to_string((i * 7919) % 1000);
    for (char c : s) {
      v.push_back(static_cast<uint8_t>(c));
      // A zero after each character gives the pattern of ASCII text held as UTF-16LE, which offers
      // the packer many short repetitions.
      v.push_back(0);
    }
    for (int k = 0; k < 12; ++k) v.push_back(static_cast<uint8_t>(k < 4 ? i : 0));
    ++i;
  }
  // The loop appends whole records and usually overshoots, so the last one is cut to reach exactly
  // n bytes.
  v.resize(n);
  return v;
}

TEST(Packer, EmptyInputGivesTheElevenByteContainer) {
  // Eight header bytes with size 0, the block length 1 as 01 00, and the flag 0x80 of a stored
  // block without data: 8 + 2 + 1 = 11.
  EXPECT_EQ(Hex(Pack({})), "57 52 5A 4C 00 00 00 00 01 00 80");
  EXPECT_TRUE(Unpack(Pack({})).empty());
}

TEST(Packer, ZeroChunkIsEightRunsALiteralAndAnOverlappingCopy) {
  // One full chunk. Each run covers 4079 + 16 = 4095 zeros, so eight runs make 32760; the literal
  // adds 1 and the copy 7, which fills the 32768.
  const std::vector<uint8_t> zeros(32768, 0);
  const std::vector<uint8_t> packed = Pack(zeros);
  // Container header, then the first block.
  ASSERT_GE(packed.size(), 12u);
  EXPECT_EQ(Hex({packed.begin(), packed.begin() + 8}), "57 52 5A 4C 00 80 00 00");
  // The block length is little-endian and follows the eight header bytes. It counts the flag byte
  // but not itself, so the block starts at offset 10.
  const uint16_t blen = static_cast<uint16_t>(packed[8] | packed[9] << 8);
  // 0x40, control word, 8 runs of 4 bytes, one literal, one copy of 2 bytes.
  EXPECT_EQ(blen, 1 + 2 + 8 * 4 + 1 + 2);
  const std::vector<uint8_t> block(packed.begin() + 10, packed.begin() + 10 + blen);
  // Ten items: 8 runs (1), literal (0), copy (1) -> 1111 1111 0100 0000.
  EXPECT_EQ(Hex({block.begin(), block.begin() + 3}), "40 FF 40");
  // Each run: 00, count-16 = 4079 = 0x0FEF big-endian, the byte.
  EXPECT_EQ(Hex({block.begin() + 3, block.begin() + 7}), "00 0F EF 00");
  // Literal 00, then the copy: offset 1, length 7 -> 1*16 + 4 = 0x0014.
  EXPECT_EQ(Hex({block.end() - 3, block.end()}), "00 00 14");
  // The empty final chunk.
  EXPECT_EQ(Hex({packed.end() - 3, packed.end()}), "01 00 80");
  EXPECT_EQ(Unpack(packed), zeros);
}

TEST(Packer, RandomChunkIsStored) {
  const auto data = RandomPackerInput(32768, 7);
  const auto packed = Pack(data);
  const uint16_t blen = static_cast<uint16_t>(packed[8] | packed[9] << 8);
  // 32768 data bytes plus the flag 0x80. Random bytes offer nothing to shorten, so the chunk is
  // stored as it is and grows by that one byte.
  EXPECT_EQ(blen, 32769);
  EXPECT_EQ(packed[10], 0x80);
  EXPECT_EQ(Unpack(packed), data);
}

TEST(Packer, RoundTripsManySizes) {
  // The sizes sit on both sides of two borders: 16, the smallest length a run can express, and
  // 32768, the chunk size. 100000 gives three full chunks and a rest of 1696 bytes.
  for (size_t n : {1u, 2u, 3u, 15u, 16u, 17u, 100u, 32767u, 32768u, 32769u, 65536u, 100000u}) {
    for (const auto& data : {ImageLike(n), RandomPackerInput(n, static_cast<uint32_t>(n))}) {
      EXPECT_EQ(Unpack(Pack(data)), data) << n;
    }
  }
}

TEST(Packer, OverlappingCopyRepeatsThePattern) {
  // Literal A, literal B, copy offset 2 length 6 -> ABABABAB.
  std::vector<uint8_t> block = {0x40, 0x20, 0x00, 'A', 'B', 0x00, 0x23};
  uint8_t out[32768];
  // The control word 0x2000 has its third bit from the top set, so the third item is the copy;
  // 0x0023 means offset 2 and length 3 + 3 = 6. The source reaches into bytes the copy itself is
  // still writing, so it has to proceed byte by byte.
  const size_t n = TLZR::Decompression(block, out, sizeof out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), "ABABABAB");
}

TEST(Packer, DamagedContainersRaiseAndNeverOverrun) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Each case breaks one rule. The early copy points 18 bytes back (0x0123 >> 4) with nothing
  // written yet, the long run asks for 65535 + 16 = 65551 bytes in a chunk of 32768, and the last
  // case announces 9 block bytes but supplies one.
  std::vector<Case> cases = {
      {"bad identifier", {'X', 'Y', 'Z', 'W', 0, 0, 0, 0, 1, 0, 0x80}},
      {"truncated header", {'W', 'R', 'Z'}},
      {"size larger than data", {'W', 'R', 'Z', 'L', 5, 0, 0, 0, 1, 0, 0x80}},
      {"size smaller than data", {'W', 'R', 'Z', 'L', 1, 0, 0, 0, 4, 0, 0x80, 'a', 'b', 'c'}},
      {"copy before the start", {'W', 'R', 'Z', 'L', 3, 0, 0, 0, 5, 0, 0x40, 0x80, 0x00, 0x01, 0x23}},
      {"run past the chunk", {'W', 'R', 'Z', 'L', 0, 0, 1, 0, 7, 0, 0x40, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0x41}},
      {"block cut short", {'W', 'R', 'Z', 'L', 3, 0, 0, 0, 9, 0, 0x40}},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(Unpack(c.bytes), ELzrw1Exception) << c.name;
  }
  // Every prefix of a valid container fails cleanly.
  const auto packed = Pack(ImageLike(40000));
  // 40000 bytes span two chunks, so the cuts fall at many places in the container. The first
  // prefix is empty and must fail too; the step of 97 limits the number of runs.
  for (size_t n = 0; n < packed.size(); n += 97) {
    EXPECT_THROW(Unpack({packed.begin(), packed.begin() + static_cast<long>(n)}), ELzrw1Exception) << n;
  }
}

TEST(Packer, DeclaredSizeIsCheckedBeforeAnythingIsAllocated) {
  // 16 shortest blocks (with the end block 8 + 16 · 37 + 3 bytes) expand to
  // 16 · 32768 = 524288 bytes.
  const auto fine = testing::RunBlocks(16, 16 * 32768);
  const auto out = Unpack(fine);
  ASSERT_EQ(out.size(), 16u * 32768u);
  EXPECT_EQ(out.front(), 'A');
  EXPECT_EQ(out.back(), 'A');

  // What 595 payload bytes can produce at most: (595 / 37 + 1) · 32768 =
  // 17 · 32768 = 557056 bytes. A container that claims 4 GiB from them is
  // refused at once (it used to grow its output up to the claim).
  struct Case {
    uint32_t declared;
    const char* text;
  };
  // The bound itself still passes the first check: 17 * 32768 is refused only later, when the 16
  // blocks have produced 524288 bytes and the sizes differ. One byte more is refused by the bound.
  const Case cases[] = {
      {0xFFFFFFFFu, "kann aus den gepackten Daten nicht entstehen"},
      {17 * 32768 + 1, "kann aus den gepackten Daten nicht entstehen"},
      {17 * 32768, "Orginalgröße und gepackte Größe stimmen nicht überein"},
  };
  for (const Case& c : cases) {
    try {
      Unpack(testing::RunBlocks(16, c.declared));
      ADD_FAILURE() << c.declared;
    } catch (const ELzrw1Exception& e) {
      EXPECT_NE(testing::Utf8(e.Message()).find(c.text), std::string::npos) << testing::Utf8(e.Message());
    }
  }

  // A reader's cap is applied to the declared size, whatever the method.
  Tlzrw1 capped;
  // One byte below the real size, to show that the cap is compared exactly. A size equal to the
  // cap is accepted, as the 100000 at the end of the test shows.
  capped.MaxUnpackedSize = 16 * 32768 - 1;
  try {
    capped.Decompress(fine);
    ADD_FAILURE() << "no error";
  } catch (const ELzrw1Exception& e) {
    EXPECT_EQ(testing::Utf8(e.Message()),
              "Packer - Die entpackte Größe von 524288 Bytes überschreitet die Obergrenze von 524287 Bytes!");
  }
  Tlzrw1 good;
  good.CompressMode = TCompressMode::Good;
  const auto lzh = good.Compress(std::vector<uint8_t>(100000, 7));
  // The same packer object is used again after its exception; a refused container must not spoil
  // the next call.
  capped.MaxUnpackedSize = 99999;
  EXPECT_THROW(capped.Decompress(lzh), ELzrw1Exception);
  capped.MaxUnpackedSize = 100000;
  EXPECT_EQ(capped.Decompress(lzh).size(), 100000u);
}

TEST(Packer, ErrorTextsAreTheGermanMessages) {
  try {
    Unpack({'X', 'Y', 'Z', 'W', 0, 0, 0, 0});
    FAIL();
  } catch (const ELzrw1Exception& e) {
    EXPECT_EQ(testing::Utf8(e.Message()), "Packer - Eingabestream hat ungültigen Dateibeginn!");
  }
  try {
    // The header promises 5 bytes, but the single block is an empty stored one, so the mismatch
    // shows up at the end of the data.
    Unpack({'W', 'R', 'Z', 'L', 5, 0, 0, 0, 1, 0, 0x80});
    FAIL();
  } catch (const ELzrw1Exception& e) {
    EXPECT_EQ(testing::Utf8(e.Message()), "Packer - Orginalgröße und gepackte Größe stimmen nicht überein!");
  }
}

TEST(Packer, AdviseSamplesLargeInputsOnly) {
  Tlzrw1 p;
  p.CompressMode = TCompressMode::Fast;
  // Zeros would be judged Fast if they were sampled, so Good proves that 98303 bytes are below the
  // sampling limit of 3 * 32768 = 98304. The advice also replaces the mode set on the object
  // before.
  EXPECT_EQ(p.Advise(std::vector<uint8_t>(98303, 0)), TCompressMode::Good);
  EXPECT_EQ(p.CompressMode, TCompressMode::Good);
  Tlzrw1 q;
  EXPECT_EQ(q.Advise(std::vector<uint8_t>(98304, 0)), TCompressMode::Fast);
  EXPECT_EQ(q.Advise(RandomPackerInput(98304, 3)), TCompressMode::Good);
}

TEST(Packer, GoodModeWritesAnLzhContainerThatUnpacksInAnyMode) {
  const auto data = ImageLike(50000);
  Tlzrw1 good;
  good.CompressMode = TCompressMode::Good;
  const auto packed = good.Compress(data);
  EXPECT_EQ(std::string(packed.begin(), packed.begin() + 4), "!HZL");
  Tlzrw1 fast;
  fast.CompressMode = TCompressMode::Fast;
  // The reader is set to Fast on purpose: the identifier "!HZL" decides how to unpack, not the
  // mode of the object.
  EXPECT_EQ(fast.Decompress(packed), data);
  auto cut = packed;
  cut.resize(cut.size() / 2);
  EXPECT_THROW(fast.Decompress(cut), ELzrw1Exception);
}

TEST(Packer, ImagesPackWithTheStoreMode) {
  UniSettingsGuard g;
  UniSettings().UniCompressMode = TCompressMode::Good;
  TUniversalList list;
  for (int i = 0; i < 50; ++i) SetShortProp_Double(list.NewItem(i, 0, 1, u"Objekt"), i * 0.5, 1);
  const auto packed = list.SaveTo_OleVariant(true, u"", 0);
  EXPECT_EQ(std::string(packed.begin(), packed.begin() + 4), "!HZL");
  TUniversalList back;
  ASSERT_EQ(back.LoadFrom_OleVariant(packed, u""), kLoadOk);
  // Comparing the unpacked images covers names, ids and properties in one step, without depending
  // on how they were packed.
  EXPECT_EQ(back.SaveTo_OleVariant(false, u"", 0), list.SaveTo_OleVariant(false, u"", 0));
}

}  // namespace
}  // namespace packer_test
}  // namespace velta::store
