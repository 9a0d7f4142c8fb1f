// The linked page's layout: the head, the index and the entries in blocks under their surnames'
// headings. Anchors and links are built from identifiers of safe characters or from record
// numbers, so no attribute value needs escaping.
#include "genlist/linked_page.h"

#include <string>

#include "common/html_escape.h"
#include "common/kvr_format.h"
#include "genlist/collation.h"
#include "genlist/linked_entries.h"

namespace genlist {

namespace {

// Small enough to read at a glance; wraps long words so that a phone never scrolls sideways.
// The entries come in blocks that the browser lays out only when they come into view (a guess
// at their height until then), since laid out whole a large page took five times as long to
// load (docs/performance.md, "The linked page in a browser").
constexpr std::string_view kStyle =
    "<style>\n"
    "body{font-family:sans-serif;line-height:1.4;max-width:50em;margin:0 auto;padding:0 .6em;"
    "overflow-wrap:anywhere}\n"
    "nav p a{display:inline-block;min-width:1.5em;padding:.2em;text-align:center}\n"
    "nav ul{columns:14em;padding-left:1.2em}\n"
    "h2{border-bottom:1px solid #999;margin-top:1.5em}\n"
    "main p{margin:.4em 0 .9em}\n"
    "main>div{content-visibility:auto;contain-intrinsic-size:auto 1000em}\n"
    "img{vertical-align:middle}\n"
    "</style>\n";

// Entries in each block of the main part: small enough that a block in view is quick to lay
// out, large enough that the blocks themselves are few.
constexpr std::size_t kEntriesPerBlock = 128;

void put_index(Writer& page, const RecordTable& table, const Collation& collation,
               const PersonOrder& order, const FamilyLinks& links) {
  page.put("<nav>\n<p>");
  for (std::size_t g = 0; g < order.surnames.size(); ++g) {
    const std::uint32_t bucket = order.surnames[g].bucket;
    if (g > 0 && order.surnames[g - 1].bucket == bucket) continue;
    page.put("<a href=\"#index-");
    page.put_number(bucket);
    page.put("\">");
    page.put(letter_text(collation, bucket));
    page.put("</a>\n");
  }
  if (order.named < order.records.size()) page.put("<a href=\"#index-none\">No surname</a>\n");
  page.put("</p>\n<h2 id=\"index\">Surnames</h2>\n<ul>\n");
  for (std::size_t g = 0; g < order.surnames.size(); ++g) {
    const SurnameGroup& s = order.surnames[g];
    const std::uint32_t first = order.records[s.first];
    page.put("<li");
    if (g == 0 || order.surnames[g - 1].bucket != s.bucket) {
      page.put(" id=\"index-");
      page.put_number(s.bucket);
      page.put('"');
    }
    page.put("><a href=\"#");
    links.put_anchor(page, first);
    page.put("\">");
    page.put(table.shown(first, KvrLine::kSurname));
    page.put("</a> (");
    page.put_number(s.count);
    page.put(")</li>\n");
  }
  if (order.named < order.records.size()) {
    page.put("<li><a href=\"#index-none\">No surname</a> (");
    page.put_number(static_cast<long long>(order.records.size() - order.named));
    page.put(")</li>\n");
  }
  page.put("</ul>\n</nav>\n");
}

// The entries in blocks, each surname's behind its heading.
class PageEntries : public EntrySink {
 public:
  PageEntries(Writer& page, const RecordTable& table, const PersonOrder& order)
      : page_(page), table_(table), order_(order) {}
  void entry(std::size_t i, std::string_view bytes) override {
    if (i % kEntriesPerBlock == 0) page_.put(i == 0 ? "<div>\n" : "</div>\n<div>\n");
    if (group_ < order_.surnames.size() && order_.surnames[group_].first == i) {
      page_.put("<h2>");
      page_.put(table_.shown(order_.records[i], KvrLine::kSurname));
      page_.put("</h2>\n");
      ++group_;
    } else if (i == order_.named) {
      page_.put("<h2 id=\"index-none\">No surname</h2>\n");
    }
    page_.put(bytes);
  }

 private:
  Writer& page_;
  const RecordTable& table_;
  const PersonOrder& order_;
  std::size_t group_ = 0;
};

}  // namespace

bool LinkedPage::write(RecordSource& records, PageOutput& page) {
  const RecordTable* table = records.table();
  if (table == nullptr) return false;
  write_linked_page(*table, options_, page.writer(), 0,
                    {records.section(), records.section_line(), &records.diag()});
  return true;
}

void write_linked_page(const RecordTable& table, const PageOptions& options, Writer& page,
                       std::size_t entries_per_pass, const LinkedSection& section) {
  const std::string locale = options.locale ? *options.locale : collation_locale_of_environment();
  const Collation collation(locale);
  const std::string_view title = options.title ? std::string_view(*options.title) : kDefaultTitle;
  const LinkedLayout layout = lay_out_linked(table, collation, title, section);
  const std::string escaped = escape_html(title);
  const std::string language = page_language(locale);

  put_head_to_title(page, language, layout.utf8);
  page.put(escaped);
  page.put("</title>\n");
  page.put(kStyle);
  page.put("</head>\n<body>\n<h1>");
  page.put(escaped);
  page.put("</h1>\n");
  put_index(page, table, collation, layout.order, layout.links);
  page.put("<main>\n");
  PageEntries entries(page, table, layout.order);
  write_entries(table, layout, entries_per_pass, nullptr, entries);
  if (!layout.order.records.empty()) page.put("</div>\n");
  page.put("</main>\n</body>\n</html>\n");
}

}  // namespace genlist
