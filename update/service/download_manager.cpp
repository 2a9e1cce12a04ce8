/*
 * Runs the transfers of an update's files on detached worker threads and reports their end to the
 * manager that started them. A worker gets its own copy of the file list and either fetches the
 * files over HTTP itself or gives them to the transfer engine as a job and polls it. A direct
 * download that fails is started again through the engine. Cancelling detaches the worker, which
 * cleans up on its own while the manager is free again; the next start of the same job type and
 * the destructor wait for it. An engine job can be left for a later run, which finds it by its
 * saved name or among the engine's jobs.
 */
#include "update/service/download_manager.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/date_time.h"
#include "platform/number_format.h"
#include "platform/text.h"
#include "update/service/service_log.h"
#include "update/shared/folder_handles.h"
#include "update/shared/update_json.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

namespace {

std::mutex gEngineLock;
// Guarded by gEngineLock. Callers get a shared copy, so a worker that has connected keeps its
// engine alive even if another one is set meanwhile.
std::shared_ptr<TTransferEngine> gEngine;

std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

// Trace lines "+Class.Method" and "-Class.Method" around a scope.
struct Scope {
  std::string name;
  explicit Scope(std::string n) : name(std::move(n)) { Trace("+" + name); }
  ~Scope() { Trace("-" + name); }
};

// The download folder itself is private to the service.
bool PrepareTempFolder(const fs::path& folder) {
  // The privacy step applies when the folder lies under the configured root, judged by the text of
  // the normalized paths. The second comparison covers a root written with a closing slash: root
  // "/t/dl/" and folder "/t/dl" match through "/t/dl" + "/". An empty root skips the step.
  const fs::path root = PathFromText(UpdatePaths().TempDownloadDir);
  if (!root.empty()) {
    const std::string r = root.lexically_normal().string();
    const std::string f = folder.lexically_normal().string();
    if ((f.rfind(r, 0) == 0 || (f + "/") == r) && !EnsurePrivateFolder(root)) return false;
  }
  return ForceDirectoriesLogged(folder);
}

}  // namespace

void SetTransferEngine(std::shared_ptr<TTransferEngine> engine) {
  std::lock_guard<std::mutex> g(gEngineLock);
  gEngine = std::move(engine);
}

std::shared_ptr<TTransferEngine> TransferEngine() {
  std::lock_guard<std::mutex> g(gEngineLock);
  return gEngine;
}

// ---- worker threads ----

class TDownloadThread : public std::enable_shared_from_this<TDownloadThread> {
 public:
  explicit TDownloadThread(const TDownloadConfig& c) : cfg(c) {}
  virtual ~TDownloadThread() = default;
  virtual const char* Name() const = 0;
  virtual bool IsDirect() const { return false; }
  virtual void Execute() = 0;
  virtual void Cancel() = 0;
  virtual void Cancel_KeepFiles() = 0;
  virtual std::string JobGUID() const { return {}; }

  // The lambda's shared pointer keeps the worker alive until Main has returned, whatever the
  // manager does with its own pointer. For shared_from_this to work, the object must already be
  // owned by a shared_ptr.
  void Start() {
    auto self = shared_from_this();
    std::thread([self] { self->Main(); }).detach();
  }
  void Terminate() {
    terminated = true;
    wake.notify_all();
  }
  // Waits until Execute has returned (and its cleaning up is done).
  bool WaitFinished(double seconds) {
    std::unique_lock<std::mutex> l(lock);
    return wake.wait_for(l, std::chrono::duration<double>(seconds), [&] { return finished; });
  }
  // True as soon as the worker is told to terminate, false when the time has passed.
  bool Sleep(double seconds) {
    std::unique_lock<std::mutex> l(lock);
    return wake.wait_for(l, std::chrono::duration<double>(seconds), [&] { return terminated.load(); });
  }
  double Now() const { return cfg.Now ? cfg.Now() : platform::NowDateTime(); }

  TDownloadConfig cfg;
  // The worker's own copy of the manager's list. The manager reads it back in OnThreadTerminate,
  // so the final statuses must be in place before Execute returns.
  TUpdateFileList files;
  TJobType job_type = jtUnknown;
  // Stays ueNone on success. Any other value makes the manager treat the end as a failure, even if
  // some files arrived.
  std::atomic<int> error_type{ueNone};
  std::atomic<bool> foreground{false};
  std::atomic<bool> canceled{false};
  std::atomic<bool> canceled_keep_files{false};
  std::atomic<bool> terminated{false};
  std::atomic<int32_t> files_done{0}, files_total{0};
  std::atomic<int64_t> bytes_done{0}, bytes_total{0};
  std::string fatal;  // the message of an exception that ended the thread
  bool has_fatal = false;
  // Both handlers are guarded by lock. The manager clears them to detach a worker, and the worker
  // copies them out under the lock before it calls them.
  std::function<void(std::shared_ptr<TDownloadThread>)> on_terminate;
  std::function<void(bool)> on_waiting;
  std::mutex lock;
  std::condition_variable wake;
  bool finished = false;

 private:
  // Exceptions stop here, since one that left a thread function would end the process. Their text
  // is kept for the manager to log. A worker terminated before it got going skips Execute but
  // still reports its end and counts as finished, so that nobody waits for it in vain.
  void Main() {
    try {
      if (!terminated) Execute();
    } catch (const std::exception& e) {
      has_fatal = true;
      fatal = e.what();
    } catch (...) {
      has_fatal = true;
      fatal = "unknown exception";
    }
    std::function<void(std::shared_ptr<TDownloadThread>)> end;
    {
      // Copied under the lock and called without it, because the handler may lead back into code
      // that takes the same lock.
      std::lock_guard<std::mutex> g(lock);
      end = on_terminate;
    }
    // The manager's end handling runs before the thread counts as finished,
    // so that a manager waiting for its worker never frees what the handler
    // still uses.
    if (end) end(shared_from_this());
    {
      std::lock_guard<std::mutex> g(lock);
      finished = true;
    }
    wake.notify_all();
  }
};

namespace {

// The cancelled workers, by job type, until they have finished.
std::mutex gCancelledLock;
// Weak references, so that the table does not keep finished workers alive: a running worker holds
// itself through its thread, and an entry that can no longer be locked has nothing left to wait
// for.
std::map<int, std::weak_ptr<TDownloadThread>> gCancelled;

void RememberCancelled(const std::shared_ptr<TDownloadThread>& t) {
  std::lock_guard<std::mutex> g(gCancelledLock);
  gCancelled[t->job_type] = t;
}

// Takes the entry out of the table first and waits without the table's lock, so that other cancels
// are not held up. A worker that outlasts the time is traced and left to itself.
void WaitForCancelled(TJobType type, double seconds) {
  std::shared_ptr<TDownloadThread> t;
  {
    std::lock_guard<std::mutex> g(gCancelledLock);
    auto it = gCancelled.find(type);
    if (it == gCancelled.end()) return;
    t = it->second.lock();
    gCancelled.erase(it);
  }
  if (t && !t->WaitFinished(seconds)) Trace("\tCancelled transfer still running");
}

// Waits for every cancelled worker that is still running: a worker must not
// outlive the service, whose log and state it still reports to.
void WaitForAllCancelled(double seconds) {
  std::vector<std::shared_ptr<TDownloadThread>> running;
  {
    std::lock_guard<std::mutex> g(gCancelledLock);
    for (auto& [type, weak] : gCancelled) {
      if (auto t = weak.lock()) running.push_back(std::move(t));
    }
    gCancelled.clear();
  }
  // The time applies to each worker in turn, so two stuck workers can take twice as long.
  for (const auto& t : running) {
    if (!t->WaitFinished(seconds)) Trace("\tCancelled transfer still running");
  }
}

// Removes the finished file and its ".part" sibling for entries in one of the given statuses.
// Entries in other statuses keep their files.
void DeleteTempFiles(TUpdateFileList& files, std::initializer_list<TUpdateFileStatus> statuses) {
  for (const auto& e : files.Items()) {
    for (auto s : statuses) {
      if (e.Status == s) {
        RemoveFileIn(PathFromText(e.TempFile));
        RemoveFileIn(PathFromText(e.TempFile + u".part"));
        break;
      }
    }
  }
}

class TDirectDownloadThread : public TDownloadThread {
 public:
  using TDownloadThread::TDownloadThread;
  const char* Name() const override { return "TDirectDownloadThread"; }
  bool IsDirect() const override { return true; }

  // A full cancel also deletes files that are complete; the variant below leaves those and removes
  // what is unfinished or failed. Execute calls them on the worker's thread, and the manager calls
  // the second one after a failed direct download.
  void Cancel() override { DeleteTempFiles(files, {fsDownload_Active, fsDownload_Complete, fsDownload_Error}); }
  void Cancel_KeepFiles() override { DeleteTempFiles(files, {fsDownload_Active, fsDownload_Error}); }

  void Execute() override {
    Scope s("TDirectDownloadThread.Execute");
    THttpOptions o = cfg.Http;
    ProxySetup(o);
    // Polled during a request, so a cancel can break off a long transfer instead of waiting for
    // the file to end.
    o.Cancelled = [this] { return terminated.load() || canceled.load() || canceled_keep_files.load(); };
    files_done = 0;
    files_total = files.GetCount(fsDownload_Active);
    int64_t after_last = 0;
    int32_t count = 0;
    // Files are fetched one after the other. A failure marks its entry and the loop goes on with
    // the next file, while error_type keeps the failure for the manager. The three flags are
    // looked at before each file: a cancel cleans up, a plain termination leaves the files as they
    // are.
    for (auto& e : files.Items()) {
      if (canceled) {
        Cancel();
        return;
      }
      if (canceled_keep_files) {
        Cancel_KeepFiles();
        return;
      }
      if (terminated) return;
      if (e.Status != fsDownload_Active) continue;
      const fs::path temp = PathFromText(e.TempFile);
      if (!PrepareTempFolder(temp.parent_path())) {
        e.Status = fsDownload_Error;
        error_type = ueUnknown;
        Trace("\tError ForceDirectories: " + temp.parent_path().string());
        continue;
      }
      const std::string url = EncodeUrl(e.RemoteURL);
      const THttpResult head = HttpHead(url, o);
      // No HTTP status at all means that the server was not reached. If the request was aborted,
      // the entry stays active and the flags at the loop's start, or after the loop, decide what
      // happens to it.
      if (head.CurlCode != 0 && head.Status == 0) {
        if (head.Aborted) continue;
        error_type = ueUnknown;
        e.Status = fsDownload_Error;
        LogException("DDL Error: " + UrlWithoutUserInfo(U8(e.RemoteURL)) + "\r\n" + head.Error);
        continue;
      }
      if (head.Status == 407) {
        error_type = ueProxyAuthRequired;
        e.Status = fsDownload_Error;
        continue;
      }
      if (head.Status != 200) {
        error_type = ueUnknown;
        e.Status = fsDownload_Error;
        LogException("DDL Error: " + UrlWithoutUserInfo(U8(e.RemoteURL)) + "\r\nHTTP " + std::to_string(head.Status) +
                     " " + head.StatusText);
        continue;
      }
      const int64_t announced = head.ContentLength;
      THttpOptions go = o;
      // The entry's own limit applies to the body. It holds for the bytes that really arrive, not
      // for the length the server announces.
      go.MaxBytes = e.MaxSize;
      // after_last is captured by value: it is the sum of the files before this one. With a
      // finished file of 100 bytes and 20 bytes of the next one, bytes_done shows 120.
      go.Progress = [this, after_last](int64_t done, int64_t total) {
        // Chunked answers and answers without a length do not move it.
        if (total > 0) bytes_done = after_last + done;
      };
      // The data goes to a sibling name first, so that the final name does not hold a half-written
      // file.
      const fs::path part = temp.string() + ".part";
      const THttpResult get = HttpGetToFile(url, part, false, go);
      if (get.Aborted) {
        RemoveFileIn(part);
        continue;
      }
      if (get.CurlCode != 0 || (get.Status != 200 && get.Status != 0)) {
        RemoveFileIn(part);
        e.Status = fsDownload_Error;
        if (get.Status == 407) {
          error_type = ueProxyAuthRequired;
        } else if (get.TooLarge) {
          error_type = ueUnknown;
          LogException("DDL Error: " + UrlWithoutUserInfo(U8(e.RemoteURL)) + "\r\n" + get.Error);
        } else {
          error_type = ueUnknown;
          LogException("DDL Error: " + UrlWithoutUserInfo(U8(e.RemoteURL)) + "\r\n" +
                       (get.Status >= 400 ? "HTTP " + std::to_string(get.Status) + " " + get.StatusText : get.Error));
        }
        continue;
      }
      // The finished file replaces an older download in one step; no sync,
      // as for the download itself.
      if (ReplaceFile(part, temp, /*durable=*/false) != 0) {
        Trace("\tCould not replace: " + temp.string());
        error_type = ueUnknown;
        e.Status = fsDownload_Error;
        continue;
      }
      // The announced length is preferred and the received count stands in when none was given.
      // bytes_done is then set to the new sum, which also corrects it for answers that reported no
      // progress.
      after_last += announced > 0 ? announced : get.Bytes;
      files_done = ++count;
      bytes_done = after_last;
      e.Status = fsDownload_Complete;
    }
    // A cancel that came during the last file has not been seen by the loop, so it is handled
    // here.
    if (canceled) Cancel();
    if (canceled_keep_files) Cancel_KeepFiles();
  }

 private:
  void ProxySetup(THttpOptions& o) {
    TProxySettings p;
    LoadProxySettings(p);
    // The trimmed copy decides whether an address is set, so one made of blanks means no proxy.
    // The server text itself comes from GetProxyServer.
    std::u16string address = p.Address;
    while (!address.empty() && address.back() == u' ') address.pop_back();
    while (!address.empty() && address.front() == u' ') address.erase(0, 1);
    if (p.UseProxy && !address.empty()) {
      o.Proxy = U8(p.GetProxyServer());
      Trace("\tProxyAddress = " + U8(address) + ":" + std::to_string(p.Port));
      if (p.UseProxyAuth) {
        Trace("\tUseProxyAuth = 1");
        o.ProxyAuth = true;
        o.ProxyUser = U8(p.Username);
        o.ProxyPassword = U8(p.Password);
      }
    } else {
      o.Proxy.clear();
      Trace("\tNo Proxy");
    }
  }
};

// Common part of the workers that use the transfer engine. The engine's callbacks, the poll loop
// and a cancel may all try to end the same job. The subscribed flag settles it: whoever switches
// it from true to false ends the job, and the others do nothing.
class TBITSDownloadThread : public TDownloadThread {
 public:
  using TDownloadThread::TDownloadThread;
  std::string JobGUID() const override {
    std::lock_guard<std::mutex> g(guid_lock);
    return guid;
  }

  void Cancel() override {
    auto e = engine;
    if (!e) return;
    const std::string id = JobGUID();
    if (!id.empty() && subscribed.exchange(false)) e->Cancel(id);
  }
  // Completes the job instead of cancelling it, and so also records the status of each file. The
  // flag is just looked at here, because CompleteJob_ does the switch itself.
  void Cancel_KeepFiles() override {
    auto e = engine;
    if (!e) return;
    const std::string id = JobGUID();
    if (!id.empty() && subscribed.load()) CompleteJob_(id);
  }

 protected:
  bool Connect() {
    engine = TransferEngine();
    if (!engine) {
      error_type = ueBITSUnavailabe;
      return false;
    }
    return true;
  }

  // Must run before the job is resumed, so that its end finds a listener. The flag is set before
  // the callbacks are registered, since a callback that came at once would otherwise be ignored by
  // CompleteJob_ or OnJobError.
  void Subscribe(const std::string& id) {
    {
      std::lock_guard<std::mutex> g(guid_lock);
      guid = id;
    }
    subscribed = true;
    // The engine gets weak references: its callbacks neither keep a finished worker alive nor
    // reach one that is gone.
    std::weak_ptr<TDownloadThread> weak = shared_from_this();
    TTransferState state = TTransferState::Queued;
    engine->SetCallbacks(
        id,
        [weak](const std::string& g) {
          if (auto t = weak.lock()) static_cast<TBITSDownloadThread*>(t.get())->CompleteJob_(g);
        },
        [weak](const std::string& g) {
          if (auto t = weak.lock()) static_cast<TBITSDownloadThread*>(t.get())->OnJobError(g);
        },
        &state);
    // A job that had ended before anyone listened (one taken over at start)
    // calls no one: its end is handled here.
    if (state == TTransferState::Transferred) CompleteJob_(id);
    if (state == TTransferState::Error) OnJobError(id);
  }

  void ProxySetup(const std::string& id) {
    TProxySettings p;
    LoadProxySettings(p);
    std::u16string address = p.Address;
    while (!address.empty() && address.back() == u' ') address.pop_back();
    if (p.UseProxy && !address.empty()) {
      const std::string list = U8(p.GetProxyServer());
      engine->SetProxySettings(id, tpuOverride, list);
      Trace("\tBG_JOB_PROXY_USAGE_OVERRIDE: " + list);
      if (p.UseProxyAuth) {
        Trace("\tUseProxyAuth = 1");
        std::string user = U8(p.Username), pass = U8(p.Password);
        engine->SetProxyCredentials(id, user, pass);
        // The UTF-8 copies are wiped as soon as the engine has been given the credentials.
        SecureClear(user);
        SecureClear(pass);
      }
    } else {
      engine->SetProxySettings(id, tpuAutodetect, "");
      Trace("\tBG_JOB_PROXY_USAGE_AUTODETECT");
    }
  }

  static std::string JobText(const TTransferJobInfo& i) {
    return i.DisplayName + " (" + i.GUID + ") " + i.Description +
           "\r\nType: 0, State: " + std::to_string(static_cast<int>(i.State)) +
           ", Priority: " + std::to_string(i.Priority) + "\r\nCreated: " + platform::FormatLogDateTime(i.CreationTime) +
           ",  Modified: " + platform::FormatLogDateTime(i.ModificationTime) +
           "\r\nBytes: " + std::to_string(i.BytesTransferred()) + " / " + std::to_string(i.BytesTotal()) +
           ", Files: " + std::to_string(i.FilesTransferred()) + " / " + std::to_string(i.Files.size());
  }

  // Polls the job until something sets terminated: CompleteJob_, OnJobError or the manager. A
  // cancel flag ends the job first and then leaves. A plain termination leaves without touching
  // the job, which is how a download is kept for the next start.
  void WaitForJob() {
    // The steady clock keeps a change of the system time from triggering or delaying the timeout
    // below.
    const double started = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    bool fg = foreground;
    while (!terminated) {
      const std::string id = JobGUID();
      if (canceled) {
        Cancel();
        return;
      }
      if (canceled_keep_files) {
        Cancel_KeepFiles();
        return;
      }
      if (foreground != fg) {
        fg = foreground;
        Trace("\tForeground changed");
        engine->SetPriority(id, fg ? tpForeground : tpNormal);
      }
      TTransferJobInfo info;
      if (engine->GetInfo(id, info) == kTE_S_OK) {
        const bool now_waiting = info.State == TTransferState::TransientError;
        // Reports the change and not the state, so the listener hears once that the transfer waits
        // and once that it goes on, however many polls lie between.
        if (now_waiting != waiting) {
          waiting = now_waiting;
          if (waiting) {
            Trace("\tTransfer waits after a transient error (" + info.ErrorText + "); next try in " +
                  std::to_string(info.MinimumRetryDelay) + " s");
          } else {
            Trace("\tTransfer goes on");
          }
          std::function<void(bool)> notify;
          {
            // The handler is called without the lock. Run directly, it could cancel the download,
            // and Detach takes the same lock, which is not recursive.
            std::lock_guard<std::mutex> g(lock);
            notify = on_waiting;
          }
          if (notify) notify(waiting);
        }
        files_done = info.FilesTransferred();
        bytes_done = info.BytesTransferred();
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        // Applies to file checks that have not received a single byte. With a limit of 30 seconds,
        // a check that got one byte after 29 goes on without this limit. error_type is set before
        // the job is completed, because completing it lets the worker end and the manager read the
        // result.
        if (job_type == jtFileCheck && info.BytesTransferred() == 0 && now - started > cfg.FileCheckTimeoutSeconds) {
          error_type = ueNoInternetConnection;
          Trace("\tTimeout after " + std::to_string(static_cast<long>(cfg.FileCheckTimeoutSeconds)) + " seconds");
          CompleteJob_(id);
        }
      }
      Sleep(cfg.PollSeconds);
    }
  }

  // Carries the engine's result over to the active entries, matched by local file name. A file is
  // complete when it is marked done and its known size has arrived in full: 100 of 100 bytes is
  // complete, 40 of 100 or a negative total is an error.
  virtual void UpdateFileStatus(const TTransferJobInfo& info) {
    for (const auto& f : info.Files) {
      for (auto& e : files.Items()) {
        if (e.Status == fsDownload_Active && U8(e.TempFile) == f.LocalName) {
          e.Status = f.Done && f.BytesTotal >= 0 && f.BytesTotal == f.BytesTransferred ? fsDownload_Complete
                                                                                       : fsDownload_Error;
          break;
        }
      }
    }
  }

  void CompleteJob_(const std::string& id) {
    // The lock makes a second caller wait until the first has written its results; the flag then
    // sends it away. Terminate comes last, since from then on the worker can leave and the manager
    // can read the file list.
    std::lock_guard<std::mutex> g(complete_lock);
    if (!subscribed.exchange(false)) return;
    TTransferJobInfo info;
    if (engine->GetInfo(id, info) == kTE_S_OK) {
      UpdateFileStatus(info);
      files_done = info.FilesTransferred();
      bytes_done = info.BytesTransferred();
    } else {
      Trace("\taJob = nil");
    }
    engine->Complete(id);
    Trace("\tAll jobs done");
    Terminate();
  }

  void OnJobError(const std::string& id) {
    std::lock_guard<std::mutex> g(complete_lock);
    // The same switch as in CompleteJob_, so a job is either completed or failed, not both. Here
    // the job is cancelled in the engine once its details have been read for the log.
    if (!subscribed.exchange(false)) return;
    error_type = ueUnknown;
    TTransferJobInfo info;
    if (engine->GetInfo(id, info) == kTE_S_OK) {
      std::string text = JobText(info) + "\r\nError: " + std::to_string(info.ErrorCode) + " " +
                         TTransferEngine::ErrorText(info.ErrorCode);
      if (info.ErrorFile >= 0 && info.ErrorFile < static_cast<int>(info.Files.size())) {
        const auto& f = info.Files[info.ErrorFile];
        text += "\r\nRemoteName: " + UrlWithoutUserInfo(f.RemoteURL) + "\r\nLocalName: " + f.LocalName;
      }
      LogException(text);
      // The engine reports an HTTP status as an offset from a base code. Status 407 is told apart,
      // so that the manager can report missing proxy credentials instead of a general failure.
      if (info.ErrorCode == kTE_E_HTTP_BASE + 407) error_type = ueProxyAuthRequired;
      UpdateFileStatus(info);
    }
    engine->Cancel(id);
    Trace("\tAll jobs done");
    Terminate();
  }

  std::shared_ptr<TTransferEngine> engine;
  bool waiting = false;
  mutable std::mutex guid_lock;
  std::mutex complete_lock;
  std::string guid;
  std::atomic<bool> subscribed{false};
};

class TBITSDownloadThread_New : public TBITSDownloadThread {
 public:
  TBITSDownloadThread_New(const TDownloadConfig& c, std::string name, std::string description)
      : TBITSDownloadThread(c), job_name(std::move(name)), job_description(std::move(description)) {}
  const char* Name() const override { return "TBITSDownloadThread_New"; }

  void Execute() override {
    Scope s("TBITSDownloadThread_New.Execute");
    if (!Connect()) return;
    // Nothing to fetch is no error: the worker ends and the manager reports the download as done.
    if (files.GetCount(fsDownload_Active) == 0) return;
    std::string id;
    // AdoptLeftOverJob recognizes jobs by the start of this name. With the job name "Download" it
    // reads "Velta Update - Download (" and then the date, so a change here needs the same change
    // there.
    if (engine->CreateJob("Velta Update - " + job_name + " (" + platform::FormatLogDateTime(Now()) + ")", id) !=
        kTE_S_OK) {
      Trace("\tCould not create BITS job");
      error_type = ueUnknown;
      return;
    }
    Trace("\tBITS job created");
    {
      // From here on Save can find the job's name, even while files are still being added.
      std::lock_guard<std::mutex> g(guid_lock);
      guid = id;
    }
    engine->SetDescription(id, job_description);
    engine->SetPriority(id, foreground ? tpForeground : tpNormal);
    ProxySetup(id);
    std::vector<TTransferFileSpec> set;
    for (auto& e : files.Items()) {
      if (e.Status != fsDownload_Active) continue;
      const fs::path temp = PathFromText(e.TempFile);
      if (!PrepareTempFolder(temp.parent_path())) {
        e.Status = fsDownload_Error;
        Trace("\tError ForceDirectories: " + temp.parent_path().string());
        continue;
      }
      set.push_back({EncodeUrl(e.RemoteURL), U8(e.TempFile), e.MaxSize});
    }
    // The job already exists in the engine, so it is cancelled when no file could be prepared or
    // the engine refuses the set. Otherwise it would stay behind empty.
    if (set.empty() || engine->AddFileSpecs(id, set) != kTE_S_OK) {
      Trace("\tCould not add the files to the BITS job");
      engine->Cancel(id);
      error_type = ueUnknown;
      return;
    }
    TTransferJobInfo info;
    engine->GetInfo(id, info);
    Trace("\t" + JobText(info));
    Subscribe(id);
    engine->Resume(id);
    WaitForJob();
  }

 private:
  std::string job_name, job_description;
};

// Takes over a job that already exists in the engine. Its name is known from the start, and the
// files are learned from the job and not from the manager's list.
class TBITSDownloadThread_Resumed : public TBITSDownloadThread {
 public:
  TBITSDownloadThread_Resumed(const TDownloadConfig& c, std::string g) : TBITSDownloadThread(c) { guid = std::move(g); }
  const char* Name() const override { return "TBITSDownloadThread_Resumed"; }

  void Execute() override {
    Scope s("TBITSDownloadThread_Resumed.Execute");
    if (!Connect()) return;
    const std::string id = JobGUID();
    TTransferJobInfo info;
    if (engine->GetInfo(id, info) != kTE_S_OK) {
      LogException("\tCould not find BITS job\r\n" + TTransferEngine::ErrorText(kTE_E_NOT_FOUND));
      error_type = ueUnknown;
      return;
    }
    Trace("\tBITS job resumed");
    Subscribe(id);
    // The info was read before Subscribe, which may have completed the job already. In that case
    // the second call finds the flag cleared and does nothing.
    if (info.FilesTransferred() == static_cast<int>(info.Files.size())) {
      Trace("\t" + JobText(info));
      CompleteJob_(id);
      return;
    }
    files_total = static_cast<int32_t>(info.Files.size());
    // A total that is not known yet can be negative; the progress then shows 0.
    bytes_total = std::max<int64_t>(0, info.BytesTotal());
    engine->SetPriority(id, foreground ? tpForeground : tpNormal);
    Trace("\t" + JobText(info));
    engine->Resume(id);
    WaitForJob();
  }

 protected:
  // Adds an entry for each file of the job instead of looking for a matching one, as the list was
  // not built for this job. The local name serves as both temporary file and target.
  void UpdateFileStatus(const TTransferJobInfo& info) override {
    for (const auto& f : info.Files) {
      const std::u16string local = platform::Utf8ToUtf16(f.LocalName);
      files.Add(TUpdateFile::Create(
          platform::Utf8ToUtf16(f.RemoteURL), local,
          f.Done && f.BytesTotal == f.BytesTransferred ? fsDownload_Complete : fsDownload_Error, local));
    }
  }
};

}  // namespace

// ---- manager ----

TDownloadManager::TDownloadManager(TUpdateFileList* files, TDownloadConfig config)
    : fFiles(files), fConfig(std::move(config)) {}

// Asks the current worker to leave first, then waits for cancelled ones. Their table is shared by
// the whole process, so workers cancelled by another manager are waited for as well.
TDownloadManager::~TDownloadManager() {
  FreeThread();
  WaitForAllCancelled(fConfig.CancelWaitSeconds);
}

void TDownloadManager::SetForeground(bool v) {
  fForeground = v;
  // A running engine worker notices the change at its next poll and adjusts the job's priority.
  // The kind of worker does not change.
  if (fThread) fThread->foreground = v;
}

// The counts live in the worker, so these four answer 0 when no download runs.
int32_t TDownloadManager::GetFilesDone() const { return fBusy && fThread ? fThread->files_done.load() : 0; }
int32_t TDownloadManager::GetFilesTotal() const { return fBusy && fThread ? fThread->files_total.load() : 0; }
int64_t TDownloadManager::GetBytesDone() const { return fBusy && fThread ? fThread->bytes_done.load() : 0; }
int64_t TDownloadManager::GetBytesTotal() const { return fBusy && fThread ? fThread->bytes_total.load() : 0; }

// Hands the job to a worker in a fixed order: its data and both handlers must be set before the
// thread starts, as the worker may end at once.
void TDownloadManager::Start(const std::shared_ptr<TDownloadThread>& t) {
  t->job_type = fJobType;
  {
    std::lock_guard<std::recursive_mutex> g(fFiles->Monitor());
    t->files.Items() = fFiles->Items();
  }
  t->files_total = fFilesTotal;
  t->bytes_total = fBytesTotal;
  t->foreground = fForeground;
  // A cancelled worker of the same type may still be deleting its temporary files. Starting before
  // it is done could cost the new worker files of the same name.
  WaitForCancelled(fJobType, fConfig.CancelWaitSeconds);
  {
    std::lock_guard<std::mutex> g(t->lock);
    // Dispatch may run the handler later on another thread, when this manager may be gone. The
    // weak reference to fAlive turns such a late call into nothing.
    std::weak_ptr<int> alive = fAlive;
    t->on_terminate = [this, alive](std::shared_ptr<TDownloadThread> th) {
      auto run = [this, alive, th] {
        if (alive.lock()) OnThreadTerminate(th);
      };
      if (Dispatch) {
        Dispatch(run);
      } else {
        run();
      }
    };
    std::weak_ptr<TDownloadThread> weak = t;
    t->on_waiting = [this, alive, weak](bool waiting) {
      auto run = [this, alive, weak, waiting] {
        if (!alive.lock()) return;
        auto th = weak.lock();
        // Drops a notice from a worker that has been replaced or detached since it was queued.
        if (!th || th != fThread) return;
        if (OnTransferWaiting) OnTransferWaiting(waiting);
      };
      if (Dispatch) {
        Dispatch(run);
      } else {
        run();
      }
    };
  }
  fThread = t;
  t->Start();
}

// Ignored while a download runs. Entries the check marked fsCheck_NeedsUpdate become active and
// are counted; others are left alone. The direct way is taken in the foreground and as long as it
// has not failed before; otherwise the engine does the work.
void TDownloadManager::Download(TJobType job_type, const std::string& job_name, const std::string& job_description,
                                int64_t bytes_total) {
  Scope s("TDownloadManager.Download");
  if (fBusy) return;
  Trace("\tDownload " + std::string(50, '-'));
  fBusy = true;
  fJobType = job_type;
  fBytesTotal = bytes_total;
  fJobName = job_name;
  fJobDescription = job_description;
  {
    std::lock_guard<std::recursive_mutex> g(fFiles->Monitor());
    fFilesTotal = 0;
    for (auto& e : fFiles->Items()) {
      if (e.Status == fsCheck_NeedsUpdate) {
        e.Status = fsDownload_Active;
        ++fFilesTotal;
      }
    }
  }
  if (fForeground && fTryDirectDownload) {
    Start(std::make_shared<TDirectDownloadThread>(fConfig));
  } else {
    Start(std::make_shared<TBITSDownloadThread_New>(fConfig, job_name, job_description));
  }
}

// Decides what the end of a worker means. A failed direct download is not reported but tried again
// through the engine. A failed engine job goes to OnError, and an end without error to OnDone.
// fBusy and fThread are cleared before these handlers are called, so a handler can start the next
// download.
void TDownloadManager::OnThreadTerminate(const std::shared_ptr<TDownloadThread>& t) {
  Scope s("TDownloadManager.OnThreadTerminate");
  if (t != fThread) return;  // detached meanwhile
  fBusy = false;
  const bool error = t->has_fatal || t->error_type != ueNone;
  if (error) {
    if (t->has_fatal) {
      Trace("\tThread terminated: Error");
      LogException(t->fatal);
    } else {
      Trace("\tThread terminated: Error (FatalException = nil)");
    }
    if (t->IsDirect()) {
      Trace("\tDirect Download failed: " +
            std::string(UpdateErrorToString(t->error_type == ueNone ? ueUnknown : t->error_type.load())));
      // Later downloads of this manager then go to the engine at once. The worker's list is not
      // copied back, so the manager's entries are still active and TryBitsDownload fetches them
      // again, including files the direct worker had finished.
      fTryDirectDownload = false;
      t->Cancel_KeepFiles();
      fThread.reset();
      TryBitsDownload();
      return;
    }
    TUpdateError type = static_cast<TUpdateError>(t->error_type.load());
    // After an exception the worker's list may be half updated, so it is dropped and the job is
    // cancelled. After an ordinary error the list is taken over, and the caller can see which
    // files failed.
    if (t->has_fatal) {
      if (type == ueNone) type = ueUnknown;
      t->Cancel();
    } else {
      std::lock_guard<std::recursive_mutex> g(fFiles->Monitor());
      fFiles->Items() = t->files.Items();
    }
    fThread.reset();
    if (OnError) OnError(type);
    return;
  }
  Trace("\tThread terminated: No Errors");
  {
    std::lock_guard<std::recursive_mutex> g(fFiles->Monitor());
    fFiles->Items() = t->files.Items();
  }
  fThread.reset();
  if (OnDone) OnDone(*this);
}

// Second attempt with the name, description and job type of the first. Failed entries are set back
// to active and the total is counted anew.
void TDownloadManager::TryBitsDownload() {
  Scope s("TDownloadManager.TryBitsDownload");
  if (fBusy) return;
  fBusy = true;
  {
    std::lock_guard<std::recursive_mutex> g(fFiles->Monitor());
    fFilesTotal = 0;
    for (auto& e : fFiles->Items()) {
      if (e.Status == fsCheck_NeedsUpdate || e.Status == fsDownload_Active || e.Status == fsDownload_Error) {
        e.Status = fsDownload_Active;
        ++fFilesTotal;
      }
    }
  }
  Start(std::make_shared<TBITSDownloadThread_New>(fConfig, fJobName, fJobDescription));
}

// Needs a running worker; the callers check for one. The handlers are removed before the cancel
// flag is set, so the worker's end is not reported as the end of a download. The call does not
// wait: the worker cleans up by itself and is remembered for whoever has to wait later.
void TDownloadManager::Detach(bool keep_files) {
  auto t = std::move(fThread);
  fThread.reset();
  fBusy = false;
  {
    std::lock_guard<std::mutex> g(t->lock);
    t->on_terminate = nullptr;
    t->on_waiting = nullptr;
  }
  (keep_files ? t->canceled_keep_files : t->canceled) = true;
  t->wake.notify_all();
  RememberCancelled(t);
}

void TDownloadManager::Cancel_User() {
  Scope s("TDownloadManager.Cancel_User");
  if (fBusy && fThread) Detach(false);
}

void TDownloadManager::Cancel_KeepFiles() {
  Scope s("TDownloadManager.Cancel_KeepFiles");
  if (fBusy && fThread) Detach(true);
}

// A real download is kept for the next start, other job types are cancelled. The direct worker can
// keep its complete files but has no job to resume. For an engine job the order matters: Save
// reads the name from fThread, which FreeThread clears.
void TDownloadManager::Cancel_Shutdown() {
  Scope s("TDownloadManager.Cancel_Shutdown");
  if (!fBusy || !fThread) {
    Trace("\tNo download in progress");
    return;
  }
  if (fJobType == jtDownload) {
    Trace("\tJob will be resumed on next start");
    if (fThread->IsDirect()) {
      Detach(true);
    } else {
      Save();
      FreeThread();
    }
  } else {
    Trace("\tJob canceled");
    Detach(false);
  }
}

// Ends the worker without a cancel flag, so an engine job stays in the engine. Clearing the
// handlers first keeps the manager from being called back while it is being taken down.
void TDownloadManager::FreeThread() {
  if (!fThread) return;
  auto t = std::move(fThread);
  fThread.reset();
  {
    std::lock_guard<std::mutex> g(t->lock);
    t->on_terminate = nullptr;
    t->on_waiting = nullptr;
  }
  t->Terminate();
  // A worker leaves promptly once asked; waiting here keeps it from
  // outliving what it reports to.
  t->WaitFinished(fConfig.CancelWaitSeconds);
}

namespace {
fs::path JobFilePath() { return PathFromText(UpdatePaths().CommonAppDataUpdateDir) / "BITSJob.json"; }
}  // namespace

void TDownloadManager::Save() {
  Scope s("TDownloadManager.Save");
  try {
    const fs::path file = JobFilePath();
    try {
      // The file has room for one job. A job named by an older record is cancelled before the
      // record is replaced, since nothing would name it afterwards. A record that cannot be read
      // is simply removed.
      if (auto obj = LoadSuperObjectFromFile(file, kUpdateRecordLimits); obj && obj->is_object()) {
        std::u16string old;
        if (JsonReadString(*obj, "JobGUID", old) && !old.empty()) CancelJob(U8(old));
      }
    } catch (...) {
    }
    RemoveFileIn(file);
    if (fThread && !fThread->IsDirect() && !fThread->JobGUID().empty()) {
      JsonObject o;
      o["JobGUID"] = fThread->JobGUID();
      SaveSuperObjectToFile(o, file, true, false);
    }
  } catch (const std::exception& e) {
    LogException(e.what());
  }
}

// True when the record names a job that the engine still knows; its creation time is then set.
bool TDownloadManager::Load(std::string& guid, double& creation_time) {
  Scope s("TDownloadManager.Load");
  guid.clear();
  creation_time = 0;
  try {
    const fs::path file = JobFilePath();
    std::optional<JsonObject> obj;
    try {
      obj = LoadSuperObjectFromFile(file, kUpdateRecordLimits);
    } catch (...) {
    }
    // Removed before its content is judged, so a record is used once at most and a damaged one
    // does not fail again at every start.
    RemoveFileIn(file);
    if (!obj || !obj->is_object()) return false;
    std::u16string text;
    // A job name as the engine makes them: "{8-4-4-4-12 hex digits}".
    auto well_formed = [](std::u16string_view t) {
      // 38 characters are two braces, 32 digits and 4 dashes. The first dash follows the brace and
      // 8 digits at index 9, the others come after groups of 4 at 14, 19 and 24.
      if (t.size() != 38 || t.front() != u'{' || t.back() != u'}') return false;
      for (size_t i = 1; i < 37; ++i) {
        const char16_t c = t[i];
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex) return false;
      }
      return true;
    };
    if (!JsonReadString(*obj, "JobGUID", text) || !well_formed(text)) {
      // The text comes from a file and may hold anything. It is cut to 80 bytes and control
      // characters become "?", so that it cannot break up the log's lines. A missing name takes
      // the same path.
      std::string shown = U8(text).substr(0, 80);
      for (char& ch : shown) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
      }
      throw std::runtime_error("malformed job GUID: " + shown);
    }
    guid = U8(text);
    creation_time = GetJobCreationDate(guid);
    return creation_time != 0;
  } catch (const std::exception& e) {
    LogException(e.what());
    return false;
  }
}

// previous_job says that a job of an earlier run was found, job_resumed that a worker now follows
// it. A recorded job gives true and true, or true and false if it was too old and was just
// completed. Without a usable record, a job found in the engine gives true and true.
void TDownloadManager::ResumePreviousDownload(bool& previous_job, bool& job_resumed) {
  Scope s("TDownloadManager.ResumePreviousDownload");
  previous_job = false;
  job_resumed = false;
  if (fBusy) return;
  fBusy = true;
  fJobType = jtDownload;
  std::string guid;
  double created = 0;
  if (!Load(guid, created)) {
    guid = AdoptLeftOverJob();
    if (guid.empty()) return;
    Trace("\tTransfer job of an earlier run taken over: " + guid);
    previous_job = true;
    Start(std::make_shared<TBITSDownloadThread_Resumed>(fConfig, guid));
    job_resumed = true;
    return;
  }
  previous_job = true;
  const double now = fConfig.Now ? fConfig.Now() : platform::NowDateTime();
  if (IsOlderThan36Hours(created, now)) {
    CompleteJob(guid);
    return;
  }
  Start(std::make_shared<TBITSDownloadThread_Resumed>(fConfig, guid));
  job_resumed = true;
}

// Picks the newest download job that is neither failed nor too old and ends the rest, whatever
// their names, so that no forgotten job goes on. The empty string means that there is nothing to
// take over.
std::string TDownloadManager::AdoptLeftOverJob() {
  Scope s("TDownloadManager.AdoptLeftOverJob");
  auto engine = TransferEngine();
  if (!engine) return {};
  const double now = fConfig.Now ? fConfig.Now() : platform::NowDateTime();
  std::string adopt;
  double adopt_created = 0;
  std::vector<std::string> cancel, complete;
  for (const std::string& id : engine->Jobs()) {
    TTransferJobInfo info;
    if (engine->GetInfo(id, info) != kTE_S_OK) continue;
    const bool download = info.DisplayName.rfind("Velta Update - Download (", 0) == 0;
    if (!download || info.State == TTransferState::Error) {
      cancel.push_back(id);
    } else if (IsOlderThan36Hours(info.CreationTime, now)) {
      // A later job can push out the one chosen so far. With jobs created at 10, 12 and 11, the
      // first is adopted, then cancelled in favour of the second, and the third is cancelled at
      // once.
      complete.push_back(id);
    } else if (adopt.empty() || info.CreationTime > adopt_created) {
      if (!adopt.empty()) cancel.push_back(adopt);
      adopt = id;
      adopt_created = info.CreationTime;
    } else {
      cancel.push_back(id);
    }
  }
  for (const std::string& id : cancel) {
    Trace("\tTransfer job of an earlier run cancelled: " + id);
    CancelJob(id);
  }
  for (const std::string& id : complete) {
    Trace("\tTransfer job of an earlier run older than 36 hours completed: " + id);
    CompleteJob(id);
  }
  return adopt;
}

// Best effort, like CompleteJob: without an engine nothing happens, and an exception is swallowed
// so that clearing up old jobs does not stop a start or a shutdown.
void TDownloadManager::CancelJob(const std::string& guid) {
  try {
    if (auto e = TransferEngine()) e->Cancel(guid);
  } catch (...) {
  }
}
void TDownloadManager::CompleteJob(const std::string& guid) {
  try {
    if (auto e = TransferEngine()) e->Complete(guid);
  } catch (...) {
  }
}
bool TDownloadManager::JobExists(const std::string& guid) {
  try {
    auto e = TransferEngine();
    return e && e->JobExists(guid);
  } catch (...) {
    return false;
  }
}
// 0 stands for no engine, an unknown job or an exception. Load takes it to mean that the recorded
// job cannot be resumed.
double TDownloadManager::GetJobCreationDate(const std::string& guid) {
  try {
    auto e = TransferEngine();
    TTransferJobInfo info;
    if (!e || e->GetInfo(guid, info) != kTE_S_OK) return 0;
    return info.CreationTime;
  } catch (...) {
    return 0;
  }
}

}  // namespace velta::update
