#include "platform/library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace velta::platform {

namespace fs = std::filesystem;

LibraryError::LibraryError(fs::path file, const std::string& message)
    : std::runtime_error("\"" + file.string() + "\": " + message), file_(std::move(file)) {}

void CheckLibraryFile(const fs::path& file) {
  if (!file.is_absolute()) throw LibraryError(file, "a library is loaded by absolute path only");
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) {
    throw LibraryError(file, std::string("cannot be found: ") + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) throw LibraryError(file, "is not a regular file");
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    throw LibraryError(file, "is writable by group or others and is not loaded");
  }
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    throw LibraryError(file, "is owned by neither root nor the current user and is not loaded");
  }
}

Library::Library(const fs::path& file) : file_(file) {
  CheckLibraryFile(file);
  ::dlerror();
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* err = ::dlerror();
    throw LibraryError(file, std::string("cannot be loaded: ") + (err ? err : "unknown error"));
  }
}

Library::~Library() { Close(); }

Library::Library(Library&& other) noexcept
    : file_(std::move(other.file_)), handle_(std::exchange(other.handle_, nullptr)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::move(other.file_);
    handle_ = std::exchange(other.handle_, nullptr);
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
  }
}

}  // namespace velta::platform
