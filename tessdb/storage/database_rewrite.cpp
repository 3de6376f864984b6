#include "tessdb/storage/database_rewrite.h"

#include "platform/file_system.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/storage/field_buffers.h"
#include "tessdb/storage/integrity_check.h"
#include "tessdb/storage/table_io.h"

namespace tessdb {
namespace {

std::vector<TTableDefinition> TableDefinitions(TTessDBFileIO& source) {
  std::vector<TTableDefinition> tables;
  TTableHeaderBuffer buffer;
  for (int t = 0; t < source.TableCount(); ++t) {
    source.ReadTableHeader(t, buffer);
    const TTableHeader header = DecodeTableHeader(buffer);
    tables.push_back({header.name, header.fields, header.indexes});
  }
  return tables;
}

// Appends every live record of the source table to the same table of the new file, then gives
// it the source's auto-increment counter (deleted records keep their numbers used).
void CopyTable(TTessDBFileIO& source, TTessDBFileIO& copy, int tableNo, const std::string& name) {
  TTessTableIO from(source, name);
  TTessTableIO to(copy, name);
  from.Open();
  to.Open();
  TFieldBuffers buffers;
  for (int f = 0; f < from.FieldDefs().Count(); ++f) {
    buffers.AddOwned(static_cast<TFieldType>(from.FieldDefs()[f].typeCode), from.FieldSize(f));
  }
  const TRecordList& records = from.GetList(0);
  for (int position = 0; position < static_cast<int>(records.size()); ++position) {
    from.ReadRecord(buffers, records, position);
    try {
      to.CheckUnique(buffers);
    } catch (const EDatabaseError& error) {
      throw EDatabaseError("Table '" + name + "': " + error.Message());
    }
    to.AppendRecord(buffers, /*flush=*/false, nullptr);
  }
  to.Close();
  from.Close();
  TTableHeaderBuffer header;
  copy.ReadTableHeader(tableNo, header);
  TTableHeaderBuffer sourceHeader;
  source.ReadTableHeader(tableNo, sourceHeader);
  const int32_t counter = GetInt32(&sourceHeader[kThAutoIncValue]);
  if (counter > GetInt32(&header[kThAutoIncValue])) {
    PutInt32(&header[kThAutoIncValue], counter);
    copy.WriteTableHeader(tableNo, header);
  }
}

// Builds the whole new file at path, syncs and checks it; returns its size.
int64_t BuildCopy(TTessDBFileIO& source, const TNewDatabase& target, const std::string& path) {
  const std::vector<TTableDefinition> tables = TableDefinitions(source);
  {
    TMemoryStream image;
    CreateDatabase(image, target);
    for (const TTableDefinition& table : tables) AddTable(image, table);
    WriteNewFile(path, image);
  }
  TTessDBFileIO copy;
  copy.Open(path, mtDisk, /*readOnly=*/false, /*exclusive=*/true);
  if (target.encrypted && !copy.SetPassword(target.password)) {
    throw EDatabaseError("Access denied");
  }
  // Values are written at the level the file names, as every writer of it should.
  if (target.compressed) copy.CompressMgr().SetLevel(target.level);
  {
    // One change for the whole copy: one journal instead of one per record.
    TFileLockGuard lock(copy);
    copy.BeginChange(/*sync=*/false);
    try {
      for (size_t t = 0; t < tables.size(); ++t) {
        CopyTable(source, copy, static_cast<int>(t), tables[t].name);
      }
    } catch (...) {
      copy.RollbackChange();
      throw;
    }
    copy.CommitChange();
  }
  copy.Flush();
  const TIntegrityReport report = CheckIntegrity(copy, 1);
  if (!report.problems.empty()) {
    throw EDatabaseError("The rewritten database fails its check: " + report.problems.front());
  }
  return copy.FileSize();
}

void RemoveQuietly(const std::string& path) {
  try {
    platform::RemoveFile(path);
  } catch (const std::exception&) {
    // The stale file is removed by the next rewrite.
  }
}

}  // namespace

TNewDatabase SettingsOf(const TTessDBFileIO& fileIO, const std::string& password) {
  const TProcessingBlock& block = fileIO.ProcessingBlock();
  TNewDatabase settings;
  settings.compressed = block.compressed;
  settings.level = block.level;
  if (block.compressed) settings.compression = block.compression;
  settings.encrypted = block.encrypted;
  settings.mode = block.mode;
  settings.cipher = block.cipher;
  settings.verifyWrites = block.verifyWrites;
  settings.password = password;
  return settings;
}

std::string RewritePath(const std::string& fileName) {
  return fileName + "-rewrite";
}

TRewriteResult RewriteDatabase(TTessDBFileIO& source, const TNewDatabase& target) {
  const std::string fileName = source.FileName();
  if (!source.IsOpen() || source.MediumType() != mtDisk || !source.Exclusive() ||
      source.ReadOnly()) {
    throw EDatabaseError(FormatMessage(
        "Database file '%s' must be open exclusively for writing to be rewritten", fileName));
  }
  if (source.FileIsReadOnly()) {
    throw EDatabaseError(FormatMessage("Database file '%s' is read-only", fileName));
  }
  const std::string path = RewritePath(fileName);
  TRewriteResult result;
  {
    TFileLockGuard lock(source);
    result.oldSize = source.FileSize();
    // Left by a rewrite that died: no other can be running, as this one holds the file alone.
    for (const std::string& stale : {path, TRollbackJournal::PathOf(path)}) {
      try {
        platform::RemoveFile(stale);
      } catch (const platform::FileError& error) {
        throw EStreamError("Cannot remove file \"" + stale + "\". " + error.what());
      }
    }
    try {
      result.newSize = BuildCopy(source, target, path);
      platform::ReplaceFile(path, fileName);
    } catch (const platform::FileError& error) {
      RemoveQuietly(path);
      throw EStreamError("Cannot replace file \"" + fileName + "\". " + error.what());
    } catch (...) {
      RemoveQuietly(path);
      RemoveQuietly(TRollbackJournal::PathOf(path));
      throw;
    }
  }
  // Closed only after the rename: until then no other process could open the old file.
  source.Close();
  return result;
}

}  // namespace tessdb
