// Multilingual catalogue texts come from files: any sequence of 16-bit units
// (lone surrogates included) splits without failing, and four parts without
// a "|" joined again split back to the same parts (a part that ends in "|ö"
// would run into the separator: the stored form cannot hold it).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "design/model/catalogue.h"
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::design;
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  const TText parts = SplitMultilang(text);
  size_t total = 0;
  for (const auto& p : parts) {
    if (p.find(kTextTrenner) != std::u16string::npos) std::abort();
    total += p.size();
  }
  if (total > text.size()) std::abort();
  bool plain = true;
  for (const auto& p : parts) plain = plain && p.find(u'|') == std::u16string::npos;
  if (plain && SplitMultilang(JoinMultilang(parts)) != parts) std::abort();
  return 0;
}
