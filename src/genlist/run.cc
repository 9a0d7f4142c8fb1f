// Run control: settles the command line, then the run's order: the page's name, the page
// checked, the data read once, the page written by the style chosen.
#include "genlist/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/built_manual.h"
#include "genlist/reader.h"

namespace genlist {

namespace {

// Two entry points lead into run(), which alone holds the order of the steps: run_main() serves
// the process, run_in_memory() a caller with the bytes at hand. Each makes a page writer, a data
// source and a page sink and lends them to run() by reference. parse_command_line() prints
// nothing; it leaves its findings in a CommandLine, which run_main() turns into messages, an exit
// status or a run. The report gathers in one console Writer, which finish() flushes at the end.
void put_page_name(Writer& out, std::string_view name) {
  out.put(name);
  out.put(" = filename\n");
}

// The end of a run whose page was written or not: the report's last bytes, and the status.
int finish(Writer& console, Diagnostics& diag, bool written) {
  // A flush that fails gives status 1 even when the page was written.
  if (!console.flush()) {
    diag.error(std::string("cannot write standard output: ") + std::strerror(console.error()));
    return 1;
  }
  return written ? 0 : 1;
}

// The ignored page names for the warning: 'a', 'b' and 'c'.
std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator goes before each name but the first. With two names the second is already the
    // last, which gives 'a' and 'b' without a comma.
    out += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
    out += "'" + names[i] + "'";
  }
  return out;
}

}  // namespace

std::string usage_text() {
  std::string synopsis = "usage: genlist [-q]";
  std::string styles;
  for (const PageStyle& s : page_styles()) {
    // A style without an option cannot be asked for by one, so it gets no place in the help. The
    // help texts of the others are joined as they stand and must bring their own line ends.
    if (s.option.empty()) continue;
    synopsis += " [" + std::string(s.synopsis) + "]";
    styles += s.help;
  }
  return synopsis +
         " [--title TEXT] [PAGE]\n"
         "Reads idata.kvr in the current directory and writes PAGE (default temp.html), a web "
         "page\n"
         "listing every individual in it with a picture, the full name and the birth and death\n"
         "dates. The page shows female.gif and male.gif, which belong beside it. An existing "
         "PAGE\n"
         "is replaced only when it is empty or already an HTML page. genlist-import FILE.ged "
         "makes\n"
         "idata.kvr from a GEDCOM file.\n"
         "\n"
         "  -q, --quiet       leave out the report on standard output (warnings and errors "
         "stay)\n" +
         styles +
         "      --title TEXT  the page's title instead of \"Genealogy Listing\" (any style)\n"
         "  -h, --help        show this help and exit\n"
         "      --version     show the version and exit\n"
         "  --                end of options: a page name after it may begin with '-'\n"
         "\n"
         "Exit status: 0 when the page was written, 1 on a failure, 2 on a usage error.\n"
         "Manual: man genlist; the data file's format: man 5 idata.kvr\n";
}

CommandLine parse_command_line(const std::vector<std::string_view>& args) {
  CommandLine c;
  std::vector<std::string_view> names;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // After "--" this stays null, so an argument spelled like a style's option falls through to
    // the names.
    const PageStyle* style = options ? page_style_of(a) : nullptr;
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "-q" || a == "--quiet")) {
      c.quiet = true;
    } else if (style != nullptr) {
      // A later style option replaces an earlier one, and likewise a later title.
      c.style = style;
    } else if (options && a.starts_with("--title=")) {
      // The prefix is 8 characters long, so a bare "--title=" sets an empty title.
      c.options.title = std::string(a.substr(8));
    } else if (options && a == "--title" && i + 1 < args.size()) {
      // The next argument is taken whatever it looks like: `--title -q` makes the title "-q" and
      // leaves the report on. As the last argument, --title fails the test above and ends as
      // bad_option.
      c.options.title = std::string(args[++i]);
    } else if (options && !a.empty() && a[0] == '-') {
      // `-x --help` stays a usage error about -x. The loop goes on all the same, so quiet, style,
      // title and names are still gathered from the later arguments.
      if (c.action != CommandLine::Action::kRun) continue;
      if (a == "-h" || a == "--help") {
        c.action = CommandLine::Action::kHelp;
      } else if (a == "--version") {
        c.action = CommandLine::Action::kVersion;
      } else {
        c.action = CommandLine::Action::kUsageError;
        c.bad_option = a;
      }
    } else {
      // An empty argument lands here too and counts as a page name.
      names.emplace_back(a);
    }
  }
  // Checked after the loop because the style's option may stand behind the names.
  if (!c.style->name_needed.empty() && names.size() != 1) {
    // Help, version or an earlier bad option keeps its precedence over the missing name.
    if (c.action == CommandLine::Action::kRun) {
      c.action = CommandLine::Action::kUsageError;
      c.usage = c.style->name_needed;
    }
  } else if (names.size() == 1) {
    c.page = names[0];
  } else if (names.size() > 1) {
    c.ignored.assign(names.begin(), names.end());
  }
  return c;
}

int run(const std::string& page_name, PageWriter& writer, DataSource& data, PageSink& page,
        Writer& console, Diagnostics& diag) {
  put_page_name(console, page_name);
  // Shown before the data file is opened, which waits while it is a pipe without a writer.
  console.flush();
  if (!data.open(diag)) return 1;
  // A page that cannot be written is refused before the data file is read, so nothing of the
  // report comes before the refusal.
  if (!page.begin(data, diag)) return finish(console, diag, false);
  report_opened(console);
  if (!data.load(writer.access(), diag)) return 1;
  RecordSource records(data.bytes(), data.owner(), console, diag);
  // The writer runs only when the sink calls the lambda, so the sink can prepare its output first
  // and judge the result afterwards, as SiteDirectory::finish() does before it commits.
  const bool written =
      page.finish([&](PageOutput& out) { return writer.write(records, out); }, diag);
  return finish(console, diag, written);
}

int run_main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const CommandLine c = parse_command_line(args);
  // Where the report goes: standard output, or /dev/null when -q asks for quiet. The descriptor
  // stays open until the program ends.
  int console_fd = STDOUT_FILENO;
  int open_error = 0;
  // Quiet applies to a run only: `-q --help` still prints the help.
  if (c.action == CommandLine::Action::kRun && c.quiet) {
    console_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (console_fd < 0) {
      // Kept at once, since later calls may change errno, and reported below when the Diagnostics
      // exists. Until then the console gets standard output as a usable descriptor.
      open_error = errno;
      console_fd = STDOUT_FILENO;
    }
  }
  Writer console(console_fd);
  Diagnostics diag;
  diag.flush_first(&console);
  switch (c.action) {
    case CommandLine::Action::kHelp:
      console.put(usage_text() + built_manual_line("genlist.1"));
      return console.flush() ? 0 : 1;
    case CommandLine::Action::kVersion:
      console.put("genlist ");
      console.put(r_version);
      console.put("\n");
      return console.flush() ? 0 : 1;
    case CommandLine::Action::kUsageError:
      // The parser fills either `usage` or `bad_option` for an error, so an empty `usage` means
      // that an option was at fault.
      if (!c.usage.empty()) {
        diag.error(std::string(c.usage) + " (see genlist --help)");
        return 2;
      }
      // Only a --title at the very end of the arguments gets here; anywhere else before "--" the
      // parser takes its text.
      if (c.bad_option == "--title") {
        diag.error("--title needs the title's text (see genlist --help)");
        return 2;
      }
      diag.error("unknown option '" + c.bad_option +
                 "'; to name a page that begins with '-', write ./" + c.bad_option +
                 " or put -- before it (see genlist --help)");
      return 2;
    case CommandLine::Action::kRun:
      break;
  }
  if (open_error != 0) {
    diag.error(std::string("cannot open /dev/null for -q: ") + std::strerror(open_error));
    return 1;
  }
  if (!c.ignored.empty()) {
    diag.warning("a single page name is taken; " + listed(c.ignored) +
                 " are ignored and the page is " + c.page);
  }
  const std::unique_ptr<PageWriter> writer = c.style->make(c.options);
  // Declared before the sink and so destroyed after it: a sink may keep a pointer to the data from
  // begin() to finish(), as SiteDirectory does.
  DataFile data{std::string(kInputName)};
  const std::unique_ptr<PageSink> page = c.style->sink(c.page);
  return run(c.page, *writer, data, *page, console, diag);
}

RunResult run_in_memory(std::string_view input, std::string_view page_name, const PageStyle& style,
                        const PageOptions& options) {
  RunResult result;
  Writer console;
  Diagnostics diag("genlist", &result.diagnostics);
  const std::unique_ptr<PageWriter> writer = style.make(options);
  DataInMemory data(input);
  PageInMemory page;
  result.status = run(std::string(page_name), *writer, data, page, console, diag);
  result.page = page.page();
  result.files = page.site().files();
  result.copies = page.site().copies();
  result.console = console.str();
  // The count as the report gives it, whichever way the style read the records.
  constexpr std::string_view kCount = "\nNumber of individuals read =";
  // Stays npos when the report never came to its count, as when the data could not be loaded;
  // `records` then keeps its 0.
  const std::size_t at = result.console.rfind(kCount);
  if (at != std::string::npos) {
    // stoul skips the blanks after the '=' and stops at the first character that is no digit, so
    // "=   42" followed by a line feed gives 42.
    result.records = std::stoul(result.console.substr(at + kCount.size()));
  }
  return result;
}

}  // namespace genlist
