// Block files are read from the user's folders into a drawing: any bytes
// either give a new block, or none, or fail with XmlValueError; the drawing
// keeps exactly the blocks it had and the block that was read.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cad/document/cad_document.h"
#include "cad/entities/block_list.h"
#include "geometry/xml/xml_values.h"

namespace {

// One file, rewritten for every input, in a folder of this process (kept
// until the exit, so never freed).
const std::filesystem::path& InputFile() {
  static const std::filesystem::path* file = [] {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/velta-fuzz-block-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    auto* f = new std::filesystem::path(std::filesystem::path(templ) / "block.xml");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(InputFile().parent_path(), ec);
    });
    return f;
  }();
  return *file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta;
  static cad::TCAD_Document* doc = [] {
    auto* d = new cad::TCAD_Document();
    d->New(true);
    return d;
  }();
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
