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
  SectionReader(std::string_view file, Diagnostics& diag, SectionBlocks& out)
      : file_(file), diag_(diag), out_(out) {}

  void read(std::string_view bytes, std::uint64_t first_line) {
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
    children_.clear();
    person_.line = line;
    had_id_line_ = false;
  }

  void close() {
    if (open_ == Block::kFamily) {
      out_.family(family_, children_);
    } else if (!person_.id.text.empty()) {
      out_.person(person_);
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
        if (!value.empty()) children_.push_back({value, line});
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
  SectionBlocks& out_;
  std::vector<SectionId> children_;  // the open family's
  Block open_ = Block::kNone;
  std::uint64_t block_line_ = 0;
  // The line of each singular kind of line the open block has had, or 0.
  std::array<std::uint64_t, std::max(kKvrFamilyLineCount, kKvrPersonLineCount)> first_seen_{};
  SectionFamily family_;
  SectionPerson person_;
  bool had_id_line_ = false;
};

}  // namespace

// Resolves identifiers to records, every line's once. What each record was last seen as is kept
// by record number, so a person in any number of families costs a step each. The warnings
// are held, the first that can be shown as they will read and the rest counted, so that a
// section resolved while it is read warns as one resolved after it.
class SectionResolver::Impl {
 public:
  Impl(const SectionLookup& lookup, std::string_view file, Diagnostics& diag)
      : lookup_(lookup), file_(file), diag_(diag) {}

  ResolvedFamily family(const SectionFamily& f, std::span<const SectionId> kids,
                        std::vector<std::uint32_t>& children) {
    ResolvedFamily rf;
    const auto stamp = static_cast<std::uint32_t>(++families_);
    rf.first_child = children.size();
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
    for (const SectionId& child : kids) {
      spouses_before(child.line);
      const std::uint32_t r = member(child, stamp, f.line);
      if (r != 0) children.push_back(r);
    }
    spouses_before(~std::uint64_t{0});
    rf.child_count = children.size() - rf.first_child;
    return rf;
  }

  std::uint32_t person(const SectionPerson& p) {
    const std::uint32_t r = record(p.id);
    if (r == 0) return 0;
    Seen& s = seen(r);
    if (s.person != 0) {
      warn(p.line, "record " + quoted(clipped(p.id.text)) +
                       " has a person block already, at line " +
                       std::to_string(person_lines_[s.person - 1]) + "; this one is ignored");
      return 0;
    }
    person_lines_.push_back(p.line);
    s.person = static_cast<std::uint32_t>(person_lines_.size());
    return r;
  }

  void finish() {
    for (const std::string& w : held_) diag_.warning(w);
    // Past the first that can be shown, the rest are only counted.
    for (std::size_t i = 0; i < more_; ++i) diag_.warning({});
    held_.clear();
    more_ = 0;
  }

 private:
  struct Seen {
    std::uint64_t line = 0;    // the line that took it into its last family
    std::uint32_t family = 0;  // 1 + the last family it was taken into, or 0
    std::uint32_t person = 0;  // 1 + its person block among those kept, or 0
  };

  void warn(std::uint64_t line, const std::string& what) {
    if (held_.size() < Diagnostics::kMaxShownWarnings) {
      held_.push_back(at_line(file_, line) + what);
    } else {
      ++more_;
    }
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
    const auto key_of = [this](std::uint32_t i) { return unknown_ids_[i]; };
    if (unknown_.find(id.text, key_of) != XrefTable::kNotFound) return 0;
    // The table is built at a size and rebuilt twice as large when it is full.
    if (unknown_ids_.size() == unknown_room_) {
      unknown_room_ = std::max<std::size_t>(64, 2 * unknown_room_);
      unknown_.reset(unknown_room_);
      for (std::size_t i = 0; i < unknown_ids_.size(); ++i) {
        unknown_.insert(unknown_ids_[i], static_cast<std::uint32_t>(i), key_of);
      }
    }
    unknown_.insert(id.text, static_cast<std::uint32_t>(unknown_ids_.size()), key_of);
    unknown_ids_.push_back(id.text);
    warn(id.line, "no record has the identifier " + quoted(clipped(id.text)) +
                      "; the section's lines naming it are left out");
    return 0;
  }

  // The record `id` names if it is not in family `stamp` (1 + its index) already, else 0.
  std::uint32_t member(const SectionId& id, std::uint32_t stamp, std::uint64_t family_line) {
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

  const SectionLookup& lookup_;
  std::string_view file_;
  Diagnostics& diag_;
  std::size_t families_ = 0;
  std::vector<Seen> seen_;
  std::vector<std::uint64_t> person_lines_;  // the line of each person block kept
  // The identifiers that named no record, each warned about once.
  XrefTable unknown_;
  std::vector<std::string_view> unknown_ids_;
  std::size_t unknown_room_ = 0;
  std::vector<std::string> held_;  // the warnings that may be shown
  std::size_t more_ = 0;           // and how many more there are
};

SectionResolver::SectionResolver(const SectionLookup& lookup, std::string_view file,
                                 Diagnostics& diag)
    : impl_(std::make_unique<Impl>(lookup, file, diag)) {}
SectionResolver::~SectionResolver() = default;
ResolvedFamily SectionResolver::family(const SectionFamily& f, std::span<const SectionId> kids,
                                       std::vector<std::uint32_t>& children) {
  return impl_->family(f, kids, children);
}
std::uint32_t SectionResolver::person(const SectionPerson& p) {
  return impl_->person(p);
}
void SectionResolver::finish() {
  impl_->finish();
}

namespace {

// Keeps every block.
class KeepAll : public SectionBlocks {
 public:
  explicit KeepAll(KvrSection& out) : out_(out) {}
  void family(const SectionFamily& f, std::span<const SectionId> children) override {
    out_.families.push_back(f);
    out_.families.back().first_child = out_.children.size();
    out_.families.back().child_count = children.size();
    out_.children.insert(out_.children.end(), children.begin(), children.end());
  }
  void person(const SectionPerson& p) override { out_.people.push_back(p); }

 private:
  KvrSection& out_;
};

}  // namespace

void read_kvr_section(std::string_view bytes, std::uint64_t first_line, std::string_view file,
                      Diagnostics& diag, SectionBlocks& out) {
  SectionReader(file, diag, out).read(bytes, first_line);
}

KvrSection read_kvr_section(std::string_view bytes, std::uint64_t first_line, std::string_view file,
                            Diagnostics& diag) {
  KvrSection section;
  KeepAll keep(section);
  read_kvr_section(bytes, first_line, file, diag, keep);
  return section;
}

ResolvedSection resolve_kvr_section(const KvrSection& section, const SectionLookup& lookup,
                                    std::string_view file, Diagnostics& diag) {
  SectionResolver resolver(lookup, file, diag);
  ResolvedSection out;
  out.families.resize(section.families.size());
  out.people.resize(section.people.size());
  out.children.reserve(section.children.size());
  // Families and people in file order, so that warnings come in the order of their lines.
  std::size_t f = 0;
  std::size_t p = 0;
  while (f < section.families.size() || p < section.people.size()) {
    if (p == section.people.size() ||
        (f < section.families.size() && section.families[f].line < section.people[p].line)) {
      const SectionFamily& family = section.families[f];
      out.families[f++] = resolver.family(family, section.children_of(family), out.children);
    } else {
      out.people[p] = resolver.person(section.people[p]);
      ++p;
    }
  }
  resolver.finish();
  return out;
}

}  // namespace genlist
