// The names of a site's files, and the years a date text names.
#include "genlist/site_names.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utrans.h>

#include <array>
#include <memory>
#include <stdexcept>

#include "genlist/html_text.h"

namespace genlist {

namespace {

// Any script to Latin, then Latin to ASCII. Making one reads and compiles ICU's rules, so the
// program makes it once.
const icu::Transliterator& to_ascii() {
  static const std::unique_ptr<icu::Transliterator> made = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        icu::UnicodeString("Any-Latin; Latin-ASCII", -1, US_INV), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || t == nullptr) throw std::runtime_error("no transliteration data");
    return t;
  }();
  return *made;
}

// Appends `c` to the base: an ASCII letter in lower case or a digit as it is, anything else as
// the start of a run that gives one '-' (none at the start).
void add(std::string& base, bool& gap, char32_t c) {
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    if (gap && !base.empty()) base += '-';
    gap = false;
    base += static_cast<char>(c);
  } else {
    gap = true;
  }
}

// The characters of the Latin blocks up to IPA and of Latin Extended Additional, each as the
// transliteration gives it alone: it gives every pair of them as the two alone (checked over all
// pairs), so a text of only these needs no call into ICU, the cost of a name (docs/performance.md,
// "File names of the site").
constexpr char32_t kLatinEnd = 0x250;
constexpr char32_t kAdditional = 0x1E00;
constexpr char32_t kAdditionalEnd = 0x1F00;

// The place of `c` in the table, or -1 for a character outside it.
int tabled_at(char32_t c) {
  if (c < kLatinEnd) return static_cast<int>(c);
  if (c >= kAdditional && c < kAdditionalEnd) return static_cast<int>(kLatinEnd + c - kAdditional);
  return -1;
}

const std::array<std::string, kLatinEnd + (kAdditionalEnd - kAdditional)>& tabled() {
  static const auto table = [] {
    std::array<std::string, kLatinEnd + (kAdditionalEnd - kAdditional)> t;
    for (char32_t c = 0; c < kAdditionalEnd; ++c) {
      const int at = tabled_at(c);
      if (at < 0) continue;
      icu::UnicodeString s(static_cast<UChar32>(c));
      to_ascii().transliterate(s);
      for (int32_t i = 0; i < s.length(); ++i) {
        const char16_t u = s.charAt(i);
        t[static_cast<std::size_t>(at)] += u < 0x80 ? static_cast<char>(u) : ' ';
      }
    }
    return t;
  }();
  return table;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Calls `f(year)` for each run of three or four digits in `date`, in order, until it returns
// true.
template <typename F>
void each_year(std::string_view date, F f) {
  std::size_t i = 0;
  while (i < date.size()) {
    if (!is_digit(date[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < date.size() && is_digit(date[i])) ++i;
    if (i - start == 3 || i - start == 4) {
      int year = 0;
      for (std::size_t k = start; k < i; ++k) year = year * 10 + (date[k] - '0');
      if (f(year)) return;
    }
  }
}

}  // namespace

std::string file_name_base(std::string_view html, bool utf8) {
  const std::u32string text = decode_html_text(html, utf8);
  std::string base;
  bool gap = false;
  bool latin = true;
  for (const char32_t c : text) latin = latin && tabled_at(c) >= 0;
  if (latin) {
    // Most surnames: ASCII, which the transliteration gives back unchanged, or Latin letters.
    for (const char32_t c : text) {
      if (c < 0x80) {
        add(base, gap, c);
      } else {
        for (const char a : tabled()[static_cast<std::size_t>(tabled_at(c))]) {
          add(base, gap, static_cast<unsigned char>(a));
        }
      }
    }
  } else {
    icu::UnicodeString s = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()));
    to_ascii().transliterate(s);
    // What the rules leave outside ASCII is no letter of the name's base: one of the gaps.
    for (int32_t i = 0; i < s.length(); ++i) add(base, gap, s.charAt(i));
  }
  if (base.size() > kMostNameBase) {
    base.resize(kMostNameBase);
    while (!base.empty() && base.back() == '-') base.pop_back();
  }
  return base;
}

void FileNamer::reserve(std::string_view name) {
  taken_.emplace(name);
}

std::string FileNamer::take(std::string_view base) {
  std::string wanted(base.empty() ? std::string_view("page") : base);
  if (taken_.insert(wanted).second) return wanted;
  // Every number below the one this base reached was taken then and stays taken, so the search
  // starts there: many requests for one base stay linear.
  std::size_t& n = next_.try_emplace(wanted, 2).first->second;
  for (;; ++n) {
    std::string name = wanted + '-' + std::to_string(n);
    if (taken_.insert(name).second) {
      ++n;
      return name;
    }
  }
}

int first_year(std::string_view date) {
  int first = 0;
  each_year(date, [&first](int year) {
    first = year;
    return true;
  });
  return first;
}

int last_year(std::string_view date) {
  int last = 0;
  each_year(date, [&last](int year) {
    last = year;
    return false;
  });
  return last;
}

}  // namespace genlist
