// The record table keeps each slot's bytes exactly, as a zero-filled fixed-width cell shows them.
#include "record_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "test_util.h"

namespace genlist {
namespace {

TEST(RecordTable, SlotsReadAsZeroFilledCells) {
  RecordTable table;
  EXPECT_EQ(table.num_of_entries(), 0u);
  EXPECT_EQ(table.slot_bytes(Field::idnum, 1), std::string(99, '\0'));

  table.begin_record();
  table.store(Field::idnum, "ID: I1\n");
  table.store(Field::firstname, std::string_view("a\0b\r\n", 5));
  table.store(Field::birth_note, "note");  // skips fields in between: they stay empty
  EXPECT_EQ(table.num_of_entries(), 1u);

  std::string id = table.slot_bytes(Field::idnum, 1);
  EXPECT_EQ(id, "ID: I1\n" + std::string(92, '\0'));
  EXPECT_EQ(table.slot_bytes(Field::firstname, 1),
            std::string("a\0b\r\n", 5) + std::string(94, '\0'));
  EXPECT_EQ(table.slot_bytes(Field::birth_note, 1), "note" + std::string(150, '\0'));
  EXPECT_EQ(table.slot_bytes(Field::middlename, 1), std::string(99, '\0'));
  EXPECT_EQ(table.slot_bytes(Field::t_spouce, 1), std::string(99, '\0'));
  // Slot 0 and slots past the last record are empty.
  EXPECT_TRUE(table.slot(Field::idnum, 0).empty());
  EXPECT_TRUE(table.slot(Field::idnum, 2).empty());
}

TEST(RecordTable, ManyRecordsKeepTheirBytes) {
  // Far more records than one storage block holds, full-width fields included, so records land
  // at block ends and in later blocks.
  std::mt19937 rng(7);
  std::vector<std::array<std::string, kFieldCount>> expected(20000);
  RecordTable table;
  for (auto& rec : expected) {
    table.begin_record();
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      std::size_t max = kFields[f].limit - 1;
      std::size_t len = rng() % 4 == 0 ? max : rng() % (max + 1);
      std::string bytes;
      for (std::size_t i = 0; i < len; ++i) bytes += static_cast<char>(rng() % 256);
      table.store(static_cast<Field>(f), bytes);
      rec[f] = bytes;
    }
  }
  ASSERT_EQ(table.num_of_entries(), expected.size());
  for (std::size_t n = 1; n <= expected.size(); ++n) {
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      ASSERT_EQ(table.slot(static_cast<Field>(f), n), expected[n - 1][f])
          << "record " << n << " field " << kFields[f].name;
    }
  }
}

}  // namespace
}  // namespace genlist
