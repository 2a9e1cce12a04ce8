/*
 * The getters and setters pass a fixed value name to one of two helpers, which open the user's key
 * store anew on every call, so no switch is cached here. A std::exception from the store ends in
 * the helper and comes out as false.
 */
#include "Ausdruckbibliothek/SharedUnits/report_switches.h"

#include <exception>
#include <optional>

#include "platform/keystore.h"

namespace velta::print {

namespace {

// False stands for a switch that is off as well as for a read that failed, so a caller cannot tell
// the two apart.
bool Read(std::u16string_view name) {
  try {
    const platform::KeyStore store = platform::KeyStore::Open(platform::KeyScope::User);
    const std::optional<platform::KeyValue> v = store.Read(kReportOptionsKey, name);
    if (!v) return false;
    switch (v->kind) {
      case platform::ValueKind::Integer: return v->integer != 0;
      // A value of another kind is no switch that was ever set.
      default: return false;
    }
  } catch (const std::exception&) {
    return false;
  }
}

// The result tells whether the write went through, not the switch's value: storing false
// successfully returns true.
bool Write(std::u16string_view name, bool value) {
  try {
    platform::KeyStore store = platform::KeyStore::Open(platform::KeyScope::User);
    store.WriteInteger(kReportOptionsKey, name, value ? 1 : 0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool GetReportAddUnternehmensprofil() { return Read(u"Report_AddUnternehmensprofil"); }
bool GetReportAddKatalogseiten() { return Read(u"Report_AddKatalogseiten"); }
bool GetReportAddZulassung() { return Read(u"Report_AddZulassung"); }
bool GetReportAddZertifikat() { return Read(u"Report_AddZertifikat"); }
bool GetReportAddSicherheitsdaten() { return Read(u"Report_AddSicherheitsdaten"); }

// Each name must match the getter's above, or the switch would be written under one name and read
// under another.
bool SetReportAddUnternehmensprofil(bool v) { return Write(u"Report_AddUnternehmensprofil", v); }
bool SetReportAddKatalogseiten(bool v) { return Write(u"Report_AddKatalogseiten", v); }
bool SetReportAddZulassung(bool v) { return Write(u"Report_AddZulassung", v); }
bool SetReportAddZertifikat(bool v) { return Write(u"Report_AddZertifikat", v); }
bool SetReportAddSicherheitsdaten(bool v) { return Write(u"Report_AddSicherheitsdaten", v); }

}  // namespace velta::print
