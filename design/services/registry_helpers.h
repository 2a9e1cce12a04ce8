// The hidden supervisor mode of the installation. The key store helpers and
// the installation's common values are in platform/registry_helpers.h.
#pragma once

#include <string_view>

namespace velta::design {

inline constexpr std::u16string_view kSupervisorKey = u"Software\\Velta\\Supervisor";

// True when the user's "EnableQKT" under "Software\Velta\Supervisor" equals,
// with letter case, the access code of the installation. The code is a
// machine setting ("AccessCode" under the same key) with a built-in default;
// it is never logged or shown. Never throws.
bool IsSupervisorMode();

}  // namespace velta::design
