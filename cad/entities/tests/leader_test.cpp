// Leaders: hook and arrow rules, the drawn strip and head, guards for too
// few points, setters and copies.
#include <gtest/gtest.h>

#include <cmath>

#include "cad/entities/leader.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/gl/tests/recording_api.h"

namespace velta::cad {
namespace leader_test {

using testing::EntityFixture;

class Leaders : public EntityFixture {
 protected:
  TLeader_* NewLeader(std::vector<geo::TPoint3D> pts) {
    TEntityArgs a;
    a.ParentEntityList = list.get();
    a.EntityKind = ekLeader;
    auto l = std::make_unique<TLeader_>(a);
    TLeader_* p = l.get();
    p->LeaderPoints = std::move(pts);
    list->AddEntity(std::move(l));
    return p;
  }
  std::vector<testing::RecordingApi::Batch> Draw(TLeader_* l) {
    testing::RecordingApi api;
    TRenderContextInfo rci{&api};
    l->BuildList(rci, {});
    return api.batches;
  }
};

// With an annotation the last segment gets a hook of the arrow length
// (DIMASZ 2.5) unless it lies within 15 degrees of the horizontal.
TEST_F(Leaders, HookByAngleOfTheLastSegment) {
  struct Case {
    double deg;
    uint8_t on_xdir;
    double hook_x;  // x of the drawn last vertex, the stored one being at 10 cos
  } cases[] = {{10, 1, 0}, {30, 1, 2.5}, {30, 0, -2.5}, {170, 1, 0}};
  for (const auto& c : cases) {
    const double r = c.deg * geo::Pi / 180;
    TLeader_* l = NewLeader({{0, 0, 0}, {10 * std::cos(r), 10 * std::sin(r), 0}});
    l->SetAnnotationHandle(u"2F");
    l->SetHooklineOnXDir(c.on_xdir);
    geo::TPoint3D p;
    l->GetLeaderPoint(1, p);
    SCOPED_TRACE(c.deg);
    EXPECT_NEAR(p.x, 10 * std::cos(r) + c.hook_x, 1e-12);
    l->SetAnnotationHandle(u"00");  // no annotation: never a hook
    l->GetLeaderPoint(1, p);
    EXPECT_NEAR(p.x, 10 * std::cos(r), 1e-12);
  }
}

TEST_F(Leaders, StraightLeaderWithTriangleHead) {
  TLeader_* l = NewLeader({{0, 0, 0}, {20, 0, 0}, {30, 10, 0}});
  l->SetAnnotationHandle(u"00");
  const auto batches = Draw(l);
  ASSERT_EQ(batches.size(), 2u);
  ASSERT_EQ(batches[0].vertices.size(), 3u);  // the strip through the stored points
  EXPECT_EQ(batches[1].primitive, gl::Primitive::Polygon);
  ASSERT_EQ(batches[1].vertices.size(), 3u);
  // Tip at P0, base A = 2.5 back along the leader, half width A / 6.
  EXPECT_EQ(batches[1].vertices[0].p, (geo::TPoint3D{0, 0, 0}));
  EXPECT_NEAR(batches[1].vertices[1].p.x, 2.5, 1e-12);
  EXPECT_NEAR(std::fabs(batches[1].vertices[1].p.y), 2.5 / 6, 1e-12);
  // A first segment not longer than A: no head.
  TLeader_* shortl = NewLeader({{0, 0, 0}, {2, 0, 0}});
  shortl->SetAnnotationHandle(u"00");
  EXPECT_EQ(Draw(shortl).size(), 1u);
}

TEST_F(Leaders, AnnotationExtension) {
  TLeader_* l = NewLeader({{0, 0, 0}, {20, 0, 0}});
  l->SetAnnotationHandle(u"2F");
  l->SetAnnowidth(10);
  l->SetHooklineOnXDir(0);  // extension along +XDir
  const auto batches = Draw(l);
  ASSERT_FALSE(batches.empty());
  // Horizontal: the extension is width + gap = 10 + 0.625.
  EXPECT_NEAR(batches[0].vertices.back().p.x, 30.625, 1e-12);
}

TEST_F(Leaders, SplinePathRunsThroughItsPoints) {
  TLeader_* l = NewLeader({{0, 0, 0}, {10, 10, 0}, {20, 0, 0}});
  l->SetAnnotationHandle(u"00");
  l->SetPathType(1);
  Draw(l);
  const geo::TPointList& s = l->SplinePoints();
  ASSERT_GT(s.size(), 3u);
  EXPECT_NEAR(s.back().x, 20, 1e-6);
  EXPECT_NEAR(s.back().y, 0, 1e-6);
  // The curve starts behind the arrow: 2.5 along the first segment.
  EXPECT_NEAR(s.front().x, 2.5 / std::sqrt(2.0), 1e-6);
  double best = 1e9;
  for (const auto& p : s) best = std::min(best, std::hypot(p.x - 10, p.y - 10));
  EXPECT_LT(best, 0.05);
}

// Fewer than two points: nothing is drawn and no second point is read.
TEST_F(Leaders, TooFewPointsDrawNothing) {
  for (size_t n : {0u, 1u}) {
    TLeader_* l = NewLeader(std::vector<geo::TPoint3D>(n, geo::TPoint3D{1, 2, 0}));
    for (uint8_t path : {uint8_t{0}, uint8_t{1}}) {
      l->SetPathType(path);
      EXPECT_TRUE(Draw(l).empty());
      geo::TPoint3D p{9, 9, 9};
      l->GetLeaderPoint(0, p);
      EXPECT_EQ(p, n == 0 ? (geo::TPoint3D{9, 9, 9}) : (geo::TPoint3D{1, 2, 0}));
      l->calcKnots();
      l->calcDeBoor();
    }
  }
}

TEST_F(Leaders, SettersAndCopies) {
  TLeader_* l = NewLeader({{0, 0, 0}, {20, 0, 0}});
  int changes = 0;
  l->OnChange = [&](CadObject*) { ++changes; };
  l->SetAnnoHeight(0);
  l->SetXDir({1, 0, 0});
  l->SetArrowheadOn(1);
  EXPECT_EQ(changes, 0);
  l->SetAnnoHeight(3.5);
  EXPECT_EQ(changes, 1);
  TLeader_* copy = NewLeader({});
  copy->AssignEntity(*l);
  EXPECT_EQ(copy->AnnoHeight(), 3.5);
  EXPECT_EQ(copy->LeaderPoints.size(), 2u);
  l->Move_({1, 1, 0});
  EXPECT_EQ(l->LeaderPoints[1], (geo::TPoint3D{21, 1, 0}));
}

}  // namespace leader_test
}  // namespace velta::cad
