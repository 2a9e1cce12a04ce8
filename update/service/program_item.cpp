/*
 * Guards the program code: a name is stored only once it passes the check, so callers must look at
 * the result.
 */
#include "update/service/program_item.h"

#include "platform/text.h"
#include "update/shared/name_checks.h"
#include "update/shared/update_trace.h"

namespace velta::update {

bool TDLProgramItem::SetName(std::u16string_view name) {
  if (!IsValidProgramCode(name)) {
    Trace("\tTDLProgramItem: program code refused: " + platform::Utf16ToUtf8(name));
    return false;
  }
  fName = std::u16string(name);
  return true;
}

}  // namespace velta::update
