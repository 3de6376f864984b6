/*
 * Keeps a dataset's records in fixed-layout buffers and runs its filtering and searching.
 * PrepareBuffers gives each non-blob field an offset in the record data and allocates the key
 * buffers. Field reads and writes then copy bytes at those offsets in whichever buffer the current
 * state selects. Filtering works through the filter state: BeginFilterState points that state at a
 * chosen buffer, the parser reads fields through a field source bound to the offsets and that
 * buffer, and EndFilterState restores the earlier state. FindRecord scans from the cursor, reads
 * only the tested fields where it can, and reuses remembered matches.
 */
#include "tessdb/access/tde_dataset.h"

#include <cmath>
#include <cstring>

#include "platform/locale.h"
#include "tessdb/access/blob_stream.h"
#include "tessdb/access/database.h"
#include "tessdb/access/session.h"
#include "tessdb/access/session_list.h"
#include "tessdb/core/date_time.h"
#include "tessdb/core/exceptions.h"

namespace tessdb {
namespace {

constexpr char kNotEditing[] = "Dataset not in edit or insert mode";

// The dataset's fields as the filter parser sees them.
class TDataSetFieldSource : public TFilterFieldSource {
 public:
  // Holds references to the offsets and to the filter buffer pointer, so later layouts and filter
  // states are seen.
  TDataSetFieldSource(TTDEDataSet& dataSet, const std::vector<int32_t>& offsets,
                      TRecordBuffer*& filterBuffer)
      : dataSet_(dataSet), offsets_(offsets), filterBuffer_(filterBuffer) {}

  TFilterFieldInfo FieldByName(const std::string& name) override {
    const TField& field = dataSet_.FieldByName(name);
    return {field.DataType(), field.IsBlob(), field.Index()};
  }
  // Tells the parser where a field's bytes lie in the record data and how many there are.
  TFieldSlot FieldSlot(int fieldIndex) override {
    const TField& field = dataSet_.Fields(fieldIndex);
    return {offsets_[static_cast<size_t>(field.FieldNo() - 1)], field.DataSize()};
  }
  void BlobText(int fieldIndex, std::string& text) override {
    text = dataSet_.Fields(fieldIndex).AsString();
  }
  // Gives null when no filter buffer is set.
  const uint8_t* FilterRecordBuffer() override {
    return filterBuffer_ != nullptr ? filterBuffer_->Data() : nullptr;
  }

 private:
  TTDEDataSet& dataSet_;
  const std::vector<int32_t>& offsets_;
  TRecordBuffer*& filterBuffer_;
};

}  // namespace

TTDEDataSet::TTDEDataSet(TComponent* owner) : TTDBDataSet(owner) {
  fieldSource_ = std::make_unique<TDataSetFieldSource>(*this, fieldOffsets_, filterBuffer_);
  parser_ = std::make_unique<TFilterParser>(*fieldSource_);
}

TTDEDataSet::~TTDEDataSet() = default;

// Changes the medium type only while the dataset is inactive. The new type is passed on to a
// database of the same name if its session already has one.
void TTDEDataSet::SetMediumType(TTessDBMediumType mediumType) {
  if (mediumType == mediumType_) return;
  CheckInactive();
  mediumType_ = mediumType;
  if (TTessSession* session = Sessions().FindSession(SessionName())) {
    if (TTessDatabase* database = session->FindDatabase(DatabaseName())) {
      database->SetMediumType(mediumType);
    }
  }
}

bool TTDEDataSet::CanModify() const {
  return canModify_;
}

// Searches by one-based field number and gives null for a stored field that has no field object.
TField* TTDEDataSet::FieldOfNumber(int fieldNo) const {
  for (int i = 0; i < FieldCount(); ++i) {
    if (Fields(i).FieldNo() == fieldNo) return &Fields(i);
  }
  return nullptr;
}

// Gives each non-blob field an offset by summing data sizes in the order of the field list. Blob
// fields get a flag and the offset -1, and fields numbered beyond the stored count are skipped.
// Example: an int32 field 1, a blob field 2 and a double field 3 get offsets 0, -1 and 4, for 12
// bytes of data.
void TTDEDataSet::PrepareBuffers(int storedFieldCount) {
  const auto count = static_cast<size_t>(storedFieldCount);
  fieldOffsets_.assign(count, -1);
  blobFields_.assign(count, false);
  recordDataSize_ = 0;
  for (int i = 0; i < FieldCount(); ++i) {
    const TField& field = Fields(i);
    const auto slot = static_cast<size_t>(field.FieldNo() - 1);
    if (slot >= count) continue;
    if (field.IsBlob()) {
      blobFields_[slot] = true;
    } else {
      fieldOffsets_[slot] = recordDataSize_;
      recordDataSize_ += field.DataSize();
    }
  }
  // Key buffers are allocated after the layout is set, so they get the new size.
  for (std::unique_ptr<TRecordBuffer>& key : keyBuffers_) {
    key = AllocRecordBuffer();
    InternalInitRecord(*key);
  }
  keyBuffer_ = keyBuffers_[0].get();
}

void TTDEDataSet::FreeBuffers() {
  for (std::unique_ptr<TRecordBuffer>& key : keyBuffers_) key.reset();
  keyBuffer_ = nullptr;
  filterBuffer_ = nullptr;
}

std::unique_ptr<TRecordBuffer> TTDEDataSet::AllocRecordBuffer() {
  return std::make_unique<TRecordBuffer>(recordDataSize_, blobFields_);
}

void TTDEDataSet::InternalInitRecord(TRecordBuffer& buffer) {
  // A table of blob fields only has no record data, and no data pointer to clear.
  if (buffer.DataSize() > 0) std::memset(buffer.Data(), 0, static_cast<size_t>(buffer.DataSize()));
  // A new record gets today's date in date fields and the current time of day in time fields,
  // split from one rounded millisecond stamp. Date-time fields get the stamp kDateDelta days from
  // zero.
  const int64_t now = RoundToInt64(NowTimeStamp());
  const auto today = static_cast<int32_t>(now / kMsPerDay);
  const auto timeOfDay = static_cast<int32_t>(now % kMsPerDay);
  const double zeroStamp = static_cast<double>(kDateDelta) * kMsPerDay;
  for (int i = 0; i < FieldCount(); ++i) {
    const TField& field = Fields(i);
    if (field.IsBlob()) {
      if (TOptimBlobStream* blob = buffer.Blob(field.FieldNo())) blob->Clear();
      continue;
    }
    uint8_t* slot = buffer.Data() + fieldOffsets_[static_cast<size_t>(field.FieldNo() - 1)];
    switch (field.DataType()) {
      case ftDateTime:
        std::memcpy(slot, &zeroStamp, sizeof zeroStamp);
        break;
      case ftDate:
        std::memcpy(slot, &today, sizeof today);
        break;
      case ftTime:
        std::memcpy(slot, &timeOfDay, sizeof timeOfDay);
        break;
      default:
        break;
    }
  }
  // The buffer is marked as a fresh insert with no bookmark.
  buffer.bookmark = -1;
  buffer.flag = TBookmarkFlag::bfInserted;
}

// Picks the buffer that field access uses in the current state. Other states give null, and field
// reads then return false.
TRecordBuffer* TTDEDataSet::GetActiveRecordBuffer() {
  switch (State()) {
    case dsBrowse:
      return ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
      return &WorkBuffer();
    case dsSetKey:
      return keyBuffer_;
    case dsFilter:
      return filterBuffer_;
    default:
      return nullptr;
  }
}

bool TTDEDataSet::GetFieldData(const TField& field, void* buffer) {
  TRecordBuffer* record = GetActiveRecordBuffer();
  if (record == nullptr) return false;
  // Blob fields have no slot in the record data and must be read through their blob stream.
  if (field.IsBlob()) throw EDatabaseError("General error");
  const int32_t offset = fieldOffsets_[static_cast<size_t>(field.FieldNo() - 1)];
  if (buffer != nullptr) {
    std::memcpy(buffer, record->Data() + offset, static_cast<size_t>(field.DataSize()));
  }
  return true;
}

// Writes a field's bytes into the current state's buffer and marks the field modified. Only the
// edit, insert, key, filter, calculated-field and new-value states may write.
void TTDEDataSet::SetFieldData(TField& field, const void* buffer) {
  const TDataSetState state = State();
  if (state != dsEdit && state != dsInsert && state != dsSetKey && state != dsFilter &&
      state != dsCalcFields && state != dsNewValue) {
    DatabaseError(kNotEditing);
  }
  TRecordBuffer* record = GetActiveRecordBuffer();
  if (record == nullptr) return;
  if (buffer != nullptr) {
    if (field.IsBlob()) throw EDatabaseError("General error");
    const int32_t offset = fieldOffsets_[static_cast<size_t>(field.FieldNo() - 1)];
    std::memcpy(record->Data() + offset, buffer, static_cast<size_t>(field.DataSize()));
    field.SetModified(true);
    DataEvent(TDataEvent::deFieldChange, &field);
  }
  if (state != dsCalcFields && state != dsFilter) DataEvent(TDataEvent::deFieldChange, &field);
}

// Returns a blob's content from the current state's buffer, or empty text when there is no buffer
// or no blob.
std::string TTDEDataSet::GetBlobText(const TField& field) {
  TRecordBuffer* record = GetActiveRecordBuffer();
  if (record == nullptr) return std::string();
  TOptimBlobStream* blob = record->Blob(field.FieldNo());
  if (blob == nullptr) return std::string();
  return blob->Content().ToString();
}

// Writes the text through a blob stream opened on the field in write mode.
void TTDEDataSet::SetBlobText(TField& field, const std::string& text) {
  TTessBlobStream stream(field, TBlobStreamMode::bmWrite);
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// --- Filtering and searching --------------------------------------------------------------------

void TTDEDataSet::SetFilter(const std::string& filter) {
  ApplyFilterChange(filter, filterOptions_);
}

void TTDEDataSet::SetFilterOptions(TFilterOptions options) {
  ApplyFilterChange(filter_, options);
}

// Checks and stores a new filter text and options, and rebuilds the view when the dataset is
// active and filtered and either of them changed. Parsing first means a bad filter throws before
// anything is stored. If the rebuild fails, the old filter text is put back and the error is
// rethrown.
void TTDEDataSet::ApplyFilterChange(const std::string& filter, TFilterOptions options) {
  const std::string old = filter_;
  bool changed = true;
  if (Active()) {
    CheckBrowseMode();
    if (!filter.empty()) parser_->Parse(filter);
    changed = filter != filter_ || options != filterOptions_;
  }
  filter_ = filter;
  filterOptions_ = options;
  if (changed && filtered_ && Active()) {
    try {
      DeactivateFilter();
      ActivateFilter();
    } catch (...) {
      filter_ = old;
      throw;
    }
  }
}

// An inactive dataset only records the flag. An active one switches its view and sets the flag
// only after the switch succeeds; First runs even when the flag did not change.
void TTDEDataSet::SetFiltered(bool filtered) {
  if (!Active()) {
    filtered_ = filtered;
    return;
  }
  CheckBrowseMode();
  if (filtered != filtered_) {
    if (filtered) {
      ActivateFilter();
    } else {
      DeactivateFilter();
    }
    filtered_ = filtered;
  }
  First();
}

// The OnFilterRecord handler runs first, and the expression is evaluated only if the handler
// accepted the record.
bool TTDEDataSet::TestRecord() {
  bool accept = true;
  if (OnFilterRecord) OnFilterRecord(*this, accept);
  if (accept && !filter_.empty()) accept = parser_->Evaluate(filterOptions_);
  return accept;
}

// Works out what a filter test must read. With an OnFilterRecord handler every field is read;
// otherwise only the fields the expression names. Results may be remembered only when the parsed
// expression has a root and calls no date function.
void TTDEDataSet::PrepareTest() {
  testReadsAll_ = static_cast<bool>(OnFilterRecord);
  testedFields_.assign(fieldOffsets_.size(), testReadsAll_);
  testRemembered_ = false;
  if (testReadsAll_ || filter_.empty()) return;
  // A filter that reads the clock may give another result at another time.
  const TExprNodes& nodes = parser_->Nodes();
  testRemembered_ = nodes.Root() != nullptr;
  for (size_t i = 0; i < nodes.Count(); ++i) {
    if (nodes[i].kind == enFunc && nodes[i].function == fnGetDate) testRemembered_ = false;
  }
  for (const int index : parser_->FieldIndexes()) {
    if (index < 0 || index >= FieldCount()) continue;
    const auto slot = static_cast<size_t>(Fields(index).FieldNo() - 1);
    if (slot < testedFields_.size()) testedFields_[slot] = true;
  }
}

// Returns true when the whole record was read; callers use this to tell whether the buffer still
// needs completing.
bool TTDEDataSet::ReadForTest(int position) {
  if (testReadsAll_) {
    ReadRecordAt(*filterBuffer_, position);
  } else {
    ReadRecordFields(*filterBuffer_, position, testedFields_);
  }
  return testReadsAll_;
}

void TTDEDataSet::BeginFilterState(TRecordBuffer& buffer) {
  filterBuffer_ = &buffer;
  SetState(dsFilter);
}

void TTDEDataSet::EndFilterState(TDataSetState previous) {
  SetState(previous);
}

// Moves the cursor to the next or previous record that passes the filter, starting from the
// cursor, or from one end when restart is set. If nothing passes, the cursor stays where it was;
// found_ holds the outcome, and after-scroll fires only on success.
bool TTDEDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  found_ = false;
  SyncCursor();
  const int count = RecordCount();
  int position;
  int last;
  int step;
  if (goForward) {
    // Example: going forward from position 4 in 10 records tests 5 to 9, while restart tests 0 to
    // 9.
    position = restart ? 0 : currentPosition_ + 1;
    last = count - 1;
    step = 1;
  } else {
    position = restart ? count - 1 : currentPosition_ - 1;
    last = 0;
    step = -1;
  }
  if (!filter_.empty()) parser_->Parse(filter_);
  PrepareTest();
  const int remembered = currentPosition_;
  const TDataSetState previous = State();
  BeginFilterState(WorkBuffer());
  try {
    TScanScope scan(*this);
    // A search that goes on from a found record tests the rest of the view in any case: the
    // table may then test all its records at once, in its cheapest order, and remember them.
    const std::string key = filter_ + '\0' + static_cast<char>(filterOptions_);
    const bool useRemembered = testRemembered_ && position >= 0 && position < count &&
                               RememberMatches(key, testedFields_, /*fill=*/!restart);
    int notFullyRead = -1;  // the last record tested without a whole read
    for (; goForward ? position <= last : position >= last; position += step) {
      currentPosition_ = position;
      const int known = useRemembered ? RememberedMatch(position) : -1;
      if (known >= 0) {
        // A remembered answer leaves the buffer unread, so that record counts as not fully read.
        notFullyRead = position;
        // A remembered value of 0 marks a record that fails the test.
        if (known == 0) continue;
        found_ = true;
        break;
      }
      notFullyRead = ReadForTest(position) ? -1 : position;
      if (TestRecord()) {
        found_ = true;
        break;
      }
    }
    // The buffer ends up holding the whole of the last record tested, as a full read leaves it.
    if (notFullyRead >= 0) ReadRecordAt(*filterBuffer_, notFullyRead);
  } catch (...) {
    EndFilterState(previous);
    currentPosition_ = remembered;
    try {
      Resync(false);
    } catch (...) {
      // The search's own error is the one to report; the view is resynchronised best effort.
    }
    throw;
  }
  EndFilterState(previous);
  if (!found_) currentPosition_ = remembered;
  Resync(true);
  if (found_) DoAfterScroll();
  return found_;
}

}  // namespace tessdb
