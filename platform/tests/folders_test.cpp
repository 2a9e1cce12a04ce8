/*
 * Checks how the folder functions derive their paths from VELTA_ROOT, the XDG variables, HOME and
 * TMPDIR. Each test sets the variables it depends on before its first call and compares the
 * results with paths built from those values. The root differs between tests, so a root remembered
 * from one would fail another in the same process.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

namespace folders_test {

namespace fs = std::filesystem;
namespace folders = velta::platform::folders;
using velta::platform::SharedFolder;
using velta::testing::ScopedEnv;
using velta::testing::TempDir;

TEST(Folders, AllDeriveFromRootAndXdgVariables) {
  TempDir dir;
  // CreateTree() below makes real folders from these settings, so they must point into dir first.
  // Declared after dir, the guards are destroyed before it.
  ScopedEnv root("VELTA_ROOT", (dir / "inst").string());
  ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  ScopedEnv tmp("TMPDIR", (dir / "tmp").string());

  const fs::path r = dir / "inst";
  EXPECT_EQ(folders::Root(), r);
  EXPECT_EQ(folders::InstallDir(), r / "bin");
  EXPECT_EQ(folders::CommonFilesDir(), r / "common");
  EXPECT_EQ(folders::SharedDir(), r / "common" / "Velta Shared");
  struct Case {
    SharedFolder f;
    const char* name;
  };
  // This list and the one after CreateTree() are written by hand: a new SharedFolder value is
  // covered only once it is added to both.
  for (const Case& c : {Case{SharedFolder::Bibliotheken, "Bibliotheken"}, Case{SharedFolder::Daten, "Daten"},
                        Case{SharedFolder::Bilder, "Bilder"}, Case{SharedFolder::Dokumente, "Dokumente"},
                        Case{SharedFolder::Changelog, "Changelog"}, Case{SharedFolder::Logs, "Logs"},
                        Case{SharedFolder::DownloadTemp, "DownloadTemp"}}) {
    EXPECT_EQ(folders::Shared(c.f), r / "common" / "Velta Shared" / c.name);
  }
  EXPECT_EQ(folders::CommonAppDataDir(), r / "programdata");
  EXPECT_EQ(folders::UpdateDir(), r / "programdata" / "Velta Shared" / "Update");
  EXPECT_EQ(folders::UserAppDataDir(), dir / "data" / "velta");
  EXPECT_EQ(folders::UserSharedDir(), dir / "data" / "velta" / "Velta Shared");
  EXPECT_EQ(folders::UserConfigDir(), dir / "config" / "velta");
  EXPECT_EQ(folders::TempDir(), dir / "tmp");
  EXPECT_EQ(folders::MachineKeyStoreFile(), r / "registry" / "machine.json");
  EXPECT_EQ(folders::UserKeyStoreFile(), dir / "config" / "velta" / "registry.json");

  folders::CreateTree();
  for (SharedFolder f : {SharedFolder::Bibliotheken, SharedFolder::Daten, SharedFolder::Bilder, SharedFolder::Dokumente,
                         SharedFolder::Changelog, SharedFolder::Logs, SharedFolder::DownloadTemp}) {
    EXPECT_TRUE(fs::is_directory(folders::Shared(f)));
  }
  EXPECT_TRUE(fs::is_directory(folders::UpdateDir()));
  EXPECT_TRUE(fs::is_directory(folders::UserSharedDir()));
}

TEST(Folders, RelativeOrMissingXdgVariablesFallBackToHome) {
  TempDir dir;
  ScopedEnv home("HOME", dir.path().string());
  // A relative XDG path counts as unset, just like the missing variable below, and an empty TMPDIR
  // gives /tmp.
  ScopedEnv data("XDG_DATA_HOME", std::string("relative/data"));
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv tmp("TMPDIR", std::string(""));
  EXPECT_EQ(folders::UserAppDataDir(), dir / ".local" / "share" / "velta");
  EXPECT_EQ(folders::UserConfigDir(), dir / ".config" / "velta");
  EXPECT_EQ(folders::TempDir(), fs::path("/tmp"));
}

TEST(Folders, RelativeRootIsMadeAbsolute) {
  // The relative value is joined to the current folder and its dots are resolved: from /w it gives
  // /w/some/stage.
  ScopedEnv root("VELTA_ROOT", std::string("some/stage/../stage"));
  EXPECT_EQ(folders::Root(), (fs::current_path() / "some/stage").lexically_normal());
}

}  // namespace folders_test
