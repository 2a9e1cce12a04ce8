// What the real Veltasvc does at its start when the journal of an install
// that did not end is older than the disk, damaged together with its copy,
// or lost, and with a journal near the largest one a restart reads: the
// newest record wins, the install ends whole (old or new) and is reported
// once, and where that cannot be proven the client and the log say that the
// release must be installed again, at every start until it is. The service
// is ended at exact points by the preloaded library of
// update/service/testing/kill_at.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include "platform/keystore.h"
#include "platform/service_host.h"
#include "update/service/tests/kill_point.h"
#include "update/service/tests/script_builder.h"
#include "update/service/tests/service_e2e.h"
#include "update/service/tests/update_site.h"
#include "update/shared/update_json.h"
#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"

namespace velta::update {
namespace service_journal_recovery_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testing::e2e;
using testing::ReadText;
using testing::SubDir;
using testing::UpdateSite;
using testing::WriteText;

constexpr int kFiles = 20;

std::string Numbered(int i) {
  char b[32];
  std::snprintf(b, sizeof b, "f_%03d.bin", i);
  return b;
}

void NumberedOldAndNew(UpdateSite& site, const Installation& inst) {
  for (int i = 0; i < kFiles; ++i) {
    site.AddFile(Numbered(i), "new " + std::to_string(i));
    WriteText(inst.install / Numbered(i), "old " + std::to_string(i));
  }
}

int CountNumbered(const Installation& inst, const char* version) {
  int count = 0;
  for (int i = 0; i < kFiles; ++i) {
    count += ReadText(inst.install / Numbered(i)) == std::string(version) + " " + std::to_string(i);
  }
  return count;
}

fs::path JournalPath(const Installation& inst) { return inst.UpdateDir() / "InstallJournal.json"; }
fs::path CopyPath(const Installation& inst) { return inst.UpdateDir() / "InstallJournal.copy.json"; }

// Every file of the update folder that an install keeps while it runs, or
// that says how one ended.
std::vector<fs::path> JournalFiles(const Installation& inst) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(inst.UpdateDir(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.find("InstallJournal") != std::string::npos || name.find("InstallIncomplete") != std::string::npos) {
      found.push_back(e.path());
    }
  }
  return found;
}

void ExpectNothingLeft(const Installation& inst) {
  EXPECT_EQ(Leftovers({inst.install}), std::vector<fs::path>{});
  EXPECT_EQ(JournalFiles(inst), std::vector<fs::path>{});
}

void CutTo(const fs::path& file, size_t size) {
  const std::string text = ReadText(file);
  ASSERT_GT(text.size(), size);
  WriteText(file, text.substr(0, size));
}

// The journal as it was written when the install's set was recorded: the
// same set, not yet complete, one of the first writes.
std::string AsWhenTheSetWasRecorded(std::string text) {
  text = std::regex_replace(text, std::regex("\"Complete\":true"), "\"Complete\":false");
  return std::regex_replace(text, std::regex("\"Generation\":[0-9]+"), "\"Generation\":2");
}

// Every file below the folder (kept copies included) with its content.
std::map<fs::path, std::string> Contents(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) files[e.path()] = ReadText(e.path());
  }
  return files;
}

double LastUpdateInstalled() {
  double installed = 0;
  return RegReadDateTime(RootKey::Machine, kVeltaKey, kLastUpdateInstalledValue, installed) ? installed : 0;
}

// What the client hears from a start of the service until it answers, with
// what it heard before; waits for the end when one is expected.
std::vector<TIPCMessage> HeardAtStart(const Installation& inst, Client& c, std::optional<int32_t> end,
                                      std::vector<TIPCMessage> heard = {}) {
  Service again(inst);
  if (end) {
    for (auto& m : c.UntilProgressing(*end)) heard.push_back(std::move(m));
  }
  for (auto& m : HeardUntilAnswer(c)) heard.push_back(std::move(m));
  EXPECT_EQ(again.Stop(), 0);
  return heard;
}

// A complete install (all 20 new files in place) is killed after 5 of its
// 20 kept copies were removed. The journal written when its set was
// recorded then stands in the journal's place, or in the copy's place with
// the journal damaged: the newest record (a whole one, or the head of a
// damaged one) finishes the install forward. With the journal damaged
// before its head, only the older copy is left: its rollback puts back what
// it can, counts what it cannot, and the client and the log say that the
// installation is mixed, at this start and at the next.
TEST(ServiceJournalRecovery, AnOlderJournalNeverRollsACompleteInstallBack) {
  struct Case {
    const char* name;
    bool older_as_copy;  // else in the journal's place
    size_t cut;          // the journal cut to this many bytes (0: not)
    bool mixed;
  };
  const Case cases[] = {
      {"the journal replaced by the older one", false, 0, false},
      {"the journal cut in half, the older one as its copy", true, 1, false},
      {"the journal cut before its head, the older one as its copy", true, 20, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Installation inst;
    OnRequestOnly();
    UpdateSite site(inst.env.dir() / "site");
    NumberedOldAndNew(site, inst);
    site.Publish();
    Client c;
    ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "unlink", ".f_*.bin.old-*", 5));
    std::vector<TIPCMessage> heard = c.Until(0, 0ms);
    ASSERT_EQ(CountNumbered(inst, "new"), kFiles);
    const std::string newest = ReadText(JournalPath(inst));
    const std::string older = AsWhenTheSetWasRecorded(newest);
    ASSERT_NE(older, newest);
    if (k.older_as_copy) {
      WriteText(CopyPath(inst), older);
      ASSERT_NO_FATAL_FAILURE(CutTo(JournalPath(inst), k.cut == 1 ? newest.size() / 2 : k.cut));
    } else {
      WriteText(JournalPath(inst), older);
    }
    heard = HeardAtStart(inst, c, k.mixed ? ipcErrorInstall : ipcInstallDone, std::move(heard));
    if (!k.mixed) {
      EXPECT_EQ(Count(heard, ipcInstallDone), 1) << ::testing::PrintToString(Outline(heard));
      EXPECT_EQ(Count(heard, ipcErrorInstall), 0);
      EXPECT_EQ(Count(heard, ipcErrorInstallIncomplete), 0);
      EXPECT_EQ(CountNumbered(inst, "new"), kFiles);
      ExpectNothingLeft(inst);
      continue;
    }
    // Five kept copies were gone: those files stay new, the rest is put
    // back, and nobody is told that it is as it was.
    EXPECT_EQ(CountNumbered(inst, "new"), 5);
    EXPECT_EQ(CountNumbered(inst, "old"), kFiles - 5);
    EXPECT_EQ(Count(heard, ipcErrorInstall), 1) << ::testing::PrintToString(Outline(heard));
    EXPECT_EQ(Count(heard, ipcErrorInstallIncomplete), 1);
    EXPECT_EQ(Count(heard, ipcInstallDone), 0);
    EXPECT_TRUE(LogHas(inst,
                       "\tAn interrupted install was rolled back: 15 of 20 files as they were, 5 could not be "
                       "put back: the installation is mixed\r\n"));
    EXPECT_TRUE(LogHas(inst, "\tThe installation holds files of two releases: the release must be installed again ("));
    EXPECT_EQ(Leftovers({inst.install}), std::vector<fs::path>{});
    // The next start says so again; it ends nothing.
    heard = HeardAtStart(inst, c, std::nullopt);
    EXPECT_EQ(Count(heard, ipcErrorInstallIncomplete), 1) << ::testing::PrintToString(Outline(heard));
    EXPECT_EQ(Count(heard, ipcErrorInstall), 0);
  }
}

// Neither the journal nor its copy can be read whole. From the head of the
// journal and the second names its key proves, the install ends whole:
// - a complete install (all 20 new files, 17 kept copies left, a module not
//   yet run), both cut in half: finished forward, the module run once, the
//   install recorded, "done" once;
// - an install killed while placing its files, both cut in half, and one
//   whose journal was deleted (its copy intact): rolled back, the new file
//   and folder gone, the failure once.
// Nothing of the install is left behind.
TEST(ServiceJournalRecovery, AnInstallWithoutAReadableJournalEndsWholeFromTheDisk) {
  struct Case {
    const char* name;
    const char* call;
    const char* path;
    int at;
    bool delete_journal;  // else both cut in half
    bool complete;
  };
  const Case cases[] = {
      {"a complete install, both cut in half", "unlink", ".f_*.bin.old-*", 3, false, true},
      {"killed while placing files, both cut in half", "rename", "f_010.bin", 1, false, false},
      {"killed while placing files, the journal deleted", "rename", "f_010.bin", 1, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Installation inst;
    OnRequestOnly();
    const fs::path ran = inst.env.dir() / "modules.log";
    LogModulesTo(ran);
    UpdateSite site(inst.env.dir() / "site");
    NumberedOldAndNew(site, inst);
    site.AddFile("server.so", "the server");
    site.Root()[site.Root().Count() - 1]->EnsureExecModule().Items().Add()->Name = u"RegCOMServer";
    site.AddFileTo(SubDir(site.Root(), u"newdir"), "Velta/newdir/", "new.txt", "brand new");
    site.Publish();
    Client c;
    ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, k.call, k.path, k.at));
    std::vector<TIPCMessage> heard = c.Until(0, 0ms);
    ASSERT_FALSE(Leftovers({inst.install}).empty()) << "killed with kept copies on the disk";
    if (k.delete_journal) {
      fs::remove(JournalPath(inst));
    } else {
      for (const fs::path& f : {JournalPath(inst), CopyPath(inst)}) {
        ASSERT_NO_FATAL_FAILURE(CutTo(f, ReadText(f).size() / 2));
      }
    }
    heard = HeardAtStart(inst, c, k.complete ? ipcInstallDone : ipcErrorInstall, std::move(heard));
    EXPECT_EQ(Count(heard, k.complete ? ipcInstallDone : ipcErrorInstall), 1)
        << ::testing::PrintToString(Outline(heard));
    EXPECT_EQ(Count(heard, k.complete ? ipcErrorInstall : ipcInstallDone), 0);
    EXPECT_EQ(Count(heard, ipcErrorInstallIncomplete), 0);
    EXPECT_EQ(CountNumbered(inst, k.complete ? "new" : "old"), kFiles);
    EXPECT_EQ(fs::exists(inst.install / "newdir"), k.complete);
    EXPECT_EQ(fs::exists(inst.install / "server.so"), k.complete);
    EXPECT_EQ(fs::exists(ran) ? ReadText(ran) : "", k.complete ? (inst.install / "server.so").string() + "\n" : "");
    EXPECT_EQ(LastUpdateInstalled() != 0, k.complete);
    ExpectNothingLeft(inst);
  }
}

// Neither the journal nor its copy can be read even as far as its head:
// nothing proves what the install did, so nothing of the installation is
// changed, and the client and the log say that the release must be
// installed again, at that start and at every later one, until an install
// of the release ends complete; the journals set aside go with it.
TEST(ServiceJournalRecovery, WithNothingReadableTheReleaseMustBeInstalledAgain) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  NumberedOldAndNew(site, inst);
  site.Publish();
  Client c;
  ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "rename", "f_010.bin", 1));
  std::vector<TIPCMessage> heard = c.Until(0, 0ms);
  for (const fs::path& f : {JournalPath(inst), CopyPath(inst)}) ASSERT_NO_FATAL_FAILURE(CutTo(f, 20));
  const std::map<fs::path, std::string> before = Contents(inst.install);
  heard = HeardAtStart(inst, c, ipcErrorInstall, std::move(heard));
  EXPECT_EQ(Count(heard, ipcErrorInstall), 1) << ::testing::PrintToString(Outline(heard));
  EXPECT_EQ(Count(heard, ipcErrorInstallIncomplete), 1);
  EXPECT_EQ(Count(heard, ipcInstallDone), 0);
  EXPECT_GT(CountNumbered(inst, "new"), 0);
  EXPECT_GT(CountNumbered(inst, "old"), 0);
  EXPECT_EQ(Contents(inst.install), before) << "nothing of the installation changes";
  EXPECT_TRUE(LogHas(inst, "\tThe installation holds files of two releases: the release must be installed again ("));
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE("a later start " + std::to_string(start));
    heard = HeardAtStart(inst, c, std::nullopt);
    EXPECT_EQ(Count(heard, ipcErrorInstallIncomplete), 1) << ::testing::PrintToString(Outline(heard));
    EXPECT_EQ(Count(heard, ipcErrorInstall), 0);
  }
  // The release installed again: complete, and no start says more.
  {
    Service svc(inst);
    ASSERT_TRUE(CheckInstallable(c, site));
    c.Send(ipcStartInstall);
    const auto got = c.UntilProgressing(ipcInstallDone);
    EXPECT_TRUE(Client::Has(got, ipcInstallDone)) << ::testing::PrintToString(Outline(got));
    EXPECT_EQ(svc.Stop(), 0);
  }
  EXPECT_EQ(CountNumbered(inst, "new"), kFiles);
  EXPECT_EQ(JournalFiles(inst), std::vector<fs::path>{});
  heard = HeardAtStart(inst, c, std::nullopt);
  EXPECT_EQ(Count(heard, ipcErrorInstallIncomplete), 0) << ::testing::PrintToString(Outline(heard));
}

// Folders of long names, below the installation, whose files have paths
// of nearly the longest a path may have: the deletion of each takes some
// 8 kB of the journal.
fs::path DeepFolder(const Installation& inst, std::vector<std::u16string>& chain) {
  chain.clear();
  fs::path made = inst.install;
  for (size_t length = inst.install.native().size(); length + 1 + 240 + 1 + 40 <= 4000; length += 1 + 240) {
    std::string name = "d" + std::to_string(chain.size()) + "_";
    name += std::string(240 - name.size(), 'x');
    chain.push_back(platform::Utf8ToUtf16(name));
    made /= name;
  }
  fs::create_directories(made);
  return made;
}

std::string DeepName(int i) {
  char b[32];
  std::snprintf(b, sizeof b, "g_%04d.txt", i);
  return b;
}

// An update that deletes n files of the deepest of the folders (and
// places one file beside the installation's programs).
fs::path OfferDeepDeletions(UpdateSite& site, const Installation& inst, int n) {
  std::vector<std::u16string> chain;
  const fs::path folder = DeepFolder(inst, chain);
  testing::TStructInfoCollection* into = &site.Root();
  for (const std::u16string& name : chain) into = &SubDir(*into, name.c_str());
  for (int i = 0; i < n; ++i) {
    testing::TStructInfoItem* gone = into->Add();
    gone->Name = platform::Utf8ToUtf16(DeepName(i));
    gone->DeleteMe = true;
    gone->EnsureFileInfo().PName = platform::Utf8ToUtf16(DeepName(i) + ".zlf");
    WriteText(folder / DeepName(i), "old " + std::to_string(i));
  }
  site.AddFile("a.txt", "new a");
  WriteText(inst.install / "a.txt", "old a");
  site.Publish();
  return folder;
}

int CountDeep(const fs::path& folder, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i)
    count += fs::exists(folder / DeepName(i)) && ReadText(folder / DeepName(i)) == "old " + std::to_string(i);
  return count;
}

// The size of the journal of an install of n such deletions, killed
// half-way through them.
uint64_t DeepJournalSize(int n) {
  Installation inst;
  OnRequestOnly();
  UpdateSite site(inst.env.dir() / "site");
  OfferDeepDeletions(site, inst, n);
  Client c;
  InstallUntilKilled(inst, c, site, "unlink", DeepName(n / 2), 1);
  return fs::file_size(JournalPath(inst));
}

// An install whose journal comes near the largest one a restart reads is
// killed half-way: the restart reads its journal and ends with the whole
// old installation. One whose journal would be larger than that is refused
// before anything changes: nothing is written, and the client hears that
// the install failed.
TEST(ServiceJournalRecovery, AJournalNearItsBoundIsReadAtTheRestartAndNoneBeyondIsWritten) {
  // What a journal takes with none and with each deletion.
  const uint64_t eight = DeepJournalSize(8), sixteen = DeepJournalSize(16);
  ASSERT_GT(sixteen, eight);
  const uint64_t per_file = (sixteen - eight) / 8, fixed = eight - 8 * per_file;
  const uint64_t bound = kMaxJsonFileSize - 64 * 1024;
  struct Case {
    const char* name;
    int files;
    bool refused;
  };
  const int near = static_cast<int>((bound - fixed) / per_file) - 2;
  const Case cases[] = {
      {"near the bound", near, false},
      {"beyond it", near + static_cast<int>(bound / 50 / per_file) + 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + ": " + std::to_string(k.files) + " deletions");
    Installation inst;
    OnRequestOnly();
    UpdateSite site(inst.env.dir() / "site");
    const fs::path folder = OfferDeepDeletions(site, inst, k.files);
    Client c;
    std::vector<TIPCMessage> heard;
    if (k.refused) {
      Service svc(inst);
      ASSERT_TRUE(CheckInstallable(c, site));
      c.Send(ipcStartInstall);
      heard = c.UntilProgressing(ipcErrorInstall);
      EXPECT_TRUE(LogHas(inst, "\tThe install is refused before anything changed: its journal (" +
                                   std::to_string(k.files + 1) + " files and folders) would take more than"));
      EXPECT_EQ(svc.Stop(), 0);
    } else {
      ASSERT_NO_FATAL_FAILURE(InstallUntilKilled(inst, c, site, "unlink", DeepName(k.files / 2), 1));
      heard = c.Until(0, 0ms);
      const uint64_t size = fs::file_size(JournalPath(inst));
      EXPECT_GE(size, bound - bound / 50);
      EXPECT_LE(size, bound);
      std::printf("[ measured ] the journal of %d deletions at the kill: %llu bytes\n", k.files,
                  static_cast<unsigned long long>(size));
      heard = HeardAtStart(inst, c, ipcErrorInstall, std::move(heard));
      EXPECT_TRUE(LogHas(inst, "\tAn interrupted install was rolled back: " + std::to_string(k.files + 1) + " of " +
                                   std::to_string(k.files + 1) + " files as they were\r\n"));
    }
    EXPECT_EQ(Count(heard, ipcErrorInstall), 1) << ::testing::PrintToString(Outline(heard));
    EXPECT_EQ(Count(heard, ipcInstallDone), 0);
    EXPECT_EQ(CountDeep(folder, k.files), k.files);
    EXPECT_EQ(ReadText(inst.install / "a.txt"), "old a");
    ExpectNothingLeft(inst);
  }
}

}  // namespace
}  // namespace service_journal_recovery_test
}  // namespace velta::update
