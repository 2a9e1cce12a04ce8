// Reading a picture file from the disk for decoding.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <filesystem>

namespace velta::imaging {

// The bytes of a picture file, opened in its folder so that a link out of
// that folder is not followed; empty when the file cannot be read or holds
// more than `max_bytes`.
QByteArray ReadPictureFile(const std::filesystem::path& file, uint64_t max_bytes);

}  // namespace velta::imaging
