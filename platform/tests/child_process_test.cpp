// The one way the tests run a program or a tool: how a child ended always
// comes from its status, also when it ended before the wait looked at it (a
// zombie, which the watch already sees as ended); "stood still" is said only
// of a child that still runs, and that child is killed, as is one that
// never stops printing. The spans are short here.
#include "platform/testing/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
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
    EXPECT_GT(end.output.size(), size_t{1} << 20);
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

}  // namespace
}  // namespace child_process_test
}  // namespace velta::testing
