// The file collection of a file check, after the reduction: the lists of
// files to download and to install with the size sums of what is fetched,
// and the post-install modules of the reduced tree, their parameters filled
// in and ordered by their order number. Entries with nothing left to do are
// taken out of the tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "update/service/merged_tree.h"

namespace velta::update {

class TDLFileCollect {
 public:
  // programs and ip_address fill the module placeholders "%PROGRAMS%" and
  // "%IPADDRESS%".
  TDLFileCollect(TDLMergedTree& tree, const std::u16string& programs, const std::u16string& ip_address)
      : fTree(tree), fPrograms(programs), fIPAddress(ip_address) {}

  // Fills the download and install lists anew.
  bool CollectFiles();
  // Adds the modules of the tree to the modules list.
  bool PrepareModules();
  // The first parameter of the module that contains param (letter case
  // ignored) into param, position the 1-based place where it starts.
  static bool GetModuleParam(const TExecModuleItem& item, std::u16string& param, int32_t& position);
  // Every occurrence of a placeholder in a module parameter, letter case
  // ignored.
  static void ReplacePlaceholder(std::u16string& text, std::u16string_view what, std::u16string_view with);

 private:
  bool CollectDir(TStructInfoCollection& dir);
  bool PrepareEntryModules(TStructInfoItem& item);
  bool PrepareDirModules(TStructInfoCollection& dir);

  TDLMergedTree& fTree;
  const std::u16string& fPrograms;
  const std::u16string& fIPAddress;
};

}  // namespace velta::update
