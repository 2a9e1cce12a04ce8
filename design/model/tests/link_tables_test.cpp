#include "design/model/link_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <unordered_set>

#include "design/services/json_text.h"
#include "design/services/tests/test_installation.h"
#include "design/services/zlib_stream.h"
#include "platform/files.h"
#include "platform/testing/hash_flood.h"
#include "platform/text.h"

namespace velta::design {
namespace link_tables_test {
namespace {

using testing::TestInstallation;
namespace fs = std::filesystem;

Guid G(const char* text) {
  const auto g = ParseGuid(std::string_view(text));
  if (!g) throw std::runtime_error(std::string("bad GUID in test: ") + text);
  return *g;
}

const Guid kA = G("{00000000-0000-0000-0000-00000000000A}");
const Guid kB = G("{00000000-0000-0000-0000-00000000000B}");
const Guid kC = G("{C0FFEE00-1234-4ABC-8DEF-0123456789AB}");
const Guid kD = G("{D0000000-0000-0000-0000-000000000000}");

// The bytes of a link-table file holding this JSON text.
std::vector<uint8_t> FileBytes(std::string_view json_utf8) {
  std::vector<uint8_t> raw;
  for (char16_t c : platform::Utf8ToUtf16(json_utf8)) {
    raw.push_back(static_cast<uint8_t>(c & 0xff));
    raw.push_back(static_cast<uint8_t>(c >> 8));
  }
  return ZlibCompress(raw);
}

std::u16string FileText(const fs::path& file) {
  const std::vector<uint8_t> raw = ZlibInflate(platform::ReadFileBytes(file), 1u << 20);
  std::u16string t;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) t.push_back(static_cast<char16_t>(raw[i] | raw[i + 1] << 8));
  return t;
}

TEST(Guid, TextForm) {
  EXPECT_EQ(GuidToString(kC), "{C0FFEE00-1234-4ABC-8DEF-0123456789AB}");
  EXPECT_EQ(GuidToText(Guid{}), u"{00000000-0000-0000-0000-000000000000}");
  EXPECT_TRUE(Guid{}.IsNull());
  EXPECT_EQ(ParseGuid(u"{c0ffee00-1234-4abc-8def-0123456789ab}"), kC);  // either case
  for (const char* bad : {"", "C0FFEE00-1234-4ABC-8DEF-0123456789AB", "{C0FFEE00-1234-4ABC-8DEF-0123456789A}",
                          "{C0FFEE00-1234-4ABC-8DEF-0123456789ABC}", "{C0FFEE00+1234-4ABC-8DEF-0123456789AB}",
                          "{G0FFEE00-1234-4ABC-8DEF-0123456789AB}", "(C0FFEE00-1234-4ABC-8DEF-0123456789AB)"}) {
    EXPECT_FALSE(ParseGuid(std::string_view(bad)).has_value()) << bad;
  }
  const Guid n1 = NewGuid(), n2 = NewGuid();
  EXPECT_NE(n1, n2);
  EXPECT_EQ(GuidToString(n1)[15], '4');  // version 4
  EXPECT_EQ(ParseGuid(GuidToString(n1)), n1);
}

// GUIDs chosen so that an unkeyed FNV-1a puts all of them into one bucket
// of a set sized for them (as the catalogue's readers size theirs): under
// the keyed hash they spread like any others.
TEST(Guid, GuidsChosenToShareABucketOfAnUnkeyedHashSpread) {
  constexpr size_t n = 2000;
  std::unordered_set<Guid, GuidHash> set;
  set.reserve(n);
  const size_t buckets = set.bucket_count();
  for (const auto& bytes : velta::testing::FnvBucketCollisions(n, buckets)) {
    ASSERT_EQ(velta::testing::Fnv1a(bytes) % buckets, 0u);  // the attack holds
    set.insert(Guid{bytes});
  }
  ASSERT_EQ(set.size(), n);
  ASSERT_EQ(set.bucket_count(), buckets);
  size_t largest = 0;
  for (size_t b = 0; b < buckets; ++b) largest = std::max(largest, set.bucket_size(b));
  EXPECT_LE(largest, 12u);
}

TEST(LinkTables, ConnectDisconnectAndLookups) {
  TMapping_Duebel_Produkt t;
  t.Connect(kA, kB);
  t.Connect(kA, kB);
  EXPECT_EQ(t.GetProdukteFuerDuebel(kA), std::vector<Guid>{kB});
  t.Disconnect(kA, kB);
  EXPECT_TRUE(t.Empty());  // the key went with its last value
  t.Disconnect(kA, kB);    // no such pair: nothing happens

  // Insertion order, not GUID order.
  t.Connect(kA, kD);
  t.Connect(kA, kC);
  t.Connect(kA, kB);
  EXPECT_EQ(t.GetProdukteFuerDuebel(kA), (std::vector<Guid>{kD, kC, kB}));
  EXPECT_TRUE(t.GetProdukteFuerDuebel(kB).empty());
  t.Connect(kC, kB);
  EXPECT_EQ(t.GetDuebelFuerProdukt(kB), (std::vector<Guid>{kA, kC}));
  EXPECT_TRUE(t.GetDuebelFuerProdukt(kA).empty());
  EXPECT_TRUE(t.IsConnected(kC, kB));
  EXPECT_FALSE(t.IsConnected(kB, kC));
  t.Disconnect(kA, kC);
  EXPECT_EQ(t.GetProdukteFuerDuebel(kA), (std::vector<Guid>{kD, kB}));

  TMapping_Duebel_Produkt copy;
  copy.Connect(kD, kD);
  copy.Assign(&t);
  EXPECT_EQ(copy, t);
  copy.Assign(&copy);
  EXPECT_EQ(copy, t);
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
}

TEST(LinkTables, FileRoundTripKeepsPairsAndOrder) {
  TestInstallation inst;
  TMapping_Duebel_Ankerstange t;
  t.Connect(kC, kB);
  t.Connect(kC, kA);
  t.Connect(kA, kD);
  const fs::path file = inst.path() / "new" / "folder" / "Duebel_Ankerstange.db";
  t.SaveToFile(file);
  TMapping_Duebel_Ankerstange back;
  back.LoadFromFile(file);
  EXPECT_EQ(back, t);
  EXPECT_EQ(back.GetAnkerstangenFuerDuebel(kC), (std::vector<Guid>{kB, kA}));
  EXPECT_EQ(back.GetDuebelFuerAnkerstange(kD), std::vector<Guid>{kA});
}

TEST(LinkTables, FileIsZlibOfIndentedUtf16Json) {
  TestInstallation inst;
  TMapping_Produkt_Zubehoerteil t;
  t.Connect(kC, kB);
  t.Connect(kC, kA);
  t.Connect(kA, kD);
  const fs::path file = inst.path() / "Produkte_Zubehoer.db";
  t.SaveToFile(file);
  const std::vector<uint8_t> bytes = platform::ReadFileBytes(file);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0x78);  // zlib, deflate with a 32 KiB window
  EXPECT_EQ(bytes[1], 0x9C);  // default level
  EXPECT_EQ(FileText(file),
            u"{\r\n"
            u"  \"{00000000-0000-0000-0000-00000000000A}\" : [\r\n"
            u"    \"{D0000000-0000-0000-0000-000000000000}\"\r\n"
            u"  ],\r\n"
            u"  \"{C0FFEE00-1234-4ABC-8DEF-0123456789AB}\" : [\r\n"
            u"    \"{00000000-0000-0000-0000-00000000000B}\",\r\n"
            u"    \"{00000000-0000-0000-0000-00000000000A}\"\r\n"
            u"  ]\r\n"
            u"}");
  TMapping_Produkt_Zubehoerteil empty;
  empty.SaveToFile(file);
  EXPECT_EQ(FileText(file), u"{}");
}

TEST(LinkTables, MissingFileGivesEmptyTable) {
  TestInstallation inst;
  TMapping_Duebel_Produkt t;
  t.Connect(kA, kB);
  t.LoadFromFile(inst.path() / "Duebel_Produkte.db");
  EXPECT_TRUE(t.Empty());
}

// Wherever the table holds something other than a link, it is refused with
// its key: a member's value that is not a list and an element of a list
// that is not a GUID's text, of every JSON kind, and a member whose name is
// no GUID, whatever it holds. What each may have held is kept: the text of
// a string that may be a damaged GUID, that a key lost something unknown,
// the GUIDs of a member without a key. Such entries used to be skipped
// without a word (the anchor, rod or accessory they linked was lost
// unnamed); a member given twice is taken whole.
TEST(LinkTables, EveryEntryIsTakenOrRefusedWithItsKey) {
  using Member = RefusedEntries::Member;
  const std::string c = GuidToString(kC), b = GuidToString(kB), d = GuidToString(kD);
  std::string b_damaged = b;
  b_damaged[3] = 'X';
  std::string c_damaged = c;
  c_damaged[30] = '-';
  struct Case {
    const char* what;
    std::string value;        // the member's value of the key kC, or (with a name of its own) the whole member
    std::vector<Guid> taken;  // the values kC keeps
    std::string reason;
    std::set<std::pair<Guid, std::string>> texts;
    bool unknown;                 // kC lost something unknown
    std::vector<Member> members;  // refused for their names
  };
  const std::vector<Case> cases = {
      // A member's value that is not a list.
      {"a string", "\"abc\"", {}, "the member \"" + c + "\" holds \"abc\", not a list of GUIDs", {}, true, {}},
      {"a GUID's text alone",
       "\"" + b + "\"",
       {},
       "the member \"" + c + "\" holds \"" + b + "\", not a list of GUIDs",
       {{kC, b}},
       true,
       {}},
      {"a whole number", "5", {}, "the member \"" + c + "\" holds 5, not a list of GUIDs", {}, true, {}},
      {"a negative number", "-7", {}, "the member \"" + c + "\" holds -7, not a list of GUIDs", {}, true, {}},
      {"a number with a fraction", "2.5", {}, "the member \"" + c + "\" holds 2.5, not a list of GUIDs", {}, true, {}},
      {"null", "null", {}, "the member \"" + c + "\" holds null, not a list of GUIDs", {}, true, {}},
      {"true", "true", {}, "the member \"" + c + "\" holds true, not a list of GUIDs", {}, true, {}},
      {"false", "false", {}, "the member \"" + c + "\" holds false, not a list of GUIDs", {}, true, {}},
      {"an object",
       "{\"" + b + "\": [\"" + b + "\"]}",
       {},
       "the member \"" + c + "\" holds an object, not a list of GUIDs",
       {},
       true,
       {}},
      // An element of the list, between two that are taken.
      {"a string in the list",
       "[\"" + b + "\", \"abc\", \"" + d + "\"]",
       {kB, kD},
       "the entry \"abc\" of \"" + c + "\" is not a GUID",
       {},
       true,
       {}},
      {"a damaged GUID in the list",
       "[\"" + b_damaged + "\", \"" + d + "\"]",
       {kD},
       "the entry \"" + b_damaged + "\" of \"" + c + "\" is not a GUID",
       {{kC, b_damaged}},
       false,
       {}},
      {"a number in the list",
       "[\"" + b + "\", 12]",
       {kB},
       "the entry 12 of \"" + c + "\" is not a GUID",
       {},
       true,
       {}},
      {"null in the list",
       "[null, \"" + b + "\"]",
       {kB},
       "the entry null of \"" + c + "\" is not a GUID",
       {},
       true,
       {}},
      {"true in the list", "[true]", {}, "the entry true of \"" + c + "\" is not a GUID", {}, true, {}},
      {"false in the list", "[false]", {}, "the entry false of \"" + c + "\" is not a GUID", {}, true, {}},
      {"an object in the list",
       "[{\"" + b + "\": 1}, \"" + b + "\"]",
       {kB},
       "an entry of \"" + c + "\" is an object, not a GUID",
       {},
       true,
       {}},
      {"a list in the list",
       "[[\"" + b + "\"], \"" + d + "\"]",
       {kD},
       "an entry of \"" + c + "\" is a list, not a GUID",
       {},
       true,
       {}},
      // A member whose name is no GUID, with what it holds.
      {"a name that is no GUID",
       "\"x\" : [\"" + b + "\", 1]",
       {},
       "the member name \"x\" is not a GUID",
       {},
       false,
       {{"", {kB}, true}}},
      {"a damaged GUID as the name",
       "\"" + c_damaged + "\" : [\"" + b + "\", \"" + d + "\", \"" + b + "\"]",
       {},
       "the member name \"" + c_damaged + "\" is not a GUID",
       {},
       false,
       {{c_damaged, {kB, kD}, false}}},
      {"a name that is no GUID holding no list",
       "\"x\" : \"" + b + "\"",
       {},
       "the member name \"x\" is not a GUID",
       {},
       false,
       {{"", {}, true}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The key kA with its value before and after: what is taken stays.
    const std::string member = k.members.empty() ? "\"" + c + "\" : " + k.value : k.value;
    TMapping_Duebel_Produkt t;
    t.LoadFromBytes(FileBytes("{\"" + GuidToString(kA) + "\" : [\"" + b + "\"], " + member + ", \"" + GuidToString(kA) +
                              "\" : [\"" + d + "\"]}"),
                    "test");
    EXPECT_EQ(t.GetProdukteFuerDuebel(kA), (std::vector<Guid>{kB, kD}));
    EXPECT_EQ(t.GetProdukteFuerDuebel(kC), k.taken);
    const RefusedEntries& r = t.Refused();
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.reasons, std::vector<std::string>{k.reason});
    EXPECT_EQ(r.without_key, k.members.size());
    EXPECT_EQ(r.keys, k.members.empty() ? std::set<Guid>{kC} : std::set<Guid>{});
    EXPECT_EQ(r.texts, k.texts);
    EXPECT_EQ(r.unknown, k.unknown ? std::set<Guid>{kC} : std::set<Guid>{});
    ASSERT_EQ(r.members.size(), k.members.size());
    for (size_t i = 0; i < k.members.size(); ++i) {
      EXPECT_EQ(r.members[i].name, k.members[i].name);
      EXPECT_EQ(r.members[i].values, k.members[i].values);
      EXPECT_EQ(r.members[i].more, k.members[i].more);
    }
  }
  // Members whose names cannot be GUIDs are kept together, their values
  // once; a text far longer or shorter than a GUID's is not kept.
  TMapping_Duebel_Produkt t;
  t.LoadFromBytes(FileBytes("{\"x\" : [\"" + b + "\"], \"y\" : [\"" + d + "\", \"" + b + "\"], \"" + c + "\" : [\"" +
                            std::string(60, 'a') + "\"]}"),
                  "test");
  ASSERT_EQ(t.Refused().members.size(), 1u);
  EXPECT_EQ(t.Refused().members[0].values, (std::vector<Guid>{kB, kD}));
  EXPECT_EQ(t.Refused().without_key, 2u);
  EXPECT_TRUE(t.Refused().texts.empty());
  EXPECT_EQ(t.Refused().unknown, std::set<Guid>{kC});
  EXPECT_TRUE(t.Empty());
}

// Where the catalogue's records are known, a GUID must name a record of the
// kind its place expects. A value that names none, or one of another kind,
// is refused with its key (told by what it names) and its text kept to be
// read as the record it may have been; a member whose name names no anchor
// is refused with its values as soon as it holds any (a well-formed empty
// list links nothing and stays no link). Such GUIDs used to be taken: an
// anchor whose article link named nothing was lost without a word.
TEST(LinkTables, AGuidThatNamesNoRecordOfItsKindIsRefusedWithItsKey) {
  using Member = RefusedEntries::Member;
  // Anchors kA and kC, articles kB and kD, a rod kR; kN names nothing.
  const Guid kR = G("{E0000000-0000-4000-8000-00000000000E}"), kN = G("{F0000000-0000-4000-8000-00000000000F}");
  const std::unordered_set<Guid, GuidHash> anker{kA, kC}, artikel{kB, kD}, teile{kR};
  const LinkRecords records{{"anchor", &anker}, {"article", &artikel}, {{"anchor rod or accessory", &teile}}};
  const std::string a = GuidToString(kA), b = GuidToString(kB), c = GuidToString(kC), d = GuidToString(kD),
                    r = GuidToString(kR), n = GuidToString(kN), null = GuidToString(Guid{});
  // The same GUID in lower case is the same GUID.
  std::string n_klein = n;
  std::transform(n_klein.begin(), n_klein.end(), n_klein.begin(),
                 [](char x) { return static_cast<char>(std::tolower(static_cast<unsigned char>(x))); });
  struct Case {
    const char* what;
    std::string member;       // beside the members of kA
    std::vector<Guid> taken;  // the values kC keeps
    std::string reason;       // none: nothing refused
    std::set<std::pair<Guid, std::string>> texts;
    std::vector<Member> members;  // refused for their names
  };
  const std::vector<Case> cases = {
      {"an element that names no record",
       "\"" + c + "\" : [\"" + b + "\", \"" + n_klein + "\", \"" + d + "\"]",
       {kB, kD},
       "the entry \"" + n_klein + "\" of \"" + c + "\" names no article",
       {{kC, n_klein}},
       {}},
      {"an element that names an anchor",
       "\"" + c + "\" : [\"" + a + "\"]",
       {},
       "the entry \"" + a + "\" of \"" + c + "\" names an anchor, not an article",
       {{kC, a}},
       {}},
      {"an element that names a rod",
       "\"" + c + "\" : [\"" + r + "\", \"" + b + "\"]",
       {kB},
       "the entry \"" + r + "\" of \"" + c + "\" names an anchor rod or accessory, not an article",
       {{kC, r}},
       {}},
      {"the all-zero GUID as an element",
       "\"" + c + "\" : [\"" + null + "\"]",
       {},
       "the entry \"" + null + "\" of \"" + c + "\" names no article",
       {{kC, null}},
       {}},
      {"a name that names no record",
       "\"" + n + "\" : [\"" + b + "\", 5, \"" + b + "\"]",
       {},
       "the member name \"" + n + "\" names no anchor",
       {},
       {{n, {kB}, true, false, true}}},
      {"a name that names an article",
       "\"" + b + "\" : [\"" + d + "\"]",
       {},
       "the member name \"" + b + "\" names an article, not an anchor",
       {},
       {{b, {kD}, false, false, true}}},
      {"a name that names no record, holding no list",
       "\"" + n + "\" : 7",
       {},
       "the member name \"" + n + "\" names no anchor",
       {},
       {{n, {}, true, false, true}}},
      {"a name that names no record, holding an empty list", "\"" + n + "\" : []", {}, "", {}, {}},
      {"a known key holding an empty list", "\"" + c + "\" : []", {}, "", {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<uint8_t> file =
        FileBytes("{\"" + a + "\" : [\"" + b + "\"], " + k.member + ", \"" + a + "\" : [\"" + d + "\"]}");
    TMapping_Duebel_Produkt t;
    t.LoadFromBytes(file, "test", LinkTable::kMaxTextBytes, &records);
    EXPECT_EQ(t.GetProdukteFuerDuebel(kA), (std::vector<Guid>{kB, kD}));
    EXPECT_EQ(t.GetProdukteFuerDuebel(kC), k.taken);
    EXPECT_TRUE(t.GetProdukteFuerDuebel(kN).empty());
    EXPECT_TRUE(t.GetProdukteFuerDuebel(kB).empty());
    const RefusedEntries& refused = t.Refused();
    const size_t count = k.reason.empty() ? 0 : 1;
    EXPECT_EQ(refused.count, count);
    EXPECT_EQ(refused.stray, count);
    EXPECT_EQ(refused.reasons, k.reason.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.reason});
    EXPECT_EQ(refused.without_key, k.members.size());
    const std::set<Guid> key = k.texts.empty() ? std::set<Guid>{} : std::set<Guid>{kC};
    EXPECT_EQ(refused.keys, key);
    EXPECT_EQ(refused.stray_keys, key);
    EXPECT_EQ(refused.texts, k.texts);
    EXPECT_TRUE(refused.unknown.empty());
    ASSERT_EQ(refused.members.size(), k.members.size());
    for (size_t i = 0; i < k.members.size(); ++i) {
      EXPECT_EQ(refused.members[i].name, k.members[i].name);
      EXPECT_EQ(refused.members[i].values, k.members[i].values);
      EXPECT_EQ(refused.members[i].more, k.members[i].more);
      EXPECT_EQ(refused.members[i].no_guid, k.members[i].no_guid);
      EXPECT_EQ(refused.members[i].stray, k.members[i].stray);
    }
    // Where the records of a kind are not known (their file cannot be read),
    // any GUID passes for one: the table as the text gives it.
    TMapping_Duebel_Produkt ohne;
    ohne.LoadFromBytes(file, "test");
    const LinkRecords unknown{{"anchor", nullptr}, {"article", nullptr}, {{"anchor rod or accessory", &teile}}};
    t.LoadFromBytes(file, "test", LinkTable::kMaxTextBytes, &unknown);
    EXPECT_EQ(t, ohne);
    EXPECT_EQ(t.Refused().count, ohne.Refused().count);
    EXPECT_EQ(t.Refused().stray, 0u);
  }
}

// Repeated values are dropped and a key given in two spellings is one key,
// as connecting the pairs one by one makes them: the first place counts.
TEST(LinkTables, RepeatedValuesAndSpellingsOfAKeyReadAsConnectingThePairs) {
  TMapping_Duebel_Produkt t;
  t.LoadFromBytes(FileBytes(R"({
    "{c0ffee00-1234-4abc-8def-0123456789ab}" : ["{00000000-0000-0000-0000-00000000000B}",
                                                "{00000000-0000-0000-0000-00000000000a}",
                                                "{00000000-0000-0000-0000-00000000000b}"],
    "{00000000-0000-0000-0000-00000000000A}" : ["{00000000-0000-0000-0000-00000000000A}"],
    "{C0FFEE00-1234-4ABC-8DEF-0123456789AB}" : ["{D0000000-0000-0000-0000-000000000000}",
                                                "{00000000-0000-0000-0000-00000000000A}"]
  })"),
                  "test");
  TMapping_Duebel_Produkt connected;
  for (const Guid& v : {kB, kA, kB, kD, kA}) connected.Connect(kC, v);
  connected.Connect(kA, kA);
  EXPECT_EQ(t, connected);
  EXPECT_EQ(t.GetProdukteFuerDuebel(kC), (std::vector<Guid>{kB, kA, kD}));
  // A key with many values, each given twice.
  std::string text = "{\"{C0FFEE00-1234-4ABC-8DEF-0123456789AB}\" : [";
  std::vector<Guid> values;
  for (int i = 0; i < 200; ++i) values.push_back(NewGuid());
  for (int round = 0; round < 2; ++round) {
    for (const Guid& v : values) text += "\"" + GuidToString(v) + "\",";
  }
  text.back() = ']';
  text += "}";
  t.LoadFromBytes(FileBytes(text), "many");
  EXPECT_EQ(t.GetProdukteFuerDuebel(kC), values);
  TMapping_Duebel_Produkt copy;
  copy.Assign(&t);
  EXPECT_EQ(copy, t);
}

// A key given in several members has the values of all of them, each once
// (as when the text names it in two spellings).
TEST(LinkTables, AKeyGivenInSeveralMembersHasTheValuesOfAll) {
  TMapping_Duebel_Produkt t;
  t.LoadFromBytes(FileBytes(R"({
    "{C0FFEE00-1234-4ABC-8DEF-0123456789AB}" : ["{00000000-0000-0000-0000-00000000000B}"],
    "{C0FFEE00-1234-4ABC-8DEF-0123456789AB}" : 7,
    "{C0FFEE00-1234-4ABC-8DEF-0123456789AB}" : ["{D0000000-0000-0000-0000-000000000000}",
                                                "{00000000-0000-0000-0000-00000000000B}"]
  })"),
                  "test");
  EXPECT_EQ(t.GetProdukteFuerDuebel(kC), (std::vector<Guid>{kB, kD}));
  // The member that holds no list is refused; the others are taken.
  EXPECT_EQ(
      t.Refused().reasons,
      std::vector<std::string>{"the member \"{C0FFEE00-1234-4ABC-8DEF-0123456789AB}\" holds 7, not a list of GUIDs"});
}

// One value given over and over is held once while the text is read (a
// small file of a large text costs the table, not the text), and a long
// list keeps the first place of each value.
TEST(LinkTables, ValuesGivenOverAndOverAreHeldOnce) {
  std::vector<Guid> values;
  for (int i = 0; i < 40; ++i) values.push_back(NewGuid());
  std::string text = "{\"" + GuidToString(kC) + "\" : [";
  for (int i = 0; i < 60000; ++i) {
    text += "\"" + GuidToString(values[static_cast<size_t>(i % 7 == 0 ? i / 7 % 40 : 0)]) + "\",";
  }
  text.back() = ']';
  text += "}";
  TMapping_Duebel_Produkt t;
  t.LoadFromBytes(FileBytes(text), "repeats");
  // values[0] first, then the others as their first place comes: 7, 14, ...
  // name values[1], values[2], ...
  EXPECT_EQ(t.GetProdukteFuerDuebel(kC), values);
}

// The text is read in pieces: a character of two code units (a surrogate
// pair) that the pieces split reads as itself.
TEST(LinkTables, ACharacterSplitBetweenTwoPiecesOfTheTextReadsWhole) {
  // The entry's first code unit is the last of the first piece (64 KiB of
  // text, 32768 code units).
  const std::string head = "{\"pad\":\"", member = "\",\"" + GuidToString(kC) + "\":[\"";
  const std::string text =
      head + std::string(32767 - head.size() - member.size(), 'a') + member + "\xF0\x9F\x98\x80x\"]}";
  TMapping_Duebel_Produkt t;
  t.LoadFromBytes(FileBytes(text), "split");
  // The padding member is refused too (its name is no GUID).
  ASSERT_EQ(t.Refused().reasons.size(), 2u);
  EXPECT_NE(t.Refused().reasons[1].find("the entry \"\xF0\x9F\x98\x80x\""), std::string::npos)
      << t.Refused().reasons[1];
}

TEST(LinkTables, DamagedFileFailsAsAWholeAndKeepsTheTable) {
  TestInstallation inst;
  const std::vector<uint8_t> good =
      FileBytes(R"({"{00000000-0000-0000-0000-00000000000A}" : ["{D0000000-0000-0000-0000-000000000000}"]})");
  std::vector<uint8_t> truncated(good.begin(), good.end() - 5);
  std::vector<uint8_t> flipped = good;
  flipped[flipped.size() / 2] ^= 0x55;
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<uint8_t> odd_text = ZlibCompress(std::vector<uint8_t>{'{', 0, '}'});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"not zlib", {'{', 0, '}', 0}, "not a valid zlib stream"},
      {"empty file", {}, "ends early"},
      {"truncated", truncated, "ends early"},
      {"damaged", flipped, "zlib"},
      {"bytes after the stream", trailing, "follow the end"},
      {"odd text", odd_text, "odd number of bytes"},
      {"not JSON", FileBytes("{ \"a\" : [ }"), "not valid JSON"},
      {"not an object", FileBytes("[]"), "not a JSON object"},
      // A damaged entry inside a frame that is itself damaged.
      {"bad key in a text that is no JSON", FileBytes(R"({"{XYZ}" : ["{00000000-0000-0000-0000-00000000000B}"], )"),
       "not valid JSON"},
  };
  const fs::path file = inst.path() / "Duebel_Produkte.db";
  for (const Case& c : cases) {
    TMapping_Duebel_Produkt t;
    t.Connect(kC, kD);
    const TMapping_Duebel_Produkt before = t;
    platform::WriteFileAtomic(file, c.bytes);
    try {
      t.LoadFromFile(file);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const LinkTableError& e) {
      const std::string msg = e.what();
      EXPECT_NE(msg.find(file.string()), std::string::npos) << c.what << ": " << msg;
      EXPECT_NE(msg.find(c.reason), std::string::npos) << c.what << ": " << msg;
    }
    EXPECT_EQ(t, before) << c.what;
  }
  // A folder where the file should be is no file to read.
  fs::remove(file);
  fs::create_directory(file);
  TMapping_Duebel_Produkt t;
  EXPECT_THROW(t.LoadFromFile(file), LinkTableError);
}

// Inside an intact frame (the zlib stream's checksum and the JSON hold) an
// entry that holds no GUID is refused alone: a member name with its values,
// an array element by itself. The others load, and what was refused is
// listed: one damaged anchor GUID used to cost every anchor its articles.
TEST(LinkTables, AnEntryThatHoldsNoGuidIsRefusedAlone) {
  struct Case {
    const char* what;
    std::string json;
    TMapping_Duebel_Produkt expected;
    size_t count, without_key;
    std::set<Guid> keys;
    std::vector<std::string> reasons;
  };
  std::vector<Guid> anker, artikel;
  for (int i = 0; i < 15; ++i) {
    anker.push_back(NewGuid());
    artikel.push_back(NewGuid());
  }
  // Fifteen anchors, each with its article; the eighth anchor's name
  // damaged in one character.
  std::string fifteen = "{";
  TMapping_Duebel_Produkt fourteen;
  std::string damaged_name;
  for (size_t i = 0; i < anker.size(); ++i) {
    std::string name = GuidToString(anker[i]);
    if (i == 7) {
      name[5] = 'X';
      damaged_name = name;
    } else {
      fourteen.Connect(anker[i], artikel[i]);
    }
    fifteen += (i ? "," : "") + std::string("\"") + name + "\" : [\"" + GuidToString(artikel[i]) + "\"]";
  }
  fifteen += "}";
  TMapping_Duebel_Produkt a_b_d;
  a_b_d.Connect(kA, kB);
  a_b_d.Connect(kA, kD);
  TMapping_Duebel_Produkt a_b;
  a_b.Connect(kA, kB);
  std::vector<Case> cases = {
      {"a damaged anchor GUID among fifteen",
       fifteen,
       fourteen,
       1,
       1,
       {},
       {"the member name \"" + damaged_name + "\" is not a GUID"}},
      {"a bad element between good ones",
       R"({"{00000000-0000-0000-0000-00000000000A}" : ["{00000000-0000-0000-0000-00000000000B}", "B",
                                                   "{D0000000-0000-0000-0000-000000000000}"]})",
       a_b_d,
       1,
       0,
       {kA},
       {"the entry \"B\" of \"{00000000-0000-0000-0000-00000000000A}\" is not a GUID"}},
      {"a bad key after good pairs",
       R"({"{00000000-0000-0000-0000-00000000000A}" : ["{00000000-0000-0000-0000-00000000000B}"],
           "{XYZ}" : ["{00000000-0000-0000-0000-00000000000B}", "no GUID either"]})",
       a_b,
       1,
       1,
       {},
       {"the member name \"{XYZ}\" is not a GUID"}},
      {"a key whose only value is bad does not exist",
       R"({"{00000000-0000-0000-0000-00000000000A}" : ["{00000000-0000-0000-0000-00000000000B}"],
           "{C0FFEE00-1234-4ABC-8DEF-0123456789AB}" : ["{C0FFEE00-1234-4ABC-8DEF-0123456789A}"]})",
       a_b,
       1,
       0,
       {kC},
       {"the entry \"{C0FFEE00-1234-4ABC-8DEF-0123456789A}\" of \"{C0FFEE00-1234-4ABC-8DEF-0123456789AB}\" is "
        "not a GUID"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMapping_Duebel_Produkt t;
    t.LoadFromBytes(FileBytes(c.json), "test");
    EXPECT_EQ(t, c.expected);
    EXPECT_EQ(t.Refused().count, c.count);
    EXPECT_EQ(t.Refused().without_key, c.without_key);
    EXPECT_EQ(t.Refused().keys, c.keys);
    EXPECT_EQ(t.Refused().reasons, c.reasons);
  }
  // Many bad entries: all counted, the first few described, every key kept.
  std::string many = "{";
  for (int i = 0; i < 100; ++i) {
    many += (i ? "," : "") + std::string("\"") + GuidToString(anker[static_cast<size_t>(i % 15)]) + "\" : [\"x" +
            std::to_string(i) + "\"]";
  }
  many += "}";
  TMapping_Duebel_Produkt t;
  t.LoadFromBytes(FileBytes(many), "many");
  EXPECT_TRUE(t.Empty());
  EXPECT_EQ(t.Refused().count, 100u);
  EXPECT_EQ(t.Refused().keys.size(), 15u);
  ASSERT_EQ(t.Refused().reasons.size(), RefusedEntries::kDescribed);
  EXPECT_NE(t.Refused().reasons.back().find("\"x19\""), std::string::npos);
  // A good load after it, and Clear, forget what was refused.
  t.LoadFromBytes(
      FileBytes(R"({"{00000000-0000-0000-0000-00000000000A}" : ["{00000000-0000-0000-0000-00000000000B}"]})"), "good");
  EXPECT_TRUE(t.Refused().Empty());
  t.LoadFromBytes(FileBytes(many), "many");
  t.Clear();
  EXPECT_TRUE(t.Refused().Empty());
}

TEST(LinkTables, InflateIsCapped) {
  const std::vector<uint8_t> zeros(1u << 20, 0);
  const std::vector<uint8_t> packed = ZlibCompress(zeros);
  EXPECT_LT(packed.size(), 2048u);
  EXPECT_EQ(ZlibInflate(packed, zeros.size()), zeros);  // exactly at the cap
  try {
    ZlibInflate(packed, zeros.size() - 1);
    ADD_FAILURE() << "no error";
  } catch (const ZlibError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 1048575 bytes"), std::string::npos) << e.what();
  }
  // The link-table loader applies its cap the same way.
  TMapping_Duebel_Produkt t;
  t.Connect(kA, kB);
  const std::vector<uint8_t> file = t.SaveToBytes();
  EXPECT_THROW(t.LoadFromBytes(file, "small cap", 64), LinkTableError);
  EXPECT_TRUE(t.IsConnected(kA, kB));
  t.LoadFromBytes(file, "large enough", 4096);
  EXPECT_TRUE(t.IsConnected(kA, kB));
}

}  // namespace
}  // namespace link_tables_test
}  // namespace velta::design
