// A catalogue folder is outside input (the update service writes it, a user
// can be sent one). It is loaded as the program loads it, in the store's
// message mode: whatever the files, loading ends, and what it keeps holds:
//  - every number of a kept record is finite, and every value the ranges
//    table gives its kind lies inside its range (checked here from the
//    table's ranges, not by the loader's check);
//  - only anchors that can be offered are kept, and an anchor that could be
//    offered with the records of the files but was not kept is named in
//    the messages (refused, or left out for refused articles or rods);
//    where every file reads and no link entry is refused, the message names
//    no anchor that the files would not offer, and none twice;
//  - every choice made from it names linked records that exist.
// The files come in the form of catalogue_container.h.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "design/model/catalogue_loader.h"
#include "design/model/catalogue_ranges.h"
#include "design/model/fuzz/catalogue_container.h"
#include "design/params/fuzz/range_check.h"
#include "design/services/zlib_stream.h"
#include "objectstore/property.h"
#include "objectstore/settings.h"
#include "platform/testing/fuzz_target.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using namespace velta::design;

// One folder of this process, emptied for every input, removed at the exit.
const fs::path& Folder() {
  static const velta::testing::TempDir folder;
  return folder.path();
}

using GuidSet = std::unordered_set<Guid, GuidHash>;

GuidSet Set(const std::vector<Guid>& links) { return GuidSet(links.begin(), links.end()); }

// The GUIDs of a list's records (the all-zero GUID names nothing).
template <typename L>
GuidSet Guids(const L& liste) {
  GuidSet guids;
  for (int32_t i = 0; i < liste.Count(); ++i) {
    const Guid g = liste.Record(i).GUID();
    if (!g.IsNull()) guids.insert(g);
  }
  return guids;
}

bool AnyIn(const std::vector<Guid>& links, const GuidSet& guids) {
  for (const Guid& g : links)
    if (guids.count(g) != 0) return true;
  return false;
}

std::u16string Folded(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  return s;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every number of the record and of its child records is finite.
bool AllFinite(const velta::store::TUniversalObject& o) {
  if (const velta::store::TPropertyList_Short* props = o.ShortProps()) {
    for (int32_t k = 0; k < props->Count(); ++k) {
      bool number = false;
      const double v = props->At(k)->GetValueAsDouble(number);
      if (number && !std::isfinite(v)) return false;
    }
  }
  if (const velta::store::TUniversalList* children = o.ChildList()) {
    for (int32_t n = 0; n < children->Count(); ++n) {
      if (!AllFinite(*children->GetItem(n))) return false;
    }
  }
  return true;
}

// Every row of the ranges table of the kind that `admit` takes lies inside
// its range in the record (a missing value reads 0; a formula row is
// evaluated by its function).
template <typename Admit>
bool InsideTable(const velta::store::TUniversalObject& o, TKatalogArt art, const TDuebelLesen* duebel, Admit admit) {
  for (const TKatalogWert& w : KatalogWerte()) {
    if (w.art != art || !admit(w)) continue;
    double v = 0;
    if (w.formel != nullptr) {
      v = w.formel(*duebel);
    } else if (const velta::store::TPropertyObject_Short* p = velta::store::FindShortProp(&o, w.id)) {
      bool number = false;
      v = p->GetValueAsDouble(number);
      if (p->PropertyKind() != w.kind || !number) return false;
    }
    if (!velta::design::fuzz::InsideRange(v, *w.bereich)) return false;
  }
  return true;
}

bool AnchorInsideTable(const TDuebelLesen& d) {
  const uint8_t verfahren = d.Bemessungsverfahren() == bvTR029 ? vmTr029 : vmEtag;
  return InsideTable(*d.UniObject(), TKatalogArt::Duebel, &d,
                     [&](const TKatalogWert& w) { return w.verfahren == vmJedes || (w.verfahren & verfahren) != 0; });
}

// A list file as it stands in the folder; empty when it is missing or
// cannot be read (as the loader leaves it).
template <typename L>
void LoadAlone(L& liste, const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  velta::store::UniExceptionModeGuard errors_raise;
  try {
    liste.LoadFrom_File(file.string(), u"", false);
  } catch (const velta::store::EUniListError&) {
    liste.Clear();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace container = catalogue_container;
  std::error_code ec;
  for (const auto& f : container::kFiles) fs::remove(Folder() / f, ec);
  for (const auto& [file, bytes] : container::Split(data, size)) {
    std::vector<uint8_t> content = bytes;
    if (container::IsLinkTable(file) && !content.empty() && content[0] == 'J') {
      content = ZlibCompress(std::vector<uint8_t>(content.begin() + 1, content.end()));
    }
    std::ofstream out(Folder() / container::kFiles[file], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    if (!out) std::abort();
  }

  // The program's message mode: every failure is shown and loading goes on.
  velta::store::UniSettingsGuard settings;
  std::string meldungen;
  velta::store::UseMessageMode([&](const std::u16string& m, int, int, int) {
    meldungen += velta::platform::Utf16ToUtf8(m) + "\n\n";
    return 0;
  });
  TKatalogAuswahl k;
  k.LadeKatalog(Folder());
  const std::string katalog_meldungen = meldungen;
  k.LadeProfile(Folder());

  // What is kept is finite and inside the table's ranges.
  for (int32_t i = 0; i < k.ProduktListe().Count(); ++i) {
    const velta::store::TUniversalObject& o = *k.ProduktListe().At(i);
    Check(AllFinite(o) && InsideTable(o, TKatalogArt::Produkt, nullptr, [](const TKatalogWert&) { return true; }));
  }
  for (int32_t i = 0; i < k.ZubehoerListe().Count(); ++i) {
    const velta::store::TUniversalObject& o = *k.ZubehoerListe().At(i);
    Check(AllFinite(o) && InsideTable(o, TKatalogArt::Zubehoer, nullptr, [](const TKatalogWert&) { return true; }));
  }
  for (int32_t i = 0; i < k.ProfilListe().Count(); ++i) {
    const velta::store::TUniversalObject& o = *k.ProfilListe().At(i);
    Check(AllFinite(o) && InsideTable(o, TKatalogArt::Profil, nullptr, [](const TKatalogWert&) { return true; }));
  }
  for (int32_t i = 0; i < k.DuebelListe().Count(); ++i) {
    const TDuebelLesen d = k.DuebelListe().Record(i);
    Check(AllFinite(*d.UniObject()) && AnchorInsideTable(d));
  }

  // An anchor that could be offered with every record of the files and was
  // not kept is named in the messages (unless more were named than the
  // messages list one by one). Anchors are matched by GUID and short name:
  // the unnamed ones of a kind are no more than the kept ones.
  {
    namespace container = catalogue_container;
    TDuebelListe alle_duebel;
    TProduktListe alle_produkte;
    TZubehoerListe alle_teile;
    LoadAlone(alle_duebel, Folder() / container::kFiles[0]);
    LoadAlone(alle_teile, Folder() / container::kFiles[1]);
    LoadAlone(alle_produkte, Folder() / container::kFiles[2]);
    const GuidSet p_alle = Guids(alle_produkte), t_alle = Guids(alle_teile);
    const size_t ab = katalog_meldungen.find("The catalogue file \"Duebel.db\"");
    const std::string absatz = ab == std::string::npos ? std::string() : katalog_meldungen.substr(ab);
    if (absatz.find("\n... and ") == std::string::npos) {
      std::map<std::pair<std::string, std::u16string>, int> ungenannt;
      for (int32_t i = 0; i < alle_duebel.Count(); ++i) {
        const TDuebelLesen d = alle_duebel.Record(i);
        if (!k.Anbietbar(d, p_alle, t_alle)) continue;
        if (absatz.find("record " + std::to_string(i + 1) + " \"") != std::string::npos) continue;
        ++ungenannt[{GuidToString(d.GUID()), d.KurzBezeichnung()}];
      }
      for (int32_t i = 0; i < k.DuebelListe().Count(); ++i) {
        const TDuebelLesen d = k.DuebelListe().Record(i);
        --ungenannt[{GuidToString(d.GUID()), d.KurzBezeichnung()}];
      }
      for (const auto& [art, n] : ungenannt) Check(n <= 0);
    }
    // The message names each anchor once, and, where every file was read
    // and no link entry refused, only anchors that every record of the
    // files would offer: nothing that was never offered.
    const TKatalogBericht& bericht = k.KatalogBericht();
    Check(std::set<std::u16string>(bericht.duebel.begin(), bericht.duebel.end()).size() == bericht.duebel.size());
    if (bericht.dateien.empty() && k.Mapping_Duebel_Produkt().Refused().Empty() &&
        k.Mapping_Duebel_Ankerstange().Refused().Empty() && k.Mapping_Produkt_Zubehoerteil().Refused().Empty()) {
      std::set<std::u16string> anbietbar;
      for (int32_t i = 0; i < alle_duebel.Count(); ++i) {
        const TDuebelLesen d = alle_duebel.Record(i);
        if (!k.Anbietbar(d, p_alle, t_alle)) continue;
        // Whatever the record's name is read from: its short name, its item
        // name, its node's name.
        anbietbar.insert(d.UniObject()->Name());
        if (const velta::store::TPropertyList_Short* props = d.UniObject()->ShortProps()) {
          for (int32_t p = 0; p < props->Count(); ++p) {
            const int32_t id = props->At(p)->ID();
            if (id == DuebelId::KurzBezeichnung || id == DBItemId::ItemName) {
              anbietbar.insert(props->At(p)->GetValueAsString());
            }
          }
        }
      }
      for (const std::u16string& n : bericht.duebel) Check(anbietbar.count(n) != 0);
    }
  }

  // Only anchors that can be offered are left.
  TDuebelListe& duebel = k.DuebelListe();
  const GuidSet produkte = Guids(k.ProduktListe()), teile_da = Guids(k.ZubehoerListe());
  for (int32_t i = 0; i < duebel.Count(); ++i) {
    const TDuebelLesen d = duebel.Record(i);
    const bool artikel = AnyIn(k.Mapping_Duebel_Produkt().GetProdukteFuerDuebel(d.GUID()), produkte);
    const bool stange = AnyIn(k.Mapping_Duebel_Ankerstange().GetAnkerstangenFuerDuebel(d.GUID()), teile_da);
    switch (d.Typ()) {
      case dtSpreizKraft:
      case dtSpreizWeg: Check(artikel); break;
      case dtVerbund: Check(artikel && (stange || d.Material() == CommonTypes::mtBSt500S)); break;
      default: Check(false);
    }
  }

  // Every choice names linked records that exist; accessories come once.
  velta::store::TUniversalList ein;
  TEingabe eingabe(ein.NewItem(1, 0, 0, u""));
  k.SetEingabe(eingabe);
  for (int32_t i = 0; i < duebel.Count() && i < 64; ++i) {
    const TDuebelLesen d = duebel.Record(i);
    k.SetDuebel(d);
    k.AktualisiereProdukte();
    const GuidSet artikel = Set(k.Mapping_Duebel_Produkt().GetProdukteFuerDuebel(d.GUID()));
    Check(!k.DuebelProdukte().empty() && k.Produkt());
    for (const TProduktLesen& p : k.DuebelProdukte()) Check(artikel.count(p.GUID()) != 0);
    Check(artikel.count(k.Produkt().GUID()) != 0);
    for (bool laengste : {true, false}) {
      k.AktualisiereAnkerstangen(laengste);
      const GuidSet stangen = Set(k.Mapping_Duebel_Ankerstange().GetAnkerstangenFuerDuebel(d.GUID()));
      for (const TZubehoerteilLesen& s : k.DuebelAnkerstangen()) Check(stangen.count(s.GUID()) != 0);
      Check(k.DuebelAnkerstangen().empty() == !k.Ankerstange());
    }
    k.AktualisiereZubehoer();
    const GuidSet teile = Set(k.Mapping_Produkt_Zubehoerteil().GetZubehoerteileFuerProdukt(k.Produkt().GUID()));
    std::set<std::pair<std::u16string, std::u16string>> gesehen;
    for (const TZubehoerteilLesen& z : k.ProduktZubehoer()) {
      Check(z.Aktiv() && teile.count(z.GUID()) != 0);
      Check(gesehen.emplace(Folded(z.ItemName()), Folded(z.Bezeichnung()[0])).second);
    }
  }
  for (TProfil p : {pf_Kein, pf_I, pf_HEA, pf_RohrKreis, pf_StabFlach}) {
    eingabe.SetProfilTyp(p);
    k.FiltereProfile();
    for (const auto* o : k.ProfilAuswahl()) Check(o->TypID() == ProfilTypID(p));
  }
  return 0;
}
