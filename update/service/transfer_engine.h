// The background transfer engine of the update service: resumable download
// jobs of one or more files, persisted as JSON files (one per job, written
// atomically) in a job folder, so that a job outlives the service and the
// next start takes it over.
//
// Data goes to "<local>.part" and is resumed with a Range request; Complete
// renames the parts into place, Cancel deletes them; the job's file goes with
// either, and a job file of an ended job found at start is removed. A file
// may carry the most bytes it may have: a server that sends more fails the
// job for good (kTE_E_TOO_LARGE). Jobs without a proxy of their own take the
// proxy the environment names (http_proxy, https_proxy, no_proxy). Errors are 32-bit
// result codes: an HTTP status s is 0x80190000 + s, a job that does not
// exist 0x80200001, an operation not allowed in the job's state 0x80200002.
// Transient failures (connect, name lookup, time-out, 5xx, 408, 429) are
// retried after the job's minimum retry delay until its no-progress time-out
// passes. Callbacks run on the engine's own thread. Credentials are held in
// memory only, never in a job file.
//
// Every local file of a job lies below one folder (the download folder): a
// file elsewhere is refused when it is added, and a job file that names one
// (a damaged or planted file) is set aside at start as "<name>.refused",
// none of its files touched, and removed at the next start. Every file of
// the job folder and of the download folder is changed through the handle
// of its folder (update/shared/folder_handles.h), never through a link.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "update/service/http_transfer.h"

namespace velta::update {

inline constexpr uint32_t kTE_S_OK = 0;
inline constexpr uint32_t kTE_E_NOT_FOUND = 0x80200001u;
inline constexpr uint32_t kTE_E_INVALID_STATE = 0x80200002u;
inline constexpr uint32_t kTE_E_HTTP_BASE = 0x80190000u;
inline constexpr uint32_t kTE_E_FILE = 0x80070005u;        // local file failure
inline constexpr uint32_t kTE_E_CONNECTION = 0x80072EFDu;  // cannot connect
inline constexpr uint32_t kTE_E_INVALIDARG = 0x80070057u;
inline constexpr uint32_t kTE_E_TOO_LARGE = 0x80200010u;  // more bytes than the file may have

enum class TTransferState : int {
  Queued = 0,
  Connecting = 1,
  Transferring = 2,
  Suspended = 3,
  Error = 4,
  TransientError = 5,
  Transferred = 6,
  Acknowledged = 7,
  Cancelled = 8,
};

enum TTransferPriority : int { tpForeground = 0, tpHigh = 1, tpNormal = 2, tpLow = 3 };
enum TTransferProxyUsage : int { tpuPreconfig = 0, tpuNoProxy = 1, tpuOverride = 2, tpuAutodetect = 3 };

struct TTransferFile {
  std::string RemoteURL;
  std::string LocalName;
  int64_t BytesTotal = -1;  // -1: not known yet
  int64_t BytesTransferred = 0;
  bool Done = false;
  // The most bytes the file may have; a server that sends more fails the
  // job for good. -1: no bound.
  int64_t MaxBytes = -1;
};

// A file to add to a job.
struct TTransferFileSpec {
  std::string RemoteURL;
  std::string LocalName;
  int64_t MaxBytes = -1;
};

struct TTransferJobInfo {
  std::string GUID;
  std::string DisplayName;
  std::string Description;
  TTransferState State = TTransferState::Suspended;
  int Priority = tpNormal;
  std::vector<TTransferFile> Files;
  int MinimumRetryDelay = 600;  // seconds
  int NoProgressTimeout = 1209600;
  int ProxyUsage = tpuPreconfig;
  std::string ProxyList;
  double CreationTime = 0;
  double ModificationTime = 0;
  uint32_t ErrorCode = 0;
  std::string ErrorText;
  int ErrorFile = -1;

  int64_t BytesTotal() const;  // -1 while a file's size is unknown
  int64_t BytesTransferred() const;
  int FilesTransferred() const;
};

struct TTransferConfig {
  // Multiplies every delay given in seconds (tests shorten them).
  double SecondsScale = 1.0;
  // The clock (local date-time); NowDateTime by default.
  std::function<double()> Now;
  THttpOptions Http;
  // The folder the local files of every job lie below; empty: the download
  // folder of the update paths when the engine starts.
  std::filesystem::path LocalFolder;
};

// What a job file holds, as the engine reads it at its start.
struct TTransferJobFile {
  TTransferJobInfo Info;
  // The first local file that lies outside the engine's folder (the job is
  // then refused and read no further); empty when there is none.
  std::string Outside;
};
// Reads a job file ("<GUID>.json"); the local files are taken up to the
// first that does not lie below local_folder. Throws when the file cannot be
// read or holds no job.
TTransferJobFile ReadTransferJobFile(const std::filesystem::path& file, const std::filesystem::path& local_folder);

class TTransferEngine {
 public:
  using TJobCallback = std::function<void(const std::string& guid)>;

  // Loads the jobs of the folder; jobs that were running go on.
  TTransferEngine(std::filesystem::path job_folder, TTransferConfig config = {});
  ~TTransferEngine();
  TTransferEngine(const TTransferEngine&) = delete;
  TTransferEngine& operator=(const TTransferEngine&) = delete;

  uint32_t CreateJob(const std::string& display_name, std::string& guid);
  uint32_t AddFile(const std::string& guid, const std::string& remote_url, const std::string& local_name);
  uint32_t AddFiles(const std::string& guid, const std::vector<std::pair<std::string, std::string>>& files);
  uint32_t AddFileSpecs(const std::string& guid, const std::vector<TTransferFileSpec>& files);
  uint32_t Resume(const std::string& guid);
  uint32_t Suspend(const std::string& guid);
  // Renames the transferred parts into place (parts of files not finished
  // are deleted) and ends the job.
  uint32_t Complete(const std::string& guid);
  // Deletes the parts and ends the job.
  uint32_t Cancel(const std::string& guid);
  uint32_t GetInfo(const std::string& guid, TTransferJobInfo& info) const;
  uint32_t SetDescription(const std::string& guid, const std::string& text);
  uint32_t SetPriority(const std::string& guid, int priority);
  uint32_t SetMinimumRetryDelay(const std::string& guid, int seconds);
  uint32_t SetNoProgressTimeout(const std::string& guid, int seconds);
  // Proxy use is stored; user and password stay in memory.
  uint32_t SetProxySettings(const std::string& guid, int usage, const std::string& list);
  uint32_t SetProxyCredentials(const std::string& guid, const std::string& user, const std::string& password);
  // Called on the engine's thread when the job has transferred every file,
  // or has failed for good. state_now gets the job's state as the callbacks
  // are set: a job that is Transferred or Error then calls neither.
  uint32_t SetCallbacks(const std::string& guid, TJobCallback on_transferred, TJobCallback on_error,
                        TTransferState* state_now = nullptr);
  bool JobExists(const std::string& guid) const;
  std::vector<std::string> Jobs() const;
  // Stops the engine thread (jobs stay in their files).
  void Shutdown();

  static std::string ErrorText(uint32_t code);

 private:
  struct Job;
  void Run();
  // Transfers the job's files; returns the callback its end calls (none
  // while it may go on), which the engine's thread calls once the job no
  // longer runs.
  TJobCallback TransferJob(const std::shared_ptr<Job>& job);
  void SaveJob(const Job& job);
  void LoadJobs();
  double Now() const;
  std::shared_ptr<Job> Find(const std::string& guid) const;
  std::filesystem::path JobFile(const std::string& guid) const;
  bool IsLocalFileAllowed(const std::string& local_name) const;

  std::filesystem::path fFolder;
  TTransferConfig fConfig;
  mutable std::mutex fLock;
  std::condition_variable fWake;
  std::map<std::string, std::shared_ptr<Job>> fJobs;
  std::atomic<bool> fStop{false};
  std::thread fThread;
};

}  // namespace velta::update
