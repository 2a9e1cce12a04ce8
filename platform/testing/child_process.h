// How a test runs a program or a tool of the system and judges it: the one
// way for every test that starts a process, the ones it forks included.
//
// A child is waited for as long as it gets on with its work (see WorkWatch
// in work_watch.h), never for a fixed span, and how it ended always comes
// from the kernel. At every look its status is asked for first, so that a
// child that ended between two looks (a zombie the watch already sees as
// ended) is judged by its exit code or its signal. That it stood still is
// said only of a child that still runs once the watch has gone off: it is
// killed then, and its end says that it stood still.
//
// A child started here runs in a process group of its own, and what it
// starts runs in that group too unless it leaves it on purpose (a service
// that detaches into a session of its own). Ending a child ends everything it
// started: one that is killed (it stood still, it wrote too much, or its
// Child goes while it runs) takes its group and every process below it with
// it; one that ends by itself takes what it left running in its group, which
// is killed before its status is taken (so that the group's number cannot
// pass to another process meanwhile). A child started from the test's main
// thread is also killed should the test itself end first.
//
// What the child writes to its standard output and error is kept (or goes to
// a file the test names) without a pipe: nothing has to be read while it
// runs, and a program it started that outlives it never writes into a pipe
// nobody reads. Its output growing counts as getting on, up to a limit that
// the kernel holds: the child starts with a limit on the size of the files it
// writes (RLIMIT_FSIZE) one byte above ChildOptions::max_output, which every
// process it starts inherits, so that a write past it ends the writer
// (SIGXFSZ), or fails (EFBIG) where the writer ignores that signal. Output
// that passes max_output ends the child with everything it started, as one
// that wrote too much, however it ended; at most max_output bytes are read
// back. The limit holds for every file the child and its processes write: a
// test whose program writes larger files gives a larger max_output. Its
// standard input is /dev/null, and it leaves no core file.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/testing/work_watch.h"

extern char** environ;

namespace velta::testing {

// How a child of the test ended.
struct ChildEnd {
  enum class Way {
    NotStarted,  // it could not be started (`output` says why)
    Exited,      // it ended by itself; `code` is its exit code
    Signalled,   // a signal ended it; `signal` says which
    StoodStill,  // it still ran but stood still for a whole span: killed
    TooMuch,     // it (or a process it started) wrote more than ChildOptions::max_output: ended
    Lost,        // it ended, but its status went elsewhere (SIGCHLD ignored)
  };
  Way way = Way::NotStarted;
  int code = -1;
  int signal = 0;
  std::string output{};  // what it wrote to its standard output and error

  // Whether it ended by itself with the code.
  bool ExitedWith(int c) const { return way == Way::Exited && code == c; }
  // Whether it ended by itself with a code other than 0 (a failure it
  // reported, not a crash).
  bool ExitedWithError() const { return way == Way::Exited && code != 0; }
  // Its exit code; -1 when it did not end by itself.
  int ExitCode() const { return way == Way::Exited ? code : -1; }

  // How it ended, in words, followed by what it wrote (the end of it).
  std::string Describe() const {
    std::string how;
    switch (way) {
      case Way::NotStarted: how = "not started"; break;
      case Way::Exited: how = "exit code " + std::to_string(code); break;
      case Way::Signalled: how = "ended by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")"; break;
      case Way::StoodStill: how = "stood still for a whole span while it ran: killed"; break;
      case Way::TooMuch: how = "wrote more than its output's limit: ended with what it started"; break;
      case Way::Lost: how = "ended, its status taken by another"; break;
    }
    constexpr size_t kShown = 8000;  // the end of a long output
    if (output.empty()) return how;
    if (output.size() <= kShown) return how + "; it wrote:\n" + output;
    return how + "; it wrote " + std::to_string(output.size()) + " bytes, ending:\n" +
           output.substr(output.size() - kShown);
  }
};

inline std::ostream& operator<<(std::ostream& os, const ChildEnd& end) { return os << end.Describe(); }

struct ChildOptions {
  // Where its standard output and error go: kept in memory when empty (see
  // ChildEnd::output), else this file, made anew.
  std::filesystem::path output_file{};
  // Or, for a program that runs beside the test (a service), where the
  // test's own go.
  bool shown = false;
  // A child that writes more than this (one that never stops printing,
  // which a wait would follow as work) is ended, with what it started; no
  // file it or they write grows larger than one byte more.
  off_t max_output = off_t{64} << 20;
};

// A process of the test: started here, or forked by the test and handed
// over (Adopt). It is always collected: a child that still runs when its
// Child goes is killed first.
class Child {
 public:
  // The span a child may stand still before a wait gives up on it.
  static constexpr std::chrono::milliseconds kStill{20000};

  Child() = default;
  // Starts the program (a name without "/" is looked for in PATH) with the
  // arguments that follow it, in this process's environment.
  explicit Child(const std::vector<std::string>& argv, const ChildOptions& options = {}) { Start(argv, options); }
  // A child this process made itself (a fork).
  static Child Adopt(pid_t pid) {
    Child c;
    if (pid > 0) {
      c.pid_ = pid;
      // Its group is ended with it only when it leads one of its own (it
      // may share the test's).
      c.group_ = ::getpgid(pid) == pid ? pid : 0;
      c.end_.reset();
    } else {
      c.end_->output = "the fork failed";
    }
    return c;
  }
  ~Child() { Release(); }
  Child(Child&& o) noexcept { *this = std::move(o); }
  Child& operator=(Child&& o) noexcept {
    if (this != &o) {
      Release();
      pid_ = std::exchange(o.pid_, 0);
      group_ = std::exchange(o.group_, 0);
      output_fd_ = std::exchange(o.output_fd_, -1);
      output_file_ = std::move(o.output_file_);
      max_output_ = o.max_output_;
      end_ = std::exchange(o.end_, ChildEnd{});
    }
    return *this;
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Its process id until its status is collected, 0 after.
  pid_t pid() const { return pid_; }
  bool Started() const { return !end_ || end_->way != ChildEnd::Way::NotStarted; }
  // Its end, once collected.
  const std::optional<ChildEnd>& end() const { return end_; }
  // How it ended, or that it still runs (after a wait that gave up on it).
  std::string Describe() const {
    return end_ ? end_->Describe() : "it still runs, standing still (process " + std::to_string(pid_) + ")";
  }

  // Whether it still runs; once it has ended its status is collected.
  bool Runs() {
    if (Collect(WNOHANG)) return false;
    // Ended as far as /proc tells (a zombie whose last threads are going):
    // its status comes in a moment. A process /proc cannot tell of counts
    // as running.
    const std::string folder = "/proc/" + std::to_string(pid_);
    if (::access(folder.c_str(), F_OK) == 0 && !ProcessRuns(pid_)) return !Collect(0);
    return true;
  }

  // Waits for its end, for as long as it gets on with its work.
  ChildEnd Wait(std::chrono::milliseconds still = kStill) { return WaitFor(nullptr, still); }
  // The same for a child whose work is done in part by another process (a
  // service it stops and starts): it also goes on while `beside` gets on.
  ChildEnd Wait(WorkWatch beside, std::chrono::milliseconds still = kStill) { return WaitFor(&beside, still); }

  // Waits until the condition holds, for as long as the child gets on; the
  // condition's value at the end (when the child ended first, its end is
  // known; when it stood still, it still runs).
  bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds still = kStill) {
    if (end_) return cond();
    WorkWatch watch(pid_, still);
    off_t heard = OutputSize();
    while (!cond()) {
      if (Collect(WNOHANG) || !Listen(watch, heard)) return cond();
      if (!watch.GetsOn()) {
        Runs();
        return cond();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // Sends the signal and waits for its end as Wait does.
  ChildEnd Stop(int sig = SIGTERM, std::chrono::milliseconds still = kStill) {
    if (!end_) ::kill(pid_, sig);
    return Wait(still);
  }
  // Ends it at once (SIGKILL) with everything it started, and collects it.
  ChildEnd Kill() {
    if (!end_) {
      KillAll();
      Collect(0);
    }
    return *end_;
  }

  // What it has written so far, at most ChildOptions::max_output bytes.
  std::string Output() const {
    std::string text;
    if (output_fd_ < 0 && output_file_.empty()) return text;
    const int fd = output_fd_ >= 0 ? output_fd_ : ::open(output_file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[65536];
    off_t at = 0;
    for (ssize_t n; at < max_output_ && (n = ::pread(fd, buf, std::min<off_t>(sizeof buf, max_output_ - at), at)) > 0;
         at += n) {
      text.append(buf, static_cast<size_t>(n));
    }
    if (fd != output_fd_) ::close(fd);
    return text;
  }

 private:
  void Release() {
    if (pid_ > 0) Kill();
    if (output_fd_ >= 0) ::close(output_fd_);
    output_fd_ = -1;
  }

  void Start(const std::vector<std::string>& args, const ChildOptions& options) {
    end_.reset();
    auto refuse = [&](const std::string& why) {
      pid_ = 0;
      end_ = ChildEnd{.output = (args.empty() ? std::string("no program") : args[0]) + ": " + why};
    };
    if (args.empty()) return refuse("nothing to run");
    max_output_ = options.max_output;
    const std::string program = FindProgram(args[0]);
    if (program.empty()) return refuse(std::strerror(ENOENT));
    // Everything the new process needs is made before the fork: until its
    // program starts it only makes system calls. Its descriptors are above
    // the standard ones, so that putting one in place never overwrites
    // another.
    int out = -1;
    if (!options.shown) {
      if (options.output_file.empty()) {
        out = output_fd_ = AboveStandard(::memfd_create("child-output", MFD_CLOEXEC));
      } else {
        output_file_ = options.output_file;
        out = AboveStandard(::open(output_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
      }
      if (out < 0) return refuse(std::string("no place for its output: ") + std::strerror(errno));
    }
    const int null = AboveStandard(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // The start of its program failed: the error number, written by the
    // new process (the pipe closes unwritten when the program starts).
    int failed[2] = {-1, -1};
    if (null < 0 || ::pipe2(failed, O_CLOEXEC) != 0) {
      const int err = errno;
      if (null >= 0) ::close(null);
      if (out >= 0 && out != output_fd_) ::close(out);
      return refuse(std::strerror(err));
    }
    failed[1] = AboveStandard(failed[1]);
    rlimit file_size{};
    ::getrlimit(RLIMIT_FSIZE, &file_size);
    file_size.rlim_cur = file_size.rlim_max =
        std::min<rlim_t>(file_size.rlim_max, static_cast<rlim_t>(max_output_) + 1);
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    struct sigaction xfsz {};
    ::sigaction(SIGXFSZ, nullptr, &xfsz);
    const bool xfsz_ignored = xfsz.sa_handler == SIG_IGN;
    // The death of the thread that starts it ends it: only the main thread's
    // is the test's own end.
    const bool from_main_thread = ::gettid() == ::getpid();
    const pid_t parent = ::getpid();
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char** const env = environ;

    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      if (from_main_thread && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)) ::_exit(127);
      if (xfsz_ignored) ::signal(SIGXFSZ, SIG_DFL);
      int err = 0;
      if (::setrlimit(RLIMIT_CORE, &core) != 0 || (out >= 0 && ::setrlimit(RLIMIT_FSIZE, &file_size) != 0) ||
          ::dup2(null, 0) < 0 || (out >= 0 && (::dup2(out, 1) < 0 || ::dup2(out, 2) < 0))) {
        err = errno;
      } else {
        ::execve(program.c_str(), argv.data(), env);
        err = errno;
      }
      [[maybe_unused]] const ssize_t told = ::write(failed[1], &err, sizeof err);
      ::_exit(127);
    }
    const int fork_error = errno;
    ::close(failed[1]);
    ::close(null);
    if (out >= 0 && out != output_fd_) ::close(out);
    if (pid < 0) {
      ::close(failed[0]);
      return refuse(std::string("fork: ") + std::strerror(fork_error));
    }
    // Made the group's leader here too, so that the group is there whichever
    // of the two runs first (once its program runs, this is refused).
    ::setpgid(pid, pid);
    int err = 0;
    ssize_t n;
    while ((n = ::read(failed[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(failed[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      return refuse(std::strerror(err));
    }
    pid_ = pid;
    group_ = pid;
  }

  // The program as execvp would find it: a name without "/" is looked for in
  // PATH; empty when it is not found there.
  static std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    if (name.empty()) return {};
    const char* path = ::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "/bin:/usr/bin";
    for (size_t at = 0; at <= dirs.size();) {
      const size_t end = std::min(dirs.find(':', at), dirs.size());
      const std::string dir = end > at ? dirs.substr(at, end - at) : ".";
      const std::string candidate = dir + "/" + name;
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
      at = end + 1;
    }
    return {};
  }

  // The descriptor moved above 0, 1 and 2 (kept close-on-exec).
  static int AboveStandard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
  }

  // Kills it, its group and every process below it (those found before any
  // is killed, while it still holds them).
  void KillAll() {
    std::vector<pid_t> below;
    TreeCpuMs(pid_, &below);
    if (group_ > 0) ::kill(-group_, SIGKILL);
    ::kill(pid_, SIGKILL);
    for (pid_t p : below) {
      if (p != ::getpid()) ::kill(p, SIGKILL);
    }
  }

  // Once it has been collected: waits until no process of its group runs any
  // more, killing what is left (those left hold the group's number, so that
  // it names no other group). A killed process ends as soon as it runs; one
  // that has not ended after a span of the clock is held by the kernel, and
  // is left.
  void EndGroup() {
    const pid_t group = std::exchange(group_, 0);
    if (group <= 0 || ::kill(-group, 0) != 0) return;
    const auto net = std::chrono::steady_clock::now() + kStill;
    while (!ProcessesOfGroup(group).empty() && std::chrono::steady_clock::now() < net) {
      ::kill(-group, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Takes its status when it has ended (`flags`: 0 to wait for its end,
  // WNOHANG not to); true once it is known. What it left running in its
  // group is killed first, while its status is still untaken.
  bool Collect(int flags) {
    if (end_) return true;
    siginfo_t info{};
    int seen;
    while ((seen = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | flags)) < 0 && errno == EINTR) {
    }
    if (seen == 0 && info.si_pid == 0) return false;
    if (seen == 0 && group_ > 0) {
      ::kill(-group_, SIGKILL);
    } else if (seen != 0 && !ProcessesOfGroup(group_).empty()) {
      ::kill(-group_, SIGKILL);  // its status went elsewhere; those left hold the group's number
    }
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    EndGroup();
    ChildEnd end;
    if (got < 0) {
      end.way = ChildEnd::Way::Lost;
    } else if (WIFEXITED(status)) {
      end.way = ChildEnd::Way::Exited;
      end.code = WEXITSTATUS(status);
    } else {
      end.way = ChildEnd::Way::Signalled;
      end.signal = WTERMSIG(status);
    }
    // A process of its group ended by the limit on its output's size, or one
    // that ignored it and was killed with the group.
    if (OutputSize() > max_output_) end.way = ChildEnd::Way::TooMuch;
    end.output = Output();
    end_ = std::move(end);
    pid_ = 0;
    return true;
  }

  ChildEnd WaitFor(WorkWatch* beside, std::chrono::milliseconds still) {
    if (end_) return *end_;
    WorkWatch watch(pid_, still);
    off_t heard = OutputSize();
    while (!Collect(WNOHANG) && Listen(watch, heard)) {
      const bool on = watch.GetsOn();
      const bool others = beside != nullptr && beside->GetsOn();
      if (!on && !others && Runs()) {
        Kill();
        end_->way = ChildEnd::Way::StoodStill;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return *end_;
  }

  // Output that grew since the last look counts as something new said;
  // false once there is too much of it (the child is killed then, with what
  // it started).
  bool Listen(WorkWatch& watch, off_t& heard) {
    const off_t size = OutputSize();
    if (size > max_output_) {
      Kill();
      end_->way = ChildEnd::Way::TooMuch;
      return false;
    }
    if (size != heard) {
      heard = size;
      watch.Heard();
    }
    return true;
  }
  off_t OutputSize() const {
    struct stat st {};
    if (output_fd_ >= 0) return ::fstat(output_fd_, &st) == 0 ? st.st_size : 0;
    if (output_file_.empty()) return 0;
    return ::stat(output_file_.c_str(), &st) == 0 ? st.st_size : 0;
  }

  pid_t pid_ = 0;
  pid_t group_ = 0;     // its process group, ended with it; 0 when it has none of its own
  int output_fd_ = -1;  // the memory file that keeps its output
  std::filesystem::path output_file_;
  off_t max_output_ = 0;
  std::optional<ChildEnd> end_ = ChildEnd{};  // none while it runs
};

// Runs the program to its end, for as long as it gets on with its work.
inline ChildEnd RunChild(const std::vector<std::string>& argv, const ChildOptions& options = {},
                         std::chrono::milliseconds still = Child::kStill) {
  return Child(argv, options).Wait(still);
}

}  // namespace velta::testing
