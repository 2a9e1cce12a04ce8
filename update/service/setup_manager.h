// The base of the update manager: owns the update job (server address,
// programs parameter, licence file names), the checksum calculator, the
// unpacker and the program collection; keeps "UpdateJob.json" and the global
// update paths in step with the job; turns the programs parameter into
// program items; verifies downloaded files; remembers the checksum of the
// unpacked licence terms; writes the update timestamps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "update/service/program_collection.h"
#include "update/service/stream_crc.h"
#include "update/service/zlib_container.h"
#include "update/shared/update_state.h"

namespace velta::update {

inline constexpr uint32_t kNoFileCRC = 0x7FFFFFFFu;

class TDLSetupManager {
 public:
  TDLSetupManager();
  virtual ~TDLSetupManager();
  TDLSetupManager(const TDLSetupManager&) = delete;
  TDLSetupManager& operator=(const TDLSetupManager&) = delete;

  const std::u16string& IPAddress() const { return fIPAddress; }
  void SetIPAddress(const std::u16string& v);
  const std::u16string& Programs() const { return fPrograms; }
  void SetPrograms(const std::u16string& v);
  const std::u16string& LicensePacked() const { return fLicensePacked; }
  const std::u16string& LicenseUnpacked() const { return fLicenseUnpacked; }
  void SetUpdateJob(const TUpdateJob& job);
  TUpdateJob GetUpdateJob() const;

  TDLProgramCollection& Programs_() { return *fDLCSPrograms; }
  TDLProgramCollection* DLCSPrograms() { return fDLCSPrograms.get(); }
  TZlibHandler& ZIP() { return *fZIP; }
  void CreateProgramCollection();

  bool CheckProgramsParameter();
  bool VerifyFiles();

  uint32_t GetFileCRC(const std::filesystem::path& file);
  void UpdateLicenceCRC();
  bool LicenceChanged();
  uint32_t LicenceCRC() const { return fLicenceCRC; }

  void SetLastUpdateRemind();
  void SetLastUpdateCheck();
  void SetLastUpdateInstalled();

 private:
  std::u16string fIPAddress;
  std::u16string fPrograms;
  std::u16string fLicensePacked;
  std::u16string fLicenseUnpacked;
  std::unique_ptr<TCalcStreamCRC> fCRC;
  std::unique_ptr<TZlibHandler> fZIP;
  std::unique_ptr<TDLProgramCollection> fDLCSPrograms;
  uint32_t fLicenceCRC = kNoFileCRC;
};

}  // namespace velta::update
