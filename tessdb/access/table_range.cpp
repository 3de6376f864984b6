// TTessTable: master/detail ranges.
#include <vector>

#include "tessdb/access/tess_table.h"
#include "tessdb/core/exceptions.h"

namespace tessdb {

// Any change to the master's data, position or active state makes the detail recompute its range.
void TTessTable::TMasterLink::DataEvent(TDataEvent event, TField*) {
  switch (event) {
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deActiveChange:
      table_.MasterChanged();
      break;
    default:
      break;
  }
}

// Follows the master chain through each master's own link and returns true if it reaches the given
// dataset.
bool TTessTable::IsLinkedTo(const TDataSet& dataSet) const {
  const TDataSource* source = masterLink_.DataSource();
  const TDataSet* master = source != nullptr ? source->DataSet() : nullptr;
  if (master == nullptr) return false;
  return master == &dataSet || master->IsLinkedTo(dataSet);
}

// Refuses a master that is this table or already depends on it, since change events would then
// loop.
void TTessTable::SetMasterSource(TDataSource* source) {
  if (source != nullptr && source->DataSet() != nullptr &&
      (source->DataSet() == this || source->DataSet()->IsLinkedTo(*this))) {
    DatabaseError("Circular datalinks are not allowed");
  }
  masterLink_.SetDataSource(source);
}

void TTessTable::SetMasterFields(const std::string& fields) {
  masterFields_ = fields;
  MasterChanged();
}

// Applies the master/detail range again while browsing. With a master and master fields, the range
// comes from the master's current record; with either one missing, a range in force is dropped.
void TTessTable::MasterChanged() {
  if (!Active() || State() != dsBrowse) return;
  TDataSet* master = masterLink_.ActiveDataSet();
  if (master != nullptr && !masterFields_.empty()) {
    // Without an index there is nothing to take a range from: the detail stays as it is.
    if (master->State() != dsBrowse || indexNumber_ < 0) return;
    ComputeRange(false);
    currentPosition_ = -1;
    First();
  } else if (rangeActive_) {
    MasterDisabled();
  }
}

// Restores the unranged view of the selected index, filters it again if a filter is set, and moves
// to the first record.
void TTessTable::MasterDisabled() {
  SelectIndex();
  LoadView();
  currentPosition_ = -1;
  rangeActive_ = false;
  rangeFieldCount_ = 0;
  if (Filtered()) BuildFilteredView();
  First();
}

// Limits the view to the entries of the active index whose leading keys equal the master's fields.
// With overView false, the low and high key buffers are first filled from the master's current
// record and the whole index list is searched. With overView true, the key buffers as they stand
// narrow the current view.
void TTessTable::ComputeRange(bool overView) {
  EnsureView();
  if (indexNumber_ < 0) {
    if (overView) DatabaseError("No index currently active");
    return;
  }
  TDataSet* master = masterLink_.ActiveDataSet();
  const TTessIndexDef& index = tableIO_->IndexDefs()[indexNumber_];
  if (!overView) {
    if (master == nullptr) return;
    // A filter is switched off before the range replaces the view.
    if (Filtered()) SetFiltered(false);
    std::vector<TField*> masterFields;
    // Parses masterFields_ as semicolon-separated names, removing every space and dropping empty
    // names.
    for (const std::string& name : [&] {
           std::vector<std::string> names;
           std::string current;
           for (const char c : masterFields_ + ";") {
             if (c == ';') {
               if (!current.empty()) names.push_back(current);
               current.clear();
             } else if (c != ' ') {
               current += c;
             }
           }
           return names;
         }()) {
      masterFields.push_back(&master->FieldByName(name));
    }
    const TDataSetState previous = State();
    SetState(dsSetKey);
    try {
      // Only as many fields as both lists hold are paired, in order: master field i fills the
      // index's i-th key field.
      const size_t count = std::min(masterFields.size(), index.keyFields.size());
      // Buffer 1 takes the low bound and buffer 2 the high bound. Both get the same values; the
      // search direction makes them differ.
      for (const int k : {1, 2}) {
        TRecordBuffer& key = *keyBuffers_[static_cast<size_t>(k)];
        InternalInitRecord(key);
        keyBuffer_ = &key;
        for (size_t i = 0; i < count; ++i) {
          TField* detail = FieldOfNumber(index.keyFields[i] + 1);
          if (detail == nullptr) continue;
          const TField& from = *masterFields[i];
          if (from.DataType() == detail->DataType() && !detail->IsBlob()) {
            // A master field of the same type is copied as raw data through a zeroed scratch area
            // of DataSize plus eight bytes. Other pairs, and blobs, go through text.
            std::vector<uint8_t> bytes(static_cast<size_t>(detail->DataSize()) + 8, 0);
            if (from.GetData(bytes.data())) detail->SetData(bytes.data());
          } else {
            detail->SetAsString(from.AsString());
          }
        }
      }
      rangeFieldCount_ = static_cast<int>(count);
    } catch (...) {
      keyBuffer_ = keyBuffers_[0].get();
      SetState(previous);
      throw;
    }
    keyBuffer_ = keyBuffers_[0].get();
    SetState(previous);
  }
  // The list is copied, so the view can be cleared and then refilled from it.
  const TRecordList list = overView ? viewList_ : tableIO_->GetList(indexNumber_ + 1);
  const TSearchResult low = tableIO_->SearchIndexBound(DescribeBuffer(*keyBuffers_[1]), list, false,
                                                       rangeFieldCount_, true, indexNumber_);
  const TSearchResult high = tableIO_->SearchIndexBound(
      DescribeBuffer(*keyBuffers_[2]), list, false, rangeFieldCount_, false, indexNumber_);
  // An empty list leaves both the view and the range flag as they were.
  if (low.outcome == srEmpty || high.outcome == srEmpty) return;
  // The low search finds the first matching entry and the high search the last. An outcome that
  // points just outside the run moves the bound inward. Example: low at 3 with srAfter and high at
  // 7 with srBefore keep entries 4 to 6.
  const int from = low.position + (low.outcome == srAfter ? 1 : 0);
  const int to = high.position - (high.outcome == srBefore ? 1 : 0);
  viewList_.clear();
  // When no entry matches, the view is left empty and the range still counts as active.
  if (from <= to) viewList_.assign(list.begin() + from, list.begin() + to + 1);
  rangeActive_ = true;
}

}  // namespace tessdb
