// The merge of a file check: every program's update script into one tree in
// which every folder and file of the machine occurs once. Where two scripts
// name the same file the newer description is kept; a file that any program
// needs is not optional; post-install modules are taken once, with the
// program's index and name filled in. Counts the size sums of the files and
// lists the optional ones as it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "update/service/merged_tree.h"
#include "update/service/program_item.h"

namespace velta::update {

class TDLScriptMerge {
 public:
  // The merge advances current_index (the collection's counter) to the
  // program it works on.
  TDLScriptMerge(TDLMergedTree& tree, const std::vector<std::unique_ptr<TDLProgramItem>>& items, int32_t& current_index)
      : fTree(tree), fItems(items), fCurrentIndex(current_index) {}

  // Clears the tree and merges every program's script into it; the number
  // of scripts merged.
  int32_t Merge();

 private:
  bool MergeScript(TDLProgramItem& program);
  bool MergeEntry(TStructInfoCollection& target, TStructInfoItem& source, bool root);
  void MergeFileInfo(TFile& t, TFile& s, bool keep, bool is_new);
  void MergeModules(TStructInfoItem& t, const TStructInfoItem& s);

  TDLMergedTree& fTree;
  const std::vector<std::unique_ptr<TDLProgramItem>>& fItems;
  int32_t& fCurrentIndex;
};

}  // namespace velta::update
