// What the update service remembers between runs: the state of the last file
// check, download and installation ("State.json"), the update job that the
// update client sets ("UpdateJob.json"), and the progress record sent to the
// client.
#pragma once

#include <cstdint>
#include <string>

#include "update/shared/update_json.h"

namespace velta::update {

// One step: start and end as date-times (0 = not started / not ended).
struct TUpdateStateItem {
  double StartTime = 0.0;
  double EndTime = 0.0;
  bool Error = false;

  void Reset() { *this = TUpdateStateItem{}; }
  // Reset, then StartTime := now (local).
  void Start();
  void Start(double now);
  // EndTime := now, Error := !success.
  void Finish(bool success);
  void Finish(bool success, double now);
  bool IsStarted() const { return StartTime > 0; }
  bool HasSucceeded() const { return !Error && EndTime > 0; }
  bool operator==(const TUpdateStateItem&) const = default;
};

class TUpdateState {
 public:
  TUpdateState() = default;
  void Reset();

  TUpdateStateItem& FileCheck() { return fFileCheck; }
  TUpdateStateItem& Download() { return fDownload; }
  TUpdateStateItem& Install() { return fInstall; }
  const TUpdateStateItem& FileCheck() const { return fFileCheck; }
  const TUpdateStateItem& Download() const { return fDownload; }
  const TUpdateStateItem& Install() const { return fInstall; }
  bool CanDownload() const { return fCanDownload; }
  bool CanInstall() const { return fCanInstall; }
  void SetCanDownload(bool v) { fCanDownload = v; }
  void SetCanInstall(bool v) { fCanInstall = v; }

  JsonObject SaveToSuperObject() const;
  // Reset first; no object: stays reset; a step member that cannot be read
  // resets that step; any other failure resets everything. False when an
  // object was given and anything in it could not be read.
  bool LoadFromSuperObject(const JsonObject* obj);

 private:
  TUpdateStateItem fFileCheck;
  TUpdateStateItem fDownload;
  TUpdateStateItem fInstall;
  bool fCanDownload = false;
  bool fCanInstall = false;
};

void SaveUpdateState(const TUpdateState& state);
void LoadUpdateState(TUpdateState& state);

// The update job. Server address, programs and licence names are checked
// when they are set: an address that is not a server address
// (IsValidServerAddress), a program list with a code that is not a program
// code, or a licence name that is not a plain relative name, is refused with
// a trace line and the old value kept.
//
// "UpdateJob.json" is written with mode 0600; user information in the server
// address ("user:password@") is kept out of "IPAddress" and stored
// enciphered as the proxy password is, under "IPAddressLogon".
struct TUpdateJob {
  std::u16string IPAddress;
  std::u16string Programs;
  std::u16string LicensePacked;
  std::u16string LicenseUnpacked;

  static TUpdateJob Create(const JsonObject* obj);
  void SetDefaults();
  // The customer defaults first; no object: they stay. Members missing from
  // the object read as the empty text. False when an object was given whose
  // members cannot be read (the defaults then stay).
  bool LoadFromSuperObject(const JsonObject* obj);
  JsonObject SaveToSuperObject() const;

  bool SetIPAddress(std::u16string_view address);
  bool SetPrograms(std::u16string_view programs);
  bool SetLicensePacked(std::u16string_view name);
  bool SetLicenseUnpacked(std::u16string_view name);
  bool operator==(const TUpdateJob&) const = default;
};

// IPAddress: the update server (setting "UpdateServer") + "/update";
// Programs "Velta,"; the licence names by the language (German for 0).
TUpdateJob GetUpdateCustomerDefaults();
TUpdateJob GetUpdateCustomerDefaults(int32_t language);

void SaveUpdateJob(const TUpdateJob& job);
void LoadUpdateJob(TUpdateJob& job);

// The progress record (no file; the payload of the progress reply).
struct TUpdateProgress {
  uint8_t CurrentAction = 0;
  int32_t FilesDone = 0;
  int32_t FilesTotal = 0;
  int64_t BytesDone = 0;
  int64_t BytesTotal = 0;

  JsonObject SaveToSuperObject() const;
};

}  // namespace velta::update
