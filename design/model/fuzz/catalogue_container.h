// The form in which the catalogue fuzz target receives the files of a
// catalogue folder, and in which the tests write them as its seeds: records
// of a file number (one byte, taken modulo the number of files), a length
// (four bytes, little-endian; a length past the end takes what is left) and
// that many bytes of the file. A file given twice keeps its last bytes; a
// file not given is missing from the folder. The bytes of a link table that
// begin with 'J' are its text (UTF-16 LE) without the zlib stream around it,
// which the target packs, so that changes of the text reach the reader past
// the stream's checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <system_error>
#include <vector>

namespace velta::design::catalogue_container {

inline constexpr std::array<std::string_view, 7> kFiles = {
    "Duebel.db", "Zubehoer.db", "Produkte.db", "Duebel_Produkte.db", "Duebel_Ankerstange.db", "Produkte_Zubehoer.db",
    "Profile.db"};

inline bool IsLinkTable(size_t file) { return file >= 3 && file <= 5; }

// The files of the container by number.
inline std::map<size_t, std::vector<uint8_t>> Split(const uint8_t* data, size_t size) {
  std::map<size_t, std::vector<uint8_t>> files;
  size_t at = 0;
  while (at < size) {
    const size_t file = data[at++] % kFiles.size();
    size_t length = 0;
    for (int i = 0; i < 4; ++i) length |= at < size ? static_cast<size_t>(data[at++]) << (8 * i) : 0;
    if (length > size - at) length = size - at;
    files[file].assign(data + at, data + at + length);
    at += length;
  }
  return files;
}

// The container of the catalogue files in a folder (those that exist).
inline std::vector<uint8_t> FromFolder(const std::filesystem::path& folder) {
  std::vector<uint8_t> out;
  for (size_t file = 0; file < kFiles.size(); ++file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder / kFiles[file], ec)) continue;
    std::ifstream in(folder / kFiles[file], std::ios::binary);
    if (!in) continue;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    out.push_back(static_cast<uint8_t>(file));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bytes.size() >> (8 * i)));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace velta::design::catalogue_container
