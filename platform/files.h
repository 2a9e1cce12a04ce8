// Safe file writing: a file that a person would miss is written to a
// temporary file in the same folder (".<name>.tmp-<12 hex digits>", locked
// while it is written), flushed, and renamed over the old one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace velta::platform {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the whole content; on any failure the old file stays as it was and
// FileError names the file. Missing parent folders are created.
void WriteFileAtomic(const std::filesystem::path& file, std::span<const uint8_t> content);
void WriteFileAtomic(const std::filesystem::path& file, std::string_view content);
// As WriteFileAtomic, but the file gets exactly the given permission bits
// (e.g. 0600 for a file that holds credentials), whatever the old file had;
// the temporary file is never readable by more than the final file.
void WriteFileAtomicWithMode(const std::filesystem::path& file, std::span<const uint8_t> content,
                             unsigned mode);

// A temporary file beside `file` for a writer that produces the content
// itself (a library writing through a descriptor): named and locked like
// WriteFileAtomic's temporaries, created with `mode` less the umask.
// Commit() syncs it and renames it over `file` (FileError naming the file
// when that fails); without a commit the destructor removes it.
class AtomicFileTemporary {
 public:
  explicit AtomicFileTemporary(const std::filesystem::path& file, unsigned mode = 0666);
  ~AtomicFileTemporary();
  AtomicFileTemporary(const AtomicFileTemporary&) = delete;
  AtomicFileTemporary& operator=(const AtomicFileTemporary&) = delete;

  // Open for writing until the commit; a duplicate of it shares the lock.
  int Descriptor() const { return fd_; }
  const std::filesystem::path& Path() const { return tmp_; }
  void Commit();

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

// Opens a regular file for reading without ever blocking on a FIFO or a
// device: FileError naming the file when it cannot be opened or is not a
// regular file. extra_flags may add O_NOFOLLOW. The descriptor (close-on-exec)
// belongs to the caller; info receives its status when given.
int OpenRegularFile(const std::filesystem::path& file, int extra_flags = 0, struct stat* info = nullptr);

// Reads a whole file (a FIFO or device is refused without blocking); FileError when it cannot be read or is larger than
// max_size bytes.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& file,
                                   uint64_t max_size = uint64_t{1} << 31);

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
