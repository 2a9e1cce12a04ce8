/*
 * Builds the version from two settings, the platform id and a dotted text. The text counts as a
 * whole or not at all: one bad character leaves the struct's default numbers, while "6.1" gives 6,
 * 1, 0.
 */
#include "update/service/os_version.h"

#include <string>

#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"

namespace velta::update {

TOSVersionInfo ConfiguredOSVersion() {
  TOSVersionInfo v;
  v.PlatformId = static_cast<uint32_t>(ReadUpdateOptionInteger(kWindowsPlatformValue, kDefaultWindowsPlatform));
  const std::u16string text = ReadUpdateOptionString(kWindowsVersionValue, kDefaultWindowsVersion);
  uint32_t parts[3] = {0, 0, 0};
  size_t i = 0;
  bool ok = !text.empty();
  for (char16_t c : text) {
    if (c == u'.') {
      if (++i > 2) ok = false;
    } else if (c >= u'0' && c <= u'9' && i < 3 && parts[i] < 100000000u) {
      parts[i] = parts[i] * 10 + (c - u'0');
    } else {
      ok = false;
    }
  }
  if (ok) {
    v.MajorVersion = parts[0];
    v.MinorVersion = parts[1];
    v.BuildNumber = parts[2];
  }
  return v;
}

}  // namespace velta::update
