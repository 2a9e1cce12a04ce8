/*
 * Writes and reads a polyline's named values and its vertex list through a table of names and
 * typed pointers. The pointer type held in each table entry selects the XML routine, and loading
 * stores straight into the caller's variables, so the caller must refresh whatever it derives from
 * them.
 */
#include "cad/entities/polyline_xml.h"

#include <string>
#include <type_traits>

#include "geometry/xml/list_xml.h"
#include "geometry/xml/xml_values.h"

namespace velta::cad {

bool SavePolylineXML(pugi::xml_node e, std::span<const PolylineXmlValue> values, const geo::TVertexList& vertices) {
  for (const PolylineXmlValue& v : values) {
    const std::u16string name(v.name);
    std::visit(
        [&](auto* p) {
          using T = std::remove_pointer_t<decltype(p)>;
          if constexpr (std::is_same_v<T, int32_t>) {
            geo::XMLAddInt(*p, e, name);
          } else if constexpr (std::is_same_v<T, double>) {
            geo::XMLAddFloat(e, name, *p);
          } else {
            geo::XMLAddPoint3D(*p, e, name);
          }
        },
        v.value);
  }
  return geo::SaveToXML(vertices, e, u"VertexList");
}

bool LoadPolylineXML(pugi::xml_node node, std::span<const PolylineXmlValue> values, geo::TVertexList& vertices) {
  bool ok = true;
  for (pugi::xml_node c : node.children()) {
    std::u16string name;
    if (!geo::XMLGetName(c, name)) continue;
    if (name == u"VertexList") {
      // The load stands before "&& ok" so that it runs even after an earlier failure, while that
      // failure still shows in the result.
      ok = geo::LoadFromXML(vertices, c) && ok;
      continue;
    }
    // Elements are matched by name, in whatever order they come. A value without an element keeps
    // what it had, and of two elements with one name the later wins.
    for (const PolylineXmlValue& v : values) {
      if (name != v.name) continue;
      std::visit(
          [&](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            if constexpr (std::is_same_v<T, int32_t>) {
              *p = geo::XMLGetIntChecked(c, v.int_default);
            } else if constexpr (std::is_same_v<T, double>) {
              *p = geo::XMLGetFloatChecked(c, 0);
            } else {
              *p = geo::XMLGetPoint3DChecked(c);
            }
          },
          v.value);
      break;
    }
  }
  return ok;
}

}  // namespace velta::cad
