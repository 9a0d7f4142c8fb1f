// Run control: settles the page's name and runs the reader, then the listing writer.
#include "run.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

#include "diagnostics.h"
#include "listing.h"
#include "reader.h"
#include "writer.h"

namespace genlist {

std::string filename;
RecordTable individuals;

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

bool read_data() {
  // Messages on standard error flush the report first (see diagnostics()), so they keep their
  // order with it.
  return read_data_file(std::string(kInputName).c_str(), individuals, console(), diagnostics());
}

bool write_i_data() {
  return write_page_file(filename, individuals, diagnostics());
}

int run_main(int argc, char** argv) {
  // A page cut off by a file size limit must be seen as a failed write, so the old page stays.
  std::signal(SIGXFSZ, SIG_IGN);

  filename = argc == 2 ? std::string(argv[1]) : std::string(kDefaultPage);
  put_page_name(console(), filename);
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

RunResult run_in_memory(std::string_view input, std::string_view page_name) {
  RunResult result;
  RecordTable table;
  Writer out;
  Diagnostics diag("genlist", &result.diagnostics);
  put_page_name(out, page_name);
  read_data(input, table, out, diag);
  result.records = table.num_of_entries();
  Writer page;
  write_i_data(table, page);
  result.page = page.str();
  result.console = out.str();
  return result;
}

}  // namespace genlist
