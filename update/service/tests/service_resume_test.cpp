// An install of the real Veltasvc that a kill (or a damaged journal, a
// planted file, a link put in, a second user's request) interrupts ends
// whole once the service runs again: the restarted service resumes it by the
// same steps as a live install, once it answers, and the client that started
// it hears one end. The service is ended or disturbed at exact points by the
// preloaded library of update/service/testing/kill_at.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "platform/keystore.h"
#include "platform/process.h"
#include "platform/service_host.h"
#include "update/service/tests/kill_point.h"
#include "update/service/tests/script_builder.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/service_scenarios.h"
#include "update/service/tests/two_members.h"
#include "update/service/tests/update_site.h"
#include "update/service/update_signature.h"
#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"

namespace velta::update {
namespace service_resume_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing::e2e;
using testing::EventLines;
using testing::KillPoint;
using testing::ReadText;
using testing::SubDir;
using testing::TStructInfoItem;
using testing::UpdateSite;
using testing::WriteText;

std::string Numbered(int i) {
  char b[32];
  std::snprintf(b, sizeof b, "f_%03d.bin", i);
  return b;
}

// The files f_000.bin ... of the install folder that the site offers anew:
// "old <i>" in the installation, "new <i>" on the site.
void NumberedOldAndNew(UpdateSite& site, const Installation& inst, int n) {
  for (int i = 0; i < n; ++i) {
    site.AddFile(Numbered(i), "new " + std::to_string(i));
    WriteText(inst.install / Numbered(i), "old " + std::to_string(i));
  }
}

// How many of them are the version ("old" or "new").
int CountNumbered(const Installation& inst, const char* version, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    count += ReadText(inst.install / Numbered(i)) == std::string(version) + " " + std::to_string(i);
  }
  return count;
}

// What an install leaves in the update folder only while it runs.
std::vector<fs::path> JournalFiles(const Installation& inst) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(inst.UpdateDir(), ec)) {
    if (e.path().filename().string().find("InstallJournal") != std::string::npos) found.push_back(e.path());
  }
  return found;
}

// Nothing of an install is left: no kept copy or temporary, no journal.
void ExpectNothingLeft(const Installation& inst) {
  EXPECT_EQ(Leftovers({inst.install}), std::vector<fs::path>{});
  EXPECT_EQ(JournalFiles(inst), std::vector<fs::path>{});
}

// Cuts the journal to half its length, as a damaged disk could.
void DamageJournal(const Installation& inst) {
  const fs::path journal = inst.UpdateDir() / "InstallJournal.json";
  const std::string text = ReadText(journal);
  ASSERT_FALSE(text.empty());
  WriteText(journal, text.substr(0, text.size() / 2));
}

void AddDeletedFile(UpdateSite& site, const char* name) {
  TStructInfoItem* gone = site.Root().Add();
  gone->Name = platform::Utf8ToUtf16(name);
  gone->DeleteMe = true;
  gone->EnsureFileInfo().PName = platform::Utf8ToUtf16(std::string(name) + ".zlf");
}

void AddDeletedFolder(UpdateSite& site, const char* name) {
  TStructInfoItem* gone = site.Root().Add();
  gone->Name = platform::Utf8ToUtf16(name);
  gone->SetIsDirectory(true);
  gone->DeleteMe = true;
}

// A complete install (all 200 new files in place, a file and a folder
// deleted) is killed after 50 of its 202 kept copies are gone, and its
// journal is damaged: the restart finishes it forward from the copy of the
// journal: every new file stays, no kept copy is left, and the client hears
// "done" once.
TEST(ServiceResume, ACompleteInstallWithADamagedJournalIsFinishedForward) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  constexpr int kFiles = 200;
  NumberedOldAndNew(site, inst, kFiles);
  AddDeletedFile(site, "gone.txt");
  AddDeletedFolder(site, "olddir");
  site.Publish();
  WriteText(inst.install / "gone.txt", "old gone");
  WriteText(inst.install / "olddir" / "inner.txt", "old inner");
  Client c;
  ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "unlink", ".*.old-*", 50));
  std::vector<TIPCMessage> heard = c.Until(0, 0ms);
  ASSERT_NO_FATAL_FAILURE(DamageJournal(inst));
  {
    Service again(inst);
    HearUntilAndAnswer(c, ipcInstallDone, heard);
    EXPECT_EQ(again.Stop(), 0);
  }
  EXPECT_EQ(Count(heard, ipcInstallDone), 1) << ::testing::PrintToString(Outline(heard));
  EXPECT_EQ(Count(heard, ipcErrorInstall), 0);
  EXPECT_EQ(CountNumbered(inst, "new", kFiles), kFiles);
  EXPECT_FALSE(fs::exists(inst.install / "gone.txt"));
  EXPECT_FALSE(fs::exists(inst.install / "olddir"));
  ExpectNothingLeft(inst);
}

// An install killed half-way, its journal damaged, and the recovery killed
// in turn after five files were put back: the next start goes on from where
// the recovery stood and ends with the whole old installation (the deleted
// file and folder back, the new folder gone), no kept copy, temporary or
// journal left, and the client hears the failure once.
TEST(ServiceResume, AKillDuringTheRecoveryOfADamagedJournalEndsWhole) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  constexpr int kFiles = 20;
  NumberedOldAndNew(site, inst, kFiles);
  AddDeletedFile(site, "gone.txt");
  AddDeletedFolder(site, "olddir");
  site.AddFileTo(SubDir(site.Root(), u"newdir"), "Velta/newdir/", "new.txt", "brand new");
  site.Publish();
  WriteText(inst.install / "gone.txt", "old gone");
  WriteText(inst.install / "olddir" / "inner.txt", "old inner");
  Client c;
  ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "rename", Numbered(10), 1));
  (void)c.Until(0, 0ms);  // what the service said before the kill
  ASSERT_NO_FATAL_FAILURE(DamageJournal(inst));
  std::vector<TIPCMessage> heard;
  {
    std::optional<KillPoint> kill;
    kill.emplace("rename", "f_*.bin", 5);
    Service again(inst);
    kill.reset();
    ASSERT_TRUE(again.WaitEnd(20s)) << "the recovery was not killed";
  }
  fs::remove(platform::ServiceReadyMarker("Veltasvc"));
  for (auto& m : c.Until(0, 0ms)) heard.push_back(std::move(m));
  {
    Service third(inst);
    HearUntilAndAnswer(c, ipcErrorInstall, heard);
    EXPECT_EQ(third.Stop(), 0);
  }
  EXPECT_EQ(Count(heard, ipcErrorInstall), 1) << ::testing::PrintToString(Outline(heard));
  EXPECT_EQ(Count(heard, ipcInstallDone), 0);
  EXPECT_EQ(CountNumbered(inst, "old", kFiles), kFiles);
  EXPECT_EQ(ReadText(inst.install / "gone.txt"), "old gone");
  EXPECT_EQ(ReadText(inst.install / "olddir" / "inner.txt"), "old inner");
  EXPECT_FALSE(fs::exists(inst.install / "newdir"));
  ExpectNothingLeft(inst);
}

// Files named like kept copies that the install did not make (one beside
// the service's program, one that an ordinary user put into a shared folder
// open to everyone) are never put in place, whatever the journal's state:
// with the journal damaged (its copy intact) and with no readable record at
// all.
TEST(ServiceResume, FilesNamedLikeKeptCopiesAreNeverInstalled) {
  for (const bool copy_left : {true, false}) {
    SCOPED_TRACE(copy_left ? "the journal damaged, its copy intact" : "no readable record");
    Installation inst;
    OnRequestOnly();
    UpdateSite site(inst.env.dir() / "site");
    OldAndNew(site, inst, {"a.txt", "b.txt", "c.txt"});
    site.Publish();
    WriteText(inst.install / "Veltasvc", "the service's program");
    const fs::path planted = inst.install / ".Veltasvc.old-0123456789ab";
    WriteText(planted, "planted program");
    const fs::path open_folder = inst.Shared() / "Austausch";
    fs::create_directories(open_folder);
    ::chmod(open_folder.c_str(), 01777);
    WriteText(open_folder / "settings.ini", "root's settings");
    const fs::path planted_shared = open_folder / ".settings.ini.old-00000000abcd";
    WriteText(planted_shared, "an ordinary user's file");
    ::chown(planted_shared.c_str(), 65534, 65534);
    Client c;
    ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "rename", "b.txt", 1));
    (void)c.Until(0, 0ms);
    ASSERT_NO_FATAL_FAILURE(DamageJournal(inst));
    if (!copy_left) {
      for (const fs::path& f : JournalFiles(inst)) {
        if (f.filename() != "InstallJournal.json") fs::remove(f);
      }
    }
    {
      Service again(inst);
      const auto got = c.UntilProgressing(ipcErrorInstall);
      EXPECT_TRUE(Client::Has(got, ipcErrorInstall)) << ::testing::PrintToString(Outline(got));
      EXPECT_EQ(again.Stop(), 0);
    }
    EXPECT_EQ(ReadText(inst.install / "Veltasvc"), "the service's program");
    EXPECT_EQ(ReadText(planted), "planted program");
    EXPECT_EQ(ReadText(open_folder / "settings.ini"), "root's settings");
    EXPECT_EQ(ReadText(planted_shared), "an ordinary user's file");
    if (copy_left) {
      EXPECT_TRUE(AllAre(inst, "old", {"a.txt", "b.txt", "c.txt"}));
    }
  }
}

// A recovery from the copy of a damaged journal leaves nothing of the
// install behind: not the new file's temporary that was being written when
// the service was killed, not the new files and the folder made for them,
// not the damaged journal.
TEST(ServiceResume, ARecoveryFromADamagedJournalLeavesNothingBehind) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("a.txt", "new a");
  site.AddFile("b.txt", "new b");
  site.AddFileTo(SubDir(site.Root(), u"newdir"), "Velta/newdir/", "new.txt", "brand new");
  site.AddFile("c.txt", "new c");
  site.Publish();
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) WriteText(inst.install / n, std::string("old ") + n);
  Client c;
  ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "create", ".new.txt.tmp-*", 1));
  (void)c.Until(0, 0ms);
  bool temporary = false;
  for (const fs::path& f : Leftovers({inst.install})) temporary = temporary || f.parent_path().filename() == "newdir";
  ASSERT_TRUE(temporary) << "killed while the new file's temporary was written";
  ASSERT_NO_FATAL_FAILURE(DamageJournal(inst));
  {
    Service again(inst);
    const auto got = c.UntilProgressing(ipcErrorInstall);
    EXPECT_TRUE(Client::Has(got, ipcErrorInstall)) << ::testing::PrintToString(Outline(got));
    EXPECT_EQ(again.Stop(), 0);
  }
  EXPECT_TRUE(AllAre(inst, "old", {"a.txt", "b.txt", "c.txt"}));
  EXPECT_FALSE(fs::exists(inst.install / "newdir"));
  ExpectNothingLeft(inst);
}

// The folder of a new file is swapped for a link to a folder outside the
// installation right after the recovery has looked at it (the first time
// the service opens it): the recovery removes the new file in the folder it
// looked at and nothing outside.
TEST(ServiceResume, ALinkSwappedInDuringTheRecoveryIsNotFollowed) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("a.txt", "new a");
  site.AddFileTo(SubDir(site.Root(), u"sub"), "Velta/sub/", "new.txt", "brand new");
  site.AddFile("b.txt", "new b");
  site.Publish();
  WriteText(inst.install / "a.txt", "old a");
  WriteText(inst.install / "b.txt", "old b");
  fs::create_directories(inst.install / "sub");
  const fs::path outside = inst.env.dir() / "outside";
  WriteText(outside / "new.txt", "a file outside");
  fs::create_directory_symlink(outside, inst.install / "sublink");
  Client c;
  // A new file is put in place as a second link of its temporary.
  ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "rename,link", "new.txt", 1));
  (void)c.Until(0, 0ms);
  ASSERT_EQ(ReadText(inst.install / "sub" / "new.txt"), "brand new");
  {
    std::optional<KillPoint> swap;
    swap.emplace("openat", "sub", 1, std::nullopt, std::pair{inst.install / "sub", inst.install / "sublink"});
    Service again(inst);
    swap.reset();
    const auto got = c.UntilProgressing(ipcErrorInstall);
    EXPECT_TRUE(Client::Has(got, ipcErrorInstall)) << ::testing::PrintToString(Outline(got));
    EXPECT_EQ(again.Stop(), 0);
  }
  ASSERT_TRUE(fs::is_symlink(inst.install / "sub")) << "the folder was swapped";
  EXPECT_EQ(ReadText(outside / "new.txt"), "a file outside");
  EXPECT_FALSE(fs::exists(inst.install / "sublink" / "new.txt"));
  EXPECT_EQ(ReadText(inst.install / "a.txt"), "old a");
}

// At the end of a complete install the removals of the kept copies are on
// the disk (their folder flushed) before the journal goes; otherwise a
// power cut could bring kept copies back with no journal to remove them.
TEST(ServiceResume, TheKeptCopiesAreGoneOnTheDiskBeforeTheJournalGoes) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  OldAndNew(site, inst, {"a.txt", "b.txt", "c.txt"});
  site.Publish();
  const fs::path log = inst.env.dir() / "events.log";
  Client c;
  {
    std::optional<KillPoint> watch;
    watch.emplace("none", "none", 1, log.string());
    Service svc(inst);
    watch.reset();
    ASSERT_TRUE(CheckInstallable(c, site));
    c.Send(ipcStartInstall);
    ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcInstallDone), ipcInstallDone));
    EXPECT_EQ(svc.Stop(), 0);
  }
  const std::vector<std::string> lines = EventLines(log);
  const std::string journal_gone = "unlink " + (inst.UpdateDir() / "InstallJournal.json").string();
  const std::string kept_gone = "unlink " + inst.install.string() + "/.";
  size_t last_kept = lines.size(), gone = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(kept_gone, 0) == 0 && lines[i].find(".old-") != std::string::npos) last_kept = i;
    if (lines[i] == journal_gone) gone = i;
  }
  ASSERT_LT(last_kept, lines.size()) << ReadText(log);
  ASSERT_LT(gone, lines.size()) << ReadText(log);
  ASSERT_LT(last_kept, gone) << ReadText(log);
  bool flushed = false;
  for (size_t i = last_kept + 1; i < gone; ++i) {
    flushed = flushed || lines[i] == "syncfs " + inst.install.string() || lines[i] == "fsync " + inst.install.string();
  }
  EXPECT_TRUE(flushed) << ReadText(log);
}

// An install killed right after the service began writing its journal (the
// first time, before the journal is in place, and the second time): the
// install was taken on, and its client hears its end after the restart,
// once, whether or not it was told that the install runs. The installation
// is the old one.
TEST(ServiceResume, AClientWhoseInstallWasTakenOnHearsItsEndAfterAnEarlyKill) {
  for (const int at : {1, 2}) {
    SCOPED_TRACE("killed at the journal's file " + std::to_string(at));
    Installation inst;
    OnRequestOnly();
    UpdateSite site(inst.env.dir() / "site");
    site.AddFile("a.txt", "new a");
    site.Publish();
    WriteText(inst.install / "a.txt", "old a");
    Client c;
    ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "create", ".InstallJournal.json.*", at));
    std::vector<TIPCMessage> heard = c.Until(0, 0ms);
    {
      Service again(inst);
      HearUntilAndAnswer(c, ipcErrorInstall, heard);
      EXPECT_EQ(again.Stop(), 0);
    }
    EXPECT_EQ(Count(heard, ipcErrorInstall), 1) << ::testing::PrintToString(Outline(heard));
    EXPECT_EQ(Count(heard, ipcInstallDone), 0);
    EXPECT_EQ(ReadText(inst.install / "a.txt"), "old a");
    EXPECT_EQ(JournalFiles(inst), std::vector<fs::path>{});
  }
}

// The update client's program is replaced once the client has ended, after
// the install's end is reported. A kill while the service waits for the
// client, and a kill after the program was replaced but before the journal
// went, leave the step to the next start: the program is replaced once, the
// end is not reported again, and nothing of the install stays.
TEST(ServiceResume, TheClientsProgramIsReplacedAfterAKillWhileTheServiceWaitsForTheClient) {
  Installation inst;
  OnRequestOnly();
  platform::KeyStore::Open(platform::RootKey::Machine)
      .WriteInteger(u"Software\\KRM\\Update", u"ClientExitTimeout", 120);
  UpdateSite site(inst.env.dir() / "site");
  const std::string new_client = kElf + "new client";
  site.AddFile("Veltaupdate", new_client);
  site.Publish();
  // A stand-in for the running client: a copy of sleep under its name.
  const fs::path client = inst.install / "Veltaupdate";
  fs::copy_file("/bin/sleep", client);
  const std::string old_client = ReadText(client);
  velta::testing::Child running = Spawn({client.string(), "120"});
  ASSERT_TRUE(running.WaitUntil([&] { return platform::IsProcessRunning(client); }, 20s)) << running.Describe();
  Client c;
  std::vector<TIPCMessage> heard;
  {
    Service svc(inst);
    ASSERT_TRUE(CheckInstallable(c, site));
    c.Send(ipcStartInstall);
    heard = c.UntilProgressing(ipcClientNeedsUpdate);
    ASSERT_EQ(Count(heard, ipcInstallDone), 1) << ::testing::PrintToString(Outline(heard));
    ASSERT_EQ(heard.back().MessageType, ipcClientNeedsUpdate);
    // Killed while it waits for the client.
    svc.Stop(SIGKILL);
    fs::remove(platform::ServiceReadyMarker("Veltasvc"));
  }
  EXPECT_EQ(ReadText(client), old_client);
  ASSERT_EQ(JournalFiles(inst).size(), 2u) << "the journal and its copy stay for the step";
  {
    // Killed as the journal goes, after the program was replaced.
    std::optional<KillPoint> kill;
    kill.emplace("unlink", "InstallJournal.json", 1);
    Service svc(inst);
    kill.reset();
    std::vector<TIPCMessage> again = c.UntilProgressing(ipcClientNeedsUpdate);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back().MessageType, ipcClientNeedsUpdate) << "the client is told again";
    for (auto& m : again) heard.push_back(std::move(m));
    running.Stop();
    ASSERT_TRUE(svc.WaitEnd(20s)) << "the kill point was not reached";
    fs::remove(platform::ServiceReadyMarker("Veltasvc"));
  }
  EXPECT_EQ(ReadText(client), new_client);
  {
    Service svc(inst);
    // The step ends with no message to the client: its journal goes (the
    // answer to a request alone may come before the resumed step ends).
    EXPECT_TRUE(WaitWhileServiceWorks([&] { return JournalFiles(inst).empty(); }));
    for (auto& m : HeardUntilAnswer(c)) heard.push_back(std::move(m));
    EXPECT_EQ(svc.Stop(), 0);
  }
  EXPECT_EQ(ReadText(client), new_client);
  EXPECT_EQ(Count(heard, ipcInstallDone), 1) << ::testing::PrintToString(Outline(heard));
  EXPECT_EQ(Count(heard, ipcErrorInstall), 0) << ::testing::PrintToString(Outline(heard));
  ExpectNothingLeft(inst);
  // Neither the packed nor the unpacked program stays in the download folder.
  std::vector<fs::path> downloaded;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(inst.Download(), ec)) {
    if (e.is_regular_file()) downloaded.push_back(e.path());
  }
  EXPECT_EQ(downloaded, std::vector<fs::path>{});
}

// A second member of the admin group asks for a check while the first
// member's install runs: the request is refused and changes nothing of the
// install, whose end still reaches the first member.
TEST(ServiceResume, ARefusedRequestLeavesTheEndOfTheRunningInstallToItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "sending as other users needs root";
  Installation inst;
  OnRequestOnly();
  const TwoMembers members(inst);
  UpdateSite site(inst.env.dir() / "site");
  for (int i = 0; i < 20; ++i) site.AddFile(Numbered(i), "new " + std::to_string(i));
  site.Publish();
  Service svc(inst);
  Client c;
  ASSERT_TRUE(CheckInstallable(c, site));
  ASSERT_TRUE(TwoMembers::GiveClientSlotToFirst());
  // The refused check is handled right after the install's start, before
  // the install can end.
  ASSERT_TRUE(TwoMembers::SendBoth(svc.pid(), "ipcStartInstall", "ipcStartFileCheck"));
  // (The test's own requests are not answered on the owner's slot.)
  const auto got = c.UntilProgressing(ipcInstallDone);
  EXPECT_TRUE(Client::Has(got, ipcInstallDone)) << ::testing::PrintToString(Outline(got));
  EXPECT_TRUE(LogHas(inst, "\tError: Busy"));
  EXPECT_EQ(ReadText(inst.install / Numbered(19)), "new 19");
}

// A check that the signed manifest makes fail is reported once: the
// service's own interval check does not start it again at once (its
// automatic checks are on, and no check has succeeded yet).
TEST(ServiceResume, ARefusedCheckIsReportedOnce) {
  Installation inst;
  TUpdateSettings settings;
  settings.AllowCheckForUpdates = acAutoOnSystemStart;
  SaveUpdateSettings(settings, false);
  const testing::scenarios::KeyPair trusted, other;
  testing::scenarios::TrustKey(trusted);
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("a.txt", "new a");
  site.Publish();
  testing::scenarios::PublishManifest(site, other);
  std::vector<TIPCMessage> heard;
  {
    Service svc(inst);
    Client c;
    c.Configure(site);
    c.Send(ipcStartFileCheck);
    heard = c.UntilProgressing(ipcErrorFileCheck);
    ASSERT_TRUE(Client::Has(heard, ipcErrorFileCheck)) << ::testing::PrintToString(Outline(heard));
    for (auto& m : HeardUntilAnswer(c)) heard.push_back(std::move(m));
    EXPECT_EQ(svc.Stop(), 0);
  }
  EXPECT_EQ(Count(heard, ipcErrorFileCheck), 1) << ::testing::PrintToString(Outline(heard));
  int starts = 0;
  const std::string log = inst.ServiceLog();
  for (size_t p = 0; (p = log.find("+TUpdateManager.FileCheck_Start", p)) != std::string::npos; ++p) ++starts;
  EXPECT_EQ(starts, 1) << "checks started";
}

// ---- post-install modules ----

// A module of the administrator's command that holds a lock while it runs
// (a second run beside it notes "concurrent"), puts its process id in place
// whole and only then notes its start, so that a start seen in the log has
// its id to read, and waits until the test lets it end.
struct BlockingModule {
  fs::path dir;
  fs::path log, lock, pid, release, script;
  explicit BlockingModule(const Installation& inst)
      : dir(inst.env.dir() / "module"),
        log(dir / "module.log"),
        lock(dir / "module.lock"),
        pid(dir / "module.pid"),
        release(dir / "release"),
        script(dir / "module.sh") {
    fs::create_directories(dir);
    WriteText(script, "exec 9>>'" + lock.string() + "'\n" + "flock -n 9 || echo concurrent >> '" + log.string() +
                          "'\n" + "echo $$ > '" + pid.string() + ".new' && mv '" + pid.string() + ".new' '" +
                          pid.string() + "'\n" + "echo start >> '" + log.string() + "'\n" + "while [ ! -e '" +
                          release.string() + "' ]; do sleep 0.05; done\n" + "echo end >> '" + log.string() + "'\n");
    SetModuleCommand({"/bin/sh", script.string(), "%1"});
  }
  ~BlockingModule() { Release(); }
  void Release() const { WriteText(release, ""); }
  // The n-th start has been noted (the service starts it).
  bool Started(int n) const {
    return WaitWhileServiceWorks([&] { return Lines() >= n; });
  }
  int Lines() const {
    const std::string text = ReadText(log);
    int n = 0;
    for (size_t p = 0; (p = text.find("start", p)) != std::string::npos; ++p) ++n;
    return n;
  }
  pid_t Pid() const { return static_cast<pid_t>(std::atoi(ReadText(pid).c_str())); }
  static bool Gone(pid_t p) {
    const std::string stat = ReadText("/proc/" + std::to_string(p) + "/stat");
    const size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
  }
};

// Lets the module end when the scope ends (before a service declared
// earlier is stopped, which may wait for the module).
struct ReleaseAtEnd {
  const BlockingModule& module;
  ~ReleaseAtEnd() { module.Release(); }
};

void AddModuleFile(UpdateSite& site) {
  site.AddFile("server.so", "the server");
  site.Root()[site.Root().Count() - 1]->EnsureExecModule().Items().Add()->Name = u"RegCOMServer";
}

// A module still runs when the service is killed: its process ends with the
// service, and the restart runs it again only once nothing of the first run
// is left (never two at the same time); a stop (SIGTERM) while it runs ends
// it as well. The client hears "done" once.
TEST(ServiceResume, AModuleEndsWithTheServiceAndNeverRunsTwiceAtOnce) {
  for (const int sig : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(sig == SIGKILL ? "killed" : "stopped");
    Installation inst;
    OnRequestOnly();
    const BlockingModule module(inst);
    UpdateSite site(inst.env.dir() / "site");
    AddModuleFile(site);
    site.AddFile("data.txt", "new data");
    site.Publish();
    WriteText(inst.install / "data.txt", "old data");
    Client c;
    std::vector<TIPCMessage> heard;
    {
      Service svc(inst);
      ASSERT_TRUE(CheckInstallable(c, site));
      c.Send(ipcStartInstall);
      ASSERT_TRUE(module.Started(1));
      const pid_t first = module.Pid();
      ASSERT_GT(first, 0);
      ASSERT_EQ(::kill(svc.pid(), sig), 0);
      EXPECT_TRUE(WaitWhileWorking(
          first, [&] { return BlockingModule::Gone(first); }, 20s))
          << "the module outlived the service";
      if (!BlockingModule::Gone(first)) module.Release();
      EXPECT_TRUE(svc.WaitEnd(20s));
      heard = c.Until(0, 0ms);
    }
    fs::remove(platform::ServiceReadyMarker("Veltasvc"));
    {
      Service again(inst);
      const ReleaseAtEnd release{module};
      ASSERT_TRUE(module.Started(2));
      module.Release();
      HearUntilAndAnswer(c, ipcInstallDone, heard);
      EXPECT_EQ(again.Stop(), 0);
    }
    EXPECT_EQ(ReadText(module.log), "start\nstart\nend\n");
    EXPECT_EQ(Count(heard, ipcInstallDone), 1) << ::testing::PrintToString(Outline(heard));
    EXPECT_EQ(Count(heard, ipcErrorInstall), 0);
    EXPECT_EQ(ReadText(inst.install / "data.txt"), "new data");
    EXPECT_EQ(JournalFiles(inst), std::vector<fs::path>{});
  }
}

// The modules that a restart still has to run run as a step of the resumed
// install, not inside the service's start: the service answers while a
// module runs, says that it installs, and reports the end when the module
// is done.
TEST(ServiceResume, TheServiceAnswersWhileTheResumedInstallRunsItsModules) {
  Installation inst;
  OnRequestOnly();
  const BlockingModule module(inst);
  UpdateSite site(inst.env.dir() / "site");
  AddModuleFile(site);
  site.AddFile("data.txt", "new data");
  site.Publish();
  WriteText(inst.install / "data.txt", "old data");
  Client c;
  // Killed right after the completion mark, as the first kept copy goes.
  ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "unlink", ".*.old-*", 1));
  (void)c.Until(0, 0ms);
  ASSERT_EQ(module.Lines(), 0);
  Service again(inst);
  const ReleaseAtEnd release{module};
  ASSERT_TRUE(module.Started(1));
  c.Send(ipcGetStatus);
  const auto status = c.UntilProgressing(ipcStatus);
  ASSERT_TRUE(Client::Has(status, ipcStatus)) << ::testing::PrintToString(Outline(status));
  EXPECT_EQ(status.back().Data, std::vector<uint8_t>{usInstalling});
  EXPECT_EQ(ReadText(module.log), "start\n");
  module.Release();
  const auto got = c.UntilProgressing(ipcInstallDone);
  EXPECT_TRUE(Client::Has(got, ipcInstallDone)) << ::testing::PrintToString(Outline(got));
  EXPECT_EQ(ReadText(module.log), "start\nend\n");
}

// ---- every journal step ----

// An install with replaced, new and deleted files, a new folder, a deleted
// folder and a module is killed right after each step of its journal (each
// write and removal of the journal and of its copy, as a run without kill
// makes them), and its recovery is killed once more at the recovery's first
// journal step. The third start ends it: the installation is the whole old
// or the whole new one, the client heard one end and the right one, the
// module ran once when the install completed, and nothing of the install is
// left.
class ServiceResumeKills : public ::testing::TestWithParam<int> {};

TEST_P(ServiceResumeKills, AKillAtEveryJournalStepTwiceInARowEndsWholeWithOneEndMessage) {
  Installation inst;
  OnRequestOnly();
  const fs::path ran = inst.env.dir() / "modules.log";
  LogModulesTo(ran);
  UpdateSite site(inst.env.dir() / "site");
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) site.AddFile(n, std::string("new ") + n);
  AddModuleFile(site);
  site.AddFileTo(SubDir(site.Root(), u"newdir"), "Velta/newdir/", "new.txt", "brand new");
  AddDeletedFile(site, "gone.txt");
  AddDeletedFolder(site, "olddir");
  site.Publish();
  auto write_old = [&] {
    fs::remove_all(inst.install);
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) WriteText(inst.install / n, std::string("old ") + n);
    WriteText(inst.install / "gone.txt", "old gone");
    WriteText(inst.install / "olddir" / "inner.txt", "old inner");
    fs::remove(ran);
  };
  enum class Outcome { Old, New, Mixed };
  auto outcome = [&] {
    const bool old_files = AllAre(inst, "old", {"a.txt", "b.txt", "c.txt"}) &&
                           ReadText(inst.install / "gone.txt") == "old gone" &&
                           ReadText(inst.install / "olddir" / "inner.txt") == "old inner" &&
                           !fs::exists(inst.install / "newdir") && !fs::exists(inst.install / "server.so");
    const bool new_files = AllAre(inst, "new", {"a.txt", "b.txt", "c.txt"}) && !fs::exists(inst.install / "gone.txt") &&
                           !fs::exists(inst.install / "olddir") &&
                           ReadText(inst.install / "newdir" / "new.txt") == "brand new" &&
                           ReadText(inst.install / "server.so") == "the server";
    return old_files ? Outcome::Old : new_files ? Outcome::New : Outcome::Mixed;
  };

  // The journal steps of an install without a kill, and the downloads it
  // used (each run below installs from copies of them).
  const fs::path log = inst.env.dir() / "events.log";
  const fs::path cache = inst.env.dir() / "downloaded";
  std::vector<std::pair<std::string, std::string>> steps;  // call, file name
  Client c;
  {
    write_old();
    std::optional<KillPoint> watch;
    watch.emplace("none", "none", 1, log.string());
    Service svc(inst);
    watch.reset();
    ASSERT_TRUE(CheckInstallable(c, site));
    fs::copy(inst.Download(), cache, fs::copy_options::recursive);
    c.Send(ipcStartInstall);
    ASSERT_TRUE(Client::Has(c.UntilProgressing(ipcInstallDone), ipcInstallDone));
    EXPECT_EQ(svc.Stop(), 0);
    ASSERT_EQ(outcome(), Outcome::New);
    std::string folder = inst.UpdateDir().string();
    if (folder.back() != '/') folder += '/';
    for (const std::string& line : EventLines(log)) {
      const size_t blank = line.find(' ');
      const std::string call = line.substr(0, blank), path = line.substr(blank + 1);
      if ((call == "rename" || call == "unlink") && path.rfind(folder + "InstallJournal", 0) == 0 &&
          path.find('/', folder.size()) == std::string::npos) {
        steps.emplace_back(call, path.substr(folder.size()));
      }
    }
  }
  ASSERT_GE(steps.size(), 4u);
  // This case's share of the steps.
  constexpr int kCases = 4;
  int ended_old = 0, ended_new = 0;
  for (size_t k = static_cast<size_t>(GetParam()); k < steps.size(); k += kCases) {
    int nth = 0;
    for (size_t j = 0; j <= k; ++j) nth += steps[j] == steps[k];
    SCOPED_TRACE("killed after " + steps[k].first + " " + steps[k].second + " #" + std::to_string(nth));
    write_old();
    fs::remove_all(inst.Download());
    fs::copy(cache, inst.Download(), fs::copy_options::recursive);
    std::vector<TIPCMessage> heard;
    ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, steps[k].first, steps[k].second, nth));
    for (auto& m : c.Until(0, 0ms)) heard.push_back(std::move(m));
    {
      // The recovery's first journal step ends it; with no journal left
      // (at most its copy, which goes at the start) there is no recovery,
      // and the service is stopped once it answers.
      const bool pending = fs::exists(inst.UpdateDir() / "InstallJournal.json");
      std::optional<KillPoint> kill;
      if (pending) kill.emplace("rename,unlink", "InstallJournal*", 1);
      Service second(inst);
      kill.reset();
      if (pending) {
        ASSERT_TRUE(second.WaitEnd(20s)) << "the recovery made no journal step";
      } else {
        for (auto& m : HeardUntilAnswer(c)) heard.push_back(std::move(m));
        EXPECT_EQ(second.Stop(), 0);
      }
    }
    fs::remove(platform::ServiceReadyMarker("Veltasvc"));
    for (auto& m : c.Until(0, 0ms)) heard.push_back(std::move(m));
    {
      Service third(inst);
      for (auto& m : HeardUntilAnswer(c)) heard.push_back(std::move(m));
      // Nothing is left to do once the journal is gone.
      ASSERT_TRUE(WaitWhileServiceWorks([&] { return JournalFiles(inst).empty(); }));
      for (auto& m : HeardUntilAnswer(c)) heard.push_back(std::move(m));
      EXPECT_EQ(third.Stop(), 0);
    }
    const Outcome o = outcome();
    EXPECT_NE(o, Outcome::Mixed);
    (o == Outcome::New ? ended_new : ended_old) += 1;
    const int done = Count(heard, ipcInstallDone), failed = Count(heard, ipcErrorInstall);
    EXPECT_EQ(done + failed, 1) << ::testing::PrintToString(Outline(heard));
    EXPECT_EQ(done, o == Outcome::New ? 1 : 0) << ::testing::PrintToString(Outline(heard));
    if (o == Outcome::New) {
      EXPECT_EQ(ReadText(ran), (inst.install / "server.so").string() + "\n");
    }
    ExpectNothingLeft(inst);
  }
  std::printf("%zu journal steps; this case's kills: %d ended old, %d ended new\n", steps.size(), ended_old, ended_new);
}

INSTANTIATE_TEST_SUITE_P(Steps, ServiceResumeKills, ::testing::Range(0, 4));

}  // namespace
}  // namespace service_resume_test
}  // namespace velta::update
