#include "objectstore/settings.h"

#include <gtest/gtest.h>

#include "platform/number_format.h"
#include "objectstore/tests/store_test_util.h"

namespace velta::store {
namespace {

using testing::MessageCapture;

TEST(Settings, StartValuesAndScopedSwitches) {
  EXPECT_TRUE(UniSettings().UniErrorsAsMessages);
  EXPECT_EQ(UniSettings().UniCompressMode, TCompressMode::Fast);
  {
    UniExceptionModeGuard raise;
    EXPECT_FALSE(UniSettings().UniErrorsAsMessages);
    EXPECT_FALSE(UniSettings().UniIndexErrorsAsMessages);
    EXPECT_FALSE(UniSettings().UniValueMessages);
  }
  EXPECT_TRUE(UniSettings().UniErrorsAsMessages);
  EXPECT_TRUE(UniSettings().UniValueMessages);
}

TEST(Settings, CheckIndexReportsOrRaises) {
  MessageCapture msgs;
  EXPECT_TRUE(CheckIndex(0, 0));
  EXPECT_FALSE(CheckIndex(0, -1));
  ASSERT_EQ(msgs.messages.size(), 1u);
  EXPECT_EQ(msgs.Last(),
            "Der angegebene Index liegt außerhalb der Grenzwerte.  -  Index: 0, Maximal möglicher Wert: -1");
  EXPECT_EQ(msgs.messages.back().type, kDlgError);
  UniSettings().UniIndexErrorsAsMessages = false;
  EXPECT_THROW(CheckIndex(5, 4), EUniListIndexError);
}

TEST(Settings, MinMaxChecksFormatThreeDecimals) {
  MessageCapture msgs;
  platform::UniFormat().DecimalSeparator = u',';
  EXPECT_FALSE(CheckMinValue(0, 1.5, 2.0));
  EXPECT_EQ(msgs.Last(),
            "Der neue Wert (1,500) ist kleiner als der minimal erforderliche Wert von 2,000. Der Wert wird nicht "
            "übernommen.");
  EXPECT_FALSE(CheckMaxValue(0, 3.0, 2.0));
  EXPECT_EQ(msgs.Last(),
            "Der neue Wert (3,000) ist größer als der maximal zulässige Wert von 2,000. Der Wert wird nicht "
            "übernommen.");
  EXPECT_EQ(msgs.messages.back().type, kDlgWarning);
  UniSettings().UniValueMessages = false;
  EXPECT_FALSE(CheckMinValue(0, 1.5, 2.0));
  EXPECT_EQ(msgs.messages.size(), 2u);
  EXPECT_TRUE(CheckMinValue(0, 2.0, 2.0));
}

TEST(Settings, HookFailureYieldsZero) {
  UniSettingsGuard g;
  UniSettings().UniMessageHook = [](const std::u16string&, int, int, int) -> int { throw std::runtime_error("x"); };
  EXPECT_EQ(ShowUniMessage(u"m", 0, 4), 0);
  UniSettings().UniMessageHook = [](const std::u16string&, int, int, int) { return 6; };
  EXPECT_EQ(ShowUniMessage(u"m", 3, 3), kResultYes);
}

TEST(Settings, KindNamesWidthsAndSmallHelpers) {
  EXPECT_EQ(GetPropertyKindName(0), u"pkText");
  EXPECT_EQ(GetPropertyKindName(26), u"");
  EXPECT_EQ(GetPropertyKindName(30), u"pkMultiList");
  EXPECT_EQ(GetPropertyKindName(31 + 128), u"pkWideString");
  EXPECT_EQ(GetPropertyKindName(40), u"");
  EXPECT_EQ(GetCharNLength(1), 5);
  EXPECT_EQ(GetCharNLength(7), 100);
  EXPECT_EQ(GetCharNLength(8), 0);
  uint8_t v = 0;
  SetBit_Byte(v, 9, true);
  EXPECT_EQ(v, 0);
  SetBit_Byte(v, 33, true);  // 33 mod 32 = 1
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(IsBitSet_Integer(1, 32));
  EXPECT_FALSE(TextIsTrue(u"true"));
  EXPECT_TRUE(TextIsTrue(u"Ja"));
  EXPECT_TRUE(TextIsTrue(u"1"));
  EXPECT_EQ(CompareFloat(1.0, 1.0 + 1e-16), 0);
  EXPECT_EQ(CompareFloat(2.0, 1.0), 1);
  EXPECT_EQ(CompareFloat(1.0, 2.0), -1);
  EXPECT_TRUE(IsSingleRange(-3.3e38));
  EXPECT_FALSE(IsSingleRange(-3.4e38));
  EXPECT_EQ(BoolToJaNein(true), u"Ja");
  EXPECT_EQ(BoolToStr01(false), u"0");
  double t = 0.5 + 0.4 / 86400.0 + 3.0;  // 12:00:00.400 on day 3
  RoundTimeToSeconds(t);
  EXPECT_DOUBLE_EQ(t, 0.5);
  double dt = 3.5 + 0.4 / 86400.0;
  RoundDateTimeToSeconds(dt);
  EXPECT_DOUBLE_EQ(dt, 3.5);
}

TEST(Settings, AccessCheckHonoursTheLimit) {
  UniSettingsGuard g;
  EXPECT_TRUE(CheckAccess(akRead, 0b10));
  EXPECT_FALSE(CheckAccess(akWrite, 0b10));
  UniSettings().UniAccessLimit = akNavigate;
  EXPECT_FALSE(CheckAccess(akRead, 0b10));
  EXPECT_TRUE(CheckAccess(akExecute, 1 << 7));
}

TEST(Settings, MaskMatching) {
  constexpr int32_t kStar = 1 << 3, kWhole = 1 << 2, kCase = 1 << 1;
  struct Case {
    int32_t options;
    const char16_t* text;
    const char16_t* mask;
    bool match;
  };
  const Case cases[] = {
      {0, u"anything", u"*", true},
      {0, u"anything", u"*.*", true},
      {kStar, u"xxabyy", u"ab*", true},
      {kStar, u"ab", u"ab*", true},
      {kStar, u"b", u"*b", false},
      {kStar, u"ab", u"*b", true},
      {0, u"xxa?cyy", u"a?c", true},
      {0, u"xxabcyy", u"a?c", true},
      {kWhole, u"xabcx", u"a?c", false},
      {kWhole, u"abc", u"a?c", true},
      {0, u"ABC", u"abc", true},
      {kCase, u"ABC", u"abc", false},
      {kStar | kWhole, u"abcd", u"ab*", true},
      {kStar | kWhole, u"xabcd", u"ab*", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesSearchMask(c.options, c.text, c.mask), c.match)
        << testing::Utf8(c.text) << " / " << testing::Utf8(c.mask);
  }
}

}  // namespace
}  // namespace velta::store
