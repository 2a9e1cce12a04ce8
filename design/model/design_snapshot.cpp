#include "design/model/design_snapshot.h"

#include "design/model/input_checks.h"
#include "objectstore/property.h"
#include "objectstore/universal_object.h"
#include "platform/byte_io.h"

namespace velta::design {

namespace {

// A free copy of a record's node with its properties; null for null.
std::unique_ptr<store::TUniversalObject> Kopie(const store::TUniversalObject* node) {
  if (node == nullptr) return nullptr;
  return node->DuplicateObject(true, false);
}

std::vector<TDuebelPoint2D> Positionen(const std::vector<TAnkerWerte>& anker) {
  std::vector<TDuebelPoint2D> r;
  r.reserve(anker.size());
  for (const TAnkerWerte& a : anker) r.push_back(a.Position);
  return r;
}

// Two records (or none) with the same stored image.
bool GleicherDatensatz(const store::TUniversalObject* a, const store::TUniversalObject* b) {
  if (a == nullptr || b == nullptr) return a == b;
  platform::ByteWriter wa, wb;
  a->WriteToStream(wa, store::kUniListVersion);
  b->WriteToStream(wb, store::kUniListVersion);
  return wa.Buffer() == wb.Buffer();
}

}  // namespace

DesignSnapshot::DesignSnapshot() : FEingabe(std::make_unique<store::TUniversalObject>()) {}
DesignSnapshot::~DesignSnapshot() = default;
DesignSnapshot::DesignSnapshot(DesignSnapshot&&) noexcept = default;
DesignSnapshot& DesignSnapshot::operator=(DesignSnapshot&&) noexcept = default;

DesignSnapshot::DesignSnapshot(const DesignSnapshot& o) { KopiereVon(o); }

DesignSnapshot& DesignSnapshot::operator=(const DesignSnapshot& o) {
  if (this != &o) KopiereVon(o);
  return *this;
}

void DesignSnapshot::KopiereVon(const DesignSnapshot& o) {
  FEingabe = Kopie(o.FEingabe.get());
  FDuebel = Kopie(o.FDuebel.get());
  FProdukt = Kopie(o.FProdukt.get());
  FAnkerstange = Kopie(o.FAnkerstange.get());
  KopiereZubehoer(o.FZubehoerSichten);
  FHatDuebelProdukte = o.FHatDuebelProdukte;
  FErgebnis = o.FErgebnis;
  FFehlerListe = o.FFehlerListe;
  FAnker = o.FAnker;
  FKombinationen = o.FKombinationen;
  FPsiC = o.FPsiC;
  FAnkerplattenPunkte = o.FAnkerplattenPunkte;
}

bool DesignSnapshot::operator==(const DesignSnapshot& o) const {
  if (FHatDuebelProdukte != o.FHatDuebelProdukte || FPsiC != o.FPsiC || !(FErgebnis == o.FErgebnis) ||
      !(FFehlerListe == o.FFehlerListe) || FAnker != o.FAnker || FKombinationen != o.FKombinationen ||
      FAnkerplattenPunkte != o.FAnkerplattenPunkte || FZubehoer.size() != o.FZubehoer.size()) {
    return false;
  }
  for (size_t i = 0; i < FZubehoer.size(); ++i) {
    if (!GleicherDatensatz(FZubehoer[i].get(), o.FZubehoer[i].get())) return false;
  }
  return GleicherDatensatz(FEingabe.get(), o.FEingabe.get()) && GleicherDatensatz(FDuebel.get(), o.FDuebel.get()) &&
         GleicherDatensatz(FProdukt.get(), o.FProdukt.get()) &&
         GleicherDatensatz(FAnkerstange.get(), o.FAnkerstange.get());
}

double DesignSnapshot::Last(char art, int k) const { return Eingabe().Last(art, k); }

double DesignSnapshot::LastKombination(TLastKomponente k, int i) const {
  if (k < lkN || k > lkMz || i < 0 || i > 2) return 0;
  return FKombinationen[static_cast<size_t>(k)][static_cast<size_t>(i)];
}

geo::TPoint3D DesignSnapshot::DuebelVorn() const { return design::DuebelVorn(Positionen(FAnker)); }
geo::TPoint3D DesignSnapshot::DuebelHinten() const { return design::DuebelHinten(Positionen(FAnker)); }
geo::TPoint3D DesignSnapshot::DuebelLinks() const { return design::DuebelLinks(Positionen(FAnker)); }
geo::TPoint3D DesignSnapshot::DuebelRechts() const { return design::DuebelRechts(Positionen(FAnker)); }
bool DesignSnapshot::AnkerplattenUeberstand() const {
  return design::AnkerplattenUeberstand(Eingabe(), Positionen(FAnker));
}

void DesignSnapshot::KopiereZubehoer(const std::vector<TZubehoerteilLesen>& zubehoer) {
  std::vector<std::unique_ptr<store::TUniversalObject>> knoten;
  std::vector<TZubehoerteilLesen> sichten;
  knoten.reserve(zubehoer.size());
  sichten.reserve(zubehoer.size());
  for (const TZubehoerteilLesen& z : zubehoer) {
    knoten.push_back(Kopie(z.UniObject()));
    sichten.emplace_back(knoten.back().get());
  }
  FZubehoer = std::move(knoten);
  FZubehoerSichten = std::move(sichten);
}

void DesignSnapshotBuilder::SetEingabe(const TEingabeLesen& e) {
  FSnapshot.FEingabe = e ? Kopie(e.UniObject()) : std::make_unique<store::TUniversalObject>();
}

void DesignSnapshotBuilder::SetLast(char art, int k, double v) { SchreibeEingabe().SetLast(art, k, v); }

void DesignSnapshotBuilder::SetDuebel(const TDuebelLesen& d) { FSnapshot.FDuebel = Kopie(d.UniObject()); }
void DesignSnapshotBuilder::SetProdukt(const TProduktLesen& p) { FSnapshot.FProdukt = Kopie(p.UniObject()); }
void DesignSnapshotBuilder::SetAnkerstange(const TZubehoerteilLesen& s) {
  FSnapshot.FAnkerstange = Kopie(s.UniObject());
}

}  // namespace velta::design
