// Display texts of the enumeration values of the project input and the
// catalogue, and of the entries of the error list. Most come from the
// language library by number (so they follow the current language); some are
// fixed technical designations, the same in every language.
//
// TToStr has no state. Texts come from the registered language binding
// (GetSprachBibliothek); without one, numbered texts are empty. A value
// outside an enumeration gives the empty text.
#pragma once

#include <string>

#include "design/model/catalogue.h"
#include "design/model/eingabe.h"
#include "design/model/ergebnis.h"
#include "design/params/common_types.h"
#include "design/params/param_list.h"
#include "design/services/language_types.h"
#include "platform/number_format.h"

namespace velta::design {

class TToStr {
 public:
  static std::u16string AnkerplattenForm(TAnkerplattenForm v);
  static std::u16string Bewehrung(TBewehrung v);
  static std::u16string DuebelGruppe(TDuebelGruppe v);
  static std::u16string DuebelTyp(TDuebelTyp v);
  // The message of an error entry; numbers in the general format of the
  // given settings (the user's by default).
  static std::u16string FehlerItem(const TFehlerItem& item,
                                   const platform::UniFormatSettings& settings = platform::UniFormat());
  static std::u16string Festigkeitsklasse(TFestigkeitsklasse v);
  static std::u16string Material(CommonTypes::TMaterial v);
  static std::u16string MaterialOhneKlasse(TMaterialOhneKlasse v);
  static std::u16string ProduktGruppe(TProduktGruppe v);
  static std::u16string ProfilTyp(TProfil v);
  static std::u16string Sprache(TSprache v);
  static std::u16string StahlMaterial(TStahlMaterial v);
  static std::u16string TemperaturBereich(TTemperaturBereich v);
  static std::u16string Verfahren(TVerfahren v);

  // The language text of a number (empty without a language binding).
  static std::u16string Text(int32_t id);
};

}  // namespace velta::design
