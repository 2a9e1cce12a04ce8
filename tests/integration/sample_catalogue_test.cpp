// The sample installation's catalogue, as the build generates it, loads
// through the catalogue loader with exactly the expected records kept and
// carries what every design path needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "design/model/catalogue_loader.h"
#include "design/model/project_file.h"
#include "design/model/tests/eingabe_compare.h"
#include "objectstore/settings.h"
#include "platform/files.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace velta::design {
namespace sample_catalogue_test {

// Each test gets its own fixture with the catalogue and profiles loaded and an empty input and
// result attached. The tests then drive `k` the way a selection runs: set an anchor, refresh the
// lists that hang on it, and read what those lists hold. A refresh works on the anchor set last,
// so SetDuebel has to come first.
class SampleCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    k.LadeKatalog(VELTA_SAMPLE_DATEN_DIR);
    k.LadeProfile(VELTA_SAMPLE_DATEN_DIR);
    // The input is a single item of the list `eingabe`, and `k` gets a view of it. The item stays
    // reachable as eingabe.At(0), which is how the profile test changes the input after this
    // point.
    k.SetEingabe(TEingabe(eingabe.NewItem(1, 0, 0, u"")));
    k.SetErgebnis(&ergebnis);
  }
  // Searches the kept anchors in list order and returns the first whose short name matches
  // exactly. An unknown or dropped name gives a default-constructed, empty record, so callers
  // assert on the result before reading values from it.
  TDuebelLesen Anker(std::u16string_view name) {
    for (int32_t i = 0; i < k.DuebelListe().Count(); ++i) {
      if (k.DuebelListe().Record(i).KurzBezeichnung() == name) return k.DuebelListe().Record(i);
    }
    return TDuebelLesen();
  }

  // Declared first, so it is constructed before the other members and destroyed after them:
  // whatever mode it sets already holds while SetUp loads the files.
  store::UniExceptionModeGuard raise_errors;
  TKatalogAuswahl k;
  store::TUniversalList eingabe;
  TErgebnis ergebnis;
};

TEST_F(SampleCatalogue, KeepsExactlyTheAnchorsThatCanBeOffered) {
  std::vector<std::u16string> namen;
  for (int32_t i = 0; i < k.DuebelListe().Count(); ++i) {
    namen.push_back(k.DuebelListe().Record(i).KurzBezeichnung());
  }
  // Compared as a vector, so the order of the records counts as well as their names, and a
  // duplicate would fail too.
  const std::vector<std::u16string> erwartet = {u"SAMPLE EA M8",  u"SAMPLE EA M10", u"SAMPLE EA M12", u"SAMPLE EA M16",
                                                u"SAMPLE EA M20", u"SAMPLE BA M8",  u"SAMPLE BA M10", u"SAMPLE BA M12",
                                                u"SAMPLE BA M16", u"SAMPLE BA M20", u"SAMPLE BA M24", u"SAMPLE BA Ø10",
                                                u"SAMPLE BA Ø12", u"SAMPLE BA Ø16", u"SAMPLE BA Ø20"};
  EXPECT_EQ(namen, erwartet);
  // The files do hold the records that were dropped.
  TDuebelListe roh;
  // Read directly into a plain list, without the catalogue loader, so that the records the loader
  // drops are still there to count.
  ASSERT_TRUE(roh.LoadFrom_File(std::string(VELTA_SAMPLE_DATEN_DIR) + "/Duebel.db", u"", false));
  EXPECT_EQ(roh.Count(), 18);
  std::set<std::u16string> weg;
  for (int32_t i = 0; i < roh.Count(); ++i) weg.insert(roh.Record(i).KurzBezeichnung());
  for (const auto& n : erwartet) weg.erase(n);
  // Taking the 15 expected names out of the 18 raw ones must leave exactly these three. A record
  // added to the sample data has to be entered in one of the two lists, and the count of 18
  // raised.
  EXPECT_EQ(weg, (std::set<std::u16string>{u"SAMPLE UA M10", u"SAMPLE EA-X M8", u"SAMPLE BA M30"}));
}

TEST_F(SampleCatalogue, EveryRecordIsMarkedSample) {
  for (int32_t i = 0; i < k.DuebelListe().Count(); ++i) {
    EXPECT_TRUE(k.DuebelListe().Record(i).KurzBezeichnung().starts_with(u"SAMPLE"));
    EXPECT_TRUE(k.DuebelListe().Record(i).Zulassung().starts_with(u"SAMPLE"));
  }
  for (int32_t i = 0; i < k.ProduktListe().Count(); ++i) {
    const TProduktLesen p = k.ProduktListe().Record(i);
    EXPECT_TRUE(p.ItemName().starts_with(u"SAMPLE"));
    for (const auto& t : p.Bezeichnung()) EXPECT_TRUE(t.starts_with(u"SAMPLE")) << i;
  }
  for (int32_t i = 0; i < k.ZubehoerListe().Count(); ++i) {
    const TZubehoerteilLesen z = k.ZubehoerListe().Record(i);
    EXPECT_TRUE(z.ItemName().starts_with(u"SAMPLE"));
    for (const auto& t : z.Bezeichnung()) EXPECT_TRUE(t.starts_with(u"SAMPLE")) << i;
  }
  // Without this an empty profile list would skip the loop below and the test would pass having
  // checked no profile.
  ASSERT_GT(k.ProfilListe().Count(), 0);
  for (int32_t i = 0; i < k.ProfilListe().Count(); ++i) {
    EXPECT_TRUE(k.ProfilListe().At(i)->Name().starts_with(u"SAMPLE"));
  }
}

TEST_F(SampleCatalogue, ExpansionAnchorsHaveSeveralArticlesAndFireValues) {
  // Fire values are optional for a single anchor, so the loop only counts the anchors that have
  // them; at least one of the five must.
  int mit_feuer = 0;
  for (const char16_t* name :
       {u"SAMPLE EA M8", u"SAMPLE EA M10", u"SAMPLE EA M12", u"SAMPLE EA M16", u"SAMPLE EA M20"}) {
    TDuebelLesen d = Anker(name);
    ASSERT_TRUE(d);
    EXPECT_EQ(d.Typ(), dtSpreizKraft);
    EXPECT_EQ(d.Bemessungsverfahren(), bvETAG001CA);
    EXPECT_GT(d.GetDouble(DuebelId::NRkp_cr), 0);
    EXPECT_GT(d.GetDouble(DuebelId::NRkp_ucr), d.GetDouble(DuebelId::NRkp_cr));
    EXPECT_TRUE(d.FuerGerissen());
    // Both distances follow from the embedment depth, the spacing being twice the edge distance:
    // an hef of 80 gives 120 and 240.
    EXPECT_DOUBLE_EQ(d.ccrN(), 1.5 * d.hef());
    EXPECT_DOUBLE_EQ(d.scrN(), 3 * d.hef());
    k.SetDuebel(d);
    k.AktualisiereProdukte();
    // A set, so articles sharing a tfix count once: thicknesses 10, 10 and 30 give a size of 2.
    // Several articles of one thickness would not be enough.
    std::set<int32_t> tfix;
    for (const TProduktLesen& p : k.DuebelProdukte()) tfix.insert(p.tfix());
    EXPECT_GE(tfix.size(), 2u);
    if (d.FuerFeuer()) {
      ++mit_feuer;
      // Reads four consecutive ids starting at NRks_fi30, so the fire values must stay next to
      // each other in DuebelId.
      for (int i = 0; i < 4; ++i) EXPECT_GT(d.GetDouble(DuebelId::NRks_fi30 + i), 0);
    }
  }
  EXPECT_GE(mit_feuer, 1);
}

TEST_F(SampleCatalogue, BondedSystemHasBondStrengthsRodsMortarAndAccessory) {
  for (const char16_t* name : {u"SAMPLE BA M8", u"SAMPLE BA M10", u"SAMPLE BA M12", u"SAMPLE BA M16", u"SAMPLE BA M20",
                               u"SAMPLE BA M24", u"SAMPLE BA Ø12"}) {
    TDuebelLesen d = Anker(name);
    ASSERT_TRUE(d) << static_cast<int>(name[0]);
    EXPECT_EQ(d.Bemessungsverfahren(), bvTR029);
    EXPECT_TRUE(d.FuerWassergefuellt());
    EXPECT_LT(d.hef(), d.hef_max());
    // Walks the bond strengths by numeric id and jumps over the ids lying strictly between the two
    // blocks. It depends on the numbering in DuebelId: an id inserted within either block would be
    // required to be positive as well.
    for (int32_t id = DuebelId::TauRk_ucr_40_24; id <= DuebelId::TauRk_cr_120_72_Wasser; ++id) {
      if (id > DuebelId::TauRk_cr_80_50_Wasser && id < DuebelId::TauRk_ucr_120_72) continue;
      EXPECT_GT(d.GetDouble(id), 0) << id;
    }
    EXPECT_GT(d.GetDouble(DuebelId::TauRk_ucr_40_24), d.GetDouble(DuebelId::TauRk_cr_40_24));
    EXPECT_LT(d.Get_gammaMp(false), d.Get_gammaMp(true));
    // The minimum member thickness formula in HEF and DO.
    const std::u16string namen[] = {u"HEF", u"DO"};
    // Paired with the names by index: HEF takes hef() and DO takes do_(). Both arrays must keep
    // the same order and length.
    const double werte[] = {d.hef(), d.do_()};
    EXPECT_GE(GetFormelWert(d.GetString(DuebelId::hmin_Formel), namen, werte), 100.0);

    k.SetDuebel(d);
    k.AktualisiereProdukte();
    // No article was set by hand, so this also shows that refreshing the articles leaves one
    // selected.
    ASSERT_TRUE(k.Produkt());
    EXPECT_GT(k.Produkt().KartuschenGroesse(), 0);
    k.AktualisiereAnkerstangen(true);
    // Anchors of this material are offered without rods, so their list must be empty; the others
    // need at least three, each of the anchor's own diameter.
    if (d.Material() == CommonTypes::mtBSt500S) {
      EXPECT_TRUE(k.DuebelAnkerstangen().empty());
    } else {
      EXPECT_GE(k.DuebelAnkerstangen().size(), 3u);
      for (const TZubehoerteilLesen& s : k.DuebelAnkerstangen()) EXPECT_EQ(s.Durchmesser(), d.d());
    }
    k.AktualisiereZubehoer();
    // An assertion rather than an expectation, because the next line indexes the first element.
    ASSERT_EQ(k.ProduktZubehoer().size(), 1u);
    EXPECT_EQ(k.ProduktZubehoer()[0].ItemName(), u"SAMPLE BR");
  }
}

TEST_F(SampleCatalogue, ProfilesOfEveryKindAndPicturesAsPlainNames) {
  for (TProfil p : {pf_I, pf_IPE, pf_IPEo, pf_IPEv, pf_HEA, pf_HEB, pf_HEM, pf_RohrKreis, pf_RohrQuadrat,
                    pf_RohrRechteck, pf_StabFlach, pf_StabVierkant}) {
    // A second view of the same input item that `k` was given in SetUp, so the new profile type
    // reaches `k` without another SetEingabe. The filter has to run after it.
    TEingabe(eingabe.At(0)).SetProfilTyp(p);
    k.FiltereProfile();
    EXPECT_GE(k.ProfilAuswahl().size(), 2u) << p;
  }
  const std::filesystem::path bilder = VELTA_SAMPLE_BILDER_DIR;
  // Starts with one picture name given by hand, so that file is checked even if no record names
  // it. The set reads a picture shared by several records only once.
  std::set<std::u16string> namen = {u"Ankerstange_Bst500.jpg"};
  for (int32_t i = 0; i < k.DuebelListe().Count(); ++i) namen.insert(k.DuebelListe().Record(i).Bilddateiname());
  for (int32_t i = 0; i < k.ProduktListe().Count(); ++i) namen.insert(k.ProduktListe().Record(i).Bilddateiname());
  for (int32_t i = 0; i < k.ZubehoerListe().Count(); ++i) namen.insert(k.ZubehoerListe().Record(i).Bilddateiname());
  for (const auto& n : namen) {
    const auto datei = KatalogBildDatei(bilder, n);
    ASSERT_FALSE(datei.empty());
    const auto bytes = platform::ReadFileBytes(datei);
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0xFF);  // JPEG start of image
    EXPECT_EQ(bytes[1], 0xD8);
  }
}

// The documents the catalogue names (approvals, certificates, safety data
// sheets, catalogue pages) ship with the sample installation as PDF files,
// for some anchors and not for others, so that the print page's "Attach
// documents" rows show and hide.
TEST_F(SampleCatalogue, TheDocumentsItNamesShipWithItForSomeAnchors) {
  const std::filesystem::path docs = VELTA_SAMPLE_DOCUMENTS_DIR;
  int named = 0;
  std::set<std::u16string> with_approval;
  // The ASSERT macros return from this lambda only, so a failure ends the check of one list of
  // names and the loops below go on. `named` counts every non-empty mention, including the same
  // file named by several records.
  auto check = [&](const TText& names) {
    for (const std::u16string& n : names) {
      if (n.empty()) continue;
      ++named;
      ASSERT_TRUE(platform::IsPlainFileName(n));
      const auto bytes = platform::ReadFileBytes(docs / platform::Utf16ToUtf8(n));
      ASSERT_GT(bytes.size(), 5u);
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");
      EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("SAMPLE"), std::string::npos);
    }
  };
  for (int32_t i = 0; i < k.DuebelListe().Count(); ++i) {
    const TDuebelLesen d = k.DuebelListe().Record(i);
    for (int32_t id : {DuebelId::Zulassungsdatei, DuebelId::Konformitaetszertifikat, DuebelId::Sicherheitsbestimmungen})
      check(d.GetStringMultilang(id));
    // Only slot 1 of the multilingual text decides whether an anchor counts as having an approval.
    if (!d.GetStringMultilang(DuebelId::Zulassungsdatei)[1].empty()) with_approval.insert(d.KurzBezeichnung());
  }
  for (int32_t i = 0; i < k.ProduktListe().Count(); ++i) check(k.ProduktListe().Record(i).Katalog());
  EXPECT_GE(named, 20);
  EXPECT_TRUE(with_approval.count(u"SAMPLE EA M12"));
  EXPECT_TRUE(with_approval.count(u"SAMPLE BA M12"));
  EXPECT_FALSE(with_approval.count(u"SAMPLE BA Ø12"));  // some anchors have none
}

// A project with an ETAG 001 anchor and one with a TR 029 anchor of the
// sample catalogue: saved, reopened and compared value by value; the reopened
// project finds the same anchor, article and rod in the catalogue.
TEST_F(SampleCatalogue, ProjectsWithSampleAnchorsSaveAndReopen) {
  velta::testing::TempDir dir;
  struct Fall {
    const char16_t* anker;
    void (*fill)(TEingabe);
  };
  // Apart from the group type and the plate thickness the two cases fill different fields, so
  // together they carry more of the input through the file than either would alone.
  const Fall faelle[] = {
      {u"SAMPLE EA M12",
       [](TEingabe e) {
         e.SetGerissen(true);
         e.SetFeuerDauer(90);
         e.SetDuebelGruppenTyp(dg_4);
         e.Setsx(150);
         e.Setsy(150);
         e.SetN_d(20000);
         e.SetVx_d(5000);
         e.SetAnkerplattenDicke(15);
       }},
      {u"SAMPLE BA M16",
       [](TEingabe e) {
         e.SetWassergefuellt(true);
         e.SetTemperaturBereich(tb72_43);
         e.SetDuebelGruppenTyp(dg_6v);
         e.SetLastArt(laCharakteristisch);
         e.SetN_g(15000);
         e.SetN_q(10000);
         e.SetFestes_hef(true);
         e.Sethef(125);
         e.SetAnkerplattenDicke(20);
       }},
  };
  for (const Fall& f : faelle) {
    TProjekt p;
    // `e` is a view of the project's own input: what is set through it, also by `fill`, which
    // takes it by value, is what ProjektSpeichern writes.
    TEingabe e = p.Eingabe();
    f.fill(e);
    const TDuebelLesen d = Anker(f.anker);
    ASSERT_TRUE(d);
    e.SetDuebelGUID(d.GUID());
    k.SetEingabe(e);
    k.SetDuebel(d);
    k.AktualisiereProdukte();
    k.AktualisiereAnkerstangen(true);
    ASSERT_TRUE(k.Produkt());
    // The article and rod are known only after the refreshes above, so their GUIDs are stored
    // here, before saving. An anchor without a rod leaves the rod's GUID as it was.
    e.SetProduktGUID(k.Produkt().GUID());
    if (k.Ankerstange()) e.SetAnkerstangeGUID(k.Ankerstange().GUID());
    const auto datei = dir / "sample.vpj";
    ASSERT_TRUE(p.ProjektSpeichern(datei));

    TProjekt q;
    ASSERT_TRUE(q.ProjektOeffnen(datei));
    ExpectSameValues(e, q.Eingabe());
    // A fresh selection, so nothing chosen in `k` can carry over: the anchor is looked up by the
    // GUID read back from the file, and article and rod must then come out the same.
    TKatalogAuswahl k2;
    k2.LadeKatalog(VELTA_SAMPLE_DATEN_DIR);
    k2.SetEingabe(q.Eingabe());
    k2.SetDuebel(k2.DuebelListe().GetDuebelByGUID(q.Eingabe().DuebelGUID()));
    ASSERT_TRUE(k2.Duebel());
    EXPECT_EQ(k2.Duebel().KurzBezeichnung(), f.anker);
    k2.AktualisiereProdukte();
    k2.AktualisiereAnkerstangen(false);
    EXPECT_EQ(k2.Produkt().GUID(), k.Produkt().GUID());
    EXPECT_EQ(k2.Ankerstange().GUID(), k.Ankerstange().GUID());
  }
}

}  // namespace sample_catalogue_test
}  // namespace velta::design
