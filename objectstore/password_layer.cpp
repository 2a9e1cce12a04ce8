// The password layer: Blowfish-CBC under a key derived by KDF1 (ISO 18033-2)
// over Whirlpool, stored as Base64 MIME text; and the older XOR scrambling.
//
// Choices of this format, fixed for every image written with a password:
// - Secret input of the key derivation: the password as UTF-16LE bytes (two
//   bytes per code unit, no terminator), followed by the 16-byte seed.
// - KDF1 of ISO 18033-2: Whirlpool(secret | counter), counter a 32-bit
//   big-endian integer from 0, blocks concatenated. One Whirlpool block (64
//   bytes) is taken: bytes 0..55 are the Blowfish key (its full 448-bit key
//   size), bytes 56..63 the CBC initial vector. Each save draws a new seed,
//   so neither key nor initial vector is ever used for two images.
// - Padding of the last block as in PKCS #7: 1 to 8 bytes are appended, each
//   holding their count, so the cipher text is a whole number of blocks and
//   the image comes back at its exact length.
// - Base64 in the MIME form: standard alphabet, "=" padding, CR LF after every
//   76 characters, no line break at the end. The reader skips CR and LF
//   wherever they stand and refuses every other character outside the
//   alphabet.
#include "objectstore/password_layer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <cryptopp/base64.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/secblock.h>
#include <cryptopp/whrlpool.h>

#include "objectstore/packer.h"
#include "objectstore/universal_list.h"

namespace velta::store {

namespace {

static_assert(kPasswordKeySize == CryptoPP::Blowfish::MAX_KEYLENGTH);
static_assert(kPasswordBlockSize == CryptoPP::Blowfish::BLOCKSIZE);
static_assert(kPasswordKeySize + kPasswordBlockSize == CryptoPP::Whirlpool::DIGESTSIZE);

const char* const kNotBase64 = "Der verschlüsselte Stream ist kein gültiger Base64-Text.";
const char* const kTooShort = "Der verschlüsselte Stream ist kürzer als Startwert und ein Block.";
const char* const kNotWholeBlocks = "Die Länge des verschlüsselten Streams ist kein Vielfaches der Blockgröße.";
const char* const kBadPadding = "Der letzte Block des verschlüsselten Streams ist beschädigt.";

// KDF1 into a caller's buffer (key material stays in wiped memory).
void Kdf1(const uint8_t* secret, size_t secret_size, uint8_t* out, size_t length) {
  CryptoPP::Whirlpool hash;
  CryptoPP::SecByteBlock block(CryptoPP::Whirlpool::DIGESTSIZE);
  for (uint32_t counter = 0; length > 0; ++counter) {
    const uint8_t c[4] = {static_cast<uint8_t>(counter >> 24), static_cast<uint8_t>(counter >> 16),
                          static_cast<uint8_t>(counter >> 8), static_cast<uint8_t>(counter)};
    hash.Update(secret, secret_size);
    hash.Update(c, sizeof c);
    hash.Final(block);
    const size_t n = std::min(length, block.size());
    std::memcpy(out, block.data(), n);
    out += n;
    length -= n;
  }
}

// Key (56 bytes) and initial vector (8 bytes) for a password and a seed.
CryptoPP::SecByteBlock KeyAndIv(const std::u16string& password, std::span<const uint8_t> seed) {
  CryptoPP::SecByteBlock secret(password.size() * 2 + seed.size());
  for (size_t i = 0; i < password.size(); ++i) {
    secret[2 * i] = static_cast<uint8_t>(password[i] & 0xFF);
    secret[2 * i + 1] = static_cast<uint8_t>(password[i] >> 8);
  }
  std::memcpy(secret.data() + password.size() * 2, seed.data(), seed.size());
  CryptoPP::SecByteBlock material(kPasswordKeySize + kPasswordBlockSize);
  Kdf1(secret.data(), secret.size(), material.data(), material.size());
  return material;
}

bool IsBase64Char(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The Base64 characters of MIME text without its line breaks, or nullopt when
// the text is not sound Base64 (another character, "=" other than in the last
// one or two places, a count that is not a multiple of four, no data at all).
std::optional<std::string> MimeCharacters(std::span<const uint8_t> data) {
  std::string chars;
  chars.reserve(data.size());
  size_t pads = 0;
  for (uint8_t c : data) {
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++pads;
    } else if (!IsBase64Char(c) || pads > 0) {
      return std::nullopt;
    }
    chars.push_back(static_cast<char>(c));
  }
  if (chars.empty() || chars.size() % 4 != 0 || pads > 2) return std::nullopt;
  return chars;
}

size_t DecodedSize(const std::string& chars) {
  size_t pads = 0;
  for (size_t i = chars.size(); i > 0 && chars[i - 1] == '='; --i) ++pads;
  return chars.size() / 4 * 3 - pads;
}

std::vector<uint8_t> DecodeMime(const std::string& chars) {
  std::vector<uint8_t> out(DecodedSize(chars));
  CryptoPP::ArraySink* sink = new CryptoPP::ArraySink(out.data(), out.size());
  CryptoPP::StringSource source(chars, true, new CryptoPP::Base64Decoder(sink));
  if (sink->TotalPutLength() != out.size()) throw EPasswordLayerError(kNotBase64);
  return out;
}

std::vector<uint8_t> EncodeMime(std::span<const uint8_t> data) {
  std::string plain;
  CryptoPP::ArraySource source(data.data(), data.size(), true,
                               new CryptoPP::Base64Encoder(new CryptoPP::StringSink(plain), false));
  std::vector<uint8_t> out;
  out.reserve(plain.size() + plain.size() / kPasswordMimeLine * 2);
  for (size_t i = 0; i < plain.size(); i += kPasswordMimeLine) {
    if (i > 0) {
      out.push_back('\r');
      out.push_back('\n');
    }
    const size_t n = std::min(kPasswordMimeLine, plain.size() - i);
    out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(i),
               plain.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  return out;
}

bool EnvelopeSizeFits(size_t decoded_size) {
  return decoded_size >= kPasswordSeedSize + kPasswordBlockSize &&
         (decoded_size - kPasswordSeedSize) % kPasswordBlockSize == 0;
}

}  // namespace

bool StartsAsImageOrContainer(std::span<const uint8_t> data) {
  if (IsPackedContainer(data)) return true;
  if (data.size() < 5) return false;
  const uint32_t magic = static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
                         static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24;
  return magic == kUniListMagic;
}

std::vector<uint8_t> Kdf1Whirlpool(std::span<const uint8_t> secret, size_t length) {
  std::vector<uint8_t> out(length);
  Kdf1(secret.data(), secret.size(), out.data(), length);
  return out;
}

void LegacyPasswordXor(std::span<uint8_t> buffer, const std::u16string& password) {
  if (password.empty()) return;
  std::u16string pw = password;
  if (pw.size() == 1) pw.push_back(u'*');
  const size_t length = pw.size();
  size_t k = 1;
  bool up = true;
  for (uint8_t& b : buffer) {
    b ^= static_cast<uint8_t>(pw[k - 1] & 0xFF);
    k = up ? k + 1 : k - 1;
    if (k == length) up = false;
    if (k == 1) up = true;
  }
}

std::vector<uint8_t> AddPasswordLayer(std::span<const uint8_t> image, const std::u16string& password,
                                      std::span<const uint8_t, kPasswordSeedSize> seed) {
  const CryptoPP::SecByteBlock material = KeyAndIv(password, seed);
  const size_t pad = kPasswordBlockSize - image.size() % kPasswordBlockSize;
  std::vector<uint8_t> raw(kPasswordSeedSize + image.size() + pad, static_cast<uint8_t>(pad));
  std::memcpy(raw.data(), seed.data(), kPasswordSeedSize);
  if (!image.empty()) std::memcpy(raw.data() + kPasswordSeedSize, image.data(), image.size());
  CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Encryption cipher(material.data(), kPasswordKeySize,
                                                            material.data() + kPasswordKeySize);
  uint8_t* body = raw.data() + kPasswordSeedSize;
  cipher.ProcessData(body, body, raw.size() - kPasswordSeedSize);
  return EncodeMime(raw);
}

std::vector<uint8_t> AddPasswordLayer(std::span<const uint8_t> image, const std::u16string& password) {
  std::array<uint8_t, kPasswordSeedSize> seed;
  CryptoPP::OS_GenerateRandomBlock(false, seed.data(), seed.size());
  return AddPasswordLayer(image, password, seed);
}

bool HasPasswordEnvelopeForm(std::span<const uint8_t> data) {
  const std::optional<std::string> chars = MimeCharacters(data);
  return chars && EnvelopeSizeFits(DecodedSize(*chars));
}

std::optional<std::vector<uint8_t>> RemovePasswordLayer(std::span<const uint8_t> stored,
                                                        const std::u16string& password) {
  const std::optional<std::string> chars = MimeCharacters(stored);
  std::vector<uint8_t> decoded;
  bool envelope = false;
  std::vector<uint8_t> work;
  if (chars) {
    decoded = DecodeMime(*chars);
    envelope = EnvelopeSizeFits(decoded.size());
    if (envelope) {
      const CryptoPP::SecByteBlock material =
          KeyAndIv(password, std::span<const uint8_t>(decoded.data(), kPasswordSeedSize));
      work.assign(decoded.begin() + kPasswordSeedSize, decoded.end());
      CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Decryption cipher(material.data(), kPasswordKeySize,
                                                                material.data() + kPasswordKeySize);
      cipher.ProcessData(work.data(), work.data(), work.size());
      if (StartsAsImageOrContainer(work)) {
        const uint8_t pad = work.back();
        bool sound = pad >= 1 && pad <= kPasswordBlockSize;
        for (size_t i = 0; sound && i < pad; ++i) sound = work[work.size() - 1 - i] == pad;
        if (!sound) throw EPasswordLayerError(kBadPadding);
        work.resize(work.size() - pad);
        return work;
      }
    }
    // The decryption did not fit: the older scrambling of the decoded bytes.
    work = decoded;
    LegacyPasswordXor(work, password);
    if (StartsAsImageOrContainer(work)) return work;
  }
  // The older scrambling of the bytes as they are stored.
  work.assign(stored.begin(), stored.end());
  LegacyPasswordXor(work, password);
  if (StartsAsImageOrContainer(work)) return work;
  if (envelope) return std::nullopt;
  if (!chars) throw EPasswordLayerError(kNotBase64);
  if (decoded.size() < kPasswordSeedSize + kPasswordBlockSize) throw EPasswordLayerError(kTooShort);
  throw EPasswordLayerError(kNotWholeBlocks);
}

}  // namespace velta::store
