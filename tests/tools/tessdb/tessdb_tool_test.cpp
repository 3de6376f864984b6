// The `tessdb` tool run as a real process: create then info --json round trip, the readable
// summary, and failures (one "tessdb: " line on stderr, status 1, no file left behind).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/file_system.h"
#include "tests/tessdb/storage/temp_dir.h"
#include "tests/tools/tessdb/tool_runner.h"

namespace {

using nlohmann::json;
using tessdb::testing::ReadFile;
using tessdb::testing::TempDir;
using tessdb::testing::Tool;
using tessdb::testing::ToolRun;

// The failure contract: status 1, nothing on stdout, exactly one line on stderr.
void ExpectFailure(const ToolRun& run, const std::string& message) {
  // Exact equality rather than a search, so a second line, a missing newline or any stdout text
  // fails the check.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tessdb: " + message + "\n");
}

// The schema mixes spellings on purpose: a plain type name, an "ft"-prefixed name, lower-case
// "currency", the bare number 16, and the index field "id" in lower case. Only Photo sets
// "processed", and Small has no indexes. The expected JSON below shows each of these normalised.
const char* kSchema = R"({"tables": [
  {"name": "Devices",
   "fields": [{"name": "Name", "type": "String", "size": 40},
              {"name": "Id", "type": "ftAutoInc"},
              {"name": "Price", "type": "currency"},
              {"name": "Photo", "type": "Graphic", "processed": false},
              {"name": "Notes", "type": 16},
              {"name": "Gerät", "type": "FixedChar", "size": 3}],
   "indexes": [{"name": "ByName", "fields": ["Name", "id"], "options": ["primary", "unique"]},
               {"name": "ByPrice", "fields": ["Price"],
                "options": ["descending", "case_insensitive"]},
               {"name": "Plain", "fields": ["Gerät"]}]},
  {"name": "Small", "fields": [{"name": "One", "type": "Boolean"}]}]})";

// Every create option is set to a non-default value: level 0, mode 3, compression, a cipher and
// verify-writes. An info output that echoes them shows they were stored, not defaulted.
TEST(TessdbTool, CreateThenInfoJsonRoundTrip) {
  TempDir dir;
  const std::string schema = dir.Write("schema.json", kSchema);
  const std::string db = dir.File("catalog.tdb");
  const ToolRun create =
      Tool(dir, {"create", db, "--schema", schema, "--password", "geheim", "--cipher", "Gost",
                 "--mode", "3", "--compress", "--level", "0", "--verify-writes"});
  ASSERT_EQ(create.status, 0) << create.err;
  EXPECT_EQ(create.err, "");

  const ToolRun info = Tool(dir, {"info", db, "--json", "--password", "geheim"});
  ASSERT_EQ(info.status, 0) << info.err;
  // Type names come back as numeric codes (String 1, currency 7, Graphic 17), while 16 stays 16.
  // The lower-case "id" in ByName comes back as the field's own name "Id". Options keep their
  // given order, fields without "processed" report true, and --compress reports "ZLIB".
  const json expected = json::parse(R"({
    "version": "2.0", "compressed": true, "compression": "ZLIB", "level": 0,
    "encrypted": true, "cipher": "Gost", "mode": 3, "verify_writes": true, "password_ok": true,
    "tables": [
      {"name": "Devices", "records": 0,
       "fields": [{"name": "Name", "type": 1, "size": 40, "processed": true},
                  {"name": "Id", "type": 14, "size": 0, "processed": true},
                  {"name": "Price", "type": 7, "size": 0, "processed": true},
                  {"name": "Photo", "type": 17, "size": 0, "processed": false},
                  {"name": "Notes", "type": 16, "size": 0, "processed": true},
                  {"name": "Gerät", "type": 23, "size": 3, "processed": true}],
       "indexes": [{"name": "ByName", "options": ["primary", "unique"], "fields": ["Name", "Id"]},
                   {"name": "ByPrice", "options": ["descending", "case_insensitive"],
                    "fields": ["Price"]},
                   {"name": "Plain", "options": [], "fields": ["Gerät"]}]},
      {"name": "Small", "records": 0,
       "fields": [{"name": "One", "type": 5, "size": 0, "processed": true}], "indexes": []}]})");
  // Both sides are parsed JSON values, so key order and whitespace in the tool's output do not
  // affect the comparison.
  EXPECT_EQ(json::parse(info.out), expected);
  // The name is stored as Latin-1, one byte per character.
  EXPECT_NE(ReadFile(db).find(std::string("Ger\xE4t\0", 6)), std::string::npos);

  // This password differs from the one used at create only in the case of its first letter, and it
  // is reported as wrong.
  const json wrong = json::parse(Tool(dir, {"info", db, "--json", "--password", "Geheim"}).out);
  EXPECT_EQ(wrong["password_ok"], false);
  // Without any password the key is absent rather than false, yet the table list still equals the
  // one read with the right password.
  const json none = json::parse(Tool(dir, {"info", db, "--json"}).out);
  EXPECT_FALSE(none.contains("password_ok"));
  EXPECT_EQ(none["tables"], expected["tables"]);
}

// The database is created with only --schema, so every setting reported below is the one create
// fills in by default.
TEST(TessdbTool, PlainDatabaseDefaultsAndReadableSummary) {
  TempDir dir;
  const std::string schema = dir.Write("schema.json", kSchema);
  const std::string db = dir.File("plain.tdb");
  ASSERT_EQ(Tool(dir, {"create", db, "--schema", schema}).status, 0);
  const json info = json::parse(Tool(dir, {"info", db, "--json", "--password", "x"}).out);
  EXPECT_EQ(info["compressed"], false);
  EXPECT_EQ(info["compression"], "");
  // The level is 1 even without compression, the default of create's --level option.
  EXPECT_EQ(info["level"], 1);
  EXPECT_EQ(info["encrypted"], false);
  EXPECT_EQ(info["cipher"], "");
  EXPECT_EQ(info["mode"], 0);
  EXPECT_EQ(info["verify_writes"], false);
  EXPECT_EQ(info["password_ok"], true);  // any password opens an unencrypted file
  // The readable summary reports the same case on its Password line, with the label padded like
  // the other summary lines.
  EXPECT_NE(Tool(dir, {"info", db, "--password", "x"})
                .out.find("Password:      not needed, the file is not encrypted\n"),
            std::string::npos);

  const ToolRun text = Tool(dir, {"info", db});
  ASSERT_EQ(text.status, 0);
  // Each piece is searched for on its own, so the layout between lines may change. The pieces
  // cover the String size in parentheses, the unprocessed flag, an index's fields with its
  // options, and the non-ASCII field name printed as the schema wrote it.
  for (const char* part : {"Version:       2.0", "Compression:   none", "Encryption:    none",
                           "Tables:        2", "Devices (0 records)", "String(40)",
                           "Graphic, unprocessed", "Name, Id [primary, unique]", "Gerät"}) {
    // On a miss the piece and the whole output are printed, to show what was produced instead.
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
  }
}

TEST(TessdbTool, FailuresAreOneLineWithStatusOne) {
  TempDir dir;
  const std::string schema = dir.Write("schema.json", kSchema);
  // A four-byte file that create must refuse and leave untouched, then reused below as a file that
  // is not a database.
  const std::string existing = dir.Write("existing.tdb", "keep");
  ExpectFailure(Tool(dir, {"create", existing, "--schema", schema}),
                "File '" + existing + "' already exists");
  EXPECT_EQ(ReadFile(existing), "keep");

  // An empty message marks a case whose full message is not fixed; only its prefix and line count
  // are checked.
  struct SchemaCase {
    std::string json;
    std::string message;
  };
  // Each schema is broken in exactly one way, and the message names the table and the field or
  // index at fault. "t" clashing with "T" shows that table names are compared without regard to
  // case. A table with no name is named by its position counting from 1, here "Table 1".
  const std::vector<SchemaCase> schemaCases = {
      {R"({"tables": [{"name": "T", "fields": [{"name": "F", "type": "Strin"}]}]})",
       "Table 'T', field 'F': unknown type 'Strin'"},
      {R"({"tables": [{"name": "T", "fields": [{"name": "W", "type": "WideString"}]}]})",
       "Table 'T', field 'W': type WideString (24) cannot be stored"},
      {R"({"tables": [{"name": "T", "fields": [{"name": "F", "type": "Integer", "sise": 3}]}]})",
       "Table 'T', field 'F': unknown key 'sise'"},
      {R"({"tables": [{"name": "T", "fields": [{"name": "F", "type": "Integer"}],
                       "indexes": [{"name": "I", "fields": ["G"]}]}]})",
       "Table 'T', index 'I': no field 'G'"},
      {R"({"tables": [{"name": "T", "fields": [{"name": "F", "type": "Integer"}],
                       "indexes": [{"name": "I", "fields": ["F"], "options": ["clustered"]}]}]})",
       "Table 'T', index 'I': unknown option clustered"},
      {R"({"tables": [{"name": "T", "fields": [{"name": "F", "type": "Integer"}]},
                      {"name": "t", "fields": [{"name": "F", "type": "Integer"}]}]})",
       "Table 't': a table of that name exists already"},
      {R"({"tables": [{"name": "T", "fields": []}]})",
       "Table 'T': a table needs at least one field"},
      {R"({"tables": [{"name": "T", "fields": [{"name": "F", "type": "Integer", "size": 4}]}]})",
       "Table 'T', field 'F': \"size\" applies only to String and FixedChar fields"},
      {R"({"tables": [{"name": "T", "fields": [{"name": "M", "type": "Memo"}],
                       "indexes": [{"name": "I", "fields": ["M"]}]}]})",
       "Table 'T', index 'I': field 'M' is a Memo field and cannot be a key"},
      {R"({"tables": [{"name": "T", "fields": [{"name": "F", "type": "Integer"}],
                       "indexes": [{"name": "A", "fields": ["F"], "options": ["primary"]},
                                   {"name": "B", "fields": ["F"], "options": ["primary"]}]}]})",
       "Table 'T', index 'B': the table has a primary index already"},
      {R"({"tables": [{"fields": []}]})", "Table 1: \"name\" text missing"},
      {R"({"tables": [{"name": "T", "fields": [{"name": "S", "type": "String"}]}]})",
       "Table 'T', field 'S': a String field needs a \"size\" of 1 or more"},
      {R"({"tables": [{"name": "T", "fields": [{"name": "S", "type": "FixedChar", "size": 0}]}]})",
       "Table 'T', field 'S': a FixedChar field needs a \"size\" of 1 or more"},
      {R"({"tables": )", ""},  // not JSON: message checked below
  };
  for (const SchemaCase& c : schemaCases) {
    SCOPED_TRACE(c.json);
    // Every case reuses the names bad.json and bad.tdb; since bad.tdb must not exist after any
    // case, a leftover from one case would fail that same case.
    const std::string bad = dir.Write("bad.json", c.json);
    const std::string db = dir.File("bad.tdb");
    const ToolRun run = Tool(dir, {"create", db, "--schema", bad});
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 1);
      // rfind with start 0 returns 0 only when the text begins with the prefix, so this is a
      // starts-with test.
      EXPECT_EQ(run.err.rfind("tessdb: Schema is not valid JSON: ", 0), 0u) << run.err;
      // A single newline in the whole of stderr means the message, however the JSON parser words
      // it, is one line.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    } else {
      ExpectFailure(run, c.message);
    }
    EXPECT_FALSE(platform::FileExists(db)) << "a failed create left a file";
  }

  // The message carries the system's error text for the failed read.
  const std::string missing = dir.File("missing.tdb");
  ExpectFailure(Tool(dir, {"info", missing}),
                "Cannot read database file '" + missing + "': No such file or directory");
  // The file holds "keep", which is no database, so info fails while reading the header, even with
  // --json.
  ExpectFailure(Tool(dir, {"info", existing, "--json"}),
                "Database file '" + existing + "' is a invalid TessDB");
  ExpectFailure(
      Tool(dir, {"create", dir.File("x.tdb"), "--schema", dir.File("none.json")}),
      "Cannot read schema file '" + dir.File("none.json") + "': No such file or directory");
  // A folder passed as the schema gets its own message rather than the system's error text.
  ExpectFailure(Tool(dir, {"create", dir.File("x.tdb"), "--schema", dir.Path().string()}),
                "Cannot read schema file '" + dir.Path().string() + "': it is a folder");
  // A password without a cipher is refused by the option rules before create runs.
  ExpectFailure(Tool(dir, {"create", dir.File("x.tdb"), "--schema", schema, "--password", "p"}),
                "--password requires --cipher");
  ExpectFailure(Tool(dir, {"create", dir.File("x.tdb"), "--schema", schema, "--password", "p",
                           "--cipher", "Gost", "--mode", "5"}),
                "--mode: Value 5 not in range 0 to 4");
  // With --cipher given, an empty --password passes the option rules and is rejected by create
  // itself.
  ExpectFailure(Tool(dir, {"create", dir.File("x.tdb"), "--schema", schema, "--password", "",
                           "--cipher", "Gost"}),
                "The password must not be empty");
  ExpectFailure(Tool(dir, {"create", dir.File("x.tdb"), "--schema", schema, "--level", "2"}),
                "--level requires --compress");
  ExpectFailure(Tool(dir, {}), "A subcommand is required");
  ExpectFailure(Tool(dir, {"frobnicate"}), "Unknown command 'frobnicate'");
  // None of the failed creates above may have left x.tdb behind.
  EXPECT_FALSE(platform::FileExists(dir.File("x.tdb")));
}

// The tool-level --help and each subcommand's --help must all exit with status 0 and print usage.
TEST(TessdbTool, HelpOnEveryCommand) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"info", "--help"}, {"create", "--help"}}) {
    const ToolRun run = Tool(dir, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage:"), std::string::npos) << run.out;
  }
  // Each command's help lists its own options.
  EXPECT_NE(Tool(dir, {"create", "--help"}).out.find("--verify-writes"), std::string::npos);
  EXPECT_NE(Tool(dir, {"info", "--help"}).out.find("--json"), std::string::npos);
}

}  // namespace
