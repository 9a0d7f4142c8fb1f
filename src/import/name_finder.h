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

  /// Readies the finder for find(), in time linear in the bytes of the names added (and their
  /// sorting).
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
  /// ends come (the longer first where they end together); in time linear in the text and the
  /// matches. With `html`, each '&' starts a character reference up to its ';' (as the data file
  /// writes '&', '<' and '>'), which parts words.
  void find(std::string_view utf8, bool html, std::vector<std::uint32_t>& found,
            Scratch& scratch) const;

 private:
  // The child of `node` by `byte` in the built automaton, or kNoNode.
  std::uint32_t child(std::uint32_t node, unsigned char byte) const {
    const Node& n = nodes_[node];
    if (n.children == 1) return n.first_byte == byte ? node + 1 : kNoNode;
    if (n.row != kNoRow) return dense_[std::size_t{n.row} * 256 + byte];
    for (std::uint32_t e = n.edges; e < n.edges + n.children; ++e) {
      if (edges_[e].byte == byte) return edges_[e].child;
    }
    return kNoNode;
  }

  static constexpr std::uint32_t kNoNode = 0xFFFFFFFF;
  // While names are added: the number of each name, by its words, looked up without a copy.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> numbers_;
  std::size_t names_ = 0;
  bool built_ = false;
  // Once built, the nodes in depth-first order from the root (node 0), each in one record, so
  // that a node's first child is the next node and a path down the trie reads memory in order:
  // the walk waits on memory for most of its time (docs/performance.md, "Names of the masked in
  // shown text").
  static constexpr std::uint16_t kNoRow = 0xFFFF;
  struct Node {
    // Its children but for one: edges_[edges, edges + children), sorted by byte.
    std::uint32_t edges = 0;
    // The longest proper suffix of its path that is a path too.
    std::uint32_t fail = 0;
    // The name that ends here, and the nearest node down the failure links where one does.
    std::uint32_t name = kNoName, next_match = kNoNode;
    std::uint16_t children = 0;
    // Its row of 256 children in dense_, for a node with many, or kNoRow.
    std::uint16_t row = kNoRow;
    // The byte of its only child, which is the next node.
    unsigned char first_byte = 0;
  };
  struct Edge {
    std::uint32_t child;
    unsigned char byte;
  };
  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  // The first kDenseRows nodes with kDenseChildren children or more have a row.
  static constexpr std::size_t kDenseChildren = 12, kDenseRows = 4096;
  std::vector<std::uint32_t> dense_;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_NAME_FINDER_H
