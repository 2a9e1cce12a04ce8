// The downloaded files of a file check: the read of a container's header
// with the check of its packed checksum, the check that a downloaded file
// is the container its script entry describes, and the unpacking of the
// collected install files into place. It works on the install list of the
// collection's merged tree with the checksum and the container handler the
// collection was made with; without them it answers E_POINTER.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "update/service/merged_tree.h"
#include "update/service/stream_crc.h"
#include "update/service/zlib_container.h"

namespace velta::update {

class TDLDownloadInstall {
 public:
  // The checksum and the container handler belong to the caller (either may
  // be null) and outlive this object, as the tree does.
  TDLDownloadInstall(TDLMergedTree& tree, TCalcStreamCRC* crc, TZlibHandler* zip) : fTree(tree), fCRC(crc), fZIP(zip) {}

  TZlibHandler* ContainerHandler() const { return fZIP; }

  // The container header of the entry's downloaded file; S_OK when the
  // header is one and the packed checksum matches (HRESULT results).
  uint32_t GetPackedInfo(TStructInfoItem* item, TZPackedFileInfo& info);
  // S_OK only when the container is intact and its header matches the
  // entry's description (sizes, checksums, version).
  uint32_t VerifyDownload(size_t index);
  static bool HeaderMatchesEntry(const TZPackedFileInfo& header, const TFile& entry);
  // Unpacks the install file into place. A failure of the unpacking itself
  // answers STG_E_ACCESSDENIED; when the file system refused the write, the
  // result names that (STG_E_MEDIUMFULL for a full file system,
  // STG_E_WRITEFAULT otherwise) and sys_error holds its errno value. With
  // out_fd the content goes to that open file instead (see
  // TZlibHandler::OutputDescriptor).
  uint32_t InstallDownload(size_t index, std::filesystem::path& z_file_name, TZlibResult& z_result, int& sys_error,
                           int out_fd = -1);

 private:
  TDLMergedTree& fTree;
  TCalcStreamCRC* const fCRC;  // not owned
  TZlibHandler* const fZIP;    // not owned
};

}  // namespace velta::update
