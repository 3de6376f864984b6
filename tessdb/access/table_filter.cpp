// TTessTable: filtered views, Locate and Lookup.
#include <cstdint>

#include "tessdb/access/database.h"
#include "tessdb/access/program_hooks.h"
#include "tessdb/access/session.h"
#include "tessdb/access/tess_table.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/storage/value_compare.h"

namespace tessdb {
namespace {

// Splits a name list on semicolons and trims spaces from both ends of each name. Empty pieces are
// kept, so "A;;B" gives three names and an empty list gives one empty name.
std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> list;
  std::string current;
  for (const char c : names) {
    if (c == ';') {
      list.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  list.push_back(current);
  for (std::string& name : list) {
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
  }
  return list;
}

// Text types are the ones whose matching depends on the case rule, so an index used for them must
// share the search's case setting.
bool IsTextKey(TFieldType type) {
  return type == ftString || type == ftFixedChar || type == ftWideString;
}

}  // namespace

// Rebuilds the view so it holds only the records that pass OnFilterRecord and the filter
// expression. Each record is tested in filter state on the spare buffer. The cursor ends at -1
// whether or not the build succeeds, so callers must position it afterwards.
void TTessTable::BuildFilteredView() {
  EnsureView();
  const bool hourGlass = Database() != nullptr && Database()->Session().SQLHourGlass();
  const TDataSetState previous = State();
  if (hourGlass) ShowBusyCursor(true);
  try {
    // Parsing again makes the parser's nodes match the current filter text before PrepareTest
    // inspects them.
    if (!Filter().empty()) parser_->Parse(Filter());
    PrepareTest();
    BeginFilterState(SpareBuffer());
    const int count = RecordCount();
    TRecordList passed;
    passed.reserve(viewList_.size());
    TScanScope scan(*this);
    int partlyRead = -1;  // the last record read only in part
    for (int i = 0; i < count; ++i) {
      currentPosition_ = i;
      // A record that was read only in its tested fields is remembered, so the spare buffer can be
      // completed after the loop.
      partlyRead = ReadForTest(i) ? -1 : i;
      if (TestRecord()) passed.push_back(viewList_[static_cast<size_t>(i)]);
      if (OnFilterProgress) {
        // Progress is worked out in 64 bits because i * 100 would go beyond a 32-bit int's range
        // for about 22 million records or more. Example: record 49 of 200 reports 24.
        OnFilterProgress(*this, static_cast<int>(static_cast<int64_t>(i) * 100 / count));
      }
    }
    // The spare buffer ends up holding the whole of the last record, as a full read leaves it.
    if (partlyRead >= 0) ReadRecordAt(*filterBuffer_, partlyRead);
    // The view is replaced only when some record failed the test; if every record passed, it is
    // left as it is.
    if (passed.size() != viewList_.size()) viewList_ = std::move(passed);
  } catch (...) {
    if (hourGlass) ShowBusyCursor(false);
    if (State() == dsFilter) EndFilterState(previous);
    currentPosition_ = -1;
    throw;
  }
  if (hourGlass) ShowBusyCursor(false);
  if (State() == dsFilter) EndFilterState(previous);
  currentPosition_ = -1;
}

// Builds the filtered view and moves to the first record. The first record is sought even after a
// failure, so the cursor is not left at -1.
void TTessTable::ActivateFilter() {
  try {
    BuildFilteredView();
  } catch (...) {
    try {
      First();
    } catch (...) {
      // Positioning is best effort here: the filter's own error is the one to report.
    }
    throw;
  }
  First();
}

// Drops the filter by reloading the full view of the selected index.
void TTessTable::DeactivateFilter() {
  SelectIndex();
  LoadView();
  // A master range stays in force: dropping the filter must not show records outside it.
  if (rangeActive_) ComputeRange(true);
  currentPosition_ = -1;
  First();
}

// Turns a semicolon list of names into fields. FieldByName decides what happens with an unknown
// name.
std::vector<TField*> TTessTable::FieldList(const std::string& names) const {
  std::vector<TField*> fields;
  for (const std::string& name : SplitNames(names)) fields.push_back(&FieldByName(name));
  return fields;
}

// Returns the view position of the first record whose key fields equal the given values, or -1 if
// none do. The values are written into the buffer as field text while in filter state. An index
// with matching fields is searched directly; without one, every view record is compared field by
// field. On a match the buffer holds the record, with its record number as the bookmark.
int TTessTable::LocateRecord(const std::vector<TField*>& keyFields,
                             const std::vector<std::string>& values, TLocateOptions options,
                             TRecordBuffer& buffer) {
  CheckBrowseMode();
  const bool caseInsensitive = (options & loCaseInsensitive) != 0;
  const bool partial = (options & loPartialKey) != 0;
  InternalInitRecord(buffer);
  const TDataSetState previous = State();
  BeginFilterState(buffer);
  int match = -1;
  try {
    bool textKey = false;
    for (size_t i = 0; i < keyFields.size(); ++i) {
      // A missing value is taken as empty text.
      const std::string value = i < values.size() ? values[i] : std::string();
      keyFields[i]->SetAsString(value);
      textKey = textKey || IsTextKey(keyFields[i]->DataType());
    }
    // An index whose fields are exactly the key fields, in order (and, for text keys, whose
    // case rule matches the search's).
    int indexNo = -1;
    const TTessIndexDefs& indexes = tableIO_->IndexDefs();
    for (int i = 0; i < indexes.Count() && indexNo < 0; ++i) {
      const bool indexCaseInsensitive = (indexes[i].options & tiCaseInsensitive) != 0;
      if (textKey && indexCaseInsensitive != caseInsensitive) continue;
      if (indexes[i].keyFields.size() != keyFields.size()) continue;
      bool same = true;
      for (size_t k = 0; k < keyFields.size(); ++k) {
        // An index stores its key fields as zero-based field numbers, so one is taken off FieldNo.
        same = same && indexes[i].keyFields[k] == keyFields[k]->FieldNo() - 1;
      }
      if (same) indexNo = i;
    }
    if (indexNo >= 0) {
      const TRecordList& list = tableIO_->GetList(indexNo + 1);
      const TSearchResult found = tableIO_->SearchIndex(
          DescribeBuffer(buffer), list, partial, static_cast<int>(keyFields.size()), indexNo);
      if (found.outcome == srFound) {
        // The index hit is mapped back to the view. A record that lies outside a filtered or
        // ranged view gives no match.
        const int position = ViewPositionOf(list[static_cast<size_t>(found.position)].recordNo);
        if (position >= 0 && position < RecordCount()) match = position;
      }
    } else {
      // Without a suitable index the records are scanned in view order, so the match found is the
      // earliest one in the view.
      TMemoryStream stored;
      for (int p = 0; p < RecordCount() && match < 0; ++p) {
        bool equal = true;
        for (const TField* field : keyFields) {
          tableIO_->ReadFieldValue(stored, viewList_[static_cast<size_t>(p)].recordNo,
                                   field->FieldNo() - 1);
          const uint8_t* key;
          size_t keySize;
          std::string blobKey;
          if (field->IsBlob()) {
            blobKey = GetBlobText(*field);
            key = reinterpret_cast<const uint8_t*>(blobKey.c_str());
            // Blob keys are compared as text, and the size counts the terminating zero.
            keySize = blobKey.size() + 1;
          } else {
            key = buffer.Data() + fieldOffsets_[static_cast<size_t>(field->FieldNo() - 1)];
            keySize = static_cast<size_t>(field->DataSize());
          }
          if (CompareFieldValues(field->DataType(), key, keySize, stored.Memory(),
                                 static_cast<size_t>(stored.Size()), partial,
                                 caseInsensitive) != 0) {
            equal = false;
            break;
          }
        }
        if (equal) match = p;
      }
    }
    if (match >= 0) {
      ReadRecordAt(buffer, match);
      buffer.bookmark = viewList_[static_cast<size_t>(match)].recordNo;
    }
  } catch (...) {
    EndFilterState(previous);
    throw;
  }
  EndFilterState(previous);
  return match;
}

bool TTessTable::Locate(const std::string& keyFields, const std::vector<std::string>& keyValues,
                        TLocateOptions options) {
  CheckActive();
  const std::vector<TField*> fields = FieldList(keyFields);
  DoBeforeScroll();
  // The spare buffer receives the found record, so the active record is not disturbed. The cursor
  // moves, and the after-scroll event fires, only on a match.
  const int match = LocateRecord(fields, keyValues, options, SpareBuffer());
  if (match < 0) return false;
  currentPosition_ = match;
  Resync(true);
  DoAfterScroll();
  return true;
}

// Returns the text of the result fields of the first record whose key fields match, or nullopt if
// none does, without moving the cursor. The results are read in filter state, so the fields read
// from the buffer that LocateRecord filled.
std::optional<std::vector<std::string>> TTessTable::Lookup(
    const std::string& keyFields, const std::vector<std::string>& keyValues,
    const std::string& resultFields) {
  CheckActive();
  const std::vector<TField*> fields = FieldList(keyFields);
  const std::vector<TField*> results = FieldList(resultFields);
  TRecordBuffer& buffer = SpareBuffer();
  // Lookup always matches whole keys and takes case into account.
  if (LocateRecord(fields, keyValues, 0, buffer) < 0) return std::nullopt;
  std::vector<std::string> values;
  const TDataSetState previous = State();
  BeginFilterState(buffer);
  try {
    for (const TField* field : results) values.push_back(field->AsString());
  } catch (...) {
    EndFilterState(previous);
    throw;
  }
  EndFilterState(previous);
  return values;
}

}  // namespace tessdb
