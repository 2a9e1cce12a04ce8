// Key store helpers by root key, key, value name and value (the order of the
// key store's own calls), and the installation's own values that every
// program reads (install folder, user-interface language).
//
// Each helper opens the store of its scope for the one call. Readers return
// false (and leave the out value untouched) when the key or the value is
// missing or the store cannot be read; a value of another kind raises
// KeyStoreError. Writers create the key when missing, return false when the
// store cannot be opened, and raise KeyStoreError when the write itself fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keystore.h"

namespace velta::platform {

using RootKey = KeyScope;

// The key of the installation's values.
inline constexpr std::u16string_view kVeltaKey = u"Software\\Velta";

bool RegReadBool(RootKey root, std::u16string_view key, std::u16string_view name, bool& value);
bool RegReadBoolDef(RootKey root, std::u16string_view key, std::u16string_view name, bool def);
// Stored as the 32-bit integer 0 or 1; any other integer reads as true.
bool RegWriteBool(RootKey root, std::u16string_view key, std::u16string_view name, bool value);
bool RegReadInteger(RootKey root, std::u16string_view key, std::u16string_view name, int32_t& value);
bool RegWriteInteger(RootKey root, std::u16string_view key, std::u16string_view name, int32_t value);
bool RegReadString(RootKey root, std::u16string_view key, std::u16string_view name, std::u16string& value);
bool RegWriteString(RootKey root, std::u16string_view key, std::u16string_view name, std::u16string_view value);
// A date-time (days since 30 December 1899) stored as the 8 bytes of the
// double, least significant byte first. A binary value of another length
// raises KeyStoreError.
bool RegReadDateTime(RootKey root, std::u16string_view key, std::u16string_view name, double& value);
bool RegWriteDateTime(RootKey root, std::u16string_view key, std::u16string_view name, double value);
// True when the value was deleted or was not there; false when the key is
// missing or the store cannot be opened or written.
bool RegDeleteValue(RootKey root, std::u16string_view key, std::u16string_view name);

// "InstallDir" (machine) with a trailing "/" added when missing; the empty
// text when it is missing, empty or cannot be read. Never throws.
std::u16string GetInstallDir();
// "Language" for the user, else for the machine, else 1 (English). A value
// that cannot be read counts as missing. Never throws.
int32_t ReadLanguage();
// Writes "Language" for the user; false when the store cannot be opened.
bool WriteLanguage(int32_t language);

}  // namespace velta::platform
