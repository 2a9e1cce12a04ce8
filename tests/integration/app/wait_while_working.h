// How a test of the program's windows waits for what the program does: it
// handles the program's events while it waits, for as long as the program
// gets on with its work, never for a fixed span (see WorkWatch: on a loaded
// machine what takes a second alone can take minutes).
//
// The program's work is that of this thread, which handles the events while
// it waits (a drawing, a layout, a timer's slot), that of its other threads
// (the print thread, the trial of a page) and that of the programs it
// started (the print server, a started program). Of this thread's own time
// exactly what it spends handling the events counts: it is measured around
// each round of them and reported to the watch. What it spends watching
// (asking the condition, reading /proc, sleeping) never counts, so that a
// program that is idle or hangs ends the wait after one span in every
// build, however slow the watching is (under the sanitizers more than a
// tenth of a processor).
#pragma once

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/process.h"
#include "platform/testing/work_watch.h"

namespace velta::app::testing {

// Handles events until the condition holds, for as long as the program
// gets on with its work; the condition's value at the end.
inline bool WaitWhileWorking(const std::function<bool()>& cond,
                             std::chrono::milliseconds still = std::chrono::seconds(20)) {
  velta::testing::WorkWatch watch(::getpid(), still);
  while (!cond()) {
    const std::chrono::nanoseconds before = velta::platform::ThreadCpuTime();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    watch.Worked(velta::platform::ThreadCpuTime() - before);
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!watch.GetsOn()) return cond();
  }
  return true;
}

}  // namespace velta::app::testing
