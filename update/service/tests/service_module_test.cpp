// The service module, the host and the install's pieces in the test process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/keystore.h"
#include "platform/process.h"
#include "platform/service_host.h"
#include "platform/testing/work_watch.h"
#include "platform/text.h"
#include "update/service/install_manager.h"
#include "update/service/service_log.h"
#include "update/service/tests/service_env.h"
#include "update/service/tests/update_site.h"
#include "update/service/update_manager.h"
#include "update/service/update_service.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"

namespace velta::update {
namespace service_module_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadText;
using testing::WriteText;

struct Env {
  testing::UpdateEnv env;
  velta::testing::ScopedEnv slots{"VELTA_MAILSLOT_DIR", (env.dir() / "slots").string()};
  velta::testing::ScopedEnv run{"VELTA_RUN_DIR", (env.dir() / "run").string()};
  Env() {
    fs::create_directories(env.dir() / "slots");
    platform::KeyStore::Open(RootKey::Machine)
        .WriteString(kVeltaKey, kInstallDirValue, TextFromPath(env.root() / "bin"));
    fs::create_directories(env.root() / "bin");
    InitUpdatePaths(UpdatePaths(), u"");
  }
  ~Env() { DoneLogFiles(); }
};

// Collects messages until one of the type arrives, for as long as the
// service (threads of this process) gets on with its work (see WorkWatch).
std::vector<TIPCMessage> Collect(TIPCNode& n, int32_t type) {
  std::vector<TIPCMessage> got;
  velta::testing::WorkWatch watch(::getpid(), 10s);
  while (watch.GetsOn()) {
    std::vector<TIPCMessage> b;
    n.GetMessages(b);
    for (auto& m : b) {
      got.push_back(std::move(m));
      if (got.back().MessageType == type) return got;
    }
    std::this_thread::sleep_for(5ms);
  }
  return got;
}

TEST(ServiceModule, StopTwiceFreesOnceAndPauseContinueRebuildTheNode) {
  Env e;
  TVeltaUpdateSvc svc;
  ASSERT_TRUE(svc.Start());
  TUpdateIPCNode* first = svc.Node();
  ASSERT_NE(first, nullptr);
  svc.Pause();
  EXPECT_EQ(svc.Node(), nullptr);
  EXPECT_EQ(svc.Manager(), nullptr);
  EXPECT_FALSE(fs::exists(*platform::MessageSlotPath("Velta\\UpdateService\\Main")));
  ASSERT_TRUE(svc.Continue());
  ASSERT_NE(svc.Node(), nullptr);
  EXPECT_TRUE(svc.Node()->Ready());
  EXPECT_EQ(svc.FreedCount(), 1);
  svc.Stop();
  svc.Stop();
  EXPECT_EQ(svc.FreedCount(), 2) << "one pause, one stop";
  const std::string log = ReadText(TraceLogPath());
  size_t stops = 0;
  for (size_t p = 0; (p = log.find("+TKRMUpdateSvc.Stop", p)) != std::string::npos; ++p) ++stops;
  EXPECT_EQ(stops, 2u) << "both stops leave their trace lines";
}

TEST(ServiceModule, AnExceptionInOnePassIsLoggedAndTheLoopGoesOn) {
  Env e;
  TUpdateServiceConfig config;
  config.IdleSleepMs = 100;
  config.IdlePollMs = 10;
  TVeltaUpdateSvc svc(config);
  int passes = 0;
  svc.BeforePass = [&] {
    if (++passes <= 3) throw std::runtime_error("injected fault " + std::to_string(passes));
  };
  platform::ServiceHost host("VeltasvcTest");
  std::thread loop([&] { host.Run(svc); });
  ASSERT_TRUE(velta::testing::WaitWhileWorking(
      ::getpid(), [] { return fs::exists(platform::ServiceReadyMarker("VeltasvcTest")); }, 10s));
  TUpdateIPCNode client(std::u16string(kClientSlotName), false);
  client.SetDefaultRecipient(std::u16string(kServiceSlotName));
  client.SetPollInterval(10);
  ASSERT_TRUE(client.SendType(ipcGetStatus));
  const auto got = Collect(client, ipcStatus);
  host.RequestStop();
  loop.join();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().MessageType, ipcStatus);
  EXPECT_EQ(svc.CaughtExceptions(), 3);
  EXPECT_GT(passes, 3);
  const std::string log = ReadText(TraceLogPath());
  EXPECT_NE(log.find("injected fault 3"), std::string::npos);
  EXPECT_NE(log.find("-TKRMUpdateSvc.Execute"), std::string::npos);
}

TEST(ServiceModule, UnknownMessageTypeIsLoggedOnly) {
  Env e;
  TVeltaUpdateSvc svc;
  ASSERT_TRUE(svc.Start());
  TUpdateIPCNode client(std::u16string(kClientSlotName), false);
  TIPCMessage m;
  m.MessageType = 123456;
  svc.HandleClientMessage(m);
  // A status query after it: the status is the first message that arrives
  // (messages of one sender arrive in order).
  m.MessageType = ipcGetStatus;
  svc.HandleClientMessage(m);
  const auto got = Collect(client, ipcStatus);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].MessageType, ipcStatus);
  EXPECT_NE(ReadText(TraceLogPath()).find("\tUnknown MessageType 123456"), std::string::npos);
}

TEST(ServiceModule, ATransferWaitingAfterAServerOutageIsReported) {
  Env e;
  // The background transfer is tried again after the job's retry delay
  // (scaled down here); meanwhile the client is told that it waits.
  TTransferConfig tc;
  tc.SecondsScale = 0.002;
  SetTransferEngine(std::make_shared<TTransferEngine>(e.env.dir() / "Transfers", tc));
  testing::UpdateSite site(e.env.dir() / "site");
  site.AddFile("a.txt", "a");
  site.Publish();
  {
    const auto bytes = testing::ReadBytes(site.Work() / "a.txt.zlf");
    testing::HttpTestServer::Resource r;
    r.body.assign(bytes.begin(), bytes.end());
    r.fail_first = 1;
    r.fail_status = 503;
    site.server.Add("/update/Velta/a.txt.zlf", r);
  }
  TUpdateServiceConfig config;
  config.IdleSleepMs = 100;
  config.IdlePollMs = 10;
  config.Manager.Download.PollSeconds = 0.02;
  TVeltaUpdateSvc svc(config);
  ASSERT_TRUE(svc.Start());
  TUpdateIPCNode client(std::u16string(kClientSlotName), false);
  client.SetDefaultRecipient(std::u16string(kServiceSlotName));
  client.SetPollInterval(10);
  client.SendText(ipcSetIPAddress, platform::Utf8ToUtf16(site.Address()));
  client.SendText(ipcSetPrograms, u"VT,");
  client.SendType(ipcStartFileCheck);
  // The service's loop, run here, until the download has ended; what the
  // loop does on this thread is the service's work (see WorkWatch::Worked).
  std::vector<TIPCMessage> got;
  velta::testing::WorkWatch watch(::getpid(), 30s);
  while (watch.GetsOn() && (got.empty() || got.back().MessageType != ipcUpdateInstallable)) {
    const std::chrono::nanoseconds before = platform::ThreadCpuTime();
    const bool ran = svc.RunOnce();
    watch.Worked(platform::ThreadCpuTime() - before);
    if (!ran) std::this_thread::sleep_for(5ms);
    std::vector<TIPCMessage> b;
    client.GetMessages(b);
    for (auto& m : b) {
      if (got.empty() || got.back().MessageType != ipcUpdateInstallable) got.push_back(std::move(m));
    }
  }
  svc.Stop();
  SetTransferEngine(nullptr);
  // Downloading, waiting after the outage, then going on (downloading
  // again, or straight to the end when the next try ends at once).
  std::vector<std::string> seen;
  for (const auto& m : got) {
    std::string s(IPCMessageTypeName(m.MessageType));
    if (m.MessageType == ipcStatus && !m.Data.empty()) s += "(" + std::to_string(m.Data[0]) + ")";
    if (m.MessageType != ipcFilesDone && m.MessageType != ipcFilesTotal) seen.push_back(s);
  }
  ASSERT_FALSE(got.empty()) << ReadText(TraceLogPath());
  EXPECT_EQ(got.back().MessageType, ipcUpdateInstallable) << ::testing::PrintToString(seen);
  const auto waiting = std::find(seen.begin(), seen.end(), "ipcStatus(5)");
  ASSERT_NE(waiting, seen.end()) << ::testing::PrintToString(seen) << ReadText(TraceLogPath());
  EXPECT_TRUE(std::find(waiting, seen.end(), "ipcStatus(2)") != seen.end() ||
              std::find(waiting, seen.end(), "ipcDownloadDone") != seen.end())
      << ::testing::PrintToString(seen);
  EXPECT_NE(ReadText(TraceLogPath()).find("\tTransfer waits after a transient error"), std::string::npos);
}

TEST(InstallModules, RegComServerChecksTheFileAndNeverLoadsIt) {
  Env e;
  const fs::path inside = e.env.root() / "bin" / "server.so";
  WriteText(inside, "not a library");
  fs::create_symlink(inside, e.env.root() / "bin" / "link.so");
  fs::create_directories(e.env.root() / "bin" / "folder.so");
  fs::create_directory_symlink(e.env.root() / "bin" / "folder.so", e.env.root() / "bin" / "folder-link");
  struct Case {
    const char* name;
    std::u16string module;
    fs::path file;
    std::u16string command;  // ModuleCommand, empty: none
    bool ok;
    int32_t code;
  };
  const fs::path outside = e.env.dir() / "outside.so";
  WriteText(outside, "x");
  const Case cases[] = {
      {"regular file inside", u"RegCOMServer", inside, u"", true, 0},
      {"missing file", u"RegCOMServer", e.env.root() / "bin" / "none.so", u"", false, ENOENT},
      {"link", u"RegCOMServer", e.env.root() / "bin" / "link.so", u"", false, EPERM},
      {"folder", u"RegCOMServer", e.env.root() / "bin" / "folder.so", u"", true, 0},
      {"folder named with its slash", u"RegCOMServer", e.env.root() / "bin" / "folder.so" / "", u"", true, 0},
      {"link to a folder", u"RegCOMServer", e.env.root() / "bin" / "folder-link", u"", false, EPERM},
      {"outside the installation", u"RegCOMServer", outside, u"", false, EPERM},
      {"name is case-sensitive", u"regcomserver", inside, u"", false, 0},
      {"other module", u"RunProgram", inside, u"", false, 0},
      {"command succeeds", u"RegCOMServer", inside, u"[\"/bin/sh\",\"-c\",\"test -f \\\"$0\\\"\",\"%1\"]", true, 0},
      {"command fails with its status", u"RegCOMServer", inside, u"[\"/bin/sh\",\"-c\",\"exit 3\"]", false, 3},
      {"command text unusable", u"RegCOMServer", inside, u"/bin/true %1", false, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = platform::KeyStore::Open(RootKey::Machine);
    if (c.command.empty()) {
      RegDeleteValue(RootKey::Machine, u"Software\\KRM\\Update", u"ModuleCommand");
    } else {
      store.WriteString(u"Software\\KRM\\Update", u"ModuleCommand", c.command);
    }
    TExecModuleItem item;
    item.Name = c.module;
    item.FilePath = TextFromPath(c.file.parent_path());
    item.FileName = TextFromPath(c.file.filename());
    int32_t code = -1;
    EXPECT_EQ(RunModuleItem(item, code), c.ok);
    EXPECT_EQ(code, c.code);
  }
  EXPECT_EQ(ReadText(inside), "not a library");
}

TEST(InstallModules, ExecutableBitOnlyForElfFiles) {
  Env e;
  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
    bool elf;
    mode_t after;
  };
  const Case cases[] = {
      {"elf",
       std::string("\x7f"
                   "ELF\x02",
                   5),
       0644, true, 0755},
      {"read-only elf",
       std::string("\x7f"
                   "ELF\x02",
                   5),
       0444, true, 0555},
      {"text", "#!/bin/sh\n", 0644, false, 0644},
      {"short",
       "\x7f"
       "E",
       0644, false, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path f = e.env.dir() / c.name;
    WriteText(f, c.content);
    ::chmod(f.c_str(), c.mode);
    EXPECT_EQ(MarkExecutableWhenElf(f), c.elf);
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.after);
  }
}

TEST(UpdateManager, AFailedClientReplacementKeepsTheNewFileAndSaysSo) {
  Env e;
  // The client's place is taken by a folder, so the new file cannot go there.
  const fs::path dest = e.env.root() / "bin" / "Veltaupdate";
  fs::create_directories(dest / "inside");
  const fs::path src = e.env.dir() / "dl" / "Veltaupdate";
  WriteText(src, "new client");
  const fs::path packed = testing::Pack(src, e.env.dir() / "dl" / "Veltaupdate.zlf");
  fs::remove(src);
  TUpdateManagerConfig config;
  config.ClientPollSeconds = 0.01;
  TUpdateManager m(config);
  std::atomic<int> failed{0};
  std::u16string announced;
  m.OnClientNeedsUpdate = [&](const std::u16string& p) { announced = p; };
  m.OnClientUpdateFailed = [&] { ++failed; };
  m.Install_UpdateClient(TextFromPath(packed), TextFromPath(dest));
  // The manager's thread tries the replacement: wait for as long as it gets on.
  velta::testing::WaitWhileWorking(
      ::getpid(), [&m] { return !m.ClientUpdatePending(); }, 10s);
  EXPECT_EQ(failed.load(), 1);
  EXPECT_EQ(PathFromText(announced), src);
  EXPECT_EQ(ReadText(src), "new client") << "the unpacked file is kept";
  EXPECT_FALSE(fs::exists(packed));
  EXPECT_TRUE(fs::is_directory(dest / "inside"));
}

TEST(UpdateManager, StartsAreRefusedWhileBusyOrNotAllowed) {
  Env e;
  TUpdateManager m;
  // Nothing checked yet: neither download nor install may start.
  EXPECT_FALSE(m.Download_Start());
  EXPECT_FALSE(m.Install_Start());
  EXPECT_FALSE(m.IsBusy());
  // An invalid programs parameter refuses the check and leaves no state.
  m.SetPrograms(u"");
  EXPECT_FALSE(m.FileCheck_Start());
  EXPECT_FALSE(m.IsBusy());
  EXPECT_FALSE(m.State().FileCheck().IsStarted());
}

}  // namespace
}  // namespace service_module_test
}  // namespace velta::update
