// Reader of the rich-text (RTF) subset that the report's labels and the
// licence text use: font table, colour table, font and size, bold, italic,
// underline, subscript and superscript (\sub, \super, \nosupersub), raised
// and lowered text (\up, \dn), Unicode characters (\uN with \uc), code page
// 1252 bytes (\'hh), paragraphs (\par, \pard, \ql, \qc, \qr, \qj), line
// breaks (\line) and tabs (\tab). Everything else is skipped: unknown control
// words are ignored, and groups that are destinations the reader does not show
// (\*, pictures, style sheets, document information, headers, fields'
// instructions, ...) are dropped with their content.
//
// The input is a text of UTF-16 code units: a rich text built in memory may
// carry characters above 127 unescaped, which are taken as they stand; a file
// is passed through Cp1252ToUtf16 first. The reader never reads past the end
// of the input and never fails; text after the closing brace of the document
// is ignored, a missing closing brace ends the document at the end of input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velta::report {

enum class RichScript : uint8_t { Normal, Super, Sub };
enum class RichAlignment : uint8_t { Left, Center, Right, Justify };

struct RichStyle {
  int font = -1;        // index into RichDocument::fonts, -1: the default font
  int halfPoints = 24;  // \fs
  bool bold = false, italic = false, underline = false;
  RichScript script = RichScript::Normal;
  // \up (positive) or \dn (negative) in half points; without one, the script
  // alone decides the shift.
  bool hasOffset = false;
  int offsetHalfPoints = 0;
  int colour = 0;  // index into RichDocument::colours, 0: automatic
  bool operator==(const RichStyle&) const = default;
};

// A run of text in one style. "\n" in a run is a line break inside the
// paragraph, "\t" a tab.
struct RichRun {
  RichStyle style;
  std::u16string text;
};

struct RichParagraph {
  RichAlignment alignment = RichAlignment::Left;
  std::vector<RichRun> runs;
};

struct RichFont {
  int number = 0;  // \fN
  std::u16string name;
};

struct RichDocument {
  std::vector<RichFont> fonts;
  // Colours 0xFFRRGGBB of the colour table; entry 0 stands for automatic and
  // is present even without a table.
  std::vector<uint32_t> colours{0xFF000000u};
  std::vector<RichParagraph> paragraphs;
};

// Whether the text starts like a rich-text document ("{\rtf").
bool IsRichText(std::u16string_view text);

RichDocument ReadRichText(std::u16string_view rtf);

// The plain text of a document: paragraphs joined by "\n".
std::u16string RichPlainText(const RichDocument& doc);

}  // namespace velta::report
