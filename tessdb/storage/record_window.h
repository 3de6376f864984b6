// TRecordWindow: the decoded images of a run of records of one list, kept between record reads
// so that a walk through a list neither takes the file lock nor decodes for every record.
//
// A window holds the records at positions first .. first + count - 1 of the list it was filled
// from, each as an image of its data area in which the non-blob fields are decoded (nothing else
// of the image is read, and it need not hold the other bytes), and the table's change counter
// in the file and in the loaded header when it was filled (under the lock). A record is found in
// it only while both counters read the same: every change of the table, by this process or by
// another, raises the counter, so the first read after a change misses and reads the file.
//
// The window follows the walk: a miss just past its end reads on twice as many records as the
// fill before (at most kMaxFillRecords) and adds them to the window while it stays within
// kMaxWindowBytes of images, so that a walk through a small table is kept whole for the next
// walk; any other miss starts a new window of one record. The window is the table's only cache
// of records: its size is bounded whatever the size of the table.
#pragma once

#include <cstdint>
#include <vector>

#include "tessdb/storage/record_list.h"

namespace tessdb {

constexpr int64_t kMaxWindowBytes = 1024 * 1024;
constexpr int kMaxFillRecords = 512;

class TRecordWindow {
 public:
  // The image of the record at position of list, or nullptr when the window does not hold it or
  // was filled at other counters.
  const uint8_t* Find(const TRecordList& list, int position, uint32_t fileCounter,
                      uint32_t headerCounter) const {
    const int i = position - first_;
    if (i < 0 || i >= static_cast<int>(items_.size()) || fileCounter != fileCounter_ ||
        headerCounter != headerCounter_ || position >= static_cast<int>(list.size()) ||
        !(list[static_cast<size_t>(position)] == items_[static_cast<size_t>(i)])) {
      return nullptr;
    }
    return images_.data() + static_cast<size_t>(i) * static_cast<size_t>(recordSize_);
  }
  // How many records a fill starting at position should read (at least 1, at most what is left
  // of the list).
  int FillLength(const TRecordList& list, int position, int32_t recordSize) const;
  // Starts a fill of count records from position of list, after the window's records when it
  // goes on from them at the same counters and stays within its bound, else in a new window;
  // Image(i) is then where record position + i goes. Finish with the number of images filled.
  void BeginFill(const TRecordList& list, int position, int count, int32_t recordSize,
                 uint32_t fileCounter, uint32_t headerCounter);
  uint8_t* Image(int i) {
    return images_.data() + static_cast<size_t>(fillStart_ + i) * static_cast<size_t>(recordSize_);
  }
  void FinishFill(int filled);
  void Clear();

 private:
  std::vector<uint8_t> images_;
  std::vector<TRecordListItem> items_;  // the list items the images are of
  int first_ = 0;
  int fillStart_ = 0;  // index of the first image of the fill under way
  int lastFill_ = 0;   // records the last fill read
  int32_t recordSize_ = 0;
  uint32_t fileCounter_ = 0;
  uint32_t headerCounter_ = 0;
};

}  // namespace tessdb
