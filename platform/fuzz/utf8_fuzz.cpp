// UTF-8 from files and the network: decoding never fails and what it yields
// encodes back to valid UTF-8 that decodes to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/testing/fuzz_target.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::platform;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::u16string text = Utf8ToUtf16(in);
  const std::string again = Utf16ToUtf8(text);
  if (Utf8ToUtf16(again) != text) std::abort();
  const std::string cp = Utf16ToCp1252(text);
  if (cp.size() != text.size()) std::abort();
  return 0;
}
