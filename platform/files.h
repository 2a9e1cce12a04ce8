// Safe file writing: a file that a person would miss is written to a
// temporary file in the same folder (".<name>.tmp-<12 hex digits>", locked
// while it is written), flushed, and renamed over the old one. PlaceFile is
// the one way a file reaches its final place: from bytes, from another file
// (moved or copied) or, through AtomicFileTemporary, from a writer that
// produces the content itself.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace velta::platform {

class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& what, int code = 0) : std::runtime_error(what), code_(code) {}
  // The system's error number behind the failure (ENOSPC, EACCES, ...); 0
  // where the failure has none (a file that is not a regular file, say).
  int Code() const { return code_; }

 private:
  int code_ = 0;
};

// How PlaceFile puts a file in its place.
struct PlaceOptions {
  // Permission bits of the placed file. Without: bytes take those of the
  // file they replace (0644 for a new file), a moved or copied file keeps
  // the source's.
  std::optional<unsigned> mode;
  // Modification (and access) time, seconds since 1970. Without: bytes are
  // stamped now, a moved or copied file keeps the source's time.
  std::optional<std::time_t> modified;
  // The content is flushed to the disk before the rename and the folder
  // entry after it. A batch of many files places them without and calls
  // SyncFolder once for each folder at the end.
  bool durable = true;
  // A source file stays where it is (copied) instead of being moved.
  bool copy = false;
};

// Places `content` as `target` in one step: a reader sees the old file or
// the whole new one, never a part. Missing parent folders are created. On
// any failure the target stays as it was, no temporary is left behind, and
// FileError names the target.
void PlaceFile(std::span<const uint8_t> content, const std::filesystem::path& target, const PlaceOptions& options = {});
// Places the regular file `source` as `target`: a rename on one file
// system; across file systems (or for a copy) its content goes to a
// temporary beside the target that is renamed over it, and a moved source
// is removed afterwards. The target's folder must exist. On failure the
// target stays as it was, a moved source stays where it was, and no
// temporary is left behind.
void PlaceFile(const std::filesystem::path& source, const std::filesystem::path& target,
               const PlaceOptions& options = {});
// Flushes what a batch of placements without `durable` wrote into the file
// system of `folder`, the folder's entries included. FileError on failure:
// then the batch is not safely on the disk.
void SyncFolder(const std::filesystem::path& folder);

// PlaceFile of bytes, keeping the mode of the file replaced.
void WriteFileAtomic(const std::filesystem::path& file, std::span<const uint8_t> content);
void WriteFileAtomic(const std::filesystem::path& file, std::string_view content);
// As WriteFileAtomic, but the file gets exactly the given permission bits
// (e.g. 0600 for a file that holds credentials), whatever the old file had;
// the temporary file is never readable by more than the final file.
void WriteFileAtomicWithMode(const std::filesystem::path& file, std::span<const uint8_t> content, unsigned mode);

// A temporary file beside `file` for a writer that produces the content
// itself (a library writing through a descriptor): named and locked like
// WriteFileAtomic's temporaries, created with `mode` less the umask.
// Commit() places it as `file` as PlaceFile does (by default synced, with
// the mode it was created with; FileError naming the file when that fails);
// without a commit the destructor removes it.
class AtomicFileTemporary {
 public:
  explicit AtomicFileTemporary(const std::filesystem::path& file, unsigned mode = 0666);
  ~AtomicFileTemporary();
  AtomicFileTemporary(const AtomicFileTemporary&) = delete;
  AtomicFileTemporary& operator=(const AtomicFileTemporary&) = delete;

  // Open for writing until the commit; a duplicate of it shares the lock.
  int Descriptor() const { return fd_; }
  const std::filesystem::path& Path() const { return tmp_; }
  void Commit(const PlaceOptions& options = {});

 private:
  std::filesystem::path file_, dir_, tmp_;
  int fd_ = -1;
};

// Removes the temporary files that writers of `file` killed before their
// rename left behind. A writer keeps its temporary locked (flock) until the
// rename, and the lock ends with its process, so a temporary still locked
// belongs to a live writer and stays. Only plain files of the current user
// are removed. Answers the number removed.
int RemoveAtomicWriteTemporaries(const std::filesystem::path& file);
// The same for every file of the kind of `file` in its folder: temporaries
// of files with the same extension (case ignored), so that a save removes
// what killed saves of other files of that kind left there as well. For a
// file without extension only its own temporaries.
int RemoveStaleTemporaries(const std::filesystem::path& file);

// Writes all `size` bytes to the descriptor, resuming after a signal and a
// short write; false (errno set) when a write fails.
bool WriteAll(int fd, const uint8_t* data, size_t size);

// Opens a regular file for reading without ever blocking on a FIFO or a
// device: FileError naming the file when it cannot be opened or is not a
// regular file. extra_flags may add O_NOFOLLOW. The descriptor (close-on-exec)
// belongs to the caller; info receives its status when given.
int OpenRegularFile(const std::filesystem::path& file, int extra_flags = 0, struct stat* info = nullptr);

// Reads a whole file (a FIFO or device is refused without blocking); FileError when it cannot be read or is larger than
// max_size bytes.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file, uint64_t max_size = uint64_t{1} << 31);

// Opens the file `name` of `folder` for reading, relative to the folder and
// without following a link out of it: `name` must be a plain file name
// (IsPlainFileName), and a symbolic link of that name is followed only when
// its target is itself a plain name of a regular file in the same folder
// (one step; a link to a link, to a sub-folder, to ".." or to an absolute
// path is refused). The folder's own path is the caller's and may hold links.
// Never blocks on a FIFO or device. FileError naming the file otherwise;
// Code() is ENOENT when there is no such entry in the folder. The
// descriptor (close-on-exec) belongs to the caller; info receives its status
// when given.
int OpenFileInFolder(const std::filesystem::path& folder, std::u16string_view name, struct stat* info = nullptr);
// The whole file `name` of `folder`, opened as OpenFileInFolder does; FileError
// when it cannot be read or is larger than max_size bytes.
std::vector<uint8_t> ReadFileInFolder(const std::filesystem::path& folder, std::u16string_view name, uint64_t max_size);

// An exclusive advisory lock (flock) on a lock file, held for the lifetime of
// the object. The lock file is created when missing and never removed.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& lock_file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// Whether a plain file name (no folder part, no "..", not empty) may be used
// inside a folder. Names that come from data go through this check.
bool IsPlainFileName(std::u16string_view name);
bool IsPlainFileName(std::string_view name);

}  // namespace velta::platform
