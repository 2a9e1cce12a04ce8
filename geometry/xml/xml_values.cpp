/*
 * Converts between the core's values and small XML elements that carry a kind, a name and their
 * value in attributes. The XMLAdd functions append such an element. The plain XMLGet readers of
 * numbers and points fall back quietly on unreadable text, while the Checked ones raise an error
 * that says where the element stands. Both sorts rest on the same two strict parsers, so they
 * agree on what a number is. XMLLoadRootNode opens a file and hands over the document that its
 * nodes depend on.
 */
#include "geometry/xml/xml_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velta::geo {

namespace {

std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

// Only spaces and tabs are removed. A line break next to a number stays and makes both parsers
// refuse the text.
std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// A "+" is taken before digits only ("+-5" is no number).
std::string_view OhnePlus(std::string_view text) {
  // std::from_chars accepts no leading "+", so one is dropped here: "+5" becomes "5". "++5"
  // becomes "+5" and is then refused, and a lone "+" stays and is refused too.
  if (text.size() >= 2 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

bool NameIs(pugi::xml_node node, const char* name) { return node && std::string_view(node.name()) == name; }

// The name attribute is written even when the name is empty, unlike in XMLSetName. On a null node
// pugixml's calls do nothing, so nothing is added.
pugi::xml_node AddValueChild(pugi::xml_node node, const char* kind, const std::u16string& name) {
  pugi::xml_node child = node.append_child(kind);
  child.append_attribute("name").set_value(U8(name).c_str());
  return child;
}

}  // namespace

std::string FormatXmlFloat(double value) { return platform::FormatGeneralNumber(value); }

bool ParseXmlFloat(std::string_view text, double& value) {
  text = OhnePlus(Trim(text));
  std::string_view body = text;
  if (!body.empty() && body.front() == '-') body.remove_prefix(1);
  // std::from_chars would also take "inf" and "nan". Requiring a digit or "." after the optional
  // minus keeps them out, while "-.5" passes.
  if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.')) return false;
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  // The whole text has to be used up: "1,5" stops at the comma and "0x10" at the x, so both fail.
  // "1e999" fails as out of range. On failure value keeps what it had.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
  value = v;
  return true;
}

bool ParseXmlInt(std::string_view text, int32_t& value) {
  text = OhnePlus(Trim(text));
  int32_t v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v, 10);
  // "5.0" is refused because parsing stops at the point, and 2147483648 because it exceeds
  // int32_t. On failure value stays unchanged.
  if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
  value = v;
  return true;
}

void XMLSetName(pugi::xml_node node, const std::u16string& name) {
  // An empty name does not clear an existing one; the attribute stays as it was.
  if (!node || name.empty()) return;
  pugi::xml_attribute a = node.attribute("name");
  if (!a) a = node.append_attribute("name");
  a.set_value(U8(name).c_str());
}

bool XMLGetName(pugi::xml_node node, std::u16string& name) {
  // Clearing first means that the name is empty whenever the result is false. An attribute that is
  // present but empty gives true with an empty name.
  name.clear();
  if (!node) return false;
  pugi::xml_attribute a = node.attribute("name");
  if (!a) return false;
  name = platform::Utf8ToUtf16(a.value());
  return true;
}

void XMLAddInt(int32_t number, pugi::xml_node node, const std::u16string& name) {
  AddValueChild(node, "int", name).append_attribute("value").set_value(std::to_string(number).c_str());
}

// Another kind of element, a missing value and unreadable text all give def, so the caller cannot
// tell them apart. XMLGetIntChecked raises for the last case.
int32_t XMLGetInt(pugi::xml_node node, int32_t def) {
  if (!NameIs(node, "int")) return def;
  pugi::xml_attribute a = node.attribute("value");
  int32_t v = 0;
  if (!a || !ParseXmlInt(a.value(), v)) return def;
  return v;
}

void XMLAddFloat(pugi::xml_node node, const std::u16string& name, double value) {
  AddValueChild(node, "float", name).append_attribute("value").set_value(FormatXmlFloat(value).c_str());
}

double XMLGetFloat(pugi::xml_node node, double def) {
  if (!NameIs(node, "float")) return def;
  pugi::xml_attribute a = node.attribute("value");
  double v = 0;
  if (!a || !ParseXmlFloat(a.value(), v)) return def;
  return v;
}

void XMLAddBool(bool value, pugi::xml_node node, const std::u16string& name) {
  AddValueChild(node, "bool", name).append_attribute("value").set_value(value ? "1" : "0");
}

bool XMLGetBool(pugi::xml_node node, bool def) {
  if (!NameIs(node, "bool")) return def;
  pugi::xml_attribute a = node.attribute("value");
  if (!a) return def;
  const std::string_view v = a.value();
  // Writing produces "1" or "0", but reading takes further spellings. The comparison is
  // case-sensitive, and other text gives false rather than def.
  return v == "True" || v == "Wahr" || v == "Ja" || v == "Yes" || v == "1";
}

void XMLAddStr(const std::u16string& text, pugi::xml_node node, const std::u16string& name) {
  AddValueChild(node, "str", name).append_attribute("value").set_value(U8(text).c_str());
}

void XMLGetStr(pugi::xml_node node, const std::u16string& def, std::u16string& text) {
  text = def;
  if (!NameIs(node, "str")) return;
  pugi::xml_attribute a = node.attribute("value");
  // A value that is present but empty replaces def with an empty text; def remains only when the
  // attribute is missing or the element is of another kind.
  if (a) text = platform::Utf8ToUtf16(a.value());
}

void XMLAddPoint3D(const TPoint3D& p, pugi::xml_node node, const std::u16string& name) {
  pugi::xml_node child = AddValueChild(node, "point3d", name);
  // Zero coordinates are left out, and the point readers take a missing one as 0. The point (1, 0,
  // 2) is written with x and z only.
  if (p.x != 0) child.append_attribute("x").set_value(FormatXmlFloat(p.x).c_str());
  if (p.y != 0) child.append_attribute("y").set_value(FormatXmlFloat(p.y).c_str());
  if (p.z != 0) child.append_attribute("z").set_value(FormatXmlFloat(p.z).c_str());
}

TPoint3D XMLGetPoint3D(pugi::xml_node node) {
  TPoint3D p{};
  if (!NameIs(node, "point3d")) return p;
  // Each coordinate is read on its own, so an unreadable one becomes 0 and the others keep their
  // values.
  auto coord = [&](const char* n) {
    double v = 0;
    pugi::xml_attribute a = node.attribute(n);
    if (!a || !ParseXmlFloat(a.value(), v)) return 0.0;
    return v;
  };
  p.x = coord("x");
  p.y = coord("y");
  p.z = coord("z");
  return p;
}

namespace {

// The element as a reader of the file finds it: its kind and name, and the
// element it stands in.
std::string Described(pugi::xml_node node) {
  // For a bulge inside an unnamed vertex this gives: float "FBulge" of zqvertex. The parent's kind
  // and name follow when it has them.
  std::string d = std::string(node.name()) + " \"" + node.attribute("name").value() + "\"";
  const pugi::xml_node parent = node.parent();
  // The parent of the document element is the document itself, which is no element and adds
  // nothing.
  if (parent.type() == pugi::node_element) {
    d += std::string(" of ") + parent.name();
    if (const pugi::xml_attribute kind = parent.attribute("kind")) d += std::string(" kind ") + kind.value();
    if (const pugi::xml_attribute name = parent.attribute("name")) d += std::string(" \"") + name.value() + "\"";
  }
  return d;
}

[[noreturn]] void NotANumber(pugi::xml_node node, const char* attribute, std::string_view text) {
  // At most 40 bytes of the text are quoted, so that a huge value does not swell the message;
  // "..." marks the cut.
  std::string shown(text.substr(0, 40));
  if (text.size() > 40) shown += "...";
  std::string where = Described(node);
  // For a point the coordinate is named as well, as in: point3d "FP" of zqvertex, x: "abc" is not
  // a number.
  if (std::string_view(attribute) != "value") where += std::string(", ") + attribute;
  throw XmlValueError(where + ": \"" + shown + "\" is not a number");
}

}  // namespace

int32_t XMLGetIntChecked(pugi::xml_node node, int32_t def) {
  if (!NameIs(node, "int")) return def;
  const pugi::xml_attribute a = node.attribute("value");
  // A missing value is no error and gives def; only text that is there and cannot be parsed
  // raises.
  if (!a) return def;
  int32_t v = 0;
  if (!ParseXmlInt(a.value(), v)) NotANumber(node, "value", a.value());
  return v;
}

int32_t XMLGetIntChecked(pugi::xml_node node, int32_t def, int32_t min, int32_t max) {
  const int32_t v = XMLGetIntChecked(node, def);
  // An "int" element without a value yields def, which is then tested too, so def should lie
  // within min and max. For another kind of element def is returned untested. With 0 to 255, a
  // value of 300 raises.
  if (NameIs(node, "int") && (v < min || v > max)) {
    throw XmlValueError(Described(node) + ": \"" + node.attribute("value").value() + "\" is not a number from " +
                        std::to_string(min) + " to " + std::to_string(max));
  }
  return v;
}

double XMLGetFloatChecked(pugi::xml_node node, double def) {
  if (!NameIs(node, "float")) return def;
  const pugi::xml_attribute a = node.attribute("value");
  if (!a) return def;
  double v = 0;
  if (!ParseXmlFloat(a.value(), v) || !std::isfinite(v)) NotANumber(node, "value", a.value());
  return v;
}

TPoint3D XMLGetPoint3DChecked(pugi::xml_node node) {
  TPoint3D p{};
  if (!NameIs(node, "point3d")) return p;
  // Coordinates are read in the order x, y, z, and the first bad one raises, so no partly read
  // point is returned.
  auto coord = [&](const char* n) {
    const pugi::xml_attribute a = node.attribute(n);
    if (!a) return 0.0;
    double v = 0;
    if (!ParseXmlFloat(a.value(), v) || !std::isfinite(v)) NotANumber(node, n, a.value());
    return v;
  };
  p.x = coord("x");
  p.y = coord("y");
  p.z = coord("z");
  return p;
}

TFaceList XMLGetFaceList(pugi::xml_node node) {
  TFaceList list;
  if (!NameIs(node, "facelist") || !node.first_child()) return list;
  static const char* const kNames[4] = {"nf1", "nf2", "nf3", "nf4"};
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    TPolyFace face;
    // Each child adds one face to the list, also one that is no "polyface" or has no content; such
    // a face keeps the indexes that TPolyFace starts with.
    if (child.type() == pugi::node_element && NameIs(child, "polyface") && child.first_child()) {
      for (int i = 0; i < 4; ++i) {
        pugi::xml_node nf = child.child(kNames[i]);
        if (!nf) continue;
        int32_t v = 0;
        // The index is the element's text content, not a value attribute. An element that is
        // present but empty raises, while an absent one leaves its index alone.
        const char* t = nf.child_value();
        if (!ParseXmlInt(t, v)) throw XmlValueError(std::string("'") + t + "' is not a valid face index");
        face.nf[i] = v;
      }
    }
    list.push_back(face);
  }
  return list;
}

void XMLSetEntityKind(pugi::xml_node node, uint8_t kind) {
  if (!NameIs(node, "entity")) return;
  pugi::xml_attribute a = node.attribute("kind");
  if (!a) a = node.append_attribute("kind");
  a.set_value(std::to_string(kind).c_str());
}

// kind is assigned only when the result is true, so a caller may preset it.
bool XMLGetEntityKind(pugi::xml_node node, uint8_t& kind) {
  if (!NameIs(node, "entity")) return false;
  pugi::xml_attribute a = node.attribute("kind");
  if (!a) return false;
  int32_t v = 0;
  if (!ParseXmlInt(a.value(), v)) return false;
  kind = static_cast<uint8_t>(v);
  return true;
}

bool XMLLoadRootNode(const std::filesystem::path& file, XmlFile& doc, pugi::xml_node& root) {
  // Root is reset before anything can fail, so it is null after a false result and after an error
  // alike.
  root = pugi::xml_node();
  std::error_code ec;
  // With the error_code overload a failed query does not throw; it counts as a file that does not
  // exist.
  if (!std::filesystem::exists(file, ec)) return false;
  std::vector<uint8_t> bytes;
  try {
    bytes = platform::ReadFileBytes(file, uint64_t{256} << 20);
  } catch (const std::exception& e) {
    // Read errors are turned into XmlValueError, so that callers have one type to catch for
    // reading and parsing.
    throw XmlValueError(e.what());
  }
  auto d = std::make_unique<pugi::xml_document>();
  // parse_default keeps the DTD out (no doctype node) and expands only the
  // predefined character references; no external or declared entities.
  const pugi::xml_parse_result r = d->load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
  if (!r) throw XmlValueError("XML file \"" + file.string() + "\" cannot be read: " + r.description());
  root = d->document_element();
  // Moving the unique_ptr does not move the document, so root stays valid for as long as doc holds
  // it. Loading into the same doc again destroys the earlier document and its nodes; a failed load
  // leaves that document in place.
  doc.document = std::move(d);
  return true;
}

}  // namespace velta::geo
