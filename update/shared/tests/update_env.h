// A private installation for a test: VELTA_ROOT and the XDG folders point
// into a temporary folder, and the update paths are filled from it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/testing/temp_dir.h"
#include "update/shared/update_paths.h"

namespace velta::update::testing {

class UpdateEnv {
 public:
  UpdateEnv()
      : root_("VELTA_ROOT", (tmp_ / "root").string()),
        config_("XDG_CONFIG_HOME", (tmp_ / "config").string()),
        data_("XDG_DATA_HOME", (tmp_ / "data").string()) {
    InitUpdatePaths(UpdatePaths(), u"");
  }
  ~UpdateEnv() { UpdatePaths() = TUpdatePaths{}; }

  const std::filesystem::path& dir() const { return tmp_.path(); }
  std::filesystem::path root() const { return tmp_ / "root"; }
  std::filesystem::path UpdateDir() const { return PathFromText(UpdatePaths().CommonAppDataUpdateDir); }

 private:
  velta::testing::TempDir tmp_;
  velta::testing::ScopedEnv root_;
  velta::testing::ScopedEnv config_;
  velta::testing::ScopedEnv data_;
};

inline std::string ReadText(const std::filesystem::path& p) {
  std::string s;
  FILE* f = std::fopen(p.c_str(), "rb");
  if (f == nullptr) return s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  FILE* f = std::fopen(p.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

}  // namespace velta::update::testing
