/*
 * Finds the version section of an ELF image through its section headers and decodes the record
 * held there. The two public functions differ in the Source they build, one copying from memory
 * and the other reading an open descriptor, and both hand it to Parse. Parse goes from the
 * identification bytes to the file header, then to the section-name table, and last through the
 * sections in file order. A failed check on the way ends the search with no value.
 */
#include "platform/version_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace velta::platform {

namespace {

// Reads `size` bytes at `offset` from an image of a known length; false when
// the range does not lie wholly inside it.
class Source {
 public:
  using ReadFn = std::function<bool(uint64_t offset, void* out, size_t size)>;
  Source(uint64_t length, ReadFn read) : length_(length), read_(std::move(read)) {}

  bool Read(uint64_t offset, void* out, size_t size) const {
    // The size is compared with what is left after the offset, because offset + size could wrap
    // for numbers taken from a damaged file. With length 100, offset 96 and size 8, 8 exceeds the
    // remaining 4 and the read is refused.
    if (offset > length_ || size > length_ - offset) return false;
    return read_(offset, out, size);
  }
  uint64_t Length() const { return length_; }

 private:
  uint64_t length_;
  ReadFn read_;
};

uint64_t Le(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  // Works from the last byte down, so the result does not depend on the byte order of the host: 34
  // 12 gives 0x12, then 0x1234. n must not exceed 8.
  for (size_t i = n; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

// A section of this type occupies no bytes in the file, so its offset and size do not describe
// data that can be read.
constexpr uint32_t kShtNobits = 8;
constexpr uint64_t kShnXindex = 0xffff;
// A section-name table larger than this is not one we wrote.
constexpr uint64_t kMaxNameTable = 16u << 20;

// Field positions for one ELF class, which lets a single Parse serve both. header_size and
// min_entry must stay within the 64-byte buffers that Parse reads into.
struct Layout {
  size_t header_size;  // bytes of the file header we need
  size_t shoff_at, shoff_len;
  size_t shentsize_at, shnum_at, shstrndx_at;
  size_t min_entry;                                            // smallest valid section header
  size_t name_at, type_at, offset_at, size_at, link_at, word;  // within a section header
};

// The values are positional and must follow the member order of Layout.
constexpr Layout kElf64{64, 0x28, 8, 0x3A, 0x3C, 0x3E, 64, 0, 4, 24, 32, 40, 8};
constexpr Layout kElf32{52, 0x20, 4, 0x2E, 0x30, 0x32, 40, 0, 4, 16, 20, 24, 4};

struct Section {
  uint32_t name = 0;
  uint32_t type = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint32_t link = 0;
};

std::optional<FileVersion> Parse(const Source& src) {
  uint8_t ident[16];
  if (!src.Read(0, ident, sizeof ident)) return std::nullopt;
  if (ident[0] != 0x7f || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F') return std::nullopt;
  if (ident[5] != 1) return std::nullopt;  // little-endian only
  const Layout* lay = ident[4] == 2 ? &kElf64 : ident[4] == 1 ? &kElf32 : nullptr;
  if (!lay) return std::nullopt;

  uint8_t hdr[64];
  if (!src.Read(0, hdr, lay->header_size)) return std::nullopt;
  const uint64_t shoff = Le(hdr + lay->shoff_at, lay->shoff_len);
  const uint64_t entsize = Le(hdr + lay->shentsize_at, 2);
  uint64_t shnum = Le(hdr + lay->shnum_at, 2);
  uint64_t shstrndx = Le(hdr + lay->shstrndx_at, 2);
  // A zero offset means there is no section table. Entries larger than min_entry are accepted:
  // entsize is the step from one to the next, and the known leading part is read.
  if (shoff == 0 || entsize < lay->min_entry) return std::nullopt;

  if (shoff > src.Length()) return std::nullopt;
  // With shoff inside the file, index < 2^32 and entsize < 2^16 the sum below
  // cannot wrap; Read checks the range.
  auto read_section = [&](uint64_t index, Section& s) {
    if (index > 0xffffffffu) return false;
    uint8_t e[64];
    if (!src.Read(shoff + index * entsize, e, lay->min_entry)) return false;
    s.name = static_cast<uint32_t>(Le(e + lay->name_at, 4));
    s.type = static_cast<uint32_t>(Le(e + lay->type_at, 4));
    s.offset = Le(e + lay->offset_at, lay->word);
    s.size = Le(e + lay->size_at, lay->word);
    s.link = static_cast<uint32_t>(Le(e + lay->link_at, 4));
    return true;
  };

  // Extended numbering: the real count and name-table index sit in section 0.
  if (shnum == 0 || shstrndx == kShnXindex) {
    Section first;
    if (!read_section(0, first)) return std::nullopt;
    // Section 0 is read before the count is known, so this early read relies on the range check in
    // Source::Read alone.
    if (shnum == 0) shnum = first.size;
    if (shstrndx == kShnXindex) shstrndx = first.link;
  }
  // The whole table must lie inside the file.
  if (shnum == 0 || shnum > (src.Length() - shoff) / entsize) return std::nullopt;
  if (shstrndx >= shnum) return std::nullopt;

  Section names;
  if (!read_section(shstrndx, names) || names.type == kShtNobits) return std::nullopt;
  if (names.size == 0 || names.size > kMaxNameTable) return std::nullopt;
  // The size comes from the file, so it is limited before this allocation.
  std::vector<char> table(static_cast<size_t>(names.size));
  if (!src.Read(names.offset, table.data(), table.size())) return std::nullopt;

  for (uint64_t i = 0; i < shnum; ++i) {
    Section s;
    if (!read_section(i, s)) return std::nullopt;
    // A name offset outside the table skips this one section; a header that cannot be read ends
    // the whole search.
    if (s.name >= table.size()) continue;
    const char* begin = table.data() + s.name;
    // The search stops at the end of the table, so an unterminated last name is not read past it.
    const void* end = std::memchr(begin, '\0', table.size() - s.name);
    if (!end) continue;
    const std::string_view name(begin, static_cast<const char*>(end) - begin);
    if (name != kVersionSectionName) continue;
    // The first section with the right name decides: if its record is short or has the wrong
    // magic, later sections are not tried. A longer section is accepted and its first 16 bytes are
    // used.
    if (s.type == kShtNobits || s.size < kVersionRecordSize) return std::nullopt;
    uint8_t rec[kVersionRecordSize];
    if (!src.Read(s.offset, rec, sizeof rec)) return std::nullopt;
    if (std::memcmp(rec, kVersionRecordMagic.data(), kVersionRecordMagic.size()) != 0) return std::nullopt;
    FileVersion v;
    // The numbers follow the 8 magic bytes. 03 00 01 00 02 00 2C 01 gives 3, 1, 2 and 300.
    v.major = static_cast<uint16_t>(Le(rec + 8, 2));
    v.minor = static_cast<uint16_t>(Le(rec + 10, 2));
    v.release = static_cast<uint16_t>(Le(rec + 12, 2));
    v.build = static_cast<uint16_t>(Le(rec + 14, 2));
    return v;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FileVersion> ParseFileVersion(std::span<const uint8_t> image) {
  // Source has checked the range before this runs. An empty image does not reach the memcpy, since
  // the first 16-byte read is already refused.
  const Source src(image.size(), [&](uint64_t offset, void* out, size_t size) {
    std::memcpy(out, image.data() + offset, size);
    return true;
  });
  return Parse(src);
}

std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& file) {
  // Never blocks on a FIFO: opened without blocking and checked first.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // The open descriptor is examined, not the path, so the check applies to the same file that is
  // read afterwards.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return std::nullopt;
  }
  const Source src(static_cast<uint64_t>(st.st_size), [fd](uint64_t offset, void* out, size_t size) {
    auto* p = static_cast<uint8_t*>(out);
    while (size > 0) {
      // pread may return less than asked: if 40 of 64 bytes arrive, the next round asks for 24 at
      // an offset 40 higher. A result of 0 means the file ended early, for instance because it
      // shrank after fstat, and fails the read.
      const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      offset += static_cast<uint64_t>(n);
      size -= static_cast<size_t>(n);
    }
    return true;
  });
  std::optional<FileVersion> v;
  // Exceptions are held here so that the descriptor is still closed and the caller gets no value
  // instead.
  try {
    v = Parse(src);
  } catch (...) {  // only allocation can throw here
    v.reset();
  }
  ::close(fd);
  return v;
}

}  // namespace velta::platform
