// The classic page's header and footer.
#include "genlist/classic_entry.h"

#include "common/html_escape.h"
#include "genlist/page_charset.h"

namespace genlist {

void put_classic_head(Writer& page, const PageOptions& options, bool utf8) {
  // Six characters and a line feed make the 7 of kClassicCharsetAt; change this text alone and
  // ClassicPage::write() mends at the wrong byte.
  page.put("<html>\n");
  if (utf8) page.put(kUtf8Declaration);
  page.put(
      "<body bgcolor=#FFFFFF>\n"
      "<title>");
  // Only a title from the options is escaped; the default goes out as it stands.
  page.put(options.title ? escape_html(*options.title) : kDefaultTitle);
  page.put("</title>\n");
}

void put_classic_foot(Writer& page) {
  page.put("</body></html>");
}

}  // namespace genlist
