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
template <class Emit>
void read_words(std::string_view utf8, bool html, const Emit& emit) {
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
  if (const auto known = numbers_.find(words); known != numbers_.end()) return known->second;
  std::uint32_t node = 0;
  for (const char ch : words) {
    const auto byte = static_cast<unsigned char>(ch);
    std::uint32_t c = trie_[node].first_child;
    while (c != kNoNode && trie_[c].byte != byte) c = trie_[c].next_sibling;
    if (c == kNoNode) {
      c = static_cast<std::uint32_t>(trie_.size());
      TrieNode added;
      added.byte = byte;
      added.next_sibling = trie_[node].first_child;
      trie_.push_back(added);
      trie_[node].first_child = c;
    }
    node = c;
  }
  trie_[node].name = static_cast<std::uint32_t>(names_++);
  numbers_.emplace(words, trie_[node].name);
  return trie_[node].name;
}

void NameFinder::build() {
  built_ = true;
  // Numbered breadth first, so that each node's children are contiguous and every failure
  // link leads to a node numbered before it.
  const std::size_t count = trie_.size();
  std::vector<std::uint32_t> order;  // old numbers, in the new order
  order.reserve(count);
  order.push_back(0);
  edges_.assign(count + 1, 0);
  std::vector<std::pair<unsigned char, std::uint32_t>> kids;
  for (std::size_t k = 0; k < order.size(); ++k) {
    kids.clear();
    for (std::uint32_t c = trie_[order[k]].first_child; c != kNoNode; c = trie_[c].next_sibling) {
      kids.emplace_back(trie_[c].byte, c);
    }
    std::sort(kids.begin(), kids.end());
    edges_[k] = static_cast<std::uint32_t>(edge_bytes_.size());
    for (const auto& [byte, c] : kids) {
      edge_bytes_.push_back(byte);
      edge_children_.push_back(static_cast<std::uint32_t>(order.size()));
      order.push_back(c);
    }
  }
  edges_[count] = static_cast<std::uint32_t>(edge_bytes_.size());
  name_.resize(count);
  for (std::size_t k = 0; k < count; ++k) name_[k] = trie_[order[k]].name;
  trie_ = {};
  numbers_ = {};
  rows_.assign(count, kNoNode);
  for (std::size_t k = 0, rows = 0; k < count && rows < kDenseRows; ++k) {
    if (edges_[k + 1] - edges_[k] < kDenseChildren) continue;
    rows_[k] = static_cast<std::uint32_t>(rows++);
    dense_.resize(rows * 256, kNoNode);
    for (std::uint32_t e = edges_[k]; e < edges_[k + 1]; ++e) {
      dense_[rows_[k] * std::size_t{256} + edge_bytes_[e]] = edge_children_[e];
    }
  }

  fail_.assign(count, 0);
  next_match_.assign(count, kNoNode);
  for (std::uint32_t node = 0; node < count; ++node) {
    for (std::uint32_t e = edges_[node]; e < edges_[node + 1]; ++e) {
      const std::uint32_t c = edge_children_[e];
      if (node != 0) {
        std::uint32_t f = fail_[node];
        std::uint32_t to = child(f, edge_bytes_[e]);
        while (to == kNoNode && f != 0) {
          f = fail_[f];
          to = child(f, edge_bytes_[e]);
        }
        fail_[c] = to == kNoNode ? 0 : to;
      }
      const std::uint32_t f = fail_[c];
      next_match_[c] = name_[f] != kNoName ? f : next_match_[f];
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
      node = fail_[node];
      to = child(node, byte);
    }
    node = to == kNoNode ? 0 : to;
    for (std::uint32_t m = name_[node] != kNoName ? node : next_match_[node]; m != kNoNode;
         m = next_match_[m]) {
      std::uint32_t& seen = scratch.seen[name_[m]];
      if (seen == scratch.call) continue;
      seen = scratch.call;
      found.push_back(name_[m]);
    }
  });
}

}  // namespace genlist::import
