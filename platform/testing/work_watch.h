// How a test waits for another process: for as long as that process gets on
// with its work, never for a fixed span. On a loaded machine (a build beside
// the tests, every core busy, the sanitizers) a process gets a small share of
// the processor, and what takes a second alone can take minutes; a wait that
// gives up after a fixed span fails there though the program is right. A wait
// here gives up only when the process has stood still for a whole span: it
// has ended, or over the span it said nothing new (the caller reports what it
// hears: a message, a changed progress report), it (with the processes it
// started) used less than a fortieth of a processor, and it was seen busy
// (running, waiting for a processor or for the disk) in less than a quarter
// of the looks. A starved process waits for a processor and counts as
// working; an idle service loop sleeps and uses a few milliseconds a second,
// so one that hangs, or waits for what does not come, still ends the wait.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velta::testing {

namespace work_detail {

// A file of /proc, read with plain system calls (a stream throws when the
// process goes while it reads); empty when it cannot be read.
inline std::string ReadProcFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

struct Stat {
  pid_t parent = 0;
  pid_t group = 0;       // its process group
  bool ended = true;     // gone, or a zombie
  int64_t own = 0;       // its user and system time
  int64_t children = 0;  // that of the children it has waited for
};

// The stat file of a process ("/proc/<pid>") or of one of its threads
// ("/proc/<pid>/task/<tid>").
inline Stat ReadStat(const std::string& folder) {
  Stat s;
  const std::string text = ReadProcFile(folder + "/stat");
  // The fields after the program's name (which may hold spaces and ")").
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return s;
  std::istringstream rest(text.substr(close + 1));
  std::string state, skip;
  int64_t parent = 0, group = 0;
  if (!(rest >> state >> parent >> group)) return s;
  // From the session to the major faults of the children; then the user and
  // system time of the process and of the children it waited for.
  for (int i = 0; i < 8; ++i) rest >> skip;
  int64_t user = 0, system = 0, child_user = 0, child_system = 0;
  if (!(rest >> user >> system >> child_user >> child_system)) return s;
  s.parent = static_cast<pid_t>(parent);
  s.group = static_cast<pid_t>(group);
  s.ended = state == "Z" || state == "X";
  s.own = user + system;
  s.children = child_user + child_system;
  return s;
}
inline Stat ReadStat(pid_t pid) { return ReadStat("/proc/" + std::to_string(pid)); }

// How long the calling thread has waited for a processor so far (the run
// queue's delay in its schedstat); zero where the kernel does not tell.
inline std::chrono::nanoseconds WaitedForProcessor() {
  std::istringstream in(ReadProcFile("/proc/thread-self/schedstat"));
  int64_t ran = 0, waited = 0;
  if (!(in >> ran >> waited)) return {};
  return std::chrono::nanoseconds(waited);
}

}  // namespace work_detail

// Whether a thread of the process runs, waits for a processor (both "R") or
// waits for the disk ("D"); the thread that asks is not counted.
inline bool ProcessBusy(pid_t pid) {
  std::error_code ec;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  const std::string self = std::to_string(::gettid());
  for (auto it = std::filesystem::directory_iterator(tasks, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    if (it->path().filename() == self) continue;
    const std::string text = work_detail::ReadProcFile(it->path() / "stat");
    const size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && (text[close + 2] == 'R' || text[close + 2] == 'D')) {
      return true;
    }
  }
  return false;
}

// Whether the process runs. It has ended once it is gone or a zombie whose
// threads have all ended (a process that is killed shows its first thread
// as a zombie while the others are still ending; only then can its parent
// take its status).
inline bool ProcessRuns(pid_t pid) {
  if (pid <= 0) return false;
  if (!work_detail::ReadStat(pid).ended) return true;
  std::error_code ec;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (auto it = std::filesystem::directory_iterator(tasks, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    if (!work_detail::ReadStat(it->path().string()).ended) return true;
  }
  return false;
}

// The processor time of a process in milliseconds: all its threads, the
// children it has waited for, and every process below it that still runs
// (the thread that asks is not counted); -1 when it does not run. With
// `members`, the process and those below it.
inline int64_t TreeCpuMs(pid_t pid, std::vector<pid_t>* members = nullptr) {
  if (members != nullptr) members->clear();
  if (!ProcessRuns(pid)) return -1;
  std::multimap<pid_t, std::pair<pid_t, int64_t>> children;  // parent -> (child, its ticks)
  int64_t ticks = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t p = static_cast<pid_t>(std::stol(name));
    work_detail::Stat s;
    if (p == ::getpid()) {
      // This thread's time is read first, so that it is at most what the
      // process's reads a moment later; each is rounded to ticks on its own,
      // and the rest is kept from going below nothing (which would read as
      // "not running").
      const int64_t asking = work_detail::ReadStat("/proc/self/task/" + std::to_string(::gettid())).own;
      s = work_detail::ReadStat(p);
      s.own = std::max<int64_t>(0, s.own - asking);
    } else {
      s = work_detail::ReadStat(p);
    }
    if (p == pid) {
      ticks += s.own + s.children;
    } else if (s.parent > 0) {
      children.emplace(s.parent, std::make_pair(p, s.own + s.children));
    }
  }
  std::vector<pid_t> parents{pid};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    if (members != nullptr) members->push_back(parent);
    for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
      ticks += it->second.second;
      parents.push_back(it->second.first);
    }
  }
  return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

// The processes of the process group that still run (zombies left out).
inline std::vector<pid_t> ProcessesOfGroup(pid_t group) {
  std::vector<pid_t> found;
  if (group <= 0) return found;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const work_detail::Stat s = work_detail::ReadStat(it->path().string());
    if (s.group == group && !s.ended) found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

// The first running process whose command line names the file (a program
// run by its path, or a script run by its interpreter), 0 when none: a
// source for a WorkWatch of a process the test did not start itself.
inline pid_t ProcessNaming(const std::filesystem::path& file) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream f(work_detail::ReadProcFile(it->path() / "cmdline"));
    for (std::string arg; std::getline(f, arg, '\0');) {
      if (arg != file.string()) continue;
      const pid_t pid = static_cast<pid_t>(std::stol(name));
      if (ProcessRuns(pid)) return pid;
      break;
    }
  }
  return 0;
}

// Whether a process still gets on with its work (a `still` of zero: no wait at
// all). The process is a fixed one,
// or whichever one a source names at the end of each span (a service that is
// replaced or restarted: a process of another id counts as progress; none is
// no work). Every GetsOn looks at it; GetsOn is false once a fixed process
// has ended, or once a whole `still` has passed in which Heard was not
// called, the process used less than a fortieth of a processor and was busy
// in less than a quarter of the looks (at a look: the process or one found
// below it at the end of the last span). The thread that asks is never
// counted as the process's (its reading of /proc, its waiting); what it does
// for the process it reports through Worked. Time in which that thread itself
// waited for a processor does not count toward a span: it could neither look
// nor do the process's work then (a starved test that runs a program's
// events itself). A watch says only whether the
// process still gets on: how a child of the test ended is told by
// velta::testing::Child (child_process.h), from its status.
class WorkWatch {
 public:
  WorkWatch(pid_t pid, std::chrono::milliseconds still) : fixed_(pid), still_(still) { Start(pid); }
  WorkWatch(std::function<pid_t()> source, std::chrono::milliseconds still)
      : source_(std::move(source)), still_(still) {
    Start(source_());
  }

  // The process said something new (a message, a changed report).
  void Heard() { heard_ = true; }
  // Processor time the watching thread spent on the process's work between
  // two looks (the program's events handled on it while it waits): counted
  // with the process's own. What the thread spends watching never counts.
  void Worked(std::chrono::nanoseconds cpu) { worked_ += cpu; }

  bool GetsOn() {
    if (still_.count() <= 0 || (!source_ && !ProcessRuns(fixed_))) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now - looked_ >= std::chrono::milliseconds(10)) {  // a look at most every 10 ms
      looked_ = now;
      ++looks_;
      for (pid_t p : members_) {
        if (ProcessBusy(p)) {
          ++busy_;
          break;
        }
      }
    }
    if (now - since_ < still_) return true;
    const std::chrono::nanoseconds waited = work_detail::WaitedForProcessor();
    if (asking_ != ::gettid()) {  // looked at from another thread: its own time from here
      asking_ = ::gettid();
      waited_ = waited;
    }
    if (now - since_ - (waited - waited_) < still_) return true;
    const pid_t pid = source_ ? source_() : fixed_;
    const int64_t cpu = TreeCpuMs(pid, &members_);
    const int64_t worked_ms = std::chrono::duration_cast<std::chrono::milliseconds>(worked_).count();
    const bool worked = pid != pid_ || (cpu >= 0 && cpu_ >= 0 && (cpu - cpu_ + worked_ms) * 40 >= still_.count()) ||
                        (looks_ > 0 && busy_ * 4 >= looks_);
    const bool on = worked || heard_;
    pid_ = pid;
    cpu_ = cpu;
    since_ = now;
    waited_ = waited;
    heard_ = false;
    worked_ = {};
    looks_ = busy_ = 0;
    return on;
  }

 private:
  void Start(pid_t pid) {
    pid_ = pid;
    cpu_ = TreeCpuMs(pid, &members_);
    since_ = std::chrono::steady_clock::now();
    asking_ = ::gettid();
    waited_ = work_detail::WaitedForProcessor();
  }

  pid_t fixed_ = 0;
  std::function<pid_t()> source_;
  std::chrono::milliseconds still_;
  pid_t pid_ = 0;
  int64_t cpu_ = -1;
  std::chrono::steady_clock::time_point since_;
  pid_t asking_ = 0;                   // the thread that looks
  std::chrono::nanoseconds waited_{};  // its wait for a processor at `since_`
  std::chrono::steady_clock::time_point looked_;
  bool heard_ = false;
  std::chrono::nanoseconds worked_{};  // reported by the watching thread
  std::vector<pid_t> members_;         // the process and those below it
  int64_t looks_ = 0;
  int64_t busy_ = 0;
};

// Waits until the condition holds, for as long as the watched process gets
// on (see WorkWatch); the condition's value at the end.
inline bool WaitWhileWorking(WorkWatch watch, const std::function<bool()>& cond) {
  while (!cond()) {
    if (!watch.GetsOn()) return cond();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
inline bool WaitWhileWorking(pid_t pid, const std::function<bool()>& cond, std::chrono::milliseconds still) {
  return WaitWhileWorking(WorkWatch(pid, still), cond);
}

}  // namespace velta::testing
