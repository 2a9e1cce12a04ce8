#include <gtest/gtest.h>

#include <vector>

#include "platform/keystore.h"
#include "update/shared/tests/update_env.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"

namespace velta::update {
namespace paths_test {
namespace {

using testing::UpdateEnv;

std::u16string Root(const UpdateEnv& env) { return TextFromPath(env.root()) + u"/"; }

TEST(UpdatePaths, FoldersEndWithASlashAndNothingIsCreated) {
  UpdateEnv env;
  TUpdatePaths p;
  InitUpdatePaths(p, u"update.example.com/update");
  const std::u16string r = Root(env);
  const std::vector<std::pair<std::u16string, std::u16string>> expected = {
      {p.CommonFilesDir, r + u"common/"},
      {p.CommonFilesCustomerDir, r + u"common/Velta Shared/"},
      {p.ProgramFilesDir, r + u"programs/"},
      {p.ProgramFilesCustomerDir, r + u"programs/Velta Haltwerk AG/"},  // no "InstallDir"
      {p.TempDownloadDir, r + u"common/Velta Shared/DownloadTemp/"},
      {p.LogDir, r + u"common/Velta Shared/Logs/"},
      {p.CommonAppDataDir, r + u"programdata/"},
      {p.CommonAppDataCustomerDir, r + u"programdata/Velta Shared/"},
      {p.CommonAppDataUpdateDir, r + u"programdata/Velta Shared/Update/"},
      {p.WindowsDir, r + u"sandbox/windows/"},
      {p.SystemDir, r + u"sandbox/windows/system/"},
  };
  for (const auto& [got, want] : expected) EXPECT_EQ(got, want);
  EXPECT_EQ(p.fIPAddress, u"update.example.com/update");
  EXPECT_FALSE(std::filesystem::exists(env.root()));
}

TEST(UpdatePaths, InstallFolderAndProgramPaths) {
  UpdateEnv env;
  // Without "InstallDir" the client paths start at a lone "/".
  EXPECT_EQ(GetCustomerInstallDir(), u"/");
  EXPECT_EQ(GetUpdateClientPath(), u"/Veltaupdate");

  platform::KeyStore::Open(RootKey::Machine).WriteString(kVeltaKey, kInstallDirValue, u"/opt/v");
  TUpdatePaths p;
  InitUpdatePaths(p, u"");
  EXPECT_EQ(p.ProgramFilesCustomerDir, u"/opt/v/");
  EXPECT_EQ(GetUpdateClientPath(), u"/opt/v/Veltaupdate");
  EXPECT_EQ(GetUpdateUpdaterPath(), u"/opt/v/Veltaselfup");
  EXPECT_EQ(GetClientAutostartCommand(), u"\"/opt/v/Veltaupdate\" -autostart");

  UpdatePaths().fIPAddress = u"host.example/update";
  EXPECT_EQ(BuildUpdateURL(u"Velta.zml"), u"http://host.example/update/Velta.zml");
}

TEST(UpdatePaths, LicenseReadFlagIsWrittenForTheUser) {
  UpdateEnv env;
  SetCustomerLicenseRead(true);
  bool v = false;
  ASSERT_TRUE(RegReadBool(RootKey::User, kVeltaKey, kLicenseReadValue, v));
  EXPECT_TRUE(v);
  SetCustomerLicenseRead(false);
  ASSERT_TRUE(RegReadBool(RootKey::User, kVeltaKey, kLicenseReadValue, v));
  EXPECT_FALSE(v);
}

}  // namespace
}  // namespace paths_test
}  // namespace velta::update
