/*
 * Checks the parameter list against fixed ids, kinds, defaults and worked numbers, from the
 * created items through load combinations, anchor layouts, slot bits and concrete values to the
 * geometry codes. The ParameterList fixture builds the seven items and binds a typed view to each;
 * setting a value through a view changes the list, and a second view or a read by id sees it.
 * Anchors do not follow the geometry by themselves: its values must be written first, then
 * NewChildList builds the anchors from them. Tests on missing or foreign values use bare lists of
 * their own.
 */
#include "design/params/param_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "design/params/param_list_result.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"

namespace velta::design {
namespace {

using namespace DLLDatenstruktur;
using store::TUniversalList;
using store::TUniversalObject;

// A parameter list with all seven items, as the main program builds it.
struct ParameterList : ::testing::Test {
  TUniversalList list{nullptr};
  TGeometrie geometrie{&list};
  TBelastung belastung{&list};
  TMaterial material{&list};
  TAnschlussprofil profil{&list};
  TDuebelList duebel{&list};
  TProgrammeinstellungen einstellungen{&list};
  TErgebnisOld ergebnis{&list};

  void SetUp() override {
    CreateParameterListItems(list);
    BindAll();
  }
  void BindAll() {
    ASSERT_TRUE(geometrie.LoadGeometrieFromUniList(&list));
    ASSERT_TRUE(belastung.LoadBelastungFromUniList(&list));
    ASSERT_TRUE(material.LoadMaterialFromUniList(&list));
    ASSERT_TRUE(profil.LoadAnschlussprofilFromUniList(&list));
    ASSERT_TRUE(duebel.LoadDuebelListFromUniList(&list));
    ASSERT_TRUE(einstellungen.LoadProgrammeinstellungenFromUniList(&list));
    // Not asserted: the return value is 0 even when the item is missing, so it proves nothing
    // here.
    ergebnis.LoadErgebnisFromUniList(&list);
  }
};

bool HasValue(TUniversalObject* o, int32_t id) { return store::FindShortProp(o, id) != nullptr; }

// Position in the list, id and type id are pinned together. The order is not the numeric one: 102
// comes before 101, and 110 before 107.
TEST_F(ParameterList, ItemsInTheirOrderWithTypeIdsAndNames) {
  const std::vector<std::pair<int32_t, std::u16string>> expected = {
      {102, u"Geometrie"},       {101, u"Belastung"},  {103, u"Material"},
      {104, u"Anschlussprofil"}, {105, u"DuebelList"}, {110, u"Programmeinstellungen"},
      {107, u"Ergebnis"}};
  ASSERT_EQ(list.Count(), 7);
  for (int32_t k = 0; k < 7; ++k) {
    TUniversalObject* item = list.GetItem(k);
    EXPECT_EQ(item->ID(), expected[k].first) << k;
    EXPECT_EQ(item->ID2(), 0) << k;
    EXPECT_EQ(item->TypID(), expected[k].first) << k;
    EXPECT_EQ(item->Name(), expected[k].second) << k;
  }
  EXPECT_EQ(ergebnis.VerfahrenInx(), 3);
}

TEST_F(ParameterList, DefaultsAtCreation) {
  struct IntCase {
    int32_t id;
    int32_t value;
  };
  for (const IntCase& c :
       std::vector<IntCase>{{100, 0},   {101, 0},   {102, 1},   {103, 300}, {104, 300}, {105, 0}, {152, 200},
                            {154, 200}, {156, 0},   {106, 0},   {153, 150}, {155, 150}, {157, 0}, {110, 300},
                            {111, 300}, {112, 300}, {113, 300}, {114, 260}, {115, 0},   {402, 0}}) {
    // Presence comes first: a missing integer reads 0, so the entries with value 0 would pass
    // without this check.
    EXPECT_TRUE(HasValue(geometrie.UniObject(), c.id)) << c.id;
    EXPECT_EQ(geometrie.GetInteger(c.id), c.value) << c.id;
  }
  EXPECT_EQ(geometrie.h(), 10.0);
  for (int32_t id : {158, 159, 632}) EXPECT_FALSE(HasValue(geometrie.UniObject(), id)) << id;

  EXPECT_EQ(belastung.gammag(), 1.35);
  EXPECT_EQ(belastung.gammaq(), 1.5);
  EXPECT_TRUE(belastung.Bemessungswerte());
  EXPECT_TRUE(belastung.LastAufGruppe());
  EXPECT_FALSE(belastung.Option_MaxTragfaehigkeit());
  EXPECT_EQ(belastung.ShortTimeTemperature(), 20);
  EXPECT_TRUE(HasValue(belastung.UniObject(), 24));
  for (int32_t id = 0; id <= 19; ++id) {
    if (id != 12 && id != 13) {
      // A missing value would read 0.0 as well, so this pins the reading and not the presence.
      EXPECT_EQ(belastung.GetDouble(id), 0.0) << id;
    }
  }

  // 28800 is the value at creation only. SetBetonkennwerte writes 30000 for the same class C20/25,
  // so its first call changes the modulus even when the class stays.
  EXPECT_EQ(material.Eb(), 28800);
  EXPECT_EQ(material.Es(), 210000);
  EXPECT_EQ(material.fyk(), 355);
  EXPECT_EQ(material.fck_cube(), 25.0);
  EXPECT_TRUE(material.Gerissen());
  EXPECT_TRUE(material.OhneBewehrung());
  EXPECT_FALSE(material.Dicht());
  EXPECT_EQ(material.Baustoffguete(), u"C20/25");
  EXPECT_EQ(material.PsiBeton(), 1.0);
  EXPECT_TRUE(HasValue(material.UniObject(), 250));
  // True is also what a missing value reads here, so this line alone does not show that the value
  // was created.
  EXPECT_TRUE(material.BewehrungRBO3vorh());

  EXPECT_EQ(profil.hp(), 80.0);
  EXPECT_EQ(profil.bp(), 42.0);
  EXPECT_TRUE(profil.Einbaurichtung());

  EXPECT_EQ(duebel.Durchmesser(), 8.0);
  EXPECT_EQ(duebel.alphaM(), 1.0);
  EXPECT_TRUE(HasValue(duebel.UniObject(), 413));
  EXPECT_EQ(duebel.Nrks(), 0.0);
  EXPECT_TRUE(HasValue(duebel.UniObject(), 642));
  EXPECT_EQ(duebel.Ccrsp_TR029_h1(), u"");
  for (int32_t id : {425, 518, 591, 593, 594, 622, 623, 624, 625, 632}) {
    EXPECT_FALSE(HasValue(duebel.UniObject(), id)) << id;
  }

  // Presence decides here: a missing AnnexC reads True, so the item has to store False explicitly.
  EXPECT_TRUE(HasValue(einstellungen.UniObject(), 1022));
  EXPECT_FALSE(einstellungen.AnnexC());
}

TEST_F(ParameterList, FreshListHasOneAnchorAtTheCentre) {
  // b2 = b3 = 200 do not add up to b = 300: the columns are centred.
  ASSERT_EQ(duebel.Count(), 1);
  // Half of 300 is 150 on either side, so the column lies at -150 + 150 = 0; taking b2 as it
  // stands would give -150 + 200 = 50.
  EXPECT_EQ(duebel.GetItem(0).DPoint(), (TDuebelPoint2D{0.0, 0.0}));
  EXPECT_EQ(duebel.GetItem(0).ObjectID(), 1);
}

// Missing values read 0, False, the first enumeration value or the empty
// text, except where an own fallback is given.
TEST(ParameterListFallbacks, MissingValuesReadTheirFallbacks) {
  TUniversalList list(nullptr);
  // Items without a single value. NewItem takes the id, the second id, the type id and the name.
  for (int32_t typ : {101, 102, 103, 104, 105, 110}) list.NewItem(typ, 0, typ, u"bare");
  TGeometrie g(&list);
  TBelastung l(&list);
  TMaterial m(&list);
  TAnschlussprofil p(&list);
  TDuebelList d(&list);
  TProgrammeinstellungen e(&list);
  ASSERT_TRUE(g.LoadGeometrieFromUniList(&list));
  ASSERT_TRUE(l.LoadBelastungFromUniList(&list));
  ASSERT_TRUE(m.LoadMaterialFromUniList(&list));
  ASSERT_TRUE(p.LoadAnschlussprofilFromUniList(&list));
  ASSERT_TRUE(d.LoadDuebelListFromUniList(&list));
  ASSERT_TRUE(e.LoadProgrammeinstellungenFromUniList(&list));

  EXPECT_EQ(g.Typ(), 0);
  EXPECT_EQ(g.b(), 0);
  // A missing plate thickness reads 1.0 and not 0; the temperatures with 20 and BewehrungRBO3vorh
  // and AnnexC with True are the other exceptions checked below.
  EXPECT_EQ(g.h(), 1.0);
  EXPECT_TRUE(g.LanglochValue().Empty());
  EXPECT_EQ(l.N(), 0.0);
  EXPECT_FALSE(l.Bemessungswerte());
  EXPECT_EQ(l.ShortTimeTemperature(), 20);
  EXPECT_EQ(l.LongTimeTemperature(), 20);
  EXPECT_EQ(m.Baustoffguete(), u"");
  EXPECT_FALSE(m.Gerissen());
  EXPECT_TRUE(m.BewehrungRBO3vorh());
  EXPECT_FALSE(p.Einbaurichtung());
  EXPECT_EQ(d.Count(), 0);
  EXPECT_EQ(d.hef(), 0);
  EXPECT_TRUE(e.AnnexC());
  // None of the reads created a value.
  EXPECT_FALSE(HasValue(g.UniObject(), 107));
  EXPECT_FALSE(HasValue(e.UniObject(), 1022));
}

// An id alone does not make a match, the kind has to fit too. A reader that finds the id with a
// foreign kind gives its fallback, and the setter leaves the stored value alone, so the 12 is
// neither converted nor replaced.
TEST(ParameterListFallbacks, ValueOfAnotherKindIsNeitherReadNorOverwritten) {
  TUniversalList list(nullptr);
  list.NewItem(102, 0, 102, u"Geometrie");
  list.NewItem(110, 0, 110, u"Programmeinstellungen");
  TGeometrie g(&list);
  TProgrammeinstellungen e(&list);
  ASSERT_TRUE(g.LoadGeometrieFromUniList(&list));
  ASSERT_TRUE(e.LoadProgrammeinstellungenFromUniList(&list));

  g.SetInteger(107, 12);  // h stored as an integer
  EXPECT_EQ(g.h(), 1.0);
  g.Seth(20.0);
  EXPECT_EQ(g.GetInteger(107), 12);

  // A stored 0.0 could pass for False, but as a double it does not count, and AnnexC falls back to
  // True.
  store::SetShortProp_Double(e.UniObject(), 0.0, 1022);
  EXPECT_TRUE(e.AnnexC());

  g.Seth(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(g.GetInteger(107), 12);
}

// A plate thickness that is not a number stays one (it designed a 1 mm
// plate when it read 1.0): the libraries' range check refuses it. Only a
// missing value reads 1.0.
TEST(ParameterListFallbacks, NaNPlateThicknessStaysNotANumber) {
  TUniversalList list(nullptr);
  list.NewItem(102, 0, 102, u"Geometrie");
  TGeometrie g(&list);
  ASSERT_TRUE(g.LoadGeometrieFromUniList(&list));
  EXPECT_EQ(g.h(), 1.0);
  g.Seth(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(g.h()));
  g.Seth(12.5);
  EXPECT_EQ(g.h(), 12.5);
}

// Covers three ways of having no item: a view made without a list, a list that lacks the item, and
// a null list passed to the load.
TEST(ParameterListLife, CreateWithoutListAndBindFailures) {
  TGeometrie g(nullptr);
  EXPECT_FALSE(g.CreateGeometrie());
  EXPECT_FALSE(g.IsBound());
  TDuebelList d(nullptr);
  // 0 is returned although nothing was bound, so IsBound is what tells the caller.
  EXPECT_EQ(d.CreateDuebelList(g), 0);
  EXPECT_FALSE(d.IsBound());

  TUniversalList empty(nullptr);
  TBelastung l(&empty);
  EXPECT_FALSE(l.LoadBelastungFromUniList(&empty));
  EXPECT_FALSE(l.LoadBelastungFromUniList(nullptr));
  EXPECT_FALSE(l.IsBound());
  TErgebnisOld e(&empty);
  EXPECT_EQ(e.LoadErgebnisFromUniList(&empty), 0);
  EXPECT_FALSE(e.IsBound());
  EXPECT_FALSE(e.Zuglast());
  // Unbound views read fallbacks and write nothing.
  l.SetN(5.0);
  EXPECT_EQ(l.N(), 0.0);
  EXPECT_EQ(empty.Count(), 0);
}

// ---- load combinations ------------------------------------------------------------

TEST_F(ParameterList, DesignValuesGiveOneCombination) {
  // Design values pass through unchanged, without partial factors, and fill combination 0 only.
  belastung.SetBemessungswerte(true);
  belastung.SetN(1000.0);
  belastung.SetQy(-200.0);
  belastung.SetQz(300.0);
  belastung.SetMx(4e5);
  belastung.SetMy(5e5);
  belastung.SetMz(-6e5);
  belastung.SetNg(99.0);  // characteristic parts are ignored
  EXPECT_EQ(belastung.AnzahlKombinationen(), 1);
  EXPECT_EQ(belastung.GetN_Kombination(0), 1000.0);
  EXPECT_EQ(belastung.GetQy_Kombination(0), -200.0);
  EXPECT_EQ(belastung.GetQz_Kombination(0), 300.0);
  EXPECT_EQ(belastung.GetMx_Kombination(0), 4e5);
  EXPECT_EQ(belastung.GetMy_Kombination(0), 5e5);
  EXPECT_EQ(belastung.GetMz_Kombination(0), -6e5);
  // An index outside the combinations gives 0 and does not throw, so a loop should take its end
  // from AnzahlKombinationen.
  for (int32_t i : {1, 2, 3, -1}) {
    EXPECT_EQ(belastung.GetN_Kombination(i), 0.0) << i;
    EXPECT_EQ(belastung.GetMz_Kombination(i), 0.0) << i;
  }
}

TEST_F(ParameterList, CharacteristicLoadsGiveThreeCombinations) {
  belastung.SetBemessungswerte(false);
  belastung.SetN(77.0);  // the design value is ignored
  // (G, Q) per load; gammag 1.35, gammaq 1.5:
  // i = 0: 1.35 G + 1.5 Q; i = 1: G + 1.5 Q; i = 2: 1.35 G.
  belastung.SetNg(10000.0);
  belastung.SetNq(5000.0);
  belastung.SetQyg(-2000.0);
  belastung.SetQyq(-1000.0);
  belastung.SetQzg(0.0);
  belastung.SetQzq(400.0);
  belastung.SetMxg(1e5);
  belastung.SetMxq(2e5);
  belastung.SetMyg(3e5);
  belastung.SetMyq(0.0);
  belastung.SetMzg(-4e5);
  belastung.SetMzq(-1e5);
  EXPECT_EQ(belastung.AnzahlKombinationen(), 3);
  struct Case {
    double (TBelastung::*get)(int32_t) const;
    double k0, k1, k2;
  };
  // Worked for N with G = 10000 and Q = 5000: 13500 + 7500 = 21000, 10000 + 7500 = 17500, and
  // 13500. Qz has no G part and so gives 0 in the last combination; My has no Q part and so gives
  // the same value in the first and the last.
  const Case cases[] = {
      {&TBelastung::GetN_Kombination, 21000.0, 17500.0, 13500.0},
      {&TBelastung::GetQy_Kombination, -4200.0, -3500.0, -2700.0},
      {&TBelastung::GetQz_Kombination, 600.0, 600.0, 0.0},
      {&TBelastung::GetMx_Kombination, 435000.0, 400000.0, 135000.0},
      {&TBelastung::GetMy_Kombination, 405000.0, 300000.0, 405000.0},
      {&TBelastung::GetMz_Kombination, -690000.0, -550000.0, -540000.0},
  };
  for (const Case& c : cases) {
    // 1.35 is not exact in binary, so these compare within a few units in the last place, while
    // the 0.0 for index 3 has to be exact.
    EXPECT_DOUBLE_EQ((belastung.*c.get)(0), c.k0);
    EXPECT_DOUBLE_EQ((belastung.*c.get)(1), c.k1);
    EXPECT_DOUBLE_EQ((belastung.*c.get)(2), c.k2);
    EXPECT_EQ((belastung.*c.get)(3), 0.0);
  }
  // Other partial factors are taken from the list.
  belastung.Setgammag(1.0);
  belastung.Setgammaq(1.0);
  EXPECT_DOUBLE_EQ(belastung.GetN_Kombination(0), 15000.0);
}

// ---- anchors ------------------------------------------------------------------------

TEST_F(ParameterList, PerCombinationValuesLieAtBasePlusTenTimesI) {
  TPrivateDuebel& a = duebel.GetItem(0);
  // Member pointers let one loop run over all nine quantities; get is null where only the setter
  // is tested.
  struct Accessor {
    int32_t base;
    void (TPrivateDuebel::*set)(int32_t, double);
    double (TPrivateDuebel::*get)(int32_t) const;
  };
  const Accessor accessors[] = {
      {552, &TPrivateDuebel::SetKraft, &TPrivateDuebel::GetKraft},
      {553, &TPrivateDuebel::SetQuerKraft, &TPrivateDuebel::GetQuerKraft},
      {554, &TPrivateDuebel::SetMoment, nullptr},
      {556, &TPrivateDuebel::SetQuerKraft_y, &TPrivateDuebel::GetQuerKraft_y},
      {557, &TPrivateDuebel::SetQuerKraft_z, &TPrivateDuebel::GetQuerKraft_z},
      {558, &TPrivateDuebel::SetTorsion_y, &TPrivateDuebel::GetTorsion_y},
      {559, &TPrivateDuebel::SetTorsion_z, &TPrivateDuebel::GetTorsion_z},
      {560, &TPrivateDuebel::SetMoment_Vz, &TPrivateDuebel::GetMoment_Vz},
      {561, &TPrivateDuebel::SetMoment_Vy, &TPrivateDuebel::GetMoment_Vy},
  };
  for (const Accessor& acc : accessors) {
    for (int32_t i = 0; i < 3; ++i) {
      // Each id gets a different number: base 552 writes 5520, 5521 and 5522 to ids 552, 562 and
      // 572. As the bases lie between 552 and 561 and the step is 10, no two quantities share an
      // id; the highest in use is 561 + 20 = 581.
      const double v = acc.base * 10.0 + i;
      (a.*acc.set)(i, v);
      double stored = -1.0;
      ASSERT_NE(store::GetShortProp_Double(a.UniObject(), acc.base + 10 * i, stored), nullptr);
      EXPECT_EQ(stored, v) << acc.base << " i=" << i;
      if (acc.get != nullptr) {
        EXPECT_EQ((a.*acc.get)(i), v);
      }
    }
    // Combination 3 writes nothing and reads 0.
    (a.*acc.set)(3, 1.0);
    (a.*acc.set)(-1, 1.0);
    // A write for i = 3 would land on base + 30, which is 582 for the first base, just past the
    // last id in use.
    EXPECT_FALSE(HasValue(a.UniObject(), acc.base + 30)) << acc.base;
    if (acc.get != nullptr) {
      EXPECT_EQ((a.*acc.get)(3), 0.0);
    }
  }
  // The anchor keeps exactly its 27 per-combination values and its position.
  EXPECT_EQ(a.UniObject()->ShortProps()->Count(), 29);

  // Clear is expected to leave the values in place as zeros. They are therefore read from the
  // store and not through the getters, which would give 0 for missing ones too.
  a.Clear();
  for (const Accessor& acc : accessors) {
    for (int32_t i = 0; i < 3; ++i) {
      double stored = -1.0;
      store::GetShortProp_Double(a.UniObject(), acc.base + 10 * i, stored);
      EXPECT_EQ(stored, 0.0);
    }
  }
}

// The maximum starts at 0, so -5, -1 and -3 give 0 and not -1.
TEST_F(ParameterList, MaxForcesAreNeverNegative) {
  TPrivateDuebel& a = duebel.GetItem(0);
  a.SetKraft(0, -5.0);
  a.SetKraft(1, -1.0);
  a.SetKraft(2, -3.0);
  EXPECT_EQ(a.MaxKraft(), 0.0);
  a.SetKraft(1, 7.0);
  EXPECT_EQ(a.MaxKraft(), 7.0);
  a.SetQuerKraft(2, 4.5);
  EXPECT_EQ(a.MaxQuerKraft(), 4.5);
}

// The combination getters answer a bad index with 0; the anchor access, which hands out a
// reference, throws.
TEST_F(ParameterList, AnchorIndexOutsideTheListIsRefused) {
  EXPECT_THROW(duebel.GetItem(1), std::out_of_range);
  EXPECT_THROW(duebel.GetItem(-1), std::out_of_range);
}

// A geometry whose spacings add up: b = 500 (b2 100, b1 100, b4 100, b5 100,
// b3 100), d = 400 (d3 75, d1 100, d4 100, d5 50, d2 75). Then
// xL = -150, x2 = -50, xM = -100, x3 = 50, xR = 150 and
// yT = 125, y3 = 75, y2 = -25, yB = -125.
struct LayoutCase {
  int32_t typ;
  std::vector<TDuebelPoint2D> points;
};

// Each parameter runs as a test of its own with a newly built list, so no case sees the geometry
// of another.
class AnchorLayout : public ParameterList, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(AnchorLayout, AnchorsInTheirOrder) {
  const LayoutCase& c = GetParam();
  // The spacings are set before NewChildList, which reads them. 5 * 100 = 500 and 75 + 100 + 100 +
  // 50 + 75 = 400 match b and d; with a wrong sum the group would be centred and the given edge
  // distances would not be used.
  geometrie.Setb(500);
  geometrie.Setb1(100);
  geometrie.Setb2(100);
  geometrie.Setb3(100);
  geometrie.Setb4(100);
  geometrie.Setb5(100);
  geometrie.Setd(400);
  geometrie.Setd1(100);
  geometrie.Setd2(75);
  geometrie.Setd3(75);
  geometrie.Setd4(100);
  geometrie.Setd5(50);
  geometrie.SetTyp(c.typ);
  // Replaces the anchor that creation put into the list; the codes at the end of the table leave
  // it empty.
  duebel.NewChildList(geometrie);

  ASSERT_EQ(duebel.Count(), static_cast<int32_t>(c.points.size()));
  // Bound again from the list, the k-th view sees the anchor with ID k + 1.
  TDuebelList again(&list);
  ASSERT_TRUE(again.LoadDuebelListFromUniList(&list));
  ASSERT_EQ(again.Count(), duebel.Count());
  for (size_t k = 0; k < c.points.size(); ++k) {
    const int32_t i = static_cast<int32_t>(k);
    EXPECT_EQ(duebel.GetItem(i).DPoint(), c.points[k]) << "typ " << c.typ << " anchor " << k + 1;
    EXPECT_EQ(again.GetItem(i).DPoint(), c.points[k]);
    EXPECT_EQ(again.GetItem(i).ObjectID(), i + 1);
    EXPECT_EQ(again.GetItem(i).UniObject()->TypID(), 106);
    const std::string s = "Duebel" + std::to_string(k + 1);
    EXPECT_EQ(again.GetItem(i).UniObject()->Name(), std::u16string(s.begin(), s.end()));
  }
}

// Small patterns start at the bottom left: the single anchor of code 1 sits at (-150, -125) and
// the pair of code 2 in the bottom row, while code 100 puts its single anchor in the centre.
// Larger ones run row by row from the top, left to right. In code 140 the middle row has no anchor
// at x2, which gives eight instead of nine. Codes 9, 0 and 112 have no pattern and give no
// anchors.
INSTANTIATE_TEST_SUITE_P(
    Families, AnchorLayout,
    ::testing::Values(
        LayoutCase{1, {{-150, -125}}}, LayoutCase{70, {{-150, -125}}}, LayoutCase{100, {{0, 0}}},
        LayoutCase{2, {{-150, -125}, {150, -125}}}, LayoutCase{31, {{-150, -125}, {150, -125}}},
        LayoutCase{3, {{-150, 125}, {-150, -125}}}, LayoutCase{4, {{-150, -125}, {-50, -125}, {150, -125}}},
        LayoutCase{5, {{-150, 125}, {-150, -25}, {-150, -125}}},
        LayoutCase{14, {{-100, 125}, {-150, -125}, {150, -125}}},
        LayoutCase{25, {{-150, 125}, {150, 125}, {-100, -125}}},
        LayoutCase{6, {{-150, 125}, {150, 125}, {-150, -125}, {150, -125}}},
        LayoutCase{7, {{-150, 125}, {150, 125}, {-150, -25}, {150, -25}, {-150, -125}, {150, -125}}},
        LayoutCase{8, {{-150, 125}, {-50, 125}, {150, 125}, {-150, -125}, {-50, -125}, {150, -125}}},
        LayoutCase{
            140,
            {{-150, 125}, {-50, 125}, {150, 125}, {-150, -25}, {150, -25}, {-150, -125}, {-50, -125}, {150, -125}}},
        LayoutCase{111,
                   {{-150, 125},
                    {-50, 125},
                    {50, 125},
                    {150, 125},
                    {-150, 75},
                    {150, 75},
                    {-150, -25},
                    {150, -25},
                    {-150, -125},
                    {-50, -125},
                    {50, -125},
                    {150, -125}}},
        LayoutCase{9, {}}, LayoutCase{0, {}}, LayoutCase{112, {}}));

TEST_F(ParameterList, SpacingsThatDoNotAddUpAreCentred) {
  // b = 300 with b1 = 100, b2 = b3 = 10: b2 = b3 = (300 - 100)/2 = 100;
  // d = 200 with d1 = 50, d2 = 0, d3 = 0, d4 = 40: d2 = d3 = (200 - 50 - 40)/2 = 55.
  geometrie.Setb(300);
  geometrie.Setb1(100);
  geometrie.Setb2(10);
  geometrie.Setb3(10);
  geometrie.Setd(200);
  geometrie.Setd1(50);
  geometrie.Setd2(0);
  geometrie.Setd3(0);
  geometrie.Setd4(40);
  geometrie.SetTyp(7);  // six, two columns of three
  duebel.NewChildList(geometrie);
  ASSERT_EQ(duebel.Count(), 6);
  // Reckoned from the bottom the rows are -100 + 55 = -45, then -45 + 50 = 5 and 5 + 40 = 45,
  // which meets the top row found from above.
  EXPECT_EQ(duebel.GetItem(0).DPoint(), (TDuebelPoint2D{-50, 45}));  // xL = -150 + 100, yT = 100 - 55
  EXPECT_EQ(duebel.GetItem(3).DPoint(), (TDuebelPoint2D{50, 5}));    // xR, y2 = yB + 50
  EXPECT_EQ(duebel.GetItem(5).DPoint(), (TDuebelPoint2D{50, -45}));  // yB = -100 + 55
}

// The new anchor gets the next number, here 2, and has its tension force stored as 0 from the
// start, even for the last combination at 552 + 20.
TEST_F(ParameterList, NewItemAppendsAClearedAnchor) {
  TPrivateDuebel& a = duebel.NewItem({12.5, -7.0});
  EXPECT_EQ(duebel.Count(), 2);
  EXPECT_EQ(a.ObjectID(), 2);
  EXPECT_EQ(a.DPoint(), (TDuebelPoint2D{12.5, -7.0}));
  EXPECT_TRUE(HasValue(a.UniObject(), 552 + 20));
  EXPECT_EQ(a.GetKraft(2), 0.0);
}

TEST_F(ParameterList, CentroidRoundsHalfToEven) {
  struct Case {
    std::vector<TDuebelPoint2D> points;
    TPoint expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {{}, {0, 0}},
      {{{0, 1}, {1, 2}}, {0, 2}},                  // 0.5 -> 0, 1.5 -> 2
      {{{2, -1}, {3, -2}}, {2, -2}},               // 2.5 -> 2, -1.5 -> -2
      {{{10, 10}, {20, 10}, {30, 11}}, {20, 10}},  // 31/3 = 10.33
      {{{nan, 5}, {1, 5}}, {0, 0}},                // a position that cannot be used
      {{{3e9, 0}, {3e9, 0}}, {0, 0}},              // outside the integer range
  };
  // In the NaN case only x is unusable, yet both coordinates fall back to 0 although y alone would
  // give 5. The mean 3e9 lies above 2147483647, the largest 32-bit integer, and ends the same way.
  // A group without anchors gives (0, 0) too, so the result cannot be told apart from a true
  // centre at the origin.
  for (const Case& c : cases) {
    // Code 9 has no anchors, so rebuilding also clears what the previous case appended.
    geometrie.SetTyp(9);  // no anchors
    duebel.NewChildList(geometrie);
    for (const TDuebelPoint2D& p : c.points) duebel.NewItem(p);
    EXPECT_EQ(duebel.GetSchwerpunkt(), c.expected) << c.points.size();
  }
}

TEST_F(ParameterList, SumOfTensionForcesPerCombination) {
  geometrie.SetTyp(6);
  duebel.NewChildList(geometrie);
  for (int32_t k = 0; k < 4; ++k) {
    // Combination 0 gets 100 + 200 + 300 + 400 = 1000 and combination 2 gets 4 * 1. Combination 1
    // is left untouched and must sum to 0, which shows that the combinations do not mix.
    duebel.GetItem(k).SetKraft(0, 100.0 * (k + 1));
    duebel.GetItem(k).SetKraft(2, 1.0);
  }
  EXPECT_EQ(duebel.SummeKraft(0), 1000.0);
  EXPECT_EQ(duebel.SummeKraft(1), 0.0);
  EXPECT_EQ(duebel.SummeKraft(2), 4.0);
  duebel.Clear_Belastung();
  EXPECT_EQ(duebel.SummeKraft(0), 0.0);
}

// ---- slotted holes ------------------------------------------------------------------

TEST_F(ParameterList, SlottedHoleStoredIntegerIsPinned) {
  TLangLoecher set;
  set.Include(ll1h).Include(ll2v).Include(ll6v).Include(ll7h).Include(ll7v).Include(ll8h).Include(ll8v);
  // Only slots of anchors 1 to 8 have a stored bit, so these two are lost on the way and the set
  // read back is smaller than the one written.
  set.Include(ll9h).Include(ll12v);
  geometrie.SetLanglochValue(set);
  // Stored bits: ll1h 0, ll2v 7, ll6v 11, ll7h 12, ll7v 13, ll8h 14, ll8v 15:
  // 1 + 128 + 2048 + 4096 + 8192 + 16384 + 32768.
  EXPECT_EQ(geometrie.GetInteger(115), 63617);
  TLangLoecher back = geometrie.LanglochValue();
  EXPECT_FALSE(back.Contains(ll9h));
  EXPECT_FALSE(back.Contains(ll12v));
  set.Exclude(ll9h).Exclude(ll12v);
  EXPECT_EQ(back, set);
}

TEST(SlottedHoles, EachMemberHasItsStoredBit) {
  // Anchors 1 to 6 have h in bits 0 to 5 and v in 6 to 11, while 7 and 8 take the pairs 12, 13 and
  // 14, 15. The bit is therefore not the position in the enumeration: ll7v is member 13 and bit
  // 13, but ll2h is member 2 and bit 1.
  const int h_bits[8] = {0, 1, 2, 3, 4, 5, 12, 14};
  const int v_bits[8] = {6, 7, 8, 9, 10, 11, 13, 15};
  for (int n = 1; n <= 8; ++n) {
    const auto h = static_cast<TLangLochOld>(2 * (n - 1));
    const auto v = static_cast<TLangLochOld>(2 * (n - 1) + 1);
    EXPECT_EQ(LangLoecherToStored(TLangLoecher{}.Include(h)), 1 << h_bits[n - 1]) << n;
    EXPECT_EQ(LangLoecherToStored(TLangLoecher{}.Include(v)), 1 << v_bits[n - 1]) << n;
    EXPECT_EQ(LangLoecherFromStored(1 << h_bits[n - 1]), TLangLoecher{}.Include(h)) << n;
    EXPECT_EQ(LangLoecherFromStored(1 << v_bits[n - 1]), TLangLoecher{}.Include(v)) << n;
  }
  for (int n = 9; n <= 12; ++n) {
    EXPECT_EQ(LangLoecherToStored(TLangLoecher{}.Include(static_cast<TLangLochOld>(2 * (n - 1)))), 0);
  }
  // Bits above 15 of a stored value mean nothing.
  EXPECT_TRUE(LangLoecherFromStored(static_cast<int32_t>(0xFFFF0000u)).Empty());
  EXPECT_EQ(LangLoecherFromStored(0xFFFF).bits, 0xFFFFu);
}

// ---- concrete class ----------------------------------------------------------------

TEST_F(ParameterList, ConcreteValuesByClass) {
  // Product factors psi_c: a value per class, one of them below 1.0.
  const double psi[] = {0.9, 1.05, 1.1, 1.15, 1.2, 1.25, 1.3};
  // Ids 529 to 535 hold the factors. The 0.9 at 529 is expected nowhere in the table: C12/15 to
  // C20/25 give 1.0, then 1.05 at 530 goes to C25/30, and so on up to 1.3 at 535 for C50/60.
  for (int32_t k = 0; k < 7; ++k) duebel.SetDouble(529 + k, psi[k]);
  struct Case {
    std::u16string klasse;
    double fck_cube;
    double psi;
    int32_t eb;
  };
  const Case cases[] = {
      {u"C12/15", 15.0, 1.0, 27000},  {u"C16/20", 20.0, 1.0, 29000},  {u"C20/25", 25.0, 1.0, 30000},
      {u"C25/30", 30.0, 1.05, 31000}, {u"C30/37", 37.0, 1.1, 33000},  {u"C35/45", 45.0, 1.15, 34000},
      {u"C40/50", 50.0, 1.2, 35000},  {u"C45/55", 55.0, 1.25, 36000}, {u"C50/60", 60.0, 1.3, 37000},
  };
  for (const Case& c : cases) {
    // Start from other values so that a class left out would show.
    material.Setfck_cube(-1.0);
    material.SetPsiBeton(-1.0);
    material.SetEb(-1);
    material.SetBaustoffguete(c.klasse);
    SetBetonkennwerte(material, duebel);
    EXPECT_EQ(material.fck_cube(), c.fck_cube);
    EXPECT_EQ(material.PsiBeton(), c.psi);
    EXPECT_EQ(material.Eb(), c.eb);
  }
}

// The high class comes first, so a low class that wrote nothing would still show 60 and 37000.
TEST_F(ParameterList, LowConcreteClassesDoNotKeepThePreviousStrength) {
  material.SetBaustoffguete(u"C50/60");
  SetBetonkennwerte(material, duebel);
  ASSERT_EQ(material.fck_cube(), 60.0);
  material.SetBaustoffguete(u"C12/15");
  SetBetonkennwerte(material, duebel);
  EXPECT_EQ(material.fck_cube(), 15.0);
  EXPECT_EQ(material.Eb(), 27000);
}

// The text has to match exactly: a class beyond the table, lower case, a trailing blank and the
// empty text leave strength, factor and modulus as they were, so the values set before stay in
// force.
TEST_F(ParameterList, UnknownConcreteClassChangesNothing) {
  material.Setfck_cube(33.0);
  material.SetPsiBeton(1.4);
  material.SetEb(12345);
  for (const char16_t* text : {u"C55/67", u"c20/25", u"C20/25 ", u""}) {
    material.SetBaustoffguete(text);
    SetBetonkennwerte(material, duebel);
    EXPECT_EQ(material.fck_cube(), 33.0);
    EXPECT_EQ(material.PsiBeton(), 1.4);
    EXPECT_EQ(material.Eb(), 12345);
  }
}

// ---- profile --------------------------------------------------------------------------

TEST_F(ParameterList, ProfileOutlineFollowsItsDirection) {
  // hp 80 along y and bp 42 along x around (10, -20).
  EXPECT_EQ(profil.SetBorderRect(10, -20), (TDoubleRect{-11.0, 20.0, 31.0, -60.0}));
  // Turned, the 80 lies along x, from 10 - 40 = -30 to 10 + 40 = 50, and the 42 along y, from -20
  // + 21 = 1 down to -20 - 21 = -41. The rectangle is given as left, top, right, bottom, with top
  // the larger y.
  profil.SetEinbaurichtung(false);
  EXPECT_EQ(profil.SetBorderRect(10, -20), (TDoubleRect{-30.0, 1.0, 50.0, -41.0}));
}

// ---- geometry type code ----------------------------------------------------------------

TEST(GeometryTypeCode, CodesFollowFormAndPattern) {
  // Rows are anchor patterns, columns are forms. The form picks the tens, and not in rising order:
  // the first row runs 1, 40, 70, 60, 50, 30. The rows for eight and twelve anchors add 100 to
  // such codes and have 110 and 111 for the first form. Of the two rows with six anchors, the one
  // with code 8 comes before the one with code 7.
  const int32_t expected[10][6] = {
      {1, 40, 70, 60, 50, 30},        {2, 41, 71, 61, 51, 31},       {3, 42, 72, 62, 52, 32}, {4, 46, 76, 66, 56, 36},
      {5, 47, 77, 67, 57, 37},        {6, 43, 73, 63, 53, 33},       {8, 49, 79, 69, 59, 39}, {7, 48, 78, 68, 58, 38},
      {110, 140, 170, 160, 150, 130}, {111, 141, 171, 161, 151, 131}};
  const TDuebelFamilie families[10] = {
      TDuebelFamilie::Single,   TDuebelFamilie::PairX, TDuebelFamilie::PairY,           TDuebelFamilie::RowX3,
      TDuebelFamilie::ColumnY3, TDuebelFamilie::Four,  TDuebelFamilie::SixThreeColumns, TDuebelFamilie::SixTwoColumns,
      TDuebelFamilie::Eight,    TDuebelFamilie::Twelve};
  for (int32_t g = dg_1; g <= dg_12; ++g) {
    for (int32_t f = afRechteck; f <= afEllipse; ++f) {
      // The way there and back: the code is made from form and pattern, and the family read from
      // it must be that pattern again whichever form was used.
      const int32_t code = GeometrieTypCode(f, g);
      EXPECT_EQ(code, expected[g][f]) << g << "/" << f;
      EXPECT_EQ(DuebelFamilie(code), families[g]) << code;
    }
  }
  // An index out of range gives 1, which is also the code of a single anchor on the first form, so
  // the result does not reveal the bad input.
  EXPECT_EQ(GeometrieTypCode(6, 0), 1);
  EXPECT_EQ(GeometrieTypCode(0, 10), 1);
  EXPECT_EQ(GeometrieTypCode(-1, 3), 1);
}

// The triangles, codes 14, 15, 24 and 25 here, are not among the ten patterns tested with
// GeometrieTypCode above. Codes without a pattern, such as 18 or -1, give None and a count of 0.
TEST(GeometryTypeCode, CodesTheMainProgramNeverWritesHaveFamilies) {
  struct Case {
    int32_t code;
    TDuebelFamilie family;
    int32_t count;
  };
  const Case cases[] = {
      {10, TDuebelFamilie::Single, 1},
      {100, TDuebelFamilie::Single, 1},
      {11, TDuebelFamilie::PairX, 2},
      {22, TDuebelFamilie::PairY, 2},
      {13, TDuebelFamilie::Four, 4},
      {14, TDuebelFamilie::TriangleTop, 3},
      {24, TDuebelFamilie::TriangleTop, 3},
      {15, TDuebelFamilie::TriangleBottom, 3},
      {25, TDuebelFamilie::TriangleBottom, 3},
      {16, TDuebelFamilie::SixTwoColumns, 6},
      {17, TDuebelFamilie::SixThreeColumns, 6},
      {26, TDuebelFamilie::RowX3, 3},
      {27, TDuebelFamilie::ColumnY3, 3},
      {120, TDuebelFamilie::Eight, 8},
      {121, TDuebelFamilie::Twelve, 12},
      {18, TDuebelFamilie::None, 0},
      {34, TDuebelFamilie::None, 0},
      {101, TDuebelFamilie::None, 0},
      {-1, TDuebelFamilie::None, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DuebelFamilie(c.code), c.family) << c.code;
    EXPECT_EQ(DuebelAnzahl(DuebelFamilie(c.code)), c.count) << c.code;
  }
}

}  // namespace
}  // namespace velta::design

namespace velta::design {
namespace {

using namespace DLLDatenstruktur;

// Named properties write their id with their kind: what another deliverable
// reads by id and kind.
TEST_F(ParameterList, NamedValuesUseTheirIdsAndKinds) {
  // Set by name here and read by id and kind below, so a setter and getter that agree on a wrong
  // id are still caught.
  duebel.Sethef(85);
  duebel.Sete1(12);
  duebel.Sethnom(90);
  duebel.Setlf(70);
  duebel.Sethefmax(200);
  duebel.SetKlemmung(true);
  duebel.SetDurchgangslochOk(true);
  duebel.SetAlternativBetonausbruch(true);
  duebel.SetNrks(30.5);      // kN
  duebel.SetMrks0(60.0);     // N·m
  duebel.SetVrksfi120(1.5);  // kN
  duebel.SetGammaMsp_Wasser(2.1);
  duebel.SetTauRk_120_72_Wasser_ucr(7.5);
  duebel.Setmind_TR029(u"2*HEF");
  duebel.SetScrsp_TR029_h(u"2*CCRSP");
  material.SetFeuer(90);
  material.SetFloodedBoreHole(true);
  material.SetBaustoffguete(u"C30/37");
  // The same id 632 as hefmax of the anchor list, with 300 against 200: an id is unique only
  // within its item.
  geometrie.Sethefmax(300);
  geometrie.Setd5(40);
  profil.Setbp(120.0);

  struct IntCase {
    TUniversalObject* o;
    int32_t id;
    int32_t v;
  };
  for (const IntCase& c : std::vector<IntCase>{{duebel.UniObject(), 402, 85},
                                               {duebel.UniObject(), 404, 12},
                                               {duebel.UniObject(), 457, 90},
                                               {duebel.UniObject(), 453, 70},
                                               {duebel.UniObject(), 632, 200},
                                               {material.UniObject(), 220, 90},
                                               {geometrie.UniObject(), 632, 300},
                                               {geometrie.UniObject(), 159, 40}}) {
    int32_t v = 0;
    ASSERT_NE(store::GetShortProp_LongInt(c.o, c.id, v), nullptr) << c.id;
    EXPECT_EQ(v, c.v) << c.id;
  }
  struct BoolCase {
    TUniversalObject* o;
    int32_t id;
  };
  for (const BoolCase& c : std::vector<BoolCase>{{duebel.UniObject(), 408},
                                                 {duebel.UniObject(), 409},
                                                 {duebel.UniObject(), 630},
                                                 {material.UniObject(), 228}}) {
    bool v = false;
    ASSERT_NE(store::GetShortProp_Boolean(c.o, c.id, v), nullptr) << c.id;
    EXPECT_TRUE(v) << c.id;
  }
  struct DoubleCase {
    TUniversalObject* o;
    int32_t id;
    double v;
  };
  for (const DoubleCase& c : std::vector<DoubleCase>{{duebel.UniObject(), 413, 30.5},
                                                     {duebel.UniObject(), 423, 60.0},
                                                     {duebel.UniObject(), 619, 1.5},
                                                     {duebel.UniObject(), 641, 2.1},
                                                     {duebel.UniObject(), 658, 7.5},
                                                     {profil.UniObject(), 301, 120.0}}) {
    double v = 0;
    ASSERT_NE(store::GetShortProp_Double(c.o, c.id, v), nullptr) << c.id;
    EXPECT_EQ(v, c.v) << c.id;
  }
  std::u16string text;
  ASSERT_NE(store::GetShortProp_Text(duebel.UniObject(), 631, text), nullptr);
  EXPECT_EQ(text, u"2*HEF");
  ASSERT_NE(store::GetShortProp_Text(duebel.UniObject(), 644, text), nullptr);
  EXPECT_EQ(text, u"2*CCRSP");
  ASSERT_NE(store::GetShortProp_Text(material.UniObject(), 215, text), nullptr);
  EXPECT_EQ(text, u"C30/37");
}

}  // namespace
}  // namespace velta::design
