// The styles the command line chooses from: the default first, each option its own, its help in
// the usage text, and each style's writer through a whole run.
#include "genlist/page_styles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "genlist/run.h"
#include "support/test_util.h"

namespace genlist {
namespace {

TEST(PageStyles, EachOptionChoosesItsStyle) {
  const auto styles = page_styles();
  ASSERT_FALSE(styles.empty());
  EXPECT_EQ(styles.front().option, "");
  EXPECT_EQ(parse_command_line({"p.html"}).style, &styles.front());
  const std::string usage = usage_text();
  std::set<std::string_view> options;
  for (const PageStyle& s : styles.subspan(1)) {
    EXPECT_TRUE(s.option.starts_with("--")) << s.option;
    EXPECT_TRUE(options.insert(s.option).second) << s.option;
    EXPECT_EQ(page_style_of(s.option), &s);
    EXPECT_EQ(parse_command_line({s.option, "p.html"}).style, &s);
    // After --, the option is a page's name.
    EXPECT_EQ(parse_command_line({"--", s.option}).page, s.option);
    EXPECT_EQ(parse_command_line({"--", s.option}).style, &styles.front());
    // Its help lines stand in the usage text, each in the usage's columns.
    EXPECT_TRUE(s.help.ends_with('\n')) << s.option;
    EXPECT_NE(usage.find(s.help), std::string::npos) << s.option;
    EXPECT_NE(usage.find("[" + std::string(s.synopsis) + "]"), std::string::npos) << s.option;
    EXPECT_TRUE(s.synopsis.starts_with(s.option)) << s.option;
    EXPECT_EQ(s.help.substr(0, 6 + s.option.size()), "      " + std::string(s.option));
  }
  // A style that needs its output named takes exactly one name; help still comes first.
  for (const PageStyle& s : styles) {
    if (s.name_needed.empty()) continue;
    for (const std::vector<std::string_view>& args :
         {std::vector<std::string_view>{s.option}, {s.option, "a", "b"}, {"a", "b", s.option}}) {
      const CommandLine c = parse_command_line(args);
      EXPECT_EQ(c.action, CommandLine::Action::kUsageError) << s.option << " " << args.size();
      EXPECT_EQ(c.usage, s.name_needed) << s.option;
    }
    EXPECT_EQ(parse_command_line({s.option, "--help"}).action, CommandLine::Action::kHelp);
    EXPECT_EQ(parse_command_line({s.option, "d"}).action, CommandLine::Action::kRun);
    EXPECT_EQ(parse_command_line({s.option, "d"}).page, "d");
  }
  EXPECT_EQ(page_style_of(""), nullptr);
  EXPECT_EQ(page_style_of("--title"), nullptr);
  EXPECT_EQ(page_style_of("-q"), nullptr);
}

// Every style writes a page from the same data through the same run, with the same report.
TEST(PageStyles, EveryStyleRunsTheSameWay) {
  const std::string data = test::data_file(test::kFamily);
  const RunResult classic = run_in_memory(data, "p.html");
  for (const PageStyle& s : page_styles()) {
    const RunResult r = run_in_memory(data, "p.html", s);
    EXPECT_EQ(r.status, 0) << s.option;
    EXPECT_EQ(r.console, classic.console) << s.option;
    EXPECT_EQ(r.diagnostics, classic.diagnostics) << s.option;
    // A style that writes a site is read from its index.html.
    const std::string& page = r.files.empty() ? r.page : r.files.at("index.html");
    EXPECT_NE(page.find("<html"), std::string::npos) << s.option;
    EXPECT_NE(page.find("Berg"), std::string::npos) << s.option;
  }
}

}  // namespace
}  // namespace genlist
