// Layouts: binary form, sizes, lookups, change relay and use by paper spaces.
#include <gtest/gtest.h>

#include "cad/document/cad_document.h"
#include "cad/document/layout_list.h"

namespace velta::cad {
namespace layout_list_test {

// Checks layouts from four sides: the bytes a single layout writes, the list's name and handle
// lookups with its change callback, whether a paper space refers to a layout, and the table a
// document keeps for itself. A layout made by a list reports its edits through that list's
// OnChange. A paper space is tied to a layout by handle text alone, so the usage tests set the
// same handle on both sides.
TEST(Layouts, BinaryFormAndSizes) {
  TCAD_Layout l(nullptr);
  l.SetName(u"Layout1");  // 7 characters
  platform::ByteWriter w17;
  l.SaveTo_MemoryStream(w17, 17);
  const std::vector<uint8_t>& b17 = w17.Buffer();
  // Version 17 stores two bytes per character: 191 + 24 + 14 = 229. Version 16 below stores one,
  // giving 191 + 24 + 7 = 222.
  ASSERT_EQ(b17.size(), 191u + 6 * 4 + 7 * 2);
  EXPECT_EQ(b17[0], 0x69);
  platform::ByteWriter w16;
  l.SaveTo_MemoryStream(w16, 16);
  EXPECT_EQ(w16.Buffer().size(), 191u + 24 + 7);
  // This size is 190 plus the 7 characters of the name and matches neither stream length above.
  EXPECT_EQ(l.GetSaveSize(), 197);
  l.SetElev(2.5);
  l.SetLimMax({420, 297});
  platform::ByteWriter w;
  l.SaveTo_MemoryStream(w, 17);
  platform::ByteReader r(w.Buffer());
  // Byte 0 is the leading 0x69, so the elevation starts at offset 1.
  r.Seek(1);
  EXPECT_EQ(r.F64(), 2.5);
  r.Seek(1 + 8 + 6 + 16);
  EXPECT_EQ(r.F64(), 420);
  EXPECT_EQ(r.F64(), 297);
}

TEST(Layouts, LookupsAndRelay) {
  TCAD_Document doc;
  doc.New(true);
  TCAD_LayoutList list(&doc);
  std::vector<TCAD_Layout*> changed;
  list.OnChange = [&](TCAD_Layout* l) { changed.push_back(l); };
  TCAD_Layout* a = list.NewItem(u"Sheet");
  a->SetLayoutHandle(u"1A");
  EXPECT_EQ(list.Create_Or_Find_Layout(u"SHEET"), 0);
  EXPECT_EQ(list.Create_Or_Find_Layout(u"Plan"), 1);
  EXPECT_EQ(list.Create_Or_Find_Layout(u"plan"), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.IndexOfHandle(u"1A"), 0);
  // Handles are compared with case here, while names are not and IsLayoutUsed ignores the case of
  // handles.
  EXPECT_EQ(list.IndexOfHandle(u"1a"), -1);
  // Drops what the calls above reported, so the count covers SetFlag alone.
  changed.clear();
  a->SetFlag(a->Flag());  // an equal value reports too
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], a);
  EXPECT_EQ(list.Remove(u"nothing"), -1);
  EXPECT_EQ(list.Count(), 2);
  // Each layout counts 190 plus the characters of its name and handle: 2 + 197 + 194 = 393.
  EXPECT_EQ(list.Savesize(), 2 + (190 + 5 + 2) + (190 + 4));
  TCAD_LayoutList copy(&doc);
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItem(0)->LayoutHandle(), u"1A");
  EXPECT_EQ(list.Remove(u"PLAN"), 1);
  EXPECT_EQ(list.Count(), 1);
}

TEST(Layouts, UsedWhenAPaperSpaceNamesIt) {
  TCAD_Document doc;
  doc.New(true);
  TCAD_LayoutList list(&doc);
  TCAD_Layout* a = list.NewItem(u"Sheet");
  a->SetLayoutHandle(u"2b");
  EXPECT_FALSE(a->IsLayoutUsed());
  TCAD_PaperSpace* s = doc.PaperSpaces().NewPaperSpace(u"Paper");
  ASSERT_NE(s, nullptr);
  s->SetLayoutObjHandle(u"2B");
  EXPECT_TRUE(a->IsLayoutUsed());
  // Without a document there are no paper spaces to search, so the answer is false.
  EXPECT_FALSE(TCAD_Layout(nullptr).IsLayoutUsed());
}

TEST(Layouts, TheDocumentKeepsItsTableAndEmptiesItWhenNew) {
  TCAD_Document doc;
  doc.New(true);
  TCAD_LayoutList& list = doc.Layouts();
  EXPECT_EQ(list.UniObjectID, -7);
  EXPECT_EQ(list.Count(), 0);
  int list_changes = 0;
  list.OnChange = [&](TCAD_Layout* l) { list_changes += l == nullptr ? 1 : 0; };
  TCAD_Layout* a = list.NewItem(u"Sheet");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Document(), &doc);
  a->SetLayoutHandle(u"3C");
  doc.PaperSpaces().NewPaperSpace(u"Paper")->SetLayoutObjHandle(u"3c");
  EXPECT_TRUE(a->IsLayoutUsed());
  EXPECT_EQ(doc.Layouts().GetLayout_ByHandle(u"3C"), a);
  // New empties the table but keeps the list object and its callback, which is why the clear is
  // still counted.
  doc.New(true);
  EXPECT_EQ(doc.Layouts().Count(), 0);
  EXPECT_EQ(list_changes, 1);  // the clear reports for the whole list
}

}  // namespace layout_list_test
}  // namespace velta::cad
