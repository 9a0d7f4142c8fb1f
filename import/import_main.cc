// The command line of genlist-import: options, the output file's safety and the summary.
#include "import_main.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "diagnostics.h"
#include "import_gedcom.h"
#include "input_file.h"
#include "replace_file.h"
#include "writer.h"

namespace genlist::import {

namespace {

constexpr std::string_view kProgram = "genlist-import";
constexpr std::string_view kDefaultOutput = "idata.kvr";

constexpr std::string_view kUsage =
    "usage: genlist-import [-f] [-o OUTPUT] FILE.ged\n"
    "Converts a GEDCOM file into the data file genlist reads (idata.kvr by default).\n"
    "  -o, --output OUTPUT  write OUTPUT instead of idata.kvr ('-' for standard output)\n"
    "  -f, --force          replace OUTPUT when it exists\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n";

struct Options {
  bool force = false;
  std::string output{kDefaultOutput};
  std::string input;
};

int usage_error(Diagnostics& diag, const std::string& message) {
  diag.error(message + " (try 'genlist-import --help')");
  return 2;
}

}  // namespace

int import_main(int argc, char** argv) {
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

  const bool to_stdout = opt.output == "-";
  struct stat st {};
  if (!to_stdout && !opt.force && ::stat(opt.output.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    diag.error(opt.output + " exists; use -f to replace it");
    return 1;
  }

  InputFile input;
  if (const int err = input.open(opt.input); err != 0) {
    diag.error("cannot read " + opt.input + ": " + std::strerror(err));
    return 1;
  }

  ImportResult result;
  auto produce = [&](Writer& out) {
    result = import_gedcom(input.bytes(), opt.input, out, diag, ImportOptions{},
                           [&input](std::size_t done) { input.release(done); });
    return result.ok;
  };
  bool written = false;
  if (to_stdout) {
    Writer out(STDOUT_FILENO);
    written = produce(out);
    if (written && !out.flush()) {
      diag.error(std::string("cannot write standard output: ") + std::strerror(out.error()));
      written = false;
    }
  } else {
    written = replace_file(opt.output, produce, diag);
  }
  if (!written) return 1;
  diag.error(
      summary_line(opt.input, to_stdout ? "standard output" : opt.output, result, diag.warnings()));
  return 0;
}

}  // namespace genlist::import
