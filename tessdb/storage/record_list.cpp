#include "tessdb/storage/record_list.h"

#include <algorithm>
#include <cstring>

namespace tessdb {

TRecordList::TRecordList(const TRecordList& other) {
  CopyFrom(other);
}

TRecordList::TRecordList(TRecordList&& other) noexcept
    : blocks_(std::move(other.blocks_)), size_(other.size_), firstCapacity_(other.firstCapacity_) {
  other.blocks_.clear();
  other.size_ = 0;
  other.firstCapacity_ = 0;
}

TRecordList& TRecordList::operator=(const TRecordList& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

TRecordList& TRecordList::operator=(TRecordList&& other) noexcept {
  if (this != &other) {
    blocks_ = std::move(other.blocks_);
    size_ = other.size_;
    firstCapacity_ = other.firstCapacity_;
    other.blocks_.clear();
    other.size_ = 0;
    other.firstCapacity_ = 0;
  }
  return *this;
}

void TRecordList::CopyFrom(const TRecordList& other) {
  std::vector<TBlock> blocks(other.blocks_.size());
  for (size_t k = 0; k < blocks.size(); ++k) {
    const size_t capacity = k == 0 ? other.firstCapacity_ : kBlockSize;
    blocks[k].items = std::make_unique_for_overwrite<TRecordListItem[]>(capacity);
    std::memcpy(blocks[k].items.get(), other.blocks_[k].items.get(),
                capacity * sizeof(TRecordListItem));
    blocks[k].head = other.blocks_[k].head;
  }
  blocks_ = std::move(blocks);
  size_ = other.size_;
  firstCapacity_ = other.firstCapacity_;
}

void TRecordList::push_back(const TRecordListItem& item) {
  const size_t k = size_ >> kBlockShift;
  if (k == 0) {
    if (blocks_.empty()) blocks_.emplace_back();
    if (size_ == firstCapacity_) {
      // The only block grows by doubling up to a whole block; its head is 0.
      const size_t capacity = std::min(kBlockSize, std::max<size_t>(8, 2 * firstCapacity_));
      auto items = std::make_unique_for_overwrite<TRecordListItem[]>(capacity);
      if (size_ > 0) std::memcpy(items.get(), blocks_[0].items.get(), size_ * sizeof(item));
      blocks_[0].items = std::move(items);
      firstCapacity_ = capacity;
    }
  } else if (k == blocks_.size()) {
    blocks_.push_back({std::make_unique_for_overwrite<TRecordListItem[]>(kBlockSize), 0});
  }
  blocks_[k].At(size_ & kMask) = item;
  ++size_;
}

void TRecordList::TBlock::MoveUp(size_t from, size_t count) {
  // Contiguous runs of slots, last first, so that no item is overwritten before it moves.
  while (count > 0) {
    const size_t sourceEnd = ((head + from + count - 1) & kMask) + 1;
    const size_t targetEnd = ((head + from + count) & kMask) + 1;
    const size_t n = std::min({count, sourceEnd, targetEnd});
    std::memmove(&items[targetEnd - n], &items[sourceEnd - n], n * sizeof(TRecordListItem));
    count -= n;
  }
}

void TRecordList::TBlock::MoveDown(size_t from, size_t count) {
  for (size_t done = 0; done < count;) {
    const size_t source = (head + from + done) & kMask;
    const size_t target = (head + from + done - 1) & kMask;
    const size_t n = std::min({count - done, kBlockSize - source, kBlockSize - target});
    std::memmove(&items[target], &items[source], n * sizeof(TRecordListItem));
    done += n;
  }
}

TRecordList::iterator TRecordList::insert(const_iterator at, const TRecordListItem& item) {
  const auto p = static_cast<size_t>(at.Index());
  push_back(item);  // the room at the end; for p < size the items after p move into it
  if (p + 1 == size_) return {this, static_cast<difference_type>(p)};
  const size_t k = p >> kBlockShift;
  // Every later block turns one slot back and takes the last item of the block before it.
  for (size_t m = blocks_.size() - 1; m > k; --m) {
    TBlock& block = blocks_[m];
    block.head = (block.head - 1) & kMask;
    block.At(0) = blocks_[m - 1].At(kMask);
  }
  // Block k's last item has moved on (or is the room): its shorter side moves by one.
  TBlock& block = blocks_[k];
  const size_t j = p & kMask;
  const size_t count = BlockCount(k);
  if ((k > 0 || firstCapacity_ == kBlockSize) && j < count / 2) {
    block.head = (block.head - 1) & kMask;
    block.MoveDown(1, j);
  } else {
    block.MoveUp(j, count - 1 - j);
  }
  block.At(j) = item;
  return {this, static_cast<difference_type>(p)};
}

TRecordList::iterator TRecordList::erase(const_iterator at) {
  const auto p = static_cast<size_t>(at.Index());
  const size_t k = p >> kBlockShift;
  const size_t j = p & kMask;
  TBlock& block = blocks_[k];
  const size_t count = BlockCount(k);
  // The shorter side of the item closes the gap; block k's last slot is then free.
  if ((k > 0 || firstCapacity_ == kBlockSize) && j < count / 2) {
    block.MoveUp(0, j);
    block.head = (block.head + 1) & kMask;
  } else {
    block.MoveDown(j + 1, count - 1 - j);
  }
  // Every later block gives its first item to the end of the block before it.
  for (size_t m = k + 1; m < blocks_.size(); ++m) {
    blocks_[m - 1].At(kMask) = blocks_[m].At(0);
    blocks_[m].head = (blocks_[m].head + 1) & kMask;
  }
  --size_;
  if (blocks_.size() > 1 && size_ == (blocks_.size() - 1) << kBlockShift) blocks_.pop_back();
  return {this, static_cast<difference_type>(p)};
}

void TRecordList::clear() {
  blocks_.clear();
  size_ = 0;
  firstCapacity_ = 0;
}

bool operator==(const TRecordList& a, const TRecordList& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace tessdb
