#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace velta::platform {

namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

[[noreturn]] void Fail(const fs::path& file, const std::string& what, int err) {
  throw FileError("Cannot " + what + " \"" + file.string() + "\": " + ErrnoText(err));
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

std::string RandomSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char digits[] = "0123456789abcdef";
  std::string s;
  uint64_t v = rng();
  for (int i = 0; i < 12; ++i) {
    s.push_back(digits[v & 15]);
    v >>= 4;
  }
  return s;
}

// The temporary files of WriteFileAtomic for `file` start with this name.
std::string TemporaryPrefix(const fs::path& file) { return "." + file.filename().string() + ".tmp-"; }

}  // namespace

int RemoveAtomicWriteTemporaries(const fs::path& file) {
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string prefix = TemporaryPrefix(file);
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st {};
    // Only plain files of ours: never follow or remove anything else.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

namespace {

void WriteAtomic(const fs::path& file, std::span<const uint8_t> content, const mode_t* forced) {
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) Fail(dir, "create the folder", ec.value());

  // Keep the mode of the file being replaced; new files get 0644 minus umask.
  mode_t mode = 0644;
  struct stat st {};
  if (forced != nullptr) {
    mode = *forced & 07777;
  } else if (::stat(file.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  }

  fs::path tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp = dir / (TemporaryPrefix(file) + RandomSuffix());
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0 && errno != EEXIST) Fail(file, "create a temporary file for", errno);
  }
  if (fd < 0) Fail(file, "create a temporary file for", EEXIST);
  if (::fchmod(fd, mode) != 0 && forced != nullptr) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    Fail(file, "set the permissions of", err);
  }

  if (!WriteAll(fd, content.data(), content.size()) || ::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    Fail(file, "write", err);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    Fail(file, "write", err);
  }
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    Fail(file, "replace", err);
  }
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

void WriteFileAtomic(const fs::path& file, std::span<const uint8_t> content) {
  WriteAtomic(file, content, nullptr);
}

void WriteFileAtomicWithMode(const fs::path& file, std::span<const uint8_t> content,
                             unsigned mode) {
  const mode_t m = static_cast<mode_t>(mode);
  WriteAtomic(file, content, &m);
}

void WriteFileAtomic(const fs::path& file, std::string_view content) {
  WriteFileAtomic(file, std::span<const uint8_t>(
                            reinterpret_cast<const uint8_t*>(content.data()), content.size()));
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

std::vector<uint8_t> ReadFileBytes(const fs::path& file, uint64_t max_size) {
  struct stat st {};
  const int fd = OpenRegularFile(file, 0, &st);
  if (static_cast<uint64_t>(st.st_size) > max_size) {
    ::close(fd);
    throw FileError("\"" + file.string() + "\" is too large (" + std::to_string(st.st_size) +
                    " bytes)");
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
