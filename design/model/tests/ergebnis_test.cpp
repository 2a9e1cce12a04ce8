#include "design/model/ergebnis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace velta::design {
namespace ergebnis_test {

TEST(Moertel, ThreadedRodUsesEffectiveDiameter) {
  // d 12 -> 10.863; (14² · 110 − 10.863² · 110) · π / 4 / 1000
  //       = (196 − 118.004769) · 110 · π / 4000 = 6.7383... ml
  TErgebnisKartusche k;
  BerechneMoertelmenge(1, false, k, 12, 14, 110, 110, 280);
  const double erwartet = (196.0 - 10.863 * 10.863) * 110.0 * std::numbers::pi / 4000.0;
  EXPECT_NEAR(k.MoertelProLoch, 6.7383, 1e-4);
  EXPECT_DOUBLE_EQ(k.MoertelProLoch, erwartet);
  EXPECT_EQ(k.AnzahlLoecher, 1);
  EXPECT_DOUBLE_EQ(k.MoertelAlleLoecher, erwartet);
  EXPECT_EQ(k.MoertelProKartusche, 280);
  EXPECT_EQ(k.AnzahlKartuschen, 1);
}

TEST(Moertel, ReinforcingBarUsesNominalDiameter) {
  // (196 − 144) · 110 · π / 4000 = 4.4924 ml
  TErgebnisKartusche k;
  BerechneMoertelmenge(4, true, k, 12, 14, 110, 110, 280);
  EXPECT_NEAR(k.MoertelProLoch, 4.4925, 1e-4);
  EXPECT_DOUBLE_EQ(k.MoertelAlleLoecher, 4 * k.MoertelProLoch);
}

TEST(Moertel, EffectiveDiameterTable) {
  EXPECT_EQ(EffektiverStangendurchmesser(8), 7.188);
  EXPECT_EQ(EffektiverStangendurchmesser(24.2), 22.051);
  EXPECT_EQ(EffektiverStangendurchmesser(30), 27.462);
  EXPECT_DOUBLE_EQ(EffektiverStangendurchmesser(14), 12.86082);
}

TEST(Moertel, ExactMultipleNeedsExactlyThatManyCartridges) {
  // A cartridge that holds exactly one hole's mortar: two holes, two cartridges.
  TErgebnisKartusche eins;
  BerechneMoertelmenge(1, true, eins, 12, 14, 110, 110, 1);
  TErgebnisKartusche k;
  BerechneMoertelmenge(2, true, k, 12, 14, 110, 110, eins.MoertelProLoch);
  EXPECT_EQ(k.AnzahlKartuschen, 2);
  BerechneMoertelmenge(2, true, k, 12, 14, 110, 110, eins.MoertelProLoch * 0.999);
  EXPECT_EQ(k.AnzahlKartuschen, 3);
}

TEST(Moertel, NoUsableCartridgeSizeLeavesPartCleared) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Fall {
    double d, kartusche;
  };
  for (const Fall f : {Fall{12, 0}, Fall{12, -280}, Fall{12, nan}, Fall{12, inf}, Fall{nan, 280}, Fall{inf, 280}}) {
    TErgebnisKartusche k{1, 2, 3, 4, 5};
    BerechneMoertelmenge(2, false, k, f.d, 14, 110, 110, f.kartusche);
    EXPECT_EQ(k.AnzahlKartuschen, 0) << f.d << " " << f.kartusche;
    EXPECT_EQ(k.MoertelProLoch, 0);
    EXPECT_EQ(k.AnzahlLoecher, 0);
    EXPECT_EQ(k.MoertelAlleLoecher, 0);
    EXPECT_EQ(k.MoertelProKartusche, 0);
  }
}

// The shown quantities check against each other: all holes = holes x per
// hole, cartridges = that total over the cartridge content, rounded up.
TEST(Moertel, ShownQuantitiesAddUp) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Fall {
    const char* name;
    TErgebnisKartusche k;  // MoertelProLoch, AnzahlLoecher, MoertelAlleLoecher, MoertelProKartusche, AnzahlKartuschen
    TMoertelAngabe erwartet;
  };
  // M12 threaded rod (effective 10.863 mm), d0 14 mm, both lengths 70 mm:
  //   (196 - 118.004769) * 70 * pi / 4000 = 4.288 ml per hole -> 5 ml;
  //   4 holes -> 4 * 5 = 20 ml (each rounded on its own: 18 ml); 20 / 280 -> 1 cartridge.
  TErgebnisKartusche m12;
  BerechneMoertelmenge(4, false, m12, 12, 14, 70, 70, 280);
  ASSERT_NEAR(m12.MoertelProLoch, 4.288, 0.001);
  // Reinforcing bar d 12 mm, d0 14 mm, 110 mm: (196 - 144) * 110 * pi / 4000
  //   = 4.4925 ml -> 5 ml; 4 holes 20 ml.
  TErgebnisKartusche bst;
  BerechneMoertelmenge(4, true, bst, 12, 14, 110, 110, 280);
  const Fall faelle[] = {
      {"M12, four holes", m12, {5, 20, 1}},
      {"bar, four holes", bst, {5, 20, 1}},
      // 12 x 23.2 = 278.4 ml fits one 280 ml cartridge, but the shown
      // 12 x 24 = 288 ml needs two: the count follows the shown total.
      {"shown total past a cartridge", {23.2, 12, 278.4, 280, 1}, {24, 288, 2}},
      {"whole ml per hole, exact multiple", {5.0, 4, 20.0, 20, 1}, {5, 20, 1}},
      {"no cartridge size", {4.2, 2, 8.4, 0, 0}, {5, 10, 0}},
      {"nothing per hole", {0.0, 4, 0.0, 280, 0}, {0, 0, 0}},
      {"negative per hole", {-1.5, 4, -6.0, 280, 0}, {0, 0, 0}},
      {"no holes", {4.2, 0, 0.0, 280, 0}, {0, 0, 0}},
      {"not a number", {nan, 4, nan, 280, 0}, {0, 0, 0}},
      {"infinite", {inf, 4, inf, 280, 0}, {0, 0, 0}},
      {"past any fastening", {3e8, 4, 1.2e9, 280, 0}, {0, 0, 0}},
      {"tiny cartridge", {5.0, 4, 20.0, 1e-300, 0}, {5, 20, 0}},
  };
  for (const Fall& f : faelle) {
    const TMoertelAngabe a = MoertelAngabe(f.k);
    EXPECT_EQ(a.ProLoch, f.erwartet.ProLoch) << f.name;
    EXPECT_EQ(a.AlleLoecher, f.erwartet.AlleLoecher) << f.name;
    EXPECT_EQ(a.Kartuschen, f.erwartet.Kartuschen) << f.name;
    if (a.ProLoch > 0) {
      EXPECT_EQ(a.AlleLoecher, a.ProLoch * f.k.AnzahlLoecher) << f.name;
    }
  }
}

TEST(Ergebnis, ErfuelltUpToExactlyOne) {
  TErgebnis e;
  e.betaN_Max = 1.0;
  e.betaV_Max = 0.3;
  e.Interaktion = 0.9;
  EXPECT_TRUE(ErgebnisErfuellt(e));
  e.Interaktion = 1.0000001;
  EXPECT_FALSE(ErgebnisErfuellt(e));
  e.Interaktion = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(ErgebnisErfuellt(e));
  TErgebnisKartusche k{1, 2, 3, 4, 5};
  KartuscheLoeschen(k);
  EXPECT_EQ(k.AnzahlKartuschen, 0);
  EXPECT_EQ(k.MoertelProLoch, 0);
}

TEST(FehlerListe, AddClearCount) {
  TFehlerListe l;
  EXPECT_EQ(l.Count(), 0);
  l.Add(fe_hmin, 100);
  l.Add(fe_hef_min_max, 60, 200);
  l.Add(feKeinDuebel);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Items()[1].Fehler, fe_hef_min_max);
  EXPECT_EQ(l.Items()[1].Beiwert2, 200);
  EXPECT_EQ(l.Items()[2].Beiwert1, 0);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

}  // namespace ergebnis_test
}  // namespace velta::design
