#include "update/service/install_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "update/shared/update_paths.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

namespace {

// Deeper folder trees are left as they are (a kept folder is the
// installation's own, never that deep).
constexpr int kMaxTreeDepth = 256;

bool RemoveAtDepth(int folder, const std::string& name, int depth);

bool RemoveTreeAt(int parent, const std::string& name, int depth) {
  if (depth > kMaxTreeDepth) {
    errno = ELOOP;
    return false;
  }
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  bool ok = true;
  for (const std::string& n : names) ok = RemoveAtDepth(::dirfd(dir), n, depth + 1) && ok;
  ::closedir(dir);
  return ok && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

bool RemoveAtDepth(int folder, const std::string& name, int depth) {
  struct stat st {};
  if (!StatAt(folder, name, &st)) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) return RemoveTreeAt(folder, name, depth);
  return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
}

// Whether `path` is `root` or lies below it, by the names alone (a link on
// the way is not resolved: the walk below refuses it).
bool LexicallyBelow(const fs::path& root, const fs::path& path) {
  const fs::path rel = path.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

std::vector<fs::path> InstallPlaces() {
  const TUpdatePaths& p = UpdatePaths();
  std::vector<fs::path> out;
  for (const std::u16string* r : {&p.ProgramFilesCustomerDir, &p.CommonFilesCustomerDir, &p.ProgramFilesDir,
                                  &p.CommonFilesDir, &p.WindowsDir, &p.SystemDir}) {
    if (r->empty()) continue;
    fs::path f = PathFromText(*r).lexically_normal();
    while (!f.empty() && f.filename().empty() && f != f.root_path()) f = f.parent_path();
    if (f.is_absolute() && f != f.root_path()) out.push_back(std::move(f));
  }
  return out;
}

int OpenFolderDown(const fs::path& folder, const std::vector<fs::path>& places) {
  const fs::path target = folder.lexically_normal();
  fs::path root;
  for (const fs::path& candidate : places) {
    if (!LexicallyBelow(candidate, target)) continue;
    if (root.empty() || candidate.native().size() > root.native().size()) root = candidate;
  }
  if (root.empty() || !target.is_absolute()) {
    errno = EPERM;
    return -1;
  }
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  for (const fs::path& part : target.lexically_relative(root)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      ::close(fd);
      errno = EPERM;
      return -1;
    }
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    ::close(fd);
    if (next < 0) {
      errno = err;
      return -1;
    }
    fd = next;
  }
  return fd;
}

TFolderHandles::~TFolderHandles() { Close(); }

int TFolderHandles::Get(const fs::path& folder) {
  if (fFd >= 0 && folder == fFolder) return fFd;
  Close();
  fFd = OpenFolderDown(folder, fPlaces);
  if (fFd >= 0) fFolder = folder;
  return fFd;
}

void TFolderHandles::Close() {
  if (fFd < 0) return;
  if (fChanged && ::fsync(fFd) != 0) {
    Trace("\tThe folder could not be flushed: " + fFolder.string() + " (" + std::strerror(errno) + ")");
    fUnflushed.push_back(fFolder);
  }
  ::close(fFd);
  fFd = -1;
  fChanged = false;
}

bool StatAt(int folder, const std::string& name, struct stat* st) {
  struct stat s {};
  const bool ok = ::fstatat(folder, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0;
  if (st != nullptr) *st = s;
  return ok;
}

bool RemoveAt(int folder, const std::string& name) { return RemoveAtDepth(folder, name, 0); }

}  // namespace velta::update
