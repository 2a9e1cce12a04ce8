// The catalogue's readers on their costly shapes, each at three sizes, so
// that growth faster than the size shows as a ratio of the times: link-table
// files of many keys and of one key with many values (ordinary GUIDs, GUIDs
// chosen to share one bucket of an unkeyed hash, one GUID repeated), the
// catalogue load of many anchors (half of which the load drops; with
// ordinary article GUIDs and with GUIDs chosen to share one bucket; with
// half the articles refused, first or last in their file), the
// articles of an anchor linked to many and the accessories of an article
// linked to many, and the text of a table of many keys. Reports time and
// peak memory (bench/peak_memory.h).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/peak_memory.h"
#include "design/model/catalogue_loader.h"
#include "design/model/link_tables.h"
#include "design/model/tests/sample_anchor.h"
#include "design/services/zlib_stream.h"
#include "objectstore/settings.h"
#include "platform/files.h"
#include "platform/testing/hash_flood.h"
#include "platform/testing/temp_dir.h"
#include "platform/text.h"

namespace {

using namespace velta::design;

void BM_LinkTableOfManyKeys(benchmark::State& state) {
  LinkTable table;
  for (int64_t i = 0; i < state.range(0); ++i) {
    const Guid key = NewGuid();
    table.Connect(key, NewGuid());
    table.Connect(key, NewGuid());
  }
  const std::vector<uint8_t> file = table.SaveToBytes();
  velta::bench::PeakMemory peak;
  for (auto _ : state) {
    LinkTable read;
    read.LoadFromBytes(file, "bench");
    if (read.Data().size() != table.Data().size()) state.SkipWithError("not read whole");
  }
  state.counters["file_kB"] = static_cast<double>(file.size()) / 1024;
  peak.Report(state);
}
BENCHMARK(BM_LinkTableOfManyKeys)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LinkTableOfOneKeyWithManyValues(benchmark::State& state) {
  LinkTable table;
  const Guid key = NewGuid();
  for (int64_t i = 0; i < state.range(0); ++i) table.Connect(key, NewGuid());
  const std::vector<uint8_t> file = table.SaveToBytes();
  velta::bench::PeakMemory peak;
  for (auto _ : state) {
    LinkTable read;
    read.LoadFromBytes(file, "bench");
    if (read.Values(key).size() != static_cast<size_t>(state.range(0))) state.SkipWithError("not read whole");
  }
  state.counters["file_kB"] = static_cast<double>(file.size()) / 1024;
  peak.Report(state);
}
BENCHMARK(BM_LinkTableOfOneKeyWithManyValues)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

// n GUIDs whose unkeyed FNV-1a hash falls into one bucket of a hash table
// sized for n entries, as the readers size theirs.
std::vector<Guid> CollidingGuids(size_t n) {
  std::unordered_set<int> probe;
  probe.reserve(n);
  std::vector<Guid> guids;
  for (const auto& bytes : velta::testing::FnvBucketCollisions(n, probe.bucket_count())) guids.push_back(Guid{bytes});
  return guids;
}

void BM_LinkTableOfOneKeyWithCollidingValues(benchmark::State& state) {
  LinkTable table;
  const Guid key = NewGuid();
  const std::vector<Guid> values = CollidingGuids(static_cast<size_t>(state.range(0)));
  for (const Guid& v : values) table.Connect(key, v);
  const std::vector<uint8_t> file = table.SaveToBytes();
  velta::bench::PeakMemory peak;
  for (auto _ : state) {
    LinkTable read;
    read.LoadFromBytes(file, "bench");
    if (read.Values(key).size() != values.size()) state.SkipWithError("not read whole");
  }
  state.counters["file_kB"] = static_cast<double>(file.size()) / 1024;
  peak.Report(state);
}
BENCHMARK(BM_LinkTableOfOneKeyWithCollidingValues)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The zlib stream of an ASCII text as UTF-16 LE: a head, n times a piece
// and a tail, packed as it is made, so that the text is never held whole
// (the case's peak memory then is the reader's).
std::vector<uint8_t> PackedUtf16(const std::string& head, const std::string& piece, int64_t n, const std::string& tail,
                                 double& text_mb) {
  z_stream zs{};
  if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  std::vector<uint8_t> out, in;
  uint8_t buf[65536];
  size_t text_bytes = 0;
  auto pack = [&](int flush) {
    zs.next_in = in.data();
    zs.avail_in = static_cast<uInt>(in.size());
    do {
      zs.next_out = buf;
      zs.avail_out = sizeof buf;
      deflate(&zs, flush);
      out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
    } while (zs.avail_out == 0);
    text_bytes += in.size();
    in.clear();
  };
  auto add = [&](const std::string& ascii) {
    for (char c : ascii) in.insert(in.end(), {static_cast<uint8_t>(c), 0});
    if (in.size() >= sizeof buf) pack(Z_NO_FLUSH);
  };
  add(head);
  for (int64_t i = 0; i < n; ++i) add(piece);
  add(tail);
  pack(Z_FINISH);
  deflateEnd(&zs);
  text_mb = static_cast<double>(text_bytes) / (1 << 20);
  return out;
}

// One key whose list repeats one GUID: a small file of a large text.
void BM_LinkTableOfOneRepeatedValue(benchmark::State& state) {
  const std::string value = "\"" + GuidToString(NewGuid()) + "\"";
  double text_mb = 0;
  const std::vector<uint8_t> file =
      PackedUtf16("{\"" + GuidToString(NewGuid()) + "\":[" + value, "," + value, state.range(0) - 1, "]}", text_mb);
  velta::bench::PeakMemory peak;
  for (auto _ : state) {
    LinkTable read;
    read.LoadFromBytes(file, "bench");
    if (read.Data().size() != 1 || read.Data().begin()->second.size() != 1) state.SkipWithError("not read whole");
  }
  state.counters["text_MB"] = text_mb;
  state.counters["file_kB"] = static_cast<double>(file.size()) / 1024;
  peak.Report(state);
}
BENCHMARK(BM_LinkTableOfOneRepeatedValue)
    ->Arg(300000)
    ->Arg(1000000)
    ->Arg(3000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The text of a table of many keys (what the sample-data generator writes).
void BM_LinkTableText(benchmark::State& state) {
  LinkTable table;
  for (int64_t i = 0; i < state.range(0); ++i) {
    const Guid key = NewGuid();
    table.Connect(key, NewGuid());
    table.Connect(key, NewGuid());
  }
  velta::bench::PeakMemory peak;
  size_t length = 0;
  for (auto _ : state) length = table.ToText().size();
  state.counters["text_kB"] = static_cast<double>(length) * 2 / 1024;
  peak.Report(state);
}
BENCHMARK(BM_LinkTableText)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A catalogue folder: n anchors (every other one without an article, so
// that the load drops it), n articles, n / 2 rods; the first anchor linked
// to every article, the first article to every accessory (in pairs that
// differ in case only). With `colliding` the articles' GUIDs share one
// bucket of an unkeyed hash table sized for n entries.
struct Catalogue {
  explicit Catalogue(int64_t n, bool colliding = false) {
    TDuebelListe duebel;
    TProduktListe produkte;
    TZubehoerListe zubehoer;
    TMapping_Duebel_Produkt dp;
    TMapping_Duebel_Ankerstange da;
    TMapping_Produkt_Zubehoerteil pz;
    std::vector<Guid> artikel, stangen;
    const std::vector<Guid> gewaehlt = colliding ? CollidingGuids(static_cast<size_t>(n)) : std::vector<Guid>();
    for (int64_t i = 0; i < n; ++i) {
      TProdukt p = produkte.AddProdukt();
      p.SetInteger(ProduktId::tfix, static_cast<int32_t>(i % 100));
      if (colliding) p.SetGUID(gewaehlt[static_cast<size_t>(i)]);
      artikel.push_back(p.GUID());
    }
    for (int64_t i = 0; i < n / 2; ++i) {
      TZubehoerteil z = zubehoer.AddZubehoerteil();
      z.SetInteger(ZubehoerId::Laenge, static_cast<int32_t>(100 + i % 200));
      z.SetBoolean(ZubehoerId::Aktiv, true);
      z.SetItemName((i % 2 ? u"TEIL " : u"teil ") + velta::platform::Utf8ToUtf16(std::to_string(i / 2)));
      stangen.push_back(z.GUID());
    }
    for (int64_t i = 0; i < n; ++i) {
      TDuebel d = duebel.AddDuebel();
      d.SetTyp(i % 2 ? dtVerbund : dtSpreizKraft);
      SetM12Sizes(d);
      if (i == 0) erster = d.GUID();
      if (i % 4 < 2) continue;  // no article: dropped
      dp.Connect(d.GUID(), artikel[static_cast<size_t>(i)]);
      da.Connect(d.GUID(), stangen[static_cast<size_t>(i / 2)]);
    }
    for (const Guid& g : artikel) dp.Connect(erster, g);
    for (const Guid& g : stangen) pz.Connect(artikel[0], g);
    duebel.SaveTo_File((dir / "Duebel.db").string(), true, u"", false, 0);
    produkte.SaveTo_File((dir / "Produkte.db").string(), true, u"", false, 0);
    zubehoer.SaveTo_File((dir / "Zubehoer.db").string(), true, u"", false, 0);
    dp.SaveToFile(dir / "Duebel_Produkte.db");
    da.SaveToFile(dir / "Duebel_Ankerstange.db");
    pz.SaveToFile(dir / "Produkte_Zubehoer.db");
  }
  velta::testing::TempDir dir;
  Guid erster;
};

void LoadCatalogue(benchmark::State& state, bool colliding) {
  velta::store::UniExceptionModeGuard errors_raise;
  const Catalogue c(state.range(0), colliding);
  velta::bench::PeakMemory peak;
  int32_t kept = 0;
  for (auto _ : state) {
    TKatalogAuswahl k;
    k.LadeKatalog(c.dir.path());
    kept = k.DuebelListe().Count();
  }
  state.counters["anchors_kept"] = kept;
  peak.Report(state);
}

void BM_CatalogueLoad(benchmark::State& state) { LoadCatalogue(state, false); }
BENCHMARK(BM_CatalogueLoad)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_CatalogueLoadWithCollidingArticles(benchmark::State& state) { LoadCatalogue(state, true); }
BENCHMARK(BM_CatalogueLoadWithCollidingArticles)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// n articles of which half hold a clamping thickness outside its range, so
// that the load refuses them: the first half (0), the last half (1) or none
// (2). A few anchors are linked to the articles that stay. Refusing a record
// must cost the same wherever it stands in its file.
struct RefusedArticles {
  RefusedArticles(int64_t n, int64_t where) {
    TDuebelListe duebel;
    TProduktListe produkte;
    TMapping_Duebel_Produkt dp;
    std::vector<Guid> gut;
    for (int64_t i = 0; i < n; ++i) {
      TProdukt p = produkte.AddProdukt();
      const bool refused = (where == 0 && i < n / 2) || (where == 1 && i >= n / 2);
      p.SetInteger(ProduktId::tfix, refused ? -5 : static_cast<int32_t>(i % 100));
      p.SetItemName(u"ARTICLE " + velta::platform::Utf8ToUtf16(std::to_string(i)));
      if (!refused) gut.push_back(p.GUID());
    }
    for (int i = 0; i < 100; ++i) {
      TDuebel d = duebel.AddDuebel();
      d.SetTyp(dtSpreizKraft);
      SetM12Sizes(d);
      dp.Connect(d.GUID(), gut[static_cast<size_t>(i) % gut.size()]);
    }
    duebel.SaveTo_File((dir / "Duebel.db").string(), true, u"", false, 0);
    produkte.SaveTo_File((dir / "Produkte.db").string(), true, u"", false, 0);
    dp.SaveToFile(dir / "Duebel_Produkte.db");
  }
  velta::testing::TempDir dir;
};

void BM_CatalogueLoadRefusingHalfTheArticles(benchmark::State& state) {
  const RefusedArticles c(state.range(0), state.range(1));
  velta::bench::PeakMemory peak;
  int32_t kept = 0;
  for (auto _ : state) {
    // The refusals are reported as a message (here to no one), as in the
    // program.
    velta::store::UniSettingsGuard g;
    velta::store::UseMessageMode([](const std::u16string&, int, int, int) { return 0; });
    TKatalogAuswahl k;
    k.LadeKatalog(c.dir.path());
    kept = k.ProduktListe().Count();
  }
  state.counters["articles_kept"] = kept;
  state.SetLabel(state.range(1) == 0   ? "first half refused"
                 : state.range(1) == 1 ? "last half refused"
                                       : "none refused");
  peak.Report(state);
}
BENCHMARK(BM_CatalogueLoadRefusingHalfTheArticles)
    ->ArgsProduct({{10000, 20000, 40000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The catalogue of BM_CatalogueLoad with its articles' link table damaged
// throughout: every other member's name a damaged GUID (read back as the
// anchor's, up to the number of texts kept, then as a member whose key is
// not known), of the others every seventh's name a GUID one digit off (one
// that names no anchor), every third member's first article a number and
// of the others every fifth's a GUID one digit off (one that names no
// article), the first anchor's list of n articles given as null. What each
// damage took is worked out: that must stay linear in the catalogue.
void BM_CatalogueLoadWithDamagedLinks(benchmark::State& state) {
  const Catalogue c(state.range(0));
  TMapping_Duebel_Produkt dp;
  dp.LoadFromFile(c.dir / "Duebel_Produkte.db");
  std::string json = "{";
  size_t n = 0;
  // A GUID's text one digit off: a GUID still.
  const auto verschoben = [](const Guid& g) {
    std::string t = GuidToString(g);
    t[3] = t[3] == '0' ? '1' : '0';
    return t;
  };
  for (const auto& [key, werte] : dp.Data()) {
    std::string name = GuidToString(key);
    if (n % 2 == 1) name[3] = 'X';
    if (n % 2 == 0 && n % 7 == 0) name = verschoben(key);
    std::string liste = "[";
    for (size_t i = 0; i < werte.size(); ++i) {
      const std::string wert = i == 0 && n % 3 == 0   ? std::string("12")
                               : i == 0 && n % 5 == 0 ? "\"" + verschoben(werte[i]) + "\""
                                                      : "\"" + GuidToString(werte[i]) + "\"";
      liste += (i ? ", " : "") + wert;
    }
    json += (n++ ? ",\n\"" : "\"") + name + "\" : " + (key == c.erster ? std::string("null") : liste + "]");
  }
  json += "}";
  std::vector<uint8_t> raw;
  for (char16_t ch : velta::platform::Utf8ToUtf16(json)) {
    raw.push_back(static_cast<uint8_t>(ch & 0xff));
    raw.push_back(static_cast<uint8_t>(ch >> 8));
  }
  velta::platform::WriteFileAtomic(c.dir / "Duebel_Produkte.db", ZlibCompress(raw));
  velta::bench::PeakMemory peak;
  size_t named = 0;
  for (auto _ : state) {
    velta::store::UniSettingsGuard g;
    velta::store::UseMessageMode([](const std::u16string&, int, int, int) { return 0; });
    TKatalogAuswahl k;
    k.LadeKatalog(c.dir.path());
    named = k.KatalogBericht().duebel.size();
  }
  state.counters["anchors_named"] = static_cast<double>(named);
  peak.Report(state);
}
BENCHMARK(BM_CatalogueLoadWithDamagedLinks)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The first anchor chosen (its n articles), then its first article (n / 2
// accessories, half of them repeats).
void BM_CandidatesOfAnAnchorWithManyLinks(benchmark::State& state) {
  velta::store::UniExceptionModeGuard errors_raise;
  const Catalogue c(state.range(0));
  TKatalogAuswahl k;
  k.LadeKatalog(c.dir.path());
  velta::store::TUniversalList ein;
  TEingabe e(ein.NewItem(1, 0, 0, u""));
  e.SetProduktGUID(k.Mapping_Duebel_Produkt().GetProdukteFuerDuebel(c.erster).front());
  k.SetEingabe(e);
  k.SetDuebel(k.DuebelListe().GetDuebelByGUID(c.erster));
  velta::bench::PeakMemory peak;
  for (auto _ : state) {
    k.AktualisiereProdukte();
    k.AktualisiereZubehoer();
  }
  state.counters["articles"] = static_cast<double>(k.DuebelProdukte().size());
  state.counters["accessories"] = static_cast<double>(k.ProduktZubehoer().size());
  peak.Report(state);
}
BENCHMARK(BM_CandidatesOfAnAnchorWithManyLinks)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
