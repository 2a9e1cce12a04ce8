// From a designed project to the report archive, as the print page builds
// it: content (formula pictures, article and drawing pictures), the four
// library calls, the archive read back.
//   build/bench/report_content/bench_report_content
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Ausdruckbibliothek/SharedUnits/report_content.h"
#include "design/backend.h"
#include "design/language_binding.h"
#include "platform/report/format/archive.h"
#include "tests/integration/sample_installation.h"

namespace {

namespace fs = std::filesystem;
using namespace velta;

QImage Drawing(int, int, QSize size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter(&img).fillRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2, QColor(30, 30, 30));
  return img;
}

void BM_DesignToArchive(benchmark::State& state) {
  design::testing::TestInstallation inst;
  design::testing::KopiereBeispielkatalog(inst, VELTA_SAMPLE_DATEN_DIR);
  for (const auto& e : fs::directory_iterator(VELTA_SAMPLE_BILDER_DIR))
    fs::copy_file(e.path(), inst.Shared(platform::SharedFolder::Bilder) / e.path().filename());
  design::testing::InstalliereRechenbibliotheken(inst);
  const fs::path sprache = inst.path() / "Sprache.so";
  fs::copy_file(VELTA_SPRACHE_MODULE, sprache);
  fs::permissions(sprache, fs::perms(0755), fs::perm_options::replace);
  design::TSprachBibliothek binding(sprache);
  binding.SetSprache(1);
  design::SetSprachBibliothek(&binding);

  print::TPrintDLL dll(VELTA_PRINT_MODULE);
  if (!dll.IsReady()) {
    state.SkipWithError("report library not loaded");
    return;
  }
  design::TFormBackendMain b;
  b.SetDuebelGruppe(design::dg_4);
  b.SetRandAbstandLinks(150);
  b.SetRandLinks(true);
  b.SetLastN_d(12000);
  b.SetLastVx_d(6000);
  for (int32_t i = 0; i < b.DuebelListe().Anzahl(); ++i) {
    if (b.DuebelListe().Record(i).KurzBezeichnung() == u"SAMPLE EA M12") b.SetDuebel(b.DuebelListe().Record(i));
  }
  print::ReportContext ctx;
  ctx.version = u"1.0.0.0";
  size_t pages = 0;
  for (auto _ : state) {
    dll.Options();
    print::FillMaster(dll, b, Drawing, ctx);
    print::FillCommon(dll, b, Drawing, ctx);
    int32_t r = dll.SetOptions();
    r |= dll.AssignStaticValues();
    r |= dll.CreatePipelines();
    std::vector<uint8_t> archive;
    r |= dll.GetReport(archive);
    if (r != 0) state.SkipWithError("report failed");
    pages = report::ReadArchive(archive).pages.size();
  }
  state.counters["pages"] = static_cast<double>(pages);
  design::SetSprachBibliothek(nullptr);
}
BENCHMARK(BM_DesignToArchive)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
