// Block files of every entity kind: a block saved on its own reads back as a
// new block of the drawing. With VELTA_WRITE_SEEDS set to a folder, the files
// are kept there as the seeds of the block-file fuzz target
// (cad/entities/fuzz/corpus/block_file).
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/entities/block_list.h"
#include "cad/entities/insert.h"
#include "cad/entities/tests/entity_fixture.h"
#include "platform/testing/temp_dir.h"

namespace velta::cad {
namespace block_file_kinds_test {

using testing::EntityFixture;

TEST_F(EntityFixture, EveryEntityKindReadsBackFromABlockFile) {
  velta::testing::TempDir dir;
  const char* seeds = std::getenv("VELTA_WRITE_SEEDS");
  TCAD_BlockList& blocks = *doc.Blockliste();
  int kinds = 0;
  for (int kind = 1; kind < 256; ++kind) {
    TCAD_Block* source = blocks.NewItem();
    TCAD_Entity* e = source->EntityList().NewItem(static_cast<uint8_t>(kind));
    if (e == nullptr) {
      blocks.Remove(source);
      continue;
    }
    SCOPED_TRACE(kind);
    ++kinds;
    source->SetBlockName(u"Kind" + std::u16string(1, static_cast<char16_t>(u'A' + kind % 26)));
    source->EntityList().AddLine(1, 1, 0, geo::ZAxis3D, 0, {0, 0, 0}, {5, 2, 0});
    pugi::xml_document xml;
    EXPECT_TRUE(source->SaveToXML(xml, u""));
    const std::filesystem::path file = dir / ("kind_" + std::to_string(kind) + ".xml");
    ASSERT_TRUE(xml.save_file(file.c_str()));
    if (seeds)
      std::filesystem::copy_file(file, std::filesystem::path(seeds) / file.filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    const int32_t count = blocks.Count();
    TCAD_Block* read = blocks.NewItemFromXMLFile(file);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(blocks.Count(), count + 1);
    EXPECT_EQ(read->BlockName(), source->BlockName());
    ASSERT_EQ(read->EntityList().Count(), 2);
    EXPECT_EQ(read->EntityList().GetEntity(0)->EntityKind(), kind);
    EXPECT_EQ(read->EntityList().GetEntity(1)->EntityKind(), ekLine);
    blocks.Remove(read);
    blocks.Remove(source);
  }
  EXPECT_GT(kinds, 20);
}

// A block that inserts itself, directly or through another block, would be
// measured and drawn without end (a block file made so crashed the program):
// the insert that closes the circle has no block.
TEST_F(EntityFixture, ABlockThatInsertsItselfIsNotFollowed) {
  velta::testing::TempDir dir;
  TCAD_BlockList& blocks = *doc.Blockliste();
  // A block without a name holding an insert of the block without a name.
  {
    TCAD_Block* source = blocks.NewItem();
    auto* self = dynamic_cast<TInsert_*>(source->EntityList().NewItem(ekInsert));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->Block(), nullptr);
    self->CalcExtents();
    pugi::xml_document xml;
    source->SaveToXML(xml, u"");
    ASSERT_TRUE(xml.save_file((dir / "self.xml").c_str()));
    blocks.Remove(source);
    TCAD_Block* read = blocks.NewItemFromXMLFile(dir / "self.xml");
    ASSERT_NE(read, nullptr);
    auto* insert = dynamic_cast<TInsert_*>(read->EntityList().GetEntity(0));
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->Block(), nullptr);
    blocks.Remove(read);
  }
  // A inserts B, B inserts A: the insert added last closes the circle.
  TCAD_Block* a = blocks.NewItem();
  a->SetBlockName(u"A");
  TCAD_Block* b = blocks.NewItem();
  b->SetBlockName(u"B");
  a->EntityList().AddLine(1, 1, 0, geo::ZAxis3D, 0, {0, 0, 0}, {1, 0, 0});
  auto* a_to_b = dynamic_cast<TInsert_*>(a->EntityList().NewItem(ekInsert));
  ASSERT_NE(a_to_b, nullptr);
  a_to_b->SetBlockName(u"B");
  auto* b_to_a = dynamic_cast<TInsert_*>(b->EntityList().NewItem(ekInsert));
  ASSERT_NE(b_to_a, nullptr);
  b_to_a->SetBlockName(u"A");
  EXPECT_EQ(b_to_a->Block(), nullptr);
  b_to_a->CalcExtents();
  EXPECT_EQ(a_to_b->Block(), b);
  a_to_b->CalcExtents();
  blocks.Remove(a);
  blocks.Remove(b);
}

// A refused insert keeps its answer, as a found block is kept, until its
// block name changes; a new name looks the block up again.
TEST_F(EntityFixture, ARefusedInsertKeepsItsAnswerUntilItsBlockNameChanges) {
  TCAD_BlockList& blocks = *doc.Blockliste();
  TCAD_Block* a = blocks.NewItem();
  a->SetBlockName(u"A");
  auto* self = dynamic_cast<TInsert_*>(a->EntityList().NewItem(ekInsert));
  ASSERT_NE(self, nullptr);
  self->SetBlockName(u"A");
  EXPECT_EQ(self->Block(), nullptr);
  // Another block takes the name: the refusal stands, as a found block would.
  a->SetBlockName(u"A0");
  TCAD_Block* other = blocks.NewItem();
  other->SetBlockName(u"A");
  other->EntityList().AddLine(1, 1, 0, geo::ZAxis3D, 0, {0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(self->Block(), nullptr);
  // A new name: looked up again.
  self->SetBlockName(u"B");
  EXPECT_EQ(self->Block(), nullptr);  // no block B
  self->SetBlockName(u"A");
  EXPECT_EQ(self->Block(), other);
  self->CalcExtents();
  EXPECT_FALSE(self->EntitiyOptions() & eoExtentsDirty);
  // Renamed to the block that holds it: refused again.
  self->SetBlockName(u"A0");
  EXPECT_EQ(self->Block(), nullptr);
  blocks.Clear();
}

// The answers kept for the inserts of a block follow every change of the
// blocks: a circle closed after an answer was kept, by renaming a block or
// an insert, is still refused.
TEST_F(EntityFixture, ACircleClosedAfterTheInsertsWereAskedIsRefused) {
  TCAD_BlockList& blocks = *doc.Blockliste();
  auto block = [&](const char16_t* name) {
    TCAD_Block* b = blocks.NewItem();
    b->SetBlockName(name);
    b->EntityList().AddLine(1, 1, 0, geo::ZAxis3D, 0, {0, 0, 0}, {1, 0, 0});
    return b;
  };
  auto insert = [&](TCAD_Block* into, const char16_t* name) {
    auto* i = dynamic_cast<TInsert_*>(into->EntityList().NewItem(ekInsert));
    i->SetBlockName(name);
    return i;
  };
  // Renaming a block: A and C ("Z", inserting A) first; an insert of B in A
  // asked before B exists stays unanswered.
  TCAD_Block* a = block(u"A");
  TCAD_Block* c = block(u"Z");
  insert(c, u"A");
  TInsert_* late = insert(a, u"B");
  EXPECT_EQ(late->Block(), nullptr);  // no block B yet
  TCAD_Block* b = block(u"B");
  insert(b, u"C");  // no block C: B reaches only itself
  for (int k = 0; k < 20; ++k) EXPECT_EQ(insert(a, u"B")->Block(), b);
  c->SetBlockName(u"C");  // B -> C -> A -> B
  EXPECT_EQ(late->Block(), nullptr);
  late->CalcExtents();  // ends
  // Renaming an insert: E inserts "X" (none); D's inserts of E are answered.
  TCAD_Block* d = block(u"D");
  TInsert_* waiting = insert(d, u"E");
  EXPECT_EQ(waiting->Block(), nullptr);  // no block E yet
  TCAD_Block* e = block(u"E");
  TInsert_* e_to = insert(e, u"X");
  for (int k = 0; k < 20; ++k) EXPECT_EQ(insert(d, u"E")->Block(), e);
  e_to->SetBlockName(u"D");  // E -> D -> E
  EXPECT_EQ(waiting->Block(), nullptr);
  waiting->CalcExtents();
  blocks.Clear();
}

}  // namespace block_file_kinds_test
}  // namespace velta::cad
