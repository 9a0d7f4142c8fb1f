// The linked entries. Text from the data file is HTML already and goes in as it is; anchors and
// links are built from identifiers of safe characters or from record numbers, and files' names
// of letters, digits and '-', so no attribute value needs escaping.
#include "genlist/linked_entries.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/cpu_features.h"
#include "common/kvr_format.h"
#include "genlist/huge_array.h"
#include "genlist/page_charset.h"
#include "genlist/record_lines.h"

namespace genlist {

Parents parents_of(const FamilyLinks& links, const SectionLinks& section, std::size_t n) {
  const FamilyLinks::Family& family = links.family(n);
  Parents p{family.father, family.mother};
  // Parents the record's lines do not reach come from the first family naming it as a child.
  if (const std::uint32_t f = section.parents(n); f != SectionLinks::kNoFamily) {
    if (!FamilyLinks::is_record(p.father) && section.husband(f) != SectionLinks::kNoRecord) {
      p.father = section.husband(f);
    }
    if (!FamilyLinks::is_record(p.mother) && section.wife(f) != SectionLinks::kNoRecord) {
      p.mother = section.wife(f);
    }
  }
  return p;
}

namespace {

// Where the entries of one pass are written in file order before they go to the page in page
// order: pieces of memory filled one after another, each entry whole in one piece, kept from one
// pass to the next, since one buffer doubled as it filled took more memory and time
// (docs/performance.md, "The linked page beside the listing").
class EntryBuffer {
 public:
  // Room for `size` bytes, to be written and handed back with commit().
  char* reserve(std::size_t size) {
    if (size > static_cast<std::size_t>(end_ - at_)) next_piece(size);
    return at_;
  }
  void commit(char* end) { at_ = end; }
  // Empties it, keeping its memory.
  void clear() {
    piece_ = 0;
    at_ = end_ = nullptr;
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{4} << 20;
  void next_piece(std::size_t size) {
    // Skips a kept piece too small for an entry longer than a piece.
    while (piece_ < pieces_.size() && pieces_[piece_].size < size) ++piece_;
    if (piece_ == pieces_.size()) {
      const std::size_t bytes = std::max(kPiece, size);
      pieces_.push_back({std::make_unique_for_overwrite<char[]>(bytes), bytes});
    }
    at_ = pieces_[piece_].bytes.get();
    end_ = at_ + pieces_[piece_].size;
    ++piece_;
  }
  struct Piece {
    std::unique_ptr<char[]> bytes;
    std::size_t size;
  };
  std::vector<Piece> pieces_;
  std::size_t piece_ = 0;  // the next piece to fill
  char* at_ = nullptr;
  char* end_ = nullptr;
};

// What an entry shows of its own record besides the name and the links: each event, with the
// label it goes under, its date, its place and its note (the burial's date is the section's).
struct Event {
  std::string_view label;
  KvrLine date;
  KvrLine place;
  std::string_view note_label;
  KvrLine note;
};
constexpr Event kEvents[] = {
    {"Born", KvrLine::kBirthDate, KvrLine::kBirthPlace, "Birth note", KvrLine::kBirthNote},
    {"Died", KvrLine::kDeathDate, KvrLine::kDeathPlace, "Death note", KvrLine::kDeathNote}};
constexpr Event kBurial = {"Buried", KvrLine::kBurialPlace, KvrLine::kBurialPlace, "Burial note",
                           KvrLine::kBurialNote};

// The lines an entry shows under a label of their own, after the events.
constexpr struct {
  std::string_view label;
  KvrLine line;
} kFacts[] = {{"<br>Occupation: ", KvrLine::kOccupation},
              {"<br>Education: ", KvrLine::kEducation},
              {"<br>Religion: ", KvrLine::kReligion},
              {"<br>Note: ", KvrLine::kNote}};

// The names an entry shows, of its own record and of each relative linked to.
constexpr KvrLine kNames[] = {KvrLine::kFirstName, KvrLine::kMiddleName, KvrLine::kSurname};

// The lines an entry shows of its own record, with the names.
constexpr LineSet kTextLines = [] {
  LineSet s{KvrLine::kFirstName, KvrLine::kMiddleName, KvrLine::kSurname, KvrLine::kBurialPlace,
            KvrLine::kBurialNote};
  for (const Event& e : kEvents) s = s | LineSet{e.date, e.place, e.note};
  for (const auto& f : kFacts) s = s | LineSet{f.line};
  return s;
}();

// The lines an entry reads of its own record: the first name (masked or not), the sex (the
// picture) and what it shows besides the names, which come from the link tables.
constexpr LineSet kEntryLines = [] {
  LineSet s{KvrLine::kFirstName, KvrLine::kSex, KvrLine::kBurialPlace, KvrLine::kBurialNote};
  for (const Event& e : kEvents) s = s | LineSet{e.date, e.place, e.note};
  for (const auto& f : kFacts) s = s | LineSet{f.line};
  return s;
}();

constexpr LineSet kLinks = {KvrLine::kFather, KvrLine::kMother, KvrLine::kSpouse};

// The most bytes an entry's link to a relative takes: the markup, an anchor of "r", ten digits
// and up to 254 '_', a name, and the room copy_padded() writes past its end.
constexpr std::size_t kMostLink = 10 + 1 + 10 + 254 + 2 + kMaxName + 4 + 16;
// The most bytes of an entry besides its links: the markup, the anchor and the name with its
// nickname and suffix (1,024 with room to spare), each event's label, date, place and note, the
// burial's date, and each fact with its label.
constexpr std::size_t kMostEntry = [] {
  std::size_t most = 1024;
  for (const Event& e : kEvents) {
    most += 32 + e.label.size() + format(e.date).max_value + format(e.place).max_value +
            e.note_label.size() + format(e.note).max_value;
  }
  most += 64 + format(KvrPersonLine::kBurialDate).max_value +
          format(KvrLine::kBurialPlace).max_value + format(KvrLine::kBurialNote).max_value;
  for (const auto& f : kFacts) most += f.label.size() + format(f.line).max_value + 1;
  return most;
}();
// What a family in the section takes besides its links: the labels, the marriage's date and
// place and the divorce's date.
constexpr std::size_t kMostFamily = 96 + format(KvrFamilyLine::kMarriageDate).max_value +
                                    format(KvrFamilyLine::kMarriagePlace).max_value +
                                    format(KvrFamilyLine::kDivorceDate).max_value;
// The most siblings an entry links to; more are left to the parents' entries, so that a family
// of many children does not give each of them a link to every other.
constexpr std::size_t kMostSiblings = kMostSiblingLinks;
// The most of a parent's families and children an entry looks at for its siblings.
constexpr std::size_t kSiblingScan = 64;
// Children up to this many are given kMostLink each; a larger family is measured child by child.
constexpr std::size_t kFewChildren = 32;

// The most bytes the links to `children` take: for a few, the bound of any link; for more, what
// each child's anchor and name take, so that a large family's entry reserves memory in
// proportion to what it writes rather than to the longest link there could be. Each link names
// a file of up to `file` bytes; the records are `children` less `bias` (the section numbers them
// from 1).
std::size_t most_for_children(const FamilyLinks& links, std::span<const std::uint32_t> children,
                              std::size_t file, std::uint32_t bias = 0) {
  if (children.size() <= kFewChildren) return children.size() * (kMostLink + file);
  // ", ", the markup of put_link() and "(no name)" for a name that is empty; copy_padded()'s
  // room past the end once, since each copy writes over what the one before wrote past its end.
  constexpr std::size_t kMarkup = 2 + 10 + 2 + 9 + 4;
  std::size_t most = 16;
  for (const std::uint32_t c : children) {
    most += kMarkup + file + links.anchor_size(c - bias) + links.name(c - bias).size();
  }
  return most;
}

char* copy(char* out, std::string_view bytes) {
  return Writer::copy(out, bytes);
}

// A full name from the link tables, or what stands for none.
char* put_name(char* out, std::string_view name) {
  return name.empty() ? copy(out, "(no name)") : copy_padded(out, name);
}

char* put_link(char* out, const FamilyLinks& links, const EntryFiles* files, std::size_t from,
               std::uint32_t to) {
  // A link to oneself says so, but goes nowhere.
  if (to == from) return put_name(out, links.name(to));
  out = copy(out, "<a href=\"");
  if (files != nullptr) out = copy(out, files->names[files->file_of[to]]);
  *out++ = '#';
  out = links.put_anchor(out, to);
  out = copy(out, "\">");
  out = put_name(out, links.name(to));
  return copy(out, "</a>");
}

// "Born 3 MAR 1841 in Ribe", with whichever of date and place are there, and the note on a line
// of its own, so that a page without notes is as it was.
char* put_event(char* out, std::string_view label, std::string_view date, std::string_view place,
                std::string_view note_label, std::string_view note) {
  if (!date.empty() || !place.empty()) {
    out = copy(out, "<br>");
    out = copy(out, label);
    if (!date.empty()) {
      *out++ = ' ';
      out = copy(out, date);
    }
    if (!place.empty()) {
      out = copy(out, " in ");
      out = copy(out, place);
    }
    *out++ = '\n';
  }
  if (!note.empty()) {
    out = copy(out, "<br>");
    out = copy(out, note_label);
    out = copy(out, ": ");
    out = copy(out, note);
    *out++ = '\n';
  }
  return out;
}

// The name with the person block's nickname in quotes after the given names and its suffix
// after the surname, each name present with one blank between.
char* put_long_name(char* out, const RecordTable& table, std::size_t n,
                    const SectionLinks::PersonTexts& p) {
  const std::string_view parts[] = {table.shown(n, KvrLine::kFirstName),
                                    table.shown(n, KvrLine::kMiddleName),
                                    {},
                                    table.shown(n, KvrLine::kSurname),
                                    p.name_suffix};
  bool first = true;
  for (std::size_t i = 0; i < std::size(parts); ++i) {
    const bool nickname = i == 2;
    if (nickname ? p.nickname.empty() : parts[i].empty()) continue;
    if (!first) *out++ = ' ';
    first = false;
    if (nickname) {
      *out++ = '"';
      out = copy(out, p.nickname);
      *out++ = '"';
    } else {
      out = copy(out, parts[i]);
    }
  }
  return first ? copy(out, "(no name)") : out;
}

// Record n's siblings, the other children of `father` and `mother`, into `out`: at most
// kMostSiblings of them, looked for among at most kSiblingScan of each parent's families and
// children, so that no family makes this cost more than a bound. True when some were not
// looked at or did not fit, which the entry leaves to the parents' entries.
bool find_siblings(const FamilyLinks& links, const SectionLinks& section, std::size_t n,
                   std::uint32_t father, std::uint32_t mother, std::vector<std::uint32_t>& out) {
  out.clear();
  bool more = false;
  // Takes child c; false once no more fit.
  const auto take = [&](std::uint32_t c) {
    if (c == n || std::find(out.begin(), out.end(), c) != out.end()) return true;
    if (out.size() == kMostSiblings) {
      more = true;
      return false;
    }
    out.push_back(c);
    return true;
  };
  for (const std::uint32_t p : {father, mother == father ? FamilyLinks::kNone : mother}) {
    if (!FamilyLinks::is_record(p)) continue;
    std::size_t budget = kSiblingScan;
    // The record lines' children where there are any, found in one read; the section's where
    // the lines name none.
    const auto families =
        links.children(p).empty() ? section.families(p) : std::span<const std::uint32_t>{};
    if (!families.empty()) {
      bool full = false;
      // Stops at a bound, with "more" only when something was left unread.
      for (const std::uint32_t f : families) {
        if (full || more) break;
        if (budget == 0) {
          more = true;
          break;
        }
        --budget;
        for (const std::uint32_t c : section.children(f)) {
          if (budget == 0) {
            more = true;
            break;
          }
          --budget;
          if (!take(c - 1)) {
            full = true;
            break;
          }
        }
      }
    } else {
      for (const std::uint32_t c : links.children(p)) {
        if (budget == 0) {
          more = true;
          break;
        }
        --budget;
        if (!take(c)) break;
      }
    }
  }
  return more;
}

// Writes record n's entry into `buffer`; returns where it is.
std::string_view put_entry(EntryBuffer& buffer, const RecordTable& table, const FamilyLinks& links,
                           const SectionLinks& section, const EntryFiles* files, std::size_t n,
                           std::vector<std::uint32_t>& siblings) {
  // Only the lines an entry takes from its record itself; the name comes from the link tables.
  const RecordLines lines = table.lines(n, kEntryLines);
  const auto families = section.families(n);
  const auto children = links.children(n);
  const std::size_t file = files != nullptr ? files->longest : 0;
  std::size_t most = kMostEntry + (3 + kMostSiblings + 2) * (kMostLink + file);
  if (families.empty()) most += most_for_children(links, children, file);
  for (const std::uint32_t f : families) {
    most += kMostFamily + kMostLink + file + most_for_children(links, section.children(f), file, 1);
  }
  char* out = buffer.reserve(most);
  const char* const begin = out;
  const auto done = [&buffer, begin](char* end) {
    buffer.commit(end);
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
  };
  out = copy(out, "<p id=\"");
  out = links.put_anchor(out, n);
  out = copy(out, "\">");
  if (is_masked(lines.shown(KvrLine::kFirstName))) {
    // Masked as living: the name and nothing else.
    out = put_name(out, links.name(n));
    return done(copy(out, "</p>\n"));
  }
  const std::string_view sex = lines.shown(KvrLine::kSex);
  if (!sex.empty() && sex[0] == 'F') {
    out = copy(out, R"(<img src="female.gif" alt="female" width="24" height="24"> )");
  } else if (!sex.empty() && sex[0] == 'M') {
    out = copy(out, R"(<img src="male.gif" alt="male" width="24" height="24"> )");
  }
  const SectionLinks::PersonTexts person = section.person(n);
  out = copy(out, "<b>");
  if (!person.nickname.empty() || !person.name_suffix.empty()) {
    out = put_long_name(out, table, n, person);
  } else {
    out = put_name(out, links.name(n));
  }
  out = copy(out, "</b>\n");
  for (const Event& e : kEvents) {
    out = put_event(out, e.label, lines.shown(e.date), lines.shown(e.place), e.note_label,
                    lines.shown(e.note));
  }
  out = put_event(out, kBurial.label, person.burial_date, lines.shown(kBurial.place),
                  kBurial.note_label, lines.shown(kBurial.note));
  for (const auto& fact : kFacts) {
    const std::string_view text = lines.shown(fact.line);
    if (text.empty()) continue;
    out = copy(out, fact.label);
    out = copy(out, text);
    *out++ = '\n';
  }
  const FamilyLinks::Family& family = links.family(n);
  const auto [father, mother] = parents_of(links, section, n);
  const struct {
    std::string_view label;
    KvrLine line;
    std::uint32_t to;
  } members[] = {
      {"<br>Father: ", KvrLine::kFather, father},
      {"<br>Mother: ", KvrLine::kMother, mother},
      {"<br>Spouse: ", KvrLine::kSpouse, families.empty() ? family.spouse : FamilyLinks::kNone}};
  for (const auto& m : members) {
    if (m.to == FamilyLinks::kNone) continue;
    out = copy(out, m.label);
    if (m.to == FamilyLinks::kUnknown) {
      // The identifier as the line gives it, since it names no record of the file.
      out = copy(out, table.shown(n, m.line));
    } else {
      out = put_link(out, links, files, n, m.to);
    }
    *out++ = '\n';
  }
  if (families.empty() && !children.empty()) {
    out = copy(out, "<br>Children: ");
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (i > 0) out = copy(out, ", ");
      out = put_link(out, links, files, n, children[i]);
    }
    *out++ = '\n';
  }
  // Each family of the section's that names the person as a partner, in its order.
  for (const std::uint32_t f : families) {
    const SectionFamily sf = section.family(f);
    const std::uint32_t spouse = section.husband(f) == n ? section.wife(f) : section.husband(f);
    const bool married = !sf.marriage_date.empty() || !sf.marriage_place.empty();
    if (spouse != SectionLinks::kNoRecord || married || sf.divorced) {
      if (spouse != SectionLinks::kNoRecord) {
        out = copy(out, "<br>Spouse: ");
        out = put_link(out, links, files, n, spouse);
      } else {
        out = copy(out, "<br>Spouse unknown");
      }
      if (married) {
        out = copy(out, ", married");
        if (!sf.marriage_date.empty()) {
          *out++ = ' ';
          out = copy(out, sf.marriage_date);
        }
        if (!sf.marriage_place.empty()) {
          out = copy(out, " in ");
          out = copy(out, sf.marriage_place);
        }
      }
      if (sf.divorced) {
        out = copy(out, ", divorced");
        if (!sf.divorce_date.empty()) {
          *out++ = ' ';
          out = copy(out, sf.divorce_date);
        }
      }
      *out++ = '\n';
    }
    const auto kids = section.children(f);
    if (!kids.empty()) {
      out = copy(out, "<br>Children: ");
      for (std::size_t i = 0; i < kids.size(); ++i) {
        if (i > 0) out = copy(out, ", ");
        out = put_link(out, links, files, n, kids[i] - 1);
      }
      *out++ = '\n';
    }
  }
  const bool more = find_siblings(links, section, n, father, mother, siblings);
  if (!siblings.empty()) {
    out = copy(out, "<br>Siblings: ");
    for (std::size_t i = 0; i < siblings.size(); ++i) {
      if (i > 0) out = copy(out, ", ");
      out = put_link(out, links, files, n, siblings[i]);
    }
    if (more) {
      out = copy(out, " and more: see the children of ");
      bool first = true;
      for (const std::uint32_t p : {father, mother == father ? FamilyLinks::kNone : mother}) {
        if (!FamilyLinks::is_record(p)) continue;
        if (!first) out = copy(out, " and ");
        first = false;
        out = put_link(out, links, files, n, p);
      }
    }
    *out++ = '\n';
  }
  return done(copy(out, "</p>\n"));
}

// Record n's texts the page shows, judged one by one: its names (also what every link to it
// shows) and what its entry shows of its lines but for the masked, and the identifiers of its
// links that name no record once `family` is known.
void judge_record(const RecordLines& r, PageCharset& charset) {
  const bool masked = is_masked(r.shown(KvrLine::kFirstName));
  for (const KvrLine f : kNames) {
    if (!masked || f == KvrLine::kFirstName || kept_when_masked(f)) charset.add(r.shown(f));
  }
  if (masked) return;
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    const auto line = static_cast<KvrLine>(f);
    if (kTextLines.has(line) && !LineSet{kNames[0], kNames[1], kNames[2]}.has(line)) {
      charset.add(r.shown(line));
    }
  }
}

void judge_unknown_links(const RecordLines& r, const FamilyLinks::Family& family,
                         PageCharset& charset) {
  if (family.father == FamilyLinks::kUnknown) charset.add(r.shown(KvrLine::kFather));
  if (family.mother == FamilyLinks::kUnknown) charset.add(r.shown(KvrLine::kMother));
  if (family.spouse == FamilyLinks::kUnknown) charset.add(r.shown(KvrLine::kSpouse));
}

// The section's texts the entries show: a person block's in its record's entry, a family's in
// its partners' entries, none of them for the masked. The section's bytes as a whole tell all
// there is to know when they are ASCII, or valid UTF-8 once some text went beyond ASCII.
void judge_section(const RecordTable& table, std::string_view bytes, const SectionLinks& section,
                   PageCharset& charset) {
  if (section.empty() || charset.covers(bytes)) return;
  const auto shown = [&table](std::uint32_t r) {
    return r != SectionLinks::kNoRecord && !is_masked(table.shown(r, KvrLine::kFirstName));
  };
  for (std::size_t i = 0; i < section.person_count(); ++i) {
    const std::uint32_t r = section.person_record(i);
    if (r == 0 || !shown(r - 1)) continue;
    const SectionLinks::PersonTexts texts = section.person_texts(i);
    charset.add(texts.nickname);
    charset.add(texts.name_suffix);
    charset.add(texts.burial_date);
  }
  for (std::size_t f = 0; f < section.family_count(); ++f) {
    if (!shown(section.husband(f)) && !shown(section.wife(f))) continue;
    const SectionFamily texts = section.family(f);
    charset.add(texts.marriage_date);
    charset.add(texts.marriage_place);
    charset.add(texts.divorce_date);
  }
}

// Whether every text of record `r` the page may show begins on a character's first byte: then
// valid bytes around them make every text valid, since each ends at an ASCII byte or where a
// read cut its line, which leaves a character cut short at its end at worst. A prefix may end in
// the first byte of a character whose continuation begins the text.
bool texts_begin_whole(const RecordLines& r) {
  bool whole = true;
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    const std::string_view line = r.line[f];
    if ((kTextLines | kLinks).has(static_cast<KvrLine>(f)) && line.size() > 4) {
      whole &= (static_cast<unsigned char>(line[4]) & 0xC0) != 0x80;
    }
  }
  return whole;
}

}  // namespace

// A record whose bytes as a whole tell all there is to know of its texts is judged by them in
// one look, the others text by text (docs/performance.md, "The linked page's character set").

LinkedLayout lay_out_linked(const RecordTable& table, const Collation& collation,
                            std::string_view title, const LinkedSection& section) {
  const std::size_t count = table.size();
  LinkedLayout layout{FamilyLinks(count), {}, {}, false};
  OrderBuilder order(count);
  PageCharset charset;
  charset.add(title);
  std::vector<std::uint32_t> one_by_one;  // the records judged text by text
  const LineSet wanted = FamilyLinks::kLines | OrderBuilder::kLines | kTextLines;
  const bool quick = fast_paths();
  for (std::size_t n = 0; n < count; ++n) {
    const RecordLines r = table.lines(n, wanted);
    layout.links.add(n, r);
    order.add(n, r);
    // The portable twin judges every record text by text.
    if (quick && texts_begin_whole(r) && charset.covers(table.record_bytes(n))) continue;
    judge_record(r, charset);
    one_by_one.push_back(static_cast<std::uint32_t>(n));
  }
  layout.links.resolve(table);
  for (const std::uint32_t n : one_by_one) {
    judge_unknown_links(table.lines(n, kLinks), layout.links.family(n), charset);
  }
  // Blank lines after the end-of-data line, which hand-written files may end with, are no
  // section and say nothing.
  const bool blank = std::all_of(section.bytes.begin(), section.bytes.end(), [](char c) {
    return c == '\n' || c == '\r' || c == ' ' || c == '\t';
  });
  if (!blank && section.diag != nullptr) {
    const FamilyLinks& links = layout.links;
    const SectionLookup lookup = [&links](std::string_view id) -> std::uint32_t {
      const std::uint32_t r = links.find(id);
      return FamilyLinks::is_record(r) ? r + 1 : 0;
    };
    const std::size_t before = section.diag->warnings();
    layout.section = SectionLinks(section.bytes, section.first_line, count, lookup, *section.diag);
    if (section.diag->warnings() > before) section.diag->finish_warnings();
    judge_section(table, section.bytes, layout.section, charset);
  }
  // The order reads names as the page will show them.
  layout.utf8 = charset.is_utf8();
  layout.order = order.finish(collation, layout.utf8);
  layout.links.order_children(layout.order.records);
  return layout;
}

namespace {

// People are written in name order, which is no order of the file: each entry reads its own
// record from anywhere in a large file, and the names and anchors of its family from anywhere
// in the link tables. Fetching them some entries ahead, in steps (where they lie, then the
// record's lines and where the family's texts lie, then the family's texts), keeps many of
// those reads on their way at once; a child's text is one step further away than a parent's
// (docs/performance.md, "The linked page beside the listing").
void prefetch_ahead(const RecordTable& table, const FamilyLinks& links, const SectionLinks& section,
                    const EntryFiles* files, std::span<const std::uint32_t> records,
                    std::size_t i) {
  constexpr std::size_t kFar = 64;
  constexpr std::size_t kMid = 32;
  constexpr std::size_t kNear = 16;
  constexpr std::size_t kNearest = 8;
  if (i + kFar < records.size()) {
    table.prefetch_index(records[i + kFar]);
    links.prefetch(records[i + kFar]);
    section.prefetch(records[i + kFar]);
  }
  if (i + kMid < records.size()) {
    const std::uint32_t n = records[i + kMid];
    // The lines an entry shows: from the first name to the birth place, and the death date and
    // place, which follow the birth note.
    const RecordLines shown = table.lines(n);
    const char* first = shown.stored(KvrLine::kFirstName).data();
    const char* death = shown.stored(KvrLine::kDeathDate).data();
    if (first != nullptr) {
      __builtin_prefetch(first);
      __builtin_prefetch(first + 64);
      __builtin_prefetch(first + 127);
    }
    if (death != nullptr) {
      __builtin_prefetch(death);
      __builtin_prefetch(death + 64);
    }
    links.prefetch_text(n);
    section.prefetch_families(n);
    const FamilyLinks::Family& f = links.family(n);
    for (const std::uint32_t r : {f.father, f.mother, f.spouse}) {
      if (FamilyLinks::is_record(r)) links.prefetch_id(r);
    }
    // Where the siblings are listed.
    for (const std::uint32_t r : {f.father, f.mother}) {
      if (FamilyLinks::is_record(r)) __builtin_prefetch(links.children(r).data());
    }
    __builtin_prefetch(links.children(n).data());
  }
  if (i + kNear < records.size()) {
    const std::uint32_t n = records[i + kNear];
    const FamilyLinks::Family& f = links.family(n);
    for (const std::uint32_t r : {f.father, f.mother, f.spouse}) {
      if (FamilyLinks::is_record(r)) links.prefetch_text(r);
    }
    // Where the entries are spread over files, which file each link names: a table of everyone,
    // read at random (docs/performance.md, "The site").
    const auto fetch_file = [files](std::uint32_t r) {
      if (files != nullptr) __builtin_prefetch(files->file_of.data() + r);
    };
    for (const std::uint32_t r : {f.father, f.mother, f.spouse}) {
      if (FamilyLinks::is_record(r)) fetch_file(r);
    }
    for (const std::uint32_t r : {f.father, f.mother}) {
      if (!FamilyLinks::is_record(r)) continue;
      const auto siblings = links.children(r);
      for (std::size_t k = 0; k < siblings.size() && k <= kMostSiblings; ++k) {
        links.prefetch_id(siblings[k]);
        fetch_file(siblings[k]);
      }
    }
    for (const std::uint32_t r : links.children(n)) {
      links.prefetch_id(r);
      fetch_file(r);
    }
    section.prefetch_family(n);
  }
  if (i + kNearest < records.size()) {
    const std::uint32_t n = records[i + kNearest];
    for (const std::uint32_t r : links.children(n)) links.prefetch_text(r);
    section.prefetch_children(n);
    const FamilyLinks::Family& f = links.family(n);
    for (const std::uint32_t r : {f.father, f.mother}) {
      if (!FamilyLinks::is_record(r)) continue;
      const auto siblings = links.children(r);
      for (std::size_t k = 0; k < siblings.size() && k <= kMostSiblings; ++k) {
        links.prefetch_text(siblings[k]);
      }
    }
  }
}

}  // namespace

void write_entries(const RecordTable& table, const LinkedLayout& layout,
                   std::size_t entries_per_pass, const EntryFiles* files, EntrySink& sink) {
  const FamilyLinks& links = layout.links;
  const PersonOrder& order = layout.order;
  const std::size_t count = order.records.size();
  // Entries are written a pass of page positions at a time: first in file order into a buffer,
  // reading each record's lines from the file going forward, then from the buffer in page
  // order, since visited in page order, which is no order of the file, every entry's lines
  // were reads at random over the whole file. A thirty-second of everyone at a time keeps each
  // pass's records close together in a large file for a small part of the page in memory
  // (docs/performance.md, "The linked page beside the listing", and "The linked page with the
  // section and the records' other lines" for the size).
  const std::size_t per_pass =
      entries_per_pass > 0 ? entries_per_pass : std::max(kEntriesPerPass, count / 32);
  const std::size_t passes = (count + per_pass - 1) / per_pass;
  // The records of each pass in file order: pass p's are in_pass[pass_start[p]..pass_start[p+1]),
  // each beside its page position, so that the entries need no table of positions by record,
  // whose every lookup was a read at random (docs/performance.md, "The linked page beside the
  // listing").
  std::vector<std::uint32_t> pass_start(passes + 1, 0);
  HugeArray<std::uint32_t> in_pass(count);
  HugeArray<std::uint32_t> pass_position(count);
  {
    HugeArray<std::uint32_t> position(count);
    for (std::size_t i = 0; i < count; ++i) {
      position[order.records[i]] = static_cast<std::uint32_t>(i);
    }
    for (std::size_t n = 0; n < count; ++n) ++pass_start[position[n] / per_pass + 1];
    for (std::size_t p = 0; p < passes; ++p) pass_start[p + 1] += pass_start[p];
    std::vector<std::uint32_t> next(pass_start.begin(), pass_start.end() - 1);
    for (std::size_t n = 0; n < count; ++n) {
      const std::uint32_t at = next[position[n] / per_pass]++;
      in_pass[at] = static_cast<std::uint32_t>(n);
      pass_position[at] = position[n];
    }
  }
  EntryBuffer buffer;
  std::vector<std::uint32_t> siblings;
  // Where each entry of the pass is in the buffer, by page position within the pass.
  std::vector<std::string_view> entry(std::min(per_pass, count));
  for (std::size_t p = 0; p < passes; ++p) {
    const std::span<const std::uint32_t> records(in_pass.data() + pass_start[p],
                                                 pass_start[p + 1] - pass_start[p]);
    const std::size_t first = p * per_pass;
    buffer.clear();
    const std::uint32_t* positions = pass_position.data() + pass_start[p];
    for (std::size_t k = 0; k < records.size(); ++k) {
      prefetch_ahead(table, links, layout.section, files, records, k);
      const std::size_t i = positions[k] - first;
      entry[i] = put_entry(buffer, table, links, layout.section, files, records[k], siblings);
    }
    for (std::size_t i = first; i < first + records.size(); ++i) {
      if (i + 8 < first + records.size()) __builtin_prefetch(entry[i + 8 - first].data());
      sink.entry(i, entry[i - first]);
    }
  }
}

std::string letter_text(const Collation& collation, std::size_t bucket) {
  switch (collation.bucket_kind(bucket)) {
    case Collation::BucketKind::kLetter:
      break;
    case Collation::BucketKind::kBefore:
      return "Before " + collation.bucket_label(bucket + 1);
    case Collation::BucketKind::kBetween:
      return "After " + collation.bucket_label(bucket - 1);
    case Collation::BucketKind::kAfter:
      return "Other scripts";
  }
  return collation.bucket_label(bucket);
}

std::string page_language(std::string_view locale) {
  const std::string_view language = locale.substr(0, locale.find('_'));
  if (language.size() < 2 || language.size() > 8) return {};
  std::string out;
  for (const char c : language) {
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c >= 'a' && c <= 'z') {
      out += c;
    } else {
      return {};
    }
  }
  return out;
}

}  // namespace genlist
