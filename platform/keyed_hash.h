// The keyed hash of every hash index over outside input (JSON member names,
// GUIDs of the catalogue, texts, names from files): SipHash-1-3 under a key
// drawn once per process from the kernel's random source (getrandom). The
// standard library's string hash and an unseeded FNV-1a can be made to
// collide by whoever writes the file (names of one hash value exist for
// every seed of the standard hash), which makes each lookup walk every key
// before it; without the key, keys chosen in advance spread over the buckets
// like any others. Where no hash fits, use an ordered container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velta::platform {

struct SipKey {
  uint64_t k0 = 0;
  uint64_t k1 = 0;
};

// SipHash with 1 compression and 3 finalisation rounds, and the original
// 2-4 variant (for the reference test vectors of the algorithm).
uint64_t SipHash13(const SipKey& key, std::span<const uint8_t> data);
uint64_t SipHash24(const SipKey& key, std::span<const uint8_t> data);

// The process's key: random, drawn at the first use, the same afterwards.
const SipKey& ProcessHashKey();

// SipHash-1-3 of the bytes under the process's key.
uint64_t KeyedHash(std::span<const uint8_t> data);
inline uint64_t KeyedHash(std::string_view s) {
  return KeyedHash(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}
inline uint64_t KeyedHash(std::u16string_view s) {
  return KeyedHash(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size() * 2));
}

// Hash functors for the standard containers; both look up by string_view
// too (heterogeneous lookup with std::equal_to<>).
struct KeyedStringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return static_cast<size_t>(KeyedHash(s)); }
};
struct KeyedU16StringHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view s) const noexcept { return static_cast<size_t>(KeyedHash(s)); }
};

template <typename V>
using KeyedStringMap = std::unordered_map<std::string, V, KeyedStringHash, std::equal_to<>>;
template <typename V>
using KeyedU16StringMap = std::unordered_map<std::u16string, V, KeyedU16StringHash, std::equal_to<>>;
using KeyedStringSet = std::unordered_set<std::string, KeyedStringHash, std::equal_to<>>;

}  // namespace velta::platform
