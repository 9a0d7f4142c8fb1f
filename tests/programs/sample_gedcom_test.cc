// Real sample GEDCOM files (tests/programs/fetch_samples.sh puts them in a directory): each is
// converted with one block per INDI record, a few individuals' names, sex, birth dates and
// fathers read back as the file gives them, and genlist reads the output with no warning.
// Converted again under the privacy rule (as of 2026-12-18), no masked person's date, place or
// note is in the page genlist makes, and everyone shown has a sign of being long dead.
// Exits 77 (skipped) when the directory is not given, absent or holds no .ged file, except
// under CI=true, where that fails.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "genlist/run.h"
#include "import/charset.h"
#include "import/import_gedcom.h"
#include "support/test_util.h"

namespace {

namespace fs = std::filesystem;
using genlist::import::Detection;

// The few facts of one individual a plain reading of the file gives.
struct Expected {
  std::string xref, surname, sex, birth_date;
  bool name_has_slashes = false, continued = false;
  // Dates, places and notes of the record, as written; any death, burial or cremation.
  std::vector<std::string> private_values;
  bool died = false;
  // The earliest year in a birth or christening date, and in any event's date.
  int birth_year = 9999, any_year = 9999;
  // Families the individual is a partner in or a child of.
  std::vector<std::string> partner_in, child_in;
};

// The earliest number of three or four digits in a date, or 9999.
int earliest_year(const std::string& date) {
  int best = 9999;
  for (std::size_t i = 0; i < date.size();) {
    std::size_t j = i;
    while (j < date.size() && date[j] >= '0' && date[j] <= '9') ++j;
    if (j - i == 3 || j - i == 4) best = std::min(best, std::atoi(date.substr(i, j - i).c_str()));
    i = j == i ? i + 1 : j;
  }
  return best;
}

// Lines ended by CR, LF, CR LF or LF CR, as the importer reads them.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      const char other = c == '\n' ? '\r' : '\n';
      if (i + 1 < text.size() && text[i + 1] == other) ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  return s.substr(b);
}

// "LEVEL rest" split at the first blanks; level -1 for lines that do not start so.
int level_of(const std::string& line, std::string& rest) {
  const std::string t = trimmed(line);
  std::size_t i = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  if (i == 0 || i >= t.size() || (t[i] != ' ' && t[i] != '\t')) return -1;
  rest = trimmed(t.substr(i));
  return std::atoi(t.substr(0, i).c_str());
}

// Tag and value of "TAG value".
void tag_value(const std::string& rest, std::string& tag, std::string& value) {
  const std::size_t sp = rest.find_first_of(" \t");
  tag = rest.substr(0, sp);
  value = sp == std::string::npos ? "" : trimmed(rest.substr(sp + 1));
}

using genlist::test::KvrBlock;

// A block as the privacy rule masks it: "Living", no middle name and no other text.
bool masked_shape(const KvrBlock& b) {
  if (b.value("FN") != "Living" || !b.value("MN").empty()) return false;
  for (const char* key : {"BD", "BP", "BN", "DD", "DP", "DN", "UP", "UN", "ED", "OC", "RE", "GN"}) {
    if (!b.value(key).empty()) return false;
  }
  return true;
}

void check_file(const fs::path& path, std::size_t& failures) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name = path.filename().string();
  auto fail = [&](const std::string& what) {
    std::printf("  FAIL %s: %s\n", name.c_str(), what.c_str());
    ++failures;
  };

  genlist::Writer out;
  std::string diag_text;
  genlist::Diagnostics diag("genlist-import", &diag_text);
  const genlist::import::ImportResult result =
      genlist::import::import_gedcom(bytes, name, out, diag);
  if (!result.ok) {
    fail("not converted: " + diag_text);
    return;
  }
  const std::string kvr = out.str();

  // A plain reading of the decoded file: INDI records, their first NAME, SEX, BIRT DATE and
  // FAMC, and each FAM's first HUSB.
  genlist::import::DecodeStats stats;
  const Detection how = genlist::import::detect_charset(bytes);
  const std::vector<std::string> lines =
      split_lines(genlist::import::decode_to_utf8(bytes, how, stats));
  std::vector<Expected> people;
  std::map<std::string, std::string> husband_of;
  // Each family's partners and children, and each note record's text.
  std::map<std::string, std::vector<std::string>> partners_of, children_of;
  std::map<std::string, std::string> note_text;
  // The dates and places of each family's events, which its block after the records shows
  // when none of its partners is masked.
  std::map<std::string, std::vector<std::string>> family_values;
  std::string record_tag, record_xref, level1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string rest, tag, value;
    const int level = level_of(lines[i], rest);
    if (level < 0) continue;
    if (level == 0) {
      record_xref.clear();
      if (rest.size() > 2 && rest[0] == '@') {
        const std::size_t close = rest.find('@', 1);
        record_xref = rest.substr(1, close - 1);
        rest = trimmed(rest.substr(close + 1));
      }
      tag_value(rest, record_tag, value);
      if (record_tag == "NOTE") note_text[record_xref] = value;
      if (record_tag == "INDI" && !record_xref.empty()) {
        people.emplace_back();
        people.back().xref = record_xref;
      }
      continue;
    }
    tag_value(rest, tag, value);
    if (level == 1) level1 = tag;
    const std::string pointer = value.size() > 2 && value.front() == '@' && value.back() == '@'
                                    ? value.substr(1, value.size() - 2)
                                    : "";
    if (record_tag == "FAM" && level == 1 && tag == "HUSB" && !husband_of.count(record_xref)) {
      husband_of[record_xref] = pointer;
    }
    if (record_tag == "FAM" && level == 1 && (tag == "HUSB" || tag == "WIFE")) {
      partners_of[record_xref].push_back(pointer);
    } else if (record_tag == "FAM" && level == 1 && tag == "CHIL") {
      children_of[record_xref].push_back(pointer);
    } else if (record_tag == "FAM" && level == 2 && (tag == "DATE" || tag == "PLAC")) {
      family_values[record_xref].push_back(value);
    } else if (record_tag == "NOTE" && level == 1 && (tag == "CONC" || tag == "CONT")) {
      note_text[record_xref] += " " + value;
    }
    if (record_tag != "INDI" || record_xref.empty() || people.empty()) continue;
    Expected& p = people.back();
    if (level == 1 && (tag == "DEAT" || tag == "BURI" || tag == "CREM")) p.died = true;
    if (level == 1 && tag == "FAMS") p.partner_in.push_back(pointer);
    if (level == 1 && tag == "FAMC") p.child_in.push_back(pointer);
    if (tag == "DATE" && level == 2) {
      p.any_year = std::min(p.any_year, earliest_year(value));
      if (level1 == "BIRT" || level1 == "CHR" || level1 == "BAPM") {
        p.birth_year = std::min(p.birth_year, earliest_year(value));
      }
    }
    if ((level >= 2 &&
         (tag == "DATE" || tag == "PLAC" || tag == "NOTE" || tag == "CONT" || tag == "CONC")) ||
        (level == 1 && (tag == "NOTE" || tag == "EDUC" || tag == "OCCU" || tag == "RELI"))) {
      p.private_values.push_back(pointer.empty() ? value : "@note " + pointer);
    }
    if (level == 1 && tag == "NAME" && p.surname.empty() && !p.name_has_slashes) {
      const std::size_t a = value.find('/');
      const std::size_t b = a == std::string::npos ? a : value.find('/', a + 1);
      if (b != std::string::npos) {
        p.name_has_slashes = true;
        p.surname = trimmed(value.substr(a + 1, b - a - 1));
      }
      std::string next_rest, next_tag, next_value;
      if (i + 1 < lines.size() && level_of(lines[i + 1], next_rest) == level + 1) {
        tag_value(next_rest, next_tag, next_value);
        p.continued = next_tag == "CONC" || next_tag == "CONT";
      }
    } else if (level == 1 && tag == "SEX" && p.sex.empty()) {
      p.sex = value.empty() ? "-" : value;
    } else if (level == 2 && level1 == "BIRT" && tag == "DATE" && p.birth_date.empty()) {
      p.birth_date = value;
    }
  }

  // The blocks written.
  const genlist::test::KvrFile file = genlist::test::read_kvr(kvr);
  if (!file.fault.empty()) {
    fail("output is not whole 22-line blocks and an end-of-data line: " + file.fault);
    return;
  }
  const std::vector<KvrBlock>& blocks = file.blocks;
  if (blocks.size() != people.size()) {
    fail(std::to_string(blocks.size()) + " blocks for " + std::to_string(people.size()) +
         " INDI records");
    return;
  }

  std::size_t checked = 0;
  auto expect = [&](const KvrBlock& b, const std::string& key, const std::string& want,
                    const std::string& who) {
    ++checked;
    const std::string& got = b.value(key);
    if (got != want) fail(who + " " + key + ": got '" + got + "', the file says '" + want + "'");
  };
  const std::size_t sample = std::min<std::size_t>(people.size(), 12);
  for (std::size_t k = 0; k < sample; ++k) {
    // Spread over the file: the first, the last and evenly between.
    const std::size_t i = sample < 2 ? 0 : k * (people.size() - 1) / (sample - 1);
    const Expected& p = people[i];
    const KvrBlock& b = blocks[i];
    const std::string who = "@" + p.xref + "@";
    if (p.xref.size() <= 48) expect(b, "ID", p.xref, who);
    if (p.name_has_slashes && !p.continued && p.surname.size() <= 48 &&
        p.surname.find("@@") == std::string::npos) {
      expect(b, "SN", p.surname, who);
    }
    if (!p.sex.empty() && p.sex != "-") expect(b, "SX", p.sex, who);
    if (!p.birth_date.empty() && p.birth_date.size() <= 48 &&
        p.birth_date.find("@@") == std::string::npos) {
      expect(b, "BD", p.birth_date, who);
    }
    const std::string famc = p.child_in.empty() ? "" : p.child_in.front();
    if (!famc.empty() && husband_of.count(famc) && husband_of[famc].size() <= 14) {
      const std::string& father = husband_of[famc];
      const bool exists = std::any_of(people.begin(), people.end(),
                                      [&](const Expected& e) { return e.xref == father; });
      if (exists) expect(b, "FA", father, who);
    }
  }

  const genlist::RunResult run = genlist::run_in_memory(kvr);
  if (!run.diagnostics.empty()) fail("genlist warns: " + run.diagnostics);
  if (run.records != blocks.size()) {
    fail("genlist read " + std::to_string(run.records) + " records of " +
         std::to_string(blocks.size()));
  }
  std::printf("%s: %zu individuals (%s), %zu fields compared; importer: %s", name.c_str(),
              blocks.size(), std::string(genlist::import::charset_name(how.charset)).c_str(),
              checked, diag_text.empty() ? "no warnings\n" : ("\n" + diag_text).c_str());

  // Under the privacy rule, as genlist-import --private --today 2026-12-18 runs it.
  genlist::Writer private_out;
  std::string private_diag_text;
  genlist::Diagnostics private_diag("genlist-import", &private_diag_text);
  genlist::import::ImportOptions options;
  options.privacy = genlist::import::PrivacyRule{110, 2026};
  const genlist::import::ImportResult masked_result =
      genlist::import::import_gedcom(bytes, name, private_out, private_diag, options);
  const std::string private_kvr = private_out.str();
  const genlist::RunResult private_run = genlist::run_in_memory(private_kvr);
  if (!private_run.diagnostics.empty()) fail("genlist warns: " + private_run.diagnostics);
  const genlist::test::KvrFile private_file = genlist::test::read_kvr(private_kvr);
  const std::vector<KvrBlock>& private_blocks = private_file.blocks;
  if (!private_file.fault.empty() || private_blocks.size() != blocks.size()) {
    fail("the private output is not one whole block per individual" +
         (private_file.fault.empty() ? "" : ": " + private_file.fault));
    return;
  }
  std::map<std::string, const Expected*> by_xref;
  for (const Expected& p : people) by_xref[p.xref] = &p;
  // A shown person's years, and their relatives'; the rule shows nobody without one old enough.
  // Families are taken from both ends: an individual's FAMC and FAMS, and a family's HUSB, WIFE
  // and CHIL.
  auto relatives_years = [&](const Expected& p) {
    int best = 9999;
    auto has = [](const std::vector<std::string>& list, const std::string& x) {
      return std::find(list.begin(), list.end(), x) != list.end();
    };
    for (const auto& [f, partners] : partners_of) {
      const bool child = has(p.child_in, f) || has(children_of[f], p.xref);
      const bool partner = has(p.partner_in, f) || has(partners, p.xref);
      for (const std::string& x : partners) {
        if (x == p.xref || !by_xref.count(x)) continue;
        if (child) best = std::min(best, by_xref[x]->any_year + 20);
        if (partner) best = std::min(best, by_xref[x]->any_year);
      }
      if (!partner) continue;
      for (const std::string& x : children_of[f]) {
        if (by_xref.count(x)) best = std::min(best, by_xref[x]->any_year - 20);
      }
    }
    return best;
  };
  std::vector<bool> masked(people.size());
  std::size_t masked_count = 0;
  std::vector<std::string> shown_values;
  for (std::size_t i = 0; i < people.size(); ++i) {
    masked[i] = masked_shape(private_blocks[i]);
    const Expected& p = people[i];
    if (masked[i]) {
      ++masked_count;
      continue;
    }
    for (const std::string& v : p.private_values) shown_values.push_back(v);
    if (!p.died && p.birth_year > 1915 && relatives_years(p) > 1915) {
      fail("@" + p.xref + "@ is shown with no sign of being dead long ago");
    }
  }
  for (const auto& [f, values] : family_values) {
    bool partner_masked = false;
    for (const std::string& x : partners_of[f]) {
      for (std::size_t i = 0; i < people.size(); ++i) {
        partner_masked = partner_masked || (masked[i] && people[i].xref == x);
      }
    }
    if (!partner_masked) shown_values.insert(shown_values.end(), values.begin(), values.end());
  }
  if (masked_count != masked_result.masked_living + masked_result.masked_restricted) {
    fail(std::to_string(masked_count) + " blocks are masked, the summary says " +
         std::to_string(masked_result.masked_living + masked_result.masked_restricted));
  }
  std::size_t values_checked = 0;
  for (std::size_t i = 0; i < people.size(); ++i) {
    if (!masked[i]) continue;
    for (std::string v : people[i].private_values) {
      if (v.rfind("@note ", 0) == 0) v = trimmed(note_text[v.substr(6)]);
      if (v.size() < 4) continue;
      // A value that is also a shown person's, or part of one, proves nothing.
      if (std::any_of(shown_values.begin(), shown_values.end(),
                      [&v](const std::string& s) { return s.find(v) != std::string::npos; })) {
        continue;
      }
      ++values_checked;
      for (const std::string* where : {&private_run.page, &private_run.console, &private_kvr}) {
        if (where->find(v) != std::string::npos) {
          fail("@" + people[i].xref + "@ is masked, but '" + v + "' is written");
        }
      }
    }
  }
  std::printf("  private: %zu of %zu masked, %zu of their dates, places and notes looked for\n",
              masked_count, people.size(), values_checked);
}

}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("GENLIST_SAMPLE_GEDCOM_DIR");
  std::string dir = env != nullptr && *env != '\0' ? env : (argc > 1 ? argv[1] : "");
  std::vector<fs::path> files;
  std::error_code ec;
  if (!dir.empty() && fs::is_directory(dir, ec)) {
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      if (e.is_regular_file() && e.path().extension() == ".ged") files.push_back(e.path());
    }
  }
  if (files.empty()) {
    // Continuous integration fetches the samples, so there a missing one is a fault to see.
    const char* ci = std::getenv("CI");
    const bool in_ci = ci != nullptr && std::string_view(ci) == "true";
    std::printf(
        "no sample GEDCOM files (set GENLIST_SAMPLE_GEDCOM_DIR to a directory filled by "
        "tests/programs/fetch_samples.sh); %s\n",
        in_ci ? "a failure under CI=true" : "skipped");
    return in_ci ? 1 : 77;
  }
  std::sort(files.begin(), files.end());
  std::size_t failures = 0;
  for (const fs::path& f : files) check_file(f, failures);
  std::printf("%zu files, %zu failures\n", files.size(), failures);
  return failures == 0 ? 0 : 1;
}
