#include "platform/library_cache.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/folders.h"

namespace velta::platform {

namespace fs = std::filesystem;

namespace {

// Copies the whole file behind `in` (from its start) to `out`; errno on failure.
int CopyDescriptor(int in, int out) {
  char buf[1 << 16];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(in, buf, sizeof buf, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    offset += n;
    const char* p = buf;
    size_t left = static_cast<size_t>(n);
    while (left > 0) {
      const ssize_t w = ::write(out, p, left);
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      p += w;
      left -= static_cast<size_t>(w);
    }
  }
}

}  // namespace

LibraryCache::~LibraryCache() { UnloadAll(); }

fs::path LibraryCache::PrivateFolder() {
  if (!folder_.empty()) {
    struct stat st {};
    if (::lstat(folder_.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) == 0) {
      return folder_;
    }
    folder_.clear();  // gone or changed: make a new one
  }
  std::string templ = (folders::TempDir() / "velta-libs-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) return {};
  folder_ = templ;
  return folder_;
}

void LibraryCache::RemoveFolder() noexcept {
  if (folder_.empty()) return;
  ::rmdir(folder_.c_str());  // copies are unlinked once loaded: only an empty folder is left
  folder_.clear();
}

std::shared_ptr<const Library> LibraryCache::LoadCopy(CheckedLibraryFile& checked) {
  const fs::path folder = PrivateFolder();
  if (!folder.empty()) {
    const fs::path copy = folder / (checked.File().stem().string() + "-" + std::to_string(++copies_) + ".so");
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (out >= 0) {
      int err = CopyDescriptor(checked.Descriptor(), out);
      if (::close(out) != 0 && err == 0) err = errno;
      if (err == 0) {
        try {
          auto lib = std::make_shared<const Library>(CheckedLibraryFile(copy), checked.File());
          ::unlink(copy.c_str());  // mapped and held open: the name is no longer needed
          return lib;
        } catch (const LibraryError&) {
          // A folder mounted without execution, for one: load the file itself below.
        }
      }
      ::unlink(copy.c_str());
    }
  }
  // No private copy possible: load the checked file through its descriptor.
  const fs::path file = checked.File();
  return std::make_shared<const Library>(std::move(checked), file);
}

std::shared_ptr<const Library> LibraryCache::Acquire(const fs::path& file) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.file == file; });
  std::optional<CheckedLibraryFile> checked;
  try {
    checked.emplace(file);
  } catch (...) {
    // A library that may not be loaded now is not kept either.
    if (it != entries_.end()) entries_.erase(it);
    throw;
  }
  if (it != entries_.end() && it->identity == checked->Identity()) return it->library;
  if (it != entries_.end()) {
    // The file changed: the old copy goes (once its last holder lets go).
    entries_.erase(it);
  }
  const FileIdentity identity = checked->Identity();
  std::shared_ptr<const Library> lib = LoadCopy(*checked);
  entries_.push_back(Entry{file, identity, lib});
  return lib;
}

void LibraryCache::UnloadAll() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  RemoveFolder();
}

size_t LibraryCache::LoadedCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

uint64_t LibraryCache::CopiesMade() const {
  std::lock_guard lock(mutex_);
  return copies_;
}

LibraryCache& ProcessLibraryCache() {
  static LibraryCache cache;
  return cache;
}

}  // namespace velta::platform
