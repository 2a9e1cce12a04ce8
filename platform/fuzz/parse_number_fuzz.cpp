// Numbers typed by people and read from input fields: the first byte picks
// the decimal separator, the rest is the text. A number is read only when it
// is finite, and what it is shown as reads again as a number shown the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/number_format.h"
#include "platform/testing/fuzz_target.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::platform;
  if (size == 0) return 0;
  UniFormatSettings fs;
  fs.DecimalSeparator = (data[0] & 1) ? u'.' : u',';
  const std::u16string text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  double value = 0;
  if (!ParseNumber(text, value, fs)) return 0;
  if (!std::isfinite(value)) std::abort();
  const std::u16string shown = FormatGeneral(value, fs);
  double again = 0;
  if (!ParseNumber(shown, again, fs)) std::abort();
  if (FormatGeneral(again, fs) != shown) std::abort();
  return 0;
}
