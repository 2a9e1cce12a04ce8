// The reduction of a file check: the merged tree against the machine. Every
// entry gets its local path, its place in the download folder and its server
// URL; files are compared with their local copies, entries for another
// operating-system version and files already downloaded are set aside,
// entries marked for deletion are listed for the install (the check itself
// deletes nothing), and what is left to fetch is
// counted in the size sums and the optional list. Also the comparison of two
// file descriptions, which the merge uses to keep the newer one.
//
// Names from scripts become parts of local paths only as single path
// components; folders are checked to stay inside their root; entries are
// deleted only inside the install folder and the shared folder; server URLs
// are http or https only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "Tools/DLCommon/script_types.h"
#include "update/service/download_count.h"
#include "update/service/download_install.h"
#include "update/service/merged_tree.h"
#include "update/service/os_version.h"

namespace velta::update {

class TDLTreeReduce {
 public:
  // cancelled is asked before every entry; count gets one file done per file
  // entry. ip_address is the server where the scripts name none.
  TDLTreeReduce(TDLMergedTree& tree, TDLDownloadInstall& downloads, TDLCount& count, std::function<bool()> cancelled,
                const std::u16string& ip_address, bool allow_windows_folders, const TOSVersionInfo& os_version)
      : fTree(tree),
        fDownloads(downloads),
        fDLCount(count),
        fCancelled(std::move(cancelled)),
        fIPAddress(ip_address),
        fAllowWindowsFolders(allow_windows_folders),
        fOSVersionInfo(os_version) {}

  // Clears the optional list, the folder targets and the size sums and
  // reduces every root of the tree; false when an entry failed or the
  // reduction was cancelled.
  bool Reduce();
  // Entries a reduction will visit.
  static int32_t CountReduce(const TDLMergedTree& tree);

  // Positive when b describes the newer or a different file, 0 when the two
  // count as the same, negative when a is the newer.
  static int CompareFileInfo(const TFile& a, const TFile& b, int32_t mode);
  // The same with the local file on the a side; ok false when a read the
  // mode needs failed (the result then does not count).
  static int CompareLocalFile(const std::filesystem::path& local, const TFile& b, bool& ok, int32_t mode);

  static bool IsURL(std::u16string_view text);
  static bool StartsWithSlash(std::u16string_view text);
  static std::u16string SetTrailingSlash(std::u16string_view text, bool add);

 private:
  bool ReduceMainItem(TMainStructInfoItem& root);
  bool ReduceDir(TStructInfoCollection& dir, const std::u16string& local_parent, const std::u16string& temp_parent,
                 const std::u16string& parent_url, const std::u16string& root_url, const std::u16string& root_folder);
  bool ReduceDirItem(TStructInfoItem& item, const std::u16string& local_parent, const std::u16string& temp_parent,
                     const std::u16string& parent_url, const std::u16string& root_url,
                     const std::u16string& root_folder);
  bool ReduceFileItem(TStructInfoItem& item, const std::u16string& local_parent, const std::u16string& temp_parent,
                      const std::u16string& parent_url, const std::u16string& root_url);
  bool IsCachedDownload(TStructInfoItem& item);
  bool MatchesOSDep(const dlcommon::TOSDep& dep) const;
  bool ResolveURL(const std::u16string& url, const std::u16string& name, const std::u16string& parent_url,
                  const std::u16string& root_url, std::u16string& out) const;
  bool IsDeleteAllowed(const std::filesystem::path& parent_folder) const;

  TDLMergedTree& fTree;
  TDLDownloadInstall& fDownloads;
  TDLCount& fDLCount;
  const std::function<bool()> fCancelled;
  const std::u16string& fIPAddress;
  const bool fAllowWindowsFolders;
  const TOSVersionInfo& fOSVersionInfo;
};

}  // namespace velta::update
