// The one bounds-checked little-endian byte reader of the system and its
// writer, used by the object store's image and the geometry core's stream
// records. Every count and length taken from outside input is checked against
// the bytes that remain before anything is reserved; a read past the end
// raises ByteReadError.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace velta::platform {

// Raised when a read would pass the end of the data (the object store's image
// reader turns it into the store's read error).
class ByteReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

  size_t Position() const { return pos_; }
  size_t Size() const { return data_.size(); }
  size_t Remaining() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  void Seek(size_t pos) {
    if (pos > data_.size()) throw ByteReadError("seek past the end of the data");
    pos_ = pos;
  }

  void Need(size_t n) const {
    if (n > Remaining()) throw ByteReadError("unexpected end of the data");
  }
  // Throws unless count items of at least item_size bytes can still follow.
  void NeedItems(int64_t count, size_t item_size) const {
    if (count < 0) throw ByteReadError("negative count in the data");
    if (item_size != 0 && static_cast<uint64_t>(count) > Remaining() / item_size) {
      throw ByteReadError("count larger than the remaining data");
    }
  }

  uint8_t U8() {
    Need(1);
    return data_[pos_++];
  }
  int8_t I8() { return static_cast<int8_t>(U8()); }
  uint16_t U16() { return Get<uint16_t>(); }
  int16_t I16() { return Get<int16_t>(); }
  uint32_t U32() { return Get<uint32_t>(); }
  int32_t I32() { return Get<int32_t>(); }
  int64_t I64() { return Get<int64_t>(); }
  float F32() { return Get<float>(); }
  double F64() { return Get<double>(); }
  bool Bool() { return U8() != 0; }

  std::span<const uint8_t> Bytes(size_t n) {
    Need(n);
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  void Skip(size_t n) {
    Need(n);
    pos_ += n;
  }
  // Copies n bytes out (after one bounds check).
  void Read(void* out, size_t n) {
    Need(n);
    if (n == 0) return;
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
  }

 private:
  template <typename T>
  T Get() {
    Need(sizeof(T));
    T v;
    std::memcpy(&v, data_.data() + pos_, sizeof(T));  // little-endian host
    pos_ += sizeof(T);
    return v;
  }

  std::span<const uint8_t> data_;
  size_t pos_ = 0;

 public:
  // Nesting of frames being read (lists inside objects inside lists ...).
  int depth = 0;
};

// Limits the nesting of frames so that a hostile image cannot exhaust the stack.
class ReadDepthGuard {
 public:
  static constexpr int kMaxDepth = 200;
  explicit ReadDepthGuard(ByteReader& r) : r_(r) {
    if (++r_.depth > kMaxDepth) {
      --r_.depth;
      throw ByteReadError("frames nested too deeply");
    }
  }
  ~ReadDepthGuard() { --r_.depth; }
  ReadDepthGuard(const ReadDepthGuard&) = delete;
  ReadDepthGuard& operator=(const ReadDepthGuard&) = delete;

 private:
  ByteReader& r_;
};

class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(size_t reserve) { buf_.resize(reserve); }

  // The bytes written so far (the buffer is cut to them).
  std::vector<uint8_t>& Buffer() {
    buf_.resize(size_);
    return buf_;
  }
  size_t Size() const { return size_; }

  void U8(uint8_t v) {
    Ensure(1);
    buf_[size_++] = v;
  }
  void U16(uint16_t v) { Put(v); }
  void I16(int16_t v) { Put(v); }
  void U32(uint32_t v) { Put(v); }
  void I32(int32_t v) { Put(v); }
  void I64(int64_t v) { Put(v); }
  void F32(float v) { Put(v); }
  void F64(double v) { Put(v); }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void Raw(const void* p, size_t n) {
    Ensure(n);
    std::memcpy(buf_.data() + size_, p, n);
    size_ += n;
  }
  // Room for n more bytes at the end, which the caller fills at once.
  uint8_t* Append(size_t n) {
    Ensure(n);
    uint8_t* p = buf_.data() + size_;
    size_ += n;
    return p;
  }
  void Bytes(std::span<const uint8_t> b) {
    if (b.empty()) return;
    Ensure(b.size());
    std::memcpy(buf_.data() + size_, b.data(), b.size());
    size_ += b.size();
  }

 private:
  void Ensure(size_t n) {
    if (size_ + n > buf_.size()) buf_.resize(std::max(buf_.size() * 2, size_ + n + 64));
  }
  template <typename T>
  void Put(T v) {
    Ensure(sizeof(T));
    std::memcpy(buf_.data() + size_, &v, sizeof(T));  // little-endian host
    size_ += sizeof(T);
  }

  std::vector<uint8_t> buf_;
  size_t size_ = 0;
};

// Size estimates are kept in 32 bits; sums and products are taken in 64 bits
// and clamped.
inline int32_t ClampSize(int64_t n) { return n < 0 ? 0 : n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); }

static_assert(std::endian::native == std::endian::little, "the image code assumes a little-endian host");

}  // namespace velta::platform
