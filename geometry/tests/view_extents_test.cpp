/*
 * Checks how model extents become zoom factors for a viewport, and how two supporting containers
 * behave. The same extents are passed once as dimension limits and once as a cube, and both forms
 * must give the same zoom. The projected variants take a matrix and a callback that turns a model
 * point into a screen point, so the tests can supply simple projections with results that are easy
 * to work out by hand.
 */
#include "geometry/view_extents.h"

#include <cstring>

#include <gtest/gtest.h>

#include "geometry/tests/test_support.h"

namespace velta::geo {
namespace view_extents_test {
namespace {

// Takes minimum and maximum per axis for readable tables, while Init expects the three maxima
// first and then the three minima.
TCAD_ViewDimensions Limits(double x0, double x1, double y0, double y1, double z0 = 0, double z1 = 0) {
  TCAD_ViewDimensions l;
  l.Init(x1, y1, z1, x0, y0, z0);
  return l;
}

TEST(ViewDimensions, InitAssignAndCorners) {
  TCAD_ViewDimensions l = Limits(-1, 2, -3, 4, -5, 6);
  EXPECT_EQ(l.FXDimension.Min(), -1);
  EXPECT_EQ(l.FYDimension.Max(), 4);
  TCAD_ViewDimensions c;
  c.Assign(l);
  EXPECT_EQ(c.FZDimension.Min(), -5);
  TPointList p;
  ViewDimensionsCornerPoints(l, p);
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p[0], (TPoint3D{-1, -3, -5}));
  EXPECT_EQ(p[1], (TPoint3D{2, -3, -5}));
  EXPECT_EQ(p[2], (TPoint3D{-1, 4, -5}));
  EXPECT_EQ(p[7], (TPoint3D{2, 4, 6}));
  TCAD_ViewDimension d;
  EXPECT_EQ(d.Min(), 0);
  d.SetMax(3);
  EXPECT_EQ(d.Max(), 3);
}

TEST(ZoomFactor, Table) {
  // W is compared with H * dX / dY. If W is not below it, the zoom is 100 / (W/H * dY). Otherwise
  // it is 100 / dX for W/H of at least 1, or 100 / (H/W * dX) for a narrow viewport.
  struct Case {
    double x0, x1, y0, y1;
    int32_t w, h;
    double zoom;
  } cases[] = {
      {0, 200, 0, 100, 400, 200, 100.0 / (2 * 100)},  // 400 is not below 400; W/H = 2
      {0, 200, 0, 100, 200, 400, 100.0 / (2 * 200)},  // 200 < 800; W/H = 0.5 -> (H/W) dX
      {0, 200, 0, 100, 800, 200, 100.0 / (4 * 100)},  // 800 not below 400; W/H = 4
      {0, 100, 0, 200, 100, 100, 100.0 / 200},        // 100 not below 50; W/H = 1
      {0, 300, 0, 100, 200, 100, 100.0 / 300},        // 200 < 300; W/H = 2
      {0, 0, 0, 0, 400, 200, 1},                      // empty
      {0, 100, 5, 5, 400, 200, 1.0},                  // flat in Y: 400 < inf, W/H = 2 -> 100 / dX
      {5, 5, 0, 100, 400, 200, 100.0 / (2 * 100)},    // flat in X
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(CalcZoomFactor_Limits(Limits(c.x0, c.x1, c.y0, c.y1), c.w, c.h), c.zoom, 1e-15) << c.x1 << " " << c.w;
    TCubePoints cube;
    // The depth of 7 differs from the flat limits above, yet the zoom must match, so Z has no
    // influence.
    cube.Initialize({c.x0, c.y0, 0}, {c.x1, c.y1, 7});
    EXPECT_NEAR(CalcZoomFactor_Cube(cube, c.w, c.h), c.zoom, 1e-15);
  }
}

TEST(ZoomFactor, Projected) {
  // a projection that maps drawing units to pixels one to one
  const coord_convert identity = [](const TPoint3D& p, pMatrix m) {
    // The casts drop the fraction toward zero; the corners used here project to whole numbers, so
    // nothing is lost.
    const TPoint3D t = TransformPoint(p, *m);
    return ScreenPoint{static_cast<int32_t>(t.x), static_cast<int32_t>(t.y)};
  };
  const TCAD_ViewDimensions box = Limits(0, 100, 0, 50, 0, 10);
  // The box covers 100 by 50 pixels, giving 400 / 100 = 4 and 400 / 50 = 8. The smaller factor
  // wins and is reduced by 5 percent; doubling the model through the matrix halves it.
  EXPECT_NEAR(CalcZoomFactorProjected_Limits(box, 400, 400, UnitMatrix, identity), 0.95 * 4, 1e-15);
  EXPECT_NEAR(CalcZoomFactorProjected_Limits(box, 400, 400, ScaleMatrix({2, 2, 2}), identity), 0.95 * 2, 1e-15);
  EXPECT_EQ(CalcZoomFactorProjected_Limits(Limits(0, 0, 0, 0), 400, 400, UnitMatrix, identity), 1);
  // all corners in one screen row: the viewport height itself is used
  const coord_convert row = [](const TPoint3D& p, pMatrix) { return ScreenPoint{static_cast<int32_t>(p.x), 7}; };
  EXPECT_NEAR(CalcZoomFactorProjected_Limits(box, 400, 300, UnitMatrix, row), 0.95 * 4, 1e-15);
  TCubePoints cube;
  cube.Initialize({0, 0, 0}, {100, 50, 10});
  EXPECT_NEAR(CalcZoomFactorProjected_Cube(cube, 400, 400, UnitMatrix, identity), 3.8, 1e-15);
}

TEST(VectorPool, PagesAndEntries) {
  // The first argument is the number of entries per page, the second the entry size in bytes; zero
  // entries or a negative size is rejected.
  EXPECT_THROW(TVectorPool(0, 12), std::invalid_argument);
  EXPECT_THROW(TVectorPool(2, -1), std::invalid_argument);
  TVectorPool pool(2, 12);
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  pool.GetNewVector(a);
  pool.GetNewVector(b);
  EXPECT_EQ(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a), 12);
  EXPECT_EQ(pool.PageCount(), 1);
  // Two entries fill the first page, so the third opens a second one. The first page must stay
  // where it is because a still points into it.
  pool.GetNewVector(c);
  EXPECT_EQ(pool.PageCount(), 2);
  const float v[3] = {1, 2, 3};
  std::memcpy(a, v, 12);
  std::memcpy(c, v, 12);  // entries stay usable after a new page
  EXPECT_EQ(std::memcmp(a, c, 12), 0);
}

TEST(Konturlist, CountElements) {
  TKonturlistcollection k;
  for (int n : {3, 0, 5}) {
    // The collection keeps the new list; the returned pointer is only used to fill it and is not
    // freed here.
    TPoint3DList* l = k.NewItem();
    for (int i = 0; i < n; ++i) l->Add({});
  }
  EXPECT_EQ(k.Count(), 3);
  EXPECT_EQ(k.CountElements(), 8);
  // Removing the first list takes its 3 points off the total, leaving 0 + 5.
  k.Delete(0);
  EXPECT_EQ(k.CountElements(), 5);
}

}  // namespace
}  // namespace view_extents_test
}  // namespace velta::geo
