/*
 * Lays out small report templates and checks where their texts and pictures land in the resulting
 * archive. Apart from one test of cloning and one of rich text, a test builds a ReportTemplate in
 * memory, may attach a TablePipeline for records or LayoutOptions for hooks, calls LayoutReport
 * and then searches the items of the pages. The builders take millimetres, while the archive holds
 * thousandths of a millimetre counted downwards, so 20 mm reads back as 20000; font sizes are
 * hundredths of a point. Line heights and text widths are measured with TextMetrics instead of
 * being written down. Several tests index texts by position, so the order of components in a band
 * is part of what they expect.
 */
#include "report/report_layout.h"

#include <gtest/gtest.h>

#include "report/format/rich_text.h"
#include "report/pipeline.h"
#include "report/rich_text_layout.h"
#include "report/tests/report_builders.h"
#include "report/text_metrics.h"

namespace velta::report {
namespace {

using namespace velta::report::test;

// Keeps the order of the page's items and skips those that are not text. The items are copied, so
// the result stays valid when the archive was a temporary, as in
// TextsOf(LayoutReport(t).pages[0]).
std::vector<TextItem> TextsOf(const ArchivePage& page) {
  std::vector<TextItem> out;
  for (const auto& i : page.items)
    if (const auto* t = std::get_if<TextItem>(&i)) out.push_back(*t);
  return out;
}

// The first text item with this text on the page.
const TextItem* Find(const ArchivePage& page, std::u16string_view text) {
  // The whole text must match, so a line that was wrapped or shortened is not found by its full
  // text. The pointer leads into the page: keep the archive alive while using it.
  for (const auto& i : page.items)
    if (const auto* t = std::get_if<TextItem>(&i); t && t->text == text) return t;
  return nullptr;
}

// Which page (from 0) shows this text first; -1 when none.
int PageOf(const Archive& a, std::u16string_view text) {
  for (size_t p = 0; p < a.pages.size(); ++p)
    if (Find(a.pages[p], text)) return static_cast<int>(p);
  return -1;
}

// Decimal digits and the minus sign are ASCII, so widening char by char gives correct UTF-16.
std::u16string N(int i) {
  const std::string s = std::to_string(i);
  return std::u16string(s.begin(), s.end());
}

// The band grows by what the memo needs beyond the band's bottom, not by what the memo itself
// gains: the memo's box ends at 5 mm in a 6 mm band, so the first millimetre of its growth moves
// nothing.
TEST(ReportLayout, StretchingMemoGrowsItsBandAndMovesTheNextBand) {
  const auto layout = [](std::u16string memo_text) {
    ReportTemplate t = A4();
    Component memo = Text(ComponentKind::Memo, u"Memo", 15, 1, 100, 4, std::move(memo_text));
    memo.stretch = true;
    t.detail = MakeBand(BandKind::Detail, 6, {memo});
    t.detail->growsWithContent = true;
    t.summary = MakeBand(BandKind::Summary, 5, {Label(u"After", 15, 0, u"After")});
    return LayoutReport(t);
  };
  const Archive one = layout(u"one");
  const Archive five = layout(u"1\n2\n3\n4\n5");
  TextMetrics m;
  // The key must describe the font the memo is printed in, here 10 pt (1000) without style bits;
  // another font in the builder would make the expected growth wrong.
  const int32_t lh = m.metrics(FontKey{u"Liberation Sans", 1000, 0}).height();
  // One line fits the band (6 mm); five lines make the memo 5 lh high from 1 mm down.
  const int32_t growth = 1000 + 5 * lh - 6000;
  // Without real growth the comparison below would say nothing about stretching.
  ASSERT_GT(growth, 0);
  EXPECT_EQ(Find(five.pages[0], u"After")->baseline - Find(one.pages[0], u"After")->baseline, growth);
  EXPECT_EQ(Find(five.pages[0], u"5")->baseline - Find(five.pages[0], u"1")->baseline, 4 * lh);
}

// Two records of 110 mm fit a page with the 10 mm header (230 of 297 mm) and without it (220 mm),
// and a third never does, so record 3 opens page 2 and record 5 page 3 in either case. The page
// count is printed on page 1 before the later pages are laid out, hence the two passes.
ReportTemplate NumberedReport(int records, bool header_on_first_page) {
  ReportTemplate t = A4();
  t.passes = 2;
  // Number, slash and count must stay the first three components: the page number test joins the
  // first three texts of each page and expects "1/3", "2/3" and "3/3".
  t.pageHeader =
      MakeBand(BandKind::PageHeader, 10,
               {Variable(u"PageNumber", 180, 2, SystemVariableKind::PageNumber), Label(u"Slash", 185, 2, u"/"),
                Variable(u"PageCount", 187, 2, SystemVariableKind::PageCount), Label(u"Head", 15, 2, u"Header")});
  t.pageHeader->printOnFirstPage = header_on_first_page;
  Component value = Text(ComponentKind::DataText, u"Value", 15, 0, 50, 4);
  value.dataField = u"Value";
  t.detail = MakeBand(BandKind::Detail, 110, {value});
  auto pipe = std::make_shared<TablePipeline>();
  std::vector<std::u16string> values;
  for (int i = 0; i < records; ++i) values.push_back(u"Record " + N(i + 1));
  pipe->setColumn(u"Value", values);
  t.pipeline = pipe;
  return t;
}

TEST(ReportLayout, PageNumberAndPageCountOnEveryPage) {
  const Archive a = LayoutReport(NumberedReport(6, true));  // two 110 mm records per page
  ASSERT_EQ(a.pages.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    const auto texts = TextsOf(a.pages[static_cast<size_t>(p)]);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0].text + texts[1].text + texts[2].text, N(p + 1) + u"/3");
  }
}

TEST(ReportLayout, HeaderNotOnFirstPage) {
  const Archive a = LayoutReport(NumberedReport(6, false));
  ASSERT_GE(a.pages.size(), 2u);
  EXPECT_EQ(Find(a.pages[0], u"Header"), nullptr);
  EXPECT_NE(Find(a.pages[1], u"Header"), nullptr);
  // Without the header the first page's records start at the top of the paper.
  EXPECT_LT(Find(a.pages[0], u"Record 1")->baseline, Find(a.pages[1], u"Record 3")->baseline);
}

// Record 5 opens the last page as record 3 opens the second, so equal baselines show that the body
// starts at the same height although no header is printed. The first page differs: there a
// suppressed header gives its space to the records.
TEST(ReportLayout, HeaderNotOnLastPageKeepsItsSpace) {
  ReportTemplate t = NumberedReport(6, true);
  t.pageHeader->printOnLastPage = false;
  const Archive a = LayoutReport(t);
  ASSERT_EQ(a.pages.size(), 3u);
  EXPECT_NE(Find(a.pages[1], u"Header"), nullptr);
  EXPECT_EQ(Find(a.pages[2], u"Header"), nullptr);
  EXPECT_EQ(Find(a.pages[2], u"Record 5")->baseline, Find(a.pages[1], u"Record 3")->baseline);
}

// Cloning has to copy the nested report and not share it: a text written through one clone may
// show neither in the other clone nor in the template, while tags, user names and hook names come
// along unchanged.
TEST(ReportLayout, ClonesAreIndependentAndKeepTheirKeys) {
  Component templ = Section(u"Section", 8, u"template");
  templ.tag = 31338;
  templ.report->title->beforePrint = u"heading";
  templ.report->title->userName = u"TitleBand";
  templ.report->title->components[0].tag = 7;
  Component a = CloneComponent(templ);
  Component b = CloneComponent(templ);
  FindComponentByUserName(*a.report, u"Text")->text = u"first";
  FindComponentByUserName(*b.report, u"Text")->text = u"second";
  EXPECT_EQ(FindComponentByUserName(*templ.report, u"Text")->text, u"template");
  EXPECT_EQ(FindComponentByUserName(*a.report, u"Text")->text, u"first");
  EXPECT_NE(a.report.get(), b.report.get());
  EXPECT_EQ(b.tag, 31338);
  EXPECT_EQ(b.report->title->beforePrint, u"heading");
  EXPECT_EQ(b.report->title->userName, u"TitleBand");
  EXPECT_EQ(b.report->title->components[0].tag, 7);
  // Compared by address, so the lookup must return the clone's own component and not an equal one
  // of the template.
  EXPECT_EQ(FindComponentByName(*b.report, u"TEXT"), &b.report->title->components[0]);
}

// A main report whose detail band holds clones of a section, each shifted
// relative to the one before.
ReportTemplate Chain(int count, double height, bool with_footer = true) {
  // The detail band starts at height 0 and gets its extent from the sections alone. S0 has no
  // reference and stays at its place; S1 refers to S0, S2 to S1 and so on, which is why each clone
  // needs a name of its own.
  ReportTemplate t = A4();
  if (with_footer) t.pageFooter = MakeBand(BandKind::PageFooter, 18, {Label(u"Foot", 15, 2, u"footer")});
  t.detail = MakeBand(BandKind::Detail, 0);
  t.detail->growsWithContent = true;
  Component templ = Section(u"S", height, u"");
  for (int i = 0; i < count; ++i) {
    Component c = CloneComponent(templ);
    c.name = u"S" + N(i);
    FindComponentByUserName(*c.report, u"Text")->text = u"Section " + N(i);
    if (i > 0) c.shiftRelativeTo = u"S" + N(i - 1);
    t.detail->components.push_back(std::move(c));
  }
  return t;
}

TEST(ReportLayout, ShiftedClonesPrintDirectlyBelowEachOtherAcrossPages) {
  const Archive a = LayoutReport(Chain(40, 20));
  // 279 mm of body per page (297 - 18 footer): 13 sections of 20 mm each.
  ASSERT_EQ(a.pages.size(), 4u);
  // Thirteen sections take 260 mm and a fourteenth would end at 280 mm, past the 279 mm body, so
  // 40 sections fill three pages and leave one for the fourth. Within a page the baselines are 20
  // mm apart; a change of page may only go to the next one.
  int expected_page = 0;
  int32_t previous = 0;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const int page = PageOf(a, u"Section " + N(i));
    ASSERT_GE(page, 0);
    const int32_t baseline = Find(a.pages[static_cast<size_t>(page)], u"Section " + N(i))->baseline;
    if (page == expected_page && i > 0) {
      EXPECT_EQ(baseline - previous, 20000);
    } else if (i > 0) {
      EXPECT_EQ(page, expected_page + 1);
      EXPECT_EQ(baseline, Find(a.pages[0], u"Section 0")->baseline);  // at the top again
      expected_page = page;
    }
    previous = baseline;
  }
  EXPECT_EQ(PageOf(a, u"Section 13"), 1);
}

// The filler leaves 39 mm. Inner 0 ends at 260 mm and still fits, Inner 1 would end at 280 mm and
// does not. A container that may split therefore leaves Inner 0 on the first page, while one kept
// together needs 60 mm and takes all three to the second.
TEST(ReportLayout, KeepTogetherContainerMovesWholeAndPlainSectionSplits) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    ReportTemplate t = Chain(1, 240);  // a filler: 240 mm of the 279
    Component container = Section(u"Container", 0, u"");
    // The container prints no heading of its own; its title band gives way to a growing detail
    // band that holds the inner sections.
    container.report->title.reset();
    container.report->detail = MakeBand(BandKind::Detail, 0);
    container.report->detail->growsWithContent = true;
    container.keepTogether = keep;
    container.shiftRelativeTo = u"S0";
    for (int i = 0; i < 3; ++i) {
      Component s = Section(u"In" + N(i), 20, u"Inner " + N(i));
      if (i > 0) s.shiftRelativeTo = u"In" + N(i - 1);
      container.report->detail->components.push_back(std::move(s));
    }
    t.detail->components.push_back(std::move(container));
    const Archive a = LayoutReport(t);
    ASSERT_EQ(a.pages.size(), 2u);
    EXPECT_EQ(PageOf(a, u"Inner 0"), keep ? 1 : 0);
    EXPECT_EQ(PageOf(a, u"Inner 1"), 1);
    EXPECT_EQ(PageOf(a, u"Inner 2"), 1);
  }
}

TEST(ReportLayout, PipelineRecordsPrintTheDetailBand) {
  const auto values_printed = [](std::vector<std::u16string> values) {
    ReportTemplate t = A4();
    Component v = Text(ComponentKind::DataText, u"V", 15, 0, 40, 4);
    v.dataField = u"Field";
    Component fixed = Label(u"Fixed", 100, 0, u"row");
    t.detail = MakeBand(BandKind::Detail, 5, {v, fixed});
    auto pipe = std::make_shared<TablePipeline>();
    pipe->setColumn(u"field", std::move(values));  // field names ignore case
    t.pipeline = pipe;
    const Archive a = LayoutReport(t);
    std::vector<std::u16string> texts;
    for (const auto& i : TextsOf(a.pages[0])) texts.push_back(i.text);
    return texts;
  };
  // Each record prints the band once, components in list order. In the empty case below, the data
  // text leaves no item at all on the page, so only the fixed label is found.
  EXPECT_EQ(values_printed({u"a", u"b", u"c"}),
            (std::vector<std::u16string>{u"a", u"row", u"b", u"row", u"c", u"row"}));
  // No values: the detail band prints once, its data text empty.
  EXPECT_EQ(values_printed({}), std::vector<std::u16string>{u"row"});
}

// A group ends when the value changes from one record to the next, so the last A opens a third
// group although A came before. The footer prints before the next header and once more after the
// last record.
TEST(ReportLayout, GroupBreaksOncePerConsecutiveValue) {
  for (const bool by_component : {false, true}) {
    ReportTemplate t = A4();
    Component v = Text(ComponentKind::DataText, u"Line", 15, 0, 40, 4);
    v.dataField = u"Line";
    t.detail = MakeBand(BandKind::Detail, 5, {v});
    // The break may be keyed on a pipeline field or on the text of a component. The second round
    // names the header's own data text as "head" while the component is called "Head", so the
    // reference has to ignore case; both rounds must give the same sequence.
    Group g;
    Component head = Text(ComponentKind::DataText, u"Head", 15, 0, 40, 4);
    head.dataField = u"Heading";
    head.font.bold = true;
    g.header = MakeBand(BandKind::GroupHeader, 6, {head});
    g.footer = MakeBand(BandKind::GroupFooter, 2, {Label(u"End", 15, 0, u"end")});
    (by_component ? g.breakComponent : g.breakField) = by_component ? u"head" : u"Heading";
    t.groups.push_back(g);
    auto pipe = std::make_shared<TablePipeline>();
    pipe->setColumn(u"Heading", {u"A", u"A", u"B", u"B", u"B", u"A"});
    pipe->setColumn(u"Line", {u"1", u"2", u"3", u"4", u"5", u"6"});
    t.pipeline = pipe;
    std::u16string seq;
    for (const auto& i : TextsOf(LayoutReport(t).pages[0])) seq += i.text + u" ";
    EXPECT_EQ(seq, u"A 1 2 end B 3 4 5 end A 6 end ");
  }
}

TEST(ReportLayout, HeadingHookPushesAHeadingOutOfTheLowest68mm) {
  // The rule of the report: a heading needs 50 mm + the detail band's space
  // below (0) + the footer (18 mm) between its top and the paper's bottom.
  LayoutOptions o;
  // The key is matched with the beforePrint name of the section's title band. The heading is only
  // 8 mm high and would fit under both fillers, so only this hook can move it.
  o.hooks[u"heading"] = [](BandEvent& e) {
    // Bands of the main report have no subreport, and a section kept together is left to the
    // layout.
    if (!e.subreport || e.subreport->keepTogether) return;
    const int32_t space = e.mainReport.paperHeight - e.reportTop;
    // The limit is 50000 + 0 + 18000 = 68000. Under the 228 mm filler 69000 remain and the heading
    // stays; under 230 mm only 67000 remain and it moves. At the top of the next page 297000
    // remain, so the rule no longer asks for a move.
    e.outOfSpace = space < 50000 + e.mainReport.detail->spaceBelow + e.mainReport.pageFooter->height;
  };
  for (const double filler : {228.0, 230.0}) {  // heading tops at 228 mm (69 mm left) and 230 mm (67 mm)
    SCOPED_TRACE(filler);
    ReportTemplate t = Chain(1, filler);
    Component heading = Section(u"H", 8, u"Heading");
    heading.report->title->beforePrint = u"heading";
    heading.shiftRelativeTo = u"S0";
    t.detail->components.push_back(heading);
    const Archive a = LayoutReport(t, o);
    EXPECT_EQ(PageOf(a, u"Heading"), filler < 229 ? 0 : 1);
  }
}

TEST(ReportLayout, DetailHookChangesOneRecordOnly) {
  ReportTemplate t = A4();
  Component v = Text(ComponentKind::DataText, u"Value", 15, 0, 40, 4);
  v.dataField = u"Value";
  t.detail = MakeBand(BandKind::Detail, 5, {v});
  t.detail->beforePrint = u"bold second";
  auto pipe = std::make_shared<TablePipeline>();
  pipe->setColumn(u"Value", {u"1.5", u"-8", u"2"});
  t.pipeline = pipe;
  LayoutOptions o;
  // The hook changes the component for the record about to print. Bold set for "-8" must be gone
  // again for the third record and must never reach the caller's template.
  o.hooks[u"bold second"] = [](BandEvent& e) {
    Component* c = e.findByUserName(u"Value");
    // ASSERT_NE returns from the lambda only, which must therefore return void; the layout itself
    // goes on.
    ASSERT_NE(c, nullptr);
    if (e.displayText(*c) == u"-8") c->font.bold = true;
  };
  const auto texts = TextsOf(LayoutReport(t, o).pages[0]);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].style & kTextBold, 0);
  EXPECT_EQ(texts[1].style & kTextBold, kTextBold);
  EXPECT_EQ(texts[2].style & kTextBold, 0);
  EXPECT_FALSE(t.detail->components[0].font.bold);  // the template is untouched
}

TEST(ReportLayout, RichTextRunsSitOnShiftedBaselines) {
  const std::u16string rtf =
      u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}"
      u"{\\f1\\fswiss\\fprq2\\fcharset161 Arial;}}\\fs16\\f0 N{\\super\\up5 h}{\\sub\\dn2 Rk,s} [kN]}";
  TextMetrics m;
  const RichLayout l = LayoutRichText(ReadRichText(rtf), Font{}, 30000, m);
  ASSERT_EQ(l.runs.size(), 4u);
  const int32_t base = l.runs[0].baseline;
  // \up5: 5 half points = 2.5 pt = 881.9 um up; \dn2: 1 pt = 352.8 um down.
  EXPECT_EQ(l.runs[1].baseline, base - 882);
  EXPECT_EQ(l.runs[2].baseline, base + 353);
  EXPECT_EQ(l.runs[3].baseline, base);
  EXPECT_EQ(l.runs[0].font.size, 800);
  EXPECT_EQ(l.runs[1].font.size, 533);  // two thirds of 8 pt
  EXPECT_EQ(l.runs[0].font.family, u"Liberation Sans");
  EXPECT_EQ(l.runs[3].text, u" [kN]");
  EXPECT_LT(l.runs[0].x, l.runs[1].x);
  EXPECT_LT(l.runs[2].x, l.runs[3].x);
}

// Each wrapped line becomes a text item of its own, so the number of items is the number of lines
// printed. The width limit of 20 mm holds in both modes.
TEST(ReportLayout, WrappedLabelKeepsTheLinesThatFitUnlessItStretches) {
  for (const bool stretch : {false, true}) {
    ReportTemplate t = A4();
    Component c = Text(ComponentKind::Label, u"L", 15, 0, 20, 7.5,
                       u"several words that need more than two lines of twenty millimetres");
    c.wordWrap = true;
    c.stretch = stretch;
    c.font.size = 800;
    t.detail = MakeBand(BandKind::Detail, 8, {c});
    const auto texts = TextsOf(LayoutReport(t).pages[0]);
    if (stretch) {
      EXPECT_GT(texts.size(), 2u);
    } else {
      EXPECT_EQ(texts.size(), 2u);  // two 8-point lines fit 7.5 mm
    }
    TextMetrics m;
    for (const auto& i : texts) EXPECT_LE(m.width(FontKey{u"Liberation Sans", 800, 0}, i.text), 20000);
  }
}

// The ends of a text item on the paper (x from its start to its end).
std::pair<int32_t, int32_t> Span(const Archive& a, const TextItem& t) {
  // An item stores its font as an index into the archive's table, so the width is measured in the
  // font the page really names. For right-aligned text x is already the left end of the line.
  TextMetrics m;
  return {t.x, t.x + m.width(FontKey{a.fonts[t.font], t.size, t.style}, t.text)};
}

// An unwrapped line may leave its box while the paper beside it is free, but is cut with an
// ellipsis before a neighbouring field, the edge of its region or the printable edge.
TEST(ReportLayout, LinesRunOnOverFreePaperOnlyAndAreShortenedBeforeFieldsAndTheMargin) {
  ReportTemplate t = A4();
  t.marginRight = 15000;  // printable up to 195 mm
  const std::u16string long_name(80, u'W');
  const auto label = [](std::u16string name, double left, double top, double width, std::u16string text,
                        Alignment a = Alignment::Left) {
    Component c = Text(ComponentKind::Label, std::move(name), left, top, width, 3.5, std::move(text));
    c.alignment = a;
    c.font.size = 800;
    return c;
  };
  Component region = Text(ComponentKind::Region, u"Region", 15, 30, 100, 10);
  region.children = {label(u"InRegion", 60, 30, 20, long_name)};
  t.detail =
      MakeBand(BandKind::Detail, 60,
               {// A row as the page header has it: a name before a right-aligned "Page".
                label(u"Name", 60, 0, 90, long_name), label(u"Page", 180.219, 0, 6.477, u"Page", Alignment::Right),
                // Texts a little longer than their boxes, with free paper beside them.
                label(u"Short", 15, 10, 5, u"Notes"), label(u"Left", 100, 10, 3, u"Seite", Alignment::Right),
                // A box that reaches past the printable width, and a wrapping one.
                label(u"Edge", 95, 20, 115, long_name), region});
  // The box would reach to 210 mm, so the text has only the 100 mm from 95 to 195 mm to wrap in.
  // The larger font makes two lines of it, and 13 mm leave room for both.
  Component wrapped = label(u"Wrapped", 95, 45, 115, u"galvanisch verzinkt, M 12 galvanisch verzinkt, M 12");
  wrapped.wordWrap = true;
  wrapped.font.size = 1500;
  wrapped.font.bold = true;
  wrapped.rect.height = 13000;
  t.detail->components.push_back(wrapped);
  const Archive a = LayoutReport(t);
  ASSERT_EQ(a.pages.size(), 1u);
  const auto texts = TextsOf(a.pages[0]);
  for (const TextItem& i : texts) {
    EXPECT_LE(Span(a, i).second, 195000) << "past the margin: " << std::string(i.text.begin(), i.text.end());
    EXPECT_GE(Span(a, i).first, 0);
  }
  // True for a beginning of the long name followed by an ellipsis. The emptiness check must come
  // before back(), which needs at least one character.
  const auto shortened = [&](std::u16string_view text) {
    return text.size() < long_name.size() && !text.empty() && text.back() == u'\u2026' &&
           long_name.starts_with(text.substr(0, text.size() - 1));
  };
  // One item each for Name, Page, Short, Left, Edge and InRegion, in that order, and two for the
  // lines of Wrapped.
  ASSERT_EQ(texts.size(), 8u);
  // The name stops halfway to "Page", whose right-aligned line may run its way.
  EXPECT_TRUE(shortened(texts[0].text));
  // The name's box ends at 150 mm and that of "Page" starts at 180.219 mm; the limit is halfway
  // between them, 165109. Ending beyond 150000 shows that the line did leave its box.
  EXPECT_LE(Span(a, texts[0]).second, 60000 + (90000 + 180219 - 60000) / 2);
  EXPECT_GT(Span(a, texts[0]).second, 150000);
  EXPECT_EQ(texts[1].text, u"Page");
  // Right-aligned text keeps its right edge, 180219 + 6477 = 186696, and any excess runs to the
  // left. "Seite" below does the same: it ends at 103000 and starts before its box.
  EXPECT_EQ(Span(a, texts[1]).second, 186696);
  // Short texts run on over free paper, whole.
  EXPECT_EQ(texts[2].text, u"Notes");
  EXPECT_EQ(texts[2].x, 15000);
  EXPECT_EQ(texts[3].text, u"Seite");
  EXPECT_EQ(Span(a, texts[3]).second, 103000);
  EXPECT_LT(texts[3].x, 100000);
  // At the printable edge, and at the edge of the region holding it.
  EXPECT_TRUE(shortened(texts[4].text));
  EXPECT_GT(Span(a, texts[4]).second, 190000);
  EXPECT_TRUE(shortened(texts[5].text));
  // The region spans 15 to 115 mm, so its child may run past its own 20 mm box but not past
  // 115000.
  EXPECT_LE(Span(a, texts[5]).second, 115000);
  // A wrapping text breaks at the printable edge and keeps every word.
  EXPECT_EQ(texts[6].text + u" " + texts[7].text, u"galvanisch verzinkt, M 12 galvanisch verzinkt, M 12");
}

// Texts beyond the 65,535 characters one archive item can hold: 70000 letters without a break,
// 70000 characters of words, and 70001 short lines. They must be cut or divided during layout so
// that the archive can be written and read back equal.
TEST(ReportLayout, TextsOfAnyLengthStayInTheirBandsAndTheArchiveTakesThem) {
  ReportTemplate t = A4();
  t.marginRight = 15000;
  t.pageFooter = MakeBand(BandKind::PageFooter, 18, {Label(u"Foot", 15, 2, u"Footer")});
  const std::u16string letters(70000, u'x');
  std::u16string words;
  for (int i = 0; i < 14000; ++i) words += u"word ";
  std::u16string lines;
  for (int i = 0; i < 70000; ++i) lines += u"line\n";
  lines += u"last";
  Component label = Text(ComponentKind::Label, u"Label", 15, 0, 100, 4, letters);
  Component memo = Text(ComponentKind::Memo, u"Memo", 15, 5, 100, 8, words);
  Component tall = Text(ComponentKind::Memo, u"Tall", 15, 14, 100, 4, lines);
  tall.stretch = true;
  t.detail = MakeBand(BandKind::Detail, 20, {label, memo, tall});
  t.detail->growsWithContent = true;
  // A line of characters without width fits any box however long it is.
  Component zero = Text(ComponentKind::Memo, u"Zero", 15, 0, 100, 4, std::u16string(70000, u'\u200B'));
  t.summary = MakeBand(BandKind::Summary, 5, {zero});

  const Archive a = LayoutReport(t);
  const std::vector<uint8_t> bytes = WriteArchive(a);  // refused a text item longer than 65,535 before
  EXPECT_EQ(ReadArchive(bytes), a);
  // No width limit shortens this text, so it has to be divided into at least two items. Joined in
  // page order they must give all 70000 characters again.
  std::u16string zero_line;
  for (size_t p = 0; p < a.pages.size(); ++p) {
    for (const TextItem& i : TextsOf(a.pages[p])) {
      EXPECT_LE(i.text.size(), 0xFFFFu);
      // Nothing lies below the page's body, over the footer.
      if (i.text != u"Footer") {
        EXPECT_LE(i.baseline, 297000 - 18000) << "page " << p;
      }
      EXPECT_LE(Span(a, i).second, 195000);
      if (!i.text.empty() && i.text[0] == u'\u200B') zero_line += i.text;
    }
  }
  // The label is shortened to its line, the memo keeps the lines of its box
  // and says it goes on, the tall memo grows to a page at most.
  const auto first = TextsOf(a.pages[0]);
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0].text.back(), u'\u2026');
  EXPECT_LT(first[0].text.size(), 200u);
  EXPECT_TRUE(first[1].text.starts_with(u"word word"));
  EXPECT_EQ(first[1].text.back(), u'\u2026');
  std::vector<std::u16string> tall_lines;
  for (const auto& p : a.pages)
    for (const TextItem& i : TextsOf(p))
      if (i.text.starts_with(u"line")) tall_lines.push_back(i.text);
  // A 10 pt line takes at least 3.53 mm, so the 279 mm body holds 79 at most; 100 or more would
  // mean that the memo ran on to another page.
  ASSERT_GT(tall_lines.size(), 30u);
  EXPECT_LT(tall_lines.size(), 100u);
  // The last line kept carries the ellipsis, and the true last line is printed nowhere.
  EXPECT_EQ(tall_lines.back(), u"line\u2026");
  EXPECT_EQ(PageOf(a, u"last"), -1);
  EXPECT_EQ(zero_line, std::u16string(70000, u'\u200B'));
}

// The title is as high as the paper and asks for a new page after it, so the first page holds the
// cover text alone, without the page header, and the detail band starts on the second.
TEST(ReportLayout, CoverPageStandsAloneAndPicturesAreStoredOnce) {
  ReportTemplate t = A4();
  t.title = MakeBand(BandKind::Title, 297, {Label(u"Cover", 15, 30, u"Cover")});
  t.title->newPage = true;
  t.pageHeader = MakeBand(BandKind::PageHeader, 10, {Label(u"Head", 15, 2, u"Header")});
  auto picture = std::make_shared<Picture>(Picture{{1, 2, 3}, 10000, 5000});
  // A separate object with equal bytes: the archive must recognise the same picture by content,
  // not by pointer.
  auto same_bytes = std::make_shared<Picture>(*picture);
  Component i1 = Text(ComponentKind::Image, u"I1", 15, 0, 20, 10);
  i1.picture = picture;
  Component i2 = Text(ComponentKind::Image, u"I2", 50, 0, 20, 10);
  i2.picture = same_bytes;
  i2.stretch = true;
  i2.keepAspect = true;
  t.detail = MakeBand(BandKind::Detail, 12, {i1, i2});
  const Archive a = LayoutReport(t);
  ASSERT_EQ(a.pages.size(), 2u);
  EXPECT_EQ(PageTexts(a.pages[0]), std::vector<std::u16string>{u"Cover"});
  EXPECT_NE(Find(a.pages[1], u"Header"), nullptr);
  ASSERT_EQ(a.pictures.size(), 1u);
  // Both items lie on the second page. The picture measures 10 x 5 mm; the plain one keeps that
  // size in its larger box, the stretched one is doubled, as 20/10 and 10/5 both allow a factor of
  // 2.
  std::vector<PictureItem> pics;
  for (const auto& i : a.pages[1].items)
    if (const auto* p = std::get_if<PictureItem>(&i)) pics.push_back(*p);
  ASSERT_EQ(pics.size(), 2u);
  EXPECT_EQ(pics[0].width, 10000);  // natural size
  EXPECT_EQ(pics[1].width, 20000);  // scaled into 20 x 10 mm, proportions kept
  EXPECT_EQ(pics[1].height, 10000);
}

}  // namespace
}  // namespace velta::report
