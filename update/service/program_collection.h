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
// Each step is reached by one name: the tree as Tree(), the download step as
// Downloads(), the static helpers by their step's class (for example
// TDLTreeReduce::CompareFileInfo).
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

  // The merged tree with its file lists and size sums (merged_tree.h).
  TDLMergedTree& Tree() { return fTree; }
  const TDLMergedTree& Tree() const { return fTree; }
  // The check and the install of downloaded files (download_install.h).
  TDLDownloadInstall& Downloads() { return fDownloads; }

  // Reduction, file collection and modules; run under the write lock.
  bool Reduce();
  bool CollectFiles();
  bool PrepareModules();

  // Configuration of the run.
  std::u16string Programs;
  std::u16string IPAddress;
  void SetOSVersionInfo(const TOSVersionInfo& v) {
    fOSVersionInfo = v;
    fOSVersionInfoInit = true;
  }
  // Whether "[WinDir]" and "[WinSysDir]" may be used (setting
  // "AllowWindowsFolders", read when the collection is made).
  bool AllowWindowsFolders = true;

  TDLCount& DLCount() { return fDLCount; }
  int32_t CurrentIndex() const { return fCurrentIndex; }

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
