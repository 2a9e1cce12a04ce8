// What the real Veltasvc does at its start with the journal of an install
// that did not end: a finished install is recorded and reported as a live
// one would be, once; a journal is believed no further than the
// installation. The service is ended at exact points by a preloaded library
// (the N-th rename, link or unlink of a path).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "platform/keystore.h"
#include "platform/service_host.h"
#include "update/service/tests/kill_point.h"
#include "update/service/tests/script_builder.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/service_scenarios.h"
#include "update/service/tests/update_site.h"
#include "update/service/update_signature.h"
#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"

namespace velta::update {
namespace service_recovery_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing::e2e;
using testing::KillPoint;
using testing::ReadText;
using testing::UpdateSite;
using testing::WriteText;
using testing::scenarios::KeyPair;

double LastUpdateInstalled() {
  double installed = 0;
  return RegReadDateTime(RootKey::Machine, kVeltaKey, kLastUpdateInstalledValue, installed) ? installed : 0;
}

// Signed release 1 is installed; the install of release 2 is killed right
// after the journal's completion mark, or right after the journal went. The
// restart leaves release 2 recorded as installed, the client has heard
// "done" exactly once, and release 1 served again is refused as older.
TEST(ServiceRecovery, AFinishedInstallIsRecordedAndReportedOnceWhereverItWasKilled) {
  struct Case {
    const char* name;
    const char* call;
    const char* path;
    int at;
    bool journal_left;     // the journal is there after the kill
    bool restart_reports;  // the restarted service reports the end
  };
  // (The journal's first write is at the install's start, its second once
  // the set is known.) The mark that the journal's removal has begun comes
  // after the end was reported: the restart finishes the removal and does
  // not report again.
  const Case cases[] = {
      {"after the completion mark", "rename", "InstallJournal.json", 3, true, true},
      {"after the removal's mark", "create", ".InstallJournal.json.ended", 1, true, false},
      {"after the journal went", "unlink", "InstallJournal.json", 1, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const KeyPair trusted;
    Installation inst;
    OnRequestOnly();
    testing::scenarios::TrustKey(trusted);
    UpdateSite one(inst.env.dir() / "site1");
    one.AddFile("one.txt", "release 1");
    one.Publish();
    testing::scenarios::PublishManifest(one, trusted, 1);
    UpdateSite two(inst.env.dir() / "site2");
    two.AddFile("one.txt", "release 2");
    two.AddFile("two.txt", "new in release 2");
    two.Publish();
    testing::scenarios::PublishManifest(two, trusted, 2);
    Client c;
    {
      Service svc(inst);
      ASSERT_TRUE(testing::scenarios::CheckDownloadInstall(c, one));
      EXPECT_EQ(InstalledRelease(u"VT"), 1u);
    }
    const fs::path journal = inst.UpdateDir() / "InstallJournal.json";
    std::vector<TIPCMessage> heard;
    int sig = 0;
    ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, two, k.call, k.path, k.at, &sig));
    EXPECT_EQ(sig, SIGKILL);
    heard = c.Until(0, 0ms);
    EXPECT_EQ(fs::exists(journal), k.journal_left);
    // Heard before the kill where the restart does not report it.
    EXPECT_EQ(Count(heard, ipcInstallDone), k.restart_reports ? 0 : 1) << ::testing::PrintToString(Outline(heard));
    fs::remove(platform::ServiceReadyMarker("Veltasvc"));
    {
      Service again(inst);
      // The restarted service ends the install once it runs.
      if (k.restart_reports) {
        for (auto& m : c.UntilProgressing(ipcInstallDone)) heard.push_back(std::move(m));
      } else {
        EXPECT_TRUE(WaitWhileServiceWorks([&] { return !fs::exists(journal); }));
      }
      for (auto& m : HeardUntilAnswer(c)) heard.push_back(std::move(m));
      EXPECT_EQ(Count(heard, ipcInstallDone), 1) << ::testing::PrintToString(Outline(heard));
      EXPECT_EQ(Count(heard, ipcErrorInstall), 0);
      EXPECT_FALSE(fs::exists(journal));
      EXPECT_EQ(ReadText(inst.install / "one.txt"), "release 2");
      EXPECT_EQ(ReadText(inst.install / "two.txt"), "new in release 2");
      EXPECT_EQ(InstalledRelease(u"VT"), 2u);
      EXPECT_NE(LastUpdateInstalled(), 0);
      // Release 1 again: refused as older than the one installed.
      c.Configure(one);
      c.Send(ipcStartFileCheck);
      const auto got = c.UntilProgressing(ipcErrorFileCheck);
      EXPECT_TRUE(Client::Has(got, ipcErrorFileCheck)) << ::testing::PrintToString(Outline(got));
      EXPECT_TRUE(LogHas(inst, "\tManifest of VT refused: release 1 is older than release 2, which is installed"));
      EXPECT_EQ(ReadText(inst.install / "one.txt"), "release 2");
    }
  }
}

// An install killed right after it was taken on (the mark naming whom to
// tell is made, the journal not yet in place): the killed service said
// nothing; the restart tells the client once that the install failed,
// removes the mark, and the installation stays as it was.
TEST(ServiceRecovery, AnInstallKilledBeforeItsJournalIsReportedFailedOnce) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  OldAndNew(site, inst, {"a.txt", "b.txt"});
  site.Publish();
  const fs::path journal = inst.UpdateDir() / "InstallJournal.json";
  auto marks = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(inst.UpdateDir())) {
      n += e.path().filename().string().rfind(".InstallJournal.json.begun-", 0) == 0;
    }
    return n;
  };
  Client c;
  ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "create", ".InstallJournal.json.begun-*", 1));
  std::vector<TIPCMessage> heard = c.Until(0, 0ms);
  EXPECT_EQ(Count(heard, ipcErrorInstall) + Count(heard, ipcInstallDone), 0)
      << ::testing::PrintToString(Outline(heard));
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(marks(), 1);
  {
    Service again(inst);
    HearUntilAndAnswer(c, ipcErrorInstall, heard);
    EXPECT_EQ(again.Stop(), 0);
  }
  EXPECT_EQ(Count(heard, ipcErrorInstall), 1) << ::testing::PrintToString(Outline(heard));
  EXPECT_EQ(Count(heard, ipcInstallDone), 0);
  EXPECT_EQ(marks(), 0);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_TRUE(AllAre(inst, "old", {"a.txt", "b.txt"}));
  EXPECT_EQ(Leftovers({inst.install}), std::vector<fs::path>{});
}

// An update of the service's own program and a data file, killed right
// after the completion mark: the restart puts the data file in place, but
// the program is not replaced (no self-updater here), so the client never
// hears "done" and "LastUpdateInstalled" stays unwritten.
TEST(ServiceRecovery, ARecoveredSelfUpdateWhoseProgramWasNotReplacedIsNotDone) {
  Installation inst;
  OnRequestOnly();
  const fs::path program = CopyServiceProgram(inst);
  const std::string old_program = ReadText(program);
  UpdateSite site(inst.env.dir() / "site");
  site.AddFile("Veltasvc", kElf + "the new service");
  site.AddFile("data.txt", "new data");
  site.Publish();
  WriteText(inst.install / "data.txt", "old data");
  Client c;
  std::vector<TIPCMessage> heard;
  ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "rename", "InstallJournal.json", 3, nullptr, program));
  heard = c.Until(0, 0ms);
  fs::remove(platform::ServiceReadyMarker("Veltasvc"));
  Service again(inst, true, program);
  HearUntilAndAnswer(c, ipcErrorInstall, heard);
  EXPECT_EQ(Count(heard, ipcInstallDone), 0) << ::testing::PrintToString(Outline(heard));
  EXPECT_EQ(Count(heard, ipcErrorInstall), 1) << ::testing::PrintToString(Outline(heard));
  EXPECT_EQ(ReadText(inst.install / "data.txt"), "new data");
  EXPECT_EQ(ReadText(program), old_program);
  EXPECT_EQ(LastUpdateInstalled(), 0);
  EXPECT_FALSE(fs::exists(inst.UpdateDir() / "InstallJournal.json"));
}

// An install with a post-install module (an administrator's command that
// notes the file it is given), killed at each point after the journal's
// completion mark, or not killed at all and the service started again: the
// module has run exactly once on the installed file, and the client heard
// "done" once.
TEST(ServiceRecovery, APostInstallModuleRunsOnceWhereverTheInstallWasKilled) {
  struct Case {
    const char* name;
    const char* call;  // none: not killed
    int at;
  };
  // (The journal is written at the install's start, once the set is known,
  // at the completion mark, and before and after each module.)
  const Case cases[] = {
      {"after the completion mark", "rename", 3},
      {"after the modules ran", "rename", 5},
      {"after the journal went", "unlink", 1},
      {"not killed", nullptr, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Installation inst;
    OnRequestOnly();
    const fs::path ran = inst.env.dir() / "modules.log";
    LogModulesTo(ran);
    UpdateSite site(inst.env.dir() / "site");
    site.AddFile("server.so", "the server");
    site.Root()[site.Root().Count() - 1]->EnsureExecModule().Items().Add()->Name = u"RegCOMServer";
    site.AddFile("data.txt", "new data");
    site.Publish();
    Client c;
    std::vector<TIPCMessage> heard;
    if (k.call != nullptr) {
      ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, k.call, "InstallJournal.json", k.at));
      heard = c.Until(0, 0ms);
    } else {
      Service svc(inst);
      ASSERT_TRUE(CheckInstallable(c, site));
      c.Send(ipcStartInstall);
      heard = c.UntilProgressing(ipcInstallDone);
      EXPECT_EQ(svc.Stop(), 0);
    }
    fs::remove(platform::ServiceReadyMarker("Veltasvc"));
    {
      Service again(inst);
      if (Count(heard, ipcInstallDone) == 0) {
        for (auto& m : c.UntilProgressing(ipcInstallDone)) heard.push_back(std::move(m));
      }
      for (auto& m : HeardUntilAnswer(c)) heard.push_back(std::move(m));
    }
    EXPECT_EQ(Count(heard, ipcInstallDone), 1) << ::testing::PrintToString(Outline(heard));
    EXPECT_EQ(Count(heard, ipcErrorInstall), 0);
    EXPECT_EQ(ReadText(inst.install / "data.txt"), "new data");
    EXPECT_EQ(fs::exists(ran) ? ReadText(ran) : "", (inst.install / "server.so").string() + "\n");
    EXPECT_FALSE(fs::exists(inst.UpdateDir() / "InstallJournal.json"));
  }
}

// Journals that name something outside the installation, its shared
// folders and its download folder: each is refused as a whole and set
// aside, nothing outside is touched (no module runs on a file outside),
// and the client hears that the install failed. A journal of the older
// form without those members still works.
TEST(ServiceRecovery, AJournalIsBelievedNoFurtherThanTheInstallation) {
  Installation inst;
  OnRequestOnly();
  const fs::path outside = inst.env.dir() / "outside";
  const std::string kept_suffix = ".old-0123456789ab";
  auto entry = [](const char* kind, const fs::path& target, const std::string& kept, bool existed) {
    return std::string("{\"Kind\":\"") + kind + "\",\"Target\":\"" + target.string() + "\",\"Kept\":\"" +
           (target.parent_path() / kept).string() + "\",\"Existed\":" + (existed ? "true" : "false") + "}";
  };
  auto journal = [](bool complete, const std::string& entries, const std::string& folders,
                    const std::string& downloads) {
    return std::string("{\"Complete\":") + (complete ? "true" : "false") + ",\"SelfUpdate\":false,\"Entries\":[" +
           entries + "],\"Folders\":[" + folders + "],\"Downloads\":[" + downloads + "]}";
  };
  struct Case {
    const char* name;
    std::string text;
  };
  const fs::path victim = outside / "app.conf";
  const Case cases[] = {
      {"a new file outside", journal(false, entry("place", victim, ".app.conf" + kept_suffix, false), "", "")},
      {"a kept copy planted outside", journal(false, entry("place", victim, ".app.conf" + kept_suffix, true), "", "")},
      {"a target reached through \"..\"",
       journal(false,
               entry("place", inst.install / ".." / ".." / "outside" / "app.conf", ".app.conf" + kept_suffix, false),
               "", "")},
      {"a folder outside", journal(false, "", "\"" + (outside / "empty").string() + "\"", "")},
      {"a download outside", journal(true, "", "", "\"" + (outside / "tree").string() + "\"")},
      {"the installation itself",
       journal(false, entry("delete-folder", inst.install, ".bin" + kept_suffix, true), "", "")},
      {"a module's file outside",
       [&] {
         std::string text = journal(true, "", "", "");
         text.pop_back();
         return text + ",\"Modules\":[{\"Name\":\"RegCOMServer\",\"File\":\"" + victim.string() +
                "\"}],\"ModulesRun\":false}";
       }()},
  };
  // A module that runs leaves a mark.
  SetModuleCommand({"/bin/sh", "-c", "echo ran > '" + (inst.env.dir() / "ran").string() + "'"});
  Client c;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(outside);
    fs::create_directories(outside / "empty");
    fs::create_directories(outside / "tree" / "deep");
    WriteText(outside / "tree" / "deep" / "file", "tree");
    WriteText(victim, "outside config");
    WriteText(outside / (".app.conf" + kept_suffix), "planted");
    WriteText(inst.install / "inside.txt", "inside");
    const fs::path path = inst.UpdateDir() / "InstallJournal.json";
    fs::create_directories(path.parent_path());
    WriteText(path, k.text);
    fs::remove(inst.UpdateDir() / "InstallJournal.json.damaged");
    Service svc(inst);
    const auto got = c.UntilProgressing(ipcErrorInstall);
    EXPECT_TRUE(Client::Has(got, ipcErrorInstall)) << ::testing::PrintToString(Outline(got));
    EXPECT_EQ(ReadText(victim), "outside config");
    EXPECT_EQ(ReadText(outside / (".app.conf" + kept_suffix)), "planted");
    EXPECT_TRUE(fs::is_directory(outside / "empty"));
    EXPECT_EQ(ReadText(outside / "tree" / "deep" / "file"), "tree");
    EXPECT_EQ(ReadText(inst.install / "inside.txt"), "inside");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(inst.UpdateDir() / "InstallJournal.json.damaged"));
    EXPECT_TRUE(LogHas(inst, "outside the installation"));
    EXPECT_FALSE(fs::exists(inst.env.dir() / "ran"));
  }
  // The older form, inside: a complete install whose kept copy and download
  // are still there is finished.
  const fs::path target = inst.install / "a.txt";
  WriteText(target, "new a");
  WriteText(inst.install / (".a.txt" + kept_suffix), "old a");
  WriteText(inst.Download() / "Velta" / "a.txt.zlf", "packed");
  WriteText(inst.UpdateDir() / "InstallJournal.json",
            journal(true, entry("place", target, ".a.txt" + kept_suffix, true), "",
                    "\"" + (inst.Download() / "Velta" / "a.txt.zlf").string() + "\""));
  Service svc(inst);
  const auto got = c.UntilProgressing(ipcInstallDone);
  EXPECT_TRUE(Client::Has(got, ipcInstallDone)) << ::testing::PrintToString(Outline(got));
  EXPECT_EQ(ReadText(target), "new a");
  EXPECT_FALSE(fs::exists(inst.install / (".a.txt" + kept_suffix)));
  EXPECT_FALSE(fs::exists(inst.Download() / "Velta" / "a.txt.zlf"));
  // The journal goes once the end is reported.
  EXPECT_TRUE(WaitWhileServiceWorks([&] { return !fs::exists(inst.UpdateDir() / "InstallJournal.json"); }));
}

// An install killed right after its second new file is in place is rolled
// back at the restart; the folder of the put-back files is flushed after the
// last put-back and before the journal goes (otherwise a power cut could
// leave the journal gone and the put-backs not on the disk).
TEST(ServiceRecovery, ARollbackIsOnTheDiskBeforeTheJournalGoes) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  OldAndNew(site, inst, {"a.txt", "b.txt", "c.txt"});
  site.Publish();
  Client c;
  ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "rename", "b.txt", 1));
  const fs::path journal = inst.UpdateDir() / "InstallJournal.json";
  ASSERT_TRUE(fs::exists(journal));
  EXPECT_EQ(ReadText(inst.install / "b.txt"), "new b.txt");
  fs::remove(platform::ServiceReadyMarker("Veltasvc"));
  const fs::path log = inst.env.dir() / "events.log";
  {
    std::optional<KillPoint> watch;
    watch.emplace("none", "none", 1, log.string());
    Service again(inst);
    watch.reset();
    EXPECT_TRUE(Client::Has(c.UntilProgressing(ipcErrorInstall), ipcErrorInstall));
  }
  EXPECT_TRUE(AllAre(inst, "old", {"a.txt", "b.txt", "c.txt"}));
  EXPECT_FALSE(fs::exists(journal));
  std::vector<std::string> lines;
  {
    std::istringstream in(ReadText(log));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  size_t last_put_back = lines.size(), journal_gone = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("rename " + inst.install.string() + "/", 0) == 0 && journal_gone == lines.size()) {
      last_put_back = i;
    }
    if (lines[i] == "unlink " + journal.string() && journal_gone == lines.size()) journal_gone = i;
  }
  ASSERT_LT(last_put_back, lines.size()) << ReadText(log);
  ASSERT_LT(journal_gone, lines.size()) << ReadText(log);
  bool flushed = false;
  for (size_t i = last_put_back + 1; i < journal_gone; ++i) {
    flushed = flushed || lines[i] == "syncfs " + inst.install.string() || lines[i] == "fsync " + inst.install.string();
  }
  EXPECT_TRUE(flushed) << ReadText(log);
}

// An install of 20 files and a deletion killed right after its 11th new
// file is in place, and then its journal cut to half: the restart reads the
// journal's copy instead and puts the whole old installation back (all 20
// old files, the deleted file back), leaves no kept copy, and says so in
// its log and to the client.
TEST(ServiceRecovery, ADamagedJournalStillEndsWithTheWholeOldInstallation) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  auto name = [](int i) {
    char b[32];
    std::snprintf(b, sizeof b, "f_%03d.bin", i);
    return std::string(b);
  };
  constexpr int kFiles = 20;
  for (int i = 0; i < kFiles; ++i) {
    site.AddFile(name(i), "new " + std::to_string(i));
    WriteText(inst.install / name(i), "old " + std::to_string(i));
  }
  testing::TStructInfoItem* gone = site.Root().Add();
  gone->Name = u"gone.txt";
  gone->DeleteMe = true;
  gone->EnsureFileInfo().PName = u"gone.txt.zlf";
  site.Publish();
  WriteText(inst.install / "gone.txt", "old gone");
  Client c;
  ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "rename", name(10), 1));
  const fs::path journal = inst.UpdateDir() / "InstallJournal.json";
  const std::string text = ReadText(journal);
  ASSERT_FALSE(text.empty());
  WriteText(journal, text.substr(0, text.size() / 2));
  EXPECT_EQ(ReadText(inst.install / name(10)), "new 10");
  fs::remove(platform::ServiceReadyMarker("Veltasvc"));
  {
    Service again(inst);
    const auto got = c.UntilProgressing(ipcErrorInstall);
    EXPECT_TRUE(Client::Has(got, ipcErrorInstall)) << ::testing::PrintToString(Outline(got));
    EXPECT_FALSE(Client::Has(got, ipcInstallDone));
    EXPECT_TRUE(LogHas(inst, "\tThe journal of an interrupted install cannot be read ("));
    EXPECT_TRUE(LogHas(inst, "): its copy is used\r\n"));
    EXPECT_TRUE(LogHas(inst, "\tAn interrupted install was rolled back: 21 of 21 files as they were\r\n"));
    EXPECT_EQ(again.Stop(), 0);
  }
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(ReadText(inst.install / name(i)), "old " + std::to_string(i)) << i;
  EXPECT_EQ(ReadText(inst.install / "gone.txt"), "old gone");
  EXPECT_EQ(Leftovers({inst.install, inst.Shared()}), std::vector<fs::path>{});
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_FALSE(fs::exists(inst.UpdateDir() / "InstallJournal.json.damaged"));
}

}  // namespace
}  // namespace service_recovery_test
}  // namespace velta::update
