// LZH pack and unpack throughput on 1 MiB of data shaped like an object-store
// image: records of small integers, doubles and UTF-16 names.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "objectstore/lzh.h"

namespace {

// Builds a repeatable buffer of mixed records, then times packing it and unpacking it again. Both
// benchmarks work on the same 1 MiB, since the generator's seed is fixed, and both count unpacked
// bytes, so their throughputs can be compared directly.
std::vector<uint8_t> ImageLikeData(size_t size) {
  static const char16_t* const kNames[] = {u"Anker",    u"Platte",      u"Beton C20/25", u"Zuglast",
                                           u"Querlast", u"Randabstand", u"hef",          u"M12"};
  std::mt19937 rng(42);
  std::vector<uint8_t> out;
  // The last record may overrun size; the longest takes 34 bytes (6 + 4 + 12 characters of 2
  // bytes), so 64 spare bytes avoid a reallocation.
  out.reserve(size + 64);
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  uint32_t id = 100;
  while (out.size() < size) {
    const uint8_t tag = 0x10 + rng() % 4;
    put(&tag, 1);
    id += 1 + rng() % 3;
    put(&id, 4);
    // Of the 14 kinds, 0 to 3 give a name, 4 to 8 a double and 9 to 13 an integer.
    const uint8_t kind = static_cast<uint8_t>(rng() % 14);
    put(&kind, 1);
    if (kind < 4) {
      const std::u16string name = kNames[rng() % 8];
      const int32_t len = static_cast<int32_t>(name.size());
      put(&len, 4);
      put(name.data(), name.size() * 2);
    } else if (kind < 9) {
      const double v = static_cast<int>(rng() % 2000) * 0.5;
      put(&v, 8);
    } else {
      const int32_t v = static_cast<int32_t>(rng() % 100);
      put(&v, 4);
    }
  }
  // Cuts the last record where needed, to return exactly size bytes.
  out.resize(size);
  return out;
}

void BM_LzhPack(benchmark::State& state) {
  const std::vector<uint8_t> data = ImageLikeData(1 << 20);
  for (auto _ : state) {
    auto packed = velta::store::LzhCompress(data);
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
  // Packs once more after the timed loop; a ratio below 1 means the data shrank.
  state.counters["ratio"] = static_cast<double>(velta::store::LzhCompress(data).size()) / data.size();
}
BENCHMARK(BM_LzhPack)->Unit(benchmark::kMillisecond);

void BM_LzhUnpack(benchmark::State& state) {
  const std::vector<uint8_t> data = ImageLikeData(1 << 20);
  const std::vector<uint8_t> packed = velta::store::LzhCompress(data);
  for (auto _ : state) {
    auto out = velta::store::LzhDecompress(packed, data.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_LzhUnpack)->Unit(benchmark::kMillisecond);

}  // namespace
