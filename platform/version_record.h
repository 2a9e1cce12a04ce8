// The version record of a program or library: a fixed 16-byte record in the
// ELF section ".velta_version" (the magic "VELTAVER", then major, minor,
// release and build as 16-bit little-endian numbers), put there at build time
// by velta_add_version_record (cmake/Velta.cmake). It is read from the file's
// section headers without loading or running the file; every offset and size
// in the file is checked against the file's length before it is used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace velta::platform {

inline constexpr std::string_view kVersionSectionName = ".velta_version";
inline constexpr std::string_view kVersionRecordMagic = "VELTAVER";
inline constexpr size_t kVersionRecordSize = 16;

struct FileVersion {
  uint16_t major = 0;
  uint16_t minor = 0;
  uint16_t release = 0;
  uint16_t build = 0;
  bool operator==(const FileVersion&) const = default;
};

// The record of an ELF image held in memory; no value when the image is not a
// little-endian ELF file, is damaged, or has no record.
std::optional<FileVersion> ParseFileVersion(std::span<const uint8_t> image);

// The record of a file; no value when the file cannot be read, is not a
// little-endian ELF file, is damaged, or has no record. Never throws.
std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& file);

}  // namespace velta::platform
