/*
 * Turns enumeration values and error entries into the text a user reads. Most functions switch on
 * their value and ask Text for a numbered entry of the language library, return a fixed
 * designation, or join the two. The switches over plain enumerations have no default branch, so a
 * value without a case drops to the empty text behind the switch. FehlerItem does more: it picks a
 * message and the number of values it takes, fills them in, and falls back to a plain listing when
 * the text cannot be filled.
 */
#include "design/model/display_texts.h"

#include <array>

#include "design/model/input_checks.h"
#include "design/model/input_ranges.h"
#include "design/services/language_binding.h"
#include "design/services/text_format.h"
#include "language/text_ids.h"

namespace velta::design {

std::u16string TToStr::Text(int32_t id) {
  // The binding is fetched at each call and not kept, so a text follows whatever is registered at
  // that moment. Callers that append a fixed part still return that part without a binding:
  // mtVerzinkt_46 then gives " 4.6".
  const TSprachBibliothek* lib = GetSprachBibliothek();
  return lib != nullptr ? lib->Get(id) : std::u16string();
}

std::u16string TToStr::AnkerplattenForm(TAnkerplattenForm v) {
  switch (v) {
    case afRechteck: return Text(text::kRechteck);
    case afRaute: return Text(text::kRaute);
    case afSechseckKante: return Text(text::kSechseckKante);
    case afSechseckEcke: return Text(text::kSechseckEcke);
    case afAchteck: return Text(text::kAchteck);
    case afEllipse: return Text(text::kEllipse);
  }
  return {};
}

std::u16string TToStr::Bewehrung(TBewehrung v) {
  switch (v) {
    case bwKeine: return Text(text::kKeine);
    // Only the name is translated; the limit behind it is the same in every language.
    case bwGerade: return Text(text::kBewehrungGerade) + u" (Ø ≥ 12 mm)";
    case bwHaenge: return Text(text::kBewehrungHaenge) + u" (s ≤ 100 mm)";
  }
  return {};
}

std::u16string TToStr::DuebelGruppe(TDuebelGruppe v) {
  // The direction follows the group word after one space, so dg_2h and dg_2v share kDuebelpaar and
  // differ only in the second word.
  const auto h = [](int32_t id) { return Text(id) + u" " + Text(text::kHorizontal); };
  const auto s = [](int32_t id) { return Text(id) + u" " + Text(text::kVertikal); };
  switch (v) {
    case dg_1: return Text(text::kEinzelduebel);
    case dg_2h: return h(text::kDuebelpaar);
    case dg_2v: return s(text::kDuebelpaar);
    case dg_3h: return h(text::kDreiergruppe);
    case dg_3v: return s(text::kDreiergruppe);
    // Enumerators without h or v get no direction word.
    case dg_4: return Text(text::kVierergruppe);
    case dg_6h: return h(text::kSechsergruppe);
    case dg_6v: return s(text::kSechsergruppe);
    case dg_8: return Text(text::kAchtergruppe);
    case dg_12: return Text(text::kZwoelfergruppe);
  }
  return {};
}

std::u16string TToStr::DuebelTyp(TDuebelTyp v) {
  switch (v) {
    case dtSpreizKraft: return Text(text::kSpreizKraft);
    case dtSpreizWeg: return Text(text::kSpreizWeg);
    case dtVerbund: return Text(text::kVerbund);
    case dtHinterschnitt: return Text(text::kHinterschnitt);
    // Named without a text of its own: it takes the same empty return as a value outside the
    // enumeration.
    case dtNone: break;
  }
  return {};
}

std::u16string TToStr::Festigkeitsklasse(TFestigkeitsklasse v) {
  // Indexed by the enumeration value, so the order here must be that of TFestigkeitsklasse: value
  // 2 gives C20/25. The cube strengths in TEingabeLesen::fck_cube follow the same order.
  static constexpr std::array<const char16_t*, 9> kKlassen = {u"C12/15", u"C16/20", u"C20/25", u"C25/30", u"C30/37",
                                                              u"C35/45", u"C40/50", u"C45/55", u"C50/60"};
  const auto i = static_cast<int32_t>(v);
  // The cast to a signed number lets this check catch negative values too; without it such a value
  // would read outside the table.
  if (i < 0 || i >= static_cast<int32_t>(kKlassen.size())) return {};
  return kKlassen[static_cast<size_t>(i)];
}

std::u16string TToStr::Material(CommonTypes::TMaterial v) {
  using namespace CommonTypes;
  switch (v) {
    // The strength class brings its own leading space, since the translated word ends without one.
    case mtVerzinkt_46: return Text(text::kVerzinkt) + u" 4.6";
    case mtVerzinkt_48: return Text(text::kVerzinkt) + u" 4.8";
    case mtVerzinkt_56: return Text(text::kVerzinkt) + u" 5.6";
    case mtVerzinkt_58: return Text(text::kVerzinkt) + u" 5.8";
    case mtVerzinkt_88: return Text(text::kVerzinkt) + u" 8.8";
    case mtA4_50: return u"A4 50";
    case mtA4_70: return u"A4 70";
    case mtA4_80: return u"A4 80";
    case mtHCR_50: return u"HCR 50";
    case mtHCR_70: return u"HCR 70";
    case mtBSt500S: return u"BSt 500 S";
    case mtNone: break;
  }
  return {};
}

std::u16string TToStr::MaterialOhneKlasse(TMaterialOhneKlasse v) {
  switch (v) {
    case mokVerzinkt: return Text(text::kVerzinkt);
    case mokA4: return u"A4";
    case mokHCR: return u"HCR";
    case mokNone: break;
  }
  return {};
}

std::u16string TToStr::ProduktGruppe(TProduktGruppe v) {
  switch (v) {
    // Unlike dtNone, mtNone and mokNone, the empty choice has a visible text here.
    case pgNone: return Text(text::kKeine);
    case pgMetallduebel: return Text(text::kMetallduebel);
    case pgChemischeBefestigung: return Text(text::kChemischeBefestigung);
    case pgBohrer_Trennscheibe_Bit: return Text(text::kBohrerTrennscheibeBit);
  }
  return {};
}

std::u16string TToStr::ProfilTyp(TProfil v) {
  switch (v) {
    case pf_Kein: return Text(text::kKeinProfil);
    case pf_I: return u"I";
    case pf_IPE: return u"IPE";
    case pf_IPEo: return u"IPEo";
    case pf_IPEv: return u"IPEv";
    case pf_HEA: return u"HEA";
    case pf_HEB: return u"HEB";
    case pf_HEM: return u"HEM";
    case pf_RohrKreis: return Text(text::kRohrKreis);
    case pf_RohrQuadrat: return Text(text::kRohrQuadrat);
    case pf_RohrRechteck: return Text(text::kRohrRechteck);
    case pf_StabFlach: return Text(text::kStabFlach);
    case pf_StabVierkant: return Text(text::kStabVierkant);
  }
  return {};
}

std::u16string TToStr::Sprache(TSprache v) {
  switch (v) {
    // Looked up like the other texts, so a name appears in the current language, not in the
    // language it names.
    case TSprache::sp_deu: return Text(text::kDeutsch);
    case TSprache::sp_eng: return Text(text::kEnglisch);
    case TSprache::sp_bul: return Text(text::kBulgarisch);
    case TSprache::sp_dan: return Text(text::kDaenisch);
  }
  return {};
}

std::u16string TToStr::StahlMaterial(TStahlMaterial v) {
  switch (v) {
    case smS235: return u"S235 (St 37)";
    case smS355: return u"S355 (St 52)";
    case smBenutzerdefiniert: return Text(text::kBenutzerdefiniert);
  }
  return {};
}

std::u16string TToStr::TemperaturBereich(TTemperaturBereich v) {
  // Joins four parts without adding spaces, so the literals passed in must carry them and the
  // slash. For tb40_24 the result is the kKurzzeitig text, " 40 °C / ", the kLangzeitig text and "
  // 24 °C".
  const auto bereich = [](const char16_t* kurz, const char16_t* lang) {
    return Text(text::kKurzzeitig) + kurz + Text(text::kLangzeitig) + lang;
  };
  switch (v) {
    case tbKein: return Text(text::kKeineTemperatur);
    case tb40_24: return bereich(u" 40 °C / ", u" 24 °C");
    case tb60_43: return bereich(u" 60 °C / ", u" 43 °C");
    case tb72_43: return bereich(u" 72 °C / ", u" 43 °C");
    case tb80_50: return bereich(u" 80 °C / ", u" 50 °C");
    case tb120_72: return bereich(u" 120 °C / ", u" 72 °C");
  }
  return {};
}

std::u16string TToStr::Verfahren(TVerfahren v) {
  switch (v) {
    case bvETAG001CA: return Text(text::kVerfahrenEtag001CA);
    case bvTR029: return Text(text::kVerfahrenTr029);
  }
  return {};
}

std::u16string TToStr::FehlerItem(const TFehlerItem& item, const platform::UniFormatSettings& settings) {
  struct Eintrag {
    int32_t text;
    int32_t werte;  // how many of Beiwert1, Beiwert2 fill the text
  };
  // Each case that reaches the formatting below sets both members; the remaining branches return
  // from inside the switch, so the zeros are never looked up.
  Eintrag e{0, 0};
  switch (item.Fehler) {
    case feKeinDuebel: e = {text::kFehlerKeinDuebel, 0}; break;
    // The count must suit the placeholders of the language text. Two means Beiwert1 and then
    // Beiwert2, one means Beiwert1 alone.
    case fe_hef_h: e = {text::kFehlerHefH, 2}; break;
    case fe_hmin: e = {text::kFehlerHmin, 1}; break;
    case fe_smin: e = {text::kFehlerSmin, 1}; break;
    case fe_cmin: e = {text::kFehlerCmin, 1}; break;
    case feGerissen: e = {text::kFehlerGerissen, 0}; break;
    case feWassergefuellt: e = {text::kFehlerWassergefuellt, 0}; break;
    case feFeuer: e = {text::kFehlerFeuer, 0}; break;
    case feDuebelAusserhalb: e = {text::kFehlerDuebelAusserhalb, 0}; break;
    case feAnkerplatteAusserhalb: e = {text::kFehlerAnkerplatteAusserhalb, 0}; break;
    case fe_tfix_max: e = {text::kFehlerTfixMax, 1}; break;
    case feProfilAusserhalb: e = {text::kFehlerProfilAusserhalb, 0}; break;
    case feTorsionEinzelduebel: e = {text::kFehlerTorsionEinzelduebel, 0}; break;
    case feBiegeAbstandsmontage: e = {text::kFehlerBiegeAbstandsmontage, 0}; break;
    case feTemperaturbereich: e = {text::kFehlerTemperaturbereich, 0}; break;
    case feKeineLasten: e = {text::kFehlerKeineLasten, 0}; break;
    case feFeuerVerfahren: e = {text::kFehlerFeuerVerfahren, 0}; break;
    case feGammaQNull: e = {text::kFehlerGammaQNull, 0}; break;
    case feNurDrucklast: e = {text::kFehlerNurDrucklast, 0}; break;
    case fe_hef_min_max: e = {text::kFehlerHefMinMax, 2}; break;
    case fe_tfix_max_Stange: e = {text::kFehlerTfixMaxStange, 1}; break;
    // A result that is not a finite number: "Invalid Value".
    case feErgebnisNichtEndlich: return Text(text::kUngueltigerWert);
    // The value with its symbol, unit and range.
    case feEingabeAusserhalb: {
      const double id = item.Beiwert1;
      // Beiwert1 carries the number of the input value as a double. The bounds are tested before
      // the cast because converting a NaN or a number too large for int32_t is undefined; a NaN
      // fails both comparisons and ends in the null range.
      const TWertebereich* b = id >= 0 && id <= 1000 ? Wertebereich(static_cast<int32_t>(id)) : nullptr;
      // Beiwert2 is the offending value itself; a number without a known range gets the general
      // invalid-value text.
      return b != nullptr ? AusserhalbText(*b, item.Beiwert2, settings) : Text(text::kUngueltigerWert);
    }
    default: return {};
  }
  const std::u16string text = Text(e.text);
  // Filled in the order of the placeholders, and kept for the fallback after the formatting
  // attempt.
  std::vector<TTextArg> args;
  if (e.werte >= 1) args.emplace_back(item.Beiwert1);
  if (e.werte >= 2) args.emplace_back(item.Beiwert2);
  if (auto s = TryFormatText(text, args, settings)) return std::move(*s);
  // A translation whose placeholders do not fit: show the text as it stands
  // and the numbers after it, so that nothing is lost.
  std::u16string out = text;
  // Opens the bracket before the first number and separates the next with a semicolon: values 80
  // and 100 give the text followed by " (80; 100)".
  for (size_t i = 0; i < args.size(); ++i) {
    out += i == 0 ? u" (" : u"; ";
    out += FormatZahl(args[i].number(), settings);
  }
  // The bracket was opened only if there was a number, so it is closed under the same condition.
  if (!args.empty()) out += u")";
  return out;
}

}  // namespace velta::design
