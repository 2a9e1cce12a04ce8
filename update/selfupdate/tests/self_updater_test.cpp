// The self-updater program against the stand-in service under the pid-file
// back end, on a temporary installation root.
#include "update/selfupdate/self_updater.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "platform/keystore.h"
#include "platform/process.h"
#include "platform/testing/child_process.h"
#include "platform/testing/service_standin.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/work_watch.h"
#include "platform/version_record.h"

namespace velta::selfupdate {
namespace self_updater_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::FileVersion;
using platform::ReadFileVersion;
using platform::TServiceAdmin;
using velta::testing::AskStandinVersion;
using velta::testing::ProcessNaming;
using velta::testing::ScopedEnv;
using velta::testing::TempDir;
using velta::testing::WaitWhileWorking;
using velta::testing::WorkWatch;

constexpr const char* kService = "VeltaUpdateSvc";

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using RunResult = velta::testing::ChildEnd;

// Runs the self-updater program with the arguments in the current
// environment, its output into a file, for as long as it (or what `beside`
// watches: the service it stops and starts) gets on with its work.
RunResult RunSelfup(const std::vector<std::string>& args, const fs::path& log,
                    std::optional<WorkWatch> beside = std::nullopt) {
  std::vector<std::string> all = {VELTA_SELFUP_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  velta::testing::Child selfup(all, {.output_file = log});
  return beside ? selfup.Wait(std::move(*beside)) : selfup.Wait();
}

class SelfUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "bin");
    fs::create_directories(root / "new");
    fs::create_directories(root / "run");
    fs::copy_file(VELTA_STANDIN_V1, program);
    fs::copy_file(VELTA_STANDIN_V2, new_file);
    manager = MakeServiceManager();
  }
  void TearDown() override {
    for (const fs::path& p : {program, new_file}) {
      for (pid_t pid : platform::FindProcesses(p)) ::kill(pid, SIGKILL);
    }
  }
  // Installs the service and starts the old program.
  pid_t InstallAndStart() {
    TServiceAdmin admin(kService, program, *manager);
    EXPECT_TRUE(admin.Install()) << admin.LastErrorMessageFull();
    EXPECT_TRUE(admin.Start()) << admin.LastErrorMessageFull();
    EXPECT_EQ(Answer(), "1.0.0.1\n");
    return ServicePid();
  }
  pid_t ServicePid() { return platform::FindProcessID(program); }
  std::string Answer() { return AskStandinVersion(root / "run" / "Veltasvc.sock"); }
  platform::TServiceState State() { return TServiceAdmin(kService, program, *manager).GetState(); }
  RunResult Run(const std::vector<std::string>& args) {
    return RunSelfup(args, root / "selfup.log", WorkWatch([this] { return ServicePid(); }, 20s));
  }

  TempDir root;
  ScopedEnv root_env{"VELTA_ROOT", root.path().string()};
  ScopedEnv run_env{"VELTA_RUN_DIR", (root / "run").string()};
  fs::path program = root / "bin" / "Veltasvc";
  fs::path new_file = root / "new" / "Veltasvc.new";
  std::unique_ptr<platform::ServiceManager> manager;
};

TEST_F(SelfUpdateTest, ServiceUpdateStopsReplacesAndStartsTheNewProgram) {
  const pid_t old_pid = InstallAndStart();
  ASSERT_NE(old_pid, 0);

  const RunResult r = Run({"-service", kService, program.string(), new_file.string()});
  EXPECT_EQ(r.ExitCode(), 0) << r;

  EXPECT_EQ(ReadFileVersion(program), (FileVersion{2, 0, 0, 0}));
  // The old program's copy goes once the new program runs.
  EXPECT_FALSE(fs::exists(fs::symlink_status(platform::BackupPathOf(program))));
  EXPECT_FALSE(fs::exists(new_file));
  EXPECT_EQ(::kill(old_pid, 0) == 0 && platform::ProcessExecutable(old_pid) == program, false);
  EXPECT_EQ(State(), platform::ssRunning);
  EXPECT_EQ(Answer(), "2.0.0.0\n");
}

// A service that is still starting when the update comes (it has not
// written its readiness marker): it is stopped before its program is
// replaced, and the new program runs; the old process does not go on over
// the new file, and the start does not fail because it still runs.
TEST_F(SelfUpdateTest, AServiceStillStartingIsStoppedBeforeItsProgramIsReplaced) {
  ASSERT_TRUE(TServiceAdmin(kService, program, *manager).Install());
  {
    const ScopedEnv hold("VELTA_STANDIN_HOLD", (root / "never").string());
    ASSERT_TRUE(manager->StartService(kService));
    ASSERT_TRUE(WaitWhileWorking(WorkWatch([&] { return ServicePid(); }, 20s),
                                 [&] { return ServicePid() != 0 && fs::exists(root / "run" / "Veltasvc.sock"); }));
  }
  ASSERT_EQ(State(), platform::ssStartPending);
  const pid_t old_pid = ServicePid();

  const RunResult r = Run({"-service", kService, program.string(), new_file.string()});
  EXPECT_EQ(r.ExitCode(), 0) << r;
  EXPECT_EQ(ReadFileVersion(program), (FileVersion{2, 0, 0, 0}));
  EXPECT_NE(ServicePid(), old_pid);
  EXPECT_EQ(State(), platform::ssRunning);
  EXPECT_EQ(Answer(), "2.0.0.0\n");
}

TEST_F(SelfUpdateTest, ReadOnlyProgramFolderKeepsTheOldProgramRunning) {
  const pid_t old_pid = InstallAndStart();
  velta::testing::ReadOnlyFolder ro(root / "bin");
  if (!ro.ok()) GTEST_SKIP() << "no way to make a folder read-only here";

  const RunResult r = Run({"-service", kService, program.string(), new_file.string()});
  EXPECT_TRUE(r.ExitedWithError()) << r;
  EXPECT_NE(r.output.find("ReplaceExe"), std::string::npos) << r;

  EXPECT_EQ(ReadFileVersion(program), (FileVersion{1, 0, 0, 1}));
  EXPECT_TRUE(fs::exists(new_file));
  EXPECT_EQ(State(), platform::ssRunning);
  EXPECT_EQ(Answer(), "1.0.0.1\n");
  EXPECT_NE(ServicePid(), old_pid) << "it was stopped and started again";
}

TEST_F(SelfUpdateTest, NewProgramThatCannotStartIsRolledBack) {
  InstallAndStart();
  fs::remove(new_file);
  fs::copy_file(VELTA_STANDIN_BROKEN, new_file);

  const RunResult r = Run({"-service", kService, program.string(), new_file.string()});
  EXPECT_TRUE(r.ExitedWithError()) << r;

  EXPECT_EQ(ReadFileVersion(program), (FileVersion{1, 0, 0, 1}));
  EXPECT_EQ(ReadFileVersion(new_file), (FileVersion{2, 0, 0, 1})) << "the new file is kept";
  EXPECT_FALSE(fs::exists(fs::symlink_status(platform::BackupPathOf(program)))) << "the old program is back";
  EXPECT_EQ(State(), platform::ssRunning);
  EXPECT_EQ(Answer(), "1.0.0.1\n");
}

TEST_F(SelfUpdateTest, OtherCommandsAndAMissingNewFileLeaveTheServiceAlone) {
  const pid_t pid = InstallAndStart();
  const struct {
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {{"-Service", kService, program.string(), new_file.string()}, 0},
      {{"-SERVICE", kService, program.string(), new_file.string()}, 0},
      {{"service", kService, program.string(), new_file.string()}, 0},
      {{}, 0},
      {{"-service", kService, program.string(), (root / "new" / "gone").string()}, 1},
  };
  for (const auto& c : cases) {
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.ExitCode(), c.exit_code) << (c.args.empty() ? "" : c.args[0]) << r;
    EXPECT_EQ(ServicePid(), pid);
    EXPECT_EQ(ReadFileVersion(program), (FileVersion{1, 0, 0, 1}));
    EXPECT_TRUE(fs::exists(new_file));
    EXPECT_FALSE(fs::exists(platform::BackupPathOf(program)));
  }
}

TEST_F(SelfUpdateTest, ServiceNotInstalledIsInstalledAndStarted) {
  const RunResult r = Run({"-service", kService, program.string(), new_file.string()});
  EXPECT_EQ(r.ExitCode(), 0) << r;
  EXPECT_TRUE(fs::exists(root / "services" / "VeltaUpdateSvc.service.json"));
  EXPECT_EQ(State(), platform::ssRunning);
  EXPECT_EQ(Answer(), "2.0.0.0\n");

  // Without a program at the start, the file is copied in but nothing is
  // installed or started.
  TServiceAdmin(kService, program, *manager).Uninstall();
  fs::remove(program);
  fs::copy_file(VELTA_STANDIN_V1, new_file);
  const RunResult r2 = Run({"-service", kService, program.string(), new_file.string()});
  EXPECT_TRUE(r2.ExitedWithError()) << r2;
  EXPECT_NE(r2.output.find("neither installed nor started"), std::string::npos) << r2;
  EXPECT_EQ(ReadFileVersion(program), (FileVersion{1, 0, 0, 1}));
  EXPECT_FALSE(fs::exists(root / "services" / "VeltaUpdateSvc.service.json"));
  EXPECT_FALSE(platform::IsProcessRunning(program));
}

TEST(ClientUpdateTest, WaitsForTheTemporaryFileWithinTheTimeOut) {
  TempDir root;
  ScopedEnv root_env("VELTA_ROOT", root.path().string());
  platform::KeyStore::Open(platform::KeyScope::Machine)
      .WriteInteger(u"Software\\KRM\\Update", u"ClientUpdateTimeout", 3);
  const fs::path client = root / "Veltaupdate";
  const fs::path out = root / "started.txt";
  {
    std::ofstream s(client);
    s << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" << out.string() << "\"\n";
  }
  fs::permissions(client, fs::perms::owner_all);
  const fs::path temp = root / "Veltaupdate.tmp";

  // Only lower bounds on the time: how long a busy machine takes to start
  // the program says nothing. That it does not wait without a temporary
  // file, and stops waiting as soon as the file goes, is shown without a
  // clock by ClientUpdateTest.WaitsOnlyWhileTheTemporaryFileIsThere.
  const struct {
    const char* what;
    bool temp_exists;
    std::optional<std::chrono::milliseconds> remove_after;
    int exit_code;
    std::chrono::milliseconds min_time;
  } cases[] = {
      {"no temporary file", false, std::nullopt, 0, 0ms},
      {"removed after a while", true, 1500ms, 0, 1400ms},
      {"never removed", true, std::nullopt, 1, 2900ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(out);
    if (c.temp_exists) std::ofstream(temp) << "x";
    std::thread remover;
    if (c.remove_after) {
      remover = std::thread([&, d = *c.remove_after] {
        std::this_thread::sleep_for(d);
        fs::remove(temp);
      });
    }
    const auto t0 = std::chrono::steady_clock::now();
    const RunResult r = RunSelfup({"-client", client.string(), temp.string(), "-startedbyuser \"a b\""}, root / "log");
    const auto took = std::chrono::steady_clock::now() - t0;
    if (remover.joinable()) remover.join();
    fs::remove(temp);
    EXPECT_EQ(r.ExitCode(), c.exit_code) << r;
    EXPECT_GE(took, c.min_time);
    // The client is started in every case, with its parameters as words.
    EXPECT_TRUE(WaitWhileWorking(WorkWatch([&] { return ProcessNaming(client); }, 20s), [&] {
      return ReadText(out) == "[-startedbyuser]\n[a b]\n";
    })) << ReadText(out);
  }
}

// The updater in the test's process with a poll of an hour: a wait it should
// not make, or a removal it does not notice, holds the test until CTest's
// time-out instead of passing.
TEST(ClientUpdateTest, WaitsOnlyWhileTheTemporaryFileIsThere) {
  TempDir root;
  const fs::path out = root / "started.txt";
  const fs::path client = root / "client";
  {
    std::ofstream s(client);
    s << "#!/bin/sh\necho started > \"" << out.string() << "\"\n";
  }
  fs::permissions(client, fs::perms::owner_all);
  const fs::path temp = root / "client.tmp";

  const struct {
    const char* what;
    bool temp_exists;
    bool removed;  // by another thread while the updater waits
    std::chrono::milliseconds timeout;
    bool answer;
  } cases[] = {
      {"no temporary file: no wait, whatever the time-out", false, false, 1h, true},
      {"removed while it waits", true, true, 1h, true},
      {"never removed: it gives up at the time-out", true, false, 300ms, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(out);
    if (c.temp_exists) std::ofstream(temp) << "x";
    TClientUpdater updater(client, temp, "");
    updater.timeout = c.timeout;
    // Without a temporary file the first poll would already sleep an hour.
    updater.poll = c.removed ? 10ms : std::chrono::milliseconds(1h);
    std::thread remover;
    if (c.removed) {
      remover = std::thread([&] {
        std::this_thread::sleep_for(100ms);
        fs::remove(temp);
      });
    }
    std::ostringstream errors;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(updater.Update(errors), c.answer) << errors.str();
    if (!c.answer) {
      EXPECT_GE(std::chrono::steady_clock::now() - t0, c.timeout);
      EXPECT_NE(errors.str().find("is still there after"), std::string::npos) << errors.str();
    }
    if (remover.joinable()) remover.join();
    fs::remove(temp);
    // The client is started in every case.
    EXPECT_TRUE(WaitWhileWorking(WorkWatch([&] { return ProcessNaming(client); }, 20s), [&] {
      return ReadText(out) == "started\n";
    })) << ReadText(out);
  }
}

TEST(ClientUpdateTest, ParametersSplitIntoWords) {
  const struct {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"-autostart", {"-autostart"}},
      {"  -a   -b\t-c ", {"-a", "-b", "-c"}},
      {"-file \"C:/My Files/x.txt\" -q", {"-file", "C:/My Files/x.txt", "-q"}},
      {"\"\"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitParameters(c.text), c.words) << c.text;
}

}  // namespace
}  // namespace self_updater_test
}  // namespace velta::selfupdate
