// Shared font entries: lookup without case, reference counts, the release
// message, glyph lists made only when asked for and then one per glyph, the
// glyphs that outlive the entries (the document empties its entry list
// every frame), the shapes' lists shared by every extrusion, the budget that
// idle variants give way to, contexts that go away, and fonts that cannot be
// read.
#include <algorithm>

#include <gtest/gtest.h>

#include "cad/core/font_manager.h"
#include "cad/fonts/glyph_outlines.h"
#include "cad/fonts/tests/fake_glyphs.h"
#include "cad/gl/tests/recording_api.h"

namespace velta::cad {
namespace font_manager_test {

struct Client : TFontClient {
  void FontManagerMessage(TFontEntry* e) override {
    ++messages;
    last = e;
  }
  int messages = 0;
  TFontEntry* last = nullptr;
};

// Records the moves and stretches and the lists called as well.
struct TransformRecorder : testing::RecordingApi {
  void Translate(double x, double y, double z) override {
    RecordingApi::Translate(x, y, z);
    moves.push_back({x, y, z});
  }
  void Scale(double x, double y, double z) override { scales.push_back({x, y, z}); }
  void CallList(uint32_t name) override {
    RecordingApi::CallList(name);
    called.push_back(name);
  }
  std::vector<geo::TPoint3D> moves, scales;
  std::vector<uint32_t> called;
};

// The process's glyph-list budget for the lifetime of the object.
class BudgetGuard {
 public:
  explicit BudgetGuard(size_t bytes) : old_(TFontManager::GlyphListBudget()) {
    TFontManager::SetGlyphListBudget(bytes);
  }
  ~BudgetGuard() { TFontManager::SetGlyphListBudget(old_); }
  BudgetGuard(const BudgetGuard&) = delete;
  BudgetGuard& operator=(const BudgetGuard&) = delete;

 private:
  size_t old_;
};

class FontManagerTest : public ::testing::Test {
 protected:
  // The entry for text with the display list of each of its glyphs asked for.
  TFontEntry* WithLists(const std::u16string& text, float extrusion, Client* client) {
    TFontEntry* e = fm.GetFontBase(gl, u"Arial", text, 0, extrusion, 0, client);
    for (char16_t ch : text) {
      EXPECT_NE(fm.GlyphList(*e, ch), 0u);
    }
    return e;
  }
  testing::FakeGlyphs glyphs;
  TransformRecorder gl;
  // The clients outlive the manager: a manager that goes with entries still
  // alive tells their clients.
  Client a, b;
  TFontManager fm{&glyphs};
};

TEST_F(FontManagerTest, NamesMatchWithoutCaseAndShareOneCountedEntry) {
  TFontEntry* e1 = fm.GetFontBase(gl, u"Arial", u"AB", 0, 0, 0, &a);
  TFontEntry* e2 = fm.GetFontBase(gl, u"ARIAL", u"AB", 0, 0, 0, &b);
  ASSERT_EQ(e1, e2);
  EXPECT_EQ(e1->RefCount, 2);
  EXPECT_EQ(fm.Count(), 1);
  fm.Release(e1, &a);
  EXPECT_EQ(a.messages, 1);  // the releasing client is told
  EXPECT_EQ(fm.LiveEntries(), 1u);
  EXPECT_EQ(e2->RefCount, 1);
  fm.Release(e2, &b);
  EXPECT_EQ(b.messages, 1);
  EXPECT_EQ(fm.LiveEntries(), 0u);
  EXPECT_EQ(fm.Count(), 0);
}

TEST_F(FontManagerTest, EntriesDifferByExtrusionStylesAndDeviation) {
  TFontEntry* flat = fm.GetFontBase(gl, u"Arial", u"A", 0, 0, 0, &a);
  TFontEntry* deep = fm.GetFontBase(gl, u"Arial", u"A", 0, 0.5f, 0, &a);
  TFontEntry* bold = fm.GetFontBase(gl, u"Arial", u"A", tsBold, 0, 0, &a);
  TFontEntry* fine = fm.GetFontBase(gl, u"Arial", u"A", 0, 0, 0.01f, &a);
  EXPECT_NE(flat, deep);
  EXPECT_NE(flat, bold);
  EXPECT_NE(flat, fine);
  EXPECT_EQ(fm.Count(), 4);
}

// Texts draw from the outlines: an entry's glyphs have their metrics and
// outlines at once, their display lists only once a caller asks for them,
// one list for each glyph, made once.
TEST_F(FontManagerTest, AGlyphListIsMadeOnceWhenAskedFor) {
  TFontEntry* e = fm.GetFontBase(gl, u"Arial", u"ABA", 0, 0, 0, &a);
  EXPECT_EQ(e->glyphMetricsDict.size(), 2u);
  EXPECT_EQ(fm.GlyphListsMade(), 0u);
  EXPECT_TRUE(gl.batches.empty());
  ASSERT_NE(e->Glyph(U'A'), nullptr);
  EXPECT_EQ(e->Glyph(U'A')->Base, 0u);
  ASSERT_NE(e->Glyph(U'A')->Outline, nullptr);
  EXPECT_EQ(e->Glyph(U'A')->Outline->Triangles.size(), 6u);
  const uint32_t list = fm.GlyphList(*e, U'A');
  EXPECT_NE(list, 0u);
  EXPECT_EQ(e->Glyph(U'A')->Base, list);
  EXPECT_EQ(fm.GlyphListsMade(), 1u);
  EXPECT_EQ(fm.GlyphList(*e, U'A'), list);  // asked again: the same list
  EXPECT_EQ(fm.GlyphListsMade(), 1u);
  EXPECT_EQ(fm.GlyphList(*e, U'Z'), 0u);  // not in the entry
  // Another holder of the variant finds the list made.
  fm.Clear();
  TFontEntry* other = fm.GetFontBase(gl, u"Arial", u"ABC", 0, 0, 0, &b);
  ASSERT_NE(other, e);
  EXPECT_EQ(other->Glyph(U'A')->Base, list);
  EXPECT_EQ(other->Glyph(U'C')->Base, 0u);
  EXPECT_NE(fm.GlyphList(*other, U'C'), 0u);
  EXPECT_EQ(fm.GlyphListsMade(), 2u);
  const TGlyphData* g = other->Glyph(U'C');
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->GlyphMetricsFloat.gmfCellIncX, 0.5f);
  EXPECT_FLOAT_EQ(g->GlyphMetricsFloat.gmfptGlyphOriginY, 1.0f);
  EXPECT_FLOAT_EQ(e->Glyph(U'A')->GlyphMetricsFloat.gmfBlackBoxX, 0.4f);
}

// A flat glyph's list draws its face facing +Z, then moves the pen on by
// the advance: what drawing the text from the outlines draws.
TEST_F(FontManagerTest, AFlatGlyphListDrawsWhatTheTextDraws) {
  TFontEntry* e = fm.GetFontBase(gl, u"Arial", u"g", 0, 0, 0, &a);
  gl.batches.clear();
  gl.moves.clear();
  DrawGlyphs(gl, *e, u"g", "test");
  const std::vector<testing::RecordingApi::Batch> drawn = gl.batches;
  const std::vector<geo::TPoint3D> drawn_moves = gl.moves;
  gl.batches.clear();
  gl.moves.clear();
  ASSERT_NE(fm.GlyphList(*e, U'g'), 0u);
  ASSERT_EQ(gl.batches.size(), 1u);
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_EQ(gl.batches[0].vertices.size(), drawn[0].vertices.size());
  for (size_t i = 0; i < drawn[0].vertices.size(); ++i) {
    EXPECT_EQ(gl.batches[0].vertices[i].p, drawn[0].vertices[i].p) << i;
    EXPECT_EQ(gl.batches[0].vertices[i].n, drawn[0].vertices[i].n) << i;
  }
  EXPECT_EQ(gl.moves, drawn_moves);
  EXPECT_EQ(gl.moves, (std::vector<geo::TPoint3D>{{0.5, 0, 0}}));
}

TEST_F(FontManagerTest, GlyphListsOutliveEntriesAndTheEmptiedList) {
  TFontEntry* e = WithLists(u"Hello", 0, &a);
  const size_t made = fm.GlyphListsMade();
  EXPECT_EQ(made, 4u);
  const int outlines = glyphs.calls;
  // A frame: the document empties the list, the text gives its entry back
  // and takes a new one.
  fm.Clear();
  fm.Release(e, &a);
  TFontEntry* again = WithLists(u"Hello", 0, &a);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(fm.GlyphListsMade(), made);
  EXPECT_EQ(glyphs.calls, outlines);
  EXPECT_EQ(again->glyphMetricsDict.size(), 4u);
}

// Entries given back before every frame (another extrusion each time) keep
// their variants' lists while the process is within its budget; over it,
// the variants given back longest ago give way first, and variants in use
// never do.
TEST_F(FontManagerTest, IdleVariantsGiveWayOldestFirstOverTheBudget) {
  const size_t others = TFontManager::ProcessGlyphListBytes();  // other managers of this process
  std::vector<TFontEntry*> held{WithLists(u"Hi", 1, &a)};
  const size_t one = fm.GlyphListBytes();  // the shapes and one variant
  held.push_back(WithLists(u"Hi", 2, &a));
  const size_t per_variant = fm.GlyphListBytes() - one;
  ASSERT_GT(per_variant, 0u);
  for (int i = 3; i <= 5; ++i) held.push_back(WithLists(u"Hi", static_cast<float>(i), &a));
  EXPECT_EQ(fm.GlyphListBytes(), one + 4 * per_variant);
  EXPECT_EQ(TFontManager::ProcessGlyphListBytes(), others + fm.GlyphListBytes());
  {
    BudgetGuard budget(others + one + 2 * per_variant);  // the shapes and three variants
    const size_t made = fm.GlyphListsMade();
    for (TFontEntry* e : held) fm.Release(e, &a);  // extrusions 1 to 5 given back in turn
    EXPECT_EQ(fm.VariantsHeld(), 3u);
    EXPECT_EQ(fm.GlyphListBytes(), one + 2 * per_variant);
    // The last given back are taken again as they are, the first made again.
    held.clear();
    for (float extrusion : {5.0f, 4.0f, 3.0f}) held.push_back(WithLists(u"Hi", extrusion, &a));
    EXPECT_EQ(fm.GlyphListsMade(), made);
    held.push_back(WithLists(u"Hi", 1, &a));
    EXPECT_EQ(fm.GlyphListsMade(), made + 2);
  }
  // Without any budget the variants in use stay, however many they are.
  BudgetGuard none(0);
  for (int i = 0; i < 40; ++i) held.push_back(WithLists(u"Hi", 10.0f + static_cast<float>(i), &b));
  EXPECT_EQ(fm.VariantsHeld(), 44u);
  for (TFontEntry* e : held) {
    ASSERT_NE(e->Glyph(U'H'), nullptr);
    EXPECT_NE(e->Glyph(U'H')->Base, 0u);
  }
  for (TFontEntry* e : held) fm.Release(e, nullptr);
  // Given back, every list goes, the shapes' too.
  EXPECT_EQ(fm.VariantsHeld(), 0u);
  EXPECT_EQ(fm.GlyphShapesHeld(), 0u);
  EXPECT_EQ(fm.GlyphListBytes(), 0u);
  EXPECT_EQ(TFontManager::ProcessGlyphListBytes(), others);
  gl.FlushPendingDeletes();
  EXPECT_EQ(gl.LiveListHandles(), 0u);
}

// Texts of many extrusions draw the same shapes: asked for their lists,
// each shape is compiled once, each variant adds one small list per glyph,
// so that what is held grows by the same amount for every hundred variants.
TEST_F(FontManagerTest, EveryExtrusionSharesTheShapesLists) {
  std::vector<size_t> bytes;
  for (int i = 1; i <= 300; ++i) {
    WithLists(u"Hello", 0.001f * static_cast<float>(i), &a);
    if (i % 100 == 0) bytes.push_back(fm.GlyphListBytes());
  }
  EXPECT_EQ(fm.GlyphShapesHeld(), 4u);
  // Face, back and walls of each shape; one list for each glyph of a variant.
  EXPECT_EQ(fm.GlyphListsMade(), 4u * 3 + 4u * 300);
  EXPECT_EQ(bytes[2] - bytes[1], bytes[1] - bytes[0]);
  // A flat variant draws with the shapes' face lists: nothing is made.
  TFontEntry* flat = WithLists(u"Hello", 0, &a);
  EXPECT_EQ(fm.GlyphListsMade(), 4u * 3 + 4u * 300);
  EXPECT_NE(flat->Glyph(U'H')->Base, 0u);
  EXPECT_EQ(gl.batches.size(), 4u * 3);
}

// 5,000 texts of 16 letters, each of its own extrusion and all in use: they
// draw from the outlines, so that taking their entries compiles no list,
// every text adds the same small amount, within the process's budget, and
// taking them all again reads no outline again. Asked for their lists, the
// geometry of the 26 letters is compiled once (face, back and walls: 3
// batches each) and every text adds one small list per letter.
TEST_F(FontManagerTest, FiveThousandExtrusionsCompileEachShapeOnceWithinTheBudget) {
  constexpr int kTexts = 5000;
  auto letters = [](int i) {
    std::u16string s;
    for (int k = 0; k < 16; ++k) s += static_cast<char16_t>(u'A' + (i + k) % 26);
    return s;
  };
  auto extrusion = [](int i) { return 0.001f * static_cast<float>(i + 1); };
  std::vector<TFontEntry*> held;
  std::vector<size_t> bytes;  // after 1,000, 3,000 and 5,000 texts
  for (int i = 0; i < kTexts; ++i) {
    held.push_back(fm.GetFontBase(gl, u"Arial", letters(i), 0, extrusion(i), 0, &a));
    if ((i + 1) % 2000 == 1000) bytes.push_back(fm.GlyphListBytes());
  }
  EXPECT_TRUE(gl.batches.empty());
  EXPECT_EQ(fm.GlyphListsMade(), 0u);
  EXPECT_EQ(fm.GlyphShapesHeld(), 26u);
  EXPECT_EQ(fm.VariantsHeld(), static_cast<size_t>(kTexts));
  ASSERT_EQ(bytes.size(), 3u);
  EXPECT_GT(bytes[0], 0u);
  EXPECT_EQ(bytes[2] - bytes[1], bytes[1] - bytes[0]);
  EXPECT_LE(TFontManager::ProcessGlyphListBytes(), TFontManager::kGlyphListBudget);
  // The next frame: every text gives its entry back and takes it again.
  const int outlines = glyphs.calls;
  for (int i = 0; i < kTexts; ++i) {
    fm.Release(held[static_cast<size_t>(i)], &a);
    held[static_cast<size_t>(i)] = fm.GetFontBase(gl, u"Arial", letters(i), 0, extrusion(i), 0, &a);
  }
  EXPECT_EQ(glyphs.calls, outlines);
  EXPECT_EQ(fm.GlyphListsMade(), 0u);
  // Every glyph's list asked for.
  for (TFontEntry* e : held) {
    for (const auto& [ch, glyph] : e->glyphMetricsDict) fm.GlyphList(*e, ch);
  }
  EXPECT_EQ(gl.batches.size(), 26u * 3);
  EXPECT_EQ(fm.GlyphListsMade(), 26u * 3 + 16u * kTexts);
  EXPECT_LE(TFontManager::ProcessGlyphListBytes(), TFontManager::kGlyphListBudget);
  for (TFontEntry* e : held) fm.Release(e, &a);
}

TEST_F(FontManagerTest, ClearedEntriesStayUsableForTheirHolders) {
  TFontEntry* e = fm.GetFontBase(gl, u"Arial", u"A", 0, 0, 0, &a);
  fm.Clear();
  EXPECT_EQ(fm.Count(), 0);
  EXPECT_NE(e->Handle(), 0u);
  TFontEntry* fresh = fm.GetFontBase(gl, u"Arial", u"A", 0, 0, 0, &b);
  EXPECT_NE(fresh, e);
  fm.Release(e, &a);
  EXPECT_EQ(fm.LiveEntries(), 1u);
}

TEST_F(FontManagerTest, AnotherContextGetsItsOwnEntryAndLists) {
  TFontEntry* e = WithLists(u"A", 0, &a);
  testing::RecordingApi other;
  TFontEntry* o = fm.GetFontBase(other, u"Arial", u"A", 0, 0, 0, &a);
  EXPECT_NE(e, o);
  EXPECT_EQ(o->Glyph(U'A')->Base, 0u);
  EXPECT_NE(fm.GlyphList(*o, U'A'), 0u);
  EXPECT_EQ(fm.GlyphListsMade(), 2u);
}

TEST_F(FontManagerTest, AContextThatGoesAwayLeavesUnusableEntries) {
  auto ctx = std::make_unique<testing::RecordingApi>();
  TFontEntry* e = fm.GetFontBase(*ctx, u"Arial", u"A", 0, 0, 0, &a);
  EXPECT_NE(fm.GlyphList(*e, U'A'), 0u);
  ctx.reset();
  EXPECT_EQ(e->Handle(), 0u);  // a holder takes a fresh entry
  EXPECT_EQ(fm.GlyphList(*e, U'A'), 0u);
  fm.Release(e, &a);
  EXPECT_EQ(fm.LiveEntries(), 0u);
}

TEST_F(FontManagerTest, DestroyingTheManagerTellsEveryHolder) {
  {
    TFontManager local(&glyphs);
    local.GetFontBase(gl, u"Arial", u"A", 0, 0, 0, &a);
    local.GetFontBase(gl, u"Arial", u"A", 0, 0, 0, &b);
  }
  EXPECT_EQ(a.messages, 1);
  EXPECT_EQ(b.messages, 1);
}

TEST_F(FontManagerTest, ExtrudedGlyphsHaveBackFacesAndWalls) {
  TFontEntry* e = fm.GetFontBase(gl, u"Arial", u"A", 0, 0.5f, 0, &a);
  EXPECT_TRUE(gl.batches.empty());
  const uint32_t list = fm.GlyphList(*e, U'A');
  // The shape: its face (2 triangles facing +Z), its back (facing -Z) and
  // its walls (4 quads of one contour) of unit depth.
  ASSERT_EQ(gl.batches.size(), 3u);
  EXPECT_EQ(gl.batches[0].vertices.size(), 6u);
  EXPECT_DOUBLE_EQ(gl.batches[0].vertices[0].n.z, 1);
  EXPECT_DOUBLE_EQ(gl.batches[1].vertices[0].p.z, 0);
  EXPECT_DOUBLE_EQ(gl.batches[1].vertices[0].n.z, -1);
  ASSERT_EQ(gl.batches[2].vertices.size(), 16u);
  EXPECT_DOUBLE_EQ(gl.batches[2].vertices[1].p.z, -1);
  // The glyph's list (the last one made) moves the back to the depth,
  // stretches the walls to it, then draws the face, which moves the pen on.
  EXPECT_EQ(list, gl.next_list - 1);
  EXPECT_EQ(e->Glyph(U'A')->Base, list);
  ASSERT_EQ(gl.called.size(), 3u);
  EXPECT_EQ(gl.moves.back(), (geo::TPoint3D{0, 0, -0.5}));
  EXPECT_EQ(gl.scales, (std::vector<geo::TPoint3D>{{1, 1, 0.5}}));
  EXPECT_EQ(gl.moves.front(), (geo::TPoint3D{0.5, 0, 0}));  // the face's advance
  // Another depth adds its own list and no geometry.
  const size_t made = fm.GlyphListsMade();
  WithLists(u"A", 0.25f, &a);
  EXPECT_EQ(fm.GlyphListsMade(), made + 1);
  EXPECT_EQ(gl.batches.size(), 3u);
  EXPECT_EQ(gl.scales.back(), (geo::TPoint3D{1, 1, 0.25}));
}

TEST_F(FontManagerTest, WithoutOutlinesTheGlyphsAreEmptyButPresent) {
  TFontManager none;
  TFontEntry* e = none.GetFontBase(gl, u"Arial", u"AB", 0, 0, 0, &a);
  ASSERT_NE(e->Glyph(U'A'), nullptr);
  EXPECT_EQ(e->Glyph(U'A')->GlyphMetricsFloat.gmfCellIncX, 0);
  TGlyphMetrics m;
  EXPECT_FALSE(none.GlyphMetrics(u"Arial", 0, U'A', m));
}

TEST_F(FontManagerTest, AnUnreadableFontFileDrawsNothingAndRaisesNothing) {
  GlyphCache cache;
  cache.SetFixedFontFile("/nonexistent/font.ttf");
  TFontManager broken(&cache);
  TGLTextItem run(&broken);
  run.SetText(u"Label 12");
  EXPECT_NO_THROW(run.Prepare(gl));
  ASSERT_NE(run.TextFontEntry(), nullptr);
  gl.batches.clear();
  EXPECT_NO_THROW(run.BuildList(gl));
  EXPECT_TRUE(gl.batches.empty());
}

TEST_F(FontManagerTest, ACodePointWithoutGlyphDrawsTheMissingGlyphBox) {
  GlyphCache cache;
  cache.SetFixedFontFile(VELTA_TEST_FONT);
  TFontManager real(&cache);
  TGLTextItem run(&real);
  run.SetText(u"\U0001F600");  // no such glyph in the font
  gl.batches.clear();
  EXPECT_NO_THROW(run.Prepare(gl));
  EXPECT_NO_THROW(run.BuildList(gl));
  ASSERT_FALSE(gl.batches.empty());  // the box was drawn
  EXPECT_FALSE(gl.batches[0].vertices.empty());
}

TEST_F(FontManagerTest, EntryMetricsComeFromTheFontFile) {
  GlyphCache cache;
  cache.SetFixedFontFile(VELTA_TEST_FONT);
  TFontManager real(&cache);
  TFontEntry* e = real.GetFontBase(gl, u"Arial", u"Hi", 0, 0, 0, &a);
  // Advances of the font file in its 2048 units per em.
  EXPECT_NEAR(e->Glyph(U'H')->GlyphMetricsFloat.gmfCellIncX, 1479.0 / 2048, 1e-6);
  EXPECT_NEAR(e->Glyph(U'i')->GlyphMetricsFloat.gmfCellIncX, 455.0 / 2048, 1e-6);
  // The measurement works at the em height 50.
  TGlyphMetrics m;
  ASSERT_TRUE(real.GlyphMetrics(u"Arial", 0, U'H', m));
  EXPECT_NEAR(m.CellIncX, 50 * 1479.0 / 2048, 1e-9);
  EXPECT_NEAR(m.OriginY, 50 * e->Glyph(U'H')->GlyphMetricsFloat.gmfptGlyphOriginY, 1e-4);
}

TEST_F(FontManagerTest, RunsTakeAndGiveBackTheirEntries) {
  TGLTextLines lines(&fm);
  TGLTextACTextParser parser(&fm);
  parser.Parse(u"ab {\\H2x;cd}\\Pef", 1, &lines);
  ASSERT_EQ(lines.Count(), 2);
  lines.PrepareAll(gl);
  EXPECT_EQ(fm.Count(), 1);             // one font, one entry
  EXPECT_EQ(fm.Items(0)->RefCount, 3);  // "ab ", "cd", "ef"
  lines.ReleaseAll();
  EXPECT_EQ(fm.LiveEntries(), 0u);
  lines.PrepareAll(gl);
  TGLTextItem* run = lines.GetLine(0)->GetItem(0);
  ASSERT_NE(run->TextFontEntry(), nullptr);
  gl.batches.clear();
  gl.calls.clear();
  run->BuildList(gl);
  // "ab ": the faces of both boxes in one batch, then the pen moves on.
  ASSERT_EQ(gl.batches.size(), 1u);
  ASSERT_EQ(gl.batches[0].vertices.size(), 12u);
  EXPECT_DOUBLE_EQ(gl.batches[0].vertices[6].p.x, 0.5);  // "b" starts one advance on
  EXPECT_EQ(std::count(gl.calls.begin(), gl.calls.end(), "Translate"), 1);
  // A run that was not prepared in this context cannot be drawn.
  TGLTextItem unprepared(&fm);
  unprepared.SetText(u"x");
  EXPECT_NO_THROW(unprepared.BuildList(gl));  // no entry: nothing
  // An entry that lacks a character of the run is an error.
  TFontEntry* e = fm.GetFontBase(gl, u"Arial", u"a", 0, 0, 0, nullptr);
  TGLTextItem other(&fm);
  other.SetText(u"az");
  other.SetTextFontEntry(e);
  EXPECT_THROW(other.BuildList(gl), std::logic_error);
  other.SetTextFontEntry(nullptr);
}

}  // namespace font_manager_test
}  // namespace velta::cad
