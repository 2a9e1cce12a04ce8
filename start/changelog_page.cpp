#include "start/changelog_page.h"

#include <QChar>
#include <QHashFunctions>
#include <QSet>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <map>
#include <vector>

#include "app/widgets/unbreakable_text.h"

namespace velta::start {

namespace {

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsNameChar(QChar c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

bool Among(QStringView name, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (name == QLatin1String(n)) return true;
  }
  return false;
}

// Elements inside a line of text: a paragraph goes on across them.
bool IsInlineElement(QStringView name) {
  return Among(name,
               {"a",    "abbr", "b", "big",  "br",    "cite", "code",   "dfn",    "em",  "font", "i",  "img", "kbd",
                "nobr", "q",    "s", "samp", "small", "span", "strike", "strong", "sub", "sup",  "tt", "u",   "var"});
}

// The elements a change log needs, all of which the browser knows: the
// page's frame, headings, paragraphs, lists, tables, pictures, links and the
// inline elements of text. The tags of any other element are dropped.
bool IsChangelogElement(QStringView name) {
  return IsInlineElement(name) ||
         Among(name, {"html", "head", "title", "style",   "body",  "address", "blockquote", "center", "div", "h1", "h2",
                      "h3",   "h4",   "h5",    "h6",      "hr",    "p",       "pre",        "dl",     "dt",  "dd", "ol",
                      "ul",   "li",   "table", "caption", "thead", "tbody",   "tfoot",      "tr",     "td",  "th"});
}

// Elements that never hold content.
bool IsVoidElement(QStringView name) { return Among(name, {"br", "hr", "img"}); }

// The attributes kept: those the browser reads for these elements.
bool IsChangelogAttribute(QStringView name) {
  return Among(name, {"align", "alt",  "bgcolor", "border", "cellpadding", "cellspacing", "class",  "color",  "colspan",
                      "dir",   "face", "height",  "href",   "id",          "lang",        "name",   "nowrap", "rowspan",
                      "size",  "src",  "start",   "style",  "title",       "type",        "valign", "value",  "width"});
}

// The largest number an attribute may carry (0: no number).
int AttributeNumberLimit(QStringView name) {
  if (Among(name, {"colspan", "rowspan"})) return kMaxChangelogSpan;
  if (Among(name, {"border", "cellpadding", "cellspacing", "height", "size", "start", "value", "width"})) {
    return kMaxChangelogLength;
  }
  return 0;
}

// Attributes that give an element's text a format of its own.
bool IsFormattingAttribute(QStringView name) {
  return Among(name, {"style", "class", "color", "bgcolor", "face", "size"});
}

// Every number of `text` larger than `limit` is written as `limit`. In
// style rules (css) a number that is part of a name (".c12", "h1"), of a
// colour ("#100000") or of a quoted text stays as it is.
QString ClampNumbers(QStringView text, int limit, bool css) {
  QString out;
  out.reserve(text.size());
  QChar quote;
  for (qsizetype k = 0; k < text.size();) {
    const QChar c = text[k];
    if (css && !quote.isNull()) {
      if (c == quote) quote = QChar();
      out += c;
      ++k;
    } else if (css && (c == u'"' || c == u'\'')) {
      quote = c;
      out += c;
      ++k;
    } else if (css && (IsAsciiLetter(c) || c == u'#' || c == u'_')) {
      // A name or colour, kept whole.
      out += c;
      ++k;
      while (k < text.size() &&
             (IsAsciiLetter(text[k]) || IsAsciiDigit(text[k]) || text[k] == u'-' || text[k] == u'_')) {
        out += text[k++];
      }
    } else if (IsAsciiDigit(c)) {
      qsizetype end = k;
      while (end < text.size() && IsAsciiDigit(text[end])) ++end;
      const QStringView digits = text.mid(k, end - k);
      qsizetype first = 0;
      while (first + 1 < digits.size() && digits[first] == u'0') ++first;
      const QStringView value = digits.mid(first);
      if (value.size() > 9 || value.toInt() > limit) {
        out += QString::number(limit);
      } else {
        out += digits;
      }
      k = end;
    } else {
      out += c;
      ++k;
    }
  }
  return out;
}

// The innermost open element named in `names`, or -1.
qsizetype Innermost(const std::vector<QString>& open, std::initializer_list<const char*> names) {
  for (auto k = static_cast<qsizetype>(open.size()); k-- > 0;) {
    if (Among(open[static_cast<size_t>(k)], names)) return k;
  }
  return -1;
}

void AppendEscaped(QString& out, QStringView text, bool inAttribute) {
  for (const QChar c : text) {
    if (c == u'<') {
      out += QLatin1String("&lt;");
    } else if (c == u'>') {
      out += QLatin1String("&gt;");
    } else if (inAttribute && c == u'"') {
      out += QLatin1String("&quot;");
    } else {
      out += c;
    }
  }
}

bool FloatsInStyle(QStringView style) { return style.contains(QLatin1String("float"), Qt::CaseInsensitive); }

// Style work counts in whole units and stops growing far beyond any limit.
qint64 Plus(qint64 a, qint64 b) {
  qint64 r = 0;
  return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<qint64>::max() : r;
}
qint64 Times(qint64 a, qint64 b) {
  qint64 r = 0;
  return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<qint64>::max() : r;
}

// What the browser's matching of one selector depends on, read from its
// text as the browser's style parser reads it (classes, attribute tests,
// identifiers and pseudo-classes in each part; the parts joined by a space,
// ">", "+" or "~"). Where the text is no valid selector the browser drops
// the rule; it is counted all the same.
struct SelectorShape {
  QString name;             // the element name of its last part, in lower case; empty for none or "*"
  bool id = false;          // its last part names an identifier ("#x")
  int parts = 0;            // its parts ("div p" 2)
  int lastTests = 0;        // the class and attribute tests of its last part (".a.b" 2)
  QString firstClass;       // the class its last part tests first (".a.b" "a"); empty when its first test is none
  int mostTests = 0;        // the most tests of any of its parts
  int direct = 0;           // "+" between its parts
  bool indirect = false;    // a "~" between its parts
  int pseudos = 0;          // its pseudo-classes (":hover"), each part's
  qint64 declarations = 0;  // of its rule
};

SelectorShape ReadSelectorShape(QStringView selector) {
  SelectorShape shape;
  int tests = 0;
  bool open = false, id = false;
  QString name, firstClass;
  const auto endPart = [&] {
    if (open) {
      ++shape.parts;
      shape.lastTests = tests;
      shape.mostTests = std::max(shape.mostTests, tests);
      shape.name = name;
      shape.id = id;
      shape.firstClass = firstClass;
    }
    tests = 0;
    open = id = false;
    name.clear();
    firstClass.clear();
  };
  // Past the `close` that matches the opening character at k, quotes and
  // nested pairs passed over.
  const auto skipPast = [&](qsizetype k, QChar opening, QChar close) {
    int depth = 0;
    QChar quote;
    for (; k < selector.size(); ++k) {
      const QChar c = selector[k];
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
      } else if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == opening) {
        ++depth;
      } else if (c == close && --depth == 0) {
        return k + 1;
      }
    }
    return k;
  };
  // A name of the style rules: letters, digits, "-" and "_", any character
  // beyond ASCII, and escapes.
  const auto skipName = [&](qsizetype k) {
    while (k < selector.size()) {
      const QChar c = selector[k];
      if (c == u'\\') {
        k += 2;
      } else if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'-' || c == u'_' || c.unicode() >= 0x80) {
        ++k;
      } else {
        break;
      }
    }
    return std::min(k, selector.size());
  };
  for (qsizetype k = 0; k < selector.size();) {
    const QChar c = selector[k];
    if (c.isSpace() || c == u'>' || c == u'+' || c == u'~') {
      endPart();
      if (c == u'+') ++shape.direct;
      if (c == u'~') shape.indirect = true;
      ++k;
    } else if (c == u'/' && k + 1 < selector.size() && selector[k + 1] == u'*') {
      // A comment parts the selector as a space would.
      endPart();
      const qsizetype end = selector.indexOf(QLatin1String("*/"), k + 2);
      k = end < 0 ? selector.size() : end + 2;
    } else if (c == u'.') {
      const qsizetype end = skipName(k + 1);
      // A class with an escape is compared as the browser reads the escape:
      // it is taken as no known class.
      const QStringView cls = selector.mid(k + 1, end - k - 1);
      if (tests == 0 && !cls.isEmpty() && !cls.contains(u'\\')) firstClass = cls.toString();
      open = true;
      ++tests;
      k = end;
    } else if (c == u'[') {
      open = true;
      ++tests;
      k = skipPast(k, u'[', u']');
    } else if (c == u'#') {
      open = id = true;
      k = skipName(k + 1);
    } else if (c == u':') {
      open = true;
      ++shape.pseudos;
      while (k < selector.size() && selector[k] == u':') ++k;
      k = skipName(k);
      if (k < selector.size() && selector[k] == u'(') k = skipPast(k, u'(', u')');
    } else if (!open && (IsAsciiLetter(c) || c == u'_' || c.unicode() >= 0x80)) {
      open = true;
      const qsizetype end = skipName(k);
      name = selector.mid(k, end - k).toString().toLower();
      k = end;
    } else {
      // "*", or anything else the part holds.
      open = true;
      ++k;
    }
  }
  endPart();
  shape.parts = std::max(shape.parts, 1);
  return shape;
}

// Where an element stands for the style work: what a walk from it to the
// top passes (ChangelogStyleWork).
struct StylePath {
  qint64 depth = 1;     // the element and those it is in
  qint64 tests = 0;     // one class or attribute test on each of them, added up
  qint64 places = 0;    // their places among their siblings, added up
  qint64 squares = 0;   // the same squared
  qint64 farthest = 0;  // the largest place
  qint64 mostTest = 0;  // one test on the element of the page where it costs most
};

// Selectors looked at for an element whose last part they do not match: the
// browser tries the last part and stops (one step).
struct SelectorLooks {
  qint64 looks = 0;    // selectors
  qint64 named = 0;    // of them those naming an element
  qint64 ids = 0;      // those naming an identifier
  qint64 tests = 0;    // their tests tried (a class tested first that the element lacks: one)
  qint64 walking = 0;  // those of several parts

  qint64 Work(qint64 attributes, qint64 attributeTest) const {
    qint64 w = Times(looks, kStyleCheck);
    w = Plus(w, Times(named, kStyleNameTest));
    w = Plus(w, Times(ids, kStyleAttributeTest + kStyleAttribute * attributes));
    w = Plus(w, Times(tests, attributeTest));
    return Plus(w, Times(walking, kStyleStep));
  }
};
// Selectors that may match the element: the rest of their tests on it, the
// walk over its ancestors (and siblings), and the matching of their rules.
struct SelectorMatches {
  qint64 tests = 0;          // tests beyond those of the look
  qint64 walking = 0;        // selectors of several parts
  qint64 walkingTests = 0;   // the most tests of one of their parts, added up
  qint64 direct = 0;         // their "+" relations
  qint64 directTests = 0;    // the same, each as many times as its most tests
  qint64 indirect = 0;       // selectors with a "~"
  qint64 indirectTests = 0;  // the most tests of a part of each of them
  qint64 matching = 0;       // the matching of their rules

  void Add(const SelectorShape& s, qint64 testsBeyond) {
    tests += testsBeyond;
    if (s.parts > 1) {
      ++walking;
      walkingTests += s.mostTests;
      direct += s.direct;
      directTests += qint64{s.direct} * s.mostTests;
      if (s.indirect) {
        ++indirect;
        indirectTests += s.mostTests;
      }
    }
    matching = Plus(matching,
                    Plus(kStyleMatch + kStyleCheck * (s.parts + s.pseudos), Times(kStyleDeclaration, s.declarations)));
  }
  qint64 Work(qint64 attributeTest, const StylePath& at) const {
    qint64 w = Times(tests, attributeTest);
    // Walks over the ancestors (and two elements the browser may add around
    // a stray row or cell).
    w = Plus(w, Times(Times(walking, kStyleStep), at.depth + 2));
    w = Plus(w, Times(walkingTests, at.tests));
    // "+": a step back to a sibling, found by looking through those before it.
    w = Plus(w, Times(direct, kStyleStep + at.farthest / kStyleSiblings));
    w = Plus(w, Times(directTests, at.mostTest));
    // "~": every sibling before each element on the way, each found so.
    w = Plus(w, Times(indirect, Plus(Times(kStyleStep, at.places), at.squares / (2 * kStyleSiblings))));
    w = Plus(w, Times(Times(indirectTests, at.mostTest), at.places));
    return Plus(w, matching);
  }
};
// The selectors of one kind that the browser's index takes to an element
// (all of them, those naming its element, those naming an identifier).
struct SelectorGroup {
  SelectorLooks looks;                                      // each of them, looked at
  SelectorMatches always;                                   // those that may match any element (no tests)
  SelectorMatches withAttributes;                           // those that may match an element with attributes
  std::map<QString, SelectorMatches, std::less<>> byClass;  // those testing a class first, by that class

  void Add(const SelectorShape& s) {
    ++looks.looks;
    if (!s.name.isEmpty()) ++looks.named;
    if (s.id) ++looks.ids;
    if (s.parts > 1) ++looks.walking;
    if (s.lastTests == 0) {
      always.Add(s, 0);
    } else if (s.firstClass.isEmpty()) {
      looks.tests += s.lastTests;
      withAttributes.Add(s, 0);
    } else {
      looks.tests += 1;
      byClass[s.firstClass].Add(s, s.lastTests - 1);
    }
  }
};

// What the style work of an element depends on (ChangelogStyleWork).
struct StyledElement {
  int parent = -1;           // the element it is in, -1 for none
  qint64 depth = 1;          // it and the elements it is in
  qint64 sibling = 0;        // the children of its parent before it, the text between them included
  qint64 attributes = 0;     // its attributes
  qint64 attributeTest = 0;  // one class or attribute test on it
  bool id = false;           // it has an identifier
  // Its classes, each once; with `anyClass` a class whose name the browser
  // reads otherwise (an entity in it), so that any class may be its.
  std::vector<QStringView> classes;  // in the page read
  bool anyClass = false;
  QString name;
};

class HtmlRebuilder {
 public:
  HtmlRebuilder(QStringView html, const HtmlLimits& limits) : s_(html), n_(html.size()), limits_(limits) {}

  RebuiltHtml Run() {
    out_.reserve(n_ + n_ / 8);
    while (i_ < n_) {
      const qsizetype lt = s_.indexOf(u'<', i_);
      if (lt < 0) {
        Text(s_.mid(i_));
        break;
      }
      Text(s_.mid(i_, lt - i_));
      i_ = lt;
      if (s_.mid(i_).startsWith(QLatin1String("<!--"))) {
        const qsizetype close = s_.indexOf(QLatin1String("-->"), i_ + 4);
        i_ = close < 0 ? n_ : close + 3;
      } else if (i_ + 1 < n_ && (s_[i_ + 1] == u'!' || s_[i_ + 1] == u'?')) {
        SkipPast(u'>');  // a declaration or processing instruction
      } else if (i_ + 2 < n_ && s_[i_ + 1] == u'/' && IsAsciiLetter(s_[i_ + 2])) {
        i_ += 2;
        EndTag(Name());
        SkipPast(u'>');
      } else if (i_ + 1 < n_ && IsAsciiLetter(s_[i_ + 1])) {
        ++i_;
        if (!StartTag()) return Stopped();
      } else {
        out_ += QLatin1String("&lt;");  // a "<" that starts no tag is text
        ++i_;
        line_ += u'<';
        ++paragraph_;
      }
    }
    CloseTo(0);
    EndLine();
    if (!WithinTextLimits() || !WithinPictureLimits()) return Stopped();
    result_.counts.styleWork = StyleWork();
    if (result_.counts.styleWork > limits_.styleWork) return Stopped();
    result_.page = std::move(out_);
    return std::move(result_);
  }

 private:
  RebuiltHtml Stopped() {
    result_.page.clear();
    result_.complete = false;
    return std::move(result_);
  }
  // Appends text; its characters go into the line and paragraph read now.
  // An entity ("&nbsp;", "&lt;") counts as the one character it stands for,
  // so the rebuilt page, whose "<" reads "&lt;", counts as the page did.
  void Text(QStringView text) {
    AppendEscaped(out_, text, false);
    for (qsizetype k = 0; k < text.size(); ++k) {
      const QChar c = text[k];
      if (c == u'&') {
        const qsizetype length = EntityLength(text.mid(k));
        line_ += EntityCharacter(text.mid(k, length));
        k += length - 1;
      } else {
        line_ += c;
      }
      ++paragraph_;
    }
  }
  // The characters of the entity at the start of `text` ("&amp;", "&#160;",
  // "&#xA0;"), or 1 when it starts none.
  static qsizetype EntityLength(QStringView text) {
    constexpr qsizetype kLongestName = 32;
    qsizetype k = 1;
    if (k < text.size() && text[k] == u'#') ++k;
    const qsizetype nameStart = k;
    while (k < text.size() && k <= kLongestName && (IsAsciiLetter(text[k]) || IsAsciiDigit(text[k]))) ++k;
    if (k == nameStart || k >= text.size() || text[k] != u';') return 1;
    return k + 1;
  }
  // What the entity stands for where lines may end: a no-break space is one,
  // a number the character it names; any other a letter.
  static QChar EntityCharacter(QStringView entity) {
    if (entity.size() == 1) return u'&';
    const QStringView name = entity.mid(1, entity.size() - 2);
    if (name == QLatin1String("nbsp")) return QChar(0x00A0);
    if (name.startsWith(u'#')) {
      bool ok = false;
      const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
      const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
      if (ok && code > 0 && code < 0xD800) return QChar(static_cast<char16_t>(code));
    }
    return u'x';
  }
  // The line read so far ends (a paragraph's end or a line break): its
  // words are counted where the layout may end a line.
  void EndLine() {
    if (line_.isEmpty()) return;
    app::UnbreakableText words;
    words.Add(line_);
    auto& counts = result_.counts;
    counts.longestWord = std::max(counts.longestWord, static_cast<int>(std::min<qsizetype>(words.longest, 1 << 30)));
    line_.clear();
  }
  void EndParagraph() {
    EndLine();
    paragraph_ = 0;
  }
  bool WithinTextLimits() const { return result_.counts.longestWord <= limits_.wordLength; }
  // The pictures, floats and anchors of the page, the floats that a style
  // sheet makes included: a style sheet that lets anything float lets every
  // picture and table float.
  bool WithinPictureLimits() {
    auto& counts = result_.counts;
    counts.floats = sheetFloats_ ? pictures_ + tablesOpened_ : floats_;
    counts.pictures = pictures_;
    return counts.pictures <= limits_.pictures && counts.floats <= limits_.floats &&
           counts.pictureWork <= limits_.pictureWork && counts.anchors <= limits_.anchors;
  }
  // Counts an element opened; false when a limit was passed.
  bool Counted(const QString& name, int cells) {
    auto& counts = result_.counts;
    ++counts.elements;
    counts.cells += cells;
    // A word ends where a line does, a paragraph where an element of its
    // own begins; a script, which the rebuilt page leaves out, ends neither.
    if (name == QLatin1String("br")) {
      EndLine();
    } else if (!IsInlineElement(name) && name != QLatin1String("script")) {
      EndParagraph();
    }
    return counts.elements <= limits_.elements && counts.cells <= limits_.cells && WithinTextLimits();
  }

  // Counts the selectors of a style sheet: each selector before a "{",
  // those of a list ("a, b {") one by one, and of them those that look at
  // the element's ancestors or siblings ("div p", "ul > li"), which the
  // browser matches by walking up the element's ancestors. Text before a "{"
  // that is no selector (an at-rule's "@media print") counts as such a
  // selector too.
  void CountSelectors(QStringView css) {
    auto& counts = result_.counts;
    qsizetype from = 0;    // where the selector read now starts
    qsizetype brace = -1;  // the next "{" or "}" from k on
    for (qsizetype k = 0; k < css.size(); ++k) {
      const QChar c = css[k];
      if (c == u'}') {
        from = k + 1;
        continue;
      }
      if (c != u'{' && c != u',') continue;
      if (brace < k) brace = NextBrace(css, k);
      if (brace < 0) break;  // no rule follows
      if (css[brace] == u'}') {
        // A comma of a declaration ("font-family: a, b"): on to the block's end.
        k = brace;
        from = k + 1;
        continue;
      }
      ++counts.selectors;
      if (LooksAtAncestors(css.mid(from, k - from))) ++counts.ancestorSelectors;
      if (shapes_.size() < static_cast<size_t>(limits_.selectors) + 1) {
        if (brace != declarationsAt_) {
          declarationsAt_ = brace;
          declarations_ = Declarations(css, brace);
        }
        SelectorShape shape = ReadSelectorShape(css.mid(from, k - from));
        shape.declarations = declarations_;
        shapes_.push_back(std::move(shape));
      }
      from = k + 1;
    }
    // A rule inside an at-rule ("@media screen { p {} }") is matched
    // against every element, whatever its selector names.
    if (css.contains(u'@')) atRules_ = true;
    declarationsAt_ = -1;
  }
  // The declarations of the block that opens at `brace` ("{"): each holds
  // a ":" ("color: red").
  static qint64 Declarations(QStringView css, qsizetype brace) {
    qint64 n = 0;
    for (qsizetype k = brace + 1; k < css.size() && css[k] != u'}' && css[k] != u'{'; ++k) {
      if (css[k] == u':') ++n;
    }
    return n;
  }
  // The next "{" or "}" from k on, or -1.
  static qsizetype NextBrace(QStringView css, qsizetype k) {
    for (; k < css.size(); ++k) {
      if (css[k] == u'{' || css[k] == u'}') return k;
    }
    return -1;
  }
  static bool LooksAtAncestors(QStringView selector) {
    const QStringView s = selector.trimmed();
    for (const QChar c : s) {
      // "<" stands for a space in the rebuilt style sheet.
      if (c.isSpace() || c == u'>' || c == u'+' || c == u'~' || c == u'<') return true;
    }
    return false;
  }
  // The browser matches every selector against every element (bounded by
  // the limits of both), and one that looks at ancestors against each of the
  // element's ancestors too, at some twenty times the cost of a plain match.
  bool WithinStyleLimits() {
    auto& counts = result_.counts;
    const qint64 work = qint64{counts.ancestorSelectors} * ancestorsTotal_;
    counts.selectorWork = std::max(counts.selectorWork, work);
    return counts.selectors <= limits_.selectors && counts.selectorWork <= limits_.selectorWork;
  }

  // The browser's style work on the page as it reads it
  // (kMaxChangelogStyleWork): each element's own and its ancestors', the
  // whole page's selectors known (a style sheet after an element counts for
  // it too).
  qint64 StyleWork() const {
    if (shapes_.empty() || elements_.empty()) return 0;
    SelectorGroup every, ids;
    std::map<QString, SelectorGroup> named;  // by the element they name
    for (const SelectorShape& shape : shapes_) {
      if (atRules_) {
        every.Add(shape);
      } else if (shape.id) {
        ids.Add(shape);
      } else if (shape.name.isEmpty()) {
        every.Add(shape);
      } else {
        named[shape.name].Add(shape);
      }
    }
    qint64 mostTest = 0;
    for (const StyledElement& e : elements_) mostTest = std::max(mostTest, e.attributeTest);
    const size_t n = elements_.size();
    std::vector<StylePath> paths(n);
    std::vector<qint64> along(n);  // the style work of the element and those it is in
    qint64 total = 0;
    for (size_t i = 0; i < n; ++i) {
      const StyledElement& e = elements_[i];
      const bool top = e.parent < 0;
      const StylePath above = top ? StylePath{0, 0, 0, 0, 0, 0} : paths[static_cast<size_t>(e.parent)];
      StylePath& at = paths[i];
      at.depth = e.depth;
      at.tests = Plus(above.tests, e.attributeTest);
      at.places = Plus(above.places, e.sibling);
      at.squares = Plus(above.squares, Times(e.sibling, e.sibling));
      at.farthest = std::max(above.farthest, e.sibling);
      at.mostTest = mostTest;
      const auto work = [&](const SelectorGroup& g) {
        qint64 w = g.looks.Work(e.attributes, e.attributeTest);
        w = Plus(w, g.always.Work(e.attributeTest, at));
        if (e.attributes == 0) return w;
        w = Plus(w, g.withAttributes.Work(e.attributeTest, at));
        if (e.anyClass) {
          for (const auto& [cls, matches] : g.byClass) w = Plus(w, matches.Work(e.attributeTest, at));
        } else {
          for (const QStringView cls : e.classes) {
            if (const auto it = g.byClass.find(cls); it != g.byClass.end())
              w = Plus(w, it->second.Work(e.attributeTest, at));
          }
        }
        return w;
      };
      qint64 own = work(every);
      if (e.id) own = Plus(own, work(ids));
      if (const auto it = named.find(e.name); it != named.end()) own = Plus(own, work(it->second));
      along[i] = Plus(top ? 0 : along[static_cast<size_t>(e.parent)], own);
      total = Plus(total, along[i]);
    }
    return total;
  }

  void SkipPast(QChar c) {
    const qsizetype k = s_.indexOf(c, i_);
    i_ = k < 0 ? n_ : k + 1;
  }
  void SkipSpace() {
    while (i_ < n_ && s_[i_].isSpace()) ++i_;
  }
  QString Name() {
    const qsizetype from = i_;
    while (i_ < n_ && IsNameChar(s_[i_])) ++i_;
    return s_.mid(from, i_ - from).toString().toLower();
  }

  // Closes the open elements from index k on, innermost first.
  void CloseTo(qsizetype k) {
    while (static_cast<qsizetype>(open_.size()) > k) {
      out_ += QLatin1String("</") + open_.back() + QLatin1Char('>');
      if (open_.back() == QLatin1String("table")) --tables_;
      open_.pop_back();
      formats_.pop_back();
      StyledClosed();
    }
  }

  // An end tag closes its innermost open element and all inside it; one
  // that closes nothing is dropped. A paragraph ends where an element that
  // is not inline closes.
  void EndTag(const QString& name) {
    for (auto k = static_cast<qsizetype>(open_.size()); k-- > 0;) {
      if (open_[static_cast<size_t>(k)] == name) {
        for (auto j = static_cast<size_t>(k); j < open_.size(); ++j) {
          if (!IsInlineElement(open_[j])) EndParagraph();
        }
        CloseTo(k);
        return;
      }
    }
  }

  // What the attributes of an element say beyond their text.
  struct Attrs {
    QString text;         // written as ` name="value"`
    QString formatting;   // the formatting ones among them
    bool floats = false;  // align left or right, or a float in its style
    bool anchor = false;  // a link, a name or a title
    int colspan = 1, rowspan = 1;
    // What the browser's class and attribute tests look through: the
    // attributes, the most names (parted by spaces) and characters of a
    // value as the browser reads it (an entity one character), an
    // identifier.
    int count = 0;
    qint64 names = 0, characters = 0;
    bool id = false;
    // The names of its class attributes, as the browser compares them.
    std::vector<QStringView> classes;
    bool anyClass = false;
  };
  // Counts an element of the rebuilt page for the style work: in the
  // innermost open element, after the children it has so far.
  void Styled(const QString& name, const Attrs& attrs) {
    StyledElement e;
    e.name = name;
    e.parent = styledOpen_.empty() ? -1 : styledOpen_.back();
    e.depth = static_cast<qint64>(styledOpen_.size()) + 1;
    // Its parent's children before it: the elements, and a piece of text
    // between each two.
    qint64& children = styledOpen_.empty() ? topChildren_ : elementChildren_.back();
    e.sibling = 2 * children + 1;
    ++children;
    e.attributes = attrs.count;
    e.id = attrs.id;
    e.classes = attrs.classes;
    std::sort(e.classes.begin(), e.classes.end());
    e.classes.erase(std::unique(e.classes.begin(), e.classes.end()), e.classes.end());
    e.anyClass = attrs.anyClass;
    if (attrs.count > 0) {
      e.attributeTest = kStyleAttributeTest + kStyleAttribute * attrs.count + kStyleValueName * attrs.names +
                        attrs.characters / kStyleValueCharacters;
    }
    elements_.push_back(std::move(e));
  }
  // An element opened or closed for the style work.
  void StyledOpened() {
    styledOpen_.push_back(static_cast<int>(elements_.size()) - 1);
    elementChildren_.push_back(0);
  }
  void StyledClosed() {
    styledOpen_.pop_back();
    elementChildren_.pop_back();
  }
  // The attributes up to the end of the tag, those a change log uses kept;
  // answers whether the tag closed itself ("/>").
  bool Attributes(Attrs& attrs) {
    for (;;) {
      SkipSpace();
      if (i_ >= n_) return false;
      const QChar c = s_[i_];
      if (c == u'>') {
        ++i_;
        return false;
      }
      if (c == u'/') {
        ++i_;
        SkipSpace();
        if (i_ < n_ && s_[i_] == u'>') {
          ++i_;
          return true;
        }
        continue;
      }
      const qsizetype keyStart = i_;
      while (i_ < n_ && !s_[i_].isSpace() && s_[i_] != u'=' && s_[i_] != u'>' && s_[i_] != u'/') ++i_;
      const QString key = s_.mid(keyStart, i_ - keyStart).toString().toLower();
      SkipSpace();
      bool hasValue = false;
      QStringView value;
      if (i_ < n_ && s_[i_] == u'=') {
        hasValue = true;
        ++i_;
        SkipSpace();
        if (i_ < n_ && (s_[i_] == u'"' || s_[i_] == u'\'')) {
          const QChar quote = s_[i_++];
          const qsizetype from = i_;
          const qsizetype close = s_.indexOf(quote, i_);
          i_ = close < 0 ? n_ : close;
          value = s_.mid(from, i_ - from);
          if (i_ < n_) ++i_;
        } else {
          const qsizetype from = i_;
          while (i_ < n_ && !s_[i_].isSpace() && s_[i_] != u'>') ++i_;
          value = s_.mid(from, i_ - from);
        }
      }
      if (!IsChangelogAttribute(key)) continue;
      if (Among(key, {"href", "name", "id", "title"})) attrs.anchor = true;
      ++attrs.count;
      if (key == QLatin1String("id")) attrs.id = true;
      if (key == QLatin1String("class")) {
        // The browser parts a class attribute at its spaces alone.
        if (value.contains(u'&')) attrs.anyClass = true;
        for (const QStringView cls : value.tokenize(u' ', Qt::SkipEmptyParts)) attrs.classes.push_back(cls);
      }
      const qsizetype from = attrs.text.size();
      attrs.text += QLatin1Char(' ') + key;
      if (hasValue) {
        const int limit = AttributeNumberLimit(key);
        const bool style = key == QLatin1String("style");
        const QString kept = limit > 0 ? ClampNumbers(value, limit, false)
                             : style   ? ClampNumbers(value, kMaxChangelogLength, true)
                                       : value.toString();
        attrs.text += QLatin1String("=\"");
        AppendEscaped(attrs.text, kept, true);
        attrs.text += QLatin1Char('"');
        qint64 names = 1, characters = 0;
        for (qsizetype k = 0; k < kept.size(); ++k) {
          const qsizetype length = kept[k] == u'&' ? EntityLength(QStringView(kept).mid(k)) : 1;
          if ((length > 1 ? EntityCharacter(QStringView(kept).mid(k, length)) : kept[k]) == u' ') ++names;
          ++characters;
          k += length - 1;
        }
        attrs.names = std::max(attrs.names, names);
        attrs.characters = std::max(attrs.characters, characters);
        if (key == QLatin1String("align")) {
          const QString a = kept.trimmed().toLower();
          attrs.floats = attrs.floats || a == QLatin1String("left") || a == QLatin1String("right");
        }
        if (style && FloatsInStyle(kept)) attrs.floats = true;
        if (limit == kMaxChangelogSpan) {
          const int span = std::max(1, kept.trimmed().toInt());
          (key == QLatin1String("colspan") ? attrs.colspan : attrs.rowspan) = span;
        }
      }
      if (IsFormattingAttribute(key)) attrs.formatting += QStringView(attrs.text).mid(from);
    }
  }

  // Reads a start tag after its "<"; false when a limit was passed.
  bool StartTag() {
    const QString name = Name();
    Attrs attrs;
    const bool selfClosed = Attributes(attrs);
    const bool script = name == QLatin1String("script");
    if (!script && !IsChangelogElement(name)) return true;  // the tag is dropped, its text kept
    const bool cell = name == QLatin1String("td") || name == QLatin1String("th");
    if (!Counted(name, cell ? attrs.colspan * attrs.rowspan : 0)) return false;
    const bool rawText = script || name == QLatin1String("style") || name == QLatin1String("title");
    if (rawText) {
      // The content runs to the element's own end tag.
      qsizetype end = n_;
      if (!selfClosed) {
        const qsizetype close = s_.indexOf(QLatin1String("</") + name, i_, Qt::CaseInsensitive);
        end = close < 0 ? n_ : close;
      } else {
        end = i_;
      }
      const QStringView content = s_.mid(i_, end - i_);
      i_ = end;
      if (!selfClosed) {
        i_ = std::min(n_, i_ + 2 + name.size());
        SkipPast(u'>');
      }
      if (script) return true;  // the browser runs no scripts: nothing to show
      out_ += QLatin1Char('<') + name + attrs.text + QLatin1Char('>');
      Styled(name, attrs);
      if (name == QLatin1String("style")) {
        // Style rules keep their ">"; a "<" has no place in them.
        QString css = ClampNumbers(content, kMaxChangelogLength, true);
        css.replace(u'<', u' ');
        out_ += css;
        CountSelectors(css);
        sheetFloats_ = sheetFloats_ || FloatsInStyle(css);
        out_ += QLatin1String("</") + name + QLatin1Char('>');
        return WithinStyleLimits() && WithinPictureLimits();
      }
      // The text of a title.
      Text(content);
      out_ += QLatin1String("</") + name + QLatin1Char('>');
      EndParagraph();
      return WithinTextLimits();
    }
    if (name == QLatin1String("img") || name == QLatin1String("table")) {
      if (attrs.floats) ++floats_;
    }
    if (attrs.anchor) ++result_.counts.anchors;
    if (name == QLatin1String("img")) {
      // The browser walks back over the paragraph so far for each picture.
      ++pictures_;
      result_.counts.pictureWork += paragraph_;
      paragraph_ += 4;
    }
    if (!WithinPictureLimits()) return false;
    if (IsVoidElement(name)) {
      out_ += QLatin1Char('<') + name + attrs.text + QLatin1Char('>');
      Styled(name, attrs);
      ancestorsTotal_ += static_cast<qint64>(open_.size());
      return WithinStyleLimits();
    }
    if (name == QLatin1String("table")) ++tablesOpened_;
    // What the browser closes on its own before this element opens.
    auto closeInside = [&](std::initializer_list<const char*> parents) {
      const qsizetype k = Innermost(open_, parents);
      CloseTo(k < 0 ? 0 : k + 1);
    };
    if (name == QLatin1String("p") || name == QLatin1String("li")) {
      if (!open_.empty() && open_.back() == name) CloseTo(static_cast<qsizetype>(open_.size()) - 1);
    } else if (name == QLatin1String("tr")) {
      closeInside({"table", "thead", "tbody", "tfoot"});
    } else if (cell) {
      closeInside({"tr"});
    } else if (name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot") ||
               name == QLatin1String("caption")) {
      closeInside({"table"});
    } else if (name == QLatin1String("dt")) {
      closeInside({"dl"});
    } else if (name == QLatin1String("dd")) {
      closeInside({"dl", "dt"});
    } else if (name == QLatin1String("body")) {
      // Every head it stands in directly: the rebuilt page closes each with
      // its end tag, and read again the body must find none left to close.
      while (!open_.empty() && open_.back() == QLatin1String("head")) {
        CloseTo(static_cast<qsizetype>(open_.size()) - 1);
      }
    }
    out_ += QLatin1Char('<') + name + attrs.text + QLatin1Char('>');
    Styled(name, attrs);
    StyledOpened();
    open_.push_back(name);
    // The format of the element's text: its own and those of the elements around it.
    const size_t format = qHashMulti(formats_.empty() ? 0 : formats_.back(), name, attrs.formatting);
    formats_.push_back(format);
    distinctFormats_.insert(format);
    result_.counts.formats = static_cast<int>(distinctFormats_.size());
    if (name == QLatin1String("table")) ++tables_;
    auto& most = result_.nesting;
    most.depth = std::max(most.depth, static_cast<int>(open_.size()));
    most.tables = std::max(most.tables, tables_);
    ancestorsTotal_ += static_cast<qint64>(open_.size()) - 1;
    // A self-closed element ("<div/>") is an empty one: it counts, and closes at once.
    if (selfClosed) CloseTo(static_cast<qsizetype>(open_.size()) - 1);
    return most.depth <= limits_.depth && most.tables <= limits_.tables && result_.counts.formats <= limits_.formats &&
           WithinStyleLimits();
  }

  QStringView s_;
  qsizetype n_;
  qsizetype i_ = 0;
  HtmlLimits limits_;
  QString line_;          // the text since the last place where a line surely ends
  qint64 paragraph_ = 0;  // the paragraph's length so far, 4 for each picture
  int pictures_ = 0;
  int floats_ = 0;  // pictures and tables that float by their own attributes
  int tablesOpened_ = 0;
  bool sheetFloats_ = false;  // a style sheet lets elements float
  QString out_;
  std::vector<QString> open_;
  int tables_ = 0;
  qint64 ancestorsTotal_ = 0;  // the open elements around each element, added up
  // The style work's account of the page: its selectors, its elements in
  // the order read, the open ones and the children each has so far.
  std::vector<SelectorShape> shapes_;
  bool atRules_ = false;
  qsizetype declarationsAt_ = -1;
  qint64 declarations_ = 0;
  std::vector<StyledElement> elements_;
  std::vector<int> styledOpen_;
  std::vector<qint64> elementChildren_;
  qint64 topChildren_ = 0;
  std::vector<size_t> formats_;  // of each open element: its name and formatting attributes and those around it
  QSet<size_t> distinctFormats_;
  RebuiltHtml result_;
};

}  // namespace

RebuiltHtml RebuildHtml(QStringView html, const HtmlLimits& limits) { return HtmlRebuilder(html, limits).Run(); }

RebuiltHtml RebuildHtml(QStringView html, int depthLimit, int tableLimit) {
  HtmlLimits limits = kChangelogLimits;
  limits.depth = depthLimit;
  limits.tables = tableLimit;
  return RebuildHtml(html, limits);
}

namespace {

// The layout's work on the text of the page, paragraph by paragraph (see
// kMaxChangelogLayoutWork).
class LayoutWork {
 public:
  explicit LayoutWork(LayoutCounts& counts) : counts_(counts) {}

  // The blocks of a frame and of the frames inside it; tables count their
  // depth.
  void Frame(QTextFrame* frame, int tables) {
    for (auto it = frame->begin(); !it.atEnd() && !Enough(); ++it) {
      if (QTextFrame* child = it.currentFrame()) {
        const bool table = qobject_cast<QTextTable*>(child) != nullptr;
        const qint64 before = counts_.work;
        Frame(child, tables + (table ? 1 : 0));
        if (table && tables == 0) counts_.tableWork = std::max(counts_.tableWork, counts_.work - before);
      } else {
        Block(it.currentBlock(), tables);
      }
    }
  }
  // Far enough past a limit to refuse.
  bool Enough() const {
    return fonts_.size() > kMaxChangelogFonts || counts_.work > kMaxChangelogLayoutWork ||
           counts_.paragraphWork > kMaxChangelogParagraphWork || counts_.tableWork > kMaxChangelogTableWork;
  }
  void Finish() {
    counts_.longestWord = words_.longest;
    counts_.wordSquares = words_.squares;
    counts_.fonts = fonts_.size();
  }

 private:
  enum class Flow { None, Ltr, Rtl, Number };

  void Block(const QTextBlock& block, int tables) {
    const QString text = block.text();
    // A preformatted block or one that may not wrap ends its lines only at its line breaks.
    const qint64 squaresBefore = words_.squares;
    words_.Add(text, !block.blockFormat().nonBreakableLines());
    qint64 work = (words_.squares - squaresBefore) / 256;
    // A change of format between two runs of text (an inline picture's own
    // format is part of its price).
    bool first = true, picture = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      fonts_.insert(format.font().key());
      const bool image = format.isImageFormat();
      if (!first && !image && !picture) work += kPriceRunChange;
      first = false;
      picture = image;
    }
    work += Characters(text);
    work <<= 2 * std::min(tables, 15);  // 4 times for each table around the text
    counts_.work += work;
    counts_.paragraphWork = std::max(counts_.paragraphWork, work);
  }

  // The work on the characters of a paragraph and on the runs of script and
  // direction they make.
  static qint64 Characters(QStringView text) {
    qint64 work = 0;
    int script = QChar::Script_Common;
    Flow flow = Flow::None;
    Flow strong = Flow::None;
    for (qsizetype k = 0; k < text.size(); ++k) {
      char32_t c = text[k].unicode();
      if (QChar::isHighSurrogate(c) && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(text[k].unicode(), text[k + 1].unicode());
        ++k;
      }
      if (c == QChar::ObjectReplacementCharacter || c == QChar::LineSeparator) {
        work += kPriceObject;
        continue;
      }
      const QChar::Script s = QChar::script(c);
      const QChar::Category category = QChar::category(c);
      if (c == u'\t') {
        work += kPriceTab;
      } else if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) {
        work += kPriceBidiControl;
      } else if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing) {
        work += kPriceCombiningMark;
      } else {
        switch (s) {
          case QChar::Script_Common:
          case QChar::Script_Inherited:
          case QChar::Script_Latin:
          case QChar::Script_Greek:
          case QChar::Script_Cyrillic:
          case QChar::Script_Armenian:
          case QChar::Script_Georgian:
          case QChar::Script_Hebrew: work += kPriceSimpleLetter; break;
          case QChar::Script_Arabic: work += kPriceArabicLetter; break;
          default: work += kPriceOtherLetter; break;
        }
      }
      // A run of its own: a change of script (the signs common to all take
      // their neighbours'), of direction, or a number inside right-to-left
      // text.
      if (s != QChar::Script_Common && s != QChar::Script_Inherited) {
        if (script != QChar::Script_Common && s != script) work += kPriceRunChange;
        script = s;
      }
      Flow now = Flow::None;
      switch (QChar::direction(c)) {
        case QChar::DirL: now = Flow::Ltr; break;
        case QChar::DirR:
        case QChar::DirAL: now = Flow::Rtl; break;
        case QChar::DirEN:
        case QChar::DirAN: now = strong == Flow::Rtl ? Flow::Number : Flow::None; break;
        default: break;
      }
      if (now == Flow::None) continue;
      if (flow != Flow::None && now != flow) work += kPriceRunChange;
      flow = now;
      if (now != Flow::Number) strong = now;
    }
    return work;
  }

  LayoutCounts& counts_;
  app::UnbreakableText words_;
  QSet<QString> fonts_;
};

}  // namespace

LayoutCounts ChangelogLayoutCounts(const QTextDocument& doc) {
  LayoutCounts counts;
  LayoutWork work(counts);
  work.Frame(doc.rootFrame(), 0);
  work.Finish();
  return counts;
}

bool FitsChangelogLayout(const LayoutCounts& counts) {
  return counts.longestWord <= kMaxChangelogWordLength && counts.wordSquares <= kMaxChangelogWordSquares &&
         counts.fonts <= kMaxChangelogFonts && counts.work <= kMaxChangelogLayoutWork &&
         counts.paragraphWork <= kMaxChangelogParagraphWork && counts.tableWork <= kMaxChangelogTableWork;
}

}  // namespace velta::start
