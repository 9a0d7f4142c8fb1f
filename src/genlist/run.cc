// Run control: settles the page's name and runs the reader, then the listing writer.
#include "genlist/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/diagnostics.h"
#include "common/mapped_file.h"
#include "common/replace_file.h"
#include "common/writer.h"
#include "genlist/listing.h"
#include "genlist/listing_pass.h"
#include "genlist/page_lead.h"
#include "genlist/reader.h"
#include "genlist/record_table.h"

namespace genlist {

namespace {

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

namespace {

// One run's state, from the settled command line to the page: where the report and the messages
// go, the records read, and the data file as it was opened. The data file's bytes and the page's
// writer are given for a run in memory; without them the run reads idata.kvr and replaces the
// page's file.
class Run {
 public:
  Run(std::string page_name, PageStyle style, Writer& console, Diagnostics& diag)
      : page_name_(std::move(page_name)),
        style_(std::move(style)),
        console_(console),
        diag_(diag) {}

  // Takes the data file's bytes from `input` and writes the page to `page` instead, the records
  // taken the way `path` says.
  void in_memory(std::string_view input, Writer& page, RecordPath path) {
    input_ = input;
    page_ = &page;
    path_ = path;
  }

  // Reads the data, then writes the page; the exit status.
  int go() {
    put_page_name(console_, page_name_);
    // Shown before the data file is opened, which waits while it is a pipe without a writer.
    console_.flush();
    if (!style_.linked) return go_in_one_pass();
    if (!read_input()) return 1;
    // The report comes before the page when both go to the same place.
    console_.flush();
    const bool written = write_output();
    if (!console_.flush()) {
      diag_.error(std::string("cannot write standard output: ") + std::strerror(console_.error()));
      return 1;
    }
    return written ? 0 : 1;
  }

  // Records read.
  std::size_t records() const { return pass_ ? pass_->records : table_.num_of_entries(); }
  // For a page in memory: whether its character set line must be mended.
  const std::optional<ListingPass>& pass() const { return pass_; }

 private:
  // The listing: each record read and written at once, the page in a temporary file that
  // replaces the old one at the end. A page written directly (a device, a pipe, standard output)
  // or one that cannot be written is left to the two stages, which report in the same order.
  int go_in_one_pass() {
    std::string_view bytes = input_;
    if (page_ == nullptr) {
      const std::string input(kInputName);
      file_ = std::make_shared<MappedFile>();
      int err = file_->open(input.c_str());
      if (err != 0) {
        diag_.error("cannot read " + input + ": " + std::strerror(err));
        // The first run in a new directory: say where the file is looked for and how one is made.
        if (err == ENOENT) {
          diag_.error("the data file is " + input +
                      " in the current directory; genlist-import FILE.ged makes one from a "
                      "GEDCOM file");
        }
        return 1;
      }
      data_file_ = file_->opened();
      report_opened(console_);
      // Read once, front to back: measured a little faster than faulting every page in first.
      err = file_->load(MappedFile::Access::kOnce);
      if (err != 0) {
        diag_.error("cannot read " + input + ": " + std::strerror(err));
        return 1;
      }
      bytes = file_->bytes();
    } else {
      report_opened(console_);
    }
    if (page_ != nullptr) {
      pass_ = write_listing_in_one_pass(bytes, console_, *page_, diag_, style_, path_);
      return finish(true);
    }
    const ReplaceOptions options = page_options();
    // Asked first without a word: should the page be refused, the two stages ask again and
    // say why where they always did, after the report.
    std::string unsaid;
    Diagnostics quiet("genlist", &unsaid);
    FileReplacement replacement;
    if (replacement.begin(page_name_, quiet, options) != FileReplacement::Way::kTemporary ||
        !replacement.temporary_ready()) {
      table_.set_source(bytes, file_);
      read_records(bytes, table_, console_, diag_);
      console_.flush();
      return finish(replace_file(
          page_name_,
          [this](Writer& out) {
            write_page(table_, out, style_);
            return true;
          },
          diag_, options));
    }
    const bool written = replacement.finish(
        [&](Writer& out) {
          pass_ = write_listing_in_one_pass(bytes, console_, out, diag_, style_, path_);
          if (pass_->declared == pass_->utf8) return true;
          // A write that failed is reported once the producer returns.
          if (!out.flush()) return true;
          const int err = fix_charset_line(replacement.temporary_fd(), pass_->utf8);
          if (err == 0) return true;
          diag_.error("cannot write " + page_name_ + ": " + std::strerror(err));
          return false;
        },
        diag_);
    return finish(written);
  }

  // The end of a run whose page was written or not: the report's last bytes, and the status.
  int finish(bool written) {
    if (!console_.flush()) {
      diag_.error(std::string("cannot write standard output: ") + std::strerror(console_.error()));
      return 1;
    }
    return written ? 0 : 1;
  }

  ReplaceOptions page_options() {
    const std::string input(kInputName);
    ReplaceOptions options;
    options.keep = &data_file_;
    options.keep_path = input;
    options.keep_message = "will not write the page over its data file " + input;
    options.may_replace = looks_like_page;
    options.refuse_message = "will not replace " + page_name_ +
                             ": it is not an HTML page (remove it first, or name another page)";
    // The page shows the data as mapped, so a file changed meanwhile can give a page of neither
    // the old data nor the new.
    options.still_valid = [this, input] {
      return data_file_unchanged(input.c_str(), data_file_, diag_);
    };
    return options;
  }

  bool read_input() {
    if (page_ != nullptr) {
      read_data(input_, table_, console_, diag_);
      return true;
    }
    // Messages on standard error flush the report first, so they keep their order with it.
    const std::string input(kInputName);
    if (read_data_file(input.c_str(), table_, console_, diag_, &data_file_)) return true;
    // The first run in a new directory: say where the file is looked for and how one is made.
    struct stat st {};
    if (::stat(input.c_str(), &st) != 0 && errno == ENOENT) {
      diag_.error("the data file is " + input +
                  " in the current directory; genlist-import FILE.ged makes one from a "
                  "GEDCOM file");
    }
    return false;
  }

  bool write_output() {
    if (page_ != nullptr) {
      write_page(table_, *page_, style_);
      return true;
    }
    return replace_file(
        page_name_,
        [this](Writer& out) {
          write_page(table_, out, style_);
          return true;
        },
        diag_, page_options());
  }

  std::string page_name_;
  PageStyle style_;
  Writer& console_;
  Diagnostics& diag_;
  std::string_view input_;
  Writer* page_ = nullptr;
  RecordPath path_ = RecordPath::kFastest;
  std::shared_ptr<MappedFile> file_;
  std::optional<ListingPass> pass_;
  RecordTable table_;
  // The data file as it was opened: the page must not replace it, and it must still be the
  // same when the page is put in place.
  struct stat data_file_ {};
};

// The ignored page names for the warning: 'a', 'b' and 'c'.
std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    out += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
    out += "'" + names[i] + "'";
  }
  return out;
}

}  // namespace

int run_main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const CommandLine c = parse_command_line(args);
  // Where the report goes: standard output, or /dev/null when -q asks for quiet. The descriptor
  // stays open until the program ends.
  int console_fd = STDOUT_FILENO;
  int open_error = 0;
  if (c.action == CommandLine::Action::kRun && c.quiet) {
    console_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (console_fd < 0) {
      open_error = errno;
      console_fd = STDOUT_FILENO;
    }
  }
  Writer console(console_fd);
  Diagnostics diag;
  diag.flush_first(&console);
  switch (c.action) {
    case CommandLine::Action::kHelp:
      console.put(kUsage);
      return console.flush() ? 0 : 1;
    case CommandLine::Action::kVersion:
      console.put("genlist ");
      console.put(r_version);
      console.put("\n");
      return console.flush() ? 0 : 1;
    case CommandLine::Action::kUsageError:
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
  Run run(c.page, c.style, console, diag);
  return run.go();
}

RunResult run_in_memory(std::string_view input, std::string_view page_name, const PageStyle& style,
                        RecordPath path) {
  RunResult result;
  Writer console;
  Writer page;
  Diagnostics diag("genlist", &result.diagnostics);
  Run run(std::string(page_name), style, console, diag);
  run.in_memory(input, page, path);
  run.go();
  result.records = run.records();
  result.page = page.str();
  if (run.pass() && run.pass()->declared != run.pass()->utf8) {
    fix_charset_line(result.page, run.pass()->utf8);
  }
  result.console = console.str();
  return result;
}

}  // namespace genlist
