// Listing output: the field clean-up and the HTML listing writer.
#include "listing.h"

#include <cstring>

#include "replace_file.h"

namespace genlist {

namespace {

constexpr std::size_t kPrefix = 4;

// The text before the first `c`, or all of it.
std::string_view up_to(std::string_view text, char c) {
  if (text.empty()) return text;
  const void* at = std::memchr(text.data(), c, text.size());
  return at == nullptr
             ? text
             : text.substr(0, static_cast<std::size_t>(static_cast<const char*>(at) - text.data()));
}

}  // namespace

// The clean-up turns a line feed into a zero byte (all shown fields but sex), moves the slot four
// places towards its start and turns the identifier's blanks into zero bytes; the page shows the
// text up to the first zero byte. Bytes past the stored ones are zero, so the shown text is the
// stored bytes after the prefix up to the first zero byte, line feed (not for sex) or blank (the
// identifier only). A stored line feed can only be the last byte, so for the fields that
// drop it, it is cut off before the search.
std::string_view clean_field(Field f, std::string_view stored, bool may_hold_zero) {
  if (stored.size() <= kPrefix) return {};
  std::string_view text = stored.substr(kPrefix);
  if (f != Field::sex && text.back() == '\n') text.remove_suffix(1);
  if (may_hold_zero) text = up_to(text, '\0');
  return f == Field::idnum ? up_to(text, ' ') : text;
}

CleanRecord clean_i_fields(const RecordTable& table, std::size_t n) {
  const StoredShown stored = table.shown(n);
  CleanRecord r;
  for (std::size_t k = 0; k < kShownCount; ++k) {
    r.text[k] = clean_field(kShown[k], stored.slot[k], stored.may_hold_zero);
  }
  return r;
}

namespace {

char* copy(char* out, std::string_view bytes) {
  // An empty text may have no bytes behind it at all.
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

}  // namespace

void write_i_data(const RecordTable& table, Writer& page) {
  page.put(
      "<html>\n"
      "<body bgcolor=#FFFFFF>\n"
      "<title>Genealogy Listing</title>\n");
  const std::size_t count = table.num_of_entries();
  for (std::size_t n = 1; n <= count; ++n) {
    // Measured: the records' lines lie far apart in a large file, and fetching them ahead of
    // use saves a tenth of the page's time.
    table.prefetch_shown(n + 16);
    const CleanRecord r = clean_i_fields(table, n);
    // Seven texts of at most 49 bytes each and the fixed text around them.
    char* out = page.reserve(512);
    out = copy(out, "Individual: ");
    out = copy(out, r[Field::idnum]);
    out = copy(out, " <br />\n");
    const std::string_view sex = r[Field::sex];
    if (!sex.empty() && sex[0] == 'F') {
      out = copy(out, "<img src='female.gif' /> ");
    } else if (!sex.empty() && sex[0] == 'M') {
      out = copy(out, "<img src='male.gif' /> ");
    }
    out = copy(out, r[Field::firstname]);
    *out++ = ' ';
    out = copy(out, r[Field::middlename]);
    *out++ = ' ';
    out = copy(out, r[Field::surname]);
    out = copy(out, " (");
    out = copy(out, r[Field::birth_date]);
    out = copy(out, " - ");
    out = copy(out, r[Field::death_date]);
    out = copy(out, ")<br />\n<br />\n");
    page.commit(out);
  }
  page.put("</body></html>");
}

bool write_page_file(const std::string& name, const RecordTable& table, Diagnostics& diag,
                     const ReplaceOptions& options) {
  return replace_file(
      name,
      [&](Writer& out) {
        write_i_data(table, out);
        return true;
      },
      diag, options);
}

}  // namespace genlist
