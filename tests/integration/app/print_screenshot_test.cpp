// The print page on a real display: the printout tab with the report preview
// and its side panel, grabbed to a PNG kept with the test output and checked
// coarsely (the page is shown, no caption of the side panel is cut).
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <cstdlib>

#include <filesystem>

#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"
#include "Ausdruckbibliothek/SharedUnits/tools/sample_report_data.h"
#include "app/main/anchor_list_panel.h"
#include "app/main/sortable_list.h"
#include "app/print/form_ausdruck.h"
#include "app/print/form_ausdruck_menue.h"
#include "app/print/print_dialog.h"
#include "app/print/print_status_window.h"
#include "app/print/report_build_window.h"
#include "app/widgets/xp_bar.h"
#include "app_fixture.h"
#include "platform/registry_helpers.h"
#include "report/preview/report_preview.h"

namespace velta::app {
namespace print_screenshot_test {

TEST(PrintPageScreenshot, PreviewAndSidePanel) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    GTEST_SKIP() << "no display: run through scripts/test.sh, which starts Xvfb";
  }
  testing::EnsureApplication();
  design::testing::TestInstallation inst;
  testing::InstallSample(inst);
  inst.InstallLibrary(VELTA_VELTAPRINT_MODULE, "Veltaprint.so");
  // The sample installation's documents, so that "Attach documents" lists
  // those of the chosen anchor.
  for (const auto& e : std::filesystem::directory_iterator(VELTA_SAMPLE_DOCUMENTS_DIR))
    if (e.path().extension() == ".pdf")
      std::filesystem::copy_file(e.path(), inst.Shared(platform::SharedFolder::Dokumente) / e.path().filename());
  testing::TScriptedMessages messages;
  TFormDuebelbemessung w(messages, {});
  w.show();
  while (w.Blending()) w.TimerBlendTick();
  w.move(0, 0);
  for (const auto& r : w.DuebelAuswahl()->vstDuebelListe->VisibleItems()) {
    w.DuebelAuswahl()->vstDuebelListe->SelectRow(r);
    if (w.Backend().Duebel().KurzBezeichnung() == u"SAMPLE EA M12") break;
  }
  if (!w.Backend().Produkt() && !w.Backend().DuebelProdukte().empty())
    w.Backend().SetProdukt(w.Backend().DuebelProdukte().front());
  w.Ausdruck()->SetReportContent([](print::TPrintDLL& dll) { print::sample::FillSampleReport(dll, 24); });
  w.SetAusdruckVisible(true);
  w.SelectTab(pgAusdruck);
  QApplication::processEvents();
  ASSERT_TRUE(w.Ausdruck()->HasReport());
  w.Ausdruck()->NextPage();
  QApplication::processEvents();

  const QString dir = QStringLiteral(VELTA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  const QImage shot = w.grab().toImage();
  ASSERT_TRUE(shot.save(dir + QStringLiteral("/print_page_en.png")));
  // The preview shows a white page on its grey ground.
  const QImage preview = w.Ausdruck()->ppViewer1->viewport()->grab().toImage();
  QSet<QRgb> colours;
  int white = 0;
  for (int y = 0; y < preview.height(); y += 5) {
    for (int x = 0; x < preview.width(); x += 5) {
      colours.insert(preview.pixel(x, y));
      white += preview.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    }
  }
  EXPECT_GT(colours.size(), 5);
  EXPECT_GT(white, 100);
  // The side panel's captions fit.
  TFormAusdruckMenue& m = *w.AusdruckMenue();
  for (auto* bar : m.findChildren<TKRMXPBar*>()) {
    const int room = bar->width() - 6 - (bar->RollButtonShown() ? 28 : 3);
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->Caption()), room) << bar->Caption().toStdString();
  }
  EXPECT_EQ(m.edtPageNumber->text(), QStringLiteral("2/%1").arg(w.Ausdruck()->PageCount()));
  // The anchor's documents are offered: all rows but the safety data sheet,
  // which an expansion anchor has none of.
  for (size_t i = 0; i < m.rows.size(); ++i) EXPECT_EQ(m.rows[i]->isVisible(), i != 4) << i;
  // Under them, in every language, the whole note that a printer gets the
  // report alone.
  const char* const languages[] = {"de", "en", "bg", "da"};
  for (int sprache = 0; sprache < 4; ++sprache) {
    SCOPED_TRACE(languages[sprache]);
    w.SpracheSelect(sprache);
    QApplication::processEvents();
    QLabel* note = m.lblNurDateien;
    ASSERT_TRUE(note->isVisible());
    EXPECT_FALSE(note->text().isEmpty());
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    const QRect in_bar(note->mapTo(m.xpbDokumenteAnhaengen, QPoint(0, 0)), note->size());
    EXPECT_TRUE(m.xpbDokumenteAnhaengen->rect().contains(in_bar));
    EXPECT_TRUE(
        w.grab().toImage().save(dir + QStringLiteral("/print_page_%1.png").arg(QLatin1String(languages[sprache]))));
  }
  EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(QLatin1Char('\n')).toStdString();
}

// The print dialog with a printer to set up and background printing offered,
// and the window of a print run, each grabbed in English and German.
TEST(PrintPageScreenshot, PrintDialogAndPrintRunWindow) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    GTEST_SKIP() << "no display: run through scripts/test.sh, which starts Xvfb";
  }
  testing::EnsureApplication();
  design::testing::TestInstallation inst;
  testing::InstallSample(inst);
  testing::TScriptedMessages messages;
  const QString dir = QStringLiteral(VELTA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  for (const auto& [language, suffix] : {std::pair{1, "en"}, std::pair{0, "de"}}) {
    platform::WriteLanguage(language);
    TFormDuebelbemessung w(messages, {});  // loads the language
    TppPrintDialog2009 d(messages,
                         {{QStringLiteral("Office"), QStringLiteral("Laser 2000 PS"), QStringLiteral("Room 4"), true}},
                         2, false);
    d.SetBackgroundPrinting(true, true);
    d.show();
    QApplication::processEvents();
    ASSERT_TRUE(d.grab().toImage().save(dir + QStringLiteral("/print_dialog_%1.png").arg(QLatin1String(suffix))));
    EXPECT_TRUE(d.btnPrinterProperties->isEnabled());
    EXPECT_TRUE(d.cbxBackgroundPrinting->isVisible());
    // Labels show no "&": it marks the shortcut of the control they name.
    for (QLabel* l : {d.lblPrinterName, d.lblNumberOfCopies, d.lblPrintWhat}) EXPECT_NE(l->buddy(), nullptr);
    // Every caption fits its control.
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
      if (!b->isVisible() || b->text().isEmpty()) continue;
      EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))), b->width())
          << b->text().toStdString();
    }
    TFormDruckStatus status(QStringLiteral("Anchor design"), QStringLiteral("Office"), 6, true);
    status.SetProgress(1);
    status.show();
    QApplication::processEvents();
    ASSERT_TRUE(status.grab().toImage().save(dir + QStringLiteral("/print_run_%1.png").arg(QLatin1String(suffix))));
    EXPECT_TRUE(status.lblStatus->text().contains(QStringLiteral("2")));
    EXPECT_GE(status.lblStatus->height(), status.lblStatus->heightForWidth(status.lblStatus->width()));
    // The window of a report build: its text whole, the Cancel caption fits.
    TFormBerichtStatus build;
    build.SetProgress(7, 21);
    build.show();
    QApplication::processEvents();
    ASSERT_TRUE(build.grab().toImage().save(dir + QStringLiteral("/report_build_%1.png").arg(QLatin1String(suffix))));
    EXPECT_FALSE(build.lblStatus->text().isEmpty());
    EXPECT_GE(build.lblStatus->height(), build.lblStatus->heightForWidth(build.lblStatus->width()));
    EXPECT_LE(build.btnCancel->fontMetrics().horizontalAdvance(build.btnCancel->text()), build.btnCancel->width());
    EXPECT_EQ(build.pbFortschritt->value(), 7);
    EXPECT_EQ(build.pbFortschritt->maximum(), 21);
  }
  platform::WriteLanguage(1);
}

}  // namespace print_screenshot_test
}  // namespace velta::app
