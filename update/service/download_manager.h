// Fetches the entries of an update file list that are marked for download,
// directly over HTTP (foreground transfers) or through the background
// transfer engine, on one worker thread per transfer; reports the end
// through two events, keeps progress counters, and lets a background
// download outlive a service shutdown ("BITSJob.json" names its job) so that
// the next start can take it over.
//
// Workers own their data (a copy of the list, their counters) together with
// the manager, so a cancelled worker that is still finishing never touches a
// freed manager; a new transfer of the same kind waits briefly until a
// cancelled one has finished cleaning up.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "update/service/http_transfer.h"
#include "update/service/ipc_message.h"
#include "update/service/transfer_engine.h"
#include "update/service/update_file_list.h"

namespace velta::update {

struct TDownloadConfig {
  double PollSeconds = 1.0;              // the engine thread's watch interval
  double FileCheckTimeoutSeconds = 180;  // a file check without any byte
  double CancelWaitSeconds = 5;          // a new job waits for a cancelled one
  std::function<double()> Now;           // local date-time (NowDateTime)
  THttpOptions Http;                     // base options of direct transfers
};

// The engine of this process (none: transfers through it fail with
// ueBITSUnavailabe).
void SetTransferEngine(std::shared_ptr<TTransferEngine> engine);
std::shared_ptr<TTransferEngine> TransferEngine();

class TDownloadThread;

class TDownloadManager {
 public:
  using TDispatch = std::function<void(std::function<void()>)>;

  explicit TDownloadManager(TUpdateFileList* files, TDownloadConfig config = {});
  ~TDownloadManager();
  TDownloadManager(const TDownloadManager&) = delete;
  TDownloadManager& operator=(const TDownloadManager&) = delete;

  void Download(TJobType job_type, const std::string& job_name, const std::string& job_description,
                int64_t bytes_total);
  void Cancel_User();
  void Cancel_KeepFiles();
  void Cancel_Shutdown();
  void ResumePreviousDownload(bool& previous_job, bool& job_resumed);

  int32_t GetFilesDone() const;
  int32_t GetFilesTotal() const;
  int64_t GetBytesDone() const;
  int64_t GetBytesTotal() const;

  bool Busy() const { return fBusy; }
  bool Foreground() const { return fForeground; }
  void SetForeground(bool v);
  bool TryDirectDownload() const { return fTryDirectDownload; }
  TJobType JobType() const { return fJobType; }

  std::function<void(TDownloadManager&)> OnDone;
  std::function<void(TUpdateError)> OnError;
  // The transfer waits to be tried again after a transient error (true), or
  // goes on (false).
  std::function<void(bool waiting)> OnTransferWaiting;
  // Runs the end of a worker on the thread that owns the manager; by
  // default on the worker's own thread after it finished.
  TDispatch Dispatch;

  // Engine helpers (errors swallowed).
  static void CancelJob(const std::string& guid);
  static void CompleteJob(const std::string& guid);
  static bool JobExists(const std::string& guid);
  static double GetJobCreationDate(const std::string& guid);

  // "BITSJob.json".
  void Save();
  bool Load(std::string& guid, double& creation_time);
  // Without "BITSJob.json" (the service was killed): the newest download job
  // the engine still holds, when it is younger than 36 hours; every other
  // job of the engine is ended (download jobs older than that completed,
  // the rest cancelled). Empty when there is none.
  std::string AdoptLeftOverJob();

 private:
  void Start(const std::shared_ptr<TDownloadThread>& t);
  void OnThreadTerminate(const std::shared_ptr<TDownloadThread>& t);
  void TryBitsDownload();
  void FreeThread();
  void Detach(bool keep_files);

  TUpdateFileList* fFiles;
  TDownloadConfig fConfig;
  // Work posted through Dispatch checks that the manager still exists.
  std::shared_ptr<int> fAlive = std::make_shared<int>(0);
  std::shared_ptr<TDownloadThread> fThread;
  bool fBusy = false;
  bool fForeground = false;
  bool fTryDirectDownload = true;
  TJobType fJobType = jtUnknown;
  int64_t fBytesTotal = 0;
  int32_t fFilesTotal = 0;
  std::string fJobName, fJobDescription;
};

}  // namespace velta::update
