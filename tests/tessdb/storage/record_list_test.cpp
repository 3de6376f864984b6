// The record list against std::vector under the same random inserts, erases and copies, at sizes
// that cross block boundaries both ways (the first block growing, blocks added and dropped).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tessdb/storage/record_list.h"

namespace tessdb {
namespace {

// ExpectSame checks the list three ways: the size, then each item through operator[] so that a
// failure names the first index that differs, then a walk with begin() and end() through
// std::equal, which tests iteration across blocks apart from indexing. An ASSERT in this helper
// only returns from the helper, not from the calling test.
void ExpectSame(const TRecordList& list, const std::vector<TRecordListItem>& expected) {
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(list[i], expected[i]) << "item " << i;
  ASSERT_TRUE(std::equal(list.begin(), list.end(), expected.begin()));
}

TEST(RecordList, FollowsAVectorThroughRandomInsertsAndErases) {
  // A fixed seed makes every run perform the same operations, so a failure reproduces.
  std::mt19937 random(7);
  // The phase targets are multiples and fractions of the block size, so the list crosses block
  // boundaries while growing and while shrinking.
  const size_t block = TRecordList::kBlockSize;
  // (target size, share of inserts in percent): grow past several blocks, shrink to one, grow.
  const std::pair<size_t, unsigned> phases[] = {
      {3 * block + 17, 80}, {block / 3, 20}, {5 * block, 75}, {0, 10}, {2 * block + 1, 90}};
  TRecordList list;
  std::vector<TRecordListItem> expected;
  int32_t next = 0;
  for (const auto& [target, insertShare] : phases) {
    // The size changes by exactly one per step, so each phase stops on its target without
    // overshooting.
    while (expected.size() != target) {
      // Below the target an insert is drawn with insertShare + 10 percent; above it, with
      // insertShare - 10. For {0, 10} that is 0 percent, so the phase only erases; for {2 * block
      // + 1, 90} it is 100 percent, so it only inserts.
      const bool grow = expected.size() < target ? random() % 100 < insertShare + 10
                                                 : random() % 100 < insertShare - 10;
      // An empty vector forces an insert, because an erase needs an item to remove.
      if (grow || expected.empty()) {
        // The modulus is size + 1, so the insert position can also be end().
        const size_t at = random() % (expected.size() + 1);
        // Each item is distinct (recordNo counts up, and the other member is seven times it), so
        // an item moved to the wrong place shows up as a mismatch.
        const TRecordListItem item{next * 7, next};
        ++next;
        // The returned iterator must point at the new item even when the insert reshapes the
        // blocks; its distance from begin() is checked against the position.
        const auto it = list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
        ASSERT_EQ(it - list.begin(), static_cast<std::ptrdiff_t>(at));
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), item);
      } else {
        const size_t at = random() % expected.size();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
    ExpectSame(list, expected);
    // The copy is checked after every phase, including the one that ends empty, so copying an
    // empty list and a multi-block list are both covered.
    const TRecordList copy = list;
    ExpectSame(copy, expected);
    EXPECT_TRUE(copy == list);
  }
}

TEST(RecordList, EndsAndEdgesBehaveAsAVectorDoes) {
  // The list is built from an initializer list, then grown at both ends.
  TRecordList list{{8, 1}, {16, 2}};
  list.push_back({24, 3});
  list.insert(list.begin(), {4, 0});
  // Inserting at end() must behave like push_back.
  list.insert(list.end(), {32, 4});
  ExpectSame(list, {{4, 0}, {8, 1}, {16, 2}, {24, 3}, {32, 4}});
  EXPECT_EQ(list.front().recordNo, 0);
  EXPECT_EQ(list.back().recordNo, 4);
  // end() - 1 needs iterators that step backwards.
  list.erase(list.end() - 1);
  list.erase(list.begin());
  ExpectSame(list, {{8, 1}, {16, 2}, {24, 3}});
  // lower_bound takes a plain number and compares it to recordNo. The items hold recordNo 1, 2 and
  // 3, so 2 is found at distance 1.
  const auto found = std::lower_bound(
      list.begin(), list.end(), 2,
      [](const TRecordListItem& item, int32_t number) { return item.recordNo < number; });
  EXPECT_EQ(found - list.begin(), 1);
  // A moved-from list must be empty; the moved-to list then differs from it until it is cleared.
  TRecordList moved = std::move(list);
  EXPECT_TRUE(list.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
  EXPECT_FALSE(moved == list);
  moved.clear();
  EXPECT_TRUE(moved == list);
  const std::vector<TRecordListItem> items{{1, 1}, {2, 2}};
  // assign replaces the whole contents with the range.
  moved.assign(items.begin(), items.end());
  ExpectSame(moved, items);
}

}  // namespace
}  // namespace tessdb
