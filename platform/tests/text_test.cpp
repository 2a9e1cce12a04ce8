/*
 * Checks the text conversions against fixed strings and by round trips: UTF-8 to UTF-16 and back,
 * damaged input, code page 1252, and comparison without case.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

using namespace velta::platform;

TEST(Text, Utf8AndUtf16RoundTrip) {
  const std::u16string s = u"Dübel ≥ 150 mm € Български \U0001F600";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
  EXPECT_EQ(Utf16ToUtf8(u"≥"), "\xE2\x89\xA5");
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

TEST(Text, InvalidSequencesBecomeReplacementCharacters) {
  struct Case {
    const char* in;
    std::u16string out;
  };
  // Each rejected byte gives one U+FFFD and decoding resumes at the next byte. The first literal
  // is split because \xFFb would be read as one escape.
  const Case cases[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xE2\x89", u"\uFFFD\uFFFD"},            // truncated
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(Text, CodePage1252) {
  EXPECT_EQ(Cp1252ToUtf16("\x80\x81\x9F\xE4\xDF"), u"€\u0081Ÿäß");
  EXPECT_EQ(Utf16ToCp1252(u"€ Ÿäß"), "\x80 \x9F\xE4\xDF");
  EXPECT_EQ(Utf16ToCp1252(u"≥Б"), "??");
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(one)), one) << b;
  }
}

TEST(Text, CompareWithoutCase) {
  EXPECT_TRUE(EqualsNoCase(u"Software\\VELTA", u"software\\velta"));
  EXPECT_TRUE(EqualsNoCase(u"ÄÖÜ", u"äöü"));
  EXPECT_FALSE(EqualsNoCase(u"abc", u"abd"));
  EXPECT_FALSE(EqualsNoCase(u"abc", u"ab"));
}
