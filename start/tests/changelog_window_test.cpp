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

#include "app/tests/widget_test_application.h"
#include "design/services/tests/test_installation.h"
#include "platform/testing/temp_dir.h"
#include "start/changelog.h"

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

void WritePicture(const std::filesystem::path& file, int width, int height, Qt::GlobalColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

class ChangelogWindow : public ::testing::Test {
 protected:
  void SetUp() override { app::EnsureWidgetTestApplication(); }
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
    const TfrmChangelog log(1);
    EXPECT_EQ(log.Refusal(), c.refusal) << c.name;
    EXPECT_EQ(log.Loaded(), c.refusal == TChangelogRefusal::None) << c.name;
    if (c.refusal == TChangelogRefusal::TooCostly) {
      EXPECT_TRUE(log.wbMain->toPlainText().contains(QStringLiteral("Changelog_eng.html"))) << c.name;
      EXPECT_TRUE(log.wbMain->toPlainText().contains(QString::number(kMaxChangelogPictures))) << c.name;
    }
  }
}

// The sample change logs of the installation are shown in full.
TEST_F(ChangelogWindow, TheSampleChangeLogsAreShown) {
  for (const char* file : {"Changelog_deu.html", "Changelog_eng.html", "Changelog_bul.html", "Changelog_dan.html"}) {
    std::ifstream in(std::filesystem::path(VELTA_SAMPLE_DOCUMENTS) / file, std::ios::binary);
    WritePage(std::string(std::istreambuf_iterator<char>(in), {}));
    const TfrmChangelog log(1);
    EXPECT_TRUE(log.Loaded()) << file;
    EXPECT_TRUE(log.wbMain->toPlainText().contains(QStringLiteral("1.0.0.0"))) << file;
  }
}

// A page whose layout does not end within the window's time is refused when
// the time has passed, with the message of a page too costly.
TEST_F(ChangelogWindow, ALayoutPastItsTimeIsRefused) {
  WritePage(Page(Repeat("<p>The anchor plate is checked against the edge distances.</p>", 100)));
  const TfrmChangelog late(1, nullptr, std::chrono::milliseconds(0));
  EXPECT_EQ(late.Refusal(), TChangelogRefusal::TooSlow);
  EXPECT_FALSE(late.Loaded());
  EXPECT_TRUE(late.wbMain->toPlainText().contains(QStringLiteral("Changelog_eng.html")));
  TfrmChangelog inTime(1, nullptr, std::chrono::hours(1));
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

// One picture of the folder, under any name the page gives it (a query, a
// fragment, a folder of ".", a file URL), is read and decoded once.
TEST_F(ChangelogWindow, APictureIsDecodedOnceWhateverItsNames) {
  WritePicture(Folder() / "pic.png", 40, 30, Qt::red);
  std::string body = "<p>";
  for (int i = 1; i <= 8; ++i) body += "<img src=\"pic.png?" + std::to_string(i) + "\">";
  body += "<img src=\"pic.png#a\"><img src=\"./pic.png\"><img src=\"file:pic.png\"><img src=\"pic.png\" width=8>";
  WritePage(Page(body));
  const TfrmChangelog log(1);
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
  const TfrmChangelog log(1);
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
  TfrmChangelog log(1);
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

}  // namespace
}  // namespace changelog_window_test
}  // namespace velta::start
