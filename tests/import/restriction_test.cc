// Which RESN values keep a record from the public.
#include "import/restriction.h"

#include <gtest/gtest.h>

namespace genlist::import {
namespace {

// Holds restriction_hides to a table of RESN values: privacy or confidential as a whole word hides
// the record, in either case and anywhere in a list.
TEST(RestrictionHides, Values) {
  struct Case {
    std::string_view value;
    bool hides;
  };
  // Punctuation ends a word as a space does, so "(privacy)" and "confidential-ish" hide, while in
  // "privacyx" the word runs on and does not.
  static const Case kCases[] = {
      {"privacy", true},
      {"confidential", true},
      {"PRIVACY", true},
      {"Confidential", true},
      {" privacy ", true},
      {"CONFIDENTIAL, LOCKED", true},
      {"LOCKED, PRIVACY", true},
      {"locked", false},
      {"", false},
      {"private", false},
      {"privacyx", false},
      {"not confidential-ish", true},
      {"privacy;locked", true},
      {"LOCKED;CONFIDENTIAL", true},
      {"locked;locked", false},
      {"(privacy)", true},
  };
  for (const Case& c : kCases) EXPECT_EQ(restriction_hides(c.value), c.hides) << c.value;
}

}  // namespace
}  // namespace genlist::import
