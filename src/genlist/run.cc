// Run control: settles the page's name and runs the reader, then the listing writer.
#include "genlist/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/diagnostics.h"
#include "common/replace_file.h"
#include "common/writer.h"
#include "genlist/listing.h"
#include "genlist/page_lead.h"
#include "genlist/reader.h"

namespace genlist {

std::string filename;
RecordTable individuals;
PageStyle page_style;

namespace {

// Where the report goes: standard output, or /dev/null once -q has asked for quiet.
int console_fd = STDOUT_FILENO;

Writer& console() {
  static Writer out(console_fd);
  return out;
}

Diagnostics& diagnostics() {
  static Diagnostics diag = [] {
    Diagnostics d;
    d.flush_first(&console());
    return d;
  }();
  return diag;
}

void put_page_name(Writer& out, std::string_view name) {
  out.put(name);
  out.put(" = filename\n");
}

}  // namespace

const std::string_view kUsage =
    "usage: genlist [-q] [--linked] [--title TEXT] [PAGE]\n"
    "Reads idata.kvr in the current directory and writes PAGE (default temp.html), a web page\n"
    "listing every individual in it with a picture, the full name and the birth and death\n"
    "dates. The page shows female.gif and male.gif, which belong beside it. An existing PAGE\n"
    "is replaced only when it is empty or already an HTML page. genlist-import FILE.ged makes\n"
    "idata.kvr from a GEDCOM file.\n"
    "\n"
    "  -q, --quiet       leave out the report on standard output (warnings and errors stay)\n"
    "      --linked      write the linked page instead: sorted by surname under an index,\n"
    "                    with places, and links to father, mother, spouse and children\n"
    "                    (sorted by the collation of LC_ALL, LC_COLLATE or LANG)\n"
    "      --title TEXT  the page's title instead of \"Genealogy Listing\" (either page)\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "  --                end of options: a page name after it may begin with '-'\n"
    "\n"
    "Exit status: 0 when the page was written, 1 on a failure, 2 on a usage error.\n"
    "Manual: man genlist; the data file's format: man 5 idata.kvr\n";

CommandLine parse_command_line(const std::vector<std::string_view>& args) {
  CommandLine c;
  std::vector<std::string_view> names;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "-q" || a == "--quiet")) {
      c.quiet = true;
    } else if (options && a == "--linked") {
      c.style.linked = true;
    } else if (options && a.starts_with("--title=")) {
      c.style.title = std::string(a.substr(8));
    } else if (options && a == "--title" && i + 1 < args.size()) {
      c.style.title = std::string(args[++i]);
    } else if (options && !a.empty() && a[0] == '-') {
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
      names.emplace_back(a);
    }
  }
  if (names.size() == 1) {
    c.page = names[0];
  } else if (names.size() > 1) {
    c.ignored.assign(names.begin(), names.end());
  }
  return c;
}

bool read_data() {
  // Messages on standard error flush the report first (see diagnostics()), so they keep their
  // order with it.
  const std::string input(kInputName);
  if (read_data_file(input.c_str(), individuals, console(), diagnostics(), &data_file_status)) {
    return true;
  }
  // The first run in a new directory: say where the file is looked for and how one is made.
  struct stat st {};
  if (::stat(input.c_str(), &st) != 0 && errno == ENOENT) {
    diagnostics().error("the data file is " + input +
                        " in the current directory; genlist-import FILE.ged makes one from a "
                        "GEDCOM file");
  }
  return false;
}

bool write_i_data() {
  static const std::string input(kInputName);
  ReplaceOptions options;
  options.keep = &data_file_status;
  options.keep_path = input;
  options.keep_message = "will not write the page over its data file " + input;
  options.may_replace = looks_like_page;
  options.refuse_message = "will not replace " + filename +
                           ": it is not an HTML page (remove it first, or name another page)";
  // The page shows the data as mapped, so a file changed meanwhile can give a page of neither
  // the old data nor the new.
  options.still_valid = [] {
    return data_file_unchanged(input.c_str(), data_file_status, diagnostics());
  };
  return write_page_file(filename, individuals, diagnostics(), options, page_style);
}

namespace {

// Sets `filename` from the command line; returns -1 to go on with the run, or the exit status
// when the command line asked for something else or was wrong.
int settle_page_name(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const CommandLine c = parse_command_line(args);
  switch (c.action) {
    case CommandLine::Action::kHelp:
      console().put(kUsage);
      return console().flush() ? 0 : 1;
    case CommandLine::Action::kVersion:
      console().put("genlist ");
      console().put(r_version);
      console().put("\n");
      return console().flush() ? 0 : 1;
    case CommandLine::Action::kUsageError:
      if (c.bad_option == "--title") {
        diagnostics().error("--title needs the title's text (see genlist --help)");
        return 2;
      }
      diagnostics().error("unknown option '" + c.bad_option +
                          "'; to name a page that begins with '-', write ./" + c.bad_option +
                          " or put -- before it (see genlist --help)");
      return 2;
    case CommandLine::Action::kRun:
      break;
  }
  if (c.quiet) {
    // Set before the report's writer is first used.
    console_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (console_fd < 0) {
      console_fd = STDOUT_FILENO;
      diagnostics().error(std::string("cannot open /dev/null for -q: ") + std::strerror(errno));
      return 1;
    }
  }
  filename = c.page;
  page_style = c.style;
  if (!c.ignored.empty()) {
    std::string names;
    for (std::size_t i = 0; i < c.ignored.size(); ++i) {
      names += i == 0 ? "" : i + 1 == c.ignored.size() ? " and " : ", ";
      names += "'" + c.ignored[i] + "'";
    }
    diagnostics().warning("a single page name is taken; " + names +
                          " are ignored and the page is " + filename);
  }
  return -1;
}

}  // namespace

int run_main(int argc, char** argv) {
  const int settled = settle_page_name(argc, argv);
  if (settled >= 0) return settled;
  put_page_name(console(), filename);
  // Shown before the data file is opened, which waits while it is a pipe without a writer.
  console().flush();
  if (!read_data()) return 1;
  // The report comes before the page when both go to the same place.
  console().flush();
  const bool written = write_i_data();
  if (!console().flush()) {
    diagnostics().error(std::string("cannot write standard output: ") +
                        std::strerror(console().error()));
    return 1;
  }
  return written ? 0 : 1;
}

RunResult run_in_memory(std::string_view input, std::string_view page_name,
                        const PageStyle& style) {
  RunResult result;
  RecordTable table;
  Writer out;
  Diagnostics diag("genlist", &result.diagnostics);
  put_page_name(out, page_name);
  read_data(input, table, out, diag);
  result.records = table.num_of_entries();
  Writer page;
  write_i_data(table, page, style);
  result.page = page.str();
  result.console = out.str();
  return result;
}

}  // namespace genlist
