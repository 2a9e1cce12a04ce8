/*
 * Runs the typed read, write and delete helpers against actual key store files, which two
 * environment variables redirect into a temporary folder. A test begins with its own
 * TestInstallation, so it starts with empty stores and nothing leaks from one test to the next.
 * Values go in and come back through the helpers; where matching mistakes in writer and reader
 * could cancel out, KeyStore is opened directly to see what was stored. The later tests cover the
 * functions built on top, for the install folder and the language, and which scope they consult.
 */
#include "platform/registry_helpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <tuple>

#include "platform/folders.h"
#include "platform/keystore.h"
#include "platform/testing/temp_dir.h"

namespace velta::platform {
namespace registry_helpers_test {

// Both key stores of a private installation.
class TestInstallation {
 public:
  TestInstallation()
      : root_env_("VELTA_ROOT", (dir_ / "root").string()), config_env_("XDG_CONFIG_HOME", (dir_ / "config").string()) {}
  static void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

 private:
  // Must stay the first member: the initialisers of the two variables below read dir_, and
  // destruction in reverse order ends both overrides before the folder goes.
  testing::TempDir dir_;
  testing::ScopedEnv root_env_;
  testing::ScopedEnv config_env_;
};

constexpr std::u16string_view kKey = u"Software\\Velta\\Test";

TEST(RegistryHelpers, ReadersLeaveOutValueAloneWhenKeyOrValueIsMissing) {
  TestInstallation inst;
  for (RootKey root : {RootKey::Machine, RootKey::User}) {
    // The starting values differ from false, 0, empty and 0.0, so a reader that clears its output
    // on failure is caught below.
    bool b = true;
    int32_t i = 42;
    std::u16string s = u"keep";
    double d = 2.5;
    EXPECT_FALSE(RegReadBool(root, kKey, u"B", b));
    EXPECT_FALSE(RegReadInteger(root, kKey, u"I", i));
    EXPECT_FALSE(RegReadString(root, kKey, u"S", s));
    EXPECT_FALSE(RegReadDateTime(root, kKey, u"D", d));
    // Both defaults are tried, since one alone would also pass with a constant result.
    EXPECT_TRUE(RegReadBoolDef(root, kKey, u"B", true));
    EXPECT_FALSE(RegReadBoolDef(root, kKey, u"B", false));
    // The key exists now, the value still not.
    ASSERT_TRUE(RegWriteString(root, kKey, u"Other", u"x"));
    EXPECT_FALSE(RegReadInteger(root, kKey, u"I", i));
    EXPECT_EQ((std::tuple{b, i, s, d}), (std::tuple{true, 42, std::u16string(u"keep"), 2.5}));
  }
}

TEST(RegistryHelpers, WritersRoundTripInTheirScopeOnly) {
  TestInstallation inst;
  ASSERT_TRUE(RegWriteBool(RootKey::User, kKey, u"Flag", true));
  ASSERT_TRUE(RegWriteInteger(RootKey::User, kKey, u"Number", -7));
  ASSERT_TRUE(RegWriteString(RootKey::User, kKey, u"Text", u"Grüße"));
  bool b = false;
  int32_t i = 0;
  std::u16string s;
  EXPECT_TRUE(RegReadBool(RootKey::User, kKey, u"flag", b));  // names without case
  EXPECT_TRUE(b);
  EXPECT_TRUE(RegReadInteger(RootKey::User, kKey, u"Number", i));
  EXPECT_EQ(i, -7);
  EXPECT_TRUE(RegReadString(RootKey::User, u"software\\velta\\test", u"Text", s));
  EXPECT_EQ(s, u"Grüße");
  EXPECT_FALSE(RegReadString(RootKey::Machine, kKey, u"Text", s));
  // A Boolean is the integer 0 or 1; any other integer reads as true.
  EXPECT_EQ(KeyStore::Open(KeyScope::User).ReadInteger(kKey, u"Flag"), 1);
  ASSERT_TRUE(RegWriteBool(RootKey::User, kKey, u"Flag", false));
  EXPECT_EQ(KeyStore::Open(KeyScope::User).ReadInteger(kKey, u"Flag"), 0);
  // The default passed below is false, so a true result can come only from the stored 5.
  ASSERT_TRUE(RegWriteInteger(RootKey::User, kKey, u"Flag", 5));
  EXPECT_TRUE(RegReadBoolDef(RootKey::User, kKey, u"Flag", false));
}

TEST(RegistryHelpers, ValueOfAnotherKindRaises) {
  TestInstallation inst;
  ASSERT_TRUE(RegWriteString(RootKey::Machine, kKey, u"V", u"abc"));
  int32_t i = 0;
  double d = 0;
  // A wrong kind raises, whereas a missing value just returns false and leaves the output alone.
  EXPECT_THROW(RegReadInteger(RootKey::Machine, kKey, u"V", i), KeyStoreError);
  EXPECT_THROW(RegReadDateTime(RootKey::Machine, kKey, u"V", d), KeyStoreError);
  // Binary is the kind a date is stored as, but 3 bytes cannot make up a double's 8, so the length
  // must be checked too.
  KeyStore::Open(KeyScope::Machine).WriteBinary(kKey, u"Short", {1, 2, 3});
  EXPECT_THROW(RegReadDateTime(RootKey::Machine, kKey, u"Short", d), KeyStoreError);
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
    ASSERT_TRUE(RegWriteDateTime(RootKey::Machine, u"Software\\Velta", u"LastUpdateCheck", v));
    // 1.0 is not among the values, so a reader that leaves its output untouched cannot pass.
    double back = 1.0;
    ASSERT_TRUE(RegReadDateTime(RootKey::Machine, u"Software\\Velta", u"LastUpdateCheck", back));
    // Bits are compared because 0.0 == -0.0 would hide a lost sign.
    EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << v;
  }
  // Stored as the double's 8 bytes, least significant first.
  ASSERT_TRUE(RegWriteDateTime(RootKey::Machine, u"Software\\Velta", u"LastRemind", 1.0));
  // 1.0 has the bit pattern 0x3FF0000000000000, hence six zero bytes, then F0 and 3F.
  EXPECT_EQ(KeyStore::Open(KeyScope::Machine).ReadBinary(u"Software\\Velta", u"LastRemind"),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(RegistryHelpers, DeleteValue) {
  TestInstallation inst;
  // Missing key: false.
  EXPECT_FALSE(RegDeleteValue(RootKey::Machine, kKey, u"V"));
  ASSERT_TRUE(RegWriteString(RootKey::Machine, kKey, u"V", u"a"));
  ASSERT_TRUE(RegWriteString(RootKey::Machine, kKey, u"W", u"b"));
  // Present value: deleted, true; the key and its other values stay.
  EXPECT_TRUE(RegDeleteValue(RootKey::Machine, kKey, u"v"));
  std::u16string s;
  EXPECT_FALSE(RegReadString(RootKey::Machine, kKey, u"V", s));
  EXPECT_TRUE(RegReadString(RootKey::Machine, kKey, u"W", s));
  // Key without the value: true.
  EXPECT_TRUE(RegDeleteValue(RootKey::Machine, kKey, u"V"));
  // The other scope does not have the key.
  EXPECT_FALSE(RegDeleteValue(RootKey::User, kKey, u"W"));
}

TEST(RegistryHelpers, DamagedStoreReadsAsMissingAndRefusesWrites) {
  TestInstallation inst;
  TestInstallation::WriteFile(platform::folders::MachineKeyStoreFile(), "{ damaged");
  std::u16string s = u"keep";
  EXPECT_FALSE(RegReadString(RootKey::Machine, kKey, u"V", s));
  EXPECT_EQ(s, u"keep");
  EXPECT_FALSE(RegWriteString(RootKey::Machine, kKey, u"V", u"x"));
  EXPECT_FALSE(RegDeleteValue(RootKey::Machine, kKey, u"V"));
  EXPECT_EQ(GetInstallDir(), u"");
}

TEST(InstallationValues, InstallDirGetsOneTrailingDelimiter) {
  TestInstallation inst;
  EXPECT_EQ(GetInstallDir(), u"");
  struct Case {
    std::u16string stored, expected;
  };
  // An empty value must stay empty: adding the delimiter would turn it into "/", the root of the
  // file system.
  const Case cases[] = {
      {u"/opt/velta", u"/opt/velta/"},
      {u"/opt/velta/", u"/opt/velta/"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(RegWriteString(RootKey::Machine, kVeltaKey, u"InstallDir", c.stored));
    EXPECT_EQ(GetInstallDir(), c.expected);
  }
  // Only the machine's value counts.
  ASSERT_TRUE(RegWriteString(RootKey::User, kVeltaKey, u"InstallDir", u"/home/x"));
  // The machine's value is still the empty string from the last case, so a fall back to the user's
  // would show up here.
  EXPECT_EQ(GetInstallDir(), u"");
  // A value of another kind is read as missing: GetInstallDir never raises.
  ASSERT_TRUE(RegWriteInteger(RootKey::Machine, kVeltaKey, u"InstallDir", 3));
  EXPECT_EQ(GetInstallDir(), u"");
}

TEST(InstallationValues, LanguageFromUserThenMachineThenEnglish) {
  TestInstallation inst;
  EXPECT_EQ(ReadLanguage(), 1);
  ASSERT_TRUE(RegWriteInteger(RootKey::Machine, kVeltaKey, u"Language", 0));
  // 0 is a language of its own and must not be taken for a missing value, which would give 1.
  EXPECT_EQ(ReadLanguage(), 0);
  ASSERT_TRUE(WriteLanguage(2));
  EXPECT_EQ(ReadLanguage(), 2);
  // WriteLanguage changes the user's store only; the machine's 0 stays as the fallback.
  EXPECT_EQ(KeyStore::Open(KeyScope::User).ReadInteger(kVeltaKey, u"Language"), 2);
  EXPECT_EQ(KeyStore::Open(KeyScope::Machine).ReadInteger(kVeltaKey, u"Language"), 0);
}

}  // namespace registry_helpers_test
}  // namespace velta::platform
