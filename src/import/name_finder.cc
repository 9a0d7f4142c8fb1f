// The names' words as bytes (lower case, one blank around each word) in a trie, then failure
// links breadth first; a text read the same way walks the automaton once.
#include "import/name_finder.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <utility>

namespace genlist::import {

namespace {

// How each ASCII byte reads: its lower case when it belongs to a word, 0 when it parts words.
constexpr std::array<char, 128> kAsciiWord = [] {
  std::array<char, 128> t{};
  for (std::size_t c = '0'; c <= '9'; ++c) t[c] = static_cast<char>(c);
  for (std::size_t c = 'a'; c <= 'z'; ++c) {
    t[c] = static_cast<char>(c);
    t[c - 'a' + 'A'] = static_cast<char>(c);
  }
  return t;
}();

// True for the letters, marks and digits that make up words beyond ASCII.
bool word_character(utf8proc_int32_t cp) {
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

// Calls emit(byte) for each byte of `utf8` read as words: each word in lower case, one blank
// before and after each.
// How each character of two bytes (U+0080 to U+07FF, Latin, Greek, Cyrillic...) reads: its
// lower case, or 0 where it parts words; looked up once, as names and places are full of them.
const std::array<std::uint16_t, 0x800>& two_byte_words() {
  static const std::array<std::uint16_t, 0x800> table = [] {
    std::array<std::uint16_t, 0x800> t{};
    for (utf8proc_int32_t cp = 0x80; cp < 0x800; ++cp) {
      const utf8proc_int32_t lower = utf8proc_tolower(cp);
      if (word_character(cp) && lower >= 0x80 && lower < 0x800) {
        t[static_cast<std::size_t>(cp)] = static_cast<std::uint16_t>(lower);
      }
    }
    return t;
  }();
  return table;
}

template <class Emit>
void read_words(std::string_view utf8, bool html, const Emit& emit) {
  const std::array<std::uint16_t, 0x800>& two_bytes = two_byte_words();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  bool blank = true;  // the last byte emitted was a blank
  emit(' ');
  auto part = [&] {
    if (!blank) emit(' ');
    blank = true;
  };
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      const char w = kAsciiWord[c];
      ++i;
      if (w != 0) {
        emit(w);
        blank = false;
        continue;
      }
      if (c == '&' && html) {
        const std::size_t semicolon = utf8.find(';', i);
        if (semicolon != std::string_view::npos) i = semicolon + 1;
      }
      part();
      continue;
    }
    if (c >= 0xC2 && c < 0xE0 && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      const std::size_t cp = (std::size_t{c} & 0x1F) << 6 | (p[i + 1] & 0x3F);
      if (const std::uint16_t lower = two_bytes[cp]; lower != 0) {
        emit(static_cast<char>(0xC0 | (lower >> 6)));
        emit(static_cast<char>(0x80 | (lower & 0x3F)));
        blank = false;
        i += 2;
        continue;
      }
    }
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t len = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(n - i), &cp);
    if (len <= 0) {
      part();  // not UTF-8: no letter
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(len);
    if (!word_character(cp)) {
      part();
      continue;
    }
    const auto l = static_cast<std::uint32_t>(utf8proc_tolower(cp));
    if (l < 0x80) {
      emit(static_cast<char>(l));
    } else if (l < 0x800) {
      emit(static_cast<char>(0xC0 | (l >> 6)));
      emit(static_cast<char>(0x80 | (l & 0x3F)));
    } else if (l < 0x10000) {
      emit(static_cast<char>(0xE0 | (l >> 12)));
      emit(static_cast<char>(0x80 | ((l >> 6) & 0x3F)));
      emit(static_cast<char>(0x80 | (l & 0x3F)));
    } else {
      emit(static_cast<char>(0xF0 | (l >> 18)));
      emit(static_cast<char>(0x80 | ((l >> 12) & 0x3F)));
      emit(static_cast<char>(0x80 | ((l >> 6) & 0x3F)));
      emit(static_cast<char>(0x80 | (l & 0x3F)));
    }
    blank = false;
  }
  part();
}

}  // namespace

void NameFinder::append_words(std::string_view utf8, std::string& out) {
  read_words(utf8, false, [&out](char ch) { out += ch; });
}

std::uint32_t NameFinder::add_words(std::string_view words) {
  if (words.size() < 2) return kNoName;  // a blank alone: no word
  const auto [it, added] = numbers_.try_emplace(std::string(words), 0);
  if (added) it->second = static_cast<std::uint32_t>(names_++);
  return it->second;
}

void NameFinder::build() {
  built_ = true;
  // The names in order make the trie depth first, each node's children by byte, so that a
  // node's first child is the node after it: each name's nodes follow those of the part it
  // shares with the name before.
  std::vector<std::pair<std::string_view, std::uint32_t>> sorted(numbers_.begin(), numbers_.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint32_t> parent{0};
  std::vector<unsigned char> byte_of{0};
  nodes_.assign(1, Node{});
  std::vector<std::uint32_t> path{0};  // the nodes of the last name, by depth
  std::string_view last;
  for (const auto& [words, name] : sorted) {
    std::size_t shared = 0;
    while (shared < last.size() && shared < words.size() && last[shared] == words[shared]) {
      ++shared;
    }
    path.resize(shared + 1);
    for (std::size_t d = shared; d < words.size(); ++d) {
      const auto node = static_cast<std::uint32_t>(nodes_.size());
      nodes_.emplace_back();
      parent.push_back(path[d]);
      byte_of.push_back(static_cast<unsigned char>(words[d]));
      ++nodes_[path[d]].children;
      path.push_back(node);
    }
    nodes_[path[words.size()]].name = name;
    last = words;
  }
  const std::size_t count = nodes_.size();
  // Each node's children but a single one, as edges in order of the node, so of the byte.
  std::uint32_t at = 0;
  for (Node& node : nodes_) {
    if (node.children > 1) {
      node.edges = at;
      at += node.children;
    }
  }
  edges_.resize(at);
  std::vector<std::uint16_t> filled(count);
  for (std::uint32_t c = 1; c < count; ++c) {
    Node& p = nodes_[parent[c]];
    if (p.children == 1) {
      p.first_byte = byte_of[c];
    } else {
      edges_[p.edges + filled[parent[c]]++] = Edge{c, byte_of[c]};
    }
  }
  numbers_ = {};
  for (std::size_t k = 0, rows = 0; k < count && rows < kDenseRows; ++k) {
    Node& node = nodes_[k];
    if (node.children < kDenseChildren) continue;
    node.row = static_cast<std::uint16_t>(rows++);
    dense_.resize(rows * 256, kNoNode);
    for (std::uint32_t e = node.edges; e < node.edges + node.children; ++e) {
      dense_[node.row * std::size_t{256} + edges_[e].byte] = edges_[e].child;
    }
  }

  // Failure links breadth first: each one leads to a shorter path, whose links are known.
  std::vector<std::uint32_t> queue{0};
  queue.reserve(count);
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const std::uint32_t node = queue[q];
    const Node n = nodes_[node];
    auto visit = [&](std::uint32_t c, unsigned char byte) {
      Node& cn = nodes_[c];
      if (node != 0) {
        std::uint32_t f = n.fail;
        std::uint32_t to = child(f, byte);
        while (to == kNoNode && f != 0) {
          f = nodes_[f].fail;
          to = child(f, byte);
        }
        cn.fail = to == kNoNode ? 0 : to;
      }
      const Node& f = nodes_[cn.fail];
      cn.next_match = f.name != kNoName ? cn.fail : f.next_match;
      queue.push_back(c);
    };
    if (n.children == 1) {
      visit(node + 1, n.first_byte);
    } else {
      for (std::uint32_t e = n.edges; e < n.edges + n.children; ++e) {
        visit(edges_[e].child, edges_[e].byte);
      }
    }
  }
}

void NameFinder::find(std::string_view utf8, bool html, std::vector<std::uint32_t>& found,
                      Scratch& scratch) const {
  if (!built_ || names_ == 0) return;
  if (scratch.seen.size() != names_ || ++scratch.call == 0) {
    scratch.seen.assign(names_, 0);
    scratch.call = 1;
  }
  std::uint32_t node = 0;
  // Every name begins with a blank, the root's one way on.
  const std::uint32_t after_blank = child(0, ' ');
  read_words(utf8, html, [&](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    if (node == 0) {
      if (byte == ' ') node = after_blank;
      return;
    }
    std::uint32_t to = child(node, byte);
    while (to == kNoNode && node != 0) {
      node = nodes_[node].fail;
      to = child(node, byte);
    }
    node = to == kNoNode ? 0 : to;
    const Node& n = nodes_[node];
    for (std::uint32_t m = n.name != kNoName ? node : n.next_match; m != kNoNode;
         m = nodes_[m].next_match) {
      const std::uint32_t name = nodes_[m].name;
      std::uint32_t& seen = scratch.seen[name];
      if (seen == scratch.call) continue;
      seen = scratch.call;
      found.push_back(name);
    }
  });
}

}  // namespace genlist::import
