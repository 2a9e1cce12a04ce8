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
#include <cstdint>
#include <filesystem>

#include "start/changelog_browser.h"
#include "start/changelog_layout.h"
#include "start/changelog_page.h"

namespace velta::start {

// "Changelog_deu.html" (0), "Changelog_bul.html" (2), "Changelog_dan.html"
// (3), "Changelog_eng.html" (1 and every other value).
QString ChangelogDateiname(int language);

// The processor time the window gives a page from reading its file to the
// end of its layout, its pictures' reading and decoding apart (they have a
// budget of counted work of their own, kChangelogPictureWork): the time of the window's thread and of
// the process that lays the page out on trial (changelog_layout.h), so that
// the load of the machine does not decide whether a page is shown. The page
// is laid out twice, on trial and then in the window, each within what is
// left: the trial may take half of it, and stops the moment it has, inside a
// table as anywhere; the window's own layout, of a page laid out in that
// time, takes about as long (less the trial's start and parsing). The counts
// of the page refuse at once most of what would take longer (the costliest
// pages within them take the layout 0.2 to 0.9 s). The page is laid out in
// the window once, at the width it is shown at; showing it lays it out no
// more.
inline constexpr std::chrono::milliseconds kChangelogTimeBudget{2000};
// The resident memory the trial layout may take (the window's own layout of
// the page takes about as much).
inline constexpr uint64_t kChangelogLayoutMemoryBytes = uint64_t{256} << 20;

// Processor time of the calling thread from the budget's making on, and of
// the work done elsewhere on its behalf.
class TThreadTimeBudget {
 public:
  explicit TThreadTimeBudget(std::chrono::milliseconds budget);
  bool Expired() const;
  std::chrono::nanoseconds Remaining() const;
  // Processor time spent for the page by another process.
  void Spend(std::chrono::nanoseconds elsewhere) { end_ -= elsewhere; }
  // Processor time of this thread that was not the page's (its pictures'
  // decoding, which has a budget of its own).
  void Exclude(std::chrono::nanoseconds apart) { end_ += apart; }

 private:
  std::chrono::nanoseconds end_;
};

// Why a page is not shown.
enum class TChangelogRefusal {
  None,
  TooDeep,        // nested deeper than its limits of elements or tables
  TooLarge,       // more elements, cells, style selectors or fonts, or a longer word, than the limits
  TooCostly,      // more pictures or layout work than the limits
  TooSlow,        // its reading and layout did not end within the time budget
  TooMuchMemory,  // its layout needed more memory than it may take
  LayoutFailed,   // its layout on trial did not end (the layout program missing, or stopped otherwise)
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
  // The page's layout on trial, when it came to that, and what it was given.
  const TChangelogTrialResult& Trial() const { return trial_; }
  const TChangelogLayoutSetting& TrialSetting() const { return setting_; }

  QLabel* lblCaption;
  QLabel* lblPictures;
  TChangelogBrowser* wbMain;
  QPushButton* btnClose;

 private:
  TChangelogRefusal Show(const QString& html, TThreadTimeBudget& budget);

  std::filesystem::path file_;
  std::chrono::milliseconds time_;
  bool loaded_ = false;
  TChangelogRefusal refusal_ = TChangelogRefusal::None;
  TChangelogTrialResult trial_;
  TChangelogLayoutSetting setting_;
};

}  // namespace velta::start
