#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include <GL/gl.h>

#include <cstring>
#include <filesystem>

#include "cad/gl/quadric.h"
#include "cad/headless/headless_context.h"
#include "geometry/utilities.h"

namespace velta::cad::headless {
namespace headless_test {

// Every picture test checks first that a real context exists: a program
// linked against a stub would otherwise pass by drawing nothing.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = std::make_unique<HeadlessContext>(64, 48);
    ASSERT_NE(glGetString(GL_VERSION), nullptr);
    ASSERT_FALSE(ctx_->Version().empty());
  }
  std::unique_ptr<HeadlessContext> ctx_;
};

TEST_F(Headless, ClearsAndReadsBackTopRowFirst) {
  ctx_->BeginFrame(0x00336699, 0, 64, 0, 48);
  gl::RenderApi& api = ctx_->Api();
  api.Disable(gl::Cap::Lighting);
  api.Color({1, 0, 0, 1});
  api.Begin(gl::Primitive::Quads);  // top-left 8 x 8 pixels
  api.Vertex(0, 40, 0);
  api.Vertex(8, 40, 0);
  api.Vertex(8, 48, 0);
  api.Vertex(0, 48, 0);
  api.End();
  const RgbaImage img = ctx_->ReadPixels();
  EXPECT_EQ(img.At(63, 47), (Rgba{0x99, 0x66, 0x33, 255}));
  EXPECT_EQ(img.At(2, 2), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(img.CountColor({255, 0, 0, 255}), 64);
}

// The depth buffer read back top row first: the frame's box maps z from
// -1e6 (far) to 1e6 (near) onto 1 .. 0, so z 0 reads 0.5 and z 5e5 0.25;
// where nothing was drawn it reads 1. A part of the target reads the same
// values as the whole, and one that does not fit is refused.
TEST_F(Headless, ReadsTheDepthBufferTopRowFirst) {
  ctx_->BeginFrame(0x00FFFFFF, 0, 64, 0, 48);
  gl::RenderApi& api = ctx_->Api();
  api.Disable(gl::Cap::Lighting);
  const auto quad = [&](double x0, double y0, double x1, double y1, double z) {
    api.Begin(gl::Primitive::Quads);
    api.Vertex(x0, y0, z);
    api.Vertex(x1, y0, z);
    api.Vertex(x1, y1, z);
    api.Vertex(x0, y1, z);
    api.End();
  };
  quad(0, 40, 8, 48, 0);    // the top-left 8 x 8 pixels
  quad(56, 0, 64, 8, 5e5);  // the bottom-right 8 x 8 pixels, nearer
  const std::vector<float> d = ctx_->ReadDepth(0, 0, 64, 48, 48);
  ASSERT_EQ(d.size(), 64u * 48u);
  const auto at = [&](int x, int y) { return d[static_cast<size_t>(y) * 64 + static_cast<size_t>(x)]; };
  EXPECT_NEAR(at(2, 2), 0.5, 1e-6);
  EXPECT_NEAR(at(60, 44), 0.25, 1e-6);
  EXPECT_EQ(at(30, 20), 1.0f);
  const std::vector<float> teil = ctx_->ReadDepth(56, 40, 8, 8, 48);
  ASSERT_EQ(teil.size(), 64u);
  for (float v : teil) EXPECT_NEAR(v, 0.25, 1e-6);
  EXPECT_THROW(ctx_->ReadDepth(60, 0, 8, 8, 48), std::invalid_argument);
  EXPECT_THROW(ctx_->ReadDepth(0, 44, 8, 8, 48), std::invalid_argument);
}

TEST_F(Headless, StateCacheIssuesOnlyChanges) {
  ctx_->BeginFrame(0, 0, 1, 0, 1);
  gl::OpenGLRenderApi& api = ctx_->Api();
  api.InvalidateStateCache();
  const uint64_t start = api.IssuedStateCalls();
  api.Enable(gl::Cap::Blend);
  api.Enable(gl::Cap::Blend);
  api.SetBlendFunc(gl::BlendFactor::SrcAlpha, gl::BlendFactor::OneMinusSrcAlpha);
  api.SetBlendFunc(gl::BlendFactor::SrcAlpha, gl::BlendFactor::OneMinusSrcAlpha);
  api.SetPolygonMode(gl::Face::FrontAndBack, gl::PolygonMode::Line);
  api.SetPolygonMode(gl::Face::Front, gl::PolygonMode::Line);
  api.SetDepthMask(false);
  api.SetDepthMask(false);
  EXPECT_EQ(api.IssuedStateCalls() - start, 4u);
  gl::MaterialState m;
  api.SetMaterial(gl::Face::FrontAndBack, m);
  const uint64_t after_material = api.IssuedStateCalls();
  EXPECT_EQ(after_material - start, 4u + 10u);  // five values per face
  m.emission = {1, 0, 0, 1};
  api.SetMaterial(gl::Face::FrontAndBack, m);
  EXPECT_EQ(api.IssuedStateCalls() - after_material, 2u);  // only the emission, per face
  GLboolean blend = GL_FALSE;
  glGetBooleanv(GL_BLEND, &blend);
  EXPECT_EQ(blend, GL_TRUE);
  // Attributes restored by a pop are not trusted from the cache.
  api.PushAttrib(gl::kEnableBit);
  api.Disable(gl::Cap::Blend);
  api.PopAttrib();
  api.Enable(gl::Cap::Blend);
  glGetBooleanv(GL_BLEND, &blend);
  EXPECT_EQ(blend, GL_TRUE);
}

TEST_F(Headless, GeometryMatrixGoesToOpenGLWithoutTransposing) {
  ctx_->BeginFrame(0, 0, 1, 0, 1);
  geo::Matrix m = geo::TranslationMatrix({1, 2, 3});
  m.val[0][1] = 0.5;  // row 0: the image of the X axis
  ctx_->Api().LoadIdentity();
  ctx_->Api().MultMatrix(m);
  double gl_matrix[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, gl_matrix);
  EXPECT_EQ(std::memcmp(gl_matrix, &m.val[0][0], sizeof gl_matrix), 0);
  // The same point through both: row vector times matrix.
  const geo::TPoint3D p = geo::TransformPoint({1, 0, 0}, m);
  EXPECT_DOUBLE_EQ(p.x, 2);
  EXPECT_DOUBLE_EQ(p.y, 2.5);
  EXPECT_DOUBLE_EQ(gl_matrix[12], 1);
  EXPECT_DOUBLE_EQ(gl_matrix[1], 0.5);
}

TEST_F(Headless, DisplayListsCompileAndReplay) {
  gl::OpenGLRenderApi& api = ctx_->Api();
  gl::ListHandle h;
  const uint32_t name = h.AllocateHandle(api);
  ASSERT_NE(name, 0u);
  api.NewList(name);
  api.Disable(gl::Cap::Lighting);
  api.Color({0, 1, 0, 1});
  gl::Quadric q;
  q.normals = gl::QuadricNormals::None;
  q.Disk(api, 0, 10, 32, 1);
  api.EndList();
  ctx_->BeginFrame(0x00FFFFFF, -32, 32, -24, 24);
  api.CallList(name);
  const RgbaImage img = ctx_->ReadPixels();
  EXPECT_EQ(img.At(32, 24), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(img.At(2, 2), (Rgba{255, 255, 255, 255}));
  // Area of the disk, 314 pixels, within the polygon's edge.
  EXPECT_NEAR(static_cast<double>(img.CountColor({0, 255, 0, 255})), 314.0, 20.0);
  h.DestroyHandle();
  EXPECT_EQ(api.LiveListHandles(), 0u);
}

TEST_F(Headless, EmissiveMaterialShowsItsColourExactlyWithLightingOn) {
  ctx_->BeginFrame(0x00FFFFFF, 0, 64, 0, 48);
  gl::RenderApi& api = ctx_->Api();
  api.Enable(gl::Cap::Lighting);
  gl::MaterialState m;
  m.emission = gl::WinToColor(0x00204080);
  m.ambient = m.diffuse = m.specular = {0, 0, 0, 1};
  api.SetMaterial(gl::Face::FrontAndBack, m);
  api.Begin(gl::Primitive::Quads);
  api.Vertex(10, 10, 0);
  api.Vertex(30, 10, 0);
  api.Vertex(30, 30, 0);
  api.Vertex(10, 30, 0);
  api.End();
  const RgbaImage img = ctx_->ReadPixels();
  EXPECT_EQ(img.At(20, 28), RgbaOf(0x00204080));
}

TEST(RgbaImagePng, RoundTripsAndFailedComparisonsLeavePictures) {
  const auto dir = std::filesystem::temp_directory_path() / "velta_png_test";
  std::filesystem::create_directories(dir);
  setenv("VELTA_TEST_OUTPUT", dir.c_str(), 1);
  RgbaImage a(5, 3, {10, 20, 30, 255});
  a.Set(4, 2, {1, 2, 3, 4});
  a.SavePng(dir / "a.png");
  const RgbaImage b = RgbaImage::LoadPng(dir / "a.png");
  EXPECT_EQ(b.MaxDifference(a), 0);
  EXPECT_EQ(b.At(4, 2), (Rgba{1, 2, 3, 4}));
  EXPECT_EQ(CompareWithPictures(a, b, 0, "same"), "");
  RgbaImage c = a;
  c.Set(0, 0, {200, 20, 30, 255});
  const std::string message = CompareWithPictures(c, a, 2, "changed");
  EXPECT_NE(message.find("190"), std::string::npos) << message;
  for (const std::filesystem::path file : {"changed.actual.png", "changed.expected.png", "changed.diff.png"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
  }
  const RgbaImage diff = RgbaImage::LoadPng(dir / "changed.diff.png");
  EXPECT_EQ(diff.At(0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(diff.At(1, 0), (Rgba{0, 0, 0, 255}));
  unsetenv("VELTA_TEST_OUTPUT");
  std::filesystem::remove_all(dir);
}

TEST(RgbaImagePng, SavingGoesThroughATemporaryOfItsOwn) {
  std::string tmpl = (std::filesystem::path(::testing::TempDir()) / "velta_png_place_XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const std::filesystem::path dir = tmpl;
  // A link where a fixed temporary name would be: the file it points to
  // is not written, and the picture lands as a file of its own.
  const std::filesystem::path victim = dir / "victim";
  std::ofstream(victim) << "keep";
  std::filesystem::create_symlink(victim, dir / "a.png.tmp");
  RgbaImage(3, 2, {1, 2, 3, 255}).SavePng(dir / "a.png");
  std::ifstream in(victim);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "a.png")));
  EXPECT_EQ(RgbaImage::LoadPng(dir / "a.png").At(2, 1), (Rgba{1, 2, 3, 255}));
  // Nothing else is left in the folder.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.path().filename() != "victim";
  EXPECT_EQ(entries, 2u);  // the picture and the link
  std::filesystem::remove_all(dir);
}

TEST(RgbaImagePng, DamagedFileIsRefused) {
  const auto file = std::filesystem::temp_directory_path() / "velta_bad.png";
  RgbaImage(4, 4).SavePng(file);
  std::filesystem::resize_file(file, std::filesystem::file_size(file) - 20);
  EXPECT_THROW(RgbaImage::LoadPng(file), std::runtime_error);
  std::filesystem::remove(file);
}

}  // namespace headless_test
}  // namespace velta::cad::headless
