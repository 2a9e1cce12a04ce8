// The change-log window of the start centre: the product's change log, a
// local HTML page in the shared "Changelog" folder, one file per language.
// The page is shown by a text browser that loads nothing from outside that
// folder (the page and its pictures are opened in the folder, a link
// followed only to a file of the folder itself); a missing or unreadable
// file shows an error inside the window, a page too costly to show the
// reason why it is not shown.
//
// The window's thread never works on the page before it has been counted
// and laid out on trial: the page is read beside the window (the file, its
// counts, its document, its pictures, the trial; changelog_reading.h), while
// the window shows how far that has come, with a Cancel, and answers; only
// then does it lay the page out, a part at a time.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTextBlock>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>

#include "start/changelog_browser.h"
#include "start/changelog_layout.h"
#include "start/changelog_page.h"
#include "start/changelog_reading.h"

namespace velta::start {

// "Changelog_deu.html" (0), "Changelog_bul.html" (2), "Changelog_dan.html"
// (3), "Changelog_eng.html" (1 and every other value).
QString ChangelogDateiname(int language);

// The window's thread lays the page out in parts of about this much of its
// processor time, answering between them (a table is one part).
inline constexpr std::chrono::milliseconds kChangelogLayoutPart{20};

struct TChangelogWork;

class TfrmChangelog : public QDialog {
  Q_OBJECT

 public:
  // language: the language index stored (ReadLanguage at creation). time:
  // the processor time after which the page is stopped, the net far above
  // what the page's counts let through (tests give others). The page is
  // read from here on beside the window.
  TfrmChangelog(int language, QWidget* parent = nullptr, std::chrono::milliseconds time = kChangelogTimeNet);
  ~TfrmChangelog() override;

  const std::filesystem::path& File() const { return file_; }
  // The page read and laid out to its end, or refused, or not found; or its
  // reading given up (Cancel, the window closed).
  bool Done() const { return done_; }
  // Handles the window's events until Done (tests, benchmarks).
  void WaitUntilDone();
  bool Loaded() const { return loaded_; }
  bool Cancelled() const { return cancelled_; }
  // The file was read but its page nests too deeply, or is too costly to
  // lay out, to be shown.
  bool Refused() const { return refusal_ != TChangelogRefusal::None; }
  TChangelogRefusal Refusal() const { return refusal_; }
  // The page's counts, as far as it was read.
  const HtmlCounts& Counts() const { return counts_; }
  // The page's layout on trial, when it came to that, and what it was given.
  const TChangelogTrialResult& Trial() const { return trial_; }
  const TChangelogLayoutSetting& TrialSetting() const { return setting_; }
  // The processor time the page has taken so far: the thread that read it,
  // the trial and the window's own layout.
  std::chrono::nanoseconds TimeSpent() const { return timeSpent_; }

  QLabel* lblCaption;
  QLabel* lblPictures;
  // While the page is read: how far it has come, and its Cancel.
  QWidget* pnlReading;
  QProgressBar* pbReading;
  QPushButton* btnCancel;
  TChangelogBrowser* wbMain;
  QPushButton* btnClose;

 signals:
  // Done.
  void pageDone();

 protected:
  bool event(QEvent* e) override;

 private:
  void Cancel();
  void ShowProgress();
  void Finish();
  void LayOutPart();
  void Refuse(TChangelogRefusal refusal);
  void End();

  std::filesystem::path file_;
  std::chrono::milliseconds time_;
  std::shared_ptr<TChangelogWork> work_;
  std::thread worker_;
  QTimer progress_;
  bool done_ = false;
  bool loaded_ = false;
  bool cancelled_ = false;
  TChangelogRefusal refusal_ = TChangelogRefusal::None;
  HtmlCounts counts_;
  TChangelogTrialResult trial_;
  TChangelogLayoutSetting setting_;
  // The window's layout of the page: the block it goes on with, and the
  // processor time left.
  QTextBlock next_;
  int blocks_ = 0, blocksLaidOut_ = 0;
  std::chrono::nanoseconds left_{};
  std::chrono::nanoseconds timeSpent_{};
};

}  // namespace velta::start
