// The writing pass's reading of one individual: its lines read again as the first pass read
// them, the first line of each tag it maps, and values joined only as far as their line shows.
#include "import/block_builder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "import/gedcom_line.h"
#include "import/lf_line_scanner.h"
#include "import/line_scanner.h"
#include "import/restriction.h"
#include "import/unicode_text.h"

namespace genlist::import {

namespace {

constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

using Line = RecordLine;

bool continues(std::uint64_t code) {
  return code == tag_code("CONC") || code == tag_code("CONT");
}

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

// The lines `scan` hands out, as read_record() reads them. Inlined there by force: with the
// call of line_above() in it the compiler stopped doing so, and every record paid for a call
// (docs/performance.md, genlist-import on hostile files).
template <class Scanner>
[[gnu::always_inline]] inline void read_lines(Scanner& scan, std::vector<Line>& lines,
                                              bool skip_first) {
  std::string_view raw;
  int previous = 0;
  LastAtLevel last_at;
  if (skip_first && scan.next(raw)) {
    lines.push_back(Line{0, false, false, {}, {}, 0, scan.line_number()});
  }
  while (scan.next(raw)) {
    // The usual line's parts stay in registers: read through a view of `l` that the general
    // reading was handed as well, they went to the stack as eight-byte stores and came back as
    // sixteen-byte loads, which the processor cannot forward from those stores, and the stalls
    // were a third of this reading (perf, a million individuals on one thread).
    GedcomLine l;
    if (!read_usual_line(raw, l)) {
      GedcomLine general;
      if (parse_gedcom_line_general(raw, general) != LineKind::kLine) continue;
      l = general;
    }
    const int level = lines.empty() ? 0 : clamp_level(previous, l.level);
    previous = level;
    if (level > 0 && continues(l.code)) {
      Line& last = lines.back();
      if (last.run && last.level == level) {
        last.value =
            std::string_view(last.value.data(),
                             static_cast<std::size_t>(raw.data() + raw.size() - last.value.data()));
      } else {
        // The line it continues is the last one above its level: most often the last line.
        std::size_t above = lines.size() - 1;
        if (lines[above].level >= level) above = line_above(lines, level, last_at);
        lines[above].has_run = true;
        lines.push_back(Line{level, true, false, l.tag, raw, 0, scan.line_number()});
      }
      continue;
    }
    // Filled in place, field by field: a whole Line built first was copied sixteen bytes at a
    // time from its narrower stores, which the processor cannot forward.
    Line& line = lines.emplace_back();
    line.level = level;
    line.tag = l.tag;
    line.value = l.value;
    line.code = l.code;
    line.number = scan.line_number();
  }
}

// The lines of one record, read again with the first pass's rules (broken lines skipped,
// level jumps taken one level down), so both passes see the same structure. With `skip_first`
// the record's level-0 line, which the first pass read and nothing here reads again, is not
// taken apart: an identifier makes it the longest line to read (1,218 to 1,201 million
// instructions, callgrind, 100,000 individuals on one thread).
// Without a CR in the text, its line feeds are found 64 bytes at a time (LfLineScanner).
void read_record(std::string_view text, const RecordSpan& record, std::vector<Line>& lines,
                 bool skip_first = false, bool no_cr = false) {
  lines.clear();
  // The scanner ends at the record's end, so its line-end searches never run past it.
  const auto begin = static_cast<std::size_t>(record.begin);
  const auto end = static_cast<std::size_t>(record.end);
  if (no_cr) {
    LfLineScanner scan(text, begin, record.line, end);
    read_lines(scan, lines, skip_first);
  } else {
    LineScanner scan(text.substr(0, end), begin, record.line);
    read_lines(scan, lines, skip_first);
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
// next. A note of 1 MB linked from thousands of people, each joining all of it, took 24 s.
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

// The first line directly below line `i` with this tag, or kNoLine.
std::size_t child(const std::vector<Line>& lines, std::size_t i, std::uint64_t code) {
  if (i == kNoLine) return kNoLine;
  for (std::size_t j = i + 1; j < lines.size() && lines[j].level > lines[i].level; ++j) {
    if (lines[j].level == lines[i].level + 1 && lines[j].code == code) return j;
  }
  return kNoLine;
}

// The first DATE, PLAC and NOTE (or, without a NOTE, SNOTE) lines directly below event line `i`.
struct EventLines {
  std::size_t date = kNoLine, place = kNoLine, note = kNoLine;
};

// Found in one look through the event's lines instead of one for each tag: 1,058 to 1,039 million
// instructions (callgrind, 100,000 individuals on one thread).
EventLines event_lines(const std::vector<Line>& lines, std::size_t i) {
  EventLines e;
  if (i == kNoLine) return e;
  std::size_t snote = kNoLine;
  for (std::size_t j = i + 1; j < lines.size() && lines[j].level > lines[i].level; ++j) {
    if (lines[j].level != lines[i].level + 1) continue;
    std::size_t* slot = nullptr;
    switch (lines[j].code) {
      case tag_code("DATE"):
        slot = &e.date;
        break;
      case tag_code("PLAC"):
        slot = &e.place;
        break;
      case tag_code("NOTE"):
        slot = &e.note;
        break;
      case tag_code("SNOTE"):
        slot = &snote;
        break;
      default:
        break;
    }
    if (slot != nullptr && *slot == kNoLine) *slot = j;
  }
  if (e.note == kNoLine) e.note = snote;
  return e;
}

// Line `i`'s value joined with its CONC lines (directly) and CONT lines (the line break
// becoming one blank), into `out` as a line of at most `limit` bytes needs it (0: all of it).
void assemble(std::string_view text, const std::vector<Line>& lines, std::size_t i, bool gedcom7,
              std::string& out, std::size_t limit = 0) {
  ValueSink sink(out, limit);
  if (i == kNoLine) return;
  append_unescaped(lines[i].value, gedcom7, sink);
  for (std::size_t j = i + 1; j < lines.size() && lines[j].level > lines[i].level; ++j) {
    if (lines[j].level != lines[i].level + 1 || !lines[j].run) continue;
    const std::string_view run = lines[j].value;
    const auto begin = static_cast<std::size_t>(run.data() - text.data());
    LineScanner scan(text.substr(0, begin + run.size()), begin);
    std::string_view raw;
    GedcomLine l;
    while (scan.next(raw)) {
      // Every line that reads in the run is one of its CONC or CONT lines.
      if (parse_gedcom_line(raw, l) != LineKind::kLine) continue;
      if (l.code == tag_code("CONT")) sink.append(" ");
      append_unescaped(l.value, gedcom7, sink);
    }
  }
  sink.finish();
}

// True when a line directly below line `i` is a RESN that keeps it from the public.
bool restricted_by_resn(const std::vector<Line>& lines, std::size_t i) {
  for (std::size_t j = i + 1; j < lines.size() && lines[j].level > lines[i].level; ++j) {
    if (lines[j].level == lines[i].level + 1 && lines[j].code == tag_code("RESN") &&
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
// bytes past the value left out of the answer, instead of a call of memchr each: 1,130 to 1,119
// million instructions (callgrind, 100,000 individuals on one thread).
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
// target compare it with the whole value), so it is taken as it stands, without a copy. Joining
// every value took 12% of a run on one thread. Whether a run lies below a line is marked as the
// lines are read, instead of looking through the line's children: 1,152 to 1,138 million
// instructions (callgrind, 100,000 individuals on one thread).
// The joining also drops what the line loses at its start (blanks, control characters), which a
// masked individual's SEX, whose first character is all that is written, would otherwise keep;
// so a value that may begin so is joined.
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
    read_record(index_.text, index_.notes[n], lines);
    assemble(index_.text, lines, 0, index_.gedcom7, texts_[n], join_limit(kNoteLimit));
    restricted_[n] = restricted_by_resn(lines, 0) ? 1 : 0;
  });
}

const KvrValues& BlockBuilder::build(std::size_t i) {
  const RecordSpan& record = index_.individuals[i];
  read_record(index_.text, record, lines_, !general_, !general_ && index_.no_cr);
  // Every value of values_ is emptied where it is filled, and only shown once filled: emptying
  // them all for each block took 12 million instructions of 100,000 individuals (callgrind).
  // Each view is emptied by the one call below that fills it, line or none: emptied all at
  // once, as the general path still does, they took a string instruction whose start was 1.3%
  // of a million individuals' run on one thread (perf); the run went from 0.706 s to 0.699 s
  // (alternating medians of 11).
  if (general_) views_ = KvrValues{};

  enum Tag : std::size_t {
    kName,
    kSex,
    kBirth,
    kDeath,
    kBurial,
    kEduc,
    kOccu,
    kReli,
    kNote,
    kTags
  };
  std::array<std::size_t, kTags> first;
  first.fill(kNoLine);
  for (std::size_t j = 1; j < lines_.size(); ++j) {
    if (lines_[j].level != 1) continue;
    std::size_t t = kTags;
    switch (lines_[j].code) {
      case tag_code("NAME"):
        t = kName;
        break;
      case tag_code("SEX"):
        t = kSex;
        break;
      case tag_code("BIRT"):
        t = kBirth;
        break;
      case tag_code("DEAT"):
        t = kDeath;
        break;
      case tag_code("BURI"):
        t = kBurial;
        break;
      case tag_code("EDUC"):
        t = kEduc;
        break;
      case tag_code("OCCU"):
        t = kOccu;
        break;
      case tag_code("RELI"):
        t = kReli;
        break;
      case tag_code("NOTE"):
      case tag_code("SNOTE"):
        t = kNote;
        break;
      default:
        break;
    }
    if (t != kTags && first[t] == kNoLine) first[t] = j;
  }

  views_[index_of(KvrLine::kId)] = ids_.of(i);
  name(first[kName]);
  text(KvrLine::kSex, first[kSex]);
  const EventLines birth = event_lines(lines_, first[kBirth]);
  text(KvrLine::kBirthDate, birth.date);
  text(KvrLine::kBirthPlace, birth.place);
  note(KvrLine::kBirthNote, birth.note);
  const EventLines death = event_lines(lines_, first[kDeath]);
  text(KvrLine::kDeathDate, death.date);
  text(KvrLine::kDeathPlace, death.place);
  note(KvrLine::kDeathNote, death.note);
  const EventLines burial = event_lines(lines_, first[kBurial]);
  text(KvrLine::kBurialPlace, burial.place);
  note(KvrLine::kBurialNote, burial.note);
  text(KvrLine::kEducation, first[kEduc]);
  text(KvrLine::kOccupation, first[kOccu]);
  text(KvrLine::kReligion, first[kReli]);
  note(KvrLine::kNote, first[kNote]);
  if (leave_out_restricted_) {
    // Left out once read, so that a warning about what they hold is given all the same.
    struct Part {
      Tag tag;
      KvrLine first, last;
    };
    static constexpr Part kParts[] = {
        {kBirth, KvrLine::kBirthDate, KvrLine::kBirthNote},
        {kDeath, KvrLine::kDeathDate, KvrLine::kDeathNote},
        {kBurial, KvrLine::kBurialPlace, KvrLine::kBurialNote},
        {kEduc, KvrLine::kEducation, KvrLine::kEducation},
        {kOccu, KvrLine::kOccupation, KvrLine::kOccupation},
        {kReli, KvrLine::kReligion, KvrLine::kReligion},
    };
    for (const Part& part : kParts) {
      if (first[part.tag] == kNoLine || !restricted_by_resn(lines_, first[part.tag])) continue;
      for (std::size_t f = index_of(part.first); f <= index_of(part.last); ++f) views_[f] = {};
    }
  }

  const PersonFacts& p = index_.people[i];
  link(KvrLine::kFather, p.father);
  link(KvrLine::kMother, p.mother);
  link(KvrLine::kSpouse, p.spouse);
  return views_;
}

void BlockBuilder::text(KvrLine f, std::size_t line) {
  views_[index_of(f)] = {};
  if (line == kNoLine) return;
  if (!general_ && plain_value(lines_, line)) {
    views_[index_of(f)] = lines_[line].value;
    return;
  }
  std::string& out = values_[index_of(f)];
  assemble(index_.text, lines_, line, index_.gedcom7, out,
           notes_.join_limit(kKvrLines[index_of(f)].max_value));
  views_[index_of(f)] = out;
}

// A note written in place, or the text of the NOTE record it points at; left out when
// restricted parts are and a RESN on the note or on its record says so.
void BlockBuilder::note(KvrLine f, std::size_t line) {
  views_[index_of(f)] = {};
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

void BlockBuilder::name(std::size_t line) {
  for (const KvrLine f : {KvrLine::kSurname, KvrLine::kFirstName, KvrLine::kMiddleName}) {
    views_[index_of(f)] = {};
  }
  if (line == kNoLine) return;
  std::string_view v = lines_[line].value;
  if (general_ || !plain_value(lines_, line)) {
    assemble(index_.text, lines_, line, index_.gedcom7, name_);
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
  const std::size_t givn = child(lines_, line, tag_code("GIVN"));
  if (givn != kNoLine && (open == std::string_view::npos || given.empty())) {
    assemble(index_.text, lines_, givn, index_.gedcom7, given_);
    given = given_;
  }
  // Unless general, the parts are views of the value (of the text, or of name_ and given_),
  // which outlive the block, instead of copies: 822 to 811 million instructions (callgrind,
  // 100,000 individuals on one thread), 0.703 s to 0.692 s for a million (alternating medians
  // of 11).
  std::string& sur = values_[index_of(KvrLine::kSurname)];
  if (trim(surname).empty()) {
    assemble(index_.text, lines_, child(lines_, line, tag_code("SURN")), index_.gedcom7, sur,
             notes_.join_limit(kKvrLines[index_of(KvrLine::kSurname)].max_value));
    views_[index_of(KvrLine::kSurname)] = sur;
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

}  // namespace genlist::import
