// The start centre and the about box on a real display in each language:
// grabbed to PNG files kept with the test output and checked coarsely (not
// blank, the bar's colour present, every caption there and none cut).
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <chrono>
#include <cstdlib>

#include "app/widgets/colors.h"
#include "app/widgets/dialog_info.h"
#include "app/widgets/dialog_kontakte.h"
#include "app/widgets/dialog_lizenz.h"
#include "app/widgets/dialog_text_ids.h"
#include "app/widgets/ui_texts.h"
#include "app/widgets/xp_bar.h"
#include "app_fixture.h"
#include "imaging/testing/progressive_jpeg.h"
#include "platform/number_format.h"
#include "platform/registry_helpers.h"
#include "start/changelog.h"
#include "start/start_main.h"
#include "start/testing/costly_pages.h"

namespace velta::start {
namespace start_screenshot_test {

// Draws the start centre and its dialogs on a real display in four languages, saves a picture of
// each and looks for faults that can be measured. The one test takes the languages in turn: it
// stores the language and its number format, opens a main window, then shows the dialogs as its
// children one after another. Check() grabs and judges a window, with Cut() listing the texts too
// wide for their place. The change-log windows of a language share one page file, which is
// rewritten between cases, so the order of the steps counts.
class StartScreenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      GTEST_SKIP() << "no display: run through scripts/test.sh, which starts Xvfb";
    }
    app::testing::EnsureApplication();
    app::testing::InstallSample(inst_);
    SetChangelogLayoutProgram(VELTA_VELTASTART_FILE);
    const auto docs = std::filesystem::path(VELTA_SAMPLE_DOCUMENTS_DIR);
    // copy_file without options throws when the target exists, so the sample installation must not
    // already hold these names.
    for (const char* f : {"Changelog_deu.html", "Changelog_eng.html", "Changelog_bul.html", "Changelog_dan.html"})
      std::filesystem::copy_file(docs / f, inst_.Shared(platform::SharedFolder::Changelog) / f);
    for (const char* f : {"License_deCH.rtf", "License_enUK.rtf"})
      std::filesystem::copy_file(docs / f, inst_.Shared(platform::SharedFolder::Dokumente) / f);
    dir_ = QStringLiteral(VELTA_SCREENSHOT_DIR);
    QDir().mkpath(dir_);
  }

  // Texts that do not fit their space.
  static QStringList Cut(QWidget* root) {
    QStringList cut;
    for (auto* label : root->findChildren<QLabel*>()) {
      if (!label->isVisible() || label->wordWrap() || label->text().isEmpty()) continue;
      // The width of the text on one line is set against the space inside the label's frame. One
      // pixel is allowed for rounding: 101 in a space of 100 passes, 102 is reported.
      if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width() + 1)
        cut << label->text();
    }
    for (auto* button : root->findChildren<QAbstractButton*>()) {
      if (!button->isVisible() || button->text().isEmpty()) continue;
      if (button->sizeHint().width() > button->width() + 1) cut << button->text();
    }
    for (auto* bar : root->findChildren<app::TKRMXPBar*>()) {
      // Nine pixels of the bar are not available to the caption: in a bar 200 wide, a caption of
      // 191 still fits.
      if (bar->isVisible() && bar->fontMetrics().horizontalAdvance(bar->Caption()) > bar->width() - 9)
        cut << bar->Caption();
    }
    return cut;
  }
  // Judges a window already shown. The picture is saved before it is judged, so one that fails is
  // there to look at; a failed save leaves this method but not the test that called it.
  void Check(QWidget* w, const QString& name, bool bar) {
    QApplication::processEvents();
    const QImage shot = w->grab().toImage();
    ASSERT_TRUE(shot.save(dir_ + QLatin1Char('/') + name)) << name.toStdString();
    QSet<QRgb> colours;
    // Every fifth pixel both ways is enough to tell a drawn window from a blank one: a flat colour
    // gives a set of one, and more than 20 are asked for.
    for (int y = 0; y < shot.height(); y += 5)
      for (int x = 0; x < shot.width(); x += 5) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20) << name.toStdString();
    if (bar) {
      bool found = false;
      // Goes down the middle column in steps of two rows and stops at the first pixel in the bar's
      // colour.
      for (int y = 0; y < shot.height() && !found; y += 2)
        found = QColor(shot.pixel(shot.width() / 2, y)).rgb() == app::BgrColor(app::kBarColour).rgb();
      EXPECT_TRUE(found) << name.toStdString();
    }
    const QStringList cut = Cut(w);
    EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << ": " << cut.join(QStringLiteral(" | ")).toStdString();
  }

  design::testing::TestInstallation inst_;
  app::testing::TScriptedMessages messages_;
  QString dir_;
};

TEST_F(StartScreenshots, StartCentreAndItsDialogsInEachLanguage) {
  const char* codes[4] = {"de", "en", "bg", "da"};
  // Each language's pictures in its region's number format (German "2.000",
  // English "2,000", Bulgarian "2 000").
  const char16_t groups[4] = {u'.', u',', u'\u00A0', u'.'};
  const platform::UniFormatSettings region = platform::UniFormat();
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(codes[language]);
    // The main window is given no language, so the choice and the number format have to be set
    // before it is built.
    platform::WriteLanguage(language);
    platform::UniFormat().DecimalSeparator = language == 1 ? u'.' : u',';
    platform::UniFormat().ThousandSeparator = groups[language];
    TfrmVeltaStartMain w(messages_);
    w.move(0, 0);
    w.show();
    const QString c = QLatin1String(codes[language]);
    Check(&w, QStringLiteral("start_%1.png").arg(c), true);
    EXPECT_FALSE(w.lblDuebel->text().isEmpty());
    EXPECT_FALSE(w.xpModule->Caption().isEmpty());

    app::TFormInfo info(messages_, QStringLiteral(VELTA_VELTAPLAN_FILE), {}, &w);
    info.SetProgramName(app::Txt(20000534));
    info.show();
    Check(&info, QStringLiteral("about_start_%1.png").arg(c), false);
    for (auto* g : info.findChildren<QGroupBox*>()) EXPECT_FALSE(g->title().trimmed().isEmpty());
    info.hide();

    app::TFormInfo plan(
        messages_, QStringLiteral(VELTA_VELTAPLAN_FILE), [](const std::filesystem::path&) { return true; }, &w);
    plan.SetProgramName(app::Txt(20000339));
    plan.show();
    Check(&plan, QStringLiteral("about_plan_%1.png").arg(c), false);
    plan.hide();

    // While the page is read beside it (grabbed before the window hears that
    // the reading has ended): how far it has come, and its Cancel.
    {
      TfrmChangelog reading(language, &w);
      reading.show();
      // Check() is not used on this window: it processes events, and with them the window could
      // hear that the reading has ended and hide its panel before the grab.
      EXPECT_FALSE(reading.Done());
      EXPECT_TRUE(reading.pnlReading->isVisible());
      EXPECT_EQ(reading.btnCancel->text(), app::Txt(app::txt::kCancel));
      EXPECT_TRUE(Cut(&reading).isEmpty()) << Cut(&reading).join(QStringLiteral(" | ")).toStdString();
      const QString name = QStringLiteral("changelog_reading_%1.png").arg(c);
      EXPECT_TRUE(reading.grab().toImage().save(dir_ + QLatin1Char('/') + name)) << name.toStdString();
      reading.WaitUntilDone();
      EXPECT_TRUE(reading.Loaded());
      EXPECT_FALSE(reading.pnlReading->isVisible());
    }
    TfrmChangelog log(language, &w);
    log.WaitUntilDone();
    log.show();
    EXPECT_TRUE(log.Loaded());
    Check(&log, QStringLiteral("changelog_%1.png").arg(c), false);
    log.hide();

    // A change log in Chinese (no spaces: the layout breaks lines between
    // characters) and one refused for its cost, with the window's message.
    const auto page = inst_.Shared(platform::SharedFolder::Changelog) / ChangelogDateiname(language).toStdString();
    // "The anchor plate is checked against the edge distances of the base material."
    const std::string sentence =
        "\xE9\x94\x9A\xE6\xA0\x93\xE6\x9D\xBF\xE6\x8C\x89\xE5\x9F\xBA\xE6\x9D\x90\xE7\x9A\x84\xE8\xBE\xB9"
        "\xE8\xB7\x9D\xE8\xBF\x9B\xE8\xA1\x8C\xE9\xAA\x8C\xE7\xAE\x97\xE3\x80\x82";
    std::string chineseLog =
        "<html><body><h2>\xE6\x9B\xB4\xE6\x94\xB9\xE6\x97\xA5\xE5\xBF\x97</h2><h3>Velta 1.0.0.0</h3><ul><li>";
    for (int i = 0; i < 8; ++i) chineseLog += sentence;
    chineseLog += "</li><li>ETAG 001 \xE9\x99\x84\xE5\xBD\x95 C</li></ul></body></html>";
    // Replaces the sample page only after the window above has read it. Each language has its own
    // file name, so the next round still finds its sample.
    design::testing::TestInstallation::WriteFile(page, chineseLog);
    TfrmChangelog chinese(language, &w);
    chinese.WaitUntilDone();
    chinese.show();
    EXPECT_TRUE(chinese.Loaded());
    Check(&chinese, QStringLiteral("changelog_chinese_%1.png").arg(c), false);
    chinese.hide();
    std::string pictures = "<html><body><p>";
    // The loop runs up to and including the limit, so the page holds one picture more than
    // allowed.
    for (int i = 0; i <= kMaxChangelogPictures; ++i) pictures += "<img src=a.png width=8 height=8>";
    design::testing::TestInstallation::WriteFile(page, pictures);
    TfrmChangelog refused(language, &w);
    refused.WaitUntilDone();
    refused.show();
    EXPECT_EQ(refused.Refusal(), TChangelogRefusal::TooCostly);
    Check(&refused, QStringLiteral("changelog_refused_%1.png").arg(c), false);
    refused.hide();
    // Refused when its time ran out (here a time of 1 ms).
    design::testing::TestInstallation::WriteFile(page, chineseLog);
    // The page is the one accepted above, so the refusal comes from the short time and not from
    // the content.
    TfrmChangelog late(language, &w, std::chrono::milliseconds(1));
    late.WaitUntilDone();
    late.show();
    EXPECT_EQ(late.Refusal(), TChangelogRefusal::TooSlow);
    Check(&late, QStringLiteral("changelog_time_ran_out_%1.png").arg(c), false);
    late.hide();
    // Refused for its style rules (compound classes over long class
    // attributes), counted before any is matched: the message names the
    // bound.
    design::testing::TestInstallation::WriteFile(page, testing::CompoundClassPage(100, 250, 200, 250));
    TfrmChangelog styled(language, &w);
    styled.WaitUntilDone();
    styled.show();
    EXPECT_EQ(styled.Refusal(), TChangelogRefusal::TooMuchStyle);
    Check(&styled, QStringLiteral("changelog_style_refused_%1.png").arg(c), false);
    styled.hide();
    // The page shown with honest progressive pictures, and without one of
    // too many scans and one past what is left of the page's work for its
    // pictures (two of 2048 x 2048 pixels in 32 scans take some 680 of its
    // 1,000 million units, a third would take 340 more), which the window
    // names above the page with the reason.
    const auto folder = inst_.Shared(platform::SharedFolder::Changelog);
    const QByteArray honest = imaging::testing::ProgressiveGreyJpeg(1024, 1024);
    // One such picture costs about 340 of the page's 1,000 million units. After two of them at
    // most some 320 are left, so the third no longer fits. The file with 1000 repeats is refused
    // for its number of scans instead.
    const QByteArray large =
        imaging::testing::WithLastScanRepeated(imaging::testing::ProgressiveGreyJpeg(2048, 2048), 26);
    const QByteArray scans =
        imaging::testing::WithLastScanRepeated(imaging::testing::ProgressiveGreyJpeg(2048, 2048), 1000);
    design::testing::TestInstallation::WriteFile(folder / "honest.jpg", honest.toStdString());
    design::testing::TestInstallation::WriteFile(folder / "scans.jpg", scans.toStdString());
    // The same bytes under three names, so that the page has three pictures to decode and pay for.
    for (const char* name : {"large1.jpg", "large2.jpg", "large3.jpg"})
      design::testing::TestInstallation::WriteFile(folder / name, large.toStdString());
    design::testing::TestInstallation::WriteFile(
        page,
        "<html><body><h3>Velta 1.0.0.0</h3><p><img src=honest.jpg width=96 height=96> "
        "<img src=scans.jpg width=96 height=96> <img src=large1.jpg width=48 height=48> "
        "<img src=large2.jpg width=48 height=48> <img src=large3.jpg width=48 height=48></p>"
        "<ul><li>ETAG 001 Annex C</li></ul></body></html>");
    TfrmChangelog pictured(language, &w);
    pictured.WaitUntilDone();
    pictured.show();
    // Refused pictures do not make the page a refused one: it counts as loaded, and the label
    // names what was left out.
    EXPECT_TRUE(pictured.Loaded());
    EXPECT_TRUE(pictured.lblPictures->isVisible());
    EXPECT_TRUE(pictured.lblPictures->text().contains(QStringLiteral("scans.jpg")));
    // Stops before the indexing below if the count is off. The list follows the page, scans.jpg
    // first and large3.jpg second; the honest picture and the first two large ones are not in it.
    ASSERT_EQ(pictured.wbMain->RefusedPictures().size(), 2u);
    EXPECT_EQ(pictured.wbMain->RefusedPictures()[1].name, u"large3.jpg");
    EXPECT_EQ(pictured.wbMain->RefusedPictures()[1].picture.fault, imaging::TPictureFault::TooMuchWork);
    const QString outOfWork[] = {
        QStringLiteral("Das Bild „large3.jpg“ wird nicht angezeigt: sein Dekodieren bräuchte mehr als die %1 "
                       "Millionen Arbeitseinheiten, die von den %2 Millionen für die Bilder der Seite übrig sind."),
        QStringLiteral("The picture \"large3.jpg\" is not shown: decoding it would take more than the %1 million "
                       "units of work left of the %2 million for the page's pictures.")};
    // The array holds only the German and the English sentence, indices 0 and 1, so the other two
    // languages must not reach it.
    if (language < 2) {
      const imaging::TDecodedPicture& third = pictured.wbMain->RefusedPictures()[1].picture;
      // The first number is the limit set for the third picture, which is what the page had left;
      // the second is the page's whole allowance.
      EXPECT_TRUE(pictured.lblPictures->text().contains(outOfWork[language].arg(
          app::FormatMillions(third.limits.maxWork, false), app::FormatMillions(kChangelogPictureWork, false))))
          << pictured.lblPictures->text().toStdString();
    }
    Check(&pictured, QStringLiteral("changelog_picture_refused_%1.png").arg(c), false);
    pictured.hide();

    app::TfrmDialogLizenz licence(language, &w);
    licence.show();
    // SetUp() copied licences in two languages, yet the window has to show some text in each of
    // the four.
    EXPECT_FALSE(licence.rtfLizenz->toPlainText().isEmpty());
    Check(&licence, QStringLiteral("licence_%1.png").arg(c), false);
    licence.hide();

    app::TKontakt k;
    k.Firma = u"SAMPLE Bau GmbH";
    k.Ansprechpartner = u"Anna Muster";
    // CR LF parts the street from the town, so the contact is pictured with an address of two
    // lines.
    k.Adresse = u"Musterweg 1\r\n12345 Musterstadt";
    k.AnzeigeName = u"SAMPLE Bau GmbH";
    app::TfrmKontakte contacts(messages_, &w);
    contacts.AddContact(k);
    contacts.show();
    Check(&contacts, QStringLiteral("contacts_%1.png").arg(c), false);
    contacts.hide();
  }
  platform::UniFormat() = region;
}

}  // namespace start_screenshot_test
}  // namespace velta::start
