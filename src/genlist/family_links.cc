// Resolving link lines to records through one hash table of identifiers, and children as one
// array of every person's children in a row, so a large file costs a few words a record.
#include "genlist/family_links.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <new>

#include "common/cpu_features.h"
#include "common/kvr_format.h"

namespace genlist {

std::size_t full_name(const RecordLines& r, char* out) {
  const bool masked = is_masked(r.shown(KvrLine::kFirstName));
  char* at = out;
  for (const KvrLine f : {KvrLine::kFirstName, KvrLine::kMiddleName, KvrLine::kSurname}) {
    // The first name of a masked record says it is masked; of the others, only what it keeps.
    if (masked && f != KvrLine::kFirstName && !kept_when_masked(f)) continue;
    const std::string_view p = r.shown(f);
    if (p.empty()) continue;
    if (at != out) *at++ = ' ';
    at = Writer::copy(at, p);
  }
  return static_cast<std::size_t>(at - out);
}

bool usable_as_anchor(std::string_view id) {
  if (id.empty() || id.starts_with("index")) return false;
  for (const char c : id) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

namespace {

// The link lines, in the order of their lines.
constexpr std::array<KvrLine, 3> kLinkLines = {KvrLine::kFather, KvrLine::kMother,
                                               KvrLine::kSpouse};
constexpr LineSet kLinks = {KvrLine::kFather, KvrLine::kMother, KvrLine::kSpouse};

// The identifiers record n's link lines name, as the lines show them.
std::array<std::string_view, 3> link_texts(const RecordTable& table, std::size_t n) {
  const RecordLines r = table.lines(n, kLinks);
  return {r.shown(KvrLine::kFather), r.shown(KvrLine::kMother), r.shown(KvrLine::kSpouse)};
}

// A numbered identifier's slot holds 1 + its record, so that the arrays start empty.
constexpr std::uint32_t kept_record(std::uint32_t slot) {
  return slot != 0 ? slot - 1 : FamilyLinks::kNone;
}

}  // namespace

// The link lines of every record as prefixes and numbers, taken while the records' bytes are in
// the cache for their names, so that the links are resolved without reading the file again
// (docs/performance.md, "The linked page beside the listing").
class FamilyLinks::LinkNumbers {
 public:
  // A link line kept as nothing: it is empty.
  static constexpr std::uint8_t kEmpty = 0;
  // A link line not kept: read anew to be resolved.
  static constexpr std::uint8_t kReadAnew = 0xFF;
  // Most prefixes kept; a link of another prefix is read anew.
  static constexpr std::size_t kMaxPrefixes = 16;

  explicit LinkNumbers(std::size_t count) : numbers_(3 * count), codes_(3 * count) {}

  // Keeps record n's link lines.
  void add(std::size_t n, const RecordLines& lines) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t at = 3 * n + k;
      const std::string_view text = lines.shown(kLinkLines[k]);
      if (text.empty()) continue;  // kEmpty
      std::string_view prefix;
      std::uint32_t value = 0;
      if (!split_numbered_id(text, prefix, value)) {
        codes_[at] = kReadAnew;
        continue;
      }
      std::size_t p = 0;
      while (p < prefixes_.size() && prefixes_[p] != prefix) ++p;
      if (p == prefixes_.size()) {
        if (p == kMaxPrefixes) {
          codes_[at] = kReadAnew;
          continue;
        }
        prefixes_.push_back(prefix);
      }
      codes_[at] = static_cast<std::uint8_t>(p + 1);
      numbers_[at] = value;
    }
  }
  // The prefixes of the links, numbered from 1 in the codes.
  const std::vector<std::string_view>& prefixes() const { return prefixes_; }
  // Link k of record n: kEmpty, kReadAnew or 1 + its prefix, and its number.
  std::uint8_t code(std::size_t n, std::size_t k) const { return codes_[3 * n + k]; }
  std::uint32_t number(std::size_t n, std::size_t k) const { return numbers_[3 * n + k]; }

 private:
  HugeArray<std::uint32_t> numbers_;
  HugeArray<std::uint8_t> codes_;
  // Views into the records' bytes, which outlive this.
  std::vector<std::string_view> prefixes_;
};

FamilyLinks::FamilyLinks(std::size_t count)
    : numbered_paths_(fast_paths()),
      link_numbers_(std::make_unique<LinkNumbers>(numbered_paths_ ? count : 0)) {
  // Offsets are 32 bits: enough for the identifiers and names of 21 million people.
  if (count > std::numeric_limits<std::uint32_t>::max() / (49 + kMaxName)) throw std::bad_alloc();
  // Shown text is at most 49 bytes a field, so the copies fit these bounds; only the pages
  // written take memory.
  // 16 more for copy_padded() to read past the last name.
  text_ = HugeArray<char>(count * (49 + kMaxName) + 16);
  texts_ = HugeArray<Text>(count);
}

FamilyLinks::FamilyLinks(const RecordTable& table) : FamilyLinks(table.size()) {
  // The links only where they are kept as numbers.
  const LineSet wanted = numbered_paths_ ? kLines : kShownLines;
  for (std::size_t n = 0; n < table.size(); ++n) add(n, table.lines(n, wanted));
  resolve(table);
}

FamilyLinks::~FamilyLinks() = default;
FamilyLinks::FamilyLinks(FamilyLinks&&) noexcept = default;
FamilyLinks& FamilyLinks::operator=(FamilyLinks&&) noexcept = default;

void FamilyLinks::add(std::size_t n, const RecordLines& r) {
  const std::string_view own = r.shown(KvrLine::kId);
  Text& t = texts_[n];
  t.begin = static_cast<std::uint32_t>(text_at_);
  t.id_size = static_cast<std::uint8_t>(own.size());
  char* out = Writer::copy(text_.data() + text_at_, own);
  t.name_size = static_cast<std::uint8_t>(full_name(r, out));
  text_at_ += t.id_size + t.name_size;
  if (numbered_paths_) link_numbers_->add(n, r);
  if (t.id_size == 0) return;
  ++with_id_;
  if (numbered_paths_) numbered_.note(own);
}

void FamilyLinks::resolve(const RecordTable& table) {
  const std::size_t count = texts_.size();
  numbered_.settle(count, numbered_paths_);
  index_identifiers(with_id_ - numbered_.kept());

  for (std::size_t n = 0; n < count; ++n) {
    // Marked by the index: used before, or not usable as it is.
    if (texts_[n].fallback == 0) continue;
    // The record's number as the page counts, from 1, lengthened in the rare case that it is
    // some record's identifier. Appended rather than joined with +, which g++ 12 at -O3 warns
    // of wrongly (-Wrestrict).
    std::string a = "r";
    a += std::to_string(n + 1);
    std::uint8_t f = 1;
    for (; find(a) != kNone && f < 255; ++f) a += '_';
    texts_[n].fallback = f;
  }

  family_ = HugeArray<Family>(count);
  if (numbered_paths_) {
    resolve(table, *link_numbers_);
  } else {
    resolve_read_anew(table);
  }
  link_numbers_.reset();
}

void FamilyLinks::order_children(const std::vector<std::uint32_t>& page_order) {
  const std::size_t count = family_.size();
  child_start_ = HugeArray<std::uint32_t>(count + 1);
  // Both loops go to their parents' counts at random: fetched some records ahead, so that
  // many are on their way at once (docs/performance.md, "The linked page beside the listing").
  constexpr std::size_t kAhead = 32;
  const auto fetch_parents = [this](std::size_t n, const HugeArray<std::uint32_t>& of) {
    const Family& fam = family_[n];
    if (is_record(fam.father)) __builtin_prefetch(of.data() + fam.father, 1);
    if (is_record(fam.mother)) __builtin_prefetch(of.data() + fam.mother, 1);
  };
  for (std::size_t n = 0; n < count; ++n) {
    if (n + kAhead < count) fetch_parents(n + kAhead, child_start_);
    const Family& fam = family_[n];
    if (is_record(fam.father)) ++child_start_[fam.father];
    if (is_record(fam.mother) && fam.mother != fam.father) ++child_start_[fam.mother];
  }
  // child_start_[p] counted p's children; made into where each run starts, then filled in
  // page order so every run comes out in page order.
  std::uint32_t total = 0;
  for (std::size_t p = 0; p <= count; ++p) {
    const std::uint32_t c = child_start_[p];
    child_start_[p] = total;
    total += c;
  }
  children_ = HugeArray<std::uint32_t>(total);
  HugeArray<std::uint32_t> filled(count);
  std::copy(child_start_.data(), child_start_.data() + count, filled.data());
  // In page order, each step fetching what the next reads: the record's family, then its
  // parents' places in the runs, then the places themselves.
  const std::size_t people = page_order.size();
  for (std::size_t i = 0; i < people; ++i) {
    if (i + 3 * kAhead < people) __builtin_prefetch(family_.data() + page_order[i + 3 * kAhead]);
    if (i + 2 * kAhead < people) fetch_parents(page_order[i + 2 * kAhead], filled);
    if (i + kAhead < people) {
      const Family& fam = family_[page_order[i + kAhead]];
      if (is_record(fam.father)) __builtin_prefetch(children_.data() + filled[fam.father], 1);
      if (is_record(fam.mother)) __builtin_prefetch(children_.data() + filled[fam.mother], 1);
    }
    const std::uint32_t n = page_order[i];
    const Family& fam = family_[n];
    if (is_record(fam.father)) children_[filled[fam.father]++] = n;
    if (is_record(fam.mother) && fam.mother != fam.father) children_[filled[fam.mother]++] = n;
  }
}

// An identifier a link line names, looked up among a block of them by look_up().
struct FamilyLinks::Lookup {
  std::string_view text;
  std::uint32_t found;  // the record, kNone for no text or kUnknown, once looked up
  std::uint64_t hash;
  std::uint32_t first;  // the record whose identifier the lookup compares first, or kNone
  // For a numbered identifier: where its record is kept, or null when none can have it.
  const std::uint32_t* kept;
  bool numbered;
};

void FamilyLinks::look_up(std::span<Lookup> block) const {
  // The lookups go to random places of the identifier tables: each step first fetches what the
  // next step reads, so that many misses are on their way at once (docs/performance.md, "The
  // linked page beside the listing").
  for (Lookup& l : block) {
    l.hash = 0;
    l.first = kNone;
    l.kept = nullptr;
    l.numbered = false;
    if (l.text.empty()) continue;
    std::uint32_t number = 0;
    const std::size_t p = numbered_.prefix_of(l.text, number);
    if (p != NumberedIds::kNoPrefix) {
      l.numbered = true;
      l.kept = numbered_.slot(p, number);
      if (l.kept != nullptr) __builtin_prefetch(l.kept);
      continue;
    }
    l.hash = ids_.hash(l.text);
    ids_.prefetch(l.hash);
  }
  for (Lookup& l : block) {
    if (l.text.empty() || l.numbered) continue;
    const std::uint32_t first = ids_.first_asked(l.text, l.hash);
    l.first = first != XrefTable::kNotFound ? first : kNone;
    if (l.first != kNone) prefetch_id(l.first);
  }
  for (const Lookup& l : block) {
    if (l.first != kNone) prefetch_text(l.first);
  }
  for (Lookup& l : block) {
    if (l.text.empty()) {
      l.found = kNone;
      continue;
    }
    const std::uint32_t r =
        l.numbered ? (l.kept != nullptr ? kept_record(*l.kept) : kNone) : find(l.text, l.hash);
    l.found = r != kNone ? r : kUnknown;
  }
}

void FamilyLinks::resolve_read_anew(const RecordTable& table) {
  // A block of records at a time.
  constexpr std::size_t kBlock = 64;
  std::array<Lookup, 3 * kBlock> block;
  const std::size_t count = family_.size();
  for (std::size_t from = 0; from < count; from += kBlock) {
    const std::size_t to = std::min(count, from + kBlock);
    std::size_t k = 0;
    for (std::size_t n = from; n < to; ++n) {
      for (const std::string_view text : link_texts(table, n)) block[k++].text = text;
    }
    look_up({block.data(), k});
    for (std::size_t n = from, j = 0; n < to; ++n, j += 3) {
      family_[n] = {block[j].found, block[j + 1].found, block[j + 2].found};
    }
  }
}

void FamilyLinks::resolve(const RecordTable& table, const LinkNumbers& links) {
  // The kept prefix of each link prefix, or none.
  std::size_t kept[LinkNumbers::kMaxPrefixes + 1];
  kept[0] = NumberedIds::kNoPrefix;
  for (std::size_t l = 0; l < links.prefixes().size(); ++l) {
    std::uint32_t number = 0;
    kept[l + 1] = numbered_.prefix_of(std::string(links.prefixes()[l]) + '1', number);
  }
  // Looked up a block of records at a time: the slots of a block are fetched before any is
  // read, and the links not kept as numbers are read anew and looked up together.
  constexpr std::size_t kBlock = 64;
  std::array<const std::uint32_t*, 3 * kBlock> slot;
  std::array<Lookup, 3 * kBlock> anew;
  std::array<std::uint32_t*, 3 * kBlock> anew_to;  // where each of anew's records goes
  const std::size_t count = family_.size();
  for (std::size_t from = 0; from < count; from += kBlock) {
    const std::size_t to = std::min(count, from + kBlock);
    for (std::size_t n = from, j = 0; n < to; ++n) {
      for (std::size_t k = 0; k < 3; ++k, ++j) {
        const std::size_t p =
            kept[links.code(n, k) == LinkNumbers::kReadAnew ? 0 : links.code(n, k)];
        slot[j] = p == NumberedIds::kNoPrefix ? nullptr : numbered_.slot(p, links.number(n, k));
        if (slot[j] != nullptr) __builtin_prefetch(slot[j]);
      }
    }
    std::size_t pending = 0;
    for (std::size_t n = from, j = 0; n < to; ++n, j += 3) {
      Family& fam = family_[n];
      std::uint32_t* const members[3] = {&fam.father, &fam.mother, &fam.spouse};
      std::array<std::string_view, 3> texts;
      bool read = false;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::uint8_t code = links.code(n, k);
        if (code == LinkNumbers::kEmpty) {
          *members[k] = kNone;
        } else if (code == LinkNumbers::kReadAnew || kept[code] == NumberedIds::kNoPrefix) {
          // Not of a kept prefix: the hash table's, or no record's.
          if (!read) texts = link_texts(table, n);
          read = true;
          anew[pending].text = texts[k];
          anew_to[pending++] = members[k];
        } else {
          const std::uint32_t r = slot[j + k] != nullptr ? kept_record(*slot[j + k]) : kNone;
          *members[k] = r != kNone ? r : kUnknown;
        }
      }
    }
    look_up({anew.data(), pending});
    // A line whose text reads as nothing names no record either.
    for (std::size_t i = 0; i < pending; ++i) {
      *anew_to[i] = anew[i].found != kNone ? anew[i].found : kUnknown;
    }
  }
}

void FamilyLinks::index_identifiers(std::size_t in_table) {
  ids_.reset(in_table);
  // Whether the identifiers of each kept prefix can be anchors: the digits after it are safe,
  // and an identifier begins with "index" exactly when its prefix and a digit do.
  bool usable[NumberedIds::kMaxPrefixes];
  for (std::size_t p = 0; p < numbered_.kept_prefixes(); ++p) {
    usable[p] = usable_as_anchor(std::string(numbered_.prefix(p)) + '1');
  }
  // Each identifier is taken apart some records ahead, and the first slot of one that goes to
  // the table fetched, so that many of the table's misses are on their way at once.
  constexpr std::size_t kAhead = 32;
  struct Ahead {
    std::size_t prefix;  // kept by numbered_, or kNoPrefix
    std::uint32_t number;
    std::uint64_t hash;  // in ids_, for an identifier of no kept prefix
  };
  std::array<Ahead, kAhead> ahead;
  const std::size_t count = texts_.size();
  const auto take_apart = [this, &ahead](std::size_t n) {
    Ahead& a = ahead[n % kAhead];
    const std::string_view key = id(n);
    a.number = 0;
    a.prefix = key.empty() ? NumberedIds::kNoPrefix : numbered_.prefix_of(key, a.number);
    if (key.empty() || a.prefix != NumberedIds::kNoPrefix) return;
    a.hash = ids_.hash(key);
    ids_.prefetch(a.hash);
  };
  for (std::size_t n = 0; n < std::min(count, kAhead); ++n) take_apart(n);
  for (std::size_t n = 0; n < count; ++n) {
    const Ahead a = ahead[n % kAhead];
    if (n + kAhead < count) take_apart(n + kAhead);
    const std::string_view key = id(n);
    // Marks what needs an anchor of its own: no identifier, one used before, or one that
    // cannot be an anchor.
    std::uint8_t& fallback = texts_[n].fallback;
    if (key.empty()) {
      fallback = 1;
      continue;
    }
    if (a.prefix != NumberedIds::kNoPrefix) {
      // Every number noted has its slot.
      std::uint32_t& kept = *numbered_.slot(a.prefix, a.number);
      if (kept == 0) {
        kept = static_cast<std::uint32_t>(n + 1);
        if (!usable[a.prefix]) fallback = 1;
      } else {
        fallback = 1;
      }
      continue;
    }
    if (!usable_as_anchor(key)) fallback = 1;
    // The first record keeps the identifier; this one is linked by number.
    if (!ids_.insert(key, a.hash, static_cast<std::uint32_t>(n), id_of())) fallback = 1;
  }
}

std::uint32_t FamilyLinks::find(std::string_view key) const {
  if (key.empty()) return kNone;
  std::uint32_t number = 0;
  const std::size_t p = numbered_.prefix_of(key, number);
  if (p != NumberedIds::kNoPrefix) {
    const std::uint32_t* kept = numbered_.slot(p, number);
    return kept != nullptr ? kept_record(*kept) : kNone;
  }
  return find(key, ids_.hash(key));
}

std::uint32_t FamilyLinks::find(std::string_view key, std::uint64_t hash) const {
  if (key.empty()) return kNone;
  const std::uint32_t n = ids_.find(key, hash, id_of());
  return n != XrefTable::kNotFound ? n : kNone;
}

std::string FamilyLinks::anchor(std::size_t n) const {
  Writer out;
  put_anchor(out, n);
  return out.str();
}

void FamilyLinks::prefetch_id(std::size_t n) const {
  __builtin_prefetch(texts_.data() + n);
}

void FamilyLinks::prefetch_text(std::size_t n) const {
  if (n >= family_.size()) return;
  const Text& t = texts_[n];
  const char* at = text_.data() + t.begin;
  __builtin_prefetch(at);
  __builtin_prefetch(at + t.id_size + t.name_size - 1);
}

void FamilyLinks::prefetch(std::size_t n) const {
  if (n >= family_.size()) return;
  __builtin_prefetch(family_.data() + n);
  __builtin_prefetch(child_start_.data() + n);
  __builtin_prefetch(texts_.data() + n);
}

}  // namespace genlist
