// The backend driven as the user interface drives it: through its property
// facade, with the sample catalogue and the calculation libraries that exist.
#include "design/model/backend.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "design/model/calc_binding.h"
#include "design/model/input_checks.h"
#include "platform/text.h"
#include "tests/integration/sample_installation.h"

namespace velta::design {
namespace {

namespace fs = std::filesystem;
using namespace DLLDatenstruktur;

std::vector<TFehler> Kinds(const TFehlerListe& l) {
  std::vector<TFehler> v;
  for (const auto& i : l.Items()) v.push_back(i.Fehler);
  return v;
}

class Backend : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef VELTA_SAMPLE_DATEN_DIR
    GTEST_SKIP() << "the sample catalogue is not built";
#else
    testing::KopiereBeispielkatalog(inst_, VELTA_SAMPLE_DATEN_DIR);
#endif
    testing::InstalliereRechenbibliotheken(inst_);
  }

  // The design libraries that are not built yet are stood in for by a test
  // library that hands the list back as the plate library left it.
  void DesignLibrariesOrEcho() {
#ifndef VELTA_CALCETAGC_MODULE
    InstallTestModule("echo", kCalcetagcFile);
#endif
#ifndef VELTA_CALCTR029_MODULE
    InstallTestModule("echo", kCalctr029File);
#endif
  }

  // Installs a test library of the binding's tests under a library's name.
  void InstallTestModule(const std::string& module, const char* as) {
    inst_.InstallLibrary(fs::path(VELTA_CALC_TEST_MODULES) / ("test_calc_" + module + ".so"), as);
  }

  void Attach(TFormBackendMain& b) {
    b.OnChangeBemessung = [this](void* sender) {
      EXPECT_EQ(sender, nullptr);
      events_.push_back("change");
    };
    b.OnNotifyChange = [this](void* sender) {
      EXPECT_EQ(sender, nullptr);
      events_.push_back("notify");
    };
  }

  TDuebel Anker(TFormBackendMain& b, const std::u16string& name) {
    for (int32_t i = 0; i < b.DuebelListe().Anzahl(); ++i) {
      TDuebel d = b.DuebelListe().Record(i);
      if (d.KurzBezeichnung() == name) return d;
    }
    ADD_FAILURE() << "no anchor " << platform::Utf16ToUtf8(name);
    return {};
  }

  static bool HatPlatecalc() {
#ifdef VELTA_PLATECALC_MODULE
    return true;
#else
    return false;
#endif
  }

  design::testing::TestInstallation inst_;
  std::vector<std::string> events_;
};

TEST_F(Backend, CreationRaisesNoEventAndLeavesTheProjectUnchanged) {
  TFormBackendMain b;
  Attach(b);
  EXPECT_FALSE(b.Geaendert());
  EXPECT_TRUE(b.NeubemessungNoetig());
  EXPECT_TRUE(events_.empty());
  // Start values: no loads, no anchor.
  EXPECT_EQ(Kinds(b.FehlerListe()), (std::vector<TFehler>{feKeineLasten, feKeinDuebel}));
  EXPECT_FALSE(b.Duebel());
  EXPECT_EQ(b.Geometrie().Dicke(), 260);
  EXPECT_EQ(b.Geometrie().c1(), 300);
  EXPECT_EQ(b.Material().Baustoffguete(), u"C20/25");
  EXPECT_EQ(b.Material().fyk(), 355);
  EXPECT_EQ(b.AnkerplattenPunkte().size(), 4u);
  EXPECT_GT(b.DuebelListe().Anzahl(), 0);
}

TEST_F(Backend, AChangedValueReachesTheListAndRaisesBothEventsInOrder) {
  TFormBackendMain b;
  Attach(b);
  b.SetNeubemessungNoetig(false);
  b.SetBetondicke(250.5);
  EXPECT_EQ(b.Geometrie().Dicke(), 250);  // half to even
  EXPECT_EQ(b.Betondicke(), 250);         // the record holds what the list carries
  EXPECT_EQ(events_, (std::vector<std::string>{"change", "notify"}));
  EXPECT_TRUE(b.Geaendert());
  EXPECT_TRUE(b.NeubemessungNoetig());

  // The same value again, or one the list carries as the same: nothing at all.
  events_.clear();
  b.SetBetondicke(250.5);
  b.SetBetondicke(249.5);
  b.SetBetondicke(std::nan(""));
  EXPECT_TRUE(events_.empty());
}

TEST_F(Backend, EqualValueDoesNotEvenSetTheFlag) {
  TFormBackendMain b;
  Attach(b);
  b.SetBetondicke(260);
  b.SetGerissen(false);
  b.SetDuebelGruppe(dg_1);
  EXPECT_FALSE(b.Geaendert());
  EXPECT_TRUE(events_.empty());
}

TEST_F(Backend, ConditionalValuesAndMissingEdges) {
  TFormBackendMain b;
  Attach(b);
  // Stand-off off: the distance is stored, the list keeps 0.
  b.SetMontageAbstand(40);
  EXPECT_EQ(b.Eingabe().GetDouble(EingabeId::e1), 40);
  EXPECT_EQ(b.MontageAbstand(), 0);
  EXPECT_EQ(b.DuebelList().e1(), 0);
  b.SetAbstandsmontage(true);
  EXPECT_EQ(b.DuebelList().e1(), 40);

  // An edge that is not present stays 10000 until it is switched on.
  b.SetRandLinks(false);
  EXPECT_EQ(b.Geometrie().c1(), kKeinRand);
  b.SetRandAbstandLinks(120);
  EXPECT_EQ(b.Geometrie().c1(), kKeinRand);
  b.SetRandLinks(true);
  EXPECT_EQ(b.Geometrie().c1(), 120);
}

// A value the parameter list carries as a whole number is stored as the
// list carries it (rounded half to even), so that the record, the fields,
// the drawings and the report hold the designed value; every other value is
// stored as typed.
TEST_F(Backend, ValuesTheListCarriesWholeAreStoredAsItCarriesThem) {
  TFormBackendMain b;
  b.SetDuebelGruppe(dg_4);
  b.SetRandRechts(true);
  b.SetAbstandsmontage(true);
  b.SetStahlMaterial(smBenutzerdefiniert);
  struct Fall {
    const char* name;
    void (TFormBackendMain::*setze)(double);
    double (TFormBackendMain::*lies)() const;
    double getippt, gespeichert;
    std::function<double(TFormBackendMain&)> liste;
  };
  const Fall faelle[] = {
      {"c_x,n", &TFormBackendMain::SetRandAbstandRechts, &TFormBackendMain::RandAbstandRechts, 99.6, 100,
       [](TFormBackendMain& b) { return b.Geometrie().c2(); }},
      {"s_x", &TFormBackendMain::SetAchsAbstandX, &TFormBackendMain::AchsAbstandX, 150.4, 150,
       [](TFormBackendMain& b) { return b.Geometrie().b1(); }},
      {"h", &TFormBackendMain::SetBetondicke, &TFormBackendMain::Betondicke, 250.5, 250,
       [](TFormBackendMain& b) { return b.Geometrie().Dicke(); }},
      {"plate width", &TFormBackendMain::SetAnkerplattenBreite, &TFormBackendMain::AnkerplattenBreite, 301.5, 302,
       [](TFormBackendMain& b) { return b.Geometrie().b(); }},
      {"stand-off", &TFormBackendMain::SetMontageAbstand, &TFormBackendMain::MontageAbstand, 25.5, 26,
       [](TFormBackendMain& b) { return b.DuebelList().e1(); }},
      {"profile position", &TFormBackendMain::SetProfilPositionY, &TFormBackendMain::ProfilPositionY, -2.5, -2,
       [](TFormBackendMain& b) { return b.Geometrie().ez(); }},
      {"yield strength", &TFormBackendMain::SetStahlStreckgrenze, &TFormBackendMain::StahlStreckgrenze, 275.4, 275,
       [](TFormBackendMain& b) { return b.Material().fyk(); }},
      // Carried as it is: stored as typed.
      {"plate thickness", &TFormBackendMain::SetAnkerplattenDicke, &TFormBackendMain::AnkerplattenDicke, 12.345, 12.345,
       [](TFormBackendMain& b) { return b.Geometrie().h(); }},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    (b.*f.setze)(f.getippt);
    EXPECT_EQ((b.*f.lies)(), f.gespeichert);
    EXPECT_EQ(f.liste(b), f.gespeichert);
  }
  const DesignSnapshot s = b.Snapshot();
  EXPECT_EQ(s.RandAbstandRechts(), 100);
  EXPECT_EQ(s.AchsAbstandX(), 150);
  EXPECT_EQ(s.Betondicke(), 250);
}

// A project saved with a value the list cannot carry (written by a version
// that stored what was typed) opens; it shows and designs the value the list
// carries, as it was always designed, and stays unchanged until edited.
TEST_F(Backend, AProjectSavedWithATypedValueOpensWithTheDesignedValue) {
  const fs::path datei = inst_.path() / "typed.vpj";
  {
    TFormBackendMain b;
    b.SetRandRechts(true);
    b.Eingabe().Setc_rechts(99.6);
    b.Eingabe().Seth(250.5);
    ASSERT_TRUE(b.ProjektSpeichern(datei));
  }
  TFormBackendMain b;
  ASSERT_TRUE(b.ProjektOeffnen(datei));
  EXPECT_FALSE(b.Geaendert());
  EXPECT_EQ(b.RandAbstandRechts(), 100);
  EXPECT_EQ(b.Geometrie().c2(), 100);
  EXPECT_EQ(b.Betondicke(), 250);
  EXPECT_EQ(b.Geometrie().Dicke(), 250);
  EXPECT_EQ(b.Snapshot().RandAbstandRechts(), 100);
}

TEST_F(Backend, ProjectTextsAndProfileThicknessRaiseNoEvent) {
  TFormBackendMain b;
  Attach(b);
  b.SetProjektText(Projekt_Name, u"Hall 3");
  EXPECT_TRUE(b.Geaendert());
  b.SetProfilDicke(8);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(b.ProjektText(Projekt_Name), u"Hall 3");
}

TEST_F(Backend, SwitchingTheLoadKindKeepsRecordAndListEqual) {
  TFormBackendMain b;
  b.SetLastN_d(12000);
  EXPECT_EQ(b.Belastung().N(), 12000);
  b.SetLastArt(laCharakteristisch);
  EXPECT_FALSE(b.Belastung().Bemessungswerte());
  b.SetLastN_g(1000);
  b.SetLastMz_q(500);
  EXPECT_EQ(b.Belastung().Ng(), 1000);
  EXPECT_EQ(b.Belastung().Mxq(), 500);
  EXPECT_DOUBLE_EQ(b.LastN_d(), 1350);
  EXPECT_DOUBLE_EQ(b.Belastung().N(), 1350);
  b.Setgamma_g(1.0);
  EXPECT_DOUBLE_EQ(b.Belastung().N(), 1000);
  EXPECT_EQ(b.Belastung().gammag(), 1.0);
  b.SetLastArt(laBemessung);
  EXPECT_TRUE(b.Belastung().Bemessungswerte());
  // The list holds what the record holds.
  const TEingabe e = b.Eingabe();
  EXPECT_EQ(b.Belastung().N(), e.N_d());
  EXPECT_EQ(b.Belastung().Mx(), e.Mz_d());
  EXPECT_EQ(b.Belastung().Ng(), e.N_g());
  EXPECT_EQ(b.Belastung().Mxq(), e.Last_q(5));
  EXPECT_EQ(b.Belastung().gammag(), e.gamma_g());
}

TEST_F(Backend, GroupChangeRebuildsTheAnchors) {
  TFormBackendMain b;
  b.SetDuebelGruppe(dg_4);
  EXPECT_EQ(b.DuebelList().Count(), 4);
  EXPECT_EQ(b.Geometrie().Typ(), GeometrieTyp(b.Eingabe()));
  b.SetLanglochTyp(5);
  EXPECT_EQ(b.GetLanglochRichtung(0), lr_v);
  EXPECT_EQ(b.GetLanglochRichtung(2), lr_h);
  b.SetAnkerplattenForm(afSechseckEcke);
  EXPECT_EQ(b.AnkerplattenPunkte().size(), 7u);
}

TEST_F(Backend, WithoutLibrariesADesignStopsWithTheMissingLibraryAndRaisesNothing) {
  fs::remove(inst_.Shared(platform::SharedFolder::Bibliotheken) / kPlatecalcFile);
  TFormBackendMain b;
  Attach(b);
  b.SetLastN_d(10000);
  events_.clear();
  const TErgebnis vorher = b.Ergebnis();
  try {
    b.SetDuebel(Anker(b, u"SAMPLE EA M12"));
    ADD_FAILURE() << "the design ran without its libraries";
  } catch (const platform::LibraryError& e) {
    EXPECT_NE(std::string(e.what()).find(kPlatecalcFile), std::string::npos) << e.what();
  }
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(b.Ergebnis().betaN_Max, vorher.betaN_Max);
  // The views were reloaded: the list can be read.
  EXPECT_GE(b.DuebelList().Count(), 1);
}

TEST_F(Backend, AMissingDesignLibraryIsNamedAndTheListKeepsThePlateResults) {
  if (!HatPlatecalc()) GTEST_SKIP() << "the plate library is not built";
  fs::remove(inst_.Shared(platform::SharedFolder::Bibliotheken) / kCalcetagcFile);
  TFormBackendMain b;
  Attach(b);
  b.SetLastN_d(10000);
  events_.clear();
  try {
    b.SetDuebel(Anker(b, u"SAMPLE EA M12"));
    ADD_FAILURE() << "the design ran without its library";
  } catch (const platform::LibraryError& e) {
    EXPECT_NE(std::string(e.what()).find(kCalcetagcFile), std::string::npos) << e.what();
  }
  EXPECT_TRUE(events_.empty());
  // The plate library's anchor forces are in the list.
  EXPECT_GT(b.DuebelList().GetItem(0).GetKraft(0), 0);
}

TEST_F(Backend, AnInputErrorStillRaisesBothEventsAndKeepsTheResult) {
  TFormBackendMain b;
  Attach(b);
  b.SetNeubemessungNoetig(false);
  b.SetLastN_d(5);
  EXPECT_EQ(Kinds(b.FehlerListe()), (std::vector<TFehler>{feKeinDuebel}));
  EXPECT_EQ(events_, (std::vector<std::string>{"change", "notify"}));
  EXPECT_TRUE(b.NeubemessungNoetig());
}

TEST_F(Backend, CandidateThicknessNeverReachesTheInputRecord) {
  if (!HatPlatecalc()) GTEST_SKIP() << "the plate library is not built";
  DesignLibrariesOrEcho();
  TFormBackendMain b;
  b.SetLastN_d(10000);
  b.SetDuebel(Anker(b, u"SAMPLE EA M12"));
  ASSERT_EQ(b.FehlerListe().Count(), 0) << static_cast<int>(b.FehlerListe().Items()[0].Fehler);
  b.SetBerechneAnkerplattenDicke(true);
  const double berechnet = b.AnkerplattenDicke();
  EXPECT_EQ(berechnet, b.Geometrie().h());

  // The backend's own run writes the computed thickness back ...
  const fs::path datei = inst_.path() / "p.vpj";
  b.SetLastN_d(30000);
  const double eigene = b.AnkerplattenDicke();
  EXPECT_EQ(eigene, b.Geometrie().h());
  ASSERT_TRUE(b.ProjektSpeichern(datei));
  EXPECT_FALSE(b.Geaendert());
  // ... a candidate design neither writes it nor marks the project changed.
  TFehlerListe fehler;
  const auto kandidat = b.Bemessen(Anker(b, u"SAMPLE EA M16"), TProdukt(), TZubehoerteil(), fehler);
  ASSERT_TRUE(kandidat.has_value());
  EXPECT_EQ(b.AnkerplattenDicke(), eigene);
  EXPECT_FALSE(b.Geaendert());
  EXPECT_EQ(b.Duebel().KurzBezeichnung(), u"SAMPLE EA M12");
}

TEST_F(Backend, ChoosingAnArticleKeepsTheRedesignMark) {
  if (!HatPlatecalc()) GTEST_SKIP() << "the plate library is not built";
  DesignLibrariesOrEcho();
  TFormBackendMain b;
  b.SetLastN_d(10000);
  b.SetDuebel(Anker(b, u"SAMPLE EA M12"));
  ASSERT_GE(b.DuebelProdukte().size(), 2u);
  b.SetNeubemessungNoetig(false);
  Attach(b);
  const TProduktLesen anderes =
      b.DuebelProdukte()[0].GUID() == b.Produkt().GUID() ? b.DuebelProdukte()[1] : b.DuebelProdukte()[0];
  b.SetProdukt(anderes);
  EXPECT_EQ(b.Produkt().GUID(), anderes.GUID());
  EXPECT_EQ(b.Eingabe().ProduktGUID(), anderes.GUID());
  EXPECT_FALSE(b.NeubemessungNoetig());
  EXPECT_EQ(events_, (std::vector<std::string>{"change", "notify"}));
}

TEST_F(Backend, PlateThicknessChoosesTheArticleAgainAndRodsFollowTheAnchor) {
  if (!HatPlatecalc()) GTEST_SKIP() << "the plate library is not built";
  DesignLibrariesOrEcho();
  TFormBackendMain b;
  b.SetLastN_d(10000);
  b.SetDuebel(Anker(b, u"SAMPLE EA M12"));
  // Plate 10: the article with tfix 10 is the smallest that suffices.
  EXPECT_EQ(b.Produkt().ItemName(), u"SAMPLE EA M12x100/10");
  b.SetAnkerplattenDicke(25);
  EXPECT_EQ(b.Produkt().ItemName(), u"SAMPLE EA M12x120/30");
  EXPECT_EQ(b.Eingabe().ProduktGUID(), b.Produkt().GUID());
  b.SetAnkerplattenDicke(90);
  EXPECT_EQ(b.Produkt().ItemName(), u"SAMPLE EA M12x170/80");
  EXPECT_EQ(Kinds(b.FehlerListe()), (std::vector<TFehler>{fe_tfix_max}));
  EXPECT_EQ(b.FehlerListe().Items()[0].Beiwert1, 80);

  // A bonded anchor: rods of its diameter, the fitting one chosen after the
  // first design; the mortar of its four holes in the cartridge part.
  b.SetAnkerplattenDicke(10);
  b.SetDuebelGruppe(dg_4);
  b.SetDuebel(Anker(b, u"SAMPLE BA M12"));
  ASSERT_FALSE(b.DuebelAnkerstangen().empty());
  ASSERT_TRUE(b.Ankerstange());
  EXPECT_EQ(b.Eingabe().AnkerstangeGUID(), b.Ankerstange().GUID());
  ASSERT_TRUE(b.Produkt());
  b.BerechneFuellmenge();
  EXPECT_EQ(b.Ergebnis().Kartusche.AnzahlLoecher, 4);
  EXPECT_EQ(b.Ergebnis().Kartusche.MoertelProKartusche, b.Produkt().KartuschenGroesse());
  EXPECT_GT(b.Ergebnis().Kartusche.MoertelAlleLoecher, 0);
}

TEST_F(Backend, ProfileTypeTakesTheFirstProfileAndANameItsMeasures) {
  TFormBackendMain b;
  Attach(b);
  b.SetProfilTyp(pf_HEA);
  ASSERT_EQ(b.ProfilAuswahl().size(), 3u);
  EXPECT_EQ(b.ProfilHoehe(), 96);
  EXPECT_EQ(b.ProfilBreite(), 100);
  EXPECT_EQ(b.ProfilDicke(), 5);
  EXPECT_EQ(b.AnschlussProfil().hp(), 96);
  EXPECT_EQ(b.AnschlussProfil().bp(), 100);
  const std::u16string zweites = b.ProfilAuswahl()[1]->Name();
  b.SetProfilName(zweites);
  EXPECT_EQ(b.ProfilHoehe(), 152);
  EXPECT_EQ(b.AnschlussProfil().bp(), 160);
  // A name that is not in the selection changes only the name.
  b.SetProfilName(u"own section");
  EXPECT_EQ(b.ProfilName(), u"own section");
  EXPECT_EQ(b.ProfilHoehe(), 152);
  // Turned by 90 degrees: the profile lies across.
  b.SetProfilWinkel(90);
  EXPECT_FALSE(b.AnschlussProfil().Einbaurichtung());
  EXPECT_EQ(events_.size(), 8u);
}

TEST_F(Backend, BemessenOfACandidateThatFailsTheCheckLeavesNoResult) {
  TFormBackendMain b;
  TFehlerListe fehler;
  const auto r = b.Bemessen(Anker(b, u"SAMPLE EA M12"), TProdukt(), TZubehoerteil(), fehler);
  EXPECT_FALSE(r.has_value());
  EXPECT_EQ(Kinds(fehler), (std::vector<TFehler>{feKeineLasten}));
}

// An ETAG anchor and a TR 029 anchor from the start values: designed, saved,
// reopened and designed again with equal results.
TEST_F(Backend, EndToEndDesignSaveReopenDesignAgain) {
  if (!HatPlatecalc()) GTEST_SKIP() << "the plate library is not built";
  DesignLibrariesOrEcho();
  for (const std::u16string anker : {u"SAMPLE EA M12", u"SAMPLE BA M12"}) {
    TFormBackendMain b;
    b.SetDuebelGruppe(dg_4);
    b.SetLastN_d(20000);
    b.SetLastVx_d(5000);
    b.SetDuebel(Anker(b, anker));
    ASSERT_TRUE(b.Duebel());
    ASSERT_EQ(b.FehlerListe().Count(), 0) << static_cast<int>(b.FehlerListe().Items()[0].Fehler);
    const TErgebnis erstes = b.Ergebnis();
    const bool etag = b.Duebel().Bemessungsverfahren() == bvETAG001CA;
#ifdef VELTA_CALCETAGC_MODULE
    if (etag) {
      // The real library: utilisations that the checks computed.
      EXPECT_GT(erstes.betaN_Max, 0);
      EXPECT_GT(erstes.betaV_Max, 0);
      EXPECT_TRUE(ErgebnisEndlich(erstes));
      EXPECT_EQ(erstes.hef, b.Duebel().hef());
    }
#endif
#ifdef VELTA_CALCTR029_MODULE
    if (!etag) {
      EXPECT_GT(erstes.betaN_Max, 0);
      EXPECT_TRUE(ErgebnisEndlich(erstes));
      EXPECT_GE(erstes.hef, b.Duebel().hef());
    }
#endif
    (void)etag;
    std::vector<double> kraefte;
    for (int32_t i = 0; i < b.DuebelList().Count(); ++i) kraefte.push_back(b.DuebelList().GetItem(i).GetKraft(0));
    EXPECT_GT(kraefte[0] + kraefte[1] + kraefte[2] + kraefte[3], 0);
    const Guid produkt = b.Eingabe().ProduktGUID();
    const fs::path datei = inst_.path() / "e2e.vpj";
    ASSERT_TRUE(b.ProjektSpeichern(datei));

    b.ProjektNeu();
    EXPECT_FALSE(b.Duebel());
    ASSERT_TRUE(b.ProjektOeffnen(datei));
    EXPECT_FALSE(b.Geaendert());
    EXPECT_EQ(b.Duebel().KurzBezeichnung(), anker);
    EXPECT_EQ(b.Eingabe().ProduktGUID(), produkt);
    EXPECT_EQ(b.FehlerListe().Count(), 0);
    const TErgebnis zweites = b.Ergebnis();
    EXPECT_EQ(zweites.hef, erstes.hef);
    EXPECT_EQ(zweites.betaN_Max, erstes.betaN_Max);
    EXPECT_EQ(zweites.betaV_Max, erstes.betaV_Max);
    EXPECT_EQ(zweites.Interaktion, erstes.Interaktion);
    EXPECT_EQ(zweites.Zuglast.Betonausbruch.NRkcg, erstes.Zuglast.Betonausbruch.NRkcg);
    for (int32_t i = 0; i < b.DuebelList().Count(); ++i) {
      EXPECT_EQ(b.DuebelList().GetItem(i).GetKraft(0), kraefte[static_cast<size_t>(i)]) << i;
    }
  }
}

// Characteristic loads with γg = 0: combination 2 (1.0·G + γq·Q) still
// carries the permanent loads, and the design takes them: the same
// utilisations as the design values G (the input check used to refuse it,
// saying the permanent loads counted as 0).
TEST_F(Backend, PermanentLoadsWithGammaGZeroAreDesignedInCombinationTwo) {
  if (!HatPlatecalc()) GTEST_SKIP() << "the plate library is not built";
#if !defined(VELTA_CALCETAGC_MODULE) || !defined(VELTA_CALCTR029_MODULE)
  GTEST_SKIP() << "a design library is not built";
#else
  for (const std::u16string anker : {u"SAMPLE EA M12", u"SAMPLE BA M12"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(anker));
    TFormBackendMain bemessung;
    bemessung.SetDuebelGruppe(dg_4);
    bemessung.SetLastN_d(20000);
    bemessung.SetLastVx_d(5000);
    bemessung.SetDuebel(Anker(bemessung, anker));
    ASSERT_EQ(bemessung.FehlerListe().Count(), 0);

    TFormBackendMain b;
    b.SetDuebelGruppe(dg_4);
    b.SetLastArt(laCharakteristisch);
    b.Setgamma_g(0);
    b.SetLastN_g(20000);
    b.SetLastVx_g(5000);
    b.SetDuebel(Anker(b, anker));
    ASSERT_EQ(b.FehlerListe().Count(), 0) << static_cast<int>(b.FehlerListe().Items()[0].Fehler);
    // Combination 1 is 0; the anchors carry combination 2.
    EXPECT_EQ(b.Eingabe().N_d(), 0);
    double kraft1 = 0, kraft2 = 0;
    for (int32_t i = 0; i < b.DuebelList().Count(); ++i) {
      kraft1 += b.DuebelList().GetItem(i).GetKraft(0);
      kraft2 += b.DuebelList().GetItem(i).GetKraft(1);
    }
    EXPECT_EQ(kraft1, 0);
    EXPECT_GT(kraft2, 0);
    const TErgebnis& e = b.Ergebnis();
    const TErgebnis& d = bemessung.Ergebnis();
    EXPECT_GT(e.betaN_Max, 0);
    EXPECT_DOUBLE_EQ(e.betaN_Max, d.betaN_Max);
    EXPECT_DOUBLE_EQ(e.betaV_Max, d.betaV_Max);
    EXPECT_DOUBLE_EQ(e.Interaktion, d.Interaktion);
    EXPECT_EQ(e.hef, d.hef);
  }
#endif
}

// What the record accepts the libraries design, and what they cannot design
// the record refuses as an input error naming the value, through the real
// backend and libraries: on the old main R 45 and R 240 ended in a library
// error of Calcetagc, a 15 m member in one of Calctr029, f_y = 1e-300 N/mm²
// (the integer 0 in the list) in one of Platecalc, and a plate 0.000001 mm
// thick was "verified".
TEST_F(Backend, WhatTheRecordAcceptsTheLibrariesDesignAndTheRestIsAnInputError) {
  if (!HatPlatecalc()) GTEST_SKIP() << "the plate library is not built";
#if !defined(VELTA_CALCETAGC_MODULE) || !defined(VELTA_CALCTR029_MODULE)
  GTEST_SKIP() << "a design library is not built";
#else
  struct Fall {
    const char16_t* anker;
    const char* name;
    void (*setze)(TFormBackendMain&);
    int32_t id;  // the input error's value; -1: designed without an error
    double wert;
  };
  const Fall faelle[] = {
      {u"SAMPLE EA M12", "R 45", [](TFormBackendMain& b) { b.SetFeuerDauer(45); }, EingabeId::FeuerDauer, 45},
      {u"SAMPLE EA M12", "R 240", [](TFormBackendMain& b) { b.SetFeuerDauer(240); }, EingabeId::FeuerDauer, 240},
      {u"SAMPLE BA M12", "R 45 with TR 029", [](TFormBackendMain& b) { b.SetFeuerDauer(45); }, EingabeId::FeuerDauer,
       45},
      // Carried in whole N/mm²: stored, and refused, as the 0 carried.
      {u"SAMPLE EA M12", "f_y = 1e-300 N/mm²",
       [](TFormBackendMain& b) {
         b.SetStahlMaterial(smBenutzerdefiniert);
         b.SetStahlStreckgrenze(1e-300);
       },
       EingabeId::StahlStreckgrenze, 0},
      {u"SAMPLE EA M12", "plate 0.000001 mm", [](TFormBackendMain& b) { b.SetAnkerplattenDicke(0.000001); },
       EingabeId::AnkerplattenDicke, 0.000001},
      {u"SAMPLE BA M12", "plate 4.9e-324 mm", [](TFormBackendMain& b) { b.SetAnkerplattenDicke(4.9e-324); },
       EingabeId::AnkerplattenDicke, 4.9e-324},
      // The stand-off is carried in whole millimetres: 0.4 mm is stored as
      // the 0 mm designed, and the record says so.
      {u"SAMPLE EA M12", "stand-off 0.4 mm (designed as none)",
       [](TFormBackendMain& b) {
         b.SetAbstandsmontage(true);
         b.SetMontageAbstand(0.4);
         EXPECT_EQ(b.MontageAbstand(), 0);
       },
       -1, 0},
      {u"SAMPLE BA M12", "member 15 m", [](TFormBackendMain& b) { b.SetBetondicke(15000); }, -1, 0},
      {u"SAMPLE EA M12", "member 15 m", [](TFormBackendMain& b) { b.SetBetondicke(15000); }, -1, 0},
      {u"SAMPLE EA M12", "member 100 m", [](TFormBackendMain& b) { b.SetBetondicke(100000); }, -1, 0},
      {u"SAMPLE EA M12", "R 120", [](TFormBackendMain& b) { b.SetFeuerDauer(120); }, -1, 0},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::string(f.name) + " " + platform::Utf16ToUtf8(f.anker));
    TFormBackendMain b;
    b.SetDuebelGruppe(dg_4);
    b.SetLastN_d(20000);
    b.SetLastVx_d(5000);
    b.SetDuebel(Anker(b, f.anker));
    ASSERT_EQ(b.FehlerListe().Count(), 0);
    try {
      f.setze(b);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "a library error: " << e.what();
      continue;
    }
    if (f.id < 0) {
      EXPECT_EQ(b.FehlerListe().Count(), 0) << static_cast<int>(b.FehlerListe().Items()[0].Fehler);
      EXPECT_TRUE(ErgebnisEndlich(b.Ergebnis()));
      EXPECT_GT(b.Ergebnis().betaN_Max, 0);
      continue;
    }
    ASSERT_GE(b.FehlerListe().Count(), 1);
    const TFehlerItem& e = b.FehlerListe().Items().front();
    EXPECT_EQ(e.Fehler, feEingabeAusserhalb);
    EXPECT_EQ(e.Beiwert1, f.id);
    EXPECT_EQ(e.Beiwert2, f.wert);
  }
#endif
}

// The temperature field offers the record's ranges; each of them designs,
// with both methods, and TR 029 takes the bond strength of the row the
// choice names (no temperatures: the first row, 40/24 °C).
TEST_F(Backend, EveryTemperatureRangeOfTheFieldDesignsWithTheRowItNames) {
  if (!HatPlatecalc()) GTEST_SKIP() << "the plate library is not built";
#if !defined(VELTA_CALCETAGC_MODULE) || !defined(VELTA_CALCTR029_MODULE)
  GTEST_SKIP() << "a design library is not built";
#else
  const int32_t zeile[] = {DuebelId::TauRk_ucr_40_24, DuebelId::TauRk_ucr_40_24, DuebelId::TauRk_ucr_60_43,
                           DuebelId::TauRk_ucr_72_43, DuebelId::TauRk_ucr_80_50, DuebelId::TauRk_ucr_120_72};
  static_assert(std::size(zeile) == kTemperaturBereichMax + 1);
  for (const char16_t* name : {u"SAMPLE EA M12", u"SAMPLE BA M12"}) {
    for (int32_t t = 0; t <= kTemperaturBereichMax; ++t) {
      SCOPED_TRACE(platform::Utf16ToUtf8(name) + " range " + std::to_string(t));
      TFormBackendMain b;
      b.SetDuebelGruppe(dg_4);
      b.SetLastN_d(20000);
      b.SetLastVx_d(5000);
      const TDuebel anker = Anker(b, name);
      b.SetDuebel(anker);
      b.SetTemperaturBereich(static_cast<TTemperaturBereich>(t));
      ASSERT_EQ(b.FehlerListe().Count(), 0) << static_cast<int>(b.FehlerListe().Items()[0].Fehler);
      EXPECT_TRUE(ErgebnisEndlich(b.Ergebnis()));
      EXPECT_GT(b.Ergebnis().betaN_Max, 0);
      if (anker.Bemessungsverfahren() == bvTR029) {
        ASSERT_FALSE(b.Gerissen());
        EXPECT_EQ(b.Ergebnis().Zuglast.HerausziehenUndBetonausbruch.TauRk, anker.GetDouble(zeile[t]));
      }
    }
  }
#endif
}

// The results page's multiple design over the whole sample catalogue with the
// real libraries: every anchor that passes the input check designs with finite
// utilisations; an anchor the check refuses brings its reason and no result.
TEST_F(Backend, EveryAnchorOfTheSampleCatalogueDesigns) {
  if (!HatPlatecalc()) GTEST_SKIP() << "the plate library is not built";
#if !defined(VELTA_CALCETAGC_MODULE) || !defined(VELTA_CALCTR029_MODULE)
  GTEST_SKIP() << "a design library is not built";
#else
  TFormBackendMain b;
  b.SetDuebelGruppe(dg_4);
  b.SetLastN_d(20000);
  b.SetLastVx_d(5000);
  int32_t entworfen = 0;
  int32_t etag = 0;
  int32_t tr029 = 0;
  std::vector<std::string> abgewiesen;
  for (int32_t i = 0; i < b.DuebelListe().Anzahl(); ++i) {
    TDuebel d = b.DuebelListe().Record(i);
    const std::string name = platform::Utf16ToUtf8(d.KurzBezeichnung());
    SCOPED_TRACE(name);
    TFehlerListe fehler;
    const auto r = b.Bemessen(d, TProdukt(), TZubehoerteil(), fehler);
    if (fehler.Count() == 0) {
      ASSERT_TRUE(r.has_value());
      EXPECT_TRUE(ErgebnisEndlich(*r));
      EXPECT_GT(r->betaN_Max, 0);
      EXPECT_GT(r->betaV_Max, 0);
      ++entworfen;
      (d.Bemessungsverfahren() == bvETAG001CA ? etag : tr029) += 1;
    } else {
      EXPECT_FALSE(r.has_value());
      abgewiesen.push_back(name);
    }
  }
  // Both design methods are among the designed anchors, and at most one
  // sample anchor is outside the check for this load.
  EXPECT_GT(etag, 0);
  EXPECT_GT(tr029, 0);
  EXPECT_GE(entworfen, b.DuebelListe().Anzahl() - 1);
  EXPECT_LE(abgewiesen.size(), 1u) << ::testing::PrintToString(abgewiesen);
#endif
}

}  // namespace
}  // namespace velta::design
