// Images from files and e-mail: loading any bytes, without a password and
// with one, never crashes, never reads outside the data, and a list that
// loaded saves and loads back to the same image (with the password also
// through the password layer).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "objectstore/universal_list.h"
#include "platform/testing/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::store;
  static const bool quiet = [] {
    UniSettings().UniMessageHook = [](const std::u16string&, int, int, int) { return 0; };
    return true;
  }();
  (void)quiet;
  // The seeds with the password layer are written with "Fuzz".
  for (const std::u16string password : {u"", u"Fuzz"}) {
    TUniversalList list;
    int code;
    try {
      code = list.LoadFrom_OleVariant(std::span<const uint8_t>(data, size), password);
    } catch (const EUniListError&) {
      continue;  // a damaged packed container or password layer
    }
    if (code != kLoadOk) {
      if (list.Count() != 0) std::abort();  // a failed load leaves the list as it was
      continue;
    }
    const std::vector<uint8_t> image = list.SaveTo_OleVariant(false, u"", 0);
    TUniversalList again;
    if (again.LoadFrom_OleVariant(image, u"") != kLoadOk) std::abort();
    if (again.SaveTo_OleVariant(false, u"", 0) != image) std::abort();
    if (!password.empty()) {
      const std::vector<uint8_t> stored = list.SaveTo_OleVariant(true, password, 0);
      TUniversalList opened;
      if (opened.LoadFrom_OleVariant(stored, password) != kLoadOk) std::abort();
      if (opened.SaveTo_OleVariant(false, u"", 0) != image) std::abort();
    }
  }
  return 0;
}
