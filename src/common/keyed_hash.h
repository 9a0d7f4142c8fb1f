// A hash of text from a file under a key drawn at random for each run, for every table that
// file text is looked up in: a file cannot then be made of texts that all land on one slot.
#ifndef GENLIST_KEYED_HASH_H
#define GENLIST_KEYED_HASH_H

#include <cstdint>
#include <string_view>

namespace genlist {

/// SipHash-1-3 of a text under a key of its own.
class KeyedHash {
 public:
  /// A hash under a freshly drawn key.
  KeyedHash() { reseed(); }
  /// Draws a new key, so that every hash given before is of no use with it.
  void reseed();
  /// The hash of `text` under the key.
  std::uint64_t operator()(std::string_view text) const;

 private:
  std::uint64_t key_[2] = {0, 0};
};

}  // namespace genlist

#endif  // GENLIST_KEYED_HASH_H
