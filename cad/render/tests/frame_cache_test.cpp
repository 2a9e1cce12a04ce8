// The kept last frame of a view, headless: a frame in which nothing
// changed is copied (colour and depth, the guides on top), and every kind
// of change draws the frame again.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <memory>

#include "cad/core/cad_colors.h"
#include "cad/core/layer_list.h"
#include "cad/core/material_library.h"
#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/document/cad_tools.h"
#include "cad/headless/headless_context.h"
#include "cad/render/frame_cache.h"
#include "cad/render/scene_renderer.h"
#include "cad/render/tests/fastening_scene.h"

// The framebuffer calls of the multisampled target below (OpenGL 3.0 and
// ARB_framebuffer_object; the library exports them).
extern "C" {
void glGenFramebuffers(GLsizei, GLuint*);
void glDeleteFramebuffers(GLsizei, const GLuint*);
void glBindFramebuffer(GLenum, GLuint);
GLenum glCheckFramebufferStatus(GLenum);
void glFramebufferRenderbuffer(GLenum, GLenum, GLenum, GLuint);
void glGenRenderbuffers(GLsizei, GLuint*);
void glDeleteRenderbuffers(GLsizei, const GLuint*);
void glBindRenderbuffer(GLenum, GLuint);
void glRenderbufferStorageMultisample(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
void glBlitFramebuffer(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
}

namespace velta::cad {
namespace frame_cache_test {

using headless::RgbaImage;

constexpr int kW = 160, kH = 120;

class FrameCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = std::make_unique<headless::HeadlessContext>(kW, kH);
    doc.OwnObjectTree();
    view = &doc.Initialize();
    view->SetViewport(kW, kH);
    scene::Build(doc, &ids);
    scene::SetPerspective(*view);
    doc.ZoomTool().Zoom_Alles();
  }
  void TearDown() override {
    ctx->MakeCurrent();
    cache.Release();
  }
  RgbaImage Frame(TFrameCache* with) {
    ctx->MakeCurrent();
    EXPECT_TRUE(RenderFrame(ctx->Api(), doc, *view, 0x00FFFFFF, nullptr, {}, with));
    return ctx->ReadPixels();
  }
  std::unique_ptr<headless::HeadlessContext> ctx;
  TCAD_Document doc;
  TCadViewCore* view = nullptr;
  std::vector<int32_t> ids;
  TFrameCache cache;
};

TEST_F(FrameCacheTest, AnUnchangedFrameIsCopiedAndEqualsTheDrawnOne) {
  const RgbaImage drawn = Frame(&cache);
  EXPECT_FALSE(cache.LastFrameCopied());
  ASSERT_TRUE(cache.Usable());
  const RgbaImage copied = Frame(&cache);
  EXPECT_TRUE(cache.LastFrameCopied());
  EXPECT_EQ(copied.MaxDifference(drawn), 0);
  EXPECT_EQ(cache.FramesCopied(), 1u);
  EXPECT_EQ(cache.FramesDrawn(), 1u);
  // The same frame drawn without a cache.
  EXPECT_EQ(Frame(nullptr).MaxDifference(drawn), 0);

  // The copy brings the depth back too: a white square drawn behind the
  // drawing after a copied frame stays hidden where the drawing is.
  Frame(&cache);
  ASSERT_TRUE(cache.LastFrameCopied());
  gl::RenderApi& api = ctx->Api();
  api.Disable(gl::Cap::Lighting);
  api.Enable(gl::Cap::DepthTest);
  api.SetMatrixMode(gl::MatrixMode::Projection);
  api.LoadIdentity();
  api.SetMatrixMode(gl::MatrixMode::ModelView);
  api.LoadIdentity();
  api.Color({0, 1, 0, 1});
  api.Begin(gl::Primitive::Quads);
  for (auto [x, y] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) api.Vertex(x, y, 0.9999);
  api.End();
  const RgbaImage behind = ctx->ReadPixels();
  int64_t kept = 0, drawing = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (drawn.At(x, y) == headless::Rgba{255, 255, 255, 255}) continue;
      ++drawing;
      kept += behind.At(x, y) == drawn.At(x, y);
    }
  ASSERT_GT(drawing, 1000);
  EXPECT_GT(kept, drawing * 99 / 100);
}

TEST_F(FrameCacheTest, EveryKindOfChangeDrawsTheFrameAgain) {
  TUniversalCADObject* plate = doc.FloorList()->SearchObjectByID(ids[0], false);
  ASSERT_NE(plate, nullptr);
  TCAD_Entity* e = plate->Entities()->GetEntity(0);
  ASSERT_NE(e, nullptr);
  TCAD_Layer* layer = doc.Layers().GetLayer(0);
  TGLLightSource* light = view->LightSources().front();
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"an entity's colour", [&] { e->SetColIndex(1); }},
      {"an entity removed", [&] { plate->Entities()->RemoveEntity(e, true); }},
      {"a construction hidden", [&] { doc.FloorList()->SearchObjectByID(ids[1], false)->SetVisible(false); }},
      {"a selection", [&] { doc.Fang().SelectedConstr.Add(ids[2]); }},
      {"the pick style", [&] { doc.Fang().FangStyle = TCADFang_Style::fsFangBold; }},
      {"a layer's colour", [&] { layer->ColIndex = 3; }},
      {"the fill mode", [&] { doc.Globals().Fillmode = 0; }},
      {"a material", [&] { doc.MaterialLibrary()->Add(u"Neu"); }},
      {"a zoom", [&] { view->Zoom(1.1); }},
      {"a turn of the drawing", [&] { view->RotateAxis(TArtRotation::rotZ, 5); }},
      {"a light", [&] { light->Position[0] += 10; }},
      {"the viewport", [&] { view->SetViewport(kW - 2, kH); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    Frame(&cache);
    Frame(&cache);
    ASSERT_TRUE(cache.LastFrameCopied());
    c.change();
    const RgbaImage after = Frame(&cache);
    EXPECT_FALSE(cache.LastFrameCopied());
    // What was drawn is what the drawing shows now.
    EXPECT_EQ(after.MaxDifference(Frame(nullptr)), 0);
    EXPECT_TRUE(Frame(&cache).MaxDifference(after) == 0 && cache.LastFrameCopied());
  }

  // A change the document cannot see is announced by the caller.
  Frame(&cache);
  cache.Invalidate();
  Frame(&cache);
  EXPECT_FALSE(cache.LastFrameCopied());
}

TEST_F(FrameCacheTest, APaletteColourChangedInPlaceDrawsTheFrameAgain) {
  const RgbaImage before = Frame(&cache);
  Frame(&cache);
  ASSERT_TRUE(cache.LastFrameCopied());
  // Every entry of the palette turns green; the number of entries stays.
  TKRMCADColors& palette = doc.ColorLibrary();
  const int32_t count = palette.Count();
  ASSERT_GT(count, 0);
  for (int32_t i = 0; i < count; ++i) palette.Item(i)->FrontProperties().ZQSetColor(0x0000FF00);
  ASSERT_EQ(palette.Count(), count);
  const RgbaImage after = Frame(&cache);
  EXPECT_FALSE(cache.LastFrameCopied());
  EXPECT_GT(after.MaxDifference(before), 0);
  EXPECT_EQ(after.MaxDifference(Frame(nullptr)), 0);
}

TEST_F(FrameCacheTest, GuidesAreDrawnOverACopiedFrame) {
  const RgbaImage before = Frame(&cache);
  Frame(&cache);
  ASSERT_TRUE(cache.LastFrameCopied());
  // The zoom rectangle follows the mouse without changing the drawing.
  doc.ZoomTool().ZoomFenster_Start();
  doc.DoCADViewMouseDown(TMouseButton::mbLeft, ssLeft, 20, 20);
  doc.DoCADViewMouseMove(ssLeft, 120, 90);
  const RgbaImage with_rect = Frame(&cache);
  EXPECT_TRUE(cache.LastFrameCopied());
  EXPECT_GT(with_rect.MaxDifference(before), 0) << "no zoom rectangle drawn";
}

// A target like the program's views: 4 samples, RGBA8 colour, packed depth
// and stencil. Read back through a resolve into the context's own target.
class MultisampledTarget {
 public:
  MultisampledTarget(headless::HeadlessContext& ctx, int w, int h) : ctx_(ctx), w_(w), h_(h) {
    ctx_.MakeCurrent();
    glGetIntegerv(0x8CA6 /* GL_DRAW_FRAMEBUFFER_BINDING */, &resolved_);
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(2, rb_);
    glBindRenderbuffer(0x8D41 /* GL_RENDERBUFFER */, rb_[0]);
    glRenderbufferStorageMultisample(0x8D41, 4, 0x8058 /* GL_RGBA8 */, w, h);
    glBindRenderbuffer(0x8D41, rb_[1]);
    glRenderbufferStorageMultisample(0x8D41, 4, 0x88F0 /* GL_DEPTH24_STENCIL8 */, w, h);
    glBindRenderbuffer(0x8D41, 0);
    Bind();
    glFramebufferRenderbuffer(0x8D40 /* GL_FRAMEBUFFER */, 0x8CE0 /* GL_COLOR_ATTACHMENT0 */, 0x8D41, rb_[0]);
    glFramebufferRenderbuffer(0x8D40, 0x821A /* GL_DEPTH_STENCIL_ATTACHMENT */, 0x8D41, rb_[1]);
    complete_ = glCheckFramebufferStatus(0x8D40) == 0x8CD5 /* GL_FRAMEBUFFER_COMPLETE */;
    glGetIntegerv(GL_SAMPLES, &samples_);
  }
  ~MultisampledTarget() {
    ctx_.MakeCurrent();
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(2, rb_);
  }
  bool Complete() const { return complete_; }
  int Samples() const { return samples_; }
  // Makes the context current with this target bound for drawing.
  void Bind() {
    ctx_.MakeCurrent();
    glBindFramebuffer(0x8D40, fbo_);
  }
  // The resolved picture, as the view shows it.
  RgbaImage Resolve() {
    glBindFramebuffer(0x8CA8 /* GL_READ_FRAMEBUFFER */, fbo_);
    glBindFramebuffer(0x8CA9 /* GL_DRAW_FRAMEBUFFER */, static_cast<GLuint>(resolved_));
    glBlitFramebuffer(0, 0, w_, h_, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return ctx_.ReadPixels();
  }

 private:
  headless::HeadlessContext& ctx_;
  int w_, h_;
  GLint resolved_ = 0, samples_ = 0;
  GLuint fbo_ = 0, rb_[2] = {0, 0};
  bool complete_ = false;
};

class MultisampledFrameCacheTest : public FrameCacheTest {
 protected:
  void SetUp() override {
    FrameCacheTest::SetUp();
    target = std::make_unique<MultisampledTarget>(*ctx, kW, kH);
    ASSERT_TRUE(target->Complete());
    ASSERT_EQ(target->Samples(), 4);
  }
  void TearDown() override {
    FrameCacheTest::TearDown();
    target.reset();
  }
  RgbaImage MsFrame(TFrameCache* with) {
    target->Bind();
    EXPECT_TRUE(RenderFrame(ctx->Api(), doc, *view, 0x00FFFFFF, nullptr, {}, with));
    return target->Resolve();
  }
  std::unique_ptr<MultisampledTarget> target;
};

TEST_F(MultisampledFrameCacheTest, AnUnchangedFrameIsCopiedIntoAFourSampleTarget) {
  const RgbaImage drawn = MsFrame(&cache);
  EXPECT_FALSE(cache.LastFrameCopied());
  const RgbaImage copied = MsFrame(&cache);
  ASSERT_TRUE(cache.Usable());
  EXPECT_TRUE(cache.LastFrameCopied());
  EXPECT_EQ(cache.FramesCopied(), 1u);
  EXPECT_EQ(copied.MaxDifference(drawn), 0);
  // Antialiased: the 4 samples show as colours between the drawing's and
  // the background's, which the copy keeps.
  EXPECT_EQ(MsFrame(nullptr).MaxDifference(drawn), 0);
}

TEST_F(MultisampledFrameCacheTest, AChangeDrawsTheFrameAgainInAFourSampleTarget) {
  TUniversalCADObject* plate = doc.FloorList()->SearchObjectByID(ids[0], false);
  ASSERT_NE(plate, nullptr);
  TCAD_Entity* e = plate->Entities()->GetEntity(0);
  ASSERT_NE(e, nullptr);
  TKRMCADColors& palette = doc.ColorLibrary();
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"an entity's colour", [&] { e->SetColIndex(1); }},
      {"a palette colour", [&] { palette.Item(1)->FrontProperties().ZQSetColor(0x0000FF00); }},
      {"a construction hidden", [&] { doc.FloorList()->SearchObjectByID(ids[1], false)->SetVisible(false); }},
      {"a turn of the camera", [&] { view->RotateAxis(TArtRotation::rotZ, 5); }},
      {"the size", [&] { view->SetViewport(kW - 2, kH); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    const RgbaImage before = MsFrame(&cache);
    MsFrame(&cache);
    ASSERT_TRUE(cache.LastFrameCopied());
    c.change();
    const RgbaImage after = MsFrame(&cache);
    EXPECT_FALSE(cache.LastFrameCopied());
    EXPECT_GT(after.MaxDifference(before), 0);
    EXPECT_EQ(after.MaxDifference(MsFrame(nullptr)), 0);
    EXPECT_TRUE(MsFrame(&cache).MaxDifference(after) == 0 && cache.LastFrameCopied());
  }
}

TEST(FrameStateCalls, EntitiesOfOneLookIssueNoStateCallOfTheirOwn) {
  // Every entity saves and restores the line width around its own: with a
  // known width at the start of the frame that costs no call per entity
  // (each call would also end the batch the lines are drawn in).
  headless::HeadlessContext ctx(kW, kH);
  TCAD_Document doc;
  doc.OwnObjectTree();
  TCadViewCore& view = doc.Initialize();
  view.SetViewport(kW, kH);
  doc.New(true);
  TUniversalCADObject* c = doc.CurrentGroup->ChildList()->NewConstruction(u"Linien");
  for (int i = 0; i < 500; ++i) c->Entities()->AddLine(1, 1, 0, geo::ZAxis3D, 0, {0, i * 1.0, 0}, {100, i * 1.0, 0});
  view.Zoom_Alles();
  RenderFrame(ctx.Api(), doc, view, 0x00FFFFFF);
  const uint64_t before = ctx.Api().IssuedStateCalls();
  RenderFrame(ctx.Api(), doc, view, 0x00FFFFFF);
  EXPECT_LT(ctx.Api().IssuedStateCalls() - before, 60u);
}

}  // namespace frame_cache_test
}  // namespace velta::cad
