// The GEDCOM 7 test that the character-set reader and the index share.
#include "import/gedcom_version.h"

#include <gtest/gtest.h>

namespace genlist::import {
namespace {

TEST(GedcomVersion, SevenWithOrWithoutMinorVersion) {
  struct Case {
    std::string_view vers;
    bool gedcom7;
  };
  static constexpr Case kCases[] = {
      {"7", true},      {"7.0", true},    {"7.0.14", true}, {" 7 ", true}, {"7\r", true},
      {"5.5.1", false}, {"5.5.5", false}, {"70", false},    {"7a", false}, {"", false},
      {"  ", false},    {"17.0", false},  {".7", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(is_gedcom7_version(c.vers), c.gedcom7) << c.vers;
}

}  // namespace
}  // namespace genlist::import
