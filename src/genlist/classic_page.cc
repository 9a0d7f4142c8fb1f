// The classic page's two ways: the one pass, whose header follows the first record and is mended
// in the rare page whose later records disagree, and the record table's, for a page that goes
// where nothing can be mended (a device, a pipe, standard output).
#include "genlist/classic_page.h"

#include "genlist/classic_entry.h"
#include "genlist/classic_pass.h"
#include "genlist/page_charset.h"

namespace genlist {

bool ClassicPage::write(RecordSource& records, PageOutput& page) {
  if (!page.mendable()) {
    const RecordTable* table = records.table();
    if (table == nullptr) return false;
    write_classic_page(*table, page.writer(), options_);
    return true;
  }
  const ClassicPass pass = write_classic_in_one_pass(records.bytes(), records.console(),
                                                     page.writer(), records.diag(), options_);
  if (pass.declared == pass.utf8) return true;
  return page.mend(kClassicCharsetAt, pass.declared ? kUtf8Declaration.size() : 0,
                   pass.utf8 ? kUtf8Declaration : std::string_view());
}

void write_classic_page(const RecordTable& table, Writer& page, const PageOptions& options) {
  const std::size_t count = table.size();
  PageCharset charset;
  for (std::size_t n = 0; n < count && !charset.settled(); ++n) {
    const RecordLines r = table.lines(n);
    for (const KvrLine f : kClassicTexts) charset.add(r.shown(f));
  }
  put_classic_head(page, options, charset.is_utf8());
  const auto exact = [](char* to, std::string_view t) { return Writer::copy(to, t); };
  for (std::size_t n = 0; n < count; ++n) {
    const RecordLines r = table.lines(n);
    const std::string_view sex = r.shown(KvrLine::kSex);
    char* out = page.reserve(kClassicEntryRoom);
    page.commit(put_classic_entry(
        out, [&r](KvrLine f) { return r.shown(f); }, sex.empty() ? '\0' : sex[0], exact));
  }
  put_classic_foot(page);
}

}  // namespace genlist
