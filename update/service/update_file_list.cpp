/*
 * Keeps the records of an update job's files and moves finished downloads into place. Entries
 * carry a status that the download and install steps advance; UnCompress picks the downloaded
 * ones, unpacks each beside its temporary file and hands the result to ReplaceFile, which swaps it
 * over the old target. The folder helpers go through the folder layer and put failures into the
 * trace. The remaining functions turn status and error numbers into log text, write the list to
 * the file log, read the module switch and measure the age of a date.
 */
#include "update/service/update_file_list.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/number_format.h"
#include "platform/text.h"
#include "update/service/service_log.h"
#include "update/shared/folder_handles.h"
#include "update/shared/system_helpers.h"
#include "update/shared/update_paths.h"
#include "update/shared/update_registry.h"
#include "update/shared/update_trace.h"

namespace velta::update {

namespace fs = std::filesystem;

TUpdateFile TUpdateFile::Create(std::u16string remote_url, std::u16string local_file, TUpdateFileStatus status,
                                std::u16string temp_file) {
  TUpdateFile f;
  f.RemoteURL = std::move(remote_url);
  f.LocalFile = std::move(local_file);
  f.Status = status;
  f.TempFile = std::move(temp_file);
  return f;
}

std::string TUpdateFile::ToString() const {
  return std::string(UpdateFileStatusToString(Status)) + "\t\t\t" + platform::Utf16ToUtf8(LocalFile);
}

int32_t TUpdateFileList::GetCount(TUpdateFileStatus status) const {
  int32_t n = 0;
  for (const auto& f : fItems) n += f.Status == status ? 1 : 0;
  return n;
}

// Counts the entries whose status is one of those given. The break leaves the inner loop at the
// first match, so an entry counts once even if the caller names a status twice.
int32_t TUpdateFileList::GetCount(std::initializer_list<TUpdateFileStatus> statuses) const {
  int32_t n = 0;
  for (const auto& f : fItems) {
    for (auto s : statuses) {
      if (f.Status == s) {
        ++n;
        break;
      }
    }
  }
  return n;
}

int ReplaceFile(const fs::path& source, const fs::path& target, bool durable) {
  // Through the handles of both folders; across file systems a copy beside
  // the target.
  const int rc = RenameIn(source, target, durable);
  // Only EXDEV, source and target on different file systems, goes on to the copy. Success (0) and
  // other errors return at once, as a copy would not help there.
  if (rc != EXDEV) return rc;
  platform::PlaceOptions options;
  options.durable = durable;
  try {
    platform::PlaceFile(source, target, options);
    return 0;
  } catch (const platform::FileError& e) {
    // An exception without an error number must not come back as 0, which callers read as success,
    // so it becomes EIO.
    return e.Code() != 0 ? e.Code() : EIO;
  }
}

// Works through the whole list even after a failure: each failed entry gets its own error status,
// and one failure is enough to make the result false.
bool TUpdateFileList::UnCompress(TZlibHandler& zip) {
  bool result = true;
  for (auto& e : fItems) {
    if (e.Status != fsDownload_Complete && e.Status != fsInstall_Active) continue;
    // Entries that are used as fetched, such as the manifests, have the same path for both. They
    // keep their status, and their file is not removed.
    if (e.LocalFile == e.TempFile) continue;
    const fs::path temp = PathFromText(e.TempFile);
    const fs::path local = PathFromText(e.LocalFile);
    // Unpacked only into a folder of the service's own, never through a link.
    if (!OwnFolderUsable(temp.parent_path())) {
      e.Status = fsInstall_Error;
      result = false;
      continue;
    }
    zip.Input = temp;
    zip.Output = temp.parent_path().string() + "/";
    fs::path unpacked;
    const TZlibResult r = zip.UnCompress(unpacked);
    if (r != zrOK) {
      e.Status = fsInstall_ErrorUncompress;
      Trace("\tUnCompress failed: " + std::string(ZlibResultToString(r)) + ", " + platform::Utf16ToUtf8(e.LocalFile));
      result = false;
    } else if (platform::EqualsNoCase(TextFromPath(ExpandLongPath(unpacked)), TextFromPath(ExpandLongPath(local)))) {
      e.Status = fsInstall_Complete;
    } else {
      // rename replaces the old file in one step and keeps it on failure.
      e.Status = ReplaceFile(unpacked, local) == 0 ? fsInstall_Complete : fsInstall_Error;
    }
    // The packed file goes after a failed unpacking too, so a later try has to fetch it again.
    RemoveFileIn(temp);
  }
  return result;
}

std::string_view UpdateFileStatusToString(int status) {
  static constexpr std::string_view kNames[] = {"NA",
                                                "Check_Active",
                                                "Check_UpToDate",
                                                "Check_NeedsUpdate",
                                                "Check_Error",
                                                "Download_Active",
                                                "Download_Complete",
                                                "Download_Error",
                                                "Install_Active",
                                                "Install_Complete",
                                                "Install_Error"};
  // The number comes in as a plain int, so both ends are checked before it indexes the table; a
  // number outside gives an empty text.
  if (status < 0 || status >= static_cast<int>(std::size(kNames))) return {};
  return kNames[status];
}

std::string_view ZlibResultToString(int result) {
  if (result < zrOK || result > zrVersionFailed) return {};
  return ZlibResultText(static_cast<TZlibResult>(result));
}

std::string_view UpdateErrorToString(int error) {
  static constexpr std::string_view kNames[] = {"No Error",        "Unknown Error",      "No Internet Connection",
                                                "BITS Unavailabe", "Wrong BITS Version", "Proxy Auth Required"};
  if (error < 0 || error >= static_cast<int>(std::size(kNames))) return {};
  return kNames[error];
}

void LogUpdateFileList(const TUpdateFileList& list, std::string_view caption) {
  const std::string line(50, '-');
  std::string text = line + "\r\n" + platform::FormatLogDateTime(platform::NowDateTime()) + "\t(" +
                     std::to_string(list.Count()) + ")\t" + std::string(caption) + "\r\n" + line;
  for (const auto& f : list.Items()) text += "\r\n\t" + f.ToString();
  LogFiles(text);
}

bool ForceDirectoriesLogged(const fs::path& folder) {
  // The folder is opened only to learn whether it is there or could be made. The handle is closed
  // at once, since callers go on with the path.
  const int fd = OpenOwnFolder(folder, 0755);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // Saved before Trace runs, because calls made there may change errno.
  const int err = errno;
  Trace("\tDirectory doesn't exist and couldn't be created: " + folder.string());
  LogException(std::strerror(err));
  return false;
}

void DeleteTempDownloadDir() {
  const fs::path dir = PathFromText(UpdatePaths().TempDownloadDir);
  if (!dir.empty()) DeleteDirectory(dir);
}

bool ServiceFoldersUsable() {
  const TUpdatePaths& p = UpdatePaths();
  bool usable = true;
  for (const std::u16string* f : {&p.CommonFilesCustomerDir, &p.TempDownloadDir, &p.LogDir, &p.CommonAppDataCustomerDir,
                                  &p.CommonAppDataUpdateDir}) {
    // The call stands left of && so that it runs for every folder that is set. The other way
    // round, the first bad folder would stop the later ones from being checked and traced.
    if (!f->empty()) usable = OwnFolderUsable(PathFromText(*f)) && usable;
  }
  if (!p.CommonAppDataUpdateDir.empty()) {
    usable = OwnFolderUsable(PathFromText(p.CommonAppDataUpdateDir) / "Transfers") && usable;
  }
  return usable;
}

bool IsModulesAllowed() {
  try {
    // The value says "no modules", so the answer is turned round: a missing value reads as false
    // and modules are allowed.
    return !RegReadBoolDef(RootKey::Machine, u"Software\\KRM\\Update", u"NoModules", false);
  } catch (...) {
    return true;
  }
}

// Date-times count in days, so the difference times 86400 gives seconds. A difference of 1.5 days
// is exactly 129600 and not yet older; 1.6 days gives 138240 and is.
bool IsOlderThan36Hours(double date_time, double now) { return (now - date_time) * 86400.0 > 129600.0; }

bool IsOlderThan36Hours(double date_time) { return IsOlderThan36Hours(date_time, platform::NowDateTime()); }

}  // namespace velta::update
