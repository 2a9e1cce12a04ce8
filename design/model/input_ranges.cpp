/*
 * Checks the values of an input record against one static table and words the result.
 * ErsterWertAusserhalb walks the table and asks WertGueltig about each row, which skips rows that
 * are neither stored nor used, then tests the kind and finally the range. FehlendeWerteErgaenzen
 * uses the same two questions the other way round and writes only to rows that are neither stored
 * nor used. The two text functions build their wording from the row itself, so a changed bound
 * shows up in the messages without further work. The table is constant, so nothing here keeps
 * state between calls.
 */
#include "design/model/input_ranges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "design/model/display_texts.h"
#include "design/model/project_file.h"
#include "design/services/text_format.h"
#include "language/text_ids.h"
#include "objectstore/property.h"
#include "objectstore/universal_object.h"

namespace velta::design {

namespace {

namespace I = EingabeId;

constexpr const char* kEnum = "the enumeration's values";

// Both ends are allowed, so max has to be the last enumerator itself: with bwHaenge as max,
// bwHaenge passes and the next ordinal fails. An enumerator added behind the last one needs its
// row changed as well.
constexpr TBereich Ordinale(int32_t max) { return {0, true, static_cast<double>(max), false, {}, kEnum}; }

constexpr TWertebereich Zeile(int32_t id, const char16_t* symbol, const char16_t* einheit, const TBereich& b,
                              bool ordinal = false) {
  // The range goes into the base part in one assignment, the remaining fields follow one by one.
  // The ordinal flag has to match how the record stores the value, because it selects both the
  // getter and the kind that WertAndererArt expects.
  TWertebereich z;
  static_cast<TBereich&>(z) = b;
  z.id = id;
  z.symbol = symbol;
  z.einheit = einheit;
  z.ordinal = ordinal;
  return z;
}

constexpr TBereich kLaenge = kBereichLaenge;
constexpr TBereich kKraft = kBereichKraft;
constexpr TBereich kMoment = kBereichMoment;
// The record's positions: the group and the profile within 100 m of the
// plate centre; the profile's sizes 0 for none.
constexpr TBereich kLage = kBereichLage;
constexpr TBereich kProfilmass = kBereichLaengeOderNull;
// Signed angles are accepted, so -90 and 270 both pass; exactly -360 and 360 still do.
constexpr TBereich kWinkel{-360, true, 360, false, {}, "geometry: one turn either way"};

// In property-id order.
constexpr std::array kTabelle = std::to_array<TWertebereich>({
    Zeile(I::Festigkeitsklasse, u"C", u"", Ordinale(kFestigkeitsklasseMax), true),
    Zeile(I::h, u"h", u"mm", kBereichBauteildicke),
    Zeile(I::c_links, u"c_xp", u"mm", kLaenge),
    Zeile(I::c_rechts, u"c_xn", u"mm", kLaenge),
    Zeile(I::c_oben, u"c_yp", u"mm", kLaenge),
    Zeile(I::c_unten, u"c_yn", u"mm", kLaenge),
    Zeile(I::Bewehrung, u"Bewehrung", u"", Ordinale(bwHaenge), true),
    Zeile(I::LastArt, u"LastArt", u"", Ordinale(laCharakteristisch), true),
    Zeile(I::N_d, u"N_d", u"N", kKraft),
    Zeile(I::Vx_d, u"V_x,d", u"N", kKraft),
    Zeile(I::Vy_d, u"V_y,d", u"N", kKraft),
    Zeile(I::Mx_d, u"M_x,d", u"Nmm", kMoment),
    Zeile(I::My_d, u"M_y,d", u"Nmm", kMoment),
    Zeile(I::Mz_d, u"M_z,d", u"Nmm", kMoment),
    Zeile(I::N_g, u"N_g", u"N", kKraft),
    Zeile(I::Vx_g, u"V_x,g", u"N", kKraft),
    Zeile(I::Vy_g, u"V_y,g", u"N", kKraft),
    Zeile(I::Mx_g, u"M_x,g", u"Nmm", kMoment),
    Zeile(I::My_g, u"M_y,g", u"Nmm", kMoment),
    Zeile(I::Mz_g, u"M_z,g", u"Nmm", kMoment),
    Zeile(I::N_q, u"N_q", u"N", kKraft),
    Zeile(I::Vx_q, u"V_x,q", u"N", kKraft),
    Zeile(I::Vy_q, u"V_y,q", u"N", kKraft),
    Zeile(I::Mx_q, u"M_x,q", u"Nmm", kMoment),
    Zeile(I::My_q, u"M_y,q", u"Nmm", kMoment),
    Zeile(I::Mz_q, u"M_z,q", u"Nmm", kMoment),
    Zeile(I::gamma_g, u"γ_g", u"", kBereichLastfaktor),
    Zeile(I::gamma_q, u"γ_q", u"", kBereichLastfaktor),
    Zeile(I::TemperaturBereich, u"T", u"", Ordinale(kTemperaturBereichMax), true),
    Zeile(I::FeuerDauer, u"R", u"min", kBereichFeuer),
    Zeile(I::StahlMaterial, u"S", u"", Ordinale(smBenutzerdefiniert), true),
    Zeile(I::StahlStreckgrenze, u"f_y", u"N/mm²", kBereichStreckgrenze),
    Zeile(I::AnkerplattenBreite, u"a", u"mm", kLaenge),
    Zeile(I::AnkerplattenLaenge, u"b", u"mm", kLaenge),
    Zeile(I::AnkerplattenDicke, u"t", u"mm", kLaenge),
    Zeile(I::AnkerplattenForm, u"Form", u"", Ordinale(afEllipse), true),
    Zeile(I::alphaM, u"α_M", u"", kBereichAlphaM),
    Zeile(I::e1, u"e_1", u"mm", kBereichAbstand),
    Zeile(I::DuebelGruppenTyp, u"Gruppe", u"", Ordinale(dg_12), true),
    Zeile(I::sx, u"s_x", u"mm", kLaenge),
    Zeile(I::sy, u"s_y", u"mm", kLaenge),
    Zeile(I::GruppenPositionX, u"x", u"mm", kLage),
    Zeile(I::GruppenPositionY, u"y", u"mm", kLage),
    Zeile(I::hef, u"h_ef", u"mm", kBereichEinbindetiefe),
    Zeile(I::ProfilTyp, u"Profil", u"", Ordinale(kProfilMax), true),
    Zeile(I::ProfilHoehe, u"h_P", u"mm", kProfilmass),
    Zeile(I::ProfilBreite, u"b_P", u"mm", kProfilmass),
    Zeile(I::ProfilDicke, u"t_P", u"mm", kProfilmass),
    Zeile(I::ProfilWinkel, u"α", u"°", kWinkel),
    Zeile(I::ProfilPositionX, u"e_x", u"mm", kLage),
    Zeile(I::ProfilPositionY, u"e_y", u"mm", kLage),
});

// An empty unit adds no space, so factors and ordinals read as a bare number.
std::u16string MitEinheit(double v, const std::u16string& einheit, const platform::UniFormatSettings& s) {
  std::u16string t = platform::FormatGeneral(v, s);
  if (!einheit.empty()) t += u" " + einheit;
  return t;
}

}  // namespace

std::span<const TWertebereich> Wertebereiche() { return kTabelle; }

// The pointer leads into the static table and stays valid for the whole run. Ids must be unique
// there, since the first match wins.
const TWertebereich* Wertebereich(int32_t id) {
  for (const TWertebereich& b : kTabelle) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

double GespeicherterWert(const TEingabeLesen& e, const TWertebereich& b) {
  return b.ordinal ? static_cast<double>(e.GetInteger(b.id)) : e.GetDouble(b.id);
}

// The test of e comes first, so an empty record has no values and its object is not searched.
bool WertVorhanden(const TEingabeLesen& e, const TWertebereich& b) {
  return e && store::FindShortProp(e.UniObject(), b.id) != nullptr;
}

bool WertGenutzt(const TEingabeLesen& e, int32_t id) {
  const TDuebelGruppe g = e.DuebelGruppenTyp();
  switch (id) {
    case I::c_links: return e.RandLinks();
    case I::c_rechts: return e.RandRechts();
    case I::c_oben: return e.RandOben();
    case I::c_unten: return e.RandUnten();
    case I::alphaM: return e.Abstandsmontage() && !e.Unterfuettert();
    case I::e1: return e.Abstandsmontage();
    case I::hef: return e.Festes_hef();
    // A spacing counts only if the pattern extends in that direction: dg_2v stacks its anchors and
    // uses s_y alone, dg_2h uses s_x alone, dg_4 uses both and dg_1 neither.
    case I::sx: return g != dg_1 && g != dg_2v && g != dg_3v;
    case I::sy: return g != dg_1 && g != dg_2h && g != dg_3h;
    default: return true;
  }
}

// A stored value is checked even while it is switched off: a c_links that is out of range is
// reported although RandLinks is false.
bool WertGeprueft(const TEingabeLesen& e, const TWertebereich& b) {
  return WertVorhanden(e, b) || WertGenutzt(e, b.id);
}

bool WertAndererArt(const TEingabeLesen& e, const TWertebereich& b) {
  if (!e) return false;
  const store::TPropertyObject_Short* p = store::FindShortProp(e.UniObject(), b.id);
  // An absent value is not of another kind; it is left to the range test, where it counts as 0.
  return p != nullptr && p->PropertyKind() != (b.ordinal ? store::pkLongInt : store::pkDouble);
}

bool WertGueltig(const TEingabeLesen& e, const TWertebereich& b) {
  if (!WertGeprueft(e, b)) return true;
  // The kind is tested before the range, because a value of the wrong kind reads as 0 and would
  // pass in a row that allows 0, such as a force.
  return !WertAndererArt(e, b) && ImBereich(b, GespeicherterWert(e, b));
}

const TWertebereich* ErsterWertAusserhalb(const TEingabeLesen& e) {
  // An empty record gives the same nullptr as a valid one, so a caller that must tell them apart
  // has to test the record itself.
  if (!e) return nullptr;
  for (const TWertebereich& b : kTabelle) {
    if (!WertGueltig(e, b)) return &b;
  }
  return nullptr;
}

void FehlendeWerteErgaenzen(TEingabe e) {
  if (!e) return;
  // A temporary project supplies the start values, so they come from the same LadeStartwerte and
  // are not repeated here. For example, a missing alpha_M is filled in while there is no
  // stand-off, but stays missing with a stand-off that is not grouted.
  TProjektListe start;
  LadeStartwerte(start.Eingabe());
  for (const TWertebereich& b : kTabelle) {
    // A value the design reads keeps reading as the record has it (0).
    if (WertVorhanden(e, b) || WertGenutzt(e, b.id)) continue;
    if (b.ordinal) {
      e.SetInteger(b.id, start.Eingabe().GetInteger(b.id));
    } else {
      e.SetDouble(b.id, start.Eingabe().GetDouble(b.id));
    }
  }
}

std::u16string BereichText(const TWertebereich& b, const platform::UniFormatSettings& s, double skala,
                           const std::u16string* einheit) {
  const std::u16string u = einheit != nullptr ? *einheit : std::u16string(b.einheit);
  // A set is complete in itself, so this branch returns before the bounds and the permission for 0
  // are looked at.
  if (!b.werte.empty()) {
    // A decimal comma separates the values of a set by semicolons.
    const std::u16string trenner = s.DecimalSeparator == u',' ? u"; " : u", ";
    std::u16string t = std::u16string(b.symbol) + u" ∈ {";
    for (size_t i = 0; i < b.werte.size(); ++i) {
      t += (i == 0 ? u"" : trenner) + platform::FormatGeneral(b.werte[i] / skala, s);
    }
    return t + u"}" + (u.empty() ? u"" : u" " + u);
  }
  // The permitted 0 is written without dividing by skala, as 0 is the same in every unit. With
  // skala 1000 and the unit kN, a bound of 5000 N reads as 5 kN.
  std::u16string t = b.nullErlaubt ? std::u16string(b.symbol) + u" = " + MitEinheit(0, u, s) + u" ∨ " : u"";
  // Only the lower sign depends on the row; the upper bound is part of the range in every row.
  return t + MitEinheit(b.min / skala, u, s) + (b.minErlaubt ? u" ≤ " : u" < ") + b.symbol + u" ≤ " +
         MitEinheit(b.max / skala, u, s);
}

std::u16string AusserhalbText(const TWertebereich& b, double v, const platform::UniFormatSettings& s) {
  // The value with every digit it needs, so that one just beyond a bound
  // does not read as the bound.
  std::u16string wert = std::u16string(b.symbol) + u" = " + platform::FormatGeneralExact(v, s);
  if (*b.einheit != 0) wert += u" " + std::u16string(b.einheit);
  const std::u16string bereich = BereichText(b, s);
  std::u16string text = TToStr::Text(text::kWertAusserhalbBereich);
  // Without an entry in the text table the German sentence is used, so the message is never blank.
  if (text.empty()) text = u"%s liegt außerhalb des zulässigen Bereichs %s.";
  const TTextArg args[] = {TTextArg(wert), TTextArg(bereich)};
  // If the pattern cannot be filled with the two arguments, the value and its range are still
  // returned, joined by a colon.
  if (auto t = TryFormatText(text, args, s)) return std::move(*t);
  return wert + u": " + bereich;
}

}  // namespace velta::design
