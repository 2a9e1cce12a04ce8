// The one set of physical ranges and the check of a parameter list at the
// libraries' entries: the bounds and the meanings of 0, the texts of the
// messages, and which library checks which value.
#include "design/params/physical_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "design/params/param_list_result.h"
#include "objectstore/property.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"

namespace velta::design {
namespace physical_ranges_test {

using namespace DLLDatenstruktur;

// NaN compares false with every bound, so a range check passes it or refuses it depending on how
// its comparisons are written. The tests use it to pin down that it is refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Serves both as a value outside every bounded range and as the direction argument of nextafter,
// which steps to the neighbouring double.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Walks the whole table of rows and checks each one for consistency without running a library
// check, so a badly filled row shows up here rather than as a puzzling refusal in the tests
// further down.
TEST(PhysicalRanges, EveryRowOfTheListHasItsSourceAndABoundedRange) {
  // One set per library, holding the (item, id) pairs seen so far. Index k belongs to library bit
  // 1 << k.
  std::set<std::pair<int32_t, int32_t>> pro_bibliothek[3];
  for (const TListenWert& w : ListenWerte()) {
    SCOPED_TRACE(w.name);
    const TBereich& b = *w.bereich;
    EXPECT_GT(std::string(b.quelle).size(), 10u);
    EXPECT_GT(std::string(w.symbol).size(), 0u);
    EXPECT_NE(w.bibliotheken & bibAlle, 0);
    // A row that lists its values is not asked for usable bounds. A row without such a list must
    // have finite bounds with min strictly below max, because the bounds test below steps away
    // from both ends.
    if (b.werte.empty()) {
      EXPECT_LT(b.min, b.max);
      EXPECT_TRUE(std::isfinite(b.min) && std::isfinite(b.max));
    }
    // A value is checked once per library.
    for (int k = 0; k < 3; ++k) {
      // The mask may name several libraries: a row with mask 5 would be entered in sets 0 and 2
      // and left out of set 1.
      if (w.bibliotheken & (1 << k)) {
        // insert reports false in second when the pair is already there, so two rows that check
        // the same property for the same library fail here. The same pair may still appear in rows
        // for different libraries.
        EXPECT_TRUE(pro_bibliothek[k].insert({w.item, w.id}).second);
      }
    }
    // The fallback a library reads for a missing value is what it designs.
    if (w.item == TypID_Belastung &&
        (w.id == BelastungId::ShortTimeTemperature || w.id == BelastungId::LongTimeTemperature)) {
      // The last part of the temperature test depends on this number: with the property removed,
      // the check has to work with 20.
      EXPECT_EQ(w.fallback, 20);
    }
  }
}

TEST(PhysicalRanges, BoundsValuesAndTheMeaningOfZero) {
  struct Case {
    const TBereich* b;
    double v;
    bool inside;
  };
  // The values sit on both sides of each edge. Where 0 is allowed beside a range it is a single
  // extra point: for kBereichAbstand 0 and 1 pass while 0.4 between them does not. A range with
  // listed values accepts just those, so 45 minutes is refused although it lies between 30 and 60.
  // A tiny positive number such as 1e-300 is no substitute for the minimum.
  const Case cases[] = {
      {&kBereichLaenge, 1, true},
      {&kBereichLaenge, 0.999, false},
      {&kBereichLaenge, 4.9e-324, false},
      {&kBereichLaenge, 100000, true},
      {&kBereichLaenge, kNaN, false},
      {&kBereichAbstand, 0, true},
      {&kBereichAbstand, 0.4, false},
      {&kBereichAbstand, 1, true},
      {&kBereichFeuer, 0, true},
      {&kBereichFeuer, 90, true},
      {&kBereichFeuer, 45, false},
      {&kBereichFeuer, -1, false},
      {&kBereichFeuer, 2147483647, false},
      {&kBereichFeuerTr029, 0, true},
      {&kBereichFeuerTr029, 30, false},
      {&kBereichPsiBeton, 1, true},
      {&kBereichPsiBeton, 1.55, true},
      {&kBereichPsiBeton, 0, false},
      {&kBereichPsiBeton, -1, false},
      {&kBereichPsiBeton, 1e300, false},
      {&kBereichTeilsicherheit, 0, true},
      {&kBereichTeilsicherheit, 0.5, false},
      {&kBereichTeilsicherheit, 1, true},
      {&kBereichTeilsicherheit, 2.1, true},
      {&kBereichTeilsicherheit, 3.01, false},
      {&kBereichTeilsicherheit, kInf, false},
      {&kBereichWiderstand, 0, true},
      {&kBereichWiderstand, -29.3, false},
      {&kBereichWiderstand, 1e300, false},
      {&kBereichEinbindetiefe, 10000, true},
      {&kBereichEinbindetiefe, 10001, false},
      {&kBereichBauteildicke, 15000, true},
      // Member temperatures: a range from -40 °C up to the highest range of
      // the methods (120 °C short-term, 72 °C long-term).
      {&kBereichKurzzeitTemperatur, 45, true},
      {&kBereichKurzzeitTemperatur, 70, true},
      {&kBereichKurzzeitTemperatur, -40, true},
      {&kBereichKurzzeitTemperatur, -41, false},
      {&kBereichKurzzeitTemperatur, 120, true},
      {&kBereichKurzzeitTemperatur, 121, false},
      {&kBereichLangzeitTemperatur, 30, true},
      {&kBereichLangzeitTemperatur, -40, true},
      {&kBereichLangzeitTemperatur, -41, false},
      {&kBereichLangzeitTemperatur, 72, true},
      {&kBereichLangzeitTemperatur, 73, false},
      {&kBereichLage, -100000, true},
      {&kBereichLage, 100000, true},
      {&kBereichLage, 100001, false},
      {&kBereichLage, 1e300, false},
      {&kBereichStreckgrenze, 1e-300, false},
      {&kBereichStreckgrenze, 1, true},
  };
  // The source text and the value are printed on failure, since the table itself carries no name
  // for the case.
  for (const Case& c : cases) EXPECT_EQ(ImBereich(*c.b, c.v), c.inside) << c.b->quelle << ": " << c.v;
}

// Covers the three shapes of the text: a plain range, a range with 0 as a separate alternative,
// and a list of values. With an empty unit no stray space is left behind, as the GammaMs line
// shows.
TEST(PhysicalRanges, TheRangeTextsNameBoundsZeroAndValues) {
  EXPECT_EQ(BereichText(kBereichLaenge, "Dicke", "mm"), "1 mm <= Dicke <= 100000 mm");
  EXPECT_EQ(BereichText(kBereichTeilsicherheit, "GammaMs", ""), "GammaMs = 0 or 1 <= GammaMs <= 3");
  EXPECT_EQ(BereichText(kBereichFeuer, "Feuer", "min"), "Feuer one of 0, 30, 60, 90, 120 min");
  // Non-finite values need a fixed text too, because a refused NaN or infinity is written into the
  // message like any other number.
  EXPECT_EQ(ZahlText(kNaN), "nan");
  EXPECT_EQ(ZahlText(kInf), "inf");
  EXPECT_EQ(ZahlText(-kInf), "-inf");
}

// A parameter list with all items and a valid anchor item for both methods.
struct Liste {
  store::TUniversalList list{nullptr};
  // The items have to exist before the anchor wrapper is loaded from the list. The setters then
  // write through to the list, which is what the check reads; the wrapper itself is gone when the
  // constructor ends.
  Liste() {
    CreateParameterListItems(list);
    TDuebelList d(&list);
    d.LoadDuebelListFromUniList(&list);
    d.Sethef(80);
    d.Sethefmax(200);
    d.SetScrn(240);
    d.SetCcrn(120);
    d.Setmind(100);
    d.Setdnom(12);
    d.Setlf(80);
    d.SetBohrernenndurchmesser(14);
  }
  // An empty string means that the given library found nothing to refuse.
  std::string Fehler(TBibliothek b) const { return ListenWertAusserhalb(list, b).text; }
};

// Each case spoils one value in an otherwise valid list and states for all three libraries whether
// they refuse it. A library that does not read the value must accept the list, so both a missing
// check and a surplus one fail.
TEST(PhysicalRanges, EachLibraryChecksTheValuesItReads) {
  {
    const Liste l;
    // The baseline: the untouched list passes everywhere. Without this a refusal in the cases
    // below could come from some other value.
    for (TBibliothek b : {bibPlatte, bibEtag, bibTr029}) EXPECT_EQ(l.Fehler(b), "") << static_cast<int>(b);
  }
  struct Case {
    const char* was;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*setze)(store::TUniversalList&);
    bool platte, etag, tr029;  // which library refuses it
    // A part of the message that must occur in it, not necessarily the whole of it.
    const char* text;
  };
  const Case cases[] = {
      {"a bond strength below 0 (TR 029 only)",
       [](store::TUniversalList& l) {
         TDuebelList d(&l);
         d.LoadDuebelListFromUniList(&l);
         d.SetTauRk_80_50_Wasser_ucr(-1);
       },
       false, false, true,
       "the value TauRk_80_50_Wasser_ucr = -1 N/mm2 lies outside its physical range 0 N/mm2 <= "
       "TauRk_80_50_Wasser_ucr <= 60 N/mm2"},
      {"a fire duration of 30 (no fire design in TR 029)",
       [](store::TUniversalList& l) {
         TMaterial m(&l);
         m.LoadMaterialFromUniList(&l);
         // 30 is one of the listed durations of kBereichFeuer but not of kBereichFeuerTr029, which
         // accepts 0 alone. The same stored value therefore passes one design method and fails the
         // other.
         m.SetFeuer(30);
       },
       false, false, true, "the fire duration Feuer = 30 min lies outside its physical range Feuer one of 0 min"},
      {"a concrete factor of 0 (both design methods)",
       [](store::TUniversalList& l) {
         TMaterial m(&l);
         m.LoadMaterialFromUniList(&l);
         m.SetPsiBeton(0);
       },
       false, true, true, "the concrete factor PsiBeton = 0 lies outside its physical range"},
      {"a plate of 0.000001 mm (all three)",
       [](store::TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.Seth(0.000001);
       },
       true, true, true, "the plate thickness = 1e-06 mm lies outside its physical range 1 mm <= h <= 100000 mm"},
      {"a load point 200 m off the plate (the plate library)",
       [](store::TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.Setey(200000);
       },
       true, false, false, "the load point ey = 200000 mm"},
      {"an anchor 1e300 mm from the plate centre (all three)",
       [](store::TUniversalList& l) {
         TDuebelList d(&l);
         d.LoadDuebelListFromUniList(&l);
         // The index counts from 0 while the message counts from 1, so item 0 is reported as
         // anchor 1.
         d.GetItem(0).SetDPoint({1e300, 0});
       },
       true, true, true,
       "the position x of anchor 1 = 1e+300 mm lies outside its physical range -100000 mm <= x <= 100000 mm"},
      {"an anchor position stored as a whole number (all three)",
       [](store::TUniversalList& l) {
         TDuebelList d(&l);
         d.LoadDuebelListFromUniList(&l);
         store::TUniversalObject* anker = d.GetItem(0).UniObject();
         // The floating-point property has to go first so that the whole number takes its place
         // under the same ID. The value 5 would be a harmless position; the refusal rests on the
         // stored type alone.
         anker->ShortProps()->Remove_ByID(DuebelId::DPoint_y);
         store::SetShortProp_LongInt(anker, 5, DuebelId::DPoint_y);
       },
       true, true, true, "the position y of anchor 1 is not stored as a floating-point number"},
      {"a short-term temperature above every range of the methods (both design methods)",
       [](store::TUniversalList& l) {
         TBelastung b(&l);
         b.LoadBelastungFromUniList(&l);
         // One degree above the upper bound of 120. The plate library does not read the
         // temperatures and still accepts the list.
         b.SetShortTimeTemperature(121);
       },
       false, true, true,
       "the short-term temperature = 121 degrees C lies outside its physical range -40 degrees C <= "
       "ShortTimeTemperature <= 120 degrees C: no temperature range of the design methods covers it"},
      {"a member thickness stored as a floating-point number (all three)",
       [](store::TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         // The mirror image of the anchor case: here a whole-number property is replaced by a
         // floating-point one, and even 260.0, which has no fraction, is refused because of its
         // type.
         g.UniObject()->ShortProps()->Remove_ByID(GeometrieId::Dicke);
         store::SetShortProp_Double(g.UniObject(), 260.0, GeometrieId::Dicke);
       },
       true, true, true, "the member thickness is not stored as a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.was);
    // A fresh list for every case keeps one spoiled value from leaking into the next.
    Liste l;
    c.setze(l.list);
    const std::pair<TBibliothek, bool> erwartet[] = {{bibPlatte, c.platte}, {bibEtag, c.etag}, {bibTr029, c.tr029}};
    for (const auto& [b, refused] : erwartet) {
      const std::string f = l.Fehler(b);
      // Compares in both directions: a library marked false must return an empty text, and one
      // marked true a non-empty one.
      EXPECT_EQ(!f.empty(), refused) << static_cast<int>(b) << ": " << f;
      if (refused) {
        EXPECT_NE(f.find(c.text), std::string::npos) << f;
      }
    }
  }
  // A plate that the run designs is not checked.
  Liste l;
  TGeometrie g(&l.list);
  g.LoadGeometrieFromUniList(&l.list);
  // NaN is put in and seen to be refused first, which proves that the check is active. The list
  // then keeps the NaN, so the empty result after SetMitBemessungAP(true) can come only from that
  // flag.
  g.Seth(kNaN);
  EXPECT_NE(l.Fehler(bibPlatte), "");
  TMaterial m(&l.list);
  m.LoadMaterialFromUniList(&l.list);
  m.SetMitBemessungAP(true);
  EXPECT_EQ(l.Fehler(bibPlatte), "");
}

// Every row at the ends of its range (and each of its listed values, and 0
// where 0 is allowed) passes every library that reads it; one step beyond
// either end is refused by each of them, naming the value with the digits
// that show why it lies outside (never as the bound).
TEST(PhysicalRanges, EveryRowAtItsBoundsAndOneStepBeyondThroughEachLibrary) {
  // Writes the raw property by the IDs in the table row instead of going through the typed
  // wrappers, so that one function serves every row.
  const auto setze = [](store::TUniversalList& list, const TListenWert& w, double v) {
    // Rows that apply per anchor are stored in the children of the anchor list, so the search goes
    // for that list first and then steps down to a child.
    store::TUniversalObject* o = list.SearchObjectByID(w.jeAnker ? TypID_DuebelList : w.item, 0, false);
    // The fatal assertion returns from this lambda only, and it compiles because the lambda
    // returns void.
    ASSERT_NE(o, nullptr);
    if (w.jeAnker) o = o->ChildList()->GetItem(o->ChildList()->IndexOfID(1, 0));
    // The stored type must match the row. Otherwise the check would complain about the type and
    // the range would never be tested.
    if (w.ganzzahl) {
      store::SetShortProp_LongInt(o, static_cast<int32_t>(v), w.id);
    } else {
      store::SetShortProp_Double(o, v, w.id);
    }
  };
  int faelle = 0;
  for (const TListenWert& w : ListenWerte()) {
    const TBereich& b = *w.bereich;
    // The step for whole numbers and for listed values. Floating-point rows use nextafter instead,
    // the smallest step a double can make.
    const double schritt = 1.0;
    std::vector<double> innen(b.werte.begin(), b.werte.end()), aussen;
    if (b.werte.empty()) {
      // The lowest accepted value is the minimum itself or, where the minimum is excluded, the
      // first value above it.
      innen = {b.minErlaubt ? b.min : (w.ganzzahl ? b.min + schritt : std::nextafter(b.min, b.max)), b.max};
      if (b.nullErlaubt) innen.push_back(0.0);
      // The nearest refused value below. An excluded minimum is already outside, so no step is
      // needed.
      const double unten = !b.minErlaubt ? b.min : (w.ganzzahl ? b.min - schritt : std::nextafter(b.min, -kInf));
      // Where 0 is allowed, the step down may land on it and would be accepted. With a
      // whole-number minimum of 1, 1 - 1 gives 0, so -1 is used instead.
      aussen = {b.nullErlaubt && unten == 0 ? -schritt : unten,
                w.ganzzahl ? b.max + schritt : std::nextafter(b.max, kInf)};
    } else {
      // Relies on the listed values being in ascending order. For 0, 30, 60, 90, 120 this gives -1
      // and 121.
      aussen = {b.werte.front() - schritt, b.werte.back() + schritt};
    }
    for (TBibliothek bib : {bibPlatte, bibEtag, bibTr029}) {
      if ((w.bibliotheken & bib) == 0) continue;
      for (double v : innen) {
        Liste l;
        setze(l.list, w, v);
        // One value moves while the others stay, so a rule between two values can still object: a
        // short-term temperature of -40 is inside its range but may be below the unchanged
        // long-term one.
        const TListenFehler f = ListenWertAusserhalb(l.list, bib);
        // Inside its range; only a value it never lies below may refuse it.
        EXPECT_TRUE(!f || f.text.find(" lies below ") != std::string::npos)
            << w.name << " = " << v << " in library " << static_cast<int>(bib) << ": " << f.text;
        ++faelle;
      }
      for (double v : aussen) {
        Liste l;
        setze(l.list, w, v);
        const TListenFehler f = ListenWertAusserhalb(l.list, bib);
        // The error points at the table row itself, so comparing addresses shows that this row was
        // refused and not another one.
        EXPECT_EQ(f.wert, &w) << w.name << " = " << v << " in library " << static_cast<int>(bib) << ": " << f.text;
        // Rebuilds the central part of the message from the row. The unit and the space before it
        // are left out together when the unit is empty.
        const std::string wert = " = " + ZahlText(v) + (*w.einheit ? std::string(" ") + w.einheit : "") +
                                 " lies outside its physical range " + BereichText(b, w.symbol, w.einheit);
        EXPECT_NE(f.text.find(wert), std::string::npos) << f.text;
        EXPECT_EQ(std::strtod(ZahlText(v).c_str(), nullptr), v);
        // A value one double above the maximum must not print like the maximum, or the message
        // would contradict itself.
        EXPECT_NE(ZahlText(v), ZahlText(b.max));
        ++faelle;
      }
    }
  }
  std::cout << "[ range cases ] " << faelle << " at the bounds and one step beyond, through each library\n";
  // A floor for the number of cases, since loops over an empty or shrunken table would otherwise
  // pass without testing anything.
  EXPECT_GT(faelle, 600);
}

// Member temperatures are a range: any pair that a temperature range of the
// methods covers is designed (with the next range that covers it), the
// short-term temperature never below the long-term one; the rest is refused
// by both design libraries, saying why. The plate library reads neither.
TEST(PhysicalRanges, MemberTemperaturesAreDesignedWhereARangeOfTheMethodsCoversThem) {
  struct Fall {
    int32_t kurz, lang;
    const char* fehler;  // nullptr: designed
  };
  // Equal temperatures are accepted, so the order rule is not strict. 29 / 30 breaks that rule
  // alone, as both values are inside their ranges. For -41 / -41 both are outside and the
  // short-term one is reported; -40 / -41 then shows that the long-term bound is checked as well.
  const Fall faelle[] = {
      {45, 30, nullptr},
      {20, 20, nullptr},
      {70, 40, nullptr},
      {30, 30, nullptr},
      {-40, -40, nullptr},
      {120, 72, nullptr},
      {80, 50, nullptr},
      {29, 30,
       "the short-term temperature = 29 degrees C lies below the long-term temperature = 30 degrees C: the "
       "short-term temperature is never below the long-term temperature"},
      {121, 72, "the short-term temperature = 121 degrees C lies outside"},
      {120, 73,
       "the long-term temperature = 73 degrees C lies outside its physical range -40 degrees C <= LongTimeTemperature "
       "<= 72 degrees C: no temperature range of the design methods covers it"},
      {-41, -41, "the short-term temperature = -41 degrees C lies outside"},
      {-40, -41, "the long-term temperature = -41 degrees C lies outside"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::to_string(f.kurz) + " / " + std::to_string(f.lang));
    Liste l;
    TBelastung b(&l.list);
    b.LoadBelastungFromUniList(&l.list);
    b.SetShortTimeTemperature(f.kurz);
    b.SetLongTimeTemperature(f.lang);
    EXPECT_EQ(l.Fehler(bibPlatte), "");
    for (TBibliothek bib : {bibEtag, bibTr029}) {
      const std::string text = l.Fehler(bib);
      if (f.fehler == nullptr) {
        EXPECT_EQ(text, "") << static_cast<int>(bib);
      } else {
        // rfind with position 0 can match only at the start, so the message has to begin with the
        // expected text.
        EXPECT_EQ(text.rfind(f.fehler, 0), 0u) << static_cast<int>(bib) << ": " << text;
      }
    }
  }
  // A list without temperatures reads 20 °C for both, as the libraries do.
  Liste l;
  TBelastung b(&l.list);
  b.LoadBelastungFromUniList(&l.list);
  b.UniObject()->ShortProps()->Remove_ByID(BelastungId::ShortTimeTemperature);
  b.UniObject()->ShortProps()->Remove_ByID(BelastungId::LongTimeTemperature);
  EXPECT_EQ(l.Fehler(bibEtag), "");
  // Only the long-term value is stored again. The short-term one still falls back to 20, and 20
  // below 21 breaks the order rule, so the fallback takes part in the comparison between the two.
  b.SetLongTimeTemperature(21);
  EXPECT_EQ(l.Fehler(bibTr029).rfind("the short-term temperature = 20 degrees C lies below", 0), 0u);
}

// A value just outside a bound never prints as the bound: the messages write
// the shortest text that reads back as the value itself.
TEST(PhysicalRanges, AValueOutsideItsRangeIsWrittenWithTheDigitsThatShowWhy) {
  // The neighbouring double above 100000, about 1.5e-11 away. Six significant digits would print
  // it as 100000, the bound itself.
  const double knapp_drueber = std::nextafter(kMaxLaenge, kInf);
  EXPECT_EQ(ZahlText(knapp_drueber), "100000.00000000001");
  EXPECT_EQ(ZahlText(100000.00001), "100000.00001");
  EXPECT_EQ(ZahlText(std::nextafter(kMinLaenge, 0.0)), "0.9999999999999999");
  // The smallest positive double. Its text has ten significant digits and still reads back as the
  // same value.
  EXPECT_EQ(ZahlText(4.9e-324), "4.940656458e-324");
  EXPECT_EQ(ZahlText(100000), "100000");
  EXPECT_EQ(ZahlText(1e300), "1e+300");
  EXPECT_EQ(ZahlText(0.000001), "1e-06");
  EXPECT_EQ(ZahlText(-355), "-355");
  EXPECT_EQ(ZahlText(0.1), "0.1");
  // Reading the text back must give exactly the same double, including for values without a short
  // decimal form such as 1.0 / 3.0.
  for (double v : {knapp_drueber, 100000.00001, 4.9e-324, 0.1, 1.0 / 3.0, -2.5e-7}) {
    EXPECT_EQ(std::strtod(ZahlText(v).c_str(), nullptr), v) << ZahlText(v);
  }
  Liste l;
  TGeometrie g(&l.list);
  g.LoadGeometrieFromUniList(&l.list);
  g.Seth(knapp_drueber);
  // Compares the complete message, so the long digits of the value and the short ones of the bound
  // are seen side by side in one text.
  EXPECT_EQ(l.Fehler(bibPlatte),
            "the plate thickness = 100000.00000000001 mm lies outside its physical range 1 mm <= h <= 100000 mm");
}

}  // namespace physical_ranges_test
}  // namespace velta::design
