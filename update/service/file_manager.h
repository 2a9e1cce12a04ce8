// The file check proper: loads every program's script, merges them on the
// caller's thread, then reduces the merged tree against the machine and
// collects the files to download on a check thread of its own. At the end
// the list of files that need an update goes into the update manager's file
// list and the done or error event is called.
//
// A reduction or collection that fails ends in the error event (never in
// "done" with an empty list, which would read as "no update").
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "update/service/program_collection.h"
#include "update/service/update_file_list.h"

namespace velta::update {

class TFileManager {
 public:
  using TNotifyEvent = std::function<void(TFileManager&)>;
  // Runs the end of a check on the thread that owns the manager; by default
  // the end runs on the check thread itself.
  using TDispatch = std::function<void(std::function<void()>)>;

  TFileManager(TUpdateFileList* files, TDLProgramCollection* programs);
  ~TFileManager();
  TFileManager(const TFileManager&) = delete;
  TFileManager& operator=(const TFileManager&) = delete;

  bool CheckFiles();
  void Cancel();
  bool Busy() const { return fBusy.load(); }
  int32_t FilesDone() const;
  int32_t FilesTotal() const;

  TNotifyEvent OnDone;
  TNotifyEvent OnError;
  TDispatch Dispatch;
  // The message of the error that ended the last check.
  std::string LastError() const;

 private:
  struct CheckState;
  bool DLCSMerge();
  void FreeThread();
  void OnThreadTerminate(const std::shared_ptr<CheckState>& st);

  TUpdateFileList* fFiles;
  TDLProgramCollection* fDLCSPrograms;
  std::shared_ptr<CheckState> fThread;
  std::atomic<bool> fBusy{false};
  // Without a dispatcher the end of a check runs on the check thread: this
  // lock makes that end and a Cancel one after the other, so that a Cancel
  // that has begun has the last word and fThread is never used by both.
  std::mutex fEndLock;
  mutable std::mutex fErrorLock;
  std::string fLastError;
};

}  // namespace velta::update
