// The general number format and the date-time helpers.
#include "platform/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace velta::platform {
namespace number_format_test {

TEST(Format, NumbersAndDates) {
  UniFormatSettings fs;
  fs.DecimalSeparator = u',';
  EXPECT_EQ(FormatFixed(-100000.0, 3, fs), u"-100000,000");
  // A value that rounds to zero shows no sign, whatever its own.
  EXPECT_EQ(FormatFixed(-0.0027, 2, fs), u"0,00");
  EXPECT_EQ(FormatFixed(-0.0, 0, fs), u"0");
  EXPECT_EQ(FormatFixed(-0.4, 0, fs), u"0");
  EXPECT_EQ(FormatFixed(-0.005001, 2, fs), u"-0,01");
  EXPECT_EQ(FormatGeneral(0.1, fs), u"0,1");
  EXPECT_EQ(FormatGeneral(1.0 / 3.0, fs), u"0,333333333333333");
  EXPECT_EQ(FormatGeneral(2.5, fs), u"2,5");
  EXPECT_EQ(FormatGeneral(1e20, fs), u"1E20");
  // Whole numbers stay whole numbers.
  EXPECT_EQ(FormatGeneral(80, fs), u"80");
  EXPECT_EQ(FormatGeneral(120, fs), u"120");
  EXPECT_EQ(FormatGeneral(1e-6, fs), u"1E-6");
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1753, 1, 1), -53688.0);
  EXPECT_EQ(FormatDate(36526.75, fs), u"01.01.2000");
  EXPECT_EQ(FormatTime(36526.75, fs), u"18:00:00");
  EXPECT_EQ(FormatDateTime(45000.5, fs), u"15.03.2023 12:00:00");
}

// The form of the input fields: trailing zeros dropped on request, a zero
// without its sign, a value that rounds to zero as the zero of its decimals.
TEST(Format, ShownAsTheFieldsShowIt) {
  UniFormatSettings fs;
  fs.DecimalSeparator = u',';
  struct Fall {
    double wert;
    int dezimalen;
    bool kuerzen;
    const char16_t* text;
  } faelle[] = {
      {1234.5, 2, true, u"1234,5"},  {1234.5, 2, false, u"1234,50"}, {12.3456, 2, true, u"12,35"},
      {2000, 2, true, u"2000"},      {-0.0, 2, true, u"0"},          {-0.0, 2, false, u"0,00"},
      {-0.001, 2, true, u"0"},       {0.004, 2, false, u"0,00"},     {-5, 0, true, u"-5"},
      {0.005001, 2, false, u"0,01"}, {-0.005001, 2, true, u"-0,01"},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(FormatShown(f.wert, f.dezimalen, f.kuerzen, fs), f.text) << f.wert << " " << f.dezimalen;
  fs.DecimalSeparator = u'.';
  EXPECT_EQ(FormatShown(12.5, 2, true, fs), u"12.5");
}

// What a sum that cancels leaves behind (1.35 · 3 + 1.5 · (-2.7) kNm is
// 4.66e-10 Nmm in floating point, 4.66e-16 kNm) shows, like any value that
// rounds to zero at the shown decimals, as the zero of those decimals: in
// the fixed form and in the form of the fields, trimmed or not, with either
// separator; never "-0", never in the general form ("4.6566128730...E-10").
TEST(Format, AResidueShowsAsTheZeroOfItsDecimals) {
  const double reste[] = {4.656612873077393e-10, -1e-12, 4.656612873077393e-16, -4.44e-16, 0.0049, -0.0049};
  struct Form {
    int dezimalen;
    char16_t trenner;
    const char16_t* fest;      // FormatFixed and FormatShown untrimmed
    const char16_t* gekuerzt;  // FormatShown trimmed
  } formen[] = {{2, u',', u"0,00", u"0"},
                {2, u'.', u"0.00", u"0"},
                {1, u',', u"0,0", u"0"},
                {0, u'.', u"0", u"0"},
                {3, u'.', u"0.000", u"0"}};
  for (const Form& f : formen) {
    UniFormatSettings fs;
    fs.DecimalSeparator = f.trenner;
    for (double r : reste) {
      if (f.dezimalen == 3 && std::abs(r) > 5e-4) continue;  // 0.0049 is 0.005 at three decimals
      SCOPED_TRACE(std::to_string(r) + " " + std::to_string(f.dezimalen));
      EXPECT_EQ(FormatFixed(r, f.dezimalen, fs), f.fest);
      EXPECT_EQ(FormatShown(r, f.dezimalen, false, fs), f.fest);
      EXPECT_EQ(FormatShown(r, f.dezimalen, true, fs), f.gekuerzt);
    }
  }
  // A residue beside a value does not change it.
  UniFormatSettings fs;
  fs.DecimalSeparator = u',';
  EXPECT_EQ(FormatShown(4.05 + 4.66e-16, 2, false, fs), u"4,05");
  EXPECT_EQ(FormatShown(-2.7 - 1e-12, 2, true, fs), u"-2,7");
}

// Typed numbers are read with the settings' decimal separator only: the other
// separator and thousands separators are refused, never guessed.
TEST(Format, ParseNumberWithTheSettingsSeparator) {
  struct Case {
    const char16_t* text;
    char16_t separator;
    bool ok;
    double value;
  } cases[] = {
      {u"9,5", u',', true, 9.5},
      {u"9.5", u'.', true, 9.5},
      {u"9,5", u'.', false, 0},
      {u"9.5", u',', false, 0},
      {u" -12,25 ", u',', true, -12.25},
      {u"+3", u'.', true, 3},
      {u",5", u',', true, 0.5},
      {u"5,", u',', true, 5},
      {u"1,5e3", u',', true, 1500},
      {u"2E-2", u'.', true, 0.02},
      {u"1.000", u',', false, 0},
      {u"1,000", u'.', false, 0},
      {u"1.000,5", u',', false, 0},
      {u"1 000", u'.', false, 0},
      {u"", u',', false, 0},
      {u"  ", u',', false, 0},
      {u"-", u',', false, 0},
      {u",", u',', false, 0},
      {u"1e", u'.', false, 0},
      {u"e5", u'.', false, 0},
      {u"abc", u'.', false, 0},
      {u"12 kN", u'.', false, 0},
      {u"1e400", u'.', false, 0},
      {u"0x10", u'.', false, 0},
      {u"1,2,3", u',', false, 0},
      {u"--1", u'.', false, 0},
      {u"\u00a07,25", u',', true, 7.25},
  };
  for (const Case& c : cases) {
    UniFormatSettings fs;
    fs.DecimalSeparator = c.separator;
    double v = -99;
    const std::u16string text(c.text);
    EXPECT_EQ(ParseNumber(text, v, fs), c.ok) << std::string(text.begin(), text.end());
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value);
    } else {
      EXPECT_EQ(v, -99);  // a refused text leaves the value as it was
    }
  }
  // What is written is read back: the format round-trips with either separator.
  for (char16_t sep : {u',', u'.'}) {
    UniFormatSettings fs;
    fs.DecimalSeparator = sep;
    for (double x : {0.0, -3.456, 12.5, 1234567.125, 1e-3}) {
      double back = 0;
      ASSERT_TRUE(ParseNumber(FormatFixed(x, 3, fs), back, fs));
      EXPECT_NEAR(back, x, 5e-4);
    }
  }
}

}  // namespace number_format_test
}  // namespace velta::platform
