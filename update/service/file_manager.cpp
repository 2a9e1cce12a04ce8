/*
 * Runs a file check in two stages: the caller's thread loads and merges the scripts, then a check
 * thread reduces the tree, collects the files and turns them into update entries. The thread works
 * on a shared CheckState and touches the manager's file list only at its end, in
 * OnThreadTerminate. That end runs through Dispatch if one is set, else on the check thread under
 * fEndLock. The terminated flag of the state is what silences a check that was cancelled or
 * replaced.
 */
#include "update/service/file_manager.h"

#include "platform/text.h"
#include "update/service/service_log.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_trace.h"

namespace velta::update {

// What the check thread owns; shared with the manager so that a detached
// thread never touches a freed manager.
struct TFileManager::CheckState {
  std::thread thread;
  std::atomic<bool> terminated{false};
  std::atomic<bool> detached{false};
  TUpdateFileList files;
  bool failed = false;
  std::string error;
  std::function<void()> on_end;
};

namespace {

// Flattens an entry into update files, depth first, and looks at the stop flag at each entry, so a
// cancelled check leaves a long list early with an incomplete result.
void AddFiles(TStructInfoItem* e, std::vector<TUpdateFile>& out, const std::atomic<bool>& stop) {
  if (stop.load() || e == nullptr) return;
  if (e->IsDirectory() && e->Dir() != nullptr && e->Dir()->Items().Count() > 0) {
    auto& items = e->Dir()->Items();
    for (size_t i = 0; i < items.Count(); ++i) AddFiles(items.Item(i), out, stop);
    return;
  }
  TUpdateFile f;
  f.RemoteURL = e->URL;
  if (e->Inst() != nullptr) {
    f.LocalFile = e->Inst()->Target;
    f.TempFile = e->Inst()->SourceFile;
  } else {
    f.LocalFile = e->Name;
    f.TempFile = e->FileInfo() != nullptr ? e->FileInfo()->PName : std::u16string();
  }
  f.Status = fsCheck_NeedsUpdate;
  // The download may have what the script says it packs to, and no more.
  if (e->FileInfo() != nullptr && e->FileInfo()->PSize >= 0) {
    // The packed size in the script leaves out the container header, so the header is added: 1000
    // packed bytes allow 1000 plus kPackedHeaderSize. With a negative PSize the default limit of
    // TUpdateFile stays.
    f.MaxSize = static_cast<int64_t>(e->FileInfo()->PSize) + static_cast<int64_t>(kPackedHeaderSize);
  }
  out.push_back(std::move(f));
}

}  // namespace

TFileManager::TFileManager(TUpdateFileList* files, TDLProgramCollection* programs)
    : fFiles(files), fDLCSPrograms(programs) {
  Trace("+TFileManager.Create");
  Trace("-TFileManager.Create");
}

TFileManager::~TFileManager() {
  Trace("+TFileManager.Destroy");
  FreeThread();
  Trace("-TFileManager.Destroy");
}

int32_t TFileManager::FilesDone() const { return fBusy ? fDLCSPrograms->DLCount().FilesDone() : 0; }
int32_t TFileManager::FilesTotal() const { return fBusy ? fDLCSPrograms->DLCount().FilesTotal() : 0; }

std::string TFileManager::LastError() const {
  std::lock_guard<std::mutex> g(fErrorLock);
  return fLastError;
}

bool TFileManager::DLCSMerge() {
  Trace("+TFileManager.DLCSMerge");
  bool ok = false;
  TDLProgramCollection& c = *fDLCSPrograms;
  c.BeginWrite();
  try {
    for (size_t i = 0; i < c.Count(); ++i) {
      TDLProgramItem* p = c.Item(i);
      // A script that does not load is only traced here; the count that Merge returns decides
      // below. With three programs, a result of 2 makes the whole merge fail.
      if (!p->Items().LoadFromFile(p->FileName)) {
        Trace("\tLoadFromFile UpdateScript failed: " + p->FileName.string());
      }
    }
    const int32_t merged = c.Merge();
    if (merged == static_cast<int32_t>(c.Count())) {
      c.Clear();
      c.DLCount().SetFilesTotal(c.CountReduce());
      ok = true;
    }
  } catch (const std::exception& e) {
    LogException(e.what());
    c.EndWrite();
    Trace("-TFileManager.DLCSMerge");
    throw;
  }
  c.EndWrite();
  Trace("-TFileManager.DLCSMerge");
  return ok;
}

// True means only that the check thread was started; the outcome comes later through OnDone or
// OnError.
bool TFileManager::CheckFiles() {
  Trace("+TFileManager.CheckFiles");
  if (fBusy) {
    Trace("\tError: Busy");
    Trace("-TFileManager.CheckFiles");
    return false;
  }
  Trace("\tCheckFiles " + std::string(50, '-'));
  fBusy = true;
  bool merged = false;
  try {
    merged = DLCSMerge();
  } catch (...) {
    Trace("-TFileManager.CheckFiles");
    throw;
  }
  if (!merged) {
    Trace("\tDLCSMerge failed");
    fBusy = false;
    Trace("-TFileManager.CheckFiles");
    return false;
  }
  auto st = std::make_shared<CheckState>();
  TDLProgramCollection* c = fDLCSPrograms;
  // Has to be set before the thread starts, since OnThreadTerminate drops the end of any state
  // that is not the current fThread.
  fThread = st;
  st->thread = std::thread([this, st, c] {
    Trace("+TCheckThread.Execute");
    bool reduced = false;
    try {
      Trace("+TCheckThread.DLCSReduce");
      c->BeginWrite();
      try {
        if (c->Reduce()) {
          c->Tree().Items.CleanRedundantObjects();
          if (c->CollectFiles()) {
            reduced = true;
          } else {
            Trace("\tCollectFiles failed");
            st->error = "CollectFiles failed";
          }
        } else {
          Trace("\tReduce failed");
          st->error = "Reduce failed";
        }
      } catch (...) {
        c->EndWrite();
        throw;
      }
      // The write access ends before the read access below begins; the two are not nested.
      c->EndWrite();
      Trace("-TCheckThread.DLCSReduce");
      if (reduced) {
        Trace("\tDLCSReduce: Success");
        std::vector<TUpdateFile> out;
        c->BeginRead();
        for (TStructInfoItem* e : c->Tree().DownloadFiles) AddFiles(e, out, st->terminated);
        c->EndRead();
        st->files.Items() = std::move(out);
      } else {
        st->failed = true;
      }
    } catch (const std::exception& e) {
      LogException(e.what());
      st->failed = true;
      st->error = e.what();
    }
    Trace("-TCheckThread.Execute");
    if (Dispatch) {
      // The flag is tested here and again in OnThreadTerminate, because a Cancel may come between
      // the dispatch and the moment the dispatched call runs.
      if (!st->terminated.load()) Dispatch([this, st] { OnThreadTerminate(st); });
    } else {
      // The event handlers run while this lock is held. It is not recursive, so a handler called
      // this way must not call Cancel.
      std::lock_guard<std::mutex> g(fEndLock);
      if (!st->terminated.load()) OnThreadTerminate(st);
    }
  });
  Trace("-TFileManager.CheckFiles");
  return true;
}

// The reference must not be to fThread itself: FreeThread empties that member, and st is still
// read after other steps.
void TFileManager::OnThreadTerminate(const std::shared_ptr<CheckState>& st) {
  Trace("+TFileManager.OnThreadTerminate");
  if (st != fThread || st->terminated.load()) {
    Trace("-TFileManager.OnThreadTerminate");
    return;
  }
  // Busy is cleared and the thread released before the event is called, so a handler can start the
  // next check at once without its new fThread being freed here.
  fBusy = false;
  if (st->failed) {
    Trace("\tThread terminated: Error");
    LogException(st->error);
    {
      std::lock_guard<std::mutex> g(fErrorLock);
      fLastError = st->error;
    }
    FreeThread();
    if (OnError) OnError(*this);
  } else {
    Trace("\tThread terminated: No Errors");
    {
      // Clearing and refilling under one lock keeps others that take the monitor from seeing a
      // half-filled list.
      std::lock_guard<std::recursive_mutex> g(fFiles->Monitor());
      fFiles->Clear();
      for (auto& f : st->files.Items()) fFiles->Add(f);
    }
    FreeThread();
    if (OnDone) OnDone(*this);
  }
  Trace("-TFileManager.OnThreadTerminate");
}

void TFileManager::FreeThread() {
  if (!fThread) return;
  Trace("+TFileManager.FreeThread");
  auto st = std::move(fThread);
  fThread.reset();
  st->terminated = true;
  if (st->thread.joinable()) {
    // A thread cannot join itself, and destroying a joinable std::thread ends the process, so the
    // check thread detaches when it frees itself. The state lives on through the copy its lambda
    // holds.
    if (st->thread.get_id() == std::this_thread::get_id()) {
      st->thread.detach();
    } else {
      st->thread.join();
    }
  }
  Trace("-TFileManager.FreeThread");
}

void TFileManager::Cancel() {
  {
    // The lock must be given up before FreeThread joins: a check thread that is just ending waits
    // for it, and joining while holding it would block both.
    std::lock_guard<std::mutex> g(fEndLock);
    if (!fBusy) return;
    fBusy = false;
    // A check that ends from now on reaches no one.
    if (fThread) fThread->terminated = true;
  }
  Trace("+TFileManager.Cancel");
  fDLCSPrograms->SetCancelReduce(true);
  fDLCSPrograms->WaitFor();
  FreeThread();
  // Taken back only after the thread has been joined, so that the running reduction still sees the
  // request and the next check starts without it.
  fDLCSPrograms->SetCancelReduce(false);
  Trace("-TFileManager.Cancel");
}

}  // namespace velta::update
