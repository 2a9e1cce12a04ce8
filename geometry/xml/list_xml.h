// XML form of the geometry core's lists: the "cadlist" element with the list's
// identifiers and the "zqvertex" elements of a polyline vertex list. Kept
// apart from the lists, so that the lists (and every library that links them)
// need no XML library.
#pragma once

#include <string>

#include <pugixml.hpp>

#include "geometry/lists.h"

namespace velta::geo {

// Loads "FID" and "FParentID" from an element "cadlist"; false otherwise.
bool LoadCadListFromXML(TCAD_List& list, pugi::xml_node list_node);
// Adds a child "cadlist" to parent_node with the name (not when empty) and
// the two identifiers, and returns it (a derived list appends its items to it).
pugi::xml_node SaveCadListToXML(const TCAD_List& list, pugi::xml_node parent_node, const std::u16string& name);

// A child "zqvertex" with the values that differ from zero (flag 74 included).
bool SaveToXML(const TZQVertex& vertex, pugi::xml_node parent_node, const std::u16string& name);
// Reads the values of an element "zqvertex"; false for any other element.
bool LoadFromXML(TZQVertex& vertex, pugi::xml_node vertex_node);

// A "cadlist" element with one "zqvertex" per vertex.
bool SaveToXML(const TVertexList& list, pugi::xml_node parent_node, const std::u16string& name);
// Replaces the vertices by those of the element; false when it is not a
// "cadlist" or a vertex cannot be read.
bool LoadFromXML(TVertexList& list, pugi::xml_node list_node);

}  // namespace velta::geo
