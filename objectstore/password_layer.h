// The password layer around a stored image: the outermost envelope, put on
// after packing and taken off before unpacking.
//
// Stored form: Base64 text (MIME: standard alphabet with "=" padding, lines of
// 76 characters separated by CR LF) whose decoded bytes are
//   seed (16 random bytes) | Blowfish-CBC cipher text (whole 8-byte blocks).
// Key and initial vector come from KDF1 of ISO 18033-2 over Whirlpool, applied
// to the password's UTF-16LE bytes followed by the seed (see password_layer.cpp).
// Older images carry a simple XOR scrambling instead (LegacyPasswordXor); the
// reader still opens them, nothing writes them.
//
// This layer keeps the image from being read without the password; it does
// not authenticate it (as with an unprotected image, a damaged byte in the
// middle of the data is found only if the image reader trips over it).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace velta::store {

inline constexpr size_t kPasswordSeedSize = 16;
inline constexpr size_t kPasswordBlockSize = 8;  // Blowfish block
inline constexpr size_t kPasswordKeySize = 56;   // Blowfish's full key size (448 bits)
inline constexpr size_t kPasswordMimeLine = 76;

// Stored bytes that should carry the password layer but are damaged. The text
// (UTF-8) names what is wrong; it never holds the password or key material.
class EPasswordLayerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when the data begins like an image (any first byte, then the magic) or
// like a packer container ("WRZL", "!HZL").
bool StartsAsImageOrContainer(std::span<const uint8_t> data);

// Encrypts the (packed or plain) image under the password with a fresh seed
// from the system's random source and answers the stored form.
std::vector<uint8_t> AddPasswordLayer(std::span<const uint8_t> image, const std::u16string& password);
// The same with a given seed (fixed-output checks of the format).
std::vector<uint8_t> AddPasswordLayer(std::span<const uint8_t> image, const std::u16string& password,
                                      std::span<const uint8_t, kPasswordSeedSize> seed);

// True when the data has the stored form of the layer: Base64 MIME text of a
// seed followed by at least one whole cipher block.
bool HasPasswordEnvelopeForm(std::span<const uint8_t> data);

// Takes the layer off. Tried in this order, the first result that begins like
// an image or a container wins:
//   1. decryption of the envelope (seed, key derivation, Blowfish-CBC);
//   2. the older scrambling removed from the Base64-decoded bytes;
//   3. the older scrambling removed from the stored bytes as they are.
// Answers the image, or nullopt when the data has the envelope form but the
// password opens none of them (a wrong password). Raises EPasswordLayerError
// when the data is neither a sound envelope nor an older scrambled image, or
// when a decryption that begins like an image ends in a damaged last block.
std::optional<std::vector<uint8_t>> RemovePasswordLayer(std::span<const uint8_t> stored,
                                                        const std::u16string& password);

// The older scrambling, its own inverse: a one-character password is extended
// by "*"; byte i is XORed with the low byte of the password's code unit k,
// where k runs 1, 2, ..., L, L-1, ..., 1, 2, ... (1-based). An empty password
// leaves the buffer unchanged.
void LegacyPasswordXor(std::span<uint8_t> buffer, const std::u16string& password);

// KDF1 of ISO 18033-2 over Whirlpool: Whirlpool(secret | counter) for counter
// = 0, 1, ... (32-bit big-endian), concatenated and cut to length bytes.
std::vector<uint8_t> Kdf1Whirlpool(std::span<const uint8_t> secret, size_t length);

}  // namespace velta::store
