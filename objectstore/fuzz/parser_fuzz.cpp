// Formulas come from catalogue files. Any text parses without a crash, a hang
// or deep recursion, and a failed parse leaves the value at 0.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "objectstore/parser.h"
#include "platform/testing/fuzz_target.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::store;
  const std::u16string formula =
      velta::platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  TMathParser parser;
  parser.AddVariable(u"HEF", 3, 100.0);
  parser.AddVariable(u"D", 3, 12.0);
  parser.AddVariable(u"H", 2, 250.5);
  parser.AddVariable(u"CCRSP", 3, 0.0);
  parser.SetParseString(formula);
  parser.Parse();
  if (parser.ParseError() && parser.ParseValue() != 0) std::abort();
  if (!parser.ParseError() && (parser.MathError() || parser.TokenError() != kParseOk)) std::abort();
  return 0;
}
