/*
 * Checks how numbers, flags, strings, names, points and face lists travel to and from pugixml
 * elements. Most cases build a small document in memory, write values with the XMLAdd functions,
 * fetch the elements by tag name, then overwrite or remove attributes and read again. Two kinds of
 * reader are set against each other: the plain ones answer bad input with a default, while the
 * Checked ones throw XmlValueError and keep the default for an absent value or another kind of
 * element. The last case loads real files from a temporary directory.
 */
#include "geometry/xml/xml_values.h"

#include <clocale>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

namespace velta::geo {
namespace xml_values_test {

TEST(XmlFloat, FormatTable) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {0, "0"},
      {100, "100"},
      {-2.5, "-2.5"},
      {1e-6, "1E-6"},
      {1.5e20, "1.5E20"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {123456789012345, "123456789012345"},
      {1e15, "1E15"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3 * 1e5, "66666.6666666667"},
      {-1.25e-7, "-1.25E-7"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatXmlFloat(c.v), c.text) << c.v;
}

TEST(XmlFloat, WrittenWithFullStopWhateverTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The copy is needed because a later setlocale call may overwrite the string that the returned
  // pointer refers to.
  std::string saved = old ? old : "C";
  // German uses a decimal comma, which is what could leak into the text. Where that locale is not
  // installed, setlocale returns null and the checks run in the C locale.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_ALL, "C");
  EXPECT_EQ(FormatXmlFloat(0.1), "0.1");
  double v = 0;
  EXPECT_TRUE(ParseXmlFloat("2.5", v));
  EXPECT_EQ(v, 2.5);
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(XmlValues, ReadersFallBackToDefaults) {
  pugi::xml_document doc;
  pugi::xml_node n = doc.append_child("n");
  XMLAddFloat(n, u"a", 0.1);
  XMLAddInt(-7, n, u"b");
  XMLAddBool(true, n, u"c");
  XMLAddStr(u"\u00fcber", n, u"d");
  pugi::xml_node f = n.child("float"), i = n.child("int"), b = n.child("bool"), s = n.child("str");
  EXPECT_EQ(XMLGetFloat(f, 9), 0.1);
  EXPECT_EQ(XMLGetInt(i, 9), -7);
  EXPECT_TRUE(XMLGetBool(b, false));
  std::u16string text;
  XMLGetStr(s, u"x", text);
  EXPECT_EQ(text, u"\u00fcber");
  XMLGetStr(i, u"x", text);
  EXPECT_EQ(text, u"x");
  // wrong element kind
  EXPECT_EQ(XMLGetFloat(i, 9), 9);
  EXPECT_EQ(XMLGetInt(f, 9), 9);
  EXPECT_EQ(XMLGetBool(i, true), true);
  // unparsable or missing values
  f.attribute("value").set_value("2,5");
  // A comma makes the whole text invalid; it is not read as 2 with the rest ignored. The same
  // holds for the trailing letter in 12x below.
  EXPECT_EQ(XMLGetFloat(f, 4), 4);
  f.attribute("value").set_value("inf");
  EXPECT_EQ(XMLGetFloat(f, 4), 4);
  i.attribute("value").set_value("12x");
  EXPECT_EQ(XMLGetInt(i, 3), 3);
  i.remove_attribute("value");
  EXPECT_EQ(XMLGetInt(i, 3), 3);
  EXPECT_EQ(XMLGetInt(pugi::xml_node(), 5), 5);
}

// The readers of the CAD files: a value that is there but is not a finite
// number in range is an error naming the element, never a 0; the rest reads
// as with the readers above.
TEST(XmlValues, CheckedReadersRefuseWhatIsNotANumber) {
  pugi::xml_document doc;
  pugi::xml_node e = doc.append_child("entity");
  // The error text names the enclosing entity by this kind, so it must be set before the messages
  // are compared.
  e.append_attribute("kind").set_value("9");
  XMLAddFloat(e, u"F", 2.5);
  XMLAddInt(-7, e, u"I");
  XMLAddPoint3D({1, 0, -3}, e, u"P");
  pugi::xml_node f = e.child("float"), i = e.child("int"), p = e.child("point3d");
  EXPECT_EQ(XMLGetFloatChecked(f, 9), 2.5);
  EXPECT_EQ(XMLGetIntChecked(i, 9), -7);
  EXPECT_EQ(XMLGetPoint3DChecked(p), (TPoint3D{1, 0, -3}));
  EXPECT_EQ(XMLGetFloatChecked(i, 9), 9);  // another kind of element
  EXPECT_EQ(XMLGetIntChecked(f, 9), 9);
  EXPECT_EQ(XMLGetPoint3DChecked(f), (TPoint3D{}));
  for (const char* text :
       {"nan", "NaN", "inf", "-inf", "infinity", "1e999", "-1e999", "0x10", "1,5", "", " ", "1.5x", "--1", "+-1"}) {
    SCOPED_TRACE(text);
    f.attribute("value").set_value(text);
    // Caught by hand instead of with EXPECT_THROW because the message is compared too. ADD_FAILURE
    // does not leave the loop, so the remaining texts are still tried.
    try {
      XMLGetFloatChecked(f, 0);
      ADD_FAILURE() << "taken";
    } catch (const XmlValueError& err) {
      EXPECT_EQ(std::string(err.what()), std::string("float \"F\" of entity kind 9: \"") + text + "\" is not a number");
    }
    p.attribute("z").set_value(text);
    EXPECT_THROW(XMLGetPoint3DChecked(p), XmlValueError);
    // Restored so that only the text under test is bad in the next round, and so that the point
    // read after the loops still has z = -3.
    p.attribute("z").set_value("-3");
  }
  // 2147483648 is one more than the largest 32-bit signed integer; 1e3 is refused although its
  // value is whole.
  for (const char* text : {"2.5", "1e3", "0x10", "2147483648", "", "nan", "+-7"}) {
    SCOPED_TRACE(text);
    i.attribute("value").set_value(text);
    EXPECT_THROW(XMLGetIntChecked(i, 0), XmlValueError);
  }
  // Values that are not there read as the default.
  f.remove_attribute("value");
  i.remove_attribute("value");
  p.remove_attribute("x");
  EXPECT_EQ(XMLGetFloatChecked(f, 4), 4);
  EXPECT_EQ(XMLGetIntChecked(i, 3), 3);
  EXPECT_EQ(XMLGetPoint3DChecked(p), (TPoint3D{0, 0, -3}));
  // The attribute was removed above and has to be appended anew. Blanks around a number are
  // accepted, whereas a lone blank was refused in the loop.
  f.append_attribute("value").set_value(" -1.25E-3 ");
  EXPECT_EQ(XMLGetFloatChecked(f, 0), -1.25e-3);
}

// The accepted words are matched with their case: True and Yes count, true and yes do not.
TEST(XmlValues, BoolTable) {
  struct Case {
    const char* v;
    bool r;
  } cases[] = {{"True", true},  {"Wahr", true}, {"Ja", true},   {"Yes", true}, {"1", true},
               {"true", false}, {"0", false},   {"yes", false}, {"", false}};
  pugi::xml_document doc;
  pugi::xml_node b = doc.append_child("bool");
  // Created once here, since the loop only looks the attribute up and changes its value.
  b.append_attribute("value");
  for (const auto& c : cases) {
    b.attribute("value").set_value(c.v);
    EXPECT_EQ(XMLGetBool(b, !c.r && false), c.r) << c.v;
  }
  b.remove_attribute("value");
  EXPECT_TRUE(XMLGetBool(b, true));
}

TEST(XmlValues, NamesKindsAndPoints) {
  pugi::xml_document doc;
  pugi::xml_node e = doc.append_child("entity");
  // Starts non-empty to show that a failed read clears the string and does not leave the old name
  // in it.
  std::u16string name = u"old";
  EXPECT_FALSE(XMLGetName(e, name));
  EXPECT_TRUE(name.empty());
  XMLSetName(e, u"");
  EXPECT_FALSE(e.attribute("name"));
  XMLSetName(e, u"ent");
  XMLSetName(pugi::xml_node(), u"x");
  EXPECT_TRUE(XMLGetName(e, name));
  EXPECT_EQ(name, u"ent");
  uint8_t kind = 0;
  EXPECT_FALSE(XMLGetEntityKind(e, kind));
  XMLSetEntityKind(e, 17);
  EXPECT_TRUE(XMLGetEntityKind(e, kind));
  EXPECT_EQ(kind, 17);
  // The setter leaves an element with this tag alone, so no kind attribute appears.
  pugi::xml_node other = doc.append_child("other");
  XMLSetEntityKind(other, 3);
  EXPECT_FALSE(other.attribute("kind"));

  // The zero x is not written at all, which is why a missing coordinate has to read back as 0.
  XMLAddPoint3D({0, -1.5, 1e-6}, e, u"P");
  pugi::xml_node p = e.child("point3d");
  EXPECT_FALSE(p.attribute("x"));
  EXPECT_STREQ(p.attribute("y").value(), "-1.5");
  EXPECT_STREQ(p.attribute("z").value(), "1E-6");
  EXPECT_EQ(XMLGetPoint3D(p), (TPoint3D{0, -1.5, 1e-6}));
  p.attribute("y").set_value("abc");
  EXPECT_EQ(XMLGetPoint3D(p), (TPoint3D{0, 0, 1e-6}));
  EXPECT_EQ(XMLGetPoint3D(e), (TPoint3D{}));
}

TEST(XmlValues, FaceList) {
  pugi::xml_document doc;
  ASSERT_TRUE(
      doc.load_string("<facelist><polyface><nf1>1</nf1><nf2>2</nf2><nf4>-4</nf4></polyface>"
                      "<other/><polyface/></facelist>"));
  const TFaceList faces = XMLGetFaceList(doc.child("facelist"));
  // Each child gives one face, even the one with another tag, so positions in the list match
  // positions in the file. The absent nf3 reads as 0.
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_EQ(faces[0], (TPolyFace{{1, 2, 0, -4}}));
  EXPECT_EQ(faces[1], (TPolyFace{}));
  EXPECT_EQ(faces[2], (TPolyFace{}));
  EXPECT_TRUE(XMLGetFaceList(pugi::xml_node()).empty());
  pugi::xml_document bad;
  ASSERT_TRUE(bad.load_string("<facelist><polyface><nf1>x</nf1></polyface></facelist>"));
  EXPECT_THROW(XMLGetFaceList(bad.child("facelist")), XmlValueError);
}

TEST(XmlLoadRootNode, MissingDamagedAndEntities) {
  velta::testing::TempDir dir;
  XmlFile doc;
  pugi::xml_node root = doc.document ? doc.document->document_element() : pugi::xml_node();
  // A missing file is an ordinary false with a null root, while a damaged one further down throws.
  EXPECT_FALSE(XMLLoadRootNode(dir.path() / "none.xml", doc, root));
  EXPECT_FALSE(root);

  const auto good = dir.path() / "good.xml";
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before it is loaded.
  std::ofstream(good) << "<?xml version=\"1.0\"?><drawing><int name=\"a\" value=\"5\"/></drawing>";
  ASSERT_TRUE(XMLLoadRootNode(good, doc, root));
  EXPECT_STREQ(root.name(), "drawing");
  EXPECT_EQ(XMLGetInt(root.child("int"), 0), 5);

  const auto damaged = dir.path() / "damaged.xml";
  std::ofstream(damaged) << "<drawing><int name=\"a\"";
  EXPECT_THROW(XMLLoadRootNode(damaged, doc, root), XmlValueError);

  // a declared entity is not expanded
  const auto ent = dir.path() / "entity.xml";
  std::ofstream(ent) << "<!DOCTYPE d [<!ENTITY big \"EXPANDED\">]><d><str name=\"s\" value=\"&big;\"/></d>";
  ASSERT_TRUE(XMLLoadRootNode(ent, doc, root));
  std::u16string s;
  XMLGetStr(root.child("str"), u"", s);
  EXPECT_EQ(s.find(u"EXPANDED"), std::u16string::npos);
}

}  // namespace xml_values_test
}  // namespace velta::geo
