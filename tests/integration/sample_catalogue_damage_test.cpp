// The sample catalogue with one of its link tables damaged, one entry at a
// time: wherever a link is expected the table holds a value of another JSON
// kind (as a member's value, or as an element of its list), a member's name
// that is no GUID, a GUID that names no record of the kind expected there
// (none at all, or one of another kind), or a member given twice. Each entry
// is taken or refused with its key and table, and the message names, in the
// interface language, exactly what the undamaged catalogue offers and the
// damaged one does not. What a catalogue offers is read here as the
// program's choices show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "design/model/catalogue_loader.h"
#include "design/services/language_binding.h"
#include "design/services/zlib_stream.h"
#include "objectstore/settings.h"
#include "objectstore/universal_list.h"
#include "platform/files.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"
#include "tests/integration/user_message_capture.h"

namespace velta::design {
namespace sample_catalogue_damage_test {
namespace {

namespace fs = std::filesystem;
using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;
using Namen = std::set<std::string>;

constexpr int32_t kEnglish = 1;

// What a catalogue offers, by name: the anchors of the list, the articles
// and the anchor rods each anchor offers, and the accessories each of those
// articles shows (rods and accessories together).
struct Angebot {
  Namen duebel, artikel, zubehoer;
};

Angebot Angeboten(TKatalogAuswahl& k) {
  store::TUniversalList eingabe;
  k.SetEingabe(TEingabe(eingabe.NewItem(1, 0, 0, u"")));
  Angebot a;
  for (int32_t i = 0; i < k.DuebelListe().Count(); ++i) {
    const TDuebelLesen d = k.DuebelListe().Record(i);
    a.duebel.insert(Utf16ToUtf8(d.KurzBezeichnung()));
    k.SetDuebel(d);
    k.AktualisiereAnkerstangen(true);
    for (const TZubehoerteilLesen& s : k.DuebelAnkerstangen()) a.zubehoer.insert(Utf16ToUtf8(s.ItemName()));
    k.AktualisiereProdukte();
    for (const TProduktLesen& p : k.DuebelProdukte()) {
      a.artikel.insert(Utf16ToUtf8(p.ItemName()));
      k.SetProdukt(p);
      k.AktualisiereZubehoer();
      for (const TZubehoerteilLesen& z : k.ProduktZubehoer()) a.zubehoer.insert(Utf16ToUtf8(z.ItemName()));
    }
  }
  k.SetEingabe(TEingabe());
  return a;
}

Namen Ohne(const Namen& a, const Namen& b) {
  Namen d;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(d, d.end()));
  return d;
}

Namen Menge(const std::vector<std::u16string>& namen) {
  Namen m;
  for (const auto& n : namen) m.insert(Utf16ToUtf8(n));
  return m;
}

// The bytes of a link-table file holding this JSON text.
std::vector<uint8_t> LinkDatei(const std::string& json) {
  std::vector<uint8_t> raw;
  for (char16_t c : Utf8ToUtf16(json)) {
    raw.push_back(static_cast<uint8_t>(c & 0xff));
    raw.push_back(static_cast<uint8_t>(c >> 8));
  }
  return ZlibCompress(raw);
}

std::string Liste(const std::vector<std::string>& werte) {
  std::string t = "[";
  for (size_t i = 0; i < werte.size(); ++i) t += (i ? ", \"" : "\"") + werte[i] + "\"";
  return t + "]";
}

// A GUID's text with one digit replaced by a character that is none.
std::string Beschaedigt(std::string guid) {
  guid[3] = 'X';
  return guid;
}

// A GUID's text with one digit changed to another: still a GUID, naming no
// record of the sample.
std::string Verschoben(std::string guid) {
  guid[3] = guid[3] == '0' ? '1' : '0';
  return guid;
}

// The kinds of record a table's keys and values name, as the details call
// them.
struct Arten {
  std::string schluessel, wert;
};

// Where a damage stands and what it holds: the member of the target key
// written anew from its name and its values' texts, and the refusal the
// details give for it (none for a member that is taken), under which head.
enum class Ort { Wert, Element, Name, NameUnlesbar, Wiederholt };
struct Schaden {
  const char* was;
  Ort ort;
  std::function<std::string(const std::string& name, const std::vector<std::string>& werte)> member;
  std::function<std::string(const std::string& name, const std::vector<std::string>& werte, const Arten& arten)> grund;
  const char* warum = "holding no GUID";
};

std::vector<Schaden> Schaeden() {
  using W = const std::vector<std::string>&;
  using N = const std::string&;
  using A = const Arten&;
  const auto wert = [](const char* was, std::string json, std::string gezeigt) {
    return Schaden{
        was, Ort::Wert, [json](N n, W) { return "\"" + n + "\" : " + json; },
        [gezeigt](N n, W, A) { return "the member \"" + n + "\" holds " + gezeigt + ", not a list of GUIDs"; }};
  };
  // The member's first element replaced.
  const auto erstes = [](std::function<std::string(N, W)> json) {
    return [json](N n, W w) {
      std::string t = "\"" + n + "\" : [" + json(n, w);
      for (size_t i = 1; i < w.size(); ++i) t += ", \"" + w[i] + "\"";
      return t + "]";
    };
  };
  const auto element = [erstes](const char* was, std::function<std::string(W)> json, std::string gezeigt,
                                bool behaelter) {
    return Schaden{
        was, Ort::Element, erstes([json](N, W w) { return json(w); }), [json, gezeigt, behaelter](N n, W w, A) {
          return behaelter ? "an entry of \"" + n + "\" is " + gezeigt + ", not a GUID"
                           : "the entry " + (gezeigt.empty() ? json(w) : gezeigt) + " of \"" + n + "\" is not a GUID";
        }};
  };
  const auto fest = [](std::string t) { return [t](W) { return t; }; };
  // A GUID in place of the first element that names no record of the kind
  // the table links: `gezeigt` gives it from the member's name and values.
  const auto fremd = [erstes](const char* was, std::function<std::string(N, W)> gezeigt, bool andere_art) {
    return Schaden{was, Ort::Element, erstes([gezeigt](N n, W w) { return "\"" + gezeigt(n, w) + "\""; }),
                   [gezeigt, andere_art](N n, W w, A a) {
                     return "the entry \"" + gezeigt(n, w) + "\" of \"" + n + "\" names " +
                            (andere_art ? "an " + a.schluessel + ", not an " + a.wert : "no " + a.wert);
                   },
                   "naming no catalogue record of the kind expected"};
  };
  return {
      // In place of the member's list.
      wert("a string", "\"abc\"", "\"abc\""),
      Schaden{"its first GUID's text alone", Ort::Wert, [](N n, W w) { return "\"" + n + "\" : \"" + w[0] + "\""; },
              [](N n, W w, A) { return "the member \"" + n + "\" holds \"" + w[0] + "\", not a list of GUIDs"; }},
      wert("a number", "5", "5"),
      wert("a number with a fraction", "-0.5", "-0.5"),
      wert("null", "null", "null"),
      wert("true", "true", "true"),
      wert("false", "false", "false"),
      wert("an object", "{\"a\": [1]}", "an object"),
      // In place of the first element of the list.
      element("a string", fest("\"abc\""), "", false),
      element(
          "a damaged GUID", [](W w) { return "\"" + Beschaedigt(w[0]) + "\""; }, "", false),
      element("a number", fest("12"), "", false),
      element("null", fest("null"), "", false),
      element("true", fest("true"), "", false),
      element("false", fest("false"), "", false),
      element("an object", fest("{\"a\": 1}"), "an object", true),
      element(
          "a list", [](W w) { return "[\"" + w[0] + "\"]"; }, "a list", true),
      // A GUID in place of the first element that names no record of the
      // values' kind: one digit of it changed (read back as the record it
      // was), the all-zero GUID, the member's own key (an anchor where an
      // article or a rod is expected, an article where an accessory is).
      fremd(
          "a GUID one digit off", [](N, W w) { return Verschoben(w[0]); }, false),
      fremd(
          "the all-zero GUID", [](N, W) { return GuidToString(Guid{}); }, false),
      fremd(
          "a GUID of a record of another kind", [](N n, W) { return n; }, true),
      // The member's name.
      Schaden{"a damaged GUID as the name", Ort::Name,
              [](N n, W w) { return "\"" + Beschaedigt(n) + "\" : " + Liste(w); },
              [](N n, W, A) { return "the member name \"" + Beschaedigt(n) + "\" is not a GUID"; }},
      Schaden{"a name that is no GUID at all", Ort::NameUnlesbar, [](N, W w) { return "\"x\" : " + Liste(w); },
              [](N, W, A) { return std::string("the member name \"x\" is not a GUID"); }},
      // A name that is a GUID naming no record of the keys' kind: one digit
      // off (read back as the key it was), or the first value's (a record of
      // another kind: whose key it was cannot be told).
      Schaden{"a name one digit off", Ort::Name, [](N n, W w) { return "\"" + Verschoben(n) + "\" : " + Liste(w); },
              [](N n, W, A a) { return "the member name \"" + Verschoben(n) + "\" names no " + a.schluessel; },
              "naming no catalogue record of the kind expected"},
      Schaden{"a name of a record of another kind", Ort::NameUnlesbar,
              [](N, W w) { return "\"" + w[0] + "\" : " + Liste(w); },
              [](N, W w, A a) {
                return "the member name \"" + w[0] + "\" names an " + a.wert + ", not an " + a.schluessel;
              },
              "naming no catalogue record of the kind expected"},
      // The member twice: taken, and a repeat that holds no list refused alone.
      Schaden{"the member twice", Ort::Wiederholt,
              [](N n, W w) { return "\"" + n + "\" : " + Liste(w) + ", \"" + n + "\" : " + Liste(w); },
              [](N, W, A) { return std::string(); }},
      Schaden{"the member twice, once holding a number", Ort::Wiederholt,
              [](N n, W w) { return "\"" + n + "\" : " + Liste(w) + ", \"" + n + "\" : 7"; },
              [](N n, W, A) { return "the member \"" + n + "\" holds 7, not a list of GUIDs"; }},
      // A member beside it with a name that names no record and an empty
      // list: it links nothing, and nothing is refused.
      Schaden{"beside it an empty list under a name that names no record", Ort::Wiederholt,
              [](N n, W w) { return "\"" + n + "\" : " + Liste(w) + ", \"" + Verschoben(n) + "\" : []"; },
              [](N, W, A) { return std::string(); }},
  };
}

// A member of a table that a damage hits, and what the undamaged catalogue
// offers that the damaged one does not, by where the damage stands.
struct Ziel {
  const char* datei;
  const char* schluessel;  // the record whose member it is
  Arten arten;
  Angebot mitglied;  // its member or its name lost: what only it links
  Angebot element;   // its first element lost
  // Its name cannot be read: any record without a member may have been its
  // key, and is named when with its values it would be offered.
  Angebot name_unlesbar;
};

const Namen kStangenM16 = {"SAMPLE AS M16x190", "SAMPLE AS M16x250", "SAMPLE AS M16x300"};
const Namen kArtikelEaM16 = {"SAMPLE EA M16x125/15", "SAMPLE EA M16x150/40", "SAMPLE EA M16x210/100"};

const std::vector<Ziel> kZiele = {
    // Its only article, the mortar the other bonded anchors offer too: the
    // anchor goes, with its rods.
    {"Duebel_Produkte.db",
     "SAMPLE BA M16",
     {"anchor", "article"},
     {{"SAMPLE BA M16"}, {}, kStangenM16},
     {{"SAMPLE BA M16"}, {}, kStangenM16},
     {{"SAMPLE BA M16", "SAMPLE EA-X M8"}, {}, kStangenM16}},
    // Three articles of its own.
    {"Duebel_Produkte.db",
     "SAMPLE EA M16",
     {"anchor", "article"},
     {{"SAMPLE EA M16"}, kArtikelEaM16, {}},
     {{}, {"SAMPLE EA M16x125/15"}, {}},
     {{"SAMPLE EA M16", "SAMPLE EA-X M8"}, kArtikelEaM16, {}}},
    {"Duebel_Ankerstange.db",
     "SAMPLE BA M16",
     {"anchor", "anchor rod"},
     {{"SAMPLE BA M16"}, {}, kStangenM16},
     {{}, {}, {"SAMPLE AS M16x190"}},
     {{"SAMPLE BA M16", "SAMPLE BA M30"}, {}, kStangenM16}},
    {"Produkte_Zubehoer.db",
     "SAMPLE BM 300",
     {"article", "accessory"},
     {{}, {}, {"SAMPLE BR"}},
     {{}, {}, {"SAMPLE BR"}},
     {{}, {}, {"SAMPLE BR"}}},
};

using testing::Meldung;

class SampleCatalogueDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(VELTA_SAMPLE_DATEN_DIR)) {
      fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    ASSERT_TRUE(duebel_.LoadFrom_File((dir_ / "Duebel.db").string(), u"", false));
    ASSERT_TRUE(produkte_.LoadFrom_File((dir_ / "Produkte.db").string(), u"", false));
    ASSERT_TRUE(zubehoer_.LoadFrom_File((dir_ / "Zubehoer.db").string(), u"", false));
    ungeschaedigt_ = Laden();
    ASSERT_TRUE(meldungen_.empty());
    ASSERT_EQ(ungeschaedigt_.duebel.size(), 15u);
  }
  Angebot Laden() {
    TKatalogAuswahl k;
    k.LadeKatalog(dir_.path());
    bericht_ = k.KatalogBericht();
    return Angeboten(k);
  }

  // The GUID text of the record of that name in any list.
  std::string GuidVon(const std::string& name) const {
    for (int32_t i = 0; i < duebel_.Count(); ++i) {
      if (Utf16ToUtf8(duebel_.Record(i).KurzBezeichnung()) == name) return GuidToString(duebel_.Record(i).GUID());
    }
    for (int32_t i = 0; i < produkte_.Count(); ++i) {
      if (Utf16ToUtf8(produkte_.Record(i).ItemName()) == name) return GuidToString(produkte_.Record(i).GUID());
    }
    ADD_FAILURE() << "no record " << name;
    return {};
  }

  // The names in the order of their records in the files.
  std::string InDateiOrdnung(const Namen& namen, int art) const {
    std::vector<std::string> reihe;
    const auto nimm = [&](const std::u16string& n) {
      const std::string s = Utf16ToUtf8(n);
      if (namen.count(s) != 0 && std::find(reihe.begin(), reihe.end(), s) == reihe.end()) reihe.push_back(s);
    };
    for (int32_t i = 0; art == 0 && i < duebel_.Count(); ++i) nimm(duebel_.Record(i).KurzBezeichnung());
    for (int32_t i = 0; art == 1 && i < produkte_.Count(); ++i) nimm(produkte_.Record(i).ItemName());
    for (int32_t i = 0; art == 2 && i < zubehoer_.Count(); ++i) nimm(zubehoer_.Record(i).ItemName());
    std::string t;
    for (const std::string& n : reihe) t += (t.empty() ? "" : ", ") + n;
    return t;
  }

  // The English message that names these losses.
  std::string Erwartet(const std::vector<std::string>& zeilen, const Angebot& weg) const {
    std::string m = "Part of the anchor catalogue is damaged; what cannot be read is left out.";
    for (const std::string& z : zeilen) m += "\n" + z;
    if (!weg.duebel.empty()) m += "\nThese anchors cannot be offered: " + InDateiOrdnung(weg.duebel, 0) + ".";
    if (!weg.artikel.empty()) m += "\nThese articles cannot be offered: " + InDateiOrdnung(weg.artikel, 1) + ".";
    if (!weg.zubehoer.empty()) {
      m += "\nThese anchor rods and accessories cannot be offered: " + InDateiOrdnung(weg.zubehoer, 2) + ".";
    }
    return m +
           "\n\nTo repair the catalogue, install the program again or its latest update. The details name the damaged "
           "files and entries.";
  }

  velta::testing::TempDir dir_;
  testing::MeldungsFaenger faenger_{kEnglish};
  std::vector<Meldung>& meldungen_ = faenger_.meldungen;
  TDuebelListe duebel_;
  TProduktListe produkte_;
  TZubehoerListe zubehoer_;
  Angebot ungeschaedigt_;
  TKatalogBericht bericht_;
};

// Each kind of value at each place, in each link table: the entry is refused
// with its key and table, what the damage took is exactly what the message
// names (each once), and nothing else is named. Such values used to be
// skipped silently ("SAMPLE BA M16" lost unnamed); a damaged key named
// anchors never offered ("SAMPLE EA-X M8", "SAMPLE BA M30").
TEST_F(SampleCatalogueDamage, EachDamagedEntryIsRefusedAndWhatItTookIsNamed) {
  for (const Ziel& ziel : kZiele) {
    const fs::path datei = dir_ / ziel.datei;
    const std::vector<uint8_t> gut = platform::ReadFileBytes(datei);
    LinkTable tabelle;
    tabelle.LoadFromFile(datei);
    const std::string schluessel = GuidVon(ziel.schluessel);
    for (const Schaden& s : Schaeden()) {
      SCOPED_TRACE(std::string(ziel.datei) + ", " + ziel.schluessel + ": " + s.was);
      // The table's text with the target's member written as the damage says.
      std::string json = "{";
      std::vector<std::string> werte;
      for (const auto& [key, list] : tabelle.Data()) {
        std::vector<std::string> texte;
        for (const Guid& g : list) texte.push_back(GuidToString(g));
        const std::string name = GuidToString(key);
        json += (json.size() > 1 ? ",\n" : "") +
                (name == schluessel ? s.member(name, texte) : "\"" + name + "\" : " + Liste(texte));
        if (name == schluessel) werte = texte;
      }
      ASSERT_FALSE(werte.empty());
      platform::WriteFileAtomic(datei, LinkDatei(json + "}"));
      meldungen_.clear();
      const Angebot beschaedigt = Laden();
      platform::WriteFileAtomic(datei, gut);

      const Angebot erwartet = s.ort == Ort::Wiederholt     ? Angebot{}
                               : s.ort == Ort::Element      ? ziel.element
                               : s.ort == Ort::NameUnlesbar ? ziel.name_unlesbar
                                                            : ziel.mitglied;
      // What the damage took from the offer.
      const Angebot weg{Ohne(ungeschaedigt_.duebel, beschaedigt.duebel),
                        Ohne(ungeschaedigt_.artikel, beschaedigt.artikel),
                        Ohne(ungeschaedigt_.zubehoer, beschaedigt.zubehoer)};
      EXPECT_TRUE(Ohne(beschaedigt.duebel, ungeschaedigt_.duebel).empty());
      // A name that cannot be read may have been any anchor's that has no
      // member: those it would make offered are named too, though the
      // sample offered them not ("SAMPLE EA-X M8", "SAMPLE BA M30").
      const Namen nie_angeboten = Ohne(erwartet.duebel, ungeschaedigt_.duebel);
      EXPECT_EQ(weg.duebel, Ohne(erwartet.duebel, nie_angeboten));
      EXPECT_EQ(weg.artikel, erwartet.artikel);
      EXPECT_EQ(weg.zubehoer, erwartet.zubehoer);
      EXPECT_FALSE(bericht_.keine_duebel);
      EXPECT_TRUE(bericht_.dateien.empty());
      EXPECT_EQ(Menge(bericht_.duebel), erwartet.duebel);
      EXPECT_EQ(Menge(bericht_.artikel), erwartet.artikel);
      EXPECT_EQ(Menge(bericht_.zubehoer), erwartet.zubehoer);
      EXPECT_EQ(bericht_.duebel.size() + bericht_.artikel.size() + bericht_.zubehoer.size(),
                erwartet.duebel.size() + erwartet.artikel.size() + erwartet.zubehoer.size());

      const std::string grund = s.grund(schluessel, werte, ziel.arten);
      if (grund.empty()) {
        EXPECT_TRUE(meldungen_.empty());
        continue;
      }
      ASSERT_EQ(meldungen_.size(), 1u);
      EXPECT_EQ(meldungen_[0].text, Erwartet({}, erwartet));
      EXPECT_NE((meldungen_[0].details + "\n")
                    .find("The link table \"" + std::string(ziel.datei) + "\": one entry is refused for " + s.warum +
                          ":\n" + grund + "\n"),
                std::string::npos)
          << meldungen_[0].details;
    }
  }
}

// A link table that cannot be read at all: what it held is not known, so
// the message names nothing that only it could have offered (which may
// never have been offered: "SAMPLE BA M30" has no rod in the sample, and
// an unreadable rod table named it) and says instead what can no longer be
// offered at all. With "Duebel_Produkte.db" no anchor is left (sixteen
// anchors were named where fifteen were offered); without the rods' table
// no rod and no anchor that needs one; without the accessories' table no
// accessory. What the sample offered and no longer offers is exactly what
// those lines say.
TEST_F(SampleCatalogueDamage, AnUnreadableLinkTableSaysWhatCanNoLongerBeOfferedAndNamesNothingUnknown) {
  const Namen bonded = {"SAMPLE BA M8",  "SAMPLE BA M10", "SAMPLE BA M12",
                        "SAMPLE BA M16", "SAMPLE BA M20", "SAMPLE BA M24"};
  Namen stangen, zubehoer;
  for (int32_t i = 0; i < zubehoer_.Count(); ++i) {
    const std::string n = Utf16ToUtf8(zubehoer_.Record(i).ItemName());
    (n.starts_with("SAMPLE AS ") ? stangen : zubehoer).insert(n);
  }
  ASSERT_EQ(stangen.size(), 18u);
  struct Fall {
    const char* datei;
    Angebot weg;        // what the sample offered and no longer offers
    const char* zeile;  // what the message says of it
  };
  const std::vector<Fall> faelle = {
      {"Duebel_Produkte.db", ungeschaedigt_, "No anchor can be offered."},
      {"Duebel_Ankerstange.db", {bonded, {}, stangen}, "No anchor rod can be offered, nor an anchor that needs one."},
      {"Produkte_Zubehoer.db", {{}, {}, {"SAMPLE BR"}}, "No accessory can be offered."},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.datei);
    const fs::path datei = dir_ / f.datei;
    const std::vector<uint8_t> gut = platform::ReadFileBytes(datei);
    platform::WriteFileAtomic(datei, std::vector<uint8_t>{'d', 'a', 'm', 'a', 'g', 'e', 'd'});
    meldungen_.clear();
    const Angebot beschaedigt = Laden();
    platform::WriteFileAtomic(datei, gut);
    EXPECT_EQ(Ohne(ungeschaedigt_.duebel, beschaedigt.duebel), f.weg.duebel);
    EXPECT_EQ(Ohne(ungeschaedigt_.artikel, beschaedigt.artikel), f.weg.artikel);
    EXPECT_EQ(Ohne(ungeschaedigt_.zubehoer, beschaedigt.zubehoer), f.weg.zubehoer);
    // What the line says holds of the catalogue as loaded.
    const std::string name = f.datei;
    for (const std::string& n : beschaedigt.zubehoer) {
      EXPECT_FALSE(name == "Duebel_Ankerstange.db" && stangen.count(n) != 0) << n;
      EXPECT_FALSE(name == "Produkte_Zubehoer.db" && zubehoer.count(n) != 0) << n;
    }
    EXPECT_TRUE(name != "Duebel_Produkte.db" || beschaedigt.duebel.empty());
    EXPECT_TRUE(bericht_.duebel.empty());
    EXPECT_TRUE(bericht_.artikel.empty());
    EXPECT_TRUE(bericht_.zubehoer.empty());
    ASSERT_EQ(meldungen_.size(), 1u);
    EXPECT_EQ(meldungen_[0].text,
              Erwartet({"The catalogue file " + std::string(f.datei) + " cannot be read.", f.zeile}, Angebot{}));
  }
}

}  // namespace
}  // namespace sample_catalogue_damage_test
}  // namespace velta::design
