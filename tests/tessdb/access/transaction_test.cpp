// Transactions of TTessDatabase: commit keeps every change, rollback none (the file byte for byte
// as before, the open table's view refreshed), a committed transaction writes the bytes its
// changes write one by one, a failing change inside a transaction is undone alone, misuse is
// refused, and another process sees all of a transaction or nothing of it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tessdb/access/database.h"
#include "tessdb/storage/file_io.h"
#include "tessdb/storage/table_io.h"
#include "tests/tessdb/access/catalog_test.h"

namespace tessdb {
namespace {

using testing::MessageOf;
using testing::ReadFile;
using testing::TempDir;

class TransactionTest : public testing::CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    Open(models_, "cellphoneconfig", "");
  }
  TTessDatabase& Database() { return *models_.Database(); }

  // The number of models a separate process finds, or -1 when it cannot take the file's lock
  // (another process holds it) within a few tries.
  int CountInAnotherProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int code = 100;
      try {
        TTessDBFileIO fileIO;
        fileIO.Open(path_, mtDisk, true, false);
        TTessTableIO table(fileIO, "cellphoneconfig");
        table.SetLockParameters(2, 10);
        table.Open();
        code = static_cast<int>(table.GetList(0).size());
      } catch (const EDatabaseError&) {
        code = 99;
      } catch (...) {
      }
      ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    return code == 99 ? -1 : code;
  }

  TTessTable models_;
};

TEST_F(TransactionTest, RollbackLeavesTheFileAsBeforeAndCommitKeepsEveryChange) {
  const std::string before = ReadFile(path_);
  Database().StartTransaction();
  EXPECT_TRUE(Database().InTransaction());
  models_.AppendRecord({"Nokia", "6310", "84", "48"});
  models_.AppendRecord({"Siemens", "S45", "101", "64"});
  models_.First();
  models_.Delete();
  EXPECT_EQ(models_.RecordCount(), 9);
  Database().Rollback();
  EXPECT_FALSE(Database().InTransaction());
  EXPECT_EQ(ReadFile(path_), before);
  EXPECT_EQ(models_.RecordCount(), 8);
  EXPECT_FALSE(std::filesystem::exists(path_ + "-journal"));

  Database().StartTransaction();
  models_.AppendRecord({"Nokia", "6310", "84", "48"});
  models_.AppendRecord({"Siemens", "S45", "101", "64"});
  Database().Commit();
  EXPECT_EQ(models_.RecordCount(), 10);
  EXPECT_EQ(CountInAnotherProcess(), 10);
  EXPECT_FALSE(std::filesystem::exists(path_ + "-journal"));
}

TEST_F(TransactionTest, ACommittedTransactionWritesTheBytesOfItsChangesMadeOneByOne) {
  // Appends at every place of all three index orders (the types all differ: "typeindex" is
  // primary), then a modify that moves the record in two of them, and a delete.
  const auto change = [](TTessTable& models) {
    for (int i = 0; i < 400; ++i) {
      models.AppendRecord({i % 3 == 0 ? "Nokia" : "Siemens",
                           std::string("X-").append(std::to_string(i * 7919 % 1000)),
                           std::to_string(i % 97), "1"});
    }
    models.First();
    models.Edit();
    models.FieldByName("type").SetAsString("A moved");
    models.FieldByName("width").SetAsInteger(500);
    models.Post();
    models.Last();
    models.Delete();
  };
  Database().StartTransaction();
  change(models_);
  Database().Commit();
  models_.Close();

  const std::string oneByOnePath = testing::WriteCatalog(dir_, "one_by_one.alo", false);
  TTessTable oneByOne;
  oneByOne.SetDatabaseName(oneByOnePath);
  oneByOne.SetTableName("cellphoneconfig");
  oneByOne.Open();
  change(oneByOne);
  oneByOne.Close();
  EXPECT_EQ(ReadFile(path_), ReadFile(oneByOnePath));
}

// Appends into an empty table inside a transaction wait for their places in the indexes (found
// together when a list is next needed, or at the commit) and leave the file byte for byte as
// appends one by one: equal keys in append order, case ignored where the index ignores it, a
// descending and a two-field index, with and without encryption.
TEST(DeferredIndexTest, AppendsPlacedTogetherWriteTheBytesOfAppendsOneByOne) {
  const TempDir dir;
  const auto open = [](TTessTable& table, const std::string& path, bool encrypted,
                       const std::string& indexName) {
    table.SetDatabaseName(path);
    if (encrypted) table.SetPassword(testing::kPassword);
    table.SetTableName("parts");
    table.SetIndexName(indexName);
    table.Open();
  };
  const char* const names[] = {
      "Nokia",  "nokia", "NOKIA", "Sony Ericsson", "sony ericsson", "", "Alcatel One Touch",
      "alcatel"};
  const auto append = [&](TTessTable& table, int from, int to) {
    for (int i = from; i < to; ++i) {
      table.AppendRecord({names[i * 5 % 8], std::string("K").append(std::to_string(i * 37 % 50)),
                          std::to_string(i % 7 - 3), "0"});
    }
  };
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    const std::string oneByOne = testing::WriteParts(dir, "one.tdb", encrypted);
    const std::string atCommit = testing::WriteParts(dir, "commit.tdb", encrypted);
    const std::string onUse = testing::WriteParts(dir, "use.tdb", encrypted);
    const std::string empty = ReadFile(onUse);
    {
      TTessTable table;
      open(table, oneByOne, encrypted, "");
      append(table, 0, 400);
    }
    {
      TTessTable table;
      open(table, atCommit, encrypted, "");
      table.Database()->StartTransaction();
      append(table, 0, 400);
      table.Database()->Commit();
    }
    {
      TTessTable table;
      open(table, onUse, encrypted, "");
      table.Database()->StartTransaction();
      append(table, 0, 150);
      table.Database()->Rollback();
      EXPECT_EQ(ReadFile(onUse), empty);
      table.Database()->StartTransaction();
      append(table, 0, 200);
      // A view in index order needs the list: it sees every record, in order.
      TTessTable bySize;
      open(bySize, onUse, encrypted, "bysize");
      EXPECT_EQ(bySize.RecordCount(), 200);
      int last = 3;
      for (bySize.First(); !bySize.Eof(); bySize.Next()) {
        EXPECT_LE(bySize.FieldByName("size").AsInteger(), last);
        last = bySize.FieldByName("size").AsInteger();
      }
      bySize.Close();
      append(table, 200, 400);
      table.Database()->Commit();
    }
    const std::string expected = ReadFile(oneByOne);
    EXPECT_EQ(ReadFile(atCommit), expected);
    EXPECT_EQ(ReadFile(onUse), expected);
    std::filesystem::remove(oneByOne);
    std::filesystem::remove(atCommit);
    std::filesystem::remove(onUse);
  }
}

TEST_F(TransactionTest, AFailingChangeIsUndoneAloneAndTheTransactionGoesOn) {
  Database().StartTransaction();
  models_.AppendRecord({"Nokia", "6310", "84", "48"});
  // "typeindex" is primary: a second 6310 is refused.
  EXPECT_NE(MessageOf([&] { models_.AppendRecord({"Alcatel", "6310", "1", "1"}); }), "<none>");
  models_.AppendRecord({"Siemens", "S45", "101", "64"});
  Database().Commit();
  EXPECT_EQ(CountInAnotherProcess(), 10);
}

TEST_F(TransactionTest, AnotherProcessSeesAllOfATransactionOrNothing) {
  Database().StartTransaction();
  models_.AppendRecord({"Nokia", "6310", "84", "48"});
  EXPECT_EQ(CountInAnotherProcess(), -1);  // the lock is held for the whole transaction
  models_.AppendRecord({"Siemens", "S45", "101", "64"});
  Database().Commit();
  EXPECT_EQ(CountInAnotherProcess(), 10);
  Database().StartTransaction();
  models_.AppendRecord({"Sagem", "MC 939", "128", "160"});
  Database().Rollback();
  EXPECT_EQ(CountInAnotherProcess(), 10);
}

TEST_F(TransactionTest, SynchronousWritesReachTheFileObjectAndChangesStillCommit) {
  Database().SetSynchronous(true);
  EXPECT_TRUE(Database().FileIO()->Synchronous());
  models_.AppendRecord({"Nokia", "6310", "84", "48"});
  EXPECT_EQ(CountInAnotherProcess(), 9);
  EXPECT_FALSE(std::filesystem::exists(path_ + "-journal"));
}

TEST_F(TransactionTest, MisuseIsRefused) {
  EXPECT_NE(MessageOf([&] { Database().Commit(); }).find("No transaction is active"),
            std::string::npos);
  EXPECT_NE(MessageOf([&] { Database().Rollback(); }).find("No transaction is active"),
            std::string::npos);
  Database().StartTransaction();
  EXPECT_NE(MessageOf([&] { Database().StartTransaction(); }).find("already active"),
            std::string::npos);
  Database().Rollback();
  TTessDatabase closed;
  EXPECT_NE(MessageOf([&] { closed.StartTransaction(); }).find("closed database"),
            std::string::npos);
}

TEST_F(TransactionTest, ClosingRollsAnOpenTransactionBack) {
  const std::string before = ReadFile(path_);
  Database().StartTransaction();
  models_.AppendRecord({"Nokia", "6310", "84", "48"});
  models_.Close();  // the temporary database closes with its last table
  EXPECT_EQ(ReadFile(path_), before);
  EXPECT_FALSE(std::filesystem::exists(path_ + "-journal"));
}

}  // namespace
}  // namespace tessdb
