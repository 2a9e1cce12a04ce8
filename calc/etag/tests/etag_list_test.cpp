// The design run on a parameter list built in code, as the main program hands
// it over: every utilisation, the verification objects, the overall
// utilisation, and nothing else of the list changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "calc/etag/etag_calc.h"
#include "calc/etag/tests/sample_design.h"
#include "calc/frame/calc_error.h"
#include "calc/platecalc/ankerplatte.h"
#include "calc/platecalc/tests/hostile_seed.h"
#include "design/params/common_types.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/property.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"
#include "platform/library.h"
#include "platform/velta_abi.h"

namespace velta::calc {
namespace {

using namespace design;
using namespace design::DLLDatenstruktur;
using store::TUniversalList;
using store::TUniversalObject;

constexpr double kListTol = 1e-6;

// Every short property of the list, keyed by the path of (type id, id) of its
// objects and the property id, with its kind and value as text.
using Snapshot = std::map<std::string, std::u16string>;

void Collect(const TUniversalList* list, const std::string& path, Snapshot& out) {
  if (list == nullptr) return;
  for (int32_t n = 0; n < list->Count(); ++n) {
    const TUniversalObject* o = list->GetItem(n);
    const std::string p = path + "/" + std::to_string(o->TypID()) + ":" + std::to_string(o->ID());
    out[p] = u"object";
    if (const auto* props = o->ShortProps()) {
      for (int32_t k = 0; k < props->Count(); ++k) {
        const auto* prop = props->At(k);
        out[p + "#" + std::to_string(prop->ID())] =
            std::u16string(1, char16_t(u'0' + prop->PropertyKind())) + u"=" + prop->GetValueAsString();
      }
    }
    Collect(o->ChildList(), p, out);
  }
}

Snapshot Take(const TUniversalList& list) {
  Snapshot s;
  Collect(&list, "", s);
  return s;
}

// Everything but the result item and the load-capacity option is as it was.
void ExpectOnlyResultsChanged(const Snapshot& before, const Snapshot& after) {
  const std::string resultPrefix = "/" + std::to_string(TypID_Ergebnis) + ":";
  const std::string option = "/" + std::to_string(TypID_Belastung) + ":" + std::to_string(TypID_Belastung) + "#" +
                             std::to_string(BelastungId::Option_MaxTragfaehigkeit);
  for (const auto& [key, value] : before) {
    if (key.rfind(resultPrefix, 0) == 0 || key == option) continue;
    auto it = after.find(key);
    ASSERT_NE(it, after.end()) << key << " lost";
    EXPECT_EQ(it->second, value) << key << " changed";
  }
  for (const auto& [key, value] : after) {
    if (key.rfind(resultPrefix, 0) == 0 || key == option) continue;
    EXPECT_TRUE(before.count(key)) << key << " added";
  }
}

class EtagListTest : public ::testing::Test {
 protected:
  EtagListTest() {
    CreateParameterListItems(list);
    // A single anchor 100 mm from the left edge, the other edges absent; the
    // sample product of the hand calculations.
    TGeometrie g(&list);
    g.LoadGeometrieFromUniList(&list);
    g.SetTyp(1);
    g.Setc1(100);
    g.Setc2(10000);
    g.Setc3(10000);
    g.Setc4(10000);
    g.SetDicke(400);
    TMaterial m(&list);
    m.LoadMaterialFromUniList(&list);
    m.Setfck_cube(25);
    m.SetGerissen(true);
    m.SetPsiBeton(1.0);
    m.SetFeuer(0);
    m.SetBewehrungRBO3vorh(false);
    TBelastung b(&list);
    b.LoadBelastungFromUniList(&list);
    b.SetBemessungswerte(true);
    b.SetN(10000);
    b.SetQy(-5000);
    TDuebelList d(&list);
    d.LoadDuebelListFromUniList(&list);
    WriteSampleProduct(d);
    EXPECT_EQ(d.Count(), 1);
    TPrivateDuebel& a = d.GetItem(0);
    a.SetDPoint({0, 0});
    a.SetKraft(0, 10000);
    a.SetQuerKraft(0, 5000);
    a.SetQuerKraft_y(0, -5000);
  }

  // One design run through the library's own routine; the output replaces
  // the list in `result`.
  void Run() {
    const std::vector<uint8_t> in = list.SaveTo_OleVariant(false, u"", 0);
    const std::vector<uint8_t> out = CalcetagcBemessen(in.data(), in.size());
    ASSERT_EQ(result.LoadFrom_OleVariant(out, u""), 0);
  }

  double E(int32_t id) {
    TErgebnisOld e(&result);
    e.LoadErgebnisFromUniList(&result);
    return e.GetDouble(id);
  }

  TUniversalList list{nullptr};
  TUniversalList result{nullptr};
};

TEST_F(EtagListTest, SingleAnchorNearOneEdgeEndToEnd) {
  const Snapshot before = Take(list);
  ASSERT_GT(before.size(), 300u);  // every item with its values
  Run();
  // The utilisations (percent) against the hand calculation of the
  // single anchor near one edge: steel 30, pull-out 75, cone 55.556
  // (N_Rk,c = 27 kN), splitting 43.573 (N_Rk,sp = 34.425 kN), steel shear
  // 20.833, lever arm none, pry-out 13.889, single-anchor pry-out 0, edge
  // 50.915 (V_Rk,c = 14730.41 N), interaction 101.282.
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Stahlversagen), 30.0, kListTol);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Herausziehen), 75.0, kListTol);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Betonausbruch), 55.555556, kListTol);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Spalten), 43.572985, kListTol);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_StahlversagenQ), 20.833333, kListTol);
  EXPECT_EQ(E(ErgebnisId::MaxAuslastung_StahlversagenQH), 0.0);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_BetonausbruchQ), 13.888889, kListTol);
  EXPECT_EQ(E(ErgebnisId::MaxAuslastung_BetonausbruchQDuebel), 0.0);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_BetonkantenbruchQ), 50.915069, kListTol);
  EXPECT_NEAR(E(ErgebnisId::Interaktion), 101.282249, 1e-5);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung), 101.282249, 1e-5);
  EXPECT_NEAR(E(ErgebnisId::Nsdh), 10000, kListTol);
  EXPECT_NEAR(E(ErgebnisId::Vsdh), 5000, kListTol);
  EXPECT_NEAR(E(ErgebnisId::Betan), 75.0, kListTol);
  EXPECT_NEAR(E(ErgebnisId::Betav), 50.915069, kListTol);
  EXPECT_NEAR(E(ErgebnisId::Nrkc), 27.0, kListTol);
  EXPECT_NEAR(E(ErgebnisId::Vrkc1), 14730.413165, 1e-5);

  // The verification objects.
  TErgebnisOld e(&result);
  e.LoadErgebnisFromUniList(&result);
  const auto zug = e.Zuglast();
  const auto quer = e.Querlast();
  EXPECT_TRUE(zug.GetStahlversagen().IsRelevant());
  EXPECT_NEAR(zug.GetStahlversagen().BetaN(), 30.0, kListTol);
  EXPECT_NEAR(zug.GetStahlversagen().NRdsh(), 50 / 1.5, kListTol);
  EXPECT_TRUE(zug.GetHerausziehen().IsRelevant());
  EXPECT_NEAR(zug.GetHerausziehen().NRdph(), 20 / 1.5, kListTol);
  EXPECT_NEAR(zug.GetBetonausbruch().NRkcg(), 27.0, kListTol);
  EXPECT_NEAR(zug.GetBetonausbruch().AcN(), 750.0, kListTol);
  EXPECT_NEAR(zug.GetBetonausbruch().NSdg(), 10.0, kListTol);
  EXPECT_TRUE(zug.GetSpalten().IsRelevant());
  EXPECT_NEAR(zug.GetSpalten().NRkspg(), 34.425, kListTol);
  EXPECT_NEAR(quer.GetStahlversageOhneHebelarm().BetaV(), 20.833333, kListTol);
  EXPECT_FALSE(quer.GetStahlversageMitHebelarm().IsRelevant());
  EXPECT_NEAR(quer.GetPryoutG().VRkcp(), 54.0, kListTol);
  EXPECT_NEAR(quer.GetPryoutG().VSdg(), 5.0, kListTol);
  EXPECT_FALSE(quer.GetPryoutD().IsRelevant());
  const auto kante = quer.GetBetonkantenbruch();
  EXPECT_TRUE(kante.IsRelevant_links());
  EXPECT_FALSE(kante.IsRelevant_rechts());
  EXPECT_FALSE(kante.IsRelevant_unten());
  EXPECT_FALSE(kante.IsRelevant_oben());
  EXPECT_NEAR(kante.c1_links(), 100.0, 0);
  EXPECT_NEAR(kante.VRkc_links(), 14.730413, kListTol);
  EXPECT_NEAR(kante.BetaV_links(), 50.915069, kListTol);
  const auto inter = e.Interaktion_();
  EXPECT_NEAR(inter.MaxBetaN(), 75.0, kListTol);
  EXPECT_EQ(inter.Alpha(), 1.5);
  EXPECT_FALSE(inter.StahlversagenMassgebend());
  TBelastung b(&result);
  b.LoadBelastungFromUniList(&result);
  EXPECT_FALSE(b.Option_MaxTragfaehigkeit());

  // Nothing outside the result item and the load-capacity option changed.
  ExpectOnlyResultsChanged(before, Take(result));
}

// The main program's order: the plate library computes the anchor forces,
// then the design library verifies. A centred single anchor (plate 300 x 300,
// the anchor at its centre) takes the whole load: N = 10 kN and 5 kN shear
// towards the left edge, so the hand values of the single anchor near one
// edge apply.
TEST_F(EtagListTest, AfterThePlateLibrary) {
  TGeometrie g(&list);
  g.LoadGeometrieFromUniList(&list);
  SetPlate(g, 1, 300, 300, 0, 150, 0, 150);
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  d.NewChildList(g);
  ASSERT_EQ(d.Count(), 1);
  EXPECT_EQ(d.GetItem(0).DPoint(), (TDuebelPoint2D{0, 0}));
  const std::vector<uint8_t> in = list.SaveTo_OleVariant(false, u"", 0);
  const std::vector<uint8_t> plate = PlatecalcBemessen(in.data(), in.size());
  TUniversalList afterPlate(nullptr);
  ASSERT_EQ(afterPlate.LoadFrom_OleVariant(plate, u""), 0);
  {
    TDuebelList pd(&afterPlate);
    pd.LoadDuebelListFromUniList(&afterPlate);
    const TPrivateDuebel& a = pd.GetItem(0);
    EXPECT_NEAR(a.GetKraft(0), 10000, 1e-6);
    EXPECT_NEAR(a.GetQuerKraft(0), 5000, 1e-6);
    EXPECT_NEAR(a.GetQuerKraft_y(0), -5000, 1e-6);
  }
  const Snapshot before = Take(afterPlate);
  const std::vector<uint8_t> out = CalcetagcBemessen(plate.data(), plate.size());
  ASSERT_EQ(result.LoadFrom_OleVariant(out, u""), 0);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Betonausbruch), 55.555556, kListTol);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Spalten), 43.572985, kListTol);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_BetonkantenbruchQ), 50.915069, kListTol);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung), 101.282249, 1e-5);
  ExpectOnlyResultsChanged(before, Take(result));
}

// A group of four near two edges with characteristic loads (three
// combinations), a moment and torsion: the plate library distributes the
// loads; every utilisation comes back finite, each verification object
// carries its own utilisation, and the overall utilisation is the largest of
// them and the interaction.
TEST_F(EtagListTest, GroupOfFourAfterThePlateLibrary) {
  TGeometrie g(&list);
  g.LoadGeometrieFromUniList(&list);
  SetPlate(g, 6, 300, 300, 200, 50, 200, 50);
  g.Setc1(120);
  g.Setc3(150);
  TMaterial m(&list);
  m.LoadMaterialFromUniList(&list);
  m.SetEs(210000);
  m.SetEb(30000);
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  d.NewChildList(g);
  d.Sete1(15);
  ASSERT_EQ(d.Count(), 4);
  TBelastung b(&list);
  b.LoadBelastungFromUniList(&list);
  b.SetBemessungswerte(false);
  b.SetNg(8000);
  b.SetNq(6000);
  b.SetQyg(-2000);
  b.SetQyq(-1500);
  b.SetQzg(-800);
  b.SetMxg(2.0e5);
  b.SetMyg(1.5e6);
  const std::vector<uint8_t> in = list.SaveTo_OleVariant(false, u"", 0);
  const std::vector<uint8_t> plate = PlatecalcBemessen(in.data(), in.size());
  TUniversalList afterPlate(nullptr);
  ASSERT_EQ(afterPlate.LoadFrom_OleVariant(plate, u""), 0);
  const Snapshot before = Take(afterPlate);
  const std::vector<uint8_t> out = CalcetagcBemessen(plate.data(), plate.size());
  ASSERT_EQ(result.LoadFrom_OleVariant(out, u""), 0);

  // The largest anchor forces of the plate run.
  TDuebelList pd(&result);
  pd.LoadDuebelListFromUniList(&result);
  double nmax = 0, vmax = 0;
  for (int32_t n = 0; n < pd.Count(); ++n) {
    for (int i = 0; i < 3; ++i) {
      nmax = std::max(nmax, pd.GetItem(n).GetKraft(i));
      vmax = std::max(vmax, std::fabs(pd.GetItem(n).GetQuerKraft(i)));
    }
  }
  EXPECT_GT(nmax, 0);
  EXPECT_NEAR(E(ErgebnisId::Nsdh), nmax, 1e-9);
  EXPECT_NEAR(E(ErgebnisId::Vsdh), vmax, 1e-9);

  TErgebnisOld e(&result);
  e.LoadErgebnisFromUniList(&result);
  const auto zug = e.Zuglast();
  const auto quer = e.Querlast();
  const struct {
    int32_t id;
    double objectBeta;
  } utilisations[] = {
      {ErgebnisId::MaxAuslastung_Stahlversagen, zug.GetStahlversagen().BetaN()},
      {ErgebnisId::MaxAuslastung_Herausziehen, zug.GetHerausziehen().BetaN()},
      {ErgebnisId::MaxAuslastung_Betonausbruch, zug.GetBetonausbruch().BetaN()},
      {ErgebnisId::MaxAuslastung_Spalten, zug.GetSpalten().BetaN()},
      {ErgebnisId::MaxAuslastung_StahlversagenQ, quer.GetStahlversageOhneHebelarm().BetaV()},
      {ErgebnisId::MaxAuslastung_StahlversagenQH, quer.GetStahlversageMitHebelarm().BetaV()},
      {ErgebnisId::MaxAuslastung_BetonausbruchQ, quer.GetPryoutG().BetaV()},
      {ErgebnisId::MaxAuslastung_BetonausbruchQDuebel, quer.GetPryoutD().BetaV()},
  };
  double largest = E(ErgebnisId::Interaktion);
  for (const auto& u : utilisations) {
    SCOPED_TRACE(u.id);
    const double v = E(u.id);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(v, 0.0);  // every check is loaded here
    EXPECT_NEAR(v, u.objectBeta, 1e-9);
    largest = std::max(largest, v);
  }
  const auto kante = quer.GetBetonkantenbruch();
  EXPECT_TRUE(kante.IsRelevant_links());
  EXPECT_TRUE(kante.IsRelevant_unten());
  EXPECT_FALSE(kante.IsRelevant_rechts());
  EXPECT_FALSE(kante.IsRelevant_oben());
  const double edge = E(ErgebnisId::MaxAuslastung_BetonkantenbruchQ);
  EXPECT_NEAR(edge, std::max(kante.BetaV_links(), kante.BetaV_unten()), 1e-9);
  largest = std::max(largest, edge);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung), largest, 1e-9);
  EXPECT_TRUE(quer.GetPryoutD().IsRelevant());  // torsion from the eccentric shear
  EXPECT_TRUE(quer.GetStahlversageMitHebelarm().IsRelevant());
  ExpectOnlyResultsChanged(before, Take(result));
}

// The frame reads the anchor group from the list: positions, the forces of
// every combination, the edges, the spacings the pattern has and, for each
// anchor, the edges it lies at (four anchors: 1 top left, 2 top right,
// 3 bottom left, 4 bottom right).
TEST_F(EtagListTest, GroupAsTheListHoldsIt) {
  TGeometrie g(&list);
  g.LoadGeometrieFromUniList(&list);
  SetPlate(g, 6, 400, 300, 200, 100, 150, 75);
  g.Setc1(120);
  g.Setc2(130);
  g.Setc3(140);
  g.Setc4(150);
  g.SetDicke(250);
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  d.NewChildList(g);
  ASSERT_EQ(d.Count(), 4);
  const Point2 pos[] = {{-100, 75}, {100, 75}, {-100, -75}, {100, -75}};
  for (int32_t n = 0; n < 4; ++n) {
    TPrivateDuebel& a = d.GetItem(n);
    a.SetDPoint({pos[n].x, pos[n].y});
    for (int i = 0; i < 3; ++i) {
      const double f = 1000.0 * (n + 1) + 100.0 * i;
      a.SetKraft(i, f);
      a.SetQuerKraft(i, f + 1);
      a.SetQuerKraft_y(i, f + 2);
      a.SetQuerKraft_z(i, f + 3);
      a.SetTorsion_y(i, f + 4);
      a.SetTorsion_z(i, f + 5);
    }
  }
  TCCEuropa_Neu calc(&list);
  const GroupData& r = calc.Group();
  EXPECT_EQ(r.typ, 6);
  EXPECT_EQ(r.b1, 200);
  EXPECT_EQ(r.d1, 150);
  EXPECT_EQ(r.c, (std::array<int32_t, 4>{120, 130, 140, 150}));
  EXPECT_EQ(r.dicke, 250);
  EXPECT_FALSE(r.singleAnchor);
  EXPECT_EQ(r.spacings[kB1], 200);
  EXPECT_EQ(r.spacings[kD1], 150);
  EXPECT_EQ(r.spacingValid, (std::array<bool, 6>{true, false, false, true, false, false}));
  const std::array<bool, 4> atEdge[] = {
      {true, false, false, true}, {false, true, false, true}, {true, false, true, false}, {false, true, true, false}};
  ASSERT_EQ(r.anchors.size(), 4u);
  for (size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n + 1);
    EXPECT_EQ(r.anchors[n].pos, pos[n]);
    EXPECT_EQ(r.anchors[n].admitted, atEdge[n]);
    for (int i = 0; i < 3; ++i) {
      const double f = 1000.0 * static_cast<double>(n + 1) + 100.0 * i;
      const AnchorLoads& l = r.anchors[n].f[static_cast<size_t>(i)];
      EXPECT_EQ(l.n, f);
      EXPECT_EQ(l.v, f + 1);
      EXPECT_EQ(l.vy, f + 2);
      EXPECT_EQ(l.vz, f + 3);
      EXPECT_EQ(l.ty, f + 4);
      EXPECT_EQ(l.tz, f + 5);
    }
  }
  // The largest forces: of combination 0 with design values, of all three
  // with characteristic loads.
  EXPECT_EQ(calc.MaxZugkraft(), 4000);
  EXPECT_EQ(calc.MaxQuerkraft(), 4001);
  TBelastung b(&list);
  b.LoadBelastungFromUniList(&list);
  b.SetBemessungswerte(false);
  TCCEuropa_Neu characteristic(&list);
  EXPECT_EQ(characteristic.MaxZugkraft(), 4200);
  EXPECT_EQ(characteristic.MaxQuerkraft(), 4201);
}

// The centroids of the tension of every combination come back in the list:
// one anchor at (30, -20) with 10 kN in each of the three combinations, both
// centroids of each are (30, -20).
TEST_F(EtagListTest, CentroidsOfEveryCombinationComeBack) {
  TBelastung b(&list);
  b.LoadBelastungFromUniList(&list);
  b.SetBemessungswerte(false);
  b.SetNg(10000);
  b.SetQyg(-5000);
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  TPrivateDuebel& a = d.GetItem(0);
  a.SetDPoint({30, -20});
  for (int i = 0; i < 3; ++i) a.SetKraft(i, 10000);
  Run();
  TErgebnisOld e(&result);
  e.LoadErgebnisFromUniList(&result);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e.GetSchwerpunktZugkraft(i).x, 30);
    EXPECT_EQ(e.GetSchwerpunktZugkraft(i).y, -20);
    EXPECT_EQ(e.GetSchwerpunktZugduebel(i).x, 30);
    EXPECT_EQ(e.GetSchwerpunktZugduebel(i).y, -20);
  }
}

TEST_F(EtagListTest, CatalogueErrorLeavesNoOutput) {
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  d.SetNrks(0);
  const std::vector<uint8_t> in = list.SaveTo_OleVariant(false, u"", 0);
  EXPECT_THROW(CalcetagcBemessen(in.data(), in.size()), ECatalogueDataError);
}

// Geometry or material outside its physical range is refused with a message
// naming the value, never designed: the list of the end-to-end test is
// verified with its own values, and with any one of these it is an error.
TEST_F(EtagListTest, GeometryOrMaterialOutsideItsPhysicalRangeIsRefused) {
  struct Case {
    const char* named;
    void (*set)(TUniversalList&);
  };
  const Case cases[] = {
      {"plate thickness = -10 mm",
       [](TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.Seth(-10);
       }},
      {"plate thickness = 0 mm",
       [](TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.Seth(0);
       }},
      {"plate width = -300 mm",
       [](TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.Setb(-300);
       }},
      {"plate length = 0 mm",
       [](TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.Setd(0);
       }},
      {"member thickness = 0 mm",
       [](TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.SetDicke(0);
       }},
      {"edge distance c1 = -100 mm",
       [](TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.Setc1(-100);
       }},
      {"embedment depth hef = -70 mm",
       [](TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.Sethef(-70);
       }},
      {"yield strength fyk = -355 N/mm2",
       [](TUniversalList& l) {
         TMaterial m(&l);
         m.LoadMaterialFromUniList(&l);
         m.Setfyk(-355);
       }},
      {"modulus of elasticity Es = 0 N/mm2",
       [](TUniversalList& l) {
         TMaterial m(&l);
         m.LoadMaterialFromUniList(&l);
         m.SetEs(0);
       }},
      {"cube strength fck_cube = 0 N/mm2",
       [](TUniversalList& l) {
         TMaterial m(&l);
         m.LoadMaterialFromUniList(&l);
         m.Setfck_cube(0);
       }},
  };
  {
    const std::vector<uint8_t> in = list.SaveTo_OleVariant(false, u"", 0);
    ASSERT_NO_THROW(CalcetagcBemessen(in.data(), in.size()));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TUniversalList copy(nullptr);
    ASSERT_EQ(copy.LoadFrom_OleVariant(list.SaveTo_OleVariant(false, u"", 0), u""), 0);
    c.set(copy);
    const std::vector<uint8_t> in = copy.SaveTo_OleVariant(false, u"", 0);
    try {
      CalcetagcBemessen(in.data(), in.size());
      ADD_FAILURE() << "designed";
    } catch (const ECalculationError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string(c.named) + " lies outside its physical range"),
                std::string::npos)
          << e.what();
    }
  }
}

// Every value the ETAG library reads lies inside the range the design method
// allows, or the run is refused naming it; a product value outside its range
// is an error of the catalogue data. On the old entry a plate thickness that
// is not a number was designed as 1 mm, a concrete factor of -1, 0 or 1e300
// lowered the pull-out utilisation, a negative resistance turned a
// utilisation negative, and all of them read "verified".
TEST_F(EtagListTest, ValuesOutsideTheirRangeAreRefusedNamingThem) {
  struct Case {
    const char* named;
    bool produkt;
    void (*set)(TGeometrie&, TMaterial&, TBelastung&, TDuebelList&);
    const char* seed = nullptr;  // a seed of the fuzz target
  };
  const Case cases[] = {
      {"plate thickness = nan mm", false,
       [](TGeometrie& g, TMaterial&, TBelastung&, TDuebelList&) { g.Seth(std::numeric_limits<double>::quiet_NaN()); },
       "etag_plate_thickness_nan"},
      {"plate thickness = 1e-06 mm", false,
       [](TGeometrie& g, TMaterial&, TBelastung&, TDuebelList&) { g.Seth(0.000001); }},
      {"concrete factor PsiBeton = -1", false,
       [](TGeometrie&, TMaterial& m, TBelastung&, TDuebelList&) { m.SetPsiBeton(-1); }},
      {"concrete factor PsiBeton = 0", false,
       [](TGeometrie&, TMaterial& m, TBelastung&, TDuebelList&) { m.SetPsiBeton(0); }},
      {"concrete factor PsiBeton = 1e+300", false,
       [](TGeometrie&, TMaterial& m, TBelastung&, TDuebelList&) { m.SetPsiBeton(1e300); }, "etag_psibeton_1e300"},
      {"fire duration Feuer = 45 min lies outside its physical range Feuer one of 0, 30, 60, 90, 120 min", false,
       [](TGeometrie&, TMaterial& m, TBelastung&, TDuebelList&) { m.SetFeuer(45); }, "etag_fire_45"},
      {"fire duration Feuer = 240 min", false,
       [](TGeometrie&, TMaterial& m, TBelastung&, TDuebelList&) { m.SetFeuer(240); }},
      {"fire duration Feuer = -1 min", false,
       [](TGeometrie&, TMaterial& m, TBelastung&, TDuebelList&) { m.SetFeuer(-1); }},
      {"fire duration Feuer = 2147483647 min", false,
       [](TGeometrie&, TMaterial& m, TBelastung&, TDuebelList&) { m.SetFeuer(2147483647); }},
      {"short-term temperature = 121 degrees C", false,
       [](TGeometrie&, TMaterial&, TBelastung& b, TDuebelList&) { b.SetShortTimeTemperature(121); }},
      {"short-term temperature = 30 degrees C lies below the long-term temperature = 40 degrees C", false,
       [](TGeometrie&, TMaterial&, TBelastung& b, TDuebelList&) {
         b.SetShortTimeTemperature(30);
         b.SetLongTimeTemperature(40);
       }},
      {"position x of anchor 1 = 1e+300 mm", false,
       [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) {
         d.GetItem(0).SetDPoint({1e300, 0});
       },
       "etag_anchor_position_1e300"},
      {"cube strength fck_cube = 20 N/mm2", false,
       [](TGeometrie&, TMaterial& m, TBelastung&, TDuebelList&) { m.Setfck_cube(20); }},
      {"member thickness = 100001 mm", false,
       [](TGeometrie& g, TMaterial&, TBelastung&, TDuebelList&) { g.SetDicke(100001); }},
      {"member thickness is not stored as a whole number", false,
       [](TGeometrie& g, TMaterial&, TBelastung&, TDuebelList&) {
         g.UniObject()->ShortProps()->Remove_ByID(GeometrieId::Dicke);
         store::SetShortProp_Double(g.UniObject(), 400.0, GeometrieId::Dicke);
       },
       "etag_thickness_of_another_kind"},
      {"load N = 1000000000 N", false, [](TGeometrie&, TMaterial&, TBelastung& b, TDuebelList&) { b.SetN(1e9); }},
      {"value Nrks = -50 kN", true, [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.SetNrks(-50); },
       "etag_nrks_negative"},
      {"value GammaMs = 0.1 lies outside its physical range GammaMs = 0 or 1 <= GammaMs <= 3", true,
       [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.SetGammaMs(0.1); }, "etag_gammams_below_1"},
      {"value Vrks (V_Rk,s) = 1e+300 kN", true,
       [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.SetVrks(1e300); }},
      {"value Nrkp = -20 kN", true, [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.SetNrkp(-20); }},
      {"value Mrks0 = -60 N m", true, [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.SetMrks0(-60); }},
      {"value k = 5", true, [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.Setk(5); }},
      {"value Scrn = 0 mm", true, [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.SetScrn(0); }},
      {"value Ccrn = -150 mm", true, [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.SetCcrn(-150); }},
      {"value mind = 0 mm", true, [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.Setmind(0); }},
      {"value dnom = 0 mm", true, [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.Setdnom(0); }},
      {"value lf = 0 mm", true, [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.Setlf(0); }},
      {"embedment depth hef of the anchor = 0 mm", true,
       [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.Sethef(0); }},
      {"embedment depth hef of the anchor = 20000 mm", true,
       [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.Sethef(20000); }},
      {"value Nrkpfi30 = -1 kN", true, [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.SetNrkpfi30(-1); }},
      {"value alphaM = 3", true, [](TGeometrie&, TMaterial&, TBelastung&, TDuebelList& d) { d.SetalphaM(3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TUniversalList copy(nullptr);
    ASSERT_EQ(copy.LoadFrom_OleVariant(list.SaveTo_OleVariant(false, u"", 0), u""), 0);
    TGeometrie g(&copy);
    TMaterial m(&copy);
    TBelastung b(&copy);
    TDuebelList d(&copy);
    ASSERT_TRUE(g.LoadGeometrieFromUniList(&copy) && m.LoadMaterialFromUniList(&copy) &&
                b.LoadBelastungFromUniList(&copy) && d.LoadDuebelListFromUniList(&copy));
    c.set(g, m, b, d);
    const std::vector<uint8_t> in = copy.SaveTo_OleVariant(false, u"", 0);
    if (c.seed != nullptr) seeds::WriteSeed(c.seed, in);
    try {
      CalcetagcBemessen(in.data(), in.size());
      ADD_FAILURE() << "designed";
    } catch (const ECalculationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      EXPECT_EQ(dynamic_cast<const ECatalogueDataError*>(&e) != nullptr, c.produkt) << e.what();
    }
  }
  // Inside the ranges: a member of 15 m, which TR 029 designs as well, and
  // one of 100 m design as the 400 mm member does (no edge comes near).
  Run();
  const double u = E(ErgebnisId::MaxAuslastung);
  for (int32_t dicke : {15000, 100000}) {
    TGeometrie g(&list);
    g.LoadGeometrieFromUniList(&list);
    g.SetDicke(dicke);
    Run();
    EXPECT_NEAR(E(ErgebnisId::MaxAuslastung), u, 1e-9) << dicke;
  }
}

// Member temperatures between the limits of the temperature ranges design
// with the range that covers them: the normal range while the short-term
// temperature is at most 80 °C and the long-term at most 50 °C, else the
// raised range with N_Rk,p of 72/120. The sample anchor with N_Rk,p = 20 kN
// and N_Rk,p,72/120 = 12 kN (gamma_Mp 1.5, psi_c 1.0, member 400 >= h_min
// 200), N_Sd = 10 kN: normal 10·0.1 / (20 / 1.5) = 75 %, raised
// 10·0.1 / (12 / 1.5) = 125 %. The old entry refused every temperature but
// 20, 40, 60, 72, 80, 120 / 20, 24, 43, 50, 72.
TEST_F(EtagListTest, MemberTemperaturesBetweenTheRangeLimitsDesignWithTheRangeThatCoversThem) {
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  d.SetNrkp_72_120(12);
  struct Fall {
    int32_t kurz, lang;
    double nrkp, beta;
  };
  const Fall faelle[] = {
      {45, 30, 20, 75.0},  {20, 20, 20, 75.0},  {-40, -40, 20, 75.0}, {80, 50, 20, 75.0},
      {81, 50, 12, 125.0}, {80, 51, 12, 125.0}, {100, 60, 12, 125.0}, {120, 72, 12, 125.0},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::to_string(f.kurz) + " / " + std::to_string(f.lang));
    TBelastung b(&list);
    b.LoadBelastungFromUniList(&list);
    b.SetShortTimeTemperature(f.kurz);
    b.SetLongTimeTemperature(f.lang);
    if (f.kurz == 45) seeds::WriteSeed("etag_temperatures_45_30", list.SaveTo_OleVariant(false, u"", 0));
    Run();
    EXPECT_NEAR(E(ErgebnisId::Nrkp_erg), f.nrkp, kListTol);
    EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Herausziehen), f.beta, kListTol);
  }
}

TEST_F(EtagListTest, MissingItemIsAnError) {
  TUniversalList partial(nullptr);
  TGeometrie g(&partial);
  g.CreateGeometrie();
  const std::vector<uint8_t> in = partial.SaveTo_OleVariant(false, u"", 0);
  EXPECT_THROW(CalcetagcBemessen(in.data(), in.size()), ECalculationError);
}

// A value of the list that is not a number is an error naming it where it
// is read: a NaN compares false and switched checks off (mind = NaN made the
// pull-out check "not relevant", 75 % became 58.2 %; Ccrn = NaN lowered the
// cone utilisation, Ccrsp = NaN zeroed the splitting values).
TEST_F(EtagListTest, NonFiniteValueOfTheListIsAnErrorNamingIt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* seed;
    const char* named;
    void (*set)(TDuebelList&, double);
    double value;
  };
  const Case cases[] = {
      {"etag_mind_nan", "mind", [](TDuebelList& d, double v) { d.Setmind(v); }, nan},
      {"etag_ccrn_nan", "Ccrn", [](TDuebelList& d, double v) { d.SetCcrn(v); }, nan},
      {"etag_ccrsp_nan", "Ccrsp", [](TDuebelList& d, double v) { d.SetCcrsp(v); }, nan},
      {"etag_nrks_inf", "Nrks", [](TDuebelList& d, double v) { d.SetNrks(v); }, inf},
  };
  seeds::WriteSeed("etag_single_anchor", list.SaveTo_OleVariant(false, u"", 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TUniversalList copy{nullptr};
    ASSERT_EQ(copy.LoadFrom_OleVariant(list.SaveTo_OleVariant(false, u"", 0), u""), 0);
    TDuebelList d(&copy);
    ASSERT_TRUE(d.LoadDuebelListFromUniList(&copy));
    c.set(d, c.value);
    const std::vector<uint8_t> in = copy.SaveTo_OleVariant(false, u"", 0);
    seeds::WriteSeed(c.seed, in);
    try {
      CalcetagcBemessen(in.data(), in.size());
      FAIL() << "no error";
    } catch (const ECalculationError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("value ") + c.named + " "), std::string::npos) << e.what();
    }
  }
  // A load that is not a number.
  TBelastung b(&list);
  b.LoadBelastungFromUniList(&list);
  b.SetQy(nan);
  const std::vector<uint8_t> in = list.SaveTo_OleVariant(false, u"", 0);
  EXPECT_THROW(CalcetagcBemessen(in.data(), in.size()), ECalculationError);
}

// Without anchors every anchor force is 0: loads then passed at 0 %.
TEST_F(EtagListTest, LoadsWithoutAnchorsAreAnError) {
  for (int32_t n = 0; n < list.Count(); ++n) {
    if (list.GetItem(n)->TypID() == TypID_DuebelList) list.GetItem(n)->ChildList()->Clear();
  }
  TDuebelList d(&list);
  ASSERT_TRUE(d.LoadDuebelListFromUniList(&list));
  ASSERT_EQ(d.Count(), 0);
  const std::vector<uint8_t> in = list.SaveTo_OleVariant(false, u"", 0);
  seeds::WriteSeed("etag_no_anchors", in);
  try {
    CalcetagcBemessen(in.data(), in.size());
    FAIL() << "no error";
  } catch (const ECalculationError& e) {
    EXPECT_NE(std::string(e.what()).find("no anchors"), std::string::npos) << e.what();
  }
  // Without loads there is nothing to verify: every utilisation is 0.
  TBelastung b(&list);
  b.LoadBelastungFromUniList(&list);
  b.SetN(0);
  b.SetQy(0);
  Run();
  EXPECT_EQ(E(ErgebnisId::MaxAuslastung), 0.0);
}

// The export itself, loaded as the main program loads it.
struct Sink {
  int calls = 0;
  std::vector<uint8_t> data;
  static void Take(void* ctx, const uint8_t* d, size_t n) {
    auto* s = static_cast<Sink*>(ctx);
    ++s->calls;
    s->data.assign(d, d + n);
  }
};

TEST_F(EtagListTest, ExportReturnsTheListOnceOrAFailure) {
  platform::Library lib(VELTA_CALCETAGC_MODULE);
  auto bemessen = lib.Require<VeltaBemessenFn>("Bemessen");
  const std::vector<uint8_t> in = list.SaveTo_OleVariant(false, u"", 0);
  Sink sink;
  char err[256] = "untouched";
  ASSERT_EQ(bemessen(in.data(), in.size(), &Sink::Take, &sink, err, sizeof err), 0) << err;
  EXPECT_EQ(sink.calls, 1);
  ASSERT_EQ(result.LoadFrom_OleVariant(sink.data, u""), 0);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung), 101.282249, 1e-5);

  // A catalogue error: a failure with the message, the sink is not called.
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  d.SetVrks(0);
  const std::vector<uint8_t> bad = list.SaveTo_OleVariant(false, u"", 0);
  Sink none;
  EXPECT_NE(bemessen(bad.data(), bad.size(), &Sink::Take, &none, err, sizeof err), 0);
  EXPECT_EQ(none.calls, 0);
  EXPECT_NE(std::string(err).find("V_Rk,s"), std::string::npos) << err;
  // A damaged image and a missing sink fail the same way.
  const uint8_t garbage[] = {1, 2, 3, 4, 5};
  EXPECT_NE(bemessen(garbage, sizeof garbage, &Sink::Take, &none, err, sizeof err), 0);
  EXPECT_NE(bemessen(in.data(), in.size(), nullptr, nullptr, err, sizeof err), 0);
  EXPECT_EQ(none.calls, 0);
  // The message is cut to the buffer.
  char tiny[8];
  EXPECT_NE(bemessen(bad.data(), bad.size(), &Sink::Take, &none, tiny, sizeof tiny), 0);
  EXPECT_EQ(std::string(tiny).size(), 7u);
}

}  // namespace
}  // namespace velta::calc
