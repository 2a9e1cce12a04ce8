/*
 * Checks formatted text in two stages: the parser that splits a text with format codes into lines
 * of runs, and the extents computed from glyph sizes. Parser tests flatten the result with Runs
 * and compare it with tables of expected runs. The extents test uses a made-up metrics source, so
 * its expected numbers can be worked out by hand and need no installed font.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/core/cad_colors.h"
#include "cad/core/formatted_text.h"

namespace velta::cad {
namespace formatted_text_test {
namespace {

// A parsed text as lines of runs, each run "text@height".
std::vector<std::vector<std::u16string>> Runs(const TGLTextLines& lines, bool with_height) {
  // A line without runs stays in the result as an empty vector, which lets the tables tell an
  // empty line from a missing one.
  std::vector<std::vector<std::u16string>> out;
  for (int32_t l = 0; l < lines.Count(); ++l) {
    std::vector<std::u16string> line;
    const TGLTextItemList& items = *lines.GetLine(l);
    for (int32_t i = 0; i < items.Count(); ++i) {
      std::u16string r = items.GetItem(i)->Text();
      if (with_height) {
        // The height is written in tenths and cut to a whole number, so 2.5 becomes "@25" and 10
        // becomes "@100".
        const std::string h = std::to_string(static_cast<int>(items.GetItem(i)->TextDescription().TextHeight() * 10));
        r += u"@" + std::u16string(h.begin(), h.end());
      }
      line.push_back(r);
    }
    out.push_back(line);
  }
  return out;
}

TEST(FormatCodeParser, InputsToLinesAndRuns) {
  // The backslashes are doubled for C++; the parser sees A\PB. A \P at the end opens a second,
  // empty line, and an empty text still gives one line. A code alone, such as \H2.5, makes no run.
  // The symbols from %%d, %%c and %%p stand in runs of their own, apart from the text before them.
  struct Case {
    std::u16string input;
    std::vector<std::vector<std::u16string>> runs;
  } cases[] = {
      {u"Hello World", {{u"Hello ", u"World"}}},
      {u"A\\PB", {{u"A"}, {u"B"}}},
      {u"A\\P", {{u"A"}, {}}},
      {u"50%%d", {{u"50", u"\u00B0"}}},
      {u"%%c%%p", {{u"\u00D8", u"\u00B1"}}},
      {u"%%%", {{u"%"}}},
      {u"5% off", {{u"5%", u" ", u"off"}}},
      {u"\\%d", {{u"\u00B0"}}},
      {u"\\\\", {{u"\\"}}},
      {u"\\{x\\}", {{u"{", u"x}"}}},  // an escaped character ends its run
      {u"abc\\", {{u"abc"}}},
      {u"50%", {{u"50%"}}},
      {u"\\H2.5", {{}}},
      {u"a\\~b", {{u"a", u" ", u"b"}}},
      {u"\\A1;x\\Tq", {{u"x", u"q"}}},
      {u"\\Q15;slanted", {{u"slanted"}}},
      {u"line\nfeed", {{u"line\nfeed"}}},
      {u"", {{}}},
  };
  for (const Case& c : cases) {
    // The inputs are ASCII, so narrowing each character for the failure message loses nothing.
    SCOPED_TRACE(std::string(c.input.begin(), c.input.end()));
    TGLTextACTextParser parser;
    TGLTextLines lines;
    parser.Parse(c.input, 0, &lines);
    EXPECT_EQ(Runs(lines, false), c.runs);
    // The result must be the same in the caller's list and in the parser's own; later tests pass
    // null and read only the latter.
    EXPECT_EQ(Runs(parser.TextLines(), false), c.runs);
  }
}

TEST(FormatCodeParser, HeightsAndBracesLimitTheirReach) {
  // An x after the number makes it a factor: with start height 5, \H2x gives 10, and the closing
  // brace brings back 5 for the rest. A start height of 0 counts as 8, so the same text gives 16
  // and then 8. Without the x the number is the height itself, with a point or a comma as decimal
  // sign.
  struct Case {
    std::u16string input;
    double start;
    std::vector<std::vector<std::u16string>> runs;
  } cases[] = {
      {u"{\\H2x;big} small", 5, {{u"big@100", u" @50", u"small@50"}}},
      {u"{\\H2x;big} small", 0, {{u"big@160", u" @80", u"small@80"}}},
      {u"\\H2.5;a\\H3,5;b", 0, {{u"a@25", u"b@35"}}},
      {u"\\Hzz;a\\Hqx;b", 4, {{u"a@80", u"b@80"}}},          // unreadable: height 8, factor 1
      {u"\\H-2;a", 4, {{u"a@80"}}},                          // a minus sign is unreadable
      {u"}a{{\\H3;b}}c", 0, {{u"a@80", u"b@30", u"c@80"}}},  // a stray closing brace does nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input.begin(), c.input.end()));
    TGLTextACTextParser parser;
    parser.Parse(c.input, c.start, nullptr);
    EXPECT_EQ(Runs(parser.TextLines(), true), c.runs);
  }
}

TEST(FormatCodeParser, FontsStylesAndColours) {
  TGLTextACTextParser parser;
  // The letters a to j mark the ten runs, and each style carries on into the next run until a code
  // changes it. Here \L and \l switch underlining on and off, \O switches strike-out on, %%u adds
  // underlining at f, and %%o takes strike-out away again at g.
  parser.Parse(u"\\fTimes New Roman|b1|i1;a\\F|b0;b\\Lc\\ld\\Oe%%uf%%og\\C1;h\\C300;i\\Cabc;j", 0, nullptr);
  const TGLTextItemList& l = *parser.TextLines().GetLine(0);
  ASSERT_EQ(l.Count(), 10);
  auto d = [&](int i) -> const TGLTextDescription& { return l.GetItem(i)->TextDescription(); };
  EXPECT_EQ(d(0).Fontname(), u"Times New Roman");
  EXPECT_EQ(d(0).TextStyle(), tsBold | tsItalic);
  EXPECT_EQ(d(1).Fontname(), u"Times New Roman");  // an empty name keeps the font
  // b0 removes bold only; italic stays because this code does not mention it.
  EXPECT_EQ(d(1).TextStyle(), tsItalic);
  EXPECT_EQ(d(2).TextStyle(), tsItalic | tsUnderline);
  EXPECT_EQ(d(3).TextStyle(), tsItalic);
  EXPECT_EQ(d(4).TextStyle(), tsItalic | tsStrikeOut);
  EXPECT_EQ(d(5).TextStyle(), tsItalic | tsStrikeOut | tsUnderline);
  EXPECT_EQ(d(6).TextStyle(), tsItalic | tsUnderline);
  // The saved descriptions form a stack; closing more than was opened does
  // nothing.
  TGLTextCurrentParseResult res;
  res.BeginAbschnitt();
  EXPECT_EQ(res.Depth(), 1u);
  res.EndAbschnitt();
  // The second close finds nothing saved, and the depth must stay at 0 instead of wrapping below
  // it.
  res.EndAbschnitt();
  EXPECT_EQ(res.Depth(), 0u);
}

TEST(FormatCodeParser, NumbersOfFormatCodes) {
  // At most one decimal sign is accepted, point or comma, and no minus sign.
  struct Case {
    std::u16string value;
    bool ok;
    double number;
  } cases[] = {
      {u"2.5", true, 2.5}, {u"2,5", true, 2.5}, {u"12", true, 12},    {u"-2", false, 0},
      {u"", false, 0},     {u"x", false, 0},    {u"1.2.3", false, 0}, {u"1,2,3", false, 0},
  };
  for (const Case& c : cases) {
    double n = -1;
    EXPECT_EQ(ReadFormatNumber(c.value, n), c.ok) << std::string(c.value.begin(), c.value.end());
    // The output is compared only after a successful read, so the 0 in the rejected rows is just a
    // filler.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(n, c.number);
    }
  }
}

TEST(FormattedText, LineSpaceStylesFollowTheirValues) {
  TGLTextLineSpace s;
  int changes = 0;
  s.OnChange = [&](TGLTextLineSpace*) { ++changes; };
  s.SetSpaceValue(1.5);
  EXPECT_EQ(s.SpaceStyle(), TGLTextLineSpaceStyle::lssOneAndAHalf);
  // 1.2 matches none of the fixed spacings, so the style falls back to lssAsDefinied.
  s.SetSpaceValue(1.2);
  EXPECT_EQ(s.SpaceStyle(), TGLTextLineSpaceStyle::lssAsDefinied);
  s.SetSpaceStyle(TGLTextLineSpaceStyle::lssTwo);
  EXPECT_EQ(s.SpaceValue(), 2.0);
  // Choosing lssAsDefinied keeps the value 2.0 but still notifies, which makes it the fourth
  // change counted below.
  s.SetSpaceStyle(TGLTextLineSpaceStyle::lssAsDefinied);
  EXPECT_EQ(s.SpaceValue(), 2.0);
  s.SetSpaceValue(2.0);  // unchanged: no notification
  EXPECT_EQ(changes, 4);
  TGLTextItem item;
  // An item without text has an inverted range, first above last, so any character's code lies
  // below the first bound and above the last. For "bca" the range becomes a to c, regardless of
  // the order in the text.
  EXPECT_EQ(item.CharRange().FirstChar, INT32_MAX);
  EXPECT_EQ(item.CharRange().LastChar, -INT32_MAX);
  item.SetText(u"bca");
  EXPECT_EQ(item.CharRange().FirstChar, 'a');
  EXPECT_EQ(item.CharRange().LastChar, 'c');
}

// Every glyph 30 wide at the em height 50, ascent 40 and descent -10 for
// "g", ascent 35 for everything else.
class TableMetrics : public TGlyphMetricsSource {
 public:
  bool GlyphMetrics(const std::u16string&, TGLTextStyles, char32_t ch, TGlyphMetrics& m) override {
    // Stands for a character the font does not have; m is left unfilled.
    if (ch == U'?') return false;
    m.CellIncX = 30;
    m.OriginY = ch == U'g' ? 40 : 35;
    // BlackBoxY is the full glyph height, so the descent is OriginY minus BlackBoxY: 40 - 50 = -10
    // for "g" and 35 - 35 = 0 for the others.
    m.BlackBoxY = ch == U'g' ? 50 : 35;
    return true;
  }
};

TEST(FormattedText, ExtentsOfAFormattedText) {
  TableMetrics metrics;
  TGLTextAdjust adjust;  // left, top
  adjust.SetVert(TGLTextVertAdjust::vaBaseLine);
  // The corners start inverted and far out, so that the first point of the text replaces both.
  geo::TPoint3D mx{-1e30, -1e30, -1e30}, mn{1e30, 1e30, 1e30};
  // Height 5: k = 10. Three lines; the first "gab" has the ascent 4 and is
  // 3 * 3 = 9 wide, the last "xg" has the descent -1.
  CalcACTextExtents(mx, mn, &adjust, metrics, u"gab\\Pwidest\\Pxg", 1.5, TGLTextLineSpaceType::lstExact,
                    TGLTextLineSpaceStyle::lssOneAndAHalf, 1, 0, 5);
  // W = "widest" = 6 * 3 = 18; H = 4 + 2 * 4 * 5/3 + 1 = 18.333...
  EXPECT_NEAR(mx.x, 18, 1e-5);
  // The ascent of the first line, two steps of 4 * 5/3 between the three lines, and the descent of
  // the last line.
  EXPECT_NEAR(mx.y, 4 + 2 * 4 * 5.0 / 3 + 1, 1e-5);
  EXPECT_NEAR(mn.x, 0, 1e-6);
  EXPECT_NEAR(mn.y, 0, 1e-6);

  // Centred on both axes, stretched by 2 along x, turned by 90 degrees.
  adjust.SetHorz(TGLTextHorzAdjust::haCenter);
  adjust.SetVert(TGLTextVertAdjust::vaCenter);
  geo::TPoint3D mx2{-1e30, -1e30, -1e30}, mn2{1e30, 1e30, 1e30};
  // Height 50 equals the em height, so the glyph sizes count unscaled here, where height 5 above
  // divided them by 10.
  CalcACTextExtents(mx2, mn2, &adjust, metrics, u"ab?", 1, TGLTextLineSpaceType::lstExact,
                    TGLTextLineSpaceStyle::lssOne, 2, geo::Pi / 2, 50);
  // One line 2 * 30 = 60 wide (the unknown glyph takes no room), 35 high:
  // x from -60 to 60 after the stretch, y from -17.5 to 17.5; turned: x
  // from -17.5 to 17.5, y from -60 to 60.
  EXPECT_NEAR(mx2.x, 17.5, 1e-4);
  EXPECT_NEAR(mn2.x, -17.5, 1e-4);
  EXPECT_NEAR(mx2.y, 60, 1e-4);
  EXPECT_NEAR(mn2.y, -60, 1e-4);

  // Without an adjustment the call must leave the box alone; 7 differs from anything a computed
  // extent would start with here.
  geo::TPoint3D untouched{7, 7, 7};
  geo::TPoint3D other{7, 7, 7};
  CalcACTextExtents(untouched, other, nullptr, metrics, u"x", 1, TGLTextLineSpaceType::lstExact,
                    TGLTextLineSpaceStyle::lssOne, 1, 0, 5);
  EXPECT_EQ(untouched, (geo::TPoint3D{7, 7, 7}));
}

}  // namespace
}  // namespace formatted_text_test
}  // namespace velta::cad
