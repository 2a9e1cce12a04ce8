// Keys chosen to collide in hashes without a secret key, for the tests and
// benchmarks of the indexes over outside input:
//  - names that share one value of the standard library's string hash
//    (libstdc++ on 64-bit: MurmurHash64A over 8-byte words) whatever its
//    seed: an 8-byte word w enters the state as M(w) = mix(w*m)*m, and
//    flipping the top bit of the state survives the multiplication by the odd
//    m; so when word i's M differs in the top bit and word i+1's M too, the
//    two flips cancel. Each name is s+1 words of ASCII (control characters
//    included: a printable word and its flipped partner are rarely both
//    printable), and the s bits of where flips start give 2^s names;
//  - 16-byte values whose FNV-1a hash (unseeded, 64-bit) falls into one
//    bucket of a table of a known bucket count, found by trying.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace velta::testing {

namespace hash_flood_detail {

inline constexpr uint64_t kMurmurMul = 0xc6a4a7935bd1e995ull;

// The inverse of the multiplier modulo 2^64 (Newton's iteration).
constexpr uint64_t Inverse(uint64_t a) {
  uint64_t x = a;  // correct to 3 bits for odd a
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}
static_assert(Inverse(kMurmurMul) * kMurmurMul == 1);

constexpr uint64_t ShiftMix(uint64_t v) { return v ^ (v >> 47); }  // its own inverse
constexpr uint64_t Mixed(uint64_t w) { return ShiftMix(w * kMurmurMul) * kMurmurMul; }
constexpr uint64_t Unmixed(uint64_t m) { return ShiftMix(m * Inverse(kMurmurMul)) * Inverse(kMurmurMul); }

inline bool Ascii(uint64_t w) { return (w & 0x8080808080808080ull) == 0; }

inline std::string Word(uint64_t w) {
  std::string s(8, ' ');
  for (int i = 0; i < 8; ++i) s[static_cast<size_t>(i)] = static_cast<char>(w >> (8 * i));
  return s;
}

}  // namespace hash_flood_detail

// 2^bits names of 8 * (bits + 1) ASCII characters that share one value of
// std::hash<std::string> (any seed); the same names for the same bits.
inline std::vector<std::string> CollidingNames(int bits) {
  namespace d = hash_flood_detail;
  std::mt19937_64 random(0x5eed);
  // Per word: an ASCII word and the ASCII word whose mixed value differs
  // from it in the top bit only (about one try in 200 finds one).
  std::vector<std::pair<uint64_t, uint64_t>> words;
  while (words.size() < static_cast<size_t>(bits) + 1) {
    const uint64_t w = random() & 0x7f7f7f7f7f7f7f7full;
    const uint64_t flipped = d::Unmixed(d::Mixed(w) ^ (uint64_t{1} << 63));
    if (d::Ascii(flipped)) words.emplace_back(w, flipped);
  }
  std::vector<std::string> names;
  names.reserve(size_t{1} << bits);
  for (uint64_t pick = 0; pick < (uint64_t{1} << bits); ++pick) {
    std::string name;
    // Word i is flipped when the flip state changes between i - 1 and i.
    uint64_t before = 0;
    for (int i = 0; i <= bits; ++i) {
      const uint64_t state = i < bits ? (pick >> i) & 1 : 0;
      name += d::Word((state ^ before) ? words[static_cast<size_t>(i)].second : words[static_cast<size_t>(i)].first);
      before = state;
    }
    names.push_back(std::move(name));
  }
  return names;
}

// The name as a JSON string: quoted, with '"', '\\' and the control
// characters escaped.
inline std::string JsonString(const std::string& ascii) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "\"";
  for (char c : ascii) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (u < 0x20) {
      s += "\\u00";
      s += digits[u >> 4];
      s += digits[u & 15];
    } else {
      s += c;
    }
  }
  return s + "\"";
}

// FNV-1a (64-bit, no seed) of 16 bytes.
inline uint64_t Fnv1a(const std::array<uint8_t, 16>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// n distinct 16-byte values whose FNV-1a hash modulo bucket_count is 0: the
// first 13 bytes are random, the last 3 are tried in turn.
inline std::vector<std::array<uint8_t, 16>> FnvBucketCollisions(size_t n, uint64_t bucket_count) {
  std::mt19937_64 random(0xf1f1);
  // x mod b as x - b * floor(x * r / 2^64) with r = floor(2^64 / b), then at
  // most one correction: a division per try would cost most of the time.
  const unsigned __int128 r = (static_cast<unsigned __int128>(1) << 64) / bucket_count;
  std::vector<std::array<uint8_t, 16>> found;
  found.reserve(n);
  std::array<uint8_t, 16> g{};
  while (found.size() < n) {
    for (size_t i = 0; i < 13; ++i) g[i] = static_cast<uint8_t>(random());
    uint64_t h13 = 1469598103934665603ull;
    for (size_t i = 0; i < 13; ++i) h13 = (h13 ^ g[i]) * 1099511628211ull;
    for (uint32_t tail = 0; tail < (1u << 24) && found.size() < n; ++tail) {
      uint64_t h = (h13 ^ (tail >> 16)) * 1099511628211ull;
      h = (h ^ ((tail >> 8) & 0xff)) * 1099511628211ull;
      h = (h ^ (tail & 0xff)) * 1099511628211ull;
      uint64_t m = h - bucket_count * static_cast<uint64_t>((h * r) >> 64);
      if (m >= bucket_count) m -= bucket_count;
      if (m != 0) continue;
      g[13] = static_cast<uint8_t>(tail >> 16);
      g[14] = static_cast<uint8_t>(tail >> 8);
      g[15] = static_cast<uint8_t>(tail);
      found.push_back(g);
    }
  }
  return found;
}

}  // namespace velta::testing
