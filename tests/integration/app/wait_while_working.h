// How a test of the program's windows waits for what the program does: it
// handles the program's events while it waits, for as long as the program
// gets on with its work, never for a fixed span (see WorkWatch: on a loaded
// machine what takes a second alone can take minutes).
//
// The program's work is that of this thread, which handles the events while
// it waits (a drawing, a layout, a timer's slot), that of its other threads
// (the print thread, the trial of a page) and that of the programs it
// started (the print server, a started program). This thread's own share
// counts when it used a tenth of a processor over a span: waiting for
// events with nothing to do uses far less.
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
  std::chrono::nanoseconds own = velta::platform::ThreadCpuTime();
  auto since = std::chrono::steady_clock::now();
  while (!cond()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto now = std::chrono::steady_clock::now();
    if (now - since >= still / 4) {
      const std::chrono::nanoseconds cpu = velta::platform::ThreadCpuTime();
      if ((cpu - own) * 10 >= now - since) {
        watch.Heard();
      }
      own = cpu;
      since = now;
    }
    if (!watch.GetsOn()) return cond();
  }
  return true;
}

}  // namespace velta::app::testing
