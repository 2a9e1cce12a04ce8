/*
 * Packs bytes into a container and back, either as a chain of length-prefixed blocks or as one LZH
 * stream. Tlzrw1::Compress picks the method, asking Advise when the mode is Auto, while Decompress
 * goes by the identifier alone. In the block form TLZR handles one chunk at a time without
 * knowledge of its neighbours. The chain carries no block count: a block that expands to less than
 * a whole chunk ends it, and both directions depend on that rule.
 */
#include "objectstore/packer.h"

#include <cstring>

#include "platform/byte_io.h"
#include "platform/text.h"

#include "objectstore/lzh.h"

namespace velta::store {

ELzrw1Exception::ELzrw1Exception(const std::u16string& msg)
    : std::runtime_error(platform::Utf16ToUtf8(msg)), msg_(msg) {}

namespace {

[[noreturn]] void Fail(const char* utf8) { throw ELzrw1Exception(U16(utf8)); }

const char* const kReadError = "Packer - Fehler beim Einlesen des Streames! (LZRW1/KH)";
const char* const kDamaged = "Packer - Der gepackte Block ist beschädigt! (LZRW1/KH)";
const char* const kBadStart = "Packer - Eingabestream hat ungültigen Dateibeginn!";
const char* const kSizeMismatch = "Packer - Orginalgröße und gepackte Größe stimmen nicht überein!";
const char* const kTooLarge = "Packer - Die entpackte Größe von %s Bytes überschreitet die Obergrenze von %s Bytes!";
const char* const kNotProducible =
    "Packer - Die angegebene Originalgröße kann aus den gepackten Daten nicht entstehen! (LZRW1/KH)";

// Appends the word in the byte order of the machine; on a little-endian one 0x4C5A5257 lands as 57
// 52 5A 4C, the text "WRZL".
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  const size_t n = out.size();
  out.resize(n + 4);
  std::memcpy(out.data() + n, &v, 4);
}

}  // namespace

bool IsPackedContainer(std::span<const uint8_t> data) {
  if (data.size() < 4) return false;
  uint32_t id;
  std::memcpy(&id, data.data(), 4);
  return id == PackerId_LZRW1KH || id == PackerId_LZH;
}

// A block is a flag byte (0x40 packed, 0x80 stored), then groups of a 16-bit control word and up
// to sixteen items. A set bit, highest first, marks a match or run, a clear bit a literal. The
// word's place is reserved before its items and filled in through ctrl_pos once the group is
// complete.
uint16_t TLZR::Compression(std::span<const uint8_t> src, uint8_t* dst) {
  const size_t n = src.size();
  // Positions from an earlier chunk would point into other data. 0xFFFF can mark a free slot
  // because positions stay below 32768.
  hash_.fill(0xFFFF);
  dst[0] = 0x40;
  size_t ctrl_pos = 1;
  size_t out = 3;
  uint32_t ctrl = 0;
  int bits = 0;
  size_t p = 0;
  auto byte_at = [&](size_t i) -> uint32_t { return i < n ? src[i] : 0u; };
  // Packing gives up once the output outgrows the input. One pass adds at most a control word and
  // a run, so out ends at n + 6 or less, within the caller's room.
  while (p < n && out <= n) {
    if (bits == 16) {
      dst[ctrl_pos] = static_cast<uint8_t>(ctrl >> 8);
      dst[ctrl_pos + 1] = static_cast<uint8_t>(ctrl);
      ctrl_pos = out;
      out += 2;
      ctrl = 0;
      bits = 0;
    }
    size_t run = 1;
    const uint8_t b = src[p];
    while (p + run < n && run < 4095 && src[p + run] == b) ++run;
    // The cap of 4095 keeps c at 4079 (0xFEF) or less, so its high byte stays below 16. Together
    // with the leading 0 this reads as offset 0, which no match has, and so tells a run from a
    // match.
    if (run >= 16) {
      const uint32_t c = static_cast<uint32_t>(run - 16);
      dst[out++] = 0;
      dst[out++] = static_cast<uint8_t>(c >> 8);
      dst[out++] = static_cast<uint8_t>(c);
      dst[out++] = b;
      p += run;
      ctrl = (ctrl << 1) | 1u;
    } else {
      const uint32_t h = ((((byte_at(p) * 16u) ^ byte_at(p + 1)) * 16u ^ byte_at(p + 2)) * 40543u >> 4) & 0xFFFu;
      const uint16_t entry = hash_[h];
      hash_[h] = static_cast<uint16_t>(p);
      size_t len = 0;
      if (entry != 0xFFFF && p - entry < 4096) {
        while (len < 18 && p + len < n && src[entry + len] == src[p + len]) ++len;
      }
      // The offset fills the upper 12 bits and the length less 3 the lower 4: offset 5 with length
      // 7 gives 0x0054. A hash collision does no harm, since the bytes themselves were compared.
      if (len >= 3) {
        const uint32_t v = static_cast<uint32_t>((p - entry) * 16 + (len - 3));
        dst[out++] = static_cast<uint8_t>(v >> 8);
        dst[out++] = static_cast<uint8_t>(v);
        p += len;
        ctrl = (ctrl << 1) | 1u;
      } else {
        dst[out++] = src[p++];
        ctrl <<= 1;
      }
    }
    ++bits;
  }
  // Moves the bits of a short last group to the top, where the decoder starts reading; three items
  // shift by 13.
  ctrl <<= (16 - bits);
  dst[ctrl_pos] = static_cast<uint8_t>(ctrl >> 8);
  dst[ctrl_pos + 1] = static_cast<uint8_t>(ctrl);
  if (out <= n) return static_cast<uint16_t>(out);
  dst[0] = 0x80;
  if (n) std::memcpy(dst + 1, src.data(), n);
  return static_cast<uint16_t>(n + 1);
}

size_t TLZR::Decompression(std::span<const uint8_t> blk, uint8_t* dst, size_t cap) {
  const size_t len = blk.size();
  if (len < 2) return 0;
  if (blk[0] == 0x80) {
    if (len - 1 > cap) Fail(kDamaged);
    std::memcpy(dst, blk.data() + 1, len - 1);
    return len - 1;
  }
  if (len < 3) Fail(kDamaged);
  uint32_t ctrl = (uint32_t{blk[1]} << 8) | blk[2];
  int bits = 16;
  size_t pos = 3;
  size_t out = 0;
  while (pos < len) {
    if (bits == 0) {
      if (pos + 2 > len) Fail(kDamaged);
      ctrl = (uint32_t{blk[pos]} << 8) | blk[pos + 1];
      pos += 2;
      bits = 16;
      continue;
    }
    const bool compressed = (ctrl & 0x8000u) != 0;
    ctrl <<= 1;
    --bits;
    if (!compressed) {
      if (out >= cap) Fail(kDamaged);
      dst[out++] = blk[pos++];
      continue;
    }
    if (pos + 2 > len) Fail(kDamaged);
    const size_t offset = size_t{blk[pos]} * 16 + (blk[pos + 1] >> 4);
    if (offset != 0) {
      const size_t count = (blk[pos + 1] & 0x0Fu) + 3;
      if (offset > out || count > cap - out) Fail(kDamaged);
      // Source and target may overlap, so the copy goes byte by byte: offset 1 with count 5
      // repeats the last byte five times.
      for (size_t i = 0; i < count; ++i, ++out) dst[out] = dst[out - offset];
      pos += 2;
    } else {
      if (pos + 4 > len) Fail(kDamaged);
      const size_t count = ((size_t{blk[pos + 1]} << 8) | blk[pos + 2]) + 16;
      if (count > cap - out) Fail(kDamaged);
      std::memset(dst + out, blk[pos + 3], count);
      out += count;
      pos += 4;
    }
  }
  return out;
}

std::vector<uint8_t> Tlzrw1::Compress(std::span<const uint8_t> input) {
  TCompressMode mode = CompressMode;
  if (mode == TCompressMode::Auto) mode = Advise(input);
  if (input.size() > 0xFFFFFFFFu) Fail("Packer - Fehler bei Größenbestimmung des Eingabestreames!");
  std::vector<uint8_t> out;
  if (mode == TCompressMode::Fast) {
    out.reserve(input.size() / 4 + 16);
    PutU32(out, PackerId_LZRW1KH);
    PutU32(out, static_cast<uint32_t>(input.size()));
    uint8_t block[kLzrwChunk + 64];
    size_t pos = 0;
    for (;;) {
      // An input of exactly 65536 bytes gives two full blocks and a third with n = 0, a lone flag
      // byte, because the reader needs a short block to stop.
      const size_t n = std::min(kLzrwChunk, input.size() - pos);
      const uint16_t blen = lzr_.Compression(input.subspan(pos, n), block);
      const size_t at = out.size();
      out.resize(at + 2 + blen);
      std::memcpy(out.data() + at, &blen, 2);
      std::memcpy(out.data() + at + 2, block, blen);
      pos += n;
      if (n != kLzrwChunk) break;
    }
    return out;
  }
  PutU32(out, PackerId_LZH);
  PutU32(out, static_cast<uint32_t>(input.size()));
  const std::vector<uint8_t> packed = LzhCompress(input);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

std::vector<uint8_t> Tlzrw1::Decompress(std::span<const uint8_t> container) {
  platform::ByteReader r(container);
  uint32_t id = 0;
  uint32_t size = 0;
  try {
    id = r.U32();
    if (id != PackerId_LZRW1KH && id != PackerId_LZH) Fail(kBadStart);
    size = r.U32();
  } catch (const platform::ByteReadError&) {
    Fail(kReadError);
  }
  if (size > MaxUnpackedSize) {
    throw ELzrw1Exception(U16Format(U16(kTooLarge), {U16Int(size), U16Int(static_cast<int64_t>(MaxUnpackedSize))}));
  }
  if (id == PackerId_LZRW1KH) {
    // A run item (4 bytes) yields at most 4111 bytes, so the shortest block
    // that expands to a whole chunk holds eight runs: 35 bytes, 37 with its
    // length. A declared size that the payload cannot produce is refused
    // before anything is allocated.
    const size_t payload = container.size() - 8;
    // The extra chunk covers the short last block: 74 payload bytes allow 74 / 37 + 1 = 3 chunks,
    // or 98304 bytes.
    const uint64_t producible = (uint64_t{payload} / 37 + 1) * kLzrwChunk;
    if (size > producible) Fail(kNotProducible);
  }
  std::vector<uint8_t> out;
  if (id == PackerId_LZH) {
    try {
      out = LzhDecompress(container.subspan(8), size);
    } catch (const std::exception& e) {
      throw ELzrw1Exception(U16(e.what()));
    }
    if (out.size() != size) Fail(kSizeMismatch);
    return out;
  }
  // Pre-size to at most three times the input; the declared size caps the output.
  out.reserve(std::min<size_t>(size, container.size() * 3));
  for (;;) {
    uint16_t blen;
    std::span<const uint8_t> blk;
    try {
      blen = r.U16();
      blk = r.Bytes(blen);
    } catch (const platform::ByteReadError&) {
      Fail(kReadError);
    }
    // The room shrinks to what the declared size leaves, so out cannot pass size and the
    // subtraction cannot wrap.
    const size_t room = std::min<size_t>(kLzrwChunk, size - out.size());
    const size_t at = out.size();
    out.resize(at + room);
    const size_t produced = TLZR::Decompression(blk, out.data() + at, room);
    out.resize(at + produced);
    if (produced != kLzrwChunk) break;
  }
  if (out.size() != size) Fail(kSizeMismatch);
  return out;
}

TCompressMode Tlzrw1::Advise(std::span<const uint8_t> input) {
  const size_t size = input.size();
  if (size < 3 * kLzrwChunk) {
    CompressMode = TCompressMode::Good;
    return TCompressMode::Good;
  }
  uint8_t block[kLzrwChunk + 64];
  size_t packed = 0, sampled = 0;
  // The samples start on chunk borders near one and two thirds: at 98304 and 196608 for 327680
  // bytes. With Threshold 40 they must pack below 26214 of 65536 bytes for Fast.
  for (size_t start : {size / 3 / kLzrwChunk * kLzrwChunk, 2 * size / 3 / kLzrwChunk * kLzrwChunk}) {
    const size_t n = std::min(kLzrwChunk, size - start);
    packed += lzr_.Compression(input.subspan(start, n), block);
    sampled += n;
  }
  return packed < sampled * static_cast<size_t>(Threshold) / 100 ? TCompressMode::Fast : TCompressMode::Good;
}

}  // namespace velta::store
