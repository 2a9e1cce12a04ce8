// The change-log page rebuilt for the text browser: how deeply it nests, as
// counted while it is read, and the page that the browser is given.
#include <gtest/gtest.h>

#include <QString>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <limits>
#include <string>

#include "app/tests/widget_test_application.h"
#include "start/changelog_page.h"
#include "start/testing/costly_pages.h"

namespace velta::start {
namespace changelog_page_test {
namespace {

QString Repeat(const char* s, int n) {
  QString r;
  for (int i = 0; i < n; ++i) r += QString::fromUtf8(s);
  return r;
}

TEST(ChangelogPage, NestingCountedAsTheBrowserBuildsIt) {
  struct Case {
    const char* name;
    QString html;
    int depth, tables;
  };
  const Case cases[] = {
      {"headings, paragraphs, a list",
       QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Log</title></head><body>"
                      "<h2>Changelog</h2><p><i>Sample</i></p><ul><li>One</li><li>Two<br></li></ul></body></html>"),
       4, 0},
      // A paragraph or item opened in one of its kind closes it.
      {"paragraphs and items left open", Repeat("<p>text", 1000) + QStringLiteral("<ul>") + Repeat("<li>item", 1000), 3,
       0},
      {"void elements", Repeat("<br><img src=x.png><hr/>", 1000), 0, 0},
      {"closed divisions", Repeat("<div>", 5) + Repeat("</div>", 5) + Repeat("<div>", 3), 5, 0},
      {"an end tag closes what it holds", QStringLiteral("<b><i><u>x</b><s>y</s>"), 3, 0},
      {"stray end tags", QStringLiteral("</div></table><span>x</span>"), 1, 0},
      {"letter case", QStringLiteral("<DIV><Div><div>x</DIV></div></dIv>"), 3, 0},
      {"self-closed divisions", Repeat("<div/>", 3), 1, 0},
      {"a comment", QStringLiteral("<!-- <div><div><table> --><p>x"), 1, 0},
      {"script and style text",
       QStringLiteral("<script>if (a<b) s = \"<div><div>\";</script>"
                      "<style>p > a { }</style><span>x</span>"),
       1, 0},
      {"quoted >", QStringLiteral("<div title=\"a>b\" class='c>d'><span>x</span></div>"), 2, 0},
      {"a quote inside an unquoted value", QStringLiteral("<a title=x\"><div>\">"), 2, 0},
      {"a < that starts no tag", Repeat("a < b <= c < div>", 100), 0, 0},
      {"tables in tables", Repeat("<table><tr><td>", 3) + QStringLiteral("x") + Repeat("</td></tr></table>", 3), 9, 3},
      {"tables side by side", Repeat("<table><tr><td>x</td></tr></table>", 50), 3, 1},
      {"rows and cells left open", QStringLiteral("<table><tr><td>a<td>b<tr><td>c</table><p>d"), 3, 1},
  };
  for (const Case& c : cases) {
    const RebuiltHtml r = RebuildHtml(c.html, 1000, 1000);
    EXPECT_TRUE(r.complete) << c.name;
    EXPECT_EQ(r.nesting.depth, c.depth) << c.name;
    EXPECT_EQ(r.nesting.tables, c.tables) << c.name;
  }
  // Reading stops once a limit is passed; no page is left.
  const RebuiltHtml deep = RebuildHtml(Repeat("<div>", 100), 10, 10);
  EXPECT_FALSE(deep.complete);
  EXPECT_EQ(deep.nesting.depth, 11);
  EXPECT_TRUE(deep.page.isEmpty());
  EXPECT_EQ(RebuildHtml(Repeat("<table><tr><td>", 100), 1000, 4).nesting.tables, 5);
}

// What makes the browser's layout costly besides nesting: elements, table
// cells, style selectors and words without a space. Counted as the browser
// sees them (a word goes on across inline elements and no-break spaces, not
// across a paragraph's end); reading stops once a limit is passed.
TEST(ChangelogPage, CostlyPagesStopAtTheirLimits) {
  HtmlLimits limits{1000, 1000, 10, 3, 2, 5, 1000, 1000, 1000, 1000, 1'000'000, 1000};
  struct Case {
    const char* name;
    QString html;
    bool complete;
  };
  const Case cases[] = {
      {"3 cells", QStringLiteral("<table><tr><td>a<td>b<th>c</table>"), true},
      {"4 cells", QStringLiteral("<table><tr><td>a<td>b<tr><td>c<td>d</table>"), false},
      {"2 style rules", QStringLiteral("<style>p{color:red} .a{}</style>"), true},
      {"3 style rules", QStringLiteral("<style>p{color:red} .a{} .b{}</style>"), false},
      {"one rule of 2 selectors", QStringLiteral("<style>p, .a {font-family: a, b, c; color: red}</style>"), true},
      {"one rule of 3 selectors", QStringLiteral("<style>p,.a,.b{color:red}</style>"), false},
      {"3 selectors in an at-rule", QStringLiteral("<style>@media screen{p,.a{color:red}}</style>"), false},
      {"words of 5", QStringLiteral("<p>abcde fghij</p>"), true},
      {"a word of 6", QStringLiteral("<p>abcdef</p>"), false},
      {"a word of 6 before a shorter one", QStringLiteral("<p>abcdef g</p>"), false},
      {"a word of 6 across inline elements", QStringLiteral("<p>ab<b>cd</b><i>ef</i></p>"), false},
      {"a word of 5 across tags side by side", QStringLiteral("<p>ab<b><i><u>cde</u></i></b></p>"), true},
      {"a word of 5 with a < that starts no tag", QStringLiteral("<p>a<<b>c<1</b></p>"), true},
      {"a word of 6 with a < that starts no tag", QStringLiteral("<p>ab<<b>c<1</b></p>"), false},
      {"words of 3 in paragraphs side by side", QStringLiteral("<p>abc</p><p>def</p>abc<br>def"), true},
      {"a word of 6 in a title", QStringLiteral("<title>abcdef</title>"), false},
      {"a word of 6 joined by no-break spaces", QStringLiteral("<p>ab\u00A0cd\u00A0e</p>"), false},
      {"a word of 5 across a stray end tag", QStringLiteral("<p>abc</div>de</p>"), true},
      {"a word of 6 across a stray end tag", QStringLiteral("<p>abc</div>def</p>"), false},
      {"a word of 6 across a script", QStringLiteral("<p>abc<script>x</script>def</p>"), false},
      {"entities count as one character", QStringLiteral("<p>a&nbsp;b&#160;&lt;</p>"), true},
      {"a word of 6 with entities", QStringLiteral("<p>a&nbsp;b&#160;c&lt;</p>"), false},
      {"an ampersand that starts no entity", QStringLiteral("<p>a&b cd&amp e</p>"), false},
      {"10 elements", Repeat("<br>", 10), true},
      {"11 elements", Repeat("<br>", 11), false},
  };
  for (const Case& c : cases) {
    const RebuiltHtml r = RebuildHtml(c.html, limits);
    EXPECT_EQ(r.complete, c.complete) << c.name;
    EXPECT_EQ(r.page.isEmpty(), !c.complete) << c.name;
  }
  const RebuiltHtml counted =
      RebuildHtml(QStringLiteral("<style>a{} b{}</style><table><tr><td>x<td>y</table><p>one <i>two</i>three</p>"),
                  kChangelogLimits);
  EXPECT_EQ(counted.counts.selectors, 2);
  EXPECT_EQ(counted.counts.cells, 2);
  EXPECT_EQ(counted.counts.elements, 7);
  EXPECT_EQ(counted.counts.longestWord, 8);  // "twothree"
}

// The browser matches each selector against each element, and one that
// looks at ancestors against each ancestor of each element: the work is
// counted and bounded.
TEST(ChangelogPage, SelectorWorkGrowsWithAncestors) {
  struct Case {
    const char* name;
    QString html;
    int selectors, ancestorSelectors;
    qint64 work;
  };
  const Case cases[] = {
      {"plain selectors", QStringLiteral("<style>p, .a {}</style><div><p>x</p><br></div>"), 2, 0, 0},
      // Ancestors: div 0, p 1, br 1; one ancestor selector x 2.
      {"a descendant selector", QStringLiteral("<style>div p, .a{} b{}</style><div><p>x</p><br></div>"), 3, 1, 2},
      {"child and sibling selectors", QStringLiteral("<style>ul > li{} h1+p{} h1 ~ p{}</style><ul><li>x</ul>"), 3, 3,
       3},
      // The style sheet after the elements counts too: ancestors 0 + 1 + 2.
      {"a style sheet at the end", QStringLiteral("<div><div><div></div></div></div><style>div div{}</style>"), 1, 1,
       3},
  };
  for (const Case& c : cases) {
    const RebuiltHtml r = RebuildHtml(c.html, kChangelogLimits);
    EXPECT_TRUE(r.complete) << c.name;
    EXPECT_EQ(r.counts.selectors, c.selectors) << c.name;
    EXPECT_EQ(r.counts.ancestorSelectors, c.ancestorSelectors) << c.name;
    EXPECT_EQ(r.counts.selectorWork, c.work) << c.name;
  }
  // 100 selectors of divisions over chains of 38 divisions: 100 x 703
  // ancestors (0 + 1 + ... + 37) per chain.
  QString rules;
  for (int i = 0; i < 100; ++i) rules += QStringLiteral("div div .c%1{}").arg(i);
  auto chains = [&](int n) {
    return QStringLiteral("<style>") + rules + QStringLiteral("</style>") +
           Repeat((Repeat("<div>", 38) + Repeat("</div>", 38)).toUtf8().constData(), n);
  };
  // This count's own limit, the style work's out of the way.
  HtmlLimits ancestorsOnly = kChangelogLimits;
  ancestorsOnly.styleWork = std::numeric_limits<qint64>::max();
  EXPECT_EQ(RebuildHtml(chains(1), ancestorsOnly).counts.selectorWork, 100 * 703);
  const RebuiltHtml within = RebuildHtml(chains(14), ancestorsOnly);
  EXPECT_TRUE(within.complete);
  EXPECT_EQ(within.counts.selectorWork, 14 * 100 * 703);
  const RebuiltHtml beyond = RebuildHtml(chains(15), ancestorsOnly);
  EXPECT_FALSE(beyond.complete);
  EXPECT_GT(beyond.counts.selectorWork, kMaxChangelogSelectorWork);
  // The style work admits them: the browser tries each selector's last part
  // (a class) on each division first, which has none, and goes no further.
  // With a last part each division matches it walks up every division's
  // ancestors, and again for each division inside them: refused.
  EXPECT_TRUE(RebuildHtml(chains(14), kChangelogLimits).complete);
  QString walking;
  for (int i = 0; i < 100; ++i) walking += QStringLiteral(".c%1 div div{}").arg(i);
  const RebuiltHtml styled =
      RebuildHtml(QStringLiteral("<style>") + walking + QStringLiteral("</style>") +
                      Repeat((Repeat("<div>", 38) + Repeat("</div>", 38)).toUtf8().constData(), 14),
                  kChangelogLimits);
  EXPECT_FALSE(styled.complete);
  EXPECT_GT(styled.counts.styleWork, kMaxChangelogStyleWork);
}

// The browser's style work, counted after the page is read with every
// selector known: each selector looked at for each element its index takes
// it to, its tests against the element's attributes, names and characters,
// the walk of a selector of several parts over the ancestors (and
// siblings), the matching of its rule; and all of that again for each
// ancestor of each element. Values by hand from the weights (check 2, name
// test 6, attribute test 5, attribute 1, value name 1, 32 characters 1,
// step 8, 16 siblings 1, match 24, declaration 12).
TEST(ChangelogPage, StyleWorkIsCountedAsTheBrowserMatches) {
  struct Case {
    const char* name;
    QString html;
    qint64 work;
  };
  const Case cases[] = {
      // The style element: looked at, 2. The paragraph: its class attribute
      // of 2 names and 3 characters, one test 5 + 1 + 2 = 8; looked at and
      // its first class tried, 2 + 8; it has "a": the second test 8 and the
      // match 24 + 2 (one part) + 12 (one declaration). 2 + 10 + 46.
      {"compound classes", QStringLiteral("<style>.a.a{color:red}</style><p class=\"b a\">x</p>"), 58},
      // ".a.a.a" against "b b b a" (a test 5 + 1 + 4 = 10): 2 + 10, two
      // more tests 20, the match 24 + 2: 58; against "b" (7): looked at and
      // stopped at its first class, 2 + 7; the style element 2.
      {"a class attribute of many names",
       QStringLiteral("<style>.a.a.a{}</style><p class=\"b b b a\">x</p><p class=\"b\">y</p>"), 2 + 58 + 9},
      // Only the paragraph is looked at: 2 + 6 (its name) + 8 (a step); its
      // walk over itself, the division and two more 8 x 4, the match 24 + 2
      // x 2 parts.
      {"a descendant selector", QStringLiteral("<style>div p{}</style><div><p>x</p></div>"), 16 + 32 + 28},
      // Each division 2 + 6 + 24 + 2 = 34, matched again for each division
      // inside it: 34 x (1 + 2 + 3).
      {"ancestors matched again", QStringLiteral("<style>div{}</style><div><div><div></div></div></div>"), 34 * 6},
      // Only the paragraph with an identifier: 2 + 5 + 1 (its attribute)
      // and the match 24 + 2.
      {"an identifier", QStringLiteral("<style>#x{}</style><p id=x>a</p><p>b</p>"), 8 + 26},
      // Each paragraph 2 + 6 + 8, its walk 8 x 3, back over the siblings
      // before it, 8 x its place (3 and 5, a piece of text between each
      // two elements) and its place squared over 32 (0), and the match 24 +
      // 2 x 2: 16 + 24 + 24 + 28 and 16 + 24 + 40 + 28.
      {"siblings", QStringLiteral("<style>h1 ~ p{}</style><p>a</p><p>b</p>"), 92 + 108},
      // In an at-rule every selector is looked at for every element: "@media
      // screen" (taken as two parts) and "p" each 2 + 6, the first a step 8
      // and its walk 8 x 3, the matches 24 + 4 and 24 + 2; for the style
      // element and the paragraph alike.
      {"an at-rule", QStringLiteral("<style>@media screen{p{}}</style><p>x</p>"), 2 * (16 + 8 + 24 + 54)},
  };
  for (const Case& c : cases) {
    const RebuiltHtml r = RebuildHtml(c.html, kChangelogLimits);
    EXPECT_TRUE(r.complete) << c.name;
    EXPECT_EQ(r.counts.styleWork, c.work) << c.name;
    // The page rebuilt counts the same.
    EXPECT_EQ(RebuildHtml(r.page, kChangelogLimits).counts.styleWork, c.work) << c.name;
  }
}

// The pages of compound classes over long class attributes (154,
// 257 and 287 kB, which took the browser 10 to 60 s) and the deep
// descendant selectors that fuzzing found (17.7 kB, 1 s) are refused for
// their style work before the browser reads them; their work by hand.
TEST(ChangelogPage, PagesOfCostlyStyleRulesAreRefused) {
  // 100 rules of k classes over p paragraphs of 250 names (499
  // characters): a test on a paragraph 5 + 1 + 250 + 499 / 32 = 271;
  // against each paragraph each rule is looked at 2 + 271, tried k - 1 more
  // times and matched 24 + 2 + 12; html, head, style and body each 100 x 2,
  // matched again inside one another (html 200, head 400, style 600, body
  // 400), and each paragraph inside html and body (400 more).
  const auto compound = [](qint64 k, qint64 p) {
    const qint64 paragraph = 100 * (2 + 271 + (k - 1) * 271 + 38);
    return 200 + 400 + 600 + 400 + p * (400 + paragraph);
  };
  // 40 rules of 37 parts (".cN" and 36 divisions) over chains of 38
  // divisions inside html and body: a division of depth D (3 to 40) looks
  // at each rule 2 + 6 + 8, walks 8 x (D + 2) and matches 24 + 2 x 37 + 12
  // (one declaration), and is matched again for each division inside it.
  const auto deep = [](qint64 chains) {
    qint64 chain = 0, along = 0;
    for (qint64 depth = 3; depth <= 40; ++depth) {
      along += 40 * (16 + 8 * (depth + 2) + 110);
      chain += along;
    }
    return chains * chain;
  };
  HtmlLimits counted = kChangelogLimits;
  counted.styleWork = std::numeric_limits<qint64>::max();
  counted.selectorWork = std::numeric_limits<qint64>::max();
  struct Case {
    const char* name;
    std::string page;
    qint64 work;
  };
  const Case cases[] = {
      {"154 kB", testing::CompoundClassPage(100, 250, 200, 250), compound(250, 200)},
      {"257 kB", testing::CompoundClassPage(100, 250, 400, 250), compound(250, 400)},
      {"287 kB", testing::CompoundClassPage(100, 400, 400, 250), compound(400, 400)},
      {"deep selectors, 17.7 kB", testing::DeepSelectorPage(40, 36, 27, 38), deep(27)},
  };
  for (const Case& c : cases) {
    const QString html = QString::fromStdString(c.page);
    EXPECT_EQ(RebuildHtml(html, counted).counts.styleWork, c.work) << c.name;
    const RebuiltHtml r = RebuildHtml(html, kChangelogLimits);
    EXPECT_FALSE(r.complete) << c.name;
    EXPECT_TRUE(r.page.isEmpty()) << c.name;
    EXPECT_GT(r.counts.styleWork, kMaxChangelogStyleWork) << c.name;
  }
  // Within the count: one chain, and 100 rules of one class over 10,000
  // paragraphs of which one matches each.
  EXPECT_TRUE(RebuildHtml(QString::fromStdString(testing::DeepSelectorPage(40, 36, 1, 38)), kChangelogLimits).complete);
  QString rules;
  for (int i = 0; i < 100; ++i) rules += QStringLiteral(".c%1{color:red}").arg(i);
  const RebuiltHtml classes =
      RebuildHtml(QStringLiteral("<style>") + rules + QStringLiteral("</style>") + Repeat("<p class=c1>x</p>", 10000),
                  kChangelogLimits);
  EXPECT_TRUE(classes.complete);
  EXPECT_GT(classes.counts.styleWork, 0);
}

// The browser keeps each text format once and compares a new one with those
// of the same hash: elements of distinct names and formatting attributes,
// nested distinctly, are counted and bounded.
TEST(ChangelogPage, DistinctFormatsAreCounted) {
  struct Case {
    const char* name;
    QString html;
    int formats;
  };
  const Case cases[] = {
      {"one style twice", QStringLiteral("<p><span style='color:red'>a</span><span style=\"color:red\">b</span></p>"),
       2},
      {"two colours", QStringLiteral("<p><span style=color:#000001>a</span><span color=#000002>b</span></p>"), 3},
      {"nested both ways", QStringLiteral("<b><i>x</i></b><i><b>x</b></i>"), 4},
      {"links and pictures do not count", QStringLiteral("<a href=1>x</a><a href=2 title=t>y</a><img src=a.png>"), 1},
      {"paragraphs left open", Repeat("<p class=a>x", 100), 1},
  };
  for (const Case& c : cases) {
    const RebuiltHtml r = RebuildHtml(c.html, kChangelogLimits);
    EXPECT_TRUE(r.complete) << c.name;
    EXPECT_EQ(r.counts.formats, c.formats) << c.name;
  }
  auto colours = [](int n) {
    QString html = QStringLiteral("<p>");
    for (int i = 0; i < n; ++i) html += QStringLiteral("<font face=f%1>x</font> ").arg(i);
    return html;
  };
  EXPECT_TRUE(RebuildHtml(colours(kMaxChangelogFormats - 1), kChangelogLimits).complete);
  const RebuiltHtml beyond = RebuildHtml(colours(kMaxChangelogFormats), kChangelogLimits);
  EXPECT_FALSE(beyond.complete);
  EXPECT_EQ(beyond.counts.formats, kMaxChangelogFormats + 1);
}

// The page the browser gets has every element closed and nothing left for it
// to guess: text escaped, values quoted, comments and scripts gone.
TEST(ChangelogPage, RebuiltPageLeavesTheBrowserNothingToGuess) {
  struct Case {
    QString html, page;
  };
  const Case cases[] = {
      {QStringLiteral("<P CLASS=x>a < b &amp; c > d</p>"),
       QStringLiteral("<p class=\"x\">a &lt; b &amp; c &gt; d</p>")},
      {QStringLiteral("<!-- note --><!DOCTYPE html><?xml x?><b>open"), QStringLiteral("<b>open</b>")},
      {QStringLiteral("<img src='a\"b.png' alt=\"<x>\" \"junk\" title=1>"),
       QStringLiteral("<img src=\"a&quot;b.png\" alt=\"&lt;x&gt;\" title=\"1\">")},
      {QStringLiteral("<ul><li>a<li>b</ul>"), QStringLiteral("<ul><li>a</li><li>b</li></ul>")},
      {QStringLiteral("<div/><br/>"), QStringLiteral("<div></div><br>")},
      {QStringLiteral("<script>alert('<b>')</script><style>a > b {}</style>x"),
       QStringLiteral("<style>a > b {}</style>x")},
      {QStringLiteral("<title>A <b> title</title>"), QStringLiteral("<title>A &lt;b&gt; title</title>")},
      {QStringLiteral("<b><i>x</b>y"), QStringLiteral("<b><i>x</i></b>y")},
      // A body closes every head it stands in, so that the page read again
      // nests as it was counted.
      {QStringLiteral("<head>a<head><head><body/><head><body"),
       QStringLiteral("<head>a<head><head></head></head></head><body></body><head></head><body></body>")},
  };
  for (const Case& c : cases) {
    const RebuiltHtml first = RebuildHtml(c.html, 1000, 1000);
    EXPECT_EQ(first.page, c.page) << c.html.toStdString();
    // The rebuilt page is rebuilt as itself.
    EXPECT_EQ(RebuildHtml(first.page, 1000, 1000).page, first.page) << c.html.toStdString();
  }
}

int TableDepth(QTextFrame* frame) {
  int most = 0;
  for (QTextFrame* child : frame->childFrames()) most = std::max(most, TableDepth(child));
  return most + (qobject_cast<QTextTable*>(frame) ? 1 : 0);
}

// Tables that quoting and spacing tricks hide from a reader that is not the
// browser's own: the browser, given the rebuilt page, nests no more tables
// than were counted.
TEST(ChangelogPage, TheBrowserNestsNoMoreTablesThanCounted) {
  app::EnsureWidgetTestApplication();
  const QString tricks[] = {
      Repeat("<table><tr><td><a title=x\">", 6),
      Repeat("<table title='<x>'><tr><td>", 6),
      Repeat("<table><tr><td><a \"><table><tr><td>\">", 4),
      Repeat("< table><tr><td><table/><table ><tr/><td/>", 6),
      Repeat("<table><tr><td><!-- x --><?a><!b>", 6),
      Repeat("<table><tr><td><style><table></style><title><table></title>", 6),
  };
  QTextDocument plain;
  plain.setHtml(RebuildHtml(Repeat("<table><tr><td>", 3), 1000, 1000).page);
  ASSERT_EQ(TableDepth(plain.rootFrame()), 3);
  for (const QString& html : tricks) {
    const RebuiltHtml r = RebuildHtml(html, 1000, 1000);
    QTextDocument doc;
    doc.setHtml(r.page);
    EXPECT_LE(TableDepth(doc.rootFrame()), r.nesting.tables) << html.toStdString();
    EXPECT_GE(r.nesting.tables, 1) << html.toStdString();
  }
}

// What the browser cannot break into lines, counted on the parsed page with
// the layout's own rules: a no-break space, a space before a closing
// bracket, an element the browser does not know, a line that may not wrap
// all join; spaces after a word do not count.
TEST(ChangelogPage, LayoutCountsWordsTheBrowserCannotBreak) {
  app::EnsureWidgetTestApplication();
  struct Case {
    const char* name;
    QString html;
    qsizetype longest;
    qint64 squares;
  };
  const Case cases[] = {
      {"words", QStringLiteral("<p>abc de</p><p>f</p>"), 3, 9 + 4 + 1},
      {"no-break spaces", QStringLiteral("<p>ab\u00A0cd e</p>"), 5, 25 + 1},
      {"no-break space entities", QStringLiteral("<p>a&nbsp;b&#160;c d</p>"), 5, 25 + 1},
      {"spaces before closing brackets", QStringLiteral("<p>a ) ) ) b</p>"), 7, 49 + 1},
      {"an unknown element", QStringLiteral("<p>ab<x>cd</x>ef</p>"), 6, 36},
      {"a line that may not wrap", QStringLiteral("<p style=\"white-space:nowrap\">ab cd ef</p>"), 8, 64},
      {"a preformatted line", QStringLiteral("<pre>ab cd ef</pre>"), 8, 64},
  };
  for (const Case& c : cases) {
    QTextDocument doc;
    doc.setHtml(RebuildHtml(c.html, kChangelogLimits).page);
    const LayoutCounts counts = ChangelogLayoutCounts(doc);
    EXPECT_EQ(counts.longestWord, c.longest) << c.name;
    EXPECT_EQ(counts.wordSquares, c.squares) << c.name;
  }
  // The limits: the word's length, the squares added up.
  EXPECT_TRUE(FitsChangelogLayout({kMaxChangelogWordLength, 0, 1}));
  EXPECT_FALSE(FitsChangelogLayout({kMaxChangelogWordLength + 1, 0, 1}));
  EXPECT_FALSE(FitsChangelogLayout({1, kMaxChangelogWordSquares + 1, 1}));
  QTextDocument words;
  words.setHtml(QStringLiteral("<p>") + Repeat((std::string(1000, 'a') + " ").c_str(), 101) + QStringLiteral("</p>"));
  EXPECT_FALSE(FitsChangelogLayout(ChangelogLayoutCounts(words)));
}

// Only the elements and attributes a change log uses reach the browser: the
// tags of any other are dropped and their text kept.
TEST(ChangelogPage, OnlyTheElementsAndAttributesOfAChangeLogAreKept) {
  struct Case {
    QString html, page;
  };
  const Case cases[] = {
      {QStringLiteral("<x-widget a=1>t</x-widget><marquee>m</marquee><input value=2>"), QStringLiteral("tm")},
      {QStringLiteral("<p onclick=\"x()\" style=\"color:red\" data-x=1 CLASS=c>t</p>"),
       QStringLiteral("<p style=\"color:red\" class=\"c\">t</p>")},
      {QStringLiteral("<textarea><b>x</b></textarea><object data=a><embed src=b></object>"),
       QStringLiteral("<b>x</b>")},
      {QStringLiteral("<a href=\"#v1\" name=v1 target=_blank>v1</a><img src=a.png width=8 height=8 usemap=m>"),
       QStringLiteral("<a href=\"#v1\" name=\"v1\">v1</a><img src=\"a.png\" width=\"8\" height=\"8\">")},
      {QStringLiteral("<meta charset=utf-8><link rel=stylesheet href=a.css><base href=x><h2>t</h2>"),
       QStringLiteral("<h2>t</h2>")},
  };
  for (const Case& c : cases) {
    const RebuiltHtml r = RebuildHtml(c.html, kChangelogLimits);
    EXPECT_TRUE(r.complete) << c.html.toStdString();
    EXPECT_EQ(r.page, c.page) << c.html.toStdString();
  }
  // A dropped element counts for nothing.
  EXPECT_EQ(RebuildHtml(Repeat("<x>", 100), kChangelogLimits).counts.elements, 0);
}

// Numbers of sizes are kept to what a page can use: a cell padding or
// spacing of 100,000,000 pixels stalls the browser's layout for good, and a
// span multiplies the cells, so each cell counts the rows and columns it
// spans. In style rules, names, colours and quoted texts keep their digits.
TEST(ChangelogPage, NumbersAreKeptToSizesAPageCanUse) {
  struct Case {
    QString html, page;
  };
  const Case cases[] = {
      {QStringLiteral("<table cellpadding=100000000 cellspacing='99999999999999' border=7>"),
       QStringLiteral("<table cellpadding=\"1000\" cellspacing=\"1000\" border=\"7\"></table>")},
      {QStringLiteral("<img width=40000000 height=0040>"), QStringLiteral("<img width=\"1000\" height=\"0040\">")},
      {QStringLiteral("<p style=\"margin-top:100000000px; color:#100000; font-size:12pt; line-height:-2000.5px\">"),
       QStringLiteral("<p style=\"margin-top:1000px; color:#100000; font-size:12pt; line-height:-1000.5px\"></p>")},
      {QStringLiteral("<style>.c12345, h1 { padding: 100000000px; font-family: 'Font 99999' }</style>"),
       QStringLiteral("<style>.c12345, h1 { padding: 1000px; font-family: 'Font 99999' }</style>")},
  };
  for (const Case& c : cases) {
    const RebuiltHtml r = RebuildHtml(c.html, kChangelogLimits);
    EXPECT_EQ(r.page, c.page) << c.html.toStdString();
  }
  const RebuiltHtml spans = RebuildHtml(
      QStringLiteral("<table><tr><td colspan=1000000 rowspan=3>a<td>b<th colspan=2>c</table>"), kChangelogLimits);
  EXPECT_TRUE(spans.page.contains(QLatin1String("colspan=\"100\" rowspan=\"3\"")));
  EXPECT_EQ(spans.counts.cells, 300 + 1 + 2);
  // 1,000 rows of a cell spanning 100 rows are 100,000 cells.
  EXPECT_FALSE(
      RebuildHtml(QStringLiteral("<table>") + Repeat("<tr><td rowspan=100>x", 1000), kChangelogLimits).complete);
  // What the browser makes of the stalling paddings.
  app::EnsureWidgetTestApplication();
  QTextDocument doc;
  doc.setHtml(RebuildHtml(QStringLiteral("<table cellpadding=100000000 cellspacing=100000000><tr><td "
                                         "style=\"padding:100000000px\">x</table>"),
                          kChangelogLimits)
                  .page);
  const auto* table = qobject_cast<QTextTable*>(doc.rootFrame()->childFrames().value(0));
  ASSERT_NE(table, nullptr);
  EXPECT_LE(table->format().cellPadding(), kMaxChangelogLength);
  EXPECT_LE(table->format().cellSpacing(), kMaxChangelogLength);
  EXPECT_LE(table->cellAt(0, 0).format().toTableCellFormat().leftPadding(), kMaxChangelogLength);
}

// Each picture makes the browser walk back over its paragraph so far; a
// picture or table that floats is placed against every other one; a link
// or an element named or titled has a format of its own.
TEST(ChangelogPage, PicturesAndFloatsAreCounted) {
  struct Case {
    const char* name;
    QString html;
    int pictures, floats;
    qint64 work;
  };
  const Case cases[] = {
      // 3 characters before the first picture, 3 + 4 before the second,
      // 3 + 4 + 4 + 2 before the third; a new paragraph starts again.
      {"pictures in paragraphs", QStringLiteral("<p>abc<img><b><img></b>de<img></p><p><img>"), 4, 0, 3 + 7 + 13},
      {"entities and a line break", QStringLiteral("<p>a&amp;b<br>c<img></p>"), 1, 0, 4},
      {"floats by their own attributes",
       QStringLiteral("<img align=left><table align=RIGHT><tr><td>x</table><img style=\"float: right\">"
                      "<img align=center><table><tr><td>y</table>"),
       3, 3, 4},
      // A style sheet that lets anything float lets every picture and table float.
      {"floats by a style sheet",
       QStringLiteral("<img><img src=a.png><table><tr><td>x</table><style>.f { float: left }</style>"), 2, 3, 4},
  };
  for (const Case& c : cases) {
    const RebuiltHtml r = RebuildHtml(c.html, kChangelogLimits);
    EXPECT_TRUE(r.complete) << c.name;
    EXPECT_EQ(r.counts.pictures, c.pictures) << c.name;
    EXPECT_EQ(r.counts.floats, c.floats) << c.name;
    EXPECT_EQ(r.counts.pictureWork, c.work) << c.name;
  }
  // k pictures in one paragraph: 4 x (0 + 1 + ... + k-1) = 2k(k-1).
  auto pictures = [](int perParagraph, int paragraphs) {
    return Repeat(("<p>" + Repeat("<img src=a.png width=8 height=8>", perParagraph).toStdString()).c_str(), paragraphs);
  };
  const RebuiltHtml thousand = RebuildHtml(pictures(1000, 1), kChangelogLimits);
  EXPECT_TRUE(thousand.complete);
  EXPECT_EQ(thousand.counts.pictureWork, 2 * 1000 * 999);
  EXPECT_FALSE(RebuildHtml(pictures(1001, 1), kChangelogLimits).complete);
  EXPECT_TRUE(RebuildHtml(pictures(10, kMaxChangelogPictures / 10), kChangelogLimits).complete);
  const RebuiltHtml many =
      RebuildHtml(pictures(10, kMaxChangelogPictures / 10) + QStringLiteral("<img>"), kChangelogLimits);
  EXPECT_FALSE(many.complete);
  EXPECT_EQ(many.counts.pictures, kMaxChangelogPictures + 1);
  // Links and named or titled elements.
  const RebuiltHtml anchors = RebuildHtml(
      QStringLiteral("<a href=#a>a</a><a name=b>b</a><span title=c>c</span><p id=d>d<b>e</b>"), kChangelogLimits);
  EXPECT_EQ(anchors.counts.anchors, 4);
  EXPECT_TRUE(RebuildHtml(Repeat("<a href=#x>x</a> ", kMaxChangelogAnchors), kChangelogLimits).complete);
  EXPECT_FALSE(RebuildHtml(Repeat("<a href=#x>x</a> ", kMaxChangelogAnchors + 1), kChangelogLimits).complete);
  EXPECT_TRUE(RebuildHtml(Repeat("<img align=left>", kMaxChangelogFloats), kChangelogLimits).complete);
  EXPECT_FALSE(RebuildHtml(Repeat("<img align=left>", kMaxChangelogFloats + 1), kChangelogLimits).complete);
}

// A word ends where the layout may end a line: Chinese, Japanese and Korean
// text may end one between two characters, any text after a hyphen.
TEST(ChangelogPage, WordsEndWhereTheLayoutMayEndALine) {
  struct Case {
    const char* name;
    QString html;
    int longest;
  };
  const Case cases[] = {
      {"1,001 Chinese characters", QStringLiteral("<p>") + QString(1001, QChar(0x951A)) + QStringLiteral("</p>"), 1},
      {"Japanese",
       QStringLiteral("<p>\u5909\u66F4\u5C65\u6B74\u306F\u6B21\u306E\u3068\u304A\u308A\u3067\u3059\u3002</p>"), 2},
      {"a hyphen", QStringLiteral("<p>anchor-plate</p>"), 7},
      {"letters across inline elements", QStringLiteral("<p>anchor<b>plate</b></p>"), 11},
      {"a line break", QStringLiteral("<p>anchor<br>plate</p>"), 6},
  };
  for (const Case& c : cases) {
    const RebuiltHtml r = RebuildHtml(c.html, kChangelogLimits);
    EXPECT_TRUE(r.complete) << c.name;
    EXPECT_EQ(r.counts.longestWord, c.longest) << c.name;
  }
}

// The layout's work on the text, counted on the parsed page at the prices
// measured: a letter of the simply shaped scripts 1, an Arabic one 2, of
// another script 7, a combining mark 4, a bidirectional embedding or isolate
// 21, a change of script, direction or format 14, a tab 22, an inline
// picture or line break 30, a word longer than a line its length squared
// over 256; 4 times for each table around the text.
TEST(ChangelogPage, LayoutWorkFollowsWhatCostsTheLayout) {
  app::EnsureWidgetTestApplication();
  struct Case {
    const char* name;
    QString html;
    qint64 work;
  };
  const Case cases[] = {
      {"Latin words", QStringLiteral("<p>ab cd</p>"), 5},
      {"Greek", QStringLiteral("<p>\u03B1\u03B2</p>"), 2},
      {"Arabic", QStringLiteral("<p>\u0633\u0644\u0627\u0645</p>"), 4 * 2},
      {"Chinese", QStringLiteral("<p>\u951A\u6813</p>"), 2 * 7},
      {"Thai", QStringLiteral("<p>\u0E2A\u0E27</p>"), 2 * 7},
      {"a combining mark", QStringLiteral("<p>a\u0301</p>"), 1 + 4},
      // A first-strong isolate and its end, and an embedding and its end:
      // runs of their own.
      {"an isolate", QStringLiteral("<p>\u2067ab\u2069</p>"), 2 + 2 * 21},
      {"an embedding", QStringLiteral("<p>\u202Bab\u202C</p>"), 2 + 2 * 21},
      // Latin, Hebrew, Latin: two changes of script and two of direction.
      {"Hebrew in Latin", QStringLiteral("<p>ab \u05E9\u05DC\u05D5\u05DD cd</p>"), 10 + 4 * 14},
      // A number inside right-to-left text is a run of its own; in Latin text not.
      {"a number in Hebrew", QStringLiteral("<p>\u05E9\u05DC 12 \u05E9\u05DC</p>"), 8 + 2 * 14},
      {"a number in Latin", QStringLiteral("<p>ab 12 cd</p>"), 8},
      {"formats", QStringLiteral("<p>ab <b>cd</b> ef</p>"), 8 + 2 * 14},
      // A picture's format is part of its price.
      {"an inline picture", QStringLiteral("<p>a<img width=8 height=8>b</p>"), 2 + 30},
      {"a line break", QStringLiteral("<p>a<br>b</p>"), 2 + 30},
      {"a tab", QStringLiteral("<pre>a\tb</pre>"), 2 + 22},
      {"a table", QStringLiteral("<table><tr><td>abcd</td></tr></table>"), 4 * 4},
      {"a table in a table", QStringLiteral("<table><tr><td><table><tr><td>abcd</td></tr></table></td></tr></table>"),
       4 * 16},
      // 1,600 letters: 1,600 + 1,600 x 1,600 / 256.
      {"a long word", QStringLiteral("<p>") + QString(1600, u'a') + QStringLiteral("</p>"), 1600 + 10000},
  };
  for (const Case& c : cases) {
    QTextDocument doc;
    doc.setHtml(c.html);
    const LayoutCounts counts = ChangelogLayoutCounts(doc);
    EXPECT_EQ(counts.work, c.work) << c.name;
    EXPECT_EQ(counts.paragraphWork, c.work) << c.name;
  }
  // The limits: of the page, of one paragraph.
  EXPECT_TRUE(FitsChangelogLayout({1, 0, 1, kMaxChangelogLayoutWork, kMaxChangelogParagraphWork}));
  EXPECT_FALSE(FitsChangelogLayout({1, 0, 1, kMaxChangelogLayoutWork + 1, 1}));
  EXPECT_FALSE(FitsChangelogLayout({1, 0, 1, 1, kMaxChangelogParagraphWork + 1}));
}

// The browser lays a table out, with the tables inside it, in one step:
// the work of each table is bounded on its own. A table of 100 columns of
// 240 letters and spaces (48 words of 4 letters), each cell (240 + 48 x 16
// / 256) x 4 (inside one table) = 972 units: 2 rows 194,400 units, within
// the limit; 3 rows 291,600, past it; four tables of 2 rows side by side
// each within it.
TEST(ChangelogPage, ATableIsLaidOutInOneStepWithinItsOwnLimit) {
  struct Case {
    const char* name;
    QString html;
    qint64 tableWork;
    bool fits;
  };
  const QString cell = QStringLiteral("<td>") + Repeat("abcd ", 48) + QStringLiteral("</td>");
  const auto rows = [&](int n) {
    QString row = QStringLiteral("<tr>");
    for (int c = 0; c < 100; ++c) row += cell;
    row += QStringLiteral("</tr>");
    QString t = QStringLiteral("<table>");
    for (int r = 0; r < n; ++r) t += row;
    return t + QStringLiteral("</table>");
  };
  const Case cases[] = {
      {"2 rows", rows(2), 194400, true},
      {"3 rows", rows(3), 291600, false},
      {"four tables of 2 rows",
       rows(2) + QStringLiteral("<p>x</p>") + rows(2) + QStringLiteral("<p>x</p>") + rows(2) +
           QStringLiteral("<p>x</p>") + rows(2),
       194400, true},
  };
  for (const Case& c : cases) {
    QTextDocument doc;
    doc.setHtml(c.html);
    const LayoutCounts counts = ChangelogLayoutCounts(doc);
    EXPECT_EQ(counts.tableWork, c.tableWork) << c.name;
    EXPECT_EQ(FitsChangelogLayout(counts), c.fits) << c.name;
  }
}

// Each size, family, weight and slant is a font the browser loads.
TEST(ChangelogPage, LayoutCountsFonts) {
  app::EnsureWidgetTestApplication();
  auto spans = [](int n, const char* property) {
    QString html = QStringLiteral("<p>");
    for (int i = 0; i < n; ++i) html += QStringLiteral("<span style=\"%1\">x</span> ").arg(property).arg(10 + i);
    return html + QStringLiteral("</p>");
  };
  QTextDocument plain;
  plain.setHtml(QStringLiteral("<p>a <b>b</b> <i>c</i> <b>d</b></p>"));
  EXPECT_EQ(ChangelogLayoutCounts(plain).fonts, 3);
  for (const char* property : {"font-size:%1pt", "font-family:f%1"}) {
    QTextDocument within;
    within.setHtml(spans(kMaxChangelogFonts - 1, property));
    EXPECT_EQ(ChangelogLayoutCounts(within).fonts, kMaxChangelogFonts) << property;  // and the paragraph's own
    QTextDocument beyond;
    beyond.setHtml(spans(kMaxChangelogFonts, property));
    EXPECT_FALSE(FitsChangelogLayout(ChangelogLayoutCounts(beyond))) << property;
  }
}

}  // namespace
}  // namespace changelog_page_test
}  // namespace velta::start
