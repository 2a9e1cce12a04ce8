// A frame with 200 multi-line labels (the fastening drawing has about 40)
// in the headless context at 1280 x 1024: the first frame, which makes every
// glyph outline (flattened for the labels' 10 and 12 pixels on screen) and
// display list, and the following frames, in which each label draws its
// own display list again. Frames report wall time: the renderer's threads
// do not show in the CPU column. Run with --benchmark_repetitions=5 and
// read the medians.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <string>

#include "bench/peak_memory.h"
#include "cad/core/ortho_view.h"
#include "cad/document/cad_document.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/text.h"
#include "cad/fonts/glyph_outlines.h"
#include "cad/headless/headless_context.h"
#include "platform/text.h"

namespace {

using namespace velta;
using namespace velta::cad;

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void AddLabels(TCAD_EntityList& list) {
  for (int i = 0; i < 200; ++i) {
    const double x = (i % 10) * 125.0 + 5, y = (i / 10) * 50.0 + 40;
    const std::u16string text =
        Ascii("{\\H1.2x;N" + std::to_string(i % 7 + 1) + "}\\PV = " + std::to_string(12 + i % 50) + "." +
              std::to_string(i % 10) + " kN\\P" + "c = " + std::to_string(100 + i) + " mm");
    list.AddMText(1, 1, 0, geo::ZAxis3D, 0, 0, {x, y, 0}, {x, y, 0}, text, u"Standard", 10, 1, 0, 0, 1, 0, 1, 0, 2);
  }
}

struct Scene {
  explicit Scene(GlyphCache& cache) : ctx(1280, 1024), view(1280, 1024, 0, 1280, 0, 1024) {
    doc.New(true);
    doc.FontManager().SetOutlineSource(&cache);
    doc.SetCurrentView(&view);
    list = std::make_unique<TCAD_EntityList>(&doc, TEntityListType::eltStandard);
    AddLabels(*list);
  }
  ~Scene() {
    list.reset();
    doc.SetCurrentView(nullptr);
  }
  void Frame() {
    ctx.BeginFrame(0x00FFFFFF, view.Left(), view.Right(), view.Bottom(), view.Top());
    ctx.Api().Enable(gl::Cap::Lighting);
    TRenderContextInfo rci{&ctx.Api()};
    doc.FontManager().Clear();  // as the document does before every frame
    list->Render_Primitives(rci, TSelectDrawStyle::sdLayer, {}, TRenderMode::rmSolidOnly);
    list->Render_Primitives(rci, TSelectDrawStyle::sdLayer, {}, TRenderMode::rmTransparentOnly);
    ctx.Api().Flush();
    glFinish();
  }
  // n texts of height 8 on a grid, the i-th with the text text_of(i) and the
  // extrusion 0.001 * (i + 1).
  template <typename TextOf>
  void AddTextsOfDistinctExtrusions(int64_t n, const TextOf& text_of) {
    for (int64_t i = 0; i < n; ++i) {
      const double x = static_cast<double>(i % 50) * 12 + 5, y = static_cast<double>(i / 50 % 40) * 12 + 5;
      list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {x, y, 0}, {0, 0, 0}, text_of(i), u"", 8, 0, 0, 0, 0, 0)
          ->SetTextExtrusion(0.001 * static_cast<double>(i + 1));
    }
  }
  // False (and the benchmark skipped) without an OpenGL context.
  bool HasContext(benchmark::State& state) const {
    if (glGetString(GL_VERSION) != nullptr) return true;
    state.SkipWithError("no OpenGL context");
    return false;
  }
  GlyphCache cache;  // outlives the document that draws from it
  headless::HeadlessContext ctx;
  headless::OrthoView view;
  TCAD_Document doc;
  std::unique_ptr<TCAD_EntityList> list;
};

const char* kFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

void BM_LabelsFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    GlyphCache cache;  // nothing made yet
    cache.SetFixedFontFile(kFont);
    auto scene = std::make_unique<Scene>(cache);
    if (glGetString(GL_VERSION) == nullptr) {
      state.SkipWithError("no OpenGL context");
      return;
    }
    state.ResumeTiming();
    scene->Frame();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LabelsFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LabelsFollowingFrame(benchmark::State& state) {
  GlyphCache cache;
  cache.SetFixedFontFile(kFont);
  Scene scene(cache);
  if (glGetString(GL_VERSION) == nullptr) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  scene.Frame();
  for (auto _ : state) scene.Frame();
  state.counters["glyph_lists"] = static_cast<double>(scene.doc.FontManager().GlyphListsMade());
  // The triangles a frame hands to the rasteriser (the labels draw nothing
  // else), counted by OpenGL outside the timed frames.
  GLuint query = 0;
  glGenQueries(1, &query);
  glBeginQuery(GL_PRIMITIVES_GENERATED, query);
  scene.Frame();
  glEndQuery(GL_PRIMITIVES_GENERATED);
  GLuint primitives = 0;
  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
  glDeleteQueries(1, &query);
  if (glGetError() == GL_NO_ERROR) state.counters["triangles"] = static_cast<double>(primitives);
}
BENCHMARK(BM_LabelsFollowingFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: every frame with an empty glyph cache and every label
// changed, so that every label makes its outlines, glyph lists and display
// list again (what the caches save the following frames).
void BM_LabelsFrameWithoutGlyphCache(benchmark::State& state) {
  auto cache = std::make_unique<GlyphCache>();
  cache->SetFixedFontFile(kFont);
  Scene scene(*cache);
  if (glGetString(GL_VERSION) == nullptr) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  scene.Frame();
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<GlyphCache>();
    fresh->SetFixedFontFile(kFont);
    scene.doc.FontManager().SetOutlineSource(fresh.get());
    cache = std::move(fresh);
    for (int32_t i = 0; i < scene.list->Count(); ++i) scene.list->GetEntity(i)->StructureChanged();
    state.ResumeTiming();
    scene.Frame();
  }
}
BENCHMARK(BM_LabelsFrameWithoutGlyphCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// Fonts of changing texts, each at three sizes (time and peak memory,
// bench/peak_memory.h; "list_handles" counts the display lists the context
// holds at the end): one text whose extrusion changes before every frame,
// and many texts of distinct extrusions in one first frame.
struct TextScene {
  TextScene() : ctx(640, 480), view(640, 480, 0, 640, 0, 480) {
    cache.SetFixedFontFile(kFont);
    doc.New(true);
    doc.FontManager().SetOutlineSource(&cache);
    doc.SetCurrentView(&view);
    list = std::make_unique<TCAD_EntityList>(&doc, TEntityListType::eltStandard);
  }
  ~TextScene() {
    list.reset();
    doc.SetCurrentView(nullptr);
  }
  void Frame() {
    ctx.BeginFrame(0x00FFFFFF, view.Left(), view.Right(), view.Bottom(), view.Top());
    ctx.Api().FlushPendingDeletes();  // as the renderer does at every frame
    TRenderContextInfo rci{&ctx.Api()};
    doc.FontManager().Clear();  // as the document does before every frame
    list->Render_Primitives(rci, TSelectDrawStyle::sdLayer, {}, TRenderMode::rmSolidOnly);
    ctx.Api().Flush();
    glFinish();
  }
  // n texts of height 8 on a grid, the i-th with the text text_of(i) and the
  // extrusion 0.001 * (i + 1).
  template <typename TextOf>
  void AddTextsOfDistinctExtrusions(int64_t n, const TextOf& text_of) {
    for (int64_t i = 0; i < n; ++i) {
      const double x = static_cast<double>(i % 50) * 12 + 5, y = static_cast<double>(i / 50 % 40) * 12 + 5;
      list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {x, y, 0}, {0, 0, 0}, text_of(i), u"", 8, 0, 0, 0, 0, 0)
          ->SetTextExtrusion(0.001 * static_cast<double>(i + 1));
    }
  }
  // False (and the benchmark skipped) without an OpenGL context.
  bool HasContext(benchmark::State& state) const {
    if (glGetString(GL_VERSION) != nullptr) return true;
    state.SkipWithError("no OpenGL context");
    return false;
  }
  GlyphCache cache;  // outlives the document that draws from it
  headless::HeadlessContext ctx;
  headless::OrthoView view;
  TCAD_Document doc;
  std::unique_ptr<TCAD_EntityList> list;
};

void BM_TextWithChangingExtrusion(benchmark::State& state) {
  TextScene scene;
  if (!scene.HasContext(state)) return;
  TText_* text = scene.list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {100, 100, 0}, {0, 0, 0}, u"N = 12.5 kN", u"", 20, 0,
                                     0, 0, 0, 0);
  scene.Frame();
  velta::bench::PeakMemory peak;
  for (auto _ : state) {
    for (int64_t i = 1; i <= state.range(0); ++i) {
      text->SetTextExtrusion(0.001 * static_cast<double>(i));
      scene.Frame();
    }
  }
  state.counters["list_handles"] = static_cast<double>(scene.ctx.Api().LiveListHandles());
  peak.Report(state);
}
BENCHMARK(BM_TextWithChangingExtrusion)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_TextsOfDistinctExtrusionsFirstFrame(benchmark::State& state) {
  TextScene scene;
  if (!scene.HasContext(state)) return;
  scene.AddTextsOfDistinctExtrusions(
      state.range(0), [](int64_t i) { return u"A" + velta::platform::Utf8ToUtf16(std::to_string(i % 10)); });
  velta::bench::PeakMemory peak;
  for (auto _ : state) scene.Frame();
  state.counters["list_handles"] = static_cast<double>(scene.ctx.Api().LiveListHandles());
  peak.Report(state);
}
BENCHMARK(BM_TextsOfDistinctExtrusionsFirstFrame)
    ->Arg(500)
    ->Arg(1500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// 16 distinct letters from the alphabet, starting at the i-th letter.
std::u16string SixteenLetters(int64_t i) {
  std::u16string text;
  for (int64_t k = 0; k < 16; ++k) text += static_cast<char16_t>(u'A' + (i + k) % 26);
  return text;
}

// One text of 16 letters whose extrusion cycles through n values, one
// value a frame, after one whole cycle: "glyph_lists_per_frame" counts the
// glyph lists made while the frames are timed (none, when the variants the
// text goes back to are kept).
void BM_TextCyclingThroughExtrusions(benchmark::State& state) {
  TextScene scene;
  if (!scene.HasContext(state)) return;
  TText_* text = scene.list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {100, 100, 0}, {0, 0, 0}, SixteenLetters(0), u"", 20,
                                     0, 0, 0, 0, 0);
  const int64_t n = state.range(0);
  int64_t frame = 0;
  auto next = [&] {
    text->SetTextExtrusion(0.001 * static_cast<double>(1 + frame++ % n));
    scene.Frame();
  };
  for (int64_t i = 0; i < n; ++i) next();
  const size_t made = scene.doc.FontManager().GlyphListsMade();
  for (auto _ : state) next();
  state.counters["glyph_lists_per_frame"] =
      static_cast<double>(scene.doc.FontManager().GlyphListsMade() - made) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TextCyclingThroughExtrusions)->Arg(16)->Arg(17)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame of n texts of 16 letters, each of its own extrusion: time
// and peak memory (one case per process).
void BM_SixteenLetterTextsOfDistinctExtrusionsFirstFrame(benchmark::State& state) {
  TextScene scene;
  if (!scene.HasContext(state)) return;
  scene.AddTextsOfDistinctExtrusions(state.range(0), SixteenLetters);
  velta::bench::PeakMemory peak;
  for (auto _ : state) scene.Frame();
  state.counters["list_handles"] = static_cast<double>(scene.ctx.Api().LiveListHandles());
  state.counters["glyph_lists"] = static_cast<double>(scene.doc.FontManager().GlyphListsMade());
  peak.Report(state);
}
BENCHMARK(BM_SixteenLetterTextsOfDistinctExtrusionsFirstFrame)
    ->Arg(500)
    ->Arg(1500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The frames after it, in which every text draws its list again.
void BM_SixteenLetterTextsOfDistinctExtrusionsFollowingFrame(benchmark::State& state) {
  TextScene scene;
  if (!scene.HasContext(state)) return;
  scene.AddTextsOfDistinctExtrusions(state.range(0), SixteenLetters);
  scene.Frame();
  for (auto _ : state) scene.Frame();
}
BENCHMARK(BM_SixteenLetterTextsOfDistinctExtrusionsFollowingFrame)
    ->Arg(500)
    ->Arg(1500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
