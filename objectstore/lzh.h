// LZH coder: the tighter of the packer's two methods. The payload of a "!HZL"
// container is one LZH bit stream of the whole input: LZSS over a 4096-byte
// ring buffer (pre-filled with spaces) with a binary search tree for the
// longest match, characters and match lengths coded with an adaptive Huffman
// code, match positions with a static prefix code for the upper 6 bits and 6
// plain low bits. The stream is bit for bit the classic LZHUF stream (without
// that program's own 4-byte size header): the container carries the unpacked
// size and hands it to the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

namespace velta::store {

// Raised by the decoder for a damaged stream (a position that reaches before
// the data produced so far, a match that runs past the declared size, a stream
// that ends before the declared size is produced, a declared size that the
// stream cannot possibly hold).
class LzhError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Stream parameters.
inline constexpr int kLzhRingSize = 4096;  // N
inline constexpr int kLzhLookAhead = 60;   // F: the longest match
inline constexpr int kLzhThreshold = 2;    // matches of 3 or more bytes are coded as matches
inline constexpr int kLzhCharCount = 256 - kLzhThreshold + kLzhLookAhead;  // 314 symbols
inline constexpr uint8_t kLzhFillByte = 0x20;                              // the ring buffer starts filled with spaces

// Every symbol takes at least one bit, a match symbol (at most 60 bytes) at
// least ten: one packed byte never yields more than 48 unpacked bytes.
inline constexpr size_t kLzhMaxExpansion = 48;

// Packs all of `data` into one bit stream. An empty input gives an empty
// stream.
std::vector<uint8_t> LzhCompress(std::span<const uint8_t> data);

// Unpacks exactly `original_size` bytes from `packed`. Throws LzhError on
// damaged input; never writes past `original_size` and never reserves more
// than the packed data can hold. Unused trailing bytes are ignored.
std::vector<uint8_t> LzhDecompress(std::span<const uint8_t> packed, size_t original_size);

// Byte source and sink of the streaming forms. The reader delivers up to
// nbytes into dta and reports how many (0: the input has ended); the writer
// takes nbytes from dta and reports how many it took. The coder asks for and
// hands over one byte at a time.
using TReadProc = std::function<void(uint8_t* dta, uint16_t nbytes, uint16_t& bytes_got)>;
using TWriteProc = std::function<void(const uint8_t* dta, uint16_t nbytes, uint16_t& bytes_put)>;

// Packs everything get_bytes delivers until it reports 0 bytes; the stream is
// the one LzhCompress gives for the same input. bytes_written receives the
// number of input bytes consumed. Throws LzhError when the writer refuses a
// byte or the reader reports more bytes than asked for.
void LZHPack(int32_t& bytes_written, const TReadProc& get_bytes, const TWriteProc& put_bytes);

// Unpacks exactly text_size bytes from the stream get_bytes delivers and hands
// them to put_bytes. A size of 0 reads nothing. Throws LzhError for a negative
// size, a damaged or cut stream (as LzhDecompress) and a writer that refuses a
// byte; never hands over more than text_size bytes and reserves nothing by
// the declared size.
void LZHUnpack(int32_t text_size, const TReadProc& get_bytes, const TWriteProc& put_bytes);

}  // namespace velta::store
