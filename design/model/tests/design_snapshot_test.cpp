// The design snapshot filled by hand: it answers every input value by the
// backend's name from its own copy of the input record, owns copies of the
// records it names, and derives the extreme anchors and the plate overhang
// from the anchors it holds. No installation and no calculation library.
#include "design/model/design_snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "objectstore/universal_object.h"

namespace velta::design {
namespace design_snapshot_test {

// A free record node the test keeps alive.
struct SnapshotKnoten {
  std::vector<std::unique_ptr<store::TUniversalObject>> nodes;
  store::TUniversalObject* Neu() {
    nodes.push_back(std::make_unique<store::TUniversalObject>());
    return nodes.back().get();
  }
};

TEST(DesignSnapshot, AnEmptySnapshotReadsZeroAndChoosesNothing) {
  const DesignSnapshot s;
  EXPECT_EQ(s.Betondicke(), 0);
  EXPECT_FALSE(s.RandOben());
  EXPECT_EQ(s.LastArt(), laBemessung);
  EXPECT_EQ(s.ProfilName(), u"");
  EXPECT_FALSE(static_cast<bool>(s.Duebel()));
  EXPECT_FALSE(static_cast<bool>(s.Produkt()));
  EXPECT_FALSE(static_cast<bool>(s.Ankerstange()));
  EXPECT_TRUE(s.ProduktZubehoer().empty());
  EXPECT_TRUE(s.Anker().empty());
  EXPECT_EQ(s.FehlerListe().Count(), 0);
  const geo::TPoint3D v = s.DuebelVorn();
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 0);
  EXPECT_FALSE(s.AnkerplattenUeberstand());
}

// Each name reads the input-record value the backend's getter of that name
// reads (the record ids are those of the saved project).
TEST(DesignSnapshot, ValuesAreReadByTheBackendsNamesFromTheInputRecord) {
  SnapshotKnoten k;
  TEingabe e(k.Neu());
  e.Setc_links(101);
  e.Setc_rechts(102);
  e.Setc_oben(103);
  e.Setc_unten(104);
  e.Seth(250);
  e.Setsx(80);
  e.Setsy(90);
  e.SetAbstandsmontage(true);
  e.Sete1(12);
  e.SetalphaM(2);
  e.SetFestes_hef(true);
  e.Sethef(70);
  e.SetDuebelGruppenTyp(dg_4);
  e.SetProfilName(u"HEA 100");
  e.SetProfilWinkel(90);
  e.SetProjektText(Projekt_Ort, u"Wien");
  DesignSnapshotBuilder b;
  b.SetEingabe(e);
  const DesignSnapshot& s = b.Snapshot();
  EXPECT_EQ(s.RandAbstandLinks(), 101);
  EXPECT_EQ(s.RandAbstandRechts(), 102);
  EXPECT_EQ(s.RandAbstandOben(), 103);
  EXPECT_EQ(s.RandAbstandUnten(), 104);
  EXPECT_EQ(s.Betondicke(), 250);
  EXPECT_EQ(s.AchsAbstandX(), 80);
  EXPECT_EQ(s.AchsAbstandY(), 90);
  EXPECT_EQ(s.MontageAbstand(), 12);
  EXPECT_EQ(s.Einspanngrad(), 2);
  EXPECT_TRUE(s.FesteVerankerungstiefe());
  EXPECT_EQ(s.Verankerungstiefe(), 70);
  EXPECT_EQ(s.DuebelGruppe(), dg_4);
  EXPECT_EQ(s.ProfilName(), u"HEA 100");
  EXPECT_EQ(s.ProfilWinkel(), 90);
  EXPECT_EQ(s.ProjektText(Projekt_Ort), u"Wien");
  EXPECT_EQ(s.ProjektText(Projekt_Name), u"");
}

// Characteristic loads derive the design value as the input record does
// (gamma_g·G + gamma_q·Q); a design value is stored as given.
TEST(DesignSnapshot, LoadsByKindAndComponent) {
  DesignSnapshotBuilder b;
  const DesignSnapshot& s = b.Snapshot();
  TEingabe e = b.SchreibeEingabe();
  e.Setgamma_g(1.35);
  e.Setgamma_q(1.5);
  b.SetLast('g', 0, 10000);   // N_g = 10 kN
  b.SetLast('q', 0, 4000);    // N_q = 4 kN
  b.SetLast('d', 5, 250000);  // Mz_d = 0.25 kNm
  EXPECT_EQ(s.LastN_g(), 10000);
  EXPECT_EQ(s.LastN_q(), 4000);
  // 1.35 · 10000 + 1.5 · 4000 = 13500 + 6000 = 19500 N
  EXPECT_DOUBLE_EQ(s.LastN_d(), 19500);
  EXPECT_EQ(s.LastMz_d(), 250000);
  EXPECT_EQ(s.Last('d', 5), 250000);
  EXPECT_EQ(s.LastVx_q(), 0);

  TLastKombinationen kombi{};
  kombi[lkN] = {19500, 14000, 13500};
  kombi[lkMz] = {250000, 0, 0};
  b.SetLastKombinationen(kombi);
  EXPECT_EQ(s.LastKombination(lkN, 1), 14000);
  EXPECT_EQ(s.LastKombination(lkMz, 0), 250000);
  EXPECT_EQ(s.LastKombination(lkN, 3), 0);
  EXPECT_EQ(s.LastKombination(static_cast<TLastKomponente>(6), 0), 0);
}

// The snapshot keeps its own copies: a record changed or freed after the
// snapshot was made changes nothing in it, and a copied snapshot is a
// snapshot of its own.
TEST(DesignSnapshot, OwnsCopiesOfTheRecordsItNames) {
  SnapshotKnoten k;
  TEingabe e(k.Neu());
  e.Seth(200);
  TDuebel d(k.Neu());
  d.SetString(DuebelId::KurzBezeichnung, u"SAMPLE EA M12");
  TZubehoerteil z1(k.Neu()), z2(k.Neu());
  z1.SetItemName(u"Nut");
  z2.SetItemName(u"Washer");
  DesignSnapshotBuilder b;
  const DesignSnapshot& s = b.Snapshot();
  b.SetEingabe(e);
  b.SetDuebel(d);
  b.SetProduktZubehoer({z1, z2});
  e.Seth(300);
  d.SetString(DuebelId::KurzBezeichnung, u"changed");
  k.nodes.clear();
  EXPECT_EQ(s.Betondicke(), 200);
  EXPECT_EQ(s.Duebel().KurzBezeichnung(), u"SAMPLE EA M12");
  ASSERT_EQ(s.ProduktZubehoer().size(), 2u);
  EXPECT_EQ(s.ProduktZubehoer()[1].ItemName(), u"Washer");

  DesignSnapshot kopie = s;
  b.SchreibeEingabe().Seth(400);
  b.SetDuebel(TDuebel());
  b.SetProduktZubehoer({});
  EXPECT_EQ(kopie.Betondicke(), 200);
  EXPECT_EQ(kopie.Duebel().KurzBezeichnung(), u"SAMPLE EA M12");
  ASSERT_EQ(kopie.ProduktZubehoer().size(), 2u);
  EXPECT_EQ(kopie.ProduktZubehoer()[0].ItemName(), u"Nut");
  EXPECT_FALSE(static_cast<bool>(s.Duebel()));

  DesignSnapshot verschoben = std::move(kopie);
  EXPECT_EQ(verschoben.ProduktZubehoer()[0].ItemName(), u"Nut");
  kopie = verschoben;
  EXPECT_EQ(kopie.Betondicke(), 200);
}

// Two snapshots are the same design only when everything they hold is equal:
// a copy is, and a change of any part (input value, load, record, accessory,
// result, error, anchor, combination, outline) is seen, also a NaN result.
TEST(DesignSnapshot, IsTheSameDesignOnlyWhenEverythingItHoldsIsEqual) {
  SnapshotKnoten k;
  TDuebel d(k.Neu());
  d.SetString(DuebelId::KurzBezeichnung, u"SAMPLE EA M12");
  TZubehoerteil z(k.Neu());
  z.SetItemName(u"Nut");
  auto basis = [&] {
    DesignSnapshotBuilder b;
    b.SchreibeEingabe().Seth(200);
    b.SetLast('d', 0, 12500);
    b.SetDuebel(d);
    b.SetProduktZubehoer({z});
    TErgebnis r;
    r.Zuglast.Betonausbruch.NRkcg = 40000;
    b.SetErgebnis(r);
    b.SetAnker({{{-50, 0}, 6250, 0, lr_Keine}, {{50, 0}, 6250, 0, lr_Keine}});
    b.SetAnkerplattenPunkte({{-100, -100, 0}, {100, 100, 0}});
    return b;
  };
  const DesignSnapshot a = basis().Build();
  const DesignSnapshot kopie = a;
  EXPECT_TRUE(a == kopie);
  EXPECT_TRUE(a == basis().Build());

  struct Fall {
    const char* name;
    std::function<void(DesignSnapshotBuilder&)> aendere;
  };
  const Fall faelle[] = {
      {"input value", [](DesignSnapshotBuilder& b) { b.SchreibeEingabe().Seth(201); }},
      {"project text", [](DesignSnapshotBuilder& b) { b.SchreibeEingabe().SetProjektText(Projekt_Ort, u"Wien"); }},
      {"load", [](DesignSnapshotBuilder& b) { b.SetLast('d', 0, 12600); }},
      {"anchor record",
       [&](DesignSnapshotBuilder& b) {
         TDuebel anders(k.Neu());
         anders.SetString(DuebelId::KurzBezeichnung, u"SAMPLE EA M16");
         b.SetDuebel(anders);
       }},
      {"no anchor", [](DesignSnapshotBuilder& b) { b.SetDuebel(TDuebel()); }},
      {"accessory", [](DesignSnapshotBuilder& b) { b.SetProduktZubehoer({}); }},
      {"result",
       [](DesignSnapshotBuilder& b) {
         TErgebnis r = b.Snapshot().Ergebnis();
         r.Zuglast.Betonausbruch.NRkcg = 40001;
         b.SetErgebnis(r);
       }},
      {"result not a number",
       [](DesignSnapshotBuilder& b) {
         TErgebnis r = b.Snapshot().Ergebnis();
         r.Zuglast.Betonausbruch.NRkcg = std::nan("");
         b.SetErgebnis(r);
       }},
      {"error",
       [](DesignSnapshotBuilder& b) {
         TFehlerListe f;
         f.Add(fe_cmin, 35);
         b.SetFehlerListe(f);
       }},
      {"anchor force",
       [](DesignSnapshotBuilder& b) {
         b.SetAnker({{{-50, 0}, 6250, 0, lr_Keine}, {{50, 0}, 6251, 0, lr_Keine}});
       }},
      {"combination",
       [](DesignSnapshotBuilder& b) {
         TLastKombinationen c{};
         c[lkN][0] = 1;
         b.SetLastKombinationen(c);
       }},
      {"psi_c", [](DesignSnapshotBuilder& b) { b.SetPsiC(1.1); }},
      {"plate outline",
       [](DesignSnapshotBuilder& b) {
         b.SetAnkerplattenPunkte({{-100, -100, 0}, {100, 101, 0}});
       }},
      {"products", [](DesignSnapshotBuilder& b) { b.SetHatDuebelProdukte(true); }},
  };
  for (const Fall& f : faelle) {
    DesignSnapshotBuilder b = basis();
    f.aendere(b);
    const DesignSnapshot geaendert = std::move(b).Build();
    EXPECT_FALSE(a == geaendert) << f.name;
    EXPECT_FALSE(geaendert == a) << f.name;
    if (std::string(f.name) != "result not a number") {
      EXPECT_TRUE(geaendert == DesignSnapshot(geaendert)) << f.name;
    }
  }
}

template <typename T>
concept WritesInput = requires(T s) {
  s.SchreibeEingabe();
};
template <typename T>
concept SetsResults = requires(T s) {
  s.SetErgebnis(TErgebnis());
  s.SetLast('d', 0, 1.0);
  s.SetAnker(std::vector<TAnkerWerte>());
};

// Only the builder fills a snapshot: the snapshot itself offers nothing that
// writes, and a built snapshot is handed over whole.
TEST(DesignSnapshot, OnlyTheBuilderFillsIt) {
  static_assert(!WritesInput<DesignSnapshot> && !SetsResults<DesignSnapshot>);
  static_assert(WritesInput<DesignSnapshotBuilder> && SetsResults<DesignSnapshotBuilder>);

  DesignSnapshotBuilder b;
  b.SchreibeEingabe().Seth(180);
  b.SetAnker({{{0, 0}, 1000, 0, lr_Keine}});
  const DesignSnapshot s = std::move(b).Build();
  EXPECT_EQ(s.Betondicke(), 180);
  ASSERT_EQ(s.Anker().size(), 1u);
  EXPECT_EQ(s.Anker()[0].MaxKraft, 1000);
}

// What a view V (or a copy of it: V is taken by value) offers to change its
// record: a setter of any kind, or the node itself, writable.
template <typename V>
concept SetsAValue = requires(V v) {
  v.SetDouble(0, 1.0);
};
template <typename V>
concept SetsMemberThickness = requires(V v) {
  v.Seth(123.0);
};
template <typename V>
concept SetsTheGuid = requires(V v) {
  v.SetGUID(Guid{});
};
template <typename V>
concept SetsTheItemName = requires(V v) {
  v.SetItemName(u"");
};
template <typename V>
concept GivesTheNodeWritable = requires(V v) {
  { v.UniObject() } -> std::convertible_to<store::TUniversalObject*>;
};
// Every way a view of type V could change its record.
template <typename V>
constexpr bool ChangesItsRecord =
    SetsAValue<V> || SetsMemberThickness<V> || SetsTheGuid<V> || SetsTheItemName<V> || GivesTheNodeWritable<V>;

// The records a const snapshot hands out are readers: neither they nor a
// copy of them offer a setter or the node writable, and a reader does not
// become a writable view.
TEST(DesignSnapshot, WhatItHandsOutCannotChangeIt) {
  using EingabeSicht = decltype(std::declval<const DesignSnapshot&>().Eingabe());
  using DuebelSicht = decltype(std::declval<const DesignSnapshot&>().Duebel());
  using ProduktSicht = decltype(std::declval<const DesignSnapshot&>().Produkt());
  using StangenSicht = decltype(std::declval<const DesignSnapshot&>().Ankerstange());
  using ZubehoerSicht = decltype(std::declval<const DesignSnapshot&>().ProduktZubehoer()[0]);
  static_assert(!ChangesItsRecord<EingabeSicht> && !ChangesItsRecord<EingabeSicht&>);
  static_assert(!ChangesItsRecord<DuebelSicht> && !ChangesItsRecord<DuebelSicht&>);
  static_assert(!ChangesItsRecord<ProduktSicht> && !ChangesItsRecord<ProduktSicht&>);
  static_assert(!ChangesItsRecord<StangenSicht> && !ChangesItsRecord<StangenSicht&>);
  static_assert(!ChangesItsRecord<ZubehoerSicht> && !ChangesItsRecord<std::remove_cvref_t<ZubehoerSicht>>);
  static_assert(!std::is_constructible_v<TEingabe, EingabeSicht>);
  static_assert(!std::is_constructible_v<TDuebel, DuebelSicht>);
  static_assert(!std::is_constructible_v<TProdukt, ProduktSicht>);
  static_assert(!std::is_constructible_v<TZubehoerteil, StangenSicht>);
  static_assert(!std::is_constructible_v<TEingabe, const store::TUniversalObject*>);
  // The checks see what they look for: the writable views have it all ...
  static_assert(SetsAValue<TEingabe> && SetsMemberThickness<TEingabe> && GivesTheNodeWritable<TEingabe&>);
  static_assert(SetsTheGuid<TDuebel> && SetsTheGuid<TProdukt> && SetsTheItemName<TZubehoerteil>);
  // ... except the node from a const one.
  static_assert(!GivesTheNodeWritable<const TEingabe&> && !GivesTheNodeWritable<const TRecordView&>);

  // Reading everything a snapshot hands out leaves it equal to its copy.
  SnapshotKnoten k;
  TDuebel d(k.Neu());
  d.SetMaterial(CommonTypes::mtA4_80);
  TZubehoerteil z(k.Neu());
  z.SetItemName(u"Z1");
  DesignSnapshotBuilder b;
  b.SchreibeEingabe().Seth(200);
  b.SetDuebel(d);
  b.SetProduktZubehoer({z});
  const DesignSnapshot s = std::move(b).Build();
  const DesignSnapshot kopie = s;
  EingabeSicht e = s.Eingabe();
  EXPECT_EQ(e.h(), 200);
  EXPECT_EQ(s.Duebel().Material(), CommonTypes::mtA4_80);
  ASSERT_EQ(s.ProduktZubehoer().size(), 1u);
  EXPECT_EQ(s.ProduktZubehoer()[0].ItemName(), u"Z1");
  EXPECT_EQ(s.Betondicke(), 200);
  EXPECT_TRUE(s == kopie);
}

// A copy of property P that names P's object.
template <typename P>
concept CopiesWithItsObject = requires(P p) {
  p->DuplicateProperty(true);
};

// Nor does the object store lead from a record of the snapshot to anything
// writable: from its const node only const properties, objects and lists
// are reached, so that no writable record view can be made over the node.
TEST(DesignSnapshot, TheObjectStoreLeadsFromItsRecordsToNothingWritable) {
  using Knoten = decltype(std::declval<const DesignSnapshot&>().Eingabe().UniObject());
  using Eigenschaft = decltype(std::declval<Knoten>()->SearchShortPropertyByID(EingabeId::h));
  using IhrKnoten = decltype(std::declval<Eigenschaft>()->ParentObject());
  using Eigenschaften = decltype(std::declval<Knoten>()->ShortProps());
  using KnotenDerListe = decltype(std::declval<Eigenschaften>()->ParentObject());
  using Liste = decltype(std::declval<Knoten>()->ParentList());
  using Eltern = decltype(std::declval<Knoten>()->GetParentObject());
  static_assert(std::is_const_v<std::remove_pointer_t<Knoten>>);
  static_assert(std::is_const_v<std::remove_pointer_t<Eigenschaft>>);
  static_assert(std::is_const_v<std::remove_pointer_t<IhrKnoten>>);
  static_assert(std::is_const_v<std::remove_pointer_t<Eigenschaften>>);
  static_assert(std::is_const_v<std::remove_pointer_t<KnotenDerListe>>);
  static_assert(std::is_const_v<std::remove_pointer_t<Liste>>);
  static_assert(std::is_const_v<std::remove_pointer_t<Eltern>>);
  static_assert(!std::is_constructible_v<TEingabe, IhrKnoten> && !std::is_constructible_v<TEingabe, KnotenDerListe>);
  // Nor through copies: a copy of its property names no object, and a copy
  // of a changed property names the property it was made from const.
  static_assert(!CopiesWithItsObject<Eigenschaft> && CopiesWithItsObject<store::TPropertyObject_Short*>);
  using KopieIhrerEigenschaft = decltype(std::declval<Eigenschaft>()->DuplicateProperty());
  static_assert(std::is_same_v<KopieIhrerEigenschaft, std::unique_ptr<store::TPropertyObject_Short>>);
  using Urbild = decltype(std::declval<store::TPropertyObject_Short&>().SourceProperty());
  static_assert(std::is_const_v<std::remove_pointer_t<Urbild>>);
  // The same from the catalogue records it holds.
  using DuebelKnoten = decltype(std::declval<const DesignSnapshot&>().Duebel().UniObject());
  using DuebelEigenschaft = decltype(std::declval<DuebelKnoten>()->SearchShortPropertyByID(0));
  using IhrDuebelKnoten = decltype(std::declval<DuebelEigenschaft>()->ParentObject());
  static_assert(std::is_const_v<std::remove_pointer_t<IhrDuebelKnoten>>);
  static_assert(!std::is_constructible_v<TDuebel, IhrDuebelKnoten>);

  // The routes lead back to the snapshot's own node, which reads as it was.
  DesignSnapshotBuilder b;
  b.SchreibeEingabe().Seth(200);
  const DesignSnapshot s = std::move(b).Build();
  const DesignSnapshot kopie = s;
  const store::TUniversalObject* knoten = s.Eingabe().UniObject();
  ASSERT_NE(knoten->SearchShortPropertyByID(EingabeId::h), nullptr);
  EXPECT_EQ(knoten->SearchShortPropertyByID(EingabeId::h)->ParentObject(), knoten);
  EXPECT_EQ(TEingabeLesen(knoten->ShortProps()->ParentObject()).h(), 200);
  EXPECT_TRUE(s == kopie);
}

// The extreme anchors are the first of equals in anchor order; the plate
// reaches beyond a present edge when its border lies outside the member.
TEST(DesignSnapshot, ExtremeAnchorsAndPlateOverhangFollowTheAnchors) {
  DesignSnapshotBuilder b;
  const DesignSnapshot& s = b.Snapshot();
  b.SetAnker(
      {{{-50, -60}, 0, 0, lr_Keine}, {{50, -60}, 0, 0, lr_h}, {{50, 60}, 0, 0, lr_Keine}, {{-50, 60}, 0, 0, lr_v}});
  auto xy = [](const geo::TPoint3D& p) { return std::pair(p.x, p.y); };
  EXPECT_EQ(xy(s.DuebelVorn()), std::pair(-50.0, -60.0));
  EXPECT_EQ(xy(s.DuebelHinten()), std::pair(50.0, 60.0));
  EXPECT_EQ(xy(s.DuebelLinks()), std::pair(-50.0, -60.0));
  EXPECT_EQ(xy(s.DuebelRechts()), std::pair(50.0, -60.0));

  TEingabe e = b.SchreibeEingabe();
  e.SetAnkerplattenBreite(200);
  e.SetAnkerplattenLaenge(200);
  struct Fall {
    const char* name;
    bool links;
    double c;
    bool ueberstand;
  } faelle[] = {
      // left plate border at -100; the edge at -50 - c
      {"no edge", false, 10, false},
      {"edge 40 mm from the anchor: the border 10 mm beyond it", true, 40, true},
      {"edge 50 mm from the anchor: border on it", true, 50, false},
      {"edge 80 mm from the anchor", true, 80, false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    e.SetRandLinks(f.links);
    e.Setc_links(f.c);
    EXPECT_EQ(s.AnkerplattenUeberstand(), f.ueberstand);
  }
}

}  // namespace design_snapshot_test
}  // namespace velta::design
