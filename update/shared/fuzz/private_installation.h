// A private installation for a fuzz target over the update folder's files:
// the machine and user key stores and the shared folders under a temporary
// folder of its own (removed at exit), no trace output.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "update/shared/update_trace.h"

namespace velta::update::fuzz {

// Makes the temporary folder "velta-fuzz-<name>-XXXXXX" under $TMPDIR (or
// /tmp), points the installation root ("<folder>/root") and the user folders
// into it and answers the folder. Call once per process.
inline std::string MakePrivateInstallation(std::string_view name) {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/velta-fuzz-" + std::string(name) + "-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) std::abort();
  static std::string folder;
  folder = templ;
  ::setenv("VELTA_ROOT", (folder + "/root").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  SetTraceSink([](std::string_view) {});
  return folder;
}

}  // namespace velta::update::fuzz
