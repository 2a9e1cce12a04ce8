/*
 * Exercises LZH packing and unpacking in two forms: one works on whole buffers, the other pulls
 * and pushes bytes through callbacks. Seeded generators supply text-like and random input, which
 * is packed, unpacked with the original size passed in separately, and compared. Fixed byte
 * sequences, a length and a hash pin the packed format itself, since a round trip alone would
 * still pass if both directions changed together. The rest feeds in damaged streams, wrong sizes
 * and misbehaving callbacks and expects LzhError. The callback tests use the buffer form as their
 * reference.
 */
#include "objectstore/lzh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velta::store {
namespace lzh_test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Text-like data with many repeats at varying distances: words of a small
// vocabulary picked by a fixed pseudo-random sequence.
Bytes PseudoText(size_t size, uint32_t seed) {
  using namespace std::string_view_literals;
  // The sv suffix keeps embedded zero bytes: "\x00\x00"sv has length 2, while a view built from
  // the plain literal would stop at the first zero and be empty. The order and content of the
  // words feed the size and hash pinned in PacksBitForBit, so any edit here changes those figures
  // too. The space is listed twice and is therefore drawn twice as often.
  static constexpr std::string_view kWords[] = {"Anker"sv,
                                                "platte"sv,
                                                " "sv,
                                                " "sv,
                                                "\r\n"sv,
                                                "hef="sv,
                                                "0.5*HEF+2*DO"sv,
                                                "Beton C20/25"sv,
                                                "gerissen"sv,
                                                "TUniversalObject"sv,
                                                "\x01\x00\x00\x00"sv,
                                                "\xFF\xFE"sv,
                                                "Zuglast"sv,
                                                "Querlast"sv,
                                                "1234567890"sv,
                                                "Spalten"sv,
                                                "M12"sv,
                                                "M16"sv,
                                                "\t"sv,
                                                "Randabstand"sv,
                                                "\x00\x00"sv,
                                                "Ja"sv,
                                                "Nein"sv,
                                                "0.000"sv};
  // The C++ standard fixes the output of mt19937 for a given seed, and the plain modulo below
  // keeps the picks the same everywhere. The standard distributions give no such guarantee, and
  // the pinned hash would then depend on the library.
  std::mt19937 rng(seed);
  Bytes out;
  // The loop can overshoot by part of one word. The longest has 16 characters, so at most 15 bytes
  // are excess and the 32 spare ones rule out a reallocation; the resize at the end cuts the
  // excess off.
  out.reserve(size + 32);
  while (out.size() < size) {
    const std::string_view w = kWords[rng() % std::size(kWords)];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(size);
  return out;
}

Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// 64-bit FNV-1a: the xor comes before the multiplication, and swapping the two gives a different
// hash. It lets a test pin a long packed stream with a single number.
uint64_t Fnv1a(const Bytes& data) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : data) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

struct RoundTripCase {
  const char* name;
  Bytes data;
};

TEST(Lzh, RoundTripsVariedData) {
  Bytes skewed(300000);
  {
    // Geometric byte distribution: deep, lopsided Huffman trees and many
    // rebuilds of the frequency table.
    std::mt19937 rng(7);
    // Each byte is the number of one bits at the low end of a random word: a word ending in 0111
    // gives 3. Half of the bytes are thus 0, a quarter 1, an eighth 2, and so on.
    for (auto& b : skewed) {
      uint32_t r = rng();
      uint8_t k = 0;
      while ((r & 1) != 0 && k < 40) {
        r >>= 1;
        ++k;
      }
      b = k;
    }
  }
  Bytes mixed = PseudoText(1 << 20, 3);
  const Bytes noise = RandomBytes(4096, 4);
  // Overwrites 4096 bytes in the middle without changing the length, so the coder goes from
  // repetitive data to noise and back within one stream.
  std::copy(noise.begin(), noise.end(), mixed.begin() + 500000);

  const std::vector<RoundTripCase> cases = {
      {"one byte", {0x42}},
      {"two bytes", {0x00, 0xFF}},
      {"61 equal bytes", Bytes(61, 'a')},
      {"leading spaces", FromText("      spaces first, then text      ")},
      {"all spaces", Bytes(10000, ' ')},
      {"zeros", Bytes(200000, 0)},
      {"repetitive", PseudoText(100000, 1)},
      {"random", RandomBytes(100000, 2)},
      {"skewed", skewed},
      {"1 MiB mixed", mixed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes packed = LzhCompress(c.data);
    // Every case has at least one byte, so an empty result would be wrong here; only empty input
    // packs to nothing.
    EXPECT_FALSE(packed.empty());
    EXPECT_EQ(LzhDecompress(packed, c.data.size()), c.data);
  }
}

TEST(Lzh, EmptyInputHasNoPayloadAndUnpacksFromNothing) {
  EXPECT_TRUE(LzhCompress({}).empty());
  EXPECT_TRUE(LzhDecompress({}, 0).empty());
  // A declared size of 0 settles the result, whatever bytes are handed over with it.
  const Bytes junk = {1, 2, 3};
  EXPECT_TRUE(LzhDecompress(junk, 0).empty());
}

// Streams checked against an independent decoder of the same stream format.
TEST(Lzh, PacksBitForBit) {
  // 61 equal bytes: one literal, then one match of 60 at distance 1.
  EXPECT_EQ(LzhCompress(Bytes(61, 'a')), (Bytes{0xF6, 0xFB, 0x40, 0x00}));
  EXPECT_EQ(LzhCompress(Bytes{'x'}), (Bytes{0x04}));
  // Leading spaces are a match against the spaces the ring starts with.
  EXPECT_EQ(LzhCompress(FromText("   abcabcabc")), (Bytes{0x8C, 0x00, 0x7B, 0x7D, 0xDE, 0xF8, 0xF0, 0x10}));
  // Long enough for many rebuilds of the frequency table.
  const Bytes text = PseudoText(300000, 11);
  const Bytes packed = LzhCompress(text);
  // The length is checked beside the hash so that a failure shows whether the stream grew or
  // shrank or only its content changed.
  EXPECT_EQ(packed.size(), 60759u);
  EXPECT_EQ(Fnv1a(packed), 0x49c6b11f6d6642c4ull);
}

// A byte source over a buffer and a sink into a vector, counting the calls.
struct CallbackPair {
  // The callbacks from reader() and writer() capture this, so the pair must outlive them and must
  // not be moved while they are in use. The position, output and counters are shared by all
  // callbacks of one pair.
  explicit CallbackPair(Bytes in = {}) : input(std::move(in)) {}
  Bytes input;
  size_t pos = 0;
  Bytes output;
  int reads = 0;
  int largest_request = 0;
  TReadProc reader() {
    return [this](uint8_t* dta, uint16_t n, uint16_t& got) {
      ++reads;
      largest_request = std::max<int>(largest_request, n);
      // Once the input is used up this yields 0, which is how the end of the data is reported; an
      // empty input does so on the first call.
      got = static_cast<uint16_t>(std::min<size_t>(n, input.size() - pos));
      std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(pos), got, dta);
      pos += got;
    };
  }
  TWriteProc writer() {
    return [this](const uint8_t* dta, uint16_t n, uint16_t& put) {
      output.insert(output.end(), dta, dta + n);
      put = n;
    };
  }
};

TEST(Lzh, RejectsDamagedStreams) {
  // The packed form of 61 times 'a', as pinned in PacksBitForBit. The last check of this test
  // unpacks it intact, which shows that the errors come from the changes made to it.
  const Bytes a61 = {0xF6, 0xFB, 0x40, 0x00};
  struct Case {
    const char* name;
    Bytes packed;
    size_t size;
    const char* message;
    // The streaming form cannot see the packed size in advance.
    const char* streaming_message;
  };
  // The first size is one more than four packed bytes can yield at kLzhMaxExpansion each, so the
  // buffer form refuses it up front. With size 100 the stream gives out after 61 bytes; with size
  // 30 the literal leaves room for 29, but the match brings 60.
  const std::vector<Case> cases = {
      {"declared size beyond what the stream can hold", a61, 4 * kLzhMaxExpansion + 1, "cannot come from",
       "ends before"},
      {"stream cut inside a code", Bytes(a61.begin(), a61.begin() + 3), 61, "ends before", "ends before"},
      {"declared size larger than the stream", a61, 100, "ends before", "ends before"},
      {"match runs past the declared size", a61, 30, "runs past", "runs past"},
      // The position bits of the match set to all ones: distance 4096 after
      // one byte reaches ring bytes nothing has written.
      {"match before the start", {0xF6, 0xFB, 0x7F, 0xFF}, 61, "before the start", "before the start"},
      {"nothing at all", {}, 1, "cannot come from", "ends before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)LzhDecompress(c.packed, c.size);
      // Reached only if the call returns normally. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const LzhError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // The streaming form: the same errors, and never more bytes than the size.
    CallbackPair p{c.packed};
    try {
      LZHUnpack(static_cast<int32_t>(c.size), p.reader(), p.writer());
      ADD_FAILURE() << "no error";
    } catch (const LzhError& e) {
      EXPECT_NE(std::string(e.what()).find(c.streaming_message), std::string::npos) << e.what();
    }
    EXPECT_LE(p.output.size(), c.size);
  }
  EXPECT_EQ(LzhDecompress(a61, 61), Bytes(61, 'a'));
}

TEST(Lzh, RandomDamageNeverEscapesAsAnythingButLzhError) {
  const Bytes text = PseudoText(20000, 5);
  const Bytes packed = LzhCompress(text);
  std::mt19937 rng(9);
  for (int round = 0; round < 300; ++round) {
    Bytes damaged = packed;
    // Flips up to three bits; two flips can hit the same bit and cancel out. After that, about one
    // round in four also cuts the stream at a random length, possibly to nothing.
    for (int k = 0; k < 3; ++k) damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    const size_t cut = rng() % 4 == 0 ? rng() % damaged.size() : damaged.size();
    damaged.resize(cut);
    try {
      const Bytes out = LzhDecompress(damaged, text.size());
      // Damage can still decode to the full length with different bytes, so only the size is
      // compared, not the content.
      EXPECT_EQ(out.size(), text.size());
    } catch (const LzhError&) {
    }
  }
}

TEST(Lzh, CallbackFormsGiveTheSameStreamAsTheBufferForms) {
  for (const Bytes& data : {Bytes(61, 'a'), FromText("   abcabcabc"), PseudoText(100000, 3), RandomBytes(5000, 4)}) {
    CallbackPair pack{data};
    // Starts at -1 so that the check below proves the call sets it. The count is that of the
    // unpacked bytes taken in, not of the packed bytes put out.
    int32_t written = -1;
    LZHPack(written, pack.reader(), pack.writer());
    EXPECT_EQ(written, static_cast<int32_t>(data.size()));
    EXPECT_EQ(pack.output, LzhCompress(data));
    // Bytes are requested singly; the reader that overstates its count further down relies on this
    // by filling just one byte.
    EXPECT_EQ(pack.largest_request, 1);

    CallbackPair unpack{pack.output};
    LZHUnpack(static_cast<int32_t>(data.size()), unpack.reader(), unpack.writer());
    EXPECT_EQ(unpack.output, data);
    EXPECT_EQ(unpack.largest_request, 1);
  }
  // An empty input: no payload; an unpacked size of 0 reads nothing.
  CallbackPair empty;
  int32_t written = -1;
  LZHPack(written, empty.reader(), empty.writer());
  EXPECT_EQ(written, 0);
  EXPECT_TRUE(empty.output.empty());
  CallbackPair none{{1, 2, 3}};
  LZHUnpack(0, none.reader(), none.writer());
  EXPECT_EQ(none.reads, 0);
  EXPECT_TRUE(none.output.empty());
}

TEST(Lzh, CallbackFormsRejectBadSizesAndMisbehavingCallbacks) {
  const Bytes a61 = {0xF6, 0xFB, 0x40, 0x00};
  CallbackPair negative{a61};
  EXPECT_THROW(LZHUnpack(-1, negative.reader(), negative.writer()), LzhError);
  // The negative size must be refused before the source is touched.
  EXPECT_EQ(negative.reads, 0);

  // A writer that refuses a byte and a reader that reports more than it was asked for.
  CallbackPair p{a61};
  const TWriteProc refusing = [](const uint8_t*, uint16_t, uint16_t& put) { put = 0; };
  EXPECT_THROW(LZHUnpack(61, p.reader(), refusing), LzhError);
  // Stores one byte, which fits the request, and overstates only the count, so the test itself
  // does not write past the buffer it is given.
  const TReadProc boasting = [](uint8_t* dta, uint16_t, uint16_t& got) { *dta = 0x20, got = 2; };
  int32_t written = 0;
  EXPECT_THROW(LZHPack(written, boasting, p.writer()), LzhError);
  EXPECT_THROW(LZHUnpack(61, boasting, p.writer()), LzhError);
}

}  // namespace
}  // namespace lzh_test
}  // namespace velta::store
