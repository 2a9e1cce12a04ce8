// The one way the tests run a program or a tool: how a child ended always
// comes from its status, also when it ended before the wait looked at it (a
// zombie, which the watch already sees as ended); "stood still" is said only
// of a child that still runs, and that child is killed, as is one that
// never stops printing, each with every process it started; what they write
// is bounded by the kernel. The spans are short here.
#include "platform/testing/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"
#include "platform/testing/work_watch.h"

namespace velta::testing {
namespace child_process_test {
namespace {

using namespace std::chrono_literals;
using Way = ChildEnd::Way;

constexpr std::chrono::milliseconds kSpan = 200ms;

// Waits (as the tests wait) until the child has ended without collecting
// it: a zombie.
void UntilZombie(const Child& child) {
  ASSERT_TRUE(WaitWhileWorking(
      child.pid(), [&] { return !ProcessRuns(child.pid()); }, kSpan));
  ASSERT_FALSE(ProcessRuns(child.pid()));
}

// A child that has ended before the wait's first look is judged by its
// status, whatever the watch says: with a span, and with none at all (a
// watch that never goes on).
TEST(Child, OneThatEndedBeforeTheWaitLookedIsJudgedByItsStatus) {
  const struct {
    const char* what;
    std::vector<std::string> argv;
    Way way;
    int code;
    int signal;
    const char* output;
  } cases[] = {
      {"ends well", {"/bin/sh", "-c", "echo done"}, Way::Exited, 0, 0, "done\n"},
      {"reports a failure", {"/bin/sh", "-c", "echo no >&2; exit 3"}, Way::Exited, 3, 0, "no\n"},
      {"is killed", {"/bin/sh", "-c", "kill -KILL $$"}, Way::Signalled, -1, SIGKILL, ""},
  };
  for (const auto& c : cases) {
    for (const std::chrono::milliseconds still : {kSpan, 0ms}) {
      SCOPED_TRACE(std::string(c.what) + ", span " + std::to_string(still.count()) + " ms");
      Child child(c.argv);
      ASSERT_TRUE(child.Started()) << child.Describe();
      ASSERT_NO_FATAL_FAILURE(UntilZombie(child));
      const ChildEnd end = child.Wait(still);
      EXPECT_EQ(end.way, c.way) << end;
      EXPECT_EQ(end.ExitCode(), c.code) << end;
      EXPECT_EQ(end.signal, c.signal) << end;
      EXPECT_EQ(end.output, c.output);
      EXPECT_EQ(child.pid(), 0) << "collected";
    }
  }
}

// The same for the other looks of a child: whether it runs, and a wait for
// a condition it never meets.
TEST(Child, AZombieIsCollectedByEveryLook) {
  {
    SCOPED_TRACE("Runs");
    Child child({"/bin/sh", "-c", "exit 4"});
    ASSERT_NO_FATAL_FAILURE(UntilZombie(child));
    EXPECT_FALSE(child.Runs());
    ASSERT_TRUE(child.end().has_value());
    EXPECT_TRUE(child.end()->ExitedWith(4)) << child.Describe();
  }
  {
    SCOPED_TRACE("WaitUntil");
    Child child({"/bin/sh", "-c", "exit 5"});
    ASSERT_NO_FATAL_FAILURE(UntilZombie(child));
    EXPECT_FALSE(child.WaitUntil([] { return false; }, kSpan));
    ASSERT_TRUE(child.end().has_value());
    EXPECT_TRUE(child.end()->ExitedWith(5)) << child.Describe();
  }
}

// A child that still runs and stands still for a whole span is killed, and
// its end says so; one that says something new at every moment (its output
// grows) or whose work another process does is waited for.
TEST(Child, OneThatStandsStillIsKilledAndOneThatGetsOnIsWaitedFor) {
  {
    SCOPED_TRACE("sleeps");
    const ChildEnd end = RunChild({"/bin/sleep", "1000"}, {}, kSpan);
    EXPECT_EQ(end.way, Way::StoodStill) << end;
    EXPECT_EQ(end.ExitCode(), -1);
  }
  {
    SCOPED_TRACE("ignores the request to end");
    Child child({"/bin/sh", "-c", "trap '' TERM; echo ready; while :; do sleep 1; done"});
    ASSERT_TRUE(child.WaitUntil([&] { return child.Output() == "ready\n"; }, kSpan)) << child.Describe();
    EXPECT_EQ(child.Stop(SIGTERM, kSpan).way, Way::StoodStill);
  }
  {
    SCOPED_TRACE("ends on the request");
    Child child({"/bin/sleep", "1000"});
    const ChildEnd end = child.Stop(SIGTERM, kSpan);
    EXPECT_EQ(end.way, Way::Signalled) << end;
    EXPECT_EQ(end.signal, SIGTERM);
  }
  {
    SCOPED_TRACE("prints a line every tenth of a second for three seconds, sleeping between");
    std::string expected;
    for (int i = 1; i <= 30; ++i) expected += std::to_string(i) + "\n";
    const ChildEnd end =
        RunChild({"/bin/sh", "-c", "i=1; while [ $i -le 30 ]; do echo $i; i=$((i+1)); sleep 0.1; done"}, {}, 5 * kSpan);
    EXPECT_TRUE(end.ExitedWith(0)) << end;
    EXPECT_EQ(end.output, expected);
  }
  {
    SCOPED_TRACE("never stops printing");
    const ChildEnd end = RunChild({"yes"}, {.max_output = 1 << 20}, kSpan);
    EXPECT_EQ(end.way, Way::TooMuch) << end;
    EXPECT_EQ(end.output.size(), size_t{1} << 20);
  }
  {
    SCOPED_TRACE("sleeps while a process beside it computes");
    Child busy({"/bin/sh", "-c", "while :; do :; done"});
    ASSERT_TRUE(busy.Started()) << busy.Describe();
    const ChildEnd end = Child({"/bin/sleep", "2"}).Wait(WorkWatch(busy.pid(), kSpan), kSpan);
    EXPECT_TRUE(end.ExitedWith(0)) << end;
  }
}

// Where its output goes, and a child that could not start or was forked by
// the test.
TEST(Child, OutputFilesProgramsNotFoundAndForkedChildren) {
  const TempDir dir;
  {
    SCOPED_TRACE("its output into a file");
    const ChildEnd end = RunChild({"/bin/sh", "-c", "echo out; echo err >&2"}, {.output_file = dir / "log"});
    EXPECT_TRUE(end.ExitedWith(0)) << end;
    std::ifstream in(dir / "log");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "out\nerr\n");
    EXPECT_EQ(end.output, text);
  }
  {
    SCOPED_TRACE("a program found in PATH, reading nothing from standard input");
    const ChildEnd end = RunChild({"cat"});
    EXPECT_TRUE(end.ExitedWith(0)) << end;
    EXPECT_EQ(end.output, "");
  }
  for (const char* missing : {"/nonexistent/program", "velta-no-such-program"}) {
    SCOPED_TRACE(missing);
    const ChildEnd end = RunChild({missing});
    EXPECT_EQ(end.way, Way::NotStarted) << end;
    EXPECT_EQ(end.ExitCode(), -1);
    EXPECT_NE(end.output.find(missing), std::string::npos) << end;
  }
  {
    SCOPED_TRACE("forked");
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(7);
    const ChildEnd end = Child::Adopt(pid).Wait(kSpan);
    EXPECT_TRUE(end.ExitedWith(7)) << end;
  }
}

// A copy of a program of the system under a name of the test's own, so
// that a process of it can be told from every other process of the machine.
std::filesystem::path CopyOf(const TempDir& dir, const char* program, const char* name) {
  const std::filesystem::path copy = dir / name;
  std::filesystem::copy_file(program, copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  return copy;
}

// A script that writes its process id to the file it is given first and
// then becomes the program that follows: the test knows the program's
// process before the program runs.
std::filesystem::path Starter(const TempDir& dir) {
  const std::filesystem::path script = dir / "start";
  std::ofstream(script) << "#!/bin/sh\necho $$ > \"$1\"\nshift\nexec \"$@\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

// The process id in the file, 0 when there is none (yet).
pid_t PidIn(const std::filesystem::path& file) {
  std::ifstream in(file);
  long pid = 0;
  return in >> pid && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Whether the process runs the copy (not another program that took its id).
bool RunsCopy(pid_t pid, const std::filesystem::path& copy) {
  if (pid <= 0 || !ProcessRuns(pid)) return false;
  const std::string line = work_detail::ReadProcFile("/proc/" + std::to_string(pid) + "/cmdline");
  return line.substr(0, line.find('\0')) == copy.string();
}

// Whether the process whose id is in the file still runs the copy, after a
// look that waits for it to end for as long as it gets on (a killed process
// ends when it next runs).
bool StillRuns(const std::filesystem::path& pid_file, const std::filesystem::path& copy) {
  const pid_t pid = PidIn(pid_file);
  if (!RunsCopy(pid, copy)) return false;
  WaitWhileWorking(
      pid, [&] { return !RunsCopy(pid, copy); }, kSpan);
  return RunsCopy(pid, copy);
}

// A child's processes are ended with it, and what they write is bounded by
// the kernel whatever they do: a shell that waits for a program that never
// stops printing, one that waits for a program that sleeps, one that starts
// a printing program and ends, and one whose printing program leaves the
// child's group. Each is judged within its span, no process of it is left,
// and no more than its output's limit is kept (the limit is 1 MiB here).
TEST(Child, EndsEveryProcessItStartedAndKeepsNoMoreThanItsOutputsLimit) {
  const TempDir dir;
  const std::string start = Starter(dir).string();
  const std::filesystem::path flood = CopyOf(dir, "/usr/bin/yes", "child_test_flood");
  const std::filesystem::path sleeper = CopyOf(dir, "/bin/sleep", "child_test_sleeper");
  const std::filesystem::path pid_file = dir / "pid";
  constexpr off_t kLimit = off_t{1} << 20;
  const ChildOptions options{.max_output = kLimit};
  {
    SCOPED_TRACE("waits for a program that never stops printing");
    const ChildEnd end = RunChild(
        {"/bin/sh", "-c", "\"$0\" \"$1\" \"$2\" & wait", start, pid_file.string(), flood.string()}, options, kSpan);
    EXPECT_EQ(end.way, Way::TooMuch) << end.Describe().substr(0, 200);
    EXPECT_EQ(end.output.size(), static_cast<size_t>(kLimit));
    EXPECT_FALSE(StillRuns(pid_file, flood));
  }
  {
    SCOPED_TRACE("waits for a program that sleeps");
    std::filesystem::remove(pid_file);
    const ChildEnd end =
        RunChild({"/bin/sh", "-c", "\"$0\" \"$1\" \"$2\" 60 & wait", start, pid_file.string(), sleeper.string()},
                 options, kSpan);
    EXPECT_EQ(end.way, Way::StoodStill) << end;
    EXPECT_NE(PidIn(pid_file), 0);
    EXPECT_FALSE(StillRuns(pid_file, sleeper));
  }
  {
    SCOPED_TRACE("ignores the limit's signal, prints on and fails to");
    const ChildEnd end = RunChild({"/bin/sh", "-c", "trap '' XFSZ; while :; do echo x; done"}, options, kSpan);
    EXPECT_EQ(end.way, Way::TooMuch) << end.Describe().substr(0, 200);
    EXPECT_EQ(end.output.size(), static_cast<size_t>(kLimit));
  }
  {
    SCOPED_TRACE("starts a program that never stops printing and ends");
    std::filesystem::remove(pid_file);
    Child child({"/bin/sh", "-c", "\"$0\" \"$1\" \"$2\" &", start, pid_file.string(), flood.string()}, options);
    ASSERT_TRUE(child.Started()) << child.Describe();
    const ChildEnd end = child.Wait(kSpan);
    // It ended by itself, or its program filled the output first.
    EXPECT_TRUE(end.ExitedWith(0) || end.way == Way::TooMuch) << end.Describe().substr(0, 200);
    EXPECT_FALSE(StillRuns(pid_file, flood));
    EXPECT_LE(child.Output().size(), static_cast<size_t>(kLimit));
  }
  {
    SCOPED_TRACE("starts a program in a session of its own that never stops printing, and ends once it prints");
    // The program leaves the child's group and, its parent gone, the
    // processes below the child.
    const std::filesystem::path log = dir / "session.log";
    Child child({"/bin/sh", "-c", "(setsid \"$0\" \"$1\" \"$2\" &); while [ ! -s \"$3\" ]; do sleep 0.01; done", start,
                 pid_file.string(), flood.string(), log.string()},
                {.output_file = log, .max_output = kLimit});
    ASSERT_TRUE(child.Started()) << child.Describe();
    const ChildEnd end = child.Wait(kSpan);
    EXPECT_TRUE(end.ExitedWith(0) || end.way == Way::TooMuch) << end.Describe().substr(0, 200);
    // Out of the child's reach, the program is ended by the kernel at the
    // limit of the file's size that it took with it.
    EXPECT_FALSE(StillRuns(pid_file, flood));
    EXPECT_EQ(child.Output().size(), static_cast<size_t>(kLimit));
  }
  {
    SCOPED_TRACE("writes a file of its own past the limit");
    const std::filesystem::path file = dir / "large";
    const ChildEnd end =
        RunChild({"/bin/sh", "-c", "head -c 2000000 /dev/zero > \"$0\"", file.string()}, options, kSpan);
    EXPECT_FALSE(end.ExitedWith(0)) << end;
    EXPECT_EQ(std::filesystem::file_size(file), static_cast<uintmax_t>(kLimit) + 1);
  }
}

// The same for a child that is killed while it runs, or whose Child goes
// first: what it started goes with it, in its group or not.
TEST(Child, OneThatIsKilledTakesWhatItStartedWithIt) {
  const TempDir dir;
  const std::string start = Starter(dir).string();
  const std::filesystem::path sleeper = CopyOf(dir, "/bin/sleep", "child_test_left");
  const std::filesystem::path own = CopyOf(dir, "/bin/sleep", "child_test_own_session");
  const std::filesystem::path in_group = dir / "in_group.pid";
  const std::filesystem::path in_session = dir / "in_session.pid";
  {
    SCOPED_TRACE("killed");
    Child child({"/bin/sh", "-c", "\"$0\" \"$1\" \"$2\" 60 & setsid \"$0\" \"$3\" \"$4\" 60 & wait", start,
                 in_group.string(), sleeper.string(), in_session.string(), own.string()});
    ASSERT_TRUE(
        child.WaitUntil([&] { return RunsCopy(PidIn(in_group), sleeper) && RunsCopy(PidIn(in_session), own); }, kSpan))
        << child.Describe();
    EXPECT_EQ(child.Kill().signal, SIGKILL);
    EXPECT_FALSE(StillRuns(in_group, sleeper));
    EXPECT_FALSE(StillRuns(in_session, own));
  }
  {
    SCOPED_TRACE("its Child goes");
    std::filesystem::remove(in_group);
    {
      Child child({"/bin/sh", "-c", "\"$0\" \"$1\" \"$2\" 60 & wait", start, in_group.string(), sleeper.string()});
      ASSERT_TRUE(child.WaitUntil([&] { return RunsCopy(PidIn(in_group), sleeper); }, kSpan)) << child.Describe();
    }
    EXPECT_FALSE(StillRuns(in_group, sleeper));
  }
}

// What the program of a child starts with: its own process group, the
// kernel's limit on the size of the files it writes one byte above its
// output's limit, and no core file.
TEST(Child, StartsInAGroupOfItsOwnWithItsLimits) {
  const ChildEnd end = RunChild({"/bin/sh", "-c", "echo $$ $(cut -d' ' -f5 /proc/$$/stat) $(ulimit -f) $(ulimit -c)"},
                                {.max_output = 1023}, kSpan);
  ASSERT_TRUE(end.ExitedWith(0)) << end;
  std::istringstream in(end.output);
  long pid = 0, group = 0, blocks = 0, core = -1;
  ASSERT_TRUE(in >> pid >> group >> blocks >> core) << end.output;
  EXPECT_EQ(group, pid);
  EXPECT_NE(group, ::getpgrp());
  EXPECT_EQ(blocks, 2) << "1,024 bytes in blocks of 512";
  EXPECT_EQ(core, 0);
}

}  // namespace
}  // namespace child_process_test
}  // namespace velta::testing
