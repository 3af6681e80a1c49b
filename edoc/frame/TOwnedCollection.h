// Owned lists of the document models: New/Add append an item, Items reads or replaces one,
// copying a list copies every item (deep copy), so two lists never share an item; two lists are
// equal when their items are, in order.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/EArgumentOutOfRangeException.h"

namespace edoc::frame {

template <class TItem>
class TOwnedCollection {
 public:
  using ItemType = TItem;

  TOwnedCollection() = default;
  TOwnedCollection(const TOwnedCollection& source) { CopyFrom(source); }
  TOwnedCollection(TOwnedCollection&&) noexcept = default;
  TOwnedCollection& operator=(const TOwnedCollection& source) {
    if (this != &source) CopyFrom(source);
    return *this;
  }
  TOwnedCollection& operator=(TOwnedCollection&&) noexcept = default;
  virtual ~TOwnedCollection() = default;

  // Appends a new item (with its own groups and lists) and returns it; the list owns it.
  TItem* New() {
    items_.push_back(std::make_unique<TItem>());
    return items_.back().get();
  }
  TItem* Add() { return New(); }

  // Raises EArgumentOutOfRangeException outside 0 .. Count-1.
  TItem* Items(int index) const {
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].get();
  }
  // The list takes the item over and destroys the one it replaces; giving back the item that
  // already sits in the slot changes nothing.
  void SetItems(int index, std::unique_ptr<TItem> item) {
    CheckIndex(index);
    auto& slot = items_[static_cast<size_t>(index)];
    if (slot.get() == item.get()) {
      (void)item.release();
      return;
    }
    slot = std::move(item);
  }

  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }
  // Deep copy of the source's items; assigning a list to itself changes nothing.
  void Assign(const TOwnedCollection& source) { *this = source; }

  friend bool operator==(const TOwnedCollection& a, const TOwnedCollection& b) {
    if (a.items_.size() != b.items_.size()) return false;
    for (std::size_t i = 0; i < a.items_.size(); ++i)
      if (!(*a.items_[i] == *b.items_[i])) return false;
    return true;
  }

  // Range-for over the items, in list order.
  auto begin() const { return Iterator{items_.begin()}; }
  auto end() const { return Iterator{items_.end()}; }

 private:
  using Storage = std::vector<std::unique_ptr<TItem>>;
  struct Iterator {
    typename Storage::const_iterator it;
    TItem& operator*() const { return **it; }
    TItem* operator->() const { return it->get(); }
    Iterator& operator++() { ++it; return *this; }
    bool operator!=(const Iterator& o) const { return it != o.it; }
    bool operator==(const Iterator& o) const { return it == o.it; }
  };

  void CheckIndex(int index) const {
    if (index < 0 || index >= Count()) throw platform::rtl::EArgumentOutOfRangeException();
  }
  void CopyFrom(const TOwnedCollection& source) {
    Storage copy;
    copy.reserve(source.items_.size());
    for (const auto& item : source.items_) copy.push_back(std::make_unique<TItem>(*item));
    items_ = std::move(copy);
  }

  Storage items_;
};

}  // namespace edoc::frame
