// The update service's own files read at their size cap, in the shapes that
// cost the reader most: one long string, many members, a long array of small
// numbers; and a signed manifest of many lines, read and checked as the file
// check does. Reports the time, the peak resident memory of the case
// (bench/peak_memory.h) and what is still resident after it ("after_MB").
// Run one case per process for a figure of that case alone, e.g.
//   bench_update_files --benchmark_filter='BM_UpdateFile/0/0$'
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "update/service/download_manager.h"
#include "update/service/tests/costly_json.h"
#include "update/service/tests/signing_key.h"
#include "update/service/transfer_engine.h"
#include "update/service/update_file_list.h"
#include "update/service/update_signature.h"
#include "update/shared/tests/update_env.h"
#include "update/shared/update_json.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_state.h"

namespace {

namespace fs = std::filesystem;
using namespace velta::update;

constexpr size_t kFileBytes = size_t{16} << 20;

const char* kFileNames[] = {"State.json",         "BITSJob.json",   "Settings.json",
                            "ProxySettings.json", "UpdateJob.json", "a transfer job"};

void ReadFile(int file) {
  switch (file) {
    case 0: {
      TUpdateState s;
      LoadUpdateState(s);
      break;
    }
    case 1: {
      TUpdateFileList files;
      TDownloadManager manager(&files);
      std::string guid;
      double created = 0;
      manager.Load(guid, created);
      break;
    }
    case 2: {
      TUpdateSettings s;
      LoadUpdateSettings(false, s);
      break;
    }
    case 3: {
      TProxySettings p;
      LoadProxySettings(p);
      break;
    }
    case 4: {
      TUpdateJob j;
      LoadUpdateJob(j);
      break;
    }
    default: {
      TTransferEngine engine(PathFromText(UpdatePaths().CommonAppDataUpdateDir) / "Transfers");
      engine.Shutdown();
      break;
    }
  }
}

fs::path FileOf(int file) {
  const fs::path dir = PathFromText(UpdatePaths().CommonAppDataUpdateDir);
  if (file == 5) return dir / "Transfers" / "{01234567-89AB-CDEF-0123-456789ABCDEF}.json";
  return dir / kFileNames[file];
}

// Args: the file (0 State.json, 1 BITSJob.json, 2 Settings.json,
// 3 ProxySettings.json, 4 UpdateJob.json, 5 a transfer job file) and the
// shape (0 one long string, 1 many members, 2 many numbers).
void BM_UpdateFile(benchmark::State& state) {
  const int file = static_cast<int>(state.range(0));
  const int shape = static_cast<int>(state.range(1));
  testing::UpdateEnv env;
  {
    const std::string text = testing::CostlyJsonText(static_cast<testing::JsonShape>(shape), kFileBytes);
    testing::WriteText(FileOf(file), text);
  }
  velta::bench::PeakMemory peak;
  // One round: "BITSJob.json" is read once and removed.
  for (auto _ : state) ReadFile(file);
  peak.Report(state);
  state.counters["after_MB"] = velta::bench::StatusMegabytes("VmRSS");
  state.SetLabel(kFileNames[file]);
}
BENCHMARK(BM_UpdateFile)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->Iterations(1);

// A signed manifest of `range(0)` MiB of short lines (a hash and a short
// name each), read, verified and parsed as the file check does.
void BM_SignedManifest(benchmark::State& state) {
  testing::UpdateEnv env;
  const testing::SigningKey signer;
  const fs::path dir = PathFromText(UpdatePaths().TempDownloadDir);
  size_t lines = 0;
  {
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    std::string manifest = "release 1\n";
    const std::string hash(64, 'a');
    while (true) {
      std::string line = hash + " Velta/f" + std::to_string(lines) + "\n";
      if (manifest.size() + line.size() > size) break;
      manifest += line;
      ++lines;
    }
    testing::WriteText(dir / "VT.manifest", manifest);
    testing::WriteText(dir / "VT.manifest.sig", signer.Sign(manifest));
  }
  const std::string pem = signer.PublicPem();
  velta::bench::PeakMemory peak;
  bool ok = false;
  for (auto _ : state) ok = CheckSignedFetchedFiles({}, {u"VT"}, pem, u"srv/update");
  if (!ok) state.SkipWithError("the manifest was refused");
  peak.Report(state);
  state.counters["after_MB"] = velta::bench::StatusMegabytes("VmRSS");
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_SignedManifest)->Arg(15)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
