#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/work_watch.h"

namespace velta::platform {
namespace process_test {
namespace {

namespace fs = std::filesystem;

// A copy of sleep(1) under a name of our own, so that no other process of
// the machine can match it.
fs::path CopyOfSleep(const fs::path& dir, const char* name) {
  fs::create_directories(dir);
  const fs::path p = dir / name;
  fs::copy_file("/bin/sleep", p, fs::copy_options::overwrite_existing);
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

// Waits for a program this process started, for as long as the two get on.
bool WaitFor(const std::function<bool()>& cond) {
  return velta::testing::WaitWhileWorking(::getpid(), cond, std::chrono::seconds(10));
}

TEST(Process, FindsAProgramByItsCanonicalPathOnly) {
  velta::testing::TempDir tmp;
  const fs::path prog = CopyOfSleep(tmp / "a", "Veltaupdate");
  const fs::path twin = CopyOfSleep(tmp / "b", "Veltaupdate");  // same name, other file
  EXPECT_FALSE(IsProcessRunning(prog));

  const pid_t pid = StartDetachedProcess(prog, {"30"});
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WaitFor([&] { return IsProcessRunning(prog); }));
  EXPECT_EQ(FindProcessID(prog), pid);
  // The same file reached through a link and a path with "..".
  fs::create_symlink(prog, tmp / "link");
  EXPECT_TRUE(IsProcessRunning(tmp / "link"));
  EXPECT_TRUE(IsProcessRunning(tmp / "b" / ".." / "a" / "Veltaupdate"));
  // Another file of the same name does not count.
  EXPECT_FALSE(IsProcessRunning(twin));
  EXPECT_FALSE(IsProcessRunning(tmp / "missing"));
  EXPECT_FALSE(IsProcessRunning(""));

  ::kill(pid, SIGKILL);
  EXPECT_TRUE(WaitFor([&] { return !IsProcessRunning(prog); }));
}

TEST(Process, ExecutableOfAReplacedFileDropsTheDeletedMark) {
  velta::testing::TempDir tmp;
  const fs::path prog = CopyOfSleep(tmp.path(), "Veltasvc");
  const pid_t pid = StartDetachedProcess(prog, {"30"});
  ASSERT_TRUE(WaitFor([&] { return ProcessExecutable(pid) == fs::canonical(prog); }));
  fs::remove(prog);
  EXPECT_EQ(ProcessExecutable(pid), fs::canonical(tmp.path()) / "Veltasvc");
  ::kill(pid, SIGKILL);
}

TEST(Process, StartingAMissingProgramNamesIt) {
  try {
    StartDetachedProcess("/nonexistent/Veltaselfup", {"-service"});
    FAIL() << "no error";
  } catch (const ProcessError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/Veltaselfup"), std::string::npos);
  }
}

TEST(Process, ArgumentsAreHandedOverAsTheyStandWithoutAShell) {
  velta::testing::TempDir tmp;
  const fs::path out = tmp / "out.txt";
  const fs::path script = tmp / "echo.sh";
  // The file appears whole (renamed into place once written): its being
  // there is the script's end.
  WriteFileAtomic(script,
                  std::string_view("#!/bin/sh\nprintf '%s|' \"$@\" > \"$OUT.part\" && mv \"$OUT.part\" \"$OUT\"\n"));
  fs::permissions(script, fs::perms::owner_all);
  ::setenv("OUT", out.c_str(), 1);
  StartDetachedProcess(script, {"-started", "\"/opt/x y/Veltaplan\"", "$(touch pwned)", ";"});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(out); }));
  const auto bytes = ReadFileBytes(out);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "-started|\"/opt/x y/Veltaplan\"|$(touch pwned)|;|");
  EXPECT_FALSE(fs::exists("pwned"));
  ::unsetenv("OUT");
}

// A program run under limits: its input reaches it whole; it starts with the
// kernel's limits on processor time (a second beyond the watched limit) and
// address space and no core file, its standard descriptors only and the
// environment given; and it is stopped, whatever it does, the moment its
// processor time, memory, output or time on the clock passes its limit.
TEST(Process, ABoundedRunEndsWithinItsLimitsWhateverTheProgramDoes) {
  BoundedRunLimits limits;
  limits.cpu = std::chrono::milliseconds(300);
  limits.memory_bytes = uint64_t{64} << 20;
  limits.address_headroom = uint64_t{64} << 20;
  limits.wall = std::chrono::seconds(60);
  limits.max_output = 10000;
  const std::string input(1 << 20, 'p');  // more than a socket holds at once
  const BoundedRunResult report = RunBoundedProcess(VELTA_BOUNDED_CHILD, {"report"}, input, {"A=1", "B=2"}, limits);
  EXPECT_EQ(report.end, BoundedRunEnd::Exited);
  EXPECT_EQ(report.exit_code, 0);
  // 1 MB read; 1 s of processor time (300 ms, whole seconds, plus one); 128 MB of
  // address space; no core file; descriptors 0, 1 and 2; two entries.
  EXPECT_EQ(report.output, "1048576 2 134217728 0 3 2\n");

  struct Case {
    const char* mode;
    uint64_t headroom;  // 0: no limit on the address space
    BoundedRunEnd end;
    int code;  // exit code or signal
  };
  const Case cases[] = {
      {"spin", limits.address_headroom, BoundedRunEnd::TimeRanOut, 0},
      {"allocate", 0, BoundedRunEnd::OutOfMemory, 0},  // watched: killed (with time enough to take the memory)
      {"reserve", limits.address_headroom, BoundedRunEnd::Exited, 3},  // the kernel refuses the address space
      {"flood", limits.address_headroom, BoundedRunEnd::OutputTooLong, 0},
      {"crash", limits.address_headroom, BoundedRunEnd::Signalled, SIGABRT},
      {"quiet", limits.address_headroom, BoundedRunEnd::Exited, 0},  // its input unread: no SIGPIPE here
  };
  for (const Case& c : cases) {
    BoundedRunLimits l = limits;
    l.address_headroom = c.headroom;
    if (c.end == BoundedRunEnd::OutOfMemory) l.cpu = std::chrono::minutes(1);
    const BoundedRunResult r = RunBoundedProcess(VELTA_BOUNDED_CHILD, {c.mode}, input, {}, l);
    EXPECT_EQ(r.end, c.end) << c.mode;
    EXPECT_EQ(c.end == BoundedRunEnd::Signalled ? r.signal : r.exit_code, c.code) << c.mode;
    EXPECT_LE(r.output.size(), l.max_output) << c.mode;
  }
  // A program that waits for ever uses no processor time: the clock stops it.
  BoundedRunLimits clock = limits;
  clock.wall = std::chrono::milliseconds(200);
  EXPECT_EQ(RunBoundedProcess(VELTA_BOUNDED_CHILD, {"wait"}, "", {}, clock).end, BoundedRunEnd::TimeRanOut);
  EXPECT_THROW(RunBoundedProcess("/nonexistent/program", {}, "", {}, limits), ProcessError);
}

// The largest resident memory of a run is its program's own: a program
// that holds 48 MB reports some 48 MB, not the 256 MB that this process
// held when it started it (the kernel's account of a child's largest
// memory begins with its parent's). The run ends once the program says it
// holds its memory (its word is more output than the run takes), however
// long touching it took; its processor time is no limit here.
TEST(Process, ABoundedRunsPeakMemoryIsItsProgramsOwn) {
  std::vector<char> held(std::size_t{256} << 20);
  for (std::size_t k = 0; k < held.size(); k += 4096) held[k] = 1;
  BoundedRunLimits limits;
  limits.cpu = std::chrono::minutes(1);
  limits.wall = std::chrono::minutes(5);
  limits.max_output = 0;
  const BoundedRunResult r = RunBoundedProcess(VELTA_BOUNDED_CHILD, {"hold"}, "", {}, limits);
  EXPECT_EQ(r.end, BoundedRunEnd::OutputTooLong);
  EXPECT_GE(r.peak_memory_bytes, uint64_t{48} << 20);
  EXPECT_LT(r.peak_memory_bytes, uint64_t{128} << 20);
  EXPECT_EQ(held[4096], 1);
}

// With SIGCHLD ignored the kernel reaps the program at once: the run ends
// with it, how it ended unknown, and is not taken for one that exited well.
TEST(Process, ABoundedRunWhoseProgramIsReapedUnseenEndsWithIt) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGCHLD, &ignore, &before), 0);
  BoundedRunLimits limits;
  limits.cpu = std::chrono::seconds(10);
  const BoundedRunResult r = RunBoundedProcess(VELTA_BOUNDED_CHILD, {"quiet"}, "", {}, limits);
  ::sigaction(SIGCHLD, &before, nullptr);
  EXPECT_EQ(r.end, BoundedRunEnd::Signalled);
  EXPECT_EQ(r.signal, 0);
}

}  // namespace
}  // namespace process_test
}  // namespace velta::platform
