// The one JSON reader of our files: the encoding comes from a byte-order mark
// (UTF-8, UTF-16 LE or BE; code page 1252 without one), and raw control
// characters inside strings are accepted (our writers leave them as they are).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace velta::platform {

// Deepest nesting of arrays and objects a text may have; our files nest a
// few levels.
inline constexpr size_t kMaxJsonDepth = 200;

// Parses UTF-8 JSON text in time linear in its length; no value when it is
// not valid JSON or nests deeper than kMaxJsonDepth. Members keep their order;
// of a name given twice the later value counts, in the first one's place.
std::optional<nlohmann::ordered_json> ParseJsonText(std::string_view utf8);

// Reads the file as text and parses it; no value when the text is not valid
// JSON. Throws FileError when the file cannot be read or is larger than
// max_size.
std::optional<nlohmann::ordered_json> LoadJsonFromFile(const std::filesystem::path& file,
                                                       uint64_t max_size = 64u << 20);

}  // namespace velta::platform
