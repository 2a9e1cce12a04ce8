// Builds the sample installation's catalogue from the readable sources in
// data/sources: the catalogue lists "Duebel.db", "Produkte.db",
// "Zubehoer.db" and "Profile.db", the three link tables and simple JPEG
// pictures, written with the system's own object-store and link-table code.
//
//   generate_sample_data <anchors.json> <profiles.json> <Daten folder> <Bilder folder>
//
// The output is the same for the same sources: GUIDs derive from the records'
// keys and nothing depends on the time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// libjpeg needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "design/model/catalogue.h"
#include "design/model/catalogue_loader.h"
#include "design/model/link_tables.h"
#include "design/services/shared_folders.h"
#include "objectstore/settings.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

using nlohmann::json;
using namespace velta::design;
namespace fs = std::filesystem;

// Ends the run from any depth: the exception travels up to main, which prints the message and
// returns 1.
[[noreturn]] void Fail(const std::string& msg) { throw std::runtime_error(msg); }

// The JSON sources hold UTF-8 and the records take UTF-16, so each text passes through here on its
// way into a record.
std::u16string U16(const std::string& s) { return velta::platform::Utf8ToUtf16(s); }

// ---- stable GUIDs ---------------------------------------------------------------------------

uint64_t Fnv1a(const std::string& s, uint64_t seed) {
  // An empty string returns the seed itself. Two seeds give two different hashes of one text,
  // which GuidOfKey relies on.
  uint64_t h = seed;
  // The bytes are read as unsigned: a signed char from a non-ASCII letter would be sign-extended
  // and flip the upper 56 bits too, giving other values where char is signed.
  for (unsigned char c : s) {
    h ^= c;
    // The product wraps modulo 2^64, which is well defined for an unsigned type and part of the
    // hash.
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Depends on the key alone, not on the kind of record or its place in the source. Changing the
// prefix, a seed or the byte order changes every GUID in the output, and with them the links
// between the files.
Guid GuidOfKey(const std::string& key) {
  const std::string text = "velta-sample-catalogue:" + key;
  const uint64_t a = Fnv1a(text, 0xcbf29ce484222325ULL);
  // The second seed is the first with its 32-bit halves swapped, so that the two halves of the
  // GUID come from different hashes of the same text.
  const uint64_t b = Fnv1a(text, 0x84222325cbf29ce4ULL);
  Guid g;
  for (int i = 0; i < 8; ++i) {
    // The shifts run 56, 48, down to 0, so the highest byte comes first whatever the byte order of
    // the host.
    g.bytes[i] = static_cast<uint8_t>(a >> (56 - 8 * i));
    g.bytes[8 + i] = static_cast<uint8_t>(b >> (56 - 8 * i));
  }
  // The upper four bits are replaced and the lower four kept: 0xAB becomes 0x4B. In byte 8 only
  // the top two bits are fixed, so 0xFF becomes 0xBF.
  g.bytes[6] = static_cast<uint8_t>((g.bytes[6] & 0x0F) | 0x40);  // version 4
  g.bytes[8] = static_cast<uint8_t>((g.bytes[8] & 0x3F) | 0x80);  // variant
  return g;
}

// ---- value names ----------------------------------------------------------------------------

enum class Kind { Double, Integer, Boolean, Text, Multilang, Enum };
// Ties a name in the JSON to the record's value id and to the way the JSON value must be read.
// SetValue follows this kind and not the type found in the source.
struct Field {
  int32_t id;
  Kind kind;
};

// All enumerations share this one table, keyed by the value's name, so a name must be unique
// across them: a map keeps only one of two entries with the same key. A new value can be used in
// the sources only after it is entered here.
const std::map<std::string, int32_t>& EnumValues() {
  static const std::map<std::string, int32_t> m = {{"mtNone", CommonTypes::mtNone},
                                                   {"mtVerzinkt_46", CommonTypes::mtVerzinkt_46},
                                                   {"mtVerzinkt_48", CommonTypes::mtVerzinkt_48},
                                                   {"mtVerzinkt_56", CommonTypes::mtVerzinkt_56},
                                                   {"mtVerzinkt_58", CommonTypes::mtVerzinkt_58},
                                                   {"mtVerzinkt_88", CommonTypes::mtVerzinkt_88},
                                                   {"mtA4_50", CommonTypes::mtA4_50},
                                                   {"mtA4_70", CommonTypes::mtA4_70},
                                                   {"mtA4_80", CommonTypes::mtA4_80},
                                                   {"mtHCR_50", CommonTypes::mtHCR_50},
                                                   {"mtHCR_70", CommonTypes::mtHCR_70},
                                                   {"mtBSt500S", CommonTypes::mtBSt500S},
                                                   {"mokNone", mokNone},
                                                   {"mokVerzinkt", mokVerzinkt},
                                                   {"mokA4", mokA4},
                                                   {"mokHCR", mokHCR},
                                                   {"bvETAG001CA", bvETAG001CA},
                                                   {"bvTR029", bvTR029},
                                                   {"dtNone", dtNone},
                                                   {"dtSpreizKraft", dtSpreizKraft},
                                                   {"dtSpreizWeg", dtSpreizWeg},
                                                   {"dtVerbund", dtVerbund},
                                                   {"dtHinterschnitt", dtHinterschnitt},
                                                   {"pgNone", pgNone},
                                                   {"pgMetallduebel", pgMetallduebel},
                                                   {"pgChemischeBefestigung", pgChemischeBefestigung},
                                                   {"pgBohrer_Trennscheibe_Bit", pgBohrer_Trennscheibe_Bit}};
  return m;
}

// The values of an anchor that the sources give by name. The tau and fire rows are not here,
// because AddDuebel spreads their arrays over several ids.
const std::map<std::string, Field>& DuebelFelder() {
  using namespace DuebelId;
  // The using-directive stays inside the function because the id namespaces share names: hef is a
  // Double here but an Integer in the tables of articles and accessories, each with the id of its
  // own namespace.
  static const std::map<std::string, Field> m = {
      {"KurzBezeichnung", {KurzBezeichnung, Kind::Text}},
      {"Material", {Material, Kind::Enum}},
      {"d", {d, Kind::Double}},
      {"Bemessungsverfahren", {Bemessungsverfahren, Kind::Enum}},
      {"Bilddateiname", {Bilddateiname, Kind::Text}},
      {"Typ", {Typ, Kind::Enum}},
      {"Zulassung", {Zulassung, Kind::Text}},
      {"Zulassungsdatei", {Zulassungsdatei, Kind::Multilang}},
      {"TechnischeDaten", {TechnischeDaten, Kind::Multilang}},
      {"Sicherheitsbestimmungen", {Sicherheitsbestimmungen, Kind::Multilang}},
      {"MaterialOhneKlasse", {MaterialOhneKlasse, Kind::Enum}},
      {"Konformitaetszertifikat", {Konformitaetszertifikat, Kind::Multilang}},
      {"FuerGerissen", {FuerGerissen, Kind::Boolean}},
      {"FuerWassergefuellt", {FuerWassergefuellt, Kind::Boolean}},
      {"FuerTemperatur40_24", {FuerTemperatur40_24, Kind::Boolean}},
      {"FuerTemperatur60_43", {FuerTemperatur60_43, Kind::Boolean}},
      {"FuerTemperatur72_43", {FuerTemperatur72_43, Kind::Boolean}},
      {"FuerTemperatur80_50", {FuerTemperatur80_50, Kind::Boolean}},
      {"FuerFeuer", {FuerFeuer, Kind::Boolean}},
      {"FuerTemperatur120_72", {FuerTemperatur120_72, Kind::Boolean}},
      {"hef", {hef, Kind::Double}},
      {"hef_max", {hef_max, Kind::Double}},
      {"hmin", {hmin, Kind::Double}},
      {"hmin_Formel", {hmin_Formel, Kind::Text}},
      {"smin", {smin, Kind::Double}},
      {"cmin", {cmin, Kind::Double}},
      {"do_", {do_, Kind::Double}},
      {"df", {df, Kind::Double}},
      {"cmin_fuer_smin", {cmin_fuer_smin, Kind::Double}},
      {"smin_fuer_cmin", {smin_fuer_cmin, Kind::Double}},
      {"NRks", {NRks, Kind::Double}},
      {"NRkp_cr", {NRkp_cr, Kind::Double}},
      {"NRkp_ucr", {NRkp_ucr, Kind::Double}},
      {"VRks", {VRks, Kind::Double}},
      {"MRks0", {MRks0, Kind::Double}},
      {"scrN_Formel", {scrN_Formel, Kind::Text}},
      {"ccrN_Formel", {ccrN_Formel, Kind::Text}},
      {"ccrsp_Formel", {ccrsp_Formel, Kind::Text}},
      {"ccrsp_hGG_Formel", {ccrsp_hGG_Formel, Kind::Text}},
      {"scrsp_Formel", {scrsp_Formel, Kind::Text}},
      {"lf", {lf, Kind::Double}},
      {"dnom", {dnom, Kind::Double}},
      {"GammaMsN", {GammaMsN, Kind::Double}},
      {"GammaMp", {GammaMp, Kind::Double}},
      {"GammaMp_Wasser", {GammaMp_Wasser, Kind::Double}},
      {"GammaMsV", {GammaMsV, Kind::Double}},
      {"GammaMsV_Hebelarm", {GammaMsV_Hebelarm, Kind::Double}},
      {"GammaMcp", {GammaMcp, Kind::Double}},
      {"k", {k, Kind::Double}},
      {"Psi_c_25_30", {Psi_c_25_30, Kind::Double}},
      {"Psi_c_30_37", {Psi_c_30_37, Kind::Double}},
      {"Psi_c_35_45", {Psi_c_35_45, Kind::Double}},
      {"Psi_c_40_50", {Psi_c_40_50, Kind::Double}},
      {"Psi_c_45_55", {Psi_c_45_55, Kind::Double}},
      {"Psi_c_50_60", {Psi_c_50_60, Kind::Double}}};
  return m;
}

// Used together with the table of articles or of accessories. Anchors are applied without it, so a
// Bezeichnung or Info in an anchor's source is an unknown name and stops the run.
const std::map<std::string, Field>& ItemFelder() {
  static const std::map<std::string, Field> m = {{"Bezeichnung", {DBItemId::Bezeichnung, Kind::Multilang}},
                                                 {"Info", {DBItemId::Info, Kind::Text}},
                                                 {"ProduktGruppe", {DBItemId::ProduktGruppe, Kind::Enum}}};
  return m;
}

// The lengths are whole numbers here, unlike those of the anchors. ItemName is missing because
// AddArtikel sets it itself.
const std::map<std::string, Field>& ProduktFelder() {
  using namespace ProduktId;
  static const std::map<std::string, Field> m = {{"Bestellnummer", {Bestellnummer, Kind::Text}},
                                                 {"Laenge", {Laenge, Kind::Integer}},
                                                 {"h0", {h0, Kind::Integer}},
                                                 {"tfix", {tfix, Kind::Integer}},
                                                 {"hef", {hef, Kind::Integer}},
                                                 {"VE_Stueck", {VE_Stueck, Kind::Integer}},
                                                 {"VE_Sammelkarton", {VE_Sammelkarton, Kind::Integer}},
                                                 {"VE_Palette", {VE_Palette, Kind::Integer}},
                                                 {"KartuschenGroesse", {KartuschenGroesse, Kind::Integer}},
                                                 {"Bilddateiname", {Bilddateiname, Kind::Text}},
                                                 {"Katalog", {Katalog, Kind::Multilang}}};
  return m;
}

// Serves both the accessories and the anchor rods. For rods, Durchmesser and Laenge are needed
// beyond their own fields, since AddStangen builds the names from them.
const std::map<std::string, Field>& ZubehoerFelder() {
  using namespace ZubehoerId;
  static const std::map<std::string, Field> m = {{"Bestellnummer", {Bestellnummer, Kind::Text}},
                                                 {"VE_Stueck", {VE_Stueck, Kind::Integer}},
                                                 {"VE_Sammelkarton", {VE_Sammelkarton, Kind::Integer}},
                                                 {"VE_Palette", {VE_Palette, Kind::Integer}},
                                                 {"Bilddateiname", {Bilddateiname, Kind::Text}},
                                                 {"Aktiv", {Aktiv, Kind::Boolean}},
                                                 {"Durchmesser", {Durchmesser, Kind::Integer}},
                                                 {"Laenge", {Laenge, Kind::Integer}},
                                                 {"tfix", {tfix, Kind::Integer}},
                                                 {"hef", {hef, Kind::Integer}},
                                                 {"UeberstandsLaenge", {UeberstandsLaenge, Kind::Integer}},
                                                 {"Material", {Material, Kind::Enum}}};
  return m;
}

// R: a writable catalogue record (TDuebel, TProdukt, TZubehoerteil).
template <typename R>
void SetValue(R& r, const std::string& name, const Field& f, const json& v) {
  try {
    // The conversions check the JSON type: a string where a Double is expected throws a
    // json::exception, which the handler below turns into a message with the value's name.
    switch (f.kind) {
      case Kind::Double: r.SetDouble(f.id, v.get<double>()); break;
      // The JSON library converts between number types without an error, so 12.7 in the source is
      // stored as 12. A Double field likewise accepts a plain 12.
      case Kind::Integer: r.SetInteger(f.id, v.get<int32_t>()); break;
      case Kind::Boolean: r.SetBoolean(f.id, v.get<bool>()); break;
      case Kind::Text: r.SetString(f.id, U16(v.get<std::string>())); break;
      case Kind::Multilang: {
        const auto parts = v.get<std::vector<std::string>>();
        // The order is German, English, Bulgarian, Dutch, as in ArtikelBezeichnung. A language
        // without text still needs its place in the array, as an empty string.
        if (parts.size() != 4) Fail(name + ": a multilingual text has four parts");
        r.SetStringMultilang(f.id, {U16(parts[0]), U16(parts[1]), U16(parts[2]), U16(parts[3])});
        break;
      }
      case Kind::Enum: {
        // Enumerations are written by name in the sources; a bare number is not a string and fails
        // in the conversion before the lookup.
        const auto it = EnumValues().find(v.get<std::string>());
        if (it == EnumValues().end()) Fail(name + ": unknown value " + v.dump());
        r.SetInteger(f.id, it->second);
        break;
      }
    }
  } catch (const json::exception& e) {
    // The library's message does not say which value was being set, so the name is put in front.
    // The Fail calls inside the try block throw a runtime_error, which this handler does not
    // catch, so their messages pass unchanged.
    Fail(name + ": " + e.what());
  }
}

// Applies every value of obj whose name one of the tables knows; names in
// `skip` are handled by the caller; any other name is an error.
template <typename R>
void Apply(R& r, const json& obj, std::initializer_list<const std::map<std::string, Field>*> tables,
           const std::set<std::string>& skip) {
  // The library keeps an object's members sorted by name, so values are set in that order and not
  // in the order of the source text.
  for (const auto& [name, value] : obj.items()) {
    // A name that starts with an underscore is passed over without an error, which leaves room for
    // remarks in the sources.
    if (name.starts_with("_") || skip.count(name)) continue;
    bool done = false;
    for (const auto* t : tables) {
      // The first table that knows the name wins. The tables passed together have no name in
      // common, and a new entry should keep it so.
      if (const auto it = t->find(name); it != t->end()) {
        SetValue(r, name, it->second, value);
        done = true;
        break;
      }
    }
    // A misspelt name stops the run here; otherwise its value would be missing from the catalogue
    // without notice.
    if (!done) Fail("unknown value name " + name);
  }
}

// ---- catalogue ------------------------------------------------------------------------------

struct Katalog {
  TDuebelListe duebel;
  TProduktListe produkte;
  TZubehoerListe zubehoer;
  TMapping_Duebel_Produkt duebel_produkt;
  TMapping_Duebel_Ankerstange duebel_stange;
  TMapping_Produkt_Zubehoerteil produkt_zubehoer;
  // One key space for rods, accessories, articles and anchors together. It has to be common,
  // because a rod and an article with the same key would get the same GUID.
  std::map<std::string, Guid> keys;
  // Picture file names in UTF-8. Many records may name the same picture; the set keeps it once, so
  // it is drawn once.
  std::set<std::string> bilder;
};

// Gives a new record its GUID and registers the key for Ref. Call it exactly once for each record:
// a second call with the same object fails as a duplicate. An object without a key throws from
// at().
Guid Key(Katalog& k, const json& obj) {
  const std::string key = obj.at("key").get<std::string>();
  if (k.keys.count(key)) Fail("key used twice: " + key);
  const Guid g = GuidOfKey(key);
  k.keys[key] = g;
  return g;
}

// Finds only keys that are already registered, which is why Run adds the records in a fixed order.
// Computing the GUID from the key directly would give the same value but let a misspelt key become
// a link to nothing.
Guid Ref(const Katalog& k, const std::string& key) {
  const auto it = k.keys.find(key);
  if (it == k.keys.end()) Fail("unknown key " + key);
  return it->second;
}

// Reads the name back from the record, so it must run after all values are applied. A record
// without a picture adds nothing.
void NoteBild(Katalog& k, const TRecordLeser& r, int32_t id) {
  const std::u16string name = r.GetString(id);
  if (name.empty()) return;
  // The name is later joined to the picture folder; one with a folder part would place the file
  // somewhere else.
  if (!velta::platform::IsPlainFileName(name)) Fail("picture name is not a plain file name");
  k.bilder.insert(velta::platform::Utf16ToUtf8(name));
}

// The four-language designation of an article made from its item name.
TText ArtikelBezeichnung(const std::string& item_name, TProduktGruppe gruppe) {
  std::string rest = item_name;
  // Cuts the 7 characters of the marker so that it does not appear twice: "SAMPLE M8x70" leaves
  // "M8x70" and gives "SAMPLE Bolzenanker M8x70" as the German text.
  if (rest.starts_with("SAMPLE ")) rest = rest.substr(7);
  static const char* const metall[] = {"Bolzenanker", "bolt anchor", "анкерен болт", "boltanker"};
  static const char* const sonst[] = {"Artikel", "article", "артикул", "artikel"};
  const char* const* w = gruppe == pgMetallduebel ? metall : sonst;
  TText t;
  for (int i = 0; i < 4; ++i) t[i] = U16(std::string("SAMPLE ") + w[i] + " " + rest);
  return t;
}

// zu_duebel is the anchor the article belongs to, or null for a shared article, which anchors link
// to later by its key. With an anchor, its GUID and picture name must be set before the call.
void AddArtikel(Katalog& k, const json& a, const TDuebel* zu_duebel) {
  // The record is never handed back to the list, so the code relies on the setters of p reaching
  // the list's own record. The same holds for the other records added below.
  TProdukt p = k.produkte.AddProdukt();
  p.SetGUID(Key(k, a));
  const std::string item = a.at("ItemName").get<std::string>();
  p.SetItemName(U16(item));
  // The group and the anchor's picture are defaults: they are set before Apply so that the
  // article's own ProduktGruppe or Bilddateiname replaces them.
  p.SetProduktGruppe(pgMetallduebel);
  if (zu_duebel) p.SetString(ProduktId::Bilddateiname, zu_duebel->Bilddateiname());
  Apply(p, a, {&ItemFelder(), &ProduktFelder()}, {"key", "ItemName"});
  // Comes after Apply because the wording depends on the final product group, which the source may
  // have changed.
  if (!a.contains("Bezeichnung")) p.SetBezeichnung(ArtikelBezeichnung(item, p.ProduktGruppe()));
  NoteBild(k, p, ProduktId::Bilddateiname);
  if (zu_duebel) k.duebel_produkt.Connect(zu_duebel->GUID(), p.GUID());
}

// Each rod takes the common values first and then its own, so an own value wins. Names and order
// number are derived from the size and not read from the source.
void AddStangen(Katalog& k, const json& rods) {
  const json& common = rods.at("common");
  for (const json& r : rods.at("items")) {
    TZubehoerteil z = k.zubehoer.AddZubehoerteil();
    z.SetGUID(Key(k, r));
    // Nothing is skipped here, so a key among the common values is an error; it could only belong
    // to one rod.
    Apply(z, common, {&ItemFelder(), &ZubehoerFelder()}, {});
    Apply(z, r, {&ItemFelder(), &ZubehoerFelder()}, {"key"});
    // Needs both Apply calls done, since diameter and length may come from either. With 12 and 160
    // it gives "M12x160", the item name "SAMPLE AS M12x160" and the order number "S-AS-12-160". An
    // order number or designation given in the source is overwritten below.
    const std::string groesse = "M" + std::to_string(z.Durchmesser()) + "x" + std::to_string(z.Laenge());
    z.SetItemName(U16("SAMPLE AS " + groesse));
    z.SetString(ZubehoerId::Bestellnummer,
                U16("S-AS-" + std::to_string(z.Durchmesser()) + "-" + std::to_string(z.Laenge())));
    z.SetBezeichnung({U16("SAMPLE Ankerstange " + groesse), U16("SAMPLE anchor rod " + groesse),
                      U16("SAMPLE анкерен прът " + groesse), U16("SAMPLE ankerstang " + groesse)});
    NoteBild(k, z, ZubehoerId::Bilddateiname);
  }
}

// Unlike rods, these carry their item name in the source, and it is required. No designation is
// made up when Bezeichnung is absent.
void AddZubehoer(Katalog& k, const json& list) {
  for (const json& a : list) {
    TZubehoerteil z = k.zubehoer.AddZubehoerteil();
    z.SetGUID(Key(k, a));
    z.SetItemName(U16(a.at("ItemName").get<std::string>()));
    Apply(z, a, {&ItemFelder(), &ZubehoerFelder()}, {"key", "ItemName"});
    NoteBild(k, z, ZubehoerId::Bilddateiname);
  }
}

// Rods and shared articles must be in the catalogue already, because the anchor is linked to them
// by key. Its own articles are created at the end, when the values they take over are complete.
void AddDuebel(Katalog& k, const json& common, const json& member) {
  TDuebel d = k.duebel.AddDuebel();
  d.SetGUID(Key(k, member));
  const std::set<std::string> skip = {"key", "articles", "articles_shared", "rods", "tau", "fire"};
  // The family's values go first so that the member can replace single ones.
  Apply(d, common, {&DuebelFelder()}, skip);
  Apply(d, member, {&DuebelFelder()}, skip);
  NoteBild(k, d, DuebelId::Bilddateiname);
  if (!d.KurzBezeichnung().starts_with(u"SAMPLE")) Fail("every anchor is marked SAMPLE");

  // The family's block comes before the member's. A tau or fire given in both ends with the
  // member's numbers, while the links from both are added.
  for (const json* src : {&common, &member}) {
    if (src->contains("tau")) {
      // Temperature ranges 40/24, 60/43, 72/43, 80/50, 120/72.
      struct Reihe {
        const char* name;
        // The ids are listed one by one, in the order of the temperature ranges, so nothing
        // depends on their numbering. The third value of the row cr goes to TauRk_cr_72_43.
        int32_t ids[5];
      };
      using namespace DuebelId;
      const Reihe reihen[] = {
          {"ucr", {TauRk_ucr_40_24, TauRk_ucr_60_43, TauRk_ucr_72_43, TauRk_ucr_80_50, TauRk_ucr_120_72}},
          {"cr", {TauRk_cr_40_24, TauRk_cr_60_43, TauRk_cr_72_43, TauRk_cr_80_50, TauRk_cr_120_72}},
          {"ucr_wet",
           {TauRk_ucr_40_24_Wasser, TauRk_ucr_60_43_Wasser, TauRk_ucr_72_43_Wasser, TauRk_ucr_80_50_Wasser,
            TauRk_ucr_120_72_Wasser}},
          {"cr_wet",
           {TauRk_cr_40_24_Wasser, TauRk_cr_60_43_Wasser, TauRk_cr_72_43_Wasser, TauRk_cr_80_50_Wasser,
            TauRk_cr_120_72_Wasser}}};
      const json& tau = src->at("tau");
      // Together with the at() calls below this admits exactly the four names: a missing row
      // throws there, and an extra one makes the count wrong.
      if (tau.size() != 4) Fail("tau has the four rows ucr, cr, ucr_wet, cr_wet");
      for (const Reihe& r : reihen) {
        const auto werte = tau.at(r.name).get<std::vector<double>>();
        if (werte.size() != 5) Fail(std::string("tau.") + r.name + " has five values");
        for (int i = 0; i < 5; ++i) d.SetDouble(r.ids[i], werte[i]);
      }
    }
    if (src->contains("fire")) {
      using namespace DuebelId;
      // Holds only the first id of each row. The loop below adds 0 to 3 to it, so the four ids of
      // a row must be consecutive numbers; the third value of NRks goes to NRks_fi30 + 2.
      // Renumbering these ids would need a full list as for tau.
      const std::pair<const char*, int32_t> reihen[] = {
          {"NRks", NRks_fi30}, {"NRkp", NRkp_fi30}, {"NRkc", NRkc_fi30}, {"VRks", VRks_fi30}, {"MRks0", MRks0_fi30}};
      const json& fire = src->at("fire");
      if (fire.size() != 5) Fail("fire has the five rows NRks, NRkp, NRkc, VRks, MRks0");
      for (const auto& [name, basis] : reihen) {
        const auto werte = fire.at(name).get<std::vector<double>>();
        if (werte.size() != 4) Fail(std::string("fire.") + name + " has four values");
        for (int i = 0; i < 4; ++i) d.SetDouble(basis + i, werte[i]);
      }
    }
    if (src->contains("articles_shared")) {
      for (const json& key : src->at("articles_shared")) {
        k.duebel_produkt.Connect(d.GUID(), Ref(k, key.get<std::string>()));
      }
    }
    if (src->contains("rods")) {
      for (const json& key : src->at("rods")) k.duebel_stange.Connect(d.GUID(), Ref(k, key.get<std::string>()));
    }
  }
  // Read from the member only: articles listed for the whole family would be created again for
  // each member, and the second time their keys would count as used twice.
  if (member.contains("articles")) {
    for (const json& a : member.at("articles")) AddArtikel(k, a, &d);
  }
}

// ---- pictures -------------------------------------------------------------------------------

// A simple picture: a light background with a dark bolt whose colour and
// thread spacing follow the name.
void WriteJpeg(const fs::path& file, const std::string& name) {
  constexpr int W = 160, H = 120;
  // Hashes the name only, so a picture stays the same when others are added or the folder changes.
  const uint64_t h = Fnv1a(name, 0xcbf29ce484222325ULL);
  // Each channel lies between 60 and 60 + 127 = 187, so it fits a byte and stays between the
  // thread's grey 40 and the background's 235. The three channels use separate bits of the hash.
  const uint8_t cr = static_cast<uint8_t>(60 + (h & 0x7F)), cg = static_cast<uint8_t>(60 + ((h >> 8) & 0x7F)),
                cb = static_cast<uint8_t>(60 + ((h >> 16) & 0x7F));
  // Gives 4 to 8 rows between thread lines. With 5, the lines are at the rows 25, 30 and so on up
  // to 65, because the thread runs only from row 22 to 69.
  const int pitch = 4 + static_cast<int>((h >> 24) % 5);
  std::vector<uint8_t> rgb(static_cast<size_t>(W) * H * 3);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Rows follow one another without padding, 3 bytes a pixel: the first pixel of row 1 starts
      // at byte 160 * 3 = 480. The scanline loop below uses the same layout.
      uint8_t* p = &rgb[(static_cast<size_t>(y) * W + x) * 3];
      const bool head = y >= 10 && y < 22 && x >= 55 && x < 105;
      const bool shaft = y >= 22 && y < 110 && x >= 70 && x < 90;
      const bool thread = shaft && y < 70 && (y % pitch) == 0;
      if (head || (shaft && !thread)) {
        p[0] = cr, p[1] = cg, p[2] = cb;
      } else if (thread) {
        p[0] = p[1] = p[2] = 40;
      } else {
        p[0] = p[1] = p[2] = 235;
      }
    }
  }
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error handler is set before the compressor is created, because creation can already report
  // an error. The library's standard handler ends the process on a fatal error and does not throw.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates the memory itself and enlarges it as needed. Buffer
  // and size are valid only after jpeg_finish_compress.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = W;
  c.image_height = H;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // Chooses its defaults from in_color_space, so that must be set first; the quality is set
  // afterwards, or the defaults would replace it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  // The library advances next_scanline with each row written, so the loop has no counter of its
  // own.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(c.next_scanline) * W * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  velta::platform::WriteFileAtomic(file, std::span<const uint8_t>(buffer, size));
  // The buffer belongs to the caller and outlives jpeg_destroy_compress. The library got it from
  // malloc, hence free and not delete.
  std::free(buffer);
}

// Text that is not valid JSON throws the library's parse error, which reaches main like the errors
// from Fail.
json ReadJson(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) Fail("cannot read " + p.string());
  return json::parse(in);
}

void Save(velta::store::TUniversalList& list, const fs::path& file) {
  if (!list.SaveTo_File(file.string(), true, u"", false, 0)) Fail("cannot write " + file.string());
}

// The anchor source is read, checked and linked completely before the first file is written, so an
// error in it leaves both folders untouched. The profiles are read after the catalogue lists are
// saved, and the pictures come last.
void Run(const fs::path& anchors_json, const fs::path& profiles_json, const fs::path& daten, const fs::path& bilder) {
  const json src = ReadJson(anchors_json);
  Katalog k;
  // Records that others refer to first: rods, accessories, shared articles.
  AddStangen(k, src.at("rods"));
  AddZubehoer(k, src.at("accessories"));
  // Null, because a shared article has no single anchor to take a picture from; it needs its own
  // Bilddateiname to have one.
  for (const json& a : src.at("shared_articles")) AddArtikel(k, a, nullptr);
  // Every family needs a common object, even an empty one, since at() throws when it is missing.
  for (const json& fam : src.at("families")) {
    for (const json& m : fam.at("members")) AddDuebel(k, fam.at("common"), m);
  }
  // Runs after the families, because articles created inside an anchor register their keys only
  // there. Each member maps an article's key to an array of accessory keys.
  for (const auto& [artikel, teile] : src.at("article_accessories").items()) {
    for (const json& t : teile) k.produkt_zubehoer.Connect(Ref(k, artikel), Ref(k, t.get<std::string>()));
  }
  // Pictures that no record has to name; they join the same set and are drawn like the rest.
  for (const json& b : src.at("extra_pictures")) k.bilder.insert(b.get<std::string>());

  fs::create_directories(daten);
  fs::create_directories(bilder);
  Save(k.duebel, daten / "Duebel.db");
  Save(k.produkte, daten / "Produkte.db");
  Save(k.zubehoer, daten / "Zubehoer.db");
  k.duebel_produkt.SaveToFile(daten / PathFromText(TMapping_Duebel_Produkt::kFileName));
  k.duebel_stange.SaveToFile(daten / PathFromText(TMapping_Duebel_Ankerstange::kFileName));
  k.produkt_zubehoer.SaveToFile(daten / PathFromText(TMapping_Produkt_Zubehoerteil::kFileName));

  velta::store::TUniversalList profile;
  const json profil_src = ReadJson(profiles_json);
  for (const json& p : profil_src.at("profiles")) {
    const std::string name = p.at("name").get<std::string>();
    if (!name.starts_with("SAMPLE")) Fail("every profile is marked SAMPLE");
    // Profiles have no key and no GUID set here; the type number is taken from the source as it
    // stands.
    velta::store::TUniversalObject* o = profile.NewItem(&profile, p.at("type").get<int32_t>(), U16(name));
    velta::store::SetShortProp_Double(o, p.at("h").get<double>(), ProfilId_Hoehe);
    velta::store::SetShortProp_Double(o, p.at("b").get<double>(), ProfilId_Breite);
    velta::store::SetShortProp_Double(o, p.at("t").get<double>(), ProfilId_Dicke);
  }
  Save(profile, daten / "Profile.db");

  // The name serves as the file name and as the source of the drawing's colours.
  for (const std::string& b : k.bilder) WriteJpeg(bilder / b, b);
}

}  // namespace

// Returns 2 for a wrong number of arguments, 1 when the run fails and 0 on success, so a build
// step can tell them apart.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: generate_sample_data <anchors.json> <profiles.json> <Daten folder> <Bilder folder>\n";
    return 2;
  }
  // Store errors raise instead of printing a message.
  velta::store::UniExceptionModeGuard exceptions;
  try {
    Run(argv[1], argv[2], argv[3], argv[4]);
  } catch (const std::exception& e) {
    std::cerr << "generate_sample_data: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
