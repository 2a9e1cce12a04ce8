/*
 * Checks when supervisor mode is on: the user's EnableQKT value must equal the access code, and an
 * AccessCode value under the machine root replaces the built-in code. Each test sets up its own
 * temporary installation, changes the stored values and asks again, so the answer has to follow
 * the current values within one process.
 */
#include "design/services/registry_helpers.h"

#include <gtest/gtest.h>

#include "design/services/tests/test_installation.h"
#include "platform/registry_helpers.h"

namespace velta::design {
namespace registry_helpers_test {

using platform::RegDeleteValue;
using platform::RegWriteString;
using platform::RootKey;
using testing::TestInstallation;

// The tests compare only the mode's answer: the access code is never printed.
TEST(InstallationValues, SupervisorModeNeedsTheExactCode) {
  TestInstallation inst;
  const std::u16string code = std::u16string(u"XhjsdVNY") + u"4f1c6e20d93b5a87e2c40f9b16d3a5e8";
  EXPECT_FALSE(IsSupervisorMode());
  ASSERT_TRUE(RegWriteString(RootKey::User, kSupervisorKey, u"EnableQKT", code));
  EXPECT_TRUE(IsSupervisorMode());

  std::u16string other_case = code;
  other_case[0] = u'x';
  // Near misses: one letter in another case, a trailing blank, the first character missing, and
  // nothing at all. The comparison must not fold case, trim or accept a part.
  const std::u16string wrong[] = {other_case, code + u" ", code.substr(1), u""};
  for (const std::u16string& w : wrong) {
    ASSERT_TRUE(RegWriteString(RootKey::User, kSupervisorKey, u"EnableQKT", w));
    EXPECT_FALSE(IsSupervisorMode());
  }
  // The machine's value is not the user's switch.
  ASSERT_TRUE(RegDeleteValue(RootKey::User, kSupervisorKey, u"EnableQKT"));
  ASSERT_TRUE(RegWriteString(RootKey::Machine, kSupervisorKey, u"EnableQKT", code));
  EXPECT_FALSE(IsSupervisorMode());
}

TEST(InstallationValues, SupervisorAccessCodeIsAMachineSetting) {
  TestInstallation inst;
  const std::u16string builtin = std::u16string(u"XhjsdVNY") + u"4f1c6e20d93b5a87e2c40f9b16d3a5e8";
  ASSERT_TRUE(RegWriteString(RootKey::Machine, kSupervisorKey, u"AccessCode", u"site-code-17"));
  ASSERT_TRUE(RegWriteString(RootKey::User, kSupervisorKey, u"EnableQKT", builtin));
  // Once the machine has a code of its own, the built-in one no longer opens the mode.
  EXPECT_FALSE(IsSupervisorMode());
  ASSERT_TRUE(RegWriteString(RootKey::User, kSupervisorKey, u"EnableQKT", u"site-code-17"));
  EXPECT_TRUE(IsSupervisorMode());
  // An empty code never opens the mode.
  ASSERT_TRUE(RegWriteString(RootKey::Machine, kSupervisorKey, u"AccessCode", u""));
  ASSERT_TRUE(RegWriteString(RootKey::User, kSupervisorKey, u"EnableQKT", u""));
  // Both values are empty and therefore equal, so a bare comparison would not be enough to refuse
  // this.
  EXPECT_FALSE(IsSupervisorMode());
}

}  // namespace registry_helpers_test
}  // namespace velta::design
