// The linked page's layout. Text from the data file is HTML already and goes in as it is;
// anchors and links are built from identifiers of safe characters or from record numbers, so
// no attribute value needs escaping.
#include "genlist/linked_page.h"

#include <string>
#include <vector>

#include "common/html_escape.h"
#include "genlist/family_links.h"
#include "genlist/listing.h"
#include "genlist/page_charset.h"
#include "genlist/person_order.h"

namespace genlist {

namespace {

// Small enough to read at a glance; wraps long words so that a phone never scrolls sideways.
// The entries come in blocks that the browser lays out only when they come into view (a guess
// at their height until then): laid out whole, a page of 100,000 people took 81 s to load in
// headless Chromium, and its layout grew faster than the page; in blocks, 16 s.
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

bool masked(const CleanRecord& r) {
  return r[KvrLine::kFirstName] == "Living";
}

// A full name, or what stands for none.
void put_name(Writer& page, std::string_view name) {
  page.put(name.empty() ? std::string_view("(no name)") : name);
}

void put_name(Writer& page, const CleanRecord& r) {
  char name[kMaxName];
  put_name(page, std::string_view(name, full_name(r, name)));
}

void put_link(Writer& page, const FamilyLinks& links, std::size_t from, std::uint32_t to) {
  if (to == from) {
    // A link to oneself says so, but goes nowhere.
    put_name(page, links.name(to));
    return;
  }
  page.put("<a href=\"#");
  links.put_anchor(page, to);
  page.put("\">");
  put_name(page, links.name(to));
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
  links.put_anchor(page, n);
  page.put("\">");
  if (masked(r)) {
    put_name(page, r);
    page.put("</p>\n");
    return;
  }
  const std::string_view sex = r[KvrLine::kSex];
  if (!sex.empty() && sex[0] == 'F') {
    page.put(R"(<img src="female.gif" alt="female" width="24" height="24"> )");
  } else if (!sex.empty() && sex[0] == 'M') {
    page.put(R"(<img src="male.gif" alt="male" width="24" height="24"> )");
  }
  page.put("<b>");
  put_name(page, r);
  page.put("</b>\n");
  put_event(page, "Born", r[KvrLine::kBirthDate],
            clean_field(KvrLine::kBirthPlace, table.stored_after(n, KvrLine::kBirthDate)));
  put_event(page, "Died", r[KvrLine::kDeathDate],
            clean_field(KvrLine::kDeathPlace, table.stored_after(n, KvrLine::kDeathDate)));
  const struct {
    std::string_view label;
    KvrLine field;
    std::uint32_t to;
  } family[] = {{"Father", KvrLine::kFather, links.family(n).father},
                {"Mother", KvrLine::kMother, links.family(n).mother},
                {"Spouse", KvrLine::kSpouse, links.family(n).spouse}};
  for (const auto& f : family) {
    if (f.to == FamilyLinks::kNone) continue;
    page.put("<br>");
    page.put(f.label);
    page.put(": ");
    if (f.to == FamilyLinks::kUnknown) {
      // The identifier as the line gives it, since it names no record of the file.
      page.put(link_text(table.stored_all(n)[static_cast<std::size_t>(f.field)]));
    } else {
      put_link(page, links, n, f.to);
    }
    page.put('\n');
  }
  const auto children = links.children(n);
  if (!children.empty()) {
    page.put("<br>Children: ");
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (i > 0) page.put(", ");
      put_link(page, links, n, children[i]);
    }
    page.put('\n');
  }
  page.put("</p>\n");
}

// People are written in name order, which is no order of the file: each entry reads its own
// record from anywhere in a large file, and the names and anchors of its family from anywhere
// in the link tables. Fetching them some entries ahead, in three steps (where they lie, then
// the record's lines and the family's places, then the family's bytes), keeps many of those
// reads on their way at once.
void prefetch_ahead(const RecordTable& table, const FamilyLinks& links,
                    const std::vector<std::uint32_t>& records, std::size_t i) {
  constexpr std::size_t kFar = 24;
  constexpr std::size_t kMid = 12;
  constexpr std::size_t kNear = 6;
  // A record's lines up to its death place.
  constexpr std::size_t kRecordBytes = 320;
  if (i + kFar < records.size()) {
    table.prefetch_index(records[i + kFar]);
    links.prefetch(records[i + kFar]);
  }
  if (i + kMid < records.size()) {
    const std::uint32_t n = records[i + kMid];
    table.prefetch_lines(n, kRecordBytes);
    links.prefetch_text(n);
    const FamilyLinks::Family& f = links.family(n);
    for (const std::uint32_t r : {f.father, f.mother, f.spouse}) {
      if (FamilyLinks::is_record(r)) links.prefetch(r);
    }
    __builtin_prefetch(links.children(n).data());
  }
  if (i + kNear < records.size()) {
    const std::uint32_t n = records[i + kNear];
    const FamilyLinks::Family& f = links.family(n);
    for (const std::uint32_t r : {f.father, f.mother, f.spouse}) {
      if (FamilyLinks::is_record(r)) links.prefetch_text(r);
    }
    for (const std::uint32_t r : links.children(n)) links.prefetch(r);
  }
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
    links.put_anchor(page, first);
    page.put("\">");
    page.put(clean_i_fields(table, first)[KvrLine::kSurname]);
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
  if (utf8) page.put(kUtf8Declaration);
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
  const std::size_t count = order.records.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i % kEntriesPerBlock == 0) page.put(i == 0 ? "<div>\n" : "</div>\n<div>\n");
    prefetch_ahead(table, links, order.records, i);
    const std::uint32_t n = order.records[i];
    if (group < order.surnames.size() && order.surnames[group].first == i) {
      page.put("<h2>");
      page.put(clean_i_fields(table, n)[KvrLine::kSurname]);
      page.put("</h2>\n");
      ++group;
    } else if (i == order.named) {
      page.put("<h2 id=\"index-none\">No surname</h2>\n");
    }
    put_entry(page, table, links, n);
  }
  if (count > 0) page.put("</div>\n");
  page.put("</main>\n</body>\n</html>\n");
}

}  // namespace genlist
