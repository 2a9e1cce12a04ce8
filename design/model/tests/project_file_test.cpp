/*
 * Exercises TProjekt's file handling on real files in a temporary directory: starting a new
 * project, saving, reopening, and refusing what cannot be written or read. Two fill functions move
 * many input fields to distinctive values, which a round trip then compares. The fixture puts the
 * shared store settings into message mode and counts the messages; some tests later set
 * UniErrorsAsMessages to false to see the failure arrive as an exception instead. After a refused
 * save or open, the tests check that the project still holds its input and, where they set it, its
 * changed flag.
 */
#include "design/model/project_file.h"
#include "design/model/tests/eingabe_compare.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <set>

#include "objectstore/settings.h"
#include "objectstore/universal_list.h"
#include "platform/testing/fifo.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace velta::design {
namespace project_file_test {
namespace {

// GoogleTest builds a new fixture for each test, so the message count starts at 0 and the
// directory is a new one each time.
class ProjektTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Message mode, as the program runs; the messages are counted.
    store::UniSettings().UniErrorsAsMessages = true;
    // The hook captures the fixture by pointer, so it must not be called after the fixture is
    // gone.
    store::UniSettings().UniMessageHook = [this](const std::u16string&, int, int, int) {
      ++meldungen;
      return 0;
    };
  }
  // Constructed before SetUp touches the settings and destroyed with the fixture, so its lifetime
  // spans every change a test makes to them.
  store::UniSettingsGuard guard;
  // Counts only while the hook from SetUp is installed; a test that sets its own hook leaves this
  // at its last value.
  int meldungen = 0;
  velta::testing::TempDir dir;
};

// The record is passed by value, yet the setters reach the project: TEingabe acts as a handle, and
// copies of it refer to the same stored data.
void EtagProjekt(TEingabe e) {
  e.SetFestigkeitsklasse(fkC30_37);
  e.SetGerissen(true);
  e.Seth(250.5);
  e.SetRandRechts(false);
  e.Setc_links(120.25);
  e.SetBewehrung(bwGerade);
  e.SetN_d(12345.678);
  // -833.33... has no finite decimal expansion, so a store that went through shortened text would
  // change it.
  e.SetVx_d(-2500.0 / 3.0);
  e.SetMz_d(1.0e6);
  e.SetFeuerDauer(90);
  e.SetStahlMaterial(smBenutzerdefiniert);
  e.SetStahlStreckgrenze(275);
  e.SetAnkerplattenForm(afSechseckEcke);
  e.SetAnkerplattenBreite(346.41);
  e.SetAbstandsmontage(true);
  e.Sete1(12);
  e.SetalphaM(1.5);
  e.SetDuebelGUID(NewGuid());
  e.SetProduktGUID(NewGuid());
  e.SetDuebelGruppenTyp(dg_6h);
  e.Setsx(140);
  e.Setsy(90);
  e.SetLanglochTyp(0x41);
  // The dash and the low and high quotation marks lie outside Latin-1, so the text survives only
  // if it is stored as Unicode.
  e.SetProjektText(Projekt_Name, u"Halle 3 – Stütze Ø12 „Süd“");
  e.SetProjektText(Firma_EMail, u"planung@example.com");
  e.SetProfilTyp(pf_HEB);
  e.SetProfilName(u"HEB 200 (200 x 200 x 9)");
  e.SetProfilWinkel(45);
}

// Complements EtagProjekt with fields that one leaves alone, such as the anchor rod GUID, the
// separate g and q loads and an indexed load, so the two together cover more of the record.
void Tr029Projekt(TEingabe e) {
  e.SetFestigkeitsklasse(fkC25_30);
  e.SetWassergefuellt(true);
  e.SetLastArt(laCharakteristisch);
  e.SetN_g(8000);
  e.SetN_q(6000);
  e.SetLast_g(2, 1500);
  e.Setgamma_g(1.35);
  e.SetTemperaturBereich(tb120_72);
  e.SetDuebelGUID(NewGuid());
  e.SetProduktGUID(NewGuid());
  e.SetAnkerstangeGUID(NewGuid());
  e.SetDuebelGruppenTyp(dg_12);
  e.SetFestes_hef(true);
  e.Sethef(160);
  e.SetBerechneAnkerplattenDicke(true);
  // The embedded CR LF must come back as it is, not normalised to a single line feed.
  e.SetProjektText(Bauherr_Adresse, u"Line 1\r\nLine 2");
}

// Dirties the project first, so that the start values seen afterwards must come from ProjektNeu
// and not from construction.
TEST_F(ProjektTest, NewProjectHasTheStartValues) {
  TProjekt p;
  int transfers = 0;
  p.OnEingabeNachDLL = [&] { ++transfers; };
  TEingabe e = p.Eingabe();
  EtagProjekt(e);
  e.SetAnkerplattenForm(afSechseckKante);
  p.SetGeaendert(true);
  p.ProjektNeu();
  EXPECT_EQ(transfers, 1);
  EXPECT_FALSE(p.Geaendert());
  // The handle was taken before ProjektNeu and is still read here, so the reset has to keep
  // existing handles usable and show them the new values.
  EXPECT_EQ(e.AnkerplattenForm(), afRechteck);
  EXPECT_EQ(e.AnkerplattenBreite(), 300);
  EXPECT_EQ(e.AnkerplattenLaenge(), 300);
  EXPECT_TRUE(e.DuebelGUID().IsNull());
  EXPECT_TRUE(e.ProduktGUID().IsNull());
  EXPECT_TRUE(e.AnkerstangeGUID().IsNull());
  EXPECT_EQ(e.Festigkeitsklasse(), fkC20_25);
  EXPECT_EQ(e.h(), 260);
  EXPECT_EQ(e.c_min(), 300);
  EXPECT_EQ(e.RandAnzahl(), 4);
  EXPECT_TRUE(e.BewehrungVorhanden());
  EXPECT_EQ(e.gamma_g(), 1.35);
  EXPECT_EQ(e.gamma_q(), 1.5);
  EXPECT_EQ(e.N_d(), 0);
  EXPECT_EQ(e.StahlStreckgrenze(), 355);
  EXPECT_EQ(e.AnkerplattenDicke(), 10);
  EXPECT_FALSE(e.Abstandsmontage());
  EXPECT_EQ(e.GetDouble(EingabeId::e1), 0);
  EXPECT_EQ(e.DuebelGruppenTyp(), dg_1);
  EXPECT_EQ(e.GetDouble(EingabeId::sx), 100);
  EXPECT_EQ(e.GetDouble(EingabeId::hef), 120);
  EXPECT_FALSE(e.Festes_hef());
  EXPECT_EQ(e.ProjektText(Projekt_Name), u"");
  EXPECT_EQ(e.ProfilTyp(), pf_Kein);
  EXPECT_EQ(e.ProfilWinkel(), 0);
  EXPECT_TRUE(e.AnkerplatteAmDuebel());
  EXPECT_TRUE(e.DurchgangslochOkay());
}

// Saves each filled project and opens it in a second TProjekt. Both objects have the changed flag
// set beforehand, so finding it cleared proves that the save and the open did it.
TEST_F(ProjektTest, EtagAndTr029ProjectsSaveAndReopenValueByValue) {
  for (auto fill : {&EtagProjekt, &Tr029Projekt}) {
    TProjekt p;
    fill(p.Eingabe());
    p.SetGeaendert(true);
    // The second pass saves over the file of the first, so replacing an existing writable project
    // is covered as well.
    const auto datei = dir / "projekt.vpj";
    ASSERT_TRUE(p.ProjektSpeichern(datei));
    EXPECT_FALSE(p.Geaendert());

    TProjekt q;
    int transfers = 0;
    q.OnEingabeNachDLL = [&] { ++transfers; };
    q.SetGeaendert(true);
    ASSERT_TRUE(q.ProjektOeffnen(datei));
    EXPECT_EQ(transfers, 1);
    EXPECT_FALSE(q.Geaendert());
    ExpectSameValues(p.Eingabe(), q.Eingabe());
    EXPECT_EQ(q.Eingabe().DuebelGUID(), p.Eingabe().DuebelGUID());
    EXPECT_EQ(q.Eingabe().N_d(), p.Eingabe().N_d());
    // The opened record takes the place of the start record; were it merely added, the count would
    // be 2.
    EXPECT_EQ(q.ProjektListe().Count(), 1);
  }
  EXPECT_EQ(meldungen, 0);
}

TEST_F(ProjektTest, FileIsPackedAndReplacedAtomically) {
  TProjekt p;
  const auto datei = dir / "p.vpj";
  ASSERT_TRUE(p.ProjektSpeichern(datei));
  std::ifstream in(datei, std::ios::binary);
  char id[4] = {};
  in.read(id, 4);
  // The first four bytes identify the packed form; a list written unpacked would not pass here.
  EXPECT_EQ(std::string(id, 4), "WRZL");
  // No temporary file is left beside it.
  int dateien = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++dateien;
  }
  EXPECT_EQ(dateien, 1);
}

// Two of the leftovers belong to the file being saved and one to another project in the same
// folder, so the clean-up must go by the kind of file and not just by the target's name.
TEST_F(ProjektTest, SaveRemovesTheTemporariesThatKilledSavesLeftBesideIt) {
  // Saves killed before their rename leave their temporaries (as large as a
  // project each); nothing holds them any more. The next save clears away
  // those of project files, and only those.
  for (const char* name : {".p.vpj.tmp-0123456789ab", ".p.vpj.tmp-fedcba987654", ".Halle Nord.vpj.tmp-00000000000a"})
    std::ofstream(dir / name) << std::string(4096, 'x');
  // The first name has the same temporary pattern but belongs to a PDF, the second is an ordinary
  // file; both must survive.
  for (const char* name : {".Bericht.pdf.tmp-0123456789ab", "notes.txt"}) std::ofstream(dir / name) << "keep";
  TProjekt p;
  ASSERT_TRUE(p.ProjektSpeichern(dir / "p.vpj"));
  // Directory iteration has no defined order, so the names are gathered in a sorted set before
  // comparing.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{".Bericht.pdf.tmp-0123456789ab", "notes.txt", "p.vpj"}));
  EXPECT_EQ(meldungen, 0);
}

TEST_F(ProjektTest, FailedSaveKeepsTheChangedFlag) {
  TProjekt p;
  p.Eingabe().Seth(321);
  p.SetGeaendert(true);
  // Creates a regular file where the save needs a directory. Such a path fails for any user,
  // whereas a test based on permissions could succeed when run as root.
  std::ofstream(dir / "datei") << "x";
  // The folder of the target is a file: the write cannot succeed.
  EXPECT_FALSE(p.ProjektSpeichern(dir / "datei" / "p.vpj"));
  EXPECT_TRUE(p.Geaendert());
  EXPECT_EQ(meldungen, 1);
  EXPECT_EQ(p.Eingabe().h(), 321);

  // The same failure again with exceptions on: the caller now gets a throw instead of false, and
  // the changed flag must still stand.
  store::UniSettings().UniErrorsAsMessages = false;
  EXPECT_THROW(p.ProjektSpeichern(dir / "datei" / "p.vpj"), store::EUniListWriteError);
  EXPECT_TRUE(p.Geaendert());
}

// On POSIX a rename needs write permission on the directory, not on the file it replaces, so a
// save by temporary and rename would overwrite a read-only file unless it checks for one. The test
// pins that refusal, its text, and the untouched content and mode.
TEST_F(ProjektTest, SavingOverAReadOnlyFileIsRefusedAsTheStoreRefusesIt) {
  const auto datei = dir / "ro.vpj";
  TProjekt alt;
  alt.Eingabe().Seth(200);
  ASSERT_TRUE(alt.ProjektSpeichern(datei));
  std::filesystem::permissions(datei, std::filesystem::perms(0444), std::filesystem::perm_options::replace);
  std::ifstream in(datei, std::ios::binary);
  const std::string vorher((std::istreambuf_iterator<char>(in)), {});

  std::vector<std::u16string> texte;
  // Replaces the counting hook from SetUp, so here the messages are judged by their texts and not
  // by meldungen.
  store::UniSettings().UniMessageHook = [&](const std::u16string& m, int, int, int) {
    texte.push_back(m);
    return 0;
  };
  // The store's own file save of the same file, for its message.
  store::TUniversalList l;
  EXPECT_FALSE(l.SaveTo_File(datei.string(), true, u"", false, 0));
  TProjekt p;
  p.Eingabe().Seth(300);
  p.SetGeaendert(true);
  EXPECT_FALSE(p.ProjektSpeichern(datei));
  // Entry 0 comes from the store's own save, entry 1 from ProjektSpeichern; exactly two means each
  // refusal was reported once.
  ASSERT_EQ(texte.size(), 2u);
  EXPECT_EQ(texte[1], texte[0]);
  EXPECT_EQ(texte[1], u"Die Datei >" + platform::Utf8ToUtf16(datei.string()) +
                          u"< ist schreibgeschützt vorhanden und kann nicht überschrieben werden.");
  EXPECT_TRUE(p.Geaendert());
  std::ifstream nachher_in(datei, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(nachher_in)), {}), vorher);
  EXPECT_EQ(std::filesystem::status(datei).permissions() & std::filesystem::perms::mask, std::filesystem::perms(0444));

  store::UniSettings().UniErrorsAsMessages = false;
  EXPECT_THROW(p.ProjektSpeichern(datei), store::EUniListWriteError);
}

// Opening a FIFO for reading normally blocks until a writer appears, so the open has to recognise
// it beforehand or it would hang the program.
TEST_F(ProjektTest, OpeningAFifoFailsAtOnceAndKeepsTheProject) {
  const auto fifo = dir / "pipe.vpj";
  velta::testing::MakeFifo(fifo);
  TProjekt p;
  p.Eingabe().Seth(321);
  velta::testing::ExpectReturnsOnFifo(fifo, [&] { EXPECT_FALSE(p.ProjektOeffnen(fifo)); });
  EXPECT_EQ(meldungen, 1);
  EXPECT_EQ(p.Eingabe().h(), 321);
}

TEST_F(ProjektTest, FailedOpenKeepsTheCurrentProject) {
  TProjekt p;
  EtagProjekt(p.Eingabe());
  p.SetGeaendert(true);
  int transfers = 0;
  p.OnEingabeNachDLL = [&] { ++transfers; };
  // 250.5 from EtagProjekt, which differs from the start value 260, so a silent reset to a new
  // project would be noticed.
  const double h = p.Eingabe().h();

  // A list without an input item, and one whose input holds a non-finite number.
  const auto ohne = dir / "ohne.vpj";
  {
    store::TUniversalList l;
    l.NewItem(-1, 0, 5, u"");
    ASSERT_TRUE(l.SaveTo_File(ohne.string(), true, u"", false, 0));
  }
  // (Saving refuses such a record, so the file is written by the store.)
  const auto nan = dir / "nan.vpj";
  {
    TProjekt n;
    n.Eingabe().SetFeuerDauer(std::numeric_limits<double>::infinity());
    ASSERT_TRUE(n.ProjektListe().SaveTo_File(nan.string(), true, u"", false, 0));
  }
  const auto kaputt = dir / "kaputt.vpj";
  std::vector<uint8_t> bild;
  ASSERT_TRUE(p.ProjektListe().SaveTo_ExternMemoryStream(bild, false, u"", 0));
  // Only the first half of the image is written, so the data ends before the list is complete.
  std::ofstream(kaputt, std::ios::binary)
      .write(reinterpret_cast<const char*>(bild.data()), static_cast<std::streamsize>(bild.size() / 2));
  std::ofstream(dir / "muell.vpj", std::ios::binary) << "garbage garbage garbage";

  // Five ways to fail: a missing file, a list without input, a non-finite number, a truncated
  // image and plain garbage. Each must give exactly one message and leave the project as it was.
  for (const auto& datei : {dir / "fehlt.vpj", ohne, nan, kaputt, dir / "muell.vpj"}) {
    const int vorher = meldungen;
    EXPECT_FALSE(p.ProjektOeffnen(datei)) << datei;
    EXPECT_EQ(meldungen, vorher + 1) << datei;
    // Fatal on purpose, since the next lines read through this handle.
    ASSERT_TRUE(p.Eingabe()) << datei;
    EXPECT_EQ(p.Eingabe().h(), h);
    EXPECT_EQ(p.ProjektListe().Count(), 1);
    EXPECT_TRUE(p.Geaendert());
  }
  // The callback belongs to a successful open; none of the five refusals may trigger it.
  EXPECT_EQ(transfers, 0);

  store::UniSettings().UniErrorsAsMessages = false;
  EXPECT_THROW(p.ProjektOeffnen(ohne), store::EUniListReadError);
  // EXPECT_THROW also accepts types derived from the one named, so this asks only for some error
  // of the EUniListError family.
  EXPECT_THROW(p.ProjektOeffnen(kaputt), store::EUniListError);
  EXPECT_EQ(p.Eingabe().h(), h);
}

// A project that cannot be opened is refused with the kind of its failure
// and the store's or the system's account of it (the details of the message,
// which is the whole message without the language library's texts).
TEST_F(ProjektTest, AFailedOpenCarriesItsKindAndTheAccountOfTheFailure) {
  TProjekt quelle;
  const auto gut = dir / "gut.vpj";
  ASSERT_TRUE(quelle.ProjektSpeichern(gut));
  std::ifstream in(gut, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  const auto schreibe = [this](const char* name, const std::vector<char>& b) {
    std::ofstream(dir / name, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
    return dir / name;
  };
  std::vector<char> ueberschrieben = bytes;
  // Overwrites up to 24 bytes, from 8 to 31, and leaves the first eight with the packer's mark
  // intact. The file is therefore still taken for a packed one, and the failure comes from
  // unpacking. The size check keeps a short file from being overrun.
  for (size_t i = 8; i < 32 && i < ueberschrieben.size(); ++i) ueberschrieben[i] = '\xFF';
  std::vector<char> neuer;
  {
    std::vector<uint8_t> bild;
    ASSERT_TRUE(quelle.ProjektListe().SaveTo_ExternMemoryStream(bild, false, u"", 0));
    // Byte 10 of this image takes part in the version number: with 18 there, the store is expected
    // to refuse the list and name version 18.
    bild[10] = 18;
    neuer.assign(bild.begin(), bild.end());
  }
  store::UniSettings().UniErrorsAsMessages = false;
  struct Fall {
    std::filesystem::path datei;
    bool version;  // EUniListVersionError, else EUniListReadError
    // UTF-8 text that must occur somewhere in the message, which is converted from UTF-16 for the
    // search.
    const char* konto;
  };
  // The calls to schreibe run while the array is initialised, so the damaged files exist before
  // the loop starts.
  const Fall faelle[] = {
      {dir / "fehlt.vpj", false, "fehlt.vpj"},
      {schreibe("ueberschrieben.vpj", ueberschrieben), false, "Packer - Fehler beim Einlesen des Streames! (LZRW1/KH)"},
      {schreibe("neuer.vpj", neuer), true, "(Version: 18)"},
      {schreibe("muell.vpj", {'x', 'y'}), false, "keine gültige UniversalListe"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.datei.string());
    TProjekt p;
    p.Eingabe().Seth(321);
    try {
      p.ProjektOeffnen(f.datei);
      // Reached only if the open did not throw; without it a wrongly accepted file would pass
      // unnoticed.
      ADD_FAILURE() << "opened";
    } catch (const store::EUniListVersionError& e) {
      EXPECT_TRUE(f.version);
      EXPECT_NE(platform::Utf16ToUtf8(e.Message()).find(f.konto), std::string::npos) << e.what();
    } catch (const store::EUniListReadError& e) {
      EXPECT_FALSE(f.version);
      EXPECT_NE(platform::Utf16ToUtf8(e.Message()).find(f.konto), std::string::npos) << e.what();
    }
    EXPECT_EQ(p.Eingabe().h(), 321);
  }
}

TEST_F(ProjektTest, OpeningReplacesTheInputRecord) {
  TProjekt a;
  a.Eingabe().Seth(400);
  const auto datei = dir / "a.vpj";
  ASSERT_TRUE(a.ProjektSpeichern(datei));
  TProjekt b;
  b.Eingabe().Seth(150);
  ASSERT_TRUE(b.ProjektOeffnen(datei));
  EXPECT_EQ(b.Eingabe().h(), 400);
  // The record must hang in b's own list; a handle into a list used only for loading would dangle
  // once that list is gone.
  EXPECT_EQ(b.Eingabe().UniObject()->ParentList(), &b.ProjektListe());
}

}  // namespace
}  // namespace project_file_test
}  // namespace velta::design
