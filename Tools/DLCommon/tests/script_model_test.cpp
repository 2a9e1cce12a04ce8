/*
 * Checks the in-memory tree of script entries without any XML: what a new entry holds, how entries
 * are ordered and found, and what cleaning removes. The search tests sort first, because a failed
 * search is expected to report where the name would stand in sorted order. The entries are held as
 * plain pointers into their collections and are not freed here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Tools/DLCommon/script_types.h"

namespace velta::dlcommon {
namespace script_model_test {
namespace {

// Add gives a bare entry, so a file gets its FileInfo here, while a folder stays without one.
TStructInfoItem* AddEntry(TStructInfoCollection& c, const char16_t* name, bool folder) {
  TStructInfoItem* i = c.Add();
  i->Name = name;
  i->SetIsDirectory(folder);
  if (!folder) i->EnsureFileInfo();
  return i;
}

TEST(ScriptModel, NewAndEmptyEntries) {
  TStructInfoCollection c(nullptr);
  TStructInfoItem* full = c.AddItem();
  EXPECT_NE(full->FileInfo(), nullptr);
  EXPECT_NE(full->Dir(), nullptr);
  EXPECT_NE(full->Inst(), nullptr);
  EXPECT_NE(full->ExecModule(), nullptr);
  EXPECT_EQ(full->Dir()->ParentItem, full);
  EXPECT_EQ(full->FileInfo()->CRC, 0x7FFFFFFF);
  EXPECT_EQ(full->FileInfo()->PSize, -1);
  EXPECT_TRUE(full->FileInfo()->ToDownload);
  TStructInfoItem* empty = c.Add();
  EXPECT_EQ(empty->FileInfo(), nullptr);
  EXPECT_EQ(empty->Dir(), nullptr);
  TMainStructInfoCollection m;
  EXPECT_TRUE(m.AddItem()->IsDirectory());
  // The value is a signed 32-bit integer, so the constant is cast to the same, negative, bit
  // pattern.
  EXPECT_EQ(m.HoldLocalRegKey, static_cast<int32_t>(0x80000001u));
  // Replacing a sub-object clears the old one's back-reference.
  auto f = std::make_unique<TFile>();
  // Taken before the move, since f is null afterwards.
  TFile* raw = f.get();
  full->SetFileInfo(std::move(f));
  EXPECT_EQ(raw->ParentItem, full);
  empty->Delete();
  EXPECT_EQ(c.Count(), 1u);
}

TEST(ScriptModel, SortAndBinarySearch) {
  TStructInfoCollection c(nullptr);
  AddEntry(c, u"zeta.dll", false);
  AddEntry(c, u"Bilder", true);
  AddEntry(c, u"alpha.exe", false);
  AddEntry(c, u"bin", true);
  AddEntry(c, u"Zeta", true);
  AddEntry(c, u"_x", false);
  c.Sort(false);
  std::vector<std::u16string> names;
  for (size_t i = 0; i < c.Count(); ++i) names.push_back(c[i]->Name);
  // Folders first; ASCII letters without case, "_" after the letters.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Bilder", u"bin", u"Zeta", u"alpha.exe", u"zeta.dll", u"_x"}));
  // 99 is no position among six entries, so a search that left idx untouched would fail the next
  // check.
  size_t idx = 99;
  EXPECT_TRUE(c.FindDir(u"BIN", idx));
  EXPECT_EQ(idx, 1u);
  EXPECT_FALSE(c.FindDir(u"Daten", idx));
  EXPECT_EQ(idx, 2u);  // between "bin" and "Zeta"
  EXPECT_FALSE(c.FindDir(u"zzz", idx));
  EXPECT_EQ(idx, 3u);  // after the last folder, before every file
  EXPECT_TRUE(c.FindFile(u"ZETA.DLL", idx));
  EXPECT_EQ(idx, 4u);
  EXPECT_FALSE(c.FindFile(u"zeta", idx));  // the folder of that name is no file
  EXPECT_EQ(idx, 4u);                      // before "zeta.dll"
  // A digit sorts before letters, so the place is 3, right behind the three folders.
  EXPECT_FALSE(c.FindFile(u"0", idx));
  EXPECT_EQ(idx, 3u);

  TMainStructInfoCollection m;
  for (const char16_t* t : {u"[WinDir]", u"[VeltaDir]", u"[CommonFilesDir]"}) {
    static_cast<TMainStructInfoItem*>(m.Add())->SpecialDir = t;
  }
  m.Sort(true);
  EXPECT_EQ(m.MainItem(0)->SpecialDir, u"[CommonFilesDir]");
  EXPECT_TRUE(m.FindMain(u"[veltadir]", idx));
  EXPECT_EQ(idx, 1u);
  // "P" falls between "C" and "V", which gives 1, the index of the entry just found; only the
  // return value tells the two results apart.
  EXPECT_FALSE(m.FindMain(u"[ProgramsDir]", idx));
  EXPECT_EQ(idx, 1u);
}

TEST(ScriptModel, CleaningCountingAndCopyData) {
  TMainStructInfoCollection m;
  TStructInfoItem* root = m.AddItem();
  TStructInfoCollection& items = root->Dir()->Items();
  TStructInfoItem* file = items.AddItem();  // a file with every sub-object
  file->Attr = 0;
  // Freed first, so that the test does not depend on whether AddItem already made one.
  file->FileInfo()->FreeOSDep();
  file->FileInfo()->EnsureOSDep();  // names no family: dropped
  TStructInfoItem* sub = items.AddItem();
  sub->SetIsDirectory(true);
  TStructInfoItem* inner = sub->Dir()->Items().AddItem();  // file in a sub-folder
  // The target path gives Inst something to keep it through cleaning, so that
  // DeleteInstInformations has an object to remove in a sub-folder.
  inner->Inst()->TargetPath = u"x";
  items.AddItem()->SetIsDirectory(true);  // an empty folder
  EXPECT_EQ(m.CountOfAllObjects(), 1);    // the uncleaned root still has a file description
  m.CleanRedundantObjects();
  ASSERT_EQ(items.Count(), 2u);
  EXPECT_EQ(file->Dir(), nullptr);
  EXPECT_EQ(file->FileInfo()->OSDep(), nullptr);
  EXPECT_NE(inner->Inst(), nullptr);
  EXPECT_EQ(m.CountOfAllObjects(), 2);
  m.DeleteInstInformations();
  EXPECT_EQ(inner->Inst(), nullptr);
}

}  // namespace
}  // namespace script_model_test
}  // namespace velta::dlcommon
