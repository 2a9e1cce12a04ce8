#include "update/service/install_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

#include "platform/files.h"
#include "platform/text.h"
#include "update/shared/name_checks.h"
#include "update/shared/system_helpers.h"
#include "update/shared/update_json.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

namespace {

const char* KindName(TJournalKind k) {
  switch (k) {
    case TJournalKind::Place: return "place";
    case TJournalKind::DeleteFile: return "delete-file";
    case TJournalKind::DeleteFolder: return "delete-folder";
  }
  return "place";
}

TJournalKind KindOf(const std::string& s) {
  if (s == "place") return TJournalKind::Place;
  if (s == "delete-file") return TJournalKind::DeleteFile;
  if (s == "delete-folder") return TJournalKind::DeleteFolder;
  throw std::runtime_error("unknown entry kind \"" + s + "\"");
}

bool KeptBesideTarget(const fs::path& target, const fs::path& kept) {
  if (!target.is_absolute() || target.filename().empty() || kept.parent_path() != target.parent_path()) return false;
  const std::string prefix = "." + target.filename().string() + ".old-";
  const std::string name = kept.filename().string();
  return name.size() == prefix.size() + 12 && name.compare(0, prefix.size(), prefix) == 0 &&
         name.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
}

std::string SysText(int e) { return std::strerror(e); }

bool Exists(const fs::path& p, struct stat* st = nullptr) {
  struct stat s {};
  const bool ok = ::lstat(p.c_str(), &s) == 0;
  if (st != nullptr) *st = s;
  return ok;
}

// Flushes a folder's entries (renames and removals in it) to the disk. A
// put-back only renames files that were on the disk already, so the folder
// itself is flushed, not the whole file system (whose other writers' data a
// syncfs would wait for). Throws platform::FileError when that fails.
void FlushFolderEntries(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw platform::FileError("Cannot open the folder " + folder.string() + ": " + SysText(errno), errno);
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0) throw platform::FileError("Cannot flush the folder " + folder.string() + ": " + SysText(err), err);
}

// Removes a kept copy: a file or link, or a whole folder.
void RemoveKept(const fs::path& kept) {
  struct stat st {};
  if (!Exists(kept, &st)) return;
  if (S_ISDIR(st.st_mode)) {
    DeleteDirectory(kept);
  } else if (::unlink(kept.c_str()) != 0) {
    Trace("\tCould not remove the kept copy " + kept.string() + " (" + SysText(errno) + ")");
  }
}

// The places an install may change, each without its trailing "/"; the
// file system's root never counts as one.
std::vector<fs::path> InstallPlaces() {
  const TUpdatePaths& p = UpdatePaths();
  std::vector<fs::path> out;
  for (const std::u16string* r : {&p.ProgramFilesCustomerDir, &p.CommonFilesCustomerDir, &p.ProgramFilesDir,
                                  &p.CommonFilesDir, &p.WindowsDir, &p.SystemDir}) {
    if (r->empty()) continue;
    fs::path f = PathFromText(*r).lexically_normal();
    while (!f.empty() && f.filename().empty() && f != f.root_path()) f = f.parent_path();
    if (f.is_absolute() && f != f.root_path()) out.push_back(std::move(f));
  }
  return out;
}

// Whether the path is absolute and plain ("." and ".." nowhere, no empty
// name) and lies strictly below `folder`, links on the way resolved.
bool StrictlyBelow(const fs::path& folder, const fs::path& path) {
  if (!path.is_absolute() || path.filename().empty()) return false;
  for (const fs::path& part : path.relative_path()) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  std::error_code e1, e2;
  const fs::path f = fs::weakly_canonical(folder, e1).lexically_normal();
  const fs::path p = fs::weakly_canonical(path, e2).lexically_normal();
  if (e1 || e2) return false;
  const fs::path rel = p.lexically_relative(f);
  return !rel.empty() && rel != "." && *rel.begin() != "..";
}

}  // namespace

bool InsideInstallPlaces(const fs::path& path) {
  for (const fs::path& place : InstallPlaces()) {
    if (StrictlyBelow(place, path)) return true;
  }
  return false;
}

bool InsideDownloadFolder(const fs::path& path) {
  const std::u16string& d = UpdatePaths().TempDownloadDir;
  return !d.empty() && StrictlyBelow(PathFromText(d), path);
}

bool RealFoldersDown(const fs::path& target) {
  fs::path root;
  for (const fs::path& candidate : InstallPlaces()) {
    if (!IsInsideFolder(candidate, target)) continue;
    if (root.empty() || candidate.native().size() > root.native().size()) root = candidate;
  }
  const fs::path folder = target.parent_path().lexically_normal();
  if (root.empty()) root = folder;
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const fs::path rest = folder.lexically_relative(root);
  bool ok = true;
  for (const fs::path& part : rest) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      errno = EPERM;
      ok = false;
      break;
    }
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    ::close(fd);
    fd = next;
    if (fd < 0) {
      errno = err;
      return false;
    }
  }
  if (fd >= 0) ::close(fd);
  return ok;
}

fs::path InstallJournalPath() {
  return PathFromText(UpdatePaths().CommonAppDataUpdateDir + std::u16string(kInstallJournalFile));
}

fs::path KeptNameFor(const fs::path& target) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  for (;;) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%012llx", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
    fs::path kept = target.parent_path() / ("." + target.filename().string() + ".old-" + suffix);
    if (!Exists(kept)) return kept;
  }
}

void SaveInstallJournal(const TInstallJournal& j) {
  JsonObject o = JsonObject::object();
  o["Complete"] = j.Complete;
  o["SelfUpdate"] = j.SelfUpdate;
  JsonObject entries = JsonObject::array();
  for (const auto& e : j.Entries) {
    JsonObject x = JsonObject::object();
    x["Kind"] = KindName(e.Kind);
    x["Target"] = e.Target.string();
    x["Kept"] = e.Kept.string();
    x["Existed"] = e.Existed;
    entries.push_back(std::move(x));
  }
  o["Entries"] = std::move(entries);
  JsonObject folders = JsonObject::array();
  for (const auto& f : j.Folders) folders.push_back(f.string());
  o["Folders"] = std::move(folders);
  JsonObject downloads = JsonObject::array();
  for (const auto& d : j.Downloads) downloads.push_back(d.string());
  o["Downloads"] = std::move(downloads);
  JsonObject releases = JsonObject::object();
  for (const auto& [code, number] : j.Releases) releases[platform::Utf16ToUtf8(code)] = number;
  o["Releases"] = std::move(releases);
  o["ReportTo"] = j.ReportTo ? static_cast<int64_t>(*j.ReportTo) : int64_t{-1};
  JsonObject programs = JsonObject::object();
  for (const auto& [key, program] : {std::pair{"Service", &j.Service}, std::pair{"Client", &j.Client}}) {
    if (!*program) continue;
    JsonObject x = JsonObject::object();
    x["Packed"] = (*program)->Packed.string();
    x["Dest"] = (*program)->Dest.string();
    programs[key] = std::move(x);
  }
  o["Programs"] = std::move(programs);
  JsonObject modules = JsonObject::array();
  for (const auto& m : j.Modules) {
    JsonObject x = JsonObject::object();
    x["Name"] = platform::Utf16ToUtf8(m.Name);
    x["File"] = m.File.string();
    modules.push_back(std::move(x));
  }
  o["Modules"] = std::move(modules);
  o["ModulesRun"] = j.ModulesRun;
  SaveSuperObjectToFile(o, InstallJournalPath(), false, false, 0600);
}

namespace {

std::string Member(const JsonObject& o, std::string_view key) {
  std::u16string text;
  if (!o.is_object() || !o.contains(key) || !JsonReadString(o, key, text)) {
    throw std::runtime_error("no text \"" + std::string(key) + "\"");
  }
  return platform::Utf16ToUtf8(text);
}

bool Flag(const JsonObject& o, std::string_view key) {
  bool b = false;
  if (!o.is_object() || !o.contains(key) || !JsonReadBool(o, key, b)) {
    throw std::runtime_error("no flag \"" + std::string(key) + "\"");
  }
  return b;
}

std::vector<fs::path> Paths(const JsonObject& o, std::string_view key) {
  std::vector<fs::path> out;
  if (!o.contains(key) || !o[std::string(key)].is_array())
    throw std::runtime_error("no list \"" + std::string(key) + "\"");
  for (const JsonObject& x : o[std::string(key)]) {
    if (!x.is_string()) throw std::runtime_error("not a path in \"" + std::string(key) + "\"");
    out.emplace_back(x.get_ref<const std::string&>());
  }
  return out;
}

}  // namespace

std::optional<TInstallJournal> LoadInstallJournal() {
  const fs::path path = InstallJournalPath();
  if (!Exists(path)) return std::nullopt;
  std::optional<JsonObject> o;
  try {
    o = LoadSuperObjectFromFile(path);
  } catch (const std::exception& e) {
    throw std::runtime_error(e.what());
  }
  if (!o || !o->is_object()) throw std::runtime_error("not a journal");
  TInstallJournal j;
  j.Complete = Flag(*o, "Complete");
  j.SelfUpdate = Flag(*o, "SelfUpdate");
  if (!o->contains("Entries") || !(*o)["Entries"].is_array()) throw std::runtime_error("no list \"Entries\"");
  for (const JsonObject& e : (*o)["Entries"]) {
    TJournalEntry x;
    x.Kind = KindOf(Member(e, "Kind"));
    x.Target = Member(e, "Target");
    x.Kept = Member(e, "Kept");
    x.Existed = Flag(e, "Existed");
    if (!KeptBesideTarget(x.Target, x.Kept)) throw std::runtime_error("a kept copy not beside its target");
    j.Entries.push_back(std::move(x));
  }
  j.Folders = Paths(*o, "Folders");
  j.Downloads = Paths(*o, "Downloads");
  // Members that older journals lack.
  if (o->contains("Releases")) {
    const JsonObject& r = (*o)["Releases"];
    if (!r.is_object()) throw std::runtime_error("no object \"Releases\"");
    for (const auto& [code, number] : r.items()) {
      if (!number.is_number_unsigned() || number.get<uint64_t>() > UINT32_MAX || code.empty() || code.size() > 64)
        throw std::runtime_error("not a release in \"Releases\"");
      j.Releases[platform::Utf8ToUtf16(code)] = static_cast<uint32_t>(number.get<uint64_t>());
    }
  }
  if (o->contains("ReportTo")) {
    const JsonObject& r = (*o)["ReportTo"];
    if (!r.is_number_integer() || r.get<int64_t>() < -1 || r.get<int64_t>() >= int64_t{UINT32_MAX})
      throw std::runtime_error("no user in \"ReportTo\"");
    if (r.get<int64_t>() >= 0) j.ReportTo = static_cast<uid_t>(r.get<int64_t>());
  }
  j.ProgramsKnown = o->contains("Programs");
  if (j.ProgramsKnown) {
    const JsonObject& p = (*o)["Programs"];
    if (!p.is_object()) throw std::runtime_error("no object \"Programs\"");
    for (const auto& [key, program] : {std::pair{"Service", &j.Service}, std::pair{"Client", &j.Client}}) {
      if (!p.contains(key)) continue;
      *program = TInstallJournal::TProgram{Member(p[key], "Packed"), Member(p[key], "Dest")};
    }
    if (j.SelfUpdate != (j.Service || j.Client)) throw std::runtime_error("\"SelfUpdate\" and \"Programs\" differ");
  }
  if (o->contains("Modules")) {
    const JsonObject& m = (*o)["Modules"];
    if (!m.is_array()) throw std::runtime_error("no list \"Modules\"");
    for (const JsonObject& x : m) {
      const std::string name = Member(x, "Name");
      if (name.empty() || name.size() > 64) throw std::runtime_error("not a module in \"Modules\"");
      j.Modules.push_back(TInstallJournal::TModule{platform::Utf8ToUtf16(name), Member(x, "File")});
    }
    j.ModulesRun = Flag(*o, "ModulesRun");
  }
  // Nothing outside the installation is ever acted on.
  auto refuse = [](const char* what, const fs::path& p) {
    throw std::runtime_error(std::string(what) + " outside the installation: " + p.string());
  };
  for (const TJournalEntry& e : j.Entries) {
    if (!InsideInstallPlaces(e.Target)) refuse("a target", e.Target);
  }
  for (const fs::path& f : j.Folders) {
    if (!InsideInstallPlaces(f)) refuse("a folder", f);
  }
  for (const fs::path& d : j.Downloads) {
    if (!InsideDownloadFolder(d)) refuse("a download", d);
  }
  for (const auto* program : {&j.Service, &j.Client}) {
    if (!*program) continue;
    if (!InsideDownloadFolder((*program)->Packed)) refuse("a program's download", (*program)->Packed);
    if (!InsideInstallPlaces((*program)->Dest)) refuse("a program", (*program)->Dest);
  }
  for (const TInstallJournal::TModule& m : j.Modules) {
    if (!InsideInstallPlaces(m.File)) refuse("a module's file", m.File);
  }
  return j;
}

void RemoveInstallJournal() {
  const fs::path path = InstallJournalPath();
  ::unlink(path.c_str());
  platform::RemoveAtomicWriteTemporaries(path);
  try {
    FlushFolderEntries(path.parent_path());
  } catch (const platform::FileError&) {
  }
}

std::vector<bool> RollBackInstall(const TInstallJournal& j) {
  std::vector<bool> back(j.Entries.size(), true);
  // The folders whose entries changed: flushed before the journal may go.
  std::vector<fs::path> changed;
  auto note = [&changed](const fs::path& folder) {
    if (std::find(changed.begin(), changed.end(), folder) == changed.end()) changed.push_back(folder);
  };
  for (size_t k = j.Entries.size(); k-- > 0;) {
    const TJournalEntry& e = j.Entries[k];
    struct stat kept {};
    struct stat now {};
    if (!RealFoldersDown(e.Target)) {
      // A missing folder holds neither the target nor its kept copy.
      if (errno == ENOENT) continue;
      // A link on the way: nothing is done through it.
      back[k] = false;
      Trace("\tNot put back through a link or a missing folder: " + e.Target.string());
      continue;
    }
    if (Exists(e.Kept, &kept)) {
      // Still the same file under both names (kept, not yet replaced): the
      // second name just goes, as a rename would do nothing.
      if (Exists(e.Target, &now) && now.st_dev == kept.st_dev && now.st_ino == kept.st_ino) {
        if (::unlink(e.Kept.c_str()) != 0) back[k] = false;
      } else if (::rename(e.Kept.c_str(), e.Target.c_str()) != 0) {
        back[k] = false;
      }
      note(e.Target.parent_path());
      if (!back[k]) {
        Trace("\tCould not put back: " + e.Target.string() + " (" + SysText(errno) + "); the old file is " +
              e.Kept.string());
      }
    } else if (e.Kind == TJournalKind::Place && !e.Existed && Exists(e.Target, &now) && !S_ISDIR(now.st_mode)) {
      // A new file of the install.
      if (::unlink(e.Target.c_str()) != 0) back[k] = false;
      note(e.Target.parent_path());
    }
    platform::RemoveAtomicWriteTemporaries(e.Target);
  }
  for (size_t k = j.Folders.size(); k-- > 0;) {
    if (RealFoldersDown(j.Folders[k]) && ::rmdir(j.Folders[k].c_str()) == 0) note(j.Folders[k].parent_path());
  }
  // Every put-back is on the disk of its own file system before the journal
  // that would otherwise redo it goes.
  for (const fs::path& folder : changed) {
    try {
      FlushFolderEntries(folder);
    } catch (const platform::FileError& e) {
      Trace(std::string("\tThe folder could not be flushed: ") + e.what());
      for (size_t k = 0; k < j.Entries.size(); ++k) {
        if (j.Entries[k].Target.parent_path() == folder) back[k] = false;
      }
    }
  }
  return back;
}

void FinishInstall(const TInstallJournal& j) {
  for (const TJournalEntry& e : j.Entries) {
    if (!RealFoldersDown(e.Target)) continue;
    RemoveKept(e.Kept);
    platform::RemoveAtomicWriteTemporaries(e.Target);
  }
  for (const fs::path& d : j.Downloads) {
    struct stat st {};
    if (!RealFoldersDown(d) || !Exists(d, &st)) continue;
    if (S_ISDIR(st.st_mode)) {
      DeleteDirectory(d);
    } else {
      ::unlink(d.c_str());
    }
  }
}

namespace {

// Whether the name is a kept copy's: "." + the target's name + ".old-" + 12
// hex digits; the target's name then.
std::optional<std::string> KeptTargetName(const std::string& name) {
  constexpr size_t kSuffix = 5 + 12;  // ".old-" and the digits
  if (name.size() < 1 + 1 + kSuffix || name[0] != '.') return std::nullopt;
  const size_t at = name.size() - kSuffix;
  if (name.compare(at, 5, ".old-") != 0) return std::nullopt;
  if (name.find_first_not_of("0123456789abcdef", at + 5) != std::string::npos) return std::nullopt;
  std::string target = name.substr(1, at - 1);
  if (target.empty() || target == "." || target == "..") return std::nullopt;
  return target;
}

struct TDiskRollBack {
  size_t put_back = 0;
  size_t failed = 0;
};

// Without a journal to go by: every kept copy found in the places an install
// changes (links are not followed) is put back under the name it was kept
// for, so that every file the install replaced or deleted is the old one
// again and no kept copy is left.
TDiskRollBack RollBackFromDisk() {
  TDiskRollBack r;
  std::vector<std::pair<fs::path, fs::path>> found;  // kept, target
  std::vector<fs::path> places = InstallPlaces();
  std::sort(places.begin(), places.end());
  std::vector<fs::path> walked;
  for (const fs::path& place : places) {
    bool inside_walked = false;
    for (const fs::path& w : walked) inside_walked = inside_walked || StrictlyBelow(w, place) || w == place;
    if (inside_walked) continue;
    walked.push_back(place);
    std::error_code ec;
    auto it = fs::recursive_directory_iterator(place, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const std::optional<std::string> target = KeptTargetName(it->path().filename().string());
      if (!target) continue;
      found.emplace_back(it->path(), it->path().parent_path() / *target);
      if (it->is_directory(ec) && !it->is_symlink(ec)) it.disable_recursion_pending();
    }
  }
  std::vector<fs::path> changed;
  for (const auto& [kept, target] : found) {
    struct stat k {};
    struct stat now {};
    bool ok = RealFoldersDown(target) && Exists(kept, &k);
    if (ok) {
      if (Exists(target, &now) && now.st_dev == k.st_dev && now.st_ino == k.st_ino) {
        ok = ::unlink(kept.c_str()) == 0;
      } else {
        ok = ::rename(kept.c_str(), target.c_str()) == 0;
      }
    }
    if (ok) {
      ++r.put_back;
      platform::RemoveAtomicWriteTemporaries(target);
      if (std::find(changed.begin(), changed.end(), target.parent_path()) == changed.end())
        changed.push_back(target.parent_path());
    } else {
      ++r.failed;
      Trace("\tCould not put back: " + target.string() + " (" + SysText(errno) + "); the old file is " + kept.string());
    }
  }
  for (const fs::path& folder : changed) {
    try {
      FlushFolderEntries(folder);
    } catch (const platform::FileError& e) {
      Trace(std::string("\tThe folder could not be flushed: ") + e.what());
    }
  }
  return r;
}

}  // namespace

TRecovery RecoverInterruptedInstall(TInstallJournal* journal) {
  std::optional<TInstallJournal> j;
  try {
    j = LoadInstallJournal();
  } catch (const std::exception& e) {
    const fs::path path = InstallJournalPath();
    fs::path aside = path;
    aside += ".damaged";
    ::rename(path.c_str(), aside.c_str());
    Trace("\tThe journal of an interrupted install cannot be read (" + std::string(e.what()) + "); it is kept as " +
          aside.string());
    // What is on the disk says enough to end whole: the kept copies are
    // named after their targets.
    const TDiskRollBack r = RollBackFromDisk();
    Trace("\tThe installation was put back from what is on the disk: " + std::to_string(r.put_back) +
          " kept copies put back" +
          (r.failed == 0 ? std::string() : ", " + std::to_string(r.failed) + " could not be"));
    return TRecovery::Unreadable;
  }
  if (!j) {
    platform::RemoveAtomicWriteTemporaries(InstallJournalPath());
    return TRecovery::None;
  }
  if (journal != nullptr) *journal = *j;
  if (j->Complete) {
    FinishInstall(*j);
    Trace("\tAn interrupted install was finished: " + std::to_string(j->Entries.size()) + " files in place");
    return TRecovery::Finished;
  }
  const std::vector<bool> back = RollBackInstall(*j);
  size_t ok = 0;
  for (const bool b : back) ok += b;
  // Whatever could not be put back keeps its journal for the next start.
  if (ok == back.size()) RemoveInstallJournal();
  Trace("\tAn interrupted install was rolled back: " + std::to_string(ok) + " of " + std::to_string(back.size()) +
        " files as they were");
  return TRecovery::RolledBack;
}

}  // namespace velta::update
