// The five per-user report switches: which of the maker's documents are
// appended when a report is exported to PDF. They live in the user's key
// store under "Software\Velta\Options" as 32-bit integers 0 or 1; a missing
// key or value reads as false, any value other than 0 as true. The machine
// scope is never used for them.
#pragma once

#include <string_view>

namespace velta::print {

inline constexpr std::u16string_view kReportOptionsKey = u"Software\\Velta\\Options";

bool GetReportAddUnternehmensprofil();
bool GetReportAddKatalogseiten();
bool GetReportAddZulassung();
bool GetReportAddZertifikat();
bool GetReportAddSicherheitsdaten();

// Write the switch, creating the key when missing; false when the store
// cannot be written (the callers ignore it).
bool SetReportAddUnternehmensprofil(bool value);
bool SetReportAddKatalogseiten(bool value);
bool SetReportAddZulassung(bool value);
bool SetReportAddZertifikat(bool value);
bool SetReportAddSicherheitsdaten(bool value);

}  // namespace velta::print
