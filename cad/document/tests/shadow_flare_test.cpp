// Shadow planes and lens flares drawn into the headless context, one
// drawing unit per pixel, the eye looking down -Z. The shadow of a square
// at height 50 under a point light at height 100 is the square scaled by
// 100 / (100 - 50) = 2 about the light's foot point.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "cad/core/ortho_view.h"
#include "cad/document/cad_object_tree.h"
#include "cad/document/light_entity.h"
#include "cad/document/shadow_plane.h"
#include "cad/entities/entity_list.h"
#include "cad/entities/face.h"
#include "cad/entities/lens_flare.h"
#include "cad/gl/tests/recording_api.h"
#include "cad/headless/headless_context.h"

namespace velta::cad {
namespace shadow_flare_test {
namespace {

using headless::Rgba;
using headless::RgbaOf;

constexpr int kW = 128, kH = 96;
const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed = RgbaOf(ACADColorTable()[1]);
const Rgba kGreen = RgbaOf(ACADColorTable()[3]);

class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.SetObjectTree(&tree);
    doc.New(true);
    doc.Globals().Fillmode = 1;
    ctx_ = std::make_unique<headless::HeadlessContext>(kW, kH);
    ASSERT_NE(glGetString(GL_VERSION), nullptr) << "no OpenGL context: nothing would be drawn";
    doc.SetCurrentView(&view_);
  }
  void TearDown() override {
    doc.SetCurrentView(nullptr);
    doc.SetObjectTree(nullptr);
  }
  TCAD_EntityList* Model() { return tree.Items(0)->ChildList()->Items(0)->ChildList()->Items(0)->Entities(); }
  // A flat square of side a about (x, y) at height z.
  T3DFace_* Square(double x, double y, double z, double a, int16_t colour) {
    const double h = a / 2;
    T3DFace_* f = Model()->Add3DFace(1, 1, geo::ZAxis3D, 0, {x - h, y - h, z}, {x + h, y - h, z}, {x + h, y + h, z},
                                     {x - h, y + h, z}, 0);
    f->SetColIndex(colour);
    f->EnableLightning(false);
    return f;
  }
  headless::RgbaImage Draw() {
    ctx_->BeginFrame(0, 0, kW, 0, kH);
    // Entities drawn without lighting show their colour as emission.
    ctx_->Api().Enable(gl::Cap::Lighting);
    TRenderContextInfo rci{&ctx_->Api()};
    doc.RenderDrawing(rci, {}, TRenderMode::rmAll);
    return ctx_->ReadPixels();
  }
  // The pixel that shows the drawing point (x, y), row counted from the top.
  static Rgba Probe(const headless::RgbaImage& img, double x, double y) {
    return img.At(static_cast<int>(x), kH - 1 - static_cast<int>(y));
  }

  TCAD_Document doc;
  TUniversalCADList tree{nullptr, &doc};
  headless::OrthoView view_{kW, kH, 0, kW, 0, kH};
  std::unique_ptr<headless::HeadlessContext> ctx_;
};

::testing::AssertionResult Near(Rgba a, Rgba b, int tol = 2) {
  if (std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "(" << int(a.r) << "," << int(a.g) << "," << int(a.b) << ") vs (" << int(b.r)
                                       << "," << int(b.g) << "," << int(b.b) << ")";
}

class ShadowPlanes : public SceneFixture {
 protected:
  // A green plane of 100 x 80 about (64, 48), a red square of side 20 at
  // height 50 above (64, 48) and a light at (64, 48, 100): the shadow is
  // the square of side 40 about (64, 48).
  TShadowPlane_* Scene(const geo::TPoint3D& extrusion = geo::ZAxis3D, bool with_light = true) {
    TShadowPlane_* p = AddShadowPlane(*Model(), {64, 48, 0}, 100, 80, extrusion);
    p->SetColIndex(3);
    p->EnableLightning(false);
    p->ShadowColor = {0, 0, 0, 0.5f};
    Square(64, 48, 50, 20, 1);
    if (with_light) p->SetShadowedLight(AddLight(*Model(), {64, 48, 100}, TLightValues{}));
    return p;
  }
};

TEST_F(ShadowPlanes, ShadowDarkensThePlaneAroundTheCaster) {
  Scene();
  // A second caster of side 4 above (56, 60): its shadow, side 8 about
  // (48, 72), is blended as well, not drawn opaque after the first caster.
  Square(56, 60, 50, 4, 1);
  const headless::RgbaImage img = Draw();
  const Rgba half_green{0, static_cast<uint8_t>(kGreen.g / 2 + 0.5), 0, 255};
  struct Case {
    double x, y;
    Rgba expected;
    const char* what;
  } cases[] = {
      {64, 48, kRed, "the caster itself, above its shadow"},
      {80, 48, half_green, "shadow beside the caster (44..84)"},
      {64, 30, half_green, "shadow below the caster"},
      {90, 48, kGreen, "plane outside the shadow"},
      {64, 80, kGreen, "plane above the shadow"},
      {48, 74, half_green, "shadow of the second caster"},
      {120, 48, kBlack, "outside the plane (14..114)"},
  };
  for (const Case& c : cases) EXPECT_TRUE(Near(Probe(img, c.x, c.y), c.expected)) << c.what;
}

TEST_F(ShadowPlanes, BehindOrWithoutLight) {
  {
    // Seen from behind: neither plane nor shadow.
    TShadowPlane_* p = Scene({0, 0, -1});
    const headless::RgbaImage img = Draw();
    EXPECT_TRUE(Near(Probe(img, 80, 48), kBlack));
    EXPECT_TRUE(Near(Probe(img, 90, 48), kBlack));
    EXPECT_TRUE(Near(Probe(img, 64, 48), kRed));
    EXPECT_EQ(p->BoundingRadius(), 0);
  }
  Model()->Clear();
  {
    // Without a light the plane draws only itself.
    Scene(geo::ZAxis3D, false);
    const headless::RgbaImage img = Draw();
    EXPECT_TRUE(Near(Probe(img, 80, 48), kGreen));
    EXPECT_TRUE(Near(Probe(img, 64, 48), kRed));
  }
}

TEST_F(ShadowPlanes, StencilAndScissorKeepTheShadowOnThePlane) {
  // A caster of side 12 about (86, 48) throws its shadow over 96..120 in
  // x, past the plane's edge at 114. An opaque blue shadow shows where it
  // is drawn.
  struct Case {
    uint8_t options;
    bool shadow_past_edge;
  } cases[] = {
      {spoUseStencil | spoScissor, false},
      {spoUseStencil, false},
      {spoScissor, false},
      {0, true},
  };
  for (const Case& c : cases) {
    Model()->Clear();
    TShadowPlane_* p = AddShadowPlane(*Model(), {64, 48, 0}, 100, 80);
    p->SetColIndex(3);
    p->EnableLightning(false);
    p->ShadowColor = {0, 0, 1, 1};
    p->SetShadowOptions(c.options);
    Square(86, 48, 50, 12, 1);
    p->SetShadowedLight(AddLight(*Model(), {64, 48, 100}, TLightValues{}));
    int calls = 0;
    p->OnBeginRenderingShadows = [&](TShadowPlane_* s) { calls += s == p ? 1 : 100; };
    p->OnEndRenderingShadows = [&](TShadowPlane_* s) { calls += s == p ? 10 : 100; };
    const headless::RgbaImage img = Draw();
    EXPECT_EQ(calls, 11);
    EXPECT_TRUE(Near(Probe(img, 105, 48), {0, 0, 255, 255})) << int(c.options);
    EXPECT_TRUE(Near(Probe(img, 117, 48), c.shadow_past_edge ? Rgba{0, 0, 255, 255} : kBlack)) << int(c.options);
  }
}

TEST(ShadowMatrix, ProjectsPointsFromTheLightOntoThePlane) {
  // Plane z = 0 (normal +Z), light at (0, 0, 10): the point (2, 0, 5) is
  // seen from the light along (2, 0, -5) and meets the plane at (4, 0, 0).
  const double light[4] = {0, 0, 10, 1};
  const geo::Matrix s = TShadowPlane_::ShadowMatrix({0, 0, 0}, {0, 0, 1}, light);
  const geo::TPoint3D p = geo::TransformPoint({2, 0, 5}, s);
  EXPECT_NEAR(p.x, 4, 1e-12);
  EXPECT_NEAR(p.y, 0, 1e-12);
  EXPECT_NEAR(p.z, 0, 1e-12);
  // A tilted plane through (0, 0, 1) with normal +X: x = 0 from the light
  // at (5, 0, 0) through (1, 1, 1): t = 5 / 4, (0, 1.25, 1.25).
  const double light2[4] = {5, 0, 0, 1};
  const geo::TPoint3D q = geo::TransformPoint({1, 1, 1}, TShadowPlane_::ShadowMatrix({0, 0, 1}, {1, 0, 0}, light2));
  EXPECT_NEAR(q.x, 0, 1e-12);
  EXPECT_NEAR(q.y, 1.25, 1e-12);
  EXPECT_NEAR(q.z, 1.25, 1e-12);
}

class LensFlares : public SceneFixture {
 protected:
  TLensFlare_* Flare(const geo::TPoint3D& at, int32_t size, uint8_t elements) {
    TLensFlare_* f = AddLensflare(*Model(), at);
    f->SetSize(size);
    f->SetElements(elements);
    return f;
  }
};

TEST_F(LensFlares, GlowIsAnAdditiveDiscAtThePoint) {
  // In the middle of a pixel, so the flare's pixel is the probed one.
  Flare({64.5, 48.5, 0}, 20, feGlow);
  const headless::RgbaImage img = Draw();
  // Centre: from-colour (1, 1, 0.8) times alpha 0.3 added to black.
  EXPECT_TRUE(Near(Probe(img, 64.5, 48.5), {77, 77, 61, 255}, 2));
  // Half way out colour and alpha are half way: red stays ahead of green
  // (to-colour 1, 0.2, 0) and blue (to-colour 0).
  const Rgba mid = Probe(img, 74.5, 48.5);
  EXPECT_GT(mid.r, mid.g);
  EXPECT_GT(mid.g, mid.b);
  EXPECT_GT(mid.b, 0);
  EXPECT_TRUE(Near(Probe(img, 64.5 + 25, 48.5), kBlack, 0));
  EXPECT_TRUE(Near(Probe(img, 64.5, 48.5 - 25), kBlack, 0));
}

TEST_F(LensFlares, HiddenOffScreenOrBehindDrawsNothing) {
  struct Case {
    geo::TPoint3D at;
    bool cover;
    const char* what;
  } cases[] = {
      {{200, 48, 0}, false, "off screen"},
      {{64, 48, 2e6}, false, "behind the eye"},
      {{64, 48, 0}, true, "under an opaque square at height 10"},
  };
  for (const Case& c : cases) {
    Model()->Clear();
    if (c.cover) Square(64, 48, 10, 30, 1);
    TLensFlare_* f = Flare(c.at, 20, 31);
    const headless::RgbaImage img = Draw();
    EXPECT_EQ(f->FlareInstantaneousSize(), 0.0f) << c.what;
    const int64_t red = c.cover ? 30 * 30 : 0;
    EXPECT_EQ(img.CountColor(kBlack) + img.CountColor(kRed), int64_t{kW} * kH) << c.what;
    EXPECT_NEAR(static_cast<double>(img.CountColor(kRed)), static_cast<double>(red), 62.0) << c.what;
  }
}

TEST_F(LensFlares, SeededPatternRepeatsAndLeavesTheGlobalSequence) {
  TLensFlare_* f = Flare({40, 60, 0}, 30, 31);
  RandSeed() = 12345;
  const headless::RgbaImage first = Draw();
  EXPECT_EQ(RandSeed(), 12345u);
  const headless::RgbaImage second = Draw();
  EXPECT_TRUE(headless::CompareWithPictures(second, first, 0, "flare_repeat").empty());
  // Another seed moves rays and secondaries.
  f->SetSeed(7);
  const headless::RgbaImage third = Draw();
  EXPECT_NE(third.Bytes(), first.Bytes());
  // The generator itself: x := x * 134775813 + 1 from 1: 134775814 / 2^32.
  RandSeed() = 1;
  EXPECT_DOUBLE_EQ(Random(), 134775814.0 / 4294967296.0);
}

TEST_F(LensFlares, DynamicSizeAndCaches) {
  TLensFlare_* f = Flare({64, 48, 0}, 50, feGlow | feRays);
  f->Dynamic = true;
  f->DeltaTime = 0.01f;
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  // 0.01 x 10 x 50 = 5 per frame, up to 50, down again off screen.
  const float grow[] = {5, 10, 15};
  for (float expected : grow) {
    f->BuildList(rci, {});
    EXPECT_FLOAT_EQ(f->FlareInstantaneousSize(), expected);
  }
  for (int i = 0; i < 20; ++i) f->BuildList(rci, {});
  EXPECT_FLOAT_EQ(f->FlareInstantaneousSize(), 50);
  f->SetP1({-10, 48, 0});
  f->BuildList(rci, {});
  EXPECT_FLOAT_EQ(f->FlareInstantaneousSize(), 45);
  // Resolution 64: glow fans of 64 rim points, 20 x 64 live rays.
  f->SetP1({64, 48, 0});
  f->Dynamic = false;
  api.batches.clear();
  f->BuildList(rci, {});
  ASSERT_EQ(api.batches.size(), 2u);
  EXPECT_EQ(api.batches[0].primitive, gl::Primitive::TriangleFan);
  EXPECT_EQ(api.batches[0].vertices.size(), 65u);
  EXPECT_EQ(api.batches[1].primitive, gl::Primitive::Lines);
  EXPECT_EQ(api.batches[1].vertices.size(), 2u * 1280u);
  // The caches run from 0 to 360 degrees inclusive.
  ASSERT_EQ(f->SinRes().size(), 64u);
  EXPECT_NEAR(f->SinRes()[16], std::sin((16 * 360.00001 / 63) * 3.14159265358979 / 180), 1e-6);
  EXPECT_NEAR(f->SinRes()[63], 0, 1e-6);
  f->SetResolution(1);
  EXPECT_EQ(f->SinRes().size(), 1u);
  EXPECT_EQ(f->SinRes()[0], 0.0f);
  // A gradient is copied.
  f->SetGlowGradient({{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}});
  EXPECT_EQ(f->GlowGradient().ToColor.b, 0.7f);
}

}  // namespace
}  // namespace shadow_flare_test
}  // namespace velta::cad
