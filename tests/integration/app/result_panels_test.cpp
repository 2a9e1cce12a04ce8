// The anchor list with its filter, the utilisation panel, the progress
// window, the product choice and the results table, in the main window on
// the sample installation.
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <utility>

#include "app/main/anchor_filter.h"
#include "app/main/anchor_list_panel.h"
#include "app/main/product_choice.h"
#include "app/main/results_table.h"
#include "app/main/utilisation_panel.h"
#include "app/widgets/progress_window.h"
#include "app/widgets/ui_texts.h"
#include "app_fixture.h"
#include "design/model/display_texts.h"
#include "design/services/language_binding.h"
#include "imaging/picture_decoder.h"
#include "imaging/testing/progressive_jpeg.h"
#include "imaging/testing/test_pictures.h"
#include "tests/integration/app/wait_while_working.h"

namespace velta::app {
namespace result_panels_test {

using design::TDuebel;
using design::TFormBackendMain;
namespace CT = design::CommonTypes;

class Panels : public testing::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Open();
    // A tension and a shear load, so that the designs can run.
    B().SetLastArt(design::laBemessung);
    B().SetLastN_d(8000);
    B().SetLastVx_d(3000);
  }
  TFormBackendMain& B() { return W().Backend(); }
  TFormDuebelAuswahl& A() { return *W().DuebelAuswahl(); }
  TSortableList& List() { return *A().vstDuebelListe; }
  TFormErgebnisse& R() { return *W().Ergebnisse(); }
  TFormProduktAuswahl& P() { return *W().ProduktAuswahl(); }
  // Waits until the pictures asked for are read and shown.
  void PicturesRead() {
    EXPECT_TRUE(testing::WaitWhileWorking([&] { return W().KatalogBilder().Ruhig(); }));
  }

  QTreeWidgetItem* RowOf(const char* name) {
    for (auto* item : List().VisibleItems()) {
      if (item->text(0) == QString::fromUtf8(name)) return item;
    }
    return nullptr;
  }
  void Choose(const char* name) {
    QTreeWidgetItem* item = RowOf(name);
    ASSERT_NE(item, nullptr) << name;
    List().SelectRow(item);
    ASSERT_TRUE(B().Duebel());
    ASSERT_EQ(Q(B().Duebel().KurzBezeichnung()), QString::fromUtf8(name));
  }
  QStringList Column(int c) {
    QStringList out;
    for (auto* item : List().VisibleItems()) out << item->text(c);
    return out;
  }
  std::vector<double> Diameters() {
    std::vector<double> out;
    for (auto* item : List().VisibleItems()) out.push_back(A().DuebelOf(item).d());
    return out;
  }
};

// ---- anchor list ---------------------------------------------------------------------------

TEST_F(Panels, AnchorListSortsBySizeNumericallyAndTheHeaderFlips) {
  ASSERT_GE(List().VisibleItems().size(), 10u);
  EXPECT_EQ(List().headerItem()->text(0), QStringLiteral("Name"));
  EXPECT_EQ(List().headerItem()->text(2), QStringLiteral("Size"));
  List().HeaderClick(2);
  EXPECT_EQ(List().SortColumn(), 2);
  EXPECT_TRUE(List().SortAscending());
  const auto up = Diameters();
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  const QStringList sizes = Column(2);
  // As text "M10" < "M8"; by diameter M8 comes first.
  EXPECT_LT(sizes.indexOf(QStringLiteral("M8")), sizes.indexOf(QStringLiteral("M10")));
  List().HeaderClick(2);
  EXPECT_FALSE(List().SortAscending());
  const auto down = Diameters();
  EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
  // Another column: ascending by it.
  List().HeaderClick(0);
  EXPECT_EQ(List().SortColumn(), 0);
  EXPECT_TRUE(List().SortAscending());
  // Odd visible rows are tinted, even ones plain.
  const auto rows = List().VisibleItems();
  EXPECT_EQ(rows[1]->background(0).color(), TSortableList::StripeColour());
  EXPECT_EQ(rows[0]->background(0).style(), Qt::NoBrush);
}

TEST_F(Panels, AnchorCellTexts) {
  design::TDuebelListe liste;
  TDuebel d = liste.AddDuebel();
  d.SetMaterial(CT::mtA4_70);
  d.SetInteger(design::DuebelId::MaterialOhneKlasse, design::mokA4);
  d.SetDouble(design::DuebelId::d, 12);
  EXPECT_EQ(TFormDuebelAuswahl::CellText(d, 0), QStringLiteral("Unnamed"));
  EXPECT_EQ(TFormDuebelAuswahl::CellText(d, 1), Q(design::TToStr::MaterialOhneKlasse(design::mokA4)));
  EXPECT_EQ(TFormDuebelAuswahl::CellText(d, 2), QStringLiteral("M12"));
  // Without a material class text the material with its class is shown.
  d.SetInteger(design::DuebelId::MaterialOhneKlasse, design::mokNone);
  EXPECT_EQ(TFormDuebelAuswahl::CellText(d, 1), Q(design::TToStr::Material(CT::mtA4_70)));
}

TEST_F(Panels, ChoosingAnAnchorMakesItCurrentWithItsPicture) {
  const int redraws = W().GrafikTop()->RedrawCount();
  Choose("SAMPLE EA M12");
  EXPECT_GT(W().GrafikTop()->RedrawCount(), redraws);
  // The sample pictures are not part of the test installation: no picture.
  EXPECT_TRUE(A().imgDuebel->pixmap().isNull());
  // A GUID that is not listed clears the choice.
  A().WaehleDuebel(design::Guid{});
  EXPECT_FALSE(B().Duebel());
  EXPECT_EQ(List().currentItem(), nullptr);
}

TEST_F(Panels, AnchorPictureFromTheSharedFolder) {
  const auto bilder = inst_.Shared(platform::SharedFolder::Bilder);
  QImage img(300, 100, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(QString::fromStdString((bilder / "wide.png").string())));
  std::filesystem::create_directory(bilder / "folder.png");
  QSize original;
  const QPixmap pm = KatalogBild(u"wide.png", QSize(210, 72), &original);
  EXPECT_EQ(original, QSize(300, 100));
  EXPECT_EQ(pm.size(), QSize(210, 70));
  EXPECT_EQ(pm.toImage().pixelColor(100, 35), QColor(Qt::red));
  // Only plain names of regular files inside the folder.
  // A link is followed only to a picture of the folder itself.
  ASSERT_TRUE(img.save(QString::fromStdString((inst_.path() / "outside.png").string())));
  std::filesystem::create_symlink(std::filesystem::relative(inst_.path() / "outside.png", bilder), bilder / "up.png");
  std::filesystem::create_symlink(inst_.path() / "outside.png", bilder / "abs.png");
  std::filesystem::create_symlink("wide.png", bilder / "alias.png");
  EXPECT_EQ(KatalogBild(u"alias.png", QSize(210, 72), &original).size(), QSize(210, 70));
  for (const char16_t* bad :
       {u"../wide.png", u"/etc/passwd", u"folder.png", u"missing.png", u"", u"up.png", u"abs.png"}) {
    EXPECT_TRUE(KatalogBild(bad, QSize(210, 72), &original).isNull());
    EXPECT_EQ(original, QSize(0, 0));
  }
}

// An honest progressive catalogue picture of 4096 x 4096 pixels is shown;
// the same with its last scan repeated 1,000, 3,000 or 60,000 times is
// refused for its scans, and a PNG whose seven interlaced passes over 36
// million pixels count more work than a picture may take for its work,
// both before a pixel is decoded; the anchor list's picture box and the
// product choice say in its place which picture is not shown and why, in
// the interface language.
TEST_F(Panels, ACataloguePictureOfTooManyScansIsNamedInItsPlace) {
  Choose("SAMPLE EA M12");
  const std::u16string anchor = B().Duebel().Bilddateiname();
  ASSERT_TRUE(B().Produkt());
  const std::u16string article = B().Produkt().Bilddateiname();
  ASSERT_FALSE(anchor.empty());
  ASSERT_FALSE(article.empty());
  const auto bilder = inst_.Shared(platform::SharedFolder::Bilder);
  const auto write = [&](const std::u16string& name, const QByteArray& bytes) {
    std::ofstream(bilder / name, std::ios::binary).write(bytes.constData(), bytes.size());
  };
  const QByteArray honest = imaging::testing::ProgressiveGreyJpeg(4096, 4096);
  write(anchor, honest);
  write(article, honest);
  A().LadeDuebelBild(anchor);
  PicturesRead();
  EXPECT_EQ(A().imgDuebel->pixmap().size(), QSize(72, 72));
  EXPECT_TRUE(A().imgDuebel->text().isEmpty());
  P().Aktualisieren();
  PicturesRead();
  EXPECT_FALSE(P().imgProdukt1->pixmap().isNull());
  design::TSprachBibliothek* binding = design::GetSprachBibliothek();
  ASSERT_NE(binding, nullptr);
  const QString a = Q(anchor), p = Q(article);
  // The anchor list's picture box and the product choice name the picture
  // in its place, in the language, with the text.
  const auto expectNamed = [&](int language, const QString& text) {
    SCOPED_TRACE(language);
    binding->SetSprache(language);
    A().LadeDuebelBild(anchor);
    PicturesRead();
    EXPECT_TRUE(A().imgDuebel->pixmap().isNull());
    EXPECT_EQ(A().imgDuebel->text(), text.arg(a));
    P().Aktualisieren();
    PicturesRead();
    EXPECT_TRUE(P().imgProdukt1->pixmap().isNull());
    EXPECT_EQ(P().imgProdukt1->text(), text.arg(p));
  };
  for (const int repeats : {1000, 3000, 60000}) {
    SCOPED_TRACE(repeats);
    const QByteArray bytes = imaging::testing::WithLastScanRepeated(honest, repeats);
    write(anchor, bytes);
    write(article, bytes);
    QString why;
    EXPECT_TRUE(KatalogBild(anchor, QSize(210, 72), nullptr, &why).isNull());
    EXPECT_FALSE(why.isEmpty());
    expectNamed(0, QStringLiteral("Das Bild „%1“ wird nicht angezeigt: es hat mehr als 32 Scans (Durchgänge über das "
                                  "ganze Bild)."));
    expectNamed(1, QStringLiteral("The picture \"%1\" is not shown: it has more than 32 scans (passes over the whole "
                                  "picture)."));
  }
  QImage flat(6000, 6000, QImage::Format_RGB32);
  flat.fill(Qt::blue);
  const QByteArray passes = imaging::testing::HandPng(flat, true);
  write(anchor, passes);
  write(article, passes);
  const imaging::TDecodedPicture counted = imaging::DecodePicture(passes);
  ASSERT_EQ(counted.fault, imaging::TPictureFault::TooMuchWork);
  const QString work = FormatMillions(counted.work), most = FormatMillions(imaging::kDefaultPictureWork, false);
  expectNamed(0, QStringLiteral("Das Bild „%1“ wird nicht angezeigt: sein Dekodieren bräuchte %2 Millionen "
                                "Arbeitseinheiten, mehr als die %3 Millionen, die ein Bild brauchen darf.")
                     .arg(QStringLiteral("%1"), work, most));
  expectNamed(1, QStringLiteral("The picture \"%1\" is not shown: decoding it would take %2 million units of work, "
                                "more than the %3 million a picture may take.")
                     .arg(QStringLiteral("%1"), work, most));
  binding->SetSprache(1);
}

// ---- filter --------------------------------------------------------------------------------

TEST(AnchorFilterRules, VisibilityTable) {
  const std::vector<TDuebelFamilie> familien = {
      {QStringLiteral("EA"), QStringLiteral("SAMPLEEAM"), true},
      {QStringLiteral("EA-X M8"), QStringLiteral("SAMPLEEAXM8"), false},
      {QStringLiteral("BA Ø"), QStringLiteral("SAMPLEBAØ"), true},
  };
  design::TDuebelListe liste;
  auto anchor = [&](const char* name, design::TDuebelTyp typ, CT::TMaterial m, double d) {
    TDuebel a = liste.AddDuebel();
    a.SetString(design::DuebelId::KurzBezeichnung, QString::fromUtf8(name).toStdU16String());
    a.SetTyp(typ);
    a.SetMaterial(m);
    a.SetDouble(design::DuebelId::d, d);
    return a;
  };
  TFilterZustand all;
  all.familien.assign(familien.size(), true);
  auto without = [&](auto member, size_t row) {
    TFilterZustand z = all;
    (z.*member)[row] = false;
    return z;
  };
  struct Case {
    const char* what;
    TDuebel d;
    TFilterZustand z;
    bool visible;
  };
  const Case cases[] = {
      {"plain", anchor("SAMPLE EA M12", design::dtSpreizKraft, CT::mtVerzinkt_88, 12), all, true},
      {"blank and hyphen removed, upper case", anchor("sample ea-m12", design::dtSpreizKraft, CT::mtVerzinkt_58, 12),
       all, true},
      {"type row unticked", anchor("SAMPLE EA M12", design::dtSpreizKraft, CT::mtVerzinkt_88, 12),
       without(&TFilterZustand::typen, 0), false},
      {"undercut type never", anchor("SAMPLE EA M12", design::dtHinterschnitt, CT::mtVerzinkt_88, 12), all, false},
      {"A4 needs row 1", anchor("SAMPLE EA M12", design::dtSpreizKraft, CT::mtA4_70, 12),
       without(&TFilterZustand::materialien, 1), false},
      {"A4 with row 0 unticked", anchor("SAMPLE EA M12", design::dtSpreizKraft, CT::mtA4_70, 12),
       without(&TFilterZustand::materialien, 0), true},
      {"HCR never", anchor("SAMPLE EA M12", design::dtSpreizKraft, CT::mtHCR_70, 12), all, false},
      {"rebar row 2", anchor("SAMPLE BA Ø12", design::dtVerbund, CT::mtBSt500S, 12),
       without(&TFilterZustand::materialien, 2), false},
      {"18 mm never", anchor("SAMPLE EA M18", design::dtSpreizKraft, CT::mtVerzinkt_88, 18), all, false},
      {"25 mm is row 8", anchor("SAMPLE BA Ø25", design::dtVerbund, CT::mtBSt500S, 25),
       without(&TFilterZustand::groessen, 8), false},
      {"12.4 rounds to 12", anchor("SAMPLE EA M12", design::dtSpreizKraft, CT::mtVerzinkt_88, 12.4), all, true},
      {"size row unticked", anchor("SAMPLE EA M12", design::dtSpreizKraft, CT::mtVerzinkt_88, 12),
       without(&TFilterZustand::groessen, 3), false},
      {"equals rule", anchor("SAMPLE EA-X M8", design::dtSpreizKraft, CT::mtVerzinkt_88, 8), all, true},
      {"equals rule needs the whole name", anchor("SAMPLE EA-X M8 L", design::dtSpreizKraft, CT::mtVerzinkt_88, 8), all,
       false},
      {"family row unticked", anchor("SAMPLE EA-X M8", design::dtSpreizKraft, CT::mtVerzinkt_88, 8),
       without(&TFilterZustand::familien, 1), false},
      {"no family", anchor("OTHER M12", design::dtSpreizKraft, CT::mtVerzinkt_88, 12), all, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DuebelSichtbar(c.z, familien, c.d), c.visible) << c.what;
  }
  // The first rule that applies names the family.
  EXPECT_EQ(FamilienIndex(familien, QStringLiteral("SAMPLE BA Ø12")), 2);
  EXPECT_EQ(FamilienIndex(familien, QStringLiteral("SAMPLE EA M8")), 0);
  // Without a family list the family test is left out.
  EXPECT_TRUE(DuebelSichtbar(all, {}, anchor("OTHER M12", design::dtSpreizKraft, CT::mtVerzinkt_88, 12)));
}

TEST(AnchorFilterRules, FamilyFileErrors) {
  design::testing::TestInstallation inst;
  const auto file = inst.path() / "families.json";
  EXPECT_TRUE(LadeDuebelFamilien(inst.path() / "missing.json").empty());
  const char* bad[] = {"{", "[]", "{\"families\": 3}", "{\"families\": [{\"name\": \"A\", \"token\": \"A\"}]}",
                       "{\"families\": [{\"name\": \"A\", \"token\": \"\", \"match\": \"equals\"}]}"};
  for (const char* text : bad) {
    design::testing::TestInstallation::WriteFile(file, text);
    EXPECT_THROW(LadeDuebelFamilien(file), std::runtime_error) << text;
  }
  design::testing::TestInstallation::WriteFile(
      file, "{\"families\": [{\"name\": \"A\", \"token\": \"sample a-1\", \"match\": \"equals\"}]}");
  const auto f = LadeDuebelFamilien(file);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].token, QStringLiteral("SAMPLEA1"));
  EXPECT_FALSE(f[0].contains);
}

TEST_F(Panels, SampleFamiliesListEveryOfferedAnchor) {
  const auto& familien = A().Filter()->Familien();
  ASSERT_EQ(familien.size(), 11u);
  for (size_t i = 0; i < familien.size(); ++i) {
    EXPECT_EQ(familien[i].contains, i == 0 || i == 1 || i == 4) << i;
  }
  EXPECT_EQ(A().Filter()->chklDuebel->count(), 11);
  // With every box ticked each catalogue anchor is listed.
  EXPECT_EQ(static_cast<int>(List().VisibleItems().size()), B().DuebelListe().Anzahl());
  EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join(QLatin1Char('\n')).toStdString();
}

// The filter offers only what the catalogue has: each row shown, ticked on
// its own in its list, leaves some anchor listed; the rows of families,
// sizes, types or materials without any anchor are not offered, and "all"
// counts the offered rows only.
TEST_F(Panels, FilterOffersOnlyWhatTheCatalogueHas) {
  TFormDuebelfilter& f = *A().Filter();
  int hidden = 0;
  for (QListWidget* list : {f.chklDuebel, f.chklGroessen, f.chklTypen, f.chklMaterialien}) {
    SCOPED_TRACE(list->objectName().toStdString());
    QCheckBox* alle = list == f.chklDuebel     ? f.chkDuebelAlle
                      : list == f.chklGroessen ? f.chkGroessenAlle
                      : list == f.chklTypen    ? f.chkTypenAlle
                                               : f.chkMaterialienAlle;
    int offered = 0;
    for (int row = 0; row < list->count(); ++row) {
      if (list->item(row)->isHidden()) {
        ++hidden;
        continue;
      }
      ++offered;
      if (alle->isChecked()) alle->click();  // all off
      ASSERT_FALSE(alle->isChecked());
      f.SetRowChecked(list, row, true);
      EXPECT_FALSE(List().VisibleItems().empty()) << list->item(row)->text().toStdString();
      if (!alle->isChecked()) alle->click();  // all on again
    }
    EXPECT_GT(offered, 0);
    // Every offered row ticked one by one after "all" was cleared: "all" is on.
    if (alle->isChecked()) alle->click();
    for (int row = 0; row < list->count(); ++row) {
      if (!list->item(row)->isHidden()) f.SetRowChecked(list, row, true);
    }
    EXPECT_TRUE(alle->isChecked());
    EXPECT_EQ(static_cast<int>(List().VisibleItems().size()), B().DuebelListe().Anzahl());
  }
  // The sample catalogue has no 6 mm and no 32 mm anchor.
  EXPECT_TRUE(f.chklGroessen->item(0)->isHidden());
  EXPECT_TRUE(f.chklGroessen->item(12)->isHidden());
  EXPECT_GT(hidden, 0);
}

TEST_F(Panels, FilterTicksHideAnchorsAndMarkTheRedesign) {
  TFormDuebelfilter& f = *A().Filter();
  Choose("SAMPLE EA M12");
  const size_t all = List().VisibleItems().size();
  // One size row: its "all" box goes off, the other rows stay ticked.
  B().SetNeubemessungNoetig(false);
  f.SetRowChecked(f.chklGroessen, 3, false);  // 12 mm
  EXPECT_FALSE(f.chkGroessenAlle->isChecked());
  EXPECT_EQ(f.chklGroessen->item(2)->checkState(), Qt::Checked);
  EXPECT_TRUE(B().NeubemessungNoetig());
  EXPECT_LT(List().VisibleItems().size(), all);
  EXPECT_FALSE(Column(2).contains(QStringLiteral("M12")));
  // The hidden choice gave way to the first visible anchor.
  ASSERT_TRUE(B().Duebel());
  EXPECT_EQ(List().currentItem(), List().VisibleItems().front());
  EXPECT_NE(B().Duebel().d(), 12.0);
  f.SetRowChecked(f.chklGroessen, 3, true);
  EXPECT_TRUE(f.chkGroessenAlle->isChecked());
  EXPECT_EQ(List().VisibleItems().size(), all);

  // All types off: nothing listed, nothing chosen.
  f.chkTypenAlle->click();
  EXPECT_FALSE(f.chkTypenAlle->isChecked());
  for (int i = 0; i < f.chklTypen->count(); ++i) EXPECT_EQ(f.chklTypen->item(i)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(List().VisibleItems().empty());
  EXPECT_EQ(List().currentItem(), nullptr);
  EXPECT_FALSE(B().Duebel());
  f.chkTypenAlle->click();
  EXPECT_EQ(List().VisibleItems().size(), all);
  EXPECT_TRUE(B().Duebel());
  // Bonded only: the expansion anchors go.
  f.SetRowChecked(f.chklTypen, 0, false);
  for (const TDuebel& d : A().SichtbareDuebel()) EXPECT_EQ(d.Typ(), design::dtVerbund);
}

TEST_F(Panels, FilterButtonClosesThePopupWithoutReopeningIt) {
  TFormDuebelfilter& f = *A().Filter();
  A().btnFilterClick();
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(A().btnFilter->isChecked());
  // The click on the button first takes the focus from the pop-up.
  f.hide();
  A().btnFilter->setChecked(true);
  A().btnFilterClick();
  EXPECT_FALSE(f.isVisible());
  EXPECT_FALSE(A().btnFilter->isChecked());
  // Once the pop-up's hiding timer has run out, a click opens it again.
  EXPECT_TRUE(testing::WaitWhileWorking([&] { return !f.HidingTimerActive(); }));
  A().btnFilterClick();
  EXPECT_TRUE(f.isVisible());
  f.hide();
}

// ---- utilisation panel ---------------------------------------------------------------------

TEST_F(Panels, UtilisationPanelValuesColoursAndErrors) {
  Choose("SAMPLE EA M12");
  ASSERT_EQ(B().FehlerListe().Count(), 0) << W().Summary().toStdString();
  TfrmBemessung& u = *A().Bemessung();
  EXPECT_TRUE(u.TableShown());
  EXPECT_EQ(u.RowName(0), QStringLiteral("Tensile force"));
  EXPECT_EQ(u.RowName(6), QStringLiteral("Steel failure"));
  EXPECT_EQ(u.RowName(9), QStringLiteral("Combined force"));
  design::TErgebnis e = B().Ergebnis();
  e.betaN_Max = 1.0;
  e.betaN_Stahlversagen = 1.004;
  e.betaV_Stahlversagen = 0.5;
  e.betaV_Stahlversagen_Hebelarm = 0.8;
  e.Interaktion = 0.0;
  B().SetErgebnis(e);
  u.LadeBemessungsergebnis();
  struct Row {
    int row;
    const char* shown;
    bool red;
  };
  for (const Row& r : {Row{0, "100 %", false}, Row{1, "100 %", true}, Row{6, "80 %", false}, Row{9, "0 %", false}}) {
    EXPECT_EQ(u.RowValue(r.row), QString::fromUtf8(r.shown)) << r.row;
    EXPECT_EQ(u.RowRed(r.row), r.red) << r.row;
  }
  // An input error replaces the table by the bulleted errors; the table
  // returns once the input is correct again.
  const double h = B().Betondicke();
  B().SetBetondicke(20);
  ASSERT_GT(B().FehlerListe().Count(), 0);
  EXPECT_FALSE(u.TableShown());
  EXPECT_EQ(u.ErrorTexts().size(), B().FehlerListe().Count());
  EXPECT_EQ(u.ErrorTexts().front(), Q(design::TToStr::FehlerItem(B().FehlerListe().Items().front())));
  EXPECT_EQ(u.pnlFehler->findChildren<QLabel*>().first()->text(), QStringLiteral("\u2022"));
  B().SetBetondicke(h);
  EXPECT_TRUE(u.TableShown());
  EXPECT_TRUE(W().Summary().contains(QStringLiteral("Tensile force")));
}

// ---- progress window -----------------------------------------------------------------------

TEST_F(Panels, ProgressWindowCountsAndDisablesTheOtherWindows) {
  EXPECT_EQ(TFormFortschritt::LabelText(QStringLiteral("Task"), 1, 4), QStringLiteral("Task ... 25 %"));
  EXPECT_EQ(TFormFortschritt::LabelText(QStringLiteral("Task"), 4, 4), QStringLiteral("Task ... 100 %"));
  // A job of no steps does not divide by zero.
  EXPECT_EQ(TFormFortschritt::LabelText(QStringLiteral("Task"), 0, 0), QStringLiteral("Task ... 100 %"));
  {
    TFormFortschritt f(QStringLiteral("Caption"), QStringLiteral("Task"), 4, &W());
    f.show();
    EXPECT_FALSE(W().isEnabled());
    EXPECT_TRUE(f.isEnabled());
    f.Tick();
    EXPECT_EQ(f.lblVorgang->text(), QStringLiteral("Task ... 25 %"));
    EXPECT_EQ(f.pbFortschrittsBalken->value(), 1);
    f.hide();
    EXPECT_TRUE(W().isEnabled());
    f.show();
  }
  // Destroyed while shown: the windows are enabled again.
  EXPECT_TRUE(W().isEnabled());
}

// ---- results table -------------------------------------------------------------------------

TEST_F(Panels, ResultsDesignEveryVisibleAnchorOnceWithProgress) {
  Choose("SAMPLE EA M12");
  int ticks = 0, maximum = -1;
  bool main_disabled = true;
  R().OnFortschritt = [&](TFormFortschritt& f) {
    ++ticks;
    maximum = f.Maximum();
    main_disabled = main_disabled && !W().isEnabled();
  };
  const int visible = static_cast<int>(List().VisibleItems().size());
  W().SelectTab(pgErgebnisse);
  EXPECT_EQ(R().Mehrfachbemessungen(), 1);
  EXPECT_EQ(R().LetzteAnzahl(), visible);
  EXPECT_EQ(ticks, visible);
  EXPECT_EQ(maximum, visible);
  EXPECT_TRUE(main_disabled);
  EXPECT_TRUE(W().isEnabled());
  EXPECT_FALSE(B().NeubemessungNoetig());
  EXPECT_TRUE(R().pnlParent->isVisible());
  // The current anchor's row is chosen; the rows are in utilisation order.
  const TErgebnisZeile* current = R().ZeileOf(R().vstErgebnisse->currentItem());
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(Q(current->Duebel.KurzBezeichnung()), QStringLiteral("SAMPLE EA M12"));
  const auto rows = R().Zeilen();
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1]->Auslastung, rows[i]->Auslastung);

  // Again without a change: nothing is designed.
  W().SelectTab(pgBelastungen);
  W().SelectTab(pgErgebnisse);
  EXPECT_EQ(R().Mehrfachbemessungen(), 1);
  // A recalculation marks the redesign.
  W().SelectTab(pgGeometrie);
  B().SetBetondicke(B().Betondicke() + 10);
  W().SelectTab(pgErgebnisse);
  EXPECT_EQ(R().Mehrfachbemessungen(), 2);
  // A filter change too; with no anchor visible the table is empty.
  W().SelectTab(pgGeometrie);
  A().Filter()->chkTypenAlle->click();
  ticks = 0;
  W().SelectTab(pgErgebnisse);
  EXPECT_EQ(R().Mehrfachbemessungen(), 3);
  EXPECT_EQ(R().vstErgebnisse->topLevelItemCount(), 0);
  EXPECT_EQ(ticks, 0);
}

TEST_F(Panels, FailedRowsShowTheirFirstErrorAndSortLast) {
  Choose("SAMPLE EA M8");
  // Too thin for the larger expansion anchors (minimum member thickness).
  B().SetBetondicke(130);
  W().SelectTab(pgErgebnisse);
  const auto rows = R().Zeilen();
  ASSERT_FALSE(rows.empty());
  const auto first_failed = std::find_if(rows.begin(), rows.end(), [](const TErgebnisZeile* z) { return !z->Ok; });
  ASSERT_NE(first_failed, rows.end());
  ASSERT_NE(first_failed, rows.begin());
  EXPECT_TRUE(std::all_of(first_failed, rows.end(), [](const TErgebnisZeile* z) { return !z->Ok; }));
  const TErgebnisZeile& z = **first_failed;
  EXPECT_EQ(R().CellText(z, 4), QStringLiteral("-"));
  EXPECT_EQ(R().CellText(z, 5), Q(design::TToStr::FehlerItem(z.Fehler)));
  EXPECT_FALSE(R().CellText(z, 5).isEmpty());
  EXPECT_EQ(R().TextFarbe(z, 5), QColor(Qt::red));
  EXPECT_FALSE(TFormErgebnisse::Gruen(z));
  EXPECT_DOUBLE_EQ(z.hef, z.Duebel.hef());
}

// At the smallest window (1024 pixels) the results table needs no sideways
// scrolling in any language: the verdict column ends at the table's edge
// and a long verdict wraps within its row, whole.
TEST_F(Panels, ResultsTableFitsTheSmallestWindowInEveryLanguage) {
  W().resize(1024, 768);
  B().SetLastN_d(21000);
  B().SetLastVx_d(6000);
  auto* table = R().vstErgebnisse;
  for (int language = 0; language < 4; ++language) {
    SCOPED_TRACE(language);
    W().SpracheSelect(language);
    W().SelectTab(pgErgebnisse);
    // The table lays itself out in the events that the language's change
    // posted: handled before the first look.
    ASSERT_TRUE(testing::WaitWhileWorking([&] {
      QApplication::processEvents();
      return table->topLevelItemCount() > 0 && table->horizontalScrollBar()->maximum() == 0;
    })) << table->horizontalScrollBar()->maximum();
    QHeaderView* h = table->header();
    EXPECT_EQ(h->sectionPosition(5) + h->sectionSize(5), table->viewport()->width());
    const QFontMetrics fm(table->font());
    bool wrapped = false;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = table->topLevelItem(i);
      const QRect cell = table->visualRect(table->indexFromItem(item, 5));
      const QRect text = fm.boundingRect(QRect(0, 0, cell.width() - 6, 1 << 20), Qt::TextWordWrap, item->text(5));
      EXPECT_LE(text.height(), cell.height()) << item->text(5).toStdString();
      wrapped = wrapped || text.height() > fm.height() + 2;
    }
    EXPECT_TRUE(wrapped);  // the sample's long input-error verdicts
    W().SelectTab(pgGeometrie);
  }
}

TEST_F(Panels, RowTextsAndColours) {
  TErgebnisZeile z;
  design::TDuebelListe liste;
  design::TDuebel duebel = liste.AddDuebel();
  z.Duebel = duebel;
  duebel.SetString(design::DuebelId::KurzBezeichnung, u"SAMPLE EA M12");
  design::TErgebnis r;
  r.hef = 70;
  r.betaN_Max = 0.4;
  r.betaV_Max = 1.0;
  r.Interaktion = 0.9;
  design::TFehlerListe none;
  TFormErgebnisse::FuelleZeile(z, none, &r);
  EXPECT_TRUE(z.Ok);
  EXPECT_DOUBLE_EQ(z.Auslastung, 1.0);
  EXPECT_EQ(R().CellText(z, 3), QStringLiteral("70 mm"));
  EXPECT_EQ(R().CellText(z, 4), QStringLiteral("100 %"));
  EXPECT_EQ(R().CellText(z, 5), QStringLiteral("The anchor design has been successfully verified"));
  EXPECT_TRUE(TFormErgebnisse::Gruen(z));
  EXPECT_EQ(TFormErgebnisse::TextFarbe(z, 4), QColor(Qt::black));
  r.betaV_Max = 1.004;
  TFormErgebnisse::FuelleZeile(z, none, &r);
  EXPECT_EQ(R().CellText(z, 4), QStringLiteral("100 %"));
  EXPECT_EQ(R().CellText(z, 5), QStringLiteral("The anchor is overloaded (overstressed)"));
  EXPECT_EQ(TFormErgebnisse::TextFarbe(z, 4), QColor(Qt::red));
  EXPECT_EQ(TFormErgebnisse::TextFarbe(z, 0), QColor(Qt::black));
  EXPECT_FALSE(TFormErgebnisse::Gruen(z));
  // The green deepens from the edge (224) to the middle (176); h = 0 is safe.
  EXPECT_EQ(TFormErgebnisse::GruenTon(0, 8), QColor(224, 255, 224));
  EXPECT_EQ(TFormErgebnisse::GruenTon(4, 8), QColor(200, 255, 200));
  EXPECT_EQ(TFormErgebnisse::GruenTon(8, 8), QColor(176, 255, 176));
  EXPECT_EQ(TFormErgebnisse::GruenTon(0, 0), QColor(224, 255, 224));
  // A utilisation that rounds to 0 % (a residue of the libraries) shows as
  // 0 %, never "-0 %" or an exponent.
  for (double rest : {4.656612873077393e-10, -1e-12}) {
    r.betaN_Max = rest;
    r.betaV_Max = -1e-12;
    r.Interaktion = rest;
    TFormErgebnisse::FuelleZeile(z, none, &r);
    EXPECT_EQ(R().CellText(z, 4), QStringLiteral("0 %")) << rest;
  }
  // A TR 029 row with errors: the depth range of the anchor.
  duebel.SetInteger(design::DuebelId::Bemessungsverfahren, design::bvTR029);
  duebel.SetDouble(design::DuebelId::hef, 60);
  duebel.SetDouble(design::DuebelId::hef_max, 240);
  design::TFehlerListe fehler;
  fehler.Add(design::feKeinDuebel);
  TFormErgebnisse::FuelleZeile(z, fehler, nullptr);
  ASSERT_FALSE(B().FesteVerankerungstiefe());
  EXPECT_EQ(R().CellText(z, 3), QStringLiteral("60 mm - 240 mm"));
}

TEST_F(Panels, ChoosingAResultShowsThePrintoutTabUntilTheNextRecalculation) {
  Choose("SAMPLE EA M12");
  W().SelectTab(pgErgebnisse);
  // Entering chose the current anchor's row.
  EXPECT_TRUE(W().tbbTableiste->isTabVisible(pgAusdruck));
  B().SetBetondicke(B().Betondicke() + 5);
  EXPECT_FALSE(W().tbbTableiste->isTabVisible(pgAusdruck));
  // Choosing another row makes its anchor current.
  QTreeWidgetItem* other = nullptr;
  for (auto* item : R().vstErgebnisse->VisibleItems()) {
    const TErgebnisZeile* z = R().ZeileOf(item);
    if (z->Ok && Q(z->Duebel.KurzBezeichnung()) == QStringLiteral("SAMPLE EA M8")) other = item;
  }
  ASSERT_NE(other, nullptr);
  R().vstErgebnisse->SelectRow(other);
  EXPECT_EQ(Q(B().Duebel().KurzBezeichnung()), QStringLiteral("SAMPLE EA M8"));
  EXPECT_EQ(B().FehlerListe().Count(), 0);
  EXPECT_TRUE(W().tbbTableiste->isTabVisible(pgAusdruck));
  EXPECT_EQ(A().vstDuebelListe->currentItem()->text(0), QStringLiteral("SAMPLE EA M8"));
}

// ---- product choice ------------------------------------------------------------------------

TEST_F(Panels, ChoosingAnArticleRefreshesOnlyItsRowAfterTheEvent) {
  Choose("SAMPLE EA M12");
  W().SelectTab(pgErgebnisse);
  ASSERT_EQ(P().DetailTyp(), TDuebelDetailTyp::ddtMetall);
  EXPECT_TRUE(P().pnlProdukt2->isHidden());
  ASSERT_GE(P().vstProdukt1->topLevelItemCount(), 2);
  std::vector<TErgebnisZeile> before;
  for (const auto* z : R().Zeilen()) before.push_back(*z);
  const TErgebnisZeile* current = R().ZeileOf(R().vstErgebnisse->currentItem());
  ASSERT_NE(current, nullptr);
  // Another article: the longest one.
  QTreeWidgetItem* other = nullptr;
  for (int i = 0; i < P().vstProdukt1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = P().vstProdukt1->topLevelItem(i);
    if (!other || P().ProduktOf(item).Laenge() > P().ProduktOf(other).Laenge()) other = item;
  }
  ASSERT_NE(P().ProduktOf(other).GUID(), B().Produkt().GUID());
  const int runs = R().Mehrfachbemessungen();
  P().vstProdukt1->SelectRow(other);
  EXPECT_EQ(B().Produkt().GUID(), P().ProduktOf(other).GUID());
  EXPECT_EQ(P().lblAnkerLaengeWert->text(), QStringLiteral("%1 mm").arg(P().ProduktOf(other).Laenge()));
  // Not yet: the row follows once the event has finished.
  const double expected = std::max({B().Ergebnis().betaN_Max, B().Ergebnis().betaV_Max, B().Ergebnis().Interaktion});
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(current->Auslastung, expected);
  const auto after = R().Zeilen();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == current) continue;
    EXPECT_DOUBLE_EQ(after[i]->Auslastung, before[i].Auslastung) << i;
  }
  // The choice of an article does not ask for a new multiple design.
  W().SelectTab(pgBelastungen);
  W().SelectTab(pgErgebnisse);
  EXPECT_EQ(R().Mehrfachbemessungen(), runs);
}

TEST_F(Panels, BondedAnchorsShowTheirRodsAndReinforcingBarsNone) {
  B().SetDuebelGruppe(design::dg_4);  // four drill holes
  Choose("SAMPLE BA M12");
  W().SelectTab(pgErgebnisse);
  EXPECT_EQ(P().DetailTyp(), TDuebelDetailTyp::ddtChemischKartusche);
  EXPECT_FALSE(P().pnlProdukt2->isHidden());
  EXPECT_GT(P().vstProdukt2->topLevelItemCount(), 0);
  EXPECT_EQ(P().vstProdukt1->headerItem()->text(0), QStringLiteral("Cartridge"));
  EXPECT_EQ(P().lblDurchmesser->text(), QStringLiteral("Content"));
  EXPECT_TRUE(P().lblDurchmesserWert->text().endsWith(QStringLiteral(" ml")));
  EXPECT_FALSE(P().lblStangenNutzLaengeWert->text().isEmpty());
  // The required mortar is the holes times the mortar per hole rounded up,
  // as the report prints them, and the cartridges hold that much. By hand:
  // M12 threaded rod (effective 10.863 mm), d0 = 14 mm, hef = 70 mm:
  //   (196 - 118.004769) * 70 * pi / 4000 = 4.288 ml per hole -> 5 ml;
  //   4 holes: 4 * 5 = 20 ml (rounded on its own the total read 18 ml);
  //   20 ml of a 280 ml cartridge: 1 cartridge.
  ASSERT_EQ(B().Ergebnis().hef, 70.0);
  ASSERT_EQ(B().Ergebnis().Kartusche.AnzahlLoecher, 4);
  ASSERT_NEAR(B().Ergebnis().Kartusche.MoertelProLoch, 4.288, 0.001);
  ASSERT_EQ(B().Produkt().KartuschenGroesse(), 280);
  EXPECT_EQ(P().lblAnkerLaengeWert->text(), QStringLiteral("20 ml"));
  EXPECT_EQ(P().lblNutzLaengeWert->text(), QStringLiteral("1"));

  W().SelectTab(pgBelastungen);
  Choose("SAMPLE BA Ø12");
  W().SelectTab(pgErgebnisse);
  EXPECT_EQ(P().DetailTyp(), TDuebelDetailTyp::ddtChemischKartusche);
  EXPECT_TRUE(P().pnlProdukt2->isHidden());
  // The sample has no documents: the button is off.
  EXPECT_FALSE(P().btnDokumente->isEnabled());

  // No anchor at all: the hint.
  W().SelectTab(pgBelastungen);
  A().WaehleDuebel(design::Guid{});
  P().Aktualisieren();
  EXPECT_FALSE(P().pnlHinweisAnkerwahl->isHidden());
  EXPECT_TRUE(P().xpbProdukte->isHidden());
  EXPECT_EQ(P().lblHinweisAnkerwahl->text(), QStringLiteral("Please select an anchor"));
}

TEST_F(Panels, RodUsableLengthRules) {
  using N = TFormProduktAuswahl::TStangenNutzLaenge;
  struct Case {
    const char* what;
    N n;
    const char* shown;
  };
  const Case cases[] = {
      {"tfix given", N{50, 200, 20, true, 110, false, 0, 60, 240}, "50 mm"},
      {"length - projection - result hef", N{0, 200, 20, true, 110, false, 0, 60, 240}, "70 mm"},
      {"never below 0", N{0, 100, 20, true, 110, false, 0, 60, 240}, "0 mm"},
      {"errors, fixed depth", N{0, 200, 20, false, 110, true, 95.5, 60, 240}, "84.5 mm"},
      {"errors, no fixed depth: the range", N{0, 200, 20, false, 110, false, 0, 60, 160}, "20 mm - 120 mm"},
      {"range starts at 0", N{0, 200, 20, false, 110, false, 0, 60, 240}, "0 mm - 120 mm"},
  };
  for (const Case& c : cases) EXPECT_EQ(TFormProduktAuswahl::NutzLaengeText(c.n), QString::fromUtf8(c.shown)) << c.what;
}

TEST_F(Panels, PictureSplitBetweenArticleAndRod) {
  struct Case {
    QSize article, rod;
    int rod_height;
  };
  const Case cases[] = {
      {{100, 50}, {100, 50}, 60},  // equal pictures share equally
      {{200, 50}, {100, 50}, 80},  // at the same width the article is half as high: 120 * 50 / (25 + 50)
      {{0, 0}, {0, 0}, 0},         // both missing: no division by zero
      {{0, 0}, {10, 20}, 120},     // only the rod
      {{100, 100}, {0, 0}, 0},     // only the article
  };
  for (const Case& c : cases) EXPECT_EQ(TFormProduktAuswahl::RodPictureHeight(120, c.article, c.rod), c.rod_height);
}

TEST_F(Panels, DocumentsMenuOffersExistingFilesAndOpensThem) {
  Choose("SAMPLE EA M12");
  const auto docs = inst_.Shared(platform::SharedFolder::Dokumente);
  design::testing::TestInstallation::WriteFile(docs / "approval_en.pdf", "%PDF-1.4");
  // The chosen anchor, writable through the catalogue that holds it.
  TDuebel d = B().DuebelListe().GetDuebelByGUID(B().Duebel().GUID());
  d.SetStringMultilang(design::DuebelId::Zulassungsdatei, {u"approval_de.pdf", u"approval_en.pdf", u"", u""});
  d.SetStringMultilang(design::DuebelId::Sicherheitsbestimmungen, {u"../approval_en.pdf", u"", u"", u""});
  QStringList opened;
  P().SetDocumentOpener([&](const QString& path) {
    opened << path;
    return true;
  });
  W().SelectTab(pgErgebnisse);
  ASSERT_TRUE(P().btnDokumente->isEnabled());
  QList<QAction*> entries;
  for (QAction* a : P().pmDokumente->actions()) {
    if (!a->isSeparator()) entries << a;
  }
  ASSERT_EQ(entries.size(), 1);  // the name with a folder part is refused
  EXPECT_EQ(entries[0]->text(), QStringLiteral("European technical approval (English)"));
  const QString path = entries[0]->data().toString();
  EXPECT_TRUE(path.endsWith(QStringLiteral("/approval_en.pdf")));
  entries[0]->trigger();
  EXPECT_EQ(opened, QStringList{path});
  // A file that has gone meanwhile is reported, not opened.
  QFile::remove(path);
  entries[0]->trigger();
  EXPECT_EQ(opened.size(), 1);
  ASSERT_EQ(messages_.errors.size(), 1);
  EXPECT_TRUE(messages_.errors[0].contains(path));
}

}  // namespace result_panels_test
}  // namespace velta::app
