// The list of files of an update job (where each comes from on the server,
// where it goes on the machine, where it waits in between, how far it got),
// its statuses and log names, the unpacking of a list's downloads into place,
// the entry a handled list writes into the file log, and small helpers of the
// service: error texts, the folder helper that traces failures, the deletion
// of the download folder, the switch that disables post-install modules and
// the age test of a transfer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "update/service/ipc_message.h"
#include "update/service/zlib_container.h"

namespace velta::update {

enum TUpdateFileStatus : uint8_t {
  fsNA = 0,
  fsCheck_Active,
  fsCheck_UpToDate,
  fsCheck_NeedsUpdate,
  fsCheck_Error,
  fsDownload_Active,
  fsDownload_Complete,
  fsDownload_Error,
  fsInstall_Active,
  fsInstall_Complete,
  fsInstall_Error,
  fsInstall_ErrorUncompress,
};

enum TJobType : uint8_t { jtUnknown = 0, jtFileCheck, jtDownload };

struct TUpdateFile {
  std::u16string RemoteURL;
  std::u16string LocalFile;
  std::u16string TempFile;
  TUpdateFileStatus Status = fsNA;
  // The most bytes its download may have (the packed size the script gives
  // plus the container header); -1: no bound.
  int64_t MaxSize = -1;

  static TUpdateFile Create(std::u16string remote_url, std::u16string local_file, TUpdateFileStatus status,
                            std::u16string temp_file);
  // The status's log name, three tabs and LocalFile.
  std::string ToString() const;
  bool operator==(const TUpdateFile&) const = default;
};

class TUpdateFileList {
 public:
  // The list's own lock for users on several threads.
  std::recursive_mutex& Monitor() { return fMonitor; }

  std::vector<TUpdateFile>& Items() { return fItems; }
  const std::vector<TUpdateFile>& Items() const { return fItems; }
  size_t Count() const { return fItems.size(); }
  TUpdateFile& operator[](size_t i) { return fItems[i]; }
  void Add(TUpdateFile f) { fItems.push_back(std::move(f)); }
  void Clear() { fItems.clear(); }

  int32_t GetCount(TUpdateFileStatus status) const;
  int32_t GetCount(std::initializer_list<TUpdateFileStatus> statuses) const;
  // Unpacks every downloaded entry into place; false when one failed.
  bool UnCompress(TZlibHandler& zip);

 private:
  std::recursive_mutex fMonitor;
  std::vector<TUpdateFile> fItems;
};

std::string_view UpdateFileStatusToString(int status);
std::string_view ZlibResultToString(int result);
std::string_view UpdateErrorToString(int error);

// One entry of the file log "KRM.Update.log".
void LogUpdateFileList(const TUpdateFileList& list, std::string_view caption);
// Makes the folder with its missing parents, through the folder layer (a
// link on the way is refused); true when it is there afterwards.
bool ForceDirectoriesLogged(const std::filesystem::path& folder);
// Deletes the download folder with its contents; a link in its place is
// refused and left, nothing behind it touched.
void DeleteTempDownloadDir();
// Whether every folder of the service's own (the shared folder, the
// download folder, the log folder, the update folder and its transfer jobs)
// is, where it exists, a folder reached without a link; each one that is
// not is named in a trace line. Nothing is changed.
bool ServiceFoldersUsable();
// Not "NoModules" (machine, "Software\KRM\Update").
bool IsModulesAllowed();
// More than 36 hours (129 600 s) before now (local date-times).
bool IsOlderThan36Hours(double date_time);
bool IsOlderThan36Hours(double date_time, double now);

// Moves the file over target in one step through the handles of both
// folders (across file systems a copy next to the target renamed over it),
// synced to the disk unless `durable` is false. The old target stays when anything fails.
// Returns 0 or an errno value.
int ReplaceFile(const std::filesystem::path& source, const std::filesystem::path& target, bool durable = true);

}  // namespace velta::update
