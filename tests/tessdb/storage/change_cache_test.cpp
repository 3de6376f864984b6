// A disk file's change held in memory (the change cache under the file object): reads during the
// change see its writes, a nested change rolls back to its mark (bytes and size), and a change
// larger than the cache (so written back part way) still commits or rolls back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tessdb/storage/change_cache.h"
#include "tessdb/storage/database_authoring.h"
#include "tessdb/storage/file_io.h"
#include "tests/tessdb/storage/temp_dir.h"

namespace tessdb::testing {
namespace {

// Writes to the file object and to a string that models the file.
struct TModelledChange {
  TTessDBFileIO& fileIO;
  std::string& model;
  void Write(int64_t position, const std::string& bytes) {
    fileIO.WriteRange(position, bytes.data(), static_cast<int64_t>(bytes.size()));
    if (model.size() < position + bytes.size()) model.resize(position + bytes.size());
    model.replace(static_cast<size_t>(position), bytes.size(), bytes);
  }
  void ExpectReads(int64_t position, int64_t length) {
    std::string read(static_cast<size_t>(length), '\0');
    fileIO.ReadRange(position, read.data(), length);
    EXPECT_EQ(read, model.substr(static_cast<size_t>(position), static_cast<size_t>(length)));
  }
};

TEST(ChangeCache, AChangeLargerThanTheCacheCommitsOrRollsBackWhole) {
  TempDir dir;
  TMemoryStream image;
  CreateDatabase(image, TNewDatabase{});
  const std::string before = image.ToString();
  const std::string path = dir.File("big.tdb");
  const int64_t oldSize = static_cast<int64_t>(before.size());
  // Overwrites below the old end (past the fixed areas the open reads) and appended areas that
  // add up to more than the cache holds.
  const int64_t chunk = 256 * 1024;
  const int chunks =
      static_cast<int>(TChangeCache::kMaxPages * TChangeCache::kPageSize / chunk) + 8;
  for (const bool commit : {false, true}) {
    std::filesystem::remove(path);
    dir.Write("big.tdb", before);
    std::string model = before;
    {
      TTessDBFileIO fileIO;
      fileIO.Open(path, mtDisk, false, false);
      fileIO.Lock();
      fileIO.BeginChange(false);
      TModelledChange change{fileIO, model};
      std::mt19937 random(3);
      for (int n = 0; n < chunks; ++n) {
        change.Write(fileIO.FileSize(),
                     std::string(static_cast<size_t>(chunk), char('a' + n % 26)));
        const int64_t at = oldSize / 2 + static_cast<int64_t>(random() % (oldSize / 2 - 40));
        change.Write(at, std::string(1 + random() % 40, char('A' + n % 26)));
        // An earlier appended area, so the pages written back already are changed again.
        change.Write(oldSize + static_cast<int64_t>(random() % (n * chunk + 1)), "overwritten");
        change.ExpectReads(at - 3, 50);
      }
      ASSERT_EQ(fileIO.FileSize(), static_cast<int64_t>(model.size()));

      // A nested change rolled back leaves the bytes and the size of its mark.
      const std::string atMark = model;
      fileIO.BeginChange(false);
      change.Write(fileIO.FileSize() - 5, std::string(3 * TChangeCache::kPageSize + 7, 'n'));
      change.Write(oldSize / 2 + 1, "nested");
      EXPECT_TRUE(fileIO.RollbackChange());
      model = atMark;
      ASSERT_EQ(fileIO.FileSize(), static_cast<int64_t>(model.size()));
      change.ExpectReads(oldSize / 2, 64);
      change.ExpectReads(static_cast<int64_t>(model.size()) - 100, 100);

      if (commit) {
        fileIO.CommitChange();
      } else {
        fileIO.RollbackChange();
      }
      fileIO.Unlock();
    }
    EXPECT_TRUE(ReadFile(path) == (commit ? model : before)) << (commit ? "commit" : "rollback");
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
  }
}

}  // namespace
}  // namespace tessdb::testing
