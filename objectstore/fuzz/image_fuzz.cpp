// Images from files and e-mail: loading any bytes never crashes, never reads
// outside the data, and a list that loaded saves and loads back to the same
// image.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "objectstore/universal_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::store;
  static const bool quiet = [] {
    UniSettings().UniMessageHook = [](const std::u16string&, int, int, int) { return 0; };
    return true;
  }();
  (void)quiet;
  TUniversalList list;
  int code;
  try {
    code = list.LoadFrom_OleVariant(std::span<const uint8_t>(data, size), u"");
  } catch (const EUniListError&) {
    return 0;  // a damaged packed container
  }
  if (code != kLoadOk) {
    if (list.Count() != 0) std::abort();  // a failed load leaves the list as it was
    return 0;
  }
  const std::vector<uint8_t> image = list.SaveTo_OleVariant(false, u"", 0);
  TUniversalList again;
  if (again.LoadFrom_OleVariant(image, u"") != kLoadOk) std::abort();
  if (again.SaveTo_OleVariant(false, u"", 0) != image) std::abort();
  return 0;
}
