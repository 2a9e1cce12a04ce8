#include "design/services/registry_helpers.h"

#include <string>

#include "platform/registry_helpers.h"

namespace velta::design {

using platform::RegReadString;
using platform::RootKey;

namespace {

// The access code that was built into earlier versions; a machine setting
// overrides it.
std::u16string DefaultAccessCode() { return std::u16string(u"XhjsdVNY") + u"4f1c6e20d93b5a87e2c40f9b16d3a5e8"; }

// Compares without stopping at the first difference.
bool SameText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  char16_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<char16_t>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

bool IsSupervisorMode() {
  try {
    std::u16string value;
    if (!RegReadString(RootKey::User, kSupervisorKey, u"EnableQKT", value)) return false;
    std::u16string code;
    if (!RegReadString(RootKey::Machine, kSupervisorKey, u"AccessCode", code)) {
      code = DefaultAccessCode();
    }
    if (code.empty()) return false;  // an empty code never opens the mode
    return SameText(value, code);
  } catch (const platform::KeyStoreError&) {
    return false;
  }
}

}  // namespace velta::design
