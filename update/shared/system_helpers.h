// System helpers of the update system: deleting a folder tree, the long form
// of a path, whether a program runs.
#pragma once

#include <filesystem>

namespace velta::update {

// Deletes the folder with its whole contents when it exists. Symbolic links
// inside are removed as links (their targets are never touched); a folder
// path that is itself a link loses only the link. Errors are not reported.
void DeleteDirectory(const std::filesystem::path& folder);

// The long form of a path. This platform has no short 8.3 names, so the path
// comes back unchanged.
std::filesystem::path ExpandLongPath(const std::filesystem::path& path);

// Whether a process of this program file runs: the canonical executable of a
// running process equals the canonical program path (the file name alone
// never matches). Never throws.
bool IsProcessRunning(const std::filesystem::path& program);

}  // namespace velta::update
