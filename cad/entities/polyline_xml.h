// The XML form that the general and the lightweight polyline share: after
// the entity's own elements, the polyline's values as named elements (an
// integer, a number or a point each) and its vertices as "VertexList".
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include <pugixml.hpp>

#include "geometry/lists.h"
#include "geometry/types.h"

namespace velta::cad {

struct PolylineXmlValue {
  std::u16string_view name;
  std::variant<int32_t*, double*, geo::TPoint3D*> value;
  // What an integer element without a number reads as.
  int32_t int_default = 0;
};

// Appends the values in order, then the vertex list; false when the vertex
// list could not be written.
bool SavePolylineXML(pugi::xml_node entity_node, std::span<const PolylineXmlValue> values,
                     const geo::TVertexList& vertices);
// Reads the named values and the vertex list (which replaces the vertices)
// from the children of node; other elements are passed over. False when a
// vertex list could not be read whole.
bool LoadPolylineXML(pugi::xml_node node, std::span<const PolylineXmlValue> values, geo::TVertexList& vertices);

}  // namespace velta::cad
