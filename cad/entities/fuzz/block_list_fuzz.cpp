// A drawing's block list is read from its XML: any bytes either give the
// list, or fail with XmlValueError. A list that was read holds in each of
// its own values exactly the number its element gives (the last element of
// that name; 0 for an element of another kind or without a value): a text
// that is no number, or a number its field cannot hold, is refused, never
// read as 0 or wrapped. What was read saves and reads back the same.
#include <pugixml.hpp>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "cad/entities/block_list.h"
#include "cad/entities/fuzz/fuzz_document.h"
#include "geometry/xml/xml_values.h"
#include "platform/testing/fuzz_target.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The list's own values by element name.
std::map<std::string, int64_t> Werte(const velta::cad::TCAD_BlockList& l) {
  return {{"FUpdateNr", l.UpdateNr},    {"FSecurityValue", l.SecurityValue}, {"FSortOrder", l.SortOrder},
          {"FStatusDef", l.StatusDef},  {"FUniObjectID", l.UniObjectID},     {"FCustomStatus", l.CustomStatus},
          {"FServerinfo", l.Serverinfo}};
}

// The number an element's value text gives, read apart from the reader: a
// decimal integer, blanks around it allowed; none for anything else.
bool Zahl(const char* text, int64_t& v) {
  errno = 0;
  char* end = nullptr;
  const long long r = std::strtoll(text, &end, 10);
  if (end == text || errno != 0) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  if (*end != '\0') return false;
  v = r;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velta;
  cad::TCAD_Document* doc = &cad::fuzz::FuzzDocument();
  pugi::xml_document xml;
  if (!xml.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto)) return 0;
  cad::TCAD_BlockList list(doc);
  bool ok = false;
  try {
    ok = list.LoadFromXML(xml.document_element());
  } catch (const geo::XmlValueError&) {
    return 0;
  }
  if (std::strcmp(xml.document_element().name(), "blocklist") != 0) {
    Check(!ok && list.Count() == 0);
    return 0;
  }
  // Each value as its last element gives it.
  std::map<std::string, int64_t> erwartet = Werte(cad::TCAD_BlockList(doc));
  for (pugi::xml_node c : xml.document_element().children()) {
    const auto it = erwartet.find(c.attribute("name").value());
    if (!c.attribute("name") || it == erwartet.end()) continue;
    int64_t v = 0;
    const pugi::xml_attribute a = c.attribute("value");
    if (std::strcmp(c.name(), "int") == 0 && a) Check(Zahl(a.value(), v));
    it->second = v;
  }
  Check(Werte(list) == erwartet);
  // What was read saves and reads back the same.
  pugi::xml_document saved;
  list.SaveToXML(saved, u"");
  cad::TCAD_BlockList again(doc);
  again.LoadFromXML(saved.child("blocklist"));
  Check(Werte(again) == Werte(list) && again.Count() == list.Count());
  for (int32_t i = 0; i < list.Count(); ++i) Check(again.GetBlock(i)->BlockName() == list.GetBlock(i)->BlockName());
  return 0;
}
