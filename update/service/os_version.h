// The operating-system version that the update scripts' system-dependent
// entries are tested against. The service runs on Linux; the scripts were
// written for Windows, so the version is configured, not read.
#pragma once

#include <cstdint>

namespace velta::update {

// The Windows version that operating-system dependent entries are tested
// against: a configured platform id (1 the 9x family, 2 NT) and version.
struct TOSVersionInfo {
  uint32_t MajorVersion = 10;
  uint32_t MinorVersion = 0;
  uint32_t BuildNumber = 0;
  uint32_t PlatformId = 2;
};
// From the settings "WindowsPlatform" and "WindowsVersion" (default NT 10.0.0).
TOSVersionInfo ConfiguredOSVersion();

}  // namespace velta::update
