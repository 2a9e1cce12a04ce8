// Service control: whether a named service is installed and in which state it
// is (TServiceInfo), and installing, starting, stopping, removing it and
// replacing its program file (TServiceAdmin). Both talk to a service manager
// through the small ServiceManager interface, with two back ends:
//
//  - PidFileServiceManager: a service is installed when its descriptor file
//    "<descriptor folder>/<name>.service.json" exists (program path, display
//    name, arguments, pid file, readiness marker, wait hint; trusted only as a
//    regular file, not a link, that no one but root or the caller can
//    change). Start launches
//    the program detached in a new session (setsid) and waits for the
//    readiness marker; stop sends SIGTERM to the pid of the pid file, but only
//    after /proc/<pid>/exe has shown that the process runs the service's
//    program, and waits until it has gone. The state comes from the pid file,
//    kill(pid, 0) and the marker.
//  - SystemdServiceManager: writes a unit file and calls systemctl with an
//    argument vector (never through a shell).
//
// Failing calls are recorded through the error wrapper (LastError,
// LastErrorMessage, LastErrorMessageFull) and answered with false; nothing is
// raised for them. Every wait polls the status every clamp(hint / 10, 100 ms,
// 10 s), where hint is the service's wait hint, and gives up after the
// overall time-out (WaitTimeout).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/winapi_error.h"

namespace velta::platform {

// State codes of the status record.
inline constexpr uint32_t kServiceStopped = 1;
inline constexpr uint32_t kServiceStartPending = 2;
inline constexpr uint32_t kServiceStopPending = 3;
inline constexpr uint32_t kServiceRunning = 4;
inline constexpr uint32_t kServiceContinuePending = 5;
inline constexpr uint32_t kServicePausePending = 6;
inline constexpr uint32_t kServicePaused = 7;
inline constexpr uint32_t kServiceStateUnreadable = 0xFFFFFFFFu;

struct ServiceStatus {
  uint32_t CurrentState = 0;
  uint32_t CheckPoint = 0;
  uint32_t WaitHint = 0;  // milliseconds
};

// How one service is installed.
struct ServiceDescriptor {
  std::string DisplayName;
  std::filesystem::path ExePath;
  std::vector<std::string> Arguments;
  std::filesystem::path PidFile;    // pid-file back end only
  std::filesystem::path ReadyFile;  // pid-file back end only
  uint32_t WaitHint = 3000;         // milliseconds
};

// What the control needs of a service manager. Every operation answers false
// on failure with errno set to the reason.
class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  // False with errno ENOENT when the service is not installed.
  virtual bool OpenService(const std::string& name) = 0;
  virtual bool QueryServiceStatus(const std::string& name, ServiceStatus& status) = 0;
  // Installs the service for automatic start.
  virtual bool CreateService(const std::string& name, const ServiceDescriptor& descriptor) = 0;
  virtual bool StartService(const std::string& name) = 0;
  // Asks the service to stop; does not wait.
  virtual bool StopService(const std::string& name) = 0;
  virtual bool DeleteService(const std::string& name) = 0;
};

// ---- pid-file back end ----

class PidFileServiceManager : public ServiceManager {
 public:
  // descriptor_folder holds "<name>.service.json"; new descriptors get the
  // defaults (arguments, run folder for "<program>.pid" and "<program>.ready",
  // wait hint) given here.
  struct Options {
    std::filesystem::path descriptor_folder;
    std::filesystem::path run_folder;
    std::vector<std::string> arguments;
    uint32_t wait_hint = 3000;
  };
  explicit PidFileServiceManager(Options options);

  std::filesystem::path DescriptorFile(const std::string& name) const;
  // Reads a descriptor; false (errno set) when missing or damaged.
  bool ReadDescriptor(const std::string& name, ServiceDescriptor& descriptor) const;

  bool OpenService(const std::string& name) override;
  bool QueryServiceStatus(const std::string& name, ServiceStatus& status) override;
  bool CreateService(const std::string& name, const ServiceDescriptor& descriptor) override;
  bool StartService(const std::string& name) override;
  bool StopService(const std::string& name) override;
  bool DeleteService(const std::string& name) override;

 private:
  // The live process of the service according to its pid file, or 0.
  pid_t ServicePid(const ServiceDescriptor& d) const;
  Options options_;
  pid_t launched_ = 0;      // the process our last start launched
  pid_t stop_sent_to_ = 0;  // the process our last stop signalled
};

// ---- systemd back end ----

// One program run: the argument vector (argv[0] is the program) and what it
// answered.
struct CommandResult {
  int exit_code = -1;  // -1: could not be started or ended by a signal
  std::string output;  // standard output
};
using CommandRunner = std::function<CommandResult(const std::vector<std::string>& argv)>;

// Runs the command by posix_spawn (no shell) and collects its standard output.
CommandResult RunCommand(const std::vector<std::string>& argv);

// One argument as systemd reads it in ExecStart: in double quotes, with "\"
// and the double quote escaped, "%" doubled and "$" doubled.
std::string QuoteSystemdArgument(const std::string& argument);
// The unit file text for the service.
std::string SystemdUnitText(const ServiceDescriptor& descriptor, const std::string& user);

class SystemdServiceManager : public ServiceManager {
 public:
  struct Options {
    std::filesystem::path unit_folder = "/etc/systemd/system";
    std::string systemctl = "systemctl";
    std::string user = "velta-update";
    std::vector<std::string> arguments;  // of new units' ExecStart
    uint32_t wait_hint = 3000;
  };
  SystemdServiceManager(Options options, CommandRunner runner = RunCommand);

  std::string UnitName(const std::string& name) const { return name + ".service"; }

  bool OpenService(const std::string& name) override;
  bool QueryServiceStatus(const std::string& name, ServiceStatus& status) override;
  bool CreateService(const std::string& name, const ServiceDescriptor& descriptor) override;
  bool StartService(const std::string& name) override;
  bool StopService(const std::string& name) override;
  bool DeleteService(const std::string& name) override;

 private:
  bool Run(std::vector<std::string> argv, std::string* output = nullptr);
  Options options_;
  CommandRunner runner_;
};

// ---- the control classes ----

enum TServiceState {
  ssUnknown,
  ssError,
  ssNotInstalled,
  ssStopped,
  ssStartPending,
  ssStopPending,
  ssRunning,
  ssContinuePending,
  ssPausePending,
  ssPaused
};

enum TServiceError : unsigned { seInvalidName = 1u, seNotInstalled = 2u, seFileNotFound = 4u };
using TServiceErrors = unsigned;

class TServiceInfo : public TWinAPIConsumerPublic {
 public:
  // The manager must outlive the object.
  TServiceInfo(const std::string& service_name, ServiceManager& manager);

  const std::string& Name() const { return fName; }
  TServiceErrors Errors() const { return fErrors; }

  bool IsInstalled();
  bool GetStatus(ServiceStatus& status);
  uint32_t GetStateCode();
  bool IsRunning() { return GetStateCode() == kServiceRunning; }
  TServiceState GetState();
  std::string GetStateString() { return ServiceStateToString(GetState()); }
  static std::string ServiceStateToString(TServiceState state);

  // The overall limit of every wait for a state.
  std::chrono::milliseconds WaitTimeout() const { return fWaitTimeout; }
  void SetWaitTimeout(std::chrono::milliseconds t) { fWaitTimeout = t; }
  // The pause between two status reads for a wait hint.
  static std::chrono::milliseconds PollInterval(uint32_t wait_hint_ms);

  std::string ClassName() const override { return "TServiceInfo"; }

 protected:
  // Whether errors other than the tolerated ones are present.
  bool ErrorsExcept(TServiceErrors tolerated) const { return (fErrors & ~tolerated) != 0; }
  // Reads the status until it is `wanted`, it cannot be read, its check point
  // goes down, the service has stopped while starting, or the time-out ends.
  // Answers whether the last state read is `wanted`; `method` names the
  // caller in recorded failures.
  bool WaitForState(uint32_t wanted, ServiceStatus status, const char* method);

  std::string fName;
  TServiceErrors fErrors = 0;
  ServiceManager& fManager;
  std::chrono::milliseconds fWaitTimeout{120000};
};

class TServiceAdmin : public TServiceInfo {
 public:
  TServiceAdmin(const std::string& service_name, const std::filesystem::path& exe_path, ServiceManager& manager);

  const std::filesystem::path& ExePath() const { return fExePath; }

  bool Install();
  bool Start();
  bool Stop();
  bool Uninstall();
  // Stops the service when it is installed and not stopped (running, or
  // starting, pausing, continuing, paused), then copies the file over the
  // program (ReplaceServiceExe); nothing is copied when it cannot be
  // stopped. Whether the service was stopped is reported through `stopped`
  // when given.
  bool ReplaceExe(const std::filesystem::path& copy_from, bool* stopped = nullptr);
  // Restores the program from its backup "<program>.bak" (after a replacement
  // that must be undone).
  bool RestoreExe();

  std::string ClassName() const override { return "TServiceAdmin"; }

 private:
  std::filesystem::path fExePath;
};

// Replaces `program` by a copy of `source` without ever leaving a truncated
// program: the source is copied to a temporary file beside the program, which
// gets the old program's permission bits (0755 for a new one) and is synced;
// the old program is kept as "<program>.bak"; then the temporary file is
// renamed over the program. On failure the program is as it was, no temporary
// file is left, and errno tells why.
bool ReplaceServiceExe(const std::filesystem::path& source, const std::filesystem::path& program);
std::filesystem::path BackupPathOf(const std::filesystem::path& program);

}  // namespace velta::platform
