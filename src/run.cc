// Run control: settles the page's name and runs the reader, then the listing writer.
#include "run.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

#include "diagnostics.h"
#include "listing.h"
#include "reader.h"
#include "replace_file.h"
#include "writer.h"

namespace genlist {

std::string filename;
RecordTable individuals;
PageStyle page_style;

namespace {

Writer& console() {
  static Writer out(STDOUT_FILENO);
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
    "Usage: genlist [OPTION]... [PAGE]\n"
    "Reads idata.kvr in the current directory and writes PAGE (default temp.html), a web page\n"
    "listing every individual in it with a picture, the full name and the birth and death\n"
    "dates. The page shows female.gif and male.gif, which belong beside it.\n"
    "\n"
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
  return read_data_file(std::string(kInputName).c_str(), individuals, console(), diagnostics(),
                        &data_file_status);
}

bool write_i_data() {
  static const std::string input(kInputName);
  ReplaceOptions options;
  options.keep = &data_file_status;
  options.keep_path = input;
  options.keep_message = "will not write the page over its data file " + input;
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
  // A page cut off by a file size limit must be seen as a failed write, so the old page stays;
  // a reader of standard output that goes away must not stop the page either.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);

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
