// Date values are read as a run of dates parted by keywords (ABT, BET, AND, FROM, TO...); each
// date is an optional calendar, then day, month and year in the calendar's own words. The
// value's year is the latest year of its dates, and a value with any date it cannot read has
// none: an unknown year errs towards presuming a person alive, never the other way.
#include "gedcom_date.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace genlist::import {

namespace {

enum class Calendar : std::uint8_t { kGregorian, kJulian, kFrench, kHebrew, kOther };

// A token in capitals without its dots ("B.C." is "BC", "Nov." is "NOV"); longer tokens than
// any word a date has are kept cut, and so never match one.
struct Token {
  std::array<char, 16> text{};
  std::size_t size = 0;
  bool cut = false;
  std::string_view view() const { return {text.data(), size}; }
};

Token make_token(std::string_view raw) {
  Token t;
  for (char c : raw) {
    if (c == '.') continue;
    if (t.size == t.text.size()) {
      t.cut = true;
      break;
    }
    t.text[t.size++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return t;
}

template <std::size_t N>
int index_in(std::string_view word, const std::array<std::string_view, N>& words) {
  for (std::size_t i = 0; i < N; ++i) {
    if (words[i] == word) return static_cast<int>(i);
  }
  return -1;
}

constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<std::string_view, 12> kMonthNames = {
    "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
constexpr std::array<std::string_view, 13> kFrenchMonths = {"VEND", "BRUM", "FRIM", "NIVO", "PLUV",
                                                            "VENT", "GERM", "FLOR", "PRAI", "MESS",
                                                            "THER", "FRUC", "COMP"};
constexpr std::array<std::string_view, 13> kHebrewMonths = {
    "TSH", "CSH", "KSL", "TVT", "SHV", "ADR", "ADS", "NSN", "IYR", "SVN", "TMZ", "AAV", "ELL"};
constexpr std::array<std::string_view, 7> kWeekdays = {
    "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
// Words that part the dates of a value (and the qualifiers before a single date).
constexpr std::array<std::string_view, 17> kKeywords = {
    "ABT", "ABOUT", "CIRCA", "CA",  "C",       "CAL", "EST",  "BEF", "BEFORE",
    "AFT", "AFTER", "INT",   "BET", "BETWEEN", "AND", "FROM", "TO"};

// The month's number (0-based) in the calendar, or -1.
int month_of(std::string_view word, Calendar calendar) {
  switch (calendar) {
    case Calendar::kGregorian:
    case Calendar::kJulian: {
      const int m = index_in(word, kMonths);
      return m >= 0 ? m : index_in(word, kMonthNames);
    }
    case Calendar::kFrench:
      return index_in(word, kFrenchMonths);
    case Calendar::kHebrew:
      return index_in(word, kHebrewMonths);
    case Calendar::kOther:
      break;
  }
  return -1;
}

// The calendar a 5.5.1 escape ("@#DJULIAN@") or a 7.0 calendar name names.
Calendar calendar_of(std::string_view name) {
  if (name == "GREGORIAN") return Calendar::kGregorian;
  if (name == "JULIAN") return Calendar::kJulian;
  if (name == "FRENCH R" || name == "FRENCH_R") return Calendar::kFrench;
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
  bool take(std::string_view word, std::string_view next) {
    if (tokens_++ == 0) {
      if (word.substr(0, 3) == "@#D") {
        calendar_ = calendar_of(word.substr(3, word.size() - 4));
        return calendar_ != Calendar::kOther;
      }
      if (word.front() == '_') return false;  // a calendar of a program's own
      if (word == "GREGORIAN" || word == "JULIAN" || word == "FRENCH_R" || word == "HEBREW") {
        calendar_ = calendar_of(word);
        return true;
      }
    }
    if (year_ != kNoYear) {
      // Only an epoch may follow the year.
      if (bc_ || (word != "BC" && word != "BCE")) return false;
      bc_ = true;
      return true;
    }
    if (index_in(word, kWeekdays) >= 0) return true;
    if (const int m = month_of(word, calendar_); m >= 0) {
      if (month_ >= 0) return false;
      month_ = m;
      return true;
    }
    const std::size_t digits = static_cast<std::size_t>(
        std::find_if(word.begin(), word.end(), [](char c) { return c < '0' || c > '9'; }) -
        word.begin());
    if (digits == 0) return false;
    const std::string_view rest = word.substr(digits);
    if (rest == "ST" || rest == "ND" || rest == "RD" || rest == "TH") return day(word);
    if (month_of(next, calendar_) >= 0 && rest.empty()) return day(word);
    return year(word.substr(0, digits), rest, next == "BC" || next == "BCE");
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

  bool day(std::string_view) {
    if (seen_day_ || month_ >= 0) return false;
    seen_day_ = true;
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
  bool seen_day_ = false;
  bool bc_ = false;
};

bool separator(char c) {
  return c == ' ' || c == '\t' || c == ',';
}

}  // namespace

std::optional<int> date_year(std::string_view date) {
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
      if (end == std::string_view::npos) return std::nullopt;
      ++end;
    } else {
      while (end < date.size() && !separator(date[end])) ++end;
    }
    if (count == raw.size()) return std::nullopt;
    raw[count++] = date.substr(i, end - i);
    i = end;
  }

  std::optional<int> best;
  DateReader reader;
  bool open = false;  // a date has begun
  auto close = [&]() -> bool {
    if (!open) return true;
    const std::optional<int> y = reader.latest();
    if (!y) return false;
    best = best ? std::max(*best, *y) : *y;
    reader = DateReader{};
    open = false;
    return true;
  };
  Token next_token = count > 0 ? make_token(raw[0]) : Token{};
  for (std::size_t k = 0; k < count; ++k) {
    const Token token = next_token;
    next_token = k + 1 < count ? make_token(raw[k + 1]) : Token{};
    if (token.cut || token.size == 0) return std::nullopt;
    // Escapes keep their own spelling ("@#DFRENCH R@"), blanks and all.
    const std::string_view word = token.view();
    if (word.substr(0, 3) != "@#D" && index_in(word, kKeywords) >= 0) {
      if (!close()) return std::nullopt;
      continue;
    }
    open = true;
    if (!reader.take(word, next_token.cut ? std::string_view{} : next_token.view())) {
      return std::nullopt;
    }
  }
  if (!close()) return std::nullopt;
  return best;
}

}  // namespace genlist::import
