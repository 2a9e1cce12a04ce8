// A private installation for a test: $VELTA_ROOT, the XDG folders and the
// temporary folder all point into one temporary folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/folders.h"
#include "platform/library_cache.h"
#include "platform/testing/temp_dir.h"

namespace velta::design::testing {

class TestInstallation {
 public:
  TestInstallation()
      : root_env_("VELTA_ROOT", (dir_ / "root").string()),
        config_env_("XDG_CONFIG_HOME", (dir_ / "config").string()),
        data_env_("XDG_DATA_HOME", (dir_ / "data").string()),
        tmp_env_("TMPDIR", (dir_ / "tmp").string()) {
    std::filesystem::create_directories(dir_ / "tmp");
    platform::folders::CreateTree();
  }
  // The libraries of this installation are not kept loaded for the next one.
  ~TestInstallation() { platform::ProcessLibraryCache().UnloadAll(); }
  TestInstallation(const TestInstallation&) = delete;
  TestInstallation& operator=(const TestInstallation&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path Shared(platform::SharedFolder f) const { return platform::folders::Shared(f); }

  // Copies a built module into the shared "Bibliotheken" folder, mode 0755.
  std::filesystem::path InstallLibrary(const std::filesystem::path& from, const std::string& name) const {
    const auto to = Shared(platform::SharedFolder::Bibliotheken) / name;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(to, std::filesystem::perms(0755), std::filesystem::perm_options::replace);
    return to;
  }

  static void WriteFile(const std::filesystem::path& p, const std::string& content) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }

 private:
  velta::testing::TempDir dir_;
  velta::testing::ScopedEnv root_env_;
  velta::testing::ScopedEnv config_env_;
  velta::testing::ScopedEnv data_env_;
  velta::testing::ScopedEnv tmp_env_;
};

}  // namespace velta::design::testing
