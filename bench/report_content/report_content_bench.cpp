// From a designed project to the report archive, as the print page builds
// it: content (formula pictures, article picture and the fastening drawings
// rendered off screen by the design view's report pictures), the four
// library calls, the archive read back. The first build of a run is not
// timed: the library is loaded and formula pictures made once are kept for
// the builds after, as in the program, where the print page rebuilds the
// report each time the printout is opened. Times are wall times (the
// software renderer draws on threads of its own).
//   build/bench/report_content/bench_report_content
//
// BM_Drawings times the drawings alone (rendered, cropped, reduced into their
// boxes and stored), BM_DrawingSteps each of those steps, for their shares.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <tuple>
#include <vector>

#include "Ausdruckbibliothek/SharedUnits/print_dll_controller.h"
#include "Ausdruckbibliothek/SharedUnits/report_content.h"
#include "Ausdruckbibliothek/SharedUnits/report_pictures.h"
#include "app/design_view/grafik_ausdruck.h"
#include "design/model/backend.h"
#include "design/services/language_binding.h"
#include "report/format/archive.h"
#include "tests/integration/sample_installation.h"

namespace {

namespace fs = std::filesystem;
using namespace velta;

// The sample installation with a designed 2x2 group of SAMPLE EA M12.
struct Designed {
  Designed() {
    design::testing::KopiereBeispielkatalog(inst, VELTA_SAMPLE_DATEN_DIR);
    for (const auto& e : fs::directory_iterator(VELTA_SAMPLE_BILDER_DIR))
      fs::copy_file(e.path(), inst.Shared(platform::SharedFolder::Bilder) / e.path().filename());
    design::testing::InstalliereRechenbibliotheken(inst);
    const fs::path sprache = inst.path() / "Sprache.so";
    fs::copy_file(VELTA_SPRACHE_MODULE, sprache);
    fs::permissions(sprache, fs::perms(0755), fs::perm_options::replace);
    binding = std::make_unique<design::TSprachBibliothek>(sprache);
    binding->SetSprache(1);
    design::SetSprachBibliothek(binding.get());
    backend = std::make_unique<design::TFormBackendMain>();
    design::TFormBackendMain& b = *backend;
    b.SetDuebelGruppe(design::dg_4);
    b.SetRandAbstandLinks(150);
    b.SetRandLinks(true);
    b.SetLastN_d(12000);
    b.SetLastVx_d(6000);
    for (int32_t i = 0; i < b.DuebelListe().Anzahl(); ++i) {
      if (b.DuebelListe().Record(i).KurzBezeichnung() == u"SAMPLE EA M12") b.SetDuebel(b.DuebelListe().Record(i));
    }
    if (!b.Produkt() && !b.DuebelProdukte().empty()) b.SetProdukt(b.DuebelProdukte().front());
    // The drawings as the print page makes them: through one off-screen
    // context kept with the main window.
    drawings = [this](int ansicht, int modus, QSize size) -> QImage {
      return grafiken.Bild(*backend, static_cast<app::TGrafikAnsicht>(ansicht), static_cast<app::TGrafikModus>(modus),
                           size);
    };
  }
  ~Designed() { design::SetSprachBibliothek(nullptr); }

  design::testing::TestInstallation inst;
  std::unique_ptr<design::TSprachBibliothek> binding;
  std::unique_ptr<design::TFormBackendMain> backend;
  app::TAusdruckGrafiken grafiken;
  print::DrawingRenderer drawings;
};

void BM_DesignToArchive(benchmark::State& state) {
  Designed d;
  print::TPrintDLL dll(VELTA_PRINT_MODULE);
  if (!dll.IsReady()) {
    state.SkipWithError("report library not loaded");
    return;
  }
  print::ReportContext ctx;
  ctx.version = u"1.0.0.0";
  size_t pages = 0, pictures = 0;
  const auto build = [&] {
    dll.Options();
    print::FillMaster(dll, *d.backend, d.drawings, ctx);
    print::FillCommon(dll, *d.backend, d.drawings, ctx);
    int32_t r = dll.SetOptions();
    r |= dll.AssignStaticValues();
    r |= dll.CreatePipelines();
    std::vector<uint8_t> archive;
    r |= dll.GetReport(archive);
    if (r != 0) state.SkipWithError("report failed");
    const report::Archive a = report::ReadArchive(archive);
    pages = a.pages.size();
    pictures = a.pictures.size();
  };
  // The program has its library loaded and builds the report each time the
  // printout is opened: the first build (library state, the off-screen
  // driver, the formulas typeset) is not the one timed.
  build();
  for (auto _ : state) build();
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["pictures"] = static_cast<double>(pictures);
}
// Wall time: the software renderer draws on threads of its own.
BENCHMARK(BM_DesignToArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The drawings of the report as it asks for them: two in the box of a single
// drawing (3D geometry and 3D loads) and a pair of halves (plan and front),
// each rendered at three times its box.
struct Drawings {
  explicit Drawings(Designed& d) : designed(d) {
    print::TPrintDLL dll(VELTA_PRINT_MODULE);
    int32_t h = 0, w = 0;
    ok = dll.IsReady() && dll.GetPictureDimensions(u"Common", u"Bild_Bild", h, w) == 0;
    const QSize full(w, h);
    ok = ok && dll.GetPictureDimensions(u"Common", u"Bilder_BildLinks", h, w) == 0;
    const QSize half(w, h);
    kinds = {{0, 0, full}, {1, 0, half}, {2, 0, half}, {0, 1, full}};
  }
  QImage Render(size_t i) const {
    const auto& [ansicht, modus, box] = kinds[i];
    return designed.drawings(ansicht, modus, box * 3).image;
  }
  Designed& designed;
  bool ok = false;
  std::vector<std::tuple<int, int, QSize>> kinds;
};

// Rendered, cropped, reduced into the box and stored as the list stores it.
void BM_Drawings(benchmark::State& state) {
  Designed d;
  Drawings pics(d);
  if (!pics.ok) return state.SkipWithError("report library not loaded");
  for (auto _ : state) {
    for (size_t i = 0; i < pics.kinds.size(); ++i) {
      const QImage sent = print::ScaleToBox(print::CropWhiteBorder(pics.Render(i)), std::get<2>(pics.kinds[i]));
      benchmark::DoNotOptimize(print::PictureFromImage(sent).data.data());
    }
  }
}
BENCHMARK(BM_Drawings)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Each step of the drawings alone: 0 render, 1 crop, 2 reduce, 3 store.
void BM_DrawingSteps(benchmark::State& state) {
  Designed d;
  Drawings pics(d);
  if (!pics.ok) return state.SkipWithError("report library not loaded");
  std::vector<QImage> rendered, cropped, reduced;
  for (size_t i = 0; i < pics.kinds.size(); ++i) {
    rendered.push_back(pics.Render(i));
    cropped.push_back(print::CropWhiteBorder(rendered.back()));
    reduced.push_back(print::ScaleToBox(cropped.back(), std::get<2>(pics.kinds[i])));
  }
  for (auto _ : state) {
    for (size_t i = 0; i < pics.kinds.size(); ++i) {
      switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(pics.Render(i).constBits()); break;
        case 1: benchmark::DoNotOptimize(print::CropWhiteBorder(rendered[i]).constBits()); break;
        case 2: benchmark::DoNotOptimize(print::ScaleToBox(cropped[i], std::get<2>(pics.kinds[i])).constBits()); break;
        default: benchmark::DoNotOptimize(print::PictureFromImage(reduced[i]).data.data()); break;
      }
    }
  }
}
BENCHMARK(BM_DrawingSteps)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
