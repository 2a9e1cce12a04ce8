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
// What the child writes to its standard output and error is kept (or goes to
// a file the test names) without a pipe: nothing has to be read while it
// runs, and a program it started that outlives it never writes into a pipe
// nobody reads. Its output growing counts as getting on, up to a limit: a
// child that never stops printing is killed there. Its standard input is
// /dev/null.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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
    TooMuch,     // it wrote more than ChildOptions::max_output: killed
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
      case Way::TooMuch: how = "wrote more than its output's limit: killed"; break;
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
  // which a wait would follow as work) is killed.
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
  // Ends it at once (SIGKILL) and collects it.
  ChildEnd Kill() {
    if (!end_) {
      ::kill(pid_, SIGKILL);
      Collect(0);
    }
    return *end_;
  }

  // What it has written so far.
  std::string Output() const {
    std::string text;
    if (output_fd_ < 0 && output_file_.empty()) return text;
    const int fd = output_fd_ >= 0 ? output_fd_ : ::open(output_file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[65536];
    off_t at = 0;
    for (ssize_t n; (n = ::pread(fd, buf, sizeof buf, at)) > 0; at += n) text.append(buf, static_cast<size_t>(n));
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
    int out = -1;
    if (!options.shown) {
      if (options.output_file.empty()) {
        out = output_fd_ = ::memfd_create("child-output", MFD_CLOEXEC);
      } else {
        output_file_ = options.output_file;
        out = ::open(output_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      }
      if (out < 0) return refuse(std::string("no place for its output: ") + std::strerror(errno));
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out >= 0) {
      posix_spawn_file_actions_adddup2(&actions, out, 1);
      posix_spawn_file_actions_adddup2(&actions, out, 2);
    }
    const bool search = args[0].find('/') == std::string::npos;
    const int rc = search ? ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ)
                          : ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out >= 0 && out != output_fd_) ::close(out);
    if (rc != 0) refuse(std::strerror(rc));
  }

  // Takes its status when it has ended (waitpid with `flags`); true once it
  // is known.
  bool Collect(int flags) {
    if (end_) return true;
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid_, &status, flags)) < 0 && errno == EINTR) {
    }
    if (got == 0) return false;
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
  // false once there is too much of it (the child is killed then).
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
