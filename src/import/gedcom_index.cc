// The first pass: one walk over every line, keeping only offsets and small facts.
#include "import/gedcom_index.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>
#include <type_traits>

#include "common/cpu_features.h"
#include "import/gedcom_header.h"
#include "import/gedcom_line.h"
#include "import/gedcom_reader.h"
#include "import/gedcom_tags.h"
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

// A pointer whose target is known only once the whole file is read.
struct Pending {
  TextSpan xref;
  std::uint64_t line = 0;
};

}  // namespace

// GEDCOM allows only Y or nothing there, and "1 DEAT N" is no death.
bool says_it_happened(std::string_view value) {
  const std::string_view v = trim(value);
  return v.empty() || v == "Y" || v == "y";
}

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
  // The line scanners' vector twins are taken (GedcomIndex::vector_scans).
  bool vector = false;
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
  // identifiers are then added on several threads, the only reading of them (not on the
  // general path, nor in a text read in one part).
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

// The lines of one part as the walk takes them, a GedcomReader's with what every record needs
// of them: the first line checked to be "0 HEAD", the lines that do not read and the levels
// that jump warned about as they come, nothing read past a line after the trailer.
template <class Scanner>
class PartLines {
 public:
  PartLines(Scanner scan, Part& part, bool first)
      : in_(std::move(scan), part.general), part_(part), seen_head_(!first) {}

  // The next line that reads; false at the part's end, at a first line that is not "0 HEAD"
  // (not_gedcom then set) and at a line after the trailer. With `skim`, an individual's lines
  // that can tell the walk nothing but their level are passed over (see skims()).
  [[gnu::always_inline]] bool next(ReadLine& t, bool skim = false) {
    for (;;) {
      if (!(skim ? in_.next_wanted(t, tells_the_walk) : in_.next(t))) return false;
      if (part_.first_line == 0) part_.first_line = t.number;
      if (!seen_head_ && !is_head(t)) return false;
      if (part_.seen_trailer) return after_trailer(t);
      if (t.kind == LineKind::kBroken) {
        broken(t);
        continue;
      }
      if (t.parts.level != t.level) jumped(t);
      return true;
    }
  }

  // Where the walk ended: the last line with content, and the lines read.
  void finish() {
    part_.last_line = in_.last_line();
    part_.lines = in_.line_number();
  }

 private:
  // Of an individual's lines, without the events, only a level-1 link or restriction tells the
  // walk more than its level.
  static bool tells_the_walk(int level, std::string_view raw, std::size_t tag_end) {
    return level == 1 && may_link_or_restrict(raw[2], tag_end - 2);
  }

  [[gnu::noinline]] bool is_head(const ReadLine& t) {
    if (t.kind != LineKind::kLine || t.parts.level != 0 ||
        tag_meaning(t.parts.code).record != RecordTag::kHeader) {
      part_.not_gedcom = true;
      return false;
    }
    seen_head_ = true;
    return true;
  }
  [[gnu::noinline]] bool after_trailer(const ReadLine& t) {
    warn(t.number, "lines after the trailer (0 TRLR) are ignored");
    part_.after_trailer = true;
    return false;
  }
  [[gnu::noinline]] void broken(const ReadLine& t) {
    warn(t.number, "line skipped: it is not LEVEL [@ID@] TAG [VALUE]: " + clipped(t.raw));
  }
  [[gnu::noinline]] void jumped(const ReadLine& t) {
    warn(t.number, "level " + std::to_string(t.parts.level) + " follows level " +
                       std::to_string(t.level - 1) + "; read as level " + std::to_string(t.level));
  }
  void warn(std::uint64_t line, std::string text) {
    part_.warnings.push_back(Warning{line, std::move(text)});
  }

  GedcomReader<Scanner> in_;
  Part& part_;
  bool seen_head_;
};

// The walk over one part's records, one handler for each kind the index reads.
template <class Scanner>
class PartWalk {
 public:
  PartWalk(std::string_view text, Part& part, bool first, Scanner scan)
      : text_(text), part_(part), lines_(std::move(scan), part, first) {}

  // Walks every record of the part; false when the text is no GEDCOM file.
  bool run() {
    ReadLine t;
    // Each handler reads its record's lines, leaving `t` at the next record's level-0 line.
    bool more = lines_.next(t);
    while (more) more = record(t);
    lines_.finish();
    if (part_.not_gedcom) return false;
    close_record(part_.end);
    return true;
  }

 private:
  // The record whose level-0 line is `t`.
  bool record(ReadLine& t) {
    close_record(begin_of(t));
    switch (tag_meaning(t.parts.code).record) {
      case RecordTag::kIndividual:
        open(t, part_.individuals, RecordKind::kIndividual);
        return individual(t);
      case RecordTag::kFamily:
        open(t, part_.families, RecordKind::kFamily);
        return family(t);
      case RecordTag::kNote:
        open(t, part_.notes, RecordKind::kNote);
        return other(t);
      case RecordTag::kHeader:
        return header(t);
      case RecordTag::kTrailer:
        part_.seen_trailer = true;
        return other(t);
      case RecordTag::kOther:
        break;
    }
    return other(t);
  }

  // An INDI record: its links, its restriction and, when wanted, the events the privacy rule
  // weighs.
  bool individual(ReadLine& t) {
    PersonFacts& p = part_.people.emplace_back();
    if (part_.events_wanted) {
      part_.event_spans.push_back(EventSpan{static_cast<std::uint32_t>(part_.events.size()), 0});
    }
    Weighed event = Weighed::kNothing;  // the event of the level-1 line the walk is below
    while (lines_.next(t, skims())) {
      if (t.level == 0) return true;
      if (t.level <= 2) close_date(begin_of(t));
      if (t.level == 1) {
        event = person_line(t, p);
      } else if (t.level == 2 && event != Weighed::kNothing) {
        event_line(t, event);
      }
    }
    return false;
  }

  // Without the events, an individual's lines below level 1 tell the walk nothing but their
  // level (most of its lines; see docs/performance.md, genlist-import against its I/O floor).
  bool skims() const { return !part_.events_wanted && !part_.general; }

  // An individual's level-1 line; the event it opens for the privacy rule, if any.
  Weighed person_line(const ReadLine& t, PersonFacts& p) {
    const TagMeaning& m = tag_meaning(t.parts.code);
    std::string_view xref;
    if (m.link == Link::kChildOf) {
      if (p.famc_xref.empty() && pointer_value(t.parts.value, xref)) {
        p.famc_xref = TextSpan::of(text_, xref);
      }
    } else if (m.link == Link::kPartnerIn) {
      if (p.fams_xref.empty() && pointer_value(t.parts.value, xref)) {
        p.fams_xref = TextSpan::of(text_, xref);
      }
    } else if (m.restricts) {
      if (p.restriction == Restriction::kNone) p.restriction = restriction_of(t.parts.value);
    }
    if (!part_.events_wanted || m.weighs == Weighed::kNothing) return Weighed::kNothing;
    if (m.weighs == Weighed::kDeath) {
      if (!says_it_happened(t.parts.value)) return Weighed::kNothing;
      part_.events.push_back(EventDate{EventDate::kUndated, 0, true, m.event});
      ++part_.event_spans.back().count;
    }
    event_tag_ = m.event;
    return m.weighs;
  }

  // A level-2 line below an event the privacy rule weighs: every birth's dates count, a death's
  // first date is the one written.
  void event_line(const ReadLine& t, Weighed event) {
    if (tag_meaning(t.parts.code).part != FactPart::kDate) return;
    const std::uint64_t value_begin =
        t.parts.value.empty() ? begin_of(t) + t.raw.size()
                              : static_cast<std::uint64_t>(t.parts.value.data() - text_.data());
    if (event == Weighed::kBirth) {
      part_.events.push_back(EventDate{value_begin, 0, false, event_tag_});
      ++part_.event_spans.back().count;
      open_date_ = part_.events.size() - 1;
    } else if (part_.events.back().date_line == EventDate::kUndated) {
      part_.events.back().date_line = value_begin;
      open_date_ = part_.events.size() - 1;
    }
  }

  // A FAM record: its partners and its restriction.
  bool family(ReadLine& t) {
    part_.husbands.emplace_back();
    part_.wives.emplace_back();
    while (lines_.next(t)) {
      if (t.level == 0) return true;
      if (t.level == 1) family_line(t);
    }
    return false;
  }

  void family_line(const ReadLine& t) {
    const TagMeaning& m = tag_meaning(t.parts.code);
    if (m.restricts) {
      const auto last = static_cast<std::uint32_t>(part_.families.size() - 1);
      if (restriction_hides(t.parts.value) &&
          (part_.private_families.empty() || part_.private_families.back() != last)) {
        part_.private_families.push_back(last);
      }
      return;
    }
    Pending* slot = m.link == Link::kHusband ? &part_.husbands.back()
                    : m.link == Link::kWife  ? &part_.wives.back()
                                             : nullptr;
    std::string_view xref;
    if (slot != nullptr && slot->xref.empty() && pointer_value(t.parts.value, xref) &&
        xref != "VOID") {
      *slot = Pending{TextSpan::of(text_, xref), t.number};
    }
  }

  // A HEAD record: what it says of the version (GEDCOM 7 or not).
  bool header(ReadLine& t) {
    while (lines_.next(t)) {
      if (t.level == 0) return true;
      part_.header.line(t.level, t.parts);
    }
    return false;
  }

  // A record whose lines tell the index nothing (a NOTE's are read when a note needs them).
  bool other(ReadLine& t) {
    while (lines_.next(t)) {
      if (t.level == 0) return true;
    }
    return false;
  }

  // Adds the record of level-0 line `t` to `list`.
  void open(const ReadLine& t, std::vector<RecordSpan>& list, RecordKind kind) {
    const GedcomLine& l = t.parts;
    // The general path keeps every identifier in the text, the twin of those held in place.
    list.push_back(RecordSpan{begin_of(t), part_.end, t.number,
                              RecordXref::of(text_, l.xref, !part_.general)});
    open_ = &list.back();
    if (kind == RecordKind::kIndividual && !l.xref.empty() && !open_->xref.held()) {
      ++part_.unheld_individual_xrefs;
    }
    // From the text: a view of an identifier held in the list would move with the list.
    if (part_.want_highest) {
      part_.highest[static_cast<std::size_t>(kind)].note(
          l.xref.substr(0, open_->xref.in(text_).size()));
    }
    if (l.xref.empty() && kind != RecordKind::kNote) {
      part_.warnings.push_back(Warning{
          t.number, clipped(l.tag) + " record without an identifier; nothing can link to it"});
    }
  }

  // Ends the DATE whose lines the walk is in, if any, at offset `end`.
  void close_date(std::uint64_t end) {
    if (open_date_ == kNoDate) return;
    EventDate& e = part_.events[open_date_];
    e.date_size =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(end - e.date_line, EventDate::kTooLong));
    open_date_ = kNoDate;
  }

  // Ends the record the walk is in, if any, at offset `end`.
  void close_record(std::uint64_t end) {
    close_date(end);
    if (open_ != nullptr) open_->end = end;
    open_ = nullptr;
  }

  std::uint64_t begin_of(const ReadLine& t) const {
    return static_cast<std::uint64_t>(t.raw.data() - text_.data());
  }

  static constexpr auto kNoDate = static_cast<std::size_t>(-1);
  std::string_view text_;
  Part& part_;
  PartLines<Scanner> lines_;
  RecordSpan* open_ = nullptr;             // the INDI, FAM or NOTE record the walk is in
  std::size_t open_date_ = kNoDate;        // the event whose DATE's lines the walk is in
  EventTag event_tag_ = EventTag::kBirth;  // the tag of the event those lines are below
};

// True when no CR lies in the part.
template <bool kVector>
bool no_cr_ahead(std::string_view text, const Part& part) {
  return LineScanner<kVector>(text.substr(0, part.end), part.begin, 1).no_cr_ahead();
}

// Without a CR, the line feeds are found 64 bytes at a time. The scanner goes by value into
// the walk, whose state then stays in registers.
template <bool kVector>
void walk_part(std::string_view text, bool first, Part& part) {
  if (part.no_cr && !part.general) {
    PartWalk(text, part, first, LfLineScanner<kVector>(text, part.begin, 1, part.end)).run();
  } else {
    PartWalk(text, part, first, LineScanner<kVector>(text.substr(0, part.end), part.begin, 1))
        .run();
  }
}

// Walks the lines of one part. Parts begin with a level-0 line (the first also with the
// header), so no record and no level spans two parts.
void scan_part(std::string_view text, bool first, Part& part) {
  // Room for the records of a usual file (an individual in some 270 bytes, a family in some
  // 950), so that the lists seldom move while they fill: each move held the old list and the
  // new one at once. Only what is filled takes memory.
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
  // The character-set read, which reads every byte anyway, tells when no CR is in the text,
  // which then is not searched for again.
  part.no_cr = part.no_cr_known ||
               (part.vector ? no_cr_ahead<true>(text, part) : no_cr_ahead<false>(text, part));
  // The twin is chosen here, once a part, so the walk's scanner tests no flag.
  if (part.vector) {
    walk_part<true>(text, first, part);
  } else {
    walk_part<false>(text, first, part);
  }
}

// The number of the line of `record` that holds `span`, a part of one of its lines: counted
// again from the record's start for a warning, instead of kept for every individual's FAMC and
// FAMS (an individual has at most one warning for each, so the counting stays within the
// file's size). Only a warning needs it, so the portable twin serves.
std::uint64_t line_holding(std::string_view text, const RecordSpan& record, TextSpan span) {
  const std::string_view part = span.in(text);
  LineScanner<false> scan(text.substr(0, static_cast<std::size_t>(record.end)),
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

// Calls fn(xref, packed value, at) for every record with an identifier among records [begin,
// end) of the list of every record (individuals, families, then notes).
template <class Fn>
void for_each_xref(const GedcomIndex& index, std::size_t begin, std::size_t end, Fn fn) {
  const PartedList<RecordSpan>* lists[] = {&index.individuals, &index.families, &index.notes};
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
}

// The slots of numbered identifiers, the array of the last prefix kept at hand (identifiers
// come in runs of one prefix).
class SlotFinder {
 public:
  explicit SlotFinder(NumberedXrefs& numbered) : numbered_(numbered) {}
  // The slot of `xref`, or null when the arrays do not keep it.
  std::uint32_t* operator()(std::string_view xref) {
    std::string_view prefix;
    std::uint32_t number = 0;
    if (!split_numbered_id(xref, prefix, number)) return nullptr;
    if (last_array_ == nullptr || prefix != last_prefix_) {
      last_prefix_ = prefix;
      last_array_ = numbered_.array_of(prefix);
      if (last_array_ == nullptr) return nullptr;
    }
    return last_array_ + number;
  }

 private:
  NumberedXrefs& numbered_;
  std::string_view last_prefix_;
  std::uint32_t* last_array_ = nullptr;
};

// Offers `packed` to `slot`, which keeps the smallest value offered; returns the value it held.
std::uint32_t offer(std::uint32_t* slot, std::uint32_t packed) {
  std::atomic_ref<std::uint32_t> value(*slot);
  std::uint32_t seen = value.load(std::memory_order_relaxed);
  while (packed < seen && !value.compare_exchange_weak(seen, packed, std::memory_order_relaxed)) {
  }
  return seen;
}

// Adds the records' numbered identifiers to `index.numbered` on several threads, its arrays
// sized from `highest` (what the walk found of their prefixes and numbers), marking in
// `repeated` those a record before has, and gives the others to `deferred` in record order: what
// adding them one by one in record order gives. False, having done nothing, where it cannot
// tell that (one thread, many prefixes, or a budget that might refuse one). Added one by one,
// the identifiers were the longest stage left on one thread (docs/performance.md,
// genlist-import against its I/O floor).
bool route_in_parallel(GedcomIndex& index, const HighestNumbers& highest, unsigned threads,
                       std::vector<unsigned char>& repeated, std::vector<DeferredXref>& deferred) {
  const std::size_t records = repeated.size();
  if (threads <= 1 || highest.too_many || !index.numbered.size_for(highest.prefixes)) {
    return false;
  }
  // Each slot keeps the smallest value offered, which is the first record's (values order
  // records as they are counted); a record that finds a smaller one there, or whose value is
  // replaced by a smaller one, is a repeat, without a walk of its own to mark them.
  const std::size_t firsts[] = {0, index.individuals.size(),
                                index.individuals.size() + index.families.size()};
  auto at_of = [&firsts](std::uint32_t packed) {
    return firsts[packed >> kKindShift] + (packed & kIndexMask);
  };
  std::vector<std::vector<DeferredXref>> chunks(threads);
  run_parallel(chunks.size(), threads, [&](std::size_t k) {
    SlotFinder slot_of(index.numbered);
    const std::size_t begin = records * k / chunks.size(), end = records * (k + 1) / chunks.size();
    for_each_xref(
        index, begin, end, [&](std::string_view xref, std::uint32_t packed, std::size_t at) {
          std::uint32_t* slot = slot_of(xref);
          if (slot == nullptr) {
            chunks[k].push_back(DeferredXref{xref, packed, at});
            return;
          }
          const std::uint32_t seen = offer(slot, packed);
          const std::size_t repeat =
              packed < seen ? (seen == NumberedXrefs::kEmpty ? records : at_of(seen)) : at;
          if (repeat < records) {
            std::atomic_ref<unsigned char>(repeated[repeat]).store(1, std::memory_order_relaxed);
          }
        });
  });
  for (const auto& c : chunks) deferred.insert(deferred.end(), c.begin(), c.end());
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
          read_line(text.substr(begin, end == std::string_view::npos ? end : end - begin), l,
                    false) == LineKind::kLine &&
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

// Where one part's lists and lines go among the file's.
struct Place {
  std::uint64_t lines = 0;   // before the part
  std::size_t events = 0;    // before the part
  std::size_t families = 0;  // before the part
};

// What the parts say of the file as a whole, once joined.
struct Joined {
  // Of each part that counts (none after the trailer's), in order.
  std::vector<Place> places;
  bool seen_trailer = false;
  // The last line with content, for the warning about a missing trailer.
  std::uint64_t last_line = 0;
  HighestNumbers highest;
};

// The walk over the lines in parts, one a thread, to be joined in file order: the same records,
// facts and warnings as one walk.
std::vector<Part> walk_parts(std::string_view text, const std::vector<std::size_t>& starts,
                             unsigned threads, bool general_path, bool vector, bool events,
                             bool no_cr) {
  std::vector<Part> parts(starts.size());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    parts[k].begin = starts[k];
    parts[k].end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    parts[k].events_wanted = events;
    parts[k].general = general_path;
    parts[k].vector = vector;
    parts[k].want_highest = !general_path && parts.size() > 1 && threads > 1;
    // The general path searches for the CRs itself, the twin of what it is told.
    parts[k].no_cr_known = no_cr && !general_path;
  }
  run_parallel(parts.size(), threads, [&](std::size_t k) { scan_part(text, k == 0, parts[k]); });
  return parts;
}

// Gives the warnings of the parts that count in file order, with the file's line numbers, and
// joins what they say of the file as a whole.
Joined join_parts(std::vector<Part>& parts, std::string_view file_name, Diagnostics& diag,
                  GedcomIndex& index) {
  Joined j;
  bool warned_after_trailer = false;
  std::uint64_t offset = 0;  // lines before the part
  Place next;
  for (Part& part : parts) {
    if (j.seen_trailer) {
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
    j.places.push_back(next);
    next.events += part.events.size();
    next.families += part.families.size();
    if (part.header.header().has_version) index.gedcom7 = part.header.header().gedcom7;
    j.seen_trailer = part.seen_trailer;
    warned_after_trailer = part.after_trailer;
    j.last_line = std::max(j.last_line, shift(part.last_line));
    offset += part.lines;
  }
  for (std::size_t kind = 0; kind < 3; ++kind) {
    for (std::size_t k = 0; k < j.places.size(); ++k) j.highest.join(parts[k].highest[kind]);
  }
  return j;
}

// Makes each part's line numbers and event numbers the file's, one part a thread, and gives the
// parts' lists over to the index as they are (the partners to `husbands` and `wives`).
void take_lists(std::vector<Part>& parts, const std::vector<Place>& places, unsigned threads,
                GedcomIndex& index, PartedList<Pending>& husbands, PartedList<Pending>& wives) {
  auto renumber = [](Part& part, const Place& place) {
    auto shift = [&place](std::uint64_t line) { return line == 0 ? 0 : line + place.lines; };
    for (auto* list : {&part.individuals, &part.families, &part.notes}) {
      for (RecordSpan& r : *list) r.line = shift(r.line);
    }
    for (auto* pending : {&part.husbands, &part.wives}) {
      for (Pending& p : *pending) p.line = shift(p.line);
    }
    for (EventSpan& s : part.event_spans) s.first += static_cast<std::uint32_t>(place.events);
    for (std::uint32_t& f : part.private_families) f += static_cast<std::uint32_t>(place.families);
  };
  run_parallel(places.size(), threads, [&](std::size_t k) { renumber(parts[k], places[k]); });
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
  husbands.assign(take(&Part::husbands));
  wives.assign(take(&Part::wives));
  index.no_cr = std::all_of(parts.begin(), parts.end(), [](const Part& p) { return p.no_cr; });
  std::size_t unheld = 0;
  for (const Part& p : parts) unheld += p.unheld_individual_xrefs;
  index.individual_xrefs_held = unheld <= index.individuals.size() / 16;
  index.family_links.resize(index.families.size());
  for (std::size_t k = 0; k < places.size(); ++k) {
    for (const std::uint32_t f : parts[k].private_families) index.family_links[f].restricted = true;
  }
}

// Warns of the records whose identifier `repeated` marks (in the list of every record) as one
// that a record before has, in record order.
void warn_of_repeats(const GedcomIndex& index, const std::vector<unsigned char>& repeated,
                     std::string_view file_name, Diagnostics& diag) {
  std::size_t at = 0;
  for (const auto* list : {&index.individuals, &index.families, &index.notes}) {
    for (std::size_t r = 0; r < list->size(); ++r) {
      if (repeated[at++] == 0) continue;  // the identifier is not read again
      const RecordSpan& record = (*list)[r];
      diag.warning(at_line(file_name, record.line) + "@" + clipped(index.xref_of(record)) +
                   "@ is used again; links to it go to its first record");
    }
  }
}

// Adds every record's identifier to the index, numbered ones to their arrays at once, the
// others once they are counted, so that the table is built at its final size and never grows;
// warns of those used again, in record order.
void add_identifiers(GedcomIndex& index, const HighestNumbers& highest, unsigned threads,
                     bool general_path, std::string_view file_name, Diagnostics& diag) {
  const std::size_t records = index.individuals.size() + index.families.size() + index.notes.size();
  index.numbered.reset(records, !general_path);
  std::vector<DeferredXref> deferred;
  std::vector<unsigned char> repeated(records, 0);
  std::size_t at = 0;
  auto route = [&](const PartedList<RecordSpan>& list, RecordKind rk) {
    for (std::size_t r = 0; r < list.size(); ++r, ++at) {
      // Each identifier is a cache miss in a text long gone from the cache: asked for a few
      // records ahead.
      if (r + kAhead < list.size()) prefetch_xref(index.text, list[r + kAhead]);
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
  if (general_path || !route_in_parallel(index, highest, threads, repeated, deferred)) {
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
  warn_of_repeats(index, repeated, file_name, diag);
}

// Links looked up in ranges, one a thread, their warnings reported in file order.
class LinkRanges {
 public:
  LinkRanges(GedcomIndex& index, std::string_view file_name, unsigned threads)
      : index_(index), file_name_(file_name), threads_(threads) {}

  // Every family's partners.
  void families(const PartedList<Pending>& husbands, const PartedList<Pending>& wives) {
    for_ranges(index_.families.size(), [&](Range& range, std::size_t f) {
      FamilyLinks& fam = index_.family_links[f];
      fam.husband = resolve(
          range, husbands[f].xref, [&] { return husbands[f].line; }, RecordKind::kIndividual,
          "HUSB");
      fam.wife = resolve(
          range, wives[f].xref, [&] { return wives[f].line; }, RecordKind::kIndividual, "WIFE");
    });
  }

  // Every individual's families, and through them the parents and the spouse.
  void people() {
    const std::string_view text = index_.text;
    for_ranges(index_.people.size(), [&](Range& range, std::size_t i) {
      if (i + kAhead < range.end) {
        for (const TextSpan span :
             {index_.people[i + kAhead].famc_xref, index_.people[i + kAhead].fams_xref}) {
          if (!span.empty()) __builtin_prefetch(span.in(text).data());
        }
      }
      PersonFacts& p = index_.people[i];
      const RecordSpan& record = index_.individuals[i];
      p.child_of = resolve(
          range, p.famc_xref, [&] { return line_holding(text, record, p.famc_xref); },
          RecordKind::kFamily, "FAMC");
      p.partner_in = resolve(
          range, p.fams_xref, [&] { return line_holding(text, record, p.fams_xref); },
          RecordKind::kFamily, "FAMS");
      relatives(p, static_cast<std::uint32_t>(i));
    });
  }

  // Gives the warnings in file order and counts the links dropped.
  void report(Diagnostics& diag) {
    for (const Range& r : ranges_) {
      for (const std::string& w : r.warnings) diag.warning(w);
      index_.broken_links += r.broken;
    }
    ranges_.clear();
  }

 private:
  struct Range {
    std::size_t begin = 0, end = 0;
    std::vector<std::string> warnings;
    std::size_t broken = 0;
  };

  // Calls fn(range, i) for every i below n, in ranges on the threads (one range for few).
  template <class Fn>
  void for_ranges(std::size_t n, Fn fn) {
    const std::size_t count = n < 65536 || threads_ <= 1 ? 1 : threads_;
    ranges_.assign(count, Range{});
    for (std::size_t k = 0; k < count; ++k) {
      ranges_[k].begin = n * k / count;
      ranges_[k].end = n * (k + 1) / count;
    }
    run_parallel(count, threads_, [&](std::size_t k) {
      Range& range = ranges_[k];
      for (std::size_t i = range.begin; i < range.end; ++i) fn(range, i);
    });
  }

  // The record of kind `kind` that `xref` names, or kNone with a warning at line_of()'s line
  // (asked only then) when it names none.
  template <class LineOf>
  std::uint32_t resolve(Range& range, TextSpan xref, const LineOf& line_of, RecordKind kind,
                        std::string_view what) const {
    if (xref.empty()) return kNone;
    const std::string_view name = xref.in(index_.text);
    if (name == "VOID") return kNone;
    const std::uint32_t found = index_.find(name, kind);
    if (found == kNone) {
      ++range.broken;
      range.warnings.push_back(at_line(file_name_, line_of()) + std::string(what) + " @" +
                               clipped(name) + "@ is not the identifier of any " +
                               std::string(kind_name(kind)) + " record; the link is dropped");
    }
    return found;
  }

  // The father, mother and spouse of individual `self`, from its families' partners.
  void relatives(PersonFacts& p, std::uint32_t self) const {
    if (p.child_of != kNone) {
      p.father = index_.family_links[p.child_of].husband;
      p.mother = index_.family_links[p.child_of].wife;
    }
    if (p.partner_in == kNone) return;
    const FamilyLinks& fam = index_.family_links[p.partner_in];
    if (fam.husband == self) {
      p.spouse = fam.wife;
    } else if (fam.wife == self) {
      p.spouse = fam.husband;
    } else {
      // The family does not name this individual as a partner: take whichever it names.
      p.spouse = fam.husband != kNone ? fam.husband : fam.wife;
    }
  }

  GedcomIndex& index_;
  std::string_view file_name_;
  unsigned threads_;
  std::vector<Range> ranges_;
};

// The lines below a date, read as the output reads them, joined to its value `own` in
// `storage`; false when none continues it. The scan ends with them, so its line-end searches
// never run past.
template <bool kVector>
bool join_below_date(const GedcomIndex& index, const EventDate& event, std::string_view lines,
                     std::string_view own, std::string& storage) {
  LineScanner<kVector> scan(
      index.text.substr(0, static_cast<std::size_t>(event.date_line) + lines.size()),
      static_cast<std::size_t>(event.date_line), 1);
  std::string_view raw;
  (void)scan.next(raw);  // the date's own value
  // Dates are only gathered at level 2, whatever level the line is written at.
  constexpr int kLevel = 2;
  GedcomReader reader(scan, false, kLevel);
  ReadLine t;
  bool joined = false;
  while (reader.next(t)) {
    if (t.kind != LineKind::kLine) continue;
    if (t.level <= kLevel) break;
    const Continues how = tag_meaning(t.parts.code).continues;
    if (t.level != kLevel + 1 || how == Continues::kNo) continue;
    if (!joined) {
      storage.clear();
      append_unescaped(own, index.gedcom7, storage);
      joined = true;
    }
    if (how == Continues::kNewLine) storage += ' ';
    append_unescaped(t.parts.value, index.gedcom7, storage);
  }
  return joined;
}

}  // namespace

std::string_view date_value(const GedcomIndex& index, const EventDate& event,
                            std::string& storage) {
  if (event.date_size == EventDate::kTooLong) return {};
  const std::string_view lines = index.text.substr(static_cast<std::size_t>(event.date_line),
                                                   static_cast<std::size_t>(event.date_size));
  // One pass finds the line end and whether the value is written as it is, which searching for
  // either line end apart took twice as long (docs/performance.md, genlist-import against its
  // I/O floor).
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
  // Most dates have no lines below them.
  if (next < lines.size()) {
    joined = index.vector_scans ? join_below_date<true>(index, event, lines, own, storage)
                                : join_below_date<false>(index, event, lines, own, storage);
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
                 GedcomIndex& index, unsigned threads, std::size_t min_part, bool events,
                 bool no_cr) {
  // Read once a build: PathCap(VectorLevel::kPortable) keeps every identifier in the table.
  const bool general_path = !fast_paths();
  index = GedcomIndex{};
  index.text = text;
  index.vector_scans = vector_scans();
  const std::vector<std::size_t> starts = part_starts(text, threads, min_part);
  std::vector<Part> parts =
      walk_parts(text, starts, threads, general_path, index.vector_scans, events, no_cr);
  if (parts.size() > 1 && parts[0].first_line == 0) {
    // Only blank lines before the first part's end: one walk finds out what follows them.
    return build_index(text, file_name, diag, index, 1, min_part, events, no_cr);
  }
  if (parts[0].not_gedcom || parts[0].first_line == 0) {
    diag.error(std::string(file_name) + ": not a GEDCOM file (it does not begin with 0 HEAD)");
    return false;
  }
  const Joined joined = join_parts(parts, file_name, diag, index);
  PartedList<Pending> husbands, wives;
  take_lists(parts, joined.places, threads, index, husbands, wives);
  free_list(parts);
  index.has_trailer = joined.seen_trailer;
  if (!joined.seen_trailer) {
    diag.warning(at_line(file_name, joined.last_line) +
                 "the file ends without its trailer (0 TRLR); it may have been cut short");
  }
  add_identifiers(index, joined.highest, starts.size() > 1 ? threads : 1, general_path, file_name,
                  diag);
  LinkRanges links(index, file_name, threads);
  links.families(husbands, wives);
  links.report(diag);
  links.people();
  links.report(diag);
  return true;
}

}  // namespace genlist::import
