// The update service module: builds the update machinery when the service
// starts or continues and frees it when it stops or pauses, runs the main
// loop, hands the update client's messages to the dispatcher, starts file
// checks, downloads and installs on request or by itself, and reports every
// change to the client.
//
// One event-loop thread runs the main loop, the delay timer and the end of
// every worker: workers post their ends into the loop's queue, so two jobs
// can never run their handlers at once.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/service_host.h"
#include "update/service/ipc_message.h"
#include "update/service/update_manager.h"
#include "update/shared/update_paths.h"

namespace velta::update {

inline constexpr const char* kServiceProgramName = "Veltasvc";

struct TUpdateServiceConfig {
  int DelayTimerMs = 180000;
  int IdleSleepMs = 1000;
  // How often an idle loop looks for messages while it sleeps.
  int IdlePollMs = 100;
  TUpdateManagerConfig Manager;
};

class TVeltaUpdateSvc : public platform::ServiceModule {
 public:
  explicit TVeltaUpdateSvc(TUpdateServiceConfig config = {});
  ~TVeltaUpdateSvc() override;

  // ServiceModule.
  bool Start() override;
  void Stop() override;
  void Pause() override;
  bool Continue() override;
  void Execute(platform::ServiceHost& host) override;

  void Init();
  void Cleanup();

  // Posts work into the event loop (any thread).
  void Post(std::function<void()> fn);
  // One pass of the main loop without the host's requests (tests): runs
  // posted work and the timer, takes and handles messages. False when there
  // was nothing to do.
  bool RunOnce();

  void HandleClientMessage(const TIPCMessage& msg);
  void DoIntervalCheck();
  // Start a job unless the manager is busy (then the request is refused
  // with ipcErrorBusy and nothing changes); `accepted` runs only when it
  // is not refused, before the job starts.
  void Start_FileCheck(const std::function<void()>& accepted = {});
  void Start_Download(const std::function<void()>& accepted = {});
  void Start_Install(const std::function<void()>& accepted = {});

  TUpdateStatus CurrentStatus() const { return fCurrentStatus; }
  // The status as the client is told it: usErrorTransient while a transfer
  // waits to be tried again after a transient error.
  TUpdateStatus ReportedStatus() const {
    return fTransferWaiting && fCurrentStatus != usIdle ? usErrorTransient : fCurrentStatus;
  }
  TUpdateManager* Manager() { return fManager.get(); }
  TUpdateIPCNode* Node() { return fIPCNode.get(); }
  bool DelayTimerArmed() const { return fDelayDeadline.has_value(); }
  bool AutoStartDownload() const { return fAutoStartDownload; }
  // How many times Cleanup freed manager and node (tests).
  int FreedCount() const { return fFreed; }
  // Passes of the main loop whose exception was caught (tests).
  int CaughtExceptions() const { return fCaught; }
  // Runs before each pass's work (tests use it to inject faults).
  std::function<void()> BeforePass;
  // False when a link (or a file) stood where a folder of the service's own
  // should be when it was made: it then does not start, and nothing behind
  // the link is touched.
  bool FoldersUsable() const { return fFoldersUsable; }

 private:
  void AutoStart();
  void EnableAutoStartTimer();
  void DisableTimer() { fDelayDeadline.reset(); }
  void TimerDue();
  bool IsAutoDownloadAllowed() const;
  void CancelAll();
  void SendStatus();
  void SendFilesDone();
  void SendFilesTotal();
  void SendBytesDone();
  void SendBytesTotal();
  void Report();
  void DoOnFileCheck_Done(bool error, bool can_download, bool can_install);
  void DoOnDownload_Done(bool error, bool can_install, bool must_download_again);
  void DoOnResumedDownload_Done(bool error, bool can_install, bool must_download_again);
  void DoOnInstall_Done(bool error);
  void Signal_Error(TUpdateError e);
  // Resumes an install that a killed service left (its journal), as the
  // live install would have gone on, and tells the client how it ended;
  // runs once the service answers.
  void ResumeInstall();
  // Tells the log and the client, at a start, that the installation needs
  // the release installed again (an earlier install left it mixed).
  void RemindIncompleteInstallation();
  // The result the self-updater left for the service's start
  // ("SelfUpdate.json", taken away), and its report to the client.
  struct TSelfUpdateResult {
    bool Ok = false;
    std::u16string Message;
  };
  std::optional<TSelfUpdateResult> TakeSelfUpdateResult();
  std::optional<TSelfUpdateResult> fResumeResult;
  void ReportSelfUpdate(const std::optional<TSelfUpdateResult>& result);
  void StartJob(const char* name, TUpdateStatus status, const std::function<void()>& accepted, const char* start_name,
                const std::function<bool()>& start, int32_t error_message);
  // Posts work that is dropped when the service has stopped meanwhile.
  void PostWhileRunning(std::function<void()> fn);
  // Runs a manager's start; an exception counts as a start that failed.
  bool TryStart(const char* what, const std::function<bool()>& start);
  bool RunPosted();
  void Pass(platform::ServiceHost* host);

  TUpdateServiceConfig fConfig;
  bool fFoldersUsable = true;
  TUpdateStatus fCurrentStatus = usIdle;
  std::unique_ptr<TUpdateIPCNode> fIPCNode;
  std::unique_ptr<TUpdateManager> fManager;
  TUpdateSettings fSettings;
  bool fAutoStartDownload = false;
  bool fTransferWaiting = false;
  // The start's follow-up (AutoStart) waits for a resumed install's end,
  // and so does the report of the self-updater's result.
  bool fAutoStartAfterInstall = false;
  double fLastIntervalCheck = 0;
  bool fCleanedUp = true;
  int fFreed = 0;
  int fCaught = 0;
  std::optional<std::chrono::steady_clock::time_point> fDelayDeadline;
  std::vector<TIPCMessage> fPending;
  // The user whose client started the running (or last) action: the
  // action's end goes to its slot, whoever asked something in between.
  std::optional<uid_t> fActionOwner;
  std::optional<uid_t> fLastSender;

  std::mutex fQueueLock;
  std::deque<std::function<void()>> fQueue;
  int fWake[2] = {-1, -1};
  // Posted work carries the generation it was posted in; work of a freed
  // manager is dropped.
  std::shared_ptr<int> fGeneration;
};

// The program's main: the host over a TVeltaUpdateSvc.
int RunUpdateService(int argc, char** argv);

}  // namespace velta::update
