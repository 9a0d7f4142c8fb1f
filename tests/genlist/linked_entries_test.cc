// The linked entries written for pages of their own: links name their target's file before its
// anchor where the files are given, and only the anchor otherwise.
#include "genlist/linked_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_util.h"

namespace genlist {
namespace {

class Collect : public EntrySink {
 public:
  void entry(std::size_t position, std::string_view bytes) override {
    EXPECT_EQ(position, entries.size());
    entries.emplace_back(bytes);
  }
  std::vector<std::string> entries;
};

// A parent of many children, so that an entry's links with long names of files take more room
// than the links of one page.
std::string family(std::size_t children) {
  std::string out;
  const auto person = [&](const std::string& id, const std::string& sur, const std::string& fa) {
    std::array<std::string, kKvrLineCount> lines =
        test::field_lines({id, "Per", "", sur, "M", "", ""});
    lines[static_cast<std::size_t>(KvrLine::kFather)] += fa;
    out += test::block(lines);
  };
  person("P", "Aas", "");
  for (std::size_t i = 0; i < children; ++i) person("C" + std::to_string(i), "Berg", "P");
  return out + "EOF\n";
}

TEST(LinkedEntries, LinksNameTheFileOfTheirTarget) {
  for (const std::size_t children : {std::size_t{2}, std::size_t{200}}) {
    const std::string data = family(children);
    const test::ReadOutcome read = test::read(data);
    const Collation collation("");
    const LinkedLayout layout = lay_out_linked(read.table, collation, "T", {});
    // The parent on one file, each child on the other, with names of the longest a site gives.
    const std::vector<std::string> names = {std::string(60, 'a') + ".html",
                                            std::string(60, 'b') + ".html"};
    std::vector<std::uint32_t> file_of(read.table.size(), 1);
    file_of[0] = 0;
    const EntryFiles files{file_of, names, names[0].size()};
    Collect with;
    write_entries(read.table, layout, 0, &files, with);
    Collect without;
    write_entries(read.table, layout, 0, nullptr, without);
    ASSERT_EQ(with.entries.size(), children + 1);
    ASSERT_EQ(without.entries.size(), children + 1);
    // The parent (first in page order) links each child on file b, the children their father
    // on file a and each other on b.
    EXPECT_NE(with.entries[0].find("<a href=\"" + names[1] + "#C0\">Per Berg</a>"),
              std::string::npos);
    EXPECT_NE(with.entries[1].find("<br>Father: <a href=\"" + names[0] + "#P\">Per Aas</a>"),
              std::string::npos);
    EXPECT_NE(with.entries[1].find("<br>Siblings: <a href=\"" + names[1] + "#C1\">"),
              std::string::npos);
    EXPECT_NE(without.entries[1].find("<br>Father: <a href=\"#P\">Per Aas</a>"), std::string::npos);
    // The same entries but for the names of the files.
    for (std::size_t i = 0; i < with.entries.size(); ++i) {
      std::string plain = with.entries[i];
      for (const std::string& n : names) {
        for (std::size_t at = plain.find(n); at != std::string::npos; at = plain.find(n)) {
          plain.erase(at, n.size());
        }
      }
      EXPECT_EQ(plain, without.entries[i]) << i;
    }
  }
}

}  // namespace
}  // namespace genlist
