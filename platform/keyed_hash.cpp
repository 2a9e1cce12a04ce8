/*
 * Hashes bytes with SipHash under a 128-bit key. Both public variants share one template and
 * differ only in their round counts. KeyedHash feeds it the process key, which is drawn on first
 * use and then kept, so its values can be compared within one process but must not be stored or
 * sent to another.
 */
#include "platform/keyed_hash.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace velta::platform {

namespace {

// b must lie between 1 and 63, since a shift by 64 is undefined.
constexpr uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  uint64_t v0, v1, v2, v3;

  void Round() {
    v0 += v1;
    v1 = Rotl(v1, 13);
    v1 ^= v0;
    v0 = Rotl(v0, 32);
    v2 += v3;
    v3 = Rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotl(v1, 17);
    v1 ^= v2;
    v2 = Rotl(v2, 32);
  }
};

// n is at most 8. The bytes 01 02 give 0x0201, and n = 0 gives 0.
uint64_t LoadLittleEndian(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

template <int C, int D>
uint64_t SipHash(const SipKey& key, std::span<const uint8_t> data) {
  SipState s{0x736f6d6570736575ull ^ key.k0, 0x646f72616e646f6dull ^ key.k1, 0x6c7967656e657261ull ^ key.k0,
             0x7465646279746573ull ^ key.k1};
  const size_t n = data.size();
  const size_t whole = n - n % 8;
  auto compress = [&s](uint64_t m) {
    s.v3 ^= m;
    for (int i = 0; i < C; ++i) s.Round();
    s.v0 ^= m;
  };
  for (size_t i = 0; i < whole; i += 8) compress(LoadLittleEndian(data.data() + i, 8));
  // The last block runs even when no bytes are left over. For 11 bytes, whole is 8, the remaining
  // 3 fill the low end and the length 11 sits in the top byte, so inputs differing only in
  // trailing zeros get different blocks.
  compress((static_cast<uint64_t>(n) << 56) | LoadLittleEndian(data.data() + whole, n - whole));
  s.v2 ^= 0xff;
  for (int i = 0; i < D; ++i) s.Round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// 16 bytes from the kernel's random source. getrandom waits only until the
// source is seeded at boot; /dev/urandom is the fallback for a kernel
// without it. No random key is a state the process must not run in.
SipKey DrawKey() {
  uint8_t bytes[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from what it has.
  while (got < sizeof bytes) {
    const ssize_t r = getrandom(bytes + got, sizeof bytes - got, 0);
    if (r > 0) {
      got += static_cast<size_t>(r);
    } else if (r < 0 && errno != EINTR) {
      break;
    }
  }
  if (got < sizeof bytes) {
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    if (!urandom.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
      std::fputs("velta: no random source for the hash key (getrandom and /dev/urandom failed)\n", stderr);
      std::abort();
    }
  }
  return SipKey{LoadLittleEndian(bytes, 8), LoadLittleEndian(bytes + 8, 8)};
}

}  // namespace

uint64_t SipHash13(const SipKey& key, std::span<const uint8_t> data) { return SipHash<1, 3>(key, data); }
uint64_t SipHash24(const SipKey& key, std::span<const uint8_t> data) { return SipHash<2, 4>(key, data); }

const SipKey& ProcessHashKey() {
  // A static local is initialised once even when several threads arrive together.
  static const SipKey key = DrawKey();
  return key;
}

uint64_t KeyedHash(std::span<const uint8_t> data) { return SipHash13(ProcessHashKey(), data); }

}  // namespace velta::platform
