// The change-log window of the start centre: the product's change log, a
// local HTML page in the shared "Changelog" folder, one file per language.
// The page is shown by a text browser that loads nothing from outside that
// folder (the page and its pictures are opened in the folder, a link
// followed only to a file of the folder itself); a missing or unreadable
// file shows an error inside the window, a page too costly to show the
// reason why it is not shown.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <chrono>
#include <filesystem>

#include "start/changelog_browser.h"
#include "start/changelog_page.h"

namespace velta::start {

// "Changelog_deu.html" (0), "Changelog_bul.html" (2), "Changelog_dan.html"
// (3), "Changelog_eng.html" (1 and every other value).
QString ChangelogDateiname(int language);

// The time the window gives a page from reading its file to the end of its
// layout, pictures read: processor time of the window's thread, so that the
// load of the machine does not decide whether a page is shown. The counts of
// the page keep its layout well within this time (the costliest page within
// them takes under 1 s); a page that takes longer all the same (a slow
// machine, a cost not counted) is refused when it has taken it, between two
// paragraphs. The page is laid out here once, at the width it is shown at;
// showing it lays it out no more.
inline constexpr std::chrono::milliseconds kChangelogTimeBudget{2000};

// Processor time of the calling thread from the budget's making on.
class TThreadTimeBudget {
 public:
  explicit TThreadTimeBudget(std::chrono::milliseconds budget);
  bool Expired() const;

 private:
  std::chrono::nanoseconds end_;
};

// Why a page is not shown.
enum class TChangelogRefusal {
  None,
  TooDeep,    // nested deeper than its limits of elements or tables
  TooLarge,   // more elements, cells, style selectors or fonts, or a longer word, than the limits
  TooCostly,  // more pictures or layout work than the limits
  TooSlow,    // its layout did not end within the time budget
};

class TfrmChangelog : public QDialog {
  Q_OBJECT

 public:
  // language: the language index stored (ReadLanguage at creation). budget:
  // the time the page's layout may take (tests give others).
  TfrmChangelog(int language, QWidget* parent = nullptr, std::chrono::milliseconds budget = kChangelogTimeBudget);

  const std::filesystem::path& File() const { return file_; }
  bool Loaded() const { return loaded_; }
  // The file was read but its page nests too deeply, or is too costly to
  // lay out, to be shown.
  bool Refused() const { return refusal_ != TChangelogRefusal::None; }
  TChangelogRefusal Refusal() const { return refusal_; }

  QLabel* lblCaption;
  TChangelogBrowser* wbMain;
  QPushButton* btnClose;

 private:
  TChangelogRefusal Show(const QString& html, const TThreadTimeBudget& budget);

  std::filesystem::path file_;
  bool loaded_ = false;
  TChangelogRefusal refusal_ = TChangelogRefusal::None;
};

}  // namespace velta::start
