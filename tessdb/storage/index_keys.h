// TIndexKeys: the stored key values of one index, decoded, by record number, each with its first
// field's order prefix. A table keeps them in memory once its inserts and searches have probed the
// file as often as building them costs, so that an insert finds its place in the index order, the
// unique check its equal key, a search its key and a modify or delete the record's place in the
// list without reading and decrypting stored values.
// A search uses them only while the file's change counter is the one of the table's image (after
// a change by another process it probes the file, as before, until the image is reloaded). They
// are dropped with the image whenever it is reloaded (another process changed the table, or a
// change was rolled back).
//
// A key is the concatenation of its fields' values: a text up to its first NUL followed by one
// NUL, any other type its stored size of bytes. Blob key fields are not kept (their index probes
// the file as before).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessdb/storage/order_prefix.h"

namespace tessdb {

class TIndexKeys {
 public:
  bool Built() const { return built_; }
  // Keys are kept from now on (the caller adds every listed record's key).
  void StartBuilding() { built_ = true; }
  // Forgets every key; probes start again from 0.
  void Clear();
  // Record recordNo's key is the size bytes at key, its first field's order prefix prefix
  // (replacing an older key).
  void Set(int32_t recordNo, TOrderPrefix prefix, const uint8_t* key, size_t size);
  // Record recordNo (deleted) has no key any more.
  void Erase(int32_t recordNo) {
    if (Has(recordNo)) present_[static_cast<size_t>(recordNo) >> 6] &= ~Bit(recordNo);
  }
  // A key is kept for record recordNo.
  bool Has(int32_t recordNo) const {
    const auto n = static_cast<size_t>(recordNo);
    return n < highs_.size() && (present_[n >> 6] & Bit(recordNo)) != 0;
  }
  // Record recordNo's order prefix, its high part alone, and its key, as Set gave them (only
  // where Has).
  TOrderPrefix Prefix(int32_t recordNo) const {
    const auto n = static_cast<size_t>(recordNo);
    return {highs_[n], tails_[n].low};
  }
  uint64_t High(int32_t recordNo) const { return highs_[static_cast<size_t>(recordNo)]; }
  const uint8_t* Key(int32_t recordNo) const {
    return &bytes_[tails_[static_cast<size_t>(recordNo)].offset];
  }

  // Stored values the table read from the file to place inserts and answer searches while no
  // keys were kept.
  int64_t probes = 0;

 private:
  static uint64_t Bit(int32_t recordNo) { return uint64_t{1} << (recordNo & 63); }

  // By record number: a bit per record, set where a key is kept (small enough to stay at hand);
  // the high part of the order prefix, which settles most search steps alone; the rest of the
  // prefix and where the key starts in bytes_, needed only when the high parts are equal.
  struct TTail {
    uint32_t low = 0;
    uint32_t offset = 0;
  };
  bool built_ = false;
  std::vector<uint64_t> present_;
  std::vector<uint64_t> highs_;
  std::vector<TTail> tails_;
  std::vector<uint8_t> bytes_;
  size_t replaced_ = 0;  // bytes of the keys Set replaced
};

}  // namespace tessdb
