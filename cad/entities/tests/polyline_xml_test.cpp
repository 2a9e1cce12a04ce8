// The XML form that the general and the lightweight polyline share: the
// element names and their order stay what stored drawings hold, and reading
// replaces the vertices rather than adding to them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/entities/lwpolyline.h"
#include "cad/entities/polyline.h"
#include "cad/entities/tests/entity_fixture.h"
#include "geometry/xml/xml_values.h"

namespace velta::cad {
namespace polyline_xml_test {
namespace {

using testing::EntityFixture;

// The names of the last n child elements of node, in order.
std::vector<std::u16string> LastElementNames(pugi::xml_node node, size_t n) {
  std::vector<std::u16string> names;
  for (pugi::xml_node c : node.children()) {
    std::u16string name;
    // Children for which no name is read are left out and do not count towards n.
    if (geo::XMLGetName(c, name)) names.push_back(name);
  }
  // Only the tail is kept: with 12 names and n = 5 the first 7 go. The size check keeps the
  // subtraction from reaching before the start when there are fewer than n names.
  if (names.size() > n) names.erase(names.begin(), names.end() - static_cast<std::ptrdiff_t>(n));
  return names;
}

// Four corners, one more than the triangle used below, so the vertex count tells which shape a
// polyline holds.
const geo::TPointList kXmlSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

// The list is only named as parent: the polyline is not added to it and belongs to the caller. The
// arguments 2 and 0.5 are read back below as Flag38 and Flag43.
std::unique_ptr<TLWPolyline_> XmlLwPolyline(TCAD_EntityList* list, const geo::TPointList& pts) {
  TEntityArgs a;
  a.ParentEntityList = list;
  a.EntityKind = ekLWPolyline;
  return std::make_unique<TLWPolyline_>(a, pts, nullptr, 2, 0.5, 1);
}

// Gives P1, both widths and the vertices distinct values, so that a mix-up in the XML would show.
// The vertex list is a local that ends with this function, so the polyline must not go on pointing
// to it.
std::unique_ptr<TPolyline_> XmlPolyline(TCAD_EntityList* list, const geo::TPointList& pts) {
  TEntityArgs a;
  a.ParentEntityList = list;
  geo::TVertexList vertices;
  for (const geo::TPoint3D& p : pts) {
    auto v = std::make_unique<geo::TZQVertex>();
    v->FP = p;
    // Inserting at Count() appends, which keeps the order of pts.
    vertices.Insert(vertices.Count(), std::move(v));
  }
  return std::make_unique<TPolyline_>(a, geo::TPoint3D{1, 2, 3}, &vertices, 0.25, 0.75, 1);
}

TEST_F(EntityFixture, PolylineXmlNamesItsValuesInTheStoredOrder) {
  pugi::xml_document lw_doc;
  ASSERT_TRUE(XmlLwPolyline(list.get(), kXmlSquare)->SaveToXML(lw_doc, u"lw"));
  // Only the last five names are compared, so elements written ahead of them may change without
  // failing this test. The vertex list has to come last in both forms.
  EXPECT_EQ(LastElementNames(lw_doc.first_child(), 5),
            (std::vector<std::u16string>{u"FFlag70", u"FFlag38", u"FFlag43", u"FSegments", u"VertexList"}));

  pugi::xml_document doc;
  ASSERT_TRUE(XmlPolyline(list.get(), kXmlSquare)->SaveToXML(doc, u"poly"));
  EXPECT_EQ(LastElementNames(doc.first_child(), 5),
            (std::vector<std::u16string>{u"FFlag70", u"FStartWidth", u"FEndWidth", u"FP1", u"VertexList"}));
}

TEST_F(EntityFixture, PolylineXmlReplacesTheVerticesItReadsInto) {
  const geo::TPointList triangle = {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}};

  pugi::xml_document lw_doc;
  ASSERT_TRUE(XmlLwPolyline(list.get(), triangle)->SaveToXML(lw_doc, u"lw"));
  auto lw = XmlLwPolyline(list.get(), kXmlSquare);
  // Loading takes the element that SaveToXML added, not the document around it.
  ASSERT_TRUE(lw->LoadFromXML(lw_doc.first_child()));
  // The target starts with four vertices; adding the three from the XML would give 7.
  EXPECT_EQ(lw->VertexList().Count(), 3);
  EXPECT_EQ(lw->Flag38(), 2);
  EXPECT_EQ(lw->Flag43(), 0.5);
  EXPECT_EQ(lw->Segments(), 32);

  pugi::xml_document doc;
  ASSERT_TRUE(XmlPolyline(list.get(), triangle)->SaveToXML(doc, u"poly"));
  auto poly = XmlPolyline(list.get(), kXmlSquare);
  ASSERT_TRUE(poly->LoadFromXML(doc.first_child()));
  // The same rule for the general polyline: 3 vertices, not 4 + 3.
  EXPECT_EQ(poly->VertexList().Count(), 3);
  EXPECT_EQ(poly->P1(), (geo::TPoint3D{1, 2, 3}));
  EXPECT_EQ(poly->StartWidth(), 0.25);
  EXPECT_EQ(poly->EndWidth(), 0.75);
}

}  // namespace
}  // namespace polyline_xml_test
}  // namespace velta::cad
