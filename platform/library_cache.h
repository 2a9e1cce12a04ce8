// Run-time libraries kept loaded between runs, each from a private copy.
//
// A program that must see a replaced library at its next run need not load
// the library anew for every run: per run, Acquire opens and checks the file
// (the loader's checks, on the open descriptor) and compares its identity
// (device, inode, size, modification time in ns) with that of the loaded
// copy. Only when it differs is the file copied through that one checked
// descriptor into the program's private folder (mode 0700) and the copy
// loaded in place of the old one, which is unloaded once no caller holds it.
// A library file overwritten in place while loaded therefore never changes
// the code that runs, and nothing can be swapped in between check and load.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/library.h"

namespace velta::platform {

class LibraryCache {
 public:
  LibraryCache() = default;
  // Unloads every library and removes the private folder.
  ~LibraryCache();
  LibraryCache(const LibraryCache&) = delete;
  LibraryCache& operator=(const LibraryCache&) = delete;

  // The loaded library of `file` (an absolute path); File() of the answer is
  // `file`. Throws LibraryError naming `file` when the file may not or cannot
  // be loaded; a library loaded before from that path is unloaded then too.
  std::shared_ptr<const Library> Acquire(const std::filesystem::path& file);

  // Unloads every library (held ones when their last holder lets go) and
  // removes the private folder; the next Acquire loads afresh.
  void UnloadAll();

  // Number of libraries loaded, and copies made since creation (for tests).
  size_t LoadedCount() const;
  uint64_t CopiesMade() const;

 private:
  struct Entry {
    std::filesystem::path file;
    FileIdentity identity;
    std::shared_ptr<const Library> library;
  };
  std::shared_ptr<const Library> LoadCopy(CheckedLibraryFile& checked);
  std::filesystem::path PrivateFolder();
  void RemoveFolder() noexcept;

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::filesystem::path folder_;
  uint64_t copies_ = 0;
};

// The program's one cache.
LibraryCache& ProcessLibraryCache();

}  // namespace velta::platform
