// The input pages bound to the backend: typed values reach the backend in its
// units, loaded values show in the controls, and the enabled and visible
// rules of the pages hold.
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QSignalBlocker>
#include <QTest>
#include <limits>

#include "app/main/anchor_list_panel.h"
#include "app/main/form_belastungen.h"
#include "app/main/form_geometrie.h"
#include "app/main/form_materialien.h"
#include "app/main/form_profil.h"
#include "app/main/page_helpers.h"
#include "app/widgets/ui_texts.h"
#include "app_fixture.h"

namespace velta::app {
namespace input_pages_test {
namespace {

using design::TFormBackendMain;

class InputPages : public testing::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Open();
  }
  TFormBackendMain& B() { return W().Backend(); }
  // The user types a text and leaves the field.
  static void Type(NumberEdit* e, const QString& text) {
    e->setText(text);
    emit e->editingFinished();
  }
  static void Choose(QComboBox* c, int index) {
    c->setCurrentIndex(index);
    emit c->activated(index);
  }
};

TEST_F(InputPages, TypedValuesReachTheBackendInItsUnits) {
  struct Case {
    const char* what;
    std::function<NumberEdit*(TFormDuebelbemessung&)> edit;
    const char* typed;
    std::function<double(TFormBackendMain&)> stored;
    double expected;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"design normal force 12.5 kN", [](auto& w) { return w.Belastungen()->edtD[0]; }, "12.5",
       [](auto& b) { return b.LastN_d(); }, 12500.0, "12.50 kN"},
      {"design moment about x 3 kNm", [](auto& w) { return w.Belastungen()->edtD[3]; }, "3",
       [](auto& b) { return b.LastMx_d(); }, 3e6, "3.00 kNm"},
      {"negative shear allowed", [](auto& w) { return w.Belastungen()->edtD[1]; }, "-2.25",
       [](auto& b) { return b.LastVx_d(); }, -2250.0, "-2.25 kN"},
      // Below the lower bound: refused at the field (the text stays, the
      // backend keeps its value), never raised to the bound.
      {"edge distance 0 mm refused", [](auto& w) { return w.Geometrie()->edtRand[0]; }, "0",
       [](auto& b) { return b.RandAbstandLinks(); }, 300.0, "0"},
      {"plate width -5 refused", [](auto& w) { return w.Geometrie()->edtAnkerplatteX; }, "-5",
       [](auto& b) { return b.AnkerplattenBreite(); }, 300.0, "-5"},
      {"spacing 0 refused", [](auto& w) { return w.Geometrie()->edtAchsabstandX; }, "0",
       [](auto& b) { return b.AchsAbstandX(); }, 100.0, "0"},
      {"edge distance 1 mm, the bound itself", [](auto& w) { return w.Geometrie()->edtRand[0]; }, "1",
       [](auto& b) { return b.RandAbstandLinks(); }, 1.0, "1 mm"},
      {"design shear 0.004 kN = 4 N is held and shows at two decimals",
       [](auto& w) { return w.Belastungen()->edtD[1]; }, "0.004", [](auto& b) { return b.LastVx_d(); }, 4.0, "0.00 kN"},
      {"member thickness", [](auto& w) { return w.Geometrie()->edtBetondicke; }, "300 mm",
       [](auto& b) { return b.Betondicke(); }, 300.0, "300 mm"},
      {"group eccentricity negative", [](auto& w) { return w.Geometrie()->edtAnordnungX; }, "-20",
       [](auto& b) { return b.GruppenPositionX(); }, -20.0, "-20 mm"},
      {"plate thickness trimmed", [](auto& w) { return w.Geometrie()->edtAnkerplatteZ; }, "12.50",
       [](auto& b) { return b.AnkerplattenDicke(); }, 12.5, "12.5 mm"},
      {"profile rotation", [](auto& w) { return w.Profil()->edtExzentrizitaetWinkel; }, "45",
       [](auto& b) { return b.ProfilWinkel(); }, 45.0, "45°"},
      // A length the parameter list carries in whole millimetres is rounded
      // (a half to the even number) where it is typed, so that the field,
      // the backend, the drawing and the report hold the designed value.
      {"edge distance right 99.6 mm is designed as 100 mm", [](auto& w) { return w.Geometrie()->edtRand[1]; }, "99.6",
       [](auto& b) { return b.RandAbstandRechts(); }, 100.0, "100 mm"},
      {"spacing 150.4 mm is designed as 150 mm", [](auto& w) { return w.Geometrie()->edtAchsabstandX; }, "150.4",
       [](auto& b) { return b.AchsAbstandX(); }, 150.0, "150 mm"},
      {"member 250.5 mm is designed as 250 mm", [](auto& w) { return w.Geometrie()->edtBetondicke; }, "250.5",
       [](auto& b) { return b.Betondicke(); }, 250.0, "250 mm"},
      {"plate width 301.5 mm is designed as 302 mm", [](auto& w) { return w.Geometrie()->edtAnkerplatteX; }, "301.5",
       [](auto& b) { return b.AnkerplattenBreite(); }, 302.0, "302 mm"},
      {"profile position 7.5 mm is designed as 8 mm", [](auto& w) { return w.Profil()->edtExzentrizitaetX; }, "7.5",
       [](auto& b) { return b.ProfilPositionX(); }, 8.0, "8 mm"},
      // Rounded first, then checked: 0.4 mm would be designed as 0.
      {"member 0.4 mm (designed as 0) refused", [](auto& w) { return w.Geometrie()->edtBetondicke; }, "0.4",
       [](auto& b) { return b.Betondicke(); }, 250.0, "0.4"},
  };
  W().Geometrie()->Picker()->ButtonClick(design::dg_4);  // a layout with both spacings
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NumberEdit* e = c.edit(W());
    e->setEnabled(true);
    Type(e, QString::fromUtf8(c.typed));
    EXPECT_DOUBLE_EQ(c.stored(B()), c.expected);
    EXPECT_EQ(e->text().toStdString(), c.shown);
    EXPECT_EQ(e->Refused(), std::string(c.what).ends_with("refused"));
    if (e->Refused()) QTest::keyClick(e, Qt::Key_Escape);
  }
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(InputPages, ATypedValueIsRecalculatedAtOnce) {
  TSortableList* list = W().DuebelAuswahl()->vstDuebelListe;
  ASSERT_FALSE(list->VisibleItems().empty());
  list->SelectRow(list->VisibleItems().front());
  ASSERT_TRUE(B().Duebel());
  EXPECT_EQ(Q(B().Duebel().KurzBezeichnung()), list->VisibleItems().front()->text(0));
  B().SetLastArt(design::laBemessung);
  W().Belastungen()->LoadParameters();
  Type(W().Belastungen()->edtD[0], QStringLiteral("5"));
  const double before = B().Ergebnis().betaN_Max;
  const QString summary_before = W().Summary();
  Type(W().Belastungen()->edtD[0], QStringLiteral("15"));
  EXPECT_GT(B().Ergebnis().betaN_Max, before);
  EXPECT_NE(W().Summary(), summary_before);
}

TEST_F(InputPages, MaterialChoicesAndLoadedValues) {
  auto* m = W().Materialien();
  Choose(m->cmbZustand, 2);  // cracked > 0.3 mm
  EXPECT_TRUE(B().Gerissen());
  EXPECT_FALSE(B().BewehrungVorhanden());
  Choose(m->cmbZustand, 0);
  EXPECT_FALSE(B().Gerissen());
  EXPECT_TRUE(B().BewehrungVorhanden());
  B().SetBewehrungVorhanden(false);
  m->LoadParameters();
  EXPECT_EQ(m->cmbZustand->currentIndex(), 0);  // not cracked whatever the reinforcement

  struct Fire {
    double minutes;
    int item;
  };
  for (const Fire& f : {Fire{0, 0}, Fire{30, 1}, Fire{45, 2}, Fire{60, 2}, Fire{120, 4}, Fire{150, 4}}) {
    B().SetFeuerDauer(f.minutes);
    m->LoadParameters();
    EXPECT_EQ(m->cmbFeuerwiderstandsdauer->currentIndex(), f.item) << f.minutes;
  }
  EXPECT_EQ(m->cmbFeuerwiderstandsdauer->itemText(2), QStringLiteral("60 Minutes"));
  Choose(m->cmbFeuerwiderstandsdauer, 3);
  EXPECT_DOUBLE_EQ(B().FeuerDauer(), 90);

  Choose(m->cobFestigkeitsklasse, 0);
  EXPECT_EQ(B().Festigkeitsklasse(), design::fkC20_25);
  Choose(m->cmbAnkerplattenMaterial, 2);
  EXPECT_TRUE(m->edtAnkerplatte1->isEnabled());
  Type(m->edtAnkerplatte1, QStringLiteral("275"));
  EXPECT_DOUBLE_EQ(B().StahlStreckgrenze(), 275);
  Choose(m->cmbAnkerplattenMaterial, 0);
  EXPECT_FALSE(m->edtAnkerplatte1->isEnabled());
  EXPECT_DOUBLE_EQ(m->edtAnkerplatte1->Value(), B().StahlStreckgrenze());

  // A language change keeps every selection.
  const int zustand = m->cmbZustand->currentIndex();
  const int fire = m->cmbFeuerwiderstandsdauer->currentIndex();
  W().SpracheSelect(0);
  EXPECT_EQ(m->cmbZustand->currentIndex(), zustand);
  EXPECT_EQ(m->cmbFeuerwiderstandsdauer->currentIndex(), fire);
  EXPECT_EQ(m->cmbFeuerwiderstandsdauer->itemText(3).left(2), QStringLiteral("90"));
}

TEST_F(InputPages, DegreeOfRestraintShowsTheNearestPositionAndKeepsTheStoredValue) {
  auto* l = W().Belastungen();
  B().SetAbstandsmontage(true);
  B().SetMontageAbstand(20);
  B().SetEinspanngrad(1.46);
  l->LoadParameters();
  EXPECT_EQ(l->TrackBar_Einspanngrad->value(), 5);
  EXPECT_EQ(l->lblAlphaM->text(), QStringLiteral("αM = 1.5"));
  EXPECT_DOUBLE_EQ(B().Einspanngrad(), 1.46);
  l->TrackBar_Einspanngrad->setValue(7);
  EXPECT_DOUBLE_EQ(B().Einspanngrad(), 1.7);
  EXPECT_EQ(l->lblAlphaM->text(), QStringLiteral("αM = 1.7"));
}

TEST_F(InputPages, StandOffBarHeightsAndRelining) {
  auto* l = W().Belastungen();
  B().SetAbstandsmontage(false);
  l->LoadParameters();
  EXPECT_EQ(l->xpbQuerkraftbedingungen->ClientHeight(), 105);
  EXPECT_TRUE(l->pnlAbstandsmontage->isHidden());
  l->chkKeineAbstandsmontage->click();  // untick: stand-off
  EXPECT_TRUE(B().Abstandsmontage());
  Type(l->edtAbstand, QStringLiteral("0"));
  EXPECT_EQ(l->xpbQuerkraftbedingungen->ClientHeight(), 224);
  EXPECT_TRUE(l->pnlGeklemmtUnterfuettert->isHidden());
  Type(l->edtAbstand, QStringLiteral("15"));
  EXPECT_EQ(l->xpbQuerkraftbedingungen->ClientHeight(), 247);
  EXPECT_FALSE(l->pnlGeklemmtUnterfuettert->isHidden());
  EXPECT_TRUE(l->TrackBar_Einspanngrad->isEnabled());
  l->chkUnterfuettert->click();  // relined
  EXPECT_TRUE(B().Unterfuettert());
  EXPECT_FALSE(l->TrackBar_Einspanngrad->isEnabled());
  EXPECT_FALSE(l->chkGeklemmt->isEnabled());
  l->chkKeineAbstandsmontage->click();  // fixed directly again
  EXPECT_EQ(l->xpbQuerkraftbedingungen->ClientHeight(), 105);
}

TEST_F(InputPages, PartialFactorQuestionOncePerCommittedChange) {
  auto* l = W().Belastungen();
  Choose(l->cmbLastArt, 1);
  EXPECT_TRUE(l->pnlBemessungslasten->isHidden());
  EXPECT_FALSE(l->pnlCharakteristischeLasten->isHidden());
  const double g = B().gamma_g();
  messages_.answers.push_back(Answer::No);
  l->edtgamma_g->setText(QStringLiteral("1.4"));
  l->edtgamma_g->setText(QStringLiteral("1.45"));  // typing asks nothing
  EXPECT_TRUE(messages_.questions.isEmpty());
  emit l->edtgamma_g->editingFinished();
  EXPECT_EQ(messages_.questions.size(), 1);
  EXPECT_DOUBLE_EQ(B().gamma_g(), g);
  EXPECT_DOUBLE_EQ(l->edtgamma_g->Value(), g);
  emit l->edtgamma_g->editingFinished();  // unchanged: no question
  EXPECT_EQ(messages_.questions.size(), 1);
  messages_.answers.push_back(Answer::Yes);
  Type(l->edtgamma_g, QStringLiteral("1.5"));
  EXPECT_DOUBLE_EQ(B().gamma_g(), 1.5);
  // A characteristic load shows the recomputed design value.
  Type(l->edtG[0], QStringLiteral("10"));
  Type(l->edtQ[0], QStringLiteral("2"));
  EXPECT_DOUBLE_EQ(B().LastN_g(), 10000);
  EXPECT_NEAR(l->edtD_[0]->Value(), B().LastN_d() / 1000.0, 1e-9);
  EXPECT_NEAR(B().LastN_d(), 1.5 * 10000 + B().gamma_q() * 2000, 1e-6);
}

// Characteristic loads start from zero: with loads typed the user is asked
// first; No keeps the design loads and the choice; choosing the kind that is
// already set changes nothing.
TEST_F(InputPages, SwitchingToCharacteristicLoadsAsksBeforeTheLoadsAreCleared) {
  auto* l = W().Belastungen();
  // Nothing typed: no question.
  Choose(l->cmbLastArt, 1);
  EXPECT_TRUE(messages_.questions.isEmpty());
  EXPECT_EQ(B().LastArt(), design::laCharakteristisch);
  Choose(l->cmbLastArt, 0);
  Type(l->edtD[0], QStringLiteral("12.5"));
  Type(l->edtD[3], QStringLiteral("3"));
  ASSERT_DOUBLE_EQ(B().LastN_d(), 12500);
  // No: the design loads and the design panel stay.
  messages_.answers.push_back(Answer::No);
  Choose(l->cmbLastArt, 1);
  ASSERT_EQ(messages_.questions.size(), 1);
  EXPECT_TRUE(messages_.questions[0].startsWith(QStringLiteral("Characteristic loads? | ")))
      << messages_.questions[0].toStdString();
  EXPECT_EQ(B().LastArt(), design::laBemessung);
  EXPECT_EQ(l->cmbLastArt->currentIndex(), 0);
  EXPECT_FALSE(l->pnlBemessungslasten->isHidden());
  EXPECT_DOUBLE_EQ(B().LastN_d(), 12500);
  EXPECT_DOUBLE_EQ(B().LastMx_d(), 3e6);
  // Yes: characteristic loads from zero.
  messages_.answers.push_back(Answer::Yes);
  Choose(l->cmbLastArt, 1);
  EXPECT_EQ(messages_.questions.size(), 2);
  EXPECT_EQ(B().LastArt(), design::laCharakteristisch);
  EXPECT_DOUBLE_EQ(B().LastN_d(), 0);
  EXPECT_FALSE(l->pnlCharakteristischeLasten->isHidden());
  // The same kind again: nothing asked, the typed loads stay.
  Type(l->edtG[0], QStringLiteral("10"));
  Choose(l->cmbLastArt, 1);
  EXPECT_EQ(messages_.questions.size(), 2);
  EXPECT_DOUBLE_EQ(B().LastN_g(), 10000);
}

TEST_F(InputPages, GeometryRules) {
  auto* g = W().Geometrie();
  // An edge box switches its distance field; the distance stays.
  B().SetRandLinks(true);
  B().SetRandAbstandLinks(150);
  g->LoadParameters();
  EXPECT_TRUE(g->edtRand[0]->isEnabled());
  g->chkRand[0]->click();
  EXPECT_FALSE(B().RandLinks());
  EXPECT_FALSE(g->edtRand[0]->isEnabled());
  EXPECT_DOUBLE_EQ(B().RandAbstandLinks(), 150);
  EXPECT_EQ(g->chkRand[0]->toolTip(), QStringLiteral("Edge distance left on/off"));

  // A plate beyond a present edge greys out the thickness computation and
  // switches it off.
  B().SetRandLinks(false);
  B().SetRandRechts(false);
  B().SetRandOben(false);
  B().SetRandUnten(false);
  g->LoadParameters();
  if (!g->chkBerechneAnkerplattenDicke->isChecked()) g->chkBerechneAnkerplattenDicke->click();
  EXPECT_TRUE(B().BerechneAnkerplattenDicke());
  EXPECT_FALSE(g->edtAnkerplatteZ->isEnabled());
  B().SetRandLinks(true);
  B().SetRandAbstandLinks(1);
  g->LoadParameters();
  Type(g->edtAnkerplatteX, QStringLiteral("2000"));
  ASSERT_TRUE(B().AnkerplattenUeberstand());
  EXPECT_FALSE(g->chkBerechneAnkerplattenDicke->isEnabled());
  EXPECT_FALSE(g->chkBerechneAnkerplattenDicke->isChecked());
  EXPECT_FALSE(B().BerechneAnkerplattenDicke());
  EXPECT_TRUE(g->edtAnkerplatteZ->isEnabled());

  // Layouts: the slotted-hole list starts anew; spacing edits with a backend
  // value of 0 stay disabled.
  B().SetAchsAbstandY(0);
  g->Picker()->ButtonClick(design::dg_6v);
  EXPECT_EQ(B().DuebelGruppe(), design::dg_6v);
  EXPECT_EQ(g->cmbDuebelGruppe->currentIndex(), design::dg_6v);
  EXPECT_EQ(g->cmbLangloecher->currentIndex(), 0);
  EXPECT_EQ(g->cmbLangloecher->count(), 7);
  EXPECT_EQ(g->cmbLangloecher->itemText(0), QStringLiteral("non-slotted holes"));
  EXPECT_EQ(g->edtAchsabstandY->isEnabled(), B().AchsAbstandY() != 0);
  EXPECT_EQ(g->edtAchsabstandX->isEnabled(), B().AchsAbstandX() != 0);
  for (int group : {design::dg_1, design::dg_8, design::dg_12}) {
    EXPECT_EQ(TFormGeometrie::LanglochTexte(group).size(), 1) << group;
  }
  EXPECT_EQ(TFormGeometrie::LanglochTexte(design::dg_2h).at(1), QStringLiteral("One slotted hole left"));
  EXPECT_EQ(TFormGeometrie::LanglochTexte(design::dg_4).size(), 7);
}

TEST_F(InputPages, PickerClosedByTheComboClickDoesNotReopen) {
  auto* g = W().Geometrie();
  W().SelectTab(pgGeometrie);
  g->cmbDuebelGruppe->showPopup();
  EXPECT_TRUE(g->Picker()->isVisible());
  g->Picker()->hide();  // the click outside closed it
  EXPECT_TRUE(g->Picker()->HidingTimerActive());
  g->cmbDuebelGruppe->showPopup();  // the same click reaches the combo box
  EXPECT_FALSE(g->Picker()->isVisible());
}

TEST_F(InputPages, ProfileSizesAndCircularTube) {
  auto* p = W().Profil();
  // A type with catalogue profiles: the sizes come from the catalogue.
  int with_sizes = -1;
  for (int t = 1; t < 13 && with_sizes < 0; ++t) {
    Choose(p->cmbProfilTyp, t);
    if (!B().ProfilAuswahl().empty()) with_sizes = t;
  }
  ASSERT_GE(with_sizes, 0) << "the sample catalogue has no profiles";
  EXPECT_FALSE(p->pnlProfilMasse->isHidden());
  EXPECT_EQ(p->xpbProfilauswahl->ClientHeight(), 277);
  EXPECT_EQ(p->cobProfilmasse->itemText(p->cobProfilmasse->count() - 1), QStringLiteral("User-defined"));
  Choose(p->cobProfilmasse, 0);
  const auto* first = [&]() -> const store::TUniversalObject* {
    for (const auto* o : B().ProfilAuswahl())
      if (Q(o->Name()) == p->cobProfilmasse->itemText(0)) return o;
    return nullptr;
  }();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Q(B().ProfilName()), p->cobProfilmasse->itemText(0));
  EXPECT_DOUBLE_EQ(p->edtProfilHoehe->Value(), B().ProfilHoehe());
  EXPECT_GT(B().ProfilHoehe(), 0);
  EXPECT_FALSE(p->edtProfilHoehe->isEnabled());
  const double h = B().ProfilHoehe();
  Choose(p->cobProfilmasse, p->cobProfilmasse->count() - 1);
  EXPECT_TRUE(p->edtProfilHoehe->isEnabled());
  EXPECT_DOUBLE_EQ(p->edtProfilHoehe->Value(), h);

  // No profile: no sizes.
  Choose(p->cmbProfilTyp, design::pf_Kein);
  EXPECT_TRUE(B().ProfilAuswahl().empty());
  EXPECT_TRUE(p->pnlProfilMasse->isHidden());
  EXPECT_EQ(p->xpbProfilauswahl->ClientHeight(), 187);

  // Circular tube: width follows height and the other way round.
  Choose(p->cmbProfilTyp, design::pf_RohrKreis);
  for (auto* e : {p->edtProfilHoehe, p->edtProfilBreite}) e->setEnabled(true);
  Type(p->edtProfilBreite, QStringLiteral("60"));
  EXPECT_DOUBLE_EQ(B().ProfilBreite(), 60);
  EXPECT_DOUBLE_EQ(B().ProfilHoehe(), 60);
  EXPECT_DOUBLE_EQ(p->edtProfilHoehe->Value(), 60);
  Type(p->edtProfilHoehe, QStringLiteral("88.9"));
  EXPECT_DOUBLE_EQ(B().ProfilBreite(), 88.9);
  EXPECT_DOUBLE_EQ(p->edtProfilBreite->Value(), 88.9);
}

TEST(PageHelpers, StoredValuesOutsideTheirRangeShowTheNearestItem) {
  struct Case {
    double minutes;
    int item;
  };
  for (const Case& c :
       {Case{-30, 0}, Case{1, 1}, Case{90, 3}, Case{1e9, 4}, Case{std::numeric_limits<double>::quiet_NaN(), 0},
        Case{std::numeric_limits<double>::infinity(), 0}}) {
    EXPECT_EQ(TFormMaterialien::FeuerIndex(c.minutes), c.item) << c.minutes;
  }
}

TEST_F(InputPages, ADegreeOfRestraintOutsideTheBarStaysOnTheBar) {
  auto* l = W().Belastungen();
  B().SetAbstandsmontage(true);
  for (double v : {0.0, 7.0, -3.0}) {
    B().SetEinspanngrad(v);
    l->LoadParameters();
    EXPECT_GE(l->TrackBar_Einspanngrad->value(), 0) << v;
    EXPECT_LE(l->TrackBar_Einspanngrad->value(), 10) << v;
  }
}

TEST(PageHelpers, ZweiZeiligBreaksAtTheFirstBlankFromTheMiddle) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"aaa bbb ccc", "aaa bbb\nccc"}, Case{"one two", "one\ntwo"}, Case{"nospace", "\nnospace"},
                        Case{"", "\n"}}) {
    EXPECT_EQ(ZweiZeilig(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
  }
}

}  // namespace
}  // namespace input_pages_test
}  // namespace velta::app

namespace velta::app {
namespace input_pages_test {
namespace {

QImage IconImage(const QIcon& icon, int size) { return icon.pixmap(size, size).toImage(); }

// Choices with the same text (the last two of dg_2h, dg_2v and dg_4) differ by
// their pictures, and every slotted-hole choice's picture differs from "none".
TEST_F(InputPages, SlottedHoleChoicesAreToldApartByTheirPictures) {
  auto* g = W().Geometrie();
  for (auto group :
       {design::dg_2h, design::dg_2v, design::dg_3h, design::dg_3v, design::dg_4, design::dg_6h, design::dg_6v}) {
    SCOPED_TRACE(static_cast<int>(group));
    g->Picker()->ButtonClick(group);
    const int n = g->cmbLangloecher->count();
    ASSERT_EQ(n, TFormGeometrie::LanglochTexte(group).size());
    std::vector<QImage> pictures;
    for (int i = 0; i < n; ++i) {
      ASSERT_FALSE(g->cmbLangloecher->itemIcon(i).isNull()) << i;
      pictures.push_back(IconImage(g->cmbLangloecher->itemIcon(i), 40));
    }
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
  }
}

TEST_F(InputPages, EveryProfileTypeHasItsOwnPicture) {
  auto* p = W().Profil();
  ASSERT_EQ(p->cmbProfilTyp->count(), 13);
  std::vector<QImage> pictures;
  for (int i = 0; i < 13; ++i) pictures.push_back(IconImage(p->cmbProfilTyp->itemIcon(i), 36));
  for (int i = 0; i < 13; ++i)
    for (int j = i + 1; j < 13; ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
}

// The fields whose value the design takes in whole units say so in their
// hint, in the interface language, with the field's unit; the others have
// no such hint.
TEST_F(InputPages, WholeNumberFieldsSayTheirRuleInTheirHint) {
  auto* g = W().Geometrie();
  for (NumberEdit* e : {g->edtRand[1], g->edtBetondicke, g->edtAchsabstandX, g->edtAchsabstandY, g->edtAnkerplatteY,
                        g->edtAnordnungY}) {
    SCOPED_TRACE(e->objectName().toStdString());
    EXPECT_EQ(e->Raster(), 1.0);
    EXPECT_TRUE(e->Hint().contains(QStringLiteral("mm"))) << e->Hint().toStdString();
    EXPECT_FALSE(e->Hint().contains(QStringLiteral("%s")));
    // The hint is the tooltip when one is asked for.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), e->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(e, &help);
    EXPECT_EQ(e->toolTip(), e->Hint());
  }
  EXPECT_TRUE(W().Materialien()->edtAnkerplatte1->Hint().contains(QStringLiteral("N/mm²")));
  for (NumberEdit* e : {g->edtAnkerplatteZ, W().Belastungen()->edtD[0], W().Profil()->edtProfilHoehe}) {
    SCOPED_TRACE(e->objectName().toStdString());
    EXPECT_EQ(e->Raster(), 0.0);
    EXPECT_TRUE(e->Hint().isEmpty());
  }
}

// With characteristic loads the design values shown beside them are those of
// the first combination, and the page says so: a shear that the design takes
// from another combination may show 0 there.
TEST_F(InputPages, TheDerivedDesignValuesNameTheirCombination) {
  auto* l = W().Belastungen();
  Choose(l->cmbLastArt, 1);
  ASSERT_NE(l->lblKombination1, nullptr);
  EXPECT_EQ(l->lblKombination1->text(), Txt(20000751));
  EXPECT_FALSE(l->lblKombination1->isHidden());
  const QString hint = l->edtD_[2]->toolTip();
  EXPECT_FALSE(hint.isEmpty());
  EXPECT_EQ(l->lblKombination1->toolTip(), hint);
  // The combinations the design also checks are named.
  EXPECT_TRUE(hint.contains(QStringLiteral("2"))) << hint.toStdString();
  EXPECT_TRUE(hint.contains(QStringLiteral("3"))) << hint.toStdString();
}

}  // namespace
}  // namespace input_pages_test
}  // namespace velta::app
