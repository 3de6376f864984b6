// `tessdb compact` and `tessdb rekey` run as real processes: the data is the same afterwards in
// every order, compacting drops deleted records, rekeying moves the file to the new key, and a
// failure part way (a write refused, the process killed, the file in use) leaves the file as it
// was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "tessdb/storage/file_io.h"
#include "tessdb/storage/table_io.h"
#include "tests/tessdb/storage/temp_dir.h"
#include "tests/tools/tessdb/tool_runner.h"

namespace {

using nlohmann::json;
using tessdb::testing::Base64;
using tessdb::testing::ReadFile;
using tessdb::testing::TempDir;
using tessdb::testing::Tool;
using tessdb::testing::ToolRun;
using tessdb::testing::ToolSetting;

// Compact and rekey must carry over an AutoInc primary key, a unique case-insensitive name index,
// a descending two-field index, Memo and unprocessed Blob fields, and a second table with a
// FixedChar field.
const char* kSchema = R"({"tables": [
  {"name": "items",
   "fields": [{"name": "id", "type": "AutoInc"}, {"name": "name", "type": "String", "size": 30},
              {"name": "price", "type": "Float"}, {"name": "day", "type": "Date"},
              {"name": "notes", "type": "Memo"}, {"name": "raw", "type": "Blob", "processed": false}],
   "indexes": [{"name": "pk", "fields": ["id"], "options": ["primary"]},
               {"name": "byname", "fields": ["name"], "options": ["unique", "case_insensitive"]},
               {"name": "byprice", "fields": ["price", "day"], "options": ["descending"]}]},
  {"name": "tags", "fields": [{"name": "tag", "type": "FixedChar", "size": 4}]}]})";

constexpr int kRows = 300;

// Every test starts from an encrypted file with both tables filled. The helpers below run the tool
// or the engine on db_.
class RewriteCommands : public ::testing::Test {
 protected:
  // Compression at level 0, mode 1 and write verification are set here so that the rekey test can
  // check they survive.
  void SetUp() override {
    db_ = dir_.File("items.tdb");
    ASSERT_EQ(Tool(dir_, {"create", db_, "--schema", dir_.Write("s.json", kSchema), "--password",
                          "pw", "--cipher", "Twofish", "--mode", "1", "--compress", "--level", "0",
                          "--verify-writes"})
                  .status,
              0);
    std::string csv = "name,price,day,notes,raw\n";
    // Row i has the unique name "Item i", price (i%13).25 and day 2020-01-(10+i%19), a range of 10
    // to 28. Its memo holds (i%7)*40 copies of one letter plus "!": for example, i=8 gives 40 'i's
    // and "!". raw holds the digits of i. Memo and blob columns go into the CSV as Base64.
    for (int i = 0; i < kRows; ++i) {
      // Memos of every length up to a few hundred bytes, some compressible.
      const std::string memo = std::string(static_cast<size_t>(i % 7) * 40, 'a' + i % 26) + "!";
      csv += "Item " + std::to_string(i) + "," + std::to_string(i % 13) + ".25,2020-01-" +
             std::to_string(10 + i % 19) + "," + Base64(memo) + "," + Base64(std::to_string(i)) +
             "\n";
    }
    const ToolRun items = Import("items", csv);
    ASSERT_EQ(items.status, 0) << items.err;
    // tags gets two rows, one of them not ASCII.
    ASSERT_EQ(Import("tags", "tag\nabcd\nÄÖÜ\n").status, 0);
  }

  // Every import writes d.csv again, replacing the previous rows.
  ToolRun Import(const std::string& table, const std::string& csv,
                 const std::string& password = "pw") {
    return Tool(dir_, {"import", db_, table, dir_.Write("d.csv", csv), "--password", password});
  }

  // Deletes the records at these physical positions through the engine.
  void Delete(std::vector<int> positions) {
    // The engine opens the file on disk, neither read-only nor exclusive, using the positions'
    // password.
    tessdb::TTessDBFileIO fileIO;
    fileIO.Open(db_, tessdb::mtDisk, false, false);
    ASSERT_TRUE(fileIO.SetPassword("pw"));
    tessdb::TTessTableIO table(fileIO, "items");
    table.Open();
    // Deleting from the highest position down means that, if a deletion shifts the records after
    // it, the positions still to be deleted are not affected.
    std::sort(positions.rbegin(), positions.rend());
    for (const int position : positions) table.DeleteRecord(position, false);
    table.Close();
  }

  // Every table in every order, as dump shows it.
  std::string Dumps(const std::string& password = "pw") {
    std::string all;
    // The four dumps (primary order, byname, byprice and tags) are joined, so one comparison
    // covers every index order. An empty password leaves out --password, as needed once encryption
    // is removed.
    for (const std::vector<std::string>& order : {std::vector<std::string>{"items"},
                                                  {"items", "--index", "byname"},
                                                  {"items", "--index", "byprice"},
                                                  {"tags"}}) {
      std::vector<std::string> args = {"dump", db_, "--json"};
      args.insert(args.end(), order.begin(), order.end());
      if (!password.empty()) args.insert(args.end(), {"--password", password});
      const ToolRun run = Tool(dir_, args);
      EXPECT_EQ(run.status, 0) << run.err;
      all += run.out;
    }
    return all;
  }

  // Without a password, info still returns the settings, and the tests compare the whole JSON
  // object.
  json Info(const std::string& password = "") {
    std::vector<std::string> args = {"info", db_, "--json"};
    if (!password.empty()) args.insert(args.end(), {"--password", password});
    return json::parse(Tool(dir_, args).out);
  }

  // These are the side files a rewrite or journal uses. None may remain after a finished or
  // refused run.
  void ExpectNothingLeftBeside() {
    EXPECT_FALSE(std::filesystem::exists(db_ + "-rewrite"));
    EXPECT_FALSE(std::filesystem::exists(db_ + "-rewrite-journal"));
    EXPECT_FALSE(std::filesystem::exists(db_ + "-journal"));
  }

  TempDir dir_;
  std::string db_;
};

// Positions 0, 3, …, 297 give 100 deletions, and 299 adds one more, leaving 199 records. The new
// record must get id 301 (kRows + 1), so the AutoInc counter survives compacting even though the
// record with id 300 is gone.
TEST_F(RewriteCommands, CompactKeepsEveryValueAndSettingAndDropsDeletedRecords) {
  std::vector<int> deleted;
  for (int i = 0; i < kRows; i += 3) deleted.push_back(i);
  deleted.push_back(kRows - 1);  // the highest id: a new record must not take it again
  Delete(deleted);
  const std::string before = Dumps();
  json info = Info();
  const auto size = std::filesystem::file_size(db_);
  // Compact must keep this unusual mode (rw-r-----) on the file it puts in place.
  std::filesystem::permissions(db_, std::filesystem::perms::owner_read |
                                        std::filesystem::perms::owner_write |
                                        std::filesystem::perms::group_read);

  // The output gives the file size before and after.
  const ToolRun run = Tool(dir_, {"compact", db_, "--password", "pw"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Compacted " + db_ + ": " + std::to_string(size) + " bytes before, " +
                         std::to_string(std::filesystem::file_size(db_)) + " bytes now\n");
  // A third of the records go; the tab blocks, which have room for 1024 records, stay.
  EXPECT_LT(std::filesystem::file_size(db_), size * 85 / 100);
  EXPECT_EQ(Dumps(), before);
  // The same settings and definitions; the record counts lose the deleted records.
  info["tables"][0]["records"] = kRows - static_cast<int>(deleted.size());
  EXPECT_EQ(Info(), info);
  EXPECT_EQ(std::filesystem::status(db_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  // check must find the compacted file consistent.
  EXPECT_EQ(Tool(dir_, {"check", db_, "--password", "pw"}).out, "ok\n");
  ExpectNothingLeftBeside();

  ASSERT_EQ(Import("items", "name\nnew\n").status, 0);
  const ToolRun added = Tool(dir_, {"find", db_, "items", "--fields", "name", "--values", "new",
                                    "--password", "pw", "--json"});
  EXPECT_EQ(json::parse(added.out)["id"], kRows + 1);
}

// The cases run in turn on the one file. First "pw" becomes "neu" with Twofish mode 1 kept. Then
// Gost mode 3 keeps "neu". Then encryption is removed. Finally the plain file gets the non-ASCII
// password and Blowfish with no old password, and mode reports 0. Compression, level and write
// verification must stay throughout.
TEST_F(RewriteCommands, RekeyMovesTheFileToTheNewKey) {
  struct Case {
    std::vector<std::string> args;
    std::string oldPassword, newPassword;
    bool encrypted;
    std::string cipher;
    int mode;
  };
  const std::vector<Case> cases = {
      {{"--new-password", "neu"}, "pw", "neu", true, "Twofish", 1},
      {{"--cipher", "gost", "--mode", "3"}, "neu", "neu", true, "Gost", 3},
      {{"--remove-encryption"}, "neu", "", false, "", 0},
      {{"--new-password", "Ünï", "--cipher", "BLOWFISH"}, "", "Ünï", true, "Blowfish", 0},
  };
  const std::string data = Dumps();
  for (const Case& c : cases) {
    std::vector<std::string> args = {"rekey", db_};
    if (!c.oldPassword.empty()) args.insert(args.end(), {"--password", c.oldPassword});
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = Tool(dir_, args);
    ASSERT_EQ(run.status, 0) << run.err;
    const json info = Info();
    EXPECT_EQ(info["encrypted"], c.encrypted);
    EXPECT_EQ(info["cipher"], c.cipher);
    EXPECT_EQ(info["mode"], c.mode);
    EXPECT_EQ(info["compressed"], true);
    EXPECT_EQ(info["level"], 0);
    EXPECT_EQ(info["verify_writes"], true);
    // After encryption is removed, the new password is empty, so the dumps run without one.
    EXPECT_EQ(Dumps(c.newPassword), data) << run.out;
    // Once the password has changed, the old one must be refused.
    if (c.encrypted && c.oldPassword != c.newPassword) {
      EXPECT_EQ(Tool(dir_, {"dump", db_, "tags", "--password", c.oldPassword}).err,
                "tessdb: Access denied: wrong password\n");
    }
    ExpectNothingLeftBeside();
  }
}

// Each argument error and wrong or missing password must exit 1 with exactly this message.
TEST_F(RewriteCommands, RekeyRefusesWhatItCannotDo) {
  const std::string before = ReadFile(db_);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--password", "pw"},
       "Nothing to change: give a new password, --cipher, --mode or --remove-encryption"},
      {{"--password", "pw", "--new-password", ""}, "The new password must not be empty"},
      {{"--password", "PW", "--new-password", "x"}, "Access denied: wrong password"},
      {{"--new-password", "x"},
       "Access denied: the database is encrypted and no password was given"},
      {{"--password", "pw", "--remove-encryption", "--cipher", "Gost"},
       "--cipher excludes --remove-encryption"},
      {{"--password", "pw", "--cipher", "DES"}, "--cipher: DES not in {Blowfish,Twofish,Gost}"},
  };
  for (const auto& [extra, message] : cases) {
    std::vector<std::string> args = {"rekey", db_};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolRun run = Tool(dir_, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tessdb: " + message + "\n");
  }
  // The one rekey that succeeds leaves the file plain. Removing encryption again is then refused,
  // and so is a new password without --cipher.
  ASSERT_EQ(Tool(dir_, {"rekey", db_, "--password", "pw", "--remove-encryption"}).status, 0);
  EXPECT_EQ(Tool(dir_, {"rekey", db_, "--remove-encryption"}).err,
            "tessdb: The database is not encrypted\n");
  EXPECT_EQ(Tool(dir_, {"rekey", db_, "--new-password", "x"}).err,
            "tessdb: Encrypting the database needs a new password and --cipher\n");
  EXPECT_NE(ReadFile(db_), before);  // only the one rekey that succeeded changed it
}

// Three deleted records give compact something to drop. From its use here, the setting's second
// value (half the file size) is where writes of the new file stop, and its third chooses between a
// refused write (false) and the process being killed (true).
TEST_F(RewriteCommands, AFailurePartWayLeavesTheFileAsItWas) {
  Delete({0, 1, 2});
  const std::string before = ReadFile(db_);
  const auto size = static_cast<int64_t>(before.size());
  // Writes of the new file fail half way; the tool reports it.
  const ToolRun refused =
      Tool(dir_, {"compact", db_, "--password", "pw"}, "", ToolSetting{{}, size / 2, false});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Stream write error"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadFile(db_), before);
  ExpectNothingLeftBeside();

  // The process dies half way: the new file stays behind, unused; the next rewrite replaces it.
  const ToolRun killed = Tool(dir_, {"rekey", db_, "--password", "pw", "--new-password", "x"}, "",
                              ToolSetting{{}, size / 2, true});
  // Tool reports a killed process as status -1. The original file is untouched, and the leftover
  // -rewrite file is replaced by the next compact, which also removes it.
  EXPECT_EQ(killed.status, -1);
  EXPECT_EQ(ReadFile(db_), before);
  EXPECT_TRUE(std::filesystem::exists(db_ + "-rewrite"));
  const std::string data = Dumps();
  ASSERT_EQ(Tool(dir_, {"compact", db_, "--password", "pw"}).status, 0);
  EXPECT_EQ(Dumps(), data);
  ExpectNothingLeftBeside();

  // Another program has the database open: the file is not the tool's to replace.
  const std::string compacted = ReadFile(db_);
  {
    // While this handle is open in the test process, compact and rekey must both refuse. After the
    // scope closes the handle, the file still holds the compacted bytes.
    tessdb::TTessDBFileIO other;
    other.Open(db_, tessdb::mtDisk, /*readOnly=*/true, /*exclusive=*/false);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"compact", db_, "--password", "pw"},
          {"rekey", db_, "--password", "pw", "--new-password", "x"}}) {
      const ToolRun busy = Tool(dir_, args);
      EXPECT_EQ(busy.status, 1) << args[0];
      EXPECT_NE(busy.err.find("The file is in use by another process"), std::string::npos)
          << busy.err;
    }
  }
  EXPECT_EQ(ReadFile(db_), compacted);
}

}  // namespace
