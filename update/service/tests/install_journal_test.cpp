// The install's journal and its copy on disk: what is written reads back
// the same from either, the copy stands in for a damaged or lost journal,
// and what a removal left is no install.
#include "update/service/install_journal.h"

#include <gtest/gtest.h>

#include "platform/keystore.h"
#include "update/service/tests/journal_env.h"
#include "update/service/tests/service_env.h"
#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"

namespace velta::update {
namespace install_journal_test {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::WriteText;

using Env = testing::JournalEnv;

TInstallJournal EveryMember(const Env& e) {
  TInstallJournal j;
  TJournalEntry place;
  place.Target = (e.install / "sub" / "a.so").string();
  place.Kept = 0x0123456789ab;
  place.Temp = 0xbeef;
  place.Existed = true;
  j.Entries.push_back(place);
  TJournalEntry gone;
  gone.Kind = TJournalKind::DeleteFolder;
  gone.Target = (e.install / "old \"docs\"").string();
  gone.Kept = 1;
  gone.Existed = true;
  j.Entries.push_back(gone);
  j.Folders.push_back((e.install / "sub").string());
  j.Downloads.push_back((PathFromText(UpdatePaths().TempDownloadDir) / "Velta" / "a.so.zlf").string());
  j.Complete = true;
  j.SelfUpdate = true;
  j.Releases[u"VT"] = 7;
  j.ReportTo = 1000;
  j.Service = TInstallJournal::TProgram{PathFromText(UpdatePaths().TempDownloadDir) / "Velta" / "Veltasvc.zlf",
                                        e.install / "Veltasvc"};
  j.Modules.push_back({u"RegCOMServer", (e.install / "sub" / "a.so").string()});
  j.Modules.push_back({u"RegCOMServer", (e.install / "sub").string()});
  // A module of the root item acts on the installation's folder itself.
  j.Modules.push_back({u"RegCOMServer", e.install.string()});
  j.ModulesDone = 1;
  j.ModulesFailed = true;
  j.ModuleRun = 0xfedcba9876543210ull;
  j.EndReported = true;
  j.ServiceHandedOver = PathFromText(UpdatePaths().TempDownloadDir) / "Velta" / "Veltasvc";
  return j;
}

void ExpectSame(const TInstallJournal& a, const TInstallJournal& b) {
  ASSERT_EQ(a.Entries.size(), b.Entries.size());
  for (size_t i = 0; i < a.Entries.size(); ++i) {
    EXPECT_EQ(a.Entries[i].Kind, b.Entries[i].Kind) << i;
    EXPECT_EQ(a.Entries[i].Target, b.Entries[i].Target) << i;
    EXPECT_EQ(a.Entries[i].KeptName(), b.Entries[i].KeptName()) << i;
    EXPECT_EQ(a.Entries[i].Temp, b.Entries[i].Temp) << i;
    EXPECT_EQ(a.Entries[i].Existed, b.Entries[i].Existed) << i;
  }
  EXPECT_EQ(a.Folders, b.Folders);
  EXPECT_EQ(a.Downloads, b.Downloads);
  EXPECT_EQ(a.Complete, b.Complete);
  EXPECT_EQ(a.Releases, b.Releases);
  EXPECT_EQ(a.ReportTo, b.ReportTo);
  ASSERT_EQ(a.Service.has_value(), b.Service.has_value());
  EXPECT_EQ(a.Service->Dest, b.Service->Dest);
  ASSERT_EQ(a.Modules.size(), b.Modules.size());
  for (size_t i = 0; i < a.Modules.size(); ++i) EXPECT_EQ(a.Modules[i].File, b.Modules[i].File) << i;
  EXPECT_EQ(a.ModulesDone, b.ModulesDone);
  EXPECT_EQ(a.ModulesFailed, b.ModulesFailed);
  EXPECT_EQ(a.ModuleRun, b.ModuleRun);
  EXPECT_EQ(a.EndReported, b.EndReported);
  EXPECT_EQ(a.ServiceHandedOver, b.ServiceHandedOver);
}

// Written to the journal and its copy; read back the same from the journal,
// and from the copy when the journal is damaged (the reason given).
TEST(InstallJournal, ReadsBackFromTheJournalOrFromItsCopy) {
  Env e;
  TInstallJournal written = EveryMember(e);
  SaveInstallJournal(written);
  ASSERT_TRUE(fs::exists(InstallJournalCopyPath()));
  EXPECT_EQ(ReadText(InstallJournalPath()), ReadText(InstallJournalCopyPath()));
  std::string damaged;
  std::optional<TInstallJournal> read = LoadInstallJournal(&damaged);
  ASSERT_TRUE(read);
  EXPECT_EQ(damaged, "");
  ExpectSame(written, *read);

  const std::string text = ReadText(InstallJournalPath());
  WriteText(InstallJournalPath(), text.substr(0, text.size() / 2));
  read = LoadInstallJournal(&damaged);
  ASSERT_TRUE(read);
  EXPECT_NE(damaged, "");
  ExpectSame(written, *read);

  // Neither readable: the journal's reason.
  WriteText(InstallJournalCopyPath(), "{");
  EXPECT_THROW(LoadInstallJournal(), std::runtime_error);
}

// A copy without its journal stands for a journal that was lost; what a
// removal of the journal left (its mark made, the journal gone, the copy
// not yet) is no install, and goes.
TEST(InstallJournal, ACopyWithoutItsJournalStandsForItUnlessARemovalLeftIt) {
  struct Case {
    const char* name;
    bool removal;
  } cases[] = {{"the journal lost", false}, {"a removal killed after the journal went", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Env e;
    TInstallJournal written = EveryMember(e);
    SaveInstallJournal(written);
    if (k.removal) WriteText(InstallJournalPath().parent_path() / ".InstallJournal.json.ended", "");
    fs::remove(InstallJournalPath());
    EXPECT_EQ(InstallJournalPending(), !k.removal);
    const std::optional<TInstallJournal> read = LoadInstallJournal();
    ASSERT_EQ(read.has_value(), !k.removal);
    if (read) ExpectSame(written, *read);
    EXPECT_EQ(fs::exists(InstallJournalCopyPath()), !k.removal);
    EXPECT_FALSE(fs::exists(InstallJournalPath().parent_path() / ".InstallJournal.json.ended"));
  }
}

// Journals of the older forms: without temporaries and module progress
// ("ModulesRun" for all modules), and without even the modules.
TEST(InstallJournal, OlderFormsRead) {
  Env e;
  const std::string a = (e.install / "a.txt").string();
  const std::string kept = (e.install / ".a.txt.old-0123456789ab").string();
  const std::string module = (e.install / "a.txt").string();
  struct Case {
    std::string text;
    size_t modules_done;
  } cases[] = {
      {"{\"Complete\":true,\"SelfUpdate\":false,\"Entries\":[{\"Kind\":\"place\",\"Target\":\"" + a + "\",\"Kept\":\"" +
           kept + "\",\"Existed\":true}],\"Folders\":[],\"Downloads\":[]}",
       0},
      {"{\"Complete\":true,\"SelfUpdate\":false,\"Entries\":[],\"Folders\":[],\"Downloads\":[],\"Programs\":{},"
       "\"Modules\":[{\"Name\":\"RegCOMServer\",\"File\":\"" +
           module + "\"}],\"ModulesRun\":true}",
       1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    WriteText(InstallJournalPath(), k.text);
    fs::remove(InstallJournalCopyPath());
    const std::optional<TInstallJournal> j = LoadInstallJournal();
    ASSERT_TRUE(j);
    EXPECT_EQ(j->ModulesDone, k.modules_done);
    for (const TJournalEntry& x : j->Entries) EXPECT_EQ(x.Temp, 0u);
  }
}

}  // namespace
}  // namespace install_journal_test
}  // namespace velta::update
