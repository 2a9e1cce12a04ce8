// The range table of the input record, and every way a value reaches the
// program: the backend's input check, saving and opening a project (tables of
// values x bad values, each saved and reopened), and damaged files (every
// single-bit flip of a small saved project).
#include "design/model/input_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "backend_fixture.h"
#include "design/model/display_texts.h"
#include "design/model/input_checks.h"
#include "design/model/project_file.h"
#include "design/model/tests/eingabe_compare.h"
#include "objectstore/settings.h"
#include "objectstore/universal_list.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace velta::design {
namespace input_ranges_test {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<uint8_t> Lies(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Schreibe(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Setze(TEingabe e, int32_t id, double v) {
  const TWertebereich* b = Wertebereich(id);
  if (b != nullptr && b->ordinal) {
    e.SetInteger(id, static_cast<int32_t>(v));
  } else {
    e.SetDouble(id, v);
  }
}

class InputRanges : public ::testing::Test {
 protected:
  void SetUp() override {
    store::UniSettings().UniErrorsAsMessages = true;
    store::UniSettings().UniMessageHook = [this](const std::u16string& m, int, int, int) {
      meldungen.push_back(platform::Utf16ToUtf8(m));
      return 0;
    };
  }
  store::UniSettingsGuard guard;
  std::vector<std::string> meldungen;
  velta::testing::TempDir dir;
};

TEST(InputRangeTable, EveryRowHasItsBoundsAndSourceAndTheStartValuesLieInside) {
  std::set<int32_t> ids;
  int32_t vorher = -1;
  for (const TWertebereich& b : Wertebereiche()) {
    SCOPED_TRACE(b.id);
    EXPECT_TRUE(ids.insert(b.id).second);
    EXPECT_GT(b.id, vorher);  // in property-id order
    vorher = b.id;
    EXPECT_LT(b.min, b.max);
    EXPECT_GT(std::string(b.quelle).size(), 5u);
    EXPECT_GT(std::u16string(b.symbol).size(), 0u);
    EXPECT_EQ(Wertebereich(b.id), &b);
  }
  TProjektListe liste;
  LadeStartwerte(liste.Eingabe());
  EXPECT_EQ(ErsterWertAusserhalb(liste.Eingabe()), nullptr);
  // Flags, texts, GUIDs and the slotted-hole type have no range.
  for (const int32_t id : {EingabeId::Gerissen, EingabeId::DuebelGUID, EingabeId::LanglochTyp,
                           EingabeId::ProjektTextErster, EingabeId::ProfilName}) {
    EXPECT_EQ(Wertebereich(id), nullptr) << id;
  }
}

TEST(InputRangeTable, BoundsAndZero) {
  struct Case {
    int32_t id;
    double v;
    bool inside;
  };
  const Case cases[] = {
      {EingabeId::h, 0, false},
      {EingabeId::h, 1e-9, true},
      {EingabeId::h, 100000, true},
      {EingabeId::h, 100000.001, false},
      {EingabeId::h, kInf, false},
      {EingabeId::h, kNaN, false},
      {EingabeId::e1, 0, true},
      {EingabeId::e1, -1e-9, false},
      {EingabeId::N_d, -1e8, true},
      {EingabeId::N_d, 1.0000001e8, false},
      {EingabeId::gamma_q, 0, true},
      {EingabeId::alphaM, 0.99, false},
      {EingabeId::alphaM, 2, true},
      {EingabeId::Festigkeitsklasse, 8, true},
      {EingabeId::Festigkeitsklasse, 9, false},
      {EingabeId::ProfilTyp, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImBereich(*Wertebereich(c.id), c.v), c.inside) << c.id << " " << c.v;
  }
}

// One bad value per row: its message names the symbol (the axis typed: Mx
// is "M_x,d"), the value, the unit and the range.
struct Schlecht {
  int32_t id;
  double v;
  const char* text;
};
const Schlecht kSchlecht[] = {
    {EingabeId::h, -10, "h = -10 mm liegt außerhalb des zulässigen Bereichs 0 mm < h ≤ 100000 mm."},
    {EingabeId::h, 0, "h = 0 mm"},
    {EingabeId::h, 1e300, "h = 1E300 mm"},
    {EingabeId::h, kNaN, "h = "},
    {EingabeId::c_links, 0, "c_xp = 0 mm"},
    {EingabeId::N_d, kInf, "N_d = INF N"},
    {EingabeId::N_d, 1e9, "-100000000 N ≤ N_d ≤ 100000000 N"},
    {EingabeId::Mx_d, 1e12, "M_x,d = 1000000000000 Nmm"},
    {EingabeId::My_q, -1e12, "M_y,q = -1000000000000 Nmm"},
    {EingabeId::gamma_g, -1.35, "γ_g = -1,35 liegt"},
    {EingabeId::FeuerDauer, -30, "R = -30 min"},
    {EingabeId::StahlStreckgrenze, -355, "f_y = -355 N/mm² liegt außerhalb des zulässigen Bereichs 0 N/mm² < f_y"},
    {EingabeId::StahlStreckgrenze, 0, "f_y = 0 N/mm²"},
    {EingabeId::AnkerplattenBreite, -300, "a = -300 mm"},
    {EingabeId::AnkerplattenDicke, -10, "t = -10 mm"},
    {EingabeId::AnkerplattenDicke, 0, "t = 0 mm"},
    {EingabeId::alphaM, 0, "α_M = 0 liegt außerhalb des zulässigen Bereichs 1 ≤ α_M ≤ 2."},
    {EingabeId::e1, -5, "e_1 = -5 mm"},
    {EingabeId::sx, 0, "s_x = 0 mm"},
    {EingabeId::GruppenPositionY, -2e5, "y = -200000 mm"},
    {EingabeId::hef, -70, "h_ef = -70 mm"},
    {EingabeId::ProfilWinkel, 720, "α = 720 °"},
    {EingabeId::Festigkeitsklasse, 9, "C = 9 liegt"},
    {EingabeId::ProfilTyp, 13, "Profil = 13"},
};

platform::UniFormatSettings Komma() {
  platform::UniFormatSettings s;
  s.DecimalSeparator = u',';
  return s;
}

TEST(InputRangeTable, TheMessageNamesSymbolValueUnitAndRange) {
  for (const Schlecht& s : kSchlecht) {
    const std::string text = platform::Utf16ToUtf8(AusserhalbText(*Wertebereich(s.id), s.v, Komma()));
    EXPECT_NE(text.find(s.text), std::string::npos) << text;
    EXPECT_LT(text.size(), 200u) << text;
  }
  // The error entry of the input check says the same.
  const std::string eintrag =
      platform::Utf16ToUtf8(TToStr::FehlerItem({feEingabeAusserhalb, EingabeId::Mx_d, 1e12}, Komma()));
  EXPECT_NE(eintrag.find("M_x,d = 1000000000000 Nmm liegt außerhalb des zulässigen Bereichs -100000000000 Nmm ≤ "
                         "M_x,d ≤ 100000000000 Nmm."),
            std::string::npos)
      << eintrag;
}

// Fields x bad values through the input check: each bad value gives its
// entry (with id and value), so no design runs and nothing is "verified".
TEST(InputRangeCheck, EveryBadValueIsAnInputErrorWithItsIdAndValue) {
  for (const Schlecht& s : kSchlecht) {
    SCOPED_TRACE(s.text);
    testing::EingabeUndListe f;
    PruefeEingabe(f.e, f.duebel, {}, f.fehler);
    ASSERT_EQ(f.fehler.Count(), 0);
    Setze(f.e, s.id, s.v);
    PruefeEingabe(f.e, f.duebel, {}, f.fehler);
    ASSERT_GE(f.fehler.Count(), 1);
    const TFehlerItem& first = f.fehler.Items().front();
    EXPECT_EQ(first.Fehler, feEingabeAusserhalb);
    EXPECT_EQ(first.Beiwert1, s.id);
    if (std::isnan(s.v)) {
      EXPECT_TRUE(std::isnan(first.Beiwert2));
    } else {
      EXPECT_EQ(first.Beiwert2, s.v);
    }
  }
}

// Fields x bad values through saving and opening: saving refuses the record
// with the message that opening gives for the same value, and leaves the
// file on disk as it was; a file holding the value (written past the check)
// does not open; the good value next to it saves and reopens unchanged.
TEST_F(InputRanges, SaveRefusesWhatOpeningRefusesAndKeepsTheFile) {
  const auto datei = dir / "p.vpj";
  for (const Schlecht& s : kSchlecht) {
    SCOPED_TRACE(s.text);
    TProjekt p;
    ASSERT_TRUE(p.ProjektSpeichern(datei));
    const std::vector<uint8_t> gut = Lies(datei);

    Setze(p.Eingabe(), s.id, s.v);
    p.SetGeaendert(true);
    meldungen.clear();
    EXPECT_FALSE(p.ProjektSpeichern(datei));
    ASSERT_EQ(meldungen.size(), 1u);
    const std::string beim_speichern = meldungen.back();
    EXPECT_EQ(Lies(datei), gut);
    EXPECT_TRUE(p.Geaendert());

    // The same record written by the store alone does not open.
    const auto roh = dir / "roh.vpj";
    ASSERT_TRUE(p.ProjektListe().SaveTo_File(roh.string(), true, u"", false, 0));
    TProjekt q;
    meldungen.clear();
    EXPECT_FALSE(q.ProjektOeffnen(roh));
    ASSERT_EQ(meldungen.size(), 1u);
    const std::string beim_oeffnen = meldungen.back();
    EXPECT_EQ(ErsterWertAusserhalb(q.Eingabe()), nullptr);
    // The same description of the value in both messages.
    const auto mitte = [](const std::string& m) {
      const size_t a = m.find("einen ungültigen Zahlenwert");
      const size_t b = m.find(") und wurde nicht");
      return a == std::string::npos || b == std::string::npos ? std::string() : m.substr(a, b - a);
    };
    EXPECT_FALSE(mitte(beim_speichern).empty()) << beim_speichern;
    EXPECT_EQ(mitte(beim_speichern), mitte(beim_oeffnen)) << beim_speichern << "\n" << beim_oeffnen;
    EXPECT_NE(beim_oeffnen.find("Eigenschaft " + std::to_string(s.id) + ":"), std::string::npos) << beim_oeffnen;

    // Back to a value inside the range: saved and reopened unchanged.
    const TWertebereich* b = Wertebereich(s.id);
    const double gueltig = b->minErlaubt ? b->min : (b->max < 1 ? b->max : 1.0);
    Setze(p.Eingabe(), s.id, gueltig);
    ASSERT_TRUE(p.ProjektSpeichern(datei));
    TProjekt r;
    ASSERT_TRUE(r.ProjektOeffnen(datei));
    ExpectSameValues(p.Eingabe(), r.Eingabe());
    EXPECT_EQ(GespeicherterWert(r.Eingabe(), *b), gueltig);
  }
}

// Every single-bit flip of a small saved project, opened: the file opens
// with every value inside its range, or it does not open and the project
// stays as it was.
TEST_F(InputRanges, NoFlippedBitOpensWithAValueOutsideItsRange) {
  TProjekt quelle;
  quelle.Eingabe().SetN_d(12500);
  quelle.Eingabe().Setsx(150);
  const auto datei = dir / "quelle.vpj";
  ASSERT_TRUE(quelle.ProjektSpeichern(datei));
  const std::vector<uint8_t> bild = Lies(datei);
  ASSERT_GT(bild.size(), 100u);

  TProjekt p;
  p.Eingabe().Seth(333);
  int geoeffnet = 0, anders = 0;
  for (size_t bit = 0; bit < bild.size() * 8; ++bit) {
    std::vector<uint8_t> b = bild;
    b[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    // A new file each time (rewriting one file in place waits for the disk).
    const auto kaputt = dir / ("kaputt" + std::to_string(bit) + ".vpj");
    Schreibe(kaputt, b);
    struct Weg {
      std::filesystem::path p;
      ~Weg() { std::filesystem::remove(p); }
    } weg{kaputt};
    const double h_vorher = p.Eingabe().h();
    meldungen.clear();
    if (!p.ProjektOeffnen(kaputt)) {
      EXPECT_EQ(meldungen.size(), 1u) << "bit " << bit;
      EXPECT_EQ(p.Eingabe().h(), h_vorher) << "bit " << bit;
      continue;
    }
    ++geoeffnet;
    const TWertebereich* aus = ErsterWertAusserhalb(p.Eingabe());
    EXPECT_EQ(aus, nullptr) << "bit " << bit << ": property " << (aus ? aus->id : -1);
    EXPECT_EQ(p.Eingabe().FirstNonFiniteValue(), -1) << "bit " << bit;
    for (const TWertebereich& r : Wertebereiche()) {
      if (GespeicherterWert(p.Eingabe(), r) != GespeicherterWert(quelle.Eingabe(), r)) {
        ++anders;
        break;
      }
    }
  }
  // Some flips still open (the format has no checksum); they hold values
  // inside their ranges only.
  EXPECT_GT(geoeffnet, 0);
  std::cout << "[ bit flips ] " << bild.size() * 8 << " variants, " << geoeffnet << " open, " << anders
            << " of them with other design values inside their ranges\n";
}

}  // namespace input_ranges_test
}  // namespace velta::design
