// The product families of the anchor filter, supplied with the catalogue
// ("Duebelfamilien.json" in the shared "Daten" folder): a JSON object whose
// member "families" is an array of rules in the order the filter tests them,
// each an object with a "name" (the row's text), a "token" and a "match"
// ("contains": an anchor's key contains the token; "equals": the key is the
// token). The key of an anchor is its short name without blanks and hyphens
// in upper case; the filter applies the same to the token.
//
// The file is UTF-8 (a byte-order mark is skipped) and read by the one JSON
// reader (platform/json_reader.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velta::design {

struct TDuebelFamilienRegel {
  std::u16string name;
  std::u16string token;  // as stored
  bool contains = false;
};

// The largest file read.
inline constexpr uint64_t kMaxDuebelFamilienDatei = uint64_t{1} << 20;

// Reads the rules; throws std::runtime_error naming the file when it cannot
// be read, is larger than kMaxDuebelFamilienDatei, is not JSON or is not a
// valid list (every rule needs a name, a token with a character other than
// blanks and hyphens, and a match of "contains" or "equals"). A missing file
// gives no rules.
std::vector<TDuebelFamilienRegel> LadeDuebelFamilienRegeln(const std::filesystem::path& file);

}  // namespace velta::design
