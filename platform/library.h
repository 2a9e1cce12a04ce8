// The one loader of run-time modules. A module is loaded by absolute path
// only (the search path is never consulted) with RTLD_NOW | RTLD_LOCAL, after
// checking that the file is a regular file owned by root or the current user
// and not writable by group or others. The module is closed when the handle
// goes out of scope, on error paths too.
#pragma once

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

// Throws LibraryError (naming the file) when the file may not be loaded.
void CheckLibraryFile(const std::filesystem::path& file);

class Library {
 public:
  Library() = default;
  // Checks and loads; throws LibraryError naming the file.
  explicit Library(const std::filesystem::path& file);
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
};

}  // namespace velta::platform
