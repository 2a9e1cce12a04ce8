// The report of the designed sample project exported as a plain PDF: the
// archive's pages painted into QPdfWriter, then compressed and encrypted
// into a file (temporary file and rename). The report is built once, before
// timing.
//   build/bench/app/bench_print_pdf
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <vector>

#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"
#include "Ausdruckbibliothek/SharedUnits/tools/sample_report_data.h"
#include "app/print/report_pdf.h"
#include "platform/testing/temp_dir.h"

namespace {

using namespace velta;

bool BuildReport(int formulas, report::Archive& archive) {
  print::TPrintDLL dll(VELTA_PRINT_MODULE);
  if (!dll.IsReady()) return false;
  print::sample::FillSampleReport(dll, formulas);
  std::vector<uint8_t> bytes;
  if (dll.SetOptions() != 0 || dll.AssignStaticValues() != 0 || dll.CreatePipelines() != 0 ||
      dll.GetReport(bytes) != 0) {
    return false;
  }
  archive = report::ReadArchive(bytes);
  return true;
}

// Plain export (JPEG pictures, compressed, encrypted) into a file.
void BM_PlainPdfExport(benchmark::State& state) {
  report::Archive archive;
  if (!BuildReport(static_cast<int>(state.range(0)), archive)) {
    state.SkipWithError("report not built");
    return;
  }
  velta::testing::TempDir dir;
  const auto target = dir / "report.pdf";
  for (auto _ : state) {
    app::ExportReportPdf(archive, false, {}, target, u"Anchor design_Temp.pdf");
  }
  state.counters["pages"] = static_cast<double>(archive.pages.size());
}
BENCHMARK(BM_PlainPdfExport)->Arg(24)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Painting the pages into QPdfWriter alone.
void BM_RenderPdfOnly(benchmark::State& state) {
  report::Archive archive;
  if (!BuildReport(static_cast<int>(state.range(0)), archive)) {
    state.SkipWithError("report not built");
    return;
  }
  for (auto _ : state) {
    QByteArray pdf = app::RenderReportPdf(archive, false);
    benchmark::DoNotOptimize(pdf.constData());
  }
}
BENCHMARK(BM_RenderPdfOnly)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
