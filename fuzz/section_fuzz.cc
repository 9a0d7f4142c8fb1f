// Arbitrary bytes as the section after the end-of-data line, and as the values the importer
// writes into it. The reader never fails: its entries are views into the input, each warning
// names a line of the input, a second read gives the same, and the resolved records are what a
// plain model of the rules gives (the first naming of a person in a family kept, the first
// person block of a record kept). What the writer writes, the reader reads back as the written
// values, silently. A broken promise aborts.
#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "common/diagnostics.h"
#include "common/kvr_format.h"
#include "common/writer.h"
#include "genlist/kvr_section.h"
#include "import/kvr_block.h"
#include "import/kvr_section_writer.h"

namespace {

using genlist::KvrSection;
using genlist::SectionFamily;
using genlist::SectionId;
using genlist::SectionPerson;

// The number the section's first line has in the file.
constexpr std::uint64_t kFirstLine = 7;

bool inside(std::string_view view, std::string_view input) {
  if (view.empty()) return true;
  return view.data() >= input.data() && view.data() + view.size() <= input.data() + input.size();
}

std::uint64_t line_count(std::string_view input) {
  const auto feeds = static_cast<std::uint64_t>(std::count(input.begin(), input.end(), '\n'));
  return feeds + (!input.empty() && input.back() != '\n' ? 1 : 0);
}

// Each warning is "genlist: idata.kvr:N: ..." with N a line of the input.
void check_lines(const std::string& messages, std::uint64_t lines) {
  const std::string_view lead = "genlist: idata.kvr:";
  std::size_t at = 0;
  while (at < messages.size()) {
    const std::size_t end = messages.find('\n', at);
    check(end != std::string::npos, "every message ends with a line feed");
    const std::string_view m = std::string_view(messages).substr(at, end - at);
    check(m.starts_with(lead), "every message names the file");
    std::uint64_t n = 0;
    std::size_t i = lead.size();
    for (; i < m.size() && m[i] >= '0' && m[i] <= '9'; ++i) {
      n = 10 * n + static_cast<std::uint64_t>(m[i] - '0');
    }
    check(i > lead.size() && i < m.size() && m[i] == ':', "every message names a line");
    check(n >= kFirstLine && n < kFirstLine + lines, "every line named is a line of the input");
    at = end + 1;
  }
}

void check_value(std::string_view v, std::string_view input, const genlist::KvrLineFormat& f) {
  check(inside(v, input), "every value lies in the input");
  check(v.find('\n') == std::string_view::npos && v.find('\0') == std::string_view::npos,
        "no value holds a line feed or a zero byte");
  check(v.size() + f.prefix.size() < f.limit, "no value is longer than its line keeps");
  if (f.identifier) check(v.find(' ') == std::string_view::npos, "no identifier holds a blank");
}

void check_id(const SectionId& id, std::string_view input, const genlist::KvrLineFormat& f,
              std::uint64_t lines) {
  check_value(id.text, input, f);
  check(id.text.empty() == (id.line == 0), "an identifier has a line, and only one there is");
  if (id.line != 0) check(id.line >= kFirstLine && id.line < kFirstLine + lines, "in the input");
}

// The entries with where each view lies, for comparing two reads.
std::string dump(const KvrSection& s, std::string_view input) {
  std::string out;
  const auto put = [&](std::string_view v) {
    out += std::to_string(v.empty() ? 0 : v.data() - input.data()) + "+" +
           std::to_string(v.size()) + " ";
  };
  const auto put_id = [&](const SectionId& id) {
    put(id.text);
    out += std::to_string(id.line) + " ";
  };
  for (const SectionFamily& f : s.families) {
    out += "F" + std::to_string(f.line) + " ";
    put_id(f.husband);
    put_id(f.wife);
    put(f.marriage_date);
    put(f.marriage_place);
    put(f.divorce_date);
    out += f.divorced ? "d " : "- ";
    for (const SectionId& c : s.children_of(f)) put_id(c);
    out += "\n";
  }
  for (const SectionPerson& p : s.people) {
    out += "P" + std::to_string(p.line) + " ";
    put_id(p.id);
    put(p.name_suffix);
    put(p.nickname);
    put(p.burial_date);
    out += "\n";
  }
  return out;
}

void check_read(const KvrSection& s, std::string_view input, std::uint64_t lines) {
  using genlist::format;
  using genlist::KvrFamilyLine;
  using genlist::KvrPersonLine;
  std::size_t next_child = 0;
  for (const SectionFamily& f : s.families) {
    check(f.line >= kFirstLine && f.line < kFirstLine + lines, "a family's line is in the input");
    check(f.first_child == next_child, "the families' children follow one another");
    next_child += f.child_count;
    check(next_child <= s.children.size(), "the children lie in the array");
    check_id(f.husband, input, format(KvrFamilyLine::kHusband), lines);
    check_id(f.wife, input, format(KvrFamilyLine::kWife), lines);
    check_value(f.marriage_date, input, format(KvrFamilyLine::kMarriageDate));
    check_value(f.marriage_place, input, format(KvrFamilyLine::kMarriagePlace));
    check_value(f.divorce_date, input, format(KvrFamilyLine::kDivorceDate));
    check(f.divorced || f.divorce_date.empty(), "a divorce date only with a divorce");
    std::uint64_t last = f.line;
    for (const SectionId& c : s.children_of(f)) {
      check_id(c, input, format(KvrFamilyLine::kChild), lines);
      check(!c.text.empty() && c.line > last, "children are named, in the order of their lines");
      last = c.line;
    }
  }
  check(next_child == s.children.size(), "every child is some family's");
  for (const SectionPerson& p : s.people) {
    check(p.line >= kFirstLine && p.line < kFirstLine + lines, "a person's line is in the input");
    check(!p.id.text.empty(), "every person has an identifier");
    check_id(p.id, input, format(KvrPersonLine::kId), lines);
    check_value(p.name_suffix, input, format(KvrPersonLine::kNameSuffix));
    check_value(p.nickname, input, format(KvrPersonLine::kNickname));
    check_value(p.burial_date, input, format(KvrPersonLine::kBurialDate));
  }
}

// Records 1 to 12 for some identifiers, none for the others, different texts sharing records.
std::uint32_t lookup(std::string_view id) {
  std::uint32_t h = 2166136261u;
  for (const char c : id) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h % 13;
}

// The resolution by the rules, member by member in the order of their lines: an identifier
// that names no record is left out (a warning the first time), a record already in the family
// is left out (a warning), a record's second person block is left out (a warning).
void check_resolved(const KvrSection& s, const genlist::ResolvedSection& r, std::size_t warnings) {
  check(r.families.size() == s.families.size() && r.people.size() == s.people.size(),
        "an entry resolved for every entry read");
  std::set<std::string_view> unknown;
  std::size_t expected = 0;
  const auto record = [&](const SectionId& id) -> std::uint32_t {
    if (id.text.empty()) return 0;
    const std::uint32_t n = lookup(id.text);
    if (n == 0 && unknown.insert(id.text).second) ++expected;
    return n;
  };
  // Families and people in file order, as the warnings about unknown identifiers come.
  std::size_t fi = 0;
  std::size_t pi = 0;
  std::set<std::uint32_t> with_block;
  std::size_t child_at = 0;
  while (fi < s.families.size() || pi < s.people.size()) {
    if (pi == s.people.size() ||
        (fi < s.families.size() && s.families[fi].line < s.people[pi].line)) {
      const SectionFamily& f = s.families[fi];
      const genlist::ResolvedFamily& rf = r.families[fi++];
      check(rf.first_child == child_at, "the resolved children follow one another");
      child_at += rf.child_count;
      struct Member {
        const SectionId* id;
        int role;  // 0 husband, 1 wife, 2 child
      };
      std::vector<Member> members;
      if (!f.husband.text.empty()) members.push_back({&f.husband, 0});
      if (!f.wife.text.empty()) members.push_back({&f.wife, 1});
      for (const SectionId& c : s.children_of(f)) members.push_back({&c, 2});
      std::stable_sort(members.begin(), members.end(),
                       [](const Member& a, const Member& b) { return a.id->line < b.id->line; });
      std::set<std::uint32_t> in_family;
      std::uint32_t husband = 0;
      std::uint32_t wife = 0;
      std::vector<std::uint32_t> children;
      for (const Member& m : members) {
        std::uint32_t n = record(*m.id);
        if (n != 0 && !in_family.insert(n).second) {
          ++expected;
          n = 0;
        }
        if (m.role == 0) husband = n;
        if (m.role == 1) wife = n;
        if (m.role == 2 && n != 0) children.push_back(n);
      }
      const auto got = r.children_of(rf);
      check(rf.husband == husband && rf.wife == wife &&
                std::equal(got.begin(), got.end(), children.begin(), children.end()),
            "the family resolves as the rules say");
    } else {
      std::uint32_t n = record(s.people[pi].id);
      if (n != 0 && !with_block.insert(n).second) {
        ++expected;
        n = 0;
      }
      check(r.people[pi++] == n, "the person resolves as the rules say");
    }
  }
  check(child_at == r.children.size(), "every resolved child is some family's");
  check(warnings == expected, "one warning for each unknown identifier and each repeat");
}

// The input's pieces as values: split at each unit separator when it has one, else at each
// line feed.
std::vector<std::string_view> pieces(std::string_view input) {
  const char sep = input.find('\x1F') != std::string_view::npos ? '\x1F' : '\n';
  std::vector<std::string_view> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = input.find(sep, at);
    out.push_back(input.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return out;
}

// What a text line reads back of a value: the value as the writer fits it.
std::string expected_text(std::string_view v, const genlist::KvrLineFormat& f) {
  std::string scratch;
  return std::string(
      genlist::import::cut_value(genlist::import::clean_value(v, scratch), f.max_value));
}

// What an identifier line reads back: the cleaned identifier up to its first blank, or nothing
// when it does not fit.
std::string expected_id(std::string_view v, const genlist::KvrLineFormat& f) {
  std::string scratch;
  const std::string_view c = genlist::import::clean_value(v, scratch);
  if (c.size() > f.max_value) return {};
  return std::string(c.substr(0, c.find(' ')));
}

void check_round_trip(std::string_view input) {
  using genlist::format;
  using genlist::KvrFamilyLine;
  using genlist::KvrPersonLine;
  std::vector<std::string_view> v = pieces(input);
  v.resize(std::max<std::size_t>(v.size(), 5));
  genlist::import::SectionFamilyValues family{v[0], v[1], v[2], v[3], input.size() % 2 == 1,
                                              v[4], {}};
  family.children = std::span<const std::string_view>(v).subspan(5);
  const genlist::import::SectionPersonValues person{v[0], v[2], v[3], v[4]};
  genlist::Writer out;
  std::string scratch;
  genlist::import::write_family_block(family, out, scratch);
  const genlist::import::BlockChanges person_changes =
      genlist::import::write_person_block(person, out, scratch);
  const std::string written = out.str();

  std::string messages;
  genlist::Diagnostics diag("genlist", &messages);
  const KvrSection s = genlist::read_kvr_section(written, 1, "idata.kvr", diag);
  check(messages.empty(), "what the writer writes reads without a warning");
  check(s.families.size() == 1, "the family block reads back");
  const SectionFamily& f = s.families[0];
  check(f.husband.text == expected_id(v[0], format(KvrFamilyLine::kHusband)) &&
            f.wife.text == expected_id(v[1], format(KvrFamilyLine::kWife)),
        "the spouses read back");
  check(f.marriage_date == expected_text(v[2], format(KvrFamilyLine::kMarriageDate)) &&
            f.marriage_place == expected_text(v[3], format(KvrFamilyLine::kMarriagePlace)),
        "the marriage reads back");
  check(f.divorced == family.divorced &&
            f.divorce_date ==
                (family.divorced ? expected_text(v[4], format(KvrFamilyLine::kDivorceDate)) : ""),
        "the divorce reads back");
  std::vector<std::string> children;
  for (const std::string_view c : family.children) {
    std::string id = expected_id(c, format(KvrFamilyLine::kChild));
    if (!id.empty()) children.push_back(std::move(id));
  }
  const auto got = s.children_of(f);
  check(std::equal(got.begin(), got.end(), children.begin(), children.end(),
                   [](const SectionId& a, const std::string& b) { return a.text == b; }),
        "the children read back, in order");
  const std::string id = expected_id(v[0], format(KvrPersonLine::kId));
  check(s.people.size() == (id.empty() ? 0U : 1U), "a person block reads back when written");
  check(id.empty() || !person_changes.id_dropped, "a dropped identifier writes no block");
  if (!id.empty()) {
    const SectionPerson& p = s.people[0];
    check(p.id.text == id &&
              p.name_suffix == expected_text(v[2], format(KvrPersonLine::kNameSuffix)) &&
              p.nickname == expected_text(v[3], format(KvrPersonLine::kNickname)) &&
              p.burial_date == expected_text(v[4], format(KvrPersonLine::kBurialDate)),
          "the person reads back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::uint64_t lines = line_count(input);

  std::string messages;
  genlist::Diagnostics diag("genlist", &messages);
  const KvrSection first = genlist::read_kvr_section(input, kFirstLine, "idata.kvr", diag);
  check_lines(messages, lines);
  check_read(first, input, lines);

  std::string again_messages;
  genlist::Diagnostics again_diag("genlist", &again_messages);
  const KvrSection again = genlist::read_kvr_section(input, kFirstLine, "idata.kvr", again_diag);
  check(dump(first, input) == dump(again, input) && messages == again_messages,
        "a second read gives the same");

  std::string resolve_messages;
  genlist::Diagnostics resolve_diag("genlist", &resolve_messages);
  const genlist::ResolvedSection resolved =
      genlist::resolve_kvr_section(first, lookup, "idata.kvr", resolve_diag);
  check_lines(resolve_messages, lines);
  check_resolved(first, resolved, resolve_diag.warnings());

  check_round_trip(input);
  return 0;
}
