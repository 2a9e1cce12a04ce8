// One program of a file check: its program code, the script file it was
// read from and the script's tree.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "Tools/DLCommon/script_types.h"

namespace velta::update {

using dlcommon::TExecModuleItem;
using dlcommon::TFile;
using dlcommon::TMainStructInfoCollection;
using dlcommon::TMainStructInfoItem;
using dlcommon::TStructInfoCollection;
using dlcommon::TStructInfoItem;

class TDLProgramItem {
 public:
  TDLProgramItem() = default;

  const std::u16string& Name() const { return fName; }
  // A program code only (see IsValidProgramCode); anything else is refused
  // with a trace line and the old name kept.
  bool SetName(std::u16string_view name);
  std::u16string DisplayName() const { return fName.empty() ? u"TDLProgramItem" : fName; }
  std::filesystem::path FileName;
  TMainStructInfoCollection& Items() { return fItems; }
  bool MustHoldLocal() const { return false; }
  bool SetHoldLocal() { return true; }

 private:
  std::u16string fName;
  TMainStructInfoCollection fItems;
};

}  // namespace velta::update
