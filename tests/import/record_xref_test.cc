// Identifiers held in place and in the text give the bytes of the text either way.
#include "import/record_xref.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <string_view>
#include <vector>

namespace genlist::import {
namespace {

TEST(RecordXref, GivesTheBytesOfTheTextHeldOrNot) {
  struct Case {
    const char* name;
    std::string xref;
    bool held;  // where the machine can hold identifiers in place
  };
  const std::vector<Case> kCases = {
      {"none", "", false},
      {"one byte", "I", true},
      {"seven bytes", "I123456", true},
      {"eight bytes", "I1234567", false},
      {"zero bytes", std::string(3, '\0'), true},
      {"seven zero bytes", std::string(7, '\0'), true},
      {"high bytes", "\xC3\xA9\xFF", true},
      {"blanks", "I 1", true},
      {"long", std::string(300, 'x'), false},
  };
  for (const Case& c : kCases) {
    const std::string text = "0 @" + c.xref + "@ INDI\n";
    const std::string_view part = std::string_view(text).substr(3, c.xref.size());
    const RecordXref in_place = RecordXref::of(text, part);
    const RecordXref in_text = RecordXref::of(text, part, false);
    EXPECT_EQ(in_place.in(text), c.xref) << c.name;
    EXPECT_EQ(in_text.in(text), c.xref) << c.name;
    EXPECT_EQ(in_place.empty(), c.xref.empty()) << c.name;
    EXPECT_EQ(in_text.empty(), c.xref.empty()) << c.name;
    EXPECT_FALSE(in_text.held()) << c.name;
    if (std::endian::native == std::endian::little) {
      EXPECT_EQ(in_place.held(), c.held) << c.name;
      // A held identifier is read from the object, not from the text.
      if (c.held) {
        const std::string other(text.size(), '-');
        EXPECT_EQ(in_place.in(other), c.xref) << c.name;
      }
    }
    // At the very end of the text, where fewer than eight bytes are left to read.
    const std::string_view alone = c.xref;
    const RecordXref at_end = RecordXref::of(alone, alone);
    EXPECT_EQ(at_end.in(alone), c.xref) << c.name << " ending the text";
    // A copy holds its own bytes.
    const RecordXref copy = in_place;
    EXPECT_EQ(copy.in(text), c.xref) << c.name;
  }
}

}  // namespace
}  // namespace genlist::import
