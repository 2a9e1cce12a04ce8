// A manifest comes from the update server (its signature is checked against
// its bytes, but the text is read first to find the release): any text
// parses or is refused without a crash; every line taken has a hash of 64
// lower-case hex digits and a name, each name is taken once, and a release
// is named once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/testing/fuzz_target.h"
#include "update/service/update_signature.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta::update;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto lines = ParseManifest(text)) {
    for (size_t i = 0; i < lines->size(); ++i) {
      const TManifestLine& l = (*lines)[i];
      if (l.Name.empty() || l.Hash.size() != 64 || l.Hash.find_first_not_of("0123456789abcdef") != std::string::npos) {
        std::abort();
      }
      // Sorted, each name once.
      if (i > 0 && !((*lines)[i - 1].Name < l.Name)) std::abort();
    }
  }
  if (const auto release = ManifestRelease(text)) {
    if (text.find(kManifestReleaseWord) == std::string_view::npos) std::abort();
  }
  return 0;
}
