// Whether an existing file's first bytes look like a page; the real program is tried on files in
// end_to_end_test.cc, and these are the edges of the rule.
#include "genlist/page_lead.h"

#include <gtest/gtest.h>

#include <string>

#include "common/replace_file.h"
#include "support/test_util.h"

namespace genlist {
namespace {

TEST(LooksLikePage, Edges) {
  const std::string blanks(kLeadBytes - 5, ' ');
  const struct {
    std::string lead;
    bool page;
  } cases[] = {
      {"", true},
      {"<html", true},
      {"<HtMl lang=da>", true},
      {"<!doctype html", true},
      {"<!doctype htm", false},
      {"<!doctypehtml>", false},
      {"\xEF\xBB\xBF<html>", true},
      {"\xEF\xBB<html>", false},                  // half a byte-order mark
      {"\xEF\xBB\xBF\xEF\xBB\xBF<html>", false},  // a second one is no blank
      {"\f<html>", false},                        // a form feed is no blank here
      {"\v<html>", false},
      {blanks + "<html", true},  // the lead holds all of it
      {blanks + "<htm", false},  // a file whose tag lies beyond the lead
  };
  for (const auto& c : cases) EXPECT_EQ(looks_like_page(c.lead), c.page) << test::escape(c.lead);
}

}  // namespace
}  // namespace genlist
