#include "imaging/picture_file.h"

#include <exception>

#include "platform/files.h"

namespace velta::imaging {

QByteArray ReadPictureFile(const std::filesystem::path& file, uint64_t max_bytes) {
  try {
    const auto read = platform::ReadFileInFolder(file.parent_path(), file.filename().u16string(), max_bytes);
    return QByteArray(reinterpret_cast<const char*>(read.data()), static_cast<qsizetype>(read.size()));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace velta::imaging
