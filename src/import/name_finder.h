// Finding many names in a text at once, word for word, in one pass over it: an Aho-Corasick
// automaton over the names read as words.
#ifndef GENLIST_IMPORT_NAME_FINDER_H
#define GENLIST_IMPORT_NAME_FINDER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace genlist::import {

/// The names a text holds as whole words, whatever their case and whatever stands between the
/// words: a word is a run of letters, marks and digits, and anything else only parts words, so
/// "Jane Doe" is found in "jane DOE's" and in "(Jane-Doe)" but not in "Janet Doe".
class NameFinder {
 public:
  /// Number of no name.
  static constexpr std::uint32_t kNoName = 0xFFFFFFFF;

  /// Adds a name and returns its number; a name with the same words as one added before gets
  /// that one's. A name without a word is not added: kNoName. Only before build().
  std::uint32_t add(std::string_view utf8) {
    std::string words;
    append_words(utf8, words);
    return add_words(words);
  }

  /// Appends a name read as words, as add_words() takes it (safe from several threads).
  static void append_words(std::string_view utf8, std::string& out);

  /// add() of a name that append_words() has read.
  std::uint32_t add_words(std::string_view words);

  /// Readies the finder for find(), in time linear in the bytes of the names added.
  void build();

  /// Number of different names added.
  std::size_t names() const { return names_; }

  /// What find() reuses from one call to the next: one for each thread that calls it.
  struct Scratch {
    /// For each name, the number of the last call that found it.
    std::vector<std::uint32_t> seen;
    /// The number of this call.
    std::uint32_t call = 0;
  };

  /// Appends to `found` the number of each name `utf8` holds, once, in the order their first
  /// ends come (the longer first where they end together); in time linear in the text and the matches. With `html`, each '&' starts a
  /// character reference up to its ';' (as the data file writes '&', '<' and '>'), which
  /// parts words.
  void find(std::string_view utf8, bool html, std::vector<std::uint32_t>& found,
            Scratch& scratch) const;

 private:
  // The child of `node` by `byte` in the built automaton, or kNoNode.
  std::uint32_t child(std::uint32_t node, unsigned char byte) const {
    if (const std::uint32_t row = rows_[node]; row != kNoNode) {
      return dense_[std::size_t{row} * 256 + byte];
    }
    for (std::uint32_t e = edges_[node]; e < edges_[node + 1]; ++e) {
      if (edge_bytes_[e] == byte) return edge_children_[e];
    }
    return kNoNode;
  }

  static constexpr std::uint32_t kNoNode = 0xFFFFFFFF;
  // While names are added: the trie, each node's first child and next sibling.
  struct TrieNode {
    std::uint32_t first_child = kNoNode, next_sibling = kNoNode;
    std::uint32_t name = kNoName;
    unsigned char byte = 0;
  };
  std::vector<TrieNode> trie_ = std::vector<TrieNode>(1);
  // The number of each name, by its words: a name seen before is not walked down the trie,
  // and is looked up without a copy.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> numbers_;
  std::size_t names_ = 0;
  bool built_ = false;
  // Once built, in breadth-first order from the root (node 0): each node's children
  // [edges_[node], edges_[node + 1]) in edge_bytes_ and edge_children_, sorted by byte; its
  // failure link (the longest proper suffix of its path that is a path too); the name that
  // ends there; and the nearest node down its failure links where a name ends.
  std::vector<std::uint32_t> edges_, edge_children_, fail_, name_, next_match_;
  std::vector<unsigned char> edge_bytes_;
  // The nodes with many children (the first kDenseRows of them) have their children in a row of
  // 256 in dense_, its number in rows_ (kNoNode for none).
  static constexpr std::size_t kDenseChildren = 12, kDenseRows = 4096;
  std::vector<std::uint32_t> rows_, dense_;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_NAME_FINDER_H
