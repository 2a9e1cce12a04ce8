// The report options the main program sends before every report. The
// library keeps them; nothing in the report depends on them.
#pragma once

#include <cstdint>
#include <memory>

#include "objectstore/universal_list.h"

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

 private:
  bool Bool(int32_t id) const;
  std::unique_ptr<store::TUniversalList> uni_list_;
  store::TUniversalObject* uni_object_ = nullptr;
};

}  // namespace velta::print
