// A small stand-in for a service program, for the tests of service control
// and of the self-updater. It follows the service host's protocol:
//
//   <program> [--foreground] [--root <dir>]
//
// In the run folder ($VELTA_RUN_DIR, else "/run/velta") it writes
// "<program>.pid" (its pid and a line end), listens on "<program>.sock" and
// then creates the readiness marker "<program>.ready". Every connection to
// the socket is answered with the version record of its own program file
// ("major.minor.release.build" and a line end). With VELTA_STANDIN_HOLD set
// to a file, it writes the marker only once that file exists (a service that
// is still starting). SIGTERM or SIGINT end it: the marker, the socket and
// the pid file are removed and it exits 0. It always stays in the
// foreground.
//
// Built as a broken variant (VELTA_STANDIN_BROKEN) it exits 1 at once.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/version_record.h"

namespace fs = std::filesystem;

#ifndef VELTA_STANDIN_BROKEN
namespace {

volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

bool WriteAtomic(const fs::path& file, const std::string& text) {
  const fs::path temp = file.string() + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok && ::rename(temp.c_str(), file.c_str()) == 0;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef VELTA_STANDIN_BROKEN
  (void)argc;
  (void)argv;
  return 1;
#else
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--root" && i + 1 < argc) {
      ++i;
    } else if (a != "--foreground") {
      return 2;
    }
  }
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close(null);
  }
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);

  const char* run_env = std::getenv("VELTA_RUN_DIR");
  const fs::path run = (run_env && *run_env) ? fs::path(run_env) : fs::path("/run/velta");
  std::error_code ec;
  fs::create_directories(run, ec);
  const std::string name = fs::read_symlink("/proc/self/exe", ec).filename().string();
  const fs::path pid_file = run / (name + ".pid");
  const fs::path ready = run / (name + ".ready");
  const fs::path sock_path = run / (name + ".sock");

  if (!WriteAtomic(pid_file, std::to_string(::getpid()) + "\n")) return 1;
  const auto v = velta::platform::ReadFileVersion("/proc/self/exe");
  const std::string version = v ? std::to_string(v->major) + "." + std::to_string(v->minor) + "." +
                                      std::to_string(v->release) + "." + std::to_string(v->build) + "\n"
                                : std::string("none\n");

  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock_path.c_str(), sizeof addr.sun_path - 1);
  ::unlink(sock_path.c_str());
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 8) != 0) {
    ::unlink(pid_file.c_str());
    return 1;
  }
  // A start that takes a while, as a real service's does; with
  // VELTA_STANDIN_HOLD naming a file, until that file exists (or a stop).
  ::usleep(200 * 1000);
  const char* hold = std::getenv("VELTA_STANDIN_HOLD");
  while (hold != nullptr && !g_stop && ::access(hold, F_OK) != 0) ::usleep(10 * 1000);
  if (!g_stop && !WriteAtomic(ready, "")) return 1;

  while (!g_stop) {
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      const int c = ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        (void)!::write(c, version.data(), version.size());
        ::close(c);
      }
    }
  }
  ::unlink(ready.c_str());
  ::close(s);
  ::unlink(sock_path.c_str());
  ::unlink(pid_file.c_str());
  return 0;
#endif
}
