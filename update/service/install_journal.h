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

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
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

  // What the end of a complete install records and reports, also when the
  // start-up recovery ends it (journals written before these members were
  // kept lack them):
  // - the releases the signed manifests name (recorded as installed);
  std::map<std::u16string, uint32_t> Releases;
  // - the user whose client slot hears the end (none: root's and the
  //   service's own slots only);
  std::optional<uid_t> ReportTo;
  // - the service's and the client's own programs replaced after the files:
  //   the packed download and the program's path.
  struct TProgram {
    std::filesystem::path Packed;
    std::filesystem::path Dest;
  };
  std::optional<TProgram> Service;
  std::optional<TProgram> Client;
  // Whether the journal says which programs follow (older journals only
  // carry SelfUpdate).
  bool ProgramsKnown = true;
  // - the post-install modules of the scripts, in the order they run: the
  //   module's name and the file (or folder) of the installation it acts
  //   on; run once after the files are in place, also by the start-up
  //   recovery when the install was killed before they ran.
  struct TModule {
    std::u16string Name;
    std::filesystem::path File;
  };
  std::vector<TModule> Modules;
  // The modules have run (they never run a second time).
  bool ModulesRun = false;
};

std::filesystem::path InstallJournalPath();
// A free second name beside the target: "." + name + ".old-" + 12 hex digits.
std::filesystem::path KeptNameFor(const std::filesystem::path& target);

// Written durably (temporary file, flush, rename, flush of the folder);
// throws platform::FileError when that fails.
void SaveInstallJournal(const TInstallJournal& journal);
// No value when there is no journal; throws std::runtime_error when there
// is one that cannot be read, names a kept copy not beside its target, or
// names any path outside the places an install may change (see
// InsideInstallPlaces) or a download outside the download folder.
std::optional<TInstallJournal> LoadInstallJournal();

// Whether the path lies below one of the places an install may change: the
// installation, its shared folders (the common files folder, the sandbox
// folders below the installation root). Links on the way are resolved.
bool InsideInstallPlaces(const std::filesystem::path& path);
// Whether the path lies below the download folder.
bool InsideDownloadFolder(const std::filesystem::path& path);

// Whether every folder from the place the target belongs to down to the
// target's folder is a real folder: each is opened below the one before
// with O_NOFOLLOW | O_DIRECTORY, so that a link put in anywhere on the way
// stops the caller instead of leading it out of the tree. ELOOP or ENOTDIR
// in errno when not.
bool RealFoldersDown(const std::filesystem::path& target);
void RemoveInstallJournal();

// Puts every target of the journal back as it was before the install,
// removes the new files, the temporaries and the folders made, and flushes
// every folder it changed (and so every file system) before it returns.
// Answers per entry whether it is as it was.
std::vector<bool> RollBackInstall(const TInstallJournal& journal);
// Removes the kept copies, temporaries and used downloads of a complete
// install.
void FinishInstall(const TInstallJournal& journal);

enum class TRecovery { None, RolledBack, Finished, Unreadable };
// Run at start, before anything else touches the installation: a journal
// left by an install that did not end is finished or rolled back. A rolled
// back install's journal is removed here; a finished one's (its files all
// in place, kept copies gone) is left to the caller, which records and
// reports the end first and then calls RemoveInstallJournal. The journal
// read is given back in `journal`. An unreadable journal is renamed aside
// (".damaged") and logged.
TRecovery RecoverInterruptedInstall(TInstallJournal* journal = nullptr);

}  // namespace velta::update
