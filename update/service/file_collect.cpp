/*
 * Walks the merged tree for two results, both kept in the tree object. CollectFiles rebuilds the
 * download and install lists with their size sums and drops entries that have no work left;
 * PrepareModules fills in the parameters and paths of the modules and sorts them. The lists hold
 * plain pointers into the tree, so they are good only while the entries stay there. A file with
 * nothing to fetch or install is kept if it carries modules, so that a later module walk still
 * finds them.
 */
#include "update/service/file_collect.h"

#include <algorithm>
#include <exception>

#include "update/shared/update_paths.h"
#include "update/shared/update_trace.h"

namespace velta::update {

using dlcommon::TExecModule;

namespace {

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 32 : c; }

// Position of needle in text without regard to ASCII letter case.
size_t FindNoCase(std::u16string_view text, std::u16string_view needle, size_t from = 0) {
  // An empty needle is never found; a match on it would keep the loop of ReplacePlaceholder from
  // ending.
  if (needle.empty() || needle.size() > text.size()) return std::u16string_view::npos;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && UpperAscii(text[i + k]) == UpperAscii(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::u16string_view::npos;
}

}  // namespace

void TDLFileCollect::ReplacePlaceholder(std::u16string& text, std::u16string_view what, std::u16string_view with) {
  size_t pos = 0;
  while ((pos = FindNoCase(text, what, pos)) != std::u16string_view::npos) {
    text.replace(pos, what.size(), with);
    // Going on behind the inserted text keeps a value that contains the placeholder from being
    // expanded again: "%URL%" filled with "a%URL%" ends after one round, with pos at 6.
    pos += with.size();
  }
}

// ---- file collection ----

bool TDLFileCollect::CollectDir(TStructInfoCollection& dir) {
  bool ok = true;
  // Runs from the last entry to the first because Delete takes the current one out: dropping index
  // 2 moves only what stood behind it, which has been handled, while 1 and 0 keep their places.
  for (size_t i = dir.Count(); i-- > 0;) {
    TStructInfoItem& e = *dir[i];
    if (e.IsDirectory()) {
      if (e.Dir() != nullptr && !CollectDir(e.Dir()->Items())) ok = false;
      continue;
    }
    TFile* f = e.FileInfo();
    if (f == nullptr) {
      e.Delete();
      ok = false;
      continue;
    }
    if (f->ToDownload) {
      // A mandatory file is needed by definition. An optional one is listed only if Needed was set
      // before; otherwise it stays in the tree but in neither list.
      if (!f->Optional) f->Needed = true;
      if (f->Needed) {
        fTree.DownloadFiles.push_back(&e);
        fTree.InstallFiles.push_back(&e);
        fTree.InstUnpackedSize += f->Size;
        // The packed sum counts one container header per file: packed sizes of 1000 and 500 add
        // 1500 plus two headers.
        fTree.InstPackedSize += static_cast<int64_t>(f->PSize) + kPackedHeaderBytes;
      }
    } else if (f->FromCache) {
      // A cached file is installed but not fetched, so the size sums leave it out.
      fTree.InstallFiles.push_back(&e);
    } else if (e.ExecModule() == nullptr || e.ExecModule()->Items().Count() == 0) {
      e.Delete();
    }
  }
  return ok;
}

bool TDLFileCollect::CollectFiles() {
  fTree.DownloadFiles.clear();
  fTree.InstallFiles.clear();
  fTree.InstUnpackedSize = fTree.InstPackedSize = 0;
  try {
    bool ok = true;
    for (size_t i = fTree.Items.Count(); i-- > 0;) {
      TStructInfoItem& root = *fTree.Items[i];
      if (root.Dir() != nullptr && !CollectDir(root.Dir()->Items())) ok = false;
    }
    return ok;
  } catch (const std::exception& e) {
    Trace(std::string("\tTDLProgramCollection.CollectFiles: ") + e.what());
    return false;
  }
}

// ---- modules ----

bool TDLFileCollect::PrepareEntryModules(TStructInfoItem& item) {
  TExecModule* m = item.ExecModule();
  if (m == nullptr) return true;
  for (size_t k = 0; k < m->Items().Count(); ++k) {
    TExecModuleItem& mod = *m->Items()[k];
    TStructInfoItem* holder = m->ParentItem;
    for (std::u16string& p : mod.Param) {
      ReplacePlaceholder(p, u"%PROGRAMS%", fPrograms);
      ReplacePlaceholder(p, u"%IPADDRESS%", fIPAddress);
      ReplacePlaceholder(p, u"%MAINURL%", fTree.Items.MainURL);
      ReplacePlaceholder(p, u"%URL%", holder ? holder->URL : u"");
    }
    if (holder != nullptr && holder->Inst() != nullptr) {
      const std::u16string& target = holder->Inst()->Target;
      if (holder->FileInfo() != nullptr) {
        // Splits the target behind its last slash: "/opt/a/b.so" gives the path "/opt/a/" and the
        // name "b.so", while a bare "b.so" gives an empty path.
        const size_t slash = target.find_last_of(u'/');
        mod.FilePath = slash == std::u16string::npos ? u"" : target.substr(0, slash + 1);
        mod.FileName = slash == std::u16string::npos ? target : target.substr(slash + 1);
      } else {
        mod.FilePath = IncludeTrailingSlash(target);
        mod.FileName.clear();
      }
    }
    const bool is_file = holder != nullptr && holder->FileInfo() != nullptr;
    const bool downloaded = is_file && holder->FileInfo()->ToDownload;
    for (std::u16string& p : mod.Param) {
      ReplacePlaceholder(p, u"%DOWNLOADED%", downloaded ? u"1" : u"0");
      ReplacePlaceholder(p, u"%ISFILE%", is_file ? u"1" : u"0");
    }
    fTree.ModulesList.push_back(&mod);
  }
  return true;
}

bool TDLFileCollect::PrepareDirModules(TStructInfoCollection& dir) {
  try {
    for (size_t i = dir.Count(); i-- > 0;) {
      TStructInfoItem& e = *dir[i];
      if (!PrepareEntryModules(e)) return false;
      if (e.IsDirectory() && e.Dir() != nullptr) PrepareDirModules(e.Dir()->Items());
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool TDLFileCollect::PrepareModules() {
  try {
    for (size_t i = fTree.Items.Count(); i-- > 0;) {
      TStructInfoItem& root = *fTree.Items[i];
      if (!PrepareEntryModules(root)) return false;
      if (root.Dir() != nullptr) PrepareDirModules(root.Dir()->Items());
    }
  } catch (...) {
    return false;
  }
  // Modules with equal Order keep the sequence in which the walk added them, which a plain sort
  // would not promise: orders 2, 1, 2 become 1 and then both 2s, the first added still ahead.
  std::stable_sort(fTree.ModulesList.begin(), fTree.ModulesList.end(),
                   [](const TExecModuleItem* a, const TExecModuleItem* b) { return a->Order < b->Order; });
  return true;
}

// On a match param is overwritten with the whole parameter; otherwise it stays as it was and
// position is 0. Looking for "url" in "-mainurl=x" matches at index 5 and gives position 6.
bool TDLFileCollect::GetModuleParam(const TExecModuleItem& item, std::u16string& param, int32_t& position) {
  position = 0;
  if (param.empty()) return false;
  for (const std::u16string& p : item.Param) {
    const size_t at = FindNoCase(p, param);
    if (at != std::u16string_view::npos) {
      param = p;
      position = static_cast<int32_t>(at) + 1;
      return true;
    }
  }
  return false;
}

}  // namespace velta::update
