// The command line of genlist-import: options, the output file's safety and the summary.
#include "import/import_main.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/built_manual.h"
#include "common/diagnostics.h"
#include "common/pictures.h"
#include "common/replace_file.h"
#include "common/writer.h"
#include "import/import_command_line.h"
#include "import/import_gedcom.h"
#include "import/input_file.h"

namespace genlist::import {

namespace {

// Parses the arguments, settles the options and refuses a clashing output before the input is
// opened, then converts either straight to standard output or through replace_file(). Both routes
// share the `produce` and `input_unchanged` lambdas, which work on one input, one result and one
// Diagnostics. The summary comes last, as it needs the final counts, and is given only after a
// successful write.
constexpr std::string_view kProgram = "genlist-import";

// Today where the program runs, by the local clock, as --today gives a date.
int current_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 19700101;
  // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024 (124, 2, 5) gives 20240305.
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// A date as --today takes it: YYYY-MM-DD.
std::string date_text(int date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
  return text;
}

// True when the output named on the command line is the input file itself, under whatever
// name or link: writing it would destroy what is being read.
bool output_is_input(const std::string& input, const std::string& output, bool to_stdout) {
  struct stat in {
  }, out{};
  // A missing input also answers false here; opening it later reports the error.
  if (::stat(input.c_str(), &in) != 0 || !S_ISREG(in.st_mode)) return false;
  // Standard output has no name to look up, so its descriptor is asked, which also catches a shell
  // redirection onto the input. An output that does not exist yet fails the call and counts as
  // different.
  const int found = to_stdout ? ::fstat(STDOUT_FILENO, &out) : ::stat(output.c_str(), &out);
  return found == 0 && out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

// True when two names given on the command line are one file: the same path, or the same file
// under another name or link once both exist.
bool same_file(const std::string& a, const std::string& b) {
  // A name is taken from the current directory, its links and dots resolved as far as it exists.
  auto resolved = [](const std::string& name, std::error_code& error) {
    const std::filesystem::path path = std::filesystem::absolute(name, error);
    return error ? path : std::filesystem::weakly_canonical(path, error).lexically_normal();
  };
  std::error_code ea, eb;
  const std::filesystem::path pa = resolved(a, ea), pb = resolved(b, eb);
  if (!ea && !eb && pa == pb) return true;
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// True when `path` names a regular file (a data file, not a device such as /dev/null).
bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int import_main(int argc, char** argv) {
  Diagnostics diag(kProgram);
  const ImportCommandLine opt =
      parse_import_command_line(std::vector<std::string_view>(argv + 1, argv + argc));
  switch (opt.action) {
    case ImportCommandLine::Action::kHelp:
      (void)write_all(STDOUT_FILENO,
                      std::string(kImportUsage) + built_manual_line("genlist-import.1"));
      return 0;
    case ImportCommandLine::Action::kVersion:
      (void)write_all(STDOUT_FILENO, std::string(kProgram) + " " + GENLIST_VERSION + "\n");
      return 0;
    case ImportCommandLine::Action::kUsageError:
      diag.error(opt.error);
      return 2;
    case ImportCommandLine::Action::kRun:
      break;
  }
  ImportOptions import_options;
  if (opt.threads) import_options.threads = *opt.threads;
  if (opt.privacy) {
    PrivacyRule rule;
    if (opt.living_years) rule.living_years = *opt.living_years;
    const int machine_today = current_date();
    // A date far ahead would show everyone born up to it less the years: a slip, not a choice.
    if (opt.today && *opt.today > machine_today + 10000) {
      diag.error("--today " + date_text(*opt.today) + " is more than a year after today, " +
                 date_text(machine_today) + " (try 'genlist-import --help')");
      return 2;
    }
    rule.today = opt.today ? *opt.today : machine_today;
    rule.this_year = rule.today / 10000;
    import_options.privacy = rule;
    if (opt.omit) import_options.living = Living::kOmit;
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

  // The report: never the input nor the output, and an existing one replaced only with -f.
  const bool report_to_stdout = opt.report == "-";
  std::vector<std::string> report;
  ReplaceOptions report_replace;
  FileReplacement report_file;
  if (opt.report) {
    const std::string& name = *opt.report;
    if (report_to_stdout ? output_is_input(opt.input, name, true) : same_file(name, opt.input)) {
      diag.error("will not write the report over its input " + opt.input);
      return 1;
    }
    // Standard output may be the other file under a redirection.
    const bool over_output = report_to_stdout ? output_is_input(opt.output, opt.output, true)
                             : to_stdout      ? output_is_input(name, name, true)
                                              : same_file(name, opt.output);
    if (over_output) {
      diag.error("will not write the report over the output " +
                 (to_stdout ? std::string("(standard output)") : opt.output));
      return 1;
    }
    // Everything that would keep the report from being written is found before the import,
    // and its temporary file made beside it; it takes the report's name only after the data
    // file has taken its own.
    if (!opt.force) report_replace.exists_message = name + " exists; use -f to replace it";
    if (!report_to_stdout &&
        report_file.begin(name, diag, report_replace) == FileReplacement::Way::kFailed) {
      return 1;
    }
    import_options.report = &report;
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
  // The report follows the data file it tells of, so a run that fails leaves none.
  if (opt.report) {
    auto put_report = [&report](Writer& out) {
      for (const std::string& piece : report) out.put(piece);
      return true;
    };
    if (report_to_stdout) {
      Writer out(STDOUT_FILENO);
      put_report(out);
      if (!out.flush()) {
        diag.error(std::string("cannot write standard output: ") + std::strerror(out.error()));
        return 1;
      }
    } else if (!report_file.finish(put_report, diag)) {
      return 1;
    }
  }
  std::string added;
  if (!to_stdout && opt.pictures && is_regular_file(opt.output)) {
    added = pictures_added(add_pictures(installed_picture_dir(), opt.output, diag));
  }
  std::string summary =
      summary_line(opt.input, to_stdout ? "standard output" : opt.output, result, diag.warnings());
  if (!added.empty()) summary += "; " + added;
  diag.info(summary);
  return 0;
}

}  // namespace genlist::import
