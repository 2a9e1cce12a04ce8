#include "update/shared/system_helpers.h"

namespace velta::update {

namespace fs = std::filesystem;

void DeleteDirectory(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(folder, ec);
  if (ec || !fs::exists(st)) return;
  if (fs::is_symlink(st)) {
    fs::remove(folder, ec);
    return;
  }
  if (!fs::is_directory(st)) return;
  fs::remove_all(folder, ec);
}

fs::path ExpandLongPath(const fs::path& path) { return path; }

}  // namespace velta::update
