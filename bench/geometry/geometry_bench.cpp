// Inner loops of drawing and tessellation: point transforms, line
// intersections, bulge polylines and fit-point splines.
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/curves.h"
#include "geometry/intersections.h"
#include "geometry/utilities.h"

using namespace velta::geo;

// Times four geometry routines and hands their results to DoNotOptimize, so that the compiler
// cannot drop the work. The transformed point list carries over from one pass to the next, whereas
// the spline benchmark builds its working arrays anew inside the timed loop.
static void BM_TransformPointList(benchmark::State& state) {
  TPoint3DList l;
  for (int i = 0; i < 10000; ++i) l.Add({i * 0.1, std::sin(i * 0.01), 1});
  const Matrix m = MatrixMultiply(RotationMatrixZ(0.6, 0.8), TranslationMatrix({10, 20, 30}));
  for (auto _ : state) {
    l.Transform(m);
    benchmark::DoNotOptimize(l.First());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TransformPointList);

static void BM_LineLineIntersection(benchmark::State& state) {
  TPoint3D p;
  double k = 0;
  for (auto _ : state) {
    // Tilts the first line a little more each pass, so the input is not constant; the lines cross
    // at (0.5, k / 2).
    k += 1e-9;
    benchmark::DoNotOptimize(LineLineIntersection({0, 0, 0}, {1, k, 0}, {0.5, -1, 0}, {0.5, 1, 0}, 1e-10, true, p));
  }
}
BENCHMARK(BM_LineLineIntersection);

static void BM_BulgePolyline(benchmark::State& state) {
  TVertexList l;
  // Every third vertex has bulge 0, so straight and curved segments mix.
  for (int i = 0; i < 100; ++i) l.AddPoint({i * 10.0, (i % 2) * 5.0, 0}, (i % 3) ? 0.4 : 0);
  TPointList out;
  for (auto _ : state) {
    BulgeVertexListToPoints(l, 1, 36, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_BulgePolyline);

static void BM_FitPointSpline(benchmark::State& state) {
  const int n = 20;
  TPointList fit;
  TDoubleArray knots{0, 0, 0, 0};
  for (int i = 0; i <= n; ++i) fit.push_back({i * 100.0, 50 * std::sin(i * 0.7), 0});
  // Clamped cubic knots: 4 zeros, 1 to 19 and 4 times 20 make 27, the n + 3 = 23 control points
  // plus 4.
  for (int i = 1; i < n; ++i) knots.push_back(i);
  for (int i = 0; i < 4; ++i) knots.push_back(n);
  for (auto _ : state) {
    TPointList4D d(n + 3, TPoint4D{0, 0, 0, 1});
    TPointList4D ctrl;
    FitPointsToControlPoints(d, fit, knots, {}, {}, ctrl);
    TPoint3DList out;
    NurbsCurvePoints(fit, ctrl, knots, out, 0.001, 3);
    benchmark::DoNotOptimize(out.Count());
  }
}
BENCHMARK(BM_FitPointSpline);
