// System helpers of the update system: deleting a folder tree, the long form
// of a path. Whether a program runs: platform::IsProcessRunning.
#pragma once

#include <filesystem>

namespace velta::update {

// Deletes the folder with its whole contents when it exists, through the
// handle of the folder above it (update/shared/folder_handles.h): links
// inside are removed as links (their targets are never touched), and a link
// in place of the folder itself, or on the way to it, is refused with a
// trace line and left as it is. Errors are not reported otherwise.
void DeleteDirectory(const std::filesystem::path& folder);

// The long form of a path. This platform has no short 8.3 names, so the path
// comes back unchanged.
std::filesystem::path ExpandLongPath(const std::filesystem::path& path);

}  // namespace velta::update
