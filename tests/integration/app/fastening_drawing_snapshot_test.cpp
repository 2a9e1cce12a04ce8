// The fastening drawing of a small design snapshot filled by hand: no
// installation, no catalogue and no calculation library. The chains and
// symbols show the values the fixture put in.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/drawing/fastening_drawing.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/text.h"
#include "design/model/design_snapshot.h"
#include "objectstore/universal_object.h"
#include "platform/text.h"

namespace velta::app::snapshot_drawing {
namespace fastening_drawing_snapshot_test {

using cad::TUniversalCADObject;

// A plate of 300 x 200 x 20 mm with two anchors M12 100 mm either side of
// its centre (spacing 200 mm), the second in a horizontal slotted hole, on a
// member 160 mm thick whose upper edge lies 120 mm beyond the anchors;
// design loads N = 5 kN and Mz = 0.3 kNm.
class DrawingOfASnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    design::TEingabe e = werte_.SchreibeEingabe();
    e.SetAnkerplattenBreite(300);
    e.SetAnkerplattenLaenge(200);
    e.SetAnkerplattenDicke(20);
    e.Seth(160);
    e.SetDuebelGruppenTyp(design::dg_2h);
    e.Setsx(200);
    e.SetRandOben(true);
    e.Setc_oben(120);
    werte_.SetAnkerplattenPunkte(design::BerechneAnkerplattenPunkte(e));
    werte_.SetLast('d', 0, 5000);
    werte_.SetLast('d', 5, 300000);
    werte_.SetAnker({{{-100, 0}, 2500, 0, design::lr_Keine}, {{100, 0}, 2500, 0, design::lr_h}});
    design::TDuebel d(&duebel_);
    d.SetDouble(design::DuebelId::d, 12);
    werte_.SetDuebel(d);
  }

  std::vector<TUniversalCADObject*> MitId(const cad::TCAD_Document& doc, int32_t id) const {
    std::vector<TUniversalCADObject*> r;
    Durchlaufe(doc.FloorList(), [&](TUniversalCADObject* o) {
      if (o->TypID() == cad::kTypConstruction && o->ID() == id) r.push_back(o);
    });
    return r;
  }
  TUniversalCADObject* Namens(const cad::TCAD_Document& doc, const std::u16string& name) const {
    TUniversalCADObject* r = nullptr;
    Durchlaufe(doc.FloorList(), [&](TUniversalCADObject* o) {
      if (r == nullptr && o->Name() == name) r = o;
    });
    return r;
  }
  static std::string SichtbarerText(const TUniversalCADObject* c) {
    for (int32_t i = 0; i < c->Entities()->Count(); ++i) {
      if (auto* t = dynamic_cast<cad::TMText_*>(c->Entities()->GetEntity(i)); t && t->Visibility()) {
        return platform::Utf16ToUtf8(t->TextStr());
      }
    }
    return "<none>";
  }
  template <typename F>
  static void Durchlaufe(cad::TUniversalCADList* l, const F& f) {
    if (l == nullptr) return;
    for (int32_t i = 0; i < l->Count(); ++i) {
      TUniversalCADObject* o = l->Items(i);
      f(o);
      Durchlaufe(o->ChildList(), f);
    }
  }
  std::set<int32_t> Lastsymbole(const cad::TCAD_Document& doc) const {
    std::set<int32_t> r;
    TUniversalCADObject* g = Namens(doc, u"Gruppe_Lasten");
    if (g == nullptr) return r;
    for (int32_t i = 0; i < g->ChildList()->Count(); ++i) {
      const int32_t id = g->ChildList()->Items(i)->ID();
      if (id >= kIdLastVxD && id <= kIdLastMzQ) r.insert(id);
    }
    return r;
  }

  store::TUniversalObject duebel_;
  design::DesignSnapshotBuilder werte_;
};

TEST_F(DrawingOfASnapshot, ChainsShowTheSnapshotsLengths) {
  cad::TCAD_Document doc;
  FasteningDrawing z(doc, werte_.Snapshot());
  z.SetZufall(1);
  z.SetGrafikAnsicht(TGrafikAnsicht::gaOben);
  z.ZeichneAlles();
  EXPECT_EQ(z.AnkerplatteX(), 300);
  EXPECT_EQ(z.AnkerplatteY(), 200);
  EXPECT_EQ(z.AnkerplatteZ(), 20);
  EXPECT_EQ(z.MontageAbstand(), 0);
  struct Fall {
    int32_t id;
    const char* text;
  } faelle[] = {{kIdPlattenBreite, "\\fArial|b1; 300 "},
                {kIdPlattenLaenge, "\\fArial|b1; 200 "},
                {kIdAchsAbstandX, "\\fArial|b1; 200 "},
                {kIdRandOben, "\\fArial|b1; 120 "}};
  for (const Fall& f : faelle) {
    const auto c = MitId(doc, f.id);
    ASSERT_EQ(c.size(), 1u) << f.id;
    EXPECT_EQ(SichtbarerText(c[0]), f.text) << f.id;
  }
  // No other edge is present: no chain for it.
  for (int32_t id : {kIdRandUnten, kIdRandLinks, kIdRandRechts}) EXPECT_TRUE(MitId(doc, id).empty()) << id;
  EXPECT_FALSE(z.LegendeSichtbar());
}

TEST_F(DrawingOfASnapshot, ValuesAndLoadSymbolsFollowTheSnapshot) {
  cad::TCAD_Document doc;
  FasteningDrawing z(doc, werte_.Snapshot());
  z.SetZufall(1);
  z.SetGrafikAnsicht(TGrafikAnsicht::ga3D);
  z.ZeichneAlles();
  // Design loads: the six design symbols, none of the characteristic ones.
  EXPECT_EQ(Lastsymbole(doc),
            (std::set<int32_t>{kIdLastVxD, kIdLastVyD, kIdLastND, kIdLastMxD, kIdLastMyD, kIdLastMzD}));
  EXPECT_DOUBLE_EQ(z.AnzeigeWert(kIdLastND), 5);     // 5000 N
  EXPECT_DOUBLE_EQ(z.AnzeigeWert(kIdLastMzD), 0.3);  // 300000 Nmm
  EXPECT_DOUBLE_EQ(z.AnzeigeWert(kIdBetondicke), 160);
  EXPECT_DOUBLE_EQ(z.LastWert(kIdLastND), 5000);
  EXPECT_TRUE(z.Editierbar(kIdPlattenDicke));
  EXPECT_TRUE(std::isnan(z.AnzeigeWert(11)));

  // Characteristic loads: the twelve symbols of G and Q.
  design::DesignSnapshotBuilder charakteristisch = werte_;
  charakteristisch.SchreibeEingabe().SetLastArt(design::laCharakteristisch);
  charakteristisch.SchreibeEingabe().SetBerechneAnkerplattenDicke(true);
  cad::TCAD_Document doc2;
  FasteningDrawing z2(doc2, charakteristisch.Snapshot());
  z2.SetGrafikAnsicht(TGrafikAnsicht::ga3D);
  z2.ZeichneAlles();
  const std::set<int32_t> ids = Lastsymbole(doc2);
  EXPECT_EQ(ids.size(), 12u);
  EXPECT_EQ(ids.count(kIdLastND), 0u);
  EXPECT_FALSE(z2.Editierbar(kIdPlattenDicke));
}

// A drawing of a snapshot draws that snapshot only: a later change of the
// snapshot it was given from does not reach it.
TEST_F(DrawingOfASnapshot, TheDrawingKeepsTheSnapshotItWasGiven) {
  cad::TCAD_Document doc;
  FasteningDrawing z(doc, werte_.Snapshot());
  werte_.SchreibeEingabe().SetAnkerplattenBreite(450);
  z.SetGrafikAnsicht(TGrafikAnsicht::gaOben);
  z.ZeichneAlles();
  EXPECT_EQ(z.AnkerplatteX(), 300);
  EXPECT_EQ(z.Werte().AnkerplattenBreite(), 300);
}

}  // namespace fastening_drawing_snapshot_test
}  // namespace velta::app::snapshot_drawing
