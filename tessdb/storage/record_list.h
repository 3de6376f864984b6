// Record lists: the orders in which a loaded table presents its live records. List 0 is the
// physical order (record-number order); list i + 1 is the order of index i as its chain gives it.
// An item names a record by its record number and carries its data area position. Deleted
// records appear in no list.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace tessdb {

struct TRecordListItem {
  int32_t dataPosition = 0;
  int32_t recordNo = 0;

  friend bool operator==(const TRecordListItem&, const TRecordListItem&) = default;
};

// A sequence of list items with the vector's interface (indexing, random-access iterators,
// insert, erase), kept in blocks of kBlockSize items, each a ring. Indexing costs two lookups;
// inserting or erasing in the middle moves the items of one block and one item per later block,
// so a table of n records changes an index list in O(kBlockSize + n / kBlockSize), not O(n).
// Every block but the last is full; the first grows by doubling while it is the only one.
class TRecordList {
  static constexpr int kBlockShift = 12;

 public:
  static constexpr size_t kBlockSize = size_t{1} << kBlockShift;

  template <bool Const>
  class TIterator {
    using TList = std::conditional_t<Const, const TRecordList, TRecordList>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = TRecordListItem;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const TRecordListItem*, TRecordListItem*>;
    using reference = std::conditional_t<Const, const TRecordListItem&, TRecordListItem&>;

    TIterator() = default;
    TIterator(TList* list, difference_type index) : list_(list), index_(index) {}
    // iterator converts to const_iterator.
    operator TIterator<true>() const { return {list_, index_}; }  // NOLINT

    reference operator*() const { return (*list_)[static_cast<size_t>(index_)]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    TIterator& operator++() { return ++index_, *this; }
    TIterator& operator--() { return --index_, *this; }
    TIterator operator++(int) { return {list_, index_++}; }
    TIterator operator--(int) { return {list_, index_--}; }
    TIterator& operator+=(difference_type n) { return index_ += n, *this; }
    TIterator& operator-=(difference_type n) { return index_ -= n, *this; }
    friend TIterator operator+(TIterator it, difference_type n) { return it += n; }
    friend TIterator operator+(difference_type n, TIterator it) { return it += n; }
    friend TIterator operator-(TIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const TIterator& a, const TIterator& b) {
      return a.index_ - b.index_;
    }
    friend bool operator==(const TIterator& a, const TIterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const TIterator& a, const TIterator& b) {
      return a.index_ <=> b.index_;
    }
    difference_type Index() const { return index_; }

   private:
    TList* list_ = nullptr;
    difference_type index_ = 0;
  };

  using value_type = TRecordListItem;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = TRecordListItem&;
  using const_reference = const TRecordListItem&;
  using iterator = TIterator<false>;
  using const_iterator = TIterator<true>;

  TRecordList() = default;
  TRecordList(std::initializer_list<TRecordListItem> items) { assign(items.begin(), items.end()); }
  TRecordList(const TRecordList& other);
  TRecordList(TRecordList&& other) noexcept;
  TRecordList& operator=(const TRecordList& other);
  TRecordList& operator=(TRecordList&& other) noexcept;
  ~TRecordList() = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const TRecordListItem& operator[](size_t i) const { return Slot(i); }
  TRecordListItem& operator[](size_t i) { return Slot(i); }
  const TRecordListItem& front() const { return Slot(0); }
  const TRecordListItem& back() const { return Slot(size_ - 1); }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, static_cast<difference_type>(size_)}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, static_cast<difference_type>(size_)}; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  void push_back(const TRecordListItem& item);
  iterator insert(const_iterator at, const TRecordListItem& item);
  iterator erase(const_iterator at);
  void clear();
  // Blocks are allocated as the list grows: nothing to reserve.
  void reserve(size_t) {}
  void shrink_to_fit() {}
  template <typename Iterator>
  void assign(Iterator first, Iterator last) {
    clear();
    for (; first != last; ++first) push_back(*first);
  }

  friend bool operator==(const TRecordList& a, const TRecordList& b);

 private:
  static constexpr size_t kMask = kBlockSize - 1;
  struct TBlock {
    std::unique_ptr<TRecordListItem[]> items;
    size_t head = 0;  // the slot of the block's first item
    TRecordListItem& At(size_t i) const { return items[(head + i) & kMask]; }
    // Moves the count items from position from one position up (MoveUp) or down (MoveDown).
    void MoveUp(size_t from, size_t count);
    void MoveDown(size_t from, size_t count);
  };

  TRecordListItem& Slot(size_t i) const { return blocks_[i >> kBlockShift].At(i & kMask); }
  // Items in block k.
  size_t BlockCount(size_t k) const {
    return k + 1 < blocks_.size() ? kBlockSize : size_ - (k << kBlockShift);
  }
  void CopyFrom(const TRecordList& other);

  std::vector<TBlock> blocks_;
  size_t size_ = 0;
  // Capacity of block 0 while it is the only block (its head then stays 0); kBlockSize after.
  size_t firstCapacity_ = 0;
};

// The change notifications a record change gives its caller, so that a dataset can follow the
// change in its own copy of a list. indexNo is -1 for the physical list (list 0), otherwise the
// index number (list indexNo + 1).
//
// Append: called once for list 0 with position -1 (the item goes at the end), then once per
// index with the position the item is inserted at, before it is inserted.
using TAppendNotification =
    std::function<void(int indexNo, int position, const TRecordListItem& item)>;
// Modify: called for each index in which the record moves, with its old position and its new
// position counted with the record still present (a caller that takes the item out first puts
// it back at newPosition - 1 when oldPosition < newPosition).
using TModifyNotification = std::function<void(int indexNo, int oldPosition, int newPosition)>;

}  // namespace tessdb
