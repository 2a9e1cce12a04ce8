// "Duebelfamilien.json" comes with the catalogue (the update service writes
// it): any bytes either give rules or fail with std::runtime_error. Every
// rule has a name, a token with a character other than blanks and hyphens
// and a match; and where the text is strict JSON (the library's own parser
// takes it), the rules are exactly those its "families" array describes.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "design/model/anchor_families.h"
#include "design/model/fuzz/json_shape.h"
#include "platform/json_reader.h"
#include "platform/testing/fuzz_target.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace {

using velta::design::TDuebelFamilienRegel;

const std::filesystem::path& InputFile() {
  static const velta::testing::TempDir folder;
  static const std::filesystem::path file = folder / "Duebelfamilien.json";
  return file;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// The rules the strict parse describes; none when it describes no valid list.
std::optional<std::vector<TDuebelFamilienRegel>> Erwartet(const nlohmann::json& doc) {
  if (!doc.is_object() || !doc.contains("families") || !doc["families"].is_array()) return std::nullopt;
  std::vector<TDuebelFamilienRegel> regeln;
  for (const nlohmann::json& e : doc["families"]) {
    auto text = [&](const char* name) {
      return e.is_object() && e.contains(name) && e[name].is_string()
                 ? velta::platform::Utf8ToUtf16(e[name].get<std::string>())
                 : std::u16string();
    };
    TDuebelFamilienRegel r{text("name"), text("token"), text("match") == u"contains"};
    const std::u16string match = text("match");
    if (r.name.empty() || r.token.find_first_not_of(u" -") == std::u16string::npos ||
        (match != u"contains" && match != u"equals")) {
      return std::nullopt;
    }
    regeln.push_back(r);
  }
  return regeln;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(InputFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Check(static_cast<bool>(out));
  }
  std::optional<std::vector<TDuebelFamilienRegel>> gelesen;
  try {
    gelesen = velta::design::LadeDuebelFamilienRegeln(InputFile());
  } catch (const std::runtime_error&) {
  }
  if (size > velta::design::kMaxDuebelFamilienDatei) {
    Check(!gelesen);
    return 0;
  }
  if (gelesen) {
    for (const TDuebelFamilienRegel& r : *gelesen) {
      Check(!r.name.empty() && r.token.find_first_not_of(u" -") != std::u16string::npos);
    }
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // Where the strict parser takes the text, up to the nesting the reader
  // takes, the reader reads what it reads.
  velta::design::fuzz::JsonShape shape;
  if (!velta::design::fuzz::ShapeOf(text, shape) || shape.deepest > velta::platform::kMaxJsonDepth) return 0;
  const std::optional<std::vector<TDuebelFamilienRegel>> erwartet =
      Erwartet(nlohmann::json::parse(text, nullptr, false));
  Check(gelesen.has_value() == erwartet.has_value());
  if (gelesen) {
    Check(gelesen->size() == erwartet->size());
    for (size_t i = 0; i < gelesen->size(); ++i) {
      const TDuebelFamilienRegel &a = (*gelesen)[i], &b = (*erwartet)[i];
      Check(a.name == b.name && a.token == b.token && a.contains == b.contains);
    }
  }
  return 0;
}
