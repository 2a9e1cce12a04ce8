/*
 * Checks a downloaded container and unpacks it into place. The check reads the header, runs the
 * checksum over what follows it, then compares the header with the script entry, so damage and a
 * wrong but intact container are both refused. In the longer methods the result code is set before
 * the step it describes, so an early return or an exception answers with the code of the step that
 * was under way. Exceptions do not leave the methods that return such a code.
 */
#include "update/service/download_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "update/service/file_results.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

namespace {

// Looks at the name itself, so a dangling symbolic link counts as present. A lookup that fails for
// another reason counts as absent.
bool PathExists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

uint32_t TDLDownloadInstall::GetPackedInfo(TStructInfoItem* item, TZPackedFileInfo& info) {
  uint32_t hr = kE_UNKNOWN;
  int fd = -1;
  try {
    if (fCRC == nullptr) return kE_POINTER;
    if (item == nullptr) return kSTG_E_INVALIDPOINTER;
    if (item->Inst() == nullptr || item->FileInfo() == nullptr) return kSTG_E_INVALIDPARAMETER;
    const fs::path file = PathFromText(item->Inst()->SourceFile);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return kSTG_E_FILENOTFOUND;
    hr = kSTG_E_ACCESSDENIED;
    // O_NOFOLLOW refuses a symbolic link as the last part of the path. The second look goes
    // through the descriptor, so type and size belong to the file that was opened even if the name
    // has changed since the stat above.
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (fd >= 0) ::close(fd);
      return hr;
    }
    hr = kSTG_E_INVALIDHEADER;
    if (st.st_size < static_cast<off_t>(kPackedHeaderSize)) {
      ::close(fd);
      return hr;
    }
    hr = kSTG_E_SEEKERROR;
    if (::lseek(fd, 0, SEEK_SET) != 0) {
      ::close(fd);
      return hr;
    }
    hr = kSTG_E_READFAULT;
    uint8_t hb[kPackedHeaderSize];
    size_t got = 0;
    // One read may bring fewer bytes than asked for or be interrupted by a signal. End of file or
    // a real error leaves got short, which the check below answers as an invalid header.
    while (got < sizeof hb) {
      const ssize_t n = ::read(fd, hb + got, sizeof hb - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    hr = kSTG_E_INVALIDHEADER;
    if (got < sizeof hb) {
      ::close(fd);
      return hr;
    }
    // The caller's info is filled before the ident is checked, so it may hold data although the
    // call fails.
    info = *ParsePackedFileInfo(hb);
    if (!IsContainerIdent(info.ID)) {
      ::close(fd);
      return hr;
    }
    hr = kSTG_E_INVALIDFUNCTION;
    fCRC->Reset();
    // The descriptor now stands just past the header, so the sum starts with the packed data.
    const bool read = fCRC->UpdateFromDescriptor(fd);
    ::close(fd);
    // Keeps the handler below from closing the same descriptor twice.
    fd = -1;
    if (!read) return hr;
    hr = kSTG_E_INCOMPLETE;
    if (fCRC->CRC() == static_cast<uint32_t>(info.PackedCRC)) hr = kS_OK;
    return hr;
  } catch (...) {
    if (fd >= 0) ::close(fd);
    return hr;
  }
}

// A size of -1 or a checksum of 0x7FFFFFFF in the entry skips that comparison: with Size -1 a
// header size of 500 passes. The four version numbers are compared in every case.
bool TDLDownloadInstall::HeaderMatchesEntry(const TZPackedFileInfo& h, const TFile& f) {
  if (f.Size != -1 && h.Size != f.Size) return false;
  if (f.CRC != 0x7FFFFFFF && h.CRC != f.CRC) return false;
  if (f.PSize != -1 && h.PackedSize != f.PSize) return false;
  if (f.PCRC != 0x7FFFFFFF && h.PackedCRC != f.PCRC) return false;
  return h.MajorNumber == f.MajorNumber && h.MinorNumber == f.MinorNumber && h.ReleaseNumber == f.ReleaseNumber &&
         h.BuildNumber == f.BuildNumber;
}

uint32_t TDLDownloadInstall::VerifyDownload(size_t index) {
  try {
    if (index >= fTree.InstallFiles.size()) return kE_INVALID_INDEX;
    TZPackedFileInfo info;
    const uint32_t hr = GetPackedInfo(fTree.InstallFiles[index], info);
    if (hr != kS_OK) return hr;
    // The container must be the file the script describes, not just any
    // intact container.
    return HeaderMatchesEntry(info, *fTree.InstallFiles[index]->FileInfo()) ? kS_OK : kSTG_E_INVALIDHEADER;
  } catch (...) {
    return kE_UNKNOWN;
  }
}

uint32_t TDLDownloadInstall::InstallDownload(size_t index, fs::path& z_file_name, TZlibResult& z_result, int& sys_error,
                                             int out_fd) {
  sys_error = 0;
  uint32_t hr = kE_UNKNOWN;
  try {
    if (fZIP == nullptr) return kE_POINTER;
    if (index >= fTree.InstallFiles.size()) return kE_INVALID_INDEX;
    TStructInfoItem* e = fTree.InstallFiles[index];
    if (e->Inst() == nullptr) return kSTG_E_INVALIDPARAMETER;
    const fs::path source = PathFromText(e->Inst()->SourceFile);
    if (!PathExists(source)) return kSTG_E_FILENOTFOUND;
    hr = kSTG_E_ACCESSDENIED;
    fZIP->Input = source;
    fZIP->Output = PathFromText(e->Inst()->Target);
    z_file_name.clear();
    // The handler is used again for later files. This guard takes the descriptor back on every way
    // out, an exception included, so that a later install without out_fd does not write to it.
    struct Into {
      TZlibHandler* zip;
      ~Into() { zip->OutputDescriptor = -1; }
    } into{fZIP};
    fZIP->OutputDescriptor = out_fd;
    z_result = fZIP->UnCompress(z_file_name);
    if (z_result == zrOK) return kS_OK;
    switch (z_result) {
      case zrInputFailed: z_file_name = fZIP->Output; break;
      case zrUnCompressionFailed:
      case zrCheckInputFailed:
      case zrIdentFailed:
      case zrVersionFailed: z_file_name = source; break;
      default: break;
    }
    Trace("\tTDLProgramCollection.InstallDownload: Uncompress failed, " + z_file_name.string());
    sys_error = fZIP->LastErrno();
    // ENOSPC gives the full-medium code and EIO, for example, the write fault. No errno, or one
    // that speaks of missing rights or a read-only file system, keeps the access-denied code set
    // above.
    if (sys_error == ENOSPC || sys_error == EDQUOT) {
      hr = kSTG_E_MEDIUMFULL;
    } else if (sys_error != 0 && sys_error != EACCES && sys_error != EPERM && sys_error != EROFS) {
      hr = kSTG_E_WRITEFAULT;
    }
    return hr;
  } catch (...) {
    return hr;
  }
}

}  // namespace velta::update
