// `tessdb check` run as a real process on a sound file and on copies damaged in distinct ways:
// each damage is named by its own problem line, and the check fails.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "tests/tessdb/storage/temp_dir.h"
#include "tests/tools/tessdb/tool_runner.h"

namespace {

using tessdb::testing::ReadFile;
using tessdb::testing::TempDir;
using tessdb::testing::Tool;
using tessdb::testing::ToolRun;

// Two tables. words has an AutoInc id, a 20-character w and a memo m, with a primary index on id
// and a unique, case-insensitive index on w. empty holds no records, and its name is overwritten
// in the duplicate-name case. The encrypted test uses the same schema.
const char* kSchema = R"({"tables": [
  {"name": "words",
   "fields": [{"name": "id", "type": "AutoInc"}, {"name": "w", "type": "String", "size": 20},
              {"name": "m", "type": "Memo"}],
   "indexes": [{"name": "pk", "fields": ["id"], "options": ["primary"]},
               {"name": "ci", "fields": ["w"], "options": ["unique", "case_insensitive"]}]},
  {"name": "empty", "fields": [{"name": "x", "type": "Integer"}]}]})";

// The words table's layout: id at 0, w (21 bytes) at 4, the memo's descriptor at 25.
constexpr int kW = 4, kMemo = 25;

// Get and Put move a 4-byte int32 through memcpy, so the offset need not be aligned; they do no
// bounds check, so the offset must lie inside the string.
int32_t Get(const std::string& bytes, int64_t at) {
  int32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}
void Put(std::string& bytes, int64_t at, int32_t value) {
  std::memcpy(bytes.data() + at, &value, 4);
}

// Positions in a file, found by reading it as the format describes.
struct Map {
  // Map keeps a reference to the bytes, so the string must outlive it; words and empty hold the
  // two tables' header positions read from the file.
  explicit Map(const std::string& bytes)
      : words(Get(bytes, 2789 + 8)), empty(Get(bytes, 2789 + 12)), bytes_(bytes) {}
  int64_t RecordTab() const { return Get(bytes_, words + 33); }
  // Record tab items are 5 bytes each after a 4-byte lead: the data position first, then the
  // deleted byte at +4. For example, Item(2) is RecordTab() + 14.
  int64_t Item(int k) const { return RecordTab() + 4 + 5 * k; }
  int64_t Data(int k) const { return Get(bytes_, Item(k)); }
  int64_t Index(int i) const { return words + 4181 + 78 * i; }
  // Index tab items are 8 bytes each after a 4-byte lead. The damage cases treat the first 4 bytes
  // as the record named and the next 4 as the chain link, so IndexItem(1, 0) + 4 is record 0's
  // link in ci.
  int64_t IndexItem(int i, int k) const { return Get(bytes_, Index(i) + 66) + 4 + 8 * k; }
  int64_t words, empty;

 private:
  const std::string& bytes_;
};

class CheckCommand : public ::testing::Test {
 protected:
  // Creates a compressed database and imports three rows, alpha, beta (with an empty memo) and
  // gamma, as records 0 to 2. good_ keeps the sound bytes that every case damages a copy of.
  void SetUp() override {
    db_ = dir_.File("words.tdb");
    ASSERT_EQ(
        Tool(dir_, {"create", db_, "--schema", dir_.Write("s.json", kSchema), "--compress"}).status,
        0);
    // Memo values of 4 bytes are stored as they are (-4, then the bytes): zlib would not shrink
    // them.
    const std::string csv = "w,m\nalpha,bWVtbw==\nbeta,\ngamma,Z2FtbWEgZ2FtbWE=\n";
    const ToolRun import = Tool(dir_, {"import", db_, "words", dir_.Write("d.csv", csv)});
    ASSERT_EQ(import.status, 0) << import.err;
    good_ = ReadFile(db_);
  }

  ToolRun Check(const std::string& bytes, std::vector<std::string> extra = {}) {
    // The database file is overwritten before every run, so no damage carries over from an earlier
    // run.
    dir_.Write("words.tdb", bytes);
    std::vector<std::string> args = {"check", db_};
    args.insert(args.end(), extra.begin(), extra.end());
    return Tool(dir_, args);
  }

  TempDir dir_;
  std::string db_;
  std::string good_;
};

TEST_F(CheckCommand, SoundFileIsOk) {
  const ToolRun run = Check(good_);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "ok\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CheckCommand, EachDamageIsNamed) {
  struct Case {
    const char* damage;
    std::function<void(std::string&, const Map&)> apply;
    std::string problem;
  };
  // Where an expected problem ends early (after "decoded: " or "data area at "), only that prefix
  // is matched and the rest of the line may vary.
  const std::vector<Case> cases = {
      {"record count above the records written",
       [](std::string& b, const Map& m) { Put(b, m.words + 37, 4); },
       "table 'words', record 3: data area at 0 is outside the file"},
      {"record tab past the end",
       [](std::string& b, const Map& m) { Put(b, m.words + 33, 1 << 30); },
       "table 'words' record tab block 0 at 1073741824 is outside the file"},
      {"deleted byte neither 0 nor 1", [](std::string& b, const Map& m) { b[m.Item(1) + 4] = 7; },
       "table 'words', record 1: deleted byte 7 is neither 0 nor 1"},
      {"two records on one data area",
       [](std::string& b, const Map& m) { Put(b, m.Item(2), static_cast<int32_t>(m.Data(1))); },
       "table 'words', record 2 overlaps table 'words', record 1"},
      {"blob larger than its area",
       [](std::string& b, const Map& m) { Put(b, m.Data(0) + kMemo + 4, 1000); },
       "table 'words', record 0, field 'm': blob of 1000 bytes in an area of 64"},
      {"blob that does not decompress",
       [](std::string& b, const Map& m) { Put(b, Get(b, m.Data(0) + kMemo), 100); },
       "table 'words', record 0, field 'm': the value cannot be decoded: "},
      {"blob past the end",
       [](std::string& b, const Map& m) { Put(b, m.Data(2) + kMemo, 1 << 30); },
       "table 'words', record 2, field 'm': blob at 1073741824 is outside the file"},
      {"index chain in a loop",
       [](std::string& b, const Map& m) { Put(b, m.IndexItem(1, 0) + 4, 0); },
       "table 'words', index 'ci': the chain runs in a loop at record 0"},
      {"index chain cut short",
       [](std::string& b, const Map& m) { Put(b, m.IndexItem(1, 0) + 4, -1); },
       "table 'words', index 'ci': record 2 is missing from the chain"},
      {"index item naming another record",
       [](std::string& b, const Map& m) { Put(b, m.IndexItem(0, 1), 2); },
       "table 'words', index 'pk': tab item 1 names record 2"},
      {"index without a tab", [](std::string& b, const Map& m) { Put(b, m.Index(1) + 66, 0); },
       "table 'words', index 'ci': no index tab for the table's 3 records"},
      {"key out of order",
       [](std::string& b, const Map& m) { b.replace(m.Data(0) + kW, 5, "zzzzz"); },
       "table 'words', index 'ci': record 1 follows record 0 but its key sorts before"},
      {"key twice in a unique index",
       [](std::string& b, const Map& m) {
         // Six bytes, so the NUL ends "ALPHA" where "beta" was; ci ignores case, so this key
         // equals record 0's "alpha".
         b.replace(m.Data(1) + kW, 6, std::string("ALPHA\0", 6));
       },
       "table 'words', index 'ci': records 0 and 1 have the same key in a unique index"},
      {"auto-increment counter behind",
       [](std::string& b, const Map& m) { Put(b, m.words + 41, 1); },
       "table 'words': auto-increment counter 1 is below the value 3 of record 2"},
      {"two tables of one name",
       [](std::string& b, const Map& m) { b.replace(m.empty, 6, std::string("WORDS\0", 6)); },
       "table 'WORDS': a second table of the same name"},
      {"table header outside the file", [](std::string& b, const Map&) { Put(b, 2789 + 12, 100); },
       "table #2: its header is outside the file or has impossible counts"},
      {"file cut short", [](std::string& b, const Map&) { b.resize(b.size() - 100); },
       "table 'words', record 2: data area at "},
  };
  // Each case damages a fresh copy; the Map reads positions from good_, which the damage never
  // changes.
  for (const Case& c : cases) {
    std::string bytes = good_;
    c.apply(bytes, Map(good_));
    const ToolRun run = Check(bytes);
    EXPECT_EQ(run.status, 1) << c.damage;
    EXPECT_NE(run.out.find(c.problem), std::string::npos) << c.damage << ":\n" << run.out;
    // rfind(..., 0) == 0 is a starts-with test on the summary in stderr.
    EXPECT_EQ(run.err.rfind("tessdb: Database file '" + db_ + "' has ", 0), 0u)
        << c.damage << ": " << run.err;
  }
}

TEST_F(CheckCommand, ListsEveryProblemUpToTheLimit) {
  std::string bytes = good_;
  const Map map(good_);
  // Three damages produce five problems, because the loop also leaves records 1 and 2 out of the
  // chain.
  Put(bytes, map.words + 41, 1);           // the counter
  bytes[map.Item(1) + 4] = 7;              // a deleted byte
  Put(bytes, map.IndexItem(1, 0) + 4, 0);  // a loop
  const ToolRun all = Check(bytes);
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.err, "tessdb: Database file '" + db_ + "' has 5 problems\n");
  // The loop also leaves records 1 and 2 out of the chain.
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 5) << all.out;
  const ToolRun first = Check(bytes, {"--max-problems", "1"});
  // With one problem allowed, the output is that line followed by a count of the rest.
  EXPECT_EQ(first.out.substr(first.out.find('\n') + 1), "and 4 more problems\n");
  // The stderr summary still counts every problem, not only the printed ones.
  EXPECT_EQ(first.err, all.err);
}

// An index stored in an order the current comparison does not give (as an index written under
// an older collation is) is put in order by compact; a unique key found twice stops it.
TEST_F(CheckCommand, CompactRebuildsIndexesOrRefusesAKeyFoundTwice) {
  std::string disordered = good_;
  const Map map(good_);
  // "zzzzz" over "alpha" puts record 0's key after record 1's; compact must put the index back in
  // order so that check passes.
  disordered.replace(map.Data(0) + kW, 5, "zzzzz");
  dir_.Write("words.tdb", disordered);
  const ToolRun compact = Tool(dir_, {"compact", db_});
  ASSERT_EQ(compact.status, 0) << compact.err;
  EXPECT_EQ(Tool(dir_, {"check", db_}).out, "ok\n");

  std::string twice = good_;
  twice.replace(map.Data(1) + kW, 6, std::string("ALPHA\0", 6));
  dir_.Write("words.tdb", twice);
  const ToolRun refused = Tool(dir_, {"compact", db_});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tessdb: Table 'words': Invalid unique field value 'ALPHA'\n");
  // A refused compact leaves the file byte for byte as it was and leaves no -rewrite file behind.
  EXPECT_EQ(ReadFile(db_), twice);
  EXPECT_FALSE(std::filesystem::exists(db_ + "-rewrite"));
}

uint32_t Crc(const std::string& bytes) {
  // zlib's crc32 over the whole string, starting from 0.
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

template <typename T>
std::string Bytes(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

TEST_F(CheckCommand, HotJournalIsRolledBackBeforeTheCheck) {
  // A writer died after damaging the record count, with the old bytes in its journal.
  std::string bytes = good_;
  const Map map(good_);
  // The record count damaged to 99; the journal below holds the 4 bytes that were there in good_.
  Put(bytes, map.words + 37, 99);
  // The journal head is a text, two NUL bytes and good_'s size as an int64, followed by the CRC of
  // those bytes.
  std::string journal = std::string("TessDB journal") + std::string(2, '\0') +
                        Bytes<int64_t>(static_cast<int64_t>(good_.size()));
  journal += Bytes(Crc(journal));
  // One journal record: the int64 offset, an int32 length of 4, the old bytes and then their CRC.
  const std::string record =
      Bytes<int64_t>(map.words + 37) + Bytes<int32_t>(4) + good_.substr(map.words + 37, 4);
  journal += record + Bytes(Crc(record));
  dir_.Write("words.tdb-journal", journal);
  const ToolRun run = Check(bytes);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "ok\n");
  // The rollback restores the file byte for byte and then removes the journal.
  EXPECT_EQ(ReadFile(db_), good_);
  EXPECT_FALSE(std::filesystem::exists(db_ + "-journal"));
}

TEST(CheckEncrypted, NeedsThePasswordToDecodeValues) {
  TempDir dir;
  const std::string db = dir.File("e.tdb");
  ASSERT_EQ(Tool(dir, {"create", db, "--schema", dir.Write("s.json", kSchema), "--password", "pw",
                       "--cipher", "Gost", "--mode", "2", "--compress"})
                .status,
            0);
  ASSERT_EQ(Tool(dir, {"import", db, "words", dir.Write("d.csv", "w,m\nb,Yg==\na,YQ==\n"),
                       "--password", "pw"})
                .status,
            0);
  EXPECT_EQ(Tool(dir, {"check", db, "--password", "pw"}).out, "ok\n");
  // A password that differs only in case is refused as wrong.
  EXPECT_EQ(Tool(dir, {"check", db, "--password", "PW"}).err,
            "tessdb: Access denied: wrong password\n");
  // Without a password the check is refused with its own message, before any value is decoded.
  EXPECT_EQ(Tool(dir, {"check", db}).err,
            "tessdb: Access denied: the database is encrypted and no password was given\n");
}

}  // namespace
