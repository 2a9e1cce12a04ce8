/*
 * Tests the checks that run before and after a design. Pruefe applies the input checks to the
 * fixture's record and anchor and leaves the errors in fehler; PruefeErgebnis then judges a result
 * together with the loads, the anchor forces, the article and the rod. The fixture starts out
 * valid, so a test changes just the values that should raise an error and compares the list
 * exactly, including its order and the numbers meant for the message. The expected values rest on
 * the fixture's data, such as a plate reaching 150 mm to either side and a 14 mm hole, so changing
 * those shifts many rows.
 */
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
// Flattens the errors into tuples so that a whole list compares with one ==. Order counts, and the
// two numbers must match exactly, without tolerance.
std::vector<Eintrag> Items(const TFehlerListe& l) {
  std::vector<Eintrag> v;
  for (const auto& i : l.Items()) v.emplace_back(static_cast<int>(i.Fehler), i.Beiwert1, i.Beiwert2);
  return v;
}

// Used for the failure message only: the bare error codes in list order.
std::string Kinds(const TFehlerListe& l) {
  std::string s;
  for (const auto& i : l.Items()) s += std::to_string(static_cast<int>(i.Fehler)) + " ";
  return s;
}

// setup alters a fresh valid fixture, and expected holds the complete error list, so an additional
// error fails the row just as a missing one does.
struct Row {
  const char* name;
  std::function<void(EingabeUndListe&)> setup;
  std::vector<Eintrag> expected;
};

TEST(PruefeEingabe, OneRowPerErrorKind) {
  const std::vector<Row> rows = {
      {"valid input", [](EingabeUndListe&) {}, {}},
      {"no loads", [](EingabeUndListe& f) { f.e.SetN_d(0); }, {{feKeineLasten, 0, 0}}},
      // Characteristic loads are designed in three combinations, γg·G + γq·Q,
      // 1.0·G + γq·Q and γg·G: a refusal holds for every one of them, and a
      // load any of them carries is designed.
      {"characteristic loads, none set",
       [](EingabeUndListe& f) {
         // Switching to characteristic loads clears the load the fixture came with. A row has to
         // set its own loads after this call, or they would be lost.
         f.e.SetLastArt(laCharakteristisch);
         f.e.SetN_d(0);
       },
       {{feKeineLasten, 0, 0}}},
      // Combination 2 carries 1.0·G = 10 kN (it used to be refused: "the
      // permanent loads count as 0").
      {"gamma_g 0 with only a permanent load: designed with combination 2",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_g(0);
         f.e.SetN_g(10000);
       },
       {}},
      {"gamma_q 0 with only a variable load",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_q(0);
         // No combination carries this load: it is multiplied by 0 wherever it occurs and there is
         // no permanent load. Since a load was entered, the error names the factor instead of
         // reporting missing loads.
         f.e.SetLast_q(2, 5000);
       },
       {{feGammaQNull, 0, 0}}},
      {"both factors 0 with both kinds of load: designed with combination 2",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_g(0);
         f.e.Setgamma_q(0);
         f.e.SetN_g(10000);
         // The variable load is 0 in all three combinations, but 1.0 * 10000 N of permanent load
         // remains in combination 2, and that is enough for the run to go ahead.
         f.e.SetLast_q(1, 5000);
       },
       {}},
      {"gamma_g 0 with a permanent and a variable load: designed",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_g(0);
         f.e.SetN_g(10000);
         f.e.SetN_q(2000);
       },
       {}},
      // 1.5 * 9000 + 1.5 * (-9000) = 0 in combination 1; combination 2 holds
      // -9000 + 13500 = 4500 N, combination 3 -13500 N (it used to be refused:
      // "the loads cancel out").
      {"permanent and variable loads that cancel in combination 1: designed",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_g(1.5);
         f.e.Setgamma_q(1.5);
         f.e.SetN_g(-9000);
         f.e.SetN_q(9000);
       },
       {}},
      // Combination 1 holds no torsion, combinations 2 and 3 do.
      {"torsion on a single anchor that cancels in combination 1",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_g(1.5);
         f.e.Setgamma_q(1.5);
         f.e.SetN_g(5000);
         f.e.SetLast_g(5, -9000);
         f.e.SetLast_q(5, 9000);
       },
       {{feTorsionEinzelduebel, 0, 0}}},
      {"torsion on a single anchor in combination 2 only",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_g(0);
         // 0 * 1000 in combinations 1 and 3, but 1.0 * 1000 in combination 2: a check of the first
         // combination alone would miss this torsion.
         f.e.SetLast_g(5, 1000);
       },
       {{feTorsionEinzelduebel, 0, 0}}},
      {"bending with stand-off in combination 2 only",
       [](EingabeUndListe& f) {
         f.e.SetAbstandsmontage(true);
         f.e.Sete1(10);
         f.e.SetLastArt(laCharakteristisch);
         f.e.Setgamma_g(0);
         f.e.SetN_q(3000);
         // Component 4 is a bending moment. With gamma_g 0 it reaches the design through
         // combination 2 alone, like the torsion above.
         f.e.SetLast_g(4, 2000);
       },
       {{feBiegeAbstandsmontage, 0, 0}}},
      // With design values only combination 1 exists: the characteristic
      // values the record still holds do not count.
      {"design values ignore the characteristic values kept",
       [](EingabeUndListe& f) {
         f.e.SetLastArt(laCharakteristisch);
         f.e.SetLast_g(5, 1000);
         f.e.SetLastArt(laBemessung);
         // Mz_d is set to 0 so that the characteristic 1000 is the only torsion left in the
         // record; an error here would mean it had been counted.
         f.e.SetMz_d(0);
         f.e.SetN_d(5000);
       },
       {}},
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
         // Grouting is the only difference from the refused row above: it lifts the ban on bending
         // with stand-off.
         f.e.SetUnterfuettert(true);
         f.e.SetMx_d(5);
       },
       {}},
      {"rhombic plate beyond an edge",
       [](EingabeUndListe& f) {
         f.e.SetAnkerplattenForm(afRaute);
         // The plate reaches 150 mm from its centre, 50 mm past an edge at 100.
         f.e.Setc_links(100);
       },
       {{feAnkerplatteAusserhalb, 0, 0}}},
      {"rectangular plate beyond an edge is not tested", [](EingabeUndListe& f) { f.e.Setc_links(100); }, {}},
      {"profile leaves the plate by 0.1 mm",
       [](EingabeUndListe& f) {
         f.e.SetProfilTyp(pf_IPE);
         f.e.SetProfilBreite(200);
         f.e.SetProfilHoehe(100);
         // Half the width plus the offset: 100 + 50.1 = 150.1, just past the plate's 150.
         f.e.SetProfilPositionX(50.1);
       },
       {{feProfilAusserhalb, 0, 0}}},
      {"profile flush with the plate edge",
       [](EingabeUndListe& f) {
         f.e.SetProfilTyp(pf_IPE);
         f.e.SetProfilBreite(200);
         f.e.SetProfilHoehe(100);
         // 100 + 50 = 150 ends exactly on the plate edge, which is allowed, so the comparison must
         // not refuse equality.
         f.e.SetProfilPositionX(50);
       },
       {}},
      {"cracked concrete",
       [](EingabeUndListe& f) {
         f.e.SetGerissen(true);
         // Cracked concrete is refused only together with an anchor not approved for it. The same
         // code feGerissen also stands for the low concrete classes in the next two rows.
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
         // With the fixture's own anchor this flag gives feFeuer. For a TR 029 anchor the method
         // error takes its place, and the two are not reported together.
         f.duebel.SetBoolean(DuebelId::FuerFeuer, false);
         f.e.SetFeuerDauer(60);
       },
       {{feFeuerVerfahren, 0, 0}}},
      {"temperature range above the approval",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.duebel.SetBoolean(DuebelId::FuerTemperatur60_43, true);
         // The approval ends at 60 degrees short-term, and this range needs 72.
         f.e.SetTemperaturBereich(tb72_43);
       },
       {{feTemperaturbereich, 0, 0}}},
      {"temperature range below the approval",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.duebel.SetBoolean(DuebelId::FuerTemperatur60_43, true);
         // 40/24 is not the approved range itself but lies below it: an approval covers the lower
         // ranges too.
         f.e.SetTemperaturBereich(tb40_24);
       },
       {}},
      {"member too thin", [](EingabeUndListe& f) { f.e.Seth(90); }, {{fe_hmin, 100, 0}}},
      {"member too thin for the TR 029 formula",
       [](EingabeUndListe& f) {
         f.Tr029();
         // The formula is evaluated at the smallest approved depth, 80 + 30 = 110, so 109 misses
         // it by 1 mm.
         f.e.Seth(109);
       },
       {{fe_hmin, 110, 0}}},
      {"edge distance and spacing interpolated",
       [](EingabeUndListe& f) {
         // t = (100 - 75) / 50 = 0.5 -> s_req 75; u = (100 - 60) / 50 = 0.8 -> c_req 90.
         f.duebel.SetDouble(DuebelId::smin, 50);
         // The approval gives two corner points, spacing 50 at edge 100 and spacing 100 at edge
         // 50. The line between them is spacing + edge = 150, and 60 + 75 = 135 falls short. Both
         // values exceed their own minimum of 50, so they fail only as a pair, and both are
         // reported, the edge first.
         f.duebel.SetDouble(DuebelId::cmin_fuer_smin, 100);
         f.duebel.SetDouble(DuebelId::smin_fuer_cmin, 100);
         f.duebel.SetDouble(DuebelId::cmin, 50);
         f.e.SetDuebelGruppenTyp(dg_2h);
         f.e.Setsx(60);
         f.e.Setc_links(75);
       },
       {{fe_cmin, 90, 0}, {fe_smin, 75, 0}}},
      // The message names the member's thickness and the largest whole
      // depth whose minimum thickness it reaches.
      {"fixed depth too large for the member",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.e.SetFestes_hef(true);
         f.e.Sethef(200);  // hef + 30 = 230 > 220; 190 + 30 = 220 is the largest that fits
         f.e.Seth(220);
       },
       {{fe_hef_h, 220, 190}}},
      {"fixed depth too large for the member, the catalogue's kind of formula",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.duebel.SetString(DuebelId::hmin_Formel, u"MAX(HEF + MAX(30; 2*DO); 100)");
         // The limit is moved below the 245 entered, so the depth breaks the approved range as
         // well and both errors appear, thickness first.
         f.duebel.SetDouble(DuebelId::hef_max, 240);
         f.e.SetFestes_hef(true);
         f.e.Sethef(245);  // 245 + max(30, 28) = 275 > 260; 230 + 30 = 260
         f.e.Seth(260);
       },
       {{fe_hef_h, 260, 230}, {fe_hef_min_max, 80, 240}}},
      {"a member too thin for any fixed depth",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.e.SetFestes_hef(true);
         f.e.Sethef(100);  // hef + 30 > 30 for every depth of 1 mm and more
         // A second value of 0 says that no depth fits. The fe_hmin value still comes from the
         // smallest approved depth, 80 + 30 = 110, not from the fixed 100, which would give 130.
         f.e.Seth(30);
       },
       {{fe_hmin, 110, 0}, {fe_hef_h, 30, 0}}},
      {"fixed depth outside the approved range",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.e.SetFestes_hef(true);
         // Below the lower limit of 80; the message gets both limits, whichever one is broken.
         f.e.Sethef(70);
       },
       {{fe_hef_min_max, 80, 200}}},
      {"fixed depth equal to the largest",
       [](EingabeUndListe& f) {
         f.Tr029();
         f.e.SetFestes_hef(true);
         // The upper limit itself is approved, so the range is closed.
         f.e.Sethef(200);
       },
       {}},
      {"anchor outside the plate",
       [](EingabeUndListe& f) {
         f.e.SetDuebelGruppenTyp(dg_2h);
         // The anchors stand at +-145, inside the plate's 150, but the hole needs room around it:
         // 145 + 1.2 * 14 = 161.8.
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
    // A new fixture for each row keeps one setup from reaching the next, and EXPECT lets the
    // remaining rows run after a failure.
    EingabeUndListe f;
    r.setup(f);
    f.Pruefe();
    EXPECT_EQ(Items(f.fehler), r.expected) << r.name << ": " << Kinds(f.fehler);
  }
}

// The feFeuer added beforehand must vanish, because the check clears the list itself. The 10 mm
// member would raise fe_hmin with an anchor; without one there is no minimum thickness to compare,
// so the check ends at feKeinDuebel and keeps the load error found earlier.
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
  // One slotted hole is enough to refuse the pattern: 130 + 1.5 * 14 = 151 for anchor 2, while
  // anchor 1 would fit with 146.8.
  f.e.SetLanglochTyp(2);  // only anchor 2, which stands at +130
  f.Pruefe();
  ASSERT_EQ(f.fehler.Count(), 1);
  EXPECT_EQ(f.fehler.Items()[0].Fehler, feDuebelAusserhalb);
}

// "Only compression" holds for every combination the design runs: with
// characteristic loads a compression in combination 1 may come with tension
// in combination 2, and a compression only combination 2 carries is still
// only compression.
TEST(PruefeErgebnis, OnlyCompressionInEveryCombination) {
  struct Fall {
    const char* name;
    // Taking TEingabe by value still changes the fixture, because a copy refers to the same
    // underlying record.
    std::function<void(TEingabe)> setze;
    bool nur_druck;
  };
  const std::vector<Fall> faelle = {
      {"design compression", [](TEingabe e) { e.SetN_d(-5000); }, true},
      {"design compression with a shear",
       [](TEingabe e) {
         e.SetN_d(-5000);
         // Even 1 N of shear in the design loads rules out "only compression".
         e.SetVy_d(1);
       },
       false},
      // 0, -5000 and 0 N.
      {"permanent compression with gamma_g 0",
       [](TEingabe e) {
         e.SetLastArt(laCharakteristisch);
         e.Setgamma_g(0);
         e.SetN_g(-5000);
       },
       true},
      // -6750 + 6000 = -750 N, -5000 + 6000 = 1000 N, -6750 N.
      {"compression in combination 1, tension in combination 2",
       [](TEingabe e) {
         e.SetLastArt(laCharakteristisch);
         // The factors are not set here: the sums above need 1.35 and 1.5, which the record
         // already yields and SetLastArt does not reset.
         e.SetN_g(-5000);
         e.SetN_q(4000);
       },
       false},
      {"characteristic compression with a moment in combination 2 only",
       [](TEingabe e) {
         e.SetLastArt(laCharakteristisch);
         e.Setgamma_g(0);
         e.SetN_q(-5000);
         // Combinations 1 and 3 carry no moment, but combination 2 adds 1.0 * 100 to the
         // compression, so the load is no longer compression alone.
         e.SetLast_g(3, 100);
       },
       false},
  };
  for (const Fall& f : faelle) {
    EingabeUndListe l;
    f.setze(l.e);
    TErgebnis r;
    r.hef = 110;
    // An empty article and an empty rod leave only the general limit on the plate thickness, so
    // the compression error stands alone.
    PruefeErgebnis(l.e, r, TProdukt(), TZubehoerteil(), l.dl, l.fehler);
    const std::vector<Eintrag> erwartet =
        f.nur_druck ? std::vector<Eintrag>{{feNurDrucklast, 0, 0}} : std::vector<Eintrag>{};
    EXPECT_EQ(Items(l.fehler), erwartet) << f.name;
  }
}

TEST(PruefeErgebnis, CompressionClampingAndNonFiniteResults) {
  EingabeUndListe f;
  f.Pruefe();
  // Starting from an empty list, what is found later comes from PruefeErgebnis. The list is then
  // cleared by hand wherever an error was expected, so each comparison sees the last call only.
  ASSERT_EQ(f.fehler.Count(), 0);
  TErgebnis r;
  r.hef = 110;

  // Only compression and no anchor force.
  f.e.SetN_d(-5000);
  PruefeErgebnis(f.e, r, TProdukt(), TZubehoerteil(), f.dl, f.fehler);
  EXPECT_EQ(Items(f.fehler), (std::vector<Eintrag>{{feNurDrucklast, 0, 0}}));
  f.fehler.Clear();
  // A force in one anchor is enough to lift the error although the load is still pure compression.
  // The force stays set; without it the later calls would report feNurDrucklast again, since N_d
  // remains -5000.
  f.dl.GetItem(0).SetKraft(1, 3.0);
  PruefeErgebnis(f.e, r, TProdukt(), TZubehoerteil(), f.dl, f.fehler);
  EXPECT_EQ(f.fehler.Count(), 0);

  // Plate 10 without article or rod: the limit is 1500.
  TProdukt p = f.produkt_liste.AddProdukt();
  // The article's own limit of 5 now counts, and the 10 mm plate exceeds it.
  p.SetInteger(ProduktId::tfix, 5);
  PruefeErgebnis(f.e, r, p, TZubehoerteil(), f.dl, f.fehler);
  EXPECT_EQ(Items(f.fehler), (std::vector<Eintrag>{{fe_tfix_max, 5, 0}}));
  f.fehler.Clear();

  // Rod without tfix: 160 - 20 - 110 = 30 against a plate of 35.
  TZubehoerteil stange = f.zubehoer_liste.AddZubehoerteil();
  stange.SetInteger(ZubehoerId::Laenge, 160);
  stange.SetInteger(ZubehoerId::UeberstandsLaenge, 20);
  f.e.SetAnkerplattenDicke(30);
  // The article with its limit of 5 is still passed, but the rod's 30 takes precedence. A plate of
  // exactly 30 is allowed; 35 is refused with the rod's own error code.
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
  // Reset first, so that the infinite interaction alone decides the next check.
  r.betaN_Spalten = 0;
  r.Interaktion = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(ErgebnisEndlich(r));
}

TEST(ExtremeAnchors, FirstOfEqualsAndPlateOverhang) {
  EingabeUndListe f;
  f.e.SetDuebelGruppenTyp(dg_4);
  f.e.Setsx(100);
  f.e.Setsy(100);
  // Has to run after the pattern and spacings are set, so that the list holds the four anchors at
  // +-50.
  f.Pruefe();
  const auto links = DuebelLinks(f.dl);
  EXPECT_EQ(links.x, -50);
  // Two anchors share the smallest x: the one with the lower index is kept.
  int32_t first = -1;
  // The loop stops at the lowest index with this x. The two candidates differ in y, so comparing y
  // shows which one was returned.
  for (int32_t i = 0; i < f.dl.Count() && first < 0; ++i) {
    if (f.dl.GetItem(i).DPoint().x == -50) first = i;
  }
  EXPECT_EQ(links.y, f.dl.GetItem(first).DPoint().y);

  // A plate exactly as wide as the distance between two edges: no overhang.
  f.e.SetRandOben(false);
  // Without the upper and lower edges only the width decides.
  f.e.SetRandUnten(false);
  f.e.Setc_links(100);
  f.e.Setc_rechts(100);
  EXPECT_FALSE(AnkerplattenUeberstand(f.e, f.dl));
  // Edge distances count from the outermost anchors: 100 + 100 + 100 = 300 equals the plate width.
  // With 99.5 the right edge lies at 149.5 and the plate, ending at 150, overhangs by 0.5.
  f.e.Setc_rechts(99.5);
  EXPECT_TRUE(AnkerplattenUeberstand(f.e, f.dl));
}

}  // namespace
}  // namespace input_checks_test
}  // namespace velta::design
