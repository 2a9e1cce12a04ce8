// Build tool: turns the text files of the four languages into the constant
// UTF-16 tables of the language library.
//
//   velta_make_text_tables <output.cpp> <de.txt> <en.txt> <bg.txt> <da.txt>
//                          [<ids.txt> <text_ids.h>]
//
// A text file holds one text per line: the eight-digit text number, one blank,
// then the text exactly as shown (UTF-8, nothing trimmed). Empty lines and
// lines starting with '#' are ignored. Numbers must ascend without gaps or
// repeats over the whole range, and no text may be empty; any fault stops the
// build with the file name and line number.
//
// With the two last arguments the tool also writes the header of named text
// numbers: ids.txt holds one line per name, the eight-digit text number, one
// blank and a C++ name; every number must exist, and numbers and names must be
// unique. The header defines each name as a constant in velta::text, with the
// English text as its comment.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "language/text_table.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using velta::language::kFirstTextNumber;
using velta::language::kLanguageCount;
using velta::language::kTextCount;

class InputError : public std::runtime_error {
 public:
  InputError(const fs::path& file, size_t line, const std::string& message)
      : std::runtime_error(file.string() + ":" + std::to_string(line) + ": " + message) {}
};

std::vector<std::u16string> ReadTexts(const fs::path& file) {
  const std::vector<uint8_t> bytes = velta::platform::ReadFileBytes(file, 16u << 20);
  std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);

  std::vector<std::u16string> texts;
  size_t line_no = 0;
  while (!content.empty()) {
    const size_t eol = content.find('\n');
    std::string_view line = content.substr(0, eol);
    content.remove_prefix(eol == std::string_view::npos ? content.size() : eol + 1);
    ++line_no;
    if (line.empty() || line.front() == '#') continue;

    if (line.size() < 9 || line[8] != ' ') {
      throw InputError(file, line_no, "expected an eight-digit text number and one blank");
    }
    int64_t number = 0;
    for (char c : line.substr(0, 8)) {
      if (c < '0' || c > '9') throw InputError(file, line_no, "the text number is not a number");
      number = number * 10 + (c - '0');
    }
    const int64_t expected = kFirstTextNumber + static_cast<int64_t>(texts.size());
    if (number != expected || texts.size() == kTextCount) {
      throw InputError(file, line_no,
                       "text number " + std::to_string(number) + " found where " +
                           (texts.size() == kTextCount ? std::string("no further text") : std::to_string(expected)) +
                           " belongs (numbers ascend without gaps or repeats)");
    }
    const std::string_view text = line.substr(9);
    if (text.empty()) throw InputError(file, line_no, "the text is empty");
    for (unsigned char c : text) {
      if (c < 0x20 || c == 0x7F) throw InputError(file, line_no, "control character in the text");
    }
    std::u16string utf16 = velta::platform::Utf8ToUtf16(text);
    if (velta::platform::Utf16ToUtf8(utf16) != text) {
      throw InputError(file, line_no, "the text is not valid UTF-8");
    }
    texts.push_back(std::move(utf16));
  }
  if (texts.size() != kTextCount) {
    throw InputError(file, line_no,
                     "the file ends after text number " +
                         std::to_string(kFirstTextNumber + static_cast<int64_t>(texts.size()) - 1) +
                         "; every number up to " + std::to_string(kFirstTextNumber + kTextCount - 1) + " needs a text");
  }
  return texts;
}

struct NamedText {
  int64_t number;
  std::string name;
};

bool IsIdentifier(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::vector<NamedText> ReadIds(const fs::path& file) {
  const std::vector<uint8_t> bytes = velta::platform::ReadFileBytes(file, 1u << 20);
  std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<NamedText> ids;
  std::set<int64_t> numbers;
  std::set<std::string> names;
  size_t line_no = 0;
  while (!content.empty()) {
    const size_t eol = content.find('\n');
    std::string_view line = content.substr(0, eol);
    content.remove_prefix(eol == std::string_view::npos ? content.size() : eol + 1);
    ++line_no;
    if (line.empty() || line.front() == '#') continue;
    if (line.size() < 10 || line[8] != ' ') {
      throw InputError(file, line_no, "expected an eight-digit text number, one blank and a name");
    }
    int64_t number = 0;
    for (char c : line.substr(0, 8)) {
      if (c < '0' || c > '9') throw InputError(file, line_no, "the text number is not a number");
      number = number * 10 + (c - '0');
    }
    if (number < kFirstTextNumber || number >= kFirstTextNumber + kTextCount) {
      throw InputError(file, line_no, "there is no text number " + std::to_string(number));
    }
    const std::string name(line.substr(9));
    if (!IsIdentifier(name)) throw InputError(file, line_no, "\"" + name + "\" is not a name");
    if (!numbers.insert(number).second) {
      throw InputError(file, line_no, "text number " + std::to_string(number) + " is named twice");
    }
    if (!names.insert(name).second) throw InputError(file, line_no, "the name " + name + " is used twice");
    ids.push_back({number, name});
  }
  return ids;
}

// Leaves an unchanged header as it is, so that what includes it is not built again.
void WriteIfChanged(const fs::path& file, const std::string& content) {
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) {
    const std::vector<uint8_t> old = velta::platform::ReadFileBytes(file, 16u << 20);
    if (std::string_view(reinterpret_cast<const char*>(old.data()), old.size()) == content) return;
  }
  velta::platform::WriteFileAtomic(file, content);
}

std::string IdsHeader(const std::vector<NamedText>& ids, const std::vector<std::u16string>& english) {
  std::string out =
      "// Generated by velta_make_text_tables from language/texts/ids.txt; do not\n"
      "// edit. The text numbers that the code asks the language library for.\n"
      "#pragma once\n\n#include <cstdint>\n\nnamespace velta::text {\n\n";
  for (const NamedText& id : ids) {
    std::string comment = velta::platform::Utf16ToUtf8(english[static_cast<size_t>(id.number - kFirstTextNumber)]);
    for (char& c : comment) {
      if (c == '\\') c = '/';
    }
    out += "inline constexpr int32_t " + id.name + " = " + std::to_string(id.number) + ";  // " + comment + "\n";
  }
  out += "\n}  // namespace velta::text\n";
  return out;
}

void AppendTable(std::string& out, int language, const std::vector<std::u16string>& texts) {
  char buf[32];
  std::vector<uint32_t> offsets;
  out += "constexpr char16_t kChars" + std::to_string(language) + "[] = {";
  uint32_t pos = 0;
  for (const std::u16string& text : texts) {
    offsets.push_back(pos);
    for (size_t i = 0; i <= text.size(); ++i) {
      const unsigned unit = i < text.size() ? text[i] : 0;
      if (pos % 12 == 0) out += "\n   ";
      std::snprintf(buf, sizeof buf, " 0x%04X,", unit);
      out += buf;
      ++pos;
    }
  }
  offsets.push_back(pos);
  out += "\n};\n";
  out += "constexpr uint32_t kOffsets" + std::to_string(language) + "[] = {";
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (i % 10 == 0) out += "\n   ";
    out += " " + std::to_string(offsets[i]) + ",";
  }
  out += "\n};\n";
  out += "static_assert(std::size(kOffsets" + std::to_string(language) + ") == kTextCount + 1);\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 + kLanguageCount && argc != 4 + kLanguageCount) {
    std::fprintf(stderr, "usage: %s <output.cpp> <de.txt> <en.txt> <bg.txt> <da.txt> [<ids.txt> <text_ids.h>]\n",
                 argc > 0 ? argv[0] : "velta_make_text_tables");
    return 2;
  }
  try {
    std::string out =
        "// Generated by velta_make_text_tables from the text files of the four\n"
        "// languages; do not edit.\n"
        "#include <cstdint>\n#include <iterator>\n\n#include \"language/text_table.h\"\n\n"
        "namespace velta::language {\nnamespace {\n\n";
    std::vector<std::u16string> english;
    for (int language = 0; language < kLanguageCount; ++language) {
      std::vector<std::u16string> texts = ReadTexts(argv[2 + language]);
      AppendTable(out, language, texts);
      if (language == 1) english = std::move(texts);
    }
    out += "}  // namespace\n\nconst TextTable kTextTables[kLanguageCount] = {\n";
    for (int language = 0; language < kLanguageCount; ++language) {
      out += "    {kChars" + std::to_string(language) + ", kOffsets" + std::to_string(language) + "},\n";
    }
    out += "};\n\n}  // namespace velta::language\n";
    if (argc == 4 + kLanguageCount) {
      const std::string header = IdsHeader(ReadIds(argv[2 + kLanguageCount]), english);
      WriteIfChanged(argv[3 + kLanguageCount], header);
    }
    velta::platform::WriteFileAtomic(argv[1], out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velta_make_text_tables: %s\n", e.what());
    return 1;
  }
  return 0;
}
