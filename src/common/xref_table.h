// Identifier lookup for a whole file's records: an open-addressing table of small slots whose
// keys stay in the text, built once the records are known. Both programs look identifiers up
// through it: the importer its records' cross-references, genlist the family links.
#ifndef GENLIST_XREF_TABLE_H
#define GENLIST_XREF_TABLE_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "common/keyed_hash.h"

namespace genlist {

/// Maps identifiers to 32-bit values in sixteen-byte slots; the caller's `key_of(value)` gives
/// back a key too long to keep in its slot. On a million individuals a node-based map's
/// lookups, node frees and rehashes took a quarter of the run (each node a cache miss); this
/// table is built once at its final size. The hash is keyed afresh by every reset(), so a file
/// cannot choose identifiers that all land on one slot; what the table finds never depends on it.
class XrefTable {
 public:
  /// What find() gives for a key that is not there; no value may be this.
  static constexpr std::uint32_t kNotFound = 0xFFFFFFFF;

  /// An empty table, to be reset() before use.
  XrefTable() = default;
  XrefTable(const XrefTable&) = delete;
  XrefTable& operator=(const XrefTable&) = delete;
  /// Takes the other's slots, leaving it empty.
  XrefTable(XrefTable&& o) noexcept { *this = std::move(o); }
  /// Trades slots with the other, which then frees these.
  XrefTable& operator=(XrefTable&& o) noexcept {
    std::swap(hash_, o.hash_);
    std::swap(slots_, o.slots_);
    std::swap(bytes_, o.bytes_);
    std::swap(mask_, o.mask_);
    return *this;
  }
  /// Frees the slots.
  ~XrefTable();

  /// Empties the table, makes room for `count` keys and draws a new key for the hash.
  void reset(std::size_t count);

  /// The hash of `key` under the key reset() drew, for the calls that take one.
  std::uint64_t hash(std::string_view key) const { return hash_(key); }

  /// Asks the processor to fetch the slot a lookup of `hash` reads first.
  void prefetch(std::uint64_t hash) const {
    if (slots_ != nullptr) __builtin_prefetch(slots_ + (static_cast<std::size_t>(hash) & mask_));
  }

  /// Adds `key` with `value` (below kNotFound); false, leaving the first, when the key is there.
  template <class KeyOf>
  bool insert(std::string_view key, std::uint32_t value, const KeyOf& key_of) {
    return insert(key, hash(key), value, key_of);
  }

  /// insert() of a key whose hash() is `h`.
  template <class KeyOf>
  bool insert(std::string_view key, std::uint64_t h, std::uint32_t value, const KeyOf& key_of) {
    std::size_t i = static_cast<std::size_t>(h) & mask_;
    for (; slots_[i].stored != 0; i = (i + 1) & mask_) {
      if (matches(slots_[i], h, key, key_of)) return false;
    }
    Slot& s = slots_[i];
    s.stored = value + 1;
    s.check = static_cast<std::uint16_t>(h >> 48);
    s.size = static_cast<std::uint8_t>(key.size() <= kInline ? key.size() : kLong);
    if (key.size() <= kInline) key.copy(s.key, key.size());
    return true;
  }

  /// The value of `key`, or kNotFound when it is not there.
  template <class KeyOf>
  std::uint32_t find(std::string_view key, const KeyOf& key_of) const {
    if (slots_ == nullptr) return kNotFound;
    return find(key, hash(key), key_of);
  }

  /// find() of a key whose hash() is `h`, once reset().
  template <class KeyOf>
  std::uint32_t find(std::string_view key, std::uint64_t h, const KeyOf& key_of) const {
    for (std::size_t i = static_cast<std::size_t>(h) & mask_; slots_[i].stored != 0;
         i = (i + 1) & mask_) {
      if (matches(slots_[i], h, key, key_of)) return slots_[i].stored - 1;
    }
    return kNotFound;
  }

  /// The value whose key find(key, h, ...) asks `key_of` for first, or kNotFound when it asks
  /// for none, so that the caller can fetch that key ahead of the lookup; once reset().
  std::uint32_t first_asked(std::string_view key, std::uint64_t h) const {
    if (key.size() <= kInline) return kNotFound;
    for (std::size_t i = static_cast<std::size_t>(h) & mask_; slots_[i].stored != 0;
         i = (i + 1) & mask_) {
      if (slots_[i].check == static_cast<std::uint16_t>(h >> 48) && slots_[i].size == kLong) {
        return slots_[i].stored - 1;
      }
    }
    return kNotFound;
  }

 private:
  // Keys this short (nearly all: "I1234567") are kept in the slot, so a lookup reads one cache
  // line instead of also the record and the text the key is in.
  static constexpr std::size_t kInline = 9;
  static constexpr std::uint8_t kLong = 0xFF;
  struct Slot {
    std::uint32_t stored;  // the value + 1; 0 for an empty slot
    std::uint16_t check;
    std::uint8_t size;
    char key[kInline];
  };
  static_assert(sizeof(Slot) == 16);
  template <class KeyOf>
  static bool matches(const Slot& s, std::uint64_t h, std::string_view key, const KeyOf& key_of) {
    if (s.check != static_cast<std::uint16_t>(h >> 48)) return false;
    if (s.size != kLong) return key.size() == s.size && key == std::string_view(s.key, s.size);
    return key.size() > kInline && key_of(s.stored - 1) == key;
  }
  // Keyed anew by every reset(), so that identifiers made to collide cost no more than others
  // (docs/performance.md, measurements behind the code).
  KeyedHash hash_;
  // Memory of their own, asked for in huge pages, whose pages the system gives cleared, as
  // empty slots, when first touched: the lookups go to them at random.
  Slot* slots_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t mask_ = 0;
};

}  // namespace genlist

#endif  // GENLIST_XREF_TABLE_H
