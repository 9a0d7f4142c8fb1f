// The site's layout: index.html with the letter bar and the surnames (letters with long lists
// on pages of their own), a page per surname in parts, style.css and the pictures. Each page is
// put together in memory and written once whole, so no more than a page is held at a time.
// Names of files are of letters, digits and '-', anchors of safe characters or record numbers,
// so no attribute value needs escaping.
#include "genlist/site_page.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/html_escape.h"
#include "common/kvr_format.h"
#include "common/pictures.h"
#include "genlist/collation.h"
#include "genlist/site_directory.h"
#include "genlist/site_names.h"

namespace genlist {

namespace {

// How far ahead loops over records in an order other than the file's fetch what they read next.
constexpr std::size_t kAhead = 16;

// Shared by every page; the linked page's look, without the blocks a page of everyone needs.
constexpr std::string_view kStyleSheet =
    "body{font-family:sans-serif;line-height:1.4;max-width:50em;margin:0 auto;padding:0 .6em;"
    "overflow-wrap:anywhere}\n"
    "nav p a{display:inline-block;min-width:1.5em;padding:.2em;text-align:center}\n"
    "ul{columns:14em;padding-left:1.2em}\n"
    "h2{border-bottom:1px solid #999;margin-top:1.5em}\n"
    "main p{margin:.4em 0 .9em}\n"
    "img{vertical-align:middle}\n";

// What a page holds besides its entries or its list, but for the texts counted on their own
// (the title, the heading, the letter bar and the names of files it links to): the head, the
// navigation and the closing tags, with room to spare.
constexpr std::size_t kPageFixed = 2048;

// A link to a person beyond the names: the markup, "#", ", " before it and "(no name)" for a
// name that is empty.
constexpr std::size_t kLinkMarkup = 32;
// An entry's text beyond what its record, its person block and its links give: the markup, the
// picture's tag, every label and the blanks between names (about 370 bytes), with room to spare.
// The names and every other text of the record itself are among the record's bytes.
constexpr std::size_t kEntryMarkup = 512;
// How many of a parent's children and families an entry looks at for its siblings.
constexpr std::size_t kSiblingScan = 64;
// A family's text in an entry beyond its dates, place and links.
constexpr std::size_t kFamilyMarkup = 128;

// A letter's list stays on index.html when it takes at most this share of a page and the lists
// there so far at most kInlineShare.
constexpr std::size_t kLongLetterShare = 16;
constexpr std::size_t kInlineShare = 2;

// The run was interrupted or a file could not be written (said): nothing more is written.
struct Stopped {};

// One page of people: a surname's, or of the people without one.
struct Group {
  std::uint32_t first = 0;     // page position of its first person
  std::uint32_t count = 0;     // its people
  std::string_view heading;    // the surname as HTML, or "No surname"
  std::size_t letter = 0;      // its letter in letters, or letters.size() for no surname
  std::string name;            // the base of its files' names
  std::size_t first_part = 0;  // its first part among all parts
  std::size_t parts = 0;       // how many parts it takes
  int earliest = 0;            // the earliest birth shown, or 0
  int latest = 0;              // the latest death shown, or 0
  std::size_t index_page = 0;  // the index page listing it, 0 for index.html
};

// One letter of the letter bar, with the surnames under it.
struct Letter {
  std::size_t bucket = 0;
  std::string text;             // as the bar shows it
  std::string name;             // the base of its pages' names
  std::size_t first_group = 0;  // its surnames among the groups
  std::size_t groups = 0;
  bool paged = false;          // whether its list is on pages of its own
  std::size_t first_page = 0;  // its first page among the index pages
  std::size_t pages = 0;
};

std::string part_name(const std::string& base, std::size_t part) {
  // FileNamer's names hold no "--", so a part's name is never another page's.
  return part == 0 ? base + ".html" : base + "--" + std::to_string(part + 1) + ".html";
}

std::size_t digits(std::size_t n) {
  std::size_t d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// The surname as a title may hold it: a tag there would show as text, and "</title>" end it.
std::string title_text(std::string_view html) {
  std::string out;
  for (const char c : html) {
    if (c == '<') {
      out += "&lt;";
    } else {
      out += c;
    }
  }
  return out;
}

// "1801&ndash;1899", "1850", or nothing.
std::string span_of(int earliest, int latest) {
  if (earliest == 0 && latest == 0) return {};
  int from = earliest != 0 ? earliest : latest;
  int to = latest != 0 ? latest : earliest;
  if (from > to) std::swap(from, to);
  if (from == to) return std::to_string(from);
  return std::to_string(from) + "&ndash;" + std::to_string(to);
}

// The bytes of record n its entry may show: all of its lines, but none of the section after
// the last one.
std::size_t text_bytes(const RecordTable& table, std::size_t n, std::string_view section) {
  const std::string_view r = table.record_bytes(n);
  const std::less<> before;
  if (!section.empty() && before(r.data(), section.data()) &&
      before(section.data(), r.data() + r.size())) {
    return static_cast<std::size_t>(section.data() - r.data());
  }
  return r.size();
}

// A page put together in memory: appended to once, then written whole, since a Writer in memory
// copies each piece twice.
class PageText {
 public:
  void put(std::string_view bytes) { bytes_.append(bytes); }
  void put_number(long long value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    bytes_.append(text, end);
  }
  const std::string& str() const { return bytes_; }
  // Empties it, keeping its memory for the next page.
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

class SiteWriter {
 public:
  SiteWriter(const RecordTable& table, const PageOptions& options, SiteOutput& site,
             Diagnostics& diag, const LinkedSection& section, const SiteLimits& limits)
      : table_(table),
        site_(site),
        diag_(diag),
        section_(section),
        limits_(limits),
        locale_(options.locale ? *options.locale : collation_locale_of_environment()),
        collation_(locale_),
        title_(escape_html(options.title ? std::string_view(*options.title) : kDefaultTitle)),
        layout_(lay_out_linked(table, collation_,
                               options.title ? std::string_view(*options.title) : kDefaultTitle,
                               section)),
        language_(page_language(locale_)) {}

  void write(std::size_t entries_per_pass) {
    find_groups();
    name_files();
    std::vector<std::uint32_t> file_of = group_of_records();
    find_years(file_of);
    split_groups(file_of);
    for (std::size_t p = 0; p < parts_.size(); ++p) {
      for (std::size_t i = parts_[p].first; i < parts_[p].first + parts_[p].count; ++i) {
        fetch_ahead(file_of, i);
        file_of[layout_.order.records[i]] = static_cast<std::uint32_t>(p);
      }
    }
    split_index();
    write_index();
    put_file("style.css", kStyleSheet);
    // The package's pictures, or else those beside the data file, where the importer puts them
    // for the other pages.
    std::vector<std::string> dirs = picture_dirs();
    dirs.emplace_back(".");
    for (const std::string_view picture : kPictureNames) {
      if (site_.interrupted() || !site_.copy_file(find_picture(picture, dirs), picture, diag_)) {
        throw Stopped{};
      }
    }
    std::vector<std::string> names;
    names.reserve(parts_.size());
    std::size_t longest = 0;
    for (const Part& p : parts_) {
      names.push_back(part_name(groups_[p.group].name, p.index));
      longest = std::max(longest, names.back().size());
    }
    const EntryFiles files{file_of, names, longest};
    Pages pages(*this, names);
    write_entries(table_, layout_, entries_per_pass, &files, pages);
    pages.finish();
  }

 private:
  // One file of a group's people.
  struct Part {
    std::size_t group;
    std::size_t index;    // within the group
    std::uint32_t first;  // page position
    std::uint32_t count;
  };

  void find_groups() {
    const PersonOrder& order = layout_.order;
    for (const SurnameGroup& s : order.surnames) {
      if (letters_.empty() || letters_.back().bucket != s.bucket) {
        Letter l;
        l.bucket = s.bucket;
        l.text = letter_text(collation_, s.bucket);
        l.first_group = groups_.size();
        letters_.push_back(std::move(l));
      }
      ++letters_.back().groups;
      Group g;
      g.first = s.first;
      g.count = s.count;
      g.heading = table_.shown(order.records[s.first], KvrLine::kSurname);
      g.letter = letters_.size() - 1;
      groups_.push_back(std::move(g));
    }
    if (order.named < order.records.size()) {
      Group g;
      g.first = static_cast<std::uint32_t>(order.named);
      g.count = static_cast<std::uint32_t>(order.records.size() - order.named);
      g.heading = "No surname";
      g.letter = letters_.size();
      groups_.push_back(std::move(g));
    }
  }

  // Every name is taken in the same order on every run: the letters' pages first, whether they
  // are needed or not, then the people without a surname, then the surnames in page order.
  void name_files() {
    FileNamer namer;
    namer.reserve("index");
    namer.reserve("style");
    // Names some systems keep for devices, whatever the extension, so that a site copied there
    // opens whole.
    for (const std::string_view device : {"con", "prn", "aux", "nul"}) namer.reserve(device);
    for (char digit = '1'; digit <= '9'; ++digit) {
      namer.reserve(std::string("com") + digit);
      namer.reserve(std::string("lpt") + digit);
    }
    for (Letter& l : letters_) {
      std::string base = file_name_base(l.text, true);
      if (base.empty()) base = std::to_string(l.bucket);
      l.name = namer.take("letter-" + base);
    }
    const bool unnamed = layout_.order.named < layout_.order.records.size();
    if (unnamed) groups_.back().name = namer.take("no-surname");
    for (std::size_t g = 0; g + (unnamed ? 1 : 0) < groups_.size(); ++g) {
      groups_[g].name = namer.take(file_name_base(groups_[g].heading, layout_.utf8));
    }
  }

  std::vector<std::uint32_t> group_of_records() const {
    std::vector<std::uint32_t> group_of(table_.size());
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      for (std::size_t i = groups_[g].first; i < groups_[g].first + groups_[g].count; ++i) {
        fetch_ahead(group_of, i);
        group_of[layout_.order.records[i]] = static_cast<std::uint32_t>(g);
      }
    }
    return group_of;
  }

  // Asks for the place of the record some page positions after `i` in `by_record`, which page
  // order visits at random.
  template <class T>
  void fetch_ahead(const std::vector<T>& by_record, std::size_t i) const {
    const auto& records = layout_.order.records;
    if (i + kAhead < records.size()) __builtin_prefetch(by_record.data() + records[i + kAhead]);
  }

  // Each surname's span of years from the dates its entries show (none for the masked), read in
  // file order.
  void find_years(const std::vector<std::uint32_t>& group_of) {
    std::vector<int> earliest_death(groups_.size(), 0);
    std::vector<int> latest_birth(groups_.size(), 0);
    for (std::size_t n = 0; n < table_.size(); ++n) {
      const RecordLines r = table_.lines(n);
      if (is_masked(r.shown(KvrLine::kFirstName))) continue;
      const std::size_t g = group_of[n];
      Group& group = groups_[g];
      const int born = first_year(r.shown(KvrLine::kBirthDate));
      const int died = last_year(r.shown(KvrLine::kDeathDate));
      if (born != 0) {
        if (group.earliest == 0 || born < group.earliest) group.earliest = born;
        latest_birth[g] = std::max(latest_birth[g], last_year(r.shown(KvrLine::kBirthDate)));
      }
      if (died != 0) {
        group.latest = std::max(group.latest, died);
        const int first = first_year(r.shown(KvrLine::kDeathDate));
        if (earliest_death[g] == 0 || first < earliest_death[g]) earliest_death[g] = first;
      }
    }
    // Without births the span begins at the earliest death; without deaths it ends at the
    // latest birth.
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      if (groups_[g].earliest == 0) groups_[g].earliest = earliest_death[g];
      if (groups_[g].latest == 0) groups_[g].latest = latest_birth[g];
    }
  }

  // Splits each group into parts of at most limits_.people entries and limits_.bytes, from a
  // bound on each entry's size known before any is written: its record's bytes, its person block
  // and families, and for each link the most its target's name, anchor and file take (the
  // siblings counted as the largest kMostSiblingLinks of each parent's children).
  void split_groups(const std::vector<std::uint32_t>& group_of) {
    const FamilyLinks& links = layout_.links;
    const SectionLinks& section = layout_.section;
    const std::size_t count = table_.size();
    // The most a file's name takes for each group: its base, a part's number and ".html".
    std::vector<std::size_t> file_bound(groups_.size());
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      file_bound[g] = groups_[g].name.size() + 2 + digits(groups_[g].count) + 5;
    }
    // What an entry's bound takes of each relative, in one place so that one read finds it:
    // the most a link to it takes, and as a parent, the most the links to its children as
    // siblings take and how many children and families an entry looks at for them.
    struct Reach {
      std::uint32_t siblings = 0;
      std::uint16_t link = 0;
      std::uint8_t scan = 0;  // at most 255: only more than kSiblingScan matters
    };
    std::vector<Reach> reach(count);
    for (std::size_t n = 0; n < count; ++n) {
      reach[n].link = static_cast<std::uint16_t>(kLinkMarkup + file_bound[group_of[n]] +
                                                 links.anchor_size(n) + links.name(n).size());
    }
    // Children are anywhere in the file: fetched some parents ahead.
    const auto fetch_children = [&](std::size_t p) {
      if (p >= count) return;
      const auto children = links.children(p);
      for (std::size_t k = 0; k < children.size() && k < 4; ++k) {
        __builtin_prefetch(reach.data() + children[k]);
      }
    };
    std::vector<std::uint32_t> sizes;
    for (std::size_t p = 0; p < count; ++p) {
      fetch_children(p + kAhead);
      sizes.clear();
      for (const std::uint32_t c : links.children(p)) sizes.push_back(reach[c].link);
      std::size_t looked = sizes.size();
      if (links.children(p).empty()) {
        for (const std::uint32_t f : section.families(p)) {
          ++looked;
          for (const std::uint32_t c : section.children(f)) sizes.push_back(reach[c - 1].link);
        }
        looked += sizes.size();
      }
      reach[p].scan = static_cast<std::uint8_t>(std::min<std::size_t>(looked, 255));
      if (sizes.size() > kMostSiblingLinks) {
        std::nth_element(sizes.begin(), sizes.begin() + kMostSiblingLinks, sizes.end(),
                         std::greater<>());
        sizes.resize(kMostSiblingLinks);
      }
      std::uint32_t sum = 0;
      for (const std::uint32_t size : sizes) sum += size;
      reach[p].siblings = sum;
    }
    const auto to = [&reach](std::uint32_t r) -> std::uint64_t {
      return FamilyLinks::is_record(r) ? reach[r].link : 0;
    };
    const auto fetch_family = [&](std::size_t n) {
      if (n >= count) return;
      const FamilyLinks::Family& f = links.family(n);
      for (const std::uint32_t r : {f.father, f.mother, f.spouse}) {
        if (FamilyLinks::is_record(r)) __builtin_prefetch(reach.data() + r);
      }
      fetch_children(n);
    };
    const auto bound = [&](std::uint32_t n) -> std::uint64_t {
      std::uint64_t most =
          kEntryMarkup + links.anchor_size(n) + text_bytes(table_, n, section_.bytes);
      const SectionLinks::PersonTexts block = section.person(n);
      most += block.nickname.size() + block.name_suffix.size() + block.burial_date.size();
      const FamilyLinks::Family& family = links.family(n);
      const auto [father, mother] = parents_of(links, section, n);
      // The siblings are children of either parent: of one alone where both have the same
      // children, found so for all but large families. Where an entry may leave some to the
      // parents' entries, it links each parent once more.
      const bool both =
          FamilyLinks::is_record(father) && FamilyLinks::is_record(mother) && father != mother;
      const bool same = both && links.children(father).size() <= kSiblingScan &&
                        !links.children(father).empty() &&
                        std::ranges::equal(links.children(father), links.children(mother));
      std::uint64_t kids = 0;
      bool more = false;
      most += to(father) + to(mother);
      for (const std::uint32_t p :
           {father, father == mother || same ? FamilyLinks::kNone : mother}) {
        if (!FamilyLinks::is_record(p)) continue;
        most += reach[p].siblings;
        kids += reach[p].scan;
        more |= reach[p].scan > kSiblingScan;
      }
      if (more || kids > kMostSiblingLinks) most += to(father) + to(mother);
      const auto families = section.families(n);
      if (families.empty()) {
        most += to(family.spouse);
        for (const std::uint32_t c : links.children(n)) most += reach[c].link;
      }
      for (const std::uint32_t f : families) {
        const SectionFamily& sf = section.family(f);
        most += kFamilyMarkup + sf.marriage_date.size() + sf.marriage_place.size() +
                sf.divorce_date.size();
        const std::uint32_t spouse = section.husband(f) == n ? section.wife(f) : section.husband(f);
        if (spouse != SectionLinks::kNoRecord) most += reach[spouse].link;
        for (const std::uint32_t c : section.children(f)) most += reach[c - 1].link;
      }
      return most;
    };
    // In file order, where the reads go forward, rather than page order.
    std::vector<std::uint32_t> bounds(count);
    for (std::uint32_t n = 0; n < count; ++n) {
      fetch_family(n + kAhead);
      bounds[n] = static_cast<std::uint32_t>(std::min<std::uint64_t>(bound(n), UINT32_MAX));
    }
    const std::size_t shared = kPageFixed + 2 * title_.size();
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      Group& group = groups_[g];
      const std::size_t overhead = shared + 3 * group.heading.size() + 4 * file_bound[g] +
                                   title_text(group.heading).size() +
                                   2 * (letters_.empty() ? 0 : letter_nav_bound());
      const std::uint64_t budget = limits_.bytes > overhead ? limits_.bytes - overhead : 0;
      group.first_part = parts_.size();
      std::uint64_t size = 0;
      for (std::uint32_t i = group.first; i < group.first + group.count; ++i) {
        fetch_ahead(bounds, i);
        const std::uint64_t b = bounds[layout_.order.records[i]];
        if (parts_.size() == group.first_part ||
            (parts_.back().count > 0 &&
             (parts_.back().count >= limits_.people || size + b > budget))) {
          parts_.push_back({g, parts_.size() - group.first_part, i, 0});
          size = 0;
        }
        ++parts_.back().count;
        size += b;
      }
      group.parts = parts_.size() - group.first_part;
    }
  }

  // The most the link back to a surname's letter takes: its text and where it goes.
  std::size_t letter_nav_bound() const {
    std::size_t most = 0;
    for (const Letter& l : letters_) most = std::max(most, l.text.size() + l.name.size());
    return most + 64;
  }

  // A surname's line in the index.
  std::string index_line(const Group& g) const {
    std::string line = "<li><a href=\"" + part_name(g.name, 0) + "\">";
    line += g.heading;
    line += "</a> (" + std::to_string(g.count);
    const std::string span = span_of(g.earliest, g.latest);
    if (!span.empty()) line += ", " + span;
    return line + ")</li>\n";
  }

  // Settles which letters' lists stay on index.html and splits the others' into pages.
  void split_index() {
    const std::size_t index_limit = std::min(limits_.bytes, limits_.index_bytes);
    bar_ = "<nav><p>";
    const bool unnamed = !groups_.empty() && groups_.back().letter == letters_.size();
    // What index.html holds besides the lists it keeps: the head, the title, the bar and each
    // letter's heading with the link to its pages, whichever way each letter goes.
    std::size_t fixed = kPageFixed + 2 * title_.size();
    for (const Letter& l : letters_) {
      fixed += 3 * l.text.size() + 3 * (l.name.size() + 5) + 2 * digits(l.bucket) +
               digits(l.groups) + 160;
    }
    if (unnamed) fixed += index_line(groups_.back()).size() + 160;
    const std::size_t room = index_limit > fixed ? index_limit - fixed : 0;
    std::size_t inline_bytes = 0;
    for (Letter& l : letters_) {
      std::size_t bytes = 16;  // the list's tags
      for (std::size_t g = l.first_group; g < l.first_group + l.groups; ++g) {
        bytes += index_line(groups_[g]).size();
      }
      l.paged = bytes > limits_.bytes / kLongLetterShare ||
                inline_bytes + bytes > std::min(room, index_limit / kInlineShare);
      if (!l.paged) inline_bytes += bytes;
    }
    // The bar goes to the letters' pages, or to their lists on index.html.
    for (const Letter& l : letters_) {
      bar_ += "<a href=\"";
      bar_ += l.paged ? part_name(l.name, 0) : "index.html#letter-" + std::to_string(l.bucket);
      bar_ += "\">" + l.text + "</a>\n";
    }
    if (unnamed) bar_ += "<a href=\"index.html#none\">No surname</a>\n";
    bar_ += "</p></nav>\n";
    index_pages_.emplace_back("index.html");
    for (Letter& l : letters_) {
      if (!l.paged) continue;
      const std::size_t overhead = kPageFixed + 2 * title_.size() + bar_.size() +
                                   3 * l.text.size() + 4 * (l.name.size() + 16);
      const std::size_t budget = index_limit > overhead ? index_limit - overhead : 0;
      l.first_page = index_pages_.size();
      std::size_t size = 0;
      for (std::size_t g = l.first_group; g < l.first_group + l.groups; ++g) {
        const std::size_t b = index_line(groups_[g]).size();
        if (g == l.first_group || size + b > budget) {
          index_pages_.push_back(part_name(l.name, index_pages_.size() - l.first_page));
          page_first_group_.resize(index_pages_.size(), 0);
          page_first_group_.back() = g;
          size = 0;
        }
        size += b;
        groups_[g].index_page = index_pages_.size() - 1;
      }
      l.pages = index_pages_.size() - l.first_page;
    }
  }

  void put_head(std::string_view title_before) {
    put_head_to_title(page_, language_, layout_.utf8);
    page_.put(title_before);
    page_.put(title_);
    page_.put("</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n");
  }

  // "Part 2 of 3" with the links to the parts before and after, for pages of more than one.
  void put_part_nav(std::size_t part, std::size_t parts, const std::string& previous,
                    const std::string& next) {
    if (parts < 2) return;
    page_.put("<nav><p>Part ");
    page_.put_number(static_cast<long long>(part) + 1);
    page_.put(" of ");
    page_.put_number(static_cast<long long>(parts));
    if (part > 0) {
      page_.put(": <a href=\"");
      page_.put(previous);
      page_.put(R"(" rel="prev">Previous</a>)");
    }
    if (part + 1 < parts) {
      page_.put(part > 0 ? " " : ": ");
      page_.put("<a href=\"");
      page_.put(next);
      page_.put(R"(" rel="next">Next</a>)");
    }
    page_.put("</p></nav>\n");
  }

  void put_end(std::string_view name) {
    page_.put("</body>\n</html>\n");
    put_file(name, page_.str());
    page_.clear();
  }

  void put_file(std::string_view name, std::string_view bytes) {
    if (site_.interrupted() || !site_.write_file(name, bytes, diag_)) throw Stopped{};
  }

  void put_list(std::size_t from, std::size_t to) {
    page_.put("<ul>\n");
    for (std::size_t g = from; g < to; ++g) page_.put(index_line(groups_[g]));
    page_.put("</ul>\n");
  }

  void write_index() {
    put_head("");
    page_.put("<h1>");
    page_.put(title_);
    page_.put("</h1>\n");
    page_.put(bar_);
    page_.put("<main>\n");
    if (groups_.empty()) page_.put("<p>No people.</p>\n");
    for (const Letter& l : letters_) {
      page_.put("<h2 id=\"letter-");
      page_.put_number(static_cast<long long>(l.bucket));
      page_.put("\">");
      if (l.paged) {
        page_.put("<a href=\"");
        page_.put(index_pages_[l.first_page]);
        page_.put("\">");
        page_.put(l.text);
        page_.put("</a></h2>\n<p><a href=\"");
        page_.put(index_pages_[l.first_page]);
        page_.put("\">");
        page_.put_number(static_cast<long long>(l.groups));
        page_.put(l.groups == 1 ? " surname" : " surnames");
        page_.put("</a></p>\n");
      } else {
        page_.put(l.text);
        page_.put("</h2>\n");
        put_list(l.first_group, l.first_group + l.groups);
      }
    }
    if (!groups_.empty() && groups_.back().letter == letters_.size()) {
      page_.put("<h2 id=\"none\">No surname</h2>\n");
      put_list(groups_.size() - 1, groups_.size());
    }
    page_.put("</main>\n");
    put_end("index.html");
    for (const Letter& l : letters_) {
      for (std::size_t k = 0; k < l.pages; ++k) {
        const std::size_t page = l.first_page + k;
        std::string before = title_text(l.text);
        if (l.pages > 1) {
          before += " (" + std::to_string(k + 1) + " of " + std::to_string(l.pages) + ")";
        }
        put_head(before + " - ");
        page_.put("<nav><p><a href=\"index.html\">");
        page_.put(title_);
        page_.put("</a></p></nav>\n");
        page_.put(bar_);
        page_.put("<h1>");
        page_.put(l.text);
        page_.put("</h1>\n");
        const std::string none;
        put_part_nav(k, l.pages, k > 0 ? index_pages_[page - 1] : none,
                     k + 1 < l.pages ? index_pages_[page + 1] : none);
        page_.put("<main>\n");
        const std::size_t to =
            k + 1 < l.pages ? page_first_group_[page + 1] : l.first_group + l.groups;
        put_list(page_first_group_[page], to);
        page_.put("</main>\n");
        put_part_nav(k, l.pages, k > 0 ? index_pages_[page - 1] : none,
                     k + 1 < l.pages ? index_pages_[page + 1] : none);
        put_end(index_pages_[page]);
      }
    }
  }

  // The surnames' pages, each begun at its first entry and written once its last is in.
  class Pages : public EntrySink {
   public:
    Pages(SiteWriter& site, const std::vector<std::string>& names) : site_(site), names_(names) {}
    void entry(std::size_t i, std::string_view bytes) override {
      if (next_ < site_.parts_.size() && site_.parts_[next_].first == i) {
        if (next_ > 0) end_part(next_ - 1);
        begin_part(next_++);
      }
      site_.page_.put(bytes);
    }
    void finish() {
      if (next_ > 0) end_part(next_ - 1);
    }

   private:
    void begin_part(std::size_t p) {
      const Part& part = site_.parts_[p];
      const Group& g = site_.groups_[part.group];
      std::string before = title_text(g.heading);
      if (g.parts > 1) {
        before += " (" + std::to_string(part.index + 1) + " of " + std::to_string(g.parts) + ")";
      }
      PageText& page = site_.page_;
      site_.put_head(before + " - ");
      page.put("<nav><p><a href=\"index.html\">");
      page.put(site_.title_);
      page.put("</a>");
      if (g.letter < site_.letters_.size()) {
        const Letter& l = site_.letters_[g.letter];
        page.put(" &rsaquo; <a href=\"");
        if (l.paged) {
          page.put(site_.index_pages_[g.index_page]);
        } else {
          page.put("index.html#letter-");
          page.put_number(static_cast<long long>(l.bucket));
        }
        page.put("\">");
        page.put(l.text);
        page.put("</a>");
      }
      page.put("</p></nav>\n<h1>");
      page.put(g.heading);
      page.put("</h1>\n");
      put_nav(p);
      page.put("<main>\n");
    }
    void end_part(std::size_t p) {
      site_.page_.put("</main>\n");
      put_nav(p);
      site_.put_end(names_[p]);
    }
    void put_nav(std::size_t p) {
      const Part& part = site_.parts_[p];
      const Group& g = site_.groups_[part.group];
      const std::string none;
      site_.put_part_nav(part.index, g.parts, part.index > 0 ? names_[p - 1] : none,
                         part.index + 1 < g.parts ? names_[p + 1] : none);
    }

    SiteWriter& site_;
    const std::vector<std::string>& names_;
    std::size_t next_ = 0;  // the next part to begin
  };

  const RecordTable& table_;
  SiteOutput& site_;
  Diagnostics& diag_;
  const LinkedSection& section_;
  const SiteLimits& limits_;
  const std::string locale_;
  const Collation collation_;
  const std::string title_;  // escaped
  const LinkedLayout layout_;
  const std::string language_;
  std::vector<Letter> letters_;
  std::vector<Group> groups_;
  std::vector<Part> parts_;
  std::string bar_;
  std::vector<std::string> index_pages_;       // index.html, then the letters' pages
  std::vector<std::size_t> page_first_group_;  // each index page's first surname
  PageText page_;                              // the page being put together
};

}  // namespace

std::unique_ptr<PageSink> SitePage::make_sink(const std::string& dir) {
  return std::make_unique<SiteDirectory>(dir);
}

bool SitePage::write(RecordSource& records, PageOutput& page) {
  const RecordTable* table = records.table();
  if (table == nullptr) return false;
  SiteOutput* site = page.files();
  if (site == nullptr) {
    records.diag().error("a site is written into a directory, not a page");
    return false;
  }
  return write_site(*table, options_, *site, records.diag(),
                    {records.section(), records.section_line(), &records.diag()});
}

bool write_site(const RecordTable& table, const PageOptions& options, SiteOutput& site,
                Diagnostics& diag, const LinkedSection& section, const SiteLimits& limits,
                std::size_t entries_per_pass) {
  try {
    SiteWriter writer(table, options, site, diag, section, limits);
    writer.write(entries_per_pass);
  } catch (const Stopped&) {
    return false;
  }
  return true;
}

}  // namespace genlist
