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

fs::path UpdateFile(std::u16string_view name) {
  return PathFromText(UpdatePaths().CommonAppDataUpdateDir + std::u16string(name));
}

std::optional<JsonObject> LoadUpdateFile(std::u16string_view name) {
  const fs::path file = UpdateFile(name);
  try {
    return LoadSuperObjectFromFile(file);
  } catch (const std::exception& e) {
    Trace("\tCannot read " + file.string() + ", using the defaults: " + e.what());
    return std::nullopt;
  }
}

JsonObject StepToJson(const TUpdateStateItem& s) {
  JsonObject o = JsonObject::object();
  o["StartTime"] = s.StartTime;
  o["EndTime"] = s.EndTime;
  o["Error"] = s.Error;
  return o;
}

// False when the member exists but cannot be read as a step.
void StepFromJson(const JsonObject& parent, const char* key, TUpdateStateItem& s) {
  s.Reset();
  auto it = parent.find(key);
  if (it == parent.end() || it->is_null()) return;
  if (!it->is_object()) return;
  TUpdateStateItem v;
  if (JsonReadDouble(*it, "StartTime", v.StartTime) && JsonReadDouble(*it, "EndTime", v.EndTime) &&
      JsonReadBool(*it, "Error", v.Error)) {
    s = v;
  }
}

}  // namespace

void TUpdateStateItem::Start() { Start(platform::NowDateTime()); }

void TUpdateStateItem::Start(double now) {
  Reset();
  StartTime = now;
}

void TUpdateStateItem::Finish(bool success) { Finish(success, platform::NowDateTime()); }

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

void TUpdateState::LoadFromSuperObject(const JsonObject* obj) {
  Reset();
  if (obj == nullptr || !obj->is_object()) return;
  StepFromJson(*obj, "fFileCheck", fFileCheck);
  StepFromJson(*obj, "fDownload", fDownload);
  StepFromJson(*obj, "fInstall", fInstall);
  if (!JsonReadBool(*obj, "fCanDownload", fCanDownload) ||
      !JsonReadBool(*obj, "fCanInstall", fCanInstall)) {
    Reset();
  }
}

void SaveUpdateState(const TUpdateState& state) {
  SaveSuperObjectToFile(state.SaveToSuperObject(), UpdateFile(kStateFile), true, false);
}

void LoadUpdateState(TUpdateState& state) {
  const std::optional<JsonObject> obj = LoadUpdateFile(kStateFile);
  state.LoadFromSuperObject(obj ? &*obj : nullptr);
}

TUpdateJob GetUpdateCustomerDefaults(int32_t language) {
  TUpdateJob j;
  j.IPAddress = ReadUpdateOptionString(kUpdateServerValue, kDefaultUpdateServer) +
                std::u16string(kServerPath);
  j.Programs = u"Velta,";
  j.LicensePacked = std::u16string(language == 0 ? kLicensePackedGerman : kLicensePackedEnglish);
  j.LicenseUnpacked = std::u16string(language == 0 ? kLicenseGerman : kLicenseEnglish);
  return j;
}

TUpdateJob GetUpdateCustomerDefaults() { return GetUpdateCustomerDefaults(ReadLanguage()); }

void TUpdateJob::SetDefaults() { *this = GetUpdateCustomerDefaults(); }

TUpdateJob TUpdateJob::Create(const JsonObject* obj) {
  TUpdateJob j;
  j.LoadFromSuperObject(obj);
  return j;
}

bool TUpdateJob::SetPrograms(std::u16string_view programs) {
  if (!IsValidProgramList(programs)) {
    Trace("\tTUpdateJob: program list refused: " + platform::Utf16ToUtf8(programs));
    return false;
  }
  Programs = std::u16string(programs);
  return true;
}

bool TUpdateJob::SetLicensePacked(std::u16string_view name) {
  if (!IsValidLicenseName(name)) {
    Trace("\tTUpdateJob: licence file name refused: " + platform::Utf16ToUtf8(name));
    return false;
  }
  LicensePacked = std::u16string(name);
  return true;
}

bool TUpdateJob::SetLicenseUnpacked(std::u16string_view name) {
  if (!IsValidLicenseName(name)) {
    Trace("\tTUpdateJob: licence file name refused: " + platform::Utf16ToUtf8(name));
    return false;
  }
  LicenseUnpacked = std::u16string(name);
  return true;
}

void TUpdateJob::LoadFromSuperObject(const JsonObject* obj) {
  const TUpdateJob defaults = GetUpdateCustomerDefaults();
  *this = defaults;
  if (obj == nullptr || !obj->is_object()) return;
  std::u16string ip, programs, packed, unpacked;
  if (!JsonReadString(*obj, "IPAddress", ip) || !JsonReadString(*obj, "Programs", programs) ||
      !JsonReadString(*obj, "LicensePacked", packed) ||
      !JsonReadString(*obj, "LicenseUnpacked", unpacked)) {
    return;
  }
  IPAddress = ip;
  // A missing member reads as the empty text (nothing asked for); a present
  // one must pass its check, else the old value stays.
  if (obj->contains("Programs")) {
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
}

JsonObject TUpdateJob::SaveToSuperObject() const {
  JsonObject o = JsonObject::object();
  o["IPAddress"] = platform::Utf16ToUtf8(IPAddress);
  o["Programs"] = platform::Utf16ToUtf8(Programs);
  o["LicensePacked"] = platform::Utf16ToUtf8(LicensePacked);
  o["LicenseUnpacked"] = platform::Utf16ToUtf8(LicenseUnpacked);
  return o;
}

void SaveUpdateJob(const TUpdateJob& job) {
  SaveSuperObjectToFile(job.SaveToSuperObject(), UpdateFile(kUpdateJobFile), true, false);
}

void LoadUpdateJob(TUpdateJob& job) {
  const std::optional<JsonObject> obj = LoadUpdateFile(kUpdateJobFile);
  job.LoadFromSuperObject(obj ? &*obj : nullptr);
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
