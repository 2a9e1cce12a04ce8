/*
 * Turns rich text into paragraphs of styled runs in one forward pass without recursion. Run calls
 * Step until the outermost group closes or the input ends; Step pushes a copy of the group state
 * at an opening brace, pops it at a closing one, and passes control words to Word and characters
 * to Text. The destination of the innermost group decides whether a character becomes visible
 * text, part of a font name, the end of a colour entry or nothing. Runs carry raw font and colour
 * numbers until ResolveFonts, the last step, turns them into valid indices.
 */
#include "report/format/rich_text.h"

#include <algorithm>
#include <array>
#include <map>

#include "platform/text.h"

namespace velta::report {
namespace {

// What becomes of the characters in a group. A nested group inherits the value, so the content of
// a skipped group stays dropped at deeper levels too, unless a table's control word there changes
// it.
enum class Dest : uint8_t { Text, Skip, FontTable, ColourTable };

// The settings that a closing brace restores: in {\b x}y only x is bold. style.font stays unused
// here; Text fills it from fontNumber.
struct GroupState {
  RichStyle style;
  int fontNumber = -1;  // \f of this group; -1: the default font
  RichAlignment alignment = RichAlignment::Left;
  int uc = 1;
  Dest dest = Dest::Text;
};

// Destinations whose content is not shown.
constexpr std::array<std::u16string_view, 47> kSkippedDestinations = {u"stylesheet",
                                                                      u"info",
                                                                      u"pict",
                                                                      u"object",
                                                                      u"header",
                                                                      u"headerl",
                                                                      u"headerr",
                                                                      u"headerf",
                                                                      u"footer",
                                                                      u"footerl",
                                                                      u"footerr",
                                                                      u"footerf",
                                                                      u"footnote",
                                                                      u"fldinst",
                                                                      u"listtable",
                                                                      u"listoverridetable",
                                                                      u"rsidtbl",
                                                                      u"generator",
                                                                      u"xmlnstbl",
                                                                      u"themedata",
                                                                      u"colorschememapping",
                                                                      u"latentstyles",
                                                                      u"datastore",
                                                                      u"filetbl",
                                                                      u"revtbl",
                                                                      u"pgdsctbl",
                                                                      u"nonshppict",
                                                                      u"shp",
                                                                      u"shpinst",
                                                                      u"author",
                                                                      u"operator",
                                                                      u"title",
                                                                      u"subject",
                                                                      u"comment",
                                                                      u"keywords",
                                                                      u"doccomm",
                                                                      u"company",
                                                                      u"creatim",
                                                                      u"revtim",
                                                                      u"printim",
                                                                      u"buptim",
                                                                      u"bkmkstart",
                                                                      u"bkmkend",
                                                                      u"xe",
                                                                      u"tc",
                                                                      u"userprops",
                                                                      u"docvar"};

// Open groups kept on the stack, the outermost included. Deeper ones are only counted, in
// overflow_.
constexpr size_t kMaxDepth = 1000;
// Fits an int with either sign, so the cast at the end of ControlWord loses nothing.
constexpr int kMaxParam = 1'000'000'000;

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Gives -1 for anything but a hex digit, so that a failure differs from the digit 0.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Good for one Run, which moves the document out. The input is held as a view and must outlive the
// parser.
class Parser {
 public:
  explicit Parser(std::u16string_view in) : in_(in) {}

  RichDocument Run() {
    // Everything up to the first brace is not part of the document.
    while (pos_ < in_.size() && in_[pos_] != u'{') ++pos_;
    // Without any brace the result has no paragraphs and just the default colour.
    if (pos_ == in_.size()) return std::move(doc_);
    ++pos_;
    // This state belongs to the outermost group. Popping it empties the stack, which ends the loop
    // and leaves later text unread.
    stack_.push_back(GroupState{});
    while (pos_ < in_.size() && !stack_.empty()) Step();
    // The last paragraph may lack a \par. Passing false keeps a document that ends in \par from
    // gaining an empty paragraph.
    EndParagraph(/*keep_empty=*/false);
    // \colortbl clears the list, so a table without a semicolon leaves it empty, yet colour index
    // 0 must stay valid.
    if (doc_.colours.empty()) doc_.colours.push_back(0xFF000000u);
    ResolveFonts();
    return std::move(doc_);
  }

 private:
  GroupState& state() { return stack_.back(); }
  bool Skipping() const { return overflow_ > 0 || stack_.back().dest == Dest::Skip; }

  void Step() {
    const char16_t c = in_[pos_++];
    switch (c) {
      case u'{':
        skip_fallback_ = 0;
        if (overflow_ > 0 || stack_.size() >= kMaxDepth) {
          // Counting the group lets its closing brace be matched here instead of popping a stored
          // group.
          ++overflow_;
        } else {
          stack_.push_back(stack_.back());
        }
        break;
      case u'}':
        skip_fallback_ = 0;
        if (overflow_ > 0) {
          --overflow_;
        } else {
          CloseGroup();
        }
        break;
      case u'\\': ControlWord(); break;
      case u'\r':
      // Raw line breaks only lay out the source: they are neither text nor fallback characters.
      case u'\n': break;
      default:
        if (c == u'\t') {
          Text(u'\t');
        } else if (c >= 0x20) {
          Text(c);
        }
        break;
    }
  }

  void CloseGroup() {
    const GroupState closing = stack_.back();
    // Keeps a font whose name ends at the brace without a semicolon, as in {\f0 Arial}.
    if (closing.dest == Dest::FontTable) FinishFont();
    stack_.pop_back();
  }

  // Reads what follows a backslash: either one symbol, or letters with an optional signed number
  // and one optional space. "\fs16 x" calls Word with "fs" and 16 and leaves "x" as text; a second
  // space would be text as well.
  void ControlWord() {
    if (pos_ >= in_.size()) return;
    const char16_t c = in_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      ControlSymbol(c);
      return;
    }
    const size_t start = pos_;
    while (pos_ < in_.size() && IsLetter(in_[pos_]) && pos_ - start < 32) ++pos_;
    const std::u16string_view word = in_.substr(start, pos_ - start);
    bool has_param = false;
    long long param = 0;
    bool negative = false;
    // A minus is a sign only before a digit; otherwise it stays in the input as text.
    if (pos_ < in_.size() && in_[pos_] == u'-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    size_t digits = 0;
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
      // Ten digits reach at most 9,999,999,999, which a long long holds. Further digits are
      // consumed but not added, so the sum cannot overflow.
      if (digits < 10) param = param * 10 + (in_[pos_] - u'0');
      ++digits;
      ++pos_;
      has_param = true;
    }
    if (pos_ < in_.size() && in_[pos_] == u' ') ++pos_;
    param = std::clamp<long long>(negative ? -param : param, -kMaxParam, kMaxParam);
    Word(word, has_param, static_cast<int>(param));
  }

  void ControlSymbol(char16_t c) {
    if (overflow_ > 0) return;
    switch (c) {
      case u'\\':
      case u'{':
      case u'}': Text(c); break;
      case u'~': Text(u'\u00A0'); break;
      case u'_': Text(u'\u2011'); break;
      case u'*': state().dest = Dest::Skip; break;
      case u'\'': {
        // Two hex digits give one byte: \'e4 is 14 * 16 + 4 = 228. If only the first is valid it
        // is swallowed and nothing is shown; if the first is not, nothing is consumed.
        const int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
        const int lo = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
        if (hi >= 0 && lo >= 0) {
          pos_ += 2;
          Text(velta::platform::Cp1252ToChar(static_cast<unsigned char>(hi * 16 + lo)));
        } else if (hi >= 0) {
          ++pos_;
        }
        break;
      }
      case u'\r':
      // A backslash before a line break acts as \par. Of a "\r\n" pair the "\n" is left to Step,
      // which ignores it.
      case u'\n': Word(u"par", false, 0); break;
      default: break;  // \- (optional hyphen), \: and others show nothing
    }
  }

  // Applies one control word. The order of the tests matters: destinations and \bin come first
  // because they work inside any group, then the table branches return early, so that \f in a font
  // table numbers an entry instead of choosing a font for text.
  void Word(std::u16string_view w, bool has_param, int param) {
    // \bin has to be obeyed even here, since its raw bytes may contain braces that would upset the
    // group count.
    if (overflow_ > 0 && w != u"bin") return;  // inside groups nested too deeply
    GroupState& s = state();
    // \b and \b1 switch on, \b0 switches off.
    const bool on = !has_param || param != 0;
    if (w == u"fonttbl") {
      s.dest = Dest::FontTable;
      return;
    }
    if (w == u"colortbl") {
      s.dest = Dest::ColourTable;
      // Removes the default entry so that the table's own entries are numbered from 0.
      doc_.colours.clear();
      colour_ = {};
      colour_set_ = false;
      return;
    }
    if (std::find(kSkippedDestinations.begin(), kSkippedDestinations.end(), w) != kSkippedDestinations.end()) {
      s.dest = Dest::Skip;
      return;
    }
    if (w == u"bin") {
      // Binary data: skipped whatever the destination.
      const size_t n = has_param && param > 0 ? static_cast<size_t>(param) : 0;
      // Limited to what remains, so pos_ never passes the end however large the number is.
      pos_ += std::min(n, in_.size() - pos_);
      return;
    }
    if (s.dest == Dest::FontTable) {
      if (w == u"f" && has_param) {
        // A new \f also ends an entry that had no semicolon.
        FinishFont();
        font_number_ = param;
        font_open_ = true;
      }
      return;
    }
    if (s.dest == Dest::ColourTable) {
      const int v = std::clamp(param, 0, 255);
      if (w == u"red") colour_[0] = v, colour_set_ = true;
      if (w == u"green") colour_[1] = v, colour_set_ = true;
      if (w == u"blue") colour_[2] = v, colour_set_ = true;
      return;
    }
    if (w == u"deff" && has_param) {
      default_font_ = param;
    } else if (w == u"uc" && has_param) {
      s.uc = std::clamp(param, 0, 10);
    } else if (w == u"u" && has_param) {
      int v = std::clamp(param, -32768, 65535);
      // Code units above 32767 may be written as negative numbers: -3913 + 65536 = 61623, which is
      // 0xF0B7.
      if (v < 0) v += 65536;
      Text(static_cast<char16_t>(v));
      // Set after the call to Text, which would otherwise drop the character itself as fallback.
      skip_fallback_ = s.uc;
      return;
    } else if (w == u"par") {
      EndParagraph(/*keep_empty=*/true);
    } else if (w == u"line") {
      Text(u'\n');
    } else if (w == u"tab") {
      Text(u'\t');
    } else if (w == u"pard") {
      // Resets the alignment alone; bold, size and colour last until \plain or the end of the
      // group.
      s.alignment = RichAlignment::Left;
    } else if (w == u"ql") {
      s.alignment = RichAlignment::Left;
    } else if (w == u"qc") {
      s.alignment = RichAlignment::Center;
    } else if (w == u"qr") {
      s.alignment = RichAlignment::Right;
    } else if (w == u"qj") {
      s.alignment = RichAlignment::Justify;
    } else if (w == u"plain") {
      s.style = RichStyle{};
      s.fontNumber = -1;
    } else if (w == u"f" && has_param) {
      s.fontNumber = param;
    } else if (w == u"fs" && has_param) {
      s.style.halfPoints = std::clamp(param, 1, 3276);
    } else if (w == u"b") {
      s.style.bold = on;
    } else if (w == u"i") {
      s.style.italic = on;
    } else if (w == u"ul") {
      s.style.underline = on;
    } else if (w == u"ulnone") {
      s.style.underline = false;
    } else if (w == u"super") {
      s.style.script = RichScript::Super;
    } else if (w == u"sub") {
      s.style.script = RichScript::Sub;
    } else if (w == u"nosupersub") {
      s.style.script = RichScript::Normal;
    } else if (w == u"up") {
      s.style.hasOffset = true;
      s.style.offsetHalfPoints = has_param ? std::clamp(param, -3276, 3276) : 6;
    } else if (w == u"dn") {
      s.style.hasOffset = true;
      s.style.offsetHalfPoints = -(has_param ? std::clamp(param, -3276, 3276) : 6);
    } else if (w == u"cf" && has_param) {
      // Only the lower bound is checked here; ResolveFonts checks the upper one against the
      // finished table.
      s.style.colour = std::max(param, 0);
    }
    // A control word is one character of a \u fallback.
    if (skip_fallback_ > 0) --skip_fallback_;
  }

  // Takes one character to where the group's destination wants it. Fallback characters are counted
  // off before anything else, so they are dropped in tables as well.
  void Text(char16_t c) {
    if (skip_fallback_ > 0) {
      --skip_fallback_;
      return;
    }
    if (Skipping()) return;
    GroupState& s = state();
    if (s.dest == Dest::FontTable) {
      if (c == u';') {
        FinishFont();
      } else if (font_open_ || font_name_.empty()) {
        font_open_ = true;
        font_name_ += c;
      }
      return;
    }
    if (s.dest == Dest::ColourTable) {
      if (c == u';') {
        // \red255\green0\blue0; gives 0xFFFF0000. An entry without components, such as the usual
        // empty first one, gives opaque black.
        doc_.colours.push_back(colour_set_ ? 0xFF000000u | (uint32_t(colour_[0]) << 16) | (uint32_t(colour_[1]) << 8) |
                                                 uint32_t(colour_[2])
                                           : 0xFF000000u);
        colour_ = {};
        colour_set_ = false;
      }
      return;
    }
    RichStyle style = s.style;
    style.font = s.fontNumber;  // a font number until ResolveFonts
    paragraph_.alignment = s.alignment;
    // A run is created only with a character at hand and only when the style changes, so no run is
    // ever empty and neighbours within a paragraph differ in style.
    if (paragraph_.runs.empty() || !(paragraph_.runs.back().style == style)) {
      paragraph_.runs.push_back(RichRun{style, {}});
    }
    paragraph_.runs.back().text += c;
  }

  // Stores the open font entry with outer spaces trimmed. It does nothing when none is open, so
  // the semicolon, the next \f and the closing brace may all call it for the same entry.
  void FinishFont() {
    if (!font_open_) return;
    std::u16string name = font_name_;
    while (!name.empty() && name.back() == u' ') name.pop_back();
    while (!name.empty() && name.front() == u' ') name.erase(name.begin());
    doc_.fonts.push_back(RichFont{font_number_, name});
    font_name_.clear();
    font_open_ = false;
  }

  void EndParagraph(bool keep_empty) {
    // The call at the end of Run passes false, so Skipping, which needs an open group, is not
    // evaluated on an empty stack.
    if (keep_empty && Skipping()) return;
    // The alignment in force at \par replaces the one noted at the last character; once all groups
    // are closed, the noted one stands.
    if (!stack_.empty()) paragraph_.alignment = state().alignment;
    if (keep_empty || !paragraph_.runs.empty()) doc_.paragraphs.push_back(std::move(paragraph_));
    paragraph_ = RichParagraph{};
  }

  // Has to wait for the end of input, when the font table, the colour table and \deff are all
  // known.
  void ResolveFonts() {
    std::map<int, int> index;
    // emplace keeps the first entry when a font number occurs twice.
    for (size_t i = 0; i < doc_.fonts.size(); ++i) index.emplace(doc_.fonts[i].number, static_cast<int>(i));
    const auto resolve = [&](int number) {
      // A negative number means the default font. A number missing from the table gives -1.
      auto it = index.find(number < 0 ? default_font_ : number);
      return it == index.end() ? -1 : it->second;
    };
    const int colours = static_cast<int>(doc_.colours.size());
    for (auto& p : doc_.paragraphs) {
      for (auto& r : p.runs) {
        r.style.font = resolve(r.style.font);
        if (r.style.colour >= colours) r.style.colour = 0;
      }
    }
  }

  std::u16string_view in_;
  size_t pos_ = 0;
  std::vector<GroupState> stack_;
  // Open groups beyond kMaxDepth; while it is above zero no text is kept.
  size_t overflow_ = 0;
  int skip_fallback_ = 0;
  int default_font_ = 0;
  RichDocument doc_;
  RichParagraph paragraph_;
  int font_number_ = 0;
  bool font_open_ = false;
  std::u16string font_name_;
  std::array<int, 3> colour_{};
  bool colour_set_ = false;
};

}  // namespace

// Looks at the first five characters only; a shorter text compares unequal.
bool IsRichText(std::u16string_view text) { return text.substr(0, 5) == u"{\\rtf"; }

RichDocument ReadRichText(std::u16string_view rtf) { return Parser(rtf).Run(); }

// An empty paragraph gives an empty line, and a \line break cannot be told from a paragraph end in
// the result.
std::u16string RichPlainText(const RichDocument& doc) {
  std::u16string out;
  for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
    if (i) out += u'\n';
    for (const auto& r : doc.paragraphs[i].runs) out += r.text;
  }
  return out;
}

}  // namespace velta::report
