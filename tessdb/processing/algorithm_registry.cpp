/*
 * Keeps two process-wide name lists, one of compression and one of encryption algorithms, each
 * entry pairing a class type with a factory and a name. A function-local static holds each list,
 * and its built-ins are registered on the first call, before any other use. A mutex in every list
 * guards registration and lookup, and names are matched with SameText. Registering a class type
 * that is already present renames its entry instead of adding another. Entries are never removed,
 * so an index stays valid for the life of the process.
 */
#include "tessdb/processing/algorithm_registry.h"

#include <mutex>
#include <vector>

#include "tessdb/core/same_text.h"
#include "tessdb/processing/cipher_algo.h"
#include "tessdb/processing/zlib_framing.h"

namespace tessdb {
namespace {

template <class Factory>
class TAlgoList {
 public:
  // Registering a known class type only replaces the name: the earlier factory stays, and the new
  // one is discarded.
  void Register(std::type_index algoClass, Factory factory, const std::string& name) {
    std::lock_guard lock(mutex_);
    for (auto& entry : entries_) {
      if (entry.algoClass == algoClass) {
        entry.name = name;
        return;
      }
    }
    entries_.push_back({name, algoClass, std::move(factory)});
  }

  // Gives the entry's position in registration order, or -1 when no name matches; if two entries
  // share a name, the first one wins.
  int IndexOf(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (SameText(entries_[i].name, name)) return static_cast<int>(i);
    }
    return -1;
  }

  // Returns a copy of the entry, so the caller can use it after the lock is released.
  std::optional<TAlgoEntry<Factory>> Find(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      if (SameText(entry.name, name)) return entry;
    }
    return std::nullopt;
  }

 private:
  std::mutex mutex_;
  std::vector<TAlgoEntry<Factory>> entries_;
};

// The lists start with the built-in algorithms, so they are present however the program was
// linked (a static initializer in an unreferenced object file would be dropped).
TAlgoList<TCompressAlgoFactory>& CompressList() {
  static TAlgoList<TCompressAlgoFactory> list;
  // Runs once, after the list is constructed; function-local static initialisation is thread-safe
  // in C++.
  static const bool builtIns = [] {
    list.Register(
        typeid(TCompAlgo_Zlib), [] { return std::make_unique<TCompAlgo_Zlib>(); }, "ZLIB");
    return true;
  }();
  (void)builtIns;
  return list;
}

TAlgoList<TEncryptAlgoFactory>& EncryptList() {
  static TAlgoList<TEncryptAlgoFactory> list;
  static const bool builtIns = [] {
    list.Register(
        typeid(TEncAlgo_Blowfish), [] { return std::make_unique<TEncAlgo_Blowfish>(); },
        "Blowfish");
    list.Register(
        typeid(TEncAlgo_Twofish), [] { return std::make_unique<TEncAlgo_Twofish>(); }, "Twofish");
    list.Register(
        typeid(TEncAlgo_Gost), [] { return std::make_unique<TEncAlgo_Gost>(); }, "Gost");
    return true;
  }();
  (void)builtIns;
  return list;
}

}  // namespace

void RegisterCompressAlgo(std::type_index algoClass, TCompressAlgoFactory factory,
                          const std::string& name) {
  CompressList().Register(algoClass, std::move(factory), name);
}

void RegisterEncryptAlgo(std::type_index algoClass, TEncryptAlgoFactory factory,
                         const std::string& name) {
  EncryptList().Register(algoClass, std::move(factory), name);
}

int IndexOfCompressAlgo(const std::string& name) {
  return CompressList().IndexOf(name);
}
int IndexOfEncryptAlgo(const std::string& name) {
  return EncryptList().IndexOf(name);
}

std::optional<TCompressAlgoEntry> FindCompressAlgo(const std::string& name) {
  return CompressList().Find(name);
}

std::optional<TEncryptAlgoEntry> FindEncryptAlgo(const std::string& name) {
  return EncryptList().Find(name);
}

}  // namespace tessdb
