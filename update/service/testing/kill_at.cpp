// A library the service tests preload into Veltasvc to end it at an exact
// point: right after the N-th successful rename, link or unlink of a given
// path, the process is killed (SIGKILL), as a power cut or `kill -9` would
// end it there.
//
//   VELTA_KILL_CALL  rename | link | unlink
//   VELTA_KILL_PATH  a path (compared whole) or a plain name (compared with
//                    the last part of the path); for rename and link the
//                    new name counts
//   VELTA_KILL_AT    N (1 for the first such call)
//
// With VELTA_EVENT_LOG set to a file, every successful rename, link and
// unlink and every flush of a folder (fsync, fdatasync, syncfs) is appended
// to that file as a line "<call> <path>", in the order they happened.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <limits.h>
#include <sys/stat.h>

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
  // One write of the whole line to a file opened for appending.
  const int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t w = ::write(fd, line, static_cast<size_t>(n));
  ::close(fd);
}

// The path of a folder descriptor, for the log; nothing for other files.
void LogFlush(const char* call, int fd, int result) {
  struct stat st {};
  if (result != 0 || std::getenv("VELTA_EVENT_LOG") == nullptr || ::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    return;
  }
  char link[64];
  char path[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = '\0';
  Log(call, path);
}

bool Matches(const char* call, const char* path) {
  const char* want_call = std::getenv("VELTA_KILL_CALL");
  const char* want_path = std::getenv("VELTA_KILL_PATH");
  if (want_call == nullptr || want_path == nullptr || path == nullptr || std::strcmp(want_call, call) != 0) {
    return false;
  }
  if (std::strchr(want_path, '/') != nullptr) return std::strcmp(want_path, path) == 0;
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(want_path, slash != nullptr ? slash + 1 : path) == 0;
}

// After a successful call that matches: killed at the N-th.
void Count(const char* call, const char* path, int result) {
  if (result == 0) Log(call, path);
  if (result != 0 || !Matches(call, path)) return;
  const char* at = std::getenv("VELTA_KILL_AT");
  const long n = at != nullptr ? std::strtol(at, nullptr, 10) : 1;
  if (g_seen.fetch_add(1) + 1 == n) ::kill(::getpid(), SIGKILL);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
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
  Count("rename", to, r);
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
  Count("link", to, r);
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
  const int r = next(fd, path, flags);
  Count("unlink", path, r);
  return r;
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
