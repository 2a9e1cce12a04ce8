// The self-updater's two commands: replacing the update service's program
// while the service is stopped (TServiceUpdater), and starting the update
// client again once its replacement is in place (TClientUpdater).
//
// Command line (arguments by position; the first compared exactly):
//   -service <service name> <service program> <new program>
//   -client  <client program> <temporary file> <parameters for the client>
// Anything else does nothing.
//
// A failed service update is recorded in "SelfUpdate.json" of the update
// folder for the service's next start.
//
// Settings under "Software\KRM\Update" (machine):
//   "ServiceManager"       "pidfile" (default) or "systemd"
//   "ServiceUser"          the account of a systemd unit (default "velta-update")
//   "ServiceWaitTimeout"   seconds to wait for the service to stop or start (120)
//   "ClientUpdateTimeout"  seconds to wait for the client's replacement (600)
// The pid-file back end keeps its service descriptors in "<root>/services";
// the service's pid file and readiness marker lie in $VELTA_RUN_DIR, else
// "/run/velta".
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/service_control.h"

namespace velta::selfupdate {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;

// The service manager that the settings name.
std::unique_ptr<platform::ServiceManager> MakeServiceManager();

class TServiceUpdater {
 public:
  TServiceUpdater(std::string service_name, std::filesystem::path exe_path, std::filesystem::path exe_path_temp,
                  platform::ServiceManager& manager);

  // Replaces the program and starts the service. The program is never left
  // truncated: it is replaced through a temporary file and a rename, and the
  // old one is kept as "<program>.bak" until the new program runs (then it
  // is removed, as is the new file once it is in place). A service that is not stopped
  // (running or still starting) is stopped first. When the new program does
  // not run after the replacement, the old program is put back (and started
  // again when the update had stopped the service), and the new file is
  // kept. Failures are written
  // to `errors` and, when ResultFile is set, into that file ("Result" false,
  // "Message" the reason) before the old program is started again, so that
  // the service reports the failure to its log and to the update client.
  // Answers whether the new program runs (or, for a service that was not
  // installed, whatever installing and starting answered).
  bool Update(std::ostream& errors);

  std::chrono::milliseconds wait_timeout{std::chrono::seconds(120)};
  std::filesystem::path ResultFile;

  const std::string& ServiceName() const { return fServiceName; }
  const std::filesystem::path& ServiceExePath() const { return fServiceExePath; }
  const std::filesystem::path& ServiceExePathTemp() const { return fServiceExePathTemp; }

 private:
  std::string fServiceName;
  std::filesystem::path fServiceExePath;
  std::filesystem::path fServiceExePathTemp;
  platform::ServiceManager& fManager;

  bool UpdateService(std::ostringstream& errors);
};

class TClientUpdater {
 public:
  TClientUpdater(std::filesystem::path client_path, std::filesystem::path client_path_temp,
                 std::string started_by_user_param);

  // Waits (polling once a second) while the temporary file exists, at most
  // `timeout`, then starts the client with the parameters. Answers false when
  // the wait timed out (the client is started all the same: its old program
  // is still whole) or the client could not be started.
  bool Update(std::ostream& errors);

  std::chrono::milliseconds timeout{std::chrono::seconds(600)};
  std::chrono::milliseconds poll{1000};

  const std::filesystem::path& ClientPath() const { return fClientPath; }
  const std::filesystem::path& ClientPathTemp() const { return fClientPathTemp; }
  const std::string& StartedByUserParam() const { return fStartedByUserParam; }

 private:
  std::filesystem::path fClientPath;
  std::filesystem::path fClientPathTemp;
  std::string fStartedByUserParam;
};

// The words of a parameter text: separated by blanks and tabs; a double-quoted
// part may hold blanks (the quotes themselves are dropped).
std::vector<std::string> SplitParameters(const std::string& text);

// Dispatches on args[0] (the arguments after the program name) and answers
// the exit code. Exceptions are caught and written to `out` as
// "<class>: <message>".
int RunUpdaterCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& errors);

}  // namespace velta::selfupdate
