/*
 * Binds a TTessTable to one table of its database, builds its fields and index definitions at
 * open, and maps the dataset cursor onto a view list copied from one of the table's lists. After
 * an open or First, the first record is read straight from the table without taking the view;
 * EnsureView takes it later and moves the cursor if the table's first record changed meanwhile.
 * GetRecord, RecNo and the filter scans work by position in viewList_, while bookmarks are record
 * numbers turned back into positions through ViewPositionOf. Refresh and reload rebuild the view
 * and put the cursor back on the same record number where it still shows. Remembered filter
 * results are kept by record number, keyed by filter text and the table's change counter.
 */
#include "tessdb/access/tess_table.h"

#include "tessdb/access/database.h"
#include "tessdb/access/session.h"
#include "tessdb/core/exceptions.h"

namespace tessdb {

TTessTable::TTessTable(TComponent* owner) : TTDEDataSet(owner) {}

TTessTable::~TTessTable() {
  BeginDestroy();
  try {
    Close();
  } catch (...) {
    // A destructor must not throw; the table's resources go with it whether or not Close failed.
  }
  masterLink_.SetDataSource(nullptr);
}

void TTessTable::SetDatabaseName(const std::string& name) {
  TTDBDataSet::SetDatabaseName(name);
  if (!Loading()) {
    tableName_.clear();
    indexName_.clear();
  }
}

void TTessTable::SetTableName(const std::string& name) {
  if (name == tableName_) return;
  // An unchanged name returns before the inactive check, so even an open table accepts it; outside
  // loading, a different name needs a closed table.
  if (!Loading()) CheckInactive();
  tableName_ = name;
}

void TTessTable::SetIndexName(const std::string& name) {
  indexName_ = name;
  // On a closed table only the name is stored; InternalOpen applies it through SelectIndex.
  if (!Active()) return;
  CheckBrowseMode();
  SelectIndex();
  LoadView();
  // LoadView replaced any narrowed list with the whole index, so a user range or a master link has
  // to be computed again over the new order.
  if (rangeActive_ || (masterLink_.ActiveDataSet() != nullptr && !masterFields_.empty())) {
    ComputeRange(false);
  }
  currentPosition_ = -1;
  First();
}

// --- Open and close -----------------------------------------------------------------------------

void TTessTable::InternalOpen() {
  OpenDatabase();
  TTessTableIO* tableIO = Database()->FindTableIO(tableName_);
  if (tableIO == nullptr) DatabaseError(FormatMessage("Table '%s' not found", tableName_));
  const TTessSession& session = Database()->Session();
  // The session's lock settings are passed on before the table is opened.
  tableIO->SetLockParameters(session.LockRetryCount(), session.LockWaitTime());
  tableIO->Open();
  tableIO_ = tableIO;
  viewList_.clear();
  // The view is not taken at open; the first GetRecord reads without it and EnsureView takes it on
  // first need.
  viewTaken_ = false;
  firstRecordNo_ = -1;
  currentPosition_ = -1;
  canModify_ = true;
  rangeActive_ = false;
  rangeFieldCount_ = 0;

  fieldDefs_.clear();
  const TTessFieldDefs& storedFields = tableIO_->FieldDefs();
  for (int f = 0; f < storedFields.Count(); ++f) {
    const auto type = static_cast<TFieldType>(storedFields[f].typeCode);
    // Only text buffer types keep their declared size; every other type is stored with size 0.
    const int32_t size = IsTextBufferType(type) ? storedFields[f].declaredSize : 0;
    fieldDefs_.push_back({storedFields[f].name, type, size});
    // Field numbers are 1-based (f + 1), matching FieldOfNumber and fieldOffsets_, which is
    // indexed by field number - 1.
    AddField(
        std::make_unique<TField>(*this, storedFields[f].name, type, fieldDefs_.back().size, f + 1));
  }
  indexDefs_.clear();
  for (const TTessIndexDef& index : tableIO_->IndexDefs()) {
    std::string fields;
    for (const int32_t fieldNo : index.keyFields) {
      // Key field numbers outside the stored fields are skipped; with stored fields a, b, c and
      // keyFields {0, 5, 2} the text is "a,c".
      if (fieldNo < 0 || fieldNo >= storedFields.Count()) continue;
      fields += (fields.empty() ? "" : ",") + storedFields[fieldNo].name;
    }
    indexDefs_.push_back({index.name, fields, index.options});
  }
  // SelectIndex needs tableIO_ set above; PrepareBuffers needs the fields just added.
  SelectIndex();
  PrepareBuffers(storedFields.Count());
}

void TTessTable::OpenCompleted() {
  // A master range can only be computed on an open table; the filter is activated last so it works
  // over that range.
  if (masterLink_.ActiveDataSet() != nullptr && !masterFields_.empty()) {
    ComputeRange(false);
    currentPosition_ = -1;
    First();
  }
  if (Filtered()) ActivateFilter();
}

void TTessTable::InternalClose() {
  TTessTableIO* tableIO = tableIO_;
  // tableIO_ is cleared before the table is closed, so the dataset no longer refers to it even
  // when Close throws.
  tableIO_ = nullptr;
  viewList_.clear();
  viewList_.shrink_to_fit();
  viewTaken_ = false;
  firstRecordNo_ = -1;
  FreeBuffers();
  searchBuffer_.reset();
  matches_.clear();
  matches_.shrink_to_fit();
  currentPosition_ = -1;
  canModify_ = false;
  rangeActive_ = false;
  rangeFieldCount_ = 0;
  try {
    if (tableIO != nullptr) tableIO->Close();
  } catch (...) {
    // The database is closed on both paths; a failure of the table's Close is raised again
    // afterwards.
    CloseDatabase();
    throw;
  }
  CloseDatabase();
}

void TTessTable::SelectIndex() {
  indexNumber_ = tableIO_->IndexDefs().IndexOf(indexName_);
  // An unknown or empty name gives -1, replaced by the primary index number.
  if (indexNumber_ < 0) indexNumber_ = tableIO_->PrimaryIndexNo();
}

void TTessTable::LoadView() {
  // Lists are numbered one above indexes: list 0 is physical order, index 0 is list 1.
  viewList_ = tableIO_->GetList(indexNumber_ + 1);
  viewTaken_ = true;
}

void TTessTable::EnsureView() {
  if (viewTaken_ || tableIO_ == nullptr) return;
  LoadView();
  // Another process may have changed the table between the read of the first record and now.
  if (currentPosition_ >= 0 && firstRecordNo_ >= 0 &&
      (viewList_.empty() || viewList_[0].recordNo != firstRecordNo_)) {
    // Only a cursor still on the first record read without the view is moved: to that record's new
    // position, or -1 when it no longer shows. ViewPositionOf returns at once here because
    // viewTaken_ is already set.
    currentPosition_ = ViewPositionOf(firstRecordNo_);
  }
  // Cleared so the check runs only once per taken view.
  firstRecordNo_ = -1;
}

int TTessTable::RecordCount() const {
  // Taking the view changes what the table shows, not what it is.
  const_cast<TTessTable*>(this)->EnsureView();
  return static_cast<int>(viewList_.size());
}

TRecordBuffer& TTessTable::SpareBuffer() {
  // Allocated on first use and freed at close.
  if (!searchBuffer_) searchBuffer_ = AllocRecordBuffer();
  return *searchBuffer_;
}

// --- Records ------------------------------------------------------------------------------------

TFieldBuffers& TTessTable::DescribeBuffer(TRecordBuffer& buffer) {
  // Built once and kept in buffer.fieldBuffers, one entry per stored field: an inactive owned
  // placeholder where no field exists, the buffer's blob for blob fields, otherwise a pointer into
  // the buffer's data at the field's offset.
  if (!buffer.fieldBuffers) {
    auto described = std::make_unique<TFieldBuffers>();
    const TTessFieldDefs& storedFields = tableIO_->FieldDefs();
    for (int f = 0; f < storedFields.Count(); ++f) {
      const auto type = static_cast<TFieldType>(storedFields[f].typeCode);
      const int32_t size = tableIO_->FieldSize(f);
      TField* field = FieldOfNumber(f + 1);
      if (field == nullptr) {
        described->AddOwned(type, size).SetActive(false);
      } else if (field->IsBlob()) {
        described->Add(buffer.Blob(f + 1), type, size);
      } else {
        described->Add(buffer.Data() + fieldOffsets_[static_cast<size_t>(f)], type, size);
      }
    }
    buffer.fieldBuffers = std::move(described);
  }
  return *buffer.fieldBuffers;
}

void TTessTable::ReadRecordAt(TRecordBuffer& buffer, int position) {
  // A position outside the view leaves the buffer untouched; RecordCount also takes the view.
  if (position < 0 || position >= RecordCount()) return;
  tableIO_->ReadRecord(DescribeBuffer(buffer), viewList_, position);
}

void TTessTable::ReadRecordFields(TRecordBuffer& buffer, int position,
                                  const std::vector<bool>& fields) {
  if (position < 0 || position >= RecordCount()) return;
  tableIO_->ReadRecord(DescribeBuffer(buffer), viewList_, position, &fields);
}

bool TTessTable::RememberMatches(const std::string& key, const std::vector<bool>& fields,
                                 bool fill) {
  // Any change of the table, by this process or another, changes its counter; and a table that
  // another process changed is not the one loaded. Either way the results are forgotten.
  const bool current = tableIO_->LoadedStateCurrent();
  // Results are reused only when the loaded state is current, they are not empty, the key matches
  // and the counter has not moved; a table with no records leaves them empty, so they are never
  // reused.
  if (current && !matches_.empty() && matchesKey_ == key &&
      matchesCounter_ == tableIO_->ChangeCounter()) {
    return true;
  }
  matches_.clear();
  if (!fill || !current) return false;
  // Physical order reads the file front to back. A record whose read or test fails stays not
  // known: the search raises that error only if it reaches the record, as it would have.
  const TRecordList& records = tableIO_->GetList(0);
  std::vector<int8_t> matches;
  for (const TRecordListItem& record : records) {
    const auto number = static_cast<size_t>(record.recordNo);
    // Sized to the highest record number + 1 and filled with -1, so numbers absent from the list
    // stay not known; record numbers 3 and 7 give eight entries.
    if (number >= matches.size()) matches.resize(number + 1, -1);
  }
  // Records are read into the filter buffer because TestRecord tests that buffer.
  TFieldBuffers& buffers = DescribeBuffer(*filterBuffer_);
  for (int p = 0; p < static_cast<int>(records.size()); ++p) {
    int8_t& match = matches[static_cast<size_t>(records[static_cast<size_t>(p)].recordNo)];
    try {
      tableIO_->ReadRecord(buffers, records, p, &fields);
      match = TestRecord() ? 1 : 0;
    } catch (const Exception&) {
      match = -1;
    }
  }
  matches_ = std::move(matches);
  matchesKey_ = key;
  // The counter is read after the fill, so the stored results belong to the table as it is now.
  matchesCounter_ = tableIO_->ChangeCounter();
  return true;
}

int TTessTable::RememberedMatch(int position) const {
  RecordCount();  // takes the view
  // Position must lie inside the view; it is not checked here.
  const auto number = static_cast<size_t>(viewList_[static_cast<size_t>(position)].recordNo);
  return number < matches_.size() ? matches_[number] : -1;
}

void TTessTable::BeginScan() {
  tableIO_->LockForReads();
}

void TTessTable::EndScan() {
  tableIO_->UnlockAfterReads();
}

TGetResult TTessTable::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) {
  // Only a forward read from before the first record, with no view taken, uses the one-item list;
  // firstRecordNo_ lets EnsureView check the cursor later.
  if (!viewTaken_ && mode == TGetMode::gmNext && currentPosition_ == -1) {
    // The first record (an open, First) needs no view: the table finds it without its lists.
    TRecordListItem first;
    if (!tableIO_->FirstListItem(indexNumber_ + 1, first)) return TGetResult::grEOF;
    const TRecordList one{first};
    tableIO_->ReadRecord(DescribeBuffer(buffer), one, 0);
    currentPosition_ = 0;
    firstRecordNo_ = first.recordNo;
    buffer.flag = TBookmarkFlag::bfCurrent;
    buffer.bookmark = first.recordNo;
    return TGetResult::grOK;
  }
  const int count = RecordCount();
  if (count <= 0) return TGetResult::grEOF;
  switch (mode) {
    case TGetMode::gmCurrent:
      if (currentPosition_ < 0 || currentPosition_ >= count) {
        if (doCheck) DatabaseError("No records");
        return TGetResult::grError;
      }
      break;
    case TGetMode::gmNext:
      // From -1 the first gmNext reaches position 0; with three records, position 2 gives EOF.
      if (currentPosition_ >= count - 1) return TGetResult::grEOF;
      ++currentPosition_;
      break;
    case TGetMode::gmPrior:
      if (currentPosition_ <= 0) return TGetResult::grBOF;
      // After InternalLast the cursor equals count, so Prior lands on count - 1; a cursor past a
      // view that has shrunk is first clamped to count.
      if (currentPosition_ > count) currentPosition_ = count;
      --currentPosition_;
      break;
  }
  ReadRecordAt(buffer, currentPosition_);
  buffer.flag = TBookmarkFlag::bfCurrent;
  buffer.bookmark = viewList_[static_cast<size_t>(currentPosition_)].recordNo;
  return TGetResult::grOK;
}

int TTessTable::RecNo() const {
  if (!Active()) return -1;
  // A cursor before the first record of a non-empty view reports 1.
  if (currentPosition_ == -1 && RecordCount() > 0) return 1;
  return currentPosition_ + 1;
}

void TTessTable::SetRecNo(int recNo) {
  CheckActive();
  // Numbers above the record count, and the current number, change nothing.
  if (recNo < 0 || recNo > RecordCount() || recNo == RecNo()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  currentPosition_ = recNo - 1;
  Resync(false);
  DoAfterScroll();
}

int TTessTable::ViewPositionOf(int32_t recordNo) const {
  RecordCount();  // takes the view
  if (tableIO_ == nullptr) return -1;
  return tableIO_->PositionInList(viewList_, indexNumber_ + 1, recordNo);
}

void TTessTable::InternalGotoBookmark(TBookmark bookmark) {
  const int position = ViewPositionOf(bookmark);
  if (position < 0) DatabaseError("Bookmark not found");
  currentPosition_ = position;
}

void TTessTable::InternalSetToRecord(TRecordBuffer& buffer) {
  const int position = ViewPositionOf(buffer.bookmark);
  // An unknown bookmark leaves the cursor where it is.
  if (position >= 0) currentPosition_ = position;
}

void TTessTable::SyncCursor() {
  TRecordBuffer* buffer = ActiveBuffer();
  if (buffer == nullptr) return;
  EnsureView();
  // The cursor agrees when its position is inside the view and the view's record there is the
  // buffer's bookmark.
  const bool agrees = currentPosition_ >= 0 && currentPosition_ < RecordCount() &&
                      viewList_[static_cast<size_t>(currentPosition_)].recordNo == buffer->bookmark;
  if (!agrees) InternalSetToRecord(*buffer);
}

void TTessTable::InternalRefresh() {
  EnsureView();
  // The current record number is saved before the view is replaced, or -1 when the cursor is off
  // the view.
  const int32_t current = currentPosition_ >= 0 && currentPosition_ < RecordCount()
                              ? viewList_[static_cast<size_t>(currentPosition_)].recordNo
                              : -1;
  SelectIndex();
  LoadView();
  if (rangeActive_) ComputeRange(true);
  if (Filtered()) {
    // A newly built filtered view always starts again at its first record.
    BuildFilteredView();
    return;
  }
  const int position = ViewPositionOf(current);
  // A record no longer shown leaves the cursor at its old index clamped to the last: position 4 in
  // a view now of three records becomes 2.
  currentPosition_ = position >= 0 ? position : std::min(currentPosition_, RecordCount() - 1);
}

void TTessTable::TableReloaded() {
  // A view not taken yet is taken from the reloaded lists.
  if (!Active() || !viewTaken_) return;
  const int32_t current = currentPosition_ >= 0 && currentPosition_ < RecordCount()
                              ? viewList_[static_cast<size_t>(currentPosition_)].recordNo
                              : -1;
  LoadView();
  if (rangeActive_) ComputeRange(true);
  if (Filtered()) BuildFilteredView();
  // A record no longer in the view leaves the cursor at -1.
  currentPosition_ = ViewPositionOf(current);
}

bool TTessTable::CanModify() const {
  // Modification needs an open table that is not read only, a database that is not read only, and
  // a file IO present whose connection and file are both writable.
  if (!canModify_ || readOnly_ || Database() == nullptr) return false;
  const TTessDatabase& database = *Database();
  if (database.ReadOnly()) return false;
  const TTessDBFileIO* fileIO = database.FileIO();
  return fileIO != nullptr && !fileIO->ReadOnly() && !fileIO->FileIsReadOnly();
}

}  // namespace tessdb
