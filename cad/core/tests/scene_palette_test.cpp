/*
 * Checks when scene objects compile their display lists, how colours report changes, how materials
 * and root objects are copied, and how the colour palette builds, finds and releases entries.
 * CountingObject stands in for real geometry and counts the calls it receives, while RecordingApi
 * keeps what would have gone to the graphics library. The scene and colour tests share one order:
 * drop the direct-draw style, call GetHandle so that the structure flag is cleared, then change
 * something and count. Without that compilation the flag is still set from creation, and a change
 * would raise no notification.
 */
#include <gtest/gtest.h>

#include "cad/core/base_root_object.h"
#include "cad/core/cad_colors.h"
#include "cad/core/krm_color.h"
#include "cad/core/scene_object.h"
#include "cad/gl/tests/recording_api.h"

namespace velta::cad {
namespace scene_palette_test {

// Replaces both ends of the scene object's change cycle: NotifyChange only counts and passes
// nothing on, and BuildList issues no drawing calls, so the recorded calls come from the base
// class alone.
class CountingObject : public TGLKRMSceneObject {
 public:
  int notified = 0, built = 0;
  bool fail = false;
  void NotifyChange(CadObject*) override { ++notified; }
  void BuildList(TRenderContextInfo&, const TParentDrawStates& pds) override {
    ++built;
    last_choosed = pds.ParentChoosed;
    if (fail) throw std::runtime_error("build failed");
  }
  // Starts as true so that reading false after a compilation proves BuildList really ran and
  // stored the value.
  bool last_choosed = true;
};

TEST(SceneObject, StructureChangedNotifiesOnceUntilTheNextCompilation) {
  CountingObject o;
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  EXPECT_EQ(o.Changes(), 15);
  EXPECT_EQ(o.ObjectStyle(), osDirectDraw);
  // All four low bits are set in a new object (15), ocStructure among them, so these two calls
  // find the change already pending and stay silent.
  o.StructureChanged();
  o.StructureChanged();
  EXPECT_EQ(o.notified, 0);  // still set from creation
  // Style 0 removes osDirectDraw, so the object is now drawn from a compiled list.
  o.SetObjectStyle(0);
  const uint32_t name = o.GetHandle(rci);
  EXPECT_EQ(o.built, 1);
  EXPECT_FALSE(o.last_choosed);  // compiled with ParentChoosed false
  EXPECT_EQ(o.GetHandle(rci), name);
  EXPECT_EQ(o.built, 1);
  // Compilation cleared ocStructure, so the first call sets it and notifies, and the second finds
  // it set: one notification for two calls.
  o.StructureChanged();
  o.StructureChanged();
  EXPECT_EQ(o.notified, 1);
  // Recompiling reuses the list name, so a caller that stored it can keep using it.
  EXPECT_EQ(o.GetHandle(rci), name);
  EXPECT_EQ(o.built, 2);
  EXPECT_EQ(o.Changes() & ocStructure, 0);
}

TEST(SceneObject, FailedCompilationClosesTheListAndKeepsItOutdated) {
  CountingObject o;
  o.SetObjectStyle(0);
  o.fail = true;
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  EXPECT_THROW(o.GetHandle(rci), std::runtime_error);
  // The flag has to outlive the exception; if it were cleared, the next GetHandle would hand out a
  // list that was never finished.
  EXPECT_NE(o.Changes() & ocStructure, 0);
}

TEST(SceneObject, RenderIgnoringDepthLeavesTheDepthTestOn) {
  CountingObject o;
  o.SetObjectStyle(osDirectDraw | osIgnoreDepthBuffer);
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  o.Render(rci, {true});
  // Direct drawing forwards the caller's ParentChoosed, unlike the compiled path, which passes
  // false.
  EXPECT_TRUE(o.last_choosed);
  ASSERT_EQ(api.calls.size(), 2u);
  EXPECT_EQ(api.calls[0], "Disable 0");
  EXPECT_EQ(api.calls[1], "Enable 0");
  EXPECT_EQ(api.depth, 0);
  o.SetObjectStyle(0);
  o.Render(rci, {});
  EXPECT_EQ(api.calls.back(), "CallList");
}

TEST(KrmColor, NotifiesOnlyRealChangesAndOnlyWithAnOwner) {
  CountingObject owner;
  owner.SetObjectStyle(0);
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  owner.GetHandle(rci);  // clears ocStructure
  int events = 0;
  TGLKRMColor c(&owner, {1, 0, 0, 1}, [&](CadObject*) { ++events; });
  // Red is already 1, so writing the same value raises no event.
  c.SetRed(1.0f);
  EXPECT_EQ(events, 0);
  c.SetGreen(0.5f);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(owner.notified, 1);  // the owner's structure changed
  // This setter changes the colour without raising the event, so the count stays at 1.
  c.SetZQColor(0x0000FF00);
  EXPECT_EQ(events, 1);
  // The lowest byte holds red and the third byte blue, so 0x00FF0000 is pure blue.
  c.SetAsWinColor(0x00FF0000);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(c.AsWinColor(), 0x00FF0000u);

  int orphan_events = 0;
  TGLKRMColor orphan(nullptr, {0, 0, 0, 1}, [&](CadObject*) { ++orphan_events; });
  // Without an owner the colour is still stored, but the callback is not run.
  orphan.SetAsWinColor(0x000000FF);
  EXPECT_EQ(orphan.AsWinColor(), 0x000000FFu);
  EXPECT_EQ(orphan_events, 0);
}

TEST(FaceProperties, DefaultsAssignAndApplyThroughTheCache) {
  TGLKRMFaceProperties f(nullptr);
  EXPECT_FLOAT_EQ(f.Ambient().Color().r, 0.2f);
  EXPECT_FLOAT_EQ(f.Diffuse().Color().g, 0.8f);
  f.Assign(nullptr);  // nothing, no error
  EXPECT_FLOAT_EQ(f.Diffuse().Color().g, 0.8f);
  TGLKRMFaceProperties g(nullptr);
  g.ZQSetColor(0x000000FF);
  g.SetShininess(200);
  // Shininess is cut to 128, the highest value OpenGL accepts.
  EXPECT_EQ(g.Shininess(), 128);
  f.Assign(&g);
  EXPECT_EQ(f.Emission().AsWinColor(), 0x000000FFu);
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  f.Apply(rci, gl::Face::Front);
  EXPECT_FLOAT_EQ(api.front.emission.r, 1.0f);
  EXPECT_FLOAT_EQ(api.front.shininess, 128.0f);
}

TEST(RootObject, AssignCopiesLightsInReverseOrder) {
  TGLKRMBaseRootClass source;
  source.Lights.push_back(std::make_unique<TLightSource>());
  source.Lights.back()->Position = {1, 0, 0};
  source.Lights.push_back(std::make_unique<TLightSource>());
  source.Lights.back()->Position = {2, 0, 0};
  int rendered = 0;
  source.OnRender = [&](TRenderContextInfo&, bool, bool) { ++rendered; };
  TGLKRMBaseRootClass copy;
  copy.AssignRoot(source);
  ASSERT_EQ(copy.Lights.size(), 2u);
  // The later light comes first in the copy: positions 1, 2 become 2, 1.
  EXPECT_EQ(copy.Lights[0]->Position.x, 2);
  EXPECT_EQ(copy.Lights[1]->Position.x, 1);
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  copy.DoRender(rci, true, true, {});
  // The handler was set on the source only, so a count of 1 shows that AssignRoot carried it over.
  EXPECT_EQ(rendered, 1);
  EXPECT_EQ(api.depth, 0);
}

TEST(Palette, StandardTableFollowsTheHueRuleWithItsFourExceptions) {
  const auto& t = ACADColorTable();
  // From 10 upward each ten turns the hue by 15 degrees: 10 is red, 90 green, 170 blue. The last
  // digit sets the shade, so 10, 12, 14, 16 and 18 peak at 255, 166, 128, 76 and 38. Entries 24,
  // 82, 94 and 242 depart from this; 94, for instance, has 144 where 14 has 128.
  struct Case {
    int index;
    uint8_t r, g, b;
  } cases[] = {
      {0, 255, 255, 255},   {1, 255, 0, 0},    {7, 0, 0, 0},      {8, 128, 128, 128},  {10, 255, 0, 0},
      {11, 255, 128, 128},  {12, 166, 0, 0},   {13, 166, 83, 83}, {14, 128, 0, 0},     {16, 76, 0, 0},
      {18, 38, 0, 0},       {19, 38, 19, 19},  {20, 255, 64, 0},  {21, 255, 159, 128}, {24, 153, 51, 0},
      {30, 255, 128, 0},    {40, 255, 191, 0}, {82, 30, 166, 0},  {94, 0, 144, 0},     {90, 0, 255, 0},
      {130, 0, 255, 255},   {170, 0, 0, 255},  {242, 159, 0, 41}, {250, 84, 84, 84},   {255, 255, 255, 255},
      {256, 255, 255, 255},
  };
  for (const auto& c : cases) EXPECT_EQ(t[static_cast<size_t>(c.index)], gl::MakeWinColor(c.r, c.g, c.b)) << c.index;
}

TEST(Palette, LookupsAndReferenceCounts) {
  TKRMCADColors p;
  EXPECT_EQ(p.Count(), 257);
  // Valid indices run from 0 to 256; those outside share the standard colour, and each of the
  // three calls adds one to its count.
  for (int32_t i : {-1, -5, 257}) {
    EXPECT_EQ(p.BeginUse(i), &p.StdColor()) << i;
  }
  EXPECT_EQ(p.StdColor().RefCount(), 3);
  EXPECT_EQ(p.AddOrGetColor(gl::MakeWinColor(255, 0, 0), true), 1);  // first match, not 10
  const int32_t own = p.AddOrGetColor(0x00123456, true);
  EXPECT_EQ(own, 257);
  EXPECT_EQ(p.AddOrGetColor(0x00123456, false), 257);
  const int32_t later = p.AddColor(0x00654321, false);
  TKRMCADColor* e = p.BeginUse(own);
  p.EndUse(e);  // last reference of a counted entry: it goes
  EXPECT_EQ(p.Count(), 258);
  // Removing entry 257 moves the later one down from 258 to 257, so indices kept across an EndUse
  // can go stale.
  EXPECT_EQ(p.Item(later - 1)->AsWinColor(), 0x00654321u);
  p.EndUse(5);  // table entry with count 0 stays
  EXPECT_EQ(p.Item(5)->AsWinColor(), gl::MakeWinColor(0, 0, 255));
  // An index past the end is ignored and leaves the count alone.
  p.EndUse(p.Count() + 3);
  EXPECT_EQ(p.Count(), 258);
}

TEST(Palette, BlendColorsByChannel) {
  const gl::WinColor red = gl::MakeWinColor(255, 0, 0), blue = gl::MakeWinColor(0, 0, 255);
  // The weight runs from 0 to 255 towards the second colour: red keeps 255 - 128 = 127 and blue
  // gets 128. The top byte of either input is dropped.
  EXPECT_EQ(TKRMCADColors::BlendColors(red, blue, 128), gl::MakeWinColor(127, 0, 128));
  EXPECT_EQ(TKRMCADColors::BlendColors(0xAA123456, blue, 0), 0x00123456u);
  EXPECT_EQ(TKRMCADColors::BlendColors(red, 0xFF00FF00, 255), 0x0000FF00u);
}

}  // namespace scene_palette_test
}  // namespace velta::cad
