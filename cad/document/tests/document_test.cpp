/*
 * Checks how a document hands out IDs and sets up its standard entries, and how model and paper
 * spaces behave in their lists and in the stream. IdTree takes the place of the object tree, so a
 * test can choose which IDs count as used. The document skips an ID that the tree reports through
 * HasObjectID.
 */
#include <gtest/gtest.h>

#include <set>

#include "cad/document/cad_document.h"
#include "platform/byte_io.h"

namespace velta::cad {
namespace document_test {

// A tree that only holds IDs: the standard floor, group and construction
// take theirs from the document as the real tree does.
class IdTree : public CadObjectTree {
 public:
  explicit IdTree(TCAD_Document& d) : doc(d) {}
  TCAD_Document& doc;
  std::set<int32_t> ids;
  void Clear() override { ids.clear(); }
  bool HasObjectID(int32_t id) const override { return ids.count(id) != 0; }
  // Draws three IDs, so a new document fills the tree with -100 to -102.
  void InitializeStandard() override {
    for (int i = 0; i < 3; ++i) ids.insert(doc.FindNextFreeID());
  }
  bool IsLayerUsed(int32_t) const override { return false; }
  bool IsStyleUsed(const std::u16string&) const override { return false; }
  bool IsLTypeUsed(int32_t) const override { return false; }
  bool IsDimStyleUsed(const std::u16string&) const override { return false; }
  void ClearAllLtypeELists() override {}
  void Render(TRenderContextInfo&, const TDrawOptions&, const TParentDrawStates&, TRenderMode) override {}
};

TEST(Document, NewStartsWithStandardEntriesAndIdsFromMinus100) {
  TCAD_Document doc;
  IdTree tree(doc);
  doc.SetObjectTree(&tree);
  EXPECT_EQ(doc.CurrentSpace(), nullptr);
  doc.New(true);
  EXPECT_EQ(tree.ids, (std::set<int32_t>{-100, -101, -102}));
  EXPECT_EQ(doc.FindNextFreeID(), -103);
  EXPECT_EQ(doc.CurrentColIndex, 256);
  EXPECT_EQ(doc.CurrentLayer, doc.Layers().GetLayer(0));
  EXPECT_EQ(doc.CurrentLType->Name, u"Continuous");
  EXPECT_EQ(doc.CurrentStyle->Name, u"Standard");
  EXPECT_EQ(doc.CurrentDimStyle->DimStyle_Name(), u"Standard");
  EXPECT_EQ(doc.CurrentSpace(), doc.ModelSpaces().Items(0));
  EXPECT_EQ(doc.Globals().Dimstyle().DimStyle_Handle(), u"01");
  // The second New yields the same three IDs although -103 was drawn in between, so counting
  // starts again and the tree was emptied.
  doc.New(true);
  EXPECT_EQ(tree.ids, (std::set<int32_t>{-100, -101, -102}));
  doc.New(false);
  EXPECT_EQ(doc.CurrentLayer, nullptr);
  EXPECT_EQ(doc.Layers().Count(), 0);
}

TEST(Document, FreeIdsSkipTheTablesAndUsedIds) {
  TCAD_Document doc;
  IdTree tree(doc);
  doc.SetObjectTree(&tree);
  // -105 is taken, so the count goes from -104 to -106. The IDs handed out are not put into the
  // tree, yet none comes twice.
  tree.ids = {-100, -101, -105};
  EXPECT_EQ(doc.FindNextFreeID(), -102);
  EXPECT_EQ(doc.FindNextFreeID(), -103);
  EXPECT_EQ(doc.FindNextFreeID(), -104);
  EXPECT_EQ(doc.FindNextFreeID(), -106);
  // The tables' own IDs are never handed out.
  TCAD_Document small;
  // This document has no tree; the IDs of its two tables alone push the first free one to -102.
  small.Layers().UniObjectID = -100;
  small.LTypes().UniObjectID = -101;
  EXPECT_EQ(small.FindNextFreeID(), -102);
}

TEST(ModelSpaces, OneStandardSpaceWhatEverIsAssigned) {
  TCAD_Document doc;
  TCAD_ModelSpaceList& l = doc.ModelSpaces();
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Items(0)->Name(), u"Modellbereich");
  EXPECT_EQ(l.Items(0)->ModelSpaceHandle(), u"Modellbereich");
  l.Clear();
  EXPECT_EQ(l.Count(), 1);
  int changes = 0;
  // Listens at the list, so the count also proves that a space's change is passed on to it.
  l.OnChange = [&](CadObject*) { ++changes; };
  l.Items(0)->SetDescription(u"Plan");
  EXPECT_EQ(changes, 1);
  l.Items(0)->SetDescription(u"PLAN");  // same text ignoring case
  EXPECT_EQ(changes, 1);
  // Lies within the setter's tolerance of 1e-10, so nothing is reported.
  l.Items(0)->SetBasePoint({1e-11, 0, 0});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(l.IndexOfName(u"MODELLBEREICH"), 0);
  // Handles, unlike names, are compared exactly.
  EXPECT_EQ(l.IndexOfHandle(u"MODELLBEREICH"), -1);
}

TEST(ModelSpaces, StreamRecordRoundTripsInBothStringForms) {
  for (int version : {17, 16}) {
    TCAD_ModelSpace s;
    s.SetName(u"Model");
    s.SetModelSpaceHandle(u"1A");
    s.SetLayoutObjHandle(u"22");
    s.SetFlag(3);
    s.SetBasePoint({1.5, -2, 3});
    s.SetDescription(u"Grundriss");
    s.SetXRefPath(u"ref");
    platform::ByteWriter w;
    s.SaveTo_MemoryStream(w, version);
    const std::vector<uint8_t> bytes = w.Buffer();
    // Marker, 5 strings with lengths, flag, 3 doubles.
    const size_t chars = 5 + 2 + 2 + 9 + 3;
    // The 21 characters take 42 bytes in version 17 and 21 in version 16, which makes records of
    // 88 and 67 bytes.
    EXPECT_EQ(bytes.size(), 1 + 5 * 4 + chars * (version > 16 ? 2 : 1) + 1 + 24);
    platform::ByteReader r(bytes);
    // The marker is read here because the load starts behind it.
    ASSERT_EQ(r.U8(), TCAD_ModelSpace::kRecordMarker);
    TCAD_ModelSpace back;
    back.LoadFrom_MemoryStream(r, version);
    EXPECT_EQ(back.Name(), u"Model");
    EXPECT_EQ(back.ModelSpaceHandle(), u"1A");
    EXPECT_EQ(back.LayoutObjHandle(), u"22");
    EXPECT_EQ(back.Flag(), 3);
    EXPECT_EQ(back.BasePoint(), (geo::TPoint3D{1.5, -2, 3}));
    EXPECT_EQ(back.Description(), u"Grundriss");
    EXPECT_EQ(back.XRefPath(), u"ref");
    // A record cut short fails with the reader's error.
    platform::ByteReader cut(std::span<const uint8_t>(bytes.data() + 1, bytes.size() - 10));
    // The cut starts behind the marker and lacks the last nine bytes: in version 16, 57 of 66
    // remain.
    TCAD_ModelSpace partial;
    EXPECT_THROW(partial.LoadFrom_MemoryStream(cut, version), platform::ByteReadError);
  }
}

TEST(PaperSpaces, MirroredMatrixAndListOperations) {
  TCAD_Document doc;
  TCAD_PaperSpaceList& l = doc.PaperSpaces();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Create_Or_Find_PaperSpace(u"Layout1"), 0);
  // Found ignoring case, so no second space is added; the count of 2 below rests on this.
  EXPECT_EQ(l.Create_Or_Find_PaperSpace(u"LAYOUT1"), 0);
  l.NewPaperSpace(u"Layout2");
  // Negates y and z: the point (1, 2, 3) goes to (1, -2, -3).
  const geo::Matrix expected{{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
  EXPECT_EQ(l.Items(0)->OCS(), expected);
  EXPECT_FALSE(l.Delete(5));
  EXPECT_EQ(l.Count(), 2);
  // Remove ignores case too and returns the index the space had, or -1 for an unknown name.
  EXPECT_EQ(l.Remove(u"layout2"), 1);
  EXPECT_EQ(l.Remove(u"none"), -1);
  EXPECT_EQ(l.Add(nullptr), -1);
}

}  // namespace document_test
}  // namespace velta::cad
