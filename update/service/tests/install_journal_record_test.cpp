// Which record of an install a restart goes by: of the journal and its copy
// the newest generation that can be read (whole, or as far as its head),
// a copy whose journal was lost, the first write of an install whose
// journal never got in place; a journal larger than its reader takes is
// never written; a rollback counts as put back only what is as it was, and
// second names are the install's own only when its key proves them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "platform/keystore.h"
#include "update/service/install_journal.h"
#include "update/service/tests/journal_env.h"
#include "update/service/tests/service_env.h"
#include "update/shared/update_json.h"
#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"

namespace velta::update {
namespace install_journal_record_test {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::WriteText;

using Env = testing::JournalEnv;

TFileId IdOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return TFileId{st.st_dev, st.st_ino};
}

// An install of "a.txt" and "b.txt" over old files, with its key.
TInstallJournal TwoFiles(const Env& e) {
  TInstallJournal j;
  j.Key = NewJournalKey();
  j.ReportTo = 1000;
  for (const char* n : {"a.txt", "b.txt"}) {
    const fs::path target = e.install / n;
    WriteText(target, std::string("old ") + n);
    TJournalEntry x;
    x.Target = target.string();
    x.Existed = true;
    x.Id = IdOf(target);
    x.Kept = FreeSuffixFor(*j.Key, target, "old");
    x.Temp = FreeSuffixFor(*j.Key, target, "tmp");
    j.Entries.push_back(x);
  }
  j.Places.push_back(e.install.string());
  return j;
}

void Cut(const fs::path& file, size_t size) { WriteText(file, ReadText(file).substr(0, size)); }

// The journal and its copy written at two generations, then each left whole,
// cut in its lists (its head readable), cut before its head, or gone: the
// restart goes by the newest that can be read.
TEST(InstallJournalRecord, TheNewestReadableGenerationWinsWhicheverFileItIsIn) {
  enum As { Whole, HeadOnly, Broken, Gone };
  struct Case {
    const char* name;
    uint64_t journal_gen;  // the generation each file holds
    As journal;
    uint64_t copy_gen;
    As copy;
    TJournalFound found;
    uint64_t used_gen;
  };
  const Case cases[] = {
      {"both whole, the same", 3, Whole, 3, Whole, TJournalFound::Journal, 3},
      {"the journal older than its copy", 2, Whole, 3, Whole, TJournalFound::Journal, 3},
      {"the copy older than the journal", 3, Whole, 2, Whole, TJournalFound::Journal, 3},
      {"the journal's head newer than a whole copy", 3, HeadOnly, 2, Whole, TJournalFound::Head, 3},
      {"the journal broken before its head, an older copy", 3, Broken, 2, Whole, TJournalFound::Journal, 2},
      {"the journal lost", 3, Gone, 3, Whole, TJournalFound::Journal, 3},
      {"both cut in their lists", 3, HeadOnly, 3, HeadOnly, TJournalFound::Head, 3},
      {"both broken before their heads", 3, Broken, 3, Broken, TJournalFound::Unreadable, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Env e;
    TInstallJournal j = TwoFiles(e);
    std::string text[4];
    for (uint64_t g = 1; g <= 3; ++g) {
      j.Complete = g == 3;
      SaveInstallJournal(j);
      ASSERT_EQ(j.Generation, g);
      text[g] = ReadText(InstallJournalPath());
    }
    auto put = [&](const fs::path& file, uint64_t gen, As as) {
      if (as == Gone) {
        fs::remove(file);
        return;
      }
      WriteText(file, text[gen]);
      if (as == HeadOnly) Cut(file, text[gen].size() - 10);
      if (as == Broken) Cut(file, 20);
    };
    put(InstallJournalPath(), k.journal_gen, k.journal);
    put(InstallJournalCopyPath(), k.copy_gen, k.copy);
    const TJournalSearch s = FindInstallJournal();
    EXPECT_EQ(s.Found, k.found);
    if (k.found == TJournalFound::Unreadable) continue;
    EXPECT_EQ(s.Journal.Generation, k.used_gen);
    // Generation 3 is the complete one.
    EXPECT_EQ(s.Journal.Complete, k.used_gen == 3);
    EXPECT_EQ(s.Journal.ReportTo, std::optional<uid_t>(1000));
    ASSERT_TRUE(s.Journal.Key);
    EXPECT_EQ(s.Journal.Key->k0, j.Key->k0);
    EXPECT_EQ(s.Journal.Places, j.Places);
    EXPECT_EQ(s.Journal.EntriesKnown, k.found == TJournalFound::Journal);
    EXPECT_EQ(s.Journal.Entries.size(), k.found == TJournalFound::Journal ? 2u : 0u);
  }
}

// Without a journal: a removal that had begun (its mark) is finished and is
// no install; the first write of an install whose journal never got in
// place is an install taken on for the user its name gives.
TEST(InstallJournalRecord, WithoutAJournalARemovalIsFinishedAndAFirstWriteIsAnInstallTakenOn) {
  Env e;
  TInstallJournal j = TwoFiles(e);
  SaveInstallJournal(j);
  WriteText(e.Folder() / ".InstallJournal.json.ended", "");
  fs::remove(InstallJournalPath());
  EXPECT_EQ(FindInstallJournal().Found, TJournalFound::None);
  EXPECT_FALSE(fs::exists(InstallJournalCopyPath()));
  EXPECT_FALSE(fs::exists(e.Folder() / ".InstallJournal.json.ended"));

  struct Case {
    const char* file;
    std::optional<uid_t> user;
  } cases[] = {{".InstallJournal.json.begun-1000", 1000}, {".InstallJournal.json.begun-none", std::nullopt}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    WriteText(e.Folder() / k.file, "");
    EXPECT_TRUE(InstallJournalPending());
    const TJournalSearch s = FindInstallJournal();
    EXPECT_EQ(s.Found, TJournalFound::NotInPlace);
    EXPECT_EQ(s.Journal.ReportTo, k.user);
    RemoveInstallJournal();
    EXPECT_FALSE(fs::exists(e.Folder() / k.file));
    EXPECT_FALSE(InstallJournalPending());
  }
  // The first write in place: a journal of generation 1 with a key, and no
  // file of its own left.
  TInstallJournal begun;
  begun.ReportTo = 1000;
  BeginInstallJournal(begun);
  EXPECT_EQ(begun.Generation, 1u);
  EXPECT_FALSE(fs::exists(e.Folder() / ".InstallJournal.json.begun-1000"));
  const std::optional<TInstallJournal> read = LoadInstallJournal();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Generation, 1u);
  EXPECT_TRUE(read->Key);
}

// A journal that would be larger than its reader takes (with the room
// asked for) is not written: the journal and its copy stay as they were.
TEST(InstallJournalRecord, AJournalBeyondWhatItsReaderTakesIsNeverWritten) {
  Env e;
  TInstallJournal j = TwoFiles(e);
  SaveInstallJournal(j);
  const std::string before = ReadText(InstallJournalPath());
  const std::string long_name((4000 - e.install.native().size()) / 2, 'n');
  const size_t per_entry = 2 * (e.install.native().size() + long_name.size()) + 100;
  for (size_t i = 0; i * per_entry < kMaxJsonFileSize / 5 * 6; ++i) {
    TJournalEntry x;
    x.Kind = TJournalKind::DeleteFile;
    x.Target = (e.install / (long_name + std::to_string(i))).string();
    x.Existed = true;
    x.Kept = 1 + i;
    j.Entries.push_back(x);
  }
  EXPECT_THROW(SaveInstallJournal(j), TJournalTooLarge);
  EXPECT_TRUE(ReadText(InstallJournalPath()) == before);
  EXPECT_TRUE(ReadText(InstallJournalCopyPath()) == before);
  // Fewer entries fit, but not with more room asked for than is left.
  j.Entries.resize(j.Entries.size() * 3 / 4);
  EXPECT_NO_THROW(SaveInstallJournal(j));
  EXPECT_THROW(SaveInstallJournal(j, kMaxJsonFileSize / 5), TJournalTooLarge);
  EXPECT_EQ(ReadInstallJournalFile(InstallJournalPath()).Entries.size(), j.Entries.size());
}

// A rollback puts back what has a kept copy; a target without one counts
// as put back only while it is the file that was there, else it is lost.
TEST(InstallJournalRecord, ARollbackCountsOnlyWhatIsAsItWas) {
  struct Case {
    const char* name;
    bool kept_a;      // a's kept copy is there
    bool replaced_a;  // a is a new file
    bool back_a;
    size_t lost;
  };
  const Case cases[] = {
      {"kept and replaced: put back", true, true, true, 0},
      {"no kept copy, never replaced: as it was", false, false, true, 0},
      {"no kept copy, replaced: lost", false, true, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Env e;
    const TInstallJournal j = TwoFiles(e);
    for (const TJournalEntry& x : j.Entries) {
      const fs::path kept = x.Folder() / x.KeptName();
      const bool is_a = x.Name() == "a.txt";
      if (!is_a || k.kept_a) fs::create_hard_link(x.TargetPath(), kept);
      if (!is_a || k.replaced_a) {
        const fs::path temp = x.Folder() / x.TempName();
        WriteText(temp, "new " + x.Name());
        fs::rename(temp, x.TargetPath());
      }
    }
    size_t lost = 99;
    const std::vector<bool> back = RollBackInstall(j, nullptr, &lost);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], k.back_a);
    EXPECT_TRUE(back[1]);
    EXPECT_EQ(lost, k.lost);
    EXPECT_EQ(ReadText(e.install / "b.txt"), "old b.txt");
    EXPECT_EQ(ReadText(e.install / "a.txt"), k.back_a ? "old a.txt" : "new a.txt");
  }
}

// From the head alone: second names that the install's key proves are put
// back (or removed, once complete), a new file that still has its temporary
// as a second link goes; names that look the same but that the key does not
// prove are not touched.
TEST(InstallJournalRecord, FromItsHeadAnInstallActsOnlyOnTheSecondNamesItsKeyProves) {
  for (const bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "complete: finished" : "not complete: rolled back");
    Env e;
    TInstallJournal j = TwoFiles(e);
    // a.txt replaced (its kept copy beside it), c.txt new (its temporary a
    // second link), and a planted name of the same form.
    const TJournalEntry a = j.Entries[0];  // a copy: the entries are cleared below
    fs::create_hard_link(a.TargetPath(), a.Folder() / a.KeptName());
    WriteText(a.Folder() / a.TempName(), "new a.txt");
    fs::rename(a.Folder() / a.TempName(), a.TargetPath());
    const fs::path c = e.install / "c.txt";
    const fs::path c_temp =
        e.install / (".c.txt.tmp-" + [&] {
          char d[16];
          std::snprintf(d, sizeof d, "%012llx", static_cast<unsigned long long>(FreeSuffixFor(*j.Key, c, "tmp")));
          return std::string(d);
        }());
    WriteText(c_temp, "new c.txt");
    fs::create_hard_link(c_temp, c);
    const fs::path planted = e.install / ".b.txt.old-0123456789ab";
    WriteText(planted, "planted");
    j.Complete = complete;
    j.Entries.clear();
    j.EntriesKnown = false;
    const TDiskEnd r = complete ? FinishFromDisk(j) : RollBackFromDisk(j);
    EXPECT_TRUE(r.Whole);
    EXPECT_EQ(r.PutBack, 1u);
    EXPECT_EQ(ReadText(e.install / "a.txt"), complete ? "new a.txt" : "old a.txt");
    EXPECT_EQ(fs::exists(c), complete);
    EXPECT_FALSE(fs::exists(c_temp));
    EXPECT_FALSE(fs::exists(a.Folder() / a.KeptName()));
    EXPECT_EQ(ReadText(planted), "planted");
    EXPECT_EQ(ReadText(e.install / "b.txt"), "old b.txt");
  }
}

}  // namespace
}  // namespace install_journal_record_test
}  // namespace velta::update
