// The report switches in the user's key store.
#include "Ausdruckbibliothek/SharedUnits/report_switches.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/keystore.h"

namespace velta::print {
namespace report_switches_test {

class ReportSwitches : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart, the test name the tests
    // within one program. Process 4711 would run the second test in
    // velta_switches_4711_EachSwitchHasItsValue.
    dir_ = std::filesystem::temp_directory_path() / ("velta_switches_" + std::to_string(getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so an aborted run may have left a directory of this name. Its
    // old values would break the first test, which starts from a store without the key.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "config");
    std::filesystem::create_directories(dir_ / "root");
    // The last argument 1 replaces a value already set in the environment, so the variables of the
    // session that starts the tests do not win. This has to happen before a test body opens a key
    // store.
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("VELTA_ROOT", (dir_ / "root").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ReportSwitches, AllFalseWithoutKeyAndFirstWriteCreatesIt) {
  // Opened while the key is still missing and kept for the whole test: the checks after the first
  // write go through this same object, so it has to see what the setter stored through its own
  // access.
  platform::KeyStore user = platform::KeyStore::Open(platform::KeyScope::User);
  EXPECT_FALSE(user.KeyExists(kReportOptionsKey));
  EXPECT_FALSE(GetReportAddUnternehmensprofil());
  EXPECT_FALSE(GetReportAddKatalogseiten());
  EXPECT_FALSE(GetReportAddZulassung());
  EXPECT_FALSE(GetReportAddZertifikat());
  EXPECT_FALSE(GetReportAddSicherheitsdaten());

  EXPECT_TRUE(SetReportAddZulassung(true));
  EXPECT_TRUE(user.KeyExists(kReportOptionsKey));
  // Comparing the whole list of names shows that a setter writes its own value and does not fill
  // in the other four.
  EXPECT_EQ(user.ValueNames(kReportOptionsKey), std::vector<std::u16string>{u"Report_AddZulassung"});
  EXPECT_EQ(user.ReadInteger(kReportOptionsKey, u"Report_AddZulassung"), 1);
  EXPECT_TRUE(GetReportAddZulassung());
  EXPECT_FALSE(GetReportAddZertifikat());
  // The machine scope is never touched.
  EXPECT_FALSE(platform::KeyStore::Open(platform::KeyScope::Machine).KeyExists(kReportOptionsKey));
}

TEST_F(ReportSwitches, EachSwitchHasItsValue) {
  struct Case {
    bool (*set)(bool);
    bool (*get)();
    const char16_t* name;
  } cases[] = {
      {SetReportAddUnternehmensprofil, GetReportAddUnternehmensprofil, u"Report_AddUnternehmensprofil"},
      {SetReportAddKatalogseiten, GetReportAddKatalogseiten, u"Report_AddKatalogseiten"},
      {SetReportAddZulassung, GetReportAddZulassung, u"Report_AddZulassung"},
      {SetReportAddZertifikat, GetReportAddZertifikat, u"Report_AddZertifikat"},
      {SetReportAddSicherheitsdaten, GetReportAddSicherheitsdaten, u"Report_AddSicherheitsdaten"},
  };
  platform::KeyStore user = platform::KeyStore::Open(platform::KeyScope::User);
  for (const Case& c : cases) {
    EXPECT_TRUE(c.set(true));
    EXPECT_TRUE(c.get());
    EXPECT_EQ(user.ReadInteger(kReportOptionsKey, c.name), 1);
    EXPECT_TRUE(c.set(false));
    EXPECT_FALSE(c.get());
    EXPECT_EQ(user.ReadInteger(kReportOptionsKey, c.name), 0);
  }
  // Any value other than 0 reads as true.
  user.WriteInteger(kReportOptionsKey, u"Report_AddKatalogseiten", 7);
  // The loop left this switch at 0, so true can only come from the 7 written directly.
  EXPECT_TRUE(GetReportAddKatalogseiten());
  user.WriteInteger(kReportOptionsKey, u"report_addkatalogseiten", -1);  // names without case
  EXPECT_TRUE(GetReportAddKatalogseiten());
}

}  // namespace report_switches_test
}  // namespace velta::print
