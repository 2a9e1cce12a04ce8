// Building and drawing a drawing of 10,000 lines and 1,000 circles at
// 1280 x 1024 in the headless context (software rendering): the build, a
// frame through the view whose drawing or camera changed (drawn and kept),
// a frame in which nothing changed (copied from the kept one, in the
// program's view format of 4 samples), and, for
// comparison, the same primitives drawn raw in two batched calls. Frames
// report wall time: the renderer's threads do not show in the CPU column.
// Run with --benchmark_repetitions=5 and read the medians; the ratio of a
// changed frame to the raw batch is BM_DrawFrameChangedVsRawBatched's
// counter, both measured in one run, frame after frame.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <memory>
#include <vector>

#include "cad/core/cad_view.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/entities/circle.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/line.h"
#include "cad/headless/headless_context.h"
#include "cad/render/frame_cache.h"
#include "cad/render/scene_renderer.h"
#include "geometry/curves.h"

namespace {

using namespace velta;
using namespace velta::cad;

constexpr int kWidth = 1280, kHeight = 1024;

geo::TPoint3D LineStart(int i) { return {(i / 1000) * 120.0, (i % 1000) * 1.0, 0}; }
geo::TPoint3D CircleCentre(int i) { return {(i % 40) * 30.0 + 15, (i / 40) * 40.0 + 20, 0}; }

void Fill(TCAD_EntityList& list, int lines = 10000) {
  list.ReserveCapacity(lines + 1000);
  for (int i = 0; i < lines; ++i) {
    const geo::TPoint3D a = LineStart(i);
    list.AddLine(1, 1.0, 0, geo::ZAxis3D, 0, a, {a.x + 100, a.y + 20, 0});
  }
  for (int i = 0; i < 1000; ++i) list.AddCircle(1, 1.0, 0, geo::ZAxis3D, 0, 0, CircleCentre(i), 12);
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

// A target in the format of the program's views: 4 samples, RGBA8 colour,
// packed depth and stencil, bound for drawing while it lives.
struct ViewTarget {
  explicit ViewTarget(int width = kWidth, int height = kHeight) {
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    glGetIntegerv(GL_SAMPLES, &samples);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  ~ViewTarget() {
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(2, rb);
  }
  GLuint fbo = 0, rb[2] = {0, 0};
  GLint samples = 0;
  bool complete = false;
};

// The drawing in a construction of the document, seen from above through
// the document's view, zoomed to all.
struct Drawing {
  explicit Drawing(int lines = 10000, int width = kWidth, int height = kHeight) : ctx(width, height) {
    doc.OwnObjectTree();
    view = &doc.Initialize();
    view->SetViewport(width, height);
    doc.New(true);
    view->Reset_Matrix();
    view->Camera().CameraStyle = TGLCameraStyle::csOrthogonal;
    TUniversalCADObject* c = doc.CurrentGroup->ChildList()->NewConstruction(u"Linien");
    Fill(*c->Entities(), lines);
    doc.InvalidateDrawingLimits();
    view->Zoom_Alles();
  }
  ~Drawing() {
    ctx.MakeCurrent();
    cache.Release();
  }
  bool Frame() {
    const bool ok = RenderFrame(ctx.Api(), doc, *view, 0x00FFFFFF, nullptr, {}, &cache);
    glFinish();
    return ok;
  }
  // A change of the camera that the eye cannot see but the frame key can.
  void Nudge() {
    nudged_ = !nudged_;
    view->Zoom(nudged_ ? 1.0001 : 1 / 1.0001);
  }
  headless::HeadlessContext ctx;
  TCAD_Document doc;
  TCadViewCore* view = nullptr;
  TFrameCache cache;

 private:
  bool nudged_ = false;
};

// The same primitives as the drawing, in world coordinates, as pairs of
// points (lines), drawn in two batched calls.
struct RawBatch {
  RawBatch() {
    lines.reserve(10000 * 6);
    for (int i = 0; i < 10000; ++i) {
      const geo::TPoint3D a = LineStart(i);
      lines.insert(lines.end(), {float(a.x), float(a.y), 0, float(a.x + 100), float(a.y + 20), 0});
    }
    const geo::TPointList& unit = geo::UnitCirclePoints(TCircle_::kDefaultSegments);
    circles.reserve(1000 * 32 * 6);
    for (int i = 0; i < 1000; ++i) {
      const geo::TPoint3D c = CircleCentre(i);
      for (int k = 0; k < TCircle_::kDefaultSegments; ++k) {
        const geo::TPoint3D& p = unit[k];
        const geo::TPoint3D& q = unit[(k + 1) % TCircle_::kDefaultSegments];
        circles.insert(circles.end(), {float(c.x + 12 * p.x), float(c.y + 12 * p.y), 0, float(c.x + 12 * q.x),
                                       float(c.y + 12 * q.y), 0});
      }
    }
  }
  // Into the drawing's context, with its projection and view left by the
  // last frame: cleared, lit, one material, two calls.
  void Draw() {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glNormal3f(0, 0, 1);
    const float black[4] = {0, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, lines.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / 3));
    glVertexPointer(3, GL_FLOAT, 0, circles.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(circles.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
  }
  std::vector<float> lines, circles;
};

void BM_DrawFrameChanged(benchmark::State& state) {
  Drawing d;
  d.Frame();
  for (auto _ : state) {
    d.Nudge();
    if (!d.Frame()) state.SkipWithError("a part of the frame failed");
  }
  state.counters["copied"] = static_cast<double>(d.cache.FramesCopied());
}
BENCHMARK(BM_DrawFrameChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

// A changed frame by the number of lines (and 1,000 circles), into a single-
// and a 4-sample target: linear in the entities, or where it is not, a
// profile shows why.
void BM_DrawFrameChangedByLines(benchmark::State& state) {
  Drawing d(static_cast<int>(state.range(0)));
  std::unique_ptr<ViewTarget> target;
  if (state.range(1) != 0) target = std::make_unique<ViewTarget>();  // the views' 4 samples
  d.Frame();
  for (auto _ : state) {
    d.Nudge();
    if (!d.Frame()) state.SkipWithError("a part of the frame failed");
  }
}
BENCHMARK(BM_DrawFrameChangedByLines)
    ->ArgsProduct({{4000, 8000, 12000, 13000, 14000, 16000, 32000, 64000}, {0, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// In the program's view format (4 samples): the frame copied from the kept
// one. The resolve that the window system does after every frame is not
// part of it (it follows a drawn frame as well).
void BM_DrawFrameUnchanged(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  Drawing d(10000, width, height);
  ViewTarget target(width, height);
  if (!target.complete || target.samples != 4) state.SkipWithError("no 4-sample target");
  d.Frame();
  for (auto _ : state) d.Frame();
  if (!d.cache.LastFrameCopied()) state.SkipWithError("the frame was not copied");
  state.counters["drawn"] = static_cast<double>(d.cache.FramesDrawn());
  state.counters["samples"] = target.samples;
}
// At the full screen, and at the size of the program's 3D view in its
// window (424 x 682 pixels under the 1280 x 1024 screen of the timing runs).
BENCHMARK(BM_DrawFrameUnchanged)
    ->Args({kWidth, kHeight})
    ->Args({424, 682})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same frame drawn into the 4-sample target, for comparison (what every
// paint cost while the kept frame stood aside for multisampled views).
void BM_DrawFrameChangedFourSamples(benchmark::State& state) {
  Drawing d;
  ViewTarget target;
  if (!target.complete || target.samples != 4) state.SkipWithError("no 4-sample target");
  d.Frame();
  for (auto _ : state) {
    d.Nudge();
    if (!d.Frame()) state.SkipWithError("a part of the frame failed");
  }
}
BENCHMARK(BM_DrawFrameChangedFourSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawFrameRawBatched(benchmark::State& state) {
  Drawing d;
  d.Frame();
  RawBatch raw;
  for (auto _ : state) raw.Draw();
}
BENCHMARK(BM_DrawFrameRawBatched)->Unit(benchmark::kMillisecond)->UseRealTime();

// A changed frame and the raw batch in turns, so that both see the same
// load; the time is that of both, the counters give each and their ratio.
void BM_DrawFrameChangedVsRawBatched(benchmark::State& state) {
  Drawing d;
  d.Frame();
  RawBatch raw;
  using Clock = std::chrono::steady_clock;
  Clock::duration changed{}, batched{};
  for (auto _ : state) {
    d.Nudge();
    const auto t0 = Clock::now();
    d.Frame();
    const auto t1 = Clock::now();
    raw.Draw();
    const auto t2 = Clock::now();
    changed += t1 - t0;
    batched += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  const double c = std::chrono::duration<double, std::milli>(changed).count() / n;
  const double b = std::chrono::duration<double, std::milli>(batched).count() / n;
  state.counters["changed_ms"] = c;
  state.counters["raw_ms"] = b;
  state.counters["ratio"] = b > 0 ? c / b : 0;
}
BENCHMARK(BM_DrawFrameChangedVsRawBatched)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The fastening-like scene of the picture tests: rebuilding it in the
// document, one perspective frame at 1280 x 1024 (software rendering), and
// picking one point.
#include "cad/document/cad_tools.h"
#include "cad/render/scene_renderer.h"
#include "cad/render/tests/fastening_scene.h"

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
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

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
