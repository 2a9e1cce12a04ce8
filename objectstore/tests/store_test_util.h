// Test helpers: capture the store's messages, build small lists.
#pragma once

#include <string>
#include <vector>

#include "objectstore/settings.h"
#include "objectstore/universal_list.h"
#include "platform/text.h"

namespace velta::store::testing {

// Collects every message of the store for the lifetime of the object and
// restores the settings afterwards.
class MessageCapture {
 public:
  struct Message {
    std::u16string text;
    int type;
    int buttons;
  };
  // Switches this thread to the main program's message mode with a hook
  // that records the messages.
  explicit MessageCapture(int answer = 0) {
    UseMessageMode([this, answer](const std::u16string& m, int t, int b, int) {
      messages.push_back({m, t, b});
      return answer;
    });
  }
  std::string Last() const { return messages.empty() ? std::string() : platform::Utf16ToUtf8(messages.back().text); }
  std::vector<Message> messages;

 private:
  UniSettingsGuard guard_;
};

// The shortest block that expands to a whole chunk of 32768 bytes 'A': seven
// runs of 4111 (the largest a run item holds) and one of 3991, 35 bytes.
inline std::vector<uint8_t> ShortestFullBlock() {
  std::vector<uint8_t> b = {35, 0, 0x40, 0xFF, 0x00};  // length, compressed, 8 compressed items
  for (int i = 0; i < 7; ++i) {
    for (uint8_t x : {0x00, 0x0F, 0xFF, 0x41}) b.push_back(x);  // run of 0x0FFF + 16
  }
  for (uint8_t x : {0x00, 0x0F, 0x87, 0x41}) b.push_back(x);  // run of 0x0F87 + 16
  return b;
}

// A LZRW1/KH container of `blocks` such blocks and the empty end block,
// declaring `declared` unpacked bytes.
inline std::vector<uint8_t> RunBlocks(size_t blocks, uint32_t declared) {
  std::vector<uint8_t> c = {'W', 'R', 'Z', 'L'};
  for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(declared >> (8 * i)));
  const std::vector<uint8_t> block = ShortestFullBlock();
  for (size_t b = 0; b < blocks; ++b) c.insert(c.end(), block.begin(), block.end());
  for (uint8_t x : {1, 0, 0x80}) c.push_back(x);
  return c;
}

inline std::string Hex(const std::vector<uint8_t>& v) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ' ';
    s += d[v[i] >> 4];
    s += d[v[i] & 15];
  }
  return s;
}

inline std::string Utf8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

}  // namespace velta::store::testing
