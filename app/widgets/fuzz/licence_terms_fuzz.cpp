// The licence terms come from the shared folder, which an update fills: any
// bytes read as the window reads them give a text that the window's checks
// take or refuse, and what they take is within the limits, letters joined by
// no-break spaces counted as one word.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/widgets/licence_limits.h"
#include "platform/testing/fuzz_target.h"
#include "platform/text.h"
#include "report/format/rich_text.h"

namespace {

bool Glued(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'\u00A0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta;
  const std::u16string text = platform::Cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  const report::RichDocument rich = report::ReadRichText(text);
  const bool fits = app::FitsLicenceWindow(rich);
  if (!fits) return 0;
  if (rich.paragraphs.size() > app::kMaxLicenceParagraphs) std::abort();
  size_t runs = 0;
  for (const auto& para : rich.paragraphs) {
    if (para.runs.size() > app::kMaxLicenceParagraphRuns) std::abort();
    runs += para.runs.size();
    // Letters, digits and no-break spaces give the layout no place to end a
    // line, across runs too.
    size_t glued = 0;
    for (const auto& run : para.runs) {
      for (const char16_t c : run.text) {
        glued = Glued(c) ? glued + 1 : 0;
        if (glued > app::kMaxLicenceWordLength) std::abort();
      }
    }
  }
  if (runs > app::kMaxLicenceRuns) std::abort();
  return 0;
}
