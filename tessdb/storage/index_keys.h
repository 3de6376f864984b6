// TIndexKeys: the stored key values of one index, decoded, by record number. A table keeps them
// in memory once its inserts have probed the file as often as building them costs, so that an
// insert finds its place in the index order, and the unique check its equal key, without reading
// and decrypting stored values. They are dropped with the table's image whenever it is reloaded
// (another process changed the table, or a change was rolled back).
//
// A key is the concatenation of its fields' values: a text up to its first NUL followed by one
// NUL, any other type its stored size of bytes. Blob key fields are not kept (their index probes
// the file as before).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessdb {

class TIndexKeys {
 public:
  bool Built() const { return built_; }
  // Keys are kept from now on (the caller adds every listed record's key).
  void StartBuilding() { built_ = true; }
  // Forgets every key; probes start again from 0.
  void Clear();
  // Record recordNo's key is the size bytes at key (replacing an older one).
  void Set(int32_t recordNo, const uint8_t* key, size_t size);
  // Record recordNo's key, as Set gave it.
  const uint8_t* Key(int32_t recordNo) const { return &bytes_[offsets_[recordNo]]; }

  // Stored values the table read from the file to place inserts while no keys were kept.
  int64_t probes = 0;

 private:
  bool built_ = false;
  std::vector<uint32_t> offsets_;  // by record number: where the key starts in bytes_
  std::vector<uint8_t> bytes_;
  size_t replaced_ = 0;  // bytes of the keys Set replaced
};

}  // namespace tessdb
