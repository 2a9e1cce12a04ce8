// The packed file container of the update system: a fixed 352-byte header
// that names the source file and carries its size, date, attributes, version
// and two checksums, followed by a zlib stream (RFC 1950) of the file's bytes.
// Update scripts (".zml"), the licence terms (".zlf") and every program file
// of an update travel in it.
//
// Header (integers 32-bit little-endian, signed):
//   0  ID (13: length byte + "KRMZLIBFILE")   13 Version (1)
//   17 FileName (256: length byte + name, code page 1252)
//   273 Size  277 Date (DOS)  281 Attr  285 ExAttr  289 CRC  293 PackedSize
//   297 PackedCRC  301 Major  305 Minor  309 Release  313 Build  317 reserved (35)
//
// Unpacking is safe against damaged and hostile containers: the header's name
// is reduced to its base name and must be a plain name (and the expected one
// when the caller names it); the output stops as soon as it passes the
// header's size; the file is written to a temporary file in the target folder,
// checked, flushed and renamed over the target, so a failure leaves an
// existing file untouched.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/service/stream_crc.h"

struct stat;

namespace velta::update {

inline constexpr size_t kPackedHeaderSize = 352;
inline constexpr std::string_view kContainerIdent = "KRMZLIBFILE";
inline constexpr int32_t kContainerVersion = 1;

struct TZPackedFileInfo {
  std::string ID;  // at most 12 bytes
  int32_t Version = 0;
  std::string FileName;  // code page 1252, at most 255 bytes
  int32_t Size = 0;
  int32_t Date = 0;
  int32_t Attr = 0;
  int32_t ExAttr = 0;
  int32_t CRC = 0;
  int32_t PackedSize = 0;
  int32_t PackedCRC = 0;
  int32_t MajorNumber = 0;
  int32_t MinorNumber = 0;
  int32_t ReleaseNumber = 0;
  int32_t BuildNumber = 0;
  std::array<uint8_t, 35> DATA{};

  bool operator==(const TZPackedFileInfo&) const = default;
};

// The header's bytes; texts longer than their field are cut.
std::array<uint8_t, kPackedHeaderSize> SerializePackedFileInfo(const TZPackedFileInfo& info);
// The header of the first 352 bytes; no value when there are fewer. A length
// byte larger than its field is taken as the field's size.
std::optional<TZPackedFileInfo> ParsePackedFileInfo(std::span<const uint8_t> bytes);
// Whether the ident, with blanks trimmed, equals ours without regard to case.
bool IsContainerIdent(std::string_view id, std::string_view ident = kContainerIdent);

enum TZlibMode { zmNone, zmCompress, zmUnCompress };
enum TZlibCompressionLevel { zlNone, zlFastest, zlDefault, zlMax };
enum TZlibResult {
  zrOK = 0,
  zrInputFailed,
  zrOutputFailed,
  zrCompressionFailed,
  zrUnCompressionFailed,
  zrCRCFailed,
  zrCheckInputFailed,
  zrCheckOutputFailed,
  zrIdentFailed,
  zrVersionFailed,
};
// "OK", "Input Error", ..., "Version Error" as the update log prints them.
std::string_view ZlibResultText(TZlibResult r);

// What a directory search reports of a file.
struct TFileSearchInfo {
  int64_t Size = 0;
  uint32_t Time = 0;  // DOS date-time
  int32_t Attr = 0;
  int32_t ExcludeAttr = 0;
};
// True when a file (not a folder) exists at the path; symbolic links are
// followed only to regular files.
bool FindFileInfo(const std::filesystem::path& path, TFileSearchInfo& info);
// The file's version record as four numbers; false when it has none.
bool GetFileVersionNumbers(const std::filesystem::path& file, int32_t& major, int32_t& minor, int32_t& release,
                           int32_t& build);
// The attributes this platform reports for a file: archive, read-only when
// the owner cannot write.
int32_t FileAttributesOf(const std::filesystem::path& path);

// The permission bits of an unpacked file (open as fd) that replaces a file
// whose status is `replaced`: its mode, owner and group (where the owner
// cannot be given, the group at least, or the group loses its access; the
// set-user bit goes), the file getting the owner and group on the way. For
// a new file (nullptr) the mode the container's attributes record (0444
// read-only, else 0644) less the process's umask.
unsigned ReplacementMode(int fd, const struct stat* replaced, int32_t attr);

// Unpacks a whole container held in memory with every check of UnCompress;
// the output grows no larger than the header's size.
TZlibResult UnpackContainerBytes(std::span<const uint8_t> container, std::vector<uint8_t>& out,
                                 TZPackedFileInfo* info = nullptr);

class TZlibHandler {
 public:
  TZlibHandler() = default;

  size_t BufferSize = 65536;
  TZlibCompressionLevel CompressionLevel = zlDefault;
  bool HandleCRC = true;
  std::filesystem::path Input;
  // A folder (ending with "/": the header's name is used), a file path (the
  // header's name is ignored), or empty (the current folder).
  std::filesystem::path Output;
  // When set, the header's base name must equal it.
  std::u16string ExpectedName;
  // Each unpacked file is flushed to the disk before it is renamed into
  // place. A caller that unpacks many files may turn this off and flush
  // each folder once at the end with platform::SyncFolder (the rename stays
  // atomic either way).
  bool SyncEachFile = true;
  // A file open for writing that the unpacked content goes to, from its
  // start, instead of a file placed at Output (whose name is still checked
  // against ExpectedName); the caller gives it its mode, time and name. -1:
  // none.
  int OutputDescriptor = -1;
  std::function<void(int)> OnCompressProgress;
  std::function<void(int)> OnCRCProgress;
  std::function<void(int)> OnUnCompressProgress;

  const std::string& FileIdent() const { return fID; }
  // Converted to code page 1252 and cut to 12 bytes.
  void SetFileIdent(std::u16string_view ident);
  int32_t FileVersion() const { return fVersion; }
  void SetFileVersion(int32_t v) { fVersion = v; }
  const TZPackedFileInfo& FileInfo() const { return fFileInfo; }
  TZlibMode Mode() const { return fMode; }
  // The system error (errno) of the file operation that ended the last
  // UnCompress or Compress, 0 when none did (a damaged container, say).
  int LastErrno() const { return fLastErrno; }

  // Packs Input into the container Output (written atomically).
  TZlibResult Compress();
  // Unpacks the container Input; out_path names the file concerned.
  TZlibResult UnCompress(std::filesystem::path& out_path);
  // Reads the header of Input into FileInfo; true when 352 bytes were read.
  bool ReadInputFileInfo();
  void ResetFileInfo();

 private:
  TZPackedFileInfo fFileInfo;
  std::string fID{kContainerIdent};
  int32_t fVersion = kContainerVersion;
  TZlibMode fMode = zmNone;
  int fLastErrno = 0;
};

}  // namespace velta::update
