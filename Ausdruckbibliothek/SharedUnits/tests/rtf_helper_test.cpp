/*
 * Compares the RTF text built by TRTFHelper, character for character, with a fixed header plus an
 * expected tail. Init starts the document, the chained steps append to it and Text hands it out
 * with the closing brace. The last test goes the other way and lets the report's own reader turn
 * the RTF back into plain text.
 */
#include "Ausdruckbibliothek/SharedUnits/rtf_helper.h"

#include "report/format/rich_text.h"

#include <gtest/gtest.h>

namespace velta::print {
namespace rtf_helper_test {

// Has to match what Init writes exactly, down to the blank that ends the last control word. A
// change of fonts or size in the helper needs the same change here.
const std::string kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}"
    "{\\f1\\fswiss\\fprq2\\fcharset161 Arial;}}\\fs16\\f0 ";

TEST(RtfHelper, InitThenTextIsHeaderAndClosingBrace) {
  TRTFHelper h;
  EXPECT_EQ(h.Init().Text(), kHeader + "}");
}

TEST(RtfHelper, TextTwiceIsStableAndLaterAppendsFollowTheClosingBrace) {
  TRTFHelper h;
  h.Init().Add(u"N");
  const std::string first = h.Text();
  EXPECT_EQ(h.Text(), first);
  h.Add(u"x");
  // The result ends in "N}x": the brace stays where the first Text call put it and no second one
  // follows. Callers therefore add everything before they ask for the text.
  EXPECT_EQ(h.Text(), first + "x");
}

TEST(RtfHelper, ReportLabels) {
  struct Case {
    std::string expected_tail;
    std::string built;
  };
  TRTFHelper a, b, c;
  const Case cases[] = {
      {"N{\\super\\up5 h}{\\sub\\dn2 Rk,s} [kN]}",
       a.Init().Add(u"N").Super(u"h").Sub(u"Rk,s").AddSpace(u"[kN]").Text()},
      {"{\\f0 \\uc1\\u968?}{\\sub\\dn2 ec,N}}", b.Init().Psi().Sub(u"ec,N").Text()},
      {"{\\f0 \\uc1\\u946?}{\\sub\\dn2 N,V}{\\sub\\dn2 1} [%]}",
       c.Init().Beta().Sub(u"N,V").Sub(u"1").AddSpace(u"[%]").Text()},
  };
  for (const auto& k : cases) EXPECT_EQ(k.built, kHeader + k.expected_tail);
}

TEST(RtfHelper, GreekLetterEscapes) {
  // The numbers are decimal Unicode code points, as the RTF escape wants them: 945 is U+03B1, the
  // small alpha.
  const std::pair<TRTFHelper& (TRTFHelper::*)(), int> letters[] = {{&TRTFHelper::Alpha, 945}, {&TRTFHelper::Beta, 946},
                                                                   {&TRTFHelper::Gamma, 947}, {&TRTFHelper::Pi, 960},
                                                                   {&TRTFHelper::Psi, 968},   {&TRTFHelper::Tau, 964}};
  for (const auto& [step, code] : letters) {
    TRTFHelper h;
    (h.Init().*step)();
    // Two braces close the text: the first ends the letter's own group, the second is the one Text
    // adds for the document.
    EXPECT_EQ(h.Text(), kHeader + "{\\f0 \\uc1\\u" + std::to_string(code) + "?}}");
  }
}

// Text above 127 handed to any step comes out escaped, so the document stays
// 7-bit RTF and the report's reader gets the same characters back.
TEST(RtfHelper, NonAsciiTextIsEscapedAndReadsBack) {
  TRTFHelper h;
  const std::string rtf = h.Init().Add(u"A").Sub(u"s,N").AddSpace(u"[mm²]").Super(u"€").Text();
  for (char ch : rtf) EXPECT_LT(static_cast<unsigned char>(ch), 128u);
  EXPECT_NE(rtf.find("[mm\\uc1\\u178?]"), std::string::npos);
  // Widening byte by byte keeps the text intact only because the loop above has found every byte
  // below 128.
  const std::u16string text(rtf.begin(), rtf.end());
  EXPECT_EQ(report::RichPlainText(report::ReadRichText(text)), u"As,N [mm²]€");
}

}  // namespace rtf_helper_test
}  // namespace velta::print
