/*
 * Runs an update through file check, download and install, one job at a time. A start method sets
 * fBusy, creates the worker for its stage and returns; the worker's callbacks carry the stage on,
 * clear fBusy and report the end to the owner. The stages share the file list fFiles, guarded by
 * its Monitor, and the program collection, whose tree tells what to download and install; fState
 * holds which stage may come next. An install also keeps a journal on disk, so that after a
 * restart it can be resumed, and its end reported, from there.
 */
#include "update/service/update_manager.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "update/service/install_journal.h"
#include "update/service/service_log.h"
#include "update/service/update_signature.h"
#include "update/shared/folder_handles.h"
#include "update/shared/system_helpers.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

namespace {
std::string U8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

// The most bytes a fetched script or licence container may have: the
// largest script taken, as zlib packs data that does not shrink, with the
// container header.
constexpr int64_t kMaxFetchedScriptSize =
    static_cast<int64_t>(dlcommon::TMainStructInfoCollection::kDefaultMaxScriptSize) +
    static_cast<int64_t>(dlcommon::TMainStructInfoCollection::kDefaultMaxScriptSize / 1000) + 64 * 1024 +
    static_cast<int64_t>(kPackedHeaderSize);

// Gives an empty path when the link cannot be read; the constructor then leaves ServicePath empty.
fs::path SelfExecutable() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}
}  // namespace

// The wait for the update client to end, off the event loop.
struct TUpdateManager::ClientWait {
  std::thread thread;
  // Set by the owner before it joins the thread. The thread reads it at each poll, and the
  // finishing step reads it again, since that step may run later through the dispatcher.
  std::atomic<bool> cancel{false};
  // Set when the wait was cancelled or the replacement has been tried, with or without success.
  // ClientUpdatePending reads it from outside the thread.
  std::atomic<bool> finished{false};
  fs::path unpacked;
  fs::path dest;
  fs::path packed;
};

TUpdateManager::TUpdateManager(TUpdateManagerConfig config) : fConfig(std::move(config)) {
  if (fConfig.ServicePath.empty()) fConfig.ServicePath = SelfExecutable();
}

// The callbacks are cleared first, so that stopping the jobs reports nothing to an owner that is
// going away. The state is saved last, after the cancelling has settled it, and an exception from
// that must not leave a destructor.
TUpdateManager::~TUpdateManager() {
  OnFileCheck_Done = nullptr;
  OnDownload_Done = nullptr;
  OnInstall_Done = nullptr;
  Cancel_Shutdown();
  if (fClientWait) {
    // Cancel before join, or the join could last until the client's time-out. A finishing step
    // still queued in the dispatcher holds the ClientWait itself, sees cancel and returns without
    // touching this object.
    fClientWait->cancel.store(true);
    if (fClientWait->thread.joinable()) fClientWait->thread.join();
    fClientWait.reset();
  }
  try {
    SaveUpdateState(fState);
  } catch (const std::exception& e) {
    Trace(std::string("\tSaveUpdateState failed: ") + e.what());
  }
}

// Writes one caption to the trace and, with the whole list, to the file log, for example
// "TUpdateManager.Install_InstallDone: Install (Success)". Callers log before they clear fFiles,
// or the entry would be empty.
void TUpdateManager::StepLog(const char* handler, const char* step, bool success) {
  const std::string caption =
      std::string("TUpdateManager.") + handler + ": " + step + (success ? " (Success)" : " (Error)");
  Trace("\t" + caption);
  LogUpdateFileList(fFiles, caption);
}

std::unique_ptr<TDownloadManager> TUpdateManager::MakeDownloadManager() {
  auto m = std::make_unique<TDownloadManager>(&fFiles, fConfig.Download);
  m->Dispatch = Dispatch;
  // Goes through a lambda that looks up OnTransferWaiting at each call, so a handler set or
  // cleared later takes effect. Dispatch is handed over as it is now.
  m->OnTransferWaiting = [this](bool waiting) {
    if (OnTransferWaiting) OnTransferWaiting(waiting);
  };
  return m;
}

// Runs a callback's step so that an exception ends the job through `failure` instead of escaping
// into the worker that called. `failure` itself runs outside the try block, so what it throws does
// get out.
void TUpdateManager::Guarded(const char* handler, const std::function<void()>& step,
                             const std::function<void()>& failure) {
  try {
    step();
  } catch (const std::exception& e) {
    LogException(std::string("TUpdateManager.") + handler + ": " + e.what());
    failure();
  } catch (...) {
    LogException(std::string("TUpdateManager.") + handler + ": unknown exception");
    failure();
  }
}

// Field numbers start at 1. UP_AUT is replaced before the search for duplicates, so
// "UP_AUT,UP_DEU" gives the single code UP_DEU; empty fields are dropped and the order of first
// appearance is kept.
std::vector<std::u16string> TUpdateManager::ProgramCodes() const {
  std::vector<std::u16string> codes;
  const int32_t n = CountFields(Programs(), u',');
  for (int32_t i = 1; i <= n; ++i) {
    std::u16string code = GetField(Programs(), u',', i);
    if (code == u"UP_AUT") code = u"UP_DEU";
    bool seen = code.empty();
    for (const auto& c : codes) seen = seen || dlcommon::CompareTextAscii(c, code) == 0;
    if (!seen) codes.push_back(std::move(code));
  }
  return codes;
}

// Cancels each worker before destroying it. The program collection keeps its tree, which is why
// Download_Start and Install_Start call this and not ClearJob.
void TUpdateManager::FreeManagers() {
  if (fFileManager) {
    fFileManager->Cancel();
    fFileManager.reset();
  }
  if (fDownloadManager) {
    fDownloadManager->Cancel_User();
    fDownloadManager.reset();
  }
  if (fInstallManager) {
    fInstallManager->Cancel();
    fInstallManager.reset();
  }
  DLCSPrograms()->DLCount().Reset();
}

// Drops the file list and sets up the program collection anew. Whatever a later stage needs from
// the tree must be read before this call.
void TUpdateManager::ClearJob() {
  {
    std::lock_guard<std::recursive_mutex> g(fFiles.Monitor());
    fFiles.Clear();
  }
  CreateProgramCollection();
}

void TUpdateManager::DoUpdateError(TUpdateError e) {
  if (OnError) OnError(e);
}

// The counts live in the worker of the stage asked for; without that worker, or for another
// status, the answer is 0. GetProgress relies on this to be callable at any time.
int32_t TUpdateManager::GetFilesDone(uint8_t status) const {
  switch (status) {
    case usFileChecking: return fFileManager ? fFileManager->FilesDone() : 0;
    case usDownloading: return fDownloadManager ? fDownloadManager->GetFilesDone() : 0;
    case usInstalling: return fInstallManager ? fInstallManager->GetFilesDone() : 0;
    default: return 0;
  }
}

int32_t TUpdateManager::GetFilesTotal(uint8_t status) const {
  switch (status) {
    case usFileChecking: return fFileManager ? fFileManager->FilesTotal() : 0;
    case usDownloading: return fDownloadManager ? fDownloadManager->GetFilesTotal() : 0;
    case usInstalling: return fInstallManager ? fInstallManager->GetFilesTotal() : 0;
    default: return 0;
  }
}

int64_t TUpdateManager::GetBytesDone(uint8_t status) const {
  return status == usDownloading && fDownloadManager ? fDownloadManager->GetBytesDone() : 0;
}

int64_t TUpdateManager::GetBytesTotal(uint8_t status) const {
  return status == usDownloading && fDownloadManager ? fDownloadManager->GetBytesTotal() : 0;
}

TUpdateProgress TUpdateManager::GetProgress(uint8_t status) const {
  TUpdateProgress p;
  p.CurrentAction = status;
  p.FilesDone = GetFilesDone(status);
  p.FilesTotal = GetFilesTotal(status);
  p.BytesDone = GetBytesDone(status);
  p.BytesTotal = GetBytesTotal(status);
  return p;
}

void TUpdateManager::SetForegroundDownload(bool v) {
  if (v == fForegroundDownload) return;
  fForegroundDownload = v;
  // A file check runs in the foreground whatever this setting says, so its transfer is left alone.
  // The stored value is used by the next download.
  if (fDownloadManager && fDownloadManager->JobType() != jtFileCheck) {
    fDownloadManager->SetForeground(v);
  }
}

// ---- file check ----

bool TUpdateManager::FileCheck_Start() {
  // While a job runs nothing is touched. A false from this method is the whole answer, with no
  // OnFileCheck_Done; after true the end comes through that callback.
  if (fBusy) return false;
  Trace("+TUpdateManager.FileCheck_Start");
  fBusy = true;
  fState.Reset();
  fState.FileCheck().Start();
  FreeManagers();
  ClearJob();
  bool result = false;
  if (!CheckProgramsParameter()) {
    Trace("\tInvalid Programs Parameter: " + U8(Programs()));
  } else {
    TDLProgramCollection& c = *DLCSPrograms();
    const TUpdatePaths& p = UpdatePaths();
    c.BeginWrite();
    try {
      // The order matters: the folders are checked for links before any of them is created, and &&
      // stops at the first failure. With no programs in the collection the check does not start.
      if (c.Count() > 0 && ServiceFoldersUsable() && ForceDirectoriesLogged(PathFromText(p.CommonFilesCustomerDir)) &&
          ForceDirectoriesLogged(PathFromText(p.TempDownloadDir))) {
        std::lock_guard<std::recursive_mutex> g(fFiles.Monitor());
        for (size_t i = 0; i < c.Count(); ++i) {
          TDLProgramItem* prog = c.Item(i);
          // For a program named X, X.zml is fetched into the download folder and later unpacked
          // beside it as X.xml, the path the program item is given here.
          const std::u16string xml = p.TempDownloadDir + prog->Name() + u".xml";
          prog->FileName = PathFromText(xml);
          fFiles.Add(TUpdateFile::Create(BuildUpdateURL(prog->Name() + u".zml"), xml, fsCheck_NeedsUpdate,
                                         p.TempDownloadDir + prog->Name() + u".zml"));
          fFiles.Items().back().MaxSize = kMaxFetchedScriptSize;
        }
        if (ConfiguredUpdatePublicKey()) {
          // The signed manifests come with the scripts.
          for (size_t i = 0; i < c.Count(); ++i) {
            for (const char16_t* ext : {u".manifest", u".manifest.sig"}) {
              const std::u16string name = c.Item(i)->Name() + ext;
              // Local and temporary path are the same, so UnCompress passes the manifests by and
              // leaves them as fetched.
              fFiles.Add(TUpdateFile::Create(BuildUpdateURL(name), p.TempDownloadDir + name, fsCheck_NeedsUpdate,
                                             p.TempDownloadDir + name));
              fFiles.Items().back().MaxSize = kMaxManifestSize;
            }
          }
        }
        // Fetched into the download folder like every other file, unpacked
        // into the shared folder.
        fFiles.Add(TUpdateFile::Create(BuildUpdateURL(LicensePacked()), p.CommonFilesCustomerDir + LicenseUnpacked(),
                                       fsCheck_NeedsUpdate, p.TempDownloadDir + LicensePacked()));
        fFiles.Items().back().MaxSize = kMaxFetchedScriptSize;
        result = true;
      }
    } catch (const std::exception& e) {
      LogException(e.what());
      result = false;
    }
    // Also reached after an exception caught above, so the write lock is given back before the
    // download begins.
    c.EndWrite();
    if (result) {
      try {
        // Called while the licence terms of the previous check are still in the shared folder.
        // LicenceChanged is asked only after the fetched ones have been unpacked over them.
        UpdateLicenceCRC();
        fDownloadManager = MakeDownloadManager();
        fDownloadManager->SetForeground(true);
        fDownloadManager->OnDone = [this](TDownloadManager&) { FileCheck_DownloadDone(); };
        fDownloadManager->OnError = [this](TUpdateError e) { FileCheck_DownloadError(e); };
        // Returns with the transfer under way; FileCheck_DownloadDone or FileCheck_DownloadError
        // goes on from there. The size is given as 0, whereas Download_Start passes the packed
        // size from the tree.
        fDownloadManager->Download(jtFileCheck, "FileCheck", "", 0);
      } catch (const std::exception& e) {
        LogException(e.what());
        FreeManagers();
        ClearJob();
        result = false;
      }
    }
  }
  if (!result) fState.FileCheck().Reset();
  // Stays true while the transfer runs. The methods that end or cancel the check set it back to
  // false.
  fBusy = result;
  Trace("-TUpdateManager.FileCheck_Start");
  return result;
}

void TUpdateManager::FileCheck_Failure() {
  FreeManagers();
  ClearJob();
  fState.FileCheck().Finish(false);
  // Cleared before the callback, so that a handler may start a new job from inside it. The other
  // stage ends keep the same order.
  fBusy = false;
  if (OnFileCheck_Done) OnFileCheck_Done(true, false, false);
}

// True without a configured key, as there is then nothing to check against. With a key, the packed
// files are checked as they were fetched, which is why this has to run before UnCompress removes
// them.
bool TUpdateManager::FetchedFilesSigned() {
  const auto key = ConfiguredUpdatePublicKey();
  if (!key) return true;
  std::vector<TFetchedFile> fetched;
  {
    std::lock_guard<std::recursive_mutex> g(fFiles.Monitor());
    for (const TUpdateFile& f : fFiles.Items()) {
      // The manifests and their signatures are what the other files are checked with, so they are
      // not themselves in the list to be covered.
      if (f.TempFile.ends_with(u".manifest") || f.TempFile.ends_with(u".manifest.sig")) continue;
      fetched.push_back({f.RemoteURL, PathFromText(f.TempFile)});
    }
  }
  if (CheckSignedFetchedFiles(fetched, ProgramCodes(), *key, IPAddress())) return true;
  // Nothing of an update that is not signed by the key is used or kept.
  Trace(
      "\tThe fetched files are not covered by a manifest signed with the configured key: "
      "nothing of them is used");
  for (const TFetchedFile& f : fetched) RemoveFileIn(f.File);
  return false;
}

void TUpdateManager::FileCheck_DownloadDone() {
  Guarded(
      "FileCheck_DownloadDone",
      [this] {
        StepLog("FileCheck_DownloadDone", "Download", true);
        // With a key, the scripts and the licence terms are checked before
        // anything of them is unpacked, deleted or created.
        if (!FetchedFilesSigned()) {
          StepLog("FileCheck_DownloadDone", "Signature", false);
          FileCheck_Failure();
          return;
        }
        bool ok;
        {
          // Held during the whole unpacking, as UnCompress changes the status of the entries while
          // other threads may want to read the list.
          std::lock_guard<std::recursive_mutex> g(fFiles.Monitor());
          ok = fFiles.UnCompress(ZIP());
        }
        if (!ok) {
          StepLog("FileCheck_DownloadDone", "UnCompress", false);
          FileCheck_Failure();
          return;
        }
        StepLog("FileCheck_DownloadDone", "UnCompress", true);
        // The download manager works on a pointer to fFiles, so it is ended before the list is
        // cleared for the file manager.
        if (fDownloadManager) {
          fDownloadManager->Cancel_User();
          fDownloadManager.reset();
        }
        {
          std::lock_guard<std::recursive_mutex> g(fFiles.Monitor());
          fFiles.Clear();
        }
        fFileManager = std::make_unique<TFileManager>(&fFiles, DLCSPrograms());
        fFileManager->Dispatch = Dispatch;
        fFileManager->OnDone = [this](TFileManager&) { FileCheck_FileCheckDone(); };
        fFileManager->OnError = [this](TFileManager&) {
          StepLog("FileCheck_FileCheckError", "FileCheck", false);
          FileCheck_Failure();
        };
        // Asked only now, with the fetched terms unpacked into the shared folder. The stored
        // acceptance is withdrawn before the callback, so a handler already finds it gone.
        if (LicenceChanged()) {
          // The user is asked again to accept the changed terms.
          SetCustomerLicenseRead(false);
          if (OnLicenceChanged) OnLicenceChanged();
        }
        // A script that cannot be read (not well-formed, a value that does
        // not convert, too large) ends the check as failed.
        if (fFileManager->CheckFiles()) {
          if (OnProgressTotal) OnProgressTotal();
          return;
        }
        FileCheck_Failure();
      },
      [this] { FileCheck_Failure(); });
}

void TUpdateManager::FileCheck_DownloadError(TUpdateError e) {
  StepLog("FileCheck_DownloadError", "Download", false);
  FileCheck_Failure();
  // Comes after the failure has been handled, so the OnError handler finds the manager idle again.
  DoUpdateError(e);
}

void TUpdateManager::FileCheck_FileCheckDone() {
  Guarded(
      "FileCheck_FileCheckDone", [this] { FileCheck_FileCheckDone_(); }, [this] { FileCheck_Failure(); });
}

// Turns the tree into the permissions for the next stages. With 3 files to download, none to
// install and 1 deletion, d is 3 and i is 1, so both download and install are allowed.
void TUpdateManager::FileCheck_FileCheckDone_() {
  StepLog("FileCheck_FileCheckDone", "FileCheck", true);
  TDLProgramCollection& c = *DLCSPrograms();
  c.BeginRead();
  const size_t d = c.Tree().DownloadFiles.size();
  // Deletions are installed with the files.
  const size_t i = c.Tree().InstallFiles.size() + c.Tree().DeleteTargets.size();
  c.EndRead();
  // Nothing to fetch and nothing to install: the machine is up to date, and no later stage will
  // need the download folder.
  if (d < 1 && i < 1) {
    SetLastUpdateRemind();
    DeleteTempDownloadDir();
  }
  SetLastUpdateCheck();
  // Not ClearJob: Download_Start and Install_Start read the tree that this check has just filled.
  FreeManagers();
  fState.SetCanDownload(d > 0);
  fState.SetCanInstall(i > 0);
  fState.FileCheck().Finish(true);
  fBusy = false;
  if (OnFileCheck_Done) OnFileCheck_Done(false, d > 0, i > 0);
}

// ---- download ----

bool TUpdateManager::Download_Start() {
  // The permission comes from a file check or from a proxy change that restarts a download. It is
  // used up below, even if no download starts then.
  if (fBusy || !fState.CanDownload()) return false;
  Trace("+TUpdateManager.Download_Start");
  fBusy = true;
  fState.SetCanDownload(false);
  fState.Download().Start();
  FreeManagers();
  bool result = false;
  TDLProgramCollection& c = *DLCSPrograms();
  c.BeginRead();
  // Read under the read lock and kept in locals, so the lock is not held while the transfer is
  // being set up.
  const bool any = !c.Tree().DownloadFiles.empty();
  const int64_t bytes = c.Tree().InstPackedSize;
  c.EndRead();
  if (any && ServiceFoldersUsable()) {
    fDownloadManager = MakeDownloadManager();
    fDownloadManager->SetForeground(fForegroundDownload);
    fDownloadManager->OnDone = [this](TDownloadManager&) { Download_DownloadDone(); };
    fDownloadManager->OnError = [this](TUpdateError e) { Download_DownloadError(e); };
    fDownloadManager->Download(jtDownload, "Download", "", bytes);
    result = true;
  }
  if (!result) fState.Download().Reset();
  fBusy = result;
  Trace("-TUpdateManager.Download_Start");
  return result;
}

// Ends the stage for good: the tree goes with ClearJob, so a new file check is needed before
// another download. The round counter starts again at 0.
void TUpdateManager::Download_Failure() {
  FreeManagers();
  ClearJob();
  fDownloadRetries = 0;
  fState.Download().Finish(false);
  // Nothing downloaded is left to install.
  fState.SetCanInstall(false);
  fBusy = false;
  if (OnDownload_Done) OnDownload_Done(true, false, false);
}

void TUpdateManager::Download_DownloadDone() {
  Guarded(
      "Download_DownloadDone", [this] { Download_DownloadDone_(); }, [this] { Download_Failure(); });
}

void TUpdateManager::Download_DownloadDone_() {
  StepLog("Download_DownloadDone", "Download", true);
  FreeManagers();
  {
    std::lock_guard<std::recursive_mutex> g(fFiles.Monitor());
    fFiles.Clear();
  }
  // DownloadFiles is read only after this check, and then names what is still missing. That the
  // transfer ended without an error does not prove that all files arrived.
  if (!VerifyFiles()) {
    Download_Failure();
    return;
  }
  TDLProgramCollection& c = *DLCSPrograms();
  c.BeginRead();
  const bool left = !c.Tree().DownloadFiles.empty();
  c.EndRead();
  if (left) {
    ++fDownloadRetries;
    Trace("\tDownload rounds with files missing: " + std::to_string(fDownloadRetries));
    // With a limit of n, rounds 1 to n may end with files missing and ask for another; round n + 1
    // fails the download. A round that leaves nothing missing sets the counter back to 0, so only
    // rounds in a row add up.
    if (fDownloadRetries > kMaxDownloadRounds) {
      Trace("\tGiven up after " + std::to_string(fDownloadRetries) + " download rounds");
      Download_Failure();
      return;
    }
  } else {
    fDownloadRetries = 0;
  }
  fState.Download().Finish(true);
  fBusy = false;
  // No error; the second value says that everything is there to install, the third that another
  // round is needed. Exactly one of the two is true.
  if (OnDownload_Done) OnDownload_Done(false, !left, left);
}

void TUpdateManager::Download_DownloadError(TUpdateError e) {
  // Only the logging is guarded, with an empty failure step: Download_Failure follows in either
  // case and must run once, not twice.
  Guarded(
      "Download_DownloadError", [this] { StepLog("Download_DownloadError", "Download", false); }, [] {});
  Download_Failure();
  DoUpdateError(e);
}

// Ends a download taken over from an earlier run. It is reported as complete without VerifyFiles
// and without counting rounds, unlike the end of a download started here.
void TUpdateManager::Download_ResumedDownloadDone() {
  StepLog("Download_ResumedDownloadDone", "Download", true);
  FreeManagers();
  ClearJob();
  fState.Download().Finish(true);
  fBusy = false;
  if (OnDownload_Done) OnDownload_Done(false, true, false);
}

// ---- install ----

std::unique_ptr<TInstallManager> TUpdateManager::MakeInstallManager() {
  auto m = std::make_unique<TInstallManager>(&fFiles, DLCSPrograms());
  m->Dispatch = Dispatch;
  m->ServicePath = fConfig.ServicePath;
  m->OnDone = [this](TInstallManager&) { Install_InstallDone(); };
  m->OnError = [this](TInstallManager&) { Install_InstallError(); };
  return m;
}

bool TUpdateManager::Install_Start() {
  // Each refusal below returns false without calling OnInstall_Done and before fBusy is set, so
  // the manager stays free for another job.
  if (fBusy || !fState.CanInstall()) return false;
  Trace("+TUpdateManager.Install_Start");
  // Nothing is installed while a link stands where a folder of the
  // service's own should be.
  if (!ServiceFoldersUsable()) {
    Trace("-TUpdateManager.Install_Start");
    return false;
  }
  {
    // An install with nothing downloaded installs nothing: an error, never
    // "done".
    TDLProgramCollection& c = *DLCSPrograms();
    c.BeginRead();
    const bool any = !c.Tree().InstallFiles.empty() || !c.Tree().DeleteTargets.empty();
    c.EndRead();
    if (!any) {
      Trace("\tNothing downloaded to install");
      // Withdrawn, so that the same empty install is not offered again; a new file check can grant
      // it anew.
      fState.SetCanInstall(false);
      Trace("-TUpdateManager.Install_Start");
      return false;
    }
  }
  // The journal exists from here until the end is reported, so that a
  // client whose install was taken on hears its end also after a kill.
  if (InstallJournalPending()) {
    Trace("\tAn earlier install has not ended: its journal is still there");
    Trace("-TUpdateManager.Install_Start");
    return false;
  }
  TInstallJournal begun;
  try {
    begun.ReportTo = ReportTo;
    BeginInstallJournal(begun);
  } catch (const platform::FileError& e) {
    Trace(std::string("\tThe install journal could not be written: ") + e.what());
    Trace("-TUpdateManager.Install_Start");
    return false;
  }
  // From here the install counts as taken on. The journal was written first: had that failed, the
  // permission to install would still stand and the caller could try again.
  fBusy = true;
  fInstallEndReported = false;
  fState.SetCanInstall(false);
  fState.Install().Start();
  FreeManagers();
  {
    std::lock_guard<std::recursive_mutex> g(fFiles.Monitor());
    // Only the list is cleared. ClearJob would also replace the collection, whose tree names the
    // files to install.
    fFiles.Clear();
  }
  fInstallManager = MakeInstallManager();
  if (auto key = ConfiguredUpdatePublicKey()) {
    const std::u16string address = IPAddress();
    const std::vector<std::u16string> codes = ProgramCodes();
    // Shared between the install manager and the check below: the check fills in the releases it
    // finds, and the manager can read them once it has run.
    auto releases = std::make_shared<std::map<std::u16string, uint32_t>>();
    fInstallManager->Releases = releases;
    // Everything is captured by value, as the check runs later, when the locals of this method are
    // gone. With a key this check takes the place of the configured BeforeInstall, which is used
    // only without one.
    fInstallManager->BeforeInstall = [key = *key, address, codes, releases](TDLProgramCollection& c) {
      return CheckSignedManifests(c, codes, key, address, releases.get());
    };
  } else {
    WarnUnsignedOnce();
    fInstallManager->BeforeInstall = fConfig.BeforeInstall;
  }
  fInstallManager->ReportTo = ReportTo;
  fInstallManager->Begun = std::move(begun);
  // The outcome arrives through OnDone or OnError, set in MakeInstallManager.
  fInstallManager->Install();
  Trace("-TUpdateManager.Install_Start");
  return true;
}

// Takes up an install left by an earlier run. It does not ask for CanInstall, as the permission
// was used up when that install began, and ClearJob can drop the collection because the journal is
// the source here.
bool TUpdateManager::Install_Resume() {
  if (fBusy) return false;
  Trace("+TUpdateManager.Install_Resume");
  fBusy = true;
  fState.SetCanInstall(false);
  fState.Install().Start();
  FreeManagers();
  ClearJob();
  fInstallManager = MakeInstallManager();
  fInstallManager->Resume();
  Trace("-TUpdateManager.Install_Resume");
  return true;
}

void TUpdateManager::Install_InstallDone() {
  // An exception in the step is treated like a failed install. Install_InstallError copes with the
  // install manager being already gone by then.
  Guarded(
      "Install_InstallDone", [this] { Install_InstallDone_(); }, [this] { Install_InstallError(); });
  // The install's journal is gone from memory.
  ReturnFreedMemory();
}

// Everything needed is copied or moved out of the install manager first, because FreeManagers
// destroys it halfway through. The order after that is: record the result, report it, bring the
// journal up to date, then start the replacement of the client's and the service's own programs.
void TUpdateManager::Install_InstallDone_() {
  const TInstallMetaData meta = fInstallManager->InstallMetaData();
  const bool success = fInstallManager->Success();
  const bool may_go = fInstallManager->JournalMayGo();
  const TInstallManager::TResumed resumed = fInstallManager->Resumed();
  fInstallIncomplete = fInstallManager->Mixed();
  TInstallJournal journal = std::move(fInstallManager->Journal());
  fInstallReportTo = journal.ReportTo;
  // With no journal found there is no install whose end a client could be waiting for, so it
  // counts as reported.
  fInstallEndReported = journal.EndReported || resumed == TInstallManager::TResumed::NoJournal;
  // Reported before a restart: the client's program may have been replaced.
  const bool again = journal.EndReported;
  if (resumed == TInstallManager::TResumed::HandedOver) {
    // The self-updater's result (or its new start) ends the install.
    fHandedOver = std::move(journal);
    FreeManagers();
    ClearJob();
    fBusy = false;
    if (OnInstall_Done) OnInstall_Done(false);
    return;
  }
  // With the service's own program the install is complete only once the
  // new program runs: the restarted service reports it (and records the
  // install) from the self-updater's result.
  fSelfUpdatePending = success && meta.ServiceNeedsUpdate;
  if (fInstallIncomplete) {
    // Said before the end, and at every start until an install ends
    // complete.
    Trace("\tThe installation holds files of two releases: the release must be installed again (" +
          fInstallManager->MixedWhy() + ")");
    NoteIncompleteInstallation({journal.ReportTo, fInstallManager->MixedWhy()});
  }
  if (success) {
    StepLog("Install_InstallDone", "Install", true);
    // The releases now installed: an older one is refused from now on.
    if (!journal.Releases.empty()) RecordInstalledReleases(journal.Releases);
    SetLastUpdateRemind();
    // With a self-update pending, neither the install date nor the end of an incomplete state is
    // recorded yet, as the new service program does not run so far.
    if (!fSelfUpdatePending) {
      SetLastUpdateInstalled();
      ClearIncompleteInstallation();
    }
  } else {
    StepLog("Install_InstallDone", "Install", false);
  }
  FreeManagers();
  ClearJob();
  fState.Install().Finish(success);
  fBusy = false;
  if (OnInstall_Done) OnInstall_Done(!success);
  // Set after the callback, so that during the callback the member still tells whether an earlier
  // run had already reported this end.
  fInstallEndReported = true;
  // Recorded and reported: the journal goes (with the service's program it
  // stays until the self-updater's result is reported). What could not be
  // put back keeps it for the next start, which does not report again.
  if (!may_go) {
    journal.EndReported = true;
    try {
      SaveInstallJournal(journal);
    } catch (const platform::FileError& e) {
      Trace(std::string("\tThe install journal could not be written: ") + e.what());
    }
  } else if (!fSelfUpdatePending) {
    fClientStepInJournal = false;
    if (success && meta.ClientNeedsUpdate) {
      // The client's program is replaced once the client has ended, which
      // may take minutes: the journal, marked reported, stays until that
      // step has ended, so that a restart in between does it again (and
      // no other install starts meanwhile).
      journal.EndReported = true;
      try {
        SaveInstallJournal(journal);
        // Only true once the journal is on disk. If saving failed, the journal is removed below
        // and the client step runs without one: it cannot be repeated after a restart.
        fClientStepInJournal = true;
      } catch (const platform::FileError& e) {
        Trace(std::string("\tThe install journal could not be written: ") + e.what());
      }
    }
    if (!fClientStepInJournal) RemoveInstallJournal();
  }
  if (!success) return;
  // The paths come from the copied metadata, as ClearJob has already replaced the collection. The
  // client goes first; its wait runs on a thread of its own, so the service update below does not
  // have to wait for it.
  if (meta.ClientNeedsUpdate) Install_UpdateClient(meta.ClientTempPathPacked, meta.ClientDestPath, again);
  if (meta.ServiceNeedsUpdate) Install_UpdateService(meta.ServiceTempPathPacked, meta.ServiceDestPath, &journal);
}

void TUpdateManager::Install_InstallError() {
  StepLog("Install_InstallError", "Install", false);
  fInstallIncomplete = false;
  // The thread ended with an exception: what it did stays in its journal,
  // which the next start resumes without reporting the end again.
  std::optional<TInstallJournal> journal;
  // Moved out before FreeManagers destroys its owner. When the failure came after that point there
  // is no manager and no journal left to save here.
  if (fInstallManager) journal = std::move(fInstallManager->Journal());
  FreeManagers();
  ClearJob();
  fState.Install().Finish(false);
  fBusy = false;
  if (OnInstall_Done) OnInstall_Done(true);
  fInstallEndReported = true;
  if (journal) {
    journal->EndReported = true;
    try {
      SaveInstallJournal(*journal);
    } catch (const platform::FileError& e) {
      Trace(std::string("\tThe install journal could not be written: ") + e.what());
    }
  }
}

// Unpacks beside the packed file, and `unpacked` receives the path the handler chose. Unless
// keep_packed is set the packed file is removed even when unpacking failed, so the caller cannot
// try again with it.
bool TUpdateManager::UnpackFile(const fs::path& packed, fs::path& unpacked, bool keep_packed) {
  Trace("\tUnpacking: " + packed.string());
  TZlibHandler& z = ZIP();
  z.Input = packed;
  // Appending an empty name leaves a trailing separator, marking the output as a folder: /a/b.zml
  // gives /a/.
  z.Output = packed.parent_path() / "";
  unpacked.clear();
  const TZlibResult r = z.UnCompress(unpacked);
  bool ok = r == zrOK;
  if (ok) {
    Trace("\tSuccess: Unpacked to " + unpacked.string());
  } else {
    Trace("\tError: " + std::string(ZlibResultToString(r)));
  }
  if (!keep_packed) RemoveFileIn(packed);
  return ok;
}

bool TUpdateManager::ClientUpdatePending() const { return fClientWait && !fClientWait->finished.load(); }

// Unpacks the client's new program, tells the client about it and leaves a thread waiting for the
// client to end. The replacement itself is done by FinishClientUpdate. `again` means that the end
// of this install was already reported before a restart.
void TUpdateManager::Install_UpdateClient(const std::u16string& packed, const std::u16string& dest, bool again) {
  Trace("+TUpdateManager.Install_UpdateClient");
  Trace("\tClientTempPathPacked = " + U8(packed));
  Trace("\tClientDestPath = " + U8(dest));
  const fs::path packed_path = PathFromText(packed);
  std::error_code ec;
  // All three are needed: the step was recorded, this is a repeat after a restart, and the packed
  // file is gone. On a first run a missing file is a real failure and goes on to UnpackFile.
  if (fClientStepInJournal && again && !fs::exists(packed_path, ec)) {
    // The packed program goes only once the client's program is in place
    // (or the step failed and was reported): the step has ended.
    Trace("\tThe update client's program was already replaced");
    EndClientStep(packed_path, true);
    Trace("-TUpdateManager.Install_UpdateClient");
    return;
  }
  fs::path unpacked;
  // With the step in the journal the packed program stays until the step
  // ends, so that a restart can unpack it again.
  if (!UnpackFile(packed_path, unpacked, fClientStepInJournal)) {
    if (OnClientUpdateFailed) OnClientUpdateFailed();
    EndClientStep(packed_path, false);
    Trace("-TUpdateManager.Install_UpdateClient");
    return;
  }
  unpacked = ExpandLongPath(unpacked);
  Trace("\tSending ClientNeedsUpdate (" + unpacked.string() + ")");
  if (OnClientNeedsUpdate) OnClientNeedsUpdate(TextFromPath(unpacked));
  // A previous wait that is still running is given up (its file stays).
  if (fClientWait) {
    // The old thread sees the flag at its next poll, so the join is short. Joining is required: a
    // std::thread destroyed while still joinable ends the process.
    fClientWait->cancel.store(true);
    if (fClientWait->thread.joinable()) fClientWait->thread.join();
  }
  auto w = std::make_shared<ClientWait>();
  w->unpacked = unpacked;
  w->dest = PathFromText(dest);
  w->packed = packed_path;
  fClientWait = w;
  const double timeout = fConfig.ClientExitTimeoutSeconds;
  // Seconds to milliseconds, with a floor: 0.5 gives 500 ms, while 0 or a negative value gives 10
  // ms, so the loop never spins without sleeping.
  const auto poll = std::chrono::milliseconds(static_cast<int64_t>(std::max(0.01, fConfig.ClientPollSeconds) * 1000));
  TDispatch dispatch = Dispatch;
  // The thread holds its own reference to the wait and its own copy of the dispatcher. It also
  // uses `this`, which is why the destructor joins it before the members go.
  w->thread = std::thread([this, w, timeout, poll, dispatch] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000));
    bool closed = false;
    while (!w->cancel.load()) {
      // Asked before the deadline is looked at, so even a time-out of 0 checks once, and a client
      // that ended during the last sleep still counts as closed.
      if (!platform::IsProcessRunning(w->dest)) {
        closed = true;
        break;
      }
      if (std::chrono::steady_clock::now() >= end) break;
      std::this_thread::sleep_for(poll);
    }
    if (w->cancel.load()) {
      w->finished.store(true);
      return;
    }
    auto fin = [this, w, closed] {
      if (w->cancel.load()) return;
      FinishClientUpdate(w, closed);
    };
    // With a dispatcher the finishing step runs wherever that one runs its work; without one it
    // runs right here on the waiting thread.
    if (dispatch) {
      dispatch(fin);
    } else {
      fin();
    }
  });
  Trace("-TUpdateManager.Install_UpdateClient");
}

// Puts the new program in place once the client has ended. After a time-out the old program stays
// and the unpacked file is kept, which is reported as a failed client update.
void TUpdateManager::FinishClientUpdate(const std::shared_ptr<ClientWait>& w, bool closed) {
  Trace("+TUpdateManager.FinishClientUpdate");
  bool ok = false;
  if (!closed) {
    Trace("\tUpdateClient still running: time-out; the new file is kept: " + w->unpacked.string());
  } else {
    Trace("\tUpdateClient closed");
    // Marked before the move, so that the program is already executable when it appears at its
    // destination.
    MarkExecutableWhenElf(w->unpacked);
    const int rc = ReplaceFile(w->unpacked, w->dest);
    if (rc == 0) {
      Trace("\tCopyFile Success");
      Trace("\tDeleteFile Success");
      ok = true;
    } else {
      Trace("\tCopyFile Error " + std::to_string(rc) + " " + std::strerror(rc) +
            "; the new file is kept: " + w->unpacked.string());
    }
  }
  // Set before the callbacks, so that a handler asking ClientUpdatePending gets false.
  w->finished.store(true);
  if (!ok && OnClientUpdateFailed) OnClientUpdateFailed();
  EndClientStep(w->packed, ok);
  Trace("-TUpdateManager.FinishClientUpdate");
}

void TUpdateManager::EndClientStep(const fs::path& packed, bool replaced) {
  // Without a recorded step there is nothing to end, and the journal on disk may belong to the
  // service's self-update, so it must not be removed here.
  if (!fClientStepInJournal) return;
  fClientStepInJournal = false;
  // First the packed program, then the journal: a restart in between finds
  // the step ended. A replaced program leaves nothing of the download (a
  // program that could not be placed is kept where the trace names it).
  RemoveFileIn(packed);
  // Puts the removal of the packed file on disk before the journal goes, so that the order
  // described above also holds after a power failure.
  platform::SyncFolder(packed.parent_path());
  if (replaced) DeleteTempDownloadDir();
  RemoveInstallJournal();
}

fs::path TUpdateManager::UpdaterPath() const {
  return ExpandLongPath(fConfig.UpdaterPath.empty() ? PathFromText(GetUpdateUpdaterPath()) : fConfig.UpdaterPath);
}

bool TUpdateManager::UpdaterRunning() const { return platform::IsProcessRunning(UpdaterPath()); }

// True says only that the updater process was started, not that the service was replaced. A
// missing updater or a failed start gives false, and the command is traced in each case.
bool TUpdateManager::StartUpdater(const fs::path& unpacked, const std::u16string& dest) {
  const fs::path updater = UpdaterPath();
  Trace("\tServiceTempPath = " + unpacked.string());
  Trace("\tUpdateUpdaterPath = " + updater.string());
  const std::vector<std::string> args = {"-service", "VeltaUpdateSvc", U8(dest), unpacked.string()};
  bool started = false;
  std::error_code ec;
  if (fs::exists(updater, ec)) {
    try {
      platform::StartDetachedProcess(updater, args);
      started = true;
    } catch (const std::exception& e) {
      Trace(std::string("\t") + e.what());
    }
  }
  Trace("\tShellExecute: \"" + updater.string() + "\" -service \"VeltaUpdateSvc\" \"" + U8(dest) + "\" \"" +
        unpacked.string() + "\"");
  if (!fs::exists(updater, ec)) Trace("\tError: File not found");
  return started;
}

// Hands the service's own new program to the updater. With a journal the steps are ordered so that
// a restart can go on from any of them: unpack, name the unpacked file in the journal, remove the
// packed file, start the updater.
void TUpdateManager::Install_UpdateService(const std::u16string& packed, const std::u16string& dest,
                                           TInstallJournal* journal) {
  Trace("+TUpdateManager.Install_UpdateService");
  Trace("\tServiceTempPathPacked = " + U8(packed));
  Trace("\tServiceDestPath = " + U8(dest));
  fs::path unpacked;
  bool started = false;
  // The packed program stays until its unpacked form is named in the
  // journal, so that a restart can unpack it again.
  if (UnpackFile(PathFromText(packed), unpacked, journal != nullptr)) {
    unpacked = ExpandLongPath(unpacked);
    MarkExecutableWhenElf(unpacked);
    bool handed_over = true;
    if (journal != nullptr) {
      journal->ServiceHandedOver = unpacked;
      try {
        SaveInstallJournal(*journal);
      } catch (const platform::FileError& e) {
        Trace(std::string("\tThe install journal could not be written: ") + e.what());
        // Without the saved journal a restart would not know about the hand-over, so the updater
        // is not started and the packed file is left.
        handed_over = false;
      }
      if (handed_over) RemoveFileIn(PathFromText(packed));
    }
    started = handed_over && StartUpdater(unpacked, dest);
  }
  Trace("-TUpdateManager.Install_UpdateService");
  if (!started) {
    // No self-update follows: the install ends here, incomplete.
    fSelfUpdatePending = false;
    // The install was reported as successful before this step, so the state is corrected here and
    // the failure goes out through OnServiceUpdateFailed, not through a second OnInstall_Done.
    fState.Install().Finish(false);
    if (journal != nullptr) RemoveInstallJournal();
    if (OnServiceUpdateFailed) OnServiceUpdateFailed();
  }
}

void TUpdateManager::EndHandedOver() {
  fHandedOver.reset();
  RemoveInstallJournal();
}

// To be called only while fHandedOver holds a journal, which Install_InstallDone_ stores for an
// install that was already handed over; it is emptied here. False means that the self-update was
// given up and the journal removed.
bool TUpdateManager::Install_ResumeServiceUpdate() {
  Trace("+TUpdateManager.Install_ResumeServiceUpdate");
  bool ok = true;
  std::error_code ec;
  const TInstallJournal journal = std::move(*fHandedOver);
  fHandedOver.reset();
  // Asked first, so that a second updater is not started beside a running one. The journal stays
  // for the result that is still to come.
  if (UpdaterRunning()) {
    // It stops this service, replaces the program and starts the new one,
    // which reports the result.
    Trace("\tThe self-updater runs: it ends the install");
  } else if (journal.Service && journal.ServiceHandedOver && fs::exists(*journal.ServiceHandedOver, ec) &&
             StartUpdater(*journal.ServiceHandedOver, TextFromPath(journal.Service->Dest))) {
    fSelfUpdatePending = true;
    // Unpacked before the hand-over: the packed program is not needed.
    RemoveFileIn(journal.Service->Packed);
  } else {
    Trace("\tThe self-update of the service cannot be started again");
    fState.Install().Finish(false);
    RemoveInstallJournal();
    if (OnServiceUpdateFailed) OnServiceUpdateFailed();
    ok = false;
  }
  Trace("-TUpdateManager.Install_ResumeServiceUpdate");
  return ok;
}

// ---- resume, proxy, cancel ----

void TUpdateManager::TryResumePreviousDownload(bool& previous_job, bool& job_resumed) {
  previous_job = false;
  job_resumed = false;
  FreeManagers();
  ClearJob();
  // Set for the time of the attempt, then corrected to whether a job was really taken up. Without
  // one the manager is freed again, so the caller can start a fresh check.
  fBusy = true;
  fDownloadManager = MakeDownloadManager();
  fDownloadManager->SetForeground(fForegroundDownload);
  fDownloadManager->OnDone = [this](TDownloadManager&) { Download_ResumedDownloadDone(); };
  fDownloadManager->OnError = [this](TUpdateError e) { Download_DownloadError(e); };
  fDownloadManager->ResumePreviousDownload(previous_job, job_resumed);
  fBusy = job_resumed;
  if (!job_resumed) {
    FreeManagers();
    ClearJob();
  }
}

void TUpdateManager::UpdateProxySettings(const TProxySettings& proxy) {
  SaveProxySettings(proxy);
  if (!fDownloadManager) return;
  switch (fDownloadManager->JobType()) {
    // A file check is dropped, not restarted, and OnFileCheck_Done is not called from here: the
    // caller has to start it anew.
    case jtFileCheck:
      fDownloadManager->Cancel_User();
      fDownloadManager.reset();
      fState.FileCheck().Reset();
      fBusy = false;
      break;
    case jtDownload: {
      // Keeps what has been fetched so far, as the same download is started again just below.
      fDownloadManager->Cancel_KeepFiles();
      fDownloadManager.reset();
      fState.Download().Reset();
      {
        std::lock_guard<std::recursive_mutex> g(fFiles.Monitor());
        for (auto& f : fFiles.Items()) {
          // Entries that were under way or had failed are marked as needed again; finished ones
          // keep their status.
          if (f.Status == fsDownload_Active || f.Status == fsDownload_Error) {
            f.Status = fsCheck_NeedsUpdate;
          }
        }
      }
      // Both are conditions of Download_Start, which would otherwise refuse at once: the running
      // job still held fBusy and had used up the permission.
      fBusy = false;
      fState.SetCanDownload(true);
      Download_Start();
      break;
    }
    default:
      fDownloadManager->Cancel_User();
      fDownloadManager.reset();
      fState.Reset();
      fBusy = false;
      break;
  }
}

bool TUpdateManager::Cancel_Install() {
  if (!fInstallManager || !fInstallManager->Busy()) return false;
  Trace("\tCancel during the install: the install stops and is rolled back");
  // Only asks the install to stop and returns at once. The manager is left alive to roll back, and
  // the end arrives through its usual callback.
  fInstallManager->RequestStop();
  return true;
}

// Drops the whole job with its files, list and permissions. No end callback is called from here.
void TUpdateManager::Cancel_User() {
  FreeManagers();
  ClearJob();
  fState.Reset();
  fBusy = false;
}

// Stops a transfer but leaves the list and the collection as they are, unlike Cancel_User. Entries
// that were active or had failed become needed again.
void TUpdateManager::Cancel_KeepFiles() {
  if (!fDownloadManager) return;
  fDownloadManager->Cancel_KeepFiles();
  fDownloadManager.reset();
  fState.Download().Reset();
  fBusy = false;
  std::lock_guard<std::recursive_mutex> g(fFiles.Monitor());
  for (auto& f : fFiles.Items()) {
    if (f.Status == fsDownload_Active || f.Status == fsDownload_Error) f.Status = fsCheck_NeedsUpdate;
  }
}

void TUpdateManager::Cancel_Shutdown() {
  // A real download is ended in its own way and reset at once, so that FreeManagers does not
  // cancel it like a user would. A file check gets no such treatment. fState is left alone here,
  // as the destructor saves it afterwards.
  if (fDownloadManager && fDownloadManager->JobType() == jtDownload) {
    fDownloadManager->Cancel_Shutdown();
    fDownloadManager.reset();
  }
  FreeManagers();
  ClearJob();
  fBusy = false;
}

}  // namespace velta::update
