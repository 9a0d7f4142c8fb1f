// Sorting people: each distinct name is collated once, and the records are then sorted by the
// ranks of their names, which keeps a large file's sort to comparisons of small integers.
#include "genlist/person_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>

#include "common/cpu_features.h"
#include "common/keyed_hash.h"
#include "genlist/html_text.h"

namespace genlist {

int birth_year(std::string_view date) {
  std::size_t i = 0;
  while (i < date.size()) {
    if (date[i] < '0' || date[i] > '9') {
      ++i;
      continue;
    }
    std::size_t end = i;
    int value = 0;
    while (end < date.size() && date[end] >= '0' && date[end] <= '9') {
      value = end - i < 5 ? value * 10 + (date[end] - '0') : value;
      ++end;
    }
    if (end - i == 3 || end - i == 4) return value;
    i = end;
  }
  return 0;
}

namespace {

// The distinct texts of one field and, once ranked, their places in the collation's order.
// Texts are numbered through open addressing over slots that hold a number and the high half
// of its text's hash, so that a lookup compares only a text likely to be its own. The hash is
// keyed for the run: the texts come from the file, which could otherwise be made of names that
// all land on one slot. A node-based map was slower (docs/performance.md, the linked page).
class Ranks {
 public:
  std::uint32_t add(std::string_view text) {
    if (2 * (texts_.size() + 1) > slots_.size()) grow();
    const std::uint64_t h = hash_(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = h & mask;; s = (s + 1) & mask) {
      const std::uint64_t slot = slots_[s];
      if (slot == 0) {
        const auto id = static_cast<std::uint32_t>(texts_.size());
        texts_.push_back(text);
        hashes_.push_back(h);
        slots_[s] = (h >> 32 << 32) | (id + 1);
        return id;
      }
      const auto id = static_cast<std::uint32_t>(slot) - 1;
      if ((slot >> 32) == (h >> 32) && texts_[id] == text) return id;
    }
  }
  // Ranks every distinct text; texts that collate as equal share a rank.
  void rank(const Collation& collation, bool utf8) {
    std::vector<std::string> keys;
    keys.reserve(texts_.size());
    for (const std::string_view t : texts_) {
      keys.push_back(collation.sort_key(decode_html_text(t, utf8)));
    }
    std::vector<std::uint32_t> by_key(texts_.size());
    std::iota(by_key.begin(), by_key.end(), 0);
    std::sort(by_key.begin(), by_key.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    rank_.assign(texts_.size(), 0);
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < by_key.size(); ++i) {
      if (i > 0 && keys[by_key[i]] != keys[by_key[i - 1]]) ++r;
      rank_[by_key[i]] = r;
    }
  }
  std::uint32_t rank_of(std::uint32_t id) const { return rank_[id]; }
  // How many ranks there are.
  std::uint32_t ranks() const {
    return rank_.empty() ? 0 : *std::max_element(rank_.begin(), rank_.end()) + 1;
  }
  std::string_view text(std::uint32_t id) const { return texts_[id]; }

 private:
  void grow() {
    std::vector<std::uint64_t> slots(std::max<std::size_t>(64, 2 * slots_.size()), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t id = 0; id < texts_.size(); ++id) {
      const std::uint64_t h = hashes_[id];
      std::size_t s = h & mask;
      while (slots[s] != 0) s = (s + 1) & mask;
      slots[s] = (h >> 32 << 32) | (id + 1);
    }
    slots_.swap(slots);
  }

  KeyedHash hash_;
  std::vector<std::uint64_t> slots_;
  std::vector<std::string_view> texts_;
  std::vector<std::uint64_t> hashes_;
  std::vector<std::uint32_t> rank_;
};

struct SortEntry {
  std::uint32_t surname;  // rank, or past every rank for no surname
  std::uint32_t first;
  std::uint32_t middle;
  std::uint32_t year;  // past every year when none can be read
  std::uint32_t record;
  std::uint32_t surname_id;
  auto key() const { return std::tie(surname, first, middle, year, record); }
};

bool blank(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

// Bits that hold every value up to `most`.
unsigned bits_for(std::uint64_t most) {
  unsigned b = 0;
  while (b < 64 && (most >> b) != 0) ++b;
  return b;
}

// The records in page order, sorted by their keys as tuples, and the surname rank of each.
std::vector<std::uint32_t> sorted_by_tuples(std::vector<SortEntry> entries,
                                            std::vector<std::uint32_t>& surnames) {
  std::sort(entries.begin(), entries.end(),
            [](const SortEntry& a, const SortEntry& b) { return a.key() < b.key(); });
  std::vector<std::uint32_t> records;
  records.reserve(entries.size());
  surnames.clear();
  surnames.reserve(entries.size());
  for (const SortEntry& e : entries) {
    records.push_back(e.record);
    surnames.push_back(e.surname);
  }
  return records;
}

// Sorts integers whose set bits all lie below `bits` by their digits from bit `from` on, least
// significant first; keys equal in those bits keep their order.
void radix_sort(std::vector<std::uint64_t>& keys, unsigned from, unsigned bits) {
  constexpr unsigned kDigit = 11;
  constexpr std::size_t kValues = std::size_t{1} << kDigit;
  std::vector<std::uint64_t> other(keys.size());
  for (unsigned shift = from; shift < bits; shift += kDigit) {
    std::array<std::size_t, kValues> start{};
    for (const std::uint64_t k : keys) ++start[(k >> shift) & (kValues - 1)];
    // A digit all keys share leaves the order as it is.
    if (std::find(start.begin(), start.end(), keys.size()) != start.end()) continue;
    std::size_t total = 0;
    for (std::size_t& s : start) total += std::exchange(s, total);
    for (const std::uint64_t k : keys) other[start[(k >> shift) & (kValues - 1)]++] = k;
    keys.swap(other);
  }
}

// The same order from each entry's keys packed into one integer, most significant first, when
// they fit 64 bits (nothing when they do not): a radix sort of plain integers.
// The tuples' sort was a large part of the page's instructions, and std::sort of the packed keys
// slower than packing them and the radix sort (docs/performance.md, "The linked page beside the
// listing").
std::vector<std::uint32_t> sorted_by_packed_keys(const std::vector<SortEntry>& entries,
                                                 std::vector<std::uint32_t>& surnames) {
  std::uint64_t most[5] = {0, 0, 0, 0, entries.size()};
  for (const SortEntry& e : entries) {
    const std::uint32_t key[] = {e.surname, e.first, e.middle, e.year};
    for (std::size_t k = 0; k < 4; ++k) most[k] = std::max<std::uint64_t>(most[k], key[k]);
  }
  unsigned width[5];
  unsigned total = 0;
  for (std::size_t k = 0; k < 5; ++k) total += width[k] = bits_for(most[k]);
  if (total > 64) return {};
  std::vector<std::uint64_t> packed;
  packed.reserve(entries.size());
  for (const SortEntry& e : entries) {
    const std::uint64_t key[] = {e.surname, e.first, e.middle, e.year, e.record};
    std::uint64_t p = 0;
    for (std::size_t k = 0; k < 5; ++k) p = width[k] == 0 ? p : (p << width[k]) | key[k];
    packed.push_back(p);
  }
  // The record numbers, the lowest bits, are in order already: the keys were packed in record
  // order, and the sort keeps the order of keys equal in the bits it sorts by, which spares two
  // of its passes.
  radix_sort(packed, width[4], total);
  const std::uint64_t mask =
      width[4] == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width[4]) - 1;
  // The surname ranks, the highest bits; none when every rank is 0.
  const unsigned below_surname = total - width[0];
  std::vector<std::uint32_t> records;
  records.reserve(entries.size());
  surnames.clear();
  surnames.reserve(entries.size());
  for (const std::uint64_t p : packed) {
    records.push_back(static_cast<std::uint32_t>(p & mask));
    surnames.push_back(width[0] == 0 ? 0 : static_cast<std::uint32_t>(p >> below_surname));
  }
  return records;
}

// What a record without a surname has in place of the surname's text.
constexpr std::uint32_t kNoSurname = 0xFFFFFFFF;

}  // namespace

struct OrderBuilder::Names {
  Ranks surnames;
  Ranks firsts;
  Ranks middles;
  std::vector<SortEntry> entries;
};

OrderBuilder::OrderBuilder(std::size_t count) : names_(std::make_unique<Names>()) {
  names_->entries.resize(count);
}

OrderBuilder::~OrderBuilder() = default;

void OrderBuilder::add(std::size_t n, const RecordLines& r) {
  Names& names = *names_;
  SortEntry& e = names.entries[n];
  const std::string_view surname = r.shown(KvrLine::kSurname);
  e.surname_id = blank(surname) ? kNoSurname : names.surnames.add(surname);
  e.first = names.firsts.add(r.shown(KvrLine::kFirstName));
  e.middle = names.middles.add(r.shown(KvrLine::kMiddleName));
  const int year = birth_year(r.shown(KvrLine::kBirthDate));
  e.year = year > 0 ? static_cast<std::uint32_t>(year) : 0xFFFFFFFF;
  e.record = static_cast<std::uint32_t>(n);
}

PersonOrder OrderBuilder::finish(const Collation& collation, bool utf8) {
  Names& names = *names_;
  std::vector<SortEntry>& entries = names.entries;
  const std::size_t count = entries.size();
  names.surnames.rank(collation, utf8);
  names.firsts.rank(collation, utf8);
  names.middles.rank(collation, utf8);
  // Past every rank for no surname, and past every year for none.
  const std::uint32_t no_surname = names.surnames.ranks();
  constexpr std::uint32_t kNoYear = 10000;
  for (SortEntry& e : entries) {
    e.surname = e.surname_id == kNoSurname ? no_surname : names.surnames.rank_of(e.surname_id);
    e.first = names.firsts.rank_of(e.first);
    e.middle = names.middles.rank_of(e.middle);
    e.year = std::min(e.year, kNoYear);
  }
  PersonOrder order;
  // The surname rank at each page position, so that the groups are found going forward; only
  // the first of each group is looked up by its record, where looking up every position's was
  // slower (docs/performance.md, "The linked page beside the listing").
  std::vector<std::uint32_t> surname_at;
  // The portable twin sorts every file by the tuples.
  if (fast_paths()) order.records = sorted_by_packed_keys(entries, surname_at);
  if (order.records.size() != count) order.records = sorted_by_tuples(entries, surname_at);

  for (std::size_t i = 0; i < count; ++i) {
    if (surname_at[i] == no_surname) continue;
    ++order.named;
    if (i > 0 && surname_at[i - 1] == surname_at[i]) {
      ++order.surnames.back().count;
    } else {
      const SortEntry& e = entries[order.records[i]];
      const auto bucket =
          collation.bucket(decode_html_text(names.surnames.text(e.surname_id), utf8));
      order.surnames.push_back(
          {static_cast<std::uint32_t>(i), 1, static_cast<std::uint32_t>(bucket)});
    }
  }
  return order;
}

PersonOrder person_order(const RecordTable& table, const Collation& collation, bool utf8) {
  OrderBuilder builder(table.size());
  for (std::size_t n = 0; n < table.size(); ++n) builder.add(n, table.lines(n));
  return builder.finish(collation, utf8);
}

}  // namespace genlist
