// The dimension line and arrowheads of an aligned dimension from A = (0, 0)
// to B = (100, 0) along +X, arrows 2.5 long, text 10 wide centred at
// x = 50 (Along 50), so the unbroken gap runs from F = 45 to E = 55.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cad/entities/dimension_lines.h"

namespace velta::cad {
namespace dimension_lines_test {
namespace {

using Span = std::pair<double, double>;

TDimLineInput Base() {
  TDimLineInput in;
  in.A = {0, 0, 0};
  in.B = {100, 0, 0};
  in.TextWidth = 10;
  in.Along = 50;
  in.TextFrame = {{{45, -1, 0}, {55, -1, 0}, {55, 1, 0}, {45, 1, 0}}};
  return in;
}

// The lines as x spans (smaller x first), sorted.
std::vector<Span> Spans(const std::vector<TDimPiece>& pieces) {
  std::vector<Span> v;
  for (const auto& p : pieces) {
    if (p.kind != TDimPiece::Kind::Line) continue;
    EXPECT_NEAR(p.points[0].y, 0, 1e-12);
    const double a = p.points[0].x, b = p.points[1].x;
    v.push_back({std::min(a, b), std::max(a, b)});
  }
  std::sort(v.begin(), v.end());
  return v;
}

void ExpectSpans(const std::vector<Span>& got, std::vector<Span> want) {
  std::sort(want.begin(), want.end());
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << i;
    EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << i;
  }
}

TEST(DimensionLines, TableOfFitCases) {
  struct Case {
    const char* name;
    bool to, ao, br, t1, t2;
    int16_t sd1, sd2, tofl;
    std::vector<Span> want;
  } cases[] = {
      {"inside, inside, broken", false, false, true, false, false, 0, 0, 0, {{2.5, 45}, {55, 97.5}}},
      {"inside, inside, unbroken", false, false, false, false, false, 0, 0, 0, {{2.5, 97.5}}},
      {"inside, inside, ticks", false, false, false, true, true, 0, 0, 0, {{0, 100}}},
      {"first half suppressed", false, false, false, false, false, 1, 0, 0, {{45, 97.5}}},
      {"arrows outside: tails only", false, true, false, false, false, 0, 0, 0, {{-5, -2.5}, {102.5, 105}}},
      {"arrows outside with DIMTOFL", false, true, false, false, false, 0, 0, 1, {{0, 100}, {-5, -2.5}, {102.5, 105}}},
      {"arrows outside, ticks", false, true, false, true, true, 0, 0, 0, {{0, 2.5}, {97.5, 100}}},
      // One tick, one arrow: each end as in the symmetric rows.
      {"arrows outside, tick at A only", false, true, false, true, false, 0, 0, 0, {{0, 2.5}, {102.5, 105}}},
      {"arrows outside, tick at B only", false, true, false, false, true, 0, 0, 0, {{-5, -2.5}, {97.5, 100}}},
      {"arrows outside, B suppressed", false, true, false, false, false, 0, 1, 0, {{0, 100}, {-5, -2.5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDimLineInput in = Base();
    in.TextOutside = c.to;
    in.ArrowsOutside = c.ao;
    in.TextBreaksLine = c.br;
    in.T1 = c.t1;
    in.T2 = c.t2;
    in.DIMSD1 = c.sd1;
    in.DIMSD2 = c.sd2;
    in.DIMTOFL = c.tofl;
    std::vector<TDimPiece> out;
    AddDimensionLine(in, out);
    ExpectSpans(Spans(out), c.want);
    for (const auto& p : out) EXPECT_EQ(p.color, in.DIMCLRD);
  }
}

TEST(DimensionLines, TextOutsideAndLengthening) {
  TDimLineInput in = Base();
  in.TextOutside = true;  // arrows inside: the line, plus the piece to the text beyond B
  std::vector<TDimPiece> out;
  AddDimensionLine(in, out);
  // K = B + (10 + (1.25 + 2.5)) along d: 113.75.
  ExpectSpans(Spans(out), {{0, 0}, {100, 113.75}, {2.5, 97.5}});
  // DIMDLE 0.5 with DIMSCALE 2 lengthens by 0.5 (not 1) at each end.
  TDimLineInput l = Base();
  l.DIMDLE = 0.5;
  l.DIMSCALE = 2;
  std::vector<TDimPiece> out2;
  AddDimensionLine(l, out2);
  ExpectSpans(Spans(out2), {{5, 95}, {-0.5, 0}, {100, 100.5}});
}

TEST(DimensionLines, TextOverAnExtensionLine) {
  TDimLineInput in = Base();
  in.DIMJUST = 3;
  in.DIMCLRE = 3;
  in.DIMCLRD = 1;
  in.Across = 1;
  std::vector<TDimPiece> out;
  AddDimensionLine(in, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].color, 1);
  EXPECT_EQ(out[1].color, 3);                                // the lengthened extension line at A
  EXPECT_EQ(out[1].points[0], (geo::TPoint3D{0, 6, 0}));     // W/2 + Across
  EXPECT_EQ(out[1].points[1], (geo::TPoint3D{0, 1.25, 0}));  // DIMEXE
}

TEST(DimensionLines, Arrowheads) {
  TDimLineInput in = Base();
  in.DIMTSZ = 0.2;
  in.DIMSCALE = 2;
  std::vector<TDimPiece> ticks;
  AddArrowheads(in, ticks);
  ASSERT_EQ(ticks.size(), 2u);
  // u = (e + d) * 0.2
  EXPECT_NEAR(ticks[0].points[0].x, -0.2, 1e-12);
  EXPECT_NEAR(ticks[0].points[0].y, -0.2, 1e-12);
  EXPECT_NEAR(ticks[0].points[1].x, 0.2, 1e-12);

  TDimLineInput tri = Base();
  std::vector<TDimPiece> inside, outside;
  AddArrowheads(tri, inside);
  tri.Flip = true;
  AddArrowheads(tri, outside);
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[0].kind, TDimPiece::Kind::Solid);
  EXPECT_NEAR(inside[0].points[0].x, 2.5, 1e-12);  // base towards the middle
  EXPECT_NEAR(inside[0].points[0].y, -2.5 / 6, 1e-12);
  EXPECT_EQ(inside[0].points[2], tri.A);
  EXPECT_NEAR(inside[1].points[0].x, 97.5, 1e-12);
  EXPECT_NEAR(outside[0].points[0].x, -2.5, 1e-12);  // bases outside
  EXPECT_NEAR(outside[1].points[0].x, 102.5, 1e-12);

  TDimLineInput blk = Base();
  blk.DIMSAH = 1;
  blk.DIMBLK1 = u"1F";
  blk.DIMSD2 = 1;
  blk.DimensionLineAngle = 90;
  std::vector<TDimPiece> ins;
  AddArrowheads(blk, ins);
  ASSERT_EQ(ins.size(), 1u);
  EXPECT_EQ(ins[0].kind, TDimPiece::Kind::Insert);
  EXPECT_EQ(ins[0].block_handle, u"1F");
  EXPECT_NEAR(ins[0].rotation, 1.5 * geo::Pi, 1e-12);  // at A without Flip: alpha + 180
  EXPECT_EQ(ins[0].scale, 2.5);
}

TEST(DimensionLines, LinearDifferences) {
  struct Case {
    const char* name;
    int16_t just, tad;
    bool mirrored, to;
    double dle;
    std::vector<geo::TPoint3D> want;  // the line's end points, in order
  } cases[] = {
      // Lengthened at both ends by DIMEXO x DIMSCALE = 0.625, not by DIMDLE.
      {"DIMDLE lengthens by DIMEXO",
       0,
       1,
       false,
       false,
       0.5,
       {{97.5, 0, 0}, {2.5, 0, 0}, {100.625, 0, 0}, {100, 0, 0}, {-0.625, 0, 0}, {0, 0, 0}}},
      // Text over the P2 extension line, in the line: the end to DIMEXE.
      {"DIMJUST 3, DIMTAD 0", 3, 0, false, false, 0, {{97.5, 0, 0}, {2.5, 0, 0}, {0, 0, 0}, {0, 1.25, 0}}},
      // Text over the P3 extension line with P2 beyond P3: below B instead.
      {"DIMJUST 4, mirrored", 4, 0, true, false, 0, {{97.5, 0, 0}, {2.5, 0, 0}, {100, -1.25, 0}, {100, -6, 0}}},
      // Text above and outside at A: the outer end moves by W + (DIMASZ + 6.5 DIMGAP) S.
      {"DIMJUST 1, outside, above",
       1,
       1,
       false,
       true,
       0,
       {{0, 0, 0}, {-(10 + 2.5 + 6.5 * 0.625), 0, 0}, {100, 0, 0}, {100, 0, 0}, {2.5, 0, 0}, {97.5, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDimLineInput in = Base();
    in.Linear = true;
    in.DIMEXO = 0.625;
    in.DIMJUST = c.just;
    in.DIMTAD = c.tad;
    in.Mirrored = c.mirrored;
    in.TextOutside = c.to;
    in.DIMDLE = c.dle;
    in.Across = 1;
    std::vector<TDimPiece> out;
    AddDimensionLine(in, out);
    std::vector<geo::TPoint3D> got;
    for (const auto& p : out) got.insert(got.end(), p.points.begin(), p.points.end());
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.want[i].x, 1e-9) << i;
      EXPECT_NEAR(got[i].y, c.want[i].y, 1e-9) << i;
    }
  }
}

}  // namespace
}  // namespace dimension_lines_test
}  // namespace velta::cad
