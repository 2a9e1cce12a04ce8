#include "update/service/install_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

#include "platform/files.h"
#include "platform/text.h"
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

}  // namespace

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
  return j;
}

void RemoveInstallJournal() {
  const fs::path path = InstallJournalPath();
  ::unlink(path.c_str());
  platform::RemoveAtomicWriteTemporaries(path);
  try {
    platform::SyncFolder(path.parent_path());
  } catch (const platform::FileError&) {
  }
}

std::vector<bool> RollBackInstall(const TInstallJournal& j) {
  std::vector<bool> back(j.Entries.size(), true);
  for (size_t k = j.Entries.size(); k-- > 0;) {
    const TJournalEntry& e = j.Entries[k];
    struct stat kept {};
    struct stat now {};
    if (Exists(e.Kept, &kept)) {
      // Still the same file under both names (kept, not yet replaced): the
      // second name just goes, as a rename would do nothing.
      if (Exists(e.Target, &now) && now.st_dev == kept.st_dev && now.st_ino == kept.st_ino) {
        if (::unlink(e.Kept.c_str()) != 0) back[k] = false;
      } else if (::rename(e.Kept.c_str(), e.Target.c_str()) != 0) {
        back[k] = false;
      }
      if (!back[k]) {
        Trace("\tCould not put back: " + e.Target.string() + " (" + SysText(errno) + "); the old file is " +
              e.Kept.string());
      }
    } else if (e.Kind == TJournalKind::Place && !e.Existed && Exists(e.Target, &now) && !S_ISDIR(now.st_mode)) {
      // A new file of the install.
      if (::unlink(e.Target.c_str()) != 0) back[k] = false;
    }
    platform::RemoveAtomicWriteTemporaries(e.Target);
  }
  for (size_t k = j.Folders.size(); k-- > 0;) ::rmdir(j.Folders[k].c_str());
  return back;
}

void FinishInstall(const TInstallJournal& j) {
  for (const TJournalEntry& e : j.Entries) {
    RemoveKept(e.Kept);
    platform::RemoveAtomicWriteTemporaries(e.Target);
  }
  for (const fs::path& d : j.Downloads) {
    struct stat st {};
    if (!Exists(d, &st)) continue;
    if (S_ISDIR(st.st_mode)) {
      DeleteDirectory(d);
    } else {
      ::unlink(d.c_str());
    }
  }
}

TRecovery RecoverInterruptedInstall(bool* self_update) {
  if (self_update != nullptr) *self_update = false;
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
    return TRecovery::Unreadable;
  }
  if (!j) {
    platform::RemoveAtomicWriteTemporaries(InstallJournalPath());
    return TRecovery::None;
  }
  if (self_update != nullptr) *self_update = j->SelfUpdate;
  if (j->Complete) {
    FinishInstall(*j);
    RemoveInstallJournal();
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
