// The order and the index letters of names, by the Unicode collation of the user's locale.
#ifndef GENLIST_COLLATION_H
#define GENLIST_COLLATION_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace genlist {

/// The locale whose collation sort(1) would use, from LC_ALL, LC_COLLATE and LANG (the first
/// set and not empty), as a locale name without its character set or modifier: "nb_NO" for
/// "nb_NO.UTF-8"; "" (the root collation) for C, POSIX or none.
std::string collation_locale(const char* lc_all, const char* lc_collate, const char* lang);

/// collation_locale() of this process's environment.
std::string collation_locale_of_environment();

/// A collator and the alphabetical index of one locale.
class Collation {
 public:
  /// The collation of `locale`; a locale the collation data does not know gets the root one.
  explicit Collation(std::string locale);
  Collation(const Collation&) = delete;
  Collation& operator=(const Collation&) = delete;
  ~Collation();

  /// The locale used, "" for the root collation.
  const std::string& locale() const { return locale_; }
  /// A key whose byte order is the collation order of `text`; equal keys for texts that
  /// collate as equal.
  std::string sort_key(std::u32string_view text) const;
  /// The index letter `text` comes under, numbered in the index's order.
  std::size_t bucket(std::u32string_view text) const;
  /// The label of an index letter, as HTML text in ASCII.
  std::string bucket_label(std::size_t bucket) const;
  /// What an index letter stands for: one of the locale's letters, or the texts that sort before
  /// the first of them, between two scripts' letters or after the last.
  enum class BucketKind { kLetter, kBefore, kBetween, kAfter };
  /// The kind of an index letter.
  BucketKind bucket_kind(std::size_t bucket) const;

 private:
  struct Icu;
  std::string locale_;
  std::unique_ptr<Icu> icu_;
};

}  // namespace genlist

#endif  // GENLIST_COLLATION_H
