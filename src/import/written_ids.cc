// Identifiers made safe to show: blanks become "_", and a name that is then taken gets a number.
#include "import/written_ids.h"

#include <algorithm>
#include <set>
#include <vector>

#include "import/parallel.h"
#include "import/unicode_text.h"

namespace genlist::import {

bool needs_rewrite(std::string_view xref) {
  for (std::size_t i = 0; i < xref.size(); ++i) {
    const auto u = static_cast<unsigned char>(xref[i]);
    if (u == ' ') return true;
    // Only these bytes start a character blanked_length() counts, so only they ask it.
    if ((u < 0x20 || u == 0x7F || u == 0xC2 || u == 0xE2) && blanked_length(xref, i) != 0) {
      return true;
    }
  }
  return false;
}

std::string rewritten(std::string_view xref) {
  std::string out;
  out.reserve(xref.size());
  for (std::size_t i = 0; i < xref.size();) {
    const std::size_t len = blanked_length(xref, i);
    if (len != 0 || xref[i] == ' ') {
      out += '_';
      i += len != 0 ? len : 1;
    } else {
      out += xref[i++];
    }
  }
  return out;
}

WrittenIds::WrittenIds(const GedcomIndex& index, std::string_view file_name, Diagnostics& diag,
                       unsigned threads)
    : index_(index) {
  const std::size_t n = index.individuals.size();
  // The first individual to rename, looked for in ranges side by side, each identifier read a
  // few records ahead of its check, since each is a cache miss (docs/performance.md,
  // measurements behind the code).
  const std::size_t ranges = n < 65536 || threads <= 1 ? 1 : threads;
  std::vector<std::size_t> firsts(ranges, n);
  run_parallel(ranges, threads, [&](std::size_t k) {
    constexpr std::size_t kAhead = 16;
    const std::size_t end = n * (k + 1) / ranges;
    for (std::size_t i = n * k / ranges; i < end; ++i) {
      if (i + kAhead < end) {
        const std::string_view ahead = index.xref_of(index.individuals[i + kAhead]);
        if (!ahead.empty()) __builtin_prefetch(ahead.data());
      }
      if (needs_rewrite(index.xref_of(index.individuals[i]))) {
        firsts[k] = i;
        return;
      }
    }
  });
  const std::size_t first = *std::min_element(firsts.begin(), firsts.end());
  if (first == n) return;
  std::set<std::string_view> taken;  // identifiers written as they are spelt
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view xref = index.xref_of(index.individuals[i]);
    if (!needs_rewrite(xref)) taken.insert(xref);
  }
  // An identifier used again by a later record keeps the name its first record got.
  std::map<std::string_view, std::string> given;
  std::set<std::string> made;
  // For each name written with "_", the number it tries next (1: itself, k: name_k). The names
  // it passed are taken or made, and stay so, so going on from there gives the names that
  // counting again from 2 would, without counting past them again for each identifier.
  std::map<std::string, std::size_t> next;
  std::size_t count = 0;
  for (std::size_t i = first; i < n; ++i) {
    const RecordSpan& record = index.individuals[i];
    const std::string_view xref = index.xref_of(record);
    if (!needs_rewrite(xref)) continue;
    ++count;
    auto it = given.find(xref);
    if (it == given.end()) {
      const std::string plain = rewritten(xref);
      std::size_t& k = next.try_emplace(plain, 1).first->second;
      std::string name = k == 1 ? plain : plain + "_" + std::to_string(k);
      while (taken.count(name) != 0 || made.count(name) != 0) {
        name = plain + "_" + std::to_string(++k);
      }
      ++k;
      if (name != plain) {
        diag.warning(at_line(file_name, record.line) + "the identifier @" + clipped(xref) +
                     "@ is written as " + clipped(name) + ", since " + clipped(plain) +
                     " names another individual");
      }
      made.insert(name);
      it = given.emplace(xref, std::move(name)).first;
    }
    changed_.emplace(static_cast<std::uint32_t>(i), it->second);
  }
  diag.warning(std::string(file_name) + ": " + std::to_string(count) +
               (count == 1 ? " identifier has" : " identifiers have") +
               " blanks or control characters; they are written as _");
}

}  // namespace genlist::import
