/*
 * Opens, makes and removes folders through descriptors, so that later steps act in the folder that
 * was opened and not on a path resolved again. A request is cleaned by name, matched to a root and
 * then walked down by WalkDown one name at a time, while a folder outside the roots goes through
 * OpenByPath. The file functions open the parent with OpenOwnFolder and then work on the bare last
 * name. Failures mostly travel in errno, so a step between a failed call and the code that reads
 * it must keep that value.
 */
#include "update/shared/folder_handles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/temporary_suffix.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

namespace {

// Deeper folder trees are left as they are (a folder of the update system
// is never that deep).
constexpr int kMaxTreeDepth = 256;

bool RemoveAtDepth(int folder, const std::string& name, int depth);

bool RemoveTreeAt(int parent, const std::string& name, int depth) {
  // Each level keeps a directory stream open while its children are removed, so the limit bounds
  // both descriptors and recursion.
  if (depth > kMaxTreeDepth) {
    errno = ELOOP;
    return false;
  }
  // The caller saw a folder under this name a moment ago. If a link has replaced it since,
  // O_NOFOLLOW makes the open fail instead of emptying the link's target.
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  // The names are collected before anything is removed, because it is unspecified whether readdir
  // still returns every entry of a folder that changes while it is read.
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  bool ok = true;
  // The call stands before "&& ok", so one entry that cannot be removed does not keep the others
  // from being tried.
  for (const std::string& n : names) ok = RemoveAtDepth(::dirfd(dir), n, depth + 1) && ok;
  ::closedir(dir);
  return ok && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

// Recurses with RemoveTreeAt, adding one to the depth per folder. A name that is already gone
// counts as removed, also when it vanishes between the status check and the unlink. A link is
// unlinked itself, since StatAt does not follow it.
bool RemoveAtDepth(int folder, const std::string& name, int depth) {
  struct stat st {};
  if (!StatAt(folder, name, &st)) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) return RemoveTreeAt(folder, name, depth);
  return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
}

// The path without "." parts and without a trailing "/".
fs::path Clean(const fs::path& path) {
  // Normalising keeps a trailing separator as an empty last part: "/a/./b/" becomes "/a/b/", and
  // the loop then cuts it to "/a/b". Without this, filename() would be empty for the callers that
  // split off the last name.
  fs::path p = path.lexically_normal();
  while (!p.empty() && !p.has_filename() && p != p.root_path()) p = p.parent_path();
  return p;
}

// Whether `path` is `root` or lies below it, by the names alone (a link on
// the way is not resolved: the walk refuses it).
bool LexicallyBelow(const fs::path& root, const fs::path& path) {
  // Compares whole parts, not characters: from "/a", the path "/a/b" gives "b" and is held, while
  // "/ab" gives "../ab" and is not. Equal paths give ".", so a root holds itself. An absolute and
  // a relative path give an empty result.
  const fs::path rel = path.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

// The root that holds `place` (the outermost one), or empty.
fs::path RootOf(const fs::path& place) {
  fs::path found;
  for (const fs::path& r : FolderRoots()) {
    if (!LexicallyBelow(r, place)) continue;
    // All roots that hold the same place are prefixes of it, so the shortest text is the outermost
    // one.
    if (found.empty() || r.native().size() < found.native().size()) found = r;
  }
  return found;
}

// Opens `target` below `start` (opened by its path), one folder at a time
// without following links; with `mode` missing folders are made.
int WalkDown(const fs::path& start, const fs::path& target, const mode_t* mode, fs::path* stopped) {
  // This open has no O_NOFOLLOW, so the starting folder itself may be a link; the rule against
  // links starts with the first part below it.
  int fd = ::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && mode != nullptr) {
    // The root (or place) itself, as the installation's set-up names it.
    std::error_code ec;
    // The error code is dropped because the second open reports the failure through errno. Folders
    // made here get default permissions, not `mode`.
    fs::create_directories(start, ec);
    fd = ::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) {
    if (stopped != nullptr) *stopped = start;
    return -1;
  }
  fs::path at = start;
  // When target and start are equal the only part is ".", which is skipped, and the descriptor of
  // start is returned.
  for (const fs::path& part : target.lexically_relative(start)) {
    if (part.empty() || part == ".") continue;
    at /= part;
    if (part == "..") {
      ::close(fd);
      if (stopped != nullptr) *stopped = at;
      errno = EPERM;
      return -1;
    }
    int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && mode != nullptr) {
      // EEXIST means that someone else made the name in the meantime. The open that follows still
      // decides whether it is a real folder.
      if (::mkdirat(fd, part.c_str(), *mode) == 0 || errno == EEXIST) {
        next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
    }
    // Closing the upper folder could overwrite errno, so the result of the open is kept first.
    const int err = errno;
    ::close(fd);
    if (next < 0) {
      if (stopped != nullptr) *stopped = at;
      errno = err;
      return -1;
    }
    fd = next;
  }
  return fd;
}

// Chooses the longest place that holds the folder, then starts the walk at that place's root. With
// places "/a" and "/a/b", the folder "/a/b/c" belongs to "/a/b"; if "/a" is a root, the walk
// starts there, so a link at "b" is refused too. A relative folder fails with EPERM.
int OpenOrMakeDown(const fs::path& folder, const std::vector<fs::path>& places, const mode_t* mode, fs::path* stopped) {
  const fs::path target = Clean(folder);
  fs::path place;
  for (const fs::path& candidate : places) {
    const fs::path c = Clean(candidate);
    if (!LexicallyBelow(c, target)) continue;
    if (place.empty() || c.native().size() > place.native().size()) place = c;
  }
  if (place.empty() || !target.is_absolute()) {
    if (stopped != nullptr) *stopped = target;
    errno = EPERM;
    return -1;
  }
  const fs::path root = RootOf(place);
  return WalkDown(root.empty() ? place : root, target, mode, stopped);
}

thread_local bool tUntraced = false;

void TraceRefused(const fs::path& at) {
  if (tUntraced) return;
  // What stands there, for the message only.
  struct stat st {};
  const bool link = ::lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  Trace("\tRefused: " + at.string() + " is " + (link ? "a link" : "not a folder") +
        " where a folder of the update system should be; nothing behind it is touched");
}

// A folder that no root holds: opened by its path, its last part never
// through a link (made, with its parents, when create_mode is not 0).
int OpenByPath(const fs::path& folder, mode_t create_mode) {
  if (create_mode != 0 && folder.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    ::mkdir(folder.c_str(), create_mode);
  }
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Owns one descriptor for a scope and accepts -1 as "none", which RenameIn uses when both names
// share a folder.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

}  // namespace

// The former value is kept and put back, so these objects can be nested: the end of an inner one
// does not turn tracing on again under an outer one.
TUntracedRefusals::TUntracedRefusals() : fBefore(tUntraced) { tUntraced = true; }
TUntracedRefusals::~TUntracedRefusals() { tUntraced = fBefore; }

std::vector<fs::path> FolderRoots() {
  const TUpdatePaths& p = UpdatePaths();
  std::vector<fs::path> all;
  for (const std::u16string* r : {&p.ProgramFilesCustomerDir, &p.CommonFilesCustomerDir, &p.ProgramFilesDir,
                                  &p.CommonFilesDir, &p.WindowsDir, &p.SystemDir, &p.CommonAppDataDir}) {
    if (r->empty()) continue;
    fs::path f = Clean(PathFromText(*r));
    // "/" is left out because as a root it would hold every absolute path.
    if (f.is_absolute() && f != f.root_path()) all.push_back(std::move(f));
  }
  std::vector<fs::path> roots;
  for (const fs::path& f : all) {
    bool inner = false;
    // A path lies below itself by LexicallyBelow, so without "g != f" each entry would count as
    // inner and no root would remain. Of "/a", "/a/b" and "/a", just one "/a" is kept.
    for (const fs::path& g : all) inner = inner || (g != f && LexicallyBelow(g, f));
    bool seen = false;
    for (const fs::path& r : roots) seen = seen || r == f;
    if (!inner && !seen) roots.push_back(f);
  }
  return roots;
}

bool BelowFolderRoot(const fs::path& path) { return !RootOf(Clean(path)).empty(); }

int OpenFolderDown(const fs::path& folder, const std::vector<fs::path>& places, fs::path* stopped) {
  return OpenOrMakeDown(folder, places, nullptr, stopped);
}

int MakeFolderDown(const fs::path& folder, const std::vector<fs::path>& places, mode_t mode, fs::path* stopped) {
  // The pointer, not the value behind it, asks for missing folders to be made, so even a mode of 0
  // makes them here.
  return OpenOrMakeDown(folder, places, &mode, stopped);
}

int OpenOwnFolder(const fs::path& folder, mode_t create_mode) {
  const fs::path target = Clean(folder);
  if (!BelowFolderRoot(target)) {
    const int fd = OpenByPath(target, create_mode);
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) TraceRefused(target);
    return fd;
  }
  fs::path stopped;
  const std::vector<fs::path> roots = FolderRoots();
  const int fd =
      create_mode != 0 ? MakeFolderDown(target, roots, create_mode, &stopped) : OpenFolderDown(target, roots, &stopped);
  if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
    // Writing the trace line may change errno, which callers such as OwnFolderUsable still compare
    // with ENOENT.
    const int err = errno;
    TraceRefused(stopped);
    errno = err;
  }
  return fd;
}

bool OwnFolderUsable(const fs::path& folder) {
  const int fd = OpenOwnFolder(folder);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno == ENOENT;
}

bool RemoveOwnFolder(const fs::path& folder) {
  const fs::path target = Clean(folder);
  if (!target.has_parent_path() || target == target.root_path()) return false;
  const Fd parent(OpenOwnFolder(target.parent_path()));
  // With the folder above missing, there is nothing under the name either, which counts as
  // success.
  if (parent.fd < 0) return errno == ENOENT;
  const std::string name = target.filename().string();
  struct stat st {};
  if (!StatAt(parent.fd, name, &st)) return errno == ENOENT;
  // RemoveAt would also delete a file or a link, so other kinds are turned away before it is
  // called.
  if (!S_ISDIR(st.st_mode)) {
    TraceRefused(target);
    return false;
  }
  const bool removed = RemoveAt(parent.fd, name);
  ::fsync(parent.fd);
  return removed;
}

int OpenFileIn(const fs::path& file, int flags, mode_t mode) {
  const fs::path f = Clean(file);
  const Fd folder(OpenOwnFolder(f.parent_path()));
  if (folder.fd < 0) return -1;
  // The file's descriptor stays valid after the folder's handle closes on return, and the caller
  // has to close it.
  return ::openat(folder.fd, f.filename().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool RemoveFileIn(const fs::path& file) {
  const fs::path f = Clean(file);
  const Fd folder(OpenOwnFolder(f.parent_path()));
  if (folder.fd < 0) return errno == ENOENT;
  // Without AT_REMOVEDIR, a folder under this name is not removed and the result is false.
  return ::unlinkat(folder.fd, f.filename().c_str(), 0) == 0 || errno == ENOENT;
}

int RenameIn(const fs::path& from, const fs::path& to, bool durable) {
  const fs::path a = Clean(from), b = Clean(to);
  const Fd fa(OpenOwnFolder(a.parent_path()));
  if (fa.fd < 0) return errno;
  const bool same = a.parent_path() == b.parent_path();
  const Fd fb(same ? -1 : OpenOwnFolder(b.parent_path()));
  if (!same && fb.fd < 0) return errno;
  const int to_fd = same ? fa.fd : fb.fd;
  if (durable) {
    // O_NONBLOCK keeps the open from waiting when the name is a pipe. A link as the last name
    // makes a durable rename fail here, while one that is not durable moves the link itself.
    const Fd file(::openat(fa.fd, a.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.fd < 0) return errno;
    // The content reaches the disk before the new name does, so a crash cannot leave the new name
    // on unwritten data.
    if (::fsync(file.fd) != 0) return errno;
  }
  if (::renameat(fa.fd, a.filename().c_str(), to_fd, b.filename().c_str()) != 0) return errno;
  if (durable) {
    ::fsync(to_fd);
    if (!same) ::fsync(fa.fd);
  }
  return 0;
}

int PlaceBytesIn(const fs::path& file, std::span<const uint8_t> content, std::optional<unsigned> mode, bool durable) {
  const fs::path f = Clean(file);
  const std::string name = f.filename().string();
  if (name.empty()) return EISDIR;
  const Fd folder(OpenOwnFolder(f.parent_path(), 0755));
  if (folder.fd < 0) return errno;
  mode_t m = 0644;
  struct stat st {};
  if (mode) {
    // Keeps the permission bits with set-id and sticky; in the other branch this also strips the
    // file type, so 0100644 becomes 0644.
    m = static_cast<mode_t>(*mode & 07777);
  } else if (::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
    m = st.st_mode & 07777;
  }
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp = "." + name + ".tmp-" + platform::TemporarySuffix();
    // Others get no access until the content is complete: 0644 starts as 0600, and fchmod sets the
    // full mode later, unaffected by the umask. O_EXCL ensures that the file is a new one.
    fd = ::openat(folder.fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m & 0700);
    if (fd < 0 && errno != EEXIST) return errno;
    // Locked while it is written, as every temporary of an atomic write is;
    // one that another writer's clean-up took before the lock is given up.
    struct stat tst {};
    // A link count of 0 means that the name was removed before the lock was held; a rename would
    // then fail, so another suffix is tried.
    if (fd >= 0 && (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &tst) != 0 || tst.st_nlink == 0)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return EEXIST;
  int err = 0;
  // The mode is set before the flush so that fsync covers it as well. The rename comes last, and
  // until then the old file is untouched.
  if (!platform::WriteAll(fd, content.data(), content.size()) || ::fchmod(fd, m) != 0 ||
      (durable && ::fsync(fd) != 0)) {
    err = errno;
  } else if (::renameat(folder.fd, tmp.c_str(), folder.fd, name.c_str()) != 0) {
    err = errno;
  }
  if (err != 0) ::unlinkat(folder.fd, tmp.c_str(), 0);
  ::close(fd);
  if (err == 0 && durable) ::fsync(folder.fd);
  return err;
}

TFolderHandles::~TFolderHandles() { Close(); }

// The descriptor still belongs to this object and is valid until Close or a Get for another
// folder. Paths are compared as given, so a different spelling of the same folder opens it again.
// After a failure nothing is held.
int TFolderHandles::Get(const fs::path& folder) {
  if (fFd >= 0 && folder == fFolder) return fFd;
  Close();
  fFd = OpenFolderDown(folder, fPlaces);
  if (fFd >= 0) fFolder = folder;
  return fFd;
}

void TFolderHandles::Close() {
  if (fFd < 0) return;
  // The flush needs the descriptor, so it comes before the close. A failure is recorded and does
  // not stop the pass.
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
  // The output is written on failure too, as zeros; errno is left for callers that tell a missing
  // name from other errors.
  if (st != nullptr) *st = s;
  return ok;
}

bool RemoveAt(int folder, const std::string& name) { return RemoveAtDepth(folder, name, 0); }

}  // namespace velta::update
