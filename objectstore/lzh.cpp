#include "objectstore/lzh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace velta::store {
namespace {

constexpr int N = kLzhRingSize;
constexpr int F = kLzhLookAhead;
constexpr int kNil = N;                // the empty link of the match tree
constexpr int kChars = kLzhCharCount;  // 314 symbols
constexpr int T = 2 * kChars - 1;      // 627 nodes of the Huffman tree
constexpr int kRoot = T - 1;
constexpr unsigned kMaxFreq = 0x8000;
constexpr int kRingMask = N - 1;
constexpr int kStartFill = N - F;  // bytes of the ring filled with spaces at the start

// ---------------------------------------------------------------------------
// Position code: the upper 6 bits of a position are coded with a fixed prefix
// code of 3 to 8 bits (canonical, codes counted upwards from 0 in order of the
// 64 values), the 6 low bits follow as they are.

struct PositionCode {
  std::array<uint8_t, 64> length{};  // bits of the prefix code of each upper value
  std::array<uint8_t, 64> code{};    // the prefix code, left-aligned in a byte
  std::array<uint8_t, 256> upper{};  // decoding: upper value for each leading byte
  std::array<uint8_t, 256> upper_length{};
};

constexpr PositionCode MakePositionCode() {
  // How many of the 64 upper values have a code of 3, 4, ... 8 bits.
  constexpr int counts[] = {1, 3, 8, 12, 24, 16};
  PositionCode pc;
  int value = 0;
  unsigned next = 0;  // next code, left-aligned in 8 bits
  for (int i = 0; i < 6; ++i) {
    const int bits = 3 + i;
    for (int n = 0; n < counts[i]; ++n, ++value) {
      pc.length[value] = static_cast<uint8_t>(bits);
      pc.code[value] = static_cast<uint8_t>(next);
      const unsigned span = 1u << (8 - bits);
      for (unsigned b = next; b < next + span; ++b) {
        pc.upper[b] = static_cast<uint8_t>(value);
        pc.upper_length[b] = static_cast<uint8_t>(bits);
      }
      next += span;
    }
  }
  return pc;
}

constexpr PositionCode kPositionCode = MakePositionCode();
static_assert(kPositionCode.code[1] == 0x20 && kPositionCode.code[12] == 0x90 && kPositionCode.code[24] == 0xC0 &&
              kPositionCode.code[63] == 0xFF);

// ---------------------------------------------------------------------------
// Adaptive Huffman model shared by both directions. Leaves are the nodes
// T .. T + kChars - 1; freq is kept in ascending order over the nodes, and a
// node's two children are son[n] and son[n] + 1.

class HuffmanModel {
 public:
  HuffmanModel() {
    for (int i = 0; i < kChars; ++i) {
      freq_[i] = 1;
      son_[i] = i + T;
      prnt_[i + T] = i;
    }
    for (int i = 0, j = kChars; j <= kRoot; i += 2, ++j) {
      freq_[j] = freq_[i] + freq_[i + 1];
      son_[j] = i;
      prnt_[i] = prnt_[i + 1] = j;
    }
    freq_[T] = 0xFFFF;  // guard for the exchange search in Update
    prnt_[kRoot] = 0;
  }

  int Leaf(int symbol) const { return prnt_[symbol + T]; }
  int Parent(int node) const { return prnt_[node]; }
  int Son(int node) const { return son_[node]; }

  void Update(int symbol) {
    if (freq_[kRoot] == kMaxFreq) Rebuild();
    int c = prnt_[symbol + T];
    do {
      const unsigned k = ++freq_[c];
      // Keep the frequencies sorted: exchange with the rightmost node of
      // smaller frequency.
      if (k > freq_[c + 1]) {
        // The frequencies are sorted, with the guard 0xFFFF at the end.
        const int l = static_cast<int>(std::lower_bound(freq_.begin() + c + 1, freq_.end(), k) - freq_.begin()) - 1;
        freq_[c] = freq_[l];
        freq_[l] = k;

        const int i = son_[c];
        prnt_[i] = l;
        if (i < T) prnt_[i + 1] = l;
        const int j = son_[l];
        son_[l] = i;
        prnt_[j] = c;
        if (j < T) prnt_[j + 1] = c;
        son_[c] = j;
        c = l;
      }
    } while ((c = prnt_[c]) != 0);
  }

 private:
  // Halves every leaf frequency and builds the internal nodes anew.
  void Rebuild() {
    int j = 0;
    for (int i = 0; i < T; ++i) {
      if (son_[i] >= T) {
        freq_[j] = (freq_[i] + 1) / 2;
        son_[j] = son_[i];
        ++j;
      }
    }
    for (int i = 0, n = kChars; n < T; i += 2, ++n) {
      const unsigned f = freq_[i] + freq_[i + 1];
      int k = n - 1;
      while (f < freq_[k]) --k;
      ++k;
      for (int m = n; m > k; --m) {
        freq_[m] = freq_[m - 1];
        son_[m] = son_[m - 1];
      }
      freq_[k] = f;
      son_[k] = i;
    }
    for (int i = 0; i < T; ++i) {
      const int k = son_[i];
      if (k >= T) {
        prnt_[k] = i;
      } else {
        prnt_[k] = prnt_[k + 1] = i;
      }
    }
  }

  std::array<unsigned, T + 1> freq_{};
  std::array<int, T + kChars> prnt_{};
  std::array<int, T> son_{};
};

// ---------------------------------------------------------------------------
// Bits, most significant first.

template <typename Sink>
class BitWriter {
 public:
  explicit BitWriter(Sink& out) : out_(out) {}

  // Writes the low `count` bits of `value` (count <= 32).
  void Put(int count, uint32_t value) {
    acc_ = (acc_ << count) | value;
    fill_ += count;
    while (fill_ >= 8) {
      fill_ -= 8;
      out_(static_cast<uint8_t>(acc_ >> fill_));
    }
  }

  // The last partly filled byte, its unused low bits 0.
  void Flush() {
    if (fill_ > 0) out_(static_cast<uint8_t>(acc_ << (8 - fill_)));
    fill_ = 0;
  }

 private:
  Sink& out_;
  uint64_t acc_ = 0;
  int fill_ = 0;
};

// Source: bool(uint8_t&), False once the packed data has ended.
template <typename Source>
class BitReader {
 public:
  explicit BitReader(Source& in) : in_(in) {}

  int Bit() {
    if (fill_ == 0) Refill(1);
    const int b = static_cast<int>(buf_ >> 63);
    buf_ <<= 1;
    --fill_;
    return b;
  }

  // 1 <= count <= 8.
  unsigned Bits(int count) {
    if (fill_ < count) Refill(count);
    const unsigned v = static_cast<unsigned>(buf_ >> (64 - count));
    buf_ <<= count;
    fill_ -= count;
    return v;
  }

 private:
  void Refill(int needed) {
    uint8_t b;
    while (fill_ <= 56 && in_(b)) {
      buf_ |= static_cast<uint64_t>(b) << (56 - fill_);
      fill_ += 8;
    }
    // Every code the packer wrote is complete in the stream (the last byte is
    // padded), so a decoder that needs more bits reads a cut stream.
    if (fill_ < needed) throw LzhError("LZH: the packed data ends before the unpacked size is reached");
  }

  Source& in_;
  uint64_t buf_ = 0;
  int fill_ = 0;
};

// ---------------------------------------------------------------------------
// Packing.

// Source: bool(uint8_t&), False once the input has ended (and from then on);
// Sink: void(uint8_t) takes each packed byte.
template <typename Source, typename Sink>
class Encoder {
 public:
  Encoder(Source& in, Sink& out) : in_(in), bits_(out) {}
  size_t Consumed() const { return consumed_; }

  void Run() {
    for (int i = N + 1; i <= N + 256; ++i) rson_[i] = kNil;
    for (int i = 0; i < N; ++i) dad_[i] = kNil;

    int s = 0;
    int r = kStartFill;
    for (int i = 0; i < r; ++i) text_[i] = kLzhFillByte;
    int len = 0;
    uint8_t c;
    while (len < F && Next(c)) text_[r + len++] = c;
    for (int i = 1; i <= F; ++i) InsertNode(r - i);
    InsertNode(r);

    do {
      if (match_length_ > len) match_length_ = len;
      if (match_length_ <= kLzhThreshold) {
        match_length_ = 1;
        EncodeChar(text_[r]);
      } else {
        EncodeChar(255 - kLzhThreshold + match_length_);
        EncodePosition(match_position_);
      }
      const int last_match_length = match_length_;
      int i = 0;
      for (; i < last_match_length && Next(c); ++i) {
        DeleteNode(s);
        text_[s] = c;
        if (s < F - 1) text_[s + N] = c;
        s = (s + 1) & kRingMask;
        r = (r + 1) & kRingMask;
        InsertNode(r);
      }
      while (i++ < last_match_length) {
        DeleteNode(s);
        s = (s + 1) & kRingMask;
        r = (r + 1) & kRingMask;
        if (--len) InsertNode(r);
      }
    } while (len > 0);
    bits_.Flush();
  }

 private:
  bool Next(uint8_t& c) {
    if (ended_ || !in_(c)) return ended_ = true, false;
    ++consumed_;
    return true;
  }

  // Inserts the string at r into the tree of its first byte and finds the
  // longest match (the nearest one among equally long matches).
  void InsertNode(int r) {
    int cmp = 1;
    const uint8_t* key = &text_[r];
    int p = N + 1 + key[0];
    rson_[r] = lson_[r] = kNil;
    match_length_ = 0;
    for (;;) {
      if (cmp >= 0) {
        if (rson_[p] != kNil) {
          p = rson_[p];
        } else {
          rson_[p] = r;
          dad_[r] = p;
          return;
        }
      } else {
        if (lson_[p] != kNil) {
          p = lson_[p];
        } else {
          lson_[p] = r;
          dad_[r] = p;
          return;
        }
      }
      const int i = CommonLength(key, &text_[p]);
      cmp = i < F ? key[i] - text_[p + i] : 0;
      if (i > kLzhThreshold) {
        const int position = ((r - p) & kRingMask) - 1;
        if (i > match_length_) {
          match_position_ = position;
          match_length_ = i;
          if (i >= F) break;
        } else if (i == match_length_ && position < match_position_) {
          match_position_ = position;
        }
      }
    }
    // A full-length match: r takes p's place in the tree.
    dad_[r] = dad_[p];
    lson_[r] = lson_[p];
    rson_[r] = rson_[p];
    dad_[lson_[p]] = r;
    dad_[rson_[p]] = r;
    if (rson_[dad_[p]] == p) {
      rson_[dad_[p]] = r;
    } else {
      lson_[dad_[p]] = r;
    }
    dad_[p] = kNil;
  }

  // Number of equal bytes of two strings of the ring from the second byte on
  // (the first is equal by the tree's root), at most F.
  static int CommonLength(const uint8_t* a, const uint8_t* b) {
    int i = 1;
    for (; i + 8 <= F; i += 8) {
      uint64_t x;
      uint64_t y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) {
        if constexpr (std::endian::native == std::endian::little) {
          return i + std::countr_zero(x ^ y) / 8;
        } else {
          return i + std::countl_zero(x ^ y) / 8;
        }
      }
    }
    while (i < F && a[i] == b[i]) ++i;
    return i;
  }

  void DeleteNode(int p) {
    if (dad_[p] == kNil) return;
    int q;
    if (rson_[p] == kNil) {
      q = lson_[p];
    } else if (lson_[p] == kNil) {
      q = rson_[p];
    } else {
      q = lson_[p];
      if (rson_[q] != kNil) {
        do {
          q = rson_[q];
        } while (rson_[q] != kNil);
        rson_[dad_[q]] = lson_[q];
        dad_[lson_[q]] = dad_[q];
        lson_[q] = lson_[p];
        dad_[lson_[p]] = q;
      }
      rson_[q] = rson_[p];
      dad_[rson_[p]] = q;
    }
    dad_[q] = dad_[p];
    if (rson_[dad_[p]] == p) {
      rson_[dad_[p]] = q;
    } else {
      lson_[dad_[p]] = q;
    }
    dad_[p] = kNil;
  }

  void EncodeChar(int symbol) {
    // The path from the leaf up to the root; the bit next to the root goes
    // out first. The tree's depth stays far below 32 because every leaf keeps
    // a frequency of at least 1 and the root's stays at most 0x8000.
    uint32_t code = 0;
    int length = 0;
    int k = huff_.Leaf(symbol);
    do {
      code |= static_cast<uint32_t>(k & 1) << length;
      ++length;
    } while ((k = huff_.Parent(k)) != kRoot);
    bits_.Put(length, code);
    huff_.Update(symbol);
  }

  void EncodePosition(int position) {
    const int upper = position >> 6;
    const int length = kPositionCode.length[upper];
    bits_.Put(length, kPositionCode.code[upper] >> (8 - length));
    bits_.Put(6, position & 0x3F);
  }

  Source& in_;
  bool ended_ = false;
  size_t consumed_ = 0;
  BitWriter<Sink> bits_;
  HuffmanModel huff_;
  // The ring buffer with the look-ahead mirrored behind its end. Bytes that no
  // input filled yet read as 0.
  std::array<uint8_t, N + F - 1> text_{};
  std::array<int16_t, N + 1> lson_{};
  std::array<int16_t, N + 257> rson_{};  // N + 1 .. N + 256: one root per first byte
  std::array<int16_t, N + 1> dad_{};
  int match_position_ = 0;
  int match_length_ = 0;
};

// ---------------------------------------------------------------------------
// Unpacking.

// Source: bool(uint8_t&) delivers the packed bytes; Sink: void(uint8_t) takes
// each unpacked byte, never more than `size` of them.
template <typename Source, typename Sink>
class Decoder {
 public:
  Decoder(Source& in, Sink& out, size_t size) : bits_(in), out_(out), size_(size) {}

  void Run() {
    for (int i = 0; i < kStartFill; ++i) text_[i] = kLzhFillByte;
    int r = kStartFill;
    size_t produced = 0;
    while (produced < size_) {
      const int c = DecodeChar();
      if (c < 256) {
        out_(static_cast<uint8_t>(c));
        ++produced;
        text_[r] = static_cast<uint8_t>(c);
        r = (r + 1) & kRingMask;
        continue;
      }
      const int position = DecodePosition();
      const size_t length = static_cast<size_t>(c - 255 + kLzhThreshold);
      // The match may reach into the spaces the ring started with, but not
      // into ring bytes that nothing has written yet.
      if (static_cast<size_t>(position) + 1 > produced + kStartFill) {
        throw LzhError("LZH: a match refers to data before the start of the unpacked data");
      }
      if (length > size_ - produced) {
        throw LzhError("LZH: a match runs past the unpacked size");
      }
      int from = (r - position - 1) & kRingMask;
      for (size_t k = 0; k < length; ++k) {
        const uint8_t b = text_[from];
        from = (from + 1) & kRingMask;
        out_(b);
        ++produced;
        text_[r] = b;
        r = (r + 1) & kRingMask;
      }
    }
  }

 private:
  int DecodeChar() {
    int c = huff_.Son(kRoot);
    while (c < T) c = huff_.Son(c + bits_.Bit());
    c -= T;
    huff_.Update(c);
    return c;
  }

  int DecodePosition() {
    unsigned i = bits_.Bits(8);
    const int upper = kPositionCode.upper[i];
    const int extra = kPositionCode.upper_length[i] - 2;
    i = (i << extra) | bits_.Bits(extra);
    return (upper << 6) | static_cast<int>(i & 0x3F);
  }

  BitReader<Source> bits_;
  Sink& out_;
  size_t size_;
  HuffmanModel huff_;
  std::array<uint8_t, N> text_{};
};

}  // namespace

std::vector<uint8_t> LzhCompress(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  if (data.empty()) return out;  // nothing that a decoder would read
  out.reserve(data.size() / 2 + 64);
  size_t pos = 0;
  auto in = [&](uint8_t& c) {
    if (pos == data.size()) return false;
    c = data[pos++];
    return true;
  };
  auto sink = [&](uint8_t c) { out.push_back(c); };
  std::make_unique<Encoder<decltype(in), decltype(sink)>>(in, sink)->Run();
  return out;
}

std::vector<uint8_t> LzhDecompress(std::span<const uint8_t> packed, size_t original_size) {
  if (original_size == 0) return {};
  if ((original_size - 1) / kLzhMaxExpansion >= packed.size()) {
    throw LzhError("LZH: the unpacked size " + std::to_string(original_size) + " cannot come from " +
                   std::to_string(packed.size()) + " packed bytes");
  }
  std::vector<uint8_t> out(original_size);
  size_t pos = 0;
  auto in = [&](uint8_t& c) {
    if (pos == packed.size()) return false;
    c = packed[pos++];
    return true;
  };
  uint8_t* dst = out.data();
  auto sink = [&](uint8_t c) { *dst++ = c; };
  std::make_unique<Decoder<decltype(in), decltype(sink)>>(in, sink, original_size)->Run();
  return out;
}

namespace {
// The callback source: one byte per call; False from the first call that
// delivers nothing on.
struct CallbackSource {
  const TReadProc& get;
  bool ended = false;
  bool operator()(uint8_t& c) {
    if (ended) return false;
    uint16_t got = 0;
    get(&c, 1, got);
    if (got > 1) throw LzhError("LZH: the reader delivered more bytes than asked for");
    ended = got == 0;
    return !ended;
  }
};
struct CallbackSink {
  const TWriteProc& put;
  void operator()(uint8_t c) {
    uint16_t taken = 0;
    put(&c, 1, taken);
    if (taken != 1) throw LzhError("LZH: the writer did not take every byte");
  }
};
}  // namespace

void LZHPack(int32_t& bytes_written, const TReadProc& get_bytes, const TWriteProc& put_bytes) {
  bytes_written = 0;
  if (!get_bytes || !put_bytes) throw LzhError("LZH: no reader or writer given");
  CallbackSource in{get_bytes};
  CallbackSink out{put_bytes};
  // An empty input writes no payload: look at the first byte before coding.
  uint8_t first = 0;
  if (!in(first)) return;
  bool first_pending = true;
  auto source = [&](uint8_t& c) {
    if (!first_pending) return in(c);
    first_pending = false;
    c = first;
    return true;
  };
  auto coder = std::make_unique<Encoder<decltype(source), CallbackSink>>(source, out);
  coder->Run();
  if (coder->Consumed() > static_cast<size_t>(INT32_MAX)) throw LzhError("LZH: the input is larger than 2 GiB");
  bytes_written = static_cast<int32_t>(coder->Consumed());
}

void LZHUnpack(int32_t text_size, const TReadProc& get_bytes, const TWriteProc& put_bytes) {
  if (text_size < 0) throw LzhError("LZH: negative unpacked size " + std::to_string(text_size));
  if (text_size == 0) return;  // nothing is read
  if (!get_bytes || !put_bytes) throw LzhError("LZH: no reader or writer given");
  CallbackSource in{get_bytes};
  CallbackSink out{put_bytes};
  auto decoder = std::make_unique<Decoder<CallbackSource, CallbackSink>>(in, out, static_cast<size_t>(text_size));
  decoder->Run();
}

}  // namespace velta::store
