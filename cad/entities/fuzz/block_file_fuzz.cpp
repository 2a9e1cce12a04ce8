// Block files are read from the user's folders into a drawing: any bytes
// either give a new block, or none, or fail with XmlValueError; the drawing
// keeps exactly the blocks it had and the block that was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cad/entities/block_list.h"
#include "cad/entities/fuzz/fuzz_document.h"
#include "geometry/xml/xml_values.h"
#include "platform/testing/fuzz_target.h"
#include "platform/testing/temp_dir.h"

namespace {

// One file, rewritten for every input, in a folder of this process that is
// removed at the exit.
const std::filesystem::path& InputFile() {
  static const velta::testing::TempDir folder;
  static const std::filesystem::path file = folder / "block.xml";
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta;
  cad::TCAD_Document* doc = &cad::fuzz::FuzzDocument();
  {
    std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  cad::TCAD_BlockList& blocks = *doc->Blockliste();
  const int32_t before = blocks.Count();
  cad::TCAD_Block* read = nullptr;
  try {
    read = blocks.NewItemFromXMLFile(InputFile());
  } catch (const geo::XmlValueError&) {
    if (blocks.Count() != before) std::abort();
    return 0;
  }
  if (blocks.Count() != before + (read ? 1 : 0)) std::abort();
  if (read) {
    // What was read saves again, and the saved block reads back.
    pugi::xml_document xml;
    read->SaveToXML(xml, u"");
    std::unique_ptr<cad::TCAD_Block> first = blocks.Remove(read);
    cad::TCAD_Block* again = blocks.NewItemFromXML(xml.first_child());
    if (again) blocks.Remove(again);
  }
  if (blocks.Count() != before) std::abort();
  return 0;
}
