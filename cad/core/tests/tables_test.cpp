/*
 * Checks the named tables of a drawing (layers, line types, text styles, dimension styles) and the
 * header values that hand out handles. Each test builds its own document, and most begin with
 * Clear(true), which fills a table with its standard entries and makes the first one current. From
 * there they add, delete and look up entries, since IDs, list positions and current pointers shift
 * independently of each other. Questions and warnings go to a scripted prompt, so refusals can be
 * read back without a user.
 */
#include <gtest/gtest.h>

#include "cad/core/document_base.h"

namespace velta::cad {
namespace tables_test {

// Records the texts shown and answers each question with the same preset value, yes by default, so
// a deletion that asks first goes through.
class ScriptedPrompt : public CadPrompt {
 public:
  std::vector<std::u16string> warnings, questions;
  bool answer = true;
  void Warn(const std::u16string& t) override { warnings.push_back(t); }
  bool Confirm(const std::u16string& t) override {
    questions.push_back(t);
    return answer;
  }
};

// Replaces the search through the drawing by a fixed list of layer IDs, so a layer counts as used
// without any entity being created.
class UsageDocument : public TCAD_DocumentBase {
 public:
  std::vector<int32_t> used_layers;
  bool IsLayerUsedInDrawing(int32_t id) const override {
    return std::find(used_layers.begin(), used_layers.end(), id) != used_layers.end();
  }
};

TEST(Layers, StandardLayerIdsAndLookups) {
  TCAD_DocumentBase doc;
  TCAD_LayerList& l = doc.Layers();
  EXPECT_EQ(l.UniObjectID, -2);
  // An empty table hands out 0 first, which is how the standard layer gets its ID.
  EXPECT_EQ(l.GetLocalFree_LayerID(), 0);
  l.Clear(true);
  ASSERT_EQ(l.Count(), 1);
  const TCAD_Layer* zero = l.GetLayer(0);
  EXPECT_EQ(zero->Name, u"0");
  EXPECT_EQ(zero->ID, 0);
  EXPECT_TRUE(zero->Visible);
  EXPECT_EQ(zero->ColIndex, 7);
  EXPECT_EQ(doc.CurrentLayer, zero);
  l.NewLayer(u"A");
  TCAD_Layer* b = l.NewLayer(u"B");
  // Layer "0" holds ID 0 and A holds 1, so B gets 2. Deleting A frees 1 again while B keeps its
  // ID.
  EXPECT_EQ(b->ID, 2);
  ASSERT_TRUE(l.Delete(l.IndexOfName(u"A")));
  EXPECT_EQ(l.NewLayer(u"C")->ID, 1);  // the freed ID comes back
  b->ID = 1;                           // two layers with ID 1: the later one wins
  // The list is now "0", B, C, with B and C both on ID 1; the lookup gives C at position 2.
  EXPECT_EQ(l.GetLayer_ByID(1), l.GetLayer(l.Count() - 1));
  l.Clear(false);
  // Clearing without standard entries must also reset the current layer, or the document would
  // keep a pointer to a freed one.
  EXPECT_EQ(doc.CurrentLayer, nullptr);
  EXPECT_EQ(l.GetLayer(-1), nullptr);
}

TEST(Layers, StandardAndCurrentLayerCannotBeDeleted) {
  TCAD_DocumentBase doc;
  ScriptedPrompt prompt;
  doc.SetPrompt(&prompt);
  doc.Layers().Clear(true);
  TCAD_Layer* a = doc.Layers().NewLayer(u"A");
  EXPECT_FALSE(doc.Layers().Delete(0));
  // Layer A has ID and position 1; being current is what protects it here.
  doc.CurrentLayer = a;
  EXPECT_FALSE(doc.Layers().Delete(1));
  ASSERT_EQ(prompt.warnings.size(), 2u);
  EXPECT_EQ(prompt.warnings[0], u"Can not delete layer");
  EXPECT_FALSE(doc.Layers().Delete(7));  // out of range: refused silently
  EXPECT_EQ(doc.Layers().Count(), 2);
}

TEST(Layers, RemoveEmptyLayersAsksForEveryUnusedLayerButZero) {
  UsageDocument doc;
  ScriptedPrompt prompt;
  doc.SetPrompt(&prompt);
  doc.Layers().Clear(true);
  doc.Layers().NewLayer(u"A");
  doc.Layers().NewLayer(u"B");  // ID 2, used
  doc.Layers().NewLayer(u"C");
  doc.used_layers = {2};
  doc.Layers().Remove_Empty_Layers();
  // Layer "0" is missing from used_layers too, yet it is skipped without a question; only A and C
  // are asked about.
  ASSERT_EQ(prompt.questions.size(), 2u);
  EXPECT_EQ(prompt.questions[0], u"Soll der Layer A wirklich gelöscht werden ?");
  EXPECT_EQ(doc.Layers().Count(), 2);  // "0" and "B"
  EXPECT_EQ(doc.Layers().GetLayer(1)->Name, u"B");
}

TEST(Layers, AssignKeepsTheStandardLayerAndTheSourceIds) {
  TCAD_DocumentBase a, b;
  a.Layers().Clear(true);
  a.Layers().NewLayer(u"X")->ColIndex = 3;
  b.Layers().Assign(&a.Layers());
  // Assign appends to what it has put in first, so the copied "0" sits at position 1 and X at
  // position 2, although X keeps ID 1.
  ASSERT_EQ(b.Layers().Count(), 3);  // "0", then copies of "0" and "X"
  EXPECT_EQ(b.Layers().GetLayer(2)->Name, u"X");
  EXPECT_EQ(b.Layers().GetLayer(2)->ID, 1);
  EXPECT_EQ(b.Layers().GetLayer(2)->ColIndex, 3);
}

TEST(LineTypes, BuiltInTypesWithHandlesAndPatterns) {
  TCAD_DocumentBase doc;
  doc.LTypes().Clear(true);
  ASSERT_EQ(doc.LTypes().Count(), 5);
  EXPECT_EQ(doc.CurrentLType->Name, u"Continuous");
  // The pattern length is the sum of the absolute element lengths. Positive values are dashes,
  // negative ones gaps and 0 a dot, so 5, -5, 0, -5 gives 5 + 5 + 0 + 5 = 15.
  struct Case {
    const char16_t* name;
    double pattern;
    std::vector<double> dashes;
  } cases[] = {{u"Continuous", 0, {}},
               {u"Dashed line", 10, {5, -5}},
               {u"Dotted line", 5, {-5, 0}},
               {u"Dash-dotted line", 15, {5, -5, 0, -5}},
               {u"Dash-dot-dotted line", 20, {5, -5, 0, -5, 0, -5}}};
  for (int i = 0; i < 5; ++i) {
    const TCAD_LType* l = doc.LTypes().GetLType(i);
    EXPECT_EQ(l->Name, cases[i].name);
    EXPECT_EQ(l->ID, i);
    EXPECT_EQ(l->Linestyle.PatternLength, cases[i].pattern);
    // Flag73 repeats the number of elements, and there is one complex element per dash entry, so
    // the three have to change together.
    EXPECT_EQ(l->Linestyle.Flag73, cases[i].dashes.size());
    EXPECT_EQ(l->Linestyle.dashlength.Items(), cases[i].dashes);
    EXPECT_EQ(l->Linestyle.complexelement.Count(), static_cast<int32_t>(cases[i].dashes.size()));
    EXPECT_FALSE(l->Handle.empty());
  }
  // The header's dimension style took "01"; the line types follow.
  EXPECT_EQ(doc.LTypes().GetLType(0)->Handle, u"2");
  // Handles were given out in creation order, so the type at position i has handle i + 2; position
  // 4 gives 6.
  EXPECT_EQ(doc.LTypes().GetLType(4)->Handle, u"6");
  EXPECT_EQ(doc.LTypes().GetLType_ByName(u"3"), doc.LTypes().GetLType(1));  // by handle
}

TEST(LineTypes, FreeIdsNamesAndRefusedDeletes) {
  TCAD_DocumentBase doc;
  ScriptedPrompt prompt;
  doc.SetPrompt(&prompt);
  EXPECT_EQ(doc.LTypes().GetLocalFree_LTypeID(), 0);
  doc.LTypes().Clear(true);
  // Removing the entry at position 2 leaves a gap in the IDs, and the search fills that gap
  // instead of going on with 5.
  ASSERT_TRUE(doc.LTypes().Delete(2));  // IDs 0, 1, 3, 4 left
  EXPECT_EQ(doc.LTypes().GetLocalFree_LTypeID(), 2);
  doc.LTypes().NewLType(u"Dashed line");
  // Four types were left, so the new one lands at position 4; the built-in type of the same name
  // stays at position 1 but is no longer found by name.
  EXPECT_EQ(doc.LTypes().IndexOfName(u"Dashed line"), 4);  // the later one
  EXPECT_FALSE(doc.LTypes().Delete(0));
  EXPECT_EQ(prompt.warnings.back(), u"Can not delete LType");
}

TEST(TextStyles, StandardStyleAndDefaults) {
  TCAD_DocumentBase doc;
  ScriptedPrompt prompt;
  doc.SetPrompt(&prompt);
  doc.Styles().Clear(true);
  const TCAD_Style* s = doc.Styles().GetStyle(0);
  EXPECT_EQ(s->Name, u"Standard");
  EXPECT_EQ(doc.CurrentStyle, s);
  TCAD_Style* t = doc.Styles().NewStyle(u"T");
  EXPECT_EQ(t->ID, 1);
  EXPECT_EQ(t->WidthFactor, 0);
  EXPECT_EQ(t->Height, 0);
  EXPECT_FALSE(doc.Styles().Delete(0));
  EXPECT_EQ(prompt.warnings.back(), u"Can not delete style");
  // T is neither the standard nor the current style, so it may go.
  EXPECT_TRUE(doc.Styles().Delete(1));
}

TEST(DimStyles, NamesIgnoreCaseAndDefaultsAreMetric) {
  TCAD_DocumentBase doc;
  TCAD_DimStyleList& d = doc.DimStyles();
  EXPECT_EQ(d.UniObjectID, -10);
  d.Clear(true);
  // The name differs from the existing "STANDARD" only in case, so it counts as a duplicate and -1
  // comes back instead of a position.
  EXPECT_EQ(d.NewDimStyle(u"standard"), -1);
  const TCAD_DimStyle* s = d.GetItem(0);
  EXPECT_EQ(doc.CurrentDimStyle, s);
  EXPECT_EQ(s->DIMASZ(), 2.5);
  EXPECT_EQ(s->DIMDSEP(), 44);
  EXPECT_EQ(s->DIMTXSTY(), u"STANDARD");
  EXPECT_EQ(s->DIMLWD(), -2);
  EXPECT_EQ(s->DIMFIT(), 0);
  EXPECT_TRUE(s->IsDimStyleUsed());
  EXPECT_FALSE(d.Delete(0));  // the standard style
  const int32_t i = d.NewDimStyle(u"STANDARD2");
  EXPECT_EQ(d.IndexOfName(u"standard2"), i);
  EXPECT_FALSE(d.GetItem(i)->IsDimStyleUsed());
}

TEST(DimStyles, SaveSizeAndAddCopiesTheHandle) {
  TCAD_DocumentBase doc;
  doc.DimStyles().Clear(true);
  TCAD_DimStyle* s = doc.DimStyles().GetItem(0);
  s->SetDimStyle_Handle(u"1F");
  // 2 + 232 + 8 (name) + 2 (handle) + 4 x 2 (block names) + 8 ("STANDARD")
  EXPECT_EQ(doc.DimStyles().GetSavesize(), 260);
  TCAD_DocumentBase other;
  // Built without a list, this style is a loose value; Add stores its own entry, with the handle
  // of the source and an ID from the receiving list.
  TCAD_DimStyle copy(u"Copy", nullptr);
  copy.assign(*s);
  copy.SetDimStyle_Name(u"Other");
  copy.SetDIMTXT(5);
  const int32_t j = other.DimStyles().Add(copy);
  EXPECT_EQ(j, 0);
  EXPECT_EQ(other.DimStyles().GetItem(0)->DimStyle_Handle(), u"1F");
  EXPECT_EQ(other.DimStyles().GetItem(0)->DIMTXT(), 5);
  EXPECT_EQ(other.DimStyles().GetItem(0)->DimStyle_ID(), 0);
  // Resets the flag first, so that what follows shows the effect of the setter alone.
  other.DimStyles().SetChanged(false);
  other.DimStyles().GetItem(0)->SetDIMTXT(5);  // no change
  EXPECT_FALSE(other.DimStyles().Changed());
  // A real change to an entry reaches the flag of its list, whereas writing the same 5 above did
  // not.
  other.DimStyles().GetItem(0)->SetDIMTXT(6);
  EXPECT_TRUE(other.DimStyles().Changed());
}

TEST(Globals, HandleSeedCountsInUpperCaseHexadecimal) {
  TCAD_DocumentBase doc;
  TCAD_Globals& g = doc.Globals();
  EXPECT_EQ(g.Dimstyle().DimStyle_Handle(), u"01");
  EXPECT_EQ(g.Dimstyle().DIMTDEC(), 4);
  EXPECT_EQ(g.Fillmode, 1);
  EXPECT_EQ(g.TextSize, 3.5);
  g.Handseed = u"9";
  // The value before the step is returned and the next one stored: "9" comes back and the seed
  // becomes "A".
  EXPECT_EQ(g.IncHandseed(), u"9");
  EXPECT_EQ(g.IncHandseed(), u"A");
  g.Handseed = u"ff";
  EXPECT_EQ(g.IncHandseed(), u"ff");
  // 0xff + 1 = 0x100. The lower-case seed is returned as it was written.
  EXPECT_EQ(g.Handseed, u"100");
  g.Handseed = u"X1";
  // X is no hexadecimal digit, so the seed cannot be counted up and stays as it is.
  EXPECT_EQ(g.IncHandseed(), u"X1");
  EXPECT_EQ(g.Handseed, u"X1");
  g.SetLTScale(0);
  // A scale of 0 is not taken over; the value reads as 1.
  EXPECT_EQ(g.LTScale(), 1.0);
}

}  // namespace tables_test
}  // namespace velta::cad
