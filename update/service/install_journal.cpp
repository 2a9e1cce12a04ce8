#include "update/service/install_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

#include "platform/files.h"
#include "update/shared/system_helpers.h"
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
  nlohmann::json o;
  o["Complete"] = j.Complete;
  o["SelfUpdate"] = j.SelfUpdate;
  auto& entries = o["Entries"] = nlohmann::json::array();
  for (const auto& e : j.Entries) {
    entries.push_back(
        {{"Kind", KindName(e.Kind)}, {"Target", e.Target.string()}, {"Kept", e.Kept.string()}, {"Existed", e.Existed}});
  }
  auto& folders = o["Folders"] = nlohmann::json::array();
  for (const auto& f : j.Folders) folders.push_back(f.string());
  auto& downloads = o["Downloads"] = nlohmann::json::array();
  for (const auto& d : j.Downloads) downloads.push_back(d.string());
  const fs::path path = InstallJournalPath();
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  const std::string text = o.dump(1);
  platform::WriteFileAtomicWithMode(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0600);
}

std::optional<TInstallJournal> LoadInstallJournal() {
  const fs::path path = InstallJournalPath();
  if (!Exists(path)) return std::nullopt;
  std::vector<uint8_t> bytes;
  try {
    bytes = platform::ReadFileBytes(path, uint64_t{64} << 20);
  } catch (const std::exception& e) {
    throw std::runtime_error(e.what());
  }
  TInstallJournal j;
  try {
    const auto o = nlohmann::json::parse(bytes.begin(), bytes.end());
    j.Complete = o.at("Complete").get<bool>();
    j.SelfUpdate = o.at("SelfUpdate").get<bool>();
    for (const auto& e : o.at("Entries")) {
      TJournalEntry x;
      x.Kind = KindOf(e.at("Kind").get<std::string>());
      x.Target = e.at("Target").get<std::string>();
      x.Kept = e.at("Kept").get<std::string>();
      x.Existed = e.at("Existed").get<bool>();
      if (!KeptBesideTarget(x.Target, x.Kept)) throw std::runtime_error("a kept copy not beside its target");
      j.Entries.push_back(std::move(x));
    }
    for (const auto& f : o.at("Folders")) j.Folders.emplace_back(f.get<std::string>());
    for (const auto& d : o.at("Downloads")) j.Downloads.emplace_back(d.get<std::string>());
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(e.what());
  }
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
