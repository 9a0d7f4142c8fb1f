// genlist-import's command line, settled without running anything: every option in each of its
// spellings, the end of options, and each usage error with its message.
#include "import/import_command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace genlist::import {
namespace {

using Action = ImportCommandLine::Action;

// Splits at blanks; "''" stands for an empty argument.
std::vector<std::string> words(std::string_view line) {
  // The stream skips runs of blanks, so an empty line gives no words at all, which is how the case
  // of no arguments is written. No argument holding a blank can be written this way.
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  // Only a whole word of two quotes becomes an empty argument. An empty value after an equals sign
  // needs no such mark, since "--output=" is already one word.
  for (std::string w; in >> w;) out.push_back(w == "''" ? "" : w);
  return out;
}

// The list holds the arguments alone, without a program name before them: for "a.ged" the first
// element is already the input file.
ImportCommandLine parse(std::string_view line) {
  // The views passed on point into these strings, so they are kept in a named variable until the
  // parse is done. They are gone on return, and the result must not refer to them.
  const std::vector<std::string> w = words(line);
  return parse_import_command_line(std::vector<std::string_view>(w.begin(), w.end()));
}

// What a parse gave, as one line the cases can spell out.
std::string summary(const ImportCommandLine& c) {
  // Help, version and errors return at once, so whatever else was parsed beside them is not
  // compared: "--help a.ged" reads just "help".
  switch (c.action) {
    case Action::kHelp:
      return "help";
    case Action::kVersion:
      return "version";
    case Action::kUsageError:
      return "error: " + c.error;
    case Action::kRun:
      break;
  }
  // Both names are printed for every run, so each expected line also pins the default output name,
  // idata.kvr, when no -o is given.
  std::string s = "in=" + c.input + " out=" + c.output;
  // The settings follow in this fixed order, whatever their order on the command line:
  // "--living-years 1 --private" reads "private years=1". An expected line written in another
  // order fails.
  if (c.force) s += " force";
  if (c.privacy) s += " private";
  // Pictures are on unless turned off, so only the departure from the default is shown.
  if (!c.pictures) s += " no-pictures";
  // This and the other optional values are printed only when set, so a value filled in without its
  // option would show up as a mismatch.
  if (c.living_years) s += " years=" + std::to_string(*c.living_years);
  // The date is one number, year * 10000 + month * 100 + day: 2024-02-29 gives 20240229, and
  // 0001-12-31 gives 11231 because the year's leading zeros drop out.
  if (c.today) s += " today=" + std::to_string(*c.today);
  if (c.threads) s += " threads=" + std::to_string(*c.threads);
  // The omit flag alone cannot tell "--living mask" from no --living at all, hence the separate
  // flag for its having been given.
  if (c.living_given) s += c.omit ? " omit" : " mask";
  if (c.report) s += " report=" + *c.report;
  return s;
}

TEST(ImportCommandLine, OptionsInEverySpelling) {
  struct Case {
    std::string_view args, settled;
  };
  static const Case kCases[] = {
      {"a.ged", "in=a.ged out=idata.kvr"},
      {"-f a.ged", "in=a.ged out=idata.kvr force"},
      {"a.ged --force", "in=a.ged out=idata.kvr force"},
      {"-o x.kvr a.ged", "in=a.ged out=x.kvr"},
      {"--output x.kvr a.ged", "in=a.ged out=x.kvr"},
      {"--output=x.kvr a.ged", "in=a.ged out=x.kvr"},
      {"-ox.kvr a.ged", "in=a.ged out=x.kvr"},
      {"-o - a.ged", "in=a.ged out=-"},
      // The value after -o is taken whatever it looks like.
      {"-o -f a.ged", "in=a.ged out=-f"},
      {"-o x.kvr -o y.kvr a.ged", "in=a.ged out=y.kvr"},
      {"--no-pictures a.ged", "in=a.ged out=idata.kvr no-pictures"},
      {"--private a.ged", "in=a.ged out=idata.kvr private"},
      {"--private --living-years 90 a.ged", "in=a.ged out=idata.kvr private years=90"},
      {"--threads 1 a.ged", "in=a.ged out=idata.kvr threads=1"},
      {"a.ged --threads=256", "in=a.ged out=idata.kvr threads=256"},
      {"--private --living-years=1000 a.ged", "in=a.ged out=idata.kvr private years=1000"},
      {"--living-years 1 --private a.ged", "in=a.ged out=idata.kvr private years=1"},
      {"--private --today 2024-02-29 a.ged", "in=a.ged out=idata.kvr private today=20240229"},
      {"--private --today=2000-02-29 a.ged", "in=a.ged out=idata.kvr private today=20000229"},
      {"--private --today=0001-12-31 a.ged", "in=a.ged out=idata.kvr private today=11231"},
      {"--private --living omit a.ged", "in=a.ged out=idata.kvr private omit"},
      {"--living=mask a.ged --private", "in=a.ged out=idata.kvr private mask"},
      {"--private --living mask --living omit a.ged", "in=a.ged out=idata.kvr private omit"},
      {"--private --report r.tsv a.ged", "in=a.ged out=idata.kvr private report=r.tsv"},
      {"--private --report=- -o x.kvr a.ged", "in=a.ged out=x.kvr private report=-"},
      // The value after --report is taken whatever it looks like.
      {"--private --report -f a.ged", "in=a.ged out=idata.kvr private report=-f"},
      // A lone '-' is a file; after -- everything is.
      {"-", "in=- out=idata.kvr"},
      {"-- -f", "in=-f out=idata.kvr"},
      {"-f -- --help", "in=--help out=idata.kvr force"},
      {"-- --", "in=-- out=idata.kvr"},
      {"-h", "help"},
      {"--help", "help"},
      {"--help a.ged", "help"},
      {"--version", "version"},
      {"--version -x", "version"},
  };
  for (const Case& c : kCases) EXPECT_EQ(summary(parse(c.args)), c.settled) << c.args;
}

// Most errors are settled at the argument that causes them, so a second file wins over a later
// --help. That an option needs --private can only be settled at the end, since "--living=mask
// a.ged --private" is accepted.
TEST(ImportCommandLine, UsageErrorsAndTheirMessages) {
  struct Case {
    std::string_view args, message;
  };
  // The ranges are tried just outside their ends, 0 and 257 or 0 and 1001, where the test above
  // accepts the ends themselves. Likewise 1900-02-29 is refused and 2000-02-29 accepted, as a
  // century is a leap year only when 400 divides it.
  static const Case kCases[] = {
      {"", "no GEDCOM file given"},
      {"-f --private", "no GEDCOM file given"},
      {"-x a.ged", "unknown option -x"},
      // The first argument that decides wins: an unknown option before --help is an error.
      {"-x --help", "unknown option -x"},
      {"--frobnicate a.ged", "unknown option --frobnicate"},
      {"--force=yes a.ged", "unknown option --force=yes"},
      {"--output", "option --output needs a file name"},
      {"a.ged -o", "option -o needs a file name"},
      {"a.ged b.ged", "more than one input file: b.ged"},
      {"a.ged -- b.ged", "more than one input file: b.ged"},
      {"a.ged b.ged --help", "more than one input file: b.ged"},
      {"-o '' a.ged", "the output file name is empty"},
      {"--output= a.ged", "the output file name is empty"},
      {"--private a.ged --today", "option --today needs a value"},
      {"--private --living-years", "option --living-years needs a value"},
      {"a.ged --threads", "option --threads needs a value"},
      {"--threads 0 a.ged", "--threads needs a whole number from 1 to 256, not '0'"},
      {"--threads=257 a.ged", "--threads needs a whole number from 1 to 256, not '257'"},
      {"--threads=2x a.ged", "--threads needs a whole number from 1 to 256, not '2x'"},
      {"--private --today 2026-02-29 a.ged",
       "--today needs a date written YYYY-MM-DD, not '2026-02-29'"},
      {"--private --today 1900-02-29 a.ged",
       "--today needs a date written YYYY-MM-DD, not '1900-02-29'"},
      {"--private --today=18.12.2026 a.ged",
       "--today needs a date written YYYY-MM-DD, not '18.12.2026'"},
      {"--private --today 2026-13-01 a.ged",
       "--today needs a date written YYYY-MM-DD, not '2026-13-01'"},
      {"--private --today 2026-04-31 a.ged",
       "--today needs a date written YYYY-MM-DD, not '2026-04-31'"},
      {"--private --today 0000-01-01 a.ged",
       "--today needs a date written YYYY-MM-DD, not '0000-01-01'"},
      {"--private --today= a.ged", "--today needs a date written YYYY-MM-DD, not ''"},
      {"--private --living-years 0 a.ged",
       "--living-years needs a whole number from 1 to 1000, not '0'"},
      {"--private --living-years 1001 a.ged",
       "--living-years needs a whole number from 1 to 1000, not '1001'"},
      {"--private --living-years=110y a.ged",
       "--living-years needs a whole number from 1 to 1000, not '110y'"},
      {"--private --living-years -5 a.ged",
       "--living-years needs a whole number from 1 to 1000, not '-5'"},
      {"--today 2026-12-18 a.ged", "--living-years and --today only apply with --private"},
      {"--living-years=90 a.ged", "--living-years and --today only apply with --private"},
      {"--living omit a.ged", "--living and --report only apply with --private"},
      {"--report r.tsv a.ged", "--living and --report only apply with --private"},
      {"--private --living a.ged", "--living needs mask or omit, not 'a.ged'"},
      {"--private --living=OMIT a.ged", "--living needs mask or omit, not 'OMIT'"},
      {"--private a.ged --report", "option --report needs a value"},
      {"--private --report= a.ged", "the report's file name is empty"},
      {"--private --report - -o - a.ged",
       "the report and the output cannot both go to standard output"},
  };
  for (const Case& c : kCases) {
    // The whole text is compared, with the hint that the parser itself appends to each message. A
    // line wrongly accepted fails too, and the failure shows what it settled to, as its summary
    // starts with "in=".
    EXPECT_EQ(summary(parse(c.args)),
              "error: " + std::string(c.message) + " (try 'genlist-import --help')")
        << c.args;
  }
}

}  // namespace
}  // namespace genlist::import
