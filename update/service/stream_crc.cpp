/*
 * Computes the CRC with eight lookup tables, in one loop that serves both the free function and
 * the class. The free function uses a shared table for the default polynomial and leaves the
 * register to its caller; the class keeps its own table and register, fed from memory, a
 * descriptor or a stream. Nothing is inverted at the end, so a result can be passed back in to
 * continue.
 */
#include "update/service/stream_crc.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace velta::update {

namespace {

using Table = std::array<std::array<uint32_t, 256>, 8>;

// Row 0 holds the effect of one byte, row k that of the byte followed by k zero bytes. Byte 0x80
// shifts down to 1 in seven steps and the eighth gives poly itself.
void Build(Table& t, uint32_t poly) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ poly : c >> 1;
    t[0][i] = c;
  }
  // Each row builds on the one before, so the order matters.
  for (size_t k = 1; k < 8; ++k) {
    for (size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
}

const Table& DefaultTable() {
  static const Table t = [] {
    Table x{};
    Build(x, kCRCPoly);
    return x;
  }();
  return t;
}

// Eight bytes at a time; the same result as one byte at a time:
// crc := table[(b xor crc) and FF] xor (crc shr 8).
uint32_t Run(const Table& t, uint32_t crc, const uint8_t* p, size_t n) {
  // 19 bytes take two rounds here and three single steps below; an empty span is never
  // dereferenced.
  while (n >= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    if constexpr (std::endian::native == std::endian::big) {
      lo = __builtin_bswap32(lo);
      hi = __builtin_bswap32(hi);
    }
    // The register meets the first four bytes only. The first byte has seven more behind it and so
    // uses row 7, the last one row 0.
    lo ^= crc;
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
          t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) crc = t[0][(*p++ ^ crc) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace

uint32_t UpdateStreamCRC(uint32_t crc, std::span<const uint8_t> data) {
  return Run(DefaultTable(), crc, data.data(), data.size());
}

TCalcStreamCRC::TCalcStreamCRC() { BuildTable(); }

void TCalcStreamCRC::BuildTable() { Build(fCRCTable, fCRCPoly); }

// The register keeps its value; call Reset to start a checksum under the new polynomial.
void TCalcStreamCRC::SetCRCPoly(uint32_t poly) {
  if (poly == fCRCPoly) return;
  fCRCPoly = poly;
  BuildTable();
}

void TCalcStreamCRC::SetBinStream(std::istream* stream) {
  if (stream == fBinStream) return;
  Reset();
  fBinStream = stream;
}

void TCalcStreamCRC::Update(std::span<const uint8_t> data) {
  // Qualified because the member Run hides the function of that name.
  fCRC = velta::update::Run(fCRCTable, fCRC, data.data(), data.size());
}

bool TCalcStreamCRC::UpdateFromDescriptor(int fd) {
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Bytes read before the failure stay in the register.
    if (n < 0) return false;
    if (n == 0) return true;
    Update({buf, static_cast<size_t>(n)});
  }
}

bool TCalcStreamCRC::Calculate() { return Run(false); }
bool TCalcStreamCRC::CalculateFromBeginning() { return Run(true); }

bool TCalcStreamCRC::Run(bool from_beginning) {
  std::istream* s = fBinStream;
  if (s == nullptr) return false;
  // An end-of-file state left by an earlier pass would make the seeks fail.
  s->clear();
  if (from_beginning) s->seekg(0);
  // Taken after the seek, so CalculateFromBeginning leaves the stream at 0.
  const std::streampos start = s->tellg();
  if (start < 0) return false;
  s->seekg(0, std::ios::end);
  const std::streampos end = s->tellg();
  s->seekg(start);
  if (!*s || end < start) return false;
  const double total = static_cast<double>(end - start);
  if (OnProgress) OnProgress(0);
  uint8_t buf[65536];
  std::streamoff done = 0;
  bool ok = true;
  for (;;) {
    s->read(reinterpret_cast<char*>(buf), sizeof buf);
    const std::streamsize n = s->gcount();
    if (n > 0) {
      Update({buf, static_cast<size_t>(n)});
      done += n;
    }
    if (OnProgress) {
      OnProgress(total > 0 ? static_cast<int>(std::nearbyint(done * 100.0 / total)) : 100);
    }
    // A short read ends the loop, and only a true end of file counts as success. 131072 bytes need
    // a third, empty read, and progress goes 0, 50, 100, 100.
    if (n < static_cast<std::streamsize>(sizeof buf)) {
      ok = s->eof() && !s->bad();
      break;
    }
  }
  s->clear();
  s->seekg(start);
  return ok;
}

}  // namespace velta::update
