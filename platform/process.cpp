#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace velta::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDeleted = " (deleted)";

fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? fs::path() : c;
}

}  // namespace

fs::path ProcessExecutable(pid_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  if (buf.size() > kDeleted.size() && buf.ends_with(kDeleted)) {
    buf.resize(buf.size() - kDeleted.size());
  }
  return fs::path(buf);
}

std::vector<pid_t> FindProcesses(const fs::path& program) {
  std::vector<pid_t> result;
  const fs::path wanted = Canonical(program);
  if (wanted.empty()) return result;
  DIR* d = ::opendir("/proc");
  if (d == nullptr) return result;
  while (const dirent* e = ::readdir(d)) {
    const char* name = e->d_name;
    if (*name < '1' || *name > '9') continue;
    pid_t pid = 0;
    bool digits = true;
    for (const char* p = name; *p; ++p) {
      if (*p < '0' || *p > '9' || pid > 100000000) {
        digits = false;
        break;
      }
      pid = pid * 10 + (*p - '0');
    }
    if (!digits) continue;
    const fs::path exe = ProcessExecutable(pid);
    if (exe.empty()) continue;
    // The executable link names the file as the kernel resolved it; compare
    // canonical forms so that a link or a relative start path still matches.
    fs::path c = Canonical(exe);
    if (c.empty()) c = exe.lexically_normal();
    if (c == wanted) result.push_back(pid);
  }
  ::closedir(d);
  return result;
}

pid_t FindProcessID(const fs::path& program) {
  const std::vector<pid_t> all = FindProcesses(program);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (::kill(*it, 0) == 0 || errno == EPERM) return *it;
  }
  return 0;
}

bool IsProcessRunning(const fs::path& program) { return FindProcessID(program) != 0; }

pid_t StartDetachedProcess(const fs::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> args;
  args.reserve(arguments.size() + 1);
  args.push_back(program.string());
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    throw ProcessError("Cannot start \"" + program.string() + "\": " + std::strerror(rc));
  }
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

}  // namespace velta::platform
