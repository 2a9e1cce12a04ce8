// The data the steps of a file check share: the tree into which the merge
// puts every program's script (every folder and file of the machine once),
// the lists that the merge, the reduction and the file collection make from
// it (optional, download and install files, folder targets, post-install
// modules) and the size sums of those files. The program collection owns it
// and hands it by reference to each step; the lists point into the tree and
// are valid until the next merge clears it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/DLCommon/script_types.h"
#include "update/service/program_item.h"
#include "update/service/zlib_container.h"

namespace velta::update {

// What a container adds to a packed file: its header, counted in every
// packed size sum.
inline constexpr int64_t kPackedHeaderBytes = static_cast<int64_t>(kPackedHeaderSize);

struct TDLMergedTree {
  TMainStructInfoCollection Items;
  // Files that only some programs want (offered to the user).
  std::vector<TStructInfoItem*> OptionalFiles;
  std::vector<TStructInfoItem*> DownloadFiles;
  std::vector<TStructInfoItem*> InstallFiles;
  std::vector<TExecModuleItem*> ModulesList;
  // The folders of the reduced tree on the machine (with a trailing "/"),
  // parents before their sub-folders.
  std::vector<std::u16string> FolderTargets;
  // What the scripts delete on the machine: files, and folders with all
  // they hold (a folder's target ends with "/"). The check only lists them;
  // the install deletes them as part of its set.
  std::vector<std::u16string> DeleteTargets;
  // All files to fetch (optional ones too) and the files that must be
  // fetched; unpacked sizes and packed sizes with their headers.
  int64_t MaxUnpackedSize = 0, MaxPackedSize = 0, MinPackedSize = 0, MinUnpackedSize = 0;
  // The files collected for download and install.
  int64_t InstUnpackedSize = 0, InstPackedSize = 0;

  void AddToMinSums(const TFile& f) {
    MinUnpackedSize += f.Size;
    MinPackedSize += static_cast<int64_t>(f.PSize) + kPackedHeaderBytes;
  }
};

}  // namespace velta::update
