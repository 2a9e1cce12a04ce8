#include "design/model/catalogue_offer.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace velta::design {

namespace {

bool IstZiffer(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

char Gross(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The hexadecimal digits of the text, upper case, in their order.
std::string Ziffern(std::string_view text) {
  std::string z;
  for (const char c : text) {
    if (IstZiffer(c)) z.push_back(Gross(c));
  }
  return z;
}

// The edit distance of a and b (a character changed, lost or added counts
// one), or grenze + 1 when it is larger.
size_t Abstand(std::string_view a, std::string_view b, size_t grenze) {
  if (a.size() > b.size() + grenze || b.size() > a.size() + grenze) return grenze + 1;
  std::vector<size_t> vorige(b.size() + 1), zeile(b.size() + 1);
  std::iota(vorige.begin(), vorige.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    zeile[0] = i;
    size_t kleinste = zeile[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      zeile[j] = std::min({vorige[j] + 1, zeile[j - 1] + 1, vorige[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      kleinste = std::min(kleinste, zeile[j]);
    }
    if (kleinste > grenze) return grenze + 1;
    std::swap(vorige, zeile);
  }
  return std::min(vorige[b.size()], grenze + 1);
}

// The index of a list's records by GUID (their GUIDs given in list order):
// the first record of each (as the lookups by GUID find it), of those that
// count. The all-zero GUID names nothing.
std::unordered_map<Guid, int32_t, GuidHash> NachGuid(const std::vector<Guid>& guids,
                                                     const std::vector<bool>& verweigert, bool alle) {
  std::unordered_map<Guid, int32_t, GuidHash> index;
  index.reserve(guids.size());
  for (size_t i = 0; i < guids.size(); ++i) {
    if ((alle || !verweigert[i]) && !guids[i].IsNull()) index.emplace(guids[i], static_cast<int32_t>(i));
  }
  return index;
}

// A key's links in one reading: those loaded, those its refused entries
// held, and whether it may have had more.
struct TLinks {
  const std::vector<Guid>* geladen = nullptr;
  const std::vector<Guid>* vorher = nullptr;
  bool irgendwas = false;  // a link more that cannot be told
  bool frei = false;       // the links of the members whose key cannot be read

  template <typename F>
  void Jeder(F f) const {
    for (const std::vector<Guid>* l : {geladen, vorher}) {
      if (l != nullptr) std::for_each(l->begin(), l->end(), f);
    }
  }
  template <typename P>
  bool Einer(P p) const {
    for (const std::vector<Guid>* l : {geladen, vorher}) {
      if (l != nullptr && std::any_of(l->begin(), l->end(), p)) return true;
    }
    return false;
  }
  bool Leer() const { return (geladen == nullptr || geladen->empty()) && (vorher == nullptr || vorher->empty()); }
};

TLinks Links(const TLesart& l, const Guid& key) {
  TLinks links;
  if (const auto it = l.tabelle.Data().find(key); it != l.tabelle.Data().end()) links.geladen = &it->second;
  const TVorher* v = l.vorher;
  if (v == nullptr) return links;
  if (v->unlesbar) {
    links.irgendwas = true;
    return links;
  }
  links.irgendwas = v->irgendwas.count(key) != 0;
  if (const auto it = v->links.find(key); it != v->links.end()) links.vorher = &it->second;
  links.frei = v->Frei(l.tabelle, key);
  // What the members whose key cannot be read held beyond their GUIDs.
  links.irgendwas = links.irgendwas || (links.frei && v->frei_irgendwas);
  return links;
}

// Every GUID a link of the reading names (the ones that cannot be told
// aside).
void AlleWerte(const TLesart& l, GuidMenge& werte) {
  for (const auto& [key, list] : l.tabelle.Data()) werte.insert(list.begin(), list.end());
  if (l.vorher == nullptr) return;
  for (const auto& [key, list] : l.vorher->links) werte.insert(list.begin(), list.end());
  werte.insert(l.vorher->frei_werte.begin(), l.vorher->frei_werte.end());
}

}  // namespace

TGuidLeser::TGuidLeser(const std::vector<Guid>& guids) : FGuids(guids) {
  std::sort(FGuids.begin(), FGuids.end());
  FGuids.erase(std::unique(FGuids.begin(), FGuids.end()), FGuids.end());
  FZiffern.reserve(FGuids.size());
  for (uint32_t i = 0; i < FGuids.size(); ++i) {
    FZiffern.push_back(Ziffern(GuidToString(FGuids[i])));
    FGruppen["A" + FZiffern[i].substr(0, 8)].push_back(i);
    FGruppen["E" + FZiffern[i].substr(20, 12)].push_back(i);
  }
}

std::optional<Guid> TGuidLeser::Lies(std::string_view text) const {
  if (const std::optional<Guid> g = ParseGuid(text); g && std::binary_search(FGuids.begin(), FGuids.end(), *g)) {
    return g;
  }
  // The GUIDs that have a group the text holds whole: a run of exactly 8 or
  // 12 digits between other characters.
  std::set<uint32_t> kandidaten;
  for (size_t i = 0; i < text.size();) {
    if (!IstZiffer(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && IstZiffer(text[j])) ++j;
    if (j - i == 8 || j - i == 12) {
      // A group that many GUIDs share tells none of them.
      const auto it = FGruppen.find((j - i == 8 ? "A" : "E") + Ziffern(text.substr(i, j - i)));
      if (it != FGruppen.end() && it->second.size() <= kGeteilt)
        kandidaten.insert(it->second.begin(), it->second.end());
    }
    i = j;
  }
  const std::string ziffern = Ziffern(text);
  std::optional<Guid> naechste;
  size_t abstand = kFehler + 1;
  bool gleich_nah = false;
  for (const uint32_t k : kandidaten) {
    const size_t a = Abstand(ziffern, FZiffern[k], kFehler);
    if (a < abstand) {
      abstand = a;
      naechste = FGuids[k];
      gleich_nah = false;
    } else if (a == abstand && a <= kFehler) {
      gleich_nah = true;
    }
  }
  if (gleich_nah) return std::nullopt;
  return naechste;
}

bool TVorher::Frei(const LinkTable& t, const Guid& key) const {
  return frei && t.Data().count(key) == 0 && links.count(key) == 0 && irgendwas.count(key) == 0;
}

TVorher Vorher(const LinkTable& t, bool lesbar, const std::vector<Guid>& schluessel, const std::vector<Guid>& werte) {
  TVorher v;
  if (!lesbar) {
    v.unlesbar = true;
    return v;
  }
  const RefusedEntries& r = t.Refused();
  // Made only when a damaged text is to be read.
  std::optional<TGuidLeser> werte_leser, schluessel_leser;
  for (const auto& [key, text] : r.texts) {
    if (!werte_leser) werte_leser.emplace(werte);
    if (const std::optional<Guid> g = werte_leser->Lies(text)) {
      v.links[key].push_back(*g);
    } else {
      v.irgendwas.insert(key);
    }
  }
  v.irgendwas.insert(r.unknown.begin(), r.unknown.end());
  for (const RefusedEntries::Member& m : r.members) {
    std::optional<Guid> key;
    if (!m.name.empty()) {
      if (!schluessel_leser) schluessel_leser.emplace(schluessel);
      key = schluessel_leser->Lies(m.name);
    }
    if (key) {
      std::vector<Guid>& links = v.links[*key];
      links.insert(links.end(), m.values.begin(), m.values.end());
      if (m.more) v.irgendwas.insert(*key);
      v.namen.emplace(*key, TVorher::TName{m.name, m.stray});
    } else {
      v.frei = true;
      v.frei_werte.insert(v.frei_werte.end(), m.values.begin(), m.values.end());
      v.frei_irgendwas = v.frei_irgendwas || m.more;
      v.frei_ohne_guid = v.frei_ohne_guid || m.no_guid;
      v.frei_fremd = v.frei_fremd || m.stray;
    }
  }
  std::sort(v.frei_werte.begin(), v.frei_werte.end());
  v.frei_werte.erase(std::unique(v.frei_werte.begin(), v.frei_werte.end()), v.frei_werte.end());
  return v;
}

bool TAngebot::KeinDuebel() const {
  return std::none_of(duebel.begin(), duebel.end(), [](bool b) { return b; });
}

std::u16string OhneAsciiGross(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  return s;
}

std::pair<std::u16string, std::u16string> ZubehoerSchluessel(const TZubehoerteilLesen& z) {
  return {OhneAsciiGross(z.ItemName()), OhneAsciiGross(z.Bezeichnung()[static_cast<size_t>(TSprache::sp_deu)])};
}

TAngebot Angebot(const TKatalogStand& s, const TLesart& dp, const TLesart& da, const TLesart& pz, bool ungeschaedigt) {
  const bool u = ungeschaedigt;
  TAngebot a;
  a.duebel.assign(static_cast<size_t>(s.duebel.Count()), false);
  a.produkte.assign(static_cast<size_t>(s.produkte.Count()), false);
  a.zubehoer.assign(static_cast<size_t>(s.zubehoer.Count()), false);
  const auto produkte = NachGuid(s.produkte_guids, s.produkte_verweigert, u);
  const auto teile = NachGuid(s.zubehoer_guids, s.zubehoer_verweigert, u);
  // Undamaged, a link into a file that cannot be read names a record.
  const bool produkte_unbekannt = u && !s.produkte_lesbar;
  const bool teile_unbekannt = u && !s.zubehoer_lesbar;
  const auto nennt = [](const TLinks& links, const auto& index, bool unbekannt) {
    return (unbekannt && !links.Leer()) || links.Einer([&](const Guid& g) { return index.count(g) != 0; });
  };
  // Whether the links of the members whose key cannot be read name a record.
  const auto frei_nennt = [&](const TLesart& l, const auto& index, bool unbekannt) {
    if (l.vorher == nullptr || !l.vorher->frei) return false;
    TLinks frei;
    frei.geladen = &l.vorher->frei_werte;
    return nennt(frei, index, unbekannt);
  };
  const bool frei_p = frei_nennt(dp, produkte, produkte_unbekannt);
  const bool frei_s = frei_nennt(da, teile, teile_unbekannt);

  // The anchors, and the GUIDs of the articles and rods linked to them;
  // whether an anchor offered may have had links that cannot be told
  // (irgendwas) or those of the members whose key cannot be read (frei).
  GuidMenge artikel;
  TLinks p_rest, s_rest;
  for (int32_t i = 0; i < s.duebel.Count(); ++i) {
    const size_t n = static_cast<size_t>(i);
    if (!u && s.duebel_verweigert[n]) continue;
    const TDuebelLesen d = s.duebel.Record(i);
    const Guid& g = s.duebel_guids[n];
    const TLinks rp = Links(dp, g);
    const bool hat_artikel = rp.irgendwas || (rp.frei && frei_p) || nennt(rp, produkte, produkte_unbekannt);
    const TLinks rs = Links(da, g);
    const bool hat_stange = rs.irgendwas || (rs.frei && frei_s) || nennt(rs, teile, teile_unbekannt);
    bool angeboten = false;
    if (u && s.duebel_art_unbekannt[n]) {
      angeboten = hat_artikel;
    } else {
      switch (d.Typ()) {
        case dtSpreizKraft:
        case dtSpreizWeg: angeboten = hat_artikel; break;
        case dtVerbund: angeboten = hat_artikel && (hat_stange || d.Material() == CommonTypes::mtBSt500S); break;
        default: break;
      }
    }
    if (!angeboten) continue;
    a.duebel[n] = true;
    rp.Jeder([&](const Guid& l) { artikel.insert(l); });
    p_rest.irgendwas = p_rest.irgendwas || rp.irgendwas;
    p_rest.frei = p_rest.frei || rp.frei;
    rs.Jeder([&](const Guid& l) {
      if (const auto it = teile.find(l); it != teile.end()) a.zubehoer[static_cast<size_t>(it->second)] = true;
    });
    s_rest.irgendwas = s_rest.irgendwas || rs.irgendwas;
    s_rest.frei = s_rest.frei || rs.frei;
  }

  // A link that cannot be told may have named any record that no link names.
  const auto unverknuepft = [](std::initializer_list<const TLesart*> lesarten) {
    GuidMenge verknuepft;
    for (const TLesart* l : lesarten) AlleWerte(*l, verknuepft);
    return verknuepft;
  };
  if (p_rest.frei) artikel.insert(dp.vorher->frei_werte.begin(), dp.vorher->frei_werte.end());
  if (p_rest.irgendwas) {
    const GuidMenge verknuepft = unverknuepft({&dp});
    for (const auto& [g, i] : produkte) {
      if (verknuepft.count(g) == 0) artikel.insert(g);
    }
  }
  for (const Guid& g : artikel) {
    if (const auto it = produkte.find(g); it != produkte.end()) a.produkte[static_cast<size_t>(it->second)] = true;
  }
  std::optional<GuidMenge> teile_verknuepft;
  const auto ohne_link = [&](const Guid& g) {
    if (!teile_verknuepft) teile_verknuepft = unverknuepft({&da, &pz});
    return teile_verknuepft->count(g) == 0;
  };
  if (s_rest.frei) {
    for (const Guid& l : da.vorher->frei_werte) {
      if (const auto it = teile.find(l); it != teile.end()) a.zubehoer[static_cast<size_t>(it->second)] = true;
    }
  }
  if (s_rest.irgendwas) {
    for (const auto& [g, i] : teile) {
      if (ohne_link(g)) a.zubehoer[static_cast<size_t>(i)] = true;
    }
  }

  // The accessories each article offered shows: the active ones, one of
  // each name and designation.
  TLinks z_rest;
  // The accessories an article shows: one of each item name and German
  // designation (A to Z in one case). The designation, which costs more to
  // read, is read only where an item name repeats.
  std::map<std::u16string, int32_t> erster;  // by item name: the first shown, -1 once its key is in `voll`
  std::set<std::pair<std::u16string, std::u16string>> voll;
  std::unordered_map<int32_t, std::pair<std::u16string, std::u16string>> schluessel;
  const auto schluessel_von = [&](int32_t i) -> const std::pair<std::u16string, std::u16string>& {
    auto it = schluessel.find(i);
    if (it == schluessel.end()) it = schluessel.emplace(i, ZubehoerSchluessel(s.zubehoer.Record(i))).first;
    return it->second;
  };
  for (const Guid& p : artikel) {
    const TLinks rz = Links(pz, p);
    z_rest.irgendwas = z_rest.irgendwas || rz.irgendwas;
    z_rest.frei = z_rest.frei || rz.frei;
    erster.clear();
    voll.clear();
    rz.Jeder([&](const Guid& l) {
      const auto it = teile.find(l);
      if (it == teile.end()) return;
      const int32_t i = it->second;
      const TZubehoerteilLesen z = s.zubehoer.Record(i);
      if (!z.Aktiv()) return;
      const auto [name, neu] = erster.emplace(OhneAsciiGross(z.ItemName()), i);
      if (!neu) {
        if (name->second >= 0) {
          voll.insert(schluessel_von(name->second));
          name->second = -1;
        }
        if (!voll.insert(schluessel_von(i)).second) return;
      }
      a.zubehoer[static_cast<size_t>(i)] = true;
    });
  }
  const auto aktiv = [&](int32_t i) { return s.zubehoer.Record(i).Aktiv(); };
  if (z_rest.frei) {
    for (const Guid& l : pz.vorher->frei_werte) {
      const auto it = teile.find(l);
      if (it != teile.end() && aktiv(it->second)) a.zubehoer[static_cast<size_t>(it->second)] = true;
    }
  }
  if (z_rest.irgendwas) {
    for (const auto& [g, i] : teile) {
      if (ohne_link(g) && aktiv(i)) a.zubehoer[static_cast<size_t>(i)] = true;
    }
  }
  return a;
}

}  // namespace velta::design
