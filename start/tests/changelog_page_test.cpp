// The change-log page rebuilt for the text browser: how deeply it nests, as
// counted while it is read, and the page that the browser is given.
#include <gtest/gtest.h>

#include <QString>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>

#include "app/tests/widget_test_application.h"
#include "start/changelog.h"

namespace velta::start {
namespace changelog_page_test {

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
// cells, style rules and words without a space. Counted as the browser sees
// them (a word goes on across inline elements, not across a paragraph's
// end); reading stops once a limit is passed.
TEST(ChangelogPage, CostlyPagesStopAtTheirLimits) {
  HtmlLimits limits{1000, 1000, 10, 3, 2, 5};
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
      {"words of 5", QStringLiteral("<p>abcde fghij</p>"), true},
      {"a word of 6", QStringLiteral("<p>abcdef</p>"), false},
      {"a word of 6 across inline elements", QStringLiteral("<p>ab<b>cd</b><i>ef</i></p>"), false},
      {"words of 3 in paragraphs side by side", QStringLiteral("<p>abc</p><p>def</p>abc<br>def"), true},
      {"a word of 6 in a title", QStringLiteral("<title>abcdef</title>"), false},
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
  EXPECT_EQ(counted.counts.styleRules, 2);
  EXPECT_EQ(counted.counts.cells, 2);
  EXPECT_EQ(counted.counts.elements, 7);
  EXPECT_EQ(counted.counts.longestWord, 8);  // "twothree"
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
      {QStringLiteral("<img src='a\"b.png' alt=\"<x>\" \"junk\" on-x=1>"),
       QStringLiteral("<img src=\"a&quot;b.png\" alt=\"&lt;x&gt;\" on-x=\"1\">")},
      {QStringLiteral("<ul><li>a<li>b</ul>"), QStringLiteral("<ul><li>a</li><li>b</li></ul>")},
      {QStringLiteral("<div/><br/>"), QStringLiteral("<div></div><br>")},
      {QStringLiteral("<script>alert('<b>')</script><style>a > b {}</style>x"),
       QStringLiteral("<style>a > b {}</style>x")},
      {QStringLiteral("<title>A <b> title</title>"), QStringLiteral("<title>A &lt;b&gt; title</title>")},
      {QStringLiteral("<b><i>x</b>y"), QStringLiteral("<b><i>x</i></b>y")},
  };
  for (const Case& c : cases) EXPECT_EQ(RebuildHtml(c.html, 1000, 1000).page, c.page) << c.html.toStdString();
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

}  // namespace changelog_page_test
}  // namespace velta::start
