// The change-log window of the start centre: the product's change log, a
// local HTML page in the shared "Changelog" folder, one file per language.
// The page is shown by a text browser that loads nothing from outside that
// folder; a missing or unreadable file shows an error inside the window.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringView>
#include <QTextBrowser>
#include <QTextDocument>
#include <filesystem>

namespace velta::start {

// "Changelog_deu.html" (0), "Changelog_bul.html" (2), "Changelog_dan.html"
// (3), "Changelog_eng.html" (1 and every other value).
QString ChangelogDateiname(int language);

// An HTML page rebuilt for the text browser: every tag is read here once and
// written back in a form that leaves the browser nothing to guess. Text keeps
// its entities and has "<" and ">" escaped; attribute values are quoted and
// escaped; comments, declarations and scripts are dropped; every element is
// closed explicitly, innermost first, where its end tag closes it or where
// the browser's own rules would (a paragraph or list item opened directly in
// one of its kind, a table row, cell or part, a definition term). So the
// browser nests elements at most as deeply as counted here, whatever tricks
// of quoting or spacing the page plays.
struct HtmlNesting {
  int depth = 0;   // most elements open inside one another
  int tables = 0;  // most tables open inside one another
};
// What else makes the browser's layout costly, counted as the page is read.
struct HtmlCounts {
  int elements = 0;           // elements opened (void ones included)
  int cells = 0;              // table cells
  int selectors = 0;          // selectors of the style sheets ("a, b {" counts 2)
  int ancestorSelectors = 0;  // of them those that look at ancestors or siblings ("div p", "ul > li")
  qint64 selectorWork = 0;    // those selectors matched against each element's ancestors
  int longestWord = 0;        // characters of text without a space, tab or line break between them
  int formats = 0;            // elements of distinct names and formatting attributes, nested distinctly
};
struct HtmlLimits {
  int depth = 0;
  int tables = 0;
  int elements = 0;
  int cells = 0;
  int selectors = 0;
  int wordLength = 0;
  qint64 selectorWork = 0;
  int formats = 0;
};
struct RebuiltHtml {
  QString page;          // empty when reading stopped at a limit
  HtmlNesting nesting;   // as far as the page was read
  HtmlCounts counts;     // as far as the page was read
  bool complete = true;  // false: a limit was passed and reading stopped there
};
RebuiltHtml RebuildHtml(QStringView html, const HtmlLimits& limits);
// The same with the change log's limits of elements, cells, style rules and
// word length.
RebuiltHtml RebuildHtml(QStringView html, int depthLimit, int tableLimit);

// A change log is headings, paragraphs and lists, at most a table or two.
// The text browser lays out nested tables in a time that grows steeply with
// their depth (40 take minutes), builds nested elements recursively (some
// thousand of them exhaust the stack) and takes minutes for 100,000 nested
// divisions, so a page that nests deeper than these limits is refused.
inline constexpr int kMaxChangelogDepth = 40;
inline constexpr int kMaxChangelogTables = 4;
// The browser matches every style selector against every element (one that
// looks at ancestors against each ancestor too), lays out a word longer than
// a line in a time that grows with the square of its length, and sizes
// every table cell against the others: 10,000 selectors over 10,000
// paragraphs take it 5 s, 100 selectors of 38 divisions over 300 chains of
// 40 nested divisions 93 s (about 1 µs for each ancestor of each element
// and each such selector), a word of 200,000 letters 2 s, a table of
// 160,000 cells 13 s. A change log stays far below these limits; a page
// beyond one is refused. The word counted here ends only at a space, tab or
// line break (a no-break space joins); what the browser cannot break for
// other reasons is counted on its document (ChangelogLayoutCounts).
inline constexpr int kMaxChangelogElements = 40000;
inline constexpr int kMaxChangelogCells = 2000;
inline constexpr int kMaxChangelogSelectors = 100;
inline constexpr int kMaxChangelogWordLength = 1000;
inline constexpr qint64 kMaxChangelogSelectorWork = 1'000'000;
// The browser keeps each distinct text format once, and finds one that many
// formats share a hash with (those differing in font family or colour) by
// comparing it with all of them: 15,000 spans of their own font family take
// it 7 s to read, of their own colour 0.9 s. A format is counted here for
// each distinct element name with its formatting attributes (style, class,
// colour, face, size) inside each distinct chain of such elements.
inline constexpr int kMaxChangelogFormats = 1000;
inline constexpr HtmlLimits kChangelogLimits{kMaxChangelogDepth,        kMaxChangelogTables,    kMaxChangelogElements,
                                             kMaxChangelogCells,        kMaxChangelogSelectors, kMaxChangelogWordLength,
                                             kMaxChangelogSelectorWork, kMaxChangelogFormats};

// What the browser's layout of a parsed page costs beyond its elements: the
// words it cannot break into lines (a no-break space, a space before a
// closing bracket, a line that may not wrap all join), and the fonts it has
// to load (each size, family, weight and slant its own).
struct LayoutCounts {
  qsizetype longestWord = 0;
  qint64 wordSquares = 0;  // the words' lengths squared, added up
  qsizetype fonts = 0;
};
LayoutCounts ChangelogLayoutCounts(const QTextDocument& doc);
// 100 words at the length limit take the browser half a second; 39,000
// fonts in one paragraph minutes.
inline constexpr qint64 kMaxChangelogWordSquares = 100'000'000;
inline constexpr qsizetype kMaxChangelogFonts = 100;
bool FitsChangelogLayout(const LayoutCounts& counts);

// A browser that loads only files of its own folder: no remote content.
class TChangelogBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  using QTextBrowser::QTextBrowser;
  void SetFolder(const std::filesystem::path& folder) { folder_ = folder; }
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  std::filesystem::path folder_;
};

class TfrmChangelog : public QDialog {
  Q_OBJECT

 public:
  // language: the language index stored (ReadLanguage at creation).
  TfrmChangelog(int language, QWidget* parent = nullptr);

  const std::filesystem::path& File() const { return file_; }
  bool Loaded() const { return loaded_; }
  // The file was read but its page nests too deeply, or is too costly to
  // lay out, to be shown.
  bool Refused() const { return refused_; }

  QLabel* lblCaption;
  TChangelogBrowser* wbMain;
  QPushButton* btnClose;

 private:
  std::filesystem::path file_;
  bool loaded_ = false;
  bool refused_ = false;
  bool tooDeep_ = false;
};

}  // namespace velta::start
