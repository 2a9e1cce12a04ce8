/*
 * Turns the design program's enumeration values and error items into text for display. Wording
 * that depends on the language goes through Text, which asks the current language library by
 * number, while norm designations such as "IPE" or "C20/25" are literals here and read the same in
 * every language. Nothing is cached, so each call fetches the library anew. A value without a case
 * gives an empty string rather than an error. FehlerItem goes one step further and fills the
 * looked-up text with the item's numbers.
 */
#include "design/display_texts.h"

#include <array>

#include "design/input_checks.h"
#include "design/language_binding.h"
#include "design/text_format.h"

namespace velta::design {

// Without a language library the result is empty, and callers can't tell this from an unknown
// value. Composed texts then keep just their fixed parts: Bewehrung(bwGerade) would give " (Ø ≥ 12
// mm)".
std::u16string TToStr::Text(int32_t id) {
  const TSprachBibliothek* lib = GetSprachBibliothek();
  return lib != nullptr ? lib->Get(id) : std::u16string();
}

std::u16string TToStr::AnkerplattenForm(TAnkerplattenForm v) {
  // There is no default label, so a compiler can warn when an enumerator has no case. Values
  // outside the enumeration, for instance cast from a stored number, reach the empty return below.
  // The other switches over enumerations follow the same pattern, except the one in FehlerItem.
  switch (v) {
    case afRechteck: return Text(20000503);
    case afRaute: return Text(20000504);
    case afSechseckKante: return Text(20000505);
    case afSechseckEcke: return Text(20000506);
    case afAchteck: return Text(20000507);
    case afEllipse: return Text(20000508);
  }
  return {};
}

std::u16string TToStr::Bewehrung(TBewehrung v) {
  switch (v) {
    case bwKeine: return Text(20000515);
    case bwGerade: return Text(20000625) + u" (Ø ≥ 12 mm)";
    case bwHaenge: return Text(20000626) + u" (s ≤ 100 mm)";
  }
  return {};
}

std::u16string TToStr::DuebelGruppe(TDuebelGruppe v) {
  // The h and v variants of a group share one base text and differ in the word added after it:
  // dg_2h joins 20000294 and 20000300, dg_2v joins 20000294 and 20000301.
  const auto h = [](int32_t id) { return Text(id) + u" " + Text(20000300); };
  const auto s = [](int32_t id) { return Text(id) + u" " + Text(20000301); };
  switch (v) {
    case dg_1: return Text(20000293);
    case dg_2h: return h(20000294);
    case dg_2v: return s(20000294);
    case dg_3h: return h(20000295);
    case dg_3v: return s(20000295);
    case dg_4: return Text(20000296);
    case dg_6h: return h(20000297);
    case dg_6v: return s(20000297);
    case dg_8: return Text(20000298);
    case dg_12: return Text(20000299);
  }
  return {};
}

std::u16string TToStr::DuebelTyp(TDuebelTyp v) {
  switch (v) {
    case dtSpreizKraft: return Text(20000451);
    case dtSpreizWeg: return Text(20000452);
    case dtVerbund: return Text(20000453);
    case dtHinterschnitt: return Text(20000740);
    case dtNone: break;
  }
  return {};
}

std::u16string TToStr::Festigkeitsklasse(TFestigkeitsklasse v) {
  // The position in this table is the numeric value of the enumerator, so both must keep the same
  // order: value 2 gives "C20/25". A class inserted in one place has to go into the other at the
  // same position.
  static constexpr std::array<const char16_t*, 9> kKlassen = {
      u"C12/15", u"C16/20", u"C20/25", u"C25/30", u"C30/37", u"C35/45", u"C40/50", u"C45/55", u"C50/60"};
  const auto i = static_cast<int32_t>(v);
  // The signed index lets a negative value be caught as well; 9 is the first value past the end.
  if (i < 0 || i >= static_cast<int32_t>(kKlassen.size())) return {};
  return kKlassen[static_cast<size_t>(i)];
}

std::u16string TToStr::Material(CommonTypes::TMaterial v) {
  using namespace CommonTypes;
  switch (v) {
    // The strength class stays outside the translated text, so the five zinc-plated grades share
    // one entry, which MaterialOhneKlasse uses without the class.
    case mtVerzinkt_46: return Text(20000352) + u" 4.6";
    case mtVerzinkt_48: return Text(20000352) + u" 4.8";
    case mtVerzinkt_56: return Text(20000352) + u" 5.6";
    case mtVerzinkt_58: return Text(20000352) + u" 5.8";
    case mtVerzinkt_88: return Text(20000352) + u" 8.8";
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
    case mokVerzinkt: return Text(20000352);
    case mokA4: return u"A4";
    case mokHCR: return u"HCR";
    case mokNone: break;
  }
  return {};
}

std::u16string TToStr::ProduktGruppe(TProduktGruppe v) {
  switch (v) {
    case pgNone: return Text(20000515);
    case pgMetallduebel: return Text(20000570);
    case pgChemischeBefestigung: return Text(20000571);
    case pgBohrer_Trennscheibe_Bit: return Text(20000572);
  }
  return {};
}

std::u16string TToStr::ProfilTyp(TProfil v) {
  switch (v) {
    case pf_Kein: return Text(20000497);
    case pf_I: return u"I";
    case pf_IPE: return u"IPE";
    case pf_IPEo: return u"IPEo";
    case pf_IPEv: return u"IPEv";
    case pf_HEA: return u"HEA";
    case pf_HEB: return u"HEB";
    case pf_HEM: return u"HEM";
    case pf_RohrKreis: return Text(20000498);
    case pf_RohrQuadrat: return Text(20000499);
    case pf_RohrRechteck: return Text(20000500);
    case pf_StabFlach: return Text(20000501);
    case pf_StabVierkant: return Text(20000502);
  }
  return {};
}

std::u16string TToStr::Sprache(TSprache v) {
  switch (v) {
    case TSprache::sp_deu: return Text(20000563);
    case TSprache::sp_eng: return Text(20000564);
    case TSprache::sp_bul: return Text(20000495);
    case TSprache::sp_dan: return Text(20000738);
  }
  return {};
}

std::u16string TToStr::StahlMaterial(TStahlMaterial v) {
  switch (v) {
    case smS235: return u"S235 (St 37)";
    case smS355: return u"S355 (St 52)";
    case smBenutzerdefiniert: return Text(20000292);
  }
  return {};
}

std::u16string TToStr::TemperaturBereich(TTemperaturBereich v) {
  // The fragments carry their own spaces, since nothing is inserted between the parts: tb40_24
  // becomes text 20000355, " 40 °C / ", text 20000356, " 24 °C".
  const auto bereich = [](const char16_t* kurz, const char16_t* lang) {
    return Text(20000355) + kurz + Text(20000356) + lang;
  };
  switch (v) {
    case tbKein: return Text(20000472);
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
    case bvETAG001CA: return Text(20000357);
    case bvTR029: return Text(20000358);
  }
  return {};
}

// Picks a text number and a count of values for the error code, then puts Beiwert1 and Beiwert2
// into the text, with numbers written according to the given settings.
std::u16string TToStr::FehlerItem(const TFehlerItem& item, const platform::UniFormatSettings& settings) {
  struct Eintrag {
    int32_t text;
    int32_t werte;  // how many of Beiwert1, Beiwert2 fill the text
  };
  Eintrag e{0, 0};
  // A result that is not a finite number: "Invalid Value".
  if (item.Fehler == feErgebnisNichtEndlich) return Text(20000119);
  switch (item.Fehler) {
    case feKeinDuebel: e = {20000459, 0}; break;
    case fe_hef_h: e = {20000718, 0}; break;
    case fe_hmin: e = {20000460, 1}; break;
    case fe_smin: e = {20000461, 1}; break;
    case fe_cmin: e = {20000462, 1}; break;
    case feGerissen: e = {20000463, 0}; break;
    case feWassergefuellt: e = {20000464, 0}; break;
    case feFeuer: e = {20000465, 0}; break;
    case feDuebelAusserhalb: e = {20000466, 0}; break;
    case feAnkerplatteAusserhalb: e = {20000672, 0}; break;
    case fe_tfix_max: e = {20000695, 1}; break;
    case feProfilAusserhalb: e = {20000696, 0}; break;
    case feTorsionEinzelduebel: e = {20000697, 0}; break;
    case feBiegeAbstandsmontage: e = {20000698, 0}; break;
    case feTemperaturbereich: e = {20000701, 0}; break;
    case feKeineLasten: e = {20000703, 0}; break;
    case feNurDrucklast: e = {20000704, 0}; break;
    case fe_hef_min_max: e = {20000706, 2}; break;
    case fe_tfix_max_Stange: e = {20000734, 1}; break;
    // A code without an entry gives an empty string, so a new error code stays invisible to the
    // user until it gets a line here.
    default: return {};
  }
  const std::u16string text = Text(e.text);
  std::vector<TTextArg> args;
  // The values are taken in order, so a text with one value gets Beiwert1, and Beiwert2 is used
  // just for fe_hef_min_max.
  if (e.werte >= 1) args.emplace_back(item.Beiwert1);
  if (e.werte >= 2) args.emplace_back(item.Beiwert2);
  if (auto s = TryFormatText(text, args, settings)) return std::move(*s);
  // A translation whose placeholders do not fit: show the text as it stands
  // and the numbers after it, so that nothing is lost.
  std::u16string out = text;
  for (size_t i = 0; i < args.size(); ++i) {
    // Two values 40 and 100 are appended as " (40; 100)", a single one as " (40)"; with no values
    // the text stays without brackets.
    out += i == 0 ? u" (" : u"; ";
    out += FormatZahl(args[i].number(), settings);
  }
  if (!args.empty()) out += u")";
  return out;
}

}  // namespace velta::design
