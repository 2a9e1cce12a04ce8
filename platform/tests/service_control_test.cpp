#include "platform/service_control.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "platform/process.h"
#include "platform/testing/service_standin.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/work_watch.h"

namespace velta::platform {
namespace service_control_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velta::testing::TempDir;

// A file that cannot be opened gives an empty string, so comparing with expected text also catches
// a missing file.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller's next step. Existing content is replaced.
void WriteText(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// ---------------------------------------------------------------------------
// A service manager that answers from a script and counts the calls.

class FakeManager : public ServiceManager {
 public:
  bool installed = true;
  bool status_ok = true;
  // The script of status answers, indexed by queries and held at the last entry. With two entries,
  // read 0 gives the first and reads 1, 2, 3 and so on give the second. It must not be empty,
  // because size() - 1 would wrap around.
  std::vector<ServiceStatus> statuses{{kServiceRunning, 0, 0}};  // the last one repeats
  int calls = 0;
  // Both the number of successful status reads and the position in the script. Tests set it to
  // skip entries or to rewind after constructing an admin object, so a count checked later
  // includes the value set here.
  int queries = 0;

  bool OpenService(const std::string&) override {
    ++calls;
    // Failure is reported as the real back ends do it, through errno plus a false result; ENOENT
    // stands for a service that does not exist.
    if (!installed) errno = ENOENT;
    return installed;
  }
  bool QueryServiceStatus(const std::string&, ServiceStatus& s) override {
    ++calls;
    // A failed read leaves both the script position and the caller's status untouched.
    if (!status_ok) {
      errno = EIO;
      return false;
    }
    s = statuses[std::min<size_t>(queries, statuses.size() - 1)];
    ++queries;
    return true;
  }
  // The operations count the call and succeed, but do not change the scripted statuses. What a
  // wait sees after a start or stop therefore depends on the script alone.
  bool CreateService(const std::string&, const ServiceDescriptor&) override { return ++calls, true; }
  bool StartService(const std::string&) override { return ++calls, true; }
  bool StopService(const std::string&) override { return ++calls, true; }
  bool DeleteService(const std::string&) override { return ++calls, true; }
};

TEST(ServiceControlTest, BlankNameRefusesEverythingWithoutAskingTheManager) {
  TempDir dir;
  // The program file exists, so a missing file cannot be the reason for the refusals below.
  WriteText(dir / "svc", "x");
  for (const std::string name : {"", "   ", "\t"}) {
    FakeManager m;
    TServiceAdmin admin(name, dir / "svc", m);
    ServiceStatus s;
    EXPECT_FALSE(admin.IsInstalled());
    EXPECT_FALSE(admin.GetStatus(s));
    EXPECT_FALSE(admin.Install());
    EXPECT_FALSE(admin.Start());
    EXPECT_FALSE(admin.Stop());
    EXPECT_FALSE(admin.Uninstall());
    EXPECT_FALSE(admin.ReplaceExe(dir / "svc"));
    EXPECT_EQ(admin.GetState(), ssUnknown);
    // The manager is new for this name, so zero calls covers the constructor as well as the
    // operations.
    EXPECT_EQ(m.calls, 0) << "name '" << name << "'";
    EXPECT_EQ(admin.LastError(), 0) << "a refusal records no error";
  }
}

TEST(ServiceControlTest, StateFromStatusCodeAndErrors) {
  // Code 0 and an unlisted code are told apart: 0 gives ssError, while 99 gives ssUnknown.
  const struct {
    uint32_t code;
    TServiceState state;
    const char* text;
  } cases[] = {
      {0, ssError, "ERROR"},
      {kServiceStopped, ssStopped, "SERVICE_STOPPED"},
      {kServiceStartPending, ssStartPending, "SERVICE_START_PENDING"},
      {kServiceStopPending, ssStopPending, "SERVICE_STOP_PENDING"},
      {kServiceRunning, ssRunning, "SERVICE_RUNNING"},
      {kServiceContinuePending, ssContinuePending, "SERVICE_CONTINUE_PENDING"},
      {kServicePausePending, ssPausePending, "SERVICE_PAUSE_PENDING"},
      {kServicePaused, ssPaused, "SERVICE_PAUSED"},
      {99, ssUnknown, "UNKNOWN"},
  };
  for (const auto& c : cases) {
    FakeManager m;
    // One entry that repeats, so GetState and GetStateString see the same code however often they
    // ask.
    m.statuses = {{c.code, 0, 0}};
    TServiceInfo info("VeltaUpdateSvc", m);
    EXPECT_EQ(info.GetState(), c.state) << c.code;
    EXPECT_EQ(info.GetStateString(), c.text) << c.code;
  }

  // Not installed: the state says so without reading a status.
  FakeManager absent;
  absent.installed = false;
  TServiceInfo missing("VeltaUpdateSvc", absent);
  // Checked before any state is asked for, so the error does not depend on GetState having run.
  EXPECT_EQ(missing.Errors(), unsigned{seNotInstalled});
  EXPECT_EQ(missing.GetState(), ssNotInstalled);
  EXPECT_EQ(absent.queries, 0);

  // A status that cannot be read: 0xFFFFFFFF, ssError, the failure recorded.
  FakeManager broken;
  broken.status_ok = false;
  TServiceInfo info("VeltaUpdateSvc", broken);
  EXPECT_EQ(info.GetStateCode(), kServiceStateUnreadable);
  EXPECT_EQ(info.GetState(), ssError);
  EXPECT_EQ(info.LastError(), EIO);
  // The message names the method and the manager call that failed, followed by the errno number;
  // EIO is 5.
  EXPECT_NE(info.LastErrorMessageFull().find("TServiceInfo.GetStatus(): QueryServiceStatus (5, "), std::string::npos)
      << info.LastErrorMessageFull();
}

TEST(ServiceControlTest, InstallRefusesWhenTheProgramWasMissingAtCreation) {
  TempDir dir;
  FakeManager m;
  m.installed = false;
  TServiceAdmin admin("VeltaUpdateSvc", dir / "svc", m);
  // The file appears only after the admin object was made. Install must still refuse, since it
  // goes by what the constructor found.
  WriteText(dir / "svc", "now it is there");
  // Taken after construction, so calls the constructor made do not count against the refusal.
  const int before = m.calls;
  EXPECT_FALSE(admin.Install());
  EXPECT_EQ(m.calls, before);

  TServiceAdmin later("VeltaUpdateSvc", dir / "svc", m);
  EXPECT_TRUE(later.Install());
  // The error flags are clear after a successful install although the fake still reports the
  // service as absent.
  EXPECT_EQ(later.Errors(), 0u);
}

TEST(ServiceControlTest, PollIntervalIsATenthOfTheHintWithinLimits) {
  const struct {
    uint32_t hint;
    std::chrono::milliseconds poll;
  } cases[] = {{0, 100ms}, {999, 100ms}, {3000, 300ms}, {100000, 10000ms}, {4000000000u, 10000ms}};
  // The interval is hint / 10, held between 100 ms and 10000 ms: 999 gives 99 and is raised to
  // 100, 3000 gives 300, and 100000 just reaches the upper limit. 4000000000 does not fit a signed
  // 32-bit integer, so narrowing it would make the interval negative.
  for (const auto& c : cases) EXPECT_EQ(TServiceInfo::PollInterval(c.hint), c.poll) << c.hint;
}

TEST(ServiceControlTest, WaitsEndOnTimeOutAndOnFallingCheckPoint) {
  TempDir dir;
  WriteText(dir / "svc", "x");
  {
    // Start pending for ever: the overall time-out ends the wait.
    FakeManager m;
    m.statuses = {{kServiceStopped, 0, 0}, {kServiceStartPending, 1, 1000}};
    TServiceAdmin admin("VeltaUpdateSvc", dir / "svc", m);
    admin.SetWaitTimeout(350ms);
    // Skips the stopped entry, so each status read during the start gives the pending one with its
    // hint of 1000.
    m.queries = 1;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(admin.Start());
    const auto took = std::chrono::steady_clock::now() - t0;
    // The lower bound shows that the wait used up its time-out; the upper one is wide to allow for
    // a slow machine.
    EXPECT_GE(took, 340ms);
    EXPECT_LT(took, 3s);
    EXPECT_EQ(admin.LastError(), ETIMEDOUT);
    // Polled every 100 ms (hint 1000 / 10): the first read and about three more.
    EXPECT_GE(m.queries, 4);
    EXPECT_LE(m.queries, 7);
  }
  {
    // The check point goes down: the wait ends at once, not running.
    FakeManager m;
    // The check point falls from 5 to 2, which counts as a service that has stopped making
    // progress. The running entry behind it must never be reached, and the count of 2 below proves
    // that it was not.
    m.statuses = {{kServiceStartPending, 5, 0}, {kServiceStartPending, 2, 0}, {kServiceRunning, 0, 0}};
    TServiceAdmin admin("VeltaUpdateSvc", dir / "svc", m);
    // Far longer than two polls take, so the time-out cannot be what ends this wait.
    admin.SetWaitTimeout(10s);
    m.queries = 0;
    EXPECT_FALSE(admin.Start());
    EXPECT_EQ(m.queries, 2);
  }
  {
    // Stop: pending, pending, stopped.
    FakeManager m;
    // Here the check point rises from 1 to 2, so the wait goes on to the third read, which reports
    // stopped.
    m.statuses = {{kServiceStopPending, 1, 0}, {kServiceStopPending, 2, 0}, {kServiceStopped, 0, 0}};
    TServiceAdmin admin("VeltaUpdateSvc", dir / "svc", m);
    m.queries = 0;
    EXPECT_TRUE(admin.Stop());
    EXPECT_EQ(m.queries, 3);
  }
}

// ---------------------------------------------------------------------------
// Replacing the program file.

TEST(ServiceControlTest, ReplaceServiceExeNeverLeavesAHalfProgram) {
  struct Case {
    const char* name;
    bool old_exists;
    bool source_is_folder;
    bool read_only;
    bool ok;
  };
  // The failing cases both start with an old program, because what they check is that it survives
  // unchanged.
  const Case cases[] = {
      {"replace", true, false, false, true},
      {"new program", false, false, false, true},
      {"source is a folder", true, true, false, false},
      {"read-only folder", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory(dir / "bin");
    const fs::path program = dir / "bin" / "Veltasvc";
    const fs::path source = dir / "Veltasvc.new";
    if (c.source_is_folder) {
      fs::create_directory(source);
    } else {
      WriteText(source, "new program");
    }
    // Mode 0750 differs from the 0755 a new program gets, so the mode check below can tell a kept
    // mode from a default one.
    if (c.old_exists) {
      WriteText(program, "old program");
      ::chmod(program.c_str(), 0750);
    }
    // Held in an optional so the folder can be made writable again at a chosen point, before the
    // results are examined.
    std::optional<velta::testing::ReadOnlyFolder> ro;
    if (c.read_only) {
      ro.emplace(dir / "bin");
      // The skip leaves the whole test, not just this round. The read-only case therefore has to
      // stay last, or the cases after it would be lost.
      if (!ro->ok()) GTEST_SKIP() << "no way to make a folder read-only here";
    }
    EXPECT_EQ(ReplaceServiceExe(source, program), c.ok);
    ro.reset();
    struct stat st {};
    if (c.ok) {
      EXPECT_EQ(ReadText(program), "new program");
      ASSERT_EQ(::stat(program.c_str(), &st), 0);
      // The mask drops the file type bits from st_mode and keeps the permission and set-id bits.
      EXPECT_EQ(st.st_mode & 07777, c.old_exists ? 0750u : 0755u);
      EXPECT_EQ(fs::exists(BackupPathOf(program)), c.old_exists);
      if (c.old_exists) {
        EXPECT_EQ(ReadText(BackupPathOf(program)), "old program");
      }
    } else {
      EXPECT_EQ(ReadText(program), "old program");
    }
    // Nothing but the program and its backup is left in the folder.
    for (const auto& e : fs::directory_iterator(dir / "bin")) {
      const std::string n = e.path().filename().string();
      // Runs for the failing cases too, so a temporary file left by an abandoned replacement is
      // caught.
      EXPECT_TRUE(n == "Veltasvc" || n == "Veltasvc.bak") << n;
    }
  }
}

// ---------------------------------------------------------------------------
// systemd back end: unit text and command lines only (systemd itself is not
// run here).

TEST(SystemdServiceTest, UnitTextQuotesTheCommandLine) {
  // The expected lines are raw strings. The quote and backslash gain a backslash; % and $ are
  // doubled because systemd would otherwise expand them as specifiers and variables. In the last
  // case the path holds a real line feed, while the expected text holds a backslash and the letter
  // n.
  const struct {
    std::string exe;
    std::vector<std::string> args;
    std::string exec_start;
  } cases[] = {
      {"/opt/velta/bin/Veltasvc", {"--foreground"}, R"(ExecStart="/opt/velta/bin/Veltasvc" "--foreground")"},
      {"/opt/Velta Haltwerk AG/bin/Veltasvc",
       {"--root", "/opt/Velta Haltwerk AG"},
       R"(ExecStart="/opt/Velta Haltwerk AG/bin/Veltasvc" "--root" "/opt/Velta Haltwerk AG")"},
      {"/opt/a\"b\\c/Veltasvc", {}, R"(ExecStart="/opt/a\"b\\c/Veltasvc")"},
      {"/opt/100%/$HOME/Veltasvc", {"%n"}, R"(ExecStart="/opt/100%%/$$HOME/Veltasvc" "%%n")"},
      {"/opt/x\ny/Veltasvc", {}, R"(ExecStart="/opt/x\ny/Veltasvc")"},
  };
  for (const auto& c : cases) {
    ServiceDescriptor d;
    d.DisplayName = "VeltaUpdateSvc";
    d.ExePath = c.exe;
    d.Arguments = c.args;
    const std::string unit = SystemdUnitText(d, "velta-update");
    // The line feeds on both sides make the search match a whole line, not a part of a longer one.
    EXPECT_NE(unit.find("\n" + c.exec_start + "\n"), std::string::npos) << unit;
    for (const char* line : {"[Service]\n", "\nKillMode=process\n", "\nRestart=on-failure\n", "\nUser=velta-update\n",
                             "\nDescription=VeltaUpdateSvc\n", "\nWantedBy=multi-user.target\n"}) {
      EXPECT_NE(unit.find(line), std::string::npos) << line << " in\n" << unit;
    }
    // One line per directive: nothing in the data starts a line of its own.
    EXPECT_EQ(std::count(unit.begin(), unit.end(), '\n'), 14) << unit;
  }
  ServiceDescriptor evil;
  // The line feed would end the Description line and turn the rest into a directive that systemd
  // runs before the service.
  evil.DisplayName = "Svc\nExecStartPre=/bin/rm -rf /";
  evil.ExePath = "/bin/true";
  const std::string unit = SystemdUnitText(evil, "velta-update");
  EXPECT_EQ(unit.find("\nExecStartPre"), std::string::npos) << unit;
}

TEST(SystemdServiceTest, CommandLinesOfEachOperation) {
  TempDir dir;
  WriteText(dir / "Veltasvc", "x");
  std::vector<std::vector<std::string>> calls;
  std::map<std::string, CommandResult> answers;
  // Stands in for running a command: records the argument list and looks up the reply. The key
  // joins the arguments with a space after each one, which is why load and active end in a space.
  // A command with no entry succeeds with empty output, so the tables list only the replies that
  // matter.
  auto runner = [&](const std::vector<std::string>& argv) {
    calls.push_back(argv);
    std::string key;
    for (const auto& a : argv) key += a + " ";
    const auto it = answers.find(key);
    return it != answers.end() ? it->second : CommandResult{0, ""};
  };
  SystemdServiceManager::Options o;
  // The test does not create this folder, so installing has to.
  o.unit_folder = dir / "units";
  o.systemctl = "/usr/bin/systemctl";
  o.arguments = {"--foreground"};
  SystemdServiceManager m(o, runner);
  const std::string load = "/usr/bin/systemctl show --property=LoadState --value -- VeltaUpdateSvc.service ";
  const std::string active = "/usr/bin/systemctl show --property=ActiveState --value -- VeltaUpdateSvc.service ";
  using V = std::vector<std::vector<std::string>>;
  const std::vector<std::string> show_load = {"/usr/bin/systemctl",    "show", "--property=LoadState", "--value", "--",
                                              "VeltaUpdateSvc.service"};
  const std::vector<std::string> show_active = {
      "/usr/bin/systemctl", "show", "--property=ActiveState", "--value", "--", "VeltaUpdateSvc.service"};

  // The commands are those issued by the operation itself. Start, for example, shows no LoadState
  // query, because that one belongs to the constructor, whose calls are discarded. A failed start
  // must not go on to poll ActiveState, and uninstalling a unit in state "failed" sends no stop,
  // since it already counts as stopped.
  const struct {
    const char* what;
    std::map<std::string, CommandResult> answers;
    std::function<bool(TServiceAdmin&)> op;
    bool result;
    V commands;
  } cases[] = {
      {"not installed",
       {{load, {0, "not-found\n"}}},
       [](TServiceAdmin& a) { return a.IsInstalled(); },
       false,
       V{show_load}},
      {"install",
       {{load, {0, "not-found\n"}}},
       [](TServiceAdmin& a) { return a.Install(); },
       true,
       V{{"/usr/bin/systemctl", "daemon-reload"}, {"/usr/bin/systemctl", "enable", "--", "VeltaUpdateSvc.service"}}},
      {"start",
       {{load, {0, "loaded\n"}}, {active, {0, "active\n"}}},
       [](TServiceAdmin& a) { return a.Start(); },
       true,
       V{{"/usr/bin/systemctl", "start", "--", "VeltaUpdateSvc.service"}, show_active}},
      {"start fails",
       {{load, {0, "loaded\n"}}, {"/usr/bin/systemctl start -- VeltaUpdateSvc.service ", {1, ""}}},
       [](TServiceAdmin& a) { return a.Start(); },
       false,
       V{{"/usr/bin/systemctl", "start", "--", "VeltaUpdateSvc.service"}}},
      {"stop",
       {{load, {0, "loaded\n"}}, {active, {0, "inactive\n"}}},
       [](TServiceAdmin& a) { return a.Stop(); },
       true,
       V{{"/usr/bin/systemctl", "stop", "--", "VeltaUpdateSvc.service"}, show_active}},
      {"uninstall a stopped service",
       {{load, {0, "loaded\n"}}, {active, {0, "failed\n"}}},
       [](TServiceAdmin& a) { return a.Uninstall(); },
       true,
       V{show_active,
         {"/usr/bin/systemctl", "disable", "--", "VeltaUpdateSvc.service"},
         {"/usr/bin/systemctl", "daemon-reload"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to come before the admin object, whose constructor already asks for LoadState.
    answers = c.answers;
    TServiceAdmin admin("VeltaUpdateSvc", dir / "Veltasvc", m);
    calls.clear();
    EXPECT_EQ(c.op(admin), c.result) << admin.LastErrorMessageFull();
    EXPECT_EQ(calls, c.commands);
    // The cases share one unit folder: install writes this file and the later uninstall case must
    // remove it, so their order matters.
    const fs::path unit_file = dir / "units" / "VeltaUpdateSvc.service";
    if (std::string(c.what) == "install") {
      const std::string unit = ReadText(unit_file);
      EXPECT_NE(unit.find("\nExecStart=\"" + (dir / "Veltasvc").string() + "\" \"--foreground\"\n"), std::string::npos)
          << unit;
    } else if (std::string(c.what) == "uninstall a stopped service") {
      EXPECT_FALSE(fs::exists(unit_file));
    }
  }

  // ActiveState to state.
  const struct {
    const char* text;
    TServiceState state;
  } states[] = {{"active", ssRunning},           {"reloading", ssRunning}, {"activating", ssStartPending},
                {"deactivating", ssStopPending}, {"inactive", ssStopped},  {"failed", ssStopped},
                {"maintenance", ssError}};
  // Words that mean neither running, stopped nor in between end as ssError, "maintenance" being
  // the example.
  for (const auto& s : states) {
    answers = {{load, {0, "loaded\n"}}, {active, {0, std::string(s.text) + "\n"}}};
    TServiceInfo info("VeltaUpdateSvc", m);
    EXPECT_EQ(info.GetState(), s.state) << s.text;
  }
  // Names that could be read as options or paths never reach systemctl.
  calls.clear();
  for (const std::string bad : {"-h", "../x", "a/b"}) {
    TServiceInfo info(bad, m);
    EXPECT_EQ(info.GetState(), ssNotInstalled) << bad;
  }
  EXPECT_TRUE(calls.empty());
}

// ---------------------------------------------------------------------------
// pid-file back end with the stand-in service.

class PidFileServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "run");
    program = dir / "bin" / "Veltasvc";
    // A private copy gives the test an executable path of its own, so a search by path finds only
    // the processes it started.
    fs::copy_file(VELTA_STANDIN_V1, program);
    PidFileServiceManager::Options o;
    o.descriptor_folder = dir / "services";
    o.run_folder = dir / "run";
    o.arguments = {"--foreground", "--root", dir.path().string()};
    o.wait_hint = 1000;
    // Built here and not in the member list because its options need the folders made above.
    manager.emplace(o);
  }
  // Runs even when a failed ASSERT has left the test body early, before its Stop.
  void TearDown() override {
    // Never leave a stand-in behind.
    for (pid_t p : FindProcesses(program)) ::kill(p, SIGKILL);
  }
  TempDir dir;
  // Names the same folder as the manager's run_folder: whoever writes the pid file and ready
  // marker must agree with whoever reads them. It is declared after dir because its initialiser
  // uses it.
  velta::testing::ScopedEnv run_env{"VELTA_RUN_DIR", (dir / "run").string()};
  fs::path program;
  std::optional<PidFileServiceManager> manager;
};

TEST_F(PidFileServiceTest, InstallStartStopUninstall) {
  TServiceAdmin admin("VeltaUpdateSvc", program, *manager);
  EXPECT_EQ(admin.GetState(), ssNotInstalled);
  ASSERT_TRUE(admin.Install()) << admin.LastErrorMessageFull();
  EXPECT_TRUE(fs::exists(dir / "services" / "VeltaUpdateSvc.service.json"));
  EXPECT_EQ(admin.GetState(), ssStopped);

  ASSERT_TRUE(admin.Start()) << admin.LastErrorMessageFull();
  EXPECT_EQ(admin.GetState(), ssRunning);
  EXPECT_TRUE(fs::exists(dir / "run" / "Veltasvc.ready"));
  const std::string pid_text = ReadText(dir / "run" / "Veltasvc.pid");
  const pid_t pid = std::stoi(pid_text);
  // Both sides are made canonical, since the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(fs::canonical(ProcessExecutable(pid)), fs::canonical(program));
  EXPECT_EQ(velta::testing::AskStandinVersion(dir / "run" / "Veltasvc.sock"), "1.0.0.1\n");

  // A second start fails and leaves the running one alone.
  EXPECT_FALSE(admin.Start());
  // Refused with a distinct error instead of starting a second process beside the first.
  EXPECT_EQ(admin.LastError(), EALREADY);
  EXPECT_TRUE(IsProcessRunning(program));

  ASSERT_TRUE(admin.Stop()) << admin.LastErrorMessageFull();
  EXPECT_EQ(admin.GetState(), ssStopped);
  // The state can already be stopped while the process is still on its way out, so its end is
  // awaited separately.
  EXPECT_TRUE(velta::testing::WaitWhileWorking(velta::testing::WorkWatch([&] { return FindProcessID(program); }, 20s),
                                               [&] { return !IsProcessRunning(program); }));

  ASSERT_TRUE(admin.Uninstall()) << admin.LastErrorMessageFull();
  EXPECT_EQ(admin.GetState(), ssNotInstalled);
}

TEST_F(PidFileServiceTest, PidFileOfAnotherProgramIsNeverSignalled) {
  TServiceAdmin admin("VeltaUpdateSvc", program, *manager);
  ASSERT_TRUE(admin.Install());
  // A pid file left behind whose pid now belongs to some other process.
  const pid_t other = StartDetachedProcess("/bin/sleep", {"30"});
  WriteText(dir / "run" / "Veltasvc.pid", std::to_string(other) + "\n");
  // With the marker present the files look like a running, ready service; only the identity of the
  // process behind the pid gives it away.
  WriteText(dir / "run" / "Veltasvc.ready", "");
  EXPECT_EQ(admin.GetState(), ssStopped);
  EXPECT_FALSE(admin.Stop());
  EXPECT_EQ(admin.LastError(), ESRCH);
  // Signals arrive asynchronously, so a wrongly sent one gets time to take effect before the
  // check.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(::kill(other, 0), 0) << "the foreign process was signalled";
  ::kill(other, SIGKILL);

  // Starting clears the stale files, so the old marker does not pass for
  // the new process's readiness.
  ASSERT_TRUE(admin.Start()) << admin.LastErrorMessageFull();
  EXPECT_NE(std::stoi(ReadText(dir / "run" / "Veltasvc.pid")), other);
  EXPECT_TRUE(admin.Stop());
}

TEST_F(PidFileServiceTest, AProgramThatCannotStartEndsTheWaitAtOnce) {
  // copy_file throws when the target exists, so the working copy has to go first.
  fs::remove(program);
  fs::copy_file(VELTA_STANDIN_BROKEN, program);
  TServiceAdmin admin("VeltaUpdateSvc", program, *manager);
  admin.SetWaitTimeout(30s);
  ASSERT_TRUE(admin.Install());
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(admin.Start());
  // The time-out is 30 s, so finishing within 5 s shows that the wait noticed the dead process and
  // did not run out.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
  EXPECT_EQ(admin.GetState(), ssStopped);
}

TEST_F(PidFileServiceTest, DamagedOrUntrustedDescriptorIsAnError) {
  fs::create_directories(dir / "services");
  // Empty, cut off, a wrong type for a field, and valid JSON that is not an object. They all read
  // as not installed, and only LastError tells them from a service that is truly absent.
  for (const std::string text : {"", "{", R"({"ExePath": 5})", R"([1,2])"}) {
    WriteText(dir / "services" / "VeltaUpdateSvc.service.json", text);
    TServiceInfo info("VeltaUpdateSvc", *manager);
    EXPECT_EQ(info.GetState(), ssNotInstalled) << text;
    EXPECT_EQ(info.LastError(), EBADMSG) << text;
  }
  // A descriptor that others can change, or a link, is not trusted.
  fs::path descriptor = dir / "services" / "VeltaUpdateSvc.service.json";
  fs::remove(descriptor);
  PidFileServiceManager::Options o;
  o.descriptor_folder = dir / "services";
  o.run_folder = dir / "run";
  PidFileServiceManager m(o);
  ServiceDescriptor d;
  d.ExePath = program;
  ASSERT_TRUE(m.CreateService("VeltaUpdateSvc", d));
  // The untouched descriptor is accepted, so the refusals that follow come from the mode and the
  // link alone.
  EXPECT_TRUE(TServiceInfo("VeltaUpdateSvc", m).IsInstalled());
  ::chmod(descriptor.c_str(), 0666);
  TServiceInfo writable("VeltaUpdateSvc", m);
  EXPECT_EQ(writable.GetState(), ssNotInstalled);
  EXPECT_EQ(writable.LastError(), EPERM);
  ::chmod(descriptor.c_str(), 0644);
  // The mode is back to 0644 and the content is unchanged, which leaves the link as the only
  // difference.
  fs::rename(descriptor, dir / "elsewhere.json");
  fs::create_symlink(dir / "elsewhere.json", descriptor);
  TServiceInfo linked("VeltaUpdateSvc", m);
  EXPECT_EQ(linked.GetState(), ssNotInstalled);
  EXPECT_EQ(linked.LastError(), EPERM);
}

}  // namespace
}  // namespace service_control_test
}  // namespace velta::platform
