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
struct RebuiltHtml {
  QString page;          // empty when reading stopped at a limit
  HtmlNesting nesting;   // as far as the page was read
  bool complete = true;  // false: a limit was passed and reading stopped there
};
RebuiltHtml RebuildHtml(QStringView html, int depthLimit, int tableLimit);

// A change log is headings, paragraphs and lists, at most a table or two.
// The text browser lays out nested tables in a time that grows steeply with
// their depth (40 take minutes), builds nested elements recursively (some
// thousand of them exhaust the stack) and takes minutes for 100,000 nested
// divisions, so a page that nests deeper than these limits is refused.
inline constexpr int kMaxChangelogDepth = 40;
inline constexpr int kMaxChangelogTables = 4;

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
  // The file was read but its page nests too deeply to be shown.
  bool Refused() const { return refused_; }

  QLabel* lblCaption;
  TChangelogBrowser* wbMain;
  QPushButton* btnClose;

 private:
  std::filesystem::path file_;
  bool loaded_ = false;
  bool refused_ = false;
};

}  // namespace velta::start
