#include "update/service/install_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "update/service/install_folder.h"
#include "update/service/install_journal.h"
#include "update/shared/name_checks.h"
#include "update/shared/system_helpers.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

extern char** environ;

namespace velta::update {

namespace fs = std::filesystem;

namespace {

std::string U8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

std::string Format(const char* fmt, auto... args) {
  char buf[2048];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

fs::path SelfExecutable() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

bool SamePath(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec1, ec2;
  const fs::path ca = fs::weakly_canonical(a, ec1);
  const fs::path cb = fs::weakly_canonical(b, ec2);
  return (ec1 ? a : ca) == (ec2 ? b : cb);
}

std::string_view InstallErrorText(uint32_t hr) {
  switch (hr) {
    case kE_INVALID_INDEX: return "E_INVALID_INDEX";
    case kE_POINTER: return "E_POINTER";
    case kSTG_E_FILENOTFOUND: return "STG_E_FILENOTFOUND";
    case kSTG_E_ACCESSDENIED: return "STG_E_ACCESSDENIED";
    case kSTG_E_MEDIUMFULL: return "STG_E_MEDIUMFULL";
    case kSTG_E_WRITEFAULT: return "STG_E_WRITEFAULT";
    default: return "";
  }
}

// How long a module may take.
constexpr int kModuleTimeoutSeconds = 300;
constexpr const char* kModuleRunVariable = "VELTA_MODULE_RUN";

std::string MarkText(uint64_t mark) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(mark));
  return text;
}

// Reads a small file of /proc whole; empty when it cannot be read.
std::string ReadProcFile(const std::string& file, size_t limit) {
  std::string text;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0 || text.size() > limit) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// Signals (SIGKILL) every live process of a module's run: those of the
// process group `group` (0: none) but its leader (not yet reaped, it holds
// the group's number for the run), and those whose environment carries the
// run's mark `entry`. Answers how many it found.
int KillRunProcesses(pid_t group, const std::string& entry) {
  int found = 0;
  const pid_t self = ::getpid();
  const std::string nul(1, '\0');
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == self || pid == group || pid <= 1) continue;
    // "pid (comm) state ppid pgrp ...": the fields after the last ")".
    const std::string stat = ReadProcFile("/proc/" + name + "/stat", 4096);
    const size_t close = stat.rfind(')');
    char state = 0;
    long ppid = 0, pgrp = 0;
    if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3 ||
        state == 'Z') {
      continue;
    }
    bool ours = group > 0 && pgrp == group;
    if (!ours) {
      const std::string environment = nul + ReadProcFile("/proc/" + name + "/environ", size_t{4} << 20);
      ours = environment.find(nul + entry + nul) != std::string::npos;
    }
    if (!ours) continue;
    ::kill(pid, SIGKILL);
    ++found;
  }
  return found;
}

// Ends every process of a module's run and waits until none is left (at
// most `limit`): its process group, whose first process `leader` has ended
// or is killed here but is not yet reaped (so that the group's number
// cannot have passed to another group; 0: no group), and every process that
// carries the run's mark (also one that left the group). False when some
// are left.
bool EndRunProcesses(pid_t leader, const std::string& entry, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (leader > 0) ::kill(-leader, SIGKILL);
    if (KillRunProcesses(leader, entry) == 0) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Runs the argument vector in a process group of its own and waits up to
// timeout_s; the exit status, or -1 when it could not start, ended by a
// signal, ran too long or was stopped. However it ends (by itself, after
// the time-out or when run->Stop turns true), every process of the run is
// ended and waited for before this returns: the whole group and whatever
// carries the run's mark. The first process is also killed when the thread
// that waits for it ends (a killed service); a restart ends the rest by the
// mark (EndModuleProcesses).
int RunCommand(const std::vector<std::string>& args, int timeout_s, TModuleRun* run) {
  if (args.empty()) return -1;
  // Every run carries a mark of its own.
  uint64_t mark = run != nullptr ? run->Mark : 0;
  while (mark == 0) mark = std::random_device{}() | (uint64_t{std::random_device{}()} << 32);
  // Everything the child needs is made before the fork: it only makes
  // system calls.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string entry = std::string(kModuleRunVariable) + "=" + MarkText(mark);
  std::vector<char*> envp;
  envp.push_back(const_cast<char*>(entry.c_str()));
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, kModuleRunVariable, std::strlen(kModuleRunVariable)) != 0) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    if (null >= 0) ::dup2(null, 0);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (null >= 0) ::close(null);
  if (pid < 0) return -1;
  ::setpgid(pid, pid);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  int status = -1;
  for (;;) {
    // Seen ended but left unreaped: the group's number stays the run's.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) break;
    if (info.si_pid == pid) {
      status = info.si_code == CLD_EXITED ? info.si_status : -1;
      break;
    }
    const bool stop = run != nullptr && run->Stop != nullptr && run->Stop->load();
    if (stop || std::chrono::steady_clock::now() >= end) {
      if (stop) run->Interrupted = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!EndRunProcesses(pid, entry, std::chrono::seconds(kModuleTimeoutSeconds))) {
    Trace("\tNot every process of the module's run could be ended");
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  return status;
}

}  // namespace

void ClearInstallMetaData(TInstallMetaData& m) { m = TInstallMetaData{}; }

namespace {

// The mode with the executable bits (as far as the read bits go) when the
// open file starts with the ELF magic.
mode_t WithExecuteWhenElf(int fd, mode_t mode, bool* elf = nullptr) {
  unsigned char magic[4] = {};
  const bool is_elf =
      ::pread(fd, magic, 4, 0) == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
  if (elf != nullptr) *elf = is_elf;
  if (!is_elf) return mode;
  if (mode & S_IRUSR) mode |= S_IXUSR;
  if (mode & S_IRGRP) mode |= S_IXGRP;
  if (mode & S_IROTH) mode |= S_IXOTH;
  return mode;
}

}  // namespace

bool MarkExecutableWhenElf(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool elf = false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const mode_t m = WithExecuteWhenElf(fd, st.st_mode & 07777, &elf);
    if (elf) ::fchmod(fd, m);
  }
  ::close(fd);
  return elf;
}

bool TModule_RegComServer::Execute() {
  Trace("\tRegCOMServer: " + fPath.string());
  fLastError = 0;
  const std::u16string cmd_text = ReadUpdateOptionString(u"ModuleCommand", u"");
  if (!cmd_text.empty()) {
    std::vector<std::string> args;
    try {
      const auto j = nlohmann::json::parse(U8(cmd_text));
      if (!j.is_array()) throw std::runtime_error("not an array");
      for (const auto& a : j) {
        std::string s = a.get<std::string>();
        for (size_t p; (p = s.find("%1")) != std::string::npos;) s.replace(p, 2, fPath.string());
        args.push_back(std::move(s));
      }
    } catch (const std::exception& e) {
      Trace(std::string("\tModuleCommand unusable: ") + e.what());
      fLastError = EINVAL;
      return false;
    }
    const int status = RunCommand(args, kModuleTimeoutSeconds, fRun);
    if (fRun != nullptr && fRun->Interrupted) {
      Trace("\tModuleCommand ended with the service");
    } else {
      Trace("\tModuleCommand exit status " + std::to_string(status));
    }
    fLastError = status;
    return status == 0;
  }
  // Nothing downloaded is loaded into the service: the entry must name a
  // regular file of the installation, or a folder of it (a module held by a
  // folder entry of the script acts on the folder). A link is neither.
  fs::path path = fPath;
  while (!path.empty() && !path.has_filename() && path != path.root_path()) path = path.parent_path();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    fLastError = errno;
    Trace("\tRegCOMServer: file not found");
    return false;
  }
  if (!(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || !IsInsideFolder(platform::folders::Root(), path)) {
    fLastError = EPERM;
    Trace("\tRegCOMServer: not a regular file or folder inside the installation");
    return false;
  }
  Trace("\tRegCOMServer: nothing to register on this platform");
  return true;
}

bool RunModule(const std::u16string& name, const fs::path& file, int32_t& error_code, TModuleRun* run) {
  error_code = 0;
  if (name != u"RegCOMServer") return false;
  TModule_SmartRegComServer m(file, run);
  bool ok = false;
  try {
    ok = m.Execute();
  } catch (const std::exception& e) {
    Trace(std::string("\tRegCOMServer: ") + e.what());
    ok = false;
  }
  error_code = m.LastError();
  return ok;
}

bool RunModuleItem(const TExecModuleItem& item, int32_t& error_code) {
  return RunModule(item.Name, PathFromText(IncludeTrailingSlash(item.FilePath) + item.FileName), error_code);
}

bool EndModuleProcesses(uint64_t mark) {
  // Only what carries the mark is provably of that run: the number of its
  // process group may have passed to another group since.
  return EndRunProcesses(0, std::string(kModuleRunVariable) + "=" + MarkText(mark),
                         std::chrono::seconds(kModuleTimeoutSeconds));
}

bool JournalModulesOf(const std::vector<TExecModuleItem*>& list, std::vector<TInstallJournal::TModule>& out) {
  out.clear();
  for (const TExecModuleItem* m : list) {
    if (m == nullptr) continue;
    // A module of a folder acts on the folder (named without its "/"); the
    // folder of a root entry is one of the places an install may change
    // itself: a name inside it lies below that place.
    fs::path file = PathFromText(IncludeTrailingSlash(m->FilePath) + m->FileName);
    while (!file.empty() && !file.has_filename() && file != file.root_path()) file = file.parent_path();
    const bool folder = m->FileName.empty();
    if (!(InsideInstallPlaces(file) || (folder && file.is_absolute() && InsideInstallPlaces(file / "a")))) {
      Trace("\tA module acts on something outside the installation: " + U8(m->Name) + " (" + file.string() + ")");
      return false;
    }
    out.push_back(TInstallJournal::TModule{m->Name, file.string()});
  }
  return true;
}

struct TInstallManager::ThreadState {
  std::thread thread;
  std::atomic<bool> detached{false};
  std::vector<TUpdateFile> files;
  TInstallMetaData meta;
  bool success = false;
  // Nothing of the install is left to be done once its end is reported.
  bool journal_may_go = false;
  bool failed = false;  // an exception escaped
  std::string error;
  TDLProgramCollection* programs = nullptr;
  fs::path service_path;
  std::function<bool(TDLProgramCollection&)> before_install;
  std::shared_ptr<std::map<std::u16string, uint32_t>> releases;
  std::optional<uid_t> report_to;
  // The journal of the install (read by a resumed install).
  TInstallJournal journal;
  bool resume = false;
  TResumed resumed = TResumed::Journal;
  // The install left files of two releases: it needs the release installed
  // again.
  bool mixed = false;
  std::string mixed_why;

  // The client asked to cancel (the install rolls back), and the service
  // stops (a running module ends; the journal stays for the next start).
  std::atomic<bool> cancel{false};
  std::atomic<bool> stop{false};

  bool DLCSInstall();
  bool InstallSet(TDLProgramCollection& c, const fs::path& service, const fs::path& client);
  bool PlaceFile(TDLProgramCollection& c, size_t k, size_t i, TFolderHandles& folders, TUpdateFile& f);
  bool ExecuteModules();
  void Save();
  void Resume();
  void ResumeFrom(TJournalFound found);
  void Execute();
};

namespace {

std::string SysText(int e) { return e == 0 ? std::string() : std::strerror(e); }

// Adds the missing folders of `folder` (parents first) to `missing`, once
// each. False (errno ENOTDIR) when something not a folder is in the way; a
// link is never taken for a folder.
bool NoteMissingFolders(const fs::path& folder, std::vector<std::string>& missing) {
  std::vector<std::string> chain;
  const fs::path start = folder.has_filename() ? folder : folder.parent_path();
  for (fs::path f = start; !f.empty(); f = f.parent_path()) {
    if (std::find(missing.begin(), missing.end(), f.string()) != missing.end()) break;
    struct stat st {};
    if (::lstat(f.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
      }
      break;
    }
    chain.push_back(f.string());
    if (f == f.parent_path()) break;
  }
  for (size_t i = chain.size(); i-- > 0;) missing.push_back(chain[i]);
  return true;
}

// Keeps the old target under its second name: a hard link, or the old file
// itself moved aside where links are not possible. A folder to delete is
// moved aside. False with errno when that is not possible.
bool KeepOld(int folder, const TJournalEntry& e) {
  if (!e.Existed) return true;
  const std::string name = e.Name(), kept = e.KeptName();
  if (e.Kind != TJournalKind::DeleteFolder && ::linkat(folder, name.c_str(), folder, kept.c_str(), 0) == 0) {
    return true;
  }
  return ::renameat(folder, name.c_str(), folder, kept.c_str()) == 0;
}

void SyncFolders(const std::vector<fs::path>& folders) {
  for (const fs::path& f : folders) platform::SyncFolder(f);
}

const char* WriteErrorName(int err, const char* other) {
  return err == ENOSPC || err == EDQUOT ? "STG_E_MEDIUMFULL" : other;
}

}  // namespace

void TInstallManager::ThreadState::Save() {
  try {
    SaveInstallJournal(journal);
  } catch (const platform::FileError& e) {
    throw std::runtime_error(std::string("The install journal could not be written: ") + e.what());
  }
}

bool TInstallManager::ThreadState::DLCSInstall() {
  Trace("+TInstallManager.TInstallThread.DLCSInstall");
  bool result = true;
  const fs::path service = ExpandLongPath(service_path);
  const fs::path client = ExpandLongPath(PathFromText(GetUpdateClientPath()));
  Trace("\tUpdateServicePath = " + service.string());
  Trace("\tUpdateClientPath = " + client.string());
  TDLProgramCollection& c = *programs;
  c.BeginWrite();
  try {
    if (before_install && !before_install(c)) {
      Trace("\tInstall refused before any file was installed");
      result = false;
      journal_may_go = true;
    } else {
      result = InstallSet(c, service, client);
    }
  } catch (...) {
    c.EndWrite();
    throw;
  }
  c.EndWrite();
  Trace("-TInstallManager.TInstallThread.DLCSInstall");
  return result;
}

bool TInstallManager::ThreadState::InstallSet(TDLProgramCollection& c, const fs::path& service,
                                              const fs::path& client) {
  // Nothing of the machine changes until the set is written down.
  journal_may_go = true;
  if (!journal.Key) journal.Key = NewJournalKey();
  const platform::SipKey key = *journal.Key;
  // A second name for each target; none free (all tried are taken by files
  // of those names) stops the install before anything changes.
  auto suffixes_free = [&](const TJournalEntry& j, const fs::path& target) {
    if (j.Kept != 0 && (j.Kind != TJournalKind::Place || j.Temp != 0)) return true;
    Trace("\tNo free second name beside " + target.string());
    return false;
  };
  // 1. The set: every file to place (with the temporary it is written to)
  // and everything to delete, each with the second name its old version is
  // kept under, and the folders to make.
  std::vector<size_t> entry_of;   // the install file of each Place entry
  std::vector<fs::path> folders;  // to flush
  auto note_folder = [&folders](const fs::path& f) {
    if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
  };
  const auto& installs = c.Tree().InstallFiles;
  for (size_t i = 0; i < installs.size(); ++i) {
    TStructInfoItem* e = installs[i];
    if (e == nullptr || e->Inst() == nullptr) return false;
    const std::u16string target = e->Inst()->Target;
    const std::u16string packed = e->Inst()->SourceFile;
    const fs::path target_path = ExpandLongPath(PathFromText(target));
    if (SamePath(target_path, service)) {
      meta.ServiceNeedsUpdate = true;
      meta.ServiceTempPathPacked = packed;
      meta.ServiceDestPath = target;
      Trace("\tServiceNeedsUpdate");
      continue;
    }
    if (SamePath(target_path, client)) {
      meta.ClientNeedsUpdate = true;
      meta.ClientTempPathPacked = packed;
      meta.ClientDestPath = target;
      Trace("\tClientNeedsUpdate");
      continue;
    }
    TJournalEntry j;
    j.Kind = TJournalKind::Place;
    j.Target = target_path.string();
    struct stat st {};
    j.Existed = ::lstat(target_path.c_str(), &st) == 0;
    if (j.Existed) j.Id = TFileId{st.st_dev, st.st_ino};
    const int err = j.Existed ? (S_ISDIR(st.st_mode) ? EISDIR : 0) : (errno == ENOENT ? 0 : errno);
    if (err != 0 || !NoteMissingFolders(target_path.parent_path(), journal.Folders)) {
      const int e2 = err != 0 ? err : errno;
      files.push_back(TUpdateFile::Create(e->URL, target, fsInstall_Error, packed));
      Trace(Format("\tInstallDownload Error: %s (%s), %s", WriteErrorName(e2, "STG_E_ACCESSDENIED"),
                   SysText(e2).c_str(), U8(target).c_str()));
      return false;
    }
    j.Kept = FreeSuffixFor(key, target_path, "old");
    j.Temp = FreeSuffixFor(key, target_path, "tmp");
    if (!suffixes_free(j, target_path)) return false;
    journal.Entries.push_back(std::move(j));
    entry_of.push_back(i);
    journal.Downloads.push_back(PathFromText(packed).string());
    note_folder(target_path.parent_path());
  }
  for (const std::u16string& folder : c.Tree().FolderTargets) {
    if (!NoteMissingFolders(PathFromText(folder), journal.Folders)) {
      Trace("\tFolder could not be made: " + U8(folder) + " (" + SysText(errno) + ")");
      return false;
    }
  }
  for (const std::u16string& gone : c.Tree().DeleteTargets) {
    TJournalEntry j;
    const bool folder = !gone.empty() && gone.back() == u'/';
    const fs::path target = PathFromText(folder ? gone.substr(0, gone.size() - 1) : gone);
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) continue;  // already gone
    if (S_ISDIR(st.st_mode) && !folder) continue;     // the check named it
    j.Kind = folder ? TJournalKind::DeleteFolder : TJournalKind::DeleteFile;
    j.Target = target.string();
    j.Existed = true;
    j.Id = TFileId{st.st_dev, st.st_ino};
    j.Kept = FreeSuffixFor(key, target, "old");
    if (!suffixes_free(j, target)) return false;
    journal.Entries.push_back(std::move(j));
    note_folder(target.parent_path());
  }
  journal.SelfUpdate = meta.ClientNeedsUpdate || meta.ServiceNeedsUpdate;
  // What the end of the install records and reports, for a restart to do
  // the same.
  if (releases) journal.Releases = *releases;
  journal.ReportTo = report_to;
  if (meta.ServiceNeedsUpdate) {
    journal.Service =
        TInstallJournal::TProgram{PathFromText(meta.ServiceTempPathPacked), PathFromText(meta.ServiceDestPath)};
  }
  if (meta.ClientNeedsUpdate) {
    journal.Client =
        TInstallJournal::TProgram{PathFromText(meta.ClientTempPathPacked), PathFromText(meta.ClientDestPath)};
  }
  // The post-install modules, run as the install's last step (also by a
  // restart when the install is killed before they ended).
  if (IsModulesAllowed()) {
    if (!c.PrepareModules()) {
      Trace("\tPrepareModules failed");
      return false;
    }
    if (!JournalModulesOf(c.Tree().ModulesList, journal.Modules)) return false;
  }

  // The folders that hold the second names, for a restart that can read
  // no more than the journal's head.
  for (const fs::path& f : folders) journal.Places.push_back(f.string());
  // 2. The journal is on the disk before anything of the set changes; one
  // its restart could not read is never written.
  try {
    SaveInstallJournal(journal, kJournalGrowth);
  } catch (const TJournalTooLarge&) {
    Trace("\tThe install is refused before anything changed: its journal (" + std::to_string(journal.Entries.size()) +
          " files and folders) would take more than the " + std::to_string(kMaxJsonFileSize - kJournalGrowth) +
          " bytes a restart reads");
    return false;
  } catch (const platform::FileError& e) {
    Trace(std::string("\tThe install journal could not be written: ") + e.what());
    return false;
  }
  journal_may_go = false;

  bool result = true;
  size_t placed = 0;
  auto fail_sys = [&](const char* what, int err, const std::string& name) {
    result = false;
    Trace(Format("\t%s Error: %s (%s), %s", what, WriteErrorName(err, "STG_E_ACCESSDENIED"), SysText(err).c_str(),
                 name.c_str()));
  };
  // 3. The folders, then every old version under its second name (the
  // deletions take effect here), flushed. Every change goes through a
  // handle of its folder, opened without following links.
  TFolderHandles handles(InstallPlaces());
  for (size_t k = 0; result && k < journal.Folders.size(); ++k) {
    const fs::path folder(journal.Folders[k]);
    const int fd = handles.Get(folder.parent_path());
    if (fd < 0) {
      fail_sys("Folder", errno, folder.parent_path().string());
    } else if (::mkdirat(fd, folder.filename().c_str(), 0755) != 0 && errno != EEXIST) {
      fail_sys("Folder", errno, folder.string());
    }
  }
  for (size_t k = 0; result && k < journal.Entries.size(); ++k) {
    const TJournalEntry& j = journal.Entries[k];
    const int fd = handles.Get(j.Folder());
    if (fd < 0) {
      fail_sys("Folder", errno, j.Folder().string());
    } else if (!KeepOld(fd, j)) {
      fail_sys("InstallDownload", errno, j.Target);
    } else if (j.Kind == TJournalKind::DeleteFile && ::unlinkat(fd, j.Name().c_str(), 0) != 0 && errno != ENOENT) {
      fail_sys("Delete", errno, j.Target);
    }
  }
  handles.Close();
  try {
    if (result) SyncFolders(folders);
  } catch (const platform::FileError& e) {
    fail_sys("Install", e.Code(), e.what());
  }
  // 4. The new files.
  for (size_t k = 0; result && k < entry_of.size(); ++k) {
    if (cancel.load()) {
      Trace("\tInstall cancelled");
      result = false;
      break;
    }
    TUpdateFile f;
    if (PlaceFile(c, k, entry_of[k], handles, f)) ++placed;
    result = f.Status == fsInstall_Complete;
    files.push_back(std::move(f));
    c.DLCount().IncFilesDone();
  }
  handles.Close();
  // 5. The new files are on the disk before the install counts as complete.
  try {
    if (result) SyncFolders(folders);
  } catch (const platform::FileError& e) {
    result = false;
    Trace(Format("\tInstall Error: %s (%s), %s", WriteErrorName(e.Code(), "STG_E_WRITEFAULT"),
                 SysText(e.Code()).c_str(), e.what()));
  }
  if (result) {
    journal.Complete = true;
    try {
      SaveInstallJournal(journal);
    } catch (const platform::FileError& e) {
      result = false;
      Trace(std::string("\tThe install journal could not be written: ") + e.what());
    }
  }
  if (result) {
    // 6. Complete: the kept copies and the used downloads go (their
    // removals flushed). The journal stays until the end of the install
    // is recorded and reported.
    FinishInstall(journal);
    return true;
  }
  size_t lost = 0;
  const std::vector<bool> back = RollBackInstall(journal, nullptr, &lost);
  size_t placed_back = 0, as_before = 0;
  for (size_t k = 0; k < back.size(); ++k) {
    as_before += back[k];
    if (k < entry_of.size() && k < placed && back[k]) ++placed_back;
  }
  for (TUpdateFile& f : files) {
    if (f.Status == fsInstall_Complete) f.Status = fsInstall_Error;
  }
  // Whatever could not be put back yet keeps its journal for the next
  // start; what can never be put back leaves the installation mixed.
  journal_may_go = as_before + lost == back.size();
  Trace("\tInstall rolled back: " + std::to_string(placed_back) + " of " + std::to_string(placed) +
        " placed files put back as they were");
  if (lost > 0) {
    mixed = true;
    mixed_why = std::to_string(lost) + " of " + std::to_string(back.size()) +
                " files and folders could not be put back (no kept copy)";
  }
  return false;
}

// Unpacks the install file i into the temporary of journal entry k, gives
// it the mode, owner and group of the file it replaces and renames it into
// place; f tells how it went.
bool TInstallManager::ThreadState::PlaceFile(TDLProgramCollection& c, size_t k, size_t i, TFolderHandles& handles,
                                             TUpdateFile& f) {
  const TJournalEntry& j = journal.Entries[k];
  TStructInfoItem* e = c.Tree().InstallFiles[i];
  const std::u16string target = e->Inst()->Target;
  const std::u16string packed = e->Inst()->SourceFile;
  f = TUpdateFile::Create(e->URL, target, fsInstall_Error, packed);
  auto fail_sys = [&](const char* what, int err, const std::string& name) {
    Trace(Format("\t%s Error: %s (%s), %s", what, WriteErrorName(err, "STG_E_ACCESSDENIED"), SysText(err).c_str(),
                 name.c_str()));
    return false;
  };
  const int fd = handles.Get(j.Folder());
  if (fd < 0) return fail_sys("Folder", errno, j.Folder().string());
  const std::string name = j.Name(), temp = j.TempName();
  // The temporary is the install's own (named in its journal): one left by
  // an earlier try goes.
  ::unlinkat(fd, temp.c_str(), 0);
  const int out =
      ::openat(fd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(0600));
  if (out < 0) return fail_sys("InstallDownload", errno, j.Target);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{out};
  // Locked while it is written, as every temporary of an atomic write is.
  ::flock(out, LOCK_EX | LOCK_NB);
  handles.Changed();
  fs::path unpacked;
  TZlibResult zr = zrOK;
  int sys_error = 0;
  const uint32_t hr = c.Downloads().InstallDownload(i, unpacked, zr, sys_error, out);
  if (static_cast<int32_t>(hr) < 0) {
    f.Status = zr != zrOK ? fsInstall_ErrorUncompress : fsInstall_Error;
    if (!unpacked.empty()) f.LocalFile = TextFromPath(unpacked);
    std::string error(InstallErrorText(hr));
    if (error.empty()) error = std::string(HResultName(hr));
    if (sys_error != 0) error += " (" + SysText(sys_error) + ")";
    Trace(Format("\tInstallDownload Error: %s, %s", error.c_str(), U8(target).c_str()));
    return false;
  }
  // The mode, owner and group of the file it replaces (kept under its
  // second name by now), or the container's for a new file; its time.
  struct stat old {};
  const bool replaces = j.Existed && StatAt(fd, j.KeptName(), &old) && S_ISREG(old.st_mode);
  const TZPackedFileInfo& h = c.Downloads().ContainerHandler()->FileInfo();
  const mode_t mode =
      WithExecuteWhenElf(out, static_cast<mode_t>(ReplacementMode(out, replaces ? &old : nullptr, h.Attr)));
  const std::time_t mtime = platform::UnixFromDosDateTime(static_cast<uint32_t>(h.Date));
  const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  if (::fchmod(out, mode) != 0 || (mtime >= 0 && ::futimens(out, times) != 0)) {
    return fail_sys("InstallDownload", errno, j.Target);
  }
  if (j.Existed) {
    if (::renameat(fd, temp.c_str(), fd, name.c_str()) != 0) return fail_sys("InstallDownload", errno, j.Target);
  } else if (::linkat(fd, temp.c_str(), fd, name.c_str(), 0) != 0) {
    // A new file keeps its temporary as a second link until the install is
    // complete, so that a restart tells it from the disk; a file that came
    // in its place meanwhile is not replaced.
    if (errno == EEXIST || !(errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV || errno == EMLINK)) {
      return fail_sys("InstallDownload", errno, j.Target);
    }
    // No links on this file system: noted before the rename.
    if (!journal.NewFilesUnlinked) {
      journal.NewFilesUnlinked = true;
      Save();
    }
    if (::renameat2(fd, temp.c_str(), fd, name.c_str(), RENAME_NOREPLACE) != 0) {
      return fail_sys("InstallDownload", errno, j.Target);
    }
  }
  f.Status = fsInstall_Complete;
  return true;
}

bool TInstallManager::ThreadState::ExecuteModules() {
  Trace("+TInstallManager.TInstallThread.ExecuteModules");
  struct Exit {
    ~Exit() { Trace("-TInstallManager.TInstallThread.ExecuteModules"); }
  } exit_line;
  // A run that a killed service left ends before anything else, also when
  // modules are switched off since: never two runs at the same time, and
  // nothing of it outlives the install.
  const bool earlier_ended = !journal.ModuleRun || EndModuleProcesses(*journal.ModuleRun);
  if (!earlier_ended) Trace("\tThe processes of an earlier run of a module do not end");
  if (!IsModulesAllowed()) {
    Trace("\tNoModules Override");
    return true;
  }
  const int n = static_cast<int>(journal.Modules.size());
  const int first = static_cast<int>(journal.ModulesDone);
  for (int i = first; i < n; ++i) {
    const TInstallJournal::TModule& m = journal.Modules[static_cast<size_t>(i)];
    int32_t code = 0;
    bool ok = true;
    if (i == first && !earlier_ended) ok = false;
    if (ok) {
      // Marked before it starts: a restart finds the run's processes by the
      // mark.
      TModuleRun run;
      do {
        run.Mark = std::random_device{}() | (uint64_t{std::random_device{}()} << 32);
      } while (run.Mark == 0);
      run.Stop = &stop;
      journal.ModuleRun = run.Mark;
      Save();
      try {
        ok = RunModule(m.Name, m.File, code, &run);
      } catch (...) {
        ok = false;
      }
      // Stopped with the service: the run counts for nothing, the next start
      // runs the module again.
      if (run.Interrupted) return false;
    }
    if (ok) {
      Trace(Format("\t%d/%d OK: %s (%s)", i, n - 1, U8(m.Name).c_str(), m.File.c_str()));
    } else {
      Trace(Format("\tExecuteModule %d/%d Error: %s (%s), %d %s", i, n - 1, U8(m.Name).c_str(), m.File.c_str(), code,
                   code > 0 ? std::strerror(code) : ""));
    }
    journal.ModuleRun.reset();
    journal.ModulesDone = static_cast<size_t>(i) + 1;
    journal.ModulesFailed = journal.ModulesFailed || !ok;
    Save();
  }
  return !journal.ModulesFailed;
}

void TInstallManager::ThreadState::Resume() {
  Trace("+TInstallManager.TInstallThread.Resume");
  struct Exit {
    ~Exit() { Trace("-TInstallManager.TInstallThread.Resume"); }
  } exit_line;
  TJournalSearch found = FindInstallJournal();
  switch (found.Found) {
    case TJournalFound::None: resumed = TResumed::NoJournal; return;
    case TJournalFound::NotInPlace:
      // Taken on, and nothing of the installation changed: answered as an
      // install that failed.
      Trace(
          "\tAn install was taken on, but the service ended before its journal was in place: nothing of the "
          "installation changed");
      journal.ReportTo = found.Journal.ReportTo;
      resumed = TResumed::NotInPlace;
      journal_may_go = true;
      return;
    case TJournalFound::Unreadable:
      // Neither the journal nor its copy says what the install did, and no
      // head proves anything on the disk: nothing is changed, both are kept
      // aside for a person to look at, and the installation needs the
      // release installed again.
      mixed = true;
      mixed_why = "the journal of an interrupted install cannot be read (" + found.Notes[0] + "), nor its copy (" +
                  found.Notes[1] + ")";
      Trace("\tThe journal of an interrupted install cannot be read (" + found.Notes[0] + "), nor its copy (" +
            found.Notes[1] + "): the installation is left as it is; the journal is kept as " +
            InstallJournalPath().string() + ".damaged");
      SetInstallJournalAside();
      resumed = TResumed::Unreadable;
      journal_may_go = true;
      return;
    case TJournalFound::Journal:
    case TJournalFound::Head: break;
  }
  for (const std::string& note : found.Notes) Trace(note);
  journal = std::move(found.Journal);
  ResumeFrom(found.Found);
}

void TInstallManager::ThreadState::ResumeFrom(TJournalFound found) {
  const bool from_disk = found == TJournalFound::Head;
  if (journal.ServiceHandedOver) {
    // The files are in place and the end recorded: the self-updater's
    // result ends the install.
    resumed = TResumed::HandedOver;
    return;
  }
  if (!journal.Complete) {
    // Not every new file was in place: the old installation comes back.
    if (from_disk) {
      const TDiskEnd r = RollBackFromDisk(journal, &stop);
      if (stop.load()) return;
      journal_may_go = true;
      Trace("\tAn interrupted install was rolled back from what is on the disk: " + std::to_string(r.PutBack) +
            " kept copies put back, " + std::to_string(r.Removed) + " new files and temporaries removed" +
            (r.Whole ? "" : "; not everything could be put back"));
      if (!r.Whole) {
        mixed = true;
        mixed_why = "the rollback of an interrupted install from what is on the disk could not put everything back";
      }
      return;
    }
    size_t lost = 0;
    const std::vector<bool> back = RollBackInstall(journal, &stop, &lost);
    size_t as_before = 0;
    for (const bool b : back) as_before += b;
    // What can never be put back leaves nothing for a later start to do.
    journal_may_go = as_before + lost == back.size();
    if (lost > 0) {
      mixed = true;
      mixed_why = std::to_string(lost) + " of " + std::to_string(back.size()) +
                  " files and folders could not be put back (no kept copy)";
      Trace("\tAn interrupted install was rolled back: " + std::to_string(as_before) + " of " +
            std::to_string(back.size()) + " files as they were, " + std::to_string(lost) +
            " could not be put back: the installation is mixed");
    } else {
      Trace("\tAn interrupted install was rolled back: " + std::to_string(as_before) + " of " +
            std::to_string(back.size()) + " files as they were");
    }
    return;
  }
  // Every new file was in place: the install goes on from where it stood.
  if (from_disk) {
    const TDiskEnd r = FinishFromDisk(journal);
    Trace("\tAn interrupted install was finished from what is on the disk: " + std::to_string(r.PutBack + r.Removed) +
          " kept copies and temporaries removed" + (r.Whole ? "" : "; not all of them could be removed"));
  } else {
    FinishInstall(journal);
    Trace("\tAn interrupted install was finished: " + std::to_string(journal.Entries.size()) + " files in place");
  }
  if (journal.Service) {
    meta.ServiceNeedsUpdate = true;
    meta.ServiceTempPathPacked = TextFromPath(journal.Service->Packed);
    meta.ServiceDestPath = TextFromPath(journal.Service->Dest);
  }
  if (journal.Client) {
    meta.ClientNeedsUpdate = true;
    meta.ClientTempPathPacked = TextFromPath(journal.Client->Packed);
    meta.ClientDestPath = TextFromPath(journal.Client->Dest);
  }
  if (!journal.ModulesEnded() || journal.ModuleRun) {
    Trace("\tThe post-install modules of the interrupted install run now");
  }
  const bool modules = ExecuteModules();
  if (!stop.load()) {
    journal_may_go = true;
    // A journal of the older form that does not say which program
    // follows may have named the service's own: not complete.
    success = modules && (journal.ProgramsKnown || !journal.SelfUpdate);
    if (success && !journal.SelfUpdate) DeleteTempDownloadDir();
  }
}

void TInstallManager::ThreadState::Execute() {
  Trace("+TInstallManager.TInstallThread.Execute");
  try {
    if (resume) {
      Resume();
    } else if (!DLCSInstall()) {
      Trace("\tDLCSInstall: Failure");
    } else {
      Trace("\tDLCSInstall: Success");
      const bool modules = ExecuteModules();
      if (stop.load()) {
        journal_may_go = false;
      } else if (!modules) {
        Trace("\tExecuteModules: Failure");
        journal_may_go = true;
      } else {
        Trace("\tExecuteModules: Success");
        if (!meta.ClientNeedsUpdate && !meta.ServiceNeedsUpdate) DeleteTempDownloadDir();
        success = true;
        journal_may_go = true;
      }
    }
  } catch (const std::exception& e) {
    failed = true;
    error = e.what();
  } catch (...) {
    failed = true;
    error = "unknown exception";
  }
  Trace("-TInstallManager.TInstallThread.Execute");
}

TInstallManager::TInstallManager(TUpdateFileList* files, TDLProgramCollection* programs)
    : ServicePath(SelfExecutable()), fFiles(files), fDLCSPrograms(programs) {}

TInstallManager::~TInstallManager() { FreeThread(); }

int32_t TInstallManager::GetFilesDone() const { return fBusy ? fDLCSPrograms->DLCount().FilesDone() : 0; }
int32_t TInstallManager::GetFilesTotal() const { return fBusy ? fDLCSPrograms->DLCount().FilesTotal() : 0; }

void TInstallManager::FreeThread() {
  if (!fThread) return;
  // The thread runs on to its end (a module it runs is ended); its result
  // is then not reported. It owns its data, but it uses the collection, so
  // wait for it here.
  fThread->detached.store(true);
  fThread->stop.store(true);
  if (fThread->thread.joinable()) {
    if (fThread->thread.get_id() == std::this_thread::get_id()) {
      fThread->thread.detach();
    } else {
      fThread->thread.join();
    }
  }
  fThread.reset();
}

void TInstallManager::Install() {
  if (fBusy) return;
  Trace("\tInstall " + std::string(50, '-'));
  fDLCSPrograms->BeginRead();
  fDLCSPrograms->DLCount().SetFilesTotal(static_cast<int32_t>(fDLCSPrograms->Tree().InstallFiles.size()));
  fDLCSPrograms->EndRead();
  auto st = std::make_shared<ThreadState>();
  st->before_install = BeforeInstall;
  st->releases = Releases;
  st->report_to = ReportTo;
  st->journal = std::move(Begun);
  Begun = TInstallJournal{};
  Run(std::move(st));
}

void TInstallManager::Resume() {
  if (fBusy) return;
  Trace("\tInstall resumed " + std::string(42, '-'));
  fDLCSPrograms->DLCount().SetFilesTotal(0);
  auto st = std::make_shared<ThreadState>();
  st->resume = true;
  Run(std::move(st));
}

void TInstallManager::Run(std::shared_ptr<ThreadState> st) {
  fBusy = true;
  fJournalMayGo = false;
  fMixed = false;
  fMixedWhy.clear();
  FreeThread();
  st->programs = fDLCSPrograms;
  st->service_path = ServicePath;
  fThread = st;
  TDispatch dispatch = Dispatch;
  st->thread = std::thread([this, st, dispatch] {
    st->Execute();
    if (st->detached.load()) return;
    auto end = [this, st] {
      if (st->detached.load() || fThread != st) return;
      OnThreadTerminate(st);
    };
    if (dispatch) {
      dispatch(end);
    } else {
      end();
    }
  });
}

void TInstallManager::RequestStop() {
  if (fThread) fThread->cancel.store(true);
}

void TInstallManager::Cancel() {
  if (!fBusy) return;
  fBusy = false;
  fSuccess = false;
  FreeThread();
}

void TInstallManager::OnThreadTerminate(const std::shared_ptr<ThreadState>& st) {
  fBusy = false;
  if (st->thread.joinable()) {
    if (st->thread.get_id() == std::this_thread::get_id()) {
      st->thread.detach();
    } else {
      st->thread.join();
    }
  }
  fThread.reset();
  fJournal = std::move(st->journal);
  fJournalMayGo = st->journal_may_go && !st->failed;
  fResumed = st->resumed;
  fMixed = st->mixed && !st->failed;
  fMixedWhy = st->mixed_why;
  if (st->failed) {
    Trace("\tThread terminated: Error");
    Trace("--\r\n" + st->error);
    if (OnError) OnError(*this);
    return;
  }
  Trace("\tThread terminated: No Errors");
  fInstallMetaData = st->meta;
  fSuccess = st->success;
  {
    std::lock_guard<std::recursive_mutex> g(fFiles->Monitor());
    fFiles->Items() = st->files;
  }
  if (OnDone) OnDone(*this);
}

}  // namespace velta::update
