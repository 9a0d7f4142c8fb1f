// The shown text found inline is the clean-up's, on records of random lines with and without
// zero bytes, cut lines and lines shorter than their prefix.
#include "genlist/shown_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/test_util.h"

namespace genlist {
namespace {

TEST(ShownText, SameAsTheCleanUp) {
  std::mt19937 rng(5);
  std::size_t without_zero = 0;  // records that took the inline way
  for (int round = 0; round < 4000; ++round) {
    // Half the records without zero bytes, so that most of their fields are found inline.
    const std::string_view bytes = round % 2 == 0 ? std::string_view("ab \r\0F\n", 7) : "ab \rF";
    std::string input = "REC\n";
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      const std::size_t len = rng() % (kKvrLines[f].limit + 4);
      for (std::size_t i = 0; i < len; ++i) input += bytes[rng() % bytes.size()];
      if (rng() % 8 != 0 || f + 1 == kKvrLineCount) input += '\n';
    }
    const RecordTable table = test::read(input).table;
    for (std::size_t n = 1; n <= table.num_of_entries(); ++n) {
      const StoredShown stored = table.shown(n);
      if (!stored.may_hold_zero) ++without_zero;
      for (const KvrLine f : kShown) {
        ASSERT_EQ(test::escape(shown_text(stored, f)),
                  test::escape(clean_field(f, stored[f], stored.may_hold_zero)))
            << "round " << round << " record " << n << " field " << format(f).name;
      }
    }
  }
  EXPECT_GT(without_zero, 500u);
}

TEST(ShownText, FieldsOfAWholeRecord) {
  const struct {
    KvrLine field;
    std::string line;  // as the data file holds it, without its line feed
    std::string shown;
  } cases[] = {
      {KvrLine::kFirstName, "FN: Anna Lena", "Anna Lena"},
      {KvrLine::kFirstName, "FN: Anna\r", "Anna\r"},
      {KvrLine::kMiddleName, "", ""},
      {KvrLine::kMiddleName, "MN: ", ""},
      {KvrLine::kSurname, "abc", ""},
      {KvrLine::kSurname, "abcde", "e"},
      {KvrLine::kBirthDate, "BD: 1 JAN 1900", "1 JAN 1900"},
      {KvrLine::kDeathDate, "DD: ", ""},
      {KvrLine::kSex, "SX: F", "F\n"},
      {KvrLine::kSex, "SX: ", "\n"},
      {KvrLine::kSex, "SX:", ""},
      {KvrLine::kId, "ID: I7 extra words", "I7"},
  };
  for (const auto& c : cases) {
    auto fields = test::field_lines({"I1", "A", "B", "C", "F", "", ""});
    fields[static_cast<std::size_t>(c.field)] = c.line;
    const std::string input = test::block(fields) + "EOF\n";  // the table refers to it
    const RecordTable table = test::read(input).table;
    ASSERT_FALSE(table.shown(1).may_hold_zero);
    EXPECT_EQ(test::escape(shown_text(table.shown(1), c.field)), test::escape(c.shown))
        << format(c.field).name << " " << test::escape(c.line);
  }
}

}  // namespace
}  // namespace genlist
