// The report options the main program sends before every report. The
// library keeps them; of them only the number and date format of the user's
// settings changes the report (the print date, and the numbers that the load
// tables compare); without it the report keeps the format's defaults.
#pragma once

#include <cstdint>
#include <memory>

#include "objectstore/universal_list.h"
#include "platform/number_format.h"

namespace velta::print {

// Short property ids of the option object "OptionsData".
enum TReportOptionId : int32_t {
  kOptAddUnternehmensprofil = 10,
  kOptAddKatalogseiten = 11,
  kOptAddZulassung = 12,
  kOptAddZertifikat = 13,
  kOptAddSicherheitsdaten = 14,
  kOptStartPageNumber = 20,
  kOptPrintOnLastPage = 21,
  kOptDecimalSeparator = 30,  // the character code of the decimal separator
  kOptShortDateFormat = 31,   // the date pattern of the number-format module
};

class TOptionListReader {
 public:
  // Keeps a deep copy of the list; its first object holds the options.
  void Assign(const store::TUniversalList& list);

  bool GetAddUnternehmensprofil() const { return Bool(kOptAddUnternehmensprofil); }
  bool GetAddKatalogseiten() const { return Bool(kOptAddKatalogseiten); }
  bool GetAddZulassung() const { return Bool(kOptAddZulassung); }
  bool GetAddZertifikat() const { return Bool(kOptAddZertifikat); }
  bool GetAddSicherheitsdaten() const { return Bool(kOptAddSicherheitsdaten); }
  int32_t GetStartPageNumber() const;
  bool GetPrintOnLastPage() const { return Bool(kOptPrintOnLastPage); }
  // The number and date format of the user's settings; the defaults where
  // the options do not carry it.
  platform::UniFormatSettings GetFormat() const;

 private:
  bool Bool(int32_t id) const;
  std::unique_ptr<store::TUniversalList> uni_list_;
  store::TUniversalObject* uni_object_ = nullptr;
};

}  // namespace velta::print
