// Key store helpers by root key, key, value name and value, as the update
// system and the programs that start it use them; and the installation's own
// values (install folder, language) that they read.
//
// Each helper opens the store of its scope for the one call. Readers return
// false (the out value untouched) when the key or the value is missing or the
// store cannot be read; a value of another kind raises
// platform::KeyStoreError. Writers create the key when missing, return false
// when the store cannot be opened and raise platform::KeyStoreError when the
// write itself fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keystore.h"

namespace velta::update {

using RootKey = platform::KeyScope;

bool RegReadString(RootKey root, std::u16string_view key, std::u16string_view name, std::u16string& value);
bool RegWriteString(RootKey root, std::u16string_view key, std::u16string_view name, std::u16string_view value);
bool RegReadInteger(RootKey root, std::u16string_view key, std::u16string_view name, int32_t& value);
bool RegReadBool(RootKey root, std::u16string_view key, std::u16string_view name, bool& value);
bool RegReadBoolDef(RootKey root, std::u16string_view key, std::u16string_view name, bool def);
// Stored as the 32-bit integer 0 or 1.
bool RegWriteBool(RootKey root, std::u16string_view key, std::u16string_view name, bool value);
// A date-time stored as the 8 bytes of the double, least significant first;
// a binary value of another length raises platform::KeyStoreError.
bool RegReadDateTime(RootKey root, std::u16string_view key, std::u16string_view name, double& value);
bool RegWriteDateTime(RootKey root, std::u16string_view key, std::u16string_view name, double value);
// True when the value was deleted or was not there; false when the key is
// missing or the store cannot be opened or written.
bool RegDeleteValue(RootKey root, std::u16string_view key, std::u16string_view name);

// "InstallDir" (machine) with a trailing "/" ensured; empty when missing or
// unreadable. Never throws.
std::u16string GetInstallDir();
// "Language" for the user, else for the machine, else 1. Never throws.
int32_t ReadLanguage();

// Settings of the update system under "Software\KRM\Update" (machine): the
// stored value, or the default when it is missing, unreadable or of another
// kind. Never throw.
std::u16string ReadUpdateOptionString(std::u16string_view name, std::u16string_view def);
int32_t ReadUpdateOptionInteger(std::u16string_view name, int32_t def);

}  // namespace velta::update
