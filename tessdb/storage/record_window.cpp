/*
 * Fills and sizes the record window: FillLength picks how many records to read, BeginFill either
 * appends to the current window or restarts it and copies the list items, the caller writes each
 * image through Image(i), and FinishFill keeps only the items whose images were written.
 */
#include "tessdb/storage/record_window.h"

#include <algorithm>

namespace tessdb {

int TRecordWindow::FillLength(const TRecordList& list, int position, int32_t recordSize) const {
  const bool onward = !items_.empty() && position == first_ + static_cast<int>(items_.size());
  // Records whose images fit in kMaxWindowBytes, clamped to 1..kMaxFillRecords; a 4096-byte record
  // gives 256.
  const auto most = static_cast<int>(
      std::clamp<int64_t>(kMaxWindowBytes / std::max<int32_t>(recordSize, 1), 1, kMaxFillRecords));
  // Continuing just past the end doubles the last fill (0 counts as 1); any other position reads
  // one record.
  const int length = onward ? std::min(2 * std::max(lastFill_, 1), most) : 1;
  return std::max(1, std::min(length, static_cast<int>(list.size()) - position));
}

void TRecordWindow::BeginFill(const TRecordList& list, int position, int count, int32_t recordSize,
                              uint32_t fileCounter, uint32_t headerCounter) {
  const size_t kept = items_.size();
  const bool extend =
      kept > 0 && position == first_ + static_cast<int>(kept) && recordSize == recordSize_ &&
      fileCounter == fileCounter_ && headerCounter == headerCounter_ &&
      static_cast<int64_t>(kept + static_cast<size_t>(count)) * recordSize <= kMaxWindowBytes;
  if (!extend) {
    items_.clear();
    first_ = position;
    recordSize_ = recordSize;
    fileCounter_ = fileCounter;
    headerCounter_ = headerCounter;
  }
  fillStart_ = static_cast<int>(items_.size());
  lastFill_ = count;
  items_.insert(items_.end(), list.begin() + position, list.begin() + position + count);
  // The buffer only grows: a new window reuses it without clearing (every image is read whole).
  const size_t bytes = items_.size() * static_cast<size_t>(recordSize);
  if (images_.size() < bytes) images_.resize(bytes);
}

void TRecordWindow::FinishFill(int filled) {
  // Drops the items of unfilled images, so Find cannot return them.
  items_.resize(static_cast<size_t>(fillStart_ + filled));
}

void TRecordWindow::Clear() {
  items_.clear();
  images_.clear();
  images_.shrink_to_fit();
}

}  // namespace tessdb
