// The dash expansion of the built-in line types along lines, polylines and
// circles, and what it leaves of the document's current entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cad/document/linetype_expansion.h"
#include "cad/entities/lwpolyline.h"
#include "cad/entities/polyline.h"
#include "cad/entities/tests/entity_fixture.h"
#include "cad/entities/text.h"

namespace velta::cad {
namespace linetype_expansion_test {

using testing::EntityFixture;

class Dashes : public EntityFixture {
 protected:
  const TCAD_LType& Type(const std::u16string& name) { return *doc.LTypes().GetLType(doc.LTypes().IndexOfName(name)); }
  std::unique_ptr<TCAD_EntityList> Expand(TCAD_Entity& e, const TCAD_LType& lt) {
    auto out = std::make_unique<TCAD_EntityList>(&doc, TEntityListType::eltStandard);
    BuildLinetypeEntities(e, lt, out.get());
    return out;
  }
  // The generated lines as (x from, x to) and the points' x.
  static std::vector<std::pair<double, double>> Pieces(TCAD_EntityList& l) {
    std::vector<std::pair<double, double>> v;
    for (int32_t i = 0; i < l.Count(); ++i) {
      if (auto* line = dynamic_cast<TLine_*>(l.GetEntity(i))) v.push_back({line->P1().x, line->P2().x});
    }
    return v;
  }
  static std::vector<double> Dots(TCAD_EntityList& l) {
    std::vector<double> v;
    for (int32_t i = 0; i < l.Count(); ++i) {
      if (l.GetEntity(i)->EntityKind() == ekPoint) v.push_back(static_cast<TPoint_*>(l.GetEntity(i))->P1().x);
    }
    return v;
  }
};

TEST_F(Dashes, DashedLineCutAtItsEnd) {
  TLine_* l = Line({0, 0, 0}, {12, 0, 0});
  auto out = Expand(*l, Type(u"Dashed line"));
  EXPECT_EQ(out->ListType, TEntityListType::eltLinetype);
  const auto p = Pieces(*out);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_DOUBLE_EQ(p[0].first, 0);
  EXPECT_DOUBLE_EQ(p[0].second, 5);
  EXPECT_DOUBLE_EQ(p[1].first, 10);
  EXPECT_DOUBLE_EQ(p[1].second, 12);
  EXPECT_EQ(out->GetEntity(0)->LinetypeID(), doc.LTypes().GetLType(0)->ID);
}

TEST_F(Dashes, TooDensePatternIsDrawnSolid) {
  TLine_* l = Line({0, 0, 0}, {6000, 0, 0});  // 0.002 * 6000 = 12 > 10
  auto out = Expand(*l, Type(u"Dashed line"));
  const auto p = Pieces(*out);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_DOUBLE_EQ(p[0].second, 6000);
}

TEST_F(Dashes, DottedLineGivesOnlyPoints) {
  TLine_* l = Line({0, 0, 0}, {12, 0, 0});
  auto out = Expand(*l, Type(u"Dotted line"));
  EXPECT_TRUE(Pieces(*out).empty());
  EXPECT_EQ(Dots(*out), (std::vector<double>{5, 10}));
}

TEST_F(Dashes, PolylineCornerContinuesTheDash) {
  TEntityArgs a;
  a.ParentEntityList = list.get();
  a.EntityKind = ekLWPolyline;
  TLWPolyline_ pl(a, {{0, 0, 0}, {3, 0, 0}, {3, 10, 0}}, nullptr, 0, 0, 0);
  pl.CalcVirtualPoints();
  auto out = Expand(pl, Type(u"Dashed line"));
  ASSERT_GE(out->Count(), 2);
  // The first dash runs 3 along x and continues 2 along y.
  auto* first = static_cast<TLine_*>(out->GetEntity(0));
  auto* second = static_cast<TLine_*>(out->GetEntity(1));
  EXPECT_EQ(first->P2(), (geo::TPoint3D{3, 0, 0}));
  EXPECT_EQ(second->P1(), (geo::TPoint3D{3, 0, 0}));
  EXPECT_NEAR(second->P2().y, 2, 1e-12);
}

// A closed polyline (Flag70 1) walks its closing side too: a 10 x 10 square
// is 40 long, dashes of 5 every 10 cover half of it.
TEST_F(Dashes, ClosedPolylineWalksItsClosingSide) {
  geo::TVertexList v;
  for (const geo::TPoint3D& p : {geo::TPoint3D{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}) v.AddPoint(p, 0);
  for (int32_t flag : {0, 1}) {
    TEntityArgs a;
    a.ParentEntityList = list.get();
    a.EntityKind = ekPolyline;
    TPolyline_ pl(a, geo::Origin3D, &v, 0, 0, static_cast<uint8_t>(flag));
    auto out = Expand(pl, Type(u"Dashed line"));
    double drawn = 0;
    for (int32_t i = 0; i < out->Count(); ++i) {
      auto* l = static_cast<TLine_*>(out->GetEntity(i));
      drawn += geo::Distance3D(l->P1(), l->P2());
    }
    EXPECT_NEAR(drawn, flag == 1 ? 20 : 15, 1e-9) << flag;  // open: 30 long, dashes 0-5, 10-15, 20-25
  }
}

// The expansion runs while drawing: the document's current colour, handle,
// layer and line type are the same afterwards.
TEST_F(Dashes, CurrentEntriesAreRestored) {
  TLine_* l = Line({0, 0, 0}, {12, 0, 0});
  l->SetColIndex(3);
  doc.CurrentColIndex = 5;
  doc.CurrentEntityhandle = u"AB";
  TCAD_LType* lt = doc.CurrentLType = doc.LTypes().GetLType(2);
  TCAD_Layer* layer = doc.CurrentLayer;
  auto out = Expand(*l, Type(u"Dashed line"));
  ASSERT_GT(out->Count(), 0);
  EXPECT_EQ(out->GetEntity(0)->ColIndex(), 3);
  EXPECT_NE(out->GetEntity(0)->Entityhandle(), u"AB");
  EXPECT_EQ(doc.CurrentColIndex, 5);
  EXPECT_EQ(doc.CurrentEntityhandle, u"AB");
  EXPECT_EQ(doc.CurrentLType, lt);
  EXPECT_EQ(doc.CurrentLayer, layer);
  // A line whose points coincide generates nothing and changes nothing.
  TLine_* dot = Line({1, 1, 0}, {1, 1, 0});
  auto none = Expand(*dot, Type(u"Dashed line"));
  EXPECT_EQ(none->Count(), 0);
  EXPECT_EQ(doc.CurrentLType, lt);
}

TEST_F(Dashes, AllZeroPatternEndsAsSolid) {
  TCAD_LType* z = doc.LTypes().NewLType(u"zeros");
  z->Handle = u"FF";
  z->Linestyle.Flag73 = 2;
  z->Linestyle.PatternLength = 1000;
  z->Linestyle.dashlength.Add(0);
  z->Linestyle.dashlength.Add(0);
  TLine_* l = Line({0, 0, 0}, {12, 0, 0});
  auto out = Expand(*l, *z);
  EXPECT_EQ(Pieces(*out).size(), 1u);
  // More elements claimed than stored: only the stored ones are read.
  z->Linestyle.Flag73 = 9;
  z->Linestyle.dashlength.Clear();
  z->Linestyle.dashlength.NewItem(5);
  z->Linestyle.dashlength.NewItem(-5);
  z->Linestyle.PatternLength = 10;
  EXPECT_EQ(Pieces(*Expand(*l, *z)).size(), 2u);
}

TEST_F(Dashes, CircleAndThickLine) {
  TCircle_* c = Circle({0, 0, 0}, 10);
  auto ring = Expand(*c, Type(u"Dashed line"));
  // Dashes run on over the 32 chords (about 1.96 long each), cut into one
  // line per chord: half the outline, about 31.4, is drawn.
  double drawn = 0;
  for (int32_t i = 0; i < ring->Count(); ++i) {
    auto* l = static_cast<TLine_*>(ring->GetEntity(i));
    drawn += geo::Distance3D(l->P1(), l->P2());
  }
  const double outline = 32 * 2 * 10 * std::sin(geo::Pi / 32);
  EXPECT_NEAR(drawn, outline / 2, 5.0);
  TLine_* thick = Line({0, 0, 0}, {12, 0, 0}, 3);
  auto walls = Expand(*thick, Type(u"Dashed line"));
  // Two dashes below, two above, and an upright at each of the 4 ends.
  EXPECT_EQ(walls->Count(), 8);
}

TEST_F(Dashes, DrawingUsesTheExpansion) {
  TLine_* l = Line({0, 0, 0}, {12, 0, 0});
  l->SetLinetypeID(Type(u"Dashed line").ID);
  EXPECT_TRUE(l->UsesLinetypeExpansion(&Type(u"Dashed line")));
}

// A complex line type: dash 5, gap 5 carrying the text "GAS" (scale 2,
// offset (0.5, -1)), on a line of length 30 along +Y: texts in the gaps
// ending at 10 and 20, not in the last one (no room left after it).
TEST_F(Dashes, ComplexLineTypeTextsSitInTheGaps) {
  TCAD_Style* style = doc.Styles().NewStyle(u"gas");
  style->Handle = u"5A";
  style->Height = 1.5;
  struct Case {
    const char* name;
    uint8_t flag74;
    double flag50;
    std::u16string style_handle;
    double rotation, height;
    std::vector<geo::TPoint3D> at;
  } cases[] = {
      // Along the gap (90 degrees): the offset turns to (1, 0.5).
      {"along the line", 2, 0, u"FF", 90, 1, {{1, 10.5, 0}, {1, 20.5, 0}}},
      {"with a style", 2, 0, u"5A", 90, 1.5 * 2, {{1, 10.5, 0}, {1, 20.5, 0}}},
      // A style without a fixed height (the standard one): the scale alone.
      {"style of no height", 2, 0, doc.Styles().GetStyle(0)->Handle, 90, 2, {{1, 10.5, 0}, {1, 20.5, 0}}},
      {"turned further", 2, 90, u"FF", 180, 1, {{-0.5, 11, 0}, {-0.5, 21, 0}}},
      // Absolute angle 0: the offset stays (0.5, -1).
      {"absolute angle", 3, 0, u"FF", 0, 1, {{0.5, 9, 0}, {0.5, 19, 0}}},
      {"no text flag", 1, 0, u"FF", 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCAD_LType* lt = doc.LTypes().NewLType(u"Gas line");
    lt->Handle = u"77";
    lt->Linestyle.Flag73 = 2;
    lt->Linestyle.PatternLength = 10;
    lt->Linestyle.dashlength.NewItem(5);
    lt->Linestyle.dashlength.NewItem(-5);
    lt->Linestyle.complexelement.NewItem();
    TComplexLineType* x = lt->Linestyle.complexelement.NewItem();
    x->Flag74 = c.flag74;
    x->Flag46 = 2;
    x->Flag44 = 0.5;
    x->Flag45 = -1;
    x->Flag50 = c.flag50;
    x->Flag340 = c.style_handle;
    x->Flag9 = u"GAS";
    TLine_* l = Line({0, 0, 0}, {0, 30, 0});
    auto out = Expand(*l, *lt);
    std::vector<TText_*> texts;
    for (int32_t i = 0; i < out->Count(); ++i) {
      if (auto* t = dynamic_cast<TText_*>(out->GetEntity(i))) texts.push_back(t);
    }
    ASSERT_EQ(texts.size(), c.at.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i]->TextStr(), u"GAS");
      EXPECT_NEAR(texts[i]->Angle(), c.rotation, 1e-9);
      EXPECT_NEAR(texts[i]->TextHeight(), c.height, 1e-12);
      EXPECT_NEAR(texts[i]->P1().x, c.at[i].x, 1e-9);
      EXPECT_NEAR(texts[i]->P1().y, c.at[i].y, 1e-9);
    }
    doc.LTypes().Delete(doc.LTypes().IndexOfName(u"Gas line"));
  }
}

}  // namespace linetype_expansion_test
}  // namespace velta::cad
