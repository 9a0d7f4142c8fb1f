// Arbitrary bytes as a GEDCOM file, through the whole conversion in memory, with the promises
// every conversion keeps: nothing written unless converted, valid UTF-8 out, whole 22-line
// blocks without control characters that genlist reads whole and without a warning, values
// written as HTML text (no '<' or '>', every '&' starting a whole reference), no blank in an
// identifier, messages with nothing a terminal acts on, the same output when values are joined
// whole (with the privacy rule or without), the same result on the general path of every stage
// that has a fast one (no vector line scanner made there, and each scanner's twins reading the
// input's lines alike), and the same result however many threads share the work. Under the privacy
// rule every block is masked (only the identifier, surname, the first character of the sex and
// links kept, "Living" for a first name) or as it was, less events and notes left out; an
// identifier is kept or replaced by a made-up one that stands for nothing else, and a replaced link
// leads to a replaced identifier. The report tells one line for each individual in file order, five
// columns that no value breaks, under the identifier each block is written with, masked exactly
// where the block is, for a reason the rule gives; with the masked left out, the blocks are the
// shown ones as they were, less the links to the left out, whose identifiers appear in no
// identifier or link line. After the end-of-data line, the section of family and person blocks
// reads without a warning, every identifier in it naming a record, with or without the rule. A
// broken promise aborts.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "common/cpu_features.h"
#include "common/diagnostics.h"
#include "common/writer.h"
#include "genlist/kvr_section.h"
#include "genlist/run.h"
#include "import/import_gedcom.h"
#include "import/kvr_block.h"
#include "import/lf_line_scanner.h"
#include "import/line_scanner.h"
#include "import/scan_choice.h"
#include "import/unicode_text.h"

namespace {

// True for the warning about a value cut to fit its line ("genlist-import: fuzz.ged:7: the
// birth place (PLAC) of @I1@ is longer than 88 bytes as HTML text and is cut\n"), told by its
// start, which no text of the file can take (a broken line's warning may end with anything).
bool cut_warning(std::string_view line) {
  constexpr std::string_view kStart = "genlist-import: fuzz.ged:";
  if (!line.starts_with(kStart) || !line.ends_with(" bytes as HTML text and is cut\n")) {
    return false;
  }
  line.remove_prefix(kStart.size());
  while (!line.empty() && line[0] >= '0' && line[0] <= '9') line.remove_prefix(1);
  if (!line.starts_with(": the ")) return false;
  line.remove_prefix(6);
  for (const genlist::KvrLineFormat& f : genlist::kKvrLines) {
    if (!f.identifier && line.starts_with(f.name) && line.substr(f.name.size()).starts_with(" (")) {
      return true;
    }
  }
  return false;
}

// One conversion's output, messages and counts.
struct Converted {
  std::string kvr, messages, report;
  genlist::import::ImportResult result;
};

// `general` holds every stage to its general twin.
Converted convert(std::string_view input, genlist::import::ImportOptions options,
                  bool general = false) {
  std::optional<genlist::PathCap> cap;
  if (general) cap.emplace(genlist::VectorLevel::kPortable);
  genlist::import::forget_vector_scans();
  Converted c;
  std::vector<std::string> pieces;
  if (options.privacy) options.report = &pieces;
  genlist::Writer out;
  genlist::Diagnostics diag("genlist-import", &c.messages);
  c.result = genlist::import::import_gedcom(input, "fuzz.ged", out, diag, options);
  c.kvr = out.str();
  if (general) {
    check(!genlist::import::vector_scans_taken(), "on the general path, no vector line scanner");
  }
  for (const std::string& piece : pieces) c.report += piece;
  return c;
}

// Every line `scan` hands out, with its number and where the next starts.
template <class Scanner>
std::string scanned(Scanner scan) {
  std::string out;
  std::string_view line;
  while (scan.next(line)) {
    out += std::to_string(scan.line_number()) + ":" + std::to_string(scan.position()) + ":";
    out += line;
    out += '\n';
  }
  return out;
}

// The vector and portable twins of each line scanner read the input's lines alike, and so does
// the line-feed scanner where there is no CR.
void check_scanners(std::string_view input) {
  using genlist::import::LfLineScanner;
  using genlist::import::LineScanner;
  const std::string lines = scanned(LineScanner<true>(input));
  check(scanned(LineScanner<false>(input)) == lines, "the line scanner's twins read alike");
  if (input.find('\r') != std::string_view::npos) return;
  check(scanned(LfLineScanner<true>(input)) == lines, "the line-feed scanner reads alike");
  check(scanned(LfLineScanner<false>(input)) == lines, "its portable twin reads alike");
}

// The line of `text` at `at`, without its line feed; `at` moves past it.
std::string_view line_of(const std::string& text, std::size_t& at) {
  const std::size_t nl = text.find('\n', at);
  check(nl != std::string::npos, "every line ends with a line feed");
  const std::string_view line = std::string_view(text).substr(at, nl - at);
  at = nl + 1;
  return line;
}

// Reads the section of `kvr` from `at` (after its end-of-data line) as genlist reads it, with the
// records' identifiers `ids` in file order, and checks that it gives no warning.
void check_section(const std::string& kvr, std::size_t at, const std::vector<std::string>& ids) {
  std::string warnings;
  genlist::Diagnostics diag("genlist", &warnings);
  const std::string_view section = std::string_view(kvr).substr(at);
  const auto first_line = static_cast<std::uint64_t>(
      std::count(kvr.begin(), kvr.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1);
  const genlist::KvrSection read = genlist::read_kvr_section(section, first_line, "fuzz.kvr", diag);
  check(warnings.empty(), "the section reads without a warning");
  std::map<std::string, std::uint32_t, std::less<>> numbers;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (!ids[i].empty()) numbers.try_emplace(ids[i], static_cast<std::uint32_t>(i + 1));
  }
  (void)genlist::resolve_kvr_section(
      read,
      [&numbers](std::string_view id) {
        const auto it = numbers.find(id);
        return it == numbers.end() ? std::uint32_t{0} : it->second;
      },
      "fuzz.kvr", diag);
  check(warnings.empty(), "every identifier of the section names a record, once in its block");
}

// True when the value is HTML text as the importer writes it: '<' and '>' only as references,
// and each '&' the start of a whole "&amp;", "&lt;" or "&gt;" (never cut short).
bool html_text(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '<' || value[i] == '>') return false;
    if (value[i] != '&') continue;
    const std::string_view rest = value.substr(i);
    if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") && !rest.starts_with("&gt;")) {
      return false;
    }
  }
  return true;
}

// One line of the report.
struct ReportLine {
  std::string_view identifier, written, name, verdict, reason;
};

// The report's lines after its header, each checked to have five columns and no control
// character.
std::vector<ReportLine> report_lines(const std::string& report) {
  constexpr std::string_view kHeader = "identifier\twritten\tname\tverdict\treason";
  std::size_t at = 0;
  check(line_of(report, at) == kHeader, "the report starts with its header");
  check(genlist::import::valid_utf8(report), "the report is valid UTF-8");
  std::vector<ReportLine> lines;
  while (at < report.size()) {
    const std::string_view line = line_of(report, at);
    std::string_view fields[5];
    std::size_t from = 0;
    for (std::size_t f = 0; f < 5; ++f) {
      const std::size_t tab = f < 4 ? line.find('\t', from) : line.size();
      check(tab != std::string_view::npos, "a report line has five columns");
      fields[f] = line.substr(from, tab - from);
      from = tab + 1;
      for (std::size_t i = 0; i < fields[f].size(); ++i) {
        check(genlist::import::blanked_length(fields[f], i) == 0,
              "no tab or control character in a report value");
      }
    }
    lines.push_back(ReportLine{fields[0], fields[1], fields[2], fields[3], fields[4]});
  }
  return lines;
}

// True when the reason is one the rule gives for this verdict: the steps that mask never show,
// and those that show never mask.
bool reason_fits(std::string_view verdict, std::string_view reason) {
  const bool masking = reason.starts_with("RESN ") || reason.starts_with("nothing to go on") ||
                       reason.find(" date unreadable") != std::string_view::npos;
  const bool showing = reason.starts_with("died ") || reason.starts_with("buried ") ||
                       reason.starts_with("cremated ") || reason.starts_with("child ");
  if (verdict == "shown") return !masking;
  return !showing;
}

// True for a message of a masked person's name found in shown text, which the rule adds.
bool name_in_text(std::string_view message) {
  return message.find(" holds the name of ") != std::string_view::npos &&
         (message.find(", who is masked") != std::string_view::npos ||
          message.find(", who is left out") != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_scanners(input);
  genlist::import::ImportOptions one_thread;
  one_thread.threads = 1;
  const Converted whole = convert(input, one_thread);
  const std::string& kvr = whole.kvr;
  // Values joined only as far as their lines show are written as the whole values are.
  genlist::import::ImportOptions whole_values = one_thread;
  whole_values.whole_values = true;
  const Converted joined = convert(input, whole_values);
  check(joined.kvr == kvr, "values joined whole, the output is the same");
  check(joined.result.values_cut == whole.result.values_cut,
        "values joined whole, the same values are cut");
  const std::string& messages = whole.messages;
  const genlist::import::ImportResult& result = whole.result;

  // The general path of every stage that has a fast one gives the same bytes and messages,
  // on one thread and split into parts.
  const Converted slow = convert(input, one_thread, true);
  check(slow.kvr == kvr, "on the general path, the output is the same");
  check(slow.messages == messages, "on the general path, the messages are the same");
  check(slow.result.values_cut == result.values_cut &&
            slow.result.links_dropped == result.links_dropped &&
            slow.result.individuals == result.individuals,
        "on the general path, the counts are the same");

  // The same file split into small parts for several threads gives the same bytes and
  // messages.
  genlist::import::ImportOptions split;
  split.threads = 3;
  split.min_part_bytes = 16;
  const Converted parts = convert(input, split);
  check(parts.kvr == kvr, "split into parts, the output is the same");
  check(parts.messages == messages, "split into parts, the messages are the same");
  check(parts.result.values_cut == result.values_cut &&
            parts.result.links_dropped == result.links_dropped,
        "split into parts, the counts are the same");

  // Every message is one line behind the program's name, with nothing a terminal acts on. Each
  // value cut has a warning of its own, so all are named when all the warnings are shown.
  check(genlist::import::valid_utf8(messages), "messages are valid UTF-8");
  std::size_t cut_warnings = 0;
  bool all_shown = true;
  for (std::size_t pos = 0; pos < messages.size();) {
    check(messages.compare(pos, 16, "genlist-import: ") == 0, "messages carry the program name");
    const std::size_t nl = messages.find('\n', pos);
    check(nl != std::string::npos, "messages end with a line feed");
    for (std::size_t i = pos; i < nl; ++i) {
      check(genlist::import::blanked_length(messages, i) == 0, "no control character in a message");
    }
    const std::string_view line(messages.data() + pos, nl + 1 - pos);
    if (cut_warning(line)) ++cut_warnings;
    if (line.ends_with(" more warnings not shown\n")) all_shown = false;
    pos = nl + 1;
  }
  check(all_shown ? cut_warnings == result.values_cut : cut_warnings <= result.values_cut,
        "one warning for each value cut");
  if (!result.ok) {
    check(kvr.empty(), "nothing is written for a file that is not GEDCOM");
    return 0;
  }
  check(genlist::import::valid_utf8(kvr), "the output is valid UTF-8");

  // REC, twenty field lines within their reads, END; then EOF and the section.
  std::size_t pos = 0;
  std::size_t blocks = 0;
  std::vector<std::string> ids;
  for (;;) {
    std::string_view line = line_of(kvr, pos);
    if (line == "EOF") break;
    check(line == "REC", "a block starts with REC");
    for (std::size_t f = 0; f < genlist::kKvrLineCount; ++f) {
      line = line_of(kvr, pos);
      const genlist::KvrLineFormat& info = genlist::kKvrLines[f];
      check(line.substr(0, 4) == info.prefix, "field lines in order with their prefixes");
      check(line.size() - 4 <= info.max_value, "every value fits its line");
      for (std::size_t i = 0; i < line.size(); ++i) {
        check(genlist::import::blanked_length(line, i) == 0, "no control character in a value");
      }
      if (info.identifier) {
        check(line.find(' ', 4) == std::string_view::npos, "no blank in an identifier");
      }
      if (f == 0) ids.emplace_back(line.substr(4));
      if (line.size() > 4) check(line[4] != ' ' && line.back() != ' ', "values are trimmed");
      check(html_text(line.substr(4)), "values are HTML text, no reference cut");
    }
    check(line_of(kvr, pos) == "END", "a block ends with END");
    ++blocks;
  }
  check_section(kvr, pos, ids);
  check(blocks == result.individuals, "one block per individual counted");

  const genlist::RunResult run = genlist::run_in_memory(kvr);
  check(run.diagnostics.empty(), "genlist reads the output without a warning");
  check(run.records == blocks, "genlist reads every block");

  // The same file under the privacy rule, split into parts as well.
  genlist::import::ImportOptions private_options = split;
  private_options.privacy = genlist::import::PrivacyRule{110, 2026};
  const Converted masked_run = convert(input, private_options);
  const std::string& masked_kvr = masked_run.kvr;
  // The rule adds no message but those of the masked people's names in shown text; it takes
  // away only those of identifiers too long for their line that a made-up one now replaces, and
  // of values cut that a masked block or a part a RESN hides no longer writes. (Past the
  // warnings shown, the two cannot be compared.)
  {
    constexpr std::string_view kNotShown = " more warnings not shown\n";
    std::size_t at = 0;
    for (std::size_t from = 0; from < masked_run.messages.size();) {
      const std::size_t nl = masked_run.messages.find('\n', from);
      const std::string_view line(masked_run.messages.data() + from, nl + 1 - from);
      from = nl + 1;
      if (name_in_text(line)) continue;
      // Those the rule adds may push others past the ones shown.
      if (line.ends_with(kNotShown)) break;
      std::string_view open;
      do {
        const std::size_t end = messages.find('\n', at);
        check(end != std::string::npos, "the privacy rule adds no message");
        open = std::string_view(messages.data() + at, end + 1 - at);
        at = end + 1;
        check(open == line || open.ends_with(kNotShown) ||
                  open.find("; the individual is written without one") != std::string_view::npos ||
                  cut_warning(open),
              "the privacy rule takes away only messages of identifiers it replaces and cuts");
      } while (open != line && !open.ends_with(kNotShown));
      if (open.ends_with(kNotShown) || line.ends_with(kNotShown)) break;
    }
  }
  const Converted masked_slow = convert(input, private_options, true);
  check(masked_slow.kvr == masked_kvr && masked_slow.messages == masked_run.messages &&
            masked_slow.report == masked_run.report,
        "under the privacy rule, the general path gives the same output, messages and report");
  genlist::import::ImportOptions masked_whole = private_options;
  masked_whole.whole_values = true;
  const Converted masked_joined = convert(input, masked_whole);
  check(masked_joined.kvr == masked_kvr && masked_joined.report == masked_run.report &&
            masked_joined.result.values_cut == masked_run.result.values_cut,
        "under the privacy rule, values joined whole, the output, report and cuts are the same");
  const std::vector<ReportLine> report = report_lines(masked_run.report);
  check(report.size() == blocks, "the report has a line for each individual");
  std::size_t open_pos = 0, masked_pos = 0;
  std::size_t renamed = 0, masked_shape = 0;
  // What each made-up identifier replaces (one record with a repeated identifier may keep it
  // while another is given one), the identifiers written without the rule, and the made-up
  // ones of the blocks and of the links.
  std::map<std::string, std::string, std::less<>> replacing;
  std::set<std::string, std::less<>> open_ids, made_ids, made_links;
  std::vector<std::string> masked_ids;
  auto same_or_replaced = [&](std::string_view open, std::string_view masked) {
    if (open == masked) return true;
    const bool own = masked.substr(0, 4) == "ID: ";
    // A link through a family marked private is left out.
    if (!own && masked.size() == 4) return true;
    if (masked.size() <= 5 || masked[4] != 'L') return false;
    for (char c : masked.substr(5)) {
      if (c < '0' || c > '9') return false;
    }
    const std::string to(masked.substr(4));
    (own ? made_ids : made_links).insert(to);
    // Too long for its line, the identifier was left out; its replacement fits.
    if (open.size() == 4) return true;
    const std::string from(open.substr(4));
    return replacing.try_emplace(to, from).first->second == from;
  };
  for (std::size_t b = 0; b < blocks; ++b) {
    check(line_of(masked_kvr, masked_pos) == line_of(kvr, open_pos), "REC in its place");
    bool kept = true, shape = true, same_name = true;
    std::string_view written_id;
    for (std::size_t f = 0; f < genlist::kKvrLineCount; ++f) {
      const std::string_view open = line_of(kvr, open_pos);
      const std::string_view masked = line_of(masked_kvr, masked_pos);
      if (f == 0) written_id = masked.substr(4);
      const auto field = static_cast<genlist::KvrLine>(f);
      // A field as it was, or left out with the event, attribute or note it belongs to.
      const bool may_be_left_out =
          (field >= genlist::KvrLine::kBirthDate && field <= genlist::KvrLine::kNote);
      const bool identifier = genlist::kKvrLines[f].identifier;
      kept = kept && (identifier || open == masked || (may_be_left_out && masked.size() == 4));
      if (field == genlist::KvrLine::kId) {
        open_ids.emplace(open.substr(4));
        masked_ids.emplace_back(masked.substr(4));
      }
      if (identifier) {
        check(same_or_replaced(open, masked), "identifiers and links kept or replaced alike");
      } else if (field == genlist::KvrLine::kSurname) {
        check(open == masked, "the surname is always kept");
      } else if (field == genlist::KvrLine::kSex) {
        // A letter with more marks than the line takes is cut whole; masked, the letter alone
        // is kept.
        check(open.substr(0, masked.size()) == masked || open.size() == 4,
              "the sex is kept, or its beginning");
        shape = shape && masked.size() <= 4 + 5;  // one character, or its reference
        kept = kept && open == masked;
      } else if (field == genlist::KvrLine::kFirstName) {
        shape = shape && masked == "FN: Living";
        same_name = open == masked;
      } else {
        shape = shape && masked.size() == 4;
      }
    }
    check(line_of(masked_kvr, masked_pos) == "END", "END in its place");
    (void)line_of(kvr, open_pos);
    const ReportLine& told = report[b];
    check(told.written == written_id, "the report names the identifier written");
    check(told.verdict == "shown" || told.verdict == "masked", "shown or masked");
    check(told.verdict == "shown" ? kept && same_name : shape,
          "the report says masked exactly where the block is masked");
    check(reason_fits(told.verdict, told.reason), "the reason is the rule's for the verdict");
    check((kept && same_name) || shape, "a block is masked, or as it was less some events");
    renamed += same_name ? 0 : 1;
    masked_shape += shape ? 1 : 0;
  }
  for (const std::string& link : made_links) {
    check(made_ids.count(link) != 0, "a replaced link leads to a replaced identifier");
  }
  for (const std::string& id : made_ids) {
    check(open_ids.count(id) == 0, "a made-up identifier is no other record's");
  }
  check(line_of(masked_kvr, masked_pos) == "EOF", "the masked records end as the others do");
  check_section(masked_kvr, masked_pos, masked_ids);
  const std::size_t counted = masked_run.result.masked_living + masked_run.result.masked_restricted;
  check(renamed <= counted && counted <= masked_shape, "the masked count is the blocks masked");
  std::size_t told_masked = 0;
  for (const ReportLine& l : report) told_masked += l.verdict == "masked" ? 1 : 0;
  check(told_masked == counted, "the report's masked are those counted");

  // The masked left out: the same report but for the verdict, and the blocks of the shown as
  // the masked output has them, but for links to the left out, which are empty.
  genlist::import::ImportOptions omit_options = private_options;
  omit_options.living = genlist::import::Living::kOmit;
  const Converted left_out = convert(input, omit_options);
  check(left_out.result.individuals == blocks - counted, "the left out have no block");
  const std::vector<ReportLine> omit_report = report_lines(left_out.report);
  check(omit_report.size() == blocks, "left out, the report has a line for each individual");
  std::set<std::string_view> shown_ids, gone_ids;
  for (std::size_t b = 0; b < blocks; ++b) {
    const ReportLine& m = report[b];
    const ReportLine& o = omit_report[b];
    const bool gone = m.verdict == "masked";
    (gone ? gone_ids : shown_ids).insert(m.written);
    check(o.identifier == m.identifier && o.name == m.name && o.reason == m.reason &&
              o.verdict == (gone ? "omitted" : "shown") && o.written == (gone ? "" : m.written),
          "left out, the report tells the same but for the masked");
  }
  std::size_t mask_at = 0, omit_at = 0;
  std::vector<std::string> omit_ids;
  for (std::size_t b = 0; b < blocks; ++b) {
    const bool gone = report[b].verdict == "masked";
    (void)line_of(masked_kvr, mask_at);
    if (!gone) check(line_of(left_out.kvr, omit_at) == "REC", "REC in its place");
    for (std::size_t f = 0; f < genlist::kKvrLineCount; ++f) {
      const std::string_view m = line_of(masked_kvr, mask_at);
      if (gone) continue;
      const std::string_view o = line_of(left_out.kvr, omit_at);
      if (f == 0) omit_ids.emplace_back(o.substr(4));
      if (genlist::kKvrLines[f].identifier) {
        const std::string_view id = o.substr(4);
        check(id.empty() || shown_ids.count(id) != 0 || gone_ids.count(id) == 0,
              "no identifier of the left out is written");
      }
      if (f >= static_cast<std::size_t>(genlist::KvrLine::kFather)) {
        check(o == m || (o.size() == 4 && m.size() > 4 && gone_ids.count(m.substr(4)) != 0),
              "a link is kept, or emptied where it led to the left out");
      } else {
        check(o == m, "the shown are written as when the masked are masked");
      }
    }
    (void)line_of(masked_kvr, mask_at);
    if (!gone) check(line_of(left_out.kvr, omit_at) == "END", "END in its place");
  }
  check(line_of(left_out.kvr, omit_at) == "EOF", "left out, the records end as the others do");
  // Every identifier of the section names a shown record: none of the left out is written.
  check_section(left_out.kvr, omit_at, omit_ids);
  return 0;
}
