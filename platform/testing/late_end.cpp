// A library the tests preload to give programs the timing a loaded machine
// gives them: named programs end late, and the process that watches them
// reads what /proc says of them late. A program that ends late is a zombie
// at any moment of its watcher's looks, also between two of them; a look
// that comes late sees a state older than the moment it acts on.
//
//   VELTA_LATE_PROGRAMS  the programs, by the names /proc/<pid>/comm gives
//                        them, separated by commas ("qpdf,pdftoppm")
//   VELTA_LATE_END_MS    "<min>-<max>": such a program's end (at its exit,
//                        among its libraries' destructors) is held back by
//                        a span drawn from these milliseconds; default
//                        120-400
//   VELTA_LATE_LOOK_MS   a process that is not one of them opens a file under
//                        /proc/<pid>/ of such a program this many
//                        milliseconds late; default 90
//
// A test process built with the address sanitizer needs its run-time first
// in LD_PRELOAD; the tools it starts are not sanitized, so the run-time is
// taken out of LD_PRELOAD for them (this library stays), and the programs of
// ours it starts, which are, are told to accept their run-time after this
// library.
//
// The library is built without the sanitizers in every build, so that it
// can be preloaded into programs that are not sanitized.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

using OpenAtFn = int (*)(int, const char*, int, ...);

bool g_late_program = false;
unsigned g_random = 0;

void SleepMs(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&t, &t) != 0) {
  }
}

long EnvMs(const char* name, long fallback) {
  const char* v = ::getenv(name);
  return v != nullptr && *v != '\0' ? ::strtol(v, nullptr, 10) : fallback;
}

// The name /proc gives the process (its "comm", without the line's end),
// read with plain system calls so that no wrapper of this library is
// entered; empty when it cannot be read.
void CommOf(const char* pid, char* name, size_t size) {
  name[0] = '\0';
  char path[64];
  if (::snprintf(path, sizeof path, "/proc/%s/comm", pid) >= static_cast<int>(sizeof path)) return;
  const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC));
  if (fd < 0) return;
  const ssize_t n = ::syscall(SYS_read, fd, name, size - 1);
  ::syscall(SYS_close, fd);
  if (n <= 0) return;
  name[n] = '\0';
  if (char* end = ::strchr(name, '\n')) *end = '\0';
}

// Whether the name is one of VELTA_LATE_PROGRAMS.
bool Listed(const char* name) {
  const char* list = ::getenv("VELTA_LATE_PROGRAMS");
  if (list == nullptr || *name == '\0') return false;
  const size_t len = ::strlen(name);
  for (const char* p = list; *p != '\0';) {
    const char* end = ::strchr(p, ',');
    const size_t n = end != nullptr ? static_cast<size_t>(end - p) : ::strlen(p);
    if (n == len && ::strncmp(p, name, n) == 0) return true;
    if (end == nullptr) break;
    p = end + 1;
  }
  return false;
}

// A path "/proc/<pid>/..." of another process that is one of the late
// programs: its look is made late.
void LookLate(const char* path) {
  if (g_late_program || path == nullptr || ::strncmp(path, "/proc/", 6) != 0) return;
  char pid[16];
  size_t n = 0;
  for (const char* p = path + 6; *p >= '0' && *p <= '9' && n + 1 < sizeof pid; ++p) pid[n++] = *p;
  pid[n] = '\0';
  if (n == 0 || path[6 + n] != '/' || ::strtol(pid, nullptr, 10) == ::getpid()) return;
  char name[32];
  CommOf(pid, name, sizeof name);
  if (Listed(name)) SleepMs(EnvMs("VELTA_LATE_LOOK_MS", 90));
}

// LD_PRELOAD without the address sanitizer's run-time, for the programs
// this process starts; those of them that are sanitized load it themselves,
// after this library, which their run-time is told to accept.
void DropSanitizerFromPreload() {
  const char* preload = ::getenv("LD_PRELOAD");
  if (preload == nullptr || ::strstr(preload, "libasan") == nullptr) return;
  char kept[4096];
  size_t used = 0;
  kept[0] = '\0';
  for (const char* p = preload; *p != '\0';) {
    const size_t n = ::strcspn(p, ": ");
    if (n > 0 && n + 2 < sizeof kept - used && ::memmem(p, n, "libasan", 7) == nullptr) {
      if (used > 0) kept[used++] = ':';
      ::memcpy(kept + used, p, n);
      used += n;
      kept[used] = '\0';
    }
    p += n;
    while (*p == ':' || *p == ' ') ++p;
  }
  ::setenv("LD_PRELOAD", kept, 1);
  const char* options = ::getenv("ASAN_OPTIONS");
  char joined[4096];
  ::snprintf(joined, sizeof joined, "%s%sverify_asan_link_order=0", options != nullptr ? options : "",
             options != nullptr && *options != '\0' ? ":" : "");
  ::setenv("ASAN_OPTIONS", joined, 1);
}

__attribute__((constructor)) void Begin() {
  char name[32];
  CommOf("self", name, sizeof name);
  g_late_program = Listed(name);
  g_random = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(::time(nullptr));
  DropSanitizerFromPreload();
}

// Runs at the program's exit, among the destructors of its libraries.
__attribute__((destructor)) void End() {
  if (!g_late_program) return;
  long low = 120, high = 400;
  if (const char* range = ::getenv("VELTA_LATE_END_MS")) {
    char* rest = nullptr;
    low = ::strtol(range, &rest, 10);
    high = rest != nullptr && *rest == '-' ? ::strtol(rest + 1, nullptr, 10) : low;
  }
  g_random = g_random * 1103515245u + 12345u;
  SleepMs(low + (high > low ? static_cast<long>((g_random >> 8) % static_cast<unsigned>(high - low + 1)) : 0));
}

int ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

// Every entry point of open goes on to the system's openat (open is openat
// from the working folder), late when it looks at a late program.
int OpenLate(int dir, const char* path, int flags, int mode) {
  LookLate(path);
  static const OpenAtFn next = reinterpret_cast<OpenAtFn>(::dlsym(RTLD_NEXT, "openat"));
  return next(dir, path, flags, mode);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = ModeOf(flags, args);
  va_end(args);
  return OpenLate(AT_FDCWD, path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = ModeOf(flags, args);
  va_end(args);
  return OpenLate(dir, path, flags, mode);
}

// The names that programs built for large files call.
__attribute__((visibility("default"), alias("open"))) int open64(const char* path, int flags, ...);
__attribute__((visibility("default"), alias("openat"))) int openat64(int dir, const char* path, int flags, ...);

}  // extern "C"
