// Hatches (loops, pattern lines, dashes, islands) and block inserts (the
// matrix of a block with a base point, arrays, extents, moving).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cad/entities/arc.h"
#include "cad/entities/block_list.h"
#include "cad/entities/hatch.h"
#include "cad/entities/insert.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/entities/text.h"
#include "cad/gl/tests/recording_api.h"

namespace velta::cad {
namespace hatch_insert_test {

using testing::EntityFixture;

class Hatches : public EntityFixture {
 protected:
  THatch_* NewHatch() {
    TEntityArgs a;
    a.ParentEntityList = list.get();
    a.EntityKind = ekHatch;
    auto h = std::make_unique<THatch_>(a, u"ANSI31", 0, geo::Origin3D, 0);
    THatch_* p = h.get();
    list->AddEntity(std::move(h));
    return p;
  }
  // A closed square loop of four lines.
  void Square(THatch_* h, double x0, double y0, double size, int flag = 1) {
    TCAD_EntityList* l = h->AddLoop(flag);
    const geo::TPoint3D p[4] = {{x0, y0, 0}, {x0 + size, y0, 0}, {x0 + size, y0 + size, 0}, {x0, y0 + size, 0}};
    for (int i = 0; i < 4; ++i) l->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, p[i], p[(i + 1) % 4]);
  }
  static THatchpatterndata Family(double angle, geo::TPoint2D offset, std::vector<double> dashes = {}) {
    THatchpatterndata f;
    f.PatternLineAngle = angle;
    f.PatternLineOffset = offset;
    f.DashLength = std::move(dashes);
    f.NumberOfDashLengthItems = static_cast<int16_t>(f.DashLength.size());
    return f;
  }
  // The generated lines as (y, x from, x to), sorted, without those on the
  // bottom edge y = 0.
  static std::vector<std::array<double, 3>> Lines(THatch_* h) {
    std::vector<std::array<double, 3>> out;
    TCAD_EntityList& l = h->Hatchentities();
    for (int32_t i = 0; i < l.Count(); ++i) {
      if (l.GetEntity(i)->EntityKind() != ekLine) continue;
      auto* line = static_cast<TLine_*>(l.GetEntity(i));
      if (line->P1().y == 0 && line->P2().y == 0) continue;
      out.push_back({line->P1().y, std::min(line->P1().x, line->P2().x), std::max(line->P1().x, line->P2().x)});
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Hatches, SquareWithHorizontalFamily) {
  THatch_* h = NewHatch();
  Square(h, 0, 0, 10);
  h->SetPatternLineData({Family(0, {0, 2})});
  const auto lines = Lines(h);
  // Line indices 0..5 (y = 0 .. 10). The line y = 10 runs outside; y = 0
  // runs along the bottom edge, whose midpoints count as inside (even-odd
  // rule), and lies under the boundary line.
  ASSERT_EQ(lines.size(), 4u);
  const double ys[] = {2, 4, 6, 8};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(lines[i][0], ys[i], 1e-9);
    EXPECT_NEAR(lines[i][1], 0, 1e-9);
    EXPECT_NEAR(lines[i][2], 10, 1e-9);
  }
  EXPECT_EQ(h->Hatchentities().GetEntity(0)->ColIndex(), 0);
  EXPECT_EQ(doc.CurrentColIndex, 256);  // restored after the generation
}

TEST_F(Hatches, IslandIsSkipped) {
  THatch_* h = NewHatch();
  Square(h, 0, 0, 10);
  Square(h, 3, 3, 4, 0);
  h->SetPatternLineData({Family(0, {0, 2})});
  const auto lines = Lines(h);
  // y = 2 and 8 cross the outer loop only; y = 4 and 6 are cut by the island.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NEAR(lines[0][0], 2, 1e-9);
  EXPECT_NEAR(lines[1][2], 3, 1e-9);
  EXPECT_NEAR(lines[2][1], 7, 1e-9);
  EXPECT_NEAR(lines[5][0], 8, 1e-9);
}

TEST_F(Hatches, DashesGapsAndDots) {
  THatch_* h = NewHatch();
  Square(h, 0, 0, 3);
  h->SetPatternLineData({Family(0, {0, 2}, {0.5, -0.25, 0})});
  // Line y = 2 from x = 0 to 3, period 0.75: dashes 0..0.5, 0.75..1.25, ...
  // dots at 0.75, 1.5, 2.25, 3.0 (the last dot lies on the loop end).
  const auto lines = Lines(h);
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(lines[i][1], 0.75 * static_cast<double>(i), 1e-9);
    EXPECT_NEAR(lines[i][2], 0.75 * static_cast<double>(i) + 0.5, 1e-9);
  }
  int dots = 0;
  for (int32_t i = 0; i < h->Hatchentities().Count(); ++i) {
    dots += h->Hatchentities().GetEntity(i)->EntityKind() == ekPoint ? 1 : 0;
  }
  EXPECT_GE(dots, 3);
}

TEST_F(Hatches, ZeroSpacingAndZeroDashesEndAtOnce) {
  THatch_* h = NewHatch();
  Square(h, 0, 0, 10);
  // The offset runs along the lines: no spacing, no lines (and no endless
  // loop or division by zero).
  h->SetPatternLineData({Family(0, {5, 0}), Family(0, {0, 2}, {0, 0})});
  for (const auto& l : Lines(h)) {
    EXPECT_TRUE(std::isfinite(l[1]) && std::isfinite(l[2]));
  }
  EXPECT_LT(h->Hatchentities().Count(), 5000);
}

TEST_F(Hatches, ArcBoundaryReversedWithoutBit7AndMoveKeepsLoops) {
  THatch_* h = NewHatch();
  TCAD_EntityList* l = h->AddLoop(1);
  l->AddArc(1, 1.0, 0, geo::ZAxis3D, 0, 0, geo::Pi / 2, {0, 0, 0}, 10);
  h->NotifyChange(h);
  const geo::TPointList& pts = h->PointLists().at(0);
  ASSERT_GE(pts.size(), 2u);
  // 2 pi - 0 down to 2 pi - pi/2: from (10, 0) to (0, -10).
  EXPECT_NEAR(pts.front().x, 10, 1e-9);
  EXPECT_NEAR(pts.back().y, -10, 1e-9);
  h->SetPatternLineData({Family(0, {0, 2})});
  h->Move_({5, 0, 0});
  EXPECT_EQ(h->P1(), (geo::TPoint3D{5, 0, 0}));
  EXPECT_EQ(h->PatternLineData()[0].PatternLineBasePoint.x, 5);
  EXPECT_NEAR(h->PointLists().at(0).front().x, 10, 1e-9);  // loops stay
}

class Inserts : public EntityFixture {
 protected:
  TCAD_Block* Block(const std::u16string& name, const geo::TPoint3D& base) {
    TCAD_Block* b = doc.Blockliste()->NewItem();
    b->SetBlockName(name);
    b->SetBasePoint(base);
    b->EntityList().AddLine(1, 1.0, 0, geo::ZAxis3D, 0, base, geo::VectorAdd(base, {1, 0, 0}));
    return b;
  }
  TInsert_* Insert(const std::u16string& name, const geo::TPoint3D& at, const geo::TPoint3D& scale, double rotation,
                   uint8_t cols = 1, uint8_t rows = 1, double dx = 0, double dy = 0) {
    TEntityArgs a;
    a.ParentEntityList = list.get();
    a.EntityKind = ekInsert;
    auto i = std::make_unique<TInsert_>(a, at, scale, rotation, dx, dy, 0, cols, rows, name);
    TInsert_* p = i.get();
    list->AddEntity(std::move(i));
    return p;
  }
};

// The base point lands on the insertion point whatever the scale and
// rotation: M = T(-base) S R T(P1).
TEST_F(Inserts, MatrixOfABlockWithBasePointScaleAndRotation) {
  Block(u"B", {2, 3, 0});
  TInsert_* ins = Insert(u"B", {10, 20, 0}, {2, 3, 1}, geo::Pi / 2);
  const geo::Matrix& m = ins->GetOCS_WCS();
  auto at = [&](const geo::TPoint3D& p) { return geo::TransformPoint(p, m); };
  const geo::TPoint3D base = at({2, 3, 0});
  EXPECT_NEAR(base.x, 10, 1e-9);
  EXPECT_NEAR(base.y, 20, 1e-9);
  // (3, 3) is one unit right of the base: scaled to 2 along x, turned by
  // 90 degrees to (0, 2), placed at (10, 22).
  const geo::TPoint3D q = at({3, 3, 0});
  EXPECT_NEAR(q.x, 10, 1e-6);
  EXPECT_NEAR(q.y, 22, 1e-6);
  // One unit up: 3 along y, turned to (-3, 0).
  const geo::TPoint3D r = at({2, 4, 0});
  EXPECT_NEAR(r.x, 7, 1e-6);
  EXPECT_NEAR(r.y, 20, 1e-6);
}

TEST_F(Inserts, ExtentsOfAnArrayAndMissingBlocks) {
  Block(u"B", {0, 0, 0});
  TInsert_* ins = Insert(u"B", {0, 0, 0}, {1, 1, 1}, 0, 3, 2, 10, 5);
  geo::TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
  ASSERT_TRUE(ins->max_min_extents(emax, emin));
  EXPECT_NEAR(emin.x, 0, 1e-9);
  EXPECT_NEAR(emax.x, 21, 1e-9);  // last column at 20, the line is 1 long
  EXPECT_NEAR(emax.y, 5, 1e-9);
  TInsert_* missing = Insert(u"nothing", {0, 0, 0}, {1, 1, 1}, 0);
  geo::TPoint3D mx = kExtentsResetMax, mn = kExtentsResetMin;
  EXPECT_FALSE(missing->max_min_extents(mx, mn));
  TFangContextInfo fci;
  fci.map_fn = [](const geo::TPoint3D& p, geo::pMatrix m) {
    const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
    return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x)), static_cast<int32_t>(std::lround(-w.y))};
  };
  EXPECT_FALSE(missing->IsTouchRect3D(fci, {-100, -100}, {100, 100}));
  EXPECT_TRUE(missing->IsInsideRect3D(fci, {0, 0}, {1, 1}));
  // The array's third column at x = 20 .. 21, y = 0 is touched.
  EXPECT_TRUE(ins->IsTouchRect3D(fci, {20, 1}, {21, -1}));
  TInsert_* empty = Insert(u"B", {0, 0, 0}, {1, 1, 1}, 0, 0, 1);
  EXPECT_FALSE(empty->IsTouchRect3D(fci, {-100, -100}, {100, 100}));
}

TEST_F(Inserts, MoveWithPlusZMovesTheInsertionPoint) {
  Block(u"B", {0, 0, 0});
  TInsert_* ins = Insert(u"B", {1, 2, 0}, {1, 1, 1}, 0);
  ins->Move_({3, 4, 0});
  EXPECT_EQ(ins->P1(), (geo::TPoint3D{4, 6, 0}));
  EXPECT_NEAR(geo::TransformPoint(geo::Origin3D, ins->GetOCS_WCS()).x, 4, 1e-12);
}

// An attribute that every pick test hits (texts of one line are never
// picked by their own tests): it shows which attributes the insert asks.
class PickedAttrib : public TAttrib_ {
 public:
  using TAttrib_::TAttrib_;
  bool IsTouchRect3D(const TFangContextInfo&, geo::ScreenPoint, geo::ScreenPoint) override { return true; }
  bool Is_Point_Inside_Object3D(geo::ScreenPoint, const TFangContextInfo&) override { return true; }
};

TEST_F(Inserts, AttributesTakeTheRotationAndInvisibleOnesAreNotPicked) {
  Block(u"B", {0, 0, 0});
  struct Case {
    uint8_t flag;
    bool picked;
  } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}};
  for (const Case& c : cases) {
    TInsert_* ins = Insert(u"B", {0, 0, 0}, {1, 1, 1}, geo::Pi / 6);
    auto attribs = std::make_unique<TCAD_EntityList>(&doc, TEntityListType::eltBlock);
    TEntityArgs a;
    a.ParentEntityList = attribs.get();
    a.EntityKind = ekAttrib;
    auto att = std::make_unique<PickedAttrib>(a, 0, geo::TPoint3D{50, 50, 0}, geo::TPoint3D{50, 50, 0}, u"v", u"TAG",
                                              u"", 1, 1, 0, 0, 0, 0, 0, 0);
    PickedAttrib* p = att.get();
    p->SetAttribFlag(c.flag);
    attribs->AddEntity(std::move(att));
    ins->SetAttribList(std::move(attribs));
    TFangContextInfo fci;
    fci.map_fn = [](const geo::TPoint3D& q, geo::pMatrix m) {
      const geo::TPoint3D w = m ? geo::TransformPoint(q, *m) : q;
      return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x)), static_cast<int32_t>(std::lround(-w.y))};
    };
    // Far from the block's line: only the attribute can answer.
    EXPECT_EQ(ins->IsTouchRect3D(fci, {500, -500}, {501, -501}), c.picked) << int(c.flag);
    EXPECT_EQ(ins->Is_Point_Inside_Object3D({500, -500}, fci), c.picked) << int(c.flag);
    // Drawing hands the insert's rotation (its Angle, radians for an
    // insert) to every attribute, the invisible ones included.
    EXPECT_EQ(p->InsertRotation(), 0);
    testing::RecordingApi api;
    TRenderContextInfo rci{&api};
    ins->Render(rci, {});
    EXPECT_DOUBLE_EQ(p->InsertRotation(), geo::Pi / 6) << int(c.flag);
    EXPECT_DOUBLE_EQ(ins->Angle(), geo::Pi / 6);
  }
}

}  // namespace hatch_insert_test
}  // namespace velta::cad
