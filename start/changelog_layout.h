// The trial layout of a change-log page in a process of its own. The text
// browser lays a table out in one step, with every table inside it, so a
// deadline looked at between the steps of the window's own layout cannot stop
// it inside a table. Before the window lays a page out, the same page is laid
// out to its end by the layout program in a process that this one stops the
// moment its processor time or memory passes its limit (and that the kernel's
// limits stop too), so every page is laid out in time or refused.
//
// The layout program is this suite's own: the start centre run with
// kChangelogLayoutArgument (RunChangelogLayout). It gets the page and the
// settings of the window's layout on its standard input, nothing else (no
// file, no folder, no display; pictures only as their sizes), and answers on
// its standard output with one line, "laid-out <height of the page> <its
// largest resident memory in bytes>", which the window reads as it reads any
// outside input.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

namespace velta::start {

inline constexpr char kChangelogLayoutArgument[] = "--changelog-layout";

// The program that lays pages out on trial; none set: every page that is to
// be laid out is refused (LayoutFailed). The start centre sets itself.
void SetChangelogLayoutProgram(const std::filesystem::path& program);
const std::filesystem::path& ChangelogLayoutProgram();

// What the window's layout depends on besides the page: the width of its
// text, its margin, its default font, the resolution of its fonts and the
// size of each picture the page names (by the name the page gives it).
struct TChangelogLayoutSetting {
  double width = 0;
  double margin = 0;
  QString font;  // QFont::toString
  int dpiX = 96, dpiY = 96;
  std::map<QString, QSize> pictures;
};

// The request of one page: the settings, then the page.
QByteArray ChangelogLayoutRequest(const QString& page, const TChangelogLayoutSetting& setting);
struct TChangelogLayoutJob {
  QString page;
  TChangelogLayoutSetting setting;
};
// The request read back; nothing when it is not one.
std::optional<TChangelogLayoutJob> ReadChangelogLayoutRequest(const QByteArray& request);

enum class TChangelogTrial {
  LaidOut,      // laid out to its end within the limits
  TimeRanOut,   // its processor time passed the limit
  OutOfMemory,  // its memory passed the limit
  Failed,       // the layout program could not be started, stopped, or answered otherwise
};
struct TChangelogTrialResult {
  TChangelogTrial trial = TChangelogTrial::Failed;
  std::chrono::nanoseconds cpu{};  // the layout program's processor time
  // and its own largest resident memory (not that of this process, which
  // the kernel's account of a child's memory begins with)
  uint64_t peakMemoryBytes = 0;
  double height = 0;  // the height of the page laid out
};
// Lays the page out on trial in the layout program, stopped when its
// processor time passes `cpu` or its resident memory `memoryBytes`.
TChangelogTrialResult TryChangelogLayout(const QString& page, const TChangelogLayoutSetting& setting,
                                         std::chrono::nanoseconds cpu, uint64_t memoryBytes);

// The layout program's side: reads one request from standard input, lays
// the page out to its end on the offscreen platform and answers; returns the
// program's exit code. Run before any application object exists.
int RunChangelogLayout();

}  // namespace velta::start
