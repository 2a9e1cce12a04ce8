// The report engine on a report of the usual kind: a cover, verification
// tables with data pipelines and 60 formula pictures, about 20 pages.
//   build/bench/report/bench_report
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>

#include "report/pdf_export.h"
#include "report/report_layout.h"
#include "report/tools/sample_report.h"

namespace {

using namespace velta::report;

// Times two stages of one sample report apart: laying it out and packing it into archive bytes,
// and painting a finished archive to PDF. Both benchmarks build the same template from TwentyPages
// before their loop. The second also does its layout there, so its figure is the painting alone.
sample::SampleSize TwentyPages() {
  sample::SampleSize s;
  s.tables = 12;
  s.rowsPerTable = 46;
  s.formulas = 60;
  return s;
}

void BM_LayoutAndArchive(benchmark::State& state) {
  const ReportTemplate report = sample::BuildSampleReport(VELTA_REPORT_SAMPLE_DIR, TwentyPages());
  const LayoutOptions options = sample::SampleLayoutOptions();
  size_t pages = 0, bytes = 0;
  for (auto _ : state) {
    const Archive a = LayoutReport(report, options);
    const auto data = WriteArchive(a);
    pages = a.pages.size();
    bytes = data.size();
    benchmark::DoNotOptimize(data.data());
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["archive_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LayoutAndArchive)->Unit(benchmark::kMillisecond);

void BM_PaintPdf(benchmark::State& state) {
  const ReportTemplate report = sample::BuildSampleReport(VELTA_REPORT_SAMPLE_DIR, TwentyPages());
  const Archive a = LayoutReport(report, sample::SampleLayoutOptions());
  for (auto _ : state) {
    const QByteArray pdf = ArchiveToPdf(a);
    benchmark::DoNotOptimize(pdf.constData());
  }
  state.counters["pages"] = static_cast<double>(a.pages.size());
}
BENCHMARK(BM_PaintPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QGuiApplication is constructed, so this has to come first.
  // The last argument 0 keeps a value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  // QGuiApplication has by now taken its own options out of argv; the benchmark library parses
  // what is left.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
