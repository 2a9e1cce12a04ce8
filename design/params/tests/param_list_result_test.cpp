/*
 * Pins how the calculation result is laid out in the object list: which ids and kinds its values
 * have, which child objects hang below it and how the typed views reach them. Views of the same
 * object share one node, so the tests write through a view and read back by id, through a second
 * view or after an image round trip. Verification objects appear when a writable view asks for
 * them, and compile-time checks keep const and reading views from making them. Views without a
 * node read zero values and ignore writes.
 */
#include "design/params/param_list_result.h"

#include <gtest/gtest.h>

#include <concepts>
#include <type_traits>
#include <utility>
#include <vector>

#include "design/params/common_types.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"

namespace velta::design {
namespace {

using namespace DLLDatenstruktur;
using namespace CommonTypes;
using store::TUniversalList;
using store::TUniversalObject;

// Gives each test a new list with a result item created alone, without the other parameter items.
// The list is declared before the view because the view is built from its address, and
// CreateErgebnis must return 0 or the test body is not run.
struct ResultItem : ::testing::Test {
  TUniversalList list{nullptr};
  TErgebnisOld ergebnis{&list};
  void SetUp() override { ASSERT_EQ(ergebnis.CreateErgebnis(), 0); }
};

TEST_F(ResultItem, CreatedWithThreeChildrenAndEveryValueZero) {
  TUniversalObject* item = ergebnis.UniObject();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ID(), 107);
  EXPECT_EQ(item->Name(), u"Ergebnis");
  TUniversalList* children = item->ChildList();
  ASSERT_NE(children, nullptr);
  ASSERT_EQ(children->Count(), 3);
  const int32_t ids[] = {201, 202, 700};
  const char16_t* names[] = {u"Zuglast", u"Querlast", u"Interaktion"};
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(children->GetItem(k)->ID(), ids[k]);
    EXPECT_EQ(children->GetItem(k)->TypID(), ids[k]);
    EXPECT_EQ(children->GetItem(k)->Name(), names[k]);
  }
  EXPECT_EQ(ergebnis.Zuglast().UniObject(), children->GetItem(0));
  EXPECT_EQ(ergebnis.Querlast().UniObject(), children->GetItem(1));
  EXPECT_EQ(ergebnis.Interaktion_().UniObject(), children->GetItem(2));

  // Every value exists and reads 0.
  for (int32_t id : {203, 424, 607, 609, 618, 636, 663, 687, 688, 806, 864, 920, 982, 989}) {
    // A missing value would read 0 as well, so its presence is checked by id, apart from its
    // value.
    EXPECT_NE(store::FindShortProp(item, id), nullptr) << id;
  }
  EXPECT_EQ(ergebnis.MaxAuslastung(), 0.0);
  EXPECT_EQ(ergebnis.MaxH(), 0);
  EXPECT_EQ(ergebnis.VerfahrenInx(), 0);
  EXPECT_EQ(ergebnis.Massgebend(), 0);
  EXPECT_FALSE(ergebnis.NachweisPryoutEinzelduebel());
  EXPECT_EQ(ergebnis.SchwerpunktD(), (TDuebelPoint2D{}));
  // These are the ends of the id ranges for centroid series 3 to 6: 720 and 727 are the first and
  // last id for the force, 728 and 735 the first and last for the anchors.
  for (int32_t id : {720, 727, 728, 735}) EXPECT_NE(store::FindShortProp(item, id), nullptr) << id;
  // The four values actually used are not part of the item until written.
  for (int32_t id = 850; id <= 853; ++id) EXPECT_EQ(store::FindShortProp(item, id), nullptr) << id;
}

// Clear resets the result but leaves the four _erg values alone. Each of them gets a different
// number, so a mix-up between them would show. Index 6 is the last centroid series, which shows
// that the reset reaches the end of the range.
TEST_F(ResultItem, ClearKeepsTheValuesActuallyUsed) {
  ergebnis.SetNrks_erg(1.0);
  ergebnis.SetNrkp_erg(2.0);
  ergebnis.SetVrks_erg(3.0);
  ergebnis.SetMrks_erg(4.0);
  ergebnis.SetMaxAuslastung(95.0);
  ergebnis.SetPsisnp(0.7);
  ergebnis.SetMaxH(12);
  ergebnis.SetMassgebend(2);
  ergebnis.SetVerfahrenInx(8);
  ergebnis.SetNachweisPryoutEinzelduebel(true);
  ergebnis.SetSchwerpunktZugduebel(6, {5, 6});
  ergebnis.Clear();
  EXPECT_EQ(ergebnis.Nrks_erg(), 1.0);
  EXPECT_EQ(ergebnis.Nrkp_erg(), 2.0);
  EXPECT_EQ(ergebnis.Vrks_erg(), 3.0);
  EXPECT_EQ(ergebnis.Mrks_erg(), 4.0);
  EXPECT_EQ(ergebnis.MaxAuslastung(), 0.0);
  EXPECT_EQ(ergebnis.Psisnp(), 0.0);
  EXPECT_EQ(ergebnis.MaxH(), 0);
  EXPECT_EQ(ergebnis.Massgebend(), 0);
  EXPECT_EQ(ergebnis.VerfahrenInx(), 0);
  EXPECT_FALSE(ergebnis.NachweisPryoutEinzelduebel());
  EXPECT_EQ(ergebnis.GetSchwerpunktZugduebel(6), (TDuebelPoint2D{}));
}

// MaxH is stored as a 32-bit integer, Massgebend and VerfahrenInx as single bytes, the other two
// values as doubles. A reader on the other side asks by id and kind, so changing a kind breaks it
// even while the named setter and getter still agree with each other.
TEST_F(ResultItem, ValuesOfTheirOwnKind) {
  ergebnis.SetMaxH(14);
  ergebnis.SetMassgebend(3);
  ergebnis.SetVerfahrenInx(8);
  uint8_t byte = 0;
  ASSERT_NE(store::GetShortProp_Byte(ergebnis.UniObject(), 999, byte), nullptr);
  EXPECT_EQ(byte, 8);
  ASSERT_NE(store::GetShortProp_Byte(ergebnis.UniObject(), 972, byte), nullptr);
  EXPECT_EQ(byte, 3);
  int32_t integer = 0;
  ASSERT_NE(store::GetShortProp_LongInt(ergebnis.UniObject(), 609, integer), nullptr);
  EXPECT_EQ(integer, 14);
  ergebnis.SetInteraktion(88.5);
  EXPECT_EQ(ergebnis.GetDouble(203), 88.5);
  ergebnis.SetVsdg_Betonkantenbruch4(7.0);
  EXPECT_EQ(ergebnis.GetDouble(982), 7.0);
}

// The ids follow no single formula. Series 0 has 603 to 606, series 1 and 2 share 500 to 507, and
// series 3 to 6 use blocks of four from 720: for i = 5 the force x is 720 + (5 - 3) = 722, then
// 726, 730 and 734 for force y, anchor x and anchor y.
TEST_F(ResultItem, CentroidSeriesIds) {
  struct Case {
    int32_t i;
    int32_t kraft_x, kraft_y, duebel_x, duebel_y;
  };
  const Case cases[] = {{0, 603, 604, 605, 606}, {1, 500, 501, 504, 505}, {2, 502, 503, 506, 507},
                        {3, 720, 724, 728, 732}, {4, 721, 725, 729, 733}, {5, 722, 726, 730, 734},
                        {6, 723, 727, 731, 735}};
  for (const Case& c : cases) {
    // For i = 4 this gives (104, -104) for the force and (204, -204) for the anchors, so swapped
    // axes, quantities or series would be noticed.
    const TDuebelPoint2D kraft{100.0 + c.i, -100.0 - c.i};
    const TDuebelPoint2D duebel{200.0 + c.i, -200.0 - c.i};
    ergebnis.SetSchwerpunktZugkraft(c.i, kraft);
    ergebnis.SetSchwerpunktZugduebel(c.i, duebel);
    EXPECT_EQ(ergebnis.GetDouble(c.kraft_x), kraft.x) << c.i;
    EXPECT_EQ(ergebnis.GetDouble(c.kraft_y), kraft.y) << c.i;
    EXPECT_EQ(ergebnis.GetDouble(c.duebel_x), duebel.x) << c.i;
    EXPECT_EQ(ergebnis.GetDouble(c.duebel_y), duebel.y) << c.i;
    EXPECT_EQ(ergebnis.GetSchwerpunktZugkraft(c.i), kraft);
    EXPECT_EQ(ergebnis.GetSchwerpunktZugduebel(c.i), duebel);
  }
  // Only 0 to 6 are series. A write to 7 or -1 has to leave the number of values unchanged, and
  // reading 7 gives the zero point.
  const int32_t before = ergebnis.UniObject()->ShortProps()->Count();
  ergebnis.SetSchwerpunktZugkraft(7, {1, 1});
  ergebnis.SetSchwerpunktZugduebel(-1, {1, 1});
  EXPECT_EQ(ergebnis.UniObject()->ShortProps()->Count(), before);
  EXPECT_EQ(ergebnis.GetSchwerpunktZugkraft(7), (TDuebelPoint2D{}));
}

TEST_F(ResultItem, VerificationObjectsAreMadeOnFirstAccess) {
  TZuglast zug = ergebnis.Zuglast();
  TSpalten spalten = zug.GetSpalten();
  ASSERT_TRUE(spalten);
  TUniversalObject* node = spalten.UniObject();
  EXPECT_EQ(node->TypID(), 1004);
  EXPECT_EQ(node->Name(), u"Spalten");
  // The id is merely a free one, below 0; the type id is what identifies the object under its
  // parent.
  EXPECT_LT(node->ID(), 0);
  EXPECT_EQ(zug.GetSpalten().UniObject(), node);
  EXPECT_EQ(zug.UniObject()->ChildList()->Count(), 1);
  // Every access sets the name again.
  node->SetName(u"x");
  zug.GetSpalten();
  EXPECT_EQ(node->Name(), u"Spalten");
  // A second object gets another free id.
  EXPECT_NE(zug.GetStahlversagen().UniObject()->ID(), node->ID());
}

// What a view V offers to change its node: a setter, a verification made,
// or the node itself, writable.
template <typename V>
concept ChangesItsNode = requires(V v) {
  // One fulfilled alternative is enough: a verification view offers the setter, a load view
  // GetChildObject. For a const V the parameter is const as well, and a const TUniversalObject*
  // does not convert to the writable pointer.
  v.SetBetaN(1.0);
}
|| requires(V v) { v.GetChildObject(TypID_Spalten); }
|| requires(V v) {
  { v.UniObject() } -> std::convertible_to<TUniversalObject*>;
};
// A reader offers none of it, nor does a writable view held const, and a
// writable view is made only over a writable node; the checks see what they
// look for in the writable views.
static_assert(!ChangesItsNode<const TZuglast&> && !ChangesItsNode<TZuglastLesen>);
static_assert(!ChangesItsNode<const TSpalten&> && !ChangesItsNode<TSpaltenLesen>);
// Constness has to carry over: what a const view hands out must itself be a view that only reads.
static_assert(!ChangesItsNode<decltype(std::declval<const TZuglast&>().GetSpalten())>);
static_assert(!ChangesItsNode<decltype(std::declval<const TErgebnisOld&>().Zuglast())>);
static_assert(ChangesItsNode<TZuglast> && ChangesItsNode<TSpalten>);
static_assert(!std::is_constructible_v<TZuglast, const TUniversalObject*>);
static_assert(!std::is_constructible_v<TSpalten, TSpaltenLesen>);

// A const view only reads: a verification it has not got reads 0 and
// False, and its children stay as they were; what a writable view wrote, it
// reads.
TEST_F(ResultItem, AConstViewReadsTheVerificationsWithoutMakingThem) {
  const TZuglast zug = ergebnis.Zuglast();
  const TQuerlast quer = ergebnis.Querlast();
  const auto children = [](const TUniversalObject* node) { return node->ChildList() ? node->ChildList()->Count() : 0; };
  EXPECT_EQ(zug.GetSpalten().BetaN(), 0.0);
  EXPECT_FALSE(zug.GetStahlversagen().IsRelevant());
  EXPECT_EQ(quer.GetPryoutG().VSdg(), 0.0);
  EXPECT_FALSE(quer.GetBetonkantenbruch().IsRelevant_oben());
  EXPECT_EQ(children(zug.UniObject()), 0);
  EXPECT_EQ(children(quer.UniObject()), 0);

  // The writable view is a temporary, yet zug sees the 42 because both refer to the same node.
  ergebnis.Zuglast().GetSpalten().SetBetaN(42.0);
  EXPECT_EQ(zug.GetSpalten().BetaN(), 42.0);
  EXPECT_EQ(children(zug.UniObject()), 1);
}

// Type ids 1001 to 1005 are used under both loads for different verifications, so a type id means
// something only together with its parent. Filling the table already creates all ten objects.
TEST_F(ResultItem, VerificationGettersTypeIdsAndNames) {
  TZuglast zug = ergebnis.Zuglast();
  TQuerlast quer = ergebnis.Querlast();
  struct Case {
    TUniversalObject* node;
    int32_t typ;
    const char16_t* name;
  };
  const Case cases[] = {
      {zug.GetStahlversagen().UniObject(), 1001, u"Stahlversagen"},
      {zug.GetHerausziehen().UniObject(), 1002, u"Herausziehen"},
      {zug.GetBetonausbruch().UniObject(), 1003, u"Betonausbruch"},
      {zug.GetSpalten().UniObject(), 1004, u"Spalten"},
      {zug.GetHerausziehenUndBetonausbruch().UniObject(), 1005, u"HerausziehenUndBetonausbruch"},
      {quer.GetStahlversageMitHebelarm().UniObject(), 1001, u"StahlversagenMitHebelarm"},
      {quer.GetStahlversageOhneHebelarm().UniObject(), 1002, u"StahlversagenOhneHebelarm"},
      {quer.GetBetonkantenbruch().UniObject(), 1003, u"Betonkantenbruch"},
      {quer.GetPryoutD().UniObject(), 1004, u"Pryout Einzeldübel"},
      {quer.GetPryoutG().UniObject(), 1005, u"Pryout Dübelgruppe"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.node, nullptr);
    EXPECT_EQ(c.node->TypID(), c.typ);
    EXPECT_EQ(c.node->Name(), c.name);
  }
  EXPECT_EQ(zug.UniObject()->ChildList()->Count(), 5);
  EXPECT_EQ(quer.UniObject()->ChildList()->Count(), 5);
}

TEST_F(ResultItem, VerificationValuesById) {
  TQuerlast quer = ergebnis.Querlast();
  TBetonkantenbruch kante = quer.GetBetonkantenbruch();
  kante.SetPsireV(1.2);
  kante.Setc1_links(150.0);
  kante.SetVRkc0_rechts(2.0);
  kante.SetBetaV_oben(55.0);
  kante.SetBeta_unten(0.25);
  kante.SetIsRelevant_rechts(true);
  kante.SetIsRelevant(true);
  EXPECT_EQ(kante.GetDouble(1006), 1.2);
  // Values per edge lie in blocks of their own: the samples show 2001 for left, 3002 for right,
  // 5012 for top and 4014 for bottom.
  EXPECT_EQ(kante.GetDouble(2001), 150.0);
  EXPECT_EQ(kante.GetDouble(3002), 2.0);
  EXPECT_EQ(kante.GetDouble(5012), 55.0);
  EXPECT_EQ(kante.GetDouble(4014), 0.25);
  EXPECT_TRUE(kante.GetBoolean(10002));
  EXPECT_FALSE(kante.IsRelevant_links());
  EXPECT_TRUE(kante.GetBoolean(2000));

  TPryoutD d = quer.GetPryoutD();
  TPryoutG g = quer.GetPryoutG();
  d.SetVSdh(10.0);
  g.SetVSdg(20.0);
  d.SetNRkc0(3.0);
  EXPECT_EQ(d.GetDouble(2001), 10.0);
  EXPECT_EQ(g.GetDouble(2001), 20.0);
  EXPECT_EQ(d.GetDouble(1012), 3.0);

  TStahlversagenMitHebelarm mit = quer.GetStahlversageMitHebelarm();
  mit.SetGammaMs(1.25);
  EXPECT_EQ(mit.GetDouble(1011), 1.25);

  THerausziehenUndBetonausbruch hb = ergebnis.Zuglast().GetHerausziehenUndBetonausbruch();
  hb.SeteN_y(-4.0);
  hb.Setd(12.0);
  EXPECT_EQ(hb.GetDouble(1018), -4.0);
  EXPECT_EQ(hb.GetDouble(1002), 12.0);
  EXPECT_EQ(hb.GetDouble(1001), 0.0);

  TInteraktion inter = ergebnis.Interaktion_();
  inter.SetBeta2(0.9);
  inter.SetStahlversagenMassgebend(true);
  EXPECT_EQ(inter.GetDouble(1005), 0.9);
  EXPECT_TRUE(inter.GetBoolean(1006));
  // The interaction values sit on the child 700 itself.
  EXPECT_EQ(inter.UniObject()->ID(), 700);

  // A default view is bound to nothing.
  TNachweis none;
  EXPECT_FALSE(none);
  none.SetDouble(1001, 1.0);
  EXPECT_EQ(none.GetDouble(1001), 0.0);
  EXPECT_EQ(CommonTypes::TZuglast().GetChildObject(1001), nullptr);
}

// The result item crosses to the libraries as part of the list image: what one
// side writes, the other reads at the same ids after a round trip, and the
// verification objects of one run stay when another run adds its own.
TEST(ResultItemImage, SurvivesTheImageRoundTrip) {
  TUniversalList list(nullptr);
  // Builds the whole parameter list, with the result item as one of seven. Unlike CreateErgebnis
  // alone it sets VerfahrenInx to 3, which the copy must show below.
  CreateParameterListItems(list);
  {
    TErgebnisOld e(&list);
    e.LoadErgebnisFromUniList(&list);
    e.Zuglast().GetHerausziehen().SetBetaN(42.0);
    e.SetMaxAuslastung(42.0);
    e.SetSchwerpunktZugkraft(1, {3.5, -2.5});
  }
  const std::vector<uint8_t> image = list.SaveTo_OleVariant(false, u"", 0);
  TUniversalList copy(nullptr);
  ASSERT_EQ(copy.LoadFrom_OleVariant(image, u""), 0);
  TErgebnisOld e(&copy);
  e.LoadErgebnisFromUniList(&copy);
  ASSERT_TRUE(e.IsBound());
  EXPECT_EQ(e.VerfahrenInx(), 3);
  EXPECT_EQ(e.MaxAuslastung(), 42.0);
  EXPECT_EQ(e.GetSchwerpunktZugkraft(1), (TDuebelPoint2D{3.5, -2.5}));
  // The new verification becomes a sibling of the one that came with the image, hence the 42 is
  // still there and the count is 2.
  e.Zuglast().GetHerausziehenUndBetonausbruch().SetBetaN(7.0);
  EXPECT_EQ(e.Zuglast().GetHerausziehen().BetaN(), 42.0);
  EXPECT_EQ(e.Zuglast().UniObject()->ChildList()->Count(), 2);
}

// Only child 202 is created by hand. The result still binds, the views on the two absent children
// stay unbound, and asking an unbound view for a verification gives a view without a node.
TEST(ResultItemImage, MissingChildrenLeaveTheirViewsUnbound) {
  TUniversalList list(nullptr);
  TUniversalObject* item = list.NewItem(107, 0, 107, u"Ergebnis");
  item->PrepareChildList()->NewItem(202, 0, 202, u"Querlast");
  TErgebnisOld e(&list);
  e.LoadErgebnisFromUniList(&list);
  EXPECT_TRUE(e.IsBound());
  EXPECT_FALSE(e.Zuglast());
  EXPECT_TRUE(e.Querlast());
  EXPECT_FALSE(e.Interaktion_());
  EXPECT_EQ(e.Zuglast().GetSpalten().UniObject(), nullptr);
}

}  // namespace
}  // namespace velta::design
