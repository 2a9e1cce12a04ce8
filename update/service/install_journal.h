// The journal of an install on disk ("InstallJournal.json" in the update
// folder). Before the first file of the machine changes, the install writes
// down its whole set: every file it places, every file and folder the
// scripts delete, each with the second name beside it under which the old
// one is kept, the folders it makes and the downloads it uses up. Once every
// new file is on the disk the journal is marked complete; only then do the
// kept copies go. A service killed in between finds the journal at its next
// start and finishes the install (complete) or puts every old file back
// (not complete), and in both cases removes every kept copy and temporary.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velta::update {

inline constexpr const char16_t* kInstallJournalFile = u"InstallJournal.json";

enum class TJournalKind { Place, DeleteFile, DeleteFolder };

struct TJournalEntry {
  TJournalKind Kind = TJournalKind::Place;
  std::filesystem::path Target;
  // The old file's (or folder's) second name beside the target.
  std::filesystem::path Kept;
  // The target was there when the install began.
  bool Existed = false;
};

struct TInstallJournal {
  std::vector<TJournalEntry> Entries;
  // Folders the install makes, parents first.
  std::vector<std::filesystem::path> Folders;
  // Packed downloads removed once the install is complete.
  std::vector<std::filesystem::path> Downloads;
  // Every new file is on the disk: the install is finished, never undone.
  bool Complete = false;
  // The client's or the service's own program is replaced after the files.
  bool SelfUpdate = false;
};

std::filesystem::path InstallJournalPath();
// A free second name beside the target: "." + name + ".old-" + 12 hex digits.
std::filesystem::path KeptNameFor(const std::filesystem::path& target);

// Written durably (temporary file, flush, rename, flush of the folder);
// throws platform::FileError when that fails.
void SaveInstallJournal(const TInstallJournal& journal);
// No value when there is no journal; throws std::runtime_error when there
// is one that cannot be read or names a kept copy not beside its target.
std::optional<TInstallJournal> LoadInstallJournal();
void RemoveInstallJournal();

// Puts every target of the journal back as it was before the install,
// removes the new files, the temporaries and the folders made. Answers per
// entry whether it is as it was.
std::vector<bool> RollBackInstall(const TInstallJournal& journal);
// Removes the kept copies, temporaries and used downloads of a complete
// install.
void FinishInstall(const TInstallJournal& journal);

enum class TRecovery { None, RolledBack, Finished, Unreadable };
// Run at start, before anything else touches the installation: a journal
// left by an install that did not end is finished or rolled back, then
// removed. An unreadable journal is renamed aside (".damaged") and logged.
TRecovery RecoverInterruptedInstall(bool* self_update = nullptr);

}  // namespace velta::update
