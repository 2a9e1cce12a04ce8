// What the change-log fuzz targets hold the window to: its time and memory
// budget. Each target keeps the address sanitizer's quarantine of freed
// memory small (it holds back 256 MB by default, which would count against
// the window's memory; a small one still finds uses after free). Time is
// processor time, of the process (the window's thread and the one that
// reads its page beside it) and of the processes it waited for (the page's
// layout on trial), so that the
// machine's load does not fail a target; memory is the process's peak
// resident memory during the input over what it held before (the peak set
// back to the present first; the trial's own memory its runner holds to the
// same limit).
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/testing/process_status.h"

namespace velta::start::fuzz {

// The processor time that the costliest page within the window's counts
// takes (kChangelogTimeBudget): an input that takes longer, though the
// window's own net is four times that, is one its counts underrate.
inline constexpr double kWindowSeconds = 2.0;
inline constexpr double kWindowMegabytes = 256.0;

inline QApplication& App(const char* program) {
  static int argc = 1;
  static std::string name = program;
  static char* argv[] = {name.data(), nullptr};
  static std::unique_ptr<QApplication> app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *app;
}

// Processor time of the process and of the ended processes it waited for.
inline double WindowSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  auto seconds = [](const timeval& v) { return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) * 1e-6; };
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9 + seconds(children.ru_utime) +
         seconds(children.ru_stime);
}

// Aborts when the work between its making and Check took more than the
// window's budget.
class Budget {
 public:
  Budget() : seconds_(WindowSeconds()) {
    std::ofstream("/proc/self/clear_refs") << "5";
    megabytes_ = velta::testing::StatusMegabytes("VmRSS");
  }
  void Check() const {
    if (WindowSeconds() - seconds_ > kWindowSeconds) std::abort();
    if (velta::testing::StatusMegabytes("VmHWM") - megabytes_ > kWindowMegabytes) std::abort();
  }

 private:
  double seconds_;
  double megabytes_ = 0;
};

}  // namespace velta::start::fuzz
