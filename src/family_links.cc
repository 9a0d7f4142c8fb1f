// Resolving link lines to records through one hash table of identifiers, and children as one
// array of every person's children in a row, so a large file costs a few words a record.
#include "family_links.h"

#include <functional>

#include "listing.h"

namespace genlist {

std::string_view link_text(std::string_view stored) {
  return before_first(clean_field(Field::t_father, stored), ' ');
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

FamilyLinks::FamilyLinks(const RecordTable& table, const std::vector<std::uint32_t>& page_order)
    : table_(table) {
  const std::size_t count = table.num_of_entries();
  ids_.reserve(count);
  for (std::size_t n = 1; n <= count; ++n) ids_.push_back(clean_i_fields(table, n)[Field::idnum]);
  index_identifiers();

  father_.assign(count, kNone);
  mother_.assign(count, kNone);
  spouse_.assign(count, kNone);
  child_start_.assign(count + 1, 0);
  for (std::size_t n = 1; n <= count; ++n) {
    const StoredRecord stored = table.stored_all(n);
    auto target = [&](Field f) { return find(link_text(stored[static_cast<std::size_t>(f)])); };
    father_[n - 1] = target(Field::t_father);
    mother_[n - 1] = target(Field::t_mother);
    spouse_[n - 1] = target(Field::t_spouce);
    if (father_[n - 1] != kNone) ++child_start_[father_[n - 1] - 1];
    if (mother_[n - 1] != kNone && mother_[n - 1] != father_[n - 1]) {
      ++child_start_[mother_[n - 1] - 1];
    }
  }
  // child_start_[p] counted p's children; made into where each run starts, then filled in
  // page order so every run comes out in page order.
  std::uint32_t total = 0;
  for (std::size_t p = 0; p <= count; ++p) {
    const std::uint32_t c = child_start_[p];
    child_start_[p] = total;
    total += c;
  }
  children_.assign(total, kNone);
  std::vector<std::uint32_t> filled(child_start_.begin(), child_start_.end() - 1);
  for (const std::uint32_t n : page_order) {
    const std::uint32_t f = father_[n - 1];
    const std::uint32_t m = mother_[n - 1];
    if (f != kNone) children_[filled[f - 1]++] = n;
    if (m != kNone && m != f) children_[filled[m - 1]++] = n;
  }
}

namespace {

std::size_t hash_of(std::string_view id) {
  return std::hash<std::string_view>{}(id);
}

}  // namespace

void FamilyLinks::index_identifiers() {
  std::size_t size = 16;
  while (size < 2 * ids_.size()) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t n = 1; n <= ids_.size(); ++n) {
    const std::string_view id = ids_[n - 1];
    if (id.empty()) continue;
    for (std::size_t s = hash_of(id) & (size - 1);; s = (s + 1) & (size - 1)) {
      if (slots_[s] == 0) {
        slots_[s] = static_cast<std::uint32_t>(n);
        break;
      }
      if (ids_[slots_[s] - 1] == id) break;  // the first record keeps the identifier
    }
  }
}

std::uint32_t FamilyLinks::find(std::string_view id) const {
  if (id.empty()) return kNone;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash_of(id) & mask; slots_[s] != 0; s = (s + 1) & mask) {
    if (ids_[slots_[s] - 1] == id) return slots_[s];
  }
  return kNone;
}

std::string FamilyLinks::anchor(std::size_t n) const {
  const std::string_view id = ids_[n - 1];
  if (usable_as_anchor(id) && find(id) == n) return std::string(id);
  // The record number, lengthened in the rare case that it is some record's identifier.
  std::string a = "r" + std::to_string(n);
  while (find(a) != kNone) a += '_';
  return a;
}

}  // namespace genlist
