// Block files of every entity kind: a block saved on its own reads back as a
// new block of the drawing. With VELTA_WRITE_SEEDS set to a folder, the files
// are kept there as the seeds of the block-file fuzz target
// (cad/entities/fuzz/corpus/block_file).
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cad/entities/block_list.h"
#include "cad/entities/tests/entity_fixture.h"
#include "platform/testing/temp_dir.h"

namespace velta::cad {
namespace {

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

}  // namespace
}  // namespace velta::cad
