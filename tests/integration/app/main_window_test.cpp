// The main window on the sample installation: start state, the project
// commands with their unsaved-changes question, tabs, views, language, keys
// and the slide of the anchor panel.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>

#include "app/main/anchor_list_panel.h"
#include "app/main/form_belastungen.h"
#include "app/main/form_geometrie.h"
#include "app/main/form_projektinfo.h"
#include "app/main/results_table.h"
#include "app/widgets/xp_bar.h"
#include "app_fixture.h"
#include "platform/files.h"
#include "platform/registry_helpers.h"
#include "platform/text.h"

namespace velta::app {
namespace main_window_test {
namespace {

using testing::MainWindowTest;

class MainWindow : public MainWindowTest {
 protected:
  // A value change that marks the project as changed.
  void Change() {
    W().Backend().SetBetondicke(W().Backend().Betondicke() + 10);
    ASSERT_TRUE(W().Backend().Geaendert());
  }
  QString SaveProject(const char* name) {
    const QString file = QString::fromStdString(Temp(name).string());
    EXPECT_TRUE(W().Backend().ProjektSpeichern(Temp(name)));
    return file;
  }
};

TEST_F(MainWindow, StartsUnnamedOnTheProjectPageWithOne3DView) {
  Open();
  EXPECT_EQ(W().windowTitle(), QStringLiteral("Anchor design - Unnamed"));
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgProjektinfo);
  EXPECT_EQ(W().pglEingabe->currentIndex(), pgProjektinfo);
  EXPECT_FALSE(W().tbbTableiste->isTabVisible(pgAusdruck));
  EXPECT_TRUE(W().pnlGrafik->isVisible());
  EXPECT_TRUE(W().pnlGrafikTop->isVisible());
  EXPECT_FALSE(W().pnlGrafikBottom->isVisible());
  EXPECT_EQ(W().GrafikTop()->GrafikAnsicht(), TGrafikAnsicht::ga3D);
  EXPECT_EQ(W().FGrafikSwitchButton->toolTip(), QStringLiteral("Change to 2D view"));
  EXPECT_FALSE(W().btnZurueck->isEnabled());
  EXPECT_TRUE(W().btnWeiter->isEnabled());
  EXPECT_EQ(W().lblPosition->text(), QStringLiteral("Project"));
  EXPECT_EQ(W().btnSpeichern->toolTip(), QStringLiteral("Save project"));
  EXPECT_FALSE(W().Backend().Geaendert());
  EXPECT_FALSE(W().Summary().isEmpty());
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MainWindow, CommandLineProjectIsOpenedAndAMissingOneNamed) {
  QString file;
  {
    Open({}, false);
    W().Backend().SetBetondicke(432);
    file = SaveProject("Halle 3.vpj");
    window_.reset();
  }
  Open({file});
  EXPECT_EQ(W().windowTitle(), QStringLiteral("Anchor design - Halle 3.vpj"));
  EXPECT_DOUBLE_EQ(W().Backend().Betondicke(), 432);
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgProjektinfo);
  EXPECT_EQ(W().ProjectFileName(), file);
  window_.reset();

  const QString missing = QString::fromStdString(Temp("nowhere.vpj").string());
  Open({missing});
  EXPECT_EQ(W().windowTitle(), QStringLiteral("Anchor design - nowhere.vpj"));
  EXPECT_EQ(W().ProjectFileName(), missing);  // Save writes to it
  EXPECT_NE(W().Backend().Betondicke(), 432);
  EXPECT_TRUE(messages_.errors.isEmpty());
}

// Every visible tab lies whole inside the tab bar as the layout placed it,
// and a click on it selects its page.
void ExpectEveryTabWholeAndClickable(TFormDuebelbemessung& w) {
  QTabBar* bar = w.tbbTableiste;
  const int before = bar->currentIndex();
  for (int t = 0; t < bar->count(); ++t) {
    QApplication::processEvents();
    if (!bar->isTabVisible(t)) continue;
    SCOPED_TRACE(t);
    EXPECT_TRUE(bar->rect().contains(bar->tabRect(t))) << bar->width() << " " << bar->tabRect(t).right();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
    EXPECT_EQ(bar->currentIndex(), t);
  }
  w.SelectTab(before);
}

// A project handed over on the command line (as a file manager starts the
// program) leaves the tab bar as wide as all its tabs.
TEST_F(MainWindow, CommandLineProjectKeepsEveryTabWholeAndClickable) {
  QString file;
  {
    Open({}, false);
    W().Backend().SetBetondicke(432);
    file = SaveProject("Halle 4.vpj");
    window_.reset();
  }
  Open({file});
  ASSERT_DOUBLE_EQ(W().Backend().Betondicke(), 432);
  ExpectEveryTabWholeAndClickable(W());
}

// Choosing a result of a design without input errors shows the printout tab
// at once (no language switch needed), and Next and a click reach it.
TEST_F(MainWindow, ChosenResultShowsThePrintoutTabWholeAndClickable) {
  Open();
  auto& b = W().Backend();
  b.SetLastArt(design::laBemessung);
  b.SetLastN_d(8000);
  b.SetLastVx_d(3000);
  W().SelectTab(pgErgebnisse);
  auto* table = W().Ergebnisse()->vstErgebnisse;
  QTreeWidgetItem* ok = nullptr;
  for (int i = 0; i < table->topLevelItemCount() && !ok; ++i) {
    const TErgebnisZeile* z = W().Ergebnisse()->ZeileOf(table->topLevelItem(i));
    if (z && z->Ok && z->Auslastung <= 1.0) ok = table->topLevelItem(i);
  }
  ASSERT_NE(ok, nullptr);
  table->SelectRow(ok);
  ASSERT_EQ(b.FehlerListe().Count(), 0);
  ASSERT_TRUE(W().tbbTableiste->isTabVisible(pgAusdruck));
  ExpectEveryTabWholeAndClickable(W());
  W().SelectTab(pgErgebnisse);
  W().btnWeiterClick();
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgAusdruck);
  // Hidden again by the next recalculation, the bar shrinks back.
  W().SelectTab(pgGeometrie);
  b.SetBetondicke(b.Betondicke() + 1);
  EXPECT_FALSE(W().tbbTableiste->isTabVisible(pgAusdruck));
  ExpectEveryTabWholeAndClickable(W());
}

TEST_F(MainWindow, AnUnreadableCommandLineProjectIsNeitherTakenNorOverwritten) {
  const auto bad = Temp("broken.vpj");
  std::ofstream(bad, std::ios::binary) << "not a project";
  Open({QString::fromStdString(bad.string())});
  EXPECT_FALSE(messages_.errors.isEmpty());
  EXPECT_TRUE(W().ProjectFileName().isEmpty());
  EXPECT_EQ(W().windowTitle(), QStringLiteral("Anchor design - Unnamed"));
}

// A project whose bytes 8 to 31 were overwritten, opened from the command
// line: the message is in the interface language and says what to do; the
// store's German account of the packer's failure is its details. It used
// to be that account alone, in every language.
TEST_F(MainWindow, ADamagedProjectIsToldInTheInterfaceLanguageWithTheDetailsApart) {
  QString file;
  {
    Open({}, false);
    file = SaveProject("bad.vpj");
    window_.reset();
  }
  std::vector<uint8_t> bytes = platform::ReadFileBytes(file.toStdString());
  for (size_t i = 8; i < 32; ++i) bytes[i] = 0xFF;
  platform::WriteFileAtomic(file.toStdString(), bytes);
  const QString text[] = {
      QStringLiteral("Die Projektdatei %1 ist beschädigt oder kein Projekt dieses Programms und wurde nicht geöffnet. "
                     "Öffnen Sie eine Sicherungskopie des Projekts, falls Sie eine haben.")
          .arg(file),
      QStringLiteral("The project file %1 is damaged or is not a project of this program and was not opened. Open a "
                     "backup copy of the project if you have one.")
          .arg(file),
  };
  for (int language : {0, 1}) {
    SCOPED_TRACE(language);
    platform::WriteLanguage(language);
    messages_ = {};
    Open({file});
    ASSERT_EQ(messages_.errors.size(), 1);
    EXPECT_EQ(messages_.errors[0], text[language]);
    EXPECT_TRUE(messages_.error_details[0].contains(QStringLiteral("Packer - Fehler beim Einlesen des Streames!")))
        << messages_.error_details[0].toStdString();
    EXPECT_TRUE(W().ProjectFileName().isEmpty());
    window_.reset();
  }
  platform::WriteLanguage(1);
}

// A damaged catalogue is told once at start, in the interface language,
// saying what cannot be offered (without the rods' links no rod and no
// anchor that needs one; which anchors the lost table linked is not known,
// so none is named); the anchor list holds the others.
TEST_F(MainWindow, ADamagedCatalogueIsToldAtStartNamingTheAnchorsLost) {
  const std::filesystem::path daten = inst_.Shared(platform::SharedFolder::Daten);
  std::ofstream(daten / "Duebel_Ankerstange.db", std::ios::binary) << "damaged";
  platform::WriteLanguage(0);
  Open();
  ASSERT_EQ(messages_.errors.size(), 1);
  const QString& m = messages_.errors[0];
  EXPECT_TRUE(m.startsWith(QStringLiteral("Ein Teil des Dübelkatalogs ist beschädigt"))) << m.toStdString();
  EXPECT_TRUE(m.contains(QStringLiteral("Die Katalogdatei Duebel_Ankerstange.db kann nicht gelesen werden.")))
      << m.toStdString();
  EXPECT_TRUE(
      m.contains(QStringLiteral("Es kann keine Ankerstange angeboten werden und kein Dübel, der eine braucht.")))
      << m.toStdString();
  EXPECT_FALSE(m.contains(QStringLiteral("SAMPLE"))) << m.toStdString();
  EXPECT_TRUE(messages_.error_details[0].contains(QStringLiteral("\"Duebel_Ankerstange.db\" cannot be read")))
      << messages_.error_details[0].toStdString();
  // The expansion anchors and the bonded anchors of reinforcing bar stay.
  EXPECT_GT(W().Backend().DuebelListe().Count(), 0);
  for (int32_t i = 0; i < W().Backend().DuebelListe().Count(); ++i) {
    const design::TDuebel d = W().Backend().DuebelListe().Record(i);
    EXPECT_TRUE(d.Typ() != design::dtVerbund || d.Material() == design::CommonTypes::mtBSt500S)
        << platform::Utf16ToUtf8(d.KurzBezeichnung());
  }
  window_.reset();
  platform::WriteLanguage(1);
}

// A damaged file of anchor families: the anchor filter offers none, and the
// user is told so in the interface language; the reader's account is the
// details (it used to be the message, in English).
TEST_F(MainWindow, ADamagedFileOfAnchorFamiliesIsToldInTheInterfaceLanguage) {
  std::ofstream(inst_.Shared(platform::SharedFolder::Daten) / "Duebelfamilien.json") << "{";
  Open();
  ASSERT_EQ(messages_.errors.size(), 1);
  EXPECT_EQ(messages_.errors[0],
            QStringLiteral("The file of anchor families Duebelfamilien.json cannot be read; the anchor filter offers "
                           "no families. To repair it, install the program again or its latest update."));
  EXPECT_TRUE(messages_.error_details[0].contains(QStringLiteral("not valid JSON")))
      << messages_.error_details[0].toStdString();
}

// Close, New and Open on a changed project ask; the answers decide.
TEST_F(MainWindow, UnsavedChangesQuestion) {
  enum class Action { Close, New, Open };
  struct Case {
    const char* name;
    Action action;
    bool change;
    std::vector<Answer> answers;
    bool save_as_cancelled;
    bool goes_on;  // the window closes / the action runs
    bool save_fails = false;
  };
  const std::vector<Case> cases = {
      {"unchanged close asks nothing", Action::Close, false, {}, false, true},
      {"unchanged new asks nothing", Action::New, false, {}, false, true},
      {"cancel keeps the window", Action::Close, true, {Answer::Cancel}, false, false},
      {"cancel stops new", Action::New, true, {Answer::Cancel}, false, false},
      {"cancel stops open", Action::Open, true, {Answer::Cancel}, false, false},
      {"no goes on", Action::New, true, {Answer::No}, false, true},
      {"yes with a cancelled save-as keeps the window", Action::Close, true, {Answer::Yes}, true, false},
      {"yes with a cancelled save-as stops new", Action::New, true, {Answer::Yes}, true, false},
      {"yes with a cancelled save-as stops open", Action::Open, true, {Answer::Yes}, true, false},
      {"yes saves and goes on", Action::New, true, {Answer::Yes}, false, true},
      {"yes with a failed save keeps the window", Action::Close, true, {Answer::Yes}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_ = {};
    Open();
    if (c.change) Change();
    const double thickness = W().Backend().Betondicke();
    for (Answer a : c.answers) messages_.answers.push_back(a);
    const QString target = QString::fromStdString(Temp("saved.vpj").string());
    std::filesystem::remove(Temp("saved.vpj"));
    if (c.save_fails) {
      // A folder that is a file: the save cannot succeed.
      std::ofstream(Temp("plain file")) << "x";
      messages_.save_names.push_back(QString::fromStdString((Temp("plain file") / "x.vpj").string()));
    } else if (!c.save_as_cancelled) {
      messages_.save_names.push_back(target);
    }
    bool went_on = false;
    switch (c.action) {
      case Action::Close: went_on = W().close(); break;
      case Action::New: went_on = W().btnNeuClick(); break;
      case Action::Open:
        went_on = W().btnOeffnenClick();
        went_on = went_on || messages_.open_dialogs > 0;
        break;
    }
    EXPECT_EQ(went_on, c.goes_on);
    EXPECT_EQ(messages_.questions.size(), c.answers.size());
    if (!c.goes_on) {
      EXPECT_TRUE(W().Backend().Geaendert());
      EXPECT_DOUBLE_EQ(W().Backend().Betondicke(), thickness);
      if (c.save_fails) {
        EXPECT_FALSE(messages_.errors.isEmpty());
      } else {
        EXPECT_EQ(W().windowTitle(), QStringLiteral("Anchor design - Unnamed"));
      }
      if (c.action == Action::Close) {
        EXPECT_TRUE(W().isVisible());
      }
    }
    if (c.answers == std::vector<Answer>{Answer::Yes} && !c.save_as_cancelled && !c.save_fails) {
      EXPECT_TRUE(std::filesystem::exists(Temp("saved.vpj")));
      EXPECT_FALSE(W().Backend().Geaendert());
    }
    window_.reset();
  }
}

TEST_F(MainWindow, AFailedOpenKeepsTheFileNameAndTheProject) {
  Open();
  W().Backend().SetBetondicke(555);
  const QString good = QString::fromStdString(Temp("good.vpj").string());
  messages_.save_names.push_back(good);
  ASSERT_TRUE(W().btnSpeichernUnterClick());
  const auto bad = Temp("bad.vpj");
  std::ofstream(bad, std::ios::binary) << "WRZL garbage";
  messages_.open_names.push_back(QString::fromStdString(bad.string()));
  EXPECT_FALSE(W().btnOeffnenClick());
  EXPECT_FALSE(messages_.errors.isEmpty());
  EXPECT_EQ(W().ProjectFileName(), good);
  EXPECT_EQ(W().windowTitle(), QStringLiteral("Anchor design - good.vpj"));
  EXPECT_DOUBLE_EQ(W().Backend().Betondicke(), 555);
  // The next Save writes the project to its own file, not over the bad one.
  W().Backend().SetBetondicke(556);
  EXPECT_TRUE(W().btnSpeichernClick());
  std::ifstream in(bad, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "WRZL garbage");
}

TEST_F(MainWindow, OpenNewAndSaveRoundTrip) {
  Open();
  W().Backend().SetBetondicke(321);
  messages_.save_names.push_back(QString::fromStdString(Temp("a.vpj").string()));
  ASSERT_TRUE(W().btnSpeichernClick());  // unnamed: Save as
  EXPECT_EQ(messages_.save_dialogs, 1);
  EXPECT_EQ(W().windowTitle(), QStringLiteral("Anchor design - a.vpj"));
  EXPECT_FALSE(W().Backend().Geaendert());
  ASSERT_TRUE(W().btnNeuClick());
  EXPECT_EQ(W().windowTitle(), QStringLiteral("Anchor design - Unnamed"));
  EXPECT_NE(W().Backend().Betondicke(), 321);
  W().SelectTab(pgBelastungen);
  messages_.open_names.push_back(QString::fromStdString(Temp("a.vpj").string()));
  ASSERT_TRUE(W().btnOeffnenClick());
  EXPECT_DOUBLE_EQ(W().Backend().Betondicke(), 321);
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgProjektinfo);
  EXPECT_DOUBLE_EQ(W().Geometrie()->edtBetondicke->Value(), 321);
  EXPECT_GT(W().GrafikTop()->ResetCount(), 0);
  // A cancelled dialog changes nothing.
  EXPECT_FALSE(W().btnOeffnenClick());
  EXPECT_EQ(W().windowTitle(), QStringLiteral("Anchor design - a.vpj"));
}

TEST_F(MainWindow, CtrlSSavesAlsoFromAnEditAndUnnamedAsksForAName) {
  Open();
  W().SelectTab(pgGeometrie);
  W().Geometrie()->edtBetondicke->setFocus();
  QApplication::processEvents();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(messages_.save_dialogs, 1);
}

// A value outside its range typed into a field is refused there, with the
// field's symbol, unit and range; after Enter the message keeps clear of
// the field that now has the focus. Save asks whether to drop the refused
// text: No saves nothing and returns to the field, Yes saves the kept value.
TEST_F(MainWindow, ARefusedTextIsDroppedOnlyWhenTheUserSaysSo) {
  Open();
  W().SelectTab(pgGeometrie);
  auto* edit = W().Geometrie()->edtBetondicke;
  const double h = W().Backend().Betondicke();
  edit->setFocus();
  QApplication::processEvents();
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("-5"));
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  QApplication::processEvents();
  ASSERT_TRUE(edit->Refused());
  EXPECT_EQ(edit->text(), QStringLiteral("-5"));
  EXPECT_TRUE(edit->RefusalMessage().contains(QStringLiteral("h = -5 mm"))) << edit->RefusalMessage().toStdString();
  EXPECT_TRUE(edit->RefusalMessage().contains(QStringLiteral("1 mm ≤ h ≤ 100000 mm")));
  EXPECT_DOUBLE_EQ(W().Backend().Betondicke(), h);
  QWidget* next = QApplication::focusWidget();
  ASSERT_NE(next, nullptr);
  ASSERT_NE(next, edit);
  QLabel* label = edit->MessageLabel();
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->isVisible());
  const QRect at(label->mapTo(&W(), QPoint(0, 0)), label->size());
  const QRect focus(next->mapTo(&W(), QPoint(0, 0)), next->size());
  EXPECT_FALSE(at.intersects(focus)) << next->objectName().toStdString();

  const auto file = Temp("refused.vpj");
  messages_.save_names.push_back(QString::fromStdString(file.string()));
  messages_.answers.push_back(Answer::No);
  EXPECT_FALSE(W().btnSpeichernClick());
  ASSERT_EQ(messages_.questions.size(), 1);
  EXPECT_TRUE(messages_.questions[0].contains(QStringLiteral("\"-5\""))) << messages_.questions[0].toStdString();
  EXPECT_TRUE(messages_.questions[0].contains(QStringLiteral("field h ")));
  EXPECT_EQ(messages_.save_dialogs, 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(edit->Refused());

  messages_.answers.push_back(Answer::Yes);
  EXPECT_TRUE(W().btnSpeichernClick());
  EXPECT_EQ(messages_.questions.size(), 2);
  EXPECT_FALSE(edit->Refused());
  EXPECT_DOUBLE_EQ(edit->Value(), h);
  ASSERT_TRUE(std::filesystem::exists(file));
  W().Backend().SetBetondicke(h + 1);
  messages_.open_names.push_back(QString::fromStdString(file.string()));
  messages_.answers.push_back(Answer::No);  // do not save the change first
  ASSERT_TRUE(W().btnOeffnenClick());
  EXPECT_DOUBLE_EQ(W().Backend().Betondicke(), h);
}

// Fields of the pages x bad values: each field checks the range of its input
// value and names its own symbol (the moment about x is "M_x,d").
TEST_F(MainWindow, EachFieldRefusesValuesOutsideTheRangeOfItsInput) {
  Open();
  struct Case {
    const char* field;
    const char* typed;
    const char* named;
  };
  const Case cases[] = {
      {"edtBetondicke", "0", "h = 0 mm"},
      {"edtBetondicke", "1e300", "h = 1E300 mm"},
      {"edtAnkerplatteZ", "-10", "t = -10 mm"},
      {"edtAnkerplatteX", "-300", "a = -300 mm"},
      {"edtAchsabstandX", "0", "s_x = 0 mm"},
      {"edtRandabstandXP", "200000", "c_xp = 200000 mm"},
      {"edtNormalkraftD", "1e306", "N_d = 1E306 kN"},
      {"edtDrehmomentXD", "1e303", "M_x,d = 1E303 kNm"},
      {"edtDrehmomentYD", "-1e303", "M_y,d = -1E303 kNm"},
      {"edtgamma_g", "-1", "γ_g = -1"},
      {"edtExzentrizitaetWinkel", "720", "α = 720 °"},
      {"edtProfilHoehe", "-1", "h_P = -1 mm"},
      {"edtgamma_q", "11", "γ_q = 11 is outside the allowed range 0 ≤ γ_q ≤ 10."},
      // The materials page's one number field (a user-defined steel).
      {"edtAnkerplatte1", "-355", "f_y = -355"},
      {"edtAnkerplatte1", "0", "f_y = 0"},
      {"edtAnkerplatte1", "2500", "f_y = 2500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    auto* e = W().findChild<NumberEdit*>(QString::fromLatin1(c.field));
    ASSERT_NE(e, nullptr);
    const double vorher = e->Value();
    e->setText(QString::fromUtf8(c.typed));
    emit e->editingFinished();
    EXPECT_TRUE(e->Refused());
    EXPECT_TRUE(e->RefusalMessage().contains(QString::fromUtf8(c.named))) << e->RefusalMessage().toStdString();
    EXPECT_DOUBLE_EQ(e->Value(), vorher);
    e->SetValue(e->Value());  // drops the text (as Escape does in an enabled field)
    EXPECT_FALSE(e->Refused());
  }
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MainWindow, EnterMovesToTheNextFieldAndCommits) {
  Open();
  W().SelectTab(pgGeometrie);
  auto* edit = W().Geometrie()->edtBetondicke;
  edit->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), edit);
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("250"));
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_NE(QApplication::focusWidget(), edit);
  EXPECT_DOUBLE_EQ(W().Backend().Betondicke(), 250);
}

TEST_F(MainWindow, TabsNavigationAndTheHiddenPrintoutTab) {
  Open();
  W().btnWeiterClick();
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgMaterialien);
  EXPECT_TRUE(W().btnZurueck->isEnabled());
  EXPECT_EQ(W().lblPosition->text(), QStringLiteral("Material"));
  W().SelectTab(pgErgebnisse);
  EXPECT_FALSE(W().pnlGrafik->isVisible());
  EXPECT_FALSE(W().pnlDuebel->isVisible());
  EXPECT_TRUE(W().pnlErgebnisse->isVisible());
  EXPECT_TRUE(W().btnWeiter->isEnabled());  // the count includes the hidden tab
  W().btnWeiterClick();                     // onto the hidden printout tab: nothing
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgErgebnisse);
  // A selected result shows the printout tab only without input errors.
  W().ErgebnisseErgebnisSelected();
  EXPECT_EQ(W().tbbTableiste->isTabVisible(pgAusdruck), W().Backend().FehlerListe().Count() == 0);
  W().SetAusdruckVisible(true);
  W().btnWeiterClick();
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgAusdruck);
  EXPECT_TRUE(W().pnlAusdruck->isVisible());
  EXPECT_FALSE(W().btnWeiter->isEnabled());
  // Every recalculation hides the printout tab again.
  W().SelectTab(pgGeometrie);
  EXPECT_TRUE(W().pnlGrafik->isVisible());
  W().Backend().SetBetondicke(W().Backend().Betondicke() + 1);
  EXPECT_FALSE(W().tbbTableiste->isTabVisible(pgAusdruck));
}

TEST_F(MainWindow, TwoDShowsPlanAndFrontOfEqualHeightAndBack) {
  Open();
  W().GrafikSwitchButtonClick();
  EXPECT_TRUE(W().pnlGrafikBottom->isVisible());
  EXPECT_EQ(W().GrafikTop()->GrafikAnsicht(), TGrafikAnsicht::gaOben);
  EXPECT_EQ(W().GrafikBottom()->GrafikAnsicht(), TGrafikAnsicht::gaVorn);
  EXPECT_EQ(W().FGrafikSwitchButton->toolTip(), QStringLiteral("Change to 3D view"));
  QApplication::processEvents();
  EXPECT_LE(std::abs(W().pnlGrafikTop->height() - W().pnlGrafikBottom->height()), 3);
  W().GrafikSwitchButtonClick();
  EXPECT_FALSE(W().pnlGrafikBottom->isVisible());
  EXPECT_EQ(W().GrafikTop()->GrafikAnsicht(), TGrafikAnsicht::ga3D);
}

TEST_F(MainWindow, WheelGoesToTheViewUnderTheMouse) {
  Open();
  W().GrafikSwitchButtonClick();
  QApplication::processEvents();
  const QPoint top = W().pnlGrafikTop->mapToGlobal(QPoint(20, 20));
  const QPoint bottom = W().pnlGrafikBottom->mapToGlobal(QPoint(20, 20));
  EXPECT_EQ(W().WheelTarget(top), W().GrafikTop());
  EXPECT_EQ(W().WheelTarget(bottom), W().GrafikBottom());
  EXPECT_EQ(W().WheelTarget(W().pnlEingabe->mapToGlobal(QPoint(5, 5))), nullptr);
  W().SelectTab(pgErgebnisse);
  EXPECT_EQ(W().WheelTarget(top), nullptr);
}

TEST_F(MainWindow, AnchorPanelSlidesClosedTo8AndOpensToTheLastWidth) {
  Open();
  const int open = W().DuebelPanelWidth();
  ASSERT_GE(open, 9);
  EXPECT_EQ(W().DuebelPanelOpenWidth(), open);
  W().btnDuebelSlideClick();
  int ticks = 0;
  while (W().Sliding() && ticks < 20) {
    W().TimerSlideTick();
    ++ticks;
  }
  EXPECT_EQ(W().DuebelPanelWidth(), 8);
  EXPECT_LE(ticks, 5);
  W().btnDuebelSlideClick();
  while (W().Sliding()) W().TimerSlideTick();
  EXPECT_EQ(W().DuebelPanelWidth(), open);
}

// A change of language keeps the anchor panel as wide as it is, and its
// list still shows every column whole (the panel opened wide enough for
// every language).
TEST_F(MainWindow, LanguageSwitchKeepsTheSideBarWidthAndItsColumnsWhole) {
  Open();
  QApplication::processEvents();
  const int width = W().pnlDuebel->width();
  ASSERT_GE(width, 236);
  QTreeWidget* list = W().DuebelAuswahl()->vstDuebelListe;
  for (int language : {0, 2, 3, 1, 0}) {
    SCOPED_TRACE(language);
    W().SpracheSelect(language);
    QApplication::processEvents();
    EXPECT_EQ(W().pnlDuebel->width(), width);
    EXPECT_EQ(W().DuebelPanelOpenWidth(), width);
    int columns = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
      EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c) - 1) << c;
      columns += list->columnWidth(c);
    }
    EXPECT_LE(columns, list->viewport()->width());
  }
}

TEST_F(MainWindow, LanguageSwitchRelabelsEverythingAndIsStored) {
  Open();
  W().SelectTab(pgGeometrie);
  W().SpracheSelect(0);
  EXPECT_EQ(W().windowTitle(), QStringLiteral("Dübelbemessung - Unbenannt"));
  EXPECT_EQ(W().lblPosition->text(), W().tbbTableiste->tabText(pgGeometrie));
  EXPECT_EQ(W().btnZurueck->text(), QStringLiteral("Zurück"));
  EXPECT_EQ(platform::ReadLanguage(), 0);
  const QString german_bar = W().Geometrie()->xpbBetondickeRandabstaende->Caption();
  EXPECT_TRUE(german_bar.contains(QStringLiteral(" / ")));
  // Bulgarian shows only the edge-distance title on the middle bar.
  W().SpracheSelect(2);
  EXPECT_FALSE(W().Geometrie()->xpbBetondickeRandabstaende->Caption().contains(QStringLiteral(" / ")));
  EXPECT_FALSE(W().Geometrie()->xpbBetondickeRandabstaende->Caption().isEmpty());
  // Qt's own texts (file dialogs, message-box buttons) follow.
  QDialogButtonBox bulgarian(QDialogButtonBox::Cancel);
  EXPECT_EQ(bulgarian.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отказ"));
  W().SpracheSelect(3);
  W().SpracheSelect(1);
  EXPECT_EQ(W().windowTitle(), QStringLiteral("Anchor design - Unnamed"));
  QDialogButtonBox english(QDialogButtonBox::Cancel);
  EXPECT_EQ(english.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
  EXPECT_EQ(W().Geometrie()->xpbBetondickeRandabstaende->Caption(),
            QStringLiteral("Edge distances / Thickness of member"));
  // A new window starts in the stored language.
  W().SpracheSelect(3);
  window_.reset();
  Open();
  EXPECT_EQ(W().Sprache().GetSprache(), 3);
}

// ---- keyboard ------------------------------------------------------------------------------

// A control that takes keyboard input (not the inner parts of a combo box or
// spin box).
bool IsField(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  if (qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent)) return false;
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w);
}

// The body of a rolled-up bar, or a block directly in it.
bool InRolledUpBar(const QWidget* w) {
  for (int up = 0; up < 2 && w; ++up, w = w->parentWidget()) {
    const auto* bar = qobject_cast<const TKRMXPBar*>(w->parentWidget());
    if (bar && bar->Body() == w) return bar->Collapsed();
  }
  return false;
}

// A field the keyboard must reach on the page: enabled, in the main window,
// and shown unless a rolled-up bar hides it (its header opens it).
bool MustBeReached(const QWidget* w, const QWidget* page) {
  if (!IsField(w) || !w->isEnabled() || w->window() != page->window()) return false;
  for (const QWidget* p = w; p && p != page; p = p->parentWidget()) {
    if (p->isHidden() && !InRolledUpBar(p)) return false;
  }
  return true;
}

QString Name(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QRect PlaceIn(const QWidget* w, const QWidget* page) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); }

// b comes before a in reading order: wholly above it, or on its row and to
// its left.
bool ReadsBefore(const QRect& b, const QRect& a) {
  if (b.bottom() < a.top()) return true;
  const bool same_row = b.top() <= a.bottom() && a.top() <= b.bottom();
  return same_row && b.right() < a.left();
}

TEST_F(MainWindow, TabReachesEveryFieldOfEveryInputPageInReadingOrder) {
  Open();
  // Bars open and close at once, so that the places compared are final.
  for (auto* bar : W().findChildren<TKRMXPBar*>()) bar->SetFading(false);
  struct Case {
    const char* name;
    int page;
    bool characteristic;
  };
  const Case cases[] = {{"project", pgProjektinfo, false},
                        {"material", pgMaterialien, false},
                        {"geometry", pgGeometrie, false},
                        {"profile", pgProfil, false},
                        {"loads, design values", pgBelastungen, false},
                        {"loads, characteristic", pgBelastungen, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.characteristic) {
      W().Backend().SetLastArt(design::laCharakteristisch);
      W().LoadAllParameters();
    }
    W().SelectTab(c.page);
    QApplication::processEvents();
    QWidget* page = W().pglEingabe->widget(c.page);
    std::vector<QWidget*> expected;
    for (QWidget* w : page->findChildren<QWidget*>()) {
      if (MustBeReached(w, page)) expected.push_back(w);
    }
    ASSERT_FALSE(expected.empty());
    // From the page's first tab stop, Tab after Tab until the focus leaves
    // the page.
    QWidget* first = page;
    do {
      first = first->nextInFocusChain();
    } while (first != page && !(page->isAncestorOf(first) && (first->focusPolicy() & Qt::TabFocus) &&
                                first->isVisible() && first->isEnabled()));
    ASSERT_NE(first, page);
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    std::vector<QWidget*> visited;
    QStringList walk;
    for (int step = 0; step < 300; ++step) {
      QWidget* f = QApplication::focusWidget();
      if (!f || !page->isAncestorOf(f) || (step > 0 && f == first)) break;
      visited.push_back(f);
      walk << Name(f);
      QTest::keyClick(f, Qt::Key_Tab);
      QApplication::processEvents();
      QWidget* next = QApplication::focusWidget();
      ASSERT_NE(next, f) << "Tab stays in " << Name(f).toStdString();
      // Both still shown: the next one reads after this one.
      if (next && page->isAncestorOf(next) && f->isVisible() && next->isVisible()) {
        EXPECT_FALSE(ReadsBefore(PlaceIn(next, page), PlaceIn(f, page)))
            << Name(next).toStdString() << " reads before " << Name(f).toStdString();
      }
    }
    for (QWidget* w : expected) {
      EXPECT_NE(std::find(visited.begin(), visited.end(), w), visited.end())
          << Name(w).toStdString() << " cannot be reached with Tab; Tab goes "
          << walk.join(QStringLiteral(", ")).toStdString();
    }
  }
}

// Ctrl+Tab and Ctrl+Page Down go to the next page, Ctrl+Shift+Tab and
// Ctrl+Page Up back, round the ends and over the hidden printout page; the
// focus goes to the new page's first control, also from a memo and a field.
TEST_F(MainWindow, CtrlTabAndCtrlPageKeysChangeThePageAsQtsTabWidgetsDo) {
  Open();
  const auto press = [](Qt::Key key, Qt::KeyboardModifiers mods) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr);
    QTest::keyClick(to, key, mods);
    QApplication::processEvents();
  };
  const auto focus_on_page = [&](int index) {
    QWidget* f = QApplication::focusWidget();
    return f && W().pglEingabe->widget(index)->isAncestorOf(f);
  };
  W().Projektinfo()->memBemerkungen->setFocus();
  QApplication::processEvents();
  const QString notes = W().Projektinfo()->memBemerkungen->toPlainText();
  press(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgMaterialien);
  EXPECT_EQ(W().Projektinfo()->memBemerkungen->toPlainText(), notes);  // no tab typed
  EXPECT_TRUE(focus_on_page(pgMaterialien));
  press(Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgGeometrie);
  EXPECT_TRUE(focus_on_page(pgGeometrie));
  // A plain Page Down in a field changes no page.
  W().Geometrie()->edtBetondicke->setFocus();
  QApplication::processEvents();
  press(Qt::Key_PageDown, Qt::NoModifier);
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgGeometrie);
  // Ctrl+Shift+Tab arrives as Backtab.
  press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgMaterialien);
  press(Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgProjektinfo);
  EXPECT_TRUE(focus_on_page(pgProjektinfo));
  // Round the ends; the hidden printout page is passed over.
  ASSERT_FALSE(W().tbbTableiste->isTabVisible(pgAusdruck));
  press(Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgErgebnisse);
  QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(&W());
  QTest::keyClick(to, Qt::Key_Tab, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(W().tbbTableiste->currentIndex(), pgProjektinfo);
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace main_window_test
}  // namespace velta::app
