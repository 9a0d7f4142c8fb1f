// Arbitrary bytes as the data file, through the whole run in memory, with the invariants every
// run must keep. A broken invariant aborts, which the fuzzer and the replay test both report.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "common/cpu_features.h"
#include "common/diagnostics.h"
#include "common/utf8.h"
#include "common/writer.h"
#include "genlist/classic_page.h"
#include "genlist/reader.h"
#include "genlist/record_table.h"
#include "genlist/run.h"

namespace {

std::size_t count(std::string_view s, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Whether `t` decodes as UTF-8 code point by code point, each sequence of the length its lead
// byte gives, as short as the code point allows, no surrogate, at most U+10FFFF.
bool decodes(std::string_view t) {
  for (std::size_t i = 0; i < t.size();) {
    const auto lead = static_cast<unsigned char>(t[i]);
    const std::size_t len = lead < 0x80       ? 1
                            : lead >> 5 == 6  ? 2
                            : lead >> 4 == 14 ? 3
                            : lead >> 3 == 30 ? 4
                                              : 0;
    if (len == 0 || i + len > t.size()) return false;
    unsigned long cp = len == 1 ? lead : lead & (0x7Fu >> len);
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(t[i + k]);
      if (c >> 6 != 2) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    i += len;
  }
  return true;
}

// The page's charset rule on one shown text: it decodes, or would once its last sequence were
// completed (a line cut to fit can stop inside one).
bool utf8_to_its_end(const std::string& t) {
  if (decodes(t)) return true;
  const std::string more[] = {"\x80", "\x90", "\xA0"};
  for (const std::string& a : more) {
    if (decodes(t + a)) return true;
    for (const std::string& b : more) {
      if (decodes(t + a + b)) return true;
      for (const std::string& c : more) {
        if (decodes(t + a + b + c)) return true;
      }
    }
  }
  return false;
}

// A plain model of the run, byte by byte over fixed-width cells, written apart from the program
// so the two can be compared: the console report and the page it must give for these bytes.
struct Model {
  std::string console, page;
  std::size_t records = 0;
};

Model model(std::string_view in) {
  static constexpr std::size_t kLimits[20] = {54, 54, 54,  54, 54, 54, 94,  154, 54, 94,
                                              94, 94, 154, 94, 94, 94, 154, 20,  20, 20};
  std::size_t pos = 0;
  // One bounded read into a zeroed cell; false at the end of input. The rest of a line that did
  // not fit is skipped.
  auto read = [&](std::size_t limit, std::string& cell) {
    if (pos >= in.size()) return false;
    std::size_t n = 0;
    while (n < limit - 1 && pos < in.size()) {
      const char c = in[pos++];
      cell[n++] = c;
      if (c == '\n') break;
    }
    cell[n] = '\0';
    if (n == limit - 1 && cell[n - 1] != '\n') {
      while (pos < in.size() && in[pos] != '\n') ++pos;
      if (pos < in.size()) ++pos;
    }
    return true;
  };
  auto text = [](const std::string& cell) { return cell.substr(0, cell.find('\0')); };

  Model m;
  m.console = "temp.html = filename\nInput file opened....\n\n";
  std::string start(9, '\0'), end(9, '\0');
  std::vector<std::array<std::string, 20>> table;
  while (read(9, start) && start[2] != 'F') {
    std::array<std::string, 20> rec;
    std::size_t got = 0;
    for (std::size_t f = 0; f < 20; ++f) {
      rec[f] = std::string(kLimits[f] == 154 ? 154 : 99, '\0');
      if (got == f && read(kLimits[f], rec[f])) ++got;
    }
    if (got == 0) break;
    table.push_back(rec);
    m.console +=
        text(rec[0]) + " |" + text(rec[1]) + " |" + text(rec[2]) + " |" + text(rec[3]) + "\n";
    if (got < 20 || !read(9, end)) break;
  }
  m.records = table.size();
  m.console += "\nInput file read....\nNumber of individuals read =" + std::to_string(m.records) +
               "\nInput file closed...\n";

  std::string entries;
  bool beyond_ascii = false, all_utf8 = true;
  for (auto& rec : table) {
    for (std::size_t f : {0u, 1u, 2u, 3u, 5u, 8u}) {
      for (char& c : rec[f]) c = c == '\n' ? '\0' : c;
    }
    for (std::size_t f : {0u, 1u, 2u, 4u, 3u, 5u, 8u}) {
      for (std::size_t p = 4; p < 99; ++p) rec[f][p - 4] = rec[f][p];
    }
    for (char& c : rec[0]) c = c == ' ' ? '\0' : c;
    for (std::size_t f : {0u, 1u, 2u, 3u, 5u, 8u}) {
      const std::string t = text(rec[f]);
      for (char c : t) beyond_ascii |= static_cast<unsigned char>(c) >= 0x80;
      all_utf8 &= utf8_to_its_end(t);
    }
    entries += "Individual: " + text(rec[0]) + " <br />\n";
    if (rec[4][0] == 'F') entries += "<img src='female.gif' /> ";
    if (rec[4][0] == 'M') entries += "<img src='male.gif' /> ";
    entries += text(rec[1]) + " " + text(rec[2]) + " " + text(rec[3]) + " (" + text(rec[5]) +
               " - " + text(rec[8]) + ")<br />\n<br />\n";
  }
  // A page whose shown text goes beyond ASCII, all of it as UTF-8, says so.
  m.page = beyond_ascii && all_utf8 ? "<html>\n<meta charset=\"utf-8\">\n" : "<html>\n";
  m.page +=
      "<body bgcolor=#FFFFFF>\n<title>Genealogy Listing</title>\n" + entries + "</body></html>";
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  genlist::RunResult r = genlist::run_in_memory(input);

  // The program and the plain model agree byte for byte.
  const Model expected = model(input);
  check(r.console == expected.console, "console report as the model gives it");
  check(r.page == expected.page, "page as the model gives it");
  check(r.status == 0, "a run in memory succeeds");
  check(r.records == expected.records, "count of records as the model reads them");

  // The console: the fixed frame around one echo per record, the count as the model reads it.
  const std::string head = "temp.html = filename\nInput file opened....\n\n";
  const std::string tail =
      "\nInput file read....\nNumber of individuals read =" + std::to_string(expected.records) +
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
  const std::string_view declaration = "<html>\n<meta charset=\"utf-8\">\n";
  const bool declared = r.page.starts_with(declaration);
  const std::string header = std::string(declared ? declaration : "<html>\n") +
                             "<body bgcolor=#FFFFFF>\n<title>Genealogy Listing</title>\n";
  std::string_view page = r.page;
  check(page.substr(0, header.size()) == header, "page begins with the header");
  check(page.size() >= header.size() + 14 && page.substr(page.size() - 14) == "</body></html>",
        "page ends with the footer");
  check(count(page, "\n") == (declared ? 4 : 3) + 3 * expected.records, "three lines per record");
  check(count(page, "Individual: ") >= expected.records, "an entry per record");
  check(page.find('\0') == std::string_view::npos, "no zero byte reaches the page");
  // Shown fields carry no line feed, so every entry's lines have their fixed ends.
  std::size_t at = header.size();
  for (std::size_t n = 0; n < expected.records; ++n) {
    std::size_t e1 = page.find('\n', at);
    std::size_t e2 = page.find('\n', e1 + 1);
    std::size_t e3 = page.find('\n', e2 + 1);
    check(page.substr(at, 12) == "Individual: ", "entry starts with its identifier");
    check(page.substr(e1 - 7, 7) == " <br />", "identifier line ends the entry's first line");
    check(page.substr(e2 - 7, 7) == ")<br />", "name line ends with the dates");
    check(page.substr(e2 + 1, e3 - e2 - 1) == "<br />", "third line is a break alone");
    at = e3 + 1;
  }

  // The quick test's records and the bounded reads' records come out the same: the run with the
  // portable paths (the bounded reads for every record), and the two stages of a record table
  // and then the page.
  {
    const genlist::PathCap portable(genlist::VectorLevel::kPortable);
    const genlist::RunResult bounded = genlist::run_in_memory(input);
    check(bounded.console == r.console && bounded.page == r.page &&
              bounded.diagnostics == r.diagnostics,
          "the bounded reads give what the quick test gives");
  }
  {
    std::string diagnostics;
    genlist::Writer report, listing;
    genlist::Diagnostics diag("genlist", &diagnostics);
    genlist::RecordTable table;
    report.put("temp.html = filename\n");
    genlist::read_data(input, table, report, diag);
    genlist::write_classic_page(table, listing);
    check(report.str() == r.console && listing.str() == r.page && diagnostics == r.diagnostics,
          "the two stages give what the one pass gives");
  }

  // The input as one text, judged at every vector level this processor has, against the plain
  // decoder: the judgement the listing makes of each batch of its page's entries, and the rule
  // on each text.
  {
    bool beyond_ascii = false;
    for (const char c : input) beyond_ascii |= static_cast<unsigned char>(c) >= 0x80;
    const genlist::Utf8Kind kind = !utf8_to_its_end(std::string(input))
                                       ? genlist::Utf8Kind::kInvalid
                                   : beyond_ascii ? genlist::Utf8Kind::kUtf8
                                                  : genlist::Utf8Kind::kAscii;
    for (const genlist::VectorLevel level :
         {genlist::VectorLevel::kPortable, genlist::VectorLevel::kSse2,
          genlist::VectorLevel::kAvx2}) {
      if (!genlist::can_use(level)) continue;
      const genlist::PathCap cap(level);
      check(genlist::utf8_kind(input, genlist::Utf8End::kMayStopShort) == kind,
            "the text's kind as the decoder finds it");
      check(genlist::valid_utf8(input, genlist::Utf8End::kMayStopShort) ==
                (kind != genlist::Utf8Kind::kInvalid),
            "the text's validity as the decoder finds it");
      check(genlist::valid_utf8(input) == decodes(input),
            "whole, the text as the decoder finds it");
    }
  }

  // The same bytes give the same run.
  genlist::RunResult again = genlist::run_in_memory(input);
  check(again.console == r.console && again.page == r.page && again.diagnostics == r.diagnostics,
        "a run is deterministic");
  return 0;
}
