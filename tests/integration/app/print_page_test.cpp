// The print page on the sample installation with the real report library:
// building and paging the report, the side panel's page field and document
// switches, the PDF export (checked with qpdf and poppler's tools), the
// hand-over to the mail program and the desktop's opener (fake helpers first
// in PATH), and the print dialog.
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"
#include "Ausdruckbibliothek/SharedUnits/report_content.h"
#include "Ausdruckbibliothek/SharedUnits/report_pictures.h"
#include "Ausdruckbibliothek/SharedUnits/report_switches.h"
#include "Ausdruckbibliothek/SharedUnits/tools/sample_report_data.h"
#include "app/design_view/grafik_ausdruck.h"
#include "app/drawing/fastening_drawing.h"
#include "app/main/anchor_list_panel.h"
#include "app/main/form_belastungen.h"
#include "app/main/form_geometrie.h"
#include "app/main/sortable_list.h"
#include "app/print/form_ausdruck.h"
#include "app/print/form_ausdruck_menue.h"
#include "app/print/page_range.h"
#include "app/print/pdf_utils.h"
#include "app/print/print_dialog.h"
#include "app/print/print_job.h"
#include "app/print/print_status_window.h"
#include "app/print/print_text_ids.h"
#include "app/print/report_build.h"
#include "app/print/report_build_window.h"
#include "app/print/report_picture_texts.h"
#include "app/widgets/dialog_info.h"
#include "app/widgets/ui_texts.h"
#include "app_fixture.h"
#include "design/model/catalogue.h"
#include "imaging/picture_decoder.h"
#include "imaging/picture_work.h"
#include "imaging/testing/progressive_jpeg.h"
#include "imaging/testing/test_pictures.h"
#include "language/text_ids.h"
#include "platform/keystore.h"
#include "platform/mail.h"
#include "platform/memory.h"
#include "platform/number_format.h"
#include "platform/registry_helpers.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"
#include "report/preview/report_preview.h"
#include "tests/integration/app/wait_while_working.h"

namespace velta::app {
namespace print_page_test {
namespace {

using testing::MainWindowTest;
namespace fs = std::filesystem;

struct ToolRun {
  int code = -1;    // its exit code; -1 when it did not end by itself
  QString out;      // its standard output and error
  std::string how;  // how it ended, with what it wrote
};

// Runs a tool of the system to its end, for as long as it gets on with its
// work (see velta::testing::Child).
ToolRun Tool(const QString& program, const QStringList& args) {
  std::vector<std::string> argv{program.toStdString()};
  for (const QString& a : args) argv.push_back(a.toStdString());
  const velta::testing::ChildEnd end = velta::testing::RunChild(argv);
  return {end.ExitCode(), QString::fromStdString(end.output), end.Describe()};
}

QString S(const fs::path& p) { return QString::fromStdString(p.string()); }

// A one-page PDF that carries a marker text.
void FixturePdf(const fs::path& file, const QString& marker) {
  QPdfWriter w(S(file));
  w.setPageSize(QPageSize(QPageSize::A5));
  QPainter p(&w);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSize(24);
  p.setFont(f);
  p.drawText(QPoint(300, 600), marker);
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The user's regional format: the decimal separator (the other mark groups
// the thousands) and the date.
void SetRegion(char16_t separator, const char16_t* date) {
  platform::UniFormat().DecimalSeparator = separator;
  platform::UniFormat().ThousandSeparator = separator == u',' ? u'.' : u',';
  platform::UniFormat().ShortDateFormat = date;
}

// The texts of every page of the shown report, in page order, without the
// print date (two builds either side of midnight differ there alone).
std::vector<std::u16string> ReportTexts(const TFormAusdruck& page) {
  const std::u16string today = platform::FormatDate(platform::TodayDate());
  const std::u16string yesterday = platform::FormatDate(platform::TodayDate() - 1);
  std::vector<std::u16string> texts;
  if (!page.Archive()) return texts;
  for (const auto& p : page.Archive()->pages) {
    for (auto& t : report::PageTexts(p)) {
      if (t != today && t != yesterday) texts.push_back(std::move(t));
    }
  }
  return texts;
}

// The paths under a folder, with the bytes of each file.
std::map<std::string, std::string> FolderContents(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    out[e.path().string()] = e.is_regular_file() ? ReadFile(e.path()) : std::string("(folder)");
  return out;
}

// The image encodings pdfimages lists ("jpeg", "image", ...).
QStringList ImageEncodings(const fs::path& pdf) {
  const ToolRun r = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), S(pdf)});
  QStringList enc;
  const QStringList lines = r.out.split(QLatin1Char('\n'));
  for (int i = 2; i < lines.size(); ++i) {
    const QStringList cols = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (cols.size() > 8) enc << cols[8];
  }
  return enc;
}

class PrintPage : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    inst_.InstallLibrary(VELTA_VELTAPRINT_MODULE, "Veltaprint.so");
    docs_ = inst_.Shared(platform::SharedFolder::Dokumente);
  }
  // The main window with the printout tab open and the report built.
  TFormAusdruck& OpenPrintPage(int formulas = 24, bool choose_anchor = false) {
    Open();
    if (choose_anchor) {
      // The first listed anchor with its first article.
      auto items = W().DuebelAuswahl()->vstDuebelListe->VisibleItems();
      EXPECT_FALSE(items.empty());
      if (!items.empty()) W().DuebelAuswahl()->vstDuebelListe->SelectRow(items.front());
      if (!W().Backend().Produkt() && !W().Backend().DuebelProdukte().empty()) {
        W().Backend().SetProdukt(W().Backend().DuebelProdukte().front());
      }
    }
    W().Ausdruck()->SetReportContent(
        [formulas](print::TPrintDLL& dll) { print::sample::FillSampleReport(dll, formulas); });
    W().SetAusdruckVisible(true);
    W().SelectTab(pgAusdruck);
    EXPECT_TRUE(W().Ausdruck()->HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
    return *W().Ausdruck();
  }
  TFormAusdruckMenue& Menue() { return *W().AusdruckMenue(); }
  // The main window in the language and the regional format, with the
  // listed anchor of that short name chosen, and its backend.
  design::TFormBackendMain& OpenWith(int language, char16_t separator, const char16_t* date,
                                     std::u16string_view anchor) {
    SetRegion(separator, date);
    platform::WriteLanguage(language);
    Open();
    ChooseAnchor(anchor);
    return W().Backend();
  }
  // Chooses the listed anchor of that short name.
  void ChooseAnchor(std::u16string_view name) {
    for (const auto& r : W().DuebelAuswahl()->vstDuebelListe->VisibleItems()) {
      W().DuebelAuswahl()->vstDuebelListe->SelectRow(r);
      if (W().Backend().Duebel().KurzBezeichnung() == name) break;
    }
  }
  // Opens the printout with the design's own report, answers the report's
  // pages and goes back to the loads page.
  report::Archive OpenOwnReport() {
    W().SetAusdruckVisible(true);
    W().SelectTab(pgAusdruck);
    EXPECT_TRUE(W().Ausdruck()->HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
    const report::Archive a = W().Ausdruck()->HasReport() ? *W().Ausdruck()->Archive() : report::Archive();
    W().SelectTab(pgBelastungen);
    return a;
  }
  // Pictures of the PDF's pages by pdftoppm (`options` before the file),
  // named `prefix`-N.png, made in the test's own folder (runs side by side
  // never share a file) and copied to the test output for a look. Answers
  // the folder to read them from.
  fs::path PagePictures(const fs::path& pdf, QStringList options, const std::string& prefix) {
    const fs::path dir = Temp(prefix.c_str());
    fs::create_directories(dir);
    options << QStringLiteral("-png") << S(pdf) << S(dir / prefix);
    const ToolRun ppm = Tool(QStringLiteral("pdftoppm"), options);
    EXPECT_EQ(ppm.code, 0) << ppm.how;
    const fs::path out_dir = fs::path(VELTA_TEST_OUTPUT_DIR);
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      fs::copy_file(e.path(), out_dir / e.path().filename(), fs::copy_options::overwrite_existing, ec);
    }
    return dir;
  }
  fs::path docs_;
};

// The design's own report of a bonded anchor with its cartridge and anchor
// rod, in a language of the program, exported as PDF; its pages are kept as
// pictures at 100 dpi in the test output folder.
class BondedReport : public PrintPage {
 protected:
  fs::path Report(int sprache, const std::string& name, design::TDuebelGruppe gruppe = design::dg_1) {
    platform::WriteLanguage(sprache);
    Open();
    if (gruppe != W().Backend().DuebelGruppe()) W().Backend().SetDuebelGruppe(gruppe);
    ChooseAnchor(u"SAMPLE BA M12");
    EXPECT_EQ(W().Backend().Duebel().KurzBezeichnung(), u"SAMPLE BA M12");
    W().SetAusdruckVisible(true);
    W().SelectTab(pgAusdruck);
    TFormAusdruck& page = *W().Ausdruck();
    EXPECT_TRUE(page.HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
    // The PDF beside its pages' pictures, so that it goes to the test output
    // with them.
    const fs::path pdf = Temp(name.c_str()) / (name + ".pdf");
    fs::create_directories(pdf.parent_path());
    page.ExportPDF(pdf);
    pages_ = page.PageCount();
    PagePictures(pdf, {QStringLiteral("-r"), QStringLiteral("100")}, name);
    return pdf;
  }
  // The picture of page `page` (from 1) as pdftoppm names it.
  QImage Picture(const std::string& name, int page) const {
    const int digits = pages_ >= 10 ? 2 : 1;
    QImage img(S(Temp(name.c_str()) /
                 (name + "-" + QStringLiteral("%1").arg(page, digits, 10, QLatin1Char('0')).toStdString() + ".png")));
    return img;
  }
  int pages_ = 0;
};

TEST_F(PrintPage, BuildsTheReportAndPagesThroughItWithKeysAndButtons) {
  TFormAusdruck& page = OpenPrintPage();
  const int count = page.PageCount();
  ASSERT_GE(count, 3);
  EXPECT_EQ(page.Currentpage(), 1);
  EXPECT_EQ(Menue().edtPageNumber->text(), QStringLiteral("1/%1").arg(count));
  EXPECT_TRUE(Menue().btnPrint->isEnabled());
  EXPECT_TRUE(Menue().btnSaveAsPDF->isEnabled());
  EXPECT_TRUE(Menue().btnEMail->isEnabled());

  struct Step {
    int key;
    int expected;                    // 0: the last page
  } steps[] = {{Qt::Key_PageUp, 1},  // nothing before the first page
               {Qt::Key_PageDown, 2},
               {Qt::Key_End, 0},
               {Qt::Key_PageDown, 0},  // nothing after the last page
               {Qt::Key_Home, 1}};
  for (const Step& s : steps) {
    EXPECT_TRUE(page.FormKeyDown(s.key));
    const int want = s.expected == 0 ? count : s.expected;
    EXPECT_EQ(page.Currentpage(), want) << "key " << s.key;
    EXPECT_EQ(Menue().edtPageNumber->text(), QStringLiteral("%1/%2").arg(want).arg(count));
  }
  Menue().btnLastPage->click();
  EXPECT_EQ(page.Currentpage(), count);
  Menue().btnPrevPage->click();
  EXPECT_EQ(page.Currentpage(), count - 1);
  // The wheel on the first page at the top does nothing.
  page.FirstPage();
  page.FormMouseWheel(false);
  EXPECT_EQ(page.Currentpage(), 1);
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PrintPage, PageFieldShowsPageAndCountForAnyCountAndGoesToTheTypedPage) {
  // The field's text for counts below and above 99 pages.
  const struct {
    int page, count;
    const char* text;
  } cases[] = {{9, 9, "9/9"},     {1, 10, "1/10"},       {3, 12, "3/12"},
               {99, 99, "99/99"}, {120, 120, "120/120"}, {7, 1234, "7/1234"}};
  for (const auto& c : cases) EXPECT_EQ(TFormAusdruckMenue::PageFieldText(c.page, c.count), QLatin1String(c.text));

  // A report of more than 99 pages from start to end, and a typed page.
  TFormAusdruck& page = OpenPrintPage(900);
  const int count = page.PageCount();
  ASSERT_GT(count, 99) << "the sample content makes too few pages";
  page.LastPage();
  EXPECT_EQ(Menue().edtPageNumber->text(), QStringLiteral("%1/%1").arg(count));

  W().activateWindow();
  Menue().edtPageNumber->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(Menue().edtPageNumber->text(), QString::number(count));  // the page alone while editing
  EXPECT_FALSE(Menue().ScrollEnabled());
  Menue().edtPageNumber->setText(QStringLiteral("4"));
  Menue().btnFirstPage->setFocus();  // leaving the field
  QApplication::processEvents();
  EXPECT_EQ(page.Currentpage(), 4);
  EXPECT_EQ(Menue().edtPageNumber->text(), QStringLiteral("4/%1").arg(count));
  EXPECT_TRUE(Menue().ScrollEnabled());
  // Left empty: the page stays.
  Menue().edtPageNumber->setFocus();
  QApplication::processEvents();
  Menue().edtPageNumber->clear();
  Menue().btnFirstPage->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(page.Currentpage(), 4);
  EXPECT_EQ(Menue().edtPageNumber->text(), QStringLiteral("4/%1").arg(count));
}

TEST_F(PrintPage, AFailedBuildClearsThePreviewAndDisablesOutputUntilABuildSucceeds) {
  TFormAusdruck& page = OpenPrintPage();
  ASSERT_GT(page.PageCount(), 0);
  // A content error ends the build: the error is shown, nothing of the
  // earlier report stays to be printed.
  page.SetReportContent([](print::TPrintDLL&) { throw std::runtime_error("picture cannot be read"); });
  EXPECT_FALSE(page.Aktualisieren());
  ASSERT_EQ(messages_.errors.size(), 1);
  EXPECT_TRUE(messages_.errors[0].contains(QStringLiteral("picture cannot be read")));
  EXPECT_FALSE(page.HasReport());
  EXPECT_EQ(page.PageCount(), 0);
  EXPECT_EQ(page.ppViewer1->archive(), nullptr);
  for (auto* b : {Menue().btnPrint, Menue().btnSaveAsPDF, Menue().btnEMail}) EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(Menue().pnlParent->isEnabled());  // the panel itself is ready again
  EXPECT_FALSE(page.SaveAsPDF());
  EXPECT_FALSE(page.SendPdfViaEMail());
  EXPECT_EQ(messages_.save_dialogs, 0);
  EXPECT_THROW(page.ExportPDF(Temp("x.pdf")), std::exception);
  EXPECT_FALSE(fs::exists(Temp("x.pdf")));

  // A report library result other than 0 (no sections: -6) fails too.
  page.SetReportContent([](print::TPrintDLL&) {});
  EXPECT_FALSE(page.Aktualisieren());
  EXPECT_FALSE(page.HasReport());

  page.SetReportContent([](print::TPrintDLL& dll) { print::sample::FillSampleReport(dll, 4); });
  EXPECT_TRUE(page.Aktualisieren());
  EXPECT_TRUE(Menue().btnPrint->isEnabled());
  EXPECT_EQ(page.Currentpage(), 1);
}

// A build that fails part way through its content (here after the whole
// sample content) leaves nothing of it to the next build: the report built
// after it is the report built without it. (The client of the report library
// kept what the failed build had filled into its containers, and the next
// report carried it twice.)
TEST_F(PrintPage, AFailedBuildLeavesNothingOfItsContentToTheNext) {
  TFormAusdruck& page = OpenPrintPage(4);
  const std::vector<std::u16string> alone = ReportTexts(page);
  const int pages = page.PageCount();
  ASSERT_GT(pages, 0);
  page.SetReportContent([](print::TPrintDLL& dll) {
    print::sample::FillSampleReport(dll, 4);
    throw std::runtime_error("the content stopped part way");
  });
  EXPECT_FALSE(page.Aktualisieren());
  EXPECT_FALSE(page.HasReport());
  ASSERT_EQ(messages_.errors.size(), 1);
  EXPECT_EQ(messages_.errors[0], QStringLiteral("the content stopped part way"));
  page.SetReportContent([](print::TPrintDLL& dll) { print::sample::FillSampleReport(dll, 4); });
  ASSERT_TRUE(page.Aktualisieren());
  EXPECT_EQ(page.PageCount(), pages);
  EXPECT_EQ(ReportTexts(page), alone);
}

// The report is built beside the window, behind the build's modal window
// with its bar and Cancel: the window's thread handles its events meanwhile
// (a call the build asks of it is made between them). Cancel stops the
// build at its next step: no report is shown, nothing is said, print, PDF
// and e-mail stay off, and the next build is the report as before.
TEST_F(PrintPage, ABuildRunsBesideTheWindowAndCanBeCancelled) {
  TFormAusdruck& page = OpenPrintPage(4);
  const std::vector<std::u16string> before = ReportTexts(page);
  messages_ = {};
  bool window_shown = false, modal = false, thread_was_window = true, asked = false;
  const Qt::HANDLE window_thread = QThread::currentThreadId();
  page.buildStarted = [&](TFormBerichtStatus& status) {
    window_shown = status.isVisible();
    modal = status.isModal();
    EXPECT_EQ(status.lblStatus->text(), Txt(ptxt::kPreparingPreview));
    EXPECT_EQ(status.btnCancel->text(), Txt(ptxt::kCancel));
  };
  page.SetReportSource([&](print::TPrintDLL&, TReportBuild& build) -> TFormAusdruck::ReportContent {
    return [&](print::TPrintDLL& dll) {
      print::sample::FillSampleReport(dll, 4);
      thread_was_window = QThread::currentThreadId() == window_thread;
      build.OnWindowThread([&] {
        asked = QThread::currentThreadId() == window_thread;
        // Cancel as the user does while the build works.
        ASSERT_NE(page.BuildStatus(), nullptr);
        page.BuildStatus()->btnCancel->click();
        EXPECT_FALSE(page.BuildStatus()->btnCancel->isEnabled());
      });
      // Works on until the build is cancelled.
      for (;;) {
        build.Checkpoint();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
  });
  EXPECT_FALSE(page.Aktualisieren());
  EXPECT_TRUE(window_shown);
  EXPECT_TRUE(modal);
  EXPECT_FALSE(thread_was_window) << "the content was filled on the window's thread";
  EXPECT_TRUE(asked) << "the call asked of the window's thread ran elsewhere";
  EXPECT_EQ(page.BuildStatus(), nullptr);
  EXPECT_FALSE(page.Building());
  EXPECT_FALSE(page.HasReport());
  for (auto* b : {Menue().btnPrint, Menue().btnSaveAsPDF, Menue().btnEMail}) EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(messages_.notices.isEmpty()) << messages_.notices.join(QLatin1Char('\n')).toStdString();
  page.buildStarted = nullptr;
  page.SetReportContent([](print::TPrintDLL& dll) { print::sample::FillSampleReport(dll, 4); });
  ASSERT_TRUE(page.Aktualisieren());
  EXPECT_EQ(ReportTexts(page), before);
}

// A catalogue picture left out of the report for what was left of the total
// that the report's catalogue pictures may take together names that total,
// in the interface language; one past its own bounds is named as the
// picture boxes name it.
TEST(ReportPictureTexts, ARefusalForTheReportsTotalNamesTheTotal) {
  testing::EnsureApplication();
  design::testing::TestInstallation inst;
  testing::InstallSample(inst);
  design::TSprachBibliothek sprache;
  design::SetSprachBibliothek(&sprache);
  imaging::TDecodedPicture work;
  work.fault = imaging::TPictureFault::TooMuchWork;
  work.work = 2'330'000'000;
  work.limits.maxWork = 340'000'000;
  imaging::TDecodedPicture room;
  room.fault = imaging::TPictureFault::TooLarge;
  room.size = QSize(7000, 5000);
  room.bytes = uint64_t{7000} * 5000 * 4;
  room.limits.maxBytes = uint64_t{100} << 20;
  imaging::TDecodedPicture own = work;
  own.work = 2'600'000'000;
  own.limits.maxWork = imaging::kDefaultPictureWork;
  ASSERT_TRUE(print::RefusedForReportTotal(work));
  ASSERT_TRUE(print::RefusedForReportTotal(room));
  ASSERT_FALSE(print::RefusedForReportTotal(own));
  sprache.SetSprache(1);
  SetRegion(u'.', u"dd/MM/yyyy");
  EXPECT_EQ(ReportPictureRefusal(QStringLiteral("Brush.jpg"), work),
            QStringLiteral("The picture \"Brush.jpg\" is not shown: decoding it would take 2,330 million units of "
                           "work, more than the 340 million left of the 5,000 million for the report's pictures."));
  EXPECT_EQ(ReportPictureRefusal(QStringLiteral("Brush.jpg"), room),
            QStringLiteral("The picture \"Brush.jpg\" is not shown: its 7,000 × 5,000 pixels would take more than "
                           "the 100 MB left of the 512 MB for the report's pictures."));
  EXPECT_EQ(ReportPictureRefusal(QStringLiteral("Brush.jpg"), own), PictureRefusal(QStringLiteral("Brush.jpg"), own));
  sprache.SetSprache(0);
  SetRegion(u',', u"dd.MM.yyyy");
  EXPECT_EQ(ReportPictureRefusal(QStringLiteral("Bürste.jpg"), work),
            QStringLiteral("Das Bild „Bürste.jpg“ wird nicht angezeigt: sein Dekodieren bräuchte 2.330 Millionen "
                           "Arbeitseinheiten, mehr als die 340 Millionen, die von den 5.000 Millionen für die Bilder "
                           "des Berichts übrig sind."));
  design::SetSprachBibliothek(nullptr);
  testing::EnsureApplication();
}

TEST_F(PrintPage, TheDesignsOwnReportCarriesItsDrawings) {
  // The report of the chosen anchor itself (not the sample report), with the
  // drawings rendered off screen; its first pages are kept as pictures.
  Open();
  auto items = W().DuebelAuswahl()->vstDuebelListe->VisibleItems();
  ASSERT_FALSE(items.empty());
  W().DuebelAuswahl()->vstDuebelListe->SelectRow(items.front());
  W().SetAusdruckVisible(true);
  W().SelectTab(pgAusdruck);
  TFormAusdruck& page = *W().Ausdruck();
  ASSERT_TRUE(page.HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_GE(page.PageCount(), 3);
  const fs::path pdf = Temp("design.pdf");
  page.ExportPDF(pdf);
  const fs::path pictures = PagePictures(pdf,
                                         {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                                          QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("4")},
                                         "design-report-page");
  // The drawings carry the member's grey: some page has a larger grey area.
  int grey = 0;
  for (const auto& e : fs::directory_iterator(pictures)) {
    if (e.path().filename().string().rfind("design-report-page", 0) != 0) continue;
    QImage img;
    if (!img.load(S(e.path()))) continue;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (std::abs(c.red() - c.green()) < 10 && std::abs(c.green() - c.blue()) < 14 && c.red() > 140 && c.red() < 235)
          ++grey;
      }
  }
  EXPECT_GT(grey, 2000) << "no drawing of the member on the first pages";
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

// An article picture of too many scans (an honest progressive picture of
// 4096 x 4096 pixels with its last scan repeated 1,000 times), or of more
// work than a picture may take (a PNG of seven interlaced passes over 36
// million pixels), is left out of the design's own report alone: the report
// is shown, and once it is built the page says which picture it leaves out
// and why, in the interface language, once (the title page and the anchor
// section both miss it). The exported report's first page, its place empty,
// is kept as a picture in the test output.
TEST_F(PrintPage, AnArticlePictureOfTooManyScansIsLeftOutAndNamed) {
  QImage flat(6000, 6000, QImage::Format_RGB32);
  flat.fill(Qt::blue);
  const QByteArray pictures[] = {
      imaging::testing::WithLastScanRepeated(imaging::testing::ProgressiveGreyJpeg(4096, 4096), 1000),
      imaging::testing::HandPng(flat, true)};
  const uint64_t work = imaging::CountPictureWork(pictures[1]).work;
  const QString texts[2][2] = {
      {QStringLiteral("Das Bild „%1“ wird nicht angezeigt: es hat mehr als 32 Scans (Durchgänge über das ganze "
                      "Bild)."),
       QStringLiteral("The picture \"%1\" is not shown: it has more than 32 scans (passes over the whole picture).")},
      {QStringLiteral("Das Bild „%1“ wird nicht angezeigt: sein Dekodieren bräuchte %2 Millionen Arbeitseinheiten, "
                      "mehr als die %3 Millionen, die ein Bild brauchen darf."),
       QStringLiteral("The picture \"%1\" is not shown: decoding it would take %2 million units of work, more than "
                      "the %3 million a picture may take.")}};
  for (const int kind : {0, 1})
    for (const int language : {0, 1}) {
      SCOPED_TRACE(language);
      SCOPED_TRACE(kind);
      const QByteArray& bytes = pictures[kind];
      SetRegion(language == 0 ? u',' : u'.', language == 0 ? u"dd.MM.yyyy" : u"dd/MM/yyyy");
      platform::WriteLanguage(language);
      Open();
      ChooseAnchor(u"SAMPLE BA M12");
      ASSERT_TRUE(W().Backend().Produkt());
      const std::u16string article = W().Backend().Produkt().Bilddateiname();
      ASSERT_FALSE(article.empty());
      std::ofstream(inst_.Shared(platform::SharedFolder::Bilder) / article, std::ios::binary)
          .write(bytes.constData(), bytes.size());
      messages_ = {};
      W().SetAusdruckVisible(true);
      W().SelectTab(pgAusdruck);
      TFormAusdruck& page = *W().Ausdruck();
      ASSERT_TRUE(page.HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
      EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
      ASSERT_EQ(messages_.notices.size(), 1);
      QString text = texts[kind][language].arg(QString::fromStdU16String(article));
      // The numbers in the language's own format, as the user's settings
      // have them here.
      if (kind == 1) text = text.arg(FormatMillions(work), FormatMillions(imaging::kDefaultPictureWork, false));
      EXPECT_EQ(messages_.notices[0], text);
      const std::string name = "refused-picture-" + std::to_string(kind) + "-" + std::to_string(language);
      const fs::path pdf = Temp(name.c_str()) / (name + ".pdf");
      fs::create_directories(pdf.parent_path());
      page.ExportPDF(pdf);
      PagePictures(pdf,
                   {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"), QStringLiteral("1"),
                    QStringLiteral("-l"), QStringLiteral("1")},
                   name);
      W().SelectTab(pgBelastungen);
      window_.reset();
    }
  platform::WriteLanguage(1);
}

// A member deeper than the drawings show is drawn broken off, and its
// thickness is marked "*" (not to scale) in the perspective and the front
// view. The report says what "*" means under each such picture, on its page,
// as the design view does; a design drawn to scale has no such note.
TEST_F(PrintPage, ADimensionDrawnNotToScaleHasItsNoteUnderItsPicture) {
  Open();
  ChooseAnchor(u"SAMPLE EA M12");
  auto& b = W().Backend();
  b.SetLastArt(design::laBemessung);
  b.SetLastN_d(8000);
  const std::u16string note = u"* " + U16(Txt(20000450));
  // The notes of the report: the page and the baseline of each.
  const auto notes = [&note](const report::Archive& a) {
    std::vector<std::pair<size_t, int32_t>> at;
    for (size_t n = 0; n < a.pages.size(); ++n)
      for (const auto& i : a.pages[n].items)
        if (const auto* t = std::get_if<report::TextItem>(&i); t && t->text == note) at.emplace_back(n, t->baseline);
    return at;
  };
  b.SetBetondicke(200);
  ASSERT_EQ(b.FehlerListe().Count(), 0);
  EXPECT_TRUE(notes(OpenOwnReport()).empty());

  b.SetBetondicke(2000);
  ASSERT_EQ(b.FehlerListe().Count(), 0);
  const report::Archive a = OpenOwnReport();
  const auto at = notes(a);
  // One under the perspective view, one under the pair of plan and front view.
  ASSERT_EQ(at.size(), 2u);
  for (const auto& [page, baseline] : at) {
    bool picture_above = false;
    for (const auto& i : a.pages[page].items)
      if (const auto* p = std::get_if<report::PictureItem>(&i); p && p->y + p->height <= baseline && p->height > 20000)
        picture_above = true;
    EXPECT_TRUE(picture_above) << "page " << page + 1;
  }
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

// A characteristic design of the sample catalogue, typed as a user would,
// exported as PDF in German (decimal comma), English (decimal point),
// Bulgarian and Danish; its pages are kept as pictures at 100 dpi in the test
// output ("sample-de-N", "sample-en-N", ...). What was typed between whole millimetres prints as
// designed, no number reads "-0", every anchor force names its combination
// and the drawings that mark the member thickness "*" carry the note.
TEST_F(PrintPage, TheSampleDesignInEveryLanguage) {
  struct Fall {
    int sprache;
    char16_t separator;
    const char16_t* date;
    const char* name;
    const char* kante;  // the edge distance as typed
  } faelle[] = {{0, u',', u"dd.MM.yyyy", "sample-de", "99,6"},
                {1, u'.', u"dd/MM/yyyy", "sample-en", "99.6"},
                {2, u',', u"dd.MM.yyyy", "sample-bg", "99,6"},
                {3, u',', u"dd-MM-yyyy", "sample-da", "99,6"}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    auto& b = OpenWith(f.sprache, f.separator, f.date, u"SAMPLE EA M12");
    b.SetDuebelGruppe(design::dg_4);
    b.SetBetondicke(2000);
    b.SetLastArt(design::laCharakteristisch);
    b.Setgamma_g(1.35);
    b.Setgamma_q(1.5);
    b.SetLastN_g(10000);
    b.SetLastVx_g(-2000);
    b.SetLastVx_q(6000);
    b.SetLastVy_g(-2);  // -0.002 kN
    b.SetRandRechts(true);
    auto* g = W().Geometrie();
    g->LoadParameters();
    ASSERT_TRUE(g->edtRand[1]->isEnabled());
    g->edtRand[1]->setText(QString::fromLatin1(f.kante));
    emit g->edtRand[1]->editingFinished();
    ASSERT_EQ(b.RandAbstandRechts(), 100);
    ASSERT_EQ(b.FehlerListe().Count(), 0);

    W().SetAusdruckVisible(true);
    W().SelectTab(pgAusdruck);
    TFormAusdruck& page = *W().Ausdruck();
    ASSERT_TRUE(page.HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
    std::vector<std::u16string> texts;
    for (const auto& p : page.Archive()->pages)
      for (auto& t : report::PageTexts(p)) texts.push_back(t);
    const auto count = [&](const std::u16string& t) { return std::count(texts.begin(), texts.end(), t); };
    EXPECT_EQ(count(U16(QString::fromLatin1(f.kante))), 0);
    EXPECT_EQ(count(std::u16string(u"-0") + f.separator + u"00"), 0);
    // V_y,g and its combinations print as the zero of two decimals.
    EXPECT_EQ(count(std::u16string(u"-0") + f.separator + u"002"), 0);
    EXPECT_EQ(count(u"* " + U16(Txt(20000450))), 2);
    EXPECT_EQ(count(U16(Txt(20000750))), 2);  // the two combination columns
    EXPECT_GE(count(U16(Txt(20000687))), 4);  // the shear of each anchor from combination 2

    const fs::path pdf = Temp(f.name) / (std::string(f.name) + ".pdf");
    fs::create_directories(pdf.parent_path());
    page.ExportPDF(pdf);
    PagePictures(pdf, {QStringLiteral("-r"), QStringLiteral("100")}, f.name);
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
    window_.reset();
  }
}

// Three projects made as a user makes them, each exported as PDF in English
// and in German with its pages kept as pictures at 100 dpi in the test output
// ("pryout-<project>-<language>-N"): a bonded group 60 mm off the plate's
// centre, whose shear twists it (the pry-out check is the most loaded
// anchor's), the same group at the plate's centre (the group's check), and a
// mechanical group 150 mm from an edge. The pry-out heading names the check
// made and its last table the shear of that check: the most loaded anchor's
// V^h_Sd, the group's V^g_Sd.
TEST_F(PrintPage, ThePryOutBlocksNameTheCheckMadeInEnglishAndGerman) {
  struct Projekt {
    const char* name;
    const char16_t* anker;
    double x, rand;
    bool einzel;
  };
  const Projekt projekte[] = {{"offcentre", u"SAMPLE BA M12", 60, 0, true},
                              {"centre", u"SAMPLE BA M12", 0, 0, false},
                              {"edge", u"SAMPLE EA M12", 0, 150, false}};
  struct Sprache {
    int sprache;
    char16_t separator;
    const char16_t* date;
    const char* name;
  };
  const Sprache sprachen[] = {{1, u'.', u"dd/MM/yyyy", "en"}, {0, u',', u"dd.MM.yyyy", "de"}};
  for (const Projekt& p : projekte) {
    for (const Sprache& l : sprachen) {
      const std::string name = std::string("pryout-") + p.name + "-" + l.name;
      SCOPED_TRACE(name);
      auto& b = OpenWith(l.sprache, l.separator, l.date, p.anker);
      b.SetDuebelGruppe(design::dg_4);
      if (p.x != 0) b.SetGruppenPositionX(p.x);
      if (p.rand != 0) {
        b.SetRandLinks(true);
        b.SetRandAbstandLinks(p.rand);
      }
      b.SetLastN_d(15000);
      b.SetLastVy_d(4000);
      ASSERT_EQ(b.Duebel().KurzBezeichnung(), p.anker);
      ASSERT_EQ(b.FehlerListe().Count(), 0);
      const bool tr029 = b.Duebel().Bemessungsverfahren() == design::bvTR029;
      EXPECT_EQ(tr029 && b.Ergebnis().Querlast.PryoutAusgang.Einzelduebel, p.einzel);

      W().SetAusdruckVisible(true);
      W().SelectTab(pgAusdruck);
      TFormAusdruck& page = *W().Ausdruck();
      ASSERT_TRUE(page.HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
      const std::u16string heading =
          U16(Txt(20000406)) + u" (" + U16(Txt(p.einzel ? text::kHoechstbelasteterDuebel : 20000624)) + u")";
      // The heading's page, and the pry-out block's shear after it (the
      // block may go on on the next page): its label (V, the superscript,
      // Sd) and the value the design checked.
      int seite = -1;
      std::vector<std::u16string> texts;
      for (size_t n = 0; n < page.Archive()->pages.size(); ++n) {
        const auto t = report::PageTexts(page.Archive()->pages[n]);
        if (std::find(t.begin(), t.end(), heading) != t.end()) {
          EXPECT_EQ(seite, -1) << "the heading twice";
          seite = static_cast<int>(n);
        }
        texts.insert(texts.end(), t.begin(), t.end());
      }
      ASSERT_GE(seite, 0) << platform::Utf16ToUtf8(heading);
      EXPECT_EQ(std::count(texts.begin(), texts.end(), U16(Txt(20000406))), 0);
      const auto nach = std::find(texts.begin(), texts.end(), heading);
      const std::u16string hoch = p.einzel ? u"h" : u"g";
      const double vsd = b.Ergebnis().Querlast.PryoutG.VSdg;
      platform::UniFormatSettings format;
      format.DecimalSeparator = l.separator;
      const std::u16string wert = platform::FormatFixed(vsd, 2, format);
      auto v = nach;
      while (v + 2 < texts.end() && !(v[0] == u"V" && (v[1] == u"g" || v[1] == u"h") && v[2] == u"Sd")) ++v;
      ASSERT_LT(v + 2, texts.end()) << "no V_Sd after the heading";
      EXPECT_EQ(v[1], hoch);
      EXPECT_NE(std::find(v, texts.end(), wert), texts.end()) << platform::Utf16ToUtf8(wert);

      const fs::path pdf = Temp(name.c_str()) / (name + ".pdf");
      fs::create_directories(pdf.parent_path());
      page.ExportPDF(pdf);
      PagePictures(pdf, {QStringLiteral("-r"), QStringLiteral("100")}, name);
      EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
      std::printf("%s: pry-out on page %d\n", name.c_str(), seite + 1);
      window_.reset();
    }
  }
}

// A project of six anchors on a 400 × 300 plate whose characteristic loads
// are typed into the loads page, printed in English and in German and
// exported as PDF (its pages kept as pictures at 80 dpi for a look). Each
// moment prints in its own row, by hand with γg 1.35 and γq 1.5 (kNm):
//   M_x: G 3.00, Q -2.70; LCC1 4.05 - 4.05 = 0.00, LCC2 -1.05, LCC3 4.05
//   M_y: G -2.00, Q 1.80; LCC1 0.00, LCC2 0.70, LCC3 -2.70
// and the residue floating point leaves of LCC1's M_x (4.66e-10 Nmm) prints
// as 0.00. The loads page's derived design values are LCC1's.
TEST_F(PrintPage, TheMomentsOfACharacteristicDesignPrintInTheirRowsInEnglishAndGerman) {
  struct Fall {
    int sprache;
    char16_t separator;
    const char16_t* date;
    const char* name;
  } faelle[] = {{1, u'.', u"dd/MM/yyyy", "moments-en"}, {0, u',', u"dd.MM.yyyy", "moments-de"}};
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    auto& b = OpenWith(f.sprache, f.separator, f.date, u"SAMPLE EA M12");
    b.SetDuebelGruppe(design::dg_6h);
    b.SetAnkerplattenBreite(400);
    b.SetAnkerplattenLaenge(300);
    b.SetLastArt(design::laCharakteristisch);
    ASSERT_EQ(b.gamma_g(), 1.35);
    ASSERT_EQ(b.gamma_q(), 1.5);
    W().Geometrie()->LoadParameters();
    auto* l = W().Belastungen();
    l->LoadParameters();
    const auto tippe = [&](NumberEdit* e, const char* text) {
      e->setText(QString::fromLatin1(text).replace(QLatin1Char('.'), QChar(f.separator)));
      emit e->editingFinished();
    };
    tippe(l->edtG[0], "-20");
    tippe(l->edtQ[0], "-5");
    tippe(l->edtG[3], "3.0");
    tippe(l->edtQ[3], "-2.7");
    tippe(l->edtG[4], "-2.0");
    tippe(l->edtQ[4], "1.8");
    ASSERT_DOUBLE_EQ(b.LastMx_q(), -2.7e6);
    ASSERT_DOUBLE_EQ(b.LastMy_g(), -2e6);
    ASSERT_EQ(b.FehlerListe().Count(), 0);
    const std::u16string z = std::u16string(u"0") + f.separator + u"00";
    EXPECT_EQ(U16(l->edtD_[3]->text()), z);  // LCC1's M_x, the residue
    EXPECT_EQ(U16(l->edtD_[4]->text()), z);

    W().SetAusdruckVisible(true);
    W().SelectTab(pgAusdruck);
    TFormAusdruck& page = *W().Ausdruck();
    ASSERT_TRUE(page.HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
    const std::vector<std::u16string> texts = ReportTexts(page);
    const auto count = [&](const std::u16string& t) { return std::count(texts.begin(), texts.end(), t); };
    const auto zahl = [&](const char* t) {
      return U16(QString::fromLatin1(t).replace(QLatin1Char('.'), QChar(f.separator)));
    };
    EXPECT_EQ(count(zahl("-1.05")), 1);
    EXPECT_EQ(count(zahl("4.05")), 1);
    EXPECT_EQ(count(zahl("0.70")), 1);
    EXPECT_EQ(count(zahl("-2.70")), 2);  // M_x's Q and M_y's LCC3
    for (const auto& t : texts) {
      EXPECT_EQ(t.find(u"4" + std::u16string(1, f.separator) + u"6566"), std::u16string::npos)
          << platform::Utf16ToUtf8(t);
    }

    const fs::path pdf = Temp(f.name) / (std::string(f.name) + ".pdf");
    fs::create_directories(pdf.parent_path());
    page.ExportPDF(pdf);
    PagePictures(pdf, {QStringLiteral("-r"), QStringLiteral("80")}, f.name);
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
    window_.reset();
  }
}

// The language changed while the page is open: the report is built anew in
// that language, the same report as the page builds when opened in it, and
// the side panel follows (its texts, the company documents of the language,
// the page field, the outputs still offered). Only the English company
// documents exist here, so their row is offered in English only.
TEST_F(PrintPage, ALanguageChosenWhileThePageIsOpenRebuildsTheReportInIt) {
  for (const char* f : {"Unternehmensprofil_Velta_eng.pdf", "Zertifikat_Velta_ISO9001-2008_eng.pdf",
                        "Zertifikat_Velta_ISO9001-2008_IQNet_eng.pdf"}) {
    FixturePdf(docs_ / f, QStringLiteral("MARK"));
  }
  platform::WriteLanguage(1);
  Open();
  W().SetAusdruckVisible(true);
  W().SelectTab(pgAusdruck);
  TFormAusdruck& page = *W().Ausdruck();
  ASSERT_TRUE(page.HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
  const std::vector<std::u16string> english = ReportTexts(page);
  const QString english_tip = Menue().btnSaveAsPDF->toolTip();
  EXPECT_EQ(english_tip.toStdString(), Txt(ptxt::kSaveAsPdf).toStdString());
  EXPECT_TRUE(Menue().rows[0]->isVisibleTo(&Menue()));
  page.LastPage();  // the page field shows the rebuilt report's page, not this one

  W().SpracheSelect(0);
  ASSERT_TRUE(page.HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
  const std::vector<std::u16string> german = ReportTexts(page);
  EXPECT_NE(german, english);
  EXPECT_EQ(Menue().btnSaveAsPDF->toolTip().toStdString(), Txt(ptxt::kSaveAsPdf).toStdString());
  EXPECT_NE(Menue().btnSaveAsPDF->toolTip().toStdString(), english_tip.toStdString());
  EXPECT_FALSE(Menue().rows[0]->isVisibleTo(&Menue()));
  EXPECT_EQ(Menue().edtPageNumber->text().toStdString(),
            TFormAusdruckMenue::PageFieldText(page.Currentpage(), page.PageCount()).toStdString());
  for (auto* b : {Menue().btnPrint, Menue().btnSaveAsPDF, Menue().btnEMail}) EXPECT_TRUE(b->isEnabled());
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();

  // Back to English: the English report again, its documents offered.
  W().SpracheSelect(1);
  ASSERT_TRUE(page.HasReport());
  EXPECT_EQ(ReportTexts(page), english);
  EXPECT_EQ(Menue().btnSaveAsPDF->toolTip().toStdString(), english_tip.toStdString());
  EXPECT_TRUE(Menue().rows[0]->isVisibleTo(&Menue()));

  // The German report is the one the page builds when opened in German.
  platform::WriteLanguage(0);
  window_.reset();
  Open();
  ASSERT_EQ(W().Sprache().GetSprache(), 0);
  W().SetAusdruckVisible(true);
  W().SelectTab(pgAusdruck);
  ASSERT_TRUE(W().Ausdruck()->HasReport());
  EXPECT_EQ(ReportTexts(*W().Ausdruck()), german);
}

// One number format, that of the user's settings, serves the edits, the
// design views and the report, in the German interface too: the load typed
// with the settings' separator is read, the report prints it and the date
// in the same format, and the other separator is refused at the field with
// a German message instead of being dropped.
TEST_F(PrintPage, TypedNumbersTheViewsAndTheReportShareTheUsersFormat) {
  struct Case {
    char16_t separator;
    const char16_t* date;
    const char* typed;
    const char* refused;
    const char16_t* printed;
    const char16_t* dimension;
  } cases[] = {{u',', u"dd.MM.yyyy", "9,5", "9.5", u"9,50", u"12,5"},
               {u'.', u"dd/MM/yyyy", "9.5", "9,5", u"9.50", u"12.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetRegion(c.separator, c.date);
    platform::WriteLanguage(0);
    Open();
    ASSERT_EQ(W().Sprache().GetSprache(), 0);
    auto items = W().DuebelAuswahl()->vstDuebelListe->VisibleItems();
    ASSERT_FALSE(items.empty());
    W().DuebelAuswahl()->vstDuebelListe->SelectRow(items.front());
    W().SelectTab(pgBelastungen);
    NumberEdit* n = W().Belastungen()->edtD[0];
    n->setText(QString::fromLatin1(c.typed));
    emit n->editingFinished();
    EXPECT_DOUBLE_EQ(W().Backend().LastN_d(), 9500);
    EXPECT_EQ(n->text(), QString::fromStdU16String(c.printed) + QStringLiteral(" kN"));
    // The other separator: refused at the field, in German, nothing changes.
    NumberEdit* v = W().Belastungen()->edtD[1];
    const double vx = W().Backend().LastVx_d();
    v->setText(QString::fromLatin1(c.refused));
    emit v->editingFinished();
    EXPECT_DOUBLE_EQ(W().Backend().LastVx_d(), vx);
    EXPECT_EQ(v->text(), QString::fromLatin1(c.refused));
    EXPECT_TRUE(v->RefusalMessage().contains(QStringLiteral("ist keine gültige Zahl")))
        << v->RefusalMessage().toStdString();
    ASSERT_NE(v->MessageLabel(), nullptr);
    EXPECT_TRUE(v->MessageLabel()->isVisible());
    // The views' texts.
    bool star = false;
    EXPECT_EQ(FasteningDrawing::Masstext(kIdPlattenDicke, 12.5, 11.5, star), c.dimension);
    // The report of this design.
    W().SetAusdruckVisible(true);
    W().SelectTab(pgAusdruck);
    ASSERT_TRUE(W().Ausdruck()->HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
    std::vector<std::u16string> texts;
    for (const auto& page : W().Ausdruck()->Archive()->pages) {
      for (auto& t : report::PageTexts(page)) texts.push_back(t);
    }
    auto has = [&](const std::u16string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has(c.printed));
    const std::u16string other = c.separator == u',' ? u"9.50" : u"9,50";
    EXPECT_FALSE(has(other));
    EXPECT_TRUE(has(platform::FormatDate(platform::TodayDate())) ||
                has(platform::FormatDate(platform::TodayDate() - 1)));
    window_.reset();
  }
}

// The words of a PDF page with their boxes (points), as pdftotext reads them.
struct Word {
  QString text;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};
std::vector<Word> WordsOf(const fs::path& pdf, int page) {
  const ToolRun r =
      Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                         QStringLiteral("-l"), QString::number(page), S(pdf), QStringLiteral("-")});
  std::vector<Word> out;
  static const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  for (auto it = word.globalMatch(r.out); it.hasNext();) {
    const auto m = it.next();
    out.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(2).toDouble(),
                   m.captured(4).toDouble()});
  }
  return out;
}

// Whether the page's words hold `text` word by word in one run (pdftotext
// splits at blanks; a heading broken inside a word would show as two parts).
bool HoldsWords(const std::vector<Word>& words, const QString& text) {
  const QStringList wanted = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (size_t i = 0; i + static_cast<size_t>(wanted.size()) <= words.size(); ++i) {
    bool all = true;
    for (int k = 0; all && k < wanted.size(); ++k) all = words[i + static_cast<size_t>(k)].text == wanted[k];
    if (all) return true;
  }
  return false;
}

// The first word `text` at or below y (points), or null.
const Word* WordBelow(const std::vector<Word>& words, const QString& text, double y = 0) {
  for (const Word& w : words)
    if (w.text == text && w.yMin >= y) return &w;
  return nullptr;
}

TEST_F(BondedReport, ProductTablesKeepTheirHeadingsWholeAndFillTheTypeColumn) {
  for (int sprache : {0, 1, 2, 3}) {
    SCOPED_TRACE("language " + std::to_string(sprache));
    const std::string name = "products-" + std::to_string(sprache);
    const fs::path pdf = Report(sprache, name);
    // The page with the products: it carries the cartridge's order number.
    const design::TProduktLesen artikel = W().Backend().Produkt();
    const design::TZubehoerteilLesen stange = W().Backend().Ankerstange();
    ASSERT_TRUE(artikel && stange);
    std::vector<Word> words;
    for (int p = 1; p <= pages_ && words.empty(); ++p) {
      words = WordsOf(pdf, p);
      if (!WordBelow(words, QString::fromStdU16String(artikel.Bestellnummer()))) words.clear();
    }
    ASSERT_FALSE(words.empty());
    // Every heading of both tables stands whole, each word unbroken.
    for (int32_t id : {20000437, 20000650, 20000520, 20000438, 20000732, 20000733, 20000435, 20000719, 20000557}) {
      EXPECT_TRUE(HoldsWords(words, Txt(id))) << id << " \"" << Txt(id).toStdString() << "\"";
    }
    // The type column holds the catalogue's information text of the
    // cartridge and of the rod, under its heading.
    for (const std::u16string& info : {artikel.Info(), stange.Info()}) {
      ASSERT_FALSE(info.empty());
      const QString first = QString::fromStdU16String(info).section(QLatin1Char(' '), 0, 0);
      const Word* value = WordBelow(words, first);
      ASSERT_TRUE(value) << first.toStdString();
      const Word* heading = nullptr;
      for (const Word& w : words)
        if (w.text == Txt(20000520) && w.yMax < value->yMin) heading = &w;
      ASSERT_TRUE(heading);
      EXPECT_NEAR(value->xMin, heading->xMin, 1.0) << first.toStdString();
    }
  }
}

// The cartridge row of four drill holes, read from the PDF in German and
// English: per hole 4.288 ml -> "5 ml", required 4 x 5 = "20 ml" (each
// rounded on its own it read "18 ml" against 4 x "5 ml"); by hand: M12
// threaded rod (effective 10.863 mm), d0 14 mm, hef 70 mm:
// (196 - 118.004769) * 70 * pi / 4000 = 4.288 ml.
TEST_F(BondedReport, TheCartridgeRowOfFourHolesAddsUp) {
  for (int sprache : {0, 1}) {
    SCOPED_TRACE("language " + std::to_string(sprache));
    const std::string name = "mortar-" + std::to_string(sprache);
    const fs::path pdf = Report(sprache, name, design::dg_4);
    ASSERT_EQ(W().Backend().Ergebnis().hef, 70.0);
    ASSERT_EQ(W().Backend().DuebelList().Count(), 4);
    const design::TProduktLesen artikel = W().Backend().Produkt();
    ASSERT_TRUE(artikel);
    const QString text = Tool(QStringLiteral("pdftotext"), {S(pdf), QStringLiteral("-")}).out;
    const QString row = QStringLiteral("280 ml\n\n20 ml\n\n5 ml");
    EXPECT_TRUE(text.contains(row)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("18 ml")));
  }
}

// Every page keeps 15 mm free on both sides between the header and footer
// strips, the cover's title band and rules as well.
TEST_F(BondedReport, EveryPageKeepsItsSideMargins) {
  const fs::path pdf = Report(0, "margins");
  ASSERT_GE(pages_, 2);
  for (int p = 1; p <= pages_; ++p) {
    const QImage img = Picture("margins", p);
    ASSERT_FALSE(img.isNull()) << "page " << p;
    const double px = img.width() / 210.0;  // pixels per mm
    const int left = static_cast<int>(15 * px) - 1, right = static_cast<int>(std::ceil(195 * px)) + 1;
    // Below the header strip (the cover's logo band) and above the footer strip.
    const int top = static_cast<int>(28 * px), bottom = static_cast<int>(270 * px);
    int inked = 0, first_x = -1, first_y = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < img.width(); ++x) {
        if (x >= left && x <= right) continue;
        if (qGray(img.pixel(x, y)) < 245) {
          if (!inked++) first_x = x, first_y = y;
        }
      }
    EXPECT_EQ(inked, 0) << "page " << p << ": first at (" << first_x << ", " << first_y << ")";
  }
}

// The design's own report opened again: unchanged, it shows the same pages
// and pictures (its drawings kept); after a changed load the next opening
// shows the new value and new drawings, and no page of the old report.
TEST_F(PrintPage, TheNextOpeningShowsAChangedDesign) {
  Open();
  ChooseAnchor(u"SAMPLE EA M12");
  ASSERT_EQ(W().Backend().Duebel().KurzBezeichnung(), u"SAMPLE EA M12");
  auto& b = W().Backend();
  b.SetLastArt(design::laBemessung);
  b.SetLastN_d(8000);
  ASSERT_EQ(b.FehlerListe().Count(), 0);
  auto texts = [](const report::Archive& a) {
    std::u16string all;
    for (const auto& p : a.pages)
      for (const auto& t : report::PageTexts(p)) all += t + u"|";
    return all;
  };
  const report::Archive first = OpenOwnReport();
  const report::Archive again = OpenOwnReport();
  ASSERT_FALSE(first.pages.empty());
  EXPECT_TRUE(first.pictures == again.pictures);
  EXPECT_EQ(texts(first), texts(again));
  EXPECT_NE(texts(first).find(u"|8.00|"), std::u16string::npos);

  b.SetLastN_d(9500);
  ASSERT_EQ(b.FehlerListe().Count(), 0);
  const report::Archive changed = OpenOwnReport();
  EXPECT_NE(texts(changed).find(u"|9.50|"), std::u16string::npos);
  EXPECT_EQ(texts(changed).find(u"|8.00|"), std::u16string::npos);
  // The loads drawing shows the new load.
  EXPECT_FALSE(first.pictures == changed.pictures);
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

// The threads of this process (each rendering context of the software
// renderer starts some).
int Threads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

// Whether a library whose file name ends in name is mapped into this process.
bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) return true;
  }
  return false;
}

// The report library serves only the report: the window and its printout
// tab leave it unloaded until a report is asked for.
TEST_F(PrintPage, TheReportLibraryIsLoadedWhenAReportIsFirstAskedFor) {
  Open();
  ChooseAnchor(u"SAMPLE EA M12");
  W().Backend().SetLastArt(design::laBemessung);
  W().Backend().SetLastN_d(8000);
  ASSERT_EQ(W().Backend().FehlerListe().Count(), 0);
  W().SetAusdruckVisible(true);
  QTest::qWait(50);
  EXPECT_FALSE(Mapped("/Veltaprint.so")) << "loaded before a report was asked for";
  const report::Archive report = OpenOwnReport();
  EXPECT_FALSE(report.pages.empty());
  EXPECT_TRUE(Mapped("/Veltaprint.so"));
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

// The report's drawing context (with its threads and buffers) serves only
// the report: showing the printout tab makes nothing; opening the printout
// makes it, and it is released when no report has been built for a while.
// The same design's report afterwards is the same, from the kept drawings
// with no context; a changed design's drawings are made through a new one.
TEST_F(PrintPage, TheDrawingContextIsMadeForAReportAndReleasedWhenUnused) {
  Open();
  ChooseAnchor(u"SAMPLE EA M12");
  auto& b = W().Backend();
  b.SetLastArt(design::laBemessung);
  b.SetLastN_d(8000);
  ASSERT_EQ(b.FehlerListe().Count(), 0);
  const int threads = Threads();
  W().SetAusdruckVisible(true);
  QTest::qWait(200);
  EXPECT_EQ(Threads(), threads) << "threads started before a report was asked for";
  EXPECT_FALSE(W().AusdruckGrafiken().KontextGehalten()) << "the context was made before a report was asked for";

  const report::Archive first = OpenOwnReport();
  ASSERT_FALSE(first.pictures.empty());
  EXPECT_TRUE(W().AusdruckGrafiken().KontextGehalten());
  ASSERT_TRUE(W().AusdruckFreigabe().isActive()) << "no release planned after the report";
  EXPECT_GE(W().AusdruckFreigabe().interval(), 60000) << "released too soon for the next opening to find it";

  // The while has passed: the context, its buffers and the report library
  // go, and the memory they took goes back to the system (the kept render
  // target and read-back buffer alone are 12 bytes a pixel of the largest
  // drawing).
  const QSize groesste = print::LargestDrawingSize(*W().Ausdruck()->PrintDLL());
  const long gehalten = static_cast<long>(groesste.width()) * groesste.height() * 12;
  ASSERT_GT(gehalten, 4L << 20);
  const long vorher = static_cast<long>(platform::ResidentBytes());
  W().AusdruckFreigabe().start(1);
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return !W().AusdruckFreigabe().isActive(); }));
  EXPECT_FALSE(W().AusdruckGrafiken().KontextGehalten()) << "the context was kept";
  EXPECT_FALSE(Mapped("/Veltaprint.so")) << "the report library was kept";
  EXPECT_LT(static_cast<long>(platform::ResidentBytes()), vorher - gehalten * 3 / 4)
      << "the released memory stayed resident";

  const report::Archive again = OpenOwnReport();
  EXPECT_TRUE(first.pictures == again.pictures);
  EXPECT_TRUE(first.pages == again.pages);
  EXPECT_TRUE(Mapped("/Veltaprint.so"));
  EXPECT_FALSE(W().AusdruckGrafiken().KontextGehalten()) << "made for drawings that were kept";

  b.SetLastN_d(9500);
  ASSERT_EQ(b.FehlerListe().Count(), 0);
  const report::Archive changed = OpenOwnReport();
  EXPECT_FALSE(first.pictures == changed.pictures);
  EXPECT_TRUE(W().AusdruckGrafiken().KontextGehalten());
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PrintPage, LongGermanTextsKeepTheRightMarginAndStayClearOfThePageNumber) {
  // The design's own report in German with a long project name: on the
  // cover and in every page header, nothing runs into the right margin of
  // 15 mm or over the page number; the anchor's title keeps its size "M 12".
  platform::WriteLanguage(0);
  Open();
  const QString project = QStringLiteral(
      "Erweiterung der Lagerhalle Nord mit Anbau des Verwaltungsgebäudes und Tiefgarage, Bauabschnitt 2 "
      "(Ausführungsplanung)");
  W().Backend().SetProjektText(design::Projekt_Name, project.toStdU16String());
  ChooseAnchor(u"SAMPLE EA M12");
  ASSERT_EQ(W().Backend().Duebel().KurzBezeichnung(), u"SAMPLE EA M12");
  W().SetAusdruckVisible(true);
  W().SelectTab(pgAusdruck);
  TFormAusdruck& page = *W().Ausdruck();
  ASSERT_TRUE(page.HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
  const fs::path pdf = Temp("long-texts.pdf");
  page.ExportPDF(pdf);
  PagePictures(pdf,
               {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), QStringLiteral("1"),
                QStringLiteral("-l"), QStringLiteral("4")},
               "long-texts-page");
  constexpr double kMargin = (210.0 - 15.0) / 25.4 * 72.0;  // points
  QStringList title;                                        // the words inside the title's bar on the cover
  for (int p = 1; p <= page.PageCount(); ++p) {
    const std::vector<Word> words = WordsOf(pdf, p);
    ASSERT_FALSE(words.empty()) << "page " << p;
    const Word* seite = nullptr;
    for (const Word& w : words) {
      EXPECT_LE(w.xMax, kMargin + 0.5) << "page " << p << ": " << w.text.toStdString();
      // Only the project name is too long for its place: nothing else of the
      // report is shortened.
      if (w.text.endsWith(QChar(0x2026))) {
        EXPECT_TRUE(project.contains(w.text.chopped(1))) << "page " << p << ": " << w.text.toStdString();
      }
      if (w.text == QStringLiteral("Seite")) seite = &w;
      if (p == 1 && w.yMin > 76 / 25.4 * 72 && w.yMax < 89.5 / 25.4 * 72) title << w.text;
    }
    if (p == 1) continue;
    // The header's project name ends before "Seite" on its line.
    ASSERT_TRUE(seite) << "page " << p;
    for (const Word& w : words) {
      if (w.yMax <= seite->yMin || w.yMin >= seite->yMax || &w == seite || w.xMin > seite->xMin) continue;
      EXPECT_LT(w.xMax, seite->xMin) << "page " << p << ": " << w.text.toStdString();
    }
  }
  EXPECT_TRUE(title.join(QLatin1Char(' ')).endsWith(QStringLiteral("galvanisch verzinkt, M12")))
      << title.join(QLatin1Char(' ')).toStdString();
}

TEST_F(PrintPage, PlainPdfIsA4EncryptedPrintOnlyWithJpegPicturesAndNotBlank) {
  TFormAusdruck& page = OpenPrintPage();
  const fs::path pdf = Temp("plain.pdf");
  page.ExportPDF(pdf);

  const ToolRun enc = Tool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), S(pdf)});
  EXPECT_EQ(enc.code, 0) << enc.how;
  for (const char* line :
       {"R = 4", "User password = ", "print low resolution: allowed", "print high resolution: allowed",
        "extract for any purpose: not allowed", "modify document assembly: not allowed", "modify forms: not allowed",
        "modify annotations: not allowed", "modify other: not allowed", "stream encryption method: AESv2"}) {
    EXPECT_TRUE(enc.out.contains(QLatin1String(line))) << line << "\n" << enc.out.toStdString();
  }
  // The user password is empty: the line ends right after "= ".
  EXPECT_TRUE(enc.out.contains(QRegularExpression(QStringLiteral("User password = \\n")))) << enc.out.toStdString();

  const ToolRun info = Tool(QStringLiteral("pdfinfo"), {S(pdf)});
  EXPECT_TRUE(info.out.contains(
      QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))))
      << info.out.toStdString();
  EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(page.PageCount()))))
      << info.out.toStdString();
  EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+yes"))));

  const QStringList images = ImageEncodings(pdf);
  ASSERT_FALSE(images.isEmpty());
  EXPECT_TRUE(images.contains(QStringLiteral("jpeg"))) << images.join(QLatin1Char(' ')).toStdString();

  // The owner password is the setting's (checked in-process, never shown).
  {
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(pdf.c_str(), PdfOwnerPassword().c_str());
    EXPECT_TRUE(q.ownerPasswordMatched());
    EXPECT_TRUE(q.allowPrintHighRes());
    EXPECT_FALSE(q.allowModifyAll());
  }

  // Page 1 rendered is not blank; a few pages are kept as pictures.
  const fs::path pictures = PagePictures(pdf,
                                         {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                                          QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("3")},
                                         "report-page");
  QImage first;
  for (const char* name : {"report-page-1.png", "report-page-01.png", "report-page-001.png"}) {
    if (fs::exists(pictures / name)) first.load(S(pictures / name));
  }
  ASSERT_FALSE(first.isNull());
  int dark = 0;
  for (int y = 0; y < first.height(); ++y) {
    for (int x = 0; x < first.width(); ++x) dark += qGray(first.pixel(x, y)) < 200 ? 1 : 0;
  }
  EXPECT_GT(dark, first.width() * first.height() / 200) << "page 1 looks blank";
}

TEST_F(PrintPage, AnExportRemovesTheTemporariesThatKilledExportsLeft) {
  TFormAusdruck& page = OpenPrintPage(2);
  const fs::path folder = Temp("exports");
  fs::create_directories(folder);
  // Left by exports killed before their rename (nothing holds them), and
  // files of other kinds that stay.
  for (const char* name : {".Bericht.pdf.tmp-0123456789ab", ".Anchor design.pdf.tmp-00000000000f"})
    std::ofstream(folder / name) << std::string(8192, 'x');
  for (const char* name : {".p.vpj.tmp-0123456789ab", "notes.txt"}) std::ofstream(folder / name) << "keep";
  page.ExportPDF(folder / "Bericht.pdf");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{".p.vpj.tmp-0123456789ab", "Bericht.pdf", "notes.txt"}));
  EXPECT_EQ(Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), S(folder / "Bericht.pdf")}).code, 0);
}

TEST_F(PrintPage, OwnerPasswordComesFromTheMachineSetting) {
  TFormAusdruck& page = OpenPrintPage(2);
  platform::KeyStore::Open(platform::KeyScope::Machine)
      .WriteString(kPdfOwnerPasswordKey, kPdfOwnerPasswordValue, u"another owner secret");
  ASSERT_EQ(PdfOwnerPassword(), "another owner secret");
  const fs::path pdf = Temp("setting.pdf");
  page.ExportPDF(pdf);
  QPDF q;
  q.setSuppressWarnings(true);
  q.processFile(pdf.c_str(), "another owner secret");
  EXPECT_TRUE(q.ownerPasswordMatched());
}

TEST_F(PrintPage, AttachedDocumentsFollowTheReportInTheFixedOrderWhateverTheClickOrder) {
  // The maker's documents and the anchor's and article's documents.
  const struct {
    const char* file;
    const char* marker;
  } fixtures[] = {{"Unternehmensprofil_Velta_eng.pdf", "MARKPROFILE"},
                  {"Zertifikat_Velta_ISO9001-2008_eng.pdf", "MARKISO"},
                  {"Zertifikat_Velta_ISO9001-2008_IQNet_eng.pdf", "MARKIQNET"},
                  {"katalog_sample_eng.pdf", "MARKCATALOGUE"},
                  {"approval_sample_eng.pdf", "MARKAPPROVAL"},
                  {"certificate_sample_eng.pdf", "MARKCERTIFICATE"},
                  {"safety_sample_eng.pdf", "MARKSAFETY"}};
  for (const auto& f : fixtures) FixturePdf(docs_ / f.file, QLatin1String(f.marker));

  TFormAusdruck& page = OpenPrintPage(2, true);
  // The chosen records, writable through the catalogue that holds them.
  design::TDuebel duebel = W().Backend().DuebelListe().GetDuebelByGUID(W().Backend().Duebel().GUID());
  design::TProdukt produkt = W().Backend().ProduktListe().GetProduktByGUID(W().Backend().Produkt().GUID());
  ASSERT_TRUE(duebel);
  ASSERT_TRUE(produkt);
  auto english = [](const char* name) {
    return design::TText{u"", std::u16string(name, name + std::strlen(name)), u"", u""};
  };
  produkt.SetStringMultilang(design::ProduktId::Katalog, english("katalog_sample_eng.pdf"));
  duebel.SetStringMultilang(design::DuebelId::Zulassungsdatei, english("approval_sample_eng.pdf"));
  duebel.SetStringMultilang(design::DuebelId::Konformitaetszertifikat, english("certificate_sample_eng.pdf"));
  duebel.SetStringMultilang(design::DuebelId::Sicherheitsbestimmungen, english("../safety_sample_eng.pdf"));

  // Every row is shown once its documents exist (the safety sheet's name is
  // not a plain name: its row stays hidden).
  Menue().Initialize();
  Menue().InitEdits();
  EXPECT_TRUE(Menue().rows[0]->isVisibleTo(&Menue()));
  EXPECT_TRUE(Menue().rows[1]->isVisibleTo(&Menue()));
  EXPECT_TRUE(Menue().rows[2]->isVisibleTo(&Menue()));
  EXPECT_TRUE(Menue().rows[3]->isVisibleTo(&Menue()));
  EXPECT_FALSE(Menue().rows[4]->isVisibleTo(&Menue()));

  // Clicked in reverse order; the switches land in the user's store.
  for (int tag : {4, 3, 2, 1, 0}) Menue().checks[static_cast<size_t>(tag)]->click();
  EXPECT_TRUE(print::GetReportAddUnternehmensprofil());
  EXPECT_TRUE(print::GetReportAddSicherheitsdaten());
  EXPECT_TRUE(page.AddZulassung);

  const fs::path pdf = Temp("merged.pdf");
  page.ExportPDF(pdf);
  const fs::path plain = Temp("merged-decrypted.pdf");
  const ToolRun dec = Tool(QStringLiteral("qpdf"), {QStringLiteral("--decrypt"), S(pdf), S(plain)});
  ASSERT_TRUE(dec.code == 0 || dec.code == 3) << dec.how;
  const ToolRun text = Tool(QStringLiteral("pdftotext"), {S(plain), QStringLiteral("-")});
  const QStringList order = {QStringLiteral("MARKPROFILE"),  QStringLiteral("MARKISO"),
                             QStringLiteral("MARKIQNET"),    QStringLiteral("MARKCATALOGUE"),
                             QStringLiteral("MARKAPPROVAL"), QStringLiteral("MARKCERTIFICATE")};
  int last = -1;
  for (const QString& m : order) {
    const int at = text.out.indexOf(m);
    EXPECT_GT(at, last) << m.toStdString() << " out of order or missing";
    last = std::max(last, at);
  }
  EXPECT_FALSE(text.out.contains(QStringLiteral("MARKSAFETY")));
  const ToolRun info = Tool(QStringLiteral("pdfinfo"), {S(pdf)});
  EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(page.PageCount() + 6))))
      << info.out.toStdString();
  // The report part keeps lossless pictures; the result is encrypted.
  const QStringList images = ImageEncodings(pdf);
  ASSERT_FALSE(images.isEmpty());
  EXPECT_FALSE(images.contains(QStringLiteral("jpeg"))) << images.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(Tool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), S(pdf)})
                  .out.contains(QStringLiteral("extract for any purpose: not allowed")));

  // A missing document is left out; only the certificate asked for.
  fs::remove(docs_ / "approval_sample_eng.pdf");
  for (int tag : {0, 1, 2, 4}) Menue().checks[static_cast<size_t>(tag)]->click();
  ASSERT_EQ(page.AttachmentsInOrder(), (std::vector<fs::path>{docs_ / "certificate_sample_eng.pdf"}));
  Menue().checks[2]->click();  // approval on again, but its file is gone
  EXPECT_EQ(page.AttachmentsInOrder().size(), 1u);
  page.ExportPDF(pdf);
  EXPECT_TRUE(Tool(QStringLiteral("pdfinfo"), {S(pdf)})
                  .out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(page.PageCount() + 1))));
  // Nothing unencrypted is left behind: no intermediate file remains.
  for (const auto& e : fs::recursive_directory_iterator(platform::RunPrivateFolder())) {
    EXPECT_EQ(e.path().filename().string().find("_Temp"), std::string::npos) << e.path();
  }
}

TEST_F(PrintPage, TheSampleInstallationsDocumentsShowTheirRowsAndFollowTheReport) {
  // The sample installation's own documents, as staged.
  for (const auto& e : fs::directory_iterator(VELTA_SAMPLE_DOCUMENTS_DIR))
    if (e.path().extension() == ".pdf") fs::copy_file(e.path(), docs_ / e.path().filename());
  Open();
  const auto choose = [&](std::u16string_view anchor) {
    ChooseAnchor(anchor);
    ASSERT_EQ(W().Backend().Duebel().KurzBezeichnung(), anchor);
    if (!W().Backend().Produkt()) W().Backend().SetProdukt(W().Backend().DuebelProdukte().front());
    W().SetAusdruckVisible(true);
    W().SelectTab(pgAusdruck);
    ASSERT_TRUE(W().Ausdruck()->HasReport()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
  };
  const auto shown = [&] {
    std::vector<bool> out;
    for (QWidget* row : Menue().rows) out.push_back(row->isVisibleTo(&Menue()));
    return out;
  };
  // Rows: company profile, catalogue pages, approval, certificate, safety data sheet.
  choose(u"SAMPLE EA M12");
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true, false}));
  choose(u"SAMPLE BA M12");
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, false, true}));
  choose(u"SAMPLE BA Ø12");
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false, false}));

  // The bonded anchor's report with everything attached that it has.
  choose(u"SAMPLE BA M12");
  for (QCheckBox* box : Menue().checks) {
    if (!box->isChecked()) box->click();
  }
  TFormAusdruck& page = *W().Ausdruck();
  const fs::path pdf = Temp("with-documents.pdf");
  page.ExportPDF(pdf);
  const ToolRun info = Tool(QStringLiteral("pdfinfo"), {S(pdf)});
  // Profile with its two certificates, catalogue pages, approval, safety data sheet.
  EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(page.PageCount() + 6))))
      << info.out.toStdString();
  const fs::path plain = Temp("with-documents-decrypted.pdf");
  const ToolRun dec = Tool(QStringLiteral("qpdf"), {QStringLiteral("--decrypt"), S(pdf), S(plain)});
  ASSERT_TRUE(dec.code == 0 || dec.code == 3) << dec.how;
  const QString text = Tool(QStringLiteral("pdftotext"), {S(plain), QStringLiteral("-")}).out;
  int last = -1;
  for (const char* marker :
       {"SAMPLE company profile", "SAMPLE certificate ISO 9001:2008", "SAMPLE IQNet certificate",
        "SAMPLE Katalogseiten / catalogue pages", "SAMPLE European technical approval", "SAMPLE safety data sheet"}) {
    const int at = text.indexOf(QLatin1String(marker));
    EXPECT_GT(at, last) << marker << " out of order or missing";
    last = std::max(last, at);
  }
  EXPECT_FALSE(text.contains(QStringLiteral("certificate of conformity")));
}

TEST(PdfUtils, AnUnreadableReportOrDocumentFailsAndWritesNothing) {
  testing::EnsureApplication();
  velta::testing::TempDir dir;
  const fs::path target = dir / "out.pdf";
  std::ofstream(target) << "earlier file";
  std::ofstream(dir / "broken.pdf") << "%PDF-1.4 this is no pdf";
  FixturePdf(dir / "good.pdf", QStringLiteral("GOOD"));

  {  // No report loaded.
    TPDFUtils u;
    u.Add(dir / "good.pdf");
    EXPECT_THROW(u.Save(target), PdfError);
  }
  {  // A report that does not parse.
    TPDFUtils u;
    EXPECT_THROW(u.SetFileName(dir / "broken.pdf"), PdfError);
    EXPECT_FALSE(u.Loaded());
    EXPECT_THROW(u.Save(target), PdfError);
  }
  {  // A damaged document to append.
    TPDFUtils u;
    u.SetFileName(dir / "good.pdf");
    ASSERT_TRUE(u.Loaded());
    u.Add(dir / "broken.pdf");
    u.Add(dir / "missing.pdf");  // not listed
    EXPECT_EQ(u.Documents().size(), 1u);
    EXPECT_THROW(u.Save(target), PdfError);
  }
  EXPECT_EQ(ReadFile(target), "earlier file");
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 3u) << "a temporary file was left behind";
}

// ---- hand-over to the desktop ---------------------------------------------------------------

class HandOver : public PrintPage {
 protected:
  void SetUp() override {
    PrintPage::SetUp();
    bin_ = inst_.path() / "bin";
    fs::create_directories(bin_);
    runtime_ = inst_.path() / "run";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    path_env_ = std::make_unique<velta::testing::ScopedEnv>(
        "PATH", bin_.string() + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    runtime_env_ = std::make_unique<velta::testing::ScopedEnv>("XDG_RUNTIME_DIR", runtime_.string());
  }
  // A helper script that writes its arguments, one a line, and exits.
  void FakeHelper(const char* name, int exit_code) {
    const fs::path script = bin_ / name;
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (bin_ / name).string()
                          << ".args\"\nexit " << exit_code << "\n";
    fs::permissions(script, fs::perms(0755));
  }
  QStringList Args(const char* name) const {
    const std::string s = ReadFile(bin_ / (std::string(name) + ".args"));
    return QString::fromStdString(s).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  fs::path bin_, runtime_;
  std::unique_ptr<velta::testing::ScopedEnv> path_env_, runtime_env_;
};

TEST_F(HandOver, EMailGetsTheEncryptedReportFromThePrivateRunFolder) {
  FakeHelper("xdg-email", 0);
  TFormAusdruck& page = OpenPrintPage(2);
  ASSERT_TRUE(page.SendPdfViaEMail()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
  const QStringList args = Args("xdg-email");
  ASSERT_EQ(args.size(), 4) << args.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(args[0], QStringLiteral("--subject"));
  EXPECT_EQ(args[1], QStringLiteral("Anchor design"));
  EXPECT_EQ(args[2], QStringLiteral("--attach"));
  const fs::path file = args[3].toStdString();
  EXPECT_EQ(file.filename(), "Anchor design.pdf");
  EXPECT_EQ(file.parent_path().parent_path(), runtime_);
  struct stat st {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(Tool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), args[3]})
                  .out.contains(QStringLiteral("R = 4")));
  EXPECT_TRUE(messages_.errors.isEmpty());
}

TEST_F(HandOver, AFailingMailProgramIsReported) {
  const struct {
    bool present;
    int exit_code;
  } cases[] = {{true, 3}, {false, 0}};
  for (const auto& c : cases) {
    fs::remove(bin_ / "xdg-email");
    if (c.present) FakeHelper("xdg-email", c.exit_code);
    // Without a helper in the private PATH the system's is not found either.
    velta::testing::ScopedEnv path("PATH", c.present ? bin_.string() : (inst_.path() / "empty").string());
    if (!window_) OpenPrintPage(2);
    messages_.errors.clear();
    EXPECT_FALSE(W().Ausdruck()->SendPdfViaEMail());
    // A plain message, the same as the about box gives for the same cause:
    // no class name, no helper's error text.
    ASSERT_EQ(messages_.errors.size(), 1);
    EXPECT_EQ(messages_.errors[0], QStringLiteral("Your default email program could not be started."));
    if (!c.present) {
      auto info = W().CreateInfo();
      EXPECT_FALSE(info->lblProjektAnVeltaClick());
      ASSERT_EQ(messages_.errors.size(), 2);
      EXPECT_EQ(messages_.errors[1], messages_.errors[0]);
    }
  }
}

TEST_F(HandOver, SaveAsPdfWritesTheFileOpensItAndRemembersTheFolder) {
  FakeHelper("xdg-open", 0);
  const fs::path home = inst_.path() / "home";
  fs::create_directories(home / "Documents");
  velta::testing::ScopedEnv home_env("HOME", home.string());
  TFormAusdruck& page = OpenPrintPage(2);
  const fs::path target = Temp("saved/Report 1.pdf");
  fs::create_directories(target.parent_path());
  messages_.save_names.push_back(S(target));
  ASSERT_TRUE(page.SaveAsPDF()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
  // The first save proposes the report's name in the user's documents folder.
  ASSERT_EQ(messages_.save_proposals.size(), 1);
  EXPECT_EQ(messages_.save_proposals[0], S(home / "Documents" / "Anchor design.pdf"));
  EXPECT_EQ(Args("xdg-open"), QStringList{S(target)});
  EXPECT_TRUE(Tool(QStringLiteral("pdfinfo"), {S(target)}).out.contains(QStringLiteral("Encrypted:")));
  // Cancelled: nothing written, nothing opened.
  fs::remove(bin_ / "xdg-open.args");
  EXPECT_FALSE(page.SaveAsPDF());
  EXPECT_EQ(messages_.save_dialogs, 2);
  // The next one the same name in the folder saved to last.
  EXPECT_EQ(messages_.save_proposals.value(1), S(target.parent_path() / "Anchor design.pdf"));
  EXPECT_FALSE(fs::exists(bin_ / "xdg-open.args"));
}

// "Save as PDF" cancelled in its dialog writes nothing, opens nothing and
// loses nothing: a report saved earlier under the proposed name keeps its
// bytes, no file appears anywhere in the home or run folders, the shown
// report stays on its page with every output offered, and the next save
// proposes the folder of the last save that was made.
TEST_F(HandOver, ACancelledSaveAsWritesNothingAndLosesNothing) {
  FakeHelper("xdg-open", 0);
  const fs::path home = inst_.path() / "home";
  fs::create_directories(home / "Documents");
  velta::testing::ScopedEnv home_env("HOME", home.string());
  std::ofstream(home / "Documents" / "Anchor design.pdf") << "a report saved earlier";
  const fs::path saved = Temp("saved/Report 1.pdf");
  fs::create_directories(saved.parent_path());
  TFormAusdruck& page = OpenPrintPage(24);
  ASSERT_GE(page.PageCount(), 3);
  const struct {
    const char* step;
    bool save_first;  // a save is made before the cancelled one
    fs::path proposed_folder;
  } steps[] = {{"no save yet", false, home / "Documents"},
               {"after a save", true, saved.parent_path()},
               {"after a cancelled one", false, saved.parent_path()}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    if (s.save_first) {
      messages_.save_names.push_back(S(saved));
      ASSERT_TRUE(page.SaveAsPDF()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
      fs::remove(bin_ / "xdg-open.args");
    }
    page.GotoPage(2);
    const report::Archive* shown = page.Archive();
    const int pages = page.PageCount();
    const auto home_before = FolderContents(home);
    const auto saved_before = FolderContents(saved.parent_path());
    const auto run_before = FolderContents(runtime_);
    const int dialogs = messages_.save_dialogs;

    EXPECT_FALSE(page.SaveAsPDF());

    ASSERT_EQ(messages_.save_dialogs, dialogs + 1);
    EXPECT_EQ(messages_.save_proposals.last().toStdString(), (s.proposed_folder / "Anchor design.pdf").string());
    EXPECT_EQ(FolderContents(home), home_before);
    EXPECT_EQ(FolderContents(saved.parent_path()), saved_before);
    EXPECT_EQ(FolderContents(runtime_), run_before);
    EXPECT_FALSE(fs::exists(bin_ / "xdg-open.args"));
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(page.Archive(), shown);
    EXPECT_EQ(page.PageCount(), pages);
    EXPECT_EQ(page.Currentpage(), 2);
    EXPECT_EQ(Menue().edtPageNumber->text().toStdString(), TFormAusdruckMenue::PageFieldText(2, pages).toStdString());
    for (auto* b : {Menue().btnPrint, Menue().btnSaveAsPDF, Menue().btnEMail}) EXPECT_TRUE(b->isEnabled());
  }
  EXPECT_EQ(ReadFile(home / "Documents" / "Anchor design.pdf"), "a report saved earlier");
}

// ---- print dialog -------------------------------------------------------------------------

TEST(PageRange, ParsesNumbersAndRangesAndRefusesAnythingElse) {
  const struct {
    const char16_t* text;
    std::vector<int> pages;
  } cases[] = {
      {u"1,3,5-12", {1, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
      {u" 2 , 4 - 6 ", {2, 4, 5, 6}},
      {u"12-10", {10, 11, 12}},
      {u"3,1,3,2-3", {3, 1, 2}},
      {u"7,", {7}},
      {u"", {}},
      {u"  ", {}},
      {u"abc", {}},
      {u"0", {}},
      {u"3-", {}},
      {u"1,x", {}},
      {u"-4", {}},
      {u"10000", {}},
      {u"1-2-3", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePageRange(c.text), c.pages) << QString::fromStdU16String(c.text).toStdString();
  }
  EXPECT_EQ(PageRangeText({1, 3, 5, 6, 7, 8, 9, 10, 11, 12}), u"1,3,5-12");
  EXPECT_EQ(FilterPages({1, 2, 3, 4, 5}, 1), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(FilterPages({1, 2, 3, 4, 5}, 2), (std::vector<int>{2, 4}));
  const struct {
    const char16_t* text;
    int copies;
  } copies[] = {{u"1", 1}, {u"5", 5}, {u"999", 999}, {u"1000", 999}, {u"0", 1}, {u"abc", 1}, {u"", 1}, {u"-3", 1}};
  for (const auto& c : copies) EXPECT_EQ(CopiesFromText(c.text), c.copies);
}

class PrintDialog : public MainWindowTest {
 protected:
  std::vector<TPrinterEntry> Printers() const {
    return {{QStringLiteral("Office"), QStringLiteral("Laser 2000"), QStringLiteral("Room 4"), false},
            {QStringLiteral("Plotter"), QStringLiteral("Plot 9"), QStringLiteral("Basement"), true}};
  }
};

// In every language no label shows a literal "&": a label that leads to a
// control shows its mnemonic (and Alt with the letter reaches the control),
// any other label its text without the mark.
TEST_F(PrintDialog, NoLiteralAmpersandInAnyLanguage) {
  Open({}, false);
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(language);
    W().SpracheSelect(language);
    TppPrintDialog2009 d(messages_, Printers(), 3, true);
    int mnemonics = 0;
    for (QLabel* l : d.findChildren<QLabel*>()) {
      if (l->buddy()) {
        ++mnemonics;
        EXPECT_EQ(l->text().count(QLatin1Char('&')) - 2 * l->text().count(QStringLiteral("&&")), 1)
            << l->text().toStdString();
      } else {
        EXPECT_FALSE(l->text().contains(QLatin1Char('&'))) << l->text().toStdString();
      }
    }
    EXPECT_EQ(mnemonics, 3);  // name, number of copies, print
    EXPECT_EQ(d.lblNumberOfCopies->buddy(), d.edtCopies);
  }
  // The English wording without its marks where no control follows.
  W().SpracheSelect(1);
  TppPrintDialog2009 d(messages_, Printers(), 3, true);
  EXPECT_EQ(d.lblPrinterName->text(), QStringLiteral("&Name"));
  EXPECT_EQ(d.lblPrinterType->text(), QStringLiteral("Type"));
}

TEST_F(PrintDialog, PageListsCopiesAndTheDefaultPrinter) {
  Open({}, false);
  TppPrintDialog2009 d(messages_, Printers(), 3, false);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Print"));
  EXPECT_EQ(d.cbxPrinters->currentText(), QStringLiteral("Plotter"));
  EXPECT_EQ(d.lblPrinterTypeDesc->text(), QStringLiteral("Plot 9"));
  EXPECT_FALSE(d.pnlPrintToFile->isVisibleTo(&d));
  EXPECT_FALSE(d.lblNoPrintersInstalled->isVisibleTo(&d));

  // The copies stop at 1 and 999.
  d.edtCopies->setValue(1);
  d.edtCopies->stepDown();
  EXPECT_EQ(d.edtCopies->value(), 1);
  d.edtCopies->setValue(999);
  d.edtCopies->stepUp();
  EXPECT_EQ(d.edtCopies->value(), 999);

  // Typing a page list selects "pages".
  QTest::keyClicks(d.edtPageRange, QStringLiteral("1,3,5-12"));
  EXPECT_TRUE(d.rdbPages->isChecked());
  d.cbxPrintWhat->setCurrentIndex(2);
  d.cbxCollate->setChecked(true);
  ASSERT_TRUE(d.TryAccept());
  EXPECT_EQ(d.Request().range, TPrintRequest::Range::Pages);
  EXPECT_EQ(d.Request().pages, (std::vector<int>{1, 3, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(d.Request().copies, 999);
  EXPECT_EQ(d.Request().printWhat, 2);
  EXPECT_TRUE(d.Request().collate);
  EXPECT_EQ(d.Request().printer, QStringLiteral("Plotter"));

  TppPrintDialog2009 current(messages_, Printers(), 3, false);
  current.rdbCurrentPage->setChecked(true);
  ASSERT_TRUE(current.TryAccept());
  EXPECT_EQ(current.Request().pages, std::vector<int>{3});
  EXPECT_TRUE(messages_.errors.isEmpty());
}

TEST_F(PrintDialog, RefusesEmptyPagesNoPrinterAndAMissingFileName) {
  Open({}, false);
  {
    TppPrintDialog2009 d(messages_, Printers(), 1, false);
    d.rdbPages->setChecked(true);
    for (const char* text : {"", "  ", "a-b"}) {
      d.edtPageRange->setText(QLatin1String(text));
      EXPECT_FALSE(d.TryAccept());
    }
    EXPECT_EQ(messages_.errors, QStringList(3, QStringLiteral("No pages entered.")));
    EXPECT_FALSE(d.result() == QDialog::Accepted);
  }
  messages_.errors.clear();
  {
    TppPrintDialog2009 d(messages_, {}, 1, true);
    EXPECT_TRUE(d.lblNoPrintersInstalled->isVisibleTo(&d));
    EXPECT_EQ(d.lblNoPrintersInstalled->text(), QStringLiteral("There are no printers connected to your computer."));
    EXPECT_FALSE(d.cbxPrinters->isVisibleTo(&d));
    EXPECT_FALSE(d.TryAccept());
    EXPECT_EQ(messages_.errors, QStringList{QStringLiteral("There are no printers connected to your computer.")});
    // Printing to a file needs no printer, but a name.
    d.cbxPrintToFile->setChecked(true);
    EXPECT_FALSE(d.TryAccept());
    EXPECT_EQ(messages_.errors.last(), QStringLiteral("Please specify file name before continuing."));
    // The device's extension is added; an existing file is replaced only on Yes.
    d.edtPrintToFileName->setText(S(Temp("printed")));
    ASSERT_TRUE(d.TryAccept());
    EXPECT_EQ(d.Request().fileName, S(Temp("printed.pdf")));
    EXPECT_EQ(d.Request().fileType, TPrintRequest::FileType::Pdf);
  }
  {
    TppPrintDialog2009 d(messages_, {}, 1, true);
    std::ofstream(Temp("there.raf")) << "x";
    d.cbxPrintToFile->setChecked(true);
    d.cbxPrintToFileTypes->setCurrentIndex(1);
    d.edtPrintToFileName->setText(S(Temp("there.")));
    messages_.answers = {Answer::No, Answer::Yes};
    EXPECT_FALSE(d.TryAccept());
    ASSERT_TRUE(d.TryAccept());
    EXPECT_EQ(d.Request().fileName, S(Temp("there.raf")));
    EXPECT_EQ(d.Request().fileType, TPrintRequest::FileType::Archive);
    EXPECT_TRUE(messages_.questions.last().endsWith(QStringLiteral(" already exists.\nDo you want to replace it?")));
  }
}

TEST_F(PrintDialog, PropertiesSetUpTheChosenPrinterAndTheRequestCarriesIt) {
  Open({}, false);
  TppPrintDialog2009 d(messages_, Printers(), 1, false);
  EXPECT_TRUE(d.btnPrinterProperties->isEnabled());
  int asked = 0;
  bool confirm = false;
  d.propertiesDialog = [&](QPrinter& printer, QWidget*) {
    ++asked;
    if (confirm) {
      printer.setPageOrientation(QPageLayout::Landscape);
      printer.setPageSize(QPageSize(QPageSize::A5));
    }
    return confirm;
  };
  d.btnPrinterProperties->click();  // cancelled
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(d.PrinterChanged());
  confirm = true;
  d.btnPrinterProperties->click();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(d.PrinterChanged());
  EXPECT_EQ(d.lblPrinterTypeDesc->text(), QStringLiteral("Plot 9"));
  ASSERT_TRUE(d.TryAccept());
  ASSERT_TRUE(d.Request().setup);
  EXPECT_EQ(d.Request().setup->pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(d.Request().setup->pageLayout().pageSize().id(), QPageSize::A5);
  // Another printer keeps its own defaults.
  TppPrintDialog2009 other(messages_, Printers(), 1, false);
  other.cbxPrinters->setCurrentIndex(0);
  ASSERT_TRUE(other.TryAccept());
  EXPECT_EQ(other.Request().printer, QStringLiteral("Office"));
  EXPECT_FALSE(other.Request().setup);
  // Without printers there is nothing to set up.
  TppPrintDialog2009 none(messages_, {}, 1, true);
  EXPECT_FALSE(none.btnPrinterProperties->isVisibleTo(&none));
  EXPECT_FALSE(none.btnPrinterProperties->isEnabled());
}

TEST_F(PrintDialog, PropertiesOpenQtsPageSetUp) {
  Open({}, false);
  TppPrintDialog2009 d(messages_, Printers(), 1, false);
  QString seen;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* setup = qobject_cast<QPageSetupDialog*>(modal)) {
      seen = QStringLiteral("page set-up");
      setup->reject();
    } else if (modal) {
      seen = QString::fromLatin1(modal->metaObject()->className());
      modal->close();
    }
  });
  d.btnPrinterProperties->click();
  EXPECT_EQ(seen, QStringLiteral("page set-up"));
  EXPECT_FALSE(d.PrinterChanged());
}

TEST_F(PrintDialog, BackgroundPrintingIsOfferedAndKeepsTheLastChoice) {
  Open({}, false);
  TppPrintDialog2009 d(messages_, Printers(), 1, false);
  d.SetBackgroundPrinting(true, false);
  EXPECT_TRUE(d.cbxBackgroundPrinting->isVisibleTo(&d));
  EXPECT_EQ(d.cbxBackgroundPrinting->text(), QStringLiteral("Print in Background"));
  d.cbxBackgroundPrinting->setChecked(true);
  ASSERT_TRUE(d.TryAccept());
  EXPECT_TRUE(d.Request().background);
  TppPrintDialog2009 again(messages_, Printers(), 1, false);
  again.SetBackgroundPrinting(true, true);
  EXPECT_TRUE(again.cbxBackgroundPrinting->isChecked());
  again.SetBackgroundPrinting(false, true);
  EXPECT_FALSE(again.cbxBackgroundPrinting->isVisibleTo(&again));
  EXPECT_FALSE(again.cbxBackgroundPrinting->isChecked());
}

// A print request on a printer that writes a PDF file, for the print runs.
TPrintRequest FilePrinterRequest(const fs::path& file, bool background, std::vector<int> pages = {}) {
  TPrintRequest r;
  r.printer = QStringLiteral("Office");
  r.background = background;
  if (!pages.empty()) {
    r.range = TPrintRequest::Range::Pages;
    r.pages = std::move(pages);
  }
  r.setup = std::make_shared<QPrinter>(QPrinter::HighResolution);
  r.setup->setOutputFormat(QPrinter::PdfFormat);
  r.setup->setOutputFileName(S(file));
  r.setup->setFullPage(true);
  return r;
}

int PdfPages(const fs::path& pdf) {
  const ToolRun info = Tool(QStringLiteral("pdfinfo"), {S(pdf)});
  const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info.out);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_F(PrintPage, PrintingRunsOffTheInterfaceThreadBehindAModalStatusWindow) {
  TFormAusdruck& page = OpenPrintPage(24);
  ASSERT_GE(page.PageCount(), 3);
  const fs::path out = Temp("foreground.pdf");
  // While the run is held at its second page: the status window is modal,
  // names the page and the printer, and the interface thread is free.
  std::atomic<bool> release{false}, held{false};
  page.beforePrintPage = [&](int done) {
    if (done != 1) return;
    held = true;
    while (!release) QThread::msleep(1);
  };
  QString text;
  bool modal = false, print_enabled = true;
  std::function<void()> look = [&] {
    if (!held) {
      QTimer::singleShot(5, look);
      return;
    }
    QApplication::processEvents();
    if (TFormDruckStatus* s = page.PrintStatus()) {
      text = s->lblStatus->text();
      modal = s->isModal() && s->isVisible();
    }
    print_enabled = Menue().btnPrint->isEnabled();
    release = true;
  };
  QTimer::singleShot(0, look);
  const int pages = page.PageCount();
  EXPECT_TRUE(page.PrintRequest(FilePrinterRequest(out, false)));
  EXPECT_TRUE(modal);
  EXPECT_EQ(text, QStringLiteral("Printing page 2 of %1 for report Anchor design on the Office").arg(pages));
  EXPECT_FALSE(print_enabled);
  EXPECT_FALSE(page.Printing());
  EXPECT_EQ(page.PrintStatus(), nullptr);
  EXPECT_TRUE(Menue().btnPrint->isEnabled());
  EXPECT_EQ(PdfPages(out), pages);
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PrintPage, PrintingInTheBackgroundLeavesTheProgramUsableAndCanBeCancelled) {
  TFormAusdruck& page = OpenPrintPage(24);
  ASSERT_GE(page.PageCount(), 3);
  std::atomic<bool> release{false};
  std::atomic<int> reached{-1};
  page.beforePrintPage = [&](int done) {
    reached = done;
    if (done == 1)
      while (!release) QThread::msleep(1);
  };
  // Pages 1 and 3 in the background: the call returns at once.
  const fs::path done_pdf = Temp("background.pdf");
  ASSERT_TRUE(page.PrintRequest(FilePrinterRequest(done_pdf, true, {1, 3})));
  ASSERT_TRUE(page.Printing());
  ASSERT_TRUE(page.PrintStatus());
  EXPECT_FALSE(page.PrintStatus()->isModal());
  EXPECT_TRUE(page.PrintStatus()->isVisible());
  EXPECT_TRUE(W().isEnabled());
  // The program goes on: pages turn while the run prints; a second run waits.
  page.NextPage();
  EXPECT_EQ(page.Currentpage(), 2);
  EXPECT_FALSE(Menue().btnPrint->isEnabled());
  EXPECT_FALSE(page.PrintRequest(FilePrinterRequest(Temp("second.pdf"), true)));
  release = true;
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return !page.Printing(); }));
  EXPECT_EQ(PdfPages(done_pdf), 2);
  EXPECT_TRUE(Menue().btnPrint->isEnabled());

  // Cancelled while held before its second page: no page more is drawn.
  release = false;
  reached = -1;
  bool printed = true;
  QObject::connect(&page, &TFormAusdruck::PrintFinished, &page, [&](bool ok) { printed = ok; });
  ASSERT_TRUE(page.PrintRequest(FilePrinterRequest(Temp("cancelled.pdf"), true)));
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return reached == 1; }));
  page.PrintStatus()->btnCancel->click();
  EXPECT_FALSE(page.PrintStatus()->btnCancel->isEnabled());
  release = true;
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return !page.Printing(); }));
  EXPECT_FALSE(printed);
  EXPECT_EQ(reached, 1);
  EXPECT_EQ(page.PrintStatus(), nullptr);
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
  // Each run said at its end which pages reached the printer: the first
  // one's two, and the one page drawn before the cancel (a PDF printer
  // cannot drop a run).
  const int count = page.PageCount();
  EXPECT_EQ(messages_.notices,
            (QStringList{
                QStringLiteral("Printed on \"Office\": pages 1,3 (2 of %1 pages).").arg(count),
                QStringLiteral("Printing cancelled. Pages that reached \"Office\": 1 (1 of %1 pages).").arg(count)}));
  EXPECT_EQ(PdfPages(Temp("cancelled.pdf")), 1);
}

// The report and its preview serve only the printout page: leaving the page
// lets them go (opening it builds the report anew), while a run printing in
// the background keeps the pages it prints.
TEST_F(PrintPage, TheReportGoesWhenThePageIsLeftAndARunInTheBackgroundKeepsItsPages) {
  TFormAusdruck& page = OpenPrintPage(24);
  const int count = page.PageCount();
  ASSERT_GE(count, 3);
  const report::Archive built = *page.Archive();
  std::atomic<bool> release{false};
  page.beforePrintPage = [&](int done) {
    if (done == 1)
      while (!release) QThread::msleep(1);
  };
  const fs::path out = Temp("left.pdf");
  ASSERT_TRUE(page.PrintRequest(FilePrinterRequest(out, true, {1, 3})));
  W().SelectTab(pgBelastungen);
  EXPECT_FALSE(page.HasReport());
  EXPECT_EQ(page.PageCount(), 0) << "the preview kept its pages";
  EXPECT_TRUE(page.Printing());
  release = true;
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return !page.Printing(); }));
  EXPECT_EQ(PdfPages(out), 2);
  W().SelectTab(pgAusdruck);
  ASSERT_TRUE(page.HasReport());
  EXPECT_EQ(page.PageCount(), count);
  EXPECT_TRUE(page.Archive()->pages == built.pages);
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

// A slow printer stand-in: writes a PDF file like a print queue's PDF
// printer, and before the page `hold` (from 1) begins it signals `held` and
// waits for `go`, as a driver busy with the page before does.
class SlowPrinter : public QPrinter {
 public:
  SlowPrinter(const fs::path& file, int hold) : QPrinter(QPrinter::HighResolution), hold_(hold) {
    setOutputFormat(QPrinter::PdfFormat);
    setOutputFileName(S(file));
    setFullPage(true);
  }
  bool newPage() override {
    const int next = ++begun_ + 1;
    if (next == hold_) {
      held.release();
      go.acquire();
    }
    return QPrinter::newPage();
  }
  // Pages begun so far.
  int Begun() const { return begun_ + 1; }
  QSemaphore held, go;

 private:
  const int hold_;
  std::atomic<int> begun_{0};
};

// The status windows of print runs that are still on the screen.
int ShownStatusWindows() {
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int shown = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<TFormDruckStatus*>(w) && w->isVisible()) ++shown;
  }
  return shown;
}

// The user clicks the tab `index` of the main window's tab bar.
void ClickTab(TFormDuebelbemessung& w, int index) {
  QTabBar* bar = w.tbbTableiste;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

TEST_F(PrintPage, TheStatusWindowGoesWhenARunIsOverAndTheProgramTakesClicksAgain) {
  TFormAusdruck& page = OpenPrintPage(24);
  const int pages = page.PageCount();
  // In the foreground: the call returns when the run is over, and the
  // window with it.
  EXPECT_TRUE(page.PrintRequest(FilePrinterRequest(Temp("front.pdf"), false)));
  EXPECT_EQ(ShownStatusWindows(), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Then in the background: the window goes when the run is over.
  ASSERT_TRUE(page.PrintRequest(FilePrinterRequest(Temp("back.pdf"), true)));
  EXPECT_EQ(ShownStatusWindows(), 1);
  ASSERT_TRUE(testing::WaitWhileWorking([&] { return !page.Printing(); }));
  EXPECT_EQ(ShownStatusWindows(), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(PdfPages(Temp("front.pdf")), pages);
  EXPECT_EQ(PdfPages(Temp("back.pdf")), pages);
  // The tabs answer clicks again.
  ClickTab(W(), pgProjektinfo);
  EXPECT_EQ(W().tbbTableiste->currentIndex(), static_cast<int>(pgProjektinfo));
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PrintPage, ACancelledRunOnASlowPrinterStopsAndItsWindowGoes) {
  TFormAusdruck& page = OpenPrintPage(24);
  const int pages = page.PageCount();
  ASSERT_GE(pages, 4);
  for (bool background : {true, false}) {
    SCOPED_TRACE(background ? "background" : "foreground");
    const fs::path out = Temp(background ? "cancelled-back.pdf" : "cancelled-front.pdf");
    auto printer = std::make_shared<SlowPrinter>(out, 3);
    TPrintRequest request = FilePrinterRequest(out, background);
    request.setup = printer;
    bool finished = false, printed = true;
    QMetaObject::Connection c = QObject::connect(&page, &TFormAusdruck::PrintFinished, &page, [&](bool ok) {
      finished = true;
      printed = ok;
    });
    // The user cancels while the printer is busy before page 3, as they
    // would: with the Cancel button of the status window.
    bool cancel_shown = false;
    std::function<void()> cancel = [&] {
      if (!printer->held.tryAcquire()) {
        QTimer::singleShot(5, cancel);
        return;
      }
      TFormDruckStatus* s = page.PrintStatus();
      cancel_shown = s && s->isVisible() && s->btnCancel->isEnabled();
      if (s) QTest::mouseClick(s->btnCancel, Qt::LeftButton);
      printer->go.release();
    };
    QTimer::singleShot(0, cancel);
    const bool result = page.PrintRequest(request);
    EXPECT_EQ(result, background);
    ASSERT_TRUE(testing::WaitWhileWorking([&] { return finished; }));
    QObject::disconnect(c);
    EXPECT_TRUE(cancel_shown);
    EXPECT_FALSE(printed);
    EXPECT_FALSE(page.Printing());
    // No page after the one at hand was begun; the window is gone and the
    // program takes clicks again.
    EXPECT_EQ(printer->Begun(), 3);
    EXPECT_EQ(ShownStatusWindows(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(Menue().btnPrint->isEnabled());
    // The pages drawn before the cancel still reach the printer.
    EXPECT_EQ(PdfPages(out), 3);
  }
  ClickTab(W(), pgProjektinfo);
  EXPECT_EQ(W().tbbTableiste->currentIndex(), static_cast<int>(pgProjektinfo));
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

// Landscape chosen in the printer's properties: the report keeps its own
// orientation, each page printed whole on a portrait sheet at the size of the
// PDF export, not turned and shrunk into half the sheet.
TEST_F(PrintPage, LandscapeInThePrintersPropertiesKeepsTheReportsOrientation) {
  TFormAusdruck& page = OpenPrintPage(2);
  const fs::path whole = Temp("export.pdf");
  page.ExportPDF(whole);
  const fs::path out = Temp("landscape.pdf");
  TPrintRequest r = FilePrinterRequest(out, false);
  r.setup->setPageSize(QPageSize(QPageSize::A4));
  r.setup->setPageOrientation(QPageLayout::Landscape);
  ASSERT_TRUE(page.PrintRequest(r));
  const QString info = Tool(QStringLiteral("pdfinfo"), {S(out)}).out;
  const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
  ASSERT_TRUE(m.hasMatch()) << info.toStdString();
  EXPECT_LT(m.captured(1).toDouble(), m.captured(2).toDouble()) << info.toStdString();
  // The words stand where the export has them (same place, same size).
  const std::vector<Word> printed = WordsOf(out, 1), exported = WordsOf(whole, 1);
  ASSERT_FALSE(printed.empty());
  ASSERT_EQ(printed.size(), exported.size());
  for (size_t i = 0; i < printed.size(); ++i) {
    EXPECT_NEAR(printed[i].xMin, exported[i].xMin, 2.0) << printed[i].text.toStdString();
    EXPECT_NEAR(printed[i].yMax, exported[i].yMax, 2.0) << printed[i].text.toStdString();
  }
}

TEST_F(PrintPage, APrinterThatCannotStartIsReported) {
  TFormAusdruck& page = OpenPrintPage(2);
  // A file printer whose folder does not exist cannot begin.
  EXPECT_FALSE(page.PrintRequest(FilePrinterRequest(Temp("no-such-folder") / "x.pdf", false)));
  EXPECT_EQ(messages_.errors,
            QStringList{QStringLiteral("Windows cannot print due to a problem with the current printer setup.")});
  EXPECT_FALSE(page.Printing());
}

TEST_F(PrintPage, PrintingToAFileWritesTheReportAsPdfOrArchive) {
  TFormAusdruck& page = OpenPrintPage(2);
  TPrintRequest pdf;
  pdf.toFile = true;
  pdf.fileName = S(Temp("printed.pdf"));
  ASSERT_TRUE(page.PrintRequest(pdf));
  EXPECT_TRUE(Tool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), pdf.fileName})
                  .out.contains(QStringLiteral("R = 4")));
  TPrintRequest archive = pdf;
  archive.fileType = TPrintRequest::FileType::Archive;
  archive.fileName = S(Temp("printed.raf"));
  ASSERT_TRUE(page.PrintRequest(archive));
  const std::string bytes = ReadFile(Temp("printed.raf"));
  const auto read =
      report::ReadArchive(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(static_cast<int>(read.pages.size()), page.PageCount());
}

// The text of one page of a PDF.
QString PdfPageText(const fs::path& pdf, int page) {
  const QString n = QString::number(page);
  return Tool(QStringLiteral("pdftotext"),
              {QStringLiteral("-f"), n, QStringLiteral("-l"), n, S(pdf), QStringLiteral("-")})
      .out;
}

TEST_F(PrintPage, PrintingToAFileKeepsThePageRangeAndTheOddOrEvenChoice) {
  TFormAusdruck& page = OpenPrintPage(24);
  const int count = page.PageCount();
  ASSERT_GE(count, 5);
  std::vector<int> all;
  for (int p = 1; p <= count; ++p) all.push_back(p);
  std::vector<int> odd, even;
  for (int p : all) (p % 2 ? odd : even).push_back(p);
  const fs::path whole = Temp("whole.pdf");
  page.ExportPDF(whole);
  struct Case {
    const char* name;
    TPrintRequest::Range range;
    std::vector<int> asked;
    int what;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"all", TPrintRequest::Range::All, {}, 0, all},
      {"odd of all", TPrintRequest::Range::All, {}, 1, odd},
      {"even of all", TPrintRequest::Range::All, {}, 2, even},
      {"list", TPrintRequest::Range::Pages, {4, 2, 5}, 0, {4, 2, 5}},
      {"odd of a list", TPrintRequest::Range::Pages, {2, 3, 4, 5}, 1, {3, 5}},
      {"current page", TPrintRequest::Range::CurrentPage, {2}, 0, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPrintRequest r;
    r.toFile = true;
    r.range = c.range;
    r.pages = c.asked;
    r.printWhat = c.what;
    // The archive holds exactly the chosen pages, in the order asked.
    r.fileType = TPrintRequest::FileType::Archive;
    r.fileName = S(Temp("range.raf"));
    ASSERT_TRUE(page.PrintRequest(r));
    const std::string bytes = ReadFile(Temp("range.raf"));
    const auto read =
        report::ReadArchive(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_EQ(read.pages.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(read.pages[i], page.Archive()->pages[static_cast<size_t>(c.expected[i] - 1)]) << "page " << i;
    }
    // The PDF has as many pages, each with the text of its report page.
    r.fileType = TPrintRequest::FileType::Pdf;
    r.fileName = S(Temp("range.pdf"));
    ASSERT_TRUE(page.PrintRequest(r));
    EXPECT_EQ(PdfPages(Temp("range.pdf")), static_cast<int>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const QString text = PdfPageText(Temp("range.pdf"), static_cast<int>(i) + 1);
      EXPECT_FALSE(text.trimmed().isEmpty());
      EXPECT_EQ(text, PdfPageText(whole, c.expected[i])) << "page " << i;
    }
  }
  // Odd or even pages of a list that leaves none: nothing is written.
  TPrintRequest none;
  none.toFile = true;
  none.range = TPrintRequest::Range::Pages;
  none.pages = {2};
  none.printWhat = 1;
  none.fileName = S(Temp("none.pdf"));
  EXPECT_FALSE(page.PrintRequest(none));
  EXPECT_FALSE(fs::exists(Temp("none.pdf")));
}

// ---- printing on a print queue ---------------------------------------------------------------

// A print queue as users have it: a CUPS scheduler of the test's own (its
// socket, spool, logs and configuration in a folder of the test), with one
// cups-pdf queue that writes each job as a PDF file into a folder of the
// test. The test process talks to this scheduler only (CUPS_SERVER), so it
// shares no queue, job or output with anything else on the machine. The
// cups-pdf back end reads its queue's settings from the system's CUPS
// folder; the file there carries the queue's unique name and goes with the
// queue.
class CupsPdfQueue {
 public:
  CupsPdfQueue() {
    try {
      Start();
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~CupsPdfQueue() { Stop(); }
  CupsPdfQueue(const CupsPdfQueue&) = delete;
  CupsPdfQueue& operator=(const CupsPdfQueue&) = delete;
  QString Name() const { return QString::fromStdString(name_); }
  std::string Socket() const { return (dir_ / "cups.sock").string(); }

 private:
  void Start() {
    char base[] = "/tmp/velta-cups-XXXXXX";  // short: a socket path has at most 107 bytes
    if (!mkdtemp(base)) throw std::runtime_error("no temporary folder");
    dir_ = base;
    name_ = "VeltaTest" + std::to_string(getpid());
    // The scheduler's filters run as the user "lp": they need to pass.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const char* sub : {"etc", "spool", "cache", "state", "log", "pdfspool", "out", "tmp"}) {
      fs::create_directories(dir_ / sub);
      fs::permissions(dir_ / sub, fs::perms::all | fs::perms::sticky_bit);
    }
    Write(dir_ / "cupsd.conf", "Listen " + Socket() +
                                   "\nLogLevel info\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
                                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    const std::string d = dir_.string();
    Write(dir_ / "cups-files.conf", "ServerRoot " + d + "/etc\nRequestRoot " + d + "/spool\nTempDir " + d +
                                        "/tmp\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nErrorLog " + d +
                                        "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
                                        "/log/page_log\nPrintcap " + d + "/printcap\nFileDevice No\n");
    conf_ = fs::path("/etc/cups") / ("cups-pdf-" + name_ + ".conf");
    Write(conf_, "Out " + d + "/out\nLog " + d + "/log\nSpool " + d + "/pdfspool\nLowerCase 0\n");
    qputenv("CUPS_SERVER", QByteArray::fromStdString(Socket()));
    cupsd_ = velta::testing::Child(
        {VELTA_CUPSD_PROGRAM, "-f", "-c", (dir_ / "cupsd.conf").string(), "-s", (dir_ / "cups-files.conf").string()});
    // Ready once it answers on its socket; waited for as long as it gets on
    // with its start.
    const bool up = cupsd_.WaitUntil(
        [&] { return fs::exists(Socket()) && Tool(QStringLiteral("lpstat"), {QStringLiteral("-r")}).code == 0; });
    if (!up) {
      throw std::runtime_error("cupsd does not answer (" + cupsd_.Describe() + "): " + Log());
    }
    const ToolRun add =
        Tool(QStringLiteral(VELTA_LPADMIN_TOOL),
             {QStringLiteral("-p"), Name(), QStringLiteral("-E"), QStringLiteral("-v"),
              QStringLiteral("cups-pdf:/") + Name(), QStringLiteral("-P"), QStringLiteral(VELTA_CUPS_PDF_PPD)});
    if (add.code != 0) throw std::runtime_error("lpadmin: " + add.how);
  }
  void Stop() {
    cupsd_.Stop();
    qunsetenv("CUPS_SERVER");
    std::error_code ec;
    if (!conf_.empty()) fs::remove(conf_, ec);
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

 public:
  // The jobs the queue was given, done or not.
  int Jobs() const {
    const ToolRun r =
        Tool(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), Name()});
    return static_cast<int>(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
  }
  // The PDF files of the done jobs, once `n` jobs are done (none pending).
  std::vector<fs::path> WaitForPdfs(size_t n) const {
    std::vector<fs::path> out;
    // For as long as the server (a program the test started) gets on; the
    // queue is asked only once the files are there, so that the asking
    // counts for no work.
    testing::WaitWhileWorking([&] {
      out.clear();
      for (const auto& e : fs::directory_iterator(dir_ / "out")) {
        if (e.path().extension() == ".pdf") out.push_back(e.path());
      }
      return out.size() >= n && Tool(QStringLiteral("lpstat"), {QStringLiteral("-o"), Name()}).out.trimmed().isEmpty();
    });
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string Log() const { return ReadFile(dir_ / "log" / "error_log"); }

 private:
  static void Write(const fs::path& file, const std::string& text) {
    std::ofstream o(file, std::ios::binary | std::ios::trunc);
    o << text;
    if (!o) throw std::runtime_error("cannot write " + file.string());
  }

  fs::path dir_, conf_;
  std::string name_;
  velta::testing::Child cupsd_;
};

// The message for a page choice that leaves no page of a report.
QString NothingToPrint(int count) {
  return QStringLiteral("The page choice leaves no page of the report (it has %1 pages). Nothing was printed.")
      .arg(count);
}

// Even pages of "3", a page past the end, even pages of the current page 3,
// odd pages of "2": on the queue, into a PDF file or an archive, each says so
// and prints nothing; the dialog refuses such a choice and stays open.
TEST_F(PrintPage, AChoiceThatLeavesNoPageSaysSoAndPrintsNothing) {
  CupsPdfQueue queue;
  TFormAusdruck& page = OpenPrintPage(24);
  const int count = page.PageCount();
  ASSERT_GE(count, 5);
  struct Case {
    const char* name;
    TPrintRequest::Range range;
    std::vector<int> pages;
    int what;
  };
  const Case cases[] = {{"even pages of 3", TPrintRequest::Range::Pages, {3}, 2},
                        {"a page past the end", TPrintRequest::Range::Pages, {count + 4}, 0},
                        {"even pages of the current page 3", TPrintRequest::Range::CurrentPage, {3}, 2},
                        {"odd pages of 2", TPrintRequest::Range::Pages, {2}, 1}};
  enum Target { kQueue, kPdf, kArchive };
  for (const Case& c : cases) {
    for (const Target target : {kQueue, kPdf, kArchive}) {
      SCOPED_TRACE(std::string(c.name) + " to " + (target == kQueue ? "the queue" : "a file"));
      messages_.errors.clear();
      TPrintRequest r;
      r.range = c.range;
      r.pages = c.pages;
      r.printWhat = c.what;
      const fs::path file = Temp(target == kArchive ? "nothing.raf" : "nothing.pdf");
      if (target == kQueue) {
        r.printer = queue.Name();
      } else {
        r.toFile = true;
        r.fileType = target == kPdf ? TPrintRequest::FileType::Pdf : TPrintRequest::FileType::Archive;
        r.fileName = S(file);
      }
      EXPECT_FALSE(page.PrintRequest(r));
      EXPECT_EQ(messages_.errors, QStringList{NothingToPrint(count)});
      EXPECT_FALSE(page.Printing());
      EXPECT_EQ(page.PrintStatus(), nullptr);
      EXPECT_FALSE(fs::exists(file));
    }
  }
  EXPECT_TRUE(messages_.notices.isEmpty()) << messages_.notices.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(queue.Jobs(), 0);

  // The dialog knows the report's pages and refuses such a choice.
  messages_.errors.clear();
  TppPrintDialog2009 d(messages_, SystemPrinters(), 3, true);
  d.SetPageCount(count);
  d.rdbPages->setChecked(true);
  d.edtPageRange->setText(QStringLiteral("3"));
  d.cbxPrintWhat->setCurrentIndex(2);
  EXPECT_FALSE(d.TryAccept());
  d.edtPageRange->setText(QString::number(count + 4));
  d.cbxPrintWhat->setCurrentIndex(0);
  EXPECT_FALSE(d.TryAccept());
  d.rdbCurrentPage->setChecked(true);
  d.cbxPrintWhat->setCurrentIndex(2);
  EXPECT_FALSE(d.TryAccept());
  EXPECT_EQ(messages_.errors, QStringList(3, NothingToPrint(count)));
  EXPECT_NE(d.result(), QDialog::Accepted);
  // A choice with a page left goes through, on the queue.
  d.rdbPages->setChecked(true);
  d.edtPageRange->setText(QStringLiteral("2-3"));
  ASSERT_GE(d.cbxPrinters->findText(queue.Name()), 0);
  d.cbxPrinters->setCurrentIndex(d.cbxPrinters->findText(queue.Name()));
  EXPECT_TRUE(d.TryAccept());
  EXPECT_EQ(PagesOfRequest(d.Request(), count), std::vector<int>{2});
  EXPECT_EQ(d.Request().printer, queue.Name());
}

// Printing on the queue reaches it as a PDF of the chosen pages, and the
// page says which pages went where, for the queue and for a file. Attached
// documents, ticked on the panel, which says before printing that they go
// into files only, do not reach the queue.
TEST_F(PrintPage, APrintOnACupsPdfQueueReachesItAndSaysWhatItPrinted) {
  CupsPdfQueue queue;
  for (const auto& e : fs::directory_iterator(VELTA_SAMPLE_DOCUMENTS_DIR))
    if (e.path().extension() == ".pdf") fs::copy_file(e.path(), docs_ / e.path().filename());
  TFormAusdruck& page = OpenPrintPage(24, true);
  const int count = page.PageCount();
  ASSERT_GE(count, 5);
  Menue().Initialize();
  Menue().InitEdits();
  ASSERT_TRUE(Menue().rows[0]->isVisibleTo(&Menue()));
  Menue().checks[0]->click();
  ASSERT_TRUE(page.AddUnternehmensprofil);
  ASSERT_EQ(page.AttachmentsInOrder().size(), 3u);
  EXPECT_TRUE(Menue().lblNurDateien->isVisibleTo(&Menue()));
  EXPECT_EQ(Menue().lblNurDateien->text(),
            QStringLiteral("Attached documents go into PDF files and e-mails only, not to the printer."));

  // The dialog offers the queue.
  bool offered = false;
  for (const TPrinterEntry& p : SystemPrinters()) offered = offered || p.name == queue.Name();
  EXPECT_TRUE(offered);

  TPrintRequest r;
  r.printer = queue.Name();
  r.range = TPrintRequest::Range::Pages;
  r.pages = {1, 2, 3, 5};
  r.printWhat = 1;  // odd: 1, 3, 5
  ASSERT_TRUE(page.PrintRequest(r)) << messages_.errors.join(QLatin1Char('\n')).toStdString() << queue.Log();
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(
      messages_.notices,
      QStringList{QStringLiteral("Printed on \"%1\": pages 1,3,5 (3 of %2 pages).").arg(queue.Name()).arg(count)});
  const std::vector<fs::path> pdfs = queue.WaitForPdfs(1);
  ASSERT_EQ(pdfs.size(), 1u) << queue.Log();
  // The report's three pages, without the attached documents.
  EXPECT_EQ(PdfPages(pdfs[0]), 3);
  const QString printed = Tool(QStringLiteral("pdftotext"), {S(pdfs[0]), QStringLiteral("-")}).out;
  EXPECT_FALSE(printed.contains(QStringLiteral("SAMPLE company profile")));
  const fs::path looked = Temp("queue");
  fs::create_directories(looked);
  fs::copy_file(pdfs[0], looked / "queue.pdf");
  PagePictures(looked / "queue.pdf", {QStringLiteral("-r"), QStringLiteral("40")}, "queue-printed");
  EXPECT_EQ(queue.Jobs(), 1);

  // Into a file: said as well (the file gets the documents); a "%" in its
  // name stays as it is.
  messages_.notices.clear();
  TPrintRequest f;
  f.toFile = true;
  f.range = TPrintRequest::Range::Pages;
  f.pages = {2};
  f.fileName = S(Temp("printed %3.pdf"));
  ASSERT_TRUE(page.PrintRequest(f));
  EXPECT_EQ(messages_.notices, QStringList{QStringLiteral("Written to \"") + f.fileName +
                                           QStringLiteral("\": pages 2 (1 of %1 pages).").arg(count)});
  EXPECT_EQ(PdfPages(Temp("printed %3.pdf")), 1 + 3);
}

// Without documents to attach the panel shows no rows and no note.
TEST_F(PrintPage, WithoutDocumentsThePanelHasNoNoteOnThem) {
  OpenPrintPage(2);
  Menue().Initialize();
  Menue().InitEdits();
  for (QWidget* row : Menue().rows) EXPECT_FALSE(row->isVisibleTo(&Menue()));
  EXPECT_FALSE(Menue().lblNurDateien->isVisibleTo(&Menue()));
}

}  // namespace
}  // namespace print_page_test
}  // namespace velta::app
