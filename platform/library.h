// The one loader of run-time modules. A module is loaded by absolute path
// only (the search path is never consulted) with RTLD_NOW | RTLD_LOCAL. The
// file is opened without following links, checked on the open descriptor (a
// regular file owned by root or the current user, not writable by group or
// others, in a folder not writable by group or others) and loaded through
// that descriptor, so a file swapped in after the check is never loaded. The
// module is closed when the handle goes out of scope, on error paths too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace velta::platform {

class LibraryError : public std::runtime_error {
 public:
  LibraryError(std::filesystem::path file, const std::string& message);
  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};

// What tells one library file from another: a replaced file differs in at
// least one of these.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A library file opened (links not followed, a FIFO never blocking) and
// checked on the open descriptor: a regular file, not writable by group or
// others, owned by root or the current user, in a folder not writable by
// group or others. Throws LibraryError naming the file.
class CheckedLibraryFile {
 public:
  explicit CheckedLibraryFile(const std::filesystem::path& file);
  ~CheckedLibraryFile();
  CheckedLibraryFile(CheckedLibraryFile&& other) noexcept;
  CheckedLibraryFile(const CheckedLibraryFile&) = delete;
  CheckedLibraryFile& operator=(const CheckedLibraryFile&) = delete;
  CheckedLibraryFile& operator=(CheckedLibraryFile&&) = delete;

  const std::filesystem::path& File() const { return file_; }
  int Descriptor() const { return fd_; }
  const FileIdentity& Identity() const { return id_; }
  // Hands the descriptor to the caller.
  int Release() noexcept;

 private:
  void Reset() noexcept;
  std::filesystem::path file_;
  int fd_ = -1;
  FileIdentity id_;
};

// Throws LibraryError (naming the file) when the file may not be loaded.
void CheckLibraryFile(const std::filesystem::path& file);

class Library {
 public:
  Library() = default;
  // Checks and loads; throws LibraryError naming the file.
  explicit Library(const std::filesystem::path& file);
  // Loads the checked file through its descriptor (taken over). File() and
  // the errors name `shown_as` when given (the original of a private copy).
  explicit Library(CheckedLibraryFile&& checked, std::filesystem::path shown_as = {});
  ~Library();
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }
  const std::filesystem::path& File() const { return file_; }

  // The address of an exported symbol, or nullptr.
  void* FindSymbol(const char* name) const noexcept;

  // The exported function, or LibraryError naming the file and the entry.
  template <typename Fn>
  Fn Require(const char* name) const {
    return reinterpret_cast<Fn>(RequireSymbol(name));
  }

  // Unloads now; the handle is empty afterwards.
  void Close() noexcept;

 private:
  void* RequireSymbol(const char* name) const;
  std::filesystem::path file_;
  void* handle_ = nullptr;
  int fd_ = -1;
};

}  // namespace velta::platform
