// JSON objects of the update system: its files ("Settings.json",
// "State.json", ...) and the payloads of the update client's messages.
//
// Files are written as UTF-8 with a byte-order mark, indented by two blanks,
// every line ended by CR LF (the last too), non-ASCII characters as they are;
// payloads are compact. The reader takes the encoding from a byte-order mark
// (UTF-8, UTF-16 LE or BE), reads code page 1252 without one, and accepts raw
// control characters inside strings.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velta::update {

// Members keep their insertion order.
using JsonObject = nlohmann::ordered_json;

// Files larger than this are refused as unreadable.
inline constexpr uint64_t kMaxJsonFileSize = 16u * 1024 * 1024;

// Bounds of what is read from a file beyond its size: the longest string
// and the most values (array elements and object members). A file beyond a
// bound is refused as unreadable, so that reading one costs little memory
// whatever it holds.
struct TJsonFileLimits {
  uint64_t MaxSize = kMaxJsonFileSize;
  uint64_t MaxString = UINT64_MAX;
  uint64_t MaxValues = UINT64_MAX;
};
// The small records of the "Update" folder ("Settings.json",
// "ProxySettings.json", "UpdateJob.json", "State.json", "BITSJob.json" and
// the self-updater's result): a few kilobytes as they are written.
inline constexpr TJsonFileLimits kUpdateRecordLimits{1u << 20, 256u << 10, 10000};

// The object's text: indented with CR LF line ends (and a final CR LF), or
// compact. With escape, non-ASCII characters are written as \u escapes.
std::string JsonToText(const JsonObject& value, bool indent, bool escape = false);

// Parses UTF-8 text; no value when it is not JSON.
std::optional<JsonObject> ParseJson(std::string_view utf8);

// No value when the file does not exist or does not hold JSON; throws
// platform::FileError when an existing file cannot be read.
std::optional<JsonObject> LoadSuperObjectFromFile(const std::filesystem::path& file);
std::optional<JsonObject> LoadSuperObjectFromFile(const std::filesystem::path& file, const TJsonFileLimits& limits);

// Writes the file atomically (missing folders created); a file of the
// update system's folders through the handle of its folder, never through a
// link (update/shared/folder_handles.h). With mode not 0 the file gets
// exactly those permission bits. Throws platform::FileError.
void SaveSuperObjectToFile(const JsonObject& value, const std::filesystem::path& file, bool indent = true,
                           bool escape = false, unsigned mode = 0);

// Payload decoders of the client's messages.
uint8_t BytesToByte(std::span<const uint8_t> bytes);
// UTF-16 little-endian text of (length / 2) characters; an odd last byte is
// ignored.
std::u16string BytesToString(std::span<const uint8_t> bytes);
std::optional<JsonObject> BytesToSuperObject(std::span<const uint8_t> bytes);

// Tolerant member readers of the records: a missing member yields the
// fallback and true; a member of an unusable type yields false.
bool JsonReadInt(const JsonObject& obj, std::string_view key, int64_t& value, int64_t missing = 0);
bool JsonReadBool(const JsonObject& obj, std::string_view key, bool& value, bool missing = false);
bool JsonReadDouble(const JsonObject& obj, std::string_view key, double& value, double missing = 0.0);
bool JsonReadString(const JsonObject& obj, std::string_view key, std::u16string& value);

}  // namespace velta::update
