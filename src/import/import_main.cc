// The command line of genlist-import: options, the output file's safety and the summary.
#include "import/import_main.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "common/replace_file.h"
#include "common/writer.h"
#include "import/import_gedcom.h"
#include "import/input_file.h"
#include "import/pictures.h"

namespace genlist::import {

namespace {

constexpr std::string_view kProgram = "genlist-import";
constexpr std::string_view kDefaultOutput = "idata.kvr";

constexpr std::string_view kUsage =
    "usage: genlist-import [-f] [-o OUTPUT] [--private [--living-years N] [--today DATE]]\n"
    "                      [--no-pictures] FILE.ged\n"
    "Converts a GEDCOM file into the data file genlist reads (idata.kvr by default).\n"
    "  -o, --output OUTPUT  write OUTPUT instead of idata.kvr ('-' for standard output)\n"
    "  -f, --force          replace OUTPUT when it exists\n"
    "      --private        mask the people presumed living and the records marked\n"
    "                       private: first name Living, surname, sex and links kept\n"
    "      --living-years N presume living those born up to N years ago (default 110)\n"
    "      --today DATE     count years from DATE, as YYYY-MM-DD, instead of today\n"
    "      --no-pictures    do not put male.gif and female.gif beside OUTPUT\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n";

struct Options {
  bool force = false;
  bool privacy = false;
  bool pictures = true;
  std::optional<int> living_years;
  std::optional<int> today;  // year * 10000 + month * 100 + day
  std::string output{kDefaultOutput};
  std::string input;
};

int usage_error(Diagnostics& diag, const std::string& message) {
  diag.error(message + " (try 'genlist-import --help')");
  return 2;
}

// A whole number from 1 to 1000, or nullopt.
std::optional<int> parse_years(std::string_view v) {
  int n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 1000) return std::nullopt;
  return n;
}

// A real date written YYYY-MM-DD as year * 10000 + month * 100 + day, or nullopt.
std::optional<int> parse_date(std::string_view v) {
  if (v.size() != 10 || v[4] != '-' || v[7] != '-') return std::nullopt;
  auto part = [v](std::size_t at, std::size_t size) -> int {
    int n = 0;
    for (std::size_t i = at; i < at + size; ++i) {
      if (v[i] < '0' || v[i] > '9') return -1;
      n = n * 10 + (v[i] - '0');
    }
    return n;
  };
  const int year = part(0, 4), month = part(5, 2), day = part(8, 2);
  if (year < 1 || month < 1 || month > 12 || day < 1) return std::nullopt;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return std::nullopt;
  return year * 10000 + month * 100 + day;
}

// Today where the program runs, by the local clock, as parse_date() gives it.
int current_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 19700101;
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// True when the output named on the command line is the input file itself, under whatever
// name or link: writing it would destroy what is being read.
bool output_is_input(const std::string& input, const std::string& output, bool to_stdout) {
  struct stat in {
  }, out{};
  if (::stat(input.c_str(), &in) != 0 || !S_ISREG(in.st_mode)) return false;
  const int found = to_stdout ? ::fstat(STDOUT_FILENO, &out) : ::stat(output.c_str(), &out);
  return found == 0 && out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

// True when `path` names a regular file (a data file, not a device such as /dev/null).
bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int import_main(int argc, char** argv) {
  // A data file cut off by a file size limit must be seen as a failed write, so the old one
  // stays; a reader of standard output that goes away is reported, not a silent death.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // Big blocks come straight from the system and go back to it when freed: the index is
  // built in parts, one a thread, then joined, and without this the parts' memory stayed with
  // the allocator and the peak went from 1.8 to 2.3 times the file's size.
  (void)mallopt(M_MMAP_THRESHOLD, 1 << 20);
  Diagnostics diag(kProgram);
  Options opt;
  bool have_input = false;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_done && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        options_done = true;
      } else if (arg == "-h" || arg == "--help") {
        (void)write_all(STDOUT_FILENO, kUsage);
        return 0;
      } else if (arg == "--version") {
        (void)write_all(STDOUT_FILENO, std::string(kProgram) + " " + GENLIST_VERSION + "\n");
        return 0;
      } else if (arg == "-f" || arg == "--force") {
        opt.force = true;
      } else if (arg == "-o" || arg == "--output") {
        if (i + 1 >= argc)
          return usage_error(diag, "option " + std::string(arg) + " needs a file name");
        opt.output = argv[++i];
      } else if (arg == "--no-pictures") {
        opt.pictures = false;
      } else if (arg == "--private") {
        opt.privacy = true;
      } else if (arg == "--living-years" || arg.substr(0, 15) == "--living-years=" ||
                 arg == "--today" || arg.substr(0, 8) == "--today=") {
        const std::size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        std::string_view value;
        if (eq != std::string_view::npos) {
          value = arg.substr(eq + 1);
        } else if (i + 1 < argc) {
          value = argv[++i];
        } else {
          return usage_error(diag, "option " + std::string(name) + " needs a value");
        }
        if (name == "--today") {
          opt.today = parse_date(value);
          if (!opt.today) {
            return usage_error(
                diag, "--today needs a date written YYYY-MM-DD, not '" + std::string(value) + "'");
          }
        } else {
          opt.living_years = parse_years(value);
          if (!opt.living_years) {
            return usage_error(diag, "--living-years needs a whole number from 1 to 1000, not '" +
                                         std::string(value) + "'");
          }
        }
      } else if (arg.substr(0, 9) == "--output=") {
        opt.output = std::string(arg.substr(9));
      } else if (arg.size() > 2 && arg.substr(0, 2) == "-o") {
        opt.output = std::string(arg.substr(2));
      } else {
        return usage_error(diag, "unknown option " + std::string(arg));
      }
      continue;
    }
    if (have_input) return usage_error(diag, "more than one input file: " + std::string(arg));
    opt.input = arg;
    have_input = true;
  }
  if (!have_input) return usage_error(diag, "no GEDCOM file given");
  if (opt.output.empty()) return usage_error(diag, "the output file name is empty");
  if (!opt.privacy && (opt.living_years || opt.today)) {
    return usage_error(diag, "--living-years and --today only apply with --private");
  }
  ImportOptions import_options;
  if (opt.privacy) {
    PrivacyRule rule;
    if (opt.living_years) rule.living_years = *opt.living_years;
    rule.today = opt.today ? *opt.today : current_date();
    rule.this_year = rule.today / 10000;
    import_options.privacy = rule;
  }

  const bool to_stdout = opt.output == "-";
  if (output_is_input(opt.input, opt.output, to_stdout)) {
    diag.error("will not write the output over its input " + opt.input);
    return 1;
  }
  const std::string exists_message = opt.output + " exists; use -f to replace it";
  struct stat st {};
  if (!to_stdout && !opt.force && ::stat(opt.output.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    diag.error(exists_message);
    return 1;
  }

  InputFile input;
  if (const int err = input.open(opt.input); err != 0) {
    diag.error("cannot read " + opt.input + ": " + std::strerror(err));
    return 1;
  }

  ImportResult result;
  auto produce = [&](Writer& out) {
    try {
      result = import_gedcom(input.bytes(), opt.input, out, diag, import_options,
                             [&input](std::size_t done) { input.release(done); });
    } catch (const std::bad_alloc&) {
      diag.error("cannot read " + opt.input + ": " + std::strerror(ENOMEM));
      return false;
    }
    return result.ok;
  };
  auto input_unchanged = [&] {
    if (input.unchanged()) return true;
    diag.error(opt.input + " changed while it was read");
    return false;
  };
  bool written = false;
  if (to_stdout) {
    Writer out(STDOUT_FILENO);
    written = produce(out);
    if (written && !out.flush()) {
      diag.error(std::string("cannot write standard output: ") + std::strerror(out.error()));
      written = false;
    }
    written = written && input_unchanged();
  } else {
    ReplaceOptions replace;
    replace.still_valid = input_unchanged;
    if (!opt.force) replace.exists_message = exists_message;
    written = replace_file(opt.output, produce, diag, replace);
  }
  if (!written) return 1;
  std::string added;
  if (!to_stdout && opt.pictures && is_regular_file(opt.output)) {
    added = pictures_added(add_pictures(installed_picture_dir(), opt.output, diag));
  }
  std::string summary =
      summary_line(opt.input, to_stdout ? "standard output" : opt.output, result, diag.warnings());
  if (!added.empty()) summary += "; " + added;
  diag.error(summary);
  return 0;
}

}  // namespace genlist::import
