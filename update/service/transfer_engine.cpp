/*
 * Runs download jobs one at a time on its own thread and keeps each job in memory and in a JSON
 * file, so transfers go on after a restart. A job is created suspended, is given files and
 * settings, and starts with Resume; Run then picks it and TransferJob fetches its files into
 * ".part" files, which get their final names in Complete. fLock guards the jobs but is released
 * during network transfers and callbacks. Suspend, Complete and Cancel therefore set the job's
 * interrupt flag and wait on fWake until the job no longer runs.
 */
#include "update/service/transfer_engine.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <type_traits>

#include "platform/files.h"
#include "platform/number_format.h"
#include "update/service/service_log.h"
#include "update/shared/folder_handles.h"
#include "update/shared/name_checks.h"
#include "update/shared/update_json.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

// Held by shared_ptr, so Run can go on using a job, for instance to call its callback, after
// Complete or Cancel has erased it from fJobs.
struct TTransferEngine::Job {
  TTransferJobInfo info;
  std::string user, password;  // never saved
  TJobCallback on_transferred, on_error;
  // Atomic because the transfer polls it without holding fLock.
  std::atomic<bool> interrupt{false};
  // Guarded by fLock. Run sets it around TransferJob, and Suspend, Complete and Cancel wait for it
  // to become false.
  bool running = false;
  // Not saved, as a steady clock reading means nothing after a restart; zero makes a retry due at
  // once.
  double retry_at = 0;      // steady seconds
  double stuck_since = -1;  // steady seconds of the first failure without progress
};

namespace {

// An integer member of a job file, or `fallback` where it is missing. A
// number the type cannot hold (or a text) makes the file no job; a number
// with a fraction is cut to its whole part, as the file's writers never
// write one.
template <typename T>
T IntegerMember(const nlohmann::ordered_json& o, const char* key, T fallback) {
  const auto it = o.find(key);
  if (it == o.end()) return fallback;
  constexpr auto kLow = std::numeric_limits<T>::min();
  constexpr auto kHigh = std::numeric_limits<T>::max();
  // Tested first because is_number_integer is true for unsigned values as well, and reading one
  // above the int64_t range as signed would wrap.
  if (it->is_number_unsigned()) {
    const uint64_t v = it->template get<uint64_t>();
    if (v <= static_cast<uint64_t>(kHigh)) return static_cast<T>(v);
  } else if (it->is_number_integer()) {
    const int64_t v = it->template get<int64_t>();
    // An unsigned T needs the separate test for negative values: cast to uint64_t, -1 becomes the
    // largest number and would pass for a 64-bit T.
    if constexpr (std::is_signed_v<T>) {
      if (v >= static_cast<int64_t>(kLow) && v <= static_cast<int64_t>(kHigh)) return static_cast<T>(v);
    } else {
      if (v >= 0 && static_cast<uint64_t>(v) <= static_cast<uint64_t>(kHigh)) return static_cast<T>(v);
    }
  } else if (it->is_number_float()) {
    // The range's upper end as a double is exact (a power of two).
    const double v = std::trunc(it->template get<double>());
    // The upper bound is exclusive: for a 32-bit int it is 2^31, so 2147483647 passes and
    // 2147483648 does not. For 64 bits the largest value itself has no exact double, which is why
    // the power of two is compared instead. 600.7 arrives here as 600.
    if (std::isfinite(v) && v >= static_cast<double>(kLow) && v < std::ldexp(1.0, std::numeric_limits<T>::digits)) {
      return static_cast<T>(v);
    }
  }
  throw std::runtime_error(std::string("no whole number in range: ") + key);
}

// For intervals such as retry delays, which must not jump when the system time is set. Times that
// are saved come from Now().
double Steady() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string NewGUID() {
  std::random_device rd;
  uint8_t b[16];
  for (auto& x : b) x = static_cast<uint8_t>(rd());
  // Marks the random bytes as a version 4 UUID: the upper half of byte 6 becomes 4 and the top two
  // bits of byte 8 become 10, so 0xAB turns into 0x4B and 0xFF into 0xBF.
  b[6] = (b[6] & 0x0F) | 0x40;
  b[8] = (b[8] & 0x3F) | 0x80;
  char s[64];
  std::snprintf(s, sizeof s, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1], b[2],
                b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return s;
}

// Accepts the form NewGUID writes, in either letter case: 32 hex digits, 4 dashes and 2 braces
// make 38 characters. LoadJobs uses it to pass over files in the folder that are not named like
// jobs.
bool IsGUIDText(const std::string& s) {
  if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// States in which Run may pick a job. Connecting and Transferring belong here because a process
// that stopped during a transfer leaves them in the job file, and LoadJobs queues such jobs again.
// Suspended, Transferred and Error wait for a caller instead.
bool Runnable(TTransferState s) {
  return s == TTransferState::Queued || s == TTransferState::Connecting || s == TTransferState::Transferring ||
         s == TTransferState::TransientError;
}

bool Ended(TTransferState s) { return s == TTransferState::Acknowledged || s == TTransferState::Cancelled; }

// A job file holds a job's settings and one entry per file (an update's
// files, at most some twenty thousand): more is not a job of ours.
constexpr TJsonFileLimits kJobFileLimits{kMaxJsonFileSize, 1u << 20, 250000};

// Gives 0 for a missing file and, through lstat, for a symbolic link or anything else that is not
// a regular file. For a ".part" file this is the offset at which the transfer goes on.
int64_t FileSize(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace

int64_t TTransferJobInfo::BytesTotal() const {
  int64_t t = 0;
  for (const auto& f : Files) {
    // One unknown size makes the total unknown; a sum of the rest would pass for a real total.
    if (f.BytesTotal < 0) return -1;
    t += f.BytesTotal;
  }
  return t;
}
int64_t TTransferJobInfo::BytesTransferred() const {
  int64_t t = 0;
  for (const auto& f : Files) t += f.BytesTransferred;
  return t;
}
int TTransferJobInfo::FilesTransferred() const {
  int n = 0;
  for (const auto& f : Files) n += f.Done ? 1 : 0;
  return n;
}

// The order matters: LoadJobs checks paths against LocalFolder, so that is settled first, and it
// fills fJobs without the lock, so the thread starts last.
TTransferEngine::TTransferEngine(fs::path job_folder, TTransferConfig config)
    : fFolder(std::move(job_folder)), fConfig(std::move(config)) {
  if (fConfig.LocalFolder.empty()) fConfig.LocalFolder = PathFromText(UpdatePaths().TempDownloadDir);
  HttpGlobalInit();
  LoadJobs();
  fThread = std::thread([this] { Run(); });
}

TTransferEngine::~TTransferEngine() { Shutdown(); }

// May be called more than once, as the destructor calls it again. The jobs stay in their files,
// from which the next start takes them up.
void TTransferEngine::Shutdown() {
  {
    std::lock_guard<std::mutex> g(fLock);
    if (fStop && !fThread.joinable()) return;
    fStop = true;
    for (auto& [_, j] : fJobs) j->interrupt = true;
  }
  fWake.notify_all();
  // Joined after the lock is given up, because Run needs fLock to leave its loop.
  if (fThread.joinable()) fThread.join();
}

double TTransferEngine::Now() const { return fConfig.Now ? fConfig.Now() : platform::NowDateTime(); }

fs::path TTransferEngine::JobFile(const std::string& guid) const { return fFolder / (guid + ".json"); }

bool TTransferEngine::IsLocalFileAllowed(const std::string& local_name) const {
  // The ".part" beside the file lies in the same folder.
  return IsPlainPathBelow(fConfig.LocalFolder, local_name);
}

// The caller must hold fLock. The returned pointer keeps the job alive even if it is erased from
// the map later.
std::shared_ptr<TTransferEngine::Job> TTransferEngine::Find(const std::string& guid) const {
  auto it = fJobs.find(guid);
  return it == fJobs.end() ? nullptr : it->second;
}

// Called with fLock held. A failure to write is traced and not passed on, so the job continues in
// memory and the caller still reports success. User and password are left out on purpose of the
// format: they exist in memory alone.
void TTransferEngine::SaveJob(const Job& job) {
  const TTransferJobInfo& i = job.info;
  JsonObject o;
  o["GUID"] = i.GUID;
  o["DisplayName"] = i.DisplayName;
  o["Description"] = i.Description;
  o["State"] = static_cast<int>(i.State);
  o["Priority"] = i.Priority;
  o["MinimumRetryDelay"] = i.MinimumRetryDelay;
  o["NoProgressTimeout"] = i.NoProgressTimeout;
  o["ProxyUsage"] = i.ProxyUsage;
  o["ProxyList"] = i.ProxyList;
  o["CreationTime"] = i.CreationTime;
  o["ModificationTime"] = i.ModificationTime;
  o["ErrorCode"] = i.ErrorCode;
  o["ErrorText"] = i.ErrorText;
  JsonObject files = JsonObject::array();
  for (const auto& f : i.Files) {
    JsonObject e;
    e["RemoteURL"] = f.RemoteURL;
    e["LocalName"] = f.LocalName;
    e["BytesTotal"] = f.BytesTotal;
    e["BytesTransferred"] = f.BytesTransferred;
    e["Done"] = f.Done;
    e["MaxBytes"] = f.MaxBytes;
    files.push_back(std::move(e));
  }
  o["Files"] = std::move(files);
  try {
    EnsurePrivateFolder(fFolder);
    SaveSuperObjectToFile(o, JobFile(i.GUID), true, false, 0600);
  } catch (const std::exception& e) {
    Trace(std::string("\tTransfer job not saved: ") + e.what());
  }
}

// Throws if the file is no valid job. GUID, Files and each file's RemoteURL and LocalName are
// required, since at() throws where they are missing; other members fall back to defaults. A path
// outside local_folder is no exception but is returned in Outside, so that LoadJobs can set the
// file aside instead of ignoring it.
TTransferJobFile ReadTransferJobFile(const fs::path& file, const fs::path& local_folder) {
  const auto obj = LoadSuperObjectFromFile(file, kJobFileLimits);
  if (!obj || !obj->is_object()) throw std::runtime_error("not a job");
  TTransferJobFile job;
  TTransferJobInfo& i = job.Info;
  i.GUID = obj->at("GUID").get<std::string>();
  // Later saves and removals derive the file name from the GUID, so a differing one would make
  // this job overwrite or delete another job's file.
  if (i.GUID != file.stem().string()) throw std::runtime_error("GUID differs");
  i.DisplayName = obj->value("DisplayName", "");
  i.Description = obj->value("Description", "");
  const int state = IntegerMember(*obj, "State", 3);
  // Checked before the cast, which would accept a number that stands for no state.
  if (state < static_cast<int>(TTransferState::Queued) || state > static_cast<int>(TTransferState::Cancelled)) {
    throw std::runtime_error("no such state");
  }
  i.State = static_cast<TTransferState>(state);
  i.Priority = IntegerMember(*obj, "Priority", static_cast<int>(tpNormal));
  i.MinimumRetryDelay = IntegerMember(*obj, "MinimumRetryDelay", 600);
  i.NoProgressTimeout = IntegerMember(*obj, "NoProgressTimeout", 1209600);
  i.ProxyUsage = IntegerMember(*obj, "ProxyUsage", 0);
  i.ProxyList = obj->value("ProxyList", "");
  i.CreationTime = obj->value("CreationTime", 0.0);
  i.ModificationTime = obj->value("ModificationTime", 0.0);
  i.ErrorCode = IntegerMember(*obj, "ErrorCode", uint32_t{0});
  i.ErrorText = obj->value("ErrorText", "");
  for (const auto& e : obj->at("Files")) {
    TTransferFile f;
    f.RemoteURL = e.at("RemoteURL").get<std::string>();
    f.LocalName = e.at("LocalName").get<std::string>();
    // Checked before FileSize looks at the disk for this entry.
    if (!IsPlainPathBelow(local_folder, f.LocalName)) {
      // Read no further: nothing of the job is used.
      job.Outside = f.LocalName;
      return job;
    }
    f.BytesTotal = IntegerMember(e, "BytesTotal", int64_t{-1});
    f.Done = e.value("Done", false);
    f.MaxBytes = IntegerMember(e, "MaxBytes", int64_t{-1});
    // Progress is not saved while bytes arrive, so for an unfinished file the ".part" on disk
    // counts, not the number in the job file: with 1000 recorded and 5000 on disk, 5000 is right.
    f.BytesTransferred = f.Done ? IntegerMember(e, "BytesTransferred", int64_t{0}) : FileSize(f.LocalName + ".part");
    i.Files.push_back(std::move(f));
  }
  return job;
}

// With ec a missing folder is simply an empty walk, so a first start has no jobs. Old refused
// files are removed before the job files are read; in the other order, those refused now would be
// deleted at once.
void TTransferEngine::LoadJobs() {
  std::error_code ec;
  // A job file refused at an earlier start was named in the trace then: it
  // is not kept for longer than until this start.
  std::vector<fs::path> refused_before;
  for (const auto& entry : fs::directory_iterator(fFolder, ec)) {
    const fs::path& p = entry.path();
    // Matches names of the form {GUID}.json.refused by taking off one extension after the other.
    // The paths are collected first, so the folder does not change while it is being walked.
    if (p.extension() == ".refused" && p.stem().extension() == ".json" && IsGUIDText(p.stem().stem().string())) {
      refused_before.push_back(p);
    }
  }
  for (const fs::path& p : refused_before) {
    if (RemoveFileIn(p)) Trace("\tA transfer job file refused at an earlier start removed: " + p.filename().string());
  }
  for (const auto& entry : fs::directory_iterator(fFolder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".json" || !IsGUIDText(entry.path().stem().string())) continue;
    // Caught per file, so one unreadable job does not keep the others from loading.
    try {
      TTransferJobFile read = ReadTransferJobFile(entry.path(), fConfig.LocalFolder);
      if (!read.Outside.empty()) {
        // Neither transferred, completed nor cancelled: nothing it names is
        // touched. The file is kept aside for a look.
        std::string shown = read.Outside.substr(0, 200);
        // Control characters, line breaks among them, would otherwise let a name from the file
        // break up the trace line.
        for (char& ch : shown) {
          if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
        }
        const int rec = RenameIn(entry.path(), entry.path().string() + ".refused", true);
        Trace("\tTransfer job file refused: " + name + " names a file outside the download folder (" + shown + ")" +
              (rec != 0 ? std::string(", and could not be set aside: ") + std::strerror(rec) : std::string()));
        continue;
      }
      auto job = std::make_shared<Job>();
      job->info = std::move(read.Info);
      TTransferJobInfo& i = job->info;
      if (Ended(i.State)) {
        // Acknowledged or cancelled: nothing of it is needed any more.
        for (const auto& f : i.Files) RemoveFileIn(f.LocalName + ".part");
        RemoveFileIn(entry.path());
        continue;
      }
      // The time of the next retry is not saved, so a job that was waiting for one is tried right
      // after the start.
      if (Runnable(i.State)) i.State = TTransferState::Queued;
      fJobs[i.GUID] = job;
    } catch (const std::exception& e) {
      Trace("\tTransfer job file ignored: " + name + " (" + e.what() + ")");
    }
  }
  // What the job files' texts took is given back (the jobs' own data lies
  // above it in the heap, which would otherwise keep it).
  ::malloc_trim(0);
}

uint32_t TTransferEngine::CreateJob(const std::string& display_name, std::string& guid) {
  auto job = std::make_shared<Job>();
  job->info.GUID = NewGUID();
  job->info.DisplayName = display_name;
  // Suspended keeps Run away from the job while files are still being added.
  job->info.State = TTransferState::Suspended;
  job->info.CreationTime = job->info.ModificationTime = Now();
  std::lock_guard<std::mutex> g(fLock);
  fJobs[job->info.GUID] = job;
  SaveJob(*job);
  guid = job->info.GUID;
  return kTE_S_OK;
}

uint32_t TTransferEngine::AddFile(const std::string& guid, const std::string& remote_url,
                                  const std::string& local_name) {
  return AddFileSpecs(guid, {{remote_url, local_name, -1}});
}

uint32_t TTransferEngine::AddFiles(const std::string& guid,
                                   const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<TTransferFileSpec> specs;
  for (const auto& [url, local] : files) specs.push_back({url, local, -1});
  return AddFileSpecs(guid, specs);
}

// Files can be added to a suspended job alone, because TransferJob works on a copy of the list and
// writes its results back by index. The whole list is checked before the first entry is added, so
// a refused call leaves the job as it was.
uint32_t TTransferEngine::AddFileSpecs(const std::string& guid, const std::vector<TTransferFileSpec>& files) {
  std::lock_guard<std::mutex> g(fLock);
  auto job = Find(guid);
  if (!job) return kTE_E_NOT_FOUND;
  if (job->info.State != TTransferState::Suspended) return kTE_E_INVALID_STATE;
  for (const auto& f : files) {
    if (f.RemoteURL.rfind("http://", 0) != 0 && f.RemoteURL.rfind("https://", 0) != 0) {
      return kTE_E_INVALIDARG;
    }
    if (!IsLocalFileAllowed(f.LocalName)) return kTE_E_INVALIDARG;
  }
  for (const auto& wanted : files) {
    TTransferFile f;
    f.RemoteURL = wanted.RemoteURL;
    f.LocalName = wanted.LocalName;
    f.MaxBytes = wanted.MaxBytes;
    job->info.Files.push_back(std::move(f));
  }
  job->info.ModificationTime = Now();
  SaveJob(*job);
  return kTE_S_OK;
}

// Besides starting a suspended job, this queues one that ended in Error again and, by clearing
// retry_at, cuts short the wait of one in TransientError. Files already done are skipped by
// TransferJob.
uint32_t TTransferEngine::Resume(const std::string& guid) {
  {
    std::lock_guard<std::mutex> g(fLock);
    auto job = Find(guid);
    if (!job) return kTE_E_NOT_FOUND;
    TTransferState& s = job->info.State;
    if (Ended(s) || s == TTransferState::Transferred) return kTE_E_INVALID_STATE;
    if (job->info.Files.empty()) return kTE_E_INVALID_STATE;
    s = TTransferState::Queued;
    job->interrupt = false;
    job->retry_at = 0;
    job->info.ErrorCode = 0;
    job->info.ErrorText.clear();
    SaveJob(*job);
  }
  // Wakes Run from its idle wait so the job need not wait for the next half-second check.
  fWake.notify_all();
  return kTE_S_OK;
}

uint32_t TTransferEngine::Suspend(const std::string& guid) {
  std::unique_lock<std::mutex> l(fLock);
  auto job = Find(guid);
  if (!job) return kTE_E_NOT_FOUND;
  if (Ended(job->info.State)) return kTE_E_INVALID_STATE;
  // The flag makes the transfer stop at its next poll and keeps Run from picking the job again; it
  // stays set until Resume. The wait releases fLock, which TransferJob needs in order to finish.
  // The state is written after the wait, since TransferJob may still write its own while it winds
  // up.
  job->interrupt = true;
  // From a callback on the engine's thread the transfer has ended already.
  if (std::this_thread::get_id() != fThread.get_id()) fWake.wait(l, [&] { return !job->running; });
  job->info.State = TTransferState::Suspended;
  SaveJob(*job);
  return kTE_S_OK;
}

// Usable before all files are there: finished ones get their final names, the parts of the others
// are deleted. If a rename fails the remaining files are still handled and the job is removed all
// the same; the caller learns of it through kTE_E_FILE.
uint32_t TTransferEngine::Complete(const std::string& guid) {
  std::unique_lock<std::mutex> l(fLock);
  auto job = Find(guid);
  if (!job) return kTE_E_NOT_FOUND;
  job->interrupt = true;
  // From a callback on the engine's thread the transfer has ended already.
  if (std::this_thread::get_id() != fThread.get_id()) fWake.wait(l, [&] { return !job->running; });
  uint32_t rc = kTE_S_OK;
  for (const auto& f : job->info.Files) {
    // The ".part" file is appended to across runs (a resumed transfer goes
    // on where the last one stopped), so it cannot be written in one step;
    // it is the file's own temporary and becomes the file only whole, by a
    // rename through the folder's handle, flushed.
    const std::string part = f.LocalName + ".part";
    if (f.Done) {
      if (RenameIn(part, f.LocalName, true) != 0) rc = kTE_E_FILE;
    } else {
      RemoveFileIn(part);
    }
  }
  job->info.State = TTransferState::Acknowledged;
  fJobs.erase(guid);
  RemoveFileIn(JobFile(guid));
  return rc;
}

// Like Complete, but finished files are dropped too: they still carry the ".part" name, so
// removing those names removes everything fetched.
uint32_t TTransferEngine::Cancel(const std::string& guid) {
  std::unique_lock<std::mutex> l(fLock);
  auto job = Find(guid);
  if (!job) return kTE_E_NOT_FOUND;
  job->interrupt = true;
  // From a callback on the engine's thread the transfer has ended already.
  if (std::this_thread::get_id() != fThread.get_id()) fWake.wait(l, [&] { return !job->running; });
  for (const auto& f : job->info.Files) RemoveFileIn(f.LocalName + ".part");
  job->info.State = TTransferState::Cancelled;
  fJobs.erase(guid);
  RemoveFileIn(JobFile(guid));
  return kTE_S_OK;
}

uint32_t TTransferEngine::GetInfo(const std::string& guid, TTransferJobInfo& info) const {
  std::lock_guard<std::mutex> g(fLock);
  auto job = Find(guid);
  if (!job) return kTE_E_NOT_FOUND;
  // A copy made under the lock, so the caller's snapshot does not change while the transfer goes
  // on.
  info = job->info;
  return kTE_S_OK;
}

// Wraps a setter's body in the lock, the lookup and the state check, and returns from the
// enclosing function. The body is one macro argument: statements are separated by semicolons, and
// a comma outside parentheses would split it. It can use job and guid.
#define WITH_JOB(body)                                    \
  std::lock_guard<std::mutex> g(fLock);                   \
  auto job = Find(guid);                                  \
  if (!job) return kTE_E_NOT_FOUND;                       \
  if (Ended(job->info.State)) return kTE_E_INVALID_STATE; \
  body;                                                   \
  return kTE_S_OK

uint32_t TTransferEngine::SetDescription(const std::string& guid, const std::string& text) {
  WITH_JOB(job->info.Description = text; SaveJob(*job));
}
uint32_t TTransferEngine::SetPriority(const std::string& guid, int priority) {
  // Smaller numbers are more urgent, as Run picks the smallest, so tpForeground is the lower
  // bound.
  if (priority < tpForeground || priority > tpLow) return kTE_E_INVALIDARG;
  WITH_JOB(job->info.Priority = priority; SaveJob(*job));
}
uint32_t TTransferEngine::SetMinimumRetryDelay(const std::string& guid, int seconds) {
  WITH_JOB(job->info.MinimumRetryDelay = std::max(0, seconds); SaveJob(*job));
}
uint32_t TTransferEngine::SetNoProgressTimeout(const std::string& guid, int seconds) {
  WITH_JOB(job->info.NoProgressTimeout = std::max(0, seconds); SaveJob(*job));
}
// Takes effect when TransferJob next starts, since it builds the HTTP options once per run.
uint32_t TTransferEngine::SetProxySettings(const std::string& guid, int usage, const std::string& list) {
  WITH_JOB(job->info.ProxyUsage = usage; job->info.ProxyList = list; SaveJob(*job));
}
uint32_t TTransferEngine::SetProxyCredentials(const std::string& guid, const std::string& user,
                                              const std::string& password) {
  // No SaveJob, as the credentials are not written to disk; after a restart they have to be set
  // again.
  WITH_JOB(job->user = user; job->password = password);
}
// Callbacks are not saved either, so a job loaded at a start has none until this is called. The
// state is read under the same lock: a caller who gets Transferred or Error knows that the end
// came before its callbacks were set and that they will not be called for it.
uint32_t TTransferEngine::SetCallbacks(const std::string& guid, TJobCallback on_transferred, TJobCallback on_error,
                                       TTransferState* state_now) {
  std::lock_guard<std::mutex> g(fLock);
  auto job = Find(guid);
  if (!job) return kTE_E_NOT_FOUND;
  job->on_transferred = std::move(on_transferred);
  job->on_error = std::move(on_error);
  if (state_now != nullptr) *state_now = job->info.State;
  return kTE_S_OK;
}
#undef WITH_JOB

bool TTransferEngine::JobExists(const std::string& guid) const {
  std::lock_guard<std::mutex> g(fLock);
  return Find(guid) != nullptr;
}

std::vector<std::string> TTransferEngine::Jobs() const {
  std::lock_guard<std::mutex> g(fLock);
  std::vector<std::string> out;
  for (const auto& [k, _] : fJobs) out.push_back(k);
  return out;
}

std::string TTransferEngine::ErrorText(uint32_t code) {
  if (code == 0) return "OK";
  if (code == kTE_E_NOT_FOUND) return "The transfer job was not found";
  if (code == kTE_E_INVALID_STATE) return "The transfer job is in a state that does not allow this";
  if (code == kTE_E_FILE) return "The local file cannot be written";
  if (code == kTE_E_CONNECTION) return "The server cannot be reached";
  if (code == kTE_E_INVALIDARG) return "Invalid argument";
  if (code == kTE_E_TOO_LARGE) return "The server sent more bytes than the file may have";
  // The lower 16 bits carry the status, so kTE_E_HTTP_BASE + 404 gives "HTTP status 404".
  if ((code & 0xFFFF0000u) == kTE_E_HTTP_BASE) return "HTTP status " + std::to_string(code & 0xFFFF);
  return "Transfer error";
}

// The engine's thread: picks a job under fLock, transfers it unlocked, then calls its callback
// unlocked. A new choice is made just between transfers, so a more urgent job does not interrupt a
// running one.
void TTransferEngine::Run() {
  std::unique_lock<std::mutex> l(fLock);
  while (!fStop) {
    std::shared_ptr<Job> next;
    const double now = Steady();
    // Without work the loop looks again after half a second at the latest, or sooner if a retry
    // falls due before that.
    double wake = now + 0.5;
    for (auto& [_, j] : fJobs) {
      const TTransferState s = j->info.State;
      // A job being suspended, completed or cancelled is left alone.
      if (!Runnable(s) || j->interrupt.load()) continue;
      if (s == TTransferState::TransientError && j->retry_at > now) {
        wake = std::min(wake, j->retry_at);
        continue;
      }
      // Lowest Priority number first, the oldest job among equals. A job whose retry is not yet
      // due was skipped above and so does not hold up less urgent ones.
      if (!next || j->info.Priority < next->info.Priority ||
          (j->info.Priority == next->info.Priority && j->info.CreationTime < next->info.CreationTime)) {
        next = j;
      }
    }
    if (!next) {
      fWake.wait_for(l, std::chrono::duration<double>(std::max(0.001, wake - now)));
      continue;
    }
    // Set before the lock is released, so that a caller of Suspend, Complete or Cancel who gets in
    // now knows it has to wait.
    next->running = true;
    l.unlock();
    const TJobCallback callback = TransferJob(next);
    l.lock();
    next->running = false;
    // fWake serves this loop as well as the callers waiting for running to become false, so all of
    // them must be woken.
    fWake.notify_all();
    // The end is told once the job no longer runs: a caller of Suspend,
    // Complete or Cancel on another thread waits for the transfer alone,
    // never for a callback that may wait for that caller (the download
    // thread completes a job under its own lock, which its callback takes).
    if (callback) {
      // The callback may call Complete or other methods that take fLock, which would deadlock on
      // the non-recursive mutex if it were still held.
      l.unlock();
      try {
        callback(next->info.GUID);
      } catch (const std::exception& e) {
        // An exception leaving the thread's function would end the whole process.
        LogException(e.what());
      }
      l.lock();
    }
  }
}

// Called on the engine's thread without fLock, which it takes for short stretches. Returns the
// callback that Run is to call, or an empty one when the job was interrupted or will be retried.
TTransferEngine::TJobCallback TTransferEngine::TransferJob(const std::shared_ptr<Job>& job) {
  TJobCallback callback;
  {
    std::lock_guard<std::mutex> g(fLock);
    job->info.State = TTransferState::Transferring;
    SaveJob(*job);
  }
  THttpOptions o = fConfig.Http;
  std::vector<TTransferFile> files;
  {
    std::lock_guard<std::mutex> g(fLock);
    files = job->info.Files;
    // An override with an empty list does not mean "no proxy": it falls through to the second
    // branch and uses the environment's.
    if (job->info.ProxyUsage == tpuOverride && !job->info.ProxyList.empty()) {
      o.Proxy = job->info.ProxyList;
    } else if (job->info.ProxyUsage != tpuNoProxy) {
      // Autodetect and the preconfigured settings: the system's proxy, as
      // the environment names it.
      o.UseEnvironmentProxy = true;
    }
    if (!o.Proxy.empty() || o.UseEnvironmentProxy) {
      if (!job->user.empty()) {
        o.ProxyAuth = true;
        o.ProxyUser = job->user;
        o.ProxyPassword = job->password;
      }
    }
  }
  // Polled during the transfer without the lock, which works because both flags are atomic.
  o.Cancelled = [this, job] { return fStop.load() || job->interrupt.load(); };
  bool failed = false;
  for (size_t idx = 0; idx < files.size() && !failed; ++idx) {
    if (files[idx].Done) continue;
    const std::string part = files[idx].LocalName + ".part";
    // Progress counts the bytes of the current request, so what is already on disk is added. With
    // 4000 bytes in the ".part", done 500 and total 6000 become 4500 of 10000.
    const int64_t offset = FileSize(part);
    o.MaxBytes = files[idx].MaxBytes;
    o.Progress = [this, job, idx, offset](int64_t done, int64_t total) {
      std::lock_guard<std::mutex> g(fLock);
      TTransferFile& f = job->info.Files[idx];
      f.BytesTransferred = offset + done;
      if (total >= 0) f.BytesTotal = offset + total;
      // Any received byte counts as progress and ends the period measured for NoProgressTimeout.
      if (done > 0) job->stuck_since = -1;
    };
    const THttpResult r = HttpGetToFile(files[idx].RemoteURL, part, true, o);
    std::lock_guard<std::mutex> g(fLock);
    TTransferFile& f = job->info.Files[idx];
    // The ".part" stays, so a later run can continue it. At a shutdown the state remains
    // Transferring in the file, which LoadJobs turns into Queued.
    if (r.Aborted || (fStop && r.CurlCode != 0)) {
      f.BytesTransferred = FileSize(part);
      SaveJob(*job);
      return {};  // the caller of Suspend, Complete or Cancel takes over
    }
    // 206 is the answer to a request for the rest of a file, 200 to one for the whole. Status 0,
    // no HTTP status at all, passes as long as curl reports no error.
    const bool ok = r.CurlCode == 0 && (r.Status == 200 || r.Status == 206 || r.Status == 0);
    if (ok) {
      f.Done = true;
      f.BytesTotal = f.BytesTransferred = FileSize(part);
      job->stuck_since = -1;
      job->info.ModificationTime = Now();
      // Saved after each file, so a restart does not fetch finished ones again.
      SaveJob(*job);
      continue;
    }
    failed = true;
    uint32_t code = kTE_E_CONNECTION;
    // Here the part is deleted and the next attempt starts from zero, as a file beyond its limit
    // cannot be continued. The other failures leave it in place.
    if (r.TooLarge) {
      code = kTE_E_TOO_LARGE;
      RemoveFileIn(part);
      f.BytesTransferred = 0;
    } else if (r.Status >= 400) {
      code = kTE_E_HTTP_BASE + static_cast<uint32_t>(r.Status);
    } else if (r.CurlCode == 23 /* CURLE_WRITE_ERROR */) {
      code = kTE_E_FILE;
    }
    job->info.ErrorCode = code;
    job->info.ErrorText = r.Error.empty() ? ErrorText(code) : r.Error;
    job->info.ErrorFile = static_cast<int>(idx);
    const double now = Steady();
    // Set at the first failure and kept over the retries, so it measures the whole time without
    // progress. With the defaults of 600 and 1209600 seconds, a job fails for good at the first
    // failure more than 1209600 seconds after the first one, which is after some 2016 retries.
    // SecondsScale stretches or shrinks both times alike.
    if (job->stuck_since < 0) job->stuck_since = now;
    const bool timed_out = now - job->stuck_since > job->info.NoProgressTimeout * fConfig.SecondsScale;
    // A transient failure is not told to anyone; Run tries again once retry_at has passed.
    // Otherwise the job stays in Error until a caller acts, and on_error is handed back.
    if (r.Transient() && !timed_out) {
      job->info.State = TTransferState::TransientError;
      job->retry_at = now + job->info.MinimumRetryDelay * fConfig.SecondsScale;
    } else {
      job->info.State = TTransferState::Error;
      callback = job->on_error;
    }
    job->info.ModificationTime = Now();
    SaveJob(*job);
  }
  // Reached when each file is done, in this run or an earlier one. The files keep their ".part"
  // names until Complete is called.
  if (!failed) {
    std::lock_guard<std::mutex> g(fLock);
    job->info.State = TTransferState::Transferred;
    job->info.ModificationTime = Now();
    SaveJob(*job);
    // Copied under the lock because SetCallbacks may replace it at any time.
    callback = job->on_transferred;
  }
  return callback;
}

}  // namespace velta::update
