/*
 * Ties one design run to its parameter list. The constructor binds a view to each item, refuses an
 * incomplete list or one with values out of range, and then copies geometry and anchor forces into
 * group_. The group helpers calculate on that copy, while ReadMaterial and ReadLoads hand out the
 * remaining input as checked plain values. A run collects its output in DesignResults, and
 * WriteResults carries it back into the list items at the end. BemessenAufListe puts a serialized
 * image around such a run, from loading to saving.
 */
#include "calc/frame/custom_calc.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "calc/frame/calc_error.h"
#include "calc/frame/equations.h"
#include "calc/plate/aputils.h"
#include "design/params/common_types.h"
#include "design/params/physical_ranges.h"
#include "objectstore/settings.h"
#include "objectstore/universal_list.h"
#include "objectstore/universal_object.h"

namespace velta::calc {

using design::TRand;

// The order matters: all items must be bound before the range check, and the range check must pass
// before ReadGroup copies values that later arithmetic relies on. A throw at any step leaves no
// frame behind, and the views made so far are released by their unique_ptr members.
TCustomCalc::TCustomCalc(TUniversalList* parameterlist, design::TBibliothek bibliothek) {
  FBelastung = std::make_unique<TBelastung>(parameterlist);
  if (!FBelastung->LoadBelastungFromUniList(parameterlist)) {
    throw ECalculationError("the parameter list has no load item");
  }
  FGeometrie = std::make_unique<TGeometrie>(parameterlist);
  if (!FGeometrie->LoadGeometrieFromUniList(parameterlist)) {
    throw ECalculationError("the parameter list has no geometry item");
  }
  FMaterial = std::make_unique<TMaterial>(parameterlist);
  if (!FMaterial->LoadMaterialFromUniList(parameterlist)) {
    throw ECalculationError("the parameter list has no material item");
  }
  FErgebnis = std::make_unique<TErgebnisOld>(parameterlist);
  FErgebnis->LoadErgebnisFromUniList(parameterlist);
  // The outcome of loading is judged here instead of by a return value. The tension, shear and
  // interaction items must exist already, because WriteResults uses them without testing them
  // again.
  if (!FErgebnis->IsBound() || !FErgebnis->Zuglast() || !FErgebnis->Querlast() || !FErgebnis->Interaktion_()) {
    throw ECalculationError("the parameter list has no complete result item");
  }
  FDuebelList = std::make_unique<TDuebelList>(parameterlist);
  if (!FDuebelList->LoadDuebelListFromUniList(parameterlist)) {
    throw ECalculationError("the parameter list has no anchor item");
  }
  // A value outside its physical range is no design, whatever program built
  // the list; a product value outside its range is an error of the
  // catalogue data.
  if (const design::TListenFehler f = design::ListenWertAusserhalb(*parameterlist, bibliothek)) {
    // ECatalogueDataError derives from ECalculationError, so a handler that needs the distinction
    // has to catch it first.
    if (f.wert->produkt) throw ECatalogueDataError("catalogue data error: " + f.text);
    throw ECalculationError("calculation error: " + f.text);
  }
  // This is a snapshot: a later change to the geometry, anchor or load view does not reach group_
  // or the helpers that work on it.
  group_ = ReadGroup(*FGeometrie, *FDuebelList, *FBelastung);
  if (group_.anchors.empty()) {
    // Without anchors every anchor force is 0 and every check would pass at
    // 0 %: loads without anchors are no design.
    for (int i = 0; i < AnzahlKombinationen(); ++i) {
      const TBelastung& b = *FBelastung;
      for (double v : {b.GetN_Kombination(i), b.GetQy_Kombination(i), b.GetQz_Kombination(i), b.GetMx_Kombination(i),
                       b.GetMy_Kombination(i), b.GetMz_Kombination(i)}) {
        // The comparison with 0 is exact, without kZeroTolerance, so even a tiny load is refused.
        // CheckFinite raises first for a NaN. With all loads at 0 the frame is made with an empty
        // group.
        if (CheckFinite(v, "load of the combination") != 0) {
          throw ECalculationError("calculation error: the fastening carries loads but has no anchors");
        }
      }
    }
  }
}

TCustomCalc::~TCustomCalc() = default;

// Design values occupy combination 0 alone; otherwise combinations 0 to 2 count. The count limits
// the search for the largest anchor forces, so entries left in unused combinations do not take
// part.
int TCustomCalc::AnzahlKombinationen() const { return FBelastung->Bemessungswerte() ? 1 : 3; }

double TCustomCalc::MaxZugkraft() const { return calc::MaxZugkraft(group_, AnzahlKombinationen()); }

double TCustomCalc::MaxQuerkraft() const { return calc::MaxQuerkraft(group_, AnzahlKombinationen()); }

double TCustomCalc::PsireV() const {
  return calc::PsireV(FMaterial->Gerissen(), FMaterial->EngmaschigeBewehrung(), FMaterial->GeradeBewehrung());
}

void TCustomCalc::ReadMaterial(SharedMaterial& m) const {
  const TMaterial& t = *FMaterial;
  m.fckCube = CheckFinite(t.fck_cube(), "fck_cube");
  m.psiBeton = CheckFinite(t.PsiBeton(), "PsiBeton");
  m.gerissen = t.Gerissen();
  m.geradeBewehrung = t.GeradeBewehrung();
  m.engmaschigeBewehrung = t.EngmaschigeBewehrung();
  m.dicht = t.Dicht();
  m.bewehrungRBO3 = t.BewehrungRBO3vorh();
}

void TCustomCalc::ReadLoads(SharedLoads& l) const {
  const TBelastung& b = *FBelastung;
  l.shortTimeTemperature = b.ShortTimeTemperature();
  l.longTimeTemperature = b.LongTimeTemperature();
  // All combinations are read whatever AnzahlKombinationen returns, so a NaN in a combination that
  // is not in use raises as well.
  for (int i = 0; i < kMaxCombinations; ++i) {
    l.qy[i] = CheckFinite(b.GetQy_Kombination(i), "shear load Qy");
    l.qz[i] = CheckFinite(b.GetQz_Kombination(i), "shear load Qz");
    l.mx[i] = CheckFinite(b.GetMx_Kombination(i), "torsion moment Mx");
  }
}

// The guard is declared before the list, so it covers loading, the run and saving, and is
// destroyed after the list. The function run changes the list in place, and the returned image is
// taken from that same list. If anything raises, no image is returned and the input bytes stay
// unchanged.
std::vector<uint8_t> BemessenAufListe(const uint8_t* in, size_t in_size, void (*run)(TUniversalList& list)) {
  // The library's own copy of the store raises on every error while it runs.
  store::UniExceptionModeGuard guard;
  store::TUniversalList list(nullptr);
  if (list.LoadFrom_OleVariant(std::span<const uint8_t>(in, in_size), u"") != 0) {
    throw ECalculationError("the parameter list cannot be read");
  }
  run(list);
  return list.SaveTo_OleVariant(false, u"", 0);
}

GroupData ReadGroup(const TGeometrie& geometrie, const TDuebelList& duebel, const TBelastung& belastung) {
  GroupData g;
  g.typ = geometrie.Typ();
  g.b1 = geometrie.b1();
  g.d1 = geometrie.d1();
  // The order must match kInputs below: spacingValid[n] tells whether the pattern uses
  // spacings[n]. Index 3, for example, is d1 in both. Reordering one array alone would attach the
  // flags to the wrong spacings.
  g.spacings = {geometrie.b1(), geometrie.b4(), geometrie.b5(), geometrie.d1(), geometrie.d4(), geometrie.d5()};
  static constexpr TEingabeTyp kInputs[6] = {TEingabeTyp::tb1, TEingabeTyp::tb4, TEingabeTyp::tb5,
                                             TEingabeTyp::td1, TEingabeTyp::td4, TEingabeTyp::td5};
  for (int n = 0; n < 6; ++n) g.spacingValid[n] = TAPUtils::IsEditValueValid(kInputs[n], g.typ);
  g.singleAnchor = TAPUtils::IsEinzelDuebel(g.typ);
  g.c = {geometrie.c1(), geometrie.c2(), geometrie.c3(), geometrie.c4()};
  g.dicke = geometrie.Dicke();
  g.langloch = geometrie.LanglochValue().bits;
  const int32_t count = duebel.Count();
  // A negative count would turn into a huge size_t and make reserve fail. Clamped to 0 it gives an
  // empty group, as the loop below does not run either.
  g.anchors.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t n = 0; n < count; ++n) {
    const design::DLLDatenstruktur::TPrivateDuebel& d = duebel.GetItem(n);
    AnchorData a;
    const design::TDuebelPoint2D p = d.DPoint();
    a.pos = {CheckFinite(p.x, "anchor position x"), CheckFinite(p.y, "anchor position y")};
    for (int i = 0; i < kMaxCombinations; ++i) {
      a.f[i] = {CheckFinite(d.GetKraft(i), "anchor tension"),
                CheckFinite(d.GetQuerKraft(i), "anchor shear"),
                CheckFinite(d.GetQuerKraft_y(i), "anchor shear share y"),
                CheckFinite(d.GetQuerKraft_z(i), "anchor shear share z"),
                CheckFinite(d.GetTorsion_y(i), "anchor torsion share y"),
                CheckFinite(d.GetTorsion_z(i), "anchor torsion share z")};
    }
    // Admission depends on pattern and edge, so it is settled here once for each anchor. The index
    // k is the numeric TRand value, which ties admitted to the numbering of that enum.
    for (int k = 0; k < 4; ++k) {
      a.admitted[k] = duebel.IsDuebelValid(0, geometrie, static_cast<TRand>(k), design::alldir, d, belastung);
    }
    g.anchors.push_back(a);
  }
  return g;
}

namespace {

// Room for the values in the node's short properties, which they mostly join.
void MakeRoom(store::TUniversalObject* node, const ValueSet& values) {
  // Reserving only saves reallocations, so without a node it is skipped and the values are still
  // set afterwards.
  if (node == nullptr) return;
  node->PreparePropertyListShort()->ReserveCapacity(
      static_cast<int32_t>(values.Doubles().size() + values.Bools().size()));
}

void WriteInto(const ValueSet& values, design::CommonTypes::TNachweis target) {
  MakeRoom(target.UniObject(), values);
  for (const ValueSet::DoubleEntry& e : values.Doubles()) target.SetDouble(e.id, e.value);
  for (const ValueSet::BoolEntry& e : values.Bools()) target.SetBoolean(e.id, e.value);
}

}  // namespace

// Call this once the checks are done, as it only copies what they collected. Empty sets are
// skipped, so verification objects that this run did not touch keep what the list held before.
// Within a set the doubles are written before the flags.
void TCustomCalc::WriteResults(const DesignResults& r) {
  TErgebnisOld& erg = *FErgebnis;
  if (!r.ergebnis.Empty()) MakeRoom(erg.UniObject(), r.ergebnis);
  for (const ValueSet::DoubleEntry& e : r.ergebnis.Doubles()) erg.SetDouble(e.id, e.value);
  for (const ValueSet::BoolEntry& e : r.ergebnis.Bools()) erg.SetBoolean(e.id, e.value);
  auto zug = erg.Zuglast();
  auto quer = erg.Querlast();
  // A verification object is made (or touched) only when the run wrote into it.
  if (!r.stahlversagen.Empty()) WriteInto(r.stahlversagen, zug.GetStahlversagen());
  if (!r.herausziehen.Empty()) WriteInto(r.herausziehen, zug.GetHerausziehen());
  if (!r.betonausbruch.Empty()) WriteInto(r.betonausbruch, zug.GetBetonausbruch());
  if (!r.spalten.Empty()) WriteInto(r.spalten, zug.GetSpalten());
  if (!r.herausziehenUndBetonausbruch.Empty()) {
    WriteInto(r.herausziehenUndBetonausbruch, zug.GetHerausziehenUndBetonausbruch());
  }
  if (!r.stahlOhneHebelarm.Empty()) WriteInto(r.stahlOhneHebelarm, quer.GetStahlversageOhneHebelarm());
  if (!r.stahlMitHebelarm.Empty()) WriteInto(r.stahlMitHebelarm, quer.GetStahlversageMitHebelarm());
  if (!r.pryoutG.Empty()) WriteInto(r.pryoutG, quer.GetPryoutG());
  if (!r.pryoutD.Empty()) WriteInto(r.pryoutD, quer.GetPryoutD());
  if (!r.betonkantenbruch.Empty()) WriteInto(r.betonkantenbruch, quer.GetBetonkantenbruch());
  if (!r.interaktion.Empty()) WriteInto(r.interaktion, erg.Interaktion_());
  for (int j = 0; j < DesignResults::kCentroidSlots; ++j) {
    // A slot without a point is passed over and not written as (0, 0), so the item keeps its
    // earlier centroid there.
    if (const auto& p = r.schwerpunktZugkraft[j]) erg.SetSchwerpunktZugkraft(j, {p->x, p->y});
    if (const auto& p = r.schwerpunktZugduebel[j]) erg.SetSchwerpunktZugduebel(j, {p->x, p->y});
  }
  // The test asks whether a check set the option, not whether it is true: a stored false is
  // written too, and only an unset option leaves the load item alone.
  if (r.optionMaxTragfaehigkeit.has_value()) {
    FBelastung->SetOption_MaxTragfaehigkeit(*r.optionMaxTragfaehigkeit);
  }
}

}  // namespace velta::calc
