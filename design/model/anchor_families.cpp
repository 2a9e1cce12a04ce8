/*
 * Reads the family rules of the anchor filter from a JSON file and hands them back in file order.
 * LadeDuebelFamilienRegeln goes from the raw bytes through the JSON reader to one checked rule per
 * list entry. The first entry that fails stops the load, so a caller gets the whole list or an
 * exception, never a part of it.
 */
#include "design/model/anchor_families.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/json_reader.h"
#include "platform/text.h"

namespace velta::design {

namespace {

std::runtime_error Fehler(const std::filesystem::path& file, const std::string& why) {
  return std::runtime_error("\"" + file.string() + "\": " + why);
}

// The text of a member of the object, empty when it has none or it is no text.
std::u16string Text(const nlohmann::ordered_json& o, const char* name) {
  const auto it = o.find(name);
  return it != o.end() && it->is_string() ? platform::Utf8ToUtf16(it->get_ref<const std::string&>()) : std::u16string();
}

}  // namespace

std::vector<TDuebelFamilienRegel> LadeDuebelFamilienRegeln(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return {};
  if (!std::filesystem::is_regular_file(file, ec)) throw Fehler(file, "not a regular file");
  std::vector<uint8_t> bytes;
  try {
    bytes = platform::ReadFileBytes(file, kMaxDuebelFamilienDatei);
  } catch (const platform::FileError& e) {
    throw std::runtime_error(e.what());
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::optional<nlohmann::ordered_json> doc = platform::ParseJsonText(text);
  if (!doc) throw Fehler(file, "not valid JSON");
  // A document that is no object takes the end iterator as well, so one test below covers both a
  // wrong root and a missing member.
  const auto list = doc->is_object() ? doc->find("families") : doc->end();
  if (list == doc->end() || !list->is_array()) throw Fehler(file, "no list \"families\"");
  std::vector<TDuebelFamilienRegel> regeln;
  regeln.reserve(list->size());
  for (const nlohmann::ordered_json& e : *list) {
    TDuebelFamilienRegel r;
    std::u16string match;
    if (e.is_object()) {
      r.name = Text(e, "name");
      r.token = Text(e, "token");
      match = Text(e, "match");
    }
    // The filter drops blanks and hyphens from a token. One such as " - " would end up empty, and
    // an empty token is contained in every key.
    const bool token = r.token.find_first_not_of(u" -") != std::u16string::npos;
    if (r.name.empty() || !token || (match != u"contains" && match != u"equals")) {
      // Accepted rules are already in the vector, so after two good entries a bad third one is
      // reported as family 3.
      throw Fehler(file, "family " + std::to_string(regeln.size() + 1) +
                             ": name, token and match (contains or equals) are required");
    }
    r.contains = match == u"contains";
    regeln.push_back(std::move(r));
  }
  return regeln;
}

}  // namespace velta::design
