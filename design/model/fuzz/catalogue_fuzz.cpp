// A catalogue folder is outside input (the update service writes it, a user
// can be sent one): any files either load or fail with the store's read
// error or LinkTableError; a catalogue that loaded keeps only anchors that
// can be offered, and every choice made from it names linked records that
// exist. The files come in the form of catalogue_container.h.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "design/model/catalogue_loader.h"
#include "design/model/fuzz/catalogue_container.h"
#include "design/services/zlib_stream.h"
#include "objectstore/settings.h"
#include "platform/testing/fuzz_target.h"
#include "platform/testing/temp_dir.h"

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

  velta::store::UniExceptionModeGuard errors_raise;
  TKatalogAuswahl k;
  try {
    k.LadeKatalog(Folder());
    k.LadeProfile(Folder());
  } catch (const velta::store::EUniListError&) {
    return 0;
  } catch (const LinkTableError&) {
    return 0;
  }

  // Only anchors that can be offered are left.
  TDuebelListe& duebel = k.DuebelListe();
  const GuidSet produkte = Guids(k.ProduktListe()), teile_da = Guids(k.ZubehoerListe());
  for (int32_t i = 0; i < duebel.Count(); ++i) {
    const TDuebel d = duebel.Record(i);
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
    const TDuebel d = duebel.Record(i);
    k.SetDuebel(d);
    k.AktualisiereProdukte();
    const GuidSet artikel = Set(k.Mapping_Duebel_Produkt().GetProdukteFuerDuebel(d.GUID()));
    Check(!k.DuebelProdukte().empty() && k.Produkt());
    for (const TProdukt& p : k.DuebelProdukte()) Check(artikel.count(p.GUID()) != 0);
    Check(artikel.count(k.Produkt().GUID()) != 0);
    for (bool laengste : {true, false}) {
      k.AktualisiereAnkerstangen(laengste);
      const GuidSet stangen = Set(k.Mapping_Duebel_Ankerstange().GetAnkerstangenFuerDuebel(d.GUID()));
      for (const TZubehoerteil& s : k.DuebelAnkerstangen()) Check(stangen.count(s.GUID()) != 0);
      Check(k.DuebelAnkerstangen().empty() == !k.Ankerstange());
    }
    k.AktualisiereZubehoer();
    const GuidSet teile = Set(k.Mapping_Produkt_Zubehoerteil().GetZubehoerteileFuerProdukt(k.Produkt().GUID()));
    std::set<std::pair<std::u16string, std::u16string>> gesehen;
    for (const TZubehoerteil& z : k.ProduktZubehoer()) {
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
