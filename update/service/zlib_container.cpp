/*
 * Packs one file into a container of a 352-byte header and a zlib stream, and unpacks such
 * containers from disk or memory. Both unpackers parse the header, check it with CheckHeader,
 * compare the packed bytes with PackedCRC and only then inflate through InflateChecked, which caps
 * the output at the header's Size. Serialize and Parse share one table of fixed offsets, so a
 * change to one needs the same change in the other. On disk, output goes to a temporary that is
 * committed as the last step, unless the caller supplies a descriptor. The handler's fFileInfo
 * holds the header of the latest pack, unpack or header read.
 */
#include "update/service/zlib_container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/version_record.h"
#include "update/shared/name_checks.h"

namespace velta::update {

namespace fs = std::filesystem;

namespace {

// The process's file mode creation mask, read without changing it.
mode_t ProcessUmask() {
  // The umask system call can only report the mask by setting a new one, which other threads
  // creating files at that moment would feel, so the value is taken from /proc. It is read once,
  // on first use; a later change of the mask is not seen here.
  static const mode_t mask = [] {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
      // The value is printed in octal, hence base 8: "0022" gives 022, and stoul skips the blank
      // space before it. If the file or the line is absent, 022 is assumed.
      if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
    }
    return static_cast<mode_t>(022);
  }();
  return mask;
}

// Writes the lowest byte first whatever the machine's byte order: 352 (0x160) becomes 60 01 00 00.
// Going through uint32_t gives negative values a defined bit pattern, which Get32 turns back.
void Put32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t Get32(const uint8_t* p) {
  // Each byte is widened to uint32_t before the shift, because a plain uint8_t is promoted to int
  // and a top byte of 0x80 or more would be shifted into the sign bit.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// The field takes capacity + 1 bytes, the first being the length. Bytes after a short text are not
// touched, so the caller has to supply a zeroed buffer.
void PutShort(uint8_t* p, size_t capacity, const std::string& s) {
  const size_t n = std::min(s.size(), capacity);
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p + 1, s.data(), n);
}

std::string GetShort(const uint8_t* p, size_t capacity) {
  // The length byte comes from the container, so it is limited to the field: a 200 in the 12-byte
  // ID field reads 12 bytes and not the fields behind it.
  const size_t n = std::min<size_t>(p[0], capacity);
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

int ZLevel(TZlibCompressionLevel l) {
  switch (l) {
    case zlNone: return 0;
    case zlFastest: return 1;
    case zlMax: return 9;
    default: return Z_DEFAULT_COMPRESSION;
  }
}

int Percent(uint64_t pos, uint64_t total) {
  // An empty file counts as finished, which also avoids a division by zero. The arithmetic is done
  // in double so that pos * 100 cannot overflow; 1 of 3 gives 33, 2 of 3 gives 67.
  if (total == 0) return 100;
  const double p = std::nearbyint(static_cast<double>(pos) * 100.0 / static_cast<double>(total));
  return p < 0 ? 0 : (p > 100 ? 100 : static_cast<int>(p));
}

// Repeats a read that a signal interrupted. It may still return fewer bytes than asked for, so
// callers that need a full header loop until they have it; 0 means end of file.
ssize_t ReadSome(int fd, uint8_t* buf, size_t cap) {
  for (;;) {
    const ssize_t n = ::read(fd, buf, cap);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  // The descriptor has one owner: a copy of this struct would close the same number a second time.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Inflates the packed bytes that `read` delivers into `write`, never past
// `expected` bytes of output. The checksum of the output goes to crc.
template <typename Read, typename Write>
TZlibResult InflateChecked(Read&& read, Write&& write, uint64_t expected, uint32_t& crc, size_t buffer_size,
                           const std::function<void(int)>& progress, uint64_t packed_total) {
  // Input is fetched only when zlib has used up the last piece, while each round offers an empty
  // output buffer. One input piece can therefore take many rounds when it expands strongly.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return zrUnCompressionFailed;
  std::vector<uint8_t> in(buffer_size), out(buffer_size);
  uint64_t written = 0, consumed = 0;
  crc = kCRCStart;
  TZlibResult result = zrUnCompressionFailed;
  if (progress) progress(0);
  for (;;) {
    if (z.avail_in == 0) {
      const ssize_t n = read(in.data(), in.size());
      if (n <= 0) break;  // read error, or the stream ends early
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(n);
      consumed += static_cast<uint64_t>(n);
      if (progress) progress(Percent(consumed, packed_total));
    }
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int ret = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR only says that no progress was possible with the present buffers, so the loop
    // goes on and fetches more input. Other codes, such as damaged data or a needed dictionary,
    // end it.
    if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) break;
    const size_t produced = out.size() - z.avail_out;
    // Tested before the piece is written, so the sink never receives more than expected. With
    // expected 100000 and 65536 already written, a second piece of 65536 is refused whole, because
    // 131072 exceeds the limit.
    if (written + produced > expected) {
      result = zrCheckOutputFailed;
      break;
    }
    if (produced > 0) {
      crc = UpdateStreamCRC(crc, {out.data(), produced});
      if (!write(out.data(), produced)) break;
      written += produced;
    }
    if (ret == Z_STREAM_END) {
      // A stream that ends properly but short of the header's size is a failure too, so zrOK means
      // exactly `expected` bytes were delivered. Comparing the checksum is left to the caller.
      result = written == expected ? zrOK : zrCheckOutputFailed;
      break;
    }
  }
  inflateEnd(&z);
  if (result == zrOK && progress) progress(100);
  return result;
}

// Checks of the header against the container's size (steps 3 and 4).
TZlibResult CheckHeader(const TZPackedFileInfo& h, std::string_view ident, int32_t version, uint64_t file_size) {
  if (!IsContainerIdent(h.ID, ident)) return zrIdentFailed;
  if (h.Version != version) return zrVersionFailed;
  // Both callers have parsed a full header first, so file_size is at least 352 and the unsigned
  // subtraction does not wrap. Negative sizes are refused before the casts could turn them into
  // huge values. A container of 1352 bytes must state a PackedSize of 1000; bytes missing or
  // appended fail here.
  if (h.PackedSize < 0 || h.Size < 0 || file_size - kPackedHeaderSize != static_cast<uint64_t>(h.PackedSize)) {
    return zrCheckInputFailed;
  }
  return zrOK;
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::string out(s);
  // Only A to Z are lowered, without the locale; letters above 127 in the code page must match
  // exactly.
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace

std::array<uint8_t, kPackedHeaderSize> SerializePackedFileInfo(const TZPackedFileInfo& h) {
  // Zeroed first, so the unused tails of the two text fields are written as zeros and equal
  // headers give equal bytes. Each offset follows from the field before: FileName at 17 takes 1 +
  // 255 bytes, so Size is at 273.
  std::array<uint8_t, kPackedHeaderSize> b{};
  PutShort(&b[0], 12, h.ID);
  Put32(&b[13], h.Version);
  PutShort(&b[17], 255, h.FileName);
  Put32(&b[273], h.Size);
  Put32(&b[277], h.Date);
  Put32(&b[281], h.Attr);
  Put32(&b[285], h.ExAttr);
  Put32(&b[289], h.CRC);
  Put32(&b[293], h.PackedSize);
  Put32(&b[297], h.PackedCRC);
  Put32(&b[301], h.MajorNumber);
  Put32(&b[305], h.MinorNumber);
  Put32(&b[309], h.ReleaseNumber);
  Put32(&b[313], h.BuildNumber);
  std::memcpy(&b[317], h.DATA.data(), h.DATA.size());
  return b;
}

std::optional<TZPackedFileInfo> ParsePackedFileInfo(std::span<const uint8_t> b) {
  // A longer span is fine, and UnpackContainerBytes passes the whole container. The values are
  // taken as they are, including negative sizes; judging them is the work of CheckHeader.
  if (b.size() < kPackedHeaderSize) return std::nullopt;
  TZPackedFileInfo h;
  h.ID = GetShort(&b[0], 12);
  h.Version = Get32(&b[13]);
  h.FileName = GetShort(&b[17], 255);
  h.Size = Get32(&b[273]);
  h.Date = Get32(&b[277]);
  h.Attr = Get32(&b[281]);
  h.ExAttr = Get32(&b[285]);
  h.CRC = Get32(&b[289]);
  h.PackedSize = Get32(&b[293]);
  h.PackedCRC = Get32(&b[297]);
  h.MajorNumber = Get32(&b[301]);
  h.MinorNumber = Get32(&b[305]);
  h.ReleaseNumber = Get32(&b[309]);
  h.BuildNumber = Get32(&b[313]);
  std::memcpy(h.DATA.data(), &b[317], h.DATA.size());
  return h;
}

bool IsContainerIdent(std::string_view id, std::string_view ident) { return Trimmed(id) == Trimmed(ident); }

std::string_view ZlibResultText(TZlibResult r) {
  switch (r) {
    case zrOK: return "OK";
    case zrInputFailed: return "Input Error";
    case zrOutputFailed: return "Output Error";
    case zrCompressionFailed: return "Compression Error";
    case zrUnCompressionFailed: return "UnCompression Error";
    case zrCRCFailed: return "CRC Error";
    case zrCheckInputFailed: return "Input Check Error";
    case zrCheckOutputFailed: return "Output Check Error";
    case zrIdentFailed: return "File Header Error";
    case zrVersionFailed: return "Version Error";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

int32_t FileAttributesOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  int32_t a = 0x20;  // archive
  if ((st.st_mode & S_IWUSR) == 0) a |= 0x01;
  // The folder bit replaces the others instead of joining them. A file its owner cannot write
  // gives 0x21, a folder gives 0x10 whatever its mode, and a path that cannot be examined gives 0.
  if (S_ISDIR(st.st_mode)) a = 0x10;
  return a;
}

bool FindFileInfo(const fs::path& path, TFileSearchInfo& info) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  info.Size = st.st_size;
  info.Time = platform::DosDateTimeFromUnix(st.st_mtime);
  info.Attr = FileAttributesOf(path);
  info.ExcludeAttr = 0x10;  // every attribute but the folder's
  return true;
}

bool GetFileVersionNumbers(const fs::path& file, int32_t& major, int32_t& minor, int32_t& release, int32_t& build) {
  const std::optional<platform::FileVersion> v = platform::ReadFileVersion(file);
  // Without a version record the four numbers keep what the caller put in them; Compress relies on
  // this and presets them to 0.
  if (!v) return false;
  major = v->major;
  minor = v->minor;
  release = v->release;
  build = v->build;
  return true;
}

TZlibResult UnpackContainerBytes(std::span<const uint8_t> c, std::vector<uint8_t>& out, TZPackedFileInfo* info) {
  out.clear();
  const std::optional<TZPackedFileInfo> h = ParsePackedFileInfo(c);
  if (!h) return zrCheckInputFailed;
  // Filled before the checks, so the caller can see the header even of a container that is then
  // refused.
  if (info != nullptr) *info = *h;
  if (const TZlibResult r = CheckHeader(*h, kContainerIdent, kContainerVersion, c.size()); r != zrOK) {
    return r;
  }
  const std::span<const uint8_t> packed = c.subspan(kPackedHeaderSize);
  if (StreamCRC(packed) != static_cast<uint32_t>(h->PackedCRC)) return zrCheckInputFailed;
  size_t pos = 0;
  uint32_t crc = 0;
  TZlibResult r = InflateChecked(
      [&](uint8_t* buf, size_t cap) -> ssize_t {
        // At the end of the data this yields 0, which InflateChecked takes as the end of input.
        const size_t n = std::min(cap, packed.size() - pos);
        std::memcpy(buf, packed.data() + pos, n);
        pos += n;
        return static_cast<ssize_t>(n);
      },
      [&](const uint8_t* d, size_t n) {
        out.insert(out.end(), d, d + n);
        return true;
      },
      static_cast<uint64_t>(h->Size), crc, 65536, {}, packed.size());
  if (r == zrOK && crc != static_cast<uint32_t>(h->CRC)) r = zrCheckOutputFailed;
  // Output is appended as it is inflated, so a late failure would otherwise leave partial content
  // with the caller.
  if (r != zrOK) out.clear();
  return r;
}

void TZlibHandler::SetFileIdent(std::u16string_view ident) { fID = platform::Utf16ToCp1252(ident).substr(0, 12); }

void TZlibHandler::ResetFileInfo() {
  // ID and version come from the handler's settings, so a container packed afterwards carries the
  // ident that the same handler expects when unpacking.
  fFileInfo = TZPackedFileInfo{};
  fFileInfo.ID = fID;
  fFileInfo.Version = fVersion;
  fFileInfo.CRC = static_cast<int32_t>(kCRCStart);
}

bool TZlibHandler::ReadInputFileInfo() {
  Fd in;
  in.fd = ::open(Input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) return false;
  uint8_t buf[kPackedHeaderSize];
  size_t got = 0;
  while (got < sizeof buf) {
    const ssize_t n = ReadSome(in.fd, buf + got, sizeof buf - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // On a short file fFileInfo keeps its former content. Ident, version and sizes are not checked
  // here, so a true result does not mean that the file is a valid container.
  if (got < sizeof buf) return false;
  fFileInfo = *ParsePackedFileInfo(buf);
  return true;
}

TZlibResult TZlibHandler::Compress() {
  struct ModeGuard {
    TZlibMode& m;
    ~ModeGuard() { m = zmNone; }
  } guard{fMode};
  fMode = zmCompress;
  ResetFileInfo();
  // `result` holds the code for the stage under way and is moved on before each new stage, so
  // every early return reports the stage that failed.
  TZlibResult result = zrInputFailed;
  struct stat st {};
  if (::stat(Input.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return result;
  if (st.st_size > INT32_MAX) return result;  // the header holds 32-bit sizes
  int32_t mj = 0, mn = 0, rl = 0, bd = 0;
  GetFileVersionNumbers(Input, mj, mn, rl, bd);
  Fd in;
  in.fd = ::open(Input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) return result;

  result = zrOutputFailed;
  if (!Output.has_filename()) return result;
  // Written beside the container's place and put there when complete.
  std::optional<platform::AtomicFileTemporary> tmp;
  try {
    tmp.emplace(Output, 0600);
  } catch (const platform::FileError&) {
    return result;
  }

  TZPackedFileInfo& h = fFileInfo;
  h.FileName = platform::Utf16ToCp1252(platform::Utf8ToUtf16(Input.filename().string()));
  // Serializing would cut the name as well; cutting it here keeps FileInfo equal to what the
  // container holds.
  if (h.FileName.size() > 255) h.FileName.resize(255);
  h.Size = static_cast<int32_t>(st.st_size);
  h.Date = static_cast<int32_t>(platform::DosDateTimeFromUnix(st.st_mtime));
  h.Attr = FileAttributesOf(Input);
  h.ExAttr = 0;
  h.MajorNumber = mj;
  h.MinorNumber = mn;
  h.ReleaseNumber = rl;
  h.BuildNumber = bd;

  // This first header only reserves the 352 bytes so that the packed data follows it. PackedSize
  // and the checksums are not known until the whole input has been read, and the header is then
  // written again over this one.
  auto header = SerializePackedFileInfo(h);
  if (!platform::WriteAll(tmp->Descriptor(), header.data(), header.size())) return result;

  result = zrCompressionFailed;
  z_stream z{};
  if (deflateInit(&z, ZLevel(CompressionLevel)) != Z_OK) return result;
  std::vector<uint8_t> inbuf(BufferSize == 0 ? 65536 : BufferSize), outbuf(inbuf.size());
  uint32_t crc = kCRCStart, pcrc = kCRCStart;
  uint64_t packed = 0, read_total = 0;
  bool ok = true;
  if (OnCompressProgress) OnCompressProgress(0);
  for (bool eof = false; ok && !eof;) {
    const ssize_t n = ReadSome(in.fd, inbuf.data(), inbuf.size());
    if (n < 0) {
      ok = false;
      break;
    }
    // The read that returns 0 still passes through deflate once, with Z_FINISH and no input, to
    // flush what zlib holds and write the stream's end. An empty file thus also gets a complete
    // zlib stream.
    eof = n == 0;
    crc = UpdateStreamCRC(crc, {inbuf.data(), static_cast<size_t>(n)});
    read_total += static_cast<uint64_t>(n);
    z.next_in = inbuf.data();
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = outbuf.data();
      z.avail_out = static_cast<uInt>(outbuf.size());
      const int ret = deflate(&z, eof ? Z_FINISH : Z_NO_FLUSH);
      if (ret == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      const size_t produced = outbuf.size() - z.avail_out;
      pcrc = UpdateStreamCRC(pcrc, {outbuf.data(), produced});
      packed += produced;
      if (!platform::WriteAll(tmp->Descriptor(), outbuf.data(), produced)) ok = false;
    } while (ok && z.avail_out == 0);
    if (OnCompressProgress) OnCompressProgress(Percent(read_total, static_cast<uint64_t>(st.st_size)));
  }
  deflateEnd(&z);
  // The header already carries the size from stat, so a file that grew or shrank while being read
  // is refused. The packed size is tested separately, since data that does not compress comes out
  // slightly larger than it went in.
  if (!ok || read_total != static_cast<uint64_t>(st.st_size) || packed > INT32_MAX) return result;
  if (OnCompressProgress) OnCompressProgress(100);
  h.CRC = static_cast<int32_t>(crc);
  h.PackedSize = static_cast<int32_t>(packed);
  h.PackedCRC = static_cast<int32_t>(pcrc);
  header = SerializePackedFileInfo(h);
  result = zrOutputFailed;
  // pwrite addresses offset 0 directly, so the packed data behind the header stays as it is.
  if (::pwrite(tmp->Descriptor(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
    return result;
  try {
    platform::PlaceOptions options;
    options.mode = 0644;
    tmp->Commit(options);
  } catch (const platform::FileError&) {
    return result;
  }
  return zrOK;
}

unsigned ReplacementMode(int fd, const struct stat* replaced, int32_t attr) {
  // With a umask of 027 a normal new file gets 0640 and a read-only one 0440.
  if (replaced == nullptr) return ((attr & 0x01) ? 0444u : 0644u) & ~ProcessUmask();
  mode_t mode = replaced->st_mode & 07777;
  struct stat cur {};
  // A failed fstat counts as a different owner, so the ownership is then set rather than assumed.
  // When owner and group already match, nothing is changed and the old mode is returned whole.
  if (::fstat(fd, &cur) != 0 || replaced->st_uid != cur.st_uid || replaced->st_gid != cur.st_gid) {
    if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
      // Not allowed to give the file away: the group at least, and never
      // to more users than before.
      if (::fchown(fd, static_cast<uid_t>(-1), replaced->st_gid) != 0) mode &= ~(S_ISGID | S_IRWXG);
      // Without the old owner, a set-user program would run as somebody else. An old mode of 04775
      // becomes 0775 if the group could be given, and 0705 if not. The mode is only returned;
      // UnCompress has it applied at the commit, after the change of owner, which can itself clear
      // such bits.
      mode &= ~S_ISUID;
    }
  }
  return mode;
}

TZlibResult TZlibHandler::UnCompress(fs::path& out_path) {
  struct ModeGuard {
    TZlibMode& m;
    ~ModeGuard() { m = zmNone; }
  } guard{fMode};
  fMode = zmUnCompress;
  out_path.clear();
  fLastErrno = 0;
  // Takes errno at once, before the clean-up on return can overwrite it.
  auto sys_fail = [this](TZlibResult r) {
    fLastErrno = errno;
    return r;
  };

  // 1-2: the input and its header.
  TZlibResult result = zrInputFailed;
  Fd in;
  in.fd = ::open(Input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) return result;
  struct stat st {};
  if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return result;
  result = zrCheckInputFailed;
  uint8_t hb[kPackedHeaderSize];
  size_t got = 0;
  while (got < sizeof hb) {
    const ssize_t n = ReadSome(in.fd, hb + got, sizeof hb - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < sizeof hb) return result;
  fFileInfo = *ParsePackedFileInfo(hb);
  const TZPackedFileInfo& h = fFileInfo;

  // 3-4: ident, version, packed size.
  if (const TZlibResult r = CheckHeader(h, fID, fVersion, static_cast<uint64_t>(st.st_size)); r != zrOK) {
    return r;
  }

  // 5: the packed data against their checksum, before anything is written.
  result = zrCRCFailed;
  // The whole packed part is read once just for its checksum, so a damaged container is refused
  // before a folder, temporary or caller's file is touched. The price is a second read when
  // unpacking.
  std::vector<uint8_t> buf(BufferSize == 0 ? 65536 : BufferSize);
  uint32_t pcrc = kCRCStart;
  uint64_t packed_read = 0;
  if (OnCRCProgress) OnCRCProgress(0);
  for (;;) {
    const ssize_t n = ReadSome(in.fd, buf.data(), buf.size());
    if (n < 0) return result;
    if (n == 0) break;
    pcrc = UpdateStreamCRC(pcrc, {buf.data(), static_cast<size_t>(n)});
    packed_read += static_cast<uint64_t>(n);
    if (OnCRCProgress) OnCRCProgress(Percent(packed_read, static_cast<uint64_t>(h.PackedSize)));
  }
  if (packed_read != static_cast<uint64_t>(h.PackedSize) || pcrc != static_cast<uint32_t>(h.PackedCRC)) {
    return zrCheckInputFailed;
  }

  // 6-7: the target folder and name.
  result = zrOutputFailed;
  fs::path folder;
  std::u16string name;
  const std::u16string stored = platform::Cp1252ToUtf16(h.FileName);
  // "/opt/app/" has no file name, so the name comes from the header; "/opt/app/tool" unpacks to
  // "tool" whatever the header says.
  const bool use_stored = Output.empty() || !Output.has_filename();
  if (Output.empty()) {
    folder = fs::current_path();
  } else if (!Output.has_filename()) {
    folder = Output;
  } else {
    folder = Output.has_parent_path() ? Output.parent_path() : fs::path(".");
    name = platform::Utf8ToUtf16(Output.filename().string());
  }
  if (use_stored) {
    name = std::u16string(BaseFileName(stored));
    if (name.empty()) return zrOutputFailed;
    // The stored name is input from the container and is about to be joined to the folder, so it
    // must not lead anywhere else.
    if (!IsSinglePathComponent(name)) return zrCheckInputFailed;
  }
  // Applies also when Output names the file, where the header's name is otherwise ignored; this
  // ties the container's content to the file the caller asked for.
  if (!ExpectedName.empty() && BaseFileName(stored) != ExpectedName) return zrCheckInputFailed;
  std::optional<platform::AtomicFileTemporary> tmp;
  int out = OutputDescriptor;
  if (out >= 0) {
    // Into the caller's file, from its start.
    out_path = Output;
    // There is no temporary in this case: a failure from here on leaves the caller's file emptied
    // or partly written, and the caller has to discard it.
    if (::ftruncate(out, 0) != 0 || ::lseek(out, 0, SEEK_SET) != 0) return sys_fail(result);
  } else {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      // Creates the last level only; if the parent folder is missing this fails and LastErrno
      // tells why.
      if (::mkdir(folder.c_str(), 0755) != 0) return sys_fail(result);
    }
    out_path = folder / platform::Utf16ToUtf8(name);
    struct stat tst {};
    if (::lstat(out_path.c_str(), &tst) == 0 && S_ISDIR(tst.st_mode)) return result;  // never a folder
    try {
      tmp.emplace(out_path, 0600);
    } catch (const platform::FileError& e) {
      fLastErrno = e.Code();
      return result;
    }
    out = tmp->Descriptor();
  }

  // 9-11: unpack with the size cap, check, flush and put in place.
  result = zrUnCompressionFailed;
  // The checksum pass left the position at the end of the file, so it goes back to the first
  // packed byte.
  if (::lseek(in.fd, static_cast<off_t>(kPackedHeaderSize), SEEK_SET) < 0) return result;
  uint32_t crc = 0;
  result = InflateChecked([&](uint8_t* b, size_t cap) { return ReadSome(in.fd, b, cap); },
                          [&](const uint8_t* d, size_t n) {
                            if (platform::WriteAll(out, d, n)) return true;
                            // Saved inside the callback, because InflateChecked still releases its
                            // zlib state and buffers before it returns.
                            fLastErrno = errno;
                            return false;
                          },
                          static_cast<uint64_t>(h.Size), crc, buf.size(), OnUnCompressProgress,
                          static_cast<uint64_t>(h.PackedSize));
  if (result != zrOK) return result;
  // HandleCRC switches off only this comparison; the packed checksum and the exact output size are
  // enforced regardless.
  if (HandleCRC && crc != static_cast<uint32_t>(h.CRC)) return zrCheckOutputFailed;
  if (!tmp) return zrOK;

  // The file takes the stored time; the mode, owner and group of the file
  // it replaces, or for a new file the mode the container records.
  result = zrOutputFailed;
  platform::PlaceOptions place;
  struct stat old {};
  // lstat looks at the entry itself, so a symbolic link at the target does not count as a replaced
  // file and its target's mode and owner are not taken over.
  const bool replaces = ::lstat(out_path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  place.mode = ReplacementMode(tmp->Descriptor(), replaces ? &old : nullptr, h.Attr);
  place.durable = SyncEachFile;
  const std::time_t mtime = platform::UnixFromDosDateTime(static_cast<uint32_t>(h.Date));
  // A negative result is not used as a time, and the file then gets no stored one.
  if (mtime >= 0) place.modified = mtime;
  try {
    tmp->Commit(place);
  } catch (const platform::FileError& e) {
    fLastErrno = e.Code();
    return result;
  }
  return zrOK;
}

}  // namespace velta::update
