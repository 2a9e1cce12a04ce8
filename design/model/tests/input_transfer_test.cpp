#include "design/model/input_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "backend_fixture.h"
#include "design/model/load_axes.h"
#include "platform/numeric.h"

namespace velta::design {
namespace {

using testing::EingabeUndListe;
using namespace DLLDatenstruktur;

TEST(AbstaendeNachDLL, MarginsAndSpacingsRoundHalfToEven) {
  struct Row {
    TDuebelGruppe g;
    double sx, sy, X, Y;
    int32_t b1, b2, b3, b4, b5, d1, d2, d3, d4, d5;
  };
  const Row rows[] = {
      // 300 wide, sx 101: b2 = 99.5 -> 100 (even), b3 = 300 - 101 - 100 = 99.
      {dg_2h, 101, 100, 0, 0, 101, 100, 99, 0, 0, 0, 150, 150, 0, 0},  // a pair along x has no sy
      {dg_12, 80, 80, 0, 0, 80, 30, 30, 80, 80, 80, 30, 30, 80, 80},
      {dg_8, 100, 80, 0, 0, 100, 50, 50, 100, 0, 80, 70, 70, 80, 0},
      // A positive X moves the group right (b2 grows), a positive Y moves it up (d2 shrinks).
      {dg_4, 100, 100, 20, 10, 100, 120, 80, 0, 0, 100, 90, 110, 0, 0},
  };
  for (const Row& r : rows) {
    EingabeUndListe f;
    f.e.SetDuebelGruppenTyp(r.g);
    f.e.Setsx(r.sx);
    f.e.Setsy(r.sy);
    f.e.SetGruppenPositionX(r.X);
    f.e.SetGruppenPositionY(r.Y);
    f.geo.SetTyp(GeometrieTyp(f.e));
    AbstaendeNachDLL(f.e, f.geo, f.dl);
    EXPECT_EQ(f.geo.b1(), r.b1) << r.g;
    EXPECT_EQ(f.geo.b2(), r.b2) << r.g;
    EXPECT_EQ(f.geo.b3(), r.b3) << r.g;
    EXPECT_EQ(f.geo.b4(), r.b4) << r.g;
    EXPECT_EQ(f.geo.b5(), r.b5) << r.g;
    EXPECT_EQ(f.geo.d1(), r.d1) << r.g;
    EXPECT_EQ(f.geo.d2(), r.d2) << r.g;
    EXPECT_EQ(f.geo.d3(), r.d3) << r.g;
    EXPECT_EQ(f.geo.d4(), r.d4) << r.g;
    EXPECT_EQ(f.geo.d5(), r.d5) << r.g;
  }
}

TEST(AbstaendeNachDLL, RebuildsTheAnchorsAndDropsTheirForces) {
  EingabeUndListe f;
  f.e.SetDuebelGruppenTyp(dg_4);
  f.geo.SetTyp(GeometrieTyp(f.e));
  AbstaendeNachDLL(f.e, f.geo, f.dl);
  ASSERT_EQ(f.dl.Count(), 4);
  f.dl.GetItem(0).SetKraft(0, 1000);
  AbstaendeNachDLL(f.e, f.geo, f.dl);
  EXPECT_EQ(f.dl.GetItem(0).GetKraft(0), 0);
}

TEST(Ankerplatte, OutlinesOfTheForms) {
  EingabeUndListe f;
  f.e.SetAnkerplattenForm(afRechteck);
  f.e.SetAnkerplattenBreite(200);
  f.e.SetAnkerplattenLaenge(100);
  auto p = BerechneAnkerplattenPunkte(f.e);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0], (geo::TPoint3D{-100, 50, 0}));
  EXPECT_EQ(p[2], (geo::TPoint3D{100, -50, 0}));

  f.e.SetAnkerplattenForm(afSechseckEcke);
  f.e.SetAnkerplattenBreite(200);
  p = BerechneAnkerplattenPunkte(f.e);
  ASSERT_EQ(p.size(), 7u);
  EXPECT_NEAR(p[1].x, 0, 1e-9);
  EXPECT_NEAR(p[1].y, 115.47005383792515, 1e-9);
  double xmax = 0;
  for (const auto& q : p) xmax = std::max(xmax, std::fabs(q.x));
  EXPECT_NEAR(xmax, 100, 1e-9);

  f.e.SetAnkerplattenForm(afAchteck);
  f.e.SetAnkerplattenBreite(200);
  p = BerechneAnkerplattenPunkte(f.e);
  ASSERT_EQ(p.size(), 9u);
  for (const auto& q : p) {
    EXPECT_LE(std::fabs(q.x), 100 + 1e-9);
    EXPECT_LE(std::fabs(q.y), 100 + 1e-9);
  }

  f.e.SetAnkerplattenForm(afEllipse);
  f.e.SetAnkerplattenBreite(200);
  f.e.SetAnkerplattenLaenge(300);
  p = BerechneAnkerplattenPunkte(f.e);
  ASSERT_EQ(p.size(), 33u);
  EXPECT_NEAR(p[0].x, 0, 1e-9);
  EXPECT_NEAR(p[0].y, 150, 1e-9);
}

TEST(Langloecher, TableAndDirections) {
  const TLangLoecher s = LanglochSet(dg_4, 5);  // 1v 2v 3h 4h
  EXPECT_EQ(GetLanglochRichtung(s, 0), lr_v);
  EXPECT_EQ(GetLanglochRichtung(s, 1), lr_v);
  EXPECT_EQ(GetLanglochRichtung(s, 2), lr_h);
  EXPECT_EQ(GetLanglochRichtung(s, 3), lr_h);
  EXPECT_EQ(GetLanglochRichtung(s, 8), lr_Keine);
  EXPECT_EQ(GetLanglochRichtung(s, -1), lr_Keine);
  EXPECT_TRUE(LanglochSet(dg_1, 1).Empty());
  EXPECT_TRUE(LanglochSet(dg_8, 2).Empty());
  EXPECT_TRUE(LanglochSet(dg_2h, 5).Empty());
  EXPECT_TRUE(LanglochSet(dg_4, 0).Empty());
  EXPECT_TRUE(LanglochSet(dg_4, 7).Empty());
  const TLangLoecher t = LanglochSet(dg_6v, 4);  // 2h 4h 6h
  EXPECT_EQ(GetLanglochRichtung(t, 1), lr_h);
  EXPECT_EQ(GetLanglochRichtung(t, 5), lr_h);
  EXPECT_EQ(GetLanglochRichtung(t, 0), lr_Keine);
}

TEST(Raender, MissingEdgesGoInAs10000) {
  EingabeUndListe f;
  f.e.SetRandLinks(false);
  f.e.Setc_rechts(150.5);
  RaenderNachDLL(f.e, f.geo);
  EXPECT_EQ(f.geo.c1(), 10000);
  EXPECT_EQ(f.geo.c2(), 150);
  EXPECT_EQ(f.geo.c3(), 300);
}

TEST(DuebelNachDLL, CatalogueValuesMethodIndexAndFixedDepth) {
  EingabeUndListe f;
  f.duebel.SetDouble(DuebelId::NRks, 30);
  f.duebel.SetDouble(DuebelId::NRkp_cr, 12);
  f.duebel.SetDouble(DuebelId::NRkp_ucr, 20);
  f.duebel.SetDouble(DuebelId::NRks_fi30 + 3, 1.5);  // 120 minutes
  f.duebel.SetDouble(DuebelId::TauRk_ucr_80_50_Wasser, 7.5);
  f.duebel.SetDouble(DuebelId::GammaMp, 1.8);
  f.duebel.SetString(DuebelId::ccrsp_Formel, u"2*hef");
  f.e.SetGerissen(true);
  f.e.SetDurchgangslochOkay(false);
  DuebelNachDLL(f.duebel, f.e, f.dl, f.eo, f.ma);
  EXPECT_EQ(f.eo.VerfahrenInx(), kVerfahrenEtagAnnexC);
  EXPECT_EQ(f.dl.Durchmesser(), 12);
  EXPECT_EQ(f.dl.Nrks(), 30);
  EXPECT_EQ(f.dl.Nrkp(), 12);
  EXPECT_EQ(f.dl.Nrksfi120(), 1.5);
  EXPECT_EQ(f.dl.TauRk_80_50_Wasser_ucr(), 7.5);
  EXPECT_EQ(f.dl.GammaMc(), 1.8);
  EXPECT_EQ(f.dl.GammaMsp(), 1.8);
  EXPECT_EQ(f.dl.Ccrsp(), 160);
  EXPECT_EQ(f.dl.Ccrsp_TR029_h1(), u"2*hef");
  EXPECT_EQ(f.dl.hef(), 80);
  EXPECT_EQ(f.dl.hefmax(), 200);
  EXPECT_FALSE(f.dl.DurchgangslochOk());
  EXPECT_EQ(f.dl.Einspannstelle(), 0.5);
  EXPECT_EQ(f.dl.PsiC20_25(), 1.0);

  // A TR 029 anchor with a fixed depth: both depths are the input's.
  f.Tr029();
  f.e.SetFestes_hef(true);
  f.e.Sethef(110);
  f.e.SetGerissen(false);
  DuebelNachDLL(f.duebel, f.e, f.dl, f.eo, f.ma);
  EXPECT_EQ(f.eo.VerfahrenInx(), kVerfahrenTR029);
  EXPECT_EQ(f.dl.hef(), 110);
  EXPECT_EQ(f.dl.hefmax(), 110);
  EXPECT_EQ(f.dl.Nrkp(), 20);
  EXPECT_TRUE(f.dl.DurchgangslochOk());

  // No anchor: nothing is written.
  f.dl.SetNrks(-1);
  DuebelNachDLL(TDuebel(), f.e, f.dl, f.eo, f.ma);
  EXPECT_EQ(f.dl.Nrks(), -1);
}

TEST(Lasten, StructuralAxesAndClearing) {
  EingabeUndListe f;
  f.e.SetN_d(1);
  f.e.SetVx_d(2);
  f.e.SetVy_d(3);
  f.e.SetMx_d(4);
  f.e.SetMy_d(5);
  f.e.SetMz_d(6);
  BemessungslastenNachDLL(f.e, f.bel);
  EXPECT_EQ(f.bel.N(), 1);
  EXPECT_EQ(f.bel.Qy(), 2);
  EXPECT_EQ(f.bel.Qz(), 3);
  EXPECT_EQ(f.bel.My(), 4);
  EXPECT_EQ(f.bel.Mz(), 5);
  EXPECT_EQ(f.bel.Mx(), 6);
  f.bel.Setgammag(1.2);
  LastenNachDLLLoeschen(f.bel);
  EXPECT_EQ(f.bel.N(), 0);
  EXPECT_EQ(f.bel.Mx(), 0);
  EXPECT_EQ(f.bel.gammag(), 1.2);
}

// Each of the program's loads alone, as a design, permanent or variable
// value: it reaches the libraries' item under the libraries' name of the
// same load (their x runs along the anchor: V_x is Qy, V_y is Qz, the
// bending moments M_x and M_y are My and Mz, the torsion M_z is Mx) and
// nowhere else, and comes back in its own row of every combination and as
// 0 in every other row. Combinations by hand with γg 1.35 and γq 1.5:
//   design value v:    v, 0, 0
//   permanent value v: 1.35 v, 1.0 v, 1.35 v
//   variable value v:  1.5 v, 1.5 v, 0
TEST(Lasten, EachLoadReachesItsOwnLibraryValueAndComesBackInItsOwnRow) {
  namespace B = BelastungId;
  // The libraries' ids of N, V_x, V_y, M_x, M_y, M_z (design, permanent, variable).
  const int32_t bibliothek[6][3] = {{B::N, B::Ng, B::Nq},    {B::Qy, B::Qyg, B::Qyq}, {B::Qz, B::Qzg, B::Qzq},
                                    {B::My, B::Myg, B::Myq}, {B::Mz, B::Mzg, B::Mzq}, {B::Mx, B::Mxg, B::Mxq}};
  const int32_t alle[] = {B::N,   B::Qy,  B::Qz,  B::Mx, B::My,  B::Mz,  B::Ng,  B::Qyg, B::Qzg,
                          B::Mxg, B::Myg, B::Mzg, B::Nq, B::Qyq, B::Qzq, B::Mxq, B::Myq, B::Mzq};
  struct Art {
    char art;
    double kombination[3];  // factor of the value in combinations 1 to 3
  };
  const Art arten[] = {{'d', {1, 0, 0}}, {'g', {1.35, 1.0, 1.35}}, {'q', {1.5, 1.5, 0}}};
  const double v = 2.5e6;
  for (int a = 0; a < 3; ++a) {
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(std::string(1, arten[a].art) + " " + std::to_string(k));
      EingabeUndListe f;
      f.e.LastenLoeschen();
      f.e.SetLastArt(arten[a].art == 'd' ? laBemessung : laCharakteristisch);
      f.e.Setgamma_g(1.35);
      f.e.Setgamma_q(1.5);
      f.e.SetLast(arten[a].art, k, v);
      f.bel.SetBemessungswerte(arten[a].art == 'd');
      BemessungslastenNachDLL(f.e, f.bel);
      CharakteristischeLastenNachDLL(f.e, f.bel);
      // With characteristic values the design value is the first
      // combination, which the record derives.
      const int32_t gesetzt = bibliothek[k][a];
      const int32_t abgeleitet = arten[a].art == 'd' ? gesetzt : bibliothek[k][0];
      for (int32_t id : alle) {
        const double erwartet = id == gesetzt ? v : id == abgeleitet ? arten[a].kombination[0] * v : 0.0;
        EXPECT_DOUBLE_EQ(f.bel.GetDouble(id), erwartet) << id;
      }
      for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 3; ++i) {
          const double erwartet = j == k ? arten[a].kombination[i] * v : 0.0;
          EXPECT_DOUBLE_EQ(KombinationsLast(f.bel, static_cast<TLastKomponente>(j), i), erwartet) << j << " " << i;
        }
      }
    }
  }
}

TEST(RundeNachDLL, HalfToEvenAndNonFiniteIsAnError) {
  EXPECT_EQ(RundeNachDLL(2.5, "x"), 2);
  EXPECT_EQ(RundeNachDLL(3.5, "x"), 4);
  EXPECT_THROW(RundeNachDLL(std::nan(""), "x"), platform::ConversionError);
  EXPECT_THROW(RundeNachDLL(1e12, "x"), platform::ConversionError);
}

// The values the list carries whole are the ones the transfer rounds; each
// is carried rounded half to even, a zero without its sign; every other value
// as it is.
TEST(GetragenerWert, WholeValuesAreTheOnesTheTransferRounds) {
  namespace I = EingabeId;
  for (int32_t id : {I::h, I::c_links, I::c_rechts, I::c_oben, I::c_unten, I::sx, I::sy, I::AnkerplattenBreite,
                     I::AnkerplattenLaenge, I::GruppenPositionX, I::GruppenPositionY, I::e1, I::hef, I::ProfilPositionX,
                     I::ProfilPositionY, I::StahlStreckgrenze, I::FeuerDauer}) {
    EXPECT_TRUE(GanzzahligGetragen(id)) << id;
  }
  for (int32_t id : {I::AnkerplattenDicke, I::alphaM, I::N_d, I::Mx_g, I::gamma_g, I::ProfilHoehe, I::ProfilBreite,
                     I::ProfilWinkel}) {
    EXPECT_FALSE(GanzzahligGetragen(id)) << id;
  }
  struct Fall {
    int32_t id;
    double v, getragen;
  } faelle[] = {{I::c_rechts, 99.6, 100},
                {I::sx, 150.4, 150},
                {I::h, 250.5, 250},
                {I::h, 251.5, 252},
                {I::GruppenPositionX, -4.5, -4},
                {I::AnkerplattenDicke, 12.345, 12.345}};
  for (const Fall& f : faelle) EXPECT_EQ(GetragenerWert(f.id, f.v), f.getragen) << f.id << " " << f.v;
  EXPECT_FALSE(std::signbit(GetragenerWert(I::GruppenPositionX, -0.4)));
  EXPECT_TRUE(std::isnan(GetragenerWert(I::h, std::nan(""))));
}

// The record is set to what the list carries; the transfer then carries the
// same values as before, and a second pass changes nothing.
TEST(AufGetrageneWerte, TheRecordTakesTheCarriedValues) {
  EingabeUndListe f;
  f.e.Setc_rechts(99.6);
  f.e.Seth(250.5);
  f.e.SetAnkerplattenDicke(12.345);
  f.e.SetRandRechts(true);
  RaenderNachDLL(f.e, f.geo);
  const int32_t vorher = f.geo.c2();
  EXPECT_TRUE(AufGetrageneWerte(f.e));
  EXPECT_EQ(f.e.c_rechts(), 100);
  EXPECT_EQ(f.e.h(), 250);
  EXPECT_EQ(f.e.AnkerplattenDicke(), 12.345);
  RaenderNachDLL(f.e, f.geo);
  EXPECT_EQ(f.geo.c2(), vorher);
  EXPECT_FALSE(AufGetrageneWerte(f.e));  // nothing left to change
}

}  // namespace
}  // namespace velta::design
