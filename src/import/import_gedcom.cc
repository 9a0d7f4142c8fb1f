// The conversion: detect and decode the character set, index the records, then write each
// individual's block straight from its lines, reusing one set of buffers for all of them.
#include "import/import_gedcom.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "import/charset.h"
#include "import/gedcom_index.h"
#include "import/gedcom_line.h"
#include "import/kvr_block.h"
#include "import/line_scanner.h"
#include "import/parallel.h"
#include "import/restriction.h"
#include "import/unicode_text.h"
#include "import/written_ids.h"

namespace genlist::import {

namespace {

constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

// One line of the record being written, at the level it is read at; or, for `run`, the CONC
// and CONT lines that follow one another at one level, `value` then spanning them all in the
// text. A value split over ten million CONC lines took a gigabyte as one entry a line, against
// 90 MB for the file.
struct Line {
  int level = 0;
  bool run = false;
  std::string_view tag, value;
  std::uint64_t code = 0;
  std::uint64_t number = 0;
};

bool continues(std::uint64_t code) {
  return code == tag_code("CONC") || code == tag_code("CONT");
}

std::string_view trim(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

// The lines of one record, read again with the first pass's rules (broken lines skipped,
// level jumps taken one level down), so both passes see the same structure.
void read_record(std::string_view text, const RecordSpan& record, std::vector<Line>& lines) {
  lines.clear();
  // The scanner ends at the record's end, so its line-end searches never run past it.
  LineScanner scan(text.substr(0, static_cast<std::size_t>(record.end)),
                   static_cast<std::size_t>(record.begin), record.line);
  std::string_view raw;
  GedcomLine l;
  int previous = 0;
  while (scan.next(raw)) {
    if (parse_gedcom_line(raw, l) != LineKind::kLine) continue;
    const int level = lines.empty() ? 0 : clamp_level(previous, l.level);
    previous = level;
    if (level > 0 && continues(l.code)) {
      Line& last = lines.back();
      if (last.run && last.level == level) {
        last.value =
            std::string_view(last.value.data(),
                             static_cast<std::size_t>(raw.data() + raw.size() - last.value.data()));
      } else {
        lines.push_back(Line{level, true, l.tag, raw, 0, scan.line_number()});
      }
      continue;
    }
    lines.push_back(Line{level, false, l.tag, l.value, l.code, scan.line_number()});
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

// The text of each NOTE record, joined once however many link to it, as a note line needs it.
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

class NoteTexts {
 public:
  // `whole_values`: every value is joined whole (see ImportOptions).
  NoteTexts(const GedcomIndex& index, bool whole_values)
      : index_(index),
        whole_values_(whole_values),
        texts_(index.notes.size()),
        done_(std::make_unique<std::once_flag[]>(index.notes.size())) {}

  // The text of note record `n`; safe from several threads.
  std::string_view text(std::uint32_t n) {
    read(n);
    return texts_[n];
  }

  // True when a RESN of note record `n` keeps it from the public; safe from several threads.
  bool restricted(std::uint32_t n) {
    read(n);
    return restricted_[n] != 0;
  }

  // How far a value for a line of `line_limit` bytes is joined (0: whole).
  std::size_t join_limit(std::size_t line_limit) const { return whole_values_ ? 0 : line_limit; }

 private:
  static constexpr std::size_t kNoteLimit =
      std::max({kKvrLines[static_cast<std::size_t>(KvrLine::kBirthNote)].max_value,
                kKvrLines[static_cast<std::size_t>(KvrLine::kDeathNote)].max_value,
                kKvrLines[static_cast<std::size_t>(KvrLine::kBurialNote)].max_value,
                kKvrLines[static_cast<std::size_t>(KvrLine::kNote)].max_value});
  // Reads note record `n` the first time it is asked for, once for all threads.
  void read(std::uint32_t n) {
    std::call_once(done_[n], [this, n] {
      std::vector<Line> lines;
      read_record(index_.text, index_.notes[n], lines);
      assemble(index_.text, lines, 0, index_.gedcom7, texts_[n], join_limit(kNoteLimit));
      restricted_[n] = restricted_by_resn(lines, 0) ? 1 : 0;
    });
  }

  const GedcomIndex& index_;
  bool whole_values_;
  std::vector<std::string> texts_;
  // Bytes rather than bits, since threads set neighbouring ones.
  std::vector<unsigned char> restricted_ = std::vector<unsigned char>(texts_.size());
  std::unique_ptr<std::once_flag[]> done_;
};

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

// Who and what is written masked.
struct Masking {
  // Individuals written masked, by index; empty when none is.
  std::vector<bool> people;
  // Events, attributes and notes whose own RESN says privacy or confidential are left out.
  bool restricted_parts = false;
  // For each individual the number of the identifier written in place of their own, or 0 for
  // their own; empty when every individual keeps theirs.
  std::vector<std::uint32_t> substitutes;
};

// The identifiers files usually have. Any other may say something of the person
// (@I_John_Smith_born_1990_in_Leeds@), so a masked person's is not published.
bool usual_identifier(std::string_view xref) {
  return !xref.empty() && xref.size() <= 20 && std::all_of(xref.begin(), xref.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

// The identifier written in place of another, from its number.
std::string substitute_name(std::uint32_t number) {
  return "L" + std::to_string(number);
}

// Numbers the unusual identifiers of the masked people in file order, skipping every name a
// record of the file has, so a link never leads to another record. (An identifier written
// otherwise than it is spelt has a "_" where the file has a blank, so it is no such name.)
std::vector<std::uint32_t> number_substitutes(const GedcomIndex& index,
                                              const std::vector<bool>& masked) {
  std::vector<std::uint32_t> numbers;
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < masked.size(); ++i) {
    const std::string_view xref = index.xref_of(index.individuals[i]);
    if (!masked[i] || xref.empty() || usual_identifier(xref)) continue;
    if (numbers.empty()) numbers.resize(masked.size());
    do {
      ++next;
    } while (index.by_xref.find(substitute_name(next),
                                [&index](std::uint32_t v) { return index.key_of(v); }) != kNone);
    numbers[i] = next;
  }
  return numbers;
}

// The first character of a value, outer blanks aside: all a masked person's SEX keeps.
std::string_view first_character(std::string_view v) {
  const std::size_t b = v.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto lead = static_cast<unsigned char>(v[b]);
  const std::size_t size = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return v.substr(b, size);
}

// Everything the writing pass reuses from one individual to the next.
class BlockBuilder {
 public:
  // Warnings go to `messages`, for the caller to report in file order.
  BlockBuilder(const GedcomIndex& index, const WrittenIds& ids, NoteTexts& notes,
               std::string_view file_name, std::vector<std::string>& messages,
               bool leave_out_restricted)
      : index_(index),
        ids_(ids),
        notes_(notes),
        file_name_(file_name),
        messages_(messages),
        leave_out_restricted_(leave_out_restricted) {}

  // Fills values_ for individual `i` and returns views of them.
  const KvrValues& build(std::size_t i) {
    const RecordSpan& record = index_.individuals[i];
    read_record(index_.text, record, lines_);
    for (auto& v : values_) v.clear();
    for (auto& v : views_) v = {};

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
    text(KvrLine::kBirthDate, child(lines_, first[kBirth], tag_code("DATE")));
    text(KvrLine::kBirthPlace, child(lines_, first[kBirth], tag_code("PLAC")));
    note(KvrLine::kBirthNote, event_note(first[kBirth]));
    text(KvrLine::kDeathDate, child(lines_, first[kDeath], tag_code("DATE")));
    text(KvrLine::kDeathPlace, child(lines_, first[kDeath], tag_code("PLAC")));
    note(KvrLine::kDeathNote, event_note(first[kDeath]));
    text(KvrLine::kBurialPlace, child(lines_, first[kBurial], tag_code("PLAC")));
    note(KvrLine::kBurialNote, event_note(first[kBurial]));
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

  // Line number of the individual's level-0 line, for messages.
  std::uint64_t record_line() const { return lines_.empty() ? 0 : lines_[0].number; }

 private:
  static std::size_t index_of(KvrLine f) { return static_cast<std::size_t>(f); }

  void text(KvrLine f, std::size_t line) {
    if (line == kNoLine) return;
    std::string& out = values_[index_of(f)];
    assemble(index_.text, lines_, line, index_.gedcom7, out,
             notes_.join_limit(kKvrLines[index_of(f)].max_value));
    views_[index_of(f)] = out;
  }

  // The NOTE (or SNOTE) directly below an event, or kNoLine.
  std::size_t event_note(std::size_t event) const {
    const std::size_t n = child(lines_, event, tag_code("NOTE"));
    return n != kNoLine ? n : child(lines_, event, tag_code("SNOTE"));
  }

  // A note written in place, or the text of the NOTE record it points at; left out when
  // restricted parts are and a RESN on the note or on its record says so.
  void note(KvrLine f, std::size_t line) {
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

  void name(std::size_t line) {
    if (line == kNoLine) return;
    assemble(index_.text, lines_, line, index_.gedcom7, name_);
    const std::string_view v = name_;
    std::string_view given = v;
    std::string_view surname;
    const std::size_t open = v.find('/');
    if (open != std::string_view::npos) {
      const std::size_t close = v.find('/', open + 1);
      surname = close == std::string_view::npos ? v.substr(open + 1)
                                                : v.substr(open + 1, close - open - 1);
      given = trim(v.substr(0, open));
      if (given.empty() && close != std::string_view::npos) given = trim(v.substr(close + 1));
    }
    const std::size_t givn = child(lines_, line, tag_code("GIVN"));
    if (givn != kNoLine && (open == std::string_view::npos || given.empty())) {
      assemble(index_.text, lines_, givn, index_.gedcom7, given_);
      given = given_;
    }
    std::string& sur = values_[index_of(KvrLine::kSurname)];
    if (trim(surname).empty()) {
      assemble(index_.text, lines_, child(lines_, line, tag_code("SURN")), index_.gedcom7, sur,
               notes_.join_limit(kKvrLines[index_of(KvrLine::kSurname)].max_value));
    } else {
      sur.assign(surname);
    }
    views_[index_of(KvrLine::kSurname)] = sur;
    std::string& fn = values_[index_of(KvrLine::kFirstName)];
    std::string& mn = values_[index_of(KvrLine::kMiddleName)];
    split_given(given, fn, mn);
    views_[index_of(KvrLine::kFirstName)] = fn;
    views_[index_of(KvrLine::kMiddleName)] = mn;
  }

  void link(KvrLine f, std::uint32_t person) {
    if (person != kNone) views_[index_of(f)] = ids_.of(person);
  }

  const GedcomIndex& index_;
  const WrittenIds& ids_;
  NoteTexts& notes_;
  std::string_view file_name_;
  std::vector<std::string>& messages_;
  bool leave_out_restricted_;
  std::vector<Line> lines_;
  std::array<std::string, kKvrLineCount> values_;
  KvrValues views_;
  std::string name_, given_;
};

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// What writing a run of blocks gave: its warnings in file order and its counts.
struct RangeResult {
  std::vector<std::string> messages;
  std::size_t individuals = 0, values_cut = 0, links_dropped = 0;
};

// Writes the blocks of individuals [begin, end).
void write_range(const GedcomIndex& index, const WrittenIds& ids, NoteTexts& notes,
                 std::string_view file_name, const Masking& masking, std::size_t begin,
                 std::size_t end, Writer& out, RangeResult& r) {
  BlockBuilder builder(index, ids, notes, file_name, r.messages, masking.restricted_parts);
  const std::vector<bool>& masked = masking.people;
  std::string scratch;
  KvrValues shown, instead;
  std::array<std::string, 4> names;  // of `instead`
  for (std::size_t i = begin; i < end; ++i) {
    const KvrValues& values = builder.build(i);
    const bool hide = !masked.empty() && masked[i];
    const KvrValues* written = &values;
    if (hide) {
      shown = values;
      shown[static_cast<std::size_t>(KvrLine::kSex)] =
          first_character(values[static_cast<std::size_t>(KvrLine::kSex)]);
      written = &shown;
    }
    const KvrValues* substitutes = nullptr;
    if (!masking.substitutes.empty()) {
      const PersonFacts& p = index.people[i];
      const std::pair<KvrLine, std::uint32_t> linked[] = {
          {KvrLine::kId, static_cast<std::uint32_t>(i)},
          {KvrLine::kFather, p.father},
          {KvrLine::kMother, p.mother},
          {KvrLine::kSpouse, p.spouse}};
      instead = {};
      for (std::size_t k = 0; k < names.size(); ++k) {
        const auto [field, person] = linked[k];
        if (person == kNone || masking.substitutes[person] == 0) continue;
        names[k] = substitute_name(masking.substitutes[person]);
        instead[static_cast<std::size_t>(field)] = names[k];
        substitutes = &instead;
      }
    }
    const BlockChanges changes = write_block(*written, hide, out, scratch, substitutes);
    r.values_cut += changes.cut;
    r.links_dropped += changes.dropped;
    if (changes.id_dropped) {
      const std::size_t max = kKvrLines[0].max_value;
      r.messages.push_back(at_line(file_name, builder.record_line()) + "the identifier @" +
                           clipped(values[0]) + "@ is longer than " + std::to_string(max) +
                           (values[0].size() > max ? " bytes" : " bytes as HTML text") +
                           "; the individual is written without one");
    }
    ++r.individuals;
  }
}

// Individuals per batch: big enough that a thread's start is nothing beside its work, small
// enough that the batches of one round take a few megabytes.
constexpr std::size_t kBatch = 4096;

}  // namespace

ImportResult import_gedcom(std::string_view bytes, std::string_view file_name, Writer& out,
                           Diagnostics& diag, const ImportOptions& options,
                           const ReleaseInput& release) {
  ImportResult result;
  unsigned threads = options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
  threads = std::min(threads, 8u);
  const Detection how = detect_charset(bytes);
  if (how.utf32) {
    diag.error(std::string(file_name) + ": UTF-32 is not supported; save the file as UTF-8");
    return result;
  }
  DecodeStats stats;
  // Holds the decoded text when it is not the input itself; `text` views one or the other.
  std::string storage;  // cppcheck-suppress variableScope
  std::string_view text;
  try {
    text = decode_text(bytes, how, stats, storage, release, std::size_t{1} << 24, threads);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    // The system's converter lacks this character set: nothing sensible can be written.
    diag.error(std::string(file_name) + ": cannot decode " +
               std::string(charset_name(how.charset)) + ": " + e.what());
    return result;
  }

  GedcomIndex index;
  if (!build_index(text, file_name, diag, index, threads, options.min_part_bytes)) {
    diag.finish_warnings();
    return result;
  }
  const std::string note = detection_note(how);
  if (!note.empty()) diag.warning(std::string(file_name) + ": " + note);
  const std::string unreadable =
      " could not be read as " + std::string(charset_name(how.charset)) + " and became U+FFFD";
  std::size_t named = 0;  // replacements a line's warning has told of
  for (const ReplacedLine& r : stats.lines) {
    diag.warning(at_line(file_name, r.line) +
                 counted(r.count, "byte or sequence", "bytes or sequences") + unreadable);
    named += r.count;
  }
  if (stats.replaced > named) {
    diag.warning(std::string(file_name) + ": " +
                 counted(stats.replaced - named,
                         named == 0 ? "byte or sequence" : "more byte or sequence",
                         named == 0 ? "bytes or sequences" : "more bytes or sequences") +
                 unreadable);
  }
  result.links_dropped = index.broken_links;
  result.no_trailer = !index.has_trailer;
  const WrittenIds ids(index, file_name, diag);

  Masking masking;
  if (options.privacy) {
    result.privacy = true;
    masking.restricted_parts = true;
    const std::vector<Privacy> verdicts = decide_privacy(index, *options.privacy, threads);
    std::vector<bool>& masked = masking.people;
    masked.resize(verdicts.size());
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
      masked[i] = is_masked(verdicts[i]);
      if (verdicts[i] == Privacy::kRestricted) {
        ++result.masked_restricted;
      } else if (masked[i]) {
        ++result.masked_living;
      }
    }
    masking.substitutes = number_substitutes(index, masked);
  }

  auto take = [&](const RangeResult& r) {
    for (const std::string& m : r.messages) diag.warning(m);
    result.individuals += r.individuals;
    result.values_cut += r.values_cut;
    result.links_dropped += r.links_dropped;
  };
  const std::size_t n = index.individuals.size();
  NoteTexts notes(index, options.whole_values);
  if (threads <= 1 || n < 2 * kBatch) {
    for (std::size_t begin = 0; begin < n; begin += kBatch) {
      RangeResult r;
      write_range(index, ids, notes, file_name, masking, begin, std::min(n, begin + kBatch), out,
                  r);
      take(r);
    }
  } else {
    // Blocks are built by several threads, one batch each per round, and written in file
    // order with their warnings. On a million individuals this took the writing from 2.6 s to
    // 0.5 s; the output is the same bytes as one thread gives.
    std::vector<std::unique_ptr<Writer>> parts(threads);
    std::vector<RangeResult> results(threads);
    for (std::size_t round = 0; round < n; round += threads * kBatch) {
      std::vector<Task> workers(threads);
      unsigned started = 0;
      for (; started < threads; ++started) {
        const unsigned t = started;
        const std::size_t begin = round + t * kBatch;
        if (begin >= n) break;
        results[t] = RangeResult{};
        parts[t] = std::make_unique<Writer>();
        workers[t].start([&, t, begin] {
          write_range(index, ids, notes, file_name, masking, begin, std::min(n, begin + kBatch),
                      *parts[t], results[t]);
        });
      }
      for (unsigned t = 0; t < started; ++t) {
        workers[t].join();
        out.put(parts[t]->str());
        parts[t].reset();
        take(results[t]);
      }
    }
  }
  write_end_of_data(out);
  diag.finish_warnings();
  result.ok = true;
  return result;
}

std::string summary_line(std::string_view file_name, std::string_view output_name,
                         const ImportResult& result, std::size_t warnings) {
  std::string masked;
  if (result.privacy) {
    masked = ", " + std::to_string(result.masked_living + result.masked_restricted) +
             " of them masked (" + std::to_string(result.masked_living) + " presumed living, " +
             std::to_string(result.masked_restricted) + " marked private)";
  }
  return std::string(file_name) + ": " + counted(result.individuals, "individual", "individuals") +
         " written to " + std::string(output_name) + masked + "; " +
         counted(result.values_cut, "value", "values") + " cut, " +
         counted(result.links_dropped, "link", "links") + " dropped, " +
         counted(warnings, "warning", "warnings") +
         (result.no_trailer ? "; the file may have been cut short (it has no 0 TRLR)" : "");
}

}  // namespace genlist::import
