// Resolving link lines to records through one hash table of identifiers, and children as one
// array of every person's children in a row, so a large file costs a few words a record.
#include "genlist/family_links.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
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

std::size_t hash_of(std::string_view id) {
  return std::hash<std::string_view>{}(id);
}

// The lines a person's entry in the link tables is made from: the identifier, the names and
// the links.
constexpr LineSet kLinkTableLines = {KvrLine::kId,      KvrLine::kFirstName, KvrLine::kMiddleName,
                                     KvrLine::kSurname, KvrLine::kFather,    KvrLine::kMother,
                                     KvrLine::kSpouse};

// The identifiers person n's link lines name, as the lines show them.
std::array<std::string_view, 3> link_texts(const RecordTable& table, std::size_t n) {
  const RecordLines r =
      table.lines(n - 1, LineSet{KvrLine::kFather, KvrLine::kMother, KvrLine::kSpouse});
  return {r.shown(KvrLine::kFather), r.shown(KvrLine::kMother), r.shown(KvrLine::kSpouse)};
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

  // Keeps person n's link lines.
  void add(std::size_t n, const RecordLines& lines) {
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t at = 3 * (n - 1) + k;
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
  std::uint8_t code(std::size_t n, std::size_t k) const { return codes_[3 * (n - 1) + k]; }
  std::uint32_t number(std::size_t n, std::size_t k) const { return numbers_[3 * (n - 1) + k]; }

 private:
  HugeArray<std::uint32_t> numbers_;
  HugeArray<std::uint8_t> codes_;
  // Views into the records' bytes, which outlive this.
  std::vector<std::string_view> prefixes_;
};

FamilyLinks::FamilyLinks(const RecordTable& table) {
  const std::size_t count = table.size();
  // Offsets are 32 bits: enough for the identifiers and names of 21 million people.
  if (count > std::numeric_limits<std::uint32_t>::max() / (49 + kMaxName)) throw std::bad_alloc();
  // Shown text is at most 49 bytes a field, so the copies fit these bounds; only the pages
  // written take memory.
  // 16 more for copy_padded() to read past the last name.
  text_ = HugeArray<char>(count * (49 + kMaxName) + 16);
  texts_ = HugeArray<Text>(count);
  std::size_t at = 0;
  std::size_t ids = 0;  // records with an identifier
  const bool numbered = fast_paths();
  LinkNumbers link_numbers(numbered ? count : 0);
  for (std::size_t n = 1; n <= count; ++n) {
    // The links only where they are kept as numbers.
    const RecordLines r = table.lines(n - 1, numbered ? kLinkTableLines : kShownLines);
    const std::string_view id = r.shown(KvrLine::kId);
    Text& t = texts_[n - 1];
    t.begin = static_cast<std::uint32_t>(at);
    t.id_size = static_cast<std::uint8_t>(id.size());
    char* out = Writer::copy(text_.data() + at, id);
    t.name_size = static_cast<std::uint8_t>(full_name(r, out));
    at += t.id_size + t.name_size;
    if (numbered) link_numbers.add(n, r);
    if (t.id_size == 0) continue;
    ++ids;
    if (numbered) numbered_.note(id);
  }
  numbered_.settle(count, numbered);
  index_identifiers(ids - numbered_.kept());

  for (std::size_t n = 1; n <= count; ++n) {
    // Marked by the index: used before, or not usable as it is.
    if (texts_[n - 1].fallback == 0) continue;
    // The record number, lengthened in the rare case that it is some record's identifier.
    // Appended rather than joined with +, which g++ 12 at -O3 warns of wrongly (-Wrestrict).
    std::string a = "r";
    a += std::to_string(n);
    std::uint8_t f = 1;
    for (; find(a) != kNone && f < 255; ++f) a += '_';
    texts_[n - 1].fallback = f;
  }

  family_ = HugeArray<Family>(count);
  if (numbered) {
    resolve(table, link_numbers);
  } else {
    resolve_read_anew(table);
  }
}

void FamilyLinks::order_children(const std::vector<std::uint32_t>& page_order) {
  const std::size_t count = family_.size();
  child_start_ = HugeArray<std::uint32_t>(count + 1);
  // Both loops go to their parents' counts at random: fetched some records ahead, so that
  // many are on their way at once (docs/performance.md, "The linked page beside the listing").
  constexpr std::size_t kAhead = 16;
  const auto fetch_parents = [this](std::size_t n, const HugeArray<std::uint32_t>& of) {
    const Family& fam = family_[n - 1];
    if (is_record(fam.father)) __builtin_prefetch(of.data() + fam.father - 1, 1);
    if (is_record(fam.mother)) __builtin_prefetch(of.data() + fam.mother - 1, 1);
  };
  for (std::size_t n = 1; n <= count; ++n) {
    if (n + kAhead <= count) fetch_parents(n + kAhead, child_start_);
    const Family& fam = family_[n - 1];
    if (is_record(fam.father)) ++child_start_[fam.father - 1];
    if (is_record(fam.mother) && fam.mother != fam.father) ++child_start_[fam.mother - 1];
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
    if (i + 3 * kAhead < people)
      __builtin_prefetch(family_.data() + page_order[i + 3 * kAhead] - 1);
    if (i + 2 * kAhead < people) fetch_parents(page_order[i + 2 * kAhead], filled);
    if (i + kAhead < people) {
      const Family& fam = family_[page_order[i + kAhead] - 1];
      if (is_record(fam.father)) __builtin_prefetch(children_.data() + filled[fam.father - 1], 1);
      if (is_record(fam.mother)) __builtin_prefetch(children_.data() + filled[fam.mother - 1], 1);
    }
    const std::uint32_t n = page_order[i];
    const Family& fam = family_[n - 1];
    if (is_record(fam.father)) children_[filled[fam.father - 1]++] = n;
    if (is_record(fam.mother) && fam.mother != fam.father) children_[filled[fam.mother - 1]++] = n;
  }
}

void FamilyLinks::resolve_read_anew(const RecordTable& table) {
  // The lookups go to random places of the identifier tables: done a block of records at a
  // time, each step first fetching what the next step reads, so that many misses are on their
  // way at once (docs/performance.md, "The linked page beside the listing").
  constexpr std::size_t kBlock = 64;
  struct Lookup {
    std::string_view text;
    std::size_t hash;
    std::uint32_t first;  // the record in the identifier's first slot, or 0
    // For a numbered identifier: where its record is kept, or null when none can have it.
    const std::uint32_t* kept;
    bool numbered;
  };
  std::array<Lookup, 3 * kBlock> block;
  const std::size_t mask = slots_.size() - 1;
  const std::size_t count = family_.size();
  for (std::size_t from = 1; from <= count; from += kBlock) {
    const std::size_t to = std::min(count + 1, from + kBlock);
    std::size_t k = 0;
    for (std::size_t n = from; n < to; ++n) {
      for (const std::string_view text : link_texts(table, n)) {
        Lookup& l = block[k++];
        l = {text, 0, 0, nullptr, false};
        if (text.empty()) continue;
        std::uint32_t number = 0;
        const std::size_t p = numbered_.prefix_of(text, number);
        if (p != NumberedIds::kNoPrefix) {
          l.numbered = true;
          l.kept = numbered_.slot(p, number);
          if (l.kept != nullptr) __builtin_prefetch(l.kept);
          continue;
        }
        l.hash = hash_of(text);
        __builtin_prefetch(slots_.data() + (l.hash & mask));
      }
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (block[j].text.empty() || block[j].numbered) continue;
      block[j].first = candidate(block[j].hash);
      if (block[j].first != 0) prefetch_id(block[j].first);
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (block[j].first != 0) prefetch_text(block[j].first);
    }
    k = 0;
    for (std::size_t n = from; n < to; ++n) {
      std::uint32_t found[3];
      for (std::uint32_t& r : found) {
        const Lookup& l = block[k++];
        if (l.numbered) {
          r = l.kept != nullptr ? *l.kept : kNone;
        } else {
          r = find(l.text, l.hash);
        }
        if (r == kNone && !l.text.empty()) r = kUnknown;
      }
      family_[n - 1] = {found[0], found[1], found[2]};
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
  // Looked up a block of records at a time: the slots of a block are fetched before any is read.
  constexpr std::size_t kBlock = 64;
  std::array<const std::uint32_t*, 3 * kBlock> slot;
  const std::size_t count = family_.size();
  for (std::size_t from = 1; from <= count; from += kBlock) {
    const std::size_t to = std::min(count + 1, from + kBlock);
    for (std::size_t n = from, j = 0; n < to; ++n) {
      for (std::size_t k = 0; k < 3; ++k, ++j) {
        const std::size_t p =
            kept[links.code(n, k) == LinkNumbers::kReadAnew ? 0 : links.code(n, k)];
        slot[j] = p == NumberedIds::kNoPrefix ? nullptr : numbered_.slot(p, links.number(n, k));
        if (slot[j] != nullptr) __builtin_prefetch(slot[j]);
      }
    }
    for (std::size_t n = from, j = 0; n < to; ++n, j += 3) {
      std::uint32_t found[3];
      bool read_anew = false;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::uint8_t code = links.code(n, k);
        if (code == LinkNumbers::kEmpty) {
          found[k] = kNone;
        } else if (code == LinkNumbers::kReadAnew || kept[code] == NumberedIds::kNoPrefix) {
          // Not of a kept prefix: the hash table's, or no record's.
          read_anew = true;
        } else {
          found[k] = slot[j + k] != nullptr && *slot[j + k] != 0 ? *slot[j + k] : kUnknown;
        }
      }
      if (read_anew) {
        const auto texts = link_texts(table, n);
        for (std::size_t k = 0; k < 3; ++k) {
          const std::uint8_t code = links.code(n, k);
          if (code == LinkNumbers::kEmpty ||
              (code != LinkNumbers::kReadAnew && kept[code] != NumberedIds::kNoPrefix)) {
            continue;
          }
          const std::string_view text = texts[k];
          found[k] = find(text);
          if (found[k] == kNone) found[k] = kUnknown;
        }
      }
      family_[n - 1] = {found[0], found[1], found[2]};
    }
  }
}

void FamilyLinks::index_identifiers(std::size_t in_table) {
  std::size_t size = 16;
  while (size < 2 * in_table) size *= 2;
  slots_ = HugeArray<std::uint64_t>(size);
  // Whether the identifiers of each kept prefix can be anchors: the digits after it are safe,
  // and an identifier begins with "index" exactly when its prefix and a digit do.
  bool usable[NumberedIds::kMaxPrefixes];
  for (std::size_t p = 0; p < numbered_.kept_prefixes(); ++p) {
    usable[p] = usable_as_anchor(std::string(numbered_.prefix(p)) + '1');
  }
  for (std::size_t n = 1; n <= texts_.size(); ++n) {
    const std::string_view key = id(n);
    // Marks what needs an anchor of its own: no identifier, one used before, or one that
    // cannot be an anchor.
    std::uint8_t& fallback = texts_[n - 1].fallback;
    if (key.empty()) {
      fallback = 1;
      continue;
    }
    std::uint32_t number = 0;
    const std::size_t p = numbered_.prefix_of(key, number);
    if (p != NumberedIds::kNoPrefix) {
      // Every number noted has its slot.
      std::uint32_t& kept = *numbered_.slot(p, number);
      if (kept == 0) {
        kept = static_cast<std::uint32_t>(n);
        if (!usable[p]) fallback = 1;
      } else {
        fallback = 1;
      }
      continue;
    }
    if (!usable_as_anchor(key)) fallback = 1;
    const std::size_t hash = hash_of(key);
    for (std::size_t s = hash & (size - 1);; s = (s + 1) & (size - 1)) {
      if (slots_[s] == 0) {
        slots_[s] = slot_of(hash, n);
        break;
      }
      if (same_tag(slots_[s], hash) && id(record_of(slots_[s])) == key) {
        // The first record keeps the identifier; this one is linked by number.
        fallback = 1;
        break;
      }
    }
  }
}

std::uint32_t FamilyLinks::candidate(std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash & mask; slots_[s] != 0; s = (s + 1) & mask) {
    if (same_tag(slots_[s], hash)) return record_of(slots_[s]);
  }
  return kNone;
}

std::uint32_t FamilyLinks::find(std::string_view key) const {
  if (key.empty()) return kNone;
  std::uint32_t number = 0;
  const std::size_t p = numbered_.prefix_of(key, number);
  if (p != NumberedIds::kNoPrefix) {
    const std::uint32_t* kept = numbered_.slot(p, number);
    return kept != nullptr ? *kept : kNone;
  }
  return find(key, hash_of(key));
}

std::uint32_t FamilyLinks::find(std::string_view key, std::size_t hash) const {
  if (key.empty()) return kNone;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash & mask; slots_[s] != 0; s = (s + 1) & mask) {
    if (same_tag(slots_[s], hash) && id(record_of(slots_[s])) == key) return record_of(slots_[s]);
  }
  return kNone;
}

std::string FamilyLinks::anchor(std::size_t n) const {
  Writer out;
  put_anchor(out, n);
  return out.str();
}

void FamilyLinks::prefetch_id(std::size_t n) const {
  __builtin_prefetch(texts_.data() + n - 1);
}

void FamilyLinks::prefetch_text(std::size_t n) const {
  if (n == 0 || n > family_.size()) return;
  const Text& t = texts_[n - 1];
  const char* at = text_.data() + t.begin;
  __builtin_prefetch(at);
  __builtin_prefetch(at + t.id_size + t.name_size - 1);
}

void FamilyLinks::prefetch(std::size_t n) const {
  if (n == 0 || n > family_.size()) return;
  __builtin_prefetch(family_.data() + n - 1);
  __builtin_prefetch(child_start_.data() + n - 1);
  __builtin_prefetch(texts_.data() + n - 1);
}

}  // namespace genlist
