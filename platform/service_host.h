// The host of a long-running service process: one instance per run folder
// (a lock file), a pid file, a readiness marker once the service listens,
// and signals for stop, pause and continue.
//
// Command line of a service program built on the host:
//
//   <program> [--foreground] [--root <installation root>]
//
//   --foreground  stay attached to the terminal (tests, systemd Type=simple);
//                 without it the program detaches (new session, standard
//                 streams on /dev/null) and the starting process exits 0 once
//                 the service is ready, non-zero when it failed to start.
//   --root DIR    use DIR as the installation root (sets VELTA_ROOT before
//                 anything reads a folder).
//
// Files in the run folder ($VELTA_RUN_DIR, else "/run/velta"), for a service
// named N (the update service: "Veltasvc"):
//
//   N.lock   held with flock() for the life of the process; a second
//            instance fails at once with exit code 3
//   N.pid    the process id in decimal and a line end, written after the
//            lock is taken, removed at exit
//   N.ready  exists while the service is running and its message socket
//            exists; removed while paused and at exit
//
// Signals: SIGTERM and SIGINT stop the service (the module's Stop runs, the
// process exits 0); SIGUSR1 pauses (the module's Pause runs and the main
// loop is held); SIGUSR2 continues (the module's Continue runs).
//
// Exit codes: 0 stopped normally, 1 start failed (also when the module's
// Start answers false: its Stop runs and the process ends), 2 bad command
// line, 3 another instance holds the lock.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velta::platform {

inline constexpr int kServiceExitOk = 0;
inline constexpr int kServiceExitStartFailed = 1;
inline constexpr int kServiceExitUsage = 2;
inline constexpr int kServiceExitAlreadyRunning = 3;

// $VELTA_RUN_DIR, else "/run/velta".
std::filesystem::path ServiceRunFolder();
std::filesystem::path ServicePidFile(const std::string& name);      // <run>/<name>.pid
std::filesystem::path ServiceReadyMarker(const std::string& name);  // <run>/<name>.ready
std::filesystem::path ServiceLockFile(const std::string& name);     // <run>/<name>.lock

struct ServiceOptions {
  bool foreground = false;
  std::optional<std::filesystem::path> root;
};

// Reads the command line (argv[1..]); no value and a message on error.
std::optional<ServiceOptions> ParseServiceCommandLine(const std::vector<std::string>& args,
                                                      std::string* error = nullptr);

class ServiceHost;

// What the host drives. Start and Continue answer whether the service is
// listening (then the readiness marker is written).
class ServiceModule {
 public:
  virtual ~ServiceModule() = default;
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual bool Continue() = 0;
  // The main loop: runs until host.Terminated(); calls host.ProcessRequests()
  // on every pass.
  virtual void Execute(ServiceHost& host) = 0;
};

class ServiceHost {
 public:
  explicit ServiceHost(std::string name);
  ~ServiceHost();
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  const std::string& Name() const { return name_; }

  // Takes the lock, writes the pid file, installs the signal handlers, runs
  // module.Start, Execute and Stop. Returns the exit code. Detaching (no
  // --foreground) is done by RunService below, before this is called.
  int Run(ServiceModule& module);

  // Handles waiting stop, pause and continue requests without waiting for
  // one. A pause holds here (module.Pause, then wait for continue or stop).
  void ProcessRequests();
  bool Terminated() const { return terminated_.load(); }
  // Waits up to timeout_ms, returning early when a signal arrives or one of
  // the extra descriptors becomes readable. True when a request waits.
  bool Wait(int timeout_ms, const std::vector<int>& extra_fds = {});
  // Asks the loop to end (as SIGTERM does).
  void RequestStop();
  // Whether a pause holds the service at the moment (for tests).
  bool Paused() const { return paused_.load(); }

  // Called once with the result of module.Start (RunService uses it to let
  // the starting process go).
  std::function<void(bool)> OnStarted;

 private:
  void SetReady(bool ready);
  int DrainSignals();  // bit set of waiting requests

  std::string name_;
  ServiceModule* module_ = nullptr;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> paused_{false};
  int lock_fd_ = -1;
  bool stopped_ = false;
};

// The whole program: parses the command line, applies --root, detaches
// unless --foreground, and runs the host with the module made by make_module
// (called after --root took effect). Returns the exit code for main.
int RunService(const std::string& name, const std::vector<std::string>& args,
               const std::function<std::unique_ptr<ServiceModule>()>& make_module);

}  // namespace velta::platform
