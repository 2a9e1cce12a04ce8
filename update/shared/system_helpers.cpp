#include "update/shared/system_helpers.h"

#include "update/shared/folder_handles.h"

namespace velta::update {

namespace fs = std::filesystem;

void DeleteDirectory(const fs::path& folder) { RemoveOwnFolder(folder); }

fs::path ExpandLongPath(const fs::path& path) { return path; }

}  // namespace velta::update
