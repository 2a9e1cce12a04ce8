// The design run on a parameter list built in code: after the plate library
// through the library binding as the main program runs it (both modules
// loaded from the installation's library folder), and through the library's
// own routine.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "calc/frame/calc_error.h"
#include "calc/platecalc/tests/hostile_seed.h"
#include "calc/tr029/tr029_calc.h"
#include "design/model/calc_binding.h"
#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/universal_list.h"
#include "platform/folders.h"
#include "platform/library.h"
#include "platform/testing/temp_dir.h"
#include "platform/velta_abi.h"

namespace velta::calc {
namespace {

namespace fs = std::filesystem;
using namespace design;
using namespace design::DLLDatenstruktur;
using store::TUniversalList;

constexpr double kTol = 1e-6;

// Four M12 bonded anchors 200 x 200 (code 6) on a 300 x 300 plate, no edges,
// 600 mm member, C25/30 uncracked, 120 kN centric tension (design values):
// the plate library gives 30 kN per anchor.
class Tr029List : public ::testing::Test {
 protected:
  Tr029List() {
    CreateParameterListItems(list);
    TGeometrie g(&list);
    g.LoadGeometrieFromUniList(&list);
    g.SetTyp(6);
    g.Setb1(200);
    g.Setb2(50);
    g.Setb3(50);
    g.Setd1(200);
    g.Setd2(50);
    g.Setd3(50);
    g.Setc1(10000);
    g.Setc2(10000);
    g.Setc3(10000);
    g.Setc4(10000);
    g.SetDicke(600);
    TMaterial m(&list);
    m.LoadMaterialFromUniList(&list);
    m.Setfck_cube(30);
    m.SetPsiBeton(1.0);
    m.SetGerissen(false);
    m.SetEs(210000);
    m.SetEb(30000);
    TBelastung b(&list);
    b.LoadBelastungFromUniList(&list);
    b.SetBemessungswerte(true);
    b.SetN(120000);
    TDuebelList d(&list);
    d.LoadDuebelListFromUniList(&list);
    d.NewChildList(g);
    d.SetDurchmesser(12);
    d.SetBohrernenndurchmesser(14);
    d.SetNrks(80);
    d.SetGammaMs(1.5);
    d.SetGammaMp(1.8);
    d.SetGammaMc(1.8);
    d.SetGammaMsp(1.8);
    d.SetGammaMp_Wasser(2.1);
    d.SetGammaMc_Wasser(2.1);
    d.SetGammaMsp_Wasser(2.1);
    d.SetTauRk_40_24_Trocken_cr(7.0);
    d.SetTauRk_40_24_Trocken_ucr(10.0);
    d.SetCcrsp_TR029_h1(u"MAX(1.5*HEF; 12*D)");
    d.SetCcrsp_TR029_h2(u"MIN(2.5*HEF; H-20)");
    d.SetScrsp_TR029_h(u"2*CCRSP");
    d.SetVrks(40);
    d.SetGammamsq(1.25);
    d.Setk(2);
    d.SetGammamcpq(1.5);
    d.SetGammamcq2(1.5);
    SetDepths(70, 300);
  }

  // The anchor's depths, copied into the geometry as the main program does.
  void SetDepths(int32_t hef, int32_t hefmax) {
    TDuebelList d(&list);
    d.LoadDuebelListFromUniList(&list);
    d.Sethef(hef);
    d.Sethefmax(hefmax);
    TGeometrie g(&list);
    g.LoadGeometrieFromUniList(&list);
    g.Sethef(hef);
    g.Sethefmax(hefmax);
  }

  double E(int32_t id) {
    TErgebnisOld e(&list);
    e.LoadErgebnisFromUniList(&list);
    return e.GetDouble(id);
  }
  int32_t GeometrieHef() {
    TGeometrie g(&list);
    g.LoadGeometrieFromUniList(&list);
    return g.hef();
  }
  int32_t GeometrieHefmax() {
    TGeometrie g(&list);
    g.LoadGeometrieFromUniList(&list);
    return g.hefmax();
  }

  TUniversalList list{nullptr};
};

// The installation's library folder with both modules, as the main program
// finds them.
class Tr029Installed : public Tr029List {
 protected:
  void SetUp() override {
    fs::create_directories(platform::folders::Shared(platform::SharedFolder::Bibliotheken));
    Install(VELTA_PLATECALC_MODULE, kPlatecalcFile);
    Install(VELTA_CALCTR029_MODULE, kCalctr029File);
  }
  static void Install(const char* from, const char* as) {
    const fs::path to = BibliothekenFolder() / as;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  }
  velta::testing::TempDir root;
  velta::testing::ScopedEnv env{"VELTA_ROOT", root.path().string()};
};

// Hand calculation of the group at depth h_ef (h_ef >= 93: s_cr,Np =
// 20 * 12 * sqrt(10 / 7.5) = 277.128 < 3 h_ef): A_p,N = (200 + 2 * 138.56)² on the
// grid = 47712² * 1e-6 = 2276.434944 cm², A0 = 768 cm²;
// psi0_g,Np = 2 - (12 * 10 / (3.2 * sqrt(30 h_ef)))^1.5,
// psi_g,Np = psi0 - sqrt(200 / 277.128) (psi0 - 1).
double BondUtilisation(int32_t hef) {
  const double scr = 20.0 * 12 * std::sqrt(10 / 7.5);
  const double psi0 = 2.0 - std::pow(120.0 / (3.2 * std::sqrt(30.0 * hef)), 1.5);
  const double psig = psi0 - std::sqrt(200.0 / scr) * (psi0 - 1.0);
  const double nrkp = std::numbers::pi / 1000 * 12 * hef * 10 * (2276.434944 / 768.0) * psig;
  return 120000 * 0.1 / (nrkp / 1.8);
}

TEST_F(Tr029Installed, SearchAfterThePlateLibraryEndsAtTheFirstDepthThatHolds) {
  // By hand: 100.3287 % at 176 mm, 99.7403 % at 177 mm (psi0 = 1.630830,
  // psi_g = 1.094926, N_Rk,p = 216.5625 kN); the cone (87.49 %) and steel
  // (56.25 %) hold from the start.
  EXPECT_NEAR(BondUtilisation(176), 100.3286591805793, 1e-9);
  EXPECT_NEAR(BondUtilisation(177), 99.7402770347107, 1e-9);
  BerechnungsBibliothekenAusfuehren(list, kVerfahrenTR029);
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  EXPECT_NEAR(d.GetItem(0).GetKraft(0), 30000, 1e-6);  // the plate library ran first
  EXPECT_EQ(GeometrieHef(), 177);
  EXPECT_EQ(GeometrieHefmax(), 300);  // min(300, 600 - 30)
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Herausziehen), 99.7402770347107, kTol);
  EXPECT_NEAR(E(ErgebnisId::Psignp0), 1.6308303321738824, kTol);
  EXPECT_NEAR(E(ErgebnisId::Psignp), 1.0949260094963655, kTol);
  EXPECT_NEAR(E(ErgebnisId::Nrkp_erg), 216.56246244917654, kTol);
  EXPECT_NEAR(E(ErgebnisId::Apn), 2276.434944, kTol);
  // Cone at 177: A_c,N = (200 + 531)² = 5343.61 cm², N_Rk,c = 246.881 kN: 87.4916 %.
  EXPECT_NEAR(E(ErgebnisId::Acn), 5343.61, kTol);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Betonausbruch), 87.4915556719026, kTol);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Stahlversagen), 56.25, kTol);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung), 99.7402770347107, kTol);
  EXPECT_NEAR(E(ErgebnisId::Nsdh), 30000, kTol);
  TErgebnisOld e(&list);
  e.LoadErgebnisFromUniList(&list);
  const auto hub = e.Zuglast().GetHerausziehenUndBetonausbruch();
  EXPECT_NEAR(hub.hef(), 177, kTol);
  EXPECT_NEAR(hub.TauRk(), 10.0, kTol);
  EXPECT_NEAR(hub.NSd(), 120000, kTol);
  EXPECT_FALSE(e.Zuglast().GetSpalten().IsRelevant());
  EXPECT_TRUE(e.Zuglast().GetStahlversagen().IsRelevant());
}

TEST_F(Tr029Installed, FixedDepthDesignsOnceAndLeavesTheDepths) {
  SetDepths(150, 150);
  BerechnungsBibliothekenAusfuehren(list, kVerfahrenTR029);
  EXPECT_EQ(GeometrieHef(), 150);
  EXPECT_EQ(GeometrieHefmax(), 150);
  // 118.488 % at 150 mm: the fixed depth does not hold, and says so.
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Herausziehen), 118.4880751097073, kTol);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung), 118.4880751097073, kTol);
}

TEST_F(Tr029Installed, FailureLeavesTheListAndNamesTheLibrary) {
  // A fixed depth that the 200 mm member does not permit (200 - 30 = 170).
  TGeometrie g(&list);
  g.LoadGeometrieFromUniList(&list);
  g.SetDicke(200);
  SetDepths(180, 180);
  TUniversalList before{nullptr};
  ASSERT_EQ(before.LoadFrom_OleVariant(list.SaveTo_OleVariant(false, u"", 0), u""), 0);
  try {
    BerechnungsBibliothekenAusfuehren(list, kVerfahrenTR029);
    FAIL() << "no error";
  } catch (const ECalcLibraryError& e) {
    EXPECT_NE(std::string(e.what()).find(kCalctr029File), std::string::npos) << e.what();
    EXPECT_NE(e.LibraryMessage().find("the fixed embedment depth h_ef = 180 mm is deeper than permitted: the member "
                                      "thickness h = 200 mm allows at most 170 mm (h - 30 mm)"),
              std::string::npos)
        << e.LibraryMessage();
  }
  EXPECT_EQ(GeometrieHef(), 180);
  EXPECT_EQ(E(ErgebnisId::MaxAuslastung), 0.0);
}

// Member temperatures between the limits of the bond-strength table design
// with the first row that covers them: at 45 °C short-term / 30 °C long-term
// the 40/24 row does not (45 > 40), the 60/43 row does. The group at the
// fixed depth of 150 mm with tau_Rk,ucr = 10 N/mm² at 40/24 and 7.5 N/mm² at
// 60/43 (uncracked, dry), by hand at 60/43:
//   s_cr,Np = min(20·12·(7.5 / 7.5)^0.5, 3·150) = 240 mm;
//   A_p,N = (200 + 240)² = 1936 cm², A0_p,N = 240² = 576 cm²;
//   N0_Rk,p = pi/1000·12·150·7.5 = 42.4115 kN;
//   psi0_g,Np = 2 - (12·7.5 / (3.2·(150·30)^0.5))^1.5 = 1.728525;
//   psi_g,Np = psi0 - (200 / 240)^0.5·(psi0 - 1) = 1.063476;
//   N_Rk,p = 42.4115·1936/576·1.063476 = 151.5982 kN;
//   120 kN: 120·0.1·1000 / (151.5982 / 1.8) = 142.4819 %.
// The old entry refused every temperature but the listed ones.
TEST_F(Tr029Installed, MemberTemperaturesBetweenTheRangeLimitsTakeTheFirstRowThatCoversThem) {
  SetDepths(150, 150);
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  d.SetTauRk_60_43_Trocken_ucr(7.5);
  d.SetTauRk_60_43_Trocken_cr(5.5);
  const auto setze = [this](int32_t kurz, int32_t lang) {
    TBelastung b(&list);
    b.LoadBelastungFromUniList(&list);
    b.SetShortTimeTemperature(kurz);
    b.SetLongTimeTemperature(lang);
  };
  const auto tau = [this] {
    TErgebnisOld e(&list);
    e.LoadErgebnisFromUniList(&list);
    return e.Zuglast().GetHerausziehenUndBetonausbruch().TauRk();
  };
  setze(45, 30);
  seeds::WriteSeed("tr029_temperatures_45_30", list.SaveTo_OleVariant(false, u"", 0));
  BerechnungsBibliothekenAusfuehren(list, kVerfahrenTR029);
  EXPECT_NEAR(tau(), 7.5, kTol);
  EXPECT_NEAR(E(ErgebnisId::TauRk), 7.5, kTol);
  EXPECT_NEAR(E(ErgebnisId::Apn), 1936.0, kTol);
  EXPECT_NEAR(E(ErgebnisId::Apn0), 576.0, kTol);
  EXPECT_NEAR(E(ErgebnisId::Nrkp0), 42.411500823462205, kTol);
  EXPECT_NEAR(E(ErgebnisId::Psignp0), 1.728525269073062, kTol);
  EXPECT_NEAR(E(ErgebnisId::Psignp), 1.0634757297666673, kTol);
  EXPECT_NEAR(E(ErgebnisId::Nrkp_erg), 151.598217123235, kTol);
  EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Herausziehen), 142.4818867258923, kTol);
  // The limits of the 40/24 row: at them its bond strength (118.488 % at
  // 150 mm, as with the fixed depth above); one degree above either, the
  // next row.
  struct Fall {
    int32_t kurz, lang;
    double tau;
  };
  for (const Fall& f : {Fall{40, 24, 10.0}, Fall{20, 20, 10.0}, Fall{-40, -40, 10.0}, Fall{41, 24, 7.5},
                        Fall{40, 25, 7.5}, Fall{60, 43, 7.5}}) {
    SCOPED_TRACE(std::to_string(f.kurz) + " / " + std::to_string(f.lang));
    setze(f.kurz, f.lang);
    BerechnungsBibliothekenAusfuehren(list, kVerfahrenTR029);
    EXPECT_NEAR(tau(), f.tau, kTol);
    if (f.tau == 10.0) {
      EXPECT_NEAR(E(ErgebnisId::MaxAuslastung_Herausziehen), 118.4880751097073, kTol);
    }
  }
  // Above the 60/43 row the product has no bond strength: the catalogue
  // data cannot design it, and says so; above every row no range covers it.
  setze(61, 43);
  try {
    BerechnungsBibliothekenAusfuehren(list, kVerfahrenTR029);
    ADD_FAILURE() << "designed";
  } catch (const ECalcLibraryError& e) {
    EXPECT_NE(e.LibraryMessage().find("61 °C short-term / 43 °C long-term"), std::string::npos) << e.LibraryMessage();
  }
  setze(121, 72);
  try {
    BerechnungsBibliothekenAusfuehren(list, kVerfahrenTR029);
    ADD_FAILURE() << "designed";
  } catch (const ECalcLibraryError& e) {
    EXPECT_NE(e.LibraryMessage().find("no temperature range of the design methods covers it"), std::string::npos)
        << e.LibraryMessage();
  }
}

TEST_F(Tr029List, MissingSettingsItemDesignsWithTheEdgeLimits) {
  // A group of three in shear 450 mm from the left edge: with the edge limits
  // the largest depth is 45 mm, whether AnnexC is set or the item is missing.
  TGeometrie g(&list);
  g.LoadGeometrieFromUniList(&list);
  g.SetTyp(4);
  g.Setc1(450);
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  d.NewChildList(g);
  ASSERT_EQ(d.Count(), 3);
  for (int32_t k = 0; k < 3; ++k) {
    d.GetItem(k).SetDPoint({100.0 * k, 0});
    d.GetItem(k).SetKraft(0, 1000);
    d.GetItem(k).SetQuerKraft(0, 100);
    d.GetItem(k).SetQuerKraft_y(0, -100);
  }
  TBelastung b(&list);
  b.LoadBelastungFromUniList(&list);
  b.SetQy(-300);
  SetDepths(40, 300);
  for (bool dropSettings : {false, true}) {
    SCOPED_TRACE(dropSettings ? "no settings item" : "AnnexC set");
    TUniversalList copy{nullptr};
    ASSERT_EQ(copy.LoadFrom_OleVariant(list.SaveTo_OleVariant(false, u"", 0), u""), 0);
    if (!dropSettings) {
      TProgrammeinstellungen set(&copy);
      ASSERT_TRUE(set.LoadProgrammeinstellungenFromUniList(&copy));
      set.SetAnnexC(true);
    } else {
      for (int32_t n = 0; n < copy.Count(); ++n) {
        if (copy.GetItem(n)->TypID() == TypID_Programmeinstellungen) {
          copy.Delete(n);
          break;
        }
      }
    }
    TTR029 calc(&copy);
    EXPECT_EQ(calc.ReadInput().annexC, true);
    const Tr029Outcome o = calc.Berechnung();
    EXPECT_EQ(o.hefmax, 45);
    TGeometrie out(&copy);
    out.LoadGeometrieFromUniList(&copy);
    EXPECT_EQ(out.hefmax(), 45);
  }
}

// A fixed depth that a limit refuses is refused naming that limit and what
// it allows. A group of three in shear towards the left edge at 110 mm may
// go 11 mm deep: the fixed 110 mm used to be refused as lying "outside the
// permitted range from 110 mm to 11 mm".
TEST_F(Tr029List, AFixedDepthIsRefusedNamingTheLimitThatRefusesIt) {
  TGeometrie g(&list);
  g.LoadGeometrieFromUniList(&list);
  g.SetTyp(4);
  g.Setc1(110);
  TDuebelList d(&list);
  d.LoadDuebelListFromUniList(&list);
  d.NewChildList(g);
  ASSERT_EQ(d.Count(), 3);
  for (int32_t k = 0; k < 3; ++k) {
    d.GetItem(k).SetDPoint({100.0 * k, 0});
    d.GetItem(k).SetKraft(0, 1000);
    d.GetItem(k).SetQuerKraft(0, 100);
    d.GetItem(k).SetQuerKraft_y(0, -100);
  }
  TBelastung b(&list);
  b.LoadBelastungFromUniList(&list);
  b.SetQy(-300);
  struct Fall {
    const char* name;
    int32_t hef, anchor_hef, anchor_hefmax, dicke;
    const char* message;  // empty: designed
  };
  const Fall faelle[] = {
      {"the edge distance", 110, 110, 110, 600,
       "the fixed embedment depth h_ef = 110 mm is deeper than permitted: the edge distance c = 110 mm of the "
       "anchors loaded in shear towards it allows at most 11 mm (c / 10)"},
      {"at the edge limit", 11, 11, 11, 600, ""},
      {"the member thickness", 11, 11, 11, 40,
       "the fixed embedment depth h_ef = 11 mm is deeper than permitted: the member thickness h = 40 mm allows at "
       "most 10 mm (h - 30 mm)"},
      {"the anchor's largest depth", 11, 8, 10, 600,
       "the fixed embedment depth h_ef = 11 mm is deeper than permitted: the anchor's largest embedment depth is "
       "10 mm"},
      {"the anchor's smallest depth", 9, 10, 11, 600,
       "the fixed embedment depth h_ef = 9 mm is less than the anchor's smallest embedment depth of 10 mm"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    TUniversalList copy{nullptr};
    ASSERT_EQ(copy.LoadFrom_OleVariant(list.SaveTo_OleVariant(false, u"", 0), u""), 0);
    TDuebelList dc(&copy);
    dc.LoadDuebelListFromUniList(&copy);
    dc.Sethef(f.anchor_hef);
    dc.Sethefmax(f.anchor_hefmax);
    TGeometrie gc(&copy);
    gc.LoadGeometrieFromUniList(&copy);
    gc.Sethef(f.hef);
    gc.Sethefmax(f.hef);
    gc.SetDicke(f.dicke);
    TProgrammeinstellungen set(&copy);
    ASSERT_TRUE(set.LoadProgrammeinstellungenFromUniList(&copy));
    set.SetAnnexC(true);
    TTR029 calc(&copy);
    if (*f.message == 0) {
      EXPECT_EQ(calc.Berechnung().hef, f.hef);
      continue;
    }
    try {
      calc.Berechnung();
      ADD_FAILURE() << "designed";
    } catch (const ECalculationError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("calculation error: ") + f.message);
    }
  }
}

// The run on lists that broke it: a largest depth of 10^6 mm (the search
// ran 11 s) or 2^31 - 1 (hours, and h_ef + 30 overflowed), a bond strength or
// splitting value that is not a number, loads without anchors. Each is an
// error naming the value.
TEST_F(Tr029List, HostileListsAreErrorsNamingTheValue) {
  struct Case {
    const char* seed;
    const char* named;
    void (*change)(TUniversalList&);
  };
  const Case cases[] = {
      {"tr029_hefmax_1e6", "1000000",
       [](TUniversalList& l) {
         TDuebelList d(&l);
         d.LoadDuebelListFromUniList(&l);
         d.Sethefmax(1000000);
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.Sethefmax(1000000);
         g.SetDicke(2000000);
       }},
      {"tr029_hef_intmax", "2147483647",
       [](TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.Sethef(2147483647);
         g.Sethefmax(2147483647);
       }},
      {"tr029_thickness_intmax", "2147483647",
       [](TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.SetDicke(2147483647);
       }},
      {"tr029_taurk_nan", "TauRk_40_24_Trocken_ucr",
       [](TUniversalList& l) {
         TDuebelList d(&l);
         d.LoadDuebelListFromUniList(&l);
         d.SetTauRk_40_24_Trocken_ucr(std::numeric_limits<double>::quiet_NaN());
       }},
      {"tr029_no_anchors", "no anchors",
       [](TUniversalList& l) {
         for (int32_t n = 0; n < l.Count(); ++n) {
           if (l.GetItem(n)->TypID() == TypID_DuebelList) l.GetItem(n)->ChildList()->Clear();
         }
       }},
  };
  seeds::WriteSeed("tr029_group_of_four", list.SaveTo_OleVariant(false, u"", 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    TUniversalList copy{nullptr};
    ASSERT_EQ(copy.LoadFrom_OleVariant(list.SaveTo_OleVariant(false, u"", 0), u""), 0);
    c.change(copy);
    const std::vector<uint8_t> in = copy.SaveTo_OleVariant(false, u"", 0);
    seeds::WriteSeed(c.seed, in);
    try {
      Calctr029Bemessen(in.data(), in.size());
      FAIL() << "no error";
    } catch (const ECalculationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
}

// Every value the TR 029 library reads lies inside the range the method
// allows, or the run is refused naming it. On the old entry a fire duration
// of -1 or 2^31 - 1 was designed as if there were no fire (TR 029 has no
// fire design, so any fire is refused now), a plate thickness that is not a
// number as 1 mm, and a member of 15 m, which the ETAG library designs, was
// refused as a library error "at most 10000 mm".
TEST_F(Tr029List, ValuesOutsideTheirRangeAreRefusedNamingThemAndTheMethodsShareTheirLimits) {
  struct Case {
    const char* named;
    bool produkt;
    void (*set)(TGeometrie&, TMaterial&, TDuebelList&);
    const char* seed = nullptr;  // a seed of the fuzz target
  };
  const Case cases[] = {
      {"fire duration Feuer = -1 min", false, [](TGeometrie&, TMaterial& m, TDuebelList&) { m.SetFeuer(-1); },
       "tr029_fire_minus_1"},
      {"fire duration Feuer = 2147483647 min", false,
       [](TGeometrie&, TMaterial& m, TDuebelList&) { m.SetFeuer(2147483647); }, "tr029_fire_intmax"},
      {"fire duration Feuer = 30 min lies outside its physical range Feuer one of 0 min", false,
       [](TGeometrie&, TMaterial& m, TDuebelList&) { m.SetFeuer(30); }},
      {"plate thickness = nan mm", false,
       [](TGeometrie& g, TMaterial&, TDuebelList&) { g.Seth(std::numeric_limits<double>::quiet_NaN()); },
       "tr029_plate_thickness_nan"},
      {"plate thickness = 4.940656458e-324 mm", false,
       [](TGeometrie& g, TMaterial&, TDuebelList&) { g.Seth(4.9e-324); }},
      {"concrete factor PsiBeton = 0", false, [](TGeometrie&, TMaterial& m, TDuebelList&) { m.SetPsiBeton(0); }},
      {"concrete factor PsiBeton = 1e+300", false,
       [](TGeometrie&, TMaterial& m, TDuebelList&) { m.SetPsiBeton(1e300); }},
      {"member thickness = 100001 mm", false, [](TGeometrie& g, TMaterial&, TDuebelList&) { g.SetDicke(100001); }},
      {"value TauRk_40_24_Trocken_cr = 1e+300 N/mm2", true,
       [](TGeometrie&, TMaterial&, TDuebelList& d) { d.SetTauRk_40_24_Trocken_cr(1e300); }, "tr029_taurk_1e300"},
      {"value TauRk_40_24_Trocken_ucr = -10 N/mm2", true,
       [](TGeometrie&, TMaterial&, TDuebelList& d) { d.SetTauRk_40_24_Trocken_ucr(-10); }},
      {"value Bohrernenndurchmesser = 0 mm", true,
       [](TGeometrie&, TMaterial&, TDuebelList& d) { d.SetBohrernenndurchmesser(0); }},
      {"value GammaMp_Wasser = 0.5", true, [](TGeometrie&, TMaterial&, TDuebelList& d) { d.SetGammaMp_Wasser(0.5); }},
      {"largest embedment depth hefmax of the anchor = 20000 mm", true,
       [](TGeometrie&, TMaterial&, TDuebelList& d) { d.Sethefmax(20000); }},
      {"value Nrks = -80 kN", true, [](TGeometrie&, TMaterial&, TDuebelList& d) { d.SetNrks(-80); }},
      {"position y of anchor 3 = -1e+300 mm", false,
       [](TGeometrie&, TMaterial&, TDuebelList& d) {
         d.GetItem(2).SetDPoint({-100, -1e300});
       },
       "tr029_anchor_position_1e300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    TUniversalList copy{nullptr};
    ASSERT_EQ(copy.LoadFrom_OleVariant(list.SaveTo_OleVariant(false, u"", 0), u""), 0);
    TGeometrie g(&copy);
    TMaterial m(&copy);
    TDuebelList d(&copy);
    ASSERT_TRUE(g.LoadGeometrieFromUniList(&copy) && m.LoadMaterialFromUniList(&copy) &&
                d.LoadDuebelListFromUniList(&copy));
    c.set(g, m, d);
    const std::vector<uint8_t> in = copy.SaveTo_OleVariant(false, u"", 0);
    if (c.seed != nullptr) seeds::WriteSeed(c.seed, in);
    try {
      Calctr029Bemessen(in.data(), in.size());
      ADD_FAILURE() << "designed";
    } catch (const ECalculationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      EXPECT_EQ(dynamic_cast<const ECatalogueDataError*>(&e) != nullptr, c.produkt) << e.what();
    }
  }
  // Members of 15 m and 100 m design: the depth search ends at the same
  // depth as in the 600 mm member, the product's largest depth bounding it.
  TUniversalList eins{nullptr};
  ASSERT_EQ(eins.LoadFrom_OleVariant(list.SaveTo_OleVariant(false, u"", 0), u""), 0);
  TTR029 basis(&eins);
  const Tr029Outcome o600 = basis.Berechnung();
  for (int32_t dicke : {15000, 100000}) {
    TUniversalList copy{nullptr};
    ASSERT_EQ(copy.LoadFrom_OleVariant(list.SaveTo_OleVariant(false, u"", 0), u""), 0);
    TGeometrie g(&copy);
    ASSERT_TRUE(g.LoadGeometrieFromUniList(&copy));
    g.SetDicke(dicke);
    TTR029 calc(&copy);
    EXPECT_EQ(calc.Berechnung().hef, o600.hef) << dicke;
  }
}

TEST_F(Tr029List, OwnRoutineRejectsAnUnreadableImage) {
  const std::vector<uint8_t> junk{1, 2, 3, 4, 5};
  EXPECT_ANY_THROW(Calctr029Bemessen(junk.data(), junk.size()));
}

}  // namespace
}  // namespace velta::calc
