// Planes: single quad and tiles, scope limit, extents and pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "cad/entities/plane.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/gl/tests/recording_api.h"
#include "cad/headless/headless_context.h"

namespace velta::cad {
namespace plane_test {

using testing::EntityFixture;

// Each test gets its plane from NewPlane and then sets style, tiles or colour on it. One test
// calls BuildList straight into a recorder and counts strips and vertices. The other asks for the
// extents, then renders the whole list headless and reads the pixels back.
class Planes : public EntityFixture {
 protected:
  // The raw pointer is taken before the move because p is null afterwards; the list owns the
  // plane, so the pointer must not outlive it.
  TPlane_* NewPlane(const geo::TPoint3D& at, float w, float h) {
    TEntityArgs a;
    a.ParentEntityList = list.get();
    a.EntityKind = ekPlane;
    auto p = std::make_unique<TPlane_>(a, 0, at);
    TPlane_* r = p.get();
    r->SetWidth(w);
    r->SetHeight(h);
    list->AddEntity(std::move(p));
    return r;
  }
};

TEST_F(Planes, TilesAndScope) {
  TPlane_* p = NewPlane({0, 0, 0}, 6, 4);
  p->SetStyle(psTileTexture);
  p->SetXTiles(3);
  p->SetYTiles(2);
  testing::RecordingApi api;
  TRenderContextInfo rci{&api};
  p->BuildList(rci, {});
  // Each strip is one row of tiles: 3 tiles have 4 upright edges with two vertices each, so 8.
  ASSERT_EQ(api.batches.size(), 2u);              // two strips
  EXPECT_EQ(api.batches[0].vertices.size(), 8u);  // 4 vertex pairs
  // Half of width 6 lies left of the centre, and y = 0 is where the two rows meet.
  EXPECT_EQ(api.batches[0].vertices[0].p, (geo::TPoint3D{-3, 0, 0}));
  // A scope above 1 is cut to 1, and a tile count of 0 becomes 1.
  p->SetXScope(2.5f);
  EXPECT_EQ(p->XScope(), 1.0f);
  p->SetXTiles(0);
  EXPECT_EQ(p->XTiles(), 1u);
  TPlane_* added = AddPlane(*list, {1, 2, 0}, 6, 4);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->EntityKind(), ekPlane);
  EXPECT_EQ(added->Width(), 6.0f);
  EXPECT_EQ(added->P1(), (geo::TPoint3D{1, 2, 0}));
}

TEST_F(Planes, ExtentsAndPixels) {
  TPlane_* p = NewPlane({64, 48, 0}, 20, 10);
  geo::TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
  ASSERT_TRUE(p->max_min_extents(emax, emin));
  // Half of 20 x 10 either side of (64, 48): 64 - 10 = 54 and 48 - 5 = 43.
  EXPECT_EQ(emin, (geo::TPoint3D{54, 43, 0}));
  EXPECT_EQ(emax, (geo::TPoint3D{74, 53, 0}));
  headless::HeadlessContext ctx(128, 96);
  ASSERT_NE(glGetString(GL_VERSION), nullptr);
  p->SetColIndex(1);
  // Lighting is on for the frame; it is off for this plane so that the exact palette colour can be
  // compared.
  p->EnableLightning(false);
  doc.Globals().Fillmode = 1;
  ctx.BeginFrame(0x00FFFFFF, 0, 128, 0, 96);
  ctx.Api().Enable(gl::Cap::Lighting);
  TRenderContextInfo rci{&ctx.Api()};
  list->Render_Primitives(rci, TSelectDrawStyle::sdLayer, {}, TRenderMode::rmAll);
  const headless::RgbaImage img = ctx.ReadPixels();
  const headless::Rgba red = headless::RgbaOf(ACADColorTable()[1]);
  // Image rows count from the top: y = 48 is row 96 - 1 - 48 = 47.
  EXPECT_EQ(img.At(64, 47), red);
  // 20 x 10 units cover about 200 pixels; the tolerance allows for pixels on the edges.
  EXPECT_NEAR(static_cast<double>(img.CountColor(red)), 200.0, 30.0);
  EXPECT_EQ(img.At(80, 47), (headless::Rgba{255, 255, 255, 255}));
}

}  // namespace plane_test
}  // namespace velta::cad
