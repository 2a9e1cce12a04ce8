#include "design/model/catalogue_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "design/model/fuzz/catalogue_container.h"
#include "design/services/zlib_stream.h"
#include "objectstore/settings.h"
#include "platform/files.h"
#include "platform/testing/fifo.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace velta::design {
namespace catalogue_loader_test {
namespace {

// The sizes of a valid 12 mm anchor with an embedment of 80 mm.
void SetzeMasse(TDuebel& d) {
  d.SetDouble(DuebelId::d, 12);
  d.SetDouble(DuebelId::do_, 14);
  d.SetDouble(DuebelId::hef, 80);
  d.SetDouble(DuebelId::hef_max, 200);
  d.SetDouble(DuebelId::hmin, 100);
  d.SetDouble(DuebelId::lf, 80);
  d.SetDouble(DuebelId::dnom, 12);
  d.SetString(DuebelId::scrN_Formel, u"3*HEF");
  d.SetString(DuebelId::ccrN_Formel, u"1.5*HEF");
}

// The bytes of a link-table file holding this JSON text.
std::vector<uint8_t> LinkDatei(const std::string& json) {
  std::vector<uint8_t> raw;
  for (char16_t c : platform::Utf8ToUtf16(json)) {
    raw.push_back(static_cast<uint8_t>(c & 0xff));
    raw.push_back(static_cast<uint8_t>(c >> 8));
  }
  return ZlibCompress(raw);
}

// A small catalogue written to a folder, as the installation holds it.
class KatalogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Errors raise, so that a failure cannot pass silently.
    guard_ = std::make_unique<store::UniExceptionModeGuard>();
  }

  // An anchor with the values whose 0 lies outside their range: a valid
  // record of either method.
  TDuebel Duebel(TDuebelTyp typ, TMaterial mat = CommonTypes::mtVerzinkt_58, TVerfahren v = bvETAG001CA) {
    TDuebel d = duebel.AddDuebel();
    d.SetTyp(typ);
    d.SetMaterial(mat);
    d.SetBemessungsverfahren(v);
    SetzeMasse(d);
    return d;
  }
  TProdukt Produkt(int32_t tfix) {
    TProdukt p = produkte.AddProdukt();
    p.SetInteger(ProduktId::tfix, tfix);
    return p;
  }
  TZubehoerteil Stange(int32_t laenge, int32_t tfix = 0, int32_t ueberstand = 0) {
    TZubehoerteil z = zubehoer.AddZubehoerteil();
    z.SetInteger(ZubehoerId::Laenge, laenge);
    z.SetInteger(ZubehoerId::tfix, tfix);
    z.SetInteger(ZubehoerId::UeberstandsLaenge, ueberstand);
    z.SetBoolean(ZubehoerId::Aktiv, true);
    return z;
  }

  // With VELTA_WRITE_SEEDS set to a folder, the catalogue folder as each
  // test leaves it is kept there as a seed of the catalogue fuzz target
  // (design/model/fuzz/corpus/catalogue).
  void TearDown() override {
    const char* seeds = std::getenv("VELTA_WRITE_SEEDS");
    if (seeds == nullptr) return;
    const std::vector<uint8_t> seed = catalogue_container::FromFolder(dir.path());
    if (seed.empty()) return;
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::ofstream(std::filesystem::path(seeds) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
  }

  void Schreiben(bool mit_verknuepfungen = true) {
    ASSERT_TRUE(duebel.SaveTo_File((dir / "Duebel.db").string(), true, u"", false, 0));
    ASSERT_TRUE(produkte.SaveTo_File((dir / "Produkte.db").string(), false, u"", false, 0));
    ASSERT_TRUE(zubehoer.SaveTo_File((dir / "Zubehoer.db").string(), true, u"", false, 0));
    if (mit_verknuepfungen) {
      dp.SaveToFile(dir / "Duebel_Produkte.db");
      da.SaveToFile(dir / "Duebel_Ankerstange.db");
      pz.SaveToFile(dir / "Produkte_Zubehoer.db");
    }
  }

  std::vector<std::u16string> Geladen() { return Namen(k); }
  static std::vector<std::u16string> Namen(TKatalogAuswahl& kat) {
    std::vector<std::u16string> namen;
    for (int32_t i = 0; i < kat.DuebelListe().Count(); ++i) {
      namen.push_back(kat.DuebelListe().Record(i).KurzBezeichnung());
    }
    return namen;
  }
  // A small catalogue, written: the articles P1 and P2, the rod S1, the
  // accessories Z1 (of P1) and Z2 (of P2); the anchors "KRAFT" (P1),
  // "VERBUND" (P2 and S1), "OHNE" (no entry) and "OHNE STANGE" (P2, no rod),
  // the last two never offered.
  struct KleinerKatalog {
    TProdukt p1, p2;
    TZubehoerteil s1, z1, z2;
    TDuebel kraft, verbund;
  };
  KleinerKatalog Klein() {
    const auto name = [](auto r, const char16_t* n) {
      r.SetItemName(n);
      return r;
    };
    KleinerKatalog c{name(Produkt(10), u"P1"),
                     name(Produkt(10), u"P2"),
                     name(Stange(160), u"S1"),
                     name(Stange(20), u"Z1"),
                     name(Stange(20), u"Z2"),
                     {},
                     {}};
    const auto anker = [&](const char16_t* n, TDuebelTyp typ, std::vector<Guid> artikel, std::vector<Guid> stangen) {
      TDuebel d = Duebel(typ);
      d.SetString(DuebelId::KurzBezeichnung, n);
      for (const Guid& g : artikel) dp.Connect(d.GUID(), g);
      for (const Guid& g : stangen) da.Connect(d.GUID(), g);
      return d;
    };
    c.kraft = anker(u"KRAFT", dtSpreizKraft, {c.p1.GUID()}, {});
    c.verbund = anker(u"VERBUND", dtVerbund, {c.p2.GUID()}, {c.s1.GUID()});
    anker(u"OHNE", dtSpreizKraft, {}, {});
    anker(u"OHNE STANGE", dtVerbund, {c.p2.GUID()}, {});
    pz.Connect(c.p1.GUID(), c.z1.GUID());
    pz.Connect(c.p2.GUID(), c.z2.GUID());
    Schreiben();
    return c;
  }

  // Loads the catalogue into `kat` in the program's message mode with the
  // link table `datei` holding the JSON text (put back as it was with
  // `zurueck`); the messages shown.
  std::vector<std::string> LadenMitTabelle(TKatalogAuswahl& kat, const char* datei, const std::string& json,
                                           bool zurueck);
  // What the report names as no longer offered, with anchors left.
  static void ErwarteVerloren(const TKatalogBericht& b, const std::vector<std::u16string>& duebel,
                              const std::vector<std::u16string>& artikel, const std::vector<std::u16string>& zubehoer) {
    EXPECT_FALSE(b.keine_duebel);
    EXPECT_EQ(b.duebel, duebel);
    EXPECT_EQ(b.artikel, artikel);
    EXPECT_EQ(b.zubehoer, zubehoer);
  }

  // Runs `laden` in the program's message mode and returns the messages
  // shown.
  template <typename Laden>
  static std::vector<std::string> MitMeldungen(Laden laden) {
    store::UniSettingsGuard g;
    std::vector<std::string> meldungen;
    store::UseMessageMode([&](const std::u16string& m, int, int, int) {
      meldungen.push_back(platform::Utf16ToUtf8(m));
      return 0;
    });
    laden();
    return meldungen;
  }

  std::unique_ptr<store::UniExceptionModeGuard> guard_;
  velta::testing::TempDir dir;
  TDuebelListe duebel;
  TProduktListe produkte;
  TZubehoerListe zubehoer;
  TMapping_Duebel_Produkt dp;
  TMapping_Duebel_Ankerstange da;
  TMapping_Produkt_Zubehoerteil pz;
  TKatalogAuswahl k;
};

std::vector<std::string> KatalogFixture::LadenMitTabelle(TKatalogAuswahl& kat, const char* datei,
                                                         const std::string& json, bool zurueck) {
  const std::vector<uint8_t> gut = platform::ReadFileBytes(dir / datei);
  platform::WriteFileAtomic(dir / datei, LinkDatei(json));
  const std::vector<std::string> meldungen = MitMeldungen([&] { kat.LadeKatalog(dir.path()); });
  if (zurueck) platform::WriteFileAtomic(dir / datei, gut);
  return meldungen;
}

TEST_F(KatalogFixture, LoadingKeepsOnlyAnchorsThatCanBeOffered) {
  const TProdukt p = Produkt(10);
  const TZubehoerteil s = Stange(160);
  auto add = [&](const char16_t* name, TDuebelTyp typ, TMaterial mat, bool artikel, bool stange) {
    TDuebel d = Duebel(typ, mat);
    d.SetString(DuebelId::KurzBezeichnung, name);
    if (artikel) dp.Connect(d.GUID(), p.GUID());
    if (stange) da.Connect(d.GUID(), s.GUID());
    return d;
  };
  add(u"kraft", dtSpreizKraft, CommonTypes::mtVerzinkt_58, true, false);
  add(u"weg", dtSpreizWeg, CommonTypes::mtA4_70, true, false);
  add(u"kraft ohne", dtSpreizKraft, CommonTypes::mtVerzinkt_58, false, false);
  add(u"hinterschnitt", dtHinterschnitt, CommonTypes::mtVerzinkt_58, true, true);
  add(u"none", dtNone, CommonTypes::mtVerzinkt_58, true, true);
  add(u"verbund", dtVerbund, CommonTypes::mtVerzinkt_58, true, true);
  add(u"verbund ohne stange", dtVerbund, CommonTypes::mtVerzinkt_58, true, false);
  add(u"bewehrung", dtVerbund, CommonTypes::mtBSt500S, true, false);
  add(u"bewehrung ohne artikel", dtVerbund, CommonTypes::mtBSt500S, false, false);
  // A link to an article that the article list does not hold is refused as
  // a damaged entry: the anchor is named as lost (it used to go without a
  // word).
  TDuebel tot = add(u"toter link", dtSpreizKraft, CommonTypes::mtVerzinkt_58, false, false);
  dp.Connect(tot.GUID(), NewGuid());
  Schreiben();

  const std::vector<std::string> meldungen = MitMeldungen([&] { k.LadeKatalog(dir.path()); });
  EXPECT_EQ(Geladen(), (std::vector<std::u16string>{u"kraft", u"weg", u"verbund", u"bewehrung"}));
  EXPECT_EQ(k.ProduktListe().Count(), 1);
  EXPECT_EQ(k.ZubehoerListe().Count(), 1);
  EXPECT_EQ(k.KatalogBericht().duebel, std::vector<std::u16string>{u"toter link"});
  ASSERT_EQ(meldungen.size(), 1u);
  EXPECT_NE(meldungen[0].find("record 10 \"toter link\": its entry in \"Duebel_Produkte.db\" names articles that "
                              "\"Produkte.db\" does not hold."),
            std::string::npos)
      << meldungen[0];
}

TEST_F(KatalogFixture, MissingFilesLoadNothingAndMissingLinksDropEveryAnchor) {
  k.LadeKatalog(dir.path());
  EXPECT_EQ(k.DuebelListe().Count(), 0);
  TDuebel d = Duebel(dtSpreizKraft);
  dp.Connect(d.GUID(), Produkt(10).GUID());
  Schreiben(false);
  k.LadeKatalog(dir.path());
  EXPECT_EQ(k.ProduktListe().Count(), 1);
  EXPECT_EQ(k.DuebelListe().Count(), 0);
}

// A list file that is missing is passed over without a word, and so are the
// links into it: the anchors that need its records are not offered.
TEST_F(KatalogFixture, AMissingListFileAndTheLinksIntoItAreNotReported) {
  Klein();
  const struct {
    const char16_t* datei;
    std::vector<std::u16string> angeboten;
  } faelle[] = {
      {kProdukteDatei.data(), {}},
      {kZubehoerDatei.data(), {u"KRAFT"}},
      {kDuebelDatei.data(), {}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(platform::Utf16ToUtf8(f.datei));
    const std::filesystem::path datei = dir / std::filesystem::path(f.datei);
    const std::filesystem::path weg = dir / "weg.db";
    std::filesystem::rename(datei, weg);
    TKatalogAuswahl kat;
    EXPECT_NO_THROW(kat.LadeKatalog(dir.path()));
    EXPECT_TRUE(kat.KatalogBericht().Leer());
    EXPECT_EQ(Namen(kat), f.angeboten);
    std::filesystem::rename(weg, datei);
  }
}

TEST_F(KatalogFixture, DamagedLinkTableIsReported) {
  Schreiben();
  std::ofstream(dir / "Duebel_Produkte.db", std::ios::binary) << "not a zlib stream";
  EXPECT_THROW(k.LadeKatalog(dir.path()), store::EUniListReadError);
  // In message mode the message is shown and loading goes on.
  store::UniSettingsGuard g;
  store::UniSettings().UniErrorsAsMessages = true;
  int meldungen = 0;
  store::UniSettings().UniMessageHook = [&](const std::u16string&, int, int, int) { return ++meldungen, 0; };
  TKatalogAuswahl k2;
  k2.LadeKatalog(dir.path());
  EXPECT_EQ(meldungen, 1);
}

TEST_F(KatalogFixture, DamagedListFileIsReportedAndTheOthersLoad) {
  Produkt(10);
  Schreiben();
  std::ofstream(dir / "Duebel.db", std::ios::binary) << "damaged";
  EXPECT_THROW(k.LadeKatalog(dir.path()), store::EUniListError);
  store::UniSettingsGuard g;
  store::UniSettings().UniErrorsAsMessages = true;
  int meldungen = 0;
  store::UniSettings().UniMessageHook = [&](const std::u16string&, int, int, int) { return ++meldungen, 0; };
  TKatalogAuswahl k2;
  k2.LadeKatalog(dir.path());
  EXPECT_EQ(meldungen, 1);
  EXPECT_EQ(k2.DuebelListe().Count(), 0);
  EXPECT_EQ(k2.ProduktListe().Count(), 1);
}

// A number of a catalogue record that is not finite would reach the design
// libraries and switch a check off: the record is refused alone, named with
// the value, and the others of its file load.
TEST_F(KatalogFixture, NonFiniteValueRefusesItsRecordAloneNamingRecordAndValue) {
  const TProdukt artikel = Produkt(10);
  TProdukt kaputt = Produkt(10);
  kaputt.SetItemName(u"ARTIKEL NAN");
  kaputt.SetDouble(4242, std::numeric_limits<double>::quiet_NaN());  // a value no range names
  for (const char16_t* name : {u"SAMPLE M8", u"SAMPLE M10", u"SAMPLE M12", u"SAMPLE M16"}) {
    TDuebel d = Duebel(dtSpreizWeg);
    d.SetString(DuebelId::KurzBezeichnung, name);
    dp.Connect(d.GUID(), artikel.GUID());
    if (name == std::u16string_view(u"SAMPLE M10"))
      d.SetDouble(DuebelId::NRks, std::numeric_limits<double>::quiet_NaN());
    if (name == std::u16string_view(u"SAMPLE M16")) {
      d.SetDouble(DuebelId::hef_max, -std::numeric_limits<double>::infinity());
    }
  }
  Schreiben();
  auto pruefe = [&](const std::string& m, TKatalogAuswahl& kat) {
    EXPECT_NE(m.find("The catalogue file \"Duebel.db\": 2 records are refused"), std::string::npos) << m;
    EXPECT_NE(m.find("record 2 \"SAMPLE M10\": the value 300 = NaN is not a finite number."), std::string::npos) << m;
    EXPECT_NE(m.find("record 4 \"SAMPLE M16\": the value 201 = -infinity is not a finite number."), std::string::npos)
        << m;
    EXPECT_NE(m.find("The catalogue file \"Produkte.db\": one record is refused"), std::string::npos) << m;
    EXPECT_NE(m.find("record 2 \"ARTIKEL NAN\": the value 4242 = NaN"), std::string::npos) << m;
    EXPECT_EQ(Namen(kat), (std::vector<std::u16string>{u"SAMPLE M8", u"SAMPLE M12"}));
    EXPECT_EQ(kat.ProduktListe().Count(), 1);
  };
  try {
    k.LadeKatalog(dir.path());
    ADD_FAILURE() << "no error";
  } catch (const store::EUniListReadError& e) {
    pruefe(platform::Utf16ToUtf8(e.Message()), k);
  }
  // With messages: one message naming every refused record.
  TKatalogAuswahl k2;
  const std::vector<std::string> meldungen = MitMeldungen([&] { k2.LadeKatalog(dir.path()); });
  ASSERT_EQ(meldungen.size(), 1u);
  pruefe(meldungen[0], k2);
}

// An anchor that could be offered but for refused articles or rods is left
// out, and named in the same message as the records refused; an anchor that
// keeps a good article stays, one that could not be offered anyway goes
// without a word. Beyond 20 the paragraph counts the rest.
TEST_F(KatalogFixture, AnchorsLeftOutForRefusedRecordsAreNamed) {
  TProdukt schlecht = Produkt(-5);
  schlecht.SetItemName(u"ARTIKEL -5");
  const TProdukt gut = Produkt(10);
  TZubehoerteil kurz = Stange(-160);
  kurz.SetItemName(u"STANGE -160");
  const TZubehoerteil lang = Stange(160);
  auto add = [&](const std::u16string& name, TDuebelTyp typ, std::vector<Guid> artikel, std::vector<Guid> stangen,
                 TMaterial mat = CommonTypes::mtVerzinkt_58) {
    TDuebel d = Duebel(typ, mat);
    d.SetString(DuebelId::KurzBezeichnung, name);
    for (const Guid& g : artikel) dp.Connect(d.GUID(), g);
    for (const Guid& g : stangen) da.Connect(d.GUID(), g);
  };
  add(u"VERBUND STANGE", dtVerbund, {gut.GUID()}, {kurz.GUID()});
  add(u"VERBUND BEIDES", dtVerbund, {schlecht.GUID()}, {kurz.GUID()});
  add(u"VERBUND GUT", dtVerbund, {gut.GUID()}, {kurz.GUID(), lang.GUID()});
  add(u"BEWEHRUNG", dtVerbund, {gut.GUID()}, {kurz.GUID()}, CommonTypes::mtBSt500S);
  add(u"KRAFT GUT", dtSpreizKraft, {schlecht.GUID(), gut.GUID()}, {});
  add(u"OHNE LINK", dtSpreizKraft, {}, {});
  for (int i = 1; i <= 22; ++i) {
    add(u"KRAFT " + platform::Utf8ToUtf16(std::to_string(i)), dtSpreizKraft, {schlecht.GUID()}, {});
  }
  Schreiben();
  TKatalogAuswahl kat;
  const std::vector<std::string> meldungen = MitMeldungen([&] { kat.LadeKatalog(dir.path()); });
  ASSERT_EQ(meldungen.size(), 1u);
  const std::string& m = meldungen[0];
  EXPECT_NE(m.find("\"Produkte.db\": one record is refused"), std::string::npos) << m;
  EXPECT_NE(m.find("record 1 \"ARTIKEL -5\": the value tfix (2004) = -5 mm"), std::string::npos) << m;
  EXPECT_NE(m.find("\"Zubehoer.db\": one record is refused"), std::string::npos) << m;
  EXPECT_NE(m.find("record 1 \"STANGE -160\""), std::string::npos) << m;
  EXPECT_NE(m.find("The catalogue file \"Duebel.db\": 24 anchors are no longer offered, what they are linked to "
                   "was refused or cannot be read:\n"
                   "record 1 \"VERBUND STANGE\": the anchor rods it is linked to were refused.\n"
                   "record 2 \"VERBUND BEIDES\": the articles and the anchor rods it is linked to were refused.\n"
                   "record 7 \"KRAFT 1\": the articles it is linked to were refused.\n"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("record 24 \"KRAFT 18\": the articles it is linked to were refused.\n... and 4 more."),
            std::string::npos)
      << m;
  EXPECT_EQ(m.find("OHNE LINK"), std::string::npos) << m;
  EXPECT_EQ(m.find("KRAFT 19"), std::string::npos) << m;
  EXPECT_EQ(Namen(kat), (std::vector<std::u16string>{u"VERBUND GUT", u"BEWEHRUNG", u"KRAFT GUT"}));
}

// A GUID's text with one character that is no hexadecimal digit.
std::string Beschaedigt(const Guid& g) {
  std::string t = GuidToString(g);
  t[5] = 'X';
  return t;
}

// A GUID's text with one digit changed to another: a GUID still.
std::string Verschoben(const Guid& g) {
  std::string t = GuidToString(g);
  t[5] = t[5] == '0' ? '1' : '0';
  return t;
}

// The JSON text of the table with the member of one key written anew.
std::string MitMitglied(const LinkTable& t, const Guid& key, const std::string& member) {
  std::string json = "{";
  for (const auto& [k, werte] : t.Data()) {
    std::string m = "\"" + GuidToString(k) + "\" : [";
    for (size_t i = 0; i < werte.size(); ++i) m += (i ? ", \"" : "\"") + GuidToString(werte[i]) + "\"";
    m += "]";
    json += (json.size() > 1 ? ", " : "") + (k == key ? member : m);
  }
  return json + "}";
}

// An entry of a link table that holds no GUID is refused alone; the
// anchors that lose what they need through it are named, and so are the
// articles no longer offered (what the damaged entries held: a GUID damaged
// in one character is read as the one it was). One damaged anchor GUID used
// to refuse the whole table: none of the fifteen anchors could be offered,
// and none was named.
TEST_F(KatalogFixture, ADamagedLinkEntryRefusesItselfAndNamesWhatIsLost) {
  std::string json = "{";
  const auto member = [&json](const std::string& name, const std::vector<std::string>& werte) {
    json += (json.size() > 1 ? ",\n" : "") + std::string("\"") + name + "\" : [";
    for (size_t i = 0; i < werte.size(); ++i) json += (i ? ", \"" : "\"") + werte[i] + "\"";
    json += "]";
  };
  std::string anker8;
  for (int i = 1; i <= 15; ++i) {
    const std::string nr = std::to_string(i);
    TDuebel d = Duebel(dtSpreizKraft);
    d.SetString(DuebelId::KurzBezeichnung, u"ANKER " + platform::Utf8ToUtf16(nr));
    TProdukt p = Produkt(10);
    p.SetItemName(u"ARTIKEL " + platform::Utf8ToUtf16(nr));
    if (i == 8) anker8 = Beschaedigt(d.GUID());
    member(i == 8 ? anker8 : GuidToString(d.GUID()), {GuidToString(p.GUID())});
  }
  // Two articles, the second one's GUID damaged: the anchor stays.
  TDuebel zwei = Duebel(dtSpreizKraft);
  zwei.SetString(DuebelId::KurzBezeichnung, u"ANKER 16");
  TProdukt a16 = Produkt(10), b16 = Produkt(20);
  a16.SetItemName(u"ARTIKEL 16A");
  b16.SetItemName(u"ARTIKEL 16B");
  member(GuidToString(zwei.GUID()), {GuidToString(a16.GUID()), Beschaedigt(b16.GUID())});
  // Its only article's GUID damaged: the anchor goes.
  TDuebel eins = Duebel(dtSpreizKraft);
  eins.SetString(DuebelId::KurzBezeichnung, u"ANKER 17");
  TProdukt p17 = Produkt(10);
  p17.SetItemName(u"ARTIKEL 17");
  member(GuidToString(eins.GUID()), {Beschaedigt(p17.GUID())});
  json += "}";
  Schreiben(false);
  platform::WriteFileAtomic(dir / "Duebel_Produkte.db", LinkDatei(json));

  TKatalogAuswahl kat;
  const std::vector<std::string> meldungen = MitMeldungen([&] { kat.LadeKatalog(dir.path()); });
  std::vector<std::u16string> erwartet;
  for (int i = 1; i <= 16; ++i) {
    if (i != 8) erwartet.push_back(u"ANKER " + platform::Utf8ToUtf16(std::to_string(i)));
  }
  EXPECT_EQ(Namen(kat), erwartet);
  const TKatalogBericht& b = kat.KatalogBericht();
  EXPECT_TRUE(b.dateien.empty());
  EXPECT_FALSE(b.keine_duebel);
  EXPECT_EQ(b.duebel, (std::vector<std::u16string>{u"ANKER 8", u"ANKER 17"}));
  EXPECT_EQ(b.artikel, (std::vector<std::u16string>{u"ARTIKEL 8", u"ARTIKEL 16B", u"ARTIKEL 17"}));
  EXPECT_TRUE(b.zubehoer.empty());
  // One message; without the language library's texts it is the details.
  ASSERT_EQ(meldungen.size(), 1u);
  const std::string& m = meldungen[0];
  EXPECT_NE(m.find("The link table \"Duebel_Produkte.db\": 3 entries are refused for holding no GUID:\n"
                   "the member name \"" +
                   anker8 + "\" is not a GUID\nthe entry \"" + Beschaedigt(b16.GUID()) + "\" of \"" +
                   GuidToString(zwei.GUID()) + "\" is not a GUID\n"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("record 8 \"ANKER 8\": its entry in \"Duebel_Produkte.db\" was refused, its name \"" + anker8 +
                   "\" is not a GUID."),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("record 17 \"ANKER 17\": its entry in \"Duebel_Produkte.db\" holds articles that are no GUID."),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("The catalogue file \"Produkte.db\": 3 records are no longer offered, what they belong to or what "
                   "links them was refused or cannot be read:\nrecord 8 \"ARTIKEL 8\".\nrecord 17 \"ARTIKEL 16B\".\n"
                   "record 18 \"ARTIKEL 17\"."),
            std::string::npos)
      << m;
}

// What a refused link entry took is what the catalogue would offer with it
// and does not offer without it: an entry whose name or value is a damaged
// GUID is read as the record it names; one that cannot be read may have
// linked any record that has no link (an article, rod or accessory no link
// names, an anchor that has no entry), and those it would make offered are
// named; an anchor that is not offered either way (no rod) is not. A member
// given twice is taken.
TEST_F(KatalogFixture, WhatARefusedLinkEntryTookIsNamedAndNothingElse) {
  const KleinerKatalog c = Klein();
  const TProdukt &p1 = c.p1, &p2 = c.p2;
  const TZubehoerteil& z2 = c.z2;
  const TDuebel &kraft = c.kraft, &verbund = c.verbund;
  std::string kraft_beschaedigt = GuidToString(kraft.GUID());
  kraft_beschaedigt[3] = 'X';
  const auto text = MitMitglied;
  const std::string p1_text = "[\"" + GuidToString(p1.GUID()) + "\"]";
  const std::string z2_text = "[\"" + GuidToString(z2.GUID()) + "\"]";
  struct Fall {
    const char* was;
    const char* datei;
    std::string json;
    std::vector<std::u16string> duebel, artikel, zubehoer;
    std::string grund;  // in the details; empty for a member that is taken
  };
  const std::vector<Fall> faelle = {
      {"an anchor's name that cannot be read",
       "Duebel_Produkte.db",
       text(dp, kraft.GUID(), "\"x\" : " + p1_text),
       {u"KRAFT", u"OHNE"},
       {u"P1"},
       {u"Z1"},
       "record 3 \"OHNE\": it has no entry in \"Duebel_Produkte.db\", where an entry whose key is no GUID was "
       "refused."},
      {"an anchor's damaged GUID",
       "Duebel_Produkte.db",
       text(dp, kraft.GUID(), "\"" + kraft_beschaedigt + "\" : " + p1_text),
       {u"KRAFT"},
       {u"P1"},
       {u"Z1"},
       "record 1 \"KRAFT\": its entry in \"Duebel_Produkte.db\" was refused, its name \"" + kraft_beschaedigt +
           "\" is not a GUID."},
      {"a rod that is a number",
       "Duebel_Ankerstange.db",
       text(da, verbund.GUID(), "\"" + GuidToString(verbund.GUID()) + "\" : [5]"),
       {u"VERBUND"},
       {u"P2"},  // linked to "OHNE STANGE" too, which is not offered either way
       {u"S1", u"Z2"},
       "record 2 \"VERBUND\": its entry in \"Duebel_Ankerstange.db\" holds anchor rods that are no GUID."},
      {"an article's accessories that are null",
       "Produkte_Zubehoer.db",
       text(pz, p1.GUID(), "\"" + GuidToString(p1.GUID()) + "\" : null"),
       {},
       {},
       {u"Z1"},
       "the member \"" + GuidToString(p1.GUID()) + "\" holds null, not a list of GUIDs"},
      {"a member given twice",
       "Produkte_Zubehoer.db",
       text(pz, p2.GUID(),
            "\"" + GuidToString(p2.GUID()) + "\" : " + z2_text + ", \"" + GuidToString(p2.GUID()) + "\" : " + z2_text),
       {},
       {},
       {},
       ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    TKatalogAuswahl kat;
    const std::vector<std::string> meldungen = LadenMitTabelle(kat, f.datei, f.json, !f.grund.empty());
    ErwarteVerloren(kat.KatalogBericht(), f.duebel, f.artikel, f.zubehoer);
    if (f.grund.empty()) {
      EXPECT_TRUE(meldungen.empty());
      continue;
    }
    ASSERT_EQ(meldungen.size(), 1u);
    EXPECT_NE(meldungen[0].find(f.grund), std::string::npos) << meldungen[0];
  }
  // Two tables damaged at once (also the fuzz target's seed): what each took.
  for (size_t i : {2u, 3u}) platform::WriteFileAtomic(dir / faelle[i].datei, LinkDatei(faelle[i].json));
  TKatalogAuswahl kat;
  const std::vector<std::string> meldungen = MitMeldungen([&] { kat.LadeKatalog(dir.path()); });
  EXPECT_EQ(meldungen.size(), 1u);
  EXPECT_EQ(Namen(kat), (std::vector<std::u16string>{u"KRAFT"}));
  EXPECT_EQ(kat.KatalogBericht().duebel, std::vector<std::u16string>{u"VERBUND"});
  EXPECT_EQ(kat.KatalogBericht().artikel, std::vector<std::u16string>{u"P2"});
  EXPECT_EQ(kat.KatalogBericht().zubehoer, (std::vector<std::u16string>{u"S1", u"Z1", u"Z2"}));
}

// A GUID that names no record of the kind its table links, none at all or
// one of another kind, is refused as a damaged entry with its key and table:
// a value alone, a member's name with its values (a member whose list is
// empty links nothing and is taken as no link). What it took is named as for
// any damaged entry: a GUID one digit off is read as the record it was; one
// of another kind may have linked any record no link names, or as a name
// have been any anchor without an entry ("OHNE", never offered, is named
// then, as for a name that is no GUID). Such links used to be taken without
// a word, and "KRAFT" lost unnamed with its article.
TEST_F(KatalogFixture, AGuidThatNamesNoRecordOfItsKindIsRefusedAndWhatItTookIsNamed) {
  const KleinerKatalog c = Klein();
  const TProdukt &p1 = c.p1, &p2 = c.p2;
  const TZubehoerteil& s1 = c.s1;
  const TDuebel &kraft = c.kraft, &verbund = c.verbund;
  const auto liste = [](const std::string& guid) { return "[\"" + guid + "\"]"; };
  const auto mitglied = [&](const Guid& key, const std::string& werte) {
    return "\"" + GuidToString(key) + "\" : " + werte;
  };
  const std::string kraft_verschoben = Verschoben(kraft.GUID()), p1_verschoben = Verschoben(p1.GUID()),
                    s1_verschoben = Verschoben(s1.GUID());
  struct Fall {
    const char* was;
    const char* datei;
    std::string json;
    std::vector<std::u16string> duebel, artikel, zubehoer;
    std::string refused;  // the line of the refused entry; empty: nothing refused
    std::string grund;    // why an anchor is named (the details)
  };
  const std::vector<Fall> faelle = {
      {"an article one digit off",
       "Duebel_Produkte.db",
       MitMitglied(dp, kraft.GUID(), mitglied(kraft.GUID(), liste(p1_verschoben))),
       {u"KRAFT"},
       {u"P1"},
       {u"Z1"},
       "the entry \"" + p1_verschoben + "\" of \"" + GuidToString(kraft.GUID()) + "\" names no article",
       "record 1 \"KRAFT\": its entry in \"Duebel_Produkte.db\" names articles that \"Produkte.db\" does not hold."},
      {"an anchor in place of an article",
       "Duebel_Produkte.db",
       MitMitglied(dp, kraft.GUID(), mitglied(kraft.GUID(), liste(GuidToString(verbund.GUID())))),
       {u"KRAFT"},
       {u"P1"},
       {u"Z1"},
       "the entry \"" + GuidToString(verbund.GUID()) + "\" of \"" + GuidToString(kraft.GUID()) +
           "\" names an anchor, not an article",
       "record 1 \"KRAFT\": its entry in \"Duebel_Produkte.db\" names articles that \"Produkte.db\" does not hold."},
      {"a rod one digit off",
       "Duebel_Ankerstange.db",
       MitMitglied(da, verbund.GUID(), mitglied(verbund.GUID(), liste(s1_verschoben))),
       {u"VERBUND"},
       {u"P2"},
       {u"S1", u"Z2"},
       "the entry \"" + s1_verschoben + "\" of \"" + GuidToString(verbund.GUID()) + "\" names no anchor rod",
       "record 2 \"VERBUND\": its entry in \"Duebel_Ankerstange.db\" names anchor rods that \"Zubehoer.db\" does not "
       "hold."},
      {"an article in place of an accessory",
       "Produkte_Zubehoer.db",
       MitMitglied(pz, p1.GUID(), mitglied(p1.GUID(), liste(GuidToString(p2.GUID())))),
       {},
       {},
       {u"Z1"},
       "the entry \"" + GuidToString(p2.GUID()) + "\" of \"" + GuidToString(p1.GUID()) +
           "\" names an article, not an accessory",
       ""},
      {"an anchor's name one digit off",
       "Duebel_Produkte.db",
       MitMitglied(dp, kraft.GUID(), "\"" + kraft_verschoben + "\" : " + liste(GuidToString(p1.GUID()))),
       {u"KRAFT"},
       {u"P1"},
       {u"Z1"},
       "the member name \"" + kraft_verschoben + "\" names no anchor",
       "record 1 \"KRAFT\": its entry in \"Duebel_Produkte.db\" was refused, its name \"" + kraft_verschoben +
           "\" names no anchor."},
      {"an article in place of an anchor's name",
       "Duebel_Produkte.db",
       MitMitglied(dp, kraft.GUID(), mitglied(p1.GUID(), liste(GuidToString(p1.GUID())))),
       {u"KRAFT", u"OHNE"},
       {u"P1"},
       {u"Z1"},
       "the member name \"" + GuidToString(p1.GUID()) + "\" names an article, not an anchor",
       "record 3 \"OHNE\": it has no entry in \"Duebel_Produkte.db\", where an entry whose key names no anchor was "
       "refused."},
      {"beside it an empty list under a name that names no record",
       "Duebel_Produkte.db",
       MitMitglied(dp, kraft.GUID(),
                   mitglied(kraft.GUID(), liste(GuidToString(p1.GUID()))) + ", \"" + kraft_verschoben + "\" : []"),
       {},
       {},
       {},
       "",
       ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    TKatalogAuswahl kat;
    const std::vector<std::string> meldungen = LadenMitTabelle(kat, f.datei, f.json, true);
    ErwarteVerloren(kat.KatalogBericht(), f.duebel, f.artikel, f.zubehoer);
    if (f.refused.empty()) {
      EXPECT_TRUE(meldungen.empty());
      EXPECT_EQ(Namen(kat), (std::vector<std::u16string>{u"KRAFT", u"VERBUND"}));
      continue;
    }
    ASSERT_EQ(meldungen.size(), 1u);
    EXPECT_NE(meldungen[0].find("The link table \"" + std::string(f.datei) +
                                "\": one entry is refused for naming no catalogue record of the kind expected:\n" +
                                f.refused + "\n"),
              std::string::npos)
        << meldungen[0];
    EXPECT_NE(meldungen[0].find(f.grund), std::string::npos) << meldungen[0];
  }
  // All three tables damaged at once (also the fuzz target's seed), the
  // articles' table with a value that is no GUID too: what each took, and
  // the paragraph of a table that refused entries of both kinds.
  const std::string verbund_text = GuidToString(verbund.GUID()), kraft_text = GuidToString(kraft.GUID());
  platform::WriteFileAtomic(dir / "Duebel_Produkte.db",
                            LinkDatei(MitMitglied(dp, kraft.GUID(),
                                                  mitglied(kraft.GUID(), "[\"" + GuidToString(p1.GUID()) + "\", \"" +
                                                                             verbund_text + "\", \"abc\"]"))));
  for (size_t i : {2u, 3u}) platform::WriteFileAtomic(dir / faelle[i].datei, LinkDatei(faelle[i].json));
  TKatalogAuswahl kat;
  const std::vector<std::string> meldungen = MitMeldungen([&] { kat.LadeKatalog(dir.path()); });
  ASSERT_EQ(meldungen.size(), 1u);
  EXPECT_EQ(Namen(kat), std::vector<std::u16string>{u"KRAFT"});
  EXPECT_EQ(kat.KatalogBericht().duebel, std::vector<std::u16string>{u"VERBUND"});
  EXPECT_EQ(kat.KatalogBericht().artikel, std::vector<std::u16string>{u"P2"});
  EXPECT_EQ(kat.KatalogBericht().zubehoer, (std::vector<std::u16string>{u"S1", u"Z1", u"Z2"}));
  EXPECT_NE(meldungen[0].find("The link table \"Duebel_Produkte.db\": 2 entries are refused for holding no GUID or "
                              "naming no catalogue record of the kind expected:\nthe entry \"" +
                              verbund_text + "\" of \"" + kraft_text +
                              "\" names an anchor, not an article\nthe entry \"abc\" of \"" + kraft_text +
                              "\" is not a GUID\n"),
            std::string::npos)
      << meldungen[0];
}

// A file that cannot be read, or whose frame is damaged, is refused whole:
// an object-store image carries no check of its own, so after a damaged
// byte no part of it can be trusted, and a link table whose zlib stream or
// JSON fails cannot be read in part. What can then no longer be offered is
// named (the article of an anchor lost with it); an anchor that could not be
// offered anyway is not. When no anchor is left the message says so rather
// than listing anchors, and without the rods' or the accessories' links it
// says that none of those can be offered: which records a table that cannot
// be read linked is not known ("OHNE", linked to nothing, used to be named
// as lost).
TEST_F(KatalogFixture, AFileThatCannotBeReadIsRefusedWholeNamingWhatIsLost) {
  const auto name = [](auto r, const char16_t* n) {
    r.SetItemName(n);
    return r;
  };
  const TProdukt p1 = name(Produkt(10), u"P1"), p2 = name(Produkt(10), u"P2"), p3 = name(Produkt(10), u"P3");
  const TZubehoerteil s1 = name(Stange(160), u"S1"), z1 = name(Stange(20), u"Z1");
  auto anker = [&](const char16_t* n, TDuebelTyp typ, TMaterial mat, std::vector<Guid> artikel,
                   std::vector<Guid> stangen) {
    TDuebel d = Duebel(typ, mat);
    d.SetString(DuebelId::KurzBezeichnung, n);
    for (const Guid& g : artikel) dp.Connect(d.GUID(), g);
    for (const Guid& g : stangen) da.Connect(d.GUID(), g);
  };
  anker(u"KRAFT", dtSpreizKraft, CommonTypes::mtVerzinkt_58, {p1.GUID()}, {});
  anker(u"VERBUND", dtVerbund, CommonTypes::mtVerzinkt_58, {p2.GUID()}, {s1.GUID()});
  anker(u"BEWEHRUNG", dtVerbund, CommonTypes::mtBSt500S, {p3.GUID()}, {});
  anker(u"OHNE", dtSpreizKraft, CommonTypes::mtVerzinkt_58, {}, {});
  pz.Connect(p1.GUID(), z1.GUID());
  Schreiben();
  const auto lies = [this](const char* datei) { return platform::ReadFileBytes(dir / datei); };
  std::vector<uint8_t> gekippt = lies("Duebel.db");
  gekippt[0] ^= 0x01;  // "WRZL" no longer: taken as an image, whose header fails
  std::vector<uint8_t> gekuerzt = lies("Duebel.db");
  gekuerzt.resize(gekuerzt.size() / 2);
  const std::vector<uint8_t> muell{'d', 'a', 'm', 'a', 'g', 'e', 'd'};
  std::vector<uint8_t> kein_json = LinkDatei("{ \"a\" : [ }");

  struct Fall {
    const char* datei;
    std::vector<uint8_t> bytes;
    bool keine_duebel;
    std::vector<std::u16string> duebel, artikel, zubehoer, angeboten;
    const char* grund;  // in the details
  };
  const std::vector<Fall> faelle = {
      {"Duebel.db", gekippt, true, {}, {}, {}, {}, "keine gültige UniversalListe"},
      {"Duebel.db", gekuerzt, true, {}, {}, {}, {}, "Packer"},
      {"Duebel.db", muell, true, {}, {}, {}, {}, "\"Duebel.db\" cannot be read"},
      {"Produkte.db", muell, true, {}, {}, {}, {}, "its articles are in \"Produkte.db\", which cannot be read"},
      {"Zubehoer.db",
       muell,
       false,
       {u"VERBUND"},
       {u"P2"},
       {},
       {u"KRAFT", u"BEWEHRUNG"},
       "its anchor rods are in \"Zubehoer.db\", which cannot be read"},
      {"Duebel_Produkte.db",
       muell,
       true,
       {},
       {},
       {},
       {},
       "\"Duebel_Produkte.db\", which links it to its articles, cannot be read"},
      {"Duebel_Produkte.db", kein_json, true, {}, {}, {}, {}, "not valid JSON"},
      // What a link table that cannot be read held is not known: nothing
      // only it could offer is named (the details name what it may have
      // taken); the message says no rod, or no accessory, can be offered.
      {"Duebel_Ankerstange.db",
       muell,
       false,
       {},
       {},
       {},
       {u"KRAFT", u"BEWEHRUNG"},
       "\"Duebel_Ankerstange.db\", which links it to its anchor rods, cannot be read"},
      {"Produkte_Zubehoer.db",
       muell,
       false,
       {},
       {},
       {},
       {u"KRAFT", u"VERBUND", u"BEWEHRUNG"},
       "\"Produkte_Zubehoer.db\" cannot be read"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::string(f.datei) + ", " + f.grund);
    const std::vector<uint8_t> gut = lies(f.datei);
    platform::WriteFileAtomic(dir / f.datei, f.bytes);
    TKatalogAuswahl kat;
    const std::vector<std::string> meldungen = MitMeldungen([&] { kat.LadeKatalog(dir.path()); });
    platform::WriteFileAtomic(dir / f.datei, gut);
    const TKatalogBericht& b = kat.KatalogBericht();
    ASSERT_EQ(b.dateien.size(), 1u);
    EXPECT_EQ(b.dateien[0].first, platform::Utf8ToUtf16(f.datei));
    EXPECT_EQ(b.keine_duebel, f.keine_duebel);
    EXPECT_EQ(b.keine_stangen, std::string(f.datei) == "Duebel_Ankerstange.db");
    EXPECT_EQ(b.kein_zubehoer, std::string(f.datei) == "Produkte_Zubehoer.db");
    EXPECT_EQ(b.duebel, f.duebel);
    EXPECT_EQ(b.artikel, f.artikel);
    EXPECT_EQ(b.zubehoer, f.zubehoer);
    EXPECT_EQ(Namen(kat), f.angeboten);
    ASSERT_EQ(meldungen.size(), 1u);
    EXPECT_NE(meldungen[0].find(f.grund), std::string::npos) << meldungen[0];
    // In the exception mode the same report is raised.
    platform::WriteFileAtomic(dir / f.datei, f.bytes);
    TKatalogAuswahl kat2;
    EXPECT_THROW(kat2.LadeKatalog(dir.path()), store::EUniListReadError);
    platform::WriteFileAtomic(dir / f.datei, gut);
  }
}

TEST_F(KatalogFixture, AFifoInPlaceOfACatalogueFileIsReportedAtOnce) {
  Produkt(10);
  Schreiben();
  for (const char* name : {"Duebel.db", "Duebel_Produkte.db"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove(dir / name);
    velta::testing::MakeFifo(dir / name);
    velta::testing::ExpectReturnsOnFifo(dir / name,
                                        [&] { EXPECT_THROW(k.LadeKatalog(dir.path()), store::EUniListError); });
    store::UniSettingsGuard g;
    store::UniSettings().UniErrorsAsMessages = true;
    std::vector<std::u16string> meldungen;
    store::UniSettings().UniMessageHook = [&](const std::u16string& m, int, int, int) {
      meldungen.push_back(m);
      return 0;
    };
    TKatalogAuswahl k2;
    velta::testing::ExpectReturnsOnFifo(dir / name, [&] { k2.LadeKatalog(dir.path()); });
    ASSERT_EQ(meldungen.size(), 1u);
    EXPECT_NE(meldungen[0].find(u"not a regular file"), std::u16string::npos);
    EXPECT_EQ(k2.ProduktListe().Count(), 1);
    std::filesystem::remove(dir / name);
    Schreiben();
  }
}

TEST_F(KatalogFixture, BestArticleByClampingThickness) {
  store::TUniversalList ein;
  TEingabe e(ein.NewItem(1, 0, 0, u""));
  k.SetEingabe(e);
  const std::vector<TProduktLesen> p = {Produkt(5), Produkt(30), Produkt(20), Produkt(10)};
  e.SetAnkerplattenDicke(15);
  EXPECT_EQ(k.GetBestesProdukt(p), p[2]);
  e.SetAnkerplattenDicke(40);
  EXPECT_EQ(k.GetBestesProdukt(p), p[1]);
  // The stand-off adds to the required thickness only with stand-off installation.
  e.SetAnkerplattenDicke(10);
  e.Sete1(15);
  EXPECT_EQ(k.GetBestesProdukt(p), p[3]);
  e.SetAbstandsmontage(true);
  EXPECT_EQ(k.ErforderlicheKlemmdicke(), 25);
  EXPECT_EQ(k.GetBestesProdukt(p), p[1]);

  const std::vector<TProduktLesen> gleich = {Produkt(50), Produkt(30), Produkt(30)};
  EXPECT_EQ(k.GetBestesProdukt(gleich), gleich[1]);
  EXPECT_FALSE(k.GetBestesProdukt({}));
}

TEST_F(KatalogFixture, BestRodByUsableLengthOrLongest) {
  store::TUniversalList ein;
  TEingabe e(ein.NewItem(1, 0, 0, u""));
  e.SetAnkerplattenDicke(25);
  TErgebnis erg;
  erg.hef = 110;
  k.SetEingabe(e);
  k.SetErgebnis(&erg);
  const TZubehoerteil ohne_tfix = Stange(160, 0, 20);
  EXPECT_EQ(k.NutzbareKlemmdicke(ohne_tfix), 30);
  const std::vector<TZubehoerteilLesen> l = {Stange(110), Stange(160), Stange(160)};
  EXPECT_EQ(k.GetBesteAnkerstange(l, true), l[1]);
  const std::vector<TZubehoerteilLesen> s = {Stange(110), Stange(160), Stange(160), Stange(300, 20)};
  EXPECT_EQ(k.GetBesteAnkerstange(s, true), s[3]);
  // Usable: 0, 50, 50, 20 -> the smallest of at least 25 is the first 50.
  EXPECT_EQ(k.GetBesteAnkerstange(s, false), s[1]);
  EXPECT_FALSE(k.GetBesteAnkerstange({}, true));
}

TEST_F(KatalogFixture, CandidatesKeepALinkedStoredChoice) {
  TDuebel d = Duebel(dtSpreizKraft);
  const TProdukt kurz = Produkt(10), lang = Produkt(40), fremd = Produkt(25);
  dp.Connect(d.GUID(), lang.GUID());
  dp.Connect(d.GUID(), kurz.GUID());
  Schreiben();
  k.LadeKatalog(dir.path());
  store::TUniversalList ein;
  TEingabe e(ein.NewItem(1, 0, 0, u""));
  e.SetAnkerplattenDicke(5);
  k.SetEingabe(e);

  k.AktualisiereProdukte();  // no anchor: nothing
  EXPECT_TRUE(k.DuebelProdukte().empty());
  k.SetDuebel(k.DuebelListe().GetDuebelByGUID(d.GUID()));
  k.AktualisiereProdukte();
  ASSERT_EQ(k.DuebelProdukte().size(), 2u);
  EXPECT_EQ(k.DuebelProdukte()[0].GUID(), lang.GUID());  // link order
  EXPECT_EQ(k.Produkt().GUID(), kurz.GUID());            // best fit
  e.SetProduktGUID(lang.GUID());
  k.AktualisiereProdukte();
  EXPECT_EQ(k.Produkt().GUID(), lang.GUID());  // linked stored choice stays
  e.SetProduktGUID(fremd.GUID());
  k.AktualisiereProdukte();
  EXPECT_EQ(k.Produkt().GUID(), kurz.GUID());  // not linked: replaced
}

TEST_F(KatalogFixture, RodCandidatesAndAccessoriesWithoutDuplicates) {
  TDuebel d = Duebel(dtVerbund);
  const TProdukt p = Produkt(0);
  dp.Connect(d.GUID(), p.GUID());
  const TZubehoerteil s1 = Stange(110), s2 = Stange(190);
  da.Connect(d.GUID(), s1.GUID());
  da.Connect(d.GUID(), s2.GUID());
  auto teil = [&](const char16_t* name, const char16_t* bez, bool aktiv) {
    TZubehoerteil z = zubehoer.AddZubehoerteil();
    z.SetItemName(name);
    z.SetBezeichnung({bez, u"", u"", u""});
    z.SetBoolean(ZubehoerId::Aktiv, aktiv);
    pz.Connect(p.GUID(), z.GUID());
    return z;
  };
  teil(u"Pinsel", u"Reinigungsbürste", true);
  teil(u"PINSEL", u"reinigungsbürste", true);  // differs in A-Z case only: dropped
  teil(u"Pinsel", u"REINIGUNGSBüRSTE", true);  // dropped too (ü unchanged)
  teil(u"Pinsel", u"ReinigungsbÜrste", true);  // umlaut case differs: kept
  teil(u"Pumpe", u"Ausblaspumpe", false);      // not offered
  Schreiben();
  k.LadeKatalog(dir.path());
  store::TUniversalList ein;
  TEingabe e(ein.NewItem(1, 0, 0, u""));
  k.SetEingabe(e);
  k.SetDuebel(k.DuebelListe().Record(0));
  k.AktualisiereAnkerstangen(true);
  ASSERT_EQ(k.DuebelAnkerstangen().size(), 2u);
  EXPECT_EQ(k.Ankerstange().GUID(), s2.GUID());
  k.AktualisiereProdukte();
  k.AktualisiereZubehoer();
  ASSERT_EQ(k.ProduktZubehoer().size(), 2u);
  EXPECT_EQ(k.ProduktZubehoer()[1].Bezeichnung()[0], u"ReinigungsbÜrste");
}

// The anchors are pruned in one pass and the links of an anchor are looked
// up through an index of the article list: order and rules stay as they were.
// Links to no article are refused, and the anchors that had no other are
// named.
TEST_F(KatalogFixture, ManyAnchorsAndLinksKeepTheirOrderAndRules) {
  std::vector<TProdukt> artikel;
  for (int i = 0; i < 12; ++i) artikel.push_back(Produkt(10 + i));
  // A second record with the GUID of the third: the first one counts.
  TProdukt zweit = Produkt(99);
  zweit.SetGUID(artikel[2].GUID());
  std::vector<std::u16string> erwartet, verloren;
  for (int i = 0; i < 40; ++i) {
    TDuebel d = Duebel(dtSpreizKraft);
    const std::u16string name = u"D" + platform::Utf8ToUtf16(std::to_string(i));
    d.SetString(DuebelId::KurzBezeichnung, name);
    if (i % 3 == 0) {
      dp.Connect(d.GUID(), NewGuid());  // a link to no article: refused
      verloren.push_back(name);
    } else {
      dp.Connect(d.GUID(), artikel[static_cast<size_t>(i % 12)].GUID());
      erwartet.push_back(name);
    }
  }
  // One anchor with many links, among them links to no article.
  TDuebel viele = Duebel(dtSpreizWeg);
  viele.SetString(DuebelId::KurzBezeichnung, u"viele");
  erwartet.push_back(u"viele");
  std::vector<Guid> reihenfolge;
  for (int i = 11; i >= 0; --i) {
    dp.Connect(viele.GUID(), NewGuid());
    dp.Connect(viele.GUID(), artikel[static_cast<size_t>(i)].GUID());
    reihenfolge.push_back(artikel[static_cast<size_t>(i)].GUID());
  }
  Schreiben();
  EXPECT_EQ(MitMeldungen([&] { k.LadeKatalog(dir.path()); }).size(), 1u);
  EXPECT_EQ(Geladen(), erwartet);
  EXPECT_EQ(k.KatalogBericht().duebel, verloren);

  store::TUniversalList ein;
  TEingabe e(ein.NewItem(1, 0, 0, u""));
  k.SetEingabe(e);
  k.SetDuebel(k.DuebelListe().GetDuebelByGUID(viele.GUID()));
  k.AktualisiereProdukte();
  ASSERT_EQ(k.DuebelProdukte().size(), reihenfolge.size());
  for (size_t i = 0; i < reihenfolge.size(); ++i) EXPECT_EQ(k.DuebelProdukte()[i].GUID(), reihenfolge[i]) << i;
  // The third article is the first record of its GUID (tfix 12, not 99).
  EXPECT_EQ(k.DuebelProdukte()[9].tfix(), 12);
}

// A catalogue of a few hundred records of each kind, with an anchor linked
// to every article and an article linked to every accessory: what loads and
// what is offered follows the rules (also the largest seed of the fuzz
// target).
TEST_F(KatalogFixture, ALargeCatalogueLoadsAsTheRulesSay) {
  std::vector<TProdukt> artikel;
  for (int i = 0; i < 300; ++i) artikel.push_back(Produkt(5 * (i % 40)));
  std::vector<TZubehoerteil> stangen;
  for (int i = 0; i < 100; ++i) stangen.push_back(Stange(100 + i));
  std::vector<TZubehoerteilLesen> teile;
  for (int i = 0; i < 200; ++i) {
    TZubehoerteil z = zubehoer.AddZubehoerteil();
    // Every name and designation twice, the second time in other case.
    const std::u16string n = u"teil " + platform::Utf8ToUtf16(std::to_string(i / 2));
    z.SetItemName(i % 2 == 0 ? n : u"TEIL " + platform::Utf8ToUtf16(std::to_string(i / 2)));
    z.SetBezeichnung({u"Zubehör", u"", u"", u""});
    z.SetBoolean(ZubehoerId::Aktiv, i % 7 != 3);
    teile.push_back(z);
  }
  size_t bleiben = 0;
  for (int i = 0; i < 400; ++i) {
    const TDuebelTyp typ = i % 4 == 0   ? dtVerbund
                           : i % 4 == 1 ? dtSpreizKraft
                           : i % 4 == 2 ? dtSpreizWeg
                                        : dtHinterschnitt;
    TDuebel d = Duebel(typ, i % 8 == 0 ? CommonTypes::mtBSt500S : CommonTypes::mtVerzinkt_58);
    const bool mit_artikel = i % 5 != 0, mit_stange = i % 3 != 0;
    if (mit_artikel) dp.Connect(d.GUID(), artikel[static_cast<size_t>(i % 300)].GUID());
    if (mit_stange) da.Connect(d.GUID(), stangen[static_cast<size_t>(i % 100)].GUID());
    const bool offen =
        typ == dtVerbund ? mit_artikel && (mit_stange || i % 8 == 0) : typ != dtHinterschnitt && mit_artikel;
    bleiben += offen ? 1 : 0;
  }
  TDuebel alle = Duebel(dtSpreizKraft);
  for (const TProdukt& p : artikel) dp.Connect(alle.GUID(), p.GUID());
  for (const TZubehoerteilLesen& z : teile) pz.Connect(artikel[0].GUID(), z.GUID());
  Schreiben();

  k.LadeKatalog(dir.path());
  EXPECT_EQ(k.DuebelListe().Count(), static_cast<int32_t>(bleiben + 1));
  store::TUniversalList ein;
  TEingabe e(ein.NewItem(1, 0, 0, u""));
  e.SetAnkerplattenDicke(12);
  k.SetEingabe(e);
  k.SetDuebel(k.DuebelListe().GetDuebelByGUID(alle.GUID()));
  k.AktualisiereProdukte();
  ASSERT_EQ(k.DuebelProdukte().size(), artikel.size());
  EXPECT_EQ(k.Produkt().tfix(), 15);  // the smallest tfix of at least 12, the first of them
  EXPECT_EQ(k.Produkt().GUID(), artikel[3].GUID());
  e.SetProduktGUID(artikel[0].GUID());
  k.AktualisiereProdukte();
  k.AktualisiereZubehoer();
  // 100 names in two cases each; the inactive ones are skipped, the second
  // of a pair only when the first was.
  size_t erwartet = 0;
  for (int i = 0; i < 200; i += 2) erwartet += (i % 7 != 3 || (i + 1) % 7 != 3) ? 1 : 0;
  EXPECT_EQ(k.ProduktZubehoer().size(), erwartet);
}

TEST_F(KatalogFixture, ProfilesAreNamedAndFilteredByKind) {
  store::TUniversalList profile;
  auto add = [&](int32_t typ, const char16_t* name, double h, double b, double t) {
    store::TUniversalObject* o = profile.NewItem(&profile, typ, name);
    store::SetShortProp_Double(o, h, ProfilId_Hoehe);
    store::SetShortProp_Double(o, b, ProfilId_Breite);
    store::SetShortProp_Double(o, t, ProfilId_Dicke);
  };
  add(ProfilTypID_HEA, u"HEA 100", 96, 100, 5);
  add(ProfilTypID_RohrKreis, u"RO 48.3", 48.3, 48.3, 3.2);
  add(ProfilTypID_HEA, u"HEA 120", 114, 120, 5);
  ASSERT_TRUE(profile.SaveTo_File((dir / "Profile.db").string(), true, u"", false, 0));

  const platform::UniFormatSettings alt = platform::UniFormat();
  platform::UniFormat().DecimalSeparator = u',';
  k.LadeProfile(dir.path());
  ASSERT_EQ(k.ProfilListe().Count(), 3);
  // The names carry the numbers in the user's number format.
  EXPECT_EQ(k.ProfilListe().At(1)->Name(), u"RO 48.3 (48,3 x 48,3 x 3,2)");
  platform::UniFormat() = alt;

  store::TUniversalList ein;
  TEingabe e(ein.NewItem(1, 0, 0, u""));
  k.SetEingabe(e);
  e.SetProfilTyp(pf_HEA);
  k.FiltereProfile();
  ASSERT_EQ(k.ProfilAuswahl().size(), 2u);
  EXPECT_EQ(k.ProfilAuswahl()[1]->Name(), u"HEA 120 (114 x 120 x 5)");
  e.SetProfilTyp(pf_Kein);
  k.FiltereProfile();
  EXPECT_TRUE(k.ProfilAuswahl().empty());
}

// A catalogue record with a value outside the range the design methods
// allow never reaches a design: the loader refuses the record (the others
// load) with one message that names the file, the record, the value and its
// range. Each case turned a verification negative or removed it, or let a
// library refuse the run, while the design read "verified" or failed with a
// library error.
TEST_F(KatalogFixture, ARecordWithAValueOutsideItsRangeIsRefusedNamingProductValueAndRange) {
  struct Fall {
    const char* name;
    const char* datei;
    void (*schlecht)(TDuebel&, TProdukt&, TZubehoerteil&);
    const char* genannt;
  };
  const Fall faelle[] = {
      {"a negative steel resistance (negative utilisation)", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) { d.SetDouble(DuebelId::NRks, -29.3); },
       "the value NRks (300) = -29.3 kN lies outside its range 0 kN <= NRks <= 20000 kN"},
      {"an absurd shear resistance (utilisation 0)", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) { d.SetDouble(DuebelId::VRks, 1e300); }, "VRks (319) = 1e+300 kN"},
      {"a partial factor below 1", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) { d.SetDouble(DuebelId::GammaMsN, 0.01); },
       "GammaMsN (500) = 0.01 lies outside its range GammaMsN = 0 or 1 <= GammaMsN <= 3"},
      {"an absurd concrete factor", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) { d.SetDouble(DuebelId::Psi_c_50_60, 1e300); },
       "Psi_c_50_60 (606) = 1e+300"},
      {"a negative pry-out factor", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) { d.SetDouble(DuebelId::k, -2); }, "k (600) = -2"},
      {"an embedment deeper than 10 m", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) { d.SetDouble(DuebelId::hef, 15000); },
       "hef (200) = 15000 mm lies outside its range 1 mm <= hef <= 10000 mm"},
      {"no minimum member thickness (ETAG)", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) { d.SetDouble(DuebelId::hmin, 0); }, "hmin (202) = 0 mm"},
      {"a fire resistance below 0", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) { d.SetDouble(DuebelId::NRks_fi30 + 2, -1); },
       "NRks_fi90 (323) = -1 kN"},
      {"a formula that gives no critical spacing", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) { d.SetString(DuebelId::scrN_Formel, u"0*HEF"); },
       "scrN_Formel (s_cr,N at hef) (400) = 0 mm"},
      {"a bond strength above the concrete's (TR 029)", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) {
         d.SetBemessungsverfahren(bvTR029);
         d.SetDouble(DuebelId::TauRk_cr_40_24, 1e6);
       },
       "TauRk_cr_40_24 (307) = 1000000 N/mm2"},
      // The fixed depth was refused against the empty range "(80 mm - 50 mm)".
      {"a largest depth below the smallest (TR 029)", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) {
         d.SetBemessungsverfahren(bvTR029);
         d.SetDouble(DuebelId::hef_max, 50);
       },
       "the largest embedment depth hef_max (201) = 50 mm is less than the smallest, hef (200) = 80 mm: no depth is "
       "approved"},
      {"a design method that does not exist (read as ETAG 001 Annex C)", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) { d.SetInteger(DuebelId::Bemessungsverfahren, 7); },
       "Bemessungsverfahren (4) = 7"},
      {"a resistance stored as a whole number", "Duebel.db",
       [](TDuebel& d, TProdukt&, TZubehoerteil&) {
         d.UniObject()->ShortProps()->Remove_ByID(DuebelId::NRks);
         d.SetInteger(DuebelId::NRks, 30);
       },
       "the value NRks (300) is not stored as a floating-point number"},
      {"a negative clamping thickness of an article", "Produkte.db",
       [](TDuebel&, TProdukt& p, TZubehoerteil&) { p.SetInteger(ProduktId::tfix, -5); }, "tfix (2004) = -5 mm"},
      {"a negative cartridge (negative cartridge count)", "Produkte.db",
       [](TDuebel&, TProdukt& p, TZubehoerteil&) { p.SetInteger(ProduktId::KartuschenGroesse, -280); },
       "KartuschenGroesse (2010) = -280 ml"},
      {"a negative rod length", "Zubehoer.db",
       [](TDuebel&, TProdukt&, TZubehoerteil& z) { z.SetInteger(ZubehoerId::Laenge, -160); },
       "Laenge (2008) = -160 mm"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    velta::testing::TempDir ordner;
    TDuebelListe dl;
    TProduktListe pl;
    TZubehoerListe zl;
    TMapping_Duebel_Produkt dpl;
    TMapping_Duebel_Ankerstange dal;
    // Two anchors, articles and rods each: the first good, the second bad.
    std::vector<TDuebel> anker;
    std::vector<TProdukt> artikel;
    std::vector<TZubehoerteil> stangen;
    for (const char16_t* name : {u"GUT", u"SCHLECHT"}) {
      TDuebel d = dl.AddDuebel();
      d.SetString(DuebelId::KurzBezeichnung, name);
      d.SetTyp(dtVerbund);
      SetzeMasse(d);
      d.SetDouble(DuebelId::NRks, 30);
      TProdukt p = pl.AddProdukt();
      p.SetItemName(name);
      p.SetInteger(ProduktId::tfix, 10);
      TZubehoerteil z = zl.AddZubehoerteil();
      z.SetItemName(name);
      z.SetInteger(ZubehoerId::Laenge, 160);
      dpl.Connect(d.GUID(), p.GUID());
      dal.Connect(d.GUID(), z.GUID());
      anker.emplace_back(d);
      artikel.emplace_back(p);
      stangen.emplace_back(z);
    }
    f.schlecht(anker[1], artikel[1], stangen[1]);
    ASSERT_TRUE(dl.SaveTo_File((ordner / "Duebel.db").string(), true, u"", false, 0));
    ASSERT_TRUE(pl.SaveTo_File((ordner / "Produkte.db").string(), true, u"", false, 0));
    ASSERT_TRUE(zl.SaveTo_File((ordner / "Zubehoer.db").string(), true, u"", false, 0));
    dpl.SaveToFile(ordner / "Duebel_Produkte.db");
    dal.SaveToFile(ordner / "Duebel_Ankerstange.db");

    store::UniSettingsGuard g;
    store::UniSettings().UniErrorsAsMessages = true;
    std::vector<std::string> meldungen;
    store::UniSettings().UniMessageHook = [&](const std::u16string& m, int, int, int) {
      meldungen.push_back(platform::Utf16ToUtf8(m));
      return 0;
    };
    TKatalogAuswahl kat;
    kat.LadeKatalog(ordner.path());
    ASSERT_EQ(meldungen.size(), 1u);
    const std::string& m = meldungen[0];
    EXPECT_NE(m.find(std::string("The catalogue file \"") + f.datei + "\""), std::string::npos) << m;
    EXPECT_NE(m.find("record 2 \"SCHLECHT\""), std::string::npos) << m;
    EXPECT_NE(m.find(f.genannt), std::string::npos) << m;
    // Only the bad record is gone (an anchor whose article or rod went is
    // no longer offered).
    EXPECT_EQ(kat.ProduktListe().Count(), std::string(f.datei) == "Produkte.db" ? 1 : 2);
    EXPECT_EQ(kat.ZubehoerListe().Count(), std::string(f.datei) == "Zubehoer.db" ? 1 : 2);
    ASSERT_EQ(kat.DuebelListe().Count(), 1);
    EXPECT_EQ(kat.DuebelListe().Record(0).KurzBezeichnung(), u"GUT");
  }
}

// A 0 that means something in the design keeps its meaning: no pull-out
// value (the check is left out), no fire values, a concrete cone under fire
// from the formula, no concrete factor (1.0), no partial factor for
// water-filled holes, an article without clamping thickness or cartridge, a
// rod whose clamping thickness follows from its length. Such records load
// without a word.
TEST_F(KatalogFixture, ZeroKeepsTheMeaningItHasInTheDesign) {
  TDuebel d = Duebel(dtSpreizKraft);
  for (int32_t id : {DuebelId::NRkp_cr, DuebelId::NRkp_ucr, DuebelId::NRks_fi30, DuebelId::NRkc_fi30,
                     DuebelId::Psi_c_25_30, DuebelId::GammaMp_Wasser, DuebelId::MRks0}) {
    d.SetDouble(id, 0);
  }
  TProdukt p = Produkt(0);
  p.SetInteger(ProduktId::KartuschenGroesse, 0);
  TDuebel b = Duebel(dtVerbund, CommonTypes::mtVerzinkt_58, bvTR029);
  d.SetString(DuebelId::KurzBezeichnung, u"ETAG");
  b.SetString(DuebelId::KurzBezeichnung, u"TR029");
  b.SetDouble(DuebelId::hmin, 0);  // TR 029 takes the formula
  b.SetDouble(DuebelId::TauRk_ucr_40_24, 0);
  const TZubehoerteil s = Stange(160, 0, 20);
  dp.Connect(d.GUID(), p.GUID());
  dp.Connect(b.GUID(), p.GUID());
  da.Connect(b.GUID(), s.GUID());
  Schreiben();
  k.LadeKatalog(dir.path());
  EXPECT_EQ(Geladen(), (std::vector<std::u16string>{u"ETAG", u"TR029"}));
  EXPECT_EQ(k.ProduktListe().Count(), 1);
  EXPECT_EQ(k.ZubehoerListe().Count(), 1);
}

// A profile with a negative size would become the profile of the input.
TEST_F(KatalogFixture, AProfileOutsideItsRangeIsRefused) {
  store::TUniversalList profile;
  for (double h : {96.0, -96.0}) {
    store::TUniversalObject* o = profile.NewItem(&profile, ProfilTypID_HEA, h > 0 ? u"HEA 100" : u"HEA -100");
    store::SetShortProp_Double(o, h, ProfilId_Hoehe);
    store::SetShortProp_Double(o, 100, ProfilId_Breite);
    store::SetShortProp_Double(o, 5, ProfilId_Dicke);
  }
  ASSERT_TRUE(profile.SaveTo_File((dir / "Profile.db").string(), true, u"", false, 0));
  try {
    k.LadeProfile(dir.path());
    FAIL() << "no error";
  } catch (const store::EUniListReadError& e) {
    const std::string m = platform::Utf16ToUtf8(e.Message());
    EXPECT_NE(m.find("\"Profile.db\""), std::string::npos) << m;
    EXPECT_NE(m.find("record 2 \"HEA -100\": the value height (1) = -96 mm"), std::string::npos) << m;
  }
  ASSERT_EQ(k.ProfilListe().Count(), 1);
  EXPECT_EQ(k.ProfilListe().At(0)->Name(), u"HEA 100 (96 x 100 x 5)");
}

TEST(KatalogBild, OnlyPlainNamesInsideTheFolder) {
  const std::filesystem::path ordner = "/inst/Bilder";
  EXPECT_EQ(KatalogBildDatei(ordner, u"Anker.jpg"), ordner / "Anker.jpg");
  for (const char16_t* name : {u"", u"..", u"../Daten/Duebel.db", u"/etc/passwd", u"a/b.jpg", u"a\\b.jpg"}) {
    EXPECT_TRUE(KatalogBildDatei(ordner, name).empty());
  }
}

}  // namespace
}  // namespace catalogue_loader_test
}  // namespace velta::design
