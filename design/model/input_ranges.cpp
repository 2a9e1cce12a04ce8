#include "design/model/input_ranges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "design/model/display_texts.h"
#include "design/params/physical_ranges.h"
#include "design/services/text_format.h"
#include "language/text_ids.h"

namespace velta::design {

namespace {

namespace I = EingabeId;

constexpr double L = kMaxLaenge;
constexpr double F = kMaxKraft;
constexpr double M = kMaxMoment;

constexpr const char* kLaenge = "physics: no length at or below 0, none above 100 m";
constexpr const char* kLaengeNull = "physics: no length below 0 (0: none), none above 100 m";
constexpr const char* kLage = "physics: a position within 100 m of the plate centre";
constexpr const char* kKraft = "physics: no fastening carries more than 100 MN";
constexpr const char* kMoment = "physics: no fastening carries more than 100 MNm";
constexpr const char* kEnum = "the enumeration's values";

// In property-id order.
constexpr std::array kTabelle = std::to_array<TWertebereich>({
    {I::Festigkeitsklasse, u"C", u"", 0, true, kFestigkeitsklasseMax, true, kEnum},
    {I::h, u"h", u"mm", 0, false, L, false, kLaenge},
    {I::c_links, u"c_xp", u"mm", 0, false, L, false, kLaenge},
    {I::c_rechts, u"c_xn", u"mm", 0, false, L, false, kLaenge},
    {I::c_oben, u"c_yp", u"mm", 0, false, L, false, kLaenge},
    {I::c_unten, u"c_yn", u"mm", 0, false, L, false, kLaenge},
    {I::Bewehrung, u"Bewehrung", u"", 0, true, bwHaenge, true, kEnum},
    {I::LastArt, u"LastArt", u"", 0, true, laCharakteristisch, true, kEnum},
    {I::N_d, u"N_d", u"N", -F, true, F, false, kKraft},
    {I::Vx_d, u"V_x,d", u"N", -F, true, F, false, kKraft},
    {I::Vy_d, u"V_y,d", u"N", -F, true, F, false, kKraft},
    {I::Mx_d, u"M_x,d", u"Nmm", -M, true, M, false, kMoment},
    {I::My_d, u"M_y,d", u"Nmm", -M, true, M, false, kMoment},
    {I::Mz_d, u"M_z,d", u"Nmm", -M, true, M, false, kMoment},
    {I::N_g, u"N_g", u"N", -F, true, F, false, kKraft},
    {I::Vx_g, u"V_x,g", u"N", -F, true, F, false, kKraft},
    {I::Vy_g, u"V_y,g", u"N", -F, true, F, false, kKraft},
    {I::Mx_g, u"M_x,g", u"Nmm", -M, true, M, false, kMoment},
    {I::My_g, u"M_y,g", u"Nmm", -M, true, M, false, kMoment},
    {I::Mz_g, u"M_z,g", u"Nmm", -M, true, M, false, kMoment},
    {I::N_q, u"N_q", u"N", -F, true, F, false, kKraft},
    {I::Vx_q, u"V_x,q", u"N", -F, true, F, false, kKraft},
    {I::Vy_q, u"V_y,q", u"N", -F, true, F, false, kKraft},
    {I::Mx_q, u"M_x,q", u"Nmm", -M, true, M, false, kMoment},
    {I::My_q, u"M_y,q", u"Nmm", -M, true, M, false, kMoment},
    {I::Mz_q, u"M_z,q", u"Nmm", -M, true, M, false, kMoment},
    {I::gamma_g, u"γ_g", u"", 0, true, 10, false,
     "EN 1990: a partial factor is not negative (0 for a favourable action); none above 10"},
    {I::gamma_q, u"γ_q", u"", 0, true, 10, false,
     "EN 1990: a partial factor is not negative (0 for a favourable action); none above 10"},
    {I::TemperaturBereich, u"T", u"", 0, true, kTemperaturBereichMax, true, kEnum},
    {I::FeuerDauer, u"R", u"min", 0, true, 240, false,
     "fire resistance classes: 0 (no fire) up to R 240; the catalogue's values end at 120 min"},
    {I::StahlMaterial, u"S", u"", 0, true, smBenutzerdefiniert, true, kEnum},
    {I::StahlStreckgrenze, u"f_y", u"N/mm²", 0, false, kMaxStreckgrenze, false,
     "physics: no strength at or below 0; no structural or fastener steel above 2000 N/mm²"},
    {I::AnkerplattenBreite, u"a", u"mm", 0, false, L, false, kLaenge},
    {I::AnkerplattenLaenge, u"b", u"mm", 0, false, L, false, kLaenge},
    {I::AnkerplattenDicke, u"t", u"mm", 0, false, L, false, kLaenge},
    {I::AnkerplattenForm, u"Form", u"", 0, true, afEllipse, true, kEnum},
    {I::alphaM, u"α_M", u"", 1, true, 2, false, "ETAG 001 Annex C 5.2.3.2: 1 (free rotation) to 2 (full restraint)"},
    {I::e1, u"e_1", u"mm", 0, true, L, false, kLaengeNull},
    {I::DuebelGruppenTyp, u"Gruppe", u"", 0, true, dg_12, true, kEnum},
    {I::sx, u"s_x", u"mm", 0, false, L, false, kLaenge},
    {I::sy, u"s_y", u"mm", 0, false, L, false, kLaenge},
    {I::GruppenPositionX, u"x", u"mm", -L, true, L, false, kLage},
    {I::GruppenPositionY, u"y", u"mm", -L, true, L, false, kLage},
    {I::hef, u"h_ef", u"mm", 0, false, L, false,
     "physics: no embedment at or below 0, none above 100 m; the anchor's own hef to hef,max is an input check"},
    {I::ProfilTyp, u"Profil", u"", 0, true, kProfilMax, true, kEnum},
    {I::ProfilHoehe, u"h_P", u"mm", 0, true, L, false, kLaengeNull},
    {I::ProfilBreite, u"b_P", u"mm", 0, true, L, false, kLaengeNull},
    {I::ProfilDicke, u"t_P", u"mm", 0, true, L, false, kLaengeNull},
    {I::ProfilWinkel, u"α", u"°", -360, true, 360, false, "geometry: one turn either way"},
    {I::ProfilPositionX, u"e_x", u"mm", -L, true, L, false, kLage},
    {I::ProfilPositionY, u"e_y", u"mm", -L, true, L, false, kLage},
});

std::u16string MitEinheit(double v, const std::u16string& einheit, const platform::UniFormatSettings& s) {
  std::u16string t = platform::FormatGeneral(v, s);
  if (!einheit.empty()) t += u" " + einheit;
  return t;
}

}  // namespace

std::span<const TWertebereich> Wertebereiche() { return kTabelle; }

const TWertebereich* Wertebereich(int32_t id) {
  for (const TWertebereich& b : kTabelle) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

bool ImBereich(const TWertebereich& b, double v) {
  if (!std::isfinite(v)) return false;
  if (b.minErlaubt ? v < b.min : v <= b.min) return false;
  return v <= b.max;
}

double GespeicherterWert(const TEingabe& e, const TWertebereich& b) {
  return b.ordinal ? static_cast<double>(e.GetInteger(b.id)) : e.GetDouble(b.id);
}

const TWertebereich* ErsterWertAusserhalb(const TEingabe& e) {
  if (!e) return nullptr;
  for (const TWertebereich& b : kTabelle) {
    if (!ImBereich(b, GespeicherterWert(e, b))) return &b;
  }
  return nullptr;
}

std::u16string BereichText(const TWertebereich& b, const platform::UniFormatSettings& s, double skala,
                           const std::u16string* einheit) {
  const std::u16string u = einheit != nullptr ? *einheit : std::u16string(b.einheit);
  return MitEinheit(b.min / skala, u, s) + (b.minErlaubt ? u" ≤ " : u" < ") + b.symbol + u" ≤ " +
         MitEinheit(b.max / skala, u, s);
}

std::u16string AusserhalbText(const TWertebereich& b, double v, const platform::UniFormatSettings& s) {
  const std::u16string wert = std::u16string(b.symbol) + u" = " + MitEinheit(v, b.einheit, s);
  const std::u16string bereich = BereichText(b, s);
  std::u16string text = TToStr::Text(text::kWertAusserhalbBereich);
  if (text.empty()) text = u"%s liegt außerhalb des zulässigen Bereichs %s.";
  const TTextArg args[] = {TTextArg(wert), TTextArg(bereich)};
  if (auto t = TryFormatText(text, args, s)) return std::move(*t);
  return wert + u": " + bereich;
}

}  // namespace velta::design
