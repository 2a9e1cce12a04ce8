// Text entities on glyphs with round numbers (every glyph 0.5 em wide, "g"
// from -0.2 to 0.5 em, the others from 0 to 1 em): construction rules,
// scaling of single-line texts, the height of multi-line texts, their box
// and its corners, picking, re-parsing and font entries.
#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "cad/entities/tests/entity_fixture.h"
#include "cad/entities/text.h"
#include "cad/fonts/tests/fake_glyphs.h"
#include "cad/gl/tests/recording_api.h"

namespace velta::cad {
namespace text_test {
namespace {

struct ScaleRecorder : testing::RecordingApi {
  void Scale(double x, double y, double) override { scales.push_back({x, y}); }
  void Translate(double x, double y, double) override { moves.push_back({x, y}); }
  std::vector<std::pair<double, double>> scales, moves;
};

class TextTest : public testing::EntityFixture {
 protected:
  void SetUp() override {
    EntityFixture::SetUp();
    doc.FontManager().SetOutlineSource(&glyphs);
  }
  void Draw(TCAD_Entity& e) {
    TRenderContextInfo rci{&gl};
    e.Render(rci, {});
  }
  TMText_* MText(const std::u16string& s, double height, uint8_t flag71 = 0, double angle = 0,
                 geo::TPoint3D p1 = {10, 20, 0}) {
    return list->AddMText(1, 1, 0, geo::ZAxis3D, 0, angle, p1, p1, s, u"Standard", height, 1, 0, 0, 1, 0, flag71, 0, 2);
  }
  testing::FakeGlyphs glyphs;
  ScaleRecorder gl;
};

geo::coord_convert TenPixelsPerUnit() {
  return [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)), static_cast<int32_t>(std::lround(-w.y * 10))};
  };
}

TEST_F(TextTest, ConstructionRules) {
  TText_* at_origin = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {3, 4, 0}, {0, 0, 0}, u"A", u"", 1, 0, 0, 0, 0, 0);
  EXPECT_TRUE(geo::PointsEqual(at_origin->Align_pt(), {3, 4, 0}, 1e-12));
  TText_* elsewhere = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {3, 4, 0}, {5, 6, 0}, u"A", u"", 1, 0, 0, 0, 0, 0);
  EXPECT_TRUE(geo::PointsEqual(elsewhere->Align_pt(), {5, 6, 0}, 1e-12));
  EXPECT_EQ(list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, {0, 0, 0}, u"", u"", 1, 0, 0, 0, 0, 0), nullptr);

  TAttrib_* att = list->AddAttrib(1, 1, 0, geo::ZAxis3D, 0, geo::Pi / 2, {0, 0, 0}, {0, 0, 0}, u"v", u"TAG", u"", 1, 1,
                                  0, 0, 0, 0, 0, 3);
  EXPECT_NEAR(att->Angle(), 90, 1e-12);
  EXPECT_EQ(att->Flag73(), 3);  // the vertical alignment comes from Flag74

  TMText_* keeps = MText(u"x", 1, 0, 30);
  EXPECT_EQ(keeps->Angle(), 30);
  TMText_* turned =
      list->AddMText(1, 1, 0, geo::ZAxis3D, 0, 30, {0, 0, 0}, {0, 1, 0}, u"x", u"", 1, 1, 0, 0, 1, 0, 0, 0, 2);
  EXPECT_NEAR(turned->Angle(), 90, 1e-12);
}

TEST_F(TextTest, SingleLineTextIsScaledToItsHeightOnlyWhenAsked) {
  TText_* natural = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, {0, 0, 0}, u"g", u"", 0, 0, 0, 0, 0, 0);
  Draw(*natural);
  EXPECT_TRUE(gl.scales.empty());
  EXPECT_EQ(std::count(gl.calls.begin(), gl.calls.end(), "CallList"), 1);
  // Glyph height 0.5, text height 5: scaled by 10.
  TText_* sized = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, {0, 0, 0}, u"g", u"", 5, 0, 0, 0, 0, 0);
  Draw(*sized);
  ASSERT_EQ(gl.scales.size(), 1u);
  EXPECT_DOUBLE_EQ(gl.scales[0].first, 10);
  double w, h, d;
  sized->MeasureText(u"gAg", w, h, d);  // "A" has no glyph in this text's entry
  EXPECT_DOUBLE_EQ(w, 1.0);
  EXPECT_DOUBLE_EQ(h, 0.5);
  EXPECT_NEAR(d, -0.2, 1e-7);
}

TEST_F(TextTest, SingleLineAlignmentMovesByTheMeasuredText) {
  // "g": width 0.5, height 0.5, descent -0.2.
  struct Case {
    uint8_t horz, vert;
    double dx, dy;
  } cases[] = {
      {1, 0, -0.25, 0},           // centre, baseline
      {2, 0, -0.5, 0},            // right
      {0, 3, 0, -0.5},            // top: down by the height
      {0, 2, 0, 0.1 - 0.25},      // centre: |d| / 2 - h / 2
      {0, 1, 0, 0.2},             // bottom: up by |d|
      {1, 2, -0.25, 0.1 - 0.25},  // both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.horz) << " " << int(c.vert));
    TText_* t = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, {0, 0, 0}, u"g", u"", 0, 0, 0, 0, c.horz, c.vert);
    gl.moves.clear();
    Draw(*t);
    // The text is placed, then the pen moves past the glyphs.
    ASSERT_GE(gl.moves.size(), 2u);
    const auto& place = gl.moves[gl.moves.size() - 2];
    EXPECT_NEAR(place.first, c.dx, 1e-7);
    EXPECT_NEAR(place.second, c.dy, 1e-7);
    EXPECT_NEAR(gl.moves.back().first, 0.5, 1e-12);
  }
}

TEST_F(TextTest, MultiLineHeightAddsFiveThirdsOfTheFirstAscentPerLineBreak) {
  TMText_* m = MText(u"A\\PA\\Pg", 1);
  ASSERT_EQ(m->DecodedText().Count(), 3);
  Draw(*m);
  EXPECT_FALSE(m->TextAttribsDirty());
  EXPECT_NEAR(m->TextAttributes().Height, 1 + 2 * 1 * 1.6666666666666667 + 0.2, 1e-6);
  EXPECT_NEAR(m->TextAttributes().Width, 0.5, 1e-6);
  // Each run scaled by its own height; "{\H2x;...}" doubles it.
  TMText_* mixed = MText(u"a{\\H2x;b}", 3);
  gl.batches.clear();
  Draw(*mixed);
  EXPECT_NEAR(mixed->TextAttributes().Width, 0.5 * 3 + 0.5 * 6, 1e-6);
  // The glyph lists are made first; then both runs go out in one batch.
  ASSERT_FALSE(gl.batches.empty());
  const auto& drawn = gl.batches.back();
  ASSERT_EQ(drawn.vertices.size(), 12u);
  double right = 0, top = 0;
  for (const auto& v : drawn.vertices) {
    right = std::max(right, v.p.x);
    top = std::max(top, v.p.y);
  }
  // The faces go out placed: the text stands at (10, 20) with the top of
  // its first line there. "b" starts after "a" (0.5 * 3) and is 0.4 * 6
  // wide; it is 6 high, the line's ascent.
  EXPECT_NEAR(right, 10 + 1.5 + 0.4 * 6, 1e-9);
  EXPECT_NEAR(top, 20, 1e-9);
}

TEST_F(TextTest, MultiLineBoxCornersFollowTheAttachmentPointAndTheAngle) {
  struct Case {
    uint8_t flag71;
    double angle;
    geo::TPoint3D min, max;
  } cases[] = {
      {0, 0, {10, 18, 0}, {12, 20, 0}},   // left, top (extents start there)
      {1, 0, {10, 18, 0}, {12, 20, 0}},   // top left
      {5, 0, {9, 19, 0}, {11, 21, 0}},    // centre
      {9, 0, {8, 20, 0}, {10, 22, 0}},    // bottom right
      {0, 90, {10, 20, 0}, {12, 22, 0}},  // turned counter-clockwise with the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flag71));
    TMText_* m = MText(u"AA", 2, c.flag71, c.angle);  // 2 wide, 2 high
    m->ForceRebuildExtents();
    const auto& e = m->ExtentPoints();
    ASSERT_EQ(e.size(), 4u);
    // Upper left, lower left, lower right, upper right.
    EXPECT_TRUE(geo::PointsEqual(e[0], {c.min.x, c.max.y, 0}, 1e-5));
    EXPECT_TRUE(geo::PointsEqual(e[1], {c.min.x, c.min.y, 0}, 1e-5));
    EXPECT_TRUE(geo::PointsEqual(e[2], {c.max.x, c.min.y, 0}, 1e-5));
    EXPECT_TRUE(geo::PointsEqual(e[3], {c.max.x, c.max.y, 0}, 1e-5));
    EXPECT_TRUE(geo::PointsEqual(m->MaxExtent(), c.max, 1e-5));
  }
}

TEST_F(TextTest, MultiLineTextIsPickedByItsBoxSingleLineTextNever) {
  TMText_* m = MText(u"AA", 2, 1);  // box 10 .. 12 x 18 .. 20
  m->ForceRebuildExtents();
  TFangContextInfo fci;
  fci.map_fn = TenPixelsPerUnit();
  fci.Fangrectwidth = 4;
  EXPECT_TRUE(m->Is_Point_Inside_Object3D({110, -190}, fci));
  EXPECT_FALSE(m->Is_Point_Inside_Object3D({130, -190}, fci));
  EXPECT_TRUE(m->IsTouchRect3D(fci, {98, -192}, {102, -188}));  // the left edge
  EXPECT_FALSE(m->IsTouchRect3D(fci, {108, -192}, {112, -188}));
  EXPECT_TRUE(m->IsInsideRect3D(fci, {90, -210}, {130, -170}));
  EXPECT_FALSE(m->IsInsideRect3D(fci, {90, -210}, {115, -170}));
  TText_* t = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {10, 20, 0}, {0, 0, 0}, u"A", u"", 2, 0, 0, 0, 0, 0);
  EXPECT_FALSE(t->Is_Point_Inside_Object3D({100, -200}, fci));
  EXPECT_FALSE(t->IsTouchRect3D(fci, {90, -210}, {130, -170}));
}

TEST_F(TextTest, SameTextIsNotParsedAgainAndAttributesWithoutCornersAreMarked) {
  TMText_* m = MText(u"abc", 1);
  int changes = 0;
  m->OnDataChange = [&](CadObject*) { ++changes; };
  m->SetTextStr(u"abc");
  EXPECT_EQ(changes, 0);
  m->SetTextStr(u"abd");
  EXPECT_GT(changes, 0);
  EXPECT_EQ(m->DecodedText().GetLine(0)->GetItem(0)->Text(), u"abd");

  TAttrib_* att =
      list->AddAttrib(1, 1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, {0, 0, 0}, u"v", u"TAG", u"", 1, 1, 0, 0, 0, 0, 0, 0);
  att->CalcExtents();
  EXPECT_EQ(att->ZQFlag() & 256, 256);
}

TEST_F(TextTest, TextsGiveTheirFontEntriesBack) {
  TText_* t = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, {0, 0, 0}, u"AB", u"", 1, 0, 0, 0, 0, 0);
  TMText_* m = MText(u"ab\\Pcd", 1);
  Draw(*t);
  Draw(*m);
  EXPECT_NE(t->TextFontEntry(), nullptr);
  EXPECT_GT(doc.FontManager().LiveEntries(), 0u);
  // Every frame the document empties the entry list and the multi-line
  // text prepares again: no outline is made twice, no list compiled again.
  const int outlines = glyphs.calls;
  const int compiled = gl.lists_compiled;
  TRenderContextInfo rci{&gl};
  doc.Render(rci);
  EXPECT_EQ(doc.FontManager().Count(), 0);
  Draw(*m);
  EXPECT_EQ(glyphs.calls, outlines);
  EXPECT_EQ(gl.lists_compiled, compiled);
  m->SetTextStr(u"ab\\Pce");  // a change compiles the text's list again
  Draw(*m);
  EXPECT_GT(gl.lists_compiled, compiled);
  t->DestroyHandle();
  EXPECT_EQ(t->TextFontEntry(), nullptr);
  list->Clear();
  EXPECT_EQ(doc.FontManager().LiveEntries(), 0u);
}

namespace {
// A frame of the document: it empties the entry list, the context deletes
// the lists given up, the text is drawn.
void DrawFrame(TCAD_Document& doc, testing::RecordingApi& gl, TCAD_Entity& e) {
  doc.FontManager().Clear();
  gl.FlushPendingDeletes();
  TRenderContextInfo rci{&gl};
  e.Render(rci, {});
}
}  // namespace

// One text whose extrusion cycles through n values, one value a frame: once
// every value was drawn, no frame makes a glyph list again, however many
// values there are.
TEST_F(TextTest, ATextCyclingThroughExtrusionsMakesNoGlyphListAfterTheFirstCycle) {
  for (int n : {16, 17, 40}) {
    TText_* t = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, {0, 0, 0}, u"AB", u"", 1, 0, 0, 0, 0, 0);
    auto frame = [&](int i) {
      t->SetTextExtrusion(n + 0.01 * (1 + i % n));
      DrawFrame(doc, gl, *t);
    };
    for (int i = 0; i < n; ++i) frame(i);
    const size_t made = doc.FontManager().GlyphListsMade();
    for (int i = n; i < 3 * n; ++i) {
      frame(i);
      EXPECT_EQ(doc.FontManager().GlyphListsMade(), made) << n << " values, frame " << i;
    }
    list->Clear();
  }
}

// One text whose extrusion changes before every frame: the glyphs of the
// extrusions it no longer uses give way once the process is over its
// budget, so that the variants kept and the display lists held by the
// context stay flat.
TEST_F(TextTest, ATextWhoseExtrusionChangesEveryFrameKeepsItsListsFlat) {
  TText_* t = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, {0, 0, 0}, u"AB", u"", 1, 0, 0, 0, 0, 0);
  t->SetTextExtrusion(0.01);
  DrawFrame(doc, gl, *t);
  t->SetTextExtrusion(0.02);
  DrawFrame(doc, gl, *t);
  // Room for the shapes, the variant in use and one given back.
  const size_t budget = TFontManager::GlyphListBudget();
  TFontManager::SetGlyphListBudget(TFontManager::ProcessGlyphListBytes());
  size_t most = 0;
  for (int frame = 3; frame <= 100; ++frame) {
    t->SetTextExtrusion(0.01 * frame);
    DrawFrame(doc, gl, *t);
    most = std::max(most, gl.LiveListHandles());
    EXPECT_LE(TFontManager::ProcessGlyphListBytes(), TFontManager::GlyphListBudget());
    EXPECT_LE(doc.FontManager().VariantsHeld(), 2u);
  }
  TFontManager::SetGlyphListBudget(budget);
  // The entry's handle and the text's own list: the text draws its glyphs
  // from their outlines, and no glyph list is made.
  EXPECT_LE(most, 2u);
  EXPECT_NE(t->TextFontEntry(), nullptr);
  EXPECT_FLOAT_EQ(t->TextFontEntry()->Extrusion, 1.0f);
}

TEST_F(TextTest, ChangedTextGetsTheGlyphsItLacksAndIsDrawnAgain) {
  TText_* t = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, {0, 0, 0}, u"AB", u"", 1, 0, 0, 0, 0, 0);
  Draw(*t);
  TFontEntry* held = t->TextFontEntry();
  ASSERT_NE(held, nullptr);
  t->SetTextStr(u"A8");  // "8" is not in the entry taken for "AB"
  EXPECT_NO_THROW(Draw(*t));
  EXPECT_NE(t->TextFontEntry()->Glyph(U'8'), nullptr);
  EXPECT_NO_THROW(Draw(*t));
}

TEST_F(TextTest, FontChangesAreNotifiedAndTakeANewEntry) {
  struct Case {
    const char* what;
    std::function<void(TText_&)> change;
    std::function<bool(const TFontEntry&)> entry_follows;
  } cases[] = {
      {"name", [](TText_& t) { t.SetFontName(u"Courier"); }, [](const TFontEntry& e) { return e.Name == u"Courier"; }},
      {"styles", [](TText_& t) { t.SetFontStyles(1); }, [](const TFontEntry& e) { return e.Styles == 1; }},
      {"extrusion", [](TText_& t) { t.SetTextExtrusion(0.25); },
       [](const TFontEntry& e) { return e.Extrusion == 0.25f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TText_* t = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, {0, 0, 0}, u"AB", u"", 1, 0, 0, 0, 0, 0);
    Draw(*t);
    int changes = 0;
    t->OnChange = [&](CadObject*) { ++changes; };
    const int compiled = gl.lists_compiled;
    c.change(*t);
    const int notified = changes;
    EXPECT_GT(notified, 0);
    c.change(*t);  // the same value again changes nothing
    EXPECT_EQ(changes, notified);
    Draw(*t);
    EXPECT_GT(gl.lists_compiled, compiled);  // drawn again
    ASSERT_NE(t->TextFontEntry(), nullptr);
    EXPECT_TRUE(c.entry_follows(*t->TextFontEntry()));
  }
}

TEST_F(TextTest, MovingAndCopying) {
  TText_* t = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {1, 1, 0}, {2, 1, 0}, u"A", u"S", 3, 0.8, 0, 0, 1, 2);
  t->Move_({1, 2, 0});
  EXPECT_TRUE(geo::PointsEqual(t->P1(), {2, 3, 0}, 1e-12));
  EXPECT_TRUE(geo::PointsEqual(t->Align_pt(), {3, 3, 0}, 1e-12));
  TMText_* m = MText(u"x", 1);
  m->Move_({1, 2, 0});
  EXPECT_TRUE(geo::PointsEqual(m->P1(), {11, 22, 0}, 1e-12));
  EXPECT_TRUE(geo::PointsEqual(m->Align_pt(), {10, 20, 0}, 1e-12));  // a direction: it stays
  TText_* copy = list->AddText(1, 1, 0, geo::ZAxis3D, 0, 0, {0, 0, 0}, {0, 0, 0}, u"B", u"", 1, 0, 0, 0, 0, 0);
  copy->AssignEntity(*t);
  EXPECT_EQ(copy->TextStr(), u"A");
  EXPECT_EQ(copy->TextHeight(), 3);
  EXPECT_EQ(copy->XScale(), 0.8);
  EXPECT_EQ(copy->Flag73(), 2);
}

}  // namespace
}  // namespace text_test
}  // namespace velta::cad
