// The watch on which the tests wait for another process: it stays on while
// the process works, also when it only waits for a processor (as a starved
// process does), or while it says something new, and counts the processes
// it started; it ends when the process sleeps through a whole span, or has
// ended. The spans are short here; the watch is looked at as the tests'
// waits look at it.
#include "platform/testing/work_watch.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"

namespace velta::testing {
namespace work_watch_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kSpan = 200ms;

// The first processor this process may run on.
int FirstProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &set)) return i;
  }
  return 0;
}

constexpr const char* kLoop = "while :; do :; done";

// Processes of the test's own, killed and collected at the end.
Child Busy() { return Child({"/bin/sh", "-c", kLoop}); }
Child Sleeping() { return Child({"/bin/sleep", "1000"}); }

// Whether the process runs the shell's busy loop (the programs that started
// it, taskset and chrt, have handed over to it). Looked at by its own
// command line: a test beside this one runs the same loop.
bool RunsTheLoop(pid_t pid) {
  const std::string line = work_detail::ReadProcFile("/proc/" + std::to_string(pid) + "/cmdline");
  return line.find(kLoop) != std::string::npos && line.find("taskset") == std::string::npos &&
         line.find("chrt") == std::string::npos;
}

// Looks at the watch as the waits do, every 10 ms, doing `between` before
// each look: whether it is still on after `spans` whole spans.
bool OnFor(
    WorkWatch& watch, int spans, const std::function<void()>& between = [] {}) {
  const auto end = std::chrono::steady_clock::now() + spans * kSpan;
  while (std::chrono::steady_clock::now() < end) {
    between();
    if (!watch.GetsOn()) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Looks at the watch as the waits do: whether it goes off within 50 spans
// (a process that only starts up may still be busy for the first few).
bool GoesOff(
    WorkWatch& watch, const std::function<void()>& between = [] {}) {
  const auto end = std::chrono::steady_clock::now() + 50 * kSpan;
  for (between(); watch.GetsOn(); between()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Keeps this thread's processor busy for the span of processor time.
void Spin(std::chrono::nanoseconds cpu) {
  const std::chrono::nanoseconds end = platform::ThreadCpuTime() + cpu;
  while (platform::ThreadCpuTime() < end) {
  }
}

TEST(WorkWatch, StaysOnWhileTheProcessWorksOrSaysSomethingNew) {
  {
    SCOPED_TRACE("a process that computes (or waits for a processor)");
    Child busy = Busy();
    ASSERT_TRUE(busy.Started()) << busy.Describe();
    WorkWatch watch(busy.pid(), kSpan);
    EXPECT_TRUE(OnFor(watch, 5));
  }
  {
    SCOPED_TRACE("a starved process: of idle priority beside a busy one on the same processor");
    const std::string cpu = std::to_string(FirstProcessor());
    Child hog({"/usr/bin/taskset", "-c", cpu, "/bin/sh", "-c", kLoop});
    Child starved({"/usr/bin/taskset", "-c", cpu, "/usr/bin/chrt", "-i", "0", "/bin/sh", "-c", kLoop});
    // A killed process ends only once it runs, and an idle one beside busy
    // ones may not run for minutes: it gets its normal priority back before
    // its Child kills it, however the case ends.
    const struct Unstarve {
      pid_t pid;
      ~Unstarve() {
        const sched_param none{};
        if (pid > 0) ::sched_setscheduler(pid, SCHED_OTHER, &none);
      }
    } unstarve{starved.pid()};
    ASSERT_TRUE(hog.Started()) << hog.Describe();
    ASSERT_TRUE(starved.Started()) << starved.Describe();
    // Both run their loop (the programs that started them are gone).
    ASSERT_TRUE(WaitWhileWorking(
        starved.pid(),
        [&] { return RunsTheLoop(hog.pid()) && RunsTheLoop(starved.pid()) && ProcessBusy(starved.pid()); }, kSpan));
    WorkWatch watch(starved.pid(), kSpan);
    const int64_t before = TreeCpuMs(starved.pid());
    EXPECT_TRUE(OnFor(watch, 5));
    std::printf("[ measured ] the starved process used %lld ms of processor in five spans of %lld ms\n",
                static_cast<long long>(TreeCpuMs(starved.pid()) - before), static_cast<long long>(kSpan.count()));
  }
  {
    SCOPED_TRACE("a sleeping process that says something new at every look");
    Child sleeping = Sleeping();
    ASSERT_TRUE(sleeping.Started()) << sleeping.Describe();
    WorkWatch watch(sleeping.pid(), kSpan);
    const auto end = std::chrono::steady_clock::now() + 5 * kSpan;
    bool on = true;
    while (on && std::chrono::steady_clock::now() < end) {
      watch.Heard();
      on = watch.GetsOn();
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(on);
  }
  {
    SCOPED_TRACE("a sleeping parent whose child computes");
    Child parent({"/bin/sh", "-c", "sh -c 'while :; do :; done' & wait"});
    ASSERT_TRUE(parent.Started()) << parent.Describe();
    std::vector<pid_t> members;
    ASSERT_TRUE(WaitWhileWorking(
        parent.pid(), [&] { return TreeCpuMs(parent.pid(), &members) >= 0 && members.size() >= 2; }, kSpan));
    WorkWatch watch(parent.pid(), kSpan);
    EXPECT_TRUE(OnFor(watch, 5));
    for (pid_t p : members) ::kill(p, SIGKILL);
  }
}

TEST(WorkWatch, GoesOffWhenTheProcessSleepsOrHasEnded) {
  {
    SCOPED_TRACE("a sleeping process");
    Child sleeping = Sleeping();
    ASSERT_TRUE(sleeping.Started()) << sleeping.Describe();
    WorkWatch watch(sleeping.pid(), kSpan);
    EXPECT_TRUE(GoesOff(watch));
  }
  {
    SCOPED_TRACE("a process that has ended (a zombie not yet waited for)");
    Child busy = Busy();
    ASSERT_TRUE(busy.Started()) << busy.Describe();
    WorkWatch watch(busy.pid(), kSpan);
    // Killed, and left a zombie until its Child collects it.
    ::kill(busy.pid(), SIGKILL);
    ASSERT_TRUE(WaitWhileWorking(
        busy.pid(), [&] { return !ProcessRuns(busy.pid()); }, kSpan));
    EXPECT_FALSE(watch.GetsOn());
    EXPECT_EQ(TreeCpuMs(busy.pid()), -1);
  }
  {
    SCOPED_TRACE("a watch without a span, of a busy process: off at the first look");
    Child busy = Busy();
    ASSERT_TRUE(busy.Started()) << busy.Describe();
    WorkWatch watch(busy.pid(), 0ms);
    EXPECT_FALSE(watch.GetsOn());
  }
  {
    SCOPED_TRACE("a waiting thread of the watching process itself");
    WorkWatch watch(::getpid(), kSpan);
    EXPECT_TRUE(GoesOff(watch));
  }
}

// The watching thread is never counted as the watched process: what it
// computes between its looks (its own reading of /proc, a costly condition)
// lets the watch go off; what it reports as done for the process (events of
// a program it runs) keeps it on.
TEST(WorkWatch, CountsWhatTheWatchingThreadReportsAndNeverItsOwnWatching) {
  {
    SCOPED_TRACE("the watching thread computes half the time and reports none of it");
    WorkWatch watch(::getpid(), kSpan);
    EXPECT_TRUE(GoesOff(watch, [] { Spin(10ms); }));
  }
  {
    SCOPED_TRACE("the same work, reported as the process's");
    WorkWatch watch(::getpid(), kSpan);
    EXPECT_TRUE(OnFor(watch, 5, [&] {
      const std::chrono::nanoseconds before = platform::ThreadCpuTime();
      Spin(10ms);
      watch.Worked(platform::ThreadCpuTime() - before);
    }));
  }
}

// A watching thread that is starved itself can neither look nor do the
// process's work: the time it waits for a processor does not count toward a
// span. Of idle priority beside a busy process on its processor, it keeps
// the watch of a sleeping process on for five spans; running again, and
// pausing between its looks as the waits do, it lets it go off. While
// starved it hands its processor on after every look (it stays ready to
// run), so that, but for the moments of its looks, it waits for a processor
// however often the kernel picks it: an idle thread in a loop of its own
// gets anything from nothing to a sixth of a processor that other programs
// share, and the time it runs counts as time in which it could look.
//
// Its starvation is bounded: where other programs share that processor it
// may get no time at all for minutes, so once its five spans have passed (a
// span and a half later) this thread gives it its priority and processors
// back, whatever it has done meanwhile; it looks once more then.
// Both threads change its scheduling by the system calls themselves, never
// through the thread library: pthread_setschedparam holds a lock of the
// thread's own while it makes the call, a thread that makes itself idle is
// starved before it lets go of it, and the other thread's call to give it
// back would wait for that lock as long as the starvation lasts. Nor does
// this thread take a lock, or memory, that the starved one may hold while it
// waits to give it back. The watch is made before it is starved: making it
// reads every process of the machine.
TEST(WorkWatch, TheTimeTheWatchingThreadWaitsForAProcessorDoesNotCount) {
  const int processor = FirstProcessor();
  Child hog({"/usr/bin/taskset", "-c", std::to_string(processor), "/bin/sh", "-c", kLoop});
  Child sleeping = Sleeping();
  ASSERT_TRUE(hog.Started()) << hog.Describe();
  ASSERT_TRUE(sleeping.Started()) << sleeping.Describe();
  ASSERT_TRUE(WaitWhileWorking(
      hog.pid(), [&] { return RunsTheLoop(hog.pid()) && ProcessBusy(hog.pid()); }, kSpan));
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  const sched_param none{};
  std::atomic<pid_t> watcher_id{0};
  std::atomic<bool> given_back{false};
  std::atomic<bool> done{false};  // its five spans looked through, its processors its own again
  bool lowered = false;
  bool on_while_starved = false;
  bool off_once_running = false;
  int looks = 0;
  std::chrono::nanoseconds waited{};
  std::chrono::nanoseconds ran{};
  std::thread watcher([&] {
    WorkWatch watch(sleeping.pid(), kSpan);
    watcher_id = ::gettid();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    const std::chrono::nanoseconds waited_before = work_detail::WaitedForProcessor();
    const std::chrono::nanoseconds ran_before = platform::ThreadCpuTime();
    lowered = ::sched_setaffinity(0, sizeof one, &one) == 0 && ::sched_setscheduler(0, SCHED_IDLE, &none) == 0;
    if (lowered) {
      on_while_starved = true;
      const auto end = std::chrono::steady_clock::now() + 5 * kSpan;
      while (on_while_starved && !given_back && std::chrono::steady_clock::now() < end) {
        on_while_starved = watch.GetsOn();
        ++looks;
        ::sched_yield();
      }
      // Its next look, once it runs again (still idle, or given back), counts
      // what it waited either way: more than a span has passed.
      if (on_while_starved) {
        on_while_starved = watch.GetsOn();
        ++looks;
      }
    }
    waited = work_detail::WaitedForProcessor() - waited_before;
    ran = platform::ThreadCpuTime() - ran_before;
    ::sched_setscheduler(0, SCHED_OTHER, &none);
    ::sched_setaffinity(0, sizeof all, &all);
    done = true;
    if (lowered) off_once_running = GoesOff(watch);
  });
  // Its starvation begins once it is idle (or it has given up on it); the
  // kernel tells, whether the thread runs or not.
  while (!done && (watcher_id == 0 || ::sched_getscheduler(watcher_id) != SCHED_IDLE)) {
    std::this_thread::sleep_for(10ms);
  }
  const auto bound = std::chrono::steady_clock::now() + 5 * kSpan + 3 * kSpan / 2;
  while (!done && std::chrono::steady_clock::now() < bound) std::this_thread::sleep_for(10ms);
  if (!done) {
    given_back = true;
    EXPECT_EQ(::sched_setscheduler(watcher_id, SCHED_OTHER, &none), 0);
    EXPECT_EQ(::sched_setaffinity(watcher_id, sizeof all, &all), 0);
    std::printf("[ measured ] the starved watching thread was given its processors back\n");
  }
  watcher.join();
  ASSERT_TRUE(lowered) << "the watching thread could not be put at idle priority on processor " << processor;
  EXPECT_TRUE(on_while_starved);
  EXPECT_TRUE(off_once_running);
  std::printf(
      "[ measured ] the starved watching thread waited %lld ms for a processor and ran %lld ms in %d looks in its "
      "five spans of %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()),
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(ran).count()), looks,
      static_cast<long long>(kSpan.count()));
}

// The processor time of the watching process leaves out the asking thread
// and never reads as "not running" (-1) or below nothing, however the two
// readings of /proc round, while that thread alone computes.
TEST(WorkWatch, TheWatchingProcessesTimeWithoutTheAskingThreadIsNeverBelowNothing) {
  int64_t lowest = 0;
  for (int i = 0; i < 500; ++i) {
    Spin(1ms);
    lowest = std::min(lowest, TreeCpuMs(::getpid()));
  }
  EXPECT_EQ(lowest, 0);
}

// A source names the process anew at the end of each span: a process of
// another id counts as progress, none as standing still.
TEST(WorkWatch, FollowsTheProcessASourceNames) {
  Child first = Sleeping();
  Child second = Sleeping();
  ASSERT_TRUE(first.Started()) << first.Describe();
  ASSERT_TRUE(second.Started()) << second.Describe();
  pid_t named = first.pid();
  WorkWatch watch([&] { return named; }, kSpan);
  named = second.pid();
  EXPECT_TRUE(OnFor(watch, 1)) << "another process";
  named = 0;
  EXPECT_TRUE(GoesOff(watch)) << "none";
}

// The processor time of a process counts every process below it; the
// source for a process the test did not start finds it by its command line.
TEST(WorkWatch, CountsTheProcessesBelowAndFindsAProcessByItsFile) {
  Child busy = Busy();
  ASSERT_TRUE(busy.Started()) << busy.Describe();
  ASSERT_TRUE(WaitWhileWorking(
      busy.pid(), [&] { return TreeCpuMs(busy.pid()) > 0; }, kSpan));
  const int64_t child = TreeCpuMs(busy.pid());
  EXPECT_GE(TreeCpuMs(::getpid()), child);

  const TempDir dir;
  const fs::path program = dir.path() / "work_watch_sleeper";
  fs::copy_file("/bin/sleep", program);
  Child named({program.string(), "1000"});
  ASSERT_TRUE(named.Started()) << named.Describe();
  ASSERT_TRUE(WaitWhileWorking(
      named.pid(), [&] { return ProcessNaming(program) != 0; }, kSpan));
  EXPECT_EQ(ProcessNaming(program), named.pid());
  named.Kill();
  EXPECT_EQ(ProcessNaming(program), 0);
}

}  // namespace
}  // namespace work_watch_test
}  // namespace velta::testing
