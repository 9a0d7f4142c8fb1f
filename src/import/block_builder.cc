// The writing pass's reading of one individual: its lines read again as the first pass read
// them, the first line of each fact's tags, and values joined only as far as their line shows.
#include "import/block_builder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "import/gedcom_line.h"
#include "import/gedcom_reader.h"
#include "import/gedcom_tags.h"
#include "import/lf_line_scanner.h"
#include "import/line_scanner.h"
#include "import/restriction.h"
#include "import/unicode_text.h"

namespace genlist::import {

namespace {

// No line of a record: an index as FactsAt keeps them, which no record's lines reach (each
// takes far more memory than the four bytes of text a line needs at least).
constexpr std::size_t kNoLine = std::numeric_limits<std::uint32_t>::max();

// The facts that read the parts below their line.
constexpr auto kHasParts = [] {
  std::array<bool, kFactCount> has{};
  for (std::size_t f = 0; f < kFactCount; ++f) {
    const FactLines& l = kFactLines[f];
    has[f] = l.name || l.date != kNoKvrLine || l.place != kNoKvrLine || l.note != kNoKvrLine;
  }
  return has;
}();

using Line = RecordLine;

// The last line at each level among the first `known` lines of a record.
struct LastAtLevel {
  // Only the levels of those lines are ever read, so nothing needs to be cleared for a record.
  std::array<std::size_t, kMaxLevel + 1> at;
  std::size_t known = 0;
};

// The line that a CONC or CONT line at `level` (above 0), coming next, continues: the last line
// above its level, which is the last line at the level above, since levels only ever go one
// down. `last` is brought up to date from where it got to, so each line is looked at once: looked
// for line by line from the end, CONC lines that each follow a line of their own level took the
// square of their number. Kept out of the loop over the lines, whose registers it would take.
[[gnu::noinline]] std::size_t line_above(const std::vector<Line>& lines, int level,
                                         LastAtLevel& last) {
  for (; last.known < lines.size(); ++last.known) {
    last.at[static_cast<std::size_t>(lines[last.known].level)] = last.known;
  }
  return last.at[static_cast<std::size_t>(level - 1)];
}

// The lines `in` hands out, as read_record() reads them, broken lines skipped. Inlined there by
// force: with the call of line_above() in it the compiler stopped doing so, and every record
// paid for a call (docs/performance.md, genlist-import on hostile files).
template <class Reader>
[[gnu::always_inline]] inline void read_lines(Reader in, std::vector<Line>& lines,
                                              bool skip_first) {
  LastAtLevel last_at;
  // The line's parts stay in registers, each field stored once in the line's entry: a whole
  // Line built first, or parts read through memory, were copied sixteen bytes at a time from
  // narrower stores, which the processor cannot forward (docs/performance.md, genlist-import
  // against its I/O floor).
  ReadLine t;
  if (skip_first && in.next_untaken(t, 0)) {
    lines.push_back(Line{0, false, false, {}, {}, 0, t.number});
  }
  while (in.next(t)) {
    if (t.kind != LineKind::kLine) continue;
    const int level = t.level;
    if (level > 0 && is_continuation(t.parts.code)) {
      Line& last = lines.back();
      if (last.run && last.level == level) {
        last.value = std::string_view(
            last.value.data(),
            static_cast<std::size_t>(t.raw.data() + t.raw.size() - last.value.data()));
      } else {
        // The line it continues is the last one above its level: most often the last line.
        std::size_t above = lines.size() - 1;
        if (lines[above].level >= level) above = line_above(lines, level, last_at);
        lines[above].has_run = true;
        lines.push_back(Line{level, true, false, t.parts.tag, t.raw, 0, t.number});
      }
      continue;
    }
    Line& line = lines.emplace_back();
    line.level = level;
    line.tag = t.parts.tag;
    line.value = t.parts.value;
    line.code = t.parts.code;
    line.number = t.number;
  }
}

// The lines of one record, read again as the first pass read them, so both passes see the
// same structure. With `skip_first` the record's level-0 line, which the first pass read and
// nothing here reads again, is not taken apart: an identifier makes it the longest line to
// read. Without a CR in the text, its line feeds are found 64 bytes at a time (LfLineScanner);
// `general` takes every line apart the general way.
template <bool kVector>
void read_record_with(std::string_view text, const RecordSpan& record, std::vector<Line>& lines,
                      bool skip_first, bool no_cr, bool general) {
  // The scanner ends at the record's end, so its line-end searches never run past it.
  const auto begin = static_cast<std::size_t>(record.begin);
  const auto end = static_cast<std::size_t>(record.end);
  if (no_cr) {
    read_lines(GedcomReader(LfLineScanner<kVector>(text, begin, record.line, end), general), lines,
               skip_first);
  } else {
    read_lines(GedcomReader(LineScanner<kVector>(text.substr(0, end), begin, record.line), general),
               lines, skip_first);
  }
}

// read_record_with() on the twin of the scanners the index chose for the file.
void read_record(const GedcomIndex& index, const RecordSpan& record, std::vector<Line>& lines,
                 bool skip_first = false, bool no_cr = false, bool general = false) {
  lines.clear();
  if (index.vector_scans) {
    read_record_with<true>(index.text, record, lines, skip_first, no_cr, general);
  } else {
    read_record_with<false>(index.text, record, lines, skip_first, no_cr, general);
  }
}

// Where an assembled value goes: all of it, or for a line of at most `limit` bytes only what
// can reach the line, which is written the same. The line loses the leading blanks, the control
// characters and zero bytes there (blanked_length's characters, of up to three bytes each), and
// past its limit only whether more text follows can matter (it is cut then); so those are
// dropped, the value is kept until it makes the limit and a few bytes more as written (each
// blanked character one byte, escaping only adds), to a whole character for the cut on a cluster
// boundary, and of the rest only its first character that is neither a blank nor blanked is
// kept. A character that may be blanked but is cut short at the end of a piece waits for the
// next. So a long note linked from thousands of people is not joined whole for each of them.
class ValueSink {
 public:
  /// Empties `out` and collects into it; `limit` 0 keeps everything as it comes.
  ValueSink(std::string& out, std::size_t limit) : out_(out), limit_(limit) { out_.clear(); }

  /// Adds the next piece of the value.
  void append(std::string_view piece) {
    if (limit_ == 0) {
      out_.append(piece);
      return;
    }
    if (!pending_.empty()) {
      // Two more bytes decide the waiting character.
      std::string joined = pending_;
      joined.append(piece.substr(0, 2));
      const std::size_t used = take(joined, true);
      if (used < pending_.size()) {
        pending_ = joined.substr(used);
        return;
      }
      piece.remove_prefix(used - pending_.size());
      pending_.clear();
    }
    pending_.assign(piece.substr(take(piece, true)));
  }

  /// Adds what still waits: the value ends here.
  void finish() {
    if (pending_.empty()) return;
    const std::string rest = std::move(pending_);
    pending_.clear();
    take(rest, false);
  }

 private:
  // Length of the character at s[i] when the line loses it at its start: a blank, or blanked.
  static std::size_t vanishing(std::string_view s, std::size_t i) {
    return s[i] == ' ' ? 1 : blanked_length(s, i);
  }

  // Bytes that may start a character not written as it is.
  static bool special(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || u == 0xC2 || u == 0xE2;
  }

  static bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

  // Takes what it can of s; returns how much, less only by a character cut short at its end when
  // `more` follows.
  std::size_t take(std::string_view s, bool more) {
    std::size_t i = 0;
    while (i < s.size()) {
      switch (state_) {
        case State::kLeading:
        case State::kRest: {
          std::size_t len = 0;
          while (i < s.size() && (len = vanishing(s, i)) != 0) i += len;
          if (i == s.size()) return i;
          if (more && blanked_cut_short(s, i)) return i;
          if (state_ == State::kLeading) {
            state_ = State::kKeeping;
            break;
          }
          // The first character beyond, whole: nothing past it can change the line.
          std::size_t end = i + 1;
          while (end < s.size() && continuation(s[end])) ++end;
          out_.append(s.substr(i, end - i));
          state_ = State::kDone;
          return s.size();
        }
        case State::kKeeping: {
          const std::size_t keep = limit_ + kMargin;
          if (written_ >= keep) {
            if (continuation(s[i])) {
              out_ += s[i++];  // the rest of the character at the end
            } else {
              state_ = State::kRest;
            }
            break;
          }
          // Bytes written as they are, in one go.
          const std::size_t stop = i + std::min(s.size() - i, keep - written_);
          std::size_t j = i;
          while (j < stop && !special(s[j])) ++j;
          out_.append(s.substr(i, j - i));
          written_ += j - i;
          i = j;
          if (i == stop) break;
          const std::size_t len = blanked_length(s, i);
          if (len == 0 && more && blanked_cut_short(s, i)) return i;
          if (s[i] != '\0') {
            out_.append(s.substr(i, std::max<std::size_t>(len, 1)));
            ++written_;
          }
          i += std::max<std::size_t>(len, 1);
          break;
        }
        case State::kDone:
          return s.size();
      }
    }
    return i;
  }

  // Room for the character at the limit, whose break with the one before decides the cut.
  static constexpr std::size_t kMargin = 8;
  enum class State : std::uint8_t { kLeading, kKeeping, kRest, kDone };
  std::string& out_;
  std::size_t limit_;
  State state_ = State::kLeading;
  // Bytes kept, as the line writes them before escaping.
  std::size_t written_ = 0;
  // The start of a character that may be blanked, cut short at the end of the last piece.
  std::string pending_;
};

// The CONC and CONT lines of `run` (a part of `text`), each one's value into `sink`.
template <bool kVector>
void append_run(std::string_view text, std::string_view run, bool gedcom7, ValueSink& sink) {
  const auto begin = static_cast<std::size_t>(run.data() - text.data());
  GedcomReader in(LineScanner<kVector>(text.substr(0, begin + run.size()), begin));
  ReadLine t;
  while (in.next(t)) {
    // Every line that reads in the run is one of its CONC or CONT lines.
    if (t.kind != LineKind::kLine) continue;
    if (tag_meaning(t.parts.code).continues == Continues::kNewLine) sink.append(" ");
    append_unescaped(t.parts.value, gedcom7, sink);
  }
}

// Line `i`'s value joined with its CONC lines (directly) and CONT lines (the line break
// becoming one blank), into `out` as a line of at most `limit` bytes needs it (0: all of it).
void assemble(const GedcomIndex& index, const std::vector<Line>& lines, std::size_t i,
              std::string& out, std::size_t limit = 0) {
  ValueSink sink(out, limit);
  if (i == kNoLine) return;
  append_unescaped(lines[i].value, index.gedcom7, sink);
  for (std::size_t j = i + 1; j < lines.size() && lines[j].level > lines[i].level; ++j) {
    if (lines[j].level != lines[i].level + 1 || !lines[j].run) continue;
    if (index.vector_scans) {
      append_run<true>(index.text, lines[j].value, index.gedcom7, sink);
    } else {
      append_run<false>(index.text, lines[j].value, index.gedcom7, sink);
    }
  }
  sink.finish();
}

// True when a line directly below line `i` is a RESN that keeps it from the public.
bool restricted_by_resn(const std::vector<Line>& lines, std::size_t i) {
  for (std::size_t j = i + 1; j < lines.size() && lines[j].level > lines[i].level; ++j) {
    if (lines[j].level == lines[i].level + 1 && tag_meaning(lines[j].code).restricts &&
        restriction_hides(lines[j].value)) {
      return true;
    }
  }
  return false;
}

// Splits given names into the first and the others, the others joined by single blanks.
void split_given(std::string_view given, std::string& first, std::string& middle) {
  first.clear();
  middle.clear();
  std::size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < given.size()) {
    while (i < given.size() && blank(given[i])) ++i;
    const std::size_t start = i;
    while (i < given.size() && !blank(given[i])) ++i;
    if (i == start) break;
    const std::string_view word = given.substr(start, i - start);
    if (first.empty()) {
      first.assign(word);
    } else {
      if (!middle.empty()) middle += ' ';
      middle.append(word);
    }
  }
}

// split_given() without the copies, where its parts lie in `given` as they are: the first word,
// and the others when single blanks part them; false when they do not (then they are joined).
bool given_in_place(std::string_view given, std::string_view& first, std::string_view& middle) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  while (i < given.size() && blank(given[i])) ++i;
  const std::size_t start = i;
  while (i < given.size() && !blank(given[i])) ++i;
  first = given.substr(start, i - start);
  while (i < given.size() && blank(given[i])) ++i;
  const std::size_t rest = i;
  std::size_t end = i;  // past the last word
  while (i < given.size()) {
    if (!blank(given[i])) {
      end = ++i;
      continue;
    }
    std::size_t j = i;
    while (j < given.size() && blank(given[j])) ++j;
    if (j == given.size()) break;  // blanks at the end
    if (j - i != 1 || given[i] != ' ') return false;
    i = j;
  }
  middle = given.substr(rest, end - rest);
  return true;
}

// The longest a note line can show.
constexpr std::size_t kNoteLimit =
    std::max({kKvrLines[static_cast<std::size_t>(KvrLine::kBirthNote)].max_value,
              kKvrLines[static_cast<std::size_t>(KvrLine::kDeathNote)].max_value,
              kKvrLines[static_cast<std::size_t>(KvrLine::kBurialNote)].max_value,
              kKvrLines[static_cast<std::size_t>(KvrLine::kNote)].max_value});

// True when `v` has an at sign. Most values are shorter than 16 bytes: read in one load when
// the 16 bytes from their start lie in one page (which their first byte shows readable), the
// bytes past the value left out of the answer, instead of a call of memchr each.
__attribute__((no_sanitize_address)) bool has_at_sign(std::string_view v) {
  if (v.empty()) return false;
#ifdef __SSE2__
  constexpr std::uintptr_t kPage = 4096;
  if (v.size() <= 16 && (reinterpret_cast<std::uintptr_t>(v.data()) & (kPage - 1)) <= kPage - 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v.data()));
    const auto at =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('@'))));
    return (at & ((1u << v.size()) - 1)) != 0;
  }
#endif
  return v.find('@') != std::string_view::npos;
}

// True when line `i`'s value is its whole value as it is written: no at sign to unescape and no
// CONC or CONT line below it. Most values are, and the line writes such a value the same as
// the joining would give it (the joining keeps what the line shows: the tests and the fuzz
// target compare it with the whole value), so it is taken as it stands, without a copy; whether
// a run lies below a line was marked as the lines were read.
// The joining also drops what the line loses at its start (blanks, control characters), as a
// masked individual's SEX, whose first character is all that is written, does itself; a value
// that may begin so is joined all the same.
bool plain_value(const std::vector<Line>& lines, std::size_t i) {
  const std::string_view v = lines[i].value;
  if (v.empty()) return false;
  const auto lead = static_cast<unsigned char>(v[0]);
  if (lead <= 0x20 || lead == 0x7F || lead == 0xC2 || lead == 0xE2) return false;
  return !lines[i].has_run && !has_at_sign(v);
}

}  // namespace

void NoteTexts::read(std::uint32_t n) {
  std::call_once(done_[n], [this, n] {
    std::vector<Line> lines;
    read_record(index_, index_.notes[n], lines);
    assemble(index_, lines, 0, texts_[n], join_limit(kNoteLimit));
    restricted_[n] = restricted_by_resn(lines, 0) ? 1 : 0;
  });
}

const KvrValues& BlockBuilder::build(std::size_t i) {
  const RecordSpan& record = index_.individuals[i];
  read_record(index_, record, lines_, !general_, !general_ && index_.no_cr, general_);
  // Each view is emptied by the one call below that fills it, line or none, and only shown once
  // filled; the general path empties them all first.
  if (general_) views_ = KvrValues{};
  find_facts();
  views_[index_of(KvrLine::kId)] = ids_.of(i);
  [this]<std::size_t... F>(std::index_sequence<F...>) {
    (fill_fact<F>(), ...);
  }
  (std::make_index_sequence<kFactCount>());
  if (leave_out_restricted_) leave_out_restricted();
  const PersonFacts& p = index_.people[i];
  link(KvrLine::kFather, p.father);
  link(KvrLine::kMother, p.mother);
  link(KvrLine::kSpouse, p.spouse);
  return views_;
}

void BlockBuilder::find_facts() {
  std::memset(&facts_, 0xFF, sizeof facts_);  // kNoLine everywhere
  std::size_t under = kFactCount;  // the fact with parts whose first line the lines are below
  for (std::size_t j = 1; j < lines_.size(); ++j) {
    const Line& l = lines_[j];
    if (l.level == 1) {
      const auto f = static_cast<std::size_t>(tag_meaning(l.code).fact);
      under = kFactCount;
      if (f < kFactCount && facts_.line[f] == kNoLine) {
        facts_.line[f] = static_cast<std::uint32_t>(j);
        if (kHasParts[f]) under = f;
      }
    } else if (l.level == 2 && under < kFactCount) {
      const auto part = static_cast<std::size_t>(tag_meaning(l.code).part);
      if (part < kPartCount && facts_.part[under][part] == kNoLine) {
        facts_.part[under][part] = static_cast<std::uint32_t>(j);
      }
    }
  }
}

namespace {

std::size_t part_at(const std::array<std::uint32_t, kPartCount>& parts, FactPart part) {
  return parts[static_cast<std::size_t>(part)];
}

}  // namespace

// The lines fact F fills, as kFactLines says; each fact's own code, for the fields it has.
template <std::size_t F>
void BlockBuilder::fill_fact() {
  constexpr FactLines kLines = kFactLines[F];
  const std::size_t line = facts_.line[F];
  const auto& parts = facts_.part[F];
  if constexpr (kLines.name) {
    name(line, part_at(parts, FactPart::kGiven), part_at(parts, FactPart::kSurname));
  }
  if constexpr (kLines.value != kNoKvrLine) text(kLines.value, line);
  if constexpr (kLines.note_value != kNoKvrLine) note(kLines.note_value, line);
  if constexpr (kLines.date != kNoKvrLine) text(kLines.date, part_at(parts, FactPart::kDate));
  if constexpr (kLines.place != kNoKvrLine) text(kLines.place, part_at(parts, FactPart::kPlace));
  if constexpr (kLines.note != kNoKvrLine) {
    // A SNOTE stands in for the NOTE below an event only where there is none.
    const std::size_t n = part_at(parts, FactPart::kNote);
    note(kLines.note, n != kNoLine ? n : part_at(parts, FactPart::kSharedNote));
  }
}

// Left out once read, so that a warning about what they hold is given all the same.
void BlockBuilder::leave_out_restricted() {
  for (std::size_t f = 0; f < kFactCount; ++f) {
    const FactLines& lines = kFactLines[f];
    const std::size_t line = facts_.line[f];
    if (!lines.hidden_by_resn || line == kNoLine || !restricted_by_resn(lines_, line)) continue;
    for (const KvrLine l : {lines.value, lines.note_value, lines.date, lines.place, lines.note}) {
      if (l != kNoKvrLine) views_[index_of(l)] = {};
    }
  }
}

void BlockBuilder::text(KvrLine f, std::size_t line) {
  views_[index_of(f)] = {};
  sources_[index_of(f)] = line;
  if (line == kNoLine) return;
  if (!general_ && plain_value(lines_, line)) {
    views_[index_of(f)] = lines_[line].value;
    return;
  }
  std::string& out = values_[index_of(f)];
  assemble(index_, lines_, line, out, notes_.join_limit(kKvrLines[index_of(f)].max_value));
  views_[index_of(f)] = out;
}

// A note written in place, or the text of the NOTE record it points at; left out when
// restricted parts are and a RESN on the note or on its record says so.
void BlockBuilder::note(KvrLine f, std::size_t line) {
  views_[index_of(f)] = {};
  sources_[index_of(f)] = line;
  if (line == kNoLine) return;
  const bool hidden = leave_out_restricted_ && restricted_by_resn(lines_, line);
  std::string_view xref;
  if (!pointer_value(lines_[line].value, xref)) {
    if (!hidden) text(f, line);
    return;
  }
  if (xref == "VOID") return;
  const std::uint32_t n = index_.find(xref, RecordKind::kNote);
  if (n == kNone) {
    messages_.push_back(at_line(file_name_, lines_[line].number) + clipped(lines_[line].tag) +
                        " @" + clipped(xref) +
                        "@ is not the identifier of any note record; the note is left out");
    return;
  }
  if (hidden || (leave_out_restricted_ && notes_.restricted(n))) return;
  views_[index_of(f)] = notes_.text(n);
}

// The name of the NAME at `line`, its given names and surname from the GIVN at `givn` and the
// SURN at `surn` where the NAME's own lack them.
void BlockBuilder::name(std::size_t line, std::size_t givn, std::size_t surn) {
  for (const KvrLine f : {KvrLine::kSurname, KvrLine::kFirstName, KvrLine::kMiddleName}) {
    views_[index_of(f)] = {};
    sources_[index_of(f)] = line;
  }
  if (line == kNoLine) return;
  std::string_view v = lines_[line].value;
  if (general_ || !plain_value(lines_, line)) {
    assemble(index_, lines_, line, name_);
    v = name_;
  }
  std::string_view given = v;
  std::string_view surname;
  const std::size_t open = v.find('/');
  if (open != std::string_view::npos) {
    const std::size_t close = v.find('/', open + 1);
    surname =
        close == std::string_view::npos ? v.substr(open + 1) : v.substr(open + 1, close - open - 1);
    given = trim(v.substr(0, open));
    if (given.empty() && close != std::string_view::npos) given = trim(v.substr(close + 1));
  }
  if (givn != kNoLine && (open == std::string_view::npos || given.empty())) {
    assemble(index_, lines_, givn, given_);
    given = given_;
    sources_[index_of(KvrLine::kFirstName)] = sources_[index_of(KvrLine::kMiddleName)] = givn;
  }
  // Unless general, the parts are views of the value (of the text, or of name_ and given_),
  // which outlive the block, instead of copies.
  std::string& sur = values_[index_of(KvrLine::kSurname)];
  if (trim(surname).empty()) {
    assemble(index_, lines_, surn, sur,
             notes_.join_limit(kKvrLines[index_of(KvrLine::kSurname)].max_value));
    views_[index_of(KvrLine::kSurname)] = sur;
    sources_[index_of(KvrLine::kSurname)] = surn;
  } else if (general_) {
    sur.assign(surname);
    views_[index_of(KvrLine::kSurname)] = sur;
  } else {
    views_[index_of(KvrLine::kSurname)] = surname;
  }
  std::string_view first, middle;
  if (general_ || !given_in_place(given, first, middle)) {
    std::string& fn = values_[index_of(KvrLine::kFirstName)];
    std::string& mn = values_[index_of(KvrLine::kMiddleName)];
    split_given(given, fn, mn);
    first = fn;
    middle = mn;
  }
  views_[index_of(KvrLine::kFirstName)] = first;
  views_[index_of(KvrLine::kMiddleName)] = middle;
}

void BlockBuilder::link(KvrLine f, std::uint32_t person) {
  views_[index_of(f)] = person != kNone ? ids_.of(person) : std::string_view();
}

namespace {

// A value for a line of the section of `limit` bytes: line `line`'s as it stands when it is
// whole, else joined into `storage` as far as the line shows (0: all of it); empty for no line.
std::string_view section_value(const GedcomIndex& index, const std::vector<Line>& lines,
                               std::size_t line, std::size_t limit, bool general,
                               std::string& storage) {
  if (line == kNoLine) return {};
  if (!general && plain_value(lines, line)) return lines[line].value;
  assemble(index, lines, line, storage, limit);
  return storage;
}

constexpr std::size_t section_limit(KvrPersonLine l) {
  return format(l).max_value;
}
constexpr std::size_t section_limit(KvrFamilyLine l) {
  return format(l).max_value;
}

}  // namespace

bool BlockBuilder::section_values(SectionPersonValues& person) {
  const auto named = static_cast<std::size_t>(Fact::kName);
  const auto burial = static_cast<std::size_t>(Fact::kBurial);
  const std::size_t suffix = part_at(facts_.part[named], FactPart::kSuffix);
  const std::size_t nickname = part_at(facts_.part[named], FactPart::kNickname);
  std::size_t buried = part_at(facts_.part[burial], FactPart::kDate);
  if (suffix == kNoLine && nickname == kNoLine && buried == kNoLine) return false;
  // The burial date goes with the rest of the burial when a RESN hides it.
  if (buried != kNoLine && leave_out_restricted_ &&
      restricted_by_resn(lines_, facts_.line[burial])) {
    buried = kNoLine;
  }
  auto get = [this](std::size_t line, KvrPersonLine l, std::string& storage) {
    return section_value(index_, lines_, line, notes_.join_limit(section_limit(l)), general_,
                         storage);
  };
  person.name_suffix = get(suffix, KvrPersonLine::kNameSuffix, section_[0]);
  person.nickname = get(nickname, KvrPersonLine::kNickname, section_[1]);
  person.burial_date = get(buried, KvrPersonLine::kBurialDate, section_[2]);
  return !person.name_suffix.empty() || !person.nickname.empty() || !person.burial_date.empty();
}

std::string_view FamilyBuilder::value(std::size_t line, std::size_t limit, std::string& storage) {
  return section_value(index_, lines_, line, limit, general_, storage);
}

const FamilyFacts& FamilyBuilder::build(std::size_t f) {
  read_record(index_, index_.families[f], lines_, !general_, !general_ && index_.no_cr, general_);
  const FamilyLinks& links = index_.family_links[f];
  facts_.husband = links.husband;
  facts_.wife = links.wife;
  facts_.restricted = links.restricted;
  facts_.children.clear();
  std::size_t marriage = kNoLine, divorce = kNoLine;
  std::array<std::size_t, 3> parts{kNoLine, kNoLine,
                                   kNoLine};  // marriage date, place; divorce date
  FamilyPart under = FamilyPart::kNothing;
  for (std::size_t j = 1; j < lines_.size(); ++j) {
    const Line& l = lines_[j];
    if (l.level == 1) {
      under = FamilyPart::kNothing;
      const FamilyPart what = tag_meaning(l.code).family;
      if (what == FamilyPart::kChild) {
        std::string_view xref;
        if (!pointer_value(l.value, xref) || xref == "VOID") continue;
        const std::uint32_t child = index_.find(xref, RecordKind::kIndividual);
        if (child != kNone) facts_.children.push_back(child);
      } else if (what != FamilyPart::kNothing && !says_it_happened(l.value)) {
        continue;  // "1 DIV N": no divorce
      } else if (what == FamilyPart::kMarriage && marriage == kNoLine) {
        marriage = j;
        under = what;
      } else if (what == FamilyPart::kDivorce && divorce == kNoLine) {
        divorce = j;
        under = what;
      }
    } else if (l.level == 2 && under != FamilyPart::kNothing) {
      const FactPart part = tag_meaning(l.code).part;
      std::size_t* slot = nullptr;
      if (under == FamilyPart::kMarriage) {
        slot = part == FactPart::kDate ? &parts[0] : part == FactPart::kPlace ? &parts[1] : nullptr;
      } else if (part == FactPart::kDate) {
        slot = &parts[2];
      }
      if (slot != nullptr && *slot == kNoLine) *slot = j;
    }
  }
  if (leave_out_restricted_) {
    if (marriage != kNoLine && restricted_by_resn(lines_, marriage)) {
      marriage = kNoLine;
      parts[0] = parts[1] = kNoLine;
    }
    if (divorce != kNoLine && restricted_by_resn(lines_, divorce)) {
      divorce = kNoLine;
      parts[2] = kNoLine;
    }
  }
  // Each person once: a child who is a partner, or named twice, keeps the first naming, which
  // the section's reader would otherwise warn of. Sorted only when there are many, so that a
  // family of a million CHIL lines takes no square of them.
  auto& kids = facts_.children;
  auto partner = [this](std::uint32_t c) { return c == facts_.husband || c == facts_.wife; };
  if (kids.size() <= 16) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < kids.size(); ++k) {
      if (partner(kids[k]) ||
          std::find(kids.begin(), kids.begin() + static_cast<std::ptrdiff_t>(kept), kids[k]) !=
              kids.begin() + static_cast<std::ptrdiff_t>(kept)) {
        continue;
      }
      kids[kept++] = kids[k];
    }
    kids.resize(kept);
  } else {
    sorted_ = kids;
    std::sort(sorted_.begin(), sorted_.end());
    std::vector<unsigned char> taken(sorted_.size(), 0);
    std::size_t kept = 0;
    for (const std::uint32_t c : kids) {
      const auto at = static_cast<std::size_t>(std::lower_bound(sorted_.begin(), sorted_.end(), c) -
                                               sorted_.begin());
      if (partner(c) || taken[at] != 0) continue;
      taken[at] = 1;
      kids[kept++] = c;
    }
    kids.resize(kept);
  }
  facts_.marriage_date = value(parts[0], section_limit(KvrFamilyLine::kMarriageDate), values_[0]);
  facts_.marriage_place = value(parts[1], section_limit(KvrFamilyLine::kMarriagePlace), values_[1]);
  facts_.divorced = divorce != kNoLine;
  facts_.divorce_date = value(parts[2], section_limit(KvrFamilyLine::kDivorceDate), values_[2]);
  return facts_;
}

}  // namespace genlist::import
