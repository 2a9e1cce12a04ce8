/*
 * Reads and writes the input record of a design through numbered properties, and keeps values that
 * depend on each other in step. Setters store their own value first and then recompute what
 * follows from it, because the recomputation reads the record again. Several getters answer with a
 * neutral value while the stored one does not apply, and the derived values are built on these
 * getters, not on the raw properties. At the end, the project list creates its input item and
 * finds it again by type number.
 */
#include "design/model/eingabe.h"

#include <algorithm>
#include <cmath>

namespace velta::design {

namespace {

constexpr double kWurzel3 = 1.7320508075688772;

}  // namespace

// ---- enumerations ---------------------------------------------------------------------------

TFestigkeitsklasse TEingabeLesen::Festigkeitsklasse() const {
  // fck_cube indexes its table directly with this result, so a new class needs an entry there as
  // well.
  return GetEnum<TFestigkeitsklasse>(EingabeId::Festigkeitsklasse, kFestigkeitsklasseMax);
}
TBewehrung TEingabeLesen::Bewehrung() const { return GetEnum<TBewehrung>(EingabeId::Bewehrung, bwHaenge); }
TLastArt TEingabeLesen::LastArt() const { return GetEnum<TLastArt>(EingabeId::LastArt, laCharakteristisch); }
TTemperaturBereich TEingabeLesen::TemperaturBereich() const {
  return GetEnum<TTemperaturBereich>(EingabeId::TemperaturBereich, kTemperaturBereichMax);
}
TStahlMaterial TEingabeLesen::StahlMaterial() const {
  return GetEnum<TStahlMaterial>(EingabeId::StahlMaterial, smBenutzerdefiniert);
}
TAnkerplattenForm TEingabeLesen::AnkerplattenForm() const {
  return GetEnum<TAnkerplattenForm>(EingabeId::AnkerplattenForm, afEllipse);
}
TDuebelGruppe TEingabeLesen::DuebelGruppenTyp() const {
  return GetEnum<TDuebelGruppe>(EingabeId::DuebelGruppenTyp, dg_12);
}
TProfil TEingabeLesen::ProfilTyp() const { return GetEnum<TProfil>(EingabeId::ProfilTyp, kProfilMax); }

// ---- loads ----------------------------------------------------------------------------------

void TEingabe::SetLastArt(TLastArt v) {
  SetInteger(EingabeId::LastArt, v);
  // Choosing laCharakteristisch clears all loads, even if it was already chosen; other kinds of
  // load leave them as they are.
  if (v == laCharakteristisch) LastenLoeschen();
}

void TEingabe::LastenLoeschen() {
  // Relies on the load ids being consecutive from N_d to Mz_q: any other property numbered in
  // between would be zeroed too. The factors gamma_g and gamma_q stay.
  for (int32_t id = EingabeId::N_d; id <= EingabeId::Mz_q; ++id) SetDouble(id, 0.0);
}

void TEingabe::RecomputeDesignLoad(int k) {
  // The same k picks one component in all three load groups. With gamma_g 1.35, gamma_q 1.5,
  // Last_g 10000 and Last_q 4000 the design load becomes 13500 + 6000 = 19500, replacing whatever
  // was stored.
  SetDouble(EingabeId::N_d + k, gamma_g() * Last_g(k) + gamma_q() * Last_q(k));
}

void TEingabe::SetLast_g(int k, double v) {
  // An index outside 0..5 is ignored, as N_g + k would then name a different property.
  if (k < 0 || k > 5) return;
  SetDouble(EingabeId::N_g + k, v);
  RecomputeDesignLoad(k);
}

void TEingabe::SetLast_q(int k, double v) {
  if (k < 0 || k > 5) return;
  SetDouble(EingabeId::N_q + k, v);
  RecomputeDesignLoad(k);
}

double TEingabeLesen::Last(char art, int k) const {
  // Any letter other than 'd' and 'g' is read as 'q'; SetLast decides the same way.
  return art == 'd' ? Last_d(k) : art == 'g' ? Last_g(k) : Last_q(k);
}

void TEingabe::SetLast(char art, int k, double v) {
  if (art == 'd') {
    // A design load set directly lasts until a change of its 'g' or 'q' load or of a factor
    // recomputes it.
    SetDouble(EingabeId::N_d + k, v);
  } else if (art == 'g') {
    SetLast_g(k, v);
  } else {
    SetLast_q(k, v);
  }
}

void TEingabe::Setgamma_g(double v) {
  SetDouble(EingabeId::gamma_g, v);
  // The factor enters all six components, so each design load is renewed.
  for (int k = 0; k < 6; ++k) RecomputeDesignLoad(k);
}

void TEingabe::Setgamma_q(double v) {
  SetDouble(EingabeId::gamma_q, v);
  for (int k = 0; k < 6; ++k) RecomputeDesignLoad(k);
}

// ---- plate and steel ------------------------------------------------------------------------

void TEingabe::SetStahlMaterial(TStahlMaterial v) {
  SetInteger(EingabeId::StahlMaterial, v);
  // The two standard grades overwrite the yield strength; smBenutzerdefiniert keeps the stored one
  // as the starting value.
  if (v == smS235) SetStahlStreckgrenze(235.0);
  if (v == smS355) SetStahlStreckgrenze(355.0);
}

double TEingabeLesen::LengthForWidth(double width) const {
  switch (AnkerplattenForm()) {
    case afRaute:
    case afAchteck: return width;
    // A regular hexagon whose width runs corner to corner: width 200 gives length 173.2. The other
    // hexagon is turned, and 200 gives 230.9.
    case afSechseckKante: return width * kWurzel3 / 2.0;
    case afSechseckEcke: return width * 2.0 / kWurzel3;
    // Both sides are free for the remaining shapes, so the stored length is returned and writing
    // it back changes nothing.
    default: return AnkerplattenLaenge();
  }
}

double TEingabeLesen::WidthForLength(double length) const {
  switch (AnkerplattenForm()) {
    case afRaute:
    case afAchteck: return length;
    // The factors are the inverse of those in LengthForWidth, so 173.2 leads back to 200; change
    // both functions together.
    case afSechseckKante: return length * 2.0 / kWurzel3;
    case afSechseckEcke: return length * kWurzel3 / 2.0;
    default: return AnkerplattenBreite();
  }
}

void TEingabe::SetAnkerplattenForm(TAnkerplattenForm v) {
  SetInteger(EingabeId::AnkerplattenForm, v);
  // The width wins: a 300 x 200 rectangle turned into afRaute becomes 300 x 300. LengthForWidth
  // reads the shape from the record, hence the order.
  SetDouble(EingabeId::AnkerplattenLaenge, LengthForWidth(AnkerplattenBreite()));
}

void TEingabe::SetAnkerplattenBreite(double v) {
  SetDouble(EingabeId::AnkerplattenBreite, v);
  // Written with SetDouble because SetAnkerplattenLaenge would in turn set the width again.
  SetDouble(EingabeId::AnkerplattenLaenge, LengthForWidth(v));
}

void TEingabe::SetAnkerplattenLaenge(double v) {
  SetDouble(EingabeId::AnkerplattenLaenge, v);
  SetDouble(EingabeId::AnkerplattenBreite, WidthForLength(v));
}

// ---- conditional getters --------------------------------------------------------------------

double TEingabeLesen::e1() const { return Abstandsmontage() ? GetDouble(EingabeId::e1) : 0.0; }

bool TEingabeLesen::Unterfuettert() const { return e1() > 0.0 && GetBoolean(EingabeId::Unterfuettert); }

// Unterfuettert takes precedence, so the two are never true together.
bool TEingabeLesen::Geklemmt() const { return e1() > 0.0 && !Unterfuettert() && GetBoolean(EingabeId::Geklemmt); }

double TEingabeLesen::alphaM() const {
  // Tested first, since Unterfuettert implies Abstandsmontage and would otherwise yield the
  // entered value.
  if (Unterfuettert()) return 2.0;
  if (Abstandsmontage()) return GetDouble(EingabeId::alphaM);
  return 1.0;
}

// 0 means that no depth is fixed.
double TEingabeLesen::hef() const { return Festes_hef() ? GetDouble(EingabeId::hef) : 0.0; }

double TEingabeLesen::sx() const {
  switch (DuebelGruppenTyp()) {
    case dg_1:
    case dg_2v:
    // Anchors standing in one vertical line, or a single one, have no spacing in x, whatever is
    // stored.
    case dg_3v: return 0.0;
    default: return GetDouble(EingabeId::sx);
  }
}

double TEingabeLesen::sy() const {
  switch (DuebelGruppenTyp()) {
    case dg_1:
    case dg_2h:
    case dg_3h: return 0.0;
    default: return GetDouble(EingabeId::sy);
  }
}

// ---- derived values -------------------------------------------------------------------------

double TEingabeLesen::c_max() const {
  // Only edges that are present count; without any the result is 0, whereas c_min returns
  // kKeinWert.
  double m = 0.0;
  if (RandLinks()) m = std::max(m, c_links());
  if (RandRechts()) m = std::max(m, c_rechts());
  if (RandOben()) m = std::max(m, c_oben());
  if (RandUnten()) m = std::max(m, c_unten());
  return m;
}

double TEingabeLesen::c_min() const {
  double m = kKeinWert;
  if (RandLinks()) m = std::min(m, c_links());
  if (RandRechts()) m = std::min(m, c_rechts());
  if (RandOben()) m = std::min(m, c_oben());
  if (RandUnten()) m = std::min(m, c_unten());
  return m;
}

double TEingabeLesen::s_max() const { return std::max(sx(), sy()); }

double TEingabeLesen::s_min() const {
  double m = kKeinWert;
  // A zero spacing means no neighbour in that direction and must not become the minimum. A dg_2h
  // group with sx 100 gives 100; a single anchor gives kKeinWert.
  if (sx() > 0.0) m = std::min(m, sx());
  if (sy() > 0.0) m = std::min(m, sy());
  return m;
}

double TEingabeLesen::s_mean() const {
  switch (DuebelGruppenTyp()) {
    case dg_1: return 0.0;
    case dg_2h:
    case dg_3h: return sx();
    case dg_2v:
    case dg_3v: return sy();
    // The spacing along the longer side counts twice: sx 100 and sy 160 give 360 / 3 = 120, where
    // the plain mean would be 130.
    case dg_6h: return (2.0 * sx() + sy()) / 3.0;
    case dg_6v: return (2.0 * sy() + sx()) / 3.0;
    default: return (sx() + sy()) / 2.0;
  }
}

int32_t TEingabeLesen::DuebelAnzahl() const {
  // One entry per TDuebelGruppe value in its order, dg_1 to dg_12, read without a bounds check.
  static constexpr int32_t kAnzahl[] = {1, 2, 2, 3, 3, 4, 6, 6, 8, 12};
  return kAnzahl[DuebelGruppenTyp()];
}

int32_t TEingabeLesen::RandAnzahl() const {
  return int32_t{RandLinks()} + int32_t{RandRechts()} + int32_t{RandOben()} + int32_t{RandUnten()};
}

double TEingabeLesen::fck_cube() const {
  static constexpr double kWuerfel[] = {15, 20, 25, 30, 37, 45, 50, 55, 60};
  return kWuerfel[Festigkeitsklasse()];
}

double TEingabeLesen::KurzzeitTemperatur() const {
  // Short-term and long-term tables share the order of TTemperaturBereich; entry 0 gives 20 in
  // both.
  static constexpr double kKurz[] = {20, 40, 60, 72, 80, 120};
  return kKurz[TemperaturBereich()];
}

double TEingabeLesen::LangzeitTemperatur() const {
  static constexpr double kLang[] = {20, 24, 43, 43, 50, 72};
  return kLang[TemperaturBereich()];
}

int32_t TEingabeLesen::FirstNonFiniteValue() const {
  // -1 stands both for a missing record and for a record whose real values are all finite.
  if (UniObject() == nullptr || UniObject()->ShortProps() == nullptr) return -1;
  const store::TPropertyList_Short* props = UniObject()->ShortProps();
  for (int32_t i = 0; i < props->Count(); ++i) {
    // The real kinds read directly (no conversion of the value on the way).
    const store::TPropertyObject_Short* p = props->At(i);
    double v = 0.0;
    if (const auto* d = dynamic_cast<const store::TPr_Double_Short*>(p)) {
      v = d->Value();
    } else if (const auto* f = dynamic_cast<const store::TPr_Single_Short*>(p)) {
      v = f->Value();
    } else {
      continue;
    }
    // Returns the property's id, not its position; the first hit in list order ends the search.
    if (!std::isfinite(v)) return p->ID();
  }
  return -1;
}

// ---- project document -----------------------------------------------------------------------

TProjektListe::TProjektListe() { NewItem(this, 0, u""); }

namespace {
// The input item of the list, seen through V (a reader for a const list).
template <typename V, typename List>
V InputItem(List& list) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    // The first item of type 0 wins; without one the caller gets a default-made view.
    if (list.At(i)->TypID() == 0) return V(list.At(i));
  }
  return V();
}
}  // namespace

TEingabeLesen TProjektListe::Eingabe() const { return InputItem<TEingabeLesen>(*this); }
TEingabe TProjektListe::Eingabe() { return InputItem<TEingabe>(*this); }

}  // namespace velta::design
