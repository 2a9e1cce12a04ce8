// The XML form of update scripts: each object an element, each stored
// property a child element named after it (in sorted order when written,
// found without regard to letter case when read), collections as one child
// element per item named by the item's tag ("STRUCTUREITEM", "STRUCTITEM",
// "EXECMODULE"). The reader takes no DOCTYPE and expands no entity besides
// the predefined ones and character references. The writer writes pure
// ASCII: every character other than blank, "!", "," to ";", "=", "A" to "]",
// "_" and "a" to "z" becomes a character reference "&#xHH;" (one per code
// point), lines end with CR LF.
#pragma once

#include <string>
#include <string_view>

#include "Tools/DLCommon/script_types.h"

namespace velta::dlcommon {

// The element text of a value as the writer writes it.
std::string EscapeScriptText(std::u16string_view text);

// Integer element text: decimal, or "$" / "0x" followed by hexadecimal, with
// an optional sign; the 32-bit value (hexadecimal up to FFFFFFFF as its bit
// pattern). ScriptError for anything else.
int32_t ParseScriptInteger(std::u16string_view text);
// "True" / "False", letter case ignored; ScriptError for anything else.
bool ParseScriptBoolean(std::u16string_view text);

}  // namespace velta::dlcommon
