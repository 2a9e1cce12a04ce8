#include "update/service/install_manager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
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

// Runs the argument vector and waits up to timeout_s; the exit status, or
// -1 when it could not start, ended by a signal or ran too long.
int RunCommand(const std::vector<std::string>& args, int timeout_s) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  for (;;) {
    int st = 0;
    const pid_t r = ::waitpid(pid, &st, WNOHANG);
    if (r == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &st, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

void ClearInstallMetaData(TInstallMetaData& m) { m = TInstallMetaData{}; }

bool MarkExecutableWhenElf(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  unsigned char magic[4] = {};
  const bool elf =
      ::read(fd, magic, 4) == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
  struct stat st {};
  if (elf && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    mode_t m = st.st_mode & 07777;
    if (m & S_IRUSR) m |= S_IXUSR;
    if (m & S_IRGRP) m |= S_IXGRP;
    if (m & S_IROTH) m |= S_IXOTH;
    ::fchmod(fd, m);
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
    const int status = RunCommand(args, 300);
    Trace("\tModuleCommand exit status " + std::to_string(status));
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

bool RunModule(const std::u16string& name, const fs::path& file, int32_t& error_code) {
  error_code = 0;
  if (name != u"RegCOMServer") return false;
  TModule_SmartRegComServer m(file);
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
    out.push_back(TInstallJournal::TModule{m->Name, std::move(file)});
  }
  return true;
}

bool RunInstallModules(const std::vector<TInstallJournal::TModule>& modules) {
  Trace("+TInstallManager.TInstallThread.ExecuteModules");
  if (!IsModulesAllowed()) {
    Trace("\tNoModules Override");
    Trace("-TInstallManager.TInstallThread.ExecuteModules");
    return true;
  }
  bool result = true;
  const int n = static_cast<int>(modules.size());
  for (int i = 0; i < n; ++i) {
    const TInstallJournal::TModule& m = modules[static_cast<size_t>(i)];
    int32_t code = 0;
    bool ok = false;
    try {
      ok = RunModule(m.Name, m.File, code);
    } catch (...) {
      ok = false;
    }
    if (ok) {
      Trace(Format("\t%d/%d OK: %s (%s)", i, n - 1, U8(m.Name).c_str(), m.File.c_str()));
    } else {
      Trace(Format("\tExecuteModule %d/%d Error: %s (%s), %d %s", i, n - 1, U8(m.Name).c_str(), m.File.c_str(), code,
                   code > 0 ? std::strerror(code) : ""));
      result = false;
    }
  }
  Trace("-TInstallManager.TInstallThread.ExecuteModules");
  return result;
}

struct TInstallManager::ThreadState {
  std::thread thread;
  std::atomic<bool> detached{false};
  std::vector<TUpdateFile> files;
  TInstallMetaData meta;
  bool success = false;
  bool journal_complete = false;
  bool failed = false;  // an exception escaped
  std::string error;
  TDLProgramCollection* programs = nullptr;
  fs::path service_path;
  std::function<bool(TDLProgramCollection&)> before_install;
  std::shared_ptr<std::map<std::u16string, uint32_t>> releases;
  std::optional<uid_t> report_to;
  // The journal of the install, kept for the modules' step.
  TInstallJournal journal;

  std::atomic<bool> cancel{false};

  bool DLCSInstall();
  bool InstallSet(TDLProgramCollection& c, const fs::path& service, const fs::path& client);
  bool ExecuteModules();
  void Execute();
};

namespace {

std::string SysText(int e) { return e == 0 ? std::string() : std::strerror(e); }

// Adds the missing folders of `folder` (parents first) to `missing`, once
// each. False (errno ENOTDIR) when something not a folder is in the way; a
// link is never taken for a folder.
bool NoteMissingFolders(const fs::path& folder, std::vector<fs::path>& missing) {
  std::vector<fs::path> chain;
  const fs::path start = folder.has_filename() ? folder : folder.parent_path();
  for (fs::path f = start; !f.empty(); f = f.parent_path()) {
    if (std::find(missing.begin(), missing.end(), f) != missing.end()) break;
    struct stat st {};
    if (::lstat(f.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
      }
      break;
    }
    chain.push_back(f);
    if (f == f.parent_path()) break;
  }
  for (size_t i = chain.size(); i-- > 0;) missing.push_back(chain[i]);
  return true;
}

// Keeps the old target under its second name: a hard link, or the old file
// itself moved aside where links are not possible. A folder to delete is
// moved aside. False with errno when that is not possible.
bool KeepOld(const TJournalEntry& e) {
  if (!e.Existed) return true;
  if (e.Kind != TJournalKind::DeleteFolder && ::link(e.Target.c_str(), e.Kept.c_str()) == 0) return true;
  return ::rename(e.Target.c_str(), e.Kept.c_str()) == 0;
}

void SyncFolders(const std::vector<fs::path>& folders) {
  for (const fs::path& f : folders) platform::SyncFolder(f);
}

const char* WriteErrorName(int err, const char* other) {
  return err == ENOSPC || err == EDQUOT ? "STG_E_MEDIUMFULL" : other;
}

}  // namespace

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
  // One flush of the file systems per folder instead of one per file.
  struct SyncOff {
    TZlibHandler* zip;
    bool old;
    explicit SyncOff(TZlibHandler* z) : zip(z), old(z ? z->SyncEachFile : true) {
      if (zip) zip->SyncEachFile = false;
    }
    ~SyncOff() {
      if (zip) {
        zip->SyncEachFile = old;
        zip->ReplacedFile.clear();
      }
    }
  } sync_off(c.Downloads().ContainerHandler());

  // 1. The set: every file to place and everything to delete, each with the
  // second name its old version is kept under, and the folders to make.
  journal = TInstallJournal();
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
    j.Target = target_path;
    struct stat st {};
    j.Existed = ::lstat(target_path.c_str(), &st) == 0;
    const int err = j.Existed ? (S_ISDIR(st.st_mode) ? EISDIR : 0) : (errno == ENOENT ? 0 : errno);
    if (err != 0 || !NoteMissingFolders(target_path.parent_path(), journal.Folders)) {
      const int e2 = err != 0 ? err : errno;
      TUpdateFile f = TUpdateFile::Create(e->URL, target, fsInstall_Error, packed);
      files.push_back(std::move(f));
      Trace(Format("\tInstallDownload Error: %s (%s), %s", WriteErrorName(e2, "STG_E_ACCESSDENIED"),
                   SysText(e2).c_str(), U8(target).c_str()));
      return false;
    }
    j.Kept = KeptNameFor(target_path);
    journal.Entries.push_back(std::move(j));
    entry_of.push_back(i);
    journal.Downloads.push_back(PathFromText(packed));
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
    j.Target = PathFromText(folder ? gone.substr(0, gone.size() - 1) : gone);
    struct stat st {};
    if (::lstat(j.Target.c_str(), &st) != 0) continue;  // already gone
    if (S_ISDIR(st.st_mode) && !folder) continue;       // the check named it
    j.Kind = folder ? TJournalKind::DeleteFolder : TJournalKind::DeleteFile;
    j.Existed = true;
    j.Kept = KeptNameFor(j.Target);
    journal.Entries.push_back(std::move(j));
    note_folder(journal.Entries.back().Target.parent_path());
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

  // The post-install modules, for a restart to run them when the install
  // is killed before they ran.
  if (IsModulesAllowed()) {
    if (!c.PrepareModules()) {
      Trace("\tPrepareModules failed");
      return false;
    }
    if (!JournalModulesOf(c.Tree().ModulesList, journal.Modules)) return false;
  }

  // 2. The journal is on the disk before anything of the set changes.
  try {
    SaveInstallJournal(journal);
  } catch (const platform::FileError& e) {
    Trace(std::string("\tThe install journal could not be written: ") + e.what());
    return false;
  }

  bool result = true;
  size_t placed = 0;
  auto fail_sys = [&](const char* what, int err, const std::string& name) {
    result = false;
    Trace(Format("\t%s Error: %s (%s), %s", what, WriteErrorName(err, "STG_E_ACCESSDENIED"), SysText(err).c_str(),
                 name.c_str()));
  };
  // 3. The folders, then every old version under its second name (the
  // deletions take effect here), flushed.
  for (size_t k = 0; result && k < journal.Folders.size(); ++k) {
    if (!RealFoldersDown(journal.Folders[k])) {
      fail_sys("Folder", errno, journal.Folders[k].parent_path().string());
    } else if (::mkdir(journal.Folders[k].c_str(), 0755) != 0 && errno != EEXIST) {
      fail_sys("Folder", errno, journal.Folders[k].string());
    }
  }
  for (size_t k = 0; result && k < journal.Entries.size(); ++k) {
    const TJournalEntry& j = journal.Entries[k];
    if (!RealFoldersDown(j.Target)) {
      fail_sys("Folder", errno, j.Target.parent_path().string());
    } else if (!KeepOld(j)) {
      fail_sys("InstallDownload", errno, j.Target.string());
    } else if (j.Kind == TJournalKind::DeleteFile && ::unlink(j.Target.c_str()) != 0 && errno != ENOENT) {
      fail_sys("Delete", errno, j.Target.string());
    }
  }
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
    const TJournalEntry& j = journal.Entries[k];
    const size_t i = entry_of[k];
    TStructInfoItem* e = installs[i];
    const std::u16string target = e->Inst()->Target;
    const std::u16string packed = e->Inst()->SourceFile;
    TUpdateFile f = TUpdateFile::Create(e->URL, target, fsInstall_Active, packed);
    if (!RealFoldersDown(j.Target)) {
      fail_sys("Folder", errno, j.Target.parent_path().string());
      break;
    }
    if (c.Downloads().ContainerHandler() != nullptr)
      c.Downloads().ContainerHandler()->ReplacedFile = j.Existed ? j.Kept : fs::path();
    fs::path unpacked;
    TZlibResult zr = zrOK;
    int sys_error = 0;
    const uint32_t hr = c.Downloads().InstallDownload(i, unpacked, zr, sys_error);
    if (!unpacked.empty()) f.LocalFile = TextFromPath(unpacked);
    if (static_cast<int32_t>(hr) < 0) {
      result = false;
      f.Status = zr != zrOK ? fsInstall_ErrorUncompress : fsInstall_Error;
      std::string name(InstallErrorText(hr));
      if (name.empty()) name = std::string(HResultName(hr));
      if (sys_error != 0) name += " (" + SysText(sys_error) + ")";
      Trace(Format("\tInstallDownload Error: %s, %s", name.c_str(), U8(target).c_str()));
    } else {
      MarkExecutableWhenElf(PathFromText(f.LocalFile));
      f.Status = fsInstall_Complete;
      ++placed;
    }
    files.push_back(std::move(f));
    c.DLCount().IncFilesDone();
  }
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
    // 6. Complete: the kept copies and the used downloads go. The journal
    // stays until the end of the install is recorded and reported.
    FinishInstall(journal);
    journal_complete = true;
    return true;
  }
  const std::vector<bool> back = RollBackInstall(journal);
  size_t placed_back = 0;
  bool all_back = true;
  for (size_t k = 0; k < back.size(); ++k) {
    all_back = all_back && back[k];
    if (k < entry_of.size() && k < placed && back[k]) ++placed_back;
  }
  for (TUpdateFile& f : files) {
    if (f.Status == fsInstall_Complete) f.Status = fsInstall_Error;
  }
  // Whatever could not be put back keeps its journal for the next start.
  if (all_back) RemoveInstallJournal();
  Trace("\tInstall rolled back: " + std::to_string(placed_back) + " of " + std::to_string(placed) +
        " placed files put back as they were");
  return false;
}

bool TInstallManager::ThreadState::ExecuteModules() {
  const bool result = RunInstallModules(journal.Modules);
  if (!journal.Modules.empty()) {
    // They ran: a restart before the end is recorded does not run them again.
    journal.ModulesRun = true;
    try {
      SaveInstallJournal(journal);
    } catch (const platform::FileError& e) {
      Trace(std::string("\tThe install journal could not be written: ") + e.what());
    }
  }
  return result;
}

void TInstallManager::ThreadState::Execute() {
  Trace("+TInstallManager.TInstallThread.Execute");
  try {
    if (!DLCSInstall()) {
      Trace("\tDLCSInstall: Failure");
    } else {
      Trace("\tDLCSInstall: Success");
      if (!ExecuteModules()) {
        Trace("\tExecuteModules: Failure");
      } else {
        Trace("\tExecuteModules: Success");
        if (!meta.ClientNeedsUpdate && !meta.ServiceNeedsUpdate) DeleteTempDownloadDir();
        success = true;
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
  // The thread runs on to its end; its result is then not reported. It owns
  // its data, but it uses the collection, so wait for it here.
  fThread->detached.store(true);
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
  fBusy = true;
  fJournalComplete = false;
  FreeThread();
  fDLCSPrograms->BeginRead();
  fDLCSPrograms->DLCount().SetFilesTotal(static_cast<int32_t>(fDLCSPrograms->Tree().InstallFiles.size()));
  fDLCSPrograms->EndRead();
  auto st = std::make_shared<ThreadState>();
  st->programs = fDLCSPrograms;
  st->service_path = ServicePath;
  st->before_install = BeforeInstall;
  st->releases = Releases;
  st->report_to = ReportTo;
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
  fJournalComplete = st->journal_complete;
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
