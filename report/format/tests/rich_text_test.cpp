/*
 * Checks the rich-text reader from the outside, through ReadRichText, RichPlainText and
 * IsRichText. Most tests feed a short document and compare runs, styles or plain text; one feeds
 * broken input and mainly asks that nothing is thrown. Bodies appended to kHeader need a closing
 * brace of their own, because the header leaves the outermost group open.
 */
#include "report/format/rich_text.h"

#include <gtest/gtest.h>

namespace velta::report {
namespace rich_text_test {
namespace {

// The header that the report's rich-text labels start with.
const std::u16string kHeader =
    u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}"
    u"{\\f1\\fswiss\\fprq2\\fcharset161 Arial;}}\\fs16\\f0 ";

// Joins the runs of all paragraphs in order, so paragraph limits are lost; tests that care about
// them count paragraphs separately.
std::vector<RichRun> Runs(const RichDocument& d) {
  std::vector<RichRun> runs;
  for (const auto& p : d.paragraphs) runs.insert(runs.end(), p.runs.begin(), p.runs.end());
  return runs;
}

TEST(RichText, SymbolWithSuperscriptSubscriptAndUnit) {
  const auto doc = ReadRichText(kHeader + u"N{\\super\\up5 h}{\\sub\\dn2 Rk,s} [kN]}");
  ASSERT_EQ(doc.fonts.size(), 2u);
  EXPECT_EQ(doc.fonts[0].name, u"Arial");
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  const auto runs = Runs(doc);
  ASSERT_EQ(runs.size(), 4u);
  struct Want {
    std::u16string text;
    RichScript script;
    bool has_offset;
    int offset;
  };
  const Want want[] = {{u"N", RichScript::Normal, false, 0},
                       {u"h", RichScript::Super, true, 5},
                       {u"Rk,s", RichScript::Sub, true, -2},
                       {u" [kN]", RichScript::Normal, false, 0}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].text, want[i].text);
    EXPECT_EQ(runs[i].style.script, want[i].script);
    EXPECT_EQ(runs[i].style.hasOffset, want[i].has_offset);
    EXPECT_EQ(runs[i].style.offsetHalfPoints, want[i].offset);
    // Size and font come from \fs16\f0 in the header and are inherited by the groups.
    EXPECT_EQ(runs[i].style.halfPoints, 16);
    EXPECT_EQ(runs[i].style.font, 0);
  }
}

TEST(RichText, CharactersByEscape) {
  const struct {
    std::u16string body;
    std::u16string text;
  } cases[] = {
      {u"{\\f0 \\uc1\\u946?}", u"\u03b2"},
      {u"\\'b2", u"\u00b2"},
      {u"\\u178?", u"\u00b2"},
      {u"[mm\u00b2]", u"[mm\u00b2]"},           // unescaped characters stand as they are
      {u"\\uc2\\u945\\'3f\\'3fx", u"\u03b1x"},  // two fallback characters skipped
      {u"\\u-3913?", u"\uf0b7"},                // negative numbers count from 65536
      {u"a\\\\b\\{c\\}", u"a\\b{c}"},
      {u"\\'80 \\'e4", u"\u20ac \u00e4"},  // code page 1252
  };
  for (const auto& c : cases) {
    const auto doc = ReadRichText(kHeader + c.body + u"}");
    EXPECT_EQ(RichPlainText(doc), c.text) << std::string(c.body.begin(), c.body.end());
  }
}

TEST(RichText, ParagraphsLinesTabsAlignmentAndColours) {
  const auto doc = ReadRichText(
      u"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      u"\\qc\\cf1 one\\line two\\par\\pard\\b\\cf2 three\\tab four\\b0 five\\par\\qr six}");
  // The table opens with a bare semicolon, which makes the automatic entry 0; red is then 1 and
  // blue 2.
  ASSERT_EQ(doc.colours.size(), 3u);
  EXPECT_EQ(doc.colours[1], 0xFFFF0000u);
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  // \pard comes after the \par that ended this paragraph, so the centring is kept.
  EXPECT_EQ(doc.paragraphs[0].alignment, RichAlignment::Center);
  EXPECT_EQ(doc.paragraphs[0].runs[0].text, u"one\ntwo");
  EXPECT_EQ(doc.paragraphs[0].runs[0].style.colour, 1);
  EXPECT_EQ(doc.paragraphs[1].alignment, RichAlignment::Left);
  // \b0 changes the style and so splits the paragraph, while \tab stays inside its run.
  ASSERT_EQ(doc.paragraphs[1].runs.size(), 2u);
  EXPECT_TRUE(doc.paragraphs[1].runs[0].style.bold);
  EXPECT_EQ(doc.paragraphs[1].runs[0].text, u"three\tfour");
  EXPECT_FALSE(doc.paragraphs[1].runs[1].style.bold);
  // Ended by the closing brace instead of a \par.
  EXPECT_EQ(doc.paragraphs[2].alignment, RichAlignment::Right);
}

TEST(RichText, SkipsWhatItDoesNotShow) {
  const auto doc = ReadRichText(
      u"{\\rtf1{\\info{\\author someone}}{\\*\\generator x;}{\\stylesheet{\\s0 Normal;}}"
      u"\\unknownword12 a{\\pict\\bin4 abcd}{}b{\\*\\newthing c}d\\fs-5 e}after");
  // \bin4 takes "abcd" with it, the empty group adds nothing, and \fs-5 is raised to size 1
  // without losing the e.
  EXPECT_EQ(RichPlainText(doc), u"abde");
}

TEST(RichText, DamagedInputEndsQuietly) {
  const std::u16string inputs[] = {
      u"",
      u"plain text without braces",
      u"{\\rtf1 abc\\'4",
      u"{\\rtf1 abc\\u",
      u"{\\rtf1 abc\\",
      u"{\\rtf1 {\\fonttbl{\\f0 Arial",
      u"{\\rtf1 x\\bin999999999",
      u"}}}{\\rtf1 y}",
      u"{\\rtf1 \\u99999999999999999999?z}",
  };
  for (const auto& in : inputs) {
    EXPECT_NO_THROW(ReadRichText(in));
  }
  // The single hex digit is swallowed with its escape.
  EXPECT_EQ(RichPlainText(ReadRichText(u"{\\rtf1 abc\\'4")), u"abc");
  // Deep nesting costs no recursion and the text beyond the limit is dropped.
  std::u16string deep = u"{\\rtf1 a";
  // The outermost group and 999 of these fill the stack of 1000; the other 4001 are only counted.
  // The 5000 closing braces undo both, so z is back in the outermost group and is shown.
  for (int i = 0; i < 5000; ++i) deep += u"{\\b ";
  deep += u"lost";
  for (int i = 0; i < 5000; ++i) deep += u"}";
  deep += u"z}";
  EXPECT_EQ(RichPlainText(ReadRichText(deep)), u"az");
}

TEST(RichText, RecognisesRichText) {
  EXPECT_TRUE(IsRichText(kHeader));
  EXPECT_FALSE(IsRichText(u"N [kN]"));
  // One character short of the prefix.
  EXPECT_FALSE(IsRichText(u"{\\rt"));
}

}  // namespace
}  // namespace rich_text_test
}  // namespace velta::report
