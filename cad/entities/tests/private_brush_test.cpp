// Private brushes: a material of the document's library by name, or a
// picture loaded from a bitmap file or an embedded bitmap, drawn as a
// texture (headless, probed pixel by pixel). The view maps one drawing unit
// to one pixel, origin at the bottom left.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cad/core/material_library.h"
#include "cad/core/ortho_view.h"
#include "cad/core/resource_reader.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/gl/texture_image.h"
#include "cad/headless/headless_context.h"
#include "platform/files.h"

namespace velta::cad {
namespace private_brush_test {
namespace {

using headless::Rgba;

constexpr int kW = 128, kH = 96;

// A picture of 2 x 2 pixels: red and green in the bottom row, blue and
// yellow in the top row.
std::shared_ptr<const gl::TextureImage> Checker() {
  return std::make_shared<const gl::TextureImage>(
      2, 2, std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255});
}
const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kYellow{255, 255, 0, 255};

class PrivateBrushes : public testing::EntityFixture {
 protected:
  void SetUp() override {
    EntityFixture::SetUp();
    ctx_ = std::make_unique<headless::HeadlessContext>(kW, kH);
    ASSERT_NE(glGetString(GL_VERSION), nullptr) << "no OpenGL context: nothing would be drawn";
    doc.SetCurrentView(&view_);
  }
  void TearDown() override { doc.SetCurrentView(nullptr); }

  // A filled square 0..80 x 0..80 with the brush, in a colour of its own
  // (ByLayer and ByBlock colours draw the palette's colour instead).
  TLWPolyline_* Square(const std::u16string& brush) {
    doc.CurrentColIndex = 255;
    TLWPolyline_* p = list->AddLWPolyLine(1, 1, 0, geo::ZAxis3D, 0, {{0, 0, 0}, {80, 0, 0}, {80, 80, 0}, {0, 80, 0}},
                                          nullptr, 1, 0, 0);
    p->SetZQFlag(3);
    p->SetPrivateBrush(brush);
    return p;
  }
  // A material that shows its picture's colours exactly: white emission,
  // so that lit or not the colour is white before the picture multiplies in.
  TGLLibMaterial* Shown(TGLLibMaterial* m) {
    m->Front.Emission().Initialize(gl::Color4f{1, 1, 1, 1});
    m->Back.Emission().Initialize(gl::Color4f{1, 1, 1, 1});
    return m;
  }
  headless::RgbaImage Draw() {
    ctx_->BeginFrame(0x00FFFFFF, 0, kW, 0, kH);
    ctx_->Api().Enable(gl::Cap::Lighting);
    TRenderContextInfo rci{&ctx_->Api()};
    list->Render_Primitives(rci, TSelectDrawStyle::sdLayer, {}, TRenderMode::rmAll);
    return ctx_->ReadPixels();
  }
  // The pixel at drawing point (x, y).
  static Rgba At(const headless::RgbaImage& img, int x, int y) { return img.At(x, kH - 1 - y); }
  // Whether the pixel shows the colour; the picture is filtered, so a
  // pixel half a pixel off a texel's centre takes a little of its neighbour.
  static ::testing::AssertionResult Shows(const headless::RgbaImage& img, int x, int y, Rgba c) {
    const Rgba p = At(img, x, y);
    if (std::abs(p.r - c.r) <= 16 && std::abs(p.g - c.g) <= 16 && std::abs(p.b - c.b) <= 16) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows " << headless::ToString(p) << ", not "
                                         << headless::ToString(c);
  }

  headless::OrthoView view_{kW, kH, 0, kW, 0, kH};
  std::unique_ptr<headless::HeadlessContext> ctx_;
};

TEST_F(PrivateBrushes, ALibraryMaterialWithAPictureTexturesTheFace) {
  TGLLibMaterial* m = Shown(doc.MaterialLibrary()->Add(u"Karo"));
  m->Texture = Checker();
  m->TextureTile = 40;  // one picture per 40 drawing units: 20 units per pixel of it
  TLWPolyline_* p = Square(u"Karo");
  EXPECT_EQ(p->MaterialInfo().LibMaterial, m);
  const headless::RgbaImage img = Draw();
  EXPECT_TRUE(Shows(img, 10, 10, kRed));
  EXPECT_TRUE(Shows(img, 30, 10, kGreen));
  EXPECT_TRUE(Shows(img, 10, 30, kBlue));
  EXPECT_TRUE(Shows(img, 30, 30, kYellow));
  // The picture repeats.
  EXPECT_TRUE(Shows(img, 50, 50, kRed));
  EXPECT_TRUE(Shows(img, 70, 50, kGreen));
  EXPECT_EQ(At(img, 100, 10), (Rgba{255, 255, 255, 255}));

  // Texturing ends with the entity: a plain square drawn after it keeps its
  // colour.
  TLWPolyline_* plain = list->AddLWPolyLine(1, 1, 0, geo::ZAxis3D, 0,
                                            {{90, 60, 0}, {120, 60, 0}, {120, 90, 0}, {90, 90, 0}}, nullptr, 1, 0, 0);
  plain->SetZQFlag(3);
  plain->SetColIndex(5);
  plain->EnableLightning(false);
  EXPECT_EQ(At(Draw(), 105, 75), headless::RgbaOf(ACADColorTable()[5]));
  EXPECT_EQ(ctx_->Api().LiveTextures(), 1u);
}

TEST_F(PrivateBrushes, PicturesComeFromBitmapFilesAndEmbeddedBitmaps) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "velta_brushes";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "karo.bmp";
  const std::vector<uint8_t> bmp = gl::WriteBitmap(*Checker());
  platform::WriteFileAtomic(file, bmp);

  // A file: a texture material of that name joins the library.
  const std::u16string name = file.u16string();
  TLWPolyline_* from_file = Square(name);
  TGLLibMaterial* m = doc.MaterialLibrary()->Find(name);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(from_file->MaterialInfo().LibMaterial, m);
  ASSERT_NE(m->Texture, nullptr);
  EXPECT_EQ(m->Texture->Rgba(), Checker()->Rgba());
  // A second entity with the brush takes the same material.
  EXPECT_EQ(Square(name)->MaterialInfo().LibMaterial, m);
  EXPECT_EQ(doc.MaterialLibrary()->Count(), 1);
  Shown(m)->TextureTile = 40;
  EXPECT_TRUE(Shows(Draw(), 30, 30, kYellow));

  // An embedded bitmap, without its file header.
  static const std::vector<uint8_t> embedded(bmp.begin() + 14, bmp.end());
  RegisterEmbeddedResource({2, u"", -1, u"KARO_TEST", embedded});
  EXPECT_NE(Square(u"KARO_TEST")->MaterialInfo().LibMaterial, nullptr);

  // Neither a file nor a resource: no material, the palette colour draws.
  TLWPolyline_* none = Square(u"NoSuchBrush");
  EXPECT_EQ(none->MaterialInfo().LibMaterial, nullptr);
  EXPECT_EQ(none->PrivateBrush(), u"NoSuchBrush");

  // A damaged picture raises its error, naming the file.
  std::ofstream(dir / "broken.bmp") << "BM not a bitmap";
  EXPECT_THROW(Square((dir / "broken.bmp").u16string()), gl::PictureError);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace private_brush_test
}  // namespace velta::cad
