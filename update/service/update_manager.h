// The three jobs of the update service, one at a time: the file check (fetch
// every program's script and the licence terms, unpack them, compare them
// with what is installed), the download (fetch what the check found) and the
// install (put the files into place, run the modules, then replace the
// update client or start the self-updater for the service's own program).
// Keeps the job state the client can query and reports every end through
// events. Workers report their ends through Dispatch (the service passes one
// that runs them on its event-loop thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "update/service/download_manager.h"
#include "update/service/file_manager.h"
#include "update/service/install_manager.h"
#include "update/service/ipc_message.h"
#include "update/service/setup_manager.h"
#include "update/service/update_file_list.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_state.h"

namespace velta::update {

// Downloads that leave files missing, in a row: above this many the download
// ends as failed (the count starts again only with a start from the client).
inline constexpr int32_t kMaxDownloadRounds = 3;

struct TUpdateManagerConfig {
  TDownloadConfig Download;
  // How long the client replacement waits for the client to end.
  double ClientExitTimeoutSeconds = 600;
  double ClientPollSeconds = 1.0;
  // The self-updater's program (default: GetUpdateUpdaterPath).
  std::filesystem::path UpdaterPath;
  // The service's own program (default: the running executable).
  std::filesystem::path ServicePath;
  // Authenticity check of the scripts' files before anything is installed.
  std::function<bool(TDLProgramCollection&)> BeforeInstall;
};

class TUpdateManager : public TDLSetupManager {
 public:
  using TDispatch = std::function<void(std::function<void()>)>;

  explicit TUpdateManager(TUpdateManagerConfig config = {});
  ~TUpdateManager() override;

  bool FileCheck_Start();
  bool Download_Start();
  bool Install_Start();
  // Resumes the install whose journal a killed service left, as a job of
  // its own that ends through OnInstall_Done as a live install does.
  bool Install_Resume();
  // Whether the end of the ended install was already reported before a
  // restart (or there was nothing to end): its end is not reported again.
  bool InstallEndReported() const { return fInstallEndReported; }
  // Whether the ended install left the installation holding files of two
  // releases: it needs the release installed again.
  bool InstallIncomplete() const { return fInstallIncomplete; }
  // The user whose client hears the end of the ended install, as its
  // journal says.
  const std::optional<uid_t>& InstallReportTo() const { return fInstallReportTo; }
  // A resumed install whose journal says that the service's new program was
  // handed to the self-updater: the self-updater's result ends it
  // (EndHandedOver, once reported), or, when the self-updater has not run,
  // Install_ResumeServiceUpdate starts it again (unless it still runs; then
  // it ends the install). False when the install ended here as failed
  // (reported through OnServiceUpdateFailed).
  bool InstallHandedOver() const { return fHandedOver.has_value(); }
  void EndHandedOver();
  bool Install_ResumeServiceUpdate();

  int32_t GetFilesDone(uint8_t status) const;
  int32_t GetFilesTotal(uint8_t status) const;
  int64_t GetBytesDone(uint8_t status) const;
  int64_t GetBytesTotal(uint8_t status) const;
  TUpdateProgress GetProgress(uint8_t status) const;

  void Cancel_User();
  // A cancel while files are installed: the install stops with a rollback
  // (or, when its files are all in place already, completes) and ends
  // through its done event as ever. False when no install runs.
  bool Cancel_Install();
  void Cancel_KeepFiles();
  void Cancel_Shutdown();
  void TryResumePreviousDownload(bool& previous_job, bool& job_resumed);
  void UpdateProxySettings(const TProxySettings& proxy);

  bool IsBusy() const { return fBusy; }
  bool ForegroundDownload() const { return fForegroundDownload; }
  void SetForegroundDownload(bool v);
  TUpdateState& State() { return fState; }
  TUpdateFileList& Files() { return fFiles; }
  int32_t DownloadRetries() const { return fDownloadRetries; }
  // A start asked for by the client begins the count of download rounds anew.
  void ResetDownloadRetries() { fDownloadRetries = 0; }
  // Whether a client replacement is still waiting.
  bool ClientUpdatePending() const;

  std::function<void(bool error, bool can_download, bool can_install)> OnFileCheck_Done;
  std::function<void(bool error, bool can_install, bool must_download_again)> OnDownload_Done;
  std::function<void(bool error)> OnInstall_Done;
  std::function<void()> OnProgressTotal;
  std::function<void()> OnLicenceChanged;
  std::function<void(TUpdateError)> OnError;
  std::function<void(const std::u16string& client_temp_path)> OnClientNeedsUpdate;
  // A transfer waits to be tried again after a transient error (true), or
  // goes on again (false).
  std::function<void(bool waiting)> OnTransferWaiting;
  // The client's replacement failed after the install was reported done.
  std::function<void()> OnClientUpdateFailed;
  // The self-updater of the service's own program could not be started.
  std::function<void()> OnServiceUpdateFailed;
  // A successful install waits for the self-update of the service's own
  // program, whose result the restarted service reports.
  bool SelfUpdatePending() const { return fSelfUpdatePending; }
  TDispatch Dispatch;
  // The user whose client hears the end of the next install (kept in the
  // install's journal, for a restart to report to the same client).
  std::optional<uid_t> ReportTo;

  // Helpers of the install's end (public for tests).
  bool UnpackFile(const std::filesystem::path& packed, std::filesystem::path& unpacked, bool keep_packed = false);
  // `again`: the install's end was reported before a restart (the step may
  // have ended then).
  void Install_UpdateClient(const std::u16string& packed, const std::u16string& dest, bool again = false);
  // Ends the replacement of the client's program kept in the journal: the
  // packed program and the journal go, with the download once `replaced`.
  void EndClientStep(const std::filesystem::path& packed, bool replaced);
  // Starts the self-updater for the service's new program; the journal of
  // the install (when given) stays until the restarted service reports the
  // self-updater's result.
  void Install_UpdateService(const std::u16string& packed, const std::u16string& dest,
                             TInstallJournal* journal = nullptr);
  // Whether a self-updater process runs.
  bool UpdaterRunning() const;

 private:
  struct ClientWait;
  // Runs a step handler; an exception in it ends the job through `failure`.
  void Guarded(const char* handler, const std::function<void()>& step, const std::function<void()>& failure);
  std::vector<std::u16string> ProgramCodes() const;
  bool FetchedFilesSigned();
  void Download_Failure();
  void FreeManagers();
  void ClearJob();
  void DoUpdateError(TUpdateError e);
  void StepLog(const char* handler, const char* step, bool success);
  std::unique_ptr<TDownloadManager> MakeDownloadManager();

  void FileCheck_DownloadDone();
  void FileCheck_DownloadError(TUpdateError e);
  void FileCheck_FileCheckDone();
  void FileCheck_FileCheckDone_();
  void FileCheck_Failure();
  void Download_DownloadDone();
  void Download_DownloadDone_();
  void Download_DownloadError(TUpdateError e);
  void Download_ResumedDownloadDone();
  void Install_InstallDone();
  void Install_InstallDone_();
  void Install_InstallError();
  void FinishClientUpdate(const std::shared_ptr<ClientWait>& w, bool closed);
  std::filesystem::path UpdaterPath() const;
  bool StartUpdater(const std::filesystem::path& unpacked, const std::u16string& dest);
  std::unique_ptr<TInstallManager> MakeInstallManager();

  TUpdateManagerConfig fConfig;
  bool fBusy = false;
  TUpdateState fState;
  bool fForegroundDownload = false;
  int32_t fDownloadRetries = 0;
  TUpdateFileList fFiles;
  std::unique_ptr<TFileManager> fFileManager;
  std::unique_ptr<TDownloadManager> fDownloadManager;
  std::unique_ptr<TInstallManager> fInstallManager;
  bool fSelfUpdatePending = false;
  bool fInstallEndReported = false;
  bool fInstallIncomplete = false;
  // The journal stays until the client's program is replaced.
  bool fClientStepInJournal = false;
  std::optional<uid_t> fInstallReportTo;
  std::optional<TInstallJournal> fHandedOver;
  std::shared_ptr<ClientWait> fClientWait;
};

}  // namespace velta::update
