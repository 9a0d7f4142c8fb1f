// The names of a site's files: ASCII letters, digits and '-' from a transliteration of what a
// page holds (a surname), told apart by a number where two give the same name, and the same on
// every run over the same data.
#ifndef GENLIST_SITE_NAMES_H
#define GENLIST_SITE_NAMES_H

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace genlist {

/// The longest base a file's name takes from its text, before a number and ".html".
inline constexpr std::size_t kMostNameBase = 40;

/// The base of a file's name for the HTML text `html` (character references decoded, bytes read
/// as UTF-8 when `utf8`, else Latin-1): transliterated to Latin and then ASCII, in lower case,
/// each run of other characters one '-', none at either end, at most kMostNameBase bytes; empty
/// when nothing of it is a letter or digit.
std::string file_name_base(std::string_view html, bool utf8);

/// Gives out names no other has taken: the base itself, or the base with "-2", "-3", ... in the
/// order they are asked for, so that the same requests in the same order give the same names.
class FileNamer {
 public:
  /// Keeps `name` (such as "index") from ever being given out.
  void reserve(std::string_view name);
  /// A name not given out before: `base` (or "page" when it is empty), else the first of
  /// base-2, base-3, ... that is free. Without ".html".
  std::string take(std::string_view base);

 private:
  std::unordered_set<std::string> taken_;
  // Per base, the number to try next, so that many requests for one base stay linear.
  std::unordered_map<std::string, std::size_t> next_;
};

/// The first year a GEDCOM date text names ("ABT 1850" and "BET 1850 AND 1860" give 1850): the
/// first run of three or four digits not part of a day of the month; 0 for none.
int first_year(std::string_view date);

/// The last year a GEDCOM date text names ("BET 1850 AND 1860" gives 1860); 0 for none.
int last_year(std::string_view date);

}  // namespace genlist

#endif  // GENLIST_SITE_NAMES_H
