/*
 * Finds running processes by reading /proc and starts programs with posix_spawn, either detached
 * or watched to their end. A lookup follows each process's executable link to a canonical path and
 * compares it with the wanted one. A watched run moves input and output over two socket pairs,
 * puts kernel limits on the child, then loops: check time and memory, move data, reap without
 * blocking. Once the child is reaped its pid may belong to another process, so signals and /proc
 * reads have to come before that.
 */
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace velta::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDeleted = " (deleted)";

// An empty path stands for failure, such as a file that does not exist; callers test for it before
// comparing.
fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? fs::path() : c;
}

// A null-ended list of C strings as posix_spawn takes for the arguments and
// the environment; it owns the strings the pointers point into.
class CStringList {
 public:
  // The strings are moved into place before their addresses are taken, and strings_ must not
  // change afterwards: a reallocation would leave the pointers dangling.
  explicit CStringList(std::vector<std::string> strings) : strings_(std::move(strings)) {
    pointers_.reserve(strings_.size() + 1);
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  // A copied pointer list would still point into the strings of the source object.
  CStringList(const CStringList&) = delete;
  CStringList& operator=(const CStringList&) = delete;
  char* const* data() const { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// The argument list of a program: its path first, then `arguments`.
std::vector<std::string> ArgumentsOf(const fs::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> args;
  args.reserve(arguments.size() + 1);
  // By convention argv[0] names the program itself.
  args.push_back(program.string());
  args.insert(args.end(), arguments.begin(), arguments.end());
  return args;
}

}  // namespace

fs::path ProcessExecutable(pid_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
  // readlink neither ends the text with a null nor reports truncation, so a result that fills the
  // whole buffer is refused as possibly cut off.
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
    // /proc also holds entries that are not processes; those that start with a digit are parsed as
    // a pid.
    if (*name < '1' || *name > '9') continue;
    pid_t pid = 0;
    bool digits = true;
    for (const char* p = name; *p; ++p) {
      // The size test comes before the multiplication: with pid at most 100000000 the next step
      // gives at most 1000000009, which still fits in 32 bits.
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
  // Signal 0 delivers nothing and only tests whether the pid exists. EPERM means that it does but
  // belongs to another user, so it counts as running.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (::kill(*it, 0) == 0 || errno == EPERM) return *it;
  }
  return 0;
}

bool IsProcessRunning(const fs::path& program) { return FindProcessID(program) != 0; }

pid_t StartDetachedProcess(const fs::path& program, const std::vector<std::string>& arguments) {
  const CStringList argv(ArgumentsOf(program, arguments));

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  sigset_t none;
  sigemptyset(&none);
  // A spawned program inherits the caller's signal mask; the empty set keeps signals blocked in
  // this thread from staying blocked there.
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  // Ignored signals stay ignored across exec, so these two are put back to their default action.
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // The mask and the default set take effect only with their flags given here.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number instead of setting errno.
  if (rc != 0) {
    throw ProcessError("Cannot start \"" + program.string() + "\": " + std::strerror(rc));
  }
  // The thread outlives this call, so it holds the pid by value. It sleeps in waitpid until the
  // child ends and collects the exit status.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return pid;
}

namespace {

// A descriptor closed at the end of its scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    // Marking the descriptor as closed makes a later Close or the destructor do nothing; otherwise
    // a reused descriptor number could be closed.
    fd_ = -1;
  }

 private:
  int fd_;
};

std::chrono::nanoseconds FromTimeval(const timeval& t) {
  return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
}

// The resident memory of a running process, from /proc/<pid>/statm; 0 when
// it cannot be read.
uint64_t ResidentBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
  uint64_t size = 0, resident = 0;
  if (!(in >> size >> resident)) return 0;
  // statm counts in pages: 300 resident pages of 4096 bytes give 1228800 bytes.
  return resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

uint64_t PeakResidentBytes(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) != 0) continue;
    uint64_t kb = 0;
    // Extraction skips the blanks and stops before the unit, so "VmHWM:   2048 kB" yields 2048 and
    // the result is 2097152 bytes.
    std::istringstream value(line.substr(6));
    if (!(value >> kb)) return 0;
    return kb * 1024;
  }
  return 0;
}

namespace {

bool SetLimit(pid_t pid, int resource, rlim_t value) {
  const rlimit limit{value, value};
  // Soft and hard limit are equal, so an unprivileged program cannot raise its own. A process that
  // is already gone (ESRCH) counts as success, since nothing is left to limit.
  return ::prlimit(pid, static_cast<__rlimit_resource>(resource), &limit, nullptr) == 0 || errno == ESRCH;
}

}  // namespace

BoundedRunResult RunBoundedProcess(const fs::path& program, const std::vector<std::string>& arguments,
                                   std::string_view input, const std::vector<std::string>& environment,
                                   const BoundedRunLimits& limits) {
  // The error number is a parameter because posix_spawn returns its code, while the other calls
  // leave theirs in errno.
  auto fail = [&](const std::string& what, int err) {
    throw ProcessError("Cannot start \"" + program.string() + "\": " + what + ": " + std::strerror(err));
  };
  // Socket pairs rather than pipes: writing to a program that has gone
  // raises no SIGPIPE here (MSG_NOSIGNAL).
  int in[2], out[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) fail("socketpair", errno);
  // Each pair gets its owners at once, so a later throw closes these descriptors.
  Fd in_parent(in[0]), in_child(in[1]);
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) != 0) fail("socketpair", errno);
  Fd out_parent(out[0]), out_child(out[1]);

  const CStringList argv(ArgumentsOf(program, arguments));
  const CStringList envp(environment);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The duplicates on 0 and 1 do not carry the close-on-exec flag and so survive into the program,
  // unlike the originals.
  posix_spawn_file_actions_adddup2(&actions, in_child.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, out_child.get(), 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Nothing of this process's but the two sockets reaches the program.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGCHLD, SIGXCPU, SIGTERM, SIGINT}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) fail("posix_spawn", rc);
  // This process must drop its copies of the child's ends; while it held out_child, reading the
  // output would never reach the end of the stream.
  in_child.Close();
  out_child.Close();

  BoundedRunResult result;
  int status = 0;
  rusage usage{};
  bool reaped = false;
  // With SIGCHLD ignored the kernel reaps the program itself: it is gone,
  // how it ended unknown.
  bool lost = false;
  // Flags 0 waits for the end, WNOHANG only asks. After success it returns early, so status and
  // usage stay as collected and the pid is not waited for again.
  auto reap = [&](int flags) {
    if (reaped) return true;
    pid_t r;
    while ((r = ::wait4(pid, &status, flags, &usage)) < 0 && errno == EINTR) {
    }
    lost = r < 0 && errno == ECHILD;
    reaped = r == pid || lost;
    return reaped;
  };
  // Its largest resident memory, read while it runs.
  uint64_t peak = 0;
  auto look_at_memory = [&] {
    if (!reaped) peak = std::max(peak, PeakResidentBytes(pid));
  };
  auto kill_now = [&](BoundedRunEnd why) {
    // Memory is read first because the figures in /proc vanish with the process. The final reap
    // blocks, so usage is complete when the caller reads it.
    look_at_memory();
    if (!reaped) ::kill(pid, SIGKILL);
    result.end = why;
    reap(0);
  };

  // The kernel's limits, before the program is given its input: processor
  // time (a second beyond the watched limit, whole seconds), address space,
  // no core file.
  const auto cpu_seconds = std::chrono::ceil<std::chrono::seconds>(limits.cpu).count() + 1;
  bool limited = SetLimit(pid, RLIMIT_CORE, 0) && SetLimit(pid, RLIMIT_CPU, static_cast<rlim_t>(cpu_seconds));
  if (limited && limits.memory_bytes > 0 && limits.address_headroom > 0) {
    limited = SetLimit(pid, RLIMIT_AS, static_cast<rlim_t>(limits.memory_bytes + limits.address_headroom));
  }
  if (!limited) {
    // kill and the reaping may overwrite errno, so it is saved for the message.
    const int err = errno;
    ::kill(pid, SIGKILL);
    reap(0);
    fail("prlimit", err);
  }
  clockid_t clock = 0;
  const bool has_clock = ::clock_getcpuclockid(pid, &clock) == 0;
  auto cpu_now = [&]() -> std::chrono::nanoseconds {
    timespec t{};
    // Without a readable clock the time counts as zero; the wall limit and the kernel's processor
    // limit then still apply.
    if (!has_clock || ::clock_gettime(clock, &t) != 0) return {};
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };

  ::fcntl(in_parent.get(), F_SETFL, ::fcntl(in_parent.get(), F_GETFL) | O_NONBLOCK);
  ::fcntl(out_parent.get(), F_SETFL, ::fcntl(out_parent.get(), F_GETFL) | O_NONBLOCK);
  size_t written = 0;
  // With no input the program sees the end of its standard input at once.
  if (input.empty()) in_parent.Close();
  bool output_open = true;
  const auto started = std::chrono::steady_clock::now();
  char buf[4096];
  // The loop goes on after the child is reaped, because its last output may still wait in the
  // socket.
  while (!reaped || output_open) {
    look_at_memory();
    if (!reaped) {
      // Reaching a limit is enough: with `cpu` left at zero the first pass ends the run.
      if (cpu_now() >= limits.cpu || std::chrono::steady_clock::now() - started >= limits.wall) {
        kill_now(BoundedRunEnd::TimeRanOut);
        break;
      }
      if (limits.memory_bytes > 0 && ResidentBytes(pid) > limits.memory_bytes) {
        kill_now(BoundedRunEnd::OutOfMemory);
        break;
      }
    }
    pollfd fds[2] = {{out_parent.get(), POLLIN, 0}, {in_parent.get(), POLLOUT, 0}};
    // The 10 ms timeout brings the limits up for checking even when no data moves. After reaping,
    // 0 only drains what is left.
    const int n = ::poll(fds, in_parent.get() >= 0 ? 2 : 1, reaped ? 0 : 10);
    if (n < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) {
      const ssize_t got = ::read(out_parent.get(), buf, sizeof buf);
      if (got > 0) {
        // Tested before appending, so the cap holds: with 4000 bytes kept and a cap of 4096,
        // another 200 end the run and are dropped.
        if (result.output.size() + static_cast<size_t>(got) > limits.max_output) {
          kill_now(BoundedRunEnd::OutputTooLong);
          break;
        }
        result.output.append(buf, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        output_open = false;
      }
    } else if (reaped) {
      // A descendant of the program may still hold the other end open, so the end of the stream is
      // not waited for.
      output_open = false;  // gone, and nothing left to read
    }
    if (in_parent.get() >= 0 && fds[1].revents != 0) {
      const ssize_t put = ::send(in_parent.get(), input.data() + written, input.size() - written, MSG_NOSIGNAL);
      if (put > 0) written += static_cast<size_t>(put);
      // Closing after the last byte tells the program that its input is complete. A real send
      // error gives up the remaining input, while output is still read.
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) in_parent.Close();
    }
    if (!reaped) reap(WNOHANG);
  }
  reap(0);
  result.cpu = FromTimeval(usage.ru_utime) + FromTimeval(usage.ru_stime);
  result.peak_memory_bytes = peak;
  // An end already set by kill_now stands, whatever the wait status says.
  if (result.end == BoundedRunEnd::Exited) {
    // This must be tested first: status is still 0 for a lost child and would read as a normal
    // exit with code 0.
    if (lost) {
      result.end = BoundedRunEnd::Signalled;
    } else if (WIFEXITED(status)) {
      result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result.signal = WTERMSIG(status);
      // Stopped by the kernel's limit on processor time.
      const bool cpu_limit = (result.signal == SIGKILL || result.signal == SIGXCPU) && result.cpu >= limits.cpu;
      // With a limit of 2 s, a SIGKILL at 3 s of processor time is TimeRanOut; one that arrives
      // after 0.1 s is Signalled.
      result.end = cpu_limit ? BoundedRunEnd::TimeRanOut : BoundedRunEnd::Signalled;
    }
  }
  return result;
}

std::chrono::nanoseconds ThreadCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace velta::platform
