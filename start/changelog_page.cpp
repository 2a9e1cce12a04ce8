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
      from = k + 1;
    }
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
  };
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
  qint64 ancestorsTotal_ = 0;    // the open elements around each element, added up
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
        Frame(child, tables + (qobject_cast<QTextTable*>(child) ? 1 : 0));
      } else {
        Block(it.currentBlock(), tables);
      }
    }
  }
  // Far enough past a limit to refuse.
  bool Enough() const {
    return fonts_.size() > kMaxChangelogFonts || counts_.work > kMaxChangelogLayoutWork ||
           counts_.paragraphWork > kMaxChangelogParagraphWork;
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
         counts.paragraphWork <= kMaxChangelogParagraphWork;
}

}  // namespace velta::start
