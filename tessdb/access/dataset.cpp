/*
 * Runs the generic dataset life cycle on top of a derived class's record hooks (InternalOpen,
 * GetRecord, InternalPost and the rest). Opening creates the fields and one active record buffer,
 * and fetches the first record into it. First, Last, MoveBy and GotoBookmark each refill that same
 * buffer and update hasRecord_, bof_ and eof_. Insert, Edit, Post, Cancel and Delete move state_
 * between browse, edit and insert, then Resync the buffer with the cursor. Each change is
 * announced through DataEvent to the registered data sources, with before/after handlers fired
 * around it only when they are set.
 */
#include "tessdb/access/dataset.h"

#include <algorithm>

#include "tessdb/access/session_list.h"
#include "tessdb/core/exceptions.h"

namespace tessdb {
namespace {

// Message texts passed to DatabaseError by the checks below.
constexpr char kDataSetClosed[] = "Cannot perform this operation on a closed dataset";
constexpr char kDataSetOpen[] = "Cannot perform this operation on an open dataset";
constexpr char kDataSetReadOnly[] = "Cannot modify a read-only dataset";
constexpr char kNotEditing[] = "Dataset not in edit or insert mode";
constexpr char kDataSetEmpty[] = "Cannot perform this operation on an empty dataset";

}  // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
  // Iterates over a copy, so the loop stays valid even if detaching a source changes dataSources_.
  for (TDataSource* source : std::vector<TDataSource*>(dataSources_)) source->SetDataSet(nullptr);
}

void TDataSet::SetActive(bool active) {
  // Opening an open dataset or closing a closed one fires no events.
  if (active == Active()) return;
  if (active) {
    if (BeforeOpen) BeforeOpen(*this);
    OpenCursor();
    if (AfterOpen) AfterOpen(*this);
  } else {
    if (BeforeClose) BeforeClose(*this);
    // An edit or insert still pending is discarded, as closing never writes.
    CloseCursor();
    if (AfterClose) AfterClose(*this);
  }
}

void TDataSet::OpenCursor() {
  // dsOpening keeps Active() false while InternalOpen runs, so the Check* guards still see a
  // closed dataset.
  state_ = dsOpening;
  try {
    InternalOpen();
    activeBuffer_ = AllocRecordBuffer();
    state_ = dsBrowse;
    modified_ = false;
    InternalFirst();
    // InternalFirst leaves the cursor before the first record, so gmNext fetches record one; on an
    // empty table the fetch fails and both Bof and Eof end up true.
    hasRecord_ = Fetch(TGetMode::gmNext, false);
    bof_ = true;
    eof_ = !hasRecord_;
    DataEvent(TDataEvent::deActiveChange);
    OpenCompleted();
  } catch (...) {
    // Undoes everything done so far, then rethrows the original error.
    state_ = dsInactive;
    hasRecord_ = false;
    activeBuffer_.reset();
    try {
      InternalClose();
    } catch (...) {
      // The open's own error is the one to report; a failing clean-up must not replace it.
    }
    DestroyFields();
    throw;
  }
}

void TDataSet::CloseCursor() {
  // The flags are reset before InternalClose, so even a failing close leaves the dataset inactive;
  // the catch path still frees the buffer and fields and sends deActiveChange before rethrowing.
  state_ = dsInactive;
  hasRecord_ = false;
  bof_ = eof_ = true;
  modified_ = false;
  try {
    InternalClose();
  } catch (...) {
    activeBuffer_.reset();
    DestroyFields();
    DataEvent(TDataEvent::deActiveChange);
    throw;
  }
  activeBuffer_.reset();
  DestroyFields();
  DataEvent(TDataEvent::deActiveChange);
}

bool TDataSet::Fetch(TGetMode mode, bool doCheck) {
  // Only grOK counts as a record; grBOF, grEOF and grError all read as false.
  return GetRecord(*activeBuffer_, mode, doCheck) == TGetResult::grOK;
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(kDataSetClosed);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(kDataSetOpen);
}

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError(kDataSetReadOnly);
}

// Leaving for browse clears Modified; entering edit or insert clears every field's own modified
// flag before links hear deUpdateState.
void TDataSet::SetState(TDataSetState state) {
  if (state == state_) return;
  state_ = state;
  if (state == dsBrowse) modified_ = false;
  if (state == dsEdit || state == dsInsert) {
    for (const std::unique_ptr<TField>& field : fields_) field->SetModified(false);
  }
  DataEvent(TDataEvent::deUpdateState);
}

void TDataSet::DoBeforeScroll() {
  if (BeforeScroll) BeforeScroll(*this);
}

void TDataSet::DoAfterScroll() {
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::ClearWindow() {
  hasRecord_ = false;
  bof_ = eof_ = true;
}

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  InternalFirst();
  // gmNext after InternalFirst gives the first record; Last mirrors this with InternalLast and
  // gmPrior.
  hasRecord_ = Fetch(TGetMode::gmNext, false);
  bof_ = true;
  eof_ = !hasRecord_;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  InternalLast();
  hasRecord_ = Fetch(TGetMode::gmPrior, false);
  eof_ = true;
  bof_ = !hasRecord_;
  DataEvent(TDataEvent::deDataSetChange);
  DoAfterScroll();
}

void TDataSet::Next() {
  // At Eof nothing runs, not even CheckBrowseMode or the scroll events; Prior behaves the same at
  // Bof.
  if (!eof_) MoveBy(1);
}

void TDataSet::Prior() {
  if (!bof_) MoveBy(-1);
}

// Example: on record 1 of 3, MoveBy(5) fetches records 2 and 3, fails on the third step, sets Eof
// and returns 2; with no record it returns 0 but still fires both scroll events.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  DoBeforeScroll();
  int moved = 0;
  if (hasRecord_) {
    if (distance > 0) {
      while (moved < distance) {
        if (!Fetch(TGetMode::gmNext, false)) {
          eof_ = true;
          break;
        }
        ++moved;
        bof_ = false;
      }
    } else {
      while (moved > distance) {
        if (!Fetch(TGetMode::gmPrior, false)) {
          bof_ = true;
          break;
        }
        --moved;
        eof_ = false;
      }
    }
  }
  // Links get deDataSetScroll only when the cursor actually moved.
  if (moved != 0) DataEvent(TDataEvent::deDataSetScroll);
  DoAfterScroll();
  return moved;
}

void TDataSet::Resync(bool exact) {
  // The exact branch stops before the fallbacks; a found record clears both Bof and Eof, an empty
  // window sets both.
  if (Fetch(TGetMode::gmCurrent, false)) {
    hasRecord_ = true;
  } else if (exact) {
    DatabaseError(kRecordNotFound);
  } else if (Fetch(TGetMode::gmNext, false) || Fetch(TGetMode::gmPrior, false)) {
    hasRecord_ = true;
  } else {
    hasRecord_ = false;
  }
  bof_ = eof_ = !hasRecord_;
  DataEvent(TDataEvent::deDataSetChange);
}

TField* TDataSet::FindField(const std::string& name) const {
  for (const std::unique_ptr<TField>& field : fields_) {
    // First match wins when two fields share a name.
    if (SameName(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) const {
  TField* field = FindField(name);
  if (field == nullptr) DatabaseError(FormatMessage("Field '%s' not found", name));
  return *field;
}

void TDataSet::AddField(std::unique_ptr<TField> field) {
  // The index is the field's position in fields_, taken before the push.
  field->index_ = static_cast<int>(fields_.size());
  fields_.push_back(std::move(field));
}

TBookmark TDataSet::GetBookmark() const {
  CheckActive();
  // -1 marks an empty window.
  return hasRecord_ ? activeBuffer_->bookmark : -1;
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark);
  // Resync(true) reports kRecordNotFound when the bookmarked record no longer exists.
  Resync(true);
  DoAfterScroll();
}

bool TDataSet::BookmarkValid(TBookmark) const {
  // This base accepts any bookmark while the dataset is active.
  return Active();
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  // Sent before modified_ is read, so a deFieldChange raised in response still marks the record
  // modified and gets it posted.
  DataEvent(TDataEvent::deCheckBrowseMode);
  switch (state_) {
    case dsEdit:
    case dsInsert:
      if (modified_) {
        Post();
      } else {
        Cancel();
      }
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::BeginInsert(bool append) {
  CheckBrowseMode();
  CheckCanModify();
  if (BeforeInsert) BeforeInsert(*this);
  DoBeforeScroll();
  // Append moves the cursor to the end first and flags the buffer bfEOF; Insert flags it
  // bfInserted at the current position.
  if (append) InternalLast();
  InternalInitRecord(*activeBuffer_);
  activeBuffer_->flag = append ? TBookmarkFlag::bfEOF : TBookmarkFlag::bfInserted;
  SetState(dsInsert);
  modified_ = false;
  if (OnNewRecord) OnNewRecord(*this);
  // Cleared again after OnNewRecord, so default values set by the handler don't count as changes,
  // and an insert left untouched is cancelled rather than posted by CheckBrowseMode.
  modified_ = false;
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterInsert) AfterInsert(*this);
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsert(false);
}

void TDataSet::Append() {
  BeginInsert(true);
}

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckBrowseMode();
  CheckCanModify();
  // With no current record, editing becomes an insert.
  if (!hasRecord_) {
    Insert();
    return;
  }
  if (BeforeEdit) BeforeEdit(*this);
  InternalSetToRecord(*activeBuffer_);
  SetState(dsEdit);
  DataEvent(TDataEvent::deRecordChange);
  if (AfterEdit) AfterEdit(*this);
}

void TDataSet::Post() {
  // Post is also how set-key state ends: no write, just back to browse.
  if (state_ == dsSetKey) {
    DataEvent(TDataEvent::deCheckBrowseMode);
    SetState(dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
    return;
  }
  if (state_ != dsEdit && state_ != dsInsert) DatabaseError(kNotEditing);
  // Links hear deUpdateRecord before BeforePost and the write.
  DataEvent(TDataEvent::deUpdateRecord);
  if (BeforePost) BeforePost(*this);
  InternalPost();
  SetState(dsBrowse);
  // Reloads the written record, or a neighbour if it is no longer visible.
  Resync(false);
  if (AfterPost) AfterPost(*this);
}

void TDataSet::Cancel() {
  // In browse state Cancel does nothing and fires no events.
  if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey) return;
  if (BeforeCancel) BeforeCancel(*this);
  SetState(dsBrowse);
  Resync(false);
  if (AfterCancel) AfterCancel(*this);
}

void TDataSet::Delete() {
  CheckActive();
  // A pending insert was never stored, so deleting it just cancels it.
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  CheckCanModify();
  if (!hasRecord_) DatabaseError(kDataSetEmpty);
  DataEvent(TDataEvent::deCheckBrowseMode);
  if (BeforeDelete) BeforeDelete(*this);
  DoBeforeScroll();
  InternalDelete();
  SetState(dsBrowse);
  Resync(false);
  if (AfterDelete) AfterDelete(*this);
  DoAfterScroll();
}

void TDataSet::AppendRecord(const std::vector<std::string>& values) {
  BeginInsert(true);
  try {
    // Extra values are ignored; fields past the last value keep what InternalInitRecord gave them.
    // Any failure cancels the insert and rethrows.
    for (size_t i = 0; i < values.size() && i < fields_.size(); ++i) {
      fields_[i]->SetAsString(values[i]);
    }
    Post();
  } catch (...) {
    Cancel();
    throw;
  }
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  if (BeforeRefresh) BeforeRefresh(*this);
  // Points the cursor at the shown record first, so the Resync after the refresh lands on it when
  // it still exists.
  if (hasRecord_) InternalSetToRecord(*activeBuffer_);
  InternalRefresh();
  Resync(false);
  if (AfterRefresh) AfterRefresh(*this);
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
  // A field change only counts as a modification while editing or inserting.
  if (event == TDataEvent::deFieldChange && (state_ == dsEdit || state_ == dsInsert)) {
    modified_ = true;
  }
  for (TDataSource* source : std::vector<TDataSource*>(dataSources_)) {
    if (source->Enabled()) source->NotifyLinks(event, field);
  }
}

void TDataSet::AddDataSource(TDataSource& source) {
  if (std::find(dataSources_.begin(), dataSources_.end(), &source) == dataSources_.end()) {
    dataSources_.push_back(&source);
  }
}

void TDataSet::RemoveDataSource(TDataSource& source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), &source),
                     dataSources_.end());
}

bool TDataSet::IsLinkedTo(const TDataSet&) const {
  // This base has no master link, so it never reports one.
  return false;
}

}  // namespace tessdb
