// The program collection of a file check: one item per program code with its
// update script; the merge of all scripts into one tree in which every folder
// and file of the machine occurs once; the reduction of that tree against the
// machine (local paths, download places and server URLs, comparison with the
// local copies, operating-system dependent entries, earlier downloads, entries
// marked for deletion); the lists of files to download and to install; the
// post-install modules; and the check and unpacking of downloaded files.
// Its program items, progress counters, result codes and the configured
// system version have headers of their own.
//
// The trees and lists are guarded by the collection's multi-reader,
// single-writer lock, which the callers take (BeginRead / BeginWrite); the
// cancel flag and the progress counters have locks of their own so that they
// can be used while a reduction runs.
//
// Names from scripts become parts of local paths only as single path
// components; folders are checked to stay inside their root; entries are
// deleted only inside the install folder and the shared folder; server URLs
// are http or https only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Tools/DLCommon/script_types.h"
#include "update/service/download_count.h"
#include "update/service/field_list.h"
#include "update/service/file_results.h"
#include "update/service/os_version.h"
#include "update/service/program_item.h"
#include "update/service/stream_crc.h"
#include "update/service/zlib_container.h"

namespace velta::update {

class TDLProgramCollection {
 public:
  // Without a checksum and a container handler the collection merges,
  // reduces and compares, but answers E_POINTER to the checks and the
  // install of downloaded files.
  TDLProgramCollection() : TDLProgramCollection(nullptr, nullptr) {}
  // The checksum and the container handler of the downloaded files; both
  // belong to the caller and outlive the collection.
  TDLProgramCollection(TCalcStreamCRC& crc, TZlibHandler& zip) : TDLProgramCollection(&crc, &zip) {}

  // The collection lock.
  void BeginRead() { fSync.lock_shared(); }
  void EndRead() { fSync.unlock_shared(); }
  void BeginWrite() { fSync.lock(); }
  void EndWrite() { fSync.unlock(); }
  // Returns when no one holds the lock.
  void WaitFor() {
    fSync.lock();
    fSync.unlock();
  }

  // Program items.
  TDLProgramItem* Add();
  TDLProgramItem* Insert(size_t index);
  size_t Count() const { return fItems.size(); }
  TDLProgramItem* Item(size_t i) const { return fItems[i].get(); }
  void Clear() { fItems.clear(); }
  bool Contains(std::u16string_view name) const;

  bool CancelReduce() const;
  void SetCancelReduce(bool v);

  // Merges every program's script into MergedItems; the number merged.
  int32_t Merge();
  // Entries a reduction will visit.
  int32_t CountReduce() const;

  // Downloaded files (HRESULT results; nothing raises).
  uint32_t GetPackedInfo(TStructInfoItem* item, TZPackedFileInfo& info);
  // S_OK only when the container is intact and its header matches the
  // entry's description (sizes, checksums, version).
  uint32_t VerifyDownload(size_t index);
  static bool HeaderMatchesEntry(const TZPackedFileInfo& header, const TFile& entry);
  // Unpacks into place. A failure of the unpacking itself answers
  // STG_E_ACCESSDENIED; when the file system refused the write, the result
  // names that (STG_E_MEDIUMFULL for a full file system, STG_E_WRITEFAULT
  // otherwise) and sys_error holds its errno value.
  uint32_t InstallDownload(size_t index, std::filesystem::path& z_file_name, TZlibResult& z_result);
  uint32_t InstallDownload(size_t index, std::filesystem::path& z_file_name, TZlibResult& z_result, int& sys_error);

  // Positive when b describes the newer or a different file, 0 when the two
  // count as the same, negative when a is the newer.
  static int CompareFileInfo(const TFile& a, const TFile& b, int32_t mode);
  // The same with the local file on the a side; ok false when a read the
  // mode needs failed (the result then does not count).
  int CompareLocalFile(const std::filesystem::path& local, const TFile& b, bool& ok, int32_t mode);

  // Reduction, file collection and modules; run under the write lock.
  bool Reduce();
  bool CollectFiles();
  bool PrepareModules();
  static bool GetModuleParam(const TExecModuleItem& item, std::u16string& param, int32_t& position);

  static bool IsURL(std::u16string_view text);
  static bool StartsWithSlash(std::u16string_view text);
  static std::u16string SetTrailingSlash(std::u16string_view text, bool add);

  // Configuration of the run.
  std::u16string Programs;
  std::u16string IPAddress;
  // The container handler of the downloaded files (none without one).
  TZlibHandler* ContainerHandler() const { return fZIP; }
  void SetOSVersionInfo(const TOSVersionInfo& v) {
    fOSVersionInfo = v;
    fOSVersionInfoInit = true;
  }
  // Whether "[WinDir]" and "[WinSysDir]" may be used (setting
  // "AllowWindowsFolders", read when the collection is made).
  bool AllowWindowsFolders = true;

  TDLCount& DLCount() { return fDLCount; }
  int32_t CurrentIndex() const { return fCurrentIndex; }
  TMainStructInfoCollection& MergedItems() { return fMergedItems; }
  const std::vector<TStructInfoItem*>& OptionalFiles() const { return fOptionalFiles; }
  const std::vector<TStructInfoItem*>& DownloadFiles() const { return fDownloadFiles; }
  std::vector<TStructInfoItem*>& DownloadFilesRef() { return fDownloadFiles; }
  const std::vector<TStructInfoItem*>& InstallFiles() const { return fInstallFiles; }
  const std::vector<TExecModuleItem*>& ModulesList() const { return fModulesList; }
  // The folders of the reduced tree on the machine (with a trailing "/"),
  // parents before their sub-folders. The check creates none of them; the
  // install makes those that are missing.
  const std::vector<std::u16string>& FolderTargets() const { return fFolderTargets; }
  int64_t MaxUnpackedSize() const { return fMaxUnpackedSize; }
  int64_t MaxPackedSize() const { return fMaxPackedSize; }
  int64_t MinUnpackedSize() const { return fMinUnpackedSize; }
  int64_t MinPackedSize() const { return fMinPackedSize; }
  int64_t InstUnpackedSize() const { return fInstUnpackedSize; }
  int64_t InstPackedSize() const { return fInstPackedSize; }

 private:
  TDLProgramCollection(TCalcStreamCRC* crc, TZlibHandler* zip);

  bool MergeScript(TDLProgramItem& program);
  bool MergeEntry(TStructInfoCollection& target, TStructInfoItem& source, bool root);
  void MergeFileInfo(TFile& t, TFile& s, bool keep, bool is_new);
  void MergeModules(TStructInfoItem& t, const TStructInfoItem& s);

  bool ReduceMainItem(TMainStructInfoItem& root);
  bool ReduceDir(TStructInfoCollection& dir, const std::u16string& local_parent, const std::u16string& temp_parent,
                 const std::u16string& parent_url, const std::u16string& root_url, const std::u16string& root_folder);
  bool ReduceDirItem(TStructInfoItem& item, const std::u16string& local_parent, const std::u16string& temp_parent,
                     const std::u16string& parent_url, const std::u16string& root_url,
                     const std::u16string& root_folder);
  bool ReduceFileItem(TStructInfoItem& item, const std::u16string& local_parent, const std::u16string& temp_parent,
                      const std::u16string& parent_url, const std::u16string& root_url);
  bool IsCachedDownload(TStructInfoItem& item);
  bool MatchesOSDep(const dlcommon::TOSDep& dep);
  bool ResolveURL(const std::u16string& url, const std::u16string& name, const std::u16string& parent_url,
                  const std::u16string& root_url, std::u16string& out) const;
  bool IsDeleteAllowed(const std::filesystem::path& parent_folder) const;
  bool CollectDir(TStructInfoCollection& dir);
  bool PrepareEntryModules(TStructInfoItem& item);
  bool PrepareDirModules(TStructInfoCollection& dir);
  void AddToMinSums(const TFile& f);

  TCalcStreamCRC* const fCRC;  // not owned
  TZlibHandler* const fZIP;    // not owned
  std::shared_mutex fSync;
  mutable std::mutex fCancelReduceSync;
  bool fCancelReduce = false;
  TDLCount fDLCount;
  int32_t fCurrentIndex = 0;
  std::vector<std::unique_ptr<TDLProgramItem>> fItems;
  TMainStructInfoCollection fMergedItems;
  int64_t fMaxUnpackedSize = 0, fMaxPackedSize = 0, fMinPackedSize = 0, fMinUnpackedSize = 0;
  std::vector<TStructInfoItem*> fOptionalFiles;
  int64_t fInstUnpackedSize = 0, fInstPackedSize = 0;
  std::vector<TStructInfoItem*> fDownloadFiles;
  std::vector<TStructInfoItem*> fInstallFiles;
  TOSVersionInfo fOSVersionInfo;
  bool fOSVersionInfoInit = false;
  std::vector<TExecModuleItem*> fModulesList;
  std::vector<std::u16string> fFolderTargets;
};

}  // namespace velta::update
