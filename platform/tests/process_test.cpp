#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/files.h"
#include "platform/testing/temp_dir.h"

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

bool WaitFor(const std::function<bool()>& cond) {
  for (int i = 0; i < 200; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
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
  WriteFileAtomic(script, std::string_view("#!/bin/sh\nprintf '%s|' \"$@\" > \"$OUT\"\n"));
  fs::permissions(script, fs::perms::owner_all);
  ::setenv("OUT", out.c_str(), 1);
  StartDetachedProcess(script, {"-started", "\"/opt/x y/Veltaplan\"", "$(touch pwned)", ";"});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(out) && fs::file_size(out) > 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto bytes = ReadFileBytes(out);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "-started|\"/opt/x y/Veltaplan\"|$(touch pwned)|;|");
  EXPECT_FALSE(fs::exists("pwned"));
  ::unsetenv("OUT");
}

}  // namespace
}  // namespace process_test
}  // namespace velta::platform
