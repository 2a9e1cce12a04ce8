// The operations that every owning list of the store shares (the short and
// the full property lists, the rows of the two-dimensional number lists):
// taking an item out, moving and exchanging items, and the index of an item.
// The items are held through ConstOwner, so a list held const reaches them
// only const.
// Indexes go through the store's index check (message and no change, or
// EUniListIndexError, in the store's error mode).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "objectstore/const_link.h"
#include "objectstore/settings.h"

namespace velta::store::owning_list {

template <typename T>
using Items = std::vector<ConstOwner<T>>;

template <typename T>
int32_t Count(const Items<T>& items) {
  return static_cast<int32_t>(items.size());
}

// Takes the item out of the list and hands it over; nullptr for a bad index.
template <typename T>
std::unique_ptr<T> Extract(Items<T>& items, int32_t index) {
  if (!CheckIndex(index, Count(items) - 1)) return nullptr;
  std::unique_ptr<T> item = items[static_cast<size_t>(index)].Release();
  items.erase(items.begin() + index);
  return item;
}

// The item at cur goes to position to; nothing happens for cur == to.
template <typename T>
void Move(Items<T>& items, int32_t cur, int32_t to) {
  if (cur == to) return;
  if (!CheckIndex(cur, Count(items) - 1) || !CheckIndex(to, Count(items) - 1)) return;
  auto item = std::move(items[static_cast<size_t>(cur)]);
  items.erase(items.begin() + cur);
  items.insert(items.begin() + to, std::move(item));
}

template <typename T>
bool Exchange(Items<T>& items, int32_t a, int32_t b) {
  if (!CheckIndex(a, Count(items) - 1) || !CheckIndex(b, Count(items) - 1)) return false;
  std::swap(items[static_cast<size_t>(a)], items[static_cast<size_t>(b)]);
  return true;
}

// The position of the item itself (not of an equal one); -1 when absent.
template <typename T>
int32_t IndexOf(const Items<T>& items, const T* item) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].get() == item) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace velta::store::owning_list
