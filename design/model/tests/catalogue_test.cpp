/*
 * Checks how catalogue records store, derive and look up their values: four-part texts packed into
 * one string, numbers as text, anchor sizes, formula values, and lists that create, copy and find
 * records by GUID. The record tests add a record to a list, set fields by id through the returned
 * view and read the result back through a named getter. Nothing is loaded from outside, so each
 * expected value follows from what the test itself set.
 */
#include "design/model/catalogue.h"

#include <gtest/gtest.h>

namespace velta::design {
namespace catalogue_test {

TEST(Multilang, SplitAndJoin) {
  struct Fall {
    std::u16string stored;
    TText parts;
  };
  // The result has exactly four parts: missing ones are empty and those past the fourth are
  // dropped, so six stored parts keep only 1 to 4.
  const Fall faelle[] = {
      {u"A|ö|B|ö||ö|D", {u"A", u"B", u"", u"D"}},
      {u"nur deutsch", {u"nur deutsch", u"", u"", u""}},
      {u"", {u"", u"", u"", u""}},
      {u"1|ö|2|ö|3|ö|4|ö|5|ö|6", {u"1", u"2", u"3", u"4"}},
      {u"|ö|", {u"", u"", u"", u""}},
      // "|o|" and a lone "ö" are no separators; the pattern is literal.
      {u"a|o|b|ö|c.ö", {u"a|o|b", u"c.ö", u"", u""}},
      {u"Дюбел|ö|anchor", {u"Дюбел", u"anchor", u"", u""}},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(SplitMultilang(f.stored), f.parts);
  }
  EXPECT_EQ(JoinMultilang({u"A", u"B", u"", u"D"}), u"A|ö|B|ö||ö|D");
  EXPECT_EQ(JoinMultilang(SplitMultilang(u"A|ö|B|ö||ö|D")), u"A|ö|B|ö||ö|D");
  // Joining writes all three separators even for empty parts, so a plain text without separators
  // does not come back unchanged from split and join.
  EXPECT_EQ(JoinMultilang(TText{}), u"|ö||ö||ö|");
}

TEST(Multilang, ToleratesLoneSurrogates) {
  std::u16string s = u"x|ö|y";
  // A high surrogate with no low one after it makes the string invalid UTF-16; the separator
  // behind it must still be found.
  s.insert(s.begin(), static_cast<char16_t>(0xD800));
  const TText t = SplitMultilang(s);
  EXPECT_EQ(t[1], u"y");
}

class DuebelTest : public ::testing::Test {
 protected:
  TDuebelListe liste;
};

TEST_F(DuebelTest, SizeText) {
  TDuebel h = liste.AddDuebel();
  h.SetTyp(dtHinterschnitt);
  h.SetDouble(DuebelId::d, 10);
  h.SetDouble(DuebelId::do_, 14);
  TDuebel b = liste.AddDuebel();
  b.SetTyp(dtVerbund);
  b.SetMaterial(CommonTypes::mtBSt500S);
  b.SetDouble(DuebelId::d, 12);
  TDuebel m = liste.AddDuebel();
  m.SetTyp(dtSpreizKraft);
  m.SetDouble(DuebelId::d, 8);
  EXPECT_EQ(h.DuebelGroesse(), u"Ø10/14");
  EXPECT_EQ(b.DuebelGroesse(), u"Ø12");
  EXPECT_EQ(m.DuebelGroesse(), u"M8");
  platform::UniFormatSettings komma;
  komma.DecimalSeparator = u',';
  m.SetDouble(DuebelId::d, 8.5);
  EXPECT_EQ(m.DuebelGroesse(komma), u"M8,5");
}

TEST(AllgemeineZahl, GeneralFormat) {
  EXPECT_EQ(AllgemeineZahl(10, u','), u"10");
  EXPECT_EQ(AllgemeineZahl(120, u','), u"120");
  EXPECT_EQ(AllgemeineZahl(48.3, u','), u"48,3");
  EXPECT_EQ(AllgemeineZahl(-0.25, u'.'), u"-0.25");
  EXPECT_EQ(AllgemeineZahl(1e20, u'.'), u"1E20");
  // In doubles the sum is 0.30000000000000004, so the text must be rounded to fewer than 17
  // digits.
  EXPECT_EQ(AllgemeineZahl(0.1 + 0.2, u'.'), u"0.3");
}

TEST_F(DuebelTest, FormulaValuesAndPartialFactor) {
  TDuebel d = liste.AddDuebel();
  d.SetDouble(DuebelId::hef, 80);
  d.SetString(DuebelId::ccrN_Formel, u"1.5 * HEF");
  d.SetString(DuebelId::scrN_Formel, u"3*hef");
  // Names match in any case, and hef is 80: 1.5 * 80 = 120 and 3 * 80 = 240.
  EXPECT_DOUBLE_EQ(d.ccrN(), 120.0);
  EXPECT_DOUBLE_EQ(d.scrN(), 240.0);
  d.SetString(DuebelId::ccrN_Formel, u"");
  // An empty formula and an unparsable one both yield 0 instead of throwing.
  EXPECT_EQ(d.ccrN(), 0.0);
  d.SetString(DuebelId::ccrN_Formel, u"HEF * (");
  EXPECT_EQ(d.ccrN(), 0.0);
  const std::u16string namen[] = {u"hef", u"do"};
  const double werte[] = {100, 14};
  // Semicolons separate arguments: 100 + 2 * 14 = 128 exceeds 100.
  EXPECT_DOUBLE_EQ(GetFormelWert(u"MAX(100; HEF + 2*DO)", namen, werte), 128.0);

  d.SetDouble(DuebelId::GammaMp, 1.8);
  d.SetDouble(DuebelId::GammaMp_Wasser, 2.1);
  // The flag selects GammaMp_Wasser under bvTR029, but under bvETAG001CA it still gives 1.8.
  d.SetBemessungsverfahren(bvETAG001CA);
  EXPECT_EQ(d.Get_gammaMp(true), 1.8);
  d.SetBemessungsverfahren(bvTR029);
  EXPECT_EQ(d.Get_gammaMp(true), 2.1);
  EXPECT_EQ(d.Get_gammaMp(false), 1.8);
}

TEST_F(DuebelTest, AddAndCopyGiveNewIdsAndGuids) {
  TDuebel a = liste.AddDuebel();
  a.SetDouble(DuebelId::NRks, 29.0);
  a.SetString(DuebelId::KurzBezeichnung, u"SAMPLE");
  TDuebel c = liste.CopyDuebel(a);
  ASSERT_EQ(liste.Count(), 2);
  EXPECT_NE(a.GUID(), c.GUID());
  EXPECT_FALSE(c.GUID().IsNull());
  EXPECT_NE(a.UniObject()->ID(), c.UniObject()->ID());
  EXPECT_EQ(c.GetDouble(DuebelId::NRks), 29.0);
  EXPECT_EQ(c.KurzBezeichnung(), u"SAMPLE");
  EXPECT_EQ(liste.GetDuebelByGUID(c.GUID()), c);
  // A null GUID finds no record and gives an empty view.
  EXPECT_FALSE(liste.GetDuebelByGUID(Guid{}));
}

TEST(KatalogListen, LookupsByGuidKeepOrderAndSkipMissing) {
  TProduktListe liste;
  TProdukt a = liste.AddProdukt();
  TProdukt b = liste.AddProdukt();
  const Guid fremd = NewGuid();
  // Results follow the order asked for, not that of the list, and an unknown GUID leaves no gap: a
  // is asked third but returned second.
  const Guid guids[] = {b.GUID(), fremd, a.GUID()};
  const auto found = liste.GetProdukteByGUID(guids);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], b);
  EXPECT_EQ(found[1], a);
}

TEST(KatalogListen, ItemValues) {
  TZubehoerListe liste;
  TZubehoerteil z = liste.AddZubehoerteil();
  z.SetItemName(u"Ankerstange M12");
  EXPECT_EQ(z.UniObject()->Name(), u"Ankerstange M12");
  EXPECT_EQ(z.ItemName(), u"Ankerstange M12");
  // The stored 7 reads as pgNone rather than as a raw cast.
  z.SetInteger(DBItemId::ProduktGruppe, 7);
  EXPECT_EQ(z.ProduktGruppe(), pgNone);
  z.SetInteger(DBItemId::ProduktGruppe, 2);
  EXPECT_EQ(z.ProduktGruppe(), pgChemischeBefestigung);
  z.SetBezeichnung({u"Stange", u"rod", u"", u"stang"});
  EXPECT_EQ(z.GetString(DBItemId::Bezeichnung), u"Stange|ö|rod|ö||ö|stang");
  const Guid alt = z.GUID();
  z.NewGuid();
  EXPECT_NE(z.GUID(), alt);
  z.SetInteger(ZubehoerId::Material, CommonTypes::mtA4_70);
  EXPECT_EQ(z.Material(), CommonTypes::mtA4_70);
}

}  // namespace catalogue_test
}  // namespace velta::design
