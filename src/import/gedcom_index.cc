// The first pass: one walk over every line, keeping only offsets and small facts.
#include "import/gedcom_index.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>
#include <type_traits>

#include "import/gedcom_header.h"
#include "import/gedcom_line.h"
#include "import/lf_line_scanner.h"
#include "import/line_scanner.h"
#include "import/parallel.h"
#include "import/restriction.h"

namespace genlist::import {

namespace {

constexpr std::uint32_t kKindShift = 30;
constexpr std::uint32_t kIndexMask = (std::uint32_t{1} << kKindShift) - 1;

std::string_view kind_name(RecordKind kind) {
  switch (kind) {
    case RecordKind::kIndividual:
      return "individual";
    case RecordKind::kFamily:
      return "family";
    case RecordKind::kNote:
      return "note";
  }
  return "record";
}

// The event a level-1 line opens, for the dates below it.
enum class Event : std::uint8_t { kNone, kBirth, kDeath };

// A DEAT, BURI or CREM line says the event happened unless its value says otherwise: GEDCOM
// allows only Y or nothing there, and "1 DEAT N" is no death.
bool says_it_happened(std::string_view value) {
  const std::string_view v = trim(value);
  return v.empty() || v == "Y" || v == "y";
}

// True when the usual line `raw`, its tag ending at `tag_end`, is a FAMC, FAMS or RESN.
bool family_or_restriction(std::string_view raw, std::size_t tag_end) {
  // Most four-byte tags begin otherwise (NAME, BIRT, DEAT, OCCU, NOTE): told by their first
  // byte, the test took 21 million instructions of 100,000 individuals, this 10 (callgrind).
  if (tag_end != 6) return false;
  const unsigned char first = kTagBytes[static_cast<unsigned char>(raw[2])];
  if (first != 'F' && first != 'R') return false;
  std::uint64_t code = 0;
  for (std::size_t i = 2; i < 6; ++i) {
    code |= std::uint64_t{kTagBytes[static_cast<unsigned char>(raw[i])]} << (8 * (i - 2));
  }
  return code == tag_code("FAMC") || code == tag_code("FAMS") || code == tag_code("RESN");
}

// What the walk remembers of the record it is in.
struct Current {
  enum class Kind : std::uint8_t { kOther, kHead, kIndividual, kFamily } kind = Kind::kOther;
  Event event = Event::kNone;
  // The tag of the birth or baptism whose DATE is looked for.
  EventTag tag = EventTag::kBirth;
};

// A pointer whose target is known only once the whole file is read.
struct Pending {
  TextSpan xref;
  std::uint64_t line = 0;
};

}  // namespace

std::string_view GedcomIndex::key_of(std::uint32_t packed) const {
  const std::uint32_t i = packed & kIndexMask;
  switch (static_cast<RecordKind>(packed >> kKindShift)) {
    case RecordKind::kIndividual:
      return xref_of(individuals[i]);
    case RecordKind::kFamily:
      return xref_of(families[i]);
    case RecordKind::kNote:
      return xref_of(notes[i]);
  }
  return {};
}

std::uint32_t GedcomIndex::find_packed(std::string_view xref) const {
  std::uint32_t packed = kNone;
  if (numbered.find(xref, packed)) return packed;
  return by_xref.find(xref, [this](std::uint32_t v) { return key_of(v); });
}

std::uint32_t GedcomIndex::find(std::string_view xref, RecordKind kind) const {
  const std::uint32_t packed = find_packed(xref);
  if (packed == kNone || (packed >> kKindShift) != static_cast<std::uint32_t>(kind)) return kNone;
  return packed & kIndexMask;
}

namespace {

// A warning of the first pass, its line number (0 for none) counted within its part.
struct Warning {
  std::uint64_t line;
  std::string text;
};

// The prefixes of numbered identifiers in the order they first come, each with its highest
// number, gathered as the records are found so that the arrays can be sized before any is
// added; `too_many` once more prefixes come than are worth keeping track of.
struct HighestNumbers {
  std::vector<std::pair<std::string_view, std::uint64_t>> prefixes;
  bool too_many = false;
  std::size_t last = 0;  // in `prefixes`, the prefix of the identifier before

  static constexpr std::size_t kMostPrefixes = 64;

  void note(std::string_view xref) {
    std::string_view prefix;
    std::uint32_t number = 0;
    if (too_many || !split_numbered_id(xref, prefix, number)) return;
    if (last >= prefixes.size() || prefixes[last].first != prefix) {
      last = 0;
      while (last < prefixes.size() && prefixes[last].first != prefix) ++last;
      if (last == prefixes.size()) {
        if (last == kMostPrefixes) {
          too_many = true;
          return;
        }
        prefixes.emplace_back(prefix, number);
      }
    }
    prefixes[last].second = std::max<std::uint64_t>(prefixes[last].second, number);
  }

  // Takes in what `later`, of the records after these, found.
  void join(const HighestNumbers& later) {
    too_many = too_many || later.too_many;
    for (const auto& [prefix, number] : later.prefixes) {
      if (too_many) return;
      auto same = [&p = prefix](const auto& h) { return h.first == p; };
      const auto it = std::find_if(prefixes.begin(), prefixes.end(), same);
      if (it != prefixes.end()) {
        it->second = std::max(it->second, number);
      } else if (prefixes.size() == kMostPrefixes) {
        too_many = true;
      } else {
        prefixes.emplace_back(prefix, number);
      }
    }
  }
};

// What the walk over one part of the text found; line numbers count from the part's start.
struct Part {
  std::size_t begin = 0, end = 0;
  std::uint64_t lines = 0;
  // The events are gathered (for the privacy rule).
  bool events_wanted = true;
  // Every line is taken apart, even those below an individual's level-1 lines.
  bool general = false;
  std::vector<RecordSpan> individuals, families, notes;
  std::vector<PersonFacts> people;
  // The events of `people`, and where each individual's are (gathered only when wanted), their
  // first counted from the part's first.
  std::vector<EventDate> events;
  std::vector<EventSpan> event_spans;
  std::vector<Pending> husbands, wives;
  // Families of `families` whose RESN says privacy or confidential, by index in the part and
  // then in the file.
  std::vector<std::uint32_t> private_families;
  std::vector<Warning> warnings;
  // Of the identifiers of `individuals`, `families` and `notes`, gathered only where the
  // identifiers are then added on several threads (not on the general path, nor in a text read
  // in one part: 25 million instructions of 100,000 individuals on one thread, callgrind).
  bool want_highest = false;
  HighestNumbers highest[3];
  // What the HEAD records said, the last VERS below a GEDC deciding.
  GedcomHeaderReader header;
  bool not_gedcom = false;
  // No CR in the part.
  bool no_cr = false;
  // The caller knows that the text has no CR, so the part is not searched for one.
  bool no_cr_known = false;
  // Individuals whose identifier is in the text, not held in their RecordSpan.
  std::size_t unheld_individual_xrefs = 0;
  bool seen_trailer = false;
  // Lines followed the trailer within the part (and were warned about).
  bool after_trailer = false;
  // First line with content, for the warning about lines after a trailer in an earlier part.
  std::uint64_t first_line = 0;
  // Last line with content, for the warning about a file without its trailer.
  std::uint64_t last_line = 0;
};

// Walks the lines of one part. Parts begin with a level-0 line (the first also with the
// header), so no record and no level spans two parts.
void scan_part(std::string_view text, bool first, Part& part) {
  // Room for the records of a usual file (an individual in some 270 bytes, a family in some
  // 950), so that the lists seldom move while they fill: each move held the old list and the
  // new one at once, 25 MB above the rest for a million individuals. Only what is filled takes
  // memory.
  const std::size_t bytes = part.end - part.begin;
  part.individuals.reserve(bytes / 192);
  part.people.reserve(bytes / 192);
  if (part.events_wanted) {
    part.events.reserve(bytes / 96);
    part.event_spans.reserve(bytes / 192);
  }
  part.families.reserve(bytes / 640);
  part.husbands.reserve(bytes / 640);
  part.wives.reserve(bytes / 640);
  // The character-set read, which reads every byte anyway, tells when no CR is in the text: the
  // search of the whole text for one was a read of 267 MB of its own for a million individuals
  // (alternating medians of 11 on one thread, a million individuals: 0.772 s to 0.756 s, 0.744 s
  // to 0.728 s).
  part.no_cr =
      part.no_cr_known || LineScanner(text.substr(0, part.end), part.begin, 1).no_cr_ahead();
  std::string_view raw;
  GedcomLine l;
  bool seen_head = !first;
  int previous = 0;
  Current cur;
  RecordSpan* open = nullptr;  // the INDI, FAM or NOTE record the walk is in
  constexpr auto kNoDate = static_cast<std::size_t>(-1);
  std::size_t open_date = kNoDate;  // the event whose DATE's lines the walk is in

  auto close_date = [&](std::uint64_t end) {
    if (open_date != kNoDate) {
      EventDate& e = part.events[open_date];
      e.date_size = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(end - e.date_line, EventDate::kTooLong));
    }
    open_date = kNoDate;
  };
  auto close_record = [&](std::uint64_t end) {
    close_date(end);
    if (open != nullptr) open->end = end;
    open = nullptr;
    cur = Current{};
  };
  auto warn = [&part](std::uint64_t line, std::string text_of) {
    part.warnings.push_back(Warning{line, std::move(text_of)});
  };

  // In an individual, without the events, a line tells this walk only its level, that it reads
  // and, at level 1, whether it is a FAMC, FAMS or RESN: such a line of the usual form, at most
  // one level deeper than the line before it, is taken at that without being taken apart: four
  // lines in five, 1,251 to 1,218 million instructions (callgrind, 100,000 individuals on one
  // thread).
  const bool skim = !part.events_wanted && !part.general;
  // False when the text is no GEDCOM file. The scanner is taken by value, so that its state
  // stays in registers instead of going to the caller's object and back every line: 876 to 866
  // million instructions (callgrind, 100,000 individuals on one thread).
  auto walk = [&](auto scan) {
    while (scan.next(raw)) {
      if (skim && cur.kind == Current::Kind::kIndividual) {
        std::size_t tag_end = 0;
        const int level = usual_level(raw, tag_end);
        if (level != 0 && level <= previous + 1 &&
            (level != 1 || !family_or_restriction(raw, tag_end))) {
          previous = level;
          part.last_line = scan.line_number();
          continue;
        }
      }
      // A record's first line, with its identifier, is read apart: the general reading took 178
      // instructions for it (1,201 to 1,194 million, callgrind, 100,000 individuals on one thread).
      const LineKind kind =
          !part.general && raw.size() > 2 && raw[2] == '@' && read_record_line(raw, l)
              ? LineKind::kLine
              : parse_gedcom_line(raw, l);
      if (kind == LineKind::kBlank) continue;
      const std::uint64_t number = scan.line_number();
      if (part.first_line == 0) part.first_line = number;
      part.last_line = number;
      const auto line_begin = static_cast<std::uint64_t>(raw.data() - text.data());
      if (!seen_head) {
        if (kind != LineKind::kLine || l.level != 0 || l.code != tag_code("HEAD")) {
          part.not_gedcom = true;
          return false;
        }
        seen_head = true;
      }
      if (part.seen_trailer) {
        warn(number, "lines after the trailer (0 TRLR) are ignored");
        part.after_trailer = true;
        break;
      }
      if (kind == LineKind::kBroken) {
        warn(number, "line skipped: it is not LEVEL [@ID@] TAG [VALUE]: " + clipped(raw));
        continue;
      }
      if (l.level > previous + 1) {
        warn(number, "level " + std::to_string(l.level) + " follows level " +
                         std::to_string(previous) + "; read as level " +
                         std::to_string(previous + 1));
      }
      const int level = clamp_level(previous, l.level);
      previous = level;
      if (level <= 2) close_date(line_begin);

      if (level == 0) {
        close_record(line_begin);
        std::vector<RecordSpan>* list = nullptr;
        RecordKind rk = RecordKind::kNote;
        if (l.code == tag_code("INDI")) {
          list = &part.individuals;
          rk = RecordKind::kIndividual;
          cur.kind = Current::Kind::kIndividual;
          part.people.emplace_back();
          if (part.events_wanted) {
            part.event_spans.push_back(
                EventSpan{static_cast<std::uint32_t>(part.events.size()), 0});
          }
        } else if (l.code == tag_code("FAM")) {
          list = &part.families;
          rk = RecordKind::kFamily;
          cur.kind = Current::Kind::kFamily;
          part.husbands.emplace_back();
          part.wives.emplace_back();
        } else if (l.code == tag_code("NOTE") || l.code == tag_code("SNOTE")) {
          list = &part.notes;
        } else if (l.code == tag_code("HEAD")) {
          cur.kind = Current::Kind::kHead;
        } else if (l.code == tag_code("TRLR")) {
          part.seen_trailer = true;
        }
        if (list != nullptr) {
          // The general path keeps every identifier in the text, the twin of those held in place.
          list->push_back(RecordSpan{line_begin, part.end, number,
                                     RecordXref::of(text, l.xref, !part.general)});
          open = &list->back();
          if (rk == RecordKind::kIndividual && !l.xref.empty() && !open->xref.held())
            ++part.unheld_individual_xrefs;
          // From the text: a view of an identifier held in the list would move with the list.
          if (part.want_highest)
            part.highest[static_cast<std::size_t>(rk)].note(
                l.xref.substr(0, open->xref.in(text).size()));
          if (l.xref.empty() && rk != RecordKind::kNote) {
            warn(number, clipped(l.tag) + " record without an identifier; nothing can link to it");
          }
        }
        continue;
      }

      switch (cur.kind) {
        case Current::Kind::kHead:
          part.header.line(level, l);
          break;
        case Current::Kind::kIndividual: {
          PersonFacts& p = part.people.back();
          if (level == 1) {
            cur.event = Event::kNone;
            std::string_view xref;
            if (l.code == tag_code("FAMC")) {
              if (p.famc_xref.empty() && pointer_value(l.value, xref)) {
                p.famc_xref = TextSpan::of(text, xref);
              }
            } else if (l.code == tag_code("FAMS")) {
              if (p.fams_xref.empty() && pointer_value(l.value, xref)) {
                p.fams_xref = TextSpan::of(text, xref);
              }
            } else if (l.code == tag_code("BIRT") || l.code == tag_code("CHR") ||
                       l.code == tag_code("BAPM")) {
              if (part.events_wanted) {
                cur.event = Event::kBirth;
                cur.tag = l.code == tag_code("BIRT")  ? EventTag::kBirth
                          : l.code == tag_code("CHR") ? EventTag::kChristening
                                                      : EventTag::kBaptism;
              }
            } else if (l.code == tag_code("DEAT") || l.code == tag_code("BURI") ||
                       l.code == tag_code("CREM")) {
              if (part.events_wanted && says_it_happened(l.value)) {
                cur.event = Event::kDeath;
                part.events.push_back(EventDate{EventDate::kUndated, 0, true,
                                                l.code == tag_code("DEAT") ? EventTag::kDeath
                                                : l.code == tag_code("BURI")
                                                    ? EventTag::kBurial
                                                    : EventTag::kCremation});
                ++part.event_spans.back().count;
              }
            } else if (l.code == tag_code("RESN")) {
              if (p.restriction == Restriction::kNone) p.restriction = restriction_of(l.value);
            }
          } else if (level == 2 && l.code == tag_code("DATE")) {
            const std::uint64_t value_begin =
                l.value.empty() ? line_begin + raw.size()
                                : static_cast<std::uint64_t>(l.value.data() - text.data());
            // Every birth's dates count; a death's first date is the one written.
            if (cur.event == Event::kBirth) {
              part.events.push_back(EventDate{value_begin, 0, false, cur.tag});
              ++part.event_spans.back().count;
              open_date = part.events.size() - 1;
            } else if (cur.event == Event::kDeath &&
                       part.events.back().date_line == EventDate::kUndated) {
              part.events.back().date_line = value_begin;
              open_date = part.events.size() - 1;
            }
          }
          break;
        }
        case Current::Kind::kFamily:
          if (level == 1 && l.code == tag_code("RESN")) {
            const auto family = static_cast<std::uint32_t>(part.families.size() - 1);
            if (restriction_hides(l.value) &&
                (part.private_families.empty() || part.private_families.back() != family)) {
              part.private_families.push_back(family);
            }
          } else if (level == 1) {
            std::string_view xref;
            Pending* slot = l.code == tag_code("HUSB")   ? &part.husbands.back()
                            : l.code == tag_code("WIFE") ? &part.wives.back()
                                                         : nullptr;
            if (slot != nullptr && slot->xref.empty() && pointer_value(l.value, xref) &&
                xref != "VOID") {
              *slot = Pending{TextSpan::of(text, xref), number};
            }
          }
          break;
        case Current::Kind::kOther:
          break;
      }
    }
    part.lines = scan.line_number();
    return true;
  };
  // Without a CR, the line feeds are found 64 bytes at a time.
  bool read = false;
  if (part.no_cr && !part.general) {
    LfLineScanner scan(text, part.begin, 1, part.end);
    read = walk(scan);
  } else {
    read = walk(LineScanner(text.substr(0, part.end), part.begin, 1));
  }
  if (read) close_record(part.end);
}

// The number of the line of `record` that holds `span`, a part of one of its lines: counted
// again from the record's start for a warning, instead of kept for every individual's FAMC and
// FAMS (16 MB for a million individuals; an individual has at most one warning for each, so
// the counting stays within the file's size).
std::uint64_t line_holding(std::string_view text, const RecordSpan& record, TextSpan span) {
  const std::string_view part = span.in(text);
  LineScanner scan(text.substr(0, static_cast<std::size_t>(record.end)),
                   static_cast<std::size_t>(record.begin), record.line);
  std::string_view raw;
  while (scan.next(raw)) {
    if (part.data() < raw.data() + raw.size()) break;
  }
  return scan.line_number();
}

// How many records ahead the loops over every record's identifier ask for it.
constexpr std::size_t kAhead = 16;

// Asks for the cache line of a record's identifier.
void prefetch_xref(std::string_view text, const RecordSpan& record) {
  const std::string_view xref = record.xref.in(text);
  if (!xref.empty()) __builtin_prefetch(xref.data());
}

// Frees a list's memory (assigning {} to a vector keeps its capacity).
template <class T>
void free_list(std::vector<T>& list) {
  std::vector<T>().swap(list);
}

// An identifier the numbered arrays do not keep, left for the table once all are counted.
struct DeferredXref {
  std::string_view xref;
  std::uint32_t packed;
  std::size_t at;  // in the list of every record, individuals, families then notes
};

// Adds the records' numbered identifiers to `index.numbered` on several threads, its arrays
// sized from `highest` (what the walk found of their prefixes and numbers), marking in
// `repeated` those a record before has, and gives the others to `deferred` in record order: what
// adding them one by one in record order gives. False, having done nothing, where it cannot
// tell that (one thread, many prefixes, or a budget that might refuse one). One by one, a
// million individuals' identifiers took 60-80 ms of the run on 15 threads, this 10-12 ms.
bool route_in_parallel(GedcomIndex& index, const HighestNumbers& highest, unsigned threads,
                       std::vector<unsigned char>& repeated, std::vector<DeferredXref>& deferred) {
  const std::size_t records = repeated.size();
  if (threads <= 1) return false;
  const PartedList<RecordSpan>* lists[] = {&index.individuals, &index.families, &index.notes};
  // Calls fn(record, packed value, at) for every record with an identifier in [begin, end).
  auto for_each = [&](std::size_t begin, std::size_t end, auto&& fn) {
    std::size_t first = 0;  // of the list
    for (std::size_t kind = 0; kind < 3; ++kind) {
      const PartedList<RecordSpan>& list = *lists[kind];
      const std::size_t from = std::max(begin, first), to = std::min(end, first + list.size());
      for (std::size_t at = from; at < to; ++at) {
        const std::size_t r = at - first;
        if (r + kAhead < list.size()) prefetch_xref(index.text, list[r + kAhead]);
        const std::string_view xref = index.xref_of(list[r]);
        if (xref.empty()) continue;
        fn(xref, (static_cast<std::uint32_t>(kind) << kKindShift) | static_cast<std::uint32_t>(r),
           at);
      }
      first += list.size();
    }
  };
  if (highest.too_many || !index.numbered.size_for(highest.prefixes)) return false;
  struct Chunk {
    std::size_t begin = 0, end = 0;
    std::vector<DeferredXref> deferred;
  };
  std::vector<Chunk> chunks(threads);
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    chunks[k].begin = records * k / chunks.size();
    chunks[k].end = records * (k + 1) / chunks.size();
  }
  // The slot of a record's identifier, or null when the arrays do not keep it.
  auto slot_of = [&index](std::string_view xref, std::string_view& last_prefix,
                          std::uint32_t*& last_array) -> std::uint32_t* {
    std::string_view prefix;
    std::uint32_t number = 0;
    if (!split_numbered_id(xref, prefix, number)) return nullptr;
    if (last_array == nullptr || prefix != last_prefix) {
      last_prefix = prefix;
      last_array = index.numbered.array_of(prefix);
      if (last_array == nullptr) return nullptr;
    }
    return last_array + number;
  };
  // Each slot keeps the smallest value offered, which is the first record's (values order
  // records as they are counted); a record that finds a smaller one there, or whose value is
  // replaced by a smaller one, is a repeat. (A third walk marking the repeats once every slot
  // was settled took 9 ms of the 28 of these walks on a million individuals.)
  const std::size_t firsts[] = {0, index.individuals.size(),
                                index.individuals.size() + index.families.size()};
  auto at_of = [&firsts](std::uint32_t packed) {
    return firsts[packed >> kKindShift] + (packed & kIndexMask);
  };
  run_parallel(chunks.size(), threads, [&](std::size_t k) {
    Chunk& c = chunks[k];
    std::string_view last_prefix;
    std::uint32_t* last_array = nullptr;
    for_each(c.begin, c.end, [&](std::string_view xref, std::uint32_t packed, std::size_t at) {
      std::uint32_t* slot = slot_of(xref, last_prefix, last_array);
      if (slot == nullptr) {
        c.deferred.push_back(DeferredXref{xref, packed, at});
        return;
      }
      std::atomic_ref<std::uint32_t> value(*slot);
      std::uint32_t seen = value.load(std::memory_order_relaxed);
      while (packed < seen &&
             !value.compare_exchange_weak(seen, packed, std::memory_order_relaxed)) {
      }
      const std::size_t repeat =
          packed < seen ? (seen == NumberedXrefs::kEmpty ? records : at_of(seen)) : at;
      if (repeat < records)
        std::atomic_ref<unsigned char>(repeated[repeat]).store(1, std::memory_order_relaxed);
    });
  });
  for (Chunk& c : chunks) deferred.insert(deferred.end(), c.deferred.begin(), c.deferred.end());
  return true;
}

// Where the parts begin: near even shares of the text, each at a level-0 line that follows a
// line feed (which always starts a line, whatever line end it belongs to).
std::vector<std::size_t> part_starts(std::string_view text, unsigned parts, std::size_t min_part) {
  std::vector<std::size_t> starts{0};
  if (parts < 2 || text.size() < 2 * min_part) return starts;
  const std::size_t share = std::max(min_part, text.size() / parts);
  for (std::size_t pos = share; pos < text.size(); pos += share) {
    pos = std::max(pos, starts.back() + 1);
    for (;;) {
      const std::size_t lf = text.find('\n', pos - 1);
      if (lf == std::string_view::npos || lf + 1 >= text.size()) return starts;
      const std::size_t begin = lf + 1;
      const std::size_t end = text.find_first_of("\r\n", begin);
      GedcomLine l;
      if (text[begin] != '\r' &&
          parse_gedcom_line(text.substr(begin, end == std::string_view::npos ? end : end - begin),
                            l) == LineKind::kLine &&
          l.level == 0) {
        starts.push_back(begin);
        pos = begin;
        break;
      }
      pos = begin + 1;
    }
  }
  return starts;
}

}  // namespace

std::string_view date_value(const GedcomIndex& index, const EventDate& event,
                            std::string& storage) {
  if (event.date_size == EventDate::kTooLong) return {};
  const std::string_view lines = index.text.substr(static_cast<std::size_t>(event.date_line),
                                                   static_cast<std::size_t>(event.date_size));
  // One pass finds the line end and whether the value is written as it is: searching for
  // either line end instead took the privacy rule on a million individuals (1.7 million
  // dates) from 0.41 s to 0.85 s.
  std::size_t eol = 0;
  bool plain = true;
  for (; eol < lines.size(); ++eol) {
    const auto c = static_cast<unsigned char>(lines[eol]);
    if (c == '\r' || c == '\n') break;
    if (c == '@' || c < 0x20 || c >= 0x7F) plain = false;
  }
  const std::string_view own = lines.substr(0, eol);
  bool joined = false;
  std::size_t next = eol;
  while (next < lines.size() && (lines[next] == '\r' || lines[next] == '\n')) ++next;
  if (next < lines.size()) {
    // Lines below the date, read as the output reads them (broken lines skipped, level jumps
    // taken one level down); most dates have none. The scan ends with them, so its line-end
    // searches never run past.
    LineScanner scan(index.text.substr(0, static_cast<std::size_t>(event.date_line) + lines.size()),
                     static_cast<std::size_t>(event.date_line), 1);
    std::string_view raw;
    GedcomLine l;
    (void)scan.next(raw);  // the date's own value
    // Dates are only gathered at level 2, whatever level the line is written at.
    constexpr int level = 2;
    int previous = level;
    while (scan.next(raw)) {
      if (parse_gedcom_line(raw, l) != LineKind::kLine) continue;
      const int below = clamp_level(previous, l.level);
      previous = below;
      if (below <= level) break;
      if (below != level + 1 || (l.code != tag_code("CONC") && l.code != tag_code("CONT"))) {
        continue;
      }
      if (!joined) {
        storage.clear();
        append_unescaped(own, index.gedcom7, storage);
        joined = true;
      }
      if (l.code == tag_code("CONT")) storage += ' ';
      append_unescaped(l.value, index.gedcom7, storage);
    }
  }
  if (!joined && plain) return own;
  if (!joined) {
    storage.clear();
    append_unescaped(own, index.gedcom7, storage);
  }
  blank_controls(storage);
  return storage;
}

bool build_index(std::string_view text, std::string_view file_name, Diagnostics& diag,
                 GedcomIndex& index, unsigned threads, std::size_t min_part, bool general_path,
                 bool events, bool no_cr) {
  index = GedcomIndex{};
  index.text = text;

  // The walk over the lines goes in parts, one a thread, joined in file order below: the same
  // records, facts and warnings as one walk. On a million individuals (16 million lines) one
  // walk took about 1.5 s of the run.
  const std::vector<std::size_t> starts = part_starts(text, threads, min_part);
  std::vector<Part> parts(starts.size());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    parts[k].begin = starts[k];
    parts[k].end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    parts[k].events_wanted = events;
    parts[k].general = general_path;
    parts[k].want_highest = !general_path && parts.size() > 1 && threads > 1;
    // The general path searches for the CRs itself, the twin of what it is told.
    parts[k].no_cr_known = no_cr && !general_path;
  }
  run_parallel(parts.size(), threads, [&](std::size_t k) { scan_part(text, k == 0, parts[k]); });

  if (parts.size() > 1 && parts[0].first_line == 0) {
    // Only blank lines before the first part's end: one walk finds out what follows them.
    return build_index(text, file_name, diag, index, 1, min_part, general_path, events, no_cr);
  }
  if (parts[0].not_gedcom || parts[0].first_line == 0) {
    diag.error(std::string(file_name) + ": not a GEDCOM file (it does not begin with 0 HEAD)");
    return false;
  }
  // First, in file order, the parts that count (none after the trailer's), their warnings and
  // where each one's lists and lines go.
  bool seen_trailer = false;
  bool warned_after_trailer = false;
  std::uint64_t last_line = 0;
  std::uint64_t offset = 0;  // lines before the part
  struct Place {
    std::uint64_t lines = 0;   // before the part
    std::size_t events = 0;    // before the part
    std::size_t families = 0;  // before the part
  };
  std::vector<Place> places;
  Place next;
  for (Part& part : parts) {
    if (seen_trailer) {
      if (warned_after_trailer) break;
      // Everything after the trailer is ignored, with one warning at its first line.
      if (part.first_line != 0) {
        diag.warning(at_line(file_name, offset + part.first_line) +
                     "lines after the trailer (0 TRLR) are ignored");
      }
      break;
    }
    auto shift = [offset](std::uint64_t line) { return line == 0 ? 0 : line + offset; };
    for (const Warning& w : part.warnings) diag.warning(at_line(file_name, shift(w.line)) + w.text);
    free_list(part.warnings);
    next.lines = offset;
    places.push_back(next);
    next.events += part.events.size();
    next.families += part.families.size();
    if (part.header.header().has_version) index.gedcom7 = part.header.header().gedcom7;
    seen_trailer = part.seen_trailer;
    warned_after_trailer = part.after_trailer;
    last_line = std::max(last_line, shift(part.last_line));
    offset += part.lines;
  }
  HighestNumbers highest;
  for (std::size_t kind = 0; kind < 3; ++kind) {
    for (std::size_t k = 0; k < places.size(); ++k) highest.join(parts[k].highest[kind]);
  }
  // Then each part's line numbers and event numbers are made the file's, one part a thread,
  // and the index takes the parts' lists over as they are.
  auto renumber = [](Part& part, std::uint64_t lines, std::uint32_t events_before,
                     std::uint32_t families_before) {
    auto shift = [lines](std::uint64_t line) { return line == 0 ? 0 : line + lines; };
    for (auto* list : {&part.individuals, &part.families, &part.notes}) {
      for (RecordSpan& r : *list) r.line = shift(r.line);
    }
    for (auto* pending : {&part.husbands, &part.wives}) {
      for (Pending& p : *pending) p.line = shift(p.line);
    }
    for (EventSpan& s : part.event_spans) s.first += events_before;
    for (std::uint32_t& f : part.private_families) f += families_before;
  };
  run_parallel(places.size(), threads, [&](std::size_t k) {
    renumber(parts[k], places[k].lines, static_cast<std::uint32_t>(places[k].events),
             static_cast<std::uint32_t>(places[k].families));
  });
  auto take = [&](auto member) {
    std::vector<std::remove_reference_t<decltype(parts[0].*member)>> lists(places.size());
    for (std::size_t k = 0; k < places.size(); ++k) lists[k] = std::move(parts[k].*member);
    return lists;
  };
  index.individuals.assign(take(&Part::individuals));
  index.families.assign(take(&Part::families));
  index.notes.assign(take(&Part::notes));
  index.people.assign(take(&Part::people));
  index.events.assign(take(&Part::events));
  index.event_spans.assign(take(&Part::event_spans));
  PartedList<Pending> husbands, wives;
  husbands.assign(take(&Part::husbands));
  wives.assign(take(&Part::wives));
  index.no_cr = std::all_of(parts.begin(), parts.end(), [](const Part& p) { return p.no_cr; });
  std::size_t unheld = 0;
  for (const Part& p : parts) unheld += p.unheld_individual_xrefs;
  index.individual_xrefs_held = unheld <= index.individuals.size() / 16;
  std::vector<std::uint32_t> private_families;
  for (std::size_t k = 0; k < places.size(); ++k) {
    private_families.insert(private_families.end(), parts[k].private_families.begin(),
                            parts[k].private_families.end());
  }
  free_list(parts);
  index.has_trailer = seen_trailer;
  if (!seen_trailer) {
    diag.warning(at_line(file_name, last_line) +
                 "the file ends without its trailer (0 TRLR); it may have been cut short");
  }
  index.family_links.resize(index.families.size());
  for (const std::uint32_t f : private_families) index.family_links[f].restricted = true;

  // Numbered identifiers go to their arrays at once; the others wait until they are counted, so
  // that the table is built at its final size and never grows. Warnings about identifiers used
  // again come in record order all the same.
  const std::size_t records = index.individuals.size() + index.families.size() + index.notes.size();
  index.numbered.reset(records, !general_path);
  std::vector<DeferredXref> deferred;
  std::vector<unsigned char> repeated(records, 0);
  std::size_t at = 0;
  auto route = [&](const PartedList<RecordSpan>& list, RecordKind rk) {
    for (std::size_t r = 0; r < list.size(); ++r, ++at) {
      // Each identifier is a cache miss in a text long gone from the cache: asking for those a
      // few records ahead took these loops from 0.13 s to 0.04 s for a million individuals.
      if (r + kAhead < list.size()) prefetch_xref(text, list[r + kAhead]);
      const std::string_view xref = index.xref_of(list[r]);
      if (xref.empty()) continue;
      const auto packed =
          (static_cast<std::uint32_t>(rk) << kKindShift) | static_cast<std::uint32_t>(r);
      switch (index.numbered.add(xref, packed)) {
        case NumberedXrefs::Added::kAdded:
          break;
        case NumberedXrefs::Added::kRepeated:
          repeated[at] = 1;
          break;
        case NumberedXrefs::Added::kNotTaken:
          deferred.push_back(DeferredXref{xref, packed, at});
          break;
      }
    }
  };
  if (general_path ||
      !route_in_parallel(index, highest, starts.size() > 1 ? threads : 1, repeated, deferred)) {
    route(index.individuals, RecordKind::kIndividual);
    route(index.families, RecordKind::kFamily);
    route(index.notes, RecordKind::kNote);
  }
  index.by_xref.reset(deferred.size());
  for (const DeferredXref& d : deferred) {
    if (!index.by_xref.insert(d.xref, d.packed,
                              [&index](std::uint32_t v) { return index.key_of(v); })) {
      repeated[d.at] = 1;
    }
  }
  free_list(deferred);
  at = 0;
  for (const auto* list : {&index.individuals, &index.families, &index.notes}) {
    for (std::size_t r = 0; r < list->size(); ++r) {
      if (repeated[at++] == 0) continue;  // the identifier is not read again
      const RecordSpan& record = (*list)[r];
      diag.warning(at_line(file_name, record.line) + "@" + clipped(index.xref_of(record)) +
                   "@ is used again; links to it go to its first record");
    }
  }
  free_list(repeated);

  // Links are looked up in ranges, one a thread, their warnings reported in file order.
  struct Range {
    std::size_t begin = 0, end = 0;
    std::vector<std::string> warnings;
    std::size_t broken = 0;
  };
  auto ranges_of = [threads](std::size_t n) {
    const std::size_t count = n < 65536 || threads <= 1 ? 1 : threads;
    std::vector<Range> ranges(count);
    for (std::size_t k = 0; k < count; ++k) {
      ranges[k].begin = n * k / count;
      ranges[k].end = n * (k + 1) / count;
    }
    return ranges;
  };
  // `line_of` gives the number of the link's line, asked only for a warning.
  auto resolve = [&](Range& range, TextSpan xref, const auto& line_of, RecordKind kind,
                     std::string_view what) {
    if (xref.empty()) return kNone;
    const std::string_view name = xref.in(text);
    if (name == "VOID") return kNone;
    const std::uint32_t found = index.find(name, kind);
    if (found == kNone) {
      ++range.broken;
      range.warnings.push_back(at_line(file_name, line_of()) + std::string(what) + " @" +
                               clipped(name) + "@ is not the identifier of any " +
                               std::string(kind_name(kind)) + " record; the link is dropped");
    }
    return found;
  };
  auto report = [&](const std::vector<Range>& ranges) {
    for (const Range& r : ranges) {
      for (const std::string& w : r.warnings) diag.warning(w);
      index.broken_links += r.broken;
    }
  };

  std::vector<Range> family_ranges = ranges_of(index.families.size());
  run_parallel(family_ranges.size(), threads, [&](std::size_t k) {
    Range& range = family_ranges[k];
    for (std::size_t f = range.begin; f < range.end; ++f) {
      FamilyLinks& fam = index.family_links[f];
      fam.husband = resolve(
          range, husbands[f].xref, [&] { return husbands[f].line; }, RecordKind::kIndividual,
          "HUSB");
      fam.wife = resolve(
          range, wives[f].xref, [&] { return wives[f].line; }, RecordKind::kIndividual, "WIFE");
    }
  });
  report(family_ranges);

  std::vector<Range> people_ranges = ranges_of(index.people.size());
  run_parallel(people_ranges.size(), threads, [&](std::size_t k) {
    Range& range = people_ranges[k];
    for (std::size_t i = range.begin; i < range.end; ++i) {
      if (i + kAhead < range.end) {
        for (const TextSpan span :
             {index.people[i + kAhead].famc_xref, index.people[i + kAhead].fams_xref}) {
          if (!span.empty()) __builtin_prefetch(span.in(text).data());
        }
      }
      PersonFacts& p = index.people[i];
      const auto self = static_cast<std::uint32_t>(i);
      const RecordSpan& record = index.individuals[i];
      p.child_of = resolve(
          range, p.famc_xref, [&] { return line_holding(text, record, p.famc_xref); },
          RecordKind::kFamily, "FAMC");
      p.partner_in = resolve(
          range, p.fams_xref, [&] { return line_holding(text, record, p.fams_xref); },
          RecordKind::kFamily, "FAMS");
      if (p.child_of != kNone) {
        p.father = index.family_links[p.child_of].husband;
        p.mother = index.family_links[p.child_of].wife;
      }
      if (p.partner_in != kNone) {
        const FamilyLinks& fam = index.family_links[p.partner_in];
        if (fam.husband == self) {
          p.spouse = fam.wife;
        } else if (fam.wife == self) {
          p.spouse = fam.husband;
        } else {
          // The family does not name this individual as a partner: take whichever it names.
          p.spouse = fam.husband != kNone ? fam.husband : fam.wife;
        }
      }
    }
  });
  report(people_ranges);
  return true;
}

}  // namespace genlist::import
