// The one set of physical ranges and the check of a parameter list at the
// libraries' entries: the bounds and the meanings of 0, the texts of the
// messages, and which library checks which value.
#include "design/params/physical_ranges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "design/params/param_list_result.h"
#include "objectstore/property.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"

namespace velta::design {
namespace physical_ranges_test {

using namespace DLLDatenstruktur;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PhysicalRanges, EveryRowOfTheListHasItsSourceAndABoundedRange) {
  std::set<std::pair<int32_t, int32_t>> pro_bibliothek[3];
  for (const TListenWert& w : ListenWerte()) {
    SCOPED_TRACE(w.name);
    const TBereich& b = *w.bereich;
    EXPECT_GT(std::string(b.quelle).size(), 10u);
    EXPECT_GT(std::string(w.symbol).size(), 0u);
    EXPECT_NE(w.bibliotheken & bibAlle, 0);
    if (b.werte.empty()) {
      EXPECT_LT(b.min, b.max);
      EXPECT_TRUE(std::isfinite(b.min) && std::isfinite(b.max));
    }
    // A value is checked once per library.
    for (int k = 0; k < 3; ++k) {
      if (w.bibliotheken & (1 << k)) {
        EXPECT_TRUE(pro_bibliothek[k].insert({w.item, w.id}).second);
      }
    }
    // The fallback a library reads for a missing value is what it designs.
    if (w.item == TypID_Belastung &&
        (w.id == BelastungId::ShortTimeTemperature || w.id == BelastungId::LongTimeTemperature)) {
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
      {&kBereichKurzzeitTemperatur, 72, true},
      {&kBereichKurzzeitTemperatur, 70, false},
      {&kBereichLangzeitTemperatur, 43, true},
      {&kBereichLangzeitTemperatur, 40, false},
      {&kBereichStreckgrenze, 1e-300, false},
      {&kBereichStreckgrenze, 1, true},
  };
  for (const Case& c : cases) EXPECT_EQ(ImBereich(*c.b, c.v), c.inside) << c.b->quelle << ": " << c.v;
}

TEST(PhysicalRanges, TheRangeTextsNameBoundsZeroAndValues) {
  EXPECT_EQ(BereichText(kBereichLaenge, "Dicke", "mm"), "1 mm <= Dicke <= 100000 mm");
  EXPECT_EQ(BereichText(kBereichTeilsicherheit, "GammaMs", ""), "GammaMs = 0 or 1 <= GammaMs <= 3");
  EXPECT_EQ(BereichText(kBereichFeuer, "Feuer", "min"), "Feuer one of 0, 30, 60, 90, 120 min");
  EXPECT_EQ(ZahlText(kNaN), "nan");
  EXPECT_EQ(ZahlText(4.9e-324), "4.940656458e-324");
}

// A parameter list with all items and a valid anchor item for both methods.
struct Liste {
  store::TUniversalList list{nullptr};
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
  std::string Fehler(TBibliothek b) const { return ListenWertAusserhalb(list, b).text; }
};

TEST(PhysicalRanges, EachLibraryChecksTheValuesItReads) {
  {
    const Liste l;
    for (TBibliothek b : {bibPlatte, bibEtag, bibTr029}) EXPECT_EQ(l.Fehler(b), "") << static_cast<int>(b);
  }
  struct Case {
    const char* was;
    void (*setze)(store::TUniversalList&);
    bool platte, etag, tr029;  // which library refuses it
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
      {"a member thickness stored as a floating-point number (all three)",
       [](store::TUniversalList& l) {
         TGeometrie g(&l);
         g.LoadGeometrieFromUniList(&l);
         g.UniObject()->ShortProps()->Remove_ByID(GeometrieId::Dicke);
         store::SetShortProp_Double(g.UniObject(), 260.0, GeometrieId::Dicke);
       },
       true, true, true, "the member thickness is not stored as a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.was);
    Liste l;
    c.setze(l.list);
    const std::pair<TBibliothek, bool> erwartet[] = {{bibPlatte, c.platte}, {bibEtag, c.etag}, {bibTr029, c.tr029}};
    for (const auto& [b, refused] : erwartet) {
      const std::string f = l.Fehler(b);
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
  g.Seth(kNaN);
  EXPECT_NE(l.Fehler(bibPlatte), "");
  TMaterial m(&l.list);
  m.LoadMaterialFromUniList(&l.list);
  m.SetMitBemessungAP(true);
  EXPECT_EQ(l.Fehler(bibPlatte), "");
}

}  // namespace physical_ranges_test
}  // namespace velta::design
