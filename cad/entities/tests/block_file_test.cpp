// Block files read by NewItemFromXMLFile: every failure is the one
// documented error and adds nothing; brush pictures are keyed by the file
// they come from, bounded in memory, and relative brush names are looked up
// in the document's brush folder only.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cad/core/material_library.h"
#include "cad/entities/block_list.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/gl/texture_image.h"
#include "geometry/xml/xml_values.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velta::cad {
namespace block_file_test {
namespace {

namespace fs = std::filesystem;

// A 2 x 2 picture in one colour, as a bitmap file's bytes.
std::vector<uint8_t> Bitmap(uint8_t red) {
  const gl::TextureImage img(2, 2,
                             std::vector<uint8_t>{red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255});
  return gl::WriteBitmap(img);
}

class BlockFiles : public testing::EntityFixture {
 protected:
  void SetUp() override {
    EntityFixture::SetUp();
    std::string tmpl = (fs::path(::testing::TempDir()) / "velta_block_file_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    ASSERT_NE(doc.MaterialLibrary(), nullptr);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // A block file with one polyline (bulge of its first vertex as given) and
  // one line per brush, the line carrying that brush name.
  fs::path BlockFile(const std::string& file_name, const std::vector<std::string>& brushes, double bulge = 0.25) {
    TCAD_Document scratch;
    scratch.New(true);
    TCAD_Block* b = scratch.Blockliste()->NewItem();
    b->SetBlockName(u"Anker");
    const geo::TBulgelist bulges{0.123456, 0};
    b->EntityList().AddLWPolyLine(1, 1, 0, geo::ZAxis3D, 0, {{0, 0, 0}, {5, 0, 0}}, &bulges, 1, 0, 0);
    for (size_t i = 0; i < brushes.size(); ++i) {
      b->EntityList().AddLine(1, 1, 0, geo::ZAxis3D, 0, {0, 0, 0}, {1, 1, 0});
    }
    pugi::xml_document xml;
    EXPECT_TRUE(b->SaveToXML(xml, u""));
    size_t next = 0;
    bool first = true;  // the polyline's own brush stays empty
    for (pugi::xpath_node x : xml.select_nodes("//str[@name='FPrivateBrush']")) {
      if (first) {
        first = false;
        continue;
      }
      if (next < brushes.size()) x.node().attribute("value").set_value(brushes[next++].c_str());
    }
    EXPECT_EQ(next, brushes.size());
    pugi::xpath_node v = xml.select_node("//*[@value='0.123456']");
    EXPECT_TRUE(v);
    if (v) v.node().attribute("value").set_value(geo::FormatXmlFloat(bulge).c_str());
    const fs::path file = dir / file_name;
    EXPECT_TRUE(xml.save_file(file.c_str()));
    return file;
  }
  fs::path Picture(const std::string& name, uint8_t red) {
    const fs::path file = dir / name;
    platform::WriteFileAtomic(file, Bitmap(red));
    return file;
  }

  fs::path dir;
};

TEST_F(BlockFiles, EveryFailureIsTheDocumentedErrorAndAddsNothing) {
  TCAD_BlockList& blocks = *doc.Blockliste();
  TGLMaterialLibrary& library = *doc.MaterialLibrary();
  const std::string good = Picture("good.bmp", 200).string();
  std::ofstream(dir / "damaged.bmp") << "BM not a bitmap";
  fs::create_directories(dir / "folder.bmp");
  const struct {
    const char* what;
    std::vector<std::string> brushes;
    double bulge;
  } cases[] = {
      {"a damaged picture after a good one", {good, (dir / "damaged.bmp").string()}, 0.25},
      {"a folder", {good, (dir / "folder.bmp").string()}, 0.25},
      {"a file that is no picture", {good, "/etc/passwd"}, 0.25},
      {"a bulge out of range", {good}, 1e308},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t count = blocks.Count(), materials = library.Count();
    const fs::path file = BlockFile("bad.xml", c.brushes, c.bulge);
    try {
      blocks.NewItemFromXMLFile(file);
      ADD_FAILURE() << "read";
    } catch (const geo::XmlValueError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.xml"), std::string::npos) << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "another error: " << e.what();
    }
    EXPECT_EQ(blocks.Count(), count);
    EXPECT_EQ(library.Count(), materials);
  }
  // The good picture alone reads, and brings its material.
  ASSERT_NE(blocks.NewItemFromXMLFile(BlockFile("good.xml", {good})), nullptr);
  EXPECT_NE(library.Find(platform::Utf8ToUtf16(good)), nullptr);
}

// The same brushes in a block of a block list (as a drawing holds them): a
// picture that cannot be read refuses the list with the error of its
// values, never another error, and leaves no half-read block.
TEST_F(BlockFiles, ABrushThatCannotBeReadInABlockListIsAnErrorOfItsValues) {
  const std::string good = Picture("good.bmp", 200).string();
  std::ofstream(dir / "damaged.bmp") << "BM not a bitmap";
  fs::create_directories(dir / "folder.bmp");
  for (const std::string& bad :
       {(dir / "damaged.bmp").string(), (dir / "folder.bmp").string(), std::string("/"), std::string("/etc/passwd")}) {
    SCOPED_TRACE(bad);
    pugi::xml_document block;
    ASSERT_TRUE(block.load_file(BlockFile("bad.xml", {good, bad}).c_str()));
    pugi::xml_document xml;
    xml.append_child("blocklist").append_copy(block.document_element());
    TCAD_BlockList list(&doc);
    try {
      list.LoadFromXML(xml.document_element());
      ADD_FAILURE() << "read";
    } catch (const geo::XmlValueError& e) {
      EXPECT_NE(std::string(e.what()).find("brush picture"), std::string::npos) << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "another error: " << e.what();
    }
    EXPECT_EQ(list.Count(), 0);
  }
}

// A value that is not a number is an error naming the element, never a 0
// read in its place.
TEST_F(BlockFiles, ValuesThatAreNotNumbersAreErrorsNamingTheElement) {
  TCAD_BlockList& blocks = *doc.Blockliste();
  const fs::path good = BlockFile("good.xml", {""});
  const struct {
    const char* element;  // XPath of the value element
    const char* attribute;
    const char* text;
    const char* named;  // how the error names the element
  } cases[] = {
      {"//float[@name='FThickness']", "value", "nan", "float \"FThickness\" of entity kind"},
      {"//float[@name='FThickness']", "value", "NaN", "float \"FThickness\""},
      {"//float[@name='FThickness']", "value", "inf", "float \"FThickness\""},
      {"//float[@name='FThickness']", "value", "-inf", "float \"FThickness\""},
      {"//float[@name='FLineTypScale']", "value", "1e999", "float \"FLineTypScale\""},
      {"//float[@name='FLineTypScale']", "value", "0x10", "float \"FLineTypScale\""},
      {"//float[@name='FLineTypScale']", "value", "1,5", "float \"FLineTypScale\""},
      {"//float[@name='FLineTypScale']", "value", "", "float \"FLineTypScale\""},
      {"//int[@name='FColIndex']", "value", "0x10", "int \"FColIndex\""},
      {"//int[@name='FColIndex']", "value", "2.5", "int \"FColIndex\""},
      {"//int[@name='FLayerID']", "value", "99999999999", "int \"FLayerID\""},
      {"//int[@name='FLayerID']", "value", " ", "int \"FLayerID\""},
      {"//point3d[@name='FExtrusion']", "z", "nan", "point3d \"FExtrusion\" of entity kind"},
      {"//zqvertex/float[@name='FBulge']", "value", "inf", "float \"FBulge\" of zqvertex"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " = \"" + c.text + "\"");
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_file(good.c_str()));
    pugi::xpath_node n = xml.select_node(c.element);
    ASSERT_TRUE(n);
    pugi::xml_attribute a = n.node().attribute(c.attribute);
    if (!a) a = n.node().append_attribute(c.attribute);
    a.set_value(c.text);
    const fs::path file = dir / "not_a_number.xml";
    ASSERT_TRUE(xml.save_file(file.c_str()));
    const int32_t count = blocks.Count();
    try {
      blocks.NewItemFromXMLFile(file);
      ADD_FAILURE() << "read";
    } catch (const geo::XmlValueError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find("not_a_number.xml"), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.named), std::string::npos) << msg;
      EXPECT_NE(msg.find(std::string("\"") + c.text + "\" is not a number"), std::string::npos) << msg;
    }
    EXPECT_EQ(blocks.Count(), count);
  }
  // The file as written reads; a value that is not there reads as 0.
  ASSERT_NE(blocks.NewItemFromXMLFile(good), nullptr);
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_file(good.c_str()));
  xml.select_node("//float[@name='FThickness']").node().remove_attribute("value");
  ASSERT_TRUE(xml.save_file((dir / "no_value.xml").c_str()));
  TCAD_Block* read = blocks.NewItemFromXMLFile(dir / "no_value.xml");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->EntityList().GetEntity(0)->Thickness(), 0);
}

// The block list's element reads its blocks the same way: a block whose
// value is not a number is refused and not left half read in the list.
TEST_F(BlockFiles, ABlockListWithAValueThatIsNoNumberKeepsNoHalfReadBlock) {
  TCAD_BlockList& blocks = *doc.Blockliste();
  pugi::xml_document block;
  ASSERT_TRUE(block.load_file(BlockFile("good.xml", {""}).c_str()));
  pugi::xml_document xml;
  pugi::xml_node list = xml.append_child("blocklist");
  list.append_copy(block.document_element());
  list.append_copy(block.document_element());
  ASSERT_TRUE(blocks.LoadFromXML(list));
  EXPECT_EQ(blocks.Count(), 2);
  list.last_child().select_node(".//float[@name='FThickness']").node().attribute("value").set_value("nan");
  EXPECT_THROW(blocks.LoadFromXML(list), geo::XmlValueError);
  EXPECT_EQ(blocks.Count(), 1);
}

// The list's own values are refused the same way when they are not numbers
// (they read as 0) or do not fit their field (70000 wrapped to 4464), naming
// the element; a block's flag byte too. The limits of each field read as
// they are. With VELTA_WRITE_SEEDS set to a folder, each list is kept there
// as a seed of the block-list fuzz target (fuzz/corpus/block_list).
TEST_F(BlockFiles, ABlockListValueThatIsNoNumberOrDoesNotFitItsFieldIsRefused) {
  TCAD_BlockList& blocks = *doc.Blockliste();
  pugi::xml_document block;
  ASSERT_TRUE(block.load_file(BlockFile("good.xml", {""}).c_str()));
  auto liste = [&](const char* name, const char* value, const char* seed) {
    pugi::xml_document xml;
    pugi::xml_node list = xml.append_child("blocklist");
    geo::XMLAddInt(7, list, u"FUpdateNr");
    geo::XMLAddInt(3, list, u"FServerinfo");
    list.append_copy(block.document_element());
    // The flag is the block's, the other values the list's.
    pugi::xml_node parent = std::string(name) == "FBlockFlag" ? list.child("block") : list;
    pugi::xml_node value_node = parent.find_child_by_attribute("name", name);
    if (!value_node) {
      geo::XMLAddInt(0, parent, platform::Utf8ToUtf16(name));
      value_node = parent.last_child();
    }
    value_node.attribute("value").set_value(value);
    if (const char* seeds = std::getenv("VELTA_WRITE_SEEDS")) xml.save_file((fs::path(seeds) / seed).c_str());
    return xml;
  };
  struct Fall {
    const char* name;
    const char* value;
    const char* genannt;
  };
  const Fall schlecht[] = {
      {"FUpdateNr", "nan", "\"nan\" is not a number"},
      {"FUpdateNr", "1,5", "\"1,5\" is not a number"},
      {"FUpdateNr", "", "\"\" is not a number"},
      {"FUpdateNr", "70000", "\"70000\" is not a number from -32768 to 32767"},
      {"FSecurityValue", "9999999999", "\"9999999999\" is not a number"},
      {"FStatusDef", "256", "\"256\" is not a number from 0 to 255"},
      {"FStatusDef", "-1", "\"-1\" is not a number from 0 to 255"},
      {"FServerinfo", "22", "\"22\" is not a number from 0 to 21"},
      {"FBlockFlag", "300", "\"300\" is not a number from 0 to 255"},
  };
  int n = 0;
  for (const Fall& f : schlecht) {
    SCOPED_TRACE(std::string(f.name) + " = " + f.value);
    const pugi::xml_document xml = liste(f.name, f.value, ("refused_" + std::to_string(++n) + ".xml").c_str());
    try {
      blocks.LoadFromXML(xml.child("blocklist"));
      ADD_FAILURE() << "no error";
    } catch (const geo::XmlValueError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(std::string("int \"") + f.name + "\""), std::string::npos) << m;
      EXPECT_NE(m.find(f.genannt), std::string::npos) << m;
    }
  }
  struct Gut {
    const char* name;
    const char* value;
    int32_t (*gelesen)(const TCAD_BlockList&);
    int32_t erwartet;
  };
  const Gut gut[] = {
      {"FUpdateNr", "32767", [](const TCAD_BlockList& l) -> int32_t { return l.UpdateNr; }, 32767},
      {"FUpdateNr", "-32768", [](const TCAD_BlockList& l) -> int32_t { return l.UpdateNr; }, -32768},
      {"FStatusDef", "255", [](const TCAD_BlockList& l) -> int32_t { return l.StatusDef; }, 255},
      {"FServerinfo", "21", [](const TCAD_BlockList& l) -> int32_t { return l.Serverinfo; }, 21},
      {"FSortOrder", "-2147483648", [](const TCAD_BlockList& l) { return l.SortOrder; }, INT32_MIN},
      {"FBlockFlag", "255", [](const TCAD_BlockList& l) -> int32_t { return l.GetBlock(0)->BlockFlag(); }, 255},
  };
  n = 0;
  for (const Gut& g : gut) {
    SCOPED_TRACE(std::string(g.name) + " = " + g.value);
    const pugi::xml_document xml = liste(g.name, g.value, ("read_" + std::to_string(++n) + ".xml").c_str());
    ASSERT_TRUE(blocks.LoadFromXML(xml.child("blocklist")));
    ASSERT_EQ(blocks.Count(), 1);
    EXPECT_EQ(g.gelesen(blocks), g.erwartet);
  }
}

// The list's own values are the ones its element gives, whatever its blocks
// do: a block that is read, one that is not (it is left out and the list
// reads as false) and one whose value is refused neither mark the list
// changed nor set its status, wherever the values stand; what was read
// saves and reads back the same.
TEST_F(BlockFiles, ABlockListsOwnValuesAreThoseOfItsElementWhateverItsBlocksDo) {
  pugi::xml_document good;
  ASSERT_TRUE(good.load_file(BlockFile("good.xml", {""}).c_str()));
  // The entity list in an element of another name: the block is not read.
  pugi::xml_document unread;
  ASSERT_TRUE(unread.load_string(R"(<block><str name="FBlockName" value="Anker" />)"
                                 R"(<enti name="FEntityList" /></block>)"));
  pugi::xml_document refused;
  refused.append_copy(good.document_element());
  refused.select_node("//float[@name='FThickness']").node().attribute("value").set_value("nan");
  using Values = std::vector<int32_t>;
  const auto values = [](const TCAD_BlockList& l) -> Values {
    return {l.UpdateNr, l.SecurityValue, l.SortOrder, l.StatusDef, l.UniObjectID, l.CustomStatus, l.Serverinfo};
  };
  // Neither the changed bit (8) of the custom status nor that of the status.
  const Values given = {7, 11, 2, 16, -4, 0, 3};
  const struct {
    const char* what;
    std::vector<const pugi::xml_document*> blocks;
    bool values_first;  // as the list saves them; otherwise after the blocks
    bool read;          // what the list's reading answers
    int32_t count;
    bool throws;
  } cases[] = {
      {"a block that is read", {&good}, true, true, 1, false},
      {"a block that is read, the values after it", {&good}, false, true, 1, false},
      {"a block that is not read after one that is", {&good, &unread}, true, false, 1, false},
      {"a block that is not read, the values after it", {&unread}, false, false, 0, false},
      {"a block whose value is refused", {&good, &refused}, true, false, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    pugi::xml_document xml;
    pugi::xml_node list = xml.append_child("blocklist");
    const auto add_values = [&] {
      const char16_t* names[] = {u"FUpdateNr",    u"FSecurityValue", u"FSortOrder", u"FStatusDef",
                                 u"FUniObjectID", u"FCustomStatus",  u"FServerinfo"};
      for (size_t i = 0; i < given.size(); ++i) geo::XMLAddInt(given[i], list, names[i]);
    };
    if (c.values_first) add_values();
    for (const pugi::xml_document* b : c.blocks) list.append_copy(b->document_element());
    if (!c.values_first) add_values();
    TCAD_BlockList read(&doc);
    if (c.throws) {
      EXPECT_THROW(read.LoadFromXML(list), geo::XmlValueError);
    } else {
      EXPECT_EQ(read.LoadFromXML(list), c.read);
    }
    EXPECT_EQ(read.Count(), c.count);
    EXPECT_EQ(values(read), given);
    if (c.throws) continue;
    pugi::xml_document saved;
    ASSERT_TRUE(read.SaveToXML(saved, u""));
    TCAD_BlockList again(&doc);
    EXPECT_TRUE(again.LoadFromXML(saved.child("blocklist")));
    EXPECT_EQ(again.Count(), c.count);
    EXPECT_EQ(values(again), given);
  }
}

// A block file that is not read, or is refused, leaves the list as it was:
// no block, neither marked changed nor its status set. A block file that is
// read marks the list changed.
TEST_F(BlockFiles, ABlockFileThatIsNotReadLeavesTheListAsItWas) {
  TCAD_BlockList& blocks = *doc.Blockliste();
  const fs::path good = BlockFile("good.xml", {""});
  pugi::xml_document unread;
  ASSERT_TRUE(unread.load_file(good.c_str()));
  unread.select_node("//entitylist").node().set_name("enti");
  ASSERT_TRUE(unread.save_file((dir / "unread.xml").c_str()));
  pugi::xml_document refused;
  ASSERT_TRUE(refused.load_file(good.c_str()));
  refused.select_node("//float[@name='FThickness']").node().attribute("value").set_value("nan");
  ASSERT_TRUE(refused.save_file((dir / "refused.xml").c_str()));
  blocks.SetChanged(false);
  blocks.StatusDef = 0;
  EXPECT_EQ(blocks.NewItemFromXMLFile(dir / "unread.xml"), nullptr);
  EXPECT_THROW(blocks.NewItemFromXMLFile(dir / "refused.xml"), geo::XmlValueError);
  EXPECT_EQ(blocks.Count(), 0);
  EXPECT_FALSE(blocks.Changed());
  EXPECT_EQ(blocks.StatusDef, 0);
  ASSERT_NE(blocks.NewItemFromXMLFile(good), nullptr);
  EXPECT_TRUE(blocks.Changed());
}

TEST_F(BlockFiles, MoreElementsThanTheCapAreRefusedBeforeTheyAreRead) {
  TCAD_BlockList& blocks = *doc.Blockliste();
  const fs::path file = BlockFile("many.xml", {});
  // The same file with entities added up to one element beyond the cap.
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string xml = text.str();
  const size_t at = xml.rfind("</block>");
  ASSERT_NE(at, std::string::npos);
  pugi::xml_document probe;
  ASSERT_TRUE(probe.load_string(xml.c_str()));
  size_t present = probe.select_nodes("//*").size();
  std::string more;
  for (; present <= TCAD_BlockList::kMaxBlockFileElements; ++present) more += "<x/>";
  xml.insert(at, more);
  std::ofstream(dir / "many.xml", std::ios::trunc) << xml;
  EXPECT_THROW(blocks.NewItemFromXMLFile(dir / "many.xml"), geo::XmlValueError);
  EXPECT_EQ(blocks.Count(), 0);
}

TEST_F(BlockFiles, OneFileUnderManyNamesIsOnePicture) {
  const fs::path file = Picture("karo.bmp", 90);
  fs::create_directories(dir / "sub");
  fs::create_symlink(file, dir / "link.bmp");
  const std::vector<std::string> spellings = {file.string(), (dir / "." / "karo.bmp").string(),
                                              (dir / "sub" / ".." / "karo.bmp").string(), (dir / "link.bmp").string()};
  ASSERT_NE(doc.Blockliste()->NewItemFromXMLFile(BlockFile("names.xml", spellings)), nullptr);
  TGLMaterialLibrary& library = *doc.MaterialLibrary();
  const TGLLibMaterial* first = library.Find(platform::Utf8ToUtf16(spellings[0]));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->Texture, nullptr);
  for (const std::string& s : spellings) {
    SCOPED_TRACE(s);
    const TGLLibMaterial* m = library.Find(platform::Utf8ToUtf16(s));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Texture, first->Texture);
  }
  EXPECT_EQ(library.TextureBytes(), 2u * 2u * 4u);
}

TEST_F(BlockFiles, PicturesBeyondTheTextureBudgetAreRefused) {
  TGLMaterialLibrary& library = *doc.MaterialLibrary();
  library.TextureBudget = 2 * 2 * 4;  // one picture of 2 x 2
  const fs::path a = Picture("a.bmp", 10), b = Picture("b.bmp", 20);
  TLWPolyline_* p = list->AddLWPolyLine(1, 1, 0, geo::ZAxis3D, 0, {{0, 0, 0}, {1, 0, 0}}, nullptr, 1, 0, 0);
  p->SetPrivateBrush(a.u16string());
  EXPECT_NE(p->MaterialInfo().LibMaterial, nullptr);
  EXPECT_THROW(p->SetPrivateBrush(b.u16string()), gl::PictureError);
  EXPECT_EQ(library.Find(b.u16string()), nullptr);
  // A second name of the first file costs nothing.
  p->SetPrivateBrush((dir / "." / "a.bmp").u16string());
  EXPECT_NE(p->MaterialInfo().LibMaterial, nullptr);
  // From a block file the same refusal is the block file's error.
  EXPECT_THROW(doc.Blockliste()->NewItemFromXMLFile(BlockFile("b.xml", {b.string()})), geo::XmlValueError);
  EXPECT_EQ(doc.Blockliste()->Count(), 0);
}

TEST_F(BlockFiles, RelativeBrushNamesAreLookedUpInTheBrushFolderOnly) {
  fs::create_directories(dir / "work");
  fs::create_directories(dir / "brushes");
  platform::WriteFileAtomic(dir / "work" / "karo.bmp", Bitmap(10));
  platform::WriteFileAtomic(dir / "brushes" / "karo.bmp", Bitmap(250));
  const fs::path before = fs::current_path();
  fs::current_path(dir / "work");
  TLWPolyline_* p = list->AddLWPolyLine(1, 1, 0, geo::ZAxis3D, 0, {{0, 0, 0}, {1, 0, 0}}, nullptr, 1, 0, 0);
  p->SetPrivateBrush(u"karo.bmp");  // no brush folder: not the working folder's file
  const bool none = p->MaterialInfo().LibMaterial == nullptr;
  doc.BrushFolder = dir / "brushes";
  p->SetPrivateBrush(u"");
  p->SetPrivateBrush(u"karo.bmp");
  fs::current_path(before);
  EXPECT_TRUE(none);
  const TGLLibMaterial* m = p->MaterialInfo().LibMaterial;
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->Texture, nullptr);
  EXPECT_EQ(m->Texture->Pixel(0, 0)[0], 250);
}

}  // namespace
}  // namespace block_file_test
}  // namespace velta::cad
