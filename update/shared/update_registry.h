// The settings of the update system in the machine's key store. The key
// store helpers (root key, key, value name, value) and the installation's own
// values are the platform's (platform/registry_helpers.h); the update system
// uses them by these names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry_helpers.h"

namespace velta::update {

using platform::RootKey;

using platform::GetInstallDir;
using platform::ReadLanguage;
using platform::RegDeleteValue;
using platform::RegReadBool;
using platform::RegReadBoolDef;
using platform::RegReadDateTime;
using platform::RegReadInteger;
using platform::RegReadString;
using platform::RegWriteBool;
using platform::RegWriteDateTime;
using platform::RegWriteString;

// Settings of the update system under "Software\KRM\Update" (machine): the
// stored value, or the default when it is missing, unreadable or of another
// kind. Never throw.
std::u16string ReadUpdateOptionString(std::u16string_view name, std::u16string_view def);
int32_t ReadUpdateOptionInteger(std::u16string_view name, int32_t def);

}  // namespace velta::update
