#include "start/changelog.h"
#include "app/widgets/white_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHashFunctions>
#include <QSet>
#include <QTextBlock>
#include <QTextFragment>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/ui_texts.h"
#include "app/widgets/unbreakable_text.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace velta::start {

namespace {
// A change log is a page of text; a file far beyond that is not one. The
// browser takes seconds to lay out 8 MB of ordinary text, a fraction of one
// for 2 MB.
constexpr uint64_t kMaxChangelogBytes = 2u << 20;
}  // namespace

QString ChangelogDateiname(int language) {
  switch (language) {
    case 0: return QStringLiteral("Changelog_deu.html");
    case 2: return QStringLiteral("Changelog_bul.html");
    case 3: return QStringLiteral("Changelog_dan.html");
    default: return QStringLiteral("Changelog_eng.html");
  }
}

namespace {

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsNameChar(QChar c) {
  return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' || c == u'.';
}

// Elements that never hold content.
bool IsVoidElement(QStringView name) {
  static const char* const names[] = {"area",  "base", "basefont", "br",     "col",     "embed",
                                      "frame", "hr",   "img",      "input",  "isindex", "keygen",
                                      "link",  "meta", "param",    "source", "track",   "wbr"};
  for (const char* n : names) {
    if (name == QLatin1String(n)) return true;
  }
  return false;
}

// The innermost open element named in `names`, or -1.
qsizetype Innermost(const std::vector<QString>& open, std::initializer_list<const char*> names) {
  for (auto k = static_cast<qsizetype>(open.size()); k-- > 0;) {
    for (const char* n : names) {
      if (open[static_cast<size_t>(k)] == QLatin1String(n)) return k;
    }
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

// Attributes that give an element's text a format of its own.
bool IsFormattingAttribute(QStringView name) {
  static const char* const names[] = {"style", "class", "color", "bgcolor", "face", "size"};
  for (const char* n : names) {
    if (name == QLatin1String(n)) return true;
  }
  return false;
}

// Elements inside a line of text: a word goes on across them.
bool IsInlineElement(QStringView name) {
  static const char* const names[] = {"a",      "abbr", "b",   "big", "cite", "code",  "em",   "font",
                                      "i",      "kbd",  "q",   "s",   "samp", "small", "span", "strike",
                                      "strong", "sub",  "sup", "tt",  "u",    "var"};
  for (const char* n : names) {
    if (name == QLatin1String(n)) return true;
  }
  return false;
}

class HtmlRebuilder {
 public:
  HtmlRebuilder(QStringView html, const HtmlLimits& limits) : s_(html), n_(html.size()), limits_(limits) {}

  RebuiltHtml Run() {
    out_.reserve(n_ + n_ / 8);
    while (i_ < n_) {
      const qsizetype lt = s_.indexOf(u'<', i_);
      if (lt < 0) {
        if (!Text(s_.mid(i_))) return Stopped();
        break;
      }
      if (!Text(s_.mid(i_, lt - i_))) return Stopped();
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
        ++word_;
        if (!Text({})) return Stopped();
      }
    }
    CloseTo(0);
    result_.page = std::move(out_);
    return std::move(result_);
  }

 private:
  RebuiltHtml Stopped() {
    result_.page.clear();
    result_.complete = false;
    return std::move(result_);
  }
  // Appends text and counts its words; false when a word grew too long.
  // A line ends only at a space, tab or line break of the page: a no-break
  // space or any other character keeps the word going, and an entity
  // ("&nbsp;", "&lt;") counts as the one character it stands for, so the
  // rebuilt page, whose "<" reads "&lt;", counts as the page did.
  // Every word counts, not only the last of a text.
  bool Text(QStringView text) {
    AppendEscaped(out_, text, false);
    auto& counts = result_.counts;
    for (qsizetype k = 0; k < text.size(); ++k) {
      const QChar c = text[k];
      if (IsLineSpace(c)) {
        counts.longestWord = std::max(counts.longestWord, word_);
        word_ = 0;
        continue;
      }
      ++word_;
      if (c == u'&') k += EntityLength(text.mid(k)) - 1;
    }
    counts.longestWord = std::max(counts.longestWord, word_);
    return counts.longestWord <= limits_.wordLength;
  }
  static bool IsLineSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
  // The characters of the entity at the start of `text` ("&amp;", "&#160;",
  // "&#xA0;"), or 1 when it starts none.
  static qsizetype EntityLength(QStringView text) {
    constexpr qsizetype kLongestName = 32;
    qsizetype k = 1;
    if (k < text.size() && text[k] == u'#') ++k;
    const qsizetype nameStart = k;
    while (k < text.size() && k <= kLongestName && (IsAsciiLetter(text[k]) || (text[k] >= u'0' && text[k] <= u'9')))
      ++k;
    if (k == nameStart || k >= text.size() || text[k] != u';') return 1;
    return k + 1;
  }
  // Counts an element opened; false when a limit was passed.
  bool Counted(const QString& name) {
    auto& counts = result_.counts;
    ++counts.elements;
    if (name == QLatin1String("td") || name == QLatin1String("th")) ++counts.cells;
    // A word ends where a line does; a script, which the rebuilt page
    // leaves out, ends none.
    if (!IsInlineElement(name) && name != QLatin1String("script")) word_ = 0;
    return counts.elements <= limits_.elements && counts.cells <= limits_.cells;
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
  // that closes nothing is dropped.
  // A word ends where an element that is not inline closes.
  void EndTag(const QString& name) {
    for (auto k = static_cast<qsizetype>(open_.size()); k-- > 0;) {
      if (open_[static_cast<size_t>(k)] == name) {
        for (auto j = static_cast<size_t>(k); j < open_.size(); ++j) {
          if (!IsInlineElement(open_[j])) word_ = 0;
        }
        CloseTo(k);
        return;
      }
    }
  }

  // The attributes up to the end of the tag, written as ` name="value"`;
  // answers whether the tag closed itself ("/>").
  bool Attributes(QString& attrs, QString& formatting) {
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
      const QStringView key = s_.mid(keyStart, i_ - keyStart);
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
      bool plainKey = !key.isEmpty() && IsAsciiLetter(key[0]);
      for (const QChar k : key) plainKey = plainKey && IsNameChar(k);
      if (plainKey) {
        const qsizetype from = attrs.size();
        const QString lower = key.toString().toLower();
        attrs += QLatin1Char(' ') + lower;
        if (hasValue) {
          attrs += QLatin1String("=\"");
          AppendEscaped(attrs, value, true);
          attrs += QLatin1Char('"');
        }
        if (IsFormattingAttribute(lower)) formatting += QStringView(attrs).mid(from);
      }
    }
  }

  // Reads a start tag after its "<"; false when a limit was passed.
  bool StartTag() {
    const QString name = Name();
    QString attrs;
    QString formatting;
    const bool selfClosed = Attributes(attrs, formatting);
    if (!Counted(name)) return false;
    const bool script = name == QLatin1String("script");
    const bool rawText =
        script || name == QLatin1String("style") || name == QLatin1String("title") || name == QLatin1String("textarea");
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
      out_ += QLatin1Char('<') + name + attrs + QLatin1Char('>');
      if (name == QLatin1String("style")) {
        // Style rules keep their ">"; a "<" has no place in them.
        for (const QChar c : content) out_ += c == u'<' ? QChar(u' ') : c;
        CountSelectors(content);
        out_ += QLatin1String("</") + name + QLatin1Char('>');
        return WithinStyleLimits();
      }
      // The text of a title or text area.
      const bool fits = Text(content);
      out_ += QLatin1String("</") + name + QLatin1Char('>');
      word_ = 0;
      return fits;
    }
    if (IsVoidElement(name)) {
      out_ += QLatin1Char('<') + name + attrs + QLatin1Char('>');
      ancestorsTotal_ += static_cast<qint64>(open_.size());
      return WithinStyleLimits();
    }
    // What the browser closes on its own before this element opens.
    auto closeInside = [&](std::initializer_list<const char*> parents) {
      const qsizetype k = Innermost(open_, parents);
      CloseTo(k < 0 ? 0 : k + 1);
    };
    if (name == QLatin1String("p") || name == QLatin1String("li")) {
      if (!open_.empty() && open_.back() == name) CloseTo(static_cast<qsizetype>(open_.size()) - 1);
    } else if (name == QLatin1String("tr")) {
      closeInside({"table", "thead", "tbody", "tfoot"});
    } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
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
    out_ += QLatin1Char('<') + name + attrs + QLatin1Char('>');
    open_.push_back(name);
    // The format of the element's text: its own and those of the elements around it.
    const size_t format = qHashMulti(formats_.empty() ? 0 : formats_.back(), name, formatting);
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
  int word_ = 0;  // characters since the last space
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

LayoutCounts ChangelogLayoutCounts(const QTextDocument& doc) {
  LayoutCounts counts;
  app::UnbreakableText words;
  QSet<QString> fonts;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    // A preformatted block or one that may not wrap ends its lines only at its line breaks.
    words.Add(block.text(), !block.blockFormat().nonBreakableLines());
    for (auto it = block.begin(); !it.atEnd(); ++it) fonts.insert(it.fragment().charFormat().font().key());
    if (fonts.size() > kMaxChangelogFonts) break;  // enough to refuse
  }
  counts.longestWord = words.longest;
  counts.wordSquares = words.squares;
  counts.fonts = fonts.size();
  return counts;
}

bool FitsChangelogLayout(const LayoutCounts& counts) {
  return counts.longestWord <= kMaxChangelogWordLength && counts.wordSquares <= kMaxChangelogWordSquares &&
         counts.fonts <= kMaxChangelogFonts;
}

QVariant TChangelogBrowser::loadResource(int type, const QUrl& name) {
  // Only pictures, and only plain names of files in the change-log folder.
  // A refused resource is an empty one, not a missing one: for a missing
  // one the document would read a local file itself.
  const QVariant refused = QByteArray();
  if (type != QTextDocument::ImageResource) return refused;
  if (!name.scheme().isEmpty() && name.scheme() != QLatin1String("file")) return refused;
  const QString file = name.isLocalFile() ? name.toLocalFile() : name.path();
  const std::filesystem::path p(file.toStdString());
  const std::u16string leaf = p.filename().u16string();
  if (folder_.empty() || leaf.empty() || !platform::IsPlainFileName(leaf)) return refused;
  if (p.has_parent_path() && p.parent_path() != folder_) return refused;
  std::error_code ec;
  const auto full = folder_ / p.filename();
  if (!std::filesystem::is_regular_file(full, ec)) return refused;
  try {
    const auto bytes = platform::ReadFileBytes(full, kMaxChangelogBytes);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  } catch (const std::exception&) {
    return refused;
  }
}

TfrmChangelog::TfrmChangelog(int language, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmChangelog"));
  resize(584, 412);
  setMinimumSize(500, 300);
  QVBoxLayout* v = nullptr;
  lblCaption = app::WhiteDialogWithCaption(this, &v);
  auto* content = new QFrame(this);
  content->setObjectName(QStringLiteral("pnlContent"));
  auto* cl = new QVBoxLayout(content);
  cl->setContentsMargins(11, 0, 11, 11);
  wbMain = new TChangelogBrowser(content);
  wbMain->setObjectName(QStringLiteral("wbMain"));
  wbMain->setOpenLinks(false);
  wbMain->setOpenExternalLinks(false);
  cl->addWidget(wbMain);
  v->addWidget(content, 1);
  btnClose = app::WhiteDialogCloseButton(this, v, "btnClose");

  // 1. texts
  setWindowTitle(app::Txt(app::txt::kChangelog));
  lblCaption->setText(app::Txt(app::txt::kChangelog));
  btnClose->setText(app::Txt(app::txt::kClose));
  // 2.-3. the page of the language
  const auto folder = platform::folders::Shared(platform::SharedFolder::Changelog);
  file_ = folder / ChangelogDateiname(language).toStdString();
  wbMain->SetFolder(folder);
  std::error_code ec;
  if (std::filesystem::is_regular_file(file_, ec)) {
    try {
      const auto bytes = platform::ReadFileBytes(file_, kMaxChangelogBytes);
      const QString html =
          QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
      RebuiltHtml page = RebuildHtml(html, kChangelogLimits);
      if (page.complete) {
        // The page is parsed into a document of its own and checked before
        // the browser lays it out.
        auto* doc = new QTextDocument(wbMain);
        doc->setHtml(page.page);
        if (FitsChangelogLayout(ChangelogLayoutCounts(*doc))) {
          wbMain->setDocument(doc);
          loaded_ = true;
        } else {
          delete doc;
          refused_ = true;
        }
      } else {
        refused_ = true;
        tooDeep_ = page.nesting.depth > kMaxChangelogDepth || page.nesting.tables > kMaxChangelogTables;
      }
    } catch (const std::exception&) {
      loaded_ = false;
    }
  }
  if (refused_) {
    // The page in the window is ours: the file named, and why it is not shown.
    const QString name = QString::fromStdU16String(file_.u16string());
    wbMain->setPlainText(
        tooDeep_ ? app::OwnText(app::TOwnText::ChangelogRefused)
                       .arg(name, QString::number(kMaxChangelogDepth), QString::number(kMaxChangelogTables))
                 : app::OwnText(app::TOwnText::ChangelogTooLarge)
                       .arg(name, QString::number(kMaxChangelogElements), QString::number(kMaxChangelogCells),
                            QString::number(kMaxChangelogSelectors), QString::number(kMaxChangelogWordLength)));
  } else if (!loaded_) {
    // The browser's own error page: the file named in the window's area.
    QString text = app::Txt(app::txt::kFileNotFound);
    if (text.isEmpty()) text = QStringLiteral("\"%s\"");
    text.replace(QStringLiteral("%s"), QString::fromStdU16String(file_.u16string()));
    wbMain->setPlainText(text);
  }
}

}  // namespace velta::start
