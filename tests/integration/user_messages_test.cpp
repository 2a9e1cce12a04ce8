// The messages a user sees when a project or the catalogue cannot be read,
// with the real language library: in the interface language, saying what
// the user can do, with the technical account (the store's and the
// system's texts, the refused records and entries) apart as the details.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "design/model/catalogue_loader.h"
#include "design/model/project_file.h"
#include "design/model/tests/sample_anchor.h"
#include "design/services/language_binding.h"
#include "design/services/zlib_stream.h"
#include "objectstore/settings.h"
#include "objectstore/universal_list.h"
#include "platform/files.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"
#include "tests/integration/user_message_capture.h"

namespace velta::design {
namespace user_messages_test {
namespace {

namespace fs = std::filesystem;
using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

// The numbers go to SetSprache and also index the erwartet arrays below, so the order of the texts
// in those arrays must follow them.
constexpr int32_t kGerman = 0, kEnglish = 1, kBulgarian = 2, kDanish = 3;

// Words of the technical account that a message for the user never holds.
const char* const kTechnisch[] = {
    "Packer", "Stream", "LZRW", "UniList", "Universalliste", "zlib", "JSON", "GUID", "Die Daten der Datei"};

using testing::Meldung;

// Each test starts in English with the language library and the message hooks bound by faenger_. A
// test may change the language or the store's settings freely, since the guard inside faenger_
// puts the settings back when the fixture is destroyed.
class UserMessages : public ::testing::Test {
 protected:
  // The one message shown, which names no technical detail.
  Meldung Einzige() {
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do not
    // compile in a function that returns a Meldung.
    EXPECT_EQ(meldungen_.size(), 1u);
    // Without this return a missing message would make back() read from an empty vector; the empty
    // Meldung lets the caller's comparisons fail instead.
    if (meldungen_.empty()) return {};
    const Meldung m = meldungen_.back();
    // Emptied so that the next call counts only the messages shown since this one; a loop over
    // languages or cases relies on that.
    meldungen_.clear();
    for (const char* wort : kTechnisch) EXPECT_EQ(m.text.find(wort), std::string::npos) << wort << ": " << m.text;
    return m;
  }

  velta::testing::TempDir dir_;
  // Must stay declared ahead of lib_ and meldungen_: members are initialised in the order of
  // declaration, and both of those are taken from this object.
  testing::MeldungsFaenger faenger_{kEnglish};
  TSprachBibliothek* const lib_ = &faenger_.Bibliothek();
  // A reference to the catcher's own vector, so the hooks' additions show up here and clearing it
  // clears the catcher.
  std::vector<Meldung>& meldungen_ = faenger_.meldungen;
};

// A project whose bytes 8 to 31 were overwritten: the packed image cannot be
// unpacked. The message used to be the store's German account ("Die Daten
// der Datei ... Packer - Fehler beim Einlesen des Streames! (LZRW1/KH)")
// in every interface language.
TEST_F(UserMessages, ADamagedProjectIsToldInTheInterfaceLanguage) {
  const fs::path datei = dir_ / "bad.vpj";
  TProjekt quelle;
  ASSERT_TRUE(quelle.ProjektSpeichern(datei));
  std::vector<uint8_t> bytes = platform::ReadFileBytes(datei);
  // The loop below writes up to index 31, so a shorter file would be overrun; ASSERT ends the test
  // before that.
  ASSERT_GT(bytes.size(), 32u);
  for (size_t i = 8; i < 32; ++i) bytes[i] = 0xFF;
  platform::WriteFileAtomic(datei, bytes);

  const std::string pfad = datei.string();
  // Indexed by the language number: German, English, Bulgarian, Danish.
  const std::string erwartet[] = {
      "Die Projektdatei " + pfad +
          " ist beschädigt oder kein Projekt dieses Programms und wurde nicht geöffnet. Öffnen Sie eine "
          "Sicherungskopie des Projekts, falls Sie eine haben.",
      "The project file " + pfad +
          " is damaged or is not a project of this program and was not opened. Open a backup copy of the project if "
          "you have one.",
      "Файлът на проекта " + pfad +
          " е повреден или не е проект на тази програма и не беше отворен. Отворете резервно копие на проекта, ако "
          "имате такова.",
      "Projektfilen " + pfad +
          " er beskadiget eller ikke et projekt fra dette program og blev ikke åbnet. Åbn en sikkerhedskopi af "
          "projektet, hvis du har en.",
  };
  for (int32_t sprache : {kGerman, kEnglish, kBulgarian, kDanish}) {
    SCOPED_TRACE(sprache);
    lib_->SetSprache(sprache);
    TProjekt p;
    // A mark in the input: if the failed opening replaced or reset the project, h would no longer
    // be 321.
    p.Eingabe().Seth(321);
    EXPECT_FALSE(p.ProjektOeffnen(datei));
    EXPECT_EQ(p.Eingabe().h(), 321);
    const Meldung m = Einzige();
    EXPECT_EQ(m.text, erwartet[sprache]);
    // The details are the store's own account and stay German whatever the interface language is;
    // only the text above them is translated.
    EXPECT_NE(m.details.find("Packer - Fehler beim Einlesen des Streames! (LZRW1/KH)"), std::string::npos) << m.details;
  }
  // In the exception mode the exception carries both.
  store::UniSettings().UniErrorsAsMessages = false;
  lib_->SetSprache(kEnglish);
  TProjekt p;
  // The same damaged file, now reported by a throw: Message() must equal the text shown in message
  // mode, and Details() must hold the store's account.
  try {
    p.ProjektOeffnen(datei);
    ADD_FAILURE() << "opened";
  } catch (const store::EUniListReadError& e) {
    EXPECT_EQ(Utf16ToUtf8(e.Message()), erwartet[kEnglish]);
    EXPECT_NE(Utf16ToUtf8(e.Details()).find("Packer"), std::string::npos);
  }
}

// Every way a project fails to open or save has its own words and says
// what the user can do; the system's or the store's account is the details.
TEST_F(UserMessages, EveryFailureOfOpeningAndSavingAProjectSaysWhatToDo) {
  const fs::path gut = dir_ / "good.vpj";
  TProjekt quelle;
  ASSERT_TRUE(quelle.ProjektSpeichern(gut));
  // An image of a newer version (the store writes 17).
  const fs::path neuer = dir_ / "newer.vpj";
  {
    std::vector<uint8_t> bild;
    ASSERT_TRUE(quelle.ProjektListe().SaveTo_ExternMemoryStream(bild, false, u"", 0));
    // Byte 10 of the image holds the version. Raised from 17 to 18 it makes the image look newer
    // than the store can read, and the number comes back in the details as "(Version: 18)".
    bild[10] = 18;
    platform::WriteFileAtomic(neuer, bild);
  }
  const fs::path ohne = dir_ / "empty.vpj";
  {
    // A list without any items is a file the store itself can write, but it has no project input.
    // The user reads the same words as for a damaged file; only the details tell the two apart.
    store::TUniversalList l;
    ASSERT_TRUE(l.SaveTo_File(ohne.string(), true, u"", false, 0));
  }
  const fs::path wert = dir_ / "value.vpj";
  {
    TProjekt w;
    w.Eingabe().Seth(-10);
    // Written through the list, since ProjektSpeichern refuses h = -10 (see the end of this test)
    // and would leave no file to open.
    ASSERT_TRUE(w.ProjektListe().SaveTo_File(wert.string(), true, u"", false, 0));
  }
  // text is compared with the start of the message and details is searched for anywhere in the
  // message's details, so a case can leave out wording that it does not fix, such as the limits of
  // a range.
  struct Fall {
    fs::path datei;
    std::string text, details;
  };
  const std::vector<Fall> faelle = {
      {dir_ / "missing.vpj",
       "The project file " + (dir_ / "missing.vpj").string() +
           " cannot be read and was not opened. Check that the file exists and that you may read it.",
       "missing.vpj"},
      {dir_.path(),
       "The project file " + dir_.path().string() +
           " cannot be read and was not opened. Check that the file exists and that you may read it.",
       "not a regular file"},
      {neuer,
       "The project file " + neuer.string() +
           " was saved by a newer version of the program and was not opened. Install the latest update of the "
           "program to open it.",
       "(Version: 18)"},
      {ohne,
       "The project file " + ohne.string() +
           " is damaged or is not a project of this program and was not opened. Open a backup copy of the project "
           "if you have one.",
       "holds no project input"},
      {wert,
       "The project file " + wert.string() +
           " holds a value that cannot be designed and was not opened: h = -10 mm is outside the allowed range ",
       "property 2: h = -10 mm lies outside its range "},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.datei.string());
    TProjekt p;
    EXPECT_FALSE(p.ProjektOeffnen(f.datei));
    const Meldung m = Einzige();
    // A message shorter than the expected text also fails here, because substr then returns the
    // whole of it and the two differ.
    EXPECT_EQ(m.text.substr(0, f.text.size()), f.text);
    EXPECT_NE(m.details.find(f.details), std::string::npos) << m.details;
  }
  // The counterpart to the cases above: an intact project opens, and without any message.
  ASSERT_TRUE(TProjekt().ProjektOeffnen(gut));
  EXPECT_TRUE(meldungen_.empty());

  // Saving: a read-only file, a folder that is a file, a value outside its range.
  const fs::path nur_lesen = dir_ / "read-only.vpj";
  ASSERT_TRUE(quelle.ProjektSpeichern(nur_lesen));
  // Made read-only only after the first save, which has to create the file.
  fs::permissions(nur_lesen, fs::perms(0444), fs::perm_options::replace);
  // The temporary stream closes at the end of the statement, so "plain" exists as an ordinary file
  // when it is used as a folder below.
  std::ofstream(dir_ / "plain") << "x";
  TProjekt p;
  EXPECT_FALSE(p.ProjektSpeichern(nur_lesen));
  Meldung m = Einzige();
  EXPECT_EQ(m.text, "The project was not saved: the file " + nur_lesen.string() +
                        " is read-only. Save the project under another name.");
  EXPECT_NE(m.details.find("schreibgeschützt"), std::string::npos) << m.details;
  EXPECT_FALSE(p.ProjektSpeichern(dir_ / "plain" / "p.vpj"));
  m = Einzige();
  EXPECT_EQ(m.text, "The project was not saved to the file " + (dir_ / "plain" / "p.vpj").string() +
                        ". Check that the folder exists, that you may write to it and that the disk is not full, "
                        "or save the project under another name.");
  // The wording of this account is not fixed here, only that there is one.
  EXPECT_FALSE(m.details.empty());
  // Set only now, so that the two saves above are refused because of their paths and not because
  // of a value.
  p.Eingabe().Seth(-10);
  EXPECT_FALSE(p.ProjektSpeichern(dir_ / "never.vpj"));
  m = Einzige();
  // rfind with position 0 can match only at the start, so a result of 0 means the message begins
  // with this text. The limits that follow are not compared; the next check looks for the advice
  // after them.
  EXPECT_EQ(m.text.rfind("The project holds a value that cannot be designed and was not saved to the file " +
                             (dir_ / "never.vpj").string() + ": h = -10 mm is outside the allowed range ",
                         0),
            0u)
      << m.text;
  EXPECT_NE(m.text.find(". Correct the value and save again."), std::string::npos) << m.text;
  // The refused save must not leave a file behind.
  EXPECT_FALSE(fs::exists(dir_ / "never.vpj"));
}

// A damaged catalogue: the message names what can no longer be offered in
// the interface language and says what to do; the files, records and
// entries refused are the details.
TEST_F(UserMessages, ADamagedCatalogueNamesWhatCannotBeOfferedInTheInterfaceLanguage) {
  TDuebelListe duebel;
  TProduktListe produkte;
  std::string json = "{";
  for (int i = 1; i <= 3; ++i) {
    TDuebel d = duebel.AddDuebel();
    // The names are SAMPLE M4, M8 and M12, so the anchor damaged at i = 2 is SAMPLE M8, linked to
    // ARTICLE 2.
    d.SetString(DuebelId::KurzBezeichnung, u"SAMPLE M" + Utf8ToUtf16(std::to_string(4 * i)));
    d.SetTyp(dtSpreizKraft);
    SetM12Sizes(d);
    TProdukt p = produkte.AddProdukt();
    p.SetItemName(u"ARTICLE " + Utf8ToUtf16(std::to_string(i)));
    p.SetInteger(ProduktId::tfix, 10);
    std::string name = GuidToString(d.GUID());
    // The '#' makes this key of the link table no GUID. The second entry is therefore refused,
    // which leaves anchor 2 without its article and article 2 without its anchor, although both
    // records are intact in their own files.
    if (i == 2) name[3] = '#';
    // One member per anchor, the anchor's GUID as the name and an array with its article's GUID as
    // the value; a comma goes before each member but the first.
    json += (i > 1 ? "," : "") + std::string("\"") + name + "\":[\"" + GuidToString(p.GUID()) + "\"]";
  }
  json += "}";
  ASSERT_TRUE(duebel.SaveTo_File((dir_ / "Duebel.db").string(), true, u"", false, 0));
  ASSERT_TRUE(produkte.SaveTo_File((dir_ / "Produkte.db").string(), true, u"", false, 0));
  std::vector<uint8_t> utf16;
  // The link table is stored as UTF-16 with the low byte first, then compressed: '{' (U+007B)
  // becomes the bytes 7B 00.
  for (char16_t c : Utf8ToUtf16(json))
    utf16.insert(utf16.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
  platform::WriteFileAtomic(dir_ / "Duebel_Produkte.db", ZlibCompress(utf16));
  std::ofstream(dir_ / "Zubehoer.db") << "damaged";

  // Full texts for German (0) and English (1) only, so the array must not be indexed with the
  // other two languages.
  const std::string erwartet[] = {
      "Ein Teil des Dübelkatalogs ist beschädigt; was nicht gelesen werden kann, bleibt weg.\n"
      "Die Katalogdatei Zubehoer.db kann nicht gelesen werden.\n"
      "Diese Dübel können nicht angeboten werden: SAMPLE M8.\n"
      "Diese Artikel können nicht angeboten werden: ARTICLE 2.\n\n"
      "Um den Katalog zu reparieren, installieren Sie das Programm neu oder sein neuestes Update. Die Details "
      "nennen die beschädigten Dateien und Einträge.",
      "Part of the anchor catalogue is damaged; what cannot be read is left out.\n"
      "The catalogue file Zubehoer.db cannot be read.\n"
      "These anchors cannot be offered: SAMPLE M8.\n"
      "These articles cannot be offered: ARTICLE 2.\n\n"
      "To repair the catalogue, install the program again or its latest update. The details name the damaged "
      "files and entries.",
  };
  for (int32_t sprache : {kGerman, kEnglish, kBulgarian, kDanish}) {
    SCOPED_TRACE(sprache);
    lib_->SetSprache(sprache);
    // A new selection for each language, so each pass loads the damaged folder from the start and
    // reports it again.
    TKatalogAuswahl k;
    k.LadeKatalog(dir_.path());
    // SAMPLE M4 and M12 remain: one refused link does not cost the other anchors their place.
    EXPECT_EQ(k.DuebelListe().Count(), 2);
    // The unreadable file and the refused link are gathered into a single message; two separate
    // ones would fail in Einzige.
    const Meldung m = Einzige();
    if (sprache <= kEnglish) {
      EXPECT_EQ(m.text, erwartet[sprache]);
    } else {
      EXPECT_NE(m.text.find("SAMPLE M8."), std::string::npos) << m.text;
      EXPECT_NE(m.text.find("ARTICLE 2."), std::string::npos) << m.text;
      EXPECT_NE(m.text.find(" Zubehoer.db "), std::string::npos) << m.text;
    }
    // Checked in all four passes: the details of the catalogue are in English whatever the
    // interface language is.
    EXPECT_NE(m.details.find("The catalogue file \"Zubehoer.db\" cannot be read: "), std::string::npos) << m.details;
    EXPECT_NE(m.details.find("The link table \"Duebel_Produkte.db\": one entry is refused for holding no GUID:\n"
                             "the member name \""),
              std::string::npos)
        << m.details;
  }
  // Beyond twenty names the rest are counted.
  lib_->SetSprache(kEnglish);
  // A report filled by hand, without loading a catalogue, to reach the limit on names: of 23
  // anchors A1 to A20 are listed and 23 - 20 = 3 are counted.
  TKatalogBericht viele;
  for (int i = 1; i <= 23; ++i) viele.duebel.push_back(u"A" + Utf8ToUtf16(std::to_string(i)));
  viele.details.push_back("x");
  EXPECT_NE(Utf16ToUtf8(KatalogMeldung(viele))
                .find("These anchors cannot be offered: A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14, "
                      "A15, A16, A17, A18, A19, A20 and 3 more.\n"),
            std::string::npos)
      << Utf16ToUtf8(KatalogMeldung(viele));
  lib_->SetSprache(kGerman);
  // The same report gives German words now, so KatalogMeldung takes the language at the time of
  // the call and not from the report.
  EXPECT_NE(Utf16ToUtf8(KatalogMeldung(viele)).find("A20 und 3 weitere."), std::string::npos);
}

}  // namespace
}  // namespace user_messages_test
}  // namespace velta::design
