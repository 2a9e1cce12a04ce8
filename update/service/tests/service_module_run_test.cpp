// The post-install modules of the real Veltasvc and their processes: every
// process a module starts (one in its process group, one that left it for
// a session of its own) ends with the module, when the service stops while
// it runs and, after a kill, before the restarted service goes on; two runs
// never overlap. With "NoModules" set no module runs at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keystore.h"
#include "platform/service_host.h"
#include "update/service/tests/kill_point.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/update_site.h"
#include "update/shared/update_registry.h"

namespace velta::update {
namespace service_module_run_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing::e2e;
using testing::ReadText;
using testing::UpdateSite;
using testing::WriteText;

// Whether the process is gone (a zombie counts as gone: it runs no more).
bool Gone(pid_t p) {
  const std::string stat = ReadText("/proc/" + std::to_string(p) + "/stat");
  const size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

// A module of the administrator's command that leaves two processes behind
// it (one in its group, one in a session of its own) and notes their
// numbers; it notes "concurrent" when a process of an earlier run still
// runs as it starts. Options: it kills the service (its parent) as it ends,
// the first time only; it waits until the test lets it end.
struct LeavingModule {
  fs::path dir, children, log, release, killed, script;
  LeavingModule(const Installation& inst, bool kill_service_once, bool wait)
      : dir(inst.env.dir() / "module"),
        children(dir / "children"),
        log(dir / "module.log"),
        release(dir / "release"),
        killed(dir / "killed"),
        script(dir / "module.sh") {
    fs::create_directories(dir);
    std::string text;
    text += "for p in $(cat '" + children.string() + "' 2>/dev/null); do\n";
    text += "  s=$(cut -d' ' -f3 /proc/$p/stat 2>/dev/null)\n";
    text += "  if [ -n \"$s\" ] && [ \"$s\" != Z ]; then echo concurrent >> '" + log.string() + "'; fi\n";
    text += "done\n";
    text += "echo start >> '" + log.string() + "'\n";
    text += "sleep 317 &\n";
    text += "echo $! >> '" + children.string() + "'\n";
    text += "setsid sleep 317 &\n";
    text += "echo $! >> '" + children.string() + "'\n";
    if (wait) text += "while [ ! -e '" + release.string() + "' ]; do sleep 0.05; done\n";
    text += "echo end >> '" + log.string() + "'\n";
    if (kill_service_once) {
      text += "if [ ! -e '" + killed.string() + "' ]; then : > '" + killed.string() + "'; kill -9 $PPID; fi\n";
    }
    WriteText(script, text);
    SetModuleCommand({"/bin/sh", script.string(), "%1"});
  }
  ~LeavingModule() {
    // Nothing of a failed test keeps running.
    Release();
    for (pid_t p : Children()) {
      if (!Gone(p) && ReadText("/proc/" + std::to_string(p) + "/cmdline") == std::string("sleep\0317\0", 10)) {
        ::kill(p, SIGKILL);
      }
    }
  }
  void Release() const { WriteText(release, ""); }
  std::vector<pid_t> Children() const {
    std::vector<pid_t> out;
    std::istringstream in(ReadText(children));
    for (long p; in >> p;) out.push_back(static_cast<pid_t>(p));
    return out;
  }
  // The children still running.
  std::vector<pid_t> Running() const {
    std::vector<pid_t> out;
    for (pid_t p : Children()) {
      if (!Gone(p)) out.push_back(p);
    }
    return out;
  }
};

void AddModuleFile(UpdateSite& site) {
  site.AddFile("server.so", "the server");
  site.Root()[site.Root().Count() - 1]->EnsureExecModule().Items().Add()->Name = u"RegCOMServer";
}

// An install whose module leaves processes: they are gone when the client
// hears that the install is done.
TEST(ServiceModuleRun, TheProcessesAModuleLeavesEndWithIt) {
  Installation inst;
  OnRequestOnly();
  const LeavingModule module(inst, false, false);
  UpdateSite site(inst.env.dir() / "site");
  AddModuleFile(site);
  site.Publish();
  Service svc(inst);
  Client c;
  ASSERT_TRUE(CheckInstallable(c, site));
  c.Send(ipcStartInstall);
  const auto got = c.UntilProgressing(ipcInstallDone);
  ASSERT_TRUE(Client::Has(got, ipcInstallDone)) << ::testing::PrintToString(Outline(got));
  ASSERT_EQ(module.Children().size(), 2u);
  EXPECT_EQ(module.Running(), std::vector<pid_t>{}) << "processes of the module outlived the install";
  EXPECT_EQ(ReadText(module.log), "start\nend\n");
  EXPECT_TRUE(LogHas(inst, "\t0/0 OK: RegCOMServer ("));
  EXPECT_EQ(svc.Stop(), 0);
}

// The service stops (SIGTERM) while the module runs: when the service has
// ended, nothing of the module runs any more; the next start runs the
// module again to its end and the client hears "done" once.
TEST(ServiceModuleRun, AStopWhileAModuleRunsEndsAllItsProcesses) {
  Installation inst;
  OnRequestOnly();
  const LeavingModule module(inst, false, true);
  UpdateSite site(inst.env.dir() / "site");
  AddModuleFile(site);
  site.Publish();
  Client c;
  std::vector<TIPCMessage> heard;
  {
    Service svc(inst);
    ASSERT_TRUE(CheckInstallable(c, site));
    c.Send(ipcStartInstall);
    ASSERT_TRUE(WaitWhileServiceWorks([&] { return module.Children().size() == 2; }));
    EXPECT_EQ(svc.Stop(), 0);
    EXPECT_EQ(module.Running(), std::vector<pid_t>{}) << "processes of the module outlived the service";
    heard = c.Until(0, 0ms);
  }
  fs::remove(platform::ServiceReadyMarker("Veltasvc"));
  {
    Service again(inst);
    ASSERT_TRUE(WaitWhileServiceWorks([&] { return module.Children().size() == 4; }));
    module.Release();
    for (auto& m : c.UntilProgressing(ipcInstallDone)) heard.push_back(std::move(m));
    EXPECT_EQ(again.Stop(), 0);
  }
  EXPECT_EQ(Count(heard, ipcInstallDone), 1) << ::testing::PrintToString(Outline(heard));
  EXPECT_EQ(module.Running(), std::vector<pid_t>{});
  EXPECT_EQ(ReadText(module.log), "start\nstart\nend\n");
}

// The service is killed right after the module ended: either by the module
// itself as it ends (its run then stands in the journal as not ended) or at
// the journal step that records the module's end. Once the restarted
// service has ended the install, no process of either run is left, and the
// second run (when there is one) started only after the first run's
// processes were gone.
TEST(ServiceModuleRun, AfterAKillNothingOfTheModuleOutlivesTheRestart) {
  struct Case {
    const char* name;
    bool module_kills;
    const char* call;  // the kill point: the journal's n-th rename
    int at;
    const char* runs;  // the module's log in the end
  };
  // (The journal is written at the install's start, once the set is known,
  // at the completion mark, and before and after each module.)
  const Case cases[] = {
      {"killed by the module as it ends", true, nullptr, 0, "start\nend\nstart\nend\n"},
      {"killed at the journal step after the module", false, "rename", 5, "start\nend\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Installation inst;
    OnRequestOnly();
    const LeavingModule module(inst, k.module_kills, false);
    UpdateSite site(inst.env.dir() / "site");
    AddModuleFile(site);
    site.AddFile("data.txt", "new data");
    site.Publish();
    WriteText(inst.install / "data.txt", "old data");
    Client c;
    std::vector<TIPCMessage> heard;
    if (k.call != nullptr) {
      ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, k.call, "InstallJournal.json", k.at));
    } else {
      Service svc(inst);
      ASSERT_TRUE(CheckInstallable(c, site));
      c.Send(ipcStartInstall);
      ASSERT_TRUE(svc.WaitEnd(20s)) << "the module did not end the service";
      fs::remove(platform::ServiceReadyMarker("Veltasvc"));
    }
    heard = c.Until(0, 0ms);
    ASSERT_EQ(module.Children().size(), 2u);
    {
      Service again(inst);
      if (Count(heard, ipcInstallDone) == 0) {
        for (auto& m : c.UntilProgressing(ipcInstallDone)) heard.push_back(std::move(m));
      }
      for (auto& m : HeardUntilAnswer(c)) heard.push_back(std::move(m));
      EXPECT_EQ(module.Running(), std::vector<pid_t>{}) << "processes of a module run outlived the restart";
      EXPECT_EQ(again.Stop(), 0);
    }
    EXPECT_EQ(ReadText(module.log), k.runs);
    EXPECT_EQ(Count(heard, ipcInstallDone), 1) << ::testing::PrintToString(Outline(heard));
    EXPECT_EQ(ReadText(inst.install / "data.txt"), "new data");
  }
}

// With "NoModules" set the install puts its files in place and runs no
// module (neither the live install nor a restart after a kill at its
// completion mark).
TEST(ServiceModuleRun, NoModuleRunsWithNoModulesSet) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "resumed after a kill" : "live");
    Installation inst;
    OnRequestOnly();
    const LeavingModule module(inst, false, false);
    RegWriteBool(RootKey::Machine, u"Software\\KRM\\Update", u"NoModules", true);
    UpdateSite site(inst.env.dir() / "site");
    AddModuleFile(site);
    site.AddFile("data.txt", "new data");
    site.Publish();
    WriteText(inst.install / "data.txt", "old data");
    Client c;
    std::vector<TIPCMessage> heard;
    if (killed) {
      ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "rename", "InstallJournal.json", 3));
      heard = c.Until(0, 0ms);
      Service again(inst);
      for (auto& m : c.UntilProgressing(ipcInstallDone)) heard.push_back(std::move(m));
      EXPECT_EQ(again.Stop(), 0);
    } else {
      Service svc(inst);
      ASSERT_TRUE(CheckInstallable(c, site));
      c.Send(ipcStartInstall);
      heard = c.UntilProgressing(ipcInstallDone);
      EXPECT_EQ(svc.Stop(), 0);
    }
    EXPECT_EQ(Count(heard, ipcInstallDone), 1) << ::testing::PrintToString(Outline(heard));
    EXPECT_EQ(ReadText(inst.install / "data.txt"), "new data");
    EXPECT_EQ(ReadText(inst.install / "server.so"), "the server");
    EXPECT_FALSE(fs::exists(module.log)) << "a module ran: " << ReadText(module.log);
    EXPECT_TRUE(LogHas(inst, "\tNoModules Override"));
    EXPECT_FALSE(fs::exists(inst.UpdateDir() / "InstallJournal.json"));
  }
}

}  // namespace
}  // namespace service_module_run_test
}  // namespace velta::update
