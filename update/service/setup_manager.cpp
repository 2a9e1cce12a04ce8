/*
 * Moves the update job from its stored form into the members, the server address setting and the
 * program collection, and saves it again when the manager is built and destroyed. The setters only
 * pass the new text on. CheckProgramsParameter then turns the program list into items, and
 * VerifyFiles works on that collection afterwards, leaving what must be fetched in the tree's
 * DownloadFiles. Changes to the collection stand between BeginWrite and EndWrite. The licence
 * checksum and the registry timestamps do not touch the collection.
 */
#include "update/service/setup_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/number_format.h"
#include "platform/text.h"
#include "update/shared/name_checks.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

namespace {
constexpr std::u16string_view kVeltaKey = u"Software\\Velta\\";
}

// The collection must exist before SetUpdateJob runs, because its setters write through
// fDLCSPrograms. A save that throws a std::exception is only traced; the load stands outside the
// try, so an exception from it ends the construction.
TDLSetupManager::TDLSetupManager() : fCRC(std::make_unique<TCalcStreamCRC>()), fZIP(std::make_unique<TZlibHandler>()) {
  fLicenceCRC = kNoFileCRC;
  CreateProgramCollection();
  TUpdateJob job;
  LoadUpdateJob(job);
  SetUpdateJob(job);
  try {
    SaveUpdateJob(GetUpdateJob());
  } catch (const std::exception& e) {
    Trace(std::string("\tSaveUpdateJob failed: ") + e.what());
  }
}

// Swallows every exception, since one that left a destructor would end the process.
TDLSetupManager::~TDLSetupManager() {
  try {
    SaveUpdateJob(GetUpdateJob());
  } catch (...) {
  }
}

void TDLSetupManager::SetIPAddress(const std::u16string& v) {
  if (v == fIPAddress) return;
  fIPAddress = v;
  SetUpdateServerAddress(fIPAddress);
  fDLCSPrograms->BeginWrite();
  fDLCSPrograms->IPAddress = fIPAddress;
  fDLCSPrograms->EndWrite();
}

// Hands over the text only; the items stay as they are until CheckProgramsParameter runs.
void TDLSetupManager::SetPrograms(const std::u16string& v) {
  if (v == fPrograms) return;
  fPrograms = v;
  fDLCSPrograms->BeginWrite();
  fDLCSPrograms->Programs = fPrograms;
  fDLCSPrograms->EndWrite();
}

// Goes through the two setters so that the collection follows the job. The licence names are just
// stored: fLicenceCRC keeps its value until UpdateLicenceCRC is called.
void TDLSetupManager::SetUpdateJob(const TUpdateJob& job) {
  SetIPAddress(job.IPAddress);
  SetPrograms(job.Programs);
  fLicensePacked = job.LicensePacked;
  fLicenseUnpacked = job.LicenseUnpacked;
}

TUpdateJob TDLSetupManager::GetUpdateJob() const {
  TUpdateJob j;
  j.IPAddress = fIPAddress;
  j.Programs = fPrograms;
  j.LicensePacked = fLicensePacked;
  j.LicenseUnpacked = fLicenseUnpacked;
  return j;
}

// Replaces any earlier collection, so pointers and references to the old one end here. The texts
// are written directly because the setters would return early on unchanged values. fCRC and fZIP
// are declared before fDLCSPrograms and therefore outlive it.
void TDLSetupManager::CreateProgramCollection() {
  fDLCSPrograms = std::make_unique<TDLProgramCollection>(*fCRC, *fZIP);
  fDLCSPrograms->BeginWrite();
  fDLCSPrograms->IPAddress = fIPAddress;
  fDLCSPrograms->Programs = fPrograms;
  fDLCSPrograms->EndWrite();
}

bool TDLSetupManager::CheckProgramsParameter() {
  Trace("+TDLSetupManager.CheckProgramsParameter");
  bool result = false;
  TDLProgramCollection& c = *fDLCSPrograms;
  c.BeginWrite();
  try {
    c.Clear();
    if (!fPrograms.empty()) {
      // Fields count from 1, hence the inclusive upper bound.
      const int32_t n = CountFields(fPrograms, u',');
      for (int32_t i = 1; i <= n; ++i) {
        std::u16string field = GetField(fPrograms, u',', i);
        if (field.empty()) continue;
        // Replaced before the duplicate test, so "UP_AUT,UP_DEU" gives a single item, UP_DEU.
        if (field == u"UP_AUT") field = u"UP_DEU";
        if (c.Contains(field)) continue;
        if (!IsValidProgramCode(field)) {
          Trace("\tInvalid program code: " + platform::Utf16ToUtf8(field));
          continue;
        }
        c.Add()->SetName(field);
      }
      // True means that a non-empty list was worked through, even if codes in it were skipped; an
      // empty list leaves the collection cleared and gives false.
      result = true;
    }
  } catch (const std::exception& e) {
    Trace(std::string("\tCheckProgramsParameter: ") + e.what());
    result = false;
  }
  c.EndWrite();
  Trace("-TDLSetupManager.CheckProgramsParameter");
  return result;
}

// The result tells whether the check ran, not whether the downloads are good: it is true even when
// files were put on the download list.
bool TDLSetupManager::VerifyFiles() {
  Trace("+TDLSetupManager.VerifyFiles");
  bool result = false;
  TDLProgramCollection& c = *fDLCSPrograms;
  c.BeginWrite();
  try {
    if (!c.CollectFiles()) {
      Trace("\tCollectFiles failed");
    } else {
      result = true;
      auto& downloads = c.Tree().DownloadFiles;
      downloads.clear();
      const auto& installs = c.Tree().InstallFiles;
      // Runs from the last file to the first; if files 0 and 2 of three fail, DownloadFiles holds
      // 2, then 0. The index also selects the download to verify.
      for (size_t i = installs.size(); i-- > 0;) {
        TStructInfoItem* e = installs[i];
        const std::u16string path = e->Inst() != nullptr ? e->Inst()->SourceFile : std::u16string();
        const uint32_t rc = c.Downloads().VerifyDownload(i);
        // A set top bit marks a failure code; other results count as verified.
        if ((rc & 0x80000000u) != 0) {
          Trace("\tError: " + std::string(HResultName(rc)) + ", " + platform::Utf16ToUtf8(path));
          // Whatever is wrong with the download (missing, unreadable, damaged,
          // incomplete, another file), it has to be fetched again.
          downloads.push_back(e);
        }
      }
    }
  } catch (const std::exception& e) {
    Trace(std::string("\tVerifyFiles: ") + e.what());
    result = false;
  }
  c.EndWrite();
  Trace("-TDLSetupManager.VerifyFiles");
  return result;
}

uint32_t TDLSetupManager::GetFileCRC(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kNoFileCRC;
  // A calculator of its own leaves the register of the shared fCRC alone. An empty file yields
  // 0x7FFFFFFF, the same value as kNoFileCRC.
  TCalcStreamCRC crc;
  const bool read = crc.UpdateFromDescriptor(fd);
  ::close(fd);
  return read ? crc.CRC() : kNoFileCRC;
}

void TDLSetupManager::UpdateLicenceCRC() {
  fLicenceCRC = fLicenseUnpacked.empty()
                    ? kNoFileCRC
                    : GetFileCRC(PathFromText(UpdatePaths().CommonFilesCustomerDir + fLicenseUnpacked));
}

// Stores the new checksum while comparing, so a change is reported once. Without an earlier
// UpdateLicenceCRC the comparison is against kNoFileCRC.
bool TDLSetupManager::LicenceChanged() {
  const uint32_t before = fLicenceCRC;
  UpdateLicenceCRC();
  return before != fLicenceCRC;
}

void TDLSetupManager::SetLastUpdateRemind() {
  Trace("+TDLSetupManager.SetLastUpdateRemind");
  try {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[48];
    // tm_mon counts from 0 and tm_year from 1900: 0 gives "01", 100 gives "2000". Even three ints
    // of 11 characters, two dots and the terminator need only 36 bytes.
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    RegWriteString(RootKey::Machine, kVeltaKey, u"LastRemind", platform::Utf8ToUtf16(buf));
  } catch (...) {
  }
  Trace("-TDLSetupManager.SetLastUpdateRemind");
}

void TDLSetupManager::SetLastUpdateCheck() {
  Trace("+TDLSetupManager.SetLastUpdateCheck");
  try {
    RegWriteDateTime(RootKey::Machine, kVeltaKey, u"LastUpdateCheck", platform::NowDateTime());
  } catch (...) {
  }
  Trace("-TDLSetupManager.SetLastUpdateCheck");
}

void TDLSetupManager::SetLastUpdateInstalled() {
  Trace("+TDLSetupManager.SetLastUpdateInstalled");
  try {
    RegWriteDateTime(RootKey::Machine, kVeltaKey, u"LastUpdateInstalled", platform::NowDateTime());
  } catch (...) {
  }
  Trace("-TDLSetupManager.SetLastUpdateInstalled");
}

}  // namespace velta::update
