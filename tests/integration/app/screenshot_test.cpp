// The main window on a real display in each of the four languages: grabbed to
// a PNG kept with the test output and checked coarsely (the window is not
// blank, the top bar's colour is there, no caption is cut to "...").
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/main/anchor_list_panel.h"
#include "app/main/form_belastungen.h"
#include "app/main/form_geometrie.h"
#include "app/main/product_choice.h"
#include "app/main/results_table.h"
#include "app/print/form_ausdruck.h"
#include "app/print/form_ausdruck_menue.h"
#include "app/print/print_dialog.h"
#include "app/widgets/colors.h"
#include "app/widgets/ui_texts.h"
#include "app/widgets/xp_bar.h"
#include "app_fixture.h"
#include "design/model/catalogue_loader.h"
#include "design/model/display_texts.h"
#include "platform/files.h"
#include "platform/number_format.h"
#include "platform/registry_helpers.h"
#include "tests/integration/app/wait_while_working.h"

namespace velta::app {
namespace screenshot_test {
namespace {

class Screenshots : public testing::MainWindowTest {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      GTEST_SKIP() << "no display: run through scripts/test.sh, which starts Xvfb";
    }
    MainWindowTest::SetUp();
  }
  // The folder of the pictures (made when missing).
  static QString Folder() {
    const QString dir = QStringLiteral(VELTA_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
  }
  // The main window opened in a language (0 to 3) at the screen's corner.
  void OpenIn(int language) {
    platform::WriteLanguage(language);
    Open();
    W().move(0, 0);
  }
  static constexpr const char* kCodes[4] = {"de", "en", "bg", "da"};
};

// Lets the queued work of a page change (fitted panels, layouts) run.
void Settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }
}

// Texts of one page's bars and labels that do not fit their space.
QStringList CutCaptions(QWidget* root) {
  QStringList cut;
  for (auto* bar : root->findChildren<TKRMXPBar*>()) {
    if (!bar->isVisible()) continue;
    const int room = bar->width() - 6 - (bar->RollButtonShown() ? 28 : 3);
    if (bar->fontMetrics().horizontalAdvance(bar->Caption()) > room) cut << bar->Caption();
  }
  for (auto* label : root->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->wordWrap() || label->textFormat() == Qt::RichText) continue;
    if (label->text().isEmpty()) continue;
    // A label of a control shows its text without the mnemonic's mark.
    const QString shown = label->buddy() ? QString(label->text()).remove(QLatin1Char('&')) : label->text();
    if (label->fontMetrics().horizontalAdvance(shown) > label->width() + 1) cut << label->text();
  }
  for (auto* button : root->findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || button->text().isEmpty()) continue;
    if (button->sizeHint().width() > button->width() + 1) cut << button->text();
  }
  return cut;
}

// Every tab of the main window in each of the four languages, the printout
// with the design's report among them: grabbed to PNG files and checked
// coarsely (not blank, the top bar's colour there, no caption cut, every tab
// whole inside the tab bar).
TEST_F(Screenshots, MainWindowInEachLanguage) {
  ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  inst_.InstallLibrary(VELTA_VELTAPRINT_MODULE, "Veltaprint.so");
  const QString dir = Folder();
  const auto& codes = kCodes;
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(codes[language]);
    OpenIn(language);
    // A design that holds: the printout tab comes with the chosen result.
    auto& b = W().Backend();
    b.SetLastArt(design::laBemessung);
    b.SetLastN_d(8000);
    b.SetLastVx_d(3000);
    W().SelectTab(pgErgebnisse);
    auto* table = W().Ergebnisse()->vstErgebnisse;
    ASSERT_GT(table->topLevelItemCount(), 0);
    table->SelectRow(table->topLevelItem(0));
    ASSERT_TRUE(W().tbbTableiste->isTabVisible(pgAusdruck));
    for (int page = pgProjektinfo; page <= pgAusdruck; ++page) {
      SCOPED_TRACE(page);
      W().SelectTab(page);
      ASSERT_EQ(W().tbbTableiste->currentIndex(), page);
      Settle();
      if (page == pgAusdruck) {
        EXPECT_TRUE(W().Ausdruck()->HasReport());
      }
      const QImage shot = W().grab().toImage();
      const QString file = QStringLiteral("%1/main_%2_tab%3.png").arg(dir, QLatin1String(codes[language])).arg(page);
      ASSERT_TRUE(shot.save(file)) << file.toStdString();
      // Not blank: many colours; the top bar's colour present.
      QSet<QRgb> colours;
      for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
      EXPECT_GT(colours.size(), 20);
      EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, 10)).rgb(), BgrColor(kBarColour).rgb());
      // Every text is there and none is cut.
      const QStringList cut = CutCaptions(W().centralWidget());
      EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
      for (int t = 0; t < 7; ++t) {
        EXPECT_FALSE(W().tbbTableiste->tabText(t).isEmpty());
        // Every tab lies whole inside the tab bar: no scrolling, no cut.
        EXPECT_TRUE(W().tbbTableiste->rect().contains(W().tbbTableiste->tabRect(t))) << t;
      }
    }
    window_.reset();
  }
}

// The first control inside `content` that Tab stops at.
QWidget* FirstField(QWidget* content) {
  for (QWidget* w = content->nextInFocusChain(); w != content; w = w->nextInFocusChain()) {
    if (content->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
  }
  return nullptr;
}

// Runs `step` while the window is the active one; when another window took
// the activation meanwhile (tests run side by side on one display), the step
// runs again.
void WithActiveWindow(QWidget* window, const std::function<void()>& step) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, 5000)) continue;
    step();
    if (window->isActiveWindow()) return;
  }
  ADD_FAILURE() << "the window does not stay active";
}

// Every control of a tab chain looks different with the focus than without
// (the zero-width Next and Back stand-ins light up their buttons).
void ExpectFocusShown(TFormDuebelbemessung& w, const std::vector<QWidget*>& chain) {
  for (QWidget* c : chain) {
    SCOPED_TRACE(c->objectName().toStdString());
    QWidget* shown = c == w.btnWeiterTab ? w.btnWeiter : c == w.btnZurueckTab ? w.btnZurueck : c;
    QImage with, without;
    WithActiveWindow(&w, [&] {
      c->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      with = shown->grab().toImage();
      w.pnlEingabe->setFocus(Qt::OtherFocusReason);
      QApplication::processEvents();
      without = shown->grab().toImage();
    });
    EXPECT_NE(with, without);
  }
}

// The tab chain from `start` as the Tab key leads on, until it comes round,
// walked while the window is active (as a user's keys are; only then do the
// controls draw their keyboard focus).
std::vector<QWidget*> TabChain(QWidget* window, QWidget* start) {
  std::vector<QWidget*> chain;
  WithActiveWindow(window, [&] {
    chain.clear();
    start->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (int i = 0; i < 80; ++i) {
      QWidget* f = window->focusWidget();
      if (!f || std::count(chain.begin(), chain.end(), f)) break;
      chain.push_back(f);
      QTest::keyClick(f, Qt::Key_Tab);
      QApplication::processEvents();
    }
  });
  return chain;
}

// The keyboard's way through every input page: from the last field Tab goes
// to Next, then Back (where there is a page before), the anchor filter and
// the anchor list, and round to the page's first field; every control on the
// way shows that it has the focus (its picture with the focus differs from
// its picture without), and no Tab is swallowed by a field.
TEST_F(Screenshots, TabOrderReachesNextAndEveryControlShowsItsFocus) {
  inst_.InstallLibrary(VELTA_VELTAPRINT_MODULE, "Veltaprint.so");
  Open();
  W().move(0, 0);
  const int pages[5] = {pgProjektinfo, pgMaterialien, pgGeometrie, pgProfil, pgBelastungen};
  for (int page : pages) {
    SCOPED_TRACE(page);
    W().SelectTab(page);
    QApplication::processEvents();
    // The first field of the page.
    QWidget* content = static_cast<QScrollArea*>(W().pglEingabe->currentWidget())->widget();
    QWidget* first = FirstField(content);
    ASSERT_NE(first, nullptr);
    const std::vector<QWidget*> chain = TabChain(&W(), first);
    ASSERT_FALSE(chain.empty());
    ASSERT_EQ(W().focusWidget(), chain.front())
        << "Tab does not come round, it stays in " << chain.back()->objectName().toStdString();
    // Where the page's fields end: Next, Back, the filter, the list.
    const auto next = std::find(chain.begin(), chain.end(), W().btnWeiterTab);
    ASSERT_NE(next, chain.end());
    ASSERT_NE(next, chain.begin());
    EXPECT_TRUE(content->isAncestorOf(*(next - 1)));
    std::vector<QWidget*> tail(next, chain.end());
    std::vector<QWidget*> expected = {W().btnWeiterTab};
    if (W().btnZurueckTab->isEnabled()) expected.push_back(W().btnZurueckTab);
    expected.push_back(W().DuebelAuswahl()->btnFilter);
    expected.push_back(W().DuebelAuswahl()->vstDuebelListe);
    EXPECT_EQ(tail, expected);
    ExpectFocusShown(W(), chain);
  }
  // The results and the printout page: Tab comes round, every control shows
  // its focus.
  W().Backend().SetLastN_d(8000);
  W().Backend().SetLastVx_d(3000);
  W().SelectTab(pgErgebnisse);
  auto* table = W().Ergebnisse()->vstErgebnisse;
  ASSERT_GT(table->topLevelItemCount(), 0);
  table->SelectRow(table->topLevelItem(0));
  for (int page : {pgErgebnisse, pgAusdruck}) {
    SCOPED_TRACE(page);
    W().SelectTab(page);
    QApplication::processEvents();
    QWidget* start = page == pgErgebnisse ? static_cast<QWidget*>(table) : FirstField(W().pglEingabe->currentWidget());
    ASSERT_NE(start, nullptr);
    const std::vector<QWidget*> chain = TabChain(&W(), start);
    EXPECT_EQ(W().focusWidget(), chain.front()) << "Tab does not come round";
    EXPECT_GE(chain.size(), 3u);
    ExpectFocusShown(W(), chain);
  }
}

// Waits until a modal dialog is on screen while `open` runs it, grabs it to
// `file`, hands it to `check` and closes it.
void GrabModal(const std::function<void()>& open, const QString& file, const std::function<void(QWidget*)>& check) {
  bool done = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* m = QApplication::activeModalWidget();
    if (done || !m || !m->isVisible()) return;
    done = true;
    poll.stop();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m, 10000));
    QApplication::processEvents();
    EXPECT_TRUE(m->grab().toImage().save(file)) << file.toStdString();
    check(m);
    if (auto* d = qobject_cast<QDialog*>(m)) {
      d->reject();
    } else {
      m->close();
    }
  });
  poll.start();
  open();
  EXPECT_TRUE(done) << file.toStdString();
}

// The texts of a dialog's buttons and labels, each without its mnemonic mark.
QStringList VisibleTexts(QWidget* root) {
  QStringList out;
  for (auto* b : root->findChildren<QAbstractButton*>()) {
    if (b->isVisible() && !b->text().isEmpty()) out << b->text().remove(QLatin1Char('&'));
  }
  for (auto* l : root->findChildren<QLabel*>()) {
    if (l->isVisible() && !l->text().isEmpty()) out << (l->buddy() ? l->text().remove(QLatin1Char('&')) : l->text());
  }
  return out;
}

// The main program's dialogs in each language: Qt's own file dialogs and
// message boxes speak the interface language, the print dialog shows no
// literal "&", a refused number shows its message at the field, the loads
// question and the mail error box.
TEST_F(Screenshots, DialogsInEachLanguage) {
  const QString dir = QStringLiteral(VELTA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  const char* codes[4] = {"de", "en", "bg", "da"};
  TQtMessageService real;
  // ("OK" is German and Danish too.)
  const QStringList english_buttons = {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel"),
                                       QStringLiteral("Save"), QStringLiteral("Open")};
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(codes[language]);
    const bool english = language == 1;
    const QString c = QLatin1String(codes[language]);
    platform::WriteLanguage(language);
    Open();
    W().move(0, 0);
    auto no_english_buttons = [&](QWidget* m) {
      const QStringList texts = VisibleTexts(m);
      for (const QString& e : english_buttons) {
        EXPECT_EQ(texts.contains(e), english && texts.contains(e))
            << e.toStdString() << " in " << texts.join(QLatin1Char('|')).toStdString();
      }
      for (const QString& t : texts) EXPECT_FALSE(t.contains(QLatin1Char('&'))) << t.toStdString();
    };

    // The PDF save dialog with the report's name in the documents folder.
    const QString proposal = QDir(QDir::homePath()).filePath(Txt(20000611) + QStringLiteral(".pdf"));
    GrabModal([&] { real.SaveFileName(&W(), proposal, QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf")); },
              QStringLiteral("%1/dialog_save_pdf_%2.png").arg(dir, c),
              [&](QWidget* m) {
                EXPECT_EQ(m->windowTitle() == QStringLiteral("Save As"), english) << m->windowTitle().toStdString();
                bool named = false;
                for (auto* e : m->findChildren<QLineEdit*>())
                  named = named || e->text() == Txt(20000611) + QStringLiteral(".pdf");
                EXPECT_TRUE(named);
                no_english_buttons(m);
              });
    // The project's open dialog.
    GrabModal([&] { real.OpenFileName(&W(), QDir::homePath(), Txt(20000339) + QStringLiteral(" (*.vpj)")); },
              QStringLiteral("%1/dialog_open_%2.png").arg(dir, c),
              [&](QWidget* m) {
                EXPECT_EQ(m->windowTitle() == QStringLiteral("Open"), english) << m->windowTitle().toStdString();
                no_english_buttons(m);
              });
    // The unsaved-changes question and the loads question.
    GrabModal([&] { real.Question(&W(), Txt(20000338) + QLatin1Char('?'), Txt(20000337), true); },
              QStringLiteral("%1/dialog_question_%2.png").arg(dir, c), no_english_buttons);
    GrabModal(
        [&] { real.Question(&W(), Txt(20000635) + QLatin1Char('?'), OwnText(TOwnText::LoadsClearedQuestion), false); },
        QStringLiteral("%1/dialog_loads_question_%2.png").arg(dir, c), no_english_buttons);
    // The mail error box.
    GrabModal([&] { real.Error(&W(), Txt(20000617), Txt(20000431)); },
              QStringLiteral("%1/dialog_mail_error_%2.png").arg(dir, c), no_english_buttons);
    // What a print says: nothing to print, and what it printed.
    GrabModal([&] { real.Error(&W(), Txt(20000021), OwnText(TOwnText::NothingToPrint).arg(11)); },
              QStringLiteral("%1/dialog_print_nothing_%2.png").arg(dir, c), no_english_buttons);
    GrabModal(
        [&] {
          real.Information(
              &W(), Txt(20000021),
              OwnText(TOwnText::PrintedOnPrinter)
                  .arg(QStringLiteral("Office"), QStringLiteral("1,3,5-7"), QStringLiteral("5"), QStringLiteral("11")));
        },
        QStringLiteral("%1/dialog_printed_%2.png").arg(dir, c), no_english_buttons);

    // A damaged project and a damaged catalogue, as opening and loading tell
    // them: the message in the language, its details on request.
    {
      const std::filesystem::path datei = Temp("bad.vpj");
      ASSERT_TRUE(W().Backend().ProjektSpeichern(datei));
      std::vector<uint8_t> bytes = platform::ReadFileBytes(datei);
      for (size_t i = 8; i < 32; ++i) bytes[i] = 0xFF;
      platform::WriteFileAtomic(datei, bytes);
      const std::filesystem::path katalog = Temp("katalog");
      std::filesystem::create_directory(katalog);
      for (const auto& e : std::filesystem::directory_iterator(inst_.Shared(platform::SharedFolder::Daten))) {
        std::filesystem::copy_file(e.path(), katalog / e.path().filename());
      }
      std::ofstream(katalog / "Duebel_Ankerstange.db", std::ios::binary) << "damaged";
      messages_.errors.clear();
      messages_.error_details.clear();
      EXPECT_FALSE(W().Backend().ProjektOeffnen(datei));
      design::TKatalogAuswahl().LadeKatalog(katalog);
      ASSERT_EQ(messages_.errors.size(), 2);
      const char* names[] = {"message_damaged_project", "message_damaged_catalogue"};
      for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_FALSE(messages_.error_details[i].isEmpty());
        GrabModal([&] { real.Error(&W(), Txt(20000339), messages_.errors[i], messages_.error_details[i]); },
                  QStringLiteral("%1/%2_%3.png").arg(dir, QLatin1String(names[i]), c),
                  [&](QWidget* m) {
                    no_english_buttons(m);
                    // The details shown: the technical account below the text.
                    for (auto* b : m->findChildren<QAbstractButton*>()) {
                      if (b->isVisible() && qobject_cast<QMessageBox*>(m)->buttonRole(b) == QMessageBox::ActionRole) {
                        b->click();
                      }
                    }
                    QApplication::processEvents();
                    EXPECT_TRUE(m->grab().toImage().save(
                        QStringLiteral("%1/%2_details_%3.png").arg(dir, QLatin1String(names[i]), c)));
                  });
      }
      std::filesystem::remove_all(katalog);
    }

    // The print dialog.
    {
      TppPrintDialog2009 d(messages_,
                           {{QStringLiteral("Office"), QStringLiteral("Laser 2000"), QStringLiteral("Room 4"), true}},
                           1, true, &W());
      d.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, 10000));
      QApplication::processEvents();
      ASSERT_TRUE(d.grab().toImage().save(QStringLiteral("%1/dialog_print_%2.png").arg(dir, c)));
      for (auto* l : d.findChildren<QLabel*>()) {
        if (!l->buddy()) {
          EXPECT_FALSE(l->text().contains(QLatin1Char('&'))) << l->text().toStdString();
        }
      }
      const QStringList cut = CutCaptions(&d);
      EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    }

    // A number typed with the wrong separator: the message at the field.
    W().SelectTab(pgBelastungen);
    NumberEdit* n = W().Belastungen()->edtD[0];
    n->setFocus();
    n->setText(QStringLiteral("9,5"));
    emit n->editingFinished();
    QApplication::processEvents();
    ASSERT_NE(n->MessageLabel(), nullptr);
    EXPECT_TRUE(n->MessageLabel()->isVisible());
    EXPECT_TRUE(W().rect().contains(QRect(n->MessageLabel()->mapTo(&W(), QPoint(0, 0)), n->MessageLabel()->size())));
    ASSERT_TRUE(W().grab().toImage().save(QStringLiteral("%1/refused_number_%2.png").arg(dir, c)));
    window_.reset();
  }
}

// A design as a user types it: an anchor, characteristic loads and a
// stand-off installation with a lever arm; the loads page and the summary.
TEST_F(Screenshots, TypedDesignInEnglish) {
  const QString dir = QStringLiteral(VELTA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  Open();
  W().move(0, 0);
  // The first anchor of the catalogue.
  ASSERT_GT(W().Backend().DuebelListe().Anzahl(), 0);
  W().DuebelAuswahl()->WaehleDuebel(W().Backend().DuebelListe().Record(0).GUID());
  ASSERT_TRUE(W().Backend().Duebel());
  auto* l = W().Belastungen();
  W().SelectTab(pgBelastungen);
  l->cmbLastArt->setCurrentIndex(1);
  emit l->cmbLastArt->activated(1);
  auto type = [](NumberEdit* e, const char* text) {
    e->setText(QString::fromLatin1(text));
    emit e->editingFinished();
  };
  type(l->edtG[0], "8");
  type(l->edtQ[0], "4");
  type(l->edtG[1], "2");
  l->chkKeineAbstandsmontage->click();
  type(l->edtAbstand, "10");
  QApplication::processEvents();
  const QImage shot = W().grab().toImage();
  ASSERT_TRUE(shot.save(dir + QStringLiteral("/design_en_loads.png")));
  EXPECT_TRUE(W().Summary().contains(QStringLiteral("Tensile force"))) << W().Summary().toStdString();
  const QStringList cut = CutCaptions(W().centralWidget());
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
  // No two input fields of the page overlap.
  const auto edits = l->findChildren<NumberEdit*>();
  for (auto* a : edits) {
    for (auto* b : edits) {
      if (a == b || !a->isVisible() || !b->isVisible()) continue;
      const QRect ra(a->mapTo(l, QPoint(0, 0)), a->size());
      const QRect rb(b->mapTo(l, QPoint(0, 0)), b->size());
      EXPECT_FALSE(ra.intersects(rb)) << a->objectName().toStdString() << " " << b->objectName().toStdString();
    }
  }
}

// A fixed depth the member is too thin for, typed on the geometry page, in
// each language: the anchor list's panel names the member's thickness and the
// largest depth it allows beside the product's range (SAMPLE BA M12: minimum
// thickness hef + max(30, 2 · 14) mm, so a member of 260 mm allows 230 mm),
// each message whole (grabbed to fixed_depth_<language>.png).
TEST_F(Screenshots, AFixedDepthTheMemberRefusesNamesItsLimitsInEachLanguage) {
  ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  const QString dir = Folder();
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(kCodes[language]);
    platform::UniFormat().DecimalSeparator = language == 1 ? u'.' : u',';
    OpenIn(language);
    auto& b = W().Backend();
    for (int32_t i = 0; i < b.DuebelListe().Anzahl(); ++i) {
      if (b.DuebelListe().Record(i).KurzBezeichnung() == u"SAMPLE BA M12") {
        W().DuebelAuswahl()->WaehleDuebel(b.DuebelListe().Record(i).GUID());
      }
    }
    ASSERT_EQ(b.Duebel().KurzBezeichnung(), u"SAMPLE BA M12");
    b.SetLastN_d(10000);
    W().SelectTab(pgGeometrie);
    auto* g = W().Geometrie();
    g->LoadParameters();
    ASSERT_EQ(b.Betondicke(), 260);
    g->chkVerankerungstiefe->click();
    ASSERT_TRUE(g->edtVerankerungstiefe->isEnabled());
    g->edtVerankerungstiefe->setText(QStringLiteral("245"));
    emit g->edtVerankerungstiefe->editingFinished();
    ASSERT_EQ(b.Verankerungstiefe(), 245);
    Settle();
    const QString text = W().Summary();
    EXPECT_TRUE(text.contains(Q(design::TToStr::FehlerItem({design::fe_hef_h, 260, 230})))) << text.toStdString();
    EXPECT_TRUE(text.contains(Q(design::TToStr::FehlerItem({design::fe_hef_min_max, 70, 240})))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("260"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("230"))) << text.toStdString();
    const QImage shot = W().grab().toImage();
    ASSERT_TRUE(shot.save(QStringLiteral("%1/fixed_depth_%2.png").arg(dir, QLatin1String(kCodes[language]))));
    const QStringList cut = CutCaptions(W().centralWidget());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    window_.reset();
  }
}

// The loads page with characteristic loads in each language: the heading
// that names the combination of the derived design values stands whole
// above them, as every other caption (grabbed to design_<language>_loads.png).
TEST_F(Screenshots, CharacteristicLoadsPageInEachLanguage) {
  ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  const QString dir = Folder();
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(kCodes[language]);
    OpenIn(language);
    auto* l = W().Belastungen();
    W().SelectTab(pgBelastungen);
    l->cmbLastArt->setCurrentIndex(1);
    emit l->cmbLastArt->activated(1);
    Settle();
    ASSERT_TRUE(l->lblKombination1->isVisible());
    EXPECT_EQ(l->lblKombination1->text(), Txt(20000751));
    const QImage shot = W().grab().toImage();
    ASSERT_TRUE(shot.save(QStringLiteral("%1/design_%2_loads.png").arg(dir, QLatin1String(kCodes[language]))));
    const QStringList cut = CutCaptions(W().centralWidget());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    // The derived values keep their room beside the characteristic ones.
    EXPECT_GE(l->edtD_[0]->width(), 50);
    EXPECT_GE(l->edtG[0]->width(), 50);
    window_.reset();
  }
}

// The anchor list with its utilisation panel, and the results page with the
// product choice and the results table, in each language: grabbed to PNG
// files and checked coarsely (nothing cut, the table filled, a failing
// design's utilisation in red).
TEST_F(Screenshots, AnchorListAndResultsInEachLanguage) {
  const QString dir = QStringLiteral(VELTA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  // The sample pictures beside the catalogue.
  const auto bilder = std::filesystem::path(VELTA_SAMPLE_DATEN_DIR).parent_path() / "Bilder";
  for (const auto& entry : std::filesystem::directory_iterator(bilder)) {
    std::filesystem::copy_file(entry.path(), inst_.Shared(platform::SharedFolder::Bilder) / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  const char* codes[4] = {"de", "en", "bg", "da"};
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(codes[language]);
    platform::WriteLanguage(language);
    Open();
    W().move(0, 0);
    auto& b = W().Backend();
    // Loads that the small anchors cannot carry.
    b.SetLastArt(design::laBemessung);
    b.SetLastN_d(21000);
    b.SetLastVx_d(6000);
    TSortableList* list = W().DuebelAuswahl()->vstDuebelListe;
    QTreeWidgetItem* m12 = nullptr;
    for (auto* item : list->VisibleItems()) {
      if (item->text(0) == QStringLiteral("SAMPLE EA M12")) m12 = item;
    }
    ASSERT_NE(m12, nullptr);
    list->SelectRow(m12);
    // The picture is read beside the window.
    EXPECT_TRUE(testing::WaitWhileWorking([&] { return W().KatalogBilder().Ruhig(); }));
    EXPECT_FALSE(W().DuebelAuswahl()->imgDuebel->pixmap().isNull());
    W().SelectTab(pgGeometrie);
    QApplication::processEvents();
    QImage shot = W().grab().toImage();
    ASSERT_TRUE(shot.save(QStringLiteral("%1/anchor_list_%2.png").arg(dir, QLatin1String(codes[language]))));
    QStringList cut = CutCaptions(W().pnlDuebel);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(W().Summary().isEmpty());

    // The filter pop-up.
    W().DuebelAuswahl()->btnFilterClick();
    QApplication::processEvents();
    auto* filter = W().DuebelAuswahl()->Filter();
    ASSERT_TRUE(filter->isVisible());
    ASSERT_TRUE(filter->grab().toImage().save(
        QStringLiteral("%1/anchor_filter_%2.png").arg(dir, QLatin1String(codes[language]))));
    cut = CutCaptions(filter);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    filter->hide();

    W().SelectTab(pgErgebnisse);
    QApplication::processEvents();
    shot = W().grab().toImage();
    ASSERT_TRUE(shot.save(QStringLiteral("%1/results_%2.png").arg(dir, QLatin1String(codes[language]))));
    cut = CutCaptions(W().pglEingabe);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    // Every row filled; an overloaded row's utilisation is drawn in red.
    auto* table = W().Ergebnisse()->vstErgebnisse;
    ASSERT_GT(table->topLevelItemCount(), 3);
    QTreeWidgetItem* overloaded = nullptr;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = table->topLevelItem(i);
      for (int c = 0; c < 6; ++c) EXPECT_FALSE(item->text(c).isEmpty()) << i << " " << c;
      const TErgebnisZeile* z = W().Ergebnisse()->ZeileOf(item);
      if (z->Ok && z->Auslastung > 1.0 && item != table->currentItem()) overloaded = item;
    }
    ASSERT_NE(overloaded, nullptr);
    QRect cell = table->visualItemRect(overloaded);
    cell.setLeft(table->header()->sectionViewportPosition(4));
    cell.setWidth(table->header()->sectionSize(4));
    const QImage cells = table->viewport()->grab(cell).toImage();
    int red = 0;
    for (int y = 0; y < cells.height(); ++y)
      for (int x = 0; x < cells.width(); ++x) {
        const QColor c = cells.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ++red;
      }
    EXPECT_GT(red, 5);

    // A bonded anchor: the rod list and the cartridge values.
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = table->topLevelItem(i);
      if (item->text(0) == QStringLiteral("SAMPLE BA M16")) table->SelectRow(item);
    }
    EXPECT_TRUE(testing::WaitWhileWorking([&] { return W().KatalogBilder().Ruhig(); }));
    QApplication::processEvents();
    EXPECT_FALSE(W().ProduktAuswahl()->pnlProdukt2->isHidden());
    EXPECT_FALSE(W().ProduktAuswahl()->imgProdukt1->pixmap().isNull());
    EXPECT_FALSE(W().ProduktAuswahl()->imgProdukt2->pixmap().isNull());
    shot = W().grab().toImage();
    ASSERT_TRUE(shot.save(QStringLiteral("%1/results_bonded_%2.png").arg(dir, QLatin1String(codes[language]))));
    cut = CutCaptions(W().pglEingabe);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
    window_.reset();
  }
}

}  // namespace
}  // namespace screenshot_test
}  // namespace velta::app
