/*
 * Tests the tree of floors, groups and constructions that a document keeps its entities in. New
 * fills an attached tree with one standard object per level, and the tests then add lines or nodes
 * and check searching, picking, change marks, extents, copying and removal. Calls made on the top
 * list reach down through the child lists to the entities in the constructions. Picking depends on
 * the fixture's projection, so window coordinates are pixels while lines are given in drawing
 * units.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cad/document/cad_document.h"
#include "cad/document/cad_object_tree.h"
#include "cad/entities/line.h"

namespace velta::cad {
namespace object_tree_test {

// Holds a document with a tree of its own. Members are destroyed in reverse order, the tree before
// the document, so TearDown must detach the tree first or the document would keep a pointer to a
// destroyed one.
class TreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree has to be attached before New, because New creates the standard objects in it.
    doc.SetObjectTree(&tree);
    doc.New(true);
    fci.Fangrectwidth = 4;
    // Ten pixels per drawing unit with Y turned over: (10, 0, 0) lands on pixel (100, 0) and (0,
    // 20, 0) on (0, -200).
    fci.map_fn = [](const geo::TPoint3D& p, geo::pMatrix m) {
      const geo::TPoint3D w = m ? geo::TransformPoint(p, *m) : p;
      return geo::ScreenPoint{static_cast<int32_t>(std::lround(w.x * 10)),
                              static_cast<int32_t>(std::lround(-w.y * 10))};
    };
  }
  void TearDown() override { doc.SetObjectTree(nullptr); }
  TUniversalCADObject* Floor() { return tree.Items(0); }
  TUniversalCADObject* Group() { return Floor()->ChildList()->Items(0); }
  TUniversalCADObject* Construction() { return Group()->ChildList()->Items(0); }
  TLine_* Line(TUniversalCADObject* c, const geo::TPoint3D& a, const geo::TPoint3D& b) {
    return c->Entities()->AddLine(1, 1.0, 0, geo::ZAxis3D, 0, a, b);
  }

  TCAD_Document doc;
  TUniversalCADList tree{nullptr, &doc};
  TFangContextInfo fci;
};

TEST_F(TreeFixture, NewDrawingHasTheStandardFloorGroupAndConstruction) {
  ASSERT_EQ(tree.Count(), 1);
  EXPECT_EQ(tree.CountOfAllObjects(), 3);
  for (TUniversalCADObject* o : {Floor(), Group(), Construction()}) {
    EXPECT_EQ(o->Name(), u"Standard");
    EXPECT_TRUE(o->Status_StandardObject());
    // New objects carry negative IDs; DeleteEmptyObjects treats negative and positive IDs
    // differently.
    EXPECT_LE(o->ID(), -100);
  }
  EXPECT_EQ(Floor()->TypID(), kTypFloor);
  EXPECT_EQ(Group()->TypID(), kTypGroup);
  EXPECT_EQ(Construction()->TypID(), kTypConstruction);
  ASSERT_NE(Construction()->Entities(), nullptr);
  EXPECT_EQ(Construction()->Entities()->Count(), 0);
  // Levels count lists from the top: the tree is 1, the floor's children 2, the group's children
  // 3.
  EXPECT_EQ(Group()->ChildList()->Level(), 3);
  EXPECT_EQ(tree.Level(), 1);
  EXPECT_EQ(doc.CurrentFloor, Floor());
  EXPECT_EQ(doc.CurrentGroup, Group());
  EXPECT_EQ(doc.CurrentConstruction, Construction());
  EXPECT_EQ(Construction()->ParentID(), Group()->ID());
  EXPECT_EQ(Construction()->NameWithParent(u"/"), u"Standard/Standard/Standard");
  EXPECT_EQ(Construction()->TopObject(), Floor());
  // IDs are unique and taken from the document's counter.
  EXPECT_NE(Floor()->ID(), Group()->ID());
  EXPECT_NE(Group()->ID(), Construction()->ID());
  EXPECT_TRUE(doc.Floors()->HasObjectID(Construction()->ID()));
}

TEST_F(TreeFixture, NewGroupInAFloorWithAGroup) {
  // A new group brings its own standard construction, and both become current, although the group
  // itself is not marked as standard.
  TUniversalCADObject* g = Floor()->ChildList()->NewGroup(u"Anchors");
  EXPECT_FALSE(g->Status_StandardObject());
  ASSERT_EQ(g->ChildList()->Count(), 1);
  TUniversalCADObject* c = g->ChildList()->Items(0);
  EXPECT_EQ(c->Name(), u"Standard");
  EXPECT_TRUE(c->Status_StandardObject());
  EXPECT_EQ(doc.CurrentConstruction, c);
  EXPECT_EQ(doc.CurrentGroup, g);
}

TEST_F(TreeFixture, ChangeMarksRiseToTheTopAndVisibilityHidesSubtrees) {
  // Clears the marks on all three levels, so that those seen below can only come from the one
  // SetStatus_Changed call.
  Floor()->ResetStatus();
  Group()->ResetStatus();
  Construction()->ResetStatus();
  Construction()->SetStatus_Changed(true);
  EXPECT_TRUE(Group()->Status_Changed());
  EXPECT_TRUE(Floor()->Status_Changed());

  TLine_* l = Line(Construction(), {0, 0, 0}, {10, 0, 0});
  Group()->SetVisible(false);
  EXPECT_FALSE(Construction()->Parentsvisible());
  TCAD_ChooseList sel;
  // The window covers x 50..60 and y -5..5, across the line's pixels 0..100 at y 0. Only the
  // hidden group keeps it from being found.
  tree.FindEntities_TouchedRect(fci, {50, -5}, {60, 5}, sel);
  EXPECT_EQ(sel.Count(), 0);
  store::TIntegerList ids;
  tree.SearchConstruction_FromCAD3D({55, 0}, fci, {50, -5}, {60, 5}, ids);
  EXPECT_EQ(ids.Count(), 0);
  EXPECT_TRUE(tree.IsLayerUsed(l->LayerID()));  // still seen
  Group()->SetVisible(true);
  tree.FindEntities_TouchedRect(fci, {50, -5}, {60, 5}, sel);
  ASSERT_EQ(sel.Count(), 1);
  EXPECT_TRUE(l->Choosed());
  tree.SearchConstruction_FromCAD3D({55, 0}, fci, {50, -5}, {60, 5}, ids);
  ASSERT_EQ(ids.Count(), 1);
  EXPECT_EQ(ids[0], Construction()->ID());
  // Clear also takes the chosen mark off the entities, so they must still exist when it runs.
  sel.Clear();
  EXPECT_FALSE(l->Choosed());
}

TEST_F(TreeFixture, SelectionByWindowInsideAndTouched) {
  TLine_* a = Line(Construction(), {0, 0, 0}, {10, 0, 0});
  TLine_* b = Line(Construction(), {0, 0, 0}, {0, 20, 0});
  TCAD_ChooseList inside, touched;
  // Screen window x 0..100, y -5..5 holds a whole, touches b only.
  tree.FindEntities_InsideRect(fci, {-1, -5}, {101, 5}, inside);
  tree.FindEntities_TouchedRect(fci, {-1, -5}, {101, 5}, touched);
  ASSERT_EQ(inside.Count(), 1);
  EXPECT_EQ(inside.List[0], a);
  EXPECT_EQ(touched.Count(), 2);
  // The list keeps the order in which entities were found, and b was added after a.
  EXPECT_EQ(touched.IndexOf(b), 1);
  EXPECT_TRUE(tree.Entities_InsideRect(fci, {-1, -5}, {101, 5}));
  EXPECT_FALSE(tree.Entities_TouchedRect(fci, {300, 300}, {400, 400}));
}

TEST_F(TreeFixture, SearchesByNameAndUniqueNames) {
  EXPECT_EQ(tree.SearchObjectByName(u"standard", false, true), Floor());
  // The last argument decides whether case is ignored: "standard" does not equal the stored
  // "Standard" when it is false.
  EXPECT_EQ(tree.SearchObjectByName(u"standard", false, false), nullptr);
  // With true the search stays in the list's own items, here the floor; with false it descends to
  // the construction.
  EXPECT_EQ(tree.SearchObjectByID(Construction()->ID(), true), nullptr);
  EXPECT_EQ(tree.SearchObjectByID(Construction()->ID(), false), Construction());
  EXPECT_EQ(tree.SearchObjectByEntityList(Construction()->Entities(), false), Construction());
  Group()->ChildList()->NewConstruction(u"Plate");
  Group()->ChildList()->NewConstruction(u"Plate1");
  // Plate and Plate1 are taken, so the first free number is 2. A free name and an empty one come
  // back unchanged.
  EXPECT_EQ(tree.FindName_AlsEindeutig(u"Plate"), u"Plate2");
  EXPECT_EQ(tree.FindName_AlsEindeutig(u"Bolt"), u"Bolt");
  EXPECT_EQ(tree.FindName_AlsEindeutig(u""), u"");
  // This object is not in the list and has another name, yet it is found, so the match does not
  // rest on the address or the name.
  TUniversalCADObject other(Group()->ChildList()->Items(1)->ID(), kTypConstruction, 0, u"x", nullptr);
  EXPECT_EQ(Group()->ChildList()->IndexOfObject(other), 1);
}

TEST_F(TreeFixture, DeleteEmptyObjectsKeepsStandardFreesNegativeMarksPositive) {
  TUniversalCADList* l = Group()->ChildList();
  l->NewItem(-120, kTypConstruction, u"Temp")->Initialize_Standard();
  l->NewItem(5, kTypConstruction, u"Stored")->Initialize_Standard();
  Line(l->NewConstruction(u"Full"), {0, 0, 0}, {1, 0, 0});
  tree.DeleteEmptyObjects();
  EXPECT_GE(l->IndexOfName(u"Standard"), 0);
  EXPECT_EQ(l->IndexOfName(u"Temp"), -1);
  ASSERT_GE(l->IndexOfName(u"Stored"), 0);
  // A positive ID keeps the object in the list with a deleted mark, so a lookup by name still
  // finds it and callers have to check the status.
  EXPECT_TRUE(l->Items(l->IndexOfName(u"Stored"))->Status_Deleted());
  EXPECT_GE(l->IndexOfName(u"Full"), 0);
}

TEST_F(TreeFixture, CopyRemoveLimitsAndChooseListEdges) {
  Line(Construction(), {0, 0, 0}, {10, 5, 0});
  Line(Construction(), {-3, 0, 2}, {1, 1, 1});
  // The reset values let the first point replace both corners; UpdateLimits only widens what it is
  // given. The two lines then span x -3..10, y 0..5 and z 0..2.
  geo::TPoint3D emax = kExtentsResetMax, emin = kExtentsResetMin;
  tree.UpdateLimits(emax, emin, true);
  EXPECT_EQ(emin, (geo::TPoint3D{-3, 0, 0}));
  EXPECT_EQ(emax, (geo::TPoint3D{10, 5, 2}));

  TUniversalCADObject* copy = tree.CopyItem(*Floor(), true, false, true);
  // The copy keeps its IDs, so the tree now holds each ID twice and the count goes from 3 to 6.
  EXPECT_EQ(copy->ID(), Floor()->ID());
  EXPECT_EQ(tree.CountOfAllObjects(), 6);
  EXPECT_EQ(copy->ChildList()->Items(0)->ChildList()->Items(0)->Entities()->Count(), 2);
  // Remove by ID takes the first object carrying it (the original floor).
  TUniversalCADObject* orig = Floor();
  tree.Remove(*copy, true, true);
  EXPECT_EQ(tree.Count(), 1);
  EXPECT_EQ(tree.Items(0), copy);
  (void)orig;

  // With one item, index 5 is refused by a false result, whereas Delete with a bad index throws.
  EXPECT_FALSE(tree.Insert(5, std::make_unique<TUniversalCADObject>(1, kTypFloor, 0, u"x", &tree)));
  EXPECT_THROW(tree.Delete(3, true, true), std::out_of_range);

  TCAD_ChooseList sel;
  TCAD_Entity* e = copy->ChildList()->Items(0)->ChildList()->Items(0)->Entities()->GetEntity(0);
  sel.Add(e);
  // The choose list ignores indexes on either side of its range, and the entity keeps its chosen
  // mark.
  sel.Delete(-1);
  sel.Delete(sel.Count());
  EXPECT_EQ(sel.Count(), 1);
  EXPECT_TRUE(e->Choosed());
}

TEST_F(TreeFixture, ReplaceParentIdAndLayerUse) {
  const int32_t gid = Group()->ID();
  Construction()->ResetStatus();
  EXPECT_TRUE(tree.FindAndReplace_ParentID(gid, 77, false, false));
  EXPECT_EQ(Construction()->ParentID(), 77);
  EXPECT_FALSE(Construction()->Status_Changed());
  // The first call already replaced this parent ID, so nothing is left to match.
  EXPECT_FALSE(tree.FindAndReplace_ParentID(gid, 78, true, false));
  EXPECT_FALSE(tree.IsLayerUsed(12345));
  EXPECT_FALSE(doc.IsLayerUsedInDrawing(12345));
}

}  // namespace object_tree_test
}  // namespace velta::cad
