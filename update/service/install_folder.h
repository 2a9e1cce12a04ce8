// The places an install may change. The folders there are opened as
// handles through the folder layer of the update system
// (update/shared/folder_handles.h): from the place a folder belongs to down,
// never through a link.
#pragma once

#include <filesystem>
#include <vector>

#include "update/shared/folder_handles.h"

namespace velta::update {

// The places an install may change, each without its trailing "/": the
// installation and its shared folders; the file system's root never counts
// as one.
std::vector<std::filesystem::path> InstallPlaces();

}  // namespace velta::update
