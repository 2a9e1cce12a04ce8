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
  std::string Last() const {
    return messages.empty() ? std::string() : platform::Utf16ToUtf8(messages.back().text);
  }
  std::vector<Message> messages;

 private:
  UniSettingsGuard guard_;
};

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
