// The section after the end-of-data line: its blocks read whatever their lines hold, each
// malformed line warned about once, and the identifiers resolved in time linear in the lines.
#include "genlist/kvr_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "common/diagnostics.h"
#include "support/test_util.h"

namespace genlist {
namespace {

using namespace std::string_literals;

// An identifier and its line, "I1@4"; "-" when there is none.
std::string show(const SectionId& id) {
  // A question mark with a line marks an entry that has a line but no text, so a comparison shows
  // it instead of taking it for an absent one.
  if (id.text.empty()) return id.line == 0 ? "-" : "?@" + std::to_string(id.line);
  return std::string(id.text) + "@" + std::to_string(id.line);
}

// Every entry of a section, one line each, for comparisons that show what differs.
std::string dump(const KvrSection& s) {
  std::string out;
  std::size_t f = 0;
  std::size_t p = 0;
  while (f < s.families.size() || p < s.people.size()) {
    if (p == s.people.size() || (f < s.families.size() && s.families[f].line < s.people[p].line)) {
      const SectionFamily& fam = s.families[f++];
      out += "FAM@" + std::to_string(fam.line) + " HU=" + show(fam.husband) +
             " WI=" + show(fam.wife) + " MD=" + std::string(fam.marriage_date) +
             " MP=" + std::string(fam.marriage_place);
      // An empty DV line still means divorced, so it prints DV= with nothing after it, while a
      // family without the line prints no DV at all.
      if (fam.divorced) out += " DV=" + std::string(fam.divorce_date);
      out += " CH=";
      for (const SectionId& c : s.children_of(fam)) out += show(c) + ",";
      out += "\n";
    } else {
      const SectionPerson& per = s.people[p++];
      out += "PER@" + std::to_string(per.line) + " ID=" + show(per.id) +
             " NS=" + std::string(per.name_suffix) + " NI=" + std::string(per.nickname) +
             " BU=" + std::string(per.burial_date) + "\n";
    }
  }
  return out;
}

struct Read {
  KvrSection section;
  std::string messages;
};

// The section of `bytes`, whose first line is line 10 of idata.kvr.
Read read(std::string_view bytes) {
  Read r;
  Diagnostics diag("genlist", &r.messages);
  // The first line counts as 10, so the n-th line of an input is 9 + n in the expected entries and
  // messages.
  r.section = read_kvr_section(bytes, 10, "idata.kvr", diag);
  return r;
}

// Eight lines for the first block and six for the second put the block starts at 10, 18 and 24.
// The last block has CH lines on both sides of other lines and a DV line with no date, so its
// children have to be gathered across the lines between them.
const std::string kWellFormed =
    "FAM\nHU: I1\nWI: I2\nMD: 3 MAY 1870\nMP: Lille, France\nCH: I3\nCH: I4\nEND\n"
    "PER\nID: I1\nNS: Jr.\nNI: Jo\nBU: 9 JUN 1920\nEND\n"
    "FAM\nCH: I5\nWI: I6\nDV: \nCH: I7\nEND\n";
const std::string kWellFormedRead =
    "FAM@10 HU=I1@11 WI=I2@12 MD=3 MAY 1870 MP=Lille, France CH=I3@15,I4@16,\n"
    "PER@18 ID=I1@19 NS=Jr. NI=Jo BU=9 JUN 1920\n"
    "FAM@24 HU=- WI=I6@26 MD= MP= DV= CH=I5@25,I7@28,\n";

// Line ends as files have them: each way of ending the lines gives the same entries, silently.
TEST(KvrSection, ReadsEveryBlockWhateverTheLineEnds) {
  std::string crlf;
  for (const char c : kWellFormed) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string without_last = kWellFormed.substr(0, kWellFormed.size() - 1);
  // Two bytes go here, the CR and the line feed, so that both shortened inputs end in a bare END
  // and not in a stray CR.
  const std::string crlf_without_last = crlf.substr(0, crlf.size() - 2);
  for (const std::string& input : {kWellFormed, crlf, without_last, crlf_without_last}) {
    SCOPED_TRACE(test::escape(input));
    const Read r = read(input);
    EXPECT_EQ(dump(r.section), kWellFormedRead);
    EXPECT_EQ(r.messages, "");
  }
  EXPECT_EQ(dump(read("").section), "");
}

struct MalformedCase {
  const char* name;
  std::string input;
  std::string read;
  std::string messages;
};

// Each malformed line gets one warning at its own line, and what is around it is read.
TEST(KvrSection, WarnsOnceForEachMalformedLineAndReadsOn) {
  const std::string w = "genlist: idata.kvr:";
  // With a prefix of 4 characters, 49 more make exactly the 53 a line may have, so this text must
  // come through uncut and silently. A marriage place line may have 93, hence the 89 letters in
  // its row.
  const std::string a49(49, 'a');
  // Also 49 characters, the longest identifier kept. A longer one is left out whole, where other
  // text is shortened: cut back to 49, this one followed by an 8 would read as the husband of the
  // same row.
  const std::string id49 = "I" + std::string(48, '7');
  const MalformedCase kCases[] = {
      {"unknown prefix", "FAM\nHU: I1\nXX: 5\nID: I2\nEND\n", "FAM@10 HU=I1@11 WI=- MD= MP= CH=\n",
       w +
           "12: line starts \"XX: \" where a family block has HU, WI, MD, MP, DV or CH lines; it "
           "is ignored\n" +
           w +
           "13: line starts \"ID: \" where a family block has HU, WI, MD, MP, DV or CH lines; it "
           "is ignored\n"},
      {"person prefixes", "PER\nID: I1\nHU: I2\nEND\n", "PER@10 ID=I1@11 NS= NI= BU=\n",
       w + "12: line starts \"HU: \" where a person block has ID, NS, NI or BU lines; it is "
           "ignored\n"},
      {"lines outside a block", "\nEND\nREC\nFAM\nEND\nHU: I1\n", "FAM@13 HU=- WI=- MD= MP= CH=\n",
       w + "10: \"\" is not the start line of a block (FAM or PER); the line is ignored\n" + w +
           "11: \"END\" is not the start line of a block (FAM or PER); the line is ignored\n" + w +
           "12: \"REC\" is not the start line of a block (FAM or PER); the line is ignored\n" + w +
           "15: \"HU: I1\" is not the start line of a block (FAM or PER); the line is ignored\n"},
      {"start lines are whole lines", "FAM \nfam\n", "",
       w + "10: \"FAM \" is not the start line of a block (FAM or PER); the line is ignored\n" + w +
           "11: \"fam\" is not the start line of a block (FAM or PER); the line is ignored\n"},
      {"text at its limit and over it",
       "FAM\nMD: " + a49 + "\nMP: " + std::string(89, 'p') + "x\nEND\n",
       "FAM@10 HU=- WI=- MD=" + a49 + " MP=" + std::string(89, 'p') + " CH=\n",
       w + "12: marriage place line is longer than 93 characters; its last character is "
           "dropped\n"},
      {"cut on a character boundary",
       "PER\nID: I1\nNS: " + std::string(48, 'a') + "\xC3\xA9z\nNI: " + std::string(45, 'n') +
           "&eacute;\nEND\n",
       "PER@10 ID=I1@11 NS=" + std::string(48, 'a') + " NI=" + std::string(45, 'n') + " BU=\n",
       w +
           "12: name suffix line is longer than 53 characters; its last 3 characters are "
           "dropped\n" +
           w +
           "13: nickname line is longer than 53 characters; its last 8 characters are "
           "dropped\n"},
      {"identifier too long",
       "FAM\nHU: " + id49 + "\nWI: " + id49 + "8\nCH: " + id49 + "8\nCH: I3\nEND\n",
       "FAM@10 HU=" + id49 + "@11 WI=- MD= MP= CH=I3@14,\n",
       w + "12: wife line is longer than 53 characters; its identifier is left out\n" + w +
           "13: child line is longer than 53 characters; its identifier is left out\n"},
      {"repeated singular lines",
       "FAM\nHU: I1\nCH: I3\nHU: I2\nMD: 1900\nMD: 1901\nDV: 1910\nDV: \nEND\n"
       "PER\nID: I1\nID: I2\nBU: x\nBU: y\nEND\n",
       "FAM@10 HU=I1@11 WI=- MD=1900 MP= DV=1910 CH=I3@12,\n"
       "PER@19 ID=I1@20 NS= NI= BU=x\n",
       w + "13: another husband line in this family block (the first is line 11); it is ignored\n" +
           w +
           "15: another marriage date line in this family block (the first is line 14); it is "
           "ignored\n" +
           w +
           "17: another divorce date line in this family block (the first is line 16); it is "
           "ignored\n" +
           w +
           "21: another identifier line in this person block (the first is line 20); it is "
           "ignored\n" +
           w +
           "23: another burial date line in this person block (the first is line 22); it is "
           "ignored\n"},
      {"person without identifier",
       "PER\nNS: Jr.\nEND\nPER\nID: \nEND\nPER\nID: " + id49 + "9\nEND\nPER\nID:\nID: I4\nEND\n",
       "",
       w + "10: person block has no identifier; the block is ignored\n" + w +
           "13: person block has no identifier; the block is ignored\n" + w +
           "17: identifier line is longer than 53 characters; its identifier is left out\n" + w +
           "21: another identifier line in this person block (the first is line 20); it is "
           "ignored\n" +
           w + "19: person block has no identifier; the block is ignored\n"},
      {"blocks not closed", "FAM\nHU: I1\nPER\nID: I2\nFAM\nCH: I3",
       "FAM@10 HU=I1@11 WI=- MD= MP= CH=\nPER@12 ID=I2@13 NS= NI= BU=\n"
       "FAM@14 HU=- WI=- MD= MP= CH=I3@15,\n",
       w +
           "12: the family block of line 10 has no END line before this start line; it is kept "
           "as read\n" +
           w +
           "14: the person block of line 12 has no END line before this start line; it is kept "
           "as read\n" +
           w +
           "15: input ends inside the family block of line 14, before its END line; the block "
           "is kept as read\n"},
      {"values as written", "FAM\nHU:\nWI: \nDV:\nCH: \nCH: I3 (adopted)\nCH: I4\0x\nEND\n"s,
       "FAM@10 HU=- WI=- MD= MP= DV= CH=I3@15,I4@16,\n", ""},
      {"a carriage return alone is text", "FAM\rHU: I1\nEND\r\r\n", "",
       w +
           "10: \"FAM\\rHU: I1\" is not the start line of a block (FAM or PER); the line is "
           "ignored\n" +
           w +
           "11: \"END\\r\" is not the start line of a block (FAM or PER); the line is "
           "ignored\n"},
  };
  for (const MalformedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Read r = read(c.input);
    EXPECT_EQ(dump(r.section), c.read);
    EXPECT_EQ(r.messages, c.messages);
  }
}

// A lookup of the identifiers "I<n>" for n from 1 to `records`, counting its calls.
struct Lookup {
  std::uint32_t records;
  std::size_t* calls;
  std::uint32_t operator()(std::string_view id) const {
    ++*calls;
    // 0 is the answer for no record, so the numbers of records start at 1. Leading zeros are not
    // told apart here: I01 gives the same record as I1.
    if (id.size() < 2 || id[0] != 'I') return 0;
    std::uint32_t n = 0;
    for (const char c : id.substr(1)) {
      // n is tested before the next digit is added, so it is at most 10 * records + 9 and cannot
      // overflow with the counts used here. With 9 records, I123 stops at the 3 with n at 12,
      // while I10 leaves the loop with n at 10 and is turned down by the last test.
      if (c < '0' || c > '9' || n > records) return 0;
      n = 10 * n + static_cast<std::uint32_t>(c - '0');
    }
    return n >= 1 && n <= records ? n : 0;
  }
};

// The resolved entries, one line each: "FAM 1 2 : 3 4" and "PER 5".
std::string dump(const ResolvedSection& s) {
  std::string out;
  // Families come first and people after them, not interleaved as in the dump of the unresolved
  // section. A 0 holds the place of someone unknown or left out, so PER 0 keeps the entry of an
  // ignored block.
  for (const ResolvedFamily& f : s.families) {
    out += "FAM " + std::to_string(f.husband) + " " + std::to_string(f.wife) + " :";
    for (const std::uint32_t c : s.children_of(f)) out += " " + std::to_string(c);
    out += "\n";
  }
  for (const std::uint32_t p : s.people) out += "PER " + std::to_string(p) + "\n";
  return out;
}

struct Resolved {
  ResolvedSection section;
  std::string messages;
  std::size_t calls = 0;
};

Resolved resolve(const KvrSection& section, std::uint32_t records = 9) {
  Resolved r;
  Diagnostics diag("genlist", &r.messages);
  r.section = resolve_kvr_section(section, Lookup{records, &r.calls}, "idata.kvr", diag);
  return r;
}

struct ResolveCase {
  const char* name;
  std::string input;
  std::string resolved;
  std::string messages;
};

// Unknown identifiers and people named twice in one family: the first kept, the others warned
// about once each.
TEST(KvrSection, ResolvesIdentifiersToRecords) {
  const std::string w = "genlist: idata.kvr:";
  const ResolveCase kCases[] = {
      {"all known", kWellFormed, "FAM 1 2 : 3 4\nFAM 0 6 : 5 7\nPER 1\n", ""},
      {"unknown identifiers, once each",
       "FAM\nHU: X1\nWI: I2\nCH: X1\nCH: I10\nCH: I3\nEND\nFAM\nHU: I10\nCH: X1\nEND\n"
       "PER\nID: X1\nEND\n",
       "FAM 0 2 : 3\nFAM 0 0 :\nPER 0\n",
       w + "11: no record has the identifier \"X1\"; the section's lines naming it are left out\n" +
           w +
           "14: no record has the identifier \"I10\"; the section's lines naming it are left "
           "out\n"},
      {"a person twice in one family",
       "FAM\nHU: I1\nWI: I1\nCH: I2\nCH: I1\nCH: I2\nCH: I3\nEND\nFAM\nCH: I4\nHU: I4\nEND\n"
       "FAM\nWI: I5\nHU: I5\nEND\n",
       "FAM 1 0 : 2 3\nFAM 0 0 : 4\nFAM 0 5 :\n",
       w + "12: \"I1\" is in the family of line 10 already, at line 11; this line is left out\n" +
           w +
           "14: \"I1\" is in the family of line 10 already, at line 11; this line is left out\n" +
           w +
           "15: \"I2\" is in the family of line 10 already, at line 13; this line is left out\n" +
           w +
           "20: \"I4\" is in the family of line 18 already, at line 19; this line is left out\n" +
           w +
           "24: \"I5\" is in the family of line 22 already, at line 23; this line is left out\n"},
      {"a second person block",
       "PER\nID: I1\nNI: a\nEND\nFAM\nHU: I1\nEND\nPER\nID: I1\nNI: b\nEND\nPER\nID: I2\nEND\n",
       "FAM 1 0 :\nPER 1\nPER 0\nPER 2\n",
       w + "17: record \"I1\" has a person block already, at line 10; this one is ignored\n"},
      // Nothing follows a link: parents who are each other's children, and a person their own
      // child, are resolved as any other family, silently but for the person named twice.
      {"cycles of parents",
       "FAM\nHU: I1\nCH: I2\nEND\nFAM\nHU: I2\nCH: I3\nEND\nFAM\nWI: I3\nCH: I1\nEND\n",
       "FAM 1 0 : 2\nFAM 2 0 : 3\nFAM 0 3 : 1\n", ""},
  };
  for (const ResolveCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Read r = read(c.input);
    // A warning from the reading would mean that the input is not the one the row sets out to
    // resolve, so the test ends here, later rows included.
    ASSERT_EQ(r.messages, "");
    const Resolved got = resolve(r.section);
    EXPECT_EQ(dump(got.section), c.resolved);
    EXPECT_EQ(got.messages, c.messages);
  }
}

// Processor time of the calling thread in seconds, which other work on a busy machine does not
// inflate as it does the wall clock.
double thread_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The quickest of three reads and resolutions of `section`, in seconds.
double seconds_to_resolve(const std::string& section, std::uint32_t records) {
  // Starts above any real time so that the first run replaces it. The smallest of the runs is kept
  // because disturbance only adds time.
  double best = 1e9;
  for (int k = 0; k < 3; ++k) {
    std::string messages;
    Diagnostics diag("genlist", &messages);
    std::size_t calls = 0;
    const double start = thread_seconds();
    const KvrSection read = read_kvr_section(section, 1, "idata.kvr", diag);
    const ResolvedSection resolved =
        resolve_kvr_section(read, Lookup{records, &calls}, "idata.kvr", diag);
    best = std::min(best, thread_seconds() - start);
    EXPECT_EQ(resolved.families.size(), read.families.size());
  }
  return best;
}

// A person in n families, and one family of 10 n children: the time grows as the section does
// (linear is 4 times for 4n, a square 16).
TEST(KvrSection, TimeGrowsAsTheSection) {
  const auto many_families = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
      // I1 is in every family, the wives repeat after 1000, each child is new and the unknown X
      // names are 50 in all. At 4n, 40000 families, the children reach I41001, within the 500000
      // records of the lookup.
      s += "FAM\nHU: I1\nWI: I" + std::to_string(2 + i % 1000) + "\nCH: I" +
           std::to_string(1002 + i) + "\nCH: X" + std::to_string(i % 50) + "\nEND\n";
    }
    return s;
  };
  // The husband is named again as the last child, which is found and warned about.
  const auto many_children = [](std::size_t n) {
    std::string s = "FAM\nHU: I1\n";
    // These children are all distinct; at 4n they run to I400001, still below the 500000 records,
    // so that none is left out as unknown.
    for (std::size_t i = 0; i < n; ++i) s += "CH: I" + std::to_string(2 + i) + "\n";
    return s + "CH: I1\nEND\n";
  };
  const struct {
    const char* kind;
    // A plain function pointer lets one array hold both makers; the unary plus in the rows turns
    // each captureless lambda into one.
    std::string (*make)(std::size_t);
    // Must stay large enough to tell linear from square: 16 times the small time passes the limit
    // of 8 times plus 0.05 s only when the small time is above 0.05 / 8, about 0.006 s.
    std::size_t n;
  } kCases[] = {{"a person in many families", +many_families, 10000},
                {"a family of many children", +many_children, 100000}};
  for (const auto& c : kCases) {
    const double small = seconds_to_resolve(c.make(c.n), 500000);
    const double large = seconds_to_resolve(c.make(4 * c.n), 500000);
    // Linear growth is 4 times; the slack covers a busy machine, not a square (16 times).
    EXPECT_LE(large, 8 * small + 0.05)
        << c.kind << ": " << small << " s for n = " << c.n << ", " << large << " s for 4n";
  }
}

}  // namespace
}  // namespace genlist
