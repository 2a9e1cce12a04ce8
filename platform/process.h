// Processes of the machine: the process list read from /proc, and starting a
// program with an argument list (never through a shell), on its own or run to
// its end under limits of time and memory.
//
// A program is identified by its executable file: a running process counts as
// the program when the canonical path of /proc/<pid>/exe equals the canonical
// path of the program file. A file name alone never matches.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velta::platform {

class ProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The processor time the calling thread has used so far (its own clock:
// time the thread waited for a processor does not count).
std::chrono::nanoseconds ThreadCpuTime();

// The executable of a running process as the kernel reports it (with a
// trailing " (deleted)" removed); empty when the process is gone or cannot be
// inspected.
std::filesystem::path ProcessExecutable(pid_t pid);

// The ids of all processes whose executable is the program file, in the order
// of the process list. Empty when the file does not exist or none runs.
// Never throws.
std::vector<pid_t> FindProcesses(const std::filesystem::path& program);

// The last process of FindProcesses that still exists, or 0.
pid_t FindProcessID(const std::filesystem::path& program);

// Whether a process of the program runs. Never throws.
bool IsProcessRunning(const std::filesystem::path& program);

// Starts the program with the arguments (argv[1..]) by posix_spawn, in a new
// session, with standard input from /dev/null. The child is reaped in the
// background, so it never becomes a zombie of the caller. Returns the child's
// process id; throws ProcessError (naming the program) when it cannot start.
pid_t StartDetachedProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// A program run to its end under limits that the caller sets and this
// process enforces, whatever the program does: its processor time (user and
// system) and its memory are watched while it runs and it is killed the
// moment either passes its limit; the kernel's limits on processor time and
// address space (RLIMIT_CPU, RLIMIT_AS), set on the child before it is given
// its input, stop it too should this process not watch in time; its output
// is read up to a cap. It starts with `input` on its standard input, its
// standard output read back, its standard error on /dev/null, no core dump,
// in a session of its own, with `environment` (NAME=value entries) as its
// whole environment.
struct BoundedRunLimits {
  std::chrono::nanoseconds cpu{};  // processor time of the program
  // Resident memory of the program, 0 for no limit. The address space is
  // limited to this plus `address_headroom` (the program's code, libraries
  // and reserved but unused ranges); no address-space limit when
  // `address_headroom` is 0 (a program built with the address sanitizer
  // reserves terabytes it never uses).
  uint64_t memory_bytes = 0;
  uint64_t address_headroom = 0;
  std::chrono::milliseconds wall{60000};  // time on the clock, in case the program waits for ever
  size_t max_output = 4096;               // bytes of standard output kept; more ends the run
};
enum class BoundedRunEnd {
  Exited,         // ended by itself; `exit_code` says how
  Signalled,      // killed by a signal it raised or received (a crash; `signal` says which), or gone
                  // unseen (SIGCHLD ignored: `signal` 0)
  TimeRanOut,     // its processor time (or the clock's) passed the limit: killed
  OutOfMemory,    // its resident memory passed the limit: killed
  OutputTooLong,  // it wrote more than max_output bytes: killed
};
struct BoundedRunResult {
  BoundedRunEnd end = BoundedRunEnd::Exited;
  int exit_code = 0;
  int signal = 0;
  std::string output;              // its standard output, at most max_output bytes
  std::chrono::nanoseconds cpu{};  // processor time it took, from the kernel's account
  // Its largest resident memory since it started its program (the kernel's
  // high-water mark of its own memory), read while it runs: every time this
  // process looks at it and right before it is killed, so that the growth of
  // its last moments before it ends by itself may be missed.
  uint64_t peak_memory_bytes = 0;
};
// The largest resident memory of a running process since it started its
// program, from /proc/<pid>/status ("VmHWM", the high-water mark of its own
// memory, which begins anew with the program); 0 when it cannot be read. The
// kernel's account of a child's largest resident memory (ru_maxrss) would
// not do: it begins with what the process that started it held.
uint64_t PeakResidentBytes(int pid);

// ProcessError naming the program when it cannot be started.
BoundedRunResult RunBoundedProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   std::string_view input, const std::vector<std::string>& environment,
                                   const BoundedRunLimits& limits);

}  // namespace velta::platform
