/*
 * Walks the merged tree depth first and settles for each file entry whether it must be fetched.
 * Reduce empties the result lists and sums in fTree, ReduceMainItem turns a root's SpecialDir into
 * real folders and a base URL, and ReduceDir hands those down through ReduceDirItem and
 * ReduceFileItem, which extend local path, download path and URL level by level. A file is first
 * compared with its local copy, then held against its hold flags, system version and earlier
 * download; what remains is added to the sums. Entries are rewritten or removed on the way, and
 * the first failing entry ends the walk.
 */
#include "update/service/tree_reduce.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

#include "platform/text.h"
#include "update/service/file_results.h"
#include "update/service/service_log.h"
#include "update/service/stream_crc.h"
#include "update/shared/folder_handles.h"
#include "update/shared/name_checks.h"
#include "update/shared/system_helpers.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;
using dlcommon::CompareTextAscii;
using dlcommon::TInst;
using dlcommon::TOSDep;

namespace {

std::string U8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

// The checksum of a whole file with a fresh register; false when unreadable.
bool FileCRC(const fs::path& file, uint32_t& crc) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The descriptor is examined, not the path, so the type and size belong to the very file that is
  // read. A folder or device at the path fails here, which makes the entry fail in the modes that
  // need a checksum.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  uint8_t buf[65536];
  crc = kCRCStart;
  // The file as fstat found it: its size then is the size compared.
  off_t left = st.st_size;
  while (left > 0) {
    const size_t want = std::min<size_t>(sizeof buf, static_cast<size_t>(left));
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    // A file that shrinks while it is read ends the loop early; the checksum then covers the bytes
    // that were read and the call still succeeds.
    if (n == 0) break;
    crc = UpdateStreamCRC(crc, {buf, static_cast<size_t>(n)});
    left -= n;
  }
  ::close(fd);
  return true;
}

int CompareVersion(int32_t am, int32_t an, int32_t ar, int32_t ab, const TFile& b) {
  const int32_t a[4] = {am, an, ar, ab};
  const int32_t v[4] = {b.MajorNumber, b.MinorNumber, b.ReleaseNumber, b.BuildNumber};
  for (int i = 0; i < 4; ++i) {
    if (v[i] > a[i]) return 1;
    if (v[i] < a[i]) return -1;
  }
  return 0;
}

// DOS date-times compare as the unsigned bit fields they are.
int CompareDate(int32_t a, int32_t b) {
  // The year sits in the top bits and counts from 1980, so dates from 2044 on set bit 31. As
  // signed numbers they would be negative and sort before every earlier date.
  const auto x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
  return x == y ? 0 : (y > x ? 1 : -1);
}

bool PathExists(const fs::path& p) {
  std::error_code ec;
  // Looks at the entry itself and does not follow a link, so a link whose target is gone still
  // counts as present.
  return fs::exists(fs::symlink_status(p, ec));
}

// Creates the folder with its parents, never through a link; true when it
// is there afterwards.
bool ForceFolder(const fs::path& p) {
  const int fd = OpenOwnFolder(p, 0755);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

// Counts the leaves only: a folder with a Dir adds what lies below it, and nothing for itself,
// while a folder entry without one counts as 1. A folder holding two files and an empty subfolder
// thus gives 2.
int32_t TDLTreeReduce::CountReduce(const TDLMergedTree& tree) {
  struct Counter {
    static int32_t Dir(const TStructInfoCollection& c) {
      int32_t n = 0;
      for (size_t i = 0; i < c.Count(); ++i) {
        const TStructInfoItem& e = *c[i];
        if (!e.IsDirectory() || !e.Dir()) {
          ++n;
        } else {
          n += Dir(e.Dir()->Items());
        }
      }
      return n;
    }
  };
  int32_t n = 0;
  for (size_t i = 0; i < tree.Items.Count(); ++i) {
    if (const auto* d = tree.Items[i]->Dir()) n += Counter::Dir(d->Items());
  }
  return n;
}

// ---- comparisons ----

int TDLTreeReduce::CompareFileInfo(const TFile& a, const TFile& b, int32_t mode) {
  const int crc = a.CRC != b.CRC ? 1 : 0;
  const int version = CompareVersion(a.MajorNumber, a.MinorNumber, a.ReleaseNumber, a.BuildNumber, b);
  // Only bit 0 of Attr and the whole of ExcludeAttr are compared. The result is 0 or 1, with no
  // newer side, and 0 when either file has no parent item to take Attr from.
  auto attrib = [&] {
    if (a.ParentItem == nullptr || b.ParentItem == nullptr) return 0;
    return ((a.ParentItem->Attr & 1) != (b.ParentItem->Attr & 1) || a.ExcludeAttr != b.ExcludeAttr) ? 1 : 0;
  };
  switch (mode) {
    case dlcommon::fcmDefault:
      // Equal checksums end the comparison, whatever the versions say. With different checksums
      // the version decides, and attributes only break a tie, so two files with different content
      // but equal version and attributes count as the same.
      if (crc == 0) return 0;
      return version != 0 ? version : attrib();
    // Here the mode yields 1, while CompareLocalFile yields 0 for it. A file in this mode is
    // therefore left alone when present locally, but an earlier download of it is never accepted
    // by IsCachedDownload.
    case dlcommon::fcmNone: return 1;
    case dlcommon::fcmCheckSum: return crc;
    case dlcommon::fcmVersion: return version;
    case dlcommon::fcmDate: return CompareDate(a.Time, b.Time);
    case dlcommon::fcmAttrib: return attrib();
    default: return 1;
  }
}

int TDLTreeReduce::CompareLocalFile(const fs::path& local, const TFile& b, bool& ok, int32_t mode) {
  ok = true;
  // Without a parent item the wanted attributes are taken as 0 and still compared, unlike in
  // CompareFileInfo, where a missing parent makes the attributes count as equal.
  const int32_t b_attr = b.ParentItem ? b.ParentItem->Attr : 0;
  const int32_t b_exclude = b.ParentItem ? b.ExcludeAttr : 0;
  auto attrib = [&](bool& good) {
    TFileSearchInfo info;
    if (!FindFileInfo(local, info)) {
      good = false;
      return 0;
    }
    return ((info.Attr & 1) != (b_attr & 1) || info.ExcludeAttr != b_exclude) ? 1 : 0;
  };
  int32_t mj = 0, mn = 0, rl = 0, bd = 0;
  switch (mode) {
    case dlcommon::fcmDefault: {
      uint32_t crc = 0;
      if (!FileCRC(local, crc)) {
        ok = false;
        return 0;
      }
      if (crc == static_cast<uint32_t>(b.CRC)) return 0;
      // The checksum is already known to differ here, so a local file without readable version
      // numbers is replaced, whatever version b carries.
      if (!GetFileVersionNumbers(local, mj, mn, rl, bd)) return 1;
      const int v = CompareVersion(mj, mn, rl, bd, b);
      return v != 0 ? v : attrib(ok);
    }
    case dlcommon::fcmNone: return 0;  // a present file is never replaced
    case dlcommon::fcmCheckSum: {
      uint32_t crc = 0;
      if (!FileCRC(local, crc)) {
        ok = false;
        return 0;
      }
      return crc != static_cast<uint32_t>(b.CRC) ? 1 : 0;
    }
    case dlcommon::fcmVersion:
      // A file without a version record counts as version 0.0.0.0, as the
      // container header stores it.
      GetFileVersionNumbers(local, mj, mn, rl, bd);
      return CompareVersion(mj, mn, rl, bd, b);
    case dlcommon::fcmDate: {
      TFileSearchInfo info;
      if (!FindFileInfo(local, info)) {
        ok = false;
        return 0;
      }
      return CompareDate(static_cast<int32_t>(info.Time), b.Time);
    }
    case dlcommon::fcmAttrib: return attrib(ok);
    default: return 1;
  }
}

// ---- reduction ----

bool TDLTreeReduce::IsURL(std::u16string_view text) {
  const size_t p = text.find(u"://");
  if (p == std::u16string_view::npos || p < 1) return false;
  return text.substr(0, p).find(u'/') == std::u16string_view::npos;
}

bool TDLTreeReduce::StartsWithSlash(std::u16string_view text) { return !text.empty() && text.front() == u'/'; }

std::u16string TDLTreeReduce::SetTrailingSlash(std::u16string_view text, bool add) {
  std::u16string s(text);
  // Empty text stays empty, so adding a slash never turns "no path" into the root "/". Removing
  // takes off a single slash: "a//" becomes "a/".
  if (s.empty()) return s;
  if (add) {
    if (s.back() != u'/') s.push_back(u'/');
  } else if (s.back() == u'/') {
    s.pop_back();
  }
  return s;
}

bool TDLTreeReduce::ResolveURL(const std::u16string& url, const std::u16string& name, const std::u16string& parent_url,
                               const std::u16string& root_url, std::u16string& out) const {
  if (url.empty()) {
    out = parent_url + name;
  } else if (IsURL(url)) {
    if (!IsAllowedUrlScheme(url)) {
      Trace("\tURL refused: " + UrlForLog(U8(url)));
      return false;
    }
    out = url;
  } else if (StartsWithSlash(url)) {
    out = parent_url + url;
  } else {
    out = root_url + url;
  }
  return true;
}

bool TDLTreeReduce::IsDeleteAllowed(const fs::path& parent_folder) const {
  // The entry's own name is a single component, so the entry lies inside its
  // parent folder; the parent must lie inside the install or shared folder.
  const TUpdatePaths& p = UpdatePaths();
  for (const std::u16string* root : {&p.ProgramFilesCustomerDir, &p.CommonFilesCustomerDir}) {
    // An unset root, or one that is the whole file system, is skipped: every folder lies inside
    // "/", so it would permit deletion anywhere.
    if (root->empty() || *root == u"/") continue;
    if (IsInsideFolder(PathFromText(*root), parent_folder)) return true;
  }
  return false;
}

// A failing root returns at once and a cancel leaves the loop. Either way the lists and sums keep
// what was gathered so far, so they are complete only when the result is true.
bool TDLTreeReduce::Reduce() {
  fTree.OptionalFiles.clear();
  fTree.FolderTargets.clear();
  fTree.DeleteTargets.clear();
  fTree.MaxUnpackedSize = fTree.MaxPackedSize = fTree.MinPackedSize = fTree.MinUnpackedSize = 0;
  Trace("\tTDLProgramCollection.Reduce: Try ReduceMainItem");
  bool result = true;
  for (size_t i = fTree.Items.Count(); i-- > 0;) {
    if (fCancelled()) {
      result = false;
      break;
    }
    if (!ReduceMainItem(*fTree.Items.MainItem(i))) return false;
  }
  Trace("\tTDLProgramCollection.Reduce: ReduceMainItem finished");
  return result;
}

bool TDLTreeReduce::ReduceMainItem(TMainStructInfoItem& root) {
  Trace("+TDLProgramCollection.ReduceMainItem");
  // Declared outside the try block, so the closing trace line is written on every way out, and
  // after the line that reports an exception.
  struct Exit {
    ~Exit() { Trace("-TDLProgramCollection.ReduceMainItem"); }
  } exit_line;
  try {
    // A root without entries succeeds before its SpecialDir is looked at, so an empty root with a
    // missing or unknown token does not fail the check.
    if (root.Dir() == nullptr || root.Dir()->Items().Count() == 0) return true;
    TInst& inst = root.EnsureInst();
    if (root.SpecialDir.empty()) {
      Trace("\tSpecialDir is empty");
      return false;
    }
    const TUpdatePaths& p = UpdatePaths();
    struct Token {
      const char16_t* name;
      const std::u16string* folder;
      bool windows;
    };
    const Token tokens[] = {{u"[WinDir]", &p.WindowsDir, true},
                            {u"[WinSysDir]", &p.SystemDir, true},
                            {u"[CommonFilesDir]", &p.CommonFilesDir, false},
                            {u"[ProgramsDir]", &p.ProgramFilesDir, false},
                            {u"[VeltaDir]", &p.ProgramFilesCustomerDir, false}};
    const Token* token = nullptr;
    for (const Token& t : tokens) {
      if (CompareTextAscii(root.SpecialDir, t.name) == 0) token = &t;
    }
    if (token == nullptr) {
      Trace("\tInvalid Specialdir: " + U8(root.SpecialDir));
      return false;
    }
    // The two Windows folders are accepted only when the settings allow them; otherwise the root
    // fails rather than being skipped, and Reduce fails with it.
    if (token->windows && !fAllowWindowsFolders) {
      Trace("\tSpecialdir refused by the settings: " + U8(root.SpecialDir));
      return false;
    }
    const std::u16string folder = IncludeTrailingSlash(*token->folder);
    std::error_code ec;
    if (token->folder->empty() || !fs::is_directory(PathFromText(folder), ec)) {
      Trace("\tSpecialdir folder does not exist: " + U8(folder));
      return false;
    }
    inst.Target = folder;
    // The root's name only names its download folder and URL: no separators.
    if (!root.Name.empty() && !IsSinglePathComponent(root.Name)) {
      Trace("\tInvalid name: " + U8(root.Name));
      return false;
    }

    std::u16string base = fTree.Items.MainURL.empty() ? fIPAddress : fTree.Items.MainURL;
    if (IsURL(base)) {
      if (!IsAllowedUrlScheme(base)) {
        Trace("\tURL refused: " + UrlForLog(U8(base)));
        return false;
      }
      base = SetTrailingSlash(base, true);
    } else {
      base = u"http://" + SetTrailingSlash(base, true);
    }
    const std::u16string root_url = SetTrailingSlash(base + root.Name, true);
    Trace("\tMainURL: " + UrlForLog(U8(root_url)));

    // An unnamed root adds no slash of its own, so its files go straight into the download folder
    // without a doubled separator in the path.
    const std::u16string temp_root =
        IncludeTrailingSlash(p.TempDownloadDir) + root.Name + (root.Name.empty() ? u"" : u"/");
    Trace("\tParentDir: " + U8(temp_root));
    if (!ForceFolder(PathFromText(temp_root))) {
      Trace("\tParentDir dosn't exist and couldn't be created");
      return false;
    }
    // At the top level the parent and the root are the same, so root_url and folder are passed
    // twice. Further down the parent values grow, while the root values stay fixed as the base for
    // relative URLs and the bound for folders.
    if (!ReduceDir(root.Dir()->Items(), folder, temp_root, root_url, root_url, folder)) {
      Trace("\tReduceDir failed: " + U8(root.Name));
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    Trace(std::string("\tTDLProgramCollection.ReduceMainItem: ") + e.what());
    return false;
  }
}

bool TDLTreeReduce::ReduceDir(TStructInfoCollection& dir, const std::u16string& local_parent,
                              const std::u16string& temp_parent, const std::u16string& parent_url,
                              const std::u16string& root_url, const std::u16string& root_folder) {
  try {
    // Runs from the last entry to the first because the item steps may call Delete on the current
    // entry; the lower indexes still to be visited are not shifted by that.
    for (size_t i = dir.Count(); i-- > 0;) {
      if (fCancelled()) return false;
      TStructInfoItem& e = *dir[i];
      const bool ok = e.IsDirectory() ? ReduceDirItem(e, local_parent, temp_parent, parent_url, root_url, root_folder)
                                      : ReduceFileItem(e, local_parent, temp_parent, parent_url, root_url);
      if (!ok) return false;
    }
    return true;
  } catch (const std::exception& e) {
    Trace(std::string("\tTDLProgramCollection.ReduceDir: ") + e.what());
    return false;
  }
}

bool TDLTreeReduce::ReduceDirItem(TStructInfoItem& item, const std::u16string& local_parent,
                                  const std::u16string& temp_parent, const std::u16string& parent_url,
                                  const std::u16string& root_url, const std::u16string& root_folder) {
  if (!IsSinglePathComponent(item.Name)) {
    Trace("\tInvalid name: " + U8(item.Name));
    return false;
  }
  TInst& inst = item.EnsureInst();
  inst.Target = local_parent + item.Name + u"/";
  const fs::path target = PathFromText(inst.Target);
  // A folder marked for deletion is not descended into, so its contents get no paths and no
  // downloads. A refused deletion is only traced: the entry is dropped all the same and the check
  // goes on.
  if (item.DeleteMe) {
    if (IsDeleteAllowed(PathFromText(local_parent))) {
      // Deleted by the install, with the rest of its set.
      fTree.DeleteTargets.push_back(inst.Target);
    } else {
      Trace("\tDeleteMe refused outside the install and shared folders: " + U8(inst.Target));
    }
    item.Delete();
    return true;
  }
  // The folder is made when something is installed: the check changes
  // nothing on the machine.
  {
    std::error_code ec;
    // Follows links, so a link to a folder passes as a folder. A target that does not exist yet is
    // fine; only something else in its place fails.
    const fs::file_status st = fs::status(target, ec);
    if (fs::exists(st) && !fs::is_directory(st)) {
      Trace("\tNot a folder: " + U8(inst.Target));
      return false;
    }
  }
  if (!IsInsideFolder(PathFromText(root_folder), target)) {
    Trace("\tFolder outside its root: " + U8(inst.Target));
    return false;
  }
  // Added before the descent, so a parent stands in the list ahead of its subfolders, and making
  // the folders in list order finds each parent there.
  fTree.FolderTargets.push_back(inst.Target);
  const std::u16string temp = temp_parent + item.Name + u"/";
  if (!ForceFolder(PathFromText(temp))) return false;
  if (!IsInsideFolder(PathFromText(UpdatePaths().TempDownloadDir), PathFromText(temp))) {
    Trace("\tFolder outside the download folder: " + U8(temp));
    return false;
  }
  std::u16string url;
  if (!ResolveURL(item.URL, item.Name, parent_url, root_url, url)) return false;
  // The resolved URL replaces the script's text and becomes parent_url for the entries below,
  // hence the slash at its end. Being absolute now, it would resolve to itself in another
  // reduction.
  item.URL = SetTrailingSlash(url, true);
  if (item.Dir() && item.Dir()->Items().Count() > 0) {
    return ReduceDir(item.Dir()->Items(), inst.Target, temp, item.URL, root_url, root_folder);
  }
  return true;
}

bool TDLTreeReduce::ReduceFileItem(TStructInfoItem& item, const std::u16string& local_parent,
                                   const std::u16string& temp_parent, const std::u16string& parent_url,
                                   const std::u16string& root_url) {
  TFile* f = item.FileInfo();
  if (f == nullptr) return false;
  // Both flags are reset first, so no early return below can leave the outcome of a former
  // reduction standing.
  f->ToDownload = false;
  f->FromCache = false;
  if (!IsSinglePathComponent(item.Name)) {
    Trace("\tInvalid name: " + U8(item.Name));
    fDLCount.IncFilesDone();
    return false;
  }
  TInst& inst = item.EnsureInst();
  inst.Target = local_parent + item.Name;
  // Only text at this point: PName is checked further down, before IsCachedDownload opens anything
  // at this path. The target uses the entry's Name, the download its packed name.
  inst.SourceFile = temp_parent + f->PName;
  const fs::path local = PathFromText(inst.Target);

  if (item.DeleteMe) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(local, ec);
    if (fs::exists(st)) {
      if (fs::is_directory(st)) {
        Trace("\tDeleteMe names a folder where a file is expected: " + U8(inst.Target));
      } else if (!IsDeleteAllowed(PathFromText(local_parent))) {
        Trace("\tDeleteMe refused outside the install and shared folders: " + U8(inst.Target));
      } else {
        fTree.DeleteTargets.push_back(inst.Target);  // a link is removed as a link
      }
    }
    item.Delete();
    return true;
  }

  bool result = true;
  if (!IsSinglePathComponent(f->PName)) {
    Trace("\tInvalid packed name: " + U8(f->PName));
    result = false;
  } else if (PathExists(local)) {
    bool ok = true;
    const int r = CompareLocalFile(local, *f, ok, f->CompareMode);
    if (!ok) {
      result = false;
    } else {
      // Only a positive result fetches the file. 0 means it counts as the same and a negative
      // value that the local copy is newer, so a newer local file is not overwritten by an older
      // one.
      f->ToDownload = r > 0;
    }
  } else {
    f->ToDownload = true;
  }

  if (result && f->ToDownload) {
    const TOSDep* dep = f->OSDep();
    // Only files found missing or outdated get here, and the first matching reason not to fetch
    // wins: held locally, wrong system version, already downloaded. The URL is resolved last, so a
    // refused URL fails the check only for a file that really has to be fetched.
    if (f->HoldLocal && !f->MustHoldLocal) {
      f->ToDownload = false;
    } else if (dep != nullptr && !MatchesOSDep(*dep)) {
      f->ToDownload = false;
      // An entry for another system is removed from the tree unless it is a module or has module
      // items of its own; then it stays, without a download.
      if (!f->IsModule && (item.ExecModule() == nullptr || item.ExecModule()->Items().Count() == 0)) {
        item.Delete();
        return true;
      }
    } else if (IsCachedDownload(item)) {
      f->ToDownload = false;
      f->FromCache = true;
    } else {
      std::u16string url;
      if (!ResolveURL(item.URL, f->PName, parent_url, root_url, url)) {
        result = false;
      } else {
        item.URL = url;
        // The maximum sums take in optional files, while the minimum sums get only the others. One
        // required file of packed size 1000 and an optional one of 500 give a MaxPackedSize of
        // 1500 plus two headers. PSize is widened before the addition so that the sum is formed in
        // 64 bits.
        fTree.MaxUnpackedSize += f->Size;
        fTree.MaxPackedSize += static_cast<int64_t>(f->PSize) + kPackedHeaderBytes;
        if (f->Optional) {
          // The list holds pointers to entries of the tree, so it may be used only as long as
          // those entries exist.
          fTree.OptionalFiles.push_back(&item);
        } else {
          fTree.AddToMinSums(*f);
        }
      }
    }
  }
  fDLCount.IncFilesDone();
  return result;
}

bool TDLTreeReduce::IsCachedDownload(TStructInfoItem& item) {
  try {
    if (item.FileInfo() == nullptr || item.Inst() == nullptr) return false;
    if (!PathExists(PathFromText(item.Inst()->SourceFile))) return false;
    TZPackedFileInfo h;
    if (fDownloads.GetPackedInfo(&item, h) != kS_OK) return false;
    TFile d;
    d.Size = h.Size;
    d.PSize = h.PackedSize;
    d.CRC = h.CRC;
    d.PCRC = h.PackedCRC;
    d.Time = h.Date;
    d.MajorNumber = h.MajorNumber;
    d.MinorNumber = h.MinorNumber;
    d.ReleaseNumber = h.ReleaseNumber;
    d.BuildNumber = h.BuildNumber;
    // Accepts a download whose header describes the same or a newer file than the entry, and then
    // only if the header also matches the entry itself.
    return CompareFileInfo(d, *item.FileInfo(), item.FileInfo()->CompareMode) <= 0 &&
           TDLDownloadInstall::HeaderMatchesEntry(h, *item.FileInfo());
  } catch (...) {
    // A failure while looking at the earlier download only means that it is not used: the file is
    // fetched again and the check does not fail.
    return false;
  }
}

bool TDLTreeReduce::MatchesOSDep(const TOSDep& dep) const {
  // An entry that names neither system family fits every machine. One that names only the family
  // the machine does not belong to never fits.
  if (!dep.Win9x && !dep.WinNT) return true;
  const TOSVersionInfo& v = fOSVersionInfo;
  uint32_t want[3];
  int32_t mode;
  if (v.PlatformId == 1 && dep.Win9x) {
    want[0] = dep.Win9xMajorVersion;
    want[1] = dep.Win9xMinorVersion;
    want[2] = dep.Win9xBuildVersion;
    mode = dep.Win9xCompareMode;
  } else if (v.PlatformId == 2 && dep.WinNT) {
    want[0] = dep.WinNTMajorVersion;
    want[1] = dep.WinNTMinorVersion;
    want[2] = dep.WinNTBuildVersion;
    mode = dep.WinNTCompareMode;
  } else {
    return false;
  }
  const uint32_t have[3] = {v.MajorVersion, v.MinorVersion, v.BuildNumber};
  int b = 0;
  // Stops at the first difference, so a lower number cannot overrule a higher one. b is 1 when the
  // machine is older than the wanted version and -1 when it is newer.
  for (int i = 0; i < 3 && b == 0; ++i) {
    if (have[i] < want[i]) b = 1;
    if (have[i] > want[i]) b = -1;
  }
  // Mode 0 wants the same version, 1 the same or an older machine, 2 and up an older one, -1 the
  // same or a newer one, anything lower a newer one. For a wanted 5.1 and a machine with 6.0, b is
  // -1: modes -1 and -2 match, 0, 1 and 2 do not.
  if (mode == 0) return b == 0;
  if (mode == 1) return b >= 0;
  if (mode >= 2) return b > 0;
  if (mode == -1) return b <= 0;
  return b < 0;
}

}  // namespace velta::update
