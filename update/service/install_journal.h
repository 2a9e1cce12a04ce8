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
// written; so the copy is never behind what is on the disk. Each write
// carries a generation one higher than the one before: of the journal and
// its copy, the newest that can be read is the install's record, whichever
// file it is in.
//
// The journal's head (everything but its long lists) is written first: the
// generation, how far the install got, what its end records and reports,
// the folders that hold its second names and the key those names are made
// with. Every second name of an install is "." + name + ".old-" or ".tmp-"
// + 12 hex digits derived from the target's path under the install's key,
// so that a second name proves to be the install's own from its name and
// the key alone. When neither the journal nor its copy can be read whole
// but a head can, the install is ended from what is on the disk: its
// proven second names, the folders it made, and the temporaries that new
// files keep as a second link until the install is complete.
//
// Before the journal goes, its removal is marked (an empty
// ".InstallJournal.json.ended"); then the journal, its copy and the mark go.
// So a copy without a journal, and without the mark, stands for a journal
// that was lost, and the install is ended from the copy. The first write of an install goes through a file
// of its own (".InstallJournal.json.begun-<user>"): found without a
// journal, it says that an install was taken on for the user and nothing
// of the installation changed.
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

#include "platform/files.h"
#include "platform/keyed_hash.h"

namespace velta::update {

inline constexpr const char16_t* kInstallJournalFile = u"InstallJournal.json";
inline constexpr const char16_t* kInstallJournalCopyFile = u"InstallJournal.copy.json";
// The record of an installation that an install left holding files of two
// releases: it needs the release installed again.
inline constexpr const char16_t* kIncompleteInstallationFile = u"InstallIncomplete.json";

// Room the first write of an install's whole set leaves below the largest
// journal read, for what later writes add (module marks, the service's new
// program).
inline constexpr uint64_t kJournalGrowth = 64 * 1024;

enum class TJournalKind { Place, DeleteFile, DeleteFolder };

// The identity of a file (device and inode).
struct TFileId {
  uint64_t Dev = 0;
  uint64_t Ino = 0;
  bool operator==(const TFileId&) const = default;
};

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
  // The identity of the target that was there (journals with a key): a
  // target without a kept copy is as it was only while it is that file.
  std::optional<TFileId> Id;

  std::filesystem::path TargetPath() const { return Target; }
  std::filesystem::path Folder() const { return TargetPath().parent_path(); }
  std::string Name() const { return TargetPath().filename().string(); }
  std::string KeptName() const;
  std::string TempName() const;
};

struct TInstallJournal {
  // The number of the write that made it (each write one higher; 0 in
  // journals written before writes were numbered).
  uint64_t Generation = 0;
  // The key its second names are made with (none in older journals: their
  // second names are known from the entries alone).
  std::optional<platform::SipKey> Key;
  // The folders that hold its second names (the folders of the entries).
  std::vector<std::string> Places;
  // False when only the head was read: the entries and downloads are not
  // known, what the install did is read from the disk.
  bool EntriesKnown = true;
  // A new file was renamed into place without keeping its temporary as a
  // second link (a file system without links): such a file cannot be told
  // from the disk.
  bool NewFilesUnlinked = false;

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

// A new key for an install's second names (from the kernel's random source).
platform::SipKey NewJournalKey();
// The suffix of the n-th second name of the kind ("old" or "tmp") for the
// target under the key: 48 bits, never 0.
uint64_t SecondNameSuffix(const platform::SipKey& key, std::string_view target, const char* kind, unsigned n);
// The first of the target's suffixes of the kind under the key whose second
// name is free; 0 when none of the first few is.
uint64_t FreeSuffixFor(const platform::SipKey& key, const std::filesystem::path& target, const char* kind);

// A journal that would be larger than what its reader takes (with the room
// asked for) is not written.
class TJournalTooLarge : public platform::FileError {
 public:
  using platform::FileError::FileError;
};

// Raises the journal's generation and writes it durably to the journal and
// then to its copy (temporary file, flush, rename, flush of the folder);
// throws platform::FileError when that fails, and TJournalTooLarge (nothing
// written) when the journal and `room` bytes more would be larger than
// kMaxJsonFileSize.
void SaveInstallJournal(TInstallJournal& journal, uint64_t room = 0);
// The first write of an install (it gets its key and generation 1): through
// a file of its own that names the user whose client hears the end, so that
// an install taken on is answered also when the service ends before the
// journal is in place. Throws as SaveInstallJournal.
void BeginInstallJournal(TInstallJournal& journal);

// Whether an install has not ended: a journal, a copy whose journal was
// lost, or the first write of an install whose journal never got in place.
// Without one, what a removal or a killed writer of the journal left goes.
bool InstallJournalPending();

// What a restart finds of an install that had not ended.
enum class TJournalFound {
  None,        // no install
  Journal,     // a journal (or copy) read whole
  Head,        // only a head can be read: the install is ended from the disk
  Unreadable,  // nothing that says what the install did
  NotInPlace,  // taken on, its journal never got in place: nothing changed
};
struct TJournalSearch {
  TJournalFound Found = TJournalFound::None;
  // Journal: the newest record read whole; Head: the newest head (its
  // entries not known); NotInPlace: the user whose client hears the end.
  TInstallJournal Journal;
  // What the search met (a damaged or older file, which one is used), for
  // the log; Unreadable: why each file could not be read.
  std::vector<std::string> Notes;
};
// Reads the journal and its copy, each whole and, where that fails on a
// damaged text, as far as its head; the newest generation wins. A file that
// names a kept copy or temporary not beside its target, or any path outside
// the places an install may change (see InsideInstallPlaces) or a download
// outside the download folder, is refused whole.
TJournalSearch FindInstallJournal();
// The newest journal that can be read whole; no value when there is no
// install. `damaged` gets why the journal itself was not used. Throws
// std::runtime_error when neither can be read whole.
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
// Marks the removal, removes the journal, then its copy and the mark, and
// flushes their folder.
void RemoveInstallJournal();
// Sets the journal and its copy aside (".damaged"), for a person to look
// at, when neither can be read.
void SetInstallJournalAside();

// Puts every target of the journal back as it was before the install,
// removes the new files, their temporaries and the folders made, and
// flushes every folder it changed before it returns. Every change goes
// through handles of the folders opened without following links. Answers
// per entry whether it is as it was: a target without a kept copy is as it
// was only while it is the file that was there (or, when none was, while
// nothing of the install is there). `lost` (when given) gets the number of
// entries that can never be put back: no kept copy, and the target is not
// the old one. Stops early (entries not yet handled count as not back, not
// lost) when *stop becomes true.
std::vector<bool> RollBackInstall(const TInstallJournal& journal, const std::atomic<bool>* stop = nullptr,
                                  size_t* lost = nullptr);
// Removes the kept copies, temporaries and used downloads of a complete
// install and flushes every folder it changed before it returns. Answers
// whether nothing of them is left.
bool FinishInstall(const TInstallJournal& journal);

// The same from the head of a journal whose entries are not known: what its
// key proves to be its own in its folders. A rollback puts every kept copy
// back, removes every new file that still has its temporary as a second
// link and every temporary, then the folders it made; a finish removes the
// kept copies and temporaries. Both answer how many second names they
// handled and whether all went as they should.
struct TDiskEnd {
  size_t PutBack = 0;  // kept copies put back (or removed, once complete)
  size_t Removed = 0;  // new files and temporaries removed
  bool Whole = true;   // nothing failed, nothing was stopped
};
TDiskEnd RollBackFromDisk(const TInstallJournal& head, const std::atomic<bool>* stop = nullptr);
TDiskEnd FinishFromDisk(const TInstallJournal& head);

// An installation that an install left holding files of two releases (a
// rollback that could not put everything back, a journal that cannot be
// read): every start says so until an install ends complete.
struct TIncompleteInstallation {
  std::optional<uid_t> ReportTo;
  std::string Why;
};
void NoteIncompleteInstallation(const TIncompleteInstallation& incomplete);
std::optional<TIncompleteInstallation> IncompleteInstallation();
// Once an install ended complete: the record goes, and so do the journals
// set aside with it.
void ClearIncompleteInstallation();

}  // namespace velta::update
