// Tests of the GEDCOM generator through the real binary: that its files are well-formed GEDCOM
// 5.5.1 the importer can be benchmarked on (line syntax and length, levels, CONC and CONT
// splits, UTF-8, links that resolve both ways), the same for the same seed, and of the size the
// benchmark figures assume.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "import/unicode_text.h"
#include "support/test_util.h"

namespace {

namespace test = genlist::test;
using genlist::import::valid_utf8;

// The arguments go to the shell as written, so a caller can quote inside them: `' 12'` reaches the
// binary as one argument with a leading space, and an empty string as no argument. The output is
// held in the Outcome, so the temporary directory may go when this returns.
test::Outcome run_gen_ged(const std::string& args) {
  const test::TempDir dir;
  return test::run_shell(dir.path(), std::string(GEN_GED_BINARY) + " " + args);
}

// Uses EXPECT because ASSERT needs a void function; after a failed run the test goes on with
// whatever was written.
std::string generate(const std::string& args) {
  const test::Outcome o = run_gen_ged(args);
  EXPECT_EQ(o.status, 0) << args << ": " << o.err;
  return o.out;
}

// The views point into the text that was parsed, so a Line must not outlive the file's string.
struct Line {
  int level = 0;
  std::string_view xref, tag, value;
  bool has_value = false;
};

// Parses `level [@xref@ ]tag[ value]`; an empty string when it parses, else what is wrong.
std::string parse(std::string_view text, Line& line) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return "no level";
  // Levels are one digit here: `10 DATE` fails at the next check, because its second character is
  // not a space.
  line.level = text[0] - '0';
  // Three characters at least also means that text[0] exists once the level and its space are
  // removed.
  if (text.size() < 3 || text[1] != ' ') return "no delimiter after the level";
  text.remove_prefix(2);
  if (text[0] == '@') {
    // For `@I1@ INDI` the closing `@ ` is found at 3, so the xref is `@I1@` and five characters
    // are dropped, leaving `INDI`. The xref keeps both `@` signs, as pointer values do, so the two
    // compare equal.
    const std::size_t end = text.find("@ ", 1);
    if (end == std::string_view::npos) return "unterminated cross-reference";
    line.xref = text.substr(0, end + 1);
    text.remove_prefix(end + 2);
  }
  const std::size_t space = text.find(' ');
  // Without a space this takes all the rest, since substr clamps npos to the end.
  line.tag = text.substr(0, space);
  for (const char c : line.tag) {
    if (!((c >= 'A' && c <= 'Z') || c == '_')) return "bad tag";
  }
  line.has_value = space != std::string_view::npos;
  line.value = line.has_value ? text.substr(space + 1) : std::string_view();
  if (line.has_value && line.value.empty()) return "a delimiter but no value";
  if (line.has_value && line.value.back() == ' ') return "a value ending in a space";
  return "";
}

// The minimum of three keeps out a lone `@` and `@@`, and the ban on spaces keeps out prose that
// happens to begin and end with `@`.
bool is_pointer(std::string_view v) {
  return v.size() >= 3 && v.front() == '@' && v.back() == '@' && v.find(' ') == v.npos;
}

// What a file holds, gathered while checking every line; `errors` lists what is wrong.
struct Survey {
  std::vector<std::string> errors;
  std::map<std::string, std::string, std::less<>> records;  // xref -> record tag
  std::map<std::string, int, std::less<>> tag_counts;       // "LEVEL TAG" -> lines
  // Each map goes from the record holding the link to its targets: famc and fams from a person to
  // families, children and spouses from a family to persons. Being sets, they keep a repeated link
  // once.
  std::map<std::string, std::set<std::string>, std::less<>> famc, fams, children, spouses;
};

// Works in two stages: one pass over the lines checks syntax and collects records and links, then
// the links are checked. They have to wait because a pointer may name a record further down the
// file.
Survey survey(std::string_view file) {
  Survey s;
  auto error = [&s](std::size_t n, std::string_view what, std::string_view text) {
    // Ten messages are enough to see what broke; later ones are dropped so that one mistake
    // repeated on every line does not flood the report.
    if (s.errors.size() < 10) {
      s.errors.push_back("line " + std::to_string(n) + ": " + std::string(what) + ": " +
                         std::string(text));
    }
  };
  if (!valid_utf8(file)) s.errors.push_back("not UTF-8");
  if (file.empty() || file.back() != '\n') s.errors.push_back("no line feed at the end");
  std::vector<std::pair<std::size_t, std::string>> pointers;
  std::string record;
  // Starting at -1 makes level 0 the only level the first line can have without a skip.
  int previous_level = -1;
  std::string_view previous_value;
  std::string_view first, last;
  std::size_t n = 0;
  for (std::size_t at = 0; at < file.size();) {
    std::size_t nl = file.find('\n', at);
    // A last line without its line feed is still checked; `at` then passes the end and the loop
    // stops.
    if (nl == std::string_view::npos) nl = file.size();
    const std::string_view text = file.substr(at, nl - at);
    at = nl + 1;
    ++n;
    if (first.empty()) first = text;
    last = text;
    // The added 1 counts the line feed, so the text itself may have 254 bytes.
    if (text.size() + 1 > 255) error(n, "longer than 255 bytes", text);
    Line line;
    if (const std::string why = parse(text, line); !why.empty()) {
      error(n, why, text);
      // A line that does not parse leaves the previous level, value and record alone, so the next
      // one is compared with the last good line.
      continue;
    }
    if (line.level > previous_level + 1) error(n, "level skips", text);
    // CONC joins two values with nothing between them, and a space at either side of the split may
    // be lost by a reader that trims. A CONC after a line with no value is reported too.
    if (line.tag == "CONC" && (line.value.empty() || line.value.front() == ' ' ||
                               previous_value.empty() || previous_value.back() == ' ')) {
      error(n, "CONC split beside a space", text);
    }
    // The first continuation is one level below the line it continues, and those after it stay
    // level with each other: `1 NOTE`, `2 CONC`, `2 CONT`.
    if ((line.tag == "CONC" || line.tag == "CONT") && line.level != previous_level &&
        line.level != previous_level + 1) {
      error(n, "continuation at the wrong level", text);
    }
    previous_level = line.level;
    previous_value = line.value;
    ++s.tag_counts[std::to_string(line.level) + " " + std::string(line.tag)];
    if (line.level == 0) {
      record = std::string(line.xref);
      // HEAD and TRLR carry no xref and are not entered. emplace keeps the first record when an
      // xref comes again, and its false result is what reports the duplicate.
      if (!line.xref.empty() && !s.records.emplace(record, std::string(line.tag)).second) {
        error(n, "cross-reference used twice", text);
      }
      continue;
    }
    if (line.has_value && is_pointer(line.value)) {
      pointers.emplace_back(n, std::string(line.value));
      const std::string value(line.value);
      if (line.tag == "FAMC") s.famc[record].insert(value);
      if (line.tag == "FAMS") s.fams[record].insert(value);
      if (line.tag == "CHIL") s.children[record].insert(value);
      if (line.tag == "HUSB" || line.tag == "WIFE") s.spouses[record].insert(value);
    }
  }
  if (first != "0 HEAD") s.errors.push_back("first line not 0 HEAD: " + std::string(first));
  if (last != "0 TRLR") s.errors.push_back("last line not 0 TRLR: " + std::string(last));
  for (const auto& [line, target] : pointers) {
    // Here `line` is the line number saved with the pointer, not a Line.
    if (!s.records.contains(target)) error(line, "points nowhere", target);
  }
  // Each link is stated on both sides, as the importer needs it to be.
  auto both_ways = [&s](const auto& from, const auto& to, std::string_view what) {
    // If @I3@ has FAMC @F1@, then children must hold @I3@ under @F1@. A link missing from one map
    // is only noticed when walking the other, which is why each pair is checked in both directions
    // below.
    for (const auto& [a, targets] : from) {
      for (const std::string& b : targets) {
        auto back = to.find(b);
        if (back == to.end() || !back->second.contains(a)) {
          if (s.errors.size() < 10) s.errors.push_back(a + " " + std::string(what) + " " + b);
        }
      }
    }
  };
  both_ways(s.famc, s.children, "is a child of, but not listed as CHIL by,");
  both_ways(s.children, s.famc, "has CHIL without FAMC back:");
  both_ways(s.fams, s.spouses, "is a spouse in, but not HUSB or WIFE of,");
  both_ways(s.spouses, s.fams, "has a spouse without FAMS back:");
  return s;
}

std::size_t count_records(const Survey& s, std::string_view tag) {
  std::size_t n = 0;
  for (const auto& [xref, t] : s.records) n += t == tag;
  return n;
}

std::string join(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& e : v) out += e + "\n";
  return out;
}

TEST(GenGed, FilesAreWellFormedWithEveryRecordKind) {
  for (const char* args : {"3000 1", "3000 2", "1", "0"}) {
    SCOPED_TRACE(args);
    const std::string file = generate(args);
    const Survey s = survey(file);
    EXPECT_EQ(join(s.errors), "");
    // stoul stops at the space, so `3000 1` gives 3000 and the seed is ignored.
    const std::size_t n = std::stoul(args);
    EXPECT_EQ(count_records(s, "INDI"), n);
    // count comes first because at() throws for a missing key, which would hide the plain failure.
    EXPECT_EQ(s.tag_counts.count("1 CHAR") ? s.tag_counts.at("1 CHAR") : 0, 1);
    EXPECT_NE(file.find("\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"),
              std::string::npos);
    // In a small file a structure can be absent by chance, so the checks below would prove
    // nothing.
    if (n < 1000) continue;
    // A file this size has every structure the importer must read.
    for (const char* tag :
         {"1 NAME", "2 GIVN", "2 SURN", "1 SEX",  "1 BIRT", "1 DEAT", "1 BURI", "1 OCCU",
          "1 FAMC", "1 FAMS", "1 HUSB", "1 WIFE", "1 CHIL", "1 MARR", "2 DATE", "2 PLAC",
          "1 NOTE", "2 CONC", "2 CONT", "1 CONC", "1 CONT", "2 SOUR", "3 PAGE"}) {
      EXPECT_GT(s.tag_counts.count(tag), 0u) << tag;
    }
    EXPECT_GT(count_records(s, "FAM"), n / 5);
    EXPECT_GT(count_records(s, "NOTE"), 0u);
    EXPECT_NE(file.find("Παπαδ"), std::string::npos);
    EXPECT_NE(file.find("ł"), std::string::npos);
    EXPECT_NE(file.find("ø"), std::string::npos);
  }
}

TEST(GenGed, SameSeedSameBytesOtherSeedOtherBytes) {
  const std::string a = generate("2000 5");
  EXPECT_EQ(a, generate("2000 5"));
  EXPECT_NE(a, generate("2000 6"));
  // Pins the default seed to 1.
  EXPECT_EQ(generate("2000"), generate("2000 1"));
}

// FNV-1a, enough to tell whether two files of generated data are the same.
std::uint64_t fingerprint(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // The cast matters where char is signed: a byte of 0x80 or more would be sign-extended and flip
  // the upper bits. The product wraps modulo 2^64, as unsigned arithmetic does.
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return h;
}

// The benchmark figures of different builds and commits are only comparable when they read the
// same data, so the bytes for a seed are pinned: a draw whose order a compiler chooses, or any
// change to the order of the draws, shows here.
TEST(GenGed, TheBytesForASeedArePinned) {
  const std::string small = generate("3 1");
  const std::size_t from = small.find("0 @I1@ INDI\n");
  const std::size_t to = small.find("0 @S1@ SOUR\n");
  // These must be ASSERTs, since substr throws when `from` is npos.
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(small.substr(from, to - from),
            "0 @I1@ INDI\n"
            "1 NAME Nuño Ramón /Álvarez/\n"
            "2 GIVN Nuño Ramón\n"
            "2 SURN Álvarez\n"
            "1 SEX M\n"
            "1 BIRT\n"
            "2 DATE 16 JUN 1705\n"
            "1 OCCU Labrador\n"
            "1 FAMS @F1@\n"
            "0 @I2@ INDI\n"
            "1 NAME María José /Núñez/\n"
            "2 GIVN María José\n"
            "2 SURN Núñez\n"
            "1 SEX F\n"
            "1 BIRT\n"
            "2 DATE ABT 1705\n"
            "2 PLAC Sevilla, Andalucía, España\n"
            "1 DEAT\n"
            "2 DATE 18 DEC 1759\n"
            "2 PLAC Sevilla, Andalucía, España\n"
            "1 OCCU Pescador\n"
            "1 FAMS @F1@\n"
            "0 @I3@ INDI\n"
            "1 NAME Dolores Pilar /Álvarez/\n"
            "2 GIVN Dolores Pilar\n"
            "2 SURN Álvarez\n"
            "1 SEX F\n"
            "1 BIRT\n"
            "2 DATE 6 FEB 1726\n"
            "2 PLAC A Coruña, Galicia\n"
            "1 DEAT\n"
            "2 DATE 23 AUG 1816\n"
            "1 FAMC @F1@\n"
            "0 @F1@ FAM\n"
            "1 HUSB @I1@\n"
            "1 WIFE @I2@\n"
            "1 CHIL @I3@\n"
            "1 MARR\n"
            "2 DATE 16 NOV 1725\n"
            "2 PLAC Córdoba, Andalucía\n");
  // A larger file takes every path of the generator (children, notes, CONC lines, sources).
  const std::string large = generate("2000 1");
  // Size and fingerprint are separate so that a failure shows whether the length changed or only
  // the content.
  EXPECT_EQ(large.size(), 504970u);
  EXPECT_EQ(fingerprint(large), 0xcdea5bcb132ae7e0ULL);
}

TEST(GenGed, AboutTheSizePerIndividualTheFiguresAssume) {
  // The header, families, notes and sources are shared out over the individuals, so this is the
  // whole file's size divided by N.
  const double per_person = static_cast<double>(generate("100000").size()) / 100000;
  EXPECT_GT(per_person, 245);
  EXPECT_LT(per_person, 285);
}

TEST(GenGed, UsageErrorsExitTwo) {
  for (const char* args :
       {"", "x", "1 2 3", "12x", "-5", "' 12'", "99999999999999999999999", "12 1x", "12 -1"}) {
    const test::Outcome o = run_gen_ged(args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_EQ(o.err, "usage: gen_ged N [SEED]\n") << args;
    EXPECT_EQ(o.out, "") << args;
  }
}

}  // namespace
