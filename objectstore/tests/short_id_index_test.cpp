// The id index of long short-property lists: whatever happens to the list or
// to an item's id, a lookup finds what comparing every item from the front
// finds (the first item with the id, or none).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "objectstore/universal_list.h"

namespace velta::store {
namespace short_id_index_test {
namespace {

// The first position with the id, by comparing every item.
int32_t FirstWithId(const TPropertyList_Short& l, int32_t id) {
  for (int32_t i = 0; i < l.Count(); ++i) {
    if (l.At(i)->ID() == id) return i;
  }
  return -1;
}

// Every id of the range (and some outside) is found where the plain search
// finds it.
void ExpectLookupsAgree(const TPropertyList_Short& l, const std::string& step) {
  SCOPED_TRACE(step);
  EXPECT_EQ(l.HasIdIndex(), l.Count() >= TPropertyList_Short::kIdIndexFrom);
  for (int32_t id = -3; id < 45; ++id) {
    const int32_t want = FirstWithId(l, id);
    ASSERT_EQ(l.IndexOfID(id), want) << "id " << id;
    ASSERT_EQ(l.SearchProperty(id), want < 0 ? nullptr : l.At(want)) << "id " << id;
  }
}

TEST(ShortIdIndex, LookupsAgreeWithThePlainSearchThroughEveryChange) {
  TUniversalObject obj;
  TPropertyList_Short* l = obj.PreparePropertyListShort();
  TPropertyList_Short other;
  uint32_t seed = 99;
  auto next = [&](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(range));
  };
  // Ids from a small range, so that lists of 20 to 60 items hold duplicates.
  for (int step = 0; step < 3000; ++step) {
    const int op = l->Count() < 20 ? 0 : next(13);
    const int32_t n = l->Count();
    std::string what;
    switch (op) {
      case 0:
        what = "set through the object";
        SetShortProp_Double(&obj, step, next(40));
        break;
      case 1: {
        what = "new item, then its id";
        TPropertyObject_Short* p = l->NewItem(nullptr, pkLongInt);
        p->SetID(next(40));
        break;
      }
      case 2:
        what = "insert";
        if (n < 60) {
          auto p = CreateShortProperty(pkDouble, nullptr, &obj);
          p->SetID(next(40));
          l->Insert(std::move(p), next(n + 1));
        }
        break;
      case 3:
        what = "delete";
        l->Delete(next(n));
        break;
      case 4:
        what = "move";
        l->Move(next(n), next(n));
        break;
      case 5:
        what = "exchange";
        l->Exchange(next(n), next(n));
        break;
      case 6:
        what = "id of an item in the list";
        l->At(next(n))->SetID(next(40));
        break;
      case 7: {
        what = "item assigned from another with another id";
        TPr_Double_Short source(nullptr, nullptr);
        source.SetID(next(40));
        TPropertyObject_Short* target = l->At(next(n));
        if (target->PropertyKind() == pkDouble) target->Assign(source);
        break;
      }
      case 8:
        what = "sort by id, descending";
        l->CustomSort([](TPropertyObject_Short* a, TPropertyObject_Short* b, int) { return a->ID() < b->ID(); }, 0);
        break;
      case 9:
        what = "replace an id";
        l->FindAndReplacePropertyID(next(40), next(40), true);
        break;
      case 10: {
        what = "extract into another list, change it there, move back";
        auto p = l->Extract(next(n));
        TPropertyObject_Short* q = other.Add(std::move(p));
        q->SetID(next(40));
        l->Add(other.Extract(other.Count() - 1));
        break;
      }
      case 11: {
        what = "copy of the list and image round trip of the copy";
        TUniversalList list;
        list.Add(std::make_unique<TUniversalObject>());
        list.At(0)->PreparePropertyListShort()->Assign(*l, false);
        ExpectLookupsAgree(*list.At(0)->ShortProps(), "copy at step " + std::to_string(step));
        const std::vector<uint8_t> image = list.SaveTo_OleVariant(false, u"", 0);
        TUniversalList loaded;
        ASSERT_EQ(loaded.LoadFrom_OleVariant(image, u""), 0);
        const TPropertyList_Short* back = loaded.At(0)->ShortProps();
        ASSERT_NE(back, nullptr);
        ExpectLookupsAgree(*back, "loaded copy at step " + std::to_string(step));
        break;
      }
      default: {
        what = "take every item out and put the first back";
        auto items = l->ClearListOnly();
        for (auto& p : items) p->SetID(p->ID() + 1);
        for (auto& p : items) {
          if (p->ID() < 40) l->Add(std::move(p));
        }
        break;
      }
    }
    ExpectLookupsAgree(*l, "step " + std::to_string(step) + ": " + what);
    ExpectLookupsAgree(other, "other list");
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(ShortIdIndex, SetterFindsTheFirstOfDuplicatesInALongList) {
  TUniversalObject obj;
  for (int32_t id = 0; id < 30; ++id) SetShortProp_Double(&obj, id, id);
  TPropertyList_Short* l = obj.ShortProps();
  ASSERT_TRUE(l->HasIdIndex());
  // A second item with id 7 at the end, then the first one takes id 7 away.
  auto p = CreateShortProperty(pkDouble, nullptr, &obj);
  p->SetID(7);
  TPropertyObject_Short* second = l->Add(std::move(p));
  double d = -1;
  EXPECT_EQ(GetShortProp_Double(&obj, 7, d), l->At(7));
  EXPECT_EQ(d, 7.0);
  l->At(7)->SetID(100);
  EXPECT_EQ(GetShortProp_Double(&obj, 7, d), second);
  EXPECT_EQ(d, 0.0);
  // The setter writes into the item found, and creates no new one.
  SetShortProp_Double(&obj, 2.5, 7);
  EXPECT_EQ(l->Count(), 31);
  EXPECT_EQ(static_cast<TPr_Double_Short*>(second)->Value(), 2.5);
}

}  // namespace
}  // namespace short_id_index_test
}  // namespace velta::store
