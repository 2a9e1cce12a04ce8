/*
 * Writes lists and polyline vertices as XML elements and reads them back. Each value is a child
 * element found by its name attribute, so a reader accepts the children in whatever order they
 * come and passes over names it does not know. A vertex list first handles the identifiers it
 * shares with other lists, then its vertices in order. Numbers go through the checked readers, so
 * a malformed one raises XmlValueError instead of turning into a default.
 */
#include "geometry/xml/list_xml.h"

#include <memory>
#include <string_view>
#include <utility>

#include "geometry/utilities.h"
#include "geometry/xml/xml_values.h"

namespace velta::geo {

// ---------------------------------------------------------------- TCAD_List

bool LoadCadListFromXML(TCAD_List& list, pugi::xml_node list_node) {
  if (!list_node || std::string_view(list_node.name()) != "cadlist") return false;
  for (pugi::xml_node child = list_node.first_child(); child; child = child.next_sibling()) {
    std::u16string name;
    if (!XMLGetName(child, name)) continue;
    // An identifier that is absent leaves the list's value alone, and of two with the same name
    // the later one wins. A child with the right name but another kind than "int" sets 0.
    if (name == u"FID")
      list.SetID(XMLGetIntChecked(child, 0));
    else if (name == u"FParentID")
      list.SetParentID(XMLGetIntChecked(child, 0));
  }
  return true;
}

pugi::xml_node SaveCadListToXML(const TCAD_List& list, pugi::xml_node parent_node, const std::u16string& name) {
  pugi::xml_node node = parent_node.append_child("cadlist");
  XMLSetName(node, name);
  XMLAddInt(list.ID(), node, u"FID");
  XMLAddInt(list.ParentID(), node, u"FParentID");
  return node;
}

// ---------------------------------------------------------------- TZQVertex

bool SaveToXML(const TZQVertex& v, pugi::xml_node parent_node, const std::u16string& name) {
  pugi::xml_node node = parent_node.append_child("zqvertex");
  XMLSetName(node, name);
  // An empty handle is left out, as are the zero values below.
  if (!v.FHandle.empty()) XMLAddStr(v.FHandle, node, u"FHandle");
  const std::pair<const char16_t*, int32_t> flags[] = {{u"FFlag70", v.FFlag70},
                                                       {u"FFlag71", v.FFlag71},
                                                       {u"FFlag72", v.FFlag72},
                                                       {u"FFlag73", v.FFlag73},
                                                       {u"FFlag74", v.FFlag74}};
  for (const auto& [n, value] : flags)
    if (value != 0) XMLAddInt(value, node, n);
  const std::pair<const char16_t*, double> reals[] = {
      {u"FStartwidth", v.FStartwidth}, {u"FEndwidth", v.FEndwidth}, {u"FBulge", v.FBulge}, {u"FTangente", v.FTangente}};
  for (const auto& [n, value] : reals)
    if (value != 0) XMLAddFloat(node, n, value);
  // A point within 1e-10 of the origin is left out, so such a tiny offset does not survive saving
  // and loading.
  if (!PointsEqual(v.FP, Origin3D, 1e-10)) XMLAddPoint3D(v.FP, node, u"FP");
  if (!PointsEqual(v.FExtrusion, Origin3D, 1e-10)) XMLAddPoint3D(v.FExtrusion, node, u"FExtrusion");
  return true;
}

// Only fields that have a child element are assigned. Since saving leaves out zeros, v should be a
// fresh vertex; in a reused one, old values would remain where the element has none.
bool LoadFromXML(TZQVertex& v, pugi::xml_node vertex_node) {
  if (!vertex_node || std::string_view(vertex_node.name()) != "zqvertex") return false;
  for (pugi::xml_node child = vertex_node.first_child(); child; child = child.next_sibling()) {
    std::u16string name;
    if (!XMLGetName(child, name)) continue;
    if (name == u"FHandle")
      XMLGetStr(child, u"", v.FHandle);
    else if (name == u"FFlag70")
      v.FFlag70 = XMLGetIntChecked(child, 0);
    else if (name == u"FFlag71")
      v.FFlag71 = XMLGetIntChecked(child, 0);
    else if (name == u"FFlag72")
      v.FFlag72 = XMLGetIntChecked(child, 0);
    else if (name == u"FFlag73")
      v.FFlag73 = XMLGetIntChecked(child, 0);
    else if (name == u"FFlag74")
      v.FFlag74 = XMLGetIntChecked(child, 0);
    else if (name == u"FStartwidth")
      v.FStartwidth = XMLGetFloatChecked(child, 0);
    else if (name == u"FEndwidth")
      v.FEndwidth = XMLGetFloatChecked(child, 0);
    else if (name == u"FBulge")
      v.FBulge = XMLGetFloatChecked(child, 0);
    else if (name == u"FTangente")
      v.FTangente = XMLGetFloatChecked(child, 0);
    else if (name == u"FP")
      v.FP = XMLGetPoint3DChecked(child);
    else if (name == u"FExtrusion")
      v.FExtrusion = XMLGetPoint3DChecked(child);
  }
  return true;
}

// -------------------------------------------------------------- TVertexList

bool SaveToXML(const TVertexList& list, pugi::xml_node parent_node, const std::u16string& name) {
  const pugi::xml_node list_node = SaveCadListToXML(list, parent_node, name);
  bool ok = true;
  // The call stands before "&& ok", so the remaining vertices are still written after one has
  // failed. The empty name means that the vertices get no name attribute.
  for (int32_t i = 0; i < list.Count(); ++i) ok = SaveToXML(*list.Items(i), list_node, u"") && ok;
  return ok;
}

bool LoadFromXML(TVertexList& list, pugi::xml_node list_node) {
  // The identifiers are read before the vertices are cleared, so a malformed identifier raises
  // while the old vertices are still in place.
  const bool inherited = LoadCadListFromXML(list, list_node);
  list.Clear();
  // An element "cadlist" without children is a valid empty list and gives true. For another
  // element or a null node the result is false, and the list has been emptied by then.
  if (!list_node || std::string_view(list_node.name()) != "cadlist" || !list_node.first_child()) return inherited;
  bool ok = true;
  // Stepping by element name skips the identifiers, which are children of the same element.
  for (pugi::xml_node child = list_node.child("zqvertex"); child; child = child.next_sibling("zqvertex")) {
    auto v = std::make_unique<TZQVertex>();
    ok = LoadFromXML(*v, child) && ok;
    // Inserting at Count() appends, which keeps the document's order. If a later vertex raises,
    // the ones read before it stay in the list.
    list.Insert(list.Count(), std::move(v));
  }
  return ok;
}

}  // namespace velta::geo
