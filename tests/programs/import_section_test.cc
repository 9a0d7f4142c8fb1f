// The section after the end-of-data line through the real genlist-import, on the example tree of
// a genealogy program that Debian packages, exported by it as GEDCOM: every family with its
// partners, marriage and children, the name suffixes, and what --private and --living omit leave
// of them. Skipped where that program or its example is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_util.h"

namespace genlist::import {
namespace {

using test::Outcome;
using test::TempDir;

constexpr char kExample[] = "/usr/share/doc/gramps/example/gramps/example.gramps";

// One block of the section: its start line and its value lines in order.
struct Block {
  std::string start;
  std::vector<std::string> lines;
  // The values of the lines with this prefix ("HU: ").
  std::vector<std::string> values(std::string_view prefix) const {
    std::vector<std::string> v;
    for (const std::string& l : lines) {
      if (l.starts_with(prefix)) v.push_back(l.substr(prefix.size()));
    }
    return v;
  }
};

// The records' identifiers and the masked among them (first name "Living"), and the section's
// blocks; a section line outside a block fails the test.
struct DataFile {
  std::vector<std::string> ids;
  std::set<std::string> living;
  std::vector<Block> blocks;
};

DataFile read_data(const std::string& kvr) {
  DataFile d;
  const test::KvrFile file = test::read_kvr(kvr);
  EXPECT_EQ(file.fault, "");
  for (const test::KvrBlock& b : file.blocks) {
    d.ids.push_back(b.values[0]);
    if (b.values[1] == "Living") d.living.insert(b.values[0]);
  }
  std::string_view rest = file.section;
  Block* open = nullptr;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    const std::string line(rest.substr(0, nl));
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    if (open == nullptr) {
      EXPECT_TRUE(line == "FAM" || line == "PER") << line;
      open = &d.blocks.emplace_back(Block{line, {}});
    } else if (line == "END") {
      open = nullptr;
    } else {
      open->lines.push_back(line);
    }
  }
  EXPECT_EQ(open, nullptr) << "the section ends inside a block";
  return d;
}

class ImportSection : public ::testing::Test {
 protected:
  // Exports the example once for all the tests, in a directory of its own.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const Outcome which = test::run_shell(dir_->path(), "command -v gramps");
    if (which.status != 0 || !test::exists(kExample)) return;
    const Outcome exported = test::run_shell(
        dir_->path(), "HOME='" + dir_->path() + "' gramps -i '" + std::string(kExample) +
                          "' -e example.ged >/dev/null 2>&1");
    exported_ = exported.status == 0 && test::exists(*dir_ / "example.ged");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!exported_) GTEST_SKIP() << "gramps or its example tree is not installed";
  }

  static DataFile import(const std::string& args) {
    const Outcome r = test::run_shell(
        dir_->path(), "'" GENLIST_IMPORT_BINARY "' --no-pictures -o - " + args + " example.ged");
    EXPECT_EQ(r.status, 0) << r.err;
    return read_data(r.out);
  }

  static TempDir* dir_;
  static bool exported_;
};

TempDir* ImportSection::dir_ = nullptr;
bool ImportSection::exported_ = false;

TEST_F(ImportSection, EveryFamilyWithItsPeopleAndMarriage) {
  const DataFile d = import("");
  const std::string ged = test::read_file(*dir_ / "example.ged");
  std::size_t fam_records = 0;
  for (std::size_t at = 0; (at = ged.find(" FAM\n", at)) != std::string::npos; ++at) ++fam_records;
  std::vector<const Block*> families, of_martin;
  std::map<std::string, std::string> suffixes;
  for (const Block& b : d.blocks) {
    if (b.start == "FAM") {
      families.push_back(&b);
      if (b.values("HU: ") == std::vector<std::string>{"I0020"}) of_martin.push_back(&b);
    } else if (!b.values("NS: ").empty()) {
      suffixes[b.values("ID: ").at(0)] = b.values("NS: ")[0];
    }
  }
  EXPECT_EQ(families.size(), fam_records);
  // Martin Bogarte Warner's two marriages, each as the example has it.
  ASSERT_EQ(of_martin.size(), 2u);
  EXPECT_EQ(of_martin[0]->lines,
            (std::vector<std::string>{"HU: I0020", "WI: I0037", "MD: 22 FEB 1920",
                                      "MP: Oskaloosa, Mahaska, IA, USA", "CH: I0007", "CH: I0127",
                                      "CH: I0128", "CH: I0129", "CH: I0130", "CH: I0131"}));
  EXPECT_EQ(of_martin[1]->lines,
            (std::vector<std::string>{"HU: I0020", "WI: I0103", "MD: 25 APR 1911",
                                      "MP: Henderson, NC, USA", "CH: I0126"}));
  // The seven with a name suffix, Lewis Anderson Garner's "Sr" among them.
  EXPECT_EQ(suffixes.size(), 7u);
  EXPECT_EQ(suffixes["I0044"], "Sr");
  // Every identifier of the section is a record's.
  const std::set<std::string> ids(d.ids.begin(), d.ids.end());
  for (const Block& b : d.blocks) {
    for (const std::string& l : b.lines) {
      if (l.starts_with("HU: ") || l.starts_with("WI: ") || l.starts_with("CH: ") ||
          l.starts_with("ID: ")) {
        EXPECT_EQ(ids.count(l.substr(4)), 1u) << l;
      }
    }
  }
  // genlist reads the file without a warning.
  const Outcome written = test::run_shell(
      dir_->path(), "'" GENLIST_IMPORT_BINARY "' -f --no-pictures example.ged 2>/dev/null");
  ASSERT_EQ(written.status, 0);
  const Outcome page = test::run_genlist(dir_->path(), {});
  EXPECT_EQ(page.status, 0);
  EXPECT_EQ(page.err, "");
}

TEST_F(ImportSection, PrivateKeepsOnlyTheLinksOfTheMaskedAndOmitLeavesThemOut) {
  const DataFile masked = import("--private --today 2026-06-01");
  ASSERT_FALSE(masked.living.empty());
  std::size_t with_masked = 0;
  for (const Block& b : masked.blocks) {
    if (b.start == "PER") {
      EXPECT_EQ(masked.living.count(b.values("ID: ").at(0)), 0u) << "a masked person's block";
      continue;
    }
    const bool partner_masked = std::any_of(b.lines.begin(), b.lines.end(), [&](const auto& l) {
      return (l.starts_with("HU: ") || l.starts_with("WI: ")) && masked.living.count(l.substr(4));
    });
    if (!partner_masked) continue;
    ++with_masked;
    EXPECT_TRUE(b.values("MD: ").empty() && b.values("MP: ").empty() && b.values("DV: ").empty())
        << b.lines[0];
  }
  EXPECT_GT(with_masked, 0u);
  const DataFile omitted = import("--private --today 2026-06-01 --living omit");
  const std::set<std::string> shown(omitted.ids.begin(), omitted.ids.end());
  std::size_t lines = 0;
  for (const Block& b : omitted.blocks) {
    for (const std::string& l : b.lines) {
      if (l.starts_with("HU: ") || l.starts_with("WI: ") || l.starts_with("CH: ") ||
          l.starts_with("ID: ")) {
        ++lines;
        EXPECT_EQ(shown.count(l.substr(4)), 1u) << "the left out " << l;
      }
    }
  }
  EXPECT_GT(lines, 0u);
}

}  // namespace
}  // namespace genlist::import
