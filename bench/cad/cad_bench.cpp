// Building and drawing a drawing of 10,000 lines and 1,000 circles in the
// headless context at 1280 x 1024. Run with --benchmark_repetitions=10 and
// read the medians.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <memory>

#include "cad/document/cad_document.h"
#include "cad/document/headless/headless_context.h"
#include "cad/document/headless/ortho_view.h"
#include "cad/entities/circle.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/line.h"

namespace {

using namespace velta;
using namespace velta::cad;

void Fill(TCAD_EntityList& list) {
  list.ReserveCapacity(11000);
  for (int i = 0; i < 10000; ++i) {
    const double y = (i % 1000) * 1.0, x = (i / 1000) * 120.0;
    list.AddLine(1, 1.0, 0, geo::ZAxis3D, 0, {x, y, 0}, {x + 100, y + 20, 0});
  }
  for (int i = 0; i < 1000; ++i) {
    list.AddCircle(1, 1.0, 0, geo::ZAxis3D, 0, 0, {(i % 40) * 30.0 + 15, (i / 40) * 40.0 + 20, 0}, 12);
  }
}

void BM_BuildDrawing(benchmark::State& state) {
  for (auto _ : state) {
    TCAD_Document doc;
    doc.New(true);
    TCAD_EntityList list(&doc, TEntityListType::eltStandard);
    Fill(list);
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_BuildDrawing)->Unit(benchmark::kMillisecond);

void BM_DrawFrame(benchmark::State& state) {
  headless::HeadlessContext ctx(1280, 1024);
  if (glGetString(GL_VERSION) == nullptr) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  TCAD_Document doc;
  doc.New(true);
  headless::OrthoView view(1280, 1024, -10, 1250, -10, 1000);
  doc.SetCurrentView(&view);
  TCAD_EntityList list(&doc, TEntityListType::eltStandard);
  Fill(list);
  for (auto _ : state) {
    ctx.BeginFrame(0x00FFFFFF, view.Left(), view.Right(), view.Bottom(), view.Top());
    ctx.Api().Enable(gl::Cap::Lighting);
    TRenderContextInfo rci{&ctx.Api()};
    list.Render_Primitives(rci, TSelectDrawStyle::sdLayer, {}, TRenderMode::rmSolidOnly);
    list.Render_Primitives(rci, TSelectDrawStyle::sdLayer, {}, TRenderMode::rmTransparentOnly);
    glFinish();
  }
  doc.SetCurrentView(nullptr);
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

}  // namespace

// The fastening-like scene of the picture tests: rebuilding it in the
// document, one perspective frame at 1280 x 1024 (software rendering), and
// picking one point.
#include "cad/document/cad_tools.h"
#include "cad/document/render/scene_renderer.h"
#include "cad/document/tests/fastening_scene.h"

namespace {

void BM_SceneRebuild(benchmark::State& state) {
  TCAD_Document doc;
  doc.OwnObjectTree();
  doc.Initialize().SetViewport(1280, 1024);
  for (auto _ : state) {
    scene::Build(doc);
    benchmark::DoNotOptimize(doc.CurrentConstruction);
  }
}
BENCHMARK(BM_SceneRebuild)->Unit(benchmark::kMillisecond);

void BM_SceneFrame(benchmark::State& state) {
  headless::HeadlessContext ctx(1280, 1024);
  TCAD_Document doc;
  doc.OwnObjectTree();
  TCadViewCore& view = doc.Initialize();
  view.SetViewport(1280, 1024);
  scene::Build(doc);
  scene::SetPerspective(view);
  doc.ZoomTool().Zoom_Alles();
  for (auto _ : state) {
    RenderFrame(ctx.Api(), doc, view, 0x00FFFFFF);
    glFinish();
  }
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond);

void BM_ScenePickPoint(benchmark::State& state) {
  TCAD_Document doc;
  doc.OwnObjectTree();
  TCadViewCore& view = doc.Initialize();
  view.SetViewport(1280, 1024);
  scene::Build(doc);
  scene::SetPerspective(view);
  doc.ZoomTool().Zoom_Alles();
  view.FrameReady();
  const geo::ScreenPoint p = view.CAD_to_Screen({70, 45, 55}, nullptr);  // an anchor's top
  for (auto _ : state) {
    store::TIntegerList found;
    benchmark::DoNotOptimize(doc.FangTool().IsConstructionAtPoint(p.X, p.Y, &found));
  }
}
BENCHMARK(BM_ScenePickPoint)->Unit(benchmark::kMicrosecond);

}  // namespace
