// Table storage speed on a catalog-like table: 100,000 models (vendor, model, width, height) in
// a Blowfish-encrypted database file with one index on the model. TessDB appends rows three ways
// (each row its own change, all rows in one transaction, each row synchronous), gives every row a
// new width in one transaction, loads the table, reads every record and searches the index for
// models; SQLite does the same work on the same rows in a file (autocommit and one transaction
// with synchronous=OFF, autocommit with synchronous=FULL, updates by rowid in one transaction, a
// full scan, an indexed lookup). Rates are rows (or searches) per second of
// wall-clock time; the ratios TessDB / SQLite follow the table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/rate_reporter.h"
#include "tessdb/core/stream.h"
#include "tessdb/storage/database_authoring.h"
#include "tessdb/storage/field_buffers.h"
#include "tessdb/storage/file_io.h"
#include "tessdb/storage/table_io.h"
#include "tests/tessdb/storage/temp_dir.h"

namespace {

using namespace tessdb;

// Full table size: the transaction append and modify forms, the filled files and every read
// benchmark use this many rows, and main's "(100,000)" label and load time assume it.
constexpr int kRows = 100000;
// Searches per timed iteration, so the search rates count searches, not passes.
constexpr int kSearches = 1000;
// Each row its own change costs a journal per row: fewer rows for those forms.
constexpr int kAutocommitRows = 10000;
// The synchronous forms append only the first 300 rows, since each row's commit waits on the disk.
constexpr int kSyncRows = 300;
// The generator picks a vendor by modulo over this list, and each model starts with the vendor's
// first three letters.
const char* const kVendors[] = {"Nokia",   "Motorola",  "Samsung",    "Siemens", "Sony Ericsson",
                                "Alcatel", "Panasonic", "Sagem",      "LG",      "Philips",
                                "Sharp",   "NEC",       "Mitsubishi", "Benq",    "Pantech"};

// One generated row, its members in the order of the table's four fields; Fill puts them in
// buffers 0 to 3.
struct TRow {
  std::string vendor;
  std::string model;
  int32_t width;
  int32_t height;
};

// Built once on first call from a fixed seed, so every benchmark and both engines see the same
// rows in the same order.
const std::vector<TRow>& Rows() {
  // Each row draws four numbers in turn (vendor, model, width, height); a braced list evaluates
  // left to right, so the order is fixed.
  static const std::vector<TRow> rows = [] {
    std::vector<TRow> result;
    std::mt19937 random(1);
    for (int i = 0; i < kRows; ++i) {
      const std::string vendor = kVendors[random() % std::size(kVendors)];
      // For "Samsung" the model is "Sam-" plus a number below 10,000,000, width lies in 96..495
      // and height in 64..563; the longest vendor has 13 characters and the longest model 11,
      // within the field sizes 30 and 40.
      result.push_back({vendor, vendor.substr(0, 3) + "-" + std::to_string(random() % 10000000),
                        static_cast<int32_t>(96 + random() % 400),
                        static_cast<int32_t>(64 + random() % 500)});
    }
    return result;
  }();
  return rows;
}

// The run's files, removed when the program ends.
std::string Folder() {
  // A function-local static, made on the first call, so every file of the run lands in one folder.
  static const tessdb::testing::TempDir folder;
  return folder.Path().string();
}

// Used both to create the encrypted file and to open it again.
const std::string kPassword = "catalog";

// Builds the whole database (encryption settings, table, index) as an image in memory, then writes
// it to a path that was cleared of any earlier file of that name.
std::string NewTessFile(const std::string& name) {
  const std::string path = Folder() + "/" + name;
  std::filesystem::remove(path);
  TMemoryStream image;
  TNewDatabase settings;
  settings.encrypted = true;
  settings.cipher = "Blowfish";
  settings.password = kPassword;
  CreateDatabase(image, settings);
  TTableDefinition table;
  table.name = "cellphoneconfig";
  // Field order must match the buffer indexes Fill writes: 0 vendor, 1 model, 2 width, 3 height.
  table.fields = {{"name", ftString, 30, 0},
                  {"model", ftString, 40, 0},
                  {"width", ftInteger, 0, 0},
                  {"height", ftInteger, 0, 0}};
  // The index key is field 1, the model, which BM_TessSearch fills before each search.
  table.indexes = {{"ByModel", 0, {1}, 0, 0}};
  AddTable(image, table);
  WriteNewFile(path, image);
  return path;
}

struct TTessTable {
  // The password is set before the table is opened, since the file was created encrypted with it.
  explicit TTessTable(const std::string& path) {
    fileIO.Open(path, mtDisk, false, false);
    fileIO.SetPassword(kPassword);
    table = std::make_unique<TTessTableIO>(fileIO, "cellphoneconfig");
    table->Open();
    // One owned buffer per field, in field order, so buffers[f] always has field f's type and
    // size.
    for (int f = 0; f < table->FieldDefs().Count(); ++f) {
      buffers.AddOwned(static_cast<TFieldType>(table->FieldDefs()[f].typeCode),
                       table->FieldSize(f));
    }
  }
  void Fill(const TRow& row) {
    buffers[0].SetText(row.vendor);
    buffers[1].SetText(row.model);
    buffers[2].Set(row.width);
    buffers[3].Set(row.height);
  }
  // Members are destroyed in reverse order, so table, built from fileIO, goes before fileIO.
  TTessDBFileIO fileIO;
  std::unique_ptr<TTessTableIO> table;
  TFieldBuffers buffers;
};

// The table every read benchmark uses, appended once.
const std::string& FilledTessFile() {
  // Filled once on first use, with each append its own change; every caller asks for it outside a
  // timed region.
  static const std::string path = [] {
    const std::string file = NewTessFile("models.tdb");
    TTessTable tess(file);
    for (const TRow& row : Rows()) {
      tess.Fill(row);
      tess.table->AppendRecord(tess.buffers, false, nullptr);
    }
    return file;
  }();
  return path;
}

// Appends count rows to a new file: each row its own change (autocommit), or all of them in one
// change (what a transaction does); synchronous syncs journal and file at every commit.
void TessAppendRows(benchmark::State& state, int count, bool transaction, bool synchronous) {
  for (auto _ : state) {
    // Creating and opening the file is untimed; only the appends and the commit are timed.
    state.PauseTiming();
    const std::string path = NewTessFile("append.tdb");
    {
      TTessTable tess(path);
      // Set before timing starts, so it applies to every commit in the loop.
      tess.fileIO.SetSynchronous(synchronous);
      state.ResumeTiming();
      if (transaction) {
        // Lock and BeginChange bracket all the appends, so they commit once; CommitChange then
        // Unlock undo them in reverse order.
        tess.fileIO.Lock();
        tess.fileIO.BeginChange(false);
      }
      for (int i = 0; i < count; ++i) {
        tess.Fill(Rows()[static_cast<size_t>(i)]);
        tess.table->AppendRecord(tess.buffers, false, nullptr);
      }
      if (transaction) {
        tess.fileIO.CommitChange();
        tess.fileIO.Unlock();
      }
      // Timing pauses before the closing brace, so closing the table and removing the file are
      // left out of the rate.
      state.PauseTiming();
    }
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  // Rows per second: with Iterations(1), one pass of count rows over its wall-clock time.
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_TessAppendAutocommit(benchmark::State& state) {
  TessAppendRows(state, kAutocommitRows, false, false);
}
void BM_TessAppendTransaction(benchmark::State& state) {
  TessAppendRows(state, kRows, true, false);
}
void BM_TessAppendSynchronous(benchmark::State& state) {
  TessAppendRows(state, kSyncRows, false, true);
}

// Each iteration opens the file afresh and builds list 1; the rate counts kRows per load, and main
// turns it back into milliseconds.
void BM_TessLoad(benchmark::State& state) {
  const std::string& path = FilledTessFile();
  for (auto _ : state) {
    TTessTable tess(path);
    benchmark::DoNotOptimize(tess.table->GetList(1).size());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_TessScan(benchmark::State& state) {
  // Opened once; each iteration reads every record through list 0.
  TTessTable tess(FilledTessFile());
  int64_t sum = 0;
  for (auto _ : state) {
    const TRecordList& list = tess.table->GetList(0);
    for (int p = 0; p < static_cast<int>(list.size()); ++p) {
      tess.table->ReadRecord(tess.buffers, list, p);
      // The width sum goes to DoNotOptimize, so the reads cannot be dropped.
      sum += tess.buffers[2].Get<int32_t>();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_TessSearch(benchmark::State& state) {
  TTessTable tess(FilledTessFile());
  // Same seed as BM_SqliteLookup, so both search the same sequence of models.
  std::mt19937 random(2);
  int found = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSearches; ++i) {
      // Only buffer 1, the model key, is set before each search.
      tess.buffers[1].SetText(Rows()[random() % kRows].model);
      found += tess.table->SearchIndex(tess.buffers, tess.table->GetList(1), false, 0, 0).outcome ==
               srFound;
    }
  }
  // Every model searched for comes from Rows(), so each search is expected to find it; with 3
  // iterations, found must be 3000.
  if (found != static_cast<int>(state.iterations()) * kSearches)
    state.SkipWithError("model not found");
  state.SetItemsProcessed(state.iterations() * kSearches);
}

// Gives every record of a copy of the filled table a new width, all in one transaction.
void BM_TessModifyTransaction(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh copy of the filled file each pass, so every pass starts from the original widths.
    const std::string path = Folder() + "/modify.tdb";
    std::filesystem::copy_file(FilledTessFile(), path,
                               std::filesystem::copy_options::overwrite_existing);
    {
      TTessTable tess(path);
      state.ResumeTiming();
      tess.fileIO.Lock();
      tess.fileIO.BeginChange(false);
      for (int i = 0; i < kRows; ++i) {
        // A copy of the row, so Rows() keeps its original width; each record gets that width plus
        // one, as in the SQLite form.
        TRow row = Rows()[static_cast<size_t>(i)];
        ++row.width;
        tess.Fill(row);
        tess.table->ModifyRecord(tess.buffers, i, nullptr, false);
      }
      tess.fileIO.CommitChange();
      tess.fileIO.Unlock();
      state.PauseTiming();
    }
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// sqlite3_open creates the file if it does not exist.
sqlite3* OpenSqlite(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  return db;
}

std::string NewSqliteFile(const std::string& name) {
  const std::string path = Folder() + "/" + name;
  std::filesystem::remove(path);
  sqlite3* db = OpenSqlite(path);
  // The same table, columns and model index as the TessDB file.
  sqlite3_exec(db,
               "CREATE TABLE cellphoneconfig(name TEXT, model TEXT, width INTEGER, height INTEGER);"
               "CREATE INDEX ByModel ON cellphoneconfig(model);",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return path;
}

void SqliteInsertRows(sqlite3* db, int count, bool transaction) {
  // Without BEGIN, each INSERT runs as its own autocommit transaction.
  if (transaction) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  // Prepared once and reused for every row: bind, step, reset.
  sqlite3_prepare_v2(db, "INSERT INTO cellphoneconfig VALUES(?,?,?,?)", -1, &insert, nullptr);
  for (int i = 0; i < count; ++i) {
    const TRow& row = Rows()[static_cast<size_t>(i)];
    // SQLITE_STATIC lets SQLite use the strings without copying them; they live in the static
    // Rows() vector.
    sqlite3_bind_text(insert, 1, row.vendor.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, row.model.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 3, row.width);
    sqlite3_bind_int(insert, 4, row.height);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (transaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void SqliteInsertAll(sqlite3* db) {
  SqliteInsertRows(db, kRows, true);
}

// Built once, all rows in one transaction, like FilledTessFile.
const std::string& FilledSqliteFile() {
  static const std::string path = [] {
    const std::string file = NewSqliteFile("models.sqlite");
    sqlite3* db = OpenSqlite(file);
    SqliteInsertAll(db);
    sqlite3_close(db);
    return file;
  }();
  return path;
}

// SQLite doing the same: synchronous=OFF survives a process death as our default does (its
// rollback journal, like ours); synchronous=FULL survives a power loss.
void SqliteInsertRowsBenchmark(benchmark::State& state, int count, bool transaction,
                               bool synchronous) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = NewSqliteFile("insert.sqlite");
    sqlite3* db = OpenSqlite(path);
    sqlite3_exec(db, synchronous ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF", nullptr,
                 nullptr, nullptr);
    state.ResumeTiming();
    SqliteInsertRows(db, count, transaction);
    // Closing the connection and removing the file are left out of the timing.
    state.PauseTiming();
    sqlite3_close(db);
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_SqliteAutocommit(benchmark::State& state) {
  SqliteInsertRowsBenchmark(state, kAutocommitRows, false, false);
}
void BM_SqliteTransaction(benchmark::State& state) {
  SqliteInsertRowsBenchmark(state, kRows, true, false);
}
void BM_SqliteSynchronous(benchmark::State& state) {
  SqliteInsertRowsBenchmark(state, kSyncRows, false, true);
}

void BM_SqliteModifyTransaction(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = Folder() + "/modify.sqlite";
    std::filesystem::copy_file(FilledSqliteFile(), path,
                               std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = OpenSqlite(path);
    // Same synchronous=OFF setting as the transaction insert form.
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE cellphoneconfig SET width = ? WHERE rowid = ?", -1, &update,
                       nullptr);
    for (int i = 0; i < kRows; ++i) {
      sqlite3_bind_int(update, 1, Rows()[static_cast<size_t>(i)].width + 1);
      // A new table numbers its rows 1, 2, ... in insert order, so rowid i+1 is Rows()[i].
      sqlite3_bind_int(update, 2, i + 1);
      sqlite3_step(update);
      sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    sqlite3_close(db);
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteScan(benchmark::State& state) {
  // The statement is prepared once; each iteration steps through all rows, then reset rewinds it
  // for the next pass.
  sqlite3* db = OpenSqlite(FilledSqliteFile());
  sqlite3_stmt* scan = nullptr;
  sqlite3_prepare_v2(db, "SELECT name, model, width, height FROM cellphoneconfig", -1, &scan,
                     nullptr);
  int64_t sum = 0;
  for (auto _ : state) {
    while (sqlite3_step(scan) == SQLITE_ROW) {
      // Fetching both text columns makes every row read all four fields, like the TessDB scan.
      benchmark::DoNotOptimize(sqlite3_column_text(scan, 0));
      benchmark::DoNotOptimize(sqlite3_column_text(scan, 1));
      sum += sqlite3_column_int(scan, 2) + sqlite3_column_int(scan, 3);
    }
    sqlite3_reset(scan);
  }
  benchmark::DoNotOptimize(sum);
  sqlite3_finalize(scan);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteLookup(benchmark::State& state) {
  sqlite3* db = OpenSqlite(FilledSqliteFile());
  sqlite3_stmt* lookup = nullptr;
  // Only the first row of each lookup is stepped; a search counts as found if it yields a row.
  sqlite3_prepare_v2(db, "SELECT rowid FROM cellphoneconfig WHERE model = ?", -1, &lookup, nullptr);
  std::mt19937 random(2);
  int found = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSearches; ++i) {
      sqlite3_bind_text(lookup, 1, Rows()[random() % kRows].model.c_str(), -1, SQLITE_STATIC);
      found += sqlite3_step(lookup) == SQLITE_ROW;
      sqlite3_reset(lookup);
    }
  }
  if (found != static_cast<int>(state.iterations()) * kSearches)
    state.SkipWithError("model not found");
  sqlite3_finalize(lookup);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kSearches);
}

// Write forms run exactly once; UseRealTime bases the items-per-second rate on wall-clock time.
BENCHMARK(BM_TessAppendAutocommit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteAutocommit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_TessAppendTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_TessAppendSynchronous)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteSynchronous)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_TessModifyTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SqliteModifyTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// Read forms leave the iteration count to the framework.
BENCHMARK(BM_TessLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TessScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TessSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteLookup)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reported names carry suffixes after '/', e.g. "BM_TessScan/real_time" gives "BM_TessScan"; a
// name without '/' stays whole.
std::string Base(const std::string& name) {
  return name.substr(0, name.find('/'));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::map<std::string, double> rates;
  // Rates keyed by base name, so the pair names below find them.
  for (const auto& [name, rate] : reporter.rates) rates[Base(name)] = rate;
  std::printf("\n%-28s %16s %16s %8s\n", "work", "TessDB per s", "SQLite per s", "ratio");
  // pairs and labels are parallel: index i of one labels index i of the other.
  const std::pair<const char*, const char*> pairs[] = {
      {"BM_TessAppendAutocommit", "BM_SqliteAutocommit"},
      {"BM_TessAppendTransaction", "BM_SqliteTransaction"},
      {"BM_TessAppendSynchronous", "BM_SqliteSynchronous"},
      {"BM_TessModifyTransaction", "BM_SqliteModifyTransaction"},
      {"BM_TessScan", "BM_SqliteScan"},
      {"BM_TessSearch", "BM_SqliteLookup"}};
  const char* labels[] = {"appends, each its own change", "appends in one transaction",
                          "appends, synchronous",         "modifies in one transaction",
                          "full scan rows (100,000)",     "index searches"};
  for (size_t i = 0; i < std::size(pairs); ++i) {
    // A missing name reads as 0 through operator[], and such a pair is not printed.
    const double ours = rates[pairs[i].first];
    const double anchor = rates[pairs[i].second];
    if (ours > 0 && anchor > 0) {
      // With ours 500,000 and anchor 250,000 per second, the ratio printed is 2.000.
      std::printf("%-28s %16.0f %16.0f %8.3f\n", labels[i], ours, anchor, ours / anchor);
    }
  }
  if (rates["BM_TessLoad"] > 0) {
    // Rows per second back to milliseconds per load: at 2,000,000 rows per second, 1000 × 100,000
    // / 2,000,000 = 50 ms.
    std::printf("%-28s %16.1f ms per load of the whole table\n", "table load",
                1000.0 * kRows / rates["BM_TessLoad"]);
  }
  benchmark::Shutdown();
  return 0;
}
