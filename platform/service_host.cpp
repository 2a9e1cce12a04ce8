/*
 * Runs a service module as a single-instance process, optionally detached from the program that
 * launched it. RunService parses the arguments, exports the root, forks unless told to stay in the
 * foreground, then builds the module and hands it to the host's Run. Run takes the lock, writes
 * the pid file, installs the signal handlers and drives the module through start, main loop and
 * stop. Handlers just put a byte into a process-wide pipe; the main loop must call ProcessRequests
 * to turn those bytes into stop, pause or continue. The launching process learns the outcome as
 * one byte over a second pipe.
 */
#include "platform/service_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace velta::platform {

namespace fs = std::filesystem;

namespace {

// The self-pipe of the signal handlers: each signal writes its number.
int g_signal_pipe[2] = {-1, -1};

// Restricted to async-signal-safe work, since it can interrupt any code. errno is put back so that
// an interrupted call still sees its own error.
void OnSignal(int sig) {
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  if (g_signal_pipe[1] >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &b, 1);
  }
  errno = saved;
}

// Single bits, so that one drain can report a stop together with a pause or a continue.
constexpr int kReqStop = 1;
constexpr int kReqPause = 2;
constexpr int kReqContinue = 4;

// The run folder's small files (pid, state): a reader sees the old text or
// the new one. They last no longer than the run, so nothing is synced.
bool WriteSmallFile(const fs::path& file, const std::string& text) {
  PlaceOptions options;
  options.mode = 0644;
  options.durable = false;
  try {
    PlaceFile(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), file, options);
    return true;
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace

fs::path ServiceRunFolder() {
  const char* v = std::getenv("VELTA_RUN_DIR");
  // An empty variable counts as unset.
  if (v != nullptr && *v != '\0') return fs::path(v);
  return fs::path("/run/velta");
}

fs::path ServicePidFile(const std::string& name) { return ServiceRunFolder() / (name + ".pid"); }
fs::path ServiceReadyMarker(const std::string& name) { return ServiceRunFolder() / (name + ".ready"); }
fs::path ServiceLockFile(const std::string& name) { return ServiceRunFolder() / (name + ".lock"); }

std::optional<ServiceOptions> ParseServiceCommandLine(const std::vector<std::string>& args, std::string* error) {
  ServiceOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--foreground") {
      o.foreground = true;
    } else if (a == "--root") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        if (error) *error = "--root needs a folder";
        return std::nullopt;
      }
      // Steps over the value as well: with {"--root", "/srv/a"} i goes from 0 to 1 here, and the
      // loop then ends at 2.
      o.root = fs::path(args[++i]);
    } else {
      if (error) *error = "unknown argument: " + a;
      return std::nullopt;
    }
  }
  return o;
}

ServiceHost::ServiceHost(std::string name) : name_(std::move(name)) {}

ServiceHost::~ServiceHost() {
  // Closing the descriptor releases the flock; the lock file itself stays in the run folder.
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void ServiceHost::SetReady(bool ready) {
  const fs::path marker = ServiceReadyMarker(name_);
  if (ready) {
    WriteSmallFile(marker, "");
  } else {
    ::unlink(marker.c_str());
  }
}

// Empties the pipe until the non-blocking read finds nothing more. Of pause and continue the later
// one wins, while a stop is kept: SIGUSR1 then SIGUSR2 gives 4, SIGTERM then SIGUSR1 gives 3.
int ServiceHost::DrainSignals() {
  int req = 0;
  if (g_signal_pipe[0] < 0) return req;
  unsigned char buf[64];
  for (;;) {
    const ssize_t n = ::read(g_signal_pipe[0], buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      switch (buf[i]) {
        case SIGTERM:
        case SIGINT: req |= kReqStop; break;
        case SIGUSR1: req = (req & ~kReqContinue) | kReqPause; break;
        case SIGUSR2: req = (req & ~kReqPause) | kReqContinue; break;
        default: break;
      }
    }
  }
  return req;
}

void ServiceHost::RequestStop() {
  // Set directly as well, so the stop holds even before Run has created the pipe, when OnSignal
  // writes nothing.
  terminated_.store(true);
  OnSignal(SIGTERM);  // wakes a waiting loop
}

// Leaves the signal bytes in the pipe for DrainSignals. A negative time-out becomes 0, because
// poll would take it as waiting without limit.
bool ServiceHost::Wait(int timeout_ms, const std::vector<int>& extra_fds) {
  std::vector<pollfd> fds;
  if (g_signal_pipe[0] >= 0) fds.push_back({g_signal_pipe[0], POLLIN, 0});
  for (int fd : extra_fds) {
    if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  }
  ::poll(fds.data(), fds.size(), timeout_ms < 0 ? 0 : timeout_ms);
  // The signal pipe, when open, was pushed first, so index 0 is its entry and not one of the extra
  // descriptors.
  return g_signal_pipe[0] >= 0 && (fds[0].revents & POLLIN) != 0;
}

void ServiceHost::ProcessRequests() {
  int req = DrainSignals();
  // Stop is tested first: a drained value of 3 (stop and pause) ends the service without pausing
  // it. A continue with no pause in force is dropped.
  if (req & kReqStop) {
    terminated_.store(true);
    return;
  }
  if (!(req & kReqPause) || module_ == nullptr) return;
  // A pause holds here until continue or stop; the host says it is paused
  // once the module has paused and the service no longer says it is ready.
  SetReady(false);
  module_->Pause();
  paused_.store(true);
  for (;;) {
    Wait(1000);
    req = DrainSignals();
    if (req & kReqStop) {
      terminated_.store(true);
      // The module is not continued before a stop, so its Stop must cope with a paused module.
      paused_.store(false);
      return;
    }
    if (req & kReqContinue) break;
  }
  paused_.store(false);
  const bool ok = module_->Continue();
  // If Continue fails, the marker stays away but the main loop goes on.
  SetReady(ok);
}

int ServiceHost::Run(ServiceModule& module) {
  std::error_code ec;
  const fs::path run = ServiceRunFolder();
  fs::create_directories(run, ec);
  // O_CLOEXEC keeps programs executed by the service from inheriting the lock, and O_NOFOLLOW
  // refuses a symbolic link as the lock file.
  lock_fd_ = ::open(ServiceLockFile(name_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (lock_fd_ < 0) {
    std::cerr << name_ << ": cannot open the lock file " << ServiceLockFile(name_) << ": " << std::strerror(errno)
              << "\n";
    if (OnStarted) OnStarted(false);
    return kServiceExitStartFailed;
  }
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    std::cerr << name_ << ": another instance is running\n";
    // Returns before the pid file and marker are touched, as they belong to the running instance.
    // OnStarted is not called; RunService reports this code itself.
    return kServiceExitAlreadyRunning;
  }
  if (!WriteSmallFile(ServicePidFile(name_), std::to_string(::getpid()) + "\n")) {
    std::cerr << name_ << ": cannot write the pid file " << ServicePidFile(name_) << "\n";
    if (OnStarted) OnStarted(false);
    return kServiceExitStartFailed;
  }
  ::unlink(ServiceReadyMarker(name_).c_str());

  if (g_signal_pipe[0] < 0) {
    // Must exist before the handlers are installed. Non-blocking mode lets DrainSignals end on an
    // empty pipe and keeps a handler from hanging on a full one.
    if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      if (OnStarted) OnStarted(false);
      return kServiceExitStartFailed;
    }
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) ::sigaction(sig, &sa, nullptr);
  // With SIGPIPE ignored, writing to a closed pipe or socket fails with EPIPE instead of killing
  // the service.
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  ::sigaction(SIGPIPE, &ign, nullptr);

  module_ = &module;
  const bool started = module.Start();
  // Written before OnStarted, so the marker is already in place when the launching process exits
  // with 0.
  SetReady(started);
  if (OnStarted) OnStarted(started);
  if (!started) {
    // A service that cannot listen is of no use: end so that the service
    // manager sees the failure.
    std::cerr << name_ << ": the service could not start\n";
    // Stop also runs after a failed Start, so it must cope with a partly started module.
    module.Stop();
    module_ = nullptr;
    ::unlink(ServicePidFile(name_).c_str());
    return kServiceExitStartFailed;
  }
  module.Execute(*this);
  SetReady(false);
  module.Stop();
  module_ = nullptr;
  ::unlink(ServicePidFile(name_).c_str());
  return kServiceExitOk;
}

int RunService(const std::string& name, const std::vector<std::string>& args,
               const std::function<std::unique_ptr<ServiceModule>()>& make_module) {
  std::string error;
  auto options = ParseServiceCommandLine(args, &error);
  if (!options) {
    std::cerr << name << ": " << error << "\nusage: " << name << " [--foreground] [--root <installation root>]\n";
    return kServiceExitUsage;
  }
  if (options->root) {
    std::error_code ec;
    // Made absolute against the current folder and exported before make_module runs, so the module
    // sees it from its construction on.
    const fs::path root = fs::absolute(*options->root, ec);
    ::setenv("VELTA_ROOT", (ec ? *options->root : root).c_str(), 1);
  }
  int status_pipe[2] = {-1, -1};
  if (!options->foreground) {
    if (::pipe2(status_pipe, O_CLOEXEC) != 0) return kServiceExitStartFailed;
    const pid_t child = ::fork();
    if (child < 0) return kServiceExitStartFailed;
    if (child > 0) {
      // The starting process: wait for the service's word.
      ::close(status_pipe[1]);
      unsigned char b = 0;
      ssize_t n;
      do {
        // The parent has closed its own write end, so a child that dies without reporting makes
        // this read return 0 instead of blocking.
        n = ::read(status_pipe[0], &b, 1);
      } while (n < 0 && errno == EINTR);
      ::close(status_pipe[0]);
      // The byte is the exit code itself: 3 from the child makes the launching process exit with
      // 3.
      if (n == 1) return b;
      int st = 0;
      ::waitpid(child, &st, WNOHANG);
      return kServiceExitStartFailed;
    }
    ::close(status_pipe[0]);
    ::setsid();
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
      // A descriptor of 2 or below is itself one of the standard streams and must stay open.
      if (null_fd > 2) ::close(null_fd);
    }
  }
  ServiceHost host(name);
  const int notify_fd = status_pipe[1];
  host.OnStarted = [notify_fd](bool ok) {
    if (notify_fd < 0) return;
    const unsigned char b = ok ? kServiceExitOk : kServiceExitStartFailed;
    [[maybe_unused]] const ssize_t n = ::write(notify_fd, &b, 1);
  };
  int rc;
  {
    // The inner scope destroys the module before the host, so the lock is still held while the
    // module is torn down.
    std::unique_ptr<ServiceModule> module = make_module();
    rc = host.Run(*module);
    if (rc == kServiceExitAlreadyRunning && notify_fd >= 0) {
      const unsigned char b = kServiceExitAlreadyRunning;
      [[maybe_unused]] const ssize_t n = ::write(notify_fd, &b, 1);
    }
  }
  if (notify_fd >= 0) ::close(notify_fd);
  return rc;
}

}  // namespace velta::platform
