/*
 * Checks the XML form of scripts in both directions: a fixture is loaded, written text is compared
 * and loaded again, and damaged or oversized input must be refused. Text built in a test reaches
 * LoadFromStream through Bytes, which only views the string. Loading also cleans the entries, so
 * entries that must survive are marked DeleteMe or hold something. A refused load throws
 * ScriptError and leaves the collection as it was, whereas a missing file only returns false.
 */
#include <gtest/gtest.h>

#include <string>

#include "Tools/DLCommon/script_xml.h"
#include "platform/files.h"
#include "platform/testing/temp_dir.h"

namespace velta::dlcommon {
namespace script_xml_test {
namespace {

namespace fs = std::filesystem;

// The build must define VELTA_DLCOMMON_FIXTURES as the folder that holds script_case.xml.
const fs::path kFixtures = VELTA_DLCOMMON_FIXTURES;

// The span does not own the text. A temporary string passed in lives until the end of the full
// expression, so the result may be used in the same call but not stored.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// The expected values mirror script_case.xml; a change to one needs the matching change to the
// other.
TEST(ScriptXml, LoadFollowsLetterCaseRulesAndCleans) {
  TMainStructInfoCollection s;
  ASSERT_TRUE(s.LoadFromFile(kFixtures / "script_case.xml"));
  EXPECT_EQ(s.MainURL, u"http://srv.example/velta");                // "mainurl"
  // Hexadecimal is read as a bit pattern, so this becomes -2147483646 although the unsigned number
  // is beyond the decimal range.
  EXPECT_EQ(s.HoldLocalRegKey, static_cast<int32_t>(0x80000002u));  // "$80000002"
  ASSERT_EQ(s.Count(), 1u);
  TMainStructInfoItem& root = *s.MainItem(0);
  EXPECT_EQ(root.SpecialDir, u"[VeltaDir]");
  ASSERT_NE(root.Dir(), nullptr);
  TStructInfoCollection& items = root.Dir()->Items();
  // The lower-case "structitem" is no item; the empty folder is cleaned away;
  // the folder marked DeleteMe stays though it holds nothing.
  ASSERT_EQ(items.Count(), 3u);
  const TStructInfoItem& file = *items[0];
  EXPECT_EQ(file.Name, u"Veltaplan");
  ASSERT_NE(file.FileInfo(), nullptr);
  EXPECT_EQ(file.Dir(), nullptr);   // a file never keeps folder contents
  EXPECT_EQ(file.Inst(), nullptr);  // nothing to copy
  EXPECT_EQ(file.ExecModule(), nullptr);
  EXPECT_EQ(file.FileInfo()->Size, -1);
  EXPECT_EQ(file.FileInfo()->CompareMode, fcmVersion);
  EXPECT_TRUE(file.FileInfo()->Optional);
  ASSERT_NE(file.FileInfo()->OSDep(), nullptr);
  EXPECT_EQ(file.FileInfo()->OSDep()->WinNTCompareMode, -1);
  EXPECT_EQ(file.FileInfo()->OSDep()->WinNTMajorVersion, 6u);
  // Loading must also set the back-reference, and to the entry as it stands in the loaded
  // collection.
  EXPECT_EQ(file.FileInfo()->ParentItem, &file);
  EXPECT_EQ(items[1]->Name, u"old folder");
  EXPECT_TRUE(items[1]->DeleteMe);
  const TStructInfoItem& docs = *items[2];
  EXPECT_EQ(docs.Name, u"Dokumente (alt) \u00e4");
  ASSERT_NE(docs.ExecModule(), nullptr);
  ASSERT_EQ(docs.ExecModule()->Items().Count(), 1u);
  EXPECT_EQ(docs.ExecModule()->Items()[0]->Param[0], u"%PROGRAM%");
  EXPECT_EQ(docs.ExecModule()->Items()[0]->Param[9], u"x");
  EXPECT_EQ(docs.Inst(), nullptr);
}

TEST(ScriptXml, WrittenFormIsAsciiWithReferencesAndSortedProperties) {
  TMainStructInfoCollection s;
  // The cast relies on a main collection creating its entries as TMainStructInfoItem.
  TMainStructInfoItem& root = static_cast<TMainStructInfoItem&>(*s.AddItem());
  root.SpecialDir = u"[VeltaDir]";
  root.Name = u"bin";
  TStructInfoItem& f = *root.Dir()->Items().AddItem();
  // The name mixes characters written as they are (letters, blank, digit) with ones that need a
  // reference. The last one lies outside the 16-bit range and takes two UTF-16 units, yet must
  // come out as the single reference 1F600.
  f.Name = u"a b (1)\u00e4&<\U0001F600";
  f.Attr = 0x20;
  f.FileInfo()->CompareMode = fcmVersion;
  f.FileInfo()->Optional = true;
  f.FileInfo()->FreeOSDep();
  const std::string text = s.SaveToText();
  for (unsigned char c : text) ASSERT_LT(c, 0x80);
  EXPECT_NE(text.find("<Name>a b &#x28;1&#x29;&#xE4;&#x26;&#x3C;&#x1F600;</Name>"), std::string::npos);
  EXPECT_NE(text.find("<CompareMode>fcmVersion</CompareMode>"), std::string::npos);
  EXPECT_NE(text.find("<Optional>True</Optional>"), std::string::npos);
  EXPECT_NE(text.find("<Size>-1</Size>"), std::string::npos);
  // A sub-object that is null is still written, as an empty element.
  EXPECT_NE(text.find("<OSDep/>"), std::string::npos);
  // Compares the first line end: the first LF must directly follow the CR of the first CR LF pair.
  // Without any such pair, npos + 1 wraps to 0, which would match only a text starting with LF.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  // Property order: sorted without regard to case, shorter first.
  const char* order[] = {"<BuildNumber>", "<CompareMode>", "<CRC>",         "<ExcludeAttr>", "<HoldLocal>",
                         "<IsModule>",    "<MajorNumber>", "<MinorNumber>", "<Optional>",    "<OSDep",
                         "<Params",       "<PCRC>",        "<PName",        "<PSize>",       "<ReleaseNumber>",
                         "<Size>",        "<Time>"};
  size_t pos = 0;
  for (const char* tag : order) {
    // Each search starts where the previous tag was found, so a tag written too early is missed
    // and the assertion names it. Tags listed without their closing bracket also match an empty
    // element.
    const size_t p = text.find(tag, pos);
    ASSERT_NE(p, std::string::npos) << tag;
    pos = p;
  }
  // Dir is written before Name, so the name of the nested file comes before that of the root
  // entry. "bin" is part of the searched text to reach the root's own name.
  const char* main_order[] = {"<HoldLocalRegKey>",
                              "<HoldLocalRegPath",
                              "<HoldLocalRegReadValue",
                              "<HoldLocalRegWriteValue",
                              "<MainURL",
                              "<STRUCTUREITEM>",
                              "<Attr>",
                              "<DeleteMe>",
                              "<Dir>",
                              "<ExecModule",
                              "<FileInfo",
                              "<Inst",
                              "<Name>bin",
                              "<SpecialDir>",
                              "<URL"};
  pos = 0;
  for (const char* tag : main_order) {
    const size_t p = text.find(tag, pos);
    ASSERT_NE(p, std::string::npos) << tag;
    pos = p;
  }

  TMainStructInfoCollection back;
  ASSERT_TRUE(back.LoadFromStream(Bytes(text)));
  const TStructInfoItem& g = *back.MainItem(0)->Dir()->Items()[0];
  EXPECT_EQ(g.Name, f.Name);
  EXPECT_EQ(g.FileInfo()->CompareMode, fcmVersion);
  EXPECT_TRUE(g.FileInfo()->Optional);
  EXPECT_EQ(g.FileInfo()->Size, -1);
  // Saving the loaded copy must give identical text, which also covers the written properties not
  // compared one by one above.
  EXPECT_EQ(back.SaveToText(), text);
}

TEST(ScriptXml, ValueConversionTable) {
  // The value is ignored where ok is false.
  struct Case {
    const char16_t* text;
    bool ok;
    int32_t value;
  };
  // The decimal limits are those of a signed 32-bit integer: 2147483647 passes and 2147483648
  // fails. Hexadecimal may use all 32 bits, so $FFFFFFFF gives -1 and $100000000 fails. Blanks are
  // accepted in front but not behind.
  const Case ints[] = {{u"0", true, 0},
                       {u"-1", true, -1},
                       {u"$FF", true, 255},
                       {u"0x10", true, 16},
                       {u"  7", true, 7},
                       {u"-$1", true, -1},
                       {u"$FFFFFFFF", true, -1},
                       {u"2147483647", true, 2147483647},
                       {u"-2147483648", true, INT32_MIN},
                       {u"2147483648", false, 0},
                       {u"$100000000", false, 0},
                       {u"", false, 0},
                       {u"1 ", false, 0},
                       {u"abc", false, 0},
                       {u"$", false, 0}};
  for (const Case& c : ints) {
    if (c.ok) {
      EXPECT_EQ(ParseScriptInteger(c.text), c.value);
    } else {
      EXPECT_THROW(ParseScriptInteger(c.text), ScriptError);
    }
  }
  EXPECT_TRUE(ParseScriptBoolean(u"tRuE"));
  EXPECT_FALSE(ParseScriptBoolean(u"FALSE"));
  EXPECT_THROW(ParseScriptBoolean(u"1"), ScriptError);
  EXPECT_EQ(CompareModeFromName(u"FcmAttrib"), fcmAttrib);
  // An unknown mode name is reported as -1, not by an exception.
  EXPECT_EQ(CompareModeFromName(u"fcmOther"), -1);
}

TEST(ScriptXml, HostileAndDamagedScriptsFailAsAWholeAndChangeNothing) {
  // Builds 200 folders inside one another, each adding a Dir, an Items and a STRUCTITEM level. The
  // text is well-formed and only about 13 KB long, far below its cap, so the depth is what must
  // get it refused.
  const std::string deep = [] {
    std::string s = "<STRUCT><STRUCTUREITEM><Attr>16</Attr>";
    for (int i = 0; i < 200; ++i) s += "<Dir><Items><STRUCTITEM><Attr>16</Attr>";
    for (int i = 0; i < 200; ++i) s += "</STRUCTITEM></Items></Dir>";
    return s + "</STRUCTUREITEM></STRUCT>";
  }();
  // The cap is the size limit handed to the load. At 1 << 20 it is out of play; the one case with
  // 100 has a text of 236 bytes.
  const struct {
    const char* name;
    std::string text;
    uint64_t cap;
  } cases[] = {
      {"not well-formed", "<STRUCT><MainURL>x</STRUCT>", 1 << 20},
      {"entity expansion",
       "<?xml version=\"1.0\"?><!DOCTYPE STRUCT [<!ENTITY a \"aaaaaaaa\"><!ENTITY b "
       "\"&a;&a;&a;&a;\">]><STRUCT><MainURL>&b;</MainURL></STRUCT>",
       1 << 20},
      {"external entity", "<!DOCTYPE STRUCT SYSTEM \"file:///etc/passwd\"><STRUCT><MainURL>x</MainURL></STRUCT>",
       1 << 20},
      {"text in an integer", "<STRUCT><HoldLocalRegKey>12a</HoldLocalRegKey></STRUCT>", 1 << 20},
      {"empty integer element", "<STRUCT><STRUCTUREITEM><Attr></Attr></STRUCTUREITEM></STRUCT>", 1 << 20},
      {"bad Boolean", "<STRUCT><STRUCTUREITEM><DeleteMe>yes</DeleteMe></STRUCTUREITEM></STRUCT>", 1 << 20},
      {"larger than the cap", "<STRUCT><MainURL>" + std::string(200, 'x') + "</MainURL></STRUCT>", 100},
      {"folders nested too deeply", deep, 1 << 20},
  };
  for (const auto& c : cases) {
    TMainStructInfoCollection s;
    // The collection starts with content, so that a load which cleared or filled it before failing
    // would show up in the checks after the throw.
    s.MainURL = u"old";
    s.AddItem()->DeleteMe = true;
    EXPECT_THROW(s.LoadFromStream(Bytes(c.text), c.cap), ScriptError) << c.name;
    EXPECT_EQ(s.MainURL, u"old") << c.name;
    EXPECT_EQ(s.Count(), 1u) << c.name;
  }
}

TEST(ScriptXml, MissingFileKeepsTheEntriesAndCleansThem) {
  velta::testing::TempDir tmp;
  TMainStructInfoCollection s;
  s.AddItem()->DeleteMe = true;  // kept: marked
  s.AddItem();                   // a folder with nothing: cleaned away
  // False instead of an exception, and the cleaning still runs: of the two entries only the marked
  // one is left.
  EXPECT_FALSE(s.LoadFromFile(tmp / "missing.xml"));
  EXPECT_EQ(s.Count(), 1u);
  // A file too large for the cap is refused before it is read.
  platform::WriteFileAtomic(tmp / "big.xml", std::string(300, ' '));
  EXPECT_THROW(s.LoadFromFile(tmp / "big.xml", 100), ScriptError);
  // SaveToFile and LoadFromFile round trip.
  s.MainURL = u"http://x/";
  // The refused load left s alone, so the marked entry is still there to be written, and its mark
  // keeps it through the cleaning when it is read back.
  ASSERT_TRUE(s.SaveToFile(tmp / "out.xml"));
  TMainStructInfoCollection back;
  ASSERT_TRUE(back.LoadFromFile(tmp / "out.xml"));
  EXPECT_EQ(back.MainURL, u"http://x/");
  EXPECT_EQ(back.Count(), 1u);
  EXPECT_TRUE(back.MainItem(0)->DeleteMe);
}

}  // namespace
}  // namespace script_xml_test
}  // namespace velta::dlcommon

namespace velta::dlcommon {
namespace script_xml_test {
namespace {

TEST(ScriptXml, ScriptsBeyondWhatAnUpdateNeedsAreRefused) {
  const std::string head = "<STRUCT><STRUCTUREITEM><SpecialDir>[VeltaDir]</SpecialDir><Dir><Items>";
  const std::string tail = "</Items></Dir></STRUCTUREITEM></STRUCT>";
  // Repeats the item n times inside the one root entry, which itself counts as an entry.
  auto with_items = [&](size_t n, const std::string& item) {
    std::string s = head;
    for (size_t i = 0; i < n; ++i) s += item;
    return s + tail;
  };
  // Entries with a name each (four elements a piece): the entry count is
  // what stops them.
  const std::string named = "<STRUCTITEM><Name>x</Name><Attr>0</Attr><DeleteMe>True</DeleteMe></STRUCTITEM>";
  TMainStructInfoCollection ok;
  // With the root entry this makes exactly kMaxScriptItems, the largest number accepted. The items
  // are marked DeleteMe and carry about 80000 elements in all, well below the element limit.
  EXPECT_TRUE(ok.LoadFromStream(Bytes(with_items(TMainStructInfoCollection::kMaxScriptItems - 1, named))));
  TMainStructInfoCollection too_many;
  // Both limits throw ScriptError, so the message is checked to see which one refused the script.
  try {
    too_many.LoadFromStream(Bytes(with_items(TMainStructInfoCollection::kMaxScriptItems, named)));
    ADD_FAILURE() << "not refused";
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), "The script has more than 20000 entries and modules");
  }
  // Four million bare items: refused from the element count, before any is
  // built.
  TMainStructInfoCollection huge;
  try {
    // The text is about 52 MB, so the default size cap has to lie above that for the element count
    // to be what refuses it.
    huge.LoadFromStream(Bytes(with_items(4000000, "<STRUCTITEM/>")));
    ADD_FAILURE() << "not refused";
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("The script has more than 800000 elements"), std::string::npos);
  }
  EXPECT_EQ(huge.Count(), 0u);
}

}  // namespace
}  // namespace script_xml_test
}  // namespace velta::dlcommon
