// Puts the downloaded files of an update into place on a worker thread and
// then runs the post-install modules of the scripts. The update client's and
// the service's own programs are not replaced here: the install only notes
// that they are part of the update and leaves them to the update manager.
//
// Modules: only "RegCOMServer" is known. Nothing downloaded is ever loaded
// into the service: by default the action checks that the named file is a
// regular file inside the installation tree and succeeds; an administrator
// may set the option "ModuleCommand" (machine, "Software\KRM\Update") to a
// JSON array of strings, the program and its arguments, in which "%1" stands
// for the file; the command then runs (no shell) and its exit status is the
// action's result. It runs in a process group of its own, and every process
// of the run (the group, and whatever carries the run's mark in its
// environment, also a process that left the group) is ended and waited for
// when the command ends, when it takes longer than 300 s and when the
// service stops. Its first process is killed with the service's thread that
// waits for it; what a killed service left is ended by the mark when the
// install resumes, before anything else of the modules happens.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "update/service/install_journal.h"
#include "update/service/program_collection.h"
#include "update/service/update_file_list.h"

namespace velta::update {

struct TInstallMetaData {
  bool ClientNeedsUpdate = false;
  std::u16string ClientTempPathPacked;
  std::u16string ClientDestPath;
  bool ServiceNeedsUpdate = false;
  std::u16string ServiceTempPathPacked;
  std::u16string ServiceDestPath;
};
void ClearInstallMetaData(TInstallMetaData& m);

// How a module runs: the mark every process of the run carries in its
// environment ("VELTA_MODULE_RUN"), and a switch that ends the run (its
// whole process group) when it turns true.
struct TModuleRun {
  uint64_t Mark = 0;
  const std::atomic<bool>* Stop = nullptr;
  // Set when Stop ended the run: it has no result.
  bool Interrupted = false;
};

// A post-install action; Execute answers its real result and LastError holds
// the code that goes with it (0 on success).
class TModule_Custom {
 public:
  virtual ~TModule_Custom() = default;
  virtual bool Execute() = 0;
  int32_t LastError() const { return fLastError; }

 protected:
  int32_t fLastError = 0;
};

class TModule_RegComServer : public TModule_Custom {
 public:
  explicit TModule_RegComServer(std::filesystem::path path, TModuleRun* run = nullptr)
      : fPath(std::move(path)), fRun(run) {}
  bool Execute() override;
  const std::filesystem::path& Path() const { return fPath; }

 protected:
  std::filesystem::path fPath;
  TModuleRun* fRun;
};

class TModule_SmartRegComServer : public TModule_RegComServer {
 public:
  using TModule_RegComServer::TModule_RegComServer;
  bool Execute() override { return TModule_RegComServer::Execute(); }
};

// Runs one prepared module entry; error_code gets the module's code.
bool RunModuleItem(const TExecModuleItem& item, int32_t& error_code);
// The same for a module by its name and the file it acts on.
bool RunModule(const std::u16string& name, const std::filesystem::path& file, int32_t& error_code,
               TModuleRun* run = nullptr);
// Ends every process that carries the mark of a module's run (a run that a
// killed service left) and waits until none is left, at most the time a
// module may take. Answers whether none is left.
bool EndModuleProcesses(uint64_t mark);

// The modules of a prepared script as the install journal carries them, in
// the order they run. False when a module names a file outside the places
// an install may change (nothing is then run or installed).
bool JournalModulesOf(const std::vector<TExecModuleItem*>& list, std::vector<TInstallJournal::TModule>& out);

// Sets the executable bits (as far as the read bits go) of a file that
// starts with the ELF magic. Answers whether the file is an ELF file.
bool MarkExecutableWhenElf(const std::filesystem::path& file);

class TInstallManager {
 public:
  using TDispatch = std::function<void(std::function<void()>)>;
  using TNotifyEvent = std::function<void(TInstallManager&)>;

  TInstallManager(TUpdateFileList* files, TDLProgramCollection* programs);
  ~TInstallManager();
  TInstallManager(const TInstallManager&) = delete;
  TInstallManager& operator=(const TInstallManager&) = delete;

  void Install();
  // Resumes the install whose journal a killed (or stopped) service left,
  // by the steps the live install would have taken from there: an install
  // whose files were not all in place is rolled back, a complete one
  // finished (its kept copies removed, the modules that had not ended run);
  // it ends with OnDone as ever. The journal is read on the worker.
  void Resume();
  // What a resumed install found: its journal (resumed), none (nothing to
  // do), neither the journal nor its copy readable (set aside, nothing
  // changed), the service's new program handed to the self-updater (whose
  // result ends the install; nothing else to do), or an install taken on
  // whose journal never got in place (nothing changed; its end is owed).
  enum class TResumed { Journal, NoJournal, Unreadable, HandedOver, NotInPlace };
  TResumed Resumed() const { return fResumed; }
  void Cancel();
  // Asks a running install to stop before its set is complete: it then
  // rolls back and ends with OnDone (not a success) as ever.
  void RequestStop();
  bool Busy() const { return fBusy; }
  bool Success() const { return fSuccess; }
  // The journal of the ended install: its journal file waits for the end
  // to be recorded and reported. JournalMayGo: nothing of the install is
  // left to be done (all in place, or all put back).
  TInstallJournal& Journal() { return fJournal; }
  bool JournalMayGo() const { return fJournalMayGo; }
  // The ended install left the installation holding files of two releases
  // (or cannot tell): it needs the release installed again; and why.
  bool Mixed() const { return fMixed; }
  const std::string& MixedWhy() const { return fMixedWhy; }
  const TInstallMetaData& InstallMetaData() const { return fInstallMetaData; }
  int32_t GetFilesDone() const;
  int32_t GetFilesTotal() const;

  TNotifyEvent OnDone;
  TNotifyEvent OnError;
  // Runs the end of the worker on the owner's thread; by default on the
  // worker's thread.
  TDispatch Dispatch;

  // The service's own program (default: the running executable).
  std::filesystem::path ServicePath;
  // Called before the files are installed, under the collection's write
  // lock; false stops the install with nothing installed (authenticity).
  std::function<bool(TDLProgramCollection&)> BeforeInstall;
  // Written into the journal, for the end of the install to record and
  // report also after a restart: the releases the signed manifests name
  // (filled by BeforeInstall) and the user whose client hears the end.
  std::shared_ptr<std::map<std::u16string, uint32_t>> Releases;
  std::optional<uid_t> ReportTo;
  // The journal written when the install was taken on (its key and
  // generation): the install's journal goes on from it.
  TInstallJournal Begun;

 private:
  struct ThreadState;
  void FreeThread();
  void Run(std::shared_ptr<ThreadState> st);
  void OnThreadTerminate(const std::shared_ptr<ThreadState>& st);

  TUpdateFileList* fFiles;
  TDLProgramCollection* fDLCSPrograms;
  std::shared_ptr<ThreadState> fThread;
  bool fBusy = false;
  bool fSuccess = false;
  TInstallJournal fJournal;
  bool fJournalMayGo = false;
  bool fMixed = false;
  std::string fMixedWhy;
  TResumed fResumed = TResumed::Journal;
  TInstallMetaData fInstallMetaData;
};

}  // namespace velta::update
