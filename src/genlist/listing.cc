// Listing output: the field clean-up and the HTML listing writer.
#include "genlist/listing.h"

#include <cstring>

#include "common/html_escape.h"
#include "genlist/collation.h"
#include "genlist/linked_page.h"
#include "genlist/page_charset.h"

namespace genlist {

namespace {

constexpr std::size_t kPrefix = 4;

}  // namespace

// The clean-up turns a line feed into a zero byte (all shown fields but sex), moves the slot four
// places towards its start and turns the identifier's blanks into zero bytes; the page shows the
// text up to the first zero byte. Bytes past the stored ones are zero, so the shown text is the
// stored bytes after the prefix up to the first zero byte, line feed (not for sex) or blank (the
// identifier only). A stored line feed can only be the last byte, so for the fields that
// drop it, it is cut off before the search.
std::string_view clean_field(KvrLine f, std::string_view stored, bool may_hold_zero) {
  if (stored.size() <= kPrefix) return {};
  std::string_view text = stored.substr(kPrefix);
  if (f != KvrLine::kSex && text.back() == '\n') text.remove_suffix(1);
  if (may_hold_zero) text = before_first(text, '\0');
  return f == KvrLine::kId ? before_first(text, ' ') : text;
}

CleanRecord clean_shown(const StoredShown& stored) {
  CleanRecord r;
  for (std::size_t k = 0; k < kShownCount; ++k) {
    r.text[k] = clean_field(kShown[k], stored.slot[k], stored.may_hold_zero);
  }
  return r;
}

CleanRecord clean_i_fields(const RecordTable& table, std::size_t n) {
  return clean_shown(table.shown(n));
}

void put_listing_head(Writer& page, const PageStyle& style, bool utf8) {
  page.put("<html>\n");
  if (utf8) page.put(kUtf8Declaration);
  page.put(
      "<body bgcolor=#FFFFFF>\n"
      "<title>");
  page.put(style.title ? escape_html(*style.title) : kDefaultTitle);
  page.put("</title>\n");
}

void put_listing_entry(Writer& page, const CleanRecord& r) {
  // Seven texts of at most 49 bytes each and the fixed text around them.
  char* out = page.reserve(512);
  out = Writer::copy(out, "Individual: ");
  out = Writer::copy(out, r[KvrLine::kId]);
  out = Writer::copy(out, " <br />\n");
  const std::string_view sex = r[KvrLine::kSex];
  if (!sex.empty() && sex[0] == 'F') {
    out = Writer::copy(out, "<img src='female.gif' /> ");
  } else if (!sex.empty() && sex[0] == 'M') {
    out = Writer::copy(out, "<img src='male.gif' /> ");
  }
  out = Writer::copy(out, r[KvrLine::kFirstName]);
  *out++ = ' ';
  out = Writer::copy(out, r[KvrLine::kMiddleName]);
  *out++ = ' ';
  out = Writer::copy(out, r[KvrLine::kSurname]);
  out = Writer::copy(out, " (");
  out = Writer::copy(out, r[KvrLine::kBirthDate]);
  out = Writer::copy(out, " - ");
  out = Writer::copy(out, r[KvrLine::kDeathDate]);
  out = Writer::copy(out, ")<br />\n<br />\n");
  page.commit(out);
}

void put_listing_foot(Writer& page) {
  page.put("</body></html>");
}

void write_page(const RecordTable& table, Writer& page, const PageStyle& style) {
  if (style.linked) {
    const Collation collation(style.locale ? *style.locale : collation_locale_of_environment());
    write_linked_page(table, collation, style.title ? *style.title : kDefaultTitle, page);
    return;
  }
  put_listing_head(page, style, page_text_is_utf8(table));
  const std::size_t count = table.num_of_entries();
  for (std::size_t n = 1; n <= count; ++n) put_listing_entry(page, clean_i_fields(table, n));
  put_listing_foot(page);
}

}  // namespace genlist
