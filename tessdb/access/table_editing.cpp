// TTessTable: posting inserts and edits, deleting, and following the table level's change
// notifications in the view.
#include <algorithm>

#include "tessdb/access/database.h"
#include "tessdb/access/tess_table.h"

namespace tessdb {

// Writes the work buffer to the table. An insert appends a record, an edit rewrites the record
// under the cursor, and any other state writes nothing. The table's callbacks report each index
// position the record takes, so the view list keeps up without being reloaded.
void TTessTable::InternalPost() {
  // The change notifications move records in the view: it is taken before the change.
  EnsureView();
  TRecordBuffer& buffer = WorkBuffer();
  TFieldBuffers& buffers = DescribeBuffer(buffer);
  if (State() == dsInsert) {
    // A view in physical order needs no index positions: inside a transaction the table may
    // place a run of appends in its indexes together.
    tableIO_->AppendRecord(
        buffers, /*flush=*/false,
        [this](int indexNo, int position, const TRecordListItem& item) {
          AppendNotification(indexNo, position, item);
        },
        /*mayDeferIndexes=*/indexNumber_ < 0 && Database() != nullptr &&
            Database()->InTransaction());
  } else if (State() == dsEdit) {
    // An edit with no current record, or with a view entry that maps to no physical record,
    // returns without writing.
    if (currentPosition_ < 0 || currentPosition_ >= RecordCount()) return;
    const int physical = tableIO_->ToPhysicalPosition(viewList_, currentPosition_);
    if (physical < 0) return;
    // Blobs nobody wrote keep their stored bytes: only changed ones are encoded again.
    for (int f = 0; f < buffers.Count(); ++f) {
      const TField* field = FieldOfNumber(f + 1);
      if (field != nullptr && field->IsBlob()) buffers[f].SetActive(field->Modified());
    }
    try {
      tableIO_->ModifyRecord(
          buffers, physical,
          [this](int indexNo, int oldPosition, int newPosition) {
            ModifyNotification(indexNo, oldPosition, newPosition);
          },
          /*flush=*/false);
    } catch (...) {
      // On failure every field's buffer is made active again, as on success, so the next post
      // starts with all buffers written.
      for (int f = 0; f < buffers.Count(); ++f) {
        if (FieldOfNumber(f + 1) != nullptr) buffers[f].SetActive(true);
      }
      throw;
    }
    for (int f = 0; f < buffers.Count(); ++f) {
      if (FieldOfNumber(f + 1) != nullptr) buffers[f].SetActive(true);
    }
  }
}

// Deletes the record under the cursor from the table and drops its view entry. The cursor keeps
// its position, which now holds the following record.
void TTessTable::InternalDelete() {
  EnsureView();
  if (currentPosition_ >= 0 && currentPosition_ < RecordCount()) {
    const int physical = tableIO_->ToPhysicalPosition(viewList_, currentPosition_);
    if (physical >= 0) {
      tableIO_->DeleteRecord(physical, /*flush=*/false);
      viewList_.erase(viewList_.begin() + currentPosition_);
    }
  }
  // After deleting the last entry the cursor is past the end, so it steps back one; an emptied
  // view leaves it at -1.
  if (currentPosition_ >= RecordCount()) --currentPosition_;
}

// Finds where the buffer's record belongs in the current view under the active index. An empty
// view gives 0, a search that ends before an entry gives that entry's position, and any other
// outcome gives the position after the entry.
int TTessTable::ViewInsertPosition(TRecordBuffer& buffer) {
  const TSearchResult found = tableIO_->SearchIndexBound(DescribeBuffer(buffer), viewList_, false,
                                                         0, /*firstMatch=*/false, indexNumber_);
  if (found.outcome == srEmpty) return 0;
  return found.outcome == srBefore ? found.position : found.position + 1;
}

void TTessTable::AppendNotification(int indexNo, int position, const TRecordListItem& item) {
  // Only reports from the index that orders the view matter. In physical order (index below 0) the
  // record simply goes at the end.
  if (indexNo != indexNumber_) return;
  if (indexNo < 0) {
    viewList_.push_back(item);
  } else if (!Filtered() && !rangeActive_) {
    // With no filter and no range the view holds the whole index, so the table's position applies
    // directly, clamped to the view's bounds.
    position = std::clamp(position, 0, RecordCount());
    viewList_.insert(viewList_.begin() + position, item);
    currentPosition_ = position;
  } else {
    // A filtered or ranged view holds only some of the index's entries, so the table's position
    // does not match it, and the view is searched for the record's place.
    const int at = ViewInsertPosition(WorkBuffer());
    viewList_.insert(viewList_.begin() + at, item);
    currentPosition_ = at;
  }
}

// Moves an edited record's view entry to the place its new key gives it in the active index. A
// view in physical order never moves entries.
void TTessTable::ModifyNotification(int indexNo, int oldPosition, int newPosition) {
  if (indexNo != indexNumber_ || indexNo < 0) return;
  if (!Filtered() && !rangeActive_) {
    if (oldPosition < 0 || oldPosition >= RecordCount()) return;
    // The new position still counts the record at its old place, and removing it shifts later
    // entries down by one. Example: moving from 2 to 5 removes entry 2, so the insert goes at 4.
    if (oldPosition < newPosition) --newPosition;
    newPosition = std::clamp(newPosition, 0, RecordCount() - 1);
    const TRecordListItem item = viewList_[static_cast<size_t>(oldPosition)];
    viewList_.erase(viewList_.begin() + oldPosition);
    viewList_.insert(viewList_.begin() + newPosition, item);
    currentPosition_ = newPosition;
  } else {
    // In a filtered or ranged view the table's positions do not apply, so the current entry is
    // taken out and put back where a search for the work buffer places it.
    if (currentPosition_ < 0 || currentPosition_ >= RecordCount()) return;
    const TRecordListItem item = viewList_[static_cast<size_t>(currentPosition_)];
    viewList_.erase(viewList_.begin() + currentPosition_);
    const int at = ViewInsertPosition(WorkBuffer());
    viewList_.insert(viewList_.begin() + at, item);
    currentPosition_ = at;
  }
}

}  // namespace tessdb
