#include "platform/keyed_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/hash_flood.h"

namespace velta::platform {
namespace keyed_hash_test {

// The reference vectors of the algorithm: key 00 01 .. 0f, message 00 01 ..
// (n - 1) for the length n.
TEST(KeyedHash, SipHashGivesTheReferenceVectors) {
  const SipKey key{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};
  std::vector<uint8_t> message(64);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i);
  struct Vector {
    size_t length;
    uint64_t sip24, sip13;
  };
  const Vector vectors[] = {
      {0, 0x726fdb47dd0e0e31ull, 0xabac0158050fc4dcull},  {1, 0x74f839c593dc67fdull, 0xc9f49bf37d57ca93ull},
      {7, 0xab0200f58b01d137ull, 0xd3927d989bb11140ull},  {8, 0x93f5f5799a932462ull, 0x369095118d299a8eull},
      {15, 0xa129ca6149be45e5ull, 0xd320d86d2a519956ull}, {63, 0x958a324ceb064572ull, 0x9d199062b7bbb3a8ull},
  };
  for (const Vector& v : vectors) {
    const std::span<const uint8_t> m(message.data(), v.length);
    EXPECT_EQ(SipHash24(key, m), v.sip24) << v.length;
    EXPECT_EQ(SipHash13(key, m), v.sip13) << v.length;
  }
}

TEST(KeyedHash, TheProcessKeyIsDrawnOnceAndHashesByIt) {
  const SipKey& key = ProcessHashKey();
  EXPECT_EQ(&key, &ProcessHashKey());
  EXPECT_FALSE(key.k0 == 0 && key.k1 == 0);
  const std::string text = "member name";
  EXPECT_EQ(KeyedHash(text),
            SipHash13(key, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  // The text's code units as they lie in memory.
  const std::u16string wide = u"Zugtragfähigkeit";
  EXPECT_EQ(KeyedHash(wide), KeyedHash(std::string_view(reinterpret_cast<const char*>(wide.data()), wide.size() * 2)));
  // The functors agree with the hash and look up by view.
  KeyedStringMap<int> map{{"a", 1}};
  EXPECT_EQ(map.find(std::string_view("a"))->second, 1);
  EXPECT_EQ(KeyedStringHash{}("a"), static_cast<size_t>(KeyedHash(std::string_view("a"))));
}

// Names chosen so that the standard library's string hash gives every one
// the same value, for any seed: in the keyed index they spread like any
// others, so that a lookup meets a few names, not all before it.
TEST(KeyedHash, NamesThatCollideInTheStandardHashSpreadInTheKeyedIndex) {
  const std::vector<std::string> names = velta::testing::CollidingNames(12);
  ASSERT_EQ(names.size(), 4096u);
  ASSERT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  // The attack holds: one value of std::hash for all of them.
  const size_t standard = std::hash<std::string>{}(names[0]);
  EXPECT_TRUE(std::all_of(names.begin(), names.end(),
                          [&](const std::string& n) { return std::hash<std::string>{}(n) == standard; }));

  std::set<uint64_t> keyed;
  for (const std::string& n : names) keyed.insert(KeyedHash(n));
  EXPECT_EQ(keyed.size(), names.size());
  KeyedStringMap<size_t> index;
  index.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) index.emplace(names[i], i);
  size_t largest = 0;
  for (size_t b = 0; b < index.bucket_count(); ++b) largest = std::max(largest, index.bucket_size(b));
  EXPECT_LE(largest, 12u);  // about ln n / ln ln n for n random keys in n buckets
}

}  // namespace keyed_hash_test
}  // namespace velta::platform
