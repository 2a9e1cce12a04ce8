// Registry helpers by root key on the installation's key store, and the
// installation's own values (install folder, user-interface language, the
// hidden supervisor mode).
//
// Each helper opens the store of its scope for the one call. Readers return
// false (and leave the out value untouched) when the key or the value is
// missing or the store cannot be read; a value of another kind raises
// platform::KeyStoreError. Writers create the key when missing, return false
// when the store cannot be opened, and raise platform::KeyStoreError when the
// write itself fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keystore.h"

namespace velta::design {

using RootKey = platform::KeyScope;

// The key of the installation's values.
inline constexpr std::u16string_view kVeltaKey = u"Software\\Velta";
inline constexpr std::u16string_view kSupervisorKey = u"Software\\Velta\\Supervisor";

bool RegReadBool(RootKey root, std::u16string_view key, bool& value, std::u16string_view name);
bool RegReadBoolDef(RootKey root, std::u16string_view key, bool def, std::u16string_view name);
// Stored as the 32-bit integer 0 or 1.
bool RegWriteBool(RootKey root, std::u16string_view key, bool value, std::u16string_view name);
bool RegReadInteger(RootKey root, std::u16string_view key, int32_t& value, std::u16string_view name);
bool RegWriteInteger(RootKey root, std::u16string_view key, int32_t value, std::u16string_view name);
bool RegReadString(RootKey root, std::u16string_view key, std::u16string& value, std::u16string_view name);
bool RegWriteString(RootKey root, std::u16string_view key, std::u16string_view value, std::u16string_view name);
// A date-time (days since 30 December 1899) stored as the 8 bytes of the
// double, least significant byte first. A binary value of another length
// raises platform::KeyStoreError.
bool RegReadDateTime(RootKey root, std::u16string_view key, double& value, std::u16string_view name);
bool RegWriteDateTime(RootKey root, std::u16string_view key, double value, std::u16string_view name);
// True when the value was deleted or was not there; false when the key is
// missing or the store cannot be opened.
bool RegDeleteValue(RootKey root, std::u16string_view key, std::u16string_view name);

// "InstallDir" (machine) with a trailing "/" added when missing; the empty
// text when it is missing or cannot be read. Never throws.
std::u16string GetInstallDir();
// "Language" for the user, else for the machine, else 1 (English).
int32_t ReadLanguage();
// Writes "Language" for the user; false when the store cannot be opened.
bool WriteLanguage(int32_t language);
// True when the user's "EnableQKT" under "Software\Velta\Supervisor" equals,
// with letter case, the access code of the installation. The code is a
// machine setting ("AccessCode" under the same key) with a built-in default;
// it is never logged or shown. Never throws.
bool IsSupervisorMode();

}  // namespace velta::design
