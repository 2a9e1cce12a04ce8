/*
 * Reads single options of the update system from the machine's key store and turns a missing value
 * or a thrown error into the caller's default, so callers need no error handling.
 */
#include "update/shared/update_registry.h"

#include "update/shared/update_names.h"

namespace velta::update {

std::u16string ReadUpdateOptionString(std::u16string_view name, std::u16string_view def) {
  try {
    std::u16string v;
    if (RegReadString(RootKey::Machine, kUpdateOptionsKey, name, v)) return v;
  } catch (...) {
  }
  return std::u16string(def);
}

int32_t ReadUpdateOptionInteger(std::u16string_view name, int32_t def) {
  try {
    int32_t v = 0;
    if (RegReadInteger(RootKey::Machine, kUpdateOptionsKey, name, v)) return v;
  } catch (...) {
  }
  return def;
}

}  // namespace velta::update
