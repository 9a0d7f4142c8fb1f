// Collation through ICU: one collator for the order of names and one alphabetical index for
// the letters they are filed under, both of the same locale.
#include "genlist/collation.h"

#include <unicode/alphaindex.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace genlist {

std::string collation_locale(const char* lc_all, const char* lc_collate, const char* lang) {
  const char* chosen = "";
  for (const char* v : {lc_all, lc_collate, lang}) {
    if (v != nullptr && *v != '\0') {
      chosen = v;
      break;
    }
  }
  std::string name(chosen);
  name.resize(std::min(name.size(), name.find_first_of(".@")));
  if (name == "C" || name == "POSIX") return {};
  return name;
}

std::string collation_locale_of_environment() {
  return collation_locale(std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG"));
}

struct Collation::Icu {
  std::unique_ptr<icu::Collator> collator;
  std::unique_ptr<icu::AlphabeticIndex::ImmutableIndex> index;
};

namespace {

icu::UnicodeString unicode(std::u32string_view text) {
  return icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()),
                                       static_cast<int32_t>(text.size()));
}

}  // namespace

Collation::Collation(std::string locale)
    : locale_(std::move(locale)), icu_(std::make_unique<Icu>()) {
  UErrorCode status = U_ZERO_ERROR;
  icu_->collator.reset(icu::Collator::createInstance(icu::Locale(locale_.c_str()), status));
  // A locale the data does not know falls back to the process's default locale, which would
  // make the order depend on more than the variables named; the root collation is the rule.
  if (status == U_USING_DEFAULT_WARNING || U_FAILURE(status)) {
    locale_.clear();
    status = U_ZERO_ERROR;
    icu_->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  if (U_FAILURE(status)) throw std::runtime_error("no collation data");
  status = U_ZERO_ERROR;
  // Every collator ICU makes from its data is rule-based; the index takes ownership of its copy.
  auto* copy = dynamic_cast<icu::RuleBasedCollator*>(icu_->collator->clone());
  if (copy == nullptr) throw std::runtime_error("no rule-based collator");
  icu::AlphabeticIndex index(copy, status);
  // The index's own letters: the locale's exemplar letters, or those of Latin for the root.
  index.addLabels(locale_.empty() ? icu::Locale::getEnglish() : icu::Locale(locale_.c_str()),
                  status);
  icu_->index.reset(index.buildImmutableIndex(status));
  if (U_FAILURE(status)) throw std::runtime_error("no index data");
}

Collation::~Collation() = default;

std::string Collation::sort_key(std::u32string_view text) const {
  const icu::UnicodeString s = unicode(text);
  std::string key(64, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(key.data());
  int32_t size = icu_->collator->getSortKey(s, bytes, static_cast<int32_t>(key.size()));
  if (static_cast<std::size_t>(size) > key.size()) {
    key.resize(static_cast<std::size_t>(size));
    bytes = reinterpret_cast<uint8_t*>(key.data());
    size = icu_->collator->getSortKey(s, bytes, size);
  }
  // The key ends in a zero byte, which orders nothing.
  key.resize(size > 0 ? static_cast<std::size_t>(size) - 1 : 0);
  return key;
}

std::size_t Collation::bucket(std::u32string_view text) const {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t b = icu_->index->getBucketIndex(unicode(text), status);
  return U_FAILURE(status) || b < 0 ? 0 : static_cast<std::size_t>(b);
}

Collation::BucketKind Collation::bucket_kind(std::size_t bucket) const {
  const icu::AlphabeticIndex::Bucket* b = icu_->index->getBucket(static_cast<int32_t>(bucket));
  if (b == nullptr) return BucketKind::kLetter;
  switch (b->getLabelType()) {
    case U_ALPHAINDEX_UNDERFLOW:
      return BucketKind::kBefore;
    case U_ALPHAINDEX_INFLOW:
      return BucketKind::kBetween;
    case U_ALPHAINDEX_OVERFLOW:
      return BucketKind::kAfter;
    default:
      return BucketKind::kLetter;
  }
}

std::string Collation::bucket_label(std::size_t bucket) const {
  const icu::AlphabeticIndex::Bucket* b = icu_->index->getBucket(static_cast<int32_t>(bucket));
  if (b == nullptr) return "?";
  const icu::UnicodeString& label = b->getLabel();
  std::string out;
  for (int32_t i = 0; i < label.length(); i = label.moveIndex32(i, 1)) {
    const UChar32 c = label.char32At(i);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else {
      out += "&#" + std::to_string(c) + ";";
    }
  }
  return out;
}

}  // namespace genlist
