#include <gtest/gtest.h>

#include "update/shared/tests/update_env.h"
#include "update/shared/update_registry.h"

namespace velta::update {
namespace registry_test {

using testing::UpdateEnv;

TEST(UpdateRegistry, DeleteValueOnMissingKeyAndMissingValue) {
  UpdateEnv env;
  EXPECT_FALSE(RegDeleteValue(RootKey::Machine, u"Software\\Velta", u"X"));
  ASSERT_TRUE(RegWriteString(RootKey::Machine, u"Software\\Velta", u"Y", u"1"));
  EXPECT_TRUE(RegDeleteValue(RootKey::Machine, u"Software\\Velta", u"X"));
  EXPECT_TRUE(RegDeleteValue(RootKey::Machine, u"software\\VELTA", u"y"));
  std::u16string s;
  EXPECT_FALSE(RegReadString(RootKey::Machine, u"Software\\Velta", u"Y", s));
}

TEST(UpdateRegistry, DateTimeRoundTripsToTheLastBitAndKindsAreChecked) {
  UpdateEnv env;
  const double t = 45123.123456789012345;
  ASSERT_TRUE(RegWriteDateTime(RootKey::Machine, u"Software\\Velta", u"LastRemind", t));
  double back = 0;
  ASSERT_TRUE(RegReadDateTime(RootKey::Machine, u"Software\\Velta", u"LastRemind", back));
  EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(t));
  double untouched = 7;
  EXPECT_FALSE(RegReadDateTime(RootKey::Machine, u"Software\\Velta", u"None", untouched));
  EXPECT_EQ(untouched, 7);
  RegWriteString(RootKey::Machine, u"Software\\Velta", u"Text", u"x");
  EXPECT_THROW(RegReadDateTime(RootKey::Machine, u"Software\\Velta", u"Text", back), platform::KeyStoreError);
  EXPECT_TRUE(RegReadBoolDef(RootKey::User, u"Software\\Velta", u"None", true));
  EXPECT_EQ(ReadUpdateOptionInteger(u"None", 5), 5);
  EXPECT_EQ(ReadUpdateOptionString(u"Text2", u"d"), u"d");
}

}  // namespace registry_test
}  // namespace velta::update
