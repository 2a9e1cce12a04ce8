// The real Veltasvc in the foreground on a temporary installation, driven
// through its message slot by a client node of the test, fetching from the
// loopback server.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/keystore.h"
#include "platform/message_socket.h"
#include "platform/process.h"
#include "platform/service_host.h"
#include "platform/text.h"
#include "update/service/ipc_message.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/service_scenarios.h"
#include "update/service/tests/update_site.h"
#include "update/shared/system_helpers.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_state.h"

// Runs the update service as a separate process and checks what a client sees of it. In the usual
// test a temporary installation is made, a site is published, registry values are set, and then
// the service starts; the client configures it, asks for a check, waits for the update to become
// installable and starts the install. Results are judged by the order of the messages, the
// installed files, the service's log and the requests the server recorded. The test process and
// the service share the installation's key store and folders, so settings go in before the service
// starts. Several tests at the end hand this set-up to scenario functions, and one tests the
// manifest parser without a service.
extern char** environ;

namespace velta::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadText;
using testing::UpdateSite;
using testing::WriteText;

using namespace testing::e2e;

// Walks through the whole good case once, message by message. The four files differ on purpose: a
// plain one, a read-only one with its own time, an ELF image and one that replaces an existing
// file, so that the attributes can be checked after the install.
TEST(ServiceEndToEnd, CheckDownloadInstall) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("plain.txt", "new plain content");
  site.AddFile("locked.dat", "read-only content", /*read_only=*/true, 1600000000);
  site.AddFile("tool", kElf);
  site.AddFile("old.txt", "replaced content");
  site.Publish();
  WriteText(inst.install / "old.txt", "old content");
  Service svc(inst);
  Client c;

  c.Send(ipcGetStatus);
  auto got = c.UntilProgressing(ipcStatus);
  ASSERT_FALSE(got.empty());
  // The wait returns what arrived up to the awaited message, so the reply is the last element. Its
  // payload is the status as a single byte.
  EXPECT_EQ(got.back().Data, std::vector<uint8_t>{usIdle});

  c.Configure(site);
  c.Send(ipcStartFileCheck);
  got = c.UntilProgressing(ipcUpdateInstallable);
  // The check finds downloads; with the default settings the download
  // follows at once and ends installable. The start's report is followed by
  // the dispatcher's own status message for the changed status; the new
  // licence terms are announced.
  EXPECT_EQ(Outline(got), (std::vector<std::string>{"ipcStatus(1)", "ipcStatus(1)", "ipcLicenceChanged", "ipcStatus(0)",
                                                    "ipcFileCheckDone", "ipcUpdateDownloadable", "ipcStatus(2)",
                                                    "ipcStatus(0)", "ipcDownloadDone", "ipcUpdateInstallable"}));
  // Each report is status, files done, files total.
  const auto t = Types(got);
  // Guards the next line, which builds a vector from the first three elements and would read past
  // the end of a shorter list.
  ASSERT_GE(t.size(), 3u);
  // Outline leaves the two file counters out, so the raw message types are needed to see that they
  // follow the status directly.
  EXPECT_EQ((std::vector<int32_t>(t.begin(), t.begin() + 3)),
            (std::vector<int32_t>{ipcStatus, ipcFilesDone, ipcFilesTotal}));

  c.Send(ipcStartInstall);
  got = c.UntilProgressing(ipcInstallDone);
  // The install reports its status twice for the same reason as the check does: once from the
  // start itself and once from the dispatcher.
  EXPECT_EQ(Outline(got), (std::vector<std::string>{"ipcStatus(3)", "ipcStatus(3)", "ipcStatus(0)", "ipcInstallDone"}));

  EXPECT_EQ(ReadText(inst.install / "plain.txt"), "new plain content");
  EXPECT_EQ(ReadText(inst.install / "old.txt"), "replaced content");
  EXPECT_EQ(ReadText(inst.install / "tool"), kElf);
  struct stat st {};
  ASSERT_EQ(::stat((inst.install / "locked.dat").c_str(), &st), 0);
  // The whole permission set is compared, so a write bit left for the owner fails too.
  EXPECT_EQ(st.st_mode & 0777, 0444u) << "read-only bit";
  EXPECT_EQ(st.st_mtime, 1600000000);
  ASSERT_EQ(::stat((inst.install / "tool").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0111u) << "ELF files are executable";
  ASSERT_EQ(::stat((inst.install / "plain.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
  // No time was given for plain.txt when it was added, so this is the default time of the site and
  // not the moment of the install.
  EXPECT_EQ(st.st_mtime, 1700000000);
  EXPECT_FALSE(fs::exists(inst.Download())) << "download folder removed";
  // Looks for packed containers left anywhere below the installation, since files are unpacked
  // from .zlf into it.
  for (const auto& e : fs::recursive_directory_iterator(inst.install)) {
    EXPECT_NE(e.path().extension(), ".zlf") << e.path();
  }
  EXPECT_EQ(ReadText(inst.Shared() / "License_enUK.rtf"), "{\\rtf1 terms}");

  // The service has to end before its state is read below, so that nothing is still being written
  // by the other process.
  EXPECT_EQ(svc.Stop(), 0);
  TUpdateState state;
  LoadUpdateState(state);
  EXPECT_TRUE(state.Install().HasSucceeded());
  EXPECT_TRUE(state.Download().HasSucceeded());
  double installed = 0;
  EXPECT_TRUE(RegReadDateTime(RootKey::Machine, kVeltaKey, u"LastUpdateInstalled", installed));
  // The variable starts at 0, so a value that was never stored cannot pass here.
  EXPECT_GT(installed, 40000.0);
}

// The damage is done between the download and the install, so that the check has already accepted
// the set and only the install can notice it. a.txt comes before the damaged file and c.txt after
// it, which shows both the taking back and the stopping.
TEST(ServiceEndToEnd, DamagedContainerKeepsTheOldFileAndFailsTheInstall) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("a.txt", "new a");
  site.AddFile("b.txt", "new b");
  site.AddFile("c.txt", "new c");
  site.Publish();
  WriteText(inst.install / "b.txt", "old b");
  Service svc(inst);
  Client c;
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcUpdateInstallable), ipcUpdateInstallable));
  // The downloaded container of b is damaged behind its header.
  const fs::path packed = inst.Download() / "Velta" / "b.txt.zlf";
  ASSERT_TRUE(fs::exists(packed));
  auto bytes = testing::ReadBytes(packed);
  // The header stays as it was, so the container still looks like one and the fault lies in its
  // content. XOR with a value other than zero changes every byte it touches: 0x00 becomes 0x5A and
  // 0x5A becomes 0x00.
  for (size_t i = kPackedHeaderSize; i < bytes.size(); ++i) bytes[i] ^= 0x5A;
  testing::WriteBytes(packed, bytes);

  c.Send(ipcStartInstall);
  const auto got = c.UntilProgressing(ipcErrorInstall);
  EXPECT_EQ(Outline(got),
            (std::vector<std::string>{"ipcStatus(3)", "ipcStatus(3)", "ipcStatus(0)", "ipcErrorInstall"}));
  // The set is installed as a whole: what was placed before the damaged
  // file is taken back again.
  EXPECT_FALSE(fs::exists(inst.install / "a.txt"));
  EXPECT_EQ(ReadText(inst.install / "b.txt"), "old b");
  EXPECT_FALSE(fs::exists(inst.install / "c.txt"));
  // The client is only told that the install failed; the reason is found in the log.
  EXPECT_TRUE(LogHas(inst, "\tInstallDownload Error: STG_E_ACCESSDENIED, "));
}

// A stand-in for the update client: a copy of sleep under the client's name.
velta::testing::Child StartFakeClient(const fs::path& client) {
  // The process must run from the client's own path, because the test looks it up by that path. An
  // earlier copy is overwritten.
  fs::copy_file("/bin/sleep", client, fs::copy_options::overwrite_existing);
  ::chmod(client.c_str(), 0755);
  return Spawn({client.string(), "60"});
}

// A running client cannot be replaced with the other files. The service finishes the rest, tells
// the client where the unpacked new version lies, and then waits for the process to end. The two
// cases cover both ends of that wait: the client goes and is replaced, or the time runs out and
// the old client stays.
TEST(ServiceEndToEnd, ClientReplacementWaitsForTheClientWithATimeOut) {
  struct Case {
    const char* name;
    bool client_ends;
  };
  for (const Case& k : {Case{"client ends", true}, Case{"time-out", false}}) {
    SCOPED_TRACE(k.name);
    Installation inst;
    platform::KeyStore::Open(RootKey::Machine)
        .WriteInteger(u"Software\\KRM\\Update", u"ClientExitTimeout", k.client_ends ? 60 : 2);
    UpdateSite site(inst.env.dir() / "site");
    // The ELF start makes the installed file executable, which is checked below; the text behind
    // it makes the content differ from the running copy of sleep.
    const std::string new_client = kElf + "new client";
    site.AddFile("Veltaupdate", new_client);
    site.Publish();
    const fs::path client = inst.install / "Veltaupdate";
    velta::testing::Child fake = StartFakeClient(client);
    // Without this wait the service could get as far as looking for the client before the process
    // is up, and there would be nothing to wait for.
    ASSERT_TRUE(fake.WaitUntil([&] { return platform::IsProcessRunning(client); }, 20s)) << fake.Describe();
    Service svc(inst);
    Client c;
    c.Configure(site);
    c.Send(ipcStartFileCheck);
    ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcUpdateInstallable), ipcUpdateInstallable));
    c.Send(ipcStartInstall);
    auto got = c.UntilProgressing(ipcClientNeedsUpdate);
    ASSERT_TRUE(Client::Has(got, ipcInstallDone)) << "install done comes first";
    ASSERT_EQ(got.back().MessageType, ipcClientNeedsUpdate);
    std::u16string text;
    // The payload is UTF-16 with the low byte first: the bytes 0x2F 0x00 give the one character
    // '/'. The condition i + 1 < size leaves out an odd byte at the end.
    for (size_t i = 0; i + 1 < got.back().Data.size(); i += 2) {
      text.push_back(static_cast<char16_t>(got.back().Data[i] | (got.back().Data[i + 1] << 8)));
    }
    // Cuts the text at its terminating zero. If there is none, find gives npos and substr keeps
    // the whole text.
    const fs::path unpacked = PathFromText(text.substr(0, text.find(u'\0')));
    EXPECT_TRUE(fs::exists(unpacked)) << unpacked;
    // The service keeps answering while it waits.
    c.Send(ipcGetStatus);
    got = c.UntilProgressing(ipcStatus);
    EXPECT_TRUE(Client::Has(got, ipcStatus));
    if (k.client_ends) {
      fake.Stop();
      // The replacement happens some time after the process has ended and no message for it is
      // awaited here, so the file itself is polled.
      ASSERT_TRUE(WaitWhileServiceWorks([&] { return ReadText(client) == new_client; }));
      EXPECT_FALSE(fs::exists(unpacked));
      struct stat st {};
      ASSERT_EQ(::stat(client.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0111, 0111u);
      // A bounded wait for something that must not come: the time-out must not be reported once
      // the client has been replaced.
      EXPECT_FALSE(Client::Has(c.Until(ipcErrorInstall, 1500ms), ipcErrorInstall));
    } else {
      got = c.UntilProgressing(ipcErrorInstall);
      EXPECT_TRUE(Client::Has(got, ipcErrorInstall));
      EXPECT_TRUE(fs::exists(unpacked)) << "the new client is kept";
      EXPECT_NE(ReadText(client), new_client);
      // Stopped only now, because an earlier end would let the service replace the client and the
      // time-out would not be reached.
      fake.Stop();
    }
  }
}

// Stops the service in order while one file is half transferred, then starts a second service on
// the same installation. The stalled answer holds the transfer at a known point, so the stop
// surely falls into the download.
TEST(ServiceEndToEnd, StopDuringADownloadResumesAtTheNextStart) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("small.txt", "small");
  std::string big(600000, 'x');
  // The content changes with the position, which a run of one letter would not show. As 7919 % 26
  // is 15, it begins 'a', 'p', 'e' and repeats after 26 characters.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919) % 26);
  site.AddFile("big.bin", big);
  site.Publish();
  // The big file stalls half way (only once: a range after that point runs).
  {
    const auto bytes = testing::ReadBytes(inst.env.dir() / "site" / "big.bin.zlf");
    testing::HttpTestServer::Resource r;
    r.body.assign(bytes.begin(), bytes.end());
    // Serves the same packed bytes under the same path, but pauses for 20 seconds after the first
    // half. That is the time in which the test has to see the partial file and stop the service.
    r.stall_after = bytes.size() / 2;
    r.stall_ms = 20000;
    site.server.Add("/update/Velta/big.bin.zlf", r);
  }
  // Held by pointer so that this service can be stopped and destroyed in the middle of the test,
  // before another one starts on the same installation.
  auto svc = std::make_unique<Service>(inst);
  {
    // This client ends with the block, so that the second part of the test begins with a fresh
    // one.
    Client c;
    c.Configure(site);
    c.Send(ipcStartFileCheck);
    auto got = c.UntilProgressing(ipcUpdateDownloadable);
    ASSERT_TRUE(Client::Has(got, ipcUpdateDownloadable));
    got = c.UntilProgressing(ipcStatus);  // downloading
    ASSERT_FALSE(got.empty());
    // The status message only says that the download has begun. The request in the server's log
    // shows that the big file is the one being fetched.
    ASSERT_TRUE(WaitWhileServiceWorks([&] {
      for (const auto& r : site.server.Log()) {
        if (r.path == "/update/Velta/big.bin.zlf" && r.method == "GET") return true;
      }
      return false;
    }));
    // The transfer has reached the stall half way.
    const fs::path part = inst.Download() / "Velta" / "big.bin.zlf.part";
    ASSERT_TRUE(WaitWhileServiceWorks([&] {
      std::error_code ec;
      // On an error file_size returns the largest possible number, which would pass the
      // comparison; the error code must therefore be looked at as well. It is set while the .part
      // file does not exist yet.
      return fs::file_size(part, ec) >= testing::ReadBytes(site.Work() / "big.bin.zlf").size() / 2 && !ec;
    }));
  }
  // An orderly stop gives exit code 0 even with a transfer under way.
  EXPECT_EQ(svc->Stop(), 0);
  svc.reset();
  EXPECT_FALSE(fs::exists(inst.install / "big.bin"));

  // The client is made before the service, so that it already listens when the restarted service
  // reports by itself. No check is requested here.
  Client c;
  Service again(inst);
  // The resumed transfer ends, a file check follows and finds the files
  // installable.
  const auto got = c.UntilProgressing(ipcUpdateInstallable);
  EXPECT_TRUE(Client::Has(got, ipcUpdateInstallable)) << ::testing::PrintToString(Types(got));
  EXPECT_NE(inst.ServiceLog().find("\tPrevious job resumed"), std::string::npos);
  c.Send(ipcStartInstall);
  EXPECT_TRUE(Client::Has(c.UntilProgressing(ipcInstallDone), ipcInstallDone));
  // The comparison covers the joint between the two halves: a resumed transfer that lost or
  // repeated bytes would give another content.
  EXPECT_EQ(ReadText(inst.install / "big.bin"), big);
}

// Three kinds of bad input are given to one service: a registry value of the wrong type, a message
// from another user and a licence name with a path in it. After them it must still answer an
// ordinary status request.
TEST(ServiceEndToEnd, SenderChecksLicenceNamesAndBadRegistryValues) {
  Installation inst;
  // A value of the wrong kind where a date-time belongs.
  platform::KeyStore::Open(RootKey::Machine).WriteString(kVeltaKey, u"LastUpdateCheck", u"yesterday");
  Service svc(inst);
  Client c;

  // A sender that is neither root nor the service's user is not heard.
  ::chmod(inst.env.dir().c_str(), 0755);
  ::chmod((inst.env.dir() / "slots").c_str(), 0755);
  // The client's node receives on a thread of its own, so the child of this
  // process may find the allocator locked: everything is made before the
  // fork and the child only makes system calls.
  TIPCMessage query;
  // A well-formed request with a proper recipient, so that only the user who sends it can be the
  // reason for the silence.
  query.ID = 1;
  query.Sender = u"Velta\\Stranger\\Main";
  query.Recipient = std::u16string(kServiceSlotName);
  query.MessageType = ipcGetStatus;
  const std::vector<uint8_t> bytes = IPCMessageToBytes(query);
  const auto slot = platform::MessageSlotPath(platform::Utf16ToUtf8(kServiceSlotName));
  ASSERT_TRUE(slot.has_value());
  const pid_t child = ::fork();
  if (child == 0) {
    // The group is changed before the user, because a process that has given up root may no longer
    // change its group. Exit code 3 means that the change failed, 4 that the message could not be
    // sent.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(SendDatagrams(*slot, 1, bytes) == 1 ? 0 : 4);
  }
  const velta::testing::ChildEnd stranger = velta::testing::Child::Adopt(child).Wait();
  // Only root can take on another user's identity. Run by anyone else, the child ends with 3 and
  // there is nothing to check.
  if (::getuid() == 0) {
    EXPECT_TRUE(stranger.ExitedWith(0)) << "the stranger could not send at all: " << stranger;
    EXPECT_FALSE(Client::Has(c.Until(ipcStatus, 2500ms), ipcStatus));
  }

  // A licence name that leaves its folder is refused, a plain one taken.
  c.SendText(ipcSetLicensePacked, "../../etc/x.zlf");
  // Sent after the refused name and before the job is queried, so the reply shows the effect of
  // both.
  c.SendText(ipcSetLicenseUnpacked, "Terms.rtf");
  c.Send(ipcGetUpdateJob);
  auto got = c.UntilProgressing(ipcUpdateJobReply);
  ASSERT_TRUE(Client::Has(got, ipcUpdateJobReply));
  std::string json;
  // The reply is UTF-16, and taking the low byte of each unit is enough here because the names
  // searched for are plain ASCII.
  for (size_t i = 0; i + 1 < got.back().Data.size(); i += 2) json.push_back(static_cast<char>(got.back().Data[i]));
  EXPECT_EQ(json.find("../"), std::string::npos) << json;
  EXPECT_NE(json.find("Terms.rtf"), std::string::npos) << json;
  EXPECT_NE(inst.ServiceLog().find("\tLicence file name refused: ../../etc/x.zlf"), std::string::npos);

  // The wrong-typed value was logged and the loop answers.
  c.Send(ipcGetStatus);
  EXPECT_TRUE(Client::Has(c.UntilProgressing(ipcStatus), ipcStatus));
  EXPECT_NE(inst.ServiceLog().find("LastUpdateCheck unreadable"), std::string::npos);
}

// Uses the files the service keeps for its host, the pid file and the ready marker, as the signs
// of its condition. SIGUSR1 pauses it and takes the marker away, SIGUSR2 continues it and brings
// the marker back.
TEST(ServiceEndToEnd, HostFilesPauseContinueAndSecondInstance) {
  Installation inst;
  Service svc(inst);
  const fs::path pid_file = platform::ServicePidFile("Veltasvc");
  // The file holds the decimal process number and a line feed, "1234\n" for process 1234.
  EXPECT_EQ(ReadText(pid_file), std::to_string(svc.pid()) + "\n");
  // A second instance ends at once.
  const velta::testing::ChildEnd second =
      Spawn({VELTA_SERVICE_PROGRAM, "--foreground", "--root", inst.env.root().string()}).Wait();
  EXPECT_TRUE(second.ExitedWith(platform::kServiceExitAlreadyRunning)) << second;

  Client c;
  ::kill(svc.pid(), SIGUSR1);
  // A signal is handled some time after kill returns, so the test waits for the marker to vanish
  // before it tries to send.
  ASSERT_TRUE(WaitWhileWorking(
      svc.pid(), [] { return !fs::exists(platform::ServiceReadyMarker("Veltasvc")); }, 20s));
  // Once paused the socket goes too, so the send itself may fail.
  c.TrySend(ipcGetStatus);
  EXPECT_FALSE(Client::Has(c.Until(ipcStatus, 1500ms), ipcStatus)) << "paused: nobody listens";
  ::kill(svc.pid(), SIGUSR2);
  // The slot must be open again before the next request, and the marker tells when.
  ASSERT_TRUE(WaitWhileWorking(
      svc.pid(), [] { return fs::exists(platform::ServiceReadyMarker("Veltasvc")); }, 20s));
  c.Send(ipcGetStatus);
  EXPECT_TRUE(Client::Has(c.UntilProgressing(ipcStatus), ipcStatus));

  // SIGINT is an orderly end as well: the exit code is 0 and both host files are gone afterwards.
  EXPECT_EQ(svc.Stop(SIGINT), 0);
  EXPECT_FALSE(fs::exists(pid_file));
  EXPECT_FALSE(fs::exists(platform::ServiceReadyMarker("Veltasvc")));
  const std::string log = inst.ServiceLog();
  EXPECT_NE(log.find("+TKRMUpdateSvc.Pause"), std::string::npos);
  EXPECT_NE(log.find("+TKRMUpdateSvc.Continue"), std::string::npos);
}

TEST(ServiceEndToEnd, DetachedStartReturnsOnceReady) {
  Installation inst;
  // The starting command waits for the service it detached.
  velta::testing::Child starter = Spawn({VELTA_SERVICE_PROGRAM, "--root", inst.env.root().string()});
  const pid_t starter_pid = starter.pid();
  // The starter ends while the service goes on, so its exit code is the result of the start, not
  // of the service's run. The marker is then looked for without any further waiting.
  const velta::testing::ChildEnd started = starter.Wait(ServiceWatch(20s));
  ASSERT_TRUE(started.ExitedWith(0)) << started;
  EXPECT_TRUE(fs::exists(platform::ServiceReadyMarker("Veltasvc")));
  // stoi stops at the line feed behind the number.
  const pid_t pid = std::stoi(ReadText(platform::ServicePidFile("Veltasvc")));
  EXPECT_NE(pid, starter_pid);
  Client c;
  c.Send(ipcGetStatus);
  EXPECT_TRUE(Client::Has(c.UntilProgressing(ipcStatus), ipcStatus));
  ::kill(pid, SIGTERM);
  // The test did not spawn this process itself and has no Child to wait on, so it polls until the
  // process number no longer runs.
  EXPECT_TRUE(WaitWhileWorking(
      pid, [&] { return !velta::testing::ProcessRuns(pid); }, 20s));
}

TEST(ServiceEndToEnd, BadCommandLine) {
  // An option that does not exist, and one that lacks its value.
  for (const char* arg : {"--fast", "--root"}) {
    const velta::testing::ChildEnd end = Spawn({VELTA_SERVICE_PROGRAM, arg}).Wait();
    EXPECT_TRUE(end.ExitedWith(platform::kServiceExitUsage)) << arg << ": " << end;
  }
}

}  // namespace
}  // namespace velta::update

namespace velta::update {
namespace {

// A container that unpacks well but holds the wrong file cannot be cured by downloading it again.
// The test makes sure that the repeating has an end, and counts the rounds both by the client's
// messages and by the server's requests.
TEST(ServiceEndToEnd, AServerThatKeepsServingADamagedFileEndsAfterFourRounds) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("good.txt", "good");
  site.AddFile("bad.txt", "what the script describes");
  site.Publish();
  // The server holds another container under the name: intact, but not the
  // file the script describes, so every download must be repeated.
  {
    const fs::path other = inst.env.dir() / "other" / "bad.txt";
    testing::WriteBytes(other, {'o', 't', 'h', 'e', 'r'});
    // Packed in the regular way, so the container itself is intact and only its content differs
    // from what the script describes.
    const auto z = testing::ReadBytes(testing::Pack(other));
    site.server.AddFile("/update/Velta/bad.txt.zlf", std::string(z.begin(), z.end()));
  }
  Service svc(inst);
  Client c;
  c.Configure(site);
  c.Send(ipcStartFileCheck);
  // Four rounds of check and download, each a deal of work under the
  // sanitizers: the wait lasts as long as the service gets on.
  const auto got = c.UntilProgressing(ipcErrorDownload);
  ASSERT_TRUE(Client::Has(got, ipcErrorDownload)) << ::testing::PrintToString(Types(got));
  // Above three rounds with files missing, the download is given up.
  int file_checks = 0;
  // A comparison adds 1 when it is true, so this counts the finished file checks.
  for (const auto& m : got) file_checks += m.MessageType == ipcFileCheckDone;
  EXPECT_EQ(file_checks, 4);
  int gets = 0;
  for (const auto& r : site.server.Log()) gets += r.method == "GET" && r.path == "/update/Velta/bad.txt.zlf";
  // The server sees the bad file requested once per round, 4 requests for 4 file checks.
  EXPECT_EQ(gets, 4);
  // And the service rests: no further check starts by itself (a bounded
  // wait: nothing is to arrive).
  EXPECT_FALSE(Client::Has(c.Until(ipcFileCheckDone, 2500ms), ipcFileCheckDone));
}

}  // namespace
}  // namespace velta::update

namespace velta::update {
namespace {

using testing::scenarios::KeyPair;

// With a public key in the registry the manifest and its signature decide. A missing or foreign
// signature already ends the check, while a wrong or missing hash lets check and download pass and
// fails the install. In either case no file may appear.
TEST(ServiceEndToEnd, WithAPublicKeyOnlyASignedUpdateInstalls) {
  enum Kind { kSigned, kUnsigned, kOtherKey, kWrongHash, kFileMissingFromManifest };
  struct Case {
    const char* name;
    Kind kind;
  };
  const Case cases[] = {{"signed", kSigned},
                        {"unsigned", kUnsigned},
                        {"signed by another key", kOtherKey},
                        {"a hash does not match", kWrongHash},
                        {"a file is not listed", kFileMissingFromManifest}};
  // Made once for all cases. Only the public half of the first pair reaches the registry, so a
  // signature by the second is valid in itself but made with the wrong key.
  const KeyPair trusted, other;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Installation inst;
    platform::KeyStore::Open(RootKey::Machine)
        .WriteString(u"Software\\KRM\\Update", u"UpdatePublicKey", platform::Utf8ToUtf16(trusted.PublicPem()));
    UpdateSite site(inst.env.dir() / "site");
    site.AddFile("one.txt", "one");
    site.AddFile("two.txt", "two");
    site.Publish();
    std::string manifest = "release 1\n";
    for (const auto& [f, name] : site.ManifestEntries()) {
      // Leaves out the line for two.txt; the manifest is still signed correctly, so the missing
      // entry is the only fault.
      if (k.kind == kFileMissingFromManifest && f.filename() == "two.txt.zlf") continue;
      std::string hash = Sha256OfFile(f);
      // Changes the first digit to one that surely differs and is still hexadecimal: "3f..."
      // becomes "0f..." and "0f..." becomes "1f...". The line stays well-formed and only the
      // comparison with the file can fail.
      if (k.kind == kWrongHash && f.filename() == "one.txt.zlf") hash[0] = hash[0] == '0' ? '1' : '0';
      manifest += hash + " " + name + "\n";
    }
    if (k.kind != kUnsigned) {
      site.server.AddFile("/update/VT.manifest", manifest);
      // The signature is made over exactly the text that is served, so the manifest must be
      // complete before this.
      site.server.AddFile("/update/VT.manifest.sig", (k.kind == kOtherKey ? other : trusted).Sign(manifest));
    }
    Service svc(inst);
    Client c;
    c.Configure(site);
    c.Send(ipcStartFileCheck);
    if (k.kind == kUnsigned || k.kind == kOtherKey) {
      // The scripts are checked before anything of them is used.
      EXPECT_TRUE(Client::Has(c.UntilProgressing(ipcErrorFileCheck), ipcErrorFileCheck));
    } else {
      ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcUpdateInstallable), ipcUpdateInstallable));
      c.Send(ipcStartInstall);
      const int32_t expected = k.kind == kSigned ? ipcInstallDone : ipcErrorInstall;
      EXPECT_TRUE(Client::Has(c.UntilProgressing(expected), expected));
    }
    // Both files are checked although only one of them is at fault in the last two cases: a set
    // with one bad file must not be installed in part.
    EXPECT_EQ(fs::exists(inst.install / "one.txt"), k.kind == kSigned);
    EXPECT_EQ(fs::exists(inst.install / "two.txt"), k.kind == kSigned);
  }
}

// A signed release older than the one installed is refused (nothing of it
// is used), unless the option "AllowOlderRelease" allows it; a manifest
// that names no release is refused.
TEST(ServiceEndToEnd, AnOlderSignedReleaseIsNotInstalled) {
  // Goes through four releases on one installation: 2 is installed, 1 is refused as older, 3 is
  // refused because its manifest carries no number, and 1 is accepted once the option is set. Each
  // refusal must leave the text of release 2 in place.
  const KeyPair trusted;
  Installation inst;
  testing::scenarios::TrustKey(trusted);
  // Installs the release; false when its check is refused.
  auto release = [&](uint32_t number, const std::string& text, bool name_it) {
    // The folder is named after the release, "site2" or "site3-none", so a manifest without a
    // number does not share a folder with a numbered one.
    UpdateSite site(inst.env.dir() / ("site" + std::to_string(number) + (name_it ? "" : "-none")));
    site.AddFile("one.txt", text);
    site.Publish();
    testing::scenarios::PublishManifest(site, trusted, number);
    if (!name_it) {
      // Replaces the manifest by one without the release line and signs it again. The signature is
      // right, so the refusal can only come from the missing number.
      std::string manifest;
      for (const auto& [f, name] : site.ManifestEntries()) manifest += Sha256OfFile(f) + " " + name + "\n";
      site.Serve("/update/VT.manifest", manifest);
      site.Serve("/update/VT.manifest.sig", trusted.Sign(manifest));
    }
    // Every call starts a new service process, so the number of the installed release has to
    // outlast the one that installed it.
    Service svc(inst);
    Client c;
    c.Configure(site);
    c.Send(ipcStartFileCheck);
    // The check ends refused, or with the update to install.
    c.Send(ipcGetStatus);
    // Two different messages can end the check, but the wait takes only one type. So the loop asks
    // for the status again and again and looks through whatever arrived before each reply. An
    // empty result means that nothing came, and counts as a failure.
    for (;;) {
      const auto got = c.UntilProgressing(ipcStatus);
      if (got.empty()) return false;
      if (Client::Has(got, ipcErrorFileCheck)) return false;
      if (Client::Has(got, ipcUpdateInstallable)) break;
      c.Send(ipcGetStatus);
    }
    c.Send(ipcStartInstall);
    return Client::Has(c.UntilProgressing(ipcInstallDone), ipcInstallDone);
  };
  ASSERT_TRUE(release(2, "release 2", true));
  EXPECT_EQ(ReadText(inst.install / "one.txt"), "release 2");
  EXPECT_FALSE(release(1, "release 1", true));
  EXPECT_EQ(ReadText(inst.install / "one.txt"), "release 2");
  EXPECT_TRUE(LogHas(inst, "\tManifest of VT refused: release 1 is older than release 2, which is installed"));
  EXPECT_FALSE(release(3, "no release", false));
  EXPECT_EQ(ReadText(inst.install / "one.txt"), "release 2");
  EXPECT_TRUE(LogHas(inst, "\tManifest of VT names no release"));
  // Written between two calls, while no service is running; the one started by the next call finds
  // it.
  platform::KeyStore::Open(RootKey::Machine).WriteInteger(kUpdateOptionsKey, u"AllowOlderRelease", 1);
  EXPECT_TRUE(release(1, "release 1", true));
  EXPECT_EQ(ReadText(inst.install / "one.txt"), "release 1");
}

// A file line is a hash of 64 lower-case hexadecimal digits, a space and a name. Both line endings
// and an empty line are accepted, and one bad line makes the whole text invalid.
TEST(UpdateSignature, ManifestLines) {
  struct Case {
    const char* text;
    bool ok;
    size_t count;
  };
  const std::string h(64, 'a');
  // The second name contains a space, so the name must run to the end of the line and not to the
  // next space.
  const std::string ok2 = h + " Velta/a.zlf\r\n" + h + " Velta/b c.zlf\n\n";
  const std::string upper = std::string(64, 'A') + " x\n";
  const std::string short_hash = std::string(63, 'a') + " x\n";
  const std::string no_name = h + " \n";
  // The cases keep pointers into the strings above, which must therefore live as long as the
  // table.
  const Case cases[] = {{ok2.c_str(), true, 2},
                        {"", true, 0},
                        {upper.c_str(), false, 0},
                        {short_hash.c_str(), false, 0},
                        {no_name.c_str(), false, 0}};
  for (const Case& c : cases) {
    const auto m = ParseManifest(c.text);
    ASSERT_EQ(m.has_value(), c.ok) << c.text;
    if (m) {
      EXPECT_EQ(m->size(), c.count) << c.text;
    }
  }
  // Sorted by name; of a name listed twice, the later line.
  // (The lines point into the text, which must outlive them.)
  const std::string twice_text = std::string(64, 'b') + " z\n" + h + " a\n" + std::string(64, 'c') + " z\n";
  const auto twice = ParseManifest(twice_text);
  ASSERT_TRUE(twice.has_value());
  // Three lines give two entries: z with the b hash, a, then z with the c hash become a and z, and
  // z keeps the c hash.
  ASSERT_EQ(twice->size(), 2u);
  EXPECT_EQ((*twice)[0].Name, "a");
  EXPECT_EQ((*twice)[1].Name, "z");
  EXPECT_EQ((*twice)[1].Hash, std::string(64, 'c'));
  // The release line is not a file line; it must name one number once.
  EXPECT_EQ(ParseManifest("release 7\n" + ok2)->size(), 2u);
  EXPECT_EQ(ManifestRelease("release 7\n" + ok2), std::optional<uint32_t>(7));
  // A text without a release line still parses as a manifest, but gives no number.
  EXPECT_EQ(ManifestRelease(ok2), std::nullopt);
  // Two release lines are refused even though each of them is well-formed; neither the first nor
  // the last is chosen.
  EXPECT_EQ(ManifestRelease("release 7\nrelease 8\n"), std::nullopt);
  EXPECT_EQ(ManifestRelease("release x\n"), std::nullopt);
  EXPECT_EQ(ManifestRelease("release \n"), std::nullopt);
  // Scheme and base address are cut off, which leaves the path as the manifest lists it. An
  // address outside the base comes back unchanged, with its scheme, and so cannot be mistaken for
  // a listed name.
  EXPECT_EQ(ManifestName(u"http://srv/update/Velta/a.zlf", u"srv/update"), "Velta/a.zlf");
  EXPECT_EQ(ManifestName(u"https://elsewhere/a.zlf", u"srv/update"), "https://elsewhere/a.zlf");
}

}  // namespace
}  // namespace velta::update

namespace velta::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing::e2e;
using testing::ReadText;
using testing::UpdateSite;
using testing::WriteText;
namespace scenarios = testing::scenarios;

// Gives the scenarios the server's requests in a form that does not depend on this server. The
// function returned keeps a reference, so the site must outlive it, and it reads the log anew on
// each call. A request without a range header gets an empty string.
scenarios::RequestLog LoopbackLog(const UpdateSite& site) {
  return [&site] {
    std::vector<scenarios::SeenRequest> out;
    for (const auto& r : site.server.Log()) {
      auto h = r.headers.find("range");
      out.push_back({r.method, r.path, h == r.headers.end() ? std::string() : h->second});
    }
    return out;
  };
}

TEST(ServiceEndToEnd, UpdateOf203Files) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  scenarios::UpdateOf203Files(inst, site);
}

TEST(ServiceEndToEnd, WithAKeyAnUnsignedUpdateChangesNothing) {
  // Runs the scenario on a new installation each time, so that nothing from the first run can
  // influence the second.
  for (const bool signed_right : {false, true}) {
    SCOPED_TRACE(signed_right ? "signed by the key" : "signed by another key");
    Installation inst;
    UpdateSite site(inst.env.dir() / "site");
    scenarios::UnsignedUpdateChangesNothing(inst, site, signed_right);
  }
}

TEST(ServiceEndToEnd, AFailedDownloadLeavesNothingToInstall) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  scenarios::FailedDownloadInstallsNothing(inst, site, LoopbackLog(site));
}

TEST(ServiceEndToEnd, AFullFileSystemRollsTheInstallBack) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  scenarios::FullFileSystemRollsBack(inst, site);
}

TEST(ServiceEndToEnd, AnOversizedAnswerStopsTheDownload) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  // The scenario decides on path and size, and this function puts them on the loopback server.
  // Only a size is set and no body is built here.
  scenarios::OversizedBodyStopsTheDownload(inst, site, [&](const std::string& path, uint64_t size) {
    testing::HttpTestServer::Resource r;
    r.generated_size = size;
    site.server.Add(path, r);
  });
}

// One script breaks the XML itself, the other is well-formed but holds a value that cannot be read
// as a number. Both must end the check with an error and leave the service idle, which is proved
// by a second check on the same service.
TEST(ServiceEndToEnd, AScriptThatCannotBeReadEndsTheCheck) {
  struct Case {
    const char* name;
    std::string script;
  };
  // A script whose file entry holds an empty integer element.
  dlcommon::TMainStructInfoCollection good;
  auto& root = testing::RootDir(good, u"[VeltaDir]");
  testing::FileEntry(root, u"a.txt", "a");
  // The bad script is made from a good one with a single element changed, so that nothing else in
  // it can cause the refusal.
  std::string empty_int = good.SaveToText();
  const size_t at = empty_int.find("<BuildNumber>0</BuildNumber>");
  // If the element were not found, replace would be called with npos and throw.
  ASSERT_NE(at, std::string::npos);
  empty_int.replace(at, std::string("<BuildNumber>0</BuildNumber>").size(), "<BuildNumber/>");
  const Case cases[] = {{"not well-formed XML", "<STRUCT><STRUCTUREITEM>"}, {"an empty integer element", empty_int}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Installation inst;
    OnRequestOnly();
    UpdateSite site(inst.env.dir() / "site");
    site.AddFile("a.txt", "a");
    site.PublishScriptText(k.script);
    Service svc(inst);
    Client c;
    c.Configure(site);
    c.Send(ipcStartFileCheck);
    auto got = c.UntilProgressing(ipcErrorFileCheck);
    ASSERT_TRUE(Client::Has(got, ipcErrorFileCheck)) << ::testing::PrintToString(Types(got));
    c.Send(ipcGetStatus);
    got = c.UntilProgressing(ipcStatus);
    ASSERT_TRUE(Client::Has(got, ipcStatus));
    // The error message alone does not show that the service has let go of the job; the idle
    // status does.
    EXPECT_EQ(got.back().Data, std::vector<uint8_t>{usIdle});
    // The service is free: a good script is checked at once.
    site.Publish();
    c.Send(ipcStartFileCheck);
    got = c.UntilProgressing(ipcFileCheckDone);
    EXPECT_TRUE(Client::Has(got, ipcFileCheckDone)) << ::testing::PrintToString(Outline(got));
    // A check that was still held by the failed one would be answered with busy.
    EXPECT_FALSE(Client::Has(got, ipcErrorBusy)) << ::testing::PrintToString(Outline(got)) << inst.ServiceLog();
  }
}

// Unlike the orderly stop, the kill gives the service no chance to save anything. The next start
// has to find the transfer from what already lies on the disk, and must go on from the partial
// file.
TEST(ServiceEndToEnd, AKilledServiceTakesItsDownloadOverAtTheNextStart) {
  Installation inst;
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("small.txt", "small");
  std::string big(600000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919) % 26);
  site.AddFile("big.bin", big);
  site.Publish();
  const auto bytes = testing::ReadBytes(site.Work() / "big.bin.zlf");
  {
    testing::HttpTestServer::Resource r;
    r.body.assign(bytes.begin(), bytes.end());
    r.stall_after = bytes.size() / 2;
    r.stall_ms = 20000;
    site.server.Add("/update/Velta/big.bin.zlf", r);
  }
  const fs::path transfers = inst.UpdateDir() / "Transfers";
  auto svc = std::make_unique<Service>(inst);
  {
    Client c;
    c.ConfigureJob(site);
    c.Send(ipcStartFileCheck);
    ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcUpdateDownloadable), ipcUpdateDownloadable));
    const fs::path part = inst.Download() / "Velta" / "big.bin.zlf.part";
    ASSERT_TRUE(WaitWhileServiceWorks([&] {
      std::error_code ec;
      const auto size = fs::file_size(part, ec);
      // The error code is looked at first, because the size returned with an error is the largest
      // possible number.
      return !ec && size >= bytes.size() / 2;
    }));
  }
  // SIGKILL cannot be caught, so no handler of the service runs.
  svc->Stop(SIGKILL);
  svc.reset();
  ASSERT_FALSE(fs::exists(inst.UpdateDir() / "BITSJob.json")) << "killed: nothing was saved";

  // Listens before the service starts, otherwise the status sent at the start could be missed.
  Client c;
  Service again(inst);
  // Unasked, the client hears that a download runs, then that it ended.
  auto got = c.UntilProgressing(ipcStatus);
  ASSERT_TRUE(Client::Has(got, ipcStatus));
  EXPECT_EQ(got.back().Data, std::vector<uint8_t>{usDownloading});
  got = c.UntilProgressing(ipcUpdateInstallable);
  ASSERT_TRUE(Client::Has(got, ipcUpdateInstallable)) << ::testing::PrintToString(Outline(got)) << inst.ServiceLog();
  EXPECT_TRUE(LogHas(inst, "\tTransfer job of an earlier run taken over: "));
  // The range of the resumed transfer.
  bool ranged = false;
  for (const auto& r : site.server.Log()) {
    auto h = r.headers.find("range");
    // Once set it stays set, so a single request with a range for the big file is enough. Without
    // one, the file would have been fetched from its beginning again.
    ranged = ranged || (r.path == "/update/Velta/big.bin.zlf" && h != r.headers.end());
  }
  EXPECT_TRUE(ranged);
  c.Send(ipcStartInstall);
  ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcInstallDone), ipcInstallDone));
  EXPECT_EQ(ReadText(inst.install / "big.bin"), big);
  // No job file stays behind.
  size_t jobs = 0;
  std::error_code ec;
  // If the folder itself is gone, the error code takes the failure and the loop does not run,
  // which also counts as no job left.
  for (const auto& e : fs::directory_iterator(transfers, ec)) jobs += e.path().extension() == ".json";
  EXPECT_EQ(jobs, 0u);
}

// The staged sample installation, as the build stages it, updates without
// anything set by hand.
TEST(ServiceEndToEnd, TheStagedInstallationUpdatesOutOfTheBox) {
  velta::testing::TempDir dir;
  const fs::path stage = dir / "stage";
  {
    std::ofstream m(dir / "manifest.cmake");
    m << "set(STAGE_DIR \"" << stage.string() << "\")\n"
      << "set(STAGE_LIBS \"\")\n"
      << "set(STAGE_PROGRAMS \"" << VELTA_SERVICE_PROGRAM << "\")\n"
      << "set(STAGE_FILES \"\")\n";
  }
  const velta::testing::ChildEnd staged = velta::testing::RunChild(
      {VELTA_CMAKE_COMMAND, "-DMANIFEST=" + (dir / "manifest.cmake").string(), "-P", VELTA_STAGE_SCRIPT});
  ASSERT_TRUE(staged.ExitedWith(0)) << staged;
  // The variables are set before the service is spawned, so that it inherits them, and before the
  // paths are worked out, so that the test process uses the same folders.
  velta::testing::ScopedEnv root("VELTA_ROOT", stage.string());
  velta::testing::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  velta::testing::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
  velta::testing::ScopedEnv slots("VELTA_MAILSLOT_DIR", (dir / "slots").string());
  velta::testing::ScopedEnv run("VELTA_RUN_DIR", (dir / "run").string());
  // The paths are held per process, and the test's own copy has to be worked out anew for the
  // staged folder.
  InitUpdatePaths(UpdatePaths(), u"");
  EXPECT_EQ(GetCustomerInstallDir(), TextFromPath(stage / "bin") + u"/");
  EXPECT_EQ(PathFromText(GetUpdateUpdaterPath()), stage / "bin" / "Veltaselfup");

  UpdateSite site(dir / "site");
  site.AddFile("Veltaplan", kElf + "new");
  site.Publish();
  // The staged copy of the program is started, not the one from the build folder.
  velta::testing::Child svc = Spawn({(stage / "bin" / "Veltasvc").string(), "--foreground", "--root", stage.string()});
  ASSERT_TRUE(svc.WaitUntil([] { return fs::exists(platform::ServiceReadyMarker("Veltasvc")); }, 20s))
      << "not ready: " << svc.Describe();
  Client c;
  // The result is kept and checked only after the service has been stopped, so a failed update
  // still ends in an orderly stop.
  const bool ok = testing::scenarios::CheckDownloadInstall(c, site);
  const velta::testing::ChildEnd stopped = svc.Stop();
  EXPECT_TRUE(stopped.ExitedWith(0)) << stopped;
  EXPECT_TRUE(ok);
  EXPECT_EQ(ReadText(stage / "bin" / "Veltaplan"), kElf + "new");
  // Puts the shared paths back to their initial value, because the staged folder is temporary and
  // a later test in this process must not be left pointing to it.
  UpdatePaths() = TUpdatePaths{};
}

}  // namespace
}  // namespace velta::update
