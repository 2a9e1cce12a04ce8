#include "update/service/program_collection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/text.h"
#include "update/service/service_log.h"
#include "update/shared/name_checks.h"
#include "update/shared/system_helpers.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;
using dlcommon::CompareTextAscii;
using dlcommon::TExecModule;
using dlcommon::TInst;
using dlcommon::TOSDep;

namespace {

constexpr int64_t kHeader = static_cast<int64_t>(kPackedHeaderSize);

std::string U8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 32 : c; }

// Position of needle in text without regard to ASCII letter case.
size_t FindNoCase(std::u16string_view text, std::u16string_view needle, size_t from = 0) {
  if (needle.empty() || needle.size() > text.size()) return std::u16string_view::npos;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && UpperAscii(text[i + k]) == UpperAscii(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::u16string_view::npos;
}

// Every occurrence, letter case ignored.
void ReplaceAllNoCase(std::u16string& text, std::u16string_view what, std::u16string_view with) {
  size_t pos = 0;
  while ((pos = FindNoCase(text, what, pos)) != std::u16string_view::npos) {
    text.replace(pos, what.size(), with);
    pos += with.size();
  }
}

std::u16string Decimal(int64_t v) { return platform::Utf8ToUtf16(std::to_string(v)); }

// The checksum of a whole file with a fresh register; false when unreadable.
bool FileCRC(const fs::path& file, uint32_t& crc) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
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
  const auto x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
  return x == y ? 0 : (y > x ? 1 : -1);
}

bool PathExists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Creates the folder with its parents; true when it is there afterwards.
bool ForceFolder(const fs::path& p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  return fs::is_directory(p, ec);
}

}  // namespace

// ---- TDLProgramCollection: items ----

TDLProgramCollection::TDLProgramCollection(TCalcStreamCRC* crc, TZlibHandler* zip) : fCRC(crc), fZIP(zip) {
  AllowWindowsFolders = ReadUpdateOptionInteger(kAllowWindowsFoldersValue, 1) != 0;
}

TDLProgramItem* TDLProgramCollection::Add() { return Insert(fItems.size()); }

TDLProgramItem* TDLProgramCollection::Insert(size_t index) {
  index = std::min(index, fItems.size());
  fItems.insert(fItems.begin() + static_cast<ptrdiff_t>(index), std::make_unique<TDLProgramItem>());
  return fItems[index].get();
}

bool TDLProgramCollection::Contains(std::u16string_view name) const {
  for (const auto& p : fItems) {
    if (CompareTextAscii(p->DisplayName(), name) == 0) return true;
  }
  return false;
}

bool TDLProgramCollection::CancelReduce() const {
  std::lock_guard lock(fCancelReduceSync);
  return fCancelReduce;
}

void TDLProgramCollection::SetCancelReduce(bool v) {
  std::lock_guard lock(fCancelReduceSync);
  fCancelReduce = v;
}

// ---- Merge ----

int32_t TDLProgramCollection::Merge() {
  fMergedItems.Clear();
  fOptionalFiles.clear();
  fMaxUnpackedSize = fMaxPackedSize = fMinPackedSize = fMinUnpackedSize = 0;
  int32_t merged = 0;
  try {
    for (size_t i = 0; i < fItems.size(); ++i) {
      fCurrentIndex = static_cast<int32_t>(i);
      if (MergeScript(*fItems[i])) ++merged;
    }
  } catch (const std::exception& e) {
    Trace(std::string("\tTDLProgramCollection.Merge: ") + e.what());
  }
  return merged;
}

bool TDLProgramCollection::MergeScript(TDLProgramItem& program) {
  TMainStructInfoCollection& script = program.Items();
  fMergedItems.MainURL = script.MainURL;
  for (size_t i = 0; i < script.Count(); ++i) {
    if (!MergeEntry(fMergedItems, *script[i], true)) return false;
  }
  return true;
}

bool TDLProgramCollection::MergeEntry(TStructInfoCollection& target, TStructInfoItem& s, bool root) {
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
    TStructInfoItem& t = found ? *target[idx] : *target.Insert(idx);
    const bool is_new = !found;

    bool keep = false;
    if (found && !s.IsDirectory() && t.FileInfo() && s.FileInfo()) {
      keep = CompareFileInfo(*t.FileInfo(), *s.FileInfo(), s.FileInfo()->CompareMode) < 0;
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
      t.FreeDirObject();
    } else {
      t.FreeFileObject();
    }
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

void TDLProgramCollection::AddToMinSums(const TFile& f) {
  fMinUnpackedSize += f.Size;
  fMinPackedSize += static_cast<int64_t>(f.PSize) + kHeader;
}

void TDLProgramCollection::MergeFileInfo(TFile& t, TFile& s, bool keep, bool is_new) {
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
    if (!t.MustHoldLocal || t.HoldLocal) {
      fMaxUnpackedSize += t.Size;
      fMaxPackedSize += static_cast<int64_t>(t.PSize) + kHeader;
    }
  } else {
    if (!s.Optional && t.Optional) {
      t.Optional = false;  // a file that any program needs is needed
      auto it = std::find(fOptionalFiles.begin(), fOptionalFiles.end(), t.ParentItem);
      if (it != fOptionalFiles.end()) {
        fOptionalFiles.erase(it);
        left_optional = true;
      }
    }
    if (s.IsModule) t.IsModule = true;
    if (s.HoldLocal) t.HoldLocal = true;
    if (s.MustHoldLocal) t.MustHoldLocal = true;
  }
  if (!t.Optional && t.ParentItem != nullptr) {
    if (is_new) {
      if (!t.MustHoldLocal || t.HoldLocal) AddToMinSums(t);
    } else if (left_optional && !(t.MustHoldLocal && !t.HoldLocal)) {
      AddToMinSums(t);
    }
  } else if (t.Optional && is_new && t.ParentItem != nullptr) {
    fOptionalFiles.push_back(t.ParentItem);
  }
}

void TDLProgramCollection::MergeModules(TStructInfoItem& t, const TStructInfoItem& s) {
  TExecModule& tm = t.EnsureExecModule();
  const auto& from = s.ExecModule()->Items();
  const std::u16string index = Decimal(fCurrentIndex);
  const std::u16string program = fItems[static_cast<size_t>(fCurrentIndex)]->DisplayName();
  for (size_t i = 0; i < from.Count(); ++i) {
    const TExecModuleItem& m = *from[i];
    bool present = false;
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
    for (std::u16string& p : n.Param) {
      ReplaceAllNoCase(p, u"%PROGRAMINDEX%", index);
      ReplaceAllNoCase(p, u"%PROGRAM%", program);
    }
  }
}

int32_t TDLProgramCollection::CountReduce() const {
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
  for (size_t i = 0; i < fMergedItems.Count(); ++i) {
    if (const auto* d = fMergedItems[i]->Dir()) n += Counter::Dir(d->Items());
  }
  return n;
}

// ---- comparisons ----

int TDLProgramCollection::CompareFileInfo(const TFile& a, const TFile& b, int32_t mode) {
  const int crc = a.CRC != b.CRC ? 1 : 0;
  const int version = CompareVersion(a.MajorNumber, a.MinorNumber, a.ReleaseNumber, a.BuildNumber, b);
  auto attrib = [&] {
    if (a.ParentItem == nullptr || b.ParentItem == nullptr) return 0;
    return ((a.ParentItem->Attr & 1) != (b.ParentItem->Attr & 1) || a.ExcludeAttr != b.ExcludeAttr) ? 1 : 0;
  };
  switch (mode) {
    case dlcommon::fcmDefault:
      if (crc == 0) return 0;
      return version != 0 ? version : attrib();
    case dlcommon::fcmNone: return 1;
    case dlcommon::fcmCheckSum: return crc;
    case dlcommon::fcmVersion: return version;
    case dlcommon::fcmDate: return CompareDate(a.Time, b.Time);
    case dlcommon::fcmAttrib: return attrib();
    default: return 1;
  }
}

int TDLProgramCollection::CompareLocalFile(const fs::path& local, const TFile& b, bool& ok, int32_t mode) {
  ok = true;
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

// ---- downloaded files ----

uint32_t TDLProgramCollection::GetPackedInfo(TStructInfoItem* item, TZPackedFileInfo& info) {
  uint32_t hr = kE_UNKNOWN;
  int fd = -1;
  try {
    if (fCRC == nullptr) return kE_POINTER;
    if (item == nullptr) return kSTG_E_INVALIDPOINTER;
    if (item->Inst() == nullptr || item->FileInfo() == nullptr) return kSTG_E_INVALIDPARAMETER;
    const fs::path file = PathFromText(item->Inst()->SourceFile);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return kSTG_E_FILENOTFOUND;
    hr = kSTG_E_ACCESSDENIED;
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (fd >= 0) ::close(fd);
      return hr;
    }
    hr = kSTG_E_INVALIDHEADER;
    if (st.st_size < static_cast<off_t>(kPackedHeaderSize)) {
      ::close(fd);
      return hr;
    }
    hr = kSTG_E_SEEKERROR;
    if (::lseek(fd, 0, SEEK_SET) != 0) {
      ::close(fd);
      return hr;
    }
    hr = kSTG_E_READFAULT;
    uint8_t hb[kPackedHeaderSize];
    size_t got = 0;
    while (got < sizeof hb) {
      const ssize_t n = ::read(fd, hb + got, sizeof hb - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    hr = kSTG_E_INVALIDHEADER;
    if (got < sizeof hb) {
      ::close(fd);
      return hr;
    }
    info = *ParsePackedFileInfo(hb);
    if (!IsContainerIdent(info.ID)) {
      ::close(fd);
      return hr;
    }
    hr = kSTG_E_INVALIDFUNCTION;
    fCRC->Reset();
    const bool read = fCRC->UpdateFromDescriptor(fd);
    ::close(fd);
    fd = -1;
    if (!read) return hr;
    hr = kSTG_E_INCOMPLETE;
    if (fCRC->CRC() == static_cast<uint32_t>(info.PackedCRC)) hr = kS_OK;
    return hr;
  } catch (...) {
    if (fd >= 0) ::close(fd);
    return hr;
  }
}

bool TDLProgramCollection::HeaderMatchesEntry(const TZPackedFileInfo& h, const TFile& f) {
  if (f.Size != -1 && h.Size != f.Size) return false;
  if (f.CRC != 0x7FFFFFFF && h.CRC != f.CRC) return false;
  if (f.PSize != -1 && h.PackedSize != f.PSize) return false;
  if (f.PCRC != 0x7FFFFFFF && h.PackedCRC != f.PCRC) return false;
  return h.MajorNumber == f.MajorNumber && h.MinorNumber == f.MinorNumber && h.ReleaseNumber == f.ReleaseNumber &&
         h.BuildNumber == f.BuildNumber;
}

uint32_t TDLProgramCollection::VerifyDownload(size_t index) {
  try {
    if (index >= fInstallFiles.size()) return kE_INVALID_INDEX;
    TZPackedFileInfo info;
    const uint32_t hr = GetPackedInfo(fInstallFiles[index], info);
    if (hr != kS_OK) return hr;
    // The container must be the file the script describes, not just any
    // intact container.
    return HeaderMatchesEntry(info, *fInstallFiles[index]->FileInfo()) ? kS_OK : kSTG_E_INVALIDHEADER;
  } catch (...) {
    return kE_UNKNOWN;
  }
}

uint32_t TDLProgramCollection::InstallDownload(size_t index, fs::path& z_file_name, TZlibResult& z_result) {
  int sys_error = 0;
  return InstallDownload(index, z_file_name, z_result, sys_error);
}

uint32_t TDLProgramCollection::InstallDownload(size_t index, fs::path& z_file_name, TZlibResult& z_result,
                                               int& sys_error) {
  sys_error = 0;
  uint32_t hr = kE_UNKNOWN;
  try {
    if (fZIP == nullptr) return kE_POINTER;
    if (index >= fInstallFiles.size()) return kE_INVALID_INDEX;
    TStructInfoItem* e = fInstallFiles[index];
    if (e->Inst() == nullptr) return kSTG_E_INVALIDPARAMETER;
    const fs::path source = PathFromText(e->Inst()->SourceFile);
    if (!PathExists(source)) return kSTG_E_FILENOTFOUND;
    hr = kSTG_E_ACCESSDENIED;
    fZIP->Input = source;
    fZIP->Output = PathFromText(e->Inst()->Target);
    z_file_name.clear();
    z_result = fZIP->UnCompress(z_file_name);
    if (z_result == zrOK) return kS_OK;
    switch (z_result) {
      case zrInputFailed: z_file_name = fZIP->Output; break;
      case zrUnCompressionFailed:
      case zrCheckInputFailed:
      case zrIdentFailed:
      case zrVersionFailed: z_file_name = source; break;
      default: break;
    }
    Trace("\tTDLProgramCollection.InstallDownload: Uncompress failed, " + z_file_name.string());
    sys_error = fZIP->LastErrno();
    if (sys_error == ENOSPC || sys_error == EDQUOT) {
      hr = kSTG_E_MEDIUMFULL;
    } else if (sys_error != 0 && sys_error != EACCES && sys_error != EPERM && sys_error != EROFS) {
      hr = kSTG_E_WRITEFAULT;
    }
    return hr;
  } catch (...) {
    return hr;
  }
}

// ---- reduction ----

bool TDLProgramCollection::IsURL(std::u16string_view text) {
  const size_t p = text.find(u"://");
  if (p == std::u16string_view::npos || p < 1) return false;
  return text.substr(0, p).find(u'/') == std::u16string_view::npos;
}

bool TDLProgramCollection::StartsWithSlash(std::u16string_view text) { return !text.empty() && text.front() == u'/'; }

std::u16string TDLProgramCollection::SetTrailingSlash(std::u16string_view text, bool add) {
  std::u16string s(text);
  if (s.empty()) return s;
  if (add) {
    if (s.back() != u'/') s.push_back(u'/');
  } else if (s.back() == u'/') {
    s.pop_back();
  }
  return s;
}

bool TDLProgramCollection::ResolveURL(const std::u16string& url, const std::u16string& name,
                                      const std::u16string& parent_url, const std::u16string& root_url,
                                      std::u16string& out) const {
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

bool TDLProgramCollection::IsDeleteAllowed(const fs::path& parent_folder) const {
  // The entry's own name is a single component, so the entry lies inside its
  // parent folder; the parent must lie inside the install or shared folder.
  const TUpdatePaths& p = UpdatePaths();
  for (const std::u16string* root : {&p.ProgramFilesCustomerDir, &p.CommonFilesCustomerDir}) {
    if (root->empty() || *root == u"/") continue;
    if (IsInsideFolder(PathFromText(*root), parent_folder)) return true;
  }
  return false;
}

bool TDLProgramCollection::Reduce() {
  SetCancelReduce(false);
  fOptionalFiles.clear();
  fFolderTargets.clear();
  fMaxUnpackedSize = fMaxPackedSize = fMinPackedSize = fMinUnpackedSize = 0;
  if (!fOSVersionInfoInit) {
    fOSVersionInfo = ConfiguredOSVersion();
    fOSVersionInfoInit = true;
  }
  Trace("\tTDLProgramCollection.Reduce: Try ReduceMainItem");
  bool result = true;
  for (size_t i = fMergedItems.Count(); i-- > 0;) {
    if (CancelReduce()) {
      result = false;
      break;
    }
    if (!ReduceMainItem(*fMergedItems.MainItem(i))) return false;
  }
  Trace("\tTDLProgramCollection.Reduce: ReduceMainItem finished");
  return result;
}

bool TDLProgramCollection::ReduceMainItem(TMainStructInfoItem& root) {
  Trace("+TDLProgramCollection.ReduceMainItem");
  struct Exit {
    ~Exit() { Trace("-TDLProgramCollection.ReduceMainItem"); }
  } exit_line;
  try {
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
    if (token->windows && !AllowWindowsFolders) {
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

    std::u16string base = fMergedItems.MainURL.empty() ? IPAddress : fMergedItems.MainURL;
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

    const std::u16string temp_root =
        IncludeTrailingSlash(p.TempDownloadDir) + root.Name + (root.Name.empty() ? u"" : u"/");
    Trace("\tParentDir: " + U8(temp_root));
    if (!ForceFolder(PathFromText(temp_root))) {
      Trace("\tParentDir dosn't exist and couldn't be created");
      return false;
    }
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

bool TDLProgramCollection::ReduceDir(TStructInfoCollection& dir, const std::u16string& local_parent,
                                     const std::u16string& temp_parent, const std::u16string& parent_url,
                                     const std::u16string& root_url, const std::u16string& root_folder) {
  try {
    for (size_t i = dir.Count(); i-- > 0;) {
      if (CancelReduce()) return false;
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

bool TDLProgramCollection::ReduceDirItem(TStructInfoItem& item, const std::u16string& local_parent,
                                         const std::u16string& temp_parent, const std::u16string& parent_url,
                                         const std::u16string& root_url, const std::u16string& root_folder) {
  if (!IsSinglePathComponent(item.Name)) {
    Trace("\tInvalid name: " + U8(item.Name));
    return false;
  }
  TInst& inst = item.EnsureInst();
  inst.Target = local_parent + item.Name + u"/";
  const fs::path target = PathFromText(inst.Target);
  if (item.DeleteMe) {
    if (IsDeleteAllowed(PathFromText(local_parent))) {
      DeleteDirectory(PathFromText(local_parent + item.Name));
    } else {
      Trace("\tDeleteMe refused outside the install and shared folders: " + U8(inst.Target));
    }
    item.Delete();
    return true;
  }
  // The folder is made when something is installed: the check changes
  // nothing on the machine but what the script asks to delete.
  {
    std::error_code ec;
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
  fFolderTargets.push_back(inst.Target);
  const std::u16string temp = temp_parent + item.Name + u"/";
  if (!ForceFolder(PathFromText(temp))) return false;
  if (!IsInsideFolder(PathFromText(UpdatePaths().TempDownloadDir), PathFromText(temp))) {
    Trace("\tFolder outside the download folder: " + U8(temp));
    return false;
  }
  std::u16string url;
  if (!ResolveURL(item.URL, item.Name, parent_url, root_url, url)) return false;
  item.URL = SetTrailingSlash(url, true);
  if (item.Dir() && item.Dir()->Items().Count() > 0) {
    return ReduceDir(item.Dir()->Items(), inst.Target, temp, item.URL, root_url, root_folder);
  }
  return true;
}

bool TDLProgramCollection::ReduceFileItem(TStructInfoItem& item, const std::u16string& local_parent,
                                          const std::u16string& temp_parent, const std::u16string& parent_url,
                                          const std::u16string& root_url) {
  TFile* f = item.FileInfo();
  if (f == nullptr) return false;
  f->ToDownload = false;
  f->FromCache = false;
  if (!IsSinglePathComponent(item.Name)) {
    Trace("\tInvalid name: " + U8(item.Name));
    fDLCount.IncFilesDone();
    return false;
  }
  TInst& inst = item.EnsureInst();
  inst.Target = local_parent + item.Name;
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
        fs::remove(local, ec);  // a link is removed as a link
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
      f->ToDownload = r > 0;
    }
  } else {
    f->ToDownload = true;
  }

  if (result && f->ToDownload) {
    const TOSDep* dep = f->OSDep();
    if (f->HoldLocal && !f->MustHoldLocal) {
      f->ToDownload = false;
    } else if (dep != nullptr && !MatchesOSDep(*dep)) {
      f->ToDownload = false;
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
        fMaxUnpackedSize += f->Size;
        fMaxPackedSize += static_cast<int64_t>(f->PSize) + kHeader;
        if (f->Optional) {
          fOptionalFiles.push_back(&item);
        } else {
          AddToMinSums(*f);
        }
      }
    }
  }
  fDLCount.IncFilesDone();
  return result;
}

bool TDLProgramCollection::IsCachedDownload(TStructInfoItem& item) {
  try {
    if (item.FileInfo() == nullptr || item.Inst() == nullptr) return false;
    if (!PathExists(PathFromText(item.Inst()->SourceFile))) return false;
    TZPackedFileInfo h;
    if (GetPackedInfo(&item, h) != kS_OK) return false;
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
    return CompareFileInfo(d, *item.FileInfo(), item.FileInfo()->CompareMode) <= 0 &&
           HeaderMatchesEntry(h, *item.FileInfo());
  } catch (...) {
    return false;
  }
}

bool TDLProgramCollection::MatchesOSDep(const TOSDep& dep) {
  if (!dep.Win9x && !dep.WinNT) return true;
  if (!fOSVersionInfoInit) {
    fOSVersionInfo = ConfiguredOSVersion();
    fOSVersionInfoInit = true;
  }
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
  for (int i = 0; i < 3 && b == 0; ++i) {
    if (have[i] < want[i]) b = 1;
    if (have[i] > want[i]) b = -1;
  }
  if (mode == 0) return b == 0;
  if (mode == 1) return b >= 0;
  if (mode >= 2) return b > 0;
  if (mode == -1) return b <= 0;
  return b < 0;
}

// ---- file collection ----

bool TDLProgramCollection::CollectDir(TStructInfoCollection& dir) {
  bool ok = true;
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
      if (!f->Optional) f->Needed = true;
      if (f->Needed) {
        fDownloadFiles.push_back(&e);
        fInstallFiles.push_back(&e);
        fInstUnpackedSize += f->Size;
        fInstPackedSize += static_cast<int64_t>(f->PSize) + kHeader;
      }
    } else if (f->FromCache) {
      fInstallFiles.push_back(&e);
    } else if (e.ExecModule() == nullptr || e.ExecModule()->Items().Count() == 0) {
      e.Delete();
    }
  }
  return ok;
}

bool TDLProgramCollection::CollectFiles() {
  fDownloadFiles.clear();
  fInstallFiles.clear();
  fInstUnpackedSize = fInstPackedSize = 0;
  try {
    bool ok = true;
    for (size_t i = fMergedItems.Count(); i-- > 0;) {
      TStructInfoItem& root = *fMergedItems[i];
      if (root.Dir() != nullptr && !CollectDir(root.Dir()->Items())) ok = false;
    }
    return ok;
  } catch (const std::exception& e) {
    Trace(std::string("\tTDLProgramCollection.CollectFiles: ") + e.what());
    return false;
  }
}

// ---- modules ----

bool TDLProgramCollection::PrepareEntryModules(TStructInfoItem& item) {
  TExecModule* m = item.ExecModule();
  if (m == nullptr) return true;
  for (size_t k = 0; k < m->Items().Count(); ++k) {
    TExecModuleItem& mod = *m->Items()[k];
    TStructInfoItem* holder = m->ParentItem;
    for (std::u16string& p : mod.Param) {
      ReplaceAllNoCase(p, u"%PROGRAMS%", Programs);
      ReplaceAllNoCase(p, u"%IPADDRESS%", IPAddress);
      ReplaceAllNoCase(p, u"%MAINURL%", fMergedItems.MainURL);
      ReplaceAllNoCase(p, u"%URL%", holder ? holder->URL : u"");
    }
    if (holder != nullptr && holder->Inst() != nullptr) {
      const std::u16string& target = holder->Inst()->Target;
      if (holder->FileInfo() != nullptr) {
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
      ReplaceAllNoCase(p, u"%DOWNLOADED%", downloaded ? u"1" : u"0");
      ReplaceAllNoCase(p, u"%ISFILE%", is_file ? u"1" : u"0");
    }
    fModulesList.push_back(&mod);
  }
  return true;
}

bool TDLProgramCollection::PrepareDirModules(TStructInfoCollection& dir) {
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

bool TDLProgramCollection::PrepareModules() {
  try {
    for (size_t i = fMergedItems.Count(); i-- > 0;) {
      TStructInfoItem& root = *fMergedItems[i];
      if (!PrepareEntryModules(root)) return false;
      if (root.Dir() != nullptr) PrepareDirModules(root.Dir()->Items());
    }
  } catch (...) {
    return false;
  }
  std::stable_sort(fModulesList.begin(), fModulesList.end(),
                   [](const TExecModuleItem* a, const TExecModuleItem* b) { return a->Order < b->Order; });
  return true;
}

bool TDLProgramCollection::GetModuleParam(const TExecModuleItem& item, std::u16string& param, int32_t& position) {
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
