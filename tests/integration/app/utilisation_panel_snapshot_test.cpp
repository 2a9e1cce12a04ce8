// The utilisation panel showing a design snapshot filled by hand: no
// installation, no catalogue, no calculation library and no backend.
#include <gtest/gtest.h>

#include "app/main/utilisation_panel.h"
#include "app_fixture.h"
#include "design/model/design_snapshot.h"

namespace velta::app::snapshot_panel {
namespace utilisation_panel_snapshot_test {

TEST(UtilisationPanelOfASnapshot, ShowsTheSnapshotsUtilisationsThenItsErrors) {
  testing::EnsureApplication();
  TfrmBemessung u;
  u.LadeVSTAuslastung();
  design::DesignSnapshotBuilder b;
  const design::DesignSnapshot& s = b.Snapshot();
  design::TErgebnis e;
  e.betaN_Max = 0.456;          // 45.6 % -> "46 %"
  e.betaN_Stahlversagen = 1.2;  // red
  e.betaV_Stahlversagen = 0.3;
  e.betaV_Stahlversagen_Hebelarm = 0.61;  // the larger steel failure: "61 %"
  e.Interaktion = 1.0;                    // exactly 100 % stays black
  b.SetErgebnis(e);
  u.ZeigeBemessungsergebnis(s);
  ASSERT_TRUE(u.TableShown());
  struct Zeile {
    int row;
    const char* shown;
    bool red;
  } zeilen[] = {{0, "46 %", false}, {1, "120 %", true}, {6, "61 %", false}, {9, "100 %", false}, {2, "0 %", false}};
  for (const Zeile& z : zeilen) {
    EXPECT_EQ(u.RowValue(z.row), QString::fromUtf8(z.shown)) << z.row;
    EXPECT_EQ(u.RowRed(z.row), z.red) << z.row;
  }

  design::TFehlerListe fehler;
  fehler.Add(design::feKeinDuebel);
  fehler.Add(design::feGerissen);
  b.SetFehlerListe(fehler);
  u.ZeigeBemessungsergebnis(s);
  EXPECT_FALSE(u.TableShown());
  EXPECT_EQ(u.ErrorTexts().size(), 2);
  // Unbound, a reload shows the last snapshot again.
  u.LadeBemessungsergebnis();
  EXPECT_FALSE(u.TableShown());
  EXPECT_EQ(u.ErrorTexts().size(), 2);

  u.ZeigeBemessungsergebnis(design::DesignSnapshot());
  EXPECT_TRUE(u.TableShown());
  EXPECT_EQ(u.RowValue(0), QStringLiteral("0 %"));
}

}  // namespace utilisation_panel_snapshot_test
}  // namespace velta::app::snapshot_panel
