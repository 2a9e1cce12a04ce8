// The range table of the input record, and every way a value reaches the
// program: the backend's input check, saving and opening a project (tables of
// values x bad values, each saved and reopened), and damaged files (every
// single-bit flip of a small saved project).
#include "design/model/input_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include "design/params/physical_ranges.h"
#include "objectstore/settings.h"
#include "objectstore/universal_list.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace velta::design {
namespace input_ranges_test {
namespace {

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
    if (b.werte.empty()) {
      EXPECT_LT(b.min, b.max);
    } else {
      EXPECT_TRUE(std::is_sorted(b.werte.begin(), b.werte.end()));
    }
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
      // A member that the list would carry as 0 mm, or that prints as 0.
      {EingabeId::h, 1e-9, false},
      {EingabeId::h, 0.999, false},
      {EingabeId::h, 1, true},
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
      // The fire durations the methods define, nothing between them.
      {EingabeId::FeuerDauer, 0, true},
      {EingabeId::FeuerDauer, 30, true},
      {EingabeId::FeuerDauer, 45, false},
      {EingabeId::FeuerDauer, 120, true},
      {EingabeId::FeuerDauer, 240, false},
      // The stand-off: none, or a length the list carries.
      {EingabeId::e1, 0, true},
      {EingabeId::e1, 0.4, false},
      {EingabeId::e1, 1, true},
      // A yield strength the list would carry as 0 N/mm².
      {EingabeId::StahlStreckgrenze, 1e-300, false},
      {EingabeId::StahlStreckgrenze, 1, true},
      // A plate that prints as 0 mm.
      {EingabeId::AnkerplattenDicke, 0.000001, false},
      {EingabeId::AnkerplattenDicke, 4.9e-324, false},
      // Embedment depths end at 10 m in both methods.
      {EingabeId::hef, 10000, true},
      {EingabeId::hef, 10001, false},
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
    {EingabeId::h, -10, "h = -10 mm liegt außerhalb des zulässigen Bereichs 1 mm ≤ h ≤ 100000 mm."},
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
    {EingabeId::StahlStreckgrenze, -355, "f_y = -355 N/mm² liegt außerhalb des zulässigen Bereichs 1 N/mm² ≤ f_y"},
    {EingabeId::StahlStreckgrenze, 1e-300, "f_y = 1E-300 N/mm²"},
    {EingabeId::FeuerDauer, 45, "R = 45 min liegt außerhalb des zulässigen Bereichs R ∈ {0; 30; 60; 90; 120} min."},
    {EingabeId::FeuerDauer, 240, "R = 240 min"},
    {EingabeId::AnkerplattenDicke, 0.000001, "t = 1E-6 mm"},
    {EingabeId::StahlStreckgrenze, 0, "f_y = 0 N/mm²"},
    {EingabeId::AnkerplattenBreite, -300, "a = -300 mm"},
    {EingabeId::AnkerplattenDicke, -10, "t = -10 mm"},
    {EingabeId::AnkerplattenDicke, 0, "t = 0 mm"},
    {EingabeId::alphaM, 0, "α_M = 0 liegt außerhalb des zulässigen Bereichs 1 ≤ α_M ≤ 2."},
    {EingabeId::e1, -5, "e_1 = -5 mm"},
    {EingabeId::e1, 0.4, "e_1 = 0,4 mm liegt außerhalb des zulässigen Bereichs e_1 = 0 mm ∨ 1 mm ≤ e_1 ≤ 100000 mm."},
    {EingabeId::sx, 0, "s_x = 0 mm"},
    {EingabeId::GruppenPositionY, -2e5, "y = -200000 mm"},
    {EingabeId::hef, -70, "h_ef = -70 mm"},
    {EingabeId::hef, 15000, "h_ef = 15000 mm liegt außerhalb des zulässigen Bereichs 1 mm ≤ h_ef ≤ 10000 mm."},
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
  // A value just beyond a bound is written with the digits that show why.
  EXPECT_EQ(platform::Utf16ToUtf8(
                AusserhalbText(*Wertebereich(EingabeId::h), std::nextafter(kBereichBauteildicke.max, 1e6), Komma())),
            "h = 100000,00000000001 mm liegt außerhalb des zulässigen Bereichs 1 mm ≤ h ≤ 100000 mm.");
  EXPECT_NE(platform::Utf16ToUtf8(AusserhalbText(*Wertebereich(EingabeId::AnkerplattenDicke), 0.99999999999999989,
                                                 platform::UniFormatSettings{u'.'}))
                .find("t = 0.9999999999999999 mm"),
            std::string::npos);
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
    // The same description of the value in both messages (without the
    // language library's texts the message is its technical details).
    EXPECT_EQ(beim_speichern, beim_oeffnen);
    EXPECT_EQ(beim_oeffnen.rfind("property " + std::to_string(s.id) + ": ", 0), 0u) << beim_oeffnen;
    EXPECT_NE(beim_oeffnen.find(" lies outside its range "), std::string::npos) << beim_oeffnen;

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

// What the record accepts, the libraries design: each record value that goes
// into the parameter list, at the ends of its range (and its allowed values),
// lands inside the range of every library that reads it, after the rounding
// to whole units of the transfer. (The fire duration of a TR 029 anchor is
// refused by the input check, since that method has no fire design.)
TEST(InputRangeTable, RecordRangesLieInsideTheRangesOfTheLibrariesThatReadThem) {
  namespace G = GeometrieId;
  namespace B = BelastungId;
  namespace M = MaterialId;
  namespace D = DuebelListId;
  struct Ziel {
    int32_t record;
    int32_t item;
    int32_t id;
    bool gerundet;  // the transfer rounds to a whole number
    uint8_t bibliotheken;
  };
  const Ziel ziele[] = {
      {EingabeId::h, TypID_Geometrie, G::Dicke, true, bibAlle},
      {EingabeId::c_links, TypID_Geometrie, G::c1, true, bibAlle},
      {EingabeId::c_rechts, TypID_Geometrie, G::c2, true, bibAlle},
      {EingabeId::c_unten, TypID_Geometrie, G::c3, true, bibAlle},
      {EingabeId::c_oben, TypID_Geometrie, G::c4, true, bibAlle},
      {EingabeId::N_d, TypID_Belastung, B::N, false, bibAlle},
      {EingabeId::Vx_d, TypID_Belastung, B::Qy, false, bibAlle},
      {EingabeId::Vy_d, TypID_Belastung, B::Qz, false, bibAlle},
      {EingabeId::Mx_d, TypID_Belastung, B::My, false, bibAlle},
      {EingabeId::My_d, TypID_Belastung, B::Mz, false, bibAlle},
      {EingabeId::Mz_d, TypID_Belastung, B::Mx, false, bibAlle},
      {EingabeId::N_g, TypID_Belastung, B::Ng, false, bibAlle},
      {EingabeId::Mz_g, TypID_Belastung, B::Mxg, false, bibAlle},
      {EingabeId::N_q, TypID_Belastung, B::Nq, false, bibAlle},
      {EingabeId::Mz_q, TypID_Belastung, B::Mxq, false, bibAlle},
      {EingabeId::gamma_g, TypID_Belastung, B::gammag, false, bibAlle},
      {EingabeId::gamma_q, TypID_Belastung, B::gammaq, false, bibAlle},
      {EingabeId::FeuerDauer, TypID_Material, M::Feuer, true, bibPlatte | bibEtag},
      {EingabeId::StahlStreckgrenze, TypID_Material, M::fyk, true, bibAlle},
      {EingabeId::AnkerplattenBreite, TypID_Geometrie, G::b, true, bibAlle},
      {EingabeId::AnkerplattenLaenge, TypID_Geometrie, G::d, true, bibAlle},
      {EingabeId::AnkerplattenDicke, TypID_Geometrie, G::h, false, bibAlle},
      {EingabeId::alphaM, TypID_DuebelList, D::alphaM, false, bibAlle},
      {EingabeId::e1, TypID_DuebelList, D::e1, true, bibAlle},
      {EingabeId::sx, TypID_Geometrie, G::b1, true, bibAlle},
      {EingabeId::sy, TypID_Geometrie, G::d1, true, bibAlle},
      {EingabeId::hef, TypID_DuebelList, D::hef, true, bibTr029},
      {EingabeId::hef, TypID_DuebelList, D::hefmax, true, bibTr029},
      {EingabeId::hef, TypID_Geometrie, G::hef, true, bibAlle},
      {EingabeId::hef, TypID_Geometrie, G::hefmax, true, bibAlle},
      {EingabeId::ProfilHoehe, TypID_Anschlussprofil, AnschlussprofilId::hp, false, bibAlle},
      {EingabeId::ProfilBreite, TypID_Anschlussprofil, AnschlussprofilId::bp, false, bibAlle},
      {EingabeId::ProfilPositionX, TypID_Geometrie, G::ey, true, bibAlle},
      {EingabeId::ProfilPositionY, TypID_Geometrie, G::ez, true, bibAlle},
  };
  int geprueft = 0;
  for (const Ziel& z : ziele) {
    const TWertebereich* r = Wertebereich(z.record);
    ASSERT_NE(r, nullptr) << z.record;
    std::vector<double> werte(r->werte.begin(), r->werte.end());
    if (werte.empty()) {
      werte = {r->minErlaubt ? r->min : std::nextafter(r->min, r->max), r->max};
      if (r->nullErlaubt) werte.push_back(0.0);
    }
    bool gefunden = false;
    for (const TListenWert& l : ListenWerte()) {
      if (l.item != z.item || l.id != z.id || (l.bibliotheken & z.bibliotheken) == 0) continue;
      gefunden = true;
      for (double v : werte) {
        const double uebertragen = z.gerundet ? std::nearbyint(v) : v;
        EXPECT_TRUE(ImBereich(*l.bereich, uebertragen))
            << platform::Utf16ToUtf8(r->symbol) << " = " << v << " reaches " << l.name << " as " << uebertragen;
        ++geprueft;
      }
    }
    EXPECT_TRUE(gefunden) << platform::Utf16ToUtf8(r->symbol) << " has no library row";
  }
  EXPECT_GT(geprueft, 60);
  // The temperature ranges the record offers: both temperatures of each lie
  // inside the design libraries' ranges, the short-term one not below the
  // long-term one, so each designs with both methods.
  const auto zeile = [](int32_t id) {
    for (const TListenWert& l : ListenWerte()) {
      if (l.item == TypID_Belastung && l.id == id) return &l;
    }
    return static_cast<const TListenWert*>(nullptr);
  };
  const TListenWert* kurz = zeile(B::ShortTimeTemperature);
  const TListenWert* lang = zeile(B::LongTimeTemperature);
  ASSERT_TRUE(kurz != nullptr && lang != nullptr);
  EXPECT_EQ(kurz->bibliotheken, bibBemessung);
  EXPECT_EQ(lang->bibliotheken, bibBemessung);
  EXPECT_EQ(kurz->nichtUnter, B::LongTimeTemperature);
  const TWertebereich* t = Wertebereich(EingabeId::TemperaturBereich);
  ASSERT_NE(t, nullptr);
  for (int32_t bereich = static_cast<int32_t>(t->min); bereich <= static_cast<int32_t>(t->max); ++bereich) {
    TProjektListe p;
    p.Eingabe().SetTemperaturBereich(static_cast<TTemperaturBereich>(bereich));
    const double k = p.Eingabe().KurzzeitTemperatur(), l = p.Eingabe().LangzeitTemperatur();
    EXPECT_TRUE(ImBereich(*kurz->bereich, k) && ImBereich(*lang->bereich, l) && k >= l)
        << "range " << bereich << ": " << k << " / " << l;
  }
}

// A project file that lacks one value of a row: it opens when the design
// does not read the value (which then gets its start value), and is refused
// naming the value when it does. 13 rows read as 0 when missing and 0 is
// outside their range.
TEST_F(InputRanges, AFileThatLacksAValueOpensExactlyWhenTheDesignDoesNotReadIt) {
  struct Fall {
    int32_t id;
    void (*ungenutzt)(TEingabe);  // nullptr: the design always reads it
    void (*genutzt)(TEingabe);
  };
  const auto nichts = [](TEingabe) {};
  const Fall faelle[] = {
      {EingabeId::h, nullptr, nichts},
      {EingabeId::c_links, [](TEingabe e) { e.SetRandLinks(false); }, nichts},
      {EingabeId::c_rechts, [](TEingabe e) { e.SetRandRechts(false); }, nichts},
      {EingabeId::c_oben, [](TEingabe e) { e.SetRandOben(false); }, nichts},
      {EingabeId::c_unten, [](TEingabe e) { e.SetRandUnten(false); }, nichts},
      {EingabeId::StahlStreckgrenze, nullptr, nichts},
      {EingabeId::AnkerplattenBreite, nullptr, nichts},
      {EingabeId::AnkerplattenLaenge, nullptr, nichts},
      {EingabeId::AnkerplattenDicke, nullptr, nichts},
      {EingabeId::alphaM, nichts,
       [](TEingabe e) {
         e.SetAbstandsmontage(true);
         e.Sete1(20);
       }},
      {EingabeId::sx, nichts, [](TEingabe e) { e.SetDuebelGruppenTyp(dg_2h); }},
      {EingabeId::sy, nichts, [](TEingabe e) { e.SetDuebelGruppenTyp(dg_2v); }},
      {EingabeId::hef, nichts, [](TEingabe e) { e.SetFestes_hef(true); }},
  };
  int zeilen_mit_null_ausserhalb = 0;
  for (const TWertebereich& b : Wertebereiche()) zeilen_mit_null_ausserhalb += !ImBereich(b, 0.0);
  EXPECT_EQ(zeilen_mit_null_ausserhalb, static_cast<int>(std::size(faelle)));

  TProjektListe start;
  LadeStartwerte(start.Eingabe());
  const auto datei = dir / "ohne.vpj";
  for (const Fall& f : faelle) {
    const TWertebereich* b = Wertebereich(f.id);
    ASSERT_NE(b, nullptr);
    SCOPED_TRACE(platform::Utf16ToUtf8(b->symbol));
    for (const bool genutzt : {false, true}) {
      if (!genutzt && f.ungenutzt == nullptr) continue;
      TProjekt p;
      (genutzt ? f.genutzt : f.ungenutzt)(p.Eingabe());
      p.Eingabe().SetN_d(5000);
      ASSERT_GE(p.Eingabe().UniObject()->ShortProps()->Remove_ByID(f.id), 0);
      ASSERT_FALSE(WertVorhanden(p.Eingabe(), *b));
      ASSERT_TRUE(p.ProjektListe().SaveTo_File(datei.string(), true, u"", false, 0));
      TProjekt q;
      q.Eingabe().Seth(333);
      meldungen.clear();
      const bool offen = q.ProjektOeffnen(datei);
      EXPECT_EQ(offen, !genutzt);
      if (genutzt) {
        ASSERT_EQ(meldungen.size(), 1u);
        EXPECT_EQ(meldungen[0], "property " + std::to_string(f.id) + ": the design reads " +
                                    platform::Utf16ToUtf8(b->symbol) + ", which the record lacks");
        EXPECT_EQ(q.Eingabe().h(), 333);
        // Saving the record refuses it with the same words.
        meldungen.clear();
        p.SetGeaendert(true);
        EXPECT_FALSE(p.ProjektSpeichern(dir / "nicht.vpj"));
        ASSERT_EQ(meldungen.size(), 1u);
        EXPECT_NE(meldungen[0].find(", which the record lacks"), std::string::npos) << meldungen[0];
        EXPECT_FALSE(std::filesystem::exists(dir / "nicht.vpj"));
        continue;
      }
      EXPECT_TRUE(meldungen.empty()) << meldungen[0];
      // The value the file lacks starts where a new project starts, and the
      // input check finds nothing outside a range.
      EXPECT_EQ(GespeicherterWert(q.Eingabe(), *b), GespeicherterWert(start.Eingabe(), *b));
      EXPECT_EQ(ErsterWertAusserhalb(q.Eingabe()), nullptr);
      testing::EingabeUndListe g;
      ASSERT_GE(g.e.UniObject()->ShortProps()->Remove_ByID(f.id), 0);
      f.ungenutzt(g.e);
      PruefeEingabe(g.e, g.duebel, {}, g.fehler);
      for (const TFehlerItem& i : g.fehler.Items()) EXPECT_NE(i.Fehler, feEingabeAusserhalb) << i.Beiwert1;
    }
  }
}

// A value the design reads whose 0 lies inside its range keeps reading 0
// when the file lacks it, as it always did: it is not replaced by a start
// value (gamma_g 0 is not 1.35, the steel S235 is not S355).
TEST_F(InputRanges, AMissingValueTheDesignReadsStillReadsZero) {
  for (const int32_t id : {EingabeId::gamma_g, EingabeId::StahlMaterial, EingabeId::Festigkeitsklasse}) {
    const TWertebereich* b = Wertebereich(id);
    SCOPED_TRACE(platform::Utf16ToUtf8(b->symbol));
    TProjekt p;
    ASSERT_GE(p.Eingabe().UniObject()->ShortProps()->Remove_ByID(id), 0);
    const auto datei = dir / "null.vpj";
    ASSERT_TRUE(p.ProjektListe().SaveTo_File(datei.string(), true, u"", false, 0));
    TProjekt q;
    meldungen.clear();
    ASSERT_TRUE(q.ProjektOeffnen(datei)) << (meldungen.empty() ? "" : meldungen[0]);
    EXPECT_FALSE(WertVorhanden(q.Eingabe(), *b));
    EXPECT_EQ(GespeicherterWert(q.Eingabe(), *b), 0.0);
  }
}

// A value stored as another kind than its row's reads as 0 and swallows
// every value written to it: such a file does not open, and the input check
// names the value.
TEST_F(InputRanges, AValueOfAnotherKindIsRefusedNamingIt) {
  for (const int32_t id : {EingabeId::N_d, EingabeId::FeuerDauer, EingabeId::Festigkeitsklasse}) {
    const TWertebereich* b = Wertebereich(id);
    SCOPED_TRACE(platform::Utf16ToUtf8(b->symbol));
    TProjekt p;
    p.Eingabe().UniObject()->ShortProps()->Remove_ByID(id);
    p.Eingabe().SetString(id, u"0");
    ASSERT_TRUE(WertAndererArt(p.Eingabe(), *b));
    const auto datei = dir / "art.vpj";
    ASSERT_TRUE(p.ProjektListe().SaveTo_File(datei.string(), true, u"", false, 0));
    TProjekt q;
    meldungen.clear();
    EXPECT_FALSE(q.ProjektOeffnen(datei));
    ASSERT_EQ(meldungen.size(), 1u);
    EXPECT_EQ(meldungen[0], "property " + std::to_string(id) + ": " + platform::Utf16ToUtf8(b->symbol) +
                                " is stored as another kind than a number");
    testing::EingabeUndListe f;
    f.e.UniObject()->ShortProps()->Remove_ByID(id);
    f.e.SetString(id, u"0");
    PruefeEingabe(f.e, f.duebel, {}, f.fehler);
    ASSERT_GE(f.fehler.Count(), 1);
    EXPECT_EQ(f.fehler.Items().front().Fehler, feEingabeAusserhalb);
    EXPECT_EQ(f.fehler.Items().front().Beiwert1, id);
  }
}

}  // namespace
}  // namespace input_ranges_test
}  // namespace velta::design
