/*
 * Tests how %g, %d and %s are filled in translated texts, and the number format behind %g. The
 * decimal separator comes from one of two explicit settings, so the expected texts do not hang on
 * the machine's locale. Other percent signs must come through unchanged, and arguments of the
 * wrong number or kind must be refused by both the optional and the throwing call.
 */
#include "design/services/text_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace velta::design {
namespace text_format_test {
namespace {

platform::UniFormatSettings Punkt() {
  platform::UniFormatSettings s;
  s.DecimalSeparator = u'.';
  return s;
}
platform::UniFormatSettings Komma() {
  platform::UniFormatSettings s;
  s.DecimalSeparator = u',';
  return s;
}

TEST(TextFormat, FillsPlaceholdersInOrderWithTheSettingsSeparator) {
  EXPECT_EQ(FormatText(u"The minimum edge distances must be %g mm", {80.0}, Punkt()),
            u"The minimum edge distances must be 80 mm");
  EXPECT_EQ(FormatText(u"The minimum edge distances must be %g mm", {82.5}, Komma()),
            u"The minimum edge distances must be 82,5 mm");
  EXPECT_EQ(FormatText(u"(%g mm - %g mm)", {40.0, 125.5}, Punkt()), u"(40 mm - 125.5 mm)");
  EXPECT_EQ(FormatText(u"%s has %d anchors", {u"Group", int32_t{4}}, Punkt()), u"Group has 4 anchors");
  EXPECT_EQ(FormatText(u"no placeholders", {}, Punkt()), u"no placeholders");
}

TEST(TextFormat, OtherPercentSignsStayAsTheyStand) {
  // A translated text is never a printf format: "%n", "%x", "%%", "%5.2f"
  // and a trailing "%" are plain characters.
  EXPECT_EQ(FormatText(u"100 % %n %x %% %5.2f %g %", {1.5}, Punkt()), u"100 % %n %x %% %5.2f 1.5 %");
  // No percent sign here is followed by g, d or s, and the last one has nothing after it.
  EXPECT_EQ(CountPlaceholders(u"%n%x%%%"), 0);
  EXPECT_EQ(CountPlaceholders(u"%g%d%s"), 3);
}

TEST(TextFormat, CountAndKindMismatchesAreErrors) {
  struct Row {
    const char16_t* text;
    std::vector<TTextArg> args;
  };
  // The whole-number test has to refuse NaN as well as 1.5, since NaN has no integer value to
  // convert to.
  const std::vector<Row> rows = {
      {u"%g", {}},            // too few arguments
      {u"plain", {1.0}},      // too many
      {u"%g and %g", {1.0}},  // one missing
      {u"%s", {2.0}},         // number for a text
      {u"%g", {u"x"}},        // text for a number
      {u"%d", {1.5}},         // not a whole number
      {u"%d", {std::numeric_limits<double>::quiet_NaN()}},
  };
  for (const auto& r : rows) {
    // The first two characters label the failing row, so each text in the table needs at least
    // two.
    EXPECT_FALSE(TryFormatText(r.text, r.args, Punkt()).has_value()) << std::string(r.text, r.text + 2);
    EXPECT_THROW(FormatText(r.text, r.args, Punkt()), ETextFormatError);
  }
}

TEST(TextFormat, WholeNumbersAndSpecialValues) {
  EXPECT_EQ(FormatText(u"%d", {3.0}, Punkt()), u"3");
  EXPECT_EQ(FormatText(u"%g", {int32_t{-7}}, Punkt()), u"-7");
  // The sum is 0.30000000000000004 as a double; rounding to 15 significant digits gives 0.3.
  EXPECT_EQ(FormatText(u"%g", {0.1 + 0.2}, Punkt()), u"0.3");
  EXPECT_EQ(FormatText(u"%g", {std::numeric_limits<double>::infinity()}, Punkt()), u"INF");
  // 1e20 needs 21 digits and changes to exponent form, while the 15 digits of 123456789012345
  // below stay plain.
  EXPECT_EQ(FormatZahl(1e20, Punkt()), u"1E20");
  // Whole numbers and short decimals stay in plain notation.
  struct Row {
    double v;
    const char16_t* text;
  };
  for (const Row& r :
       {Row{80, u"80"}, Row{100, u"100"}, Row{120, u"120"}, Row{0, u"0"}, Row{-0.0, u"0"}, Row{82.5, u"82,5"},
        Row{-1500, u"-1500"}, Row{1.0 / 3.0, u"0,333333333333333"}, Row{0.0001, u"0,0001"},
        Row{123456789012345.0, u"123456789012345"}, Row{2.0 / 3.0 * 1000, u"666,666666666667"}}) {
    EXPECT_EQ(FormatZahl(r.v, Komma()), r.text) << r.v;
  }
}

}  // namespace
}  // namespace text_format_test
}  // namespace velta::design
