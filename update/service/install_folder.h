// The folders an install changes, opened as handles: from the place a folder
// belongs to (the installation, a shared folder, the download folder) down,
// each folder opened below the one before with O_NOFOLLOW | O_DIRECTORY. A
// link put in anywhere on the way stops the walk (ELOOP or ENOTDIR), and
// every change made through a handle (openat, renameat, unlinkat, mkdirat)
// happens in the folder that was opened, whatever is swapped in on the way
// afterwards.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velta::update {

// The places an install may change, each without its trailing "/": the
// installation and its shared folders; the file system's root never counts
// as one.
std::vector<std::filesystem::path> InstallPlaces();

// Opens `folder` (absolute) below the longest of `places` that holds it,
// or the folder itself when none does. A descriptor (close-on-exec) or -1
// with errno set.
int OpenFolderDown(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& places);

// Handles of the folders of one pass over an install's entries: the folder
// asked for last stays open for the next entry in it. A folder that was
// changed through its handle is flushed (its entries on the disk) when the
// handle is given up, at the latest by Close.
class TFolderHandles {
 public:
  explicit TFolderHandles(std::vector<std::filesystem::path> places) : fPlaces(std::move(places)) {}
  ~TFolderHandles();
  TFolderHandles(const TFolderHandles&) = delete;
  TFolderHandles& operator=(const TFolderHandles&) = delete;

  // The handle of the folder, -1 with errno when it cannot be opened.
  int Get(const std::filesystem::path& folder);
  // Notes that the folder of the last Get changed.
  void Changed() { fChanged = fFd >= 0; }
  // Gives up the open handle (flushing it when changed). The folders whose
  // flush failed are noted in Unflushed.
  void Close();
  const std::vector<std::filesystem::path>& Unflushed() const { return fUnflushed; }

 private:
  std::vector<std::filesystem::path> fPlaces;
  std::filesystem::path fFolder;
  int fFd = -1;
  bool fChanged = false;
  std::vector<std::filesystem::path> fUnflushed;
};

// The status of a name in a folder without following a link; false when it
// is not there.
bool StatAt(int folder, const std::string& name, struct stat* st = nullptr);
// Removes a file, a link or a whole folder tree by its name in a folder,
// never following a link; true when nothing is left under the name.
bool RemoveAt(int folder, const std::string& name);

}  // namespace velta::update
