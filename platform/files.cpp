#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>

#include "platform/temporary_suffix.h"

namespace velta::platform {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

[[noreturn]] void Fail(const fs::path& file, const std::string& what, int err) {
  throw FileError("Cannot " + what + " \"" + file.string() + "\": " + ErrnoText(err), err);
}

// The temporary files of WriteFileAtomic for `file` start with this name.
std::string TemporaryPrefix(const fs::path& file) { return "." + file.filename().string() + ".tmp-"; }
constexpr size_t kSuffixLength = 12;

bool IsSuffix(std::string_view s) {
  return s.size() == kSuffixLength && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool EndsWithNoCase(std::string_view s, std::string_view end) {
  if (s.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    const auto a = static_cast<unsigned char>(s[s.size() - end.size() + i]);
    const auto b = static_cast<unsigned char>(end[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

// Removes one temporary of an atomic write when it is a plain file of ours
// that no live writer holds: every writer keeps its temporary locked until
// it is renamed, and the lock goes with the writer's process, so a temporary
// that can be locked was left by a writer that was killed.
bool RemoveIfStale(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat st {};
  struct stat now {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Still the same file under that name (not renamed meanwhile).
    if (::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
      removed = ::unlink(path.c_str()) == 0;
  }
  ::close(fd);
  return removed;
}

// A new temporary beside `file`, locked for as long as the descriptor is
// open (see RemoveIfStale).
int CreateLockedTemporary(const fs::path& file, const fs::path& dir, mode_t mode, fs::path& tmp) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    tmp = dir / (TemporaryPrefix(file) + TemporarySuffix());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      Fail(file, "create a temporary file for", errno);
    }
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    // Another writer's clean-up took it between creating and locking: a new one.
    ::close(fd);
  }
  Fail(file, "create a temporary file for", EEXIST);
}

}  // namespace

std::string TemporarySuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char digits[] = "0123456789abcdef";
  std::string s;
  uint64_t v = rng();
  for (size_t i = 0; i < kSuffixLength; ++i) {
    s.push_back(digits[v & 15]);
    v >>= 4;
  }
  return s;
}

int RemoveAtomicWriteTemporaries(const fs::path& file) {
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string prefix = TemporaryPrefix(file);
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (RemoveIfStale(it->path())) ++removed;
  }
  return removed;
}

int RemoveStaleTemporaries(const fs::path& file) {
  const std::string extension = file.extension().string();
  if (extension.empty() || extension == ".") return RemoveAtomicWriteTemporaries(file);
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string marker = ".tmp-";
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // "." + name + extension + ".tmp-" + suffix
    const std::string name = it->path().filename().string();
    if (name.size() < 1 + 1 + extension.size() + marker.size() + kSuffixLength || name[0] != '.') continue;
    const std::string_view view(name);
    const std::string_view suffix = view.substr(view.size() - kSuffixLength);
    const std::string_view rest = view.substr(0, view.size() - kSuffixLength);
    if (!IsSuffix(suffix) || !rest.ends_with(marker)) continue;
    const std::string_view target = rest.substr(1, rest.size() - 1 - marker.size());
    if (target.size() <= extension.size() || !EndsWithNoCase(target, extension)) continue;
    if (RemoveIfStale(it->path())) ++removed;
  }
  return removed;
}

namespace {

fs::path FolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// Flushes the folder's entries (a rename in it) to the disk; a folder that
// cannot be opened or synced changes nothing of what was placed.
void SyncFolderEntries(const fs::path& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// The open file that is about to become `file` gets the mode and time
// asked for and, when durable, is flushed to the disk.
void FinishContent(int fd, const fs::path& file, const PlaceOptions& options) {
  if (options.mode && ::fchmod(fd, static_cast<mode_t>(*options.mode & 07777)) != 0)
    Fail(file, "set the permissions of", errno);
  if (options.modified) {
    const struct timespec times[2] = {{*options.modified, 0}, {*options.modified, 0}};
    if (::futimens(fd, times) != 0) Fail(file, "set the time of", errno);
  }
  if (options.durable && ::fsync(fd) != 0) Fail(file, "write", errno);
}

// The last steps of every placement from a temporary: the written `tmp`
// (open as fd, locked) is finished and renamed over `file`. The caller
// removes the temporary when this throws.
void PlaceTemporary(int fd, const fs::path& tmp, const fs::path& file, const PlaceOptions& options) {
  FinishContent(fd, file, options);
  if (::rename(tmp.c_str(), file.c_str()) != 0) Fail(file, "replace", errno);
  if (options.durable) SyncFolderEntries(FolderOf(file));
}

}  // namespace

AtomicFileTemporary::AtomicFileTemporary(const fs::path& file, unsigned mode) : file_(file), dir_(FolderOf(file)) {
  if (file.filename().empty()) Fail(file, "write", EISDIR);
  fd_ = CreateLockedTemporary(file_, dir_, static_cast<mode_t>(mode & 07777), tmp_);
}

AtomicFileTemporary::~AtomicFileTemporary() {
  if (fd_ >= 0) {
    ::unlink(tmp_.c_str());
    ::close(fd_);
  }
}

void AtomicFileTemporary::Commit(const PlaceOptions& options) {
  if (fd_ < 0) Fail(file_, "write", EBADF);
  PlaceTemporary(fd_, tmp_, file_, options);
  // Synced before the rename (when asked); a late close error changes nothing on disk.
  ::close(fd_);
  fd_ = -1;
}

namespace {

// Copies the open source into a new temporary beside `target` and places
// it; the temporary is gone when this throws.
void PlaceCopy(int in, const struct stat& source_info, const fs::path& target, const PlaceOptions& options) {
  PlaceOptions o = options;
  if (!o.mode) o.mode = source_info.st_mode & 07777;
  // Readable by no one else until it has its final mode.
  AtomicFileTemporary tmp(target, *o.mode & 0700);
  std::vector<uint8_t> buf(size_t{1} << 16);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(target, "read the file to place as", errno);
    }
    if (n == 0) break;
    if (!WriteAll(tmp.Descriptor(), buf.data(), static_cast<size_t>(n))) Fail(target, "write", errno);
  }
  if (!o.modified) {
    // The copy keeps the source's times to the nanosecond, as a rename does.
    const struct timespec times[2] = {source_info.st_atim, source_info.st_mtim};
    if (::futimens(tmp.Descriptor(), times) != 0) Fail(target, "set the time of", errno);
  }
  tmp.Commit(o);
}

}  // namespace

void PlaceFile(std::span<const uint8_t> content, const fs::path& target, const PlaceOptions& options) {
  const fs::path dir = FolderOf(target);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) Fail(dir, "create the folder", ec.value());

  // Keep the mode of the file being replaced; new files get 0644.
  mode_t mode = 0644;
  struct stat st {};
  if (options.mode) {
    mode = static_cast<mode_t>(*options.mode & 07777);
  } else if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  }

  // The temporary stays locked until it is renamed (or removed).
  fs::path tmp;
  const int fd = CreateLockedTemporary(target, dir, mode, tmp);
  try {
    // The umask took bits off the mode: put them back. A mode that was not
    // asked for and cannot be kept does not stop the placement.
    if (!options.mode) ::fchmod(fd, mode);
    if (!WriteAll(fd, content.data(), content.size())) Fail(target, "write", errno);
    PlaceTemporary(fd, tmp, target, options);
  } catch (...) {
    ::unlink(tmp.c_str());
    ::close(fd);
    throw;
  }
  ::close(fd);
}

void PlaceFile(const fs::path& source, const fs::path& target, const PlaceOptions& options) {
  struct stat st {};
  int in = -1;
  try {
    in = OpenRegularFile(source, O_NOFOLLOW, &st);
  } catch (const FileError& e) {
    std::error_code ec;
    const int code = e.Code() != 0 ? e.Code() : (fs::is_directory(source, ec) ? EISDIR : EINVAL);
    throw FileError("Cannot place \"" + target.string() + "\": " + e.what(), code);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};

  if (!options.copy) {
    // On one file system the source itself becomes the target.
    FinishContent(in, target, options);
    if (::rename(source.c_str(), target.c_str()) == 0) {
      if (options.durable) SyncFolderEntries(FolderOf(target));
      return;
    }
    if (errno != EXDEV) Fail(target, "replace", errno);
  }
  PlaceCopy(in, st, target, options);
  if (!options.copy) ::unlink(source.c_str());
}

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(folder, "open the folder", errno);
  // syncfs: the files placed without their own sync and the folder entries.
  const int rc = ::syncfs(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0) Fail(folder, "flush the folder", err);
}

void WriteFileAtomic(const fs::path& file, std::span<const uint8_t> content) { PlaceFile(content, file); }

void WriteFileAtomicWithMode(const fs::path& file, std::span<const uint8_t> content, unsigned mode) {
  PlaceOptions options;
  options.mode = mode;
  PlaceFile(content, file, options);
}

void WriteFileAtomic(const fs::path& file, std::string_view content) {
  WriteFileAtomic(file, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int OpenRegularFile(const fs::path& file, int extra_flags, struct stat* info) {
  // Opening a FIFO or a device for reading can block for ever: open without
  // blocking, check the descriptor, and only then read in blocking mode.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | extra_flags);
  if (fd < 0) Fail(file, "open", errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    Fail(file, "read", err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError("\"" + file.string() + "\" is not a regular file");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    Fail(file, "open", err);
  }
  if (info) *info = st;
  return fd;
}

namespace {

// The rest of the open file `fd` (closed here), at most max_size bytes.
std::vector<uint8_t> ReadOpenFile(int fd, const struct stat& st, const fs::path& file, uint64_t max_size) {
  if (static_cast<uint64_t>(st.st_size) > max_size) {
    ::close(fd);
    throw FileError("\"" + file.string() + "\" is too large (" + std::to_string(st.st_size) + " bytes)");
  }
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(st.st_size));
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      Fail(file, "read", err);
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > max_size) {
      ::close(fd);
      throw FileError("\"" + file.string() + "\" is too large");
    }
    data.insert(data.end(), buf, buf + n);
  }
  ::close(fd);
  return data;
}

// Opens `name` below the folder descriptor without following a link and
// without blocking; -1 with errno set when it cannot.
int OpenBelow(int dir, const std::string& name) {
  return ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
}

}  // namespace

std::vector<uint8_t> ReadFileBytes(const fs::path& file, uint64_t max_size) {
  struct stat st {};
  const int fd = OpenRegularFile(file, 0, &st);
  return ReadOpenFile(fd, st, file, max_size);
}

int OpenFileInFolder(const fs::path& folder, std::u16string_view name, struct stat* info) {
  const fs::path file = folder / fs::path(std::u16string(name));
  if (!IsPlainFileName(name)) throw FileError("\"" + file.string() + "\" is not a plain file name in its folder");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) Fail(file, "open", errno);
  const std::string leaf = fs::path(std::u16string(name)).string();
  int fd = OpenBelow(dir, leaf);
  if (fd < 0 && errno == ELOOP) {
    // A symbolic link: followed one step, to a plain name of the same
    // folder, itself opened without following a link.
    std::string target(4096, '\0');
    const ssize_t n = ::readlinkat(dir, leaf.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size() || !IsPlainFileName(std::string_view(target.data(), n))) {
      ::close(dir);
      throw FileError("\"" + file.string() + "\" is a link that leads out of its folder");
    }
    target.resize(static_cast<size_t>(n));
    fd = OpenBelow(dir, target);
    if (fd < 0 && errno == ELOOP) {
      ::close(dir);
      throw FileError("\"" + file.string() + "\" is a link to a link");
    }
  }
  const int err = errno;
  ::close(dir);
  if (fd < 0) Fail(file, "open", err);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    Fail(file, "read", e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError("\"" + file.string() + "\" is not a regular file");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int e = errno;
    ::close(fd);
    Fail(file, "open", e);
  }
  if (info) *info = st;
  return fd;
}

std::vector<uint8_t> ReadFileInFolder(const fs::path& folder, std::u16string_view name, uint64_t max_size) {
  struct stat st {};
  const int fd = OpenFileInFolder(folder, name, &st);
  return ReadOpenFile(fd, st, folder / fs::path(std::u16string(name)), max_size);
}

FileLock::FileLock(const fs::path& lock_file) {
  std::error_code ec;
  if (lock_file.has_parent_path()) fs::create_directories(lock_file.parent_path(), ec);
  fd_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) Fail(lock_file, "open the lock file", errno);
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    Fail(lock_file, "lock", err);
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c == 0 || c == u':') return false;
  }
  return true;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == 0 || c == ':') return false;
  }
  return true;
}

}  // namespace velta::platform
