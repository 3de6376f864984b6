// The options every command shares, run as real processes: the password from --password, from
// the environment or asked for (standard input without a terminal), cipher names in any letter
// case, and --version.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/tessdb/storage/temp_dir.h"
#include "tests/tools/tessdb/tool_runner.h"

namespace {

using nlohmann::json;
using tessdb::testing::TempDir;
using tessdb::testing::Tool;
using tessdb::testing::ToolRun;
using tessdb::testing::ToolSetting;

const char* kSchema =
    R"({"tables": [{"name": "t", "fields": [{"name": "s", "type": "String", "size": 9}]}]})";

// Both the create step and the case table use the one file, so the cases run in sequence. The
// rekey cases change its password from "pw" to "neu", then back to "pw" (the password taken from
// TESSDB_PASSWORD), then to "neu" with Twofish (the new password taken from TESSDB_NEW_PASSWORD).
// The final dump therefore needs "neu".
TEST(PasswordOptions, EveryCommandTakesThePasswordFromAnyOfItsSources) {
  TempDir dir;
  const std::string db = dir.File("t.tdb");
  ASSERT_EQ(Tool(dir, {"create", db, "--schema", dir.Write("s.json", kSchema), "--password", "pw",
                       "--cipher", "bLoWfIsH"})
                .status,
            0);
  // info runs without any password and still reports the cipher, written in its proper case
  // although it was given as "bLoWfIsH".
  EXPECT_EQ(json::parse(Tool(dir, {"info", db, "--json"}).out)["cipher"], "Blowfish");
  const std::string csv = dir.Write("d.csv", "s\nx\n");
  const std::string wrong = "tessdb: Access denied: wrong password\n";
  // From its use here, the first member of ToolSetting holds the environment variables set for the
  // run. Each inner brace pair is one name and value.
  const ToolSetting env{{{"TESSDB_PASSWORD", "pw"}}};
  const ToolSetting wrongEnv{{{"TESSDB_PASSWORD", "nope"}}};
  struct Case {
    std::vector<std::string> args;
    std::string input;
    ToolSetting setting;
    // A non-empty err means the run must exit with status 1 and print exactly this text on
    // standard error.
    std::string err;  // empty: succeeds
  };
  // The order of sources: --password beats the variable, and an asked password beats the variable.
  // With nothing on standard input and no other source, the command reports that no password was
  // given.
  const std::vector<Case> cases = {
      {{"import", db, "t", csv}, "", env, ""},
      {{"dump", db, "t"}, "", env, ""},
      {{"dump", db, "t"}, "", wrongEnv, wrong},
      {{"dump", db, "t", "--password", "pw"}, "", wrongEnv, ""},    // the option wins
      {{"dump", db, "t", "--ask-password"}, "pw\n", wrongEnv, ""},  // asking wins
      {{"dump", db, "t", "--ask-password"}, "nope\n", env, wrong},
      {{"find", db, "t", "--fields", "s", "--values", "x"}, "", env, ""},
      {{"find", db, "t", "--fields", "s", "--values", "x", "--ask-password"}, "pw\n", {}, ""},
      {{"check", db}, "", env, ""},
      {{"check", db, "--ask-password"}, "pw\n", {}, ""},
      {{"check", db, "--ask-password"},
       "",
       {},
       "tessdb: Access denied: the database is "
       "encrypted and no password was given\n"},
      {{"compact", db}, "", env, ""},
      {{"compact", db, "--ask-password"}, "nope\n", {}, wrong},
      {{"rekey", db, "--ask-password", "--ask-new-password"}, "pw\nneu\n", {}, ""},
      {{"rekey", db, "--new-password", "pw"}, "", {{{"TESSDB_PASSWORD", "neu"}}}, ""},
      {{"rekey", db, "--password", "pw", "--cipher", "twofish"},
       "",
       {{{"TESSDB_NEW_PASSWORD", "neu"}}},
       ""},
      {{"dump", db, "t", "--password", "neu"}, "", {}, ""},
  };
  // The failure message names each case by its command and last argument, which are enough to tell
  // the cases apart.
  for (const Case& c : cases) {
    const ToolRun run = Tool(dir, c.args, c.input, c.setting);
    EXPECT_EQ(run.status, c.err.empty() ? 0 : 1) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(run.err, c.err) << c.args[0] << " " << c.args.back();
  }
  // The file now holds "neu", and the environment still gives "pw". info still succeeds, but it
  // reports the variable's password as not matching.
  const json info = json::parse(Tool(dir, {"info", db, "--json"}, "", env).out);
  EXPECT_EQ(info["cipher"], "Twofish");
  EXPECT_EQ(info["password_ok"], false);  // TESSDB_PASSWORD is checked like --password
  EXPECT_EQ(
      json::parse(Tool(dir, {"info", db, "--json", "--ask-password"}, "neu\n").out)["password_ok"],
      true);
  // Each of these commands must mention both the variable and --ask-password in its help.
  for (const std::string command : {"info", "dump", "check", "compact", "rekey"}) {
    const std::string help = Tool(dir, {command, "--help"}).out;
    EXPECT_NE(help.find("TESSDB_PASSWORD"), std::string::npos) << command;
    EXPECT_NE(help.find("--ask-password"), std::string::npos) << command;
  }
}

// Each case creates its own numbered file, so no case sees another's file. info then opens each
// file with the expected password; for an unencrypted file that password is empty.
TEST(PasswordOptions, CreateTakesTheNewPasswordFromEveryOfItsSources) {
  TempDir dir;
  const std::string schema = dir.Write("s.json", kSchema);
  struct Case {
    std::vector<std::string> extra;
    std::string input;
    ToolSetting setting;
    std::string password;  // empty: the file is not encrypted
  };
  // The second case shows that an asked password beats the variable. The third shows that without
  // --cipher, create does not encrypt even when the variable is set.
  const std::vector<Case> cases = {
      {{"--cipher", "gost"}, "", {{{"TESSDB_PASSWORD", "env"}}}, "env"},
      {{"--cipher", "gost", "--ask-password"}, "asked\n", {{{"TESSDB_PASSWORD", "env"}}}, "asked"},
      {{}, "", {{{"TESSDB_PASSWORD", "env"}}}, ""},  // no cipher: the variable is not for create
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string db = dir.File(std::to_string(i) + ".tdb");
    std::vector<std::string> args = {"create", db, "--schema", schema};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolRun run = Tool(dir, args, c.input, c.setting);
    ASSERT_EQ(run.status, 0) << run.err;
    const json info = json::parse(Tool(dir, {"info", db, "--json", "--password", c.password}).out);
    EXPECT_EQ(info["encrypted"], !c.password.empty()) << i;
    EXPECT_EQ(info["password_ok"], true) << i;
  }
  // A cipher with no --password or --ask-password option is refused, and the message lists the
  // three sources.
  EXPECT_EQ(Tool(dir, {"create", dir.File("x.tdb"), "--schema", schema, "--cipher", "Gost"}).err,
            "tessdb: --cipher requires --password, --ask-password or TESSDB_PASSWORD\n");
}

// The expected text joins the TESSIVO_VERSION macro with a fixed note on the database file
// version.
TEST(ToolVersion, IsTheProjectVersion) {
  TempDir dir;
  const ToolRun run = Tool(dir, {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            std::string("tessdb ") + TESSIVO_VERSION + " (database files of version 2.0)\n");
}

}  // namespace
