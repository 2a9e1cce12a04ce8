// The design views of the main window on the sample installation (offscreen):
// hover hints over dimension chains and load symbols, the in-place edit that
// writes through the input pages, the mouse modes with the tilt limits, the
// wheel zoom, the corner panels, and the report picture rendered off screen.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QToolTip>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "app/design_view/form_grafik.h"
#include "app/design_view/grafik_ausdruck.h"
#include "app/drawing/material_textures.h"
#include "app/main/anchor_list_panel.h"
#include "app/main/form_belastungen.h"
#include "app/main/form_geometrie.h"
#include "app/main/sortable_list.h"
#include "app_fixture.h"
#include "cad/core/cad_colors.h"
#include "cad/core/cad_view.h"
#include "cad/core/material_library.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/document/cad_tools.h"
#include "cad/entities/line.h"
#include "cad/qt/cad_gl_widget.h"
#include "cad/qt/cad_main_form.h"
#include "cad/qt/cad_view_widget.h"
#include "cad/render/scene_renderer.h"
#include "platform/registry_helpers.h"
#include "tests/integration/app/drawing_on_screen.h"
#include "tests/integration/app/load_labels.h"
#include "tests/integration/app/texts_as_rendered.h"

namespace velta::app {
namespace design_view_test {
namespace {

using cad::TMouseButton;

class DesignView : public testing::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Open();
    W().resize(1200, 800);
    QApplication::processEvents();
    // The first anchor of the catalogue: the drawing has anchors to show.
    ASSERT_GT(W().Backend().DuebelListe().Anzahl(), 0);
    W().DuebelAuswahl()->WaehleDuebel(W().Backend().DuebelListe().Record(0).GUID());
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    MainWindowTest::TearDown();
  }

  TFormGrafik& Top() { return *W().GrafikTop(); }
  static cad::TUniversalCADObject* Construction(TFormGrafik& v, int32_t id) {
    return v.CADDocument()->FloorList()->SearchObjectByID(id, false);
  }
  // The view pixel at the middle of a construction's entities.
  static geo::ScreenPoint MiddleOf(TFormGrafik& v, int32_t id) {
    cad::TUniversalCADObject* c = Construction(v, id);
    EXPECT_NE(c, nullptr) << id;
    if (c == nullptr) return {0, 0};
    geo::TPoint3D emax = cad::kExtentsResetMax, emin = cad::kExtentsResetMin;
    c->UpdateLimits(emax, emin, false);
    const geo::TPoint3D m{(emax.x + emin.x) / 2, (emax.y + emin.y) / 2, (emax.z + emin.z) / 2};
    return v.CADDocument()->View()->CAD_to_Screen(m, nullptr);
  }
  // A point on a line of a construction (a quarter, half or three quarters
  // along one), the one farthest on screen from `weg` (away from the text in
  // the middle of the chain, and from its leader where it has one).
  static geo::ScreenPoint OnALineAwayFrom(TFormGrafik& v, int32_t id, const geo::ScreenPoint& weg) {
    cad::TUniversalCADObject* c = Construction(v, id);
    EXPECT_NE(c, nullptr) << id;
    if (c == nullptr) return {0, 0};
    geo::ScreenPoint best{0, 0};
    double weit = -1;
    for (int32_t i = 0; i < c->Entities()->Count(); ++i) {
      auto* l = dynamic_cast<cad::TLine_*>(c->Entities()->GetEntity(i));
      if (l == nullptr) continue;
      for (const double f : {0.25, 0.5, 0.75}) {
        const geo::TPoint3D p{l->P1().x + (l->P2().x - l->P1().x) * f, l->P1().y + (l->P2().y - l->P1().y) * f,
                              l->P1().z + (l->P2().z - l->P1().z) * f};
        const geo::ScreenPoint s = v.CADDocument()->View()->CAD_to_Screen(p, nullptr);
        const double d = std::hypot(s.X - weg.X, s.Y - weg.Y);
        if (d > weit) {
          weit = d;
          best = s;
        }
      }
    }
    EXPECT_GE(weit, 0) << "no line in " << id;
    return best;
  }
  std::vector<int32_t> Selection(TFormGrafik& v) { return v.CADDocument()->FangTool().SelectedConstr().Items(); }
};

// ---- the value table and the hint texts ----------------------------------------------------

TEST_F(DesignView, HintTextsJoinThePrefixWithTheLiteralAndFormatTheValue) {
  struct Case {
    int32_t id;
    double wert;
    const char* text;
  };
  const Case cases[] = {
      {1, 1234.4, "Edge distance up cyp: 1,234 mm"},
      {2, 0.5, "Edge distance down cyn: 0 mm"},  // half to even
      {3, 1.5, "Edge distance left cxp: 2 mm"},
      {4, 2500.5, "Edge distance right cxn: 2,500 mm"},
      {5, 200, "Thickness of member h: 200 mm"},
      {8, 12.5, "Anchor plate thickness t: 12.5 mm"},
      {10, 80, "Spacing sy: 80 mm"},
      {20, -5, "Shear force Vxd: -5 kN"},
      {22, 12.3456, "Tensile force Nd: 12.35 kN"},
      {31, 1.25, "Permanent torsion moment Mzg: 1.25 kNm"},
      {37, 0, "Variable torsion moment Mzq: 0 kNm"},
  };
  for (const Case& c : cases) EXPECT_EQ(GrafikHinweis(c.id, c.wert).toStdString(), c.text) << c.id;
  // Ids without a row: no hint, no row.
  for (int32_t id : {0, -6, 11, 19, 38}) {
    EXPECT_TRUE(GrafikHinweis(id, 1).isEmpty()) << id;
    EXPECT_EQ(GrafikWert(id), nullptr) << id;
  }
}

// Design loads in every direction at once, with the normal force n_d (N).
void BemessungslastenInAllenRichtungen(design::TFormBackendMain& b, double n_d) {
  b.SetLastArt(design::laBemessung);
  b.SetLastN_d(n_d);
  b.SetLastVx_d(2000);
  b.SetLastVy_d(-3000);
  b.SetLastMx_d(400000);
  b.SetLastMy_d(500000);
  b.SetLastMz_d(300000);
}

// Characteristic permanent and variable loads in every direction at once,
// with the permanent normal force n_g (N).
void CharakteristischeLastenInAllenRichtungen(design::TFormBackendMain& b, double n_g) {
  b.SetLastArt(design::laCharakteristisch);
  b.SetLastN_g(n_g);
  b.SetLastVx_g(2000);
  b.SetLastVy_g(1000);
  b.SetLastMx_g(100000);
  b.SetLastMy_g(200000);
  b.SetLastMz_g(300000);
  b.SetLastN_q(2000);
  b.SetLastVx_q(1500);
  b.SetLastVy_q(1000);
  b.SetLastMx_q(200000);
  b.SetLastMy_q(250000);
  b.SetLastMz_q(350000);
}

// The visible text of the first construction with that id.
std::string TextMitId(TFormGrafik& v, int32_t id) {
  cad::TUniversalCADObject* c = v.CADDocument()->FloorList()->SearchObjectByID(id, false);
  if (c == nullptr) return "<no construction " + std::to_string(id) + ">";
  for (int32_t i = 0; i < c->Entities()->Count(); ++i)
    if (auto* t = dynamic_cast<cad::TMText_*>(c->Entities()->GetEntity(i)); t != nullptr && t->Visibility())
      return drawing_on_screen::Klartext(t->TextStr());
  return "<no text in " + std::to_string(id) + ">";
}

// Every number of the views (chain texts, load labels) and of their hints in
// the user's number format, as the input fields show it, in each language
// and with German, British, Danish and Bulgarian regional settings: a
// member 2000 mm thick reads "2.000" in German (never "2,000", which a German
// reads as 2) and "2 000" (the region's no-break space) in Bulgarian, a plate
// 12.5 mm thick "12,5", a load of 1234.5 kN "1234,5 kN" (not rounded to four
// digits), and a load of -0 kN "0 kN" as in its field.
TEST_F(DesignView, EveryNumberOfTheViewsAndTheirHintsIsInTheUsersFormatInEachLanguage) {
  struct Format {
    QLocale locale;
    const char *member, *plate, *load;
  } formate[] = {{QLocale(QLocale::German, QLocale::Germany), "2.000", "12,5", "1234,5"},
                 {QLocale(QLocale::English, QLocale::UnitedKingdom), "2,000", "12.5", "1234.5"},
                 {QLocale(QLocale::Danish, QLocale::Denmark), "2.000", "12,5", "1234,5"},
                 {QLocale(QLocale::Bulgarian, QLocale::Bulgaria), "2\u00a0000", "12,5", "1234,5"}};
  const char* sprachen[4] = {"de", "en", "bg", "da"};
  for (int sprache = 0; sprache < 4; ++sprache) {
    SCOPED_TRACE(sprachen[sprache]);
    platform::WriteLanguage(sprache);
    Open();
    W().resize(1024, 768);
    QApplication::processEvents();
    W().DuebelAuswahl()->WaehleDuebel(W().Backend().DuebelListe().Record(0).GUID());
    auto& b = W().Backend();
    b.SetBerechneAnkerplattenDicke(false);
    b.SetBetondicke(2000);
    b.SetAnkerplattenDicke(12.5);
    b.SetLastArt(design::laBemessung);
    b.SetLastN_d(1234500);
    b.SetLastVx_d(-0.0);
    b.SetLastMz_d(-0.0);
    for (const Format& f : formate) {
      SCOPED_TRACE(f.locale.name().toStdString());
      platform::UniFormat() = UserFormatSettings(f.locale);
      W().LoadAllParameters();
      for (const TGrafikAnsicht a : {TGrafikAnsicht::ga3D, TGrafikAnsicht::gaVorn}) {
        SCOPED_TRACE(static_cast<int>(a));
        Top().SetGrafikAnsicht(a);
        Top().Aktualisieren(true);
        const std::string member = TextMitId(Top(), kIdBetondicke);
        EXPECT_EQ(member.substr(0, member.find('*')), f.member);
        EXPECT_EQ(TextMitId(Top(), kIdPlattenDicke), f.plate);
        EXPECT_EQ(TextMitId(Top(), kIdLastND), std::string(f.load) + " kN");
        EXPECT_EQ(TextMitId(Top(), kIdLastVxD), "0 kN");
        EXPECT_EQ(TextMitId(Top(), kIdLastMzD), "0 kNm");
      }
      const auto endet = [](const QString& hinweis, const std::string& schluss) {
        const std::string h = hinweis.toStdString();
        return h.size() >= schluss.size() && h.compare(h.size() - schluss.size(), schluss.size(), schluss) == 0;
      };
      EXPECT_PRED2(endet, GrafikHinweis(kIdBetondicke, 2000), std::string(": ") + f.member + " mm");
      EXPECT_PRED2(endet, GrafikHinweis(kIdPlattenDicke, 12.5), std::string(": ") + f.plate + " mm");
      EXPECT_PRED2(endet, GrafikHinweis(kIdLastND, 1234.5), std::string(": ") + f.load + " kN");
      EXPECT_PRED2(endet, GrafikHinweis(kIdLastVxD, -0.0), ": 0 kN");
      EXPECT_PRED2(endet, GrafikHinweis(kIdLastMzD, -0.0), ": 0 kNm");
    }
  }
}

TEST_F(DesignView, BackendValuesAreReadInMillimetresKilonewtonsAndKilonewtonMetres) {
  auto& b = W().Backend();
  b.SetLastArt(design::laBemessung);
  b.SetLastVx_d(-5000);
  b.SetLastMx_d(2500000);
  b.SetAnkerplattenBreite(310);
  struct Case {
    int32_t id;
    double expected;
    const char* unit;
  };
  const Case cases[] = {{20, -5.0, "kN"}, {23, 2.5, "kNm"}, {6, 310, "mm"}, {99, 0, nullptr}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(GrafikWertLesen(b, c.id), c.expected) << c.id;
    if (c.unit) {
      EXPECT_STREQ(GrafikWert(c.id)->einheit, c.unit) << c.id;
    }
  }
}

// ---- hover and in-place edit ---------------------------------------------------------------

TEST_F(DesignView, HoverOverAChainTextShowsItsHintAndSelectsTheChainItsLinesShowNothing) {
  W().SetAnsicht2D();
  QApplication::processEvents();
  ASSERT_EQ(Top().GrafikAnsicht(), TGrafikAnsicht::gaOben);
  ASSERT_EQ(W().GrafikBottom()->GrafikAnsicht(), TGrafikAnsicht::gaVorn);
  struct Case {
    int32_t id;
    bool front;
  };
  // Plate width and length, an edge distance, a shear load in the plan; the
  // member's thickness and the plate's in the front view.
  const Case cases[] = {{6, false}, {7, false}, {1, false}, {20, false}, {5, true}, {8, true}};
  for (const Case& c : cases) {
    const int32_t id = c.id;
    TFormGrafik& v = c.front ? *W().GrafikBottom() : Top();
    SCOPED_TRACE(id);
    const geo::ScreenPoint t = MiddleOf(v, id);
    v.MouseMoved(0, t.X, t.Y);
    ASSERT_EQ(v.MouseModus(), TMouseModus::mmEdit);
    ASSERT_GT(v.ConstructionList().Count(), 0);
    EXPECT_EQ(v.ConstructionList()[0], id);
    EXPECT_EQ(v.Hinweis(), GrafikHinweis(id, GrafikWertLesen(W().Backend(), id)));
    std::vector<int32_t> sel = Selection(v);
    std::sort(sel.begin(), sel.end());
    EXPECT_EQ(sel, (std::vector<int32_t>{-id, id}));
    if (id <= 10) {
      // Over the chain's lines: nothing to edit, the selection is cleared.
      const geo::ScreenPoint l = OnALineAwayFrom(v, -id, t);
      v.MouseMoved(0, l.X, l.Y);
      EXPECT_EQ(v.MouseModus(), TMouseModus::mmDefault);
      EXPECT_TRUE(v.Hinweis().isEmpty());
      EXPECT_TRUE(Selection(v).empty());
    }
    // Far away from everything: nothing either.
    v.MouseMoved(0, 2, 2);
    EXPECT_EQ(v.MouseModus(), TMouseModus::mmDefault);
  }
}

TEST(DesignViewHint, IsPlacedNextToThePointerAndKeptWholeInsideTheViewAndTheScreen) {
  const QRect bildschirm(0, 0, 1280, 1024);
  const QRect ansicht(300, 90, 430, 640);  // x 300..729, y 90..729
  const QSize hint(180, 22);
  struct Case {
    const char* wo;
    QPoint maus;
    QRect bereich;
    QPoint erwartet;
  };
  const Case cases[] = {
      // Room enough: below and right of the pointer (2 right, 20 down).
      {"middle", {400, 300}, ansicht, {402, 320}},
      // At the right edge of the view: turned to the pointer's left (4 px).
      {"right edge", {700, 300}, ansicht, {516, 320}},
      // At the bottom edge: above the pointer.
      {"bottom edge", {400, 720}, ansicht, {402, 694}},
      // Both: left of and above the pointer.
      {"corner", {720, 720}, ansicht, {536, 694}},
      // A view narrower than the hint: from the view's left edge on.
      {"narrow view", {350, 300}, QRect(300, 90, 120, 640), {300, 320}},
      // A view reaching past the screen's right edge: inside the screen.
      {"view off screen", {1270, 300}, QRect(1000, 90, 600, 640), {1086, 320}},
      // Wider than view and screen part together, near the screen's edge:
      // the screen wins.
      {"narrow view at screen edge", {1275, 300}, QRect(1200, 90, 200, 640), {1100, 320}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wo);
    const QRect r = HinweisRechteck(hint, c.maus, c.bereich, bildschirm);
    EXPECT_EQ(r.topLeft(), c.erwartet);
    EXPECT_EQ(r.size(), hint);
    EXPECT_TRUE(bildschirm.contains(r));
    if (c.bereich.intersected(bildschirm).width() >= hint.width()) {
      EXPECT_TRUE(c.bereich.intersected(bildschirm).contains(r));
    }
  }
}

// Hovering every load symbol and chain of the narrowest views, in the 3D view
// and both 2D views, with the longest hint texts: each hint shows its whole
// text, lies inside the visible part of its view and on the screen (the
// offscreen screen is narrower than the window, so the symbols at the right
// reach beyond it).
TEST_F(DesignView, EveryHintIsWholeInsideItsViewAndOnScreen) {
  W().resize(W().minimumSize());
  QApplication::processEvents();
  auto& b = W().Backend();
  int gezeigt = 0;
  for (const bool charakteristisch : {false, true}) {
    b.SetLastArt(charakteristisch ? design::laCharakteristisch : design::laBemessung);
    W().Belastungen()->LoadParameters();
    for (const bool raum : {true, false}) {
      SCOPED_TRACE(std::string(raum ? "3D" : "2D") + (charakteristisch ? " char" : " design"));
      if (raum) {
        W().SetAnsicht3D();
      } else {
        W().SetAnsicht2D();
      }
      W().GrafikTop()->Aktualisieren(true);
      W().GrafikBottom()->Aktualisieren(true);
      QApplication::processEvents();
      std::vector<TFormGrafik*> views{W().GrafikTop()};
      if (!raum) views.push_back(W().GrafikBottom());
      for (TFormGrafik* v : views) {
        QWidget* gl = v->Zeichenflaeche();
        const QRect bildschirm = gl->screen()->availableGeometry();
        const QRect sichtbar = QRect(gl->mapToGlobal(QPoint(0, 0)), gl->size())
                                   .intersected(QRect(W().mapToGlobal(QPoint(0, 0)), W().size()))
                                   .intersected(bildschirm);
        for (int32_t id = 1; id <= 37; ++id) {
          if (GrafikWert(id) == nullptr || Construction(*v, id) == nullptr) continue;
          SCOPED_TRACE(id);
          const geo::ScreenPoint t = MiddleOf(*v, id);
          v->MouseMoved(0, t.X, t.Y);
          if (v->MouseModus() != TMouseModus::mmEdit || v->ConstructionList()[0] != id) continue;
          const QLabel* hint = v->HinweisFenster();
          ASSERT_TRUE(hint->isVisible());
          EXPECT_EQ(hint->text(), v->Hinweis());
          ++gezeigt;
          const QRect r = hint->geometry();
          // The whole text: the window is as large as its text needs.
          EXPECT_GE(r.width(), hint->sizeHint().width()) << hint->text().toStdString();
          EXPECT_GE(r.height(), hint->sizeHint().height());
          EXPECT_TRUE(bildschirm.contains(r)) << hint->text().toStdString();
          if (sichtbar.width() >= r.width() && sichtbar.height() >= r.height()) {
            EXPECT_TRUE(sichtbar.contains(r)) << hint->text().toStdString() << " at " << t.X << "," << t.Y;
          }
          // Away from everything: the hint goes.
          v->MouseMoved(0, 2, 2);
          EXPECT_FALSE(hint->isVisible());
        }
      }
    }
  }
  // Loads of both kinds and the chains were found (9 symbols or chains at least).
  EXPECT_GT(gezeigt, 20);
}

TEST_F(DesignView, LeavingTheViewEndsTheHintAndTheHighlight) {
  TFormGrafik& v = Top();
  W().Backend().SetLastArt(design::laBemessung);
  v.Aktualisieren(true);
  const geo::ScreenPoint t = MiddleOf(v, 20);
  v.MouseMoved(0, t.X, t.Y);
  ASSERT_EQ(v.MouseModus(), TMouseModus::mmEdit);
  ASSERT_TRUE(v.HinweisFenster()->isVisible());
  ASSERT_FALSE(Selection(v).empty());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(v.Zeichenflaeche(), &leave);
  EXPECT_EQ(v.MouseModus(), TMouseModus::mmDefault);
  EXPECT_FALSE(v.HinweisFenster()->isVisible());
  EXPECT_TRUE(Selection(v).empty());
  // A click on a symbol opens the edit and ends the hint; leaving then
  // keeps the edit open.
  v.MouseMoved(0, t.X, t.Y);
  v.DocumentMouseDown(TMouseButton::mbLeft, cad::ssLeft, t.X, t.Y);
  ASSERT_TRUE(v.Edit()->isVisible());
  EXPECT_FALSE(v.HinweisFenster()->isVisible());
  QApplication::sendEvent(v.Zeichenflaeche(), &leave);
  EXPECT_TRUE(v.Edit()->isVisible());
  v.EditExit();
}

TEST_F(DesignView, ClickingAChainOpensTheEditAndEveryChangeReachesTheInputPage) {
  W().SetAnsicht2D();
  QApplication::processEvents();
  TFormGrafik& v = Top();
  auto& b = W().Backend();
  struct Case {
    int32_t id;
    NumberEdit* page_edit;
    std::vector<const char*> typed;
    double expected;
  };
  const Case cases[] = {
      {6, W().Geometrie()->edtAnkerplatteX, {"35", "350", "360"}, 360},
      {7, W().Geometrie()->edtAnkerplatteY, {"250"}, 250},
      {20, W().Belastungen()->edtD[1], {"2.5", "4"}, 4},
  };
  W().Backend().SetLastArt(design::laBemessung);
  W().Belastungen()->LoadParameters();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const geo::ScreenPoint t = MiddleOf(v, c.id);
    v.MouseMoved(0, t.X, t.Y);
    ASSERT_EQ(v.MouseModus(), TMouseModus::mmEdit);
    v.DocumentMouseDown(TMouseButton::mbLeft, cad::ssLeft, t.X, t.Y);
    ASSERT_TRUE(v.Edit()->isVisible());
    EXPECT_EQ(v.EditTag(), c.id);
    EXPECT_DOUBLE_EQ(v.Edit()->Value(), GrafikWertLesen(b, c.id));
    EXPECT_TRUE(v.Edit()->text().endsWith(QLatin1Char(' ') + QLatin1String(GrafikWert(c.id)->einheit)))
        << v.Edit()->text().toStdString();
    // Centred on the mouse.
    const QPoint centre = v.Edit()->geometry().center();
    const QWidget* gl = v.Zeichenflaeche();
    const QPoint mouse = gl->mapTo(&v, QPoint(t.X, t.Y));
    EXPECT_LE(std::abs(centre.x() - mouse.x()), 2);
    EXPECT_LE(std::abs(centre.y() - mouse.y()), 2);
    // A mouse-up in edit mode keeps the mode and the edit.
    v.DocumentMouseUp(TMouseButton::mbLeft, 0, t.X, t.Y);
    EXPECT_EQ(v.MouseModus(), TMouseModus::mmEdit);
    EXPECT_TRUE(v.Edit()->isVisible());
    // Every change goes through at once; the views are rebuilt each time.
    for (const char* text : c.typed) {
      const int before = v.RedrawCount();
      v.Edit()->setText(QString::fromLatin1(text));
      emit v.Edit()->textEdited(v.Edit()->text());
      const double typed = QString::fromLatin1(text).toDouble();
      EXPECT_DOUBLE_EQ(c.page_edit->Value(), typed) << text;
      EXPECT_DOUBLE_EQ(GrafikWertLesen(b, c.id), typed) << text;
      EXPECT_GT(v.RedrawCount(), before) << text;
    }
    EXPECT_DOUBLE_EQ(GrafikWertLesen(b, c.id), c.expected);
    // Text that is no number changes nothing.
    v.Edit()->setText(QStringLiteral("abc"));
    emit v.Edit()->textEdited(v.Edit()->text());
    EXPECT_DOUBLE_EQ(GrafikWertLesen(b, c.id), c.expected);
    // Leaving the edit hides it and clears the selection.
    v.EditExit();
    EXPECT_FALSE(v.Edit()->isVisible());
    EXPECT_TRUE(Selection(v).empty());
  }
}

// The in-place edit of a value the design takes in whole millimetres follows
// the rule of its page's field: it shows whole numbers, a typed 180.4 mm
// reaches the design as 180 (175.6 as 176), and the field's hint says so at
// once and whenever the mouse rests on the edit. A load keeps its decimals
// and has no such hint.
TEST_F(DesignView, TheInPlaceEditOfAWholeValueRoundsAsItsFieldAndSaysSo) {
  W().SetAnsicht2D();
  auto& b = W().Backend();
  b.SetDuebelGruppe(design::dg_4);  // both spacings
  b.SetLastArt(design::laBemessung);
  W().Geometrie()->LoadParameters();
  W().Belastungen()->LoadParameters();
  Top().Aktualisieren(true);
  QApplication::processEvents();
  TFormGrafik& v = Top();
  struct Case {
    int32_t id;
    NumberEdit* page_edit;
    const char* typed;
    double designed;
    bool whole;
  };
  // The load first, while no tooltip has been shown.
  const Case cases[] = {
      {20, W().Belastungen()->edtD[1], "2.5", 2.5, false},
      {9, W().Geometrie()->edtAchsabstandX, "180.4", 180, true},
      {10, W().Geometrie()->edtAchsabstandY, "175.6", 176, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(Construction(v, c.id), nullptr);
    const geo::ScreenPoint t = MiddleOf(v, c.id);
    v.MouseMoved(0, t.X, t.Y);
    ASSERT_EQ(v.MouseModus(), TMouseModus::mmEdit);
    v.DocumentMouseDown(TMouseButton::mbLeft, cad::ssLeft, t.X, t.Y);
    NumberEdit* e = v.Edit();
    ASSERT_TRUE(e->isVisible());
    EXPECT_EQ(e->Raster(), c.page_edit->Raster());
    EXPECT_EQ(e->Decimals(), c.page_edit->Decimals());
    EXPECT_EQ(e->Hint(), c.page_edit->Hint());
    EXPECT_EQ(e->Raster(), c.whole ? 1.0 : 0.0);
    EXPECT_EQ(e->Hint().isEmpty(), !c.whole);
    e->setText(QString::fromLatin1(c.typed));
    emit e->textEdited(e->text());
    EXPECT_DOUBLE_EQ(GrafikWertLesen(b, c.id), c.designed);
    EXPECT_DOUBLE_EQ(c.page_edit->Value(), c.designed);
    if (c.whole) {
      EXPECT_EQ(QToolTip::text(), c.page_edit->Hint());
      QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), e->mapToGlobal(QPoint(2, 2)));
      QApplication::sendEvent(e, &help);
      EXPECT_EQ(e->toolTip(), c.page_edit->Hint());
    } else {
      EXPECT_TRUE(QToolTip::text().isEmpty());
    }
    v.EditExit();
  }
}

TEST_F(DesignView, TheComputedPlateThicknessOpensNoEdit) {
  W().SetAnsicht2D();
  QApplication::processEvents();
  TFormGrafik& v = W().GrafikBottom()->GrafikAnsicht() == TGrafikAnsicht::gaVorn ? *W().GrafikBottom() : Top();
  for (bool berechnet : {false, true}) {
    SCOPED_TRACE(berechnet);
    if (W().Geometrie()->chkBerechneAnkerplattenDicke->isChecked() != berechnet) {
      W().Geometrie()->chkBerechneAnkerplattenDicke->click();
    }
    ASSERT_EQ(W().Backend().BerechneAnkerplattenDicke(), berechnet);
    QApplication::processEvents();
    if (Construction(v, 8) == nullptr) GTEST_SKIP() << "no thickness chain in this drawing";
    const geo::ScreenPoint t = MiddleOf(v, 8);
    v.MouseMoved(0, t.X, t.Y);
    ASSERT_EQ(v.MouseModus(), TMouseModus::mmEdit);
    v.DocumentMouseDown(TMouseButton::mbLeft, cad::ssLeft, t.X, t.Y);
    EXPECT_EQ(v.Edit()->isVisible(), !berechnet);
    v.EditExit();
  }
}

// ---- mouse modes -----------------------------------------------------------------------------

TEST_F(DesignView, ButtonsChooseTheModeAndReleasingAllButtonsReturnsToDefault) {
  struct Case {
    bool raum;
    TMouseButton button;
    uint32_t held;
    TMouseModus mode;
  };
  const Case cases[] = {
      {true, TMouseButton::mbLeft, cad::ssLeft, TMouseModus::mmMoveXY},
      {true, TMouseButton::mbMiddle, cad::ssMiddle, TMouseModus::mmMoveZ},
      {true, TMouseButton::mbRight, cad::ssRight, TMouseModus::mmRotate},
      {false, TMouseButton::mbLeft, cad::ssLeft, TMouseModus::mmMoveXY},
      {false, TMouseButton::mbRight, cad::ssRight, TMouseModus::mmDefault},  // no rotation in plan
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.button) + (c.raum ? 10 : 0));
    if (c.raum) {
      W().SetAnsicht3D();
    } else {
      W().SetAnsicht2D();
    }
    TFormGrafik& v = Top();
    v.SetMouseModus(TMouseModus::mmDefault);
    v.DocumentMouseDown(c.button, c.held, 2, 2);
    EXPECT_EQ(v.MouseModus(), c.mode);
    // Another button still held: the mode stays.
    v.DocumentMouseUp(c.button, cad::ssLeft | cad::ssMiddle | cad::ssRight, 2, 2);
    EXPECT_EQ(v.MouseModus(), c.mode);
    v.DocumentMouseUp(c.button, 0, 2, 2);
    EXPECT_EQ(v.MouseModus(), TMouseModus::mmDefault);
  }
}

TEST_F(DesignView, RightDragTiltsWithinZeroAndNinetyDegreesOnlyIn3D) {
  W().SetAnsicht3D();
  TFormGrafik& v = Top();
  ASSERT_DOUBLE_EQ(v.WinkelX(), 60);
  struct Case {
    int dy;  // pixels moved down
    double tilt;
  };
  // Half a degree per pixel: up 40 pixels adds 20 degrees, the limits hold.
  const Case cases[] = {{-40, 80}, {-400, 90}, {-10, 90}, {100, 40}, {400, 0}, {20, 0}, {-20, 10}};
  v.DocumentMouseDown(TMouseButton::mbRight, cad::ssRight, 300, 300);
  ASSERT_EQ(v.MouseModus(), TMouseModus::mmRotate);
  int y = 300;
  for (const Case& c : cases) {
    y += c.dy;
    v.MouseMoved(cad::ssRight, 300, y);
    EXPECT_DOUBLE_EQ(v.WinkelX(), c.tilt) << c.dy;
  }
  v.DocumentMouseUp(TMouseButton::mbRight, 0, 300, y);
  EXPECT_EQ(v.MouseModus(), TMouseModus::mmDefault);
  // The reset returns to the standard angles.
  v.ViewReset();
  EXPECT_DOUBLE_EQ(v.WinkelX(), 60);

  // In the plan the right button does nothing.
  W().SetAnsicht2D();
  ASSERT_DOUBLE_EQ(Top().WinkelX(), 0);
  Top().DocumentMouseDown(TMouseButton::mbRight, cad::ssRight, 300, 300);
  Top().MouseMoved(cad::ssRight, 300, 0);
  EXPECT_DOUBLE_EQ(Top().WinkelX(), 0);
  EXPECT_EQ(Top().MouseModus(), TMouseModus::mmDefault);
}

TEST_F(DesignView, MiddleDragAndWheelZoomLeftDragPans) {
  W().SetAnsicht2D();
  TFormGrafik& v = Top();
  cad::TCadViewCore& view = *v.CADDocument()->View();
  // Middle button dragged up by 100 pixels: scale times 1 - 100 / 200.
  double before = view.Camera().SceneScale;
  v.DocumentMouseDown(TMouseButton::mbMiddle, cad::ssMiddle, 200, 200);
  v.MouseMoved(cad::ssMiddle, 200, 100);
  EXPECT_NEAR(view.Camera().SceneScale / before, 0.5, 1e-6);
  v.DocumentMouseUp(TMouseButton::mbMiddle, 0, 200, 100);
  // One wheel notch: times 1 + 120 / 2000; back: times 1 - 120 / 2000.
  for (int delta : {120, -120, 240}) {
    before = view.Camera().SceneScale;
    v.MouseWheel(delta, QPoint(10, 10));
    EXPECT_NEAR(view.Camera().SceneScale / before, 1 + delta / 2000.0, 1e-6) << delta;
  }
  // Left drag moves the camera.
  const auto pos = view.Camera().Position;
  v.DocumentMouseDown(TMouseButton::mbLeft, cad::ssLeft, 200, 200);
  v.MouseMoved(cad::ssLeft, 260, 200);
  EXPECT_NE(view.Camera().Position[0], pos[0]);
  EXPECT_FLOAT_EQ(view.Camera().Position[1], pos[1]);
  v.DocumentMouseUp(TMouseButton::mbLeft, 0, 260, 200);
}

TEST_F(DesignView, TheWheelClosesAnOpenEdit) {
  W().SetAnsicht2D();
  TFormGrafik& v = Top();
  const geo::ScreenPoint t = MiddleOf(v, 6);
  v.MouseMoved(0, t.X, t.Y);
  v.DocumentMouseDown(TMouseButton::mbLeft, cad::ssLeft, t.X, t.Y);
  ASSERT_TRUE(v.Edit()->isVisible());
  v.MouseWheel(120, QPoint(t.X, t.Y));
  EXPECT_FALSE(v.Edit()->isVisible());
}

// ---- corner panels and texts ---------------------------------------------------------------

TEST_F(DesignView, ResetButtonAndLegendSitInTheCornersWithTheirTexts) {
  TFormGrafik& v = Top();
  v.resize(400, 300);
  QApplication::processEvents();
  EXPECT_EQ(v.ResetButton()->parentWidget()->geometry(), QRect(364, 264, 28, 28));
  EXPECT_EQ(v.LegendePanel()->x(), 8);
  EXPECT_EQ(v.LegendePanel()->geometry().bottom() + 1, 300 - 8);
  EXPECT_EQ(v.ResetButton()->toolTip(), QStringLiteral("Reset camera"));
  EXPECT_EQ(v.LegendeLabel()->text(), QStringLiteral("* Layout/drawing not to scale"));
  const int resets = v.ResetCount();
  v.ResetButton()->click();
  EXPECT_EQ(v.ResetCount(), resets + 1);
}

TEST_F(DesignView, ANotToScaleChainShowsTheLegendAndAHiddenViewIsNotRebuilt) {
  TFormGrafik& v = Top();
  NumberEdit* t = W().Geometrie()->edtAnkerplatteZ;
  struct Case {
    const char* typed;
    bool legend;
    double drawn;
  };
  // Below 3 mm the plate is drawn 3 mm thick and its chain is marked.
  const Case cases[] = {{"2", true, 3}, {"20", false, 20}, {"1500", true, 1000}};
  for (const Case& c : cases) {
    t->setText(QString::fromLatin1(c.typed));
    emit t->editingFinished();
    EXPECT_EQ(v.LegendePanel()->isVisible(), c.legend) << c.typed;
    EXPECT_DOUBLE_EQ(v.AnkerplatteZ(), c.drawn) << c.typed;
  }
  // On the results page the views are hidden: a rebuild does nothing.
  W().SelectTab(pgErgebnisse);
  QApplication::processEvents();
  ASSERT_FALSE(v.isVisible());
  const int before = v.RedrawCount();
  v.Aktualisieren(false);
  EXPECT_EQ(v.RedrawCount(), before);
  EXPECT_TRUE(v.NeuaufbauOffen());
  // Shown again, the view draws what it missed, once.
  W().SelectTab(pgGeometrie);
  QApplication::processEvents();
  ASSERT_TRUE(v.isVisible());
  EXPECT_EQ(v.RedrawCount(), before + 1);
  EXPECT_FALSE(v.NeuaufbauOffen());
}

// Until the user moves the camera, a change of the drawing is fitted to the
// view (a larger plate is not cut off); a zoom of the user's own is kept
// through changes until the camera is reset.
TEST_F(DesignView, ChangesAreFittedToTheViewUntilTheUserMovesTheCamera) {
  TFormGrafik& v = Top();
  cad::TCadViewCore& view = *v.CADDocument()->View();
  NumberEdit* breite = W().Geometrie()->edtAnkerplatteX;
  auto alles_im_bild = [&] {
    std::vector<geo::TPoint3D> ecken;
    v.CADDocument()->ContentCorners(ecken);
    int draussen = 0;
    for (const geo::TPoint3D& p : ecken) {
      const geo::ScreenPoint s = view.CAD_to_Screen(p, nullptr);
      draussen += s.X < 0 || s.Y < 0 || s.X > view.ViewerWidth() || s.Y > view.ViewerHeight();
    }
    return !ecken.empty() && draussen == 0;
  };
  v.ViewReset();
  EXPECT_FALSE(v.KameraGefuehrt());
  breite->setText(QStringLiteral("1500"));
  emit breite->editingFinished();
  EXPECT_TRUE(alles_im_bild());
  // The user zooms in: the next change keeps that zoom.
  v.MouseWheel(1200, QPoint(10, 10));
  EXPECT_TRUE(v.KameraGefuehrt());
  const float gezoomt = view.Camera().SceneScale;
  breite->setText(QStringLiteral("300"));
  emit breite->editingFinished();
  EXPECT_FLOAT_EQ(view.Camera().SceneScale, gezoomt);
  // The reset button brings back the fitted view, and changes are fitted again.
  v.ResetButton()->click();
  EXPECT_FALSE(v.KameraGefuehrt());
  breite->setText(QStringLiteral("1200"));
  emit breite->editingFinished();
  EXPECT_TRUE(alles_im_bild());
}

// The axes of a design's anchors at the top of their shafts: what the
// anchors' numbers label.
std::vector<geo::TPoint3D> AnkerAchsen(const design::DesignSnapshot& s) {
  std::vector<geo::TPoint3D> r;
  for (const design::TAnkerWerte& a : s.Anker()) r.push_back({a.Position.x, a.Position.y, 10});
  return r;
}

// Every text of the plan, the front view and the 3D view, rendered as the
// view shows it, is wholly visible, clear of the other texts, the arrows
// and the chains' lines, and next to what it labels or joined to it by a
// leader (texts_as_rendered.h), with the window at 1024 x 768 and at
// 1280 x 1024: the standard design, and a member 2000 mm thick under a
// group of 4 and of 12 anchors (80 apart, on the plate) with every load
// component at once, design and characteristic. The member's thickness "2,000*" stood half behind the
// member's face in the 3D view, the 4 anchors' numbers hung down into the
// plate, and the numbers of 12 anchors stood far from them.
TEST_F(DesignView, EveryTextIsWhollyVisibleClearOfTheOthersAndNextToWhatItLabels) {
  struct Entwurf {
    const char* name;
    std::function<void(design::TFormBackendMain&)> setze;
  } entwuerfe[] = {
      {"standard", [](design::TFormBackendMain&) {}},
      {"h 2000, 4 anchors, design loads",
       [](design::TFormBackendMain& b) {
         b.SetDuebelGruppe(design::dg_4);
         b.SetBetondicke(2000);
         BemessungslastenInAllenRichtungen(b, 4250);
       }},
      {"h 2000, 12 anchors, design loads",
       [](design::TFormBackendMain& b) {
         b.SetDuebelGruppe(design::dg_12);
         b.SetAchsAbstandX(80);
         b.SetAchsAbstandY(80);
         b.SetBetondicke(2000);
         BemessungslastenInAllenRichtungen(b, 4250);
       }},
      {"h 2000, 12 anchors, characteristic loads",
       [](design::TFormBackendMain& b) {
         b.SetDuebelGruppe(design::dg_12);
         b.SetAchsAbstandX(80);
         b.SetAchsAbstandY(80);
         b.SetBetondicke(2000);
         CharakteristischeLastenInAllenRichtungen(b, 4250);
       }},
  };
  for (const QSize fenster : {QSize(1024, 768), QSize(1280, 1024)}) {
    W().resize(fenster);
    QApplication::processEvents();
    for (const Entwurf& e : entwuerfe) {
      SCOPED_TRACE(std::string(e.name) + " at " + std::to_string(fenster.width()));
      e.setze(W().Backend());
      W().LoadAllParameters();
      for (const TGrafikAnsicht a : {TGrafikAnsicht::gaOben, TGrafikAnsicht::gaVorn, TGrafikAnsicht::ga3D}) {
        SCOPED_TRACE(static_cast<int>(a));
        Top().SetGrafikAnsicht(a);
        Top().Aktualisieren(true);
        cad::TCAD_Document& doc = *Top().CADDocument();
        const texts_as_rendered::Ergebnis r =
            texts_as_rendered::Pruefe(doc, *doc.View(), AnkerAchsen(W().Backend().Snapshot()));
        EXPECT_GT(r.texte, 5);
        for (const std::string& f : r.fehler) ADD_FAILURE() << f;
        if (!r.fehler.empty()) {
          QDir().mkpath(QStringLiteral(VELTA_SCREENSHOT_DIR));
          r.markiert.SavePng(std::string(VELTA_SCREENSHOT_DIR) + "/texts_failed_" + std::to_string(&e - entwuerfe) +
                             "_" + std::to_string(fenster.width()) + "_" + std::to_string(static_cast<int>(a)) +
                             ".png");
        }
      }
    }
  }
}

// ---- report picture --------------------------------------------------------------------------

// WCAG 2 relative luminance and contrast ratio of two colours.
double DesignViewLuminanz(const QColor& c) {
  const auto kanal = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * kanal(c.redF()) + 0.7152 * kanal(c.greenF()) + 0.0722 * kanal(c.blueF());
}
double DesignViewKontrast(const QColor& a, const QColor& b) {
  const double la = DesignViewLuminanz(a), lb = DesignViewLuminanz(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The light-blue labels of the variable loads as drawn: the colours of the
// palette (light blue 128, 159, 255 and its dark face 38, 48, 76) reach more
// than 3:1 (about 5.2:1), and in a rendered picture of the characteristic
// loads the light-blue glyph pixels stand on face pixels. On the light-grey
// concrete alone (about 200, 200, 195 as lit) the light blue reaches only
// about 1.5:1, and no light ground gives it 3:1 (2.5:1 on white).
TEST_F(DesignView, VariableLoadLabelsReachAContrastOfThreeToOneAsDrawn) {
  const auto farbe = [](int32_t index) {
    const auto w = cad::ACADColorTable()[static_cast<size_t>(index)];
    return QColor(static_cast<int>(w & 0xff), static_cast<int>((w >> 8) & 0xff), static_cast<int>((w >> 16) & 0xff));
  };
  const QColor label = farbe(kFarbeLastVeraenderlich), grund = farbe(kFarbeLastVeraenderlichGrund);
  EXPECT_EQ(label, QColor(128, 159, 255));
  EXPECT_GE(DesignViewKontrast(label, grund), 3.0);
  // Hand check: luminance of (128, 159, 255) 0.2126*0.2158 + 0.7152*0.3467 +
  // 0.0722*1 = 0.366; of (38, 48, 76) 0.0301; (0.416) / (0.0801) = 5.19.
  EXPECT_NEAR(DesignViewKontrast(label, grund), 5.19, 0.05);

  auto& b = W().Backend();
  b.SetLastArt(design::laCharakteristisch);
  b.SetLastVx_q(1000);
  b.SetLastN_q(1000);
  b.SetLastMx_q(1000000);
  for (const TGrafikAnsicht a : {TGrafikAnsicht::ga3D, TGrafikAnsicht::gaOben, TGrafikAnsicht::gaVorn}) {
    SCOPED_TRACE(static_cast<int>(a));
    const QImage img = GrafikAusdruckBild(b, a, TGrafikModus::gmLast, QSize(900, 600), 7u);
    ASSERT_FALSE(img.isNull());
    const auto nahe = [](const QColor& c, const QColor& z, int tol) {
      return std::abs(c.red() - z.red()) <= tol && std::abs(c.green() - z.green()) <= tol &&
             std::abs(c.blue() - z.blue()) <= tol;
    };
    // Glyph pixels of the labels (full light blue) and the face pixels
    // around them, as rendered.
    int glyphen = 0, aufGrund = 0, grundPixel = 0;
    double gr = 0, gg = 0, gb = 0;
    for (int y = 1; y + 1 < img.height(); ++y)
      for (int x = 1; x + 1 < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (nahe(c, grund, 6)) {
          ++grundPixel;
          gr += c.red();
          gg += c.green();
          gb += c.blue();
        }
        if (!nahe(c, label, 4)) continue;
        // An arrow pixel has no face around it; a glyph pixel has.
        bool neben = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) neben = neben || nahe(img.pixelColor(x + dx, y + dy), grund, 40);
        ++glyphen;
        aufGrund += neben;
      }
    ASSERT_GT(grundPixel, 100) << "no label face drawn";
    ASSERT_GT(aufGrund, 10) << "no label drawn on its face";
    const QColor gemessen(static_cast<int>(gr / grundPixel), static_cast<int>(gg / grundPixel),
                          static_cast<int>(gb / grundPixel));
    EXPECT_GE(DesignViewKontrast(label, gemessen), 3.0) << gemessen.name().toStdString();
  }
}

// Every load label is legible in the picture: within its own rectangle, its
// glyphs stand out from its ground (the colour most of the rectangle has)
// by at least 3:1, and the part where its number stands (the first quarter
// of the rectangle) holds such glyph pixels too, so that a label of which
// only the unit shows fails. Permanent and variable, design and
// characteristic loads, in 3D, front and plan. The pictures are kept as
// load_labels_*.png.
TEST_F(DesignView, EveryLoadLabelShowsItsNumberInContrastToItsGround) {
  const auto pruefe = [&](const design::DesignSnapshot& werte, const char* name) {
    for (const TGrafikAnsicht a : {TGrafikAnsicht::ga3D, TGrafikAnsicht::gaVorn, TGrafikAnsicht::gaOben}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(static_cast<int>(a)));
      cad::headless::RgbaImage bild(1, 1);
      const std::vector<load_labels::Beschriftung> labels =
          load_labels::LastBeschriftungen(werte, a, {1024, 768}, bild);
      QDir().mkpath(QStringLiteral(VELTA_SCREENSHOT_DIR));
      bild.SavePng(std::string(VELTA_SCREENSHOT_DIR) + "/load_labels_" + name + "_" +
                   std::to_string(static_cast<int>(a)) + ".png");
      ASSERT_GE(labels.size(), 3u);
      for (const std::string& fehler : load_labels::Unleserlich(bild, labels)) ADD_FAILURE() << fehler;
    }
  };
  auto& b = W().Backend();
  BemessungslastenInAllenRichtungen(b, 5000);
  pruefe(b.Snapshot(), "design");
  CharakteristischeLastenInAllenRichtungen(b, 4000);
  pruefe(b.Snapshot(), "characteristic");
}

TEST_F(DesignView, ReportPicturesAreRenderedOffScreenAndAreNotBlank) {
  auto& b = W().Backend();
  b.SetLastArt(design::laBemessung);
  b.SetLastVx_d(5000);
  struct Case {
    TGrafikAnsicht ansicht;
    TGrafikModus modus;
    int min_dark;
  };
  // The loads in the plan are arrows and labels only.
  const Case cases[] = {{TGrafikAnsicht::gaVorn, TGrafikModus::gmGeometrie, 2000},
                        {TGrafikAnsicht::gaOben, TGrafikModus::gmLast, 100},
                        {TGrafikAnsicht::ga3D, TGrafikModus::gmGeometrie, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ansicht));
    const QImage img = GrafikAusdruckBild(b, c.ansicht, c.modus, QSize(320, 200), 7u);
    ASSERT_EQ(img.size(), QSize(320, 200));
    QDir().mkpath(QStringLiteral(VELTA_SCREENSHOT_DIR));
    img.save(QStringLiteral("%1/report_picture_%2.png")
                 .arg(QStringLiteral(VELTA_SCREENSHOT_DIR))
                 .arg(static_cast<int>(c.ansicht)));
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 240) ++dark;
    EXPECT_GT(dark, c.min_dark) << "the picture is blank";
    if (c.ansicht == TGrafikAnsicht::ga3D) continue;
    // The border of a flat view stays white: nothing cut off.
    int edge = 0;
    for (int x = 0; x < img.width(); ++x) edge += (qGray(img.pixel(x, 0)) < 200) + (qGray(img.pixel(x, 199)) < 200);
    EXPECT_LT(edge, 40);
  }
  EXPECT_THROW(GrafikAusdruckBild(b, TGrafikAnsicht::gaVorn, TGrafikModus::gmLast, QSize(0, 10)),
               std::invalid_argument);
}

TEST_F(DesignView, ConcreteAndPlateShowTheirTexturesInThePictures) {
  // The plan of the report, drawn headless as the print page draws it; then
  // the same with the two pictures taken off the materials.
  cad::TCAD_Document doc;
  doc.OwnObjectTree();
  cad::TCadViewCore& view = doc.Initialize();
  doc.New(true);
  SetzeMaterialien(doc);
  doc.CurrentColIndex = 255;
  view.SetViewport(640, 400);
  SetzeKamera(view, TGrafikAnsicht::gaOben);
  FasteningDrawing zeichnung(doc, W().Backend());
  zeichnung.SetGrafikAnsicht(TGrafikAnsicht::gaOben);
  zeichnung.SetZufall(7);
  zeichnung.ZeichneFuerAusdruck(TGrafikModus::gmGeometrie);
  cad::TGLLibMaterial* beton = doc.MaterialLibrary()->Find(u"Beton");
  cad::TGLLibMaterial* metall = doc.MaterialLibrary()->Find(u"Metall");
  ASSERT_NE(beton, nullptr);
  ASSERT_NE(metall, nullptr);
  EXPECT_EQ(beton->Texture, BetonTextur());
  EXPECT_EQ(metall->Texture, MetallTextur());
  const cad::headless::RgbaImage textured = cad::RenderPicture(doc, 640, 400, 0.95);
  beton->Texture.reset();
  metall->Texture.reset();
  const cad::headless::RgbaImage plain = cad::RenderPicture(doc, 640, 400, 0.95);
  QDir().mkpath(QStringLiteral(VELTA_SCREENSHOT_DIR));
  textured.SavePng(std::string(VELTA_SCREENSHOT_DIR) + "/report_plan_textured.png");

  // Roughness of a square of the picture: the mean grey step between
  // neighbouring pixels, across and along (the steel is brushed along x).
  auto roughness = [](const cad::headless::RgbaImage& img, int x0, int y0) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y0 + 24; ++y)
      for (int x = x0; x < x0 + 24; ++x) {
        const auto a = img.At(x, y), b = img.At(x + 1, y), c = img.At(x, y + 1);
        sum += std::abs((a.r + a.g + a.b) - (b.r + b.g + b.b)) / 3.0;
        sum += std::abs((a.r + a.g + a.b) - (c.r + c.g + c.b)) / 3.0;
        n += 2;
      }
    return sum / n;
  };
  // Every square of the picture that is one even colour without the
  // pictures (a face of the member or the plate) is rough with them.
  int textured_squares = 0, probed = 0;
  for (int y0 = 8; y0 + 25 < 400; y0 += 24) {
    for (int x0 = 8; x0 + 25 < 640; x0 += 24) {
      if (roughness(plain, x0, y0) > 0.3) continue;  // an edge, a chain or a text
      const auto c = plain.At(x0 + 12, y0 + 12);
      if (c.r > 250 && c.g > 250 && c.b > 250) continue;  // the white background
      ++probed;
      if (roughness(textured, x0, y0) > 1.0) ++textured_squares;
    }
  }
  ASSERT_GT(probed, 20) << "no even faces found in the plain picture";
  EXPECT_GT(textured_squares, probed * 9 / 10) << textured_squares << " of " << probed;
}

// The report's 3D pictures of a 2 x 2 group on a plate of 200, drawn as the
// report draws them: every text reads from left to right or from bottom to
// top, and the axis cross covers no dimension chain (it stood on the chain
// of the spacings beside the plate, which both kinds of picture show). The
// pictures are kept as report_picture_3d_*.png.
TEST_F(DesignView, TheReportsThreeDPicturesKeepTheirTextsUprightAndTheAxisCrossOffTheChains) {
  auto& b = W().Backend();
  b.SetDuebelGruppe(design::dg_4);
  b.SetAchsAbstandX(100);
  b.SetAchsAbstandY(100);
  b.SetAnkerplattenBreite(200);
  b.SetAnkerplattenLaenge(200);
  b.SetLastArt(design::laBemessung);
  b.SetLastVx_d(5000);
  b.SetLastMx_d(1000000);
  const QSize size(1200, 800);
  for (const TGrafikModus modus : {TGrafikModus::gmGeometrie, TGrafikModus::gmLast}) {
    SCOPED_TRACE(static_cast<int>(modus));
    const QImage bild = GrafikAusdruckBild(b, TGrafikAnsicht::ga3D, modus, size, 7u);
    QDir().mkpath(QStringLiteral(VELTA_SCREENSHOT_DIR));
    bild.save(QStringLiteral("%1/report_picture_3d_%2.png")
                  .arg(QStringLiteral(VELTA_SCREENSHOT_DIR))
                  .arg(modus == TGrafikModus::gmGeometrie ? QStringLiteral("geometry") : QStringLiteral("loads")));
    // The picture's document and camera.
    const std::unique_ptr<cad::TCAD_Document> doc =
        AusdruckDokument(b.Snapshot(), TGrafikAnsicht::ga3D, modus, size, 7u);
    cad::TCadViewCore view;
    cad::PictureView(*doc->View(), view, size.width(), size.height(), AusdruckZoom(TGrafikAnsicht::ga3D));
    view.FrameReady();
    const drawing_on_screen::Projektion p = drawing_on_screen::ProjektionDerAnsicht(view);
    const auto texte = drawing_on_screen::TexteAufSchirm(*doc, p);
    EXPECT_GT(texte.size(), 4u);
    for (const auto& t : texte)
      EXPECT_TRUE(drawing_on_screen::Aufrecht(t))
          << t.wo << " reads at " << t.winkel << " degrees" << (t.gespiegelt ? ", mirrored" : "");
    const texts_as_rendered::Ergebnis r = texts_as_rendered::Pruefe(*doc, view, AnkerAchsen(b.Snapshot()));
    for (const std::string& f : r.fehler) ADD_FAILURE() << f;
  }
}

// The report's pictures (the 3D view with its chains and with the loads,
// the plan and the front view beside each other) at the sizes the report
// asks for (three times their boxes of 168 x 106.85 mm and 81.492 mm square
// at 96 dpi), with each language's regional number format (the pictures
// hold no words: a format already checked is not checked again): every text is
// wholly visible, clear of the others and next to what it labels
// (texts_as_rendered.h), for a member 2000 mm thick under 4 and 12
// anchors. The pictures are kept as report_texts_*.png.
TEST_F(DesignView, EveryTextOfTheReportPicturesIsWhollyVisibleClearAndNextToWhatItLabels) {
  struct Bild {
    const char* name;
    TGrafikAnsicht ansicht;
    TGrafikModus modus;
    QSize size;
  } bilder[] = {{"3d", TGrafikAnsicht::ga3D, TGrafikModus::gmGeometrie, QSize(1905, 1212)},
                {"plan", TGrafikAnsicht::gaOben, TGrafikModus::gmGeometrie, QSize(924, 924)},
                {"front", TGrafikAnsicht::gaVorn, TGrafikModus::gmGeometrie, QSize(924, 924)},
                {"3d_loads", TGrafikAnsicht::ga3D, TGrafikModus::gmLast, QSize(1905, 1212)}};
  auto& b = W().Backend();
  b.SetBetondicke(2000);
  BemessungslastenInAllenRichtungen(b, 4250);
  QDir().mkpath(QStringLiteral(VELTA_SCREENSHOT_DIR));
  for (const design::TDuebelGruppe gruppe : {design::dg_4, design::dg_12}) {
    b.SetDuebelGruppe(gruppe);
    // The 12 anchors 80 apart, on the plate of 300 x 300.
    b.SetAchsAbstandX(gruppe == design::dg_12 ? 80 : 100);
    b.SetAchsAbstandY(gruppe == design::dg_12 ? 80 : 100);
    const design::DesignSnapshot werte = b.Snapshot();
    const std::string anzahl = std::to_string(werte.Anker().size());
    std::vector<char16_t> geprueft;
    for (const texts_as_rendered::Sprache& sprache : texts_as_rendered::kSprachen) {
      const platform::UniFormatSettings format = UserFormatSettings(sprache.locale);
      if (std::find(geprueft.begin(), geprueft.end(), format.DecimalSeparator) != geprueft.end()) continue;
      geprueft.push_back(format.DecimalSeparator);
      for (const Bild& bild : bilder) {
        SCOPED_TRACE(anzahl + " anchors, " + sprache.code + ", " + bild.name);
        const std::unique_ptr<cad::TCAD_Document> doc =
            AusdruckDokument(werte, bild.ansicht, bild.modus, bild.size, 7u, format);
        cad::TCadViewCore view;
        cad::PictureView(*doc->View(), view, bild.size.width(), bild.size.height(), AusdruckZoom(bild.ansicht));
        const texts_as_rendered::Ergebnis r = texts_as_rendered::Pruefe(*doc, view, AnkerAchsen(werte));
        r.bild.SavePng(std::string(VELTA_SCREENSHOT_DIR) + "/report_texts_" + sprache.code + "_" + anzahl + "_" +
                       bild.name + ".png");
        EXPECT_GT(r.texte, 3);
        for (const std::string& f : r.fehler) ADD_FAILURE() << f;
      }
    }
  }
}

TEST_F(DesignView, ReportPicturesThroughOneContextEqualThoseOfTheirOwn) {
  // The report's pictures share one off-screen context: each must come out
  // as through a context of its own, whatever was drawn before and whether
  // the kept target is larger than the picture (or must grow, in either
  // direction).
  auto& b = W().Backend();
  b.SetLastArt(design::laBemessung);
  b.SetLastVx_d(5000);
  struct Case {
    TGrafikAnsicht ansicht;
    TGrafikModus modus;
    QSize size;
  };
  const Case cases[] = {{TGrafikAnsicht::ga3D, TGrafikModus::gmGeometrie, QSize(320, 200)},
                        {TGrafikAnsicht::gaOben, TGrafikModus::gmLast, QSize(480, 300)},
                        {TGrafikAnsicht::gaVorn, TGrafikModus::gmGeometrie, QSize(200, 360)},
                        {TGrafikAnsicht::ga3D, TGrafikModus::gmLast, QSize(160, 100)},
                        {TGrafikAnsicht::gaOben, TGrafikModus::gmGeometrie, QSize(333, 211)}};
  TAusdruckGrafiken grafiken;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ansicht) * 10 + static_cast<int>(c.modus));
    const QImage geteilt = grafiken.Bild(b, c.ansicht, c.modus, c.size, 7u);
    // The picture's display lists went with it: none stays in the context
    // until its next picture (a report's last one until the next report).
    EXPECT_EQ(grafiken.AlteListen(), 0u) << "display lists of the picture kept in the context";
    const QImage eigen = GrafikAusdruckBild(b, c.ansicht, c.modus, c.size, 7u);
    ASSERT_EQ(geteilt.size(), c.size);
    EXPECT_TRUE(geteilt == eigen) << "the picture through the shared context differs";
  }
  // A failing picture leaves the shared context usable.
  EXPECT_THROW(grafiken.Bild(b, TGrafikAnsicht::gaVorn, TGrafikModus::gmLast, QSize(10, 0)), std::invalid_argument);
  EXPECT_TRUE(grafiken.Bild(b, TGrafikAnsicht::gaOben, TGrafikModus::gmLast, QSize(120, 80), 7u) ==
              GrafikAusdruckBild(b, TGrafikAnsicht::gaOben, TGrafikModus::gmLast, QSize(120, 80), 7u));
}
// The context made ahead on a worker thread: the pictures after it equal
// those of a context of their own, also when the picture is larger than the
// target made ahead or asked for while it is still being made; asking again
// changes nothing, and a set that goes at once waits for its worker.
TEST_F(DesignView, ReportPicturesAfterAContextMadeAheadEqualThoseOfTheirOwn) {
  auto& b = W().Backend();
  b.SetLastArt(design::laBemessung);
  b.SetLastN_d(7000);
  {
    TAusdruckGrafiken gleich_weg;
    gleich_weg.Vorbereiten(QSize(300, 200));
  }
  TAusdruckGrafiken grafiken;
  grafiken.Vorbereiten(QSize(240, 160));
  grafiken.Vorbereiten(QSize(900, 900));
  const QImage sofort = grafiken.Bild(b, TGrafikAnsicht::ga3D, TGrafikModus::gmGeometrie, QSize(320, 200), 7u);
  EXPECT_TRUE(sofort == GrafikAusdruckBild(b, TGrafikAnsicht::ga3D, TGrafikModus::gmGeometrie, QSize(320, 200), 7u));
  const QImage spaeter = grafiken.Bild(b, TGrafikAnsicht::gaOben, TGrafikModus::gmLast, QSize(200, 120), 7u);
  EXPECT_TRUE(spaeter == GrafikAusdruckBild(b, TGrafikAnsicht::gaOben, TGrafikModus::gmLast, QSize(200, 120), 7u));
  grafiken.Vorbereiten(QSize(2000, 2000));
  EXPECT_TRUE(grafiken.Bild(b, TGrafikAnsicht::gaVorn, TGrafikModus::gmLast, QSize(160, 100), 7u) ==
              GrafikAusdruckBild(b, TGrafikAnsicht::gaVorn, TGrafikModus::gmLast, QSize(160, 100), 7u));
}

// The pixels are read back into a buffer kept with the context: a picture
// still held keeps its pixels while the next ones are drawn (of another
// view, smaller or larger), and writing to a held picture changes neither
// the pictures after it nor the buffer (nor another picture of it).
TEST_F(DesignView, HeldReportPicturesKeepTheirPixelsWhileTheNextOnesAreDrawn) {
  auto& b = W().Backend();
  b.SetLastArt(design::laBemessung);
  b.SetLastN_d(7000);
  TAusdruckGrafiken grafiken;
  grafiken.Vorbereiten(QSize(400, 300));
  const QImage erstes = grafiken.Bild(b, TGrafikAnsicht::ga3D, TGrafikModus::gmGeometrie, QSize(320, 200), 7u);
  const QImage erstes_eigen =
      GrafikAusdruckBild(b, TGrafikAnsicht::ga3D, TGrafikModus::gmGeometrie, QSize(320, 200), 7u);
  QImage zweites = grafiken.Bild(b, TGrafikAnsicht::gaOben, TGrafikModus::gmLast, QSize(200, 150), 7u);
  const QImage zweites_eigen = GrafikAusdruckBild(b, TGrafikAnsicht::gaOben, TGrafikModus::gmLast, QSize(200, 150), 7u);
  const QImage drittes = grafiken.Bild(b, TGrafikAnsicht::gaVorn, TGrafikModus::gmGeometrie, QSize(500, 400), 7u);
  EXPECT_TRUE(erstes == erstes_eigen) << "a later picture overwrote a held one";
  EXPECT_TRUE(zweites == zweites_eigen) << "a later picture overwrote a held one";
  EXPECT_TRUE(drittes == GrafikAusdruckBild(b, TGrafikAnsicht::gaVorn, TGrafikModus::gmGeometrie, QSize(500, 400), 7u));
  zweites.fill(Qt::red);
  EXPECT_TRUE(erstes == erstes_eigen) << "writing to a picture changed another one";
  EXPECT_TRUE(grafiken.Bild(b, TGrafikAnsicht::gaOben, TGrafikModus::gmLast, QSize(200, 150), 7u) == zweites_eigen);
  // With nothing held, the buffer is used again and the picture is right.
  { const QImage weg = grafiken.Bild(b, TGrafikAnsicht::gaVorn, TGrafikModus::gmLast, QSize(160, 100), 7u); }
  EXPECT_TRUE(grafiken.Bild(b, TGrafikAnsicht::ga3D, TGrafikModus::gmLast, QSize(240, 160), 7u) ==
              GrafikAusdruckBild(b, TGrafikAnsicht::ga3D, TGrafikModus::gmLast, QSize(240, 160), 7u));
}

// Releasing the context and its buffer: a picture still held keeps its
// pixels, and the pictures after the release (through a context made again,
// with or without one made ahead) equal those of a context of their own.
TEST_F(DesignView, ReportPicturesAfterTheContextWasReleasedEqualThoseOfTheirOwn) {
  auto& b = W().Backend();
  b.SetLastArt(design::laBemessung);
  b.SetLastN_d(7000);
  TAusdruckGrafiken grafiken;
  EXPECT_FALSE(grafiken.KontextGehalten());
  grafiken.Freigeben();  // nothing to release
  const QImage gehalten = grafiken.Bild(b, TGrafikAnsicht::ga3D, TGrafikModus::gmGeometrie, QSize(320, 200), 7u);
  const QImage gehalten_eigen =
      GrafikAusdruckBild(b, TGrafikAnsicht::ga3D, TGrafikModus::gmGeometrie, QSize(320, 200), 7u);
  EXPECT_TRUE(grafiken.KontextGehalten());
  grafiken.Freigeben();
  EXPECT_FALSE(grafiken.KontextGehalten());
  EXPECT_TRUE(gehalten == gehalten_eigen) << "a held picture lost its pixels with the release";
  EXPECT_TRUE(grafiken.Bild(b, TGrafikAnsicht::gaOben, TGrafikModus::gmLast, QSize(200, 150), 7u) ==
              GrafikAusdruckBild(b, TGrafikAnsicht::gaOben, TGrafikModus::gmLast, QSize(200, 150), 7u));
  grafiken.Freigeben();
  grafiken.Vorbereiten(QSize(400, 300));
  grafiken.Freigeben();  // while it is being made, or after
  EXPECT_FALSE(grafiken.KontextGehalten());
  grafiken.Vorbereiten(QSize(400, 300));
  EXPECT_TRUE(grafiken.KontextGehalten());
  EXPECT_TRUE(grafiken.Bild(b, TGrafikAnsicht::gaVorn, TGrafikModus::gmGeometrie, QSize(300, 220), 7u) ==
              GrafikAusdruckBild(b, TGrafikAnsicht::gaVorn, TGrafikModus::gmGeometrie, QSize(300, 220), 7u));
}

}  // namespace
}  // namespace design_view_test
}  // namespace velta::app
