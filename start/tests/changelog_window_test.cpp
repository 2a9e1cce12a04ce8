// The change-log window on pages that cost its browser much time or memory
// within every cap of size: each is refused with its message or shown
// within the window's counts, and the browser reads pictures of its own
// folder only, each file once, within a budget of pixels.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/tests/widget_test_application.h"
#include "app/widgets/ui_texts.h"
#include "design/services/tests/test_installation.h"
#include "imaging/picture_decoder.h"
#include "imaging/picture_work.h"
#include "imaging/testing/progressive_jpeg.h"
#include "platform/number_format.h"
#include "platform/sanitizer.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"
#include "start/changelog.h"
#include "start/changelog_layout.h"
#include "start/testing/costly_pages.h"

namespace velta::start {
namespace changelog_window_test {
namespace {

using design::testing::TestInstallation;

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}
std::string Page(const std::string& body) { return "<html><body>" + body + "</body></html>"; }

constexpr bool kSanitized = platform::kAddressSanitizer;
// The time a window is given for a page it is to show: the window's own net;
// in the sanitized build eight times that, as its program needs about five
// times the processor time for the same page and more still on a loaded
// machine.
constexpr std::chrono::milliseconds kShowTime = kSanitized ? kChangelogTimeNet * 8 : kChangelogTimeNet;

void WritePicture(const std::filesystem::path& file, int width, int height, Qt::GlobalColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

class ChangelogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    app::EnsureWidgetTestApplication();
    SetChangelogLayoutProgram(VELTA_CHANGELOG_LAYOUT_PROGRAM);
  }
  std::filesystem::path Folder() const { return inst_.Shared(platform::SharedFolder::Changelog); }
  void WritePage(const std::string& html) const { TestInstallation::WriteFile(Folder() / "Changelog_eng.html", html); }

  TestInstallation inst_;
};

// The shapes that took the window seconds to minutes, or about 1 GB, within
// every cap: each is refused for its cost, counted before the browser
// parses or lays it out (so whatever the machine's load). The ordinary
// pages are shown.
TEST_F(ChangelogWindow, CostlyPagesAreRefusedAndOrdinaryOnesShown) {
  // Four tables inside one another, each of 24 cells of a word of 999
  // letters that may not wrap and one cell holding the next table.
  auto nestedTables = [] {
    std::string inner = "x";
    for (int level = 0; level < 4; ++level) {
      inner = "<table><tr>" + Repeat("<td nowrap>" + std::string(999, 'a') + "</td>", 24) + "<td>" + inner +
              "</td></tr></table>";
    }
    return Page(inner);
  };
  auto links = [](int n) {
    std::string body = "<p>";
    for (int i = 0; i < n; ++i) body += "<a href=\"#l" + std::to_string(i) + "\">x</a> ";
    return Page(body + "</p>");
  };
  struct Case {
    const char* name;
    std::function<std::string()> page;
    TChangelogRefusal refusal;
  };
  const Case cases[] = {
      {"5k pictures of a missing file in one paragraph",
       [] { return Page("<p>" + Repeat("<img src=missing.png width=8 height=8>", 5000)); },
       TChangelogRefusal::TooCostly},
      {"39k pictures of no file in one paragraph", [] { return Page("<p>" + Repeat("<img width=8 height=8>", 39000)); },
       TChangelogRefusal::TooCostly},
      {"20k pictures in paragraphs of 100",
       [] { return Page(Repeat("<p>" + Repeat("<img src=missing.png width=8 height=8>", 100), 200)); },
       TChangelogRefusal::TooCostly},
      {"1,001 pictures in one paragraph", [] { return Page("<p>" + Repeat("<img width=8 height=8>", 1001)); },
       TChangelogRefusal::TooCostly},
      {"101 floating pictures", [] { return Page(Repeat("<img align=right width=8 height=8>", 101)); },
       TChangelogRefusal::TooCostly},
      {"330k Hebrew and Latin words by turns",
       [] { return Page("<p>" + Repeat("\xD7\xA9\xD7\x9C ab ", 165000) + "</p>"); }, TChangelogRefusal::TooCostly},
      {"95k clusters of a letter and 9 combining marks",
       [] { return Page("<p>" + Repeat("a" + Repeat("\xCC\x81", 9) + " ", 95000) + "</p>"); },
       TChangelogRefusal::TooCostly},
      {"4 nested tables of 96 nowrap cells of 999 letters", nestedTables, TChangelogRefusal::TooCostly},
      {"39k links in one paragraph", [&] { return links(39000); }, TChangelogRefusal::TooCostly},
      // Bidirectional isolates in tables, which took the layout 3.5 to 7 s:
      // one table of 8 cells of 121,953 characters, and four tables inside
      // one another, each with a word wider than the window and the
      // innermost with 7 cells of 15,000 characters.
      {"one table of 8 cells of text in isolates, 1.6 MB",
       [] {
         const std::string cell = Repeat(
                                      "\xE2\x81\xA7"
                                      "abc"
                                      "\xE2\x81\xA9 ",
                                      20325) +
                                  "xyz";
         return Page("<table><tr>" + Repeat("<td>" + cell + "</td>", 8) + "</tr></table>");
       },
       TChangelogRefusal::TooCostly},
      {"4 nested tables of text in isolates, 180 kB",
       [] {
         const std::string word = "<td>" + std::string(999, 'w') + "</td>";
         std::string inner = Repeat("<td>" +
                                        Repeat("\xE2\x81\xA7"
                                               "abc"
                                               "\xE2\x81\xA9 ",
                                               2500) +
                                        "</td>",
                                    7);
         for (int level = 0; level < 4; ++level) inner = "<table><tr>" + word + inner + "</tr></table>";
         return Page(inner);
       },
       TChangelogRefusal::TooCostly},
      // Ordinary text: Chinese without spaces, links, pictures, a table.
      {"1,001 Chinese characters", [] { return Page("<p>" + Repeat("\xE9\x94\x9A", 1001) + "</p>"); },
       TChangelogRefusal::None},
      {"2,000 Chinese characters in each of 20 paragraphs",
       [] { return Page(Repeat("<p>" + Repeat("\xE9\x94\x9A\xE6\xA0\x93", 1000) + "</p>", 20)); },
       TChangelogRefusal::None},
      {"100 links in one paragraph", [&] { return links(100); }, TChangelogRefusal::None},
      {"a table of versions",
       [] { return Page("<table border=1>" + Repeat("<tr><td>1.0.0.0</td><td>First version.</td></tr>", 100)); },
       TChangelogRefusal::None},
  };
  for (const Case& c : cases) {
    WritePage(c.page());
    TfrmChangelog log(1, nullptr, kShowTime);
    log.WaitUntilDone();
    EXPECT_EQ(log.Refusal(), c.refusal) << c.name;
    EXPECT_EQ(log.Loaded(), c.refusal == TChangelogRefusal::None) << c.name;
    if (c.refusal == TChangelogRefusal::TooCostly) {
      EXPECT_TRUE(log.wbMain->toPlainText().contains(QStringLiteral("Changelog_eng.html"))) << c.name;
    }
  }
}

// A refused page's message writes its limits in the region's format, as the
// rest of the program shows whole numbers: "2.000" where "." groups the
// digits, "2,000" where "," does (the limits are 40 elements deep, 4 tables,
// 40,000 elements, 2,000 cells, 100 selectors, words of 1,000 characters,
// 2,000 pictures, 5,000 links).
TEST_F(ChangelogWindow, ARefusalWritesItsLimitsInTheRegionsFormat) {
  const platform::UniFormatSettings kept = platform::UniFormat();
  struct Case {
    char16_t decimal, group;
    std::string page;
    QString says;
  };
  const std::string tooDeep = Page(Repeat("<div>", 41) + "x");
  const std::string tooLarge = Page(Repeat("<br>", 40000));
  const std::string tooCostly = Page("<p>" + Repeat("<img src=missing.png width=8 height=8>", 2001) + "</p>");
  const Case cases[] = {
      {u',', u'.', tooDeep, QStringLiteral("deeper than 40 elements or 4 tables.")},
      {u',', u'.', tooLarge,
       QStringLiteral("more than 40.000 elements, 2.000 table cells or 100 style selectors, too many fonts, or a "
                      "word that cannot be broken of more than 1.000 characters.")},
      {u'.', u',', tooLarge,
       QStringLiteral("more than 40,000 elements, 2,000 table cells or 100 style selectors, too many fonts, or a "
                      "word that cannot be broken of more than 1,000 characters.")},
      {u',', u'.', tooCostly, QStringLiteral("more than 2.000 pictures or 5.000 links,")},
      {u'.', u',', tooCostly, QStringLiteral("more than 2,000 pictures or 5,000 links,")},
  };
  for (const Case& c : cases) {
    platform::UniFormat().DecimalSeparator = c.decimal;
    platform::UniFormat().ThousandSeparator = c.group;
    WritePage(c.page);
    TfrmChangelog log(1, nullptr, kShowTime);
    log.WaitUntilDone();
    const QString text = log.wbMain->toPlainText();
    EXPECT_TRUE(log.Refused()) << c.says.toStdString();
    EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
  }
  platform::UniFormat() = kept;
}

// The sample change logs of the installation are shown in full.
TEST_F(ChangelogWindow, TheSampleChangeLogsAreShown) {
  for (const char* file : {"Changelog_deu.html", "Changelog_eng.html", "Changelog_bul.html", "Changelog_dan.html"}) {
    std::ifstream in(std::filesystem::path(VELTA_SAMPLE_DOCUMENTS) / file, std::ios::binary);
    WritePage(std::string(std::istreambuf_iterator<char>(in), {}));
    TfrmChangelog log(1, nullptr, kShowTime);
    log.WaitUntilDone();
    EXPECT_TRUE(log.Loaded()) << file;
    EXPECT_TRUE(log.wbMain->toPlainText().contains(QStringLiteral("1.0.0.0"))) << file;
  }
}

// A page whose layout does not end within the window's time is refused when
// the time has passed, with a message that says so.
TEST_F(ChangelogWindow, ALayoutPastItsTimeIsRefused) {
  WritePage(Page(Repeat("<p>The anchor plate is checked against the edge distances.</p>", 100)));
  TfrmChangelog late(1, nullptr, std::chrono::milliseconds(0));
  late.WaitUntilDone();
  EXPECT_EQ(late.Refusal(), TChangelogRefusal::TooSlow);
  EXPECT_FALSE(late.Loaded());
  const QString message = late.wbMain->toPlainText();
  EXPECT_TRUE(message.contains(QStringLiteral("Changelog_eng.html"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("the time ran out"))) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("0 s of processor time"))) << message.toStdString();
  EXPECT_FALSE(message.contains(QStringLiteral("pictures"))) << message.toStdString();
  TfrmChangelog inTime(1, nullptr, std::chrono::hours(1));
  inTime.WaitUntilDone();
  EXPECT_TRUE(inTime.Loaded());
  // Laid out to its end at the width it is shown at, and so not laid out
  // again when shown.
  const qreal width = inTime.wbMain->document()->pageSize().width();
  EXPECT_GT(width, 400);
  int layouts = 0;
  QObject::connect(inTime.wbMain->document()->documentLayout(), &QAbstractTextDocumentLayout::update,
                   [&] { ++layouts; });
  inTime.show();
  QApplication::processEvents();
  EXPECT_EQ(inTime.wbMain->document()->pageSize().width(), width);
  EXPECT_EQ(layouts, 0);
}

// A page of tables whose layout takes longer than the window's time is
// stopped on trial, inside a table as anywhere, and refused for its time:
// the browser lays a table out in one step, and its layout was only looked
// at once it ended. The page is the costliest one of tables within the
// counts: ten tables near the limit of a table's work, each of 2 rows of 100
// narrow columns (its layout alone takes some 0.6 s of processor time, in
// the sanitized build about as much: the layout is Qt's, which it does not
// instrument), while the window's own reading and counting of the page take
// the sanitized build about five times as long. The window is given an
// eighth of what the costliest page within the counts takes at most (the
// sanitized build: three eighths), a thirty-second of its net: enough to
// read and count the page and start the trial also with its reading five
// times slower than idle, and the trial gets half of what is left, a fifth
// of what the layout takes or less, too little on a machine much faster than
// ours too. (With its net, the page is shown: ChangelogAnswers.)
TEST_F(ChangelogWindow, ATableLaidOutPastItsTimeIsStoppedOnTrial) {
  WritePage(testing::TablesAtTheirLimit());
  const auto time = kSanitized ? kChangelogTimeBudget * 3 / 8 : kChangelogTimeBudget / 8;
  TfrmChangelog log(1, nullptr, std::chrono::milliseconds(time));
  log.WaitUntilDone();
  EXPECT_EQ(log.Refusal(), TChangelogRefusal::TooSlow);
  EXPECT_EQ(log.Trial().trial, TChangelogTrial::TimeRanOut);
  const QString message = log.wbMain->toPlainText();
  EXPECT_TRUE(message.contains(QStringLiteral("the time ran out"))) << message.toStdString();
  EXPECT_FALSE(message.contains(QStringLiteral("pictures"))) << message.toStdString();
}

// The trial layout lays the page out as the window shows it: at its width,
// with its font and the sizes of the pictures read, to the same height.
TEST_F(ChangelogWindow, TheTrialLaysThePageOutAsTheWindowShowsIt) {
  WritePicture(Folder() / "pic.png", 300, 200, Qt::blue);
  const std::string words = Repeat("The anchor plate is checked against the edge distances. ", 20);
  const std::string pages[] = {
      Page("<h2>Changelog</h2><ul><li>" + words + "</li><li>" + words + "</li></ul>"),
      Page("<table border=1 cellpadding=4><tr><td>1.0.0.0</td><td>" + words + "</td></tr><tr><td>" + "<table><tr><td>" +
           words + "</td><td><img src=pic.png></td></tr></table></td><td>x</td></tr></table>"),
      Page("<p style=\"font-size:20pt\">" + words + "<img src=\"./pic.png?1\" width=50></p><pre>a\tb</pre>"),
  };
  for (const std::string& page : pages) {
    WritePage(page);
    TfrmChangelog log(1, nullptr, kShowTime);
    log.WaitUntilDone();
    ASSERT_TRUE(log.Loaded());
    EXPECT_EQ(log.Trial().trial, TChangelogTrial::LaidOut);
    EXPECT_GT(log.Trial().height, 100);
    EXPECT_EQ(log.Trial().height, log.wbMain->document()->size().height()) << page.substr(0, 200);
    EXPECT_EQ(log.TrialSetting().width, log.wbMain->document()->pageSize().width());
  }
  // At twice the resolution its letters are twice as large.
  WritePage(pages[0]);
  TfrmChangelog log(1, nullptr, kShowTime);
  log.WaitUntilDone();
  TChangelogLayoutSetting sharp = log.TrialSetting();
  const auto minute = std::chrono::minutes(1);
  const double height = TryChangelogLayout(QString::fromStdString(pages[0]), sharp, minute, uint64_t{1} << 30).height;
  EXPECT_EQ(height, log.Trial().height);
  sharp.dpiX *= 2;
  sharp.dpiY *= 2;
  EXPECT_GT(TryChangelogLayout(QString::fromStdString(pages[0]), sharp, minute, uint64_t{1} << 30).height,
            1.5 * height);
}

// The trial is stopped wherever it stands the moment its processor time or
// memory passes its limit, inside a table as anywhere; a layout program that
// is missing, or answers otherwise, lays nothing out.
TEST_F(ChangelogWindow, TheTrialEndsWithinItsLimitsOrNotAtAll) {
  // One table of 8 cells, within the counts.
  const QString page = QString::fromStdString(
      Page("<table><tr>" + Repeat("<td>" + Repeat("abcd ", 12000) + "</td>", 8) + "</tr></table>"));
  TChangelogLayoutSetting setting;
  setting.width = 540;
  setting.font = QApplication::font().toString();
  const auto minute = std::chrono::minutes(1);
  const uint64_t memory = kChangelogLayoutMemoryBytes;
  EXPECT_EQ(TryChangelogLayout(page, setting, minute, memory).trial, TChangelogTrial::LaidOut);
  EXPECT_EQ(TryChangelogLayout(page, setting, std::chrono::milliseconds(1), memory).trial, TChangelogTrial::TimeRanOut);
  EXPECT_EQ(TryChangelogLayout(page, setting, minute, uint64_t{1} << 20).trial, TChangelogTrial::OutOfMemory);
  for (const char* other : {"/nonexistent/layout", "/bin/true", "/bin/echo"}) {
    SetChangelogLayoutProgram(other);
    EXPECT_EQ(TryChangelogLayout(page, setting, minute, memory).trial, TChangelogTrial::Failed) << other;
  }
  SetChangelogLayoutProgram({});
  EXPECT_EQ(TryChangelogLayout(page, setting, minute, memory).trial, TChangelogTrial::Failed);
  // The window names the reason (a page within its counts: a table of 8
  // cells of 7,500 letters and spaces).
  WritePage(Page("<table><tr>" + Repeat("<td>" + Repeat("abcd ", 1500) + "</td>", 8) + "</tr></table>"));
  TfrmChangelog log(1, nullptr, kShowTime);
  log.WaitUntilDone();
  EXPECT_EQ(log.Refusal(), TChangelogRefusal::LayoutFailed);
  EXPECT_TRUE(log.wbMain->toPlainText().contains(QStringLiteral("stopped before its end")));
}

// The trial's peak memory is its own, laid out to its end or stopped: the
// 256 MB this process holds when it starts the trial are not counted (the
// kernel's account of a child's largest memory begins with them).
TEST_F(ChangelogWindow, TheTrialsPeakMemoryIsItsOwn) {
  std::vector<char> held(std::size_t{256} << 20);
  for (std::size_t k = 0; k < held.size(); k += 4096) held[k] = 1;
  const std::string page = Page(Repeat("<p>The anchor plate is checked against the edge distances.</p>", 100));
  WritePage(page);
  TfrmChangelog log(1, nullptr, kShowTime);
  log.WaitUntilDone();
  ASSERT_TRUE(log.Loaded());
  EXPECT_GT(log.Trial().peakMemoryBytes, uint64_t{1} << 20);
  EXPECT_LT(log.Trial().peakMemoryBytes, uint64_t{256} << 20);
  // Stopped for its time, inside a table.
  const QString table = QString::fromStdString(
      Page("<table><tr>" + Repeat("<td>" + Repeat("abcd ", 12000) + "</td>", 8) + "</tr></table>"));
  TChangelogLayoutSetting setting;
  setting.width = 540;
  setting.font = QApplication::font().toString();
  const TChangelogTrialResult stopped =
      TryChangelogLayout(table, setting, std::chrono::milliseconds(50), kChangelogLayoutMemoryBytes);
  EXPECT_EQ(stopped.trial, TChangelogTrial::TimeRanOut);
  EXPECT_GT(stopped.peakMemoryBytes, uint64_t{1} << 20);
  EXPECT_LT(stopped.peakMemoryBytes, uint64_t{256} << 20);
  EXPECT_EQ(held[4096], 1);
}

// The request that carries a page and its settings to the layout program
// reads back as it was written; a request cut short, with anything after it,
// or with a number out of its range is none.
TEST(ChangelogLayoutRequest, ReadsBackAsWrittenAndRefusesAnythingElse) {
  TChangelogLayoutSetting setting;
  setting.width = 562.5;
  setting.margin = 4;
  setting.font = QStringLiteral("DejaVu Sans,11,-1,5,400,0,0,0,0,0,0,0,0,0,0,1");
  setting.dpiX = 96;
  setting.dpiY = 120;
  setting.pictures = {{QStringLiteral("pic.png?1"), QSize(3, 2)}, {QStringLiteral("a b\nc.png"), QSize(1, 70000)}};
  const QString page = QStringLiteral("<p>\u2067abc\u2069 \u951A</p>\npage 12\n");
  const QByteArray request = ChangelogLayoutRequest(page, setting);
  const auto job = ReadChangelogLayoutRequest(request);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->page, page);
  EXPECT_EQ(job->setting.width, setting.width);
  EXPECT_EQ(job->setting.margin, setting.margin);
  EXPECT_EQ(job->setting.font, setting.font);
  EXPECT_EQ(job->setting.dpiX, 96);
  EXPECT_EQ(job->setting.dpiY, 120);
  EXPECT_EQ(job->setting.pictures, setting.pictures);
  auto replaced = [&](const char* from, const char* to) {
    QByteArray r = request;
    return r.replace(from, to);
  };
  const QByteArray bad[] = {
      request.chopped(1),
      request + "x",
      request.mid(1),
      replaced("width 562.5", "width -1"),
      replaced("width 562.5", "width nan"),
      replaced("dpi 96 120", "dpi 96"),
      replaced("dpi 96 120", "dpi 0 120"),
      replaced("picture 3 2", "picture 0 2"),
      replaced("pictures 2", "pictures 3"),
      replaced("page ", "page 99999999"),
      QByteArray(),
  };
  for (const QByteArray& b : bad) EXPECT_FALSE(ReadChangelogLayoutRequest(b)) << b.left(120).toStdString();
}

// One picture of the folder, under any name the page gives it (a query, a
// fragment, a folder of ".", a file URL), is read and decoded once.
TEST_F(ChangelogWindow, APictureIsDecodedOnceWhateverItsNames) {
  WritePicture(Folder() / "pic.png", 40, 30, Qt::red);
  std::string body = "<p>";
  for (int i = 1; i <= 8; ++i) body += "<img src=\"pic.png?" + std::to_string(i) + "\">";
  body += "<img src=\"pic.png#a\"><img src=\"./pic.png\"><img src=\"file:pic.png\"><img src=\"pic.png\" width=8>";
  WritePage(Page(body));
  TfrmChangelog log(1, nullptr, kShowTime);
  log.WaitUntilDone();
  ASSERT_TRUE(log.Loaded());
  EXPECT_EQ(log.wbMain->DecodedPictures(), 1);
  EXPECT_EQ(log.wbMain->DecodedPixels(), 40 * 30);
  const QVariant a = log.wbMain->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png?1")));
  const QVariant b = log.wbMain->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png?8")));
  EXPECT_EQ(a.value<QPixmap>().cacheKey(), b.value<QPixmap>().cacheKey());
  EXPECT_EQ(a.value<QPixmap>().size(), QSize(40, 30));
}

// The pictures of a page share one budget of pixels; a picture beyond it,
// one outside the folder, or a file that is no picture is an empty picture
// (never a missing one, which the browser would go and read itself), and
// anything but a picture is an empty resource.
TEST_F(ChangelogWindow, TheBrowserLoadsPicturesOfItsFolderWithinItsBudget) {
  const velta::testing::TempDir outside;
  WritePicture(outside.path() / "outside.png", 8, 8, Qt::red);
  WritePicture(Folder() / "budget.png", 4096, 4096, Qt::blue);  // the whole budget
  WritePicture(Folder() / "small.png", 2, 2, Qt::green);
  WritePicture(Folder() / "big.png", 4097, 4096, Qt::blue);
  TestInstallation::WriteFile(Folder() / "text.png", "not a picture");
  TestInstallation::WriteFile(Folder() / "style.css", "p{color:red}");
  TChangelogBrowser browser;
  browser.SetFolder(Folder());
  auto load = [&](const QString& name) {
    return browser.loadResource(QTextDocument::ImageResource, QUrl(name)).value<QPixmap>().size();
  };
  const QSize empty(1, 1);
  EXPECT_EQ(load(QStringLiteral("big.png")), empty);
  EXPECT_EQ(load(QStringLiteral("text.png")), empty);
  EXPECT_EQ(load(QStringLiteral("missing.png")), empty);
  EXPECT_EQ(load(QString::fromStdString((outside.path() / "outside.png").string())), empty);
  EXPECT_EQ(load(QStringLiteral("../outside.png")), empty);
  EXPECT_EQ(load(QStringLiteral("data:image/png;base64,AAAA")), empty);
  EXPECT_EQ(browser.DecodedPictures(), 0);
  EXPECT_EQ(load(QString::fromStdString((Folder() / "budget.png").string())), QSize(4096, 4096));
  EXPECT_EQ(load(QStringLiteral("small.png")), empty);  // beyond the budget now
  EXPECT_EQ(browser.DecodedPictures(), 1);
  EXPECT_EQ(browser.DecodedPixels(), kMaxChangelogPicturePixels);
  // The two beyond the budget are named with it, the others are no pictures.
  ASSERT_EQ(browser.RefusedPictures().size(), 2u);
  EXPECT_EQ(browser.RefusedPictures()[0].name, u"big.png");
  EXPECT_EQ(browser.RefusedPictures()[1].name, u"small.png");
  const QStringList lines = browser.RefusedPicturesText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("The picture \"big.png\" is not shown: its 4")));
  EXPECT_TRUE(
      lines[0].endsWith(QStringLiteral("pixels would take more than the 64 MB left of the 64 MB for the page's "
                                       "pictures.")))
      << lines[0].toStdString();
  EXPECT_TRUE(
      lines[1].endsWith(QStringLiteral("its 2 × 2 pixels would take more than the 0 MB left of the 64 MB for "
                                       "the page's pictures.")))
      << lines[1].toStdString();
  const QVariant css = browser.loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("style.css")));
  EXPECT_EQ(css.userType(), QMetaType::QByteArray);
  EXPECT_TRUE(css.toByteArray().isEmpty());
}

// A picture is opened in the folder without following a link out of it:
// a link to a file outside the folder (relative, through "..", or with an
// absolute target), named plainly or as a file URL, gives an empty picture;
// a link to a picture of the folder itself is followed. The page file is
// read the same way.
TEST_F(ChangelogWindow, ALinkInTheFolderDrawsNothingFromOutsideIt) {
  const velta::testing::TempDir outside;
  WritePicture(outside.path() / "out.png", 6, 5, Qt::red);
  const auto inside = inst_.path() / "out.png";  // beside the installation
  WritePicture(inside, 7, 5, Qt::red);
  WritePicture(Folder() / "pic.png", 3, 2, Qt::blue);
  std::filesystem::create_directories(Folder() / "sub");
  WritePicture(Folder() / "sub" / "deep.png", 4, 2, Qt::blue);
  const auto up = std::filesystem::relative(inside, Folder());  // "../../out.png" or so
  struct Case {
    const char* link;
    std::filesystem::path target;
    const char* name;  // as the page names it
    QSize size;
  };
  const QSize empty(1, 1);
  const Case cases[] = {
      {"up.png", up, "up.png", empty},
      {"abs.png", outside.path() / "out.png", "abs.png", empty},
      {"url.png", outside.path() / "out.png", "file:url.png", empty},
      {"dotted.png", up, "./dotted.png?1", empty},
      {"sub.png", "sub/deep.png", "sub.png", empty},   // inside, but not a plain name of the folder
      {"chain.png", "alias.png", "chain.png", empty},  // a link to a link
      {"alias.png", "pic.png", "alias.png", QSize(3, 2)},
  };
  for (const Case& c : cases) std::filesystem::create_symlink(c.target, Folder() / c.link);
  TChangelogBrowser browser;
  browser.SetFolder(Folder());
  for (const Case& c : cases) {
    const QVariant v = browser.loadResource(QTextDocument::ImageResource, QUrl(QString::fromUtf8(c.name)));
    EXPECT_EQ(v.userType(), QMetaType::QPixmap) << c.name;
    EXPECT_EQ(v.value<QPixmap>().size(), c.size) << c.name;
  }
  EXPECT_EQ(browser.DecodedPictures(), 1);

  // The page: a link to a page outside the folder is not shown.
  TestInstallation::WriteFile(outside.path() / "page.html", Page("<p>outside page</p>"));
  std::filesystem::create_symlink(outside.path() / "page.html", Folder() / "Changelog_eng.html");
  TfrmChangelog log(1, nullptr, kShowTime);
  log.WaitUntilDone();
  EXPECT_FALSE(log.Loaded());
  EXPECT_FALSE(log.wbMain->toPlainText().contains(QStringLiteral("outside page")));
}

// A picture the page names outside the folder is not drawn: the browser
// draws a picture it was refused from the file the name gives, wherever it
// is, unless the refusal is a picture of its own.
TEST_F(ChangelogWindow, APictureOutsideTheFolderIsNeverDrawn) {
  const velta::testing::TempDir outside;
  const auto red = outside.path() / "red.png";
  WritePicture(red, 8, 8, Qt::red);
  WritePage(Page("<p><img src=\"" + red.string() + "\" width=40 height=40></p>"));
  TfrmChangelog log(1, nullptr, kShowTime);
  log.WaitUntilDone();
  ASSERT_TRUE(log.Loaded());
  log.show();
  QApplication::processEvents();
  const QImage shot = log.wbMain->viewport()->grab().toImage();
  int reds = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) reds += shot.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
  }
  EXPECT_EQ(reds, 0);
}

// The page's pictures are decoded within the page's time: an honest
// progressive picture of 4096 x 4096 pixels is shown; the same with its
// last scan repeated 1,000, 3,000 or 60,000 times (each repeat a scan the
// decoder would go through again over the whole picture, some 13 ms each,
// minutes for the 2 MB file) is refused for its scans, counted from its
// bytes before any is decoded: the page is shown, the picture's place stays
// empty and the window names it above the page with the reason; its
// refusal costs the page's pictures the pass over its bytes alone.
TEST_F(ChangelogWindow, APictureOfTooManyScansIsRefusedAloneAndThePageShown) {
  const QByteArray honest = imaging::testing::ProgressiveGreyJpeg(4096, 4096);
  const auto write = [&](const std::string& name, const QByteArray& bytes) {
    TestInstallation::WriteFile(Folder() / name, bytes.toStdString());
  };
  write("honest.jpg", honest);
  WritePage(Page("<p>Version 1.0</p><p><img src=honest.jpg width=64 height=64></p>"));
  {
    TfrmChangelog log(1, nullptr, kShowTime);
    log.WaitUntilDone();
    ASSERT_TRUE(log.Loaded());
    EXPECT_EQ(log.wbMain->DecodedPictures(), 1);
    EXPECT_EQ(log.wbMain->DecodedPixels(), 4096 * 4096);
    EXPECT_EQ(log.wbMain->DecodeWork(), imaging::CountPictureWork(honest).work);
    EXPECT_TRUE(log.wbMain->RefusedPictures().empty());
    EXPECT_TRUE(log.lblPictures->isHidden());
  }
  for (const int repeats : {1000, 3000, 60000}) {
    SCOPED_TRACE(repeats);
    const QByteArray bytes = imaging::testing::WithLastScanRepeated(honest, repeats);
    ASSERT_LE(bytes.size(), kMaxChangelogPictureBytes);
    write("scans.jpg", bytes);
    WritePage(Page("<p>Version 1.0</p><p><img src=scans.jpg></p><p>Version 1.1</p>"));
    TfrmChangelog log(1, nullptr, kShowTime);
    log.WaitUntilDone();
    ASSERT_TRUE(log.Loaded());
    EXPECT_EQ(log.Refusal(), TChangelogRefusal::None);
    EXPECT_TRUE(log.wbMain->toPlainText().contains(QStringLiteral("Version 1.1")));
    EXPECT_EQ(log.wbMain->DecodedPictures(), 0);
    ASSERT_EQ(log.wbMain->RefusedPictures().size(), 1u);
    const TRefusedPicture& refused = log.wbMain->RefusedPictures()[0];
    EXPECT_EQ(refused.name, u"scans.jpg");
    EXPECT_EQ(refused.picture.fault, imaging::TPictureFault::TooManyScans);
    EXPECT_EQ(refused.picture.scans, 6 + repeats);
    EXPECT_EQ(refused.picture.scansDecoded, 0);
    // What its refusal cost the page: the pass over its bytes.
    EXPECT_EQ(log.wbMain->DecodeWork(), static_cast<uint64_t>(bytes.size()) * imaging::kWorkPerFileByte);
    const QVariant shown = log.wbMain->document()->resource(QTextDocument::ImageResource, QUrl("scans.jpg"));
    EXPECT_EQ(shown.value<QPixmap>().size(), QSize(1, 1));
    EXPECT_FALSE(log.lblPictures->isHidden());
    EXPECT_EQ(log.lblPictures->text(),
              QStringLiteral("The picture \"scans.jpg\" is not shown: it has more than 32 scans (passes over the "
                             "whole picture)."));
  }
}

// The page's pictures share their work: each is counted against what is
// left of the page's total, whether it shows or turns out damaged (its
// decoder did the work), and once what is left is less than a picture
// counts, that picture and those after it are refused for the page's work,
// the same ones however busy the machine is: the first in the page's order
// are decoded. 40 pictures, each within its own bounds (32 scans of 2048 x
// 2048 pixels) but damaged at its end (a second frame header after the last
// scan): each costs its decoder its 32 passes and gives no pixels, so
// 1,000 million units of work hold as many of them as their count fits,
// and the others are refused after the pass over their bytes, which is all
// they cost; the message names three and counts the others.
TEST_F(ChangelogWindow, ThePagesPicturesShareTheirWork) {
  const QByteArray full = imaging::testing::WithLastScanRepeated(imaging::testing::ProgressiveGreyJpeg(2048, 2048),
                                                                 imaging::kMaxPictureScans - 6);
  const qsizetype sof = full.indexOf(QByteArray("\xFF\xC2", 2));
  ASSERT_GT(sof, 0);
  const int length = static_cast<uchar>(full[sof + 2]) << 8 | static_cast<uchar>(full[sof + 3]);
  const QByteArray bytes = full.left(full.size() - 2) + full.mid(sof, 2 + length) + full.right(2);
  const imaging::TDecodedPicture one = imaging::DecodePicture(bytes);
  ASSERT_EQ(one.fault, imaging::TPictureFault::Unreadable);
  ASSERT_EQ(one.scansDecoded, imaging::kMaxPictureScans);
  const uint64_t each = imaging::CountPictureWork(bytes).work;
  const uint64_t fit = kChangelogPictureWork / each;
  ASSERT_GE(fit, 2u);
  ASSERT_LE(fit, 10u);
  std::string body = "<p>";
  for (int k = 0; k < 40; ++k) {
    const std::string name = "p" + std::to_string(k) + ".jpg";
    TestInstallation::WriteFile(Folder() / name, bytes.toStdString());
    body += "<img src=" + name + " width=8 height=8>";
  }
  WritePage(Page(body + "</p>"));
  TfrmChangelog log(1, nullptr, kShowTime);
  log.WaitUntilDone();
  ASSERT_TRUE(log.Loaded());
  const auto& refused = log.wbMain->RefusedPictures();
  // Those read to their end are damaged, not refused.
  ASSERT_EQ(refused.size(), 40 - fit);
  for (size_t k = 0; k < refused.size(); ++k) {
    EXPECT_EQ(refused[k].picture.fault, imaging::TPictureFault::TooMuchWork);
    // In the page's order.
    EXPECT_EQ(refused[k].name, u"p" + platform::Utf8ToUtf16(std::to_string(fit + k)) + u".jpg");
  }
  EXPECT_EQ(log.wbMain->DecodeWork(), fit * each + refused.size() * bytes.size() * imaging::kWorkPerFileByte);
  const QStringList lines = log.lblPictures->text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[3], QStringLiteral("%1 more pictures are not shown.").arg(refused.size() - 3));
  const QString all = log.wbMain->RefusedPicturesText(40);
  const QString left = app::FormatMillions(refused.back().picture.limits.maxWork, false);
  EXPECT_TRUE(all.contains(QStringLiteral("The picture \"") + QString::fromStdU16String(refused.back().name) +
                           QStringLiteral("\" is not shown: decoding it would take more than the ") + left +
                           QStringLiteral(" million units of work left of the ") +
                           app::FormatMillions(kChangelogPictureWork, false) +
                           QStringLiteral(" million for the page's pictures.")))
      << all.toStdString();
}

}  // namespace
}  // namespace changelog_window_test
}  // namespace velta::start
