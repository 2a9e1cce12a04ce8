/*
 * Installs, starts, stops, queries and removes a service, and swaps its program file. Two managers
 * do the work behind one interface: one keeps JSON descriptors and finds the process through its
 * pid file, the other writes unit files and runs systemctl. Both report failure as false with the
 * reason in errno, so nothing may disturb errno between the failing call and its report.
 * TServiceInfo and TServiceAdmin sit on top: they collect error flags that block later calls, and
 * poll the manager until a wanted state is reached or time runs out.
 */
#include "platform/service_control.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"

extern char** environ;

namespace velta::platform {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A service name is used as a file name (descriptor, unit): a plain name that
// cannot be read as an option.
bool IsUsableServiceName(const std::string& name) {
  // front() needs a non-empty name, so the plain-name test has to come first. The dash rule keeps
  // a name from reading as an option, the dot rule keeps out hidden files.
  return IsPlainFileName(name) && name.front() != '-' && name.front() != '.';
}

// Signal 0 only checks for existence; EPERM means the process exists but belongs to someone else.
// The test for pid > 0 matters because kill takes 0 and negative numbers as process groups.
bool ProcessAlive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Resolves links as far as the path exists, so two spellings of one file compare equal. When that
// fails, the path is only tidied as text.
fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : c;
}

// Whether the process runs the program file (by its executable link).
bool ProcessRunsProgram(pid_t pid, const fs::path& program) {
  const fs::path exe = ProcessExecutable(pid);
  return !exe.empty() && Canonical(exe) == Canonical(program);
}

// The pid of a pid file: a decimal number and optional blanks; 0 otherwise.
pid_t ReadPidFile(const fs::path& file) {
  // O_NONBLOCK keeps the open from hanging on a fifo, and O_NOFOLLOW refuses a symbolic link as
  // the last part of the path. The file type is checked on the open descriptor, so it cannot
  // change between check and read.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return 0;
  struct stat st {};
  char buf[32] = {};
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  long long v = 0;
  ssize_t i = 0;
  for (; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) {
    v = v * 10 + (buf[i] - '0');
    // Checked after each digit, so v stays far from overflowing and the result fits a pid. The
    // text "4711" with a newline gives 4711, while "4711x" and an empty file give 0.
    if (v > 0x7fffffff) return 0;
  }
  if (i == 0) return 0;
  for (; i < n; ++i) {
    if (buf[i] != '\n' && buf[i] != '\r' && buf[i] != ' ') return 0;
  }
  return static_cast<pid_t>(v);
}

bool ExistsNoThrow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

void RemoveNoThrow(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// The copy behind ReplaceServiceExe and RestoreExe: the program is replaced
// in one step and keeps its mode (0755 when new); errno set on failure.
bool InstallCopy(const fs::path& source, const fs::path& program, bool make_backup) {
  struct stat pst {};
  const bool had_program = ::stat(program.c_str(), &pst) == 0;
  PlaceOptions copy;
  // Keeps the permission bits together with the setuid, setgid and sticky bits of the old program.
  copy.mode = had_program ? (pst.st_mode & 07777) : 0755u;
  copy.copy = true;
  try {
    // Nothing changes unless the source can be read.
    ::close(OpenRegularFile(source));
    if (make_backup && had_program) {
      // The old program stays as "<program>.bak": a second name of the same
      // file (a copy where links are not supported).
      const fs::path backup = BackupPathOf(program);
      ::unlink(backup.c_str());
      if (::link(program.c_str(), backup.c_str()) != 0) PlaceFile(program, backup, copy);
    }
    PlaceFile(source, program, copy);
    return true;
  } catch (const FileError& e) {
    std::error_code ec;
    // Callers read errno, so it must not be 0 here. An error without a code becomes EISDIR when
    // the source is a folder and EINVAL otherwise.
    errno = e.Code() != 0 ? e.Code() : (fs::is_directory(source, ec) ? EISDIR : EINVAL);
    return false;
  }
}

}  // namespace

fs::path BackupPathOf(const fs::path& program) {
  fs::path p = program;
  // Appends to the whole name instead of replacing the extension: "app.bin" gives "app.bin.bak".
  p += ".bak";
  return p;
}

bool ReplaceServiceExe(const fs::path& source, const fs::path& program) { return InstallCopy(source, program, true); }

// ---------------------------------------------------------------------------
// pid-file back end

PidFileServiceManager::PidFileServiceManager(Options options) : options_(std::move(options)) {}

fs::path PidFileServiceManager::DescriptorFile(const std::string& name) const {
  return options_.descriptor_folder / (name + ".service.json");
}

// Fills d only when the whole descriptor is valid; on failure d is untouched and errno tells why:
// EINVAL for the name, ENOENT for a missing file, EPERM for a refused one, EBADMSG for bad
// contents.
bool PidFileServiceManager::ReadDescriptor(const std::string& name, ServiceDescriptor& d) const {
  if (!IsUsableServiceName(name)) {
    errno = EINVAL;
    return false;
  }
  // The descriptor names the program that a start runs: it is taken only
  // from a regular file that no one but root or this user can change.
  const fs::path file = DescriptorFile(name);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    // With O_NOFOLLOW a symbolic link fails with ELOOP, which is reported as EPERM like the other
    // refusals below.
    if (errno != ENOENT) errno = errno == ELOOP ? EPERM : errno;
    return false;
  }
  struct stat st {};
  // Mode 0644 passes, while 0664 is refused because 022 covers the write bits of group and others.
  // The size limit of 1 MiB bounds the buffer allocated next.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 022) != 0 ||
      (st.st_uid != 0 && st.st_uid != ::geteuid()) || st.st_size > (1 << 20)) {
    ::close(fd);
    errno = EPERM;
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // read may deliver less than asked for or be interrupted, so it is repeated. If the file has
  // shrunk meanwhile, the buffer is cut to what arrived and the parser decides.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  try {
    const Json j = Json::parse(bytes.begin(), bytes.end());
    ServiceDescriptor r;
    // at() throws for a missing field and get() for a wrong type, so every field is required. Both
    // end in the catch below as EBADMSG.
    r.DisplayName = j.at("DisplayName").get<std::string>();
    r.ExePath = j.at("ExePath").get<std::string>();
    r.Arguments = j.at("Arguments").get<std::vector<std::string>>();
    r.PidFile = j.at("PidFile").get<std::string>();
    r.ReadyFile = j.at("ReadyFile").get<std::string>();
    r.WaitHint = j.at("WaitHint").get<uint32_t>();
    if (r.ExePath.empty() || r.PidFile.empty() || r.ReadyFile.empty()) throw std::runtime_error("empty");
    d = std::move(r);
    return true;
  } catch (const std::exception&) {
    errno = EBADMSG;
    return false;
  }
}

bool PidFileServiceManager::OpenService(const std::string& name) {
  ServiceDescriptor d;
  return ReadDescriptor(name, d);
}

// Returns 0 unless the pid file names a living process that runs this service's program. The
// program check matters because pids are reused and the file can outlive its process.
pid_t PidFileServiceManager::ServicePid(const ServiceDescriptor& d) const {
  const pid_t pid = ReadPidFile(d.PidFile);
  if (pid <= 0 || !ProcessAlive(pid) || !ProcessRunsProgram(pid, d.ExePath)) return 0;
  return pid;
}

bool PidFileServiceManager::QueryServiceStatus(const std::string& name, ServiceStatus& status) {
  ServiceDescriptor d;
  if (!ReadDescriptor(name, d)) return false;
  status = ServiceStatus{};
  status.WaitHint = d.WaitHint;
  const pid_t pid = ServicePid(d);
  if (pid != 0) {
    // The process itself does not show that it has been told to stop, so the pid signalled by
    // StopService is remembered. That memory lives in this object: another manager object sees the
    // service as still running.
    if (pid == stop_sent_to_) {
      status.CurrentState = kServiceStopPending;
    } else {
      status.CurrentState = ExistsNoThrow(d.ReadyFile) ? kServiceRunning : kServiceStartPending;
    }
  } else if (launched_ != 0 && ProcessAlive(launched_) && ProcessRunsProgram(launched_, d.ExePath)) {
    // Launched, but the pid file is not written yet.
    status.CurrentState = kServiceStartPending;
  } else {
    status.CurrentState = kServiceStopped;
  }
  return true;
}

bool PidFileServiceManager::CreateService(const std::string& name, const ServiceDescriptor& descriptor) {
  if (!IsUsableServiceName(name) || descriptor.ExePath.empty()) {
    errno = EINVAL;
    return false;
  }
  if (ExistsNoThrow(DescriptorFile(name))) {
    errno = EEXIST;
    return false;
  }
  // Empty fields are filled from the options before writing, so the stored descriptor is complete
  // and later option changes do not reach it. For the program "agent" the defaults are "agent.pid"
  // and "agent.ready" in the run folder.
  ServiceDescriptor d = descriptor;
  const std::string program = d.ExePath.filename().string();
  if (d.DisplayName.empty()) d.DisplayName = name;
  if (d.Arguments.empty()) d.Arguments = options_.arguments;
  if (d.PidFile.empty()) d.PidFile = options_.run_folder / (program + ".pid");
  if (d.ReadyFile.empty()) d.ReadyFile = options_.run_folder / (program + ".ready");
  if (d.WaitHint == 0) d.WaitHint = options_.wait_hint;
  Json j;
  j["DisplayName"] = d.DisplayName;
  j["ExePath"] = d.ExePath.string();
  j["Arguments"] = d.Arguments;
  j["PidFile"] = d.PidFile.string();
  j["ReadyFile"] = d.ReadyFile.string();
  j["WaitHint"] = d.WaitHint;
  const std::string text = j.dump(2) + "\n";
  try {
    // Mode 0644 has no write bit for group or others, as ReadDescriptor demands.
    WriteFileAtomicWithMode(DescriptorFile(name), {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, 0644);
  } catch (const FileError&) {
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}

bool PidFileServiceManager::StartService(const std::string& name) {
  ServiceDescriptor d;
  if (!ReadDescriptor(name, d)) return false;
  if (ServicePid(d) != 0) {
    errno = EALREADY;
    return false;
  }
  // Files of a process that is gone must not pass for the new one's.
  RemoveNoThrow(d.ReadyFile);
  RemoveNoThrow(d.PidFile);
  if (!ExistsNoThrow(d.ExePath)) {
    errno = ENOENT;
    return false;
  }
  try {
    launched_ = StartDetachedProcess(d.ExePath, d.Arguments);
  } catch (const ProcessError&) {
    errno = ENOEXEC;
    return false;
  }
  // Forgets the earlier stop; otherwise a new process that got the same pid would be reported as
  // stopping.
  stop_sent_to_ = 0;
  return true;
}

bool PidFileServiceManager::StopService(const std::string& name) {
  ServiceDescriptor d;
  if (!ReadDescriptor(name, d)) return false;
  // ServicePid has checked /proc/<pid>/exe: a pid file that names some other
  // process (a reused pid) never gets the signal.
  const pid_t pid = ServicePid(d);
  if (pid == 0) {
    errno = ESRCH;
    return false;
  }
  // Only asks the process to end and returns at once; the waiting is done by WaitForState.
  if (::kill(pid, SIGTERM) != 0) return false;
  stop_sent_to_ = pid;
  return true;
}

bool PidFileServiceManager::DeleteService(const std::string& name) {
  if (!IsUsableServiceName(name)) {
    errno = EINVAL;
    return false;
  }
  // Removes just the descriptor. A running process is not stopped, and without the descriptor this
  // manager can no longer find it.
  return ::unlink(DescriptorFile(name).c_str()) == 0;
}

// ---------------------------------------------------------------------------
// systemd back end

CommandResult RunCommand(const std::vector<std::string>& argv) {
  CommandResult result;
  if (argv.empty()) return result;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return result;
  // A copy, because posix_spawnp wants writable char pointers. args must not change after the
  // pointers are taken.
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (std::string& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copy on descriptor 1 stays open in the child, while both original pipe ends close on exec
  // through O_CLOEXEC.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc == 0) {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      // Output beyond about 1 MiB is dropped but still read, since a child facing a full pipe
      // would block and never exit.
      if (result.output.size() < (1u << 20)) result.output.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fds[0]);
  if (rc != 0) return result;
  int status = 0;
  // The child has to be waited for even when its output is of no interest, or it would stay as a
  // zombie.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

// Quotes one word for ExecStart. Besides backslash and quote, "%" (specifiers) and "$" (variables)
// are doubled, as systemd would expand them even inside quotes: 5% becomes "5%%" with the quotes
// around it.
std::string QuoteSystemdArgument(const std::string& argument) {
  std::string r = "\"";
  for (const char c : argument) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '"': r += "\\\""; break;
      case '%': r += "%%"; break;
      case '$': r += "$$"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default: r += c;
    }
  }
  r += '"';
  return r;
}

std::string SystemdUnitText(const ServiceDescriptor& descriptor, const std::string& user) {
  // The description is one line of plain text: control characters become
  // blanks and "%" (a specifier) is doubled.
  std::string description;
  // A line break in the display name would otherwise end the Description line and start a new
  // setting.
  for (const char c : descriptor.DisplayName) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      description += ' ';
    } else if (c == '%') {
      description += "%%";
    } else {
      description += c;
    }
  }
  std::string exec = QuoteSystemdArgument(descriptor.ExePath.string());
  for (const std::string& a : descriptor.Arguments) exec += " " + QuoteSystemdArgument(a);
  std::string t;
  t += "[Unit]\n";
  t += "Description=" + description + "\n";
  t += "After=network-online.target\n";
  t += "Wants=network-online.target\n";
  t += "\n[Service]\n";
  // With this type systemd counts the service as active once its process has been started, so the
  // running state here does not mean ready, unlike the ready file of the pid-file back end.
  t += "Type=simple\n";
  t += "ExecStart=" + exec + "\n";
  // Stopping the service ends only its main process, never a self-updater
  // that the service started and that is stopping it.
  t += "KillMode=process\n";
  // A clean exit is not followed by a restart, only a failing one.
  t += "Restart=on-failure\n";
  t += "User=" + user + "\n";
  t += "\n[Install]\n";
  t += "WantedBy=multi-user.target\n";
  return t;
}

SystemdServiceManager::SystemdServiceManager(Options options, CommandRunner runner)
    : options_(std::move(options)), runner_(std::move(runner)) {}

bool SystemdServiceManager::Run(std::vector<std::string> argv, std::string* output) {
  // Callers pass only the arguments; the systemctl program from the options goes in front.
  argv.insert(argv.begin(), options_.systemctl);
  const CommandResult r = runner_(argv);
  if (output) *output = r.output;
  if (r.exit_code != 0) {
    // A negative code means that there was no normal exit, which is kept apart from a command that
    // ran and reported failure.
    errno = r.exit_code < 0 ? ECHILD : EIO;
    return false;
  }
  return true;
}

namespace {
std::string FirstLine(const std::string& s) {
  const size_t end = s.find_first_of("\r\n");
  return end == std::string::npos ? s : s.substr(0, end);
}
}  // namespace

bool SystemdServiceManager::OpenService(const std::string& name) {
  if (!IsUsableServiceName(name)) {
    errno = EINVAL;
    return false;
  }
  std::string out;
  // The exit code alone is not enough, since show also succeeds for unknown units; LoadState makes
  // the difference. The "--" ends the options, so that a unit name is not read as one.
  if (!Run({"show", "--property=LoadState", "--value", "--", UnitName(name)}, &out)) return false;
  if (FirstLine(out) != "loaded") {
    errno = ENOENT;
    return false;
  }
  return true;
}

bool SystemdServiceManager::QueryServiceStatus(const std::string& name, ServiceStatus& status) {
  if (!IsUsableServiceName(name)) {
    errno = EINVAL;
    return false;
  }
  std::string out;
  if (!Run({"show", "--property=ActiveState", "--value", "--", UnitName(name)}, &out)) return false;
  const std::string state = FirstLine(out);
  status = ServiceStatus{};
  status.WaitHint = options_.wait_hint;
  // A reloading service goes on working and counts as running. A failed one has no running process
  // and counts as stopped. Any other text gives EPROTO instead of a guess.
  if (state == "active" || state == "reloading") {
    status.CurrentState = kServiceRunning;
  } else if (state == "activating") {
    status.CurrentState = kServiceStartPending;
  } else if (state == "deactivating") {
    status.CurrentState = kServiceStopPending;
  } else if (state == "inactive" || state == "failed") {
    status.CurrentState = kServiceStopped;
  } else {
    errno = EPROTO;
    return false;
  }
  return true;
}

bool SystemdServiceManager::CreateService(const std::string& name, const ServiceDescriptor& descriptor) {
  if (!IsUsableServiceName(name) || descriptor.ExePath.empty()) {
    errno = EINVAL;
    return false;
  }
  const fs::path unit = options_.unit_folder / UnitName(name);
  if (ExistsNoThrow(unit)) {
    errno = EEXIST;
    return false;
  }
  ServiceDescriptor d = descriptor;
  if (d.DisplayName.empty()) d.DisplayName = name;
  if (d.Arguments.empty()) d.Arguments = options_.arguments;
  const std::string text = SystemdUnitText(d, options_.user);
  try {
    WriteFileAtomicWithMode(unit, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, 0644);
  } catch (const FileError&) {
    if (errno == 0) errno = EIO;
    return false;
  }
  // systemd must reread its unit files before it can enable the new one. Enabling only arranges
  // the start at boot; the service is not started here.
  return Run({"daemon-reload"}) && Run({"enable", "--", UnitName(name)});
}

bool SystemdServiceManager::StartService(const std::string& name) {
  if (!IsUsableServiceName(name)) {
    errno = EINVAL;
    return false;
  }
  return Run({"start", "--", UnitName(name)});
}

bool SystemdServiceManager::StopService(const std::string& name) {
  if (!IsUsableServiceName(name)) {
    errno = EINVAL;
    return false;
  }
  return Run({"stop", "--", UnitName(name)});
}

bool SystemdServiceManager::DeleteService(const std::string& name) {
  if (!IsUsableServiceName(name)) {
    errno = EINVAL;
    return false;
  }
  // Disabling comes first because it needs the [Install] section of the unit file. A file that is
  // already gone is accepted, and the final reload makes systemd forget the unit.
  if (!Run({"disable", "--", UnitName(name)})) return false;
  if (::unlink((options_.unit_folder / UnitName(name)).c_str()) != 0 && errno != ENOENT) return false;
  return Run({"daemon-reload"});
}

// ---------------------------------------------------------------------------
// control classes

TServiceInfo::TServiceInfo(const std::string& service_name, ServiceManager& manager)
    : fName(service_name), fManager(manager) {
  fRaiseExceptions = false;
  // A name that is empty or only blanks is marked invalid, and the manager is then not asked at
  // all.
  const auto first = fName.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) fErrors |= seInvalidName;
  if (fErrors == 0) IsInstalled();
}

std::chrono::milliseconds TServiceInfo::PollInterval(uint32_t wait_hint_ms) {
  // A tenth of the hint, held between 0.1 and 10 seconds: 3000 ms gives 300, a hint of 0 gives
  // 100, and 200000 gives 10000.
  return std::clamp(std::chrono::milliseconds(wait_hint_ms / 10), std::chrono::milliseconds(100),
                    std::chrono::milliseconds(10000));
}

bool TServiceInfo::IsInstalled() {
  // seNotInstalled must not block this call, as this is where the flag is cleared again once the
  // service can be opened.
  if (ErrorsExcept(seNotInstalled | seFileNotFound)) return false;
  if (fManager.OpenService(fName)) {
    fErrors &= ~seNotInstalled;
    return true;
  }
  HandleLastAPIError("IsInstalled", "OpenService", "");
  // Every failure of OpenService counts as not installed, also a descriptor that is refused or
  // malformed.
  fErrors |= seNotInstalled;
  return false;
}

bool TServiceInfo::GetStatus(ServiceStatus& status) {
  if (ErrorsExcept(seFileNotFound)) return false;
  if (!fManager.QueryServiceStatus(fName, status)) {
    HandleLastAPIError("GetStatus", "QueryServiceStatus", "");
    return false;
  }
  return true;
}

uint32_t TServiceInfo::GetStateCode() {
  ServiceStatus s;
  // Folds a failed query into the same number as the states, so callers need only one comparison.
  return GetStatus(s) ? s.CurrentState : kServiceStateUnreadable;
}

TServiceState TServiceInfo::GetState() {
  if (ErrorsExcept(seFileNotFound)) {
    return (fErrors & seNotInstalled) ? ssNotInstalled : ssUnknown;
  }
  switch (GetStateCode()) {
    case 0:
    case kServiceStateUnreadable: return ssError;
    case kServiceStopped: return ssStopped;
    case kServiceStartPending: return ssStartPending;
    case kServiceStopPending: return ssStopPending;
    case kServiceRunning: return ssRunning;
    // Neither manager in this file reports this state or the two paused ones; they are mapped for
    // other implementations of the interface.
    case kServiceContinuePending: return ssContinuePending;
    case kServicePausePending: return ssPausePending;
    case kServicePaused: return ssPaused;
    default: return ssUnknown;
  }
}

std::string TServiceInfo::ServiceStateToString(TServiceState state) {
  switch (state) {
    case ssUnknown: return "UNKNOWN";
    case ssError: return "ERROR";
    case ssNotInstalled: return "NOT INSTALLED";
    case ssStopped: return "SERVICE_STOPPED";
    case ssStartPending: return "SERVICE_START_PENDING";
    case ssStopPending: return "SERVICE_STOP_PENDING";
    case ssRunning: return "SERVICE_RUNNING";
    case ssContinuePending: return "SERVICE_CONTINUE_PENDING";
    case ssPausePending: return "SERVICE_PAUSE_PENDING";
    case ssPaused: return "SERVICE_PAUSED";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so compilers can
  // warn when a new state is left out.
  return "N/A";
}

// Polls until the wanted state is seen. The caller passes a first status, so a service that is
// already there costs no sleep. The time limit uses the steady clock, which changes of the system
// time do not move.
bool TServiceInfo::WaitForState(uint32_t wanted, ServiceStatus status, const char* method) {
  const auto deadline = std::chrono::steady_clock::now() + fWaitTimeout;
  while (status.CurrentState != wanted) {
    // A service that has stopped while it should start will not start.
    if (wanted == kServiceRunning && status.CurrentState == kServiceStopped) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      errno = ETIMEDOUT;
      HandleLastAPIError(method, "QueryServiceStatus", "The service did not reach the state in time.");
      return false;
    }
    const uint32_t checkpoint = status.CheckPoint;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(PollInterval(status.WaitHint), deadline - now));
    if (!fManager.QueryServiceStatus(fName, status)) {
      HandleLastAPIError(method, "QueryServiceStatus", "");
      return false;
    }
    // A checkpoint going backwards ends the wait, and the state just read decides the result. Both
    // managers in this file leave CheckPoint at its default, so this does not happen with them.
    if (status.CheckPoint < checkpoint) break;
  }
  return status.CurrentState == wanted;
}

TServiceAdmin::TServiceAdmin(const std::string& service_name, const fs::path& exe_path, ServiceManager& manager)
    : TServiceInfo(service_name, manager), fExePath(exe_path) {
  // The base constructor has already looked for the service by now, so a missing program file does
  // not keep seNotInstalled from being set correctly.
  if (!ExistsNoThrow(fExePath)) fErrors |= seFileNotFound;
}

bool TServiceAdmin::Install() {
  // A missing program file does block installing, since seFileNotFound is not excepted here as it
  // is in Start, Stop and Uninstall.
  if (ErrorsExcept(seNotInstalled)) return false;
  ServiceDescriptor d;
  d.DisplayName = fName;
  d.ExePath = fExePath;
  // A hint of 0 and the empty arguments and file names leave it to CreateService to fill in the
  // manager's options.
  d.WaitHint = 0;
  if (!fManager.CreateService(fName, d)) {
    HandleLastAPIError("Install", "CreateService", "");
    return false;
  }
  fErrors &= ~seNotInstalled;
  return true;
}

bool TServiceAdmin::Start() {
  if (ErrorsExcept(seFileNotFound)) return false;
  if (!fManager.StartService(fName)) {
    HandleLastAPIError("Start", "StartService", "");
    return false;
  }
  ServiceStatus status;
  if (!fManager.QueryServiceStatus(fName, status)) {
    HandleLastAPIError("Start", "QueryServiceStatus", "");
    return false;
  }
  // StartService returning true only means that the start was accepted. If the process ends early,
  // the wait sees the stopped state and returns false without using up the time limit.
  return WaitForState(kServiceRunning, status, "Start");
}

bool TServiceAdmin::Stop() {
  if (ErrorsExcept(seFileNotFound)) return false;
  if (!fManager.StopService(fName)) {
    HandleLastAPIError("Stop", "StopService", "");
    return false;
  }
  ServiceStatus status;
  if (!fManager.QueryServiceStatus(fName, status)) {
    HandleLastAPIError("Stop", "QueryServiceStatus", "");
    return false;
  }
  return WaitForState(kServiceStopped, status, "Stop");
}

bool TServiceAdmin::Uninstall() {
  if (ErrorsExcept(seFileNotFound)) return false;
  ServiceStatus status;
  if (!fManager.QueryServiceStatus(fName, status)) {
    HandleLastAPIError("Uninstall", "QueryServiceStatus", "");
    return false;
  }
  if (status.CurrentState == kServiceRunning) {
    if (!fManager.StopService(fName)) {
      HandleLastAPIError("Uninstall", "StopService", "");
      return false;
    }
    if (!fManager.QueryServiceStatus(fName, status)) {
      HandleLastAPIError("Uninstall", "QueryServiceStatus", "");
      return false;
    }
    // The end of the process has to be seen before the deletion, because the pid-file back end
    // finds the process through the descriptor.
    if (!WaitForState(kServiceStopped, status, "Uninstall")) return false;
  }
  if (!fManager.DeleteService(fName)) {
    HandleLastAPIError("Uninstall", "DeleteService", "");
    return false;
  }
  fErrors |= seNotInstalled;
  return true;
}

bool TServiceAdmin::ReplaceExe(const fs::path& copy_from, bool* stopped) {
  if (stopped) *stopped = false;
  if (ErrorsExcept(seNotInstalled | seFileNotFound)) return false;
  // Not only a running service is stopped: one that is still starting (or
  // pausing, continuing, paused) would go on running the old program over
  // the new file, and a start afterwards would find it running.
  if (IsInstalled() && GetStateCode() != kServiceStopped) {
    if (!Stop()) return false;
    // Set before the file is replaced, so the caller learns that the service is down even when the
    // replacement fails. Starting it again is left to the caller.
    if (stopped) *stopped = true;
  }
  if (!ReplaceServiceExe(copy_from, fExePath)) {
    HandleLastAPIError("ReplaceExe", "ReplaceServiceExe", "");
    return false;
  }
  return true;
}

bool TServiceAdmin::RestoreExe() {
  if (ErrorsExcept(seNotInstalled | seFileNotFound)) return false;
  // No backup is made this time: it would replace the ".bak" file that is the source here. That
  // file stays, so restoring can be repeated. The service is neither stopped nor started.
  if (!InstallCopy(BackupPathOf(fExePath), fExePath, false)) {
    HandleLastAPIError("RestoreExe", "ReplaceServiceExe", "");
    return false;
  }
  return true;
}

}  // namespace velta::platform
