/*
 * Tests the property kinds whose values have inner structure (tables, streams, pictures, choices,
 * graphic links, multi-lists) and the loading of images in older layouts. HandImage writes an
 * image field by field for a chosen version, and LoadOne loads it into the caller's list and hands
 * out the single short property, which lives only as long as that list. EveryKindList builds the
 * broad fixture that is saved, loaded and saved again so that the bytes can be compared. Tests
 * that expect an error text hold a MessageCapture, and only while it lives do errors arrive as
 * recorded messages.
 */
#include "objectstore/structured.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "objectstore/tests/store_test_util.h"
#include "objectstore/universal_list.h"

namespace velta::store {
namespace structured_test {
namespace {

using testing::MessageCapture;

// Writes an image by hand: one object holding one short property record.
std::vector<uint8_t> HandImage(int16_t version, const std::vector<uint8_t>& kind_and_value_after_common, uint8_t kind) {
  // The bytes are put down by hand and not through WriteToStream, so an old layout is checked
  // against the reader alone. The caller supplies just the part of the record that follows the
  // fields common to the short kinds.
  platform::ByteWriter w;
  w.U8(1);
  w.U32(kUniListMagic);
  w.U8(0);
  w.U32(0);
  w.I16(version);
  // From here the list frame in the order TUniversalList::ReadFromStream takes it: start tag, last
  // update, update number, protection flag, zuordnung number, and a count of one object.
  w.U8(1);
  w.F64(36526.0);
  w.I16(0);
  w.U8(0);
  w.I32(0);
  w.I32(1);
  // Tag 3 opens the object frame and the 4 near the end closes it; the final 2 closes the list.
  w.U8(3);
  w.I32(0);  // name
  w.I32(1);
  w.U8(0);
  w.I32(100);
  // The layout depends on the version: an image of version 8 has the first of these two fields,
  // one of version 10 has both. A field too many or too few would shift whatever the loader reads
  // after it.
  if (version >= 3) w.I32(0);
  if (version >= 9) w.I32(0);
  w.U16(0);
  w.U16(0);
  w.F64(36526.0);
  w.I16(0);
  w.I32(0);
  w.I32(0);
  // The value is the same 8 in both branches, but it takes four bytes from version 15 on and one
  // byte below that.
  if (version >= 15)
    w.I32(8);
  else
    w.U8(8);
  w.I32(0);
  w.U8(0);
  w.U8(0);
  // Tag 9 opens the short property list with a count of 1 and tag 11 opens its record; the 10
  // written after the value closes the list.
  w.U8(9);
  w.I32(1);
  w.U8(11);
  w.U8(kind);
  w.I32(42);  // id
  w.U8(9);    // status
  w.U8(0);
  // Versions below 3 have neither the floating-point field nor the 16-bit one.
  if (version >= 3) {
    w.F64(36526.0);
    w.I16(0);
  }
  // Three cases: four bytes from version 11 on, one byte for versions 4 to 10, nothing below 4.
  // Version 10 therefore gets one byte here and no byte from the line for version 15, while
  // version 17 gets five bytes in total.
  if (version >= 11)
    w.I32(0);
  else if (version >= 4)
    w.U8(0);
  if (version >= 15) w.U8(0);
  // This field exists in version 3 alone and the next one in version 14 alone, hence the tests for
  // equality.
  if (version == 3) w.I32(0);
  if (version == 14) w.I32(0);
  w.Bytes(kind_and_value_after_common);
  w.U8(10);
  w.U8(4);
  w.U8(2);
  return w.Buffer();
}

// Returns null when the load fails, otherwise a pointer the list still owns. The image must leave
// at least one entry in the short list, so a kind that the loader skips cannot be tested through
// this helper.
TPropertyObject_Short* LoadOne(TUniversalList& list, const std::vector<uint8_t>& image) {
  if (list.LoadFrom_OleVariant(image, u"") != kLoadOk) return nullptr;
  return list.At(0)->ShortProps()->At(0);
}

// An object with one full and one short property of every kind that has a class.
std::unique_ptr<TUniversalList> EveryKindList() {
  // Each kind gets the next id, and the full and the short property of a kind share it, the short
  // one being created with the full one as its source.
  auto list = std::make_unique<TUniversalList>();
  TUniversalObject* o = list->NewItem(1, 2, 3, u"Alle Arten");
  TPropertyList* full = o->PreparePropertyList();
  TPropertyList_Short* shorts = o->PreparePropertyListShort();
  int32_t id = 1;
  for (int k = 0; k < 32; ++k) {
    const auto kind = static_cast<TPropertyKind>(k);
    // Of the 32 values these four are left out, which gives 28 full properties; without pkError,
    // 27 short ones remain. The round-trip test expects exactly these counts, so a change here has
    // to be made there too.
    if (kind == pkQUEXUser || kind == pkMultiBit || kind == pkTableFormel || kind == pkWideString) continue;
    TPropertyObject* f = full->NewItem(id, u"Eigenschaft " + U16Int(k), kind);
    if (f) {
      f->SetID(id);
      // A non-default value, so that the test can see after loading that the source ids were
      // stored.
      f->SetPropSourceID(1, -5);
    }
    if (kind != pkError) {
      TPropertyObject_Short* s = shorts->NewItem(f, kind);
      s->SetID(id);
    }
    ++id;
  }
  // Values in the structured kinds.
  for (int32_t i = 0; i < shorts->Count(); ++i) {
    // The kind decides the class, which is why the static casts in the branches below hold.
    TPropertyObject_Short* s = shorts->At(i);
    switch (s->PropertyKind()) {
      case pkDouble: static_cast<TPr_Double_Short*>(s)->SetValue(3.25); break;
      case pkImage: {
        TPicture pic{{1, 2, 3, 4}, 3};
        static_cast<TPr_Image_Short*>(s)->SetValue_Image(&pic);
        break;
      }
      case pkStream: {
        std::vector<uint8_t> bytes = {9, 8, 7};
        static_cast<TPr_Stream_Short*>(s)->SetValue_Stream(&bytes);
        break;
      }
      case pkChoose: static_cast<TPr_Choose_Short*>(s)->ValueIDList().NewItem(-3); break;
      case pkGraphicLink: static_cast<TPr_GraphicLink_Short*>(s)->SetConstructionID(77); break;
      case pkTable: {
        auto* t = static_cast<TPr_Table_Short*>(s);
        // The two rows differ on purpose in shape: the first gets a text and a number cell, the
        // second a single boolean cell, so the stored rows cannot share one cell count.
        TRowPropertyList_Short* row = t->NewRow(true);
        static_cast<TPr_Text_Short*>(row->NewItem(nullptr, pkText))->SetValue_Text(u"Zelle");
        row->NewItem(nullptr, pkDouble);
        t->NewRow(true)->NewItem(nullptr, pkBoolean);
        break;
      }
      case pkMultilist: {
        auto* m = static_cast<TPr_MultiList_Short*>(s);
        // Fills each of the six containers of the multi-list, so that the image has to carry them
        // side by side.
        m->PrepareUniList().NewItem(5, 0, 6, u"innen");
        m->PrepareIntegerList().NewItem(1);
        m->PrepareIntegerList2D(2).NewRow();
        m->PrepareDoubleList().NewItem(0.5);
        m->PrepareDoubleList2D(3).NewRow();
        m->PrepareIntegerDoubleList().NewItem({4, 4.5});
        break;
      }
      default: break;
    }
  }
  for (int32_t i = 0; i < full->Count(); ++i) {
    TPropertyObject* f = full->At(i);
    if (f->PropertyKind() == pkTable) {
      auto* t = static_cast<TPr_Table*>(f);
      t->HeaderRow().NewItem(1, u"Spalte", pkText);
      t->HeaderRow().NewItem(2, u"Wert", pkDouble);
      // Called after the columns exist, because the width list is filled up to the number of
      // header columns: here two.
      t->UpdateColWidthMemory();
    }
    if (auto* e = dynamic_cast<TPr_Error*>(f)) e->FehlermeldungEinfach = u"Fehlertext";
  }
  // Runs last, so that the reference list is prepared from short properties that already hold
  // their values.
  o->PrepareRefList(shorts);
  return list;
}

// Comparing bytes covers fields that no accessor is asked for: a value lost in loading makes the
// second save differ from the first, provided the save writes it.
TEST(AllKinds, AnImageWithEveryKindRoundTripsByteForByte) {
  auto list = EveryKindList();
  const auto image = list->SaveTo_OleVariant(false, u"", 0);
  TUniversalList copy;
  ASSERT_EQ(copy.LoadFrom_OleVariant(image, u""), kLoadOk);
  EXPECT_EQ(copy.SaveTo_OleVariant(false, u"", 0), image);
  const TUniversalObject* o = copy.At(0);
  EXPECT_EQ(o->Props()->Count(), 28);
  EXPECT_EQ(o->ShortProps()->Count(), 27);
  EXPECT_EQ(o->Refs()->Count(), 27);
  EXPECT_EQ(o->Props()->At(0)->GetPropSourceID(1), -5);
  // The packed image itself is not compared; what counts is that the list loaded from it saves
  // unpacked to the same bytes as the original.
  for (bool packed : {true}) {
    TUniversalList again;
    ASSERT_EQ(again.LoadFrom_OleVariant(list->SaveTo_OleVariant(packed, u"", 0), u""), kLoadOk);
    EXPECT_EQ(again.SaveTo_OleVariant(false, u"", 0), image);
  }
  // Version 15 and 16 round-trip too.
  for (int16_t v : {15, 16}) {
    // The copy must be saved in the version it was loaded from, since field widths differ between
    // versions and a save in another one could not match.
    const auto old = list->SaveTo_OleVariant(false, u"", v);
    TUniversalList c;
    ASSERT_EQ(c.LoadFrom_OleVariant(old, u""), kLoadOk) << v;
    EXPECT_EQ(c.SaveTo_OleVariant(false, u"", v), old) << v;
  }
}

// An empty stream comes back differently in the two classes: the short property answers null, the
// full one still has a stream object.
TEST(AllKinds, StreamsReadBackAsStored) {
  TUniversalList list;
  TUniversalObject* o = list.NewItem(1, 0, 0, u"");
  std::vector<uint8_t> empty;
  static_cast<TPr_Stream_Short*>(o->PreparePropertyListShort()->NewItem(nullptr, pkStream))->SetValue_Stream(&empty);
  static_cast<TPr_Stream*>(o->PreparePropertyList()->NewItem(1, u"s", pkStream))->SetValue_Stream(&empty);
  TUniversalList copy;
  ASSERT_EQ(copy.LoadFrom_OleVariant(list.SaveTo_OleVariant(false, u"", 0), u""), kLoadOk);
  EXPECT_EQ(static_cast<TPr_Stream_Short*>(copy.At(0)->ShortProps()->At(0))->Value_Stream(), nullptr);
  ASSERT_NE(static_cast<TPr_Stream*>(copy.At(0)->Props()->At(0))->Value_Stream(), nullptr);
}

TEST(AllKinds, MultiListWithOnlyADoubleList) {
  TPr_MultiList_Short m(nullptr, nullptr);
  m.PrepareDoubleList().NewItem(1.5);
  platform::ByteWriter w;
  m.WriteToStream(w, 17);
  const auto& b = w.Buffer();
  // The value record: the double-list record (tag 24, count 1, 8 bytes), then 26.
  ASSERT_GE(b.size(), 14u);
  // Counted from the end: one tag byte, four for the count, eight for the number and one for the
  // closing 26 make 14, so the double-list tag sits at size - 14.
  EXPECT_EQ(b[b.size() - 14], 24);
  EXPECT_EQ(b.back(), 26);
  TPr_MultiList_Short back(nullptr, nullptr);
  platform::ByteReader r(b);
  // The reader gets the version the bytes were written with, as the layout of the common fields
  // depends on it.
  back.ReadFromStream(r, 17);
  ASSERT_NE(back.Value_DoubleList(), nullptr);
  EXPECT_EQ((*back.Value_DoubleList())[0], 1.5);
  EXPECT_EQ(back.Value_IntegerList(), nullptr);
  EXPECT_EQ(back.Value_UniList(), nullptr);
}

TEST(OldImages, Version10TextHasNoViewHeight) {
  platform::ByteWriter v;
  v.I32(3);
  // One byte per character: 0xE4 has to come out as the single character ä, so the length of 3
  // counts bytes and characters alike.
  v.U8('a'), v.U8('b'), v.U8(0xE4);
  TUniversalList list;
  auto* p = dynamic_cast<TPr_Text_Short*>(LoadOne(list, HandImage(10, v.Buffer(), pkText)));
  // The cast gives null for a failed load as well as for a property of another class, so this one
  // check covers both.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Value_Text(), u"abä");
  EXPECT_EQ(p->ViewHeight(), -1);
  EXPECT_EQ(p->ID(), 42);
}

// The record holds a single construction id in place of a list and has no property page id, which
// therefore reads 0. The same ConstructionID call must still answer the stored 12.
TEST(OldImages, Version8GraphicLinkHoldsOneConstruction) {
  platform::ByteWriter v;
  v.I32(12);  // construction id
  v.I32(3);   // drawing
  v.U8(1);    // priority
  v.U8(2);    // graphic type
  TUniversalList list;
  auto* g = dynamic_cast<TPr_GraphicLink_Short*>(LoadOne(list, HandImage(8, v.Buffer(), pkGraphicLink)));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ConstructionID(), 12);
  EXPECT_EQ(g->ZeichnungsID(), 3);
  EXPECT_EQ(g->LinkPropertyPageID(), 0);
  EXPECT_EQ(g->GraphicTyp(), 2);
}

// The row has an empty cell list, then its sort order, id and height. No status is stored with the
// row, and the loaded row counts as new and changed; the table's view height is absent too and
// stays -1.
TEST(OldImages, Version4TableRowsAreNewAndChanged) {
  platform::ByteWriter v;
  v.I32(1);  // one row
  v.U8(9);   // the row's cell list
  v.I32(0);
  v.U8(10);
  v.I16(3);   // sort order
  v.I32(-1);  // row id
  v.I32(20);  // height
  TUniversalList list;
  auto* t = dynamic_cast<TPr_Table_Short*>(LoadOne(list, HandImage(4, v.Buffer(), pkTable)));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->RowCount(), 1);
  EXPECT_TRUE(t->Row(0)->Status_New());
  EXPECT_TRUE(t->Row(0)->Status_Changed());
  EXPECT_EQ(t->Row(0)->PropSortOrder(), 3);
  EXPECT_EQ(t->Row(0)->RowHeight(), 20);
  EXPECT_EQ(t->ViewHeight(), -1);
}

// Two outcomes for kinds without a class: pkTableFormel is read over and leaves an empty list with
// a successful load, whereas pkMultiBit makes the whole load fail.
TEST(OldImages, RetiredKindsAreSkippedOrRefused) {
  // Kind 26 in a short list: a base record and a string, then the list goes on.
  platform::ByteWriter v;
  v.I32(0);  // the string field of the obsolete record
  TUniversalList list;
  ASSERT_EQ(list.LoadFrom_OleVariant(HandImage(17, v.Buffer(), pkTableFormel), u""), kLoadOk);
  EXPECT_EQ(list.At(0)->ShortProps()->Count(), 0);
  // Created between the two loads, so the text checked below can only come from the refused image.
  MessageCapture msgs;
  TUniversalList refused;
  EXPECT_EQ(refused.LoadFrom_OleVariant(HandImage(17, {}, pkMultiBit), u""), kLoadDamaged);
  EXPECT_NE(msgs.Last().find("Propertylist_Short"), std::string::npos);
}

// Setting the single id discards the entries 3 and 4 and leaves a list of one, 7. An empty list
// reads as id 0.
TEST(GraphicLink, ConstructionIdReplacesTheList) {
  TPr_GraphicLink_Short g(nullptr, nullptr);
  EXPECT_EQ(g.ConstructionID(), 0);
  g.EditConstructionIDList().NewItem(3);
  g.EditConstructionIDList().NewItem(4);
  g.SetConstructionID(7);
  ASSERT_EQ(g.ConstructionIDList().Count(), 1);
  EXPECT_EQ(g.ConstructionIDList()[0], 7);
}

// Equal addresses show that the stream object itself changed hands and no bytes were copied. The
// mode is set on the list of the source; the destination belongs to no list. The source is passed
// non-const here, which the next test contrasts.
TEST(Stream, ExtendedAssignModeMovesTheStream) {
  TUniversalList list;
  list.SetExtendedStreamAssignMode(true);
  TUniversalObject* o = list.NewItem(1, 0, 0, u"");
  auto* src = static_cast<TPr_Stream_Short*>(o->PreparePropertyListShort()->NewItem(nullptr, pkStream));
  src->PrepareStream() = {1, 2};
  const std::vector<uint8_t>* before = src->Value_Stream();
  TPr_Stream_Short dst(nullptr, nullptr);
  dst.Assign(*src);
  EXPECT_EQ(dst.Value_Stream(), before);
  EXPECT_EQ(src->Value_Stream(), nullptr);
}

// A source held const keeps its stream whatever the mode of its list: every
// copy from it, of the property or of the whole list, copies the bytes.
TEST(Stream, ACopyFromASourceHeldConstLeavesItsStream) {
  TUniversalList list;
  list.SetExtendedStreamAssignMode(true);
  TUniversalObject* o = list.NewItem(1, 0, 0, u"");
  auto* short_src = static_cast<TPr_Stream_Short*>(o->PreparePropertyListShort()->NewItem(nullptr, pkStream));
  short_src->PrepareStream() = {1, 2};
  auto* full_src = static_cast<TPr_Stream*>(o->PreparePropertyList()->NewItem(3, u"s", pkStream));
  full_src->PrepareStream() = {3, 4};
  // These const views refer to the same objects as the pointers above. Constness of the argument
  // is what selects copying, since the list stays in the extended mode throughout.
  const TUniversalList& seen = list;
  const TPropertyObject_Short& short_seen = *short_src;
  const TPropertyObject& full_seen = *full_src;

  struct Route {
    const char* name;
    // Makes the copy and answers its two streams (short, full).
    std::function<std::pair<const std::vector<uint8_t>*, const std::vector<uint8_t>*>()> copy;
  };
  // The destinations live outside the lambdas because the routes return pointers into them, which
  // the loop reads after the lambda has ended.
  TPr_Stream_Short short_dst(nullptr, nullptr);
  TPr_Stream full_dst(0, u"", nullptr);
  TUniversalList whole;
  TUniversalList items;
  const Route routes[] = {
      {"the properties",
       [&] {
         short_dst.Assign(short_seen);
         full_dst.Assign(full_seen);
         return std::pair(short_dst.Value_Stream(), full_dst.Value_Stream());
       }},
      {"the whole list",
       [&] {
         // Copies with properties and without a level limit: a maximum of 0 means no limit.
         whole.Assign(&seen, false, true, 0, false);
         const TUniversalObject* c = whole.At(0);
         return std::pair(static_cast<const TPr_Stream_Short*>(c->ShortProps()->At(0))->Value_Stream(),
                          static_cast<const TPr_Stream*>(c->Props()->At(0))->Value_Stream());
       }},
      {"the object",
       [&] {
         const TUniversalObject* c = items.CopyItem(seen.At(0), true, false, 0);
         return std::pair(static_cast<const TPr_Stream_Short*>(c->ShortProps()->At(0))->Value_Stream(),
                          static_cast<const TPr_Stream*>(c->Props()->At(0))->Value_Stream());
       }},
  };
  // The routes share one source, so checking it after each copy also makes sure that the next
  // route starts with its streams in place.
  for (const Route& r : routes) {
    const auto [short_copy, full_copy] = r.copy();
    ASSERT_NE(short_copy, nullptr) << r.name;
    ASSERT_NE(full_copy, nullptr) << r.name;
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as the
    // end of a macro argument.
    EXPECT_EQ(*short_copy, (std::vector<uint8_t>{1, 2})) << r.name;
    EXPECT_EQ(*full_copy, (std::vector<uint8_t>{3, 4})) << r.name;
    ASSERT_NE(short_src->Value_Stream(), nullptr) << r.name;
    ASSERT_NE(full_src->Value_Stream(), nullptr) << r.name;
    EXPECT_EQ(*short_src->Value_Stream(), (std::vector<uint8_t>{1, 2})) << r.name;
    EXPECT_EQ(*full_src->Value_Stream(), (std::vector<uint8_t>{3, 4})) << r.name;
  }
}

// Goes through the failures one after the other, each answering -1: no choice id, an id that is
// not found, and an object whose property is no table. Then comes the case that works.
TEST(Choose, UpdateComboItemsChecksTheKindOfTheChoiceObject) {
  MessageCapture msgs;
  TUniversalList list;
  TUniversalObject* choices = list.NewItem(50, 0, 0, u"Auswahl");
  TPr_Choose def(1, u"c", nullptr);
  std::vector<std::u16string> items = {u"alt"};
  EXPECT_EQ(def.UpdateComboItems(&items, &list, 0, nullptr), -1);  // choice id 0
  // The old entry is gone although the call failed, so a caller cannot keep stale items by
  // ignoring the result.
  EXPECT_TRUE(items.empty());
  EXPECT_TRUE(msgs.messages.empty());
  def.SetChooseObjectID(99);
  EXPECT_EQ(def.UpdateComboItems(&items, &list, 0, nullptr), -1);
  EXPECT_EQ(msgs.Last(), "Die Verknüpfung zu der gewünschten Auswahleigenschaft wurde nicht gefunden!");
  def.SetChooseObjectID(50);
  SetShortProp_Double(choices, 1.0, 1);  // not a table: refused, nothing breaks
  EXPECT_EQ(def.UpdateComboItems(&items, &list, 0, nullptr), -1);
  // Removes the number property, so that the table created next is the first short property of the
  // choice object.
  choices->FreeAndNilShortPropertyList();
  auto* table = static_cast<TPr_Table_Short*>(choices->PreparePropertyListShort()->NewItem(nullptr, pkTable));
  for (int i = 0; i < 3; ++i) {
    TRowPropertyList_Short* row = table->NewRow(true);
    static_cast<TPr_Text_Short*>(row->NewItem(nullptr, pkText))->SetValue_Text(u"Zeile " + U16Int(i));
  }
  // New rows receive the ids -1, -2 and -3, so id -2 belongs to the second row and the answer is
  // its index 1.
  EXPECT_EQ(def.UpdateComboItems(&items, &list, -2, nullptr), 1);
  EXPECT_EQ(items, (std::vector<std::u16string>{u"Zeile 0", u"Zeile 1", u"Zeile 2"}));
}

// On an empty table a start value of 5 gives -1 while -10 is taken as it stands. Once the ids -1
// and -2 are in use, a search from -1 gives -3, which shows that the row made with false did not
// take it. An inserted row gets id 0 and sort order 0.
TEST(Table, RowIdsAndOrders) {
  TPr_Table_Short t(nullptr, nullptr);
  EXPECT_EQ(t.FindNextFreeRowID(5), -1);
  EXPECT_EQ(t.FindNextFreeRowID(-10), -10);
  EXPECT_EQ(t.CalcMaxRowID(), -2147483647);
  EXPECT_EQ(t.MaxPropSortOrder(), 0);
  EXPECT_EQ(t.NewRow(true)->PropSortOrder(), 1);
  EXPECT_EQ(t.NewRow(true)->PropSortOrder(), 2);
  t.NewRow(false);
  EXPECT_EQ(t.Row(0)->RowID(), -1);
  EXPECT_EQ(t.Row(1)->RowID(), -2);
  EXPECT_EQ(t.FindNextFreeRowID(-1), -3);
  TRowPropertyList_Short* first = t.InsertRow(0);
  EXPECT_EQ(t.Row(0), first);
  EXPECT_EQ(first->RowID(), 0);
  EXPECT_EQ(first->PropSortOrder(), 0);
}

TEST(Table, ColumnMemoryAndMultiColumnSort) {
  TPr_Table def(1, u"T", nullptr);
  def.HeaderRow().NewItem(10, u"A", pkLongInt);
  def.HeaderRow().NewItem(20, u"B", pkText);
  def.HeaderRow().NewItem(30, u"C", pkText);
  def.ColWidths().NewItem(50);
  def.UpdateColWidthMemory();
  // The width already present stays, and the two missing columns are filled with 64.
  EXPECT_EQ(def.ColWidths().Items(), (std::vector<int32_t>{50, 64, 64}));
  // Sort keys are column numbers counted from 1, with the sign as direction: first column 1
  // ascending, then column 2 descending. The rows 2a 1a 2c 1b 2b thus become 1b 1a 2c 2b 2a.
  def.ColSortIndexes()[0] = 1;
  def.ColSortIndexes()[1] = -2;
  TPr_Table_Short t(&def, nullptr);
  const std::pair<int, const char16_t*> rows[] = {{2, u"a"}, {1, u"a"}, {2, u"c"}, {1, u"b"}, {2, u"b"}};
  for (auto [a, b] : rows) {
    TRowPropertyList_Short* r = t.NewRow_WithDefaultValues();
    static_cast<TPr_LongInt_Short*>(r->At(0))->SetValue(a);
    static_cast<TPr_Text_Short*>(r->At(1))->SetValue_Text(b);
  }
  EXPECT_TRUE(t.RowSortByTypDefinition(nullptr));
  std::u16string order;
  for (int32_t i = 0; i < t.RowCount(); ++i) {
    order += U16Int(static_cast<TPr_LongInt_Short*>(t.Row(i)->At(0))->Value());
    order += static_cast<TPr_Text_Short*>(t.Row(i)->At(1))->Value_Text();
  }
  EXPECT_EQ(testing::Utf8(order), "1b1a2c2b2a");
}

// Cells are matched to columns by id: 5, 3, 9 becomes 3, 5, with 9 dropped because no column has
// it, and each cell is tied to its header entry.
TEST(Table, ReferenzUpdateAlignsCells) {
  MessageCapture msgs;
  TPr_Table def(1, u"Def", nullptr);
  def.HeaderRow().NewItem(3, u"x", pkText);
  def.HeaderRow().NewItem(5, u"y", pkDouble);
  // The owner is there for its name, which the message quotes along with the table's.
  TUniversalObject owner(1, 0, 0, 0, 0, u"Objekt");
  TPr_Table_Short t(nullptr, &owner);
  TRowPropertyList_Short* row = t.NewRow(true);
  row->NewItem(nullptr, pkDouble)->SetID(5);
  row->NewItem(nullptr, pkText)->SetID(3);
  row->NewItem(nullptr, pkText)->SetID(9);
  EXPECT_TRUE(t.ReferenzUpdate(&def));
  ASSERT_EQ(row->Count(), 2);
  EXPECT_EQ(row->At(0)->ID(), 3);
  EXPECT_EQ(row->At(1)->ID(), 5);
  EXPECT_EQ(row->At(1)->SourceProperty(), def.HeaderRow().At(1));
  // A cell with the column's id but another kind.
  TRowPropertyList_Short* bad = t.NewRow(true);
  bad->NewItem(nullptr, pkText)->SetID(3);
  bad->NewItem(nullptr, pkText)->SetID(5);
  EXPECT_FALSE(t.ReferenzUpdate(&def));
  // Row and column are counted from 0 in the message: the bad row is the second one and the bad
  // cell belongs to the second column.
  EXPECT_EQ(msgs.Last(),
            "Zeile 1, Spalte 1 der Tabelle >Def< des Objektes >Objekt< kann nicht aktualisiert werden!\r\n"
            "Unterschiedliche PropertyKind (pkText <> pkDouble).");
}

// The comparison respects case, so ABC does not count and the answer is 2. A fixed-length text
// value may be searched among text cells, while a date finds nothing there.
TEST(Table, CountOfExistingValues) {
  TPr_Table_Short t(nullptr, nullptr);
  for (const char16_t* s : {u"abc", u"ABC", u"abc"}) {
    static_cast<TPr_Text_Short*>(t.NewRow(true)->NewItem(nullptr, pkText))->SetValue_Text(s);
  }
  TPr_CharN_Short searched(nullptr, nullptr, pkChar20);
  searched.SetValue_CharN(u"abc");
  EXPECT_EQ(t.CountOfExistingValues(0, &searched), 2);
  TPr_DateTime_Short dt(nullptr, nullptr);
  EXPECT_EQ(t.CountOfExistingValues(0, &dt), 0);
}

}  // namespace
}  // namespace structured_test
}  // namespace velta::store

namespace velta::store {
namespace structured_test {
namespace {

// Both picture classes take a picture field in and hand it out again.
template <typename Image>
void CheckPictureFieldRoundTrip(Image& image) {
  const TPicture pic{{1, 2, 3, 4, 5}, 2};
  image.SetValue_Image(&pic);
  std::vector<uint8_t> field;
  image.GetValue_ImageAsStream(field);
  // Blob length 5, the bytes, then the kind.
  EXPECT_EQ(field, (std::vector<uint8_t>{5, 0, 0, 0, 1, 2, 3, 4, 5, 2}));

  // The picture is removed first, so the one found afterwards must have come from the field.
  image.SetValue_Image(nullptr);
  EXPECT_TRUE(image.SetValue_ImageAsStream(field));
  ASSERT_NE(image.Value_Image(), nullptr);
  EXPECT_EQ(*image.Value_Image(), pic);

  // An empty stream and the empty field leave no picture.
  EXPECT_TRUE(image.SetValue_ImageAsStream({}));
  EXPECT_EQ(image.Value_Image(), nullptr);
  // A length of all ones marks the absence of a picture; such a field ends after these four bytes
  // and has no kind byte.
  const std::vector<uint8_t> none = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(image.SetValue_ImageAsStream(none));
  EXPECT_EQ(image.Value_Image(), nullptr);
  image.GetValue_ImageAsStream(field);
  EXPECT_EQ(field, none);

  // A field that claims more bytes than it holds: False and no picture.
  image.SetValue_Image(&pic);
  // The length says 9 and two bytes follow. A picture was set just before, so the null below
  // proves that a failed read drops the old value too.
  const std::vector<uint8_t> cut = {9, 0, 0, 0, 1, 2};
  EXPECT_FALSE(image.SetValue_ImageAsStream(cut));
  EXPECT_EQ(image.Value_Image(), nullptr);
}

TEST(ImageStream, ShortAndFullPictureFieldsRoundTrip) {
  TPr_Image full(7, u"Bild", nullptr);
  CheckPictureFieldRoundTrip(full);
  TPr_Image_Short short_image(&full, nullptr);
  CheckPictureFieldRoundTrip(short_image);
}

}  // namespace
}  // namespace structured_test
}  // namespace velta::store

namespace velta::store {
namespace structured_test {
namespace {

// A stream whose picture cannot be read stays a stream, the others are
// converted, and the failure is reported in the store's error mode instead
// of passing unnoticed.
TEST(PictureConversion, UnreadableStreamIsReportedAndTheOthersConvert) {
  // The good field is produced by the store's own writer, and its picture is kept for the
  // comparison after the conversion.
  TPicture picture{{1, 2, 3}, 3};
  platform::ByteWriter w;
  WritePictureField(w, &picture);
  std::vector<uint8_t> good = w.Buffer();
  std::vector<uint8_t> cut = {5, 0, 0, 0, 1};  // a blob of 5 bytes with 1 present

  for (const bool messages : {false, true}) {
    SCOPED_TRACE(messages ? "message mode" : "exception mode");
    // Built anew in each round, because the conversion replaces entries of the list.
    TPropertyList props;
    static_cast<TPr_Stream*>(props.NewItem(1, u"gut", pkStream))->SetValue_Stream(&good);
    static_cast<TPr_Stream*>(props.NewItem(2, u"kaputt", pkStream))->SetValue_Stream(&cut);
    if (messages) {
      MessageCapture msgs;
      // In message mode a broken stream does not turn the result to false; the single message is
      // the only sign of it.
      EXPECT_TRUE(props.ConvertPropertyKind_StreamsToImages());
      ASSERT_EQ(msgs.messages.size(), 1u);
      EXPECT_NE(msgs.Last().find("kaputt (2)"), std::string::npos) << msgs.Last();
    } else {
      try {
        props.ConvertPropertyKind_StreamsToImages();
        // Records the failure without leaving the test, so the state of the list is still checked
        // below.
        ADD_FAILURE() << "no error";
      } catch (const EUniListReadError& e) {
        EXPECT_NE(std::string(e.what()).find("kaputt (2)"), std::string::npos) << e.what();
      }
    }
    // Reached in both modes, after the exception as well: the first entry has become a picture,
    // and the broken one must still be a stream.
    auto* image = dynamic_cast<TPr_Image*>(props.At(0));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->Value_Image(), nullptr);
    EXPECT_EQ(*image->Value_Image(), picture);
    EXPECT_NE(dynamic_cast<TPr_Stream*>(props.At(1)), nullptr);
  }
}

}  // namespace
}  // namespace structured_test
}  // namespace velta::store
