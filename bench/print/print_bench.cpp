// The report library as the main program drives it, and formula pictures.
//   build/bench/print/bench_print
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "Ausdruckbibliothek/SharedUnits/formel_render.h"
#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"
#include "Ausdruckbibliothek/SharedUnits/tools/sample_report_data.h"

namespace {

using namespace velta::print;

// One report of the designed sample project through the loaded library:
// options, static values, pipelines and the archive. Filling the containers
// (with its formula pictures) is not timed.
void BM_FullReport(benchmark::State& state) {
  TPrintDLL dll(VELTA_PRINT_MODULE);
  if (!dll.IsReady()) {
    state.SkipWithError("library not loaded");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sample::FillSampleReport(dll, static_cast<int>(state.range(0)));
    state.ResumeTiming();
    int32_t r = dll.SetOptions();
    r |= dll.AssignStaticValues();
    r |= dll.CreatePipelines();
    std::vector<uint8_t> archive;
    r |= dll.GetReport(archive);
    if (r != 0) state.SkipWithError("report failed");
    bytes = archive.size();
    benchmark::DoNotOptimize(archive.data());
  }
  state.counters["archive_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullReport)->Arg(24)->Unit(benchmark::kMillisecond);

const std::u16string kFormula =
    u"{{N}_{Rk,c}}={{{{N}^{0}}_{Rk,c}}.{{{{A}_{c,N}}over{{{A}^{0}}_{c,N}}}.{{{ψ}_{s,N}}.{{ψ}_{re,N}}}}}";

// The formula typeset onto its transparent picture.
void BM_FormulaImage(benchmark::State& state) {
  for (auto _ : state) {
    QImage img = RenderFormel(kFormula);
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_FormulaImage)->Unit(benchmark::kMicrosecond);

// As it enters a list the first time: typeset and stored as grey PNG (a
// formula not asked for before: one more term each time).
void BM_FormulaPicturePng(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    const std::string term = std::to_string(++n);
    velta::store::TPicture p =
        FormulaPicture(kFormula + u"+{" + std::u16string(term.begin(), term.end()) + u"}", std::nullopt);
    benchmark::DoNotOptimize(p.data.data());
  }
}
BENCHMARK(BM_FormulaPicturePng)->Unit(benchmark::kMicrosecond);

// Asked again, as every rebuild of a report asks: the picture kept.
void BM_FormulaPictureKept(benchmark::State& state) {
  FormulaPicture(kFormula, std::nullopt);
  for (auto _ : state) {
    velta::store::TPicture p = FormulaPicture(kFormula, std::nullopt);
    benchmark::DoNotOptimize(p.data.data());
  }
}
BENCHMARK(BM_FormulaPictureKept)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
