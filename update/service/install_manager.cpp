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
#include <random>
#include <thread>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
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
  // regular file of the installation.
  struct stat st {};
  if (::lstat(fPath.c_str(), &st) != 0) {
    fLastError = errno;
    Trace("\tRegCOMServer: file not found");
    return false;
  }
  if (!S_ISREG(st.st_mode) || !IsInsideFolder(platform::folders::Root(), fPath)) {
    fLastError = EPERM;
    Trace("\tRegCOMServer: not a regular file inside the installation");
    return false;
  }
  Trace("\tRegCOMServer: nothing to register on this platform");
  return true;
}

bool RunModuleItem(const TExecModuleItem& item, int32_t& error_code) {
  error_code = 0;
  if (item.Name != u"RegCOMServer") return false;
  TModule_SmartRegComServer m(PathFromText(IncludeTrailingSlash(item.FilePath) + item.FileName));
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

struct TInstallManager::ThreadState {
  std::thread thread;
  std::atomic<bool> detached{false};
  std::vector<TUpdateFile> files;
  TInstallMetaData meta;
  bool success = false;
  bool failed = false;  // an exception escaped
  std::string error;
  TDLProgramCollection* programs = nullptr;
  fs::path service_path;
  std::function<bool(TDLProgramCollection&)> before_install;

  bool DLCSInstall();
  bool ExecuteModules();
  void Execute();
};

namespace {

// What placing one file replaced: the old file is kept under a second name
// in its folder (a hard link, or the old file itself moved aside where links
// are not possible) until the whole set is in place.
struct TPlacedFile {
  fs::path target;
  fs::path kept;       // the old file's second name; empty when there was none
  bool moved = false;  // the old file was moved (no link): the target was away
};

std::string SysText(int e) { return e == 0 ? std::string() : std::strerror(e); }

// A name next to the target that nothing else uses.
fs::path KeptName(const fs::path& target) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%012llx", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
  return target.parent_path() / ("." + target.filename().string() + ".old-" + suffix);
}

// Keeps the old target (when there is one) under a second name. False with
// errno when that is not possible.
bool KeepOld(TPlacedFile& p) {
  struct stat st {};
  if (::lstat(p.target.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;  // a new file
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path kept = KeptName(p.target);
    if (::link(p.target.c_str(), kept.c_str()) == 0) {
      p.kept = kept;
      return true;
    }
    if (errno == EEXIST) continue;
    // No hard links here: the old file itself steps aside.
    if (::rename(p.target.c_str(), kept.c_str()) == 0) {
      p.kept = kept;
      p.moved = true;
      return true;
    }
    return false;
  }
  errno = EEXIST;
  return false;
}

// Puts the old file back over the target (or removes a new file). A target
// that was not replaced (placed false) still is the old file: its second
// name just goes, unless the old file itself was moved aside.
bool PutBack(const TPlacedFile& p, bool placed) {
  if (!placed && !p.moved) return p.kept.empty() || ::unlink(p.kept.c_str()) == 0;
  if (!p.kept.empty()) return ::rename(p.kept.c_str(), p.target.c_str()) == 0;
  return ::unlink(p.target.c_str()) == 0 || errno == ENOENT;
}

// Makes the folder and its missing parents, remembering each one made.
bool MakeFolders(const fs::path& folder, std::vector<fs::path>& made) {
  std::vector<fs::path> missing;
  for (fs::path f = folder; !f.empty(); f = f.parent_path()) {
    struct stat st {};
    if (::lstat(f.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        // A link to a folder is used as it is; anything else is in the way.
        struct stat followed {};
        if (::stat(f.c_str(), &followed) != 0 || !S_ISDIR(followed.st_mode)) {
          errno = ENOTDIR;
          return false;
        }
      }
      break;
    }
    missing.push_back(f);
    if (f == f.parent_path()) break;
  }
  for (size_t i = missing.size(); i-- > 0;) {
    if (::mkdir(missing[i].c_str(), 0755) != 0 && errno != EEXIST) return false;
    made.push_back(missing[i]);
  }
  return true;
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
      // One flush of the file systems at the end instead of one per file.
      struct SyncOff {
        TZlibHandler* zip;
        bool old;
        explicit SyncOff(TZlibHandler* z) : zip(z), old(z ? z->SyncEachFile : true) {
          if (zip) zip->SyncEachFile = false;
        }
        ~SyncOff() {
          if (zip) zip->SyncEachFile = old;
        }
      } sync_off(c.Downloads().ContainerHandler());
      // The set is installed as a whole: every file placed keeps what it
      // replaced until all are in place; a failure puts every replaced file
      // back and removes the new ones and the folders made for them. The
      // downloads stay until then, so a later install can use them again.
      std::vector<TPlacedFile> placed;
      std::vector<size_t> placed_entries;  // their entries in `files`
      std::vector<fs::path> made_folders;
      std::vector<fs::path> packed_files;
      std::vector<fs::path> folders;  // to flush
      auto note_folder = [&folders](const fs::path& f) {
        if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
      };
      const auto& installs = c.Tree().InstallFiles;
      for (size_t i = 0; i < installs.size() && result; ++i) {
        TStructInfoItem* e = installs[i];
        if (e == nullptr || e->Inst() == nullptr) {
          result = false;
          continue;
        }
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
        TUpdateFile f = TUpdateFile::Create(e->URL, target, fsInstall_Active, packed);
        note_folder(target_path.parent_path());
        TPlacedFile p;
        p.target = target_path;
        if (!MakeFolders(target_path.parent_path(), made_folders) || !KeepOld(p)) {
          const int err = errno;
          result = false;
          f.Status = fsInstall_Error;
          Trace(Format("\tInstallDownload Error: %s (%s), %s",
                       err == ENOSPC || err == EDQUOT ? "STG_E_MEDIUMFULL" : "STG_E_ACCESSDENIED", SysText(err).c_str(),
                       U8(target).c_str()));
          files.push_back(std::move(f));
          break;
        }
        fs::path unpacked;
        TZlibResult zr = zrOK;
        int sys_error = 0;
        const uint32_t hr = c.Downloads().InstallDownload(i, unpacked, zr, sys_error);
        if (static_cast<int32_t>(hr) < 0) {
          result = false;
          PutBack(p, false);
          if (!unpacked.empty()) f.LocalFile = TextFromPath(unpacked);
          f.Status = zr != zrOK ? fsInstall_ErrorUncompress : fsInstall_Error;
          std::string name(InstallErrorText(hr));
          if (name.empty()) name = std::string(HResultName(hr));
          if (sys_error != 0) name += " (" + SysText(sys_error) + ")";
          Trace(Format("\tInstallDownload Error: %s, %s", name.c_str(), U8(target).c_str()));
        } else {
          if (!unpacked.empty()) f.LocalFile = TextFromPath(unpacked);
          MarkExecutableWhenElf(PathFromText(f.LocalFile));
          f.Status = fsInstall_Complete;
          placed.push_back(p);
          placed_entries.push_back(files.size());
          packed_files.push_back(PathFromText(packed));
        }
        files.push_back(std::move(f));
        c.DLCount().IncFilesDone();
      }
      // Folders of the update that hold no file (made now, not by the check).
      for (size_t k = 0; result && k < c.Tree().FolderTargets.size(); ++k) {
        if (!MakeFolders(PathFromText(c.Tree().FolderTargets[k]), made_folders)) {
          const int err = errno;
          result = false;
          Trace("\tFolder could not be made: " + U8(c.Tree().FolderTargets[k]) + " (" + SysText(err) + ")");
        }
      }
      // The new files must be on the disk before the old ones go.
      for (size_t k = 0; result && k < folders.size(); ++k) {
        try {
          platform::SyncFolder(folders[k]);
        } catch (const platform::FileError& e) {
          const int err = e.Code();
          result = false;
          Trace(Format("\tInstall Error: %s (%s), %s",
                       err == ENOSPC || err == EDQUOT ? "STG_E_MEDIUMFULL" : "STG_E_WRITEFAULT", SysText(err).c_str(),
                       folders[k].string().c_str()));
        }
      }
      if (result) {
        for (const TPlacedFile& p : placed) {
          if (!p.kept.empty()) ::unlink(p.kept.c_str());
        }
        for (const fs::path& packed_path : packed_files) {
          std::error_code ec;
          if (fs::is_symlink(packed_path, ec) || !fs::is_directory(packed_path, ec)) {
            fs::remove(packed_path, ec);
          } else {
            DeleteDirectory(packed_path);
          }
        }
      } else if (!placed.empty() || !made_folders.empty()) {
        size_t back = 0;
        for (size_t k = placed.size(); k-- > 0;) {
          if (PutBack(placed[k], true)) {
            ++back;
          } else {
            Trace("\tCould not put back: " + placed[k].target.string() + " (" + SysText(errno) + "); the old file is " +
                  placed[k].kept.string());
          }
          files[placed_entries[k]].Status = fsInstall_Error;
        }
        for (size_t k = made_folders.size(); k-- > 0;) ::rmdir(made_folders[k].c_str());
        Trace("\tInstall rolled back: " + std::to_string(back) + " of " + std::to_string(placed.size()) +
              " placed files put back as they were");
      }
    }
  } catch (...) {
    c.EndWrite();
    throw;
  }
  c.EndWrite();
  Trace("-TInstallManager.TInstallThread.DLCSInstall");
  return result;
}

bool TInstallManager::ThreadState::ExecuteModules() {
  Trace("+TInstallManager.TInstallThread.ExecuteModules");
  if (!IsModulesAllowed()) {
    Trace("\tNoModules Override");
    Trace("-TInstallManager.TInstallThread.ExecuteModules");
    return true;
  }
  TDLProgramCollection& c = *programs;
  bool result = true;
  c.BeginWrite();
  try {
    if (!c.PrepareModules()) {
      Trace("\tPrepareModules failed");
      result = false;
    } else {
      const auto& list = c.Tree().ModulesList;
      const int n = static_cast<int>(list.size());
      for (int i = 0; i < n; ++i) {
        const TExecModuleItem* m = list[static_cast<size_t>(i)];
        if (m == nullptr) {
          Trace("\tlModuleItem = nil");
          continue;
        }
        int32_t code = 0;
        bool ok = false;
        try {
          ok = RunModuleItem(*m, code);
        } catch (...) {
          ok = false;
        }
        const std::string folder = U8(IncludeTrailingSlash(m->FilePath));
        if (ok) {
          Trace(
              Format("\t%d/%d OK: %s (%s%s)", i, n - 1, U8(m->Name).c_str(), folder.c_str(), U8(m->FileName).c_str()));
        } else {
          Trace(Format("\tExecuteModule %d/%d Error: %s (%s%s), %d %s", i, n - 1, U8(m->Name).c_str(), folder.c_str(),
                       U8(m->FileName).c_str(), code, code > 0 ? std::strerror(code) : ""));
          result = false;
        }
      }
    }
  } catch (...) {
    c.EndWrite();
    throw;
  }
  c.EndWrite();
  Trace("-TInstallManager.TInstallThread.ExecuteModules");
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
  FreeThread();
  fDLCSPrograms->BeginRead();
  fDLCSPrograms->DLCount().SetFilesTotal(static_cast<int32_t>(fDLCSPrograms->Tree().InstallFiles.size()));
  fDLCSPrograms->EndRead();
  auto st = std::make_shared<ThreadState>();
  st->programs = fDLCSPrograms;
  st->service_path = ServicePath;
  st->before_install = BeforeInstall;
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
