/*
 * Folds the scripts of all programs, one after another, into a single tree. Each entry is looked
 * up among its siblings; a new one is inserted, and a known one is overwritten unless the file
 * already there is newer. MergeEntry descends through folders and hands file data to
 * MergeFileInfo, which also keeps the size sums and the optional list, and post-install modules to
 * MergeModules. Both read fCurrentIndex to learn whose script is being merged.
 */
#include "update/service/script_merge.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/text.h"
#include "update/service/file_collect.h"
#include "update/service/tree_reduce.h"
#include "update/shared/update_trace.h"

namespace velta::update {

using dlcommon::CompareTextAscii;
using dlcommon::TExecModule;

namespace {

std::u16string Decimal(int64_t v) { return platform::Utf8ToUtf16(std::to_string(v)); }

}  // namespace

int32_t TDLScriptMerge::Merge() {
  fTree.Items.Clear();
  // These pointers lead into the tree just cleared, so the list must be emptied with it.
  fTree.OptionalFiles.clear();
  fTree.MaxUnpackedSize = fTree.MaxPackedSize = fTree.MinPackedSize = fTree.MinUnpackedSize = 0;
  int32_t merged = 0;
  try {
    for (size_t i = 0; i < fItems.size(); ++i) {
      fCurrentIndex = static_cast<int32_t>(i);
      // A script that fails is not counted, yet the entries it merged before the failure stay in
      // the tree, and the next script still runs.
      if (MergeScript(*fItems[i])) ++merged;
    }
  } catch (const std::exception& e) {
    Trace(std::string("\tTDLProgramCollection.Merge: ") + e.what());
  }
  return merged;
}

bool TDLScriptMerge::MergeScript(TDLProgramItem& program) {
  TMainStructInfoCollection& script = program.Items();
  // Overwritten by each script, so the last one merged decides the URL.
  fTree.Items.MainURL = script.MainURL;
  for (size_t i = 0; i < script.Count(); ++i) {
    if (!MergeEntry(fTree.Items, *script[i], true)) return false;
  }
  return true;
}

// With root set, s must be a TMainStructInfoItem, because it is cast without a check and matched
// by SpecialDir instead of by name. Exceptions are caught at each level and become false, which
// ends the whole script.
bool TDLScriptMerge::MergeEntry(TStructInfoCollection& target, TStructInfoItem& s, bool root) {
  try {
    size_t idx = 0;
    bool found;
    if (root) {
      found = target.FindMain(static_cast<TMainStructInfoItem&>(s).SpecialDir, idx);
    } else if (s.IsDirectory()) {
      found = target.FindDir(s.Name, idx);
    } else {
      found = target.FindFile(s.Name, idx);
    }
    // After a failed search idx is the place at which the new entry is inserted.
    TStructInfoItem& t = found ? *target[idx] : *target.Insert(idx);
    const bool is_new = !found;

    bool keep = false;
    if (found && !s.IsDirectory() && t.FileInfo() && s.FileInfo()) {
      // Negative means that the file in the tree is the newer. On a tie the later script's
      // description replaces the earlier one.
      keep = TDLTreeReduce::CompareFileInfo(*t.FileInfo(), *s.FileInfo(), s.FileInfo()->CompareMode) < 0;
    }
    if (!keep) {
      t.Name = s.Name;
      t.Attr = s.Attr;
      t.URL = s.URL;
      t.DeleteMe = s.DeleteMe;
      if (root && t.IsMainItem() && s.IsMainItem()) {
        static_cast<TMainStructInfoItem&>(t).SpecialDir = static_cast<TMainStructInfoItem&>(s).SpecialDir;
      }
    }
    if (!s.IsDirectory()) {
      if (s.FileInfo()) MergeFileInfo(t.EnsureFileInfo(), *s.FileInfo(), keep, is_new);
      // An entry is either a file or a folder, so the object of the other kind is released when a
      // script changes it.
      t.FreeDirObject();
    } else {
      t.FreeFileObject();
    }
    // Runs even when the older file data was rejected: modules add up across programs.
    if (s.ExecModule()) MergeModules(t, s);
    if (s.IsDirectory() && s.Dir()) {
      TStructInfoCollection& into = t.EnsureDir().Items();
      TStructInfoCollection& from = s.Dir()->Items();
      for (size_t i = 0; i < from.Count(); ++i) {
        if (!MergeEntry(into, *from[i], false)) return false;
      }
    }
    return true;
  } catch (const std::exception& e) {
    Trace(std::string("\tTDLProgramCollection.MergeEntry: ") + e.what());
    return false;
  }
}

// The description follows keep, but the flags are combined in either case: needed by one program
// means needed, and the module and hold flags stay set once any script sets them.
void TDLScriptMerge::MergeFileInfo(TFile& t, TFile& s, bool keep, bool is_new) {
  s.MustHoldLocal = fItems[static_cast<size_t>(fCurrentIndex)]->MustHoldLocal();
  if (!keep) {
    t.PName = s.PName;
    t.ExcludeAttr = s.ExcludeAttr;
    t.Size = s.Size;
    t.PSize = s.PSize;
    t.Time = s.Time;
    t.MajorNumber = s.MajorNumber;
    t.MinorNumber = s.MinorNumber;
    t.ReleaseNumber = s.ReleaseNumber;
    t.BuildNumber = s.BuildNumber;
    t.CRC = s.CRC;
    t.PCRC = s.PCRC;
    t.Params = s.Params;
    t.CompareMode = s.CompareMode;
    if (s.OSDep()) t.EnsureOSDep().AssignValues(*s.OSDep());
  }
  bool left_optional = false;
  if (is_new) {
    t.Optional = s.Optional;
    t.IsModule = s.IsModule;
    t.HoldLocal = s.HoldLocal;
    t.MustHoldLocal = s.MustHoldLocal;
    // The maximum sums take a file once, on its first appearance, and leave out one that must be
    // held locally without HoldLocal.
    if (!t.MustHoldLocal || t.HoldLocal) {
      fTree.MaxUnpackedSize += t.Size;
      fTree.MaxPackedSize += static_cast<int64_t>(t.PSize) + kPackedHeaderBytes;
    }
  } else {
    if (!s.Optional && t.Optional) {
      t.Optional = false;  // a file that any program needs is needed
      auto it = std::find(fTree.OptionalFiles.begin(), fTree.OptionalFiles.end(), t.ParentItem);
      if (it != fTree.OptionalFiles.end()) {
        fTree.OptionalFiles.erase(it);
        // Remembers that the file has just become required, so that it enters the minimum sums
        // now. Example: program A lists a 5000-byte file as optional, adding 5000 to
        // MaxUnpackedSize only; program B then needs the same file, and MinUnpackedSize grows by
        // 5000 while the maximum stays.
        left_optional = true;
      }
    }
    if (s.IsModule) t.IsModule = true;
    if (s.HoldLocal) t.HoldLocal = true;
    if (s.MustHoldLocal) t.MustHoldLocal = true;
  }
  if (!t.Optional && t.ParentItem != nullptr) {
    if (is_new) {
      if (!t.MustHoldLocal || t.HoldLocal) fTree.AddToMinSums(t);
    } else if (left_optional && !(t.MustHoldLocal && !t.HoldLocal)) {
      fTree.AddToMinSums(t);
    }
  } else if (t.Optional && is_new && t.ParentItem != nullptr) {
    // Only a first appearance is listed, which keeps the list free of duplicates.
    fTree.OptionalFiles.push_back(t.ParentItem);
  }
}

void TDLScriptMerge::MergeModules(TStructInfoItem& t, const TStructInfoItem& s) {
  TExecModule& tm = t.EnsureExecModule();
  const auto& from = s.ExecModule()->Items();
  const std::u16string index = Decimal(fCurrentIndex);
  const std::u16string program = fItems[static_cast<size_t>(fCurrentIndex)]->DisplayName();
  for (size_t i = 0; i < from.Count(); ++i) {
    const TExecModuleItem& m = *from[i];
    bool present = false;
    // A module is a duplicate only if order, name, path and all ten parameters agree. Stored
    // parameters already have their placeholders filled in while the incoming ones do not, so a
    // module using %PROGRAM% is added for each program: "%PROGRAM%" differs from the stored "ABC".
    for (size_t k = 0; k < tm.Items().Count() && !present; ++k) {
      const TExecModuleItem& o = *tm.Items()[k];
      bool same = o.Order == m.Order && CompareTextAscii(o.Name, m.Name) == 0 && CompareTextAscii(o.Path, m.Path) == 0;
      for (size_t p = 0; same && p < 10; ++p) same = CompareTextAscii(o.Param[p], m.Param[p]) == 0;
      present = same;
    }
    if (present) continue;
    TExecModuleItem& n = *tm.Items().Add();
    n.Name = m.Name;
    n.Order = m.Order;
    n.Path = m.Path;
    n.Param = m.Param;
    // Filled in on the copy, leaving the program's own script unchanged. The index is the
    // zero-based position of the program in the collection.
    for (std::u16string& p : n.Param) {
      TDLFileCollect::ReplacePlaceholder(p, u"%PROGRAMINDEX%", index);
      TDLFileCollect::ReplacePlaceholder(p, u"%PROGRAM%", program);
    }
  }
}

}  // namespace velta::update
