// The snapshot the backend makes of a designed sample project: every value
// the views and the report read is the backend's own, and the snapshot keeps
// them when the backend goes on or goes away.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "design/model/backend.h"
#include "design/model/design_snapshot.h"
#include "tests/integration/sample_installation.h"

namespace velta::design {
namespace design_snapshot_backend_test {
namespace {

// A value read from the snapshot equals the backend's: both read the same
// stored number, so they agree bit for bit (NaN only with NaN).
template <typename T>
::testing::AssertionResult GleicherWert(const T& a, const T& b) {
  // The discarded branch is not compiled for the given T, so std::isnan is never asked for a
  // string or an enumeration. The NaN pair needs its own test because NaN == NaN is false, and two
  // equal NaN results would otherwise count as a difference.
  if constexpr (std::is_floating_point_v<T>) {
    if ((std::isnan(a) && std::isnan(b)) || a == b) return ::testing::AssertionSuccess();
  } else {
    if (a == b) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "differs";
}

// The value lists are macros that apply their argument to each entry, so one entry becomes one
// EXPECT on the getter of the same name in both objects. The checks are not fatal: a difference
// prints the getter's name and the rest still runs.
void ErwarteGleicheWerte(const TFormBackendMain& b, const DesignSnapshot& s) {
// Typ is given explicitly, so both getters' results convert to one type even where their declared
// return types differ.
#define VELTA_VERGLEICHE(Typ, Name, Lies) EXPECT_TRUE(GleicherWert<Typ>(s.Name(), b.Name())) << #Name;
  VELTA_SNAPSHOT_WERTE(VELTA_VERGLEICHE)
#undef VELTA_VERGLEICHE
#define VELTA_VERGLEICHE_LAST(Name, art, k) EXPECT_TRUE(GleicherWert<double>(s.Name(), b.Name())) << #Name;
  VELTA_SNAPSHOT_LASTEN(VELTA_VERGLEICHE_LAST)
#undef VELTA_VERGLEICHE_LAST
  for (int32_t id = EingabeId::ProjektTextErster; id <= EingabeId::ProjektTextLetzter; ++id) {
    EXPECT_EQ(s.ProjektText(static_cast<TProjektText>(id)), b.ProjektText(static_cast<TProjektText>(id))) << id;
  }
}

// An ASSERT here returns from this function only. The checks after it are dropped, but the calling
// test goes on to its next case.
void ErwarteGleicheErgebnisse(TFormBackendMain& b, const DesignSnapshot& s) {
  EXPECT_EQ(s.Duebel().GUID(), b.Duebel().GUID());
  EXPECT_EQ(s.Duebel().KurzBezeichnung(), b.Duebel().KurzBezeichnung());
  EXPECT_EQ(s.Produkt().GUID(), b.Produkt().GUID());
  EXPECT_EQ(static_cast<bool>(s.Produkt()), static_cast<bool>(b.Produkt()));
  EXPECT_EQ(s.Ankerstange().GUID(), b.Ankerstange().GUID());
  EXPECT_EQ(static_cast<bool>(s.Ankerstange()), static_cast<bool>(b.Ankerstange()));
  // The sizes must agree before the loop, since i runs to the snapshot's size and also indexes the
  // backend's list. Entries are compared by position, so a changed order fails too.
  ASSERT_EQ(s.ProduktZubehoer().size(), b.ProduktZubehoer().size());
  for (size_t i = 0; i < s.ProduktZubehoer().size(); ++i) {
    EXPECT_EQ(s.ProduktZubehoer()[i].GUID(), b.ProduktZubehoer()[i].GUID()) << i;
  }
  // The snapshot answers with a flag where the backend gives the list itself, so the flag must be
  // true exactly when that list is not empty.
  EXPECT_EQ(s.HatDuebelProdukte(), !b.DuebelProdukte().empty());

  ASSERT_EQ(s.FehlerListe().Count(), b.FehlerListe().Count());
  for (size_t i = 0; i < s.FehlerListe().Items().size(); ++i) {
    EXPECT_EQ(s.FehlerListe().Items()[i].Fehler, b.FehlerListe().Items()[i].Fehler) << i;
  }
  const TErgebnis& e = s.Ergebnis();
  const TErgebnis& f = b.Ergebnis();
  EXPECT_TRUE(GleicherWert(e.betaN_Max, f.betaN_Max));
  EXPECT_TRUE(GleicherWert(e.betaV_Max, f.betaV_Max));
  EXPECT_TRUE(GleicherWert(e.Interaktion, f.Interaktion));
  EXPECT_TRUE(GleicherWert(e.hef, f.hef));
  EXPECT_TRUE(GleicherWert(e.Zuglast.Stahlversagen.NRdsh, f.Zuglast.Stahlversagen.NRdsh));
  EXPECT_TRUE(GleicherWert(e.Querlast.PryoutG.VRdcp, f.Querlast.PryoutG.VRdcp));
  EXPECT_EQ(ErgebnisErfuellt(e), ErgebnisErfuellt(f));

  auto& dl = b.DuebelList();
  ASSERT_EQ(s.Anker().size(), static_cast<size_t>(dl.Count()));
  for (int32_t i = 0; i < dl.Count(); ++i) {
    const TAnkerWerte& a = s.Anker()[static_cast<size_t>(i)];
    EXPECT_EQ(a.Position, dl.GetItem(i).DPoint()) << i;
    EXPECT_EQ(a.MaxKraft, dl.GetItem(i).MaxKraft()) << i;
    EXPECT_EQ(a.MaxQuerKraft, dl.GetItem(i).MaxQuerKraft()) << i;
    EXPECT_EQ(a.Langloch, b.GetLanglochRichtung(i)) << i;
  }
  // The combinations, each load in its own row, by the combination rule
  // from the project's loads (with design values the first alone).
  using Lies = double (TFormBackendMain::*)() const;
  using B = TFormBackendMain;
  // The three tables share one order, N, Vx, Vy, Mx, My, Mz, and k is also cast to TLastKomponente
  // below. A row moved in one table, or a change of that enumeration's order, would compare
  // different components.
  const Lies d[] = {&B::LastN_d, &B::LastVx_d, &B::LastVy_d, &B::LastMx_d, &B::LastMy_d, &B::LastMz_d};
  const Lies g[] = {&B::LastN_g, &B::LastVx_g, &B::LastVy_g, &B::LastMx_g, &B::LastMy_g, &B::LastMz_g};
  const Lies q[] = {&B::LastN_q, &B::LastVx_q, &B::LastVy_q, &B::LastMx_q, &B::LastMy_q, &B::LastMz_q};
  const double gg = b.gamma_g(), gq = b.gamma_q();
  for (int k = 0; k < 6; ++k) {
    const double vg = (b.*g[k])(), vq = (b.*q[k])();
    // With factors of 1.35 and 1.5, say, vg = 8000 and vq = 4000 give 10800 + 6000 = 16800, then
    // 8000 + 6000 = 14000, then 10800 with the variable part left out.
    const double erwartet[3] = {gg * vg + gq * vq, 1.0 * vg + gq * vq, gg * vg};
    for (int i = 0; i < 3; ++i) {
      // With characteristic loads the three rows come from the rule above. Otherwise row 0 is the
      // design load as entered and rows 1 and 2 must be 0.
      const double e = b.LastArt() == laCharakteristisch ? erwartet[i] : i == 0 ? (b.*d[k])() : 0.0;
      // The expected value is computed anew here, so a few units in the last place are allowed,
      // unlike the exact comparisons of stored numbers elsewhere.
      EXPECT_DOUBLE_EQ(s.LastKombination(static_cast<TLastKomponente>(k), i), e) << k << " " << i;
    }
  }
  EXPECT_EQ(s.psi_c(), b.psi_c());
  ASSERT_EQ(s.AnkerplattenPunkte().size(), b.AnkerplattenPunkte().size());
  for (size_t i = 0; i < s.AnkerplattenPunkte().size(); ++i) {
    EXPECT_EQ(s.AnkerplattenPunkte()[i].x, b.AnkerplattenPunkte()[i].x) << i;
    EXPECT_EQ(s.AnkerplattenPunkte()[i].y, b.AnkerplattenPunkte()[i].y) << i;
  }
  auto gleich = [](const geo::TPoint3D& p, const geo::TPoint3D& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
  EXPECT_TRUE(gleich(s.DuebelVorn(), b.DuebelVorn()));
  EXPECT_TRUE(gleich(s.DuebelHinten(), b.DuebelHinten()));
  EXPECT_TRUE(gleich(s.DuebelLinks(), b.DuebelLinks()));
  EXPECT_TRUE(gleich(s.DuebelRechts(), b.DuebelRechts()));
  EXPECT_EQ(s.AnkerplattenUeberstand(), b.AnkerplattenUeberstand());
}

class SnapshotOfTheBackend : public ::testing::Test {
 protected:
  // Runs before each test body, so the catalogue and the calculation libraries are in place before
  // a test constructs its backend.
  void SetUp() override {
    testing::KopiereBeispielkatalog(inst_, VELTA_SAMPLE_DATEN_DIR);
    testing::InstalliereRechenbibliotheken(inst_);
  }

  // Searches the catalogue in order and returns the first anchor whose short name matches exactly.
  static TDuebel AnkerNamens(TFormBackendMain& b, const std::u16string& name) {
    for (int32_t i = 0; i < b.DuebelListe().Anzahl(); ++i) {
      TDuebel d = b.DuebelListe().Record(i);
      if (d.KurzBezeichnung() == name) return d;
    }
    // ASSERT cannot be used in a function that returns a value. The failure is recorded, and the
    // caller goes on with a default TDuebel.
    ADD_FAILURE() << "no such anchor";
    return {};
  }

  testing::TestInstallation inst_;
};

TEST_F(SnapshotOfTheBackend, EveryValueIsTheBackendsForTheSampleDesigns) {
  // One design: the name goes into the failure trace, and entwurf changes a fresh backend from its
  // start values.
  struct Fall {
    const char* name;
    std::function<void(TFormBackendMain&)> entwurf;
  };
  const Fall faelle[] = {
      {"start values", [](TFormBackendMain&) {}},
      {"expansion, tension and shear, left edge, slotted holes",
       [](TFormBackendMain& b) {
         b.SetDuebelGruppe(dg_4);
         b.SetRandAbstandLinks(150);
         b.SetRandLinks(true);
         b.SetLanglochTyp(5);
         b.SetLastN_d(12000);
         b.SetLastVx_d(6000);
         // The anchor is chosen after the group, the edge and the loads, as in the other cases
         // that select one.
         b.SetDuebel(AnkerNamens(b, u"SAMPLE EA M12"));
         b.SetProjektText(Projekt_Name, u"Hall 7");
       }},
      {"bonded TR 029, characteristic loads, stand-off",
       [](TFormBackendMain& b) {
         b.SetDuebelGruppe(dg_4);
         // Switches the combination check to its factored branch, which the cases with design
         // values do not reach.
         b.SetLastArt(laCharakteristisch);
         b.SetLastN_g(8000);
         b.SetLastN_q(4000);
         b.SetLastVy_q(3000);
         b.SetAbstandsmontage(true);
         b.SetMontageAbstand(20);
         b.SetDuebel(AnkerNamens(b, u"SAMPLE BA M12"));
       }},
      {"expansion, moment and shear, six anchors, plate beyond the edge",
       [](TFormBackendMain& b) {
         b.SetDuebelGruppe(dg_6h);
         b.SetAnkerplattenBreite(500);
         b.SetAnkerplattenLaenge(400);
         b.SetRandOben(true);
         b.SetRandAbstandOben(60);
         b.SetLastMx_d(3e6);
         b.SetLastVy_d(5000);
         b.SetLastMz_d(5e5);
         b.SetDuebel(AnkerNamens(b, u"SAMPLE EA M16"));
       }},
      {"expansion, characteristic moments and torsion, six anchors",
       [](TFormBackendMain& b) {
         b.SetDuebelGruppe(dg_6h);
         b.SetAnkerplattenBreite(400);
         b.SetLastArt(laCharakteristisch);
         b.SetLastN_g(-20000);
         b.SetLastN_q(-5000);
         // Permanent and variable moments have opposite signs here. With factors of 1.35 and 1.5
         // the first combination would cancel, 4.05e6 - 4.05e6 = 0, while the second gives 3e6 -
         // 4.05e6 = -1.05e6, so the rows differ clearly.
         b.SetLastMx_g(3e6);
         b.SetLastMx_q(-2.7e6);
         b.SetLastMy_g(-2e6);
         b.SetLastMy_q(1.8e6);
         b.SetLastMz_q(4e5);
         b.SetDuebel(AnkerNamens(b, u"SAMPLE EA M16"));
       }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    // A new backend for each case keeps the settings of one design out of the next.
    TFormBackendMain b;
    f.entwurf(b);
    // Taken after the last setter; the backend gets no further input before the comparison, so
    // both sides describe the same design.
    const DesignSnapshot s = b.Snapshot();
    ErwarteGleicheWerte(b, s);
    ErwarteGleicheErgebnisse(b, s);
  }
}

// The snapshot is a picture of one moment: later changes of the backend, and
// its end, leave it as it was.
TEST_F(SnapshotOfTheBackend, KeepsItsValuesWhenTheBackendGoesOnOrAway) {
  // Held by pointer so that the backend can be destroyed in the middle of the test while the
  // snapshot lives on.
  auto b = std::make_unique<TFormBackendMain>();
  b->SetDuebel(AnkerNamens(*b, u"SAMPLE EA M12"));
  b->SetLastN_d(10000);
  const DesignSnapshot s = b->Snapshot();
  // These are copies, not references into the snapshot, so a snapshot that changed later would no
  // longer match them.
  const double beta = s.Ergebnis().betaN_Max;
  const size_t anker = s.Anker().size();
  const std::u16string name = s.Duebel().KurzBezeichnung();
  const TDuebelGruppe gruppe = s.DuebelGruppe();
  // Preconditions for the changes below: there is a utilisation that can change, and the start
  // group is not dg_4, or setting dg_4 would prove nothing.
  ASSERT_GT(beta, 0);
  ASSERT_NE(gruppe, dg_4);

  b->SetLastN_d(20000);
  b->SetDuebelGruppe(dg_4);
  // Shows that the new load and group did reach the backend's result. Without that, an unchanged
  // snapshot would say nothing.
  ASSERT_NE(b->Ergebnis().betaN_Max, beta);
  EXPECT_EQ(s.LastN_d(), 10000);
  EXPECT_EQ(s.Ergebnis().betaN_Max, beta);
  EXPECT_EQ(s.Anker().size(), anker);

  // From here on, a snapshot that still pointed into the backend would read destroyed memory.
  b.reset();
  EXPECT_EQ(s.Duebel().KurzBezeichnung(), name);
  EXPECT_EQ(s.DuebelGruppe(), gruppe);
}

}  // namespace
}  // namespace design_snapshot_backend_test
}  // namespace velta::design
