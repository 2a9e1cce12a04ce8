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

// Parses the object of the given member names (JSON strings) once per
// iteration and reports its size, time and peak memory.
void ParseObjectOfMembers(benchmark::State& state, const std::vector<std::string>& names) {
  std::string text = "{";
  for (size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + names[i] + ":" + std::to_string(i);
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

void BM_JsonObjectOfManyMembers(benchmark::State& state) {
  std::vector<std::string> names;
  for (int64_t i = 0; i < state.range(0); ++i) names.push_back("\"member " + std::to_string(i) + "\"");
  ParseObjectOfMembers(state, names);
}
BENCHMARK(BM_JsonObjectOfManyMembers)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// 2^bits names chosen to share one value of std::hash<std::string>.
void BM_JsonObjectOfCollidingNames(benchmark::State& state) {
  std::vector<std::string> names;
  for (const std::string& n : velta::testing::CollidingNames(static_cast<int>(state.range(0)))) {
    names.push_back(velta::testing::JsonString(n));
  }
  ParseObjectOfMembers(state, names);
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
