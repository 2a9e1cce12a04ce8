/*
 * Pins down how TEingabe turns the raw values of one store node into what the design reads. The
 * fixture tests mostly write through typed or id-based setters and then read getters, many of
 * which derive their result from several stored values or hide one while a switch is off.
 * Derivation happens on reading, so a later change of factor, form or pattern shows without a
 * recalculation call. SetLastArt and SetStahlMaterial instead change other stored values at once,
 * so the order of calls matters there. The last test covers how a project list finds its input
 * item.
 */
#include "design/model/eingabe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "objectstore/universal_object.h"

namespace velta::design {
namespace eingabe_test {

class EingabeTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order: the list must exist before it makes the node, and the
  // node before e wraps it.
  store::TUniversalList list;
  store::TUniversalObject* node = list.NewItem(1, 0, 0, u"");
  TEingabe e{node};
};

TEST_F(EingabeTest, FreshNodeReadsDefaultsAndExtremes) {
  EXPECT_EQ(e.c_links(), 0.0);
  EXPECT_FALSE(e.RandLinks());
  EXPECT_EQ(e.DuebelGruppenTyp(), dg_1);
  EXPECT_EQ(e.c_max(), 0.0);
  // With no edge and no spacing the minima read 1.7e308, the neutral start of a minimum search, so
  // they are not real distances.
  EXPECT_EQ(e.c_min(), 1.7e308);
  EXPECT_EQ(e.s_min(), 1.7e308);
  EXPECT_EQ(e.s_mean(), 0.0);
  EXPECT_EQ(e.DuebelAnzahl(), 1);
  EXPECT_EQ(e.RandAnzahl(), 0);
  EXPECT_TRUE(e.DuebelGUID().IsNull());
  EXPECT_EQ(e.ProfilName(), u"");
  EXPECT_EQ(e.Festigkeitsklasse(), fkC12_15);
}

TEST_F(EingabeTest, CharacteristicLoadsMakeDesignLoads) {
  e.SetLastArt(laCharakteristisch);
  e.Setgamma_g(1.35);
  e.Setgamma_q(1.5);
  e.SetN_g(10000);
  e.SetN_q(20000);
  // 1.35 * 10000 + 1.5 * 20000 = 43500; with gamma_q 1.0 the same stored loads give 13500 + 20000
  // = 33500.
  EXPECT_DOUBLE_EQ(e.N_d(), 43500);
  e.Setgamma_q(1.0);
  EXPECT_DOUBLE_EQ(e.N_d(), 33500);
  // Every component has its own pair: My from 211 and 217.
  e.SetLast_g(4, 100);
  e.SetLast_q(4, 10);
  EXPECT_DOUBLE_EQ(e.My_d(), 1.35 * 100 + 1.0 * 10);
  EXPECT_DOUBLE_EQ(e.GetDouble(EingabeId::My_d), e.My_d());
}

// Loads have to be entered after the switch to characteristic loads, because that call zeroes them
// even when the type does not change.
TEST_F(EingabeTest, LastArtClearsLoadsOnlyForCharacteristic) {
  e.SetN_d(5);
  e.SetMz_d(7);
  e.SetLastArt(laBemessung);
  EXPECT_EQ(e.N_d(), 5);
  e.Setgamma_g(1.35);
  e.SetLastArt(laCharakteristisch);
  e.SetN_g(1);
  e.SetLastArt(laCharakteristisch);  // already set: clears again
  // The loop relies on the load ids being consecutive from N_d to Mz_q. The partial factor lies
  // outside the cleared set and survives.
  for (int32_t id = EingabeId::N_d; id <= EingabeId::Mz_q; ++id) EXPECT_EQ(e.GetDouble(id), 0.0) << id;
  EXPECT_EQ(e.gamma_g(), 1.35);
}

TEST_F(EingabeTest, StandOffGettersDependOnEachOther) {
  e.SetDouble(EingabeId::e1, 20);
  e.SetBoolean(EingabeId::Unterfuettert, true);
  e.SetBoolean(EingabeId::Geklemmt, true);
  e.SetDouble(EingabeId::alphaM, 1.5);
  e.SetAbstandsmontage(false);
  EXPECT_EQ(e.e1(), 0.0);
  EXPECT_FALSE(e.Unterfuettert());
  EXPECT_FALSE(e.Geklemmt());
  EXPECT_EQ(e.alphaM(), 1.0);
  e.SetAbstandsmontage(true);
  EXPECT_EQ(e.e1(), 20.0);
  EXPECT_TRUE(e.Unterfuettert());
  EXPECT_EQ(e.alphaM(), 2.0);
  EXPECT_FALSE(e.Geklemmt());
  e.SetUnterfuettert(false);
  EXPECT_EQ(e.alphaM(), 1.5);
  EXPECT_TRUE(e.Geklemmt());
}

// For the hexagons one side is derived from the other by the factor 2 / sqrt(3): 300 gives 346.41.
// The stored value of the derived side, here 200, is ignored.
TEST_F(EingabeTest, PlateSidesFollowTheForm) {
  e.SetAnkerplattenBreite(300);
  e.SetAnkerplattenLaenge(200);
  e.SetAnkerplattenForm(afSechseckEcke);
  EXPECT_NEAR(e.AnkerplattenLaenge(), 346.41016151377545, 1e-9);
  e.SetAnkerplattenForm(afSechseckKante);
  e.SetAnkerplattenLaenge(300);
  EXPECT_NEAR(e.AnkerplattenBreite(), 346.41016151377545, 1e-9);
  e.SetAnkerplattenForm(afRaute);
  EXPECT_DOUBLE_EQ(e.AnkerplattenLaenge(), e.AnkerplattenBreite());
  e.SetAnkerplattenForm(afRechteck);
  e.SetAnkerplattenBreite(120);
  e.SetAnkerplattenLaenge(80);
  EXPECT_EQ(e.AnkerplattenBreite(), 120);
  EXPECT_EQ(e.AnkerplattenLaenge(), 80);
}

TEST_F(EingabeTest, SpacingsByPattern) {
  e.Setsx(100);
  e.Setsy(200);
  e.SetDuebelGruppenTyp(dg_2v);
  EXPECT_EQ(e.sx(), 0.0);
  EXPECT_EQ(e.sy(), 200.0);
  EXPECT_EQ(e.s_mean(), 200.0);
  e.SetDuebelGruppenTyp(dg_6h);
  // Two spacings of 100 along x and one of 200 along y: (100 + 100 + 200) / 3 = 133.33.
  EXPECT_NEAR(e.s_mean(), 133.333333333, 1e-8);
  EXPECT_EQ(e.s_min(), 100.0);
  EXPECT_EQ(e.s_max(), 200.0);
  e.SetDuebelGruppenTyp(dg_12);
  EXPECT_EQ(e.DuebelAnzahl(), 12);
}

TEST_F(EingabeTest, EdgesAndTablesOfDerivedValues) {
  e.SetRandLinks(true);
  e.Setc_links(150);
  e.SetRandOben(true);
  e.Setc_oben(90);
  e.Setc_rechts(10);  // no right edge: ignored
  EXPECT_EQ(e.c_min(), 90.0);
  EXPECT_EQ(e.c_max(), 150.0);
  EXPECT_EQ(e.RandAnzahl(), 2);
  e.SetFestigkeitsklasse(fkC30_37);
  EXPECT_EQ(e.fck_cube(), 37.0);
  e.SetTemperaturBereich(tb72_43);
  EXPECT_EQ(e.KurzzeitTemperatur(), 72.0);
  EXPECT_EQ(e.LangzeitTemperatur(), 43.0);
  // An ordinal outside the enumeration reads as its first value.
  e.SetInteger(EingabeId::Festigkeitsklasse, 42);
  EXPECT_EQ(e.fck_cube(), 15.0);
}

// A named grade overwrites the yield strength, while the user-defined one leaves the last value
// standing as a starting point.
TEST_F(EingabeTest, SteelGradeSetsYieldStrength) {
  e.SetStahlMaterial(smS355);
  EXPECT_EQ(e.StahlStreckgrenze(), 355.0);
  e.SetStahlMaterial(smBenutzerdefiniert);
  EXPECT_EQ(e.StahlStreckgrenze(), 355.0);
  e.SetStahlMaterial(smS235);
  EXPECT_EQ(e.StahlStreckgrenze(), 235.0);
}

TEST_F(EingabeTest, FixedDepthAndGuidsAndNonFiniteCheck) {
  e.Sethef(110);
  EXPECT_EQ(e.hef(), 0.0);
  e.SetFestes_hef(true);
  EXPECT_EQ(e.hef(), 110.0);
  Guid g = NewGuid();
  e.SetDuebelGUID(g);
  EXPECT_EQ(e.DuebelGUID(), g);
  EXPECT_EQ(e.GetString(EingabeId::DuebelGUID), GuidToText(g));
  e.SetString(EingabeId::ProduktGUID, u"not a guid");
  // Text that does not parse as a GUID reads as the null GUID.
  EXPECT_TRUE(e.ProduktGUID().IsNull());

  EXPECT_EQ(e.FirstNonFiniteValue(), -1);
  e.Seth(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(e.FirstNonFiniteValue(), EingabeId::h);
}

TEST(ProjektListe, HoldsOneInputItemFoundOnTopLevelOnly) {
  TProjektListe p;
  ASSERT_EQ(p.Count(), 1);
  EXPECT_TRUE(p.Eingabe());
  EXPECT_EQ(p.At(0)->TypID(), 0);
  EXPECT_LT(p.At(0)->ID(), 0);

  TProjektListe leer{TProjektListe::Leer{}};
  store::TUniversalObject* o = leer.NewItem(1, 0, 1, u"");
  EXPECT_FALSE(leer.Eingabe());
  // This nested item has the 0 in the third argument that the fixture's input node has too, yet it
  // is not found: the lookup does not descend into child lists.
  o->PrepareChildList()->NewItem(2, 0, 0, u"");
  EXPECT_FALSE(leer.Eingabe());
}

}  // namespace eingabe_test
}  // namespace velta::design
