#include "design/services/registry_helpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <tuple>

#include "design/services/tests/test_installation.h"
#include "platform/folders.h"
#include "platform/keystore.h"

namespace velta::design {
namespace {

using platform::KeyScope;
using platform::KeyStore;
using platform::KeyStoreError;
using testing::TestInstallation;

constexpr std::u16string_view kKey = u"Software\\Velta\\Test";

TEST(RegistryHelpers, ReadersLeaveOutValueAloneWhenKeyOrValueIsMissing) {
  TestInstallation inst;
  for (RootKey root : {RootKey::Machine, RootKey::User}) {
    bool b = true;
    int32_t i = 42;
    std::u16string s = u"keep";
    double d = 2.5;
    EXPECT_FALSE(RegReadBool(root, kKey, b, u"B"));
    EXPECT_FALSE(RegReadInteger(root, kKey, i, u"I"));
    EXPECT_FALSE(RegReadString(root, kKey, s, u"S"));
    EXPECT_FALSE(RegReadDateTime(root, kKey, d, u"D"));
    EXPECT_TRUE(RegReadBoolDef(root, kKey, true, u"B"));
    EXPECT_FALSE(RegReadBoolDef(root, kKey, false, u"B"));
    // The key exists now, the value still not.
    ASSERT_TRUE(RegWriteString(root, kKey, u"x", u"Other"));
    EXPECT_FALSE(RegReadInteger(root, kKey, i, u"I"));
    EXPECT_EQ((std::tuple{b, i, s, d}), (std::tuple{true, 42, std::u16string(u"keep"), 2.5}));
  }
}

TEST(RegistryHelpers, WritersRoundTripInTheirScopeOnly) {
  TestInstallation inst;
  ASSERT_TRUE(RegWriteBool(RootKey::User, kKey, true, u"Flag"));
  ASSERT_TRUE(RegWriteInteger(RootKey::User, kKey, -7, u"Number"));
  ASSERT_TRUE(RegWriteString(RootKey::User, kKey, u"Grüße", u"Text"));
  bool b = false;
  int32_t i = 0;
  std::u16string s;
  EXPECT_TRUE(RegReadBool(RootKey::User, kKey, b, u"flag"));  // names without case
  EXPECT_TRUE(b);
  EXPECT_TRUE(RegReadInteger(RootKey::User, kKey, i, u"Number"));
  EXPECT_EQ(i, -7);
  EXPECT_TRUE(RegReadString(RootKey::User, u"software\\velta\\test", s, u"Text"));
  EXPECT_EQ(s, u"Grüße");
  EXPECT_FALSE(RegReadString(RootKey::Machine, kKey, s, u"Text"));
  // A Boolean is the integer 0 or 1; any other integer reads as true.
  EXPECT_EQ(KeyStore::Open(KeyScope::User).ReadInteger(kKey, u"Flag"), 1);
  ASSERT_TRUE(RegWriteBool(RootKey::User, kKey, false, u"Flag"));
  EXPECT_EQ(KeyStore::Open(KeyScope::User).ReadInteger(kKey, u"Flag"), 0);
  ASSERT_TRUE(RegWriteInteger(RootKey::User, kKey, 5, u"Flag"));
  EXPECT_TRUE(RegReadBoolDef(RootKey::User, kKey, false, u"Flag"));
}

TEST(RegistryHelpers, ValueOfAnotherKindRaises) {
  TestInstallation inst;
  ASSERT_TRUE(RegWriteString(RootKey::Machine, kKey, u"abc", u"V"));
  int32_t i = 0;
  double d = 0;
  EXPECT_THROW(RegReadInteger(RootKey::Machine, kKey, i, u"V"), KeyStoreError);
  EXPECT_THROW(RegReadDateTime(RootKey::Machine, kKey, d, u"V"), KeyStoreError);
  KeyStore::Open(KeyScope::Machine).WriteBinary(kKey, u"Short", {1, 2, 3});
  EXPECT_THROW(RegReadDateTime(RootKey::Machine, kKey, d, u"Short"), KeyStoreError);
}

TEST(RegistryHelpers, DateTimeRoundTripsToTheLastBit) {
  TestInstallation inst;
  const double values[] = {46005.123456789012345,
                           -693593.75,
                           0.0,
                           -0.0,
                           std::nextafter(1.0, 2.0),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max()};
  for (double v : values) {
    ASSERT_TRUE(RegWriteDateTime(RootKey::Machine, u"Software\\Velta", v, u"LastUpdateCheck"));
    double back = 1.0;
    ASSERT_TRUE(RegReadDateTime(RootKey::Machine, u"Software\\Velta", back, u"LastUpdateCheck"));
    EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << v;
  }
  // Stored as the double's 8 bytes, least significant first.
  ASSERT_TRUE(RegWriteDateTime(RootKey::Machine, u"Software\\Velta", 1.0, u"LastRemind"));
  EXPECT_EQ(KeyStore::Open(KeyScope::Machine).ReadBinary(u"Software\\Velta", u"LastRemind"),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(RegistryHelpers, DeleteValue) {
  TestInstallation inst;
  // Missing key: false.
  EXPECT_FALSE(RegDeleteValue(RootKey::Machine, kKey, u"V"));
  ASSERT_TRUE(RegWriteString(RootKey::Machine, kKey, u"a", u"V"));
  ASSERT_TRUE(RegWriteString(RootKey::Machine, kKey, u"b", u"W"));
  // Present value: deleted, true; the key and its other values stay.
  EXPECT_TRUE(RegDeleteValue(RootKey::Machine, kKey, u"v"));
  std::u16string s;
  EXPECT_FALSE(RegReadString(RootKey::Machine, kKey, s, u"V"));
  EXPECT_TRUE(RegReadString(RootKey::Machine, kKey, s, u"W"));
  // Key without the value: true.
  EXPECT_TRUE(RegDeleteValue(RootKey::Machine, kKey, u"V"));
  // The other scope does not have the key.
  EXPECT_FALSE(RegDeleteValue(RootKey::User, kKey, u"W"));
}

TEST(RegistryHelpers, DamagedStoreReadsAsMissingAndRefusesWrites) {
  TestInstallation inst;
  TestInstallation::WriteFile(platform::folders::MachineKeyStoreFile(), "{ damaged");
  std::u16string s = u"keep";
  EXPECT_FALSE(RegReadString(RootKey::Machine, kKey, s, u"V"));
  EXPECT_EQ(s, u"keep");
  EXPECT_FALSE(RegWriteString(RootKey::Machine, kKey, u"x", u"V"));
  EXPECT_FALSE(RegDeleteValue(RootKey::Machine, kKey, u"V"));
  EXPECT_EQ(GetInstallDir(), u"");
}

TEST(InstallationValues, InstallDirGetsOneTrailingDelimiter) {
  TestInstallation inst;
  EXPECT_EQ(GetInstallDir(), u"");
  struct Case {
    std::u16string stored, expected;
  };
  const Case cases[] = {
      {u"/opt/velta", u"/opt/velta/"},
      {u"/opt/velta/", u"/opt/velta/"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(RegWriteString(RootKey::Machine, kVeltaKey, c.stored, u"InstallDir"));
    EXPECT_EQ(GetInstallDir(), c.expected);
  }
  // Only the machine's value counts.
  ASSERT_TRUE(RegWriteString(RootKey::User, kVeltaKey, u"/home/x", u"InstallDir"));
  EXPECT_EQ(GetInstallDir(), u"");
  // A value of another kind is read as missing: GetInstallDir never raises.
  ASSERT_TRUE(RegWriteInteger(RootKey::Machine, kVeltaKey, 3, u"InstallDir"));
  EXPECT_EQ(GetInstallDir(), u"");
}

TEST(InstallationValues, LanguageFromUserThenMachineThenEnglish) {
  TestInstallation inst;
  EXPECT_EQ(ReadLanguage(), 1);
  ASSERT_TRUE(RegWriteInteger(RootKey::Machine, kVeltaKey, 0, u"Language"));
  EXPECT_EQ(ReadLanguage(), 0);
  ASSERT_TRUE(WriteLanguage(2));
  EXPECT_EQ(ReadLanguage(), 2);
  EXPECT_EQ(KeyStore::Open(KeyScope::User).ReadInteger(kVeltaKey, u"Language"), 2);
  EXPECT_EQ(KeyStore::Open(KeyScope::Machine).ReadInteger(kVeltaKey, u"Language"), 0);
}

// The tests compare only the mode's answer: the access code is never printed.
TEST(InstallationValues, SupervisorModeNeedsTheExactCode) {
  TestInstallation inst;
  const std::u16string code = std::u16string(u"XhjsdVNY") + u"4f1c6e20d93b5a87e2c40f9b16d3a5e8";
  EXPECT_FALSE(IsSupervisorMode());
  ASSERT_TRUE(RegWriteString(RootKey::User, kSupervisorKey, code, u"EnableQKT"));
  EXPECT_TRUE(IsSupervisorMode());

  std::u16string other_case = code;
  other_case[0] = u'x';
  const std::u16string wrong[] = {other_case, code + u" ", code.substr(1), u""};
  for (const std::u16string& w : wrong) {
    ASSERT_TRUE(RegWriteString(RootKey::User, kSupervisorKey, w, u"EnableQKT"));
    EXPECT_FALSE(IsSupervisorMode());
  }
  // The machine's value is not the user's switch.
  ASSERT_TRUE(RegDeleteValue(RootKey::User, kSupervisorKey, u"EnableQKT"));
  ASSERT_TRUE(RegWriteString(RootKey::Machine, kSupervisorKey, code, u"EnableQKT"));
  EXPECT_FALSE(IsSupervisorMode());
}

TEST(InstallationValues, SupervisorAccessCodeIsAMachineSetting) {
  TestInstallation inst;
  const std::u16string builtin = std::u16string(u"XhjsdVNY") + u"4f1c6e20d93b5a87e2c40f9b16d3a5e8";
  ASSERT_TRUE(RegWriteString(RootKey::Machine, kSupervisorKey, u"site-code-17", u"AccessCode"));
  ASSERT_TRUE(RegWriteString(RootKey::User, kSupervisorKey, builtin, u"EnableQKT"));
  EXPECT_FALSE(IsSupervisorMode());
  ASSERT_TRUE(RegWriteString(RootKey::User, kSupervisorKey, u"site-code-17", u"EnableQKT"));
  EXPECT_TRUE(IsSupervisorMode());
  // An empty code never opens the mode.
  ASSERT_TRUE(RegWriteString(RootKey::Machine, kSupervisorKey, u"", u"AccessCode"));
  ASSERT_TRUE(RegWriteString(RootKey::User, kSupervisorKey, u"", u"EnableQKT"));
  EXPECT_FALSE(IsSupervisorMode());
}

}  // namespace
}  // namespace velta::design
