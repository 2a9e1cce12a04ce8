// Small XML value elements ("int", "float", "bool", "str", "point3d",
// "facelist") from which the CAD library's XML documents are built. Numbers
// are written and read with "." as decimal separator whatever the locale.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "geometry/types.h"

namespace velta::geo {

// Raised for an XML file that cannot be read or parsed, and for a face index
// text that is not an integer.
class XmlValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Texts are UTF-16 in the core and UTF-8 inside the XML document.
void XMLSetName(pugi::xml_node node, const std::u16string& name);
bool XMLGetName(pugi::xml_node node, std::u16string& name);

void XMLAddInt(int32_t number, pugi::xml_node node, const std::u16string& name);
int32_t XMLGetInt(pugi::xml_node node, int32_t def);
void XMLAddFloat(pugi::xml_node node, const std::u16string& name, double value);
double XMLGetFloat(pugi::xml_node node, double def);
void XMLAddBool(bool value, pugi::xml_node node, const std::u16string& name);
bool XMLGetBool(pugi::xml_node node, bool def);
void XMLAddStr(const std::u16string& text, pugi::xml_node node, const std::u16string& name);
void XMLGetStr(pugi::xml_node node, const std::u16string& def, std::u16string& text);
void XMLAddPoint3D(const TPoint3D& p, pugi::xml_node node, const std::u16string& name);
TPoint3D XMLGetPoint3D(pugi::xml_node node);
// Readers of the values of the CAD library's files (block files) that
// refuse what is not a number: when the node is a value element of the kind
// asked for and its value (the attribute "value", or a coordinate attribute
// of a point) is there but is not a finite number in range ("nan", "inf",
// "1e999", "0x10", "1,5", an empty text), they raise XmlValueError naming the
// element; otherwise they answer as the readers above (the default for an
// element of another kind or a value that is not there).
int32_t XMLGetIntChecked(pugi::xml_node node, int32_t def);
// The same for a field narrower than 32 bits: a number outside min ... max
// raises XmlValueError naming the element too (it would wrap).
int32_t XMLGetIntChecked(pugi::xml_node node, int32_t def, int32_t min, int32_t max);
double XMLGetFloatChecked(pugi::xml_node node, double def);
TPoint3D XMLGetPoint3DChecked(pugi::xml_node node);
// Throws XmlValueError when an index text is not an integer.
TFaceList XMLGetFaceList(pugi::xml_node node);
void XMLSetEntityKind(pugi::xml_node node, uint8_t kind);
bool XMLGetEntityKind(pugi::xml_node node, uint8_t& kind);

// An opened XML file; the document owns every node handed out from it.
struct XmlFile {
  std::unique_ptr<pugi::xml_document> document;
};
// Root becomes null and the result false when the file does not exist.
// Otherwise the file is parsed (no DTD processing, no entity expansion) and
// its document element returned; a file that cannot be read or parsed raises
// XmlValueError naming the file.
bool XMLLoadRootNode(const std::filesystem::path& file, XmlFile& doc, pugi::xml_node& root);

// Number text of the "float" and "point3d" values: general format with 15
// significant digits, such as 0.1, 1E-6 or 1.5E20.
std::string FormatXmlFloat(double value);
// Strict parse with "." as decimal separator; false for anything else.
bool ParseXmlFloat(std::string_view text, double& value);
bool ParseXmlInt(std::string_view text, int32_t& value);

}  // namespace velta::geo
