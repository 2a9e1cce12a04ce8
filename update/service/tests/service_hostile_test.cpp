// The real Veltasvc against hostile input: floods of datagrams, setter
// messages that do not parse, values that must be checked, damaged files at
// start, a server address with a logon, a huge script.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "platform/keystore.h"
#include "platform/testing/child_process.h"
#include "update/service/mailslot.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/service_scenarios.h"
#include "update/service/tests/two_members.h"
#include "update/shared/update_json.h"

namespace velta::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing::e2e;
using testing::ReadText;
using testing::UpdateSite;
using testing::WriteText;

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = 0; (p = text.find(part, p)) != std::string::npos; p += part.size()) ++n;
  return n;
}

TEST(ServiceHostile, ADatagramFloodKeepsTheServiceSmall) {
  Installation inst;
  Service svc(inst);
  const fs::path socket_file = *platform::MessageSlotPath("Velta\\UpdateService\\Main");
  constexpr int kCount = 5000;
  constexpr size_t kSize = 200 * 1024;
  // What the service holds before the flood (under AddressSanitizer mostly
  // its instrumented program).
  const uint64_t before = PeakMemory(svc.pid());
  const std::vector<uint8_t> flood(kSize, 0x41);
  int sent = 0;
  if (::geteuid() == 0) {
    // From a user the service does not listen to.
    ::chmod(inst.env.dir().c_str(), 0755);
    ::chmod((inst.env.dir() / "slots").c_str(), 0755);
    int pipe_fd[2];
    ASSERT_EQ(::pipe(pipe_fd), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_fd[0]);
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      const int n = SendDatagrams(socket_file, kCount, flood);
      if (::write(pipe_fd[1], &n, sizeof n) != sizeof n) ::_exit(4);
      ::_exit(0);
    }
    ::close(pipe_fd[1]);
    // The sender blocks while the service's queue is full: it gets on while
    // the service does. Its count is in the pipe once it has ended.
    const velta::testing::ChildEnd sender = velta::testing::Child::Adopt(child).Wait(ServiceWatch(30s));
    EXPECT_TRUE(sender.ExitedWith(0)) << sender;
    ASSERT_EQ(::read(pipe_fd[0], &sent, sizeof sent), static_cast<ssize_t>(sizeof sent));
    ::close(pipe_fd[0]);
  } else {
    // Our own user may send, but not messages of this size.
    sent = SendDatagrams(socket_file, kCount, flood);
  }
  EXPECT_EQ(sent, kCount);
  // The service still answers, and what it kept of the flood is small.
  Client c;
  c.Send(ipcGetStatus);
  EXPECT_TRUE(Client::Has(c.UntilProgressing(ipcStatus), ipcStatus));
  const uint64_t peak = PeakMemory(svc.pid());
  EXPECT_GT(peak, 0u);
  EXPECT_LT(peak - before, uint64_t{16} << 20) << "the flood added " << ((peak - before) >> 20) << " MiB";
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(peak, uint64_t{64} << 20) << "peak resident memory " << (peak >> 20) << " MiB";
#endif
  std::printf(
      "[ measured ] Veltasvc peak resident memory (VmHWM) after %d datagrams of %zu bytes: "
      "%.1f MiB\n",
      kCount, kSize, static_cast<double>(peak) / (1 << 20));
  // The drops are logged in bounded form: a few lines, then counts.
  ASSERT_TRUE(LogHas(inst, "message(s) larger than 65536 bytes"));
  EXPECT_LE(CountOf(inst.ServiceLog(), "\tDropped "), 40u);
}

TEST(ServiceHostile, SetterMessagesThatDoNotParseChangeNothing) {
  Installation inst;
  // Settings the user chose, a job and a proxy.
  {
    TUpdateSettings s;
    s.AllowCheckForUpdates = acOnRequest;
    s.AllowDownload = adOnRequest;
    s.ClientAutoStart = false;
    SaveUpdateSettings(s, false);
    TProxySettings p;
    p.UseProxy = true;
    p.Address = u"proxy.example";
    p.Port = 3128;
    SaveProxySettings(p);
  }
  const std::string settings_before = ReadText(inst.UpdateDir() / "Settings.json");
  const std::string proxy_before = ReadText(inst.UpdateDir() / "ProxySettings.json");
  Service svc(inst);
  Client c;
  c.SendText(ipcSetIPAddress, "srv.example/update");
  c.SendText(ipcSetPrograms, "VT,");
  const std::string job_before = c.Job();
  ASSERT_NE(job_before.find("srv.example/update"), std::string::npos);

  c.SendText(ipcSetSettings, "not json at all");
  c.SendText(ipcSetUpdateJob, "\x01garbage{");
  c.SendText(ipcSetProxySettings, "{broken");
  c.SendText(ipcSetSettings, "{\"AllowCheckForUpdates\": \"often\", \"AskInstall\": []}");
  c.SendText(ipcSetPrograms, "../VT,");
  // Each refused setter is answered with the error and its type.
  c.Send(ipcGetUpdateJob);
  const auto got = c.UntilProgressing(ipcUpdateJobReply);
  std::vector<int32_t> refused;
  for (const auto& m : got) {
    if (m.MessageType == ipcErrorSetting) refused.push_back(PayloadToInt(m.Data));
  }
  EXPECT_EQ(refused, (std::vector<int32_t>{ipcSetSettings, ipcSetUpdateJob, ipcSetProxySettings, ipcSetSettings,
                                           ipcSetPrograms}));
  ASSERT_TRUE(Client::Has(got, ipcUpdateJobReply));
  EXPECT_EQ(Client::Text(got.back()), job_before);
  EXPECT_TRUE(LogHas(inst, "\tSettings message refused: the payload is not a settings record (30 bytes)"));
  EXPECT_TRUE(LogHas(inst, "\tUpdate job message refused"));
  EXPECT_TRUE(LogHas(inst, "\tProxy settings message refused"));
  EXPECT_EQ(CountOf(inst.ServiceLog(), "\tSettings message refused"), 2u);
  EXPECT_EQ(ReadText(inst.UpdateDir() / "Settings.json"), settings_before);
  EXPECT_EQ(ReadText(inst.UpdateDir() / "ProxySettings.json"), proxy_before);
  // A message that reads is taken.
  c.SendText(ipcSetSettings,
             "{\"AllowCheckForUpdates\":1,\"IntervalCheckForUpdates\":2,\"AllowDownload\":1,"
             "\"AskInstall\":[0],\"NotificationStyle\":1,\"TrayVisible\":0,\"ClientAutoStart\":false}");
  ASSERT_TRUE(WaitWhileServiceWorks([&] { return ReadText(inst.UpdateDir() / "Settings.json") != settings_before; }));
  TUpdateSettings now;
  LoadUpdateSettings(false, now);
  EXPECT_EQ(now.AllowCheckForUpdates, acAutoOnProgramStart);
  EXPECT_EQ(now.AskInstall, 1u);
}

TEST(ServiceHostile, DamagedFilesAtStartAreLoggedAndReadAsMissing) {
  Installation inst;
  WriteText(inst.UpdateDir() / "Settings.json", "\xEF\xBB\xBF{ this is not JSON");
  WriteText(inst.UpdateDir() / "State.json", "[1, 2, 3]");
  WriteText(inst.UpdateDir() / "UpdateJob.json", "{\"IPAddress\": 17}");
  Service svc(inst);
  EXPECT_TRUE(LogHas(
      inst, "\tDamaged " + (inst.UpdateDir() / "Settings.json").string() + " (no JSON object), read as missing"));
  EXPECT_TRUE(LogHas(inst, "\tDamaged " + (inst.UpdateDir() / "State.json").string()));
  EXPECT_TRUE(LogHas(inst, "\tDamaged " + (inst.UpdateDir() / "UpdateJob.json").string() +
                               " (values that cannot be read), read as missing"));
  Client c;
  c.Send(ipcGetStatus);
  EXPECT_TRUE(Client::Has(c.UntilProgressing(ipcStatus), ipcStatus));
}

TEST(ServiceHostile, ProgramsAndAddressAreCheckedBeforeTheyAreStored) {
  Installation inst;
  Service svc(inst);
  Client c;
  c.SendText(ipcSetIPAddress, "srv.example/update");
  c.SendText(ipcSetPrograms, "VT,");
  const std::string before = c.Job();
  struct Case {
    int32_t type;
    const char* value;
    const char* logged;
  };
  const Case cases[] = {
      {ipcSetPrograms, "VT,../../etc", "\tTUpdateJob: program list refused: VT,../../etc"},
      {ipcSetPrograms, "a/b", "\tTUpdateJob: program list refused: a/b"},
      {ipcSetIPAddress, "srv.example/update\r\nX-Injected: 1", "\tTUpdateJob: server address refused"},
      {ipcSetIPAddress, "srv example", "\tTUpdateJob: server address refused: srv example"},
      {ipcSetIPAddress, "ftp://srv.example/update", "\tTUpdateJob: server address refused"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    c.SendText(k.type, k.value);
    EXPECT_EQ(c.Job(), before);
    EXPECT_TRUE(LogHas(inst, k.logged));
  }
  c.SendText(ipcSetIPAddress, "https://srv.example:8443/update");
  EXPECT_NE(c.Job().find("https://srv.example:8443/update"), std::string::npos);
}

TEST(ServiceHostile, TheJobFileKeepsALogonEnciphered) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("a.txt", "a");
  site.Publish();
  const std::string address = "maker:S3cret-pw@" + site.Address();
  {
    Service svc(inst);
    Client c;
    c.SendText(ipcSetIPAddress, address);
    c.SendText(ipcSetPrograms, site.Program() + ",");
    c.Send(ipcStartFileCheck);
    ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcUpdateInstallable), ipcUpdateInstallable));
    EXPECT_EQ(svc.Stop(), 0);
  }
  const fs::path job = inst.UpdateDir() / "UpdateJob.json";
  struct stat st {};
  ASSERT_EQ(::stat(job.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = ReadText(job);
  EXPECT_EQ(text.find("S3cret"), std::string::npos) << text;
  EXPECT_EQ(text.find("maker"), std::string::npos) << text;
  EXPECT_NE(text.find("\"IPAddressLogon\""), std::string::npos) << text;
  EXPECT_EQ(inst.ServiceLog().find("S3cret"), std::string::npos);
  // Read back, the address has its logon again.
  TUpdateJob loaded;
  LoadUpdateJob(loaded);
  EXPECT_EQ(platform::Utf16ToUtf8(loaded.IPAddress), address);
}

TEST(ServiceHostile, AHugeScriptIsRefusedWithoutBeingBuilt) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  // Four million items, 52 MB: inside the size cap, far beyond what an
  // update holds.
  std::string script = "<STRUCT><STRUCTUREITEM><SpecialDir>[VeltaDir]</SpecialDir><Dir><Items>";
  script.reserve(script.size() + 4000000 * 13 + 64);
  for (int i = 0; i < 4000000; ++i) script += "<STRUCTITEM/>";
  script += "</Items></Dir></STRUCTUREITEM></STRUCT>";
  site.PublishScriptText(script);
  script = std::string();
  Service svc(inst);
  Client c;
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  const auto got = c.UntilProgressing(ipcErrorFileCheck);
  ASSERT_TRUE(Client::Has(got, ipcErrorFileCheck)) << ::testing::PrintToString(Types(got));
  EXPECT_TRUE(LogHas(inst, "The script has more than 800000 elements"));
  const uint64_t peak = PeakMemory(svc.pid());
  EXPECT_LT(peak, uint64_t{160} << 20) << "peak resident memory " << (peak >> 20) << " MiB";
  std::printf(
      "[ measured ] Veltasvc peak resident memory (VmHWM) refusing a script of 4000000 "
      "items: %.1f MiB\n",
      static_cast<double>(peak) / (1 << 20));
}

// Another user takes the client's slot name while no client listens: the
// service's replies to root's requests do not go there, and no reply
// carries the password of the server address's logon.
TEST(ServiceHostile, RepliesGoOnlyToASlotOfTheUserWhoAsked) {
  Installation inst;
  Service svc(inst);
  const std::string slot = TMailslotBase(platform::Utf16ToUtf8(kClientSlotName)).FullName();
  ASSERT_FALSE(slot.empty());
  const int taken = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ASSERT_GE(taken, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, slot.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::chmod(slot.c_str(), 0666);
  const uid_t other = ::geteuid() == 0 ? 65534 : ::geteuid();
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(slot.c_str(), other, other), 0);
  }

  const std::string address = "maker:S3cret-pw@127.0.0.1:9/update";
  {
    TUpdateIPCNode asker(u"Velta~Test~Asker", false);
    asker.SetDefaultRecipient(std::u16string(kServiceSlotName));
    ASSERT_TRUE(asker.SendText(ipcSetIPAddress, platform::Utf8ToUtf16(address)));
    ASSERT_TRUE(asker.SendType(ipcGetUpdateJob));
    ASSERT_TRUE(asker.SendType(ipcGetStatus));
    if (::geteuid() == 0) {
      EXPECT_TRUE(LogHas(inst, "\tNot sent: the slot " + platform::Utf16ToUtf8(kClientSlotName)));
      char buf[65536];
      EXPECT_LT(::recv(taken, buf, sizeof buf, 0), 0) << "a reply reached another user's slot";
    }
  }
  ::close(taken);
  ::unlink(slot.c_str());
  // The client's own slot gets the reply, with the logon's user only.
  Client c;
  const std::string job = c.Job();
  ASSERT_FALSE(job.empty());
  EXPECT_EQ(job.find("S3cret"), std::string::npos) << job;
  EXPECT_NE(job.find("maker@127.0.0.1:9/update"), std::string::npos) << job;
}

// Large files in the update folder at start: journals at the size cap of
// the update folder's files (16 MiB of "[", 100,000 entries, one name of
// 16 MB) and a state file of 30,000 or 100,000 members. The service starts
// with little memory, ends the install the journal tells of (or sets an
// unreadable journal aside) and tells the client it failed, answers, and
// holds little memory once it has read them. The start time is printed, not
// checked.
TEST(ServiceHostile, LargeUpdateFilesAtStartKeepTheServiceSmall) {
  struct Case {
    const char* name;
    const char* file;
    std::function<std::string(const Installation&)> text;
    bool readable_journal = false;
  };
  auto members = [](int n) {
    std::string t = "{";
    for (int i = 0; i < n; ++i) t += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    return t + "}";
  };
  auto journal = [](const std::string& entries) {
    return "{\"Complete\":false,\"SelfUpdate\":false,\"Entries\":[" + entries + "],\"Folders\":[],\"Downloads\":[]}";
  };
  auto entries = [](const Installation& inst, int n) {
    std::string t;
    t.reserve(static_cast<size_t>(n) * 120);
    for (int i = 0; i < n; ++i) {
      const std::string target = (inst.install / ("file_" + std::to_string(i) + ".dat")).string();
      const std::string kept = (inst.install / (".file_" + std::to_string(i) + ".dat.old-0123456789ab")).string();
      t += std::string(i ? "," : "") + "{\"Kind\":\"place\",\"Target\":\"" + target + "\",\"Kept\":\"" + kept +
           "\",\"Existed\":true}";
    }
    return t;
  };
  const Case cases[] = {
      {"a journal of 16 MiB of [", "InstallJournal.json",
       [](const Installation&) { return std::string(size_t{16} << 20, '['); }},
      {"a journal of 100,000 entries", "InstallJournal.json",
       [&](const Installation& inst) { return journal(entries(inst, 100000)); }, true},
      {"a journal with a name of 16 MB", "InstallJournal.json",
       [&](const Installation&) {
         return journal("{\"Kind\":\"place\",\"Target\":\"/" + std::string(16000000, 'n') +
                        "\",\"Kept\":\"/.n.old-0123456789ab\",\"Existed\":true}");
       }},
      {"a state of 30,000 members", "State.json", [&](const Installation&) { return members(30000); }},
      {"a state of 100,000 members", "State.json", [&](const Installation&) { return members(100000); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Installation inst;
    OnRequestOnly();
    const std::string text = k.text(inst);
    ASSERT_LE(text.size(), kMaxJsonFileSize);
    WriteText(inst.UpdateDir() / k.file, text);
    Client c;
    const auto t0 = std::chrono::steady_clock::now();
    Service svc(inst);
    c.Send(ipcGetStatus);
    auto got = c.UntilProgressing(ipcStatus);
    const double start_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(Client::Has(got, ipcStatus));
    const bool journal_file = std::string(k.file) == "InstallJournal.json";
    if (journal_file) {
      if (!Client::Has(got, ipcErrorInstall)) {
        // Undoing 100,000 entries takes what time the machine gives it.
        for (auto& m : c.UntilProgressing(ipcErrorInstall)) got.push_back(std::move(m));
      }
      EXPECT_TRUE(Client::Has(got, ipcErrorInstall)) << ::testing::PrintToString(Outline(got));
    }
    // Read and done with (the journal goes right after the end is sent):
    // what the service holds now.
    c.Send(ipcGetStatus);
    ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcStatus), ipcStatus));
    if (journal_file) {
      EXPECT_EQ(fs::exists(inst.UpdateDir() / "InstallJournal.json.damaged"), !k.readable_journal);
      EXPECT_FALSE(fs::exists(inst.UpdateDir() / "InstallJournal.json"));
    }
    const uint64_t peak = PeakMemory(svc.pid());
    const uint64_t resident = StatusMemory(svc.pid(), "VmRSS");
    EXPECT_GT(peak, 0u);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(peak, uint64_t{64} << 20) << "peak resident memory " << (peak >> 20) << " MiB";
    EXPECT_LT(resident, uint64_t{32} << 20) << "resident memory " << (resident >> 20) << " MiB";
#endif
    std::printf(
        "[ measured ] Veltasvc with %s: answered %.0f ms after its start, peak resident memory %.1f MiB, %.1f MiB "
        "afterwards\n",
        k.name, start_ms, static_cast<double>(peak) / (1 << 20), static_cast<double>(resident) / (1 << 20));
  }
}

// A member of the admin group starts a check; another member asks for the
// status while it runs. The end of the check still goes to the slot of the
// member who started it.
TEST(ServiceHostile, TheEndOfAnActionGoesToTheUserWhoStartedIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "sending as other users needs root";
  Installation inst;
  OnRequestOnly();
  const TwoMembers members(inst);
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("a.txt", "new a");
  site.Publish();
  Service svc(inst);
  // The starting member's slot: the test listens on it.
  Client c;
  c.Configure(site);
  c.Send(ipcGetStatus);
  ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcStatus), ipcStatus));
  ASSERT_TRUE(TwoMembers::GiveClientSlotToFirst());
  // The status request is handled right after the start, long before the
  // check can end.
  ASSERT_TRUE(TwoMembers::SendBoth(svc.pid(), "ipcStartFileCheck", "ipcGetStatus"));
  const auto got = c.UntilProgressing(ipcUpdateInstallable);
  EXPECT_TRUE(Client::Has(got, ipcFileCheckDone)) << ::testing::PrintToString(Outline(got));
  EXPECT_TRUE(Client::Has(got, ipcUpdateInstallable)) << ::testing::PrintToString(Outline(got));
}

}  // namespace
}  // namespace velta::update
