// `tessdb count`, `delete`, `update` and the choices of `dump` (--columns, --limit, --csv), run as
// real processes on a small table with a unique primary key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/tessdb/storage/temp_dir.h"
#include "tests/tools/tessdb/tool_runner.h"

namespace {

using tessdb::testing::ReadFile;
using tessdb::testing::TempDir;
using tessdb::testing::Tool;
using tessdb::testing::ToolRun;

// The primary unique index byplace on (shelf, code) sets the order of dump and of the record
// numbers in error messages. bycode is unique on code alone and compares case sensitively. note
// holds at most 5 characters, which one failing update relies on.
const char* kSchema = R"({"tables": [
  {"name": "parts",
   "fields": [{"name": "code", "type": "String", "size": 8},
              {"name": "shelf", "type": "Integer"},
              {"name": "price", "type": "Float"},
              {"name": "stocked", "type": "Date"},
              {"name": "note", "type": "String", "size": 5}],
   "indexes": [{"name": "byplace", "fields": ["shelf", "code"], "options": ["primary", "unique"]},
               {"name": "bycode", "fields": ["code"], "options": ["unique"]}]}]})";

// In primary order the rows are A1, B2 (shelf 1), c3 (shelf 2) and D4 (shelf 3). B2 has an empty
// note. c3 is lower case so that the case-sensitive and case-insensitive filters differ.
const char* kRows =
    "code,shelf,price,stocked,note\n"
    "A1,1,2.5,2020-01-15,x\n"
    "B2,1,10,2021-06-30,\n"
    "c3,2,0.1,2019-12-31,y\n"
    "D4,3,99.75,2022-02-02,z\n";

// Every test starts from a fresh directory holding a newly created and imported parts.tdb.
class RecordCommands : public ::testing::Test {
 protected:
  // The ASSERTs end the test at once if create or import fails, so no test runs on a half-built
  // file.
  void SetUp() override {
    db_ = dir_.File("parts.tdb");
    ASSERT_EQ(Tool(dir_, {"create", db_, "--schema", dir_.Write("s.json", kSchema)}).status, 0);
    const ToolRun import = Tool(dir_, {"import", db_, "parts", dir_.Write("rows.csv", kRows)});
    ASSERT_EQ(import.status, 0) << import.err;
  }

  // The command line is "<command> <db> parts <extra...>", so every helper run targets the parts
  // table.
  ToolRun Run(const std::string& command, std::vector<std::string> extra) {
    std::vector<std::string> args = {command, db_, "parts"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Tool(dir_, args);
  }

  // The table as CSV in primary order, the columns given.
  std::string Csv(const std::string& columns = "code,shelf,price,note") {
    // A failed dump is recorded, but its output is still returned so that the caller's comparison
    // shows what came back.
    const ToolRun run = Run("dump", {"--csv", "--columns", columns});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  TempDir dir_;
  std::string db_;
};

// Traced: "shelf = 1" gives A1 and B2, so 2. 'C3' misses "c3" unless --case-insensitive is given.
// The OR gives B2 and D4 by date plus c3 by price, so 3. IN gives c3 and D4, and LIKE keeps D4.
// 2020 matches A1 only. No code is literally "B*", so the count of 1 means '=' treats the asterisk
// as matching the rest of B2.
TEST_F(RecordCommands, CountWithAndWithoutFilter) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "4\n"},
      {{"--filter", "shelf = 1"}, "2\n"},
      {{"--filter", "code = 'C3'"}, "0\n"},
      {{"--filter", "code = 'C3'", "--case-insensitive"}, "1\n"},
      {{"--filter", "stocked >= '2021-01-01' OR price < 1"}, "3\n"},
      {{"--filter", "shelf IN (2, 3) AND code LIKE '%4'"}, "1\n"},
      {{"--filter", "YEAR(stocked) = 2020"}, "1\n"},
      {{"--filter", "code = 'B*'"}, "1\n"},
  };
  for (const auto& [extra, expected] : cases) {
    const ToolRun run = Run("count", extra);
    EXPECT_EQ(run.status, 0) << run.err;
    // The failure message shows the filter text, or nothing for the unfiltered case.
    EXPECT_EQ(run.out, expected) << (extra.empty() ? "" : extra[1]);
  }
}

// The deletes run on the same file in turn. Shelf 7 matches none. Shelf 2 removes c3, and the
// message switches to "record". Price over 5 removes B2 (10) and D4 (99.75). That leaves A1, which
// --all then removes.
TEST_F(RecordCommands, DeleteRemovesThePassingRecordsAndSaysHowMany) {
  const ToolRun none = Run("delete", {"--filter", "shelf = 7"});
  EXPECT_EQ(none.out, "Deleted 0 records from parts\n");
  const ToolRun one = Run("delete", {"--filter", "shelf = 2"});
  EXPECT_EQ(one.out, "Deleted 1 record from parts\n");
  const ToolRun two = Run("delete", {"--filter", "price > 5"});
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(two.out, "Deleted 2 records from parts\n");
  // CSV rows end in CRLF.
  EXPECT_EQ(Csv(), "code,shelf,price,note\r\nA1,1,2.5,x\r\n");
  EXPECT_EQ(Run("delete", {"--all"}).out, "Deleted 1 record from parts\n");
  EXPECT_EQ(Run("count", {}).out, "0\n");
}

// The filter matches A1 and B2. Setting shelf to 9 puts their primary key (shelf, code) after D4's
// shelf 3. 1E300 comes back in the same notation.
TEST_F(RecordCommands, UpdateSetsEveryPassingRecordEvenWhenItsKeyMoves) {
  // The changed records move to the end of the primary order, one after the other.
  const ToolRun moved = Run("update", {"--filter", "shelf = 1", "--set", "price=1E300", "--set",
                                       "stocked=1999-01-01", "--set", "shelf=9"});
  ASSERT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(moved.out, "Updated 2 records in parts\n");
  EXPECT_EQ(Csv("code,shelf,price,stocked"),
            "code,shelf,price,stocked\r\nc3,2,0.1,2019-12-31\r\nD4,3,99.75,2022-02-02\r\n"
            "A1,9,1E300,1999-01-01\r\nB2,9,1E300,1999-01-01\r\n");
  // Along an index whose key the update changes: every record is visited once.
  const ToolRun all = Run("update", {"--all", "--set", "shelf=0", "--set", "note="});
  // All four records get shelf 0, and byplace stays unique because the codes differ. "note=" sets
  // an empty note.
  EXPECT_EQ(all.out, "Updated 4 records in parts\n");
  EXPECT_EQ(Csv("shelf,note"), "shelf,note\r\n0,\r\n0,\r\n0,\r\n0,\r\n");
}

// Each failing update must exit 1, print nothing on standard output and leave the file byte for
// byte as read here. Records are numbered from 1 in primary order and named by their primary key
// values.
TEST_F(RecordCommands, AFailingUpdateLeavesTheFileAsItWas) {
  const std::string before = ReadFile(db_);
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // In the first case A1 becomes (1,K) in byplace, and B2 would become (1,K) as well, so record 2
  // fails on the byplace key '1,K'.
  const std::vector<Case> cases = {
      // The second record would repeat the first one's new key.
      {{"--all", "--set", "code=K"},
       "record 2 (shelf=1, code=B2): Invalid unique field value '1,K' (no record updated, the file "
       "is "
       "unchanged)"},
      {{"--filter", "shelf = 2", "--set", "shelf=two"},
       "record 1 (shelf=2, code=c3): --set shelf=two: 'two' is not a valid integer value (no "
       "record "
       "updated, the file is unchanged)"},
      {{"--all", "--set", "note=toolong"},
       "record 1 (shelf=1, code=A1): --set note=toolong: field 'note' holds at most 5 characters, "
       "the "
       "value has 7 (no record updated, the file is unchanged)"},
      {{"--all", "--set", "stocked=2021-02-29"},
       "record 1 (shelf=1, code=A1): --set stocked=2021-02-29: '2021-02-29' is not a valid date "
       "(no "
       "record updated, the file is unchanged)"},
      {{"--all", "--set", "colour=red"}, "Field 'colour' not found"},
      {{"--all", "--set", "shelf"}, "--set shelf: expected FIELD=VALUE"},
      {{"--all", "--set", "shelf=1", "--set", "SHELF=2"}, "--set gives field 'shelf' twice"},
      {{"--set", "shelf=1"}, "Give either --filter or --all (to update every record)"},
      {{"--filter", "shelf ==", "--set", "shelf=1"}, "Expression expected but '=' found"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run("update", c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tessdb: " + c.error + "\n");
    EXPECT_EQ(ReadFile(db_), before) << c.error;
  }
  // No journal stays beside the file after the refused updates.
  EXPECT_FALSE(std::filesystem::exists(db_ + "-journal"));
  EXPECT_EQ(Run("delete", {}).err,
            "tessdb: Give either --filter or --all (to delete every "
            "record)\n");
  EXPECT_EQ(Run("update", {"--all"}).err, "tessdb: --set is required\n");

  // With only owner read permission left, delete and update must report that the file is read-only
  // and change nothing.
  std::filesystem::permissions(db_, std::filesystem::perms::owner_read);
  EXPECT_EQ(Run("delete", {"--all"}).err,
            "tessdb: Database file '" + db_ + "' is read-only: nothing deleted\n");
  EXPECT_EQ(Run("update", {"--all", "--set", "shelf=1"}).err,
            "tessdb: Database file '" + db_ + "' is read-only: nothing updated\n");
  EXPECT_EQ(ReadFile(db_), before);
}

// Column names match in any case (CODE prints as code). Text output pads the columns. By bycode,
// c3 sorts after D4, so the first three are A1, B2 and D4. JSON gives one object per record with
// numbers unquoted. With --limit 0 nothing is printed.
TEST_F(RecordCommands, DumpChoosesColumnsOrderAndNumber) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // A row whose only column is empty is written as "", while the update test above shows an empty
  // last column after another one written as nothing.
  const std::vector<Case> cases = {
      {{"--columns", "note,CODE", "--limit", "2"}, "note  code\nx     A1\n      B2\n"},
      {{"--csv", "--columns", "code", "--index", "bycode", "--limit", "3"},
       "code\r\nA1\r\nB2\r\nD4\r\n"},
      {{"--csv", "--columns", "code", "--filter", "shelf > 1", "--limit", "1"}, "code\r\nc3\r\n"},
      {{"--json", "--columns", "price,shelf", "--limit", "1"}, "{\"price\":2.5,\"shelf\":1}\n"},
      {{"--csv", "--columns", "note", "--filter", "code='B2'"}, "note\r\n\"\"\r\n"},
      {{"--json", "--limit", "0"}, ""},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run("dump", c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  // Only the start of standard error is compared (rfind at position 0). The --limit range ends at
  // the largest 64-bit signed value.
  const std::vector<std::pair<std::vector<std::string>, std::string>> failures = {
      {{"--columns", "code,colour"}, "Field 'colour' not found"},
      {{"--columns", "code,CODE"}, "--columns names field 'CODE' twice"},
      {{"--json", "--csv"}, "--json excludes --csv"},
      {{"--limit", "-1"}, "--limit: Value -1 not in range 0 to 9223372036854775807"},
  };
  for (const auto& [args, message] : failures) {
    const ToolRun run = Run("dump", args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("tessdb: " + message, 0), 0u) << run.err;
  }
}

// The shell sends standard output to /dev/full, where every write fails for lack of space, and
// standard error to a file. The paths are single-quoted for the shell. WEXITSTATUS takes the exit
// code from the status std::system returns.
TEST_F(RecordCommands, OutputThatCannotBeWrittenIsAFailure) {
  const std::string err = dir_.File("err");
  for (const std::string& command :
       {"dump '" + db_ + "' parts --csv", "export '" + db_ + "' parts --format json"}) {
    const int status = std::system(
        (std::string("'") + TESSDB_TOOL + "' " + command + " > /dev/full 2> '" + err + "'")
            .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1) << command;
    EXPECT_EQ(ReadFile(err), "tessdb: Cannot write the output\n") << command;
  }
}

}  // namespace
