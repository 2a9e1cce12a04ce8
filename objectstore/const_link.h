// Pointers held by the objects of the store through which const holds: a
// holder held const reaches what its pointer names only const, a writable
// holder writable. The store keeps in them the parts an object owns (the
// items of a list, the lists of an object, the rows of a table) and the
// back-links to what it belongs to (the object a property or a list belongs
// to, the list an object lies in, the table a row belongs to, the object a
// save copy was made from). So no const function of the store can change what
// it reaches through them, hand it out writable, or store it writable into a
// copy it makes, and no copy of a link, or of a record or an array of records
// that holds links, is made from a const one: the compiler refuses each.
//
// What a value was made from (the definition of a value, the property a copy
// was made from, the definitions of a list, the choice object of a choice) is
// not kept in these but as a pointer to const: it is reached const from every
// holder, and a caller that holds the owner of the target writable finds the
// target writable there.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace velta::store {

// A back-link: not owned; nil when the holder belongs to nothing. It is
// copied only from a writable link: a copy of a link held const would name its
// target writable. So a holder of one (a struct, a vector of them) is copied
// only from a writable holder too, and a copy of anything reached from a const
// holder does not compile; moving likewise needs a writable source.
template <typename T>
class ConstLink {
 public:
  ConstLink() = default;
  ConstLink(T* target) noexcept : target_(target) {}
  ConstLink(ConstLink&) noexcept = default;
  ConstLink(ConstLink&&) noexcept = default;
  ConstLink& operator=(ConstLink&) noexcept = default;
  ConstLink& operator=(ConstLink&&) noexcept = default;
  ConstLink& operator=(T* target) noexcept {
    target_ = target;
    return *this;
  }

  const T* get() const noexcept { return target_; }
  T* get() noexcept { return target_; }
  const T* operator->() const noexcept { return target_; }
  T* operator->() noexcept { return target_; }
  operator const T*() const noexcept { return target_; }
  operator T*() noexcept { return target_; }

 private:
  T* target_ = nullptr;
};

// A growable array of records that name items through ConstLinks. Like the
// links it is copied only from a writable array (a std::vector always copies
// from a const source, so a copy of its records could not be made even from a
// writable one); a copy of one held const does not compile, nor does a record
// taken from it by value.
template <typename R>
class LinkRecords {
 public:
  using value_type = R;
  using iterator = typename std::vector<R>::iterator;
  using const_iterator = typename std::vector<R>::const_iterator;

  // Each record is copied from the writable one (the standard library's own
  // copies read their source const).
  LinkRecords() = default;
  LinkRecords(LinkRecords& other) {
    records_.reserve(other.records_.size());
    for (R& r : other.records_) records_.emplace_back(r);
  }
  LinkRecords(LinkRecords&&) noexcept = default;
  LinkRecords& operator=(LinkRecords& other) {
    if (this != &other) {
      LinkRecords copy(other);
      records_ = std::move(copy.records_);
    }
    return *this;
  }
  LinkRecords& operator=(LinkRecords&&) noexcept = default;

  std::size_t size() const noexcept { return records_.size(); }
  bool empty() const noexcept { return records_.empty(); }
  void clear() noexcept { records_.clear(); }
  void push_back(R&& record) { records_.push_back(std::move(record)); }
  void push_back(R& record) { records_.emplace_back(record); }

  const R& operator[](std::size_t i) const { return records_[i]; }
  R& operator[](std::size_t i) { return records_[i]; }
  const R& at(std::size_t i) const { return records_.at(i); }
  R& at(std::size_t i) { return records_.at(i); }
  const_iterator begin() const noexcept { return records_.begin(); }
  const_iterator end() const noexcept { return records_.end(); }
  iterator begin() noexcept { return records_.begin(); }
  iterator end() noexcept { return records_.end(); }

 private:
  std::vector<R> records_;
};

// An owned part: a std::unique_ptr through which const holds.
template <typename T>
class ConstOwner {
 public:
  ConstOwner() = default;
  ConstOwner(std::nullptr_t) noexcept {}
  ConstOwner(std::unique_ptr<T> target) noexcept : target_(std::move(target)) {}
  template <typename U>
  requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) ConstOwner(std::unique_ptr<U> target)
  noexcept : target_(std::move(target)) {}
  ConstOwner(ConstOwner&&) noexcept = default;
  ConstOwner& operator=(ConstOwner&&) noexcept = default;
  ConstOwner& operator=(std::nullptr_t) noexcept {
    target_.reset();
    return *this;
  }

  const T* get() const noexcept { return target_.get(); }
  T* get() noexcept { return target_.get(); }
  const T* operator->() const noexcept { return target_.get(); }
  T* operator->() noexcept { return target_.get(); }
  const T& operator*() const noexcept { return *target_; }
  T& operator*() noexcept { return *target_; }
  explicit operator bool() const noexcept { return target_ != nullptr; }
  void reset() noexcept { target_.reset(); }

  // Hands the part over; the holder is left empty. Only a writable holder
  // gives its part away.
  std::unique_ptr<T> Release() noexcept { return std::move(target_); }
  operator std::unique_ptr<T>() && noexcept { return std::move(target_); }

 private:
  std::unique_ptr<T> target_;
};

}  // namespace velta::store
