/*
 * Tests how a program collection merges the scripts of several programs into one tree, and the
 * comparisons, code checks and package checks around it. The merge tests build scripts in memory
 * through Program and the script helpers, call Merge and then read the merged tree, often through
 * MergedFile. The comparison tests call TDLTreeReduce directly with hand-filled descriptions, and
 * the local-file and package tests work on files in a temporary folder.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <vector>

#include "update/service/program_collection.h"
#include "update/service/tests/script_builder.h"
#include "update/service/tests/service_env.h"
#include "update/shared/update_trace.h"

namespace velta::update {
namespace collection_test {
namespace {

namespace fs = std::filesystem;
using testing::FileEntry;
using testing::RootDir;
using testing::SubDir;

// Builds a program item with a script of one root "[VeltaDir]" holding the
// given entries.
TDLProgramItem& Program(TDLProgramCollection& c, const char16_t* code) {
  TDLProgramItem* p = c.Add();
  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
  EXPECT_TRUE(p->SetName(code));
  return *p;
}

// Looks in the first root of the merged tree, so Merge must have produced one. Null means the name
// was not found, which callers assert before reading the entry.
TStructInfoItem* MergedFile(TDLProgramCollection& c, const char16_t* name) {
  auto& items = c.Tree().Items.MainItem(0)->Dir()->Items();
  size_t idx = 0;
  return items.FindFile(name, idx) ? items[idx] : nullptr;
}

TEST(ProgramCollection, MergeTakesTheNewerVersionWhicheverProgramComesFirst) {
  for (bool newer_first : {true, false}) {
    TDLProgramCollection c;
    for (int k = 0; k < 2; ++k) {
      // With newer_first true the newer program is added at k = 0, otherwise at k = 1, so both
      // orders run through the same body.
      const bool newer = (k == 0) == newer_first;
      auto& p = Program(c, newer ? u"New" : u"Old");
      auto& d = RootDir(p.Items(), u"[VeltaDir]");
      TStructInfoItem* f = FileEntry(d, u"Veltaplan", newer ? "v2" : "v1", dlcommon::fcmVersion);
      f->FileInfo()->MajorNumber = newer ? 2 : 1;
      f->URL = newer ? u"new/url" : u"old/url";
      f->FileInfo()->PName = newer ? u"new.zlf" : u"old.zlf";
    }
    EXPECT_EQ(c.Merge(), 2);
    // The lower-case name also checks that the lookup ignores letter case.
    TStructInfoItem* m = MergedFile(c, u"veltaplan");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->FileInfo()->MajorNumber, 2);
    // URL and package name must come from the same program as the version; a mix would fetch the
    // old package for the new file.
    EXPECT_EQ(m->URL, u"new/url");
    EXPECT_EQ(m->FileInfo()->PName, u"new.zlf");
  }
}

TEST(ProgramCollection, MergeOfOptionalRequiredFilesAndSums) {
  TDLProgramCollection c;
  auto& a = RootDir(Program(c, u"A").Items(), u"[VeltaDir]");
  TStructInfoItem* fa = FileEntry(a, u"shared.dll", "x");
  // Optional in A but required in B: the merged entry must be required, since one program cannot
  // do without it.
  fa->FileInfo()->Optional = true;
  fa->FileInfo()->Size = 1000;
  fa->FileInfo()->PSize = 400;
  // No PSize is set here; the packed sums below count 100 for this file.
  FileEntry(a, u"only_a.dll", "y")->FileInfo()->Size = 10;
  auto& b = RootDir(Program(c, u"B").Items(), u"[veltadir]");
  TStructInfoItem* fb = FileEntry(b, u"SHARED.dll", "x");
  fb->FileInfo()->Size = 1000;
  fb->FileInfo()->PSize = 400;
  // Two roots of the same token (other letter case) merge into one.
  EXPECT_EQ(c.Merge(), 2);
  ASSERT_EQ(c.Tree().Items.Count(), 1u);
  EXPECT_TRUE(c.Tree().OptionalFiles.empty());
  TStructInfoItem* m = MergedFile(c, u"shared.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->FileInfo()->Optional);
  // Max: both files once; min: only_a at once, shared when it left the list.
  EXPECT_EQ(c.Tree().MaxUnpackedSize, 1010);
  // That is 752 + 452 = 1204. Counting shared.dll once per program would give 1956, and 2010
  // instead of 1010 unpacked.
  EXPECT_EQ(c.Tree().MaxPackedSize, (400 + 352) + (100 + 352));
  // The minimum equals the maximum because no optional file is left after the merge.
  EXPECT_EQ(c.Tree().MinUnpackedSize, 1010);
  EXPECT_EQ(c.Tree().MinPackedSize, (400 + 352) + (100 + 352));
  EXPECT_EQ(c.CountReduce(), 2);

  TDLProgramCollection none;
  EXPECT_EQ(none.Merge(), 0);
}

// Four calls go in and three come out. The RegSvr calls differ only in letter case and fold into
// one with the first spelling, while the Note calls become different once their placeholders are
// filled in, so both stay.
TEST(ProgramCollection, MergedModulesOncePerDistinctCall) {
  TDLProgramCollection c;
  for (const char16_t* code : {u"Velta", u"Docs"}) {
    auto& d = RootDir(Program(c, code).Items(), u"[VeltaDir]");
    TStructInfoItem* f = FileEntry(d, u"reg.dll", "r");
    auto& mods = f->EnsureExecModule().Items();
    auto* same = mods.Add();
    // The u16string makes this a comparison of text; two plain pointers would be compared by
    // address.
    same->Name = code == std::u16string(u"Velta") ? u"RegSvr" : u"REGSVR";
    same->Param[0] = code == std::u16string(u"Velta") ? u"/s" : u"/S";
    auto* per = mods.Add();
    per->Name = u"Note";
    per->Order = 5;
    per->Param[1] = u"%program% #%PROGRAMINDEX%";
  }
  ASSERT_EQ(c.Merge(), 2);
  TStructInfoItem* m = MergedFile(c, u"reg.dll");
  ASSERT_NE(m, nullptr);
  const auto& mods = m->ExecModule()->Items();
  ASSERT_EQ(mods.Count(), 3u);
  EXPECT_EQ(mods[0]->Name, u"RegSvr");
  // The placeholders give the program's code and its index from 0 in the order of adding.
  EXPECT_EQ(mods[1]->Param[1], u"Velta #0");
  EXPECT_EQ(mods[2]->Param[1], u"Docs #1");
}

// A result of 1 favours b, -1 favours a, and 0 means no difference for the mode. The two
// descriptions start with different checksums, dates and attributes but equal versions, so each
// mode shows which field it reads.
TEST(ProgramCollection, CompareFileInfoModeTable) {
  TStructInfoItem ea, eb;
  TFile& a = *ea.FileInfo();
  TFile& b = *eb.FileInfo();
  a.CRC = 1;
  b.CRC = 2;
  a.MajorNumber = 1;
  b.MajorNumber = 1;
  a.Time = 100;
  b.Time = 50;
  // Attributes are set on the entries, not on the TFile, so the comparison has to reach the entry
  // a description belongs to.
  ea.Attr = 0x20;
  eb.Attr = 0x21;
  struct Case {
    int32_t mode;
    int expected;
  };
  const Case cases[] = {{dlcommon::fcmDefault, 1},  // checksums differ, versions equal: attributes
                        {dlcommon::fcmNone, 1},
                        {dlcommon::fcmCheckSum, 1},
                        {dlcommon::fcmVersion, 0},
                        {dlcommon::fcmDate, -1},
                        {dlcommon::fcmAttrib, 1},
                        {17, 1},
                        {-1, 1}};
  for (const Case& t : cases) {
    EXPECT_EQ(TDLTreeReduce::CompareFileInfo(a, b, t.mode), t.expected) << t.mode;
  }
  // Version now decides the default mode: b leads with minor 3 against 0, then a leads with 4
  // against 3.
  b.MinorNumber = 3;
  EXPECT_EQ(TDLTreeReduce::CompareFileInfo(a, b, dlcommon::fcmDefault), 1);
  a.MinorNumber = 4;
  EXPECT_EQ(TDLTreeReduce::CompareFileInfo(a, b, dlcommon::fcmDefault), -1);
  // Equal checksums end the default comparison with 0, although the minor versions still differ.
  b.CRC = 1;
  EXPECT_EQ(TDLTreeReduce::CompareFileInfo(a, b, dlcommon::fcmDefault), 0);
  // Descriptions without entries never differ by attributes.
  TFile x, y;
  x.ExcludeAttr = 1;
  EXPECT_EQ(TDLTreeReduce::CompareFileInfo(x, y, dlcommon::fcmAttrib), 0);
}

// Compares a file on disk with a description; ok reports whether the local file could be examined,
// separately from the result.
TEST(ProgramCollection, CompareLocalFile) {
  velta::testing::TempDir tmp;
  testing::WriteText(tmp / "f.txt", "local");
  TDLProgramCollection c;
  TStructInfoItem e;
  TFile& b = *e.FileInfo();
  b.CRC = 5;
  bool ok = false;
  EXPECT_EQ(TDLTreeReduce::CompareLocalFile(tmp / "f.txt", b, ok, dlcommon::fcmDefault), 1);  // no version
  EXPECT_TRUE(ok);
  // With fcmNone a local file counts as equal, while CompareFileInfo returns 1 for two
  // descriptions in that mode.
  EXPECT_EQ(TDLTreeReduce::CompareLocalFile(tmp / "f.txt", b, ok, dlcommon::fcmNone), 0);
  // Computed over the five bytes written to the file, without the literal's closing null.
  b.CRC = static_cast<int32_t>(StreamCRC({reinterpret_cast<const uint8_t*>("local"), 5}));
  EXPECT_EQ(TDLTreeReduce::CompareLocalFile(tmp / "f.txt", b, ok, dlcommon::fcmDefault), 0);
  EXPECT_EQ(TDLTreeReduce::CompareLocalFile(tmp / "f.txt", b, ok, dlcommon::fcmCheckSum), 0);
  b.BuildNumber = 1;
  EXPECT_EQ(TDLTreeReduce::CompareLocalFile(tmp / "f.txt", b, ok, dlcommon::fcmVersion), 1);  // 0.0.0.0 local
  EXPECT_TRUE(ok);
  // A folder exists but is not a file to compare. ok was true just before, so the call itself must
  // set it to false.
  fs::create_directories(tmp / "dir");
  TDLTreeReduce::CompareLocalFile(tmp / "dir", b, ok, dlcommon::fcmCheckSum);
  EXPECT_FALSE(ok);
  TDLTreeReduce::CompareLocalFile(tmp / "missing", b, ok, dlcommon::fcmDate);
  EXPECT_FALSE(ok);
}

TEST(ProgramCollection, FieldSplitterHasNoLengthLimit) {
  EXPECT_EQ(CountFields(u"", u','), 0);
  // A trailing separator opens one more, empty field. Fields are numbered from 1, and a number
  // past the end gives an empty text.
  EXPECT_EQ(CountFields(u"a,b,", u','), 3);
  EXPECT_EQ(GetField(u"a,b,", u',', 2), u"b");
  EXPECT_EQ(GetField(u"a,b,", u',', 3), u"");
  EXPECT_EQ(GetField(u"a,b,", u',', 4), u"");
  std::u16string longer;
  // 100 codes of 9 characters make 900, well past 255. The last has i = 99, and 99 % 26 = 21 gives
  // "V"; the final comma makes 101 fields.
  for (int i = 0; i < 100; ++i) longer += u"Program" + std::u16string(1, u'A' + i % 26) + u",";
  EXPECT_GT(longer.size(), 255u);
  EXPECT_EQ(CountFields(longer, u','), 101);
  EXPECT_EQ(GetField(longer, u',', 100), u"ProgramV");
}

// A refused code must leave the earlier name in place and write one trace line, hence five lines
// for five bad codes.
TEST(ProgramCollection, ProgramCodesAreChecked) {
  TDLProgramCollection c;
  TDLProgramItem* p = c.Add();
  EXPECT_TRUE(p->SetName(u"Velta"));
  std::vector<std::string> lines;
  SetTraceSink([&](std::string_view l) { lines.emplace_back(l); });
  for (const char16_t* bad : {u"../Velta", u"..", u"", u"a/b", u"Velta\\x"}) {
    EXPECT_FALSE(p->SetName(bad));
  }
  // Taken out again because the sink holds a reference to the local lines.
  SetTraceSink({});
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(p->Name(), u"Velta");
  EXPECT_TRUE(c.Contains(u"VELTA"));
  EXPECT_FALSE(c.Contains(u"Docs"));
}

// The count includes ".", ".." and the descriptor opendir itself uses. They are the same in each
// call, so differences between two counts are still exact.
size_t OpenFiles() {
  size_t n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  while (::readdir(d) != nullptr) ++n;
  ::closedir(d);
  return n;
}

TEST(ProgramCollection, PackedInfoChecksCloseTheFileOnEveryPath) {
  velta::testing::TempDir tmp;
  testing::WriteText(tmp / "src" / "a.dll", "library bytes");
  const std::vector<uint8_t> good = testing::ReadBytes(testing::Pack(tmp / "src" / "a.dll"));
  TCalcStreamCRC crc;
  TZlibHandler zip;
  TStructInfoItem item;
  TZPackedFileInfo info;
  // A collection built without the checksum and zlib handlers reports the missing pointer before
  // it looks at the item.
  EXPECT_EQ(TDLProgramCollection().Downloads().GetPackedInfo(&item, info), kE_POINTER);
  TDLProgramCollection c(crc, zip);
  EXPECT_EQ(c.Downloads().GetPackedInfo(nullptr, info), kSTG_E_INVALIDPOINTER);
  // Without its install object the item has no source file to name; EnsureInst below creates the
  // object again.
  item.FreeInstObject();
  EXPECT_EQ(c.Downloads().GetPackedInfo(&item, info), kSTG_E_INVALIDPARAMETER);
  item.EnsureInst().SourceFile = TextFromPath(tmp / "dl.zlf");
  EXPECT_EQ(c.Downloads().GetPackedInfo(&item, info), kSTG_E_FILENOTFOUND);

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    uint32_t expected;
  };
  // Each case alters a fresh copy of a good package. Cutting it to 351 bytes or changing the ident
  // spoils the header, while flipping a bit in the last byte leaves header and length alone and
  // must show up as damaged contents.
  const Case cases[] = {
      {"intact", [](auto&) {}, kS_OK},
      {"ident in lower case", [](auto& c) { testing::PatchHeader(c, [](auto& h) { h.ID = "krmzlibfile"; }); }, kS_OK},
      {"351 bytes", [](auto& c) { c.resize(351); }, kSTG_E_INVALIDHEADER},
      {"foreign ident", [](auto& c) { testing::PatchHeader(c, [](auto& h) { h.ID = "X"; }); }, kSTG_E_INVALIDHEADER},
      {"damaged download", [](auto& c) { c.back() ^= 1; }, kSTG_E_INCOMPLETE},
  };
  // Taken before the cases run, so a path that returns without closing the package raises the
  // later count.
  const size_t before = OpenFiles();
  for (const Case& t : cases) {
    std::vector<uint8_t> b = good;
    t.change(b);
    testing::WriteBytes(tmp / "dl.zlf", b);
    EXPECT_EQ(c.Downloads().GetPackedInfo(&item, info), t.expected) << t.name;
    EXPECT_EQ(OpenFiles(), before) << t.name;
  }
  fs::remove(tmp / "dl.zlf");
  // A folder under the package's name must be told apart from a missing file.
  fs::create_directories(tmp / "dl.zlf");
  EXPECT_EQ(c.Downloads().GetPackedInfo(&item, info), kSTG_E_ACCESSDENIED);
  EXPECT_EQ(OpenFiles(), before);
  // No download has been queued in this test, so even index 0 is out of range.
  EXPECT_EQ(c.Downloads().VerifyDownload(0), kE_INVALID_INDEX);
  EXPECT_EQ(HResultName(kSTG_E_INCOMPLETE), "STG_E_INCOMPLETE");
  EXPECT_EQ(HResultName(1234), "UNKNOWN");
}

}  // namespace
}  // namespace collection_test
}  // namespace velta::update
