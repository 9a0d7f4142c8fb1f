// Date values are read as a run of dates parted by keywords (ABT, BET, AND, FROM, TO...); each
// date is an optional calendar, then day, month and year in the calendar's own words. The
// value's year is the latest year of its dates, and a value with any date it cannot read has
// none: an unknown year errs towards presuming a person alive, never the other way. A lower
// bound has no latest year for the same reason.
#include "import/gedcom_date.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>

#include "import/ascii_case.h"

namespace genlist::import {

namespace {

enum class Calendar : std::uint8_t { kGregorian, kJulian, kFrench, kHebrew, kOther };

// What a word of a date is.
enum class Kind : std::uint8_t {
  kOther,     // a number, an escape, or a word no date has
  kKeyword,   // parts the dates of a value, or qualifies one (ABT, BET, AND, TO...)
  kWeekday,   // read over
  kMonth,     // of the Gregorian and Julian calendars; value 0 to 11
  kFrench,    // a French Republican month; value 0 to 12
  kHebrew,    // a Hebrew month; value 0 to 12
  kEpoch,     // B.C. or BCE
  kCalendar,  // a GEDCOM 7 calendar name; value a Calendar
};

// Up to sixteen bytes as two numbers, so a word is found in the table by two compares.
struct Packed {
  std::uint64_t low = 0, high = 0;
  bool operator==(const Packed&) const = default;
};

constexpr Packed pack(std::string_view word) {
  Packed p;
  for (std::size_t i = 0; i < word.size() && i < 16; ++i) {
    const auto byte = static_cast<std::uint64_t>(static_cast<unsigned char>(word[i]));
    (i < 8 ? p.low : p.high) |= byte << (8 * (i % 8));
  }
  return p;
}

// What a keyword says of the date after it.
constexpr int kNeutral = 0;  // the date itself, about it, or one end of a range
constexpr int kBefore = 1;   // BEF, TO: the date is an upper bound
constexpr int kAfter = 2;    // AFT: a lower bound, the date itself excluded
constexpr int kFrom = 3;     // FROM: a lower bound, unless a TO follows

struct Entry {
  Packed word;
  Kind kind;
  std::uint8_t value;
};

constexpr Entry entry(std::string_view word, Kind kind, int value = 0) {
  return Entry{pack(word), kind, static_cast<std::uint8_t>(value)};
}

// Every word a date may have, looked up in one table rather than list by list
// (docs/performance.md, measurements behind the code).
constexpr std::array kWords = {
    entry("ABT", Kind::kKeyword, kNeutral),
    entry("ABOUT", Kind::kKeyword, kNeutral),
    entry("CIRCA", Kind::kKeyword, kNeutral),
    entry("CA", Kind::kKeyword, kNeutral),
    entry("C", Kind::kKeyword, kNeutral),
    entry("CAL", Kind::kKeyword, kNeutral),
    entry("EST", Kind::kKeyword, kNeutral),
    entry("BEF", Kind::kKeyword, kBefore),
    entry("BEFORE", Kind::kKeyword, kBefore),
    entry("AFT", Kind::kKeyword, kAfter),
    entry("AFTER", Kind::kKeyword, kAfter),
    entry("INT", Kind::kKeyword, kNeutral),
    entry("BET", Kind::kKeyword, kNeutral),
    entry("BETWEEN", Kind::kKeyword, kNeutral),
    entry("AND", Kind::kKeyword, kNeutral),
    entry("FROM", Kind::kKeyword, kFrom),
    entry("TO", Kind::kKeyword, kBefore),
    entry("JAN", Kind::kMonth, 0),
    entry("FEB", Kind::kMonth, 1),
    entry("MAR", Kind::kMonth, 2),
    entry("APR", Kind::kMonth, 3),
    entry("MAY", Kind::kMonth, 4),
    entry("JUN", Kind::kMonth, 5),
    entry("JUL", Kind::kMonth, 6),
    entry("AUG", Kind::kMonth, 7),
    entry("SEP", Kind::kMonth, 8),
    entry("OCT", Kind::kMonth, 9),
    entry("NOV", Kind::kMonth, 10),
    entry("DEC", Kind::kMonth, 11),
    entry("JANUARY", Kind::kMonth, 0),
    entry("FEBRUARY", Kind::kMonth, 1),
    entry("MARCH", Kind::kMonth, 2),
    entry("APRIL", Kind::kMonth, 3),
    entry("JUNE", Kind::kMonth, 5),
    entry("JULY", Kind::kMonth, 6),
    entry("AUGUST", Kind::kMonth, 7),
    entry("SEPTEMBER", Kind::kMonth, 8),
    entry("OCTOBER", Kind::kMonth, 9),
    entry("NOVEMBER", Kind::kMonth, 10),
    entry("DECEMBER", Kind::kMonth, 11),
    entry("VEND", Kind::kFrench, 0),
    entry("BRUM", Kind::kFrench, 1),
    entry("FRIM", Kind::kFrench, 2),
    entry("NIVO", Kind::kFrench, 3),
    entry("PLUV", Kind::kFrench, 4),
    entry("VENT", Kind::kFrench, 5),
    entry("GERM", Kind::kFrench, 6),
    entry("FLOR", Kind::kFrench, 7),
    entry("PRAI", Kind::kFrench, 8),
    entry("MESS", Kind::kFrench, 9),
    entry("THER", Kind::kFrench, 10),
    entry("FRUC", Kind::kFrench, 11),
    entry("COMP", Kind::kFrench, 12),
    entry("TSH", Kind::kHebrew, 0),
    entry("CSH", Kind::kHebrew, 1),
    entry("KSL", Kind::kHebrew, 2),
    entry("TVT", Kind::kHebrew, 3),
    entry("SHV", Kind::kHebrew, 4),
    entry("ADR", Kind::kHebrew, 5),
    entry("ADS", Kind::kHebrew, 6),
    entry("NSN", Kind::kHebrew, 7),
    entry("IYR", Kind::kHebrew, 8),
    entry("SVN", Kind::kHebrew, 9),
    entry("TMZ", Kind::kHebrew, 10),
    entry("AAV", Kind::kHebrew, 11),
    entry("ELL", Kind::kHebrew, 12),
    entry("MONDAY", Kind::kWeekday),
    entry("TUESDAY", Kind::kWeekday),
    entry("WEDNESDAY", Kind::kWeekday),
    entry("THURSDAY", Kind::kWeekday),
    entry("FRIDAY", Kind::kWeekday),
    entry("SATURDAY", Kind::kWeekday),
    entry("SUNDAY", Kind::kWeekday),
    entry("BC", Kind::kEpoch),
    entry("BCE", Kind::kEpoch),
    entry("GREGORIAN", Kind::kCalendar, static_cast<int>(Calendar::kGregorian)),
    entry("JULIAN", Kind::kCalendar, static_cast<int>(Calendar::kJulian)),
    entry("FRENCH_R", Kind::kCalendar, static_cast<int>(Calendar::kFrench)),
    entry("HEBREW", Kind::kCalendar, static_cast<int>(Calendar::kHebrew)),
};

// A token in capitals without its dots ("B.C." is "BC", "Nov." is "NOV"), and what it is.
// Tokens longer than any word a date has are marked cut, and so never read.
struct Token {
  std::array<char, 16> text{};
  std::size_t size = 0;
  bool cut = false;
  Kind kind = Kind::kOther;
  std::uint8_t value = 0;
  std::string_view view() const { return {text.data(), size}; }
};

Token make_token(std::string_view raw) {
  Token t;
  for (char c : raw) {
    if (c == '.') continue;
    if (t.size == t.text.size()) {
      t.cut = true;
      return t;
    }
    t.text[t.size++] = ascii_upper(c);
  }
  if (t.size == 0 || (t.text[0] >= '0' && t.text[0] <= '9') || t.text[0] == '@') return t;
  const Packed word = pack(t.view());
  for (const Entry& e : kWords) {
    if (e.word == word) {
      t.kind = e.kind;
      t.value = e.value;
      break;
    }
  }
  return t;
}

// The month's number (0-based) when the token is a month of the calendar, or -1.
int month_of(const Token& t, Calendar calendar) {
  switch (calendar) {
    case Calendar::kGregorian:
    case Calendar::kJulian:
      return t.kind == Kind::kMonth ? t.value : -1;
    case Calendar::kFrench:
      return t.kind == Kind::kFrench ? t.value : -1;
    case Calendar::kHebrew:
      return t.kind == Kind::kHebrew ? t.value : -1;
    case Calendar::kOther:
      break;
  }
  return -1;
}

// The calendar a 5.5.1 escape names ("JULIAN" of "@#DJULIAN@").
Calendar calendar_of(std::string_view name) {
  if (name == "GREGORIAN") return Calendar::kGregorian;
  if (name == "JULIAN") return Calendar::kJulian;
  if (name == "FRENCH R") return Calendar::kFrench;
  if (name == "HEBREW") return Calendar::kHebrew;
  return Calendar::kOther;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// One date of a value, built token by token.
class DateReader {
 public:
  // Takes the next token; false when the date cannot be read.
  bool take(const Token& token, const Token& next) {
    const std::string_view word = token.view();
    if (tokens_++ == 0) {
      if (word.substr(0, 3) == "@#D") {
        calendar_ = calendar_of(word.substr(3, word.size() - 4));
        return calendar_ != Calendar::kOther;
      }
      if (word.front() == '_') return false;  // a calendar of a program's own
      if (token.kind == Kind::kCalendar) {
        calendar_ = static_cast<Calendar>(token.value);
        return true;
      }
    }
    if (year_ != kNoYear) {
      // Only an epoch may follow the year.
      if (bc_ || token.kind != Kind::kEpoch) return false;
      bc_ = true;
      return true;
    }
    if (token.kind == Kind::kWeekday) return true;
    if (const int m = month_of(token, calendar_); m >= 0) {
      if (month_ >= 0) return false;
      month_ = m;
      return true;
    }
    const auto digits = static_cast<std::size_t>(
        std::find_if(word.begin(), word.end(), [](char c) { return c < '0' || c > '9'; }) -
        word.begin());
    if (digits == 0) return false;
    const std::string_view rest = word.substr(digits);
    const bool ordinal = rest == "ST" || rest == "ND" || rest == "RD" || rest == "TH";
    if (ordinal || (month_of(next, calendar_) >= 0 && rest.empty())) {
      return day(word.substr(0, digits));
    }
    return year(word.substr(0, digits), rest, next.kind == Kind::kEpoch);
  }

  // The first and the last day the date may be, as year * 10000 + month * 100 + day, once
  // every token is taken and latest() has a year. Julian days are taken as written, a few days
  // off; French Republican and Hebrew dates span the two Gregorian years they may fall in.
  int first_day() const {
    if (calendar_ == Calendar::kFrench || calendar_ == Calendar::kHebrew) {
      return (calendar_ == Calendar::kFrench ? year_ + 1791 : year_ - 3761) * 10000 + 101;
    }
    return key(month_ >= 0 ? month_ + 1 : 1, day_ > 0 ? day_ : 1);
  }
  int last_day() const {
    if (calendar_ == Calendar::kFrench || calendar_ == Calendar::kHebrew) {
      return latest().value_or(0) * 10000 + 1231;
    }
    return key(month_ >= 0 ? month_ + 1 : 12, day_ > 0 ? day_ : 31);
  }

  // The date's latest Gregorian year, once every token is taken.
  std::optional<int> latest() const {
    if (year_ == kNoYear) return std::nullopt;
    switch (calendar_) {
      case Calendar::kGregorian:
      case Calendar::kJulian:
        // A Julian year is the Gregorian one give or take the days either side of the new year,
        // which no year-sized question can tell apart.
        return bc_ ? -year_ : year_;
      case Calendar::kFrench:
        // Year I began in September 1792; its first three months and some days lie in 1792.
        if (bc_) return std::nullopt;
        return year_ + (month_ >= 0 && month_ <= 2 ? 1791 : 1792);
      case Calendar::kHebrew:
        // The year begins in the autumn: Tishri to Kislev lie in the Gregorian year before.
        if (bc_) return std::nullopt;
        return year_ - (month_ >= 0 && month_ <= 2 ? 3761 : 3760);
      case Calendar::kOther:
        break;
    }
    return std::nullopt;
  }

 private:
  static constexpr int kNoYear = -1;

  int key(int month, int day) const { return (bc_ ? -year_ : year_) * 10000 + month * 100 + day; }

  bool day(std::string_view digits) {
    if (day_ > 0 || month_ >= 0) return false;
    // Only the order of days matters here, so a day out of range is kept within its month.
    day_ = digits.size() > 2 ? 31 : std::clamp(number(digits), 1, 31);
    return true;
  }

  // A year, "1750/51" for a dual year, of as many digits as its calendar writes: two-digit
  // Gregorian years are left unread unless an epoch follows, since "85" is far more often
  // 1985 than the year 85.
  bool year(std::string_view digits, std::string_view rest, bool epoch_follows) {
    const bool short_years = calendar_ == Calendar::kFrench || epoch_follows;
    if (digits.size() > 4 || (!short_years && digits.size() < 3)) return false;
    year_ = number(digits);
    if (rest.empty()) return true;
    if (rest.front() != '/' || calendar_ == Calendar::kFrench || calendar_ == Calendar::kHebrew) {
      return false;
    }
    const std::string_view other = rest.substr(1);
    if (!all_digits(other) || (other.size() != 2 && other.size() != digits.size())) return false;
    const int next = other.size() == 2 ? year_ - year_ % 100 + number(other) : number(other);
    if (next != year_ + 1 && next != year_ + 1 - 100) return false;
    year_ += 1;
    return true;
  }

  Calendar calendar_ = Calendar::kGregorian;
  std::size_t tokens_ = 0;
  int year_ = kNoYear;
  int month_ = -1;
  int day_ = 0;
  bool bc_ = false;
};

bool separator(char c) {
  return c == ' ' || c == '\t' || c == ',';
}

}  // namespace

DateReading read_date(std::string_view date) {
  DateReading result;
  // What follows a parenthesis is a phrase ("INT 1900 (from the census)").
  date = date.substr(0, date.find('('));
  // The raw tokens first, so each date knows the token after the one it takes.
  std::array<std::string_view, 16> raw{};
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < date.size()) {
    while (i < date.size() && separator(date[i])) ++i;
    if (i == date.size()) break;
    std::size_t end = i;
    if (date.substr(i, 3) == "@#D") {
      end = date.find('@', i + 3);
      if (end == std::string_view::npos) return result;
      ++end;
    } else {
      while (end < date.size() && !separator(date[end])) ++end;
    }
    if (count == raw.size()) return result;
    raw[count++] = date.substr(i, end - i);
    i = end;
  }

  std::optional<int> best;
  std::optional<int> earliest;  // of the dates that are not upper bounds
  bool after = false, from = false, to = false;
  DateReader reader;
  int role = kNeutral;  // what the keyword before the open date says of it
  bool open = false;    // a date has begun
  auto close = [&]() -> bool {
    if (!open) return true;
    const std::optional<int> y = reader.latest();
    if (!y) return false;
    best = best ? std::max(*best, *y) : *y;
    if (role != kBefore) {
      // A day after the last one the date may be: it sorts after that day and before the next.
      const int first = role == kAfter ? reader.last_day() + 1 : reader.first_day();
      earliest = earliest ? std::min(*earliest, first) : first;
    }
    after = after || role == kAfter;
    from = from || role == kFrom;
    reader = DateReader{};
    open = false;
    role = kNeutral;
    return true;
  };
  Token next_token = count > 0 ? make_token(raw[0]) : Token{};
  for (std::size_t k = 0; k < count; ++k) {
    const Token token = next_token;
    next_token = k + 1 < count ? make_token(raw[k + 1]) : Token{};
    if (token.cut || token.size == 0) return result;
    if (token.kind == Kind::kKeyword) {
      if (!close()) return result;
      role = token.value;
      if (token.value == kBefore && token.view() == "TO") to = true;
      continue;
    }
    open = true;
    if (!reader.take(token, next_token)) return result;
  }
  if (!close() || !best) return result;
  result.read = true;
  result.named_year = *best;
  result.earliest_day = earliest.value_or(INT_MIN);
  // A lower bound allows any later year: AFT, or FROM with no TO to close it.
  if (!after && (!from || to)) result.year = best;
  return result;
}

std::optional<int> date_year(std::string_view date) {
  return read_date(date).year;
}

}  // namespace genlist::import
