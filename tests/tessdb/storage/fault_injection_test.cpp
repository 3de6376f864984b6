// Fault injection over every kind of record change of an encrypted, compressed table with two
// indexes, an auto-increment field and a memo: the change's writes (file and journal) are cut
// short at every write and at points inside the writes, as a process killed there would leave
// them, or one write fails as a full disk or an I/O error would. After recovery (a fresh open of
// the file) the file must be byte for byte the state before the change or the state after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "table_fixture.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/storage/write_faults.h"
#include "tests/tessdb/storage/phones_table.h"
#include "tests/tessdb/storage/temp_dir.h"

namespace tessdb::testing {
namespace {

const std::string kPassword = "fault";

// Lets every write through and records its size (0 for a truncation or a deletion).
class TWriteLog : public TWriteFaults {
 public:
  int64_t Allow(int64_t count) override {
    sizes.push_back(count);
    return count;
  }
  std::vector<int64_t> sizes;
};

// The budget a write takes: its bytes, and one for a truncation or a deletion.
int64_t Cost(int64_t count) {
  return count > 0 ? count : 1;
}

// A process that dies when `budget` is spent: the write that crosses the budget reaches the file
// only up to it, and nothing after it does (no write, truncation or deletion).
class TStopAfterBytes : public TWriteFaults {
 public:
  explicit TStopAfterBytes(int64_t budget) : left_(budget) {}
  int64_t Allow(int64_t count) override {
    if (dead_ || left_ == 0) Die();
    if (count == 0) {
      --left_;
      return 0;
    }
    const int64_t allowed = std::min(count, left_);
    left_ -= allowed;
    if (allowed < count) dead_ = true;
    return allowed;
  }

 private:
  [[noreturn]] void Die() {
    dead_ = true;
    throw EStreamError("killed");
  }
  int64_t left_;
  bool dead_ = false;
};

// The nth write (or truncation, or deletion) fails and writes nothing; the others go through.
class TFailNthWrite : public TWriteFaults {
 public:
  explicit TFailNthWrite(int n) : n_(n) {}
  int64_t Allow(int64_t count) override {
    if (++calls_ == n_) throw EStreamError("Stream write error");
    return count;
  }

 private:
  int n_;
  int calls_ = 0;
};

struct TFaultsInstalled {
  explicit TFaultsInstalled(TWriteFaults& faults) { SetWriteFaults(&faults); }
  ~TFaultsInstalled() { SetWriteFaults(nullptr); }
};

TRecordValues Phone(const std::string& name, int32_t num, const std::string& note, int32_t id = 0) {
  return {name, StoredBytes(num), StoredBytes(id), note};
}

// One open of the database file and its table.
struct TOpenTable {
  explicit TOpenTable(const std::string& path) {
    fileIO.Open(path, mtDisk, false, false);
    fileIO.SetPassword(kPassword);
    table = std::make_unique<TTessTableIO>(fileIO, "Phones");
    table->Open();
  }
  void Append(const TRecordValues& values) {
    auto buffers = NewBuffers(*table);
    SetValues(*buffers, values);
    table->AppendRecord(*buffers, false, nullptr);
  }
  void Modify(int physicalPosition, const TRecordValues& values) {
    auto buffers = NewBuffers(*table);
    SetValues(*buffers, values);
    table->ModifyRecord(*buffers, physicalPosition, nullptr, false);
  }
  TTessDBFileIO fileIO;
  std::unique_ptr<TTessTableIO> table;
};

struct TChangeKind {
  const char* name;
  int preload;  // records appended before the change
  std::function<void(TOpenTable&)> change;
};

std::string Note(int n, size_t length) {
  std::string text;
  while (text.size() < length) text += "note " + std::to_string(n) + "; ";
  return text.substr(0, length);
}

const TChangeKind kKinds[] = {
    {"Append", 5, [](TOpenTable& t) { t.Append(Phone("Alpha", 7, Note(99, 300))); }},
    {"AppendExplicitAutoIncrement", 3,
     [](TOpenTable& t) { t.Append(Phone("Beta", 1, Note(98, 10), 500)); }},
    {"AppendStartsNewTabBlocks", 1024,
     [](TOpenTable& t) { t.Append(Phone("Gamma", 3, Note(97, 40))); }},
    {"ModifyMovesKeysAndRelocatesBlob", 6,
     [](TOpenTable& t) { t.Modify(1, Phone("Zulu", 900, Note(96, 700))); }},
    {"ModifyGrowsLastBlobInPlace", 4,
     [](TOpenTable& t) { t.Modify(3, Phone("r3", 3, Note(95, 500))); }},
    {"Delete", 5, [](TOpenTable& t) { t.table->DeleteRecord(2, false); }},
};

// The Phones database with preload records, written to dir; returns its path.
std::string CreatePhones(const TempDir& dir, int preload) {
  TMemoryStream image;
  TNewDatabase settings;
  settings.compressed = true;
  settings.encrypted = true;
  settings.cipher = "Blowfish";
  settings.mode = 1;
  settings.password = kPassword;
  CreateDatabase(image, settings);
  AddTable(image, PhonesTable());
  const std::string path = dir.Write("phones.tdb", image.ToString());
  TOpenTable open(path);
  for (int n = 0; n < preload; ++n) {
    open.Append(Phone("r" + std::to_string(n), n, Note(n, 20 + n % 50)));
  }
  return path;
}

class FaultInjection : public ::testing::TestWithParam<TChangeKind> {
 protected:
  void SetUp() override {
    path_ = CreatePhones(dir_, GetParam().preload);
    before_ = ReadFile(path_);
    TWriteLog log;
    {
      TFaultsInstalled installed(log);
      RunChange();
    }
    sizes_ = log.sizes;
    after_ = ReadFile(path_);
    ASSERT_NE(before_, after_);
    ASSERT_FALSE(std::filesystem::exists(path_ + "-journal"));
  }

  void RunChange() {
    TOpenTable open(path_);
    GetParam().change(open);
  }

  // Puts the file back into its state before the change.
  void Restore() {
    std::filesystem::remove(path_ + "-journal");
    dir_.Write("phones.tdb", before_);
  }

  // What a fresh open finds once the faults are gone: the file (after recovery) and its table
  // loads with every index list holding every live record.
  std::string Recovered() {
    TOpenTable open(path_);
    const size_t live = open.table->GetList(0).size();
    for (int k = 1; k < open.table->ListCount(); ++k) {
      EXPECT_EQ(open.table->GetList(k).size(), live) << "index list " << k;
    }
    EXPECT_FALSE(std::filesystem::exists(path_ + "-journal"));
    return ReadFile(path_);
  }

  TempDir dir_;
  std::string path_;
  std::string before_;
  std::string after_;
  std::vector<int64_t> sizes_;
};

TEST_P(FaultInjection, AProcessKilledAtAnyByteLeavesTheStateBeforeOrAfter) {
  // Cut points: every write boundary, one byte into each write and the middle of each write.
  std::set<int64_t> cuts;
  int64_t total = 0;
  for (const int64_t size : sizes_) {
    cuts.insert(total);
    if (size > 1) cuts.insert(total + 1);
    if (size > 2) cuts.insert(total + size / 2);
    total += Cost(size);
  }
  cuts.insert(total);
  int sawBefore = 0, sawAfter = 0;
  for (const int64_t cut : cuts) {
    Restore();
    {
      TStopAfterBytes killed(cut);
      TFaultsInstalled installed(killed);
      try {
        RunChange();
      } catch (const std::exception&) {
        // The process died here; what it left is checked below.
      }
    }
    const std::string state = Recovered();
    const bool isBefore = state == before_, isAfter = state == after_;
    EXPECT_TRUE(isBefore || isAfter) << "killed after " << cut << " of " << total << " bytes";
    sawBefore += isBefore;
    sawAfter += isAfter;
  }
  EXPECT_GT(sawBefore, 0);
  EXPECT_GT(sawAfter, 0);
}

TEST_P(FaultInjection, AFailedWriteLeavesTheStateBefore) {
  for (int n = 1; n <= static_cast<int>(sizes_.size()); ++n) {
    Restore();
    {
      TFailNthWrite failing(n);
      TFaultsInstalled installed(failing);
      EXPECT_THROW(RunChange(), EStreamError) << "write " << n;
    }
    EXPECT_TRUE(Recovered() == before_) << "write " << n << " of " << sizes_.size() << " failed";
  }
}

// Inside a group of changes under one journal (what a transaction does), a change whose nth
// write fails is undone alone: the group goes on and commits exactly what a group without the
// failed change commits.
TEST(FaultInjectionInAGroup, AFailedChangeIsUndoneAloneAndTheGroupCommitsTheRest) {
  TempDir dir;
  const std::string path = CreatePhones(dir, 5);
  const std::string before = ReadFile(path);
  auto group = [&](const std::function<void(TOpenTable&)>& middle) {
    TOpenTable open(path);
    open.fileIO.Lock();
    open.fileIO.BeginChange(false);
    open.Append(Phone("First", 50, Note(1, 200)));
    middle(open);
    open.Modify(0, Phone("Changed", 2, Note(2, 400)));
    open.fileIO.CommitChange();
    open.fileIO.Unlock();
  };
  group([](TOpenTable&) {});
  const std::string expected = ReadFile(path);

  dir.Write("phones.tdb", before);
  TWriteLog log;
  group([&](TOpenTable& open) {
    TFaultsInstalled installed(log);
    open.Modify(2, Phone("Failed", 3, Note(3, 900)));
  });
  for (int n = 1; n <= static_cast<int>(log.sizes.size()); ++n) {
    dir.Write("phones.tdb", before);
    group([&](TOpenTable& open) {
      TFailNthWrite failing(n);
      TFaultsInstalled installed(failing);
      EXPECT_THROW(open.Modify(2, Phone("Failed", 3, Note(3, 900))), EStreamError);
    });
    EXPECT_TRUE(ReadFile(path) == expected) << "write " << n << " of the middle change failed";
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, FaultInjection, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<TChangeKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tessdb::testing
