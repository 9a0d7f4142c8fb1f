// The first pass: one walk over every line, keeping only offsets and small facts.
#include "gedcom_index.h"

#include <string>

#include "gedcom_line.h"
#include "line_scanner.h"

namespace genlist::import {

namespace {

constexpr std::uint32_t kKindShift = 30;
constexpr std::uint32_t kIndexMask = (std::uint32_t{1} << kKindShift) - 1;

std::string where(std::string_view file_name, std::uint64_t line) {
  return std::string(file_name) + ":" + std::to_string(line) + ": ";
}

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
enum class Event : std::uint8_t { kNone, kBirth, kBaptism, kDeath, kBurial };

// What the walk remembers of the record it is in.
struct Current {
  enum class Kind : std::uint8_t { kOther, kHead, kIndividual, kFamily } kind = Kind::kOther;
  Event event = Event::kNone;
  bool in_gedc = false;
  bool seen_birth = false, seen_baptism = false, seen_death = false, seen_burial = false;
  TextSpan baptism_date, burial_date;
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

std::uint32_t GedcomIndex::find(std::string_view xref, RecordKind kind) const {
  const std::uint32_t packed = by_xref.find(xref, [this](std::uint32_t v) { return key_of(v); });
  if (packed == kNone || (packed >> kKindShift) != static_cast<std::uint32_t>(kind)) return kNone;
  return packed & kIndexMask;
}

bool build_index(std::string_view text, std::string_view file_name, Diagnostics& diag,
                 GedcomIndex& index) {
  index = GedcomIndex{};
  index.text = text;
  LineScanner scan(text);
  std::string_view raw;
  GedcomLine l;
  bool seen_head = false;
  bool seen_trailer = false;
  int previous = 0;
  Current cur;
  RecordSpan* open = nullptr;  // the INDI, FAM or NOTE record the walk is in
  std::vector<std::uint64_t> famc_lines, fams_lines;
  std::vector<Pending> husbands, wives;

  auto close_record = [&](std::uint64_t end) {
    if (open != nullptr) open->end = end;
    open = nullptr;
    if (cur.kind == Current::Kind::kIndividual) {
      PersonFacts& p = index.people.back();
      if (p.birth_date.empty() && !cur.baptism_date.empty()) {
        p.birth_date = cur.baptism_date;
        p.birth_from_baptism = true;
      }
      if (p.death_date.empty()) p.death_date = cur.burial_date;
    }
    cur = Current{};
  };

  while (scan.next(raw)) {
    const LineKind kind = parse_gedcom_line(raw, l);
    if (kind == LineKind::kBlank) continue;
    const std::uint64_t number = scan.line_number();
    const auto line_begin = static_cast<std::uint64_t>(raw.data() - text.data());
    if (!seen_head) {
      if (kind != LineKind::kLine || l.level != 0 || l.code != tag_code("HEAD")) {
        diag.error(std::string(file_name) + ": not a GEDCOM file (it does not begin with 0 HEAD)");
        return false;
      }
      seen_head = true;
    }
    if (seen_trailer) {
      diag.warning(where(file_name, number) + "lines after the trailer (0 TRLR) are ignored");
      break;
    }
    if (kind == LineKind::kBroken) {
      diag.warning(where(file_name, number) + "line skipped: it is not LEVEL [@ID@] TAG [VALUE]: " +
                   std::string(raw.substr(0, 60)));
      continue;
    }
    if (l.level > previous + 1) {
      diag.warning(where(file_name, number) + "level " + std::to_string(l.level) +
                   " follows level " + std::to_string(previous) + "; read as level " +
                   std::to_string(previous + 1));
    }
    const int level = clamp_level(previous, l.level);
    previous = level;

    if (level == 0) {
      close_record(line_begin);
      std::vector<RecordSpan>* list = nullptr;
      RecordKind rk = RecordKind::kNote;
      if (l.code == tag_code("INDI")) {
        list = &index.individuals;
        rk = RecordKind::kIndividual;
        cur.kind = Current::Kind::kIndividual;
        index.people.emplace_back();
        famc_lines.push_back(0);
        fams_lines.push_back(0);
      } else if (l.code == tag_code("FAM")) {
        list = &index.families;
        rk = RecordKind::kFamily;
        cur.kind = Current::Kind::kFamily;
        index.family_links.emplace_back();
        husbands.emplace_back();
        wives.emplace_back();
      } else if (l.code == tag_code("NOTE") || l.code == tag_code("SNOTE")) {
        list = &index.notes;
      } else if (l.code == tag_code("HEAD")) {
        cur.kind = Current::Kind::kHead;
      } else if (l.code == tag_code("TRLR")) {
        seen_trailer = true;
      }
      if (list != nullptr) {
        list->push_back(RecordSpan{line_begin, text.size(), number, TextSpan::of(text, l.xref)});
        open = &list->back();
        if (l.xref.empty() && rk != RecordKind::kNote) {
          diag.warning(where(file_name, number) + std::string(l.tag) +
                       " record without an identifier; nothing can link to it");
        }
      }
      continue;
    }

    switch (cur.kind) {
      case Current::Kind::kHead:
        if (level == 1) {
          cur.in_gedc = l.code == tag_code("GEDC");
        } else if (level == 2 && cur.in_gedc && l.code == tag_code("VERS")) {
          index.gedcom7 = l.value.substr(0, 2) == "7.";
        }
        break;
      case Current::Kind::kIndividual: {
        PersonFacts& p = index.people.back();
        if (level == 1) {
          cur.event = Event::kNone;
          std::string_view xref;
          if (l.code == tag_code("FAMC")) {
            if (p.famc_xref.empty() && pointer_value(l.value, xref)) {
              p.famc_xref = TextSpan::of(text, xref);
              famc_lines.back() = number;
            }
          } else if (l.code == tag_code("FAMS")) {
            if (p.fams_xref.empty() && pointer_value(l.value, xref)) {
              p.fams_xref = TextSpan::of(text, xref);
              fams_lines.back() = number;
            }
          } else if (l.code == tag_code("BIRT")) {
            if (!cur.seen_birth) cur.event = Event::kBirth;
            cur.seen_birth = true;
          } else if (l.code == tag_code("CHR") || l.code == tag_code("BAPM")) {
            if (!cur.seen_baptism) cur.event = Event::kBaptism;
            cur.seen_baptism = true;
          } else if (l.code == tag_code("DEAT")) {
            if (!cur.seen_death) cur.event = Event::kDeath;
            cur.seen_death = true;
            p.died = true;
          } else if (l.code == tag_code("BURI") || l.code == tag_code("CREM")) {
            if (!cur.seen_burial) cur.event = Event::kBurial;
            cur.seen_burial = true;
            p.died = true;
          } else if (l.code == tag_code("RESN")) {
            if (p.restriction.empty()) p.restriction = TextSpan::of(text, l.value);
          }
        } else if (level == 2 && l.code == tag_code("DATE")) {
          const TextSpan date = TextSpan::of(text, l.value);
          switch (cur.event) {
            case Event::kBirth:
              if (p.birth_date.empty()) p.birth_date = date;
              break;
            case Event::kBaptism:
              if (cur.baptism_date.empty()) cur.baptism_date = date;
              break;
            case Event::kDeath:
              if (p.death_date.empty()) p.death_date = date;
              break;
            case Event::kBurial:
              if (cur.burial_date.empty()) cur.burial_date = date;
              break;
            case Event::kNone:
              break;
          }
        }
        break;
      }
      case Current::Kind::kFamily:
        if (level == 1) {
          std::string_view xref;
          Pending* slot = l.code == tag_code("HUSB")   ? &husbands.back()
                          : l.code == tag_code("WIFE") ? &wives.back()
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
  close_record(text.size());
  if (!seen_head) {
    diag.error(std::string(file_name) + ": not a GEDCOM file (it does not begin with 0 HEAD)");
    return false;
  }
  if (!seen_trailer) {
    diag.warning(std::string(file_name) +
                 ": the file ends without its trailer (0 TRLR); it may have been cut short");
  }

  // The table is built once the records are counted, so it never grows.
  index.by_xref.reset(index.individuals.size() + index.families.size() + index.notes.size());
  auto add = [&](const std::vector<RecordSpan>& list, RecordKind rk) {
    for (std::size_t r = 0; r < list.size(); ++r) {
      const std::string_view xref = index.xref_of(list[r]);
      if (xref.empty()) continue;
      const auto packed =
          (static_cast<std::uint32_t>(rk) << kKindShift) | static_cast<std::uint32_t>(r);
      if (!index.by_xref.insert(xref, packed,
                                [&index](std::uint32_t v) { return index.key_of(v); })) {
        diag.warning(where(file_name, list[r].line) + "@" + std::string(xref) +
                     "@ is used again; links to it go to its first record");
      }
    }
  };
  add(index.individuals, RecordKind::kIndividual);
  add(index.families, RecordKind::kFamily);
  add(index.notes, RecordKind::kNote);

  auto resolve = [&](TextSpan xref, std::uint64_t line, RecordKind kind, std::string_view what) {
    if (xref.empty()) return kNone;
    const std::string_view name = xref.in(text);
    if (name == "VOID") return kNone;
    const std::uint32_t found = index.find(name, kind);
    if (found == kNone) {
      ++index.broken_links;
      diag.warning(where(file_name, line) + std::string(what) + " @" + std::string(name) +
                   "@ is not the identifier of any " + std::string(kind_name(kind)) +
                   " record; the link is dropped");
    }
    return found;
  };
  for (std::size_t f = 0; f < index.families.size(); ++f) {
    FamilyLinks& fam = index.family_links[f];
    fam.husband = resolve(husbands[f].xref, husbands[f].line, RecordKind::kIndividual, "HUSB");
    fam.wife = resolve(wives[f].xref, wives[f].line, RecordKind::kIndividual, "WIFE");
  }
  for (std::size_t i = 0; i < index.people.size(); ++i) {
    PersonFacts& p = index.people[i];
    const auto self = static_cast<std::uint32_t>(i);
    p.child_of = resolve(p.famc_xref, famc_lines[i], RecordKind::kFamily, "FAMC");
    p.partner_in = resolve(p.fams_xref, fams_lines[i], RecordKind::kFamily, "FAMS");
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
  return true;
}

}  // namespace genlist::import
