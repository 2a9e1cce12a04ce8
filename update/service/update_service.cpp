#include "update/service/update_service.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/version_record.h"
#include "update/service/install_journal.h"
#include "update/service/install_manager.h"
#include "update/service/service_log.h"
#include "update/service/update_signature.h"
#include "update/shared/folder_handles.h"
#include "update/shared/name_checks.h"
#include "update/shared/update_names.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_state.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

namespace {

std::string U8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

std::string VersionLine(const fs::path& file) {
  std::string v;
  try {
    if (auto fv = platform::ReadFileVersion(file)) {
      v = std::to_string(fv->major) + "." + std::to_string(fv->minor) + "." + std::to_string(fv->release) + "." +
          std::to_string(fv->build);
    }
  } catch (...) {
  }
  return "\t" + file.string() + " v" + v;
}

fs::path SelfExecutable() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

}  // namespace

TVeltaUpdateSvc::TVeltaUpdateSvc(TUpdateServiceConfig config) : fConfig(std::move(config)) {
  ::pipe2(fWake, O_CLOEXEC | O_NONBLOCK);
  InitUpdatePaths(UpdatePaths(), u"");
  // Before anything is written: a link where a folder of the service's own
  // should be is named (on standard error, the log is not yet routed) and
  // keeps the service from starting.
  fFoldersUsable = ServiceFoldersUsable();
  InitLogFiles(PathFromText(UpdatePaths().LogDir));
  RouteTraceToLog();
  Trace("+TKRMUpdateSvc.Create\r\n" + std::string(100, '*') + "\r\n\r\n" + std::string(100, '*') + "\r\n\r\n");
  if (!fFoldersUsable) ServiceFoldersUsable();
  Trace(VersionLine(SelfExecutable()));
  Trace(VersionLine(PathFromText(GetUpdateClientPath())));
  Trace("\tInstallDir = " + U8(GetCustomerInstallDir()));
  Trace("-TKRMUpdateSvc.Create");
}

TVeltaUpdateSvc::~TVeltaUpdateSvc() {
  Trace("+TKRMUpdateSvc.Destroy");
  DisableTimer();
  Cleanup();
  Trace("-TKRMUpdateSvc.Destroy");
  FlushLogs();
  for (int& fd : fWake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

bool TVeltaUpdateSvc::Start() {
  Trace("+TKRMUpdateSvc.Start");
  if (!fFoldersUsable) {
    Trace("\tA link stands where a folder of the service's own should be: the service does not start");
    Trace("-TKRMUpdateSvc.Start");
    return false;
  }
  Init();
  Trace("-TKRMUpdateSvc.Start");
  return fIPCNode && fIPCNode->Ready();
}

void TVeltaUpdateSvc::Stop() {
  Trace("+TKRMUpdateSvc.Stop");
  Cleanup();
  Trace("-TKRMUpdateSvc.Stop");
}

void TVeltaUpdateSvc::Pause() {
  Trace("+TKRMUpdateSvc.Pause");
  Cleanup();
  Trace("-TKRMUpdateSvc.Pause");
}

bool TVeltaUpdateSvc::Continue() {
  Trace("+TKRMUpdateSvc.Continue");
  if (!fFoldersUsable) {
    Trace("-TKRMUpdateSvc.Continue");
    return false;
  }
  Init();
  Trace("-TKRMUpdateSvc.Continue");
  return fIPCNode && fIPCNode->Ready();
}

void TVeltaUpdateSvc::Post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> g(fQueueLock);
    fQueue.push_back(std::move(fn));
  }
  if (fWake[1] >= 0) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(fWake[1], &b, 1);
  }
}

bool TVeltaUpdateSvc::RunPosted() {
  if (fWake[0] >= 0) {
    char buf[64];
    while (::read(fWake[0], buf, sizeof buf) > 0) {
    }
  }
  std::deque<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> g(fQueueLock);
    work.swap(fQueue);
  }
  for (auto& fn : work) {
    try {
      fn();
    } catch (const std::exception& e) {
      ++fCaught;
      LogException(e.what());
    }
  }
  return !work.empty();
}

void TVeltaUpdateSvc::Init() {
  try {
    DisableTimer();
    LoadUpdateSettings(false, fSettings);
    fCurrentStatus = usIdle;
    fLastIntervalCheck = 0;
    fCleanedUp = false;
    fGeneration = std::make_shared<int>(0);
    fIPCNode = std::make_unique<TUpdateIPCNode>(std::u16string(kServiceSlotName), true);
    fIPCNode->SetDefaultRecipient(std::u16string(kClientSlotName));
    fIPCNode->SetRaiseExceptionsOnSend(false);
    fIPCNode->SetRaiseExceptionsOnReceive(true);
    // A message wakes the main loop at once.
    fIPCNode->SetOnArrival([wake = fWake[1]] {
      if (wake < 0) return;
      const char b = 1;
      [[maybe_unused]] const ssize_t n = ::write(wake, &b, 1);
    });
    fManager = std::make_unique<TUpdateManager>(fConfig.Manager);
    fManager->Dispatch = [this](std::function<void()> fn) { PostWhileRunning(std::move(fn)); };
    fManager->OnProgressTotal = [this] { SendFilesTotal(); };
    fManager->OnLicenceChanged = [this] { fIPCNode->SendType(ipcLicenceChanged); };
    fManager->OnError = [this](TUpdateError e) { Signal_Error(e); };
    fManager->OnClientNeedsUpdate = [this](const std::u16string& path) {
      fIPCNode->SendText(ipcClientNeedsUpdate, path);
    };
    fManager->OnClientUpdateFailed = [this] { fIPCNode->SendType(ipcErrorInstall); };
    fManager->OnServiceUpdateFailed = [this] { fIPCNode->SendType(ipcErrorInstall); };
    fManager->OnTransferWaiting = [this](bool waiting) {
      if (fTransferWaiting == waiting) return;
      fTransferWaiting = waiting;
      SendStatus();
    };
    fTransferWaiting = false;
    // An install that a killed service left is resumed once the service
    // runs and answers: as a job of the event loop, after this start.
    if (!ServiceFoldersUsable()) {
      // A link stands where a folder of the service's own should be (the
      // trace names it): nothing behind it is read or acted on.
    } else if (InstallJournalPending()) {
      PostWhileRunning([this] { ResumeInstall(); });
    } else {
      ReportSelfUpdate(TakeSelfUpdateResult());
      RemindIncompleteInstallation();
      AutoStart();
    }
  } catch (const std::exception& e) {
    LogException(e.what());
  }
}

void TVeltaUpdateSvc::Cleanup() {
  if (fCleanedUp) return;
  fCleanedUp = true;
  try {
    DisableTimer();
    fGeneration.reset();
    auto manager = std::move(fManager);
    manager.reset();
    auto node = std::move(fIPCNode);
    // What still waits for room in a client's slot goes now, or is lost
    // with the node (said in the log).
    if (node && !node->FlushOutgoing()) {
      Trace("\tNot sent at the stop: " + std::to_string(node->OutgoingWaiting()) +
            " message(s) whose slot had no room");
    }
    node.reset();
    fPending.clear();
    ++fFreed;
  } catch (const std::exception& e) {
    LogException(e.what());
  }
}

void TVeltaUpdateSvc::PostWhileRunning(std::function<void()> fn) {
  std::weak_ptr<int> gen = fGeneration;
  Post([gen, fn = std::move(fn)] {
    if (gen.lock()) fn();
  });
}

std::optional<TVeltaUpdateSvc::TSelfUpdateResult> TVeltaUpdateSvc::TakeSelfUpdateResult() {
  const std::optional<JsonObject> obj = LoadUpdateFolderFile(kSelfUpdateResultFile);
  RemoveFileIn(PathFromText(UpdatePaths().CommonAppDataUpdateDir + std::u16string(kSelfUpdateResultFile)));
  if (!obj) return std::nullopt;
  TSelfUpdateResult r;
  JsonReadBool(*obj, "Result", r.Ok);
  JsonReadString(*obj, "Message", r.Message);
  return r;
}

void TVeltaUpdateSvc::ReportSelfUpdate(const std::optional<TSelfUpdateResult>& result) {
  if (!result) return;
  if (result->Ok) {
    // The install that brought the new program is complete now.
    Trace("\tSelf-update of the service: Success");
    // The new program runs: nothing of the download is needed any more.
    DeleteTempDownloadDir();
    fManager->SetLastUpdateRemind();
    fManager->SetLastUpdateInstalled();
    ClearIncompleteInstallation();
    fManager->State().Install().Finish(true);
    fIPCNode->SendType(ipcInstallDone);
    return;
  }
  // The self-updater put the old program back and started it again: the
  // install the client was told of did not finish.
  Trace("\tSelf-update of the service failed: " + U8(result->Message));
  fManager->State().Install().Finish(false);
  fIPCNode->SendType(ipcErrorInstall);
}

void TVeltaUpdateSvc::ResumeInstall() {
  Trace("+TKRMUpdateSvc.ResumeInstall");
  // The self-updater's result, when it ran since: the resumed install may
  // be the one it ends.
  fResumeResult = TakeSelfUpdateResult();
  fAutoStartAfterInstall = true;
  fCurrentStatus = usInstalling;
  fManager->OnInstall_Done = [this](bool e) { DoOnInstall_Done(e); };
  fTransferWaiting = false;
  if (!TryStart("Install_Resume", [this] { return fManager->Install_Resume(); })) {
    Trace("\tError: Could not start");
    fCurrentStatus = usIdle;
    fAutoStartAfterInstall = false;
    ReportSelfUpdate(fResumeResult);
    fResumeResult.reset();
    RemindIncompleteInstallation();
    AutoStart();
  }
  Report();
  Trace("-TKRMUpdateSvc.ResumeInstall");
}

void TVeltaUpdateSvc::RemindIncompleteInstallation() {
  const std::optional<TIncompleteInstallation> incomplete = IncompleteInstallation();
  if (!incomplete) return;
  Trace("\tThe installation holds files of two releases: the release must be installed again (" + incomplete->Why +
        ")");
  // To the client of the user whose install left it so, as its end went.
  if (incomplete->ReportTo) fIPCNode->SetAllowedOwners({*incomplete->ReportTo});
  fIPCNode->SendType(ipcErrorInstallIncomplete);
  const std::optional<uid_t> to = fActionOwner ? fActionOwner : fLastSender;
  fIPCNode->SetAllowedOwners(to ? std::vector<uid_t>{*to} : std::vector<uid_t>{});
}

void TVeltaUpdateSvc::AutoStart() {
  bool previous = false, resumed = false;
  fManager->TryResumePreviousDownload(previous, resumed);
  if (previous) {
    Trace("\tInformation about previous Job found");
    if (resumed) {
      Trace("\tPrevious job resumed");
      fCurrentStatus = usDownloading;
      fManager->OnDownload_Done = [this](bool e, bool ci, bool again) { DoOnResumedDownload_Done(e, ci, again); };
      // The client hears of the transfer that goes on without asking.
      Report();
    } else {
      Trace("\tPrevious job not resumed");
      Trace("\tDelayed auto FileCheck enabled (Resume)");
      fAutoStartDownload = true;
      EnableAutoStartTimer();
    }
    return;
  }
  TUpdateState state;
  LoadUpdateState(state);
  if (state.FileCheck().HasSucceeded() &&
      (state.CanDownload() || state.Download().IsStarted() || state.CanInstall() || state.Install().IsStarted())) {
    Trace("\tDelayed auto FileCheck enabled (Resume)");
    EnableAutoStartTimer();
  } else if (fSettings.AllowCheckForUpdates == acAutoOnSystemStart && IsIntervalCheckDue(fSettings)) {
    Trace("\tDelayed auto FileCheck enabled (Interval)");
    EnableAutoStartTimer();
  }
}

void TVeltaUpdateSvc::EnableAutoStartTimer() {
  fDelayDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(fConfig.DelayTimerMs);
}

void TVeltaUpdateSvc::TimerDue() {
  DisableTimer();
  Trace("+TKRMUpdateSvc.tmrDelayTimer");
  Start_FileCheck();
  Trace("-TKRMUpdateSvc.tmrDelayTimer");
}

bool TVeltaUpdateSvc::IsAutoDownloadAllowed() const {
  return fSettings.AllowDownload == adAutoAlways || fAutoStartDownload;
}

void TVeltaUpdateSvc::DoIntervalCheck() {
  if (fDelayDeadline || fCurrentStatus != usIdle || fSettings.AllowCheckForUpdates != acAutoOnSystemStart) {
    return;
  }
  if (fLastIntervalCheck == 0) fLastIntervalCheck = GetLastUpdateCheck();
  const double now = platform::NowDateTime();
  if (!(now > fLastIntervalCheck + 3600.0 / 86400.0)) return;
  fLastIntervalCheck = now;
  if (IsIntervalCheckDue(fSettings)) {
    Trace("\tCheckForUpdates Interval triggered");
    Start_FileCheck();
  }
}

// ---- job starts ----

bool TVeltaUpdateSvc::TryStart(const char* what, const std::function<bool()>& start) {
  try {
    return start();
  } catch (const std::exception& e) {
    LogException(std::string("TUpdateManager.") + what + ": " + e.what());
  } catch (...) {
    LogException(std::string("TUpdateManager.") + what + ": unknown exception");
  }
  return false;
}

void TVeltaUpdateSvc::StartJob(const char* name, TUpdateStatus status, const std::function<void()>& accepted,
                               const char* start_name, const std::function<bool()>& start, int32_t error_message) {
  Trace(std::string("+TKRMUpdateSvc.") + name);
  DisableTimer();
  if (fManager->IsBusy()) {
    // Refused: nothing of the running job changes.
    Trace("\tError: Busy");
    fIPCNode->SendType(ipcErrorBusy);
  } else {
    if (accepted) accepted();
    fCurrentStatus = status;
    fTransferWaiting = false;
    if (!TryStart(start_name, start)) {
      Trace("\tError: Could not start");
      fCurrentStatus = usIdle;
      fIPCNode->SendType(error_message);
    }
    Report();
  }
  Trace(std::string("-TKRMUpdateSvc.") + name);
}

void TVeltaUpdateSvc::Start_FileCheck(const std::function<void()>& accepted) {
  StartJob(
      "Start_FileCheck", usFileChecking,
      [&] {
        if (accepted) accepted();
        // The interval test counts from every check.
        fLastIntervalCheck = platform::NowDateTime();
        fManager->OnFileCheck_Done = [this](bool e, bool cd, bool ci) { DoOnFileCheck_Done(e, cd, ci); };
      },
      "FileCheck_Start", [this] { return fManager->FileCheck_Start(); }, ipcErrorFileCheck);
}

void TVeltaUpdateSvc::Start_Download(const std::function<void()>& accepted) {
  StartJob(
      "Start_Download", usDownloading,
      [&] {
        if (accepted) accepted();
        fManager->OnDownload_Done = [this](bool e, bool ci, bool again) { DoOnDownload_Done(e, ci, again); };
      },
      "Download_Start", [this] { return fManager->Download_Start(); }, ipcErrorDownload);
}

void TVeltaUpdateSvc::Start_Install(const std::function<void()>& accepted) {
  StartJob(
      "Start_Install", usInstalling,
      [&] {
        if (accepted) accepted();
        fManager->OnInstall_Done = [this](bool e) { DoOnInstall_Done(e); };
      },
      "Install_Start", [this] { return fManager->Install_Start(); }, ipcErrorInstall);
}

// ---- end handlers ----

void TVeltaUpdateSvc::DoOnFileCheck_Done(bool error, bool can_download, bool can_install) {
  Trace("+TKRMUpdateSvc.DoOnFileCHeck_Done");
  fManager->OnFileCheck_Done = nullptr;
  fTransferWaiting = false;
  // A check that failed is not started again by the interval test before
  // its time.
  fLastIntervalCheck = platform::NowDateTime();
  Trace(error ? "\tError" : "\tSuccess");
  fCurrentStatus = usIdle;
  Report();
  if (error) {
    fIPCNode->SendType(ipcErrorFileCheck);
  } else {
    fIPCNode->SendType(ipcFileCheckDone);
    if (can_download) {
      Trace("\tUpdateDownloadable");
      fIPCNode->SendType(ipcUpdateDownloadable);
      if (IsAutoDownloadAllowed()) Start_Download();
    } else if (can_install) {
      Trace("\tUpdateInstallable");
      fIPCNode->SendType(ipcUpdateInstallable);
    } else {
      Trace("\tNoUpdateDownloadable");
      fIPCNode->SendType(ipcNoUpdateDownloadable);
    }
  }
  Trace("-TKRMUpdateSvc.DoOnFileCHeck_Done");
}

void TVeltaUpdateSvc::DoOnDownload_Done(bool error, bool can_install, bool must_download_again) {
  Trace("+TKRMUpdateSvc.DoOnDownload_Done");
  fManager->OnDownload_Done = nullptr;
  fTransferWaiting = false;
  Trace(error ? "\tError" : "\tSuccess");
  fCurrentStatus = usIdle;
  if (error) {
    Report();
    fIPCNode->SendType(ipcErrorDownload);
  } else if (can_install) {
    Trace("\tUpdateInstallable");
    Report();
    fIPCNode->SendType(ipcDownloadDone);
    fIPCNode->SendType(ipcUpdateInstallable);
  } else if (must_download_again) {
    Trace("\tMustDownloadAgain");
    fAutoStartDownload = true;
    Start_FileCheck();
  } else {
    Trace("\tNoUpdateInstallable");
    Report();
  }
  Trace("-TKRMUpdateSvc.DoOnDownload_Done");
}

void TVeltaUpdateSvc::DoOnResumedDownload_Done(bool error, bool, bool) {
  Trace("+TKRMUpdateSvc.DoOnResumedDownload_Done");
  fManager->OnDownload_Done = nullptr;
  fTransferWaiting = false;
  Trace(error ? "\tError" : "\tSuccess");
  fCurrentStatus = usIdle;
  Report();
  if (error) {
    fIPCNode->SendType(ipcErrorDownload);
  } else {
    Start_FileCheck();
  }
  Trace("-TKRMUpdateSvc.DoOnResumedDownload_Done");
}

void TVeltaUpdateSvc::DoOnInstall_Done(bool error) {
  Trace("+TKRMUpdateSvc.DoOnInstall_Done");
  fManager->OnInstall_Done = nullptr;
  fTransferWaiting = false;
  Trace(error ? "\tError" : "\tSuccess");
  fCurrentStatus = usIdle;
  // The end goes to the client that started the install (a resumed one's
  // journal names it).
  if (const std::optional<uid_t>& owner = fManager->InstallReportTo()) {
    fIPCNode->SetAllowedOwners({*owner});
    fActionOwner = owner;
  }
  Report();
  const std::optional<TSelfUpdateResult> result = std::move(fResumeResult);
  fResumeResult.reset();
  if (fManager->InstallHandedOver()) {
    // The install waited for the self-updater: its result ends it, or it
    // is started again.
    if (result) {
      ReportSelfUpdate(result);
      fManager->EndHandedOver();
    } else {
      fManager->Install_ResumeServiceUpdate();
    }
  } else {
    ReportSelfUpdate(result);
    // An install that replaces the service's own program is reported by
    // the restarted service, once its new program runs (or the old one is
    // back); one whose end was reported before a restart is not reported
    // again.
    if (fManager->InstallEndReported()) {
      Trace("\tThe end of the install was reported before");
    } else if (error || !fManager->SelfUpdatePending()) {
      if (fManager->InstallIncomplete()) fIPCNode->SendType(ipcErrorInstallIncomplete);
      fIPCNode->SendType(error ? ipcErrorInstall : ipcInstallDone);
    }
  }
  // What the service's start does once an install resumed there has ended.
  if (fAutoStartAfterInstall) {
    fAutoStartAfterInstall = false;
    const bool said = fManager->InstallIncomplete();
    PostWhileRunning([this, said] {
      if (!said) RemindIncompleteInstallation();
      AutoStart();
    });
  }
  Trace("-TKRMUpdateSvc.DoOnInstall_Done");
}

void TVeltaUpdateSvc::Signal_Error(TUpdateError e) {
  switch (e) {
    case ueNoInternetConnection: fIPCNode->SendType(ipcErrorNoInternetConnection); break;
    case ueBITSUnavailabe: fIPCNode->SendType(ipcErrorBITSUnavailable); break;
    case ueBITSVersion: fIPCNode->SendType(ipcErrorBITSVersion); break;
    case ueProxyAuthRequired: fIPCNode->SendType(ipcErrorProxyAuthRequired); break;
    default: break;
  }
}

// ---- reports ----

void TVeltaUpdateSvc::SendStatus() { fIPCNode->SendByte(ipcStatus, ReportedStatus()); }
void TVeltaUpdateSvc::SendFilesDone() { fIPCNode->SendInt(ipcFilesDone, fManager->GetFilesDone(fCurrentStatus)); }
void TVeltaUpdateSvc::SendFilesTotal() { fIPCNode->SendInt(ipcFilesTotal, fManager->GetFilesTotal(fCurrentStatus)); }
void TVeltaUpdateSvc::SendBytesDone() {
  fIPCNode->SendInt(ipcBytesDone, static_cast<int32_t>(static_cast<uint32_t>(fManager->GetBytesDone(fCurrentStatus))));
}
void TVeltaUpdateSvc::SendBytesTotal() {
  fIPCNode->SendInt(ipcBytesTotal,
                    static_cast<int32_t>(static_cast<uint32_t>(fManager->GetBytesTotal(fCurrentStatus))));
}
void TVeltaUpdateSvc::Report() {
  SendStatus();
  SendFilesDone();
  SendFilesTotal();
}

void TVeltaUpdateSvc::CancelAll() {
  // An install is not dropped half-way: it rolls back and reports its end.
  if (fManager->Cancel_Install()) return;
  fManager->Cancel_User();
  fCurrentStatus = usIdle;
  fTransferWaiting = false;
}

namespace {
std::u16string PayloadText(const std::vector<uint8_t>& data) {
  std::u16string s;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    s.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  while (!s.empty() && s.back() == u'\0') s.pop_back();
  return s;
}

std::optional<JsonObject> PayloadJson(const std::vector<uint8_t>& data) {
  return ParseJson(platform::Utf16ToUtf8(PayloadText(data)));
}
}  // namespace

void TVeltaUpdateSvc::HandleClientMessage(const TIPCMessage& msg) {
  const TUpdateStatus remembered = fCurrentStatus;
  // The answer goes only to a slot of the user who asked (or root's); the
  // end of an action only to the slot of the user who started it.
  std::optional<uid_t> sender;
  if (msg.Credentials.uid != static_cast<uid_t>(-1)) sender = msg.Credentials.uid;
  // A request that starts (or cancels) an action makes the sender its
  // owner; a refused one changes nothing of the running action.
  auto take_over = [this, sender] {
    fActionOwner = sender;
    fManager->ReportTo = sender;
  };
  if (sender) {
    fIPCNode->SetAllowedOwners({*sender});
    // Before any client started an action, what the service does by itself
    // is told to the one that asked last.
    if (!fActionOwner) fLastSender = sender;
  }
  struct BackToOwner {
    TVeltaUpdateSvc* svc;
    ~BackToOwner() {
      const std::optional<uid_t> to = svc->fActionOwner ? svc->fActionOwner : svc->fLastSender;
      if (svc->fIPCNode) svc->fIPCNode->SetAllowedOwners(to ? std::vector<uid_t>{*to} : std::vector<uid_t>{});
    }
  } back_to_owner{this};
  // What a query is answered with may give way to the ends of actions when
  // the client's slot has no room for a while: the client asks again.
  struct Answering {
    TVeltaUpdateSvc* svc;
    ~Answering() {
      if (svc->fIPCNode) svc->fIPCNode->SetAnswering(false);
    }
  } answering{this};
  fIPCNode->SetAnswering(msg.MessageType / 100000 == 1003);
  try {
    switch (msg.MessageType) {
      case ipcStartFileCheck:
      case ipcStartFileCheckAndDownload: {
        const bool and_download = msg.MessageType == ipcStartFileCheckAndDownload;
        Start_FileCheck([&] {
          take_over();
          fAutoStartDownload = and_download;
          fManager->ResetDownloadRetries();
        });
        break;
      }
      case ipcStartDownload:
      case ipcStartDownloadForeground: {
        const bool foreground = msg.MessageType == ipcStartDownloadForeground;
        Start_Download([&] {
          take_over();
          fAutoStartDownload = false;
          fManager->SetForegroundDownload(foreground);
          fManager->ResetDownloadRetries();
        });
        break;
      }
      case ipcStartInstall: Start_Install(take_over); break;
      case ipcCancelAll:
        take_over();
        CancelAll();
        break;
      case ipcCancelKeepFiles: fManager->Cancel_KeepFiles(); break;
      case ipcGetStatus: SendStatus(); break;
      case ipcGetFilesDone: SendFilesDone(); break;
      case ipcGetFilesTotal: SendFilesTotal(); break;
      case ipcGetBytesDone: SendBytesDone(); break;
      case ipcGetBytesTotal: SendBytesTotal(); break;
      case ipcGetState: {
        const JsonObject o = fManager->State().SaveToSuperObject();
        fIPCNode->SendJson(ipcStateReply, &o);
        break;
      }
      case ipcGetProgress: {
        const JsonObject o = fManager->GetProgress(remembered).SaveToSuperObject();
        fIPCNode->SendJson(ipcProgressReply, &o);
        break;
      }
      case ipcGetUpdateJob: {
        // The reply names the logon's user but never its password.
        TUpdateJob job = fManager->GetUpdateJob();
        std::u16string logon = AddressLogon(job.IPAddress);
        if (!logon.empty()) {
          job.IPAddress = AddressWithLogon(AddressWithoutLogon(job.IPAddress), logon.substr(0, logon.find(u':')));
          SecureClear(logon);
        }
        const JsonObject o = job.SaveToSuperObject();
        fIPCNode->SendJson(ipcUpdateJobReply, &o);
        break;
      }
      case ipcSetPrograms:
      case ipcSetIPAddress: {
        // Checked as the job message's values are; a refused value changes
        // nothing.
        TUpdateJob job = fManager->GetUpdateJob();
        const std::u16string text = PayloadText(msg.Data);
        const bool ok = msg.MessageType == ipcSetPrograms ? job.SetPrograms(text) : job.SetIPAddress(text);
        if (ok) {
          fManager->SetUpdateJob(job);
        } else {
          fIPCNode->SendInt(ipcErrorSetting, msg.MessageType);
        }
        break;
      }
      case ipcSetLicensePacked:
      case ipcSetLicenseUnpacked: {
        TUpdateJob job = fManager->GetUpdateJob();
        const std::u16string name = PayloadText(msg.Data);
        const bool ok =
            msg.MessageType == ipcSetLicensePacked ? job.SetLicensePacked(name) : job.SetLicenseUnpacked(name);
        if (!ok) {
          std::string shown = U8(name);
          for (char& ch : shown) {
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
          }
          Trace("\tLicence file name refused: " + shown);
          fIPCNode->SendInt(ipcErrorSetting, msg.MessageType);
        } else {
          fManager->SetUpdateJob(job);
        }
        break;
      }
      case ipcSetForegroundDownload: fManager->SetForegroundDownload(!msg.Data.empty() && msg.Data[0] != 0); break;
      // A setter whose payload cannot be read as its record changes nothing.
      case ipcSetSettings: {
        const auto j = PayloadJson(msg.Data);
        TUpdateSettings s;
        if (!j || !j->is_object() || !s.LoadFromSuperObject(&*j)) {
          Trace("\tSettings message refused: the payload is not a settings record (" + std::to_string(msg.Data.size()) +
                " bytes); nothing changed");
          fIPCNode->SendInt(ipcErrorSetting, msg.MessageType);
          break;
        }
        fSettings = s;
        SaveUpdateSettings(fSettings, true);
        break;
      }
      case ipcSetProxySettings: {
        const auto j = PayloadJson(msg.Data);
        TProxySettings p;
        if (!j || !j->is_object() || !p.LoadFromSuperObject(&*j)) {
          Trace("\tProxy settings message refused: the payload is not a proxy record (" +
                std::to_string(msg.Data.size()) + " bytes); nothing changed");
          fIPCNode->SendInt(ipcErrorSetting, msg.MessageType);
          break;
        }
        if (remembered == usFileChecking) fCurrentStatus = usIdle;
        fManager->UpdateProxySettings(p);
        break;
      }
      case ipcSetUpdateJob: {
        const auto j = PayloadJson(msg.Data);
        TUpdateJob job;
        if (!j || !j->is_object() || !job.LoadFromSuperObject(&*j)) {
          Trace("\tUpdate job message refused: the payload is not a job record (" + std::to_string(msg.Data.size()) +
                " bytes); nothing changed");
          fIPCNode->SendInt(ipcErrorSetting, msg.MessageType);
          break;
        }
        fManager->SetUpdateJob(job);
        SaveUpdateJob(fManager->GetUpdateJob());
        break;
      }
      default: Trace("\tUnknown MessageType " + std::to_string(msg.MessageType)); break;
    }
    if (fCurrentStatus != remembered) SendStatus();
  } catch (const std::exception& e) {
    LogException(e.what());
    if (fIPCNode) SendStatus();
  }
}

// ---- main loop ----

void TVeltaUpdateSvc::Pass(platform::ServiceHost* host) {
  if (BeforePass) BeforePass();
  RunPosted();
  if (!fIPCNode || !fManager) return;
  // What waits for room in the client's slot goes first.
  fIPCNode->FlushOutgoing();
  if (fDelayDeadline && std::chrono::steady_clock::now() >= *fDelayDeadline) TimerDue();
  std::vector<TIPCMessage> list;
  list.swap(fPending);
  if (list.empty()) fIPCNode->GetMessages(list);
  if (list.empty()) {
    DoIntervalCheck();
    if (host == nullptr) return;
    // Sleep up to the idle time, waking for posted work, signals, messages
    // (the slot's thread writes to the wake pipe as one arrives) or the
    // timer; the slot is also looked at every IdlePollMs.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(fConfig.IdleSleepMs);
    if (fDelayDeadline && *fDelayDeadline < end) end = *fDelayDeadline;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) break;
      const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
      if (host->Wait(std::min(left, fConfig.IdlePollMs), {fWake[0]})) break;
      if (host->Terminated()) break;
      {
        std::lock_guard<std::mutex> g(fQueueLock);
        if (!fQueue.empty()) break;
      }
      if (fIPCNode && fIPCNode->GetMessages(fPending) && !fPending.empty()) break;
      if (fIPCNode) fIPCNode->FlushOutgoing();
    }
    return;
  }
  for (const TIPCMessage& m : list) {
    if (host != nullptr && host->Terminated()) break;
    if (!fIPCNode || !fManager) break;
    HandleClientMessage(m);
  }
}

bool TVeltaUpdateSvc::RunOnce() {
  std::size_t before;
  {
    std::lock_guard<std::mutex> g(fQueueLock);
    before = fQueue.size();
  }
  const bool had_pending = !fPending.empty();
  try {
    Pass(nullptr);
  } catch (const std::exception& e) {
    ++fCaught;
    LogException(e.what());
  }
  return before > 0 || had_pending;
}

void TVeltaUpdateSvc::Execute(platform::ServiceHost& host) {
  Trace("+TKRMUpdateSvc.Execute");
  while (!host.Terminated()) {
    host.ProcessRequests();
    if (host.Terminated()) break;
    // One failing pass is logged; the service goes on listening.
    try {
      Pass(&host);
    } catch (const std::exception& e) {
      ++fCaught;
      LogException(e.what());
      host.Wait(fConfig.IdlePollMs);
    }
  }
  Trace("-TKRMUpdateSvc.Execute");
}

int RunUpdateService(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  struct EngineEnd {
    // The transfer engine's thread ends before the program's static data
    // (the update paths, the log) goes.
    ~EngineEnd() { SetTransferEngine(nullptr); }
  } engine_end;
  return platform::RunService(kServiceProgramName, args, [] {
    InitUpdatePaths(UpdatePaths(), u"");
    TUpdateServiceConfig config;
    config.Manager.ClientExitTimeoutSeconds = std::max(1, ReadUpdateOptionInteger(u"ClientExitTimeout", 600));
    // The service's log first: the engine logs the job files it refuses.
    auto service = std::make_unique<TVeltaUpdateSvc>(config);
    if (service->FoldersUsable()) {
      SetTransferEngine(
          std::make_shared<TTransferEngine>(PathFromText(UpdatePaths().CommonAppDataUpdateDir) / "Transfers"));
    }
    return std::unique_ptr<platform::ServiceModule>(std::move(service));
  });
}

}  // namespace velta::update
