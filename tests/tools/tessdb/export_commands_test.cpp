// `tessdb export` run as a real process over a table of every stored field type with awkward
// values: CSV that `import` reads back exactly, typed JSON, and a SQLite database read back with
// SQLite itself; `info --json` read back by `create --schema`; progress on a terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sqlite3.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/tessdb/storage/temp_dir.h"
#include "tests/tools/tessdb/tool_runner.h"

namespace {

using json = nlohmann::json;
using tessdb::testing::Base64;
using tessdb::testing::ReadFile;
using tessdb::testing::TempDir;
using tessdb::testing::Tool;
using tessdb::testing::ToolRun;

// Table every has one field of each of 17 types, a unique primary index on i, and a descending,
// case-insensitive index on s and d. Table other stays empty, and its index name bys repeats
// every's. The SQLite export must therefore rename it other_bys.
const char* kSchema = R"({"tables": [
  {"name": "every",
   "fields": [{"name": "s", "type": "String", "size": 40},
              {"name": "fc", "type": "FixedChar", "size": 4},
              {"name": "si", "type": "Smallint"}, {"name": "w", "type": "Word"},
              {"name": "i", "type": "Integer"}, {"name": "ai", "type": "AutoInc"},
              {"name": "li", "type": "Largeint"}, {"name": "f", "type": "Float"},
              {"name": "c", "type": "Currency"}, {"name": "b", "type": "Boolean"},
              {"name": "d", "type": "Date"}, {"name": "t", "type": "Time"},
              {"name": "dt", "type": "DateTime"}, {"name": "m", "type": "Memo"},
              {"name": "fm", "type": "FmtMemo"}, {"name": "bl", "type": "Blob"},
              {"name": "g", "type": "Graphic"}],
   "indexes": [{"name": "byi", "fields": ["i"], "options": ["primary", "unique"]},
               {"name": "bys", "fields": ["s", "d"],
                "options": ["descending", "case_insensitive"]}]},
  {"name": "other", "fields": [{"name": "s", "type": "String", "size": 3}],
   "indexes": [{"name": "bys", "fields": ["s"], "options": ["unique"]}]}]})";

// All 256 byte values in order, used as a blob, so NUL and 0xFF must survive base64 in CSV and
// JSON and a SQLite BLOB.
std::string AllBytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// The explicit length 19 keeps the embedded NUL and the final 0xFF, which a C string would cut off
// at the NUL.
const std::string kMemo = std::string("line1\r\nline2, \"q\"\0\xFF", 19);

// In the primary order, every cell in the form export writes it: the file must come back
// byte for byte. Row 1 holds the zero values an empty cell stores; UTF-8 "Éé" and "ÿ," are
// Latin-1 letters of the file.
std::string SourceCsv() {
  // The i values -2147483648, 0, 1 and 2147483647 follow the primary order, so an export in that
  // order can reproduce this text. The given AutoInc values 4, 3, 1 and 2 must come back
  // unchanged. The leading and trailing spaces, -0 and INF must also come back as they are.
  return "s,fc,si,w,i,ai,li,f,c,b,d,t,dt,m,fm,bl,g\r\n"
         " lead and trail ,\"ÿ,\",7,8,-2147483648,4,-1,-0,INF,True,2024-02-29,12:00:00.500,"
         "2024-02-29 12:00:00,,,,\r\n"
         ",,0,0,0,3,0,0,0,False,1899-12-30,00:00:00,1899-12-30 00:00:00,,,,\r\n"
         "\"say \"\"hi\"\", ok\",ab,-32768,65535,1,1,-9223372036854775808,"
         "1.7976931348623157E308,0.1,True,0001-01-01,00:00:00,0001-01-01 00:00:00.001," +
         Base64(kMemo) + ",," + Base64(AllBytes()) +
         ",\r\n"
         "\"two\nlines\r\nthree\",Éé,32767,0,2147483647,2,9223372036854775807,-5E-324,-0.3,"
         "False,9999-12-31,23:59:59.999,9999-12-31 23:59:59.999,," +
         Base64("fmt") + ",," + Base64("\x89PNG") + "\r\n";
}

// SetUp fills every.tdb, unencrypted and without a password, from SourceCsv.
class Export : public ::testing::Test {
 protected:
  void SetUp() override { db_ = Fill("every.tdb", SourceCsv()); }

  // A new database of the schema holding the CSV's rows; the options go to create and import.
  std::string Fill(const std::string& name, const std::string& csv,
                   const std::vector<std::string>& createOptions = {},
                   const std::vector<std::string>& password = {}) {
    const std::string db = dir_.File(name);
    // Rewrites s.json on every call. The create options may include a password, which then must
    // also be passed to import.
    std::vector<std::string> create = {"create", db, "--schema", dir_.Write("s.json", kSchema)};
    create.insert(create.end(), createOptions.begin(), createOptions.end());
    // EXPECT rather than ASSERT because Fill returns a value.
    EXPECT_EQ(Tool(dir_, create).status, 0);
    // The CSV is written as name + ".csv". That is why RefusalsLeaveNoFile expects every.tdb.csv
    // in the directory.
    std::vector<std::string> import = {"import", db, "every", dir_.Write(name + ".csv", csv)};
    import.insert(import.end(), password.begin(), password.end());
    const ToolRun run = Tool(dir_, import);
    EXPECT_EQ(run.status, 0) << run.err;
    return db;
  }

  TempDir dir_;
  std::string db_;
};

// The export is imported into a Blowfish-encrypted, compressed copy and exported again, and must
// still equal the source. EVERY finds every, so table names ignore case. With --output, stdout
// stays empty.
TEST_F(Export, CsvReadsBackExactly) {
  const ToolRun csv = Tool(dir_, {"export", db_, "every", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, SourceCsv());
  // Through a second file, encrypted and compressed: what import makes of the export exports
  // the same again.
  const std::string copy =
      Fill("copy.tdb", csv.out,
           {"--password", "pw", "--cipher", "Blowfish", "--mode", "1", "--compress"},
           {"--password", "pw"});
  const std::string output = dir_.File("copy.csv");
  const ToolRun again = Tool(
      dir_, {"export", copy, "EVERY", "--format", "csv", "--output", output, "--password", "pw"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(ReadFile(output), SourceCsv());
}

// With no table named, the JSON is one object keyed by table name, each holding an array of row
// objects. The empty table gives [].
TEST_F(Export, JsonHasTypedValues) {
  const ToolRun run = Tool(dir_, {"export", db_, "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json all = json::parse(run.out);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all["other"], json::array());
  const json& rows = all["every"];
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2]["s"], "say \"hi\", ok");
  EXPECT_EQ(rows[2]["si"], -32768);
  EXPECT_EQ(rows[2]["li"], INT64_MIN);
  EXPECT_EQ(rows[2]["f"], 1.7976931348623157E308);
  EXPECT_EQ(rows[2]["b"], true);
  EXPECT_EQ(rows[2]["dt"], "0001-01-01 00:00:00.001");
  // The memo is text, not base64 as the blob is. The NUL stays inside the string, and the Latin-1
  // 0xFF becomes ÿ.
  EXPECT_EQ(rows[2]["m"], "line1\r\nline2, \"q\"" + std::string(1, '\0') + "ÿ");  // memo: text
  EXPECT_EQ(rows[2]["bl"], Base64(AllBytes()));
  EXPECT_EQ(rows[3]["fc"], "Éé");
  EXPECT_EQ(rows[3]["w"], 0);
  EXPECT_EQ(rows[3]["li"], INT64_MAX);
  EXPECT_EQ(rows[3]["f"], -5E-324);
  EXPECT_EQ(rows[3]["fm"], "fmt");
  // INF has no JSON number and is written as a string. The -0 float keeps its sign.
  EXPECT_EQ(rows[0]["c"], "INF");  // no JSON number for it
  EXPECT_TRUE(std::signbit(rows[0]["f"].get<double>()));
  EXPECT_EQ(rows[0]["t"], "12:00:00.500");
  // dump --json prints the same objects, one per line.
  const ToolRun dump = Tool(dir_, {"dump", db_, "every", "--json", "--limit", "1"});
  EXPECT_EQ(json::parse(dump.out), rows[0]);
  EXPECT_EQ(rows[1]["d"], "1899-12-30");
}

// The rows of a query as texts ("<type>:<value>", blobs in base64).
std::vector<std::vector<std::string>> Query(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  std::vector<std::vector<std::string>> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      // Read before sqlite3_column_text, because fetching the text may convert the stored value
      // and change the type it reports.
      const int type = sqlite3_column_type(statement, i);  // before any conversion
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
      // The length from sqlite3_column_bytes keeps any embedded NUL that the C string would end
      // at.
      const std::string bytes(text == nullptr ? "" : text, sqlite3_column_bytes(statement, i));
      switch (type) {
        case SQLITE_INTEGER:
          row.push_back("i:" + bytes);
          break;
        case SQLITE_FLOAT:
          // std::to_string prints six decimals, which is why the expected value below is
          // "r:0.100000".
          row.push_back("r:" + std::to_string(sqlite3_column_double(statement, i)));
          break;
        case SQLITE_BLOB: {
          const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, i));
          // A zero-length blob can come back as a null pointer. It is read as empty, which gives
          // "b:" with no data, as for the empty Graphic.
          row.push_back("b:" + Base64(std::string(blob == nullptr ? "" : blob,
                                                  sqlite3_column_bytes(statement, i))));
          break;
        }
        case SQLITE_NULL:
          row.push_back("null");
          break;
        default:
          row.push_back("t:" + bytes);
      }
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  return rows;
}

// With --output, the export writes nothing on stdout or stderr, and the file must pass
// integrity_check. descending becomes DESC on each key and case_insensitive becomes COLLATE NOCASE
// on s only. other's bys is renamed other_bys.
TEST_F(Export, SqliteDatabaseHoldsTheTablesIndexesAndValues) {
  const std::string output = dir_.File("every.db");
  const ToolRun run = Tool(dir_, {"export", db_, "--format", "sqlite", "--output", output});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(output.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(Query(db, "PRAGMA integrity_check"), (Rows{{"t:ok"}}));
  EXPECT_EQ(Query(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name"),
            (Rows{{"t:byi", "t:CREATE UNIQUE INDEX \"byi\" ON \"every\" (\"i\")"},
                  {"t:bys",
                   "t:CREATE INDEX \"bys\" ON \"every\" (\"s\" COLLATE NOCASE DESC, "
                   "\"d\" DESC)"},
                  {"t:other_bys", "t:CREATE UNIQUE INDEX \"other_bys\" ON \"other\" (\"s\")"}}));
  // rowid follows insertion order, which is the primary order of the source.
  const Rows rows = Query(db, "SELECT * FROM every ORDER BY rowid");
  ASSERT_EQ(rows.size(), 4u);
  // Smallint, Word, Integer, AutoInc, Largeint and Boolean become INTEGER, with True stored as 1.
  // Float and Currency become REAL. Dates, times and memos become TEXT. An empty FmtMemo is empty
  // text, and Blob and Graphic are BLOBs.
  EXPECT_EQ(rows[2],
            (std::vector<std::string>{
                "t:say \"hi\", ok", "t:ab", "i:-32768", "i:65535", "i:1", "i:1",
                "i:-9223372036854775808", "r:" + std::to_string(1.7976931348623157E308),
                "r:0.100000", "i:1", "t:0001-01-01", "t:00:00:00", "t:0001-01-01 00:00:00.001",
                "t:" + kMemo.substr(0, 18) + "ÿ", "t:", "b:" + Base64(AllBytes()), "b:"}));
  // The memo's NUL and Latin-1 byte: TEXT in UTF-8, whole.
  EXPECT_EQ(Query(db, "SELECT hex(m) FROM every WHERE i = 1"),
            (Rows{{"t:6C696E65310D0A6C696E65322C2022712200C3BF"}}));
  EXPECT_EQ(rows[3][0], "t:two\nlines\r\nthree");
  EXPECT_EQ(rows[3][1], "t:Éé");
  EXPECT_EQ(rows[3][16], "b:" + Base64("\x89PNG"));
  // SQLite reads the dates and times as such, and the index folds case.
  EXPECT_EQ(
      Query(db, "SELECT julianday(dt) - julianday(d), time(t) FROM every WHERE i = -2147483648"),
      (Rows{{"r:" + std::to_string(0.5), "t:12:00:00"}}));
  EXPECT_EQ(Query(db, "SELECT i FROM every WHERE s = 'SAY \"HI\", OK' COLLATE NOCASE"),
            (Rows{{"i:1"}}));
  sqlite3_close(db);
}

// Each refusal exits 1 with nothing on stdout and one message on stderr. 'EVERY' after 'every'
// counts as the same table, and the existing file keeps its content.
TEST_F(Export, RefusalsLeaveNoFile) {
  const std::string existing = dir_.Write("existing.db", "keep");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--format", "sqlite", "--output", existing}, "File '" + existing + "' already exists"},
      {{"--format", "csv"}, "CSV holds one table: name it (tables: every, other)"},
      {{"nosuch", "--format", "json"}, "No table 'nosuch' (tables: every, other)"},
      {{"--format", "sqlite"}, "--format sqlite needs --output FILE"},
      {{"every", "EVERY", "--format", "json"}, "Table 'EVERY' is named twice"},
      {{"--format", "xml"}, "--format: xml not in {csv,json,sqlite}"},
  };
  for (const auto& [extra, message] : cases) {
    std::vector<std::string> args = {"export", db_};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolRun run = Tool(dir_, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tessdb: " + message + "\n");
  }
  EXPECT_EQ(ReadFile(existing), "keep");
  // An export that fails part way (a blob SQLite cannot take would do; a wrong password is the
  // reproducible case) leaves no output and no temporary file.
  const std::string encrypted = dir_.File("enc.tdb");
  ASSERT_EQ(Tool(dir_, {"create", encrypted, "--schema", dir_.Write("s.json", kSchema),
                        "--password", "pw", "--cipher", "Gost"})
                .status,
            0);
  const ToolRun denied = Tool(dir_, {"export", encrypted, "--format", "sqlite", "--output",
                                     dir_.File("x.db"), "--password", "wrong"});
  EXPECT_EQ(denied.err, "tessdb: Access denied: wrong password\n");
  std::vector<std::string> files;
  // The directory listing after the denied export holds no x.db and no other new file. The export
  // left nothing behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"enc.tdb", "every.tdb", "every.tdb.csv", "existing.db",
                                             "s.json", "stderr", "stdin", "stdout"}));
}

// info --json, used as the schema for a second create with the same options, must give identical
// info output. It therefore carries the full schema and the options.
TEST(InfoJson, CreateReadsItBackAsSchema) {
  TempDir dir;
  const std::string first = dir.File("first.tdb"), second = dir.File("second.tdb");
  const std::vector<std::string> options = {"--compress", "--level", "2", "--verify-writes"};
  std::vector<std::string> create = {"create", first, "--schema", dir.Write("s.json", kSchema)};
  create.insert(create.end(), options.begin(), options.end());
  ASSERT_EQ(Tool(dir, create).status, 0);
  const ToolRun info = Tool(dir, {"info", first, "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  create = {"create", second, "--schema", dir.Write("info.json", info.out)};
  create.insert(create.end(), options.begin(), options.end());
  const ToolRun again = Tool(dir, create);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Tool(dir, {"info", second, "--json"}).out, info.out);
  // Its other keys are known, not a licence for any key.
  const ToolRun misspelt = Tool(dir, {"create", dir.File("third.tdb"), "--schema",
                                      dir.Write("bad.json", R"({"tables": [], "verson": "2.0"})")});
  EXPECT_EQ(misspelt.err, "tessdb: Schema: unknown key 'verson'\n");
}

// Runs the tool with stderr on a terminal (a pseudo-terminal), and stdout too when asked;
// returns what it wrote there.
std::string OnTerminal(const TempDir& dir, std::vector<std::string> args, bool stdoutToo = false) {
  // The tool's path becomes argv[0], which execv runs.
  args.insert(args.begin(), TESSDB_TOOL);
  int master = -1, terminal = -1;
  // stderr always goes to the terminal end of the pair. stdout goes to the file "stdout" unless
  // stdoutToo is set.
  EXPECT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  const std::string outPath = dir.File("stdout");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    // Truncated on each run, so the file holds only this run's stdout.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(stdoutToo ? terminal : out, 1);
    ::dup2(terminal, 2);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(terminal);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  // 127 is the child's status when execv fails, so that fails here as well.
  EXPECT_EQ(WEXITSTATUS(status), 0) << text;
  return text;
}

// 300 rows give progress in steps of one percent. Import shows 0% and up, clears the line with a
// carriage return and \x1b[K (erase to end of line), and never shows 100%. Export reaches 100%
// before it clears.
TEST(Progress, ShowsOnATerminalAndNowhereElse) {
  TempDir dir;
  const std::string db = dir.File("many.tdb");
  ASSERT_EQ(Tool(dir, {"create", db, "--schema", dir.Write("s.json", kSchema)}).status, 0);
  std::string csv = "i\n";
  for (int i = 0; i < 300; ++i) csv += std::to_string(i) + "\n";
  const std::string rows = dir.Write("rows.csv", csv);
  const std::string imported = OnTerminal(dir, {"import", db, "every", rows});
  EXPECT_EQ(imported.rfind("\rImporting: 0%\rImporting: 1%", 0), 0u) << imported;
  EXPECT_NE(imported.find("\rImporting: 99%\r\x1b[K"), std::string::npos) << imported;
  EXPECT_EQ(imported.find("100%"), std::string::npos);
  // Only the summary goes to stdout. The progress stays on the terminal.
  EXPECT_EQ(ReadFile(dir.File("stdout")), "Imported 300 records into every\n");
  const std::string exported =
      OnTerminal(dir, {"export", db, "every", "--format", "json", "--output", dir.File("j")});
  EXPECT_EQ(exported.rfind("\rExporting: 0%", 0), 0u) << exported;
  EXPECT_NE(exported.find("\rExporting: 100%\r\x1b[K"), std::string::npos) << exported;
  // Records printed on the same terminal: no line mixed into them.
  const std::string printed = OnTerminal(dir, {"export", db, "every", "--format", "csv"}, true);
  EXPECT_EQ(printed.find("Exporting"), std::string::npos);
  EXPECT_NE(printed.find("299,"), std::string::npos);
  // Not a terminal: clean output.
  const ToolRun plain = Tool(dir, {"export", db, "every", "--format", "csv"});
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(Tool(dir, {"import", db, "every", dir.Write("more.csv", "i\n300\n")}).err, "");
}

}  // namespace
