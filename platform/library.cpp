#include "platform/library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace velta::platform {

namespace fs = std::filesystem;

LibraryError::LibraryError(fs::path file, const std::string& message)
    : std::runtime_error("\"" + file.string() + "\": " + message), file_(std::move(file)) {}

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// The checks on the open file: a regular file, not writable by group or
// others, owned by root or the current user.
void CheckStatus(const fs::path& file, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) throw LibraryError(file, "is not a regular file");
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    throw LibraryError(file, "is writable by group or others and is not loaded");
  }
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    throw LibraryError(file, "is owned by neither root nor the current user and is not loaded");
  }
}

// A folder that group or others may write to lets them swap the file.
void CheckFolder(const fs::path& file) {
  const fs::path folder = file.parent_path();
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    throw LibraryError(file, "cannot be found: " + ErrnoText(errno));
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    throw LibraryError(file, "lies in a folder writable by group or others and is not loaded");
  }
}

}  // namespace

CheckedLibraryFile::CheckedLibraryFile(const fs::path& file) : file_(file) {
  if (!file.is_absolute()) throw LibraryError(file, "a library is loaded by absolute path only");
  CheckFolder(file);
  // O_NOFOLLOW: a symbolic link is refused, not followed; O_NONBLOCK: a FIFO
  // does not block the open (it is refused by the checks below).
  fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    const int err = errno;
    if (err == ELOOP) throw LibraryError(file, "is not a regular file (a symbolic link)");
    throw LibraryError(file, "cannot be found: " + ErrnoText(err));
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const int err = errno;
    Reset();
    throw LibraryError(file, "cannot be read: " + ErrnoText(err));
  }
  try {
    CheckStatus(file, st);
  } catch (...) {
    Reset();
    throw;
  }
  id_ =
      FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

CheckedLibraryFile::~CheckedLibraryFile() { Reset(); }

CheckedLibraryFile::CheckedLibraryFile(CheckedLibraryFile&& other) noexcept
    : file_(std::move(other.file_)), fd_(std::exchange(other.fd_, -1)), id_(other.id_) {}

void CheckedLibraryFile::Reset() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int CheckedLibraryFile::Release() noexcept { return std::exchange(fd_, -1); }

void CheckLibraryFile(const fs::path& file) { CheckedLibraryFile checked(file); }

Library::Library(const fs::path& file) : Library(CheckedLibraryFile(file)) {}

Library::Library(CheckedLibraryFile&& checked, fs::path shown_as)
    : file_(shown_as.empty() ? checked.File() : std::move(shown_as)) {
  // Loaded through the checked descriptor: what is loaded is the file that
  // was checked, whatever happens to the path in between. The descriptor
  // stays open while the library is loaded, so its number (the name the
  // dynamic loader knows the library by) is not reused meanwhile.
  fd_ = checked.Release();
  const std::string name = "/proc/self/fd/" + std::to_string(fd_);
  ::dlerror();
  handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* err = ::dlerror();
    std::string why = err ? err : "unknown error";
    // The message names the descriptor path; the file is named in front.
    if (const size_t at = why.find(name); at != std::string::npos) why.erase(at, name.size() + 2);
    ::close(std::exchange(fd_, -1));
    throw LibraryError(file_, "cannot be loaded: " + why);
  }
}

Library::~Library() { Close(); }

Library::Library(Library&& other) noexcept
    : file_(std::move(other.file_)),
      handle_(std::exchange(other.handle_, nullptr)),
      fd_(std::exchange(other.fd_, -1)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::move(other.file_);
    handle_ = std::exchange(other.handle_, nullptr);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void* Library::FindSymbol(const char* name) const noexcept {
  if (handle_ == nullptr) return nullptr;
  return ::dlsym(handle_, name);
}

void* Library::RequireSymbol(const char* name) const {
  if (handle_ == nullptr) throw LibraryError(file_, "is not loaded");
  void* sym = ::dlsym(handle_, name);
  if (sym == nullptr) {
    throw LibraryError(file_, std::string("has no entry point \"") + name + "\"");
  }
  return sym;
}

void Library::Close() noexcept {
  if (handle_ != nullptr) {
    ::dlclose(handle_);
    handle_ = nullptr;
    if (fd_ >= 0) {
      // A library that stays mapped after dlclose (another handle holds it)
      // keeps its name: then its descriptor stays open too, so that no other
      // file is ever loaded under that name.
      const std::string name = "/proc/self/fd/" + std::to_string(fd_);
      if (void* still = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
        ::dlclose(still);
        fd_ = -1;
        return;
      }
    }
  }
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace velta::platform
