// Reading a change-log page for the window, outside the window's thread: the
// file read, the page rebuilt and counted (changelog_page.h: its nesting, its
// elements, its style work, its layout's work), refused at once when a count
// passes its limit; then read into the page's document, its pictures read
// and decoded once a file (changelog_pictures.h), and the page laid out on
// trial in a process of its own (changelog_layout.h), which is stopped the
// moment its processor time or memory passes its limit. Only a page that
// passed all of this is laid out in the window, and its document, already
// read, is handed to the window's thread for that.
//
// The page's time is processor time: of the thread that reads it, of the
// trial, and of the window's layout, pictures included, so that the load of
// the machine does not decide whether a page is shown. The work that can
// take long, the reading and the trial, is done beside the window, which
// shows its progress and stays answering (changelog.h).
#pragma once

#include <QFont>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "start/changelog_layout.h"
#include "start/changelog_page.h"
#include "start/changelog_pictures.h"

namespace velta::start {

// The processor time that the costliest page within the page's counts
// takes at most, from reading its file to the end of its layout: the thread
// that reads it (the file, its counts, its document and its pictures), the
// process that lays it out on trial and the window's own layout. Which page
// is shown is decided by the counts (changelog_page.h: its elements, style
// work and layout work; changelog_pictures.h: its pictures' work and
// pixels), each weighed from pages built to be slow for it, so that a page
// within all of them takes about this much with every core busy (the
// costliest pages within the counts, one at each limit and one near every
// limit at once: 0.2 to 1.7 s at loads of 25 to 30 on eight cores,
// bench/app ChangelogWindow; 0.2 to 2.1 s beside four busy processes a
// core and other work, loads of 73 to 124, the page near every limit at
// once 1.2 to 2.1 s, in the change log's answer tests).
inline constexpr std::chrono::milliseconds kChangelogTimeBudget{2000};
// The clock is only a net, far above what the counts let through: the
// window stops reading or laying out a page once it has taken this much
// processor time, which only a page that its counts underrate can take
// (refused for its time, naming the net), whatever the machine's load. The
// page is laid out twice, on trial and then in the window, each within what
// is left: the trial may take half of it, and stops the moment it has,
// inside a table as anywhere; the window's own layout, of a page laid out in
// that time, takes about as long (less the trial's start and reading). The
// page is laid out in the window once, at the width it is shown at; showing
// it lays it out no more.
inline constexpr std::chrono::milliseconds kChangelogTimeNet = 4 * kChangelogTimeBudget;
// The resident memory the trial layout may take (the window's own layout of
// the page takes about as much).
inline constexpr uint64_t kChangelogLayoutMemoryBytes = uint64_t{256} << 20;
// A change log is a page of text; a file far beyond that is not one. The
// browser takes seconds to lay out 8 MB of ordinary text, a fraction of one
// for 2 MB.
inline constexpr uint64_t kMaxChangelogBytes = uint64_t{2} << 20;

// Processor time of the calling thread from the budget's making on, and of
// the work done elsewhere on its behalf.
class TThreadTimeBudget {
 public:
  explicit TThreadTimeBudget(std::chrono::nanoseconds budget);
  bool Expired() const;
  std::chrono::nanoseconds Remaining() const;
  // Processor time spent for the page elsewhere (by another process or
  // thread).
  void Spend(std::chrono::nanoseconds elsewhere) { end_ -= elsewhere; }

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
  TooMuchStyle,   // more style work than the limit (kMaxChangelogStyleWork)
};

// What the reading is given: the page's file in its folder, the time it
// has, and what the window's layout of it depends on (the browser's font
// and margin, the width of its page area and its resolution).
struct TChangelogJob {
  std::filesystem::path folder;
  std::filesystem::path file;
  std::chrono::nanoseconds time{};
  QFont font;
  double margin = 0;
  TChangelogLayoutSetting setting;  // its pictures are the reading's to fill in
};

// How far the reading has come, for the window to show; and whether the
// window has given it up (looked at between its steps and pictures).
enum class TChangelogStage { Reading, Pictures, Trial, Done };
struct TChangelogProgress {
  std::atomic<TChangelogStage> stage{TChangelogStage::Reading};
  std::atomic<int> picturesNamed{0};
  std::atomic<int> picturesRead{0};
  std::atomic<bool> cancelled{false};
};

// What the reading found.
struct TChangelogRead {
  bool fileRead = false;  // the file was there and no larger than kMaxChangelogBytes
  bool cancelled = false;
  TChangelogRefusal refusal = TChangelogRefusal::None;
  HtmlCounts counts;  // of the page, as far as it was read
  std::unique_ptr<TChangelogPictures> pictures;
  // The page's document, read; only when it is to be shown. It belongs to
  // the thread that read it until moved.
  std::unique_ptr<TChangelogDocument> document;
  TChangelogTrialResult trial;
  TChangelogLayoutSetting setting;
  std::chrono::nanoseconds left{};  // of the page's time, for the window's layout
  std::chrono::nanoseconds time{};  // the processor time of the thread that read it
};

// Reads the page in the calling thread (any but the window's).
TChangelogRead ReadChangelog(const TChangelogJob& job, TChangelogProgress& progress);

}  // namespace velta::start
