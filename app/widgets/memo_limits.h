// Line and length limits of a multi-line text field: Return is swallowed
// when the field already has its number of lines, and lines beyond it that
// come in otherwise (pasting) are removed at once, as are characters beyond
// the length limit.
#pragma once

class QPlainTextEdit;

namespace velta::app {

void LimitMemo(QPlainTextEdit* memo, int maxLines, int maxChars = 0);

}  // namespace velta::app
