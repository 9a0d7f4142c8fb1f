// genlist-import's options, read one by one in order.
#include "import/import_command_line.h"

#include <charconv>
#include <system_error>

namespace genlist::import {

namespace {

// A whole number from 1 to 1000, or nullopt.
std::optional<int> parse_years(std::string_view v) {
  // from_chars takes no leading blank and no plus sign. "-5" does parse, and the range test below
  // turns it away; a number too large for int comes back as an error code.
  int n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The test of end refuses trailing text: for "110x" parsing stops at the x with n = 110, short
  // of the end.
  if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 1000) return std::nullopt;
  return n;
}

// A real date written YYYY-MM-DD as year * 10000 + month * 100 + day, or nullopt.
std::optional<int> parse_date(std::string_view v) {
  // The size is tested first, so the indexes 4 and 7 and each digit read below lie within the
  // text.
  if (v.size() != 10 || v[4] != '-' || v[7] != '-') return std::nullopt;
  // Gives -1 at the first byte that is no digit, which the tests for less than 1 below turn into
  // nullopt; "2024-0x-01" thus fails on its month.
  auto part = [v](std::size_t at, std::size_t size) -> int {
    int n = 0;
    for (std::size_t i = at; i < at + size; ++i) {
      if (v[i] < '0' || v[i] > '9') return -1;
      n = n * 10 + (v[i] - '0');
    }
    return n;
  };
  const int year = part(0, 4), month = part(5, 2), day = part(8, 2);
  // The month's range has to be settled before it indexes kDays.
  if (year < 1 || month < 1 || month > 12 || day < 1) return std::nullopt;
  // February stands at 29 here; the leap year test below takes that day back in other years, so
  // 1900-02-29 is refused and 2000-02-29 accepted.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return std::nullopt;
  // 2024-02-29 becomes 20240229; numbers made this way compare in the order of their dates.
  return year * 10000 + month * 100 + day;
}

// A thread count from 1 to kMaxThreads, or nullopt.
std::optional<unsigned> parse_threads(std::string_view v) {
  // With an unsigned target from_chars accepts no minus sign, so "-1" is an error and does not
  // wrap round to a large count.
  unsigned n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > kMaxThreads) {
    return std::nullopt;
  }
  return n;
}

// Works on a copy of what has been read so far, so the result keeps the options before the error.
ImportCommandLine usage_error(ImportCommandLine c, const std::string& message) {
  c.action = ImportCommandLine::Action::kUsageError;
  c.error = message + " (try 'genlist-import --help')";
  return c;
}

}  // namespace

const std::string_view kImportUsage =
    "usage: genlist-import [-f] [-o OUTPUT] [--private [--living-years N] [--today DATE]\n"
    "                      [--living mask|omit] [--report FILE]] [--no-pictures]\n"
    "                      [--threads N] FILE.ged\n"
    "Converts a GEDCOM file into the data file genlist reads (idata.kvr by default).\n"
    "\n"
    "  -o, --output OUTPUT  write OUTPUT instead of idata.kvr ('-' for standard output)\n"
    "  -f, --force          replace OUTPUT, and the report, when they exist\n"
    "      --private        mask the people presumed living and the records marked\n"
    "                       private: first name Living, surname, sex and links kept\n"
    "      --living-years N presume living those born up to N years ago (default 110)\n"
    "      --today DATE     count years from DATE, as YYYY-MM-DD, instead of today\n"
    "      --living omit    leave the masked out of OUTPUT, with every link to them\n"
    "                       (--living mask, the default, writes them masked)\n"
    "      --report FILE    write who is shown, masked or left out, and why, to FILE\n"
    "                       as tab-separated values ('-' for standard output)\n"
    "      --no-pictures    do not put male.gif and female.gif beside OUTPUT\n"
    "      --threads N      share the work among N threads (default: one a processor,\n"
    "                       at most 16)\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "  --                   end of options: a file name after it may begin with '-'\n"
    "\n"
    "Exit status: 0 when the data file was written, 1 on a failure, 2 on a usage error.\n"
    "Manual: man genlist-import; the data file's format: man 5 idata.kvr\n";

// Reads left to right, a later value replacing an earlier one, and returns at the first error.
// Rules that tie options together wait until the loop is done, so "--today 2024-01-01 --private"
// is as good as the other order.
ImportCommandLine parse_import_command_line(const std::vector<std::string_view>& args) {
  using Action = ImportCommandLine::Action;
  ImportCommandLine c;
  bool have_input = false;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" is too short to be an option and is taken as the input name, as is anything after
    // "--".
    if (!options_done && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        options_done = true;
      } else if (arg == "-h" || arg == "--help") {
        // Returns at once, so help needs no input file and nothing after it is looked at.
        c.action = Action::kHelp;
        return c;
      } else if (arg == "--version") {
        c.action = Action::kVersion;
        return c;
      } else if (arg == "-f" || arg == "--force") {
        c.force = true;
      } else if (arg == "-o" || arg == "--output") {
        // The next argument is taken whatever it looks like: "-o -" names standard output, and "-o
        // -f" a file called "-f".
        if (i + 1 >= args.size()) {
          return usage_error(c, "option " + std::string(arg) + " needs a file name");
        }
        c.output = args[++i];
      } else if (arg == "--no-pictures") {
        c.pictures = false;
      } else if (arg == "--private") {
        c.privacy = true;
      } else if (arg == "--living-years" || arg.starts_with("--living-years=") ||
                 arg == "--today" || arg.starts_with("--today=") || arg == "--threads" ||
                 arg.starts_with("--threads=") || arg == "--living" ||
                 arg.starts_with("--living=") || arg == "--report" ||
                 arg.starts_with("--report=")) {
        // Splits at the first '=' only: "--report=a=b" gives the value "a=b". Without one, eq is
        // npos and substr keeps the whole argument as the name.
        const std::size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        std::string_view value;
        if (eq != std::string_view::npos) {
          value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
          // Moving i on keeps the value from being read again as an option or an input file.
          value = args[++i];
        } else {
          return usage_error(c, "option " + std::string(name) + " needs a value");
        }
        if (name == "--report") {
          if (value.empty()) return usage_error(c, "the report's file name is empty");
          c.report = std::string(value);
        } else if (name == "--living") {
          if (value != "mask" && value != "omit") {
            return usage_error(c, "--living needs mask or omit, not '" + std::string(value) + "'");
          }
          // Set for "mask" too, although that is the default, so that the check after the loop can
          // refuse the option without --private.
          c.living_given = true;
          c.omit = value == "omit";
        } else if (name == "--threads") {
          c.threads = parse_threads(value);
          if (!c.threads) {
            return usage_error(c, "--threads needs a whole number from 1 to " +
                                      std::to_string(kMaxThreads) + ", not '" + std::string(value) +
                                      "'");
          }
        } else if (name == "--today") {
          c.today = parse_date(value);
          if (!c.today) {
            return usage_error(
                c, "--today needs a date written YYYY-MM-DD, not '" + std::string(value) + "'");
          }
        } else {
          // Reached for --living-years alone, the one name left of the condition above; a name
          // added there needs its own branch before this one, or its value is read as years.
          c.living_years = parse_years(value);
          if (!c.living_years) {
            return usage_error(c, "--living-years needs a whole number from 1 to 1000, not '" +
                                      std::string(value) + "'");
          }
        }
      } else if (arg.starts_with("--output=")) {
        c.output = std::string(arg.substr(9));
      } else if (arg.size() > 2 && arg.starts_with("-o")) {
        // The attached form, "-oFILE"; a bare "-o" was handled above. Short options do not
        // combine, so "-fo" is unknown.
        c.output = std::string(arg.substr(2));
      } else {
        return usage_error(c, "unknown option " + std::string(arg));
      }
      continue;
    }
    // Asks the flag and not whether c.input is empty, since an empty argument also counts as an
    // input.
    if (have_input) return usage_error(c, "more than one input file: " + std::string(arg));
    c.input = arg;
    have_input = true;
  }
  if (!have_input) return usage_error(c, "no GEDCOM file given");
  // Tested only now, so an empty name replaced by a later -o does no harm.
  if (c.output.empty()) return usage_error(c, "the output file name is empty");
  if (!c.privacy && (c.living_years || c.today)) {
    return usage_error(c, "--living-years and --today only apply with --private");
  }
  if (!c.privacy && (c.living_given || c.report)) {
    return usage_error(c, "--living and --report only apply with --private");
  }
  // A report that was not asked for compares unequal to "-", so output alone may go to standard
  // output.
  if (c.report == "-" && c.output == "-") {
    return usage_error(c, "the report and the output cannot both go to standard output");
  }
  return c;
}

}  // namespace genlist::import
