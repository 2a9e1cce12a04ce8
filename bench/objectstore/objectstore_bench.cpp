// Object store benchmarks: a parameter-list-sized image to and from a byte
// array, LZRW1/KH throughput on 1 MiB of image data, and loading lists of
// 10,000 to 100,000 objects (time, peak heap, growth with the count).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include "objectstore/packer.h"
#include "objectstore/universal_list.h"

namespace {

// Heap bytes in use (small blocks and mapped blocks).
size_t HeapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

}  // namespace

namespace {

using namespace velta::store;

// Seven items with about 300 short properties, as the parameter list holds.
std::unique_ptr<TUniversalList> ParameterList() {
  auto list = std::make_unique<TUniversalList>();
  const int32_t types[] = {101, 102, 103, 104, 105, 107, 110};
  int32_t id = 1;
  for (int32_t t : types) {
    TUniversalObject* item = list->NewItem(id++, 0, t, u"Item");
    for (int32_t p = 0; p < 40; ++p) SetShortProp_Double(item, p * 1.5, 100 + p);
    for (int32_t p = 0; p < 3; ++p) SetShortProp_LongInt(item, p, 200 + p);
    SetShortProp_Boolean(item, true, 300);
  }
  return list;
}

void BM_SaveLoadParameterList(benchmark::State& state) {
  auto list = ParameterList();
  size_t props = 0;
  for (int32_t i = 0; i < list->Count(); ++i) props += static_cast<size_t>(list->At(i)->ShortProps()->Count());
  for (auto _ : state) {
    std::vector<uint8_t> image = list->SaveTo_OleVariant(false, u"", 0);
    TUniversalList copy;
    benchmark::DoNotOptimize(copy.LoadFrom_OleVariant(image, u""));
  }
  state.counters["short_props"] = static_cast<double>(props);
}
BENCHMARK(BM_SaveLoadParameterList)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> ImageData(size_t bytes) {
  TUniversalList list;
  for (int32_t i = 0; list.GetSaveSize() < static_cast<int32_t>(bytes); ++i) {
    TUniversalObject* o = list.NewItem(i, 0, 100 + i % 7, u"Objekt " + U16Int(i));
    SetShortProp_Double(o, i * 0.25, 1);
    SetShortProp_LongInt(o, i % 13, 2);
    SetShortProp_Text(o, u"Ankerplatte", 3);
  }
  std::vector<uint8_t> image = list.SaveTo_OleVariant(false, u"", 0);
  image.resize(bytes);
  return image;
}

void BM_Lzrw1Pack(benchmark::State& state) {
  const auto data = ImageData(1 << 20);
  Tlzrw1 packer;
  packer.CompressMode = TCompressMode::Fast;
  size_t packed = 0;
  for (auto _ : state) packed = packer.Compress(data).size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(data.size());
}
BENCHMARK(BM_Lzrw1Pack)->Unit(benchmark::kMillisecond);

void BM_Lzrw1Unpack(benchmark::State& state) {
  const auto data = ImageData(1 << 20);
  Tlzrw1 packer;
  packer.CompressMode = TCompressMode::Fast;
  const auto packed = packer.Compress(data);
  for (auto _ : state) benchmark::DoNotOptimize(packer.Decompress(packed));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Lzrw1Unpack)->Unit(benchmark::kMillisecond);

void BM_LoadLargeList(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<uint8_t> image;
  {
    TUniversalList list;
    for (int32_t i = 0; i < n; ++i) {
      TUniversalObject* o = list.NewItem(i, 0, 106, u"Dübel");
      SetShortProp_Double(o, i * 0.5, 550);
      SetShortProp_Double(o, i * 0.25, 551);
      SetShortProp_LongInt(o, i, 552);
    }
    image = list.SaveTo_OleVariant(false, u"", 0);
  }
  // The loaded list's heap, measured while it is alive; during the load the
  // work copy of the image is alive as well, so the peak is list + image.
  size_t list_bytes = 0;
  for (auto _ : state) {
    const size_t base = HeapInUse();
    auto list = std::make_unique<TUniversalList>();
    benchmark::DoNotOptimize(list->LoadFrom_OleVariant(image, u""));
    state.PauseTiming();
    list_bytes = HeapInUse() - base;
    list.reset();
    state.ResumeTiming();
  }
  const size_t peak = list_bytes + image.size();
  state.counters["objects"] = n;
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["peak_B_per_object"] = static_cast<double>(peak) / n;
  state.counters["image_MiB"] = static_cast<double>(image.size()) / (1024.0 * 1024.0);
  state.SetComplexityN(n);
}
BENCHMARK(BM_LoadLargeList)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Finding every short property of one object by id: through the list (with
// its id index from TPropertyList_Short::kIdIndexFrom items on) and by
// comparing every item from the front, for lists of 8 to 300 items.
TUniversalObject& ObjectWithShortProps(TUniversalObject& o, int32_t n) {
  for (int32_t p = 0; p < n; ++p) SetShortProp_Double(&o, p * 0.5, 1000 + 7 * p);
  return o;
}

void BM_ShortPropLookup(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  TUniversalObject o;
  const TPropertyList_Short& l = *ObjectWithShortProps(o, n).ShortProps();
  for (auto _ : state) {
    for (int32_t p = 0; p < n; ++p) benchmark::DoNotOptimize(l.SearchProperty(1000 + 7 * p));
  }
  // Seconds per lookup.
  state.counters["per_lookup"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(l.HasIdIndex() ? "id index" : "plain search");
}
BENCHMARK(BM_ShortPropLookup)->Arg(8)->Arg(15)->Arg(16)->Arg(40)->Arg(300);

void BM_ShortPropLookupComparingEveryItem(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  TUniversalObject o;
  const TPropertyList_Short& l = *ObjectWithShortProps(o, n).ShortProps();
  for (auto _ : state) {
    for (int32_t p = 0; p < n; ++p) {
      const int32_t id = 1000 + 7 * p;
      const TPropertyObject_Short* found = nullptr;
      for (int32_t i = 0; i < l.Count() && !found; ++i) {
        if (l.At(i)->ID() == id) found = l.At(i);
      }
      benchmark::DoNotOptimize(found);
    }
  }
  // Seconds per lookup.
  state.counters["per_lookup"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShortPropLookupComparingEveryItem)->Arg(8)->Arg(15)->Arg(16)->Arg(40)->Arg(300);

}  // namespace
