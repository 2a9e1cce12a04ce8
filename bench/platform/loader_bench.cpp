// The load-call-unload cycle of a run-time module, as every design run does
// it for each calculation library.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/library.h"
#include "platform/testing/temp_dir.h"

namespace fs = std::filesystem;

static void BM_LoadCallUnload(benchmark::State& state) {
  velta::testing::TempDir dir;
  const fs::path file = dir / "mod.so";
  fs::copy_file(VELTA_TEST_MODULE_A, file);
  fs::permissions(file, fs::perms(0755), fs::perm_options::replace);
  for (auto _ : state) {
    velta::platform::Library lib(file);
    auto fn = lib.Require<int32_t (*)()>("velta_test_value");
    benchmark::DoNotOptimize(fn());
  }
}
BENCHMARK(BM_LoadCallUnload);
