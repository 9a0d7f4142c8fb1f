// Arbitrary bytes as the data file, through the whole run in memory, with the invariants every
// run must keep. A broken invariant aborts, which the fuzzer and the replay test both report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "run.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

std::size_t count(std::string_view s, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  genlist::RunResult r = genlist::run_in_memory(input);
  check(r.ok, "in-memory input always reads");

  // The console: the fixed frame around one echo per record.
  const std::string head = "temp.html = filename\nInput file opened....\n\n";
  const std::string tail =
      "\nInput file read....\nNumber of individuals read =" + std::to_string(r.records) +
      "\nInput file closed...\n";
  std::string_view console = r.console;
  check(console.substr(0, head.size()) == head, "console begins with the page name and opening");
  check(console.size() >= head.size() + tail.size() &&
            console.substr(console.size() - tail.size()) == tail,
        "console ends with the count of records");
  // Echoed text holds no zero byte, so each echo ends in exactly one "\n" that no field wrote:
  // the echoes' line feeds number the records plus the line feeds the fields kept.
  check(console.find('\0') == std::string_view::npos, "no zero byte reaches the console");

  // The page: header, three lines per record, footer without a line end.
  const std::string_view header =
      "<html>\n<body bgcolor=#FFFFFF>\n<title>Genealogy Listing</title>\n";
  std::string_view page = r.page;
  check(page.substr(0, header.size()) == header, "page begins with the header");
  check(page.size() >= header.size() + 14 && page.substr(page.size() - 14) == "</body></html>",
        "page ends with the footer");
  check(count(page, "\n") == 3 + 3 * r.records, "three lines per record");
  check(count(page, "Individual: ") >= r.records, "an entry per record");
  check(page.find('\0') == std::string_view::npos, "no zero byte reaches the page");
  // Shown fields carry no line feed, so every entry's lines have their fixed ends.
  std::size_t at = header.size();
  for (std::size_t n = 0; n < r.records; ++n) {
    std::size_t e1 = page.find('\n', at);
    std::size_t e2 = page.find('\n', e1 + 1);
    std::size_t e3 = page.find('\n', e2 + 1);
    check(page.substr(at, 12) == "Individual: ", "entry starts with its identifier");
    check(page.substr(e1 - 7, 7) == " <br />", "identifier line ends the entry's first line");
    check(page.substr(e2 - 7, 7) == ")<br />", "name line ends with the dates");
    check(page.substr(e2 + 1, e3 - e2 - 1) == "<br />", "third line is a break alone");
    at = e3 + 1;
  }

  // The same bytes give the same run.
  genlist::RunResult again = genlist::run_in_memory(input);
  check(again.console == r.console && again.page == r.page && again.diagnostics == r.diagnostics,
        "a run is deterministic");
  return 0;
}
