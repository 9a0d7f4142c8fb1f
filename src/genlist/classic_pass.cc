// The classic page in one pass. Records that look like the first one (the same start and end
// lines and line prefixes, every line whole, no zero byte) are found and copied by a scan of the
// data in 64-byte blocks; every other record is read by the bounded reads of the reader, which
// give every warning, and written from what they stored. Both ways give the same bytes.
#include "genlist/classic_pass.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "common/cpu_features.h"
#include "common/kvr_format.h"
#include "genlist/classic_entry.h"
#include "genlist/line_reader.h"
#include "genlist/page_charset.h"
#include "genlist/reader.h"
#include "genlist/record_lines.h"

namespace genlist {

namespace {

// The first record's layout as the quick test compares it: the start and end lines with their
// line feeds as the first bytes of a word, and the bits of those bytes.
struct QuickLayout {
  std::uint64_t start_word = 0, start_mask = 0;
  std::uint64_t end_word = 0, end_mask = 0;
  std::array<std::uint32_t, kKvrLineCount> prefix{};
};

// The most a field line may hold beyond its prefix and still be read whole, with the sign bit
// turned, so that numbers compared as signed compare as unsigned.
alignas(32) constexpr std::array<std::int64_t, kKvrLineCount> kMostSigned = [] {
  std::array<std::int64_t, kKvrLineCount> most{};
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    most[f] = static_cast<std::int64_t>(kKvrLines[f].limit - 6) +
              std::numeric_limits<std::int64_t>::min();
  }
  return most;
}();

// A line of at most seven bytes and its line feed, as the first bytes of a word.
void line_word(const std::string& line, std::uint64_t& word, std::uint64_t& mask) {
  unsigned char bytes[8] = {};
  for (std::size_t i = 0; i < line.size(); ++i) bytes[i] = static_cast<unsigned char>(line[i]);
  bytes[line.size()] = '\n';
  std::memcpy(&word, bytes, sizeof word);
  mask = line.size() == 7 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * (line.size() + 1))) - 1;
}

// The quick test's layout, or none when the first record's lines do not allow one: a start line
// of fewer than two bytes leaves the end-of-data test to earlier lines' bytes, and a start or end
// line of more than seven is cut.
std::optional<QuickLayout> quick_layout(const RecordLayout& first) {
  if (first.start.size() < 2 || first.start.size() > 7 || first.end.size() > 7) return {};
  if (first.start.find('\n') != std::string::npos || first.end.find('\n') != std::string::npos) {
    return {};
  }
  QuickLayout q;
  line_word(first.start, q.start_word, q.start_mask);
  line_word(first.end, q.end_word, q.end_mask);
  q.prefix = first.prefix;
  return q;
}

// The longest record the quick test can take: every line at its limit.
constexpr std::size_t kMostRecordBytes = [] {
  std::size_t n = 2 * kKvrMarkLimit;
  for (const KvrLineFormat& f : kKvrLines) n += f.limit;
  return n;
}();

#if defined(GENLIST_AVX2_CODE)

// Two 32-byte moves: the most any text or line of a record the quick test takes may hold, so
// each is copied whole and the output moved on by its size; the room behind is overwritten later.
__attribute__((target("avx2"), always_inline)) inline char* copy64(char* out, const char* from,
                                                                   std::size_t size) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), a);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), b);
  return out + size;
}

// A text of a record the quick test took copied as copy64() copies it, for put_classic_entry():
// in vector types rather than the processor's own, so that the code may be inlined into the quick
// loop, whose compiler then makes each move 32 bytes wide.
struct WideCopy {
  using Block = char __attribute__((vector_size(32)));
  [[gnu::always_inline]] char* operator()(char* out, std::string_view text) const {
    Block a, b;
    std::memcpy(&a, text.data(), sizeof a);
    std::memcpy(&b, text.data() + sizeof a, sizeof b);
    std::memcpy(out, &a, sizeof a);
    std::memcpy(out + sizeof a, &b, sizeof b);
    return out + text.size();
  }
};

__attribute__((target("avx2"), always_inline)) inline std::uint64_t mask64(__m256i a, __m256i b) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(b))) << 32;
}

// The 64-byte block at `base` as a bit mask of its line feeds, and where the last zero byte seen
// so far lies.
struct BlockScan {
  std::size_t base = 0;
  std::uint64_t feeds = 0;   // the block's line feeds not yet taken
  std::size_t zero_end = 0;  // one past the last zero byte seen, or 0

  __attribute__((target("avx2"), always_inline)) void load(const char* data) {
    // Fetched 4 KiB ahead, which runs measured faster (docs/performance.md, "The listing in
    // one pass").
    __builtin_prefetch(data + base + 4096);
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + base));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + base + 32));
    feeds = mask64(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(b, lf));
    const std::uint64_t zeros = mask64(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero));
    if (zeros != 0) zero_end = base + 64 - static_cast<std::size_t>(__builtin_clzll(zeros));
  }
};

// Whether each of the twenty field lines, from the line feed at e[f] to the one at e[f + 1],
// holds more than its prefix, fits its read whole and begins with the first record's prefix:
// four lines at a time, their lengths compared as unsigned numbers (with the sign bit turned)
// and their prefixes gathered, far fewer instructions than a plain loop over the lines
// (docs/performance.md, "The listing in one pass").
__attribute__((target("avx2"), always_inline)) inline bool fields_fit(
    const char* data, const std::size_t* e, const QuickLayout& q, const std::int64_t* most_signed) {
  const __m256i sign = _mm256_set1_epi64x(std::numeric_limits<std::int64_t>::min());
  const __m256i five = _mm256_set1_epi64x(5);
  const __m256i one = _mm256_set1_epi64x(1);
  __m256i too_long = _mm256_setzero_si256();
  __m128i other = _mm_setzero_si128();
  for (std::size_t f = 0; f < kKvrLineCount; f += 4) {
    const __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + f));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + f + 1));
    // The characters beyond the prefix, less nothing: a line of fewer than four wraps around.
    const __m256i beyond = _mm256_sub_epi64(_mm256_sub_epi64(next, ends), five);
    const __m256i most = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(most_signed + f));
    too_long = _mm256_or_si256(too_long, _mm256_cmpgt_epi64(_mm256_xor_si256(beyond, sign), most));
    const __m128i prefixes =
        _mm256_i64gather_epi32(reinterpret_cast<const int*>(data), _mm256_add_epi64(ends, one), 1);
    other = _mm_or_si128(
        other, _mm_xor_si128(prefixes, _mm_loadu_si128(
                                           reinterpret_cast<const __m128i*>(q.prefix.data() + f))));
  }
  return _mm256_testz_si256(too_long, too_long) && _mm_testz_si128(other, other);
}

// The texts of a record the quick test took, whose line feeds are at `e`, judged one by one.
void judge_by_rule(const char* data, const std::size_t* e, PageCharset& charset) {
  for (const KvrLine f : kClassicTexts) {
    const auto i = static_cast<std::size_t>(f);
    charset.add(shown_text(f, std::string_view(data + e[i] + 1, e[i + 1] - e[i]), false));
  }
}

// The entries of the records the quick test took from `from` to `to` in the data, as the page
// holds them, judged for the character set: as one text, since the page's texts stand between
// ASCII bytes in them, and when that cannot tell, each record's texts one by one. Half the
// instructions of judging each record's lines in the loop (docs/performance.md, "The character
// set line").
[[gnu::noinline]] void judge_entries(std::string_view entries, const char* data, std::size_t from,
                                     std::size_t to, PageCharset& charset) {
  if (charset.add_joined(entries)) return;
  for (std::size_t rec = from; rec < to && !charset.settled();) {
    // Every record here is whole: its start line, twenty field lines and its end line.
    std::size_t e[kKvrLineCount + 2];
    for (std::size_t& end : e) {
      end = static_cast<std::size_t>(
          static_cast<const char*>(std::memchr(data + rec, '\n', to - rec)) - data);
      rec = end + 1;
    }
    judge_by_rule(data, e, charset);
  }
}

// The page's room for a batch of entries, judged together when the batch is full.
constexpr std::size_t kBatchRoom = Writer::kMaxReserve;

// Takes the records from `pos` on that pass the quick test, writing their echoes and entries,
// and stops at the first that does not (or too near the end of the data to scan in blocks).
// The line feeds of each 64-byte block are kept as a bit mask from one record to the next, so
// a record's 22 line ends cost a bit each; the blocks' zero bytes are noted by where the last
// of them lies (docs/performance.md, "The listing in one pass"). The entries are written in
// batches of the page's room, each judged for the character set as a whole once it is full.
__attribute__((target("avx2"))) std::size_t quick_records(std::string_view bytes,
                                                          const QuickLayout& q,
                                                          RecordReader& reader,
                                                          PageCharset& charset, Writer& console,
                                                          Writer& page) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t pos = reader.position();
  const std::size_t first = reader.records();
  if (pos + 64 > size) return 0;
  char* batch = page.reserve(kBatchRoom);
  char* entry = batch;
  std::size_t batch_from = pos;
  // Judges and keeps the batch; the records taken so far. Judged until the answer is final (a
  // text was not UTF-8), in the one loop: a loop of its own for each way ran slower by the
  // clock (docs/performance.md, "One loop, and the cost against its own twin").
  auto done = [&]() {
    if (!charset.settled()) {
      judge_entries(std::string_view(batch, static_cast<std::size_t>(entry - batch)), data,
                    batch_from, pos, charset);
    }
    page.commit(entry);
    return reader.records() - first;
  };
  BlockScan scan;
  std::size_t& base = scan.base;
  std::uint64_t& feeds = scan.feeds;
  base = pos;
  scan.load(data);
  for (;;) {
    const std::size_t rec = pos;
    std::size_t e[kKvrLineCount + 2];
    for (std::size_t& end : e) {
      while (feeds == 0) {
        base += 64;
        if (base + 64 > size || base > rec + kMostRecordBytes) return done();
        scan.load(data);
      }
      end = base + static_cast<std::size_t>(__builtin_ctzll(feeds));
      feeds &= feeds - 1;
    }
    const std::size_t last = e[kKvrLineCount + 1];
    // Every copy below reads at most 64 bytes from a place before the last line feed.
    if (last + 64 > size || scan.zero_end > rec) return done();
    std::uint64_t start;
    std::memcpy(&start, data + rec, sizeof start);
    std::uint64_t bad = (start ^ q.start_word) & q.start_mask;
    std::uint64_t word;
    std::memcpy(&word, data + e[kKvrLineCount] + 1, sizeof word);
    bad |= (word ^ q.end_word) & q.end_mask;
    if (bad != 0 || !fields_fit(data, e, q, kMostSigned.data())) return done();
    if (static_cast<std::size_t>(batch + kBatchRoom - entry) < kClassicEntryRoom) {
      done();
      batch = page.reserve(kBatchRoom);
      entry = batch;
      batch_from = rec;
    }

    // The line of field f from its first byte, and its size with the line feed.
    auto line = [&](KvrLine f) { return data + e[static_cast<std::size_t>(f)] + 1; };
    auto stored = [&](KvrLine f) {
      const auto i = static_cast<std::size_t>(f);
      return e[i + 1] - e[i];
    };
    char* out = console.reserve(320);
    out = copy64(out, line(KvrLine::kId), stored(KvrLine::kId));
    for (const KvrLine f : {KvrLine::kFirstName, KvrLine::kMiddleName, KvrLine::kSurname}) {
      *out++ = ' ';
      *out++ = '|';
      out = copy64(out, line(f), stored(f));
    }
    *out++ = '\n';
    console.commit(out);

    // The identifier ends at its first blank.
    const char* id = line(KvrLine::kId) + 4;
    const std::size_t id_size = stored(KvrLine::kId) - 5;
    const __m256i blank = _mm256_set1_epi8(' ');
    const std::uint64_t blanks =
        mask64(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(id)), blank),
               _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(id + 32)),
                                 blank)) &
        ((std::uint64_t{1} << id_size) - 1);
    const std::string_view id_text(
        id, blanks != 0 ? static_cast<std::size_t>(__builtin_ctzll(blanks)) : id_size);
    // Each text is a line after its prefix, without the line feed, copied whole in 64 bytes.
    const auto text = [&](KvrLine f) {
      return f == KvrLine::kId ? id_text : std::string_view(line(f) + 4, stored(f) - 5);
    };
    entry = put_classic_entry(entry, text, line(KvrLine::kSex)[4], WideCopy{});

    pos = last + 1;
    reader.took(start, q.start_mask, pos);
  }
}

#endif

}  // namespace

ClassicPass write_classic_in_one_pass(std::string_view bytes, Writer& console, Writer& page,
                                      Diagnostics& diag, const PageOptions& options) {
  // Bounded reads after a quick test that failed need only the record's lines.
  RecordReader reader(bytes, console, diag, 1024);
  PageCharset charset;
  ClassicPass result;
  bool head = false;
#if defined(GENLIST_AVX2_CODE)
  const bool quick = fast_paths() && vector_level() == VectorLevel::kAvx2;
#else
  const bool quick = false;
#endif
  std::optional<QuickLayout> layout;
  RecordLines r;
  const auto exact = [](char* to, std::string_view t) { return Writer::copy(to, t); };
  for (;;) {
#if defined(GENLIST_AVX2_CODE)
    if (layout) {
      result.quick += quick_records(bytes, *layout, reader, charset, console, page);
    }
#endif
    const RecordReader::Step step = reader.read(r);
    if (step == RecordReader::Step::kEnd) break;
    for (const KvrLine f : kClassicTexts) charset.add(r.shown(f));
    if (!head) {
      // The header goes first, before the page's text is known: it takes the first record's
      // character set, and the caller mends the rare page whose later records disagree.
      result.declared = charset.is_utf8();
      put_classic_head(page, options, result.declared);
      head = true;
      if (quick && reader.layout() != nullptr) layout = quick_layout(*reader.layout());
    }
    const std::string_view sex = r.shown(KvrLine::kSex);
    char* out = page.reserve(kClassicEntryRoom);
    page.commit(put_classic_entry(
        out, [&r](KvrLine f) { return r.shown(f); }, sex.empty() ? '\0' : sex[0], exact));
    if (step == RecordReader::Step::kLastRecord) break;
  }
  reader.finish();
  result.utf8 = charset.is_utf8();
  if (!head) {
    result.declared = result.utf8;
    put_classic_head(page, options, result.declared);
  }
  put_classic_foot(page);
  result.records = reader.records();
  return result;
}

}  // namespace genlist
