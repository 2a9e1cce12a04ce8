// The window tests' wait: the program's events handled on the waiting
// thread count as the program's work, the thread's own watching never does.
// A watching that costs a third of a processor (a slow condition, slow
// reads of /proc under the sanitizers) must not hold the wait of an idle
// program beyond its span.
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>

#include "app_fixture.h"
#include "platform/process.h"
#include "tests/integration/app/wait_while_working.h"

namespace velta::app {
namespace wait_while_working_test {
namespace {

using namespace std::chrono_literals;
constexpr std::chrono::milliseconds kSpan = 300ms;

// Keeps this thread's processor busy for the span of processor time.
void Spin(std::chrono::nanoseconds cpu) {
  const std::chrono::nanoseconds end = platform::ThreadCpuTime() + cpu;
  while (platform::ThreadCpuTime() < end) {
  }
}

TEST(WaitWhileWorking, AnIdleProgramEndsTheWaitHoweverCostlyTheWatchingIs) {
  testing::EnsureApplication();
  // The condition costs 3 ms of processor at every look and never holds;
  // after many spans' worth of looks it gives in, so that a wait that never
  // ends shows as a failure here instead of CTest's time-out.
  int looks = 0;
  const bool held = testing::WaitWhileWorking(
      [&] {
        Spin(3ms);
        return ++looks >= 2000;
      },
      kSpan);
  EXPECT_FALSE(held) << "the wait counted its own watching as the program's work (" << looks << " looks)";
}

TEST(WaitWhileWorking, WorkInTheProgramsEventsKeepsTheWaitGoing) {
  testing::EnsureApplication();
  // A timer's slot on this thread that computes for 10 ms of processor at
  // every turn, and nothing else that works: the wait lasts through many
  // spans of it.
  int turns = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    Spin(10ms);
    ++turns;
  });
  timer.start(20);
  constexpr int kTurns = 6 * kSpan / 20ms;
  EXPECT_TRUE(testing::WaitWhileWorking([&] { return turns >= kTurns; }, kSpan)) << turns << " turns";
}

}  // namespace
}  // namespace wait_while_working_test
}  // namespace velta::app
