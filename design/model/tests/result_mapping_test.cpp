/*
 * Checks how UebernehmeErgebnis carries the result objects of a calculation over into a plain
 * TErgebnis, and how ErgebnisErfuellt and ErgebnisEndlich judge the outcome. Each case fills an
 * EingabeUndListe through its handles, runs the mapping and reads the struct. Summary utilisations
 * arrive as percentages and leave as fractions, while the detail records keep their numbers
 * unchanged.
 */
#include "design/model/result_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "backend_fixture.h"

namespace velta::design {
namespace result_mapping_test {

using testing::EingabeUndListe;

TEST(UebernehmeErgebnis, SummaryFractionsAndVerificationParts) {
  EingabeUndListe f;
  f.eo.SetMaxAuslastung_Stahlversagen(250);
  f.eo.SetMaxAuslastung_Herausziehen(40);
  f.eo.SetMaxAuslastung_Betonausbruch(60);
  f.eo.SetMaxAuslastung_Spalten(10);
  f.eo.SetMaxAuslastung_StahlversagenQ(20);
  f.eo.SetMaxAuslastung_StahlversagenQH(30);
  f.eo.SetMaxAuslastung_BetonausbruchQ(80);
  f.eo.SetMaxAuslastung_BetonausbruchQDuebel(95);
  f.eo.SetMaxAuslastung_BetonkantenbruchQ(70);
  f.eo.SetInteraktion(120);
  // Asking for a part on the writing side creates its object, which is why the child counts below
  // are 1 for tension and 2 for shear.
  auto stahl = f.eo.Zuglast().GetStahlversagen();
  stahl.SetBetaN(250);
  stahl.SetNRksh(33.5);
  stahl.SetIsRelevant(true);
  auto kante = f.eo.Querlast().GetBetonkantenbruch();
  kante.Setc1_oben(140);
  kante.SetBetaV_oben(70);
  kante.SetIsRelevant_oben(true);
  f.eo.Querlast().GetStahlversageMitHebelarm().SetalphaM(2);
  f.eo.Interaktion_().SetStahlversagenMassgebend(true);
  f.geo.Sethef(123);

  TErgebnis r;
  // A leftover as from an earlier run; the mapping must reset it to 0.
  r.Kartusche.AnzahlKartuschen = 5;
  UebernehmeErgebnis(f.duebel, f.pl, r, f.eo);
  // Reading the results makes no verification object that the run did not write.
  EXPECT_EQ(f.eo.Zuglast().UniObject()->ChildList()->Count(), 1);
  EXPECT_EQ(f.eo.Querlast().UniObject()->ChildList()->Count(), 2);
  EXPECT_DOUBLE_EQ(r.betaN_Stahlversagen, 2.5);
  EXPECT_DOUBLE_EQ(r.betaN_Max, 2.5);
  // Two percentages feed this one field: the larger of 80 and 95 gives 0.95, which also exceeds
  // 0.2, 0.3 and 0.7 and so becomes betaV_Max.
  EXPECT_DOUBLE_EQ(r.betaV_Betonausbruch, 0.95);
  EXPECT_DOUBLE_EQ(r.betaV_Max, 0.95);
  EXPECT_DOUBLE_EQ(r.Interaktion, 1.2);
  EXPECT_EQ(r.Zuglast.Stahlversagen.BetaN, 250);
  EXPECT_EQ(r.Zuglast.Stahlversagen.NRksh, 33.5);
  EXPECT_TRUE(r.Zuglast.Stahlversagen.IsRelevant);
  // This part was never written, so it has to read as not relevant.
  EXPECT_FALSE(r.Zuglast.Herausziehen.IsRelevant);
  EXPECT_EQ(r.Querlast.Betonkantenbruch.oben.c1, 140);
  EXPECT_EQ(r.Querlast.Betonkantenbruch.oben.BetaV, 70);
  EXPECT_TRUE(r.Querlast.Betonkantenbruch.IsRelevant_oben);
  EXPECT_FALSE(r.Querlast.Betonkantenbruch.IsRelevant_links);
  EXPECT_EQ(r.Querlast.StahlversagenMitHebelarm.alphaM, 2);
  EXPECT_TRUE(r.Interaktion_.StahlversagenMassgebend);
  EXPECT_EQ(r.Kartusche.AnzahlKartuschen, 0);
  // An ETAG anchor keeps its catalogue depth whatever the geometry holds.
  EXPECT_EQ(r.hef, 80);
  EXPECT_FALSE(ErgebnisErfuellt(r));
}

// Counterpart to the ETAG case above: here the 96 from the geometry replaces the catalogue depth.
TEST(UebernehmeErgebnis, Tr029DepthIsTheOneTheLibraryEndedWith) {
  EingabeUndListe f;
  f.Tr029();
  f.geo.Sethef(96);
  TErgebnis r;
  UebernehmeErgebnis(f.duebel, f.pl, r, f.eo);
  EXPECT_EQ(r.hef, 96);
}

// Comparisons with NaN are false, so std::max(50, NaN) yields 50 while std::max(NaN, 50) yields
// NaN. A plain maximum would therefore lose the NaN in some positions and report a harmless 0.5;
// the loop puts it in each of the four.
TEST(UebernehmeErgebnis, NotANumberReachesTheMaximumInEveryOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int stelle = 0; stelle < 4; ++stelle) {
    EingabeUndListe f;
    const int32_t ids[] = {ErgebnisId::MaxAuslastung_Stahlversagen, ErgebnisId::MaxAuslastung_Herausziehen,
                           ErgebnisId::MaxAuslastung_Betonausbruch, ErgebnisId::MaxAuslastung_Spalten};
    for (int i = 0; i < 4; ++i) f.eo.SetDouble(ids[i], i == stelle ? nan : 50.0);
    TErgebnis r;
    UebernehmeErgebnis(f.duebel, f.pl, r, f.eo);
    EXPECT_TRUE(std::isnan(r.betaN_Max)) << stelle;
    EXPECT_FALSE(ErgebnisErfuellt(r)) << stelle;
    EXPECT_FALSE(ErgebnisEndlich(r)) << stelle;
  }
  EingabeUndListe f;
  // The NaN must pass through two stages, first the pair behind betaV_Betonausbruch and then the
  // overall shear maximum.
  f.eo.SetMaxAuslastung_BetonausbruchQ(nan);
  f.eo.SetMaxAuslastung_BetonausbruchQDuebel(10);
  TErgebnis r;
  UebernehmeErgebnis(f.duebel, f.pl, r, f.eo);
  EXPECT_TRUE(std::isnan(r.betaV_Betonausbruch));
  EXPECT_TRUE(std::isnan(r.betaV_Max));
}

}  // namespace result_mapping_test
}  // namespace velta::design
