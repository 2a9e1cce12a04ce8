// Dimensions on glyphs of round size (every glyph 0.5 em wide and 1 em
// high), so a text of n characters at the default height 2.5 is
// n x 0.5 x 2.5 x 1.25 wide for the fit and 2.5 high. The header style has
// the metric defaults: DIMTAD 1, DIMATFIT 3, DIMASZ 2.5, DIMGAP 0.625,
// DIMEXO 0.625, DIMEXE 1.25, DIMTXT 2.5, DIMDEC 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cad/core/ortho_view.h"
#include "cad/entities/block_list.h"
#include "cad/entities/dimension.h"
#include "cad/entities/face.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/entities/text.h"
#include "cad/fonts/tests/fake_glyphs.h"
#include "cad/gl/tests/recording_api.h"
#include "cad/headless/headless_context.h"

namespace velta::cad {
namespace dimension_test {
namespace {

using geo::TPoint3D;

class DimensionTest : public testing::EntityFixture {
 protected:
  void SetUp() override {
    EntityFixture::SetUp();
    doc.FontManager().SetOutlineSource(&glyphs);
  }
  void TearDown() override { SetMeasurementDecimalSeparator(u'.'); }
  TCAD_DimStyle& Style() { return doc.Globals().Dimstyle(); }
  // The generated entities of a kind.
  template <typename T>
  std::vector<T*> Generated(TDimension_& d) {
    std::vector<T*> v;
    TCAD_EntityList& l = d.Block()->EntityList();
    for (int32_t i = 0; i < l.Count(); ++i) {
      if (auto* e = dynamic_cast<T*>(l.GetEntity(i))) v.push_back(e);
    }
    return v;
  }
  std::vector<TLine_*> Lines(TDimension_& d) {
    std::vector<TLine_*> v;
    for (TLine_* l : Generated<TLine_>(d)) {
      if (l->EntityKind() == ekLine) v.push_back(l);
    }
    return v;
  }
  testing::FakeGlyphs glyphs;
};

void ExpectPoint(const TPoint3D& got, const TPoint3D& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
  EXPECT_NEAR(got.z, want.z, 1e-9) << what;
}

TEST_F(DimensionTest, MeasurementText) {
  struct Case {
    double value;
    int16_t dec;
    std::u16string post, apost, text;
    int16_t alt;
    char16_t sep;
    std::u16string want;
  } cases[] = {
      {2.5, 0, u"", u"", u"", 0, u'.', u"3"},
      {-2.5, 0, u"", u"", u"", 0, u'.', u"-3"},
      {12.4, 0, u"", u"", u"", 0, u'.', u"12"},
      {1.5, 1, u"", u"", u"", 0, u'.', u"1.5"},
      {1.5, 1, u"", u"", u"", 0, u',', u"1,5"},
      {100, 2, u"", u"", u"", 0, u'.', u"100"},
      {12.4, 0, u"<> mm", u"", u"", 0, u'.', u" 12  mm"},
      {12.4, 0, u"mm", u"", u"", 0, u'.', u"12mm"},
      {12.4, 0, u"", u"", u"L = <>", 0, u'.', u"L = 12"},
      {12.4, 0, u"", u"", u"AB", 0, u'.', u"AB"},
      {2, 0, u"", u"", u"", 1, u'.', u"2"},            // no alternate text: no alternate value
      {2, 0, u"", u"[<>]", u"", 1, u'.', u"2[50.8]"},  // 2 x 25.4, not rounded
      {2, 0, u"", u"in", u"", 1, u'.', u"250.8in"},
      {2, 0, u"", u"[<>]", u"", 0, u'.', u"2"},
      {0.1 + 0.2, 3, u"", u"", u"", 0, u'.', u"0.3"},
      {0.000123456, 9, u"", u"", u"", 0, u'.', u"0.000123456"},
      {1234.5, -2, u"", u"", u"", 0, u'.', u"1200"},  // rounded to hundreds
      {7.25, 400, u"", u"", u"", 0, u'.', u"7.25"},   // no step to round to: the value itself
      {7.25, -400, u"", u"", u"", 0, u'.', u"7.25"},
  };
  TDimensionAligned_* d = list->AddDimensionAligned({0, 5, 0}, {0, 0, 0}, {10, 0, 0});
  for (const Case& c : cases) {
    TCAD_DimStyle s(u"t", nullptr);
    s.FillWithDefault();
    s.SetDIMDEC(c.dec);
    s.SetDIMPOST(c.post);
    s.SetDIMAPOST(c.apost);
    s.SetDIMALT(c.alt);
    s.SetDIMALTF(25.4);
    d->SetText(c.text);
    SetMeasurementDecimalSeparator(c.sep);
    std::u16string got;
    d->FormatMeasurement(s, got, c.value);
    EXPECT_EQ(std::string(got.begin(), got.end()), std::string(c.want.begin(), c.want.end())) << c.value;
  }
}

TEST_F(DimensionTest, BlocksArrowBlocksAndFirstColour) {
  auto block = [&](const std::u16string& name, const std::u16string& handle) {
    TCAD_Block* b = doc.Blockliste()->NewItem();
    b->SetBlockName(name);
    b->SetHandle(handle);
  };
  block(u"_Oblique", u"A1");
  block(u"_DotSmall", u"A2");
  block(u"_ClosedFilled", u"A3");
  doc.CurrentColIndex = 0;
  TDimensionAligned_* d1 = list->AddDimensionAligned({0, 5, 0}, {0, 0, 0}, {10, 0, 0});
  TDimensionLinear_* d2 = list->AddDimensionLinear({0, 5, 0}, {0, 0, 0}, {10, 0, 0});
  EXPECT_EQ(d1->BlockHandle(), u"D1");
  EXPECT_EQ(d2->BlockHandle(), u"D2");
  EXPECT_EQ(d2->Block()->BlockName(), u"D2");
  EXPECT_EQ(d1->GetDimStyle(), &Style());
  struct {
    std::u16string handle;
    bool head;
  } heads[] = {{u"00", true}, {u"A1", false}, {u"a2", false}, {u"A3", true}, {u"ZZ", true}};
  for (const auto& h : heads)
    EXPECT_EQ(d1->HasArrowHead(h.handle), h.head) << std::string(h.handle.begin(), h.handle.end());

  // Arrow space: ticks, one tick-like block, real heads.
  struct {
    double tsz, asz;
    int16_t sah;
    std::u16string blk, blk1, blk2;
    double length;
    bool t1, t2;
  } spaces[] = {
      {0.18, 0.18, 0, u"00", u"00", u"00", 0.36, true, true},
      {0, 2.5, 1, u"00", u"A1", u"00", 2.5, true, false},
      {0, 2.5, 0, u"A3", u"A1", u"A1", 5, false, false},
      {0, 2.5, 0, u"A2", u"00", u"00", 0, true, true},
  };
  for (const auto& c : spaces) {
    TCAD_DimStyle s(u"t", nullptr);
    s.FillWithDefault();
    s.SetDIMTSZ(c.tsz);
    s.SetDIMASZ(c.asz);
    s.SetDIMSAH(c.sah);
    s.SetDIMBLK(c.blk);
    s.SetDIMBLK1(c.blk1);
    s.SetDIMBLK2(c.blk2);
    const TDimArrowSpace r = d1->CalcArrowSpace(s);
    EXPECT_NEAR(r.Length, c.length, 1e-12);
    EXPECT_EQ(r.Tick1, c.t1);
    EXPECT_EQ(r.Tick2, c.t2);
  }

  testing::RecordingApi gl;
  TRenderContextInfo rci{&gl};
  d1->Render(rci, {});
  EXPECT_EQ(d1->ColIndex(), 7);
  EXPECT_EQ(d1->DimOptions & doDimensionDirty, 0);
  EXPECT_GT(d1->Block()->EntityList().Count(), 0);
}

TEST_F(DimensionTest, AlignedAndLinearMeasurement) {
  struct Case {
    TPoint3D def, p2, p3;
    double aligned, linear;
    bool horizontal;
    TPoint3D aligned_dir, linear_dir;
  } cases[] = {
      // Dimension line above both points: horizontal, x distance.
      {{100, 50, 0},
       {0, 0, 0},
       {100, 30, 0},
       std::hypot(100.0, 30.0),
       100,
       true,
       {100 / std::hypot(100.0, 30.0), 30 / std::hypot(100.0, 30.0), 0},
       {1, 0, 0}},
      // Beside them: vertical, y distance.
      {{60, 80, 0},
       {0, 0, 0},
       {30, 80, 0},
       std::hypot(30.0, 80.0),
       80,
       false,
       {30 / std::hypot(30.0, 80.0), 80 / std::hypot(30.0, 80.0), 0},
       {0, 1, 0}},
      // Within 1e-8 of P2.y: vertical.
      {{50, 5e-9, 0},
       {0, 0, 0},
       {10, -20, 0},
       std::hypot(10.0, 20.0),
       20,
       false,
       {10 / std::hypot(10.0, 20.0), -20 / std::hypot(10.0, 20.0), 0},
       {0, 1, 0}},
      // Coinciding points: +X and nothing measured.
      {{0, 5, 0}, {3, 3, 0}, {3, 3, 0}, 0, 0, true, {1, 0, 0}, {1, 0, 0}},
      // A P2 off the plane adds its height to the linear value.
      {{10, 20, 0}, {0, 0, 3}, {4, 0, 0}, 5, 5, true, {0.8, 0, -0.6}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    TDimensionAligned_* a = list->AddDimensionAligned(c.def, c.p2, c.p3);
    TDimensionLinear_* l = list->AddDimensionLinear(c.def, c.p2, c.p3);
    EXPECT_NEAR(a->ActualMeasurement(), c.aligned, 1e-9);
    EXPECT_NEAR(l->ActualMeasurement(), c.linear, 1e-9);
    EXPECT_EQ(l->IsHorizontal(), c.horizontal) << c.def.x << " " << c.def.y;
    ExpectPoint(a->DimensionLineDirection(), c.aligned_dir, "aligned direction");
    ExpectPoint(l->DimensionLineDirection(), c.linear_dir, "linear direction");
  }
  // A line definition point on P3: the dimension direction turned by +90.
  TDimensionAligned_* a = list->AddDimensionAligned({10, 0, 0}, {0, 0, 0}, {10, 0, 0});
  ExpectPoint(a->ExtensionLineDirection(), {0, 1, 0}, "extension direction");
  // From (10, 0) to (0, 0): the text reads along +X all the same.
  TDimensionAligned_* back = list->AddDimensionAligned({0, 5, 0}, {10, 0, 0}, {0, 0, 0});
  ExpectPoint(back->DimensionLineDirection(), {-1, 0, 0}, "reversed direction");
  ExpectPoint(back->TextDirection(Style()), {1, 0, 0}, "reversed text direction");
}

TEST_F(DimensionTest, FitTable) {
  struct Case {
    bool linear;
    int16_t tad, atfit, tix;
    double m, w, a;
    TDimFit want;
    bool breaks;
  } cases[] = {
      // Text in the line: N = W + A + 4g = 19 with g = 1.
      {false, 0, 3, 0, 18, 10, 5, 1, true},
      {false, 0, 3, 0, 19, 10, 5, 0, true},
      {false, 0, 3, 0, 18, 5, 10, 256, true},
      {false, 0, 3, 0, 8, 5, 10, 1, true},  // below A + 2g, but W + 2g fits: arrows
      {false, 0, 3, 0, 6, 5, 10, 257, true},
      {false, 0, 3, 0, 6, 10, 10, 257, true},
      {false, 0, 0, 0, 18, 10, 5, 257, true},
      {false, 0, 1, 0, 11, 10, 5, 257, true},
      {false, 0, 1, 0, 15, 10, 5, 1, true},
      {false, 0, 2, 0, 6, 10, 5, 257, true},
      {false, 0, 2, 0, 15, 10, 5, 256, true},
      {false, 0, 7, 0, 1, 10, 5, 0, true},
      // Text above: only the larger of W and A plus 2g counts.
      {false, 1, 0, 0, 11.5, 10, 5, 257, false},
      {false, 1, 0, 0, 12.5, 10, 5, 0, false},
      {false, 1, 1, 0, 11.5, 10, 5, 1, false},
      {false, 1, 1, 0, 6, 10, 5, 257, false},
      {false, 1, 2, 0, 11.5, 10, 5, 256, false},
      {false, 1, 3, 0, 11.5, 10, 5, 256, false},
      {false, 1, 3, 0, 11.5, 5, 10, 1, false},
      // Text kept inside.
      {false, 1, 3, 1, 11, 10, 5, 1, false},
      {true, 1, 3, 1, 11, 10, 5, 0, false},
      {false, 0, 3, 1, 16, 10, 5, 1, true},
      {true, 0, 3, 1, 16, 10, 5, 0, true},
      // DIMTAD 2 is above for the linear dimension only.
      {true, 2, 0, 0, 11.5, 10, 5, 257, false},
      {false, 2, 0, 0, 11.5, 10, 5, 257, true},
  };
  for (const Case& c : cases) {
    TCAD_DimStyle s(u"t", nullptr);
    s.FillWithDefault();
    s.SetDIMGAP(1);
    s.SetDIMTAD(c.tad);
    s.SetDIMATFIT(c.atfit);
    s.SetDIMTIX(c.tix);
    bool breaks = false;
    EXPECT_EQ(DimFit(s, c.linear, breaks, c.m, c.w, c.a), c.want) << c.tad << " " << c.atfit << " " << c.m;
    EXPECT_EQ(breaks, c.breaks) << c.tad << " " << c.atfit << " " << c.m;
  }
}

TEST_F(DimensionTest, TextOffsets) {
  // M 100, W 10, arrows 2.5 (A 5), gap 0.625.
  const TDimArrowSpace heads{5, false, false}, ticks{5, true, true}, p3_head{2.5, true, false};
  struct Case {
    int16_t just;
    TDimFit fit;
    TDimArrowSpace r;
    double m, text_angle, want;
    bool breaks;
  } cases[] = {
      {0, 0, heads, 100, 0, 50, false},
      {0, 0, p3_head, 100, 0, 51.25, false},
      {1, 0, heads, 100, 0, 100 - (5 + 3.125), false},
      {2, 0, heads, 100, 0, 5 + 3.125, false},
      {1, 0, heads, 15, 0, 7.5, false},  // too short for the end: centred
      {3, 0, heads, 100, 0, 100 + 1.25 + 0.625, false},
      {4, 0, heads, 100, 0, 1.875, false},
      {3, 0, heads, 100, 0.5, 0, true},
      {0, 256, heads, 100, 0, -(5 + 3.125), false},
      {0, 257, heads, 100, 0, -(5 + 5.625), false},
      {0, 257, ticks, 100, 0, -(5 + 0.625), false},
      {1, 256, heads, 100, 0, 100 + 8.125, false},
      {9, 0, heads, 100, 0, 0, false},
  };
  for (const Case& c : cases) {
    TCAD_DimStyle s(u"t", nullptr);
    s.FillWithDefault();
    s.SetDIMJUST(c.just);
    bool breaks = false;
    EXPECT_NEAR(DimAlong(s, breaks, c.m, c.m / 2, 10, c.r, c.fit, c.text_angle), c.want, 1e-12) << c.just;
    EXPECT_EQ(breaks, c.breaks) << c.just;
  }
  struct Across {
    int16_t tad;
    double tvp, gap, angle_deg, want;
    bool breaks;
  } across[] = {
      {1, 0, 0.625, 0, 1.875, false},  {1, 0, 0.625, 180, -1.875, false},
      {1, 0, -1, 0, 3.25, false},  // a framed text keeps twice the gap
      {0, 0.7, 0.625, 0, 1.75, false}, {0, 0.69, 0.625, 0, 0.69 * 2.5, true},
  };
  for (const Across& c : across) {
    TCAD_DimStyle s(u"t", nullptr);
    s.FillWithDefault();
    s.SetDIMTAD(c.tad);
    s.SetDIMTVP(c.tvp);
    s.SetDIMGAP(c.gap);
    bool breaks = false;
    EXPECT_NEAR(DimAcross(s, breaks, c.angle_deg, 0), c.want, 1e-12) << c.tvp;
    EXPECT_EQ(breaks, c.breaks) << c.tvp;
  }
}

TEST_F(DimensionTest, TextPlacement) {
  struct Case {
    const char* name;
    bool linear;
    TPoint3D def, p2, p3;
    TPoint3D text;
  } cases[] = {
      // Centred, DIMTXT / 2 + DIMGAP = 1.875 above the line.
      {"aligned", false, {100, 10, 0}, {0, 0, 0}, {100, 0, 0}, {50, 11.875, 0}},
      {"aligned, line below", false, {100, -10, 0}, {0, 0, 0}, {100, 0, 0}, {50, -8.125, 0}},
      // Pointing to -X: the text sits below the line.
      {"aligned reversed", false, {-10, 5, 0}, {0, 0, 0}, {-10, 0, 0}, {-5, 3.125, 0}},
      {"linear horizontal", true, {100, 50, 0}, {0, 0, 0}, {100, 30, 0}, {50, 51.875, 0}},
      {"linear, P2 after P3", true, {0, 50, 0}, {100, 30, 0}, {0, 0, 0}, {50, 51.875, 0}},
      // Vertical: the text reads upward, on the left of the line.
      {"linear vertical", true, {60, 80, 0}, {0, 0, 0}, {30, 80, 0}, {58.125, 40, 0}},
      {"linear vertical, line left", true, {-20, 80, 0}, {0, 0, 0}, {30, 80, 0}, {-21.875, 40, 0}},
  };
  for (const Case& c : cases) {
    TDimension_* d = c.linear ? static_cast<TDimension_*>(list->AddDimensionLinear(c.def, c.p2, c.p3))
                              : list->AddDimensionAligned(c.def, c.p2, c.p3);
    d->BuildDimension();
    ExpectPoint(d->TextMidPoint(), c.text, c.name);
    auto texts = Generated<TMText_>(*d);
    ASSERT_EQ(texts.size(), 1u) << c.name;
    ExpectPoint(texts[0]->P1(), c.text, c.name);
    EXPECT_EQ(d->DimOptions & doDimensionDirty, 0) << c.name;
  }
}

TEST_F(DimensionTest, GeneratedPieces) {
  TDimensionAligned_* d = list->AddDimensionAligned({100, 10, 0}, {0, 0, 0}, {100, 0, 0});
  d->BuildDimension();
  // Text, two definition points, two extension lines, two filled heads and
  // the dimension line between the heads.
  EXPECT_EQ(d->Block()->EntityList().Count(), 8);
  EXPECT_EQ(Generated<TSolid_>(*d).size(), 2u);
  EXPECT_EQ(Generated<TLWPolyline_>(*d).size(), 0u);
  auto lines = Lines(*d);
  ASSERT_EQ(lines.size(), 3u);
  ExpectPoint(lines[0]->P1(), {100, 11.25, 0}, "extension at P3, overshoot");
  ExpectPoint(lines[0]->P2(), {100, 0.625, 0}, "extension at P3, offset");
  ExpectPoint(lines[1]->P1(), {0, 11.25, 0}, "extension at P2");
  ExpectPoint(lines[2]->P1(), {97.5, 10, 0}, "dimension line");
  ExpectPoint(lines[2]->P2(), {2.5, 10, 0}, "dimension line");

  // DIMSE1 takes the extension line at P3, not at P2.
  Style().SetDIMSE1(1);
  d->BuildDimension();
  lines = Lines(*d);
  ASSERT_EQ(lines.size(), 2u);
  ExpectPoint(lines[0]->P1(), {0, 11.25, 0}, "remaining extension line");
  Style().SetDIMSE1(0);

  // A negative gap frames the text: g = 1, half width 4.6875 / 2, half
  // height 1.25, the text 1.25 + 2 above the line.
  Style().SetDIMGAP(-1);
  Style().SetDIMCLRE(5);
  d->BuildDimension();
  auto frames = Generated<TLWPolyline_>(*d);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]->ColIndex(), 5);
  ExpectPoint(d->TextMidPoint(), {50, 13.25, 0}, "framed text");
  ASSERT_EQ(d->TextFramePoints().size(), 4u);
  ExpectPoint(d->TextFramePoints()[0], {50 - 2.34375 - 1, 13.25 + 2.25, 0}, "frame corner 0");
  ExpectPoint(d->TextFramePoints()[2], {50 + 2.34375 + 1, 13.25 - 2.25, 0}, "frame corner 2");
}

TEST_F(DimensionTest, TwoTextLines) {
  Style().SetDIMCLRT(3);
  TDimensionLinear_* d = list->AddDimensionLinear({100, 50, 0}, {0, 0, 0}, {100, 30, 0});
  d->SetText(u"<>\\XB");
  d->BuildDimension();
  auto texts = Generated<TMText_>(*d);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->TextStr(), u"100");
  EXPECT_EQ(texts[1]->TextStr(), u"B");
  ExpectPoint(texts[0]->P1(), {50, 51.875, 0}, "first line");
  ExpectPoint(texts[1]->P1(), {50, 51.875 - 5.0 / 3.0 * 2.5, 0}, "second line");
  for (TMText_* t : texts) EXPECT_EQ(t->ColIndex(), 3);
}

TEST_F(DimensionTest, ExtentsAndPicking) {
  TDimensionAligned_* d = list->AddDimensionAligned({100, 10, 0}, {0, 0, 0}, {100, 0, 0});
  d->CalcExtents();  // before the first build: the definition points
  ExpectPoint(d->MaxExtent(), {100, 10, 0}, "max before build");
  ExpectPoint(d->MinExtent(), {0, 0, 0}, "min before build");
  d->BuildDimension();
  d->CalcExtents();
  EXPECT_GT(d->MaxExtent().y, 11.875);  // the text above the line

  TFangContextInfo fci;
  fci.Fangrectwidth = 6;
  fci.map_fn = [](const TPoint3D& p, geo::pMatrix m) {
    const TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(-w.y * 10))};
  };
  const geo::ScreenPoint on_line{1000, -100};  // (100, 10)
  TFangResult none;
  d->ClosestVertex({5000, 5000}, fci, none);
  EXPECT_TRUE(none.EList.empty());
  TFangResult plain;
  d->ClosestVertex(on_line, fci, plain);
  ASSERT_EQ(plain.EList.size(), 1u);
  EXPECT_EQ(plain.Entity, nullptr);  // no snap without the insertion bit
  doc.Globals().OSMode = osInsertion;
  TFangResult snap;
  d->ClosestVertex(on_line, fci, snap);
  EXPECT_EQ(snap.Entity, d);
  ExpectPoint(snap.closest_vertex, {100, 10, 0}, "snapped line definition point");
}

// An unlit red dimension drawn headless: one drawing unit per pixel, the
// pixel (column x, row r) covering x .. x+1, 95-r .. 96-r.
TEST_F(DimensionTest, DrawnPixels) {
  headless::HeadlessContext ctx(128, 96);
  headless::OrthoView view(128, 96, 0, 128, 0, 96);
  doc.SetCurrentView(&view);
  doc.Fang().FangStyle = TCADFang_Style::fsRed_and_Bold;
  TDimensionAligned_* d = list->AddDimensionAligned({110.5, 50.5, 0}, {10.5, 20.5, 0}, {110.5, 20.5, 0});
  d->SetColIndex(1);
  d->EnableLightning(false);
  ctx.BeginFrame(0x00FFFFFF, 0, 128, 0, 96);
  ctx.Api().Enable(gl::Cap::Lighting);  // colours are materials: an unlit entity shows its emission
  TRenderContextInfo rci{&ctx.Api()};
  list->Render_Primitives(rci, TSelectDrawStyle::sdLayer, {}, TRenderMode::rmAll);
  const headless::RgbaImage img = ctx.ReadPixels();
  doc.SetCurrentView(nullptr);
  const headless::Rgba red = headless::RgbaOf(ACADColorTable()[1]), white{255, 255, 255, 255};
  EXPECT_EQ(img.At(30, 45), red);    // dimension line at y = 50.5
  EXPECT_EQ(img.At(10, 60), red);    // extension line at P2, y = 35
  EXPECT_EQ(img.At(110, 60), red);   // extension line at P3
  EXPECT_EQ(img.At(11, 45), red);    // filled arrowhead at the P2 end
  EXPECT_EQ(img.At(60, 60), white);  // between the extension lines
  EXPECT_EQ(img.At(10, 75), red);    // the definition point P2 at y = 20.5
  EXPECT_EQ(img.At(20, 75), white);  // nothing else along the measured points
  EXPECT_EQ(img.At(5, 45), white);   // nothing beyond the ends
}

}  // namespace
}  // namespace dimension_test
}  // namespace velta::cad
