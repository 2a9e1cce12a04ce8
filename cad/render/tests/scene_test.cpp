#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/document/cad_document.h"
#include "cad/document/cad_tools.h"
#include "cad/headless/headless_context.h"
#include "cad/render/scene_renderer.h"
#include "cad/render/tests/fastening_scene.h"

namespace velta::cad {
namespace scene_test {
namespace {

using headless::Rgba;
using headless::RgbaImage;

// Stored pictures: regenerate with VELTA_UPDATE_PICTURES=1 after a change
// that is meant to alter them, and look at them before committing.
std::filesystem::path Stored(const std::string& name) {
  return std::filesystem::path(VELTA_CAD_PICTURES) / (name + ".png");
}

void CompareWithStored(const RgbaImage& img, const std::string& name) {
  const std::filesystem::path file = Stored(name);
  const char* update = std::getenv("VELTA_UPDATE_PICTURES");
  if (update != nullptr && std::string(update) == "1") {
    img.SavePng(file);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(file)) << "no stored picture " << file;
  const std::string msg = headless::CompareWithPictures(img, RgbaImage::LoadPng(file), 8, name);
  EXPECT_TRUE(msg.empty()) << msg;
}

bool HasBlueish(const RgbaImage& img) {
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x) {
      const Rgba c = img.At(x, y);
      if (c.b > 60 && c.b > c.r + 40 && c.b > c.g + 40) return true;
    }
  return false;
}

class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.OwnObjectTree();
    view = &doc.Initialize();
    view->SetViewport(160, 120);
    scene::Build(doc, &ids);
  }
  TCAD_Document doc;
  TCadViewCore* view = nullptr;
  std::vector<int32_t> ids;
};

TEST_F(SceneFixture, SceneHasItsConstructionsAndTwoLightsOnTheView) {
  EXPECT_EQ(ids.size(), 6u);
  EXPECT_EQ(view->LightSources().size(), 2u);
  geo::TCAD_ViewDimensions l;
  ASSERT_TRUE(doc.UpdateTLimit(false, l));
  EXPECT_NEAR(l.FZDimension.Max(), 144, 1e-6);  // top of the sphere
  EXPECT_LT(l.FXDimension.Min(), -240);         // the concrete outline
}

TEST_F(SceneFixture, PlanViewMatchesItsStoredPicture) {
  scene::SetPlan(*view);
  const RgbaImage img = RenderPicture(doc, 160, 120);
  ASSERT_EQ(img.Width(), 160);
  EXPECT_TRUE(HasBlueish(img)) << "no plate colour in the picture";
  CompareWithStored(img, "fastening_plan");
}

TEST_F(SceneFixture, PerspectiveViewMatchesItsStoredPicture) {
  scene::SetPerspective(*view);
  const RgbaImage img = RenderPicture(doc, 160, 120);
  EXPECT_TRUE(HasBlueish(img)) << "no plate colour in the picture";
  CompareWithStored(img, "fastening_3d");
}

TEST_F(SceneFixture, PictureHasThePixelSizeAskedForAndTheScreensViewDirection) {
  scene::SetPerspective(*view);
  const geo::Matrix before = view->GetCurrentOCS();
  const RgbaImage img = RenderPicture(doc, 300, 200);
  EXPECT_EQ(img.Width(), 300);
  EXPECT_EQ(img.Height(), 200);
  EXPECT_EQ(view->GetCurrentOCS(), before);  // the screen's view is untouched
  // The same view at half the zoom shows the plate smaller.
  const RgbaImage half = RenderPicture(doc, 300, 200, 0.5);
  EXPECT_LT(half.CountColor(img.At(150, 100), 20), img.CountColor(img.At(150, 100), 20));
}

TEST_F(SceneFixture, ExceptionInTheDrawingIsLoggedAndTheFrameStillEnds) {
  // An entity list whose drawing throws: the frame reports the failure and
  // the guides after it are still drawn.
  struct Throwing : TCAD_Entity {
    using TCAD_Entity::TCAD_Entity;
    void BuildList(TRenderContextInfo&, const TParentDrawStates&) override { throw std::runtime_error("broken"); }
    void CalcExtents() override {}
    void ClosestVertex(geo::ScreenPoint, const TFangContextInfo&, TFangResult&) override {}
    bool IsInsideRect3D(const TFangContextInfo&, geo::ScreenPoint, geo::ScreenPoint) override { return false; }
    bool IsTouchRect3D(const TFangContextInfo&, geo::ScreenPoint, geo::ScreenPoint) override { return false; }
  };
  TCAD_EntityList* list = doc.CurrentConstruction->Entities();
  list->AddEntity(std::make_unique<Throwing>(scene::Args(list, ekPoint, 1)));
  std::vector<std::string> log;
  SetRenderErrorLog([&](const std::string& t) { log.push_back(t); });
  headless::HeadlessContext ctx(64, 48);
  view->SetViewport(64, 48);
  doc.ZoomTool().Zoom_Alles();
  EXPECT_FALSE(RenderFrame(ctx.Api(), doc, *view, 0x00FFFFFF));
  // A picture tells its caller too (who then may not trust the context's
  // state for the next picture).
  EXPECT_FALSE(RenderPictureFrame(ctx, doc, 64, 48));
  SetRenderErrorLog(nullptr);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("broken"), std::string::npos);
}

TEST_F(SceneFixture, TiledPictureIsCutRowByRowAndAZeroTileCountIsRefused) {
  scene::SetPlan(*view);
  const RgbaImage whole = RenderPicture(doc, 120, 60);
  const std::vector<RgbaImage> tiles = RenderPictureTiles(doc, 40, 30, 3, 2);
  ASSERT_EQ(tiles.size(), 6u);
  EXPECT_EQ(tiles[4].At(5, 7), whole.At(40 + 5, 30 + 7));  // row 1, column 1
  EXPECT_EQ(tiles[2].At(39, 0), whole.At(119, 0));
  EXPECT_THROW(RenderPictureTiles(doc, 40, 30, 0, 2), std::invalid_argument);
  EXPECT_THROW(RenderPictureTiles(doc, 40, 30, 3, 0), std::invalid_argument);
}

TEST_F(SceneFixture, PicturesThroughAKeptContextEqualThoseThroughAContextOfTheirOwn) {
  // One context for many pictures: its target grows to the largest so far
  // and a smaller picture is drawn into its lower left corner; plan and
  // perspective alternate, so state left by one must not show in the next.
  headless::HeadlessContext kept(8, 8);
  struct Case {
    bool perspective;
    int w, h;
  };
  const Case cases[] = {{true, 160, 120}, {false, 200, 90}, {true, 120, 150}, {false, 64, 48}, {true, 300, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    if (c.perspective) {
      scene::SetPerspective(*view);
    } else {
      scene::SetPlan(*view);
    }
    const RgbaImage shared = RenderPicture(kept, doc, c.w, c.h);
    const RgbaImage own = RenderPicture(doc, c.w, c.h);
    ASSERT_EQ(shared.Width(), c.w);
    ASSERT_EQ(shared.Height(), c.h);
    EXPECT_EQ(shared.MaxDifference(own), 0);
  }
  // Read back as opaque 0xFFRRGGBB words into rows longer than the picture
  // (an odd number of rows: the middle one is made opaque too).
  scene::SetPerspective(*view);
  const RgbaImage rgba = RenderPicture(kept, doc, 90, 61);
  const size_t stride = 100 * 4;
  std::vector<uint32_t> words(100 * 61, 0x12345678u);
  kept.ReadPixelsRgb32(90, 61, words.data(), stride);
  int differing = 0;
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint32_t w = words[static_cast<size_t>(y) * 100 + x];
      if (x >= 90) {
        differing += w != 0x12345678u;  // beyond the picture: untouched
        continue;
      }
      const Rgba c = rgba.At(x, y);
      differing += w != (0xFF000000u | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_THROW(kept.ReadPixelsRgb32(90, 61, words.data(), 89 * 4), std::invalid_argument);
  EXPECT_EQ(kept.Width(), 300);
  EXPECT_EQ(kept.Height(), 200);
  EXPECT_THROW(kept.ReadPixels(301, 10), std::invalid_argument);
  EXPECT_THROW(kept.Reserve(0, 10), headless::HeadlessContextError);
}

TEST(ListHandleAcrossContexts, ListIsDeletedInItsOwnContextAtItsNextFrame) {
  headless::HeadlessContext a(8, 8);
  gl::ListHandle h;
  ASSERT_NE(h.AllocateHandle(a.Api()), 0u);
  h.DestroyHandle();
  EXPECT_EQ(a.Api().PendingDeletes(), 1u);
  a.MakeCurrent();
  a.Api().FlushPendingDeletes();
  EXPECT_EQ(a.Api().PendingDeletes(), 0u);
}

}  // namespace
}  // namespace scene_test
}  // namespace velta::cad

namespace velta::cad {
namespace scene_test {
namespace {
// A triangle facing +Z (counter-clockwise seen from above) in blue, and the
// same triangle wound the other way round 100 units to the right in red.
struct Triangles : TCAD_Entity {
  using TCAD_Entity::TCAD_Entity;
  void BuildList(TRenderContextInfo& rci, const TParentDrawStates&) override {
    gl::RenderApi& api = *rci.gl;
    api.Disable(gl::Cap::Lighting);
    api.Begin(gl::Primitive::Triangles);
    api.Color({0, 0, 1, 1});
    api.Vertex(-50, -50, 0), api.Vertex(0, -50, 0), api.Vertex(-25, 50, 0);
    api.Color({1, 0, 0, 1});
    api.Vertex(50, -50, 0), api.Vertex(25, 50, 0), api.Vertex(100, -50, 0);
    api.End();
  }
  void CalcExtents() override {
    FMaxExtent = {100, 50, 0};
    FMinExtent = {-50, -50, 0};
    SetOption(eoExtentsDirty, false);
  }
  void ClosestVertex(geo::ScreenPoint, const TFangContextInfo&, TFangResult&) override {}
  bool IsInsideRect3D(const TFangContextInfo&, geo::ScreenPoint, geo::ScreenPoint) override { return false; }
  bool IsTouchRect3D(const TFangContextInfo&, geo::ScreenPoint, geo::ScreenPoint) override { return false; }
};

TEST(BufferDefaults, FacesTowardsTheViewerAreDrawnAndFacesAwayAreCulled) {
  TCAD_Document doc;
  doc.OwnObjectTree();
  TCadViewCore& view = doc.Initialize();
  view.SetViewport(100, 50);
  doc.New(true);
  TCAD_EntityList* list = doc.CurrentConstruction->Entities();
  list->AddEntity(std::make_unique<Triangles>(scene::Args(list, ekPoint, 1)));
  const RgbaImage img = RenderPicture(doc, 100, 50);
  EXPECT_GT(img.CountColor({0, 0, 255, 255}, 10), 50);
  EXPECT_EQ(img.CountColor({255, 0, 0, 255}, 10), 0);
}
}  // namespace
}  // namespace scene_test
}  // namespace velta::cad
