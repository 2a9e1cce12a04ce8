// A library the service tests preload into Veltasvc to end it at an exact
// point: right after the N-th successful call of a kind on a given path, the
// process is killed (SIGKILL), as a power cut or `kill -9` would end it
// there.
//
//   VELTA_KILL_CALL  one or more of rename, link, unlink, create (an open or
//                    openat that made a file: O_CREAT) and openat (any that
//                    succeeded), separated by commas
//   VELTA_KILL_PATH  a path (compared whole) or a plain name (compared with
//                    the last part of the path); with "*", "?" or "[" a
//                    pattern (fnmatch) compared the same way; for rename and
//                    link the new name counts
//   VELTA_KILL_AT    N (1 for the first such call)
//
// With VELTA_EXCHANGE_A and VELTA_EXCHANGE_B set, the process is not killed
// at that point: the two paths change places in one step (renameat2 with
// RENAME_EXCHANGE), as another user with write access to the folder could
// do it between two calls of the service, and the process goes on.
//
// With VELTA_EVENT_LOG set to a file, every successful rename, link, unlink
// and file creation and every flush of a folder (fsync, fdatasync, syncfs)
// is appended to that file as a line "<call> <path>", in the order they
// happened.
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> g_seen{0};

void Log(const char* call, const char* path) {
  const char* file = std::getenv("VELTA_EVENT_LOG");
  if (file == nullptr || path == nullptr) return;
  char line[PATH_MAX + 32];
  const int n = std::snprintf(line, sizeof line, "%s %s\n", call, path);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof line) return;
  // One write of the whole line to a file opened for appending (through the
  // system call, so that the log's own file is no event).
  const int fd =
      static_cast<int>(::syscall(SYS_openat, AT_FDCWD, file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t w = ::write(fd, line, static_cast<size_t>(n));
  ::close(fd);
}

// The path of a descriptor, for the log; false when it cannot be told.
bool PathOf(int fd, char* path, size_t size) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, size - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return true;
}

// A path given relative to a folder descriptor as a whole path (the path as
// given when it cannot be told).
const char* FullPath(int dirfd, const char* path, char* buf, size_t size) {
  if (path == nullptr || path[0] == '/' || dirfd == AT_FDCWD) return path;
  char folder[PATH_MAX];
  if (!PathOf(dirfd, folder, sizeof folder)) return path;
  const int n = std::snprintf(buf, size, "%s/%s", folder, path);
  return n > 0 && static_cast<size_t>(n) < size ? buf : path;
}

// The path of a folder descriptor, for the log; nothing for other files.
void LogFlush(const char* call, int fd, int result) {
  struct stat st {};
  if (result != 0 || std::getenv("VELTA_EVENT_LOG") == nullptr || ::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    return;
  }
  char path[PATH_MAX];
  if (PathOf(fd, path, sizeof path)) Log(call, path);
}

// Whether `call` is among the comma-separated calls of the setting.
bool CallWanted(const char* want, const char* call) {
  const size_t n = std::strlen(call);
  for (const char* p = want; *p != '\0';) {
    const char* end = std::strchr(p, ',');
    const size_t len = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    if (len == n && std::strncmp(p, call, n) == 0) return true;
    if (end == nullptr) break;
    p = end + 1;
  }
  return false;
}

bool Matches(const char* call, const char* path) {
  const char* want_call = std::getenv("VELTA_KILL_CALL");
  const char* want_path = std::getenv("VELTA_KILL_PATH");
  if (want_call == nullptr || want_path == nullptr || path == nullptr || !CallWanted(want_call, call)) {
    return false;
  }
  const bool whole = std::strchr(want_path, '/') != nullptr;
  const char* slash = std::strrchr(path, '/');
  const char* compared = whole || slash == nullptr ? path : slash + 1;
  if (std::strpbrk(want_path, "*?[") != nullptr) return ::fnmatch(want_path, compared, 0) == 0;
  return std::strcmp(want_path, compared) == 0;
}

// A matching call: the N-th kills the process, or exchanges the two paths
// of the settings.
void Hit(const char* call, const char* path) {
  if (!Matches(call, path)) return;
  const char* at = std::getenv("VELTA_KILL_AT");
  const long n = at != nullptr ? std::strtol(at, nullptr, 10) : 1;
  if (g_seen.fetch_add(1) + 1 != n) return;
  const char* a = std::getenv("VELTA_EXCHANGE_A");
  const char* b = std::getenv("VELTA_EXCHANGE_B");
  if (a != nullptr && b != nullptr) {
    ::syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, 2 /* RENAME_EXCHANGE */);
    return;
  }
  ::kill(::getpid(), SIGKILL);
}

void Count(const char* call, const char* path, int result) {
  if (result != 0) return;
  Log(call, path);
  Hit(call, path);
}

// The same for an open: a file made (O_CREAT) counts as "create" under its
// full path; every open that succeeded counts as "openat" under the path
// as given (a folder's plain name when opened below another).
void CountOpen(const char* path, int flags, int fd) {
  if (fd < 0) return;
  if (flags & O_CREAT) {
    char full[PATH_MAX];
    const char* named = PathOf(fd, full, sizeof full) ? full : path;
    Log("create", named);
    Hit("create", named);
  }
  Hit("openat", path);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

mode_t ModeOf(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  const int r = next(from, to);
  Count("rename", to, r);
  return r;
}

int renameat(int fd1, const char* from, int fd2, const char* to) {
  static auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  const int r = next(fd1, from, fd2, to);
  char buf[PATH_MAX];
  Count("rename", FullPath(fd2, to, buf, sizeof buf), r);
  return r;
}

int link(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("link");
  const int r = next(from, to);
  Count("link", to, r);
  return r;
}

int linkat(int fd1, const char* from, int fd2, const char* to, int flags) {
  static auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  const int r = next(fd1, from, fd2, to, flags);
  char buf[PATH_MAX];
  Count("link", FullPath(fd2, to, buf, sizeof buf), r);
  return r;
}

int unlink(const char* path) {
  static auto next = Next<int (*)(const char*)>("unlink");
  const int r = next(path);
  Count("unlink", path, r);
  return r;
}

int unlinkat(int fd, const char* path, int flags) {
  static auto next = Next<int (*)(int, const char*, int)>("unlinkat");
  char buf[PATH_MAX];
  const char* full = FullPath(fd, path, buf, sizeof buf);
  const int r = next(fd, path, flags);
  Count("unlink", full, r);
  return r;
}

int open(const char* path, int flags, ...) {
  static auto next = Next<int (*)(const char*, int, ...)>("open");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeOf(flags, ap);
  va_end(ap);
  const int fd = next(path, flags, mode);
  CountOpen(path, flags, fd);
  return fd;
}

int open64(const char* path, int flags, ...) {
  static auto next = Next<int (*)(const char*, int, ...)>("open64");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeOf(flags, ap);
  va_end(ap);
  const int fd = next(path, flags, mode);
  CountOpen(path, flags, fd);
  return fd;
}

int openat(int dirfd, const char* path, int flags, ...) {
  static auto next = Next<int (*)(int, const char*, int, ...)>("openat");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeOf(flags, ap);
  va_end(ap);
  const int fd = next(dirfd, path, flags, mode);
  CountOpen(path, flags, fd);
  return fd;
}

int openat64(int dirfd, const char* path, int flags, ...) {
  static auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeOf(flags, ap);
  va_end(ap);
  const int fd = next(dirfd, path, flags, mode);
  CountOpen(path, flags, fd);
  return fd;
}

int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  const int r = next(fd);
  LogFlush("fsync", fd, r);
  return r;
}

int fdatasync(int fd) {
  static auto next = Next<int (*)(int)>("fdatasync");
  const int r = next(fd);
  LogFlush("fsync", fd, r);
  return r;
}

int syncfs(int fd) {
  static auto next = Next<int (*)(int)>("syncfs");
  const int r = next(fd);
  LogFlush("syncfs", fd, r);
  return r;
}

}  // extern "C"
