// The section after the end-of-data line: family and person blocks read line by line, each line
// once, and their identifiers resolved to records without following a single link.
#include "genlist/kvr_section.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "common/diagnostics.h"
#include "common/kvr_format.h"
#include "common/xref_table.h"

namespace genlist {

namespace {

enum class Block : std::uint8_t { kNone, kFamily, kPerson };

// The words messages call each block by.
std::string_view block_name(Block b) {
  return b == Block::kFamily ? "family block" : "person block";
}

// The two letters of each prefix of a block's lines, for a message: "HU, WI, MD, MP, DV or CH".
template <std::size_t N>
std::string prefix_list(const std::array<KvrLineFormat, N>& lines) {
  std::string list;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) list += i + 1 == N ? " or " : ", ";
    list += lines[i].prefix.substr(0, 2);
  }
  return list;
}

// Which of `lines` the line `text` is, by its prefix: the four bytes, or their first three for
// a line with no value that lost its blank ("DV:"); N when none.
template <std::size_t N>
std::size_t line_kind(std::string_view text, const std::array<KvrLineFormat, N>& lines) {
  for (std::size_t i = 0; i < N; ++i) {
    const std::string_view prefix = lines[i].prefix;
    if (text.starts_with(prefix) || text == prefix.substr(0, prefix.size() - 1)) return i;
  }
  return N;
}

bool reference_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// How many of the first `keep` bytes of `value` to keep so that the cut falls on a character
// boundary: not inside a UTF-8 sequence, nor inside a character reference it would leave
// unfinished.
std::size_t character_cut(std::string_view value, std::size_t keep) {
  // A UTF-8 sequence has at most three bytes after its first.
  for (int k = 0; k < 3 && keep > 0 && (static_cast<unsigned char>(value[keep]) & 0xC0) == 0x80;
       ++k) {
    --keep;
  }
  // The longest reference HTML names has 31 characters between '&' and ';'.
  constexpr std::size_t kLongestReference = 32;
  for (std::size_t i = keep; i > 0 && keep - i <= kLongestReference; --i) {
    const char c = value[i - 1];
    if (c == '&') return i - 1;
    if (!reference_byte(c)) break;
  }
  return keep;
}

// An identifier as a record's identifier line shows it: up to the first blank or zero byte.
std::string_view id_text(std::string_view value) {
  return value.substr(0, value.find_first_of(std::string_view(" \0", 2)));
}

// Reads the section a line at a time; every entry is a view into the bytes.
class SectionReader {
 public:
  SectionReader(std::string_view file, Diagnostics& diag) : file_(file), diag_(diag) {}

  KvrSection read(std::string_view bytes, std::uint64_t first_line) {
    std::uint64_t line = first_line - 1;
    for (std::size_t pos = 0; pos < bytes.size();) {
      const char* from = bytes.data() + pos;
      const auto* lf = static_cast<const char*>(std::memchr(from, '\n', bytes.size() - pos));
      const std::size_t size =
          lf != nullptr ? static_cast<std::size_t>(lf - from) : bytes.size() - pos;
      pos += size + (lf != nullptr ? 1 : 0);
      ++line;
      std::string_view text(from, size);
      // A carriage return at the end of a line, before its line feed or the input's end, is
      // part of the line end, so files with either kind of line end read alike.
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      take(text, line);
    }
    if (open_ != Block::kNone) {
      warn(line, "input ends inside the " + std::string(block_name(open_)) + " of line " +
                     std::to_string(block_line_) + ", before its " + std::string(kKvrSectionEnd) +
                     " line; the block is kept as read");
      close();
    }
    return std::move(section_);
  }

 private:
  void warn(std::uint64_t line, const std::string& what) {
    diag_.warning(at_line(file_, line) + what);
  }

  void take(std::string_view text, std::uint64_t line) {
    const bool family = text == kKvrFamilyStart;
    if (family || text == kKvrPersonStart) {
      if (open_ != Block::kNone) {
        warn(line, "the " + std::string(block_name(open_)) + " of line " +
                       std::to_string(block_line_) + " has no " + std::string(kKvrSectionEnd) +
                       " line before this start line; it is kept as read");
        close();
      }
      open(family ? Block::kFamily : Block::kPerson, line);
      return;
    }
    if (open_ == Block::kNone) {
      warn(line, quoted(clipped(text)) + " is not the start line of a block (" +
                     std::string(kKvrFamilyStart) + " or " + std::string(kKvrPersonStart) +
                     "); the line is ignored");
      return;
    }
    if (text == kKvrSectionEnd) {
      close();
      return;
    }
    if (open_ == Block::kFamily) {
      family_line(text, line);
    } else {
      person_line(text, line);
    }
  }

  void open(Block kind, std::uint64_t line) {
    open_ = kind;
    block_line_ = line;
    first_seen_.fill(0);
    family_ = SectionFamily{};
    person_ = SectionPerson{};
    family_.line = line;
    family_.first_child = section_.children.size();
    person_.line = line;
    had_id_line_ = false;
  }

  void close() {
    if (open_ == Block::kFamily) {
      family_.child_count = section_.children.size() - family_.first_child;
      section_.families.push_back(family_);
    } else if (!person_.id.text.empty()) {
      section_.people.push_back(person_);
    } else if (!had_id_line_) {
      // An identifier line that was there but too long has had its warning.
      warn(block_line_, "person block has no identifier; the block is ignored");
    }
    open_ = Block::kNone;
  }

  // The value of a line of a known kind, fitted to its line, or false when it is an identifier
  // too long for it; a line seen before in the block is false with a warning.
  bool value_of(std::string_view text, std::uint64_t line, const KvrLineFormat& format,
                std::size_t kind, bool singular, std::string_view& value) {
    if (singular) {
      if (first_seen_[kind] != 0) {
        warn(line, "another " + std::string(format.name) + " line in this " +
                       std::string(block_name(open_)) + " (the first is line " +
                       std::to_string(first_seen_[kind]) + "); it is ignored");
        return false;
      }
      first_seen_[kind] = line;
    }
    value = text.size() > format.prefix.size() ? text.substr(format.prefix.size()) : "";
    // As a record's line, a line keeps at most limit - 1 bytes.
    const std::size_t room = format.limit - 1 - format.prefix.size();
    if (value.size() > room) {
      const std::string longer = std::string(format.name) + " line is longer than " +
                                 std::to_string(format.limit - 1) + " characters; ";
      if (format.identifier) {
        warn(line, longer + "its identifier is left out");
        return false;
      }
      const std::size_t keep = character_cut(value, room);
      const std::size_t dropped = value.size() - keep;
      warn(line, longer + "its last " +
                     (dropped == 1 ? std::string("character is")
                                   : std::to_string(dropped) + " characters are") +
                     " dropped");
      value = value.substr(0, keep);
    }
    // A zero byte ends what the page shows of a line.
    value = value.substr(0, value.find('\0'));
    if (format.identifier) value = id_text(value);
    return true;
  }

  void family_line(std::string_view text, std::uint64_t line) {
    const std::size_t kind = line_kind(text, kKvrFamilyLines);
    if (kind == kKvrFamilyLineCount) {
      unknown_line(text, line, prefix_list(kKvrFamilyLines));
      return;
    }
    const auto which = static_cast<KvrFamilyLine>(kind);
    std::string_view value;
    if (!value_of(text, line, format(which), kind, which != KvrFamilyLine::kChild, value)) return;
    switch (which) {
      case KvrFamilyLine::kHusband:
        family_.husband = {value, value.empty() ? 0 : line};
        break;
      case KvrFamilyLine::kWife:
        family_.wife = {value, value.empty() ? 0 : line};
        break;
      case KvrFamilyLine::kMarriageDate:
        family_.marriage_date = value;
        break;
      case KvrFamilyLine::kMarriagePlace:
        family_.marriage_place = value;
        break;
      case KvrFamilyLine::kDivorceDate:
        family_.divorce_date = value;
        family_.divorced = true;
        break;
      case KvrFamilyLine::kChild:
        // A child line with no identifier names nobody, as an empty link line of a record.
        if (!value.empty()) section_.children.push_back({value, line});
        break;
    }
  }

  void person_line(std::string_view text, std::uint64_t line) {
    const std::size_t kind = line_kind(text, kKvrPersonLines);
    if (kind == kKvrPersonLineCount) {
      unknown_line(text, line, prefix_list(kKvrPersonLines));
      return;
    }
    const auto which = static_cast<KvrPersonLine>(kind);
    if (which == KvrPersonLine::kId && first_seen_[kind] == 0) had_id_line_ = true;
    std::string_view value;
    if (!value_of(text, line, format(which), kind, true, value)) return;
    switch (which) {
      case KvrPersonLine::kId:
        if (value.empty()) {
          had_id_line_ = false;  // an empty one is as none
        } else {
          person_.id = {value, line};
        }
        break;
      case KvrPersonLine::kNameSuffix:
        person_.name_suffix = value;
        break;
      case KvrPersonLine::kNickname:
        person_.nickname = value;
        break;
      case KvrPersonLine::kBurialDate:
        person_.burial_date = value;
        break;
    }
  }

  void unknown_line(std::string_view text, std::uint64_t line, const std::string& known) {
    warn(line, "line starts " + quoted(text.substr(0, 4)) + " where a " +
                   std::string(block_name(open_)) + " has " + known + " lines; it is ignored");
  }

  std::string_view file_;
  Diagnostics& diag_;
  KvrSection section_;
  Block open_ = Block::kNone;
  std::uint64_t block_line_ = 0;
  // The line of each singular kind of line the open block has had, or 0.
  std::array<std::uint64_t, std::max(kKvrFamilyLineCount, kKvrPersonLineCount)> first_seen_{};
  SectionFamily family_;
  SectionPerson person_;
  bool had_id_line_ = false;
};

// Resolves identifiers to records, every line's once. What each record was last seen as is kept
// by record number, so a person in any number of families costs a step each.
class Resolver {
 public:
  Resolver(const KvrSection& section, const SectionLookup& lookup, std::string_view file,
           Diagnostics& diag)
      : section_(section), lookup_(lookup), file_(file), diag_(diag) {}

  ResolvedSection resolve() {
    out_.families.resize(section_.families.size());
    out_.people.resize(section_.people.size());
    out_.children.reserve(section_.children.size());
    // Families and people in file order, so that warnings come in the order of their lines.
    std::size_t f = 0;
    std::size_t p = 0;
    while (f < section_.families.size() || p < section_.people.size()) {
      if (p == section_.people.size() ||
          (f < section_.families.size() && section_.families[f].line < section_.people[p].line)) {
        family(f++);
      } else {
        person(p++);
      }
    }
    return std::move(out_);
  }

 private:
  struct Seen {
    std::size_t family = 0;  // 1 + the last family it was taken into, or 0
    std::uint64_t line = 0;  // the line that took it into that family
    std::size_t person = 0;  // 1 + its first person block, or 0
  };

  void warn(std::uint64_t line, const std::string& what) {
    diag_.warning(at_line(file_, line) + what);
  }

  Seen& seen(std::uint32_t r) {
    if (r >= seen_.size()) seen_.resize(std::max<std::size_t>(r + 1, 2 * seen_.size()));
    return seen_[r];
  }

  // The record `id` names, or 0; an identifier that names none is warned about once.
  std::uint32_t record(const SectionId& id) {
    if (id.text.empty()) return 0;
    const std::uint32_t r = lookup_(id.text);
    if (r != 0) return r;
    if (!unknown_ready_) {
      std::size_t lines = section_.children.size() + section_.people.size();
      for (const SectionFamily& f : section_.families) {
        lines += (f.husband.text.empty() ? 0 : 1) + (f.wife.text.empty() ? 0 : 1);
      }
      unknown_.reset(lines);
      unknown_ready_ = true;
    }
    const auto key_of = [this](std::uint32_t i) { return unknown_ids_[i]; };
    if (unknown_.insert(id.text, static_cast<std::uint32_t>(unknown_ids_.size()), key_of)) {
      unknown_ids_.push_back(id.text);
      warn(id.line, "no record has the identifier " + quoted(clipped(id.text)) +
                        "; the section's lines naming it are left out");
    }
    return 0;
  }

  // The record `id` names if it is not in family `stamp` (1 + its index) already, else 0.
  std::uint32_t member(const SectionId& id, std::size_t stamp, std::uint64_t family_line) {
    const std::uint32_t r = record(id);
    if (r == 0) return 0;
    Seen& s = seen(r);
    if (s.family == stamp) {
      warn(id.line, quoted(clipped(id.text)) + " is in the family of line " +
                        std::to_string(family_line) + " already, at line " +
                        std::to_string(s.line) + "; this line is left out");
      return 0;
    }
    s.family = stamp;
    s.line = id.line;
    return r;
  }

  void family(std::size_t i) {
    const SectionFamily& f = section_.families[i];
    ResolvedFamily& rf = out_.families[i];
    const std::size_t stamp = i + 1;
    rf.first_child = out_.children.size();
    // Husband, wife and children in the order of their lines: the first to name a person is
    // the one kept.
    std::array<std::pair<const SectionId*, std::uint32_t*>, 2> spouses{
        {{&f.husband, &rf.husband}, {&f.wife, &rf.wife}}};
    if (spouses[1].first->line < spouses[0].first->line) std::swap(spouses[0], spouses[1]);
    std::size_t next = 0;
    const auto spouses_before = [&](std::uint64_t line) {
      for (; next < spouses.size() && spouses[next].first->line < line; ++next) {
        *spouses[next].second = member(*spouses[next].first, stamp, f.line);
      }
    };
    for (const SectionId& child : section_.children_of(f)) {
      spouses_before(child.line);
      const std::uint32_t r = member(child, stamp, f.line);
      if (r != 0) out_.children.push_back(r);
    }
    spouses_before(~std::uint64_t{0});
    rf.child_count = out_.children.size() - rf.first_child;
  }

  void person(std::size_t i) {
    const SectionPerson& p = section_.people[i];
    const std::uint32_t r = record(p.id);
    if (r == 0) return;
    Seen& s = seen(r);
    if (s.person != 0) {
      warn(p.line,
           "record " + quoted(clipped(p.id.text)) + " has a person block already, at line " +
               std::to_string(section_.people[s.person - 1].line) + "; this one is ignored");
      return;
    }
    s.person = i + 1;
    out_.people[i] = r;
  }

  const KvrSection& section_;
  const SectionLookup& lookup_;
  std::string_view file_;
  Diagnostics& diag_;
  ResolvedSection out_;
  std::vector<Seen> seen_;
  // The identifiers that named no record, each warned about once.
  XrefTable unknown_;
  std::vector<std::string_view> unknown_ids_;
  bool unknown_ready_ = false;
};

}  // namespace

KvrSection read_kvr_section(std::string_view bytes, std::uint64_t first_line, std::string_view file,
                            Diagnostics& diag) {
  return SectionReader(file, diag).read(bytes, first_line);
}

ResolvedSection resolve_kvr_section(const KvrSection& section, const SectionLookup& lookup,
                                    std::string_view file, Diagnostics& diag) {
  return Resolver(section, lookup, file, diag).resolve();
}

}  // namespace genlist
