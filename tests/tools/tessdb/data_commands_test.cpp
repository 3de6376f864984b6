// `tessdb import`, `dump` and `find` run as real processes: the create → import → dump round trip
// over every value form, import failures, passwords, filters and index orders, and find.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/tessdb/storage/temp_dir.h"
#include "tests/tools/tessdb/tool_runner.h"

namespace {

using json = nlohmann::ordered_json;
using tessdb::testing::Base64;
using tessdb::testing::TempDir;
using tessdb::testing::Tool;
using tessdb::testing::ToolRun;

// Schema of the one table every test here fills: twelve fields covering each value form, a primary
// unique index on vendor and model that sets the dump order, and a descending index on width that
// DumpOrderAndFilter selects by name.
const char* kSchema = R"({"tables": [
  {"name": "phones",
   "fields": [{"name": "vendor", "type": "String", "size": 20},
              {"name": "model", "type": "String", "size": 20},
              {"name": "width", "type": "Integer"},
              {"name": "height", "type": "Smallint"},
              {"name": "ratio", "type": "Float"},
              {"name": "touch", "type": "Boolean"},
              {"name": "launched", "type": "Date"},
              {"name": "alarm", "type": "Time"},
              {"name": "checked", "type": "DateTime"},
              {"name": "serial", "type": "Largeint"},
              {"name": "notes", "type": "Memo"},
              {"name": "photo", "type": "Blob"}],
   "indexes": [{"name": "byname", "fields": ["vendor", "model"], "options": ["primary", "unique"]},
               {"name": "bywidth", "fields": ["width"], "options": ["descending"]}]}]})";

// Rows in the order of the primary index, every value in the form dump --csv prints.
const char* kCsv =
    "vendor,model,width,height,ratio,touch,launched,alarm,checked,serial,notes,photo\r\n"
    "Apple,iPhone,320,480,1.5,True,2007-06-29,07:30:00,2007-06-29 18:00:00.250,"
    "9000000000,bXVsdGktdG91Y2gsICJuZXci,AAEC/w==\r\n"
    "BlackBerry,Curve 8300,320,240,0.75,False,2007-05-01,23:59:59.999,2008-01-01 00:00:00,"
    "-1,,\r\n"
    "Gerät,\"X 1, \"\"mini\"\"\",128,-160,1E-5,False,1999-12-31,00:00:00,1899-12-30 00:00:00,0,"
    "dHdvCmxpbmVz,"
    "\r\n";

// Field names in schema order. The round-trip test compares them with the key order of a JSON dump
// line, so this list must follow kSchema's field list exactly.
const std::vector<std::string> kNames = {"vendor",  "model",  "width",    "height",
                                         "ratio",   "touch",  "launched", "alarm",
                                         "checked", "serial", "notes",    "photo"};

// Parses output that holds one JSON object per line, as dump --json prints it. Empty output gives
// an empty vector, and a final newline adds no line because getline stops at the end of input. A
// line that is not JSON makes json::parse throw, which fails the calling test.
std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// Each test starts from a new encrypted database whose password is "pw", so every later command on
// it must pass that password.
class DataCommands : public ::testing::Test {
 protected:
  // ImportReadsCsvFormsAndNamesTheirLines removes the database and calls this again, so it must
  // also work a second time on a directory that already holds its files.
  void SetUp() override {
    db_ = dir_.File("phones.tdb");
    const ToolRun create = Tool(dir_, {"create", db_, "--schema", dir_.Write("s.json", kSchema),
                                       "--password", "pw", "--cipher", "Twofish"});
    // An ASSERT here stops the test before any import runs when create fails.
    ASSERT_EQ(create.status, 0) << create.err;
  }

  // Writes the CSV under the fixed name data.csv, which the {csv} placeholder in the error cases
  // relies on. keepPartial adds --keep-partial, which keeps the rows before a failing line.
  // Without it, import is all or nothing.
  ToolRun Import(const std::string& csv, const std::string& password = "pw",
                 bool keepPartial = false) {
    std::vector<std::string> args = {"import",     db_,     "phones", dir_.Write("data.csv", csv),
                                     "--password", password};
    if (keepPartial) args.push_back("--keep-partial");
    return Tool(dir_, args);
  }

  // Temporary directory holding the schema, CSV and database files. db_ is the database path
  // inside it and is set in SetUp.
  TempDir dir_;
  std::string db_;
};

// Three rows holding every field type go in, and the same three must come out as byte-identical
// CSV, as typed JSON and as an aligned table.
TEST_F(DataCommands, CreateImportDumpRoundTrip) {
  const ToolRun import = Import(kCsv);
  ASSERT_EQ(import.status, 0) << import.err;
  // The count in the message is the number of data rows in kCsv.
  EXPECT_EQ(import.out, "Imported 3 records into phones\n");

  // The CSV dump is the imported file itself: same forms, same quoting, CRLF line ends.
  const ToolRun csv = Tool(dir_, {"dump", db_, "phones", "--password", "pw", "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // This holds only if dump keeps the model X 1, "mini" quoted with its quotes doubled, and prints
  // the memo and blob columns as the same base64 the import read.
  EXPECT_EQ(csv.out, kCsv);

  // JSON: typed values in field order; the memo as text, the blob in base64.
  const ToolRun dump = Tool(dir_, {"dump", db_, "phones", "--password", "pw", "--json"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const std::vector<json> lines = JsonLines(dump.out);
  ASSERT_EQ(lines.size(), 3u);
  std::vector<std::string> keys;
  // ordered_json keeps keys in the order they were parsed, so this yields the printed field order.
  // Plain nlohmann::json would return the keys sorted and hide an order error.
  for (auto it = lines[0].begin(); it != lines[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, kNames);
  // dump() writes without spaces in the printed order, so this compares the whole first row. A
  // serial of 9000000000 is above 2^32, so it shows that the Largeint keeps all 64 bits.
  EXPECT_EQ(lines[0].dump(),
            R"({"vendor":"Apple","model":"iPhone","width":320,"height":480,"ratio":1.5,)"
            R"("touch":true,"launched":"2007-06-29","alarm":"07:30:00",)"
            R"("checked":"2007-06-29 18:00:00.250","serial":9000000000,)"
            R"("notes":"multi-touch, \"new\"","photo":"AAEC/w=="})");
  // The third row carries the non-ASCII vendor, the negative Smallint, a float in exponent form
  // and a memo with a line break.
  EXPECT_EQ(lines[2]["vendor"], "Gerät");
  EXPECT_EQ(lines[2]["height"], -160);
  // An exact comparison: 1E-5 read from the CSV must become the same double as the compiler's
  // literal.
  EXPECT_EQ(lines[2]["ratio"].get<double>(), 1E-5);
  EXPECT_EQ(lines[2]["notes"], "two\nlines");

  // The readable table: aligned columns, values in the same forms.
  const ToolRun table = Tool(dir_, {"dump", db_, "phones", "--password", "pw"});
  ASSERT_EQ(table.status, 0) << table.err;
  // rfind(x, 0) == 0 tests that the line starts with x. The spacing fits columns padded to their
  // widest cell plus two spaces. Vendor is 12 because BlackBerry has 10 characters. Model is 13
  // because X 1, "mini" has 11. Width is 7 because its own header has 5.
  std::istringstream in(table.out);
  std::string header, first;
  std::getline(in, header);
  std::getline(in, first);
  EXPECT_EQ(header.rfind("vendor      model        width  height", 0), 0u) << header;
  EXPECT_EQ(first.rfind("Apple       iPhone       320    480", 0), 0u) << first;
}

// The size limit is inclusive: 20 characters fit a String of 20. The 21-character case in
// ImportStopsAtABadValueOrADuplicateKeepingEarlierRows is refused.
TEST_F(DataCommands, TextOfExactlyTheFieldSizeIsStoredWhole) {
  ASSERT_EQ(Import("vendor,model\nA,12345678901234567890\n").status, 0);
  const ToolRun dump = Tool(dir_, {"dump", db_, "phones", "--password", "pw", "--json"});
  EXPECT_EQ(JsonLines(dump.out).at(0)["model"], "12345678901234567890");
}

// The header names only some fields. Every other cell is empty or absent and stores zero, false,
// empty text, 1899-12-30 or midnight.
TEST_F(DataCommands, EmptyCellsStoreFixedValues) {
  ASSERT_EQ(Import("vendor,model,width,touch,launched,alarm,checked,notes\nA,1,,,,,,\n").status, 0);
  const ToolRun dump = Tool(dir_, {"dump", db_, "phones", "--password", "pw", "--json"});
  const json row = JsonLines(dump.out).at(0);
  EXPECT_EQ(row["width"], 0);
  EXPECT_EQ(row["touch"], false);
  EXPECT_EQ(row["launched"], "1899-12-30");
  EXPECT_EQ(row["alarm"], "00:00:00");
  EXPECT_EQ(row["checked"], "1899-12-30 00:00:00");
  EXPECT_EQ(row["notes"], "");
  // A field the header leaves out is stored as an empty cell would be.
  ASSERT_EQ(Import("vendor,model\nB,1\n").status, 0);
  const json left =
      JsonLines(Tool(dir_, {"dump", db_, "phones", "--password", "pw", "--json"}).out).at(1);
  EXPECT_EQ(left["launched"], "1899-12-30");
  EXPECT_EQ(left["alarm"], "00:00:00");
  // The import help must state these defaults. find is used so the wording around them may change.
  const std::string help = Tool(dir_, {"import", "--help"}).out;
  EXPECT_NE(help.find("1899-12-30 in a Date, 00:00:00 in a Time"), std::string::npos) << help;
}

// Each value goes through import and must come out as the shortest decimal that reads back to the
// same double. The smallest subnormal, -4.9406564584124654E-324, prints as -5E-324.
// 123456789012345680 prints as 1.2345678901234568E17, in exponent form.
TEST_F(DataCommands, FloatsPrintInTheFewestDigitsThatReadBackExactly) {
  const std::vector<std::string> floats = {"0.30000000000000004",
                                           "0.3",
                                           "1.7976931348623157E308",
                                           "-4.9406564584124654E-324",
                                           "123456789012345680",
                                           "2.5E-7",
                                           "0.1"};
  // Vendor V with models "0" to "6" gives each row a distinct key. The primary order of those
  // models matches the input order, so the expected output can follow the list.
  std::string csv = "vendor,model,ratio\n";
  for (size_t i = 0; i < floats.size(); ++i) {
    csv += "V," + std::to_string(i) + "," + floats[i] + "\n";
  }
  ASSERT_EQ(Import(csv).status, 0);
  // --columns ratio limits the CSV to that one column: the header and seven values.
  const ToolRun dump =
      Tool(dir_, {"dump", db_, "phones", "--password", "pw", "--csv", "--columns", "ratio"});
  EXPECT_EQ(dump.out,
            "ratio\r\n0.30000000000000004\r\n0.3\r\n1.7976931348623157E308\r\n-5E-324\r\n"
            "1.2345678901234568E17\r\n2.5E-7\r\n0.1\r\n");
}

// Builds four unencrypted databases that differ only in --level and compares their file sizes. The
// expectations make level 0 the smallest file, and levels 2 and 3 the same size.
TEST(CompressionLevel, ImportedValuesAreCompressedAtTheFileLevel) {
  // A memo of words drawn at random: deflate finds more matches the harder it tries.
  std::string text;
  // A fixed seed gives the same memo on every run, so the size comparisons repeat. uint32_t
  // arithmetic wraps modulo 2^32, so the step below never overflows.
  uint32_t seed = 12345;
  const char* words[] = {"alpha ", "beta ", "gamma ", "delta ", "epsilon ", "zeta ", "eta "};
  // The loop stops once the memo reaches 200000 bytes. The last word or number can carry it a few
  // bytes past that.
  while (text.size() < 200000) {
    seed = seed * 1103515245 + 12345;
    // The bits from 16 up choose the word. The bits from 8 up decide, about one time in five,
    // whether a number up to 999 follows. The text repeats often but not exactly.
    text += words[(seed >> 16) % 7];
    if ((seed >> 8) % 5 == 0) text += std::to_string(seed % 1000);
  }
  TempDir dir;
  const std::string schema = dir.Write(
      "s.json", R"({"tables": [{"name": "t", "fields": [{"name": "m", "type": "Memo"}]}]})");
  // Memo cells in a CSV are read as base64, as kCsv's notes column shows, so the text is encoded
  // before it is written.
  const std::string csv = dir.Write("m.csv", "m\n" + Base64(text) + "\n");
  // Creates a database for the level, imports the single memo, and returns the file size in bytes.
  // EXPECT is used rather than ASSERT because gtest's ASSERT cannot be used in a lambda that
  // returns a value.
  auto sizeAt = [&](const std::string& level) {
    const std::string db = dir.File("level" + level + ".tdb");
    EXPECT_EQ(Tool(dir, {"create", db, "--schema", schema, "--compress", "--level", level}).status,
              0);
    const ToolRun import = Tool(dir, {"import", db, "t", csv});
    EXPECT_EQ(import.status, 0) << import.err;
    return std::filesystem::file_size(db);
  };
  const auto best = sizeAt("0"), normal = sizeAt("1"), fastest = sizeAt("3");
  EXPECT_LT(best, normal);
  EXPECT_LT(normal, fastest);
  EXPECT_EQ(sizeAt("2"), fastest);
}

// The three-byte UTF-8 byte order mark must be skipped. Otherwise the first header name would not
// be vendor, and the import would fail as the unknown-field case does.
TEST_F(DataCommands, ImportReadsACsvWithAByteOrderMark) {
  const ToolRun run = Import("\xEF\xBB\xBFvendor,model\nA,1\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const ToolRun dump = Tool(dir_, {"dump", db_, "phones", "--password", "pw", "--json"});
  EXPECT_EQ(JsonLines(dump.out).at(0)["vendor"], "A");
}

// The CSV forms the reader takes (blank lines, CR LF, line breaks inside quotes, a last row
// without a line end) and the messages that name its lines.
TEST_F(DataCommands, ImportReadsCsvFormsAndNamesTheirLines) {
  // One CSV text, its expected exit status and stderr, and the vendors the database holds
  // afterwards.
  struct Case {
    const char* csv;
    int status;
    const char* err;
    std::vector<std::string> vendors;  // in physical order
  };
  const Case cases[] = {
      {"\n\r\nvendor,model\r\n\r\nA,1\n\nB,2", 0, "", {"A", "B"}},
      {"vendor,model\n\"A\nB\",1\nC,2\n", 0, "", {"A\nB", "C"}},
      {"vendor,model\n\"A\nB\",1\nC\n",
       1,
       "tessdb: line 4: expected 2 values, found 1 (no record imported, the file is unchanged)\n",
       {}},
      {"vendor,model\nA,1\n\n\"B,2\n", 1, "tessdb: line 4: unterminated quoted value\n", {}},
      {"\r\n\n", 1, "tessdb: {csv} has no header row\n", {}},
  };
  // Removing the file and rerunning SetUp gives each case a new database, so no rows carry over.
  // The failing cases expect no rows because this import runs without --keep-partial.
  for (const Case& c : cases) {
    std::filesystem::remove(db_);
    SetUp();
    const ToolRun run = Import(c.csv);
    std::string err = c.err;
    // 5 is the length of "{csv}". The placeholder stands for the CSV path, which is known only at
    // run time.
    if (const size_t at = err.find("{csv}"); at != std::string::npos) {
      err.replace(at, 5, dir_.File("data.csv"));
    }
    EXPECT_EQ(run.status, c.status) << c.csv;
    EXPECT_EQ(run.err, err) << c.csv;
    const ToolRun dump = Tool(dir_, {"dump", db_, "phones", "--password", "pw", "--json"});
    std::vector<std::string> vendors;
    // The dump follows the primary index. In both successful cases that order matches the order of
    // the file.
    for (const json& line : JsonLines(dump.out)) vendors.push_back(line["vendor"]);
    EXPECT_EQ(vendors, c.vendors) << c.csv;
  }
}

// A CSV that does not exist is reported with its path and the system's error text.
TEST_F(DataCommands, ImportNamesTheFileAtFault) {
  const std::string csv = dir_.File("none.csv");
  const ToolRun noCsv = Tool(dir_, {"import", db_, "phones", csv, "--password", "pw"});
  EXPECT_EQ(noCsv.err, "tessdb: Cannot read CSV file '" + csv + "': No such file or directory\n");

  // Leaves only read permission for the owner. The refusal must leave the database's bytes as they
  // were.
  std::filesystem::permissions(db_, std::filesystem::perms::owner_read);
  const std::string before = tessdb::testing::ReadFile(db_);
  const ToolRun readOnly = Import("vendor,model\nA,1\n");
  EXPECT_EQ(readOnly.status, 1);
  EXPECT_EQ(readOnly.err, "tessdb: Database file '" + db_ + "' is read-only: nothing imported\n");
  EXPECT_EQ(tessdb::testing::ReadFile(db_), before);
}

TEST_F(DataCommands, ImportIsAllOrNothing) {
  ASSERT_EQ(Import("vendor,model\nA,1\n").status, 0);
  const std::string before = tessdb::testing::ReadFile(db_);
  const ToolRun run = Import("vendor,model\nB,1\nC,1\nA,1\nD,1\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tessdb: line 4: Invalid unique field value 'A,1' (no record imported, the file is "
            "unchanged)\n");
  EXPECT_EQ(tessdb::testing::ReadFile(db_), before);
  EXPECT_FALSE(std::filesystem::exists(db_ + "-journal"));
}

// These cases use --keep-partial, so rows before the failing line stay and the message counts
// them. They run in order on one database, so only A (first case) and D and E (third case) remain.
// Every other case fails at its first data row or in the header.
TEST_F(DataCommands, ImportStopsAtABadValueOrADuplicateKeepingEarlierRows) {
  struct Case {
    std::string csv;
    std::string error;
  };
  // Header errors carry no line or count. 'VENDOR' counts as a second 'vendor', so header names
  // ignore case. The quoted "A","1" collides with the stored A,1, so quotes are not part of the
  // value.
  const std::vector<Case> cases = {
      {"vendor,model,width\nA,1,10\nB,2,wide\n",
       "tessdb: line 3: 'wide' is not a valid integer value (1 record imported)\n"},
      {"model,vendor,launched\n1,C,2004-02-30\n",
       "tessdb: line 2: '2004-02-30' is not a valid date (0 records imported)\n"},
      {"vendor,model\nD,1\nE,1\n\"A\",\"1\"\n",
       "tessdb: line 4: Invalid unique field value 'A,1' (2 records imported)\n"},
      {"vendor,model,touch\nF,1,maybe\n",
       "tessdb: line 2: 'maybe' is not a valid boolean value (0 records imported)\n"},
      {"vendor,colour\nG,red\n", "tessdb: Field 'colour' not found\n"},
      {"vendor,model,VENDOR\nG,1,H\n", "tessdb: The header names field 'VENDOR' twice\n"},
      {"vendor,model\nH,1,2\n",
       "tessdb: line 2: expected 2 values, found 3 (0 records imported)\n"},
      // 21 characters in a String of 20: refused, never cut.
      {"vendor,model\nI,123456789012345678901\n",
       "tessdb: line 2: field 'model' holds at most 20 characters, the value has 21 "
       "(0 records imported)\n"},
  };
  for (const Case& c : cases) {
    // keepPartial is true, so the rows before each failing line stay.
    const ToolRun run = Import(c.csv, "pw", /*keepPartial=*/true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error);
  }
  const ToolRun dump = Tool(dir_, {"dump", db_, "phones", "--password", "pw", "--json"});
  std::vector<std::string> vendors;
  for (const json& line : JsonLines(dump.out)) vendors.push_back(line["vendor"]);
  EXPECT_EQ(vendors, (std::vector<std::string>{"A", "D", "E"}));
}

// Every command that opens the encrypted database must exit 1. No password gives the missing
// message, and a password that does not match gives the wrong one. "PW" is wrong, so passwords
// compare with case.
TEST_F(DataCommands, WrongOrMissingPasswordIsAccessDenied) {
  ASSERT_EQ(Import(kCsv).status, 0);
  const std::string missing =
      "tessdb: Access denied: the database is encrypted and no password was given\n";
  const std::string wrong = "tessdb: Access denied: wrong password\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
      {{"dump", db_, "phones"}, missing},
      {{"dump", db_, "phones", "--password", "PW"}, wrong},
      {{"find", db_, "phones", "--fields", "vendor", "--values", "Apple"}, missing},
      {{"import", db_, "phones", dir_.Write("x.csv", "vendor\nZ\n"), "--password", "nope"}, wrong},
      {{"dump", db_, "phones", "--ask-password"}, missing},  // input ends at once
  };
  // args[0] names the command in a failure message, so it shows which run failed.
  for (const auto& [args, message] : runs) {
    const ToolRun run = Tool(dir_, args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.err, message) << args[0];
  }
  // --ask-password reads the line given here as input. The wrong one is refused, and the right one
  // dumps all three rows.
  const ToolRun askedWrong = Tool(dir_, {"dump", db_, "phones", "--ask-password"}, "PW\n");
  EXPECT_EQ(askedWrong.err, wrong);
  const ToolRun asked = Tool(dir_, {"dump", db_, "phones", "--ask-password", "--json"}, "pw\n");
  EXPECT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(JsonLines(asked.out).size(), 3u);
}

TEST_F(DataCommands, DumpOrderAndFilter) {
  ASSERT_EQ(Import(kCsv).status, 0);
  // Runs dump --json with the extra options and returns each printed row's model in order. A
  // non-zero exit fails the test.
  auto column = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"dump", db_, "phones", "--password", "pw", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolRun run = Tool(dir_, args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> models;
    for (const json& line : JsonLines(run.out)) models.push_back(line["model"]);
    return models;
  };
  // BYWIDTH finds bywidth, so index names ignore case. Descending width puts both 320 rows before
  // the 128 row.
  EXPECT_EQ(column({"--index", "BYWIDTH"}),
            (std::vector<std::string>{"iPhone", "Curve 8300", "X 1, \"mini\""}));
  EXPECT_EQ(column({"--filter", "width = 320 AND touch = False"}),
            (std::vector<std::string>{"Curve 8300"}));
  // Text compares with case by default. --case-insensitive lets 'apple' match Apple.
  EXPECT_EQ(column({"--filter", "vendor = 'apple'"}), (std::vector<std::string>{}));
  EXPECT_EQ(column({"--filter", "vendor = 'apple'", "--case-insensitive"}),
            (std::vector<std::string>{"iPhone"}));
  // A trailing * matches by prefix, so 'B*' finds BlackBerry. --no-partial below turns that off,
  // and nothing matches.
  EXPECT_EQ(column({"--filter", "vendor = 'B*'"}), (std::vector<std::string>{"Curve 8300"}));
  // Dates and times in the form dump prints them.
  EXPECT_EQ(column({"--filter", "launched = '2007-05-01'"}),
            (std::vector<std::string>{"Curve 8300"}));
  // iPhone was checked at 2007-06-29 18:00 with its alarm at 07:30, so it passes both tests. Curve
  // was checked at exactly 2008-01-01 00:00:00, which < excludes. Gerät's alarm at 00:00:00 fails
  // the second test.
  EXPECT_EQ(column({"--filter", "checked < '2008-01-01 00:00:00' AND alarm > '07:00:00'"}),
            (std::vector<std::string>{"iPhone"}));
  EXPECT_EQ(column({"--filter", "vendor = 'B*'", "--no-partial"}), (std::vector<std::string>{}));
  // An unknown index prints nothing on stdout. The message lists the table's index names.
  const ToolRun noIndex = Tool(dir_, {"dump", db_, "phones", "--password", "pw", "--index", "x"});
  EXPECT_EQ(noIndex.status, 1);
  EXPECT_EQ(noIndex.out, "");
  EXPECT_EQ(noIndex.err,
            "tessdb: Table 'phones' has no index 'x' (its indexes: byname, bywidth)\n");
  // A filter naming an unknown field fails with that field's name.
  const ToolRun bad = Tool(dir_, {"dump", db_, "phones", "--password", "pw", "--filter", "x ="});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "tessdb: Field 'x' not found\n");
}

// --fields and --values take lists separated by ';' and paired in order. With --json one object is
// printed and parsed whole. No match gives status 2, which is distinct from the error status 1.
TEST_F(DataCommands, Find) {
  ASSERT_EQ(Import(kCsv).status, 0);
  const ToolRun found = Tool(dir_, {"find", db_, "phones", "--fields", "vendor;model", "--values",
                                    "BlackBerry;Curve 8300", "--password", "pw", "--json"});
  ASSERT_EQ(found.status, 0) << found.err;
  // Finding by both key fields returns Curve 8300 with its Time's milliseconds intact.
  EXPECT_EQ(json::parse(found.out)["alarm"], "23:59:59.999");

  // 'gER' with case folding and prefix matching finds Gerät.
  const ToolRun partial =
      Tool(dir_, {"find", db_, "phones", "--fields", "vendor", "--values", "gER",
                  "--case-insensitive", "--partial", "--password", "pw", "--json"});
  ASSERT_EQ(partial.status, 0) << partial.err;
  EXPECT_EQ(json::parse(partial.out)["model"], "X 1, \"mini\"");

  // Without --json, find prints the table form. Only the presence of the model is checked.
  const ToolRun byDate = Tool(dir_, {"find", db_, "phones", "--fields", "launched", "--values",
                                     "2007-05-01", "--password", "pw"});
  ASSERT_EQ(byDate.status, 0) << byDate.err;
  EXPECT_NE(byDate.out.find("Curve 8300"), std::string::npos);

  const ToolRun missing = Tool(
      dir_, {"find", db_, "phones", "--fields", "vendor", "--values", "Nokia", "--password", "pw"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "tessdb: not found\n");
}

}  // namespace
