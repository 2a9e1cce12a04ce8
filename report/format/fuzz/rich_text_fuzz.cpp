// Rich text from files (the licence text) and from the report's labels: any
// input gives a document, and every run has text and a valid colour index.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/testing/fuzz_target.h"
#include "platform/text.h"
#include "report/format/rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::report;
  const std::u16string text =
      velta::platform::Cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const RichDocument doc = ReadRichText(text);
  if (doc.colours.empty()) std::abort();
  for (const auto& p : doc.paragraphs) {
    for (const auto& r : p.runs) {
      if (r.text.empty()) std::abort();
      if (r.style.colour < 0 || r.style.colour >= static_cast<int>(doc.colours.size())) std::abort();
      if (r.style.font >= static_cast<int>(doc.fonts.size())) std::abort();
    }
  }
  return 0;
}
