// Decoding the input at most once: not at all for UTF-8 already in normal form C, piece by
// piece for other UTF-8 so the input's pages can go behind it.
#include "import/decoded_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "import/parallel.h"
#include "import/unicode_text.h"

namespace genlist::import {

namespace {

// True when `text` is valid UTF-8 that normal form C leaves as it is. Both are judged
// character by character and nothing reaches across a line feed, so pieces that end after
// one are checked by several threads at once (docs/performance.md, measurements behind the
// code).
bool already_nfc(std::string_view text, unsigned threads) {
  const std::vector<std::string_view> parts = pieces_after_line_feeds(text, threads);
  std::vector<char> ok(parts.size(), 0);
  auto check = [&](std::size_t k) {
    ok[k] = static_cast<char>(valid_utf8(parts[k]) && nfc_unchanged(parts[k]) ? 1 : 0);
  };
  run_parallel(parts.size(), threads, check);
  return std::all_of(ok.begin(), ok.end(), [](char b) { return b != 0; });
}

// Counts line ends as LineScanner reads them (CR LF and LF CR are one), so that a line number
// found here names the line the parser's messages name.
class LineCounter {
 public:
  // Number of the line that the byte after everything fed so far is on.
  std::uint64_t line() const { return ends_ + 1; }

  void feed(std::string_view s) {
    for (const char c : s) {
      // A character that is no line end, or the second half of a pair, closes the line end.
      if ((c != '\r' && c != '\n') || (open_ != 0 && c != open_)) {
        open_ = 0;
      } else {
        ++ends_;
        open_ = c;
      }
    }
  }

 private:
  std::uint64_t ends_ = 0;
  char open_ = 0;  // a line end that the other kind, next, would pair with
};

// Notes in stats the lines of the ill-formed sequences in `part`, which follows `text`: the
// text decoded so far, whose line ends are the input's. `counter` has counted text up to
// `counted`.
void note_bad_lines(std::string_view part, std::string_view text, std::size_t& counted,
                    LineCounter& counter, DecodeStats& stats) {
  if (stats.lines.size() >= kMaxReplacedLines) return;
  counter.feed(text.substr(counted));
  counted = text.size();
  // Enough offsets for the lines still to be named, unless many share a line.
  std::vector<std::size_t> offsets;
  utf8_census(part, &offsets, 4 * kMaxReplacedLines);
  LineCounter within = counter;
  std::size_t fed = 0;
  for (const std::size_t at : offsets) {
    within.feed(part.substr(fed, at - fed));
    fed = at;
    const std::uint64_t line = within.line();
    if (!stats.lines.empty() && stats.lines.back().line == line) {
      ++stats.lines.back().count;
    } else if (stats.lines.size() < kMaxReplacedLines) {
      stats.lines.push_back(ReplacedLine{line, 1});
    } else {
      break;
    }
  }
}

}  // namespace

std::string_view decode_text(std::string_view bytes, const Detection& how, DecodeStats& stats,
                             std::string& storage, const ReleaseInput& release, std::size_t piece,
                             unsigned threads, Utf8Judge* judge) {
  storage.clear();
  if (how.charset != Charset::kUtf8) {
    const std::string_view text = decode_view(bytes, how, stats, storage, judge);
    // Text that needed no change (all ASCII, as most files declared ANSEL are) is the input
    // itself, which must then stay.
    if (release && text.data() == storage.data()) release(bytes.size());
    return text;
  }
  const std::size_t start = std::min(how.bom_size, bytes.size());
  const std::string_view body = bytes.substr(start);
  if (judge != nullptr ? judge->facts(body).nfc : already_nfc(body, threads)) return body;
  std::string& text = storage;
  // Normal form C rarely makes text longer; the margin keeps the one buffer from moving.
  text.reserve(body.size() + body.size() / 64 + 64);
  std::string repaired;
  LineCounter counter;
  std::size_t counted = 0;  // bytes of text the counter has seen
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t end = body.size();
    if (body.size() - pos > piece) {
      // Pieces end just after a CR or LF: no character and no combining sequence spans a line
      // end, so each piece decodes exactly as it would within the whole.
      const std::size_t cut = body.find_last_of("\r\n", pos + piece);
      end = cut == std::string_view::npos || cut < pos ? body.find_first_of("\r\n", pos + piece)
                                                       : cut;
      end = end == std::string_view::npos ? body.size() : end + 1;
    }
    const std::string_view part = body.substr(pos, end - pos);
    if (valid_utf8(part)) {
      append_nfc(part, text);
    } else {
      repaired.clear();
      note_bad_lines(part, text, counted, counter, stats);
      stats.replaced += append_repaired_utf8(part, repaired);
      append_nfc(repaired, text);
    }
    pos = end;
    if (release) release(start + pos);
  }
  return text;
}

}  // namespace genlist::import
