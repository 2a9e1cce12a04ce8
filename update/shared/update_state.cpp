/*
 * Converts the update state, the update job and the progress counters to JSON; state and job are
 * also saved in the update folder and read back. The file places come from the global path record,
 * so InitUpdatePaths has to run first. Loading starts from reset or default values and then takes
 * over what can be read, and a job's texts must also pass the checks in its Set methods. A logon
 * inside the server address is split off and enciphered on the way to the file and joined again on
 * the way back.
 */
#include "update/shared/update_state.h"

#include <nlohmann/json.hpp>

#include "platform/date_time.h"
#include "platform/text.h"
#include "update/shared/name_checks.h"
#include "update/shared/update_names.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

namespace {

JsonObject StepToJson(const TUpdateStateItem& s) {
  JsonObject o = JsonObject::object();
  o["StartTime"] = s.StartTime;
  o["EndTime"] = s.EndTime;
  o["Error"] = s.Error;
  return o;
}

// False when the member exists but cannot be read as a step (the step is
// then reset).
bool StepFromJson(const JsonObject& parent, const char* key, TUpdateStateItem& s) {
  s.Reset();
  auto it = parent.find(key);
  if (it == parent.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  // The members are read into v first, so a step whose last member fails does not leave the
  // earlier ones behind in s.
  TUpdateStateItem v;
  if (JsonReadDouble(*it, "StartTime", v.StartTime) && JsonReadDouble(*it, "EndTime", v.EndTime) &&
      JsonReadBool(*it, "Error", v.Error)) {
    s = v;
    return true;
  }
  return false;
}

// A refused value for the trace: control characters written as "\xNN", so
// that the value cannot start a line of its own.
std::string Printable(std::u16string_view text) {
  std::u16string s;
  for (char16_t c : text) {
    // The characters tested here fit in two hex digits: a line feed, 0x0A, comes out as the four
    // characters \x0A.
    if (c < 0x20 || c == 0x7F) {
      static const char16_t hex[] = u"0123456789ABCDEF";
      s += u"\\x";
      s.push_back(hex[(c >> 4) & 15]);
      s.push_back(hex[c & 15]);
    } else {
      s.push_back(c);
    }
  }
  return platform::Utf16ToUtf8(s);
}

// An address for the trace: without its user information.
std::string UrlWithoutLogonForTrace(std::u16string_view address) { return Printable(AddressWithoutLogon(address)); }

}  // namespace

void TUpdateStateItem::Start() { Start(platform::NowDateTime()); }

// Begins with a reset step, so the outcome of an earlier run does not stand beside the new
// StartTime.
void TUpdateStateItem::Start(double now) {
  Reset();
  StartTime = now;
}

void TUpdateStateItem::Finish(bool success) { Finish(success, platform::NowDateTime()); }

// StartTime is left alone, so a step that was started holds both times afterwards.
void TUpdateStateItem::Finish(bool success, double now) {
  EndTime = now;
  Error = !success;
}

void TUpdateState::Reset() {
  fFileCheck.Reset();
  fDownload.Reset();
  fInstall.Reset();
  fCanDownload = false;
  fCanInstall = false;
}

JsonObject TUpdateState::SaveToSuperObject() const {
  JsonObject o = JsonObject::object();
  o["fFileCheck"] = StepToJson(fFileCheck);
  o["fDownload"] = StepToJson(fDownload);
  o["fInstall"] = StepToJson(fInstall);
  o["fCanDownload"] = fCanDownload;
  o["fCanInstall"] = fCanInstall;
  return o;
}

// There are two degrees of failure: a bad step resets only itself and the other parts are kept,
// while an unreadable flag resets the whole state. Both answer false, so LoadUpdateState traces
// the file as damaged even when part of it is in use.
bool TUpdateState::LoadFromSuperObject(const JsonObject* obj) {
  Reset();
  if (obj == nullptr) return true;
  if (!obj->is_object()) return false;
  bool ok = StepFromJson(*obj, "fFileCheck", fFileCheck);
  // The call stands to the left of "&& ok" so that it runs even after an earlier step failed; the
  // other way round, the later steps would be skipped and stay reset.
  ok = StepFromJson(*obj, "fDownload", fDownload) && ok;
  ok = StepFromJson(*obj, "fInstall", fInstall) && ok;
  if (!JsonReadBool(*obj, "fCanDownload", fCanDownload) || !JsonReadBool(*obj, "fCanInstall", fCanInstall)) {
    Reset();
    return false;
  }
  return ok;
}

void SaveUpdateState(const TUpdateState& state) {
  SaveSuperObjectToFile(state.SaveToSuperObject(), UpdateFolderFile(kStateFile), true, false);
}

void LoadUpdateState(TUpdateState& state) {
  LoadUpdateRecord(kStateFile, [&](const JsonObject* o) { return state.LoadFromSuperObject(o); });
}

// Language 0 picks the German licence names, any other number the English ones. kServerPath is
// appended to the server option, so the stored option has to be the server part alone.
TUpdateJob GetUpdateCustomerDefaults(int32_t language) {
  TUpdateJob j;
  j.IPAddress = ReadUpdateOptionString(kUpdateServerValue, kDefaultUpdateServer) + std::u16string(kServerPath);
  j.Programs = u"Velta,";
  j.LicensePacked = std::u16string(language == 0 ? kLicensePackedGerman : kLicensePackedEnglish);
  j.LicenseUnpacked = std::u16string(language == 0 ? kLicenseGerman : kLicenseEnglish);
  return j;
}

TUpdateJob GetUpdateCustomerDefaults() { return GetUpdateCustomerDefaults(ReadLanguage()); }

void TUpdateJob::SetDefaults() { *this = GetUpdateCustomerDefaults(); }

// The answer of the load is dropped: a null object and an unreadable one both give the default
// job.
TUpdateJob TUpdateJob::Create(const JsonObject* obj) {
  TUpdateJob j;
  j.LoadFromSuperObject(obj);
  return j;
}

// A refusal leaves the old value in place, and the same holds for the three setters below.
// LoadFromSuperObject relies on this to keep the default for a refused text.
bool TUpdateJob::SetIPAddress(std::u16string_view address) {
  if (!IsValidServerAddress(address)) {
    Trace("\tTUpdateJob: server address refused: " + UrlWithoutLogonForTrace(address));
    return false;
  }
  IPAddress = std::u16string(address);
  return true;
}

bool TUpdateJob::SetPrograms(std::u16string_view programs) {
  if (!IsValidProgramList(programs)) {
    Trace("\tTUpdateJob: program list refused: " + Printable(programs));
    return false;
  }
  Programs = std::u16string(programs);
  return true;
}

bool TUpdateJob::SetLicensePacked(std::u16string_view name) {
  if (!IsValidLicenseName(name)) {
    Trace("\tTUpdateJob: licence file name refused: " + Printable(name));
    return false;
  }
  LicensePacked = std::u16string(name);
  return true;
}

bool TUpdateJob::SetLicenseUnpacked(std::u16string_view name) {
  if (!IsValidLicenseName(name)) {
    Trace("\tTUpdateJob: licence file name refused: " + Printable(name));
    return false;
  }
  LicenseUnpacked = std::u16string(name);
  return true;
}

// The defaults go in first. All four members are read into locals before one is applied, so an
// unreadable member returns false with the defaults whole. A text refused by its check is only
// traced and does not turn the answer to false.
bool TUpdateJob::LoadFromSuperObject(const JsonObject* obj) {
  const TUpdateJob defaults = GetUpdateCustomerDefaults();
  *this = defaults;
  if (obj == nullptr) return true;
  if (!obj->is_object()) return false;
  std::u16string ip, programs, packed, unpacked;
  if (!JsonReadString(*obj, "IPAddress", ip) || !JsonReadString(*obj, "Programs", programs) ||
      !JsonReadString(*obj, "LicensePacked", packed) || !JsonReadString(*obj, "LicenseUnpacked", unpacked)) {
    return false;
  }
  // A missing address reads as the empty text (nothing to ask); a present
  // one must be a server address, else the default stays.
  if (ip.empty()) {
    IPAddress.clear();
  } else {
    SetIPAddress(ip);
  }
  // The address may carry a logon, so this copy is wiped like a credential.
  SecureClear(ip);
  // A missing member reads as the empty text (nothing asked for); a present
  // one must pass its check, else the old value stays.
  if (obj->contains("Programs")) {
    // The presence of the member decides, not its length: a stored empty text is refused and the
    // default stays, while an absent member clears the field. An object holding only "Programs"
    // thus gives empty licence names, not the default ones.
    SetPrograms(programs);
  } else {
    Programs.clear();
  }
  if (obj->contains("LicensePacked")) {
    SetLicensePacked(packed);
  } else {
    LicensePacked.clear();
  }
  if (obj->contains("LicenseUnpacked")) {
    SetLicenseUnpacked(unpacked);
  } else {
    LicenseUnpacked.clear();
  }
  return true;
}

// The address goes out whole, with any logon it contains; it is SaveUpdateJob that splits the
// logon off before the file is written.
JsonObject TUpdateJob::SaveToSuperObject() const {
  JsonObject o = JsonObject::object();
  o["IPAddress"] = platform::Utf16ToUtf8(IPAddress);
  o["Programs"] = platform::Utf16ToUtf8(Programs);
  o["LicensePacked"] = platform::Utf16ToUtf8(LicensePacked);
  o["LicenseUnpacked"] = platform::Utf16ToUtf8(LicenseUnpacked);
  return o;
}

void SaveUpdateJob(const TUpdateJob& job) {
  JsonObject o = job.SaveToSuperObject();
  // An empty text is no name that the reader accepts (it would keep the
  // default instead), while a missing member reads as the empty text: the
  // file leaves empty ones out, so the job reads back as it was.
  for (const char* key : {"Programs", "LicensePacked", "LicenseUnpacked"}) {
    // get_ref throws for a member that is not a string, so the names in this list have to be ones
    // that SaveToSuperObject writes as text.
    if (o[key].get_ref<const std::string&>().empty()) o.erase(key);
  }
  // The logon gets a member of its own in enciphered form, and the address is replaced by one
  // without it. An address without a logon is written unchanged and adds no such member.
  std::u16string logon = AddressLogon(job.IPAddress);
  if (!logon.empty()) {
    o["IPAddress"] = platform::Utf16ToUtf8(AddressWithoutLogon(job.IPAddress));
    o["IPAddressLogon"] = platform::Utf16ToUtf8(EncipherProxyText(logon));
    SecureClear(logon);
  }
  SaveSuperObjectToFile(o, UpdateFolderFile(kUpdateJobFile), true, false, 0600);
}

// LoadUpdateRecord cannot serve here, because the object has to be changed between reading the
// file and loading the job. The rejoined address then passes the same check in SetIPAddress as any
// other.
void LoadUpdateJob(TUpdateJob& job) {
  std::optional<JsonObject> obj = LoadUpdateFolderFile(kUpdateJobFile);
  if (obj) {
    // An enciphered logon goes back in front of the address's host.
    std::u16string logon, address;
    // An address that already contains a logon keeps it, and the enciphered one is then ignored.
    if (JsonReadString(*obj, "IPAddressLogon", logon) && !logon.empty() && JsonReadString(*obj, "IPAddress", address) &&
        AddressLogon(address).empty()) {
      std::u16string plain = DecipherProxyText(logon);
      (*obj)["IPAddress"] = platform::Utf16ToUtf8(AddressWithLogon(address, plain));
      SecureClear(plain);
    }
    obj->erase("IPAddressLogon");
  }
  if (!job.LoadFromSuperObject(obj ? &*obj : nullptr)) TraceDamagedUpdateFile(kUpdateJobFile);
}

JsonObject TUpdateProgress::SaveToSuperObject() const {
  JsonObject o = JsonObject::object();
  o["CurrentAction"] = CurrentAction;
  o["FilesDone"] = FilesDone;
  o["FilesTotal"] = FilesTotal;
  o["BytesDone"] = BytesDone;
  o["BytesTotal"] = BytesTotal;
  return o;
}

}  // namespace velta::update
