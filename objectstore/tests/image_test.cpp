/*
 * Saves lists to byte images and loads them back, through memory, a stream and files, comparing
 * exact bytes so that a lost field shows up even where no getter looks. The first half builds the
 * sample tree, takes a plain version 17 image as reference and holds the packed and file forms
 * against it. The rest damages images, headers, counts or files and expects a refusal that leaves
 * the target list as it was. Refusals show up as a return code plus a captured message, or as an
 * exception while a UniExceptionModeGuard is in scope, so the guard's scope decides what a test
 * can check.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "objectstore/packer.h"
#include "objectstore/tests/store_test_util.h"
#include "objectstore/universal_list.h"
#include "platform/files.h"
#include "platform/testing/fifo.h"
#include "platform/testing/temp_dir.h"

namespace velta::store {
namespace image_test {
namespace {

using testing::Hex;
using testing::MessageCapture;
using testing::Utf8;

// A small parameter-list-like tree with every value-only short kind.
std::unique_ptr<TUniversalList> SampleList() {
  // The tests below look objects up by these ids and type ids, so changing one here means changing
  // the lookups too.
  auto list = std::make_unique<TUniversalList>();
  TUniversalObject* a = list->NewItem(1, 0, 102, u"Geometrie");
  SetShortProp_Double(a, 2.5, 105);
  SetShortProp_LongInt(a, -7, 106);
  // The omega has no place in code page 1252, so getting this text back shows that the current
  // version does not store text in that code page.
  SetShortProp_Text(a, u"Größe – Ω", 107);
  SetShortProp_Boolean(a, true, 108);
  SetShortProp_Byte(a, 200, 109);
  SetShortProp_SmallInt(a, -300, 110);
  // The real values here are exact in binary, which lets the round trip compare them with plain
  // equality.
  SetShortProp_Single(a, 1.25f, 111);
  TUniversalObject* b = list->NewItem(2, 0, 105, u"DuebelList");
  TUniversalObject* child = b->PrepareChildList()->NewItem(3, 0, 106, u"Duebel 1");
  SetShortProp_Double(child, 100.0, 550);
  // Objects 4 and 5 are the two easily confused empty cases: 4 never gets a property list and must
  // come back with a null one, while 5 has a child list with no entries and must come back with a
  // list, not null.
  b->PrepareChildList()->NewItem(4, 0, 106, u"");         // no properties at all
  list->NewItem(5, 0, 110, u"Leer")->PrepareChildList();  // empty child list
  return list;
}

TEST(Image, EmptyListIsTheExact33ByteImage) {
  TUniversalList list;
  const auto image = list.SaveTo_OleVariant(false, u"", 0);
  // The first 12 bytes are the header, with the version at offset 10 (0x11 = 17). The list follows
  // at offset 12 with its tag 01, holds its object count in the four bytes from offset 28, and
  // closes with the end tag 02 at offset 32. Other tests patch these offsets, so a change of
  // layout breaks them as well.
  EXPECT_EQ(Hex(image),
            "01 45 AD F4 4E 00 00 00 00 00 11 00 "
            "01 00 00 00 00 C0 D5 E1 40 00 00 00 00 00 00 00 00 00 00 00 02");
}

TEST(Image, RoundTripKeepsEveryValueAndIsByteIdentical) {
  auto list = SampleList();
  const auto image = list->SaveTo_OleVariant(false, u"", 0);
  TUniversalList copy;
  ASSERT_EQ(copy.LoadFrom_OleVariant(image, u""), kLoadOk);
  // Saving the loaded copy again compares all stored fields at once; the getters below then show
  // that the values can also be reached by id.
  EXPECT_EQ(copy.SaveTo_OleVariant(false, u"", 0), image);

  const TUniversalObject* a = copy.SearchObjectByTypID(102);
  ASSERT_NE(a, nullptr);
  double d;
  int32_t l;
  std::u16string t;
  bool b;
  uint8_t by;
  int16_t s;
  float f;
  ASSERT_NE(GetShortProp_Double(a, 105, d), nullptr);
  EXPECT_EQ(d, 2.5);
  ASSERT_NE(GetShortProp_LongInt(a, 106, l), nullptr);
  EXPECT_EQ(l, -7);
  ASSERT_NE(GetShortProp_Text(a, 107, t), nullptr);
  EXPECT_EQ(t, u"Größe – Ω");
  ASSERT_NE(GetShortProp_Boolean(a, 108, b), nullptr);
  EXPECT_TRUE(b);
  ASSERT_NE(GetShortProp_Byte(a, 109, by), nullptr);
  EXPECT_EQ(by, 200);
  ASSERT_NE(GetShortProp_SmallInt(a, 110, s), nullptr);
  EXPECT_EQ(s, -300);
  ASSERT_NE(GetShortProp_Single(a, 111, f), nullptr);
  EXPECT_EQ(f, 1.25f);

  // Object 3 sits in the child list of object 2, so this search has to descend from the top list;
  // the parent check shows that the loader linked the child list back to its owner.
  const TUniversalObject* child = copy.SearchObjectByID(3, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Name(), u"Duebel 1");
  EXPECT_EQ(child->ParentList()->ParentObject()->ID(), 2);
  const TUniversalObject* leer = copy.SearchObjectByID(5, 0);
  ASSERT_NE(leer->ChildList(), nullptr);
  EXPECT_EQ(leer->ChildList()->Count(), 0);
  EXPECT_EQ(copy.SearchObjectByID(4, 0)->ShortProps(), nullptr);
}

TEST(Image, PackedRoundTripThroughAllCarriers) {
  auto list = SampleList();
  // Packing is not compared byte for byte; each carrier is loaded and saved again unpacked, and
  // that result must equal this reference.
  const auto plain = list->SaveTo_OleVariant(false, u"", 0);
  const auto packed = list->SaveTo_OleVariant(true, u"", 0);
  ASSERT_GE(packed.size(), 8u);
  EXPECT_EQ(std::string(packed.begin(), packed.begin() + 4), "WRZL");

  TUniversalList from_packed;
  ASSERT_EQ(from_packed.LoadFrom_OleVariant(packed, u""), kLoadOk);
  EXPECT_EQ(from_packed.SaveTo_OleVariant(false, u"", 0), plain);

  // The stream starts with three leftover bytes. The load below succeeds only if saving does not
  // leave them in front of the image.
  std::vector<uint8_t> stream = {1, 2, 3};
  ASSERT_TRUE(list->SaveTo_ExternMemoryStream(stream, true, u"", 17));
  TUniversalList from_stream;
  ASSERT_TRUE(from_stream.LoadFrom_ExternMemoryStream(stream, u"", false));
  EXPECT_FALSE(stream.empty());  // not changed without permission
  EXPECT_EQ(from_stream.SaveTo_OleVariant(false, u"", 0), plain);

  std::vector<uint8_t> ex;
  ASSERT_TRUE(list->SaveTo_OleVariantEx(ex, false, u"", 0));
  EXPECT_EQ(ex, plain);

  velta::testing::TempDir dir;
  for (bool pack : {false, true}) {
    // The packed file goes into a subdirectory that nothing here creates beforehand, so the save
    // has to create it.
    const std::string file = (dir / (pack ? "sub/p.vpj" : "plain.vpj")).string();
    ASSERT_TRUE(list->SaveTo_File(file, pack, u"", true, 0));
    EXPECT_EQ(list->FileName(), file);
    TUniversalList from_file;
    // Starts at 0 so that the 17 expected below can only come from the loader.
    int16_t version = 0;
    ASSERT_TRUE(from_file.LoadFrom_FileEx(file, u"", version, false));
    EXPECT_EQ(version, 17);
    EXPECT_EQ(from_file.SaveTo_OleVariant(false, u"", 0), plain);
  }
}

TEST(Image, Version16StoresCodePage1252) {
  TUniversalList list;
  SetShortProp_Text(list.NewItem(1, 0, 1, u"Größe"), u"Maß", 1);
  const auto image = list.SaveTo_OleVariant(false, u"", 16);
  EXPECT_EQ(image[10], 16);
  // The name: int32 5, then five single bytes.
  const std::string bytes(image.begin(), image.end());
  // The literal is split before the e because a hex escape takes in every hex digit that follows,
  // and e is one. The explicit length 9 (four length bytes plus five characters) is needed because
  // the string contains zero bytes, at which a plain C string would end.
  EXPECT_NE(bytes.find(std::string("\x05\x00\x00\x00Gr\xF6\xDF"
                                   "e",
                                   9)),
            std::string::npos);
  TUniversalList copy;
  ASSERT_EQ(copy.LoadFrom_OleVariant(image, u""), kLoadOk);
  EXPECT_EQ(copy.At(0)->Name(), u"Größe");
  std::u16string t;
  GetShortProp_Text(copy.At(0), 1, t);
  EXPECT_EQ(t, u"Maß");
}

TEST(Image, SaveVersionsAreChecked) {
  TUniversalList list;
  {
    MessageCapture msgs;
    // Version 14 is just below the oldest accepted version. Without the exception guard the caller
    // gets a block of 101 zero bytes rather than an empty vector, so an empty result is not the
    // sign of a refusal.
    const auto refused = list.SaveTo_OleVariant(false, u"", 14);
    EXPECT_EQ(refused, std::vector<uint8_t>(101, 0));
    EXPECT_EQ(msgs.Last(),
              "Die angegebene Version 14, unter der die Liste gespeichert werden soll, wird nicht unterstützt.");
  }
  {
    UniExceptionModeGuard raise;
    EXPECT_THROW(list.SaveTo_OleVariant(false, u"", 18), EUniListWriteError);
    // A password must not let the save get past the version check.
    EXPECT_THROW(list.SaveTo_OleVariant(false, u"geheim", 18), EUniListWriteError);
  }
  // Version 0 asks for the current format, which shows as 17 in the low version byte.
  EXPECT_EQ(list.SaveTo_OleVariant(false, u"", 0)[10], 17);
}

TEST(Image, HeaderAndVersionCodesWithGermanMessages) {
  TUniversalList empty;
  const auto good = empty.SaveTo_OleVariant(false, u"", 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    std::u16string password;
    int code;
    const char* message;
  };
  // Each case changes one byte of a copy of the good image: offset 2 lies in the magic, 5 is the
  // password flag, 10 the low version byte and 12 the tag that opens the list. Only one thing is
  // wrong at a time, so the code and message belong to that check.
  auto with = [&](size_t pos, uint8_t v) {
    auto img = good;
    img[pos] = v;
    return img;
  };
  std::vector<Case> cases = {
      {"no magic", with(2, 0), u"", kLoadNoMagic, "Diese Datei ist keine gültige UniversalListe !"},
      {"password flag", with(5, 1), u"", kLoadBadPassword, "Das angegebene Passwort ist falsch!"},
      {"password given", good, u"x", kLoadBadPassword,
       "Die Datei ist beschädigt oder das angegebene Passwort ist falsch!"},
      {"version 1", with(10, 1), u"", kLoadVersionTooOld,
       "Die zu öffnende UniList-Datei (Version: 1) hat ein älteres Format als benötigt wird (Version: 17).\r\n"
       "Die Datei wird nicht eingelesen."},
      {"version 18", with(10, 18), u"", kLoadVersionTooNew,
       "Die zu öffnende UniList-Datei (Version: 18) hat ein nicht bekanntes Format (MaxVersion: 17).\r\n"
       "Die Datei wird nicht eingelesen."},
      {"no list tag", with(12, 7), u"", kLoadNoListTag, "Die zu öffnende Datei ist keine gültige Uniliste!"},
  };
  for (const auto& c : cases) {
    MessageCapture msgs;
    TUniversalList list;
    EXPECT_EQ(list.LoadFrom_OleVariant(c.image, c.password), c.code) << c.name;
    EXPECT_EQ(msgs.Last(), c.message) << c.name;
    EXPECT_EQ(list.ListStatus(), lsReady);
    // The same list object then loads the good image, which shows that a refusal leaves no state
    // behind that blocks later loads.
    EXPECT_EQ(list.LoadFrom_OleVariant(good, u""), kLoadOk) << c.name;
  }
  // Declared after the loop on purpose: from here to the end of the test refusals throw, while the
  // loop above needs them as codes. A wrong version has its own exception class, apart from the
  // general read error.
  UniExceptionModeGuard raise;
  TUniversalList list;
  EXPECT_THROW(list.LoadFrom_OleVariant(with(10, 18), u""), EUniListVersionError);
  EXPECT_THROW(list.LoadFrom_OleVariant(with(2, 0), u""), EUniListReadError);
}

TEST(Image, DamagedImageFailsAsAWholeAndKeepsTheList) {
  auto source = SampleList();
  const auto image = source->SaveTo_OleVariant(false, u"", 0);
  TUniversalList target;
  target.NewItem(77, 0, 1, u"vorher");
  const auto before = target.SaveTo_OleVariant(false, u"", 0);
  MessageCapture msgs;
  // Every truncation of the image (up to the end tag) fails and leaves the list as it was.
  for (size_t n = 0; n + 6 < image.size(); ++n) {
    const std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<long>(n));
    const int code = target.LoadFrom_OleVariant(cut, u"");
    EXPECT_NE(code, kLoadOk) << n;
    // Comparing the saved bytes, not just the count, also catches a load that fills in part of the
    // list before it fails.
    EXPECT_EQ(target.SaveTo_OleVariant(false, u"", 0), before) << n;
  }
  EXPECT_EQ(target.LoadFrom_OleVariant(image, u""), kLoadOk);
  // A successful load replaces the contents: the item 77 from before is gone, or the bytes would
  // differ.
  EXPECT_EQ(target.SaveTo_OleVariant(false, u"", 0), image);
}

TEST(Image, DamagedBodyGivesCodeMinus5AndFileLoadFails) {
  auto source = SampleList();
  auto image = source->SaveTo_OleVariant(false, u"", 0);
  // Dropping the last 20 bytes leaves the header whole, so the load passes the header checks and
  // fails in the body.
  image.resize(image.size() - 20);
  {
    MessageCapture msgs;
    TUniversalList list;
    EXPECT_EQ(list.LoadFrom_OleVariant(image, u""), kLoadDamaged);
    EXPECT_NE(msgs.Last().find("Die Daten wurden nicht ordnungsgemäß geladen."), std::string::npos);
  }
  velta::testing::TempDir dir;
  const std::string file = (dir / "bad.vpj").string();
  // The bytes are written directly, since the list's own save could not produce a damaged file.
  platform::WriteFileAtomic(file, image);
  MessageCapture msgs;
  TUniversalList list;
  list.NewItem(1, 0, 1, u"bleibt");
  EXPECT_FALSE(list.LoadFrom_File(file, u"", false));
  EXPECT_EQ(list.Count(), 1);
  // A version-18 file is refused too (it used to answer True with an empty list).
  auto newer = TUniversalList().SaveTo_OleVariant(false, u"", 0);
  newer[10] = 18;
  platform::WriteFileAtomic(file, newer);
  EXPECT_FALSE(list.LoadFrom_File(file, u"", false));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.LoadFrom_File((dir / "missing.vpj").string(), u"", false));
  EXPECT_EQ(msgs.Last(), "Die Datei >" + (dir / "missing.vpj").string() + "< wurde nicht gefunden!");
}

// No exception guard is set here, yet the load is expected to throw: a broken packed envelope is
// reported differently from a damaged plain image, which gives a code.
TEST(Image, DamagedPackedImageRaisesTheEnvelopeError) {
  auto packed = SampleList()->SaveTo_OleVariant(true, u"", 0);
  packed.resize(packed.size() - 3);
  TUniversalList list;
  try {
    list.LoadFrom_OleVariant(packed, u"");
    FAIL();
  } catch (const EUniListReadError& e) {
    // rfind with start position 0 tests for a prefix, so whatever detail follows the first line of
    // the message is left open.
    EXPECT_EQ(
        Utf8(e.Message()).rfind("Beim Entschlüsseln bzw. Entpacken des Streams ist ein Fehler aufgetreten.\r\n", 0),
        0u);
  }
  EXPECT_EQ(list.ListStatus(), lsReady);
}

TEST(Image, SaveToFileRefusals) {
  TUniversalList list;
  MessageCapture msgs;
  EXPECT_FALSE(list.SaveTo_File("", false, u"", false, 0));
  EXPECT_EQ(msgs.Last(), "Ein Dateiname muß mindestens aus einem Buchstaben bestehen!");
  velta::testing::TempDir dir;
  const std::string file = (dir / "ro.vpj").string();
  ASSERT_TRUE(list.SaveTo_File(file, false, u"", false, 0));
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read,
                               std::filesystem::perm_options::replace);
  // Root may write to a file whatever its permission bits say, so the refusal can only be expected
  // for other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(list.SaveTo_File(file, false, u"", false, 0));
    EXPECT_EQ(msgs.Last(),
              "Die Datei >" + file + "< ist schreibgeschützt vorhanden und kann nicht überschrieben werden.");
  }
}

TEST(Image, FileReadersRefuseImagesAbove256MiBUnpacked) {
  // 8193 shortest whole-chunk blocks claim 256 MiB + 32 KiB from a file of
  // about 300 KiB: refused by the cap with a clear message, the list kept.
  constexpr size_t kBlocks = (kMaxImageFileSize / 32768) + 1;
  const std::vector<uint8_t> bomb = testing::RunBlocks(kBlocks, static_cast<uint32_t>(kBlocks * 32768));
  velta::testing::TempDir dir;
  const std::string file = (dir / "bomb.vpj").string();
  platform::WriteFileAtomic(file, bomb);
  MessageCapture msgs;
  TUniversalList list;
  list.NewItem(1, 0, 1, u"bleibt");
  EXPECT_FALSE(list.LoadFrom_File(file, u"", false));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_NE(msgs.Last().find("überschreitet die Obergrenze von 268435456 Bytes"), std::string::npos) << msgs.Last();
  EXPECT_NE(msgs.Last().find(file), std::string::npos) << msgs.Last();
}

TEST(Image, OpeningAFifoFailsAtOnce) {
  velta::testing::TempDir dir;
  const auto fifo = dir / "pipe.vpj";
  velta::testing::MakeFifo(fifo);
  MessageCapture msgs;
  TUniversalList list;
  list.NewItem(1, 0, 1, u"bleibt");
  // Opening a FIFO for reading normally blocks until a writer appears. The helper checks that the
  // load returns, and the message below shows that it was refused for its file type.
  velta::testing::ExpectReturnsOnFifo(fifo, [&] { EXPECT_FALSE(list.LoadFrom_File(fifo.string(), u"", false)); });
  EXPECT_EQ(list.Count(), 1);
  EXPECT_NE(msgs.Last().find("not a regular file"), std::string::npos) << msgs.Last();
}

TEST(Image, LargeCountsInTheImageReserveNothingBeyondTheData) {
  TUniversalList empty;
  auto image = empty.SaveTo_OleVariant(false, u"", 0);
  // The object count of the top list claims two billion objects.
  image[12 + 1 + 8 + 2 + 1 + 4 + 3] = 0x7F;
  image[12 + 1 + 8 + 2 + 1 + 4 + 0] = 0xFF;
  TUniversalList list;
  // The load still succeeds with no objects, because the end tag comes right after the count: the
  // data decide how many objects are read, not the number claimed.
  EXPECT_EQ(list.LoadFrom_OleVariant(image, u""), kLoadOk);
  EXPECT_EQ(list.Count(), 0);
}

// The check of a plain image answers true only for images that the list
// reads without an error: on the sample tree, on every single-byte change and
// cut of it, and on images of another form.
TEST(Image, PlainReadableImagesAreReadWithoutError) {
  auto list = SampleList();
  SetShortProp_Text(list->At(0), u"", 120);  // an empty text
  TPropertyList_Short* props = list->At(0)->ShortProps();
  // These three properties get an id but no value, so the check also meets kinds that the sample
  // tree does not contain.
  props->NewItem(nullptr, pkChar20)->SetID(121);
  props->NewItem(nullptr, pkDateTime)->SetID(122);
  props->NewItem(nullptr, pkMoney)->SetID(123);
  const std::vector<uint8_t> image = list->SaveTo_OleVariant(false, u"", 0);
  ASSERT_TRUE(TUniversalList::IsPlainReadableImage(image));
  // Folds both kinds of refusal, a code other than kLoadOk and an exception, into false.
  auto reads = [](const std::vector<uint8_t>& bytes) {
    TUniversalList l;
    try {
      return l.LoadFrom_OleVariant(bytes, u"") == kLoadOk;
    } catch (const EUniListError&) {
      return false;
    }
  };
  int accepted = 0;
  for (size_t at = 0; at < image.size(); ++at) {
    for (uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{4}, uint8_t{11}, uint8_t{0x80}, uint8_t{0xFF}}) {
      std::vector<uint8_t> damaged = image;
      damaged[at] = value;
      // Only one direction is tested: an accepted image must load, but a refused one may still be
      // readable, so refusals are skipped.
      if (!TUniversalList::IsPlainReadableImage(damaged)) continue;
      ++accepted;
      EXPECT_TRUE(reads(damaged)) << "byte " << at << " = " << int{value};
    }
  }
  // Without this bound the loop could pass while testing hardly any accepted image.
  EXPECT_GT(accepted, 100);
  for (size_t cut = 0; cut < image.size(); ++cut) {
    const std::vector<uint8_t> shorter(image.begin(), image.begin() + static_cast<ptrdiff_t>(cut));
    if (TUniversalList::IsPlainReadableImage(shorter)) {
      EXPECT_TRUE(reads(shorter)) << "cut at " << cut;
    }
  }
  // Other forms are left to the reader: packed, with a password, version 16,
  // short properties with source values, frames nested beyond the reader's guard.
  EXPECT_FALSE(TUniversalList::IsPlainReadableImage(list->SaveTo_OleVariant(true, u"", 0)));
  EXPECT_FALSE(TUniversalList::IsPlainReadableImage(list->SaveTo_OleVariant(false, u"geheim", 0)));
  EXPECT_FALSE(TUniversalList::IsPlainReadableImage(list->SaveTo_OleVariant(false, u"", 16)));
  // This must come after the three checks above. A source value alone makes the check answer
  // false, so setting it earlier would hide whether packing, a password or version 16 is refused.
  props->At(0)->SetPropSourceID(1, 5);
  EXPECT_FALSE(TUniversalList::IsPlainReadableImage(list->SaveTo_OleVariant(false, u"", 0)));
  TUniversalList deep;
  TUniversalList* level = &deep;
  // Each step adds one object and moves into its new child list, which gives 210 nested levels.
  // Here the reader refuses the image as well, so the check has to know about the same limit.
  for (int n = 0; n < 210; ++n) level = level->NewItem(n, 0, 1, u"")->PrepareChildList();
  const std::vector<uint8_t> nested = deep.SaveTo_OleVariant(false, u"", 0);
  EXPECT_FALSE(TUniversalList::IsPlainReadableImage(nested));
  EXPECT_FALSE(reads(nested));
}

}  // namespace
}  // namespace image_test
}  // namespace velta::store
