// The fastening drawing built into a drawing document from the real backend
// on the sample installation: groups, constructions with their ids, entity
// points and texts, and the not-to-scale legend. No window and no GL context.
#include "app/drawing/fastening_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/entities/arrow.h"
#include "cad/entities/circle.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/face.h"
#include "cad/entities/line.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/text.h"
#include "design/model/backend.h"
#include "design/services/tests/test_installation.h"
#include "geometry/utilities.h"
#include "platform/text.h"
#include "tests/integration/sample_installation.h"

namespace velta::app {
namespace fastening_drawing_test {
namespace {

using cad::TUniversalCADObject;
using geo::TPoint3D;

std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    design::testing::KopiereBeispielkatalog(inst_, VELTA_SAMPLE_DATEN_DIR);
    design::testing::InstalliereRechenbibliotheken(inst_);
    backend_ = std::make_unique<design::TFormBackendMain>();
    for (int32_t i = 0; i < B().DuebelListe().Anzahl(); ++i) {
      const design::TDuebel d = B().DuebelListe().Record(i);
      if (d.KurzBezeichnung() == u"SAMPLE EA M12") B().SetDuebel(d);
    }
    ASSERT_TRUE(static_cast<bool>(B().Duebel()));
    drawing_ = std::make_unique<FasteningDrawing>(doc_, B());
    drawing_->SetZufall(4711);
  }

  design::TFormBackendMain& B() { return *backend_; }
  FasteningDrawing& D() { return *drawing_; }

  void Draw(TGrafikAnsicht a) {
    D().SetGrafikAnsicht(a);
    D().ZeichneAlles();
  }

  // Every construction of the document with that id.
  std::vector<TUniversalCADObject*> WithId(int32_t id) const {
    std::vector<TUniversalCADObject*> r;
    Walk(doc_.FloorList(), [&](TUniversalCADObject* o) {
      if (o->TypID() == cad::kTypConstruction && o->ID() == id) r.push_back(o);
    });
    return r;
  }
  TUniversalCADObject* Named(const std::u16string& name) const {
    TUniversalCADObject* r = nullptr;
    Walk(doc_.FloorList(), [&](TUniversalCADObject* o) {
      if (r == nullptr && o->Name() == name) r = o;
    });
    return r;
  }
  int CountNamed(const std::u16string& name) const {
    int n = 0;
    Walk(doc_.FloorList(), [&](TUniversalCADObject* o) { n += o->Name() == name; });
    return n;
  }
  // The ids of the load symbols drawn.
  std::set<int32_t> LoadIds() const {
    std::set<int32_t> r;
    TUniversalCADObject* g = Named(u"Gruppe_Lasten");
    if (g == nullptr) return r;
    for (int32_t i = 0; i < g->ChildList()->Count(); ++i) {
      const int32_t id = g->ChildList()->Items(i)->ID();
      if (id >= kIdLastVxD && id <= kIdLastMzQ) r.insert(id);
    }
    return r;
  }
  template <typename T>
  static std::vector<T*> Of(const TUniversalCADObject* c) {
    std::vector<T*> r;
    for (int32_t i = 0; i < c->Entities()->Count(); ++i)
      if (auto* e = dynamic_cast<T*>(c->Entities()->GetEntity(i))) r.push_back(e);
    return r;
  }
  // The visible text of a chain (+id) or symbol.
  static std::u16string TextOf(const TUniversalCADObject* c) {
    for (auto* t : Of<cad::TMText_>(c))
      if (t->Visibility()) return t->TextStr();
    return u"<none>";
  }
  static TPoint3D World(cad::TCAD_Entity& e) { return geo::TransformPoint(geo::Origin3D, e.GetOCS_WCS()); }

  template <typename F>
  static void Walk(cad::TUniversalCADList* l, const F& f) {
    if (l == nullptr) return;
    for (int32_t i = 0; i < l->Count(); ++i) {
      TUniversalCADObject* o = l->Items(i);
      f(o);
      Walk(o->ChildList(), f);
    }
  }

  design::testing::TestInstallation inst_;
  std::unique_ptr<design::TFormBackendMain> backend_;
  cad::TCAD_Document doc_;
  std::unique_ptr<FasteningDrawing> drawing_;
};

void ExpectPoint(const TPoint3D& p, const TPoint3D& q, const char* what) {
  EXPECT_NEAR(p.x, q.x, 1e-6) << what;
  EXPECT_NEAR(p.y, q.y, 1e-6) << what;
  EXPECT_NEAR(p.z, q.z, 1e-6) << what;
}

// ---- number texts and the scale comparison ---------------------------------

TEST(DrawingTexts, ChainTextsAndTheScaleMarkCompareWithinAMillionthOfAMillimetre) {
  // An anchor at y = -300 with the edge 1.7 below it: the drawn length is
  // -300 - (-300 - 1.7), which is not exactly 1.7.
  const double yMin = -300.0 - 1.7;
  const double rauschen = -300.0 - yMin;
  ASSERT_NE(rauschen, 1.7);
  struct Fall {
    int32_t id;
    double wert, laenge;
    std::u16string text;
    bool stern;
  } faelle[] = {
      {2, 1.7, rauschen, u"2", false},        // one-decimal input: drawn to scale
      {1, 2000, 750 - 120, u"2.000*", true},  // edge cut at 750 mm
      {1, 250, 250.000002, u"250*", true},    // beyond the tolerance
      {6, 1234567, 1234567, u"1.234.567", false},
      {6, 2.5, 2.5, u"2", false},  // half to even
      {6, 3.5, 3.5, u"4", false},
      {8, 2, 2, u"2*", true},  // 2 mm plate drawn 3 mm: segment 2, compared 2 - 1
      {8, 20, 19, u"20", false},
      {8, 12.5, 11.5, u"12,5", false},
      {8, 0.123456, -0.876544, u"0,1235", false},
  };
  for (const Fall& f : faelle) {
    bool stern = false;
    EXPECT_EQ(U8(FasteningDrawing::Masstext(f.id, f.wert, f.laenge, stern)), U8(f.text)) << f.wert;
    EXPECT_EQ(stern, f.stern) << f.wert;
  }
  EXPECT_EQ(U8(FormatGanzzahl(-1234.4, u',')), "-1,234");
  EXPECT_EQ(U8(FormatGanzzahl(1234567, u'\u00a0')), "1\u00a0234\u00a0567");
  EXPECT_EQ(U8(FormatG4(12345, u',')), "1,234e+04");
  // A thousands separator that would read as part of a number where it
  // stands gives way to the other of "." and ",": "2,000" is never two
  // thousand where "," is the decimal separator.
  const struct {
    char16_t dezimal, tausender, erwartet;
  } trenner[] = {
      {u',', u'.', u'.'}, {u'.', u',', u','}, {u',', u'\u00a0', u'\u00a0'}, {u',', u',', u'.'},
      {u'.', u'.', u','}, {u',', u'3', u'.'}, {u'.', u'-', u','},
  };
  for (const auto& t : trenner) {
    platform::UniFormatSettings fs;
    fs.DecimalSeparator = t.dezimal;
    fs.ThousandSeparator = t.tausender;
    EXPECT_EQ(TausenderTrenner(fs), t.erwartet) << static_cast<int>(t.dezimal) << " " << static_cast<int>(t.tausender);
  }
}

// ---- concrete member --------------------------------------------------------

// What a sum that cancels leaves behind (4.66e-10, -1e-12, 4.66e-16) shows
// as 0 in every form of the drawing's numbers, with either separator:
// never "-0", never an exponent; beside a value it changes nothing.
TEST(DrawingTexts, AResidueShowsAsZeroInEveryForm) {
  for (const char16_t trenner : {u',', u'.'}) {
    platform::UniFormatSettings fs;
    fs.DecimalSeparator = trenner;
    fs.ThousandSeparator = trenner == u',' ? u'.' : u',';
    SCOPED_TRACE(static_cast<char>(trenner));
    for (const double rest : {4.656612873077393e-10, -1e-12, 4.656612873077393e-16, -4.9e-5}) {
      for (const TZahlForm form : {TZahlForm::Ganzzahl, TZahlForm::Allgemein4, TZahlForm::Last}) {
        EXPECT_EQ(U8(ZahlText(rest, form, fs)), "0") << rest << " " << static_cast<int>(form);
      }
    }
    const std::string komma(1, static_cast<char>(trenner));
    EXPECT_EQ(U8(ZahlText(4.05 + 4.66e-16, TZahlForm::Last, fs)), "4" + komma + "05");
    EXPECT_EQ(U8(ZahlText(12.5 - 1e-12, TZahlForm::Allgemein4, fs)), "12" + komma + "5");
    EXPECT_EQ(U8(ZahlText(300 - 1e-12, TZahlForm::Ganzzahl, fs)), "300");
    // Below 0.0001, where "%.4g" would write an exponent: four decimals.
    EXPECT_EQ(U8(ZahlText(0.00007, TZahlForm::Allgemein4, fs)), "0" + komma + "0001");
  }
}

TEST_F(Drawing, AMemberWithoutEdgesIsThePlatePlus150WithFourRoughCutLines) {
  B().SetRandOben(false);
  B().SetRandUnten(false);
  B().SetRandLinks(false);
  B().SetRandRechts(false);
  B().SetAnkerplattenBreite(200);
  B().SetAnkerplattenLaenge(300);
  Draw(TGrafikAnsicht::gaOben);
  TUniversalCADObject* beton = Named(u"Beton");
  ASSERT_NE(beton, nullptr);
  EXPECT_FALSE(beton->ShellFang);
  const auto polys = Of<cad::TLWPolyline_>(beton);
  ASSERT_EQ(polys.size(), 1u);
  const geo::TPointList pts = polys[0]->VertexList().ToPointList();
  // Sides 500 (x) and 600 (y) long: 500/40 -> 12 and 600/40 -> 15 inner
  // points, each side with its two ends: 2 x 14 + 2 x 17 = 62 points.
  ASSERT_EQ(pts.size(), 62u);
  const double xMin = -250, xMax = 250, yMax = 300;
  ExpectPoint(pts.front(), {xMin, yMax, 0}, "starts at the top left corner");
  ExpectPoint(pts.back(), {xMin, yMax, 0}, "closes at the top left corner");
  // Top side: points 1..12 between the corners, pushed outward by 0..29.7.
  for (size_t k = 1; k <= 12; ++k) {
    EXPECT_NEAR(pts[k].x, xMin + 500.0 * k / 13, 1e-9);
    EXPECT_GE(pts[k].y, yMax);
    EXPECT_LE(pts[k].y, yMax + 29.7 + 1e-9);
  }
  ExpectPoint(pts[13], {xMax, yMax, 0}, "top right corner");
  ExpectPoint(pts[14], {xMax, yMax, 0}, "right side starts at the corner again");
  for (size_t k = 15; k <= 29; ++k) EXPECT_GE(pts[k].x, xMax);
  // Elevation: the top of the concrete under the plate; drawn depth -h.
  EXPECT_DOUBLE_EQ(polys[0]->Flag38(), -D().AnkerplatteZ());
  EXPECT_DOUBLE_EQ(polys[0]->Thickness(), -std::max(B().Betondicke(), 50.0));
  EXPECT_EQ(polys[0]->ZQFlag(), 7);
  EXPECT_EQ(U8(polys[0]->PrivateBrush()), "Beton");
  for (int id : {1, 2, 3, 4}) EXPECT_TRUE(WithId(id).empty()) << "edge chain " << id;

  // The same seed draws the same edge; another seed another one.
  D().SetZufall(4711);
  D().ZeichneAlles();
  EXPECT_EQ(Of<cad::TLWPolyline_>(Named(u"Beton"))[0]->VertexList().ToPointList(), pts);
  D().SetZufall(4712);
  D().ZeichneAlles();
  EXPECT_NE(Of<cad::TLWPolyline_>(Named(u"Beton"))[0]->VertexList().ToPointList(), pts);
}

TEST_F(Drawing, FourEdgesGiveAPlainRectangleAroundTheOutermostAnchorsAndFourEdgeChains) {
  B().SetRandOben(true);
  B().SetRandUnten(true);
  B().SetRandLinks(true);
  B().SetRandRechts(true);
  B().SetRandAbstandOben(200);
  B().SetRandAbstandUnten(210);
  B().SetRandAbstandLinks(220);
  B().SetRandAbstandRechts(230);
  Draw(TGrafikAnsicht::gaOben);
  const TPoint3D hinten = B().DuebelHinten(), vorn = B().DuebelVorn();
  const TPoint3D links = B().DuebelLinks(), rechts = B().DuebelRechts();
  const double yMax = hinten.y + 200, yMin = vorn.y - 210, xMin = links.x - 220, xMax = rechts.x + 230;
  const auto polys = Of<cad::TLWPolyline_>(Named(u"Beton"));
  ASSERT_EQ(polys.size(), 1u);
  const geo::TPointList pts = polys[0]->VertexList().ToPointList();
  ASSERT_EQ(pts.size(), 5u);
  ExpectPoint(pts[0], {xMin, yMax, 0}, "C1");
  ExpectPoint(pts[1], {xMax, yMax, 0}, "C2");
  ExpectPoint(pts[2], {xMax, yMin, 0}, "C3");
  ExpectPoint(pts[3], {xMin, yMin, 0}, "C4");
  ExpectPoint(pts[4], {xMin, yMax, 0}, "closed");
  struct Kette {
    int id;
    const char* text;
  } ketten[] = {{1, "200"}, {2, "210"}, {3, "220"}, {4, "230"}};
  for (const Kette& k : ketten) {
    const auto c = WithId(k.id);
    ASSERT_EQ(c.size(), 1u) << k.id;
    EXPECT_EQ(U8(TextOf(c[0])), std::string("\\fArial|b1; ") + k.text + " ") << k.id;
    EXPECT_EQ(WithId(-k.id).size(), 1u) << k.id;
  }
  EXPECT_FALSE(D().LegendeSichtbar());
  // The top chain lies 75 left of the member; its extension at B starts at
  // the member's corner.
  const auto linien = Of<cad::TLine_>(WithId(-1)[0]);
  ASSERT_EQ(linien.size(), 3u);
  ExpectPoint(linien[0]->P1(), {hinten.x, hinten.y, 1}, "extension at A from the anchor");
  ExpectPoint(linien[0]->P2(), {xMin - 75, hinten.y, 1}, "A1");
  ExpectPoint(linien[1]->P1(), {xMin, yMax, 1}, "extension at B from the corner");
  ExpectPoint(linien[2]->P1(), {xMin - 71, hinten.y, 1}, "A2");
  ExpectPoint(linien[2]->P2(), {xMin - 71, yMax, 1}, "B2");
}

TEST_F(Drawing, AnEdgeBeyond750IsDrawnAt750WithAnAsteriskAndTheLegend) {
  B().SetRandOben(true);
  B().SetRandAbstandOben(2000);
  Draw(TGrafikAnsicht::gaOben);
  const geo::TPointList pts = Of<cad::TLWPolyline_>(Named(u"Beton"))[0]->VertexList().ToPointList();
  double yMax = -1e9;
  for (const TPoint3D& p : pts) yMax = std::max(yMax, p.y);
  EXPECT_DOUBLE_EQ(yMax, 750);
  ASSERT_EQ(WithId(1).size(), 1u);
  EXPECT_EQ(U8(TextOf(WithId(1)[0])), "\\fArial|b1; 2.000* ");
  EXPECT_TRUE(D().LegendeSichtbar());

  // Back within reach: no asterisk, and the next rebuild hides the legend.
  B().SetRandAbstandOben(300);
  D().ZeichneAlles();
  EXPECT_EQ(U8(TextOf(WithId(1)[0])), "\\fArial|b1; 300 ");
  EXPECT_FALSE(D().LegendeSichtbar());
}

// ---- plate ----------------------------------------------------------------------

TEST_F(Drawing, PlateThicknessIsDrawnWithin3And1000AndItsChainKeepsTheRealValue) {
  B().SetBerechneAnkerplattenDicke(false);
  struct Fall {
    double t, gezeichnet;
    const char* text;
    bool legende;
  } faelle[] = {{2, 3, "2*", true}, {20, 20, "20", false}, {1500, 1000, "1500*", true}};
  for (const Fall& f : faelle) {
    B().SetAnkerplattenDicke(f.t);
    Draw(TGrafikAnsicht::ga3D);
    EXPECT_DOUBLE_EQ(D().AnkerplatteZ(), f.gezeichnet);
    const auto platte = Of<cad::TLWPolyline_>(Named(u"Ankerplatte"));
    ASSERT_EQ(platte.size(), 1u);
    EXPECT_DOUBLE_EQ(platte[0]->Thickness(), -f.gezeichnet);
    ASSERT_EQ(WithId(8).size(), 1u);
    EXPECT_EQ(U8(TextOf(WithId(8)[0])), std::string("\\fArial|b1; ") + f.text + " ");
    EXPECT_EQ(D().LegendeSichtbar(), f.legende) << f.t;
    // The chain runs from the plate's front right corner down by t - 1.
    const auto linie = Of<cad::TLine_>(WithId(-8)[0]);
    ASSERT_EQ(linie.size(), 3u);
    EXPECT_NEAR(geo::Distance3D(linie[0]->P1(), linie[1]->P1()), f.gezeichnet - 1, 1e-9);
  }
}

TEST_F(Drawing, FrontViewChainsStandInTheFrontPlaneAndAThinMemberIsDrawn50Deep) {
  B().SetBerechneAnkerplattenDicke(false);
  B().SetAnkerplattenDicke(21);
  B().SetBetondicke(40);
  Draw(TGrafikAnsicht::gaVorn);
  const double x = D().AnkerplatteX(), y = D().AnkerplatteY();
  // Plate thickness: A = (x/2, -y/2, 0), B = A - (0, 0, 20); offset side
  // (1, 0, 0), dimension line 46 out; the text turned by 90 moves 15 along x
  // and 1 toward the viewer: T = (x/2 + 61, -y/2 - 1, -10 + 2).
  const auto dicke = WithId(8);
  ASSERT_EQ(dicke.size(), 1u);
  const auto t = Of<cad::TMText_>(dicke[0]);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(U8(t[0]->TextStr()), "\\fArial|b1; 21 ");
  EXPECT_EQ(t[0]->Flag71(), 7);
  ExpectPoint(t[0]->Extrusion(), {0, -1, 0}, "text faces the front");
  const TPoint3D w = World(*t[0]);
  EXPECT_NEAR(w.x, x / 2 + 61, 1e-3);
  EXPECT_NEAR(w.y, -y / 2 - 1, 1e-3);
  EXPECT_NEAR(w.z, -8, 1e-3);
  EXPECT_EQ(Of<cad::TLine_>(dicke[0]).size(), 4u) << "frame";
  // Member thickness 40 drawn 50 deep: the chain states 40 with "*".
  const auto beton = WithId(5);
  ASSERT_EQ(beton.size(), 1u);
  EXPECT_EQ(U8(TextOf(beton[0])), "\\fArial|b1; 40* ");
  EXPECT_TRUE(D().LegendeSichtbar());
  EXPECT_DOUBLE_EQ(Of<cad::TLWPolyline_>(Named(u"Beton"))[0]->Thickness(), -50);
  // Plan chains of the plate stay out of the front view.
  EXPECT_TRUE(WithId(6).empty());
  EXPECT_TRUE(WithId(7).empty());
}

TEST_F(Drawing, ValuesAreShownInMillimetresKilonewtonsAndKilonewtonMetres) {
  B().SetBetondicke(180);
  B().SetDuebelGruppe(design::dg_4);
  B().SetAchsAbstandY(125);
  B().SetLastVy_d(-2500);    // N
  B().SetLastMx_g(3400000);  // Nmm
  B().SetLastMz_q(-1200000);
  B().SetLastN_q(750);
  struct Fall {
    int32_t id;
    double wert;
    const char* einheit;
  } faelle[] = {{kIdBetondicke, 180, "mm"}, {kIdAchsAbstandY, 125, "mm"}, {kIdLastVyD, -2.5, "kN"},
                {kIdLastMxG, 3.4, "kNm"},   {kIdLastMzQ, -1.2, "kNm"},    {kIdLastNQ, 0.75, "kN"}};
  for (const Fall& f : faelle) {
    EXPECT_DOUBLE_EQ(D().AnzeigeWert(f.id), f.wert) << f.id;
    EXPECT_EQ(U8(FasteningDrawing::Einheit(f.id)), f.einheit) << f.id;
  }
  EXPECT_TRUE(std::isnan(D().AnzeigeWert(11)));
  EXPECT_TRUE(std::isnan(D().AnzeigeWert(-20)));
  EXPECT_EQ(U8(FasteningDrawing::Einheit(19)), "");
}

TEST_F(Drawing, ThePlateThicknessIsEditableOnlyWhileTheUserSetsIt) {
  B().SetBerechneAnkerplattenDicke(true);
  EXPECT_FALSE(D().Editierbar(kIdPlattenDicke));
  EXPECT_TRUE(D().Editierbar(kIdPlattenBreite));
  EXPECT_TRUE(D().Editierbar(kIdLastMzQ));
  EXPECT_FALSE(D().Editierbar(11));
  EXPECT_FALSE(D().Editierbar(-6));
  B().SetBerechneAnkerplattenDicke(false);
  EXPECT_TRUE(D().Editierbar(kIdPlattenDicke));
}

// ---- dimension chains ---------------------------------------------------------

TEST_F(Drawing, AChainSplitsIntoPickableTextNonPickableFaceAndLinesWithArrows) {
  Draw(TGrafikAnsicht::gaOben);
  const double x = D().AnkerplatteX(), y = D().AnkerplatteY();
  // Plate width: A = (-x/2, -y/2), B = (x/2, -y/2): d = (-1, 0, 0), offset
  // side n = (0, -1, 0), so the dimension line lies at -y/2 - 71.
  const auto text = WithId(6);
  ASSERT_EQ(text.size(), 1u);
  EXPECT_TRUE(text[0]->ShellFang);
  EXPECT_EQ(U8(text[0]->Name()), "Masskette");
  const auto texte = Of<cad::TMText_>(text[0]);
  ASSERT_EQ(texte.size(), 2u);
  EXPECT_TRUE(texte[0]->Visibility());
  EXPECT_FALSE(texte[1]->Visibility());
  ExpectPoint(texte[0]->P1(), {0, -y / 2 - 71, 2}, "text at the middle, 2 above");
  EXPECT_EQ(Of<cad::TLine_>(text[0]).size(), 4u) << "frame";
  // The direction angle 180 lies in 60..240: turned by 180.
  EXPECT_NEAR(std::fmod(texte[0]->Angle(), 360.0), 0, 1e-9);

  TUniversalCADObject* flaeche = nullptr;
  auto* gruppe = Named(u"Gruppe_Ankerplatte")->ChildList();
  for (int32_t i = 0; i + 1 < gruppe->Count(); ++i)
    if (gruppe->Items(i)->ID() == 6) flaeche = gruppe->Items(i + 1);
  ASSERT_NE(flaeche, nullptr);
  EXPECT_EQ(U8(flaeche->Name()), "Masskette_Editflaeche");
  EXPECT_FALSE(flaeche->ShellFang);
  ASSERT_EQ(Of<cad::TSolid_>(flaeche).size(), 1u);

  const auto linien = WithId(-6);
  ASSERT_EQ(linien.size(), 1u);
  const auto l = Of<cad::TLine_>(linien[0]);
  ASSERT_EQ(l.size(), 3u);
  ExpectPoint(l[0]->P2(), {-x / 2, -y / 2 - 75, 0}, "A1");
  ExpectPoint(l[2]->P1(), {-x / 2, -y / 2 - 71, 0}, "A2");
  ExpectPoint(l[2]->P2(), {x / 2, -y / 2 - 71, 0}, "B2");
  // Arrow heads: no shaft, tip 7 long, both ending at the line's ends.
  const auto pfeile = Of<cad::TArrow_>(linien[0]);
  ASSERT_EQ(pfeile.size(), 2u);
  ExpectPoint(World(*pfeile[0]), {-x / 2 + 7, -y / 2 - 71, 0}, "first arrow starts 7 inside");
  ExpectPoint(pfeile[0]->Extrusion(), {-1, 0, 0}, "and points out along d");
  ExpectPoint(World(*pfeile[1]), {x / 2 - 7, -y / 2 - 71, 0}, "second arrow");
  ExpectPoint(pfeile[1]->Extrusion(), {1, 0, 0}, "points along -d");
}

TEST_F(Drawing, ChainTextsNeverReadUpsideDownAndNegativeAnglesAttachMiddleLeft) {
  Draw(TGrafikAnsicht::gaOben);
  struct Fall {
    TPoint3D a, b;
    int winkel;
    double drehung;
    uint8_t anhang;
  } faelle[] = {
      {{0, 100, 0}, {0, 0, 0}, 0, 270, 5},   // direction 90: turned
      {{100, 100, 0}, {0, 0, 0}, 0, 45, 5},  // 45 stays
      {{100, 0, 0}, {0, 0, 0}, 0, 0, 5},    {{0, 0, 100}, {0, 0, 0}, -30, -30, 4}, {{0, 0, 100}, {0, 0, 0}, 30, 30, 5},
  };
  int id = 90;
  for (const Fall& f : faelle) {
    D().ZeichneMasskette(id, f.a, f.b, 100, 50, f.winkel, 0, 0, 32);
    const auto c = WithId(id);
    ASSERT_EQ(c.size(), 1u);
    const auto t = Of<cad::TMText_>(c[0]);
    ASSERT_FALSE(t.empty());
    EXPECT_NEAR(t[0]->Angle(), f.drehung, 1e-9) << id;
    EXPECT_EQ(t[0]->Flag71(), f.anhang) << id;
    ++id;
  }
  // Coinciding points have no direction: no chain at all.
  D().ZeichneMasskette(99, {5, 5, 0}, {5, 5, 0}, 0, 50, 0, 0, 0, 32);
  EXPECT_TRUE(WithId(99).empty());
}

// ---- anchors --------------------------------------------------------------------

TEST_F(Drawing, StandOffDrawsTheNutUnderThePlateAndWithClampingASecondOnTheConcrete) {
  B().SetAbstandsmontage(true);
  B().SetMontageAbstand(40);
  const double d = B().Duebel().d();
  ASSERT_GT(d, 0);
  struct Fall {
    bool abstand, geklemmt;
    std::vector<double> muttern;  // z of each nut, its thickness's sign
  } faelle[] = {
      {false, false, {}},
      {true, false, {-1}},
      {true, true, {-1, +1}},
  };
  for (const Fall& f : faelle) {
    B().SetAbstandsmontage(f.abstand);
    B().SetGeklemmt(f.geklemmt);
    Draw(TGrafikAnsicht::gaVorn);
    const double z = D().AnkerplatteZ(), m = D().MontageAbstand();
    EXPECT_DOUBLE_EQ(m, f.abstand ? 40 : 0);
    const int anzahl = B().DuebelList().Count();
    std::vector<cad::TCircle_*> muttern;
    for (auto* c : Of<cad::TCircle_>(Named(u"Duebel")))
      if (c->Segments() == 6) muttern.push_back(c);
    ASSERT_EQ(muttern.size(), f.muttern.size() * anzahl) << f.abstand << f.geklemmt;
    for (size_t k = 0; k < f.muttern.size(); ++k) {
      const double s = f.muttern[k];
      cad::TCircle_* nut = muttern[k];
      // Down from the plate's underside, or up from the concrete surface.
      EXPECT_DOUBLE_EQ(World(*nut).z, s < 0 ? -z : -(z + m));
      EXPECT_DOUBLE_EQ(nut->Thickness(), s * 3 * d / 4);
      EXPECT_DOUBLE_EQ(nut->Radius(), 0.9 * d);
    }
  }
}

TEST_F(Drawing, AnchorsCarryTheirNumbersAndTheFirstRowAndColumnTheirSpacings) {
  B().SetAnkerplattenBreite(500);
  B().SetAnkerplattenLaenge(400);
  B().SetDuebelGruppe(design::dg_6h);
  B().SetAchsAbstandX(150);
  B().SetAchsAbstandY(120);
  Draw(TGrafikAnsicht::gaOben);
  auto& dl = B().DuebelList();
  ASSERT_EQ(dl.Count(), 6);
  // Rows at y = 60 and -60, columns at x = -150, 0, 150; anchor 0 at
  // (-150, 60). Row chains (anchors 1, 2 after 0) lie 75 beyond the plate's
  // +y side: offset 400/2 - 60 + 75 = 215, dimension line at 60 + 211 = 271.
  // The column chain (anchor 3 below 0) lies 75 beyond the -x side: offset
  // -150 + 500/2 + 75 = 175, line at -150 - 171 = -321.
  const auto reihe = WithId(9), spalte = WithId(10);
  ASSERT_EQ(reihe.size(), 2u);
  ASSERT_EQ(spalte.size(), 1u);
  for (auto* c : reihe) EXPECT_EQ(U8(TextOf(c)), "\\fArial|b1; 150 ");
  EXPECT_EQ(U8(TextOf(spalte[0])), "\\fArial|b1; 120 ");
  const auto r0 = Of<cad::TLine_>(WithId(-9)[0]);
  ASSERT_EQ(r0.size(), 3u);
  ExpectPoint(r0[2]->P1(), {0, 271, 1}, "row chain A2");
  ExpectPoint(r0[2]->P2(), {-150, 271, 1}, "row chain B2");
  const auto s0 = Of<cad::TLine_>(WithId(-10)[0]);
  ASSERT_EQ(s0.size(), 3u);
  ExpectPoint(s0[2]->P1(), {-321, -60, 1}, "column chain A2");
  ExpectPoint(s0[2]->P2(), {-321, 60, 1}, "column chain B2");
  const auto texte = Of<cad::TMText_>(Named(u"Duebel"));
  ASSERT_EQ(static_cast<int>(texte.size()), dl.Count());
  for (int32_t i = 0; i < dl.Count(); ++i) {
    EXPECT_EQ(U8(texte[i]->TextStr()), "\\fArial|b0|i0|c0|p34;" + std::to_string(i + 1));
    const auto p = dl.GetItem(i).DPoint();
    ExpectPoint(texte[i]->P1(), {p.x + 20, p.y - 20, 5}, "number beside the anchor");
  }
}

TEST_F(Drawing, SlottedHolesFollowTheirDirectionAndKeepADefaultWidthWithoutAnAnchor) {
  // Two anchors in a row, slotted-hole type 3: the first slot horizontal,
  // the second vertical.
  B().SetDuebelGruppe(design::dg_2h);
  B().SetLanglochTyp(3);
  struct Fall {
    bool anker;
    double d;
    size_t schaefte;
  } faelle[] = {{true, B().Duebel().d(), 2}, {false, 10, 0}};
  for (const Fall& f : faelle) {
    if (!f.anker) B().SetDuebel(design::TDuebel());
    Draw(TGrafikAnsicht::gaOben);
    auto& dl = B().DuebelList();
    ASSERT_EQ(dl.Count(), 2);
    TUniversalCADObject* duebel = Named(u"Duebel");
    EXPECT_EQ(Of<cad::TCircle_>(duebel).size(), f.schaefte) << "shafts";
    EXPECT_EQ(Of<cad::TMText_>(duebel).size(), f.schaefte) << "numbers";
    const auto slots = Of<cad::TLWPolyline_>(duebel);
    ASSERT_EQ(slots.size(), 2u);
    const double d = f.d;
    // A slot 3d long and d wide: straight sides from -d to d, half circles
    // (bulge -1) at the ends; the vertical one turned by 90 degrees.
    const auto p0 = dl.GetItem(0).DPoint(), p1 = dl.GetItem(1).DPoint();
    const geo::TPointList h = slots[0]->VertexList().ToPointList();
    const geo::TPointList v = slots[1]->VertexList().ToPointList();
    ASSERT_EQ(h.size(), 4u);
    ASSERT_EQ(v.size(), 4u);
    ExpectPoint(h[0], {p0.x - d, p0.y + d / 2, 0}, "horizontal slot, first point");
    ExpectPoint(h[2], {p0.x + d, p0.y - d / 2, 0}, "horizontal slot, third point");
    ExpectPoint(v[0], {p1.x - d / 2, p1.y - d, 0}, "vertical slot, first point");
    ExpectPoint(v[2], {p1.x + d / 2, p1.y + d, 0}, "vertical slot, third point");
    EXPECT_TRUE(slots[0]->hasBulges());
    EXPECT_EQ(slots[0]->ZQFlag(), 7);
    EXPECT_DOUBLE_EQ(slots[0]->Thickness(), 1);
  }
}

TEST_F(Drawing, ProfilesDrawTheirSectionTurnedAndMovedOrATubeAsARing) {
  B().SetProfilPositionX(10);
  B().SetProfilPositionY(-20);
  B().SetProfilWinkel(90);
  struct Fall {
    design::TProfil typ;
    double breite, hoehe, dicke;
    size_t punkte;
  } faelle[] = {{design::pf_StabFlach, 100, 40, 10, 4},
                {design::pf_HEB, 100, 100, 10, 16},
                {design::pf_RohrRechteck, 80, 60, 5, 10},
                {design::pf_RohrKreis, 60, 60, 4, 1}};
  for (const Fall& f : faelle) {
    B().SetProfilTyp(f.typ);
    B().SetProfilBreite(f.breite);
    B().SetProfilHoehe(f.hoehe);
    B().SetProfilDicke(f.dicke);
    Draw(TGrafikAnsicht::ga3D);
    TUniversalCADObject* profil = Named(u"Profil");
    ASSERT_NE(profil, nullptr);
    if (f.punkte == 1) {
      const auto ring = Of<cad::TCircle_>(profil);
      ASSERT_EQ(ring.size(), 1u);
      EXPECT_DOUBLE_EQ(ring[0]->Radius(), 30);
      EXPECT_DOUBLE_EQ(ring[0]->Angle(), 26) << "inner radius = radius - wall";
      EXPECT_EQ(ring[0]->ZQFlag(), 3);
      ExpectPoint(World(*ring[0]), {10, -20, 0}, "ring at the profile position");
      continue;
    }
    const auto k = Of<cad::TLWPolyline_>(profil);
    ASSERT_EQ(k.size(), 1u);
    const geo::TPointList p = k[0]->VertexList().ToPointList();
    ASSERT_EQ(p.size(), f.punkte);
    // First point (-b, h) turned by 90 degrees is (-h, -b), then moved.
    ExpectPoint(p[0], {10 - f.hoehe / 2, -20 - f.breite / 2, 0}, "first point");
    EXPECT_DOUBLE_EQ(k[0]->Thickness(), 20);
    EXPECT_EQ(U8(k[0]->PrivateBrush()), "Metall_Profil");
  }
}

// ---- loads --------------------------------------------------------------------

TEST_F(Drawing, EachViewShowsOnlyItsLoadSymbolsOfTheCurrentKind) {
  using A = TGrafikAnsicht;
  struct Fall {
    design::TLastArt art;
    A ansicht;
    std::set<int32_t> ids;
  } faelle[] = {
      {design::laBemessung, A::ga3D, {20, 21, 22, 23, 24, 25}},
      {design::laBemessung, A::gaOben, {20, 21, 23, 24}},
      {design::laBemessung, A::gaVorn, {20, 22, 23, 25}},
      {design::laCharakteristisch, A::gaOben, {26, 27, 29, 30, 32, 33, 35, 36}},
      {design::laCharakteristisch, A::gaVorn, {26, 28, 29, 31, 32, 34, 35, 37}},
      {design::laCharakteristisch, A::ga3D, {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37}},
  };
  for (const Fall& f : faelle) {
    B().SetLastArt(f.art);
    Draw(f.ansicht);
    EXPECT_EQ(LoadIds(), f.ids) << static_cast<int>(f.ansicht) << " kind " << f.art;
    EXPECT_EQ(CountNamed(u"Gruppe_Lasten"), 1);
  }
  // The variable loads in the characteristic kind are coloured apart.
  ASSERT_EQ(WithId(kIdLastVxQ).size(), 1u);
  EXPECT_EQ(Of<cad::TArrow_>(WithId(kIdLastVxQ)[0])[0]->ColIndex(), 161);
  EXPECT_EQ(Of<cad::TArrow_>(WithId(kIdLastVxG)[0])[0]->ColIndex(), 7);
}

// Every label of a variable load (light blue) lies on a dark face of its own,
// in the same construction (so the face finds the load's hint too); the
// labels of design and permanent loads (black) have none.
TEST_F(Drawing, VariableLoadLabelsLieOnADarkFaceOtherLabelsOnNone) {
  for (const TGrafikAnsicht a : {TGrafikAnsicht::ga3D, TGrafikAnsicht::gaOben, TGrafikAnsicht::gaVorn}) {
    for (const design::TLastArt art : {design::laBemessung, design::laCharakteristisch}) {
      SCOPED_TRACE(static_cast<int>(a) * 10 + art);
      B().SetLastArt(art);
      Draw(a);
      for (const int32_t id : LoadIds()) {
        SCOPED_TRACE(id);
        ASSERT_EQ(WithId(id).size(), 1u);
        const TUniversalCADObject* c = WithId(id)[0];
        const auto texte = Of<cad::TMText_>(c);
        const auto flaechen = Of<cad::TSolid_>(c);
        ASSERT_FALSE(texte.empty());
        const bool veraenderlich = id >= kIdLastVxQ;
        for (const cad::TMText_* t : texte) EXPECT_EQ(t->ColIndex(), veraenderlich ? kFarbeLastVeraenderlich : 7);
        EXPECT_EQ(flaechen.size(), veraenderlich ? texte.size() : 0u);
        for (const cad::TSolid_* f : flaechen) EXPECT_EQ(f->ColIndex(), kFarbeLastVeraenderlichGrund);
      }
    }
  }
}

TEST_F(Drawing, ForceArrowsFollowTheSignAndLabelsShowTheAbsoluteValue) {
  B().SetLastArt(design::laBemessung);
  struct Fall {
    double vx;
    TPoint3D start_relativ;  // arrow origin from the symbol point
    TPoint3D richtung;
    const char* text;
  } faelle[] = {
      {-5000, {75, 0, 0}, {-1, 0, 0}, "\\fArial|b1;5 \\fKartika|b0;kN"},
      {0, {0, 0, 0}, {1, 0, 0}, "\\fArial|b1;0 \\fKartika|b0;kN"},
      {12345, {0, 0, 0}, {1, 0, 0}, "\\fArial|b1;12,35 \\fKartika|b0;kN"},
  };
  for (const Fall& f : faelle) {
    B().SetLastVx_d(f.vx);
    Draw(TGrafikAnsicht::gaOben);
    const double px = B().ProfilPositionX(), py = B().ProfilPositionY(), hx = B().AnkerplattenBreite() / 2;
    const TPoint3D p{px + hx + 275, py, 25};
    const auto c = WithId(kIdLastVxD);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(U8(c[0]->Name()), "Last_Vxd");
    const auto pfeil = Of<cad::TArrow_>(c[0]);
    ASSERT_EQ(pfeil.size(), 1u);
    const TPoint3D start = World(*pfeil[0]);
    ExpectPoint(start, geo::VectorAdd(p, f.start_relativ), "arrow origin");
    ExpectPoint(pfeil[0]->Extrusion(), f.richtung, "arrow direction");
    // Shaft 59 + tip 16: the tip of a negative arrow ends at the symbol point.
    ExpectPoint(geo::VectorAdd(start, geo::VectorScale(f.richtung, 75)), f.vx < 0 ? p : geo::VectorAdd(p, {75, 0, 0}),
                "tip");
    EXPECT_EQ(U8(TextOf(c[0])), f.text);
  }
}

TEST_F(Drawing, MomentSymbolsTurnAboutTheirAxisAtTheirPoint) {
  B().SetLastArt(design::laBemessung);
  B().SetLastMy_d(-2500000);
  Draw(TGrafikAnsicht::ga3D);
  const double px = B().ProfilPositionX(), py = B().ProfilPositionY(), hy = B().AnkerplattenLaenge() / 2;
  const auto c = WithId(kIdLastMyD);
  ASSERT_EQ(c.size(), 1u);
  const auto pfeil = Of<cad::TRoundArrow_>(c[0]);
  ASSERT_EQ(pfeil.size(), 1u);
  ExpectPoint(World(*pfeil[0]), {px, py - hy - 225, 25}, "at its point");
  ExpectPoint(pfeil[0]->Extrusion(), {0, -1, 0}, "axis reversed for a negative moment");
  EXPECT_EQ(U8(TextOf(c[0])), "\\fArial|b1;2,5 \\fKartika|b0;kNm");
}

// In the front view the symbols beside the plate stand over the member's
// right side and their labels run downwards: a member reaching out to them
// (an edge distance beyond the plate) put "5 kN" on the depth chain. They
// move out beyond the member and its chain, by the gap and no further; where
// nothing is in the way they stay at their points.
TEST_F(Drawing, FrontViewLabelsBesideThePlateClearTheMemberAndItsDepthChain) {
  struct Fall {
    design::TLastArt art;
    double breite;
    bool rand_rechts;
    double randabstand;
  } faelle[] = {
      {design::laBemessung, 200, true, 300},        {design::laBemessung, 300, true, 480},
      {design::laCharakteristisch, 200, true, 300}, {design::laCharakteristisch, 300, false, 0},
      {design::laBemessung, 300, false, 0},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(::testing::Message() << "kind " << f.art << " width " << f.breite << " edge " << f.randabstand);
    B().SetLastArt(f.art);
    B().SetLastVx_d(5000);
    B().SetLastVx_g(2000);
    B().SetLastVx_q(1000);
    B().SetAnkerplattenBreite(f.breite);
    B().SetRandRechts(f.rand_rechts);
    if (f.rand_rechts) B().SetRandAbstandRechts(f.randabstand);
    Draw(TGrafikAnsicht::gaVorn);
    TPoint3D bmin = cad::kExtentsResetMin, bmax = cad::kExtentsResetMax;
    Named(u"Gruppe_Beton")->UpdateLimits(bmax, bmin, true);
    ASSERT_LT(bmin.x, bmax.x);
    double links = 1e9;
    int geprueft = 0;
    for (int32_t id : {kIdLastVxD, kIdLastMxD, kIdLastVxG, kIdLastMxG, kIdLastVxQ, kIdLastMxQ}) {
      for (TUniversalCADObject* c : WithId(id)) {
        TPoint3D smin = cad::kExtentsResetMin, smax = cad::kExtentsResetMax;
        c->UpdateLimits(smax, smin, true);
        ++geprueft;
        links = std::min(links, smin.x);
        const bool ueberlappt = smin.x < bmax.x && smax.x > bmin.x && smin.z < bmax.z && smax.z > bmin.z;
        EXPECT_FALSE(ueberlappt) << U8(c->Name()) << " x " << smin.x << ".." << smax.x << " z " << smin.z << ".."
                                 << smax.z << " member and chain up to x " << bmax.x;
      }
    }
    EXPECT_EQ(geprueft, f.art == design::laBemessung ? 2 : 4);
    // Moved no further than the gap beyond the member and its chain; a
    // symbol that is not moved starts at the point the drawing gives it.
    const double hx = f.breite / 2, px = B().ProfilPositionX();
    const double eigen = px + hx + (f.art == design::laBemessung ? 225 : 200) - 24;
    EXPECT_LE(links, std::max(eigen, bmax.x + 20) + 1e-6);
    // The tension arrow stands above the plate in this view.
    EXPECT_EQ(WithId(f.art == design::laBemessung ? kIdLastND : kIdLastNG).size(), 1u);
  }
}

TEST_F(Drawing, SwitchingTheLoadKindReplacesEverySymbol) {
  B().SetLastArt(design::laBemessung);
  Draw(TGrafikAnsicht::ga3D);
  ASSERT_EQ(LoadIds().size(), 6u);
  B().SetLastArt(design::laCharakteristisch);
  D().ZeichneAlles();
  for (int32_t id = kIdLastVxD; id <= kIdLastMzD; ++id) EXPECT_TRUE(WithId(id).empty()) << id;
  EXPECT_EQ(LoadIds().size(), 12u);
  B().SetLastArt(design::laBemessung);
  D().ZeichneAlles();
  EXPECT_EQ(LoadIds().size(), 6u);
  EXPECT_EQ(CountNamed(u"Gruppe_Lasten"), 1);
}

// ---- the report pictures ----------------------------------------------------

TEST_F(Drawing, ReportPicturesDrawChainsOnlyForGeometryAndLoadsOnlyForLoads) {
  D().SetGrafikAnsicht(TGrafikAnsicht::ga3D);
  D().ZeichneFuerAusdruck(TGrafikModus::gmGeometrie);
  EXPECT_EQ(WithId(6).size(), 1u);
  EXPECT_EQ(WithId(5).size(), 1u);
  EXPECT_EQ(Named(u"Gruppe_Lasten"), nullptr);
  D().ZeichneFuerAusdruck(TGrafikModus::gmLast);
  EXPECT_TRUE(WithId(6).empty());
  EXPECT_TRUE(WithId(5).empty());
  EXPECT_FALSE(LoadIds().empty());
  EXPECT_NE(Named(u"Gruppe_Duebel"), nullptr);
  // The groups in their order.
  std::vector<std::string> gruppen;
  auto* ebene = doc_.CurrentFloor->ChildList();
  for (int32_t i = 0; i < ebene->Count(); ++i) gruppen.push_back(U8(ebene->Items(i)->Name()));
  EXPECT_EQ(gruppen, (std::vector<std::string>{"Gruppe_Licht", "Gruppe_Ankerplatte", "Gruppe_Beton", "Gruppe_Duebel",
                                               "Gruppe_Profil", "Gruppe_Koordinatensystem", "Gruppe_Lasten"}));
}

// ---- drawn from a snapshot ----------------------------------------------------

// A drawing of the backend's snapshot is the drawing bound to the backend:
// the same groups and constructions with the same ids, entities and texts.
TEST_F(Drawing, TheSnapshotOfADesignDrawsAsTheBackend) {
  B().SetDuebelGruppe(design::dg_6h);
  B().SetAnkerplattenBreite(500);
  B().SetAnkerplattenLaenge(400);
  B().SetRandOben(true);
  B().SetRandAbstandOben(2000);
  B().SetRandLinks(true);
  B().SetRandAbstandLinks(120);
  B().SetLanglochTyp(5);
  B().SetLastArt(design::laCharakteristisch);
  B().SetLastN_g(4000);
  B().SetLastVx_q(1500);
  B().SetAbstandsmontage(true);
  B().SetMontageAbstand(30);
  auto bild = [](const cad::TCAD_Document& doc) {
    std::vector<std::string> r;
    // Negative ids are the document's running numbers of unnamed objects.
    Walk(doc.FloorList(), [&](TUniversalCADObject* o) {
      std::string z = U8(o->Name()) + " #" + (o->ID() >= 0 ? std::to_string(o->ID()) : std::string("-")) + " t" +
                      std::to_string(o->TypID());
      if (o->Entities() != nullptr) {
        z += " e" + std::to_string(o->Entities()->Count());
        for (auto* t : Of<cad::TMText_>(o)) z += " '" + U8(t->TextStr()) + "'";
        for (int32_t i = 0; i < o->Entities()->Count(); ++i) {
          const TPoint3D p = World(*o->Entities()->GetEntity(i));
          z += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + ")";
        }
      }
      r.push_back(z);
    });
    return r;
  };
  for (TGrafikAnsicht a : {TGrafikAnsicht::ga3D, TGrafikAnsicht::gaOben, TGrafikAnsicht::gaVorn}) {
    SCOPED_TRACE(static_cast<int>(a));
    D().SetZufall(4711);
    Draw(a);
    cad::TCAD_Document doc2;
    FasteningDrawing zweite(doc2, B().Snapshot());
    zweite.SetZufall(4711);
    zweite.SetGrafikAnsicht(a);
    zweite.ZeichneAlles();
    EXPECT_EQ(bild(doc2), bild(doc_));
    EXPECT_EQ(zweite.LegendeSichtbar(), D().LegendeSichtbar());
    EXPECT_EQ(zweite.MontageAbstand(), D().MontageAbstand());
  }
}

}  // namespace
}  // namespace fastening_drawing_test
}  // namespace velta::app
