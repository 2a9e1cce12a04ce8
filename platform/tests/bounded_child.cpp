// A program for the tests of RunBoundedProcess, doing what its one argument
// says:
//   report    reads its standard input to the end and prints the bytes read,
//             its limits of processor time (s), address space and core file
//             (bytes, -1 for none), its open descriptors and its
//             environment's entries: "<bytes> <cpu> <as> <core> <fds> <env>"
//   spin      computes for ever
//   wait      sleeps for ever
//   allocate  takes memory 1 MB at a time and touches it, for ever; exits
//             with 3 when it gets none
//   hold      takes 48 MB and touches it, says "held" and sleeps for ever
//   reserve   reads its standard input to the end (its limits are set
//             before it is given its input), then asks for 1 GB at once;
//             exits with 3 when it does not get it
//   flood     writes to its standard output for ever
//   crash     aborts
//   quiet     ends at once without reading its input
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

extern char** environ;

namespace {

long long Limit(int resource) {
  rlimit l{};
  getrlimit(resource, &l);
  return l.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long long>(l.rlim_cur);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "report") {
    long long bytes = 0;
    char buf[65536];
    for (ssize_t n; (n = ::read(0, buf, sizeof buf)) > 0;) bytes += n;
    int fds = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++fds;
    int env = 0;
    for (char** e = environ; *e; ++e) ++env;
    // The iterator's own descriptor is among those listed.
    std::printf("%lld %lld %lld %lld %d %d\n", bytes, Limit(RLIMIT_CPU), Limit(RLIMIT_AS), Limit(RLIMIT_CORE), fds - 1,
                env);
    return 0;
  }
  if (mode == "spin") {
    volatile unsigned long long x = 0;
    for (;;) x = x + 1;
  }
  if (mode == "wait") {
    for (;;) ::pause();
  }
  if (mode == "allocate") {
    for (;;) {
      char* p = static_cast<char*>(std::malloc(1 << 20));
      if (!p) return 3;
      std::memset(p, 1, 1 << 20);
    }
  }
  if (mode == "hold") {
    volatile char* p = static_cast<char*>(std::malloc(std::size_t{48} << 20));
    if (!p) return 3;
    for (std::size_t k = 0; k < (std::size_t{48} << 20); k += 4096) p[k] = 1;
    if (::write(1, "held\n", 5) != 5) return 1;
    for (;;) ::pause();
  }
  if (mode == "reserve") {
    char buf[65536];
    while (::read(0, buf, sizeof buf) > 0) {
    }
    void* volatile p = std::malloc(std::size_t{1} << 30);
    return p ? 0 : 3;
  }
  if (mode == "flood") {
    const std::string line(1000, 'x');
    for (;;) {
      if (::write(1, line.data(), line.size()) < 0) return 1;
    }
  }
  if (mode == "crash") std::abort();
  if (mode == "quiet") return 0;
  return 2;
}
