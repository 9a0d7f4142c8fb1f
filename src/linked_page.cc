// The linked page's layout. Text from the data file is HTML already and goes in as it is;
// anchors and links are built from identifiers of safe characters or from record numbers, so
// no attribute value needs escaping.
#include "linked_page.h"

#include <string>

#include "family_links.h"
#include "html_text.h"
#include "listing.h"
#include "page_charset.h"
#include "person_order.h"

namespace genlist {

namespace {

// Small enough to read at a glance; wraps long words so that a phone never scrolls sideways.
constexpr std::string_view kStyle =
    "<style>\n"
    "body{font-family:sans-serif;line-height:1.4;max-width:50em;margin:0 auto;padding:0 .6em;"
    "overflow-wrap:anywhere}\n"
    "nav p a{display:inline-block;min-width:1.5em;padding:.2em;text-align:center}\n"
    "nav ul{columns:14em;padding-left:1.2em}\n"
    "h2{border-bottom:1px solid #999;margin-top:1.5em}\n"
    "main p{margin:.4em 0 .9em}\n"
    "img{vertical-align:middle}\n"
    "</style>\n";

// The first name that marks a person the importer masked as living.
constexpr std::string_view kMasked = "Living";

bool masked(const CleanRecord& r) {
  return r[Field::firstname] == kMasked;
}

// The full name as the page shows it: the names present, one blank between them.
void put_name(Writer& page, const CleanRecord& r) {
  const std::string_view parts[] = {r[Field::firstname],
                                    masked(r) ? std::string_view() : r[Field::middlename],
                                    r[Field::surname]};
  bool any = false;
  for (const std::string_view p : parts) {
    if (p.empty()) continue;
    if (any) page.put(' ');
    page.put(p);
    any = true;
  }
  if (!any) page.put("(no name)");
}

void put_link(Writer& page, const RecordTable& table, const FamilyLinks& links, std::size_t from,
              std::uint32_t to) {
  if (to == from) {
    // A link to oneself says so, but goes nowhere.
    put_name(page, clean_i_fields(table, to));
    return;
  }
  page.put("<a href=\"#");
  page.put(links.anchor(to));
  page.put("\">");
  put_name(page, clean_i_fields(table, to));
  page.put("</a>");
}

// "Born 3 MAR 1841 in Ribe", with whichever of date and place are there.
void put_event(Writer& page, std::string_view label, std::string_view date,
               std::string_view place) {
  if (date.empty() && place.empty()) return;
  page.put("<br>");
  page.put(label);
  if (!date.empty()) {
    page.put(' ');
    page.put(date);
  }
  if (!place.empty()) {
    page.put(" in ");
    page.put(place);
  }
  page.put('\n');
}

void put_entry(Writer& page, const RecordTable& table, const FamilyLinks& links, std::size_t n) {
  const CleanRecord r = clean_i_fields(table, n);
  page.put("<p id=\"");
  page.put(links.anchor(n));
  page.put("\">");
  if (masked(r)) {
    put_name(page, r);
    page.put("</p>\n");
    return;
  }
  const std::string_view sex = r[Field::sex];
  if (!sex.empty() && sex[0] == 'F') {
    page.put("<img src=\"female.gif\" alt=\"female\" width=\"24\" height=\"24\"> ");
  } else if (!sex.empty() && sex[0] == 'M') {
    page.put("<img src=\"male.gif\" alt=\"male\" width=\"24\" height=\"24\"> ");
  }
  page.put("<b>");
  put_name(page, r);
  page.put("</b>\n");
  const StoredRecord stored = table.stored_all(n);
  auto text = [&](Field f) { return clean_field(f, stored[static_cast<std::size_t>(f)]); };
  put_event(page, "Born", r[Field::birth_date], text(Field::birth_place));
  put_event(page, "Died", r[Field::death_date], text(Field::death_place));
  const struct {
    std::string_view label;
    Field field;
    std::uint32_t to;
  } family[] = {{"Father", Field::t_father, links.father(n)},
                {"Mother", Field::t_mother, links.mother(n)},
                {"Spouse", Field::t_spouce, links.spouse(n)}};
  for (const auto& f : family) {
    const std::string_view id = link_text(stored[static_cast<std::size_t>(f.field)]);
    if (id.empty()) continue;
    page.put("<br>");
    page.put(f.label);
    page.put(": ");
    if (f.to == FamilyLinks::kNone) {
      page.put(id);  // names no record of the file
    } else {
      put_link(page, table, links, n, f.to);
    }
    page.put('\n');
  }
  const auto children = links.children(n);
  if (!children.empty()) {
    page.put("<br>Children: ");
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (i > 0) page.put(", ");
      put_link(page, table, links, n, children[i]);
    }
    page.put('\n');
  }
  page.put("</p>\n");
}

void put_index(Writer& page, const RecordTable& table, const Collation& collation,
               const PersonOrder& order, const FamilyLinks& links) {
  page.put("<nav>\n<p>");
  for (std::size_t g = 0; g < order.surnames.size(); ++g) {
    const std::uint32_t bucket = order.surnames[g].bucket;
    if (g > 0 && order.surnames[g - 1].bucket == bucket) continue;
    page.put("<a href=\"#index-");
    page.put_number(bucket);
    page.put("\">");
    page.put(collation.bucket_label(bucket));
    page.put("</a>\n");
  }
  if (order.named < order.records.size()) page.put("<a href=\"#index-none\">&#8230;</a>\n");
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
    page.put(links.anchor(first));
    page.put("\">");
    page.put(clean_i_fields(table, first)[Field::surname]);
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

}  // namespace

void write_linked_page(const RecordTable& table, const Collation& collation, std::string_view title,
                       Writer& page) {
  const bool utf8 = page_text_is_utf8(table);
  const PersonOrder order = person_order(table, collation, utf8);
  const FamilyLinks links(table, order.records);
  const std::string escaped = escape_html(title);

  page.put("<!DOCTYPE html>\n<html>\n<head>\n");
  if (utf8) page.put("<meta charset=\"utf-8\">\n");
  page.put("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  page.put(escaped);
  page.put("</title>\n");
  page.put(kStyle);
  page.put("</head>\n<body>\n<h1>");
  page.put(escaped);
  page.put("</h1>\n");
  put_index(page, table, collation, order, links);
  page.put("<main>\n");
  std::size_t group = 0;
  for (std::size_t i = 0; i < order.records.size(); ++i) {
    const std::uint32_t n = order.records[i];
    if (group < order.surnames.size() && order.surnames[group].first == i) {
      page.put("<h2>");
      page.put(clean_i_fields(table, n)[Field::surname]);
      page.put("</h2>\n");
      ++group;
    } else if (i == order.named) {
      page.put("<h2 id=\"index-none\">No surname</h2>\n");
    }
    put_entry(page, table, links, n);
  }
  page.put("</main>\n</body>\n</html>\n");
}

}  // namespace genlist
