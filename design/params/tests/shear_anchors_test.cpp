/*
 * Checks which anchors of a pattern lie at an edge, have slotted holes and take shear, and how
 * many are counted for each load direction. The first two tests call free functions with nothing
 * but a code or a slot set. The others share a fixture that fills a parameter list, loads
 * geometry, loads and anchors from it and starts with pattern 6. A test then changes pattern, hole
 * fit, slots or loads and asks again, so each expectation depends on the setter calls before it.
 * Anchor numbers start at 1.
 */
#include "design/params/shear_anchors.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "design/params/param_list.h"
#include "design/params/param_list_result.h"
#include "objectstore/universal_list.h"

namespace velta::design {
namespace {

using namespace DLLDatenstruktur;

// One row of the edge table: a pattern code, its number of anchors, and for each edge the numbers
// of the anchors lying there. An anchor may stand in several sets; the single anchor of code 1
// stands in all four.
struct EdgeCase {
  int32_t code;
  int32_t count;
  std::set<int32_t> links, rechts, unten, oben;
};

TEST(ShearAnchors, OutermostAnchorsTowardsEachEdge) {
  // Code 14 shows how to read a row: anchor 1 is alone at the top and counts for left and right as
  // well, while 2 and 3 share the bottom and take one side each.
  const std::vector<EdgeCase> cases = {
      {1, 1, {1}, {1}, {1}, {1}},
      {100, 1, {1}, {1}, {1}, {1}},
      {2, 2, {1}, {2}, {1, 2}, {1, 2}},
      {31, 2, {1}, {2}, {1, 2}, {1, 2}},
      {3, 2, {1, 2}, {1, 2}, {2}, {1}},
      {4, 3, {1}, {3}, {1, 2, 3}, {1, 2, 3}},
      {5, 3, {1, 2, 3}, {1, 2, 3}, {3}, {1}},
      {14, 3, {1, 2}, {1, 3}, {2, 3}, {1}},
      {25, 3, {1, 3}, {2, 3}, {3}, {1, 2}},
      {6, 4, {1, 3}, {2, 4}, {3, 4}, {1, 2}},
      {7, 6, {1, 3, 5}, {2, 4, 6}, {5, 6}, {1, 2}},
      {8, 6, {1, 4}, {3, 6}, {4, 5, 6}, {1, 2, 3}},
      {110, 8, {1, 4, 6}, {3, 5, 8}, {6, 7, 8}, {1, 2, 3}},
      {171, 12, {1, 5, 7, 9}, {4, 6, 8, 12}, {9, 10, 11, 12}, {1, 2, 3, 4}},
  };
  for (const EdgeCase& c : cases) {
    // Indexed by the TRand value itself, so the order must follow rac1 to rac4, with rac1 being 0:
    // left, right, bottom, top.
    const std::set<int32_t>* edges[4] = {&c.links, &c.rechts, &c.unten, &c.oben};
    for (int r = rac1; r <= rac4; ++r) {
      for (int32_t n = 1; n <= c.count; ++n) {
        // Checked in both senses: an anchor missing from the set must be refused. For code 4,
        // anchor 2 is refused at the left and right but accepted at the bottom and top.
        EXPECT_EQ(IsRandDuebel(static_cast<TRand>(r), n, c.code), edges[r]->count(n) == 1)
            << "code " << c.code << " edge " << r << " anchor " << n;
      }
      // A number above the pattern's count is an edge anchor.
      EXPECT_TRUE(IsRandDuebel(static_cast<TRand>(r), c.count + 1, c.code));
      // raany names no particular edge, so anchor 1 passes whatever the pattern.
      EXPECT_TRUE(IsRandDuebel(raany, 1, c.code));
    }
  }
  // A code without a pattern: every anchor is an edge anchor.
  EXPECT_TRUE(IsRandDuebel(rac1, 1, 9));
  EXPECT_TRUE(IsRandDuebel(rac3, 5, 112));
}

// The h and v slots of one anchor are separate members: ll1h must not answer the v question for
// anchor 1. Numbers below 1 give false instead of reaching into the set.
TEST(ShearAnchors, SlotsOfAnchorsOneToEight) {
  TLangLoecher set;
  set.Include(ll1h).Include(ll3v).Include(ll8h).Include(ll9h);
  EXPECT_TRUE(HatLanglochH(1, set));
  EXPECT_FALSE(HatLanglochV(1, set));
  EXPECT_TRUE(HatLanglochV(3, set));
  EXPECT_FALSE(HatLanglochH(3, set));
  EXPECT_TRUE(HatLanglochH(8, set));
  EXPECT_FALSE(HatLanglochH(9, set));  // anchors 9 to 12 have none
  EXPECT_FALSE(HatLanglochH(0, set));
  EXPECT_FALSE(HatLanglochV(-1, set));
}

// The list is declared first because the other members are constructed with its address; being
// destroyed last, it also outlives them.
struct ShearGroup : ::testing::Test {
  store::TUniversalList list{nullptr};
  TGeometrie geometrie{&list};
  DLLDatenstruktur::TBelastung belastung{&list};
  TDuebelList duebel{&list};

  // The items have to be in the list before the objects load from it, and Pattern comes last
  // because it needs the loaded geometry.
  void SetUp() override {
    CreateParameterListItems(list);
    ASSERT_TRUE(geometrie.LoadGeometrieFromUniList(&list));
    ASSERT_TRUE(belastung.LoadBelastungFromUniList(&list));
    Pattern(6);
  }
  // The code is set before NewChildList, which builds the anchors from the geometry. Tests that
  // switch the pattern set the hole fit afterwards, so that they don't depend on what the reload
  // leaves there. A failed ASSERT here ends only this helper, not the calling test.
  void Pattern(int32_t code) {
    geometrie.SetTyp(code);
    ASSERT_TRUE(duebel.LoadDuebelListFromUniList(&list));
    duebel.NewChildList(geometrie);
  }
  // Starts from an empty set, so a call replaces the slots of the call before; Slots({}) removes
  // them.
  void Slots(std::initializer_list<TLangLochOld> members) {
    TLangLoecher set;
    for (TLangLochOld m : members) set.Include(m);
    geometrie.SetLanglochValue(set);
  }
  // Anchor numbers that take shear in combination i.
  std::set<int32_t> Valid(TDir dir, TRand rand = raany, int32_t i = 0) {
    // GetItem counts from 0, the patterns from 1, hence k + 1 in the result.
    std::set<int32_t> out;
    for (int32_t k = 0; k < duebel.Count(); ++k) {
      if (duebel.IsDuebelValid(i, geometrie, rand, dir, duebel.GetItem(k), belastung)) out.insert(k + 1);
    }
    return out;
  }
};

// With loose holes only the edge towards which the load points takes shear. In pattern 6 anchors 2
// and 4 are at the right, 1 and 3 at the left.
TEST_F(ShearGroup, FourAnchorsShearAlongYLooseHoles) {
  belastung.SetQy(1000.0);
  EXPECT_EQ(Valid(ydir), (std::set<int32_t>{2, 4}));
  EXPECT_EQ(duebel.AnzahlQuerkraftDuebel_y(0, geometrie, belastung), 2);
  belastung.SetQy(-1000.0);
  EXPECT_EQ(Valid(ydir), (std::set<int32_t>{1, 3}));
  belastung.SetQy(0.0);  // no sign: the right edge is in front
  EXPECT_EQ(Valid(ydir), (std::set<int32_t>{2, 4}));
}

// Positive Qz selects the top pair 1 and 2, negative Qz the bottom pair. The sign alone decides:
// -1.0 is enough to switch.
TEST_F(ShearGroup, FourAnchorsShearAlongZLooseHoles) {
  belastung.SetQz(1000.0);
  EXPECT_EQ(Valid(zdir), (std::set<int32_t>{1, 2}));
  belastung.SetQz(-1.0);
  EXPECT_EQ(Valid(zdir), (std::set<int32_t>{3, 4}));
  EXPECT_EQ(duebel.AnzahlQuerkraftDuebel_z(0, geometrie, belastung), 2);
}

// Starting from four anchors, ll1h and ll4h take two away along y and leave 2. ll2v matters only
// along z, where 4 - 1 = 3 remain.
TEST_F(ShearGroup, TightHolesLetEveryAnchorTakeShear) {
  duebel.SetDurchgangslochOk(true);
  belastung.SetQy(1000.0);
  EXPECT_EQ(Valid(ydir), (std::set<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(duebel.AnzahlQuerkraftDuebel_y(0, geometrie, belastung), 4);
  // Those with a slot along the load do not.
  Slots({ll1h, ll4h, ll2v});
  EXPECT_EQ(Valid(ydir), (std::set<int32_t>{2, 3}));
  EXPECT_EQ(duebel.AnzahlQuerkraftDuebel_y(0, geometrie, belastung), 2);
  EXPECT_EQ(duebel.AnzahlQuerkraftDuebel_z(0, geometrie, belastung), 3);
}

// The two questions differ here: with ll1h three anchors pass the single check, anchor 3 on the
// left edge among them, while the count along y stays at 2.
TEST_F(ShearGroup, ASlotInTheLoadDirectionOpensTheGroup) {
  belastung.SetQy(1000.0);
  Slots({ll1h});
  EXPECT_EQ(Valid(ydir), (std::set<int32_t>{2, 3, 4}));
  EXPECT_EQ(duebel.AnzahlQuerkraftDuebel_y(0, geometrie, belastung), 2);
  // A slot across the load does not.
  Slots({ll1v});
  EXPECT_EQ(Valid(ydir), (std::set<int32_t>{2, 4}));
}

TEST_F(ShearGroup, DirectionFollowsTheCombination) {
  // Qy: G = -1000, Q = 2000. Combination 0: -1350 + 3000 > 0 (right edge);
  // combination 2: -1350 < 0 (left edge).
  belastung.SetBemessungswerte(false);
  // The figures above are 1.35 x -1000 and 1.5 x 2000. Their sum in combination 0 is 1650, so the
  // variable part turns the direction round.
  belastung.SetQyg(-1000.0);
  belastung.SetQyq(2000.0);
  EXPECT_EQ(Valid(ydir, raany, 0), (std::set<int32_t>{2, 4}));
  EXPECT_EQ(Valid(ydir, raany, 2), (std::set<int32_t>{1, 3}));
}

TEST_F(ShearGroup, EdgeFilterAndNoDirection) {
  Slots({ll1h, ll1v});
  // No direction: slots do not matter, only the edge.
  EXPECT_EQ(Valid(alldir, raany), (std::set<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Valid(alldir, rac3), (std::set<int32_t>{3, 4}));
  EXPECT_EQ(Valid(alldir, rac1), (std::set<int32_t>{1, 3}));
  // Both tests together: shear to the right, anchors at the bottom edge.
  belastung.SetQy(5.0);
  // The slots must go first: ll1h would open the group and let anchor 3 through as well. Without
  // them, the right edge {2, 4} and the bottom edge {3, 4} share only anchor 4.
  Slots({});
  EXPECT_EQ(Valid(ydir, rac3), (std::set<int32_t>{4}));
}

// Both pair codes must give the same numbers for either sign: one anchor with loose holes, two
// with tight ones. Only the size of the set is compared, not which anchor it holds.
TEST_F(ShearGroup, EllipticPairAlongXCountsLikeEveryPair) {
  for (int32_t code : {2, 31}) {
    Pattern(code);
    for (double qy : {500.0, -500.0}) {
      belastung.SetQy(qy);
      duebel.SetDurchgangslochOk(false);
      EXPECT_EQ(duebel.AnzahlQuerkraftDuebel_y(0, geometrie, belastung), 1) << code;
      EXPECT_EQ(Valid(ydir).size(), 1u) << code << " " << qy;
      duebel.SetDurchgangslochOk(true);
      EXPECT_EQ(duebel.AnzahlQuerkraftDuebel_y(0, geometrie, belastung), 2) << code;
      EXPECT_EQ(Valid(ydir).size(), 2u) << code;
    }
  }
}

// Of the four slots only ll2h and ll8h count, because anchors 9 to 12 are treated as having none:
// 12 - 2 = 10.
TEST_F(ShearGroup, TwelveAnchorsCountOnlySlotsOfTheFirstEight) {
  Pattern(111);
  duebel.SetDurchgangslochOk(true);
  Slots({ll2h, ll8h, ll9h, ll12h});
  EXPECT_EQ(duebel.AnzahlQuerkraftDuebel_y(0, geometrie, belastung), 10);
}

// A pattern with its hole fit (ok means tight holes) and slots, and the counts expected along y
// and z.
struct CountCase {
  int32_t code;
  bool ok;
  std::vector<TLangLochOld> slots;
  int32_t y;
  int32_t z;
};

TEST_F(ShearGroup, NumberOfShearAnchorsByPattern) {
  // Tight holes subtract the slotted anchors: code 7 with ll1h and ll2h gives 6 - 2 = 4 along y
  // and still 6 along z. With loose holes one line of anchors counts, three along y and two along
  // z; v slots at 1 to 5 leave only anchor 6, so z drops to 1.
  const std::vector<CountCase> cases = {
      // pair along x
      {2, true, {}, 2, 2},
      {2, false, {}, 1, 2},
      {2, true, {ll2h}, 1, 2},
      {2, false, {ll1v}, 1, 1},
      // pair along y
      {3, true, {}, 2, 2},
      {3, false, {}, 2, 1},
      {3, false, {ll1h}, 1, 1},
      {3, true, {ll2v}, 2, 1},
      // row of three along x
      {4, true, {ll1h, ll3h}, 1, 3},
      {4, false, {}, 1, 3},
      // column of three along y
      {5, true, {ll2v}, 3, 2},
      {5, false, {ll2v}, 3, 1},
      // triangles and single anchors
      {14, true, {}, 1, 1},
      {25, false, {}, 1, 1},
      {1, true, {}, 1, 1},
      {9, true, {}, 1, 1},
      // four
      {6, true, {ll1h, ll2v, ll3v}, 3, 2},
      {6, false, {ll1h}, 2, 2},
      // six, two columns of three
      {7, true, {ll1h, ll2h}, 4, 6},
      {7, false, {}, 3, 2},
      {7, false, {ll1v, ll2v, ll3v, ll4v, ll5v}, 3, 1},
      // six, three columns of two
      {8, true, {ll1v}, 6, 5},
      {8, false, {}, 2, 3},
      {8, false, {ll1h, ll2h, ll3h, ll4h, ll5h}, 1, 3},
      // eight and twelve
      {110, true, {ll8v}, 8, 7},
      {110, false, {ll8v}, 3, 3},
      {111, true, {ll1h, ll7h}, 10, 12},
      {111, false, {}, 4, 4},
  };
  for (const CountCase& c : cases) {
    Pattern(c.code);
    duebel.SetDurchgangslochOk(c.ok);
    // Filled by hand because Slots takes an initializer list, which a vector cannot be passed as.
    TLangLoecher set;
    for (TLangLochOld m : c.slots) set.Include(m);
    geometrie.SetLanglochValue(set);
    // Reversing the load moves it to the opposite edge, yet the expected counts stay the same.
    for (double sign : {1.0, -1.0}) {
      belastung.SetQy(sign * 100.0);
      belastung.SetQz(sign * 100.0);
      EXPECT_EQ(duebel.AnzahlQuerkraftDuebel_y(0, geometrie, belastung), c.y) << "code " << c.code << " ok " << c.ok;
      EXPECT_EQ(duebel.AnzahlQuerkraftDuebel_z(0, geometrie, belastung), c.z) << "code " << c.code << " ok " << c.ok;
    }
  }
}

}  // namespace
}  // namespace velta::design
