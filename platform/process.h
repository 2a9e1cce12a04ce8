// Processes of the machine: the process list read from /proc, and starting a
// program with an argument list (never through a shell).
//
// A program is identified by its executable file: a running process counts as
// the program when the canonical path of /proc/<pid>/exe equals the canonical
// path of the program file. A file name alone never matches.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace velta::platform {

class ProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

}  // namespace velta::platform
