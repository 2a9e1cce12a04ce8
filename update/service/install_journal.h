// The journal of an install on disk ("InstallJournal.json" in the update
// folder) and its copy ("InstallJournal.copy.json"). It exists from the
// moment the service takes an install on until the install's end is
// recorded and reported (for an update of the service's own program: until
// the restarted service has reported the self-updater's result). It holds
// the install's whole set: every file it places, each with the temporary it
// is written to, every file and folder the scripts delete, each with the
// second name beside it under which the old one is kept, the folders it
// makes and the downloads it uses up; and how far the install got: every
// new file in place (complete), each post-install module started and ended,
// the service's new program handed to the self-updater.
//
// Every change of the journal is written to the journal and then to its
// copy, each durably, and the install acts on a step only once both are
// written; so the copy is never behind what is on the disk, and a journal
// that cannot be read (damaged) is replaced by its copy. The journal goes
// first, its copy after it: a copy without a journal is a leftover.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velta::update {

inline constexpr const char16_t* kInstallJournalFile = u"InstallJournal.json";
inline constexpr const char16_t* kInstallJournalCopyFile = u"InstallJournal.copy.json";

enum class TJournalKind { Place, DeleteFile, DeleteFolder };

// One file or folder of the set. Paths are held as text (a journal may have
// 100,000 entries).
struct TJournalEntry {
  TJournalKind Kind = TJournalKind::Place;
  // The absolute path of the file or folder.
  std::string Target;
  // The suffix (48 bits) of the second name beside the target under which
  // the old one is kept: "." + name + ".old-" + 12 hex digits.
  uint64_t Kept = 0;
  // Place: the suffix of the temporary beside the target that the new file
  // is written to before it is renamed into place: "." + name + ".tmp-" +
  // 12 hex digits. 0 in journals written before temporaries were named.
  uint64_t Temp = 0;
  // The target was there when the install began.
  bool Existed = false;

  std::filesystem::path TargetPath() const { return Target; }
  std::filesystem::path Folder() const { return TargetPath().parent_path(); }
  std::string Name() const { return TargetPath().filename().string(); }
  std::string KeptName() const;
  std::string TempName() const;
};

struct TInstallJournal {
  std::deque<TJournalEntry> Entries;
  // Folders the install makes, parents first.
  std::vector<std::string> Folders;
  // Packed downloads removed once the install is complete.
  std::deque<std::string> Downloads;
  // Every new file is on the disk: the install is finished, never undone.
  bool Complete = false;
  // The client's or the service's own program is replaced after the files.
  bool SelfUpdate = false;

  // What the end of a complete install records and reports, also when a
  // restarted service ends it (journals written before these members were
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
  //   module's name and the file (or folder) of the installation it acts on.
  struct TModule {
    std::u16string Name;
    std::string File;
  };
  std::vector<TModule> Modules;
  // How many modules (from the first) have run to their end, and whether
  // one of them failed.
  size_t ModulesDone = 0;
  bool ModulesFailed = false;
  // The module ModulesDone was started and has not ended: the mark every
  // process of that run carries in its environment.
  std::optional<uint64_t> ModuleRun;
  // The end was reported, and the journal stays only for what the install
  // could not put back.
  bool EndReported = false;
  // The service's new program was unpacked to this file and handed to the
  // self-updater, whose result the restarted service reports.
  std::optional<std::filesystem::path> ServiceHandedOver;

  bool ModulesEnded() const { return ModulesDone >= Modules.size(); }
};

std::filesystem::path InstallJournalPath();
std::filesystem::path InstallJournalCopyPath();
// A free suffix for a second name beside the target ("." + name + "." +
// kind + "-" + 12 hex digits; kind "old" or "tmp").
uint64_t FreeSuffixFor(const std::filesystem::path& target, const char* kind);

// Written durably to the journal and then to its copy (temporary file,
// flush, rename, flush of the folder); throws platform::FileError when that
// fails.
void SaveInstallJournal(const TInstallJournal& journal);
// Whether there is a journal (an install not ended); without one, what a
// removal or a killed writer of the journal left goes.
bool InstallJournalPending();
// The journal; no value when there is none (a copy without a journal is a
// leftover and goes). A journal that cannot be read, names a kept copy or
// temporary not beside its target, or names any path outside the places an
// install may change (see InsideInstallPlaces) or a download outside the
// download folder, is replaced by its copy, and `damaged` gets the reason;
// when the copy cannot be read either, std::runtime_error says why the
// journal could not.
std::optional<TInstallJournal> LoadInstallJournal(std::string* damaged = nullptr);
// Reads one journal file as LoadInstallJournal does (for tests).
TInstallJournal ReadInstallJournalFile(const std::filesystem::path& file);

// Whether the path lies below one of the places an install may change: the
// installation, its shared folders (the common files folder, the sandbox
// folders below the installation root). Links on the way to the last name are resolved (the last name is never
// followed).
bool InsideInstallPlaces(const std::filesystem::path& path);
// Whether the path lies below the download folder.
bool InsideDownloadFolder(const std::filesystem::path& path);

// Gives the memory that a journal held, once freed, back to the system (a
// journal may take tens of megabytes for a moment).
void ReturnFreedMemory();
// Removes the journal and then its copy, and flushes their folder.
void RemoveInstallJournal();
// Sets the journal and its copy aside (".damaged"), for a person to look
// at, when neither can be read.
void SetInstallJournalAside();

// Puts every target of the journal back as it was before the install,
// removes the new files, their temporaries and the folders made, and
// flushes every folder it changed before it returns. Every change goes
// through handles of the folders opened without following links. Answers
// per entry whether it is as it was. Stops early (entries not yet handled
// count as not back) when *stop becomes true.
std::vector<bool> RollBackInstall(const TInstallJournal& journal, const std::atomic<bool>* stop = nullptr);
// Removes the kept copies, temporaries and used downloads of a complete
// install and flushes every folder it changed before it returns. Answers
// whether nothing of them is left.
bool FinishInstall(const TInstallJournal& journal);

}  // namespace velta::update
