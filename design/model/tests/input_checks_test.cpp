#include "design/model/input_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "backend_fixture.h"

namespace velta::design {
namespace input_checks_test {
namespace {

using testing::EingabeUndListe;

using Eintrag = std::tuple<int, double, double>;
std::vector<Eintrag> Items(const TFehlerListe& l) {
  std::vector<Eintrag> v;
  for (const auto& i : l.Items()) v.emplace_back(static_cast<int>(i.Fehler), i.Beiwert1, i.Beiwert2);
  return v;
}

std::string Kinds(const TFehlerListe& l) {
  std::string s;
  for (const auto& i : l.Items()) s += std::to_string(static_cast<int>(i.Fehler)) + " ";
  return s;
}

struct Row {
  const char* name;
  std::function<void(EingabeUndListe&)> setup;
  std::vector<Eintrag> expected;
};

TEST(PruefeEingabe, OneRowPerErrorKind) {
  const std::vector<Row> rows = {
      {"valid input", [](EingabeUndListe&) {}, {}},
      {"no loads", [](EingabeUndListe& f) { f.e.SetN_d(0); }, {{feKeineLasten, 0, 0}}},
      // Characteristic loads whose design loads are all 0: the reason is named.
      {"characteristic loads, none set",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.SetN_d(0);
       },
       {{feKeineLasten, 0, 0}}},
      {"gamma_g 0 with only a permanent load",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_g(0);
         f.e.SetN_g(10000);
       },
       {{feGammaGNull, 0, 0}}},
      {"gamma_q 0 with only a variable load",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_q(0);
         f.e.SetLast_q(2, 5000);
       },
       {{feGammaQNull, 0, 0}}},
      {"both factors 0 with both kinds of load",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_g(0);
         f.e.Setgamma_q(0);
         f.e.SetN_g(10000);
         f.e.SetLast_q(1, 5000);
       },
       {{feGammaGNull, 0, 0}, {feGammaQNull, 0, 0}}},
      {"gamma_g 0 with a permanent and a variable load: designed with the variable one",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_g(0);
         f.e.SetN_g(10000);
         f.e.SetN_q(2000);
       },
       {}},
      // 1.5 * 9000 + 1.35 * (-10000) = 0 in the only component set.
      {"permanent and variable loads that cancel",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_g(1.5);
         f.e.Setgamma_q(1.5);
         f.e.SetN_g(-9000);
         f.e.SetN_q(9000);
       },
       {{feLastenHebenSichAuf, 0, 0}}},
      {"torsion on a single anchor", [](EingabeUndListe& f) { f.e.SetMz_d(1); }, {{feTorsionEinzelduebel, 0, 0}}},
      {"bending with stand-off",
       [](EingabeUndListe& f) {
         f.e.SetAbstandsmontage(true);
         f.e.Sete1(10);
         f.e.SetMx_d(5);
       },
       {{feBiegeAbstandsmontage, 0, 0}}},
      {"bending with grouted stand-off passes",
       [](EingabeUndListe& f) {
         f.e.SetAbstandsmontage(true);
         f.e.Sete1(10);
         f.e.SetUnterfuettert(true);
         f.e.SetMx_d(5);
       },
       {}},
      {"rhombic plate beyond an edge",
       [](EingabeUndListe& f) {
         f.e.SetAnkerplattenForm(afRaute);
         f.e.Setc_links(100);
       },
       {{feAnkerplatteAusserhalb, 0, 0}}},
      {"rectangular plate beyond an edge is not tested", [](EingabeUndListe& f) { f.e.Setc_links(100); }, {}},
      {"profile leaves the plate by 0.1 mm",
       [](EingabeUndListe& f) {
         f.e.SetProfilTyp(pf_IPE);
         f.e.SetProfilBreite(200);
         f.e.SetProfilHoehe(100);
         f.e.SetProfilPositionX(50.1);
       },
       {{feProfilAusserhalb, 0, 0}}},
      {"profile flush with the plate edge",
       [](EingabeUndListe& f) {
         f.e.SetProfilTyp(pf_IPE);
         f.e.SetProfilBreite(200);
         f.e.SetProfilHoehe(100);
         f.e.SetProfilPositionX(50);
       },
       {}},
      {"cracked concrete",
       [](EingabeUndListe& f) {
         f.e.SetGerissen(true);
         f.duebel.SetBoolean(DuebelId::FuerGerissen, false);
       },
       {{feGerissen, 0, 0}}},
      {"concrete class C12/15 outside the methods",
       [](EingabeUndListe& f) { f.e.SetFestigkeitsklasse(fkC12_15); },
       {{feGerissen, 0, 0}}},
      {"concrete class C16/20 outside the methods",
       [](EingabeUndListe& f) { f.e.SetFestigkeitsklasse(fkC16_20); },
       {{feGerissen, 0, 0}}},
      {"flooded hole",
       [](EingabeUndListe& f) {
         f.e.SetWassergefuellt(true);
         f.duebel.SetBoolean(DuebelId::FuerWassergefuellt, false);
       },
       {{feWassergefuellt, 0, 0}}},
      {"fire",
       [](EingabeUndListe& f) {
         f.e.SetFeuerDauer(30);
         f.duebel.SetBoolean(DuebelId::FuerFeuer, false);
       },
       {{feFeuer, 0, 0}}},
      {"fire with an ETAG 001 Annex C anchor that has fire values",
       [](EingabeUndListe& f) { f.e.SetFeuerDauer(90); },
       {}},
      // TR 029 has no fire design: the library would refuse the run, and the
      // message says so (not that the product has no fire values).
      {"fire with a TR 029 anchor, whatever its catalogue flag says",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.e.SetFeuerDauer(30);
       },
       {{feFeuerVerfahren, 0, 0}}},
      {"fire with a TR 029 anchor without fire values: still the method",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.duebel.SetBoolean(DuebelId::FuerFeuer, false);
         f.e.SetFeuerDauer(60);
       },
       {{feFeuerVerfahren, 0, 0}}},
      {"temperature range above the approval",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.duebel.SetBoolean(DuebelId::FuerTemperatur60_43, true);
         f.e.SetTemperaturBereich(tb72_43);
       },
       {{feTemperaturbereich, 0, 0}}},
      {"temperature range below the approval",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.duebel.SetBoolean(DuebelId::FuerTemperatur60_43, true);
         f.e.SetTemperaturBereich(tb40_24);
       },
       {}},
      {"member too thin", [](EingabeUndListe& f) { f.e.Seth(90); }, {{fe_hmin, 100, 0}}},
      {"member too thin for the TR 029 formula",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.e.Seth(109);
       },
       {{fe_hmin, 110, 0}}},
      {"edge distance and spacing interpolated",
       [](EingabeUndListe& f) {
         // t = (100 - 75) / 50 = 0.5 -> s_req 75; u = (100 - 60) / 50 = 0.8 -> c_req 90.
         f.duebel.SetDouble(DuebelId::smin, 50);
         f.duebel.SetDouble(DuebelId::cmin_fuer_smin, 100);
         f.duebel.SetDouble(DuebelId::smin_fuer_cmin, 100);
         f.duebel.SetDouble(DuebelId::cmin, 50);
         f.e.SetDuebelGruppenTyp(dg_2h);
         f.e.Setsx(60);
         f.e.Setc_links(75);
       },
       {{fe_cmin, 90, 0}, {fe_smin, 75, 0}}},
      {"fixed depth too large for the member",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.e.SetFestes_hef(true);
         f.e.Sethef(200);  // the formula gives 230
         f.e.Seth(220);
       },
       {{fe_hef_h, 0, 0}}},
      {"fixed depth outside the approved range",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.e.SetFestes_hef(true);
         f.e.Sethef(70);
       },
       {{fe_hef_min_max, 80, 200}}},
      {"fixed depth equal to the largest",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.e.SetFestes_hef(true);
         f.e.Sethef(200);
       },
       {}},
      {"anchor outside the plate",
       [](EingabeUndListe& f) {
         f.e.SetDuebelGruppenTyp(dg_2h);
         f.e.Setsx(290);
       },
       {{feDuebelAusserhalb, 0, 0}}},
      {"slotted hole needs the larger circle",
       [](EingabeUndListe& f) {
         // Anchors at +-130: 130 + 1.2 * 14 = 146.8 fits, 130 + 1.5 * 14 = 151 does not.
         f.e.SetDuebelGruppenTyp(dg_2h);
         f.e.Setsx(260);
         f.e.SetLanglochTyp(1);
       },
       {{feDuebelAusserhalb, 0, 0}}},
  };
  for (const Row& r : rows) {
    EingabeUndListe f;
    r.setup(f);
    f.Pruefe();
    EXPECT_EQ(Items(f.fehler), r.expected) << r.name << ": " << Kinds(f.fehler);
  }
}

TEST(PruefeEingabe, NoAnchorStopsAfterTheInputErrorsAndClearsFirst) {
  EingabeUndListe f;
  f.fehler.Add(feFeuer);
  f.e.SetN_d(0);
  f.e.Seth(10);
  f.Pruefe(TDuebel());
  EXPECT_EQ(Items(f.fehler), (std::vector<Eintrag>{{feKeineLasten, 0, 0}, {feKeinDuebel, 0, 0}}));
}

TEST(PruefeEingabe, SlottedHoleOfAnchorTwoOnly) {
  EingabeUndListe f;
  f.e.SetDuebelGruppenTyp(dg_2h);
  f.e.Setsx(260);
  f.e.SetLanglochTyp(2);  // only anchor 2, which stands at +130
  f.Pruefe();
  ASSERT_EQ(f.fehler.Count(), 1);
  EXPECT_EQ(f.fehler.Items()[0].Fehler, feDuebelAusserhalb);
}

TEST(PruefeErgebnis, CompressionClampingAndNonFiniteResults) {
  EingabeUndListe f;
  f.Pruefe();
  ASSERT_EQ(f.fehler.Count(), 0);
  TErgebnis r;
  r.hef = 110;

  // Only compression and no anchor force.
  f.e.SetN_d(-5000);
  PruefeErgebnis(f.e, r, TProdukt(), TZubehoerteil(), f.dl, f.fehler);
  EXPECT_EQ(Items(f.fehler), (std::vector<Eintrag>{{feNurDrucklast, 0, 0}}));
  f.fehler.Clear();
  f.dl.GetItem(0).SetKraft(1, 3.0);
  PruefeErgebnis(f.e, r, TProdukt(), TZubehoerteil(), f.dl, f.fehler);
  EXPECT_EQ(f.fehler.Count(), 0);

  // Plate 10 without article or rod: the limit is 1500.
  TProdukt p = f.produkt_liste.AddProdukt();
  p.SetInteger(ProduktId::tfix, 5);
  PruefeErgebnis(f.e, r, p, TZubehoerteil(), f.dl, f.fehler);
  EXPECT_EQ(Items(f.fehler), (std::vector<Eintrag>{{fe_tfix_max, 5, 0}}));
  f.fehler.Clear();

  // Rod without tfix: 160 - 20 - 110 = 30 against a plate of 35.
  TZubehoerteil stange = f.zubehoer_liste.AddZubehoerteil();
  stange.SetInteger(ZubehoerId::Laenge, 160);
  stange.SetInteger(ZubehoerId::UeberstandsLaenge, 20);
  f.e.SetAnkerplattenDicke(30);
  PruefeErgebnis(f.e, r, p, stange, f.dl, f.fehler);
  EXPECT_EQ(f.fehler.Count(), 0);
  f.e.SetAnkerplattenDicke(35);
  PruefeErgebnis(f.e, r, p, stange, f.dl, f.fehler);
  EXPECT_EQ(Items(f.fehler), (std::vector<Eintrag>{{fe_tfix_max_Stange, 30, 0}}));
  f.fehler.Clear();

  // A utilisation that is not a number is an error, whatever the maximum.
  f.e.SetAnkerplattenDicke(10);
  r.betaN_Spalten = std::numeric_limits<double>::quiet_NaN();
  PruefeErgebnis(f.e, r, TProdukt(), TZubehoerteil(), f.dl, f.fehler);
  EXPECT_EQ(Items(f.fehler), (std::vector<Eintrag>{{feErgebnisNichtEndlich, 0, 0}}));
  EXPECT_FALSE(ErgebnisEndlich(r));
  r.betaN_Spalten = 0;
  r.Interaktion = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(ErgebnisEndlich(r));
}

TEST(ExtremeAnchors, FirstOfEqualsAndPlateOverhang) {
  EingabeUndListe f;
  f.e.SetDuebelGruppenTyp(dg_4);
  f.e.Setsx(100);
  f.e.Setsy(100);
  f.Pruefe();
  const auto links = DuebelLinks(f.dl);
  EXPECT_EQ(links.x, -50);
  // Two anchors share the smallest x: the one with the lower index is kept.
  int32_t first = -1;
  for (int32_t i = 0; i < f.dl.Count() && first < 0; ++i) {
    if (f.dl.GetItem(i).DPoint().x == -50) first = i;
  }
  EXPECT_EQ(links.y, f.dl.GetItem(first).DPoint().y);

  // A plate exactly as wide as the distance between two edges: no overhang.
  f.e.SetRandOben(false);
  f.e.SetRandUnten(false);
  f.e.Setc_links(100);
  f.e.Setc_rechts(100);
  EXPECT_FALSE(AnkerplattenUeberstand(f.e, f.dl));
  f.e.Setc_rechts(99.5);
  EXPECT_TRUE(AnkerplattenUeberstand(f.e, f.dl));
}

}  // namespace
}  // namespace input_checks_test
}  // namespace velta::design
