// The order of the linked page: collation by locale, surnames before first and middle names,
// birth years, and file order last.
#include "genlist/person_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cpu_features.h"
#include "genlist/page_charset.h"
#include "support/test_util.h"

namespace genlist {
namespace {

// A case holds when sorting people under locale gives the identifiers in expected. An empty locale
// stands for the root collation.
struct SortCase {
  const char* what;
  const char* locale;
  std::vector<test::Person> people;   // in file order
  std::vector<std::string> expected;  // identifiers in page order
};

// Takes the surname before the birth date and middle name so that a case may leave those two out,
// then puts the parts back in the order Person holds them: middle name before surname, then sex,
// birth and death. Sex and death date are the same for everyone here, so neither can account for a
// difference in order.
test::Person person(std::string id, std::string first, std::string sur, std::string birth = "",
                    std::string middle = "") {
  return {std::move(id),
          std::move(first),
          std::move(middle),
          std::move(sur),
          "M",
          std::move(birth),
          ""};
}

// A later key counts where the earlier ones tie. In the birth year case all six are Ole Hansen: d
// and f both give 1850 and keep their file order, b follows with 1900, and a, c and e come last,
// since "unknown" holds no year. In the tertiary case the surname berg sorts before Berg, so b
// stands before d, although Olaf would come before Ole.
const std::vector<SortCase> kSortCases = {
    {"accents are a secondary difference, not letters after z",
     "",
     {person("a", "Érik", "Lund"), person("b", "Erik", "Lund"), person("c", "Emil", "Lund"),
      person("d", "Ezra", "Lund")},
     {"c", "b", "a", "d"}},
    {"case is a tertiary difference",
     "",
     {person("a", "ole", "Berg"), person("b", "Ole", "berg"), person("c", "Ole", "Berg"),
      person("d", "Olaf", "Berg")},
     {"b", "d", "a", "c"}},
    {"van der files under v, a blank before any letter",
     "",
     {person("a", "Jan", "Vance"), person("b", "Jan", "van der Berg"),
      person("c", "Jan", "Van Dyke"), person("d", "Jan", "Berg"), person("e", "Jan", "Vandam")},
     {"d", "b", "c", "a", "e"}},
    {"the root collation files Ø with O and Å with A",
     "",
     {person("a", "Per", "Østby"), person("b", "Per", "Zahl"), person("c", "Per", "Åberg"),
      person("d", "Per", "Olsen"), person("e", "Per", "Andersen")},
     {"c", "e", "d", "a", "b"}},
    {"Norwegian puts Ø and Å after Z",
     "nb_NO",
     {person("a", "Per", "Østby"), person("b", "Per", "Zahl"), person("c", "Per", "Åberg"),
      person("d", "Per", "Olsen"), person("e", "Per", "Andersen")},
     {"e", "d", "b", "a", "c"}},
    {"a locale the collation data does not know is the root collation",
     "xx_QQ",
     {person("a", "Per", "Østby"), person("b", "Per", "Zahl"), person("d", "Per", "Olsen")},
     {"d", "a", "b"}},
    {"people without a surname come last, blanks counting as none",
     "",
     {person("a", "Aaron", ""), person("b", "Zoe", "Young"), person("c", "Abel", "  "),
      person("d", "Bo", "Adams")},
     {"d", "b", "a", "c"}},
    {"first name, then middle name",
     "",
     {person("a", "Ann", "Hill", "", "Zoe"), person("b", "Ann", "Hill", "", "Beth"),
      person("c", "Anna", "Hill", "", "Ann"), person("d", "Ann", "Hill")},
     {"d", "b", "a", "c"}},
    {"equal names by birth year, people without one after them, then file order",
     "",
     {person("a", "Ole", "Hansen"), person("b", "Ole", "Hansen", "ABT 1900"),
      person("c", "Ole", "Hansen"), person("d", "Ole", "Hansen", "3 MAR 1850"),
      person("e", "Ole", "Hansen", "unknown"), person("f", "Ole", "Hansen", "1850")},
     {"d", "f", "b", "a", "c", "e"}},
    {"Latin-1 data is read as Latin-1",
     "",
     {person("a", "Per", "\xD8stby"), person("b", "Per", "Zahl"), person("c", "Per", "Olsen"),
      person("d", "Per",
             "\xC5"
             "berg")},
     {"d", "c", "a", "b"}},
    {"character references are the characters they stand for",
     "",
     {person("a", "Per", "&Oslash;stby"), person("b", "Per", "Zahl"),
      person("c", "Per", "&#79;lsen"), person("d", "Per", "P&amp;Q")},
     {"c", "a", "d", "b"}},
};

TEST(PersonOrder, SortCases) {
  for (const SortCase& c : kSortCases) {
    // The table refers to these bytes, so they must outlive it and both sorts below.
    const std::string data = test::data_file(c.people);
    const test::ReadOutcome read = test::read(data);
    const Collation collation(c.locale);
    // Names are read as UTF-8 where they all are, as the page shows them.
    PageCharset charset;
    // The names of all people are added before settled() is asked, because a single name such as
    // \xD8stby, which is not valid UTF-8, decides how the whole file is read.
    for (const test::Person& p : c.people) {
      for (const std::string* name : {&p.first, &p.middle, &p.sur}) charset.add(*name);
    }
    // Both ways of sorting must give the same expected order, first at the machine's own level,
    // then capped to the portable one.
    for (const bool tuples : {false, true}) {
      // The portable twin sorts by the tuples.
      const PathCap cap(tuples ? VectorLevel::kPortable : vector_level());
      const PersonOrder order = person_order(read.table, collation, !charset.settled());
      std::vector<std::string> ids;
      // records holds positions in the file, counted from 0, so they index people directly.
      for (const std::uint32_t n : order.records) ids.push_back(c.people[n].id);
      EXPECT_EQ(ids, c.expected) << c.what << (tuples ? ", by tuples" : "");
    }
  }
}

// Sorting by packed keys gives the order of the tuples: on many people with few names, whose
// keys fit, and on people whose names are all different, whose keys do not.
TEST(PersonOrder, PackedKeysSortAsTheTuples) {
  std::vector<test::Person> distinct;
  for (std::size_t i = 0; i < 6000; ++i) {
    // 7919 and 6000 share no factor, so n takes each value from 0 to 5999 once, in scattered
    // order: 0, 1919, 3838, 5757, 1676. No number repeats, and file order is not already the
    // sorted order.
    const std::string n = std::to_string(i * 7919 % 6000);
    // Every ninth person has no surname and every seventh no birth date, both counted from the
    // first, so 667 of the 6000 have no surname. The other dates run through the years 1000 to
    // 1049.
    distinct.push_back({"I" + n, "F" + n, "M" + n, i % 9 == 0 ? "" : "S" + n, "M",
                        i % 7 == 0 ? "" : std::to_string(1000 + i % 50), ""});
  }
  const struct {
    const char* what;
    std::string data;
  } cases[] = {{"generated", test::generated_file(3000, 5)},
               {"all names different", test::data_file(distinct)}};
  const Collation collation("");
  for (const auto& c : cases) {
    const test::ReadOutcome read = test::read(c.data);
    const PersonOrder packed = person_order(read.table, collation, true);
    // Declared outside the block so that it outlives the cap, which has to end before the next
    // case sorts by packed keys.
    PersonOrder tuples;
    {
      const PathCap portable(VectorLevel::kPortable);
      tuples = person_order(read.table, collation, true);
    }
    // Comparing the whole lists covers ties as well: both ways must leave equal people in the same
    // order.
    EXPECT_EQ(packed.records, tuples.records) << c.what;
    EXPECT_EQ(packed.named, tuples.named) << c.what;
    // Stops on unequal sizes, since the loop below uses one index for both lists.
    ASSERT_EQ(packed.surnames.size(), tuples.surnames.size()) << c.what;
    for (std::size_t g = 0; g < packed.surnames.size(); ++g) {
      EXPECT_EQ(packed.surnames[g].first, tuples.surnames[g].first) << c.what;
      EXPECT_EQ(packed.surnames[g].count, tuples.surnames[g].count) << c.what;
    }
  }
}

TEST(PersonOrder, SurnameGroupsCountTheirPeopleAndFollowTheIndexLetters) {
  // Positions in the file run from 0: Per Berg is 0, Ola Berg is 2, and Kim, who has no surname,
  // is 3.
  const std::vector<test::Person> people = {
      person("a", "Per", "Berg"), person("b", "Ann", "Åberg"), person("c", "Ola", "Berg"),
      person("d", "Kim", ""),     person("e", "Eva", "Bakke"), person("f", "Per", "Aas")};
  const std::string data = test::data_file(people);
  const test::ReadOutcome read = test::read(data);
  const Collation collation("nb_NO");
  const PersonOrder order = person_order(read.table, collation, true);
  // Six people less Kim. The two Bergs share a group, which leaves four groups, and the indexing
  // below needs all four.
  ASSERT_EQ(order.named, 5u);
  ASSERT_EQ(order.surnames.size(), 4u);
  // Bakke, Berg (2), then Aas and Åberg, which Norwegian both files under Å.
  const std::vector<std::uint32_t> counts = {order.surnames[0].count, order.surnames[1].count,
                                             order.surnames[2].count, order.surnames[3].count};
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 2, 1, 1}));
  // first is a place in records, not in the file: Bakke takes place 0, so the Berg group starts at
  // 1.
  EXPECT_EQ(order.surnames[1].first, 1u);
  EXPECT_EQ(order.surnames[0].bucket, order.surnames[1].bucket);
  // Buckets rise in page order, so the letter B comes before Å.
  EXPECT_LT(order.surnames[1].bucket, order.surnames[2].bucket);
  EXPECT_EQ(order.surnames[2].bucket, order.surnames[3].bucket);
  // The label is a character reference, and 197 is the code point of Å.
  EXPECT_EQ(collation.bucket_label(order.surnames[3].bucket), "&#197;");
  // Kim stands behind the named people and belongs to no surname group.
  EXPECT_EQ(order.records.back(), 3u);
}

TEST(BirthYear, ReadsTheFirstYearOfADate) {
  const struct {
    const char* date;
    // 0 where the date holds no year.
    int year;
  } cases[] = {{"3 MAR 1841", 1841},
               {"ABT 1850", 1850},
               {"BET 1840 AND 1845", 1840},
               {"1841/42", 1841},
               {"12 JAN 850", 850},
               {"", 0},
               {"unknown", 0},
               {"12 JAN 18", 0},
               {"123456", 0},
               {"FROM 31 DEC 1799", 1799}};
  // A run of three or four digits is a year, so 850 counts, while the two digits of a day or of
  // "18" and the six of "123456" do not. The slash in "1841/42" ends the run, and the first year
  // of a range is taken.
  for (const auto& c : cases) EXPECT_EQ(birth_year(c.date), c.year) << c.date;
}

}  // namespace
}  // namespace genlist
