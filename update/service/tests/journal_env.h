// The environment of the install journal's own tests: a private update
// environment with an install folder and the update folder that holds the
// journal.
#pragma once

#include <filesystem>

#include "platform/keystore.h"
#include "update/service/install_journal.h"
#include "update/shared/tests/update_env.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"

namespace velta::update::testing {

struct JournalEnv {
  UpdateEnv env;
  std::filesystem::path install = env.root() / "bin";
  JournalEnv() {
    std::filesystem::create_directories(install);
    platform::KeyStore::Open(RootKey::Machine).WriteString(kVeltaKey, kInstallDirValue, TextFromPath(install));
    InitUpdatePaths(UpdatePaths(), u"");
    std::filesystem::create_directories(Folder());
  }
  // The folder of the journal and its copy.
  std::filesystem::path Folder() const { return InstallJournalPath().parent_path(); }
};

}  // namespace velta::update::testing
