// The one JSON reader on the costly shapes of a text: an object of many
// members (each member's name was looked up among all before it), one whose
// member names share one value of the standard library's string hash, and a
// text of nothing but opening brackets (nested as deep as it is long), each
// at three sizes, so that growth faster than the size shows as a ratio of
// the times. Reports time and peak memory (bench/peak_memory.h).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "platform/json_reader.h"
#include "platform/testing/hash_flood.h"

namespace {

void BM_JsonObjectOfManyMembers(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::string text = "{";
  for (int64_t i = 0; i < n; ++i)
    text += (i ? ",\"member " : "\"member ") + std::to_string(i) + "\":" + std::to_string(i);
  text += "}";
  velta::bench::PeakMemory peak;
  size_t members = 0;
  for (auto _ : state) {
    const auto doc = velta::platform::ParseJsonText(text);
    members = doc ? doc->size() : 0;
  }
  if (members != static_cast<size_t>(n)) state.SkipWithError("not read whole");
  state.counters["text_kB"] = static_cast<double>(text.size()) / 1024;
  peak.Report(state);
}
BENCHMARK(BM_JsonObjectOfManyMembers)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 2^bits names chosen to share one value of std::hash<std::string>.
void BM_JsonObjectOfCollidingNames(benchmark::State& state) {
  const std::vector<std::string> names = velta::testing::CollidingNames(static_cast<int>(state.range(0)));
  std::string text = "{";
  for (size_t i = 0; i < names.size(); ++i)
    text += (i ? "," : "") + velta::testing::JsonString(names[i]) + ":" + std::to_string(i);
  text += "}";
  velta::bench::PeakMemory peak;
  size_t members = 0;
  for (auto _ : state) {
    const auto doc = velta::platform::ParseJsonText(text);
    members = doc ? doc->size() : 0;
  }
  if (members != names.size()) state.SkipWithError("not read whole");
  state.counters["members"] = static_cast<double>(names.size());
  state.counters["text_kB"] = static_cast<double>(text.size()) / 1024;
  peak.Report(state);
}
BENCHMARK(BM_JsonObjectOfCollidingNames)->Arg(13)->Arg(14)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_JsonTextOfOpeningBrackets(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)) << 20, '[');
  velta::bench::PeakMemory peak;
  bool refused = false;
  for (auto _ : state) refused = !velta::platform::ParseJsonText(text).has_value();
  state.counters["refused"] = refused ? 1 : 0;
  peak.Report(state);
}
BENCHMARK(BM_JsonTextOfOpeningBrackets)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
