// Index searches answered from the keys a table keeps in memory give exactly what probing the
// stored values in the file gives: every storable key type, text collation with and without case,
// descending and several-field keys, inactive fields of an encrypted table, partial and
// first-fields searches, and a change by another writer of the file. Likewise the positions of
// records in lists and views that modifies, deletes and bookmarks find by the kept keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "table_fixture.h"
#include "tessdb/storage/record_authoring.h"
#include "tests/tessdb/storage/temp_dir.h"

namespace tessdb::testing {
namespace {

// One database file (on disk or in memory) with one table, opened by as many independent file
// objects as a test wants: each stands for another process.
class SharedDatabase {
 public:
  SharedDatabase(const TTableDefinition& table, bool disk) : tableName_(table.name) {
    settings_.encrypted = true;
    settings_.cipher = "Blowfish";
    settings_.password = "keys";
    CreateDatabase(image_, settings_);
    AddTable(image_, table);
    if (disk) {
      path_ = dir_.File("keys.tdb");
      WriteNewFile(path_, image_);
    } else {
      registration_ = std::make_unique<TMemoryDatabaseRegistration>(image_);
    }
  }

  struct Opened {
    std::unique_ptr<TTessDBFileIO> fileIO;
    std::unique_ptr<TTessTableIO> table;
  };
  Opened Open() {
    Opened opened;
    opened.fileIO = std::make_unique<TTessDBFileIO>();
    if (registration_) {
      opened.fileIO->Open(registration_->Name(), mtMemory, false, false);
    } else {
      opened.fileIO->Open(path_, mtDisk, false, false);
    }
    opened.fileIO->SetPassword(settings_.password);
    opened.table = std::make_unique<TTessTableIO>(*opened.fileIO, tableName_);
    opened.table->Open();
    return opened;
  }

 private:
  TNewDatabase settings_;
  std::string tableName_;
  TMemoryStream image_;
  TempDir dir_;
  std::string path_;
  std::unique_ptr<TMemoryDatabaseRegistration> registration_;
};

TTableDefinition TextTable() {
  TTableDefinition table;
  table.name = "Texts";
  table.fields = {MakeField("Name", ftString, 12), MakeField("Code", ftFixedChar, 6),
                  MakeField("Num", ftInteger), MakeField("Note", ftString, 4, /*processed=*/false)};
  table.indexes = {MakeIndex("ByName", 0, {0}),
                   MakeIndex("ByNameCI", tiCaseInsensitive, {0}),
                   MakeIndex("ByNameCIDown", tiCaseInsensitive | tiDescending, {0}),
                   MakeIndex("ByNameNum", tiCaseInsensitive, {0, 2}),
                   MakeIndex("ByCode", 0, {1}),
                   MakeIndex("ByNote", tiCaseInsensitive, {3}),
                   MakeIndex("ByNumName", 0, {2, 0})};
  return table;
}

TTableDefinition NumberTable() {
  TTableDefinition table;
  table.name = "Numbers";
  table.fields = {MakeField("Small", ftSmallint), MakeField("Count", ftWord),
                  MakeField("Flag", ftBoolean),   MakeField("Real", ftFloat),
                  MakeField("Money", ftCurrency), MakeField("Day", ftDate),
                  MakeField("Clock", ftTime),     MakeField("Stamp", ftDateTime),
                  MakeField("Big", ftLargeint),   MakeField("Id", ftAutoInc)};
  table.indexes = {MakeIndex("BySmall", 0, {0}),       MakeIndex("ByCountDown", tiDescending, {1}),
                   MakeIndex("ByFlagReal", 0, {2, 3}), MakeIndex("ByRealDown", tiDescending, {3}),
                   MakeIndex("ByMoneyDay", 0, {4, 5}), MakeIndex("ByClockStamp", 0, {6, 7}),
                   MakeIndex("ByStamp", 0, {7}),       MakeIndex("ByBigId", 0, {8, 9})};
  return table;
}

// Values at the edges of each type's order: case and accented letters of the Latin-1 collation,
// texts alike in their first 8 or 12 characters, signed zeros, infinities, NaN, the integer limits.
const char* const kTexts[] = {"",
                              "a",
                              "A",
                              "abc",
                              "ABC",
                              "Abc",
                              "abcdefgh",
                              "ABCDEFGH",
                              "abcdefgh1",
                              "abcdefghZ",
                              "ABCDEFGHi",
                              "\xE0la",
                              "\xC0LA",
                              "\xF7x",
                              "\xD7x",
                              "\xFF",
                              "z",
                              "Zz",
                              "abcdefghijkl",
                              "abcdefghijk",
                              "ABCDEFGHIJKL",
                              "abcdefghijklm",
                              "abcdefghijkz",
                              "ABCDEFGHIJK\xE0",
                              "abcdefghijk\xC0"};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kReals[] = {-kInf, -1.5, -0.0, 0.0, 1e-300, 2.5, kInf, kNaN, 1e300};
const int64_t kWholes[] = {
    std::numeric_limits<int64_t>::min(), -70000, -1, 0, 1, 300, 65535, 738000,
    std::numeric_limits<int64_t>::max()};

// Puts a value picked by random into each field (n: a value no pick gives, for one marked
// record); about one field in six is left inactive.
void SetRandomValues(TFieldBuffers& buffers, std::mt19937& random, int marker = -1) {
  for (int f = 0; f < buffers.Count(); ++f) {
    TFieldBufferItem& item = buffers[f];
    item.SetActive(marker >= 0 || random() % 6 != 0);
    const TFieldType type = item.Type();
    if (IsStringType(type)) {
      item.SetText(marker >= 0 ? "Mark" + std::to_string(marker)
                               : kTexts[random() % std::size(kTexts)]);
      continue;
    }
    std::memset(item.Buffer(), 0, static_cast<size_t>(item.Size()));
    if (type == ftFloat || type == ftCurrency || type == ftDateTime) {
      const double value = marker >= 0 ? 1234.5 + marker : kReals[random() % std::size(kReals)];
      std::memcpy(item.Buffer(), &value, sizeof value);
    } else if (type == ftBoolean) {
      // A Boolean compares by its first byte only.
      item.Buffer()[random() % 2] = static_cast<uint8_t>(marker >= 0 ? 1 : random() % 2);
    } else {
      const int64_t value = marker >= 0 ? 1234 + marker : kWholes[random() % std::size(kWholes)];
      std::memcpy(item.Buffer(), &value, static_cast<size_t>(item.Size()));  // little-endian
    }
  }
}

// Every search form of index indexNo for the key in buffers, as one line.
std::string Searches(TTessTableIO& table, const TFieldBuffers& buffers, int indexNo) {
  const TRecordList& list = table.GetList(indexNo + 1);
  std::string line;
  auto add = [&](const TSearchResult& result) {
    line += std::to_string(result.position) + ":" + std::to_string(result.outcome) + " ";
  };
  for (const bool partial : {false, true}) {
    for (const int keyFieldCount : {0, 1}) {
      add(table.SearchIndex(buffers, list, partial, keyFieldCount, indexNo));
      add(table.SearchIndexBound(buffers, list, partial, keyFieldCount, true, indexNo));
      add(table.SearchIndexBound(buffers, list, partial, keyFieldCount, false, indexNo));
    }
  }
  return line;
}

// The searched keys: every record's stored values (read from the file), shortened texts for the
// partial searches, and values picked anew.
std::vector<std::unique_ptr<TFieldBuffers>> Queries(TTessTableIO& table, std::mt19937& random) {
  std::vector<std::unique_ptr<TFieldBuffers>> queries;
  const TRecordList& records = table.GetList(0);
  for (int p = 0; p < static_cast<int>(records.size()); ++p) {
    queries.push_back(NewBuffers(table));
    table.ReadRecord(*queries.back(), records, p);
    if (p % 3 == 0) {
      for (int f = 0; f < queries.back()->Count(); ++f) {
        TFieldBufferItem& item = (*queries.back())[f];
        if (IsStringType(item.Type())) item.SetText(item.Text().substr(0, 1 + p % 4));
      }
    }
  }
  for (int n = 0; n < 30; ++n) {
    queries.push_back(NewBuffers(table));
    SetRandomValues(*queries.back(), random);
  }
  return queries;
}

// Every search of keeper gives what the same search of a table that probes the file gives, once
// keeper's own searches have made it keep its keys; probing() opens such a table over the same
// image of the file.
void ExpectSameSearches(TTessTableIO& keeper,
                        const std::function<SharedDatabase::Opened()>& probing,
                        const std::string& context) {
  std::mt19937 random(11);
  const auto queries = Queries(keeper, random);
  SharedDatabase::Opened prober = probing();
  for (int i = 0; i < keeper.IndexDefs().Count(); ++i) {
    for (size_t q = 0; q < queries.size() && !keeper.KeysKept(i); ++q) {
      Searches(keeper, *queries[q], i);
    }
    ASSERT_TRUE(keeper.KeysKept(i)) << context << ", index " << i;
    for (size_t q = 0; q < queries.size(); ++q) {
      // Enough searches build the kept keys of the probing table too: it starts again.
      if (prober.table->KeysKept(i)) prober = probing();
      const std::string kept = Searches(keeper, *queries[q], i);
      ASSERT_FALSE(prober.table->KeysKept(i));
      const std::string probed = Searches(*prober.table, *queries[q], i);
      ASSERT_EQ(kept, probed) << context << ", index " << keeper.IndexDefs()[i].name << ", key "
                              << q;
    }
  }
}

class IndexSearch : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(IndexSearch, KeptKeysAnswerAsFileProbes) {
  const auto [numbers, disk] = GetParam();
  SharedDatabase database(numbers ? NumberTable() : TextTable(), disk);
  SharedDatabase::Opened keeper = database.Open();
  TTessTableIO& table = *keeper.table;
  auto buffers = NewBuffers(table);
  std::mt19937 random(3);
  // Keys are kept from the first append into the empty table on; some records change later.
  for (int n = 0; n < 120; ++n) {
    SetRandomValues(*buffers, random);
    if (n % 10 == 9) {
      table.ModifyRecord(*buffers, static_cast<int>(random() % table.GetList(0).size()), nullptr,
                         false);
    } else {
      table.AppendRecord(*buffers, false, nullptr);
    }
  }
  SetRandomValues(*buffers, random, 0);
  table.AppendRecord(*buffers, false, nullptr);
  // The keys searched first are the ones the changes kept, not ones read back from the file.
  for (int i = 0; i < table.IndexDefs().Count(); ++i) ASSERT_TRUE(table.KeysKept(i));
  ExpectSameSearches(
      table, [&] { return database.Open(); }, "own changes");

  // Another writer changes the marked record's key and adds one: the next search must follow the
  // file, not the keys kept for the image loaded before.
  SharedDatabase::Opened before = database.Open();
  before.table->GetList(0);  // its lists, as the keeper's, are the ones before the change
  {
    SharedDatabase::Opened writer = database.Open();
    auto changed = NewBuffers(*writer.table);
    SetRandomValues(*changed, random, 1);
    const int marked = static_cast<int>(writer.table->GetList(0).size()) - 1;
    writer.table->ModifyRecord(*changed, marked, nullptr, false);
    SetRandomValues(*changed, random);
    writer.table->AppendRecord(*changed, false, nullptr);
  }
  SetRandomValues(*buffers, random, 0);
  const TSearchResult stale = table.SearchIndex(*buffers, table.GetList(1), false, 0, 0);
  EXPECT_NE(stale.outcome, srFound) << "a key another writer changed was found in the kept keys";
  ExpectSameSearches(
      table, [&] { return std::move(before); }, "another writer's change");

  // A change of our own reloads the image; the searches build the keys again, but not while
  // another writer holds the lock: they go on probing the file without waiting for it.
  SetRandomValues(*buffers, random);
  table.AppendRecord(*buffers, false, nullptr);
  if (disk) {
    SharedDatabase::Opened writer = database.Open();
    SharedDatabase::Opened prober = database.Open();
    prober.table->GetList(0);  // loaded before the lock is taken
    TFileLockGuard lock(*writer.fileIO, 1, 1);
    const std::string probed = Searches(*prober.table, *buffers, 0);
    for (int n = 0; n < 50; ++n) EXPECT_EQ(Searches(table, *buffers, 0), probed);
    EXPECT_FALSE(table.KeysKept(0));
  }
  ExpectSameSearches(
      table, [&] { return database.Open(); }, "reloaded");
}

int WalkedPosition(const TRecordList& list, int32_t recordNo) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].recordNo == recordNo) return static_cast<int>(i);
  }
  return -1;
}

// Each record's position in each list, and in views of it (a third of its records left out, a
// range, and a copy taken some changes ago that later key changes left out of order), is where
// a walk through the list finds it, with the keys kept or not.
void ExpectWalkedPositions(TTessTableIO& table, const std::vector<TRecordList>& oldViews,
                           const std::string& context) {
  const TRecordList& records = table.GetList(0);
  for (int k = 0; k < table.ListCount(); ++k) {
    const TRecordList& list = table.GetList(k);
    TRecordList filtered;
    for (const TRecordListItem& item : list) {
      if (item.recordNo % 3 != 1) filtered.push_back(item);
    }
    TRecordList range;
    range.assign(list.begin() + static_cast<std::ptrdiff_t>(list.size() / 4),
                 list.end() - static_cast<std::ptrdiff_t>(list.size() / 3));
    const TRecordList* const views[] = {&list, &filtered, &range,
                                        &oldViews[static_cast<size_t>(k)]};
    for (const TRecordList* view : views) {
      for (const TRecordListItem& record : records) {
        ASSERT_EQ(table.PositionInList(*view, k, record.recordNo),
                  WalkedPosition(*view, record.recordNo))
            << context << ", list " << k << ", record " << record.recordNo;
      }
    }
    for (int p = 0; p < static_cast<int>(records.size()); ++p) {
      ASSERT_EQ(table.ToListPosition(0, p, k), WalkedPosition(list, records[p].recordNo))
          << context << ", list " << k;
    }
  }
}

// Modifies and deletes find each record's place in the index lists without walking them: after
// random appends, modifies that move records among equal, descending, case-insensitive and
// unordered (NaN) keys, and deletes, the lists are the ones a fresh load of the file builds from
// its chains. Every other run of 50 changes is made by tables opened just before each change,
// which read the keys from the file; the others by one table, which soon keeps them.
TEST_P(IndexSearch, ChangesFindRecordsWhereTheWalkDoes) {
  const auto [numbers, disk] = GetParam();
  SharedDatabase database(numbers ? NumberTable() : TextTable(), disk);
  SharedDatabase::Opened keeper = database.Open();
  auto buffers = NewBuffers(*keeper.table);
  std::mt19937 random(17);
  std::vector<TRecordList> oldViews(static_cast<size_t>(keeper.table->ListCount()));
  for (int n = 0; n < 450; ++n) {
    const bool fresh = n / 50 % 2 == 1;
    SharedDatabase::Opened opened;
    if (fresh) opened = database.Open();
    TTessTableIO& table = fresh ? *opened.table : *keeper.table;
    const auto count = static_cast<int>(table.GetList(0).size());
    const unsigned kind = random() % 10;
    SetRandomValues(*buffers, random, kind == 0 ? n % 7 : -1);
    if (count < 40 || kind < 5) {
      table.AppendRecord(*buffers, false, nullptr);
    } else if (kind < 8) {
      table.ModifyRecord(*buffers, static_cast<int>(random() % count), nullptr, false);
    } else {
      table.DeleteRecord(static_cast<int>(random() % count), false);
    }
    if (n % 50 == 49 && !fresh) {
      for (int i = 0; i < table.IndexDefs().Count(); ++i) {
        ASSERT_TRUE(table.KeysKept(i)) << "index " << i;
      }
      ExpectWalkedPositions(*keeper.table, oldViews, "change " + std::to_string(n));
      for (int k = 0; k < keeper.table->ListCount(); ++k) {
        oldViews[static_cast<size_t>(k)] = keeper.table->GetList(k);
      }
    }
  }
  SharedDatabase::Opened reloaded = database.Open();
  for (int k = 0; k < keeper.table->ListCount(); ++k) {
    EXPECT_EQ(keeper.table->GetList(k), reloaded.table->GetList(k)) << "list " << k;
    EXPECT_EQ(keeper.table->GetList(k).size(), keeper.table->GetList(0).size()) << "list " << k;
  }
  ExpectWalkedPositions(*keeper.table, oldViews, "at the end");
}

INSTANTIATE_TEST_SUITE_P(TablesAndMedia, IndexSearch,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

}  // namespace
}  // namespace tessdb::testing
