// The program collection of a file check, the one object its callers use:
// one item per program code with its update script, the collection's lock,
// the cancel flag of a reduction, the progress counters and the
// configuration of the run (program list, server address, system version,
// "AllowWindowsFolders"). It owns the merged tree with the file lists and
// size sums (merged_tree.h) and hands it to the steps, each with a class of
// its own:
//   script_merge.h      the merge of all scripts into one tree in which
//                       every folder and file of the machine occurs once;
//   tree_reduce.h       the reduction of that tree against the machine
//                       (local paths, download places and server URLs,
//                       comparison with the local copies, operating-system
//                       dependent entries, earlier downloads, entries marked
//                       for deletion);
//   file_collect.h      the lists of files to download and to install and
//                       the post-install modules;
//   download_install.h  the check and the unpacking of downloaded files.
// The static helpers of the steps are reachable here under their old names.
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
#include "update/service/download_install.h"
#include "update/service/field_list.h"
#include "update/service/file_collect.h"
#include "update/service/file_results.h"
#include "update/service/merged_tree.h"
#include "update/service/os_version.h"
#include "update/service/program_item.h"
#include "update/service/script_merge.h"
#include "update/service/stream_crc.h"
#include "update/service/tree_reduce.h"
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
  uint32_t GetPackedInfo(TStructInfoItem* item, TZPackedFileInfo& info) { return fDownloads.GetPackedInfo(item, info); }
  // S_OK only when the container is intact and its header matches the
  // entry's description (sizes, checksums, version).
  uint32_t VerifyDownload(size_t index) { return fDownloads.VerifyDownload(index); }
  static bool HeaderMatchesEntry(const TZPackedFileInfo& header, const TFile& entry) {
    return TDLDownloadInstall::HeaderMatchesEntry(header, entry);
  }
  // Unpacks into place. A failure of the unpacking itself answers
  // STG_E_ACCESSDENIED; when the file system refused the write, the result
  // names that (STG_E_MEDIUMFULL for a full file system, STG_E_WRITEFAULT
  // otherwise) and sys_error holds its errno value.
  uint32_t InstallDownload(size_t index, std::filesystem::path& z_file_name, TZlibResult& z_result);
  uint32_t InstallDownload(size_t index, std::filesystem::path& z_file_name, TZlibResult& z_result, int& sys_error) {
    return fDownloads.InstallDownload(index, z_file_name, z_result, sys_error);
  }

  // Positive when b describes the newer or a different file, 0 when the two
  // count as the same, negative when a is the newer.
  static int CompareFileInfo(const TFile& a, const TFile& b, int32_t mode) {
    return TDLTreeReduce::CompareFileInfo(a, b, mode);
  }
  // The same with the local file on the a side; ok false when a read the
  // mode needs failed (the result then does not count).
  int CompareLocalFile(const std::filesystem::path& local, const TFile& b, bool& ok, int32_t mode) {
    return TDLTreeReduce::CompareLocalFile(local, b, ok, mode);
  }

  // Reduction, file collection and modules; run under the write lock.
  bool Reduce();
  bool CollectFiles();
  bool PrepareModules();
  static bool GetModuleParam(const TExecModuleItem& item, std::u16string& param, int32_t& position) {
    return TDLFileCollect::GetModuleParam(item, param, position);
  }

  static bool IsURL(std::u16string_view text) { return TDLTreeReduce::IsURL(text); }
  static bool StartsWithSlash(std::u16string_view text) { return TDLTreeReduce::StartsWithSlash(text); }
  static std::u16string SetTrailingSlash(std::u16string_view text, bool add) {
    return TDLTreeReduce::SetTrailingSlash(text, add);
  }

  // Configuration of the run.
  std::u16string Programs;
  std::u16string IPAddress;
  // The container handler of the downloaded files (none without one).
  TZlibHandler* ContainerHandler() const { return fDownloads.ContainerHandler(); }
  void SetOSVersionInfo(const TOSVersionInfo& v) {
    fOSVersionInfo = v;
    fOSVersionInfoInit = true;
  }
  // Whether "[WinDir]" and "[WinSysDir]" may be used (setting
  // "AllowWindowsFolders", read when the collection is made).
  bool AllowWindowsFolders = true;

  TDLCount& DLCount() { return fDLCount; }
  int32_t CurrentIndex() const { return fCurrentIndex; }
  TMainStructInfoCollection& MergedItems() { return fTree.Items; }
  const std::vector<TStructInfoItem*>& OptionalFiles() const { return fTree.OptionalFiles; }
  const std::vector<TStructInfoItem*>& DownloadFiles() const { return fTree.DownloadFiles; }
  std::vector<TStructInfoItem*>& DownloadFilesRef() { return fTree.DownloadFiles; }
  const std::vector<TStructInfoItem*>& InstallFiles() const { return fTree.InstallFiles; }
  const std::vector<TExecModuleItem*>& ModulesList() const { return fTree.ModulesList; }
  // The folders of the reduced tree on the machine (with a trailing "/"),
  // parents before their sub-folders. The check creates none of them; the
  // install makes those that are missing.
  const std::vector<std::u16string>& FolderTargets() const { return fTree.FolderTargets; }
  // The files and folders (ending with "/") the install deletes.
  const std::vector<std::u16string>& DeleteTargets() const { return fTree.DeleteTargets; }
  int64_t MaxUnpackedSize() const { return fTree.MaxUnpackedSize; }
  int64_t MaxPackedSize() const { return fTree.MaxPackedSize; }
  int64_t MinUnpackedSize() const { return fTree.MinUnpackedSize; }
  int64_t MinPackedSize() const { return fTree.MinPackedSize; }
  int64_t InstUnpackedSize() const { return fTree.InstUnpackedSize; }
  int64_t InstPackedSize() const { return fTree.InstPackedSize; }

 private:
  TDLProgramCollection(TCalcStreamCRC* crc, TZlibHandler* zip);

  std::shared_mutex fSync;
  mutable std::mutex fCancelReduceSync;
  bool fCancelReduce = false;
  TDLCount fDLCount;
  int32_t fCurrentIndex = 0;
  std::vector<std::unique_ptr<TDLProgramItem>> fItems;
  TOSVersionInfo fOSVersionInfo;
  bool fOSVersionInfoInit = false;
  // The merged tree with its lists and sums, and the step that checks and
  // installs its downloaded files (it holds the checksum and the container
  // handler); the other steps are made for each call.
  TDLMergedTree fTree;
  TDLDownloadInstall fDownloads;
};

}  // namespace velta::update
