// The password layer of the image: round trips through every carrier, wrong
// and missing passwords, images of the older scrambling, damaged stored forms,
// and the fixed output of the format for a given seed.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "objectstore/packer.h"
#include "objectstore/password_layer.h"
#include "objectstore/tests/store_test_util.h"
#include "objectstore/universal_list.h"
#include "platform/files.h"
#include "platform/testing/temp_dir.h"

namespace velta::store {
namespace password_layer_test {
namespace {

using testing::Hex;
using testing::MessageCapture;
using testing::Utf8;

const char* const kWrongPassword = "Das angegebene Passwort ist falsch!";
// A password was given: a damaged image fails the same check as a wrong
// password, and the message says both.
const char* const kDamagedOrWrongPassword = "Die Datei ist beschädigt oder das angegebene Passwort ist falsch!";
const char* const kEnvelopeText = "Beim Entschlüsseln bzw. Entpacken des Streams ist ein Fehler aufgetreten.\r\n";

std::unique_ptr<TUniversalList> SmallList() {
  auto list = std::make_unique<TUniversalList>();
  TUniversalObject* a = list->NewItem(1, 0, 102, u"Geometrie");
  SetShortProp_Double(a, 2.5, 105);
  SetShortProp_Text(a, u"Größe – Ω", 107);
  TUniversalObject* b = list->NewItem(2, 0, 105, u"DuebelList");
  for (int i = 0; i < 40; ++i) {
    SetShortProp_Double(b->PrepareChildList()->NewItem(10 + i, 0, 106, u"Duebel"), 100.0 + i, 550);
  }
  return list;
}

// The plain image as the list holds it (no password, not packed).
std::vector<uint8_t> Plain(TUniversalList& list) { return list.SaveTo_OleVariant(false, u"", 0); }

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Loads into a list that already holds one object; answers the code, or 1 when
// the envelope failure was raised (always raised, whatever the error mode).
int LoadOver(TUniversalList& list, const std::vector<uint8_t>& stored, const std::u16string& pw,
             std::string* envelope_text = nullptr) {
  try {
    return list.LoadFrom_OleVariant(stored, pw);
  } catch (const EUniListReadError& e) {
    if (envelope_text) *envelope_text = Utf8(e.Message());
    return 1;
  }
}

TEST(PasswordLayer, RoundTripThroughEveryCarrierPackedAndPlain) {
  auto list = SmallList();
  const auto plain = Plain(*list);
  velta::testing::TempDir dir;
  enum Carrier { kByteArray, kByteArrayEx, kStream, kFile };
  for (const std::u16string pw : {u"geheim", u"Größe–Ω", u"x"}) {
    for (bool pack : {false, true}) {
      for (Carrier carrier : {kByteArray, kByteArrayEx, kStream, kFile}) {
        SCOPED_TRACE(Utf8(pw) + (pack ? " packed" : " plain") + " carrier " + std::to_string(carrier));
        std::vector<uint8_t> stored;
        TUniversalList copy;
        switch (carrier) {
          case kByteArray:
            stored = list->SaveTo_OleVariant(pack, pw, 0);
            ASSERT_EQ(copy.LoadFrom_OleVariant(stored, pw), kLoadOk);
            break;
          case kByteArrayEx:
            ASSERT_TRUE(list->SaveTo_OleVariantEx(stored, pack, pw, 0));
            ASSERT_EQ(copy.LoadFrom_OleVariant(stored, pw), kLoadOk);
            break;
          case kStream: {
            ASSERT_TRUE(list->SaveTo_ExternMemoryStream(stored, pack, pw, 17));
            std::vector<uint8_t> stream = stored;
            ASSERT_TRUE(copy.LoadFrom_ExternMemoryStream(stream, pw, false));
            EXPECT_EQ(stream, stored);
            break;
          }
          case kFile: {
            const std::string file = (dir / "p.vpj").string();
            ASSERT_TRUE(list->SaveTo_File(file, pack, pw, false, 0));
            stored = platform::ReadFileBytes(file);
            int16_t version = 0;
            ASSERT_TRUE(copy.LoadFrom_FileEx(file, pw, version, false));
            EXPECT_EQ(version, 17);
            break;
          }
        }
        EXPECT_EQ(Plain(copy), plain);
        // The stored form is MIME Base64 text: lines of at most 76 characters.
        ASSERT_TRUE(HasPasswordEnvelopeForm(stored));
        size_t line = 0;
        for (uint8_t c : stored) {
          if (c == '\n') {
            line = 0;
          } else if (c != '\r') {
            EXPECT_LE(++line, kPasswordMimeLine);
          }
        }
        EXPECT_NE(stored.back(), '\n');
      }
    }
  }
  // A new seed for every save: the same list never gives the same text twice.
  EXPECT_NE(list->SaveTo_OleVariant(false, u"geheim", 0), list->SaveTo_OleVariant(false, u"geheim", 0));
}

TEST(PasswordLayer, HeaderInsideCarriesFlagAndCheckValue) {
  // "geheim": 1*'g' + 2*'e' + 3*'h' + 4*'e' + 5*'i' + 6*'m'
  //   = 103 + 202 + 312 + 404 + 525 + 654 = 2200 = 0x898.
  TUniversalList empty;
  const auto stored = empty.SaveTo_OleVariant(false, u"geheim", 0);
  const auto image = RemovePasswordLayer(stored, u"geheim");
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->size(), 33u);
  EXPECT_EQ(Hex(std::vector<uint8_t>(image->begin(), image->begin() + 12)), "01 45 AD F4 4E 01 98 08 00 00 11 00");
}

TEST(PasswordLayer, WrongOrMissingPasswordGivesMinus7AndKeepsTheList) {
  auto source = SmallList();
  struct Case {
    const char* name;
    std::vector<uint8_t> stored;
    std::u16string password;
  };
  const std::vector<Case> cases = {
      {"wrong", source->SaveTo_OleVariant(false, u"geheim", 0), u"Geheim"},
      {"wrong, packed", source->SaveTo_OleVariant(true, u"geheim", 0), u"falsch"},
      {"prefix of the password", source->SaveTo_OleVariant(false, u"geheim", 0), u"gehei"},
      {"missing", source->SaveTo_OleVariant(false, u"geheim", 0), u""},
      {"missing, packed", source->SaveTo_OleVariant(true, u"geheim", 0), u""},
      {"given for a plain image", Plain(*source), u"geheim"},
      {"given for a packed image", source->SaveTo_OleVariant(true, u"", 0), u"geheim"},
  };
  TUniversalList target;
  target.NewItem(77, 0, 1, u"vorher");
  const auto before = Plain(target);
  for (const auto& c : cases) {
    MessageCapture msgs;
    EXPECT_EQ(target.LoadFrom_OleVariant(c.stored, c.password), kLoadBadPassword) << c.name;
    EXPECT_EQ(msgs.Last(), c.password.empty() ? kWrongPassword : kDamagedOrWrongPassword) << c.name;
    EXPECT_EQ(Plain(target), before) << c.name;
    EXPECT_EQ(target.ListStatus(), lsReady) << c.name;
  }
  // The file form answers False and keeps the list; exception mode raises.
  velta::testing::TempDir dir;
  const std::string file = (dir / "p.vpj").string();
  ASSERT_TRUE(source->SaveTo_File(file, true, u"geheim", false, 0));
  {
    MessageCapture msgs;
    EXPECT_FALSE(target.LoadFrom_File(file, u"falsch", false));
    EXPECT_EQ(msgs.Last(), kDamagedOrWrongPassword);
    EXPECT_EQ(Plain(target), before);
  }
  UniExceptionModeGuard raise;
  EXPECT_THROW(target.LoadFrom_File(file, u"", false), EUniListReadError);
  EXPECT_EQ(Plain(target), before);
}

// The older scrambling written out from its description, apart from the code.
std::vector<uint8_t> ScrambleTheOldWay(std::vector<uint8_t> data, std::u16string pw) {
  if (pw.size() == 1) pw += u"*";
  const int length = static_cast<int>(pw.size());
  int k = 1, step = 1;
  for (uint8_t& b : data) {
    b ^= static_cast<uint8_t>(pw[static_cast<size_t>(k - 1)]);
    k += step;
    if (k == length) step = -1;
    if (k == 1) step = 1;
  }
  return data;
}

TEST(PasswordLayer, LegacyIndexRunsUpAndDown) {
  struct Case {
    std::u16string password;
    const char* keystream;  // what XOR gives on zero bytes
  };
  const std::vector<Case> cases = {
      {u"k", "k*k*k*k"},                      // one character, extended by "*"
      {u"ab", "abababa"},                     // 1, 2, 1, 2, ...
      {u"abc", "abcbabcbab"},                 // 1, 2, 3, 2, 1, 2, ...
      {u"abcd", "abcdcbabcdc"},               // 1 .. 4 .. 1 .. 4
      {u"\u0141\u00e4", "\x41\xe4\x41\xe4"},  // low byte of each code unit
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> buf(std::strlen(c.keystream), 0);
    LegacyPasswordXor(buf, c.password);
    EXPECT_EQ(buf, Bytes(c.keystream)) << Utf8(c.password);
    LegacyPasswordXor(buf, c.password);
    EXPECT_EQ(buf, std::vector<uint8_t>(buf.size(), 0));
  }
  std::vector<uint8_t> unchanged = {1, 2, 3};
  LegacyPasswordXor(unchanged, u"");
  EXPECT_EQ(unchanged, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(PasswordLayer, ImagesOfTheOlderScramblingOpenWithTheirPassword) {
  auto source = SmallList();
  const auto plain = Plain(*source);
  struct Case {
    std::u16string password;
    uint32_t check;  // sum of position times code unit
  };
  const std::vector<Case> passwords = {
      {u"k", 107},        // 1*107
      {u"ab", 293},       // 1*97 + 2*98
      {u"geheim", 2200},  // see above
  };
  for (const auto& p : passwords) {
    // The plain image as an older program wrote it: flag 1 and the check value.
    std::vector<uint8_t> image = plain;
    image[5] = 1;
    std::memcpy(image.data() + 6, &p.check, 4);
    Tlzrw1 packer;
    packer.CompressMode = TCompressMode::Fast;
    for (bool pack : {false, true}) {
      const auto inner = pack ? packer.Compress(image) : image;
      const auto scrambled = ScrambleTheOldWay(inner, p.password);
      // As stored bytes, and as Base64 text of the scrambled bytes.
      std::string text;
      {
        static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        size_t i = 0;
        for (; i + 2 < scrambled.size(); i += 3) {
          const uint32_t v = scrambled[i] << 16 | scrambled[i + 1] << 8 | scrambled[i + 2];
          for (int s : {18, 12, 6, 0}) text += abc[(v >> s) & 63];
        }
        if (i < scrambled.size()) {
          const uint32_t v = scrambled[i] << 16 | (i + 1 < scrambled.size() ? scrambled[i + 1] << 8 : 0);
          text += abc[(v >> 18) & 63];
          text += abc[(v >> 12) & 63];
          text += i + 1 < scrambled.size() ? abc[(v >> 6) & 63] : '=';
          text += '=';
        }
      }
      for (const auto& stored : {scrambled, Bytes(text)}) {
        SCOPED_TRACE(Utf8(p.password) + (pack ? " packed" : " plain") + (stored == scrambled ? " bytes" : " text"));
        TUniversalList copy;
        ASSERT_EQ(copy.LoadFrom_OleVariant(stored, p.password), kLoadOk);
        EXPECT_EQ(Plain(copy), plain);
        MessageCapture msgs;
        EXPECT_NE(LoadOver(copy, stored, p.password + u"x"), kLoadOk);
        EXPECT_EQ(Plain(copy), plain);
      }
    }
  }
}

TEST(PasswordLayer, DamagedStoredFormsFailCleanly) {
  auto source = SmallList();
  TUniversalList target;
  target.NewItem(77, 0, 1, u"vorher");
  const auto before = Plain(target);
  MessageCapture msgs;

  for (bool pack : {false, true}) {
    const auto stored = source->SaveTo_OleVariant(pack, u"geheim", 0);
    ASSERT_GT(stored.size(), 100u);
    // Damaged Base64: a character outside the alphabet, "=" in the middle, a lone character more.
    struct Damage {
      const char* name;
      std::vector<uint8_t> bytes;
      const char* reason;  // the envelope failure's own text
    };
    auto with = [&](size_t pos, uint8_t v) {
      auto b = stored;
      b[pos] = v;
      return b;
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(stored.begin(), stored.begin() + static_cast<long>(n)); };
    auto plus = [&](std::string_view more) {
      auto b = stored;
      b.insert(b.end(), more.begin(), more.end());
      return b;
    };
    const std::vector<Damage> damages = {
        {"character outside the alphabet", with(40, '!'), "Der verschlüsselte Stream ist kein gültiger Base64-Text."},
        {"padding in the middle", with(40, '='), "Der verschlüsselte Stream ist kein gültiger Base64-Text."},
        {"a character too many", plus("A"), "Der verschlüsselte Stream ist kein gültiger Base64-Text."},
        {"shorter than seed and block", cut(28), "Der verschlüsselte Stream ist kürzer als Startwert und ein Block."},
        {"not whole blocks", cut(36), "Die Länge des verschlüsselten Streams ist kein Vielfaches der Blockgröße."},
    };
    for (const auto& d : damages) {
      std::string text;
      EXPECT_EQ(LoadOver(target, d.bytes, u"geheim", &text), 1) << d.name;
      EXPECT_EQ(text, std::string(kEnvelopeText) + d.reason) << d.name;
      EXPECT_EQ(Plain(target), before) << d.name;
      EXPECT_EQ(target.ListStatus(), lsReady);
    }
    // Every cut of the stored text fails and keeps the list.
    for (size_t n = 0; n < stored.size(); ++n) {
      EXPECT_NE(LoadOver(target, cut(n), u"geheim"), kLoadOk) << n;
      EXPECT_EQ(Plain(target), before) << n;
    }
  }
}

TEST(PasswordLayer, FlippedBytesFailCleanly) {
  auto source = SmallList();
  // The image as the saver would encrypt it: flag 1 and the check value of "geheim".
  std::vector<uint8_t> image = Plain(*source);
  image[5] = 1;
  const uint32_t check = 2200;
  std::memcpy(image.data() + 6, &check, 4);
  std::array<uint8_t, kPasswordSeedSize> seed{};
  for (size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<uint8_t>(i * 17 + 3);
  const auto stored = AddPasswordLayer(image, u"geheim", seed);
  {
    TUniversalList copy;
    ASSERT_EQ(copy.LoadFrom_OleVariant(stored, u"geheim"), kLoadOk);
    EXPECT_EQ(Plain(copy), Plain(*source));
  }
  // Work on the decoded bytes: seed, then the cipher blocks.
  std::string chars;
  for (uint8_t c : stored) {
    if (c != '\r' && c != '\n') chars += static_cast<char>(c);
  }
  const size_t raw_size = 16 + (image.size() / 8 + 1) * 8;
  ASSERT_EQ(chars.size(), (raw_size + 2) / 3 * 4);
  struct Flip {
    const char* name;
    size_t raw_pos;
    int code;  // 1: the envelope failure
  };
  const std::vector<Flip> flips = {
      {"first seed byte", 0, kLoadBadPassword},
      {"last seed byte", 15, kLoadBadPassword},
      {"first cipher block", 16, kLoadBadPassword},
      // flips the last byte of the last plain block, the padding count
      {"end of the second-last block", raw_size - 9, 1},
  };
  TUniversalList target;
  target.NewItem(77, 0, 1, u"vorher");
  const auto before = Plain(target);
  MessageCapture msgs;
  for (const auto& f : flips) {
    // Flip the lowest bit of the decoded byte through its Base64 character.
    const size_t group = f.raw_pos / 3, in_group = f.raw_pos % 3;
    const int bit_from_left = static_cast<int>(in_group) * 8 + 7;  // lowest bit of the byte
    const size_t char_index = group * 4 + static_cast<size_t>(bit_from_left / 6);
    static const std::string abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t value = abc.find(chars[char_index]) ^ (1u << (5 - bit_from_left % 6));
    std::string damaged = chars;
    damaged[char_index] = abc[value];
    std::string text;
    EXPECT_EQ(LoadOver(target, Bytes(damaged), u"geheim", &text), f.code) << f.name;
    if (f.code == 1) {
      EXPECT_EQ(text, std::string(kEnvelopeText) + "Der letzte Block des verschlüsselten Streams ist beschädigt.");
    }
    EXPECT_EQ(Plain(target), before) << f.name;
  }
}

// Every single-bit flip of a small image with the password layer (plain
// and packed), opened with the right password: it loads, or fails with a
// message; a failed password check never claims that the password alone is
// wrong, since the image may be damaged.
TEST(PasswordLayer, EveryFlippedBitWithTheRightPasswordIsNeverCalledAWrongPassword) {
  TUniversalList source;
  TUniversalObject* a = source.NewItem(1, 0, 102, u"Eingabe");
  SetShortProp_Double(a, 260.0, 2);
  SetShortProp_Double(a, 355.0, 301);
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    const std::vector<uint8_t> stored = source.SaveTo_OleVariant(packed, u"geheim", 0);
    int bad_password = 0, loaded = 0;
    for (size_t bit = 0; bit < stored.size() * 8; ++bit) {
      std::vector<uint8_t> damaged = stored;
      damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      TUniversalList target;
      MessageCapture msgs;
      int code = kLoadOk;
      try {
        code = target.LoadFrom_OleVariant(damaged, u"geheim");
      } catch (const EUniListError& e) {
        // A broken envelope (Base64 text, padding) is raised as such.
        EXPECT_EQ(std::string(e.what()).find(kWrongPassword), std::string::npos) << "bit " << bit;
        continue;
      }
      if (code == kLoadOk) {
        ++loaded;
        continue;
      }
      EXPECT_NE(msgs.Last(), kWrongPassword) << "bit " << bit;
      if (code == kLoadBadPassword) {
        ++bad_password;
        EXPECT_EQ(msgs.Last(), kDamagedOrWrongPassword) << "bit " << bit;
      }
    }
    // The check fails for some flips (those the message used to blame on
    // the password).
    EXPECT_GT(bad_password, 0);
    EXPECT_LT(loaded, static_cast<int>(stored.size() * 8));
  }
}

TEST(PasswordLayer, FixedOutputForAGivenSeed) {
  // Secret = "ab" as UTF-16LE (61 00 62 00) followed by the seed 00 01 .. 0F.
  // KDF1 over Whirlpool: block 0 = Whirlpool(secret | 00 00 00 00) holds the
  // key (bytes 0..55) and the initial vector (56..63); block 1 =
  // Whirlpool(secret | 00 00 00 01) follows when more is asked for. Both
  // digests computed apart from this code (Whirlpool of "" being 19 FA 61 D7
  // 55 22 A4 66 ... as published).
  std::array<uint8_t, kPasswordSeedSize> seed{};
  for (size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> secret = {0x61, 0x00, 0x62, 0x00};
  secret.insert(secret.end(), seed.begin(), seed.end());
  EXPECT_EQ(Hex(Kdf1Whirlpool(secret, 72)),
            // key
            "BD F4 89 89 C7 39 42 2F FB F5 96 0E 64 08 D6 BC 1C 2F A9 80 6B 74 57 0D DB 7F A8 4C "
            "F2 BC 19 35 17 1E 74 43 2A 5A 20 23 45 3A 62 C5 46 8E 45 C2 40 9F B3 EE 51 A8 7E 89 "
            // initial vector
            "DE 69 DD 7E 80 D3 22 7B "
            // first bytes of block 1
            "F9 64 77 2C C2 FD 34 0B");
  // Eight bytes of data, then a whole block of padding (08 x 8). Blowfish-CBC
  // with that key and vector gives 0C 3F EB DF 0A 87 40 0D 9B 5A AF A9 5C 98
  // 6A 6D; the stored text is Base64 of seed | cipher text.
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto stored = AddPasswordLayer(data, u"ab", seed);
  EXPECT_EQ(std::string(stored.begin(), stored.end()), "AAECAwQFBgcICQoLDA0ODww/698Kh0ANm1qvqVyYam0=");
  EXPECT_EQ(RemovePasswordLayer(stored, u"ab"), std::nullopt);  // the data does not begin like an image
}

}  // namespace
}  // namespace password_layer_test
}  // namespace velta::store
