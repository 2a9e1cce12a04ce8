// The start centre on a private installation with the real language library
// (offscreen): its window, texts, program starts, language choice and the
// change-log window.
#include <QApplication>
#include <QDialogButtonBox>
#include <QPixmap>
#include <QPushButton>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/widgets/ui_texts.h"
#include "app/widgets/update_tracking.h"
#include "app_fixture.h"
#include "platform/number_format.h"
#include "platform/registry_helpers.h"
#include "start/changelog.h"
#include "start/start_main.h"
#include "tests/integration/app/wait_while_working.h"

namespace velta::start {
namespace start_centre_test {

// Opens the start centre on a private sample installation and checks what a user would see, with
// program starts and messages recorded instead of carried out. Open() builds the window on
// messages_ and, unless a real start is asked for, on a launcher that writes to starts_; the tests
// click through the window's own methods and read both records. Most change-log checks build
// TfrmChangelog directly: a page is written into the shared folder, the window reads it, and the
// test waits for the end of the reading before it looks at the result.
class StartCentre : public ::testing::Test {
 protected:
  void SetUp() override {
    app::testing::EnsureApplication();
    app::testing::InstallSample(inst_);
    // Pages are laid out on trial by the start centre, as in the installation.
    SetChangelogLayoutProgram(VELTA_VELTASTART_FILE);
  }
  // Builds and shows a new window; the reference holds until the next Open() or the end of the
  // test. With realLauncher set, the launcher is passed on as an empty function and the start is
  // left to the window itself.
  TfrmVeltaStartMain& Open(bool realLauncher = false) {
    TfrmVeltaStartMain::Launcher l;
    if (!realLauncher) {
      l = [this](const std::filesystem::path& p, const QStringList& a) {
        // A start of /x/prog with the arguments a and b is kept as "/x/prog|a b"; without
        // arguments the entry ends in the bar.
        starts_.push_back(QString::fromStdString(p.string()) + QLatin1Char('|') + a.join(QLatin1Char(' ')));
        return true;
      };
    }
    window_ = std::make_unique<TfrmVeltaStartMain>(messages_, l);
    window_->show();
    QApplication::processEvents();
    return *window_;
  }
  void InstallStub(const char* name) const {
    const auto to = platform::folders::InstallDir() / name;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(VELTA_STUB_PROGRAM, to, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(to, std::filesystem::perms(0755), std::filesystem::perm_options::replace);
  }

  design::testing::TestInstallation inst_;
  app::testing::TScriptedMessages messages_;
  QStringList starts_;
  // Declared last and so destroyed first: the window was built on messages_ and on a launcher that
  // writes to starts_ through the fixture, so both have to outlive it.
  std::unique_ptr<TfrmVeltaStartMain> window_;
};

TEST_F(StartCentre, WindowTextsInTheCurrentLanguage) {
  auto& w = Open();
  EXPECT_EQ(w.size(), QSize(669, 402));
  EXPECT_EQ(w.minimumSize(), w.maximumSize());  // not resizable
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Velta Design software"));
  EXPECT_EQ(w.lblCaption->text(), QStringLiteral("Velta Design software"));
  EXPECT_EQ(w.xpModule->Caption(), QStringLiteral("Modules"));
  EXPECT_EQ(w.lblDuebel->text(), QStringLiteral("Anchor design"));
  EXPECT_EQ(w.btnBeenden->toolTip(), QStringLiteral("Exit program"));
  EXPECT_EQ(w.btnChangelog->toolTip(), QStringLiteral("Changelog"));
  EXPECT_EQ(w.btnUpdate->toolTip(), QStringLiteral("Update"));
  EXPECT_EQ(w.btnContacts->toolTip(), QStringLiteral("Contacts"));
  EXPECT_EQ(w.btnInformationen->toolTip(), QStringLiteral("Program information"));
  EXPECT_EQ(w.btnSprache->toolTip(), QStringLiteral("Choose language"));
  EXPECT_FALSE(w.btnEinstellungen->isVisible());
  EXPECT_EQ(w.ScreenTipHeader(), QStringLiteral("Anchor design"));
  EXPECT_TRUE(w.ScreenTipDescription().startsWith(
      QStringLiteral("The software supports and verifies both basic and complex design problems.\r\n\r\nThe design")));
  // No design program: the footer is the word and a blank.
  EXPECT_EQ(w.ScreenTipFooter(), QStringLiteral("Version "));
  EXPECT_TRUE(w.imgDuebel->toolTip().contains(QStringLiteral("Anchor design")));
  // The module bar stays open.
  w.xpModule->SetCollapsed(true);
  EXPECT_FALSE(w.xpModule->Collapsed());
}

// Neither program is installed here, so each click has to return false and leave an error with the
// full path, in click order. The empty starts_ shows that the launcher was not even asked.
TEST_F(StartCentre, AMissingDesignProgramIsNamedAndNothingStarts) {
  auto& w = Open();
  EXPECT_FALSE(w.imgDuebelClick());
  EXPECT_FALSE(w.btnUpdateClick());
  EXPECT_TRUE(starts_.isEmpty());
  const QString plan = QString::fromStdString((platform::folders::InstallDir() / "Veltaplan").string());
  const QString update = QString::fromStdString((platform::folders::InstallDir() / "Veltaupdate").string());
  ASSERT_EQ(messages_.errors.size(), 2);
  EXPECT_EQ(messages_.errors[0], QStringLiteral("The file \"%1\" could not be found.").arg(plan));
  EXPECT_EQ(messages_.errors[1], QStringLiteral("The file \"%1\" could not be found.").arg(update));
  // The label does the same as the picture.
  emit w.lblDuebel->Clicked();
  EXPECT_EQ(messages_.errors.size(), 3);
  EXPECT_TRUE(starts_.isEmpty());
}

TEST_F(StartCentre, APresentProgramStartsAndTheWindowStaysOpen) {
  // The stub goes in before the window is built, so that the footer, empty of a version in the
  // first test, can show one.
  InstallStub("Veltaplan");
  const auto marker = inst_.path() / "marker.txt";
  velta::testing::ScopedEnv env("VELTA_STUB_MARKER", marker.string());
  auto& w = Open(true);
  EXPECT_EQ(w.ScreenTipFooter(), QStringLiteral("Version 1.2.3.4"));
  EXPECT_TRUE(w.imgDuebelClick());
  // The stub may have made the file and not yet written its line: wait for
  // the whole line.
  std::string text;
  // Each poll reads the whole file afresh. Until it exists the text stays empty, and "star"
  // without a line end counts as not yet there; the last text read is the one compared below.
  velta::app::testing::WaitWhileWorking([&] {
    std::ifstream in(marker);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return text.find('\n') != std::string::npos;
  });
  EXPECT_EQ(text, "started\n");  // no arguments
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(messages_.errors.isEmpty());
}

TEST_F(StartCentre, ChoosingBulgarianRelabelsStoresAndPicksItsChangelog) {
  auto& w = Open();
  const QString english = w.windowTitle();
  w.FormSprache->lstSpracheClick(2);
  EXPECT_EQ(platform::ReadLanguage(), 2);
  EXPECT_EQ(w.LanguageIndex(), 2);
  EXPECT_NE(w.windowTitle(), english);
  // Compared with the library's own text after the switch; the inequality above rules out that the
  // library still answers in English.
  EXPECT_EQ(w.windowTitle(), app::Txt(20000534));
  EXPECT_EQ(w.lblCaption->text(), w.windowTitle());
  EXPECT_NE(w.btnBeenden->toolTip(), QStringLiteral("Exit program"));
  QString file;
  // Takes the place of running the dialog modally, which would hold up the test. It notes the file
  // of a change-log window and answers as if the dialog had been accepted.
  w.RunDialog = [&](QDialog& d) {
    if (auto* c = qobject_cast<TfrmChangelog*>(&d)) file = QString::fromStdString(c->File().filename().string());
    return int(QDialog::Accepted);
  };
  w.btnChangelogClick();
  EXPECT_EQ(file, QStringLiteral("Changelog_bul.html"));
  // Qt's own buttons (message boxes, file dialogs) follow the language.
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  // The box is built after the switch and so shows the language in force; the second box checks
  // the way back to index 1, English.
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отказ"));
  w.FormSprache->lstSpracheClick(1);
  QDialogButtonBox english_box(QDialogButtonBox::Cancel);
  EXPECT_EQ(english_box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

TEST_F(StartCentre, ChangelogWindow) {
  struct Case {
    int language;
    const char* file;
  };
  // The indices 0 to 3 have a page of their own; 7 and -1 lie on either side of that range and
  // fall back to the English one.
  for (const Case& c : {Case{0, "Changelog_deu.html"}, Case{1, "Changelog_eng.html"}, Case{2, "Changelog_bul.html"},
                        Case{3, "Changelog_dan.html"}, Case{7, "Changelog_eng.html"}, Case{-1, "Changelog_eng.html"}}) {
    EXPECT_EQ(ChangelogDateiname(c.language), QString::fromLatin1(c.file)) << c.language;
  }
  const auto folder = inst_.Shared(platform::SharedFolder::Changelog);
  design::testing::TestInstallation::WriteFile(folder / "Changelog_eng.html",
                                               "<html><body><h1>Changes</h1><p>First</p>"
                                               "<img src=\"http://remote.example/x.png\"></body></html>");
  // Writes 7 straight into the stored value, so that the fallback is checked along the whole way
  // from the registry through ReadLanguage() to the file opened.
  platform::RegWriteInteger(platform::RootKey::User, platform::kVeltaKey, u"Language", 7);
  TfrmChangelog log(platform::ReadLanguage());
  log.WaitUntilDone();
  EXPECT_EQ(log.File().filename(), "Changelog_eng.html");
  EXPECT_TRUE(log.Loaded());
  EXPECT_TRUE(log.wbMain->toPlainText().contains(QStringLiteral("First")));
  EXPECT_EQ(log.minimumSize(), QSize(500, 300));
  // Nothing from outside the folder is loaded: the document gets an empty
  // picture, and with it reads no file itself.
  auto load = [&](const QUrl& url) { return log.wbMain->document()->resource(QTextDocument::ImageResource, url); };
  for (const QUrl& url : {QUrl(QStringLiteral("http://remote.example/x.png")),
                          QUrl::fromLocalFile(QStringLiteral("/etc/passwd")), QUrl(QStringLiteral("../x.png"))}) {
    // The size tells the empty picture from no picture at all: a pixmap that was never filled
    // measures 0 x 0.
    EXPECT_EQ(load(url).value<QPixmap>().size(), QSize(1, 1)) << url.toString().toStdString();
  }
  // A missing file shows an error inside the window.
  TfrmChangelog missing(2);
  missing.WaitUntilDone();
  EXPECT_FALSE(missing.Loaded());
  EXPECT_TRUE(missing.wbMain->toPlainText().contains(QStringLiteral("Changelog_bul.html")));
  EXPECT_TRUE(messages_.errors.isEmpty());
}

// Nested tables take the text browser minutes to lay out (40 of them, 1.3 kB)
// or exhaust its stack (3,000, 99 kB); 100,000 nested divisions take it
// minutes to build. Such a page is not handed to the browser: the window
// names the file and the reason, and nothing else happens.
// A page within the size cap whose layout would take the browser seconds to
// minutes (a table of 160,000 cells 13 s, a word of 800,000 letters 33 s)
// is refused: the window names the file and the limits.
TEST_F(StartCentre, ChangelogBeyondItsLayoutLimitsIsRefused) {
  const auto folder = inst_.Shared(platform::SharedFolder::Changelog);
  // The closing paragraph is a marker: "last" turns up when the page was shown to its end and is
  // missing from the message for a refused one.
  auto page = [](const std::string& head, const std::string& body) {
    return "<html><head>" + head + "</head><body>" + body + "<p>last</p></body></html>";
  };
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* name;
    std::string html;
    bool shown;
  };
  // The pages sit at a limit or just past it. With a word limit of 1,000, 501 pairs of a letter
  // and a no-break space make 1,002 characters without a break; n times ".a," and a final ".a"
  // make n + 1 selectors in a single rule. The 101 words each keep to the word limit, yet the page
  // is refused for what they add up to.
  const Case cases[] = {
      {"cells at the limit", page("", "<table><tr>" + repeat("<td>x</td>", kMaxChangelogCells) + "</tr></table>"),
       true},
      {"cells past the limit", page("", "<table><tr>" + repeat("<td>x</td>", kMaxChangelogCells + 1) + "</tr></table>"),
       false},
      {"style rules past the limit",
       page("<style>" + repeat(".a{color:red}", kMaxChangelogSelectors + 1) + "</style>", ""), false},
      {"a word at the limit", page("", "<p>" + std::string(kMaxChangelogWordLength, 'a') + "</p>"), true},
      {"a word past the limit", page("", "<p>" + std::string(kMaxChangelogWordLength + 1, 'a') + "</p>"), false},
      {"elements past the limit", page("", repeat("<br>", kMaxChangelogElements)), false},
      // What the browser cannot break is one word.
      {"letters joined by no-break spaces past the limit",
       page("", "<p>" + repeat("a\xC2\xA0", kMaxChangelogWordLength / 2 + 1) + "</p>"), false},
      {"spaces before closing brackets past the limit",
       page("", "<p>a" + repeat(" )", kMaxChangelogWordLength / 2 + 1) + "</p>"), false},
      {"words at the limit, 101 of them",
       page("", "<p>" + repeat(std::string(kMaxChangelogWordLength, 'a') + " ", 101) + "</p>"), false},
      {"selectors of one rule past the limit",
       page("<style>" + repeat(".a,", kMaxChangelogSelectors) + ".a{color:red}</style>", ""), false},
      {"fonts past the limit",
       page(
           "", "<p>" + repeat("<span style=\"font-family:f\">x</span> ", 1) +
                   [&] {
                     // Each size from 10 pt up is a font of its own, which makes
                     // kMaxChangelogFonts of them; the span with its own family in front adds one
                     // more and so passes the limit.
                     std::string spans;
                     for (int i = 0; i < static_cast<int>(kMaxChangelogFonts); ++i) {
                       spans += "<span style=\"font-size:" + std::to_string(10 + i) + "pt\">x</span> ";
                     }
                     return spans;
                   }() +
                   "</p>"),
       false},
  };
  // UniFormat() gives access to settings shared beyond this test, so a copy is kept and put back
  // after the loop. The loop uses EXPECT, as a failed ASSERT would leave the test before that.
  const platform::UniFormatSettings region = platform::UniFormat();
  platform::UniFormat().DecimalSeparator = u',';
  platform::UniFormat().ThousandSeparator = u'.';
  for (const Case& c : cases) {
    design::testing::TestInstallation::WriteFile(folder / "Changelog_eng.html", c.html);
    TfrmChangelog log(1);
    log.WaitUntilDone();
    log.show();
    QApplication::processEvents();
    EXPECT_EQ(log.Loaded(), c.shown) << c.name;
    EXPECT_EQ(log.Refused(), !c.shown) << c.name;
    const QString text = log.wbMain->toPlainText();
    EXPECT_EQ(text.contains(QStringLiteral("last")), c.shown) << c.name;
    if (!c.shown) {
      EXPECT_TRUE(text.contains(QStringLiteral("Changelog_eng.html"))) << c.name;
      // The message lists the limits whichever of them was passed, so a page refused for its fonts
      // mentions table cells too.
      EXPECT_TRUE(text.contains(QStringLiteral("table cells"))) << c.name;
      // The region's format groups the digits ("." here).
      EXPECT_TRUE(text.contains(QStringLiteral("more than 1.000 characters"))) << c.name;
    }
  }
  platform::UniFormat() = region;
  EXPECT_TRUE(messages_.errors.isEmpty());
}

TEST_F(StartCentre, ChangelogNestedDeeperThanAChangeLogIsRefused) {
  auto nested = [](const char* open, const char* close, int n) {
    std::string s = "<html><body>";
    for (int i = 0; i < n; ++i) s += open;
    s += "innermost";
    for (int i = 0; i < n; ++i) s += close;
    return s + "</body></html>";
  };
  const auto folder = inst_.Shared(platform::SharedFolder::Changelog);
  struct Case {
    const char* name;
    std::string html;
    bool shown;
  };
  // Depth counts html and body: kMaxChangelogDepth - 2 divisions reach the limit exactly, one more
  // passes it. A nested table opens at least three elements (table, row and cell), so the case at
  // the table limit also needs the depth limit to leave room for them.
  const Case cases[] = {
      {"40 tables", nested("<table><tr><td>", "</td></tr></table>", 40), false},
      {"3,000 tables", nested("<table><tr><td>", "</td></tr></table>", 3000), false},
      {"100,000 divisions", nested("<div>", "</div>", 100000), false},
      {"tables at the limit", nested("<table><tr><td>", "</td></tr></table>", kMaxChangelogTables), true},
      // Within html and body.
      {"divisions at the limit", nested("<div>", "</div>", kMaxChangelogDepth - 2), true},
      {"divisions past the limit", nested("<div>", "</div>", kMaxChangelogDepth - 1), false},
  };
  const platform::UniFormatSettings region = platform::UniFormat();
  platform::UniFormat().DecimalSeparator = u',';
  platform::UniFormat().ThousandSeparator = u'.';
  for (const Case& c : cases) {
    design::testing::TestInstallation::WriteFile(folder / "Changelog_eng.html", c.html);
    TfrmChangelog log(1);
    log.WaitUntilDone();
    log.show();
    QApplication::processEvents();
    EXPECT_EQ(log.Loaded(), c.shown) << c.name;
    EXPECT_EQ(log.Refused(), !c.shown) << c.name;
    const QString text = log.wbMain->toPlainText();
    if (c.shown) {
      EXPECT_TRUE(text.contains(QStringLiteral("innermost"))) << c.name;
    } else {
      EXPECT_FALSE(text.contains(QStringLiteral("innermost"))) << c.name;
      EXPECT_TRUE(text.contains(QStringLiteral("Changelog_eng.html"))) << c.name;
      EXPECT_TRUE(text.contains(QStringLiteral("nests deeper"))) << c.name;
    }
  }
  EXPECT_TRUE(messages_.errors.isEmpty());
}

TEST_F(StartCentre, UpdateSettingsAllOnRequestStartNoClient) {
  // With a client installed, the lack of a call below comes from the settings and not from a
  // missing program.
  InstallStub("Veltaupdate");
  // The file begins with the UTF-8 byte order mark, which the reader has to accept, and switches
  // things off both with 0 and with false.
  design::testing::TestInstallation::WriteFile(
      platform::folders::UpdateDir() / "Settings.json",
      "\xEF\xBB\xBF{\"AllowCheckForUpdates\":0,\"AllowDownload\":0,\"AskInstall\":[],\"ClientAutoStart\":false}");
  // Declared before tracking, whose launcher writes to it, so it is still there when tracking is
  // destroyed.
  std::vector<QStringList> calls;
  app::TUpdateTracking tracking(QStringLiteral("/x/Veltastart"), [&](const QString& p, const QStringList& a) {
    calls.push_back(QStringList{p} + a);
    return true;
  });
  tracking.StartTracking(app::LoadTrackingSettings(true));
  tracking.StopTracking();
  EXPECT_TRUE(calls.empty());
  // With the defaults (no file) the client hears of the start.
  std::filesystem::remove(platform::folders::UpdateDir() / "Settings.json");
  // The settings are loaded again, since those read earlier came from the file that is now gone.
  tracking.StartTracking(app::LoadTrackingSettings(true));
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace start_centre_test
}  // namespace velta::start
