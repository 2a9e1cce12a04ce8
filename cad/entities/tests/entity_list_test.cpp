/*
 * Exercises the list as maker, owner and store of entities, and the block list that builds on it.
 * Creation reads the document's current colour, layer, line type and handle, so tests set these
 * first and then compare the new entity with them. Pointers handed out by a list stay owned by it
 * until an extract or delete call passes ownership to the caller. Saved XML is loaded into a
 * second list, document or block, which shows which fields survive the trip. Unknown kinds, bad
 * indices and unreadable files are checked to add nothing.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>

#include "cad/entities/block_list.h"
#include "cad/entities/hatch.h"
#include "cad/entities/insert.h"
#include "cad/entities/leader.h"
#include "cad/entities/spline.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/entities/viewport.h"
#include "geometry/xml/xml_values.h"

namespace velta::cad {
namespace entity_list_test {

using testing::EntityFixture;

TEST_F(EntityFixture, FactoryMakesRegisteredKindsOnly) {
  for (uint8_t kind : {10, 26, 36, 37, 0}) {
    // A kind without a registered class gives null, and the count checked afterwards shows that no
    // empty slot was appended.
    EXPECT_EQ(list->NewItem(kind), nullptr) << int(kind);
  }
  EXPECT_EQ(list->Count(), 0);
  TCAD_Entity* p = list->NewItem(ekPoint);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->EntityKind(), ekPoint);
  // The kind has just been checked, so the static cast is valid; a point made by the factory
  // starts at the origin.
  EXPECT_EQ(static_cast<TPoint_*>(p)->P1(), geo::Origin3D);
  EXPECT_TRUE(p->Visibility());
  EXPECT_EQ(p->ColIndex(), 0);
  EXPECT_EQ(p->LineWidth(), 1);
  EXPECT_FALSE(p->Entityhandle().empty());
  EXPECT_NE(dynamic_cast<TRay_*>(list->NewItem(ekRay)), nullptr);
  EXPECT_NE(dynamic_cast<TCircle_*>(list->NewItem(ekCircle)), nullptr);
  // One below and one past the valid range: both return null instead of throwing.
  EXPECT_EQ(list->GetEntity(-1), nullptr);
  EXPECT_EQ(list->GetEntity(list->Count()), nullptr);
}

TEST_F(EntityFixture, AddOperationsTakeTheCurrentAttributes) {
  doc.CurrentColIndex = 3;
  doc.CurrentLayer = doc.Layers().NewLayer(u"L");
  doc.CurrentLType = doc.LTypes().GetLType(2);
  // The third argument is an invisibility flag: 0 gives a visible entity, 1 a hidden one.
  TLine_* shown = list->AddLine(2, 1, 0, geo::ZAxis3D, 0, {0, 0, 0}, {1, 0, 0});
  TLine_* hidden = list->AddLine(2, 1, 1, geo::ZAxis3D, 0, {0, 0, 0}, {1, 0, 0});
  EXPECT_TRUE(shown->Visibility());
  EXPECT_FALSE(hidden->Visibility());
  EXPECT_EQ(shown->ColIndex(), 3);
  // Layer 0 comes with the document, so the layer added above has ID 1.
  EXPECT_EQ(shown->LayerID(), 1);
  EXPECT_EQ(shown->LinetypeID(), 2);
  EXPECT_EQ(shown->ParentEntityList(), list.get());
  EXPECT_NE(shown->Entityhandle(), hidden->Entityhandle());
  // A handle set in the document is used for the new entity in place of a generated one, and the
  // entity can then be found by it.
  doc.CurrentEntityhandle = u"ABC";
  EXPECT_EQ(Line({0, 0, 0}, {1, 0, 0})->Entityhandle(), u"ABC");
  EXPECT_EQ(list->GetEntityByHandle(u"ABC")->EntityKind(), ekLine);
}

TEST_F(EntityFixture, CurrentValuesWithoutCurrentEntriesComeFromTheFirstEntry) {
  doc.Layers().NewLayer(u"A");
  doc.CurrentLayer = nullptr;
  doc.CurrentLType = nullptr;
  int16_t col = -1;
  int32_t layer = -1, ltype = -1;
  std::u16string handle = u"x";
  // With no current layer or line type the call falls back to the first table entry and also
  // writes it into the document, so later additions find it set.
  list->GetCurrentIndexValues(col, layer, ltype, handle);
  EXPECT_EQ(doc.CurrentLayer, doc.Layers().GetLayer(0));
  EXPECT_EQ(layer, 0);
  EXPECT_EQ(doc.CurrentLType, doc.LTypes().GetLType(0));
  EXPECT_EQ(ltype, 0);
  EXPECT_EQ(handle, u"");
  EXPECT_EQ(list->accessflag(), 0);
  // Empty tables: 0, never an unset value.
  TCAD_Document empty;
  // This document never ran New, so its tables have no first entry to fall back on. The start
  // value -7 shows that both outputs are really written.
  TCAD_EntityList l2(&empty, TEntityListType::eltStandard);
  layer = ltype = -7;
  l2.GetCurrentIndexValues(col, layer, ltype, handle);
  EXPECT_EQ(layer, 0);
  EXPECT_EQ(ltype, 0);
  // Without a document the list cannot make entities.
  TCAD_EntityList orphan(nullptr, TEntityListType::eltStandard);
  EXPECT_THROW(orphan.AddLine(1, 1, 0, geo::ZAxis3D, 0, {}, {}), std::logic_error);
  // The flag reads 0 after the exception too, so a failed addition does not leave the list marked
  // as in use.
  EXPECT_EQ(orphan.accessflag(), 0);
}

TEST_F(EntityFixture, RemoveCopyAndAssign) {
  Line({0, 0, 0}, {1, 0, 0});
  Circle({1, 1, 0}, 3)->SetSegments(12);
  int changes = 0;
  list->OnChange = [&](CadObject*) { ++changes; };
  TLine_ stranger(TEntityArgs{}, {}, {});
  // Removing an entity that is not in the list still returns true and reports one change. The
  // stranger lives on the stack, so the list must not delete it.
  EXPECT_TRUE(list->RemoveEntity(&stranger, true));
  EXPECT_EQ(changes, 1);
  TCAD_EntityList copy(&doc, TEntityListType::eltStandard);
  copy.CopyEntityList(list.get());
  // CopyEntityList appends, so two calls give 2 + 2 = 4 entities. assign replaces the contents, so
  // repeating it leaves 2.
  copy.CopyEntityList(list.get());
  EXPECT_EQ(copy.Count(), 4);
  copy.assign(list.get());
  copy.assign(list.get());
  ASSERT_EQ(copy.Count(), 2);
  auto* c = dynamic_cast<TCircle_*>(copy.GetEntity(1));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Radius(), 3);
  // 12 differs from the default of 32, so this shows that the segment count is copied and not set
  // anew.
  EXPECT_EQ(c->Segments(), 12);
  EXPECT_EQ(c->P1(), (geo::TPoint3D{1, 1, 0}));
  // Passes ownership to the caller without copying: the pointer stays the same, the list shrinks
  // by one and taken frees the circle.
  std::unique_ptr<TCAD_Entity> taken = copy.ExtractEntity(c);
  EXPECT_EQ(taken.get(), c);
  EXPECT_EQ(copy.Count(), 1);
}

TEST_F(EntityFixture, ExtentsOfTheListAndMoving) {
  Line({0, 0, 0}, {1, 0, 0});
  Circle({10, 10, 0}, 2);
  geo::TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
  ASSERT_TRUE(list->max_min_extents(emax, emin));
  EXPECT_EQ(emin, (geo::TPoint3D{0, 0, 0}));
  // The circle's centre 10 plus its radius 2 gives 12, and the line supplies the minimum at the
  // origin.
  EXPECT_EQ(emax, (geo::TPoint3D{12, 12, 0}));
  list->Move_AllEntities({1, 1, 1});
  // Extents only widen the box passed in, so it has to be reset; otherwise the old minimum (0, 0,
  // 0) would hide the move to (1, 1, 1).
  emax = kExtentsResetMax;
  emin = kExtentsResetMin;
  list->max_min_extents(emax, emin);
  EXPECT_EQ(emin, (geo::TPoint3D{1, 1, 1}));
  EXPECT_EQ(emax, (geo::TPoint3D{13, 13, 1}));
}

TEST_F(EntityFixture, XmlFormRoundTrips) {
  // Values that differ from the defaults are chosen on purpose, so a field lost on the way cannot
  // pass unnoticed.
  TLine_* l = list->AddLine(3, 2.5, 0, geo::ZAxis3D, 1.25, {1, 2, 3}, {4, 5, 6});
  l->SetColIndex(5);
  l->SetZQFlag(0x201);
  l->Tag = 17;
  l->SetPrivateBrush(u"Stahl");
  TCircle_* c = Circle({7, 8, 0}, 2);
  c->SetExtrusion({0, 1, 0});
  pugi::xml_document xml;
  ASSERT_TRUE(list->SaveToXML(xml, u"Konstruktion"));
  pugi::xml_node node = xml.child("entitylist");
  ASSERT_TRUE(node);
  EXPECT_STREQ(node.attribute("name").value(), "Konstruktion");
  TCAD_EntityList back(&doc, TEntityListType::eltStandard);
  ASSERT_TRUE(back.LoadFromXML(node));
  ASSERT_EQ(back.Count(), 2);
  const TCAD_Entity* b = back.GetEntity(0);
  EXPECT_EQ(b->EntityKind(), ekLine);
  EXPECT_EQ(b->ColIndex(), 5);
  EXPECT_EQ(b->LineWidth(), 3);
  EXPECT_EQ(b->LineTypeScale(), 2.5);
  EXPECT_EQ(b->Thickness(), 1.25);
  EXPECT_EQ(b->ZQFlag(), 0x201);
  EXPECT_EQ(b->Tag, 17);
  EXPECT_EQ(b->PrivateBrush(), u"Stahl");
  EXPECT_EQ(b->Entityhandle(), l->Entityhandle());
  // Only the colour index can be stored; loading has to look up the palette entry again, or the
  // entity would have no colour to draw with.
  EXPECT_EQ(b->EntityGLColor(), doc.ColorLibrary().Item(5));
  EXPECT_EQ(back.GetEntity(1)->Extrusion(), (geo::TPoint3D{0, 1, 0}));
  // The line's and circle's own fields are not part of the element.
  EXPECT_EQ(static_cast<const TLine_*>(b)->P1(), geo::Origin3D);

  pugi::xml_document empty_xml;
  TCAD_EntityList empty(&doc, TEntityListType::eltStandard);
  ASSERT_TRUE(empty.SaveToXML(empty_xml, u""));
  pugi::xml_node en = empty_xml.child("entitylist");
  EXPECT_FALSE(en.attribute("name"));
  // Even an empty list writes five child elements for its own fields, so the reader must not take
  // every child for an entity, as the count of 0 below confirms.
  EXPECT_EQ(std::distance(en.children().begin(), en.children().end()), 5);
  TCAD_EntityList again(&doc, TEntityListType::eltStandard);
  EXPECT_TRUE(again.LoadFromXML(en));
  EXPECT_EQ(again.Count(), 0);
  // pugixml returns a null node for a missing child; loading from it reports failure.
  EXPECT_FALSE(again.LoadFromXML(xml.child("nothing")));
}

TEST_F(EntityFixture, BlocksNamesHandlesAndXml) {
  TCAD_BlockList& blocks = *doc.Blockliste();
  EXPECT_EQ(blocks.GetUniqueName(), u"D1");
  blocks.NewItem()->SetBlockName(u"D1");
  blocks.NewItem()->SetBlockName(u"D3");
  // The lowest free number is used, not the highest plus one: with D1 and D3 taken the next name
  // is D2.
  EXPECT_EQ(blocks.GetUniqueName(), u"D2");
  TCAD_Block* b = blocks.GetBlock(0);
  b->SetHandle(u"1a");
  // Handles are hexadecimal text and are compared without regard to case.
  EXPECT_EQ(blocks.GetBlockByHandle(u"1A"), b);
  EXPECT_EQ(blocks.GetBlockNameByHandle(u"1A"), u"");
  b->SetBasePoint({10, 0, 0});
  // The matrix moves by the negative base point, so that (10, 0, 0) lands on the origin.
  EXPECT_EQ(b->TranslationMatrix(), geo::TranslationMatrix({-10, 0, 0}));
  b->EntityList().AddLine(1, 1, 0, geo::ZAxis3D, 0, {0, 0, 0}, {1, 0, 0})->SetLayerID(9);
  // Entities inside blocks count as users of a layer, and the document's own query includes them.
  // A layer check that looked only at the main list would miss this line.
  EXPECT_TRUE(blocks.IsLayerUsed(9));
  EXPECT_TRUE(doc.IsLayerUsedInDrawing(9));
  pugi::xml_document xml;
  ASSERT_TRUE(blocks.SaveToXML(xml, u""));
  TCAD_Document other;
  ASSERT_TRUE(other.Blockliste()->LoadFromXML(xml.child("blocklist")));
  ASSERT_EQ(other.Blockliste()->Count(), 2);
  EXPECT_EQ(other.Blockliste()->GetBlock(0)->BlockName(), u"D1");
  EXPECT_EQ(other.Blockliste()->GetBlock(0)->EntityList().Count(), 1);
  // Hands the block to the caller, so its name can still be read after it left the list. Index 5
  // is out of range and gives null.
  std::unique_ptr<TCAD_Block> taken = blocks.Delete(1);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->BlockName(), u"D3");
  EXPECT_EQ(blocks.Delete(5), nullptr);
  EXPECT_TRUE(blocks.Changed());
}

TEST_F(EntityFixture, AddOperationsOfSplineInsertHatchViewportAndLeader) {
  doc.CurrentColIndex = 4;
  doc.CurrentLayer = doc.Layers().NewLayer(u"L");
  doc.CurrentLType = doc.LTypes().GetLType(1);
  const geo::TPoint3D extr{0, 1, 0};

  // The two vectors are stored as P3 and P4, followed by the flag and the degree. There is no
  // thickness argument, hence the 0 checked below.
  TSpline_* spline = list->AddSpline(2, 1.5, 0, extr, {1, 0, 0}, {0, 1, 0}, 1, 2);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->P3(), (geo::TPoint3D{1, 0, 0}));
  EXPECT_EQ(spline->P4(), (geo::TPoint3D{0, 1, 0}));
  EXPECT_EQ(spline->SplineFlag(), 1);
  EXPECT_EQ(spline->Degree(), 2);
  EXPECT_EQ(spline->Thickness(), 0);

  // The third argument makes this the one hidden entity here, which the loop below relies on.
  TInsert_* insert = list->AddInsert(3, 1, 1, extr, 4, 0.5, u"Anker", {10, 20, 30}, {2, 3, 4}, 100, 200, 1, 3, 2);
  ASSERT_NE(insert, nullptr);
  EXPECT_EQ(insert->BlockName(), u"Anker");
  EXPECT_EQ(insert->P1(), (geo::TPoint3D{10, 20, 30}));
  EXPECT_EQ(insert->Scale(), (geo::TPoint3D{2, 3, 4}));
  EXPECT_EQ(insert->Angle(), 0.5);
  EXPECT_EQ(insert->Thickness(), 4);
  EXPECT_EQ(insert->Flag44(), 100);
  EXPECT_EQ(insert->Flag45(), 200);
  EXPECT_EQ(insert->Flag66(), 1);
  EXPECT_EQ(insert->Flag70(), 3);
  EXPECT_EQ(insert->Flag71(), 2);

  // The last argument alone separates the two hatches here: 1 fills solid, 0 keeps the pattern.
  THatch_* solid = list->AddHatch(1, 1, 0, extr, u"SOLID", 0.25, {5, 6, 0}, 1);
  THatch_* pattern = list->AddHatch(1, 1, 0, extr, u"ANSI31", 0, {}, 0);
  ASSERT_NE(solid, nullptr);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(solid->Name(), u"SOLID");
  EXPECT_TRUE(solid->SolidFill());
  EXPECT_FALSE(pattern->SolidFill());
  EXPECT_EQ(solid->Angle(), 0.25);
  EXPECT_EQ(solid->P1(), (geo::TPoint3D{5, 6, 0}));

  // The first argument here is the line type scale, not the width as in the other calls: 2 arrives
  // in LineTypeScale, and the width checked below stays 1.
  TViewport_* viewport = list->AddViewport(2, 0, geo::ZAxis3D, u"Ansicht");
  ASSERT_NE(viewport, nullptr);
  EXPECT_EQ(viewport->Name, u"Ansicht");
  EXPECT_EQ(viewport->LineTypeScale(), 2);

  TLeader_* leader = list->AddLeader(1, 0, geo::ZAxis3D);
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader->ArrowheadOn(), 1);
  EXPECT_TRUE(leader->LeaderPoints.empty());

  const std::vector<std::pair<TCAD_Entity*, uint8_t>> made = {
      {spline, ekSpline}, {insert, ekInsert}, {solid, ekHatch}, {viewport, ekViewport}, {leader, ekLeader}};
  // Six entities, though five are listed above: the pattern hatch is not repeated in the loop.
  ASSERT_EQ(list->Count(), 6);
  for (const auto& [e, kind] : made) {
    SCOPED_TRACE(int(kind));
    EXPECT_EQ(e->EntityKind(), kind);
    EXPECT_EQ(e->ParentEntityList(), list.get());
    EXPECT_EQ(e->ColIndex(), 4);
    EXPECT_EQ(e->LayerID(), doc.CurrentLayer->ID);
    EXPECT_EQ(e->LinetypeID(), 1);
    EXPECT_FALSE(e->Entityhandle().empty());
    // Expects true for each entity except the insert.
    EXPECT_EQ(e->Visibility(), e != insert);
  }
  EXPECT_EQ(viewport->LineWidth(), 1);
  EXPECT_EQ(leader->LineWidth(), 1);
  EXPECT_EQ(insert->LineWidth(), 3);
  EXPECT_EQ(spline->Extrusion(), extr);
}

TEST_F(EntityFixture, BlockFilesBecomeNewBlocks) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "velta_block_files";
  std::filesystem::create_directories(dir);
  TCAD_BlockList& blocks = *doc.Blockliste();

  // A block saved on its own is read back as a new block.
  TCAD_Block* source = blocks.NewItem();
  source->SetBlockName(u"Anker");
  source->EntityList().AddLine(1, 1, 0, geo::ZAxis3D, 0, {0, 0, 0}, {5, 0, 0});
  source->EntityList().AddCircle(1, 1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, 3);
  pugi::xml_document xml;
  ASSERT_TRUE(source->SaveToXML(xml, u""));
  ASSERT_TRUE(xml.save_file((dir / "anker.xml").c_str()));
  // The name is taken from the file unchanged, even though a block of that name exists; the list
  // then holds two blocks called Anker.
  TCAD_Block* read = blocks.NewItemFromXMLFile(dir / "anker.xml");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(blocks.Count(), 2);
  EXPECT_EQ(read->BlockName(), u"Anker");
  ASSERT_EQ(read->EntityList().Count(), 2);
  EXPECT_EQ(read->EntityList().GetEntity(1)->EntityKind(), ekCircle);

  // No file, a root that is not a block, and a damaged file: nothing is
  // added, and the damaged file names itself in the error.
  EXPECT_EQ(blocks.NewItemFromXMLFile(dir / "missing.xml"), nullptr);
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read.
  std::ofstream(dir / "list.xml") << "<entitylist/>";
  EXPECT_EQ(blocks.NewItemFromXMLFile(dir / "list.xml"), nullptr);
  // The closing block tag is missing, so the text is not well-formed XML, whereas the file before
  // it parses but has the wrong root.
  std::ofstream(dir / "broken.xml") << "<block><str name=\"FBlockName\">x</str>";
  // Caught by hand because the message is examined too; the failure line reports the case where
  // nothing is thrown.
  try {
    blocks.NewItemFromXMLFile(dir / "broken.xml");
    ADD_FAILURE() << "a damaged block file was read";
  } catch (const geo::XmlValueError& e) {
    EXPECT_NE(std::string(e.what()).find("broken.xml"), std::string::npos) << e.what();
  }
  // Still the source and its copy: none of the three failed reads left a half-built block behind.
  EXPECT_EQ(blocks.Count(), 2);
  std::filesystem::remove_all(dir);
}

}  // namespace entity_list_test
}  // namespace velta::cad
