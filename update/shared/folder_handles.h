// The folders of the update system opened as handles: every folder the
// service and its self-updater create, empty, rename, remove or write a
// file into (the installation and its shared folders, the download folder,
// the log folder, the update folder) is reached from one of a few roots
// down, each folder opened below the one before with O_NOFOLLOW |
// O_DIRECTORY. A link put in anywhere below a root stops the walk (ELOOP or
// ENOTDIR), and every change made through a handle (openat, renameat,
// unlinkat, mkdirat, fchmod) happens in the folder that was opened,
// whatever is swapped in on the way afterwards.
//
// The roots are the outermost of the installation's places (the install
// folder, the common files folder with "Velta Shared", the program files
// folder and the system sandboxes) and the common application-data folder:
// only they are opened by their paths, as the installation's set-up names
// them. A folder that no root holds (a test's temporary folder) is opened
// by its path, its last part never through a link.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velta::update {

// The roots, each without its trailing "/"; empty before the update paths
// are set up.
std::vector<std::filesystem::path> FolderRoots();

// Opens `folder` (absolute) below the longest of `places` that holds it:
// from the root that holds that place (or the place itself when no root
// does) down, never through a link. A descriptor (close-on-exec) or -1 with
// errno set (EPERM when no place holds the folder). `stopped`, when given,
// receives the path at which the walk stopped.
int OpenFolderDown(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& places,
                   std::filesystem::path* stopped = nullptr);
// The same, making every missing folder on the way (with `mode`, less the
// umask).
int MakeFolderDown(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& places, mode_t mode,
                   std::filesystem::path* stopped = nullptr);

// A folder of the update system's own: opened below the roots (made with
// its missing parents when create_mode is not 0), or by its path when no
// root holds it. A link or a file where a folder should be is refused with
// a trace line that names it. A descriptor or -1 with errno set.
int OpenOwnFolder(const std::filesystem::path& folder, mode_t create_mode = 0);
// Whether the folder, where it exists, is reached without a link (the same
// trace line when it is not). A missing folder (or part of the way) counts
// as usable.
bool OwnFolderUsable(const std::filesystem::path& folder);
// Removes the folder with its whole contents through the handle of the
// folder above it; a link in its place (or on the way) is refused and left,
// nothing behind it touched. True when nothing is left under the name.
bool RemoveOwnFolder(const std::filesystem::path& folder);

// A file of a folder of the update system's own, opened through the
// folder's handle and never through a link of its own name. -1 with errno.
int OpenFileIn(const std::filesystem::path& file, int flags, mode_t mode = 0);
// Removes a file (or a link, as a link) through its folder's handle; true
// when nothing is left under the name.
bool RemoveFileIn(const std::filesystem::path& file);
// Renames `from` to `to` through the handles of their folders; with
// `durable` the file and then both folders are flushed. 0 or an errno value
// (EXDEV across file systems).
int RenameIn(const std::filesystem::path& from, const std::filesystem::path& to, bool durable);
// Places `content` as `file` in one step through the folder's handle: a
// temporary beside it (".<name>.tmp-<12 hex digits>", locked while it is
// written) is written, flushed and renamed over the old file. The file gets
// exactly `mode` when given, otherwise the mode of the file it replaces
// (0644 for a new one). The folder is made when it is missing. 0 or an
// errno value (the old file then stays as it was and no temporary is left).
// Without `durable` nothing is flushed (a file rewritten often that may lose
// its last change in a crash).
int PlaceBytesIn(const std::filesystem::path& file, std::span<const uint8_t> content,
                 std::optional<unsigned> mode = std::nullopt, bool durable = true);
// While one lives, the refusals of its thread are not traced (for the
// writer of the trace's own log, which a trace line would enter again).
class TUntracedRefusals {
 public:
  TUntracedRefusals();
  ~TUntracedRefusals();
  TUntracedRefusals(const TUntracedRefusals&) = delete;
  TUntracedRefusals& operator=(const TUntracedRefusals&) = delete;

 private:
  bool fBefore;
};

// Whether one of the roots holds the path.
bool BelowFolderRoot(const std::filesystem::path& path);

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
