// The XML form of the polyline vertex list.
#include "geometry/xml/list_xml.h"

#include <gtest/gtest.h>

#include "geometry/utilities.h"

namespace velta::geo {
namespace list_xml_test {
namespace {

// Gives the fields values that a lossy round trip would betray: a non-ASCII handle, negative
// numbers and a flag that uses all four bytes.
TZQVertex XmlSampleVertex() {
  TZQVertex v;
  v.FP = {1, 2, 3};
  v.FHandle = u"A\u00e9";
  v.FStartwidth = 0.25;
  v.FEndwidth = 0.5;
  v.FBulge = -1;
  v.FTangente = 2;
  v.FExtrusion = {0, 0, 1};
  v.FFlag70 = 1;
  v.FFlag71 = -2;
  v.FFlag72 = 3;
  v.FFlag73 = 0x01020304;
  v.FFlag74 = 77;
  return v;
}

TEST(VertexList, XmlForms) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("root");
  TZQVertex plain;
  // All fields of a plain vertex have their default, so the element stays empty, and an empty name
  // writes no attribute.
  SaveToXML(plain, root, u"");
  EXPECT_FALSE(root.child("zqvertex").first_child());
  EXPECT_FALSE(root.child("zqvertex").attribute("name"));

  TVertexList l;
  l.NewItem();
  pugi::xml_document d2;
  l.SetID(4);
  l.SetParentID(9);
  ASSERT_TRUE(SaveToXML(l, d2.append_child("doc"), u"verts"));
  pugi::xml_node list = d2.child("doc").child("cadlist");
  EXPECT_STREQ(list.attribute("name").value(), "verts");
  pugi::xml_node vx = list.child("zqvertex");
  // A vertex made by the list differs from a plain one in its extrusion, (0,0,1). Only z is
  // written: zero coordinates are left out.
  pugi::xml_node ext = vx.first_child();
  EXPECT_STREQ(ext.name(), "point3d");
  EXPECT_STREQ(ext.attribute("name").value(), "FExtrusion");
  EXPECT_FALSE(ext.attribute("x"));
  EXPECT_FALSE(ext.attribute("y"));
  EXPECT_STREQ(ext.attribute("z").value(), "1");
  EXPECT_FALSE(ext.next_sibling());
}

TEST(VertexList, XmlRoundTrip) {
  TVertexList l;
  l.NewItem()->assign(XmlSampleVertex());
  l.AddPoint({0.1, 0, -3}, 0);
  l.SetID(12);
  pugi::xml_document doc;
  SaveToXML(l, doc.append_child("doc"), u"");
  TVertexList r;
  ASSERT_TRUE(LoadFromXML(r, doc.child("doc").child("cadlist")));
  EXPECT_EQ(r.ID(), 12);
  ASSERT_EQ(r.Count(), 2);
  EXPECT_EQ(r.Items(0)->FHandle, XmlSampleVertex().FHandle);
  EXPECT_EQ(r.Items(0)->FFlag74, 77);  // the XML form does hold flag 74
  EXPECT_EQ(r.Items(0)->FFlag71, -2);
  EXPECT_EQ(r.Items(0)->FBulge, -1);
  // Compared exactly, so the text must hold enough digits to give the same double for 0.1.
  EXPECT_EQ(r.Items(1)->FP, (TPoint3D{0.1, 0, -3}));
  EXPECT_EQ(r.Items(1)->FExtrusion, ZAxis3D);
  // A null node returns false, and the list is emptied instead of keeping its two vertices.
  EXPECT_FALSE(LoadFromXML(r, pugi::xml_node()));
  EXPECT_EQ(r.Count(), 0);
}

}  // namespace
}  // namespace list_xml_test
}  // namespace velta::geo
