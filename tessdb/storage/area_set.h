// TAreaSet: the byte areas of a file a change has saved, as disjoint, merged [from, to) ranges,
// so asking whether an area is saved already costs O(log n) however many areas a long
// transaction saves.
#pragma once

#include <cstdint>
#include <iterator>
#include <map>

namespace tessdb {

class TAreaSet {
 public:
  // Whether [from, to) lies wholly inside the saved areas.
  bool Covers(int64_t from, int64_t to) const {
    auto it = areas_.upper_bound(from);
    if (it == areas_.begin()) return false;
    return std::prev(it)->second >= to;
  }

  // Adds [from, to), merging it with every area it overlaps or touches.
  void Add(int64_t from, int64_t to) {
    if (from >= to) return;
    auto it = areas_.upper_bound(from);
    if (it != areas_.begin() && std::prev(it)->second >= from) {
      --it;
      from = it->first;
    }
    while (it != areas_.end() && it->first <= to) {
      if (it->second > to) to = it->second;
      it = areas_.erase(it);
    }
    areas_.emplace(from, to);
  }

  void Clear() { areas_.clear(); }

 private:
  std::map<int64_t, int64_t> areas_;  // from -> to
};

}  // namespace tessdb
